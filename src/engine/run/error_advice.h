// What the service's error codes mean for the user: one Chinese line with
// the cause and what to do, for a failure message that carries a code.
#pragma once

#include <QString>

namespace lumitrel {

// "原因：…" for the code in `error` (a failure message as logged, with the
// service's answer in it); a code of no known meaning is still named;
// empty when the message carries no code and no status worth a word.
QString failure_advice(const QString& error);

// Whether a QuotaExceeded answer names a cap of hours, a week or a month (or
// the free quota): waiting seconds does not lift it.
bool is_period_quota(const QString& error);

}  // namespace lumitrel
