#include "url/origin.h"

#include <string>

#include "gtest/gtest.h"
#include "url/gurl.h"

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
      {"didive-extension://abc:/", "didive-extension", "abc", 0,
       "didive-extension://abc"},
      {"didive://Settings/privacy", "didive", "settings", 0,
       "didive://settings"},
      {"didive-error://chromewebdata/", "didive-error", "chromewebdata", 0,
       "didive-error://chromewebdata"},
      {"ws://a.example/chat", "ws", "a.example", 80, "ws://a.example"},
      {"wss://a.example:443/", "wss", "a.example", 443, "wss://a.example"},
      {"wss://a.example:80/", "wss", "a.example", 80, "wss://a.example:80"},
      {"ftp://a.example/", "ftp", "a.example", 21, "ftp://a.example"},
      // User info, IP literals, escapes and extra slashes are parsed away.
      {"https://user:pass@a.example/", "https", "a.example", 443,
       "https://a.example"},
      {"https://[::1]/", "https", "[::1]", 443, "https://[::1]"},
      {"http://[0:0::1]:8080/", "http", "[::1]", 8080, "http://[::1]:8080"},
      {"http://0x7f.1/", "http", "127.0.0.1", 80, "http://127.0.0.1"},
      {"https://a%2eexample", "https", "a.example", 443, "https://a.example"},
      {"https:a.example", "https", "a.example", 443, "https://a.example"},
      {"https:/a.example", "https", "a.example", 443, "https://a.example"},
      {"https:///path", "https", "path", 443, "https://path"},
      {"https://...", "https", "...", 443, "https://..."},
      {" https://a.example\\x ", "https", "a.example", 443,
       "https://a.example"},
      // A blob: URL belongs to the origin inside it.
      {"blob:https://a.example:8443/uuid", "https", "a.example", 8443,
       "https://a.example:8443"},
      {"blob:didive-extension://abc/uuid", "didive-extension", "abc", 0,
       "didive-extension://abc"},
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
  for (const char* url :
       {"", "kestrel.example", "://a", "1http://a", "data:text/plain,hi",
        "about:blank", "file:///C:/a", "javascript:1", "file://host/share",
        "https://", "https://a b", "https://[::1", "https://a\xc3\xa9.example",
        "https://a.example:65536", "https://a.example:-1",
        "https://a.example:8x",
        // The engine's schemes have no ports.
        "didive-extension://abc:1/", "didive://settings:0/", "foo://a.example/",
        "blob:", "blob:about:blank", "blob:file:///x",
        "blob:blob:https://a.example/uuid", "blob:https://"}) {
    SCOPED_TRACE(url);
    const Origin origin = Origin::Create(url);
    EXPECT_TRUE(origin.opaque());
    EXPECT_EQ(origin.Serialize(), "null");
    EXPECT_EQ(origin.scheme(), "");
    EXPECT_EQ(origin.host(), "");
    EXPECT_EQ(origin.port(), 0);
  }
}

TEST(OriginTest, CreateFromGurlMatchesCreateFromText) {
  for (const char* text :
       {"https://a.example:8443/x", "HTTP://A.EXAMPLE:80", "about:blank",
        "didive-extension://abc/", "didive-extension://abc:1/", "bad url",
        "blob:https://a.example/uuid", "file:///x"}) {
    SCOPED_TRACE(text);
    const Origin from_gurl = Origin::Create(GURL(text));
    const Origin from_text = Origin::Create(text);
    EXPECT_EQ(from_gurl.opaque(), from_text.opaque());
    EXPECT_EQ(from_gurl.Serialize(), from_text.Serialize());
  }
  EXPECT_TRUE(Origin::Create(GURL()).opaque());
}

TEST(OriginTest, GetURL) {
  const struct {
    const char* url;
    const char* origin_url;
  } cases[] = {
      {"https://u@a.example/x?q#r", "https://a.example/"},
      {"https://a.example:8443/x", "https://a.example:8443/"},
      {"ws://[::1]:81/", "ws://[::1]:81/"},
      {"didive-extension://abc/index.html", "didive-extension://abc/"},
      {"blob:http://a.example/uuid", "http://a.example/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Origin origin = Origin::Create(c.url);
    const GURL url = origin.GetURL();
    EXPECT_TRUE(url.is_valid());
    EXPECT_EQ(url.spec(), c.origin_url);
    EXPECT_EQ(Origin::Create(url), origin);
  }
  // An opaque origin has no URL.
  EXPECT_TRUE(Origin().GetURL().is_empty());
  EXPECT_FALSE(Origin::Create("data:,x").GetURL().is_valid());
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
