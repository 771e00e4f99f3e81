// lumitrel-batch: one batch without a window, for cron, scripts and servers
// with no display. The same settings file, job intake, engine and journal as
// the window; the key from ARK_API_KEY or the window's credential store.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "batch/batch_options.h"
#include "catalogue/catalogue.h"
#include "catalogue/language.h"
#include "catalogue/model_table.h"
#include "catalogue/tx.h"
#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/http_session.h"
#include "client/log_text.h"
#include "engine/cost/estimate.h"
#include "engine/form/run_limits.h"
#include "engine/inputs/intake.h"
#include "engine/records/error_advice.h"
#include "engine/records/journal.h"
#include "engine/run/run_engine.h"
#include "settings/credential_store.h"
#include "settings/settings.h"

using namespace lumitrel;

namespace {

constexpr int kExitOk = 0, kExitFailures = 1, kExitUsage = 2, kExitInterrupted = 130;

std::atomic<int> g_interrupts{0};
// SIGTERM or SIGHUP: the run is abandoned at once; the exit code is 128 + it.
std::atomic<int> g_terminated_by{0};
// Whoever read the standard output has gone (`| head -n 1`).
std::atomic<bool> g_stdout_closed{false};
// Any of these signals: a request made before the run (the model check)
// gives up at once, as the run's own transfers do; a name server that never
// answers must not hold the program for its 30 s.
std::atomic<bool> g_cancel_waits{false};

extern "C" void on_signal(int sig) {
  g_cancel_waits = true;
  if (sig == SIGTERM || sig == SIGHUP) {
    g_terminated_by = sig;
  } else {
    g_interrupts.fetch_add(1);
  }
}

void write_out(FILE* stream, const QString& text);

// The lines on standard output follow docs/jsonl.md: each says its schema
// version, and the mode also as a word that no language changes.
void write_json_line(Json line) {
  line["schema"] = 1;
  if (const auto mode = line.find("mode"); mode != line.end() && mode->is_string()) {
    line["mode_id"] = mode_id(QString::fromStdString(mode->get<std::string>())).toStdString();
  }
  write_out(
      stdout,
      QString::fromStdString(line.dump(-1, ' ', false, Json::error_handler_t::replace)) + u'\n');
}

void write_out(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const size_t written =
      std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  const bool flushed = std::fflush(stream) == 0;
  if (stream == stdout && (written != static_cast<size_t>(bytes.size()) || !flushed))
    g_stdout_closed = true;
}

// A line of the run's log as it is written: stamped, without the key or control characters.
QString log_line(const QString& line, const QString& key) {
  return QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss] ")) +
         strip_controls(mask_secrets(line, key));
}

// What the engine tells a window, told to a terminal or a log file instead.
// The engine's messages run at once on whichever thread sends them, one at a
// time: there is no UI thread to hand them to.
class BatchHost : public EngineHost {
 public:
  BatchHost(QString key, Form& form, FILE* log, bool jsonl)
      : key_(std::move(key)),
        form_(form),
        log_(log),
        jsonl_(jsonl),
        terminal_(isatty(fileno(log)) != 0) {
    clock_.start();
  }

  void run(const UiTask& task) {
    const std::lock_guard lock(m_);
    task();
  }

