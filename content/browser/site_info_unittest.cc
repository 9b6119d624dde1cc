/*
 * These tests pin down how the id carried by SiteInfo and WebExposedIsolationInfo affects
 * equality, ordering and process locks, and which storage partition configuration a SiteInfo ends
 * up with. The comparison tests build site infos directly, so that a pair differs only in the
 * fields under test. The tests of SiteInfo::Create and CreateForContext check the result and also
 * the questions put to the embedder, which the test client and browser context log. Those logs
 * grow across calls, so loops clear them or count from a starting size. Tables of cases hold the
 * rules, and each row is traced by name or by its inputs.
 */
#include "content/browser/site_info.h"

#include <optional>
#include <string>
#include <vector>

#include "content/browser/isolation_context.h"
#include "content/browser/url_info.h"
#include "content/browser/web_exposed_isolation_info.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/common/url_constants.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

using ConfigRequest = TestContentBrowserClient::ConfigRequest;
using ExtensionIdRequest = TestBrowserContext::ExtensionIdRequest;

// The test framework builds a new fixture for each test, so registered answers and logged requests
// do not leak from one test to the next. Members are destroyed in reverse order, so the context
// goes away before the client.
class SiteInfoTest : public testing::Test {
 protected:
  // A site info of `site` within `id` with the given isolation, every other
  // field at its usual value.
  SiteInfo Make(const std::string& site,
                const std::string& id,
                const WebExposedIsolationInfo& isolation =
                    WebExposedIsolationInfo::CreateNonIsolated()) {
    const GURL site_url(site);
    // One URL fills the agent cluster key and both URL arguments, so infos made from different
    // sites differ in all three at once, while infos made from the same site differ only by id and
    // isolation.
    return SiteInfo(AgentClusterKey::CreateSiteKeyed(site_url), site_url, id,
                    site_url, false, false, UrlInfo::kInvalidUniqueSandboxId,
                    StoragePartitionConfig::CreateDefault(&context_, ""),
                    isolation, false, false, false, false, false, 0);
  }

  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

// Reduces a three-way result to -1, 0 or 1, because only the sign of Compare() is checked. With
// that, the reverse comparison can be expected to be exactly the negated value.
int Sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Three relations are checked side by side because they disagree on purpose. Error pages with
// different ids are the same principal but no exact match, and isolations that differ only in
// their id compare as 0 although they are neither. A Compare() result of 0 therefore does not mean
// that two infos are equal.
TEST_F(SiteInfoTest, ComparisonsOfSiteInfosThatDifferInTheirIds) {
  // Shared by every isolated row, so that two isolations can differ in nothing but their id.
  const url::Origin origin = url::Origin::Create("https://coi.test");
  const SiteInfo error_empty = SiteInfo::CreateForErrorPage(
      StoragePartitionConfig::CreateDefault(&context_, ""), false, false,
      WebExposedIsolationInfo::CreateNonIsolated(), "");
  const SiteInfo error_p = SiteInfo::CreateForErrorPage(
      StoragePartitionConfig::CreateDefault(&context_, ""), false, false,
      WebExposedIsolationInfo::CreateNonIsolated(), "p");
  const SiteInfo error_q = SiteInfo::CreateForErrorPage(
      StoragePartitionConfig::CreateDefault(&context_, ""), false, false,
      WebExposedIsolationInfo::CreateNonIsolated(), "q");

  struct Case {
    const char* name;
    SiteInfo a;
    SiteInfo b;
    bool same_principal;
    // Stricter than same_principal: in this table an exact match also has the same principal, but
    // the error page rows show that the reverse does not hold.
    bool exact_match;
    // Sign of a.Compare(b).
    int order;
  };
  // A single byte of value 128. Where char is signed it reads as -128 and would sort before "a"
  // (97), so the rows using it expect bytes to be compared as unsigned values, 97 before 128.
  const std::string high_byte = "\x80";
  // The rows are written with the smaller side first, so order is -1 or 0. They also fix the
  // precedence of the fields: a.test with id "z" sorts before b.test with the empty id, since the
  // site decides before the id is looked at.
  const Case cases[] = {
      {"same id", Make("https://a.test/", "p"), Make("https://a.test/", "p"),
       true, true, 0},
      {"empty id first", Make("https://a.test/", ""),
       Make("https://a.test/", "ab"), false, false, -1},
      {"prefix first", Make("https://a.test/", "ab"),
       Make("https://a.test/", "abc"), false, false, -1},
      {"high byte after a", Make("https://a.test/", "a"),
       Make("https://a.test/", high_byte), false, false, -1},
      {"high byte after b", Make("https://a.test/", "b"),
       Make("https://a.test/", high_byte), false, false, -1},
      {"site before id", Make("https://a.test/", "z"),
       Make("https://b.test/", ""), false, false, -1},
      {"error pages, empty and p", error_empty, error_p, true, false, 0},
      {"error pages, p and q", error_p, error_q, true, false, 0},
      {"error page and a site", error_p, Make("https://a.test/", "p"), false,
       false, -1},
      {"isolation differing only in id",
       Make("https://a.test/", "p",
            WebExposedIsolationInfo::CreateIsolated(origin, "")),
       Make("https://a.test/", "p",
            WebExposedIsolationInfo::CreateIsolated(origin, "p")),
       false, false, 0},
      {"isolation with the same id",
       Make("https://a.test/", "p",
            WebExposedIsolationInfo::CreateIsolated(origin, "p")),
       Make("https://a.test/", "p",
            WebExposedIsolationInfo::CreateIsolated(origin, "p")),
       true, true, 0},
      {"not isolated before isolated", Make("https://a.test/", "p"),
       Make("https://a.test/", "p",
            WebExposedIsolationInfo::CreateIsolated(origin, "p")),
       false, false, -1},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure below, as the expectations themselves look alike for all
    // rows.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.same_principal, c.a.IsSamePrincipalWith(c.b));
    // Both relations are asked in both directions, so an implementation that looks at only one
    // side's fields fails here.
    EXPECT_EQ(c.same_principal, c.b.IsSamePrincipalWith(c.a));
    EXPECT_EQ(c.exact_match, c.a.IsExactMatch(c.b));
    EXPECT_EQ(c.exact_match, c.b.IsExactMatch(c.a));
    EXPECT_EQ(c.order, Sign(c.a.Compare(c.b)));
    // Swapping the sides has to flip the sign, which a consistent sort order needs. A row with
    // order 0 expects 0 both ways.
    EXPECT_EQ(-c.order, Sign(c.b.Compare(c.a)));
  }
}

// Two infos that are different principals because of their ids still share a process lock order
// and a debug string. Code that has to tell ids apart cannot rely on either of them.
TEST_F(SiteInfoTest, ProcessLockOrderAndDebugStringIgnoreTheId) {
  const SiteInfo empty = Make("https://a.test/", "");
  const SiteInfo p = Make("https://a.test/", "p");
  EXPECT_EQ(0, empty.ProcessLockCompareTo(p));
  EXPECT_EQ(empty.GetDebugString(), p.GetDebugString());
  // A different site must still be seen; without this check a comparison that returned 0 for
  // everything would pass.
  EXPECT_NE(0, p.ProcessLockCompareTo(Make("https://b.test/", "p")));
}

TEST(WebExposedIsolationInfoTest, EqualityCompatibilityAndOrder) {
  const url::Origin origin = url::Origin::Create("https://coi.test");
  const auto none = WebExposedIsolationInfo::CreateNonIsolated();
  const auto iso_empty = WebExposedIsolationInfo::CreateIsolated(origin, "");
  const auto iso_p = WebExposedIsolationInfo::CreateIsolated(origin, "p");
  const auto app_p =
      WebExposedIsolationInfo::CreateIsolatedApplication(origin, "p");

  EXPECT_TRUE(none == WebExposedIsolationInfo::CreateNonIsolated());
  // No id and an empty id are different states: a non-isolated info has no value at all, while one
  // isolated with "" holds an empty string.
  EXPECT_FALSE(none.kestrel_id().has_value());
  EXPECT_EQ(std::optional<std::string>(""), iso_empty.kestrel_id());
  EXPECT_FALSE(iso_empty == iso_p);
  EXPECT_FALSE(iso_p == iso_empty);
  EXPECT_TRUE(iso_p == WebExposedIsolationInfo::CreateIsolated(origin, "p"));
  // The same origin and id are not enough for equality, as the kind of isolation counts too.
  EXPECT_FALSE(iso_p == app_p);
  EXPECT_FALSE(none == iso_empty);
  EXPECT_FALSE(iso_empty == none);

  // An absent first argument places no demand, so it is compatible with anything tried here. A
  // present one has to match, including its id: "" against "p" is refused.
  EXPECT_TRUE(WebExposedIsolationInfo::AreCompatible(std::nullopt, iso_p));
  EXPECT_TRUE(WebExposedIsolationInfo::AreCompatible(
      std::optional<WebExposedIsolationInfo>(iso_p), iso_p));
  EXPECT_FALSE(WebExposedIsolationInfo::AreCompatible(
      std::optional<WebExposedIsolationInfo>(iso_empty), iso_p));
  EXPECT_FALSE(WebExposedIsolationInfo::AreCompatible(iso_p, none));

  // The order does not see the id, but does see everything else.
  EXPECT_FALSE(iso_empty < iso_p);
  // Neither side is less than the other, so a container ordered by operator< would treat the two
  // as one key, although operator== tells them apart.
  EXPECT_FALSE(iso_p < iso_empty);
  EXPECT_TRUE(none < iso_empty);
  EXPECT_FALSE(iso_empty < none);
  EXPECT_TRUE(iso_p < app_p);
}

// An info made from a context alone has no site, but its id already appears both as the info's own
// id and as the domain of its partition configuration.
TEST_F(SiteInfoTest, CreateForContextCarriesTheIdInBothPlaces) {
  TestBrowserContext off_the_record(TestBrowserContext::Storage::kOffTheRecord);
  for (BrowserContext* context :
       std::vector<BrowserContext*>{&context_, &off_the_record}) {
    const SiteInfo info = SiteInfo::CreateForContext(context, "p");
    EXPECT_TRUE(info.site_url().is_empty());
    EXPECT_EQ("p", info.kestrel_id());
    // The expected value is built from the same context, so for the off-the-record one it is an
    // in-memory configuration.
    EXPECT_EQ(StoragePartitionConfig::CreateDefault(context, "p"),
              info.storage_partition_config());
    EXPECT_EQ(context->IsOffTheRecord(),
              info.storage_partition_config().in_memory());
    EXPECT_FALSE(info.web_exposed_isolation_info().is_isolated());
  }
  // Checked after both contexts: the configuration is the default one for the id, found without
  // asking the embedder.
  EXPECT_TRUE(client_.config_requests().empty());
}

// Which configuration SiteInfo::Create settles on.
enum class Expected {
  kKept,      // the url info's own
  kDefault,   // the default configuration of the id, embedder not asked
  kEmbedder,  // the embedder's answer for (site, id)
};

// The table crosses a present or absent configuration, three ids and an empty or real URL. A given
// configuration stays when the id is empty or equals its domain, here "X". Otherwise an empty URL
// yields the id's default and a real URL asks the embedder. For example, configuration X with id
// "Y" and the page gives "embedder-Y".
TEST_F(SiteInfoTest, CreateDecidesTheConfigurationOnTheDomainAlone) {
  const GURL page("https://www.site.test/page?q");
  const GURL site("https://site.test/");
  // A configuration that differs from X's default in every other field.
  StoragePartitionConfig given_x =
      StoragePartitionConfig::Create("X", "name", /*in_memory=*/true);
  // The name, the in-memory flag and the fallback mode all depart from the default, so a kept
  // configuration cannot be mistaken for a rebuilt default of "X".
  given_x.set_fallback_to_partition_domain_for_blob_urls(
      StoragePartitionConfig::FallbackMode::kFallbackPartitionOnDisk);
  // Each id gets an answer with its own domain, such as "embedder-X", so the result reveals which
  // id the embedder was asked about.
  for (const char* id : {"", "X", "Y"}) {
    client_.SetStoragePartitionConfigForSite(
        site, id,
        StoragePartitionConfig::Create(std::string("embedder-") + id, "n",
                                       false));
  }

  struct Case {
    bool has_config;
    const char* id;
    bool empty_url;
    Expected expected;
  };
  const Case cases[] = {
      {false, "", true, Expected::kDefault},
      {false, "", false, Expected::kEmbedder},
      {false, "X", true, Expected::kDefault},
      {false, "X", false, Expected::kEmbedder},
      {false, "Y", true, Expected::kDefault},
      {false, "Y", false, Expected::kEmbedder},
      {true, "", true, Expected::kKept},
      {true, "", false, Expected::kKept},
      {true, "X", true, Expected::kKept},
      {true, "X", false, Expected::kKept},
      {true, "Y", true, Expected::kDefault},
      {true, "Y", false, Expected::kEmbedder},
  };
  // The context's id matches none of the rows, which shows that Create takes the id from its own
  // argument.
  const IsolationContext isolation_context(&context_, "ignored");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "config " << (c.has_config ? "X" : "absent") << ", id \""
                 << c.id << "\", " << (c.empty_url ? "empty" : "site")
                 << " url");
    // The log spans calls, so without clearing it each row would also see the requests of the rows
    // before it.
    client_.ClearConfigRequests();
    UrlInfo url_info(c.empty_url ? GURL() : page);
    if (c.has_config) {
      url_info.storage_partition_config = given_x;
    }

