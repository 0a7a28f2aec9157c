// The built-in keyboard layouts (US and Russian), scan codes, key names, and the
// translation of keys into characters.
#include <array>
#include <cstring>
#include <string>

#include "platform/Keyboard.h"

namespace klv::platform {
namespace {

// One physical key that types characters: what it gives on each layout, unshifted and
// shifted. `ruLetter` marks keys that Caps Lock shifts on the Russian layout (the US
// letters are 'A'..'Z').
struct CharKey {
  // Virtual key code. Digits and letters use their ASCII capitals as codes, which is why the rows
  // can write '1' or 'Q'.
  BYTE vk;
  // The constructor of Tables copies these in this order into columns 0 to 3, so the order here
  // fixes the index arithmetic in Translate and VkKeyScanExW.
  char16_t us, usShift, ru, ruShift;
  bool ruLetter;
};

// Row order matters: VkKeyScanExW returns the first row that matches. For '*' that is the 8 key
// with Shift, not VK_MULTIPLY further down.
constexpr CharKey kCharKeys[] = {
    {'1', u'1', u'!', u'1', u'!', false},
    {'2', u'2', u'@', u'2', u'"', false},
    {'3', u'3', u'#', u'3', u'№', false},
    {'4', u'4', u'$', u'4', u';', false},
    {'5', u'5', u'%', u'5', u'%', false},
    {'6', u'6', u'^', u'6', u':', false},
    {'7', u'7', u'&', u'7', u'?', false},
    {'8', u'8', u'*', u'8', u'*', false},
    {'9', u'9', u'(', u'9', u'(', false},
    {'0', u'0', u')', u'0', u')', false},
    {'Q', u'q', u'Q', u'й', u'Й', true},
    {'W', u'w', u'W', u'ц', u'Ц', true},
    {'E', u'e', u'E', u'у', u'У', true},
    {'R', u'r', u'R', u'к', u'К', true},
    {'T', u't', u'T', u'е', u'Е', true},
    {'Y', u'y', u'Y', u'н', u'Н', true},
    {'U', u'u', u'U', u'г', u'Г', true},
    {'I', u'i', u'I', u'ш', u'Ш', true},
    {'O', u'o', u'O', u'щ', u'Щ', true},
    {'P', u'p', u'P', u'з', u'З', true},
    {'A', u'a', u'A', u'ф', u'Ф', true},
    {'S', u's', u'S', u'ы', u'Ы', true},
    {'D', u'd', u'D', u'в', u'В', true},
    {'F', u'f', u'F', u'а', u'А', true},
    {'G', u'g', u'G', u'п', u'П', true},
    {'H', u'h', u'H', u'р', u'Р', true},
    {'J', u'j', u'J', u'о', u'О', true},
    {'K', u'k', u'K', u'л', u'Л', true},
    {'L', u'l', u'L', u'д', u'Д', true},
    {'Z', u'z', u'Z', u'я', u'Я', true},
    {'X', u'x', u'X', u'ч', u'Ч', true},
    {'C', u'c', u'C', u'с', u'С', true},
    {'V', u'v', u'V', u'м', u'М', true},
    {'B', u'b', u'B', u'и', u'И', true},
    {'N', u'n', u'N', u'т', u'Т', true},
    {'M', u'm', u'M', u'ь', u'Ь', true},
    {VK_OEM_1, u';', u':', u'ж', u'Ж', true},
    {VK_OEM_PLUS, u'=', u'+', u'=', u'+', false},
    {VK_OEM_COMMA, u',', u'<', u'б', u'Б', true},
    {VK_OEM_MINUS, u'-', u'_', u'-', u'_', false},
    {VK_OEM_PERIOD, u'.', u'>', u'ю', u'Ю', true},
    {VK_OEM_2, u'/', u'?', u'.', u',', false},
    {VK_OEM_3, u'`', u'~', u'ё', u'Ё', true},
    {VK_OEM_4, u'[', u'{', u'х', u'Х', true},
    {VK_OEM_5, u'\\', u'|', u'\\', u'/', false},
    {VK_OEM_6, u']', u'}', u'ъ', u'Ъ', true},
    {VK_OEM_7, u'\'', u'"', u'э', u'Э', true},
    {VK_OEM_102, u'\\', u'|', u'\\', u'/', false},
    {VK_SPACE, u' ', u' ', u' ', u' ', false},
    // Keys that type a control character whatever the shift state.
    {VK_BACK, u'\b', u'\b', u'\b', u'\b', false},
    {VK_TAB, u'\t', u'\t', u'\t', u'\t', false},
    {VK_RETURN, u'\r', u'\r', u'\r', u'\r', false},
    {VK_ESCAPE, u'\x1b', u'\x1b', u'\x1b', u'\x1b', false},
    // The numeric keypad; the Russian layout's decimal key types a comma.
    {VK_NUMPAD0, u'0', u'0', u'0', u'0', false},
    {VK_NUMPAD1, u'1', u'1', u'1', u'1', false},
    {VK_NUMPAD2, u'2', u'2', u'2', u'2', false},
    {VK_NUMPAD3, u'3', u'3', u'3', u'3', false},
    {VK_NUMPAD4, u'4', u'4', u'4', u'4', false},
    {VK_NUMPAD5, u'5', u'5', u'5', u'5', false},
    {VK_NUMPAD6, u'6', u'6', u'6', u'6', false},
    {VK_NUMPAD7, u'7', u'7', u'7', u'7', false},
    {VK_NUMPAD8, u'8', u'8', u'8', u'8', false},
    {VK_NUMPAD9, u'9', u'9', u'9', u'9', false},
    {VK_MULTIPLY, u'*', u'*', u'*', u'*', false},
    {VK_ADD, u'+', u'+', u'+', u'+', false},
    {VK_SUBTRACT, u'-', u'-', u'-', u'-', false},
    {VK_DECIMAL, u'.', u'.', u',', u',', false},
    {VK_DIVIDE, u'/', u'/', u'/', u'/', false},
};

// Control characters typed with Ctrl held (Alt not held): by key, unshifted / shifted.
// 0xFFFF = nothing.
struct CtrlKey {
  BYTE vk;
  // These hold for both layouts, since Translate picks the Ctrl table before it looks at the
  // language.
  char16_t plain, shifted;
};
// Zero can't mean "nothing" here, because Ctrl+Shift+2 really types the character 0x00.
constexpr char16_t kNoChar = 0xFFFF;
// The letters are missing because the constructor of Tables computes them.
constexpr CtrlKey kCtrlKeys[] = {
    {VK_OEM_4, 0x1B, 0x1B}, {VK_OEM_6, 0x1D, 0x1D}, {VK_OEM_5, 0x1C, 0x1C},        {VK_OEM_102, 0x1C, 0x1C},
    {'2', kNoChar, 0x00},   {'6', kNoChar, 0x1E},   {VK_OEM_MINUS, kNoChar, 0x1F}, {VK_RETURN, 0x0A, 0x0A},
    {VK_BACK, 0x7F, 0x7F},  {VK_SPACE, u' ', u' '}, {VK_ESCAPE, 0x1B, 0x1B},       {VK_CANCEL, 0x03, 0x03},
};

// Scan codes (set 1) of the keys, with the E0 prefix for extended keys.
struct ScanKey {
  BYTE vk;
  WORD scan;  // 0xE0xx for extended keys
};
// One row for each key and its usual code. The generic modifiers and the second codes of Enter and
// Print Screen are added in the constructor of Tables.
constexpr ScanKey kScanKeys[] = {
    {VK_ESCAPE, 0x01},
    {'1', 0x02},
    {'2', 0x03},
    {'3', 0x04},
    {'4', 0x05},
    {'5', 0x06},
    {'6', 0x07},
    {'7', 0x08},
    {'8', 0x09},
    {'9', 0x0A},
    {'0', 0x0B},
    {VK_OEM_MINUS, 0x0C},
    {VK_OEM_PLUS, 0x0D},
    {VK_BACK, 0x0E},
    {VK_TAB, 0x0F},
    {'Q', 0x10},
    {'W', 0x11},
    {'E', 0x12},
    {'R', 0x13},
    {'T', 0x14},
    {'Y', 0x15},
    {'U', 0x16},
    {'I', 0x17},
    {'O', 0x18},
    {'P', 0x19},
    {VK_OEM_4, 0x1A},
    {VK_OEM_6, 0x1B},
    {VK_RETURN, 0x1C},
    {VK_LCONTROL, 0x1D},
    {'A', 0x1E},
    {'S', 0x1F},
    {'D', 0x20},
    {'F', 0x21},
    {'G', 0x22},
    {'H', 0x23},
    {'J', 0x24},
    {'K', 0x25},
    {'L', 0x26},
    {VK_OEM_1, 0x27},
    {VK_OEM_7, 0x28},
    {VK_OEM_3, 0x29},
    {VK_LSHIFT, 0x2A},
    {VK_OEM_5, 0x2B},
    {'Z', 0x2C},
    {'X', 0x2D},
    {'C', 0x2E},
    {'V', 0x2F},
    {'B', 0x30},
    {'N', 0x31},
    {'M', 0x32},
    {VK_OEM_COMMA, 0x33},
    {VK_OEM_PERIOD, 0x34},
    {VK_OEM_2, 0x35},
    {VK_RSHIFT, 0x36},
    {VK_MULTIPLY, 0x37},
    {VK_LMENU, 0x38},
    {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A},
    {VK_F1, 0x3B},
    {VK_F2, 0x3C},
    {VK_F3, 0x3D},
    {VK_F4, 0x3E},
    {VK_F5, 0x3F},
    {VK_F6, 0x40},
    {VK_F7, 0x41},
    {VK_F8, 0x42},
    {VK_F9, 0x43},
    {VK_F10, 0x44},
    {VK_PAUSE, 0x45},
    {VK_SCROLL, 0x46},
    {VK_NUMPAD7, 0x47},
    {VK_NUMPAD8, 0x48},
    {VK_NUMPAD9, 0x49},
    {VK_SUBTRACT, 0x4A},
    {VK_NUMPAD4, 0x4B},
    {VK_NUMPAD5, 0x4C},
    {VK_NUMPAD6, 0x4D},
    {VK_ADD, 0x4E},
    {VK_NUMPAD1, 0x4F},
    {VK_NUMPAD2, 0x50},
    {VK_NUMPAD3, 0x51},
    {VK_NUMPAD0, 0x52},
    {VK_DECIMAL, 0x53},
    {VK_SNAPSHOT, 0x54},
    {VK_OEM_102, 0x56},
    {VK_F11, 0x57},
    {VK_F12, 0x58},
    {VK_CLEAR, 0x59},
    {VK_F13, 0x64},
    {VK_F14, 0x65},
    {VK_F15, 0x66},
    {VK_F16, 0x67},
    {VK_F17, 0x68},
    {VK_F18, 0x69},
    {VK_F19, 0x6A},
    {VK_F20, 0x6B},
    {VK_F21, 0x6C},
    {VK_F22, 0x6D},
    {VK_F23, 0x6E},
    {VK_F24, 0x76},
    // Extended keys.
    {VK_RCONTROL, 0xE01D},
    {VK_DIVIDE, 0xE035},
    {VK_RMENU, 0xE038},
    {VK_NUMLOCK, 0xE045},
    {VK_CANCEL, 0xE046},
    {VK_HOME, 0xE047},
    {VK_UP, 0xE048},
    {VK_PRIOR, 0xE049},
    {VK_LEFT, 0xE04B},
    {VK_RIGHT, 0xE04D},
    {VK_END, 0xE04F},
    {VK_DOWN, 0xE050},
    {VK_NEXT, 0xE051},
    {VK_INSERT, 0xE052},
    {VK_DELETE, 0xE053},
    {VK_LWIN, 0xE05B},
    {VK_RWIN, 0xE05C},
    {VK_APPS, 0xE05D},
};

// Lookup arrays indexed directly by virtual key or by the low byte of a scan code. Callers must
// check that an index is at most 0xFF before using it.
struct Tables {
  // Per virtual key: characters (0 = none) for US/Russian, unshifted/shifted.
  std::array<std::array<char16_t, 4>, 256> chars{};
  std::array<bool, 256> caps{};    // US: Caps Lock applies
  std::array<bool, 256> ruCaps{};  // Russian: Caps Lock applies
  // Filled with kNoChar where nothing is typed, unlike chars, where 0 marks an empty entry.
  std::array<std::array<char16_t, 2>, 256> ctrl{};
  std::array<WORD, 256> vkToScan{};    // with 0xE0 prefix
  std::array<BYTE, 256> scanToVk{};    // plain scan codes
  std::array<BYTE, 256> scanToVkE0{};  // E0-prefixed scan codes

