// The road every paid creation of an attempt takes, and what is done before
// anything is created again for an attempt whose earlier creation has no
// known outcome.
#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cstdlib>

#include "catalogue/tx.h"
#include "client/log_text.h"
#include "engine/records/error_advice.h"
#include "engine/run/attempt_runner.h"

namespace lumitrel {

namespace {

// The service's clock and this one may differ by this much (seconds).
constexpr qint64 kClockSkewSeconds = 60;
// A task is created while its request is open: at most its deadline after it was sent.
constexpr qint64 kCreatedWithinSeconds = 360;
// Pages of the list looked through, newest first.
constexpr int kListPages = 5;

QString sent_text(qint64 sent_at) {
  return QDateTime::fromSecsSinceEpoch(sent_at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

void AttemptRunner::send_paid(Attempt& a, const std::function<void()>& create) {
  for (int refusals = 0;; ++refusals) {
    a.sent_at = QDateTime::currentSecsSinceEpoch();
    a.marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // On disk before the request leaves: a crash while it is out still shows
    // a creation that may have been made.
    run_.plan.journal->append(
        send_event(run_.plan.run_id, a.idx, a.c, a.model, a.marker, a.sent_at), true);
    a.creation_unknown = true;
    try {
      create();
    } catch (const ArkError& e) {
      // An answer (an error status, a refusal before sending) tells nothing was
      // made; a transfer broken after the request may have arrived does not.
      if (!e.request_may_have_arrived() || e.kind() == ErrorKind::Http) a.creation_unknown = false;
      // A quota's refusal is such an answer: the same request is sent again
      // once its window reopens, journaled anew like any other. One that
      // does not say when fails as it always has (a week's wait on a guess
      // would hold the batch for nothing).
      const std::optional<QuotaRefusal> quota =
          e.kind() == ErrorKind::Http && run_.quota_wait && refusals < kQuotaWaitsMost
              ? quota_refusal(e.http_status(), e.message(), e.retry_after(),
                              QDateTime::currentSecsSinceEpoch())
              : std::nullopt;
      if (!quota || quota->reopens_at <= 0) throw;
      if (!run_.quota_wait(prefix(a), *quota)) throw ArkError(kUserStopped);
      // A pause the user chose meanwhile holds the new request too.
      run_.pause.wait();
      if (run_.stop.is_set() || run_.abort.load()) throw ArkError(kUserStopped);
      continue;
    } catch (...) {
      a.creation_unknown = false;
      throw;
    }
    a.creation_unknown = false;
    return;
  }
}

bool AttemptRunner::adopt_sent_task(Attempt& a, const QString& model, const QString& prompt) {
  if (a.sent_at <= 0 || !a.task_id.isEmpty()) return false;
  const QString p = prefix(a);
  const qint64 sent_at = a.sent_at;
  run_.log(
      p +
      tx("上次的创建结果未知（请求于 %1 发出），先在服务的任务列表中查找").arg(sent_text(sent_at)));
  // Nothing is created while the list cannot be read: the outcome stays unknown.
  a.creation_unknown = true;
  std::vector<ListedTask> found;
  try {
    for (int page = 1; page <= kListPages; ++page) {
      if (run_.stop.is_set()) throw ArkError(kUserStopped);
      const std::vector<ListedTask> tasks = run_.gate.send(
          p, run_.log, [&] { return cli_.list_video_tasks(model, page, kCancelSeconds * 2); });
      bool older = false;
      for (const ListedTask& t : tasks) {
        if (t.created_at > 0 && t.created_at < sent_at - kClockSkewSeconds) older = true;
        if (!t.model.isEmpty() && t.model != model) continue;
        if (t.created_at < sent_at - kClockSkewSeconds ||
            t.created_at > sent_at + kCreatedWithinSeconds)
          continue;
        if (!t.prompt.isEmpty() && t.prompt != prompt) continue;
        found.push_back(t);
      }
      // Newest first: a page reaching past the window, or a short one, ends the search.
      if (older || tasks.size() < static_cast<size_t>(kTaskListPageSize)) break;
    }
  } catch (const ArkError& e) {
    if (e.message() == kUserStopped) throw;
    throw ArkError(tx("创建结果未知（未能查询服务的任务列表，为免重复计费未重新创建）：") +
                   e.message());
  }
  // The nearest to when it was sent, of those the journal and the other
  // attempts of this run do not have.
  std::stable_sort(found.begin(), found.end(), [&](const ListedTask& x, const ListedTask& y) {
    return std::llabs(x.created_at - sent_at) < std::llabs(y.created_at - sent_at);
  });
  std::optional<ListedTask> best;
  for (const ListedTask& t : found) {
    if (run_.plan.claim_task(t.id)) {
      best = t;
      break;
    }
  }
  if (!best) {
    // The service made nothing of it: a creation now is the first that counts.
    a.creation_unknown = false;
    a.sent_at = 0;
    a.marker.clear();
    run_.log(p + tx("任务列表中没有上次的创建，重新创建"));
    return false;
  }
  a.task_id = best->id;
  a.creation_unknown = false;
  run_.plan.journal->append(
      task_event(run_.plan.run_id, a.idx, a.c, a.task_id, a.in.flex_expires_after, a.marker), true);
  a.sent_at = 0;
  a.marker.clear();
  run_.log(p + tx("在任务列表中找到上次创建的任务，取回而不再创建：task_id=") +
           cut_text(a.task_id, kServerWordChars));
  return true;
}

void AttemptRunner::warn_unknown_image(const Attempt& a) {
  if (a.sent_at <= 0) return;
  run_.log(prefix(a) + tx("上次的创建结果未知（请求于 %1 发出），图片可能已生成并计费；"
                          "服务没有图片的任务列表可查，现重新生成")
                           .arg(sent_text(a.sent_at)));
}

}  // namespace lumitrel
