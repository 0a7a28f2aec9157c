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

struct Change {
  HKL now, before;
  bool byProgram;
};
std::vector<Change> gChanges;
void RecordChange(HKL now, HKL before, bool byProgram) { gChanges.push_back({now, before, byProgram}); }

std::vector<klv::platform::SyntheticKey> gKeys;
void RecordKey(const klv::platform::SyntheticKey& k) { gKeys.push_back(k); }
std::vector<MOUSEINPUT> gMice;
void RecordMouse(const MOUSEINPUT& m) { gMice.push_back(m); }

// Every test starts with both layouts loaded, US active, and records what happens.
class KeyboardState : public testing::Test {
 protected:
  void SetUp() override {
    HKL both[] = {kUS, kRU};
    klv::platform::SetSystemKeyboardLayouts(both, 2);
    klv::platform::SetSystemKeyboardLayout(kUS);
    gChanges.clear();
    gKeys.clear();
    gMice.clear();
    klv::platform::AddLayoutChangeHook(&RecordChange);
    klv::platform::SetSyntheticKeySink(&RecordKey);
  }
  void TearDown() override {
    klv::platform::RemoveLayoutChangeHook(&RecordChange);
    klv::platform::SetSyntheticKeySink(nullptr);
    klv::platform::SetSyntheticMouseSink(nullptr);
    klv::platform::SetSystemKeyboardLayout(kUS);
  }
  static std::string Name() {
    char name[KL_NAMELENGTH] = {};
    EXPECT_TRUE(GetKeyboardLayoutName(name));
    return name;
  }
};

TEST_F(KeyboardState, LoadKeyboardLayoutByIdentifier) {
  struct Case {
    const char* klid;
    UINT flags;
    HKL result;  // null: refused
    HKL activeAfter;
  } cases[] = {
      {"00000419", KLF_ACTIVATE, kRU, kRU},
      {"00000409", 0, kUS, kUS},  // loads, does not activate
      {"00000419", 0, kRU, kUS},
      {"00000409", KLF_ACTIVATE | KLF_SETFORPROCESS, kUS, kUS},
      {"00000407", KLF_ACTIVATE, nullptr, kUS},   // German: not a layout we have
      {"0000041", KLF_ACTIVATE, nullptr, kUS},    // too short
      {"000004190", KLF_ACTIVATE, nullptr, kUS},  // too long
      {"0000041G", KLF_ACTIVATE, nullptr, kUS},   // not hex
      {"00010419", KLF_ACTIVATE, nullptr, kUS},   // a variant we do not have
      {nullptr, KLF_ACTIVATE, nullptr, kUS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.klid ? c.klid : "(null)");
    klv::platform::SetSystemKeyboardLayout(kUS);
    EXPECT_EQ(LoadKeyboardLayout(c.klid, c.flags), c.result);
    EXPECT_EQ(GetKeyboardLayout(0), c.activeAfter);
  }
  EXPECT_EQ(LoadKeyboardLayout("00000419", KLF_ACTIVATE), kRU);
  EXPECT_EQ(Name(), "00000419");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)), 0x04190419u);
  // The text of the US layout handle in decimal is what callers compare against.
  EXPECT_EQ(std::to_string(reinterpret_cast<uintptr_t>(kUS)), "67699721");
}

TEST_F(KeyboardState, ActivateReturnsThePreviousLayoutAndTellsTheHooks) {
  EXPECT_EQ(ActivateKeyboardLayout(kRU, 0), kUS);
  EXPECT_EQ(GetKeyboardLayout(0), kRU);
  EXPECT_EQ(Name(), "00000419");
  EXPECT_EQ(ActivateKeyboardLayout(kRU, 0), kRU);  // already active: no change reported
  EXPECT_EQ(ActivateKeyboardLayout(HKL_NEXT, 0), kRU);
  EXPECT_EQ(GetKeyboardLayout(0), kUS);
  EXPECT_EQ(ActivateKeyboardLayout(HKL_PREV, 0), kUS);
  EXPECT_EQ(GetKeyboardLayout(0), kRU);
  ASSERT_EQ(gChanges.size(), 3u);
  EXPECT_EQ(gChanges[0].now, kRU);
  EXPECT_EQ(gChanges[0].before, kUS);
  EXPECT_TRUE(gChanges[0].byProgram);
  EXPECT_EQ(gChanges[1].now, kUS);
  EXPECT_EQ(gChanges[2].now, kRU);

  // A layout that is not loaded is refused and nothing changes.
  EXPECT_EQ(ActivateKeyboardLayout(LayoutHandle(0x04070407), 0), nullptr);
  EXPECT_EQ(GetKeyboardLayout(0), kRU);
  EXPECT_EQ(gChanges.size(), 3u);

  // A switch made by the user in the window system is reported as not by the program.
  klv::platform::SetSystemKeyboardLayout(kUS);
  ASSERT_EQ(gChanges.size(), 4u);
  EXPECT_FALSE(gChanges[3].byProgram);
  // The system's other layouts keep their language (German here); a handle that names
  // no language is treated as US.
  klv::platform::SetSystemKeyboardLayout(LayoutHandle(0x04070407));
  EXPECT_EQ(GetKeyboardLayout(0), LayoutHandle(0x04070407));
  klv::platform::SetSystemKeyboardLayout(LayoutHandle(0x04070000));
  EXPECT_EQ(GetKeyboardLayout(0), kUS);
}

