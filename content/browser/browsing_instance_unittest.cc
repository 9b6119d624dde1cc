/*
 * Checks when two requests to one browsing instance end in the same site instance and which id,
 * site and configuration that instance has. The parameterised tests run under each mix of two
 * features and hold the returned references while they look again, since the browsing instance
 * itself keeps only plain pointers. Sites are isolated unless a test passes the switch that turns
 * isolation off, which it needs for sharing. The last test compares the two ways of setting a
 * SiteInfo.
 */
#include "content/browser/browsing_instance.h"

#include <optional>
#include <string>
#include <tuple>

#include "base/test/scoped_command_line.h"
#include "content/browser/site_instance_group.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/site_isolation_policy.h"
#include "content/browser/url_info.h"
#include "content/common/features.h"
#include "content/public/common/url_constants.h"
#include "content/public/test/scoped_content_features.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"

namespace content {
namespace {

// Every combination of DefaultSiteInstanceGroups and PrecomputeSiteInfo.
class BrowsingInstanceLookupTest
    : public testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  // Leaves out the comma when a side is empty: "A" and "" give "A", "A" and "B" give "A,B".
  static std::string Join(const std::string& a, const std::string& b) {
    return a.empty() ? b : (b.empty() ? a : a + "," + b);
  }
  bool default_groups() const { return std::get<0>(GetParam()); }

  // Together with Disabled() this names each feature in exactly one list. For (true, false) the
  // groups feature is enabled and the precompute feature is disabled, so no run depends on a
  // feature's default state.
  std::string Enabled() const {
    return Join(
        std::get<0>(GetParam()) ? features::kDefaultSiteInstanceGroups.name
                                : "",
        std::get<1>(GetParam()) ? features::kPrecomputeSiteInfo.name : "");
  }
  std::string Disabled() const {
    return Join(
        !std::get<0>(GetParam()) ? features::kDefaultSiteInstanceGroups.name
                                 : "",
        !std::get<1>(GetParam()) ? features::kPrecomputeSiteInfo.name : "");
  }

  scoped_refptr<BrowsingInstance> NewBrowsingInstance(const std::string& id) {
    // The site instance is a temporary; the reference returned is taken before it is released and
    // keeps the browsing instance alive.
    return SiteInstanceImpl::Create(&context_, id)->browsing_instance();
  }

