// Lumitrel's connection to the Ark API: authenticated JSON calls, the image
// call, downloads, Base64 results and the video-task protocol.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "client/http_session.h"
#include "client/inline_body.h"

namespace lumitrel {

// Seconds each kind of call may wait for the connection and for each piece of
// data, seconds each may take in all, and the most an answer may hold. The
// service's values are the defaults; tests shrink them.
struct ClientTimeouts {
  long models = 30;
  long image = 600;
  long download = 600;
  long video = 120;
  double models_total = 60;
  double image_total = 600;
  double download_total = 600;
  double video_total = 300;
  // Room for the largest Base64 image the service returns.
  size_t max_json_bytes = size_t{128} << 20;
  size_t max_error_bytes = size_t{1} << 20;
  // A result file: an endless stream must not fill the disk.
  size_t max_image_download_bytes = size_t{256} << 20;
  size_t max_video_download_bytes = size_t{2} << 30;
  // Every other answer (links, tasks, models) is small: a broken service
  // sending megabytes is cut off early, and each lane would hold one.
  size_t max_small_json_bytes = size_t{4} << 20;
};

// What the connectivity test saw: the status and, for a JSON answer, its value.
struct ConnectivityResult {
  long status = 0;
  std::optional<Json> json;
};

// A key pasted with a line break, a tab, an inner space or an invisible
// character would corrupt the request's headers: such a key is refused.
inline const QString kKeyHiddenCharacters = QStringLiteral("Key 含有不可见字符，请重新粘贴");
bool key_has_hidden_characters(const QString& key);

// Task ids longer than this are not ids.
inline constexpr qsizetype kMaxTaskIdChars = 256;

struct ImageRequest {
  QString model;
  QString prompt;
  QString image;            // left out when empty
  QStringList images;       // reference images: sent as "image" (an array when several) instead
  QString mask_url;         // left out when empty
  QString negative_prompt;  // left out when empty
  QString size;             // "1024x1024" when empty
  std::optional<qint64> seed;
  std::optional<double> guidance_scale;
  std::optional<bool> watermark;
  QString response_format;  // "url" when empty
  Json extra_json = Json::object();
  // Local photos, each named in the fields above by its token.
  InlineParts inline_parts;
};

struct ImageResult {
  Json response;
  // The first image: a link, or the image itself in Base64.
  std::optional<QString> url;
  std::optional<QString> b64;
  // Every image of the answer in its order (a group answer holds several,
  // each billed); the first is the one above.
  struct Item {
    std::optional<QString> url;
    std::optional<QString> b64;
  };
  std::vector<Item> items;
};

struct VideoRequest {
  QString model;
  QString prompt;
  QString image_url;  // left out when empty
  // Images with their roles ("first_frame", "last_frame", "reference_image"),
  // sent in this order after the text; only the first request format takes them.
  std::vector<std::pair<QString, QString>> images;
  QString duration;      // left out when empty
  QString aspect_ratio;  // left out when empty
  QString resolution;    // left out when empty
  std::optional<bool> watermark;
  std::optional<qint64> seed;
  std::optional<bool> generate_audio;
  // Seconds the service may keep a task of the offline tier before it
  // expires; 0: the online tier.
  qint64 flex_expires_after = 0;
  // Reference clips with their roles ("reference_video", "reference_audio"),
  // after the images.
  std::vector<std::pair<QString, QString>> media;
  QString task_type;   // "omni_reference_task_type"; left out when empty
  bool draft = false;  // a 480p draft, to be finished from its task id
  QString draft_task;  // set: the final of this draft
  std::optional<int> priority;
  bool return_last_frame = false;
  Json extra_json = Json::object();
  // Local photos, each named in the fields above by its token.
  InlineParts inline_parts;
};

struct VideoTaskCreated {
  Json response;
  QString task_id;
};

struct VideoTaskState {
  QString status;
  std::optional<QString> url;
  qint64 tokens = 0;  // the video's billed tokens, once the service reports them
  std::optional<QString> last_frame_url;  // asked for with "return_last_frame"
  QString revised_prompt;                 // the prompt as the service rewrote it
};

// A task as the service's task list shows it: what a creation whose answer
// was lost is found by.
struct ListedTask {
  QString id, model, status;
  QString prompt;         // its text, when the list shows it
  qint64 created_at = 0;  // seconds since 1970 (UTC); 0: not shown
};
// One page of the list holds at most this many tasks; more pages are not asked.
inline constexpr int kTaskListPageSize = 100;

extern const QStringList TASK_SUCCESS_STATUSES;
extern const QStringList TASK_FAILURE_STATUSES;

class ArkMediaClient {
 public:
  ArkMediaClient(const QString& api_key, const QString& base_url, long timeout = 120,
                 const std::atomic<bool>* cancel = nullptr, ClientTimeouts timeouts = {});

