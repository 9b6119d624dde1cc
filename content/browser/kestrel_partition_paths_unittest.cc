// Which partition id each navigation, window and process path hands to the
// site model, from tabs of "p" and of the empty id. The id is read from
// what the paths produce, and for extension URLs from the embedder, which
// SiteInfo::Create asks with the id it was given.
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/test/scoped_command_line.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/isolation_context.h"
#include "content/browser/process_lock.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_frame_host_manager.h"
#include "content/browser/site_instance_group.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/site_isolation_policy.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/url_info.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/common/features.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/session_storage_namespace.h"
#include "content/public/test/scoped_content_features.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

using Relation = RenderFrameHostManager::SiteInstanceDescriptor::Relation;

// Rows that use this URL mostly read the id from the embedder's request log, since a site computed
// for it leaves an entry there.
constexpr char kExtensionUrl[] =
    "didive-extension://abcdefghijklmnopabcdefghijklmnop/page.html";

// Other fields keep their defaults; rows that need cross-origin isolation set that flag on the
// result.
NavigationRequest::Params Params(const GURL& url) {
  NavigationRequest::Params params;
  params.url = url;
  return params;
}

// Runs a navigation from start to commit in one call. The request is a local and is gone on
// return, so rows that need the site instance afterwards take it from the frame host returned here
// or from the tab.
RenderFrameHostImpl* Navigate(FrameTreeNode* node,
                              NavigationRequest::Params params) {
  NavigationRequest request(node, std::move(params));
  request.StartNavigation();
  return node->render_manager()->CommitNavigation(&request);
}

