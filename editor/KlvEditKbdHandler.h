// The key and mouse handler chains of an edit control: components attached to it see
// its keys and clicks before it acts on them, the most recently added handler first. A
// key handler may swallow the key (set it to 0) so that older handlers and the edit
// control's own command processing never see it.
#pragma once

#include <cstdint>

#include "classlib/Events.h"
#include "classlib/Object.h"
#include "classlib/Scopes.h"
#include "classlib/ShortCuts.h"
#include "editor/KlvEditTypes.h"

using TMouseCursorEvent = TDelegate<void(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor)>;

// A list of handlers. The same handler may be added more than once; Remove takes away
// the most recently added entry equal to it (same object and method) and ignores a
// handler that is not there. Removing a handler while the list is being walked is safe:
// a removed handler is not called again.
template <class Event>
class TMethodList {
 public:
  void Add(const Event& AHandler) { FList.Add(AHandler); }
  void Remove(const Event& AHandler) { FList.Remove(AHandler); }
  int32_t GetCount() const { return FList.Count(); }
  int32_t Count() const { return GetCount(); }
  Event GetItem(int32_t Index) const { return FList.Get(Index); }
  Event Items(int32_t Index) const { return GetItem(Index); }

  // Calls the handlers newest first; Stop() after a call ends the walk.
  template <class Call, class Stop>
  void Walk(Call&& C, Stop&& S) {
    FList.ForEach(
        [&](const Event& H) {
          C(H);
          return !S();
        },
        true);
  }

 private:
  THandlerChain<Event> FList;
};

class TKlvEditKbdHandler : public TObject {
  KLV_CLASS(TKlvEditKbdHandler, TObject)
 public:
  TKlvEditKbdHandler() = default;
  TKlvEditKbdHandler(const TKlvEditKbdHandler&) = delete;
  TKlvEditKbdHandler& operator=(const TKlvEditKbdHandler&) = delete;

  void AddKeyDownHandler(const TKeyEvent& AHandler) { FKeyDownChain.Add(AHandler); }
  void RemoveKeyDownHandler(const TKeyEvent& AHandler) { FKeyDownChain.Remove(AHandler); }
  void AddKeyPressHandler(const TKeyPressEvent& AHandler) { FKeyPressChain.Add(AHandler); }
  void RemoveKeyPressHandler(const TKeyPressEvent& AHandler) { FKeyPressChain.Remove(AHandler); }
  void AddMouseDownHandler(const TMouseEvent& AHandler) { FMouseDownChain.Add(AHandler); }
  void RemoveMouseDownHandler(const TMouseEvent& AHandler) { FMouseDownChain.Remove(AHandler); }

  // Each Execute runs its list newest first and does nothing when called again from
  // inside one of its own handlers (a nested key is not given to the chain). The
  // in-progress mark is cleared also when a handler raises. A handler may free this
  // object: the walk then ends after that handler.
  // Key down / key up: the walk stops once a handler has set Key to 0.
  void ExecuteKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void ExecuteKeyUp(TObject* Sender, uint16_t& Key, TShiftState Shift);
  // Key press: the walk stops once a handler has set Key to the zero character.
  void ExecuteKeyPress(TObject* Sender, char& Key);
  // Mouse: every handler is called.
  void ExecuteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void ExecuteMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void ExecuteMouseCursor(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor);

  int32_t KeyDownHandlerCount() const { return FKeyDownChain.GetCount(); }
  int32_t KeyPressHandlerCount() const { return FKeyPressChain.GetCount(); }
  int32_t MouseDownHandlerCount() const { return FMouseDownChain.GetCount(); }

 private:
  TMethodList<TKeyEvent> FKeyDownChain;
  TMethodList<TKeyEvent> FKeyUpChain;
  TMethodList<TKeyPressEvent> FKeyPressChain;
  TMethodList<TMouseEvent> FMouseDownChain;
  TMethodList<TMouseEvent> FMouseUpChain;
  TMethodList<TMouseCursorEvent> FMouseCursorChain;
  bool FInKeyDown = false;
  bool FInKeyUp = false;
  bool FInKeyPress = false;
  bool FInMouseDown = false;
  bool FInMouseUp = false;
  bool FInMouseCursor = false;
  TLifeFlag FLife;
};
