// What an image field holds, shown under it: the first local photos as
// small thumbnails and the count ("共 12 张：本地 10 张，链接 2 个"), read off
// the UI thread whenever the field changes. Hidden while the field is empty.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>

#include "ui/background_work.h"

class QLabel;
class QTimer;

namespace lumitrel {

class FormValue;
class ThumbnailLoader;

class SourceStrip : public QWidget {
  Q_OBJECT

 public:
  SourceStrip(FormValue& value, const QString& name, QWidget* parent);
  ~SourceStrip() override;

  static constexpr int kShown = 12;  // thumbnails; the count covers the rest

 private:
  void read();
  void show(quint64 ticket, const QStringList& local, qsizetype links, const QString& error);
  void paintThumbs();

  FormValue& value_;
  QLabel* count_ = nullptr;
  QList<QLabel*> thumbs_;
  QStringList local_;
  ThumbnailLoader* loader_ = nullptr;
  QTimer* soon_ = nullptr;
  BackgroundWork work_;
  std::shared_ptr<std::atomic<quint64>> ticket_ = std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace lumitrel
