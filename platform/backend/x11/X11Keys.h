// Pure mappings the x11 backend uses: X keysyms of the US layout to virtual keys, a
// keyboard group's keysyms to a layout, and frame hit-test codes to window-manager
// move/size directions. No display is needed, so they are tested on their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32_types.h"

namespace klv::platform::x11 {

struct KeyInfo {
  UINT vk = 0;        // 0: the key has no virtual key
  UINT scan = 0;      // set 1 scan code without the E0 prefix
  bool extended = false;
};

// The virtual key of a physical key, from the keysym that key has in its first group at
// its first level (what the US layout prints on it). The keypad gives VK_NUMPAD0..9 and
// VK_DECIMAL with Num Lock on and the editing keys without. Modifiers are reported as
// VK_SHIFT, VK_CONTROL and VK_MENU; the right-hand ones by their scan code (Shift) or
// the extended flag (Ctrl, Alt).
KeyInfo KeyFromKeysym(unsigned long keysym, bool numLock);

// The virtual key of an X key event. With a Latin first group: by the key's first-group
// keysym as above. When the first group is another alphabet (a keyboard with only a
// Russian layout), its character keys are found by position instead, by the standard key
// code of the main block (evdev: scan code + 8), because their keysyms say nothing about
// the key (the Russian "." sits on the US "/" key); function and keypad keys still go by
// keysym. A keysym we do not know also falls back to the position.
KeyInfo KeyFromKeycode(unsigned keycode, unsigned long firstGroupKeysym, bool numLock,
                       bool firstGroupLatin);

// The layout a keyboard group stands for, judged from the keysyms the group gives for
// the letter keys: Russian (0x04190419) when most of them are Cyrillic, else US.
uintptr_t LayoutFromKeysyms(const unsigned long* keysyms, int count);

// The _NET_WM_MOVERESIZE direction for a frame hit-test code (HTCAPTION = move,
// HTLEFT ... HTBOTTOMRIGHT = size), or -1 for codes that do neither.
int MoveResizeDirection(int hitTest);

// A 0x00RRGGBB pixel in the layout of a true-colour visual, given its channel masks
// (e.g. 0xF800/0x07E0/0x001F for 16 bits): each channel scaled to its mask's width.
unsigned long PackPixel(uint32_t rgb, unsigned long redMask, unsigned long greenMask,
                        unsigned long blueMask);

// UTF-8 text as Latin-1 (the X STRING type) and back; characters Latin-1 cannot hold
// become '?'.
std::string Utf8ToLatin1(const std::string& utf8);
std::string Latin1ToUtf8(const std::string& latin1);

}  // namespace klv::platform::x11
