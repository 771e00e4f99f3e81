/*
 * Builds the widgets and the look that the window's parts share. Widgets carry dynamic properties
 * such as uiStyle, and the selectors in uiStyleSheet() match on them; a property changed later
 * goes through setStyleState(), which makes the style look at it again. Two event filters adjust
 * Qt's input handling: one is attached to each button made here, the other watches the whole
 * application.
 */
#include "ui/ui_kit.h"
#include "catalogue/tx.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTextLayout>
#include <QVariant>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace lumitrel {

// Property and object names must match what the code sets letter for letter: a misspelt one gives
// no error, its rule just never applies. The Status rule with uiWarn names both properties and so
// outranks the plain blue one.
QString uiStyleSheet() {
  return QStringLiteral(
      "QPushButton { padding: 5px 8px; }"
      "QPushButton[uiStyle=\"Small\"] { padding: 4px 7px; }"
      // The one action of the window, in the primary colour.
      "QPushButton[uiStyle=\"Primary\"] { padding: 5px 14px; font-weight: bold; color: white;"
      " background: #1f6feb; border: 1px solid #1a5fcc; border-radius: 4px; }"
      "QPushButton[uiStyle=\"Primary\"]:hover { background: #3b82f0; }"
      "QPushButton[uiStyle=\"Primary\"]:pressed { background: #1a5fcc; }"
      "QPushButton[uiStyle=\"Primary\"]:focus { border: 2px solid #0b3d91; }"
      "QPushButton[uiStyle=\"Primary\"]:disabled { color: #eef3fd; background: #9dbcf0;"
      " border-color: #9dbcf0; }"
      // A value over its limit (the cost cap) or a chosen file shown as a chip.
      "QLineEdit[uiWarn=\"true\"] { border: 1px solid #d97706; background: #fff7e6; }"
      "QLabel[uiWarn=\"true\"] { color: #b45309; }"
      "QLabel[uiStyle=\"Chip\"] { background: #e8f0fe; border: 1px solid #b6ccf5;"
      " border-radius: 9px; padding: 1px 8px; }"
      "QLabel[uiStyle=\"Hint\"] { color: #666666; }"
      "QLineEdit[uiInvalid=\"true\"] { border: 1px solid #c62828; }"
      "QLabel[uiStyle=\"Status\"] { color: #1f6feb; }"
      // A run that ended with failures.
      "QLabel[uiStyle=\"Status\"][uiWarn=\"true\"] { color: #b45309; }"
      "QPlainTextEdit#log { background: #fbfbfb; border: none; padding: 6px; }"
      "QPlainTextEdit#txt_edit_prompt { background: #fbfbfb; border: 1px solid #b8b8b8; padding: "
      "4px 6px; }");
}

// Lays out a sample in both scripts, since QFontMetrics alone describes the requested font and not
// the fallback that supplies the CJK glyphs. The height is rounded up so that no fraction is cut
// off: a line of 18.2 against a spacing of 16 gives 19.
int textLineHeight(const QFont& font) {
  QTextLayout layout(tx("中文 Ag"), font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  return std::max(QFontMetrics(font).lineSpacing(), static_cast<int>(std::ceil(line.height())));
}

// The labels are measured after translation. One added to the settings column belongs in this list
// too, or the column may be too narrow for it.
int settingsLabelWidth(const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& label : {tx("Ark API Key："), tx("输出目录："), tx("每条生成："),
                               tx("文件名模板："), tx("站点预设："), tx("Base URL：")})
    widest = std::max(widest, metrics.horizontalAdvance(label));
  return widest + kUiGap;
}

QFont cardTitleFont() {
  QFont f = QApplication::font();
  f.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei")});
  f.setPointSize(10);
  f.setBold(true);
  return f;
}

QWidget* cardBody(QGroupBox* box) {
  box->setProperty("uiStyle", QStringLiteral("Card"));
  box->setFont(cardTitleFont());
  auto* outer = new QVBoxLayout(box);
  outer->setContentsMargins(8, 8, 8, 8);
  auto* body = new QWidget(box);
  // A child widget inherits from its parent whatever its own font does not set explicitly. The
  // setters below mark weight, families and size as set, so the body does not take the title's
  // font from the box; an attribute added to cardTitleFont() needs its counterpart here.
  QFont normal = QApplication::font();
  normal.setBold(false);
  normal.setFamilies(QApplication::font().families());
  normal.setPointSizeF(QApplication::font().pointSizeF());
  body->setFont(normal);
  outer->addWidget(body);
  return body;
}

