/*
 * Builds ranges and, where DCHECKs are on, verifies that the ends are both null or both set and
 * that start does not follow end.
 */
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"

#include "base/check.h"

namespace blink {

EphemeralRange::EphemeralRange(const Position& start, const Position& end)
    : start_(start), end_(end) {
  DCHECK_EQ(start.IsNull(), end.IsNull());
  DCHECK(start.IsNull() || ComparePositions(start, end) <= 0);
}

// static
EphemeralRange EphemeralRange::RangeOfContents(const Node& node) {
  return EphemeralRange(Position::FirstPositionInNode(node),
                        Position::LastPositionInNode(node));
}

}  // namespace blink
