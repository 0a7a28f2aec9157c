#include "editor/KlvEditKbdHandler.h"

KLV_CLASS_IMPL(TKlvEditKbdHandler)

namespace {

// Sets an in-progress flag for the life of one walk.
class TInProgress {
 public:
  explicit TInProgress(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TInProgress() { FFlag = false; }
  TInProgress(const TInProgress&) = delete;
  TInProgress& operator=(const TInProgress&) = delete;

 private:
  bool& FFlag;
};

constexpr auto Never = [] { return false; };

}  // namespace

void TKlvEditKbdHandler::ExecuteKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (FInKeyDown) return;
  TInProgress Guard(FInKeyDown);
  FKeyDownChain.Walk([&](const TKeyEvent& H) { H(Sender, Key, Shift); }, [&] { return Key == 0; });
}

void TKlvEditKbdHandler::ExecuteKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (FInKeyUp) return;
  TInProgress Guard(FInKeyUp);
  FKeyUpChain.Walk([&](const TKeyEvent& H) { H(Sender, Key, Shift); }, [&] { return Key == 0; });
}

void TKlvEditKbdHandler::ExecuteKeyPress(TObject* Sender, char& Key) {
  if (FInKeyPress) return;
  TInProgress Guard(FInKeyPress);
  FKeyPressChain.Walk([&](const TKeyPressEvent& H) { H(Sender, Key); }, [&] { return Key == '\0'; });
}

void TKlvEditKbdHandler::ExecuteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                          int32_t Y) {
  if (FInMouseDown) return;
  TInProgress Guard(FInMouseDown);
  FMouseDownChain.Walk([&](const TMouseEvent& H) { H(Sender, Button, Shift, X, Y); }, Never);
}

void TKlvEditKbdHandler::ExecuteMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                        int32_t Y) {
  if (FInMouseUp) return;
  TInProgress Guard(FInMouseUp);
  FMouseUpChain.Walk([&](const TMouseEvent& H) { H(Sender, Button, Shift, X, Y); }, Never);
}

void TKlvEditKbdHandler::ExecuteMouseCursor(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor) {
  if (FInMouseCursor) return;
  TInProgress Guard(FInMouseCursor);
  FMouseCursorChain.Walk([&](const TMouseCursorEvent& H) { H(Sender, aLineCharPos, aCursor); }, Never);
}