  QString effectiveKey() override { return key_; }
  std::vector<Job> collectJobs(QStringList& notes) override { return collect_jobs(form_, &notes); }
  void saveSettings() override {}  // the settings file is the window's to write
  void appendLog(const QString& line) override {
    const std::lock_guard lock(m_);
    const QString stamped = log_line(line, key_);
    if (terminal_) {
      write_out(log_, QStringLiteral("\r\x1b[K") + stamped + u'\n');
      draw_bar();
    } else {
      write_out(log_, stamped + u'\n');
    }
  }
  void setProgress(qint64 done, qint64 total) override {
    const std::lock_guard lock(m_);
    done_ = done;
    total_ = std::max<qint64>(1, total);
    if (done == 0) clock_.restart();
    draw_bar();
  }
  void attemptFinished(const AttemptRecord& record) override {
    const std::lock_guard lock(m_);
    // A stop and an unknown outcome are no failures: each is counted as what it is.
    if (record.state == attempt_state::kSucceeded)
      ++succeeded_;
    else if (record.state == attempt_state::kStopped || record.state == attempt_state::kAbandoned)
      ++stopped_;
    else if (record.state == attempt_state::kUnknown)
      ++unknown_;
    else
      ++failed_;
    if (!jsonl_ && record.state == attempt_state::kSucceeded) {
      for (const QString& path : record.files) printResult(path);
    }
    if (jsonl_) {
      // The attempt's journal line, the key masked as the journal masks it.
      Json line = attempt_event(record);
      mask_json_strings(line, key_);
      write_json_line(line);
    }
    draw_bar();
  }
  // A joined story is a result too: its path, or its journal line.
  void storyJoined(const Json& journal_line) override {
    const std::lock_guard lock(m_);
    if (jsonl_) {
      Json line = journal_line;
      mask_json_strings(line, key_);
      write_json_line(line);
    } else {
      printResult(QString::fromStdString(journal_line.value("file", std::string())));
    }
    draw_bar();
  }
  void runRefused(const QString&) override {
    const std::lock_guard lock(m_);
    refused_ = true;
  }
  bool refused() {
    const std::lock_guard lock(m_);
    return refused_;
  }
  // The last JSON line: what the run used and what it cost.
  void runFinished(const RunSummary& summary) override {
    const std::lock_guard lock(m_);
    if (jsonl_) write_json_line(summary_event(summary));
  }
  void showImage(const QString&) override {}
  void showVideoPreview(const QString&) override {}
  // The window probes the site's models at start and sends the id the site
  // lists in place of a dated catalogue id; a batch asks once, before its run,
  // so that both send the same id for the same settings.
  std::map<QString, QString> modelStandIns(const QString& base_url) override {
    const QString site_form =
        normalize_model_for_site(form_.var_mode.text(), form_.var_model.text(), base_url).toLower();
    std::map<QString, QString> none;
    // A custom endpoint has nothing to stand in for it: no request.
    if (!catalogue_site_forms(base_url).contains(site_form)) return none;
    QStringList ids;
    try {
      ArkMediaClient client(key_, base_url, 120, &g_cancel_waits);
      ids = collect_model_ids_from_models_resp(client.list_models());
    } catch (const std::exception& e) {
      appendLog(tx("可用模型检查失败：%1（部分站点可能未开放 /models，可直接尝试生成）")
                    .arg(explain_failure(error_message(e)).line));
      return none;
    }
    std::map<QString, QString> stand_ins = catalogue_stand_ins(ids, base_url);
    {
      const std::lock_guard lock(m_);
      unlisted_ = catalogue_unlisted(ids, base_url);
    }
    if (auto it = stand_ins.find(site_form); it != stand_ins.end()) {
      appendLog(tx("提示：站点未列出 %1，将使用其列出的同版本模型 %2").arg(it->first, it->second));
    }
    return stand_ins;
  }

  QStringList modelsUnlisted(const QString& /*base_url*/) override {
    const std::lock_guard lock(m_);
    return unlisted_;
  }

  // The bar goes before the program exits, so the shell prompt starts clean.
  void end_bar() {
    const std::lock_guard lock(m_);
    if (terminal_ && bar_shown_) write_out(log_, QStringLiteral("\r\x1b[K"));
    bar_shown_ = false;
  }
  FILE* log() const { return log_; }
  void set_log(FILE* log) {
    const std::lock_guard lock(m_);
    log_ = log;
    terminal_ = isatty(fileno(log)) != 0;
  }
  qint64 succeeded() const { return succeeded_; }
  qint64 failed() const { return failed_; }
  qint64 stopped() const { return stopped_; }
  qint64 unknown() const { return unknown_; }
  qint64 done() const { return done_; }
  qint64 total() const { return total_; }

 private:
  // A result's path under the output folder as the user named it (a record
  // holds paths; only the name is kept), over the bar on a terminal.
  void printResult(const QString& path) {
    const QDir folder(output_folder(form_.var_outdir.text()));
    const QString clear =
        terminal_ && isatty(fileno(stdout)) != 0 ? QStringLiteral("\r\x1b[K") : QString();
    write_out(stdout, clear + strip_controls(folder.filePath(QFileInfo(path).fileName())) + u'\n');
  }
  void draw_bar() {
    if (!terminal_ || total_ <= 0) return;
    constexpr int kWidth = 24;
    const int filled = static_cast<int>(kWidth * std::min<qint64>(done_, total_) / total_);
    QString text = QStringLiteral("[%1%2] %3/%4")
                       .arg(QString(filled, u'#'), QString(kWidth - filled, u'-'))
                       .arg(done_)
                       .arg(total_);
    if (failed_ > 0) text += tx(" 失败 %1").arg(failed_);
    const double minutes = static_cast<double>(clock_.elapsed()) / 60000.0;
    if (done_ > 0 && minutes > 0) {
      text += tx(" · %1 个/分").arg(static_cast<double>(done_) / minutes, 0, 'f', 1);
      if (done_ < total_) {
        const double per =
            static_cast<double>(clock_.elapsed()) / 1000.0 / static_cast<double>(done_);
        text += tx(" · 剩余约 ") +
                duration_text(std::llround(per * static_cast<double>(total_ - done_)));
      }
    }
    write_out(log_, QStringLiteral("\r\x1b[K") + text);
    bar_shown_ = true;
  }

