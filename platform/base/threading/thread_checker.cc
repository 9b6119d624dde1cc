/*
 * Ties a checker to one thread through a token binding, which checks match against and detaching
 * clears.
 */
#include "base/threading/thread_checker.h"

namespace base {

ThreadCheckerImpl::ThreadCheckerImpl()
    : binding_(&internal::CurrentThreadToken) {}

ThreadCheckerImpl::ThreadCheckerImpl(ThreadCheckerImpl&& other) = default;

ThreadCheckerImpl& ThreadCheckerImpl::operator=(ThreadCheckerImpl&& other) {
  // Checked before the old binding is replaced; an unbound target binds here and passes.
  DCHECK(CalledOnValidThread());
  binding_ = std::move(other.binding_);
  return *this;
}

ThreadCheckerImpl::~ThreadCheckerImpl() = default;

bool ThreadCheckerImpl::CalledOnValidThread() const {
  return binding_.BindOrMatch();
}

void ThreadCheckerImpl::DetachFromThread() {
  binding_.Detach();
}

}  // namespace base
