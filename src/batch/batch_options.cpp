#include "batch/batch_options.h"
#include "batch/option_table.h"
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
    const BatchOption* option = find_batch_option(arg);
    if (option && !option->value) {
      bool on = false;
      flag(on);
      if (option->flag) o.*(option->flag) = true;
      if (option->choice) o.*(option->choice) = option->choice_value;
      if (option->setting) o.settings[QString::fromUtf8(option->setting)] = QStringLiteral("true");
    } else if (option) {
      const QString value = take_value();
      if (option->text) o.*(option->text) = value;
      if (option->plain) o.*(option->plain) = value;
      if (option->list) (o.*(option->list)) << value;
      if (option->setting) o.settings[QString::fromUtf8(option->setting)] = value;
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

// The option that sets a setting's row; its key when none does.
QString option_of_setting(const char* key) {
  for (const BatchOption& b : batch_option_table()) {
    if (b.setting && QLatin1String(b.setting) == QLatin1String(key))
      return QString::fromUtf8(b.name);
  }
  return QString::fromUtf8(key);
}

// The options that set a row of the setting table, each checked by its
// row's kind and bounds, in the table's order.
void apply_setting_options(const BatchOptions& o, Form& form) {
  for (const Setting& s : setting_table()) {
    auto given = o.settings.find(QString::fromUtf8(s.key));
    if (given == o.settings.end()) continue;
    const QString option = option_of_setting(s.key);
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

// The order matters: the inputs need the final mode, and the stored choices can be fitted only
// once mode, model and site are set. The form is edited in place, so after an exception the caller
// must not run it.
QStringList apply_batch_options(const BatchOptions& o, Form& form) {
  const QString mode = apply_mode_and_model(o, form);
  apply_site(o, form);
  apply_inputs(o, mode, form);
  apply_setting_options(o, form);
  // Stored choices the model refuses give way to its defaults, as in the
  // window; a size, ratio, resolution or duration given here is checked as typed.
  QStringList notes = fit_choices_to_model(form);
  // These four are written after the fitting step, which would otherwise be able to replace a
  // typed value with a default.
  if (o.size) form.var_img_size.set_text(*o.size);
  if (o.ratio) form.var_video_ratio.set_text(*o.ratio);
  if (o.resolution) form.var_video_res.set_text(*o.resolution);
  if (o.duration) form.var_video_duration.set_text(*o.duration);
  if (o.watermark) form.var_wm.set_flag(*o.watermark);
  if (o.extra_json) {
    try {
      (void)parse_json_loose(*o.extra_json);
    } catch (const ArkError& e) {
      // The parse is only a check and its result is dropped; the form receives the text as typed.
      // The prefix is added because the parser's message does not know which option it came from.
      throw ArkError(QStringLiteral("--extra-json ") + e.message());
    }
    FormValue& extra = mode == MODE_EDIT    ? form.var_edit_extra_json
                       : mode == MODE_IMAGE ? form.var_img_extra_json
                                            : form.var_video_extra_json;
    extra.set_text(*o.extra_json);
  }
  return notes;
}

}  // namespace lumitrel
