/*
 * Keeps the frame tree and spreads user activation through it. A frame links itself to its parent,
 * or to the page as main frame, on construction, and Detach undoes the parent link from the
 * parent's side. Activation travels only upwards, while consumption starts at the root and reaches
 * siblings as well.
 */
#include "third_party/blink/renderer/core/frame/frame.h"

#include <algorithm>
#include <vector>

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
  // Each child's Detach erases it from its parent's children_. Emptying that list first keeps the
  // loop from iterating over a vector that is being changed.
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

void Frame::NotifyUserActivationInFrameTree() {
  for (Frame* frame = this; frame; frame = frame->Parent())
    frame->user_activation_state_.Activate();
}

bool Frame::ConsumeTransientUserActivationInFrameTree() {
  // A frame without an activation of its own uses up nobody else's.
  if (!HasTransientUserActivation())
    return false;
  Frame* root = this;
  while (root->Parent())
    root = root->Parent();
  // An explicit stack replaces recursion; the visiting order doesn't matter, as every frame gets
  // the same call.
  std::vector<Frame*> pending = {root};
  while (!pending.empty()) {
    Frame* frame = pending.back();
    pending.pop_back();
    frame->user_activation_state_.ConsumeIfActive();
    for (Frame* child : frame->children_)
      pending.push_back(child);
  }
  return true;
}

void Frame::Trace(Visitor* visitor) const {
  visitor->Trace(page_);
  visitor->Trace(parent_);
  visitor->Trace(children_);
}

}  // namespace blink
