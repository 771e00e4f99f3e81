#include "client/log_text.h"

#include <QRegularExpression>
#include <algorithm>

#include "client/ark_error.h"
#include "client/key_mask.h"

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

QString visible_controls(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    const char16_t c = ch.unicode();
    const bool shown = !ch.isSurrogate() && is_control(c) && c != u'\n' && c != u'\r' &&
                       c != u'\t' && c != 0x2028 && c != 0x2029;
    if (shown) {
      if (out.isNull()) out = text.left(i);
      out += QStringLiteral("[U+%1]").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    } else if (!out.isNull()) {
      out += ch;
    }
  }
  return out.isNull() ? text : out;
}

namespace {

// The shortest piece of a key that is masked where a text was cut inside it.
constexpr qsizetype kKeyPieceChars = 8;

// The length of the longest piece of `key` of at least kKeyPieceChars that
// `text` ends with as the key's start, or starts with as the key's end.
qsizetype cut_piece_at_end(const QString& text, const QString& key) {
  for (qsizetype n = std::min(key.size() - 1, text.size()); n >= kKeyPieceChars; --n) {
    if (text.endsWith(QStringView(key).left(n))) return n;
  }
  return 0;
}
qsizetype cut_piece_at_start(const QString& text, const QString& key) {
  for (qsizetype n = std::min(key.size() - 1, text.size()); n >= kKeyPieceChars; --n) {
    if (text.startsWith(QStringView(key).right(n))) return n;
  }
  return 0;
}

}  // namespace

QString mask_secrets(const QString& text, const QString& key) {
  QString out = text;
  const QString k = key.trimmed();
  // Short text is not a key (and masking it would garble ordinary words).
  if (k.size() >= kKeyPieceChars) {
    // Every form of the key the one mask knows, in the text as it would be read.
    std::string bytes = out.toStdString();
    if (KeyMask::of(k)->mask(bytes)) out = QString::fromStdString(bytes);
    // A text cut inside the key (ahead of its "…") keeps none of it.
    const bool ellipsis = out.endsWith(u'…');
    if (ellipsis) out.chop(1);
    if (const qsizetype n = cut_piece_at_end(out, k); n > 0)
      out = out.left(out.size() - n) + QStringLiteral("***");
    if (ellipsis) out += u'…';
    if (const qsizetype n = cut_piece_at_start(out, k); n > 0)
      out = QStringLiteral("***") + out.mid(n);
  }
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