QWidget* addCard(QBoxLayout* parent, const QString& title, const QString& object_name,
                 int stretch) {
  auto* box = new QGroupBox(title);
  box->setObjectName(object_name);
  parent->addWidget(box, stretch);
  return cardBody(box);
}

namespace {
// Return or Enter on a focused button presses it, as Space does.
class ReturnPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The filter is installed on push buttons alone, which the cast to QPushButton relies on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Enter on the number pad carries KeypadModifier, which must not count as a held modifier
      // key.
      const auto mods = static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier;
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        static_cast<QPushButton*>(watched)->animateClick();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

QPushButton* button(const QString& text, ButtonStyle style, QWidget* parent,
                    std::function<void()> action) {
  auto* b = new QPushButton(text, parent);
  // Keeps a dialog from treating the button as its default one; ReturnPresses handles Return on
  // the focused button instead.
  b->setAutoDefault(false);
  b->installEventFilter(new ReturnPresses(b));
  if (style == ButtonStyle::Small) b->setProperty("uiStyle", QStringLiteral("Small"));
  if (style == ButtonStyle::Primary) b->setProperty("uiStyle", QStringLiteral("Primary"));
  // `action` must not be empty: calling an empty std::function throws. The button is the
  // connection's context, so the action goes with it.
  QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
  return b;
}

QLabel* hintLabel(QWidget* parent, const QString& object_name, int wrap_px) {
  auto* l = new QLabel(parent);
  if (!object_name.isEmpty()) l->setObjectName(object_name);
  l->setProperty("uiStyle", QStringLiteral("Hint"));
  if (wrap_px > 0) {
    // Wraps at wrap_px; the label takes the height its lines need.
    l->setWordWrap(true);
    l->setMaximumWidth(wrap_px);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    l->setContentsMargins(0, 0, 0, 2);
  }
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

// Property selectors are evaluated when a widget is polished, so setProperty() alone would leave
// the old look. The early return spares that work when callers repeat the same state.
void setStyleState(QWidget* w, const char* name, const QVariant& value) {
  if (w->property(name) == value) return;
  w->setProperty(name, value);
  w->style()->unpolish(w);
  w->style()->polish(w);
}

// The gaps come as left, right, top, bottom, while setContentsMargins() takes left, top, right,
// bottom. The layout moves `w` into the holder, so the caller must place the returned widget; with
// all gaps 0 that is `w` itself.
QWidget* padded(QWidget* w, int left, int right, int top, int bottom) {
  if (left == 0 && right == 0 && top == 0 && bottom == 0) return w;
  auto* holder = new QWidget(w->parentWidget());
  auto* l = new QHBoxLayout(holder);
  l->setContentsMargins(left, top, right, bottom);
  l->setSpacing(0);
  l->addWidget(w);
  holder->setSizePolicy(w->sizePolicy());
  return holder;
}

namespace {

class WheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Every event of the application's widgets passes here, so the cheap test of the type comes
    // first.
    if (type != QEvent::Wheel && type != QEvent::Polish) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !guarded(w)) return false;
    // Qt::WheelFocus shares bits with Tab and click focus, so any policy but NoFocus becomes
    // StrongFocus: a tab strip that took focus by Tab alone then takes it by click too.
    if (type == QEvent::Polish) {
      // A wheel gives such a widget focus before anyone sees the event.
      if (w->focusPolicy() & Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (w->hasFocus()) return false;
    // Passed to the parent: the scroll area under it scrolls instead.
    event->ignore();
    // Both halves are needed: true keeps the wheel from this widget, and the ignored flag makes Qt
    // offer it to the parent.
    return true;
  }

 private:
  static bool guarded(QWidget* w) {
    return qobject_cast<QTabBar*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
  }
};

}  // namespace

// Call it before the widgets are first shown: Polish comes once, and a widget polished earlier
// keeps its wheel focus. Without an application object nothing is installed.
void guardWheelChanges(QObject* owner) {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(new WheelGuard(owner));
}

}  // namespace lumitrel
