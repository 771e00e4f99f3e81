// A row of controls that wraps onto further lines when the width is short,
// so that a narrow pane never cuts a control off or forces a scroll bar across.
#pragma once

#include <QLayout>
#include <QList>

namespace lumitrel {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent, int hSpacing = 6, int vSpacing = 4);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (when `apply`) and returns the height taken.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
};

}  // namespace lumitrel
