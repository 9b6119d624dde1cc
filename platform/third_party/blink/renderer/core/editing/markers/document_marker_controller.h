#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_MARKERS_DOCUMENT_MARKER_CONTROLLER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_MARKERS_DOCUMENT_MARKER_CONTROLLER_H_

#include <cstdint>
#include <utility>

#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

class Text;

// A mark over [start, end) of one text node's characters.
class DocumentMarker final : public GarbageCollected<DocumentMarker> {
 public:
  // Each type is one bit of a type mask.
  enum MarkerType : uint32_t {
    kSpelling = 1,
    kGrammar = 2,
    kActiveSuggestion = 16,
    kSuggestion = 32,
  };

  DocumentMarker(MarkerType type,
                 unsigned start,
                 unsigned end,
                 const String& description)
      : type_(type),
        start_(start),
        end_(end),
        description_(description),
        tag_(static_cast<int32_t>(++last_tag_ & 0x7fffffff)) {}

  MarkerType GetType() const { return type_; }
  // A number of the marker's own (the engine's suggestion markers are named
  // by theirs in the browser's menu).
  int32_t Tag() const { return tag_; }
  unsigned StartOffset() const { return start_; }
  unsigned EndOffset() const { return end_; }
  const String& Description() const { return description_; }
  void SetOffsets(unsigned start, unsigned end) {
    start_ = start;
    end_ = end;
  }

 private:
  const MarkerType type_;
  unsigned start_;
  unsigned end_;
  const String description_;
  const int32_t tag_;
  static inline uint32_t last_tag_ = 0;
};

// A set of marker types, as a mask of their bits.
class DocumentMarkerTypes {
 public:
  explicit constexpr DocumentMarkerTypes(uint32_t mask) : mask_(mask) {}
  static constexpr DocumentMarkerTypes Spelling() {
    return DocumentMarkerTypes(DocumentMarker::kSpelling);
  }
  static constexpr DocumentMarkerTypes Grammar() {
    return DocumentMarkerTypes(DocumentMarker::kGrammar);
  }
  static constexpr DocumentMarkerTypes SpellingAndGrammar() {
    return DocumentMarkerTypes(DocumentMarker::kSpelling |
                               DocumentMarker::kGrammar);
  }
  bool Contains(DocumentMarker::MarkerType type) const {
    return (mask_ & type) != 0;
  }
  uint32_t mask() const { return mask_; }

 private:
  uint32_t mask_;
};

using MarkerOnNode = std::pair<Member<Text>, Member<DocumentMarker>>;

// A document's markers, kept per text node in offset order.
class DocumentMarkerController final
    : public GarbageCollected<DocumentMarkerController> {
 public:
  DocumentMarkerController();
  ~DocumentMarkerController() override;

  // Marks the text of `range`, a piece in each text node it covers.
  // Nothing is added for a collapsed range.
  void AddSpellingMarker(const EphemeralRange& range,
                         const String& description = String(u""));
  void AddGrammarMarker(const EphemeralRange& range, const String& description);
  void AddMarker(DocumentMarker::MarkerType type,
                 const EphemeralRange& range,
                 const String& description);

  // The markers of `types` that share at least one character with
  // `range`, in tree and offset order.
  HeapVector<MarkerOnNode> MarkersIntersectingRange(
      const EphemeralRange& range,
      DocumentMarkerTypes types) const;
  // Removes the markers of `types` that share a character with `range`.
  void RemoveMarkersInRange(const EphemeralRange& range,
                            DocumentMarkerTypes types);
  // The markers of one node, in offset order.
  HeapVector<Member<DocumentMarker>> MarkersFor(const Text& node) const;
  // Every marker of the document.
  size_t MarkerCount() const;

  // `old_length` characters at `offset` of `node` became `new_length`
  // others: markers after them move, markers that touched them go.
  void DidReplaceText(const Text& node,
                      unsigned offset,
                      unsigned old_length,
                      unsigned new_length);

  void Trace(Visitor* visitor) const override;

 private:
  struct NodeMarkers {
    Member<Text> node;
    HeapVector<Member<DocumentMarker>> markers;
    void Trace(Visitor* visitor) const {
      visitor->Trace(node);
      visitor->Trace(markers);
    }
  };
  NodeMarkers* Find(const Text& node);
  const NodeMarkers* Find(const Text& node) const;
  template <typename F>
  void ForEachTextInRange(const EphemeralRange& range, F f) const;

  HeapVector<NodeMarkers> nodes_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_MARKERS_DOCUMENT_MARKER_CONTROLLER_H_
