#include "batch/batch_options.h"
#include "catalogue/tx.h"

#include "catalogue/language.h"

#include <errno.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "engine/cost/estimate.h"
#include "engine/form/model_choices.h"
#include "engine/form/run_limits.h"
#include "engine/form/setting_table.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/task_table.h"
#include "engine/run/run_engine.h"
#include "settings/settings.h"

namespace lumitrel {

namespace {

// Options that take a value, and where it goes.
std::optional<QString> BatchOptions::*value_option(const QString& name) {
  static const std::map<QString, std::optional<QString> BatchOptions::*> table{
      {QStringLiteral("--mode"), &BatchOptions::mode},
      {QStringLiteral("--model"), &BatchOptions::model},
      {QStringLiteral("--site"), &BatchOptions::site},
      {QStringLiteral("--urls"), &BatchOptions::urls},
      {QStringLiteral("--prompts"), &BatchOptions::prompts_file},
      {QStringLiteral("--size"), &BatchOptions::size},
      {QStringLiteral("--ratio"), &BatchOptions::ratio},
      {QStringLiteral("--resolution"), &BatchOptions::resolution},
      {QStringLiteral("--duration"), &BatchOptions::duration},
      {QStringLiteral("--extra-json"), &BatchOptions::extra_json},
      {QStringLiteral("--table"), &BatchOptions::table},
  };
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

// The row of the setting table that an option sets; nullptr when none does.
const Setting* setting_option(const QString& name) {
  for (const Setting& s : setting_table()) {
    if (s.option && name == QLatin1String(s.option)) return &s;
  }
  return nullptr;
}

qint64 whole_number(const QString& option, const QString& text, qint64 lo, qint64 hi) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok || n < lo || n > hi) {
    throw ArkError(
        tx("%1 必须是 %2 到 %3 之间的整数，而不是：%4").arg(option).arg(lo).arg(hi).arg(text));
  }
  return n;
}

}  // namespace

// Standard input read to its end into a private temporary file that lives
// as long as the program; its path. A pipe may be slow (a writer that pauses
// between lines), so the read waits for the end however long it takes, but
// never takes more than `cap` bytes: an endless writer is refused, as a file
// over the cap would be. `blank`: nothing but white space came.
static QString stdin_list_file(const QString& suffix, qint64 cap, bool& blank) {
  static std::vector<std::unique_ptr<QTemporaryFile>> kept;
  auto file = std::make_unique<QTemporaryFile>(
      QDir::temp().filePath(QStringLiteral("lumitrel-stdin-XXXXXX") + suffix));
  if (!file->open()) throw ArkError(tx("无法保存标准输入：") + file->errorString());
  std::vector<char> block(size_t{1} << 20);
  qint64 total = 0;
  blank = true;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    // A closed standard input (EBADF) gives nothing, as an empty one does.
    if (n < 0 && errno != EBADF) throw ArkError(tx("无法读取标准输入"));
    if (n <= 0) break;
    total += n;
    if (total > cap) throw ArkError(tx("标准输入超过 %1 MB").arg(cap >> 20));
    if (blank) {
      blank = std::all_of(block.data(), block.data() + n, [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
      });
    }
    if (file->write(block.data(), n) != n)
      throw ArkError(tx("无法保存标准输入：") + file->errorString());
  }
  if (!file->flush()) throw ArkError(tx("无法保存标准输入：") + file->errorString());
  kept.push_back(std::move(file));
  return kept.back()->fileName();
}

QString batch_language(const QStringList& args) {
  std::optional<QString> wanted, settings_file;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == u"--") break;
    auto value_of = [&](const QString& option) -> std::optional<QString> {
      if (arg.startsWith(option + u'=')) return arg.mid(option.size() + 1);
      if (arg == option && i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (auto v = value_of(QStringLiteral("--lang"))) {
      if (!is_language_word(*v)) throw ArkError(tx("--lang 只接受 zh、en 或 auto：") + *v);
      wanted = *v;
    } else if (auto f = value_of(QStringLiteral("--settings"))) {
      settings_file = *f;
    }
  }
  return language_for(wanted ? *wanted
                             : settings_language(settings_file.value_or(settings_path())));
}

