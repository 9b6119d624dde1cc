// The partition invariant reports: their log blocks, crash keys and dumps.
#include "content/browser/kestrel_partition_report.h"

#include <memory>
#include <string>
#include <vector>

#include "base/debug/dump_without_crashing.h"
#include "base/logging.h"
#include "base/test/scoped_crash_key_recorder.h"
#include "base/time/time_override.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/service_worker/service_worker_process_manager.h"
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

using Key = base::test::ScopedCrashKeyRecorder::SetKey;
using Keys = std::vector<Key>;

// Reads whichever recorder is current, so one must be installed. After a report has finished, an
// empty result shows that Run cleared its keys.
std::vector<Key> KeysSetNow() {
  return base::test::ScopedCrashKeyRecorder::current()->GetSetKeys();
}

// The name stays empty and the partition is on disk, so "q" prints as {partition_domain='q'
// partition_name=''}. Equal domains give equal configurations.
StoragePartitionConfig ConfigOfDomain(const std::string& domain) {
  return StoragePartitionConfig::Create(domain, "", /*in_memory=*/false);
}

// The base layer's clock override, moved by hand. Not a task environment:
// the process model's singletons stay on the sequence of the other tests.
class ManualTicks {
 public:
  // The nullptr leaves base::Time on the real clock; TimeTicks, which the dump throttle measures
  // with, come from Now().
  ManualTicks() : overrides_(nullptr, &ManualTicks::Now) {}
  void Advance(base::TimeDelta delta) { now_ += delta; }
  static base::TimeTicks Now() { return now_; }

 private:
  // Static because the override is a plain function pointer without an object to read from. It
  // starts at the real tick count and is not reset between tests, so an advance made by one test
  // carries over and the ticks do not run backwards from one ManualTicks to the next.
  static inline base::TimeTicks now_ =
      base::subtle::TimeTicksNowIgnoringOverride();
  base::subtle::ScopedTimeClockOverrides overrides_;
};

// Offers two ways to a report: through a real process creation, or by calling the report function
// directly with ReportStamp() and ReportAssignment(). The direct calls can be repeated with the
// same arguments, which the throttle tests need. The base class provides the recorded messages and
// dumps.
class KestrelPartitionReportTest : public KestrelReportTestBase {
 protected:
  // The instances and the assignment host must go before the count, since the processes they hold
  // would still be registered. stamp_instance_ can stay: the tests pass it to reports but do not
  // ask it for a process.
  void TearDown() override {
    instances_.clear();
    assignment_host_.reset();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
    KestrelReportTestBase::TearDown();
  }

  scoped_refptr<SiteInstanceImpl> InstanceIn(const std::string& url,
                                             const std::string& kestrel_id,
                                             const std::string& domain) {
    // The mapping has to be in place before the instance is created from it. An id that equals the
    // domain, as in "p" and "p", is consistent; "p" with "q" breaks the stamp once a process is
    // created.
    client_.SetStoragePartitionConfigForSite(GURL(url), kestrel_id,
                                             ConfigOfDomain(domain));
    return SiteInstanceImpl::CreateForUrl(&context_, GURL(url), kestrel_id);
  }

  StoragePartitionImpl* PartitionOf(const std::string& domain) {
    return static_cast<StoragePartitionImpl*>(
        context_.GetStoragePartition(ConfigOfDomain(domain)));
  }

  // A site instance of a.test with id "p" mapped to domain "q" gets its
  // process: a break of the stamp.
  RenderProcessHost* CreateMisconfiguredProcess(const std::string& url) {
    // The vector holds the reference until TearDown; a local one would drop the instance on
    // return, while the caller may still use its process.
    instances_.push_back(InstanceIn(url, "p", "q"));
    return instances_.back()->GetOrCreateProcess();
  }

  // Calls the report itself instead of provoking it, so a block and a dump request follow each
  // call without another process.
  void ReportStamp() {
    KestrelReportSiteInstancePartitionIdMismatch(
        stamp_instance_.get(), PartitionOf("q"), /*is_spare=*/false);
  }
  void ReportAssignment() {
    // Created on first use, so tests that do without this report have no extra host, and reused
    // afterwards. Host and instance both belong to "q": the caller decides that there is a break,
    // and the report writes what it is given without comparing partitions.
    if (!assignment_host_) {
      assignment_host_ =
          std::make_unique<RenderProcessHostImpl>(&context_, PartitionOf("q"));
    }
    KestrelReportProcessOutsideSiteInstancePartition(
        assignment_host_.get(), nullptr, stamp_instance_.get());
  }

