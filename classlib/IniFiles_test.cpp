// Ini files: reading, writing, keeping what is not ours, letter case, and saving.
#include "classlib/IniFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "classlib/Strings.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace {
// The temporary stream closes at the end of the statement, so the file is complete before a test
// opens it. Binary mode keeps each "\r\n" as given.
void WriteText(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }
}  // namespace

TEST(IniFiles, ReadsValuesWithoutLetterCaseAndKeepsCommentsOnRewrite) {
  klv::testing::TempFolder Dir("ini");
  const std::string Path = Dir.Path() + "/a.ini";
  WriteText(Path,
            "; head comment\r\n[Main]\r\nWidth = 120\r\n; about height\r\nHeight=0x20\r\nBad line\r\n\r\n"
            "[Flags]\r\nOn=1\r\nOff=0\r\nWord=yes\r\n");
  TMemIniFile Ini(Path);
  // The file has "Width = 120", so the blanks around the sign must belong to neither name nor
  // value.
  EXPECT_EQ(Ini.ReadInteger("main", "WIDTH", 0), 120);
  // 0x20 is 2 * 16 = 32.
  EXPECT_EQ(Ini.ReadInteger("Main", "Height", 0), 32);
  EXPECT_EQ(Ini.ReadInteger("Main", "Missing", -1), -1);
  EXPECT_TRUE(Ini.ReadBool("Flags", "On", false));
  EXPECT_FALSE(Ini.ReadBool("Flags", "Off", true));
  EXPECT_TRUE(Ini.ReadBool("Flags", "Word", true)) << "not an integer: the default";
  EXPECT_EQ(Ini.ReadString("Main", "Width", ""), "120");
  TStringList Names;
  Ini.ReadSection("Main", &Names);
  // Width and Height count; the comment, "Bad line" and the blank line are not values.
  EXPECT_EQ(Names.GetCount(), 2);
  Ini.WriteInteger("Main", "Depth", 3);
  Ini.WriteString("New", "Key", "v");
  // TMemIniFile has held both changes in memory until here.
  Ini.UpdateFile();
  const std::string Text = klv::testing::ReadFileBytes(Path);
  EXPECT_NE(Text.find("; head comment"), std::string::npos);
  EXPECT_NE(Text.find("; about height"), std::string::npos);
  EXPECT_NE(Text.find("Bad line"), std::string::npos);
  // A missing "Depth=3" fails here too, since npos is greater than any position found.
  EXPECT_LT(Text.find("Depth=3"), Text.find("[Flags]")) << "a new value goes into its section";
  // A second object reads the saved file, not the first one's memory.
  TMemIniFile Again(Path);
  EXPECT_EQ(Again.ReadInteger("Main", "Depth", 0), 3);
  EXPECT_EQ(Again.ReadString("New", "Key", ""), "v");
}

TEST(IniFiles, TIniFileWritesEveryChangeAtOnce) {
  klv::testing::TempFolder Dir("ini");
  const std::string Path = Dir.Path() + "/b.ini";
  {
    TIniFile Ini(Path);
    Ini.WriteBool("S", "B", true);
    // Opened while Ini is still alive, so it sees the value only if WriteBool has already saved
    // it.
    TIniFile Other(Path);
    EXPECT_TRUE(Other.ReadBool("S", "B", false));
    Ini.DeleteKey("S", "B");
    EXPECT_FALSE(TIniFile(Path).ValueExists("S", "B"));
    Ini.EraseSection("S");
    EXPECT_FALSE(TIniFile(Path).SectionExists("S"));
  }
  // A file that is not there reads as empty.
  TMemIniFile Missing(Dir.Path() + "/none.ini");
  TStringList Sections;
  Missing.ReadSections(&Sections);
  EXPECT_EQ(Sections.GetCount(), 0);
}

TEST(IniFiles, ManySectionsAreFoundByNameAndErasedTogether) {
  // No file is needed: SetText supplies the contents and UpdateFile is not called.
  TMemIniFile Ini("");
  std::string Text;
  // Each Row repeats its section's number, so a lookup that lands in the wrong section shows.
  for (int I = 0; I < 300; ++I) Text += "[Form.Bar" + std::to_string(I) + "]\r\nRow=" + std::to_string(I) + "\r\n";
  // Form.BAR7 differs from Form.Bar7 only in letter case; its -7 tells which of the two a lookup
  // found.
  Text += "[Form.BAR7]\r\nRow=-7\r\n" + Cp1251("[Панель]\r\nRow=1\r\n") +
          "[Odd-Name]\r\nRow=2\r\n[form.lower]\r\nRow=3\r\n";
  Ini.SetText(Text);
  EXPECT_EQ(Ini.ReadInteger("form.bar250", "Row", -1), 250) << "letter case ignored";
  EXPECT_EQ(Ini.ReadInteger("Form.Bar7", "Row", 0), 7) << "the first section of a name, as from the top";
  EXPECT_EQ(Ini.ReadInteger(Cp1251("ПАНЕЛЬ"), "Row", 0), 1) << "Cyrillic letter case too";
  EXPECT_EQ(Ini.ReadInteger("odd-name", "Row", 0), 2);
  EXPECT_FALSE(Ini.SectionExists("Form.Bar300"));
  // The lookups above have already used the section index, so this write must make it stale for
  // the next read to find the section.
  Ini.WriteInteger("Form.Bar300", "Row", 300);
  EXPECT_EQ(Ini.ReadInteger("FORM.BAR300", "Row", 0), 300) << "a new section is found at once";
  // This prefix test does respect letter case: it takes the Form.Bar sections and Form.BAR7 but
  // not form.lower.
  Ini.EraseSections([](const std::string& S) { return S.rfind("Form.", 0) == 0; });
  TStringList Left;
  Ini.ReadSections(&Left);
  ASSERT_EQ(Left.GetCount(), 3) << "the predicate decides: form.lower stays";
  EXPECT_FALSE(Ini.SectionExists("form.bar250"));
  EXPECT_TRUE(Ini.SectionExists("odd-NAME"));
  Ini.EraseSection("Odd-Name");
  EXPECT_FALSE(Ini.SectionExists("Odd-Name"));
  EXPECT_EQ(Ini.ReadInteger(Cp1251("Панель"), "Row", 0), 1);
}
