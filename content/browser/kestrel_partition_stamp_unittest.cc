// The partition stamp written as render processes are created, and the
// check of the process chosen for a site instance.
#include <memory>
#include <string>

#include "base/debug/dump_without_crashing.h"
#include "base/logging.h"
#include "base/test/metrics/histogram_tester.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "content/test/kestrel_report_test_base.h"
#include "content/test/partition_render_process_host_factory.h"
#include "gtest/gtest.h"

namespace content {
namespace {

constexpr char kAssignment[] =
    "BrowserRenderProcessHost.SiteInstanceRenderProcessAssignment";
constexpr char kReusePolicy[] =
    "BrowserRenderProcessHost.ReuseExistingProcess.ReusePolicy";

// With the partition name and the in-memory flag fixed, two configs differ exactly when their
// domains do, so a test can name a partition by its domain.
StoragePartitionConfig ConfigOfDomain(const std::string& domain) {
  return StoragePartitionConfig::Create(domain, "", /*in_memory=*/false);
}

// Creates real process hosts and reads the outcome from three places: the stamp on the partition,
// and the log messages and crash dumps that the base class records. The test client, a member,
// maps each site to its partition and outlives the contexts and site instances that the tests hold
// as locals.
class KestrelPartitionStampTest : public KestrelReportTestBase {
 protected:
  void TearDown() override {
    // A warmed spare is a live host and would spoil the count below. Zero hosts then shows that
    // every process of the test ended along with its context and site instances.
    SpareRenderProcessHostManagerImpl::Get().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
    KestrelReportTestBase::TearDown();
  }

  // A site instance of `url` with `kestrel_id` whose SiteInfo maps to the
  // partition of `domain`.
  scoped_refptr<SiteInstanceImpl> InstanceIn(TestBrowserContext* context,
                                             const std::string& url,
                                             const std::string& kestrel_id,
                                             const std::string& domain) {
    // The mapping has to be in place before CreateForUrl, which derives the SiteInfo from it.
    // Since id and domain are separate arguments, a test can make them disagree.
    client_.SetStoragePartitionConfigForSite(GURL(url), kestrel_id,
                                             ConfigOfDomain(domain));
    return SiteInstanceImpl::CreateForUrl(context, GURL(url), kestrel_id);
  }

  StoragePartitionImpl* PartitionOf(TestBrowserContext* context,
                                    const std::string& domain) {
    return static_cast<StoragePartitionImpl*>(
        context->GetStoragePartition(ConfigOfDomain(domain)));
  }

  // Picks the stamp's report out of the captured errors by the source line of its log statement.
  // The process check logs from another line, so the two can be told apart. The number has to
  // follow when lines shift in the file that logs.
  size_t stamp_reports() {
    size_t count = 0;
    for (const Message& message : MessagesAt(logging::LOGGING_ERROR)) {
      count += message.line == 1743;
    }
    return count;
  }

