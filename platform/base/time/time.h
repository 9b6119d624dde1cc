#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <type_traits>

namespace base {

namespace time_internal {

inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

constexpr int64_t SaturatedAdd(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_add_overflow(a, b, &result))
    return b > 0 ? kMax : kMin;
  return result;
}

constexpr int64_t SaturatedSub(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_sub_overflow(a, b, &result))
    return b < 0 ? kMax : kMin;
  return result;
}

constexpr int64_t SaturatedMul(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_mul_overflow(a, b, &result))
    return (a < 0) != (b < 0) ? kMin : kMax;
  return result;
}

// `value` times `scale`, clamped to the int64 range; NaN gives 0.
template <typename T>
constexpr int64_t ScaleClamped(T value, int64_t scale) {
  if constexpr (std::is_floating_point_v<T>) {
    const double scaled = static_cast<double>(value) * scale;
    if (scaled != scaled)
      return 0;
    // 2^63 is the first double past the range.
    if (scaled >= 9223372036854775808.0)
      return kMax;
    if (scaled <= -9223372036854775808.0)
      return kMin;
    return static_cast<int64_t>(scaled);
  } else {
    return SaturatedMul(static_cast<int64_t>(value), scale);
  }
}

}  // namespace time_internal

// A span of time with microsecond resolution. Max() and Min() stand for
// infinitely long spans: arithmetic saturates at them instead of
// overflowing, and an infinite operand stays infinite.
class TimeDelta {
 public:
  static constexpr int64_t kMicrosecondsPerMillisecond = 1000;
  static constexpr int64_t kMicrosecondsPerSecond = 1000 * 1000;
  static constexpr int64_t kMicrosecondsPerMinute = kMicrosecondsPerSecond * 60;
  static constexpr int64_t kMicrosecondsPerHour = kMicrosecondsPerMinute * 60;
  static constexpr int64_t kMicrosecondsPerDay = kMicrosecondsPerHour * 24;

  constexpr TimeDelta() = default;
  static constexpr TimeDelta FromMicroseconds(int64_t us) {
    return TimeDelta(us);
  }
  static constexpr TimeDelta FromInternalValue(int64_t us) {
    return TimeDelta(us);
  }
  static constexpr TimeDelta Max() { return TimeDelta(time_internal::kMax); }
  static constexpr TimeDelta Min() { return TimeDelta(time_internal::kMin); }

  constexpr int64_t InMicroseconds() const { return delta_; }
  // Truncated towards zero, as the engine's In* conversions are; infinite
  // spans give the type's extremes.
  constexpr int64_t InMilliseconds() const {
    return is_inf() ? delta_ : delta_ / kMicrosecondsPerMillisecond;
  }
  // Rounded up, for waits that must not end early.
  constexpr int64_t InMillisecondsRoundedUp() const {
    if (is_max())
      return delta_;
    return delta_ <= 0 ? 0
                       : delta_ / kMicrosecondsPerMillisecond +
                             (delta_ % kMicrosecondsPerMillisecond != 0);
  }
  constexpr int64_t InSeconds() const {
    return is_inf() ? delta_ : delta_ / kMicrosecondsPerSecond;
  }
  constexpr int InMinutes() const {
    return is_inf() ? (delta_ > 0 ? std::numeric_limits<int>::max()
                                  : std::numeric_limits<int>::min())
                    : static_cast<int>(delta_ / kMicrosecondsPerMinute);
  }
  constexpr double InSecondsF() const {
    return is_inf() ? Infinity() : static_cast<double>(delta_) / 1e6;
  }
  constexpr double InMillisecondsF() const {
    return is_inf() ? Infinity() : static_cast<double>(delta_) / 1e3;
  }
  constexpr double InMicrosecondsF() const {
    return is_inf() ? Infinity() : static_cast<double>(delta_);
  }

  constexpr bool is_zero() const { return delta_ == 0; }
  constexpr bool is_positive() const { return delta_ > 0; }
  constexpr bool is_negative() const { return delta_ < 0; }
  constexpr bool is_max() const { return delta_ == time_internal::kMax; }
  constexpr bool is_min() const { return delta_ == time_internal::kMin; }
  constexpr bool is_inf() const { return is_max() || is_min(); }

