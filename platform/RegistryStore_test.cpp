// The registry file format: what the parser refuses and what survives writing and reading.
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <string>

using namespace klv::platform::registry;

namespace {

// The root name given to each parse here. Section paths have to start with it, though in another
// case it still matches, as the lower-case section of the first test shows.
const std::string kRoot = "HKEY_CURRENT_USER";

std::string File(const std::string& Body) {
  return "Windows Registry Editor Version 5.00\n" + Body + "\n; end of registry file\n";
}

TEST(RegistryFile, ParsesEveryValueForm) {
  RegKey Root;
  std::string Error;
  // The text mixes a CRLF line end, a root in lower case, blanks around a value line and a blank
  // after a comma, which the parser has to accept. In the second section %41 is 'A' and %25 is
  // '%', so it names the key "A%" below A, and A is made although it has no section of its own.
  ASSERT_TRUE(ParseRegistryText(File("[HKEY_CURRENT_USER]\r\n@=\"d\"\n"
                                     "[hkey_current_user\\A\\%41%25]\n"
                                     "  \"s\"=\"\xd0\x81\\x98\\\\\\\"\"  \n"
                                     "\"d\"=dword:0000002A\n"
                                     "\"b\"=hex:00, 01,ff\n"
                                     "\"e\"=hex:\n"
                                     "\"m\"=hex(7):61,00,00\n"
                                     "; a comment\n"),
                                kRoot, Root, Error))
      << Error;
  ASSERT_EQ(Root.Values().size(), 1u);
  // Quoted text gets its terminating NUL back on parsing, so the one letter "d" is two bytes of
  // data.
  EXPECT_EQ(Root.Values()[0], (RegValue{"", 1, std::string("d\0", 2)}));
  const RegKey* K = Root.FindSubKey("a");
  ASSERT_TRUE(K);
  K = K->FindSubKey("A%");
  ASSERT_TRUE(K);
  ASSERT_EQ(K->Values().size(), 5u);
  // The UTF-8 pair d0 81 becomes the single Windows-1251 byte a8, \x98 stays a raw byte, and the
  // escaped backslash and quote give one byte each. With the NUL that makes five.
  EXPECT_EQ(K->Values()[0], (RegValue{"s", 1, std::string("\xa8\x98\\\"\0", 5)}));
  // The number is stored as its little-endian bytes, so 0000002A has 2a first.
  EXPECT_EQ(K->Values()[1], (RegValue{"d", 4, std::string("\x2a\0\0\0", 4)}));
  EXPECT_EQ(K->Values()[2], (RegValue{"b", 3, std::string("\0\x01\xff", 3)}));
  // An empty hex list is a value with no data, and no NUL is added to it as it would be for quoted
  // text.
  EXPECT_EQ(K->Values()[3], (RegValue{"e", 3, ""}));
  EXPECT_EQ(K->Values()[4], (RegValue{"m", 7, std::string("a\0\0", 3)}));
}

TEST(RegistryFile, RefusesMalformedTextNamingTheLine) {
  struct Case {
    std::string Text;
    const char* Message;
  };
  // Each text breaks one rule of the format, and Message is a fragment that only has to occur
  // somewhere in the error.
  const Case Cases[] = {
      {"", "empty"},
      {"[HKEY_CURRENT_USER]\n; end of registry file\n", "header"},
      {File("\"x\"=\"1\""), "before the first key"},
      {File("[HKEY_LOCAL_MACHINE\\X]"), "outside"},
      {File("[HKEY_CURRENT_USER\\]"), "empty key name"},
      {File("[HKEY_CURRENT_USER\\A"), "closing"},
      {File("[HKEY_CURRENT_USER\\%4]"), "escape"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=\"open"), "closing quote"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=\"a\\q\""), "unknown escape"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=\"a\" b"), "after a quoted"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=dword:123456789"), "dword"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=dword:"), "dword"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=hex:0"), "hex"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=hex:00,"), "hex"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=hex(zz):00"), "hex(type)"},
      {File("[HKEY_CURRENT_USER]\n\"x\"=-"), "unknown form"},
      {File("[HKEY_CURRENT_USER]\n\"\"=\"1\""), "empty value name"},
      {File("[HKEY_CURRENT_USER]\nx=1"), "neither"},
      {File("[HKEY_CURRENT_USER]\n\"\xe6\x97\xa5\"=\"1\""), "Windows-1251"},  // a CJK name
      {File("[HKEY_CURRENT_USER]\n\"x\"=\"\xff\""), "Windows-1251"},          // not UTF-8
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER]\n", "ends early"},
      {File("") + "[HKEY_CURRENT_USER]\n", "after the end marker"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    RegKey Root;
    std::string Error;
    EXPECT_FALSE(ParseRegistryText(C.Text, kRoot, Root, Error));
    EXPECT_NE(Error.find(C.Message), std::string::npos) << Error;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the line.
    EXPECT_EQ(Error.rfind("line ", 0), 0u) << Error;
  }
  RegKey Root;
  std::string Error;
  std::string Deep = "[HKEY_CURRENT_USER";
  // The path is 600 levels deep but only 1199 bytes below the root, so kMaxDepth (512) is exceeded
  // while kMaxPathLength (2048) is not.
  for (int I = 0; I < 600; ++I) Deep += "\\k";
  EXPECT_FALSE(ParseRegistryText(File(Deep + "]"), kRoot, Root, Error));
  EXPECT_NE(Error.find("deeply"), std::string::npos);
}

