/*
 * Paints one gallery tile from a model entry and tells the view how much room it takes. sizeHint()
 * and paint() both start from thumbBox(), so one scale governs the layout and the size asked of
 * the loader. A null pixmap means that the picture is pending or has failed, and a dark
 * placeholder is drawn in its place; an entry without a path gets its state and a short reason
 * instead.
 */
#include "ui/tile_delegate.h"
#include "catalogue/tx.h"

#include <QPainter>
#include <QPainterPath>

#include "engine/records/error_advice.h"
#include "ui/results_model.h"
#include "ui/thumbnail_loader.h"

namespace lumitrel {

namespace {

// Without an error text, or when the explanation has no brief, the name of the state stands in.
QString shortReason(const ResultEntry& e) {
  QString why = e.error.isEmpty() ? QString() : explain_failure(e.error).brief;
  if (why.isEmpty()) why = attempt_state_name(e.state);
  return why.left(40);
}

}  // namespace

QSize TileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  const QSize box = thumbBox();
  // Only the thumbnail scales; the 16 px of width and 60 px of height around it stay. At scale 1.5
  // the box is 240 by 216 and the tile 256 by 276.
  return {box.width() + kTileW - kThumbBox.width(), box.height() + kTileH - kThumbBox.height()};
}

void TileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  const auto* e = index.data(ResultsModel::EntryRole).value<const ResultEntry*>();
  if (!e) return;
  const QString path = index.data(ResultsModel::PathRole).toString();
  p->save();
  const QRect r = option.rect.adjusted(4, 4, -4, -4);
  const bool selected = option.state & QStyle::State_Selected;
  p->setPen(selected ? QPen(option.palette.highlight().color(), 2) : QPen(QColor(0xd0d0d0)));
  p->setBrush(isFailure(*e) ? QColor(0xfdecec) : QColor(0xf7f7f7));
  p->drawRoundedRect(r, 4, 4);
  const bool starred = index.data(ResultsModel::FavouriteRole).toBool();
  const QSize box = thumbBox();
  const QRect thumb(r.left() + (r.width() - box.width()) / 2, r.top() + 4, box.width(),
                    box.height());
  if (!path.isEmpty()) {
    const QPixmap pixmap = thumbs_->get(path, box);
    if (!pixmap.isNull()) {
      const QSize s = pixmap.size();
      // The pixmap keeps its proportions and is never enlarged, so it may be smaller than the box:
      // it is centred at its own size, not stretched.
      p->drawPixmap(QRect(thumb.center() - QPoint(s.width() / 2, s.height() / 2), s), pixmap);
    } else {
      p->fillRect(thumb, QColor(0x2b2b2b));
      p->setPen(QColor(0xbbbbbb));
      p->drawText(thumb, Qt::AlignCenter,
                  thumbs_->failed(path, box) ? tx("无法显示") : QStringLiteral("…"));
    }
    if (isVideoFile(path)) {
      // The play mark: a video's tile shows its first frame.
      QPainterPath triangle;
      const QPoint c = thumb.center();
      triangle.moveTo(c.x() - 10, c.y() - 14);
      triangle.lineTo(c.x() + 16, c.y());
      triangle.lineTo(c.x() - 10, c.y() + 14);
      triangle.closeSubpath();
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(255, 255, 255, 210));
      p->drawPath(triangle);
    }
  } else {
    p->setPen(QColor(0xc62828));
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->drawText(thumb.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                attempt_state_name(e->state) + u'\n' + shortReason(*e));
    p->setFont(option.font);
  }
  const QRect line1(r.left() + 6, thumb.bottom() + 4, r.width() - 12, 18);
  const QRect line2(r.left() + 6, line1.bottom() + 1, r.width() - 12, 18);
  p->setPen(isFailure(*e) ? QColor(0xc62828) : QColor(0x555555));
  QString head = e->inputs.seed ? tx("种子 %1").arg(*e->inputs.seed) : QString();
  const int of = index.data(ResultsModel::FileIndexRole).toInt();
  // The index counts from 0: the first of four files reads 1/4.
  if (e->files.size() > 1 && of >= 0)
    head += QStringLiteral("  %1/%2").arg(of + 1).arg(e->files.size());
  if (isFailure(*e)) head = attempt_state_name(e->state);
  p->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter,
              option.fontMetrics.elidedText(head, Qt::ElideRight, line1.width()));
  p->setPen(QColor(0x222222));
  p->drawText(
      line2, Qt::AlignLeft | Qt::AlignVCenter,
      option.fontMetrics.elidedText(e->inputs.prompt.simplified(), Qt::ElideRight, line2.width()));
  if (starred) {
    QFont f = option.font;
    f.setPointSizeF(f.pointSizeF() * 1.4);
    p->setFont(f);
    p->setPen(QColor(0xe0a800));
    p->drawText(r.adjusted(0, 2, -6, 0), Qt::AlignTop | Qt::AlignRight, QStringLiteral("★"));
  }
  p->restore();
}

}  // namespace lumitrel
