// The partition reports in a process that had no crash-key implementation
// when they first ran: blocks and dumps, never keys, even once an
// implementation is installed. Runs in a binary of its own, whose main
// installs the dump and log recorders only.
#include <string>

#include "base/debug/dump_without_crashing.h"
#include "base/logging.h"
#include "base/test/scoped_crash_key_recorder.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/service_worker/service_worker_process_manager.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "content/test/kestrel_report_test_base.h"
#include "gtest/gtest.h"

namespace content {
namespace {

class KestrelReportsWithoutCrashKeysTest : public KestrelReportTestBase {};

// One test only: the first report of each kind must come before any
// crash-key implementation, whatever the order tests run in.
TEST_F(KestrelReportsWithoutCrashKeysTest, BlocksAndDumpsButNeverKeys) {
  ASSERT_EQ(nullptr, base::test::ScopedCrashKeyRecorder::current());
  TestContentBrowserClient client;
  TestBrowserContext context;
  client.SetStoragePartitionConfigForSite(
      GURL("https://a.test/"), "p",
      StoragePartitionConfig::Create("q", "", /*in_memory=*/false));
  scoped_refptr<SiteInstanceImpl> instance =
      SiteInstanceImpl::CreateForUrl(&context, GURL("https://a.test/"), "p");
  auto* partition = static_cast<StoragePartitionImpl*>(
      context.GetStoragePartitionForSiteInstance(instance.get()));
  RenderProcessHostImpl process(&context, nullptr);

  auto raise_all = [&] {
    KestrelReportSiteInstancePartitionIdMismatch(instance.get(), partition,
                                                 /*is_spare=*/false);
    KestrelReportProcessOutsideSiteInstancePartition(&process, nullptr,
                                                     instance.get());
    KestrelReportServiceWorkerProcessPartitionMismatch(
        GURL("https://a.test/sw.js"), partition, &process, instance.get(),
        /*can_use_existing=*/true);
  };

  raise_all();
  ASSERT_EQ(3u, dumps().size());
  EXPECT_EQ(3u, MessagesAt(logging::LOGGING_ERROR).size());
  for (const Dump& dump : dumps()) {
    EXPECT_TRUE(dump.keys.empty()) << dump.function_name;
  }

  base::debug::ClearMapsForTesting();
  ClearRecords();
  base::test::ScopedCrashKeyRecorder recorder;
  raise_all();
  ASSERT_EQ(3u, dumps().size());
  const int kLines[] = {1760, 1716, 112};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kLines[i], dumps()[i].line_number);
    EXPECT_TRUE(dumps()[i].keys.empty()) << dumps()[i].function_name;
  }
  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  ASSERT_EQ(3u, errors.size());
  EXPECT_EQ(1743, errors[0].line);
  EXPECT_EQ(1695, errors[1].line);
  EXPECT_EQ(89, errors[2].line);
  EXPECT_EQ(0u, recorder.allocated_count());
}

}  // namespace
}  // namespace content
