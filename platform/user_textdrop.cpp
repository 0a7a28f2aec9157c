// Text dropped from other programs and drags offered to them: the window side.
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/TextDrop.h"
#include "platform/backend/Backend.h"
#include "platform/win32_user.h"

namespace klv::platform {

namespace {
std::mutex gMu;
std::map<HWND, TextDropHandler>& Handlers() {
  static std::map<HWND, TextDropHandler> H;
  return H;
}
}  // namespace

void RegisterTextDropTarget(HWND Hwnd, TextDropHandler Handler) {
  std::lock_guard<std::mutex> Lock(gMu);
  if (Handler)
    Handlers()[Hwnd] = std::move(Handler);
  else
    Handlers().erase(Hwnd);
}

namespace {
// The window whose handler the drag from another program is over.
HWND gOver = nullptr;

TextDropHandler HandlerOf(HWND Hwnd) {
  std::lock_guard<std::mutex> Lock(gMu);
  auto It = Handlers().find(Hwnd);
  return It == Handlers().end() ? TextDropHandler() : It->second;
}
}  // namespace

void TextDropLeave() {
  const HWND Was = gOver;
  gOver = nullptr;
  if (!Was || !IsWindow(Was)) return;
  if (TextDropHandler H = HandlerOf(Was)) H(TextDropStep::Leave, POINT{0, 0}, std::string());
}

bool TextDropAt(POINT Screen, const std::string* Utf8) {
  HWND Target = nullptr;
  TextDropHandler Handler;
  {
    std::lock_guard<std::mutex> Lock(gMu);
    // Handlers of windows that are gone are dropped on the way.
    for (auto It = Handlers().begin(); It != Handlers().end();)
      It = IsWindow(It->first) ? std::next(It) : Handlers().erase(It);
    for (HWND W = WindowFromPoint(Screen); W && W != GetDesktopWindow(); W = GetParent(W)) {
      auto It = Handlers().find(W);
      if (It != Handlers().end()) {
        Target = W;
        Handler = It->second;
        break;
      }
    }
  }
  if (Target != gOver) TextDropLeave();
  if (!Handler) return false;
  static const std::string Empty;
  if (!Utf8) {
    gOver = Target;
    return Handler(TextDropStep::Over, Screen, Empty);
  }
  gOver = nullptr;
  return Handler(TextDropStep::Drop, Screen, *Utf8);
}

namespace {
// Refusals waiting to be shown: the window they concern and the text.
std::vector<std::pair<HWND, std::string>>& Refusals() {
  static std::vector<std::pair<HWND, std::string>> R;
  return R;
}

void ShowRefusals(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  std::vector<std::pair<HWND, std::string>> Due;
  {
    std::lock_guard<std::mutex> Lock(gMu);
    Due.swap(Refusals());
  }
  for (auto& [Top, Why] : Due) {
    const HWND Owner = IsWindow(Top) ? Top : nullptr;
    char Caption[256] = "";
    if (Owner) GetWindowText(Owner, Caption, sizeof Caption);
    MessageBox(Owner, Why.c_str(), Caption, MB_OK | MB_ICONWARNING);
  }
}
}  // namespace

void TextDropRefused(POINT Screen, const std::string& Why) {
  const HWND At = WindowFromPoint(Screen);
  const HWND Top = At && At != GetDesktopWindow() ? GetAncestor(At, GA_ROOT) : nullptr;
  {
    std::lock_guard<std::mutex> Lock(gMu);
    Refusals().emplace_back(Top, Why);
  }
  // A thread timer of the window thread shows it from the message loop.
  SetTimer(nullptr, 0, 0, ShowRefusals);
}

bool ForeignDragOver(POINT Screen, const ForeignDragData& Data) { return GetBackend().ForeignDragOver(Screen, Data); }
bool ForeignDragDrop(POINT Screen) { return GetBackend().ForeignDragDrop(Screen); }
void ForeignDragLeave() { GetBackend().ForeignDragLeave(); }
bool ForeignDropTargetAt(POINT Screen) { return GetBackend().ForeignDropTargetAt(Screen); }

}  // namespace klv::platform
