#include "engine/inputs/intake.h"
#include "catalogue/tx.h"

#include <unicode/ucnv.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/form/setting_table.h"
#include "engine/inputs/local_image.h"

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

bool has_private_use(QStringView text) {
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

// How many bytes at the end of `bytes` begin a UTF-8 sequence that the next
// block completes (0 to 3).
qsizetype open_utf8_tail(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (qsizetype k = 1; k <= 3 && k <= bytes.size(); ++k) {
    const unsigned char c = p[bytes.size() - k];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const qsizetype len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return len > k ? k : 0;
  }
  return 0;
}

// A TXT file read in blocks: a million-line list is never held whole beside
// its lines.
class TextFileReader {
 public:
  static constexpr qsizetype kBlock = qsizetype{1} << 20;

  // A file that cannot be read at all is refused with the reason; what it
  // holds is for the caller to judge.
  explicit TextFileReader(const QString& path) : file_(path), path_(path) {
    // Regular files only (a link to one is fine): a device or a pipe would
    // never end, or hang the window waiting for a writer.
    const QFileInfo info(path);
    if (path.startsWith(u':') || !info.exists()) throw unreadable(tx("文件不存在"));
    if (info.isDir()) throw unreadable(tx("是文件夹，不是文本文件"));
    if (!info.isFile()) throw unreadable(tx("不是普通文件"));
    if (!file_.open(QIODevice::ReadOnly)) throw unreadable(file_.errorString());
    if (file_.size() > kMaxTextFileBytes) throw too_big();
  }

  // Reads from `offset` to the end, block by block; a file that grows past
  // the cap meanwhile is refused.
  template <class F>
  void blocks(qint64 offset, F&& f) {
    if (!file_.seek(offset)) throw unreadable(file_.errorString());
    QByteArray block;
    qint64 total = offset;
    // A small file gets a block of its own size (one byte over, to see it end).
    const qsizetype size = static_cast<qsizetype>(
        std::clamp<qint64>(file_.size() - offset + 1, qint64{1}, qint64{kBlock}));
    for (;;) {
      block.resize(size);
      const qint64 n = file_.read(block.data(), size);
      if (n < 0 || file_.error() != QFileDevice::NoError) throw unreadable(file_.errorString());
      if (n == 0) return;
      total += n;
      if (total > kMaxTextFileBytes) throw too_big();
      block.resize(n);
      f(QByteArrayView(block));
    }
  }

  QByteArray head(qint64 n) {
    if (!file_.seek(0)) throw unreadable(file_.errorString());
    return file_.read(n);
  }
  QByteArray all() {
    if (!file_.seek(0)) throw unreadable(file_.errorString());
    // One byte past the size seen: a file that grew meanwhile is caught
    // without reserving the whole cap for every small file.
    QByteArray bytes = file_.read(std::min<qint64>(file_.size(), kMaxTextFileBytes) + 1);
    if (file_.error() != QFileDevice::NoError) throw unreadable(file_.errorString());
    if (bytes.size() > kMaxTextFileBytes) throw too_big();
    return bytes;
  }

 private:
  ArkError unreadable(const QString& why) const {
    return ArkError(tx("无法读取文本：%1（%2）").arg(path_, why));
  }
  ArkError too_big() const {
    return ArkError(tx("无法读取文本：%1（超过 %2 MB）").arg(path_).arg(kMaxTextFileBytes >> 20));
  }

  QFile file_;
  QString path_;
};

// GBK lines, one at a time: a line break is never part of a GBK pair, so
// decoding line by line reads what decoding the whole text would.
class GbkLines {
 public:
  explicit GbkLines(const QString& failure) : conv_(nullptr, &ucnv_close), failure_(failure) {
    UErrorCode status = U_ZERO_ERROR;
    conv_.reset(ucnv_open("GBK", &status));
    if (U_FAILURE(status)) throw ArkError(failure_);
    // Stop at the first byte sequence that GBK does not define.
    ucnv_setToUCallBack(conv_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) throw ArkError(failure_);
  }

  // The line in UTF-8, decoded through one buffer kept for every line.
  QByteArray to_utf8(QByteArrayView bytes) {
    if (!gbk_bytes_plausible(bytes)) throw ArkError(failure_);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(conv_.get());
    if (buffer_.size() < bytes.size() + 1) buffer_.resize(bytes.size() + 1);
    const int32_t n = ucnv_toUChars(conv_.get(), reinterpret_cast<UChar*>(buffer_.data()),
                                    static_cast<int32_t>(buffer_.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) throw ArkError(failure_);
    const QStringView text(buffer_.constData(), n);
    if (has_private_use(text)) throw ArkError(failure_);
    return text.toUtf8();
  }

 private:
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv_;
  QString failure_;
  QString buffer_;
};

// Calls `line` with every non-empty line of the TXT file at `path` (split at
// CR LF, LF or CR, not yet trimmed): UTF-8 lines as they are, other encodings'
// lines as UTF-8. The file is read twice, block by block: once to learn
// whether all of it is UTF-8, once for its lines.
template <class F>
void for_each_text_line(const QString& path, F&& line) {
  const QString failure = tx("无法读取文本：%1（尝试 utf-8/gbk 失败）").arg(path);
  TextFileReader reader(path);
  const QByteArray head = reader.head(3);
  if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
    const std::optional<QString> text = decode_utf16(reader.all());
    if (!text) throw ArkError(failure);
    for (const QString& l : nonempty_lines(*text)) line(QByteArrayView(l.toUtf8()));
    return;
  }
  const qint64 start = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  bool utf8 = true;
  QByteArray carry;
  reader.blocks(start, [&](QByteArrayView block) {
    // NUL bytes without a UTF-16 mark: not a text file at all.
    if (block.contains('\0')) throw ArkError(failure);
    if (!utf8) return;
    carry.append(block);
    const qsizetype keep = open_utf8_tail(carry);
    if (!valid_utf8(QByteArrayView(carry).first(carry.size() - keep))) utf8 = false;
    carry.remove(0, carry.size() - keep);
  });
  if (!carry.isEmpty()) utf8 = false;  // a sequence cut short at the end

  std::optional<GbkLines> gbk;
  if (!utf8) gbk.emplace(failure);
  QByteArray partial;
  auto take = [&](QByteArrayView l) {
    if (l.isEmpty()) return;
    if (utf8) {
      line(l);
    } else {
      const QByteArray text = gbk->to_utf8(l);
      line(QByteArrayView(text));
    }
  };
  reader.blocks(utf8 ? start : 0, [&](QByteArrayView block) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < block.size(); ++i) {
      if (block[i] != '\n' && block[i] != '\r') continue;
      if (partial.isEmpty()) {
        take(block.sliced(from, i - from));
      } else {
        partial.append(block.sliced(from, i - from));
        take(QByteArrayView(partial));
        partial.clear();
      }
      from = i + 1;
    }
    partial.append(block.sliced(from));
  });
  take(QByteArrayView(partial));
}

