/*
 * Renders short template sources through the public Environment API and compares the exact output
 * text, or checks that rendering fails. A source, its options and a context value go through
 * RenderWith, which folds parse and render results into one Rendered. Each call builds its own
 * Environment, so cases share no engine state and may run in any order. Time tests replace the
 * clock through Options, except one that moves a mock clock. The table loops use non-fatal EXPECT
 * checks that print the format or source, so one bad row does not hide the rest.
 */
#include <string>

#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "gtest/gtest.h"
#include "jinja/template.h"

namespace jinja {
namespace {

// On failure `text` is empty, which is also a valid output, so a test must look at `ok` to tell
// the two apart.
struct Rendered {
  bool ok = false;
  std::string text;
  std::string error;
};

Rendered RenderWith(const Options& options,
                    const std::string& source,
                    const Value& context = Value::Dict({})) {
  Environment env(options);
  Rendered result;
  // A source that does not parse stops here with `ok` still false and the parser's message in
  // `error`. Tests that expect failure therefore accept an error from either stage.
  if (!env.AddTemplate("t", source, &result.error))
    return result;
  std::optional<std::string> text =
      env.GetTemplate("t")->Render(context, &result.error);
  result.ok = text.has_value();
  result.text = text.value_or("");
  return result;
}

// 2025-03-05 09:07:09.001234 UTC, a Wednesday.
constexpr int64_t kFixedUs = 1741165629001234;

base::Time FixedTime() {
  return base::Time::UnixEpoch() + base::Microseconds(kFixedUs);
}

// The offset is always set, so expected texts do not rest on the default that Options carries. The
// sign is positive east of UTC: -630 means UTC-10:30.
Options FixedClock(int utc_offset_minutes = 0) {
  Options options;
  options.clock = [] { return FixedTime(); };
  options.utc_offset_minutes = utc_offset_minutes;
  return options;
}

TEST(JinjaStrftimeNowTest, FormatsTheInjectedClock) {
  // March 5 is day 31 + 28 + 5 = 64. The year starts on a Wednesday, so %U and %W count the days
  // before the first Sunday or Monday as week 0 and give 09, while ISO %V already counts them as
  // week 1 and gives 10. An explicit width still pads when the flag is '-': %-5d yields four
  // spaces and a 5.
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%Y-%m-%d", "2025-03-05"},
      {"%d %b %Y", "05 Mar 2025"},
      {"%B", "March"},
      {"%A, %B %-d, %Y", "Wednesday, March 5, 2025"},
      {"%H:%M:%S.%f %p %I %e|%k", "09:07:09.001234 AM 09  5| 9"},
      {"%c", "Wed Mar  5 09:07:09 2025"},
      {"%j %U %W %V %G %u %w %s", "064 09 09 10 2025 3 3 1741165629"},
      {"%^a %#B %10B %-5d|%05e", "WED MARCH      March     5|00005"},
      // A naive date has no zone; unknown conversions stay as written.
      {"[%z%Z] %% %Q %Ed %", "[] % %Q %Ed %"},
      {"", ""},
  };
  // The format travels as the context variable `f` instead of being pasted into the source, so its
  // characters need no template escaping.
  for (const Case& c : cases) {
    Rendered r = RenderWith(FixedClock(), "{{ strftime_now(f) }}",
                            Value::Dict({{Value("f"), Value(c.format)}}));
    EXPECT_TRUE(r.ok) << c.format << ": " << r.error;
    EXPECT_EQ(r.text, c.expected) << c.format;
  }
}

TEST(JinjaStrftimeNowTest, LocalTimeFollowsTheZone) {
  // 09:07 UTC is 22:37 of the day before at UTC-10:30 and 00:07 of the same
  // day at UTC+15:00.
  EXPECT_EQ(RenderWith(FixedClock(-630), "{{ strftime_now('%F %R') }}").text,
            "2025-03-04 22:37");
  // 900 minutes add 15 hours: 09:07 becomes 24:07, so the date rolls forward to March 6.
  EXPECT_EQ(RenderWith(FixedClock(900), "{{ strftime_now('%F %R') }}").text,
            "2025-03-06 00:07");
}

TEST(JinjaStrftimeNowTest, ReadsTheMockClockByDefault) {
  // Must exist before the first render, because `options.clock` stays unset below and the time
  // then comes from the mocked base clock.
  base::test::TaskEnvironment env(
      base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  Options options;
  options.utc_offset_minutes = 0;
  Rendered before = RenderWith(options, "{{ strftime_now('%s') }}");
  // Fatal on failure, since std::stoll further down cannot parse the empty text a failed render
  // leaves.
  ASSERT_TRUE(before.ok) << before.error;
  env.AdvanceClock(base::Days(3) + base::Seconds(5));
  Rendered after = RenderWith(options, "{{ strftime_now('%s') }}");
  ASSERT_TRUE(after.ok) << after.error;
  // Only the difference is compared, so the mock clock's starting point does not matter. Advancing
  // by whole seconds leaves the fraction unchanged, so the truncated %s values differ by exactly
  // 259205.
  EXPECT_EQ(std::stoll(after.text) - std::stoll(before.text), 3 * 86400 + 5);
}

TEST(JinjaStrftimeNowTest, BadUseFailsWithText) {
  // In order: no argument, a non-string format, an extra positional argument, an undefined name
  // (the context is empty) and an unknown keyword.
  const char* sources[] = {
      "{{ strftime_now() }}",          "{{ strftime_now(1) }}",
      "{{ strftime_now('%Y', 2) }}",   "{{ strftime_now(nothing) }}",
      "{{ strftime_now('%Y', x=1) }}",
  };
  for (const char* source : sources) {
    Rendered r = RenderWith(FixedClock(), source);
    EXPECT_FALSE(r.ok) << source;
    EXPECT_FALSE(r.error.empty()) << source;
  }
  // A huge field width is no allocation: the result is empty, as the C
  // library's bounded buffer leaves it.
  Rendered wide = RenderWith(FixedClock(), "{{ strftime_now('%999999999d') }}");
  // Checked apart from the text, because a failed render would also leave it empty.
  EXPECT_TRUE(wide.ok);
  EXPECT_EQ(wide.text, "");
  // A clock the calendar cannot hold.
  Options options;
  options.clock = [] { return base::Time::Max(); };
  EXPECT_FALSE(RenderWith(options, "{{ strftime_now('%Y') }}").ok);
}

TEST(JinjaDictSortTest, SortsItemsLikeTheReference) {
  // 'A' is inserted before 'a' so that a stable, case-insensitive sort can be recognised: reversed
  // it gives b, A, a, where flipping the sorted list would give b, a, A. The integer keys tell
  // numeric order (9, 10, 100) from text order (10, 100, 9).
  Value context =
      Value::Dict({{Value("d"), Value::Dict({{Value("b"), Value(1)},
                                             {Value("A"), Value(2)},
                                             {Value("a"), Value(3)}})},
                   {Value("i"), Value::Dict({{Value(10), Value("x")},
                                             {Value(9), Value("y")},
                                             {Value(100), Value("z")}})}});
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"{% for k, v in d | dictsort %}{{ k }}={{ v }};{% endfor %}",
       "A=2;a=3;b=1;"},
      {"{{ d|dictsort(true) }}", "[('A', 2), ('a', 3), ('b', 1)]"},
      // Case-insensitive ties keep their order, also when reversed.
      {"{{ d|dictsort(reverse=true) }}", "[('b', 1), ('A', 2), ('a', 3)]"},
      {"{{ d|dictsort(by='value') }}", "[('b', 1), ('A', 2), ('a', 3)]"},
      {"{{ i|dictsort }}", "[(9, 'y'), (10, 'x'), (100, 'z')]"},
      {"{{ {}|dictsort }}", "[]"},
  };
  for (const Case& c : cases) {
    Rendered r = RenderWith(Options(), c.source, context);
    EXPECT_TRUE(r.ok) << c.source << ": " << r.error;
    EXPECT_EQ(r.text, c.expected) << c.source;
  }
  // An unknown sort field, a list, an undefined value, and keys of mixed types that have no order
  // between them.
  const char* failing[] = {
      "{{ d|dictsort(by='name') }}",
      "{{ [1]|dictsort }}",
      "{{ nothing|dictsort }}",
      "{{ {'a': 1, 2: 'b'}|dictsort }}",
  };
  for (const char* source : failing)
    EXPECT_FALSE(RenderWith(Options(), source, context).ok) << source;
}

