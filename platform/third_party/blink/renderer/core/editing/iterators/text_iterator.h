#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_ITERATORS_TEXT_ITERATOR_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_ITERATORS_TEXT_ITERATOR_H_

#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

namespace blink {

class Node;

// The text of `range` as the editing code sees it: the characters of its
// text nodes, one U+FFFC for each replaced element (an image, a video, an
// embedded frame), whose contents are skipped, and a line feed for each
// <br>. Other elements add nothing. A null range gives the empty string.
String PlainText(const EphemeralRange& range);

// The length of PlainText(range).
int TextLength(const EphemeralRange& range);

// Offsets into the plain text of the contents of `scope` and back.
// TextOffsetOf counts the plain text between the start of `scope` and
// `position`, which lies inside it. PositionAtTextOffset gives a position
// whose text offset is `offset` (clamped to the scope's text): after the
// character before it when that is a text character, else in front of the
// unit at `offset`, else at the end of `scope`.
int TextOffsetOf(const Node& scope, const Position& position);
Position PositionAtTextOffset(const Node& scope, int offset);
// PositionAtTextOffset for each of `offsets` (ascending), in one walk of
// the text.
Vector<Position> PositionsAtTextOffsets(const Node& scope,
                                        const Vector<int>& offsets);
// The range of text offsets [start, end) of `scope`.
EphemeralRange RangeOfTextOffsets(const Node& scope, int start, int end);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_ITERATORS_TEXT_ITERATOR_H_
