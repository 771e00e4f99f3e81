// lumitrel-results.csv: every finished attempt of the folder's journal, for
// spreadsheets. A run appends its own rows; the file is written whole only
// when it is missing or is not the one last written (opened and saved in a
// spreadsheet, say).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>
#include <utility>

#include "catalogue/tx.h"
#include "client/ark_error.h"
#include "client/key_mask.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/records/journal.h"
#include "engine/records/journal_fields.h"
#include "engine/records/journal_index.h"
#include "engine/records/results_csv.h"

namespace lumitrel {

using journal_fields::LineKind;

namespace {

constexpr qint64 kCsvColumns = 18;

// A cell's text as UTF-8, and whether it is known to need no masking: the
// line's own bytes (no escapes), of a line in which no piece of the key occurs.
struct Text {
  std::string_view v;
  bool clean = false;
};

// One attempt as the table lists it.
struct CsvAttempt {
  std::vector<Text> files;
  Text mode, model, prompt, source, state, error, end, revised, tmpl, values, currency;
  std::optional<long long> seed;
  Usage usage;
  std::optional<double> cost;
  std::optional<double> estimate;  // expected before sending, in `estimate_currency`
  Text estimate_currency;
  std::deque<std::string> owned;  // decoded texts the views above point into

  void clear() {
    files.clear();
    mode = model = prompt = source = state = error = end = revised = tmpl = values = currency = {};
    seed.reset();
    usage = {};
    cost.reset();
    estimate.reset();
    estimate_currency = {};
    owned.clear();
  }

  Text keep(std::string text) {
    owned.push_back(std::move(text));
    return {owned.back(), false};
  }
  Text keep(const QString& text) { return keep(text.toStdString()); }
};

// What a cell needs beyond its bytes, by byte: 1 quoting, 2 a closer look for a secret.
constexpr std::array<unsigned char, 256> kCellBytes = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned char c : {',', '"', '\n', '\r'}) t[c] = 1;
  for (unsigned char c : {'%', '\\', 'b', 'B'}) t[c] = 2;
  // Controls and the lead bytes of C1 controls (C2), U+061C (D8) and the
  // direction marks and overrides (E2): csv_cell shows them as escapes.
  for (unsigned char c = 0; c < 0x20; ++c)
    if (c != '\n' && c != '\r' && c != '\t') t[c] = 2;
  for (unsigned char c : {0x7F, 0xC2, 0xD8, 0xE2}) t[c] = 2;
  return t;
}();

// Rows of the attempts read, buffered and handed to `flush` a megabyte at a time.
class CsvRows {
 public:
  CsvRows(QString key, std::function<void(const std::string&)> flush)
      : key_(std::move(key)), flush_(std::move(flush)) {
    const QString k = key_.trimmed();
    // A key shorter than this is never masked (see mask_secrets).
    if (k.size() >= 8) {
      key_head_ = k.left(8).toStdString();
      key_tail_ = k.right(8).toStdString();
    }
    for (const QString& state :
         {attempt_state::kSucceeded, attempt_state::kFailed, attempt_state::kStopped,
          attempt_state::kAbandoned, attempt_state::kUnknown})
      state_names_[state.toStdString()] = attempt_state_name(state).toStdString();
    // Both forms read once (the program's two languages have no third).
    images_one_ = txn_form("%1 张图", 1);
    images_ = txn_form("%1 张图", 2);
    references_ = tx("%1%2 张参考图");
    searches_ = tx("%1联网搜索 %2 次");
    comma_ = tx("，");
    no_price_ = tx("无价格");
  }

  void header() {
    std::vector<std::string> names;
    for (const QString& name :
         {tx("文件"), tx("模式"), tx("模型"), tx("提示词"), tx("源图"), tx("种子"), tx("状态"),
          tx("错误"), tx("时间"), tx("用量"), tx("估算费用"), tx("优化后提示词"), tx("提示词模板"),
          tx("变量"),
          // The same usage and cost as figures, unrounded, for a spreadsheet's sums.
          tx("图片数"), tx("视频tokens"), tx("费用数值"), tx("币种"),
          // Added last: the cost expected before sending, beside the billed one above.
          tx("预计费用数值"), tx("预计费用币种")})
      names.push_back(name.toStdString());
    bool first = true;
    for (const std::string& n : names) {
      if (!std::exchange(first, false)) buffer_ += ',';
      cell({n, false});
    }
    end_row();
  }

