/*
 * Checks the rule parser and the ready-made configurations. The main test is a table: each input
 * is parsed into fresh rules, and the type and all five lists are compared, the lists as PAC
 * strings. The other tests cover parsing twice into one object and the defaults of the direct and
 * PAC configurations.
 */
#include "net/proxy_resolution/proxy_config.h"

#include <string>

#include "gtest/gtest.h"
#include "net/base/proxy_string_util.h"

namespace net {
namespace {

using Type = ProxyConfig::ProxyRules::Type;

// One input with the type and lists it must give. A list that must stay empty is "", so a proxy
// that lands in the wrong list fails two comparisons.
struct RulesCase {
  const char* input;
  Type type;
  // Each list as its PAC string.
  const char* single;
  const char* http;
  const char* https;
  const char* ftp;
  const char* fallback;
};

TEST(ProxyRulesTest, ParseFromString) {
  // The order of lists decides the outcome: in "foopy;http=bar" the first list ends the parse, so
  // "bar" is never read, while in "http=foopy;bar" the scheme comes first and "bar" is ignored.
  // Default ports show in the results too: 80 for HTTP, 443 for HTTPS and 1080 for SOCKS.
  const RulesCase kCases[] = {
      {"", Type::EMPTY, "", "", "", "", ""},
      {";;", Type::EMPTY, "", "", "", "", ""},
      // One list for every URL scheme, with fallbacks.
      {"foopy:10", Type::PROXY_LIST, "PROXY foopy:10", "", "", "", ""},
      {"foopy:80,bar,direct://", Type::PROXY_LIST,
       "PROXY foopy:80;PROXY bar:80;DIRECT", "", "", "", ""},
      {" foopy:1 , bar ", Type::PROXY_LIST, "PROXY foopy:1;PROXY bar:80", "",
       "", "", ""},
      {"socks4://foopy", Type::PROXY_LIST, "SOCKS foopy:1080", "", "", "", ""},
      {"socks://a,socks5://b:5,https://c,HTTP://UPPER.Example:0080",
       Type::PROXY_LIST,
       "SOCKS5 a:1080;SOCKS5 b:5;HTTPS c:443;PROXY upper.example:80", "", "",
       "", ""},
      {"[::1]:3128,[2001:DB8::1]", Type::PROXY_LIST,
       "PROXY [::1]:3128;PROXY [2001:db8::1]:80", "", "", "", ""},
      // A first list without a scheme ends the parse.
      {"foopy;http=bar", Type::PROXY_LIST, "PROXY foopy:80", "", "", "", ""},
      // Per-scheme lists; a later list without a scheme is ignored.
      {"http=foopy:80;ftp=foopy2", Type::PROXY_LIST_PER_SCHEME, "",
       "PROXY foopy:80", "", "PROXY foopy2:80", ""},
      {"http=foopy;bar", Type::PROXY_LIST_PER_SCHEME, "", "PROXY foopy:80", "",
       "", ""},
      {"http=foopy,socks5://bar.com", Type::PROXY_LIST_PER_SCHEME, "",
       "PROXY foopy:80;SOCKS5 bar.com:1080", "", "", ""},
      {"http=foopy,direct://", Type::PROXY_LIST_PER_SCHEME, "",
       "PROXY foopy:80;DIRECT", "", "", ""},
      {" https = https://secure:8443 ; ftp = ftp1 ",
       Type::PROXY_LIST_PER_SCHEME, "", "", "HTTPS secure:8443",
       "PROXY ftp1:80", ""},
      // "socks=" is the fallback, SOCKS4 unless its proxies say otherwise.
      {"http=foopy;socks=foopy2", Type::PROXY_LIST_PER_SCHEME, "",
       "PROXY foopy:80", "", "", "SOCKS foopy2:1080"},
      {"socks=socks5://foopy2:99,http://plain", Type::PROXY_LIST_PER_SCHEME, "",
       "", "", "", "SOCKS5 foopy2:99;PROXY plain:80"},
      // Unknown URL schemes and surplus '=' parts are dropped.
      {"crazy=foopy;HTTP=bar", Type::PROXY_LIST_PER_SCHEME, "", "", "", "", ""},
      {"http=a=b", Type::PROXY_LIST_PER_SCHEME, "", "PROXY a:80", "", "", ""},
      // An '=' with nothing after it leaves a list without a scheme.
      {"http=", Type::PROXY_LIST, "PROXY http:80", "", "", "", ""},
      // Ill-formed proxies are skipped, the good ones around them kept.
      {"quic://q,direct://x,http://user@h,:80,foo:,foo:99999,foo:abc,"
       "a b,unknown://u,[::1,[::1]x:1,%2F,ok:1",
       Type::PROXY_LIST, "PROXY ok:1", "", "", "", ""},
      // No bracketed proxy chains.
      {"[https://a:443 https://b:443]", Type::PROXY_LIST, "", "", "", "", ""},
  };
  for (const RulesCase& c : kCases) {
    // Names the input in a failure message, since all the cases share the same expectations.
    SCOPED_TRACE(c.input);
    ProxyConfig::ProxyRules rules;
    rules.ParseFromString(c.input);
    // The type is checked apart from the lists because they can all be empty under any type, as
    // with "", "crazy=foopy;HTTP=bar" and the bracketed chain.
    EXPECT_EQ(c.type, rules.type);
    EXPECT_EQ(c.single, rules.single_proxies.ToPacString());
    EXPECT_EQ(c.http, rules.proxies_for_http.ToPacString());
    EXPECT_EQ(c.https, rules.proxies_for_https.ToPacString());
    EXPECT_EQ(c.ftp, rules.proxies_for_ftp.ToPacString());
    EXPECT_EQ(c.fallback, rules.fallback_proxies.ToPacString());
  }
}

// Parsing must not add to what an earlier parse left behind.
TEST(ProxyRulesTest, ParseReplacesEarlierRules) {
  ProxyConfig::ProxyRules rules;
  // Fills the HTTP and fallback lists, neither of which the next input touches, so only a reset
  // can empty them.
  rules.ParseFromString("http=a;socks=b");
  rules.ParseFromString("c");
  ProxyConfig::ProxyRules expected;
  expected.ParseFromString("c");
  // Equality covers the type and every list, so any leftover entry shows.
  EXPECT_EQ(expected, rules);
  // An empty string has no pieces to parse, so the result is the reset alone and equals
  // default-constructed rules.
  rules.ParseFromString("");
  EXPECT_EQ(ProxyConfig::ProxyRules(), rules);
}

TEST(ProxyConfigTest, DirectAndPacConfigurations) {
  const ProxyConfig direct = ProxyConfig::CreateDirect();
  EXPECT_FALSE(direct.auto_detect());
  EXPECT_FALSE(direct.has_pac_url());
  EXPECT_TRUE(direct.proxy_rules().empty());

  const ProxyConfig pac =
      ProxyConfig::CreateFromCustomPacURL(GURL("https://wpad.example/p.pac"));
  EXPECT_TRUE(pac.has_pac_url());
  EXPECT_EQ("https://wpad.example/p.pac", pac.pac_url().spec());
  EXPECT_FALSE(pac.pac_mandatory());
  EXPECT_TRUE(pac.proxy_rules().empty());
  // The two differ in the PAC URL alone; their other fields all hold the defaults.
  EXPECT_NE(direct, pac);
}

}  // namespace
}  // namespace net