BatchOptions parse_batch_options(const QStringList& args) {
  BatchOptions o;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString arg = args[i];
    std::optional<QString> inline_value;
    if (arg.startsWith(QStringLiteral("--")) && arg.contains(u'=')) {
      inline_value = arg.mid(arg.indexOf(u'=') + 1);
      arg = arg.left(arg.indexOf(u'='));
    }
    auto take_value = [&]() -> QString {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw ArkError(tx("选项 %1 缺少取值").arg(arg));
      return args[++i];
    };
    auto flag = [&](bool& target) {
      if (inline_value) throw ArkError(tx("选项 %1 不带取值").arg(arg));
      target = true;
    };
    if (arg == QStringLiteral("--") && !inline_value) {
      // The end of the options: what follows are prompts, even one that begins with "-".
      for (++i; i < args.size(); ++i) o.prompts << args[i];
      break;
    }
    if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
      flag(o.help);
    } else if (arg == QStringLiteral("--version") || arg == QStringLiteral("-V")) {
      flag(o.version);
    } else if (arg == QStringLiteral("--completion")) {
      o.completion = take_value();  // the package's shell completion, made at build time
    } else if (arg == QStringLiteral("--man-page")) {
      flag(o.man_page);  // the package's manual page, made at build time
    } else if (arg == QStringLiteral("--jsonl")) {
      flag(o.jsonl);
    } else if (arg == QStringLiteral("--recover")) {
      flag(o.recover);
    } else if (arg == QStringLiteral("--estimate")) {
      flag(o.estimate);
    } else if (arg == QStringLiteral("--retry-failed")) {
      flag(o.retry_failed);
    } else if (arg == QStringLiteral("--finish-drafts")) {
      flag(o.finish_drafts);
    } else if (arg == QStringLiteral("--stop-after-drafts")) {
      flag(o.stop_after_drafts);
    } else if (arg == QStringLiteral("--in-step")) {
      flag(o.in_step);
    } else if (arg == QStringLiteral("--var")) {
      o.vars << take_value();
    } else if (arg == QStringLiteral("--axis")) {
      o.axes << take_value();
    } else if (const Setting* setting = setting_option(arg)) {
      const QString key = QString::fromUtf8(setting->key);
      if (setting->option_value) {
        o.settings[key] = take_value();
      } else {
        bool on = false;
        flag(on);
        o.settings[key] = QStringLiteral("true");
      }
    } else if (arg == QStringLiteral("--watermark") || arg == QStringLiteral("--no-watermark")) {
      bool unused = false;
      flag(unused);
      o.watermark = arg == QStringLiteral("--watermark");
    } else if (arg == QStringLiteral("--settings")) {
      o.settings_file = take_value();
    } else if (arg == QStringLiteral("--prompt")) {
      o.prompts << take_value();
    } else if (auto field = value_option(arg)) {
      o.*field = take_value();
    } else if (arg.startsWith(u'-')) {
      throw ArkError(tx("未知选项：%1").arg(arg));
    } else {
      throw ArkError(tx("多余的参数：%1（选项都以 -- 开头）").arg(arg));
    }
  }
  // "-": the list comes from standard input, kept in a private file for the
  // run, within the bound a named file of its kind has.
  const struct {
    std::optional<QString> BatchOptions::*field;
    const char* suffix;
    qint64 cap;
  } lists[] = {{&BatchOptions::urls, ".txt", kMaxTextFileBytes},
               {&BatchOptions::prompts_file, ".txt", kMaxTextFileBytes},
               {&BatchOptions::table, ".csv", kMaxTableBytes}};
  auto from_stdin = [&o](auto field) { return o.*field && *(o.*field) == QStringLiteral("-"); };
  if (std::count_if(std::begin(lists), std::end(lists),
                    [&](const auto& l) { return from_stdin(l.field); }) > 1)
    throw ArkError(tx("只有一个选项可以读标准输入（-）"));
  for (const auto& l : lists) {
    if (!from_stdin(l.field)) continue;
    bool blank = true;
    o.*(l.field) = stdin_list_file(QString::fromLatin1(l.suffix), l.cap, blank);
    // Prompts asked for and none given: nothing else stands in for them.
    if (blank && l.field == &BatchOptions::prompts_file)
      throw ArkError(tx("没有提示词：标准输入为空"));
  }
  if (int(o.recover) + int(o.retry_failed) + int(o.finish_drafts) > 1)
    throw ArkError(tx("--recover、--retry-failed 与 --finish-drafts 只能选一个"));
  return o;
}

