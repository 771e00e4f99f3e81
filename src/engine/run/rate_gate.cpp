#include "engine/run/rate_gate.h"
#include "engine/records/error_advice.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <chrono>

namespace lumitrel {

namespace {

// The service's 429 codes for rate and capacity limits.
const QStringList kRateLimitCodes{QStringLiteral("ModelAccountIpmRateLimitExceeded"),
                                  QStringLiteral("ModelAccountRpmRateLimitExceeded"),
                                  QStringLiteral("ModelAccountTpmRateLimitExceeded"),
                                  QStringLiteral("RateLimitExceeded.EndpointRPMExceeded"),
                                  QStringLiteral("RateLimitExceeded.EndpointTPMExceeded"),
                                  QStringLiteral("APIAccountRpmRateLimitExceeded"),
                                  QStringLiteral("AccountRateLimitExceeded"),
                                  QStringLiteral("ServerOverloaded"),
                                  QStringLiteral("InflightBatchsizeExceeded"),
                                  QStringLiteral("RequestBurstTooFast"),
                                  QStringLiteral("QuotaExceeded")};

// A real wait looks at a stop this often.
constexpr double kSliceS = 0.1;

}  // namespace

QString rate_limit_code(const ArkError& e) {
  // A cap of hours, a week or a month is not lifted by waiting seconds.
  if (e.http_status() != 429 || is_period_quota(e.message())) return QString();
  for (const QString& code : kRateLimitCodes) {
    if (e.message().contains(code)) return code;
  }
  return QString();
}

RateGate::RateGate(qint64 lanes, Clock clock, Nap nap, Cancelled cancelled, Waiting waiting)
    : lanes_(std::max<qint64>(1, lanes)),
      clock_(std::move(clock)),
      nap_(std::move(nap)),
      cancelled_(std::move(cancelled)),
      waiting_(std::move(waiting)),
      allowed_(lanes_) {}

void RateGate::count_waiting(qint64 step) {
  // Under its own lock, so the counts reach the window in the order they happened.
  const std::lock_guard lock(waiting_m_);
  waiting_count_ += step;
  if (waiting_) waiting_(waiting_count_);
}

bool RateGate::take_lane(const std::function<bool()>& give_up) {
  std::unique_lock lock(m_);
  while (!give_up() && in_flight_ >= allowed_) cv_.wait_for(lock, std::chrono::milliseconds(100));
  if (give_up()) return false;
  ++in_flight_;
  return true;
}

void RateGate::release_lane() {
  {
    std::lock_guard lock(m_);
    --in_flight_;
  }
  cv_.notify_all();
}

void RateGate::on_success() {
  {
    std::lock_guard lock(m_);
    ++epoch_;
    if (allowed_ < lanes_ && ++successes_ >= lanes_) {
      successes_ = 0;
      ++allowed_;
    }
  }
  cv_.notify_all();
}

void RateGate::on_limit() {
  std::lock_guard lock(m_);
  successes_ = 0;
  allowed_ = std::max<qint64>(1, allowed_ - 1);
}

double RateGate::next_wait(int tries, double retry_after) const {
  double wait = std::min(kMaxWaitS, kMinWaitS * std::pow(2.0, tries));
  wait *= 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();  // lanes do not retry in step
  // The service's own word wins, but never below the floor.
  if (retry_after >= 0) wait = retry_after;
  return std::max(kMinWaitS, wait);
}

void RateGate::wait_out(double seconds) {
  const qint64 seen = epoch_.load();
  const double until = clock_() + seconds;
  while (epoch_.load() == seen && !cancelled_()) {
    const double left = until - clock_();
    if (left <= 0) break;
    if (nap_) {
      nap_(left);
    } else {
      std::unique_lock lock(m_);
      cv_.wait_for(lock, std::chrono::duration<double>(std::min(kSliceS, left)),
                   [&] { return epoch_.load() != seen; });
    }
  }
}

}  // namespace lumitrel
