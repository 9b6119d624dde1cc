#ifndef BASE_SYNCHRONIZATION_LOCK_H_
#define BASE_SYNCHRONIZATION_LOCK_H_

#include <atomic>

#include "base/check.h"
#include "base/threading/platform_thread.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace base {

// A non-recursive mutual-exclusion lock. A thread must not acquire a lock it
// already holds. Where debug checks are on, the lock remembers the thread
// that holds it: acquiring it again on that thread, releasing it elsewhere
// and AssertAcquired without holding it fail a DCHECK.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() {
#if DCHECK_IS_ON()
    DCHECK(owner_.load(std::memory_order_relaxed) == kInvalidThreadId)
        << "a lock was destroyed while held";
#endif
#if !defined(_WIN32)
    pthread_mutex_destroy(&lock_);
#endif
  }

  void Acquire() {
#if DCHECK_IS_ON()
    DCHECK(!HeldByCurrentThread()) << "a lock was acquired twice";
#endif
#if defined(_WIN32)
    ::AcquireSRWLockExclusive(&lock_);
#else
    pthread_mutex_lock(&lock_);
#endif
    MarkHeld();
  }
  void Release() {
    MarkReleased();
#if defined(_WIN32)
    ::ReleaseSRWLockExclusive(&lock_);
#else
    pthread_mutex_unlock(&lock_);
#endif
  }
  // Acquires the lock if no one holds it, without waiting.
  bool Try() {
#if defined(_WIN32)
    const bool acquired = ::TryAcquireSRWLockExclusive(&lock_) != 0;
#else
    const bool acquired = pthread_mutex_trylock(&lock_) == 0;
#endif
    if (acquired)
      MarkHeld();
    return acquired;
  }

  // Fails a DCHECK unless the calling thread holds the lock.
  void AssertAcquired() const {
#if DCHECK_IS_ON()
    DCHECK(HeldByCurrentThread()) << "the lock is not held by this thread";
#endif
  }

 private:
#if DCHECK_IS_ON()
  bool HeldByCurrentThread() const {
    return owner_.load(std::memory_order_relaxed) ==
           PlatformThread::CurrentId();
  }
  void MarkHeld() {
    owner_.store(PlatformThread::CurrentId(), std::memory_order_relaxed);
  }
  void MarkReleased() {
    DCHECK(HeldByCurrentThread()) << "a lock was released by another thread";
    owner_.store(kInvalidThreadId, std::memory_order_relaxed);
  }

  // The thread that holds the lock; written only by that thread.
  std::atomic<PlatformThreadId> owner_{kInvalidThreadId};
#else
  void MarkHeld() {}
  void MarkReleased() {}
#endif

#if defined(_WIN32)
  SRWLOCK lock_ = SRWLOCK_INIT;
#else
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

// Holds `lock` for its own lifetime.
class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  ~AutoLock() { lock_.Release(); }

 private:
  Lock& lock_;
};

// Releases a held `lock` for its own lifetime and takes it back after.
class AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) : lock_(lock) { lock_.Release(); }
  AutoUnlock(const AutoUnlock&) = delete;
  AutoUnlock& operator=(const AutoUnlock&) = delete;
  ~AutoUnlock() { lock_.Acquire(); }

 private:
  Lock& lock_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_LOCK_H_
