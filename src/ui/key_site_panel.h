// The API key and the site: the key entry with its saved-key placeholder, the
// site summary, and the advanced panel (site preset, Base URL, connectivity
// test, model refresh). Its widgets go into the basic card's grid.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "client/ark_client.h"
#include "settings/credential_store.h"
#include "ui/window_context.h"

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace lumitrel {

class KeySitePanel : public QObject {
  Q_OBJECT

 public:
  // Reads the stored key; a store that cannot be read counts as no key.
  KeySitePanel(const WindowContext& context, CredentialStore& store, long connectivityTimeout,
               ClientTimeouts requestTimeouts);
  Q_DISABLE_COPY_MOVE(KeySitePanel)

  // Row `row`, columns 0-4: label, entry, "保存/更新 Key", saved-key note.
  void addKeyRow(QGridLayout* grid, int row, QWidget* card);
  // The "高级设置" button that shows and hides the advanced panel.
  void addAdvancedToggle(QGridLayout* grid, int row, int column, QWidget* card);
  // The site summary at `row`, the advanced panel two rows below it.
  void addSiteRows(QGridLayout* grid, int row, QWidget* card);
  // The stored key behind the placeholder, the preset that fits the URL, the summary.
  void showLoadedState();

  // The typed key, else the stored one; empty when there is none.
  QString effectiveKey() const;
  const std::optional<QString>& loadedKey() const { return loadedKey_; }
  void refreshSiteSummary();

 Q_SIGNALS:
  void probeWanted(const QString& reason);
  // The user left the Base URL entry (the preset and summary already follow it).
  void baseUrlLeft();
  void advancedShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPlaceholder();
  void saveKey();
  void syncPresetToUrl();
  void applyAdvancedState(bool initial);
  void presetChosen();
  void testConnectivity();

  Form& form_;
  WindowDisplay& display_;
  EngineHost& host_;
  QWidget* window_;
  Dialogs& dialogs_;
  CredentialStore& store_;
  const long connectivityTimeout_;
  const ClientTimeouts requestTimeouts_;
  QLineEdit* keyEntry_ = nullptr;
  QLineEdit* baseUrlEntry_ = nullptr;
  QGroupBox* advancedPanel_ = nullptr;
  QGridLayout* grid_ = nullptr;
  int advancedRow_ = 0;
  bool placeholderActive_ = false;
  std::optional<QString> loadedKey_;
};

}  // namespace lumitrel