// Public, for the rows below.
class KestrelPartitionPathsTest
    : public testing::TestWithParam<std::tuple<size_t, std::string>> {
 public:
  // The test parameter is a pair: element 0 is the index into Rows(), element 1 the id the tab is
  // opened with.
  const std::string& tab_id() const { return std::get<1>(GetParam()); }

  // Without an argument the tab gets an empty URL, and the row then navigates it or inspects it as
  // it stands. The tab points at context_, so it has to be destroyed before the fixture, which
  // holds for a local inside a row.
  std::unique_ptr<WebContentsImpl> NewTab(const GURL& url = GURL()) {
    WebContents::CreateParams params(&context_);
    params.kestrel_id = tab_id();
    params.url = url;
    return WebContentsImpl::CreateWithParams(params);
  }

  // The ids the embedder was asked with for extension pages while `run`
  // ran: the one id when all agree, "<none>" or "<mixed>" otherwise.
  std::string ExtensionIdsDuring(const std::function<void()>& run) {
    // The log grows over the whole test. Remembering its length leaves out requests made earlier,
    // for example while the row created its tab or its site instance.
    const size_t before = context_.extension_id_requests().size();
    run();
    // A set folds repeats together: two requests with "p" give "p", while one with "p" and one
    // with the empty id give "<mixed>".
    std::set<std::string> ids;
    for (size_t i = before; i < context_.extension_id_requests().size(); ++i) {
      ids.insert(context_.extension_id_requests()[i].kestrel_id);
    }
    // Kept apart from the empty id, which is a valid answer. Otherwise a path that asked nothing
    // would pass for the tab with the empty id.
    if (ids.empty()) {
      return "<none>";
    }
    return ids.size() == 1 ? *ids.begin() : "<mixed>";
  }

  // Declared before context_, so the client is constructed first and destroyed last.
  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

// One path under test. The expected value depends on the tab id, so the row stores a flag instead
// of the id itself.
struct PathRow {
  // Also the source of the test name: RowTestName drops punctuation and spaces, so two rows must
  // still differ once only letters and digits are left.
  const char* name;
  // Returns the id that arrived. The EXPECT checks inside do not end the function, so the returned
  // id is still compared after one of them fails.
  std::function<std::string(KestrelPartitionPathsTest&)> observe;
  // True: the tab's id must arrive; false: the empty id, whatever the tab.
  bool passes_tab_id;
};

// The rows; each drives one path and returns the id it saw arrive.
std::vector<PathRow> Rows() {
  using T = KestrelPartitionPathsTest;
  // The lambdas capture these URLs by value, because they run after Rows() has returned; a capture
  // by reference would dangle.
  const GURL a("https://a.test/");
  const GURL b("https://b.test/");
  const GURL extension(kExtensionUrl);
  return {
      {"WebContentsImpl::Init without a site instance",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab(a);
         EXPECT_EQ(a, tab->GetSiteInstance()->GetSiteURL());
         // Reads the id in two places, the contents and the isolation context of the main frame's
         // site instance, so that one cannot be right while the other is lost.
         EXPECT_EQ(tab->GetKestrelId(), tab->GetPrimaryMainFrame()
                                            ->GetSiteInstance()
                                            ->GetIsolationContext()
                                            .kestrel_id());
         return tab->GetKestrelId();
       },
       true},
      {"WebContentsImpl::Init with a site instance",
       [](T& t) {
         // The id goes in through the site instance here, and not through the params.
         WebContents::CreateParams params(
             &t.context_, SiteInstanceImpl::Create(&t.context_, t.tab_id()));
         // The site instance has precedence. If this field were used, the row would return
         // "ignored" for both tabs.
         params.kestrel_id = "ignored";
         return WebContentsImpl::CreateWithParams(params)->GetKestrelId();
       },
       true},
      {"CreateNewWindow, opener suppressed",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         RenderFrameHostImpl* opener =
             Navigate(tab->GetPrimaryFrameTreeNode(), Params(a));
         std::unique_ptr<WebContentsImpl> window = tab->CreateNewWindow(
             opener, {.target_url = b, .opener_suppressed = true});
         EXPECT_EQ(b, window->initial_url());
         // Opener and window are in different browsing instances, so the window's id cannot come
         // from a shared one; it has to be handed over when the new site instance is made.
         EXPECT_NE(opener->GetSiteInstance()->browsing_instance(),
                   static_cast<SiteInstanceImpl*>(window->GetSiteInstance())
                       ->browsing_instance());
         return window->GetKestrelId();
       },
       true},
      {"CreateNewWindow, opener suppressed, guest",
       [=](T& t) {
         // The guest's site instance is made without a tab id; it takes a partition config
         // instead.
         WebContents::CreateParams params(
             &t.context_,
             SiteInstanceImpl::CreateForGuest(
                 &t.context_, StoragePartitionConfig::Create("g", "", false)));
         // Without effect next to a site instance in the params, as in the row above that sets
         // "ignored". The window is therefore expected to report the empty id even when the tab id
         // is "p".
         params.kestrel_id = t.tab_id();
         std::unique_ptr<WebContentsImpl> guest =
             WebContentsImpl::CreateWithParams(params);
         std::unique_ptr<WebContentsImpl> window = guest->CreateNewWindow(
             guest->GetPrimaryMainFrame(),
             {.target_url = b, .opener_suppressed = true});
         EXPECT_EQ(b, window->initial_url());
         EXPECT_TRUE(window->GetSiteInstance()->IsGuest());
         // The window gets a site instance of its own but stays a guest, so the empty id is
         // checked on a new instance and not on the guest's.
         EXPECT_NE(guest->GetSiteInstance(), window->GetSiteInstance());
         return window->GetKestrelId();
       },
       false},
      {"CreateNewWindow, opener kept",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         RenderFrameHostImpl* opener =
             Navigate(tab->GetPrimaryFrameTreeNode(), Params(a));
         std::unique_ptr<WebContentsImpl> window = tab->CreateNewWindow(
             opener, {.target_url = b, .opener_suppressed = false});
         EXPECT_EQ(b, window->initial_url());
         // With the opener kept, the window starts in the opener's own site instance although its
         // target is another site, and the id comes along with that instance.
         EXPECT_EQ(opener->GetSiteInstance(), window->GetSiteInstance());
         return window->GetKestrelId();
       },
       true},
      {"RenderFrameHostImpl construction",
       [](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         // Read before any navigation, so this is the value the frame host was constructed with.
         // The id must show up both in the site info and as the domain of its storage partition.
         const SiteInfo& info =
             tab->GetPrimaryMainFrame()->last_committed_url_derived_site_info();
         EXPECT_EQ(t.tab_id(),
                   info.storage_partition_config().partition_domain());
         return info.kestrel_id();
       },
       true},
      {"SetLastCommittedSiteInfo",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         RenderFrameHostImpl* frame = tab->GetPrimaryMainFrame();
         // The tab already exists at this point, so whatever its creation asked is outside the
         // count and the result belongs to this one call.
         return t.ExtensionIdsDuring(
             [&] { frame->SetLastCommittedSiteInfo(UrlInfo(extension)); });
       },
       true},
      {"SetLastCommittedSiteInfo, empty URL",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         RenderFrameHostImpl* frame = tab->GetPrimaryMainFrame();
         // Commits a real site first. The empty site URL found below can then only come from the
         // second call, and the id is shown to survive a URL that has no site.
         frame->SetLastCommittedSiteInfo(UrlInfo(a));
         frame->SetLastCommittedSiteInfo(UrlInfo(GURL()));
         const SiteInfo& info = frame->last_committed_url_derived_site_info();
         EXPECT_TRUE(info.site_url().is_empty());
         return info.kestrel_id();
       },
       true},
      {"NavigationRequest construction",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         // The request is not started, so the id read here was put into the site info by the
         // constructor.
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(), Params(a));
         return request.site_info().kestrel_id();
       },
       true},
      {"NavigationRequest::StartNavigation",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(),
                                   Params(extension));
         // The request is built before the counted section, because its constructor computes a
         // site info too. What is counted is the work of StartNavigation.
         std::string asked =
             t.ExtensionIdsDuring([&] { request.StartNavigation(); });
         EXPECT_EQ(tab->GetSiteInstance(), request.starting_site_instance());
         // Compares two separate sources, the id the embedder was asked with and the id stored in
         // the request's site info.
         EXPECT_EQ(asked, request.site_info().kestrel_id());
         return asked;
       },
       true},
      {"NavigationRequest::OnRequestRedirected",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(), Params(a));
         request.StartNavigation();
         // Starts as false, so the check further down also fails if the lambda did not set it.
         bool changed = false;
         // The request began at a different site, so this redirect changes the site info and the
         // method reports true.
         std::string asked = t.ExtensionIdsDuring(
             [&] { changed = request.OnRequestRedirected(extension); });
         EXPECT_TRUE(changed);
         // A second redirect that differs in the query alone stays in the same site and reports
         // false. It runs after the counted section, so its requests do not mix with the ones
         // returned.
         EXPECT_FALSE(request.OnRequestRedirected(
             GURL(std::string(kExtensionUrl) + "?x")));
         return asked;
       },
       true},
      {"BuildNavigationUrlInfo, cross-origin isolated main frame",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         NavigationRequest::Params params = Params(a);
         params.is_cross_origin_isolated = true;
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(),
                                   std::move(params));
         // Held by value, so it does not depend on how long the UrlInfo it is read from lives. The
         // dereference needs the optional to be filled.
         const WebExposedIsolationInfo isolation =
             *request.BuildNavigationUrlInfo().web_exposed_isolation_info;
         EXPECT_TRUE(isolation.is_isolated());
         EXPECT_FALSE(isolation.is_isolated_application());
         EXPECT_EQ(url::Origin::Create(a), isolation.origin());
         // The id is optional in this type. A marker for the missing case keeps it distinct from
         // an id that is present but empty, which is the right answer for the tab with the empty
         // id.
         return isolation.kestrel_id().value_or("<absent>");
       },
       true},
      {"BuildNavigationUrlInfo, isolated application",
       [=](T& t) {
         // Scripted before the tab and the request exist. The params are the same as in the row
         // above, so this setting is what turns the result into an isolated application.
         t.client_.SetIsolatedApplicationOrigin("https://a.test");
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         NavigationRequest::Params params = Params(a);
         params.is_cross_origin_isolated = true;
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(),
                                   std::move(params));
         const WebExposedIsolationInfo isolation =
             *request.BuildNavigationUrlInfo().web_exposed_isolation_info;
         EXPECT_TRUE(isolation.is_isolated_application());
         return isolation.kestrel_id().value_or("<absent>");
       },
       true},
      {"BuildNavigationUrlInfo, subframe",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         NavigationRequest::Params params = Params(a);
         params.is_cross_origin_isolated = true;
         // Commits the isolated main frame first, because the subframe below takes its isolation
         // from there.
         Navigate(tab->GetPrimaryFrameTreeNode(), std::move(params));
         FrameTreeNode* subframe = tab->GetPrimaryFrameTreeNode()->AddChild();
         // The subframe's own params do not ask for isolation and point at another site. The
         // result must still equal that of the tab's site instance, with the origin of a and not
         // of b.
         NavigationRequest request(subframe, Params(b));
         const WebExposedIsolationInfo isolation =
             *request.BuildNavigationUrlInfo().web_exposed_isolation_info;
         EXPECT_EQ(static_cast<SiteInstanceImpl*>(tab->GetSiteInstance())
                       ->GetWebExposedIsolationInfo(),
                   isolation);
         EXPECT_EQ(url::Origin::Create(a), isolation.origin());
         return isolation.kestrel_id().value_or("<absent>");
       },
       true},
      {"fast fetch, partition from the URL",
       [=](T& t) {
         // The tab's id is part of the scripted config, and the client is told to answer with it
         // for that same id. A lookup with another id would not match this entry.
         const StoragePartitionConfig config =
             StoragePartitionConfig::Create("fast", t.tab_id(), false);
         t.client_.SetStoragePartitionConfigForSite(a, t.tab_id(), config);
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         // Null here and non-null from the same call further down, so the partition came into
         // being through the request made in between.
         EXPECT_EQ(nullptr, t.context_.GetStoragePartition(config, false));
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(), Params(a));
         // Cleared after construction, which may have asked for a config as well; entries from
         // here on come from starting a navigation or from the second request.
         t.client_.ClearConfigRequests();
         request.StartNavigation();
         EXPECT_EQ(true, request.is_fast_fetch_eligible());
         auto* partition = static_cast<StoragePartitionImpl*>(
             t.context_.GetStoragePartition(config, false));
         EXPECT_NE(nullptr, partition);
         // With a registration for the origin in that partition the
         // navigation is no longer eligible.
         partition->GetServiceWorkerContext()->AddRegistrationForOrigin(
             url::Origin::Create(a));
         NavigationRequest again(tab->GetPrimaryFrameTreeNode(), Params(a));
         again.StartNavigation();
         EXPECT_EQ(false, again.is_fast_fetch_eligible());
         // Returns the id of the first entry for the site, which is enough to judge the path;
         // later entries, such as those of the second request, are not compared.
         for (const auto& asked : t.client_.config_requests()) {
           if (asked.site == a) {
             return asked.kestrel_id;
           }
         }
         return std::string("<not asked>");
       },
       true},
      {"fast fetch, fixed partition",
       [=](T& t) {
         // Decoy for the lookup by URL: it would lead to the "other" partition, which has no
         // registration, and the navigation would count as eligible. The false expected below
         // therefore shows that the fixed partition was used.
         t.client_.SetStoragePartitionConfigForSite(
             a, t.tab_id(), StoragePartitionConfig::Create("other", "", false));
         // Made for b but navigated to a later, so the partition in use cannot be explained by the
         // target URL. The tab id enters through the last argument.
         scoped_refptr<SiteInstanceImpl> fixed =
             SiteInstanceImpl::CreateForUrlInfo(
                 &t.context_, UrlInfo(b), false, false,
                 /*is_fixed_storage_partition=*/true, t.tab_id());
         auto* partition = static_cast<StoragePartitionImpl*>(
             t.context_.GetStoragePartitionForSiteInstance(fixed.get()));
         partition->GetServiceWorkerContext()->AddRegistrationForOrigin(
             url::Origin::Create(a));
         WebContents::CreateParams params(&t.context_, fixed);
         std::unique_ptr<WebContentsImpl> tab =
             WebContentsImpl::CreateWithParams(params);
         NavigationRequest request(tab->GetPrimaryFrameTreeNode(), Params(a));
         request.StartNavigation();
         // The registration test ran in the fixed partition.
         EXPECT_EQ(false, request.is_fast_fetch_eligible());
         // The id is read back as the domain of the fixed partition: "p" for the tab with that id.
         return partition->GetConfig().partition_domain();
       },
       true},
      {"DetermineSiteInstanceForURL, related site instance",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         FrameTreeNode* node = tab->GetPrimaryFrameTreeNode();
         SiteInstanceImpl* current =
             Navigate(node, Params(a))->GetSiteInstance();
         RenderFrameHostManager* manager = node->render_manager();
         // The navigation is renderer-initiated. The next row passes true with the same URLs and
         // gets an unrelated instance, so this flag decides between the two results.
         const auto descriptor = manager->DetermineSiteInstanceForURL(
             UrlInfo(b), current, nullptr, /*is_browser_initiated=*/false);
         EXPECT_EQ(Relation::kRelated, descriptor.relation);
         // The descriptor merely states the relation and the site; the instance is made in this
         // step. Reading the id from the instance covers both steps.
         scoped_refptr<SiteInstanceImpl> related =
             manager->ConvertToSiteInstance(descriptor, current);
         EXPECT_EQ(current->browsing_instance(), related->browsing_instance());
         // Same browsing instance but another site instance, so the id is seen on a new object and
         // not on the current one.
         EXPECT_NE(current, related.get());
         return related->GetKestrelId();
       },
       true},
      {"DetermineSiteInstanceForURL, browsing-instance swap",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         FrameTreeNode* node = tab->GetPrimaryFrameTreeNode();
         SiteInstanceImpl* current =
             Navigate(node, Params(a))->GetSiteInstance();
         RenderFrameHostManager* manager = node->render_manager();
         const auto descriptor = manager->DetermineSiteInstanceForURL(
             UrlInfo(b), current, nullptr, /*is_browser_initiated=*/true);
         EXPECT_EQ(Relation::kUnrelated, descriptor.relation);
         scoped_refptr<SiteInstanceImpl> swapped =
             manager->ConvertToSiteInstance(descriptor, current);
         // The swap leaves the old browsing instance behind, so the id has to be carried into the
         // new one.
         EXPECT_NE(current->browsing_instance(), swapped->browsing_instance());
         // The instance's own id and the one in its isolation context are read separately and must
         // agree.
         EXPECT_EQ(swapped->GetKestrelId(),
                   swapped->GetIsolationContext().kestrel_id());
         return swapped->GetKestrelId();
       },
       true},
      {"DetermineSiteInstanceForURL, dedicated-process test",
       [=](T& t) {
         // Without isolation both contexts are asked; a tab that has not
         // navigated yet still has its own id.
         base::test::ScopedCommandLine shared({kDisableSiteIsolationSwitch});
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         FrameTreeNode* node = tab->GetPrimaryFrameTreeNode();
         // Taken from the initial frame host, without a navigation before it.
         SiteInstanceImpl* current =
             node->current_frame_host()->GetSiteInstance();
         // Needed besides ExtensionIdsDuring, which tells which id was used but not how often.
         const size_t before = t.context_.extension_id_requests().size();
         const std::string asked = t.ExtensionIdsDuring([&] {
           node->render_manager()->DetermineSiteInstanceForURL(
               UrlInfo(extension), current, nullptr, true);
         });
         // Requires at least two requests: with 3 logged before, there must be 5 or more now. As
         // they share one return value, a differing id in any of them would give "<mixed>".
         EXPECT_LE(before + 2, t.context_.extension_id_requests().size());
         return asked;
       },
       true},
      {"DetermineSiteInstanceForURL, process-flags test",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         FrameTreeNode* node = tab->GetPrimaryFrameTreeNode();
         SiteInstanceImpl* current =
             Navigate(node, Params(a))->GetSiteInstance();
         // Repeats the same decision with the feature on or off and counts the requests that
         // carried the empty id. The descriptor is dropped, as the log is what matters.
         auto empty_ids_asked = [&](bool feature_on) {
           // Lives for one call of the lambda, so the setting of the first run does not reach the
           // second.
           ScopedContentFeatures features(
               feature_on
                   ? features::kSwapBrowsingInstancesForDifferentProcessFlags
                         .name
                   : "",
               "");
           const size_t before = t.context_.extension_id_requests().size();
           node->render_manager()->DetermineSiteInstanceForURL(
               UrlInfo(extension), current, nullptr, false);
           int count = 0;
           for (size_t i = before;
                i < t.context_.extension_id_requests().size(); ++i) {
             // Adds 1 for an empty id and 0 otherwise.
             count += t.context_.extension_id_requests()[i].kestrel_id.empty();
           }
           return count;
         };
         // Comparing two runs makes the row work for both tabs. If the other steps asked twice,
         // the tab "p" would count 0 and then 1, while the tab with the empty id would count 2 and
         // then 3; the difference is 1 in both cases.
         const int without = empty_ids_asked(false);
         const int with = empty_ids_asked(true);
         // The feature adds one question, with the empty id.
         return with == without + 1 ? std::string() : std::string("<other>");
       },
       false},
      {"DetermineSiteInstanceForURL, candidate",
       [=](T& t) {
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         FrameTreeNode* node = tab->GetPrimaryFrameTreeNode();
         SiteInstanceImpl* current =
             Navigate(node, Params(a))->GetSiteInstance();
         // The candidate matches within its own id, here the tab's.
         scoped_refptr<SiteInstanceImpl> candidate =
             SiteInstanceImpl::CreateForUrl(&t.context_, b, t.tab_id());
         const auto descriptor =
             node->render_manager()->DetermineSiteInstanceForURL(
                 UrlInfo(b), current, candidate.get(), true);
         // The call is browser-initiated with the same URLs as in the swap row, which got an
         // unrelated instance. Here the candidate is what leads to an existing one.
         EXPECT_EQ(Relation::kExisting, descriptor.relation);
         // Compares pointers: the candidate itself must be handed back, not a new instance for the
         // same site.
         EXPECT_EQ(candidate, descriptor.existing_site_instance);
         return descriptor.existing_site_instance->GetKestrelId();
       },
       true},
      {"DetermineSiteInstanceForURL, subframe of a default site instance",
       [=](T& t) {
         // Has to be in force before the navigation below, so that the main frame ends up in the
         // default site instance.
         base::test::ScopedCommandLine shared({kDisableSiteIsolationSwitch});
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         Navigate(tab->GetPrimaryFrameTreeNode(), Params(a));
         SiteInstanceImpl* parent =
             tab->GetPrimaryMainFrame()->GetSiteInstance();
         // The row depends on this: with a parent that has its own site, the empty id would not be
         // the one to expect.
         EXPECT_TRUE(parent->IsDefaultSiteInstance());
         FrameTreeNode* subframe = tab->GetPrimaryFrameTreeNode()->AddChild();
         // Index of the next request to be logged. It is read with at() below, which does not run
         // past the end if nothing was asked; the first request alone is judged.
         const size_t before = t.context_.extension_id_requests().size();
         const auto descriptor =
             subframe->render_manager()->DetermineSiteInstanceForURL(
                 UrlInfo(extension), parent, nullptr, false);
         EXPECT_EQ(parent, descriptor.existing_site_instance.get());
         // The parent's own id: empty for the default site instance.
         return t.context_.extension_id_requests().at(before).kestrel_id;
       },
       false},
      {"SiteInstanceImpl::IsSuitableForUrlInfo",
       [=](T& t) {
         // Created outside the counted section, since making an instance for an extension URL
         // computes a site info as well.
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, extension, t.tab_id());
         bool suitable = false;
         std::string asked = t.ExtensionIdsDuring([&] {
           suitable = instance->IsSuitableForUrlInfo(UrlInfo(extension));
         });
         EXPECT_TRUE(suitable);
         // The counterpart to the check above: an instance that found each URL suitable would pass
         // the first check too.
         EXPECT_FALSE(instance->IsSuitableForUrlInfo(UrlInfo(a)));
         return asked;
       },
       true},
      {"SiteInstanceImpl::DeriveSiteInfo, related",
       [=](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, a, t.tab_id());
         // The instance belongs to a, while the site info is derived for the extension URL, so the
         // id in the result comes from the instance and not from an existing info for that URL.
         return instance->DeriveSiteInfo(UrlInfo(extension), true).kestrel_id();
       },
       true},
      {"SiteInstanceImpl::DeriveSiteInfo, unrelated",
       [=](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, a, t.tab_id());
         // With false the info is derived for a place outside the instance's browsing instance;
         // the id must not be dropped along with it.
         return instance->DeriveSiteInfo(UrlInfo(extension), false)
             .kestrel_id();
       },
       true},
      {"SiteInstanceImpl::DoesSiteInfoForUrlMatch",
       [=](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, extension, t.tab_id());
         bool match = false;
         std::string asked = t.ExtensionIdsDuring([&] {
           // Checks the match itself, where the suitability row goes through the wider test; both
           // have to ask with the instance's id.
           match = instance->DoesSiteInfoForUrlMatch(UrlInfo(extension));
         });
         EXPECT_TRUE(match);
         EXPECT_FALSE(instance->DoesSiteInfoForUrlMatch(UrlInfo(a)));
         return asked;
       },
       true},
      {"SiteInstanceImpl::IsSameSiteWithUrlInfo, default site instance",
       [=](T& t) {
         base::test::ScopedCommandLine shared({kDisableSiteIsolationSwitch});
         std::unique_ptr<WebContentsImpl> tab = t.NewTab();
         SiteInstanceImpl* instance =
             Navigate(tab->GetPrimaryFrameTreeNode(), Params(a))
                 ->GetSiteInstance();
         // Precondition for the expected id: the default site instance reports the empty id,
         // whatever tab it is in.
         EXPECT_TRUE(instance->IsDefaultSiteInstance());
         bool same_site = false;
         std::string asked = t.ExtensionIdsDuring([&] {
           same_site = instance->IsSameSiteWithUrlInfo(UrlInfo(extension));
         });
         // The extension URL counts as the same site although the tab navigated to a. The
         // questions asked on the way carry the instance's empty id and not the tab's.
         EXPECT_TRUE(same_site);
         return asked;
       },
       false},
      {"SiteInstanceImpl::ConvertToDefaultOrSetSite, set site",
       [=](T& t) {
         // Created without a site, so the id is known before the instance has one, and the
         // conversion must keep it.
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::Create(&t.context_, t.tab_id());
         instance->ConvertToDefaultOrSetSite(UrlInfo(extension));
         // Shows which of the two branches was taken; the next row disables site isolation and
         // gets the other one.
         EXPECT_FALSE(instance->IsDefaultSiteInstance());
         return instance->GetKestrelId();
       },
       true},
      {"SiteInstanceImpl::ConvertToDefaultOrSetSite, default",
       [=](T& t) {
         base::test::ScopedCommandLine shared({kDisableSiteIsolationSwitch});
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::Create(&t.context_, t.tab_id());
         instance->ConvertToDefaultOrSetSite(UrlInfo(a));
         EXPECT_TRUE(instance->IsDefaultSiteInstance());
         // Only a was converted, yet b is the same site too, as the default site instance is
         // shared by sites without a process of their own.
         EXPECT_TRUE(instance->IsSameSiteWithURL(b));
         // The id leaves the site instance but stays in the storage partition: for the tab "p" the
         // partition domain is "p", while GetKestrelId() returns the empty id.
         EXPECT_EQ(t.tab_id(),
                   instance->GetStoragePartitionConfig().partition_domain());
         return instance->GetKestrelId();
       },
       false},
      {"SiteInstanceImpl::GetRelatedSiteInstance",
       [=](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, a, t.tab_id());
         // Given a URL alone, so the id of the new instance has to come from the existing one or
         // its browsing instance.
         scoped_refptr<SiteInstanceImpl> related =
             instance->GetRelatedSiteInstance(b);
         EXPECT_EQ(instance->browsing_instance(), related->browsing_instance());
         return related->GetKestrelId();
       },
       true},
      {"SiteInstanceImpl::GetGroupRelatedSiteInstance",
       [=](T& t) {
         // Declared before the site instances that refer to it, so it is destroyed after they are
         // released.
         SiteInstanceGroup group;
         // Goes through the browsing instance because that call accepts a group; the instances in
         // the other rows are created without naming one. The temporary instance lives until the
         // end of the statement, long enough for the chained calls.
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::Create(&t.context_, t.tab_id())
                 ->browsing_instance()
                 ->GetGroupRelatedSiteInstance(UrlInfo(a), t.tab_id(), &group);
         scoped_refptr<SiteInstanceImpl> related =
             instance->GetGroupRelatedSiteInstance(UrlInfo(b));
         // Joining the same group shows that the second instance was made by the path under test.
         EXPECT_EQ(&group, related->group());
         return related->GetKestrelId();
       },
       true},
      {"SiteInstanceImpl::GetCompatibleSandboxedSiteInstance",
       [=](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, a, t.tab_id());
         scoped_refptr<SiteInstanceImpl> sandboxed =
             instance->GetCompatibleSandboxedSiteInstance(UrlInfo(a));
         EXPECT_TRUE(sandboxed->GetSiteInfo().is_sandboxed());
         // The partition must stay the same although the id does not: with the tab "p" both
         // instances share one partition config, yet the sandboxed one reports the empty id.
         EXPECT_EQ(instance->GetStoragePartitionConfig(),
                   sandboxed->GetStoragePartitionConfig());
         // A second call with the same URL returns the first result, so the sandboxed instance is
         // found again and not made anew.
         EXPECT_EQ(sandboxed,
                   instance->GetCompatibleSandboxedSiteInstance(UrlInfo(a)));
         return sandboxed->GetKestrelId();
       },
       false},
      {"SiteInstanceImpl::LockProcessIfNeeded, any site",
       [=](T& t) {
         base::test::ScopedCommandLine shared({kDisableSiteIsolationSwitch});
         // Together with the disabled isolation this leads to a lock that allows any site. The
         // next row changes neither setting and gets a lock to one site.
         ScopedContentFeatures groups(features::kDefaultSiteInstanceGroups.name,
                                      "");
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, a, t.tab_id());
         // GetOrCreateProcess runs while the arguments are evaluated, so the process exists and
         // has its lock by the time the lock is looked up by process id.
         const ProcessLock lock =
             ChildProcessSecurityPolicyImpl::GetInstance()->GetProcessLock(
                 instance->GetOrCreateProcess()->GetID());
         EXPECT_TRUE(lock.allows_any_site());
         // The lock carries the id twice, in its partition config and as its own field, and both
         // must be the tab's.
         EXPECT_EQ(t.tab_id(),
                   lock.GetStoragePartitionConfig().partition_domain());
         return lock.kestrel_id();
       },
       true},
      {"SiteInstanceImpl::LockProcessIfNeeded, site",
       [=](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::CreateForUrl(&t.context_, a, t.tab_id());
         const ProcessLock lock =
             ChildProcessSecurityPolicyImpl::GetInstance()->GetProcessLock(
                 instance->GetOrCreateProcess()->GetID());
         // Makes sure this is the site-locked case and not the any-site case of the row above, as
         // both return the id in the same way.
         EXPECT_TRUE(lock.is_locked_to_site());
         return lock.kestrel_id();
       },
       true},
      {"IsolationContext without its browsing instance",
       [](T& t) {
         scoped_refptr<SiteInstanceImpl> instance =
             SiteInstanceImpl::Create(&t.context_, t.tab_id());
         const IsolationContext derived =
             instance->GetIsolationContext().WithoutBrowsingInstance();
         // Shows that the browsing instance was removed, so the id is read from the derived
         // context and not from an unchanged copy.
         EXPECT_TRUE(derived.browsing_instance_id().is_null());
         return derived.kestrel_id();
       },
       true},
  };
}