  const QString api_key;
  const QString base_url;
  const long timeout;

  // `large`: the answer may hold Base64 images (the large cap applies).
  // `parts`: what the body's tokens stand for, read as the body is sent.
  Json post_json(const QString& path, const Json& body, long timeout_s = 0, double total_s = 0,
                 bool large = false, const InlineParts* parts = nullptr);
  Json get_json(const QString& path, long timeout_s = 0, double total_s = 0);
  Json list_models();
  ImageResult generate_image(const ImageRequest& req);
  // A result into the output folder, at most the image (or video) cap.
  // `finish` puts bytes into it as it is written, or else works on the
  // complete file before it takes its final name.
  struct Finish {
    struct Splice {
      size_t at = 0;
      std::string bytes;
      size_t replace = 0;  // bytes at `at` the splice takes the place of
    };
    // Given the file's first bytes (all of it when shorter than kSpliceHead),
    // what to put in where; nothing: the file goes as it came.
    std::function<std::optional<Splice>(std::string_view head)> splice;
    // On the complete file under its temporary name, when nothing was spliced.
    std::function<void(const QString& temp_path)> whole;
  };
  static constexpr size_t kSpliceHead = 262144;
  QString download_url(const QString& url, const QString& outdir,
                       const QString& filename_hint = QString(), bool video = false,
                       const Finish& finish = {});
  QString save_b64_image(const QString& b64, const QString& outdir, const QString& filename_hint,
                         const Finish& finish = {});

  // Tries the request formats the service has taken over time, from *format
  // on (0 when null), and leaves there the one last sent. A 429 ends the try
  // at its format; a transfer that broke after the request may have arrived
  // ends it with "创建结果未知": either way no second task is made.
  VideoTaskCreated create_video_task(const VideoRequest& req, int* format = nullptr);
  // total_s, when positive, shortens the call's total deadline (the attempt's
  // remaining time limit).
  Json get_video_task(const QString& task_id, double total_s = 0);
  // Cancels a task the service has not started; refused (ArkError) once it runs.
  // The service deletes the record of a finished task the same way: ask for
  // its status first.
  void cancel_video_task(const QString& task_id, double total_s);
  // The account's tasks of `model`, newest first as the service lists them,
  // page `page` (1, 2, …) of kTaskListPageSize. Ids that are no ids (empty,
  // too long, with control characters) are left out.
  std::vector<ListedTask> list_video_tasks(const QString& model, int page, double total_s);
  // GET /models within `timeout_s` idle and `total_s` in all; throws on transport failure.
  ConnectivityResult test_connectivity(long timeout_s, double total_s);

 private:
  // `large`: an answer that may hold Base64 images.
  Json call(HttpMethod method, const QString& path, const std::string* body, long timeout_s,
            double total_s, bool large = false, const InlineParts* parts = nullptr);

  ClientTimeouts timeouts_;
  HttpSession sess;
};

VideoTaskState parse_video_task_state(const Json& response);
std::optional<QString> scan_task_id(const Json& value);

// Replaces each run of characters other than letters, digits, "_", "-" and "."
// with one "_", so a stem is always a safe file name in the output folder.
QString sanitize_stem(const QString& stem);

// Creates a folder with its parents; throws ArkError when it cannot.
void make_dirs(const QString& path);

}  // namespace lumitrel
