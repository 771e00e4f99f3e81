#include "client/http_session.h"
#include "catalogue/tx.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>

#include "client/ark_error.h"
#include "client/log_text.h"
#include "client/retry_after.h"

namespace lumitrel {

namespace {

constexpr long kChunkBytes = 262144;
constexpr long kMaxRedirects = 30;

// A Chinese name for the transport failures people meet; libcurl's own text follows it.
QString transport_failure(CURLcode rc, const std::string& detail) {
  QString what;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      what = tx("无法解析主机名");
      break;
    case CURLE_COULDNT_CONNECT:
      what = tx("无法连接服务器");
      break;
    case CURLE_OPERATION_TIMEDOUT:
      what = tx("连接超时");
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      what = tx("TLS 安全连接失败");
      break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      what = tx("连接中断");
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      what = tx("重定向次数过多");
      break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      what = tx("地址无效");
      break;
    default:
      what = tx("网络错误");
      break;
  }
  return what + tx("（%1）").arg(QString::fromUtf8(detail.c_str()));
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

struct TransferState {
  CURL* easy = nullptr;
  const BodySink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::exception_ptr error;
  bool aborted_by_sink = false;
  size_t max_body = 0;  // 0: no cap
  size_t received = 0;
  bool too_large = false;
  // A wait for data is bounded: no byte either way for this long ends the
  // transfer. It counts from the moment a connection is ready, as the time
  // to connect has a limit of its own.
  long idle_limit_s = 0;
  bool connected = false;
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_dl = 0, last_ul = 0;
  bool idle_timeout = false;
  // The whole request, redirects included.
  double total_limit_s = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool total_timeout = false;
  // Where a redirect may lead: nowhere for a POST, else within `origin`
  // unless other origins are allowed.
  bool post = false;
  bool other_origins = false;
  Origin origin;
  std::string refused_target;  // a redirect not followed, resolved
  long refused_status = 0;
};

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// `location` read against the URL it answered, as libcurl would follow it.
std::string resolve_location(const char* base, std::string_view location) {
  std::string out(location);
  CURLU* u = curl_url();
  if (!u) return out;
  if (base && curl_url_set(u, CURLUPART_URL, base, 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, out.c_str(), 0) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) out = full;
    curl_free(full);
  }
  curl_url_cleanup(u);
  return out;
}

// Each header of each answer, redirects included: a Location that may not be
// followed ends the transfer before libcurl can act on it.
size_t on_header(char* data, size_t size, size_t nmemb, void* userp) {
  auto* st = static_cast<TransferState*>(userp);
  const size_t n = size * nmemb;
  constexpr std::string_view kName = "location:";
  const std::string_view line(data, n);
  if (line.size() <= kName.size()) return n;
  for (size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return n;
  }
  long status = 0;
  curl_easy_getinfo(st->easy, CURLINFO_RESPONSE_CODE, &status);
  if (!is_redirect(status)) return n;
  std::string_view value = line.substr(kName.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
    value.remove_suffix(1);
  char* here = nullptr;
  curl_easy_getinfo(st->easy, CURLINFO_EFFECTIVE_URL, &here);
  std::string target = resolve_location(here, value);
  if (st->post || (!st->other_origins && !(origin_of(target) == st->origin))) {
    st->refused_target = std::move(target);
    st->refused_status = status;
    return 0;
  }
  return n;
}

std::string content_type_of(CURL* easy) {
  char* ct = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &ct);
  return ct ? lower(ct) : std::string();
}

size_t on_body(char* data, size_t size, size_t nmemb, void* userp) {
  auto* st = static_cast<TransferState*>(userp);
  const size_t n = size * nmemb;
  try {
    long status = 0;
    curl_easy_getinfo(st->easy, CURLINFO_RESPONSE_CODE, &status);
    if (st->max_body > 0 && status < 400) {
      // The declared length is known with the first piece: a larger one is
      // refused before any of it is kept.
      curl_off_t declared = -1;
      if (st->received == 0)
        curl_easy_getinfo(st->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      st->received += n;
      if (st->received > st->max_body ||
          (declared > 0 && static_cast<curl_off_t>(st->max_body) < declared)) {
        st->too_large = true;
        return 0;
      }
    }
    if (!(*st->sink)(data, n, status, content_type_of(st->easy))) {
      st->aborted_by_sink = true;
      return 0;
    }
  } catch (...) {
    st->error = std::current_exception();
    return 0;
  }
  return n;
}

int on_progress(void* userp, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* st = static_cast<TransferState*>(userp);
  if (st->cancel && st->cancel->load()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (st->total_limit_s > 0 &&
      now - st->started > std::chrono::duration<double>(st->total_limit_s)) {
    st->total_timeout = true;
    return 1;
  }
  if (!st->connected) return 0;
  if (dlnow != st->last_dl || ulnow != st->last_ul) {
    st->last_dl = dlnow;
    st->last_ul = ulnow;
    st->last_activity = now;
  } else if (st->idle_limit_s > 0 &&
             now - st->last_activity > std::chrono::seconds(st->idle_limit_s)) {
    st->idle_timeout = true;
    return 1;
  }
  return 0;
}

// Called once a connection is ready (new or reused), before the request goes out.
int on_connected(void* userp, char*, char*, int, int) {
  auto* st = static_cast<TransferState*>(userp);
  st->connected = true;
  st->last_activity = std::chrono::steady_clock::now();
  return CURL_PREREQFUNC_OK;
}

struct StreamState {
  const BodySource* body = nullptr;
  TransferState* st = nullptr;
  uint64_t offset = 0;
};

size_t on_read(char* out, size_t size, size_t nmemb, void* userp) {
  auto* s = static_cast<StreamState*>(userp);
  try {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(size * nmemb, s->body->size - s->offset));
    const size_t got = want > 0 ? s->body->read(s->offset, out, want) : 0;
    if (got < want) return CURL_READFUNC_ABORT;  // the body is shorter than it said
    s->offset += got;
    return got;
  } catch (...) {
    s->st->error = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

// A body sent again (a redirect, an authentication round) starts over.
int on_seek(void* userp, curl_off_t offset, int origin) {
  auto* s = static_cast<StreamState*>(userp);
  if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > s->body->size)
    return CURL_SEEKFUNC_CANTSEEK;
  s->offset = static_cast<uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// Options every request shares; the handle was reset just before.
void set_common(CURL* easy, const std::string& url, bool post, HttpLimits limits, TransferState& st,
                char* errbuf) {
  const long timeout_s = limits.idle_s;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A transfer given up while its name is being looked up leaves the lookup
  // to finish on its own thread: waiting for a name server that does not
  // answer held a stop, a close or a signal for as long as it took.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  st.post = post;
  st.other_origins = limits.redirect_to_other_origins;
  st.origin = origin_of(url);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, post ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &st);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Lumitrel/0.1");
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kChunkBytes);
  if (timeout_s > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout_s);
  st.idle_limit_s = timeout_s;
  st.total_limit_s = limits.total_s;
  st.started = std::chrono::steady_clock::now();
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &st);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &st);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &st);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