  Tables() {
    // Value initialisation would leave zeros, which would read as a typed 0x00 for every key.
    for (auto& c : ctrl) c = {kNoChar, kNoChar};
    for (const CharKey& k : kCharKeys) {
      chars[k.vk] = {k.us, k.usShift, k.ru, k.ruShift};
      // On the US layout only letters react to Caps Lock. The Russian flag comes from the row,
      // because letters there also sit on sign keys: VK_OEM_COMMA types 'б'.
      caps[k.vk] = k.vk >= 'A' && k.vk <= 'Z';
      ruCaps[k.vk] = k.ruLetter;
    }
    // Ctrl with a letter gives its place in the alphabet, with or without Shift: 'A' is 0x41, so
    // 0x41 - 0x40 = 1, and 'Z' gives 26.
    for (int vk = 'A'; vk <= 'Z'; ++vk) ctrl[vk] = {char16_t(vk - 0x40), char16_t(vk - 0x40)};
    for (const CtrlKey& k : kCtrlKeys) ctrl[k.vk] = {k.plain, k.shifted};
    for (const ScanKey& k : kScanKeys) {
      vkToScan[k.vk] = k.scan;
      // Plain codes are below 0x100, so these bits are set only by the E0 prefix. Both reverse
      // arrays are indexed by the low byte, which keeps 0x1D (left Ctrl) apart from 0xE01D (right
      // Ctrl).
      if (k.scan & 0xE000) {
        // If two rows shared a code, the earlier one would keep it.
        if (!scanToVkE0[k.scan & 0xFF]) scanToVkE0[k.scan & 0xFF] = k.vk;
      } else if (!scanToVk[k.scan]) {
        scanToVk[k.scan] = k.vk;
      }
    }
    // Keys with more than one virtual key: the generic modifier and its sides.
    vkToScan[VK_SHIFT] = 0x2A;
    // The generic modifiers map to the left key's code. Only this direction is set, so scan code
    // 0x1D still leads back to VK_LCONTROL.
    vkToScan[VK_CONTROL] = 0x1D;
    vkToScan[VK_MENU] = 0x38;
    // The keypad's other meanings (Num Lock off) share its scan codes, extended when they
    // come from the separate editing block.
    vkToScan[VK_SEPARATOR] = 0;
    // E0 1C is the keypad's Enter, E0 37 Print Screen on some keyboards.
    scanToVkE0[0x1C] = VK_RETURN;
    // Set only from scan code to key: vkToScan still gives 0x54 for VK_SNAPSHOT and 0x1C for
    // VK_RETURN.
    scanToVkE0[0x37] = VK_SNAPSHOT;
  }
};

const Tables& T() {
  // Built on the first call, and the language makes that initialisation thread-safe. The tables
  // are const afterwards, so callers share them without a lock.
  static const Tables t;
  return t;
}

// The low word of a layout handle is its language identifier, and 0x0419 is Russian. Any other
// value is treated as US.
bool IsRussian(HKL hkl) { return (reinterpret_cast<uintptr_t>(hkl) & 0xFFFF) == 0x0419; }

// The high bit of a key state byte means the key is held. A null state counts as no key held.
bool Down(const BYTE* ks, BYTE vk) { return ks && (ks[vk] & 0x80); }

// The character (UTF-16) a key gives with this key state, or kNoChar.
char16_t Translate(UINT vk, const BYTE* keyState, HKL hkl) {
  // Guards the array lookups below, which have 256 entries.
  if (vk > 0xFF) return kNoChar;
  const Tables& t = T();
  // Either the generic key or one of its sides is enough, so the caller may fill in just one of
  // them.
  bool shift = Down(keyState, VK_SHIFT) || Down(keyState, VK_LSHIFT) || Down(keyState, VK_RSHIFT);
  bool ctrl = Down(keyState, VK_CONTROL) || Down(keyState, VK_LCONTROL) || Down(keyState, VK_RCONTROL);
  bool alt = Down(keyState, VK_MENU) || Down(keyState, VK_LMENU) || Down(keyState, VK_RMENU);
  // Caps Lock counts by its toggle bit, the low one, not by whether the key is held down.
  bool caps = keyState && (keyState[VK_CAPITAL] & 0x01);
  if (ctrl) {
    // Ctrl+Alt is AltGr, which neither layout uses.
    if (alt) return kNoChar;
    return t.ctrl[vk][shift ? 1 : 0];
  }
  bool ru = IsRussian(hkl);
  // Caps Lock inverts Shift instead of setting it, so with both active Q types 'q'. Keys without
  // the flag ignore it: '1' stays '1'.
  if (caps && (ru ? t.ruCaps[vk] : t.caps[vk])) shift = !shift;
  // Columns 0 and 1 are US, 2 and 3 Russian. VK_OEM_2 with Shift on the Russian layout reads
  // column 2 + 1 = 3, a comma.
  char16_t c = t.chars[vk][(ru ? 2 : 0) + (shift ? 1 : 0)];
  return c ? c : kNoChar;
}

}  // namespace

// Covers the part of Windows-1251 that the layouts can type. Zero means no mapping, but byte 0
// also gives 0, so a caller has to tell these apart by its input.
char16_t LayoutByteToUnicode(unsigned char b) {
  if (b < 0x80) return b;
  // The 64 letters from А to я are contiguous in both encodings: 0xC9 becomes 0x0410 + 9 = 0x0419,
  // 'Й'. Ё and ё lie outside that run and need their own lines.
  if (b >= 0xC0) return char16_t(0x0410 + (b - 0xC0));
  if (b == 0xA8) return u'Ё';
  if (b == 0xB8) return u'ё';
  if (b == 0xB9) return u'№';
  return 0;
}

// The inverse of LayoutByteToUnicode, with the same double meaning of 0. A character added to
// kCharKeys beyond these ranges would need a line in both functions, or ToAsciiEx would report no
// character for it.
unsigned char LayoutUnicodeToByte(char16_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<unsigned char>(0xC0 + (c - 0x0410));
  if (c == u'Ё') return 0xA8;
  if (c == u'ё') return 0xB8;
  if (c == u'№') return 0xB9;
  return 0;
}

// Depends on the main code of the key, so VK_RETURN is not extended even though the keypad's Enter
// sends E0 1C. Right Shift has the plain code 0x36 and is not extended either.
bool IsExtendedVk(UINT vk) { return vk <= 0xFF && (T().vkToScan[vk] & 0xE000) != 0; }

}  // namespace klv::platform