// The oracle compares these filters with the reference natively; this table
// keeps their core checked in every configuration.
TEST(JinjaFilterTest, NewFiltersTestsAndGlobals) {
  // "Oslo" and "oslo" form one group when case is ignored, named after its first member and
  // keeping input order (b, a). With case they split, and "oslo" sorts after "Rome" because
  // capitals come first.
  Value context = Value::Dict(
      {{Value("l"),
        Value::List({Value(1), Value(2), Value(3), Value(4), Value(5)})},
       {Value("users"),
        Value::List({Value::Dict({{Value("name"), Value("b")},
                                  {Value("city"), Value("Oslo")}}),
                     Value::Dict({{Value("name"), Value("a")},
                                  {Value("city"), Value("oslo")}}),
                     Value::Dict({{Value("name"), Value("c")},
                                  {Value("city"), Value("Rome")}})})}});
  // truncate(12) keeps 12 - 3 = 9 characters, "The quick", then drops the last word even though it
  // is whole, giving "The...". Rounding takes exact halves to the even neighbour (2.5 to 2.0, 1250
  // to 1200), while 2.675 gives 2.67 because its binary value lies just below the half. After
  // three next() calls the cycler stands on 'b', which `current` shows without advancing.
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"{{ l|batch(2, 0) }}", "[[1, 2], [3, 4], [5, 0]]"},
      {"{{ l|slice(2, 'x') }}", "[[1, 2, 3], [4, 5, 'x']]"},
      {"[{{ 'ab'|center(7) }}]", "[   ab  ]"},
      {"{{ 'The quick brown fox'|truncate(12) }}", "The..."},
      {"{{ 'The quick brown fox'|truncate(12, true, '~', 0) }}",
       "The quick b~"},
      {"{{ 'a well-known fact'|wordwrap(7) }}", "a well-\nknown\nfact"},
      {"{{ 'supercalifragilistic'|wordwrap(8, wrapstring='|') }}",
       "supercal|ifragili|stic"},
      {"{{ [3, 1, 2]|max }}{{ ['b', 'A']|min }}|{{ []|max is undefined }}",
       "3A|True"},
      {"{{ l|sum }} {{ l|sum(start=0.5) }} {{ [[1], [2]]|sum(start=[]) }}",
       "15 15.5 [1, 2]"},
      {"{{ 2.5|round }} {{ 2.675|round(2) }} {{ 1250|round(-2) }} "
       "{{ 2.1|round(method='ceil') }} {{ 2.9|round(0, 'floor') }}",
       "2.0 2.67 1200 3.0 2.0"},
      {"{% for g in users|groupby('city') %}{{ g.grouper }}:"
       "{{ g.list|map(attribute='name')|join }};{% endfor %}",
       "Oslo:ba;Rome:c;"},
      {"{% for city, items in users|groupby('city', case_sensitive=true) %}"
       "{{ city }}{{ items|length }}{% endfor %}",
       "Oslo1Rome1oslo1"},
      {"{{ {'a': 1}|attr('a') is undefined }} {{ 'x'|attr('upper')() }}",
       "True X"},
      {"{{ 'dictsort' is filter }}{{ 'nope' is filter }}{{ 'odd' is test }}",
       "TrueFalseTrue"},
      {"{% set c = cycler('a', 'b') %}{{ c.next() }}{{ c.next() }}"
       "{{ c.next() }}{{ c.current }}{% set _ = c.reset() %}{{ c.current }}",
       "ababa"},
      {"{% set j = joiner('; ') %}{% for i in l %}{{ j() }}{{ i }}{% endfor %}",
       "1; 2; 3; 4; 5"},
      {"{{ dict([('a', 1)], b=2) }}", "{'a': 1, 'b': 2}"},
  };
  for (const Case& c : cases) {
    Rendered r = RenderWith(Options(), c.source, context);
    EXPECT_TRUE(r.ok) << c.source << ": " << r.error;
    EXPECT_EQ(r.text, c.expected) << c.source;
  }
}

