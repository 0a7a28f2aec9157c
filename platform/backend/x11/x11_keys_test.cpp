/*
 * Feeds tables of sample values to the helper functions of the X11 backend and compares each
 * result with the expected one. The helpers cover keys, characters, layout names, window-frame
 * hits, pixel formats, line breaks and text encodings. The key tests approach the same translation
 * from two sides: by keysym alone, and by keycode together with a keysym. The tests share no
 * state, open no display themselves and need no order. A new case is normally one more table row,
 * and most tables put a name or the input value into the failure message.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Keyboard.h"
#include "platform/backend/x11/X11Keys.h"

namespace {

using klv::platform::x11::KeyFromKeysym;
using klv::platform::x11::KeyInfo;

// KeyFromKeysym is checked here for keys whose result must not depend on Num Lock; the keypad keys
// that do depend on it are in KeypadDependsOnNumLock. Letter case must not matter either: XK_q and
// XK_Q both give 'Q' with scan code 0x10.
TEST(X11Keys, KeysymOfThePhysicalKeyGivesTheVirtualKey) {
  struct Case {
    unsigned long keysym;
    UINT vk, scan;
    // Tells apart keys that share a scan code: 0x35 is the slash key when this is false and the
    // keypad Divide key when it is true. The two Shift keys differ by scan code instead, 0x2A and
    // 0x36, and neither is extended.
    bool extended;
  } cases[] = {
      {XK_a, 'A', 0x1E, false},
      {XK_q, 'Q', 0x10, false},
      {XK_z, 'Z', 0x2C, false},
      {XK_Q, 'Q', 0x10, false},
      {XK_1, '1', 0x02, false},
      {XK_0, '0', 0x0B, false},
      {XK_semicolon, VK_OEM_1, 0x27, false},
      {XK_apostrophe, VK_OEM_7, 0x28, false},
      {XK_grave, VK_OEM_3, 0x29, false},
      {XK_bracketleft, VK_OEM_4, 0x1A, false},
      {XK_bracketright, VK_OEM_6, 0x1B, false},
      {XK_backslash, VK_OEM_5, 0x2B, false},
      {XK_comma, VK_OEM_COMMA, 0x33, false},
      {XK_period, VK_OEM_PERIOD, 0x34, false},
      {XK_slash, VK_OEM_2, 0x35, false},
      {XK_minus, VK_OEM_MINUS, 0x0C, false},
      {XK_equal, VK_OEM_PLUS, 0x0D, false},
      {XK_less, VK_OEM_102, 0x56, false},
      {XK_space, VK_SPACE, 0x39, false},
      {XK_Return, VK_RETURN, 0x1C, false},
      {XK_KP_Enter, VK_RETURN, 0x1C, true},
      {XK_BackSpace, VK_BACK, 0x0E, false},
      {XK_Tab, VK_TAB, 0x0F, false},
      {XK_ISO_Left_Tab, VK_TAB, 0x0F, false},
      {XK_Escape, VK_ESCAPE, 0x01, false},
      {XK_F1, VK_F1, 0x3B, false},
      {XK_F12, VK_F12, 0x58, false},
      {XK_Home, VK_HOME, 0x47, true},
      {XK_Left, VK_LEFT, 0x4B, true},
      {XK_Next, VK_NEXT, 0x51, true},
      {XK_Delete, VK_DELETE, 0x53, true},
      {XK_Insert, VK_INSERT, 0x52, true},
      {XK_Shift_L, VK_SHIFT, 0x2A, false},
      {XK_Shift_R, VK_SHIFT, 0x36, false},
      {XK_Control_L, VK_CONTROL, 0x1D, false},
      {XK_Control_R, VK_CONTROL, 0x1D, true},
      {XK_Alt_L, VK_MENU, 0x38, false},
      {XK_Alt_R, VK_MENU, 0x38, true},
      {XK_ISO_Level3_Shift, VK_MENU, 0x38, true},
      {XK_Caps_Lock, VK_CAPITAL, 0x3A, false},
      {XK_Num_Lock, VK_NUMLOCK, 0x45, true},
      {XK_Super_L, VK_LWIN, 0x5B, true},
      {XK_Menu, VK_APPS, 0x5D, true},
      {XK_KP_Divide, VK_DIVIDE, 0x35, true},
      {XK_KP_Multiply, VK_MULTIPLY, 0x37, false},
      {XK_KP_Add, VK_ADD, 0x4E, false},
  };
  for (const Case& c : cases) {
    for (bool numLock : {false, true}) {
      // The rows have no names, so the trace puts the keysym, in hex as in the X headers, and the
      // Num Lock state into each failure message.
      SCOPED_TRACE(testing::Message() << std::hex << c.keysym << " numlock " << numLock);
      KeyInfo k = KeyFromKeysym(c.keysym, numLock);
      EXPECT_EQ(k.vk, c.vk);
      EXPECT_EQ(k.scan, c.scan);
      EXPECT_EQ(k.extended, c.extended);
    }
  }
  // Keys we have no virtual key for.
  for (unsigned long ks : {0ul, 0x6C6ul /* Cyrillic_zhe */, 0x1008FF11ul /* volume */}) {
    // A result with vk 0 means "no key". Only vk is checked, so callers should test that field
    // rather than the scan code.
    EXPECT_EQ(KeyFromKeysym(ks, false).vk, 0u) << std::hex << ks;
  }
}