  // A line read in place: a run names the mode and model older attempt
  // lines leave out; an attempt is a row (or one a file).
  // `key_free`: the caller found no piece of the key in a run of lines
  // holding this one, so it need not look again.
  void add_line(const JournalLine& l, bool key_free = false) {
    if (l.is(LineKind::Run)) {
      const json_scan::Object& j = *l.fields;
      runs_[j.get(journal_fields::field::kRun).text()] = {
          j.get(journal_fields::field::kMode).text(), j.get(journal_fields::field::kModel).text()};
      return;
    }
    if (!l.is(LineKind::Attempt)) return;
    using namespace journal_fields;
    const json_scan::Object& j = *l.fields;
    if (j.flag(field::kReused)) return;  // listed once, by the run that made it
    const bool clean = key_free || line_clean(l.line);
    CsvAttempt& a = scratch_;
    a.clear();
    auto text = [&](const json_scan::Value& v) -> Text {
      if (!v.is_string()) return {};
      if (!v.escaped) return {v.raw, clean};
      return a.keep(v.text());
    };
    a.mode = text(j.get(field::kMode));
    a.model = text(j.get(field::kModel));
    if (a.mode.v.empty() || a.model.v.empty()) {
      // Lines of older versions name no mode or model: their run's.
      asked_runs_ = true;
      if (auto run = runs_.find(j.get(field::kRun).text()); run != runs_.end()) {
        if (a.mode.v.empty()) a.mode = {run->second.first, false};
        if (a.model.v.empty()) a.model = {run->second.second, false};
      }
    }
    json_scan::for_each_element(j.get(field::kFiles), [&](const json_scan::Value& f) {
      if (f.is_string()) a.files.push_back(text(f));
    });
    if (a.files.empty()) {
      if (Text f = text(j.get(field::kFile)); !f.v.empty()) a.files.push_back(f);
    }
    json_scan::Object& in = inputs_;
    if (in.parse(j.get(field::kInputs))) {
      a.prompt = text(in.get(field::kPrompt));
      a.source = text(in.get(field::kSource));
      a.seed = in.get(field::kSeed).integer();
      a.tmpl = text(in.get(field::kPromptTemplate));
      const QStringList values = in.strings(field::kTemplateValues);
      if (!values.isEmpty()) a.values = a.keep(values.join(u'；'));
    }
    const std::string state = j.get(field::kState).text();
    if (auto name = state_names_.find(state); name != state_names_.end()) {
      a.state = {name->second, true};
    } else {
      a.state = a.keep(state);
    }
    a.error = text(j.get(field::kError));
    a.end = text(j.get(field::kEnd));
    a.revised = text(j.get(field::kRevisedPrompt));
    json_scan::Object& u = usage_;
    if (u.parse(j.get(field::kUsage))) {
      a.usage.images = std::max<qint64>(0, u.integer(field::kImages));
      a.usage.video_tokens = std::max<qint64>(0, u.integer(field::kVideoTokens));
      a.usage.reference_images = std::max<qint64>(0, u.integer(field::kReferenceImages));
      a.usage.web_searches = std::max<qint64>(0, u.integer(field::kWebSearch));
    }
    if (const auto c = j.get(field::kCost).number()) {
      a.cost = *c;
      a.currency = text(j.get(field::kCurrency));
    }
    if (const auto c = j.get(field::kEstimate).number()) {
      a.estimate = *c;
      a.estimate_currency = text(j.get(field::kEstimateCurrency));
    }
    add(a);
  }

  // An attempt record (what a gallery exports): every cell looked at for the key.
  void add(const AttemptRecord& r) {
    if (r.reused) return;
    CsvAttempt a;
    for (const QString& f : r.files) a.files.push_back(a.keep(f));
    a.mode = a.keep(r.mode);
    a.model = a.keep(r.model);
    a.prompt = a.keep(r.inputs.prompt);
    a.source = a.keep(r.inputs.source);
    a.seed = r.inputs.seed;
    a.state = a.keep(attempt_state_name(r.state));
    a.error = a.keep(r.error);
    a.end = a.keep(r.end);
    a.revised = a.keep(r.revised_prompt);
    a.tmpl = a.keep(r.inputs.prompt_template);
    a.values = a.keep(r.inputs.template_values.join(u'；'));
    a.usage = r.usage;
    if (r.cost) {
      a.cost = r.cost->amount;
      a.currency = a.keep(r.cost->currency);
    }
    if (r.estimate) {
      a.estimate = r.estimate->amount;
      a.estimate_currency = a.keep(r.estimate->currency);
    }
    add(a);
  }

  void finish() {
    if (!buffer_.empty()) flush_(buffer_);
    buffer_.clear();
  }

  // Some line named no mode or model of its own, so the runs read were asked.
  bool asked_runs() const { return asked_runs_; }