  std::recursive_mutex m_;
  QString key_;
  Form& form_;
  FILE* log_;
  bool jsonl_, terminal_;
  bool bar_shown_ = false;
  qint64 done_ = 0, total_ = 0, succeeded_ = 0, failed_ = 0, stopped_ = 0, unknown_ = 0;
  bool refused_ = false;
  QStringList unlisted_;  // what the model check found missing from the site's list
  QElapsedTimer clock_;
};

int usage_error(const QString& message) {
  write_out(stderr, tx("lumitrel-batch：") + message + tx("（--help 查看全部选项）\n"));
  return kExitUsage;
}

// The settings file, then the options over it. Empty when the run cannot
// begin; the reason has gone to stderr.
std::optional<QStringList> load_form(const BatchOptions& options, Form& form) {
  Json settings = Json::object();
  if (!options.settings_file.isEmpty()) {
    std::optional<Json> read = read_settings_file(options.settings_file);
    if (!read) {
      usage_error(tx("--settings 无法读取设置文件（不存在、不是普通文件或不是 JSON 对象）：") +
                  options.settings_file);
      return std::nullopt;
    }
    settings = std::move(*read);
  } else {
    QString note;
    settings = load_settings(&note);
    if (!note.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(note));
  }
  // The model table first: the settings' model and the checks read it.
  const QString models_line = load_user_models(models_path());
  apply_settings(settings, form);
  QStringList notes;
  if (!models_line.isEmpty()) notes << models_line;
  try {
    notes += apply_batch_options(options, form);
  } catch (const ArkError& e) {
    usage_error(e.message());
    return std::nullopt;
  }
  try {
    make_dirs(output_folder(form.var_outdir.text()));
  } catch (const std::exception& e) {
    usage_error(QStringLiteral("--out ") + error_message(e));
    return std::nullopt;
  }
  return notes;
}

// ARK_API_KEY, else the window's credential store; empty when there is none
// to send (the reason has gone to stderr).
QString read_key() {
  QString key = qEnvironmentVariable("ARK_API_KEY").trimmed();
  if (key.isEmpty()) {
    KeychainStore store;
    if (!store.available()) {
      // Where the window keeps the key cannot be asked: say so, not that there is none.
      const QString reason = store.unreachable_reason();
      usage_error((reason.isEmpty()
                       ? tx("没有 API Key：未能连接系统凭据存储，读不到窗口中保存的 Key")
                       : tx("没有 API Key：未能连接系统凭据存储（%1），读不到窗口中保存的 Key")
                             .arg(reason)) +
                  tx("；请设置环境变量 ARK_API_KEY"));
      return QString();
    }
    key = store.read(APP_VENDOR, APP_KEY_NAME).value_or(QString()).trimmed();
  }
  if (key.isEmpty()) {
    usage_error(tx("没有 API Key：请设置环境变量 ARK_API_KEY，或先在 Lumitrel 窗口中保存 Key"));
    return QString();
  }
  if (key_has_hidden_characters(key)) {
    usage_error(kKeyHiddenCharacters);
    return QString();
  }
  return key;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A reader that went away is seen as a failed write, not as a death.
  signal(SIGPIPE, SIG_IGN);
}

