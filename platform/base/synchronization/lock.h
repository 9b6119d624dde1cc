#ifndef BASE_SYNCHRONIZATION_LOCK_H_
#define BASE_SYNCHRONIZATION_LOCK_H_

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace base {

// A non-recursive mutual-exclusion lock. A thread must not acquire a lock it
// already holds.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
#if defined(_WIN32)
  ~Lock() = default;

  void Acquire() {
    ::AcquireSRWLockExclusive(&lock_);
  }
  void Release() {
    ::ReleaseSRWLockExclusive(&lock_);
  }
  // Acquires the lock if no one holds it, without waiting.
  bool Try() {
    return ::TryAcquireSRWLockExclusive(&lock_) != 0;
  }
#else
  ~Lock() {
    pthread_mutex_destroy(&lock_);
  }

  void Acquire() {
    pthread_mutex_lock(&lock_);
  }
  void Release() {
    pthread_mutex_unlock(&lock_);
  }
  bool Try() {
    return pthread_mutex_trylock(&lock_) == 0;
  }
#endif

  // Kept for the callers that state their locking; it checks nothing.
  void AssertAcquired() const {}

 private:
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
