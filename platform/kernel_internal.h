// Internal to the kernel area: the process-wide handle table shared by events, threads,
// files and find handles.
#pragma once

#include <memory>
#include <mutex>

#include "platform/win32_kernel.h"

namespace klv::platform::kernel {

// Something a HANDLE refers to. Waitable objects override IsSignaled/Consume and are
// guarded by the one wait lock (see kernel_sync.cpp).
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual bool Waitable() const { return false; }
  // Called with the wait lock held.
  virtual bool IsSignaled() const { return false; }
  // Called with the wait lock held when a wait is satisfied by this object.
  virtual void Consume() {}
};

// Registers Object and returns its new handle (never null or INVALID_HANDLE_VALUE).
HANDLE AddHandle(std::shared_ptr<KernelObject> Object);
// The object of a handle, or null (the caller reports ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> FindHandle(HANDLE Handle);
template <typename T>
std::shared_ptr<T> FindHandleAs(HANDLE Handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(Handle));
}
// Removes the handle; the object lives on while other handles or users hold it.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE Handle);

// The lock that guards the state of waitable objects: take it to change what
// IsSignaled reports, then call NotifyWaiters before releasing it.
std::mutex& WaitLockForObjects();
// Wakes every thread waiting on objects (after an object became signalled); called with
// the wait lock held.
void NotifyWaiters();

}  // namespace klv::platform::kernel
