// Runs the oracle corpus (test/oracle_corpus.txt) through GURL and
// url::Origin without the WHATWG parser: the properties that hold for
// every URL, and the engine values the corpus states. url_oracle_test
// compares the rest with Node.js where it is there.

#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "url/gurl.h"
#include "url/origin.h"
#include "url/test/url_corpus.h"

namespace url::test {

extern const char kOracleCorpus[];
extern const size_t kOracleCorpusSize;

namespace {

std::vector<CorpusCase> Corpus() {
  std::vector<CorpusCase> cases;
  std::string error;
  EXPECT_TRUE(ParseCorpus(std::string_view(kOracleCorpus, kOracleCorpusSize),
                          &cases, &error))
      << error;
  return cases;
}

GURL Parse(const CorpusCase& c) {
  return c.base ? GURL(*c.base).Resolve(c.input) : GURL(c.input);
}

std::string Trace(const CorpusCase& c) {
  return "oracle_corpus.txt:" + std::to_string(c.line);
}

TEST(UrlCorpusTest, CanonicalSpecsParseToThemselves) {
  const std::vector<CorpusCase> cases = Corpus();
  ASSERT_GT(cases.size(), 300u);
  int valid = 0;
  for (const CorpusCase& c : cases) {
    SCOPED_TRACE(Trace(c));
    const GURL url = Parse(c);
    if (!url.is_valid()) {
      EXPECT_EQ(url.spec(), "");
      continue;
    }
    ++valid;
    const GURL again(url.spec());
    ASSERT_TRUE(again.is_valid()) << url.spec();
    EXPECT_EQ(again.spec(), url.spec());
    EXPECT_EQ(again.host(), url.host());
    EXPECT_EQ(again.path(), url.path());
    EXPECT_EQ(again.has_query(), url.has_query());
    EXPECT_EQ(again.has_ref(), url.has_ref());
    // Resolving the spec against anything gives it back.
    EXPECT_EQ(GURL("https://base.example/a/b").Resolve(url.spec()).spec(),
              url.spec());
  }
  // The corpus holds both kinds in number.
  EXPECT_GT(valid, 100);
  EXPECT_GT(static_cast<int>(cases.size()) - valid, 50);
}

TEST(UrlCorpusTest, OriginOfTextIsOriginOfGurl) {
  for (const CorpusCase& c : Corpus()) {
    SCOPED_TRACE(Trace(c));
    const GURL url = Parse(c);
    const Origin origin = Origin::Create(url);
    const std::string text = c.base ? url.spec() : c.input;
    const Origin from_text = Origin::Create(text);
    EXPECT_EQ(origin.opaque(), from_text.opaque());
    EXPECT_EQ(origin.Serialize(), from_text.Serialize());
    if (!origin.opaque()) {
      EXPECT_EQ(origin, from_text);
      EXPECT_EQ(origin, Origin::Create(url.spec()));
      EXPECT_EQ(Origin::Create(origin.GetURL()), origin);
    }
  }
}

TEST(UrlCorpusTest, StatedEngineValues) {
  int stated = 0;
  for (const CorpusCase& c : Corpus()) {
    if (!c.differs && !c.expected_origin)
      continue;
    SCOPED_TRACE(Trace(c));
    ++stated;
    const GURL url = Parse(c);
    if (c.differs) {
      EXPECT_EQ(url.is_valid(), !c.expected_invalid);
      EXPECT_EQ(url.spec(), c.expected_spec);
    }
    if (c.expected_origin) {
      EXPECT_EQ(Origin::Create(url).Serialize(), *c.expected_origin);
    }
  }
  EXPECT_GT(stated, 0);
}

}  // namespace
}  // namespace url::test
