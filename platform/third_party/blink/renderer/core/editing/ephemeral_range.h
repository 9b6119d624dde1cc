#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EPHEMERAL_RANGE_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EPHEMERAL_RANGE_H_

#include "third_party/blink/renderer/core/editing/position.h"

namespace blink {

// A range between two positions of one tree, start not after end. Valid
// only while the tree does not change.
class EphemeralRange {
  DISALLOW_NEW();

 public:
  EphemeralRange() = default;
  EphemeralRange(const Position& start, const Position& end);
  explicit EphemeralRange(const Position& collapsed)
      : EphemeralRange(collapsed, collapsed) {}
  // The contents of `node`.
  static EphemeralRange RangeOfContents(const Node& node);

  bool IsNull() const { return start_.IsNull(); }
  bool IsCollapsed() const { return start_ == end_; }
  const Position& StartPosition() const { return start_; }
  const Position& EndPosition() const { return end_; }

  void Trace(Visitor* visitor) const {
    visitor->Trace(start_);
    visitor->Trace(end_);
  }

 private:
  Position start_;
  Position end_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_EPHEMERAL_RANGE_H_
