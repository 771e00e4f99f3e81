/*
 * Turns image and video requests into JSON calls to the service and brings the results back as
 * files on disk. JSON exchanges pass through call(), save for the connectivity check, while
 * downloads use the session directly with limits of their own. A video takes several steps:
 * create_video_task yields an id, get_video_task fetches the answer for it, parse_video_task_state
 * reads that answer, and download_url saves the clip it names. Results are written through
 * ResultFile and committed to their final path after a completeness check. Failures travel as
 * ArkError, whose kind and may-have-arrived flag decide whether another request may follow.
 */
#include "client/ark_client.h"
#include "catalogue/json_walk.h"
#include "catalogue/tx.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "client/result_file.h"

namespace lumitrel {

// Entries must be lower case, because parse_video_task_state lowers the service's word before it
// looks here. A word in neither list means the task is still under way, unless the answer already
// holds a media link.
const QStringList TASK_SUCCESS_STATUSES{QStringLiteral("succeeded"), QStringLiteral("success"),
                                        QStringLiteral("completed"), QStringLiteral("done"),
                                        QStringLiteral("finished")};
// "expired" is how the service ends a task that waited too long in its queue.
const QStringList TASK_FAILURE_STATUSES{QStringLiteral("failed"), QStringLiteral("error"),
                                        QStringLiteral("cancelled"), QStringLiteral("canceled"),
                                        QStringLiteral("expired")};

namespace {

// Bounds what an error message carries; how much of an error body is read at all is set separately
// by timeouts_.max_error_bytes.
constexpr qsizetype kErrorBodyChars = 1000;

// Masked before it is cut: a cut inside the key would leave a piece of it.
QString body_text(const std::string& body, const QString& key) {
  return left_chars(
      mask_secrets(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())), key),
      kErrorBodyChars);
}

QString join_path(const QString& dir, const QString& name) {
  if (dir.endsWith(u'/') || dir.endsWith(u'\\')) return dir + name;
  return dir + u'/' + name;
}

// Looks for the type inside the header and does not compare the whole, so parameters after a
// semicolon do no harm. The order runs from exact to general: "video/quicktime" reaches the plain
// "video" test and becomes .mp4, and an empty type ends as .bin.
QString extension_for(const std::string& content_type) {
  const QString ct = QString::fromStdString(content_type).toLower();
  if (ct.contains(QStringLiteral("image/jpeg"))) return QStringLiteral(".jpg");
  if (ct.contains(QStringLiteral("image/png"))) return QStringLiteral(".png");
  if (ct.contains(QStringLiteral("image/webp"))) return QStringLiteral(".webp");
  if (ct.contains(QStringLiteral("video/mp4"))) return QStringLiteral(".mp4");
  if (ct.contains(QStringLiteral("video"))) return QStringLiteral(".mp4");
  return QStringLiteral(".bin");
}

// The extension of a result whose file opens with `head`: what its bytes
// are, else what its Content-Type says.
QString extension_of_head(std::string_view head, const std::string& content_type) {
  // The length test has to come first: substr throws when its start lies past the end, and the
  // head may be empty, as it is when download_url opens its file.
  auto starts = [&](std::string_view sig, size_t at = 0) {
    return head.size() >= at + sig.size() && head.substr(at, sig.size()) == sig;
  };
  if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return QStringLiteral(".png");
  if (starts("\xFF\xD8\xFF")) return QStringLiteral(".jpg");
  // RIFF also opens WAV and AVI files, so the name at byte 8 has to agree as well.
  if (starts("RIFF") && starts("WEBP", 8)) return QStringLiteral(".webp");
  // A QuickTime movie too: the pages, the grid and the tagging read videos as .mp4.
  if (starts("ftyp", 4)) return QStringLiteral(".mp4");
  return extension_for(content_type);
}

// The time has a resolution of one second, so a random number from 1000 to 9999 (the upper bound
// is excluded) keeps apart names made within the same second.
QString default_stem() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + u'_' +
         QString::number(QRandomGenerator::global()->bounded(1000, 10000));
}

// The image format the decoded bytes really are; the service sends JPEG.
QString extension_of_image_bytes(const QByteArray& bytes) {
  if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return QStringLiteral(".png");
  if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3))) return QStringLiteral(".jpg");
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
    return QStringLiteral(".webp");
  }
  // There is no Content-Type to fall back on here, so unrecognised bytes are named .png.
  return QStringLiteral(".png");
}

