// Small widgets and the two-way bindings between form values and widgets.
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

#include "engine/form/form_value.h"

namespace lumitrel {

// A spin box that keeps whatever text is typed, letters included, so that a
// bad number is reported when a run starts; its arrows step within the range.
class NumberBox : public QAbstractSpinBox {
  Q_OBJECT

 public:
  NumberBox(double minimum, double maximum, double step, int width_chars,
            QWidget* parent = nullptr);
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
  void fixup(QString&) const override {}
  void stepBy(int steps) override;
  void setText(const QString& text);
 Q_SIGNALS:
  // The text changed, typed or set.
  void textChanged(const QString& text);

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  double minimum_, maximum_, step_;
  int decimals_;
};

// A read-only combo box that still shows and keeps a value outside its list
// (one loaded from the settings file) until the user picks an item.
QComboBox* makeReadOnlyCombo(const QStringList& items, int width_chars, QWidget* parent = nullptr);

// Shows `text` in a read-only combo box: its own item becomes the current
// one, and a value outside the list is still shown as it is.
void showComboValue(QComboBox* box, const QString& text);

// A read-only combo box bound to a form value, with its object name. A click
// anywhere on it (or Alt+Down) opens its list, at most once in 250 ms.
QComboBox* boundCombo(const QStringList& items, int width_chars, FormValue& value,
                      const QString& name, QWidget* parent);

// A combo box bound to a form value whose line also takes a typed value
// (a size "WxH"); its arrow opens the list.
QComboBox* boundEditableCombo(const QStringList& items, int width_chars, FormValue& value,
                              const QString& name, QWidget* parent);

// A read-only combo box of words people read, each standing for the value
// the form keeps ("默认" for "", "PNG" for "png"); a value of no word shows as it is.
QComboBox* boundWordCombo(const std::vector<std::pair<QString, QString>>& words, FormValue& value,
                          const QString& name, QWidget* parent);

// A read-only list of choices of its own (not bound to a form value) that
// opens on a click anywhere on it, as the bound ones do.
QComboBox* choiceCombo(const QStringList& items, const QString& name, QWidget* parent);

// Replaces a combo box's list, keeping the value it shows; no choice is made.
void setComboItems(QComboBox* box, const QStringList& items);

// A number box or check box bound to a form value, with its object name.
NumberBox* boundNumber(double minimum, double maximum, double step, int width_chars,
                       FormValue& value, const QString& name, QWidget* parent);
QCheckBox* boundCheck(const QString& text, FormValue& value, const QString& name, QWidget* parent);

void bind(QLineEdit* edit, FormValue& value);
void bind(QLabel* label, FormValue& value);
void bind(QCheckBox* box, FormValue& value);
void bind(QComboBox* box, FormValue& value);
void bind(NumberBox* box, FormValue& value);
void bind(QPlainTextEdit* area, FormValue& value);

// Sets a widget's width to about n characters of its font.
void setWidthChars(QWidget* w, int n);

}  // namespace lumitrel
