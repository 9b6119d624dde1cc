#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <compare>
#include <cstdint>
#include <limits>

namespace base {

// A span of time with microsecond resolution.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;
  static constexpr TimeDelta FromMicroseconds(int64_t us) {
    return TimeDelta(us);
  }
  static constexpr TimeDelta Max() {
    return TimeDelta(std::numeric_limits<int64_t>::max());
  }

  constexpr int64_t InMicroseconds() const { return delta_; }
  constexpr int64_t InMilliseconds() const { return delta_ / 1000; }
  // Rounded up, for waits that must not end early.
  constexpr int64_t InMillisecondsRoundedUp() const {
    return delta_ <= 0 ? 0 : (delta_ + 999) / 1000;
  }
  constexpr double InSecondsF() const { return delta_ / 1e6; }
  constexpr bool is_zero() const { return delta_ == 0; }
  constexpr bool is_positive() const { return delta_ > 0; }
  constexpr bool is_negative() const { return delta_ < 0; }
  constexpr bool is_max() const { return *this == Max(); }

  constexpr TimeDelta operator+(TimeDelta o) const {
    return TimeDelta(delta_ + o.delta_);
  }
  constexpr TimeDelta operator-(TimeDelta o) const {
    return TimeDelta(delta_ - o.delta_);
  }
  constexpr TimeDelta operator*(int64_t n) const { return TimeDelta(delta_ * n); }
  constexpr auto operator<=>(const TimeDelta&) const = default;

 private:
  constexpr explicit TimeDelta(int64_t us) : delta_(us) {}
  int64_t delta_ = 0;
};

constexpr TimeDelta Microseconds(int64_t n) {
  return TimeDelta::FromMicroseconds(n);
}
constexpr TimeDelta Milliseconds(int64_t n) {
  return TimeDelta::FromMicroseconds(n * 1000);
}
constexpr TimeDelta Seconds(int64_t n) {
  return TimeDelta::FromMicroseconds(n * 1000 * 1000);
}

// A point on the monotonic clock.
class TimeTicks {
 public:
  constexpr TimeTicks() = default;
  static TimeTicks Now();
  static constexpr TimeTicks Max() {
    return TimeTicks(std::numeric_limits<int64_t>::max());
  }

  constexpr bool is_null() const { return us_ == 0; }
  constexpr bool is_max() const { return *this == Max(); }

  // Saturates instead of overflowing, so "now + Max()" stays Max().
  constexpr TimeTicks operator+(TimeDelta d) const {
    int64_t v = d.InMicroseconds();
    if (v > 0 && us_ > std::numeric_limits<int64_t>::max() - v)
      return Max();
    return TimeTicks(us_ + v);
  }
  constexpr TimeTicks operator-(TimeDelta d) const {
    return TimeTicks(us_ - d.InMicroseconds());
  }
  constexpr TimeDelta operator-(TimeTicks o) const {
    return Microseconds(us_ - o.us_);
  }
  constexpr auto operator<=>(const TimeTicks&) const = default;

 private:
  constexpr explicit TimeTicks(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

}  // namespace base

#endif  // BASE_TIME_TIME_H_
