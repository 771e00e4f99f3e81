// lumitrel-sandbox's options, declared once: its parser and its manual page
// are made from this table.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <vector>

namespace lumitrel {

struct SandboxOption {
  const char* name;                // "port", for --port
  const char* alias = nullptr;     // "p", for -p
  const char* value = nullptr;     // the word for its value; nullptr: a flag
  const char* fallback = nullptr;  // its value when not given
  const char* help = nullptr;      // its help; nullptr: the build's own, not listed
};

// In the help's order.
const std::vector<SandboxOption>& sandbox_option_table();
// The table's options for QCommandLineParser (the unlisted ones hidden).
QList<QCommandLineOption> sandbox_command_line_options();
// The manual page (roff), for the package.
QString sandbox_man_page(const QString& version);

}  // namespace lumitrel
