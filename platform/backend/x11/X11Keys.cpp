/*
 * Translates what X reports into Win32-shaped values and back, with constant tables and no state
 * of its own. A key goes two separate ways: KeyFromKeycode and KeyFromKeysym give the virtual key,
 * scan code and extended flag, while KeysymToUnicode and DeadKeySpacing give the character.
 * XkbLayoutNames splits the server's layout property into names of the form LanguageOfXkbLayout
 * takes, and LayoutFromKeysyms judges a group by its keysyms alone. The rest packs colours into a
 * visual's channel masks, numbers window drags, and converts line breaks and encodings of
 * exchanged text.
 */
#include "platform/backend/x11/X11Keys.h"

#include <X11/keysym.h>

#include "platform/CodePages.h"
#include "platform/Keyboard.h"

namespace klv::platform::x11 {
namespace {

// The US layout supplies the scan code, whatever layout is active. The prefix sits in the high
// byte, so 0xE04B splits into scan 0x4B and extended true.
KeyInfo Plain(UINT vk) {
  UINT full = MapVirtualKeyEx(vk, MAPVK_VK_TO_VSC_EX, LayoutHandle(kLayoutUS));
  return KeyInfo{vk, full & 0xFF, (full & 0xE000) != 0};
}

// For keys that the virtual key alone does not pin down: both Shift keys carry VK_SHIFT, so the
// scan code has to be given by hand.
KeyInfo With(UINT vk, UINT scan, bool extended) { return KeyInfo{vk, scan, extended}; }

// A keypad key: its digit with Num Lock on, the editing key it carries without.
KeyInfo Pad(bool numLock, UINT digitVk, UINT editVk, UINT scan) {
  // Num Lock changes the virtual key only; the scan code stays, since it names the physical key.
  return KeyInfo{numLock ? digitVk : editVk, scan, false};
}

}  // namespace

// Expects the unshifted keysym: letters of either case give the same key, but a shifted symbol
// such as XK_exclam has no entry and yields the empty KeyInfo, as does any other unlisted keysym.
KeyInfo KeyFromKeysym(unsigned long ks, bool numLock) {
  if (ks >= XK_a && ks <= XK_z) return Plain(UINT('A' + (ks - XK_a)));
  if (ks >= XK_A && ks <= XK_Z) return Plain(UINT('A' + (ks - XK_A)));
  if (ks >= XK_0 && ks <= XK_9) return Plain(UINT('0' + (ks - XK_0)));
  // Both ranges are contiguous, so the offset carries over: XK_F5 is XK_F1 + 4 and becomes VK_F1 +
  // 4.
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
    // The third-level modifiers are reported as the right Alt key, told from the left one by the
    // extended flag alone.
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch: return With(VK_MENU, 0x38, true);
    case XK_Super_L: return Plain(VK_LWIN);
    case XK_Super_R: return Plain(VK_RWIN);

    // The keypad. Its first level is the editing key in the US layout (KP_Home), some
    // layouts put the digit first (KP_7): both name the same physical key.
    case XK_KP_Home:
    case XK_KP_7: return Pad(numLock, VK_NUMPAD7, VK_HOME, 0x47);
    case XK_KP_Up:
    case XK_KP_8: return Pad(numLock, VK_NUMPAD8, VK_UP, 0x48);
    case XK_KP_Prior:
    case XK_KP_9: return Pad(numLock, VK_NUMPAD9, VK_PRIOR, 0x49);
    case XK_KP_Left:
    case XK_KP_4: return Pad(numLock, VK_NUMPAD4, VK_LEFT, 0x4B);
    case XK_KP_Begin:
    case XK_KP_5: return Pad(numLock, VK_NUMPAD5, VK_CLEAR, 0x4C);
    case XK_KP_Right:
    case XK_KP_6: return Pad(numLock, VK_NUMPAD6, VK_RIGHT, 0x4D);
    case XK_KP_End:
    case XK_KP_1: return Pad(numLock, VK_NUMPAD1, VK_END, 0x4F);
    case XK_KP_Down:
    case XK_KP_2: return Pad(numLock, VK_NUMPAD2, VK_DOWN, 0x50);
    case XK_KP_Next:
    case XK_KP_3: return Pad(numLock, VK_NUMPAD3, VK_NEXT, 0x51);
    case XK_KP_Insert:
    case XK_KP_0: return Pad(numLock, VK_NUMPAD0, VK_INSERT, 0x52);
    case XK_KP_Delete:
    case XK_KP_Decimal: return Pad(numLock, VK_DECIMAL, VK_DELETE, 0x53);
    case XK_KP_Multiply: return Plain(VK_MULTIPLY);
    case XK_KP_Add: return Plain(VK_ADD);
    case XK_KP_Subtract: return Plain(VK_SUBTRACT);
    // Has the scan code of the keypad's decimal key, but does not depend on Num Lock.
    case XK_KP_Separator: return With(VK_SEPARATOR, 0x53, false);
    case XK_KP_Divide: return Plain(VK_DIVIDE);
    case XK_KP_Enter: return With(VK_RETURN, 0x1C, true);
    default: return KeyInfo{};
  }
}

