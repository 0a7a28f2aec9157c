// Keyboard shortcuts and the keyboard and mouse vocabulary that controls, menus and the
// edit control share: the shift state, mouse buttons, the key and mouse event types and
// the 16-bit shortcut encoding with its text form ("Ctrl+Shift+F1" style).
//
// A shortcut is a virtual-key code in the low byte plus scShift (0x2000), scCtrl
// (0x4000) and scAlt (0x8000); 0 means none.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Events.h"
#include "classlib/Set.h"

class TObject;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShortCut = uint16_t;
using TCursor = int16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

using TKeyEvent = TDelegate<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TDelegate<void(TObject* Sender, char& Key)>;
using TMouseEvent = TDelegate<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;

// The shortcut of a key with Shift, Ctrl and Alt taken from the shift state (other
// members of the set are ignored). A key code above 255 gives 0: it has no shortcut.
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// Splits a shortcut into its key code (the low byte) and shift state.
void ShortCutToKey(TShortCut AShortCut, uint16_t& Key, TShiftState& Shift);
// The byte of a shift state as stored formats keep it: Shift 1, Alt 2, Ctrl 4 ...
inline uint8_t ShiftStateToByte(TShiftState Shift) { return static_cast<uint8_t>(Shift.ToInt()); }
inline TShiftState ByteToShiftState(uint8_t B) { return TShiftState::FromInt(B); }

// "Shift+", "Ctrl+", "Alt+" (in that order) and the key's name; "" when the key has no
// name (and for 0).
std::string ShortCutToText(TShortCut AShortCut);
// The inverse: modifiers in any order and letter case, then a key name; 0 when the text
// names no key.
TShortCut TextToShortCut(const std::string& Text);
// The name of a virtual-key code as the shortcut texts use it; "" when it has none.
std::string KeyCodeName(uint16_t Key);