// Standard Base64; characters outside the alphabet are skipped, padding is checked.
QByteArray decode_base64_lenient(const QString& text) {
  static const QByteArray alphabet(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  // Maps a byte to its value 0 to 63, or to -1 outside the alphabet. Lookups go through unsigned
  // char, since a plain char may be negative and would index before the table.
  int table[256];
  std::fill(std::begin(table), std::end(table), -1);
  for (int i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = i;

  const QByteArray raw = text.toLatin1();
  QByteArray out;
  out.reserve(raw.size() * 3 / 4);
  quint32 acc = 0;
  int bits = 0;
  qsizetype data_chars = 0;
  qsizetype pads = 0;
  for (char ch : raw) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '=') {
      ++pads;
      continue;
    }
    if (table[u] < 0) continue;
    ++data_chars;
    // Each character adds six bits, and a byte leaves as soon as eight are waiting. For "TWFu":
    // T=19 and W=22 give 19*64+22=1238 with 12 bits; shifted right by 4 that is 77, "M", and 4
    // bits stay. Older bits run off the top of the 32-bit value harmlessly, as at most 12 are ever
    // needed.
    acc = (acc << 6) | static_cast<quint32>(table[u]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.append(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // One character left over holds six bits, too few for a byte, so it is refused. Two need two "="
  // and three need one: "TQ==" decodes to "M", while "TQ" throws. Surplus padding is accepted.
  const qsizetype rest = data_chars % 4;
  if (rest == 1 || (rest == 2 && pads < 2) || (rest == 3 && pads < 1)) {
    throw ArkError(tx("Base64 解码失败：填充不正确"), ErrorKind::Parse);
  }
  return out;
}

// Takes the pointer a lookup gave, so a missing member and one that holds nothing (null, false, 0,
// "", {} or []) are tested at once. The strings "0" and "false" are not empty and count as values.
bool is_falsy(const Json* v) {
  if (!v || v->is_null()) return true;
  if (v->is_boolean()) return !v->get<bool>();
  if (v->is_number_integer()) return v->get<long long>() == 0;
  if (v->is_number_unsigned()) return v->get<unsigned long long>() == 0;
  if (v->is_number_float()) return v->get<double>() == 0.0;
  if (v->is_string()) return v->get_ref<const std::string&>().empty();
  if (v->is_object() || v->is_array()) return v->empty();
  return false;
}

// File systems allow 255 bytes a name: a stem is cut to leave room for its
// extension, so an overlong hint (a task id of 250 characters) still saves.
QString fit_stem(const QString& stem) {
  // Leaves 55 of the 255 bytes for what follows the stem.
  constexpr qsizetype kMaxStemBytes = 200;
  if (stem.toUtf8().size() <= kMaxStemBytes) return stem;
  QString out;
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < stem.size(); ++i) {
    // A character beyond the basic plane is two QChars; they are measured and copied together,
    // since half a pair is not valid text. The step at the end of the loop skips the second half.
    const qsizetype take = stem.at(i).isHighSurrogate() && i + 1 < stem.size() ? 2 : 1;
    const qsizetype n = stem.mid(i, take).toUtf8().size();
    // The limit is in UTF-8 bytes, not characters: 66 Chinese characters of three bytes make 198,
    // and the 67th would make 201, so the stem ends before it.
    if (bytes + n > kMaxStemBytes) break;
    out += stem.mid(i, take);
    bytes += n;
    i += take - 1;
  }
  return out;
}

// Lets an id arrive as a string or a number: a string gives its content as it stands, anything
// else its JSON text.
QString scalar_text(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return json_text(v);
}

}  // namespace

// A run of unsuitable characters becomes a single underscore: "a / b" gives "a_b". Letters and
// digits of any script, underscores, hyphens and dots stay, and an empty stem comes back empty.
QString sanitize_stem(const QString& stem) {
  // Without the Unicode option \w would match ASCII alone, and a Chinese name would shrink to
  // underscores.
  static const QRegularExpression unsafe(QStringLiteral("[^\\w\\-.]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  // Plain ASCII names, the common case, need no pattern: a table names every row.
  const bool plain = std::all_of(stem.begin(), stem.end(), [](QChar c) {
    return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.');
  });
  if (plain) return stem;
  QString out = stem;
  return out.replace(unsafe, QStringLiteral("_"));
}

// mkpath also succeeds when the folder is already there, so this can be called before each save.
void make_dirs(const QString& path) {
  if (!QDir().mkpath(path)) throw ArkError(tx("无法创建文件夹：") + path, ErrorKind::Io);
}

// Blanks around the key do not count, because the constructor trims them too; one inside it does.
// Control characters cover line breaks, and format characters cover those that show nothing, such
// as a zero-width space picked up by copying.
bool key_has_hidden_characters(const QString& key) {
  for (const QChar c : key.trimmed()) {
    const QChar::Category kind = c.category();
    if (c.isSpace() || kind == QChar::Other_Control || kind == QChar::Other_Format) return true;
  }
  return false;
}

// The key is trimmed before anything reads it, and the later checks look at that trimmed copy. The
// timeout given here serves the calls that pass none of their own.
ArkMediaClient::ArkMediaClient(const QString& key, const QString& base, long timeout_s,
                               const std::atomic<bool>* cancel, ClientTimeouts timeouts)
    : api_key(key.trimmed()),
      base_url(norm_base_url(base)),
      timeout(timeout_s),
      timeouts_(timeouts),
      sess(cancel) {
  sess.set_content_type("application/json");
  // Never on the wire: a line break in the key would add headers of its own.
  // Such a client sends nothing to the API; each call says why.
  if (!key_has_hidden_characters(api_key))
    sess.set_authorization("Bearer " + api_key.toStdString(), origin_of(base_url.toStdString()));
}

// Sends one request and returns its parsed answer. The order matters: the key is checked before
// anything is sent, and the status before the body is parsed, since an error page need not be
// JSON. A null body sends none, and parts count only for a POST that has a body.
Json ArkMediaClient::call(HttpMethod method, const QString& path, const std::string* body,
                          long timeout_s, double total_s, bool large, const InlineParts* parts) {
  if (key_has_hidden_characters(api_key)) throw ArkError(kKeyHiddenCharacters);
  std::string response;
  // An answer gets the smaller of the two caps unless the caller expects a large one; taking the
  // minimum keeps a generous small cap from exceeding the general one.
  const size_t cap = large ? timeouts_.max_json_bytes
                           : std::min(timeouts_.max_json_bytes, timeouts_.max_small_json_bytes);
  const HttpLimits limits{timeout_s > 0 ? timeout_s : timeout, total_s};
  HttpResult r;
  if (parts && !parts->empty() && body && method == HttpMethod::Post) {
    // The photos go from their files to the socket as the body is sent.
    const StreamedBody streamed(*body, *parts);
    // The reader refers to `streamed` by reference, so the body must outlive the send; keep both
    // in this block.
    const BodySource source{streamed.size(), [&](uint64_t offset, char* out, size_t n) {
                              return streamed.read(offset, out, n);
                            }};
    r = sess.post_streamed_to_string((base_url + path).toStdString(), source, limits, response, cap,
                                     timeouts_.max_error_bytes);
  } else {
    r = sess.perform_to_string(method, (base_url + path).toStdString(), body, limits, response, cap,
                               timeouts_.max_error_bytes);
  }
  // The service's own words go into the message, masked and shortened, and its retry delay travels
  // with the error for a caller that waits.
  if (r.status >= 400) {
    throw ArkError(tx("HTTP %1：").arg(r.status) + body_text(response, api_key), ErrorKind::Http,
                   r.status)
        .with_retry_after(r.retry_after);
  }
  // The Parse kind of the error below is relied on: cancel_video_task takes it to mean that the
  // request itself succeeded.
  std::optional<Json> parsed = try_parse_json(response);
  if (!parsed)
    throw ArkError(tx("响应不是 JSON：") + body_text(response, api_key), ErrorKind::Parse);
  // Moved out of the local optional, because an answer with inline images can be many megabytes.
  return std::move(*parsed);
}

Json ArkMediaClient::post_json(const QString& path, const Json& body, long timeout_s,
                               double total_s, bool large, const InlineParts* parts) {
  // By default dump throws on text that is not valid UTF-8; with `replace` a bad byte becomes the
  // replacement character and the request can still be sent.
  const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return call(HttpMethod::Post, path, &text, timeout_s, total_s, large, parts);
}

Json ArkMediaClient::get_json(const QString& path, long timeout_s, double total_s) {
  return call(HttpMethod::Get, path, nullptr, timeout_s, total_s);
}

Json ArkMediaClient::list_models() {
  return get_json(QStringLiteral("/models"), timeouts_.models, timeouts_.models_total);
}

// An HTTP error is a result here, not an exception: a refused key comes back as status 401 without
// JSON, where list_models would throw. Going around call() is what allows this, so the key check
// has to be repeated.
ConnectivityResult ArkMediaClient::test_connectivity(long timeout_s, double total_s) {
  if (key_has_hidden_characters(api_key)) throw ArkError(kKeyHiddenCharacters);
  std::string body;
  // The two time limits are used as given; a zero does not fall back to the client's own timeout
  // as it does in call().
  const HttpResult r = sess.perform_to_string(
      HttpMethod::Get, (base_url + QStringLiteral("/models")).toStdString(), nullptr,
      HttpLimits{timeout_s, total_s}, body, timeouts_.max_json_bytes, timeouts_.max_error_bytes);
  ConnectivityResult result;
  result.status = r.status;
  // A success whose body is not JSON leaves `json` empty and does not throw, so the caller can
  // tell the two apart.
  if (r.status < 400) result.json = try_parse_json(body);
  return result;
}

// Builds the body, posts it once and gathers the images from the answer. An answer without any
// image is returned with empty `items` and does not throw, so callers must check.
ImageResult ArkMediaClient::generate_image(const ImageRequest& req) {
  Json body = Json::object();
  body["model"] = req.model.toStdString();
  body["prompt"] = req.prompt.toStdString();
  body["response_format"] =
      (req.response_format.isEmpty() ? QStringLiteral("url") : req.response_format).toStdString();
  body["size"] = (req.size.isEmpty() ? QStringLiteral("1024x1024") : req.size).toStdString();
  if (!req.image.isEmpty()) body["image"] = escape_url(req.image.toStdString());
  // `images` wins over `image` when both are given. One picture is sent as a plain string, several
  // as an array.
  if (req.images.size() == 1) body["image"] = escape_url(req.images.front().toStdString());
  if (req.images.size() > 1) {
    Json list = Json::array();
    for (const QString& url : req.images) list.push_back(escape_url(url.toStdString()));
    body["image"] = std::move(list);
  }
  if (!req.mask_url.isEmpty()) body["mask"] = escape_url(req.mask_url.toStdString());
  if (!req.negative_prompt.isEmpty()) body["negative_prompt"] = req.negative_prompt.toStdString();
  // These optionals are tested for being set, not for their value: a seed of 0 and a watermark of
  // false are sent.
  if (req.seed) body["seed"] = *req.seed;
  if (req.guidance_scale) body["guidance_scale"] = *req.guidance_scale;
  if (req.watermark) body["watermark"] = *req.watermark;
  // Goes in after the named members, so an extra member with the same name replaces the one set
  // above.
  if (req.extra_json.is_object()) {
    for (const auto& [k, v] : req.extra_json.items()) body[k] = v;
  }

  ImageResult result;
  // Only an answer asked to hold the images needs room for them: a link answer
  // of many megabytes is a broken service, and each lane would hold one.
  const auto format = body.find("response_format");
  // Read back from the body and not from the request, since extra_json may have changed the
  // format. Anything other than the string "url" gets the large cap; a format that is not a string
  // does not.
  const bool inline_images =
      format != body.end() && format->is_string() && format->get<std::string>() != "url";
  // Taken before sending, so that the message can say when to look in the console.
  const QDateTime sent = QDateTime::currentDateTime();
  try {
    result.response = post_json(QStringLiteral("/images/generations"), body, timeouts_.image,
                                timeouts_.image_total, inline_images, &req.inline_parts);
  } catch (const ArkError& e) {
    // A broken transfer after the request went out: the images may have
    // been made and billed, and there is no list to find them by.
    if (e.request_may_have_arrived() && e.kind() != ErrorKind::Http) {
      // The kind and status are carried over and the flag is set again, so that code further up
      // still knows the request must not simply be repeated.
      throw ArkError(tx("创建结果未知（请求于 %1 发出，图片可能已生成并计费，"
                        "请在控制台核对）：%2")
                         .arg(sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.message()),
                     e.kind(), e.http_status())
          .with_request_may_have_arrived(true);
    }
    // An HTTP error status is a definite answer from the service, so it goes up unchanged with its
    // retry delay.
    throw;
  }
  const Json& resp = result.response;
  if (resp.is_object()) {
    auto data = resp.find("data");
    if (data != resp.end() && data->is_array()) {
      // Entries without a usable link or data are passed over, so a position in `items` need not
      // match the one in "data".
      for (const Json& entry : *data) {
        if (!entry.is_object()) continue;
        ImageResult::Item item;
        auto u = entry.find("url");
        // An empty link counts as none, and the entry's inline data is tried instead. When both
        // are present the link is taken and the data ignored.
        if (u != entry.end() && u->is_string() && !u->get<std::string>().empty()) {
          item.url = QString::fromStdString(u->get<std::string>());
        } else if (auto b = entry.find("b64_json");
                   b != entry.end() && b->is_string() && !b->get<std::string>().empty()) {
          item.b64 = QString::fromStdString(b->get<std::string>());
        }
        if (item.url || item.b64) result.items.push_back(std::move(item));
      }
    }
  }
  // For answers of another shape: a media link found elsewhere in the answer becomes the single
  // item.
  if (result.items.empty()) {
    if (auto found = find_first_media_url(resp)) result.items.push_back({*found, std::nullopt});
  }
  // The first item is repeated in `url` and `b64` for callers that want one image.
  if (!result.items.empty()) {
    result.url = result.items.front().url;
    result.b64 = result.items.front().b64;
  }
  return result;
}

// The callback gathers data in `pending`, write_pending moves it to the temporary file, and the
// commit at the end gives the file its name. The name is settled with the first piece, because the
// file's kind is known only then.
QString ArkMediaClient::download_url(const QString& url, const QString& outdir,
                                     const QString& filename_hint, bool video,
                                     const Finish& finish) {
  make_dirs(outdir);
  const QString stem =
      filename_hint.isEmpty() ? default_stem() : fit_stem(sanitize_stem(filename_hint));
  // The file's own first bytes name its kind; the link's type only when they
  // cannot (a PNG sent as application/octet-stream is still a .png).
  auto name_for = [&stem](std::string_view head, const std::string& content_type) {
    const QString ext = extension_of_head(head, content_type);
    // The comparison ignores the case of the stem: "a.PNG" holding a PNG keeps its name, while
    // "a.jpg" holding a PNG becomes "a.jpg.png".
    return stem.toLower().endsWith(ext) ? stem : stem + ext;
  };

  // The body goes to a temporary file beside the result; only a complete,
  // non-empty download is renamed to the final name, so a broken one never
  // looks finished.
  std::unique_ptr<ResultFile> file;
  QString path;
  std::string type;
  auto open_file = [&](const std::string& content_type) {
    type = content_type;
    // A provisional path from the Content-Type alone, as no bytes have been looked at yet;
    // write_pending replaces it with the first piece.
    path = join_path(outdir, name_for({}, content_type));
    file = std::make_unique<ResultFile>(outdir);
  };
  // Tied to the splice window on purpose: the first piece written is then as much of the opening
  // as a splice may look at, and save_b64_image offers the same length.
  constexpr size_t kChunk = kSpliceHead;
  std::string pending;
  qint64 received = 0;
  bool first = true, spliced = false;
  auto write_pending = [&] {
    // A body that is an exact multiple of the piece size leaves nothing for the last call.
    if (pending.empty()) return;
    if (first) path = join_path(outdir, name_for(pending, type));
    // The first piece is the file's opening: what goes into it goes in now,
    // and the file is written once.
    if (first && finish.splice) {
      // A splice reaching past the first piece is not applied. `spliced` then stays false, and the
      // commit falls back to finishing the whole file.
      if (std::optional<Finish::Splice> s = finish.splice(pending);
          s && s->at + s->replace <= pending.size()) {
        pending.replace(s->at, s->replace, s->bytes);
        spliced = true;
      }
    }
    first = false;
    file->write(pending.data(), pending.size(), path);
    pending.clear();
  };
  const HttpResult r = sess.perform(
      HttpMethod::Get, url.toStdString(), nullptr,
      // A result link may lead to storage anywhere; the key stays behind.
      HttpLimits{timeouts_.download, timeouts_.download_total,
                 video ? timeouts_.max_video_download_bytes : timeouts_.max_image_download_bytes,
                 true},
      [&](const char* data, size_t n, long status, const std::string& content_type) {
        if (status >= 400) return true;  // the body of an error page is not kept
        // Opened with the first data of a successful answer, so an error status or an empty body
        // creates no temporary file.
        if (!file) {
          pending.reserve(kChunk);
          open_file(content_type);
        }
        // Counts what the network delivered, before any splice changes the length.
        received += static_cast<qint64>(n);
        // Whole 256 KiB pieces go to disk: fewer, larger writes whatever the socket
        // hands over.
        while (n > 0) {
          // Fills the piece up to its size and keeps the remainder: with 200 KiB pending and 100
          // KiB arriving, 56 KiB complete a piece that is written, and 44 KiB wait for more.
          const size_t take = std::min(n, kChunk - pending.size());
          pending.append(data, take);
          data += take;
          n -= take;
          if (pending.size() == kChunk) write_pending();
        }
        return true;
      });
  if (r.status >= 400)
    throw ArkError(tx("下载失败 HTTP %1").arg(r.status), ErrorKind::Http, r.status);
  if (!file || received == 0) throw ArkError(tx("下载内容为空"), ErrorKind::Parse);
  // Writes the shorter last piece. For a result under 256 KiB this is the first and only write,
  // where its name and splice are decided, so it must come before the check and the commit.
  write_pending();
  file->check_complete(video ? ResultKind::Video : ResultKind::Image);
  // When the splice already went in, no finishing step is handed over; otherwise the same change
  // would be made twice.
  file->commit(path, spliced ? std::function<void(const QString&)>() : finish.whole);
  return path;
}

QString ArkMediaClient::save_b64_image(const QString& b64, const QString& outdir,
                                       const QString& filename_hint, const Finish& finish) {
  make_dirs(outdir);
  // Decoded before the temporary file exists, so text that cannot be decoded leaves nothing behind
  // in the folder. The hint is a stem without an extension, as one is always added below.
  const QByteArray bytes = decode_base64_lenient(b64);
  if (bytes.isEmpty()) throw ArkError(tx("Base64 图片内容为空"), ErrorKind::Parse);
  const QString path =
      join_path(outdir, fit_stem(sanitize_stem(filename_hint)) + extension_of_image_bytes(bytes));
  ResultFile file(outdir);
  const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
  std::optional<Finish::Splice> splice;
  if (finish.splice) splice = finish.splice(all.substr(0, kSpliceHead));
  if (splice && splice->at + splice->replace <= all.size()) {
    // Three writes: the bytes before the splice, the new bytes, and the rest after the replaced
    // ones. With at=20, replace=0 and 50 new bytes, an image of 1000 bytes is written as 20, 50
    // and 980.
    file.write(all.data(), splice->at, path);
    file.write(splice->bytes.data(), splice->bytes.size(), path);
    const size_t rest = splice->at + splice->replace;
    file.write(all.data() + rest, all.size() - rest, path);
  } else {
    // A splice that does not fit is dropped here, because the commit below reads `splice` to
    // decide whether the whole file still needs finishing.
    splice.reset();
    file.write(all.data(), all.size(), path);
  }
  file.check_complete(ResultKind::Image);
  file.commit(path, splice ? std::function<void(const QString&)>() : finish.whole);
  return path;
}

// ---- video tasks ----

namespace {

// Builds the list in a fixed order: prompt, single image, images with roles, other media, draft
// task. What is not given adds no item, so the list can be empty.
Json content_items(const VideoRequest& req) {
  Json content = Json::array();
  if (!req.prompt.isEmpty()) {
    content.push_back({{"type", "text"}, {"text", req.prompt.toStdString()}});
  }
  if (!req.image_url.isEmpty()) {
    content.push_back(
        {{"type", "image_url"}, {"image_url", {{"url", escape_url(req.image_url.toStdString())}}}});
  }
  for (const auto& [url, role] : req.images) {
    Json item = {{"type", "image_url"}, {"image_url", {{"url", escape_url(url.toStdString())}}}};
    if (!role.isEmpty()) item["role"] = role.toStdString();
    content.push_back(std::move(item));
  }
  for (const auto& [url, role] : req.media) {
    // The type serves twice, as the value of "type" and as the name of the member holding the
    // link: {"type": "video_url", "video_url": {"url": ...}}. A role other than reference_audio is
    // sent as video.
    const char* type = role == QStringLiteral("reference_audio") ? "audio_url" : "video_url";
    content.push_back({{"type", type},
                       {type, {{"url", escape_url(url.toStdString())}}},
                       {"role", role.toStdString()}});
  }
  if (!req.draft_task.isEmpty())
    content.push_back(
        {{"type", "draft_task"}, {"draft_task", {{"id", req.draft_task.toStdString()}}}});
  return content;
}

// duration, aspect_ratio, resolution (strings) and watermark, each when given.
void add_options(Json& target, const VideoRequest& req) {
  // The duration stays a string here, while the first format also carries it as a number at the
  // top level.
  if (!req.duration.isEmpty()) target["duration"] = req.duration.toStdString();
  if (!req.aspect_ratio.isEmpty()) target["aspect_ratio"] = req.aspect_ratio.toStdString();
  if (!req.resolution.isEmpty()) target["resolution"] = req.resolution.toStdString();
  if (req.watermark) target["watermark"] = *req.watermark;
}

// Returns the request in up to three formats, in the order they are to be tried. The position in
// the list is the format number that create_video_task hands to its caller, so the order must stay
// fixed.
std::vector<Json> video_bodies(const VideoRequest& req) {
  const std::string model = req.model.toStdString();

  Json a = Json::object();
  a["model"] = model;
  a["content"] = content_items(req);
  Json params = Json::object();
  add_options(params, req);
  if (!params.empty()) a["parameters"] = params;
  // The service reads the output choices from these top-level members.
  if (!req.resolution.isEmpty()) a["resolution"] = req.resolution.toStdString();
  if (!req.aspect_ratio.isEmpty()) a["ratio"] = req.aspect_ratio.toStdString();
  // "-1": the model chooses the length (an edit keeps its source's).
  static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
  // "5" is sent as the number 5. "5s", or a number too large for 64 bits, is left out at this
  // level and goes only in "parameters".
  if (whole.match(req.duration).hasMatch()) {
    bool ok = false;
    const qlonglong seconds = req.duration.toLongLong(&ok);
    if (ok) a["duration"] = seconds;
  }
  if (req.watermark) a["watermark"] = *req.watermark;
  if (req.seed) a["seed"] = *req.seed;
  if (req.generate_audio) a["generate_audio"] = *req.generate_audio;
  // Zero or less leaves both members out, so the two are sent together or not at all.
  if (req.flex_expires_after > 0) {
    a["service_tier"] = "flex";
    a["execution_expires_after"] = req.flex_expires_after;
  }
  if (!req.task_type.isEmpty()) a["omni_reference_task_type"] = req.task_type.toStdString();
  // Sent when true and otherwise left out, unlike the optionals above, whose false is sent too.
  if (req.draft) a["draft"] = true;
  if (req.priority) a["priority"] = *req.priority;
  if (req.return_last_frame) a["return_last_frame"] = true;

  Json b = Json::object();
  b["model"] = model;
  b["prompt"] = req.prompt.toStdString();
  if (!req.image_url.isEmpty()) b["image"] = req.image_url.toStdString();
  add_options(b, req);

  Json input = Json::object();
  input["prompt"] = req.prompt.toStdString();
  if (!req.image_url.isEmpty()) input["image"] = req.image_url.toStdString();
  add_options(input, req);
  Json c = Json::object();
  c["model"] = model;
  c["input"] = input;

  std::vector<Json> bodies{std::move(a), std::move(b), std::move(c)};
  // Frames and references with roles have no place in the older formats: a
  // video made without them would be billed for the wrong thing.
  if (!req.images.empty() || !req.media.empty() || !req.draft_task.isEmpty() || req.draft)
    bodies.resize(1);
  // Added last and to each format, so an extra member replaces one of the same name. In the third
  // format it lands beside "input", not inside it.
  if (req.extra_json.is_object()) {
    for (Json& body : bodies) {
      for (const auto& [k, v] : req.extra_json.items()) body[k] = v;
    }
  }
  return bodies;
}

}  // namespace

// Tries the formats one after another until one yields a task id. It moves on only where the
// failure shows no task can have been lost; otherwise a second, billed one might be made.
VideoTaskCreated ArkMediaClient::create_video_task(const VideoRequest& req, int* format) {
  const std::vector<Json> bodies = video_bodies(req);
  // A number remembered from an earlier request may be too high for this one: 2 becomes 0 when
  // frames or references leave a single format.
  const int first = format ? std::clamp(*format, 0, static_cast<int>(bodies.size()) - 1) : 0;
  QString last_error;
  ErrorKind last_kind = ErrorKind::Other;
  long last_status = 0;
  for (int k = first; k < static_cast<int>(bodies.size()); ++k) {
    // Written before each attempt, so after a rate limit the caller holds the number of the format
    // to send again.
    if (format) *format = k;
    const QDateTime sent = QDateTime::currentDateTime();
    try {
      Json resp = post_json(QStringLiteral("/contents/generations/tasks"), bodies[k],
                            timeouts_.video, timeouts_.video_total, false, &req.inline_parts);
      const Json* id = deep_get(resp, {"id", "task_id", "data.id", "data.task_id", "task.id"});
      std::optional<QString> task_id;
      // An id of 0 or "" at the usual places counts as none, and the whole answer is searched
      // instead.
      if (!is_falsy(id)) {
        task_id = scalar_text(*id);
      } else {
        task_id = scan_task_id(resp);
      }
      // An "id" of a megabyte is not an id: it would flood the log and the file name.
      if (!task_id || task_id->isEmpty() || task_id->size() > kMaxTaskIdChars) {
        throw ArkError(tx("已创建但未识别到 task_id，返回：") + left_chars(json_text(resp), 500),
                       ErrorKind::Parse);
      }
      // `task_id` is a copy of its own, which matters because `id` points into the answer being
      // moved out here.
      return {std::move(resp), *task_id};
    } catch (const ArkError& e) {
      // The request may have created a task that is billed from now on: another
      // format would make a second one. The time lets the user find it.
      if (e.request_may_have_arrived() && e.kind() != ErrorKind::Http) {
        throw ArkError(tx("创建结果未知（请求于 %1 发出，任务可能已创建并计费，"
                          "请在控制台核对）：%2")
                           .arg(sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.message()),
                       e.kind(), e.http_status())
            .with_request_may_have_arrived(true);
      }
      // A rate limit is waited out by the caller, who sends this format again.
      if (e.http_status() == 429) throw;
      // Kept for the error after the loop, which reports the failure of the last format tried.
      last_error = e.message();
      last_kind = e.kind();
      last_status = e.http_status();
    } catch (const std::exception& e) {
      last_error = error_message(e);
      last_kind = ErrorKind::Other;
      last_status = 0;
    }
  }
  // Reached when each format from the first one tried has failed. The loop runs at least once,
  // since the starting number is clamped, so these values are always set.
  throw ArkError(tx("创建视频任务失败（3种请求格式均未通过）：") + last_error, last_kind,
                 last_status);
}

Json ArkMediaClient::get_video_task(const QString& task_id, double total_s) {
  double total = timeouts_.video_total;
  // The caller's limit can shorten the configured one but not extend it, and zero or less means no
  // limit given. With 60 configured, 20 gives 20 and 90 gives 60; with 0 configured, 20 gives 20.
  if (total_s > 0 && (total <= 0 || total_s < total)) total = total_s;
  // The id is one path segment, whatever characters the service put in it.
  const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(task_id));
  return get_json(QStringLiteral("/contents/generations/tasks/") + segment, timeouts_.video, total);
}

void ArkMediaClient::cancel_video_task(const QString& task_id, double total_s) {
  // Encoded as in get_video_task: a "/" in the id would otherwise split it into two path segments
  // and address something else.
  const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(task_id));
  double total = timeouts_.video_total;
  if (total_s > 0 && (total <= 0 || total_s < total)) total = total_s;
  try {
    call(HttpMethod::Delete, QStringLiteral("/contents/generations/tasks/") + segment, nullptr,
         timeouts_.video, total);
  } catch (const ArkError& e) {
    // The service answers "{}"; a success status with any other body is still a success.
    if (e.kind() != ErrorKind::Parse) throw;
  }
}

std::vector<ListedTask> ArkMediaClient::list_video_tasks(const QString& model, int page,
                                                         double total_s) {
  double total = timeouts_.video_total;
  if (total_s > 0 && (total <= 0 || total_s < total)) total = total_s;
  // The model has to be filled in last. Encoded, "a/b" is "a%2Fb", and a later arg() would take
  // its "%2" for a placeholder. Pages start at 1, and a lower number is raised to it.
  const QString path =
      QStringLiteral("/contents/generations/tasks?page_num=%1&page_size=%2&filter.model=%3")
          .arg(std::max(1, page))
          .arg(kTaskListPageSize)
          .arg(QString::fromLatin1(QUrl::toPercentEncoding(model)));
  const Json resp = get_json(path, timeouts_.video, total);
  const Json* items = deep_get(resp, {"items", "data.items", "data", "tasks"});
  std::vector<ListedTask> out;
  // An answer without a list gives an empty result and not an error, so the caller cannot tell it
  // from a page with no tasks.
  if (!items || !items->is_array()) return out;
  for (const Json& item : *items) {
    // Entries beyond the page size asked for are ignored, so the result stays bounded whatever the
    // service returns.
    if (!item.is_object() || out.size() >= static_cast<size_t>(kTaskListPageSize)) continue;
    const Json* id = deep_get(item, {"id", "task_id"});
    if (is_falsy(id) || !(id->is_string() || id->is_number_integer())) continue;
    ListedTask t;
    t.id = scalar_text(*id);
    // An odd id drops the entry and is not repaired: a shortened or stripped id would name a
    // different task.
    if (t.id.isEmpty() || t.id.size() > kMaxTaskIdChars || strip_controls(t.id) != t.id ||
        t.id.contains(u' '))
      continue;
    // Model and status, unlike the id, are cut and stripped of control characters; when missing
    // they stay empty and the task is still listed.
    if (const Json* m = deep_get(item, {"model"}); m && m->is_string())
      t.model = cut_text(strip_controls(QString::fromStdString(m->get<std::string>())), 200);
    if (const Json* st = deep_get(item, {"status"}); st && st->is_string())
      t.status = cut_text(strip_controls(QString::fromStdString(st->get<std::string>())), 40);
    if (const Json* at = deep_get(item, {"created_at"}); at && at->is_number()) {
      const double seconds = at->get<double>();
      // The upper bound keeps the conversion within range and also leaves out times given in
      // milliseconds, which are around 1.7e12 today.
      if (seconds > 0 && seconds < 1e11) t.created_at = static_cast<qint64>(seconds);
    }
    // The prompt: the text item of its content, as it was sent.
    if (const Json* content = deep_get(item, {"content"}); content && content->is_array()) {
      // The first text item is taken. A content list without one leaves the prompt empty; the
      // plain "prompt" member is read only when there is no such list.
      for (const Json& c : *content) {
        if (c.is_object() && c.value("type", "") == "text" && c.contains("text") &&
            c["text"].is_string()) {
          t.prompt = QString::fromStdString(c["text"].get<std::string>());
          break;
        }
      }
    } else if (const Json* prompt = deep_get(item, {"prompt"}); prompt && prompt->is_string()) {
      t.prompt = QString::fromStdString(prompt->get<std::string>());
    }
    out.push_back(std::move(t));
  }
  return out;
}

// The last resort for an answer of unknown shape. It takes "id" in any case, or a name holding
// both "task" and "id" such as "TaskId"; "request_id" does not match. The visitor returns true to
// stop the walk and false to go on.
std::optional<QString> scan_task_id(const Json& value) {
  std::optional<QString> found;
  visit_members(value, [&](const std::string& key, const Json& member) {
    const QString name = QString::fromStdString(key).toLower();
    const bool id_name = name == QStringLiteral("id") || (name.contains(QStringLiteral("task")) &&
                                                          name.contains(QStringLiteral("id")));
    if (!id_name ||
        !(member.is_string() || member.is_number_integer() || member.is_number_unsigned()))
      return false;
    QString id = scalar_text(member);
    // An empty id inside the answer names nothing and the search goes on; the
    // answer's own empty id ends it.
    const auto own = value.is_object() ? value.find(key) : value.end();
    // Compares addresses, not names, because a nested member may have the same key as one at the
    // top. An empty id of the answer itself is returned as an empty string, which
    // create_video_task refuses.
    if (id.isEmpty() && !(own != value.end() && &*own == &member)) return false;
    found = std::move(id);
    return true;
  });
  return found;
}

VideoTaskState parse_video_task_state(const Json& response) {
  const Json* raw = deep_get(response, {"status", "task_status", "state", "data.status",
                                        "data.task_status", "data.state", "task.status"});
  VideoTaskState state;
  // A missing or empty status becomes "unknown", which is in neither list, so the link search
  // below still applies to it.
  state.status = is_falsy(raw) ? QStringLiteral("unknown") : scalar_text(*raw).toLower();
  const Json* tokens =
      deep_get(response, {"usage.completion_tokens", "data.usage.completion_tokens"});
  // Zero leaves the count unset, and the upper bound keeps the conversion to an integer within
  // range.
  if (tokens && tokens->is_number() && tokens->get<double>() > 0 && tokens->get<double>() < 1e15)
    state.tokens = static_cast<qint64>(tokens->get<double>());
  if (const Json* revised = deep_get(response, {"revised_prompt", "content.revised_prompt"});
      revised && revised->is_string())
    state.revised_prompt = QString::fromStdString(revised->get<std::string>());
  if (const Json* last = deep_get(response, {"content.last_frame_url"}); last && last->is_string())
    state.last_frame_url = QString::fromStdString(last->get<std::string>());
  // A success without a link keeps its status and leaves `url` empty, so the caller has to check
  // both.
  if (TASK_SUCCESS_STATUSES.contains(state.status)) {
    // The clip, not its last frame, when the answer holds both.
    const Json* video = deep_get(response, {"content.video_url"});
    state.url = video && video->is_string()
                    ? std::optional<QString>(QString::fromStdString(video->get<std::string>()))
                    : find_first_media_url(response);
  } else if (!TASK_FAILURE_STATUSES.contains(state.status)) {
    // A link outweighs an unfamiliar or missing status: "unknown" with a media link becomes
    // "succeeded". A failed task is left alone even when its answer holds a link.
    if (auto url = find_first_media_url(response)) {
      state.status = QStringLiteral("succeeded");
      state.url = url;
    }
  }
  return state;
}

}  // namespace lumitrel
