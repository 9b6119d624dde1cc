// The notification service: what the browser is told of each notification,
// the suppression, mute rules and permission override of a tab, and the
// engine's checks around them.
#include "content/browser/notifications/blink_notification_service_impl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/json_writer.h"
#include "base/test/metrics/histogram_tester.h"
#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "content/browser/notifications/notification_event_dispatcher_impl.h"
#include "content/browser/notifications/notification_id_generator.h"
#include "content/browser/notifications/platform_notification_context_impl.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/notification_database_data.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/notification_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "content/test/process_task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/local_binding.h"
#include "mojo/public/cpp/test_support/bad_message_observer.h"
#include "third_party/blink/public/mojom/notifications/notification_service.mojom.h"
#include "url/origin.h"

namespace content {
namespace {

using blink::mojom::PermissionStatus;
using blink::mojom::PersistentNotificationError;
using CreatorType = RenderProcessHost::NotificationServiceCreatorType;

// Drives notification services through local mojo pipes and compares what they did with what was
// asked. The fixture opens a service for a tab or a worker, and its two show helpers send a
// notification and then drain the task queue. The outcome is read from what the browser context
// recorded as displayed and reported, from the stored records, and from the state of the page's
// listener. The tables reuse one browser context for all their cases, so they compare counts with
// those taken before the case.
constexpr char kOrigin[] = "https://a.example/";
// Has the origin of kOrigin but a path of its own, so that a mix-up of a notification's origin and
// its document URL shows in the comparison.
constexpr char kDocumentUrl[] = "https://a.example/page.html";
// Differs from 1, the number of the first persistent notification, so that the two cannot be
// confused unnoticed in a stored record.
constexpr int64_t kRegistrationId = 7;

// Shared between the test and the listener, because the service owns the listener and may destroy
// it before the test looks at the result.
struct ListenerState {
  int shown = 0;
  bool released = false;
};

class TestListener : public blink::mojom::NonPersistentNotificationListener {
 public:
  explicit TestListener(std::shared_ptr<ListenerState> state)
      : state_(std::move(state)) {}
  // Tells the test that nobody holds the listener any more, either because the notification was
  // not shown or because it was closed.
  ~TestListener() override { state_->released = true; }
  void OnShow() override { ++state_->shown; }
  void OnClose() override {}

 private:
  std::shared_ptr<ListenerState> state_;
};

// Used for failure messages only, where a dictionary would otherwise not be readable.
std::string ToJson(const base::Value::Dict& dict) {
  std::string json;
  base::JSONWriter::Write(dict, &json);
  return json;
}

// The values are chosen so that conversions show in the report: a title outside ASCII, a
// fractional timestamp and an icon URL that does not parse. ExpectedMetadata() lists the results
// and must be changed together with this function.
blink::PlatformNotificationData Data() {
  blink::PlatformNotificationData data;
  data.title = u"Title \u00fc";
  data.body = u"Body";
  data.tag = "tag";
  data.image = GURL("https://a.example/image.png");
  // Invalid on purpose: the report has an empty icon string for it. The notification is still
  // accepted although Resources() holds an icon.
  data.icon = GURL("not a url");
  data.timestamp = base::Time::FromMillisecondsSinceUnixEpoch(1234.5);
  // False, so that the tests can see the service turn it to true in what it shows or stores, while
  // the report keeps the page's own value.
  data.silent = false;
  data.require_interaction = true;
  return data;
}

// The image is only accepted together with a valid image URL in the data, which Data() provides;
// the "image without url" case of BadMessagesCloseTheService removes that URL. The two sizes
// differ so that a swap of image and icon is noticed.
blink::NotificationResources Resources() {
  blink::NotificationResources resources;
  resources.image = {16, 8};
  resources.notification_icon = {4, 4};
  return resources;
}

class BlinkNotificationServiceImplTest : public testing::Test {
 protected:
  // A notification service and the page's end of it.
  struct Service {
    mojo::LocalRemote<blink::mojom::NotificationService> remote;
    PlatformNotificationContextImpl* context = nullptr;
  };

  // The caller owns the tab and has to keep it while its service is in use. `metadata` is the text
  // the mute rules are matched against, and by default it is empty, which is no JSON object and so
  // matches no list of ids.
  std::unique_ptr<WebContentsImpl> NewTab(const std::string& kestrel_id,
                                          const std::string& metadata = "") {
    WebContents::CreateParams params(&context_);
    params.kestrel_id = kestrel_id;
    params.url = GURL(kDocumentUrl);
    std::unique_ptr<WebContentsImpl> tab =
        WebContentsImpl::CreateWithParams(params);
    tab->SetNotificationSourceMetadata(metadata);
    return tab;
  }

  // Two site instances of the same browser context can give different partitions for the same URL,
  // since the kestrel id they were created with takes part in the choice. The notification context
  // and the service workers must both be taken from the partition found here.
  static StoragePartitionImpl* PartitionOf(SiteInstance* site_instance) {
    return static_cast<StoragePartitionImpl*>(
        site_instance->GetBrowserContext()->GetStoragePartitionForSiteInstance(
            site_instance));
  }

  // The service of the tab's main document. Both services' partitions
  // have the service worker registration `kRegistrationId`.
  std::unique_ptr<Service> TabService(WebContentsImpl* tab) {
    RenderFrameHostImpl* frame = tab->GetPrimaryMainFrame();
    StoragePartitionImpl* partition = PartitionOf(tab->GetSiteInstance());
    auto service = std::make_unique<Service>();
    service->context = partition->GetPlatformNotificationContext();
    service->context->CreateService(
        frame->GetProcess()->GetID(), StorageKey(), GURL(kDocumentUrl),
        frame->GetWeakPtr(), CreatorType::kDocument,
        service->remote.BindNewPipeAndPassReceiver());
    AddRegistration(partition);
    return service;
  }

