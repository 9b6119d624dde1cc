/*
 * Breaks a time into calendar fields and prints them through a strftime-style pattern, without
 * calling strftime itself. ToCivilTime produces the fields by day arithmetic or the system's local
 * time call, and FillDerived adds weekday and day of year. FormatTime first expands %f and drops
 * %z and %Z, then picks a size cap and runs Formatter over the rest. Formatter parses one
 * directive at a time; Convert prints it, or reports failure so that the raw text is copied
 * instead. Composite directives run a nested Formatter.
 */
#include "jinja/time_format.h"

#include <ctime>

#include "jinja/unicode.h"

namespace jinja::internal {

namespace {

constexpr const char* kWeekdays[] = {"Sunday",    "Monday",   "Tuesday",
                                     "Wednesday", "Thursday", "Friday",
                                     "Saturday"};
constexpr const char* kMonths[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // a year's end.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to get the floor; yoe then
  // stays in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since March 1; the 153/5 slope yields the 31 and 30 day pattern, so April 1 gives (153 +
  // 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Removes the leap days before dividing by 365. Without the last term, day 146096 of an era
  // would give year 400 instead of 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Rounds toward negative infinity: one second before the epoch is day -1, where plain division
// would say day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Needs year, month and day already set, on the local calendar.
void FillDerived(CivilTime* t) {
  int64_t days = DaysFromCivil(t->year, t->month, t->day);
  // days % 7 lies in -6..6, so adding 11 keeps the sum positive; day 0 gives 4 and day -1 gives 3,
  // a Wednesday.
  t->weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01: Thu
  t->yearday = static_cast<int>(days - DaysFromCivil(t->year, 1, 1));
}

// ISO 8601 week-numbering year and week.
void IsoWeek(const CivilTime& t, int64_t* iso_year, int* week) {
  // Friday 2021-01-01 has monday_based 4, so its Thursday is 2020-12-31: year 2020, week 365 / 7 +
  // 1 = 53.
  const int monday_based = (t.weekday + 6) % 7;  // 0 = Monday
  // The Thursday of the week decides its year.
  const int64_t thursday =
      DaysFromCivil(t.year, t.month, t.day) - monday_based + 3;
  int month;
  int day;
  CivilFromDays(thursday, iso_year, &month, &day);
  *week = static_cast<int>((thursday - DaysFromCivil(*iso_year, 1, 1)) / 7 + 1);
}

bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

// Changes ASCII letters only, so the bytes of a multi-byte character in a copied directive stay
// intact.
char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
char ToLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Keeps a reference to the CivilTime, which must outlive it. Weekday and month index the name
// tables unchecked, so they must be in range.
class Formatter {
 public:
  explicit Formatter(const CivilTime& t) : t_(t) {}

  // Formats `format` (already free of %f, %z and %Z) into `out`, stopping
  // once it holds more than `cap` bytes; padding stops there too.
  void Run(std::string_view format, size_t cap, std::string* out) {
    size_t i = 0;
    // Tested between pieces only, so the last piece may carry the output past the cap.
    while (i < format.size() && out->size() <= cap) {
      if (format[i] != '%') {
        out->push_back(format[i++]);
        continue;
      }
      const size_t start = i++;
      char pad = 0;
      bool upper = false;
      bool swap = false;
      // Flags may repeat in any order, and the last padding flag wins. A leading zero is taken
      // here, so "%05d" means pad '0' and width 5.
      while (i < format.size() &&
             (format[i] == '_' || format[i] == '-' || format[i] == '0' ||
              format[i] == '^' || format[i] == '#')) {
        if (format[i] == '^')
          upper = true;
        else if (format[i] == '#')
          swap = true;
        else
          pad = format[i];
        ++i;
      }
      size_t width = 0;
      while (i < format.size() && IsDigitChar(format[i])) {
        // Further digits are consumed but ignored, which bounds the width however long the digit
        // run is.
        if (width < (size_t{1} << 30))
          width = width * 10 + static_cast<size_t>(format[i] - '0');
        ++i;
      }
      char modifier = 0;
      if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
        modifier = format[i++];
      // The pattern ended inside a directive; "%-5" comes out as that text padded to five
      // characters.
      if (i >= format.size()) {
        Unknown(format.substr(start), pad, width, upper, cap, out);
        break;
      }
      const char conversion = format[i++];
      // Convert writes nothing when it returns false, so the raw directive can be copied without
      // undoing output.
      if (!Convert(conversion, modifier, pad, width, upper, swap, cap, out))
        Unknown(format.substr(start, i - start), pad, width, upper, cap, out);
    }
  }

 private:
  // An accepted modifier has no effect on the output; a pair outside these lists, such as %Ed, is
  // copied as unknown.
  static bool ModifierFits(char modifier, char conversion) {
    if (!modifier || conversion == '%')
      return true;
    std::string_view allowed = modifier == 'E' ? "cCxXyY" : "deHImMSuUVwWykl";
    return allowed.find(conversion) != std::string_view::npos;
  }

  // Pads `text` on the left to `width`.
  static void Pad(std::string text,
                  char pad,
                  size_t width,
                  size_t cap,
                  std::string* out) {
    // The width counts characters, not bytes.
    size_t length = unicode::Length(text);
    if (width > length) {
      size_t fill = width - length;
      // Fills up to cap + 1 at most, just enough to end Run's loop, so a huge width costs little
      // memory. The min keeps the subtraction from wrapping.
      if (out->size() + fill > cap + 1)
        fill = cap + 1 - std::min(out->size(), cap + 1);
      out->append(fill, pad == '0' ? '0' : ' ');
    }
    out->append(text);
  }

  static void Unknown(std::string_view raw,
                      char pad,
                      size_t width,
                      bool upper,
                      size_t cap,
                      std::string* out) {
    std::string text(raw);
    if (upper) {
      for (char& c : text)
        c = ToUpperAscii(c);
    }
    Pad(std::move(text), pad, width, cap, out);
  }

  // Pads in two steps: first to the conversion's own digit count, then to the requested width.
  static void Number(int64_t value,
                     size_t digits,
                     char default_pad,
                     char pad,
                     size_t width,
                     size_t cap,
                     std::string* out) {
    std::string text = std::to_string(value < 0 ? -value : value);
    // For day 5, %d gives "05", %-d gives "5" and %e gives " 5".
    char fill = pad == '-' ? 0 : (pad ? pad : default_pad);
    if (fill && text.size() < digits)
      text.insert(0, digits - text.size(), fill == '_' ? ' ' : fill);
    if (value < 0)
      text.insert(0, 1, '-');
    // Without a flag the conversion's default fills the width too: for day 7, %5d gives "00007"
    // and %5e gives four spaces and "7".
    if (width > text.size()) {
      char width_fill =
          (pad == '_' || pad == '-') ? ' ' : (pad == '0' ? '0' : default_pad);
      size_t fill_count = width - text.size();
      if (out->size() + fill_count > cap + 1)
        fill_count = cap + 1 - std::min(out->size(), cap + 1);
      out->append(fill_count, width_fill == '_' ? ' ' : width_fill);
    }
    out->append(text);
  }

  bool Convert(char c,
               char modifier,
               char pad,
               size_t width,
               bool upper,
               bool swap,
               size_t cap,
               std::string* out) {
    if (!ModifierFits(modifier, c))
      return false;
    const int hour12 = t_.hour % 12 == 0 ? 12 : t_.hour % 12;
    // swap_upper tells whether '#' means upper case for this conversion.
    auto text = [&](std::string s, bool swap_upper) {
      if (upper || (swap && swap_upper)) {
        for (char& ch : s)
          ch = ToUpperAscii(ch);
      }
      Pad(std::move(s), pad, width, cap, out);
      return true;
    };
    // Renders into a separate string so that width and '^' apply to the whole: %12T puts four
    // spaces before the time. These patterns hold only simple conversions, so nesting stops one
    // level down.
    auto sub = [&](std::string_view format) {
      std::string s;
      Formatter(t_).Run(format, cap, &s);
      return text(std::move(s), false);
    };
    auto num = [&](int64_t value, size_t digits, char default_pad = '0') {
      Number(value, digits, default_pad, pad, width, cap, out);
      return true;
    };
    switch (c) {
      case 'a':
        return text(std::string(kWeekdays[t_.weekday], 3), true);
      case 'A':
        return text(kWeekdays[t_.weekday], true);
      case 'b':
      case 'h':
        return text(std::string(kMonths[t_.month - 1], 3), true);
      case 'B':
        return text(kMonths[t_.month - 1], true);
      case 'p': {
        std::string s = t_.hour < 12 ? "AM" : "PM";
        // '#' lowers the marker and takes precedence over '^'.
        if (swap) {
          for (char& ch : s)
            ch = ToLowerAscii(ch);
          Pad(std::move(s), pad, width, cap, out);
          return true;
        }
        return text(std::move(s), false);
      }
      case 'P':
        Pad(t_.hour < 12 ? "am" : "pm", pad, width, cap, out);
        return true;
      case 'c':
        return sub("%a %b %e %H:%M:%S %Y");
      case 'x':
      case 'D':
        return sub("%m/%d/%y");
      case 'X':
      case 'T':
        return sub("%H:%M:%S");
      case 'F':
        return sub("%Y-%m-%d");
      case 'r':
        return sub("%I:%M:%S %p");
      case 'R':
        return sub("%H:%M");
      case 'n':
        return text("\n", false);
      case 't':
        return text("\t", false);
      case '%':
        return text("%", false);
      case 'C':
        return num(FloorDiv(t_.year, 100), 2);
      case 'd':
        return num(t_.day, 2);
      case 'e':
        return num(t_.day, 2, '_');
      case 'H':
        return num(t_.hour, 2);
      case 'k':
        return num(t_.hour, 2, '_');
      case 'I':
        return num(hour12, 2);
      case 'l':
        return num(hour12, 2, '_');
      case 'j':
        return num(t_.yearday + 1, 3);
      case 'm':
        return num(t_.month, 2);
      case 'M':
        return num(t_.minute, 2);
      case 'S':
        return num(t_.second, 2);
      case 's':
        // Taken from the instant itself, so the zone offset does not change it.
        return num(t_.unix_seconds, 1);
      case 'u':
        return num(t_.weekday == 0 ? 7 : t_.weekday, 1);
      case 'w':
        return num(t_.weekday, 1);
      case 'U':
        // Days before the first Sunday are week 0: if January 1 is a Friday, it gives (0 + 7 - 5)
        // / 7 = 0 and January 3 gives (2 + 7 - 0) / 7 = 1. %W does the same with Mondays.
        return num((t_.yearday + 7 - t_.weekday) / 7, 2);
      case 'W':
        return num((t_.yearday + 7 - (t_.weekday + 6) % 7) / 7, 2);
      case 'y':
        // The second modulo keeps a negative year's result in 0..99.
        return num(((t_.year % 100) + 100) % 100, 2);
      case 'Y':
        return num(t_.year, 1);
      case 'G':
      case 'g':
      case 'V': {
        int64_t iso_year;
        int week;
        IsoWeek(t_, &iso_year, &week);
        if (c == 'V')
          return num(week, 2);
        if (c == 'g')
          return num(((iso_year % 100) + 100) % 100, 2);
        return num(iso_year, 1);
      }
      default:
        return false;
    }
  }

  const CivilTime& t_;
};

}  // namespace

std::optional<CivilTime> ToCivilTime(base::Time time,
                                     std::optional<int> utc_offset_minutes) {
  if (time.is_null() || time.is_inf())
    return std::nullopt;
  const int64_t us = (time - base::Time::UnixEpoch()).InMicroseconds();
  // Years 1..9999, as the host language's dates.
  constexpr int64_t kMinSeconds = -62135596800;  // 0001-01-01
  constexpr int64_t kMaxSeconds = 253402300799;  // 9999-12-31 23:59:59
  // The floor keeps microsecond in 0..999999: us = -1 becomes second -1 and microsecond 999999.
  const int64_t seconds = FloorDiv(us, 1000000);
  // The one-day margin at both ends keeps the local date within the years 1..9999 for offsets of
  // up to a day.
  if (seconds < kMinSeconds + 86400 || seconds > kMaxSeconds - 86400)
    return std::nullopt;
  CivilTime t;
  t.microsecond = static_cast<int>(us - seconds * 1000000);
  t.unix_seconds = seconds;
  if (utc_offset_minutes) {
    // Only the local fields are shifted; unix_seconds keeps the unshifted value. Flooring again
    // leaves rest in 0..86399 before the epoch too.
    const int64_t local = seconds + int64_t{*utc_offset_minutes} * 60;
    int64_t days = FloorDiv(local, 86400);
    int64_t rest = local - days * 86400;
    CivilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
  } else {
    // The reentrant calls fill a local tm instead of the C library's shared one.
    std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
#if defined(_WIN32)
    if (localtime_s(&tm, &tt) != 0)
      return std::nullopt;
#else
    if (!localtime_r(&tt, &tm))
      return std::nullopt;
#endif
    t.year = int64_t{tm.tm_year} + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
  }
  // Runs after both branches, so weekday and yearday follow the local date.
  FillDerived(&t);
  return t;
}

bool FormatTime(const CivilTime& time,
                std::string_view format,
                size_t max_bytes,
                std::string* out,
                std::string* error) {
  // Returns before *out is touched.
  if (format.find('\0') != std::string_view::npos) {
    *error = "embedded null character";
    return false;
  }
  // The date's own conversions first, as a pair scan: "%%f" stays.
  std::string rewritten;
  // Only a letter right after '%' is matched, so "%6f" reaches Formatter and is copied as unknown.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      rewritten.push_back(format[i]);
      continue;
    }
    char next = format[++i];
    // 42 becomes "000042". The microsecond must be in 0..999999, or the pad count would wrap.
    if (next == 'f') {
      std::string digits = std::to_string(time.microsecond);
      rewritten.append(6 - digits.size(), '0');
      rewritten += digits;
    } else if (next != 'z' && next != 'Z') {
      rewritten.push_back('%');
      rewritten.push_back(next);
    }
  }
  // The C library's buffer grows from 1024 bytes to 256 per character of
  // the format; a longer result is empty.
  size_t cap = 1024;
  const size_t format_length = unicode::Length(rewritten);
  // Up to four characters keep 1024; five need 1280 and so get 2048.
  while (cap < 256 * format_length)
    cap *= 2;
  out->clear();
  // The extra one lets a result of exactly max_bytes pass the >= test below.
  if (cap > max_bytes + 1)
    cap = max_bytes + 1;
  // A character takes at most four bytes.
  Formatter(time).Run(rewritten, 4 * cap + 4, out);
  // Hitting the caller's limit is an error and leaves partial text in *out; hitting only the
  // emulated buffer's limit succeeds with an empty string.
  if (unicode::Length(*out) >= cap) {
    if (cap > max_bytes) {
      *error = "strftime_now: the result is too long";
      return false;
    }
    out->clear();
  }
  return true;
}

}  // namespace jinja::internal