TEST(RegistryFile, AwkwardNamesAndDataSurviveWritingAndReading) {
  RegKey Root(kRoot);
  std::string AllBytes;
  for (int B = 0; B < 256; ++B) AllBytes.push_back(static_cast<char>(B));
  std::string NameBytes;  // every byte but NUL, as a value name and as text
  for (int B = 1; B < 256; ++B) NameBytes.push_back(static_cast<char>(B));
  RegKey& A = Root.SubKey(" lead, trail ");
  // The data ends in its single NUL, so it takes the quoted form, and both the name and the text
  // have to escape quotes, backslashes and control bytes.
  A.SetValue({NameBytes, 1, NameBytes + '\0'});
  A.SetValue({"all", 3, AllBytes});
  // These three cannot use the short forms: a NUL inside the text, a REG_DWORD that is not 4 bytes
  // long, and a type without a form of its own. They go through hex with the type.
  A.SetValue({"nul inside", 1, std::string("a\0b\0", 4)});
  A.SetValue({"dword of 3", 4, "abc"});
  A.SetValue({"qword", 11, "12345678"});
  // SubKey takes one name and not a path, so the trailing backslash belongs to the name and is
  // written as %5C.
  RegKey& B = A.SubKey("100% [sure] \x98\x01\\");
  B.SubKey("\xcf\xf0\xe8\xe2\xe5\xf2");
  Root.SubKey("empty");
  const std::string Text = WriteRegistryText(Root);
  RegKey Back;
  std::string Error;
  ASSERT_TRUE(ParseRegistryText(Text, kRoot, Back, Error)) << Error << "\n" << Text;
  // Equality covers names, types, data and the order of entries, so a reordering would fail here
  // too.
  EXPECT_EQ(Back, Root);
  EXPECT_EQ(WriteRegistryText(Back), Text);
  EXPECT_NE(Text.find("[HKEY_CURRENT_USER\\%20lead, trail%20\\100%25 %5Bsure%5D %98%01%5C\\Привет]"), std::string::npos)
      << Text;
}

TEST(RegistryFile, ApplyingChangesToAnotherTree) {
  RegKey Theirs(kRoot);
  Theirs.SubKey("K").SetValue({"theirs", 1, std::string("1\0", 2)});
  Theirs.SubKey("K").SetValue({"Mine", 1, std::string("old\0", 4)});
  Theirs.SubKey("Doomed").SubKey("Inner");
  // Path and value name differ in case from the tree's. The existing value has to be changed in
  // place and keep its first spelling, "Mine".
  Apply(Theirs, RegOp{RegOp::SetValue, {"k"}, {"mine", 1, std::string("new\0", 4)}});
  Apply(Theirs, RegOp{RegOp::SetValue, {"New", "Deep"}, {"v", 4, "abcd"}});
  Apply(Theirs, RegOp{RegOp::DeleteKey, {"DOOMED"}, {}});
  Apply(Theirs, RegOp{RegOp::DeleteValue, {"K"}, {"THEIRS", 0, {}}});
  Apply(Theirs, RegOp{RegOp::DeleteValue, {"Missing"}, {"x", 0, {}}});  // nothing to do
  Apply(Theirs, RegOp{RegOp::CreateKey, {"K", "Sub"}, {}});
  // K and New are left. A third key here would mean that deleting a value below "Missing" had
  // created that key.
  ASSERT_EQ(Theirs.SubKeys().size(), 2u);
  const RegKey& K = Theirs.SubKeys()[0];
  ASSERT_EQ(K.Values().size(), 1u);
  EXPECT_EQ(K.Values()[0], (RegValue{"Mine", 1, std::string("new\0", 4)}));
  EXPECT_TRUE(K.FindSubKey("sub"));
  EXPECT_EQ(Theirs.SubKeys()[1].Name, "New");
  EXPECT_FALSE(Theirs.FindSubKey("Doomed"));
}

}  // namespace
