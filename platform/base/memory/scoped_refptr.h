/*
 * Owns one reference on the object it points to: taking a raw pointer or copying calls AddRef(),
 * moving transfers the reference without touching the count, and destruction calls Release(). A
 * null pointer is allowed and leads to neither call.
 */
#ifndef BASE_MEMORY_SCOPED_REFPTR_H_
#define BASE_MEMORY_SCOPED_REFPTR_H_

#include <cstddef>
#include <utility>

// A pointer that holds a reference on an object with AddRef/Release.
template <typename T>
class scoped_refptr {
 public:
  constexpr scoped_refptr() = default;
  constexpr scoped_refptr(std::nullptr_t) {}
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_)
      ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : scoped_refptr(r.get()) {}
  scoped_refptr(scoped_refptr&& r) noexcept
      : ptr_(std::exchange(r.ptr_, nullptr)) {}
  template <typename U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release()) {}
  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  // The by-value parameter already holds its own reference; after the swap it releases the old
  // object, so self-assignment cannot drop the last reference.
  scoped_refptr& operator=(scoped_refptr r) noexcept {
    std::swap(ptr_, r.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // The member is already null when the temporary's destructor calls Release().
  void reset() { scoped_refptr().swap(*this); }
  void swap(scoped_refptr& r) noexcept { std::swap(ptr_, r.ptr_); }
  // The caller takes over the reference; wrapping the pointer again would add a second one.
  [[nodiscard]] T* release() { return std::exchange(ptr_, nullptr); }

  friend bool operator==(const scoped_refptr& a, const scoped_refptr& b) {
    return a.ptr_ == b.ptr_;
  }
  friend bool operator==(const scoped_refptr& a, std::nullptr_t) {
    return a.ptr_ == nullptr;
  }

 private:
  T* ptr_ = nullptr;
};

namespace base {

template <typename T>
scoped_refptr<T> WrapRefCounted(T* t) {
  return scoped_refptr<T>(t);
}

template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  // With a count that starts at 0, as in RefCountedThreadSafe, the new object is returned with one
  // reference.
  return scoped_refptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace base

#endif  // BASE_MEMORY_SCOPED_REFPTR_H_
