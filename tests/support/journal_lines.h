// The attempt lines of a folder's journal, parsed, for tests that check what was recorded.
#pragma once

#include <QDir>
#include <QFile>
#include <vector>

#include "client/json_util.h"

namespace lumitrel::test {

inline std::vector<Json> journal_attempts(const QString& folder) {
  std::vector<Json> out;
  QFile f(QDir(folder).filePath(QStringLiteral("lumitrel-journal.jsonl")));
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    Json j = Json::parse(line.toStdString());
    if (j.value("type", "") == "attempt") out.push_back(j);
  }
  return out;
}

}  // namespace lumitrel::test