// Trimmed as QString::trimmed() trims: ASCII white space at once; a line that
// begins or ends with any other character goes through a QString.
QByteArray trimmed_utf8(QByteArrayView raw) {
  const QByteArrayView l = raw.trimmed();
  if (l.isEmpty()) return {};
  if (static_cast<unsigned char>(l.front()) < 0x80 && static_cast<unsigned char>(l.back()) < 0x80)
    return l.toByteArray();
  // The whole line, as read_lines decodes it: a byte-order mark after the
  // leading spaces is no space, and stays.
  return QString::fromUtf8(raw).trimmed().toUtf8();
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

// A file or folder on disk. Qt reads names that begin with ":" from its
// built-in resources, which are never the user's files.
bool exists_on_disk(const QString& path) {
  return !path.startsWith(u':') && QFileInfo::exists(path);
}

// Whether a prompt TXT gave the prompts (its lines are the user's own).
bool txt_gave(const QString& prompt_txt, const QStringList& prompts) {
  const QString path = prompt_txt.trimmed();
  return !prompts.isEmpty() && !path.isEmpty() && exists_on_disk(path);
}

// The prompts of a tab; when there are none, the one fallback prompt (if any).
QStringList prompts_or_fallback(const QString& prompt_txt, const FormValue& area,
                                const FormValue& stored, bool* from_txt) {
  const QString text = area.text();
  QStringList prompts = parse_prompt_list(prompt_txt, text);
  *from_txt = txt_gave(prompt_txt, prompts);
  if (prompts.isEmpty()) {
    const QString fallback = fallback_prompt(text, stored);
    if (!fallback.isEmpty()) prompts = QStringList{fallback};
  }
  return prompts;
}

// The built-in example prompt of the tab whose prompt area is `area`.
QString example_prompt(const FormValue Form::*area) {
  for (const Setting& s : setting_table()) {
    if (s.kind == SettingKind::Prompt && s.area == area) return s.fallback;
  }
  return {};
}

// Refuses a batch whose every prompt is the built-in example the tab began
// with, neither typed nor saved by anyone: it would be paid for unasked.
void refuse_example_only(bool began_with_example, const FormValue Form::*area,
                         const QStringList& prompts) {
  if (!began_with_example || prompts.isEmpty()) return;
  const QString example = example_prompt(area);
  if (std::all_of(prompts.begin(), prompts.end(),
                  [&](const QString& p) { return p.trimmed() == example; })) {
    throw ArkError(
        tx("没有提示词：提示词仍是内置的示例“%1”，未发送；请写下要生成的内容").arg(example));
  }
}

}  // namespace

