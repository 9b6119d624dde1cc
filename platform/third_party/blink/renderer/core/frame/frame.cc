#include "third_party/blink/renderer/core/frame/frame.h"

#include <algorithm>

#include "third_party/blink/renderer/core/page/page.h"

namespace blink {

Frame::Frame(Page& page, Frame* parent) : page_(&page), parent_(parent) {
  if (parent)
    parent->children_.push_back(this);
  else
    page.SetMainFrame(this);
}

Frame::~Frame() = default;

void Frame::Detach() {
  if (detached_)
    return;
  detached_ = true;
  HeapVector<Member<Frame>> children;
  children.swap(children_);
  for (Frame* child : children)
    child->Detach();
  if (Frame* parent = parent_.Get()) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this),
                   siblings.end());
  }
  page_ = nullptr;
}

void Frame::Trace(Visitor* visitor) const {
  visitor->Trace(page_);
  visitor->Trace(parent_);
  visitor->Trace(children_);
}

}  // namespace blink