    const SiteInfo info = SiteInfo::Create(isolation_context, url_info, c.id);

    EXPECT_EQ(c.id, info.kestrel_id());
    // The host prefix, path and query of the page are gone from the site URL, while an empty URL
    // stays empty.
    EXPECT_EQ(c.empty_url ? GURL() : site, info.site_url());
    // Left empty unless the embedder's answer is expected. The comparison after the switch thus
    // proves both that one request was made where needed and that none was made elsewhere.
    std::vector<ConfigRequest> expected_requests;
    switch (c.expected) {
      case Expected::kKept:
        EXPECT_EQ(given_x, info.storage_partition_config());
        break;
      case Expected::kDefault:
        EXPECT_EQ(StoragePartitionConfig::CreateDefault(&context_, c.id),
                  info.storage_partition_config());
        break;
      case Expected::kEmbedder:
        EXPECT_EQ(StoragePartitionConfig::Create(
                      std::string("embedder-") + c.id, "n", false),
                  info.storage_partition_config());
        expected_requests.push_back({&context_, site, c.id});
        break;
    }
    EXPECT_EQ(expected_requests, client_.config_requests());
    // Web pages and empty URLs do not lead to a question about an extension's id.
    EXPECT_TRUE(context_.extension_id_requests().empty());
  }
}

