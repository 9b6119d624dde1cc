#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_

#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "third_party/blink/public/platform/task_type.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "third_party/blink/renderer/platform/scheduler/task_type_runners.h"

namespace blink {

class Document;
class LocalFrame;
class SpellChecker;

// Told once when a window's execution context is destroyed. Held weakly
// by the window.
class ContextLifecycleObserver : public GarbageCollectedMixin {
 public:
  virtual void ContextDestroyed() = 0;
};

// A frame's window: its document, its execution context and the context's
// task runners.
class LocalDOMWindow final : public GarbageCollected<LocalDOMWindow> {
 public:
  explicit LocalDOMWindow(LocalFrame& frame);
  ~LocalDOMWindow() override;

  Document* document() const { return document_.Get(); }
  // Null once the context is destroyed.
  LocalFrame* GetFrame() const { return frame_.Get(); }
  bool IsContextDestroyed() const { return context_destroyed_; }
  SpellChecker& GetSpellChecker() const { return *spell_checker_; }

  // Posts are recorded; once the context is destroyed they are refused
  // and the tasks posted before never run.
  scoped_refptr<base::SingleThreadTaskRunner> GetTaskRunner(TaskType type);
  const std::vector<PostedTaskRecord>& posted_tasks() const {
    return task_runners_.posts();
  }

  void AddContextLifecycleObserver(ContextLifecycleObserver* observer);

  // The frame went away: destroys the context and tells the observers.
  void FrameDestroyed();

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  Member<Document> document_;
  HeapVector<WeakMember<ContextLifecycleObserver>> observers_;
  TaskTypeRunners task_runners_;
  // Made last: it asks for the runners above.
  Member<SpellChecker> spell_checker_;
  bool context_destroyed_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_