// One row and one tab id per test, so no row sees what another scripted.
TEST_P(KestrelPartitionPathsTest, PathPassesItsId) {
  // Copied out, because the list returned by Rows() is a temporary that is gone after this
  // statement. at() guards against an index outside the list.
  const PathRow row = Rows().at(std::get<0>(GetParam()));
  // Puts the readable row name into each failure message, including those from checks inside the
  // row.
  SCOPED_TRACE(row.name);
  EXPECT_EQ(row.passes_tab_id ? tab_id() : std::string(), row.observe(*this));
}

// Turns row name and tab id into a name gtest accepts, which must be unique and free of
// punctuation. "CreateNewWindow, opener kept" with "p" becomes "CreateNewWindowOpenerKept_Id_p".
// The id is appended as it is, so a new one should consist of letters and digits.
std::string RowTestName(
    const testing::TestParamInfo<std::tuple<size_t, std::string>>& info) {
  std::string name;
  bool upper = true;
  for (char c : std::string(Rows().at(std::get<0>(info.param)).name)) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(c)) : c;
      upper = false;
    } else {
      // A dropped character makes the next kept one upper case, so word borders stay visible;
      // several in a row, as in "::", count as one border.
      upper = true;
    }
  }
  const std::string& id = std::get<1>(info.param);
  return name + (id.empty() ? "_EmptyId" : "_Id_" + id);
}

