/*
 * Ties an object to one sequence through a TokenBinding that reads its token from
 * CurrentSequenceToken.
 */
#include "base/sequence_checker.h"

namespace base {

SequenceCheckerImpl::SequenceCheckerImpl()
    : binding_(&internal::CurrentSequenceToken) {}

SequenceCheckerImpl::SequenceCheckerImpl(SequenceCheckerImpl&& other) = default;

SequenceCheckerImpl& SequenceCheckerImpl::operator=(
    SequenceCheckerImpl&& other) {
  // The object moved into must belong to this sequence already.
  DCHECK(CalledOnValidSequence());
  // Replaces even a binding the check above has just made; an unbound source leaves this object
  // unbound too.
  binding_ = std::move(other.binding_);
  return *this;
}

SequenceCheckerImpl::~SequenceCheckerImpl() = default;

bool SequenceCheckerImpl::CalledOnValidSequence() const {
  return binding_.BindOrMatch();
}

void SequenceCheckerImpl::DetachFromSequence() {
  binding_.Detach();
}

}  // namespace base
