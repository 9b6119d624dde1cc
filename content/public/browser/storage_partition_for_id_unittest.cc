// Uses the public browser-context interface only, as callers outside the
// content layer's browser side do.
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "gtest/gtest.h"

namespace content {
namespace {

TEST(StoragePartitionForIdTest, PublicLookupByIdCreatesAndReuses) {
  TestBrowserContext context;
  StoragePartition* p = context.GetDefaultStoragePartitionForId("p");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("p", p->GetConfig().partition_domain());
  EXPECT_EQ(p, context.GetDefaultStoragePartitionForId(std::string("p")));
  EXPECT_EQ(context.GetDefaultStoragePartition(),
            context.GetDefaultStoragePartitionForId(""));
  EXPECT_NE(p, context.GetDefaultStoragePartition());
}

}  // namespace
}  // namespace content
