/*
 * Turns the text of an image field into a row of thumbnails and a line with the count. A change of
 * the field restarts a timer, and its timeout runs read(), which parses the text on a background
 * worker and posts the outcome to show(). The ticket counter is shared between the widget and its
 * jobs: a result whose ticket is no longer the current one is dropped.
 */
#include "ui/source_strip.h"
#include "catalogue/tx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

#include "client/ark_error.h"
#include "engine/form/form.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/local_image.h"
#include "ui/thumbnail_loader.h"
#include "ui/ui_kit.h"

namespace lumitrel {

namespace {
constexpr int kThumb = 40;
}

// A small loader is enough: a 40 by 40 picture costs 1600 * 4 / 1024 = 6 KiB of the 4096 KiB
// cache.
SourceStrip::SourceStrip(FormValue& value, const QString& name, QWidget* parent)
    : QWidget(parent), value_(value), loader_(new ThumbnailLoader(1, qint64{4} << 20, this)) {
  setObjectName(name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(4);
  for (int i = 0; i < kShown; ++i) {
    auto* thumb = new QLabel(this);
    thumb->setFixedSize(kThumb, kThumb);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setStyleSheet(QStringLiteral("background: #e6e6e6; border-radius: 3px;"));
    thumb->hide();
    thumbs_ << thumb;
    row->addWidget(thumb);
  }
  count_ = hintLabel(this, name + QStringLiteral("_count"));
  row->addWidget(count_);
  row->addStretch(1);
  soon_ = new QTimer(this);
  soon_->setSingleShot(true);
  soon_->setInterval(250);  // typing a path goes on undisturbed
  connect(soon_, &QTimer::timeout, this, [this] { read(); });
  // start() on a running timer begins the 250 ms anew, so a burst of changes ends in a single
  // read().
  value_.subscribe(this, [this] { soon_->start(); });
  connect(loader_, &ThumbnailLoader::ready, this, [this] { paintThumbs(); });
  setVisible(false);
  read();
}

// The new ticket comes first, so that a job not yet begun returns at once; both workers are then
// shut down while the members they use still exist.
SourceStrip::~SourceStrip() {
  *ticket_ = ~quint64{0};
  work_.shutdown();
  loader_->shutdown();
}

void SourceStrip::read() {
  const QString raw = value_.text().trimmed();
  // Taken before the test for empty text, so that clearing the field also outdates a job still at
  // work on the old text.
  const quint64 ticket = ++*ticket_;
  if (raw.isEmpty()) {
    show(ticket, {}, 0, {});
    return;
  }
  // A folder or a list file is read from disk: never on the UI thread.
  work_.run([this, raw, ticket, alive = ticket_] {
    if (alive->load() != ticket) return;
    QStringList local;
    qsizetype links = 0;
    QString error;
    try {
      for (const QString& source : parse_url_or_txt(raw)) {
        if (is_local_source(source)) {
          local << local_path_of(source);
        } else {
          ++links;
        }
      }
    } catch (const std::exception& e) {
      error = error_message(e).section(u'\n', 0, 0);
    }
    // Widgets may be touched only on the UI thread, so the result travels there as a queued call.
    QMetaObject::invokeMethod(
        this, [this, ticket, local, links, error] { show(ticket, local, links, error); },
        Qt::QueuedConnection);
  });
}

void SourceStrip::show(quint64 ticket, const QStringList& local, qsizetype links,
                       const QString& error) {
  if (ticket != ticket_->load()) return;  // the field changed again meanwhile
  local_ = local;
  const qsizetype total = local.size() + links;
  if (!error.isEmpty()) {
    count_->setText(error);
    setStyleState(count_, "uiWarn", true);
  } else if (total == 0) {
    count_->setText(tx("没有可用的图片"));
    setStyleState(count_, "uiWarn", true);
  } else {
    QString text = txn("共 %1 张", total);
    if (!local.isEmpty() && links > 0)
      text += tx("：本地 %1 张，链接 %2 个").arg(local.size()).arg(links);
    else if (links > 0)
      text += tx("（链接）");
    count_->setText(text);
    setStyleState(count_, "uiWarn", false);
  }
  count_->setToolTip(count_->text());
  // Only what the field holds locally has a picture; links are counted.
  setVisible(!value_.text().trimmed().isEmpty());
  paintThumbs();
}

// Runs after an accepted show() and again at each ready(): the first get() for a path only queues
// the decoding, and a later pass finds the picture in the cache.
void SourceStrip::paintThumbs() {
  for (int i = 0; i < thumbs_.size(); ++i) {
    QLabel* thumb = thumbs_[i];
    if (i >= local_.size()) {
      thumb->hide();
      continue;
    }
    const QString& path = local_[i];
    thumb->setToolTip(path);
    const QPixmap pixmap = loader_->get(path, QSize(kThumb, kThumb));
    if (!pixmap.isNull()) thumb->setPixmap(pixmap);
    thumb->show();
  }
}

}  // namespace lumitrel
