// The gallery's tiles, drawn by hand: a thumbnail, the state and the seed, a
// line of prompt.
#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace lumitrel {

class ThumbnailLoader;

// A tile's size, and the box its thumbnail is decoded into.
inline constexpr int kTileW = 176, kTileH = 204;
inline constexpr QSize kThumbBox(160, 144);

class TileDelegate : public QStyledItemDelegate {
 public:
  TileDelegate(ThumbnailLoader* thumbs, QObject* parent)
      : QStyledItemDelegate(parent), thumbs_(thumbs) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The tile size the user picked: 0.75 small, 1 medium, 1.5 large.
  void setScale(double scale) { scale_ = scale; }
  QSize thumbBox() const {
    return {qRound(kThumbBox.width() * scale_), qRound(kThumbBox.height() * scale_)};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  ThumbnailLoader* thumbs_;
  double scale_ = 1.0;
};

}  // namespace lumitrel