namespace {

// The mode first: the model, the inputs and the choices depend on it.
QString apply_mode_and_model(const BatchOptions& o, Form& form) {
  if (o.mode) {
    // The words a script types beside the window's own.
    const QString from_id = mode_of_id(o.mode->trimmed().toLower());
    const QString mode = from_id.isEmpty() ? *o.mode : from_id;
    if (!MODES.contains(mode)) {
      throw ArkError(tx("--mode 只能是 图片编辑（edit）、图片生成（image）或 "
                        "视频生成（video），而不是：%1")
                         .arg(*o.mode));
    }
    form.var_mode.set_text(mode);
  }
  const QString mode = form.var_mode.text();
  if (!MODES.contains(mode))
    throw ArkError(tx("设置文件中的模式无法识别：%1，请用 --mode 指定").arg(mode));
  if (o.model) {
    const QString model = parse_model_display(o.model->trimmed());
    if (model.isEmpty()) throw ArkError(tx("--model 不能为空"));
    form.var_model.set_text(model);
  } else if (o.mode) {
    // Another mode's model from the settings file would be sent to the wrong endpoint.
    if (!mode_models(mode).contains(form.var_model.text().trimmed()))
      form.var_model.set_text(default_model(mode));
  }
  return mode;
}

void apply_site(const BatchOptions& o, Form& form) {
  if (o.site) {
    const QString site = o.site->trimmed();
    if (site == QStringLiteral("cn")) {
      form.var_base_url.set_text(DEFAULT_BASE_URL);
    } else if (site == QStringLiteral("intl")) {
      form.var_base_url.set_text(INTL_BASE_URL);
    } else if (site == QStringLiteral("plan")) {
      form.var_base_url.set_text(PLAN_BASE_URL);
    } else if ((site.startsWith(QStringLiteral("http://")) ||
                site.startsWith(QStringLiteral("https://"))) &&
               !QUrl(site).host().isEmpty()) {
      form.var_base_url.set_text(norm_base_url(site));
    } else {
      throw ArkError(
          tx("--site 只能是 cn、intl、plan 或以 http:// / https:// 开头的地址，而不是：%1")
              .arg(site));
    }
  }
}

void apply_inputs(const BatchOptions& o, const QString& mode, Form& form) {
  FormValue& table = mode == MODE_EDIT    ? form.var_edit_table
                     : mode == MODE_IMAGE ? form.var_img_table
                                          : form.var_video_table;
  if (o.table) {
    if (o.urls || o.prompts_file || !o.prompts.isEmpty())
      throw ArkError(
          tx("--table 不能与 --urls、--prompts、--prompt 同用：任务表的每行已含提示词与图片"));
    const QFileInfo info(*o.table);
    if (!info.isFile()) throw ArkError(tx("--table 文件不存在或不是普通文件：%1").arg(*o.table));
    table.set_text(info.absoluteFilePath());
    return;
  }
  // Lists given here, not a table the settings file still names.
  if (o.urls || o.prompts_file || !o.prompts.isEmpty()) table.set_text(QString());
  if (o.urls) {
    if (mode == MODE_EDIT) {
      form.var_edit_urls.set_text(*o.urls);
    } else if (mode == MODE_VIDEO) {
      form.var_video_image_urls.set_text(*o.urls);
      form.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
    } else {
      throw ArkError(tx("--urls 只用于图片编辑和视频生成（图生视频）"));
    }
  } else if (mode == MODE_VIDEO && (o.prompts_file || !o.prompts.isEmpty())) {
    form.var_video_input_mode.set_text(VIDEO_INPUT_TEXT);
  }
  if (o.prompts_file) {
    const QFileInfo info(*o.prompts_file);
    if (!info.exists()) throw ArkError(tx("--prompts 文件不存在：%1").arg(*o.prompts_file));
    if (!info.isFile()) throw ArkError(tx("--prompts 不是普通文件：%1").arg(*o.prompts_file));
    form.var_prompt_txt.set_text(*o.prompts_file);
  } else if (!o.prompts.isEmpty()) {
    // The prompts typed here, not a TXT the settings file still names.
    form.var_prompt_txt.set_text(QString());
  }
  // Variables and axes given here stand for the whole comparison; none
  // given, the settings file's stand.
  if (!o.vars.isEmpty() || !o.axes.isEmpty() || o.in_step) {
    form.var_prompt_vars.set_text(o.vars.join(u'\n'));
    form.var_grid_axes.set_text(o.axes.join(u'\n'));
    form.var_vars_in_step.set_flag(o.in_step);
  }
  if (!o.prompts.isEmpty()) {
    FormValue& area = mode == MODE_EDIT    ? form.txt_edit_prompt
                      : mode == MODE_IMAGE ? form.txt_img_prompt
                                           : form.txt_video_prompt;
    area.set_text(o.prompts.join(u'\n'));
    // Typed here: the user's own, whatever it says.
    (mode == MODE_EDIT    ? form.edit_prompt_example
     : mode == MODE_IMAGE ? form.img_prompt_example
                          : form.video_prompt_example) = false;
  }
}

// The options of the setting table, each checked by its row's kind and bounds.
void apply_setting_options(const BatchOptions& o, Form& form) {
  for (const Setting& s : setting_table()) {
    auto given = o.settings.find(QString::fromUtf8(s.key));
    if (given == o.settings.end()) continue;
    const QString option = QString::fromUtf8(s.option);
    const QString& text = given->second;
    FormValue& value = form.*(s.member);
    switch (s.kind) {
      case SettingKind::Int:
        value.set_int(whole_number(option, text, s.min, s.max));
        break;
      case SettingKind::Flag:
        value.set_flag(true);
        break;
      case SettingKind::Folder:
        if (text.trimmed().isEmpty()) throw ArkError(tx("%1 不能为空").arg(option));
        value.set_text(text);
        break;
      default:
        // The cost cap is the one text a run reads as a number.
        if (QLatin1String(s.key) == QLatin1String("max_cost") && !parse_max_cost(text)) {
          throw ArkError(tx("%1 必须是不小于 0 的数字，而不是：%2").arg(option, text));
        }
        value.set_text(text.trimmed());
        break;
    }
  }
}

}  // namespace

