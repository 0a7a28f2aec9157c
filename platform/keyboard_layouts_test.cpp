/*
 * Checks keyboard translation on the US and Russian layouts against literal expectations: which
 * character a key types, which key types a character, and how keys convert to scan codes and
 * names. A shared table of key rows drives the exhaustive checks, while smaller case tables pin
 * control keys, Windows-1251 bytes and inputs that must fail. The translation tests build an
 * artificial key state, so no real key press is involved. Layouts are passed explicitly where the
 * call takes one; key names depend on the active layout instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/user_test_util.h"

namespace {

using klv::platform::kLayoutRussian;
using klv::platform::kLayoutUS;
using klv::platform::LayoutHandle;

using klv::platform::testutil::kRU;
using klv::platform::testutil::kUS;

// The four character rows of a keyboard, each key by its virtual-key code, with what the
// row types on each layout (unshifted, shifted).
struct Row {
  // Index i here matches index i in each of the four strings, so a row of 13 keys needs 13
  // characters per string.
  std::vector<BYTE> keys;
  std::u16string us, usShift, ru, ruShift;
};

// Built once and shared by the tests that walk whole rows. A character can have two keys: the
// backslash is on both VK_OEM_5 and VK_OEM_102 on either layout.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {{VK_OEM_3, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS},
       u"`1234567890-=",
       u"~!@#$%^&*()_+",
       u"ё1234567890-=",
       u"Ё!\"№;%:?*()_+"},
      {{'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6, VK_OEM_5},
       u"qwertyuiop[]\\",
       u"QWERTYUIOP{}|",
       u"йцукенгшщзхъ\\",
       u"ЙЦУКЕНГШЩЗХЪ/"},
      {{'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7},
       u"asdfghjkl;'",
       u"ASDFGHJKL:\"",
       u"фывапролджэ",
       u"ФЫВАПРОЛДЖЭ"},
      {{VK_OEM_102, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2},
       u"\\zxcvbnm,./",
       u"|ZXCVBNM<>?",
       u"\\ячсмитьбю.",
       u"/ЯЧСМИТЬБЮ,"},
  };
  return rows;
}

// Expects the unshifted character. ё needs its own test because U+0451 lies outside the range а to
// я, U+0430 to U+044F.
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'а' && c <= u'я') || c == u'ё'; }

// Key state indexed by virtual-key code, as the translation calls take it. Bit 0x80 means the key
// is down and bit 0x01 that its toggle is on, so CapsOn sets the lock without holding the key.
struct KeyState {
  BYTE b[256] = {};
  KeyState& Press(BYTE vk) {
    b[vk] = 0x80;
    return *this;
  }
  KeyState& CapsOn() {
    b[VK_CAPITAL] = 0x01;
    return *this;
  }
};

// Returns the character a key types, or 0xFFFF unless ToUnicodeEx reports exactly one. The count
// decides, not the buffer, so the NUL of Ctrl+Shift+2 comes back as 0 and stays distinct from no
// character.
char16_t Type(BYTE vk, const KeyState& ks, HKL hkl) {
  char16_t buf[4] = {};
  int n = ToUnicodeEx(vk, MapVirtualKeyEx(vk, MAPVK_VK_TO_VSC, hkl), ks.b, buf, 4, 0, hkl);
  return n == 1 ? buf[0] : char16_t(0xFFFF);
}

TEST(KeyboardLayouts, EveryCharacterKeyWithShiftAndCapsLockOnBothLayouts) {
  for (const Row& row : Rows()) {
    for (int layout = 0; layout < 2; ++layout) {
      HKL hkl = layout ? kRU : kUS;
      const std::u16string& plain = layout ? row.ru : row.us;
      const std::u16string& shifted = layout ? row.ruShift : row.usShift;
      // Stops the test before the loop can index past a string shorter than the key list.
      ASSERT_EQ(plain.size(), row.keys.size());
      ASSERT_EQ(shifted.size(), row.keys.size());
      for (size_t i = 0; i < row.keys.size(); ++i) {
        BYTE vk = row.keys[i];
        SCOPED_TRACE(testing::Message() << "layout " << layout << " vk " << int(vk));
        // Being a letter depends on the layout, not the key: VK_OEM_1 types ';' on US, which Caps
        // Lock leaves alone, but ж on Russian, which it turns into Ж.
        bool letter = IsLetter(plain[i]);
        EXPECT_EQ(Type(vk, KeyState(), hkl), plain[i]);
        EXPECT_EQ(Type(vk, KeyState().Press(VK_SHIFT), hkl), shifted[i]);
        // Either Shift key counts.
        EXPECT_EQ(Type(vk, KeyState().Press(VK_RSHIFT), hkl), shifted[i]);
        // Caps Lock shifts letters only (Cyrillic ones included), and Shift undoes it.
        EXPECT_EQ(Type(vk, KeyState().CapsOn(), hkl), letter ? shifted[i] : plain[i]);
        EXPECT_EQ(Type(vk, KeyState().CapsOn().Press(VK_SHIFT), hkl), letter ? plain[i] : shifted[i]);
        // Alt alone does not change the character (it becomes a system character).
        EXPECT_EQ(Type(vk, KeyState().Press(VK_MENU), hkl), plain[i]);
      }
    }
  }
}

// The expected values are code-page bytes. In the run that starts with а at 0xE0, й has offset 9,
// so Q gives 0xE9; ё and Ё lie outside the runs, at 0xB8 and 0xA8.
TEST(KeyboardLayouts, ToAsciiGivesWindows1251Bytes) {
  struct Case {
    BYTE vk;
    bool shift;
    HKL hkl;
    int byte;
  } cases[] = {
      {'Q', false, kRU, 0xE9},                                     // й
      {'Q', true, kRU, 0xC9},                                      // Й
      {'Z', false, kRU, 0xFF},                                     // я
      {'F', true, kRU, 0xC0},                                      // А
      {VK_OEM_3, false, kRU, 0xB8},  {VK_OEM_3, true, kRU, 0xA8},  // ё Ё
      {'3', true, kRU, 0xB9},                                      // №
      {VK_OEM_2, false, kRU, '.'},   {VK_OEM_2, true, kRU, ','},    {'Q', false, kUS, 'q'},
      {VK_OEM_6, true, kUS, '}'},    {VK_RETURN, false, kUS, '\r'}, {VK_BACK, false, kRU, '\b'},
      {VK_TAB, true, kUS, '\t'},     {VK_ESCAPE, false, kUS, 0x1B}, {VK_SPACE, true, kRU, ' '},
      {VK_NUMPAD7, false, kUS, '7'}, {VK_DECIMAL, false, kUS, '.'}, {VK_DECIMAL, false, kRU, ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << int(c.vk) << " shift " << c.shift);
    KeyState ks;
    if (c.shift) ks.Press(VK_SHIFT);
    // No case expects this value, so a call that leaves ch unwritten fails. Comparing the full
    // WORD also requires a zero upper byte.
    WORD ch = 0xFFFF;
    ASSERT_EQ(ToAsciiEx(c.vk, 0, ks.b, &ch, 0, c.hkl), 1);
    EXPECT_EQ(ch, c.byte);
  }
  // Keys that type nothing.
  for (BYTE vk : {VK_F1, VK_LEFT, VK_SHIFT, VK_CAPITAL, VK_DELETE, VK_HOME}) {
    WORD ch = 0;
    EXPECT_EQ(ToAsciiEx(vk, 0, KeyState().b, &ch, 0, kRU), 0) << int(vk);
  }
}

// For letters the expected code is the low five bits of the capital: 'C' is 0x43, and 0x43 & 0x1F
// is 0x03, with or without Shift. Enter and Backspace change too, to 0x0A and 0x7F.
TEST(KeyboardLayouts, ControlCharacters) {
  const char16_t none = 0xFFFF;
  struct Case {
    BYTE vk;
    bool shift;
    char16_t expected;
  } cases[] = {
      {'A', false, 0x01},      {'C', false, 0x03},         {'Z', false, 0x1A},       {'C', true, 0x03},
      {VK_OEM_4, false, 0x1B}, {VK_OEM_5, false, 0x1C},    {VK_OEM_6, false, 0x1D},  {'2', true, 0x00},
      {'6', true, 0x1E},       {VK_OEM_MINUS, true, 0x1F}, {VK_RETURN, false, 0x0A}, {VK_BACK, false, 0x7F},
      {VK_SPACE, false, u' '}, {'1', false, none},         {'2', false, none},       {VK_OEM_1, false, none},
      {VK_F5, false, none},
  };
  // One expectation serves both layouts: Ctrl with the A key gives 0x01 even where that key types
  // ф.
  for (HKL hkl : {kUS, kRU}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "vk " << int(c.vk) << " shift " << c.shift);
      KeyState ks;
      ks.Press(VK_CONTROL);
      if (c.shift) ks.Press(VK_SHIFT);
      EXPECT_EQ(Type(c.vk, ks, hkl), c.expected);
      // The right Ctrl key alone, too.
      KeyState right;
      // Only the VK_RCONTROL entry is set and VK_CONTROL stays zero, so the translation has to
      // look at the side-specific entry as well.
      right.Press(VK_RCONTROL);
      if (c.shift) right.Press(VK_SHIFT);
      EXPECT_EQ(Type(c.vk, right, hkl), c.expected);
    }
  }
  // Ctrl+Alt (AltGr) types nothing on these layouts.
  EXPECT_EQ(Type('Q', KeyState().Press(VK_CONTROL).Press(VK_MENU), kUS), none);
  // The ANSI form reports the NUL character as one character.
  WORD ch = 0xFFFF;
  EXPECT_EQ(ToAsciiEx('2', 0, KeyState().Press(VK_CONTROL).Press(VK_SHIFT).b, &ch, 0, kUS), 1);
  EXPECT_EQ(ch, 0);
}

// Scans each character of the rows back to a key, then types that key again. The result holds the
// virtual key in its low byte and the modifiers above it: 0x100 for Shift, 0x200 for Ctrl.
TEST(KeyboardLayouts, VkKeyScanFindsTheKeyThatTypesEachCharacter) {
  for (const Row& row : Rows()) {
    for (int layout = 0; layout < 2; ++layout) {
      HKL hkl = layout ? kRU : kUS;
      for (const std::u16string* s : {layout ? &row.ru : &row.us, layout ? &row.ruShift : &row.usShift}) {
        for (char16_t c : *s) {
          SHORT r = VkKeyScanExW(c, hkl);
          ASSERT_NE(r, -1) << int(c);
          KeyState ks;
          if (r & 0x100) ks.Press(VK_SHIFT);
          // Compares characters rather than keys, since a character such as the backslash has two
          // keys and either one types it.
          EXPECT_EQ(Type(BYTE(r & 0xFF), ks, hkl), c) << int(c);
          // The 8-bit form agrees.
          WORD b = 0;
          ASSERT_EQ(ToAsciiEx(r & 0xFF, 0, ks.b, &b, 0, hkl), 1);
          EXPECT_EQ(VkKeyScanEx(static_cast<CHAR>(b), hkl), r) << int(c);
        }
      }
    }
  }
  // 0x300 is Ctrl and Shift together, so 0x1E is Ctrl+Shift+6. Carriage return resolves to plain
  // Enter, while line feed needs Ctrl+Enter.
  struct Case {
    char16_t c;
    HKL hkl;
    SHORT expected;
  } cases[] = {
      {u';', kUS, VK_OEM_1},
      {u'ж', kRU, VK_OEM_1},
      {u'Ж', kRU, 0x100 | VK_OEM_1},
      {u'.', kUS, VK_OEM_PERIOD},
      {u'.', kRU, VK_OEM_2},
      {u',', kRU, 0x100 | VK_OEM_2},
      {u'}', kUS, 0x100 | VK_OEM_6},
      {u'5', kUS, '5'},
      {u'*', kUS, 0x100 | '8'},
      {u' ', kRU, VK_SPACE},
      {u'\r', kUS, VK_RETURN},
      {u'\x03', kUS, 0x200 | 'C'},
      {u'\n', kUS, 0x200 | VK_RETURN},
      {u'\x7f', kUS, 0x200 | VK_BACK},
      {u'\x1c', kRU, 0x200 | VK_OEM_5},
      {u'\x1e', kUS, 0x300 | '6'},
      {u'\0', kUS, 0x300 | '2'},
      {u'й', kUS, -1},
      {u'q', kRU, -1},
      {u'€', kUS, -1},
      {u'@', kRU, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(VkKeyScanExW(c.c, c.hkl), c.expected) << int(c.c);
  // A byte that is not on the layout.
  EXPECT_EQ(VkKeyScanEx(static_cast<CHAR>(0xE9), kUS), -1);  // й
  EXPECT_EQ(VkKeyScanEx(static_cast<CHAR>(0xE9), kRU), 'Q');
}

TEST(KeyboardLayouts, MapVirtualKeyScanCodes) {
  struct Case {
    BYTE vk;
    UINT scanEx;  // with the E0 prefix for extended keys
  } cases[] = {
      {VK_ESCAPE, 0x01},   {'1', 0x02},          {'0', 0x0B},         {VK_BACK, 0x0E},       {VK_TAB, 0x0F},
      {'Q', 0x10},         {'P', 0x19},          {VK_RETURN, 0x1C},   {'A', 0x1E},           {'L', 0x26},
      {VK_OEM_1, 0x27},    {VK_OEM_7, 0x28},     {VK_OEM_3, 0x29},    {VK_LSHIFT, 0x2A},     {VK_OEM_5, 0x2B},
      {'Z', 0x2C},         {'M', 0x32},          {VK_OEM_2, 0x35},    {VK_RSHIFT, 0x36},     {VK_LMENU, 0x38},
      {VK_SPACE, 0x39},    {VK_CAPITAL, 0x3A},   {VK_F1, 0x3B},       {VK_F10, 0x44},        {VK_F11, 0x57},
      {VK_F12, 0x58},      {VK_OEM_102, 0x56},   {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0xE01D}, {VK_RMENU, 0xE038},
      {VK_HOME, 0xE047},   {VK_UP, 0xE048},      {VK_PRIOR, 0xE049},  {VK_LEFT, 0xE04B},     {VK_RIGHT, 0xE04D},
      {VK_END, 0xE04F},    {VK_DOWN, 0xE050},    {VK_NEXT, 0xE051},   {VK_INSERT, 0xE052},   {VK_DELETE, 0xE053},
      {VK_DIVIDE, 0xE035}, {VK_NUMLOCK, 0xE045}, {VK_APPS, 0xE05D},
  };
  for (HKL hkl : {kUS, kRU}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "vk " << int(c.vk));
      EXPECT_EQ(MapVirtualKeyEx(c.vk, MAPVK_VK_TO_VSC_EX, hkl), c.scanEx);
      // The plain form drops the prefix: right Ctrl is 0xE01D in the _EX form and 0x1D here, the
      // same as left Ctrl.
      EXPECT_EQ(MapVirtualKeyEx(c.vk, MAPVK_VK_TO_VSC, hkl), c.scanEx & 0xFF);
      // Back from the scan code: the _EX form tells the sides of modifiers apart.
      EXPECT_EQ(MapVirtualKeyEx(c.scanEx, MAPVK_VSC_TO_VK_EX, hkl), c.vk);
      EXPECT_EQ(klv::platform::IsExtendedVk(c.vk), (c.scanEx & 0xE000) != 0);
    }
    // All letters, digits and function keys go there and back.
    std::vector<UINT> keys;
    for (UINT vk = 'A'; vk <= 'Z'; ++vk) keys.push_back(vk);
    for (UINT vk = '0'; vk <= '9'; ++vk) keys.push_back(vk);
    for (UINT vk = VK_F1; vk <= VK_F24; ++vk) keys.push_back(vk);
    for (UINT vk : keys) {
      UINT scan = MapVirtualKeyEx(vk, MAPVK_VK_TO_VSC, hkl);
      // 0 is the failure result, so the test stops before feeding it into the reverse lookup.
      ASSERT_NE(scan, 0u) << vk;
      EXPECT_EQ(MapVirtualKeyEx(scan, MAPVK_VSC_TO_VK, hkl), vk) << vk;
    }
  }
  // The generic modifiers map to the left key; the plain form reports generic codes.
  EXPECT_EQ(MapVirtualKey(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
  EXPECT_EQ(MapVirtualKey(VK_CONTROL, MAPVK_VK_TO_VSC), 0x1Du);
  EXPECT_EQ(MapVirtualKey(VK_MENU, MAPVK_VK_TO_VSC), 0x38u);
  // 0x36 is the right Shift key, which the plain form collapses to VK_SHIFT; the _EX form checked
  // above gives VK_RSHIFT.
  EXPECT_EQ(MapVirtualKey(0x36, MAPVK_VSC_TO_VK), VK_SHIFT);
  EXPECT_EQ(MapVirtualKey(0xE01D, MAPVK_VSC_TO_VK), VK_CONTROL);
  // The keypad's scan codes (Num Lock off) are the editing keys.
  EXPECT_EQ(MapVirtualKey(0x47, MAPVK_VSC_TO_VK), VK_HOME);
  EXPECT_EQ(MapVirtualKey(0x53, MAPVK_VSC_TO_VK), VK_DELETE);
  // Unknown codes.
  EXPECT_EQ(MapVirtualKey(0x7F, MAPVK_VSC_TO_VK), 0u);
  // A code above 0xFF must not be cut to its low byte: 0x34 is the key '4', which does have a scan
  // code.
  EXPECT_EQ(MapVirtualKey(0x1234, MAPVK_VK_TO_VSC), 0u);
  EXPECT_EQ(MapVirtualKey('A', 99), 0u);
}

// Letters come back as capitals in the layout's code page, so Ф is byte 0xD4 and not U+0424. Other
// keys give their unshifted character, and keys that type nothing give 0.
TEST(KeyboardLayouts, MapVirtualKeyToCharGivesTheUnshiftedCapital) {
  struct Case {
    BYTE vk;
    UINT us, ru;
  } cases[] = {
      {'A', 'A', 0xD4},       // Ф
      {'Q', 'Q', 0xC9},       // Й
      {VK_OEM_1, ';', 0xC6},  // Ж
      {VK_OEM_3, '`', 0xA8},  // Ё
      {VK_OEM_2, '/', '.'},  {'7', '7', '7'}, {VK_SPACE, ' ', ' '}, {VK_F1, 0, 0}, {VK_LEFT, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapVirtualKeyEx(c.vk, MAPVK_VK_TO_CHAR, kUS), c.us) << int(c.vk);
    EXPECT_EQ(MapVirtualKeyEx(c.vk, MAPVK_VK_TO_CHAR, kRU), c.ru) << int(c.vk);
  }
}

TEST(KeyboardLayouts, TheSemicolonKeyIsVkOem1OnEveryLayout) {
  EXPECT_EQ(VK_OEM_1, 186);
  EXPECT_EQ(VkKeyScanExW(u';', kUS) & 0xFF, 186);
  EXPECT_EQ(VkKeyScanExW(u'ж', kRU) & 0xFF, 186);
  EXPECT_EQ(Type(186, KeyState(), kUS), u';');
  EXPECT_EQ(Type(186, KeyState(), kRU), u'ж');
}

// The 32 letters fill two unbroken runs, so the index gives the byte: Я is index 31, and 0xC0 + 31
// = 0xDF. Ё lies outside both runs and is left out of the strings.
TEST(KeyboardLayouts, Windows1251MappingOfTheLayoutCharacters) {
  const std::u16string upper = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  const std::u16string lower = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
  for (size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(klv::platform::LayoutUnicodeToByte(upper[i]), 0xC0 + i);
    EXPECT_EQ(klv::platform::LayoutUnicodeToByte(lower[i]), 0xE0 + i);
    EXPECT_EQ(klv::platform::LayoutByteToUnicode(static_cast<unsigned char>(0xC0 + i)), upper[i]);
    EXPECT_EQ(klv::platform::LayoutByteToUnicode(static_cast<unsigned char>(0xE0 + i)), lower[i]);
  }
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(klv::platform::LayoutByteToUnicode(static_cast<unsigned char>(b)), b);
  }
  // Windows-1251 has the euro sign at 0x88, but the layout mapping treats it as unmapped and
  // reports 0 in both directions.
  EXPECT_EQ(klv::platform::LayoutUnicodeToByte(u'€'), 0);
  EXPECT_EQ(klv::platform::LayoutByteToUnicode(0x88), 0);
}

TEST(KeyboardLayouts, KeyNames) {
  struct Case {
    UINT scan;
    // extended tells apart keys that share a scan code, such as left and right Ctrl; anySide asks
    // for the name without its side.
    bool extended, anySide;
    const char* name;
  } cases[] = {
      {0x1D, false, false, "Ctrl"},     {0x1D, true, false, "Right Ctrl"},   {0x1D, true, true, "Ctrl"},
      {0x2A, false, false, "Shift"},    {0x36, false, false, "Right Shift"}, {0x36, false, true, "Shift"},
      {0x38, false, false, "Alt"},      {0x38, true, false, "Right Alt"},    {0x3B, false, false, "F1"},
      {0x58, false, false, "F12"},      {0x01, false, false, "Esc"},         {0x0E, false, false, "Backspace"},
      {0x1C, false, false, "Enter"},    {0x39, false, false, "Space"},       {0x49, true, false, "Page Up"},
      {0x51, true, false, "Page Down"}, {0x52, true, false, "Insert"},       {0x53, true, false, "Delete"},
      {0x47, true, false, "Home"},      {0x4B, true, false, "Left"},         {0x47, false, false, "Num 7"},
      {0x4E, false, false, "Num +"},    {0x1E, false, false, "A"},           {0x0B, false, false, "0"},
      {0x27, false, false, ";"},        {0x35, false, false, "/"},
  };
  // GetKeyNameText takes no layout handle and names character keys by the active layout, so the
  // expected "A" and ";" hold only while US is active.
  ASSERT_EQ(GetKeyboardLayout(0), kUS);
  for (const Case& c : cases) {
    // Packs a key message's lParam: scan code from bit 16, extended in bit 24, any side in bit 25.
    // Right Ctrl becomes 0x1D0000 | 0x1000000 = 0x11D0000.
    LONG lp = static_cast<LONG>((c.scan << 16) | (c.extended ? 1u << 24 : 0) | (c.anySide ? 1u << 25 : 0));
    char buf[64];
    int n = GetKeyNameText(lp, buf, sizeof buf);
    EXPECT_STREQ(buf, c.name) << c.scan;
    EXPECT_EQ(n, int(std::string(c.name).size()));
  }
  // A short buffer gets as much as fits, NUL-terminated.
  char small[5];
  // "Page Up" is cut to four characters because the fifth byte holds the terminator; the result
  // counts the characters stored.
  EXPECT_EQ(GetKeyNameText(0x49 << 16 | 1 << 24, small, sizeof small), 4);
  EXPECT_STREQ(small, "Page");
  // An unknown scan code has no name.
  char buf[8] = "x";
  // The buffer starts as "x", so an empty string afterwards shows that the failing call still
  // writes a terminator.
  EXPECT_EQ(GetKeyNameText(0x7F << 16, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

}  // namespace
