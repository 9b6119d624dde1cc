#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "url/gurl.h"

namespace {

TEST(GURLReplaceCanonicalQueryTest, SplicesTheQuery) {
  struct Case {
    const char* url;
    std::optional<std::string> query;
    const char* expected;
  } cases[] = {
      {"ws://h:81/p?a=1&b=%20#f", "b=%20", "ws://h:81/p?b=%20#f"},
      {"ws://h/p?a=1#f", std::nullopt, "ws://h/p#f"},
      {"ws://h/p?a=1", std::nullopt, "ws://h/p"},
      {"ws://h/p#f", "x=1", "ws://h/p?x=1#f"},
      {"ws://h/p", "", "ws://h/p?"},
      {"https://u:pw@h/a/b?c", "d&e", "https://u:pw@h/a/b?d&e"},
      {"about:blank?x#y", "z", "about:blank?z#y"},
      // An opaque path keeps its trailing spaces only while a query or a
      // ref follows it.
      {"u: ?a", std::nullopt, "u:"},
      {"u: ?a", "b", "u: ?b"},
      {"u: ?a#f", std::nullopt, "u: #f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const GURL url(c.url);
    ASSERT_TRUE(url.is_valid());
    const GURL result = url.ReplaceCanonicalQuery(
        c.query ? std::optional<std::string_view>(*c.query) : std::nullopt);
    EXPECT_EQ(c.expected, result.spec());
    // The same parts as a parse of the result.
    const GURL parsed(c.expected);
    EXPECT_EQ(parsed.has_query(), result.has_query());
    EXPECT_EQ(parsed.query(), result.query());
    EXPECT_EQ(parsed.has_ref(), result.has_ref());
    EXPECT_EQ(parsed.ref(), result.ref());
    EXPECT_EQ(parsed.path(), result.path());
    EXPECT_EQ(parsed.host(), result.host());
  }
  EXPECT_FALSE(GURL("not a url").ReplaceCanonicalQuery("a").is_valid());
}

}  // namespace