  constexpr TimeDelta operator+(TimeDelta o) const {
    // An infinite operand wins; Max() + Min() has no meaning and gives the
    // right-hand one.
    if (o.is_inf())
      return o;
    if (is_inf())
      return *this;
    return TimeDelta(time_internal::SaturatedAdd(delta_, o.delta_));
  }
  constexpr TimeDelta operator-(TimeDelta o) const {
    if (o.is_inf())
      return -o;
    if (is_inf())
      return *this;
    return TimeDelta(time_internal::SaturatedSub(delta_, o.delta_));
  }
  constexpr TimeDelta operator-() const {
    if (is_inf())
      return is_max() ? Min() : Max();
    return TimeDelta(-delta_);
  }
  constexpr TimeDelta operator*(int64_t n) const {
    if (is_inf())
      return n == 0 ? TimeDelta() : (n > 0 ? *this : -*this);
    return TimeDelta(time_internal::SaturatedMul(delta_, n));
  }
  constexpr TimeDelta operator/(int64_t n) const {
    if (n == 0)
      return delta_ >= 0 ? Max() : Min();
    if (is_inf())
      return n > 0 ? *this : -*this;
    if (n == -1)
      return -*this;
    return TimeDelta(delta_ / n);
  }
  constexpr double operator/(TimeDelta o) const {
    return InMicrosecondsF() / o.InMicrosecondsF();
  }
  constexpr TimeDelta& operator+=(TimeDelta o) { return *this = *this + o; }
  constexpr TimeDelta& operator-=(TimeDelta o) { return *this = *this - o; }
  constexpr TimeDelta& operator*=(int64_t n) { return *this = *this * n; }

  constexpr auto operator<=>(const TimeDelta&) const = default;

 private:
  // The double form of an infinite span, with its sign.
  constexpr double Infinity() const {
    return is_max() ? std::numeric_limits<double>::infinity()
                    : -std::numeric_limits<double>::infinity();
  }
  constexpr explicit TimeDelta(int64_t us) : delta_(us) {}

  int64_t delta_ = 0;
};

constexpr TimeDelta operator*(int64_t n, TimeDelta d) {
  return d * n;
}

// Integer or floating counts; both saturate at Max() and Min().
template <typename T>
constexpr TimeDelta Microseconds(T n) {
  return TimeDelta::FromMicroseconds(time_internal::ScaleClamped(n, 1));
}
template <typename T>
constexpr TimeDelta Milliseconds(T n) {
  return TimeDelta::FromMicroseconds(
      time_internal::ScaleClamped(n, TimeDelta::kMicrosecondsPerMillisecond));
}
template <typename T>
constexpr TimeDelta Seconds(T n) {
  return TimeDelta::FromMicroseconds(
      time_internal::ScaleClamped(n, TimeDelta::kMicrosecondsPerSecond));
}
template <typename T>
constexpr TimeDelta Minutes(T n) {
  return TimeDelta::FromMicroseconds(
      time_internal::ScaleClamped(n, TimeDelta::kMicrosecondsPerMinute));
}
template <typename T>
constexpr TimeDelta Hours(T n) {
  return TimeDelta::FromMicroseconds(
      time_internal::ScaleClamped(n, TimeDelta::kMicrosecondsPerHour));
}
template <typename T>
constexpr TimeDelta Days(T n) {
  return TimeDelta::FromMicroseconds(
      time_internal::ScaleClamped(n, TimeDelta::kMicrosecondsPerDay));
}

namespace time_internal {

// What TimeTicks and Time share: a count of microseconds from an epoch,
// where 0 is the null value and the int64 extremes are the infinite ends.
template <typename TimeClass>
class TimeBase {
 public:
  constexpr bool is_null() const { return us_ == 0; }
  constexpr bool is_max() const { return us_ == kMax; }
  constexpr bool is_min() const { return us_ == kMin; }
  constexpr bool is_inf() const { return is_max() || is_min(); }

  static constexpr TimeClass Max() { return TimeClass(kMax); }
  static constexpr TimeClass Min() { return TimeClass(kMin); }

  constexpr int64_t ToInternalValue() const { return us_; }
  static constexpr TimeClass FromInternalValue(int64_t us) {
    return TimeClass(us);
  }