// Pairs each row with both ids, so n rows give 2n tests, and a new row is picked up without a
// change here. Rows() is called outside a test at this point, so building the list must not need
// the fixture; that is handed to observe later.
INSTANTIATE_TEST_SUITE_P(
    Rows,
    KestrelPartitionPathsTest,
    testing::Combine(testing::Range<size_t>(0, Rows().size()),
                     testing::Values(std::string("p"), std::string())),
    RowTestName);

// NavigationController's default session storage of a partition id.
class KestrelSessionStorageTest : public testing::TestWithParam<std::string> {
 protected:
  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

// Checks that the default namespace is found per partition id: the same id leads to the same
// object, another id to another one.
TEST_P(KestrelSessionStorageTest, DefaultNamespaceById) {
  const std::string& id = GetParam();
  WebContents::CreateParams params(&context_);
  params.kestrel_id = id;
  std::unique_ptr<WebContents> tab = WebContents::Create(params);
  NavigationController& controller = tab->GetController();
  SessionStorageNamespace* own =
      controller.GetDefaultSessionStorageNamespace(id);
  // The namespace created for the id must belong to the default partition of that id, which is
  // also the key for the lookup by config below.
  EXPECT_EQ(StoragePartitionConfig::CreateDefault(&context_, id),
            own->config());
  // A repeated call must return the same object, or the tab would lose sight of what it had
  // stored.
  EXPECT_EQ(own, controller.GetDefaultSessionStorageNamespace(id));
  EXPECT_EQ(own, controller.GetSessionStorageNamespace(
                     StoragePartitionConfig::CreateDefault(&context_, id)));
  // Appending a letter gives an id that differs for both parameters: "p" becomes "px" and the
  // empty id becomes "x".
  SessionStorageNamespace* other =
      controller.GetDefaultSessionStorageNamespace(id + "x");
  EXPECT_EQ(id + "x", other->config().partition_domain());
  EXPECT_NE(own, other);
  // Distinct objects could still carry the same namespace id, so the ids are compared besides the
  // pointers.
  EXPECT_NE(own->id(), other->id());
}

// The empty id is run as well, because it is the value a tab without a partition id has and must
// work as a key like the others.
INSTANTIATE_TEST_SUITE_P(Tabs,
                         KestrelSessionStorageTest,
                         testing::Values(std::string("p"), std::string()));

}  // namespace
}  // namespace content
