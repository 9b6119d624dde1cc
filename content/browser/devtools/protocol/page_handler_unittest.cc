// Page.navigate: the source site instance of a navigation with an
// initiator origin, and the command's errors.
#include "content/browser/devtools/protocol/page_handler.h"

#include <memory>
#include <optional>
#include <string>

#include "base/functional/bind.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_controller_impl.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"

namespace content::protocol {
namespace {

// The arguments of the navigate callback, kept so that a test can inspect them after the call.
struct Outcome {
  crdtp::DispatchCode code;
  std::string message;
  std::string frame_id;
};

class PageHandlerTest : public testing::Test {
 protected:
  // The tab is created with the id "p", which is what the source site instance is later expected
  // to carry. The handler is attached to the tab's main frame, as a session would do.
  void SetUp() override {
    WebContents::CreateParams params(context_.get());
    params.kestrel_id = "p";
    params.url = GURL("https://page.test/");
    tab_ = WebContentsImpl::CreateWithParams(params);
    RenderFrameHostImpl* main_frame = tab_->GetPrimaryMainFrame();
    handler_.SetRenderer(main_frame->GetProcess()->GetID(), main_frame);
  }

  void TearDown() override {
    // The tab was created on the context, so it goes first. The spare process is cleaned up before
    // the count, because a leftover spare would otherwise be counted as a leaked host.
    tab_.reset();
    context_.reset();
    SpareRenderProcessHostManagerImpl::Get().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
  }

  Outcome Navigate(const std::string& url,
                   const std::optional<std::string>& frame_id = std::nullopt,
                   const std::optional<std::string>& policy = std::nullopt) {
    // The message starts as a marker, so a callback that never ran shows up in a comparison of
    // messages. The code alone would not reveal it, as it starts as SUCCESS.
    Outcome outcome{crdtp::DispatchCode::SUCCESS, "<not run>", ""};
    // The callback writes through a pointer to the local outcome. This relies on the handler
    // running it before DevToolsNavigate returns; a deferred callback would write to a dead stack
    // frame.
    handler_.DevToolsNavigate(
        url, std::nullopt, std::nullopt, frame_id, policy,
        base::BindOnce(
            [](Outcome* out, Response response, const std::string& frame) {
              *out = {response.Code(), response.Message(), frame};
            },
            &outcome));
    return outcome;
  }

  // Returned by reference, so each use after another Navigate sees the controller's current value.
  const std::optional<NavigationController::LoadURLParams>& last_load() {
    return tab_->GetController().last_load_params();
  }

  // Members are destroyed in reverse order, so the client is constructed before the context and
  // outlives both it and the tab.
  TestContentBrowserClient client_;
  std::unique_ptr<TestBrowserContext> context_ =
      std::make_unique<TestBrowserContext>();
  std::unique_ptr<WebContentsImpl> tab_;
  PageHandler handler_;
};

// Navigates once with an initiator and once without, on the same handler, to show that both the
// origin and the source site instance follow the current setting.
TEST_F(PageHandlerTest, SourceSiteInstanceCarriesThePagesId) {
  const url::Origin initiator = url::Origin::Create(GURL("https://init.test"));
  handler_.SetNavigationInitiatorOrigin(initiator);
  Outcome outcome = Navigate("https://a.test/");
  EXPECT_EQ(crdtp::DispatchCode::SUCCESS, outcome.code);
  EXPECT_EQ(tab_->GetPrimaryFrameTreeNode()->devtools_frame_token(),
            outcome.frame_id);
  ASSERT_TRUE(last_load());
  EXPECT_EQ(GURL("https://a.test/"), last_load()->url);
  EXPECT_EQ(initiator, last_load()->initiator_origin);
  ASSERT_TRUE(last_load()->source_site_instance);
  auto* source =
      static_cast<SiteInstanceImpl*>(last_load()->source_site_instance.get());
  // The initiator's URL says nothing of "p", so the id can only have come from the tab.
  EXPECT_EQ("p", source->GetKestrelId());
  EXPECT_EQ(GURL("https://init.test/"), source->GetSiteURL());

  // Clearing the initiator must affect the very next load: neither field may linger from the first
  // navigation.
  handler_.SetNavigationInitiatorOrigin(std::nullopt);
  EXPECT_EQ(crdtp::DispatchCode::SUCCESS, Navigate("https://b.test/").code);
  EXPECT_EQ(GURL("https://b.test/"), last_load()->url);
  EXPECT_EQ(std::nullopt, last_load()->initiator_origin);
  EXPECT_EQ(nullptr, last_load()->source_site_instance);
}

TEST_F(PageHandlerTest, Errors) {
  handler_.SetNavigationInitiatorOrigin(
      url::Origin::Create(GURL("https://init.test")));
  // A child has a token of its own, so the successful case can tell a load aimed at the requested
  // frame from one that fell back to the root.
  FrameTreeNode* child = tab_->GetPrimaryFrameTreeNode()->AddChild();
  struct Case {
    std::string url;
    std::optional<std::string> frame_id;
    std::optional<std::string> policy;
    crdtp::DispatchCode code;
    std::string message;
  };
  // The three refused rows each fail a different check with the other inputs acceptable. The last
  // row passes an existing frame and a listed policy, so it gets through to the controller.
  const Case kCases[] = {
      {"not a url", std::nullopt, std::nullopt,
       crdtp::DispatchCode::INVALID_PARAMS, "Cannot navigate to invalid URL"},
      {"https://a.test/", std::string("FRAME-none"), std::nullopt,
       crdtp::DispatchCode::INVALID_PARAMS, "No frame with given id found"},
      {"https://a.test/", std::nullopt, std::string("everything"),
       crdtp::DispatchCode::INVALID_PARAMS, "Invalid referrerPolicy"},
      {"https://a.test/", child->devtools_frame_token(),
       std::string("strictOrigin"), crdtp::DispatchCode::SUCCESS, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    Outcome outcome = Navigate(c.url, c.frame_id, c.policy);
    EXPECT_EQ(c.code, outcome.code);
    EXPECT_EQ(c.message, outcome.message);
  }
  // Only the last row starts a load, so the recorded parameters must name the child.
  ASSERT_TRUE(last_load());
  EXPECT_EQ(child->devtools_frame_token(), last_load()->frame_token);

  // With no frame host, a valid URL passes the first check and then ends in the internal error.
  handler_.SetRenderer(-1, nullptr);
  Outcome outcome = Navigate("https://a.test/");
  EXPECT_EQ(crdtp::DispatchCode::INTERNAL_ERROR, outcome.code);
  // An invalid URL is refused before the missing frame host.
  EXPECT_EQ("Cannot navigate to invalid URL", Navigate("").message);
}

}  // namespace
}  // namespace content::protocol
