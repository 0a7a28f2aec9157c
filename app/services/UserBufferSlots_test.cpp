/*
 * Checks the slot functions against a registry, both by round trips through the public calls and
 * by raw values those calls would not write themselves. The fixture supplies the registry, and
 * SetRaw plants the odd values. The tests cover storing and clearing, the limits of slot names,
 * foreign types and missing terminators, and the dialog's load and save of all slots.
 */
#include "app/services/UserBufferSlots.h"

#include <gtest/gtest.h>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/win32_registry.h"

namespace {

class UserBufferTest : public ::testing::Test {
 protected:
  // A fixture member, so GoogleTest builds a new one for each test: the tests may reuse slot
  // numbers and expect the key to be missing at first.
  klv::testing::PrivateRegistry Registry{"userbuf"};

  // Stores exactly the bytes of Data and adds no terminator, which is why callers write "\0" and
  // the length themselves where they want one.
  static void SetRaw(const char* Name, DWORD Type, const std::string& Data) {
    HKEY K = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kUserBufferKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &K, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(K, Name, 0, Type, reinterpret_cast<const BYTE*>(Data.data()), DWORD(Data.size()));
    RegCloseKey(K);
  }
};

TEST_F(UserBufferTest, SlotsAreStoredAndReadBackAcrossAStart) {
  EXPECT_EQ(ReadUserBufferSlot('3'), "");  // no key yet
  const std::string Cyr = Cp1251("Привет\r\nмир");
  EXPECT_TRUE(WriteUserBufferSlot('3', Cyr));
  // Far larger than any fixed buffer would suit; the reader sizes its buffer from the stored
  // value.
  EXPECT_TRUE(WriteUserBufferSlot('0', std::string(100000, 'z')));  // any length
  ASSERT_TRUE(Registry.Restart());
  EXPECT_EQ(ReadUserBufferSlot('3'), Cyr);
  EXPECT_EQ(ReadUserBufferSlot('0'), std::string(100000, 'z'));
  EXPECT_EQ(ReadUserBufferSlot('4'), "");  // a missing value is an empty slot
}

TEST_F(UserBufferTest, AnEmptySelectionEmptiesTheSlot) {
  WriteUserBufferSlot('7', "old");
  EXPECT_TRUE(WriteUserBufferSlot('7', ""));
  EXPECT_EQ(ReadUserBufferSlot('7'), "");
  // Clearing overwrites the value and does not delete it, so the listing still holds one entry.
  EXPECT_EQ(ReadUserBufferValues().size(), 1u);  // an empty slot is still a value
}

TEST_F(UserBufferTest, OnlyTheTenDigitsAreSlots) {
  // '/' and ':' are the characters just before '0' and just after '9', so they catch a range check
  // that is off by one.
  for (char C : {'a', '/', ':', '\0'}) {
    EXPECT_FALSE(WriteUserBufferSlot(C, "x")) << int(C);
    EXPECT_EQ(ReadUserBufferSlot(C), "");
  }
  // The rejected writes above must have left no value behind, under any name.
  EXPECT_TRUE(ReadUserBufferValues().empty());
  const std::pair<const char*, int> Names[] = {{"0", 0}, {"9", 9}, {"10", -1}, {" 1", -1}, {"", -1}, {"x", -1}};
  for (const auto& [Name, Slot] : Names) EXPECT_EQ(UserBufferSlotOfName(Name), Slot) << '"' << Name << '"';
}

TEST_F(UserBufferTest, ValuesThatAreNotTextReadAsEmptySlots) {
  SetRaw("1", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  // The explicit length of 10 (3 + 1 + 6) keeps the bytes after the NUL, which a plain literal
  // would lose.
  SetRaw("2", REG_SZ, std::string("cut\0hidden", 10));  // a text stops at its NUL
  SetRaw("3", REG_SZ, "");                              // no terminator at all
  EXPECT_EQ(ReadUserBufferSlot('1'), "");
  EXPECT_EQ(ReadUserBufferSlot('2'), "cut");
  EXPECT_EQ(ReadUserBufferSlot('3'), "");
}

TEST_F(UserBufferTest, TheDialogFillsSlotFieldsAndIgnoresOtherValues) {
  SetRaw("5", REG_SZ, std::string("five\0", 5));
  SetRaw("Extra", REG_SZ, std::string("other\0", 6));
  // "10" begins with a slot digit but has two characters, so it must not land in slot 1 or 0.
  SetRaw("10", REG_SZ, std::string("ten\0", 4));
  const auto Fields = UserBufferFields(ReadUserBufferValues());
  for (int I = 0; I < kUserBufferSlots; ++I) EXPECT_EQ(Fields[size_t(I)], I == 5 ? "five" : "") << I;
}

TEST_F(UserBufferTest, SavingTheDialogWritesAllTenValues) {
  std::array<std::string, kUserBufferSlots> Fields;
  Fields[1] = "one";
  Fields[0] = "zero";
  ASSERT_TRUE(WriteUserBufferFields(Fields));
  const auto Values = ReadUserBufferValues();
  // Only two fields hold text; the other eight count because empty fields are written as values
  // too.
  ASSERT_EQ(Values.size(), 10u);
  // Compared as fields, not as a list, so the order in which the registry returns the values does
  // not matter.
  EXPECT_EQ(UserBufferFields(Values), Fields);
  EXPECT_EQ(ReadUserBufferSlot('0'), "zero");
  EXPECT_EQ(ReadUserBufferSlot('1'), "one");
}

}  // namespace
