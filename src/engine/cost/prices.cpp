#include "engine/cost/prices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "catalogue/catalogue.h"
#include "client/log_text.h"

namespace lumitrel {

namespace {

constexpr qint64 kMaxPriceFileBytes = qint64{1} << 20;

const QString kFileHead = QStringLiteral(
    "# Lumitrel 价格表：估算费用用，不是账单。价格变动时请在此修改，保存后下次运行生效。\n"
    "# 每行：站点 模型 单位 单价 币种\n"
    "#   站点：cn（中国站）、intl（国际站）或 *（任一站点）\n"
    "#   模型：模型名的开头，不含 doubao- 和日期，如 seedream-4-5\n"
    "#   单位：image（每张图）；video、video_audio（有声）、video_flex（离线）、\n"
    "#         video_audio_flex：每百万视频 tokens\n");

QString site_of(const QString& base_url) {
  return is_cn_site(base_url) ? QStringLiteral("cn") : QStringLiteral("intl");
}

const QStringList& units() {
  static const QStringList all{price_unit::kImage, price_unit::kVideo, price_unit::kVideoAudio,
                               price_unit::kVideoFlex, price_unit::kVideoAudioFlex};
  return all;
}

}  // namespace

std::optional<Price> PriceTable::find(const QString& base_url, const QString& model,
                                      const QString& unit) const {
  const QString site = site_of(base_url);
  const QString id = without_vendor(model.trimmed().toLower());
  const Entry* best = nullptr;
  for (const Entry& e : entries_) {
    if (e.unit != unit || (e.site != site && e.site != u'*') || !id.startsWith(e.model)) continue;
    // A longer model start is nearer; at the same length, the site's own entry.
    if (!best || e.model.size() > best->model.size() ||
        (e.model.size() == best->model.size() && best->site == u'*' && e.site != u'*'))
      best = &e;
  }
  if (!best) return std::nullopt;
  return best->price;
}

PriceTable default_prices() {
  const QString usd = QStringLiteral("USD");
  auto e = [&](const char* model, const QString& unit, double amount) {
    return PriceTable::Entry{QStringLiteral("intl"), QString::fromLatin1(model), unit,
                             Price{amount, usd}};
  };
  return PriceTable({
      e("seedream-4-0", price_unit::kImage, 0.03),
      e("seedream-4-5", price_unit::kImage, 0.04),
      e("seedream-5-0", price_unit::kImage, 0.035),
      e("seedance-1-5-pro", price_unit::kVideo, 1.2),
      e("seedance-1-5-pro", price_unit::kVideoAudio, 2.4),
      e("seedance-1-5-pro", price_unit::kVideoFlex, 0.6),
      e("seedance-1-5-pro", price_unit::kVideoAudioFlex, 1.2),
  });
}

QString format_prices(const PriceTable& table) {
  QString out = kFileHead;
  for (const PriceTable::Entry& e : table.entries()) {
    out += QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(e.site, e.model, e.unit, QString::number(e.price.amount, 'g', 10),
                    e.price.currency);
  }
  return out;
}

LoadedPrices load_prices(const QString& path) {
  LoadedPrices out{default_prices(), QString()};
  if (path.isEmpty()) return out;
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) {
    // A file to edit, written once; never over something put in its place.
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      file.write(format_prices(out.table).toUtf8());
    return out;
  }
  auto refuse = [&](const QString& why) {
    out.error = QStringLiteral("价格表无法读取：%1（%2）；本次按内置价格估算").arg(path, why);
    return out;
  };
  if (!info.isFile()) return refuse(QStringLiteral("不是普通文件"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  const QByteArray bytes = file.read(kMaxPriceFileBytes + 1);
  if (bytes.size() > kMaxPriceFileBytes) return refuse(QStringLiteral("文件过大"));

  std::vector<PriceTable::Entry> entries;
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QString line = QString::fromUtf8(lines[n]);
    if (n == 0 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
    const QString text = line.section(u'#', 0, 0).trimmed();
    if (text.isEmpty()) continue;
    const QStringList f = text.split(QRegularExpression(QStringLiteral("\\s+")));
    bool number = false;
    const double amount = f.size() == 5 ? f[3].toDouble(&number) : 0;
    const QString site = f.value(0).toLower(), unit = f.value(2).toLower();
    const bool site_ok = site == QStringLiteral("cn") || site == QStringLiteral("intl") ||
                         site == QStringLiteral("*");
    if (f.size() != 5 || !number || !std::isfinite(amount) || amount < 0 || !site_ok ||
        !units().contains(unit) || f[4].size() > 8) {
      out.error =
          QStringLiteral(
              "价格表第 %1 行无法读取：%2（应为“站点 模型 单位 单价 币种”，如 intl seedream-4-5 "
              "image 0.04 USD）；本次按内置价格估算。价格表：%3")
              .arg(n + 1)
              .arg(cut_text(strip_controls(text), 120), path);
      return out;
    }
    entries.push_back(
        {site, without_vendor(model_family_prefix(f[1])), unit, Price{amount, f[4].toUpper()}});
  }
  out.table = PriceTable(std::move(entries));
  return out;
}

std::optional<Price> cost_of(const PriceTable& table, const QString& base_url, const QString& model,
                             const Usage& usage, bool audio, bool flex) {
  if (usage.empty()) return Price{0, QString()};
  std::optional<Price> total;
  if (usage.images > 0) {
    const std::optional<Price> each = table.find(base_url, model, price_unit::kImage);
    if (!each) return std::nullopt;
    total = Price{each->amount * static_cast<double>(usage.images), each->currency};
  }
  if (usage.video_tokens > 0) {
    const QString unit = audio ? (flex ? price_unit::kVideoAudioFlex : price_unit::kVideoAudio)
                               : (flex ? price_unit::kVideoFlex : price_unit::kVideo);
    const std::optional<Price> per_million = table.find(base_url, model, unit);
    if (!per_million || (total && total->currency != per_million->currency)) return std::nullopt;
    const double amount = per_million->amount * static_cast<double>(usage.video_tokens) / 1e6;
    total = Price{(total ? total->amount : 0) + amount, per_million->currency};
  }
  return total;
}

}  // namespace lumitrel
