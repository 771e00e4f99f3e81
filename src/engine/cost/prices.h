// What results cost, as far as anyone outside the service can tell: a price
// table per site and model, kept in a text file beside the settings that the
// user edits when prices change. Every figure made from it is an estimate.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "client/json_util.h"
#include "engine/records/usage.h"

namespace lumitrel {

// The units a price is given in.
namespace price_unit {
inline const QString kImage = QStringLiteral("image");  // one generated image
inline const QString kVideo = QStringLiteral("video");  // a million video tokens
inline const QString kVideoAudio = QStringLiteral("video_audio");
inline const QString kVideoFlex = QStringLiteral("video_flex");
inline const QString kVideoAudioFlex = QStringLiteral("video_audio_flex");
inline const QString kReferenceImage = QStringLiteral("reference_image");  // one sent
// A million video tokens of a request with an input (reference) video.
inline const QString kVideoInput = QStringLiteral("video_input");
// "video@1080p", "video_input@1080p": at that resolution, where the price depends on it.
inline QString at_resolution(const QString& unit, const QString& resolution) {
  return unit + u'@' + resolution.trimmed().toLower();
}
// "image@2K": one image of that size preset, where the price depends on it.
inline QString image_at(const QString& size) {
  return kImage + u'@' + size.trimmed().toUpper();
}
}  // namespace price_unit

class PriceTable {
 public:
  struct Entry {
    QString site;   // "cn", "intl" or "*"
    QString model;  // a model id's start, without "doubao-" and its date: "seedream-4-5"
    QString unit;   // one of price_unit
    Price price;
  };

  PriceTable() = default;
  explicit PriceTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  // The price of `unit` for `model` on the site of `base_url`: the entry
  // whose model is the longest start of the id; the site's own entry before
  // one for every site.
  std::optional<Price> find(const QString& base_url, const QString& model,
                            const QString& unit) const;
  // The entry `find` takes its price from, or nullptr.
  const Entry* find_entry(const QString& base_url, const QString& model, const QString& unit) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The figures of the model table (the service's public price lists when
// they were written, or a user's models.json).
PriceTable default_prices();
// The table as the file holds it.
QString format_prices(const PriceTable& table);

struct LoadedPrices {
  PriceTable table;
  QString error;  // why the file could not be read (the defaults then stand); empty: it was
};

// The table of the file at `path`. A missing file is written with the
// defaults, so there is one to edit; an unreadable one names its line. An
// empty path: the defaults, no file. A model and unit the file does not
// price take the model table's figure (a model added since the file was
// written).
LoadedPrices load_prices(const QString& path);

// What `usage` of `model` costs; nullopt when the table has no price for it.
// `size`: the image size sent, for a price by size preset; `resolution` and
// `input_video`: a video's, for a price by resolution and with an input video.
std::optional<Price> cost_of(const PriceTable& table, const QString& base_url, const QString& model,
                             const Usage& usage, bool audio, bool flex,
                             const QString& size = QString(), const QString& resolution = QString(),
                             bool input_video = false);

}  // namespace lumitrel
