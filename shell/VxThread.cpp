#include "shell/VxThread.h"

KLV_CLASS_IMPL(TVxThread)

TVxThread::TVxThread(bool CreateSuspended) {
  // The object is complete (apart from the descendant's own fields) before the thread can
  // run, and a descendant created suspended sets its fields before resuming.
  FSuspended = true;
  FHandle = CreateThread(nullptr, 0, &TVxThread::ThreadProc, this, CREATE_SUSPENDED, &FThreadID);
  if (!FHandle) FThreadID = 0;
  if (!CreateSuspended) SetSuspended(false);
}

TVxThread::~TVxThread() {
  if (FHandle) CloseHandle(FHandle);
}

DWORD TVxThread::ThreadProc(LPVOID Param) {
  auto* Self = static_cast<TVxThread*>(Param);
  try {
    Self->Run();
  } catch (...) {
    // A worker's failure ends the worker, never the program.
  }
  Self->FFinished.store(true);
  return 0;
}

void TVxThread::SetSuspended(bool Value) {
  if (Value == FSuspended || !FHandle) return;
  if (Value) return;  // see the header: a running thread is not held again
  ResumeThread(FHandle);
  FSuspended = false;
}

void TVxThread::SetPriority(uint8_t Level) {
  Level &= 0x7F;
  if (Level > vtpTimeCritical) return;
  FPriority = Level;
}

bool TVxThread::WaitForFinished(DWORD TimeoutMs) {
  if (FFinished.load()) return true;
  if (!FHandle || FSuspended) return FFinished.load();
  return WaitForSingleObject(FHandle, TimeoutMs) == WAIT_OBJECT_0 || FFinished.load();
}

const char16_t* const ShellColumnCaptions[10] = {u"Name",    u"Size",     u"Type", u"Modified", u"Attributes",
                                                 u"Created", u"Accessed", u"Path", u"DOS Name", u"Custom"};
const char16_t* const InvalidPathCaption = u"Invalid Path";
const char16_t* const PathNotFoundPrefix = u"Windows can not find \"";
const char16_t* const PathNotFoundSuffix = u"\" Please check the spelling and try again.";
const char16_t* const ShellEventKindNames[20] = {
    u"Assocciation Changed", u"Attributes",        u"Item Create",      u"Item Delete",    u"Drive Add",
    u"Drive Add GUI",        u"Drive Removed",     u"Free Space",       u"Media Inserted", u"Media Removed",
    u"Make Directory",       u"Network Share",     u"Network Unshare",  u"Folder Rename",  u"Item Rename",
    u"Remove Directory",     u"Server Disconnect", u"Update Directory", u"Update Image",   u"Update Item"};

std::u16string PathNotFoundMessage(const std::u16string& Path) {
  return std::u16string(PathNotFoundPrefix) + Path + PathNotFoundSuffix;
}
