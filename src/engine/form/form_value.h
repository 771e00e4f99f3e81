// The window's form values: small thread-safe observable values. The UI
// thread writes them and widgets follow; the run worker reads them through
// the locked accessors. Number values keep the text as typed, so that a bad
// number is reported when it is read, with a message fit for the user.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace lumitrel {

class FormValue {
 public:
  enum class Kind { Text, Int, Real, Flag };

  FormValue(Kind kind, QString label) : kind_(kind), label_(std::move(label)) {}
  FormValue(const FormValue&) = delete;
  FormValue& operator=(const FormValue&) = delete;

  Kind kind() const { return kind_; }
  const QString& label() const { return label_; }

  // The value as text: what was typed for numbers, "1"/"0" for flags.
  QString text() const;
  void set_text(const QString& text);

  // Throw ArkError naming the field when the text is not a number.
  qint64 to_int() const;
  double to_real() const;
  void set_int(qint64 v) { set_text(QString::number(v)); }
  void set_real(double v);

  bool flag() const;
  void set_flag(bool on) { set_text(on ? QStringLiteral("1") : QStringLiteral("0")); }

  // Called after every change, on the thread that changed it (the UI thread),
  // until `receiver` is destroyed: a widget's listener dies with the widget,
  // whatever order a window deletes its parts in.
  void subscribe(const QObject* receiver, std::function<void()> listener);

  // Conversions shared with the settings file.
  static bool parse_int(const QString& text, qint64& out);
  static bool parse_real(const QString& text, double& out);
  static QString real_text(double v);

 private:
  const Kind kind_;
  const QString label_;
  mutable std::mutex m_;
  QString text_;
  struct Listener {
    QPointer<QObject> receiver;
    std::function<void()> call;
  };
  std::vector<Listener> listeners_;
};

}  // namespace lumitrel