using namespace klv::platform;

// Zero stands for "no mapping" in each mode, and is also the answer to an unknown mode. The layout
// matters only for MAPVK_VK_TO_CHAR.
UINT MapVirtualKeyEx(UINT code, UINT mapType, HKL hkl) {
  const Tables& t = T();
  switch (mapType) {
    // The prefix is dropped here and kept by the _EX mode: VK_RMENU gives 0x38 here and 0xE038
    // there.
    case MAPVK_VK_TO_VSC: return code <= 0xFF ? (t.vkToScan[code] & 0xFF) : 0;
    case MAPVK_VK_TO_VSC_EX: return code <= 0xFF ? t.vkToScan[code] : 0;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
      BYTE vk = 0;
      if ((code & 0xFF00) == 0xE000 || (code & 0xFF00) == 0xE100)
        vk = t.scanToVkE0[code & 0xFF];
      else if (code <= 0xFF)
        vk = t.scanToVk[code];
      if (mapType == MAPVK_VSC_TO_VK) {
        // Without _EX the sides of the modifiers are not told apart.
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
        if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
      }
      // The keypad (Num Lock off) reports the editing keys it stands for.
      static constexpr BYTE kPadNav[] = {VK_HOME, VK_UP,  VK_PRIOR, VK_SUBTRACT, VK_LEFT,   VK_CLEAR, VK_RIGHT,
                                         VK_ADD,  VK_END, VK_DOWN,  VK_NEXT,     VK_INSERT, VK_DELETE};
      // Compares the whole code, so 0xE047 from the separate Home key is left alone. Plain 0x47
      // was looked up as VK_NUMPAD7 and becomes VK_HOME. kPadNav must keep one entry for each code
      // from 0x47 to 0x53, in order.
      if (code >= 0x47 && code <= 0x53) vk = kPadNav[code - 0x47];
      return vk;
    }
    case MAPVK_VK_TO_CHAR: {
      if (code > 0xFF) return 0;
      // Always the unshifted column. Q on the Russian layout starts as 'й' (0x0439), becomes 'Й'
      // (0x0419) below, and is returned as the byte 0xC9.
      char16_t c = t.chars[code][IsRussian(hkl) ? 2 : 0];
      if (!c) return 0;
      // Letters are reported as capitals.
      if (c >= u'a' && c <= u'z') c = char16_t(c - 0x20);
      if (c >= 0x0430 && c <= 0x044F) c = char16_t(c - 0x20);
      if (c == u'ё') c = u'Ё';
      return LayoutUnicodeToByte(c);
    }
    default: return 0;
  }
}

