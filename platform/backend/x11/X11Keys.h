// Pure mappings the x11 backend uses: X keysyms of the US layout to virtual keys, a
// keyboard group's keysyms to a layout, keysyms to characters, frame hit-test codes to
// window-manager move/size directions, text conversions for the clipboard. No display is needed, so they are tested on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace klv::platform::x11 {

struct KeyInfo {
  UINT vk = 0;    // 0: the key has no virtual key
  UINT scan = 0;  // set 1 scan code without the E0 prefix
  bool extended = false;
};

// The virtual key of a physical key, from the keysym that key has in its first group at
// its first level (what the US layout prints on it). The keypad gives VK_NUMPAD0..9 and
// VK_DECIMAL with Num Lock on and the editing keys without. Modifiers are reported as
// VK_SHIFT, VK_CONTROL and VK_MENU; the right-hand ones by their scan code (Shift) or
// the extended flag (Ctrl, Alt).
KeyInfo KeyFromKeysym(unsigned long keysym, bool numLock);

// The virtual key of an X key event: the physical key, whatever the layout prints on it.
// The main block's character keys are found by position, by their standard key code
// (evdev and the older xfree86 numbering agree there: scan code + 8), so the key right
// of L is VK_OEM_1 on a US, Russian, German or Dvorak layout alike and shortcuts stay
// where they are. Function, editing, modifier and keypad keys go by their first-group
// keysym (they move between keyboards); a key outside the main block whose keysym we do
// not know has no virtual key.
KeyInfo KeyFromKeycode(unsigned keycode, unsigned long firstGroupKeysym, bool numLock);

// The character a keysym types (Unicode), for the keysym X gives a key press with its
// modifiers and group: Latin-1 and Unicode keysyms as they stand, the legacy Cyrillic
// and typographic ones through a table, Return, Tab, BackSpace, Escape and the keypad's
// characters as the control or ASCII character they type. 0: the key types nothing
// (function and modifier keys, dead keys). kUnknownCharacter: a character keysym we
// cannot name (an old national block other than Cyrillic), which no 8-bit page of ours
// holds either.
constexpr char32_t kUnknownCharacter = 0xFFFD;
char32_t KeysymToUnicode(unsigned long keysym);

// The spacing accent a dead key stands for when it is typed on its own (dead key then
// space, or the dead key twice): '^' for dead_circumflex, U+00B4 for dead_acute ...; 0
// when `keysym` is not a dead key.
char32_t DeadKeySpacing(unsigned long keysym);

// True for the keysyms that select the third shift level (AltGr on European layouts):
// such a key is reported as Windows reports AltGr, left Ctrl with right Alt, and the
// characters typed with it are characters, not Alt shortcuts.
bool IsLevel3Shift(unsigned long keysym);

// The language identifier of an XKB layout name as setxkbmap and the desktop write it in
// _XKB_RULES_NAMES ("us", "ru", "de", "fr" ...): 0x0409, 0x0419, 0x0407, 0x040C; 0 when
// unknown. A variant in parentheses ("de(nodeadkeys)") is ignored.
unsigned LanguageOfXkbLayout(const std::string& name);

// The layout names of the _XKB_RULES_NAMES root property (NUL-separated rules, model,
// layouts, variants, options): the comma-separated third field, one per group.
std::vector<std::string> XkbLayoutNames(const char* data, size_t size);

// The layout a keyboard group stands for, judged from the keysyms the group gives for
// the letter keys: Russian (0x04190419) when most of them are Cyrillic, else US. Used
// when the server does not name its layouts.
uintptr_t LayoutFromKeysyms(const unsigned long* keysyms, int count);

// The _NET_WM_MOVERESIZE direction for a frame hit-test code (HTCAPTION = move,
// HTLEFT ... HTBOTTOMRIGHT = size), or -1 for codes that do neither.
int MoveResizeDirection(int hitTest);

// A 0x00RRGGBB pixel in the layout of a true-colour visual, given its channel masks
// (e.g. 0xF800/0x07E0/0x001F for 16 bits): each channel scaled to its mask's width.
unsigned long PackPixel(uint32_t rgb, unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

// Line breaks at the X boundary: X programs expect LF, the window layer's text has CR LF.
// ToXLineBreaks makes CR LF and a lone CR into LF; FromXLineBreaks makes LF, CR LF and a
// lone CR into CR LF.
std::string ToXLineBreaks(const std::string& text);
std::string FromXLineBreaks(const std::string& text);

// UTF-8 text as Latin-1 (the X STRING type) and back; characters Latin-1 cannot hold
// become '?'.
std::string Utf8ToLatin1(const std::string& utf8);
std::string Latin1ToUtf8(const std::string& latin1);

// Text another program gave, as UTF-8: the X STRING type is Latin-1; the other text
// types are UTF-8, and bytes that are not UTF-8 after all are read as Windows-1251, the
// code page of this program's own texts, in which every byte is a character.
std::string ForeignTextToUtf8(std::string bytes, bool latin1);

}  // namespace klv::platform::x11