// Sizes a template picks must not turn into allocations: each of these
// fails with an error text within the default bounds.
TEST(JinjaFilterTest, HugeSizesFailWithText) {
  // Not only sizes: the sum passes the 64-bit maximum by one, rounding that maximum to tens would
  // need a larger integer, and 1.7e308 would round up to 2e308, beyond a double. The wrapstring
  // case is small in source, but 999 breaks of 100000 characters come to almost 100 million.
  // truncate(2) leaves no room for its three-character ending.
  const char* sources[] = {
      "{{ 'x'|center(99999999999999) }}",
      "{{ [1]|batch(99999999999999, 0)|length }}",
      "{{ [1]|slice(99999999999999)|length }}",
      "{{ ('x' * 1000)|wordwrap(1, wrapstring='y' * 100000) }}",
      "{{ [9223372036854775807, 1]|sum }}",
      "{{ 9223372036854775807|round(-1) }}",
      "{{ 1.7e308|round(-308) }}",
      "{{ 'x'|wordwrap(0) }}",
      "{{ 'abc'|truncate(2) }}",
      "{% set c = cycler() %}",
  };
  for (const char* source : sources) {
    Rendered r = RenderWith(Options(), source);
    EXPECT_FALSE(r.ok) << source;
    EXPECT_FALSE(r.error.empty()) << source;
  }
  // A huge wrapping width needs nothing: the text stays as it is.
  EXPECT_EQ(RenderWith(Options(), "{{ 'a b'|wordwrap(99999999999999) }}").text,
            "a b");
}

}  // namespace
}  // namespace jinja
