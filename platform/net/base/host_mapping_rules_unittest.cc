/*
 * Tests host mapping rules, IPv4 literal parsing, response header lookup and network error names.
 * The mapping and literal tests run tables of inputs through the public functions, while the last
 * two check a few fixed values directly.
 */
#include "net/base/host_mapping_rules.h"

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "net/base/net_errors.h"
#include "net/http/http_response_headers.h"

namespace net {
namespace {

TEST(HostMappingRulesTest, MapsNamedHostsOnly) {
  HostMappingRules rules;
  // The extra spaces, the trailing comma and the mixed-case host are deliberate input: the parser
  // must skip the empty words and the empty last rule, and lowercase the host.
  ASSERT_TRUE(rules.SetRulesFromString(
      "MAP geo.example 127.0.0.1:8443,  MAP Other.Example   127.0.0.2 ,"));
  struct Case {
    const char* host;
    std::optional<std::string> address;
    int port;
  } cases[] = {
      {"geo.example", "127.0.0.1", 8443}, {"GEO.example", "127.0.0.1", 8443},
      {"other.example", "127.0.0.2", 0},  {"sub.geo.example", std::nullopt, 0},
      {"geo.example.", std::nullopt, 0},  {"127.0.0.1", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::optional<HostMappingRules::Endpoint> mapped = rules.Map(c.host);
    // Stops the test on a mismatch, so the dereference of the expected address below happens only
    // when both sides hold a value. Subdomains, a trailing dot and an address used as host must
    // all stay unmapped.
    ASSERT_EQ(mapped.has_value(), c.address.has_value());
    if (mapped) {
      EXPECT_EQ(mapped->address, *c.address);
      EXPECT_EQ(mapped->port, c.port);
    }
  }
}

TEST(HostMappingRulesTest, RejectsMalformedRulesWhole) {
  const char* bad[] = {
      "MAP a.example",
      "MAP a.example 127.0.0.1:0",
      "MAP a.example 127.0.0.1:65536",
      "MAP a.example 127.0.0.1:x",
      "MAP a.example localhost:80",
      "MAP a.example 127.0.0.256",
      "EXCLUDE a.example",
      "MAP a.example 127.0.0.1 extra",
      "MAP ok.example 127.0.0.1:1, MAP a.example 1.2.3",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    HostMappingRules rules;
    EXPECT_FALSE(rules.SetRulesFromString(text));
    // Matters for the last table entry, where a valid rule for this host precedes a malformed one:
    // the valid rule must be dropped too.
    EXPECT_FALSE(rules.Map("ok.example"));
    EXPECT_FALSE(rules.Map("a.example"));
  }
}

TEST(HostMappingRulesTest, ParsesDottedQuadsOnly) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"127.0.0.1", true},   {"0.0.0.0", true},     {"255.255.255.255", true},
      {"256.0.0.1", false},  {"127.0.0", false},    {"127.0.0.1.", false},
      {"127..0.1", false},   {"0x7f.0.0.1", false}, {"1270.0.0.1", false},
      {"127.0.0.-1", false}, {"", false},
  };
  for (const Case& c : cases) {
    unsigned char bytes[4];
    // Only the return value is compared; the stored bytes are not checked.
    EXPECT_EQ(ParseIPv4Literal(c.text, bytes), c.ok) << c.text;
  }
}

TEST(HttpResponseHeadersTest, JoinsRepeatedHeadersIgnoringCase) {
  auto headers = base::MakeRefCounted<HttpResponseHeaders>(
      204, HttpResponseHeaders::HeaderList{{"Cache-Control", "no-cache"},
                                           {"X-Other", "1"},
                                           {"cache-control", "no-store"}});
  EXPECT_EQ(headers->response_code(), 204);
  // The two values are joined with a comma and a space in list order, although the names differ in
  // case and another header stands between them.
  EXPECT_EQ(headers->GetNormalizedHeader("CACHE-CONTROL"),
            "no-cache, no-store");
  EXPECT_EQ(headers->GetNormalizedHeader("Missing"), std::nullopt);
}

TEST(NetErrorsTest, NamesKnownAndUnknownCodes) {
  EXPECT_EQ(ErrorToString(OK), "net::OK");
  EXPECT_EQ(ErrorToString(ERR_INSUFFICIENT_RESOURCES),
            "net::ERR_INSUFFICIENT_RESOURCES");
  // A code without a name falls back to its number.
  EXPECT_EQ(ErrorToString(-9999), "net::-9999");
}

}  // namespace
}  // namespace net
