// The wait a Retry-After names: seconds or any of HTTP's three date forms,
// bounded, and read from a real answer through the client.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <atomic>
#include <optional>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/retry_after.h"
#include "support/ark_stand_in.h"

using namespace lumitrel;
using lumitrel::test::ArkStandIn;

namespace {

constexpr std::int64_t k1994 = 784111777;      // Sun, 06 Nov 1994 08:49:37 GMT
constexpr std::int64_t kJan2027 = 1799107200;  // Tue, 05 Jan 2027 00:00:00 GMT

TEST(RetryAfter, HttpDatesInEachOfTheirForms) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", k1994},
      {"Sunday, 06-Nov-94 08:49:37 GMT", k1994},
      {"Sun Nov  6 08:49:37 1994", k1994},
      {"  Sun, 06 Nov 1994 08:49:37 GMT\t", k1994},
      {"sun, 06 nov 1994 08:49:37 gmt", k1994},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Thu, 29 Feb 2024 00:00:00 GMT", 1709164800},
      // Two digits: at most 50 years ahead of now, else the century before.
      {"Friday, 01-Jan-77 00:00:00 GMT", 3376684800},
      {"Sunday, 01-Jan-78 00:00:00 GMT", 252460800},
      {"Thursday, 01-Jan-26 00:00:00 GMT", 1767225600},
      // Not a date.
      {"Thu, 29 Feb 2025 00:00:00 GMT", std::nullopt},
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT and more", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Xyz, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1899 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49", std::nullopt},
      {"", std::nullopt},
      {"7", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_http_date(c.text, kJan2027), c.seconds) << c.text;
  }
}

TEST(RetryAfter, TheWaitItNames) {
  struct Case {
    const char* value;
    const char* date;  // the answer's Date header
    double now;        // the local clock, seconds since 1970
    double seconds;
  };
  const double now = static_cast<double>(k1994) + 0.25;
  const Case cases[] = {
      {"7", "", now, 7},
      {" 7 ", "", now, 7},
      {"0", "", now, 0},
      {"0007", "", now, 7},
      {"3600", "", now, 3600},
      // Far off is no wait of days, but the longest one taken.
      {"3601", "", now, kMaxRetryAfterS},
      {"99999999999999999999999999", "", now, kMaxRetryAfterS},
      // No number of seconds: no wait named.
      {"", "", now, -1},
      {"-5", "", now, -1},
      {"+5", "", now, -1},
      {"1.5", "", now, -1},
      {"0x10", "", now, -1},
      {"1e3", "", now, -1},
      {"inf", "", now, -1},
      {"7 s", "", now, -1},
      {"Sun, 31 Feb 1994 08:49:44 GMT", "", now, -1},
      // A date, against the answer's own Date whatever the local clock says.
      {"Sun, 06 Nov 1994 08:49:44 GMT", "Sun, 06 Nov 1994 08:49:37 GMT", 0, 7},
      {"Sunday, 06-Nov-94 08:49:44 GMT", "Sun, 06 Nov 1994 08:49:37 GMT", 0, 7},
      {"Sun Nov  6 08:49:44 1994", "Sun, 06 Nov 1994 08:49:37 GMT", 0, 7},
      // Without a Date (or with one that is no date), against the local clock.
      {"Sun, 06 Nov 1994 08:49:44 GMT", "", now, 6.75},
      {"Sun, 06 Nov 1994 08:49:44 GMT", "yesterday", now, 6.75},
      // A date passed asks for no wait; one far ahead for the longest.
      {"Sun, 06 Nov 1994 08:49:30 GMT", "Sun, 06 Nov 1994 08:49:37 GMT", now, 0},
      {"Sun, 06 Nov 1994 08:49:30 GMT", "", now, 0},
      {"Fri, 31 Dec 9999 23:59:59 GMT", "Sun, 06 Nov 1994 08:49:37 GMT", now, kMaxRetryAfterS},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(retry_after_seconds(c.value, c.date, c.now), c.seconds)
        << "'" << c.value << "' Date '" << c.date << "'";
  }
}

std::string http_date(qint64 secs) {
  return QLocale::c()
      .toString(QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()),
                QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
      .toStdString();
}

// Through the client: the wait a real 429 names reaches the error the rate
// gate reads.
TEST(RetryAfter, AnAnswersDateReachesItsError) {
  ArkStandIn srv;
  const qint64 sent =
      QDateTime::currentSecsSinceEpoch() - 3600;  // the server's clock is an hour behind
  struct Case {
    std::string retry_after, date;
    double seconds;
  };
  const Case cases[] = {
      {http_date(sent + 7), http_date(sent), 7},
      {"12", "", 12},
      {"0", "", 0},
      {"soon", "", -1},
      {http_date(sent - 60), http_date(sent), 0},
      {std::string(100, '7'), "", -1},
  };
  std::atomic<bool> cancel{false};
  ArkMediaClient cli(QStringLiteral("ark-test-key-0123456789"),
                     QString::fromStdString(srv.base_url()), 2, &cancel,
                     ClientTimeouts{2, 2, 2, 2});
  for (const Case& c : cases) {
    srv.on("GET", "/api/v3/limited", [&c](const httplib::Request&, httplib::Response& res) {
      res.status = 429;
      res.set_header("Retry-After", c.retry_after);
      if (!c.date.empty()) res.set_header("Date", c.date);
      res.set_content(R"({"error":{"code":"ModelAccountIpmRateLimitExceeded"}})",
                      "application/json");
    });
    try {
      cli.get_json(QStringLiteral("/limited"));
      ADD_FAILURE() << "no error";
    } catch (const ArkError& e) {
      EXPECT_EQ(e.http_status(), 429);
      EXPECT_DOUBLE_EQ(e.retry_after(), c.seconds) << c.retry_after;
    }
  }
}

}  // namespace
