// One page notification of a tab against the browser's mute rules of 1,000
// entries, which are read and parsed anew for every notification: once for
// a tab that no rule names (the notification is shown) and once for the
// tab of the last rule (muted).

#include <cstdint>
#include <memory>
#include <string>

#include "base/test/task_environment.h"
#include "benchmark/benchmark.h"
#include "content/browser/notifications/blink_notification_service_impl.h"
#include "content/browser/notifications/platform_notification_context_impl.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/platform_notification_service.h"
#include "content/public/test/scripted_permission_controller.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "mojo/public/cpp/bindings/local_binding.h"
#include "third_party/blink/public/mojom/notifications/notification_service.mojom.h"
#include "url/origin.h"

namespace content {
namespace {

// Measures the browser side of a notification from the mojo call to the metadata report, with a
// counting stub in place of the display. RunNotifications builds a tab, opens a service for its
// main frame and sends the same notification in the timed loop. BenchmarkBrowserContext supplies
// the rules and counts the reports, while CountingNotificationService counts what reaches the
// display. The two entry points differ only in the id they put into the tab's metadata, which
// decides between shown and muted.
constexpr int kRules = 1000;

class CountingNotificationService : public PlatformNotificationService {
 public:
  void DisplayNotification(const std::string&,
                           const GURL&,
                           const GURL&,
                           const std::string&,
                           const std::string&,
                           const blink::PlatformNotificationData&,
                           const blink::NotificationResources&) override {
    ++displayed;
  }
  // A constant is enough here, because the loop sends only page notifications, which are
  // identified by their token.
  int64_t ReadNextPersistentNotificationId() override { return 1; }
  int64_t displayed = 0;
};

// The browser side: granted, 1,000 mute rules, reports counted.
class BenchmarkBrowserContext : public TestBrowserContext {
 public:
  // Builds the text once, outside the timed loop:
  // {"serviceChildren":[],"services":["service-0","service-1",...,"service-999"]}. The comma goes
  // in front of every entry but the first, since JSON allows none after the last.
  BenchmarkBrowserContext() {
    rules_ = R"({"serviceChildren":[],"services":[)";
    for (int i = 0; i < kRules; ++i) {
      rules_ += (i ? ",\"" : "\"") + std::string("service-") +
                std::to_string(i) + "\"";
    }
    rules_ += "]}";
  }
  PermissionController* GetPermissionController() override {
    return &permissions_;
  }
  PlatformNotificationService* GetPlatformNotificationService() override {
    return &service_;
  }
  void GetNotificationMuteRules(std::string* mute_rules) override {
    *mute_rules = rules_;
  }
  void OnNotificationMetadata(base::Value::Dict metadata,
                              WebContents*) override {
    // Keeps the compiler from dropping the dictionary, whose construction belongs to the measured
    // cost.
    benchmark::DoNotOptimize(metadata);
    ++reports;
  }

  CountingNotificationService service_;
  int64_t reports = 0;

 private:
  ScriptedPermissionController permissions_;
  std::string rules_;
};

// `cid` is the id in the tab's metadata: "service-999" gives {"c":"SERVICE","cid":"service-999"}.
// It is spliced in without escaping, so it must hold no quote or backslash. The context is new in
// each call, which lets the report count be compared with this run's iterations.
void RunNotifications(benchmark::State& state, const std::string& cid) {
  base::test::TaskEnvironment task_environment;
  TestContentBrowserClient client;
  // Declared before the tab and the remote, which are built on it and are therefore destroyed
  // first.
  BenchmarkBrowserContext context;
  WebContents::CreateParams params(&context);
  params.kestrel_id = "p";
  params.url = GURL("https://a.example/");
  std::unique_ptr<WebContentsImpl> tab =
      WebContentsImpl::CreateWithParams(params);
  tab->SetNotificationSourceMetadata(R"({"c":"SERVICE","cid":")" + cid + "\"}");
  auto* partition = static_cast<StoragePartitionImpl*>(
      context.GetStoragePartitionForSiteInstance(tab->GetSiteInstance()));
  mojo::LocalRemote<blink::mojom::NotificationService> remote;
  partition->GetPlatformNotificationContext()->CreateService(
      /*render_process_id=*/0,
      blink::StorageKey::CreateFirstParty(
          url::Origin::Create(GURL("https://a.example/"))),
      GURL("https://a.example/"), tab->GetPrimaryMainFrame()->GetWeakPtr(),
      RenderProcessHost::NotificationServiceCreatorType::kDocument,
      remote.BindNewPipeAndPassReceiver());
  blink::PlatformNotificationData data;
  data.title = u"Title";
  data.body = u"A notification's body text";
  for (auto _ : state) {
    // No task is run here or before the count is checked, so the report has to be made within the
    // call itself.
    remote->DisplayNonPersistentNotification("token", data, {}, nullptr);
  }
  if (context.reports != static_cast<int64_t>(state.iterations())) {
    state.SkipWithError("a notification was not reported");
  }
  // Equals the iteration count for an unlisted tab and 0 for a muted one, which shows that the run
  // took the intended path.
  state.counters["shown"] = static_cast<double>(context.service_.displayed);
}

void BM_NotificationAgainstMuteRules_Shown(benchmark::State& state) {
  RunNotifications(state, "unlisted");
}
BENCHMARK(BM_NotificationAgainstMuteRules_Shown)->Unit(benchmark::kMicrosecond);

void BM_NotificationAgainstMuteRules_MutedByLast(benchmark::State& state) {
  // The last index is 1000 - 1, so the id is "service-999" and a search from the front passes 999
  // other entries first.
  RunNotifications(state, "service-" + std::to_string(kRules - 1));
}
BENCHMARK(BM_NotificationAgainstMuteRules_MutedByLast)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace content
