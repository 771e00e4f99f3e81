/*
 * Turns a Retry-After value into a bounded number of seconds. Plain digits are summed directly;
 * anything else is tried against three date layouts, each read by a fresh Cursor whose first
 * failure sticks, so a layout is a straight run of steps judged once at its end. Matched fields
 * are range-checked and converted by calendar arithmetic alone, without the system's time zone or
 * locale. The wait is then the gap between that date and the answer's own Date, or the caller's
 * clock.
 */
#include "client/retry_after.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumitrel {

namespace {

// Weekday names are only matched; parse_at does not use their index.
constexpr std::array<std::string_view, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                    "Friday", "Saturday", "Sunday"};
// The order matters: the index found here becomes Fields::month, so January is 0.
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads the text left to right; any mismatch leaves it failed for good.
class Cursor {
 public:
  // Keeps a view, not a copy: the text must outlive the cursor.
  explicit Cursor(std::string_view text) : s_(text) {}
  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && i_ == s_.size(); }
  void expect(char c) {
    if (ok_ && i_ < s_.size() && s_[i_] == c) {
      ++i_;
    } else {
      ok_ = false;
    }
  }
  // Exactly `n` digits (a space may stand for a leading zero where `padded`).
  int digits(size_t n, bool padded = false) {
    // With `padded`, " 6" reads as 6, since the skipped space leaves the value at 0. A failure
    // also returns 0, so only ok() or at_end() tells the two apart.
    int value = 0;
    for (size_t k = 0; k < n; ++k) {
      if (!ok_ || i_ >= s_.size()) return fail();
      const char c = s_[i_++];
      if (padded && k == 0 && c == ' ') continue;
      if (c < '0' || c > '9') return fail();
      value = value * 10 + (c - '0');
    }
    return value;
  }
  // One of `words`, by its index.
  template <size_t N>
  int word(const std::array<std::string_view, N>& words) {
    // i_ never passes the end of the text, so substr cannot throw; near the end it gives a shorter
    // piece, which same_word refuses by length. No word in the tables begins another, so the first
    // match is the only one.
    for (size_t k = 0; ok_ && k < N; ++k) {
      if (same_word(s_.substr(i_, words[k].size()), words[k])) {
        i_ += words[k].size();
        return static_cast<int>(k);
      }
    }
    return fail();
  }
  void literal(std::string_view text) {
    if (ok_ && same_word(s_.substr(i_, text.size()), text)) {
      i_ += text.size();
    } else {
      ok_ = false;
    }
  }
  char peek() const { return ok_ && i_ < s_.size() ? s_[i_] : '\0'; }

 private:
  int fail() {
    ok_ = false;
    return 0;
  }
  std::string_view s_;
  size_t i_ = 0;
  bool ok_ = true;
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // A 400-year era has 146097 days. Subtracting 399 makes the division round down for negative
  // years too.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0, 1 April gives (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 has era 4 and day 135080 in it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// `m` runs from 1 to 12 and indexes the table unchecked.
int days_in_month(std::int64_t y, int m) {
  static constexpr std::array<int, 12> kLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kLengths[static_cast<size_t>(m - 1)];
}

