#include "url/gurl.h"

#include <sstream>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "url/url_util.h"

namespace {

constexpr char kExtensionId[] = "abcdefghijklmnopabcdefghijklmnop";

struct Parts {
  const char* input;
  const char* spec;
  const char* scheme;
  const char* username;
  const char* password;
  const char* host;
  const char* port;
  const char* path;
  const char* query;
  const char* ref;
};

void ExpectParts(const Parts& c) {
  SCOPED_TRACE(c.input);
  const GURL url(c.input);
  ASSERT_TRUE(url.is_valid());
  EXPECT_EQ(url.spec(), c.spec);
  EXPECT_EQ(url.possibly_invalid_spec(), c.spec);
  EXPECT_EQ(url.scheme(), c.scheme);
  EXPECT_EQ(url.username(), c.username);
  EXPECT_EQ(url.password(), c.password);
  EXPECT_EQ(url.host(), c.host);
  EXPECT_EQ(url.port(), c.port);
  EXPECT_EQ(url.path(), c.path);
  EXPECT_EQ(url.query(), c.query);
  EXPECT_EQ(url.ref(), c.ref);
  EXPECT_EQ(url.has_username(), *c.username != '\0');
  EXPECT_EQ(url.has_password(), *c.password != '\0');
  EXPECT_EQ(url.has_host(), *c.host != '\0');
  EXPECT_EQ(url.has_port(), *c.port != '\0');
}

TEST(GURLTest, EngineSchemesAreStandard) {
  const std::string extension_page = std::string("didive-extension://") +
                                     kExtensionId + "/ui-main-panel/index.html";
  const Parts cases[] = {
      {"didive://settings/", "didive://settings/", "didive", "", "", "settings",
       "", "/", "", ""},
      {"DIDIVE://Settings/Privacy/../Search?x#y",
       "didive://settings/Search?x#y", "didive", "", "", "settings", "",
       "/Search", "x", "y"},
      {"didive://settings", "didive://settings/", "didive", "", "", "settings",
       "", "/", "", ""},
      {extension_page.c_str(), extension_page.c_str(), "didive-extension", "",
       "", kExtensionId, "", "/ui-main-panel/index.html", "", ""},
      {"didive-error://chromewebdata/", "didive-error://chromewebdata/",
       "didive-error", "", "", "chromewebdata", "", "/", "", ""},
      // No default port: a port is kept, less its leading zeros.
      {"didive://settings:0080/", "didive://settings:80/", "didive", "", "",
       "settings", "80", "/", "", ""},
  };
  for (const Parts& c : cases)
    ExpectParts(c);

  for (const char* input :
       {"didive://settings/", "didive-extension://id/", "didive-error://x/"}) {
    SCOPED_TRACE(input);
    const GURL url(input);
    EXPECT_TRUE(url.IsStandard());
    EXPECT_EQ(url.IntPort(), url::PORT_UNSPECIFIED);
    EXPECT_EQ(url.EffectiveIntPort(), url::PORT_UNSPECIFIED);
  }
  EXPECT_FALSE(GURL("didive://").is_valid());
  EXPECT_FALSE(GURL("didive-extension:///").is_valid());
}

TEST(GURLTest, StandardUrlsAreCanonical) {
  const Parts cases[] = {
      {"HTTP://User:Pass@WWW.Example.COM:8080/A/./b/../C?Q=1#Frag",
       "http://User:Pass@www.example.com:8080/A/C?Q=1#Frag", "http", "User",
       "Pass", "www.example.com", "8080", "/A/C", "Q=1", "Frag"},
      {"https://example.com", "https://example.com/", "https", "", "",
       "example.com", "", "/", "", ""},
      {"https://example.com:443/", "https://example.com/", "https", "", "",
       "example.com", "", "/", "", ""},
      {"ws://example.com:80/chat", "ws://example.com/chat", "ws", "", "",
       "example.com", "", "/chat", "", ""},
      {"wss://example.com:443?x", "wss://example.com/?x", "wss", "", "",
       "example.com", "", "/", "x", ""},
      {"  http:\\\\example.com\\a\\b\t ", "http://example.com/a/b", "http", "",
       "", "example.com", "", "/a/b", "", ""},
      {"http:example.com", "http://example.com/", "http", "", "", "example.com",
       "", "/", "", ""},
      {"h\nttp://exa\tmple.com/p\ra", "http://example.com/pa", "http", "", "",
       "example.com", "", "/pa", "", ""},
      {"http://user:@example.com/", "http://user@example.com/", "http", "user",
       "", "example.com", "", "/", "", ""},
      {"http://a@b@example.com/", "http://a%40b@example.com/", "http", "a%40b",
       "", "example.com", "", "/", "", ""},
      {"http://ex%41mple.com/", "http://example.com/", "http", "", "",
       "example.com", "", "/", "", ""},
      {"http://example.com/a b\"<>`{}|^%41%zz",
       "http://example.com/a%20b%22%3C%3E%60%7B%7D|^%41%zz", "http", "", "",
       "example.com", "", "/a%20b%22%3C%3E%60%7B%7D|^%41%zz", "", ""},
      {"http://example.com/\xc3\xa9?\xc3\xa9 '#\xc3\xa9 `",
       "http://example.com/%C3%A9?%C3%A9%20%27#%C3%A9%20%60", "http", "", "",
       "example.com", "", "/%C3%A9", "%C3%A9%20%27", "%C3%A9%20%60"},
      // Bytes that are not UTF-8 become U+FFFD.
      {"http://example.com/\xff", "http://example.com/%EF%BF%BD", "http", "",
       "", "example.com", "", "/%EF%BF%BD", "", ""},
      {"http://example.com/a/%2e%2E/b/.%2e/c", "http://example.com/c", "http",
       "", "", "example.com", "", "/c", "", ""},
      {"http://example.com/../../a/..", "http://example.com/", "http", "", "",
       "example.com", "", "/", "", ""},
      {"http://example.com/?", "http://example.com/?", "http", "", "",
       "example.com", "", "/", "", ""},
  };
  for (const Parts& c : cases)
    ExpectParts(c);
}

TEST(GURLTest, FileUrls) {
  const Parts cases[] = {
      {"file:///C:/a", "file:///C:/a", "file", "", "", "", "", "/C:/a", "", ""},
      {"file:///c|/x", "file:///c:/x", "file", "", "", "", "", "/c:/x", "", ""},
      {"file:c:\\x\\..\\..\\y", "file:///c:/y", "file", "", "", "", "", "/c:/y",
       "", ""},
      {"file://C:/a", "file:///C:/a", "file", "", "", "", "", "/C:/a", "", ""},
      {"file://Host/share", "file://host/share", "file", "", "", "host", "",
       "/share", "", ""},
      {"file://localhost/etc", "file:///etc", "file", "", "", "", "", "/etc",
       "", ""},
      {"file:", "file:///", "file", "", "", "", "", "/", "", ""},
      {"file:/a/../b?q#r", "file:///b?q#r", "file", "", "", "", "", "/b", "q",
       "r"},
  };
  for (const Parts& c : cases)
    ExpectParts(c);
  EXPECT_TRUE(GURL("file:///x").SchemeIsFile());
  EXPECT_FALSE(GURL("file:///x").has_host());
  EXPECT_FALSE(GURL("file://host:80/x").is_valid());
  EXPECT_FALSE(GURL("file://user@host/x").is_valid());
}

TEST(GURLTest, PathUrlsKeepTheirText) {
  const Parts cases[] = {
      {"about:blank", "about:blank", "about", "", "", "", "", "blank", "", ""},
      {"ABOUT:Blank", "about:Blank", "about", "", "", "", "", "Blank", "", ""},
      {"data:text/html,<b> hi</b>", "data:text/html,<b> hi</b>", "data", "", "",
       "", "", "text/html,<b> hi</b>", "", ""},
      {"javascript:a b?c d'#e f", "javascript:a b?c%20d'#e%20f", "javascript",
       "", "", "", "", "a b", "c%20d'", "e%20f"},
      {"mailto:User@Example.COM", "mailto:User@Example.COM", "mailto", "", "",
       "", "", "User@Example.COM", "", ""},
      {"blob:https://a.example/uuid", "blob:https://a.example/uuid", "blob", "",
       "", "", "", "https://a.example/uuid", "", ""},
      {"x:a\x01\xc3\xa9/../\\b", "x:a%01%C3%A9/../\\b", "x", "", "", "", "",
       "a%01%C3%A9/../\\b", "", ""},
      {"foo://Host/a", "foo://Host/a", "foo", "", "", "", "", "//Host/a", "",
       ""},
  };
  for (const Parts& c : cases)
    ExpectParts(c);
  EXPECT_FALSE(GURL("about:blank").IsStandard());
}

TEST(GURLTest, InvalidInput) {
  for (const char* input : {"",
                            " ",
                            "example.com",
                            "/path",
                            "//example.com/",
                            "?q",
                            "#f",
                            "1http://a/",
                            "a b:c",
                            "http:",
                            "http://",
                            "https:///",
                            "ws://?x",
                            "http://user@/",
                            "http://example.com:65536/",
                            "http://example.com:8x/",
                            "http://example.com:-1/",
                            "http://a b/",
                            "http://a%2Fb/",
                            "http://a%00b/",
                            "http://a^b/",
                            "http://[::1/",
                            "http://[1::2::3]/",
                            "http://1.2.3.4.5/",
                            "http://a.1/",
                            "http://08/",
                            "http://ex\xc3\xa4mple.com/",
                            "http://%C3%A4.example/"}) {
    SCOPED_TRACE(input);
    const GURL url(input);
    EXPECT_FALSE(url.is_valid());
    EXPECT_EQ(url.spec(), "");
    EXPECT_EQ(url.possibly_invalid_spec(), input);
    EXPECT_EQ(url.is_empty(), *input == '\0');
    EXPECT_EQ(url.scheme(), "");
    EXPECT_EQ(url.host(), "");
    EXPECT_EQ(url.path(), "");
    EXPECT_FALSE(url.has_host());
    EXPECT_FALSE(url.IsStandard());
    EXPECT_FALSE(url.SchemeIsHTTPOrHTTPS());
    EXPECT_EQ(url.IntPort(), url::PORT_UNSPECIFIED);
  }
  const GURL empty;
  EXPECT_FALSE(empty.is_valid());
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.spec(), "");
}

