// lumitrel-batch as a process against one sandbox process for the suite:
// a home of its own per test, the key in the environment, and the sandbox's
// log of every video task it was asked to create.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "support/temp_dir.h"

namespace lumitrel::test {

// Starts the sandbox once for the suite, reads the two addresses it prints, and launches the batch
// against them, either to its end through run() or left running through start(). Suite setup fills
// the static addresses, and a launch with the default site depends on them. The home and work
// folders are members, so each test gets fresh ones, while the sandbox and its request log are
// shared.
const QString kKey = QStringLiteral("ark-test-key-0123456789");

// The code stays -1 unless the process exited normally, so a crash matches no expected exit code.
struct Result {
  int code = -1;
  QString out, err;
};

class BatchTest : public ::testing::Test {
 protected:
  static inline QProcess* sandbox = nullptr;
  static inline QString base, files, request_log;
  TempDir home, work;

  static void SetUpTestSuite() {
    sandbox = new QProcess();
    sandbox->setProgram(QStringLiteral(LUMITREL_SANDBOX));
    request_log = QDir::temp().filePath(
        QStringLiteral("lumitrel-requests-%1.jsonl").arg(QCoreApplication::applicationPid()));
    QFile::remove(request_log);
    sandbox->setArguments({"--port", "0", "--files-port", "0", "--task-seconds", "0.6",
                           "--log-requests", request_log});
    sandbox->start();
    ASSERT_TRUE(sandbox->waitForStarted(10000));
    QString out;
    const QRegularExpression base_re("Base URL：(http://127\\.0\\.0\\.1:\\d+/api/v3)");
    const QRegularExpression files_re("结果文件：(http://127\\.0\\.0\\.1:\\d+/files/)");
    // Waits at most 200 times 100 ms, about 20 s. The output is added up across reads because an
    // address line can arrive in pieces.
    for (int i = 0; i < 200 && !(base_re.match(out).hasMatch() && files_re.match(out).hasMatch());
         ++i) {
      sandbox->waitForReadyRead(100);
      out += QString::fromUtf8(sandbox->readAllStandardOutput());
    }
    base = base_re.match(out).captured(1);
    files = files_re.match(out).captured(1);
    ASSERT_FALSE(base.isEmpty()) << out.toStdString();
  }
  static void TearDownTestSuite() {
    sandbox->terminate();
    sandbox->waitForFinished(10000);
    delete sandbox;
    sandbox = nullptr;
    QFile::remove(request_log);
  }

  // A process environment with no display, a home of its own and, unless told, the key.
  QProcessEnvironment env(bool with_key = true) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The machine's own display and key are taken out first, so they cannot decide a test's
    // result.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ARK_API_KEY"})
      e.remove(name);
    e.insert("HOME", home.path());
    // No credential store to fall back on.
    e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.file("no-bus"));
    if (with_key) e.insert("ARK_API_KEY", kKey);
    return e;
  }
  // Returns while the process runs; the caller owns it and waits for it. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void start(QProcess& p, const QStringList& args, bool with_key = true) {
    p.setProcessEnvironment(env(with_key));
    p.setWorkingDirectory(work.path());
    p.start(QStringLiteral(LUMITREL_BATCH),
            QStringList{"--site", base, "--out", work.file("out")} + args);
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  // With site false neither --site nor --out is given, and the test passes its own where it needs
  // them. The test's arguments come after the defaults.
  Result run(const QStringList& args, bool with_key = true, bool site = true) {
    QProcess p;
    p.setProcessEnvironment(env(with_key));
    p.setWorkingDirectory(work.path());
    p.start(QStringLiteral(LUMITREL_BATCH),
            (site ? QStringList{"--site", base, "--out", work.file("out")} : QStringList{}) + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    Result r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
             QString::fromUtf8(p.readAllStandardOutput()),
             QString::fromUtf8(p.readAllStandardError())};
    for (const QString& text : {r.out, r.err}) {
      EXPECT_FALSE(text.contains(kKey)) << "the key is never printed";
    }
    return r;
  }
  QStringList outputs(const QString& pattern) const {
    return QDir(work.file("out")).entryList({pattern}, QDir::Files, QDir::Name);
  }
  // Each call writes to the same file name, so a test has one prompt list at a time.
  QString prompts_file(const QByteArray& text) {
    const QString path = work.file("prompts.txt");
    TempDir::write(path, text);
    return path;
  }
};

}  // namespace lumitrel::test