  // The order of these members matters. The clock comes first so that what follows already sees
  // manual ticks, and stamp_instance_ comes after client_ and context_ because its initializer
  // calls InstanceIn(), which uses both.
  ManualTicks clock_;
  TestContentBrowserClient client_;
  TestBrowserContext context_;
  scoped_refptr<SiteInstanceImpl> stamp_instance_ =
      InstanceIn("https://s.test/", "p", "q");
  std::vector<scoped_refptr<SiteInstanceImpl>> instances_;
  std::unique_ptr<RenderProcessHostImpl> assignment_host_;
};

// Checks the whole text once, so a changed word, column or rule length shows up here. The block
// and the dump name the file that raised the report, with separate lines: 1743 for the log, 1760
// for the dump.
TEST_F(KestrelPartitionReportTest, StampReportBlockKeysAndDump) {
  CreateMisconfiguredProcess("https://a.test/");

  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ("render_process_host_impl.cc", errors[0].file);
  EXPECT_EQ(1743, errors[0].line);
  // The previous id is blank because nothing has stamped "q" before. The spare flag reads 0 here,
  // while the crash key spells it false.
  EXPECT_EQ(
      "\n"
      "==== KESTREL PARTITION INVARIANT VIOLATED (partition id stamp) ====\n"
      "A SiteInstance's kestrel partition id disagrees with the\n"
      "StoragePartition its SiteInfo maps to. This is the suspected root\n"
      "cause of the service worker partition mismatch. Do NOT silence this\n"
      "report: read\n"
      "kestrel_vantor/docs/runbooks/chromium-partition-process-mismatch.md\n"
      "  site_info           = https://a.test/, partition domain='q'\n"
      "  stamped_id          = p\n"
      "  previous_id         = \n"
      "  partition           = {partition_domain='q' partition_name=''}\n"
      "  is_spare            = 0\n"
      "==================================================================="
      "",
      errors[0].text);

  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ("KestrelReportSiteInstancePartitionIdMismatch",
            dumps()[0].function_name);
  EXPECT_EQ("render_process_host_impl", dumps()[0].file_name);
  EXPECT_EQ(1760, dumps()[0].line_number);
  EXPECT_EQ(
      (Keys{
          {"kspart-site_info", "https://a.test/, partition domain='q'"},
          {"kspart-stamped_id", "p"},
          {"kspart-previous_id", ""},
          {"kspart-partition", "{partition_domain='q' partition_name=''}"},
          {"kspart-is_spare", "false"},
      }),
      dumps()[0].keys);
  EXPECT_TRUE(KeysSetNow().empty());

  // The previous id is the stamp before the creation.
  base::debug::ClearMapsForTesting();
  // The records go too, so the counts below start from zero. Without the map reset a second dump
  // from this location would be dropped, as the clock has not moved.
  ClearRecords();
  // "q" now carries "p" from the first process, so id "r" reports "p" as previous and then
  // replaces it.
  instances_.push_back(InstanceIn("https://b.test/", "r", "q"));
  instances_.back()->GetOrCreateProcess();
  ASSERT_EQ(1u, MessagesAt(logging::LOGGING_ERROR).size());
  EXPECT_NE(std::string::npos, MessagesAt(logging::LOGGING_ERROR)[0].text.find(
                                   "\n  stamped_id          = r\n"
                                   "  previous_id         = p\n"));
  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ((Key{"kspart-previous_id", "p"}), dumps()[0].keys[2]);
  EXPECT_EQ("r", PartitionOf("q")->stamped_kestrel_id());
}

