/*
 * Checks which storage partition a lookup by URL, id, site instance, download or data removal ends
 * in, and when one is created. A test client plays the embedder: it hands out configurations set
 * per site and records the requests, so the tests can tell whether it was asked. Partitions are
 * compared by pointer, since a context returns the same object for the same configuration. A death
 * test covers the on-disk configuration in an off-the-record profile.
 */
#include "content/public/browser/browser_context.h"

#include <string>
#include <vector>

#include "content/browser/browsing_data/browsing_data_remover_impl.h"
#include "content/browser/download/download_manager_impl.h"
#include "content/browser/site_info.h"
#include "content/browser/site_instance_impl.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using ConfigRequest = TestContentBrowserClient::ConfigRequest;
using Storage = TestBrowserContext::Storage;
using FallbackMode = StoragePartitionConfig::FallbackMode;

class StoragePartitionLookupTest : public testing::Test {
 protected:
  // Declared before the context, so it is there first and destroyed last.
  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

TEST_F(StoragePartitionLookupTest, DefaultConfigurationOfAnId) {
  struct Case {
    Storage storage;
    const char* id;
  };
  for (const Case& c :
       {Case{Storage::kOnDisk, "p"}, Case{Storage::kOffTheRecord, "p"},
        Case{Storage::kOnDisk, ""}, Case{Storage::kOffTheRecord, ""}}) {
    SCOPED_TRACE(testing::Message()
                 << "id \"" << c.id << "\", "
                 << (c.storage == Storage::kOnDisk ? "on disk"
                                                   : "off the record"));
    TestBrowserContext context(c.storage);
    const StoragePartitionConfig config =
        StoragePartitionConfig::CreateDefault(&context, c.id);
    EXPECT_EQ(c.id, config.partition_domain());
    EXPECT_EQ("", config.partition_name());
    EXPECT_EQ(c.storage == Storage::kOffTheRecord, config.in_memory());
    EXPECT_EQ(FallbackMode::kNone,
              config.fallback_to_partition_domain_for_blob_urls());
    // Only the empty id gives the profile's default configuration: false for "p", true for "", on
    // disk or not.
    EXPECT_EQ(std::string(c.id).empty(), config.is_default());
  }
}

TEST_F(StoragePartitionLookupTest, ConfigForUrlAsksTheEmbedderOnlyForSites) {
  const StoragePartitionConfig for_empty =
      SiteInfo::GetStoragePartitionConfigForUrl(&context_, GURL(), "p");
  // An empty URL has no site to ask about, so the id's default configuration comes back and no
  // request is recorded.
  EXPECT_EQ(StoragePartitionConfig::CreateDefault(&context_, "p"), for_empty);
  EXPECT_TRUE(client_.config_requests().empty());

  const GURL site("https://a.test/");
  client_.SetStoragePartitionConfigForSite(
      site, "p", StoragePartitionConfig::Create("p", "a", false));
  EXPECT_EQ(StoragePartitionConfig::Create("p", "a", false),
            SiteInfo::GetStoragePartitionConfigForUrl(&context_, site, "p"));
  // One entry only, holding the context, site and id exactly as passed in.
  EXPECT_EQ((std::vector<ConfigRequest>{{&context_, site, "p"}}),
            client_.config_requests());
}

TEST_F(StoragePartitionLookupTest, LookupCreatesOnlyWhenAllowed) {
  const StoragePartitionConfig config =
      StoragePartitionConfig::CreateDefault(&context_, "p");
  // Has to come before the creating call; afterwards the same lookup finds the partition, as the
  // last check of this group shows.
  EXPECT_EQ(nullptr, context_.GetStoragePartition(config, false));
  StoragePartition* created = context_.GetStoragePartition(config, true);
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(config, created->GetConfig());
  EXPECT_EQ(&context_, created->browser_context());
  EXPECT_EQ(created, context_.GetStoragePartition(config, true));
  EXPECT_EQ(created, context_.GetStoragePartition(config, false));

  // By URL: the embedder's configuration for the site within the id.
  const GURL site("https://a.test/");
  client_.SetStoragePartitionConfigForSite(
      site, "p", StoragePartitionConfig::Create("p", "a", false));
  // The configuration p/a is not p with an empty name, so the partition made above does not match
  // and none is created.
  EXPECT_EQ(nullptr, context_.GetStoragePartitionForUrl(site, "p", false));
  StoragePartition* for_url =
      context_.GetStoragePartitionForUrl(site, "p", true);
  ASSERT_NE(nullptr, for_url);
  EXPECT_NE(created, for_url);
  EXPECT_EQ(StoragePartitionConfig::Create("p", "a", false),
            for_url->GetConfig());
  // Without a site the lookup falls back to the default configuration of "p", which already has
  // its partition.
  EXPECT_EQ(created, context_.GetStoragePartitionForUrl(GURL(), "p", false));

  // Another context has partitions of its own.
  TestBrowserContext other;
  // An equal configuration finds nothing here, because each context keeps its own map.
  EXPECT_EQ(nullptr, other.GetStoragePartition(config, false));
}

TEST_F(StoragePartitionLookupTest, DefaultPartitionForIdCreatesIt) {
  StoragePartition* ordinary = context_.GetDefaultStoragePartition();
  StoragePartition* p = context_.GetDefaultStoragePartitionForId("p");
  ASSERT_NE(nullptr, p);
  EXPECT_NE(ordinary, p);
  // With can_create false this can only succeed if the call by id made the partition.
  EXPECT_EQ(p,
            context_.GetStoragePartition(
                StoragePartitionConfig::CreateDefault(&context_, "p"), false));
  EXPECT_EQ(ordinary, context_.GetDefaultStoragePartitionForId(""));
  EXPECT_TRUE(ordinary->GetConfig().is_default());

  TestBrowserContext off_the_record(Storage::kOffTheRecord);
  // This passes the in-memory check in GetStoragePartition because CreateDefault follows the
  // context's storage kind.
  EXPECT_TRUE(off_the_record.GetDefaultStoragePartitionForId("p")
                  ->GetConfig()
                  .in_memory());
}

TEST_F(StoragePartitionLookupTest, SiteInstanceUsesTheConfigurationItHolds) {
  // A default site instance made from a site info of "p": empty id,
  // configuration of "p".
  scoped_refptr<SiteInstanceImpl> instance =
      SiteInstanceImpl::Create(&context_, "p");
  instance->SetSiteInfoToDefault(
      StoragePartitionConfig::CreateDefault(&context_, "p"), 0);
  // With an empty id, a lookup by id would end in the ordinary partition; the next check tells the
  // two apart.
  ASSERT_TRUE(instance->HasNoKestrelId());
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"),
            context_.GetStoragePartitionForSiteInstance(instance.get()));
  EXPECT_EQ(context_.GetDefaultStoragePartition(),
            context_.GetStoragePartitionForSiteInstance(nullptr));
}

