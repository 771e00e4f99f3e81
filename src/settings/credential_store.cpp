#include "settings/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"

namespace lumitrel {

namespace {

// Runs a keychain job to its end; a store that never answers counts as failed.
bool run_job(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(15000, &loop, &QEventLoop::quit);
  job.start();
  if (!finished) loop.exec();
  return finished;
}

bool backend_missing(QKeychain::Error e) {
  return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented;
}

}  // namespace

bool KeychainStore::available() {
  if (available_) return *available_;
  // A read tells whether a backend answers; "no entry" is a working store.
  QKeychain::ReadPasswordJob job(APP_VENDOR);
  job.setKey(QStringLiteral("__availability_check__"));
  const bool finished = run_job(job);
  available_ = finished && !backend_missing(job.error()) &&
               (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
  return *available_;
}

QString KeychainStore::missing_message() const {
#if defined(Q_OS_WIN)
  return QStringLiteral(
      "未能连接系统凭据管理器（Windows 凭据管理器），无法保存 Key。请确认该系统服务已启用后重试。");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("未能连接系统钥匙串（Keychain），无法保存 Key。请确认钥匙串可用后重试。");
#else
  return QStringLiteral(
      "未找到系统凭据存储组件（Secret Service 或 KWallet），无法保存 Key。\n"
      "请安装并运行 gnome-keyring（例如 sudo apt install gnome-keyring）或 "
      "KWallet，登录桌面会话后重试。");
#endif
}

std::optional<QString> KeychainStore::read(const QString& service, const QString& user) {
  if (!available()) return std::nullopt;
  QKeychain::ReadPasswordJob job(service);
  job.setKey(user);
  if (!run_job(job) || job.error() != QKeychain::NoError) return std::nullopt;
  return job.textData();
}

void KeychainStore::write(const QString& service, const QString& user, const QString& secret) {
  QKeychain::WritePasswordJob job(service);
  job.setKey(user);
  job.setTextData(secret);
  if (!run_job(job)) throw ArkError(QStringLiteral("系统凭据存储没有响应"));
  if (job.error() != QKeychain::NoError) throw ArkError(job.errorString());
}

}  // namespace lumitrel
