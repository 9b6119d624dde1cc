#include "base/threading/thread_checker.h"

#include "base/sequence_token.h"

namespace base {

ThreadCheckerImpl::ThreadCheckerImpl()
    : thread_token_(internal::CurrentThreadToken()) {}

ThreadCheckerImpl::ThreadCheckerImpl(ThreadCheckerImpl&& other)
    : thread_token_(other.thread_token_.exchange(0)) {}

ThreadCheckerImpl& ThreadCheckerImpl::operator=(ThreadCheckerImpl&& other) {
  DCHECK(CalledOnValidThread());
  thread_token_.store(other.thread_token_.exchange(0));
  return *this;
}

ThreadCheckerImpl::~ThreadCheckerImpl() = default;

bool ThreadCheckerImpl::CalledOnValidThread() const {
  const uint64_t current = internal::CurrentThreadToken();
  uint64_t bound = 0;
  if (thread_token_.compare_exchange_strong(bound, current))
    return true;
  return bound == current;
}

void ThreadCheckerImpl::DetachFromThread() {
  thread_token_.store(0);
}

}  // namespace base