UINT MapVirtualKey(UINT code, UINT mapType) { return MapVirtualKeyEx(code, mapType, GetKeyboardLayout(0)); }

// Returns 1 with one character stored, or 0 with the buffer untouched. No key gives a dead
// character or a longer string.
int ToUnicodeEx(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags, HKL hkl) {
  (void)scanCode;
  (void)flags;
  if (!buffer || bufferSize < 1) return 0;
  char16_t c = Translate(vk, keyState, hkl);
  if (c == kNoChar) return 0;
  buffer[0] = c;
  // The terminator is written only if there is room, so a caller with a buffer of one must rely on
  // the returned count.
  if (bufferSize > 1) buffer[1] = 0;
  return 1;
}

int ToUnicode(UINT vk, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT flags) {
  return ToUnicodeEx(vk, scanCode, keyState, buffer, bufferSize, flags, GetKeyboardLayout(0));
}

int ToAsciiEx(UINT vk, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags, HKL hkl) {
  (void)scanCode;
  (void)flags;
  if (!chars) return 0;
  char16_t c = Translate(vk, keyState, hkl);
  if (c == kNoChar) return 0;
  unsigned char b = LayoutUnicodeToByte(c);
  // A zero byte is a failure only if the character was not 0x00 itself. Ctrl+Shift+2 passes and
  // returns 1 with a zero stored.
  if (b == 0 && c != 0) return 0;
  chars[0] = b;
  return 1;
}