// For an extension known to the context, its id replaces whatever id the caller gave, and the
// replacement is then used for the configuration as well.
TEST_F(SiteInfoTest, ExtensionPagesTakeTheEmbeddersIdForBoth) {
  const std::string host = "abcdefghijklmnopabcdefghijklmnop";
  const GURL page("didive-extension://" + host + "/ui/index.html");
  const GURL site("didive-extension://" + host + "/");
  context_.SetKestrelIdForExtension(host, "ext");
  // Registered under "ext" only, so the answer belongs to the replaced id and not to the id the
  // caller passed.
  client_.SetStoragePartitionConfigForSite(
      site, "ext", StoragePartitionConfig::Create("ext", "pages", false));
  const IsolationContext isolation_context(&context_, "");

  for (const char* given : {"", "p", "ext"}) {
    SCOPED_TRACE(testing::Message() << "given \"" << given << "\"");
    client_.ClearConfigRequests();
    // This log is not cleared between rounds, so the test measures its growth: from 0 to 1, then
    // 2, then 3.
    const size_t asked_before = context_.extension_id_requests().size();

    const SiteInfo info =
        SiteInfo::Create(isolation_context, UrlInfo(page), given);

    EXPECT_EQ("ext", info.kestrel_id());
    EXPECT_EQ(site, info.site_url());
    EXPECT_EQ(StoragePartitionConfig::Create("ext", "pages", false),
              info.storage_partition_config());
    // An ASSERT, since back() below must not be called on an empty vector.
    ASSERT_EQ(asked_before + 1, context_.extension_id_requests().size());
    // The context is told the caller's id, even when it already equals the answer.
    EXPECT_EQ((ExtensionIdRequest{host, given}),
              context_.extension_id_requests().back());
    // The partition question comes after the id has been replaced, so it carries "ext" in every
    // round.
    EXPECT_EQ((std::vector<ConfigRequest>{{&context_, site, "ext"}}),
              client_.config_requests());
  }

  // A configuration already on the embedder's domain stays; an extension
  // the embedder gives no partition keeps the caller's (here empty) id and
  // the url info's configuration.
  client_.ClearConfigRequests();
  UrlInfo with_config(page);
  with_config.storage_partition_config =
      StoragePartitionConfig::Create("ext", "other", false);
  // The caller's id is empty, yet the configuration is kept because its domain equals the replaced
  // id "ext".
  EXPECT_EQ(with_config.storage_partition_config,
            SiteInfo::Create(isolation_context, with_config, "")
                .storage_partition_config());
  UrlInfo unknown(GURL("didive-extension://zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz/"));
  unknown.storage_partition_config =
      StoragePartitionConfig::Create("kept", "", false);
  const SiteInfo unknown_info =
      SiteInfo::Create(isolation_context, unknown, "");
  EXPECT_EQ("", unknown_info.kestrel_id());
  EXPECT_EQ(unknown.storage_partition_config,
            unknown_info.storage_partition_config());
  // Covers both calls above: keeping a configuration involves no request to the embedder.
  EXPECT_TRUE(client_.config_requests().empty());
}

// Ids survive on error pages and choose the partition domain, although the comparison test above
// treats such pages as one principal.
TEST_F(SiteInfoTest, ErrorPagesKeepTheirIdButShareOneSite) {
  const IsolationContext isolation_context(&context_, "");
  const SiteInfo p = SiteInfo::Create(
      isolation_context, UrlInfo(GURL("didive-error://chromewebdata/x")), "p");
  const SiteInfo q = SiteInfo::Create(
      isolation_context, UrlInfo(GURL("didive-error://other/")), "q");
  EXPECT_TRUE(p.is_error_page());
  // The path of the requested error URL is dropped in favour of one fixed site URL.
  EXPECT_EQ(GURL(kUnreachableWebDataURL), p.site_url());
  EXPECT_EQ("p", p.kestrel_id());
  EXPECT_EQ("q", q.kestrel_id());
  EXPECT_EQ("p", p.storage_partition_config().partition_domain());
  EXPECT_EQ("q", q.storage_partition_config().partition_domain());
}

}  // namespace
}  // namespace content
