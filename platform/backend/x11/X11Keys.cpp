#include "platform/backend/x11/X11Keys.h"

#include <X11/keysym.h>

#include "platform/Keyboard.h"

namespace klv::platform::x11 {
namespace {

KeyInfo Plain(UINT vk) {
  UINT full = MapVirtualKeyEx(vk, MAPVK_VK_TO_VSC_EX, LayoutHandle(kLayoutUS));
  return KeyInfo{vk, full & 0xFF, (full & 0xE000) != 0};
}

KeyInfo With(UINT vk, UINT scan, bool extended) { return KeyInfo{vk, scan, extended}; }

// A keypad key: its digit with Num Lock on, the editing key it carries without.
KeyInfo Pad(bool numLock, UINT digitVk, UINT editVk, UINT scan) {
  return KeyInfo{numLock ? digitVk : editVk, scan, false};
}

}  // namespace

KeyInfo KeyFromKeysym(unsigned long ks, bool numLock) {
  if (ks >= XK_a && ks <= XK_z) return Plain(UINT('A' + (ks - XK_a)));
  if (ks >= XK_A && ks <= XK_Z) return Plain(UINT('A' + (ks - XK_A)));
  if (ks >= XK_0 && ks <= XK_9) return Plain(UINT('0' + (ks - XK_0)));
  if (ks >= XK_F1 && ks <= XK_F24) return Plain(UINT(VK_F1 + (ks - XK_F1)));
  switch (ks) {
    case XK_space: return Plain(VK_SPACE);
    case XK_grave: return Plain(VK_OEM_3);
    case XK_minus: return Plain(VK_OEM_MINUS);
    case XK_equal: return Plain(VK_OEM_PLUS);
    case XK_bracketleft: return Plain(VK_OEM_4);
    case XK_bracketright: return Plain(VK_OEM_6);
    case XK_backslash: return Plain(VK_OEM_5);
    case XK_semicolon: return Plain(VK_OEM_1);
    case XK_apostrophe: return Plain(VK_OEM_7);
    case XK_comma: return Plain(VK_OEM_COMMA);
    case XK_period: return Plain(VK_OEM_PERIOD);
    case XK_slash: return Plain(VK_OEM_2);
    case XK_less: return Plain(VK_OEM_102);  // the ISO key left of Z

    case XK_BackSpace: return Plain(VK_BACK);
    case XK_Tab:
    case XK_ISO_Left_Tab: return Plain(VK_TAB);
    case XK_Return: return Plain(VK_RETURN);
    case XK_Escape: return Plain(VK_ESCAPE);
    case XK_Pause: return Plain(VK_PAUSE);
    case XK_Break: return Plain(VK_CANCEL);
    case XK_Scroll_Lock: return Plain(VK_SCROLL);
    case XK_Print:
    case XK_Sys_Req: return With(VK_SNAPSHOT, 0x37, true);
    case XK_Caps_Lock: return Plain(VK_CAPITAL);
    case XK_Num_Lock: return Plain(VK_NUMLOCK);
    case XK_Menu: return Plain(VK_APPS);

    case XK_Home: return Plain(VK_HOME);
    case XK_End: return Plain(VK_END);
    case XK_Prior: return Plain(VK_PRIOR);
    case XK_Next: return Plain(VK_NEXT);
    case XK_Left: return Plain(VK_LEFT);
    case XK_Right: return Plain(VK_RIGHT);
    case XK_Up: return Plain(VK_UP);
    case XK_Down: return Plain(VK_DOWN);
    case XK_Insert: return Plain(VK_INSERT);
    case XK_Delete: return Plain(VK_DELETE);

    case XK_Shift_L: return With(VK_SHIFT, 0x2A, false);
    case XK_Shift_R: return With(VK_SHIFT, 0x36, false);
    case XK_Control_L: return With(VK_CONTROL, 0x1D, false);
    case XK_Control_R: return With(VK_CONTROL, 0x1D, true);
    case XK_Alt_L:
    case XK_Meta_L: return With(VK_MENU, 0x38, false);
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch: return With(VK_MENU, 0x38, true);
    case XK_Super_L: return Plain(VK_LWIN);
    case XK_Super_R: return Plain(VK_RWIN);

    // The keypad. Its first level is the editing key in the US layout (KP_Home), some
    // layouts put the digit first (KP_7): both name the same physical key.
    case XK_KP_Home: case XK_KP_7: return Pad(numLock, VK_NUMPAD7, VK_HOME, 0x47);
    case XK_KP_Up: case XK_KP_8: return Pad(numLock, VK_NUMPAD8, VK_UP, 0x48);
    case XK_KP_Prior: case XK_KP_9: return Pad(numLock, VK_NUMPAD9, VK_PRIOR, 0x49);
    case XK_KP_Left: case XK_KP_4: return Pad(numLock, VK_NUMPAD4, VK_LEFT, 0x4B);
    case XK_KP_Begin: case XK_KP_5: return Pad(numLock, VK_NUMPAD5, VK_CLEAR, 0x4C);
    case XK_KP_Right: case XK_KP_6: return Pad(numLock, VK_NUMPAD6, VK_RIGHT, 0x4D);
    case XK_KP_End: case XK_KP_1: return Pad(numLock, VK_NUMPAD1, VK_END, 0x4F);
    case XK_KP_Down: case XK_KP_2: return Pad(numLock, VK_NUMPAD2, VK_DOWN, 0x50);
    case XK_KP_Next: case XK_KP_3: return Pad(numLock, VK_NUMPAD3, VK_NEXT, 0x51);
    case XK_KP_Insert: case XK_KP_0: return Pad(numLock, VK_NUMPAD0, VK_INSERT, 0x52);
    case XK_KP_Delete: case XK_KP_Decimal: return Pad(numLock, VK_DECIMAL, VK_DELETE, 0x53);
    case XK_KP_Multiply: return Plain(VK_MULTIPLY);
    case XK_KP_Add: return Plain(VK_ADD);
    case XK_KP_Subtract: return Plain(VK_SUBTRACT);
    case XK_KP_Separator: return With(VK_SEPARATOR, 0x53, false);
    case XK_KP_Divide: return Plain(VK_DIVIDE);
    case XK_KP_Enter: return With(VK_RETURN, 0x1C, true);
    default: return KeyInfo{};
  }
}

KeyInfo KeyFromKeycode(unsigned keycode, unsigned long firstGroupKeysym, bool numLock,
                       bool firstGroupLatin) {
  // Keysyms 0xFE00..0xFFFF are the function, modifier and keypad keys.
  bool functionKey = firstGroupKeysym >= 0xFE00 && firstGroupKeysym <= 0xFFFF;
  KeyInfo key;
  if (firstGroupLatin || functionKey) key = KeyFromKeysym(firstGroupKeysym, numLock);
  if (key.vk || keycode < 9 || keycode > 96) return key;
  UINT scan = keycode - 8;
  key.vk = MapVirtualKeyEx(scan, MAPVK_VSC_TO_VK, LayoutHandle(kLayoutUS));
  key.scan = key.vk ? scan : 0;
  key.extended = false;
  return key;
}

uintptr_t LayoutFromKeysyms(const unsigned long* keysyms, int count) {
  int cyrillic = 0, known = 0;
  for (int i = 0; i < count; ++i) {
    unsigned long ks = keysyms[i];
    if (ks == 0) continue;  // NoSymbol: the group leaves this key alone
    ++known;
    // Legacy Cyrillic keysyms and the Unicode keysyms of the Cyrillic block.
    if ((ks >= 0x6A1 && ks <= 0x6FF) || (ks >= 0x1000400 && ks <= 0x10004FF)) ++cyrillic;
  }
  return known > 0 && cyrillic * 2 > known ? kLayoutRussian : kLayoutUS;
}

int MoveResizeDirection(int hitTest) {
  switch (hitTest) {
    case 2: return 8;   // HTCAPTION: move
    case 13: return 0;  // HTTOPLEFT
    case 12: return 1;  // HTTOP
    case 14: return 2;  // HTTOPRIGHT
    case 11: return 3;  // HTRIGHT
    case 17: return 4;  // HTBOTTOMRIGHT
    case 15: return 5;  // HTBOTTOM
    case 16: return 6;  // HTBOTTOMLEFT
    case 10: return 7;  // HTLEFT
    default: return -1;
  }
}

namespace {
unsigned long PlaceChannel(uint32_t value8, unsigned long mask) {
  if (!mask) return 0;
  int shift = __builtin_ctzl(mask);
  int bits = __builtin_popcountl(mask);
  // Repeat the eight bits until the channel is full, then keep its width: 0xFF stays
  // full scale at any width, 0 stays 0.
  unsigned long v = 0;
  int filled = 0;
  while (filled < bits) {
    v = (v << 8) | value8;
    filled += 8;
  }
  v >>= filled - bits;
  return (v << shift) & mask;
}
}  // namespace

unsigned long PackPixel(uint32_t rgb, unsigned long redMask, unsigned long greenMask,
                        unsigned long blueMask) {
  return PlaceChannel((rgb >> 16) & 0xFF, redMask) | PlaceChannel((rgb >> 8) & 0xFF, greenMask) |
         PlaceChannel(rgb & 0xFF, blueMask);
}

std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0, n = utf8.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out.push_back('?'); ++i; continue; }
    bool ok = i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { out.push_back('?'); ++i; continue; }
    out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    i += len;
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace klv::platform::x11
