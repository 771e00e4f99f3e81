// The attempt lines of a folder's journal, parsed, for tests that check what was recorded.
#pragma once

#include <QDir>
#include <QFile>
#include <vector>

#include "client/json_util.h"

namespace lumitrel::test {

// The lines of one kind ("attempt", "end", …).
inline std::vector<Json> journal_lines_of(const QString& folder, const std::string& type) {
  std::vector<Json> out;
  QFile f(QDir(folder).filePath(QStringLiteral("lumitrel-journal.jsonl")));
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    Json j = Json::parse(line.toStdString());
    if (j.value("type", "") == type) out.push_back(j);
  }
  return out;
}

inline std::vector<Json> journal_attempts(const QString& folder) {
  return journal_lines_of(folder, "attempt");
}

}  // namespace lumitrel::test