TEST_F(KeyboardState, LayoutListFollowsTheSystemAndLoads) {
  EXPECT_EQ(GetKeyboardLayoutList(0, nullptr), 2);
  HKL list[4] = {};
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
  EXPECT_EQ(list[0], kUS);
  EXPECT_EQ(list[1], kRU);
  ASSERT_EQ(GetKeyboardLayoutList(1, list), 1);  // a short buffer gets the first ones

  // The user has only the US layout: cycling stays on it, loading Russian adds it.
  HKL usOnly[] = {kUS, LayoutHandle(0)};
  klv::platform::SetSystemKeyboardLayouts(usOnly, 2);
  EXPECT_EQ(GetKeyboardLayoutList(0, nullptr), 1);
  EXPECT_EQ(ActivateKeyboardLayout(HKL_NEXT, 0), kUS);
  EXPECT_EQ(GetKeyboardLayout(0), kUS);
  EXPECT_EQ(ActivateKeyboardLayout(kRU, 0), nullptr);
  EXPECT_EQ(LoadKeyboardLayout("00000419", 0), kRU);
  EXPECT_EQ(GetKeyboardLayoutList(0, nullptr), 2);
  EXPECT_EQ(ActivateKeyboardLayout(kRU, 0), kUS);

  // An empty system list still leaves the active layout usable.
  klv::platform::SetSystemKeyboardLayouts(nullptr, 0);
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
  EXPECT_EQ(list[0], kUS);
  EXPECT_EQ(list[1], kRU);
}

TEST_F(KeyboardState, TranslationFollowsTheActiveLayout) {
  BYTE ks[256] = {};
  WORD ch = 0;
  ASSERT_EQ(ToAscii('Q', 0x10, ks, &ch, 0), 1);
  EXPECT_EQ(ch, 'q');
  ActivateKeyboardLayout(kRU, 0);
  ASSERT_EQ(ToAscii('Q', 0x10, ks, &ch, 0), 1);
  EXPECT_EQ(ch, 0xE9);  // й
  EXPECT_EQ(VkKeyScan('.'), VK_OEM_2);
  char16_t w[2] = {};
  ASSERT_EQ(ToUnicode(VK_OEM_3, 0x29, ks, w, 2, 0), 1);
  EXPECT_EQ(w[0], u'ё');
  char name[16];
  GetKeyNameText(0x1E << 16, name, sizeof name);
  EXPECT_EQ(static_cast<unsigned char>(name[0]), 0xD4);  // Ф
}

TEST_F(KeyboardState, SynthesizedKeysGoToTheInputSink) {
  // Ctrl+Shift+End the way a caller presses a shortcut.
  keybd_event(VK_CONTROL, static_cast<BYTE>(MapVirtualKey(VK_CONTROL, MAPVK_VK_TO_VSC)), 0, 0);
  keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(VK_END, 0, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_END, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  keybd_event(VK_LEFT, 0, 0, 0);  // an arrow is extended even without the flag
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  struct Expected {
    UINT vk, scan;
    bool down, extended;
  } expected[] = {
      {VK_CONTROL, 0x1D, true, false},  {VK_SHIFT, 0x2A, true, false}, {VK_END, 0x4F, true, true},
      {VK_END, 0x4F, false, true},      {VK_LEFT, 0x4B, true, true},   {VK_SHIFT, 0x2A, false, false},
      {VK_CONTROL, 0x1D, false, false},
  };
  ASSERT_EQ(gKeys.size(), std::size(expected));
  for (size_t i = 0; i < gKeys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gKeys[i].vk, expected[i].vk);
    EXPECT_EQ(gKeys[i].scan, expected[i].scan);
    EXPECT_EQ(gKeys[i].down, expected[i].down);
    EXPECT_EQ(gKeys[i].extended, expected[i].extended);
  }
}

TEST_F(KeyboardState, SendInputKeyboardScanCodeUnicodeAndMouse) {
  INPUT in[4] = {};
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wScan = 0x1E;  // A, by scan code
  in[0].ki.dwFlags = KEYEVENTF_SCANCODE;
  in[1].type = INPUT_KEYBOARD;
  in[1].ki.wScan = 0x1D;  // right Ctrl, by scan code
  in[1].ki.dwFlags = KEYEVENTF_SCANCODE | KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
  in[2].type = INPUT_KEYBOARD;
  in[2].ki.wScan = u'ж';
  in[2].ki.dwFlags = KEYEVENTF_UNICODE;
  in[3].type = INPUT_MOUSE;
  in[3].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;

  // Nothing takes mouse input: the count says how many were delivered.
  EXPECT_EQ(SendInput(4, in, sizeof(INPUT)), 3u);
  ASSERT_EQ(gKeys.size(), 3u);
  EXPECT_EQ(gKeys[0].vk, UINT('A'));
  EXPECT_TRUE(gKeys[0].down);
  EXPECT_EQ(gKeys[1].vk, VK_RCONTROL);
  EXPECT_TRUE(gKeys[1].extended);
  EXPECT_FALSE(gKeys[1].down);
  EXPECT_EQ(gKeys[2].vk, VK_PACKET);
  EXPECT_EQ(gKeys[2].unicode, u'ж');

  gKeys.clear();
  klv::platform::SetSyntheticMouseSink(&RecordMouse);
  EXPECT_EQ(SendInput(4, in, sizeof(INPUT)), 4u);
  ASSERT_EQ(gMice.size(), 1u);
  EXPECT_EQ(gMice[0].dwFlags, MOUSEEVENTF_LEFTDOWN);

  // A wrong structure size is refused outright.
  gKeys.clear();
  EXPECT_EQ(SendInput(4, in, sizeof(INPUT) - 1), 0u);
  EXPECT_EQ(SendInput(1, nullptr, sizeof(INPUT)), 0u);
  EXPECT_TRUE(gKeys.empty());
}

}  // namespace