// Until the worker ends: one Ctrl+C stops, a second or SIGTERM/SIGHUP
// abandons, a closed stdout stops.
void watch_run(RunEngine& engine, BatchHost& host) {
  int interrupts_seen = 0;
  bool abandoned = false, stopped = false;
  while (engine.running()) {
    const int interrupts = g_interrupts.load();
    const int terminated_by = g_terminated_by.load();
    if (!abandoned && (terminated_by != 0 || interrupts >= 2)) {
      host.appendLog(tx("立即放弃：中止进行中的传输，不留半成品文件"));
      engine.abandon(terminated_by == SIGHUP    ? QStringLiteral("SIGHUP")
                     : terminated_by == SIGTERM ? QStringLiteral("SIGTERM")
                                                : QStringLiteral("SIGINT"));
      abandoned = true;
    } else if (interrupts == 1 && interrupts_seen == 0 && !stopped) {
      engine.stop(QStringLiteral("SIGINT"));
      stopped = true;
      host.appendLog(tx("不再开始新的尝试，等待进行中的尝试结束（再按一次 Ctrl+C 立即放弃）"));
    } else if (g_stdout_closed && !stopped && !abandoned) {
      // What was done is saved as for one Ctrl+C; the note goes where it can be read.
      engine.stop(QStringLiteral("stdout closed"));
      stopped = true;
      host.appendLog(tx("标准输出已关闭：不再开始新的尝试，等待进行中的尝试结束"));
    }
    interrupts_seen = interrupts;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard input (`<&-`) gets /dev/null in its place before
  // anything is opened: a file the program opens would otherwise take
  // descriptor 0 and be read as the list that `-` asks for.
  if (fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF) {
    const int fd = open("/dev/null", O_RDONLY);
    if (fd > STDIN_FILENO) close(fd);
  }
  // The transfer library starts once, before any thread can use it.
  init_network();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("lumitrel-batch"));
  QCoreApplication::setApplicationVersion(QStringLiteral(LUMITREL_VERSION));

  BatchOptions options;
  try {
    install_language(app, batch_language(QCoreApplication::arguments().mid(1)));
    options = parse_batch_options(QCoreApplication::arguments().mid(1));
  } catch (const ArkError& e) {
    return usage_error(e.message());
  }
  if (options.help) {
    write_out(stdout, batch_help_text());
    return kExitOk;
  }
  if (!options.completion.isEmpty()) {
    write_out(stdout, batch_completion(options.completion));
    return kExitOk;
  }
  if (options.man_page) {
    write_out(stdout, batch_man_page(QStringLiteral(LUMITREL_VERSION)));
    return kExitOk;
  }
  if (options.version) {
    write_out(stdout, QStringLiteral("lumitrel-batch %1\n").arg(QStringLiteral(LUMITREL_VERSION)));
    return kExitOk;
  }

  Form form;
  const std::optional<QStringList> notes = load_form(options, form);
  if (!notes) return kExitUsage;
  if (options.estimate) {
    // Sends nothing, and needs no key.
    const LoadedPrices prices = load_prices(prices_path());
    if (!prices.error.isEmpty()) write_out(stderr, prices.error + u'\n');
    // A table the run would refuse is refused as the run refuses it, and priced not at all.
    if (const QString refusal = table_refusal(form); !refusal.isEmpty()) {
      write_out(stderr, log_line(tx("参数错误") + tx("：") + refusal, QString()) + u'\n');
      return kExitUsage;
    }
    const RunEstimate e = estimate_run(form, prices.table);
    if (!e.error.isEmpty()) return usage_error(e.error);
    write_out(stdout, estimate_text(e) + u'\n');
    // The run's own checks, so that the estimate exits as the run would.
    if (const QString refusal = form_refusal(form); !refusal.isEmpty()) return usage_error(refusal);
    const QString over = over_budget_text(e, parse_max_cost(form.var_max_cost.text()).value_or(0));
    if (!over.isEmpty()) return usage_error(tx("费用上限：本次任务预计费用%1。未开始。").arg(over));
    return kExitOk;
  }

  const QString key = read_key();
  if (key.isEmpty()) return kExitUsage;

  install_signal_handlers();

  // The log on standard error, data on standard output: the JSON lines, or
  // else each result's path, so that `> run.log` keeps the terminal's view
  // and `| xargs` gets the files.
  FILE* log = stderr;
  BatchHost host(key, form, log, options.jsonl);
  EngineOptions engine_options;
  engine_options.prices_path = prices_path();
  engine_options.stop_after_drafts = options.stop_after_drafts;
  RunEngine engine(
      host, form, [&host](UiTask task) { host.run(task); }, engine_options);
  for (const QString& note : *notes) host.appendLog(note);
  // As the window does at start: tasks a crash left on the service are named.
  if (!options.recover) engine.announcePendingTasks(form.var_outdir.text(), key);
  const RunStart started = options.recover         ? engine.startRecovery()
                           : options.retry_failed  ? engine.startRetry()
                           : options.finish_drafts ? engine.startFinishDrafts()
                                                   : engine.start();
  if (!started.started) {
    host.appendLog(started.title + tx("：") + started.text);
    host.end_bar();
    // Nothing to fetch or retry is no failure; anything else is refused input.
    return started.kind == BoxKind::Info ? kExitOk : kExitUsage;
  }

  watch_run(engine, host);
  host.end_bar();
  const QString ended = host.stopped() == 0 && host.unknown() == 0
                            ? tx("结束：成功 %1，失败 %2，共 %3")
                                  .arg(host.succeeded())
                                  .arg(host.failed())
                                  .arg(host.total())
                            : tx("结束：成功 %1，失败 %2，已停止 %3，结果未知 %4，共 %5")
                                  .arg(host.succeeded())
                                  .arg(host.failed())
                                  .arg(host.stopped())
                                  .arg(host.unknown())
                                  .arg(host.total());
  write_out(host.log(),
            QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss] ")) +
                ended + u'\n');
  if (g_terminated_by != 0) return 128 + g_terminated_by;
  if (g_interrupts.load() > 0) return kExitInterrupted;
  if (host.refused()) return kExitUsage;  // refused input, nothing sent
  if (host.failed() > 0 || host.succeeded() < host.total()) return kExitFailures;
  return kExitOk;
}
