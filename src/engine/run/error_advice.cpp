/*
 * Turns a failure message into one line of advice by searching its text for known error codes.
 * Quota errors are handled first, because their wording decides between two answers; then an
 * ordered table is searched, and the parameter named in the answer is put into lines that have
 * room for it. Only when no entry matches do the HTTP status at the start of the message and,
 * last, the bare code get their turn.
 */
#include "engine/run/error_advice.h"

#include <QRegularExpression>
#include <vector>

namespace lumitrel {

namespace {

struct Advice {
  const char* code;  // looked for in the message; the first that matches speaks
  // An empty line marks a code that is known but gets no advice here.
  const char* line;  // "%1": the parameter the answer names
};

// The more particular codes before the ones they begin with.
const std::vector<Advice>& advice_table() {
  // Codes are found as substrings, so order also matters where a longer code ends in a shorter
  // one: OutputVideoSensitiveContentDetected contains SensitiveContentDetected and would get the
  // general prompt-or-image advice if it came later.
  static const std::vector<Advice> table = {
      {"SensitiveContentDetected.PrivacyInformation",
       "原因：输入图片含真实人物（隐私信息），服务不接受；真人面孔需先在素材库授权后以 asset:// "
       "引用，或换一张图"},
      {"SensitiveContentDetected.PolicyViolation",
       "原因：内容涉及版权等政策限制（也包括输入或生成的音频），请更换素材或提示词"},
      {"OutputVideoSensitiveContentDetected",
       "原因：生成的结果被判定为敏感内容，可换个提示词或重试"},
      {"OutputImageSensitiveContentDetected",
       "原因：生成的结果被判定为敏感内容，可换个提示词或重试"},
      {"OutputAudioSensitiveContentDetected",
       "原因：生成的音频被判定为敏感内容，可换个提示词或重试"},
      {"SensitiveContentDetected", "原因：提示词或图片被判定为敏感内容，请修改后重试"},
      {"InvalidParameter.TaskTypeMismatch",
       "原因：参考方式与所给素材不符（编辑、延长需恰好 1 个参考视频），请检查“参考方式”与参考视频"},
      {"InvalidParameter.TaskTypeConstraint",
       "原因：参考方式对素材的要求未满足（如源视频时长），请检查参考视频"},
      {"InvalidParameter.UnsupportedParameter",
       "原因：该模型不支持参数 %1，请关闭该选项或换一个模型"},
      // Said by the mode's own hints, which name the site's usual ids.
      {"InvalidEndpointOrModel.NotFound", ""},
      {"InvalidEndpointOrModel.ModelIDAccessDisabled",
       "原因：该模型 ID 的访问已被停用，请到控制台确认或换用其他模型"},
      {"InvalidImageURL.EmptyURL", "原因：图片链接为空，请检查图片 URL 列表或任务表"},
      {"InvalidImageURL.InvalidFormat", "原因：图片链接无效或图片格式不受支持，请检查链接与图片"},
      {"InvalidParameter", "原因：参数 %1 不被接受，请检查该项设置"},
      {"MissingParameter", "原因：请求缺少参数 %1，请检查该项设置"},
      {"ModelNotOpen", "原因：该模型尚未在此账号开通，请到控制台开通后再试"},
      {"OperationDenied.ServiceNotOpen", "原因：此账号尚未开通该服务，请到控制台开通后再试"},
      {"OperationDenied.ServiceOverdue", "原因：服务因欠费已暂停，请充值后再试"},
      {"AccountOverdueError", "原因：账户已欠费，请充值后再试"},
      {"SetLimitExceeded", "原因：已达到控制台中设置的用量上限，请调整上限后再试"},
      {"RequestBurstTooFast", "原因：请求量增长过快，请降低并发数后点“重试失败项”"},
      {"InflightBatchsizeExceeded",
       "原因：同时进行的请求超过账户的并发额度（与充值额相关），请降低并发数后点“重试失败项”"},
      {"RateLimitExceeded", "原因：请求过于频繁（限流），可降低并发数后点“重试失败项”"},
      {"ServerOverloaded", "原因：服务繁忙或内部错误，可稍后点“重试失败项”"},
      {"InternalServiceError", "原因：服务繁忙或内部错误，可稍后点“重试失败项”"},
      {"AuthenticationError", "原因：API Key 无效或已过期，请重新保存 Key"},
  };
  return table;
}

QString code_of(const QString& error) {
  // Only a quoted value of 1 to 80 of these characters counts; for anything else, such as null,
  // the capture is empty and so is the result.
  static const QRegularExpression code(
      QStringLiteral("\"code\"\\s*:\\s*\"([A-Za-z0-9._-]{1,80})\""));
  return code.match(error).captured(1);
}

}  // namespace

bool is_period_quota(const QString& error) {
  if (!error.contains(QLatin1String("QuotaExceeded"))) return false;
  // The word boundaries let "5-hour" and "Weekly" match but not "freeze", where "free" is only
  // part of a longer word.
  static const QRegularExpression period(
      QStringLiteral("\\b(hour|hours|5-hour|week|weekly|month|monthly|free)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return period.match(error).hasMatch();
}

QString failure_advice(const QString& error) {
  // Both answers for this code are given here, so a quota error never reaches the table or the
  // status checks.
  if (error.contains(QLatin1String("QuotaExceeded"))) {
    return is_period_quota(error)
               ? QStringLiteral(
                     "原因：已用完该模型的周期额度（5 小时、每周或每月上限，或免费额度），"
                     "请等额度恢复或到控制台调整")
               : QStringLiteral(
                     "原因：额度或配额不足（也可能是排队中的任务过多），请检查账户余额与配额");
  }
  static const QRegularExpression param(QStringLiteral("\"param\"\\s*:\\s*\"([^\"]{1,60})\""));
  for (const Advice& a : advice_table()) {
    // The whole message is searched, not just its "code" field, so a code quoted elsewhere in the
    // text matches too.
    if (!error.contains(QLatin1String(a.code))) continue;
    QString line = QString::fromUtf8(a.line);
    if (line.contains(QStringLiteral("%1"))) {
      const QString name = param.match(error).captured(1);
      // With no parameter name in the answer, a general line replaces the one with the gap, so the
      // user never sees a bare "%1". The InvalidParameter family, UnsupportedParameter included,
      // gets the first wording and MissingParameter the second.
      if (name.isEmpty())
        return QString::fromUtf8(a.code).startsWith(QLatin1String("InvalidParameter"))
                   ? QStringLiteral("原因：有参数不被接受，请检查尺寸、时长等设置")
                   : QStringLiteral("原因：请求缺少参数，请检查设置");
      line = line.arg(name);
    }
    // This may be empty, as for InvalidEndpointOrModel.NotFound; returning it here keeps the
    // fallback below from reporting that code as unexplained.
    return line;
  }
  // The status counts only at the very start of the message, and only once no code in the table
  // has matched.
  if (error.startsWith(QStringLiteral("HTTP 401")))
    return QStringLiteral("原因：API Key 无效或已过期，请重新保存 Key");
  if (error.startsWith(QStringLiteral("HTTP 500")) || error.startsWith(QStringLiteral("HTTP 503")))
    return QStringLiteral("原因：服务繁忙或内部错误，可稍后点“重试失败项”");
  // A code this program has no words for is still named.
  if (const QString code = code_of(error); !code.isEmpty())
    return QStringLiteral("原因：服务返回错误代码 %1（暂无说明），详见上面的原文").arg(code);
  return QString();
}

}  // namespace lumitrel
