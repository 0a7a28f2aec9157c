#include "editor/KlvEditKbdHandler.h"

KLV_CLASS_IMPL(TKlvEditKbdHandler)

namespace {

// Sets an in-progress flag for the life of one walk. A handler may free the handler
// object itself (a companion of the edit control that goes away on a key): then the
// flag is gone with it and is not written.
class TInProgress {
 public:
  TInProgress(bool& Flag, const TLifeFlag& Life) : FFlag(Flag), FWatch(Life.Watch()) { FFlag = true; }
  ~TInProgress() {
    if (FWatch.Alive()) FFlag = false;
  }
  TInProgress(const TInProgress&) = delete;
  TInProgress& operator=(const TInProgress&) = delete;

 private:
  bool& FFlag;
  TLifeFlag::TWatch FWatch;
};

constexpr auto Never = [] { return false; };

}  // namespace

void TKlvEditKbdHandler::ExecuteKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (FInKeyDown) return;
  TInProgress Guard(FInKeyDown, FLife);
  FKeyDownChain.Walk([&](const TKeyEvent& H) { H(Sender, Key, Shift); }, [&] { return Key == 0; });
}

void TKlvEditKbdHandler::ExecuteKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (FInKeyUp) return;
  TInProgress Guard(FInKeyUp, FLife);
  FKeyUpChain.Walk([&](const TKeyEvent& H) { H(Sender, Key, Shift); }, [&] { return Key == 0; });
}

void TKlvEditKbdHandler::ExecuteKeyPress(TObject* Sender, char& Key) {
  if (FInKeyPress) return;
  TInProgress Guard(FInKeyPress, FLife);
  FKeyPressChain.Walk([&](const TKeyPressEvent& H) { H(Sender, Key); }, [&] { return Key == '\0'; });
}

void TKlvEditKbdHandler::ExecuteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                          int32_t Y) {
  if (FInMouseDown) return;
  TInProgress Guard(FInMouseDown, FLife);
  FMouseDownChain.Walk([&](const TMouseEvent& H) { H(Sender, Button, Shift, X, Y); }, Never);
}

void TKlvEditKbdHandler::ExecuteMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FInMouseUp) return;
  TInProgress Guard(FInMouseUp, FLife);
  FMouseUpChain.Walk([&](const TMouseEvent& H) { H(Sender, Button, Shift, X, Y); }, Never);
}

void TKlvEditKbdHandler::ExecuteMouseCursor(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor) {
  if (FInMouseCursor) return;
  TInProgress Guard(FInMouseCursor, FLife);
  FMouseCursorChain.Walk([&](const TMouseCursorEvent& H) { H(Sender, aLineCharPos, aCursor); }, Never);
}
