// --help, the manual page and the shell completions, all made from the
// option table.
#include <QtGlobal>

#include "batch/batch_options.h"
#include "batch/option_table.h"
#include "catalogue/tx.h"

namespace lumitrel {

namespace {

// Both are counted in display columns, which leaves 80 - 25 = 55 for the help beside an option.
constexpr int kHelpWidth = 80;
constexpr int kHelpColumn = 25;  // where an option's help begins

// These constants are only marked for translation. tx() looks them up when a page is built, so the
// language must be installed before that.
const char* const kUsage = QT_TRID_NOOP("用法：lumitrel-batch [选项]");
// The line feed separates paragraphs: the manual page gives each line its own .PP.
const char* const kAbout = QT_TRID_NOOP(
    "不打开窗口，按设置文件（与 Lumitrel 窗口相同）跑一批任务后退出；"
    "选项覆盖设置文件中的值。\n"
    "Key 取自环境变量 ARK_API_KEY，没有时取窗口保存在系统凭据存储中的 Key。");
const char* const kStopping = QT_TRID_NOOP(
    "Ctrl+C 一次：不再开始新的尝试，进行中的在停止点结束后退出；两次（或 "
    "SIGTERM）：立即放弃，不留半成品文件。");
// Carries no heading of its own, because the help and the manual page each put a different one
// before it.
const char* const kExitCodes = QT_TRID_NOOP(
    "0 全部成功；1 有失败的尝试；2 选项或输入有误；130 被 Ctrl+C 停止；143 被 SIGTERM 放弃。");
// One example per line feed; the manual page splits the text there.
const char* const kExamples = QT_TRID_NOOP(
    "图片编辑：lumitrel-batch --mode 图片编辑 --urls 源图.txt --prompt "
    "\"换成白色背景\" --out ./结果\n"
    "图片生成：lumitrel-batch --mode 图片生成 --prompts 提示词.txt --count 2 "
    "--concurrency 8 --size 2048x2048\n"
    "视频生成：lumitrel-batch --mode 视频生成 --prompt \"镜头缓慢推进\" --ratio 16:9 "
    "--duration 5 --out ./视频");

// The options a person is shown: the build's own are left out.
std::vector<const BatchOption*> listed_options() {
  // Holds pointers into the option table, so the table's entries must outlive the list.
  std::vector<const BatchOption*> listed;
  for (const BatchOption& o : batch_option_table()) {
    // A null help text is what hides an option. Callers pass o->help to tx() without a check
    // because of this test.
    if (o.help) listed.push_back(&o);
  }
  return listed;
}

// "-h, --help" or "--count N".
QString option_head(const BatchOption& o) {
  QString head;
  if (o.alias) head = QString::fromUtf8(o.alias) + QStringLiteral(", ");
  head += QString::fromUtf8(o.name);
  // A null value word means a flag, which is shown by its name alone.
  if (o.value) head += u' ' + QString::fromUtf8(o.value);
  return head;
}

// Each line of `text` wrapped to the help's width, indented by `indent`
// and its later lines by `more`.
QString wrapped_lines(const QString& text, int indent = 0, int more = 0) {
  QString out;
  for (const QString& line : text.split(u'\n')) {
    // The first line's indent is written here, while wrap_text is told of it so that the line
    // still fits the width. Each line ends in a line feed, the last one too.
    out += QString(indent, u' ') + wrap_text(line, kHelpWidth, indent, more).join(u'\n') + u'\n';
  }
  return out;
}

QString option_lines(const BatchOption& o) {
  const QString head = QStringLiteral("  ") + option_head(o);
  const QStringList help = wrap_text(tx(o.help), kHelpWidth, kHelpColumn, kHelpColumn);
  // A head too long for its column stands on a line of its own.
  if (display_width(head) + 2 > kHelpColumn)
    return head + u'\n' + QString(kHelpColumn, u' ') + help.join(u'\n') + u'\n';
  return head + QString(kHelpColumn - display_width(head), u' ') + help.join(u'\n') + u'\n';
}

// Text for the page: its backslashes and dashes as roff spells them, and a
// break point wherever the help's own wrapping may break without a space
// (the formatter breaks lines only at spaces, and Chinese has none).
QString roff(const QString& text) {
  QString out;
  // Starting from a space keeps a break point from being put before the first character.
  char32_t last = U' ';
  // Goes by whole code points, so a break point never lands inside a surrogate pair.
  for (char32_t c : text.toUcs4()) {
    if (last != U' ' && c != U' ' && breaks_between(last, c)) out += QStringLiteral("\\:");
    if (c == U'\\') {
      out += QStringLiteral("\\e");
    } else if (c == U'-') {
      out += QStringLiteral("\\-");
    } else {
      out += QString::fromUcs4(&c, 1);
    }
    // Remembers the source character, not its escape, so the next break is judged on the real
    // text.
    last = c;
  }
  // A line that begins with a dot or an apostrophe is a roff request and would vanish from the
  // page; the zero-width \& in front makes it plain text.
  if (out.startsWith(u'.') || out.startsWith(u'\'')) out.prepend(QStringLiteral("\\&"));
  return out;
}

}  // namespace

QString batch_help_text() {
  // wrapped_lines already ends its last line, so each further line feed makes a blank line between
  // sections.
  QString out = tx(kUsage) + QStringLiteral("\n\n") + wrapped_lines(tx(kAbout)) +
                QStringLiteral("\n") + tx("选项：") + u'\n';
  for (const BatchOption* o : listed_options()) out += option_lines(*o);
  out += u'\n' + wrapped_lines(tx(kStopping)) + u'\n' +
         wrapped_lines(tx("退出码：") + tx(kExitCodes)) + u'\n' + tx("示例：") + u'\n' +
         wrapped_lines(tx(kExamples), 2, 4);
  return out;
}

QString batch_man_page(const QString& version) {
  // Section headings and the NAME line are fixed English, while the body follows the installed
  // language. Left alignment without hyphenation leaves breaks to the spaces and the \: marks. The
  // version goes in as given, not through roff().
  QString out = QStringLiteral(
                    ".TH LUMITREL-BATCH 1 \"\" \"lumitrel %1\" \"User Commands\"\n.ad l\n.nh\n"
                    ".SH NAME\nlumitrel\\-batch \\- run a batch of Ark image and video jobs "
                    "without a window\n.SH SYNOPSIS\n.B lumitrel\\-batch\n[\\fIOPTIONS\\fR]\n"
                    ".SH DESCRIPTION\n")
                    .arg(version);
  for (const QString& line : tx(kAbout).split(u'\n'))
    out += QStringLiteral(".PP\n") + roff(line) + u'\n';
  out += QStringLiteral(".PP\n") + roff(tx(kStopping)) + QStringLiteral("\n.SH OPTIONS\n");
  for (const BatchOption* o : listed_options()) {
    // .TP takes the next line as the tag, so alias, name and value must stay on one line, and the
    // line feed before the help ends the tag.
    out += QStringLiteral(".TP\n");
    if (o->alias)
      out += QStringLiteral("\\fB") + roff(QString::fromUtf8(o->alias)) + QStringLiteral("\\fR, ");
    out += QStringLiteral("\\fB") + roff(QString::fromUtf8(o->name)) + QStringLiteral("\\fR");
    if (o->value)
      out += QStringLiteral(" \\fI") + roff(QString::fromUtf8(o->value)) + QStringLiteral("\\fR");
    out += u'\n' + roff(tx(o->help)) + u'\n';
  }
  out += QStringLiteral(".SH EXIT STATUS\n") + roff(tx(kExitCodes)) +
         QStringLiteral("\n.SH EXAMPLES\n");
  for (const QString& line : tx(kExamples).split(u'\n'))
    out += QStringLiteral(".PP\n") + roff(line) + u'\n';
  out += QStringLiteral(".SH SEE ALSO\n.BR lumitrel (1),\n.BR lumitrel\\-sandbox (1)\n");
  return out;
}

namespace {

QString bash_completion() {
  // Options that complete alike are gathered so they can share one case pattern, joined by "|".
  // Those with a word list need a case each, since their lists differ.
  QStringList names, files, folders, free;
  QString words;
  for (const BatchOption* o : listed_options()) {
    names << QString::fromUtf8(o->name);
    if (o->alias) names << QString::fromUtf8(o->alias);
    // A flag gets no case, so the word after it is completed with the option names again.
    if (!o->value) continue;
    const QString name = QString::fromUtf8(o->name);
    switch (o->completes) {
      case Completes::Files:
        files << name;
        break;
      case Completes::Folders:
        folders << name;
        break;
      case Completes::Words:
        words += QStringLiteral("    %1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n")
                     .arg(name, completion_words(*o).join(u' '));
        break;
      case Completes::Nothing:
        free << name;
        break;
    }
  }
  QString cases;
  // Skipped when empty, because a case with no pattern before its ")" is a syntax error that would
  // stop the script from loading.
  if (!files.isEmpty())
    cases += QStringLiteral(
                 "    %1) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"));"
                 " return ;;\n")
                 .arg(files.join(u'|'));
  if (!folders.isEmpty())
    cases += QStringLiteral(
                 "    %1) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"));"
                 " return ;;\n")
                 .arg(folders.join(u'|'));
  cases += words;
  // A value typed freely: nothing to offer, not the options.
  if (!free.isEmpty())
    cases += QStringLiteral("    %1) COMPREPLY=(); return ;;\n").arg(free.join(u'|'));
  // For "--size=20" bash gives the words "--size", "=" and "20", so prev is "=" and the name is
  // taken from two words back. Right after the "=", cur is the "=" itself and is emptied so that
  // every value matches. Both texts go into one arg() call, so a percent sign in the first is not
  // taken for a placeholder.
  return QStringLiteral(
             "# bash completion for lumitrel-batch\n"
             "_lumitrel_batch() {\n"
             "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
             "  # --option=value: bash splits the word at the \"=\".\n"
             "  if [[ $cur == = ]]; then cur=\n"
             "  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}\n"
             "  fi\n"
             "  case $prev in\n%1"
             "  esac\n"
             "  COMPREPLY=($(compgen -W \"%2\" -- \"$cur\"))\n"
             "}\n"
             "complete -F _lumitrel_batch lumitrel-batch\n")
      .arg(cases, names.join(u' '));
}

