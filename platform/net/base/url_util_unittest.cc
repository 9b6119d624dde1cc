/*
 * Runs QueryIterator over whole URLs and checks, in order, the pairs it yields against a table,
 * each pair flattened to one string.
 */
#include "net/base/url_util.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "url/gurl.h"

namespace net {
namespace {

TEST(QueryIteratorTest, WalksThePairsInOrder) {
  // Empty pairs between "&" are expected to be skipped, and only the first "=" splits: "k=a=b" has
  // the value "a=b".
  struct Case {
    const char* url;
    // For each pair: its text, key, value and unescaped value.
    std::vector<std::string> pairs;
  } cases[] = {
      {"ws://h/p", {}},
      {"ws://h/p?", {}},
      {"ws://h/p?a=1&b=&c&&d=x%20y+z",
       {"a=1|a|1|1", "b=|b||", "c|c||", "d=x%20y+z|d|x%20y+z|x y z"}},
      {"ws://h/p?&&a=%2F%3F%26%23%25",
       {"a=%2F%3F%26%23%25|a|%2F%3F%26%23%25|/?&#%"}},
      {"ws://h/p?k=a=b", {"k=a=b|k|a=b|a=b"}},
      {"ws://h/p?k=%00%0A", {"k=%00%0A|k|%00%0A|%00%0A"}},
      {"ws://h/p?k=v#frag&x=1", {"k=v|k|v|v"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    GURL url(c.url);
    std::vector<std::string> pairs;
    for (QueryIterator it(url); !it.IsAtEnd(); it.Advance()) {
      // The pair's offsets count from the start of the query, after the "?". "b=" becomes
      // "b=|b||".
      std::string pair = std::string(url.query_piece().substr(
                             it.pair_begin(), it.pair_length())) +
                         "|" + std::string(it.GetKey()) + "|" +
                         std::string(it.GetValue()) + "|" +
                         it.GetUnescapedValue();
      pairs.push_back(pair);
    }
    EXPECT_EQ(c.pairs, pairs);
  }
}

}  // namespace
}  // namespace net
