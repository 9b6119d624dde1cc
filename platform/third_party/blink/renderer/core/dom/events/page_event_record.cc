/*
 * Logs the events sent to a document's nodes and decides each outcome from a list of canceled
 * types. From() attaches one record to the document on first use and returns that same record
 * afterwards. CancelEventsOfType affects later Dispatch calls only; entries already logged keep
 * their outcome.
 */
#include "third_party/blink/renderer/core/dom/events/page_event_record.h"

#include <algorithm>

#include "third_party/blink/renderer/core/dom/document.h"

namespace blink {

const char PageEventRecord::kSupplementName[] = "PageEventRecord";

PageEventRecord& PageEventRecord::From(Document& document) {
  auto* record = Supplement<Document>::From<PageEventRecord>(document);
  if (!record) {
    record = MakeGarbageCollected<PageEventRecord>(document);
    Supplement<Document>::ProvideTo(document, record);
  }
  return *record;
}

PageEventRecord::PageEventRecord(Document& document)
    : Supplement<Document>(document) {}

PageEventRecord::~PageEventRecord() = default;

DispatchEventResult PageEventRecord::Dispatch(Node& target,
                                              const String& type,
                                              bool cancelable) {
  // A listed type alone is not enough: with `cancelable` false the event is logged and returned as
  // not canceled.
  const bool canceled =
      cancelable && std::find(canceled_types_.begin(), canceled_types_.end(),
                              type) != canceled_types_.end();
  entries_.push_back({type, &target, canceled});
  return canceled ? DispatchEventResult::kCanceledByEventHandler
                  : DispatchEventResult::kNotCanceled;
}

void PageEventRecord::CancelEventsOfType(const String& type) {
  // A type added twice changes nothing, since Dispatch only asks whether it occurs.
  canceled_types_.push_back(type);
}

// Counts canceled events as well as the others.
int PageEventRecord::CountOf(const String& type) const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(),
                    [&](const Entry& entry) { return entry.type == type; }));
}

void PageEventRecord::Trace(Visitor* visitor) const {
  // The entries' targets are Members, so a logged node stays alive with the record even after it
  // leaves the tree.
  visitor->Trace(entries_);
  Supplement<Document>::Trace(visitor);
}

}  // namespace blink