// Character keys are identified by position, so a shortcut works under a non-Latin layout: key
// code 24 is scan 0x10, which is Q in the US layout even when the key types a Cyrillic letter.
// Other keys are identified by their keysym.
KeyInfo KeyFromKeycode(unsigned keycode, unsigned long firstGroupKeysym, bool numLock) {
  // Keysyms 0xFE00..0xFFFF are the function, modifier and keypad keys.
  bool functionKey = firstGroupKeysym >= 0xFE00 && firstGroupKeysym <= 0xFFFF;
  // X key codes of a PC keyboard are the scan code plus 8, so 9..96 covers scans 0x01..0x58. Keys
  // with an extended prefix do not follow this rule and lie outside the range.
  if (!functionKey && keycode >= 9 && keycode <= 96) {
    UINT scan = keycode - 8;
    UINT vk = MapVirtualKeyEx(scan, MAPVK_VSC_TO_VK, LayoutHandle(kLayoutUS));
    // Only the character keys go by position; a function key on an odd key code does not.
    bool character =
        vk && (vk == VK_SPACE || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ||
               (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == VK_OEM_102);
    if (character) return KeyInfo{vk, scan, false};
  }
  // Reached by function keys, by key codes outside the range and by positions that hold no
  // character key; only here does Num Lock matter.
  return KeyFromKeysym(firstGroupKeysym, numLock);
}

namespace {

// The legacy Cyrillic keysyms 0x6A1..0x6FF as Unicode (0x6C0..0x6FF in KOI8 order).
constexpr char16_t kCyrillic[] = {
    0x0452, 0x0453, 0x0451, 0x0454, 0x0455, 0x0456, 0x0457, 0x0458,  // 6A1..6A8
    0x0459, 0x045A, 0x045B, 0x045C, 0x0491, 0x045E, 0x045F, 0x2116,  // 6A9..6B0
    0x0402, 0x0403, 0x0401, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408,  // 6B1..6B8
    0x0409, 0x040A, 0x040B, 0x040C, 0x0490, 0x040E, 0x040F,          // 6B9..6BF
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // 6C0..6C7
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // 6C8..6CF
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // 6D0..6D7
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // 6D8..6DF
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // 6E0..6E7
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // 6E8..6EF
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // 6F0..6F7
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // 6F8..6FF
};

// One pair of the table below. KeysymToUnicode searches it linearly, so the entries need no order.
struct KeysymChar {
  unsigned long keysym;
  char32_t ch;
};
// The typographic keysyms that have a Unicode character of their own.
constexpr KeysymChar kTypographic[] = {
    {0xAA1, 0x2003}, {0xAA2, 0x2002}, {0xAA9, 0x2014}, {0xAAA, 0x2013}, {0xAAE, 0x2026},  {0xAC9, 0x2122},
    {0xAD0, 0x2018}, {0xAD1, 0x2019}, {0xAD2, 0x201C}, {0xAD3, 0x201D}, {0xAD5, 0x2030},  {0xAE6, 0x2022},
    {0xAF1, 0x2020}, {0xAF2, 0x2021}, {0xAFD, 0x201A}, {0xAFE, 0x201E}, {0x20AC, 0x20AC},
};

}  // namespace

// Has three kinds of result: a character, 0 for a key that types nothing, and kUnknownCharacter
// for a keysym that stands for a character with no translation here. Callers must keep the last
// two apart.
char32_t KeysymToUnicode(unsigned long ks) {
  if (ks >= 0x20 && ks <= 0x7E) return char32_t(ks);
  if (ks >= 0xA0 && ks <= 0xFF) return char32_t(ks);
  // Unicode keysyms are the code point plus 0x1000000: 0x1000416 gives U+0416.
  if (ks >= 0x1000020 && ks <= 0x110FFFF) return char32_t(ks - 0x1000000);
  // The table must hold exactly 95 entries with no gaps, as the keysym is the index: 0x6C1 is
  // entry 32, U+0430.
  if (ks >= 0x6A1 && ks <= 0x6FF) return kCyrillic[ks - 0x6A1];
  for (const KeysymChar& k : kTypographic)
    if (k.keysym == ks) return k.ch;
  // These keysyms lie at or above 0xFE00, so they must be matched before the test further down
  // turns that whole range into 0.
  switch (ks) {
    case XK_BackSpace: return U'\b';
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab: return U'\t';
    case XK_Return:
    case XK_KP_Enter: return U'\r';
    case XK_Escape: return 0x1B;
    case XK_KP_Space: return U' ';
    case XK_KP_Equal: return U'=';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Separator: return U',';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Divide: return U'/';
    default: break;
  }
  // No Num Lock state is needed: the keysym is already the digit, while an editing one such as
  // KP_Home falls through to 0.
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return char32_t(U'0' + (ks - XK_KP_0));
  // Function, modifier, keypad-editing and dead keys, and vendor keys type nothing.
  if (ks == 0 || ks >= 0xFE00) return 0;
  // Every other keysym below 0xFE00 names a character of an older national block.
  return kUnknownCharacter;
}

// Complements KeysymToUnicode, which returns 0 for dead keys: gives the accent as a character
// standing alone. A result of 0 means the keysym is not a dead key at all; kUnknownCharacter means
// it is one without an entry.
char32_t DeadKeySpacing(unsigned long ks) {
  switch (ks) {
    case XK_dead_grave: return U'`';
    case XK_dead_acute: return 0x00B4;
    case XK_dead_circumflex: return U'^';
    case XK_dead_tilde: return U'~';
    case XK_dead_macron: return 0x00AF;
    case XK_dead_breve: return 0x02D8;
    case XK_dead_abovedot: return 0x02D9;
    case XK_dead_diaeresis: return 0x00A8;
    case XK_dead_abovering: return 0x02DA;
    case XK_dead_doubleacute: return 0x02DD;
    case XK_dead_caron: return 0x02C7;
    case XK_dead_cedilla: return 0x00B8;
    case XK_dead_ogonek: return 0x02DB;
    default: break;
  }
  // The other dead keys (hooks, horns, belowdots ...) have no spacing form we know.
  return ks >= 0xFE50 && ks <= 0xFE8F ? kUnknownCharacter : 0;
}

// Wider than the right Alt case of KeyFromKeysym, which does not list the latch and lock forms.
bool IsLevel3Shift(unsigned long ks) {
  return ks == XK_ISO_Level3_Shift || ks == XK_Mode_switch || ks == XK_ISO_Level3_Latch || ks == XK_ISO_Level3_Lock;
}

// Drops a variant in parentheses before the lookup: "us(intl)" becomes "us" and gives 0x0409. The
// match is case-sensitive, and 0 means the layout is not in the table.
unsigned LanguageOfXkbLayout(const std::string& name) {
  // With no parenthesis find returns npos, and substr then keeps the whole name.
  std::string code = name.substr(0, name.find('('));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  struct Lang {
    const char* code;
    unsigned lang;
  };
  static constexpr Lang kLangs[] = {
      {"us", 0x0409}, {"gb", 0x0809}, {"ie", 0x1809}, {"au", 0x0C09}, {"ca", 0x0C0C},    {"ru", 0x0419}, {"ua", 0x0422},
      {"by", 0x0423}, {"kz", 0x043F}, {"bg", 0x0402}, {"rs", 0x0C1A}, {"mk", 0x042F},    {"de", 0x0407}, {"at", 0x0C07},
      {"ch", 0x0807}, {"fr", 0x040C}, {"be", 0x080C}, {"es", 0x0C0A}, {"latam", 0x080A}, {"it", 0x0410}, {"pt", 0x0816},
      {"br", 0x0416}, {"nl", 0x0413}, {"dk", 0x0406}, {"no", 0x0414}, {"se", 0x041D},    {"fi", 0x040B}, {"is", 0x040F},
      {"pl", 0x0415}, {"cz", 0x0405}, {"sk", 0x041B}, {"hu", 0x040E}, {"si", 0x0424},    {"hr", 0x041A}, {"ro", 0x0418},
      {"tr", 0x041F}, {"gr", 0x0408}, {"il", 0x040D}, {"lt", 0x0427}, {"lv", 0x0426},    {"ee", 0x0425}, {"jp", 0x0411},
      {"kr", 0x0412}, {"cn", 0x0804}, {"tw", 0x0404},
  };
  for (const Lang& l : kLangs)
    if (code == l.code) return l.lang;
  return 0;
}

// For "evdev\0pc105\0us,ru\0" the third field gives "us" and "ru". An empty item between commas is
// kept, so the position of each later name does not shift. Data with fewer than three fields gives
// an empty list.
std::vector<std::string> XkbLayoutNames(const char* data, size_t size) {
  // rules \0 model \0 layouts \0 variants \0 options
  std::vector<std::string> fields(1);
  // Runs by size, since the data has NULs inside and need not end with one.
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0')
      fields.emplace_back();
    else
      fields.back().push_back(data[i]);
  }
  std::vector<std::string> names;
  if (fields.size() < 3) return names;
  std::string item;
  // The added comma closes the last item, which would otherwise never be pushed.
  for (char c : fields[2] + ",") {
    if (c == ',') {
      names.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  // An empty layouts field still yields one empty item, which would pass for a layout.
  if (names.size() == 1 && names[0].empty()) names.clear();
  return names;
}

// Takes a strict majority of the keys that have a keysym: 6 Cyrillic of 10 give Russian, 5 of 10
// give US. An empty group gives US too.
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

// The results are the direction codes of _NET_WM_MOVERESIZE, which run clockwise from the top left
// corner. -1 marks a hit that starts no drag.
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
// Scales an 8-bit value to the width of a contiguous mask. For 0x80 and mask 0xF800 the shift is
// 11 and the width 5: 0x80 >> 3 is 0x10, placed as 0x8000. A zero mask must return early, because
// counting the trailing zeros of 0 is undefined.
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
  // Drops the surplus low bits. A 10-bit channel takes two rounds: 0x80 becomes 0x8080, and
  // shifting by 6 leaves 0x202.
  v >>= filled - bits;
  return (v << shift) & mask;
}
}  // namespace