// Drives one transfer through the session's multi handle, waking at least
// every 100 ms so that a cancel takes effect promptly even on a silent socket.
CURLcode drive(CURLM* multi, CURL* easy, const std::atomic<bool>* cancel) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode rc = CURLE_OK;
  while (true) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    bool done = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        rc = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (cancel && cancel->load()) {
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  return rc;
}

QString download_too_large_message(size_t max_bytes) {
  return tx("下载内容过大（超过 %1 MB）").arg(max_bytes >> 20);
}

// Where a refused redirect pointed, for a message: scheme, host, port and
// path only (a query or a user name may carry anything), no control
// character, no key, and not too long to read.
QString redirect_target_text(const std::string& target, const QString& key) {
  QString shown;
  CURLU* u = curl_url();
  if (u && curl_url_set(u, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    curl_url_get(u, CURLUPART_PORT, &port, 0);
    curl_url_get(u, CURLUPART_PATH, &path, 0);
    shown = QString::fromUtf8(scheme ? scheme : "") + QStringLiteral("://") +
            QString::fromUtf8(host ? host : "") +
            (port ? u':' + QString::fromUtf8(port) : QString()) +
            QString::fromUtf8(path ? path : "");
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_free(path);
  } else {
    shown = QString::fromUtf8(target.c_str());
  }
  if (u) curl_url_cleanup(u);
  return cut_text(log_safe(shown, key), 200);
}

// Not "HTTP 307：…": that form is read as the service's refusal of the
// request, and this is the program's own.
ArkError redirect_refused(const TransferState& st, const QString& key) {
  const QString where = redirect_target_text(st.refused_target, key);
  const long status = st.refused_status;
  if (st.post && status == 303) {
    // "See other": the request was taken, and its outcome is elsewhere.
    return ArkError(tx("创建请求被重定向，未跟随（HTTP %1 → %2）：服务可能已受理并计费")
                        .arg(status)
                        .arg(where),
                    ErrorKind::Parse)
        .with_request_may_have_arrived(true);
  }
  if (st.post) {
    // Moved, or to be sent again elsewhere: it was not taken at this address.
    return ArkError(tx("创建请求被重定向，未再发送（HTTP %1 → %2）：服务未在此地址受理，未创建任务")
                        .arg(status)
                        .arg(where),
                    ErrorKind::Http, status);
  }
  return ArkError(tx("重定向到另一个来源，未跟随（HTTP %1 → %2）：API 请求与 Key 只发往所设站点")
                      .arg(status)
                      .arg(where),
                  ErrorKind::Http, status);
}

HttpResult run(CURLM* multi, CURL* easy, TransferState& st, const char* errbuf,
               const QString& key) {
  const CURLcode rc = drive(multi, easy, st.cancel);
  if (st.error) std::rethrow_exception(st.error);
  if (!st.refused_target.empty()) throw redirect_refused(st, key);
  HttpResult result;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  result.content_type = content_type_of(easy);
  curl_header* retry = nullptr;
  if (curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &retry) == CURLHE_OK && retry &&
      retry->value) {
    // A header found is good only until the next is looked up. A wait is
    // a few characters: a long value names none.
    const std::string value(retry->value);
    curl_header* date = nullptr;
    const bool dated = curl_easy_header(easy, "Date", 0, CURLH_HEADER, -1, &date) == CURLHE_OK &&
                       date && date->value;
    if (value.size() <= 64) {
      result.retry_after =
          retry_after_seconds(value, dated ? std::string_view(date->value) : std::string_view(),
                              static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000);
    }
  }
  if (st.too_large) throw ArkError(download_too_large_message(st.max_body), ErrorKind::Parse);
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && st.aborted_by_sink)) {
    const bool arrived = st.connected;
    if (st.idle_timeout) {
      throw ArkError(tx("网络等待超时：%1 秒内没有收到数据").arg(st.idle_limit_s),
                     ErrorKind::Timeout)
          .with_request_may_have_arrived(arrived);
    }
    if (st.total_timeout) {
      throw ArkError(tx("网络等待超时：%1 秒内未完成").arg(std::lround(st.total_limit_s)),
                     ErrorKind::Timeout)
          .with_request_may_have_arrived(arrived);
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK)
      throw ArkError(tx("传输已中止"), ErrorKind::Aborted).with_request_may_have_arrived(arrived);
    const std::string detail = errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc);
    throw ArkError(transport_failure(rc, detail), ErrorKind::Transport)
        .with_request_may_have_arrived(arrived);
  }
  return result;
}

}  // namespace

