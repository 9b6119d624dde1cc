#ifndef JINJA_TIME_FORMAT_H_
#define JINJA_TIME_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time/time.h"

// The date and time strftime_now formats.
namespace jinja::internal {

// A date and time on the local wall clock.
struct CivilTime {
  int64_t year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60
  int microsecond = 0;
  int weekday = 4;  // 0 = Sunday
  int yearday = 0;  // 0..365
  int64_t unix_seconds = 0;
};

// `time` on the wall clock `utc_offset_minutes` east of UTC, or in the
// system's time zone when that is unset. Nullopt for a time the calendar
// cannot hold (null, infinite, or beyond the years 1..9999).
std::optional<CivilTime> ToCivilTime(base::Time time,
                                     std::optional<int> utc_offset_minutes);

// Formats `time` the way a naive datetime's strftime does in the C locale:
// the C library's conversions and flags (`-`, `_`, `0`, `^`, `#`, a field
// width, the E and O modifiers), %f for microseconds, and an empty %z and
// %Z. An unknown conversion is copied as it stands. Fails with `*error` set
// when the result would exceed `max_bytes`.
bool FormatTime(const CivilTime& time,
                std::string_view format,
                size_t max_bytes,
                std::string* out,
                std::string* error);

}  // namespace jinja::internal

#endif  // JINJA_TIME_FORMAT_H_