  // Declared first, so the features are set before the client and context exist and reset only
  // after they are gone.
  ScopedContentFeatures features_{Enabled(), Disabled()};
  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

TEST_P(BrowsingInstanceLookupTest, SameUrlWithTwoIdsGivesTwoInstances) {
  // Site isolation is on: nothing goes to a default site instance.
  ASSERT_TRUE(SiteIsolationPolicy::UseDedicatedProcessesForAllSites());
  scoped_refptr<BrowsingInstance> browsing_instance = NewBrowsingInstance("p");
  const UrlInfo url_info(GURL("https://www.a.test/"));

  // With isolation on, the flag makes no difference: both rounds must give separate instances.
  for (bool allow_default : {false, true}) {
    SCOPED_TRACE(allow_default ? "default allowed" : "no default");
    scoped_refptr<SiteInstanceImpl> p =
        browsing_instance->GetSiteInstanceForUrlInfo(url_info, "p", nullptr,
                                                     allow_default);
    scoped_refptr<SiteInstanceImpl> q =
        browsing_instance->GetSiteInstanceForUrlInfo(url_info, "q", nullptr,
                                                     allow_default);
    ASSERT_TRUE(p);
    ASSERT_TRUE(q);
    EXPECT_NE(p.get(), q.get());
    EXPECT_EQ("p", p->GetKestrelId());
    EXPECT_EQ("q", q->GetKestrelId());
    EXPECT_FALSE(p->IsDefaultSiteInstance());
    // A repeated request finds the registered instance, so the count below stays at 2 instead of
    // reaching 3.
    EXPECT_EQ(p.get(), browsing_instance
                           ->GetSiteInstanceForUrlInfo(url_info, "p", nullptr,
                                                       allow_default)
                           .get());
    EXPECT_EQ(2u, browsing_instance->GetSiteInstanceCountForTesting());
  }
}

TEST_P(BrowsingInstanceLookupTest, SharingSitesMeetInOneDefaultInstance) {
  // Turns site isolation off for this test, which the assertion below confirms; without that no
  // site would go to the default instance.
  base::test::ScopedCommandLine shared_processes({kDisableSiteIsolationSwitch});
  ASSERT_FALSE(SiteIsolationPolicy::UseDedicatedProcessesForAllSites());
  scoped_refptr<BrowsingInstance> browsing_instance = NewBrowsingInstance("p");
  const UrlInfo url_info(GURL("https://www.a.test/"));

  // With groups off, the first request makes the default instance for shard 0 and the second finds
  // it there, although the two SiteInfos have different ids.
  scoped_refptr<SiteInstanceImpl> p =
      browsing_instance->GetSiteInstanceForUrlInfo(
          url_info, "p", nullptr, /*allow_default_instance=*/true);
  scoped_refptr<SiteInstanceImpl> q =
      browsing_instance->GetSiteInstanceForUrlInfo(
          url_info, "q", nullptr, /*allow_default_instance=*/true);

  if (default_groups()) {
    // Default site-instance groups replace the default instance.
    EXPECT_NE(p.get(), q.get());
    EXPECT_EQ("p", p->GetKestrelId());
    EXPECT_EQ("q", q->GetKestrelId());
    // With groups on, the lookup skips the default branch, so no entry for shard 0 is made.
    EXPECT_EQ(nullptr, browsing_instance->GetDefaultSiteInstance(0));
    return;
  }
  EXPECT_EQ(p.get(), q.get());
  EXPECT_TRUE(p->IsDefaultSiteInstance());
  EXPECT_EQ(p.get(), browsing_instance->GetDefaultSiteInstance(0));
  EXPECT_EQ(GURL(kDefaultSiteInstanceURL), p->GetSiteURL());
  EXPECT_EQ("", p->GetKestrelId());
  // The configuration of the site info that made it default.
  EXPECT_EQ(StoragePartitionConfig::CreateDefault(&context_, "p"),
            p->GetStoragePartitionConfig());
  // The default instance is kept apart from the per-site map, which this count covers.
  EXPECT_EQ(0u, browsing_instance->GetSiteInstanceCountForTesting());

  // Both sites are in it, and the SiteInfo of either lookup is the default.
  EXPECT_TRUE(p->IsSiteInDefaultSiteInstance(
      browsing_instance->ComputeSiteInfoForUrl(url_info, "q")));
  // The lookup finds the default instance and returns its SiteInfo, not the one computed with "q".
  EXPECT_TRUE(browsing_instance->GetSiteInfoForUrlInfo(url_info, "q", true)
                  .IsExactMatch(p->GetSiteInfo()));
  // Without defaults the id keeps the sites apart again.
  scoped_refptr<SiteInstanceImpl> own =
      browsing_instance->GetSiteInstanceForUrlInfo(url_info, "q", nullptr,
                                                   false);
  // The map holds only per-site instances, so this lookup finds none and creates one for "q".
  EXPECT_NE(p.get(), own.get());
  EXPECT_EQ("q", own->GetKestrelId());
}

TEST_P(BrowsingInstanceLookupTest, ErrorPagesOfAnyIdShareOneInstance) {
  scoped_refptr<BrowsingInstance> browsing_instance = NewBrowsingInstance("p");
  // One configuration for both ids: the empty id keeps the one the url info
  // brings, and "p" matches its domain.
  auto in_partition_p = [&](const char* url) {
    UrlInfo url_info{GURL(url)};
    url_info.storage_partition_config =
        StoragePartitionConfig::CreateDefault(&context_, "p");
    return url_info;
  };

  const UrlInfo error_page = in_partition_p("didive-error://chromewebdata/");
  scoped_refptr<SiteInstanceImpl> first =
      browsing_instance->GetSiteInstanceForUrlInfo(error_page, "p", nullptr,
                                                   false);
  scoped_refptr<SiteInstanceImpl> second =
      browsing_instance->GetSiteInstanceForUrlInfo(error_page, "", nullptr,
                                                   false);
  EXPECT_EQ(first.get(), second.get());
  // The second lookup met the entry of the first, so the instance keeps the id it was made with,
  // not the empty one asked for.
  EXPECT_EQ("p", second->GetKestrelId());

  // Any other site is kept apart by the id.
  const UrlInfo page = in_partition_p("https://www.a.test/");
  scoped_refptr<SiteInstanceImpl> page_p =
      browsing_instance->GetSiteInstanceForUrlInfo(page, "p", nullptr, false);
  scoped_refptr<SiteInstanceImpl> page_empty =
      browsing_instance->GetSiteInstanceForUrlInfo(page, "", nullptr, false);
  EXPECT_NE(page_p.get(), page_empty.get());
  EXPECT_EQ("", page_empty->GetKestrelId());
}

TEST_P(BrowsingInstanceLookupTest, NewInstancesGetTheComputedSiteInfo) {
  scoped_refptr<BrowsingInstance> browsing_instance = NewBrowsingInstance("p");
  const UrlInfo url_info(GURL("https://www.a.test/"));
  const SiteInfo computed =
      browsing_instance->ComputeSiteInfoForUrl(url_info, "q");
  scoped_refptr<SiteInstanceImpl> instance =
      browsing_instance->GetSiteInstanceForUrlInfo(url_info, "q", nullptr,
                                                   false);
  EXPECT_TRUE(instance->GetSiteInfo().IsExactMatch(computed));
  // The instance registered itself under its SiteInfo, so a lookup with the computed one has to
  // find it.
  EXPECT_EQ(
      instance.get(),
      browsing_instance->GetOrCreateSiteInstanceForSiteInfo(computed).get());

  // The blank page leaves the site unassigned but keeps the id.
  scoped_refptr<SiteInstanceImpl> blank =
      browsing_instance->GetSiteInstanceForUrlInfo(UrlInfo(GURL("about:blank")),
                                                   "q", nullptr, false);
  EXPECT_FALSE(blank->HasSite());
  // This id comes from the constructor argument, as no SiteInfo has been set.
  EXPECT_EQ("q", blank->GetKestrelId());

  // A site info that no instance has yet gets a new one with its id.
  const SiteInfo r = browsing_instance->ComputeSiteInfoForUrl(url_info, "r");
  scoped_refptr<SiteInstanceImpl> created =
      browsing_instance->GetOrCreateSiteInstanceForSiteInfo(r);
  EXPECT_EQ("r", created->GetKestrelId());
  EXPECT_TRUE(created->GetSiteInfo().IsExactMatch(r));
}

TEST_P(BrowsingInstanceLookupTest, GroupRelatedLookupsNeverUseTheDefault) {
  base::test::ScopedCommandLine shared_processes({kDisableSiteIsolationSwitch});
  scoped_refptr<BrowsingInstance> browsing_instance = NewBrowsingInstance("p");
  // Declared before the instance that points to it, so it is destroyed after it.
  SiteInstanceGroup group;
  scoped_refptr<SiteInstanceImpl> related =
      browsing_instance->GetGroupRelatedSiteInstance(
          UrlInfo(GURL("https://www.a.test/")), "p", &group);
  // Isolation is off, so with groups disabled this URL would share the default instance if
  // GetGroupRelatedSiteInstance allowed it.
  EXPECT_FALSE(related->IsDefaultSiteInstance());
  EXPECT_EQ(&group, related->group());
  EXPECT_EQ("p", related->GetKestrelId());
}

INSTANTIATE_TEST_SUITE_P(
    Features,
    BrowsingInstanceLookupTest,
    testing::Combine(testing::Bool(), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<bool, bool>>& info) {
      // Names each run after its two flags: (true, false) becomes "GroupsRecomputed".
      return std::string(std::get<0>(info.param) ? "Groups" : "NoGroups") +
             (std::get<1>(info.param) ? "Precomputed" : "Recomputed");
    });

TEST(BrowsingInstanceFeatureTest, PrecomputeSiteInfoGivesTheSameSiteInfo) {
  TestContentBrowserClient client;
  TestBrowserContext context;
  UrlInfo url_info(GURL("https://www.a.test/path"));
  // Sets a field beyond the URL, so that the comparison covers more than the bare address.
  url_info.is_pdf = true;
  std::optional<SiteInfo> results[2];
  for (bool precompute : {false, true}) {
    // Lasts for one round and outlives the instance declared after it; the feature is named in
    // just one of the lists.
    ScopedContentFeatures features(
        precompute ? features::kPrecomputeSiteInfo.name : "",
        precompute ? "" : features::kPrecomputeSiteInfo.name);
    scoped_refptr<SiteInstanceImpl> instance =
        SiteInstanceImpl::CreateForUrlInfo(&context, url_info, false, false,
                                           false, "p");
    // The flag is the index: results[0] is from the round with the feature off, results[1] from
    // the one with it on.
    results[precompute] = instance->GetSiteInfo();
  }
  EXPECT_TRUE(results[0]->IsExactMatch(*results[1]));
  EXPECT_EQ("p", results[1]->kestrel_id());
}

}  // namespace
}  // namespace content
