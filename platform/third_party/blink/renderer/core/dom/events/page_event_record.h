#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_DOM_EVENTS_PAGE_EVENT_RECORD_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_DOM_EVENTS_PAGE_EVENT_RECORD_H_

#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "third_party/blink/renderer/platform/supplementable.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

namespace blink {

class Document;
class Node;

enum class DispatchEventResult { kNotCanceled, kCanceledByEventHandler };

// The DOM events a document's page gets, in order. No script runs here:
// what the page's listeners do is said up front, as the event types whose
// cancelable events they cancel.
class PageEventRecord final : public GarbageCollected<PageEventRecord>,
                              public Supplement<Document> {
 public:
  static const char kSupplementName[];

  struct Entry {
    DISALLOW_NEW();

   public:
    String type;
    Member<Node> target;
    bool canceled = false;
    void Trace(Visitor* visitor) const { visitor->Trace(target); }
  };

  static PageEventRecord& From(Document& document);

  explicit PageEventRecord(Document& document);
  ~PageEventRecord() override;

  // Delivers the event `type` to `target`'s listeners.
  DispatchEventResult Dispatch(Node& target,
                               const String& type,
                               bool cancelable);

  // The page cancels every cancelable `type` event from now on.
  void CancelEventsOfType(const String& type);

  const HeapVector<Entry>& entries() const { return entries_; }
  int CountOf(const String& type) const;

  void Trace(Visitor* visitor) const override;

 private:
  HeapVector<Entry> entries_;
  Vector<String> canceled_types_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_DOM_EVENTS_PAGE_EVENT_RECORD_H_
