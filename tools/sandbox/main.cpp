// lumitrel-sandbox: a local stand-in for the Ark API on 127.0.0.1, so that
// Lumitrel can be tried without an account: real images drawn per request,
// video tasks that move through their statuses, result files on a second
// port (another origin, as the service's storage host is), and trigger words
// that show what failures look like.
#include <httplib.h>
#include <signal.h>

#include <QBuffer>
#include <QColor>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "catalogue/language.h"
#include "catalogue/tx.h"
#include "sandbox_options.h"
#include "service_rules.h"

using Json = nlohmann::ordered_json;

namespace {

// One video task as the sandbox remembers it. Nearly everything is settled when the task is
// created; afterwards just `started` and `cancelled` change. No status is stored and no timer
// runs: status_of() works the status out from `started` and the clock each time someone asks.
struct Task {
  std::string id, model, prompt;
  // Orders the queue and the task list. Being steady, it does not jump when the computer's date is
  // set, so the order of tasks holds.
  double created = 0;        // seconds on a steady clock
  long long created_at = 0;  // … and since 1970, as the service lists it
  double started = -1;       // when it left the queue; -1 while it waits for a slot
  bool fail = false;
  // Chosen at creation but shown only once the task's time is up, so a client sees such a task
  // queued and running before it fails.
  std::string fail_code, fail_message;  // a failure once it runs; empty: the usual one
  bool slow = false;
  long long seed = 11;
  bool audio = false;
  std::string resolution = "720p", ratio = "16:9";
  long long duration = 5;
  bool flex = false;
  bool cancelled = false;
  bool draft = false;       // a 480p draft a final may be made from
  bool last_frame = false;  // "return_last_frame"
  std::string revised_prompt;
  double input_seconds = 0;  // reference video the service reads, billed beside the output
};

// Billed tokens as the service counts them: width × height / 1024 a frame,
// 24 frames a second of output and reference video, and one frame more.
long long video_tokens(const Task& t) {
  // The resolution names the short side of the picture; a name not listed here counts as 720. The
  // long side follows from the ratio below, so "9:16" swaps the roles and makes the height the
  // long side.
  const int p = t.resolution == "480p"    ? 480
                : t.resolution == "1080p" ? 1080
                : t.resolution == "4k"    ? 2160
                                          : 720;
  int w = 16, h = 9;
  // Both numbers must be read and be positive, which also keeps the divisions below from dividing
  // by zero. A half-read text may already have changed w, so both are set again.
  if (std::sscanf(t.ratio.c_str(), "%d:%d", &w, &h) != 2 || w <= 0 || h <= 0) w = 16, h = 9;
  // The long side is rounded to an even number of pixels: 480p at 16:9 gives 480 * 16 / 9 = 853,
  // and (853 + 1) / 2 * 2 = 854. An even result such as 1280 stays as it is.
  const long long width = w >= h ? (static_cast<long long>(p) * w / h + 1) / 2 * 2 : p;
  const long long height = w >= h ? p : (static_cast<long long>(p) * h / w + 1) / 2 * 2;
  const long long frames = 24 * (t.duration + static_cast<long long>(t.input_seconds)) + 1;
  // Worked through for 5 s of 720p at 16:9 without reference video: 1280 × 720 pixels, 24 * 5 + 1
  // = 121 frames, 111513600 / 1024 = 108900 tokens. The division comes last, so only the final
  // result is rounded down.
  return width * height * frames / 1024;
}

// Declared here because Sandbox calls it and its body stands after the class; the default
// arguments belong to this declaration alone. Passing `last_frame` does more than ask for the
// picture: it also selects the larger, tinted 640x360 source.
QByteArray make_clip(int seconds, bool audio_only, QByteArray* last_frame = nullptr, int hue = 0);

// The seconds of a clip the sandbox serves ("…/files/ref-6s.mp4"), or -1 for any other link.
double served_clip_seconds(const std::string& url) {
  // Anchored at the end only, so the host and port of the link are not looked at.
  // "…/files/ref-6s.mp4" gives 6 and "…/files/ref-12s.m4a" gives 12, while "ref-120s.mp4" gives
  // -1, since at most two digits may stand before the "s".
  static const QRegularExpression clip(QStringLiteral("/files/ref-(\\d{1,2})s\\.(mp4|m4a)$"));
  const auto m = clip.match(QString::fromStdString(url));
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// A missing key and a value of another type both count as false: the string "true" or the number 1
// does not switch an option on.
bool flag(const Json& body, const char* key) {
  return body.contains(key) && body[key].is_boolean() && body[key].get<bool>();
}

// Seconds since a starting point that means nothing by itself: compare these values with each
// other, never with a date. Where an answer needs a date, the code asks QDateTime instead.
double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string request_id() {
  // Fourteen digits of local time, then six random ones; the upper bound is exclusive, so they run
  // from 100000 to 999998. The same text ends error messages and forms part of task ids and image
  // file names.
  return QStringLiteral("%1%2")
      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
      .arg(QRandomGenerator::global()->bounded(100000, 999999))
      .toStdString();
}

// Fills in the response and nothing more: the caller still has to return. The refused_by_…
// helpers, the two over_…_quota/limit checks and authorised() build on this, but mind their
// results: a refusal is true from refused_by_… and false from authorised(), and over_image_limit()
// leaves the answer to its caller.
void error(httplib::Response& res, int status, const std::string& code, const std::string& message,
           const std::string& type, const std::string& param = "") {
  res.status = status;
  Json body = {{"error",
                {{"code", code},
                 {"message", message + " Request id: " + request_id()},
                 {"param", param},
                 {"type", type}}}};
  res.set_content(body.dump(), "application/json");
}

// The service's limits, as the sandbox imitates them (0: no limit).
struct Limits {
  std::string request_log;  // every task created is written here as a JSON line; empty: none
  double latency_s = 0;     // service time of an image request
  // With 0 a task is started the moment it is created, and start_queued_tasks() has nothing to do.
  int max_running = 0;      // running tasks; more wait as "queued"
  int ipm = 0;              // image requests in a sliding minute
  // Taken out of the site's list by the constructor of Sandbox. The plan's own list is not
  // filtered by it.
  std::vector<std::string> unlisted;  // ids the site no longer serves: off /models, answered 404
  // The subscription plan (under /api/plan/v3): creations allowed in a window
  // of its "5 hours" (0: no quota), and that window's real length.
  int plan_quota = 0;
  // A fixed window rather than a sliding one: it opens with the first creation counted and closes
  // as a whole after this many seconds.
  double plan_window_s = 5 * 3600;
};

// Where the subscription plan's endpoint is served, beside the site's own.
const std::string kPlanBase = "/api/plan/v3";

// Two HTTP servers and the state their handlers share. Handlers run at the same time on pool
// threads, so tasks, stored files, counters and seen prompts are touched under m_. That mutex is
// not recursive: store(), flaky_first_time(), over_plan_quota() and over_image_limit() take it
// themselves and must not be called by code already holding it. Call start() once and, if it
// succeeded, stop() before the object goes.
class Sandbox {
 public:
  // `mp4` is the result of each finished task that did not ask for its last frame, and the
  // substitute when a clip cannot be made for one that did.
  Sandbox(double task_seconds, QByteArray mp4, Limits limits = {})
      : task_seconds_(task_seconds), mp4_(std::move(mp4)), limits_(limits) {
    // Enough threads that every client connection of a busy run is served.
    api_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // httplib gives a thread to a connection, not to a request, so an idle kept-alive connection
    // still occupies one. The pools are separate for a further reason: source_size() makes an API
    // handler wait for the files server, which must have threads left to answer it.
    files_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // An answer goes out in two writes (headers, then body): with Nagle's rule
    // the second waits for the client's delayed ACK of the first, some 40 ms
    // on every request of a reused connection, a service time of the
    // sandbox's own that no --latency asked for.
    api_.set_tcp_nodelay(true);
    files_.set_tcp_nodelay(true);
    // Filled before a server thread exists and not changed afterwards, which is why the handlers
    // read it without a lock.
    for (const std::string& id : sandbox::listed_model_ids()) {
      if (std::find(limits_.unlisted.begin(), limits_.unlisted.end(), id) == limits_.unlisted.end())
        known_models_.push_back(id);
    }
  }

  bool start(int api_port, int files_port) {
    // A positive port is taken as asked or not at all (-1); 0 or less lets the system choose a
    // free one. Both ports are bound before anything listens, so their real numbers are known when
    // the first link to a result file is built.
    files_port_ = files_port > 0 ? (files_.bind_to_port("127.0.0.1", files_port) ? files_port : -1)
                                 : files_.bind_to_any_port("127.0.0.1");
    api_port_ = api_port > 0 ? (api_.bind_to_port("127.0.0.1", api_port) ? api_port : -1)
                             : api_.bind_to_any_port("127.0.0.1");
    // No thread has been started at this point, so a caller told false has nothing to stop.
    if (files_port_ <= 0 || api_port_ <= 0) return false;
    // Registered before the servers listen: the handler tables are not meant to change while
    // requests are being matched against them.
    routes();
    threads_.emplace_back([this] { files_.listen_after_bind(); });
    threads_.emplace_back([this] { api_.listen_after_bind(); });
    return true;
  }
  // Stopping makes both listen calls return, and the joins then wait for them, handlers still at
  // work included; a "#slow" image request can hold this up for its eight seconds. Without the
  // joins, destroying a running std::thread would end the program abruptly.
  void stop() {
    api_.stop();
    files_.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  int api_port() const { return api_port_; }
  int files_port() const { return files_port_; }

 private:
  // Links carry the files port, not the API port, and are valid only once start() has bound it.
  std::string files_origin() const { return "http://127.0.0.1:" + std::to_string(files_port_); }

  // Queued tasks take the slots that finished tasks left, oldest first. Caller holds m_.
  void start_queued_tasks() {
    // Nothing calls this on a schedule: creating, reading, listing and deleting tasks each call it
    // first, and the queue moves only then. Without a limit, tasks got their start time at
    // creation and none is waiting.
    if (limits_.max_running <= 0) return;
    const double now = now_s();
    int running = 0;
    for (const auto& [id, t] : tasks_) {
      // A slot is held for the task's whole span, including the first third, which status_of()
      // still reports as "queued". With 10 task seconds that is 10 s, or 40 s for a "#slow" task.
      // Cancelling frees the slot at once.
      if (!t.cancelled && t.started >= 0 && now - t.started < task_seconds_ * (t.slow ? 4 : 1))
        ++running;
    }
    while (running < limits_.max_running) {
      Task* oldest = nullptr;
      for (auto& [id, t] : tasks_) {
        // `started` below zero marks a task still waiting. The comparison is strict, so of two
        // tasks created at the same instant the one with the smaller id goes first, as the map is
        // walked in that order.
        if (!t.cancelled && t.started < 0 && (!oldest || t.created < oldest->created)) oldest = &t;
      }
      if (!oldest) break;
      // The task's clock begins at the request that found the slot free. If a slot fell free at
      // second 10 and the next request comes at second 25, the task starts at 25.
      oldest->started = now;
      ++running;
    }
  }

  // The task a request's path names, its queue moved on; nothing (and a 404
  // answered) when there is none. Caller holds m_.
  Task* task_of(const httplib::Request& req, httplib::Response& res) {
    // Moving the queue on first makes the status read afterwards current. The pointer returned
    // leads into tasks_, so it is good only while m_ is held and the entry is not erased; a
    // handler that needs the task for longer copies it.
    start_queued_tasks();
    auto it = tasks_.find(req.matches[1]);
    if (it == tasks_.end()) {
      error(res, 404, "ResourceNotFound", "The specified task does not exist.", "NotFound");
      return nullptr;
    }
    return &it->second;
  }

  // "queued", "running", "cancelled", or "done" (succeeded or failed, as the task says).
  std::string status_of(const Task& t) const {
    // With 9 task seconds a started task is "queued" until 3 s, "running" until 9 s and "done"
    // after that; "#slow" stretches this to 12 and 36 s. With 0 task seconds it is done at once.
    // Only the given task and the clock are read, so this works on a copy without the lock.
    if (t.cancelled) return "cancelled";
    if (t.started < 0) return "queued";
    const double age = now_s() - t.started;
    const double span = task_seconds_ * (t.slow ? 4 : 1);
    return age < span / 3 ? "queued" : age < span ? "running" : "done";
  }

  // The offline tier as the service takes it: a known tier, an expiry within its bounds.
  static bool refused_by_tier(const Json& body, httplib::Response& res) {
    // An absent member is fine; a present one must be a string and one of the two names. The type
    // is tested first, so that a number or null is refused here like an unknown name.
    if (body.contains("service_tier")) {
      const Json& tier = body["service_tier"];
      if (!tier.is_string() || (tier != "default" && tier != "flex")) {
        error(res, 400, "InvalidParameter",
              "The parameter `service_tier` specified in the request is not valid.", "BadRequest",
              "service_tier");
        return true;
      }
    }
    if (body.contains("execution_expires_after")) {
      const Json& s = body["execution_expires_after"];
      // Both ends are allowed: 3600 and 259200 pass, 3599 is refused. The string "7200" is refused
      // too, since only a JSON integer counts; that test comes first because reading a number out
      // of a string would throw.
      if (!s.is_number_integer() || s.get<long long>() < 3600 || s.get<long long>() > 259200) {
        error(res, 400, "InvalidParameter",
              "The parameter `execution_expires_after` specified in the request is not valid: "
              "it must be between 3600 and 259200.",
              "BadRequest", "execution_expires_after");
        return true;
      }
    }
    return false;
  }

  // True when this image request is one too many for the sliding minute.
  bool over_image_limit() {
    if (limits_.ipm <= 0) return false;
    std::lock_guard lock(m_);
    // Read after the lock is taken, so times enter the deque in order and the oldest one is at its
    // front.
    const double now = now_s();
    while (!image_times_.empty() && now - image_times_.front() >= 60.0) image_times_.pop_front();
    // A refused request is not recorded, so trying again does not prolong the wait. With a limit
    // of 2 and requests at 0 and 10 s, one at 30 s is refused; at 60 s the first has left the
    // window and a request passes.
    if (static_cast<int>(image_times_.size()) >= limits_.ipm) return true;
    image_times_.push_back(now);
    return false;
  }

  // Every API request carries a key of at least 20 characters.
  bool authorised(const httplib::Request& req, httplib::Response& res) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // rfind(prefix, 0) looks only at the start of the header. Its result must be tested first: a
    // header shorter than the prefix would make the unsigned subtraction wrap round to a huge
    // length. Just the length of the key is checked, not its value.
    if (auth.rfind(prefix, 0) != 0 || auth.size() - prefix.size() < 20) {
      error(res, 401, "AuthenticationError", "The API key in the request is missing or invalid.",
            "Unauthorized");
      return false;
    }
    return true;
  }

  static bool plan_request(const httplib::Request& req) {
    // The handlers are registered once for each base and do not carry the base with them, so the
    // path is how they tell the plan from the site.
    return req.path.rfind(kPlanBase, 0) == 0;
  }

  // The plan serves its own names only; the site, only its own.
  bool known_model(const std::string& model, const httplib::Request& req) const {
    // An id of one list is therefore answered with 404 under the other base, unless it stands in
    // both.
    const std::vector<std::string>& ids =
        plan_request(req) ? sandbox::plan_model_ids() : known_models_;
    return std::find(ids.begin(), ids.end(), model) != ids.end();
  }

  // A creation on the plan counted against its quota; once that is used up,
  // refused until the window that began with its first creation ends,
  // naming the window and when it reopens.
  bool over_plan_quota(const httplib::Request& req, httplib::Response& res) {
    // Image and video creations share the one count. With a quota of 2 and a window of 10 s,
    // creations at 0 and 4 s pass, one at 6 s is refused, and one at 10 s opens a new window as
    // its first. A refused creation is not counted.
    if (!plan_request(req) || limits_.plan_quota <= 0) return false;
    std::lock_guard lock(m_);
    const double now = now_s();
    // A negative start means that no window has been opened yet. An expired window is not renewed
    // on its own; the next creation opens one, however much later it comes.
    if (plan_window_start_ < 0 || now >= plan_window_start_ + limits_.plan_window_s) {
      plan_window_start_ = now;
      plan_used_ = 0;
    }
    if (plan_used_ < limits_.plan_quota) {
      ++plan_used_;
      return false;
    }
    // The steady clock has no date, so the time left is measured on it and then added to the
    // present UTC time. Rounding up keeps a remainder of less than a millisecond from being
    // dropped.
    const qint64 left_ms =
        static_cast<qint64>(std::ceil((plan_window_start_ + limits_.plan_window_s - now) * 1000));
    const std::string reopens =
        QDateTime::currentDateTimeUtc().addMSecs(left_ms).toString(Qt::ISODate).toStdString();
    error(res, 429, "QuotaExceeded",
          "You have exceeded the 5-hour usage quota of your plan. It resets at " + reopens + ".",
          "TooManyRequests");
    return true;
  }

  // "#flaky": the first request with this prompt fails, later ones succeed, as
  // a passing fault of the service does.
  bool flaky_first_time(const std::string& prompt) {
    if (prompt.find("#flaky") == std::string::npos) return false;
    std::lock_guard lock(m_);
    // insert() reports whether the text was new, which makes asking and remembering one step under
    // one lock. The whole prompt is the key, so "cat #flaky" and "dog #flaky" each fail once, and
    // image and video requests share the memory.
    return flaky_seen_.insert(prompt).second;
  }

  // A created task's request, for whoever tries a program against the
  // sandbox: inline images are logged as the SHA-256 of their bytes.
  void log_request(Json body, const std::string& id) {
    // The body comes by value because the images in it are rewritten below; the caller's request
    // stays whole.
    if (limits_.request_log.empty()) return;
    // A std::function rather than a plain lambda, since it has to call itself for nested objects
    // and arrays.
    std::function<void(Json&)> shorten = [&](Json& v) {
      if (v.is_object() || v.is_array()) {
        for (auto& item : v) shorten(item);
      } else if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        // The marker is eight characters long, hence comma + 8 for the start of the data. Strings
        // that do not begin with "data:", ordinary links among them, are logged unchanged.
        const auto comma = text.find(";base64,");
        if (text.rfind("data:", 0) == 0 && comma != std::string::npos) {
          const QByteArray bytes =
              QByteArray::fromBase64(QByteArray::fromStdString(text.substr(comma + 8)));
          // `text` refers to the string inside v and ends with this assignment, so the bytes have
          // to be decoded before it.
          v = "sha256:" +
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
        }
      }
    };
    shorten(body);
    const std::string line = Json{{"id", id}, {"request", body}}.dump() + "\n";
    // A mutex of its own keeps lines of simultaneous creations from mixing without holding up
    // other requests while the disk is written. The file is opened for appending and closed each
    // time, so earlier lines stay and a finished line can be read at once. When it cannot be
    // opened, the request goes on unlogged.
    std::lock_guard lock(log_m_);
    if (FILE* f = std::fopen(limits_.request_log.c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }

  // Trigger words: "#sensitive" and "#ratelimit" refuse at once, "#slow" answers slowly.
  bool refused_by_trigger(const std::string& prompt, httplib::Response& res) {
    // Words are found anywhere in the prompt, and with several of them the first match in code
    // order decides: "#sensitive", then the table from top to bottom, then "#ratelimit". "#slow",
    // "#fail", "#flaky" and "#revise" are not refusals and are read by the creation handlers.
    if (prompt.find("#sensitive") != std::string::npos) {
      error(res, 400, "InputTextSensitiveContentDetected",
            "The request failed because the input text may contain sensitive information.",
            "BadRequest");
      return true;
    }
    // The codes the service added since, each on a word of its own.
    struct Trigger {
      const char* word;
      int status;
      const char* code;
      const char* message;
      const char* type;
    };
    static const Trigger later[] = {
        {"#taskmismatch", 400, "InvalidParameter.TaskTypeMismatch",
         "The task type does not match the content of the request.", "BadRequest"},
        {"#privacy", 400, "InputImageSensitiveContentDetected.PrivacyInformation",
         "The request failed because the input image may contain a real person.", "BadRequest"},
        {"#burst", 429, "RequestBurstTooFast",
         "The request rate rose too fast. Please slow down your requests.", "TooManyRequests"},
        {"#inflight", 429, "InflightBatchsizeExceeded",
         "Too many requests are in flight for your account.", "TooManyRequests"},
        {"#overdue", 403, "AccountOverdueError", "Your account has an overdue payment.",
         "Forbidden"},
        {"#notopen", 403, "OperationDenied.ServiceNotOpen",
         "The service is not activated for your account.", "Forbidden"},
        {"#quota5h", 429, "QuotaExceeded",
         "You have exceeded your 5-hour usage quota for this model.", "TooManyRequests"},
    };
    for (const Trigger& t : later) {
      if (prompt.find(t.word) != std::string::npos) {
        error(res, t.status, t.code, t.message, t.type);
        return true;
      }
    }
    if (prompt.find("#ratelimit") != std::string::npos) {
      error(res, 429, "ModelAccountIpmRateLimitExceeded",
            "The request has exceeded the images per minute (IPM) rate limit of the model.",
            "TooManyRequests");
      return true;
    }
    return false;
  }

  // Durations, ratios, resolutions and audio the model refuses, answered as the service does.
  bool refused_by_video_rules(const std::string& model, const Json& body, httplib::Response& res) {
    // Checks run from single members to combinations, and the first one that fails gives the
    // answer. The caller must have made sure that "content" is an array. A model without rules, or
    // one for images, is let through unchecked.
    const sandbox::ServiceModel* rules = sandbox::service_model(model);
    if (!rules || !rules->video) return false;
    // Brings a member to text, so that a duration of 5 and of "5" are judged alike. Absent gives
    // nothing and skips the check; another type, such as 5.5 or null, becomes "?" and is left to
    // the rule functions.
    auto text = [&](const char* key) -> std::optional<std::string> {
      if (!body.contains(key)) return std::nullopt;
      const Json& v = body[key];
      if (v.is_string()) return v.get<std::string>();
      if (v.is_number_integer()) return std::to_string(v.get<long long>());
      return std::string("?");
    };
    // Hands its condition back and answers only when that is true, so it can stand at the end of
    // an && chain without writing an error for an accepted value.
    auto refuse = [&](const char* key, bool refused) {
      if (!refused) return false;
      error(res, 400, "InvalidParameter",
            std::string("The parameter `") + key + "` specified in the request is not valid for " +
                model + ".",
            "BadRequest", key);
      return true;
    };
    const Json& type_member =
        body.contains("omni_reference_task_type") ? body["omni_reference_task_type"] : Json();
    const std::string asked_type = type_member.is_string() ? type_member.get<std::string>() : "";
    // An edit keeps its source's length: -1, which the model otherwise refuses.
    const bool edit_length = rules->omni && asked_type == "edit";
    // For an edit on an omni model, -1 passes by the duration check; another length is still held
    // to the model's list. failure_after_acceptance() is the counterpart: there, on models with
    // adaptive frames, an edit with a length other than -1 fails later.
    if (auto d = text("duration"); d && !(edit_length && *d == "-1") &&
                                   refuse("duration", !sandbox::duration_accepted(*rules, *d)))
      return true;
    if (auto r = text("ratio"); r && refuse("ratio", !sandbox::ratio_accepted(*r))) return true;
    if (auto r = text("resolution");
        r && refuse("resolution", !sandbox::resolution_accepted(*rules, *r)))
      return true;
    // Only a true value is refused: asking a silent model for no sound is fine.
    if (flag(body, "generate_audio") && !rules->audio) return refuse("generate_audio", true);
    auto unsupported = [&](const char* key) {
      error(res, 400, "InvalidParameter.UnsupportedParameter",
            std::string("The parameter `") + key + "` is not supported by " + model + ".",
            "BadRequest", key);
      return true;
    };
    if (body.contains("priority")) {
      // Support is looked at before the value, so a model without priorities answers "not
      // supported" whatever number was sent. Where it is supported, the integers 0 to 9 pass.
      if (!rules->priority) return unsupported("priority");
      const Json& p = body["priority"];
      if (!p.is_number_integer() || p.get<long long>() < 0 || p.get<long long>() > 9)
        return refuse("priority", true);
    }
    if (body.contains("draft") && flag(body, "draft") && !rules->drafts)
      return unsupported("draft");
    // Reference clips, sources to edit or extend, and a draft to finish.
    int videos = 0, audios = 0, drafts = 0;
    // clip_seconds adds up video and audio clips together; source_seconds is the length of the
    // first video, with -1 for unknown. Both know only the clips that served_clip_seconds()
    // recognises.
    double clip_seconds = 0, source_seconds = -1;
    for (const auto& item : body["content"]) {
      if (!item.is_object()) continue;
      const std::string type = item.value("type", "");
      if (type == "video_url" || type == "audio_url") {
        const std::string role = item.value("role", "");
        // The role is required here: a video or audio item without one is refused, unlike a single
        // image further down.
        if ((type == "video_url" && role != "reference_video") ||
            (type == "audio_url" && role != "reference_audio"))
          return refuse("content.role", true);
        const Json& media = item[type];
        if (!media.is_object() || !media.contains("url") || !media["url"].is_string())
          return refuse("content", true);
        // Counted before the length is looked up, so a link of unknown length still uses up one of
        // the places for references, though it adds no seconds.
        ++(type == "video_url" ? videos : audios);
        const double s = served_clip_seconds(media["url"].get<std::string>());
        if (s >= 0) {
          if (s < rules->clip_min_seconds) return refuse("content.video_url", true);
          clip_seconds += s;
          if (type == "video_url" && source_seconds < 0) source_seconds = s;
        }
      } else if (type == "draft_task") {
        ++drafts;
        const Json& d = item["draft_task"];
        const std::string id = d.is_object() && d.contains("id") && d["id"].is_string()
                                   ? d["id"].get<std::string>()
                                   : std::string();
        // The lock covers the look-up and the reading of the entry, and goes at the end of this
        // item. status_of() and error() do not take m_, so calling them here cannot block.
        std::lock_guard lock(m_);
        auto it = tasks_.find(id);
        // The draft must have been created as one, have run its full time without failing, and
        // belong to the same model. "done" alone is not enough, because it also covers failed
        // tasks.
        if (it == tasks_.end() || !it->second.draft || status_of(it->second) != "done" ||
            it->second.fail || it->second.model != model) {
          error(res, 400, "InvalidParameter",
                "The draft task " + id + " does not exist, is not a finished draft of " + model +
                    ", or has expired.",
                "BadRequest", "content.draft_task");
          return true;
        }
      }
    }
    if (drafts > 0 && !rules->drafts) return unsupported("content.draft_task");
    if (videos > rules->reference_videos || audios > rules->reference_audios)
      return refuse("content", true);
    // A limit of 0 means none. As an example, with a limit of 15 two clips of 6 s and 9 s just
    // pass, and a 10 s clip in place of the second is refused.
    if (rules->clips_max_seconds > 0 && clip_seconds > rules->clips_max_seconds)
      return refuse("content", true);
    const std::string task_type = body.value("omni_reference_task_type", "");
    if (!task_type.empty()) {
      if (!rules->omni) return unsupported("omni_reference_task_type");
      if (task_type != "auto" && task_type != "reference" && task_type != "edit" &&
          task_type != "extend")
        return refuse("omni_reference_task_type", true);
      // Exactly one video: none leaves nothing to work on, and with two it would be open which is
      // meant.
      if ((task_type == "edit" || task_type == "extend") && videos != 1) {
        error(res, 400, "InvalidParameter.TaskTypeMismatch",
              "The task type " + task_type + " needs exactly one reference video.", "BadRequest",
              "omni_reference_task_type");
        return true;
      }
      // An explicit type is held to the prompt's words at creation.
      const std::string worded = sandbox::task_type_of_words(prompt_of(body));
      // An empty result means that the words name no task, and then nothing can contradict the
      // type. With "auto" the mismatch is let through here and turns into a failure of the running
      // task in failure_after_acceptance().
      if (task_type != "auto" && !worded.empty() && worded != task_type) {
        error(res, 400, "InvalidParameter.TaskTypeMismatch",
              "The prompt asks for " + worded + ", which does not match the task type " +
                  task_type + ".",
              "BadRequest", "omni_reference_task_type");
        return true;
      }
      // The source may be 4 to 30 s long for an edit and 1.9 to 30 s for an extension, so a 3 s
      // clip passes this check only as an extension. A source of unknown length (-1) is not
      // judged.
      const double low = task_type == "edit" ? 4 : 1.9;
      if ((task_type == "edit" || task_type == "extend") && source_seconds >= 0 &&
          (source_seconds < low || source_seconds > 30))
        return refuse("content.video_url", true);
    }
    // Images and their roles, as the service takes them.
    int images = 0, firsts = 0, lasts = 0, refs = 0, unnamed = 0;
    for (const auto& item : body["content"]) {
      if (!item.is_object() || item.value("type", "") != "image_url") continue;
      ++images;
      const std::string role = item.value("role", "");
      // An image without a role stands for a first frame. The count decides further down whether
      // that reading is possible.
      if (role.empty()) {
        ++unnamed;
      } else if (role == "first_frame") {
        ++firsts;
      } else if (role == "last_frame") {
        ++lasts;
      } else if (role == "reference_image") {
        ++refs;
      } else {
        return refuse("content.role", true);
      }
    }
    // Without roles nobody could tell several images apart, so an unnamed one is accepted only
    // when it is the sole image.
    if (unnamed > 0 && images > 1) return refuse("content.role", true);
    // At most one first and one last frame, no last frame without a first, and no reference images
    // beside frames. First plus last passes; a last frame alone does not.
    if (firsts > 1 || lasts > 1 || (lasts > 0 && firsts == 0) || (refs > 0 && firsts + lasts > 0))
      return refuse("content.role", true);
    if (lasts > 0 && !rules->last_frame) return refuse("content.role", true);
    if (refs > rules->video_references) return refuse("content.role", true);
    // A first frame and reference media are two ways of making a video, not one.
    if ((videos + audios > 0) && (firsts + unnamed + lasts > 0)) return refuse("content", true);
    // Sound needs something to be seen with it, a reference video or image, unless the model takes
    // sound alone.
    if (audios > 0 && videos + refs == 0 && !rules->lone_audio) return refuse("content", true);
    return false;
  }

  // The text of a video request's content.
  static std::string prompt_of(const Json& body) {
    // With several text items the last one counts. The creation handler reads the prompt by the
    // same rule, and the two have to agree, or the task type would be judged by other words than
    // the triggers.
    std::string prompt;
    for (const auto& item : body["content"]) {
      if (item.is_object() && item.value("type", "") == "text" && item.contains("text") &&
          item["text"].is_string())
        prompt = item["text"].get<std::string>();
    }
    return prompt;
  }

  // What the service accepts and then fails once the task runs: a code and
  // a message, or nothing.
  static std::optional<std::pair<std::string, std::string>> failure_after_acceptance(
      const sandbox::ServiceModel* rules, const Json& body, const std::string& prompt) {
    // Decides at creation what will go wrong later and changes nothing itself. The pair is kept in
    // the Task and appears in the answer when the task's time is up. The first cause found is the
    // one reported.
    if (!rules || !rules->video) return std::nullopt;
    // "#audiopolicy": the generated sound is refused, the picture would pass.
    if (prompt.find("#audiopolicy") != std::string::npos && flag(body, "generate_audio"))
      return std::make_pair(std::string("OutputAudioSensitiveContentDetected.PolicyViolation"),
                            std::string("The request failed because the output audio may "
                                        "violate the content policy."));
    // What follows concerns only omni models and those with adaptive frames; others have nothing
    // further to fail on.
    if (!rules->omni && !rules->adaptive_frames) return std::nullopt;
    const std::string type =
        body.contains("omni_reference_task_type") && body["omni_reference_task_type"].is_string()
            ? body["omni_reference_task_type"].get<std::string>()
            : "";
    bool frames = false, references = false;
    for (const auto& item : body["content"]) {
      if (!item.is_object()) continue;
      const std::string kind = item.value("type", "");
      const std::string role = item.value("role", "");
      if (kind == "image_url")
        (role == "reference_image" ? references : frames) = true;
      else if (kind == "video_url" || kind == "audio_url")
        references = true;
    }
    // Left to "auto", the prompt's words choose the task, and the inputs may not fit it.
    if (rules->omni && (type.empty() || type == "auto") && references) {
      // Even a word that names a fitting task ends in a failure here, since the words alone
      // decide. Without reference media, or with an explicit type, this step is skipped.
      const std::string worded = sandbox::task_type_of_words(prompt);
      if (!worded.empty())
        return std::make_pair(
            std::string("InvalidParameter.TaskTypeConstraint"),
            "The prompt was read as " + worded + ", whose constraints the inputs do not meet.");
    }
    if (!rules->adaptive_frames) return std::nullopt;
    // A request that names no ratio counts as adaptive and passes; one with a first frame and
    // "16:9" is accepted at creation and fails when it has run.
    const std::string ratio = body.contains("ratio") && body["ratio"].is_string()
                                  ? body["ratio"].get<std::string>()
                                  : "adaptive";
    if ((frames || type == "edit" || type == "extend") && ratio != "adaptive")
      return std::make_pair(std::string("InvalidParameter"),
                            std::string("The ratio must be adaptive for a task with a first "
                                        "frame, an edit or an extension."));
    // A missing duration fails as well, because an edit has to say -1 itself.
    if (type == "edit" && !(body.contains("duration") && body["duration"].is_number_integer() &&
                            body["duration"].get<long long>() == -1))
      return std::make_pair(std::string("InvalidParameter"),
                            std::string("An edit keeps the length of its source: duration -1."));
    return std::nullopt;
  }

  // An image request's reference images ("image": one or an array) as the service counts them.
  static bool refused_by_references(const std::string& model, const Json& body, int group,
                                    httplib::Response& res) {
    // A single image given as a string needs no counting. Only an array is checked, first its
    // length, then its members.
    if (!body.contains("image") || !body["image"].is_array()) return false;
    const sandbox::ServiceModel* rules = sandbox::service_model(model);
    const auto n = static_cast<int>(body["image"].size());
    const int most = rules ? rules->image_references : 14;
    // `group` is 0 when one image is asked for. For a group, references and results share one
    // limit, so each reference leaves room for one result fewer.
    if (n == 0 || n > most || (group > 0 && n + group > sandbox::kGroupMost)) {
      error(res, 400, "InvalidParameter",
            "The parameter `image` specified in the request is not valid: " + std::to_string(n) +
                " images are not supported by " + model + ".",
            "BadRequest", "image");
      return true;
    }
    for (const Json& url : body["image"]) {
      if (!url.is_string()) {
        error(res, 400, "InvalidParameter", "The parameter `image` must hold strings.",
              "BadRequest", "image");
        return true;
      }
    }
    return false;
  }

  // Output format, transparency, prompt optimisation and web search, as each model takes them.
  static bool refused_by_image_options(const std::string& model, const sandbox::ServiceModel* rules,
                                       const Json& body, httplib::Response& res) {
    auto refuse = [&](const char* code, const char* key, const std::string& why) {
      error(res, 400, code, "The parameter `" + std::string(key) + "` " + why, "BadRequest", key);
      return true;
    };
    // For a model without image rules only the form of the values is checked; what a model
    // supports cannot be said without its rules, and `rules` may be null.
    const bool known = rules && !rules->video;
    if (body.contains("output_format")) {
      const Json& f = body["output_format"];
      if (!f.is_string() || (f != "png" && f != "jpeg"))
        return refuse("InvalidParameter", "output_format", "must be png or jpeg.");
      if (known && !rules->png)
        return refuse("InvalidParameter.UnsupportedParameter", "output_format",
                      "is not supported by " + model + ".");
    }
    if (body.contains("background")) {
      const Json& b = body["background"];
      if (!b.is_string() || (b != "auto" && b != "opaque" && b != "transparent"))
        return refuse("InvalidParameter", "background", "must be auto, opaque or transparent.");
      if (known && !rules->transparent)
        return refuse("InvalidParameter.UnsupportedParameter", "background",
                      "is not supported by " + model + ".");
      // A missing format counts as jpeg, which has no transparency, so "transparent" alone is
      // refused and has to come with "png".
      if (b == "transparent" && body.value("output_format", "jpeg") != "png")
        return refuse("InvalidParameter", "background", "transparent needs output_format png.");
    }
    if (body.contains("optimize_prompt_options")) {
      const Json& o = body["optimize_prompt_options"];
      // An object without a mode means "standard". A value that is not an object becomes the empty
      // mode, which then has to stand in the model's list like any other.
      const std::string mode = o.is_object() ? o.value("mode", "standard") : "";
      if (known && std::find(rules->optimize_modes.begin(), rules->optimize_modes.end(), mode) ==
                       rules->optimize_modes.end())
        return refuse("InvalidParameter", "optimize_prompt_options.mode",
                      "value " + mode + " is not supported by " + model + ".");
    }
    if (body.contains("tools")) {
      if (!body["tools"].is_array() || (known && !rules->web_search))
        return refuse("InvalidParameter.UnsupportedParameter", "tools",
                      "is not supported by " + model + ".");
    }
    return false;
  }

  // Called without m_ held: the link may lead to this sandbox's own files server, whose handler
  // takes that mutex. Where `{}` is returned, the size is -1 by -1 and thus invalid, and the image
  // handler goes on with its default.
  QSize source_size(const std::string& url) {
    // An inline image: its own bytes give the size.
    if (url.rfind("data:image/", 0) == 0) {
      const size_t comma = url.find(";base64,");
      if (comma == std::string::npos) return {};
      return QImage::fromData(
                 QByteArray::fromBase64(QByteArray::fromStdString(url.substr(comma + 8))))
          .size();
    }
    const QUrl u(QString::fromStdString(url));
    // Only links with this literal address and a port written out are fetched, so no request
    // leaves the computer; "localhost" or a link without a port gives no size. port() is -1 when
    // the link names none.
    if (u.host() != QStringLiteral("127.0.0.1") || u.port() <= 0) return {};
    httplib::Client client("127.0.0.1", u.port());
    client.set_connection_timeout(3);
    client.set_read_timeout(5);
    auto r = client.Get(u.path(QUrl::FullyEncoded).toStdString());
    if (!r || r->status >= 400) return {};
    return QImage::fromData(QByteArray::fromStdString(r->body)).size();
  }

  // The service's words for a size: about 1, 2, 3 or 4 thousand pixels a side.
  static QSize preset_size(const std::string& size) {
    // Spaces and case do not matter: " 2k " is found as "2K" and gives 2048 by 2048. The words
    // always give a square; an unknown one gives an invalid size, which sends the caller on to
    // parse_size().
    const QString word = QString::fromStdString(size).trimmed().toUpper();
    static const std::map<QString, int> sides{{QStringLiteral("1K"), 1024},
                                              {QStringLiteral("1.5K"), 1536},
                                              {QStringLiteral("2K"), 2048},
                                              {QStringLiteral("3K"), 3072},
                                              {QStringLiteral("4K"), 4096}};
    auto it = sides.find(word);
    return it == sides.end() ? QSize() : QSize(it->second, it->second);
  }

  static QSize parse_size(const std::string& size) {
    static const QRegularExpression wxh(QStringLiteral("^(\\d{2,4})[xX*](\\d{2,4})$"));
    const auto m = wxh.match(QString::fromStdString(size));
    if (!m.hasMatch()) return {};
    // The pattern takes two to four digits a side, and each side is then brought into 16 to 4096:
    // "10x5000" becomes 16 by 4096. A side of one digit or of five does not match at all.
    return QSize(std::clamp(m.captured(1).toInt(), 16, 4096),
                 std::clamp(m.captured(2).toInt(), 16, 4096));
  }

  // `format`: "JPEG", "PNG", or "PNGA" (a PNG whose corners are see-through).
  static QByteArray draw(QSize size, const QString& prompt, long long seed, const QString& model,
                         const char* format = "JPEG") {
    const bool alpha = std::string(format) == "PNGA";
    QImage img(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The same seed always gives the same two colours, so a repeated request can be recognised by
    // its picture. Only the lower 32 bits of the seed take part.
    QRandomGenerator rng(static_cast<quint32>(seed));
    const QColor a = QColor::fromHsv(rng.bounded(360), 120, 230);
    const QColor b = QColor::fromHsv(rng.bounded(360), 160, 120);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    // The fill must cover the whole picture, because a new QImage starts with undefined pixels.
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    // The text grows with the picture but stays at 12 pixels or more: a height of 1024 gives 56, a
    // height of 160 would give 8 and gets 12.
    f.setPixelSize(std::max(12, size.height() / 18));
    p.setFont(f);
    const QRect box = img.rect().adjusted(size.width() / 12, size.height() / 12, -size.width() / 12,
                                          -size.height() / 12);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("%1\n\nseed %2\n%3")
                   .arg(prompt.isEmpty() ? QStringLiteral("(无提示词)") : prompt)
                   .arg(seed)
                   .arg(model));
    if (alpha) {
      // Clear mode sets pixels to fully transparent whatever was painted there; painting a
      // transparent colour in the normal mode would leave the gradient as it is. An eighth of each
      // side is cleared at the top left, 128 by 128 of a 1024 square.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.fillRect(QRect(0, 0, size.width() / 8, size.height() / 8), Qt::transparent);
    }
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = std::string(format) == "JPEG";
    img.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 88 : -1);
    return bytes;
  }

  // Keeps the bytes in memory under `name` and returns their link. An existing name is replaced,
  // so storing the same result again leaves its link valid. Nothing is removed from the store
  // while the program runs, not even when the task behind a file is deleted.
  std::string store(const std::string& name, QByteArray bytes) {
    std::lock_guard lock(m_);
    files_store_[name] = std::move(bytes);
    return files_origin() + "/files/" + name;
  }

  void routes() {
    api_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      size_t connections = 0;
      {
        std::lock_guard lock(m_);
        // The set holds the clients' port numbers. A reused connection keeps its port and is
        // counted once, so the number printed grows with new connections and shows whether a
        // client reuses its own.
        client_ports_.insert(req.remote_port);
        connections = client_ports_.size();
      }
      std::printf("%s %s %d（连接数 %zu）\n", req.method.c_str(), req.path.c_str(), res.status,
                  connections);
      // Output into a pipe or a file is buffered in blocks; the flush lets a reader there see each
      // request as it is answered.
      std::fflush(stdout);
    });
    files_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::printf("%s %s %d (files)\n", req.method.c_str(), req.path.c_str(), res.status);
      std::fflush(stdout);
    });

    // The site, and the subscription plan beside it: the same service.
    for (const std::string& base : {std::string("/api/v3"), kPlanBase}) {
      api_.Get(base + "/models", [this](const httplib::Request& req, httplib::Response& res) {
        if (!authorised(req, res)) return;
        Json data = Json::array();
        for (const auto& m : plan_request(req) ? sandbox::plan_model_ids() : known_models_) {
          data.push_back(
              {{"id", m}, {"object", "model"}, {"owned_by", "sandbox"}, {"status", "Active"}});
        }
        res.set_content(Json{{"object", "list"}, {"data", data}}.dump(), "application/json");
      });

      api_.Post(base + "/images/generations", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
        if (!authorised(req, res)) return;
        // With exceptions turned off, bad JSON gives a discarded value, which the next line must
        // catch before a member is read.
        const Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
          error(res, 400, "InvalidParameter", "The request body is not a JSON object.",
                "BadRequest");
          return;
        }
        const std::string model = body.value("model", "");
        const std::string prompt = body.contains("prompt") && body["prompt"].is_string()
                                       ? body["prompt"].get<std::string>()
                                       : "";
        if (!known_model(model, req)) {
          error(
              res, 404, "InvalidEndpointOrModel.NotFound",
              "The model or endpoint " + model + " does not exist or you do not have access to it.",
              "NotFound");
          return;
        }
        // The order decides what a refusal costs. A trigger word is answered before the quota and
        // the minute are counted and uses up neither, whereas a request refused further down, for
        // its size for instance, has already been counted by both.
        if (refused_by_trigger(prompt, res)) return;
        if (over_plan_quota(req, res)) return;
        if (over_image_limit()) {
          error(res, 429, "ModelAccountIpmRateLimitExceeded",
                "Request rate limit for images per minute (IPM) has been exceeded.",
                "TooManyRequests");
          return;
        }
        // Only requests past the limits wait here, so a 429 comes at once. No lock is held during
        // the sleep, and other connections are served meanwhile.
        if (limits_.latency_s > 0)
          std::this_thread::sleep_for(std::chrono::duration<double>(limits_.latency_s));
        if (prompt.find("#slow") != std::string::npos)
          std::this_thread::sleep_for(std::chrono::seconds(8));
        // Checked after the waits, so "#slow #fail" fails after eight seconds. With "#fail"
        // present the flaky memory is not asked, and the prompt is not recorded in it.
        if (prompt.find("#fail") != std::string::npos || flaky_first_time(prompt)) {
          error(res, 500, "InternalServiceError",
                "The service encountered an unexpected internal error.", "InternalServerError");
          return;
        }
        const std::string size_text = body.contains("size") && body["size"].is_string()
                                          ? body["size"].get<std::string>()
                                          : "1024x1024";
        const sandbox::ServiceModel* rules = sandbox::service_model(model);
        if (rules && !rules->video) {
          if (!sandbox::size_accepted(*rules, size_text)) {
            error(res, 400, "InvalidParameter",
                  "The parameter `size` specified in the request is not valid: " + size_text +
                      " is not supported by " + model + ".",
                  "BadRequest", "size");
            return;
          }
        }
        int images = 1;
        if (body.contains("sequential_image_generation") &&
            body["sequential_image_generation"] == "auto") {
          if (!rules || !rules->group) {
            error(res, 400, "InvalidParameter",
                  "The parameter `sequential_image_generation` is not supported by " + model + ".",
                  "BadRequest", "sequential_image_generation");
            return;
          }
          // The group's size when the request names no "max_images"; a valid number there replaces
          // it below.
          images = sandbox::kGroupMost;
          const Json& options = body.contains("sequential_image_generation_options")
                                    ? body["sequential_image_generation_options"]
                                    : Json::object();
          if (options.is_object() && options.contains("max_images")) {
            const Json& n = options["max_images"];
            if (!n.is_number_integer() || n.get<long long>() < 1 ||
                n.get<long long>() > sandbox::kGroupMost) {
              error(res, 400, "InvalidParameter",
                    "The parameter `max_images` must be an integer between 1 and 15.", "BadRequest",
                    "sequential_image_generation_options.max_images");
              return;
            }
            images = static_cast<int>(n.get<long long>());
          }
        }
        if (refused_by_references(model, body, images > 1 ? images : 0, res)) return;
        if (refused_by_image_options(model, rules, body, res)) return;
        const bool png = body.value("output_format", "jpeg") == "png";
        const bool transparent = body.value("background", "") == "transparent";
        const bool optimized = body.contains("optimize_prompt_options");
        long long searches = 0;
        if (body.contains("tools") && body["tools"].is_array()) {
          for (const Json& tool : body["tools"])
            if (tool.is_object() && tool.value("type", "") == "web_search") searches = 1;
        }
        // Tried in turn: a word such as "2K", a width and height, and for "adaptive" the size of
        // the one source image. What none of them settles becomes 1024 by 1024.
        QSize size = preset_size(size_text);
        if (!size.isValid()) size = parse_size(size_text);
        if (!size.isValid() && size_text == "adaptive" && body.contains("image") &&
            body["image"].is_string()) {
          size = source_size(body["image"].get<std::string>());
        }
        if (!size.isValid()) size = QSize(1024, 1024);
        // Without a seed one is drawn from 1 to 2147483646, so repeated requests get different
        // colours.
        const long long seed = body.contains("seed") && body["seed"].is_number_integer()
                                   ? body["seed"].get<long long>()
                                   : QRandomGenerator::global()->bounded(1, 2147483647);
        const std::string size_out =
            std::to_string(size.width()) + "x" + std::to_string(size.height());
        // A group answer: one item per image, each drawn with its number.
        Json data = Json::array();
        for (int i = 1; i <= images; ++i) {
          QString text = QString::fromStdString(prompt);
          if (images > 1) text += QStringLiteral("（%1/%2）").arg(i).arg(images);
          // Each image of a group gets a seed of its own, counted up from the request's: seed 7
          // with three images draws 7, 8 and 9. The first is therefore coloured like a single
          // image with that seed.
          const QByteArray jpeg = draw(size, text, seed + i - 1, QString::fromStdString(model),
                                       png ? (transparent ? "PNGA" : "PNG") : "JPEG");
          Json item;
          if (body.value("response_format", "url") == "b64_json") {
            item = {{"b64_json", jpeg.toBase64().toStdString()}, {"size", size_out}};
          } else {
            // The ending of the name matters: the files server derives the content type from it.
            item = {{"url", store("img-" + request_id() + "-" + std::to_string(i) +
                                      (png ? ".png" : ".jpeg"),
                                  jpeg)},
                    {"size", size_out}};
          }
          if (optimized) item["revised_prompt"] = prompt + "（细节已补全）";
          data.push_back(item);
        }
        // One token for 256 pixels: 1024 by 1024 is 4096 an image, so a group of three is billed
        // as 12288.
        const long long tokens =
            static_cast<long long>(size.width()) * size.height() / 256 * images;
        const Json out = {
            {"model", model},
            {"created", QDateTime::currentSecsSinceEpoch()},
            {"data", data},
            {"usage",
             {{"generated_images", images}, {"output_tokens", tokens}, {"total_tokens", tokens}}}};
        Json answer = out;
        if (searches > 0) answer["usage"]["tool_usage"] = {{"web_search", searches}};
        res.set_content(answer.dump(), "application/json");
      });

      api_.Post(base + "/contents/generations/tasks", [this](const httplib::Request& req,
                                                             httplib::Response& res) {
        if (!authorised(req, res)) return;
        const Json body = Json::parse(req.body, nullptr, false);
        // "content" must be known to be an array from here on; the loop below and the rule helpers
        // walk it without asking again.
        if (body.is_discarded() || !body.is_object() || !body.contains("content") ||
            !body["content"].is_array()) {
          error(res, 400, "MissingParameter",
                "The request failed because it is missing one or multiple required parameters: "
                "content.",
                "BadRequest");
          return;
        }
        const std::string model = body.value("model", "");
        if (!known_model(model, req)) {
          error(
              res, 404, "InvalidEndpointOrModel.NotFound",
              "The model or endpoint " + model + " does not exist or you do not have access to it.",
              "NotFound");
          return;
        }
        std::string prompt;
        for (const auto& item : body["content"]) {
          if (item.is_object() && item.value("type", "") == "text" && item.contains("text") &&
              item["text"].is_string()) {
            prompt = item["text"].get<std::string>();
          }
        }
        // The refusals that cost nothing come first and the quota last. Nothing after
        // over_plan_quota() turns the request down, so each video creation counted also becomes a
        // task.
        if (refused_by_video_rules(model, body, res)) return;
        if (refused_by_tier(body, res)) return;
        if (refused_by_trigger(prompt, res)) return;
        if (over_plan_quota(req, res)) return;
        Task t;
        t.flex = body.value("service_tier", "") == "flex";
        t.id = "cgt-" + request_id();
        t.model = model;
        t.prompt = prompt;
        t.created = now_s();
        t.created_at = QDateTime::currentSecsSinceEpoch();
        t.fail = prompt.find("#fail") != std::string::npos || flaky_first_time(prompt);
        // A cause found here takes the place of the usual failure text, also for a prompt with
        // "#fail".
        if (auto later = failure_after_acceptance(sandbox::service_model(model), body, prompt)) {
          t.fail = true;
          std::tie(t.fail_code, t.fail_message) = *later;
        }
        t.slow = prompt.find("#slow") != std::string::npos;
        if (body.contains("seed") && body["seed"].is_number_integer())
          t.seed = body["seed"].get<long long>();
        t.audio = flag(body, "generate_audio");
        t.draft = flag(body, "draft");
        t.last_frame = flag(body, "return_last_frame");
        if (prompt.find("#revise") != std::string::npos)
          t.revised_prompt = prompt + "（细节已补全）";
        for (const auto& item : body["content"]) {
          if (item.is_object() && item.value("type", "") == "video_url" &&
              item["video_url"].is_object() && item["video_url"].value("url", "").size() > 0)
            t.input_seconds += std::max(0.0, served_clip_seconds(item["video_url"]["url"]));
        }
        if (body.contains("resolution") && body["resolution"].is_string())
          t.resolution = body["resolution"].get<std::string>();
        // "adaptive" is not stored: the token count needs two numbers, and the default 16:9 stays
        // in place.
        if (body.contains("ratio") && body["ratio"].is_string() && body["ratio"] != "adaptive")
          t.ratio = body["ratio"].get<std::string>();
        // An edit's -1 is no length to count with, so the default of 5 seconds stays.
        if (body.contains("duration") && body["duration"].is_number_integer() &&
            body["duration"].get<long long>() > 0)
          t.duration = body["duration"].get<long long>();
        // Has to come after the resolution is read, since a draft is 480p whatever the request
        // says.
        if (t.draft) t.resolution = "480p";
        // Without a limit start_queued_tasks() returns at once and would leave the task waiting
        // for good, so its start is set here.
        if (limits_.max_running <= 0) t.started = t.created;
        {
          std::lock_guard lock(m_);
          tasks_[t.id] = t;
          // Gives the new task a slot in the same step if one is free; otherwise it stays behind
          // the older ones.
          start_queued_tasks();
        }
        // Written before the answer goes out, so a client that has received the id can already
        // look for its line in the log.
        log_request(body, t.id);
        res.set_content(Json{{"id", t.id}}.dump(), "application/json");
      });

      api_.Get(base + R"(/contents/generations/tasks/([^/]+))", [this](const httplib::Request& req,
                                                                       httplib::Response& res) {
        if (!authorised(req, res)) return;
        Task t;
        {
          std::lock_guard lock(m_);
          const Task* found = task_of(req, res);
          if (!found) return;
          // Copied so that the lock can go: store() below takes m_ itself, and making a clip may
          // run ffmpeg for a good while.
          t = *found;
        }
        const std::string status = status_of(t);
        if (t.started < 0 || t.cancelled) {  // no free slot yet: the service keeps it queued
          res.set_content(Json{{"id", t.id}, {"model", t.model}, {"status", status}}.dump(),
                          "application/json");
          return;
        }
        const double age = now_s() - t.started;
        const auto created_at = QDateTime::currentSecsSinceEpoch() - static_cast<qint64>(age);
        Json out = {{"id", t.id},
                    {"model", t.model},
                    {"created_at", created_at},
                    {"updated_at", QDateTime::currentSecsSinceEpoch()},
                    {"service_tier", t.flex ? "flex" : "default"}};
        if (status != "done") {
          out["status"] = status;
        } else if (t.fail) {
          out["status"] = "failed";
          out["error"] = {
              {"code", t.fail_code.empty() ? "OutputVideoSensitiveContentDetected" : t.fail_code},
              {"message", t.fail_message.empty() ? "The request failed because the output video "
                                                   "may contain sensitive information."
                                                 : t.fail_message}};
        } else {
          out["status"] = "succeeded";
          if (t.last_frame) {
            // A chained shot: a clip of the length asked for, and its real final picture.
            const Clip& clip = clip_of(t.duration, t.seed);
            // Each read stores the files again under names built from the task id, so the links do
            // not change between reads.
            out["content"] = {{"video_url", store(t.id + ".mp4", clip.mp4)},
                              {"last_frame_url", store(t.id + "-last.jpeg", clip.last_frame)}};
          } else {
            // The same clip for all these tasks, whatever length, ratio or resolution was asked
            // for; the figures reported below come from the request, not from the file.
            out["content"] = {{"video_url", store(t.id + ".mp4", mp4_)}};
          }
          if (!t.revised_prompt.empty()) out["revised_prompt"] = t.revised_prompt;
          if (t.draft) out["draft"] = true;
          out["seed"] = t.seed;
          out["generate_audio"] = t.audio;
          out["resolution"] = t.resolution;
          out["ratio"] = t.ratio;
          out["duration"] = t.duration;
          out["framespersecond"] = 24;
          const long long tokens = video_tokens(t);
          out["usage"] = {{"completion_tokens", tokens}, {"total_tokens", tokens}};
        }
        res.set_content(out.dump(), "application/json");
      });

      // The account's tasks, newest first, a page at a time, filtered as the
      // service documents: by status, model and ids.
      api_.Get(base + "/contents/generations/tasks", [this](const httplib::Request& req,
                                                            httplib::Response& res) {
        if (!authorised(req, res)) return;
        auto number = [&](const char* name, long long fallback) {
          if (!req.has_param(name)) return fallback;
          const std::string v = req.get_param_value(name);
          char* end = nullptr;
          const long long n = std::strtoll(v.c_str(), &end, 10);
          // The whole value has to be a number. "12abc" and an empty value give -1, which the
          // range check below refuses, while an absent parameter gives its default.
          return end && *end == '\0' && !v.empty() ? n : -1;
        };
        const long long page = number("page_num", 1), size = number("page_size", 10);
        if (page < 1 || size < 1 || size > 500) {
          error(res, 400, "InvalidParameter",
                "The parameter page_num or page_size specified in the request is not valid.",
                "BadRequest", page < 1 ? "page_num" : "page_size");
          return;
        }
        const std::string model = req.get_param_value("filter.model");
        const std::string wanted_status = req.get_param_value("filter.status");
        std::set<std::string> ids;
        // The parameter may be repeated, once for each id. With none given the set stays empty and
        // does not filter.
        for (size_t i = 0; i < req.get_param_value_count("filter.task_ids"); ++i)
          ids.insert(req.get_param_value("filter.task_ids", i));
        std::vector<Task> listed;
        {
          std::lock_guard lock(m_);
          start_queued_tasks();
          // Copies are taken under the lock; sorting, filtering and writing the answer then hold
          // up no other request.
          for (const auto& [id, t] : tasks_) listed.push_back(t);
        }
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Task& a, const Task& b) { return a.created > b.created; });
        Json items = Json::array();
        long long total = 0;
        for (const Task& t : listed) {
          std::string status = status_of(t);
          // The filter speaks the service's words, so "done" has to be split before the
          // comparison; filter.status=done would match nothing.
          if (status == "done") status = t.fail ? "failed" : "succeeded";
          if (!model.empty() && t.model != model) continue;
          if (!wanted_status.empty() && status != wanted_status) continue;
          if (!ids.empty() && !ids.count(t.id)) continue;
          ++total;
          // `total` keeps counting past the page, so the client learns how many tasks match
          // altogether. Page 2 of size 10 lists matches 11 to 20.
          if (total <= (page - 1) * size || total > page * size) continue;
          items.push_back({{"id", t.id},
                           {"model", t.model},
                           {"status", status},
                           {"created_at", t.created_at},
                           {"updated_at", QDateTime::currentSecsSinceEpoch()},
                           {"service_tier", t.flex ? "flex" : "default"}});
        }
        res.set_content(Json{{"items", items}, {"total", total}}.dump(), "application/json");
      });

      // A queued task is cancelled; a finished one loses its record; a running
      // one cannot be stopped.
      api_.Delete(base + R"(/contents/generations/tasks/([^/]+))",
                  [this](const httplib::Request& req, httplib::Response& res) {
                    if (!authorised(req, res)) return;
                    // Held to the end of the handler, because `task` points into tasks_ and is
                    // both read and changed here.
                    std::lock_guard lock(m_);
                    Task* task = task_of(req, res);
                    if (!task) return;
                    const std::string status = status_of(*task);
                    // This includes a started task in the first third of its span. Its slot goes
                    // to the next one in the queue, as start_queued_tasks() does not count
                    // cancelled tasks.
                    if (status == "queued") {
                      task->cancelled = true;
                    } else if (status == "done") {
                      tasks_.erase(std::string(task->id));  // a copy: the key goes with the task
                    } else {
                      // Reached by running tasks and by those cancelled before: a cancelled task
                      // keeps its record and cannot be deleted.
                      error(res, 400, "InvalidParameter",
                            "The task is " + status + " and cannot be cancelled or deleted.",
                            "BadRequest");
                      return;
                    }
                    res.set_content("{}", "application/json");
                  });
    }

    files_.Get(R"(/files/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      // Unlike the API routes this one asks for no key; the link alone is enough.
      const std::string name = req.matches[1];
      QByteArray bytes;
      // Reference clips of a given length, made once: "ref-6s.mp4", "ref-6s.m4a".
      if (const double seconds = served_clip_seconds("/files/" + name); seconds > 0) {
        bool made = false;
        {
          std::lock_guard lock(m_);
          made = files_store_.count(name) > 0;
        }
        if (!made) {
          // Made without the lock, since ffmpeg may take long and m_ would stop the whole sandbox
          // meanwhile. Two first requests for one name may therefore both make the clip, and the
          // later one replaces the other's.
          QByteArray clip = make_clip(static_cast<int>(seconds), name.ends_with(".m4a"));
          std::lock_guard lock(m_);
          files_store_[name] = std::move(clip);
        }
      }
      {
        std::lock_guard lock(m_);
        auto it = files_store_.find(name);
        if (it == files_store_.end()) {
          res.status = 404;
          res.set_content("NoSuchKey", "text/plain");
          return;
        }
        bytes = it->second;
      }
      const char* type = name.ends_with(".mp4")   ? "video/mp4"
                         : name.ends_with(".m4a") ? "audio/mp4"
                         : name.ends_with(".png") ? "image/png"
                                                  : "image/jpeg";
      res.set_content(bytes.toStdString(), type);
    });
    // A sample source image for trying the edit mode.
    store("sample.jpeg",
          draw(QSize(768, 512), QStringLiteral("示例源图 sample"), 7, QStringLiteral("sandbox")));
  }

  double task_seconds_;
  // Not changed after construction, so handlers read it without a lock.
  QByteArray mp4_;
  std::mutex log_m_;
  // Clips asked for with their last frame, by length and tint, made once each.
  struct Clip {
    QByteArray mp4, last_frame;
  };
  // Apart from m_, so that a clip in the making delays only other requests for such clips, not the
  // polling of tasks.
  std::mutex clips_m_;
  std::map<std::pair<long long, int>, Clip> clips_;
  // Each seed its own tint, so that the takes of a shot differ to the byte.
  const Clip& clip_of(long long seconds, long long seed) {
    // Held while the clip is made: a second request for the same one waits and then finds it,
    // instead of running ffmpeg again.
    std::lock_guard lock(clips_m_);
    // Brings the seed into 0 to 359, negative ones too, whose remainder is negative in C++: -30
    // gives -30 + 360 = 330. Seeds 10 and 370 share a tint and, at equal length, a clip.
    const auto at = std::make_pair(seconds, static_cast<int>(((seed % 360) + 360) % 360));
    auto it = clips_.find(at);
    if (it == clips_.end()) {
      Clip c;
      // The file is 1 to 60 s long, while the key keeps the length asked for.
      c.mp4 = make_clip(static_cast<int>(std::clamp<long long>(seconds, 1, 60)), false,
                        &c.last_frame, at.second);
      // Without ffmpeg both parts come back empty. The start-up clip and a drawn picture then step
      // in, each on its own, so a made clip is kept even if its last picture could not be read.
      if (c.mp4.isEmpty()) c.mp4 = mp4_;
      if (c.last_frame.isEmpty())
        c.last_frame = draw(QSize(640, 360), QStringLiteral("last frame"), seed, QString());
      it = clips_.emplace(at, std::move(c)).first;
    }
    return it->second;
  }
  std::vector<std::string> known_models_;
  // -1 until the first creation on the plan is counted.
  double plan_window_start_ = -1;  // guarded by m_
  int plan_used_ = 0;              // guarded by m_
  httplib::Server api_, files_;
  int api_port_ = 0, files_port_ = 0;
  std::vector<std::thread> threads_;
  // Guards the plan's two counters above and, below, tasks_, image_times_, client_ports_,
  // flaky_seen_ and files_store_.
  std::mutex m_;
  std::map<std::string, Task> tasks_;
  Limits limits_;
  // Times of the image requests let through within the last minute, oldest in front; filled only
  // when a limit is set.
  std::deque<double> image_times_;
  std::set<int> client_ports_;
  std::set<std::string> flaky_seen_;
  std::map<std::string, QByteArray> files_store_;
};

