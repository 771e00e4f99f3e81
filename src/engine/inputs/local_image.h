// Local image files as sources: told apart from links, checked by their
// bytes before a run spends anything, and sent inline as data URLs only when
// their attempt runs.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "client/inline_body.h"

namespace lumitrel {

// What the service takes inline.
inline constexpr qint64 kMaxLocalImageBytes = qint64{10} << 20;
inline constexpr int kMaxLocalImageSide = 6000;

struct ImageHeader {
  QString format;  // "jpeg", "png", "webp", "bmp", "tiff", "gif"
  qint64 width = 0, height = 0;
};

struct LocalImage {
  QString path;
  ImageHeader header;
  qint64 bytes = 0;
};

// A source that names a local file: an absolute path, not a link.
bool is_local_source(const QString& source);
// "file:///a/b.jpg" (or "file://localhost/a/b.jpg") as a path; anything else
// as it is. Throws ArkError for a file:// link to another host.
QString local_path_of(const QString& token);
// A name ending as image files do (.jpg, .png, …).
bool has_image_suffix(const QString& path);
// A token meant as a local image or folder: a file:// URL or an absolute path.
bool looks_like_local_path(const QString& token);

// The format and pixel size from the file's own bytes, reading only its
// header (a JPEG's segments up to its frame header); nullopt when the bytes
// are none of the accepted formats or their header is damaged.
std::optional<ImageHeader> read_image_header(const QString& path);

// Checks a local image as the service would; throws ArkError naming the file
// and why ("本地图片超过 10 MB：/图/03.png（12.4 MB）").
LocalImage check_local_image(const QString& path);

// The image files directly in a folder (by their bytes, regular files only),
// in natural name order, each checked; throws ArkError when one is refused or
// none is there. A link in it counts as the file it leads to, when that file
// is in the folder; one leading out of it is skipped and named in `notes`
// (a folder of photos must not send a file from elsewhere).
QStringList folder_images(const QString& folder, QStringList* notes = nullptr);

// The file opened and checked again, to be sent as its data URL
// ("data:image/png;base64,…"), read and encoded as the request goes out. A
// file that is shorter or longer by then fails the read ("本地图片在读取时发生了变化").
std::shared_ptr<const InlinePart> local_image_part(const QString& path,
                                                   LocalImage* checked = nullptr);

// The same data URL whole, in memory.
QString local_image_data_url(const QString& path, LocalImage* checked = nullptr);

// "12.4 MB", "830 KB".
QString file_size_text(qint64 bytes);

}  // namespace lumitrel
