/*
 * Holds one table of the sandbox's command-line options and derives two things from it: the
 * QCommandLineOption list for parsing and the roff text of the man page. Both walk the table in
 * order, so an entry added there reaches the parser list and, if it has help text, the manual.
 * Optional fields are tested for null before use. Nothing changes the table after it is built.
 */
#include "sandbox_options.h"

#include <QStringList>

namespace lumitrel {

namespace {

// Its words are English: the sandbox is a developer's tool, and its own
// lines, not these, follow --lang.
const std::vector<SandboxOption> kOptions{
    {.name = "port",
     .alias = "p",
     .value = "port",
     .fallback = "18080",
     .help = "API port (0: any free port)."},
    {.name = "files-port",
     .value = "port",
     .fallback = "18081",
     .help = "Result-file port (0: any free port)."},
    {.name = "task-seconds",
     .value = "seconds",
     .fallback = "6",
     .help = "How long a video task takes."},
    {.name = "latency",
     .value = "seconds",
     .fallback = "0",
     .help = "Service time of an image request."},
    {.name = "max-running",
     .value = "n",
     .fallback = "0",
     .help = "Running video tasks at most; more stay \"queued\" (0: no limit)."},
    {.name = "ipm",
     .value = "n",
     .fallback = "0",
     .help = "Image requests per sliding minute; more get 429 (0: no limit)."},
    {.name = "log-requests",
     .value = "file",
     .help = "Append every video task's request to FILE as a JSON line (inline images as "
             "their SHA-256)."},
    {.name = "unlist",
     .value = "ids",
     .help = "Serve a site that no longer lists these model ids (comma-separated): off "
             "/models, and requests naming them get 404."},
    {.name = "plan-quota",
     .value = "n",
     .fallback = "0",
     .help = "Creations the subscription plan (/api/plan/v3) allows in its 5-hour window; "
             "more get 429 QuotaExceeded naming the window and when it resets (0: no quota)."},
    {.name = "plan-window-seconds",
     .value = "seconds",
     .fallback = "18000",
     .help = "The real length of the plan's 5-hour window, for trying it quickly."},
    {.name = "lang",
     .value = "language",
     .fallback = "auto",
     .help = "Language of its own lines: zh, en or auto."},
    // What the package's build asks for.
    {.name = "man-page"},
};

// Escapes plain text for roff: "files-port" becomes "files\-port". Backslashes go first, since the
// later steps add backslashes that would otherwise be escaped again. A leading dot or apostrophe
// would make roff read the line as a request, so a zero-width \& goes before it. Only the start of
// the text is checked, so pass a single line.
QString roff(QString text) {
  text.replace(u'\\', QStringLiteral("\\e"));
  text.replace(u'-', QStringLiteral("\\-"));
  if (text.startsWith(u'.') || text.startsWith(u'\'')) text.prepend(QStringLiteral("\\&"));
  return text;
}

}  // namespace

// The reference stays valid until static destruction. The table is a namespace-scope object, so
// static initializers in other source files must not rely on it being built already.
const std::vector<SandboxOption>& sandbox_option_table() {
  return kOptions;
}

QList<QCommandLineOption> sandbox_command_line_options() {
  QList<QCommandLineOption> options;
  for (const SandboxOption& o : kOptions) {
    QStringList names;
    if (o.alias) names << QString::fromUtf8(o.alias);
    names << QString::fromUtf8(o.name);
    // An entry without a value name, such as "man-page", becomes a switch that takes no argument.
    QCommandLineOption option(names, QString::fromUtf8(o.help ? o.help : ""),
                              QString::fromUtf8(o.value ? o.value : ""),
                              QString::fromUtf8(o.fallback ? o.fallback : ""));
    // Missing help text is what marks an option as internal: it still parses, but --help leaves it
    // out.
    if (!o.help) option.setFlags(QCommandLineOption::HiddenFromHelp);
    options << option;
  }
  return options;
}

QString sandbox_man_page(const QString& version) {
  // The text contains a single %1, filled by the version; a further %1 in it would be replaced
  // too.
  QString out =
      QStringLiteral(
          ".TH LUMITREL-SANDBOX 1 \"\" \"lumitrel %1\" \"User Commands\"\n.ad l\n.nh\n"
          ".SH NAME\nlumitrel\\-sandbox \\- a local stand\\-in of the Ark API on 127.0.0.1\n"
          ".SH SYNOPSIS\n.B lumitrel\\-sandbox\n[\\fIOPTIONS\\fR]\n.SH DESCRIPTION\n"
          "Speaks the Ark API on 127.0.0.1 so that Lumitrel can be tried without an\n"
          "account: real images for image requests, video tasks that run through\n"
          "\"queued\" and \"running\" to a short MP4, the service's refusals and limits.\n"
          "It prints its Base URL; any key of 20 characters or more is accepted.\n"
          ".SH OPTIONS\n")
          .arg(version);
  for (const SandboxOption& o : kOptions) {
    // The same rule as for --help, so both listings agree.
    if (!o.help) continue;
    out += QStringLiteral(".TP\n");
    if (o.alias) out += QStringLiteral("\\fB\\-%1\\fR, ").arg(roff(QString::fromUtf8(o.alias)));
    out += QStringLiteral("\\fB\\-\\-%1\\fR").arg(roff(QString::fromUtf8(o.name)));
    if (o.value) out += QStringLiteral(" \\fI%1\\fR").arg(roff(QString::fromUtf8(o.value)));
    // The help starts a line of its own, where roff()'s guard for a leading dot matters. For
    // "port" the line ends "Default: 18080."
    out += u'\n' + roff(QString::fromUtf8(o.help));
    if (o.fallback) out += QStringLiteral(" Default: %1.").arg(roff(QString::fromUtf8(o.fallback)));
    out += u'\n';
  }
  // Help is not in the table, so its entry is written by hand.
  out += QStringLiteral(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nShow the options.\n");
  out += QStringLiteral(".SH SEE ALSO\n.BR lumitrel (1),\n.BR lumitrel\\-batch (1)\n");
  return out;
}

}  // namespace lumitrel