QStringList apply_batch_options(const BatchOptions& o, Form& form) {
  const QString mode = apply_mode_and_model(o, form);
  apply_site(o, form);
  apply_inputs(o, mode, form);
  apply_setting_options(o, form);
  // Stored choices the model refuses give way to its defaults, as in the
  // window; a size, ratio, resolution or duration given here is checked as typed.
  QStringList notes = fit_choices_to_model(form);
  if (o.size) form.var_img_size.set_text(*o.size);
  if (o.ratio) form.var_video_ratio.set_text(*o.ratio);
  if (o.resolution) form.var_video_res.set_text(*o.resolution);
  if (o.duration) form.var_video_duration.set_text(*o.duration);
  if (o.watermark) form.var_wm.set_flag(*o.watermark);
  if (o.extra_json) {
    try {
      (void)parse_json_loose(*o.extra_json);
    } catch (const ArkError& e) {
      throw ArkError(QStringLiteral("--extra-json ") + e.message());
    }
    FormValue& extra = mode == MODE_EDIT    ? form.var_edit_extra_json
                       : mode == MODE_IMAGE ? form.var_img_extra_json
                                            : form.var_video_extra_json;
    extra.set_text(*o.extra_json);
  }
  return notes;
}

namespace {

// "  --count N              每条生成次数", a line for each option of the setting
// table from `first` through `last` (nullptr: through the table's end, where
// a new setting's option lands), in the table's order.
QString setting_option_lines(const char* first, const char* last) {
  QString lines;
  bool on = false;
  for (const Setting& s : setting_table()) {
    if (!s.option) continue;
    on = on || QLatin1String(s.key) == QLatin1String(first);
    if (!on) continue;
    QString head = QStringLiteral("  ") + QString::fromUtf8(s.option);
    if (s.option_value) head += u' ' + QString::fromUtf8(s.option_value);
    lines += head.leftJustified(25) + tx(s.help) + u'\n';
    if (last && QLatin1String(s.key) == QLatin1String(last)) break;
  }
  return lines;
}

}  // namespace

