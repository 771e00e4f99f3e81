#include "engine/form/run_limits.h"
#include "catalogue/tx.h"

#include <QList>
#include <QUrl>
#include <algorithm>

namespace lumitrel {

qint64 video_poll_seconds(qint64 typed) {
  return std::clamp<qint64>(typed, 2, 3600);
}

qint64 video_limit_seconds(qint64 typed_minutes) {
  // Clamped before multiplying, so a huge number cannot overflow: 5000 minutes become 2880, then
  // 172800 seconds.
  return std::clamp<qint64>(typed_minutes, 1, 48 * 60) * 60;
}

QString duration_text(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  if (seconds < 60) return tx("%1 秒").arg(seconds);
  if (seconds < 3600) return tx("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
  return tx("%1 小时 %2 分").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString result_stem(const QString& prefix, int idx, qint64 c, const QString& tail) {
  return QStringLiteral("%1%2_%3_%4")
      .arg(prefix)
      .arg(idx, 3, 10, QLatin1Char('0'))
      .arg(c, 2, 10, QLatin1Char('0'))
      .arg(tail);
}

QString template_stem(const QString& name_template, const StemParts& p) {
  const QString tpl = name_template.trimmed();
  if (tpl.isEmpty()) return result_stem(p.prefix, p.idx, p.c, p.tail);
  // A URL's or a path's last part, without its query or extension.
  QString source = p.source.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)
                       ? QString()
                       : p.source.section(u'?', 0, 0).section(u'#', 0, 0);
  source = source.mid(std::max(source.lastIndexOf(u'/'), source.lastIndexOf(u'\\')) + 1);
  // A URL's name as it was typed, not in its escapes.
  if (source.contains(u'%')) source = QUrl::fromPercentEncoding(source.toUtf8());
  if (const qsizetype dot = source.lastIndexOf(u'.'); dot > 0) source.truncate(dot);
  QString prompt = p.prompt.simplified().left(16);
  const QString number =
      QStringLiteral("%1_%2").arg(p.idx, 3, 10, QLatin1Char('0')).arg(p.c, 2, 10, QLatin1Char('0'));
  QString out = tpl;
  if (!out.contains(QStringLiteral("{序号}"))) out += QStringLiteral("_{序号}");
  out.replace(QStringLiteral("{源文件名}"), source.left(60))
      .replace(QStringLiteral("{提示词前缀}"), prompt)
      .replace(QStringLiteral("{种子}"), p.tail)
      .replace(QStringLiteral("{模型}"), p.model)
      .replace(QStringLiteral("{序号}"), number);
  for (QChar& ch : out) {
    if (ch == u'/' || ch == u'\\' || ch.category() == QChar::Other_Control) ch = u'_';
  }
  // Leading dots would hide the file, and ".." is no name.
  while (out.startsWith(u'.')) out.remove(0, 1);
  return out.isEmpty() ? result_stem(p.prefix, p.idx, p.c, p.tail) : p.prefix + out;
}

bool key_too_short(const QString& key) {
  return key.toUcs4().size() < 20;
}

}  // namespace lumitrel
