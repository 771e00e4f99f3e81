// What the service's error codes mean for the user: one Chinese line with
// the cause and what to do, for a failure message that carries a code.
#pragma once

#include <QString>
#include <optional>

namespace lumitrel {

// "原因：…" for the code in `error` (a failure message as logged, with the
// service's answer in it); a code of no known meaning is still named;
// empty when the message carries no code and no status worth a word.
QString failure_advice(const QString& error);

// One failure as the user reads it: the log, the gallery, the results page
// and a run's summary say `line`; the raw answer stays in the journal.
struct FailureReason {
  QString line;            // the cause and what to do, one Chinese line
  QString brief;           // the cause alone, a few words for a tile
  bool stopped = false;    // the user's stop: not a failure at all
  bool retryable = false;  // "重试失败项" may mend it as it is
};

// For an attempt's error as the journal records it (a service answer with its
// JSON, a transfer's failure, a refusal of the program's own).
FailureReason explain_failure(const QString& error);

// A video task's status in words ("queued" → "排队中"); empty for a status
// of no known meaning.
QString task_status_word(const QString& status);

// Whether a QuotaExceeded answer names a cap of hours, a week or a month (or
// the free quota): waiting seconds does not lift it.
bool is_period_quota(const QString& error);

// A refusal of a quota per window (5 hours, a day, a week, a month): the
// service answered, so nothing was created, and the same request goes
// through once the window reopens.
struct QuotaRefusal {
  enum class Window { FiveHours, Day, Week, Month };
  Window window = Window::FiveHours;
  qint64 reopens_at = 0;  // seconds since 1970 when the answer says; 0: not said
};
// Read from an error's status, message and Retry-After (seconds, or < 0) at
// `now` (seconds since 1970). A time said that is past, or more than 32 days
// off, is taken as not said.
std::optional<QuotaRefusal> quota_refusal(long status, const QString& message, double retry_after,
                                          qint64 now);
// "5 小时额度已用完，约 07:30 恢复" (the day before the time when it is not
// today's), or "本周额度已用完" when the answer did not say.
QString quota_words(const QuotaRefusal& q, qint64 now);

}  // namespace lumitrel
