// libFuzzer entry points, one per binary, chosen by LUMITREL_FUZZ_TARGET.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalogue/catalogue.h"
#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "client/mp4_facts.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/local_image.h"
#include "engine/inputs/prompt_template.h"
#include "engine/records/journal.h"
#include "settings/settings.h"

using namespace lumitrel;

namespace {

// The view borrows the fuzzer's buffer without copying it and has no terminating zero, so it must
// not be kept past the current call.
std::string_view bytes_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of its own for the targets that read files.
[[maybe_unused]] const QString& scratch() {
  // Made on first use and kept until the process ends, so successive inputs share one folder and
  // write over the same files. The folder has to be built before its path is read.
  static QTemporaryDir dir;
  static const QString path = dir.path();
  return path;
}

// WriteOnly truncates, so a short input leaves no tail of a longer one before it. The QFile closes
// on return, so the target reads the whole content.
[[maybe_unused]] void write_file(const QString& path, std::string_view bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Input that does not parse is skipped, so the callback sees only well-formed values. Template and
// attribute allow for the targets that never call it.
template <class F>
[[maybe_unused]] void with_json(const uint8_t* data, size_t size, F&& f) {
  if (std::optional<Json> v = try_parse_json(bytes_of(data, size))) f(*v);
}

}  // namespace

// A broken rule traps, which libFuzzer reports as a crash. ArkError is an accepted refusal where a
// target catches it; any other exception escapes and ends the run as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = bytes_of(data, size);
  // Invalid UTF-8 becomes replacement characters here, so targets that must see the raw bytes use
  // `in` instead.
  const QString text = QString::fromUtf8(in.data(), static_cast<qsizetype>(in.size()));
#if LUMITREL_FUZZ_TARGET == 1  // parse_json_loose
  try {
    const Json v = parse_json_loose(text);
    // Two outcomes are allowed: an object, or an ArkError that has something to say.
    if (!v.is_object()) __builtin_trap();
  } catch (const ArkError& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
#elif LUMITREL_FUZZ_TARGET == 2   // deep_get
  with_json(data, size, [](const Json& v) {
    deep_get(v, {"id", "task_id", "data.id", "data.task_id", "task.id"});
    deep_get(v, {"status", "task_status", "state", "data.status", "data.task_status", "data.state",
                 "task.status"});
    // Degenerate paths: more levels than most inputs have, and paths made of dots or nothing. The
    // results are dropped, as only finishing normally matters.
    deep_get(v, {"a.b.c.d.e.f", ".", "", ".."});
  });
#elif LUMITREL_FUZZ_TARGET == 3   // find_first_media_url
  with_json(data, size, [](const Json& v) {
    // Finding no address is fine; one that is found must begin with "http", which "https" does
    // too.
    if (auto url = find_first_media_url(v); url && !url->startsWith(QStringLiteral("http")))
      __builtin_trap();
  });
#elif LUMITREL_FUZZ_TARGET == 4   // scan_task_id
  with_json(data, size, [](const Json& v) { (void)scan_task_id(v); });
#elif LUMITREL_FUZZ_TARGET == 5   // parse_video_task_state
  with_json(data, size, [](const Json& v) {
    const VideoTaskState s = parse_video_task_state(v);
    if (s.status.isEmpty()) __builtin_trap();
    // A failed task must not also offer a result address.
    if (TASK_FAILURE_STATUSES.contains(s.status) && s.url) __builtin_trap();
    (void)json_text(v);
  });
#elif LUMITREL_FUZZ_TARGET == 6   // collect_model_ids_from_models_resp
  with_json(data, size, [](const Json& v) {
    for (const QString& id : collect_model_ids_from_models_resp(v)) {
      // An id of spaces only is caught by the first test, since trimming changes it.
      if (id.trimmed() != id || id.isEmpty()) __builtin_trap();
    }
  });
#elif LUMITREL_FUZZ_TARGET == 7   // load_settings
  // The static initialiser runs once per process, before settings_path() is first called here. The
  // folder must exist already, as write_file does not create parents.
  static const bool home_set = [] {
    qputenv("HOME", scratch().toUtf8());
    QDir().mkpath(scratch() + QStringLiteral("/AppData/Roaming/Corvanta"));
    return true;
  }();
  (void)home_set;
  write_file(settings_path(), in);
  // A new form for each input, so nothing carries over from the one before. It is then mapped back
  // and dumped, to exercise the saving side on whatever was loaded.
  Form form;
  apply_settings(load_settings(), form);
  try {
    (void)settings_map(form, WindowState{}).dump();
  } catch (const ArkError&) {
  }
#elif LUMITREL_FUZZ_TARGET == 8   // read_lines
  const QString path = scratch() + QStringLiteral("/lines.txt");
  write_file(path, in);
  try {
    const QStringList lines = read_lines(path);
    for (const QString& line : lines) {
      if (line.isEmpty() || line.trimmed() != line) __builtin_trap();
    }
    // The UTF-8 lines a million-line list is kept as are the same lines.
    QStringList utf8;
    for (const QByteArray& line : read_utf8_lines(path)) {
      // Decoded as it is: QString::fromUtf8 would drop a leading byte-order mark.
      QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
      utf8 << QString(decode(line));
    }
    // Compares count, order and text, so both readers must trim and skip alike.
    if (utf8 != lines) __builtin_trap();
  } catch (const ArkError&) {
  }
#elif LUMITREL_FUZZ_TARGET == 9   // the file-name stem sanitiser
  const QString stem = sanitize_stem(text);
  if (stem.contains(u'/') || stem.contains(u'\\') || stem.contains(u':') || stem.contains(QChar(0)))
    __builtin_trap();
  // With its slashes replaced and its length cut to 200, the text is a single name, not a path
  // through folders.
  try {
    (void)parse_url_or_txt(text.left(200).replace(u'/', u'_'));
  } catch (const ArkError&) {  // a name that happens to exist in the working folder
  }
  (void)split_tokens(text);
#elif LUMITREL_FUZZ_TARGET == 10  // what every log line of outside text goes through
  const QString key = QStringLiteral("ark-test-key-0123456789");
  // The key stands between two copies of the input, so the text on both sides of it varies.
  const QString safe = log_safe(text + key + text, key);
  for (QChar ch : safe) {
    // One input must stay one log line, so line feeds, tabs, other control characters and the
    // Unicode line and paragraph separators all count as failures.
    if (ch.unicode() < 0x20 || ch == u'\u2028' || ch == u'\u2029' || ch.unicode() == 0x7F)
      __builtin_trap();
  }
  if (safe.contains(key)) __builtin_trap();
#elif LUMITREL_FUZZ_TARGET == 11  // the run journal, as a crash or another version may leave it
  const QString folder = scratch() + QStringLiteral("/journal");
  static const bool made = QDir().mkpath(folder);
  (void)made;
  write_file(folder + QStringLiteral("/lumitrel-journal.jsonl"), in);
  try {
    const JournalSummary s = read_journal(folder);
    for (const RetryItem& r : s.retry) {
      // Whatever the journal holds, an item offered for retry has job and rep counted from 1 and
      // carries no seed.
      if (r.job <= 0 || r.rep <= 0 || r.inputs.seed) __builtin_trap();
    }
    write_results_csv(folder, QStringLiteral("ark-test-key-0123456789"));
    QFile csv(folder + QStringLiteral("/lumitrel-results.csv"));
    // Once the writer returns without throwing, the CSV must exist and must not hold the key, even
    // if the journal did.
    if (!csv.open(QIODevice::ReadOnly) || csv.readAll().contains("ark-test-key-0123456789"))
      __builtin_trap();
  } catch (const ArkError&) {
  }
#elif LUMITREL_FUZZ_TARGET == 12  // a local file given as a source image
  // No extension, so the name gives no hint of the image type.
  const QString path = scratch() + QStringLiteral("/photo");
  write_file(path, in);
  const std::optional<ImageHeader> header = read_image_header(path);
  if (header && (header->width <= 0 || header->height <= 0 || header->format.isEmpty()))
    __builtin_trap();
  try {
    const QString url = local_image_data_url(path);
    // A data URL requires a readable header and the same format in both, so "png" must give
    // "data:image/png;base64,". The reverse is not required: a file with a good header may still
    // be refused.
    if (!header || !url.startsWith(QStringLiteral("data:image/") + header->format +
                                   QStringLiteral(";base64,")))
      __builtin_trap();
  } catch (const ArkError&) {
  }
#elif LUMITREL_FUZZ_TARGET == 13  // a prompt template: its first line, variables on the others
  // "T\nA\nB" gives the template T and the variable lines A and B; without a line feed the whole
  // text is the template and there are no variables.
  const qsizetype cut = text.indexOf(u'\n');
  const QString tpl = cut < 0 ? text : text.left(cut);
  try {
    const auto vars =
        parse_vars(cut < 0 ? QStringList{} : text.mid(cut + 1).split(u'\n'), QString());
    for (const FillMode mode : {FillMode::Cross, FillMode::InStep}) {
      // Caught inside the loop, so a refusal in one mode still lets the other run. A refusal from
      // parse_vars ends both.
      try {
        const std::vector<FilledPrompt> filled = fill_template(tpl, vars, mode, 5000);
        // As many as it says it makes, each naming every slot once.
        if (static_cast<qint64>(filled.size()) != fill_count(tpl, vars, mode)) __builtin_trap();
        const size_t slots = template_slots(tpl).size();
        for (const FilledPrompt& f : filled) {
          if (static_cast<size_t>(f.values.size()) != slots) __builtin_trap();
        }
      } catch (const ArkError& e) {
        if (e.message().isEmpty()) __builtin_trap();
      }
    }
  } catch (const ArkError&) {
  }
#elif LUMITREL_FUZZ_TARGET == 14  // mp4_facts: a movie's boxes, within the bytes given
  const ReadAt read = [in](std::uint64_t offset, char* out, std::size_t n) {
    // Written as a subtraction because offset + n could wrap round for a huge offset. With 10
    // bytes, offset 8 and n 4, 10 - 8 = 2 is less than 4, so the read is refused whole.
    if (offset > in.size() || in.size() - offset < n) return false;
    std::memcpy(out, in.data() + offset, n);
    return true;
  };
  if (const std::optional<Mp4Facts> f = mp4_facts(read, in.size())) {
    // Negating "> 0" also catches NaN, which "<= 0" would let through.
    if (!(f->seconds > 0) || f->width <= 0 || f->height <= 0 || f->width > 16384 ||
        f->height > 16384 || f->video_codec != QStringLiteral("h264") || !f->rate.contains(u'/'))
      __builtin_trap();
    if (f->has_audio && (f->sample_rate <= 0 || f->channels <= 0 || f->channels > 8))
      __builtin_trap();
  }
#else
#error "unknown LUMITREL_FUZZ_TARGET"
#endif
  // Zero lets libFuzzer keep the input in its corpus, refused inputs included.
  return 0;
}
