/*
 * Makes the form's input widgets and ties them to FormValue objects. A widget's signal writes the
 * value and a subscription writes the value back; this does not go round in circles, because a
 * widget already showing the value is left alone or, like the combo boxes, reports only what the
 * user does. Combo items hold the stored word as data and show its translation, so the two must
 * not be mixed up. Values are captured by reference and have to outlive the widgets bound to them.
 */
#include "ui/widgets.h"
#include "catalogue/tx.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <cmath>

namespace lumitrel {

// Up to 10 characters the width is fixed, beyond that it may grow by 40 px. With digits 8 px wide,
// 6 characters give exactly 76 px, and 20 give 188 to 228 px.
void setWidthChars(QWidget* w, int n) {
  const int chars = QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')) * n;
  w->setMinimumWidth(chars + 28);
  w->setMaximumWidth(chars + 28 + (n > 10 ? 40 : 0));
}

// A step below 1 shows one decimal, so it should be a multiple of 0.1; a step of 1 or more shows
// whole numbers. The range is applied in stepBy(), while setText() takes the text as it is.
NumberBox::NumberBox(double minimum, double maximum, double step, int width_chars, QWidget* parent)
    : QAbstractSpinBox(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      decimals_(step < 1.0 ? 1 : 0) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
  setWidthChars(this, width_chars);
  connect(lineEdit(), &QLineEdit::textChanged, this,
          [this](const QString& t) { Q_EMIT textChanged(t); });
}

// Setting the same text again would move the cursor to the end while the user types, so an echo
// from the bound value stops here.
void NumberBox::setText(const QString& text) {
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void NumberBox::stepBy(int steps) {
  bool ok = false;
  double v = text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) v = minimum_;
  v += steps * step_;
  v = std::clamp(v, minimum_, maximum_);
  setText(decimals_ > 0 ? QString::number(v, 'f', decimals_) : QString::number(std::llround(v)));
}

namespace {

// Keys and the wheel on a closed read-only box would step to the next item
// and report it as the user's choice; only an opened list chooses.
class ChoiceGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true swallows the event. The opened list is a widget of its own without this filter,
  // so keys and wheel still work there.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) return true;
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool alt = key->modifiers() & Qt::AltModifier;
      switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
          return !alt;  // Alt+Down opens the list
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
          return true;
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Opens the list on a left press anywhere on the box, the read-only line
// included, by handing Qt the press as one on the box's arrow: Qt's own press
// handling opens the list, so the popup knows the press that opened it and
// the release of the same click leaves it open (and picks nothing).
class FullClickOpener : public QObject {
 public:
  // The line edit covers most of the box and receives the presses made on it, so it is watched
  // too. It exists only once the box is editable, so setEditable() has to come before this.
  explicit FullClickOpener(QComboBox* box) : QObject(box), box_(box) {
    box->installEventFilter(this);
    if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The second press of a fast double click arrives as a DblClick event; it is handled like a
    // first press so that it is not lost.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
      return QObject::eventFilter(watched, event);
    auto* press = static_cast<QMouseEvent*>(event);
    // sendEvent() below comes back through this same filter; `forwarding_` lets that press through
    // to the box instead of sending it on again without end.
    if (press->button() != Qt::LeftButton || !box_->isEnabled() || forwarding_) return false;
    QStyleOptionComboBox opt;
    opt.initFrom(box_);
    opt.editable = box_->isEditable();
    opt.frame = box_->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QPoint arrow =
        box_->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box_)
            .center();
    // A real press on that very point already does what is wanted.
    if (watched == box_ && press->position().toPoint() == arrow) return false;
    QMouseEvent on_arrow(QEvent::MouseButtonPress, QPointF(arrow),
                         QPointF(box_->mapToGlobal(arrow)), Qt::LeftButton, Qt::LeftButton,
                         press->modifiers(), press->pointingDevice());
    forwarding_ = true;
    QCoreApplication::sendEvent(box_, &on_arrow);
    forwarding_ = false;
    // The original press is consumed, or the box would receive two for one click.
    return true;
  }

 private:
  QComboBox* box_;
  bool forwarding_ = false;
};

}  // namespace

// The box is editable with a read-only line so that it can show a value that is not among its
// items. FullClickOpener is left to the callers, because a line open to typing needs its clicks to
// place the cursor.
QComboBox* makeReadOnlyCombo(const QStringList& items, int width_chars, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->lineEdit()->setReadOnly(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  // Each item shows in the program's language and holds the value it stands for.
  for (const QString& item : items) box->addItem(tx(item), item);
  if (width_chars > 0) setWidthChars(box, width_chars);
  auto* guard = new ChoiceGuard(box);
  box->installEventFilter(guard);
  box->lineEdit()->installEventFilter(guard);
  return box;
}

// Shows a value without reporting a choice. A value that no item holds gives index -1, and its
// text then stands on the line by itself.
void showComboValue(QComboBox* box, const QString& text) {
  // The current item is the value's own item (or none), so the list
  // highlights it and Qt never takes a focus change or a cancelled list for
  // a choice of the item that merely matches the text.
  const int index = box->findData(text);
  if (box->currentIndex() != index) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(index);
  }
  const QString shown = tx(text);
  if (box->currentText() != shown) box->setEditText(shown);
}

QComboBox* boundCombo(const QStringList& items, int width_chars, FormValue& value,
                      const QString& name, QWidget* parent) {
  QComboBox* box = makeReadOnlyCombo(items, width_chars, parent);
  box->setObjectName(name);
  bind(box, value);
  new FullClickOpener(box);
  return box;
}

