/*
 * Checks how a partition gets its initial proxy, at two depths. The table test runs
 * ApplyPartitionProxyList on hand-built parameters, while the other tests look partitions up
 * through a TestBrowserContext and read the parameters back from their network contexts. JSON text
 * goes in as the proxy list, and the resulting configuration is flattened to a short string, so
 * each expectation is one string comparison. In the creation tests the list has to be set before
 * the lookup, because it is read when the partition is created.
 */
#include "content/browser/storage_partition_impl.h"

#include <optional>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "content/browser/network_service_instance_impl.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "net/proxy_resolution/proxy_config.h"
#include "net/proxy_resolution/proxy_config_with_annotation.h"
#include "net/traffic_annotation/network_traffic_annotation.h"

namespace content {
namespace {

// Malformed JSON records a test failure but does not stop the test: the caller gets an empty list
// instead of an empty optional being dereferenced.
base::Value::List ParseList(const char* json) {
  std::optional<base::Value> value = base::JSONReader::Read(json);
  EXPECT_TRUE(value && value->is_list()) << json;
  if (!value || !value->is_list()) {
    return base::Value::List();
  }
  // base::Value::List has no implicit copy, so the list is moved out of the parsed value.
  return std::move(*value).TakeList();
}

// `rules` uses the syntax of ProxyRules::ParseFromString: "embedder:1" becomes one HTTP proxy,
// which Describe prints as "rules PROXY embedder:1".
net::ProxyConfigWithAnnotation RulesConfig(const char* rules) {
  net::ProxyConfig config;
  config.proxy_rules().ParseFromString(rules);
  return net::ProxyConfigWithAnnotation(config, MISSING_TRAFFIC_ANNOTATION);
}

// "none", "pac <url>" (with " mandatory" when it is) or "rules <PAC string
// of the single list>"; per-scheme rules as "http=<...> socks=<...>".
std::string Describe(
    const std::optional<net::ProxyConfigWithAnnotation>& config) {
  if (!config) {
    return "none";
  }
  const net::ProxyConfig& value = config->value();
  std::string out;
  // A configuration can hold a PAC URL and rules together, so the PAC branch also reports the
  // mandatory flag and leftover rules. The PAC expectations have neither suffix, so replacing the
  // embedder's rules with a PAC script must leave both unset.
  if (value.has_pac_url()) {
    out = "pac " + value.pac_url().spec();
    if (value.pac_mandatory()) {
      out += " mandatory";
    }
    if (!value.proxy_rules().empty()) {
      out += " and rules";
    }
    return out;
  }
  const net::ProxyConfig::ProxyRules& rules = value.proxy_rules();
  switch (rules.type) {
    case net::ProxyConfig::ProxyRules::Type::EMPTY:
      // Differs from "none": a configuration is present but holds neither a PAC URL nor rules.
      return "empty";
    case net::ProxyConfig::ProxyRules::Type::PROXY_LIST:
      return "rules " + rules.single_proxies.ToPacString();
    case net::ProxyConfig::ProxyRules::Type::PROXY_LIST_PER_SCHEME:
      // The parser puts the "socks=" entry into fallback_proxies. Rules for other schemes are not
      // printed.
      return "http=" + rules.proxies_for_http.ToPacString() +
             " socks=" + rules.fallback_proxies.ToPacString();
  }
  // Each enumerator returns above; this only gives the function a value on the remaining path.
  return out;
}

struct ProxyCase {
  const char* name;
  const char* list;
  // Matched against each entry's "partition_id"; empty stands for the ordinary partition.
  const char* domain;
  // Whether the embedder set "rules embedder:1" first.
  bool embedder;
  // What Describe returns once the list has been applied.
  const char* expected;
};

// Cases with the embedder's proxy set tell "left alone" from "replaced": an unmatched list must
// still give embedder:1. Cases without it show that nothing is invented, as the result stays
// "none".
TEST(PartitionProxyListTest, SelectsAndBuildsTheConfiguration) {
  // The "pac+" cases turn on what follows the prefix. "pac+proxy.example" leaves "proxy.example",
  // which has no scheme and is no valid URL, so the whole text is parsed as a proxy host and gets
  // the HTTP default port 80. In "PAC+proxy.example:3128" the rest would parse as a URL with the
  // scheme "proxy.example", so only the case-sensitive prefix makes it rules; the host is then
  // printed in lower case. "socks=s" gets the SOCKS default port 1080.
  const ProxyCase kCases[] = {
      {"empty list", "[]", "p", true, "rules PROXY embedder:1"},
      {"empty list, no embedder", "[]", "p", false, "none"},
      {"empty proxy passed over, then a real one",
       R"([{"partition_id":"p","proxy":""},
           {"partition_id":"p","proxy":"real:8080"}])",
       "p", true, "rules PROXY real:8080"},
      {"no id: the ordinary partition", R"([{"proxy":"plain:1"}])", "", true,
       "rules PROXY plain:1"},
      {"no id: not a product partition", R"([{"proxy":"plain:1"}])", "p", true,
       "rules PROXY embedder:1"},
      {"empty id: the ordinary partition",
       R"([{"partition_id":"","proxy":"plain:1"}])", "", false,
       "rules PROXY plain:1"},
      {"id that is no string counts as empty",
       R"([{"partition_id":7,"proxy":"a:1"},{"partition_id":"p","proxy":"b:1"}])",
       "", false, "rules PROXY a:1"},
      {"an id for another partition", R"([{"partition_id":"q","proxy":"a:1"}])",
       "p", true, "rules PROXY embedder:1"},
      {"ids compare as bytes", R"([{"partition_id":"P","proxy":"a:1"}])", "p",
       false, "none"},
      {"pac+ and a valid URL",
       R"([{"partition_id":"p","proxy":"pac+https://wpad.example/proxy.pac"}])",
       "p", true, "pac https://wpad.example/proxy.pac"},
      {"PAC+ in upper case is rules",
       R"([{"partition_id":"p","proxy":"PAC+proxy.example:3128"}])", "p", true,
       "rules PROXY pac+proxy.example:3128"},
      {"pac+ and an invalid URL is rules, whole",
       R"([{"partition_id":"p","proxy":"pac+proxy.example"}])", "p", true,
       "rules PROXY pac+proxy.example:80"},
      {"pac+ alone is rules", R"([{"partition_id":"p","proxy":"pac+"}])", "p",
       false, "rules PROXY pac+:80"},
      {"rules text that yields no proxy still replaces the embedder's",
       R"([{"partition_id":"p","proxy":"quic://q"}])", "p", true, "rules "},
      {"per-scheme rules",
       R"([{"partition_id":"p","proxy":"http=h:1;socks=s"}])", "p", false,
       "http=PROXY h:1 socks=SOCKS s:1080"},
      {"the first non-empty entry wins",
       R"([{"partition_id":"p","proxy":"first:1"},
           {"partition_id":"p","proxy":"second:2"}])",
       "p", false, "rules PROXY first:1"},
      {"non-dictionaries are skipped",
       R"(["p", 1, null, true, [{"partition_id":"p","proxy":"nested:1"}],
           {"partition_id":"p","proxy":"a:1"}])",
       "p", false, "rules PROXY a:1"},
      {"an entry without a proxy string never matches",
       R"([{"partition_id":"p"},{"partition_id":"p","proxy":5},
           {"partition_id":"p","proxy":null},
           {"partition_id":"p","proxy":"a:1"}])",
       "p", false, "rules PROXY a:1"},
      {"only empty proxies", R"([{"partition_id":"p","proxy":""}])", "p", true,
       "rules PROXY embedder:1"},
      {"a domain that is no product id",
       R"([{"partition_id":"p","proxy":"a:1"},
           {"partition_id":"persist.example","proxy":"b:1"}])",
       "persist.example", true, "rules PROXY b:1"},
  };
  for (const ProxyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh parameters for each case, so no configuration carries over from the one before.
    network::mojom::NetworkContextParams params;
    if (c.embedder) {
      params.initial_proxy_config = RulesConfig("embedder:1");
    }
    ApplyPartitionProxyList(ParseList(c.list), c.domain, &params);
    EXPECT_EQ(c.expected, Describe(params.initial_proxy_config));
    // The annotation must be the same whether the configuration is the embedder's or was built
    // from the list; "none" has nothing to check.
    if (params.initial_proxy_config) {
      EXPECT_EQ(MISSING_TRAFFIC_ANNOTATION,
                params.initial_proxy_config->traffic_annotation());
    }
  }
}

