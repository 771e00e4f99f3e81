// Mode and model selection, and the probe that asks the site which models
// it offers. Its widgets go into the basic card's grid; the probe runs on a
// thread of the window's pool and hands its result back as a queued call.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "client/ark_client.h"
#include "ui/background_work.h"
#include "ui/window_context.h"

class QComboBox;
class QGridLayout;
class QWidget;

namespace lumitrel {

struct ProbeResult {
  std::map<QString, QStringList> availableByMode;
  // site form of a catalogue id (lower case) -> the dated id the site lists in its place
  std::map<QString, QString> standIns;
  QStringList unlisted;  // site forms of catalogue models with a successor the site lacks
  qint64 total = 0;
};

class ModeModelPanel : public QObject {
  Q_OBJECT

 public:
  ModeModelPanel(const WindowContext& context, std::function<QString()> key,
                 ClientTimeouts requestTimeouts);
  ~ModeModelPanel() override;
  Q_DISABLE_COPY_MOVE(ModeModelPanel)

  // Row `row`: the mode box and the model box (columns 0-6).
  void addModeRow(QGridLayout* grid, int row, QWidget* card);
  void addHintRow(QGridLayout* grid, int row, QWidget* card);

  // Shows the form's mode: hint, page, model list and choice.
  void refresh();
  // The user chose `mode` elsewhere (an input page's tab).
  void chooseMode(const QString& mode);
  void probe(const QString& reason);
  // The Base URL was left: a site not probed yet is probed.
  void baseUrlLeft();
  // Dated ids the last probe of `baseUrl` found in place of catalogue ids.
  std::map<QString, QString> standIns(const QString& baseUrl) const;
  // Catalogue models the last probe of `baseUrl` found missing from its list.
  QStringList unlisted(const QString& baseUrl) const;
  // Ends a probe in flight at once; its result is dropped.
  void shutdown();

 Q_SIGNALS:
  void modeShown(const QString& mode);
  void siteSummaryStale();

 private:
  void modeChosen();
  void modelChosen();
  void setModel(const QString& id);
  void setModelItems(const QStringList& ids);
  QStringList probedModels(const QString& mode) const;
  QStringList offeredModels(const QString& mode) const;
  void reportManualModel(const QString& mode);
  void runProbe(QString key, QString base, QString cacheKey);
  void applyProbeResult(const QString& base, const ProbeResult& result, bool fromCache);

  Form& form_;
  WindowDisplay& display_;
  EngineHost& host_;
  std::function<QString()> key_;
  const ClientTimeouts requestTimeouts_;
  QComboBox* modelBox_ = nullptr;

  std::atomic<bool> probeRunning_{false};
  std::atomic<bool> probeCancel_{false};
  BackgroundWork probeWork_;
  mutable std::mutex cacheMutex_;
  std::map<QString, ProbeResult> cache_;  // guarded by cacheMutex_
  std::map<QString, QStringList> probedByMode_;
  std::map<QString, QString> probedStandIns_;
  QStringList probedUnlisted_;
  QString probedBaseUrl_;
};

}  // namespace lumitrel