// Shows labels but stores the word paired with each. The words must be given in lower case, since
// the value is trimmed and lowered before the comparison: " PNG " finds the word "png". A value
// that matches no word is shown as it stands.
QComboBox* boundWordCombo(const std::vector<std::pair<QString, QString>>& words, FormValue& value,
                          const QString& name, QWidget* parent) {
  QStringList labels;
  for (const auto& [label, word] : words) labels << label;
  QComboBox* box = choiceCombo(labels, name, parent);
  auto show = [box, words, &value] {
    const QString v = value.text().trimmed().toLower();
    for (const auto& [label, word] : words) {
      if (word == v) return showComboValue(box, label);
    }
    showComboValue(box, value.text());
  };
  show();
  // Items were added in the order of `words`, so the index serves for both; replacing the box's
  // items later would break that. The lambdas hold copies of `words`, which may be gone once the
  // function returns.
  QObject::connect(box, &QComboBox::activated, box, [words, &value, show](int index) {
    if (index >= 0 && index < static_cast<int>(words.size()))
      value.set_text(words[static_cast<size_t>(index)].second);
    show();
  });
  value.subscribe(box, show);
  return box;
}

QComboBox* choiceCombo(const QStringList& items, const QString& name, QWidget* parent) {
  qsizetype longest = 0;
  for (const QString& item : items) longest = std::max(longest, item.size());
  // A Chinese character takes about two of the width's characters; the arrow four.
  QComboBox* box = makeReadOnlyCombo(items, static_cast<int>(longest) * 2 + 4, parent);
  box->setObjectName(name);
  new FullClickOpener(box);
  return box;
}

// textEdited comes only from the user's typing. textChanged would also fire when showComboValue()
// sets the line, and would write the translated text into the value.
QComboBox* boundEditableCombo(const QStringList& items, int width_chars, FormValue& value,
                              const QString& name, QWidget* parent) {
  QComboBox* box = makeReadOnlyCombo(items, width_chars, parent);
  box->lineEdit()->setReadOnly(false);
  box->setObjectName(name);
  bind(box, value);
  QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box,
                   [&value](const QString& t) { value.set_text(t); });
  return box;
}

void setComboItems(QComboBox* box, const QStringList& items) {
  QStringList current;
  for (int i = 0; i < box->count(); ++i) current << box->itemData(i).toString();
  // An unchanged list is left alone, so an open popup or the current item is not disturbed.
  if (current == items) return;
  // Remembers the current item's data, not its translated text; the line's text serves when no
  // item is current.
  const QString shown =
      box->currentIndex() >= 0 ? box->currentData().toString() : box->currentText();
  {
    // Filling an emptied box makes its first item current, which must not pass for a change.
    // showComboValue() then restores what was shown, even if the new list lacks it.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const QString& item : items) box->addItem(tx(item), item);
  }
  showComboValue(box, shown);
}

NumberBox* boundNumber(double minimum, double maximum, double step, int width_chars,
                       FormValue& value, const QString& name, QWidget* parent) {
  auto* box = new NumberBox(minimum, maximum, step, width_chars, parent);
  box->setObjectName(name);
  bind(box, value);
  return box;
}

QCheckBox* boundCheck(const QString& text, FormValue& value, const QString& name, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  bind(box, value);
  return box;
}

// The text is set before the signal is connected, so the first fill is not written back as an
// edit. The comparison in the subscription keeps the cursor in place while the user types.
void bind(QLineEdit* edit, FormValue& value) {
  edit->setText(value.text());
  QObject::connect(edit, &QLineEdit::textChanged, edit,
                   [&value](const QString& t) { value.set_text(t); });
  value.subscribe(edit, [edit, &value] {
    const QString t = value.text();
    if (edit->text() != t) edit->setText(t);
  });
}

void bind(QLabel* label, FormValue& value) {
  label->setText(value.text());
  value.subscribe(label, [label, &value] { label->setText(value.text()); });
}

void bind(QCheckBox* box, FormValue& value) {
  box->setChecked(value.flag());
  QObject::connect(box, &QCheckBox::toggled, box, [&value](bool on) { value.set_flag(on); });
  value.subscribe(box, [box, &value] {
    if (box->isChecked() != value.flag()) box->setChecked(value.flag());
  });
}

// activated comes from the user's picks and not from setCurrentIndex(), so showing a value never
// writes it back.
void bind(QComboBox* box, FormValue& value) {
  showComboValue(box, value.text());
  // Only a pick from the list changes the value; the line itself is read-only.
  QObject::connect(box, &QComboBox::activated, box, [box, &value](int index) {
    const QString picked = box->itemData(index).toString();
    value.set_text(picked);
    showComboValue(box, picked);
  });
  value.subscribe(box, [box, &value] { showComboValue(box, value.text()); });
}

void bind(NumberBox* box, FormValue& value) {
  box->setText(value.text());
  QObject::connect(box, &NumberBox::textChanged, box,
                   [&value](const QString& t) { value.set_text(t); });
  value.subscribe(box, [box, &value] { box->setText(value.text()); });
}

// setPlainText() resets the cursor and the undo history, so it runs only when the value was
// changed from elsewhere and not as the echo of a keystroke.
void bind(QPlainTextEdit* area, FormValue& value) {
  area->setPlainText(value.text());
  QObject::connect(area, &QPlainTextEdit::textChanged, area,
                   [area, &value] { value.set_text(area->toPlainText()); });
  value.subscribe(area, [area, &value] {
    if (area->toPlainText() != value.text()) area->setPlainText(value.text());
  });
}

}  // namespace lumitrel
