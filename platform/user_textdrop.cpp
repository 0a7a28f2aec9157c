// Text dropped from other programs and drags offered to them: the window side.
#include <map>
#include <mutex>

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

bool TextDropAt(POINT Screen, const std::string* Utf8) {
  TextDropHandler Handler;
  {
    std::lock_guard<std::mutex> Lock(gMu);
    for (HWND W = WindowFromPoint(Screen); W; W = GetParent(W)) {
      if (!IsWindow(W) || W == GetDesktopWindow()) break;
      auto It = Handlers().find(W);
      if (It != Handlers().end()) {
        Handler = It->second;
        break;
      }
    }
    // Handlers of windows that are gone are dropped on the way.
    for (auto It = Handlers().begin(); It != Handlers().end();)
      It = IsWindow(It->first) ? std::next(It) : Handlers().erase(It);
  }
  if (!Handler) return false;
  static const std::string Empty;
  return Handler(Screen, Utf8 ? *Utf8 : Empty, Utf8 != nullptr);
}

bool ForeignDragOver(POINT Screen, const ForeignDragData& Data) { return GetBackend().ForeignDragOver(Screen, Data); }
bool ForeignDragDrop(POINT Screen) { return GetBackend().ForeignDragDrop(Screen); }
void ForeignDragLeave() { GetBackend().ForeignDragLeave(); }

}  // namespace klv::platform
