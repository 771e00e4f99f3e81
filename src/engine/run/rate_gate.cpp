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
    if (pace_ > 0) {
      pace_ += kPaceStep;
      if (pace_ >= fastest_pace()) pace_ = 0;
    }
  }
  cv_.notify_all();
}

void RateGate::on_limit(std::uint64_t round) {
  std::lock_guard lock(m_);
  successes_ = 0;
  allowed_ = std::max<qint64>(1, allowed_ - 1);
  if (round == round_) {
    ++round_;
    pace_ = std::max(kSlowestPace, (pace_ > 0 ? pace_ : fastest_pace()) / 2);
  }
}

double RateGate::pace() const {
  std::lock_guard lock(m_);
  return pace_;
}

double RateGate::next_wait(int tries, double retry_after) const {
  double wait = std::min(kMaxWaitS, kMinWaitS * std::pow(2.0, tries));
  wait *= 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();  // lanes do not retry in step
  return std::max({kMinWaitS, wait, retry_after});
}

std::uint64_t RateGate::take_turn(bool counted) {
  double at = 0;
  {
    std::lock_guard lock(m_);
    const double now = clock_();
    if (pace_ <= 0) {
      last_turn_ = now;
      return round_;
    }
    // One turn an interval after the last; never further off than the turns
    // still waiting before it, so that a turn whose lane stopped holds no one.
    const double interval = 1 / pace_;
    at = std::clamp(last_turn_ + interval, now,
                    now + interval * static_cast<double>(turns_waiting_ + 1));
    last_turn_ = at;
    if (at <= now) return round_;
    ++turns_waiting_;
  }
  if (!counted) count_waiting(+1);
  const double wait = at - clock_();
  wait_out(wait, wait);
  if (!counted) count_waiting(-1);
  std::lock_guard lock(m_);
  --turns_waiting_;
  return round_;
}

void RateGate::wait_out(double seconds, double least) {
  const qint64 seen = epoch_.load();
  const double began = clock_();
  const double until = began + seconds;
  // Until then nothing but a stop ends the wait; from then on a success does too.
  // (Both are compared as points in time: a nap is never of nothing.)
  const double open = began + least;
  const auto lifted = [&] { return epoch_.load() != seen && clock_() >= open; };
  while (!lifted() && !cancelled_()) {
    const double now = clock_();
    if (now >= until) break;
    const double left = (now < open ? std::min(until, open) : until) - now;
    if (nap_) {
      nap_(left);
    } else {
      std::unique_lock lock(m_);
      cv_.wait_for(lock, std::chrono::duration<double>(std::min(kSliceS, left)), lifted);
    }
  }
}

}  // namespace lumitrel