int ToAscii(UINT vk, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags) {
  return ToAsciiEx(vk, scanCode, keyState, chars, flags, GetKeyboardLayout(0));
}

// The result holds the virtual key in the low byte and the modifiers above it: 0x100 for Shift,
// 0x200 for Ctrl. On the US layout 'Q' gives 0x151, and a character that can't be typed gives -1.
SHORT VkKeyScanExW(WCHAR ch, HKL hkl) {
  const Tables& t = T();
  int col = IsRussian(hkl) ? 2 : 0;
  // The main keys first so that digits and signs come from the main block rather than
  // the keypad (the table lists the keypad last).
  for (const CharKey& k : kCharKeys) {
    if (t.chars[k.vk][col] == ch) return k.vk;
    if (t.chars[k.vk][col + 1] == ch) return SHORT(0x100 | k.vk);
  }
  // Control characters typed with Ctrl: the letters first (Ctrl+C, not Ctrl+Break).
  if (ch == u'\n') return SHORT(0x200 | VK_RETURN);
  // Backspace, Tab and Enter were already found above as keys of their own, so 0x08 gives VK_BACK
  // and not Ctrl+H. 0x03 gives 0x243, which is Ctrl+C.
  if (ch >= 1 && ch <= 26) return SHORT(0x200 | ('A' + ch - 1));
  // Needed because empty entries hold kNoChar: without it, a search for 0xFFFF would match the
  // first empty key.
  bool control = ch < 0x20 || ch == 0x7F;
  for (int vk = 0; vk < 256; ++vk) {
    if (t.ctrl[vk][0] == ch && control) return SHORT(0x200 | vk);
  }
  for (int vk = 0; vk < 256; ++vk) {
    // Reached only for characters that need Ctrl and Shift together, such as 0x1E on the 6 key,
    // which gives 0x336.
    if (t.ctrl[vk][1] == ch && control) return SHORT(0x300 | vk);
  }
  return -1;
}