  // The partition's service worker registration `kRegistrationId`.
  static void AddRegistration(StoragePartitionImpl* partition) {
    ServiceWorkerContextWrapper* service_workers =
        partition->GetServiceWorkerContext();
    // Tabs and workers with the same kestrel id share a partition, and several tests open more
    // than one in it, so the registration may exist already. It is looked up by id and origin and
    // added only when missing.
    if (!service_workers->FindReadyRegistrationForId(
            kRegistrationId, url::Origin::Create(GURL(kOrigin)))) {
      service_workers->AddRegistration(kRegistrationId, GURL(kOrigin),
                                       GURL("https://a.example/sw.js"));
    }
  }

  // The service of a worker of `creator_type` in a process of the partition
  // of `kestrel_id`, which the process creation stamps with the id.
  std::unique_ptr<Service> WorkerService(
      const std::string& kestrel_id,
      CreatorType creator_type = CreatorType::kServiceWorker) {
    // There is no frame and no document URL, hence no tab: the suppression, the permission
    // override and the source metadata of a tab play no part in such a service.
    scoped_refptr<SiteInstanceImpl> site_instance =
        SiteInstanceImpl::CreateForUrl(&context_, GURL(kOrigin), kestrel_id);
    // Has to happen before a notification is sent, because the partition id in the report is the
    // stamp set here. ServiceWorkerPartitionIdIsThePartitionsStamp shows the empty id that results
    // without it.
    RenderProcessHost* process = site_instance->GetOrCreateProcess();
    // Holds the site instance until the end of the test. PersistentChecks also uses the last entry
    // to get at the partition and the process of the worker it opened just before.
    worker_site_instances_.push_back(site_instance);
    StoragePartitionImpl* partition = PartitionOf(site_instance.get());
    AddRegistration(partition);
    auto service = std::make_unique<Service>();
    service->context = partition->GetPlatformNotificationContext();
    service->context->CreateService(
        process->GetID(), StorageKey(), GURL(), nullptr, creator_type,
        service->remote.BindNewPipeAndPassReceiver());
    return service;
  }

  // Inside the fixture this name hides nothing the tests need as long as the type is written with
  // its namespace, as in the return type.
  static blink::StorageKey StorageKey() {
    return blink::StorageKey::CreateFirstParty(
        url::Origin::Create(GURL(kOrigin)));
  }

  // Shows a page notification; the listener's state tells whether it was
  // kept.
  std::shared_ptr<ListenerState> ShowNonPersistent(
      Service* service,
      const blink::PlatformNotificationData& data = Data(),
      const std::string& token = "token",
      const blink::NotificationResources& resources = Resources()) {
    // A new state for each call, so that an earlier notification with the same token, and thus the
    // same id, cannot affect what the caller reads.
    auto state = std::make_shared<ListenerState>();
    service->remote->DisplayNonPersistentNotification(
        token, data, resources, std::make_unique<TestListener>(state));
    // Lets posted work finish, so that a listener the service did not keep is gone by the time the
    // state is returned.
    task_environment_.RunUntilIdle();
    return state;
  }

  // Shows a persistent notification and waits for the answer; reports
  // made before the answer are counted in `reports_before_reply`, and
  // `answered_at_once` tells whether it came before any posted task ran.
  std::optional<PersistentNotificationError> ShowPersistent(
      Service* service,
      const blink::PlatformNotificationData& data = Data(),
      size_t* reports_before_reply = nullptr,
      bool* answered_at_once = nullptr) {
    // Stays empty if the callback is never run, which is what a bad message looks like to the
    // caller. The error value NONE, by contrast, is an answer that reports success.
    std::optional<PersistentNotificationError> result;
    service->remote->DisplayPersistentNotification(
        kRegistrationId, data, Resources(),
        base::BindOnce(
            [](std::optional<PersistentNotificationError>* result,
               size_t* reports_before_reply,
               NotificationBrowserContext* context,
               PersistentNotificationError error) {
              *result = error;
              if (reports_before_reply) {
                *reports_before_reply = context->reports().size();
              }
            },
            &result, reports_before_reply, &context_));
    // Read before the queue is drained, as afterwards an answer from a posted task could no longer
    // be told from an immediate one.
    if (answered_at_once) {
      *answered_at_once = result.has_value();
    }
    // Must come before the return: the callback holds plain pointers to `result` and to the
    // caller's counter, and would write to dead variables if it ran later.
    task_environment_.RunUntilIdle();
    return result;
  }

  std::optional<NotificationDatabaseData> ReadRecord(
      PlatformNotificationContextImpl* context,
      const std::string& notification_id) {
    // Empty if the read fails, so the tests use it both to compare a record and to show that none
    // was stored. The callback points at this local variable, which is why the queue is drained
    // before it is returned.
    std::optional<NotificationDatabaseData> record;
    context->ReadNotificationData(
        notification_id, GURL(kOrigin),
        base::BindOnce(
            [](std::optional<NotificationDatabaseData>* record, bool success,
               const NotificationDatabaseData& data) {
              if (success) {
                *record = data;
              }
            },
            &record));
    task_environment_.RunUntilIdle();
    return record;
  }

  const std::vector<RecordingPlatformNotificationService::Displayed>&
  displayed() {
    return context_.notification_service().displayed();
  }

  // The metadata every report of `Data()` carries.
  static base::Value::Dict ExpectedMetadata(const std::string& partition_id,
                                            bool service_worker,
                                            const std::string& id) {
    // Leaves out "muted" on purpose. The dictionaries are compared as a whole, so tests of shown
    // and muted notifications add the key themselves, and the report of a suppressed one passes
    // only if it has no such key.
    base::Value::Dict expected;
    expected.Set("tabId", -1);
    expected.Set("windowId", -1);
    expected.Set("partitionId", partition_id);
    expected.Set("serviceWorker", service_worker);
    // The title in UTF-8: the one UTF-16 unit 00FC of Data() becomes the two bytes C3 BC.
    expected.Set("title", "Title \xc3\xbc");
    expected.Set("body", "Body");
    expected.Set("tag", "tag");
    expected.Set("image", "https://a.example/image.png");
    // Empty because the icon "not a url" of Data() is no valid URL.
    expected.Set("icon", "");
    // Milliseconds since the Unix epoch as a double, so the half millisecond survives.
    expected.Set("timestamp", 1234.5);
    // The value the page asked for. What is displayed or stored has true instead.
    expected.Set("silent", false);
    expected.Set("requireInteraction", true);
    expected.Set("origin", kOrigin);
    expected.Set("notificationId", id);
    return expected;
  }

