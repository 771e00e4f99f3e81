// The key as a hostile service might echo it, and a search for it in what
// the program wrote that reads the text as a person or a program would.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <string>
#include <utility>
#include <vector>

namespace lumitrel::test {

// A key with the characters that escape differently in JSON and in URLs.
inline const QString kEchoedKey = QStringLiteral("ak-7Qx9fLm2/Zr4Tb8Wn1+Kd5Hs3Vy6Pq0c");

// The Base64 characters that carry only the bits of `data` when it stands
// `skew` bytes into a longer stream.
inline QByteArray base64_core(const QByteArray& data, int skew, bool url = false) {
  const QByteArray encoded =
      (QByteArray(skew, 'x') + data)
          .toBase64(url ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding);
  const int first = (8 * skew + 5) / 6;
  const int last = 8 * (skew + static_cast<int>(data.size())) / 6;
  return encoded.mid(first, last - first);
}

// Each way of echoing the key, named, as the text a service would put in a
// JSON string of its answer (JSON escapes written as they go on the wire).
inline std::vector<std::pair<std::string, QString>> key_forms(const QString& key) {
  std::vector<std::pair<std::string, QString>> out;
  out.push_back({"plain", key});
  QString all_u, mixed, slash, percent, percent_reserved, html;
  for (qsizetype i = 0; i < key.size(); ++i) {
    const QChar c = key.at(i);
    const QString hex = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    all_u += QStringLiteral("\\u") + hex;
    mixed += i == 0 ? QStringLiteral("\\u") + hex : c == u'/' ? QStringLiteral("\\/") : QString(c);
    slash += c == u'/' ? QStringLiteral("\\/") : QString(c);
    percent += u'%' + hex.right(2).toUpper();
    percent_reserved += c == u'/'   ? QStringLiteral("%2F")
                        : c == u'+' ? QStringLiteral("%2b")
                                    : QString(c);
    html += QStringLiteral("&#%1;").arg(c.unicode());
  }
  out.push_back({"JSON \\u every character", all_u});
  out.push_back({"JSON \\u and \\/", mixed});
  out.push_back({"JSON \\/", slash});
  // Escaped once more, as a JSON text kept inside another one.
  out.push_back({"JSON \\u escaped twice", QString(mixed).replace(u'\\', QStringLiteral("\\\\"))});
  out.push_back({"percent-encoded", percent});
  out.push_back({"percent-encoded reserved", percent_reserved});
  out.push_back({"HTML references", html});
  for (const QString& prefix : {QString(), QStringLiteral("Bearer ")}) {
    for (int skew = 0; skew < 3; ++skew) {
      for (bool url : {false, true}) {
        const QByteArray stream =
            (QByteArray(skew, 'x') + (prefix + key).toUtf8() + "\x01\x02")
                .toBase64(url ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding);
        out.push_back({"Base64 of \"" + prefix.toStdString() + "KEY\" at " + std::to_string(skew) +
                           (url ? " (URL alphabet)" : ""),
                       QString::fromLatin1(stream)});
      }
    }
  }
  out.push_back({"15-character prefix", key.left(15)});
  out.push_back({"12-character middle", key.mid(10, 12)});
  return out;
}

// What must show nowhere: every 12 characters of the key and of its Base64
// (alone or after "Bearer ", at each alignment, in each alphabet).
inline QList<QByteArray> key_needles(const QString& key) {
  QList<QByteArray> out;
  auto windows = [&out](const QByteArray& s) {
    for (qsizetype i = 0; i + 12 <= s.size(); ++i) out << s.mid(i, 12);
  };
  windows(key.toUtf8());
  for (const QString& prefix : {QString(), QStringLiteral("Bearer ")})
    for (int skew = 0; skew < 3; ++skew)
      for (bool url : {false, true}) windows(base64_core((prefix + key).toUtf8(), skew, url));
  return out;
}

// `text` read as a reader would: as it is, and with JSON, percent and HTML
// escapes undone (each, and JSON twice, and JSON then the others).
inline QList<QByteArray> decoded_views(const QByteArray& text) {
  auto json = [](const QByteArray& s) {
    QString t = QString::fromUtf8(s);
    static const QRegularExpression u(QStringLiteral("\\\\u([0-9a-fA-F]{4})"));
    QString out;
    qsizetype at = 0;
    for (auto it = u.globalMatch(t); it.hasNext();) {
      const auto m = it.next();
      out += t.mid(at, m.capturedStart() - at);
      out += QChar(m.captured(1).toUShort(nullptr, 16));
      at = m.capturedEnd();
    }
    out += t.mid(at);
    out.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    out.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return out.toUtf8();
  };
  auto percent = [](const QByteArray& s) { return QByteArray::fromPercentEncoding(s); };
  auto html = [](const QByteArray& s) {
    QString t = QString::fromUtf8(s);
    static const QRegularExpression ref(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString out;
    qsizetype at = 0;
    for (auto it = ref.globalMatch(t); it.hasNext();) {
      const auto m = it.next();
      out += t.mid(at, m.capturedStart() - at);
      out += QChar(m.captured(2).toUShort(nullptr, m.captured(1).isEmpty() ? 10 : 16));
      at = m.capturedEnd();
    }
    out += t.mid(at);
    return out.replace(QStringLiteral("&amp;"), QStringLiteral("&")).toUtf8();
  };
  const QByteArray j = json(text);
  return {text, j, json(j), percent(text), html(text), percent(j), html(j)};
}

// The needles found in `text`, read every way: empty when the key is not there.
inline QStringList key_found(const QByteArray& text, const QString& key) {
  QStringList found;
  const QList<QByteArray> needles = key_needles(key);
  for (const QByteArray& view : decoded_views(text)) {
    for (const QByteArray& n : needles) {
      if (view.contains(n) && !found.contains(QString::fromUtf8(n))) found << QString::fromUtf8(n);
    }
  }
  return found;
}

}  // namespace lumitrel::test
