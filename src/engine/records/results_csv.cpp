// lumitrel-results.csv: every finished attempt of the folder's journal, for
// spreadsheets. A run appends its own rows; the file is written whole only
// when it is missing or is not the one last written (opened and saved in a
// spreadsheet, say).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <map>
#include <utility>

#include "catalogue/tx.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/records/journal.h"
#include "engine/records/journal_fields.h"
#include "engine/records/journal_index.h"

namespace lumitrel {

namespace {

constexpr qint64 kCsvColumns = 18;

// Rows of the attempts read, buffered and handed to `flush` a megabyte at a time.
class CsvRows {
 public:
  CsvRows(QString key, std::function<void(const std::string&)> flush)
      : key_(std::move(key)), flush_(std::move(flush)) {}

  void header() {
    row({tx("文件"), tx("模式"), tx("模型"), tx("提示词"), tx("源图"), tx("种子"), tx("状态"),
         tx("错误"), tx("时间"), tx("用量"), tx("估算费用"), tx("优化后提示词"), tx("提示词模板"),
         tx("变量"),
         // The same usage and cost as figures, unrounded, for a spreadsheet's sums.
         tx("图片数"), tx("视频tokens"), tx("费用数值"), tx("币种")});
  }

  void add(const std::optional<JournalEvent>& e) {
    if (!e) return;
    if (e->type == journal_fields::line_type::kRun) {
      runs_[e->run] = {e->run_info.mode, e->run_info.model};
      return;
    }
    if (e->type != journal_fields::line_type::kAttempt) return;
    const AttemptRecord& a = e->attempt;
    if (a.reused) return;  // listed once, by the run that made it
    // Lines of older versions name no mode or model: their run's.
    const auto run = runs_.find(a.run);
    const QString mode = !a.mode.isEmpty() || run == runs_.end() ? a.mode : run->second.first;
    const QString model = !a.model.isEmpty() || run == runs_.end() ? a.model : run->second.second;
    // A group answer brought several files: one row each, its usage and cost
    // on the first only, so that a spreadsheet's sum counts them once.
    const QStringList files = a.files.isEmpty() ? QStringList{QString()} : a.files;
    QString usage, cost;
    if (a.usage.images > 0) usage = tx("%1 张图").arg(a.usage.images);
    if (a.usage.video_tokens > 0) {
      if (!usage.isEmpty()) usage += tx("，");
      usage += QStringLiteral("%1 tokens").arg(a.usage.video_tokens);
    }
    if (a.usage.reference_images > 0)
      usage += tx("%1%2 张参考图")
                   .arg(usage.isEmpty() ? QString() : tx("，"))
                   .arg(a.usage.reference_images);
    if (a.usage.web_searches > 0)
      usage += tx("%1联网搜索 %2 次")
                   .arg(usage.isEmpty() ? QString() : tx("，"))
                   .arg(a.usage.web_searches);
    if (!a.usage.empty())
      cost = a.cost ? format_money(a.cost->amount, a.cost->currency) : tx("无价格");
    QString images = a.usage.images > 0 ? QString::number(a.usage.images) : QString();
    QString tokens = a.usage.video_tokens > 0 ? QString::number(a.usage.video_tokens) : QString();
    QString amount = a.cost ? QString::number(a.cost->amount, 'g', 15) : QString();
    QString currency = a.cost ? a.cost->currency : QString();
    for (const QString& file : files) {
      row({file, mode, model, a.inputs.prompt, a.inputs.source,
           a.inputs.seed ? QString::number(*a.inputs.seed) : QString(), attempt_state_name(a.state),
           a.error, a.end, std::exchange(usage, QString()), std::exchange(cost, QString()),
           a.revised_prompt, a.inputs.prompt_template, a.inputs.template_values.join(u'；'),
           std::exchange(images, QString()), std::exchange(tokens, QString()),
           std::exchange(amount, QString()), std::exchange(currency, QString())});
    }
  }

  void finish() {
    if (!buffer_.empty()) flush_(buffer_);
    buffer_.clear();
  }

 private:
  void row(const QStringList& cells) {
    QStringList safe;
    for (const QString& c : cells) safe << csv_cell(mask_secrets(c, key_));
    buffer_ += safe.join(u',').toStdString();
    buffer_ += "\r\n";
    if (buffer_.size() > (size_t{1} << 20)) finish();
  }

  const QString key_;
  const std::function<void(const std::string&)> flush_;
  std::string buffer_;
  std::map<QString, std::pair<QString, QString>> runs_;  // run id -> mode, model
};

// Writes the whole file; returns how far into the journal it reaches.
qint64 rebuild(const QString& folder, const QString& key) {
  const QString final_path = QDir(folder).filePath(kResultsFileName);
  ResultFile out(folder);
  CsvRows rows(
      key, [&](const std::string& bytes) { out.write(bytes.data(), bytes.size(), final_path); });
  out.write("\xEF\xBB\xBF", 3, final_path);  // Excel reads the file as UTF-8 only with it
  rows.header();
  const JournalRead read =
      for_each_event(folder, 0, [&](const std::optional<JournalEvent>& e) { rows.add(e); });
  rows.finish();
  out.commit(final_path);
  return read.end;
}

// Appends the rows of the journal from `from` on; returns how far it reached.
qint64 append(const QString& folder, const QString& key, qint64 from) {
  const QString path = QDir(folder).filePath(kResultsFileName);
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  auto failure = [&](int error) {
    return ArkError(tx("无法写入文件：%1（%2）").arg(path, io_failure_reason(error)),
                    ErrorKind::Io);
  };
  if (fd < 0) throw failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw ArkError(tx("无法写入文件：%1（不是普通文件）").arg(path), ErrorKind::Io);
  CsvRows rows(key, [&](const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t wrote = ::write(fd, p, left);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) throw failure(errno);
      p += wrote;
      left -= static_cast<size_t>(wrote);
    }
  });
  const JournalRead read =
      for_each_event(folder, from, [&](const std::optional<JournalEvent>& e) { rows.add(e); });
  rows.finish();
  return read.end;
}

}  // namespace

bool csv_formula_like(const QString& text) {
  return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front());
}

QString csv_cell(const QString& raw) {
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
  for (const AttemptRecord& a : attempts) {
    JournalEvent e;
    e.type = journal_fields::line_type::kAttempt;
    e.attempt = a;
    rows.add(e);
  }
  rows.finish();
  return QByteArray::fromStdString(out);
}

void write_results_csv(const QString& folder, const QString& key) {
  rebuild(folder, key);
}

void update_results_csv(const QString& folder, const QString& key) {
  const QString path = QDir(folder).filePath(kResultsFileName);
  const JournalLock lock(folder);
  const std::optional<IndexPart> last = load_journal_index(folder).csv;
  const QByteArray tail = file_tail_check(path);
  // A file of another layout (fewer columns, from an earlier version) is
  // written anew rather than given rows of a different shape.
  const bool same_file = last && !tail.isEmpty() &&
                         journal_fields::str(last->state, "tail").toLatin1() == tail &&
                         journal_fields::num(last->state, "columns") == kCsvColumns;
  const qint64 end = same_file ? append(folder, key, last->offset) : rebuild(folder, key);
  const QByteArray written = file_tail_check(path);
  if (!written.isEmpty())
    save_journal_index(
        folder, std::nullopt,
        IndexPart{end, Json{{"tail", written.toStdString()}, {"columns", kCsvColumns}}}, &lock);
}

}  // namespace lumitrel
