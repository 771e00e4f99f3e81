/*
 * Turns the raw text of a failed request or video task into words for the user and decides whether
 * a retry makes sense. Text comes in through explain_failure, which sorts it by shape: a stop by
 * the user, an HTTP answer, a failed task, or the program's own message. For the service's answers
 * it pulls out code and message, asks failure_advice for matching advice, and falls back to the
 * service's words or the status. Quota errors take their own path, which finds the window that ran
 * out and when it reopens. Apart from regular expressions and word tables built on first use, no
 * state is kept between calls.
 */
#include "engine/records/error_advice.h"
#include "catalogue/tx.h"

#include "engine/records/journal.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace lumitrel {

namespace {

// Both pointers refer to string literals, so a row owns nothing. The line is the Chinese source
// text, and tx translates it when the row is used.
struct Advice {
  const char* code;  // looked for in the message; the first that matches speaks
  const char* line;  // "%1": the parameter the answer names
};

// The more particular codes before the ones they begin with.
const std::vector<Advice>& advice_table() {
  // Rows are tried from the top with a substring test, so order decides.
  // "OutputAudioSensitiveContentDetected.PolicyViolation" gets the audio advice because that row
  // stands above the PolicyViolation one, while the same suffix on the OutputVideo code gets the
  // policy advice. A new code that contains another row's code must go above that row.
  static const std::vector<Advice> table = {
      {"SensitiveContentDetected.PrivacyInformation",
       QT_TRID_NOOP("原因：输入图片含真实人物（隐私信息），服务不接受；真人面孔需先在素材库授权后以"
                    " asset:// "
                    "引用，或换一张图")},
      // Only the sound was refused: the same request without it can succeed.
      {"OutputAudioSensitiveContentDetected",
       QT_TRID_NOOP("原因：服务只拒绝了生成的音频，关闭生成音频后重试（lumitrel-batch "
                    "--retry-failed --no-audio；窗口中“重试失败项”会问是否不生成音频）")},
      {"SensitiveContentDetected.PolicyViolation",
       QT_TRID_NOOP("原因：内容涉及版权等政策限制（也包括输入或生成的音频），请更换素材或提示词")},
      {"OutputVideoSensitiveContentDetected",
       QT_TRID_NOOP("原因：生成的结果被判定为敏感内容，可换个提示词或重试")},
      {"OutputImageSensitiveContentDetected",
       QT_TRID_NOOP("原因：生成的结果被判定为敏感内容，可换个提示词或重试")},
      {"SensitiveContentDetected",
       QT_TRID_NOOP("原因：提示词或图片被判定为敏感内容，请修改后重试")},
      {"InvalidParameter.TaskTypeMismatch",
       QT_TRID_NOOP("原因：参考方式与所给素材不符（编辑、延长需恰好 1 "
                    "个参考视频），请检查“参考方式”与参考视频")},
      {"InvalidParameter.TaskTypeConstraint",
       QT_TRID_NOOP("原因：参考方式对素材的要求未满足（如源视频时长），请检查参考视频")},
      {"InvalidParameter.UnsupportedParameter",
       QT_TRID_NOOP("原因：该模型不支持参数 %1，请关闭该选项或换一个模型")},
      // Said by the mode's own hints, which name the site's usual ids.
      {"InvalidEndpointOrModel.NotFound", ""},
      {"InvalidEndpointOrModel.ModelIDAccessDisabled",
       QT_TRID_NOOP("原因：该模型 ID 的访问已被停用，请到控制台确认或换用其他模型")},
      {"InvalidImageURL.EmptyURL", QT_TRID_NOOP("原因：图片链接为空，请检查图片 URL 列表或任务表")},
      {"InvalidImageURL.InvalidFormat",
       QT_TRID_NOOP("原因：图片链接无效或图片格式不受支持，请检查链接与图片")},
      {"InvalidParameter", QT_TRID_NOOP("原因：参数 %1 不被接受，请检查该项设置")},
      {"MissingParameter", QT_TRID_NOOP("原因：请求缺少参数 %1，请检查该项设置")},
      {"ModelNotOpen", QT_TRID_NOOP("原因：该模型尚未在此账号开通，请到控制台开通后再试")},
      {"OperationDenied.ServiceNotOpen",
       QT_TRID_NOOP("原因：此账号尚未开通该服务，请到控制台开通后再试")},
      {"OperationDenied.ServiceOverdue", QT_TRID_NOOP("原因：服务因欠费已暂停，请充值后再试")},
      {"AccountOverdueError", QT_TRID_NOOP("原因：账户已欠费，请充值后再试")},
      {"SetLimitExceeded", QT_TRID_NOOP("原因：已达到控制台中设置的用量上限，请调整上限后再试")},
      {"RequestBurstTooFast", QT_TRID_NOOP("原因：请求量增长过快，请降低并发数后点“重试失败项”")},
      {"InflightBatchsizeExceeded",
       QT_TRID_NOOP(
           "原因：同时进行的请求超过账户的并发额度（与充值额相关），请降低并发数后点“重试失败项”")},
      {"RateLimitExceeded",
       QT_TRID_NOOP("原因：请求过于频繁（限流），可降低并发数后点“重试失败项”")},
      {"ServerOverloaded", QT_TRID_NOOP("原因：服务繁忙或内部错误，可稍后点“重试失败项”")},
      {"InternalServiceError", QT_TRID_NOOP("原因：服务繁忙或内部错误，可稍后点“重试失败项”")},
      {"AuthenticationError", QT_TRID_NOOP("原因：API Key 无效或已过期，请重新保存 Key")},
  };
  return table;
}

// Works on any text, including JSON cut short, and takes the first "code" whose value is a quoted
// string of the allowed characters. A numeric code does not match, and no match gives an empty
// string.
QString code_of(const QString& error) {
  static const QRegularExpression code(
      QStringLiteral("\"code\"\\s*:\\s*\"([A-Za-z0-9._-]{1,80})\""));
  return code.match(error).captured(1);
}

}  // namespace