// The instance is consistent ("p" mapped to "p"), so the stamp report stays quiet. The break comes
// from the factory, which supplies a process in "q"; hence one block and one dump.
TEST_F(KestrelPartitionReportTest, AssignmentReportBlockKeysAndDump) {
  PartitionRenderProcessHostFactory factory(PartitionOf("q"));
  instances_.push_back(InstanceIn("https://a.test/", "p", "p"));
  RenderProcessHost* process = instances_.back()->GetOrCreateProcess();
  // Process ids depend on what ran before, so the expected text is built from the actual one.
  const std::string id = std::to_string(process->GetID());

  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ("render_process_host_impl.cc", errors[0].file);
  EXPECT_EQ(1695, errors[0].line);
  EXPECT_EQ(
      "\n"
      "==== KESTREL PARTITION INVARIANT VIOLATED (process assignment) ====\n"
      "GetProcessHostForSiteInstance() picked a renderer outside the\n"
      "SiteInstance's StoragePartition. Upstream CHECKs here; Kestrel has\n"
      "relaxed it since 2019 and reports instead. Do NOT reinstate a fatal\n"
      "CHECK and do NOT silence this report: read\n"
      "kestrel_vantor/docs/runbooks/chromium-partition-process-mismatch.md\n"
      "  site_info           = https://a.test/, partition domain='p'\n"
      "  site_instance_id    = p\n"
      "  expected_partition  = {partition_domain='p' partition_name=''}\n"
      "  rph_partition       = {partition_domain='q' partition_name=''}\n"
      "  process             = id=" +
          id +
          " lock=Invalid ProcessLock assignment=3\n"
          "===================================================================",
      errors[0].text);

  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ("KestrelReportProcessOutsideSiteInstancePartition",
            dumps()[0].function_name);
  EXPECT_EQ("render_process_host_impl", dumps()[0].file_name);
  EXPECT_EQ(1716, dumps()[0].line_number);
  EXPECT_EQ(
      (Keys{
          {"kspart-site_info", "https://a.test/, partition domain='p'"},
          {"kspart-site_instance_id", "p"},
          {"kspart-expected_partition",
           "{partition_domain='p' partition_name=''}"},
          {"kspart-rph_partition", "{partition_domain='q' partition_name=''}"},
          {"kspart-process_lock", "Invalid ProcessLock"},
          {"kspart-rph_id", id},
          {"kspart-assignment", "3"},
      }),
      dumps()[0].keys);
  EXPECT_TRUE(KeysSetNow().empty());
}