 private:
  // A group answer brought several files: one row each, its usage and cost
  // on the first only, so that a spreadsheet's sum counts them once.
  void add(CsvAttempt& a) {
    if (a.files.empty()) a.files.push_back({});
    const std::string seed = a.seed ? std::to_string(*a.seed) : std::string();
    const std::string usage = usage_text(a.usage);
    std::string cost, amount;
    if (!a.usage.empty()) cost = a.cost ? money(*a.cost, a.currency) : no_price_.toStdString();
    if (a.cost) amount = amount_text(*a.cost);
    const std::string expected = a.estimate ? amount_text(*a.estimate) : std::string();
    const std::string images = a.usage.images > 0 ? std::to_string(a.usage.images) : std::string();
    const std::string tokens =
        a.usage.video_tokens > 0 ? std::to_string(a.usage.video_tokens) : std::string();
    bool first = true;
    for (const Text& file : a.files) {
      const Text none;
      const bool f = std::exchange(first, false);
      const Text cells[] = {file,
                            a.mode,
                            a.model,
                            a.prompt,
                            a.source,
                            {seed, true},
                            a.state,
                            a.error,
                            a.end,
                            f ? Text{usage, true} : none,
                            f ? Text{cost, !a.cost || a.currency.clean} : none,
                            a.revised,
                            a.tmpl,
                            a.values,
                            f ? Text{images, true} : none,
                            f ? Text{tokens, true} : none,
                            f ? Text{amount, true} : none,
                            f ? a.currency : none,
                            f ? Text{expected, true} : none,
                            f ? a.estimate_currency : none};
      bool lead = true;
      for (const Text& c : cells) {
        if (!std::exchange(lead, false)) buffer_ += ',';
        cell(c);
      }
      end_row();
    }
  }

  void end_row() {
    buffer_ += "\r\n";
    if (buffer_.size() > (size_t{1} << 20)) finish();
  }

  // No piece of the key that masking looks for is in the line's bytes.
  bool line_clean(std::string_view line) const { return key_free(line); }

 public:
  // No piece of the key that masking looks for is in these bytes.
  bool key_free(std::string_view line) const {
    if (key_head_.empty()) return true;
    // The key's ends, where a text cut inside it is masked, and whatever the
    // one mask finds in the line read through its escapes.
    return !::memmem(line.data(), line.size(), key_head_.data(), key_head_.size()) &&
           !::memmem(line.data(), line.size(), key_tail_.data(), key_tail_.size()) &&
           !mask_->found_in(line);
  }

 private:
  // One cell, as csv_cell(mask_secrets(…)) writes it; the bytes themselves
  // when nothing in them could be a secret.
  void cell(const Text& t) {
    const std::string_view v = t.v;
    if (v.empty()) return;
    unsigned char seen = 0;
    if (t.clean) {
      for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char k = kCellBytes[static_cast<unsigned char>(v[i])];
        if (k == 2 && (v[i] == 'b' || v[i] == 'B')) {
          // Only "bearer", in any case, is a second look.
          static constexpr std::string_view kBearer = "bearer";
          if (v.size() - i < kBearer.size()) continue;
          bool same = true;
          for (size_t n = 1; n < kBearer.size() && same; ++n)
            same = (v[i + n] | 0x20) == kBearer[n];
          if (!same) continue;
        }
        seen |= k;
      }
    }
    if (!t.clean || (seen & 2)) {
      const QString q = QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
      buffer_ += csv_cell(mask_secrets(q, key_)).toStdString();
      return;
    }
    const bool formula =
        !v.empty() && std::string_view("=+-@\t\r").find(v[0]) != std::string_view::npos;
    if (!(seen & 1) && !formula) {
      buffer_ += v;
      return;
    }
    if (!(seen & 1)) {
      buffer_ += '\'';
      buffer_ += v;
      return;
    }
    buffer_ += '"';
    if (formula) buffer_ += '\'';
    for (const char c : v) {
      if (c == '"') buffer_ += '"';
      buffer_ += c;
    }
    buffer_ += '"';
  }

  std::string usage_text(const Usage& u) {
    if (u.empty()) return {};
    const auto at = std::make_tuple(u.images, u.video_tokens, u.reference_images, u.web_searches);
    if (auto it = usage_texts_.find(at); it != usage_texts_.end()) return it->second;
    QString usage;
    if (u.images > 0) usage = QString(u.images == 1 ? images_one_ : images_).arg(u.images);
    if (u.video_tokens > 0) {
      if (!usage.isEmpty()) usage += comma_;
      usage += QStringLiteral("%1 tokens").arg(u.video_tokens);
    }
    if (u.reference_images > 0)
      usage +=
          QString(references_).arg(usage.isEmpty() ? QString() : comma_).arg(u.reference_images);
    if (u.web_searches > 0)
      usage += QString(searches_).arg(usage.isEmpty() ? QString() : comma_).arg(u.web_searches);
    std::string out = usage.toStdString();
    if (usage_texts_.size() < 4096) usage_texts_[at] = out;
    return out;
  }

  std::string amount_text(double amount) {
    if (auto it = amount_texts_.find(amount); it != amount_texts_.end()) return it->second;
    std::string out = QString::number(amount, 'g', 15).toStdString();
    if (amount_texts_.size() < 4096) amount_texts_[amount] = out;
    return out;
  }

  std::string money(double amount, const Text& currency) {
    const auto at = std::make_pair(amount, std::string(currency.v));
    if (auto it = money_texts_.find(at); it != money_texts_.end()) return it->second;
    std::string out =
        format_money(
            amount, QString::fromUtf8(currency.v.data(), static_cast<qsizetype>(currency.v.size())))
            .toStdString();
    if (money_texts_.size() < 4096) money_texts_[at] = out;
    return out;
  }

  const QString key_;
  std::string key_head_, key_tail_;
  std::shared_ptr<const KeyMask> mask_ = KeyMask::of(key_);

  const std::function<void(const std::string&)> flush_;
  std::string buffer_;
  std::map<std::string, std::pair<std::string, std::string>> runs_;  // run id -> mode, model
  bool asked_runs_ = false;
  std::map<std::string, std::string> state_names_;
  CsvAttempt scratch_;                // the row being read, its storage kept from row to row
  json_scan::Object inputs_, usage_;  // the same for the objects inside a line
  QString images_one_, images_, references_, searches_, comma_, no_price_;
  std::map<std::tuple<qint64, qint64, qint64, qint64>, std::string> usage_texts_;
  std::map<std::pair<double, std::string>, std::string> money_texts_;
  std::map<double, std::string> amount_texts_;
};

}  // namespace

