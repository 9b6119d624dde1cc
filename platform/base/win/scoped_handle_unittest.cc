/*
 * Follows real event handles through set, move, take and close, and asks Windows after each step
 * whether the raw value is still open. The raw values are kept outside the wrappers so that they
 * can be queried once the owner is gone.
 */
#include "base/win/scoped_handle.h"

#include <windows.h>

#include <utility>

#include "gtest/gtest.h"

namespace base::win {
namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  // The call fails on a closed handle, which is how a close is observed.
  return ::GetHandleInformation(handle, &flags) != 0;
}

HANDLE NewEvent() {
  return ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TEST(ScopedHandleTest, NullAndInvalidValueAreNotHandles) {
  EXPECT_FALSE(ScopedHandle().IsValid());
  EXPECT_FALSE(ScopedHandle(nullptr).IsValid());
  ScopedHandle invalid(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(nullptr, invalid.Get());
  EXPECT_EQ(nullptr, invalid.Take());
}

TEST(ScopedHandleTest, ClosesWhatItOwnsExactlyOnce) {
  HANDLE first = NewEvent();
  HANDLE second = NewEvent();
  ASSERT_TRUE(IsOpen(first));
  ASSERT_TRUE(IsOpen(second));
  {
    ScopedHandle handle(first);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(first, handle.Get());

    // Setting the same handle again keeps it open.
    handle.Set(first);
    EXPECT_TRUE(IsOpen(first));

    handle.Set(second);
    // Checked before another event is created, since Windows may hand out a closed value again.
    EXPECT_FALSE(IsOpen(first));

    ScopedHandle moved(std::move(handle));
    // Reading a moved-from wrapper is deliberate: the move leaves it null.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(second, moved.Get());

    ScopedHandle assigned(NewEvent());
    HANDLE third = assigned.Get();
    assigned = std::move(moved);
    EXPECT_FALSE(IsOpen(third));
    EXPECT_EQ(second, assigned.Get());
    EXPECT_TRUE(IsOpen(second));
  }
  EXPECT_FALSE(IsOpen(second));

  HANDLE kept = NewEvent();
  {
    ScopedHandle handle(kept);
    EXPECT_EQ(kept, handle.Take());
    EXPECT_FALSE(handle.IsValid());
  }
  EXPECT_TRUE(IsOpen(kept));
  // Take left the test owning `kept`, so a new wrapper has to close it.
  ScopedHandle closer(kept);
  closer.Close();
  EXPECT_FALSE(closer.IsValid());
  EXPECT_FALSE(IsOpen(kept));
}

}  // namespace
}  // namespace base::win