// In the main block the keycode decides and the keysym is ignored: keycode 24 gives 'Q' whether
// the layout prints a Cyrillic letter, an "a" or an apostrophe there. Outside the block the keysym
// decides. The last row shows the limit: keysym 0x6D0 gives 'G' at keycode 42 but nothing at
// keycode 150.
TEST(X11Keys, TheMainBlockGoesByPositionInEveryLayout) {
  using klv::platform::x11::KeyFromKeycode;
  struct Case {
    const char* name;
    // For the main-block rows the expected scan code is this number minus 8: 24 - 8 = 16 = 0x10,
    // and 94 - 8 = 86 = 0x56. That helps when adding a row.
    unsigned keycode;
    unsigned long keysym;  // the key's first-group keysym
    UINT vk, scan;
    bool extended;
  } cases[] = {
      // Russian: the letters by the US letter on the same key.
      {"ru pe", 42, 0x6D0 /* Cyrillic_pe */, 'G', 0x22, false},
      {"ru shorti", 24, 0x6CA /* Cyrillic_shorti */, 'Q', 0x10, false},
      {"ru zhe", 47, 0x6D6 /* Cyrillic_zhe */, VK_OEM_1, 0x27, false},
      {"ru io", 49, 0x6A3 /* Cyrillic_io */, VK_OEM_3, 0x29, false},
      {"ru yu", 60, 0x6C0 /* Cyrillic_yu */, VK_OEM_PERIOD, 0x34, false},
      {"ru period on the US slash key", 61, XK_period, VK_OEM_2, 0x35, false},
      {"ru digit", 11, XK_2, '2', 0x03, false},
      // German: Z and Y trade places on the keycaps, not as keys; the umlauts and sharp s
      // sit on the US ";", "[" and "-" keys.
      {"de z on the US y key", 29, XK_z, 'Y', 0x15, false},
      {"de y on the US z key", 52, XK_y, 'Z', 0x2C, false},
      {"de odiaeresis", 47, XK_odiaeresis, VK_OEM_1, 0x27, false},
      {"de udiaeresis", 34, XK_udiaeresis, VK_OEM_4, 0x1A, false},
      {"de ssharp", 20, XK_ssharp, VK_OEM_MINUS, 0x0C, false},
      {"de ISO key", 94, XK_less, VK_OEM_102, 0x56, false},
      // French: A on the US Q key, é on the US 2 key, M on the US ";" key.
      {"fr a", 24, XK_a, 'Q', 0x10, false},
      {"fr eacute", 11, XK_eacute, '2', 0x03, false},
      {"fr m", 47, XK_m, VK_OEM_1, 0x27, false},
      // Dvorak: the US "q" key prints an apostrophe; it stays VK 'Q'.
      {"dvorak", 24, XK_apostrophe, 'Q', 0x10, false},
      // Function, editing, modifier and keypad keys go by keysym.
      {"home", 110, XK_Home, VK_HOME, 0x47, true},
      {"keypad home", 79, XK_KP_Home, VK_HOME, 0x47, false},
      {"left ctrl", 37, XK_Control_L, VK_CONTROL, 0x1D, false},
      {"return", 36, XK_Return, VK_RETURN, 0x1C, false},
      {"escape", 9, XK_Escape, VK_ESCAPE, 0x01, false},
      {"backspace", 22, XK_BackSpace, VK_BACK, 0x0E, false},
      // Key codes outside the main block with unknown keysyms have no virtual key.
      {"low code", 8, 0x100043F, 0, 0, false},
      {"high code", 150, 0x6D0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Num Lock is passed as off, which is why the "keypad home" row expects VK_HOME and not
    // VK_NUMPAD7.
    KeyInfo k = KeyFromKeycode(c.keycode, c.keysym, false);
    EXPECT_EQ(k.vk, c.vk) << c.name;
    EXPECT_EQ(k.scan, c.scan) << c.name;
    EXPECT_EQ(k.extended, c.extended) << c.name;
  }
}

// KeysymToUnicode has three kinds of result: a character, 0 for a key that types nothing, and
// kUnknownCharacter for a keysym it has no mapping for, such as the Latin-2 one. Unicode keysyms
// are 0x1000000 plus the code point, so 0x1000401 gives U+0401. Return and keypad Enter give CR,
// not LF. A dead key gives 0 here; its visible form comes from DeadKeySpacing.
TEST(X11Keys, KeysymsOfUsRuDeFrTypeTheirCharacters) {
  using klv::platform::x11::KeysymToUnicode;
  using klv::platform::x11::kUnknownCharacter;
  struct Case {
    const char* name;
    unsigned long keysym;
    char32_t ch;
  } cases[] = {
      {"us a", XK_a, U'a'},
      {"us A", XK_A, U'A'},
      {"us at", XK_at, U'@'},
      {"us grave", XK_grave, U'`'},
      {"ru io", 0x6A3, U'ё'},
      {"ru IO", 0x6B3, U'Ё'},
      {"ru ya", 0x6D1, U'я'},
      {"ru HARDSIGN", 0x6FF, U'Ъ'},
      {"ru numerosign", 0x6B0, U'№'},
      {"ua ghe with upturn", 0x6AD, U'ґ'},
      {"de odiaeresis", XK_odiaeresis, U'ö'},
      {"de ssharp", XK_ssharp, U'ß'},
      {"de section", XK_section, U'§'},
      {"de EuroSign (AltGr+E)", XK_EuroSign, U'€'},
      {"de doublelowquotemark", 0xAFE, U'„'},
      {"fr eacute", XK_eacute, U'é'},
      {"fr ugrave", XK_ugrave, U'ù'},
      {"fr degree", XK_degree, U'°'},
      {"left double quote", 0xAD2, U'“'},
      {"right double quote", 0xAD3, U'”'},
      {"em dash", 0xAA9, U'—'},
      {"unicode keysym", 0x1000401, U'Ё'},
      {"unicode keysym beyond BMP", 0x101F600, char32_t(0x1F600)},
      {"latin-2 aogonek", 0x1B1, kUnknownCharacter},
      {"return", XK_Return, U'\r'},
      {"keypad enter", XK_KP_Enter, U'\r'},
      {"tab", XK_Tab, U'\t'},
      {"shift tab", XK_ISO_Left_Tab, U'\t'},
      {"backspace", XK_BackSpace, U'\b'},
      {"escape", XK_Escape, char32_t(0x1B)},
      {"keypad 7", XK_KP_7, U'7'},
      {"keypad decimal", XK_KP_Decimal, U'.'},
      {"delete", XK_Delete, 0},
      {"home", XK_Home, 0},
      {"shift", XK_Shift_L, 0},
      {"altgr", XK_ISO_Level3_Shift, 0},
      {"dead acute", XK_dead_acute, 0},
      {"no symbol", 0, 0},
  };
  // Both sides are cast to uint32_t so that they are compared and printed as plain numbers.
  for (const Case& c : cases) EXPECT_EQ(uint32_t(KeysymToUnicode(c.keysym)), uint32_t(c.ch)) << c.name;
}

// DeadKeySpacing gives the standalone character of a dead key. Its two failure values must stay
// distinct: one is for a dead key without such a character, the other for a key that is not dead
// at all.
TEST(X11Keys, DeadKeysAndLevel3) {
  using klv::platform::x11::DeadKeySpacing;
  using klv::platform::x11::IsLevel3Shift;
  EXPECT_EQ(DeadKeySpacing(XK_dead_circumflex), U'^');
  EXPECT_EQ(DeadKeySpacing(XK_dead_grave), U'`');
  EXPECT_EQ(DeadKeySpacing(XK_dead_tilde), U'~');
  EXPECT_EQ(DeadKeySpacing(XK_dead_acute), char32_t(0xB4));
  // A dead key, but one with no spacing character known to the function; 0 would wrongly say that
  // it is no dead key.
  EXPECT_EQ(DeadKeySpacing(XK_dead_hook), klv::platform::x11::kUnknownCharacter);
  // The ordinary "^" key is not a dead key, hence 0 although the character is the same as for
  // XK_dead_circumflex.
  EXPECT_EQ(DeadKeySpacing(XK_asciicircum), 0u);
  EXPECT_TRUE(IsLevel3Shift(XK_ISO_Level3_Shift));
  EXPECT_TRUE(IsLevel3Shift(XK_Mode_switch));
  // The right Alt key is not a level 3 shift by itself, although KeyFromKeysym gives it the same
  // extended VK_MENU as XK_ISO_Level3_Shift.
  EXPECT_FALSE(IsLevel3Shift(XK_Alt_R));
}

// Covers two steps that fit together: XkbLayoutNames cuts the layout names out of the keyboard
// rules data, and LanguageOfXkbLayout turns one name into a Windows language identifier. A variant
// in parentheses does not change the language, and an unknown or empty name gives 0.
TEST(X11Keys, LayoutNamesGiveLanguages) {
  using klv::platform::x11::LanguageOfXkbLayout;
  using klv::platform::x11::XkbLayoutNames;
  struct Case {
    const char* name;
    unsigned lang;
  } cases[] = {
      {"us", 0x0409}, {"ru", 0x0419}, {"de", 0x0407}, {"fr", 0x040C}, {"de(nodeadkeys)", 0x0407},
      {"gb", 0x0809}, {"xx", 0},      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfXkbLayout(c.name), c.lang) << c.name;

  // The data is a run of strings separated by NUL: rules, model, layouts, variants, options. The
  // layouts are the third string, itself split at commas. The NULs inside make an explicit length
  // necessary, and "sizeof - 1" leaves out the NUL that the compiler adds to the literal.
  const char rules[] = "evdev\0pc105\0us,ru,de\0,,nodeadkeys\0grp:alt_shift_toggle";
  EXPECT_EQ(XkbLayoutNames(rules, sizeof rules - 1), (std::vector<std::string>{"us", "ru", "de"}));
  const char single[] = "base\0pc105\0fr\0\0";
  EXPECT_EQ(XkbLayoutNames(single, sizeof single - 1), (std::vector<std::string>{"fr"}));
  // With a single string there is no third one to read, so the result is empty.
  EXPECT_TRUE(XkbLayoutNames("evdev", 5).empty());
  // Here the third string exists but is empty; that must give no names at all, not a list with one
  // empty name.
  const char empty[] = "evdev\0pc105\0\0";
  EXPECT_TRUE(XkbLayoutNames(empty, sizeof empty - 1).empty());
}

// Num Lock, not the keysym, picks the virtual key: XK_KP_Home and XK_KP_7 are two levels of one
// key, and both give VK_NUMPAD7 with Num Lock on and VK_HOME with it off. The scan code is the
// same in both states.
TEST(X11Keys, KeypadDependsOnNumLock) {
  struct Case {
    unsigned long keysym;  // either level of the key
    UINT withNumLock, without, scan;
  } cases[] = {
      {XK_KP_Home, VK_NUMPAD7, VK_HOME, 0x47},     {XK_KP_7, VK_NUMPAD7, VK_HOME, 0x47},
      {XK_KP_Up, VK_NUMPAD8, VK_UP, 0x48},         {XK_KP_Prior, VK_NUMPAD9, VK_PRIOR, 0x49},
      {XK_KP_Left, VK_NUMPAD4, VK_LEFT, 0x4B},     {XK_KP_Begin, VK_NUMPAD5, VK_CLEAR, 0x4C},
      {XK_KP_Right, VK_NUMPAD6, VK_RIGHT, 0x4D},   {XK_KP_End, VK_NUMPAD1, VK_END, 0x4F},
      {XK_KP_Down, VK_NUMPAD2, VK_DOWN, 0x50},     {XK_KP_Next, VK_NUMPAD3, VK_NEXT, 0x51},
      {XK_KP_Insert, VK_NUMPAD0, VK_INSERT, 0x52}, {XK_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
      {XK_KP_Delete, VK_DECIMAL, VK_DELETE, 0x53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.keysym);
    KeyInfo on = KeyFromKeysym(c.keysym, true), off = KeyFromKeysym(c.keysym, false);
    EXPECT_EQ(on.vk, c.withNumLock);
    EXPECT_EQ(off.vk, c.without);
    // The keypad is never extended: that is how its Home differs from the editing block's.
    EXPECT_FALSE(on.extended);
    EXPECT_FALSE(off.extended);
    EXPECT_EQ(on.scan, c.scan);
    EXPECT_EQ(off.scan, c.scan);
    // The scan code maps back to the same key.
    EXPECT_EQ(MapVirtualKey(c.scan, MAPVK_VSC_TO_VK), c.without);
  }
}

// LayoutFromKeysyms judges a keyboard group by what most of its letters are: three Latin letters
// against one Cyrillic give the US layout. Zero entries are not counted, and a group with no
// letters at all falls back to US.
TEST(X11Keys, GroupLayoutFromItsLetterKeysyms) {
  using klv::platform::kLayoutRussian;
  using klv::platform::kLayoutUS;
  using klv::platform::x11::LayoutFromKeysyms;
  struct Case {
    std::vector<unsigned long> keysyms;
    uintptr_t layout;
  } cases[] = {
      {{XK_q, XK_w, XK_e, XK_a, XK_semicolon}, kLayoutUS},
      // Cyrillic_shorti, tse, u, ef, zhe: the Russian group
      {{0x6CA, 0x6C3, 0x6D5, 0x6C6, 0x6D6}, kLayoutRussian},
      // the same letters as Unicode keysyms
      {{0x1000439, 0x1000446, 0x1000443, 0x1000444}, kLayoutRussian},
      // a group that only defines some keys: the others (NoSymbol) do not count
      {{0, 0, 0x6CA, 0x6C3, 0}, kLayoutRussian},
      // mostly Latin with a stray Cyrillic key is not Russian
      {{XK_q, XK_w, XK_e, 0x6CA}, kLayoutUS},
      {{}, kLayoutUS},
      {{0, 0}, kLayoutUS},
  };
  for (const Case& c : cases) {
    // For the empty row data() may be null and the count is 0, so the function must not read
    // through the pointer before it looks at the count.
    EXPECT_EQ(LayoutFromKeysyms(c.keysyms.data(), int(c.keysyms.size())), c.layout);
  }
}

// The directions are those of the _NET_WM_MOVERESIZE message: 0 is the top left corner, the
// numbers run clockwise to 7 for the left edge, and 8 moves the window. So HTTOPLEFT (13) gives 0
// and HTLEFT (10) gives 7. Codes that are neither caption nor border give -1, including 18, just
// past the range.
TEST(X11Keys, MoveResizeDirections) {
  // Hit-test codes: HTCAPTION 2, HTLEFT 10 ... HTBOTTOMRIGHT 17.
  struct Case {
    int hitTest, direction;
  } cases[] = {{2, 8},  {13, 0}, {12, 1}, {14, 2}, {11, 3},  {17, 4}, {15, 5},
               {16, 6}, {10, 7}, {1, -1}, {0, -1}, {18, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(klv::platform::x11::MoveResizeDirection(c.hitTest), c.direction);
}

// PackPixel fits each 8-bit channel into the bits of its mask. A narrower channel keeps the high
// bits: 0x80 becomes 0x10 in five bits and 0x20 in six. A wider one must be scaled, not just
// shifted: in ten bits 0x80 becomes 0x202, and 0xFF must reach 0x3FF where a shift by two would
// stop at 0x3FC.
TEST(X11Keys, PixelsForTrueColourVisuals) {
  using klv::platform::x11::PackPixel;
  struct Case {
    // Always 0xRRGGBB, whatever order the masks ask for.
    uint32_t rgb;
    unsigned long r, g, b, expected;
  } cases[] = {
      // 24 bits, the common layout: unchanged.
      {0x123456, 0xFF0000, 0xFF00, 0xFF, 0x123456},
      // Blue first.
      {0x123456, 0xFF, 0xFF00, 0xFF0000, 0x563412},
      // 16 bits (5-6-5): the high bits of each channel.
      {0xFFFFFF, 0xF800, 0x07E0, 0x001F, 0xFFFF},
      {0x000000, 0xF800, 0x07E0, 0x001F, 0x0000},
      {0xFF0000, 0xF800, 0x07E0, 0x001F, 0xF800},
      {0x00FF00, 0xF800, 0x07E0, 0x001F, 0x07E0},
      {0x808080, 0xF800, 0x07E0, 0x001F, (0x10u << 11) | (0x20u << 5) | 0x10u},
      // 15 bits (5-5-5).
      {0x0000FF, 0x7C00, 0x03E0, 0x001F, 0x001F},
      // 30 bits (10-10-10): full scale stays full scale.
      {0xFFFFFF, 0x3FF00000, 0xFFC00, 0x3FF, 0x3FFFFFFF},
      {0x800000, 0x3FF00000, 0xFFC00, 0x3FF, 0x202u << 20},
  };
  for (const Case& c : cases) EXPECT_EQ(PackPixel(c.rgb, c.r, c.g, c.b), c.expected) << std::hex << c.rgb;
}

// Towards X, each CR LF and each lone CR becomes one LF; coming back, each break becomes CR LF.
// The trip therefore normalizes and does not restore: "a\rb" goes out as "a\nb" and returns as
// "a\r\nb".
TEST(X11Keys, LineBreaksAtTheXBoundary) {
  using klv::platform::x11::FromXLineBreaks;
  using klv::platform::x11::ToXLineBreaks;
  struct Case {
    const char* name;
    // The last field is the result of converting x back, not a copy of ours; they differ wherever
    // ours has a break other than CR LF.
    std::string ours, x, oursBack;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"lone CR", "a\rb", "a\nb", "a\r\nb"},
      {"lone LF", "a\nb", "a\nb", "a\r\nb"},
      {"CR CR LF", "a\r\r\nb", "a\n\nb", "a\r\n\r\nb"},
      {"none", "abc", "abc", "abc"},
      {"empty", "", "", ""},
      {"trailing CR", "a\r", "a\n", "a\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToXLineBreaks(c.ours), c.x) << c.name;
    EXPECT_EQ(FromXLineBreaks(c.x), c.oursBack) << c.name;
  }
  // Text from another program may already hold CR LF. It must stay as it is and not grow a second
  // CR, while a lone CR still becomes a full break.
  EXPECT_EQ(FromXLineBreaks("a\r\nb\rc"), "a\r\nb\r\nc");
}

// A character outside Latin-1 becomes one "?" however many bytes it takes: two bytes for the
// Cyrillic letter, four for the emoji. The row with a NUL inside checks that the length comes from
// the string object and not from a terminator.
TEST(X11Keys, Latin1Conversions) {
  using klv::platform::x11::Latin1ToUtf8;
  using klv::platform::x11::Utf8ToLatin1;
  struct Case {
    std::string utf8, latin1;
  } cases[] = {
      {"plain text\n", "plain text\n"},
      {"caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},
      {"\xD0\x96", "?"},            // Cyrillic: not in Latin-1
      {"\xF0\x9F\x98\x80!", "?!"},  // outside the BMP
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1);
  }
  // Broken UTF-8 loses no following text: each malformed piece is one '?', and an
  // overlong form is malformed, not the character it spells.
  EXPECT_EQ(Utf8ToLatin1("a\xC3"
                         "b\x80"
                         "c\xE2\x82"),
            "a?b?c?");
  // C0 and C1 cannot start a valid sequence, and AF and 81 are continuation bytes with no lead.
  // Each of the four bytes is thus a malformed piece of its own and gives its own "?".
  EXPECT_EQ(Utf8ToLatin1("\xC0\xAF\xC1\x81"), "????");
  // Latin-1 always converts and round-trips.
  std::string all;
  // Starts at 1 because the table above already covers NUL.
  for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
}

// The decision is made for the whole text: one malformed sequence makes all of it Windows-1251. So
// the valid "ab" before a cut sequence stays, and the lone D0 after it becomes a Cyrillic letter.
// The surrogate row would decode to U+D800 and the last row to U+110000; neither is a valid
// character, so both count as malformed.
TEST(X11Keys, ForeignTextThatIsNotUtf8IsReadAsWindows1251) {
  using klv::platform::IsWellFormedUtf8;
  using klv::platform::x11::ForeignTextToUtf8;
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
    std::string asText;  // as an UTF8_STRING owner's text
  } cases[] = {
      {"ASCII", "plain", true, "plain"},
      {"Cyrillic UTF-8", "Привет", true, "Привет"},
      {"outside the BMP", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"Windows-1251 bytes", "\xCF\xF0\xE8\xE2\xE5\xF2", false, "Привет"},
      {"Latin-1 bytes", "caf\xE9", false, "cafй"},
      {"cut sequence", "ab\xD0", false, "abР"},
      {"overlong slash", "\xC0\xAF", false, "АЇ"},
      {"surrogate", "\xED\xA0\x80", false, "н\xC2\xA0\xD0\x82"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, "фђ\xD0\x82\xD0\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.utf8) << c.name;
    // The second argument says whether the text came as the X STRING type; false lets the function
    // look at the bytes and choose the encoding.
    EXPECT_EQ(ForeignTextToUtf8(c.bytes, false), c.asText) << c.name;
  }
  // The X STRING type is Latin-1 whatever its bytes.
  EXPECT_EQ(ForeignTextToUtf8("caf\xE9", true), "café");
}

}  // namespace
