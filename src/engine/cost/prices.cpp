/*
 * Builds the price table and turns usage into an estimated cost. The table starts from the model
 * table's figures; load_prices lays the user's file over them, or writes that file when there is
 * none, and falls back to the built-in figures with an error text when the file cannot be used.
 * cost_of then looks up one unit at a time through find_entry, trying the more specific units
 * before the plain ones. Lookups compare units as exact strings, so the file reader and the
 * helpers in price_unit must agree on letter case.
 */
#include "engine/cost/prices.h"
#include "catalogue/tx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "catalogue/catalogue.h"
#include "catalogue/model_table.h"
#include "client/log_text.h"

namespace lumitrel {

namespace {

// 1 MiB. load_prices asks for one byte more than this, so a larger file shows itself without being
// read whole.
constexpr qint64 kMaxPriceFileBytes = qint64{1} << 20;

// Made when written: a constant would be built before the language is chosen.
QString file_head() {
  // Each line must keep its leading '#', in translations too: load_prices cuts a line at '#', and
  // a line without one would be read as a price row and refused.
  return tx(
      "# Lumitrel 价格表：估算费用用，不是账单。价格变动时请在此修改，保存后下次运行生效。\n"
      "# 每行：站点 模型 单位 单价 币种\n"
      "#   站点：cn（中国站）、intl（国际站）或 *（任一站点）\n"
      "#   模型：模型名的开头，不含 doubao- 和日期，如 seedream-4-5\n"
      "#   单位：image（每张图）；image@1K 等（该尺寸每张图）；reference_image（每张参考图）；\n"
      "#         video、video_audio（有声）、video_flex（离线）、video_audio_flex：每百万视频 "
      "tokens\n"
      "#         video@1080p "
      "等（该分辨率）；video_input、video_input@1080p（含参考视频）：每百万视频 "
      "tokens\n"
      "# 此处未列出的模型按模型表（models.json）中的价格估算。\n");
}

// Any address that is_cn_site does not accept counts as intl, so a lookup is for one of the two
// sites and never for "*".
QString site_of(const QString& base_url) {
  return is_cn_site(base_url) ? QStringLiteral("cn") : QStringLiteral("intl");
}

// Expects the spelling load_prices has already normalised: lower case, except the size after
// "image@". So "image@2K" passes, while "image@2k" or "image@2048" does not.
bool known_unit(const QString& unit) {
  static const QStringList all{price_unit::kImage,          price_unit::kVideo,
                               price_unit::kVideoAudio,     price_unit::kVideoFlex,
                               price_unit::kVideoAudioFlex, price_unit::kReferenceImage};
  static const QRegularExpression sized(QStringLiteral("^image@[0-9.]{1,4}K$"));
  static const QRegularExpression by_resolution(
      QStringLiteral("^video(_input)?@(480p|720p|1080p|4k)$"));
  return all.contains(unit) || unit == price_unit::kVideoInput || sized.match(unit).hasMatch() ||
         by_resolution.match(unit).hasMatch();
}

}  // namespace

std::optional<Price> PriceTable::find(const QString& base_url, const QString& model,
                                      const QString& unit) const {
  const Entry* e = find_entry(base_url, model, unit);
  return e ? std::optional<Price>(e->price) : std::nullopt;
}

const PriceTable::Entry* PriceTable::find_entry(const QString& base_url, const QString& model,
                                                const QString& unit) const {
  const QString site = site_of(base_url);
  const QString id = without_vendor(model.trimmed().toLower());
  const Entry* best = nullptr;
  for (const Entry& e : entries_) {
    // Length is weighed before site: for an id starting "seedream-4-5", an entry "seedream-4-5"
    // for "*" beats "seedream-4" for the site itself. Two entries equal in both length and kind of
    // site leave the earlier one in place, so the order of entries decides between duplicates.
    if (e.unit != unit || (e.site != site && e.site != u'*') || !id.startsWith(e.model)) continue;
    // A longer model start is nearer; at the same length, the site's own entry.
    if (!best || e.model.size() > best->model.size() ||
        (e.model.size() == best->model.size() && best->site == u'*' && e.site != u'*'))
      best = &e;
  }
  return best;
}

PriceTable default_prices() {
  std::vector<PriceTable::Entry> entries;
  for (const ModelEntry& m : model_table().entries()) {
    for (const auto& each :
         {std::pair<QString, const ModelPrices&>{QStringLiteral("intl"), m.prices},
          std::pair<QString, const ModelPrices&>{QStringLiteral("cn"), m.cn_prices}}) {
      // Named, not bound: a lambda may not capture a structured binding in clang 14.
      const QString& site = each.first;
      const ModelPrices& p = each.second;
      // By the start of the id as sent (the family of the id, not of its
      // China-site name).
      auto add = [&](const QString& unit, double amount) {
        // A negative amount in the model table means no price and adds no entry, so lookups fall
        // through to another unit or find nothing. Zero is kept as a real price: free.
        if (amount >= 0)
          entries.push_back({site, model_family_prefix(without_vendor(m.id.toLower())), unit,
                             Price{amount, p.currency}});
      };
      add(price_unit::kImage, p.image);
      for (const auto& [size, amount] : p.image_by_size) add(price_unit::image_at(size), amount);
      add(price_unit::kReferenceImage, p.reference_image);
      add(price_unit::kVideo, p.video);
      add(price_unit::kVideoAudio, p.video_audio);
      add(price_unit::kVideoFlex, p.video_flex);
      add(price_unit::kVideoAudioFlex, p.video_audio_flex);
      for (const auto& [res, amount] : p.video_by_resolution)
        add(price_unit::at_resolution(price_unit::kVideo, res), amount);
      add(price_unit::kVideoInput, p.video_input);
      for (const auto& [res, amount] : p.video_input_by_resolution)
        add(price_unit::at_resolution(price_unit::kVideoInput, res), amount);
    }
  }
  return PriceTable(std::move(entries));
}

QString format_prices(const PriceTable& table) {
  QString out = file_head();
  for (const PriceTable::Entry& e : table.entries()) {
    // Five fields parted by spaces, the shape load_prices splits on, so a file written here can be
    // read back. Amounts keep ten significant digits.
    out += QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(e.site, e.model, e.unit, QString::number(e.price.amount, 'g', 10),
                    e.price.currency);
  }
  return out;
}

LoadedPrices load_prices(const QString& path) {
  // The defaults go in first, so each early return below hands back a usable table, with or
  // without an error.
  LoadedPrices out{default_prices(), QString()};
  if (path.isEmpty()) return out;
  const QFileInfo info(path);
  // A symbolic link whose target is gone does not "exist", yet something is there: it goes on to
  // the isFile check and is refused, not replaced by a new file.
  if (!info.exists() && !info.isSymLink()) {
    // A file to edit, written once; never over something put in its place.
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      file.write(format_prices(out.table).toUtf8());
    return out;
  }
  auto refuse = [&](const QString& why) {
    out.error = tx("价格表无法读取：%1（%2）；本次按内置价格估算").arg(path, why);
    return out;
  };
  if (!info.isFile()) return refuse(tx("不是普通文件"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  const QByteArray bytes = file.read(kMaxPriceFileBytes + 1);
  if (bytes.size() > kMaxPriceFileBytes) return refuse(tx("文件过大"));

  std::vector<PriceTable::Entry> entries;
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QString line = QString::fromUtf8(lines[n]);
    if (n == 0 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
    // A '#' ends the data anywhere in a line, so a price may be followed by a note. Trimming also
    // drops the '\r' of Windows line ends.
    const QString text = line.section(u'#', 0, 0).trimmed();
    if (text.isEmpty()) continue;
    const QStringList f = text.split(QRegularExpression(QStringLiteral("\\s+")));
    bool number = false;
    const double amount = f.size() == 5 ? f[3].toDouble(&number) : 0;
    const QString site = f.value(0).toLower();
    QString unit = f.value(2).toLower();
    // Puts the size back into the upper case image_at uses: "Image@2k" becomes "image@2k" above
    // and "image@2K" here, which is the string cost_of looks up.
    if (unit.startsWith(QStringLiteral("image@"))) unit = price_unit::image_at(unit.mid(6));
    const bool site_ok = site == QStringLiteral("cn") || site == QStringLiteral("intl") ||
                         site == QStringLiteral("*");
    if (f.size() != 5 || !number || !std::isfinite(amount) || amount < 0 || !site_ok ||
        !known_unit(unit) || f[4].size() > 8) {
      // One bad line drops the whole file: the rows read so far are discarded and out.table still
      // holds the defaults.
      out.error =
          tx("价格表第 %1 行无法读取：%2（应为“站点 模型 单位 单价 币种”，如 intl seedream-4-5 "
             "image 0.04 USD）；本次按内置价格估算。价格表：%3")
              .arg(n + 1)
              .arg(cut_text(strip_controls(text), 120), path);
      return out;
    }
    // Currencies are upper-cased because cost_of compares them as text before adding amounts.
    entries.push_back(
        {site, without_vendor(model_family_prefix(f[1])), unit, Price{amount, f[4].toUpper()}});
  }
  // Models the file does not price: the model table's figures.
  const PriceTable defaults = default_prices();
  // A file row for "*" also displaces the defaults of both sites; otherwise the site's own default
  // would win over it in find_entry. The model must match exactly: a file row for "seedream-4"
  // leaves a default for "seedream-4-5" in place, and that longer one still prices its ids.
  for (const PriceTable::Entry& d : defaults.entries()) {
    const bool named =
        std::any_of(entries.begin(), entries.end(), [&d](const PriceTable::Entry& e) {
          return e.model == d.model && e.unit == d.unit &&
                 (e.site == d.site || e.site == QStringLiteral("*"));
        });
    if (!named) entries.push_back(d);
  }
  out.table = PriceTable(std::move(entries));
  return out;
}

std::optional<Price> cost_of(const PriceTable& table, const QString& base_url, const QString& model,
                             const Usage& usage, bool audio, bool flex, const QString& size,
                             const QString& resolution, bool input_video) {
  // Nothing used costs zero in no currency, which callers can tell from nullopt, a price that is
  // not known.
  if (usage.empty()) return Price{0, QString()};
  std::optional<Price> total;
  if (usage.images > 0) {
    std::optional<Price> each;
    // A size without a price of its own falls back to the plain image price. With 10 images at
    // 0.04 and 3 reference images at 0.01 the total is 0.40 + 0.03 = 0.43.
    if (!size.trimmed().isEmpty()) each = table.find(base_url, model, price_unit::image_at(size));
    if (!each) each = table.find(base_url, model, price_unit::kImage);
    if (!each) return std::nullopt;
    total = Price{each->amount * static_cast<double>(usage.images), each->currency};
    // Reference images are charged only by the models that price them.
    if (const std::optional<Price> ref = table.find(base_url, model, price_unit::kReferenceImage);
        ref && usage.reference_images > 0 && ref->currency == each->currency)
      total->amount += ref->amount * static_cast<double>(usage.reference_images);
  }
  if (usage.video_tokens > 0) {
    std::optional<Price> per_million;
    if (audio || flex)
      per_million =
          table.find(base_url, model,
                     audio ? (flex ? price_unit::kVideoAudioFlex : price_unit::kVideoAudio)
                           : price_unit::kVideoFlex);
    // Priced alike with and without sound, or by resolution and input video:
    // the plain price's own model names the rest.
    if (!per_million) {
      // The plain video price is the anchor: without one, prices by resolution or input video are
      // not tried and the result is nullopt.
      if (const PriceTable::Entry* plain = table.find_entry(base_url, model, price_unit::kVideo)) {
        per_million = plain->price;
        auto own = [&](const QString& unit) -> std::optional<Price> {
          const PriceTable::Entry* e = table.find_entry(base_url, model, unit);
          // Only a unit listed under the same model start as the plain price counts. A shorter,
          // more general entry could otherwise lend its input-video rate to a model that has its
          // own plain price.
          return e && e->model == plain->model ? std::optional<Price>(e->price) : std::nullopt;
        };
        const QString res = resolution.trimmed().toLower();
        std::optional<Price> better;
        // From most to least specific: input video at this resolution, input video, plain video at
        // this resolution, then the plain price. An input video thus outweighs the resolution when
        // only one of them is priced.
        if (input_video && !res.isEmpty())
          better = own(price_unit::at_resolution(price_unit::kVideoInput, res));
        if (!better && input_video) better = own(price_unit::kVideoInput);
        if (!better && !res.isEmpty())
          better = own(price_unit::at_resolution(price_unit::kVideo, res));
        if (better) per_million = better;
      }
    }
    // Amounts in different currencies are not added up; such a mix counts as having no price.
    if (!per_million || (total && total->currency != per_million->currency)) return std::nullopt;
    // Prices are per million tokens: 250,000 tokens at 4.00 add 1.00.
    const double amount = per_million->amount * static_cast<double>(usage.video_tokens) / 1e6;
    total = Price{(total ? total->amount : 0) + amount, per_million->currency};
  }
  return total;
}

}  // namespace lumitrel