// Takes 0xRRGGBB and ignores the top byte. With the masks 0xF800, 0x07E0 and 0x001F, 0xFF8000
// packs to 0xF800 | 0x0400 | 0, which is 0xFC00.
unsigned long PackPixel(uint32_t rgb, unsigned long redMask, unsigned long greenMask, unsigned long blueMask) {
  return PlaceChannel((rgb >> 16) & 0xFF, redMask) | PlaceChannel((rgb >> 8) & 0xFF, greenMask) |
         PlaceChannel(rgb & 0xFF, blueMask);
}

// Turns CR LF and a lone CR into one LF each: "a\r\nb\rc" becomes "a\nb\nc". The text never grows,
// so the reserve suffices.
std::string ToXLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Accepts LF, CR and CR LF alike, so text already in CR LF form comes out unchanged.
std::string FromXLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // Skips the LF of a pair, which would otherwise add a second break.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Lossy: each decoded value outside 0..0xFF, a negative one included, becomes a single '?'.
std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // The loop has no increment of its own and relies on DecodeUtf8 to move i forward.
    const int32_t cp = DecodeUtf8(utf8, i);
    out.push_back(cp >= 0 && cp <= 0xFF ? static_cast<char>(cp) : '?');
  }
  return out;
}

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the ASCII test without
    // this cast.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // Two bytes suffice for 0x80..0xFF: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The order decides: a declared Latin-1 is taken at its word, and otherwise well-formed UTF-8,
// plain ASCII included, passes unchanged. Only bytes that fail that test are read as code page
// 1251.
std::string ForeignTextToUtf8(std::string bytes, bool latin1) {
  if (latin1) return Latin1ToUtf8(bytes);
  if (IsWellFormedUtf8(bytes)) return bytes;
  return Cp1251ToUtf8(bytes);
}

}  // namespace klv::platform::x11