Origin origin_of(const std::string& url) {
  Origin o;
  CURLU* u = curl_url();
  if (!u) return o;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      o.scheme = lower(scheme);
      o.host = lower(host);
      o.port = std::strtol(port, nullptr, 10);
      o.valid = true;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return o;
}

struct HttpSession::Impl {
  CURLM* multi = nullptr;  // holds the connection cache for the session's life
  CURL* easy = nullptr;
};

HttpSession::HttpSession(const std::atomic<bool>* cancel) : impl_(new Impl), cancel_(cancel) {
  impl_->multi = curl_multi_init();
  // Each billed request opens a connection of its own, so the cache would
  // keep filling with connections no request will use again. Two stay: one
  // to the service (polls, reads) and one to where results are downloaded.
  if (impl_->multi) curl_multi_setopt(impl_->multi, CURLMOPT_MAXCONNECTS, 2L);
  impl_->easy = curl_easy_init();
}

HttpSession::~HttpSession() {
  if (impl_->easy) curl_easy_cleanup(impl_->easy);
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

HttpResult HttpSession::perform(HttpMethod method, const std::string& url, const std::string* body,
                                HttpLimits limits, const BodySink& sink) {
  CURL* easy = impl_->easy;
  if (!easy || !impl_->multi) throw ArkError(tx("无法初始化网络连接"), ErrorKind::Transport);
  curl_easy_reset(easy);  // keeps the open connections
  char errbuf[CURL_ERROR_SIZE] = {0};
  TransferState st;
  st.easy = easy;
  st.sink = &sink;
  st.cancel = cancel_;
  st.max_body = limits.max_body_bytes;
  const std::string target_url = escape_url(url);
  set_common(easy, target_url, method == HttpMethod::Post, limits, st, errbuf);

  HeaderList headers;
  if (!content_type_.empty()) headers.add("Content-Type: " + content_type_);
  headers.add("Expect:");
  const Origin target = origin_of(target_url);
  if (!authorization_.empty() && target.valid && target == auth_origin_) {
    headers.add("Authorization: " + authorization_);
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);

  StreamState stream;
  if (method == HttpMethod::Post) {
    // Every POST of this program is billed (an image, a video task). libcurl
    // sends a request again by itself when a reused connection turns out dead,
    // and the first copy may have been acted on: a new connection has no such
    // second send.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    if (streamed_) {
      stream.body = streamed_;
      stream.st = &st;
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_read);
      curl_easy_setopt(easy, CURLOPT_READDATA, &stream);
      curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, on_seek);
      curl_easy_setopt(easy, CURLOPT_SEEKDATA, &stream);
      curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kChunkBytes);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(streamed_->size));
    } else {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body ? body->data() : "");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body ? body->size() : 0));
    }
  } else if (method == HttpMethod::Head) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == HttpMethod::Delete) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  // The key as the session holds it, to keep it out of any message.
  QString key = QString::fromStdString(authorization_);
  if (key.startsWith(QStringLiteral("Bearer "))) key = key.mid(7);
  return run(impl_->multi, easy, st, errbuf, key);
}