bool csv_formula_like(const QString& text) {
  return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

QString csv_cell(const QString& given) {
  // An ESC or a direction override would act in a terminal or a
  // spreadsheet's cell: it is written as what it is.
  const QString raw = visible_controls(given);
  // A cell a spreadsheet would evaluate (a prompt "=cmd|…") is written as
  // text, behind the apostrophe spreadsheets take for "this is text".
  const QString text = csv_formula_like(raw) ? u'\'' + raw : raw;
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
      !text.contains(u'\r'))
    return text;
  QString quoted = text;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

QByteArray results_csv_of(const std::vector<AttemptRecord>& attempts, const QString& key) {
  std::string out = "\xEF\xBB\xBF";
  CsvRows rows(key, [&](const std::string& bytes) { out += bytes; });
  rows.header();
  for (const AttemptRecord& a : attempts) rows.add(a);
  rows.finish();
  return QByteArray::fromStdString(out);
}

struct ResultsCsvUpdate::State {
  QString folder, path, key;
  std::optional<ResultFile> whole;  // a table written anew
  int fd = -1;                      // else the old one, appended to
  qint64 from = 0;
  std::optional<CsvRows> rows;

  ~State() {
    if (fd >= 0) ::close(fd);
  }
  ArkError failure(int error) const {
    return ArkError(tx("无法写入文件：%1（%2）").arg(path, io_failure_reason(error)),
                    ErrorKind::Io);
  }
  void write(const std::string& bytes) {
    if (whole) return whole->write(bytes.data(), bytes.size(), path);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t wrote = ::write(fd, p, left);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) throw failure(errno);
      p += wrote;
      left -= static_cast<size_t>(wrote);
    }
  }
};

ResultsCsvUpdate::ResultsCsvUpdate(const QString& folder, const QString& key,
                                   const std::optional<IndexPart>& last, const JournalLock&)
    : s_(std::make_unique<State>()) {
  s_->folder = folder;
  s_->path = QDir(folder).filePath(kResultsFileName);
  s_->key = key;
  const QByteArray tail = file_tail_check(s_->path);
  // A file of another layout (fewer columns, from an earlier version) is
  // written anew rather than given rows of a different shape.
  const bool same_file = last && !tail.isEmpty() &&
                         journal_fields::str(last->state, "tail").toLatin1() == tail &&
                         journal_fields::num(last->state, "columns") == kCsvColumns;
  s_->rows.emplace(key, [this](const std::string& bytes) { s_->write(bytes); });
  if (same_file) {
    const int fd = ::open(QFile::encodeName(s_->path).constData(),
                          O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) throw s_->failure(errno);
    s_->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      throw ArkError(tx("无法写入文件：%1（不是普通文件）").arg(s_->path), ErrorKind::Io);
    s_->from = last->offset;
  } else {
    s_->whole.emplace(folder);
    s_->whole->write("\xEF\xBB\xBF", 3, s_->path);  // Excel reads the file as UTF-8 only with it
    s_->rows->header();
  }
}

