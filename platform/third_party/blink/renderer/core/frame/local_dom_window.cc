/*
 * Owns the life of a window's execution context, from creating the document and spell checker to
 * tearing the context down. Teardown happens once and closes the task runners before any observer
 * hears of it.
 */
#include "third_party/blink/renderer/core/frame/local_dom_window.h"

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

LocalDOMWindow::LocalDOMWindow(LocalFrame& frame)
    : frame_(&frame), document_(MakeGarbageCollected<Document>()) {
  document_->SetDomWindow(this);
  spell_checker_ = MakeGarbageCollected<SpellChecker>(*this);
}

LocalDOMWindow::~LocalDOMWindow() = default;

scoped_refptr<base::SingleThreadTaskRunner> LocalDOMWindow::GetTaskRunner(
    TaskType type) {
  return task_runners_.Get(type);
}

void LocalDOMWindow::AddContextLifecycleObserver(
    ContextLifecycleObserver* observer) {
  observers_.push_back(observer);
}

void LocalDOMWindow::FrameDestroyed() {
  if (context_destroyed_)
    return;
  // Set first, so a nested call returns at once and observers already see the context as
  // destroyed.
  context_destroyed_ = true;
  task_runners_.Shutdown();
  frame_ = nullptr;
  HeapVector<WeakMember<ContextLifecycleObserver>> observers;
  // The list is moved out so that an observer registering another one during the loop can't
  // disturb the iteration.
  observers.swap(observers_);
  for (ContextLifecycleObserver* observer : observers) {
    // Entries are weak and turn null when their observer is collected.
    if (observer)
      observer->ContextDestroyed();
  }
}

void LocalDOMWindow::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(document_);
  visitor->Trace(observers_);
  visitor->Trace(spell_checker_);
}

}  // namespace blink