HttpResult HttpSession::perform_to_string(HttpMethod method, const std::string& url,
                                          const std::string* body, HttpLimits limits,
                                          std::string& out, size_t max_bytes,
                                          size_t max_error_bytes) {
  out.clear();
  std::optional<size_t> exceeded;
  const HttpResult r = perform(method, url, body, limits,
                               [&](const char* data, size_t n, long status, const std::string&) {
                                 const size_t cap = status >= 400 ? max_error_bytes : max_bytes;
                                 if (out.size() + n > cap) {
                                   exceeded = cap;
                                   return false;
                                 }
                                 out.append(data, n);
                                 return true;
                               });
  if (exceeded) {
    out.clear();
    out.shrink_to_fit();
    if (r.status >= 400) {
      throw ArkError(tx("HTTP %1：").arg(r.status) + too_large_message(*exceeded), ErrorKind::Http,
                     r.status);
    }
    throw ArkError(too_large_message(*exceeded), ErrorKind::Parse);
  }
  return r;
}

namespace {
HttpLimits with_any_redirect(HttpLimits limits) {
  limits.redirect_to_other_origins = true;
  return limits;
}
}  // namespace

HttpResult HttpSession::post_streamed_to_string(const std::string& url, const BodySource& body,
                                                HttpLimits limits, std::string& out,
                                                size_t max_bytes, size_t max_error_bytes) {
  streamed_ = &body;
  struct Clear {
    const BodySource*& p;
    ~Clear() { p = nullptr; }
  } clear{streamed_};
  return perform_to_string(HttpMethod::Post, url, nullptr, limits, out, max_bytes, max_error_bytes);
}

long head_status(const std::string& url, HttpLimits limits, const std::atomic<bool>* cancel) {
  HttpSession session(cancel);
  return session
      .perform(HttpMethod::Head, url, nullptr, with_any_redirect(limits),
               [](const char*, size_t, long, const std::string&) { return true; })
      .status;
}

QString too_large_message(size_t cap_bytes) {
  const double mb = static_cast<double>(cap_bytes) / (1024.0 * 1024.0);
  return tx("响应过大（超过 %1 MB）").arg(mb, 0, 'g', 4);
}

std::string escape_url(const std::string& url) {
  static const char* hex = "0123456789ABCDEF";
  auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  out.reserve(url.size());
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    const bool keep = (c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' &&
                       c != '^' && c != '`' && c != '{' && c != '|' && c != '}' && c != '%') ||
                      (c == '%' && i + 2 < url.size() && is_hex(url[i + 1]) && is_hex(url[i + 2]));
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

void init_network() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace lumitrel
