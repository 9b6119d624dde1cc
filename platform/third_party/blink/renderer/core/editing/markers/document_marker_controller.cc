/*
 * Keeps a document's markers as one list per text node, with offsets counted inside that node.
 * Adding, finding and removing by range all go through ForEachTextInRange, which splits the range
 * into a piece for each text node, and Find gets the list of a node. The offsets do not follow the
 * text by themselves: code that changes a node's string has to call DidReplaceText, as
 * ApplyTextEdit does.
 */
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"

#include <algorithm>

#include "third_party/blink/renderer/core/dom/text.h"

namespace blink {

DocumentMarkerController::DocumentMarkerController() = default;
DocumentMarkerController::~DocumentMarkerController() = default;

DocumentMarkerController::NodeMarkers* DocumentMarkerController::Find(
    const Text& node) {
  // AddMarker makes an entry only when this search fails, so a node has at most one.
  for (NodeMarkers& entry : nodes_) {
    if (entry.node.Get() == &node)
      return &entry;
  }
  return nullptr;
}

const DocumentMarkerController::NodeMarkers* DocumentMarkerController::Find(
    const Text& node) const {
  return const_cast<DocumentMarkerController*>(this)->Find(node);
}

// Calls f(text, begin, end) for the characters [begin, end) of each text
// node that `range` covers, in tree order.
template <typename F>
void DocumentMarkerController::ForEachTextInRange(const EphemeralRange& range,
                                                  F f) const {
  if (range.IsNull() || range.IsCollapsed())
    return;
  const Position& start = range.StartPosition();
  const Position& end = range.EndPosition();
  // NextInTreeOrder gets no limit, so the walk can leave the subtree of the start's anchor and
  // goes on until a return below or the end of the tree.
  for (Node* node = start.AnchorNode(); node; node = node->NextInTreeOrder()) {
    Text* text = ToTextOrNull(node);
    if (!text)
      continue;
    const Position first(text, 0);
    unsigned begin = 0;
    // When start is anchored in an element, text nodes in front of it may still be visited; their
    // begin becomes the full length, which leaves nothing to report.
    if (node == start.AnchorNode())
      begin = static_cast<unsigned>(start.OffsetInContainerNode());
    else if (ComparePositions(start, first) > 0)
      begin = text->length();
    unsigned finish = text->length();
    if (node == end.AnchorNode())
      finish = static_cast<unsigned>(end.OffsetInContainerNode());
    else if (ComparePositions(end, first) <= 0)
      return;
    if (begin < finish)
      f(*text, begin, finish);
    if (node == end.AnchorNode())
      return;
  }
}

void DocumentMarkerController::AddSpellingMarker(const EphemeralRange& range,
                                                 const String& description) {
  AddMarker(DocumentMarker::kSpelling, range, description);
}

void DocumentMarkerController::AddGrammarMarker(const EphemeralRange& range,
                                                const String& description) {
  AddMarker(DocumentMarker::kGrammar, range, description);
}

void DocumentMarkerController::AddMarker(DocumentMarker::MarkerType type,
                                         const EphemeralRange& range,
                                         const String& description) {
  ForEachTextInRange(range, [&](Text& text, unsigned begin, unsigned end) {
    NodeMarkers* entry = Find(text);
    if (!entry) {
      nodes_.push_back(NodeMarkers{&text, {}});
      // Taken after push_back, which may move the entries in memory.
      entry = &nodes_.back();
    }
    auto* marker =
        MakeGarbageCollected<DocumentMarker>(type, begin, end, description);
    // A marker goes behind those with the same start: with starts 2, 5 and 8, a new 5 lands
    // between 5 and 8.
    auto at =
        std::upper_bound(entry->markers.begin(), entry->markers.end(), begin,
                         [](unsigned offset, const Member<DocumentMarker>& m) {
                           return offset < m->StartOffset();
                         });
    entry->markers.insert(at, marker);
  });
}

HeapVector<MarkerOnNode> DocumentMarkerController::MarkersIntersectingRange(
    const EphemeralRange& range,
    DocumentMarkerTypes types) const {
  HeapVector<MarkerOnNode> out;
  ForEachTextInRange(range, [&](Text& text, unsigned begin, unsigned end) {
    const NodeMarkers* entry = Find(text);
    if (!entry)
      return;
    for (const Member<DocumentMarker>& marker : entry->markers) {
      // Both tests are strict, so a marker over [2, 5) does not meet a range over [5, 8).
      if (types.Contains(marker->GetType()) && marker->StartOffset() < end &&
          marker->EndOffset() > begin) {
        out.push_back({&text, marker});
      }
    }
  });
  return out;
}

void DocumentMarkerController::RemoveMarkersInRange(const EphemeralRange& range,
                                                    DocumentMarkerTypes types) {
  ForEachTextInRange(range, [&](Text& text, unsigned begin, unsigned end) {
    NodeMarkers* entry = Find(text);
    if (!entry)
      return;
    std::erase_if(entry->markers, [&](const Member<DocumentMarker>& marker) {
      return types.Contains(marker->GetType()) && marker->StartOffset() < end &&
             marker->EndOffset() > begin;
    });
  });
}

HeapVector<Member<DocumentMarker>> DocumentMarkerController::MarkersFor(
    const Text& node) const {
  const NodeMarkers* entry = Find(node);
  // The list is a copy, but it points at the same markers, whose offsets go on moving with later
  // edits.
  return entry ? entry->markers : HeapVector<Member<DocumentMarker>>();
}

size_t DocumentMarkerController::MarkerCount() const {
  size_t count = 0;
  for (const NodeMarkers& entry : nodes_)
    count += entry.markers.size();
  return count;
}

void DocumentMarkerController::DidReplaceText(const Text& node,
                                              unsigned offset,
                                              unsigned old_length,
                                              unsigned new_length) {
  NodeMarkers* entry = Find(node);
  if (!entry)
    return;
  const unsigned old_end = offset + old_length;
  // An insertion at 3 drops a marker over [1, 5) but keeps [1, 3) and [3, 5); replacing [2, 4)
  // drops [3, 6) and keeps [4, 6).
  std::erase_if(entry->markers, [&](const Member<DocumentMarker>& marker) {
    // A marker the change touches (or one the insertion point splits) no
    // longer marks what it marked.
    if (old_length == 0)
      return marker->StartOffset() < offset && marker->EndOffset() > offset;
    return marker->StartOffset() < old_end && marker->EndOffset() > offset;
  });
  for (const Member<DocumentMarker>& marker : entry->markers) {
    // What is left lies wholly before or after the change. With 2 characters at offset 2 replaced
    // by 5, [4, 6) becomes [7, 9). The start is at least old_length here, so the unsigned
    // subtraction does not wrap.
    if (marker->StartOffset() >= old_end) {
      marker->SetOffsets(marker->StartOffset() - old_length + new_length,
                         marker->EndOffset() - old_length + new_length);
    }
  }
}

void DocumentMarkerController::Trace(Visitor* visitor) const {
  for (const NodeMarkers& entry : nodes_)
    entry.Trace(visitor);
}

}  // namespace blink
