/*
 * Serves the notification requests of one document or worker over a mojo pipe: it answers
 * permission queries, shows non-persistent notifications and stores persistent ones. A display
 * request passes data validation, then permission and creator or registration checks, and ends in
 * one of three ways: suppressed for the page, muted by the browser's rules, or passed on with its
 * sound silenced. In each of these the browser context receives a dictionary describing the
 * notification, for a stored one after the write has succeeded. The partition id and source
 * metadata in use come from the page's web contents, or from the service worker's storage
 * partition when there is none. The notification context ends the object when the pipe
 * disconnects.
 */
#include "content/browser/notifications/blink_notification_service_impl.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/metrics/histogram_functions.h"
#include "base/strings/utf_string_conversions.h"
#include "content/browser/notifications/notification_event_dispatcher_impl.h"
#include "content/browser/notifications/notification_id_generator.h"
#include "content/browser/notifications/platform_notification_context_impl.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/service_worker/service_worker_context_wrapper.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/notification_database_data.h"
#include "content/public/browser/permission_controller.h"
#include "content/public/browser/platform_notification_service.h"
#include "content/public/browser/render_process_host.h"

namespace content {
namespace {

using blink::mojom::PermissionStatus;
using blink::mojom::PersistentNotificationError;

// The deepest nesting the mute rules and source metadata may have.
constexpr size_t kMaxMuteJsonDepth = 200;

// These messages go to ReportBadMessage, for requests that a well-behaved renderer does not send.
// Ordinary refusals, such as a missing permission, return quietly or answer through the callback.
constexpr char kBadMessageInvalidData[] = "Received invalid notification data.";
constexpr char kBadMessageInvalidResources[] =
    "Received invalid notification resources.";
constexpr char kBadMessageNonPersistentActions[] =
    "Received a non-persistent notification with actions.";
constexpr char kBadMessageNonPersistentFromServiceWorker[] =
    "Received a non-persistent notification from a service worker.";
constexpr char kBadMessageEmptyToken[] =
    "Received an empty notification token.";
constexpr char kBadMessageFencedFrame[] =
    "Notification is not allowed in a fenced frame";

// Whether `list` (if it is a list) holds the string `id`.
bool ListHasString(const base::Value::List* list, const std::string& id) {
  // FindList gives null both for a missing key and for a value that is not a list, so either way
  // the rules match nothing.
  if (!list) {
    return false;
  }
  for (const base::Value& entry : *list) {
    // Entries of other types are skipped, and strings are compared byte for byte: ["a", 7, "b"]
    // holds "b" but neither "B" nor "7".
    const std::string* text = entry.GetIfString();
    if (text && *text == id) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The notification context is required. The browser context and the service worker context may be
// null, and the methods below allow for that.
BlinkNotificationServiceImpl::BlinkNotificationServiceImpl(
    PlatformNotificationContextImpl* notification_context,
    BrowserContext* browser_context,
    ServiceWorkerContextWrapper* service_worker_context,
    int render_process_id,
    const blink::StorageKey& storage_key,
    const GURL& document_url,
    base::WeakPtr<RenderFrameHostImpl> frame,
    RenderProcessHost::NotificationServiceCreatorType creator_type,
    mojo::PendingLocalReceiver<blink::mojom::NotificationService> receiver)
    : notification_context_(notification_context),
      browser_context_(browser_context),
      service_worker_context_(service_worker_context),
      render_process_id_(render_process_id),
      storage_key_(storage_key),
      document_url_(document_url),
      frame_(std::move(frame)),
      creator_type_(creator_type) {
  DCHECK(notification_context_);
  receiver_.Bind(std::move(receiver));
  // The receiver must be bound before it can take a disconnect handler. The weak pointer turns the
  // handler into a no-op once this object is gone.
  receiver_.set_disconnect_handler(
      base::BindOnce(&BlinkNotificationServiceImpl::OnConnectionError,
                     weak_factory_.GetWeakPtr()));
}

BlinkNotificationServiceImpl::~BlinkNotificationServiceImpl() = default;

// Runs when the other end closes the pipe. The removal has to stay the last statement, since no
// member may be touched after it.
void BlinkNotificationServiceImpl::OnConnectionError() {
  // Deletes `this`.
  notification_context_->RemoveService(this);
}

// static
bool BlinkNotificationServiceImpl::MatchNotificationMuteRules(
    std::string_view mute_rules,
    const std::string* source_metadata) {
  // The rules are either a bare boolean or a dictionary of id lists. Text that is not strict JSON,
  // or is nested too deeply, mutes nothing.
  std::optional<base::Value> rules = base::JSONReader::Read(
      mute_rules, base::JSON_PARSE_RFC, kMaxMuteJsonDepth);
  if (!rules) {
    return false;
  }
  // This comes before the metadata check, so a plain true also mutes a notification that has no
  // page and hence no metadata.
  if (rules->is_bool()) {
    return rules->GetBool();
  }
  const base::Value::Dict* rules_dict = rules->GetIfDict();
  // The id lists can be matched only against source metadata, so without a page they do not mute.
  if (!rules_dict || !source_metadata) {
    return false;
  }
  std::optional<base::Value::Dict> source = base::JSONReader::ReadDict(
      *source_metadata, base::JSON_PARSE_RFC, kMaxMuteJsonDepth);
  if (!source) {
    return false;
  }
  // For the rules {"services": ["s1"]}, the metadata {"c": "SERVICE", "cid": "s1"} matches. With
  // the kind SERVICE_CHILD the same id is looked up under serviceChildren instead and does not
  // match. Any other kind is not muted.
  const std::string* kind = source->FindString("c");
  const std::string* id = source->FindString("cid");
  const std::string source_id = id ? *id : std::string();
  if (!kind) {
    return false;
  }
  if (*kind == "SERVICE") {
    return ListHasString(rules_dict->FindList("services"), source_id);
  }
  if (*kind == "SERVICE_CHILD") {
    return ListHasString(rules_dict->FindList("serviceChildren"), source_id);
  }
  return false;
}

// Needs a browser context. Both callers have already obtained the notification service, which is
// null without one.
bool BlinkNotificationServiceImpl::MatchNotificationService(
    WebContentsImpl* web_contents) {
  std::string mute_rules;
  browser_context_->GetNotificationMuteRules(&mute_rules);
  return MatchNotificationMuteRules(
      mute_rules,
      web_contents ? &web_contents->GetNotificationSourceMetadata() : nullptr);
}

void BlinkNotificationServiceImpl::GetPermissionStatus(
    GetPermissionStatusCallback callback) {
  // Uses the same check as the display methods, so what a page is told agrees with what a display
  // request made at that moment would meet.
  std::move(callback).Run(CheckPermissionStatus());
}

// Decides in order: an override set on the web contents, then the permission controller, asked by
// document or by worker depending on the creator. Whatever is missing along the way, be it
// context, controller, frame or process, means DENIED.
PermissionStatus BlinkNotificationServiceImpl::CheckPermissionStatus() {
  if (!browser_context_) {
    return PermissionStatus::DENIED;
  }
  if (WebContentsImpl* web_contents = GetWebContents()) {
    // 1 denies and 2 grants without asking the controller; any other value leaves the decision to
    // it. Without a live frame there are no web contents, so no override applies.
    switch (web_contents->GetNotificationPermissionOverride()) {
      case 1:
        return PermissionStatus::DENIED;
      case 2:
        return PermissionStatus::GRANTED;
      default:
        break;
    }
  }
  PermissionController* controller =
      browser_context_->GetPermissionController();
  if (!controller) {
    return PermissionStatus::DENIED;
  }
  using CreatorType = RenderProcessHost::NotificationServiceCreatorType;
  // A document or dedicated worker is judged through its frame, so its permission ends with the
  // frame. Other creators are judged by process and origin.
  if (creator_type_ == CreatorType::kDocument ||
      creator_type_ == CreatorType::kDedicatedWorker) {
    if (!frame_) {
      return PermissionStatus::DENIED;
    }
    return controller->GetPermissionStatusForCurrentDocument(
        blink::PermissionType::NOTIFICATIONS, frame_.get());
  }
  // Just the id is kept, because the process may end before this object does; the lookup then
  // gives null.
  RenderProcessHost* process = RenderProcessHost::FromID(render_process_id_);
  if (!process) {
    return PermissionStatus::DENIED;
  }
  return controller->GetPermissionStatusForWorker(
      blink::PermissionType::NOTIFICATIONS, process, storage_key_.origin());
}

// Returns false after reporting the message as bad, and the caller must then return at once.
// ReportBadMessage applies to the message being dispatched, so this check belongs in the
// synchronous part of a request.
bool BlinkNotificationServiceImpl::ValidateNotificationDataAndResources(
    const blink::PlatformNotificationData& platform_notification_data,
    const blink::NotificationResources& notification_resources) {
  if (platform_notification_data.actions.size() >
      blink::kNotificationMaxActions) {
    receiver_.ReportBadMessage(kBadMessageInvalidData);
    return false;
  }
  // Images only for what the data names, at most one icon per action.
  if ((!notification_resources.image.empty() &&
       !platform_notification_data.image.is_valid()) ||
      notification_resources.action_icons.size() >
          platform_notification_data.actions.size()) {
    // With two actions, three icons are rejected while two or fewer pass. An image bitmap without
    // a valid image URL is rejected too, but a valid URL without a bitmap passes.
    receiver_.ReportBadMessage(kBadMessageInvalidResources);
    return false;
  }
  return true;
}

PlatformNotificationService*
BlinkNotificationServiceImpl::GetNotificationService() {
  // Null also stands for a missing browser context, so the callers' null check covers their later
  // uses of browser_context_.
  return browser_context_ ? browser_context_->GetPlatformNotificationService()
                          : nullptr;
}

WebContentsImpl* BlinkNotificationServiceImpl::GetWebContents() {
  // The frame is held weakly and may go at any time, so callers look the web contents up when
  // needed and handle null.
  if (!frame_) {
    return nullptr;
  }
  return frame_->frame_tree_node()->web_contents();
}

// Collects who is behind a notification. A page's values win; the service worker context is
// consulted only if there are no web contents.
BlinkNotificationServiceImpl::SourceValues
BlinkNotificationServiceImpl::GetSourceValues(WebContentsImpl* web_contents) {
  SourceValues source;
  if (web_contents) {
    source.partition_id = web_contents->GetKestrelId();
    source.source_metadata = web_contents->GetNotificationSourceMetadata();
    return source;
  }
  if (!service_worker_context_) {
    return source;
  }
  // Set before the partition lookup, so the source counts as a service worker even when the
  // partition is missing and the other values stay at their defaults.
  source.service_worker = true;
  if (StoragePartitionImpl* partition =
          service_worker_context_->process_manager()->storage_partition()) {
    // A worker has no web contents to ask for the id, so the partition's stamp stands in. It holds
    // the id of the latest process creation there: after x and then y it reads y, and after a
    // creation with an empty id it is empty.
    source.partition_id = partition->stamped_kestrel_id();
    source.source_metadata = kServiceWorkerNotificationSourceMetadata;
  }
  return source;
}

base::Value::Dict BlinkNotificationServiceImpl::MakeNotificationMetadata(
    const blink::PlatformNotificationData& platform_notification_data,
    const std::string& notification_id,
    const SourceValues& source) {
  base::Value::Dict metadata;
  // Both ids are -1 even when there is a page. The browser context gets the web contents pointer
  // next to the dictionary and can tell the page from that.
  metadata.Set("tabId", -1);
  metadata.Set("windowId", -1);
  metadata.Set("partitionId", source.partition_id);
  metadata.Set("serviceWorker", source.service_worker);
  // Strings in a base::Value must be UTF-8, so the UTF-16 title and body are converted. The tag is
  // stored as it comes.
  metadata.Set("title", base::UTF16ToUTF8(platform_notification_data.title));
  metadata.Set("body", base::UTF16ToUTF8(platform_notification_data.body));
  metadata.Set("tag", platform_notification_data.tag);
  metadata.Set("image", platform_notification_data.image.spec());
  metadata.Set("icon", platform_notification_data.icon.spec());
  // The null time gives 0; the infinite ends are stored as 0 by the value.
  metadata.Set(
      "timestamp",
      platform_notification_data.timestamp.InMillisecondsFSinceUnixEpoch());
  // This is the page's own choice, because callers pass the original data and not the silenced
  // copy.
  metadata.Set("silent", platform_notification_data.silent);
  metadata.Set("requireInteraction",
               platform_notification_data.require_interaction);
  // Taken from the storage key given at construction, not from the data the renderer sent with the
  // request.
  metadata.Set("origin", storage_key_.origin().GetURL().spec());
  metadata.Set("notificationId", notification_id);
  return metadata;
}

// Reports a notification that was shown, stored or muted. The overload without `muted` calls a
// different browser context method, for suppressed ones, so dropping the argument changes where
// the report goes.
void BlinkNotificationServiceImpl::BuildNotificationMetadata(
    const blink::PlatformNotificationData& platform_notification_data,
    const std::string& notification_id,
    bool muted) {
  // Looked up again here because the persistent path arrives after an asynchronous write, when the
  // frame may already be gone.
  WebContentsImpl* web_contents = GetWebContents();
  base::Value::Dict metadata =
      MakeNotificationMetadata(platform_notification_data, notification_id,
                               GetSourceValues(web_contents));
  metadata.Set("muted", muted);
  browser_context_->OnNotificationMetadata(std::move(metadata), web_contents);
}

void BlinkNotificationServiceImpl::BuildNotificationMetadata(
    const blink::PlatformNotificationData& platform_notification_data,
    const std::string& notification_id) {
  WebContentsImpl* web_contents = GetWebContents();
  browser_context_->OnSuppressedNotificationMetadata(
      MakeNotificationMetadata(platform_notification_data, notification_id,
                               GetSourceValues(web_contents)),
      web_contents);
}

// There is no callback here, so a refusal is either a bad message or a silent return.
void BlinkNotificationServiceImpl::DisplayNonPersistentNotification(
    const std::string& token,
    const blink::PlatformNotificationData& platform_notification_data,
    const blink::NotificationResources& notification_resources,
    blink::mojom::NonPersistentNotificationListenerRemote event_listener) {
  if (!ValidateNotificationDataAndResources(platform_notification_data,
                                            notification_resources)) {
    return;
  }
  if (!platform_notification_data.actions.empty()) {
    receiver_.ReportBadMessage(kBadMessageNonPersistentActions);
    return;
  }
  PlatformNotificationService* service = GetNotificationService();
  if (!service) {
    return;
  }
  // Returns before the two checks below, so a caller without permission is dropped quietly
  // whatever its creator type or token.
  if (CheckPermissionStatus() != PermissionStatus::GRANTED) {
    return;
  }
  if (creator_type_ ==
      RenderProcessHost::NotificationServiceCreatorType::kServiceWorker) {
    receiver_.ReportBadMessage(kBadMessageNonPersistentFromServiceWorker);
    return;
  }
  if (token.empty()) {
    receiver_.ReportBadMessage(kBadMessageEmptyToken);
    return;
  }
  // Recorded ahead of the suppression and mute checks, so notifications that end there are counted
  // too.
  base::UmaHistogramBoolean(
      "Notifications.NonPersistentNotificationThirdPartyCount",
      storage_key_.IsThirdPartyContext());

  WebContentsImpl* web_contents = GetWebContents();
  if (web_contents && web_contents->AreNotificationsSuppressed()) {
    // The browser takes the notification over; the page's listener goes.
    BuildNotificationMetadata(platform_notification_data, std::string());
    return;
  }

  // A muted notification gets no id, no listener and no display, but is still described to the
  // browser context at the end with an empty id.
  const bool muted = MatchNotificationService(web_contents);
  std::string notification_id;
  if (!muted) {
    const SourceValues source = GetSourceValues(web_contents);
    const GURL origin = storage_key_.origin().GetURL();
    notification_id =
        NotificationIdGenerator::GenerateForNonPersistentNotification(origin,
                                                                      token);
    // Registered before the display call, so that the listener can be found as soon as the service
    // raises an event for this id.
    NotificationEventDispatcherImpl::GetInstance()
        ->RegisterNonPersistentNotificationListener(notification_id,
                                                    std::move(event_listener));
    // The browser decides how to alert; the engine's copy stays quiet.
    blink::PlatformNotificationData silent_data = platform_notification_data;
    // Changed on a copy, because the description built below has to carry the page's value: for a
    // page that sent false, the service sees true and the dictionary says false.
    silent_data.silent = true;
    service->DisplayNotification(notification_id, origin, document_url_,
                                 source.partition_id, source.source_metadata,
                                 silent_data, notification_resources);
  }
  BuildNotificationMetadata(platform_notification_data, notification_id, muted);
}

// Answers through `callback` unless the message is reported as bad. NONE means the request was
// handled, which includes suppressed and muted notifications.
void BlinkNotificationServiceImpl::DisplayPersistentNotification(
    int64_t service_worker_registration_id,
    const blink::PlatformNotificationData& platform_notification_data,
    const blink::NotificationResources& notification_resources,
    DisplayPersistentNotificationCallback callback) {
  if (!ValidateNotificationDataAndResources(platform_notification_data,
                                            notification_resources)) {
    return;
  }
  PlatformNotificationService* service = GetNotificationService();
  if (!service) {
    std::move(callback).Run(PersistentNotificationError::INTERNAL_ERROR);
    return;
  }
  if (CheckPermissionStatus() != PermissionStatus::GRANTED) {
    std::move(callback).Run(PersistentNotificationError::PERMISSION_DENIED);
    return;
  }
  // The registration id comes from the renderer, so it is looked up together with the origin held
  // here. No match ends in INTERNAL_ERROR.
  ServiceWorkerRegistration* registration =
      service_worker_context_
          ? service_worker_context_->FindReadyRegistrationForId(
                service_worker_registration_id, storage_key_.origin())
          : nullptr;
  if (!registration) {
    std::move(callback).Run(PersistentNotificationError::INTERNAL_ERROR);
    return;
  }
  if (registration->ancestor_frame_type ==
      blink::mojom::AncestorFrameType::kFencedFrame) {
    receiver_.ReportBadMessage(kBadMessageFencedFrame);
    return;
  }
  base::UmaHistogramBoolean(
      "Notifications.PersistentNotificationThirdPartyCount",
      storage_key_.IsThirdPartyContext());

  WebContentsImpl* web_contents = GetWebContents();
  // A suppressed or muted notification is the browser's now: nothing is
  // stored or shown, and the page hears that it went through.
  if (web_contents && web_contents->AreNotificationsSuppressed()) {
    BuildNotificationMetadata(platform_notification_data, std::string());
    std::move(callback).Run(PersistentNotificationError::NONE);
    return;
  }
  // Suppression has been tested first and wins: a notification that is both suppressed and muted
  // is reported as suppressed, without a muted entry.
  if (MatchNotificationService(web_contents)) {
    BuildNotificationMetadata(platform_notification_data, std::string(),
                              /*muted=*/true);
    std::move(callback).Run(PersistentNotificationError::NONE);
    return;
  }

  const SourceValues source = GetSourceValues(web_contents);
  const GURL origin = storage_key_.origin().GetURL();
  NotificationDatabaseData database_data;
  database_data.origin = origin;
  database_data.service_worker_registration_id = service_worker_registration_id;
  database_data.notification_data = platform_notification_data;
  // Silences the stored copy alone. The unchanged data is bound into the write callback below and
  // supplies the page's own value for the description.
  database_data.notification_data.silent = true;
  database_data.notification_resources = notification_resources;
  // Source values are stored with the notification, so they remain available from the record after
  // the page has gone.
  database_data.kestrel_partition_id = source.partition_id;
  database_data.notification_source_metadata = source.source_metadata;
  // The write finishes later. Because of the weak pointer, DidWriteNotificationData does not run
  // if this object has gone by then, so there is neither an answer nor a description.
  notification_context_->WriteNotificationData(
      service->ReadNextPersistentNotificationId(),
      service_worker_registration_id, origin, database_data,
      base::BindOnce(&BlinkNotificationServiceImpl::DidWriteNotificationData,
                     weak_factory_.GetWeakPtr(), std::move(callback),
                     platform_notification_data));
}

void BlinkNotificationServiceImpl::DidWriteNotificationData(
    DisplayPersistentNotificationCallback callback,
    blink::PlatformNotificationData platform_notification_data,
    bool success,
    const std::string& notification_id) {
  // A failed write is answered with an error and not described to the browser context, so a
  // description with an id stands for a notification that was stored.
  if (!success) {
    std::move(callback).Run(PersistentNotificationError::INTERNAL_ERROR);
    return;
  }
  std::move(callback).Run(PersistentNotificationError::NONE);
  // The id is the one the write reported back; before that, the persistent path has no final id to
  // give.
  BuildNotificationMetadata(platform_notification_data, notification_id,
                            /*muted=*/false);
}

}  // namespace content