// A clip of `seconds` made with ffmpeg: video (MP4) or sound alone (M4A).
QByteArray make_clip(int seconds, bool audio_only, QByteArray* last_frame, int hue) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  // An empty result tells the caller that no clip could be made; it is not an error to be shown.
  if (ffmpeg.isEmpty()) return {};
  // Removed with its contents on return, which is why the results are read into memory.
  QTemporaryDir dir;
  const QString out = dir.filePath(audio_only ? QStringLiteral("c.m4a") : QStringLiteral("c.mp4"));
  QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
  const QString length = QString::number(seconds);
  if (audio_only) {
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=frequency=440:duration=") + length << QStringLiteral("-c:a")
         << QStringLiteral("aac");
  } else {
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << (last_frame ? QStringLiteral("testsrc2=size=640x360:rate=24:duration=")
                        : QStringLiteral("testsrc=size=160x90:rate=12:duration=")) +
                length
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    // The tint turns all colours of the test picture by `hue` degrees, so two hues give different
    // files from the same source.
    if (last_frame) args << QStringLiteral("-vf") << QStringLiteral("hue=h=%1").arg(hue);
  }
  args << out;
  QProcess p;
  p.start(ffmpeg, args);
  // Covers an ffmpeg that does not start, one that needs more than a minute and one that reports
  // an error. A process still running is ended when `p` is destroyed.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  QFile f(out);
  const QByteArray clip = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  if (last_frame && !audio_only) {
    // The clip's final picture, read back from the clip itself.
    const QString jpeg = dir.filePath(QStringLiteral("last.jpeg"));
    QProcess q;
    // Reading begins half a second before the end, some twelve frames at 24 a second, and "-update
    // 1" writes each over the same file, so the last one remains.
    q.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-sseof"), QStringLiteral("-0.5"), QStringLiteral("-i"), out,
                     QStringLiteral("-update"), QStringLiteral("1"), QStringLiteral("-q:v"),
                     QStringLiteral("3"), jpeg});
    QFile j(jpeg);
    // On a failure *last_frame is left as it was, which clip_of() notices by its being empty.
    if (q.waitForFinished(60000) && q.exitCode() == 0 && j.open(QIODevice::ReadOnly))
      *last_frame = j.readAll();
  }
  return clip;
}