QString batch_help_text() {
  return tx("用法：lumitrel-batch [选项]\n"
            "\n"
            "不打开窗口，按设置文件（与 Lumitrel "
            "窗口相同）跑一批任务后退出；选项覆盖设置文件中的值。\n"
            "Key 取自环境变量 ARK_API_KEY，没有时取窗口保存在系统凭据存储中的 Key。\n"
            "\n"
            "选项：\n"
            "  --settings FILE        "
            "使用另一个设置文件（默认：~/AppData/Roaming/Corvanta/settings.json）\n"
            "  --mode MODE            图片编辑 | 图片生成 | 视频生成（也可写 edit | image | "
            "video）\n"
            "  --model ID             模型 ID（或窗口中显示的方案名）\n"
            "  --site SITE            cn（中国站）| intl（国际站）| plan（方舟订阅 Agent Plan）| "
            "完整的 "
            "Base URL\n"
            "  --urls FILE_OR_TEXT    图片 URL 或 URL "
            "TXT（图片编辑的源图；视频生成的首帧图，即图生视频）\n"
            "  --prompts FILE         提示词 TXT，每行一条（- 为标准输入；--urls、--table "
            "同样可用 -）\n"
            "  --prompt TEXT          一条提示词，可重复（-- 之后的每个参数也是一条提示词）\n"
            "  --table FILE           "
            "任务表（CSV，每行一个任务：提示词、图片、尺寸、种子、数量、文件名…）\n"
            "%1"
            "  --size WxH             图片生成尺寸，例如 2048x2048\n"
            "  --ratio R              视频比例，例如 16:9\n"
            "  --resolution R         视频分辨率，例如 720p\n"
            "  --duration S           视频时长（秒）\n"
            "  --watermark            添加水印\n"
            "  --no-watermark         不加水印\n"
            "  --extra-json JSON      当前模式的高级 JSON，例如 '{\"seed\":1}'\n"
            "  --jsonl                每完成一次尝试，在标准输出打印一行 "
            "JSON（运行记录中的尝试行），代替结果路径；日志始终在标准错误\n"
            "  --estimate             只估算：打印预计的图片数或视频 tokens "
            "与估算费用，不发送任何请求\n"
            "%2"
            "  --recover              找回输出目录中未取回的视频任务（同窗口的“找回视频”）\n"
            "  --retry-failed         重跑输出目录上次运行中未成功的尝试（同窗口的“重试失败项”）\n"
            "  --finish-drafts        由输出目录中 7 天内的草稿生成成片（分辨率取 --resolution）\n"
            "  --stop-after-drafts    "
            "故事表：只做每个镜头的草稿，选定后（“选用”列）再运行同一表做成片\n"
            "  --var NAME=A,B,…       提示词模板 {NAME} 的取值（或 "
            "NAME=@列表.txt，每行一个），可重复\n"
            "  --in-step              各变量逐行对应（第 1 个配第 1 个），不做交叉组合\n"
            "  --axis KEY=A,B,…       "
            "对比轴：model、size、seed、duration、ratio、resolution、guidance"
            "或变量名，可重复\n"
            "  -h, --help             显示本帮助\n"
            "  -V, --version          显示版本\n"
            "\n"
            "Ctrl+C 一次：不再开始新的尝试，进行中的在停止点结束后退出；两次（或 "
            "SIGTERM）：立即放弃，不留半成品文件。\n"
            "\n"
            "退出码：0 全部成功；1 有失败的尝试；2 选项或输入有误；130 被 Ctrl+C 停止；143 被 "
            "SIGTERM "
            "放弃。\n"
            "\n"
            "示例：\n"
            "  图片编辑：lumitrel-batch --mode 图片编辑 --urls 源图.txt --prompt \"换成白色背景\" "
            "--out "
            "./结果\n"
            "  图片生成：lumitrel-batch --mode 图片生成 --prompts 提示词.txt --count 2 "
            "--concurrency 8 "
            "--size 2048x2048\n"
            "  视频生成：lumitrel-batch --mode 视频生成 --prompt \"镜头缓慢推进\" --ratio 16:9 "
            "--duration 5 --out ./视频\n")
      .arg(setting_option_lines("outdir", "concurrency"),
           setting_option_lines("max_cost", nullptr));
}