ResultsCsvUpdate::~ResultsCsvUpdate() = default;

qint64 ResultsCsvUpdate::from() const {
  return s_->from;
}

void ResultsCsvUpdate::add(const JournalLine& line) {
  s_->rows->add_line(line);
}

struct ResultsCsvUpdate::RowsMaker::State {
  qint64 from = 0;
  bool key_free = false;
  BatchRows out;
  std::optional<CsvRows> rows;
};

ResultsCsvUpdate::RowsMaker::RowsMaker(const QString& key, qint64 from, std::string_view bytes)
    : s_(std::make_unique<State>()) {
  s_->from = from;
  s_->rows.emplace(key, [s = s_.get()](const std::string& text) { s->out.text += text; });
  s_->key_free = s_->rows->key_free(bytes);
}

ResultsCsvUpdate::RowsMaker::~RowsMaker() = default;
ResultsCsvUpdate::RowsMaker::RowsMaker(RowsMaker&&) noexcept = default;
ResultsCsvUpdate::RowsMaker& ResultsCsvUpdate::RowsMaker::operator=(RowsMaker&&) noexcept = default;

void ResultsCsvUpdate::RowsMaker::line(const JournalLine& l, size_t index) {
  if (l.offset < s_->from) return;
  if (l.is(LineKind::Run)) {
    s_->out.runs.push_back(index);
  } else if (l.is(LineKind::Attempt)) {
    s_->rows->add_line(l, s_->key_free);
  }
}

std::optional<ResultsCsvUpdate::BatchRows> ResultsCsvUpdate::RowsMaker::take() {
  // The runs read before this batch are the table's alone.
  if (s_->rows->asked_runs()) return std::nullopt;
  s_->rows->finish();
  return std::move(s_->out);
}

ResultsCsvUpdate::RowsMaker ResultsCsvUpdate::rows_for(const JournalBatch& batch) const {
  return RowsMaker(s_->key, s_->from, batch.bytes);
}

void ResultsCsvUpdate::add(const JournalBatch& batch, const std::optional<BatchRows>& rows) {
  // The batch's lines have only their text now: those wanted are read again.
  json_scan::Object fields;
  auto again = [&](const JournalLine& l) { return journal_line(l.offset, l.line, fields); };
  if (rows) {
    for (const size_t i : rows->runs) s_->rows->add_line(again(batch.lines[i]));
    s_->rows->finish();  // what came before goes first
    if (!rows->text.empty()) s_->write(rows->text);
    return;
  }
  const bool key_free = s_->rows->key_free(batch.bytes);
  for (const JournalLine& l : batch.lines) {
    if (l.offset >= s_->from && !l.line.empty()) s_->rows->add_line(again(l), key_free);
  }
}

std::optional<IndexPart> ResultsCsvUpdate::finish(const JournalRead& read) {
  s_->rows->finish();
  // A table written anew replaces the old one only when it holds every row.
  if (s_->whole) {
    if (read.cancelled) return std::nullopt;
    s_->whole->commit(s_->path);
  } else {
    ::close(std::exchange(s_->fd, -1));
  }
  const QByteArray written = file_tail_check(s_->path);
  if (written.isEmpty()) return std::nullopt;
  return IndexPart{read.end, Json{{"tail", written.toStdString()}, {"columns", kCsvColumns}}};
}

void write_results_csv(const QString& folder, const QString& key) {
  ResultFile out(folder);
  const QString path = QDir(folder).filePath(kResultsFileName);
  CsvRows rows(key, [&](const std::string& bytes) { out.write(bytes.data(), bytes.size(), path); });
  out.write("\xEF\xBB\xBF", 3, path);
  rows.header();
  for_each_line_of(folder, 0, [&](const JournalLine& l) { rows.add_line(l); });
  rows.finish();
  out.commit(path);
}

void update_results_csv(const QString& folder, const QString& key) {
  const JournalLock lock(folder);
  ResultsCsvUpdate update(folder, key, load_journal_index(folder).csv, lock);
  const JournalRead read =
      for_each_line_of(folder, update.from(), [&](const JournalLine& l) { update.add(l); });
  if (std::optional<IndexPart> part = update.finish(read))
    save_journal_index(folder, std::nullopt, *part, &lock);
}

}  // namespace lumitrel
