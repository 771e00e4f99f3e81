// lumitrel-sandbox's options: its parser and its manual page from one table.
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "sandbox_options.h"
#include "support/man_page.h"
#include "support/qt_print.h"

using namespace lumitrel;

namespace {

// The parser the sandbox builds, over `args`.
std::unique_ptr<QCommandLineParser> parser_of(const QStringList& args) {
  auto parser = std::make_unique<QCommandLineParser>();
  parser->addOptions(sandbox_command_line_options());
  EXPECT_TRUE(parser->parse(QStringList{"lumitrel-sandbox"} + args)) << parser->errorText();
  return parser;
}

// Each row parses by its name and alias, and without it gives its default.
TEST(SandboxOptionsTest, EveryTableOptionParses) {
  // An empty argument list sets nothing, so one parser serves every row's check of its default.
  const auto none = parser_of({});
  for (const SandboxOption& o : sandbox_option_table()) {
    const QString name = QString::fromUtf8(o.name);
    // A row with a null `fallback` has no default, and its value must then read as an empty
    // string.
    EXPECT_EQ(none->value(name), QString::fromUtf8(o.fallback ? o.fallback : "")) << o.name;
    EXPECT_FALSE(none->isSet(name)) << o.name;
    QStringList spellings{QStringLiteral("--") + name};
    if (o.alias) spellings << QStringLiteral("-") + QString::fromUtf8(o.alias);
    for (const QString& spelling : spellings) {
      // A null `value` marks a plain switch, which takes no argument. For the others "7" is
      // consumed as the option's value, so `--port 7` and the alias with 7 must both read back as
      // "7".
      const auto p = parser_of(o.value ? QStringList{spelling, "7"} : QStringList{spelling});
      EXPECT_TRUE(p->isSet(name)) << spelling;
      if (o.value) {
        EXPECT_EQ(p->value(name), "7") << spelling;
      }
    }
  }
  // The words the tests and the README's steps type.
  for (const char* name : {"port", "files-port", "task-seconds", "latency", "max-running", "ipm",
                           "log-requests", "unlist", "lang", "man-page"}) {
    EXPECT_TRUE(std::any_of(sandbox_option_table().begin(), sandbox_option_table().end(),
                            [&](const SandboxOption& o) { return QLatin1String(o.name) == name; }))
        << name;
  }
  QCommandLineParser p;
  p.addOptions(sandbox_command_line_options());
  // `parse()` returns false on an unknown option, where `process()` would end the program and the
  // test run with it.
  EXPECT_FALSE(p.parse({"lumitrel-sandbox", "--bogus"}));
}

TEST(SandboxOptionsTest, ManPageGivesEveryOptionItsOwnEntry) {
  const QStringList lines = test::man_lines(sandbox_man_page(QStringLiteral("1.2.3")));
  int entries = 0;
  for (const SandboxOption& o : sandbox_option_table()) {
    // A row with a null `help` is neither looked for in the page nor counted.
    if (!o.help) continue;
    ++entries;
    // The heading is built as the page must print it: a row with alias "x", name "abc" and value
    // "n" would need the entry "-x, --abc n".
    QString head = o.alias ? QStringLiteral("-%1, ").arg(QString::fromUtf8(o.alias)) : QString();
    head += QStringLiteral("--") + QString::fromUtf8(o.name);
    if (o.value) head += u' ' + QString::fromUtf8(o.value);
    EXPECT_TRUE(test::is_entry(lines, head)) << head << "\n" << lines.join(u'\n');
  }
  EXPECT_TRUE(test::is_entry(lines, "-h, --help"));
  // Adding or removing a row that has help text changes this count.
  EXPECT_EQ(entries, 11);
}

}  // namespace
