#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_H_

#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "third_party/blink/public/platform/task_type.h"
#include "third_party/blink/renderer/core/frame/frame.h"
#include "third_party/blink/renderer/platform/scheduler/task_type_runners.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class BrowserInterfaceBrokerProxy;
class Document;
class Editor;
class EventHandler;
class FrameSelection;
class LocalDOMWindow;
class LocalFrameView;
class Position;
class Settings;
class TextSuggestionController;

// A frame whose document lives here: its window and document, its view
// and its task runners.
class LocalFrame final : public Frame {
 public:
  // Makes the frame with a new window, document and view.
  LocalFrame(Page& page, Frame* parent);
  ~LocalFrame() override;

  bool IsLocalFrame() const override { return true; }

  // The page's settings; null once detached.
  Settings* GetSettings() const;
  LocalDOMWindow* DomWindow() const { return window_.Get(); }
  Document* GetDocument() const;
  LocalFrameView* View() const { return view_.Get(); }
  // Null takes the view away, as the engine does while a frame swaps or
  // goes.
  void SetView(LocalFrameView* view) { view_ = view; }

  FrameSelection& Selection() const { return *selection_; }
  Editor& GetEditor() const { return *editor_; }
  TextSuggestionController& GetTextSuggestionController() const {
    return *text_suggestion_controller_;
  }
  EventHandler& GetEventHandler() const { return *event_handler_; }
  // The text position under `point` in the frame's document coordinates
  // (the frame's hit test there); null outside every box.
  Position PositionForPoint(const gfx::Point& point) const;
  // The broker the frame asks the browser's interfaces of; null when the
  // frame has none.
  BrowserInterfaceBrokerProxy* GetBrowserInterfaceBroker() const {
    return broker_;
  }
  void SetBrowserInterfaceBroker(BrowserInterfaceBrokerProxy* broker) {
    broker_ = broker;
  }

  // The frame itself or its nearest ancestor whose parent is not local.
  LocalFrame& LocalFrameRoot();

  // Runs on the thread's default runner, recording each post; after
  // Detach posts are refused and the tasks posted before never run.
  scoped_refptr<base::SingleThreadTaskRunner> GetTaskRunner(TaskType type);
  const std::vector<PostedTaskRecord>& posted_tasks() const {
    return task_runners_.posts();
  }

  // Where the frame's viewport sits in its parent's document (its owner
  // element's content box); unused for a main frame.
  const gfx::Vector2d& OffsetInParent() const { return offset_in_parent_; }
  void SetOffsetInParent(const gfx::Vector2d& offset) {
    offset_in_parent_ = offset;
  }
  // Converts a point of the frame's viewport in place to the viewport of
  // its local root (the main frame's for a page in one process), through
  // each ancestor's owner offset and scroll.
  void ConvertToRootFrame(float* x, float* y) const;

  float DevicePixelRatio() const { return device_pixel_ratio_; }
  void SetDevicePixelRatio(float ratio) { device_pixel_ratio_ = ratio; }

  // The user's activation of `frame` (null: none), by the engine's static
  // helpers.
  static void NotifyUserActivation(LocalFrame* frame);
  static bool HasTransientUserActivation(LocalFrame* frame);
  // Ends the activation in the whole page when `frame` has one; returns
  // whether it had.
  static bool ConsumeTransientUserActivation(LocalFrame* frame);

  // Destroys the window's context and stops the task runners.
  void Detach() override;

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalDOMWindow> window_;
  Member<LocalFrameView> view_;
  Member<FrameSelection> selection_;
  Member<Editor> editor_;
  Member<TextSuggestionController> text_suggestion_controller_;
  Member<EventHandler> event_handler_;
  BrowserInterfaceBrokerProxy* broker_ = nullptr;
  TaskTypeRunners task_runners_;
  float device_pixel_ratio_ = 1.0f;
  gfx::Vector2d offset_in_parent_;
};

inline LocalFrame* ToLocalFrameOrNull(Frame* frame) {
  return frame && frame->IsLocalFrame() ? static_cast<LocalFrame*>(frame)
                                        : nullptr;
}

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_H_
