#include "engine/form/form_value.h"
#include "catalogue/tx.h"

#include <QLocale>
#include <cmath>

#include "client/ark_error.h"

namespace lumitrel {

QString FormValue::text() const {
  std::lock_guard lock(m_);
  return text_;
}

void FormValue::set_text(const QString& text) {
  {
    // The lock ends with this block: a listener that calls text() would otherwise deadlock, as the
    // mutex is not recursive.
    std::lock_guard lock(m_);
    // Skips the listeners too, so one that writes the same text back does not recurse for ever.
    if (text_ == text) return;
    text_ = text;
  }
  // By index: a listener may subscribe another one.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    if (listeners_[i].receiver) {
      // A copy, because call() may subscribe and reallocate the vector that holds the original.
      std::function<void()> call = listeners_[i].call;
      call();
    }
  }
  std::erase_if(listeners_, [](const Listener& l) { return l.receiver.isNull(); });
}

void FormValue::subscribe(const QObject* receiver, std::function<void()> listener) {
  listeners_.push_back({const_cast<QObject*>(receiver), std::move(listener)});
}

bool FormValue::parse_real(const QString& text, double& out) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool FormValue::parse_int(const QString& text, qint64& out) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  if (ok) {
    out = v;
    return true;
  }
  // A real such as "2.0" counts, cut toward zero, as a spin box would take it.
  double d = 0;
  // 9.0e18 lies below 2^63 (about 9.22e18), so the cast cannot overflow.
  if (!parse_real(text, d) || std::fabs(d) > 9.0e18) return false;
  out = static_cast<qint64>(std::trunc(d));
  return true;
}

QString FormValue::real_text(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void FormValue::set_real(double v) {
  set_text(real_text(v));
}

qint64 FormValue::to_int() const {
  const QString t = text();
  qint64 v = 0;
  if (t.trimmed().isEmpty()) throw ArkError(tx("“%1”不能为空，请填写整数").arg(label_));
  if (!parse_int(t, v)) throw ArkError(tx("“%1”必须是整数，当前为：%2").arg(label_, t));
  return v;
}

double FormValue::to_real() const {
  const QString t = text();
  double v = 0;
  if (t.trimmed().isEmpty()) throw ArkError(tx("“%1”不能为空，请填写数字").arg(label_));
  if (!parse_real(t, v)) throw ArkError(tx("“%1”必须是数字，当前为：%2").arg(label_, t));
  return v;
}

bool FormValue::flag() const {
  const QString t = text();
  // Anything but empty text or exactly "0" is on, even the word "false".
  return !(t.isEmpty() || t == QStringLiteral("0"));
}

}  // namespace lumitrel
