// Files dropped on windows: WM_DROPFILES and its HDROP (platform/FileDrop.h,
// platform/win32_shell.h).
#include <algorithm>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/FileDrop.h"
#include "platform/TextDrop.h"
#include "platform/win32_shell.h"
#include "platform/win32_user.h"

namespace {

// What an HDROP stands for; alive from the drop until DragFinish.
struct DropRecord {
  std::vector<std::string> Files;  // Windows-1251
  POINT Client{0, 0};
  bool InClient = false;
};

std::mutex gDropsMu;
// The live drops own their records; an HDROP is the record's address, checked here
// before use, so a stale or forged handle reads nothing.
std::map<DropRecord*, std::unique_ptr<DropRecord>>& LiveDrops() {
  static std::map<DropRecord*, std::unique_ptr<DropRecord>> S;
  return S;
}

// The record of a live drop, or null for an unknown or finished handle.
DropRecord* Find(HDROP Drop) {
  std::lock_guard<std::mutex> Lock(gDropsMu);
  auto* R = reinterpret_cast<DropRecord*>(Drop);
  return LiveDrops().count(R) ? R : nullptr;  // the caller reads it on the window thread
}

}  // namespace

void DragAcceptFiles(HWND Hwnd, BOOL Accept) {
  if (!IsWindow(Hwnd)) return;
  const LONG Ex = GetWindowLong(Hwnd, GWL_EXSTYLE);
  SetWindowLong(Hwnd, GWL_EXSTYLE, Accept ? (Ex | WS_EX_ACCEPTFILES) : (Ex & ~LONG(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP Drop, UINT Index, LPSTR Buffer, UINT Size) {
  DropRecord* R = Find(Drop);
  if (!R) return 0;
  if (Index == 0xFFFFFFFFu) return UINT(R->Files.size());
  if (Index >= R->Files.size()) return 0;
  const std::string& Name = R->Files[Index];
  if (!Buffer) return UINT(Name.size());
  if (Size == 0) return 0;
  const size_t N = std::min<size_t>(Name.size(), Size - 1);
  Name.copy(Buffer, N);
  Buffer[N] = '\0';
  return UINT(N);
}

BOOL DragQueryPoint(HDROP Drop, POINT* Point) {
  DropRecord* R = Find(Drop);
  if (!R || !Point) return FALSE;
  *Point = R->Client;
  return R->InClient ? TRUE : FALSE;
}

void DragFinish(HDROP Drop) {
  std::unique_ptr<DropRecord> Gone;
  std::lock_guard<std::mutex> Lock(gDropsMu);
  auto It = LiveDrops().find(reinterpret_cast<DropRecord*>(Drop));
  if (It == LiveDrops().end()) return;
  Gone = std::move(It->second);
  LiveDrops().erase(It);
}

namespace klv::platform {

HWND FileDropTargetAt(POINT Screen) {
  for (HWND W = WindowFromPoint(Screen); W && W != GetDesktopWindow(); W = GetParent(W))
    if (GetWindowLong(W, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return W;
  return nullptr;
}

bool FileDropOver(POINT Screen) { return FileDropTargetAt(Screen) != nullptr; }

bool FileDropAt(POINT Screen, const std::vector<std::string>& NativePaths) {
  const HWND Target = FileDropTargetAt(Screen);
  if (!Target) return false;
  auto R = std::make_unique<DropRecord>();
  // Every name has a Windows-1251 form (what the code page lacks escaped), so every file
  // dropped reaches the window.
  for (const std::string& P : NativePaths) R->Files.push_back(FileNameTo1251(P));
  if (R->Files.empty()) return false;
  POINT Client = Screen;
  ScreenToClient(Target, &Client);
  RECT Rc{};
  GetClientRect(Target, &Rc);
  R->Client = Client;
  R->InClient = Client.x >= Rc.left && Client.x < Rc.right && Client.y >= Rc.top && Client.y < Rc.bottom;
  DropRecord* Raw = R.get();
  {
    std::lock_guard<std::mutex> Lock(gDropsMu);
    LiveDrops().emplace(Raw, std::move(R));
  }
  if (!PostMessage(Target, WM_DROPFILES, WPARAM(Raw), 0)) {
    DragFinish(reinterpret_cast<HDROP>(Raw));
    return false;
  }
  return true;
}

namespace {
std::mutex gDragMu;
std::map<HWND, FileDragHandler>& DragHandlers() {
  static std::map<HWND, FileDragHandler> H;
  return H;
}
// The window whose handler the drag from another program is over.
HWND gDragOver = nullptr;

FileDragHandler DragHandlerAt(POINT Screen, HWND& Target) {
  std::lock_guard<std::mutex> Lock(gDragMu);
  // Handlers of windows that are gone are dropped on the way.
  for (auto It = DragHandlers().begin(); It != DragHandlers().end();)
    It = IsWindow(It->first) ? std::next(It) : DragHandlers().erase(It);
  for (HWND W = WindowFromPoint(Screen); W && W != GetDesktopWindow(); W = GetParent(W)) {
    auto It = DragHandlers().find(W);
    if (It != DragHandlers().end()) {
      Target = W;
      return It->second;
    }
  }
  Target = nullptr;
  return {};
}
}  // namespace

void RegisterFileDragTarget(HWND Hwnd, FileDragHandler Handler) {
  std::lock_guard<std::mutex> Lock(gDragMu);
  if (Handler)
    DragHandlers()[Hwnd] = std::move(Handler);
  else
    DragHandlers().erase(Hwnd);
}

void FileDragLeave() {
  const HWND Was = gDragOver;
  gDragOver = nullptr;
  if (!Was || !IsWindow(Was)) return;
  FileDragHandler H;
  {
    std::lock_guard<std::mutex> Lock(gDragMu);
    auto It = DragHandlers().find(Was);
    if (It != DragHandlers().end()) H = It->second;
  }
  if (H) H(FileDragStep::Leave, POINT{0, 0}, 0, {});
}

uint32_t FileDragAt(POINT Screen, uint32_t Proposed, const std::vector<std::string>* Paths) {
  HWND Target = nullptr;
  FileDragHandler Handler = DragHandlerAt(Screen, Target);
  if (Target != gDragOver) FileDragLeave();
  if (!Handler) return 0;
  if (!Paths) {
    gDragOver = Target;
    return Handler(FileDragStep::Over, Screen, Proposed, {});
  }
  gDragOver = nullptr;
  return Handler(FileDragStep::Drop, Screen, Proposed, *Paths);
}

}  // namespace klv::platform
