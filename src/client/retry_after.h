// The wait a service names in a Retry-After header: a number of seconds or a
// date (the three forms HTTP has used for dates), read without trusting it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumitrel {

// The longest wait a Retry-After is taken for: an hour. A later date or a
// larger number means "not within this attempt", not a wait of days.
inline constexpr double kMaxRetryAfterS = 3600;

// Seconds since 1970 (UTC) of an HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" or "Sun Nov  6 08:49:37 1994"; anything
// else (other zones, out-of-range fields, trailing words) is none. A two-digit
// year is the one nearest `now_s` that is at most 50 years ahead of it.
std::optional<std::int64_t> parse_http_date(std::string_view text, std::int64_t now_s);

// The seconds `retry_after` asks to wait, or -1 when it names no wait (empty,
// a word, a sign, a fraction). A date is read against the answer's own Date
// header when it has a valid one (the two come from the same clock), else
// against `now_utc_s`; a date passed is 0. Never above kMaxRetryAfterS.
double retry_after_seconds(std::string_view retry_after, std::string_view date, double now_utc_s);

}  // namespace lumitrel