QByteArray read_text_utf8(const QString& path) {
  const QString failure = tx("无法读取文本：%1（尝试 utf-8/gbk 失败）").arg(path);
  TextFileReader reader(path);
  QByteArray bytes = reader.all();
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    std::optional<QString> text = decode_utf16(bytes);
    if (!text) throw ArkError(failure);
    return text->toUtf8();
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  if (bytes.contains('\0')) throw ArkError(failure);
  if (valid_utf8(bytes)) return bytes;
  GbkLines gbk(failure);
  return gbk.to_utf8(bytes);
}

QStringList read_lines(const QString& path) {
  QStringList lines;
  for_each_text_line(path, [&](QByteArrayView l) {
    QString text = QString::fromUtf8(l).trimmed();
    if (!text.isEmpty()) lines.append(std::move(text));
  });
  return lines;
}

std::vector<QByteArray> read_utf8_lines(const QString& path) {
  std::vector<QByteArray> lines;
  for_each_text_line(path, [&](QByteArrayView l) {
    QByteArray text = trimmed_utf8(l);
    if (!text.isEmpty()) lines.push_back(std::move(text));
  });
  return lines;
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
  if (has_image_suffix(path)) throw ArkError(tx("本地图片不存在：%1").arg(path));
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

namespace {

// A TXT line that may name a local file or folder; a web link never does,
// and a million of them are told apart without a QString each.
bool line_may_be_local(QByteArrayView line) {
  auto starts = [&](QByteArrayView prefix) {
    return line.size() >= prefix.size() &&
           line.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
  };
  if (starts("http://") || starts("https://")) return false;
  return looks_like_local_path(QString::fromUtf8(line));
}

void append_utf8(std::vector<QByteArray>& out, const QStringList& items) {
  for (const QString& item : items) out.push_back(item.toUtf8());
}

// What parse_url_or_txt gives, in UTF-8.
std::vector<QByteArray> source_list(const QString& raw, QStringList* notes) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return {};
  std::vector<QByteArray> sources;
  const QString whole = local_path_of(text);
  if (exists_on_disk(whole)) {
    const QFileInfo info(whole);
    if (info.isDir()) {
      append_utf8(sources, folder_images(QDir::cleanPath(info.absoluteFilePath()), notes));
      return sources;
    }
    // An image, or a file named like one: checked as a source, never read as a TXT.
    if (read_image_header(whole) || has_image_suffix(whole)) {
      sources.push_back(check_local_image(QDir::cleanPath(info.absoluteFilePath())).path.toUtf8());
      return sources;
    }
    // A TXT file: every line as it is, a local path standing for its image or folder.
    std::vector<QByteArray> lines = read_utf8_lines(whole);
    size_t first_local = 0;
    while (first_local < lines.size() && !line_may_be_local(lines[first_local])) ++first_local;
    if (first_local == lines.size()) return lines;
    sources.assign(std::make_move_iterator(lines.begin()),
                   std::make_move_iterator(lines.begin() + static_cast<qsizetype>(first_local)));
    for (size_t k = first_local; k < lines.size(); ++k) {
      QStringList local;
      const QString line = QString::fromUtf8(lines[k]);
      if (line_may_be_local(lines[k]) && add_local(local, line, notes)) {
        append_utf8(sources, local);
      } else {
        sources.push_back(std::move(lines[k]));
      }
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
    *notes << tx("已忽略既不是链接也不是现有文件的内容：%1")
                  .arg(cut_text(unknown.join(tx("、")), 300));
  }
  append_utf8(sources, urls);
  return sources;
}

}  // namespace

QStringList parse_url_or_txt(const QString& raw, QStringList* notes) {
  QStringList out;
  for (const QByteArray& source : source_list(raw, notes)) out.append(QString::fromUtf8(source));
  return out;
}

QStringList parse_prompt_list(const QString& txt_path, const QString& textbox_content) {
  const QString path = txt_path.trimmed();
  if (!path.isEmpty() && exists_on_disk(path)) return read_lines(path);
  return nonempty_lines(textbox_content);
}

bool prompt_is_example(const Form& form, const FormValue Form::*area) {
  const bool began_with_example = area == &Form::txt_edit_prompt  ? form.edit_prompt_example
                                  : area == &Form::txt_img_prompt ? form.img_prompt_example
                                                                  : form.video_prompt_example;
  return began_with_example && (form.*area).text().trimmed() == example_prompt(area);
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
  // Each source moves into its job: a million-line list is never held twice.
  auto pair = [&](std::vector<QByteArray>& sources, const QStringList& prompts,
                  const QString& fallback) {
    jobs.reserve(sources.size());
    for (size_t k = 0; k < sources.size(); ++k) {
      const qsizetype i = static_cast<qsizetype>(k);
      jobs.push_back({i < prompts.size() ? prompts[i] : fallback, std::move(sources[k])});
    }
  };

  if (mode == MODE_EDIT) {
    std::vector<QByteArray> sources = source_list(form.var_edit_urls.text(), notes);
    if (sources.empty()) throw no_sources(tx("请提供至少一个图片 URL（或 URL-TXT）"), *notes);
    const QString area = form.txt_edit_prompt.text();
    const QStringList prompts = parse_prompt_list(prompt_txt, area);
    const QString fallback = fallback_prompt(area, form.var_edit_prompt_fallback);
    if (!txt_gave(prompt_txt, prompts)) {
      // Every photo takes a prompt of the area, or the fallback past them.
      QStringList sent = prompts.mid(0, static_cast<qsizetype>(sources.size()));
      if (static_cast<size_t>(sent.size()) < sources.size()) sent << fallback;
      refuse_example_only(form.edit_prompt_example, &Form::txt_edit_prompt, sent);
    }
    pair(sources, prompts, fallback);
    return jobs;
  }

  bool from_txt = false;
  if (mode == MODE_IMAGE) {
    const QStringList prompts = prompts_or_fallback(prompt_txt, form.txt_img_prompt,
                                                    form.var_img_prompt_fallback, &from_txt);
    if (prompts.isEmpty()) throw ArkError(tx("请提供至少一条提示词（文本框或 TXT）"));
    if (!from_txt) refuse_example_only(form.img_prompt_example, &Form::txt_img_prompt, prompts);
    jobs.reserve(static_cast<size_t>(prompts.size()));
    for (const QString& p : prompts) jobs.push_back({p, {}});
    return jobs;
  }

  const QStringList prompts = prompts_or_fallback(prompt_txt, form.txt_video_prompt,
                                                  form.var_video_prompt_fallback, &from_txt);
  if (prompts.isEmpty()) throw ArkError(tx("请提供至少一条视频提示词"));
  if (!from_txt) refuse_example_only(form.video_prompt_example, &Form::txt_video_prompt, prompts);
  if (form.var_video_input_mode.text() == VIDEO_INPUT_TEXT) {
    jobs.reserve(static_cast<size_t>(prompts.size()));
    for (const QString& p : prompts) jobs.push_back({p, {}});
    return jobs;
  }
  std::vector<QByteArray> sources = source_list(form.var_video_image_urls.text(), notes);
  if (sources.empty()) throw no_sources(tx("图生视频模式需要提供首帧图 URL（或 URL-TXT）"), *notes);
  pair(sources, prompts, prompts.first());
  return jobs;
}

}  // namespace lumitrel