// The report is called directly, with hosts on the stack; they are gone before TearDown counts
// processes.
TEST_F(KestrelPartitionReportTest, ServiceWorkerReportBlockKeysAndDump) {
  instances_.push_back(InstanceIn("https://a.test/", "p", "p"));
  instances_.back()->GetOrCreateProcess();
  // This stamp is what the block prints as the worker partition's kestrel_id=p.
  ASSERT_EQ("p", PartitionOf("p")->stamped_kestrel_id());
  // A process of no partition, never started.
  RenderProcessHostImpl process(&context_, nullptr);
  const std::string id = std::to_string(process.GetID());

  KestrelReportServiceWorkerProcessPartitionMismatch(
      GURL("https://a.test/sw.js"), PartitionOf("p"), &process,
      instances_.back().get(), /*can_use_existing=*/true);

  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ("service_worker_process_manager.cc", errors[0].file);
  EXPECT_EQ(89, errors[0].line);
  EXPECT_EQ(
      "\n"
      "==== KESTREL PARTITION INVARIANT VIOLATED (service worker) ====\n"
      "A service worker was given a renderer process in a different\n"
      "StoragePartition than the one owning its registration. Upstream\n"
      "Chromium CHECKs here (fatal from M159); Kestrel reports instead.\n"
      "Do NOT reinstate the fatal CHECK and do NOT silence this report:\n"
      "read kestrel_vantor/docs/runbooks/"
      "chromium-partition-process-mismatch.md\n"
      "  script_url          = https://a.test/sw.js\n"
      "  worker_partition    = {partition_domain='p' partition_name=''} "
      "(kestrel_id=p)\n"
      "  rph_partition       = <null> (kestrel_id=<null>)\n"
      "  site_instance       = kestrel_id=p site_info=https://a.test/, "
      "partition domain='p'\n"
      "  process             = id=" +
          id +
          " initialized=0 lock=Invalid ProcessLock\n"
          "  can_use_existing    = 1\n"
          "===============================================================",
      errors[0].text);

  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ("KestrelReportServiceWorkerProcessPartitionMismatch",
            dumps()[0].function_name);
  EXPECT_EQ("service_worker_process_manager", dumps()[0].file_name);
  EXPECT_EQ(112, dumps()[0].line_number);
  EXPECT_EQ((Keys{
                {"kspart-script_url", "https://a.test/sw.js"},
                {"kspart-worker_partition",
                 "{partition_domain='p' partition_name=''}"},
                {"kspart-worker_kestrel_id", "p"},
                {"kspart-rph_partition", "<null>"},
                {"kspart-rph_kestrel_id", "<null>"},
                {"kspart-site_instance_id", "p"},
                {"kspart-site_info", "https://a.test/, partition domain='p'"},
                {"kspart-process_lock", "Invalid ProcessLock"},
                {"kspart-rph_id", id},
                {"kspart-reuse_allowed", "true"},
                {"kspart-rph_initialized", "false"},
            }),
            dumps()[0].keys);
  EXPECT_TRUE(KeysSetNow().empty());

  // A started process of another partition, an invalid script URL.
  base::debug::ClearMapsForTesting();
  ClearRecords();
  RenderProcessHostImpl other(&context_, PartitionOf("q"));
  other.Init();
  KestrelReportServiceWorkerProcessPartitionMismatch(
      GURL("not a url"), PartitionOf("p"), &other, instances_.back().get(),
      /*can_use_existing=*/false);
  ASSERT_EQ(1u, MessagesAt(logging::LOGGING_ERROR).size());
  const std::string text = MessagesAt(logging::LOGGING_ERROR)[0].text;
  EXPECT_NE(std::string::npos, text.find("\n  script_url          = not a url\n"
                                         "  worker_partition    = "));
  // Nothing has stamped "q", so its id prints as empty, unlike the <null> of a missing partition
  // above. The two must stay distinguishable.
  EXPECT_NE(std::string::npos,
            text.find("\n  rph_partition       = {partition_domain='q' "
                      "partition_name=''} (kestrel_id=)\n"));
  EXPECT_NE(std::string::npos,
            text.find(" initialized=1 lock=Invalid ProcessLock\n"
                      "  can_use_existing    = 0\n"));
  ASSERT_EQ(1u, dumps().size());
  // The block keeps the invalid text as given, the key holds an empty string.
  EXPECT_EQ((Key{"kspart-script_url", ""}), dumps()[0].keys[0]);
  EXPECT_EQ((Key{"kspart-rph_kestrel_id", ""}), dumps()[0].keys[4]);
  EXPECT_EQ((Key{"kspart-reuse_allowed", "false"}), dumps()[0].keys[9]);
  EXPECT_EQ((Key{"kspart-rph_initialized", "true"}), dumps()[0].keys[10]);
}

// All three reports run at the same tick. The third falls within the stamp report's 600 seconds,
// so the dump count stays at two, one for each location.
TEST_F(KestrelPartitionReportTest, KeysStayWithTheirOwnReport) {
  ReportStamp();
  ReportAssignment();
  EXPECT_TRUE(KeysSetNow().empty());
  ASSERT_EQ(2u, dumps().size());
  EXPECT_EQ(5u, dumps()[0].keys.size());
  // Report 2 names "kspart-site_info" as well, through a key of its own,
  // and carries nothing of report 1.
  ASSERT_EQ(7u, dumps()[1].keys.size());
  EXPECT_EQ("kspart-site_info", dumps()[1].keys[0].name);
  EXPECT_EQ("kspart-site_instance_id", dumps()[1].keys[1].name);
  for (const Key& key : dumps()[1].keys) {
    EXPECT_NE("kspart-is_spare", key.name);
    EXPECT_NE("kspart-stamped_id", key.name);
  }

  // Throttled, the keys are set and cleared all the same.
  ReportStamp();
  EXPECT_TRUE(KeysSetNow().empty());
  EXPECT_EQ(2u, dumps().size());
}

TEST_F(KestrelPartitionReportTest, LongValuesAreCutToTheKeySize) {
  // The URL has 8 + 280 + 6 = 294 characters and the partition suffix adds 22, giving 316. The key
  // keeps 256 of them, which end inside the host, so the partition domain survives in the block
  // only.
  const std::string host(280, 'h');
  const std::string url = "https://" + host + ".test/";
  CreateMisconfiguredProcess(url);
  const std::string description = url + ", partition domain='q'";
  ASSERT_GT(description.size(), 300u);

  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ((Key{"kspart-site_info", description.substr(0, 256)}),
            dumps()[0].keys[0]);
  // The block keeps it whole.
  EXPECT_NE(std::string::npos,
            MessagesAt(logging::LOGGING_ERROR)[0].text.find(
                "  site_info           = " + description + "\n"));
}

