#include "base/sequence_checker.h"

#include "base/sequence_token.h"

namespace base {

SequenceCheckerImpl::SequenceCheckerImpl()
    : sequence_token_(internal::CurrentSequenceToken()) {}

SequenceCheckerImpl::SequenceCheckerImpl(SequenceCheckerImpl&& other)
    : sequence_token_(other.sequence_token_.exchange(0)) {}

SequenceCheckerImpl& SequenceCheckerImpl::operator=(
    SequenceCheckerImpl&& other) {
  // The object moved into must belong to this sequence already.
  DCHECK(CalledOnValidSequence());
  sequence_token_.store(other.sequence_token_.exchange(0));
  return *this;
}

SequenceCheckerImpl::~SequenceCheckerImpl() = default;

bool SequenceCheckerImpl::CalledOnValidSequence() const {
  const uint64_t current = internal::CurrentSequenceToken();
  uint64_t bound = 0;
  if (sequence_token_.compare_exchange_strong(bound, current))
    return true;
  return bound == current;
}

void SequenceCheckerImpl::DetachFromSequence() {
  sequence_token_.store(0);
}

}  // namespace base