// A short MP4 made with ffmpeg when it is installed, else the bundled one.
QByteArray make_video() {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (!ffmpeg.isEmpty()) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("v.mp4"));
    QProcess p;
    p.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=duration=3:size=640x360:rate=24"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), out});
    // Whatever goes wrong on this path leads on to the bundled clip below rather than to an empty
    // result.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
      QFile f(out);
      if (f.open(QIODevice::ReadOnly)) return f.readAll();
    }
  }
  QFile bundled(QStringLiteral(":/sandbox/fallback.mp4"));
  return bundled.open(QIODevice::ReadOnly) ? bundled.readAll() : QByteArray();
}

}  // namespace

// Ends with 0 after a normal stop or the man page, 2 for an unknown --lang word and 1 when a port
// cannot be had.
int main(int argc, char** argv) {
  // Drawing needs fonts, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt picks its platform while this object is built, so the variable above has to be set before.
  // Fonts and the drawing in Sandbox need the object to exist.
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("lumitrel-sandbox"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A local stand-in for the Ark API, for trying Lumitrel offline."));
  parser.addHelpOption();
  parser.addOptions(lumitrel::sandbox_command_line_options());
  parser.process(app);
  auto value = [&parser](const char* name) { return parser.value(QString::fromUtf8(name)); };
  if (parser.isSet(QStringLiteral("man-page"))) {
    std::printf("%s",
                lumitrel::sandbox_man_page(QStringLiteral(LUMITREL_VERSION)).toUtf8().constData());
    return 0;
  }
  if (!lumitrel::is_language_word(value("lang"))) {
    std::fprintf(stderr, "lumitrel-sandbox: --lang takes zh, en or auto: %s\n",
                 qPrintable(value("lang")));
    return 2;
  }
  // Installed before the first tx() message below, so that those come out in the chosen language.
  lumitrel::install_language(app, lumitrel::language_for(value("lang")));

  // Ctrl+C and SIGTERM are taken by a thread of their own, so the servers stop cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit this mask, so it has to be set before the sandbox starts its own.
  // Otherwise a signal could reach one of those and end the program on the spot instead of waiting
  // for sigwait() below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Limits limits;
  // Text that is no number reads as 0, and negative values are raised to 0, so both mean no delay;
  // the counts below work the same way and then mean no limit.
  limits.latency_s = std::max(0.0, value("latency").toDouble());
  limits.max_running = std::max(0, value("max-running").toInt());
  limits.ipm = std::max(0, value("ipm").toInt());
  limits.request_log = value("log-requests").toStdString();
  // "a, b,,c" gives three ids: empty parts are skipped and spaces around an id are dropped.
  for (const QString& id : value("unlist").split(u',', Qt::SkipEmptyParts))
    limits.unlisted.push_back(id.trimmed().toStdString());
  limits.plan_quota = std::max(0, value("plan-quota").toInt());
  // Never 0: a window without length would be over at each creation, and the quota would never be
  // reached.
  limits.plan_window_s = std::max(0.1, value("plan-window-seconds").toDouble());
  // The start-up clip is made here, before a port is bound, so no request can arrive ahead of it.
  Sandbox sandbox(std::max(0.0, value("task-seconds").toDouble()), make_video(), limits);
  if (!sandbox.start(value("port").toInt(), value("files-port").toInt())) {
    std::fprintf(stderr, "%s\n",
                 qPrintable(lumitrel::tx(
                     "无法监听端口（已被占用？），可用 --port 0 --files-port 0 任选空闲端口")));
    return 1;
  }
  // The ports are asked of the sandbox rather than of the options, because with 0 only it knows
  // which ones the system gave.
  std::printf(
      "%s\n",
      qPrintable(lumitrel::tx("Lumitrel 沙盒已启动。\nBase URL：%1\n结果文件：%2\n"
                              "示例源图：%3\n按 Ctrl+C 停止。")
                     .arg(QStringLiteral("http://127.0.0.1:%1/api/v3").arg(sandbox.api_port()),
                          QStringLiteral("http://127.0.0.1:%1/files/").arg(sandbox.files_port()),
                          QStringLiteral("http://127.0.0.1:%1/files/sample.jpeg")
                              .arg(sandbox.files_port()))));
  std::printf(
      "%s\n",
      qPrintable(
          lumitrel::tx("方舟订阅（Agent Plan）Base URL：%1")
              .arg(QStringLiteral("http://127.0.0.1:%1/api/plan/v3").arg(sandbox.api_port()))));
  // Lets a script that started the sandbox through a pipe read the addresses right away.
  std::fflush(stdout);

  int sig = 0;
  // The main thread sleeps here until one of the blocked signals arrives; the servers work on
  // their own threads, and no Qt event loop is run.
  sigwait(&signals, &sig);
  sandbox.stop();
  std::printf("%s\n", qPrintable(lumitrel::tx("沙盒已停止。")));
  return 0;
}
