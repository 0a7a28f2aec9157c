// Lock annotations for clang's -Wthread-safety (the clang build turns the warning on; with
// other compilers they expand to nothing), and the two lock types that carry them.
//
// Annotate a lock's data with KLV_GUARDED_BY(lock) and a function that expects the lock
// held with KLV_REQUIRES(lock); take the lock with klv::LockGuard. std::mutex itself
// carries no annotations in libstdc++, hence the thin klv::Mutex around it.
#pragma once

#include <mutex>

#if defined(__clang__)
#define KLV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KLV_THREAD_ANNOTATION(x)
#endif

#define KLV_CAPABILITY(x) KLV_THREAD_ANNOTATION(capability(x))
#define KLV_SCOPED_CAPABILITY KLV_THREAD_ANNOTATION(scoped_lockable)
#define KLV_GUARDED_BY(x) KLV_THREAD_ANNOTATION(guarded_by(x))
#define KLV_PT_GUARDED_BY(x) KLV_THREAD_ANNOTATION(pt_guarded_by(x))
#define KLV_REQUIRES(...) KLV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define KLV_EXCLUDES(...) KLV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define KLV_ACQUIRE(...) KLV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define KLV_RELEASE(...) KLV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define KLV_TRY_ACQUIRE(...) KLV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define KLV_RETURN_CAPABILITY(x) KLV_THREAD_ANNOTATION(lock_returned(x))
#define KLV_NO_THREAD_SAFETY_ANALYSIS KLV_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace klv {

// A std::mutex the analysis knows about. Works with std::unique_lock and
// std::condition_variable_any as well as with klv::LockGuard.
class KLV_CAPABILITY("mutex") Mutex {
 public:
  void lock() KLV_ACQUIRE() { FMutex.lock(); }
  void unlock() KLV_RELEASE() { FMutex.unlock(); }
  bool try_lock() KLV_TRY_ACQUIRE(true) { return FMutex.try_lock(); }

 private:
  std::mutex FMutex;
};

// Holds a klv::Mutex for its scope.
class KLV_SCOPED_CAPABILITY LockGuard {
 public:
  explicit LockGuard(Mutex& M) KLV_ACQUIRE(M) : FMutex(M) { FMutex.lock(); }
  ~LockGuard() KLV_RELEASE() { FMutex.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Mutex& FMutex;
};

}  // namespace klv
