// The operating system's credential store, holding the API key.
#pragma once

#include <QString>
#include <optional>

namespace lumitrel {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // False when no store can be reached at all (no Secret Service or KWallet).
  virtual bool available() = 0;
  // What the "错误" box says when the store is not available.
  virtual QString missing_message() const = 0;
  // Why the store could not be reached, in a few words ("没有 D-Bus 会话总线"),
  // once available() said false; empty when not known.
  virtual QString unreachable_reason() const { return QString(); }
  // The stored secret; nullopt when there is none or the read failed.
  virtual std::optional<QString> read(const QString& service, const QString& user) = 0;
  // Throws ArkError with the store's own message when the write fails.
  virtual void write(const QString& service, const QString& user, const QString& secret) = 0;
};

// QtKeychain: Windows Credential Manager, macOS Keychain, Secret Service or
// KWallet on Linux. Its plain-text fallback stays off.
class KeychainStore : public CredentialStore {
 public:
  bool available() override;
  QString missing_message() const override;
  QString unreachable_reason() const override { return reason_; }
  std::optional<QString> read(const QString& service, const QString& user) override;
  void write(const QString& service, const QString& user, const QString& secret) override;

 private:
  std::optional<bool> available_;
  QString reason_;
};

// "未保存 Key：系统凭据存储不可用（…），…": what stands for a stored key when
// the store cannot be reached.
QString store_unreachable_text(const CredentialStore& store);

}  // namespace lumitrel