  // An infinite time stays where it is; an infinite span moves any finite
  // time to the matching end.
  constexpr TimeClass operator+(TimeDelta d) const {
    if (d.is_inf())
      return TimeClass(d.is_max() ? kMax : kMin);
    if (is_inf())
      return TimeClass(us_);
    return TimeClass(SaturatedAdd(us_, d.InMicroseconds()));
  }
  constexpr TimeClass operator-(TimeDelta d) const { return *this + (-d); }
  constexpr TimeDelta operator-(TimeClass o) const {
    if (is_inf() || o.is_inf()) {
      if (is_inf())
        return is_max() ? TimeDelta::Max() : TimeDelta::Min();
      return o.is_max() ? TimeDelta::Min() : TimeDelta::Max();
    }
    return TimeDelta::FromMicroseconds(SaturatedSub(us_, o.us_));
  }
  constexpr TimeClass& operator+=(TimeDelta d) {
    return static_cast<TimeClass&>(*this) = *this + d;
  }
  constexpr TimeClass& operator-=(TimeDelta d) {
    return static_cast<TimeClass&>(*this) = *this - d;
  }

  constexpr auto operator<=>(const TimeBase&) const = default;

 protected:
  constexpr TimeBase() = default;
  constexpr explicit TimeBase(int64_t us) : us_(us) {}

  int64_t us_ = 0;
};

}  // namespace time_internal

// A point on the monotonic clock.
class TimeTicks : public time_internal::TimeBase<TimeTicks> {
 public:
  constexpr TimeTicks() = default;
  // The clock's reading; in tests with mock time, the mock clock's.
  static TimeTicks Now();

 private:
  friend class time_internal::TimeBase<TimeTicks>;
  constexpr explicit TimeTicks(int64_t us) : TimeBase(us) {}
};

// A point in civil (wall-clock) time, in microseconds since the Windows
// epoch (1601-01-01 00:00 UTC), as the engine keeps it. The null Time (0)
// means "no time"; Max() and Min() are the infinite ends.
class Time : public time_internal::TimeBase<Time> {
 public:
  // Microseconds from the Windows epoch to the Unix epoch (1970-01-01).
  static constexpr int64_t kTimeTToMicrosecondsOffset =
      INT64_C(11644473600000000);

  constexpr Time() = default;
  // The system's wall clock; in tests with mock time, the mock clock's.
  static Time Now();
  static constexpr Time UnixEpoch() { return Time(kTimeTToMicrosecondsOffset); }

  // The epoch itself is a valid time: 0 does not give the null Time.
  // Saturates at Max() and Min(); NaN gives the epoch.
  static constexpr Time FromMillisecondsSinceUnixEpoch(double ms) {
    return UnixEpoch() + Milliseconds(ms);
  }
  static constexpr Time FromMillisecondsSinceUnixEpoch(int64_t ms) {
    return UnixEpoch() + Milliseconds(ms);
  }
  // 0 for the null Time; +/-infinity for Max() and Min().
  constexpr double InMillisecondsFSinceUnixEpoch() const {
    if (is_null())
      return 0;
    return InMillisecondsFSinceUnixEpochIgnoringNull();
  }
  constexpr double InMillisecondsFSinceUnixEpochIgnoringNull() const {
    if (is_inf()) {
      return is_max() ? std::numeric_limits<double>::infinity()
                      : -std::numeric_limits<double>::infinity();
    }
    return (*this - UnixEpoch()).InMillisecondsF();
  }
  // Whole milliseconds, towards zero; the int64 extremes for Max and Min.
  constexpr int64_t InMillisecondsSinceUnixEpoch() const {
    return (*this - UnixEpoch()).InMilliseconds();
  }

 private:
  friend class time_internal::TimeBase<Time>;
  constexpr explicit Time(int64_t us) : TimeBase(us) {}
};

// For test failure messages: "1.5 s", "Max", "null".
std::ostream& operator<<(std::ostream& os, TimeDelta delta);
std::ostream& operator<<(std::ostream& os, TimeTicks ticks);
std::ostream& operator<<(std::ostream& os, Time time);

}  // namespace base

#endif  // BASE_TIME_TIME_H_
