#include "url/origin.h"

#include <string>

#include "gtest/gtest.h"

namespace url {
namespace {

TEST(OriginTest, TupleOriginsAreCanonicalAndSerialized) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* serialized;
  } cases[] = {
      {"https://kestrel.example/path?q#f", "https", "kestrel.example", 443,
       "https://kestrel.example"},
      {"HTTPS://WWW.Kestrel.Example", "https", "www.kestrel.example", 443,
       "https://www.kestrel.example"},
      {"https://a.example:443/", "https", "a.example", 443,
       "https://a.example"},
      {"https://a.example:8443", "https", "a.example", 8443,
       "https://a.example:8443"},
      {"http://localhost:0080/x", "http", "localhost", 80, "http://localhost"},
      {"http://localhost:/x", "http", "localhost", 80, "http://localhost"},
      {"http://localhost:3000?x", "http", "localhost", 3000,
       "http://localhost:3000"},
      {"didive-extension://abcdefghijklmnopabcdefghijklmnop/ui/index.html",
       "didive-extension", "abcdefghijklmnopabcdefghijklmnop", 0,
       "didive-extension://abcdefghijklmnopabcdefghijklmnop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Origin origin = Origin::Create(c.url);
    ASSERT_FALSE(origin.opaque());
    EXPECT_EQ(origin.scheme(), c.scheme);
    EXPECT_EQ(origin.host(), c.host);
    EXPECT_EQ(origin.port(), c.port);
    EXPECT_EQ(origin.Serialize(), c.serialized);
  }
}

TEST(OriginTest, OtherSchemesAndBadUrlsAreOpaque) {
  for (const char* url : {"",
                          "kestrel.example",
                          "://a",
                          "1http://a",
                          "data:text/plain,hi",
                          "about:blank",
                          "file:///C:/a",
                          "javascript:1",
                          "ftp://a.example",
                          "https:a.example",
                          "https:/a.example",
                          "https://",
                          "https:///path",
                          "https://user@a.example",
                          "https://[::1]/",
                          "https://a%2eexample",
                          "https://a\xc3\xa9.example",
                          "https://...",
                          "https://a.example:65536",
                          "https://a.example:-1",
                          "https://a.example:8x",
                          "didive-extension://abc:1/",
                          "didive-extension://abc:/"}) {
    SCOPED_TRACE(url);
    const Origin origin = Origin::Create(url);
    EXPECT_TRUE(origin.opaque());
    EXPECT_EQ(origin.Serialize(), "null");
    EXPECT_EQ(origin.scheme(), "");
    EXPECT_EQ(origin.host(), "");
    EXPECT_EQ(origin.port(), 0);
  }
}

TEST(OriginTest, Equality) {
  EXPECT_EQ(Origin::Create("https://a.example/x"),
            Origin::Create("HTTPS://A.example:443/y"));
  EXPECT_FALSE(Origin::Create("https://a.example") ==
               Origin::Create("http://a.example"));
  EXPECT_FALSE(Origin::Create("https://a.example") ==
               Origin::Create("https://a.example:444"));
  EXPECT_FALSE(Origin::Create("https://a.example") ==
               Origin::Create("https://b.example"));

  // An opaque origin is the same only as its copies.
  const Origin opaque;
  const Origin copy = opaque;
  EXPECT_EQ(opaque, copy);
  EXPECT_FALSE(opaque == Origin());
  EXPECT_FALSE(Origin::Create("about:blank") == Origin::Create("about:blank"));
  EXPECT_FALSE(opaque == Origin::Create("https://a.example"));
}

}  // namespace
}  // namespace url
