#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lumitrel::test {

// A temporary folder removed with everything in it at the end of a test.
class TempDir {
 public:
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  QStringList entries() const {
    return QDir(dir_.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // The files a run left, without the folder's run journal, results table and page.
  QStringList results() const { return result_files(dir_.path()); }
  static QStringList result_files(const QString& folder) {
    QStringList names = QDir(folder).entryList(
        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    names.removeAll(QStringLiteral("lumitrel-journal.jsonl"));
    names.removeAll(QStringLiteral("lumitrel-results.csv"));
    names.removeAll(QStringLiteral("lumitrel-journal-index.json"));
    names.removeAll(QStringLiteral("lumitrel-results.html"));
    // The window's log of each run is no result.
    names.removeIf([](const QString& n) {
      return n.startsWith(QStringLiteral("lumitrel-log-")) && n.endsWith(QStringLiteral(".txt"));
    });
    return names;
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace lumitrel::test
