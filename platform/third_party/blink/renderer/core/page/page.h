#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_PAGE_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_PAGE_H_

#include <memory>

#include "third_party/blink/renderer/core/page/didive_client.h"
#include "third_party/blink/renderer/core/page/validation_message_client.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"

namespace blink {

class Frame;
class Settings;
class VisualViewport;

// Whether a page is seen: hidden-but-painting is a hidden page that still
// paints (a captured tab).
enum class PageVisibilityState { kVisible, kHidden, kHiddenButPainting };

// One page: its settings, which every frame of it reads, its main frame
// and its visibility.
class Page final : public GarbageCollected<Page> {
 public:
  Page();
  ~Page() override;

  Settings& GetSettings() const { return *settings_; }
  // What the user sees of the main frame.
  VisualViewport& GetVisualViewport() const { return *visual_viewport_; }
  DidiveClient& GetDidiveClient() const { return *didive_client_; }
  ValidationMessageClient& GetValidationMessageClient() const {
    return *validation_message_client_;
  }

  Frame* MainFrame() const { return main_frame_.Get(); }
  void SetMainFrame(Frame* frame) { main_frame_ = frame; }

  PageVisibilityState GetVisibilityState() const { return visibility_; }
  void SetVisibilityState(PageVisibilityState state) { visibility_ = state; }
  bool IsPageVisible() const {
    return visibility_ == PageVisibilityState::kVisible;
  }

  void Trace(Visitor* visitor) const override;

 private:
  const std::unique_ptr<Settings> settings_;
  const std::unique_ptr<VisualViewport> visual_viewport_;
  const std::unique_ptr<DidiveClient> didive_client_ =
      std::make_unique<DidiveClient>();
  const std::unique_ptr<ValidationMessageClient> validation_message_client_ =
      std::make_unique<ValidationMessageClient>();
  Member<Frame> main_frame_;
  PageVisibilityState visibility_ = PageVisibilityState::kVisible;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_PAGE_PAGE_H_
