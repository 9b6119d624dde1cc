// The values the browser keeps on a tab.
#include "content/browser/web_contents/web_contents_impl.h"

#include <memory>
#include <string>
#include <vector>

#include "content/public/browser/web_contents_delegate.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"

namespace content {
namespace {

// Keeps the source of each notice in order, so one vector comparison checks both how many notices
// came and which tab sent them.
class RecordingDelegate : public WebContentsDelegate {
 public:
  void KestrelWebContentsTextChanged(WebContents* source) override {
    sources.push_back(source);
  }
  std::vector<WebContents*> sources;
};

class WebContentsImplValuesTest : public testing::Test {
 protected:
  void SetUp() override {
    tab_ =
        WebContentsImpl::CreateWithParams(WebContents::CreateParams(&context_));
    tab_->SetDelegate(&delegate_);
  }

  // Members are destroyed in reverse order: the tab goes first, while the delegate and browser
  // context it points to still exist.
  TestContentBrowserClient client_;
  TestBrowserContext context_;
  RecordingDelegate delegate_;
  std::unique_ptr<WebContentsImpl> tab_;
};

TEST_F(WebContentsImplValuesTest, SourceMetadataIgnoresEmptyText) {
  tab_->SetNotificationSourceMetadata(R"({"c":"SERVICE"})");
  EXPECT_EQ(R"({"c":"SERVICE"})", tab_->GetNotificationSourceMetadata());
  tab_->SetNotificationSourceMetadata("");
  EXPECT_EQ(R"({"c":"SERVICE"})", tab_->GetNotificationSourceMetadata());
  tab_->SetNotificationSourceMetadata("{}");
  EXPECT_EQ("{}", tab_->GetNotificationSourceMetadata());
  // Three sets give two notices: the empty text was dropped without telling the delegate.
  EXPECT_EQ((std::vector<WebContents*>{tab_.get(), tab_.get()}),
            delegate_.sources);
}

// Unlike the source metadata, an empty text here replaces "x" and counts as a second notice.
TEST_F(WebContentsImplValuesTest, ThirdTextAlwaysStoresAndNotifies) {
  tab_->SetKestrelText3("x");
  EXPECT_EQ("x", tab_->GetKestrelText3());
  tab_->SetKestrelText3("");
  EXPECT_EQ("", tab_->GetKestrelText3());
  EXPECT_EQ((std::vector<WebContents*>{tab_.get(), tab_.get()}),
            delegate_.sources);
  // Without a delegate, setting still works.
  tab_->SetDelegate(nullptr);
  tab_->SetKestrelText3("y");
  tab_->SetNotificationSourceMetadata("{}");
  EXPECT_EQ("y", tab_->GetKestrelText3());
  // Still the two notices from before the delegate was detached.
  EXPECT_EQ(2u, delegate_.sources.size());
}

TEST_F(WebContentsImplValuesTest, PermissionOverrideKeepsOnlyOneAndTwo) {
  EXPECT_EQ(0, tab_->GetNotificationPermissionOverride());
  // The cases run in order on one tab, so each starts from the value stored before it. The last
  // pair matters for that reason: 2 is stored, then 100 must clear it to 0 rather than leave it.
  const struct {
    int set;
    int stored;
  } kCases[] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}, {-1, 0}, {2, 2}, {100, 0}};
  for (const auto& c : kCases) {
    tab_->SetNotificationPermissionOverride(c.set);
    EXPECT_EQ(c.stored, tab_->GetNotificationPermissionOverride()) << c.set;
  }
}

// Each text gets a different value, so a setter writing to another text's field would show up in
// the reads below.
TEST_F(WebContentsImplValuesTest, PlainValuesAreStoredWithoutNotice) {
  tab_->SetKestrelText1("1");
  tab_->SetKestrelText2("2");
  tab_->SetKestrelText4("4");
  tab_->SetKestrelFlag(true);
  tab_->SetNotificationsSuppressed(true);
  EXPECT_EQ("1", tab_->GetKestrelText1());
  EXPECT_EQ("2", tab_->GetKestrelText2());
  EXPECT_EQ("4", tab_->GetKestrelText4());
  EXPECT_TRUE(tab_->GetKestrelFlag());
  EXPECT_TRUE(tab_->AreNotificationsSuppressed());
  // The delegate was attached in SetUp, so an empty record means that none of these five setters
  // notified it.
  EXPECT_TRUE(delegate_.sources.empty());
}

}  // namespace
}  // namespace content