SHORT VkKeyScanW(WCHAR ch) { return VkKeyScanExW(ch, GetKeyboardLayout(0)); }

SHORT VkKeyScanEx(CHAR ch, HKL hkl) {
  // The cast comes first because CHAR may be signed, and a Cyrillic byte such as 0xC9 would
  // otherwise turn negative.
  char16_t c = LayoutByteToUnicode(static_cast<unsigned char>(ch));
  // Byte 0 is a real request and goes on to be found as Ctrl+Shift+2. Other bytes that map to 0
  // have no key.
  if (c == 0 && ch != 0) return -1;
  return VkKeyScanExW(c, hkl);
}

SHORT VkKeyScan(CHAR ch) { return VkKeyScanEx(ch, GetKeyboardLayout(0)); }

namespace {

struct KeyName {
  WORD scan;  // 0xE0xx for extended
  const char* name;
};
// Keys whose name is the character they type are left out, and GetKeyNameText works those out from
// the active layout. Space is listed because its character would be an invisible name.
constexpr KeyName kKeyNames[] = {
    {0x01, "Esc"},
    {0x0E, "Backspace"},
    {0x0F, "Tab"},
    {0x1C, "Enter"},
    {0x1D, "Ctrl"},
    {0x2A, "Shift"},
    {0x36, "Right Shift"},
    {0x37, "Num *"},
    {0x38, "Alt"},
    {0x39, "Space"},
    {0x3A, "Caps Lock"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x45, "Pause"},
    {0x46, "Scroll Lock"},
    {0x47, "Num 7"},
    {0x48, "Num 8"},
    {0x49, "Num 9"},
    {0x4A, "Num -"},
    {0x4B, "Num 4"},
    {0x4C, "Num 5"},
    {0x4D, "Num 6"},
    {0x4E, "Num +"},
    {0x4F, "Num 1"},
    {0x50, "Num 2"},
    {0x51, "Num 3"},
    {0x52, "Num 0"},
    {0x53, "Num Del"},
    {0x54, "Sys Req"},
    {0x57, "F11"},
    {0x58, "F12"},
    {0x64, "F13"},
    {0x65, "F14"},
    {0x66, "F15"},
    {0x67, "F16"},
    {0x68, "F17"},
    {0x69, "F18"},
    {0x6A, "F19"},
    {0x6B, "F20"},
    {0x6C, "F21"},
    {0x6D, "F22"},
    {0x6E, "F23"},
    {0x76, "F24"},
    {0xE01C, "Num Enter"},
    {0xE01D, "Right Ctrl"},
    {0xE035, "Num /"},
    {0xE037, "Prnt Scrn"},
    {0xE038, "Right Alt"},
    {0xE045, "Num Lock"},
    {0xE046, "Break"},
    {0xE047, "Home"},
    {0xE048, "Up"},
    {0xE049, "Page Up"},
    {0xE04B, "Left"},
    {0xE04D, "Right"},
    {0xE04F, "End"},
    {0xE050, "Down"},
    {0xE051, "Page Down"},
    {0xE052, "Insert"},
    {0xE053, "Delete"},
    {0xE05B, "Left Windows"},
    {0xE05C, "Right Windows"},
    {0xE05D, "Application"},
};

}  // namespace

