#ifndef BASE_MEMORY_WEAK_PTR_H_
#define BASE_MEMORY_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

namespace base {

namespace internal {

// The validity flag shared by a factory and the weak pointers it handed out.
// Pointers are dereferenced only on the owner's sequence; the flag is atomic
// so that a pointer may be copied or destroyed elsewhere.
struct WeakFlag {
  std::atomic<bool> valid{true};
};

class WeakReference {
 public:
  WeakReference() = default;
  explicit WeakReference(std::shared_ptr<WeakFlag> flag)
      : flag_(std::move(flag)) {}
  bool IsValid() const {
    return flag_ && flag_->valid.load(std::memory_order_acquire);
  }
  void Reset() { flag_.reset(); }

 private:
  std::shared_ptr<WeakFlag> flag_;
};

class WeakReferenceOwner {
 public:
  WeakReferenceOwner() = default;
  WeakReferenceOwner(const WeakReferenceOwner&) = delete;
  WeakReferenceOwner& operator=(const WeakReferenceOwner&) = delete;
  ~WeakReferenceOwner() { Invalidate(); }

  WeakReference GetRef() const {
    if (!flag_)
      flag_ = std::make_shared<WeakFlag>();
    return WeakReference(flag_);
  }
  bool HasRefs() const { return flag_ && flag_.use_count() > 1; }
  void Invalidate() {
    if (flag_) {
      flag_->valid.store(false, std::memory_order_release);
      flag_.reset();
    }
  }

 private:
  mutable std::shared_ptr<WeakFlag> flag_;
};

}  // namespace internal

// A pointer that becomes null once its factory invalidates it or is
// destroyed.
template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  template <typename U>
  WeakPtr(const WeakPtr<U>& other) : ref_(other.ref_), ptr_(other.ptr_) {}
  template <typename U>
  WeakPtr(WeakPtr<U>&& other)
      : ref_(std::move(other.ref_)), ptr_(std::exchange(other.ptr_, nullptr)) {}

  T* get() const { return ref_.IsValid() ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ref_.Reset();
    ptr_ = nullptr;
  }
  // True while the pointer may still be valid; false once it is known not
  // to be. Unlike get(), it may be asked from any sequence.
  bool MaybeValid() const { return ref_.IsValid(); }

 private:
  template <typename U>
  friend class WeakPtr;
  template <typename U>
  friend class WeakPtrFactory;

  WeakPtr(internal::WeakReference ref, T* ptr)
      : ref_(std::move(ref)), ptr_(ptr) {}

  internal::WeakReference ref_;
  T* ptr_ = nullptr;
};

template <typename T>
bool operator==(const WeakPtr<T>& p, std::nullptr_t) {
  return !p;
}

// Hands out weak pointers to one object. Declare it as the owner's last
// member so that it is destroyed, and the pointers invalidated, first.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() = default;

  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(owner_.GetRef(), ptr_); }
  void InvalidateWeakPtrs() { owner_.Invalidate(); }
  bool HasWeakPtrs() const { return owner_.HasRefs(); }

 private:
  internal::WeakReferenceOwner owner_;
  T* ptr_;
};

}  // namespace base

#endif  // BASE_MEMORY_WEAK_PTR_H_
