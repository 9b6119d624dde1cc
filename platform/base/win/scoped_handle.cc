/*
 * Every handle stored after construction or assignment passes through Set, except in the move
 * constructor. Both moves empty their source with Take, so two wrappers never end up holding one
 * handle.
 */
#include "base/win/scoped_handle.h"

#include <utility>

namespace base::win {

namespace {

bool IsHandleValid(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

ScopedHandle::ScopedHandle(HANDLE handle) {
  Set(handle);
}

ScopedHandle::ScopedHandle(ScopedHandle&& other) noexcept
    : handle_(other.Take()) {}

ScopedHandle& ScopedHandle::operator=(ScopedHandle&& other) noexcept {
  if (this != &other)
    Set(other.Take());
  return *this;
}

ScopedHandle::~ScopedHandle() {
  Close();
}

void ScopedHandle::Set(HANDLE handle) {
  // Otherwise setting the held handle again would close it and keep the dead value.
  if (handle == handle_)
    return;
  Close();
  if (IsHandleValid(handle))
    handle_ = handle;
}

HANDLE ScopedHandle::Take() {
  return std::exchange(handle_, nullptr);
}

void ScopedHandle::Close() {
  if (!handle_)
    return;
  ::CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace base::win