// With the first dump at 0 s, the stamp report asks again at 10 s and at 599.999 s, both dropped,
// and at 600 s, which dumps. The dropped requests do not restart the interval, or 600 s would come
// too early. The assignment report at 5 s has its own interval. Blocks count each call: three,
// then five.
TEST_F(KestrelPartitionReportTest, DumpsAreThrottledBlocksAreNot) {
  ReportStamp();
  clock_.Advance(base::Seconds(5));
  ReportAssignment();
  clock_.Advance(base::Seconds(5));
  ReportStamp();
  ASSERT_EQ(2u, dumps().size());
  EXPECT_EQ(1760, dumps()[0].line_number);
  EXPECT_EQ(1716, dumps()[1].line_number);
  EXPECT_EQ(3u, MessagesAt(logging::LOGGING_ERROR).size());

  // 600 s after report 1's last dump, not before.
  clock_.Advance(base::Seconds(590) - base::Milliseconds(1));
  ReportStamp();
  EXPECT_EQ(2u, dumps().size());
  clock_.Advance(base::Milliseconds(1));
  ReportStamp();
  ASSERT_EQ(3u, dumps().size());
  EXPECT_EQ(1760, dumps()[2].line_number);
  EXPECT_EQ(5u, MessagesAt(logging::LOGGING_ERROR).size());
  for (const Message& message : MessagesAt(logging::LOGGING_ERROR)) {
    EXPECT_TRUE(message.text.ends_with(std::string(67, '=')));
  }
}

TEST_F(KestrelPartitionReportTest, AboveErrorKeysAndDumpsStill) {
  // Raising the level to FATAL filters ERROR, which makes Run skip the block; setting keys and
  // asking for a dump lie outside that branch.
  logging::SetMinLogLevel(logging::LOGGING_FATAL);
  ReportStamp();
  EXPECT_TRUE(base::test::ScopedLogCapture::current()->messages().empty());
  ASSERT_EQ(1u, dumps().size());
  EXPECT_EQ(5u, dumps()[0].keys.size());
  EXPECT_EQ((Key{"kspart-stamped_id", "p"}), dumps()[0].keys[1]);
  EXPECT_TRUE(KeysSetNow().empty());
}

// Builds the partitions straight from configurations, so no process or report is involved. They
// all use the on-disk context, and still the off-the-record case prints in_memory: the text
// follows the configuration, not the context.
TEST(DescribePartitionForReportTest, Forms) {
  TestBrowserContext on_disk;
  TestBrowserContext off_the_record(TestBrowserContext::Storage::kOffTheRecord);
  StoragePartitionConfig fallback =
      StoragePartitionConfig::Create("a", "n", /*in_memory=*/false);
  // Set afterwards, as the Create() call above is given no mode; it prints as its number, here 2.
  fallback.set_fallback_to_partition_domain_for_blob_urls(
      StoragePartitionConfig::FallbackMode::kFallbackPartitionInMemory);
  struct Case {
    StoragePartitionConfig config;
    const char* expected;
  };
  const Case kCases[] = {
      {StoragePartitionConfig::CreateDefault(&on_disk, ""), "{default}"},
      {StoragePartitionConfig::CreateDefault(&off_the_record, ""),
       "{default in_memory}"},
      {StoragePartitionConfig::Create("a", "", /*in_memory=*/true),
       "{partition_domain='a' partition_name='' in_memory}"},
      {StoragePartitionConfig::Create("a", "n", /*in_memory=*/false),
       "{partition_domain='a' partition_name='n'}"},
      {fallback, "{partition_domain='a' partition_name='n' fallback_mode=2}"},
  };
  EXPECT_EQ("<null>", DescribePartitionForReport(nullptr));
  for (const Case& c : kCases) {
    StoragePartitionImpl partition(&on_disk, c.config);
    EXPECT_EQ(c.expected, DescribePartitionForReport(&partition));
  }
}

}  // namespace
}  // namespace content
