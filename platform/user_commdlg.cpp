// GetOpenFileName and GetSaveFileName: the registered dialog runs them
// (platform/win32_commdlg.h).
#include <mutex>

#include "platform/win32_browse.h"
#include "platform/win32_commdlg.h"

namespace {
// Guards the slot in Provider() while it is copied, replaced or tested, not while a dialog runs.
std::mutex gMu;
klv::platform::FileDialogProvider& Provider() {
  static klv::platform::FileDialogProvider P;
  return P;
}
// One code per thread, so a failure on one thread does not overwrite what another is about to
// read.
thread_local DWORD gLastError = 0;

BOOL Run(LPOPENFILENAMEA Ofn, bool Save) {
  gLastError = 0;
  if (!Ofn || Ofn->lStructSize < sizeof(OPENFILENAMEA) || !Ofn->lpstrFile || Ofn->nMaxFile == 0) {
    gLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  klv::platform::FileDialogProvider P;
  {
    // The provider is copied under the lock and called after it is released. A dialog that
    // registers or queries a provider while it runs would otherwise lock the non-recursive gMu
    // twice.
    std::lock_guard<std::mutex> Lock(gMu);
    P = Provider();
  }
  if (!P) {
    gLastError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // FALSE with a code of 0 reads as a cancel; a provider reports a failure by calling
  // SetCommDlgError on this same thread.
  return P(*Ofn, Save);
}
}  // namespace

BOOL GetOpenFileName(LPOPENFILENAMEA Ofn) { return Run(Ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAMEA Ofn) { return Run(Ofn, true); }
DWORD CommDlgExtendedError() { return gLastError; }

namespace klv::platform {
void SetFileDialogProvider(FileDialogProvider P) {
  std::lock_guard<std::mutex> Lock(gMu);
  Provider() = std::move(P);
}
bool HasFileDialogProvider() {
  std::lock_guard<std::mutex> Lock(gMu);
  return bool(Provider());
}
void SetCommDlgError(DWORD Code) { gLastError = Code; }
}  // namespace klv::platform

// SHBrowseForFolder: the registered folder dialog runs it (platform/win32_browse.h).
namespace {
std::mutex gFolderDialogMu;
klv::platform::FolderDialogProvider& FolderProvider() {
  static klv::platform::FolderDialogProvider P;
  return P;
}
}  // namespace

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA Info) {
  if (!Info) return nullptr;
  klv::platform::FolderDialogProvider P;
  {
    std::lock_guard<std::mutex> Lock(gFolderDialogMu);
    P = FolderProvider();
  }
  // With no provider the caller gets the same null as for a null Info.
  return P ? P(*Info) : nullptr;
}

namespace klv::platform {
void SetFolderDialogProvider(FolderDialogProvider P) {
  std::lock_guard<std::mutex> Lock(gFolderDialogMu);
  FolderProvider() = std::move(P);
}
bool HasFolderDialogProvider() {
  std::lock_guard<std::mutex> Lock(gFolderDialogMu);
  return bool(FolderProvider());
}
}  // namespace klv::platform