int GetKeyNameText(LONG lParam, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  DWORD lp = static_cast<DWORD>(lParam);
  // The parameter is laid out like that of a key message: scan code in bits 16 to 23, the extended
  // flag in bit 24, and "don't care" in bit 25.
  WORD scan = (lp >> 16) & 0xFF;
  bool extended = (lp >> 24) & 1;
  bool dontCare = (lp >> 25) & 1;
  if (dontCare) {
    // Left and right are not told apart: both sides get the left side's name.
    if (scan == 0x36) scan = 0x2A;
    // 0x01380000 is scan code 0x38 with the extended flag, "Right Alt". With bit 25 added,
    // 0x03380000, the flag is cleared here and the name is "Alt".
    if (extended && (scan == 0x1D || scan == 0x38)) extended = false;
  }
  std::string name;
  WORD key = extended ? WORD(0xE000 | scan) : scan;
  for (const KeyName& k : kKeyNames) {
    if (k.scan == key) {
      name = k.name;
      break;
    }
  }
  if (name.empty() && !extended) {
    // A key that types a character is named by that character on the active layout.
    UINT vk = MapVirtualKeyEx(scan, MAPVK_VSC_TO_VK, GetKeyboardLayout(0));
    // The character comes back as a capital in one byte, so scan code 0x10 is named "Q" on the US
    // layout and "Й" on the Russian one.
    UINT c = vk ? MapVirtualKeyEx(vk, MAPVK_VK_TO_CHAR, GetKeyboardLayout(0)) : 0;
    if (c) name.assign(1, static_cast<char>(c));
  }
  int n = static_cast<int>(name.size());
  // Cuts a long name to leave room for the terminator: with a size of 4, "Backspace" becomes "Bac"
  // and 3 is returned. A key without a name gives an empty string and 0.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, name.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}