// The whole creation of a partition's network context: the embedder's
// parameters first, then the content layer's, then the browser's proxy.
TEST(PartitionProxyListTest, PartitionNetworkContextCreation) {
  TestContentBrowserClient client;
  client.SetInitialProxyConfig(RulesConfig("embedder:1"));
  TestBrowserContext context;
  // Both proxy sources are in place before the first lookup, since that lookup creates the
  // partition together with its network context.
  context.SetPartitionProxyList(ParseList(
      R"([{"partition_id":"p","proxy":"pac+https://wpad.example/p.pac"}])"));
  // The service may already have recorded contexts made earlier, so the checks at the end count
  // from this size.
  const size_t created_before =
      GetNetworkService()->created_context_params().size();

  auto* p = static_cast<StoragePartitionImpl*>(
      context.GetDefaultStoragePartitionForId("p"));
  ASSERT_NE(nullptr, p->GetNetworkContext());
  const network::mojom::NetworkContextParams& p_params =
      p->GetNetworkContext()->params();
  EXPECT_EQ("pac https://wpad.example/p.pac",
            Describe(p_params.initial_proxy_config));
  // The order shows the layering: the embedder's header is there first and the content layer
  // appends its own instead of overwriting the list.
  EXPECT_EQ((std::vector<std::string>{"X-Embedder", "Purpose"}),
            p_params.cors_exempt_header_list);
  EXPECT_EQ(1, context.partition_proxy_list_requests());
  // Fatal on a mismatch, because the next line indexes the first request.
  ASSERT_EQ(1u, client.network_context_requests().size());
  EXPECT_EQ(p->GetConfig(), client.network_context_requests()[0]);

  // A lookup of an existing partition creates nothing.
  EXPECT_EQ(p, context.GetDefaultStoragePartitionForId("p"));
  EXPECT_EQ(1, context.partition_proxy_list_requests());

  // The ordinary partition has no entry and keeps the embedder's proxy.
  auto* ordinary =
      static_cast<StoragePartitionImpl*>(context.GetDefaultStoragePartition());
  // This partition's domain is empty and the only entry names "p", so the entry does not match.
  EXPECT_EQ(
      "rules PROXY embedder:1",
      Describe(ordinary->GetNetworkContext()->params().initial_proxy_config));
  // The list is requested for each partition created, even when no entry applies to it.
  EXPECT_EQ(2, context.partition_proxy_list_requests());

  // A new list reaches only partitions created after it.
  context.SetPartitionProxyList(ParseList(
      R"([{"partition_id":"p","proxy":"new:1"},
          {"partition_id":"q","proxy":"new:1"}])"));
  auto* q = static_cast<StoragePartitionImpl*>(
      context.GetDefaultStoragePartitionForId("q"));
  EXPECT_EQ("rules PROXY new:1",
            Describe(q->GetNetworkContext()->params().initial_proxy_config));
  // The new list also names "p" with new:1, yet the existing partition keeps the PAC script it was
  // created with.
  EXPECT_EQ("pac https://wpad.example/p.pac",
            Describe(p->GetNetworkContext()->params().initial_proxy_config));

  // The network service kept the parameters of each context it created.
  const std::vector<network::mojom::NetworkContextParams>& created =
      GetNetworkService()->created_context_params();
  // Three contexts were created: p, ordinary and q, in that order. Hence p's parameters are at
  // index created_before and q's are last.
  ASSERT_EQ(created_before + 3, created.size());
  EXPECT_EQ(p_params.initial_proxy_config,
            created[created_before].initial_proxy_config);
  EXPECT_EQ(q->GetNetworkContext()->params().initial_proxy_config,
            created.back().initial_proxy_config);
}

// An off-the-record profile's partitions are in memory; the embedder is
// told so, and the proxy step is the same.
TEST(PartitionProxyListTest, OffTheRecordPartition) {
  TestContentBrowserClient client;
  TestBrowserContext context(TestBrowserContext::Storage::kOffTheRecord);
  context.SetPartitionProxyList(
      ParseList(R"([{"partition_id":"p","proxy":"otr:1"}])"));
  auto* p = static_cast<StoragePartitionImpl*>(
      context.GetDefaultStoragePartitionForId("p"));
  ASSERT_EQ(1u, client.network_context_requests().size());
  // The configuration passed to the embedder carries the in-memory flag, although the lookup named
  // only the id.
  EXPECT_TRUE(client.network_context_requests()[0].in_memory());
  // No embedder proxy was set in this test, so the list is the only source of this value.
  EXPECT_EQ("rules PROXY otr:1",
            Describe(p->GetNetworkContext()->params().initial_proxy_config));
}

}  // namespace
}  // namespace content