  // A reference to an environment the fixture does not own. It can hold tasks of earlier work, so
  // the helpers drain it before they return and leave nothing behind that points to their locals.
  base::test::TaskEnvironment& task_environment_ = ProcessTaskEnvironment();
  // Declared ahead of the browser context, so it is constructed before it and destroyed after it.
  TestContentBrowserClient client_;
  NotificationBrowserContext context_;
  // Declared after `context_`, on which the site instances were created, so that they are released
  // while it still exists.
  std::vector<scoped_refptr<SiteInstanceImpl>> worker_site_instances_;
};

TEST_F(BlinkNotificationServiceImplTest,
       TabNotificationIsShownSilentlyAndReported) {
  const std::string kMetadata = R"({"c":"SERVICE","cid":"x"})";
  std::unique_ptr<WebContentsImpl> tab = NewTab("p", kMetadata);
  std::unique_ptr<Service> service = TabService(tab.get());
  // Created before the notification is shown, since it counts only the samples recorded after its
  // construction.
  base::HistogramTester histograms;

  std::shared_ptr<ListenerState> listener = ShowNonPersistent(service.get());

  // The id of a page notification follows from its origin and token alone, so the test can compute
  // it instead of reading it from the result.
  const std::string id =
      NotificationIdGenerator::GenerateForNonPersistentNotification(
          GURL(kOrigin), "token");
  ASSERT_EQ(1u, displayed().size());
  const auto& shown = displayed()[0];
  EXPECT_EQ(id, shown.notification_id);
  EXPECT_EQ(GURL(kOrigin), shown.origin);
  EXPECT_EQ(GURL(kDocumentUrl), shown.document_url);
  EXPECT_EQ("p", shown.kestrel_partition_id);
  EXPECT_EQ(kMetadata, shown.notification_source_metadata);
  // The copy differs from the page's data in `silent` only, so the comparison also shows that no
  // other field was changed on the way to the display.
  blink::PlatformNotificationData silent = Data();
  silent.silent = true;
  EXPECT_EQ(silent, shown.notification_data);
  EXPECT_EQ(Resources(), shown.notification_resources);

  ASSERT_EQ(1u, context_.reports().size());
  const auto& report = context_.reports()[0];
  EXPECT_FALSE(report.suppressed);
  EXPECT_EQ(tab.get(), report.web_contents);
  // Here `silent` is still false although the same notification was shown with true: the report
  // describes what the page asked for.
  base::Value::Dict expected = ExpectedMetadata("p", false, id);
  expected.Set("muted", false);
  EXPECT_EQ(expected, report.metadata) << ToJson(report.metadata);
  histograms.ExpectUniqueSample(
      "Notifications.NonPersistentNotificationThirdPartyCount", false, 1);

  // The page's listener is kept for the notification's events.
  EXPECT_FALSE(listener->released);
  NotificationEventDispatcherImpl::GetInstance()
      ->DispatchNonPersistentShowEvent(id);
  EXPECT_EQ(1, listener->shown);
  // The close event ends the listener's life. The connection of the service itself is not affected
  // by it, as the last check shows.
  NotificationEventDispatcherImpl::GetInstance()
      ->DispatchNonPersistentCloseEvent(id);
  EXPECT_TRUE(listener->released);
  EXPECT_TRUE(service->remote.is_connected());
}

TEST_F(BlinkNotificationServiceImplTest, ServiceWorkerNotificationIsStored) {
  std::unique_ptr<Service> service = WorkerService("p");
  // Neither start value can be the right answer: 99 must become 0, and true must become false. The
  // checks below therefore fail if the helper did not write them.
  size_t reports_before_reply = 99;
  bool answered_at_once = true;

  std::optional<PersistentNotificationError> result = ShowPersistent(
      service.get(), Data(), &reports_before_reply, &answered_at_once);

  // The answer comes once the record is written, the report after it.
  EXPECT_FALSE(answered_at_once);
  EXPECT_EQ(PersistentNotificationError::NONE, result);
  // No report existed when the answer ran, and there is one after the queue was drained. For
  // suppressed and muted notifications the order is the reverse.
  EXPECT_EQ(0u, reports_before_reply);
  // A persistent notification is only stored by this path; nothing reaches the recording display
  // service in this test.
  EXPECT_TRUE(displayed().empty());
  const std::string id =
      NotificationIdGenerator::GenerateForPersistentNotification(GURL(kOrigin),
                                                                 1);
  // A worker has no tab, so the report comes with null contents, and "serviceWorker" is the way to
  // tell its source.
  ASSERT_EQ(1u, context_.reports().size());
  const auto& report = context_.reports()[0];
  EXPECT_FALSE(report.suppressed);
  EXPECT_EQ(nullptr, report.web_contents);
  base::Value::Dict expected = ExpectedMetadata("p", true, id);
  expected.Set("muted", false);
  EXPECT_EQ(expected, report.metadata) << ToJson(report.metadata);

  std::optional<NotificationDatabaseData> record =
      ReadRecord(service->context, id);
  ASSERT_TRUE(record);
  EXPECT_EQ(id, record->notification_id);
  EXPECT_EQ(GURL(kOrigin), record->origin);
  EXPECT_EQ(kRegistrationId, record->service_worker_registration_id);
  EXPECT_EQ("p", record->kestrel_partition_id);
  EXPECT_EQ(kServiceWorkerNotificationSourceMetadata,
            record->notification_source_metadata);
  // Spells the text out once more, space included, so that a change of the constant is noticed
  // here. Comparing with the constant alone would pass with whatever text it holds.
  EXPECT_EQ(std::string("{\"service_worker\": true}"),
            record->notification_source_metadata);
  blink::PlatformNotificationData silent = Data();
  silent.silent = true;
  EXPECT_EQ(silent, record->notification_data);
  EXPECT_EQ(Resources(), record->notification_resources);
}

TEST_F(BlinkNotificationServiceImplTest, TabPersistentNotificationIsStored) {
  // A tab's own metadata is stored with the record, even though the notification is persistent.
  // The fixed service worker text is for service worker sources only.
  const std::string kMetadata = R"({"c":"SERVICE_CHILD","cid":"y"})";
  std::unique_ptr<WebContentsImpl> tab = NewTab("q", kMetadata);
  std::unique_ptr<Service> service = TabService(tab.get());

  EXPECT_EQ(PersistentNotificationError::NONE, ShowPersistent(service.get()));

  const std::string id =
      NotificationIdGenerator::GenerateForPersistentNotification(GURL(kOrigin),
                                                                 1);
  std::optional<NotificationDatabaseData> record =
      ReadRecord(service->context, id);
  ASSERT_TRUE(record);
  EXPECT_EQ("q", record->kestrel_partition_id);
  EXPECT_EQ(kMetadata, record->notification_source_metadata);
  EXPECT_TRUE(record->notification_data.silent);
  ASSERT_EQ(1u, context_.reports().size());
  // Unlike a service worker's, this report names the tab, and "serviceWorker" is false: it depends
  // on who asked and not on the kind of notification.
  EXPECT_EQ(tab.get(), context_.reports()[0].web_contents);
  base::Value::Dict expected = ExpectedMetadata("q", false, id);
  expected.Set("muted", false);
  EXPECT_EQ(expected, context_.reports()[0].metadata);
}

TEST_F(BlinkNotificationServiceImplTest, SourceWithoutContentsOrWorkerContext) {
  // A shared worker's service of a partition without a service-worker
  // context.
  scoped_refptr<SiteInstanceImpl> site_instance =
      SiteInstanceImpl::CreateForUrl(&context_, GURL(kOrigin), "p");
  RenderProcessHost* process = site_instance->GetOrCreateProcess();
  PlatformNotificationContextImpl* notification_context =
      PartitionOf(site_instance.get())->GetPlatformNotificationContext();
  mojo::LocalRemote<blink::mojom::NotificationService> remote;
  // Constructed directly and not through CreateService(), so that the service worker context can
  // be null. It lives on the stack and is destroyed before the remote, which is declared above it.
  BlinkNotificationServiceImpl service(
      notification_context, &context_, /*service_worker_context=*/nullptr,
      process->GetID(), StorageKey(), GURL(), nullptr,
      CreatorType::kSharedWorker, remote.BindNewPipeAndPassReceiver());

  auto listener = std::make_shared<ListenerState>();
  remote->DisplayNonPersistentNotification(
      "token", Data(), Resources(), std::make_unique<TestListener>(listener));

  ASSERT_EQ(1u, displayed().size());
  // Empty although the site instance was created with "p": without a tab and without a service
  // worker context the service has no source for the id. The mismatch shows that the id is not
  // taken from the process.
  EXPECT_EQ("", displayed()[0].kestrel_partition_id);
  EXPECT_EQ("", displayed()[0].notification_source_metadata);
  ASSERT_EQ(1u, context_.reports().size());
  base::Value::Dict expected = ExpectedMetadata(
      "", false,
      NotificationIdGenerator::GenerateForNonPersistentNotification(
          GURL(kOrigin), "token"));
  expected.Set("muted", false);
  EXPECT_EQ(expected, context_.reports()[0].metadata)
      << ToJson(context_.reports()[0].metadata);
}

TEST_F(BlinkNotificationServiceImplTest,
       ServiceWorkerPartitionIdIsThePartitionsStamp) {
  // The permission check asks for a live process: one of the ordinary
  // partition.
  scoped_refptr<SiteInstanceImpl> ordinary =
      SiteInstanceImpl::CreateForUrl(&context_, GURL(kOrigin), "");
  // The site instance `ordinary` is kept in scope for the whole test, since this id is used by
  // both cases below.
  const int process_id = ordinary->GetOrCreateProcess()->GetID();
  // The partition of "p", in which no render process was created yet: its
  // domain is "p", its stamp empty.
  scoped_refptr<SiteInstanceImpl> unstamped_site =
      SiteInstanceImpl::CreateForUrl(&context_, GURL(kOrigin), "p");
  StoragePartitionImpl* unstamped = PartitionOf(unstamped_site.get());
  // These two checks establish the point of the test: domain and stamp differ, so the empty id
  // expected below can only come from the stamp.
  ASSERT_EQ("p", unstamped->GetConfig().partition_domain());
  ASSERT_EQ("", unstamped->stamped_kestrel_id());
  // A service-worker context of no partition.
  ServiceWorkerContextWrapper detached_workers(/*partition=*/nullptr);
  // Refers to `detached_workers` and is therefore declared after it, which makes it go first.
  PlatformNotificationContextImpl detached_notifications(&context_,
                                                         &detached_workers);
  struct Case {
    const char* name;
    PlatformNotificationContextImpl* notifications;
    ServiceWorkerContextWrapper* service_workers;
    // The fixed text is used as soon as there is a partition, even an unstamped one. Without a
    // partition the text is empty as well as the id.
    std::string source_metadata;
  };
  const Case kCases[] = {
      {"unstamped partition", unstamped->GetPlatformNotificationContext(),
       unstamped->GetServiceWorkerContext(),
       kServiceWorkerNotificationSourceMetadata},
      {"no partition", &detached_notifications, &detached_workers, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.service_workers->AddRegistration(kRegistrationId, GURL(kOrigin),
                                       GURL("https://a.example/sw.js"));
    Service service;
    service.context = c.notifications;
    c.notifications->CreateService(process_id, StorageKey(), GURL(), nullptr,
                                   CreatorType::kServiceWorker,
                                   service.remote.BindNewPipeAndPassReceiver());
    // Both cases report to the same browser context, so the second one finds the first one's
    // report in the list.
    const size_t reports_before = context_.reports().size();

    EXPECT_EQ(PersistentNotificationError::NONE, ShowPersistent(&service));

    ASSERT_EQ(reports_before + 1, context_.reports().size());
    const base::Value::Dict& metadata = context_.reports().back().metadata;
    // Read from the report, because the cases use different notification contexts and the test
    // does not assume which number each notification got. It is then the key to the stored record.
    const std::string* id = metadata.FindString("notificationId");
    ASSERT_TRUE(id);
    base::Value::Dict expected = ExpectedMetadata("", true, *id);
    expected.Set("muted", false);
    EXPECT_EQ(expected, metadata) << ToJson(metadata);
    std::optional<NotificationDatabaseData> record =
        ReadRecord(c.notifications, *id);
    ASSERT_TRUE(record);
    EXPECT_EQ("", record->kestrel_partition_id);
    EXPECT_EQ(c.source_metadata, record->notification_source_metadata);
  }
}

TEST_F(BlinkNotificationServiceImplTest, MuteRulesTable) {
  // The object is the first level and the arrays make up the rest. nested(200) has 199 brackets
  // inside the object and is still parsed, so its rule for "a" mutes; nested(201) is one level too
  // deep, the text as a whole is rejected and nothing is muted.
  auto nested = [](int depth) {
    // An object holding the rule, with `depth` levels in all.
    std::string inner(depth - 1, '[');
    inner += std::string(depth - 1, ']');
    return R"({"services":["a"],"x":)" + inner + "}";
  };
  struct Case {
    std::string rules;
    // Null: the notification has no web contents (a shared worker's).
    const char* metadata;
    bool muted;
  };
  // The rules are either a bare true or false for all sources, or an object with lists of ids. "c"
  // picks the list, "services" for SERVICE and "serviceChildren" for SERVICE_CHILD, and "cid" must
  // be in that list. So {"services":["a"]} mutes SERVICE with "a", but not SERVICE_CHILD with "a".
  // With the list [""] a missing "cid" matches as the empty string, yet empty metadata does not,
  // since it is no object at all.
  const Case kCases[] = {
      {"true", R"({"c":"SERVICE","cid":"a"})", true},
      {"true", "", true},
      {"true", nullptr, true},
      {"false", R"({"c":"SERVICE","cid":"a"})", false},
      {"false", nullptr, false},
      {"tru", R"({"c":"SERVICE","cid":"a"})", false},
      {"", R"({"c":"SERVICE","cid":"a"})", false},
      {"[true]", R"({"c":"SERVICE","cid":"a"})", false},
      {"1", R"({"c":"SERVICE","cid":"a"})", false},
      {nested(200), R"({"c":"SERVICE","cid":"a"})", true},
      {nested(201), R"({"c":"SERVICE","cid":"a"})", false},
      {R"({"services":["a"]})", R"({"c":"SERVICE","cid":"a"})", true},
      {R"({"services":["a"]})", R"({"c":"SERVICE","cid":"b"})", false},
      {R"({"services":["a"]})", R"({"c":"SERVICE_CHILD","cid":"a"})", false},
      {R"({"serviceChildren":["a"]})", R"({"c":"SERVICE_CHILD","cid":"a"})",
       true},
      {R"({"serviceChildren":["a"]})", R"({"c":"SERVICE","cid":"a"})", false},
      {R"({"services":["a"],"serviceChildren":["b"]})",
       R"({"c":"SERVICE_CHILD","cid":"b"})", true},
      {R"({"services":["a"]})", R"({"c":"OTHER","cid":"a"})", false},
      {R"({"services":["a"]})", R"({"c":"service","cid":"a"})", false},
      {R"({"services":["a"]})", R"({"cid":"a"})", false},
      // Non-string values: elements are skipped, a missing or non-string
      // id counts as empty.
      {R"({"services":[1,null,["a"],"a"]})", R"({"c":"SERVICE","cid":"a"})",
       true},
      {R"({"services":[1,null,["a"]]})", R"({"c":"SERVICE","cid":"a"})", false},
      {R"({"services":"a"})", R"({"c":"SERVICE","cid":"a"})", false},
      {R"({"services":[""]})", R"({"c":"SERVICE","cid":1})", true},
      {R"({"services":[""]})", R"({"c":"SERVICE"})", true},
      {R"({"services":["1"]})", R"({"c":"SERVICE","cid":1})", false},
      {R"({"services":["a"]})", R"({"c":["SERVICE"],"cid":"a"})", false},
      {R"({"services":["a"]})", nullptr, false},
      // Metadata that is no object.
      {R"({"services":["a"]})", R"(["SERVICE","a"])", false},
      {R"({"services":["a"]})", "not json", false},
      {R"({"services":[""]})", "", false},
      {R"({"services":["a"]})", R"("{\"c\":\"SERVICE\",\"cid\":\"a\"}")",
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rules + " / " + (c.metadata ? c.metadata : "(no tab)"));
    // Set anew for each case on the shared browser context, so the service has to use the current
    // text and not that of an earlier notification.
    context_.set_mute_rules(c.rules);
    const size_t displayed_before = displayed().size();
    const size_t reports_before = context_.reports().size();
    std::unique_ptr<WebContentsImpl> tab;
    std::unique_ptr<Service> service;
    if (c.metadata) {
      tab = NewTab("p", c.metadata);
      service = TabService(tab.get());
    } else {
      // A source without a tab has no metadata to match, so of the rules above only the bare true
      // mutes it.
      service = WorkerService("p", CreatorType::kSharedWorker);
    }

    std::shared_ptr<ListenerState> listener = ShowNonPersistent(service.get());

    // Display and listener go together: a muted notification adds nothing to the display and its
    // listener is released, while a shown one adds one entry and its listener is kept.
    EXPECT_EQ(displayed_before + (c.muted ? 0 : 1), displayed().size());
    EXPECT_EQ(c.muted, listener->released);
    ASSERT_EQ(reports_before + 1, context_.reports().size());
    const auto& report = context_.reports().back();
    EXPECT_FALSE(report.suppressed);
    // The lookup gives an optional, so a report without the key fails here even when the case
    // expects false.
    EXPECT_EQ(c.muted, report.metadata.FindBool("muted"));
    const std::string* id = report.metadata.FindString("notificationId");
    ASSERT_TRUE(id);
    // An id is only given to a notification that was shown, so an empty one goes with "muted"
    // being true.
    EXPECT_EQ(c.muted, id->empty());
  }
}

TEST_F(BlinkNotificationServiceImplTest, SuppressedTabOnlyReports) {
  // Suppression comes before the mute rules.
  for (const char* rules : {"", "true"}) {
    SCOPED_TRACE(rules);
    context_.set_mute_rules(rules);
    std::unique_ptr<WebContentsImpl> tab = NewTab("p");
    // Set before the service is opened, but it belongs to the tab and not to the service.
    tab->SetNotificationsSuppressed(true);
    std::unique_ptr<Service> service = TabService(tab.get());
    const size_t reports_before = context_.reports().size();

    std::shared_ptr<ListenerState> listener = ShowNonPersistent(service.get());

    EXPECT_TRUE(displayed().empty());
    EXPECT_TRUE(listener->released);
    ASSERT_EQ(reports_before + 1, context_.reports().size());
    const auto& report = context_.reports().back();
    EXPECT_TRUE(report.suppressed);
    EXPECT_EQ(tab.get(), report.web_contents);
    // With the rule "true" the report would have "muted" if the mute rules came first. The exact
    // comparison has no such key, and the same dictionary must result from both rule texts.
    EXPECT_EQ(ExpectedMetadata("p", false, ""), report.metadata)
        << ToJson(report.metadata);
  }
}

TEST_F(BlinkNotificationServiceImplTest,
       SuppressedAndMutedPersistentNotificationsReplyAndStoreNothing) {
  struct Case {
    bool suppressed;
    const char* rules;
  };
  // One reason at a time: first a suppressed tab without rules, then a tab that is not suppressed
  // under the rule that mutes all sources.
  for (const Case& c : {Case{true, ""}, Case{false, "true"}}) {
    SCOPED_TRACE(c.suppressed);
    context_.set_mute_rules(c.rules);
    std::unique_ptr<WebContentsImpl> tab = NewTab("p");
    tab->SetNotificationsSuppressed(c.suppressed);
    std::unique_ptr<Service> service = TabService(tab.get());
    const size_t reports_before = context_.reports().size();
    size_t reports_before_reply = 0;

    // The page is told NONE, as if the notification had been stored, so it cannot tell from the
    // answer that nothing was shown.
    EXPECT_EQ(PersistentNotificationError::NONE,
              ShowPersistent(service.get(), Data(), &reports_before_reply));

    // Reported first, then answered; the page keeps its service.
    EXPECT_EQ(reports_before + 1, reports_before_reply);
    EXPECT_TRUE(service->remote.is_connected());
    // The two rounds use the same partition, so this also shows that the service of the first
    // round is gone.
    EXPECT_EQ(1u, service->context->service_count());
    ASSERT_EQ(reports_before + 1, context_.reports().size());
    const auto& report = context_.reports().back();
    EXPECT_EQ(c.suppressed, report.suppressed);
    base::Value::Dict expected = ExpectedMetadata("p", false, "");
    if (!c.suppressed) {
      // Only the mute rules add this key. A suppressed notification is told apart by the
      // `suppressed` flag of its report.
      expected.Set("muted", true);
    }
    EXPECT_EQ(expected, report.metadata) << ToJson(report.metadata);
    // Number 1 is what the first stored notification would have got, so a failed read shows that
    // neither round wrote a record.
    EXPECT_FALSE(
        ReadRecord(service->context,
                   NotificationIdGenerator::GenerateForPersistentNotification(
                       GURL(kOrigin), 1)));
  }
  // A service worker's notification is muted by the rule true as well.
  context_.set_mute_rules("true");
  std::unique_ptr<Service> worker = WorkerService("p");
  EXPECT_EQ(PersistentNotificationError::NONE, ShowPersistent(worker.get()));
  EXPECT_EQ(true, context_.reports().back().metadata.FindBool("muted"));
  EXPECT_EQ(true, context_.reports().back().metadata.FindBool("serviceWorker"));
  EXPECT_TRUE(worker->remote.is_connected());
}

TEST_F(BlinkNotificationServiceImplTest, PermissionOverrideTable) {
  // An override of 1 denies and 2 grants, whatever the controller says. 0 and 3 leave the decision
  // to the controller, so 3, a value without a meaning of its own, acts like no override.
  for (int override_value : {1, 2, 0, 3}) {
    for (PermissionStatus controller :
         {PermissionStatus::GRANTED, PermissionStatus::DENIED}) {
      SCOPED_TRACE(testing::Message()
                   << "override " << override_value << ", controller "
                   << static_cast<int>(controller));
      // For example, override 2 with a denying controller is granted, and override 1 with a
      // granting one is denied. With 3 the result is the controller's.
      const bool granted = override_value == 2 ||
                           ((override_value == 0 || override_value == 3) &&
                            controller == PermissionStatus::GRANTED);
      context_.permission_controller().set_status(controller);
      std::unique_ptr<WebContentsImpl> tab = NewTab("p");
      tab->SetNotificationPermissionOverride(override_value);
      std::unique_ptr<Service> service = TabService(tab.get());
      const int asked_before =
          context_.permission_controller().document_requests();
      const size_t displayed_before = displayed().size();
      const size_t reports_before = context_.reports().size();

      std::optional<PermissionStatus> status;
      service->remote->GetPermissionStatus(
          base::BindOnce([](std::optional<PermissionStatus>* status,
                            PermissionStatus result) { *status = result; },
                         &status));
      EXPECT_EQ(granted ? PermissionStatus::GRANTED : PermissionStatus::DENIED,
                status);

      ShowNonPersistent(service.get());
      EXPECT_EQ(displayed_before + (granted ? 1 : 0), displayed().size());

      EXPECT_EQ(granted ? PersistentNotificationError::NONE
                        : PersistentNotificationError::PERMISSION_DENIED,
                ShowPersistent(service.get()));
      // Two reports when granted, one for the page notification and one for the persistent one. A
      // denied notification is not reported at all, in contrast to a muted or suppressed one.
      EXPECT_EQ(reports_before + (granted ? 2 : 0), context_.reports().size());

      // An override of 1 or 2 never asks the controller.
      const bool asks = override_value == 0 || override_value == 3;
      // Three requests, as the status query and both notifications each ask once. An answer is not
      // kept from one call to the next, so a change of permission takes effect at once.
      EXPECT_EQ(asked_before + (asks ? 3 : 0),
                context_.permission_controller().document_requests());
    }
  }
}

TEST_F(BlinkNotificationServiceImplTest, WorkerPermissionAsksForItsProcess) {
  context_.permission_controller().set_status(PermissionStatus::DENIED);
  std::unique_ptr<Service> service = WorkerService("p");
  EXPECT_EQ(PersistentNotificationError::PERMISSION_DENIED,
            ShowPersistent(service.get()));
  // Without a frame the permission is asked for the worker and its process, which the controller
  // counts apart from document requests. Exactly one is made, and the denial ends the call before
  // a report.
  EXPECT_EQ(1, context_.permission_controller().worker_requests());
  EXPECT_TRUE(context_.reports().empty());
}

TEST_F(BlinkNotificationServiceImplTest, TimestampsOutsideJsonGiveZero) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  std::unique_ptr<Service> service = TabService(tab.get());
  // The epoch itself is a true 0. The default time is the null time, and Max and Min stand for
  // infinite times, which JSON cannot express as numbers, so all three are reported as 0 too.
  for (base::Time timestamp :
       {base::Time::FromMillisecondsSinceUnixEpoch(int64_t{0}), base::Time(),
        base::Time::Max(), base::Time::Min()}) {
    SCOPED_TRACE(timestamp);
    blink::PlatformNotificationData data = Data();
    data.timestamp = timestamp;
    ShowNonPersistent(service.get(), data);
    ASSERT_FALSE(context_.reports().empty());
    EXPECT_EQ(0.0, context_.reports().back().metadata.FindDouble("timestamp"));
  }
}

TEST_F(BlinkNotificationServiceImplTest, BadMessagesCloseTheService) {
  // One action passes the general validation and is refused by the check for page notifications.
  // Three fail the validation itself, and since they also are actions, their error text shows that
  // the validation comes first.
  blink::PlatformNotificationData with_action = Data();
  with_action.actions.resize(1);
  blink::PlatformNotificationData three_actions = Data();
  three_actions.actions.resize(3);
  blink::PlatformNotificationData no_image = Data();
  // Resources() still holds an image, so the data now has image pixels without a URL that they
  // belong to.
  no_image.image = GURL();
  struct Case {
    const char* name;
    bool service_worker;
    blink::PlatformNotificationData data;
    std::string token;
    const char* error;
  };
  const Case kCases[] = {
      {"actions", false, with_action, "token",
       "Received a non-persistent notification with actions."},
      {"service worker", true, Data(), "token",
       "Received a non-persistent notification from a service worker."},
      {"empty token", false, Data(), "",
       "Received an empty notification token."},
      {"too many actions", false, three_actions, "token",
       "Received invalid notification data."},
      {"image without url", false, no_image, "token",
       "Received invalid notification resources."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // One observer for each case and created before the call, so that the list holds the errors of
    // this case alone.
    mojo::test::BadMessageObserver bad_messages;
    std::unique_ptr<WebContentsImpl> tab;
    std::unique_ptr<Service> service;
    if (c.service_worker) {
      service = WorkerService("p");
    } else {
      tab = NewTab("p");
      service = TabService(tab.get());
    }
    // Taken after the service was opened, so it includes it, and the count must drop by one when
    // the bad message closes it.
    const size_t services_before = service->context->service_count();

    std::shared_ptr<ListenerState> listener =
        ShowNonPersistent(service.get(), c.data, c.token);

    // Compares the whole list, so a second error for the same call would fail as well.
    EXPECT_EQ(std::vector<std::string>{c.error}, bad_messages.errors());
    EXPECT_FALSE(service->remote.is_connected());
    EXPECT_EQ(services_before - 1, service->context->service_count());
    EXPECT_TRUE(listener->released);
    EXPECT_TRUE(displayed().empty());
    EXPECT_TRUE(context_.reports().empty());
  }
}

TEST_F(BlinkNotificationServiceImplTest, PersistentChecks) {
  // A registration from a fenced frame is a bad message.
  {
    mojo::test::BadMessageObserver bad_messages;
    std::unique_ptr<Service> service = WorkerService("p");
    StoragePartitionImpl* partition =
        PartitionOf(worker_site_instances_.back().get());
    // Changes the registration in place, so it stays that way for the partition of "p". The second
    // block works in the partition of "q" and thus does not meet it.
    partition->GetServiceWorkerContext()
        ->FindReadyRegistrationForId(kRegistrationId,
                                     url::Origin::Create(GURL(kOrigin)))
        ->ancestor_frame_type = blink::mojom::AncestorFrameType::kFencedFrame;
    // No value at all: the reply is not run for a bad message, and the connection is closed
    // instead.
    EXPECT_EQ(std::nullopt, ShowPersistent(service.get()));
    EXPECT_EQ(
        std::vector<std::string>{
            "Notification is not allowed in a fenced frame"},
        bad_messages.errors());
    EXPECT_FALSE(service->remote.is_connected());
  }
  // A registration of another storage key, or none, is the engine's error.
  {
    // Opened for its side effects: it creates the partition of "q" with the registration and the
    // process. The call under test goes through `other`.
    std::unique_ptr<Service> service = WorkerService("q");
    PlatformNotificationContextImpl* context = service->context;
    mojo::LocalRemote<blink::mojom::NotificationService> other;
    // The same notification context and the same registration id, but the storage key is for
    // b.example while the registration belongs to a.example. The lookup finds nothing for that
    // origin.
    context->CreateService(worker_site_instances_.back()->GetProcess()->GetID(),
                           blink::StorageKey::CreateFirstParty(
                               url::Origin::Create(GURL("https://b.example/"))),
                           GURL(), nullptr, CreatorType::kServiceWorker,
                           other.BindNewPipeAndPassReceiver());
    std::optional<PersistentNotificationError> result;
    other->DisplayPersistentNotification(
        kRegistrationId, Data(), Resources(),
        base::BindOnce(
            [](std::optional<PersistentNotificationError>* result,
               PersistentNotificationError error) { *result = error; },
            &result));
    task_environment_.RunUntilIdle();
    // The page gets an error as its answer and keeps the connection, unlike in the block above. An
    // unknown registration is not treated as a bad message.
    EXPECT_EQ(PersistentNotificationError::INTERNAL_ERROR, result);
    EXPECT_TRUE(other.is_connected());
  }
  EXPECT_TRUE(context_.reports().empty());
}

// A service that drops every reply unrun.
class DroppingService : public blink::mojom::NotificationService {
 public:
  void GetPermissionStatus(GetPermissionStatusCallback callback) override {}
  void DisplayNonPersistentNotification(
      const std::string& token,
      const blink::PlatformNotificationData& notification_data,
      const blink::NotificationResources& notification_resources,
      blink::mojom::NonPersistentNotificationListenerRemote event_listener)
      override {}
  void DisplayPersistentNotification(
      int64_t service_worker_registration_id,
      const blink::PlatformNotificationData& notification_data,
      const blink::NotificationResources& notification_resources,
      DisplayPersistentNotificationCallback callback) override {}
};

// Covers the local pipe that the other tests rely on: a reply that is destroyed without being run
// counts as a lost connection, so a caller is not left waiting for an answer that cannot come.
TEST_F(BlinkNotificationServiceImplTest, AReplyReleasedUnrunClosesTheBinding) {
  DroppingService impl;
  // Points to `impl` and is declared after it, so the binding is taken down before its target.
  mojo::LocalReceiver<blink::mojom::NotificationService> receiver(&impl);
  mojo::LocalRemote<blink::mojom::NotificationService> remote;
  receiver.Bind(remote.BindNewPipeAndPassReceiver());
  bool disconnected = false;
  receiver.set_disconnect_handler(base::BindOnce(
      [](bool* disconnected) { *disconnected = true; }, &disconnected));

  // A call without a reply leaves it open.
  remote->DisplayNonPersistentNotification("t", Data(), Resources(), nullptr);
  EXPECT_TRUE(remote.is_connected());

  bool replied = false;
  remote->GetPermissionStatus(base::BindOnce(
      [](bool* replied, PermissionStatus) { *replied = true; }, &replied));
  EXPECT_FALSE(remote.is_connected());
  // The remote sees the closing within the call, but the receiver's handler runs from a posted
  // task. Code that closes the binding this way can therefore finish before the handler is
  // entered.
  EXPECT_FALSE(disconnected);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(disconnected);
  EXPECT_FALSE(replied);
}

TEST_F(BlinkNotificationServiceImplTest, EventsGoToTheOrdinaryPartition) {
  // A notification stored in the ordinary partition of its origin, and one
  // stored in the partition of "p".
  std::unique_ptr<Service> ordinary = WorkerService("");
  std::unique_ptr<Service> product = WorkerService("p");
  // Both services are of the same origin, so only the kestrel id can have separated their
  // contexts. The test would prove nothing if they were shared.
  ASSERT_NE(ordinary->context, product->context);
  EXPECT_EQ(PersistentNotificationError::NONE, ShowPersistent(ordinary.get()));
  EXPECT_EQ(PersistentNotificationError::NONE, ShowPersistent(product.get()));
  // The first notification was answered and reported before the second was sent, so index 0 is the
  // ordinary partition's and index 1 that of "p".
  const std::string ordinary_id =
      *context_.reports()[0].metadata.FindString("notificationId");
  const std::string product_id =
      *context_.reports()[1].metadata.FindString("notificationId");

  // The dispatcher gets the browser context, an id and an origin, but no partition. Draining the
  // queue before the return keeps the callback's pointer to `status` valid, and an empty result
  // would mean that it was not called.
  auto dispatch = [&](bool click, const std::string& id) {
    std::optional<PersistentNotificationStatus> status;
    auto callback = base::BindOnce(
        [](std::optional<PersistentNotificationStatus>* status,
           PersistentNotificationStatus result) { *status = result; },
        &status);
    auto* dispatcher = NotificationEventDispatcherImpl::GetInstance();
    if (click) {
      dispatcher->DispatchNotificationClickEvent(&context_, id, GURL(kOrigin),
                                                 std::move(callback));
    } else {
      dispatcher->DispatchNotificationCloseEvent(&context_, id, GURL(kOrigin),
                                                 std::move(callback));
    }
    task_environment_.RunUntilIdle();
    return status;
  };
  for (bool click : {true, false}) {
    SCOPED_TRACE(click);
    EXPECT_EQ(PersistentNotificationStatus::kSuccess,
              dispatch(click, ordinary_id));
    // The record exists, but in the partition of "p", where the dispatcher does not look. It
    // reports a database error for clicks and closes alike; success here would mean that the
    // lookup had found an entry for this id in the ordinary partition.
    EXPECT_EQ(PersistentNotificationStatus::kDatabaseError,
              dispatch(click, product_id));
  }
}

}  // namespace
}  // namespace content