struct Fields {
  std::int64_t year = 0;
  // month counts from 0, day from 1.
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

void time_of_day(Cursor& c, Fields& f) {
  f.hour = c.digits(2);
  c.expect(':');
  f.minute = c.digits(2);
  c.expect(':');
  f.second = c.digits(2);
}

// The month is tested before days_in_month uses it as an index. 6 Nov 1994 08:49:37 is day 9075,
// so 9075 * 86400 + 31777 = 784111777.
std::optional<std::int64_t> seconds_of(const Fields& f) {
  // A leap second (":60") is the second after ":59".
  if (f.year < 1900 || f.year > 9999 || f.month < 0 || f.month > 11 || f.day < 1 ||
      f.day > days_in_month(f.year, f.month + 1) || f.hour > 23 || f.minute > 59 || f.second > 60)
    return std::nullopt;
  return days_from_civil(f.year, f.month + 1, f.day) * 86400 + f.hour * 3600 + f.minute * 60 +
         f.second;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The civil year a moment falls in.
std::int64_t year_of(std::int64_t seconds) {
  // Divides by the mean Gregorian year, 365.2425 days, for a first guess; the loops then move it
  // to the exact year.
  std::int64_t y = 1970 + seconds / 31556952;
  while (days_from_civil(y, 1, 1) * 86400 > seconds) --y;
  while (days_from_civil(y + 1, 1, 1) * 86400 <= seconds) ++y;
  return y;
}

std::optional<std::int64_t> parse_at(std::string_view text, std::int64_t now_s) {
  text = trimmed(text);
  if (text.size() > 64) return std::nullopt;
  // Shared by the three attempts; each layout fills every field before its at_end can succeed, so
  // nothing from a failed one survives.
  Fields f;
  {  // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    Cursor c(text);
    c.word(kDays);
    c.expect(',');
    c.expect(' ');
    f.day = c.digits(2);
    c.expect(' ');
    f.month = c.word(kMonths);
    c.expect(' ');
    f.year = c.digits(4);
    c.expect(' ');
    time_of_day(c, f);
    c.literal(" GMT");
    if (c.at_end()) return seconds_of(f);
  }
  {  // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
    Cursor c(text);
    c.word(kLongDays);
    c.expect(',');
    c.expect(' ');
    f.day = c.digits(2);
    c.expect('-');
    f.month = c.word(kMonths);
    c.expect('-');
    const int yy = c.digits(2);
    c.expect(' ');
    time_of_day(c, f);
    c.literal(" GMT");
    if (c.at_end()) {
      // A two-digit year more than 50 years ahead is the latest past year
      // that ends in those digits.
      const std::int64_t this_year = year_of(now_s);
      // With 2024 as this year, "94" starts as 2094, exceeds 2074 and becomes 1994, while "30"
      // stays 2030. In 2080, "10" starts as 2010 and moves up to 2110.
      f.year = this_year - this_year % 100 + yy;
      if (f.year + 100 <= this_year + 50) f.year += 100;
      if (f.year > this_year + 50) f.year -= 100;
      return seconds_of(f);
    }
  }
  {  // asctime: "Sun Nov  6 08:49:37 1994"
    Cursor c(text);
    c.word(kDays);
    c.expect(' ');
    f.month = c.word(kMonths);
    c.expect(' ');
    f.day = c.digits(2, true);
    c.expect(' ');
    time_of_day(c, f);
    c.expect(' ');
    f.year = c.digits(4);
    if (c.at_end()) return seconds_of(f);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> parse_http_date(std::string_view text, std::int64_t now_s) {
  return parse_at(text, now_s);
}

double retry_after_seconds(std::string_view retry_after, std::string_view date, double now_utc_s) {
  const std::string_view value = trimmed(retry_after);
  if (value.empty()) return -1;
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    // Delta-seconds: digits only ("0x10", "1e3", "-5" or "inf" are no wait);
    // any number of them, read no further than the cap.
    double seconds = 0;
    for (const char c : value) {
      seconds = seconds * 10 + (c - '0');
      // Stopping here keeps long digit strings from growing the value: "99999" returns the cap at
      // its fourth digit.
      if (seconds >= kMaxRetryAfterS) return kMaxRetryAfterS;
    }
    return seconds;
  }
  // Whole seconds serve only to place a two-digit year; the subtraction below keeps the fraction.
  const auto now_s = static_cast<std::int64_t>(std::floor(now_utc_s));
  const std::optional<std::int64_t> when = parse_at(value, now_s);
  if (!when) return -1;
  const std::optional<std::int64_t> sent = parse_at(date, now_s);
  const double left =
      sent ? static_cast<double>(*when - *sent) : static_cast<double>(*when) - now_utc_s;
  // The clamp keeps a past date at 0, apart from the -1 that means no wait was named.
  return std::clamp(left, 0.0, kMaxRetryAfterS);
}

}  // namespace lumitrel
