/*
 * Holds the command line's options as one constant table, finds a row by name or alias, and breaks
 * text into lines for a terminal that draws CJK characters two columns wide. The lookups only read
 * the table, so the references and pointers they hand out stay good until the program exits. The
 * wrapping half is separate from the table: wrap_text cuts text into pieces where breaks_between
 * allows it, then fills lines by display_width. Both rest on the same test for wide characters, so
 * where a line may break and how long it is are judged alike.
 */
#include "batch/option_table.h"

#include <QtGlobal>

#include "catalogue/tx.h"

namespace lumitrel {

namespace {

using B = BatchOptions;
using C = Completes;

// Each row names exactly one destination: a BatchOptions member (plain, text, list, choice or
// flag) or the key of a setting. A row without a value placeholder is a bare switch. QT_TRID_NOOP
// only marks the help for translation and leaves the literal as it is, because the table is built
// before main installs a language. The designated initialisers must keep the order in which
// BatchOption declares its members, and a row with completes set to Words needs its words,
// separated by spaces.
const std::vector<BatchOption> kOptions{
    {.name = "--settings",
     .value = "FILE",
     .help = QT_TRID_NOOP("使用另一个设置文件（默认：~/AppData/Roaming/Corvanta/settings.json）"),
     .plain = &B::settings_file,
     .completes = C::Files},
    {.name = "--mode",
     .value = "MODE",
     .help = QT_TRID_NOOP("图片编辑 | 图片生成 | 视频生成（也可写 edit | image | video）"),
     .text = &B::mode,
     .completes = C::Words,
     .words = "edit image video"},
    {.name = "--model",
     .value = "ID",
     .help = QT_TRID_NOOP("模型 ID（或窗口中显示的方案名）"),
     .text = &B::model},
    {.name = "--site",
     .value = "SITE",
     .help =
         QT_TRID_NOOP("cn（中国站）| intl（国际站）| plan（方舟订阅 Agent Plan）| 完整的 Base URL"),
     .text = &B::site,
     .completes = C::Words,
     .words = "cn intl plan"},
    {.name = "--urls",
     .value = "FILE_OR_TEXT",
     .help = QT_TRID_NOOP("图片 URL 或 URL TXT（图片编辑的源图；视频生成的首帧图，即图生视频）"),
     .text = &B::urls,
     .completes = C::Files},
    {.name = "--prompts",
     .value = "FILE",
     .help = QT_TRID_NOOP("提示词 TXT，每行一条（- 为标准输入；--urls、--table 同样可用 -）"),
     .text = &B::prompts_file,
     .completes = C::Files},
    {.name = "--prompt",
     .value = "TEXT",
     .help = QT_TRID_NOOP("一条提示词，可重复（-- 之后的每个参数也是一条提示词）"),
     .list = &B::prompts},
    {.name = "--table",
     .value = "FILE",
     .help = QT_TRID_NOOP("任务表（CSV，每行一个任务：提示词、图片、尺寸、种子、数量、文件名…）"),
     .text = &B::table,
     .completes = C::Files},
    {.name = "--out",
     .value = "DIR",
     .help = QT_TRID_NOOP("输出目录"),
     .setting = "outdir",
     .completes = C::Folders},
    {.name = "--count", .value = "N", .help = QT_TRID_NOOP("每条生成次数"), .setting = "count"},
    {.name = "--concurrency",
     .value = "N",
     .help = QT_TRID_NOOP("并发数（1 到 32；视频最多 10）"),
     .setting = "concurrency"},
    {.name = "--size",
     .value = "WxH",
     .help = QT_TRID_NOOP("图片生成尺寸，例如 2048x2048"),
     .text = &B::size},
    {.name = "--ratio",
     .value = "R",
     .help = QT_TRID_NOOP("视频比例，例如 16:9"),
     .text = &B::ratio},
    {.name = "--resolution",
     .value = "R",
     .help = QT_TRID_NOOP("视频分辨率，例如 720p"),
     .text = &B::resolution},
    {.name = "--duration",
     .value = "S",
     .help = QT_TRID_NOOP("视频时长（秒）"),
     .text = &B::duration},
    {.name = "--watermark",
     .help = QT_TRID_NOOP("添加水印"),
     .choice = &B::watermark,
     .choice_value = true},
    {.name = "--no-watermark",
     .help = QT_TRID_NOOP("不加水印"),
     .choice = &B::watermark,
     .choice_value = false},
    {.name = "--extra-json",
     .value = "JSON",
     .help = QT_TRID_NOOP("当前模式的高级 JSON，例如 '{\"seed\":1}'"),
     .text = &B::extra_json},
    {.name = "--jsonl",
     .help = QT_TRID_NOOP("每完成一次尝试，在标准输出打印一行 JSON（运行记录中的尝试行），"
                          "代替结果路径；日志始终在标准错误"),
     .flag = &B::jsonl},
    {.name = "--estimate",
     .help = QT_TRID_NOOP("只估算：打印预计的图片数或视频 tokens 与估算费用，不发送任何请求"),
     .flag = &B::estimate},
    {.name = "--max-cost",
     .value = "AMOUNT",
     .help = QT_TRID_NOOP("费用上限（价格表的币种）：预计费用高于上限时不开始（退出码 2）；"
                          "运行中已用费用达到上限后不再开始新的尝试"),
     .setting = "max_cost"},
    {.name = "--flex",
     .help = QT_TRID_NOOP("视频离线生成（service_tier=flex，约半价，可能需数小时）"),
     .setting = "video_flex"},
    {.name = "--flex-hours",
     .value = "H",
     .help = QT_TRID_NOOP("离线任务的时限（1 到 72 小时，默认 48）"),
     .setting = "video_flex_hours"},
    {.name = "--cancel-queued",
     .help = QT_TRID_NOOP("停止时取消仍在排队的视频任务（不再计费，也不能再找回）"),
     .setting = "cancel_queued"},
    {.name = "--output-format",
     .value = "png|jpeg",
     .help = QT_TRID_NOOP("图片输出格式（Seedream 5.0 lite 及更新的模型；PNG 结果存为 .png）"),
     .setting = "img_output_format",
     .completes = C::Words,
     .words = "png jpeg"},
    {.name = "--transparent",
     .help = QT_TRID_NOOP("透明背景（Seedream 5.5，须配合 --output-format png）"),
     .setting = "img_transparent"},
    {.name = "--optimize-prompt",
     .value = "standard|fast",
     .help = QT_TRID_NOOP("由服务优化提示词（优化后的提示词记入日志、CSV 与元数据）"),
     .setting = "img_optimize",
     .completes = C::Words,
     .words = "standard fast"},
    {.name = "--web-search",
     .help = QT_TRID_NOOP("允许模型联网搜索（Seedream 5.0 lite；搜索次数记入用量）"),
     .setting = "img_web_search"},
    {.name = "--ref-videos",
     .value = "URL[,URL…]",
     .help = QT_TRID_NOOP("参考视频链接（Seedance 2.0 / 2.5；不能与首帧图同用）"),
     .setting = "video_ref_videos"},
    {.name = "--ref-audios",
     .value = "URL[,URL…]",
     .help = QT_TRID_NOOP("参考音频链接（Seedance 2.0 需同时有参考图或参考视频）"),
     .setting = "video_ref_audios"},
    {.name = "--task-type",
     .value = "reference|edit|extend",
     .help = QT_TRID_NOOP("参考视频的用法：参考、编辑（保持时长与比例）或延长（只返回新增片段）"),
     .setting = "video_task_type",
     .completes = C::Words,
     .words = "reference edit extend"},
    {.name = "--draft",
     .help =
         QT_TRID_NOOP("先出 480p 草稿（Seedance 1.5 pro、2.5），满意后用 --finish-drafts 做成片"),
     .setting = "video_draft"},
    {.name = "--priority",
     .value = "0-9",
     .help = QT_TRID_NOOP("视频任务优先级（Seedance 2.0、2.0 fast）"),
     .setting = "video_priority",
     .completes = C::Words,
     .words = "0 1 2 3 4 5 6 7 8 9"},
    {.name = "--name-template",
     .value = "TEMPLATE",
     .help =
         QT_TRID_NOOP("结果文件名模板：{源文件名} {提示词前缀} {种子} {序号} {模型}（留空为默认）"),
     .setting = "name_template"},
    {.name = "--lang",
     .value = "zh|en|auto",
     .help = QT_TRID_NOOP("界面与输出的语言：zh、en 或 auto（跟随系统）"),
     .setting = "language",
     .completes = C::Words,
     .words = "zh en auto"},
    {.name = "--no-audio",
     .help = QT_TRID_NOOP("不生成音频，重试时也去掉记录中的生成音频（服务只拒绝了生成的音频时，"
                          "与 --retry-failed 同用）"),
     .setting = "video_no_audio"},
    {.name = "--recover",
     .help = QT_TRID_NOOP("找回输出目录中未取回的视频任务（同窗口的“找回视频”）"),
     .flag = &B::recover},
    {.name = "--retry-failed",
     .help = QT_TRID_NOOP("重跑输出目录上次运行中未成功的尝试（同窗口的“重试失败项”）"),
     .flag = &B::retry_failed},
    {.name = "--finish-drafts",
     .help = QT_TRID_NOOP("由输出目录中 7 天内的草稿生成成片（分辨率取 --resolution）"),
     .flag = &B::finish_drafts},
    {.name = "--stop-after-drafts",
     .help = QT_TRID_NOOP("故事表：只做每个镜头的草稿，选定后（“选用”列）再运行同一表做成片"),
     .flag = &B::stop_after_drafts},
    {.name = "--var",
     .value = "NAME=A,B,…",
     .help = QT_TRID_NOOP("提示词模板 {NAME} 的取值（或 NAME=@列表.txt，每行一个），可重复"),
     .list = &B::vars},
    {.name = "--in-step",
     .help = QT_TRID_NOOP("各变量逐行对应（第 1 个配第 1 个），不做交叉组合"),
     .flag = &B::in_step},
    {.name = "--axis",
     .value = "KEY=A,B,…",
     .help = QT_TRID_NOOP("对比轴：model、size、seed、duration、ratio、resolution、guidance"
                          "或变量名，可重复"),
     .list = &B::axes},
    {.name = "--help", .alias = "-h", .help = QT_TRID_NOOP("显示本帮助"), .flag = &B::help},
    {.name = "--version", .alias = "-V", .help = QT_TRID_NOOP("显示版本"), .flag = &B::version},
    // What the package's build asks for: its shell completions and manual page.
    {.name = "--completion",
     .value = "SHELL",
     .plain = &B::completion,
     .completes = C::Words,
     .words = "bash zsh"},
    {.name = "--man-page", .flag = &B::man_page},
};

}  // namespace

// Rows come in the order written above. The vector is filled during static initialisation, so a
// static initialiser in another source file must not call this: it could run first and see an
// empty table.
const std::vector<BatchOption>& batch_option_table() {
  return kOptions;
}

// Exact, case-sensitive match: "-h" gives the --help row, "--Help" gives null. The caller must
// pass the bare name, without "=value". The pointer refers into the table and is not the caller's
// to free.
const BatchOption* find_batch_option(const QString& name) {
  for (const BatchOption& o : kOptions) {
    // The first match wins, so a repeated name or alias would hide the later row. The null test on
    // alias keeps an empty name from matching a row that has none.
    if (name == QLatin1String(o.name) || (o.alias && name == QLatin1String(o.alias))) return &o;
  }
  return nullptr;
}

// Gives a list only for rows that complete from fixed words; files, folders and free text give an
// empty one. "png jpeg" becomes two entries, so no single word can contain a space.
QStringList completion_words(const BatchOption& option) {
  if (option.completes != Completes::Words || !option.words) return {};
  return QString::fromUtf8(option.words).split(u' ', Qt::SkipEmptyParts);
}

namespace {

// True for characters counted as two columns. The limits are inclusive and everything outside them
// counts as one: U+FF60 is wide, while U+FF61, where the halfwidth forms begin, is not. The
// parameter is a whole code point because the last range lies beyond 16 bits.
bool wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Punctuation that never begins a line, and that never ends one.
bool closing(char32_t c) {
  // QChar holds a single UTF-16 unit, so larger code points are turned away before the conversion;
  // none of the marks listed is among them.
  return c <= 0xFFFF && QStringView(u"，。、；：？！）》」』】”’…,.;:?!)]}").contains(QChar(c));
}
bool opening(char32_t c) {
  return c <= 0xFFFF && QStringView(u"（《「『【“‘([{").contains(QChar(c));
}

}  // namespace

// Whether a line may end between two neighbouring characters. Without a space, one side must be
// wide: "中文" and "x中" may be split, "ab" may not, so Latin words and option names stay whole.
// Punctuation overrides that: no break comes before "，" or after "（".
bool breaks_between(char32_t before, char32_t after) {
  if (before == U' ' || after == U' ') return true;
  return !closing(after) && !opening(before) && (wide(before) || wide(after));
}

// Columns, not characters: "尺寸 A" is 2+2+1+1 = 6. Going through UCS-4 counts a surrogate pair
// once.
int display_width(const QString& text) {
  int n = 0;
  for (char32_t c : text.toUcs4()) n += wide(c) ? 2 : 1;
  return n;
}

// The caller has already used first_indent columns of the first line, so they are counted but not
// returned as spaces; later lines do begin with indent spaces. With width 10, first_indent 4 and
// indent 2, "ab cd ef" gives "ab cd" (4+2+1+2 = 9) and "  ef", since 9+1+2 passes 10. Runs of
// spaces shrink to one, and those at either end vanish.
QStringList wrap_text(const QString& text, int width, int first_indent, int indent) {
  // The pieces no line break falls inside: words, and each CJK character
  // with the punctuation that clings to it. `space`: a space came before it.
  struct Piece {
    QString text;
    bool space;
  };
  std::vector<Piece> pieces;
  bool space = false;
  char32_t last = 0;
  for (char32_t c : text.toUcs4()) {
    const QString s = QString::fromUcs4(&c, 1);
    if (c == U' ') {
      space = true;
      last = c;
      continue;
    }
    // A character joins the piece before it unless a space or a permitted break lies between. "模型
    // ID（或" becomes 模, 型, ID and （或, with the space remembered on ID.
    const bool join = !pieces.empty() && !space && !breaks_between(last, c);
    if (join) {
      pieces.back().text += s;
    } else {
      pieces.push_back({s, space});
    }
    space = false;
    last = c;
  }
  QStringList lines;
  QString line;
  int used = first_indent;
  const QString pad(indent, u' ');
  for (const Piece& p : pieces) {
    const int w = display_width(p.text);
    const bool gap = p.space && !line.isEmpty();
    // A piece that ends exactly at width still fits. An empty line takes its piece whatever the
    // size, so an overlong word overruns the width instead of being cut or leaving a blank line.
    if (!line.isEmpty() && used + (gap ? 1 : 0) + w > width) {
      lines << line;
      line = QString();
      // The padding is added only at the end, but its columns must be counted from here on.
      used = indent;
    }
    // Asked again rather than taken from gap, which was worked out before a possible wrap: on a
    // fresh line the space is dropped.
    if (!line.isEmpty() && p.space) {
      line += u' ';
      ++used;
    }
    line += p.text;
    used += w;
  }
  // Empty or all-space text still yields one empty line, so callers can use the first entry
  // without a check.
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  for (qsizetype i = 1; i < lines.size(); ++i) lines[i].prepend(pad);
  return lines;
}

}  // namespace lumitrel