QString batch_completion(const QString& shell) {
  // The options as the help lists them; those that take a file complete files.
  const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[\\w-]+)(?: ([A-Z_]+))?"));
  QStringList all, files;
  for (const QString& line : batch_help_text().split(u'\n')) {
    const auto m = option.match(line);
    if (!m.hasMatch()) continue;
    all << m.captured(1);
    if (m.captured(2).startsWith(QStringLiteral("FILE"))) files << m.captured(1);
  }
  all << QStringLiteral("-V") << QStringLiteral("-h");
  if (shell == QStringLiteral("zsh")) {
    QString out = QStringLiteral("#compdef lumitrel-batch\n_arguments");
    for (const QString& o : all)
      out += QStringLiteral(" \\\n  '%1%2'")
                 .arg(o, files.contains(o) ? QStringLiteral(":file:_files") : QString());
    return out + u'\n';
  }
  return QStringLiteral(
             "# bash completion for lumitrel-batch\n"
             "_lumitrel_batch() {\n"
             "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
             "  case $prev in\n    %1) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
             "    --mode) COMPREPLY=($(compgen -W \"edit image video\" -- \"$cur\")); return ;;\n"
             "  esac\n"
             "  COMPREPLY=($(compgen -W \"%2\" -- \"$cur\"))\n"
             "}\n"
             "complete -F _lumitrel_batch lumitrel-batch\n")
      .arg(files.join(u'|'), all.join(u' '));
}

QString batch_man_page(const QString& version) {
  // The help text is the options' one source: its sections become the
  // page's, each option line an entry, the lines under it its text.
  auto roff = [](QString text) {
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    if (text.startsWith(u'.') || text.startsWith(u'\'')) text.prepend(QStringLiteral("\\&"));
    return text;
  };
  const QStringList lines = batch_help_text().split(u'\n');
  QString out = QStringLiteral(
                    ".TH LUMITREL-BATCH 1 \"\" \"lumitrel %1\" \"User Commands\"\n.ad l\n.nh\n"
                    ".SH NAME\nlumitrel\\-batch \\- run a batch of Ark image and video jobs "
                    "without a window\n.SH SYNOPSIS\n.B lumitrel\\-batch\n[\\fIOPTIONS\\fR]\n"
                    ".SH DESCRIPTION\n")
                    .arg(version);
  const QRegularExpression option(
      QStringLiteral("^  ((?:-\\w, )?--[\\w-]+(?: [^ ]+)?)\\s{2,}(.*)$"));
  bool options = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.trimmed().isEmpty()) {
      out += QStringLiteral(".PP\n");
      continue;
    }
    if (line == tx("选项：")) {
      out += QStringLiteral(".SH OPTIONS\n");
      options = true;
      continue;
    }
    if (line.startsWith(tx("示例：")) || line.startsWith(tx("退出码："))) {
      options = false;
      out += line.startsWith(tx("示例：")) ? QStringLiteral(".SH EXAMPLES\n")
                                           : QStringLiteral(".SH EXIT STATUS\n") +
                                                 roff(line.mid(tx("退出码：").size())) + u'\n';
      continue;
    }
    if (const auto m = option.match(line); options && m.hasMatch()) {
      out += QStringLiteral(".TP\n\\fB") + roff(m.captured(1)) + QStringLiteral("\\fR\n") +
             roff(m.captured(2).trimmed()) + u'\n';
      continue;
    }
    out += roff(line.trimmed()) + u'\n';
  }
  out += QStringLiteral(".SH SEE ALSO\n.BR lumitrel (1),\n.BR lumitrel\\-sandbox (1)\n");
  return out;
}

}  // namespace lumitrel