TEST(GURLTest, IpLiterals) {
  const struct {
    const char* input;
    const char* host;
  } cases[] = {
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://0177.0.0.1/", "127.0.0.1"},
      {"http://2130706433/", "127.0.0.1"},
      {"http://127.1/", "127.0.0.1"},
      {"http://1.2.65535/", "1.2.255.255"},
      {"http://1.2.3.4./", "1.2.3.4"},
      {"http://0x/", "0.0.0.0"},
      {"http://%31%32%37.1/", "127.0.0.1"},
      {"http://4294967295/", "255.255.255.255"},
      {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
      {"http://[2001:DB8:0:0:1:0:0:1]/", "[2001:db8::1:0:0:1]"},
      {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
      {"http://[0:1:0:1:0:1:0:1]/", "[0:1:0:1:0:1:0:1]"},
      {"http://[1::]/", "[1::]"},
      {"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
      {"http://[1:2:3:4:5:6:1.2.3.4]/", "[1:2:3:4:5:6:102:304]"},
      {"http://[0001:0002::000a]:8080/", "[1:2::a]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const GURL url(c.input);
    ASSERT_TRUE(url.is_valid());
    EXPECT_EQ(url.host(), c.host);
  }
  for (const char* input :
       {"http://256.1.1.1/", "http://1.2.3.0x100/", "http://4294967296/",
        "http://1..2/", "http://09/", "http://[::ffff:1.2.3]/",
        "http://[::ffff:01.2.3.4]/", "http://[1:2:3:4:5:6:7:1.2.3.4]/",
        "http://[12345::]/", "http://[::1]x/", "http://[:1]/"}) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(GURL(input).is_valid());
  }
}

TEST(GURLTest, Ports) {
  const struct {
    const char* input;
    int int_port;
    int effective_port;
  } cases[] = {
      {"http://a/", url::PORT_UNSPECIFIED, 80},
      {"http://a:80/", url::PORT_UNSPECIFIED, 80},
      {"http://a:81/", 81, 81},
      {"https://a/", url::PORT_UNSPECIFIED, 443},
      {"https://a:80/", 80, 80},
      {"ws://a/", url::PORT_UNSPECIFIED, 80},
      {"wss://a:0/", 0, 0},
      {"ftp://a/", url::PORT_UNSPECIFIED, 21},
      {"http://a:/", url::PORT_UNSPECIFIED, 80},
      {"http://a:65535/", 65535, 65535},
      {"file:///x", url::PORT_UNSPECIFIED, url::PORT_UNSPECIFIED},
      {"didive://settings:7/", 7, 7},
      {"about:blank", url::PORT_UNSPECIFIED, url::PORT_UNSPECIFIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const GURL url(c.input);
    ASSERT_TRUE(url.is_valid());
    EXPECT_EQ(url.IntPort(), c.int_port);
    EXPECT_EQ(url.EffectiveIntPort(), c.effective_port);
    EXPECT_EQ(url.has_port(), c.int_port != url::PORT_UNSPECIFIED);
  }
  EXPECT_EQ(url::DefaultPortForScheme("https"), 443);
  EXPECT_EQ(url::DefaultPortForScheme("didive-extension"),
            url::PORT_UNSPECIFIED);
  EXPECT_EQ(url::DefaultPortForScheme("HTTP"), url::PORT_UNSPECIFIED);
}

TEST(GURLTest, SchemePredicates) {
  const GURL https("https://a/");
  EXPECT_TRUE(https.SchemeIs("https"));
  EXPECT_FALSE(https.SchemeIs("HTTPS"));
  EXPECT_FALSE(https.SchemeIs("http"));
  EXPECT_TRUE(https.SchemeIsHTTPOrHTTPS());
  EXPECT_FALSE(https.SchemeIsWSOrWSS());
  EXPECT_TRUE(GURL("WSS://a/").SchemeIsWSOrWSS());
  EXPECT_TRUE(GURL("ws://a/").SchemeIsWSOrWSS());
  EXPECT_TRUE(GURL("HTTP://a/").SchemeIsHTTPOrHTTPS());
  EXPECT_FALSE(GURL("httpx://a/").SchemeIsHTTPOrHTTPS());
  EXPECT_FALSE(GURL("httpx://a/").IsStandard());
  EXPECT_TRUE(GURL("blob:https://a/x").SchemeIsBlob());
}

TEST(GURLTest, Resolve) {
  const struct {
    const char* base;
    const char* relative;
    const char* expected;  // "" when the result is invalid.
  } cases[] = {
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g/"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"http://a/b/c/d;p?q", "\\g\\h", "http://a/g/h"},
      {"http://a/b/c/d;p?q", "http:g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "https:g", "https://g/"},
      {"http://a/b?q#f", " g \t", "http://a/g"},
      {"https://u:p@a.example:8443/x/y", "z", "https://u:p@a.example:8443/x/z"},
      {"https://a.example/x", "//b.example:443/", "https://b.example/"},
      {"https://a.example/x", "ftp://b/", "ftp://b/"},
      {"https://a.example/x", "//", ""},
      {"https://a.example/x", "http://", ""},
      {"https://a.example/x", "//a b/", ""},
      {"file:///C:/dir/f.txt", "../../x", "file:///C:/x"},
      {"file:///C:/dir/f.txt", "/y", "file:///C:/y"},
      {"file:///C:/dir/f.txt", "D|/z", "file:///D:/z"},
      {"file://host/share/a", "b", "file://host/share/b"},
      {"didive://settings/privacy/more", "../search",
       "didive://settings/search"},
      {"didive://settings/privacy", "didive:x", "didive://settings/x"},
      {"didive-extension://id/ui/index.html", "app.js",
       "didive-extension://id/ui/app.js"},
      // A path URL takes only absolute URLs and refs.
      {"about:blank", "#x", "about:blank#x"},
      {"data:text/plain,a#old", "#new", "data:text/plain,a#new"},
      {"about:blank", "https://a/", "https://a/"},
      {"about:blank", "x", ""},
      {"about:blank", "?q", ""},
      {"about:blank", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
    const GURL base(c.base);
    ASSERT_TRUE(base.is_valid());
    const GURL resolved = base.Resolve(c.relative);
    EXPECT_EQ(resolved.is_valid(), *c.expected != '\0');
    EXPECT_EQ(resolved.spec(), c.expected);
  }
  EXPECT_FALSE(GURL().Resolve("http://a/").is_valid());
  EXPECT_FALSE(GURL("nonsense").Resolve("http://a/").is_valid());
}

TEST(GURLTest, ReplaceComponents) {
  const GURL url("https://u:p@a.example:8443/x/y?q#r");
  const struct {
    const char* name;
    void (*replace)(GURL::Replacements*);
    const char* expected;  // "" when the result is invalid.
  } cases[] = {
      {"query", [](GURL::Replacements* r) { r->SetQueryStr("a b#c'"); },
       "https://u:p@a.example:8443/x/y?a%20b%23c%27#r"},
      {"empty query", [](GURL::Replacements* r) { r->SetQueryStr(""); },
       "https://u:p@a.example:8443/x/y?#r"},
      {"no query", [](GURL::Replacements* r) { r->ClearQuery(); },
       "https://u:p@a.example:8443/x/y#r"},
      {"ref", [](GURL::Replacements* r) { r->SetRefStr("a b#c "); },
       "https://u:p@a.example:8443/x/y?q#a%20b#c%20"},
      {"no ref", [](GURL::Replacements* r) { r->ClearRef(); },
       "https://u:p@a.example:8443/x/y?q"},
      {"path", [](GURL::Replacements* r) { r->SetPathStr("a/../b c?#"); },
       "https://u:p@a.example:8443/b%20c%3F%23?q#r"},
      {"no path", [](GURL::Replacements* r) { r->ClearPath(); },
       "https://u:p@a.example:8443/?q#r"},
      {"host", [](GURL::Replacements* r) { r->SetHostStr("B.%45xample"); },
       "https://u:p@b.example:8443/x/y?q#r"},
      {"IPv6 host", [](GURL::Replacements* r) { r->SetHostStr("[::1]"); },
       "https://u:p@[::1]:8443/x/y?q#r"},
      {"bad host", [](GURL::Replacements* r) { r->SetHostStr("b/c"); }, ""},
      {"host with port", [](GURL::Replacements* r) { r->SetHostStr("b:1"); },
       ""},
      {"empty host", [](GURL::Replacements* r) { r->SetHostStr(""); }, ""},
      {"port", [](GURL::Replacements* r) { r->SetPortStr("443"); },
       "https://u:p@a.example/x/y?q#r"},
      {"no port", [](GURL::Replacements* r) { r->ClearPort(); },
       "https://u:p@a.example/x/y?q#r"},
      {"bad port", [](GURL::Replacements* r) { r->SetPortStr("8x"); }, ""},
      {"big port", [](GURL::Replacements* r) { r->SetPortStr("65536"); }, ""},
      {"user info",
       [](GURL::Replacements* r) {
         r->SetUsernameStr("a@b:c");
         r->SetPasswordStr("d/e");
       },
       "https://a%40b%3Ac:d%2Fe@a.example:8443/x/y?q#r"},
      {"no user info",
       [](GURL::Replacements* r) {
         r->ClearUsername();
         r->ClearPassword();
       },
       "https://a.example:8443/x/y?q#r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GURL::Replacements replacements;
    c.replace(&replacements);
    const GURL replaced = url.ReplaceComponents(replacements);
    EXPECT_EQ(replaced.is_valid(), *c.expected != '\0');
    EXPECT_EQ(replaced.spec(), c.expected);
  }

  GURL::Replacements query_and_ref;
  query_and_ref.SetQueryStr("x");
  query_and_ref.SetRefStr("y");
  EXPECT_EQ(GURL("about:blank").ReplaceComponents(query_and_ref).spec(),
            "about:blank?x#y");
  EXPECT_EQ(GURL("file:///C:/a").ReplaceComponents(query_and_ref).spec(),
            "file:///C:/a?x#y");
  EXPECT_FALSE(GURL().ReplaceComponents(query_and_ref).is_valid());
  GURL::Replacements host;
  host.SetHostStr("a");
  EXPECT_FALSE(GURL("about:blank").ReplaceComponents(host).is_valid());
  GURL::Replacements no_replacements;
  EXPECT_EQ(url.ReplaceComponents(no_replacements), url);
}

TEST(GURLTest, OriginAndEmptyPathUrls) {
  const struct {
    const char* input;
    const char* origin_url;  // DeprecatedGetOriginAsURL()
    const char* empty_path;  // GetWithEmptyPath()
  } cases[] = {
      {"https://u:p@a.example:8443/x/y?q#r", "https://a.example:8443/",
       "https://u:p@a.example:8443/"},
      {"http://a.example", "http://a.example/", "http://a.example/"},
      {"ws://[::1]:80/chat?x", "ws://[::1]/", "ws://[::1]/"},
      {"didive://settings/privacy", "didive://settings/", "didive://settings/"},
      {"file:///C:/a/b", "file:///", "file:///"},
      {"file://host/share/a", "file://host/", "file://host/"},
      {"about:blank", "", ""},
      {"data:text/plain,x", "", ""},
      {"blob:https://a.example/uuid", "", ""},
      {"not a url", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const GURL url(c.input);
    const GURL origin = url.DeprecatedGetOriginAsURL();
    EXPECT_EQ(origin.spec(), c.origin_url);
    EXPECT_EQ(origin.is_empty(), *c.origin_url == '\0');
    const GURL empty_path = url.GetWithEmptyPath();
    EXPECT_EQ(empty_path.spec(), c.empty_path);
    EXPECT_EQ(empty_path.is_empty(), *c.empty_path == '\0');
  }
}

TEST(GURLTest, ComparesBySpec) {
  EXPECT_EQ(GURL("HTTP://A/x"), GURL("http://a:80/x"));
  EXPECT_NE(GURL("http://a/x"), GURL("http://a/x#"));
  EXPECT_NE(GURL("http://a/"), GURL("https://a/"));
  EXPECT_TRUE(GURL("http://a/") < GURL("http://b/"));
  EXPECT_FALSE(GURL("http://b/") < GURL("http://a/"));
  EXPECT_FALSE(GURL("http://a/") < GURL("http://a/"));
  // Invalid URLs compare by the text they were made from.
  EXPECT_EQ(GURL("a b"), GURL("a b"));
  EXPECT_NE(GURL("a b"), GURL("a c"));
  EXPECT_NE(GURL("a b"), GURL());
  EXPECT_EQ(GURL(""), GURL());
}

TEST(GURLTest, CopiesAndStreams) {
  GURL url("https://a.example/x?q");
  GURL copy = url;
  EXPECT_EQ(copy, url);
  EXPECT_EQ(copy.query(), "q");
  GURL moved = std::move(copy);
  EXPECT_EQ(moved.host(), "a.example");
  GURL assigned;
  assigned = moved;
  EXPECT_EQ(assigned.path(), "/x");

  std::ostringstream out;
  out << url << " " << GURL("not a url");
  EXPECT_EQ(out.str(), "https://a.example/x?q not a url");
}

}  // namespace
