/*
 * Maps between DOM positions and offsets in the plain text that editing code works with.
 * ElementUnit decides which elements count as one character, and both PlainText and ForEachUnit
 * rely on it, so the text and the offsets into it stay in step. TextOffsetOf measures the plain
 * text up to a position, while PositionAtTextOffset and PositionsAtTextOffsets go the other way by
 * counting units. Nothing is cached, so positions have to be computed again once the tree changes.
 */
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"

#include <algorithm>
#include <string>

#include "base/check.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"

namespace blink {

namespace {

// What an element adds to the text by itself, or 0.
char16_t ElementUnit(const Element& element) {
  if (element.IsReplaced())
    return WTF::kObjectReplacementCharacter;
  if (element.HasTagName("br"))
    return u'\n';
  return 0;
}

const Node* RootOf(const Node* node) {
  while (node->parentNode())
    node = node->parentNode();
  return node;
}

// Calls `unit(position, character)` for each unit of the contents of
// `scope` in order, until it returns false.
template <typename F>
void ForEachUnit(const Node& scope, F unit) {
  const Node* node = scope.firstChild();
  while (node) {
    if (const Text* text = ToTextOrNull(const_cast<Node*>(node))) {
      std::u16string_view data = text->data().View();
      for (size_t i = 0; i < data.size(); ++i) {
        if (!unit(Position(text, static_cast<int>(i)), data[i]))
          return;
      }
      node = node->NextSkippingChildren(&scope);
      continue;
    }
    if (const Element* element = ToElementOrNull(node)) {
      if (char16_t c = ElementUnit(*element)) {
        if (!unit(Position::BeforeNode(*element), c))
          return;
        // The element already stood for one unit; NextInTreeOrder would go into its children and
        // count them too.
        node = node->NextSkippingChildren(&scope);
        continue;
      }
    }
    node = node->NextInTreeOrder(&scope);
  }
}

}  // namespace

String PlainText(const EphemeralRange& range) {
  if (range.IsNull())
    return String(u"");
  const Position& start = range.StartPosition();
  const Position& end = range.EndPosition();
  std::u16string out;
  // The walk covers the whole tree and not just the range, so its cost grows with the document.
  const Node* root = RootOf(start.AnchorNode());
  const Node* node = root->firstChild();
  while (node) {
    if (const Text* text = ToTextOrNull(const_cast<Node*>(node))) {
      int length = static_cast<int>(text->length());
      int low = 0;
      int high = length;
      // A text node that holds neither end is wholly in or wholly out. One that holds both is cut
      // on both sides: "hello" with ends 1 and 3 gives substr(1, 2), which is "el".
      if (start.AnchorNode() == node)
        low = start.OffsetInContainerNode();
      else if (ComparePositions(start, Position(text, 0)) > 0)
        low = length;
      if (end.AnchorNode() == node)
        high = end.OffsetInContainerNode();
      else if (ComparePositions(end, Position(text, 0)) <= 0)
        high = 0;
      if (low < high)
        out += text->data().View().substr(low, high - low);
      node = node->NextSkippingChildren(root);
      continue;
    }
    if (const Element* element = ToElementOrNull(node)) {
      if (char16_t c = ElementUnit(*element)) {
        Position before = Position::BeforeNode(*element);
        // Half open like the text: an element right at the start counts, one right at the end does
        // not.
        if (ComparePositions(start, before) <= 0 &&
            ComparePositions(before, end) < 0) {
          out.push_back(c);
        }
        node = node->NextSkippingChildren(root);
        continue;
      }
    }
    node = node->NextInTreeOrder(root);
  }
  return String(out);
}

int TextLength(const EphemeralRange& range) {
  return static_cast<int>(PlainText(range).length());
}

int TextOffsetOf(const Node& scope, const Position& position) {
  return TextLength(
      EphemeralRange(Position::FirstPositionInNode(scope), position));
}

Position PositionAtTextOffset(const Node& scope, int offset) {
  offset = std::max(offset, 0);
  Position result;
  Position previous;
  bool previous_is_text = false;
  int count = 0;
  ForEachUnit(scope, [&](const Position& position, char16_t) {
    // For "ab", a br element and "cd", offset 2 is reached at the br and gives the end of "ab",
    // while offset 3 is reached at "c", after a unit that is not text, and gives the start of
    // "cd".
    if (count == offset) {
      result = previous_is_text ? Position(previous.AnchorNode(),
                                           previous.OffsetInContainerNode() + 1)
                                : position;
      return false;
    }
    previous = position;
    previous_is_text = position.AnchorNode()->IsTextNode();
    ++count;
    return true;
  });
  if (!result.IsNull())
    return result;
  // The walk ran out first: in "ab", br, "cd" the offsets 5 and 9 both give the end of "cd".
  if (previous_is_text && offset > 0) {
    return Position(previous.AnchorNode(),
                    previous.OffsetInContainerNode() + 1);
  }
  return Position::LastPositionInNode(scope);
}

Vector<Position> PositionsAtTextOffsets(const Node& scope,
                                        const Vector<int>& offsets) {
  DCHECK(std::is_sorted(offsets.begin(), offsets.end()));
  DCHECK(offsets.empty() || offsets.front() >= 0);
  Vector<Position> out;
  out.reserve(offsets.size());
  Position previous;
  bool previous_is_text = false;
  int count = 0;
  size_t next = 0;
  // Has to keep to the rule in PositionAtTextOffset, since both must give the same position for an
  // offset.
  auto at_count = [&](const Position& position) {
    return previous_is_text ? Position(previous.AnchorNode(),
                                       previous.OffsetInContainerNode() + 1)
                            : position;
  };
  ForEachUnit(scope, [&](const Position& position, char16_t) {
    // A loop, because equal offsets are answered at the same unit: with 2, 2 and 3, both twos are
    // pushed at count 2.
    while (next < offsets.size() && offsets[next] <= count) {
      out.push_back(at_count(position));
      ++next;
    }
    if (next == offsets.size())
      return false;
    previous = position;
    previous_is_text = position.AnchorNode()->IsTextNode();
    ++count;
    return true;
  });
  // Offsets at or past the end of the text.
  while (next < offsets.size()) {
    const int offset = offsets[next++];
    if (previous_is_text && offset > 0) {
      out.push_back(Position(previous.AnchorNode(),
                             previous.OffsetInContainerNode() + 1));
    } else {
      out.push_back(Position::LastPositionInNode(scope));
    }
  }
  return out;
}

EphemeralRange RangeOfTextOffsets(const Node& scope, int start, int end) {
  start = std::max(start, 0);
  // An end before the start, such as (5, 2), becomes a collapsed range at 5, which keeps the order
  // EphemeralRange checks for.
  end = std::max(end, start);
  return EphemeralRange(PositionAtTextOffset(scope, start),
                        PositionAtTextOffset(scope, end));
}

}  // namespace blink