// True when the text names QuotaExceeded and also a period or the word "free". Whole words are
// needed, so "day" counts but "days" does not. This is wider than quota_window, which knows no
// free quota and no hour count but five.
bool is_period_quota(const QString& error) {
  if (!error.contains(QLatin1String("QuotaExceeded"))) return false;
  static const QRegularExpression period(
      QStringLiteral("\\b(hour|hours|5-hour|day|daily|week|weekly|month|monthly|free)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return period.match(error).hasMatch();
}

namespace {

// Finds which of the four windows a message names, or nothing.
std::optional<QuotaRefusal::Window> quota_window(const QString& message) {
  using W = QuotaRefusal::Window;
  // The first pattern that matches wins, so a message naming both a 5-hour and a weekly limit is
  // taken as FiveHours. The leading word boundary keeps "15 hours" from reading as five.
  static const std::pair<const char*, W> windows[] = {
      {"\\b(5|five)[- ]?(h|hr|hrs|hour|hours)\\b", W::FiveHours},
      {"\\b(week|weekly)\\b", W::Week},
      {"\\b(month|monthly)\\b", W::Month},
      {"\\b(day|daily)\\b", W::Day},
  };
  for (const auto& [pattern, window] : windows) {
    const QRegularExpression re(QString::fromLatin1(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(message).hasMatch()) return window;
  }
  return std::nullopt;
}

// When the answer says the window reopens: a time with its zone
// ("2027-01-05T07:30:00Z", "2027-01-05 15:30:00+08:00"), else a delay
// ("in 2 hours", "after 90 seconds"), else Retry-After; 0 when none.
qint64 quota_reopens_at(const QString& message, double retry_after, qint64 now) {
  // The zone is required: a time without one does not match, and the delay pattern is tried
  // instead. Fractions of a second are matched but not captured, so they are dropped.
  static const QRegularExpression stamp(
      QStringLiteral("(\\d{4}-\\d{2}-\\d{2})[T "
                     "](\\d{2}:\\d{2}(?::\\d{2})?)(?:\\.\\d{1,9})?\\s?(Z|[+-]\\d{2}:?\\d{2})"));
  static const QRegularExpression delay(
      QStringLiteral("\\b(?:in|after)\\s+(\\d{1,7})\\s*(seconds?|secs?|s|minutes?|mins?|hours?|"
                     "hrs?|h|days?)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  qint64 at = 0;
  if (const QRegularExpressionMatch m = stamp.match(message); m.hasMatch()) {
    QString zone = m.captured(3);
    // Brings "+0800" to "+08:00" by inserting the colon after the sign and two digits, the form
    // the ISO text below is built with.
    if (zone != QStringLiteral("Z") && !zone.contains(u':')) zone.insert(3, u':');
    const QString text = m.captured(1) + u'T' + m.captured(2) + zone;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    // The branch was chosen by the pattern matching, so a stamp that is no real date leaves 0
    // here, and neither the delay nor Retry-After is consulted.
    if (t.isValid()) at = t.toSecsSinceEpoch();
  } else if (const QRegularExpressionMatch d = delay.match(message); d.hasMatch()) {
    const QString unit = d.captured(2).toLower();
    const qint64 n = d.captured(1).toLongLong();
    // The first letter is enough, since the pattern admits no other units: "in 2 hours" gives 2 *
    // 3600 = 7200 seconds. With at most seven digits, the product stays far inside qint64.
    const qint64 scale = unit.startsWith(u'd')   ? 86400
                         : unit.startsWith(u'h') ? 3600
                         : unit.startsWith(u'm') ? 60
                                                 : 1;
    at = now + n * scale;
  } else if (retry_after > 0) {
    // Rounded up so that the time given is not before the delay has passed: 1.2 seconds becomes 2.
    at = now + static_cast<qint64>(std::ceil(retry_after));
  }
  // Longer than the longest month, so a monthly window still fits. A time already past, or more
  // than 32 days ahead, counts as unknown and gives 0.
  constexpr qint64 kFarthest = 32LL * 86400;
  return at > now && at - now <= kFarthest ? at : 0;
}

}  // namespace

std::optional<QuotaRefusal> quota_refusal(long status, const QString& message, double retry_after,
                                          qint64 now) {
  // The test for the code is case-sensitive, and a 5xx answer is not taken as a quota refusal even
  // when it names one.
  if (status < 400 || status >= 500 || !message.contains(QLatin1String("QuotaExceeded")))
    return std::nullopt;
  const std::optional<QuotaRefusal::Window> window = quota_window(message);
  // Without a window there is nothing to wait for by name, so callers get no refusal and must
  // treat the error as a general one.
  if (!window) return std::nullopt;
  return QuotaRefusal{*window, quota_reopens_at(message, retry_after, now)};
}

QString quota_words(const QuotaRefusal& q, qint64 now) {
  using W = QuotaRefusal::Window;
  // No known reopening time: the window alone is named.
  if (q.reopens_at <= 0) {
    switch (q.window) {
      case W::FiveHours:
        return tx("5 小时额度已用完");
      case W::Day:
        return tx("今日额度已用完");
      case W::Week:
        return tx("本周额度已用完");
      case W::Month:
        return tx("本月额度已用完");
    }
  }
  // Rounded up to the minute: at the time said, the window is open.
  const QDateTime at = QDateTime::fromSecsSinceEpoch((q.reopens_at + 59) / 60 * 60).toLocalTime();
  // Both dates are compared in local time, after rounding. A window reopening at 23:59:30 is shown
  // as 00:00 of the next day, and so with its date.
  const bool today = at.date() == QDateTime::fromSecsSinceEpoch(now).toLocalTime().date();
  const QString when = at.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd HH:mm"));
  switch (q.window) {
    case W::FiveHours:
      return tx("5 小时额度已用完，约 %1 恢复").arg(when);
    case W::Day:
      return tx("今日额度已用完，约 %1 恢复").arg(when);
    case W::Week:
      return tx("本周额度已用完，约 %1 恢复").arg(when);
    case W::Month:
      return tx("本月额度已用完，约 %1 恢复").arg(when);
  }
  // Reached only with a window value that none of the cases names.
  return QString();
}

// Gives one line of advice, or an empty string when there is nothing to say. The tests run from
// the particular to the general: quota, then the table, then the bare status, then an unknown
// code.
QString failure_advice(const QString& error) {
  if (error.contains(QLatin1String("QuotaExceeded"))) {
    // A window named: its name (and when it reopens, while that is ahead).
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The text alone is at hand here, so 429 stands in to pass the status test, and -1 says there
    // was no Retry-After. A delay in the message is therefore counted from this call, not from
    // when the error arose.
    if (const std::optional<QuotaRefusal> q = quota_refusal(429, error, -1, now))
      return tx("原因：%1，请等额度恢复或到控制台调整").arg(quota_words(*q, now));
    return is_period_quota(error)
               ? tx("原因：已用完该模型的周期额度（5 小时、每周或每月上限，或免费额度），"
                    "请等额度恢复或到控制台调整")
               : tx("原因：额度或配额不足（也可能是排队中的任务过多），请检查账户余额与配额");
  }
  static const QRegularExpression param(QStringLiteral("\"param\"\\s*:\\s*\"([^\"]{1,60})\""));
  for (const Advice& a : advice_table()) {
    if (!error.contains(QLatin1String(a.code))) continue;
    // A row with an empty line still ends the search: the caller gets an empty string, not the
    // advice of a later row or the "no words for this code" line.
    QString line = *a.line ? tx(a.line) : QString();
    if (line.contains(QStringLiteral("%1"))) {
      const QString name = param.match(error).captured(1);
      // The rows with a "%1" are those for InvalidParameter and MissingParameter codes, so these
      // two general sentences cover every row that can arrive here without a name.
      if (name.isEmpty())
        return QString::fromUtf8(a.code).startsWith(QLatin1String("InvalidParameter"))
                   ? tx("原因：有参数不被接受，请检查尺寸、时长等设置")
                   : tx("原因：请求缺少参数，请检查设置");
      line = line.arg(name);
    }
    return line;
  }
  // These match only at the start of the text, so a caller must cut off whatever stands before
  // "HTTP".
  if (error.startsWith(QStringLiteral("HTTP 401")))
    return tx("原因：API Key 无效或已过期，请重新保存 Key");
  if (error.startsWith(QStringLiteral("HTTP 500")) || error.startsWith(QStringLiteral("HTTP 503")))
    return tx("原因：服务繁忙或内部错误，可稍后点“重试失败项”");
  // A code this program has no words for is still named.
  if (const QString code = code_of(error); !code.isEmpty())
    return tx("原因：服务返回错误代码 %1（暂无说明），详见上面的原文").arg(code);
  return QString();
}

namespace {

// The service's error object, wherever it sits in an answer ({"error":{…}},
// or a task's own "error"), read as JSON when the answer is whole and by
// pattern when it was cut at its first 1000 characters.
struct ServiceError {
  // Either may be empty, and callers choose their wording by which one is.
  QString code, message;
};

// Makes foreign text fit for one line: line breaks, other control characters and invisible format
// characters become spaces, and runs of spaces shrink to one. The ellipsis counts towards the
// limit, so the result is at most `most` UTF-16 units long.
QString clean_words(QString text, int most) {
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u' ';
  }
  text = text.simplified();
  return text.size() > most ? text.left(most - 1) + u'…' : text;
}

ServiceError service_error(const QString& body) {
  ServiceError out;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
  if (doc.isObject()) {
    const QJsonValue error = doc.object().value(QLatin1String("error"));
    // Without an "error" object, the fields are looked for at the top level. A field that is not a
    // string reads as empty.
    const QJsonObject e = error.isObject() ? error.toObject() : doc.object();
    out.code = e.value(QLatin1String("code")).toString();
    out.message = e.value(QLatin1String("message")).toString();
  } else {
    out.code = code_of(body);
    // The pattern asks for no closing quote, so a message cut off in the middle still gives its
    // beginning.
    static const QRegularExpression message(
        QStringLiteral("\"message\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.){1,400})"));
    out.message = message.match(body).captured(1);
  }
  static const QRegularExpression code_form(QStringLiteral("^[A-Za-z0-9._-]{1,80}$"));
  // The JSON branch takes the code unchecked, and the code is later shown and used to choose a
  // branch. One of another form is treated as absent.
  if (!code_form.match(out.code).hasMatch()) out.code.clear();
  out.message = clean_words(out.message, 160);
  return out;
}

bool retryable_code(const QString& code, const QString& error) {
  // A spent period will not refill by trying again soon, but other quota errors, such as too many
  // queued tasks, may pass.
  if (code.contains(QLatin1String("QuotaExceeded"))) return !is_period_quota(error);
  for (const char* c :
       {"RateLimitExceeded", "ServerOverloaded", "InternalServiceError", "RequestBurstTooFast",
        "InflightBatchsizeExceeded", "OutputVideoSensitiveContentDetected",
        "OutputImageSensitiveContentDetected", "OutputAudioSensitiveContentDetected"}) {
    // Compares the start of the code, so a suffix does not matter. Of the sensitive-content codes
    // only those on output are listed; a refused prompt or input image gives false.
    if (code.startsWith(QLatin1String(c))) return true;
  }
  return false;
}

QString status_words(long status) {
  switch (status) {
    case 400:
      return tx("请求不被接受，请检查尺寸、时长等设置与输入");
    case 401:
      return tx("API Key 无效或已过期，请重新保存 Key");
    case 403:
      return tx("无权使用该模型或资源，请到控制台确认权限");
    case 404:
      return tx("模型或接口不存在，请检查站点与模型名");
    case 408:
      return tx("服务等待请求超时，可稍后点“重试失败项”");
    case 413:
      return tx("请求过大（图片或参考素材太大），请缩小后再试");
    case 429:
      return tx("请求过于频繁（限流），可降低并发数后点“重试失败项”");
    default:
      return status >= 500 ? tx("服务繁忙或内部错误，可稍后点“重试失败项”") : tx("服务拒绝了请求");
  }
}

// Said of a code the service sent: the advice without its "原因：", or the
// service's own words when this program has none.
QString code_words(const ServiceError& e, const QString& error, long status) {
  QString advice = failure_advice(error);
  // The caller writes its own lead-in such as "HTTP 400（…）：", so the prefix would be one too many.
  if (advice.startsWith(tx("原因："))) advice = advice.mid(tx("原因：").size());
  // Advice that names no parameter leaves the service's words the only clue.
  if (!e.message.isEmpty() &&
      (advice.startsWith(tx("有参数不被接受")) || advice.startsWith(tx("请求缺少参数")))) {
    // The service's words go in before the first comma: "有参数不被接受（服务说明：…），请检查尺寸、时长等设置". Without a
    // comma, left(-1) keeps the whole sentence and the note goes at its end.
    const qsizetype comma = advice.indexOf(tx("，"));
    return advice.left(comma) + tx("（服务说明：%1）").arg(e.message) +
           (comma < 0 ? QString() : advice.mid(comma));
  }
  // Advice that only says the code is unknown gives way to the service's message, or else to the
  // status. Status 0 means a failed task, which has none.
  if (!advice.isEmpty() && !advice.contains(tx("暂无说明"))) return advice;
  if (!e.message.isEmpty()) return tx("服务说明：") + e.message;
  return status > 0 ? status_words(status) : tx("服务未说明原因，可稍后点“重试失败项”");
}

// The first phrase of a line of advice: the cause without what to do.
QString cause_of(const QString& words) {
  // An ASCII comma or semicolon must be followed by a space to end the phrase, so "1,000" stays
  // whole.
  static const QRegularExpression clause(QStringLiteral("[，；]|[,;] "));
  return clean_words(words.section(clause, 0, 0), 20);
}

// Error texts are read back from journals of any language: the program's
// Chinese wording or the one this run speaks.
bool starts_with_either(const QString& text, const char* chinese, QString* rest = nullptr) {
  for (const QString& form : {QString::fromUtf8(chinese), tx(chinese)}) {
    if (text.startsWith(form)) {
      // Left untouched when neither form matches.
      if (rest) *rest = text.mid(form.size());
      return true;
    }
  }
  return false;
}

}  // namespace

FailureReason explain_failure(const QString& error) {
  FailureReason r;
  const QString text = error.trimmed();
  if (starts_with_either(text, "用户停止")) {
    r.stopped = true;
    // The journal keeps the program's own words; the reader sees them in theirs.
    r.line = tx(text);
    r.brief = tx("已停止");
    return r;
  }
  // The service's answer, alone or after what the program was doing.
  static const QRegularExpression http(QStringLiteral("^(.{0,120}?)HTTP (\\d{3})(?:：|: )(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
  // A colon must follow the three digits. "下载失败 HTTP 404" with nothing after it falls through to
  // the program's own words, where the `passing` list makes it retryable.
  if (const QRegularExpressionMatch m = http.match(text); m.hasMatch()) {
    const QString doing = clean_words(m.captured(1), 120);
    const long status = m.captured(2).toLong();
    const QString answer = m.captured(3);
    // Rebuilt without what stood before "HTTP", as failure_advice looks for a status at the start.
    // The answer is appended after arg, so a "%1" inside it is not replaced.
    const QString own = tx("HTTP %1：").arg(status) + answer;
    const ServiceError e = service_error(answer);
    // With a code, a status below 500 does not count by itself: 429 with SetLimitExceeded is not
    // retried, while 429 with no code is.
    r.retryable = e.code.isEmpty() ? status == 408 || status == 429 || status >= 500
                                   : retryable_code(e.code, own) || status >= 500;
    // Needed when no code could be read but the answer still speaks of a spent period; the status
    // alone would have allowed a retry.
    if (status == 429 && is_period_quota(own)) r.retryable = false;
    QString words =
        e.code.isEmpty() && e.message.isEmpty() ? status_words(status) : code_words(e, own, status);
    // An answer that is no error object (a proxy's page, the program's note
    // on a body too large) is quoted briefly.
    if (e.code.isEmpty() && e.message.isEmpty() && !answer.trimmed().isEmpty() &&
        !answer.contains(u'{'))
      words += tx("（应答：%1）").arg(clean_words(answer, 60));
    r.brief = cause_of(words);
    r.line = doing + (e.code.isEmpty() ? tx("HTTP %1：%2").arg(status).arg(words)
                                       : tx("HTTP %1（%2）：%3").arg(status).arg(e.code, words));
    return r;
  }
  // A task the service ended as failed: its answer carries the reason.
  if (QString answer; starts_with_either(text, QT_TRID_NOOP("视频任务失败："), &answer)) {
    const ServiceError e = service_error(answer);
    // There is no HTTP status to go by here, so a failure without a code counts as worth another
    // try.
    r.retryable = e.code.isEmpty() || retryable_code(e.code, text);
    const QString words = e.code.isEmpty() && e.message.isEmpty()
                              ? tx("服务未说明原因，可点“重试失败项”重做")
                              : code_words(e, answer, 0);
    r.brief = cause_of(words);
    r.line = e.code.isEmpty() ? tx("视频任务失败：%1").arg(words)
                              : tx("视频任务失败（%1）：%2").arg(e.code, words);
    return r;
  }
  // The program's own words, with an answer it quotes left to the journal.
  static const QRegularExpression quoted(QStringLiteral("(?:：|: )\\s*[\\[{].*$"),
                                         QRegularExpression::DotMatchesEverythingOption);
  QString own = text;
  // Cuts from the first colon followed by a bracket or brace to the end of the text: "响应不是
  // JSON：{…}" keeps its first words and points to the journal for the rest.
  own.replace(quoted, tx("（应答原文见 %1）").arg(kJournalFileName));
  r.line = clean_words(own, 600);
  static const QRegularExpression colon(QStringLiteral("：|: "));
  r.brief = clean_words(text.section(colon, 0, 0), 20);
  // The program's own words: what a second try of the same request may mend.
  static const char* const passing[] = {QT_TRID_NOOP("下载失败 HTTP"),
                                        QT_TRID_NOOP("网络等待超时"),
                                        QT_TRID_NOOP("无法解析主机名"),
                                        QT_TRID_NOOP("无法连接服务器"),
                                        QT_TRID_NOOP("连接超时"),
                                        QT_TRID_NOOP("TLS 安全连接失败"),
                                        QT_TRID_NOOP("连接中断"),
                                        QT_TRID_NOOP("传输已中止"),
                                        QT_TRID_NOOP("视频任务超时"),
                                        QT_TRID_NOOP("下载内容为空"),
                                        QT_TRID_NOOP("下载的文件不完整"),
                                        QT_TRID_NOOP("创建结果未知"),
                                        QT_TRID_NOOP("结果链接返回的不是图片/视频"),
                                        QT_TRID_NOOP("接口成功但未找到"),
                                        QT_TRID_NOOP("响应不是 JSON")};
  for (const char* p : passing) {
    // The phrase may stand anywhere in the text, in Chinese or in the current language.
    if (text.contains(QString::fromUtf8(p)) || text.contains(tx(p))) {
      r.retryable = true;
      break;
    }
  }
  return r;
}

QString task_status_word(const QString& status) {
  // Translated once, on the first call, unlike the advice table, which is translated at each use.
  // An unlisted status gives an empty string.
  static const std::vector<std::pair<QString, QString>> words = {
      {QStringLiteral("queued"), tx("排队中")},    {QStringLiteral("running"), tx("生成中")},
      {QStringLiteral("succeeded"), tx("已完成")}, {QStringLiteral("failed"), tx("失败")},
      {QStringLiteral("cancelled"), tx("已取消")}, {QStringLiteral("expired"), tx("已过期")}};
  for (const auto& [id, word] : words) {
    if (status == id) return word;
  }
  return QString();
}

}  // namespace lumitrel
