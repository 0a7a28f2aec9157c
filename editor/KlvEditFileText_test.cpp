#include "editor/KlvEditFileText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/KlvEditTextBuffer.h"
#include "platform/TestSupport.h"

using klv::editor::LoadTextFile;
using klv::editor::SaveTextFile;
using klv::editor::TKlvTextFileLoad;
using klv::platform::TTextFileEncoding;

namespace {

std::string FileTextTemp(const std::string& Leaf) { return testing::TempDir() + "klv_filetext_" + Leaf; }

void WriteFileText(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary) << Bytes;
}

// A file through open, an edit at the end of its last line, save and open again: the
// bytes written are the ones expected, and what was not edited is byte for byte the same.
struct TRoundTrip {
  const char* Name;
  std::string File;
  TTextFileEncoding Encoding;
  bool Ascii;         // nothing above 0x7F: may take the locale's encoding
  std::string Typed;  // Windows-1251, appended to the last line ("" for no edit)
  std::string Saved;  // the file afterwards
};

std::vector<TRoundTrip> RoundTrips() {
  return {
      {"Utf8LF", "<?php echo \"Привет, мир\"; ?>\n", TTextFileEncoding::Utf8, false, Cp1251("Жук"),
       "<?php echo \"Привет, мир\"; ?>\nЖук"},
      {"Utf8CRLFUnedited", "строка\r\nвторая\r\n", TTextFileEncoding::Utf8, false, "", "строка\r\nвторая\r\n"},
      {"Utf8MarkKept", "\xEF\xBB\xBF$lang['a'] = 'Анализ';\r\n", TTextFileEncoding::Utf8Bom, false, Cp1251("ё"),
       "\xEF\xBB\xBF$lang['a'] = 'Анализ';\r\nё"},
      {"Utf8MarkNoBreak", "\xEF\xBB\xBFx", TTextFileEncoding::Utf8Bom, false, "", "\xEF\xBB\xBFx"},
      {"Utf8OneLineNoBreakLF", "a\nб", TTextFileEncoding::Utf8, false, Cp1251("в"), "a\nбв"},
      {"Windows1251", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n", TTextFileEncoding::Bytes, false, Cp1251("Ж"),
       "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xC6"},
      {"Koi8R", "\xF0\xD2\xC9\xD7\xC5\xD4\n", TTextFileEncoding::Bytes, false, "", "\xF0\xD2\xC9\xD7\xC5\xD4\n"},
      {"InvalidUtf8", "ok\n\xD0\n\xFF\xFE", TTextFileEncoding::Bytes, false, "", "ok\n\xD0\n\xFF\xFE"},
      {"AsciiOnlyStaysBytes", "plain\n", TTextFileEncoding::Bytes, true, Cp1251("Ж"), "plain\n\xC6"},
      {"Empty", "", TTextFileEncoding::Bytes, true, "", ""},
      // Each line keeps its own end, decoded or not.
      {"Utf8MixedEnds", "один\rдва\r\nтри\nчетыре\n", TTextFileEncoding::Utf8, false, Cp1251("!"),
       "один\rдва\r\nтри\nчетыре\n!"},
      {"BytesStrayCR", "line1\nline2 \r inside\n\xCF\n", TTextFileEncoding::Bytes, false, "x",
       "line1\nline2 \r inside\n\xCF\nx"},
  };
}

TEST(KlvEditFileText, RoundTripsThroughOpenEditSaveAndReopen) {
  for (const TRoundTrip& C : RoundTrips()) {
    SCOPED_TRACE(C.Name);
    const std::string Name = FileTextTemp(C.Name);
    WriteFileText(Name, C.File);
    TKlvEditStringList L;
    L.SetAppendFinalBreak(false);
    const TKlvTextFileLoad Load = LoadTextFile(L, Name);
    EXPECT_EQ(Load.Encoding, C.Encoding);
    EXPECT_EQ(Load.Unfit, 0u);
    EXPECT_EQ(Load.Ascii, C.Ascii);
    if (!C.Typed.empty()) L.Put(L.GetCount() - 1, L.Get(L.GetCount() - 1) + C.Typed);
    SaveTextFile(L, Name, Load.Encoding);
    EXPECT_EQ(klv::testing::ReadFileBytes(Name), C.Saved);
    TKlvEditStringList Again;
    Again.SetAppendFinalBreak(false);
    const TKlvTextFileLoad Reload = LoadTextFile(Again, Name);
    EXPECT_EQ(Again.GetTextStr(), L.GetTextStr());
    // Typing Russian into an ASCII file makes it a Windows-1251 file: it stays bytes.
    EXPECT_EQ(Reload.Encoding, C.Encoding);
  }
}

// The decoded text is the code page's: the code-page commands and the highlighters see
// Windows-1251 letters, not UTF-8 pairs.
TEST(KlvEditFileText, DecodedLinesHoldTheCodePageAndTheFileBreakStyle) {
  const std::string Name = FileTextTemp("decoded");
  WriteFileText(Name, "Жук\nёж");
  TKlvEditStringList L;
  ASSERT_EQ(LoadTextFile(L, Name).Encoding, TTextFileEncoding::Utf8);
  ASSERT_EQ(L.GetCount(), 2);
  EXPECT_EQ(L.Get(0), Cp1251("Жук"));
  EXPECT_EQ(L.Get(1), Cp1251("ёж"));
  EXPECT_EQ(L.GetLineBreakStyle(), lbsLF);
}

TEST(KlvEditFileText, CharactersOutsideTheCodePageAreCountedWithTheirFirstLine) {
  const std::string Name = FileTextTemp("unfit");
  WriteFileText(Name, "<?php\r\n// ok\r\necho '日本'; // ✓\r\n");
  TKlvEditStringList L;
  const TKlvTextFileLoad Load = LoadTextFile(L, Name);
  EXPECT_EQ(Load.Encoding, TTextFileEncoding::Utf8);
  EXPECT_EQ(Load.Unfit, 3u);
  EXPECT_EQ(Load.FirstUnfitLine, 3);
  EXPECT_EQ(L.Get(2), "echo '?\?'; // ?");
}

TEST(KlvEditFileText, AFailedReadLeavesTheLinesAndAFailedWriteTheFile) {
  TKlvEditStringList L;
  L.Add("kept");
  EXPECT_ANY_THROW(LoadTextFile(L, FileTextTemp("missing/x.txt")));
  EXPECT_EQ(L.Get(0), "kept");
  EXPECT_ANY_THROW(SaveTextFile(L, FileTextTemp("missing/x.txt"), TTextFileEncoding::Utf8));
}

}  // namespace