  TestContentBrowserClient client_;
};

// Each row stamps the partition with `prev`, creates a process for `id` in the partition of
// `domain`, and checks what was reported and which stamp is left.
TEST_F(KestrelPartitionStampTest, StampTable) {
  enum class Effect { kNone, kReport, kWarning };
  struct Case {
    const char* prev;
    const char* id;
    const char* domain;
    Effect effect;
    const char* stamp_after;
  };
  // A row reports when a non-empty id differs from the domain or from a non-empty earlier stamp.
  // So x, y, y reports although id and domain agree, because y replaces x. An empty id over a
  // stamp is just a warning. In every row the stamp ends up equal to the id, reported or not.
  const Case kCases[] = {
      {"", "", "", Effect::kNone, ""},
      {"", "", "y", Effect::kNone, ""},
      {"", "x", "x", Effect::kNone, "x"},
      {"", "x", "y", Effect::kReport, "x"},
      {"", "x", "", Effect::kReport, "x"},
      {"x", "x", "x", Effect::kNone, "x"},
      {"x", "x", "y", Effect::kReport, "x"},
      {"x", "x", "", Effect::kReport, "x"},
      {"x", "y", "y", Effect::kReport, "y"},
      {"x", "y", "x", Effect::kReport, "y"},
      {"x", "y", "z", Effect::kReport, "y"},
      {"x", "", "x", Effect::kWarning, ""},
      {"x", "", "y", Effect::kWarning, ""},
      // Bytes, not letters: ids that differ in case differ.
      {"", "A", "a", Effect::kReport, "A"},
      {"a", "A", "A", Effect::kReport, "A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "prev='" << c.prev << "' id='" << c.id
                                    << "' domain='" << c.domain << "'");
    // A new context per row gives an unstamped partition, so no row inherits the stamp of the one
    // before.
    TestBrowserContext context;
    StoragePartitionImpl* partition = PartitionOf(&context, c.domain);
    scoped_refptr<SiteInstanceImpl> setup;
    // The earlier stamp is made the way production makes it, by creating a process. Where `prev`
    // differs from the domain, as in x, x, y, this setup already reports once itself.
    if (*c.prev) {
      setup = InstanceIn(&context, "https://setup.test/", c.prev, c.domain);
      setup->GetOrCreateProcess();
      ASSERT_EQ(c.prev, partition->stamped_kestrel_id());
    }
    // Dumps are throttled by location. Without this reset, a dump from the setup or an earlier row
    // could swallow the one this row expects.
    base::debug::ClearMapsForTesting();
    ClearRecords();

    scoped_refptr<SiteInstanceImpl> instance =
        InstanceIn(&context, "https://a.test/", c.id, c.domain);
    RenderProcessHost* process = instance->GetOrCreateProcess();
    EXPECT_EQ(partition, process->GetStoragePartition());
    // Guards the test itself: had a process been reused, the stamp code would not have run and the
    // counts below would say nothing about it.
    EXPECT_EQ(SiteInstanceProcessAssignment::CREATED_NEW_PROCESS,
              instance->process_assignment());

    EXPECT_EQ(c.effect == Effect::kReport ? 1u : 0u, stamp_reports());
    EXPECT_EQ(c.effect == Effect::kReport ? 1u : 0u, dumps().size());
    EXPECT_EQ(c.effect == Effect::kWarning ? 1u : 0u,
              MessagesAt(logging::LOGGING_WARNING).size());
    EXPECT_EQ(c.stamp_after, partition->stamped_kestrel_id());
    // Nothing else is reported.
    EXPECT_EQ(stamp_reports(), MessagesAt(logging::LOGGING_ERROR).size());
  }
}

TEST_F(KestrelPartitionStampTest, NewPartitionStartsUnstamped) {
  TestBrowserContext context;
  // Looking a partition up may create it, but leaves its stamp empty.
  EXPECT_EQ("", PartitionOf(&context, "p")->stamped_kestrel_id());
  EXPECT_EQ("", static_cast<StoragePartitionImpl*>(
                    context.GetDefaultStoragePartition())
                    ->stamped_kestrel_id());
}

// Runs with warnings logged and with them filtered out, because clearing the stamp must not depend
// on whether the log statement is active.
TEST_F(KestrelPartitionStampTest, WarningClearsTheStamp) {
  for (bool warnings_on : {true, false}) {
    SCOPED_TRACE(warnings_on);
    TestBrowserContext context;
    StoragePartitionImpl* partition = PartitionOf(&context, "A");
    scoped_refptr<SiteInstanceImpl> stamped =
        InstanceIn(&context, "https://a.test/", "A", "A");
    stamped->GetOrCreateProcess();
    EXPECT_EQ("A", partition->stamped_kestrel_id());
    ClearRecords();

    logging::SetMinLogLevel(warnings_on ? logging::LOGGING_WARNING
                                        : logging::LOGGING_ERROR);
    // The stamp is "A" and the new id is empty, so this creation takes the warning branch: no
    // error, no dump, and the empty id overwrites "A".
    scoped_refptr<SiteInstanceImpl> plain =
        InstanceIn(&context, "https://b.test/", "", "A");
    plain->GetOrCreateProcess();
    EXPECT_EQ("", partition->stamped_kestrel_id());
    EXPECT_TRUE(dumps().empty());
    EXPECT_TRUE(MessagesAt(logging::LOGGING_ERROR).empty());
    const std::vector<Message> warnings = MessagesAt(logging::LOGGING_WARNING);
    if (warnings_on) {
      ASSERT_EQ(1u, warnings.size());
      EXPECT_EQ(
          "Kestrel (#partitions): partition A kestrel id cleared by "
          "https://b.test/, partition domain='A'",
          warnings[0].text);
      // Compares just the end of the path, since the directory in front of it depends on the
      // build.
      EXPECT_TRUE(warnings[0].file.ends_with("render_process_host_impl.cc"))
          << warnings[0].file;
    } else {
      EXPECT_TRUE(warnings.empty());
    }

    // A later creation for "A" in domain "A" finds nothing to complain of.
    logging::SetMinLogLevel(logging::LOGGING_INFO);
    ClearRecords();
    // The stamp is empty again and id and domain are both "A", so neither comparison fails. With
    // the level back at INFO, the check for an empty log below would catch a message of any
    // severity from INFO up.
    scoped_refptr<SiteInstanceImpl> again =
        InstanceIn(&context, "https://c.test/", "A", "A");
    again->GetOrCreateProcess();
    EXPECT_EQ("A", partition->stamped_kestrel_id());
    EXPECT_TRUE(dumps().empty());
    EXPECT_TRUE(base::test::ScopedLogCapture::current()->messages().empty());
  }
}

TEST_F(KestrelPartitionStampTest, SpareAndReusedProcessesNeverStamp) {
  TestBrowserContext context;
  SpareRenderProcessHostManagerImpl& spare =
      SpareRenderProcessHostManagerImpl::Get();
  StoragePartitionImpl* partition =
      static_cast<StoragePartitionImpl*>(context.GetDefaultStoragePartition());

  // A process of a.test in the default partition, with a frame of it.
  scoped_refptr<SiteInstanceImpl> committed =
      InstanceIn(&context, "https://a.test/", "", "");
  RenderProcessHost* process = committed->GetOrCreateProcess();
  // Counts a frame of a.test in this process, which is what lets the reuse policy further down
  // find it. The matching removal at the end of the test keeps the count balanced.
  RenderProcessHostImpl::AddFrameWithSite(process, committed->GetSiteInfo());

  // A misconfigured id stamps the default partition.
  scoped_refptr<SiteInstanceImpl> misconfigured =
      InstanceIn(&context, "https://b.test/", "p", "");
  // The id differs from the domain, so this reports, but the stamp is written all the same. The
  // records are cleared afterwards to leave the log empty for the later checks.
  misconfigured->GetOrCreateProcess();
  ASSERT_EQ("p", partition->stamped_kestrel_id());
  ClearRecords();

  // A spare is created for no site instance, so there is no id to write and "p" has to survive.
  spare.WarmupSpare(&context);
  ASSERT_TRUE(spare.GetSpare());
  EXPECT_EQ(partition, spare.GetSpare()->GetStoragePartition());
  EXPECT_EQ("p", partition->stamped_kestrel_id());

  // Taking the spare, or reusing a process, is no creation: no warning and
  // the stamp stays, where a creation for these instances would clear it.
  scoped_refptr<SiteInstanceImpl> takes_spare =
      InstanceIn(&context, "https://c.test/", "", "");
  // Fetched before the spare is taken, because afterwards the manager no longer holds this process
  // as its spare.
  RenderProcessHost* warm = spare.GetSpare();
  EXPECT_EQ(warm, takes_spare->GetOrCreateProcess());
  EXPECT_EQ(SiteInstanceProcessAssignment::USED_SPARE_PROCESS,
            takes_spare->process_assignment());
  scoped_refptr<SiteInstanceImpl> reuses =
      InstanceIn(&context, "https://a.test/", "", "");
  reuses->set_process_reuse_policy(
      SiteInstanceImpl::ProcessReusePolicy::
          REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME);
  EXPECT_EQ(process, reuses->GetOrCreateProcess());
  EXPECT_EQ(SiteInstanceProcessAssignment::REUSED_EXISTING_PROCESS,
            reuses->process_assignment());

  EXPECT_EQ("p", partition->stamped_kestrel_id());
  EXPECT_TRUE(base::test::ScopedLogCapture::current()->messages().empty());
  EXPECT_TRUE(dumps().empty());
  RenderProcessHostImpl::RemoveFrameWithSite(process, committed->GetSiteInfo());
}

TEST_F(KestrelPartitionStampTest, ProcessInAnotherPartitionIsReportedAndUsed) {
  TestBrowserContext context;
  StoragePartitionImpl* q = PartitionOf(&context, "q");
  // The factory hands out hosts in q whatever the site instance asks for, which forces the
  // mismatch between chosen process and expected partition.
  PartitionRenderProcessHostFactory factory(q);
  base::HistogramTester histograms;

  scoped_refptr<SiteInstanceImpl> instance =
      InstanceIn(&context, "https://a.test/", "p", "p");
  RenderProcessHost* process = instance->GetOrCreateProcess();
  EXPECT_EQ(q, process->GetStoragePartition());
  EXPECT_EQ(process, instance->GetProcess());
  // The mismatch is reported and nothing more: the process stays alive and assigned to the site
  // instance.
  EXPECT_TRUE(process->IsInitializedAndNotDead());
  // The stamp lands on the site instance's own partition.
  EXPECT_EQ("p", PartitionOf(&context, "p")->stamped_kestrel_id());
  EXPECT_EQ("", q->stamped_kestrel_id());

  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  ASSERT_EQ(1u, errors.size());
  // One error from the process check and none from the stamp, whose comparisons pass with id and
  // domain both "p". This number and the dump's below are source lines and move with the code that
  // logs and dumps.
  EXPECT_EQ(1695, errors[0].line);
  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ(1716, dumps()[0].line_number);
  histograms.ExpectUniqueSample(kAssignment, 3, 1);
  // The process was new, so no reuse policy is recorded. The next test reuses one and expects a
  // sample.
  histograms.ExpectTotalCount(kReusePolicy, 0);
}

TEST_F(KestrelPartitionStampTest, PartitionThatDoesNotExistYetIsReported) {
  TestBrowserContext context;
  // An unused host of the default partition; the site instance that takes
  // it ends it.
  auto* process = new RenderProcessHostImpl(
      &context,
      static_cast<StoragePartitionImpl*>(context.GetDefaultStoragePartition()));
  // Forces this host to be chosen although it belongs to the default partition. The setting is
  // static, so it is reset right after use to keep it out of other tests.
  RenderProcessHostImpl::SetProcessForReuseForTesting(process);
  base::HistogramTester histograms;

  scoped_refptr<SiteInstanceImpl> instance =
      InstanceIn(&context, "https://b.test/", "new", "new");
  EXPECT_EQ(process, instance->GetOrCreateProcess());
  RenderProcessHostImpl::SetProcessForReuseForTesting(nullptr);
  // Reuse created nothing.
  EXPECT_EQ(nullptr, context.GetStoragePartition(ConfigOfDomain("new"),
                                                 /*can_create=*/false));

  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(1695, errors[0].line);
  // The check looks the expected partition up without creating it, so it finds null here and has
  // to print that instead of reading from the partition.
  EXPECT_NE(std::string::npos,
            errors[0].text.find("  expected_partition  = <null>\n"));
  EXPECT_EQ(1u, dumps().size());
  histograms.ExpectUniqueSample(kAssignment, 1, 1);
  histograms.ExpectUniqueSample(
      kReusePolicy,
      static_cast<int>(SiteInstanceImpl::ProcessReusePolicy::DEFAULT), 1);
}

}  // namespace
}  // namespace content
