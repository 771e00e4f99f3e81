#include "client/log_text.h"

#include <QRegularExpression>

#include "client/ark_error.h"

namespace lumitrel {

namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C;
}

}  // namespace

QString strip_controls(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (!ch.isSurrogate() && is_control(ch.unicode())) {
      if (out.isNull()) out = text.left(i);
      out += u' ';
    } else if (!out.isNull()) {
      out += ch;
    }
  }
  return out.isNull() ? text : out;
}

QString mask_secrets(const QString& text, const QString& key) {
  QString out = text;
  const QString k = key.trimmed();
  // Short text is not a key (and masking it would garble ordinary words).
  if (k.size() >= 8) out.replace(k, QStringLiteral("***"));
  static const QRegularExpression bearer(
      QStringLiteral("(Bearer\\s+)(?!\\*\\*\\*)[^\\s\"',;}\\]]+"),
      QRegularExpression::CaseInsensitiveOption);
  if (out.contains(QStringLiteral("bearer"), Qt::CaseInsensitive)) {
    out.replace(bearer, QStringLiteral("\\1***"));
  }
  return out;
}

QString hide_inline_images(const QString& text) {
  if (!text.contains(QStringLiteral(";base64,"))) return text;
  static const QRegularExpression inline_image(
      QStringLiteral("(data:[A-Za-z0-9.+/-]*;base64,)[A-Za-z0-9+/=]+"));
  QString out = text;
  out.replace(inline_image, QStringLiteral("\\1…"));
  return out;
}

QString log_safe(const QString& text, const QString& key) {
  return hide_inline_images(mask_secrets(strip_controls(text), key));
}

QString cut_text(const QString& text, qsizetype n) {
  const QString head = left_chars(text, n);
  return head.size() < text.size() ? head + QStringLiteral("…") : head;
}

}  // namespace lumitrel
