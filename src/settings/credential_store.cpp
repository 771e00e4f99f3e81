#include "settings/credential_store.h"
#include "catalogue/tx.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"

namespace lumitrel {

namespace {

// What a finished keychain job told.
struct JobOutcome {
  bool finished = false;  // false: the store did not answer in time
  QKeychain::Error error = QKeychain::OtherError;
  QString errorString;
  QString text;  // a read's secret
};

// Keychain jobs run on a thread of their own with its own event loop, and the
// caller waits for the outcome without running an event loop: waiting in a
// nested loop on the UI thread would let the window's timers, queued tasks and
// clicks run in the middle of a handler. One thread serves the whole program,
// because QtKeychain starts its jobs one at a time from a queue that lives on
// the thread that used it first.
class KeychainThread {
 public:
  static KeychainThread& instance() {
    static KeychainThread* thread = new KeychainThread;
    return *thread;
  }

  // `make` creates the job on the keychain thread; `finish` reads it there once it ended.
  JobOutcome run(std::function<QKeychain::Job*()> make,
                 std::function<void(QKeychain::Job&, JobOutcome&)> finish = {}) {
    struct Shared {
      std::mutex m;
      std::condition_variable cv;
      JobOutcome outcome;
    };
    auto shared = std::make_shared<Shared>();
    QMetaObject::invokeMethod(
        context_,
        [shared, make = std::move(make), finish = std::move(finish)] {
          QKeychain::Job* job = make();
          job->setAutoDelete(false);
          job->setInsecureFallback(false);
          QObject::connect(job, &QKeychain::Job::finished, job, [shared, job, finish] {
            JobOutcome outcome;
            outcome.finished = true;
            outcome.error = job->error();
            outcome.errorString = job->errorString();
            if (finish) finish(*job, outcome);
            job->deleteLater();
            std::lock_guard lock(shared->m);
            shared->outcome = std::move(outcome);
            shared->cv.notify_all();
          });
          job->start();
        },
        Qt::QueuedConnection);
    // A store that never answers counts as failed; its late answer is dropped.
    std::unique_lock lock(shared->m);
    shared->cv.wait_for(lock, std::chrono::seconds(15), [&] { return shared->outcome.finished; });
    return shared->outcome;
  }

 private:
  KeychainThread() {
    thread_.setObjectName(QStringLiteral("keychain"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    // Ends with the application, before Qt tears down what the thread uses.
    qAddPostRoutine([] {
      KeychainThread& self = instance();
      self.thread_.quit();
      self.thread_.wait(3000);
    });
  }

  QThread thread_;
  QObject* context_ = nullptr;  // lives on the keychain thread
};

bool backend_missing(QKeychain::Error e) {
  return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented;
}

}  // namespace

bool KeychainStore::available() {
  if (available_) return *available_;
  // A read tells whether a backend answers; "no entry" is a working store.
  const JobOutcome r = KeychainThread::instance().run([] {
    auto* job = new QKeychain::ReadPasswordJob(APP_VENDOR);
    job->setKey(QStringLiteral("__availability_check__"));
    return job;
  });
  available_ = r.finished && !backend_missing(r.error) &&
               (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound);
  if (!*available_) {
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The Secret Service and KWallet are both reached over the session bus.
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").trimmed().isEmpty())
      reason_ = tx("没有 D-Bus 会话总线");
#endif
    if (reason_.isEmpty())
      reason_ = r.finished ? cut_text(log_safe(r.errorString, QString()), 160)
                           : tx("系统凭据存储没有响应");
  }
  return *available_;
}

QString store_unreachable_text(const CredentialStore& store) {
  const QString reason = store.unreachable_reason();
  return reason.isEmpty()
             ? tx("未保存 Key：系统凭据存储不可用，Key 无法保存，每次需重新输入")
             : tx("未保存 Key：系统凭据存储不可用（%1），Key 无法保存，每次需重新输入").arg(reason);
}

QString KeychainStore::missing_message() const {
#if defined(Q_OS_WIN)
  return tx(
      "未能连接系统凭据管理器（Windows 凭据管理器），无法保存 Key。请确认该系统服务已启用后重试。");
#elif defined(Q_OS_MACOS)
  return tx("未能连接系统钥匙串（Keychain），无法保存 Key。请确认钥匙串可用后重试。");
#else
  return tx(
      "未找到系统凭据存储组件（Secret Service 或 KWallet），无法保存 Key。\n"
      "请安装并运行 gnome-keyring（例如 sudo apt install gnome-keyring）或 "
      "KWallet，登录桌面会话后重试。");
#endif
}

std::optional<QString> KeychainStore::read(const QString& service, const QString& user) {
  if (!available()) return std::nullopt;
  const JobOutcome r = KeychainThread::instance().run(
      [service, user] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(user);
        return job;
      },
      [](QKeychain::Job& job, JobOutcome& outcome) {
        outcome.text = static_cast<QKeychain::ReadPasswordJob&>(job).textData();
      });
  if (!r.finished || r.error != QKeychain::NoError) return std::nullopt;
  return r.text;
}

void KeychainStore::write(const QString& service, const QString& user, const QString& secret) {
  const JobOutcome r = KeychainThread::instance().run([service, user, secret] {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(user);
    job->setTextData(secret);
    return job;
  });
  if (!r.finished) throw ArkError(tx("系统凭据存储没有响应"));
  // The store's own text is an English D-Bus message: said in words here.
  switch (r.error) {
    case QKeychain::NoError:
      return;
    case QKeychain::AccessDeniedByUser:
      throw ArkError(tx("保存请求被拒绝（解锁提示被取消）"));
    case QKeychain::AccessDenied:
      throw ArkError(tx("系统凭据存储拒绝了保存（可能已锁定）"));
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      throw ArkError(tx("没有可用的系统凭据存储"));
    default:
      throw ArkError(tx("系统凭据存储出错"));
  }
}

}  // namespace lumitrel
