#include "engine/intake.h"

#include <unicode/ucnv.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <memory>
#include <optional>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/local_image.h"

namespace lumitrel {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short. Stops at the first fault, so a GBK file fails at once.
bool valid_utf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p < len || p[1] < lo || p[1] > hi) return false;
    for (int k = 2; k < len; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    }
    p += len;
  }
  return true;
}

// GBK as the common table (Python's and browsers' decoders) has it: single
// 0x80 and 0xFF bytes and the user-defined areas, which decode to private-use
// characters, are refused.
bool gbk_bytes_plausible(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (*p == 0x80 || *p == 0xFF) return false;
    if (end - p < 2) return false;
    p += 2;
  }
  return true;
}

bool has_private_use(const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() >= 0xE000 && ch.unicode() <= 0xF8FF) return true;
  }
  return false;
}

std::optional<QString> decode_utf16(QByteArrayView bytes) {
  const bool little = bytes.startsWith("\xFF\xFE");
  bytes = bytes.sliced(2);
  if (bytes.size() % 2 != 0) return std::nullopt;
  QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<QString> decode_gbk_strict(QByteArrayView bytes) {
  if (!gbk_bytes_plausible(bytes)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open("GBK", &status), &ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // Stop at the first byte sequence that GBK does not define.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  QString out(bytes.size() + 1, Qt::Uninitialized);
  const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()),
                                  static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.truncate(n);
  if (has_private_use(out)) return std::nullopt;
  return out;
}

// Splits at CR LF, LF or CR; keeps the non-empty trimmed lines.
QStringList nonempty_lines(QStringView text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i <= n; ++i) {
    if (i == n || text[i] == u'\n' || text[i] == u'\r') {
      const QStringView line = text.sliced(start, i - start).trimmed();
      if (!line.isEmpty()) lines.append(line.toString());
      if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

// The same lines, straight from valid UTF-8 bytes: no copy of the whole text
// is ever held beside the lines, which keeps a million-line file small.
QStringList nonempty_utf8_lines(QByteArrayView bytes) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  const char* data = bytes.data();
  for (qsizetype i = 0; i <= n; ++i) {
    if (i == n || data[i] == '\n' || data[i] == '\r') {
      if (i > start) {
        QString line = QString::fromUtf8(data + start, i - start).trimmed();
        if (!line.isEmpty()) {
          line.squeeze();
          lines.append(std::move(line));
        }
      }
      if (i < n && data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

bool is_http_url(const QString& token) {
  return token.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
         token.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

// The text area, trimmed, else the stored fallback, trimmed (may be empty).
QString fallback_prompt(const QString& area, const FormValue& stored) {
  const QString text = area.trimmed();
  return text.isEmpty() ? stored.text().trimmed() : text;
}

// The prompts of a tab; when there are none, the one fallback prompt (if any).
QStringList prompts_or_fallback(const QString& prompt_txt, const FormValue& area,
                                const FormValue& stored) {
  const QString text = area.text();
  QStringList prompts = parse_prompt_list(prompt_txt, text);
  if (prompts.isEmpty()) {
    const QString fallback = fallback_prompt(text, stored);
    if (!fallback.isEmpty()) prompts = QStringList{fallback};
  }
  return prompts;
}

// A file or folder on disk. Qt reads names that begin with ":" from its
// built-in resources, which are never the user's files.
bool exists_on_disk(const QString& path) {
  return !path.startsWith(u':') && QFileInfo::exists(path);
}

}  // namespace

QStringList read_lines(const QString& path) {
  const QString failure = QStringLiteral("无法读取文本：%1（尝试 utf-8/gbk 失败）").arg(path);
  // Regular files only (a link to one is fine): a device or a pipe would
  // never end, or hang the window waiting for a writer.
  const QFileInfo info(path);
  if (path.startsWith(u':') || !info.isFile()) throw ArkError(failure);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTextFileBytes) throw ArkError(failure);
  // One byte past the size seen: a file that grew meanwhile is caught without
  // reserving the whole cap for every small file.
  QByteArray bytes = file.read(file.size() + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxTextFileBytes)
    throw ArkError(failure);
  file.close();

  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    std::optional<QString> text = decode_utf16(bytes);
    if (!text) throw ArkError(failure);
    bytes.clear();
    return nonempty_lines(*text);
  }
  // NUL bytes without a UTF-16 mark: not a text file at all.
  if (bytes.contains('\0')) throw ArkError(failure);
  QByteArrayView view(bytes);
  if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
  if (valid_utf8(view)) return nonempty_utf8_lines(view);
  std::optional<QString> text = decode_gbk_strict(bytes);
  if (!text) throw ArkError(failure);
  bytes.clear();
  return nonempty_lines(*text);
}

QStringList split_tokens(const QString& raw) {
  QStringList tokens;
  qsizetype start = 0;
  const qsizetype n = raw.size();
  for (qsizetype i = 0; i <= n; ++i) {
    if (i == n || raw[i].isSpace() || raw[i] == u',' || raw[i] == u';') {
      const QStringView piece = QStringView(raw).sliced(start, i - start).trimmed();
      if (!piece.isEmpty()) tokens.append(piece.toString());
      start = i + 1;
    }
  }
  return tokens;
}

namespace {

// A local path among the sources: a folder gives its images, an image file
// itself; a path that names nothing is refused when it is plainly meant as
// an image, else left to the link rules.
bool add_local(QStringList& out, const QString& token, QStringList* notes) {
  const QString path = QDir::cleanPath(local_path_of(token));
  const QFileInfo info(path);
  if (info.isDir()) {
    out.append(folder_images(path, notes));
    return true;
  }
  if (info.exists() || info.isSymLink()) {
    out.append(check_local_image(path).path);
    return true;
  }
  if (has_image_suffix(path)) throw ArkError(QStringLiteral("本地图片不存在：%1").arg(path));
  return false;
}

// Tokens as split_tokens gives them, except that a double-quoted piece (a
// path with spaces, as a drop writes it) stays one token.
QStringList split_source_tokens(const QString& text) {
  if (!text.contains(u'"')) return split_tokens(text);
  QStringList tokens;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype open = text.indexOf(u'"', i);
    if (open < 0) {
      tokens.append(split_tokens(text.mid(i)));
      break;
    }
    const qsizetype close = text.indexOf(u'"', open + 1);
    tokens.append(split_tokens(text.mid(i, open - i)));
    if (close < 0) {
      tokens.append(split_tokens(text.mid(open)));
      break;
    }
    const QString quoted = text.mid(open + 1, close - open - 1).trimmed();
    if (!quoted.isEmpty()) tokens.append(quoted);
    i = close + 1;
  }
  return tokens;
}

}  // namespace

QStringList parse_url_or_txt(const QString& raw, QStringList* notes) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return {};
  const QString whole = local_path_of(text);
  if (exists_on_disk(whole)) {
    const QFileInfo info(whole);
    if (info.isDir()) return folder_images(QDir::cleanPath(info.absoluteFilePath()), notes);
    // An image, or a file named like one: checked as a source, never read as a TXT.
    if (read_image_header(whole) || has_image_suffix(whole)) {
      return {check_local_image(QDir::cleanPath(info.absoluteFilePath())).path};
    }
    // A TXT file: every line as it is, a local path standing for its image or folder.
    QStringList lines = read_lines(whole);
    qsizetype first_local = 0;
    while (first_local < lines.size() && !looks_like_local_path(lines[first_local])) ++first_local;
    if (first_local == lines.size()) return lines;
    QStringList sources = lines.mid(0, first_local);
    for (qsizetype k = first_local; k < lines.size(); ++k) {
      if (!looks_like_local_path(lines[k]) || !add_local(sources, lines[k], notes))
        sources.append(lines[k]);
    }
    return sources;
  }
  QStringList urls;
  QStringList unknown;
  for (const QString& token : split_source_tokens(text)) {
    if (is_http_url(token)) {
      urls.append(token);
    } else if (!looks_like_local_path(token) || !add_local(urls, token, notes)) {
      unknown << token;
    }
  }
  if (!unknown.isEmpty() && notes) {
    *notes << QStringLiteral("已忽略既不是链接也不是现有文件的内容：%1")
                  .arg(cut_text(unknown.join(QStringLiteral("、")), 300));
  }
  return urls;
}

QStringList parse_prompt_list(const QString& txt_path, const QString& textbox_content) {
  const QString path = txt_path.trimmed();
  if (!path.isEmpty() && exists_on_disk(path)) return read_lines(path);
  return nonempty_lines(textbox_content);
}

namespace {
// The refusal for a list that gave no source, with what the list's intake
// noted (entries typed in vain, links skipped).
ArkError no_sources(const QString& message, const QStringList& notes) {
  return ArkError(notes.isEmpty() ? message : message + u'\n' + notes.join(u'\n'));
}
}  // namespace

std::vector<Job> collect_jobs(const Form& form, QStringList* notes) {
  QStringList own_notes;
  if (!notes) notes = &own_notes;
  const QString mode = form.var_mode.text();
  const QString prompt_txt = form.var_prompt_txt.text().trimmed();
  std::vector<Job> jobs;

  if (mode == MODE_EDIT) {
    const QStringList urls = parse_url_or_txt(form.var_edit_urls.text(), notes);
    if (urls.isEmpty())
      throw no_sources(QStringLiteral("请提供至少一个图片 URL（或 URL-TXT）"), *notes);
    const QString area = form.txt_edit_prompt.text();
    const QStringList prompts = parse_prompt_list(prompt_txt, area);
    const QString fallback = fallback_prompt(area, form.var_edit_prompt_fallback);
    const QString mask = form.var_edit_mask.text().trimmed();
    jobs.reserve(static_cast<size_t>(urls.size()));
    for (qsizetype k = 0; k < urls.size(); ++k) {
      jobs.push_back({mode, k < prompts.size() ? prompts[k] : fallback, urls[k],
                      mask.isEmpty() ? std::nullopt : std::optional<QString>(mask)});
    }
    return jobs;
  }

  if (mode == MODE_IMAGE) {
    const QStringList prompts =
        prompts_or_fallback(prompt_txt, form.txt_img_prompt, form.var_img_prompt_fallback);
    if (prompts.isEmpty()) throw ArkError(QStringLiteral("请提供至少一条提示词（文本框或 TXT）"));
    jobs.reserve(static_cast<size_t>(prompts.size()));
    for (const QString& p : prompts) jobs.push_back({mode, p, std::nullopt, std::nullopt});
    return jobs;
  }

  const QStringList prompts =
      prompts_or_fallback(prompt_txt, form.txt_video_prompt, form.var_video_prompt_fallback);
  if (prompts.isEmpty()) throw ArkError(QStringLiteral("请提供至少一条视频提示词"));
  if (form.var_video_input_mode.text() == VIDEO_INPUT_TEXT) {
    jobs.reserve(static_cast<size_t>(prompts.size()));
    for (const QString& p : prompts) jobs.push_back({MODE_VIDEO, p, std::nullopt, std::nullopt});
    return jobs;
  }
  const QStringList urls = parse_url_or_txt(form.var_video_image_urls.text(), notes);
  if (urls.isEmpty())
    throw no_sources(QStringLiteral("图生视频模式需要提供首帧图 URL（或 URL-TXT）"), *notes);
  jobs.reserve(static_cast<size_t>(urls.size()));
  for (qsizetype k = 0; k < urls.size(); ++k) {
    jobs.push_back(
        {MODE_VIDEO, k < prompts.size() ? prompts[k] : prompts.first(), urls[k], std::nullopt});
  }
  return jobs;
}

}  // namespace lumitrel