QString zsh_completion() {
  QString out = QStringLiteral("#compdef lumitrel-batch\n_arguments");
  for (const BatchOption* o : listed_options()) {
    QString spec;
    if (o->value) {
      // Colons separate the fields of an _arguments spec, so one inside the value word would shift
      // the rest; "a:b" becomes "a-b".
      const QString word = QString::fromUtf8(o->value).replace(u':', u'-');
      switch (o->completes) {
        case Completes::Files:
          spec = QStringLiteral(":%1:_files").arg(word);
          break;
        case Completes::Folders:
          spec = QStringLiteral(":%1:_directories").arg(word);
          break;
        case Completes::Words:
          spec = QStringLiteral(":%1:(%2)").arg(word, completion_words(*o).join(u' '));
          break;
        case Completes::Nothing:
          // A single space as the action makes zsh show the value word as a hint and offer no
          // matches.
          spec = QStringLiteral(":%1: ").arg(word);
          break;
      }
    }
    // A repeatable option may be given again.
    const QString repeat = o->list ? QStringLiteral("*") : QString();
    // "--name=": the value in the next word or after an "=".
    const QString name = QString::fromUtf8(o->name) + (o->value ? QStringLiteral("=") : QString());
    // The continuation comes before each spec, so the last one leaves no dangling backslash. With
    // value N and nothing to complete, --count gives '--count=:N: '. The spec is single-quoted, so
    // none of its parts may contain a single quote.
    out += QStringLiteral(" \\\n  '%1%2%3'").arg(repeat, name, spec);
    if (o->alias) out += QStringLiteral(" \\\n  '%1'").arg(QString::fromUtf8(o->alias));
  }
  return out + u'\n';
}

}  // namespace

// Any word other than "zsh" gets the bash script, so a caller that wants to refuse unknown shells
// must check first.
QString batch_completion(const QString& shell) {
  return shell == QStringLiteral("zsh") ? zsh_completion() : bash_completion();
}

}  // namespace lumitrel
