#ifndef BASE_WIN_SCOPED_HANDLE_H_
#define BASE_WIN_SCOPED_HANDLE_H_

#include <windows.h>

namespace base::win {

// Owns a kernel object HANDLE and closes it when it goes. Both null and
// INVALID_HANDLE_VALUE count as no handle, and are held as null.
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle);
  ScopedHandle(ScopedHandle&& other) noexcept;
  ScopedHandle& operator=(ScopedHandle&& other) noexcept;
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle();

  bool IsValid() const { return handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

  // Closes the handle held, if any, and takes ownership of `handle`.
  void Set(HANDLE handle);
  // Gives up ownership without closing; returns null if none was held.
  [[nodiscard]] HANDLE Take();
  void Close();

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace base::win

#endif  // BASE_WIN_SCOPED_HANDLE_H_
