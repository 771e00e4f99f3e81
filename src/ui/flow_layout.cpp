/*
 * Places items left to right at their preferred size and starts a new line when the next one would
 * not fit. Measuring and placing share arrange(), so the height promised for a width is the height
 * the lines then take. Hidden items count for nothing in any size.
 */
#include "ui/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace lumitrel {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  // Qt walks a layout by index until it gets null, so an index past the end must not assert.
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
  // Asks for one line: the width that needs no wrapping.
  int width = 0, height = 0;
  bool first = true;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    width += hint.width() + (first ? 0 : hSpacing_);
    height = std::max(height, hint.height());
    first = false;
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
  // As narrow as its widest control; the lines then wrap.
  QSize least;
  for (const QLayoutItem* item : items_) {
    // The preferred size counts too, because arrange() never shrinks an item below it.
    if (!item->isEmpty())
      least = least.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
  }
  const QMargins m = contentsMargins();
  return least + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x(), y = area.y(), lineHeight = 0;
  // Each line's items share its height and are centred in it, as a row of
  // controls is.
  QList<std::pair<QLayoutItem*, QPoint>> line;
  auto flush = [&] {
    if (apply) {
      for (const auto& [item, at] : line) {
        const QSize hint = item->sizeHint();
        item->setGeometry(QRect(QPoint(at.x(), at.y() + (lineHeight - hint.height()) / 2), hint));
      }
    }
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // right() is the last pixel inside, hence the + 1: in a width of 100 with spacing 6, items of
    // 50 and 44 end exactly at 100 and share a line. The first item of a line is placed even when
    // too wide, so no blank line comes before it.
    if (!line.isEmpty() && x + hint.width() > area.right() + 1) {
      flush();
      x = area.x();
      y += lineHeight + vSpacing_;
      lineHeight = 0;
    }
    line.append({item, QPoint(x, y)});
    x += hint.width() + hSpacing_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  // The last line has no wrap after it to place it.
  flush();
  return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace lumitrel