TEST_F(StoragePartitionLookupTest, DownloadsAndBrowsingDataPickPartitions) {
  DownloadManagerImpl downloads(&context_);
  const GURL site("https://a.test/");
  EXPECT_EQ(StoragePartitionConfig::CreateDefault(&context_, "p"),
            downloads.GetStoragePartitionConfigForSiteUrl(GURL(), "p"));
  EXPECT_TRUE(client_.config_requests().empty());
  // The results are dropped here; what counts is the id that reaches the client: "p" for the
  // first, an empty one for the interrupted download.
  downloads.GetStoragePartitionConfigForSiteUrl(site, "p");
  downloads.GetStoragePartitionConfigForInterruptedDownload(site);
  EXPECT_EQ((std::vector<ConfigRequest>{{&context_, site, "p"},
                                        {&context_, site, ""}}),
            client_.config_requests());
  EXPECT_EQ(context_.GetDefaultStoragePartition(),
            downloads.GetStoragePartitionForDownload(std::nullopt));
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"),
            downloads.GetStoragePartitionForDownload(
                StoragePartitionConfig::CreateDefault(&context_, "p")));

  BrowsingDataRemoverImpl remover(&context_);
  EXPECT_EQ(context_.GetDefaultStoragePartition(),
            remover.GetStoragePartition());
}

#if !defined(_WIN32)
// A configuration on disk for an off-the-record profile stops the process.
TEST(StoragePartitionLookupDeathTest, OffTheRecordNeedsInMemory) {
  // The threadsafe style runs the test binary again for the child, which repeats the setup up to
  // the death statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestContentBrowserClient client;
  TestBrowserContext off_the_record(Storage::kOffTheRecord);
  const GURL site("https://a.test/");
  client.SetStoragePartitionConfigForSite(
      site, "p", StoragePartitionConfig::Create("p", "", /*in_memory=*/false));
  // The URL is not empty, so the client's on-disk configuration is used and fails the check before
  // any partition is looked up. The pattern escapes the parentheses to match them literally.
  EXPECT_DEATH(off_the_record.GetStoragePartitionForUrl(site, "p", true),
               "Check failed: config.in_memory\\(\\)");
}
#endif

}  // namespace
}  // namespace content
