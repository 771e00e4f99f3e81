// A manual page as man shows it on an 80-column terminal, its lines without
// the terminal's overstriking.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "support/temp_dir.h"

namespace lumitrel::test {

inline QStringList man_lines(const QString& roff) {
  TempDir dir;
  const QString page = dir.file("page.1");
  QFile f(page);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(roff.toUtf8());
  f.close();
  QProcess man;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MANWIDTH", "80");
  env.insert("LC_ALL", "C.UTF-8");
  env.remove("MANPAGER");
  env.remove("PAGER");
  man.setProcessEnvironment(env);
  man.start("man", {"-l", page});
  EXPECT_TRUE(man.waitForFinished(60000));
  const QByteArray errors = man.readAllStandardError();
  EXPECT_EQ(man.exitCode(), 0) << errors.toStdString();
  EXPECT_FALSE(errors.contains("warning")) << errors.toStdString();
  QString shown = QString::fromUtf8(man.readAllStandardOutput());
  shown.remove(QRegularExpression(QStringLiteral(".\\x08")));
  return shown.split(u'\n');
}

// Whether `head` ("--port port", "-h, --help") begins an entry: at the
// entry's margin, alone or followed by its text.
inline bool is_entry(const QStringList& lines, const QString& head) {
  const QRegularExpression at_margin(u'^' + QString(7, u' ') + QRegularExpression::escape(head) +
                                     "( |$)");
  return std::any_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return at_margin.match(line).hasMatch(); });
}

}  // namespace lumitrel::test
