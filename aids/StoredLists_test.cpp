// The stored lists: code templates and "AC.dci", the auto-correct pairs and "ACor.dci",
// macro names and ".mcr" files through the recorder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "aids/AutoCorrectList.h"
#include "aids/CodeTemplates.h"
#include "aids/MacroFiles.h"
#include "classlib/SafeSave.h"
#include "classlib/Strings.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvCompanionTestUtil.h"
#include "editor/KlvMacroRecorder.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

using namespace klv::aids;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the line ends exactly as given on every platform. The temporary stream is
// closed at the end of the statement, so the file is complete when the function returns.
void WriteBytes(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// Returns copies of the lines, so the result stays valid when the list is changed or cleared
// afterwards.
std::vector<std::string> LinesOf(TStrings* L) {
  std::vector<std::string> Out;
  for (int32_t I = 0; I < L->GetCount(); ++I) Out.push_back(L->Get(I));
  return Out;
}

// Replaces the content line by line, without any file or text parsing in between.
void SetLines(TStrings* L, const std::vector<std::string>& Lines) {
  L->Clear();
  for (const auto& S : Lines) L->Add(S);
}

}  // namespace

// ---- Code templates --------------------------------------------------------------------

TEST(CodeTemplateFile, ReadWithAnyLineEndsAndWrittenWithCrLf) {
  klv::testing::TempFolder Data("actpl");
  // Mixes CR LF, LF and a lone CR, and leaves the last line without an end. The two LFs after
  // "x|y" yield one empty line, which makes five lines in all.
  WriteBytes(Data.Path() + "/AC.dci", "[a | A]\r\nx|y\n\n[b | B]\rz");
  TStringList List;
  List.Add("kept when nothing is read");
  ASSERT_TRUE(ReloadTemplates(&List, Data.Path()));
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"[a | A]", "x|y", "", "[b | B]", "z"}));
  // Writing evens out the line ends: each line gets CR LF, including the last one, which had none
  // in the file that was read.
  ASSERT_TRUE(WriteTemplates(&List, Data.Path(), true));
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/AC.dci"), "[a | A]\r\nx|y\r\n\r\n[b | B]\r\nz\r\n");

  fs::remove(Data.Path() + "/AC.dci");
  EXPECT_FALSE(ReloadTemplates(&List, Data.Path())) << "no file: the list stays";
  EXPECT_EQ(List.GetCount(), 5);
}

TEST(CodeTemplateFile, WrittenOnlyIntoAnExistingWritableDataFolder) {
  klv::testing::TempFolder Data("actplw");
  WriteBytes(Data.Path() + "/AC.dci", "old\r\n");
  TStringList List;
  List.Add("[n | d]");
  // The last argument tells whether the folder may be written. With false nothing is written, even
  // though the folder exists and its file could be replaced.
  EXPECT_FALSE(WriteTemplates(&List, Data.Path(), false));
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/AC.dci"), "old\r\n");
  // A missing data folder is not created on the way; the write just fails.
  EXPECT_FALSE(WriteTemplates(&List, Data.Path() + "/missing", true));
  EXPECT_FALSE(fs::exists(Data.Path() + "/missing"));
  // A file that cannot be replaced (a folder of that name) fails without a message.
  fs::remove(Data.Path() + "/AC.dci");
  fs::create_directory(Data.Path() + "/AC.dci");
  EXPECT_FALSE(WriteTemplates(&List, Data.Path(), true));
}

// The name is what stands between "[" and the bar, and the description what stands between the bar
// and a later "]". So "x | y [z]" has no name, because its bracket opens after the bar, but has
// the description "y [z". In "[a] | b" the name is "a]", and the description is empty because no
// bracket closes after the bar.
TEST(CodeTemplateHeaders, NamesAndDescriptionsAsTheEditorReadsThem) {
  struct Case {
    const char* Name;
    const char* Line;
    bool Header;
    const char* WantName;
    const char* WantDescription;
  };
  const Case Cases[] = {
      {"the written form", "[tbl | a table]", true, "tbl", "a table"},
      {"blanks around both are trimmed", "[  tbl   |   a table  ]", true, "tbl", "a table"},
      {"a name with a blank", "[two words | d]", true, "two words", "d"},
      {"no bar: no name, no description", "[tbl]", true, "", ""},
      {"the bar first", "x | y [z]", true, "", "y [z"},
      {"no closing bracket: no description", "[tbl | open", true, "tbl", ""},
      {"the bracket before the bar", "[a] | b", true, "a]", ""},
      {"a bracket anywhere makes a header", "text [x | y] more", true, "x", "y"},
      {"a body line", "<td>|</td>", false, "", ""},
      {"bar and bracket side by side", "[n |]", true, "n", ""},
  };
  // All three functions get every line, so name and description must also come back empty for a
  // body line that has a bar but no bracket.
  for (const Case& C : Cases) {
    EXPECT_EQ(IsTemplateHeader(C.Line), C.Header) << C.Name;
    EXPECT_EQ(TemplateNameOf(C.Line), C.WantName) << C.Name;
    EXPECT_EQ(TemplateDescriptionOf(C.Line), C.WantDescription) << C.Name;
  }
}

TEST(CodeTemplateEditor, AppendingPutsOneEmptyLineBeforeAndRewritingOneAfter) {
  TStringList List;
  TTemplateEditor Ed(&List);
  EXPECT_EQ(Ed.Save("b", "Bee", {"<b>|</b>"}), TTemplateEditor::tsAppended);
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"[b | Bee]", "<b>|</b>"})) << "no empty line on an empty list";
  // Two empty lines at the end must shrink to the single one that separates templates, whatever
  // number was there before.
  List.Add("");
  List.Add("");
  EXPECT_EQ(Ed.Save("a", "Ay", {"<a>", "|</a>"}), TTemplateEditor::tsAppended);
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"[b | Bee]", "<b>|</b>", "", "[a | Ay]", "<a>", "|</a>"}));
  // Only the names are sorted; in the list itself "b" still comes before "a".
  EXPECT_EQ(Ed.Names(), (std::vector<std::string>{"a", "b"})) << "listed sorted";

  EXPECT_EQ(Ed.Save("b", "Bold", {"<strong>|</strong>"}), TTemplateEditor::tsRewritten);
  EXPECT_EQ(LinesOf(&List),
            (std::vector<std::string>{"[b | Bold]", "<strong>|</strong>", "", "[a | Ay]", "<a>", "|</a>"}))
      << "in place (its lines ran up to the next header), one empty line after";
}

// Brackets are refused because a bracket anywhere in a line makes it a header: a body line such as
// "b[0]" would end its template when the list is read again. Missing parts are ignored with
// tsIgnored, and blanks count as missing.
TEST(CodeTemplateEditor, SavesThatAreRefusedChangeNothing) {
  struct Case {
    const char* Name;
    const char* TplName;
    const char* Description;
    std::vector<std::string> Body;
    TTemplateEditor::TSaveResult Want;
  };
  const Case Cases[] = {
      {"an empty name", " ", "d", {"x"}, TTemplateEditor::tsIgnored},
      {"an empty description", "n", "", {"x"}, TTemplateEditor::tsIgnored},
      {"a body of blanks", "n", "d", {"  ", ""}, TTemplateEditor::tsIgnored},
      {"a bracket in the name", "n[1]", "d", {"x"}, TTemplateEditor::tsBracketsInName},
      {"a bracket in the description", "n", "d]", {"x"}, TTemplateEditor::tsBracketsInDescription},
      {"a bracket in the body", "n", "d", {"a", "b[0]"}, TTemplateEditor::tsBracketsInBody},
      {"the name is checked first", "[n", "[d", {"[x"}, TTemplateEditor::tsBracketsInName},
  };
  for (const Case& C : Cases) {
    // A fresh list for each case keeps a wrongly accepted save from spoiling the cases after it.
    TStringList List;
    List.Add("[t | T]");
    List.Add("body");
    TTemplateEditor Ed(&List);
    EXPECT_EQ(Ed.Save(C.TplName, C.Description, C.Body), C.Want) << C.Name;
    EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"[t | T]", "body"})) << C.Name;
  }
}

TEST(CodeTemplateEditor, ShowingDropsOneLastEmptyBodyLineAndKeepsInnerOnes) {
  TStringList List;
  // The body of "p" runs from its header to "[q | Q]", five lines. The last empty one is the
  // separator that a save puts there, so it is dropped, while the leading and the inner empty
  // lines belong to the template.
  SetLines(&List, {"[p | Para]", "", "<p>", "", "|</p>", "", "[q | Q]", "<q>|</q>", ""});
  TTemplateEditor Ed(&List);
  const TTemplateEditor::TShown P = Ed.Show("p");
  EXPECT_EQ(P.Name, "p");
  EXPECT_EQ(P.Description, "Para");
  EXPECT_EQ(P.Body, (std::vector<std::string>{"", "<p>", "", "|</p>"}));
  // The last template ends at the end of the list, and its closing empty line is dropped in the
  // same way.
  EXPECT_EQ(Ed.Show("q").Body, (std::vector<std::string>{"<q>|</q>"}));
  // An unknown name gives an empty body.
  EXPECT_TRUE(Ed.Show("none").Body.empty());
}

// The list box treats names without regard to letter case; finding the header the same
// way makes a save under another spelling rewrite that template instead of changing
// nothing, and showing and deleting find it too.
TEST(CodeTemplateEditor, HeadersAreFoundWithoutRegardToLetterCase) {
  TStringList List;
  SetLines(&List, {"[Tbl | table]", "<table>|</table>"});
  TTemplateEditor Ed(&List);
  EXPECT_EQ(FindTemplateHeader(&List, "TBL"), 0);
  EXPECT_EQ(Ed.Show("tbl").Body, (std::vector<std::string>{"<table>|</table>"}));
  EXPECT_EQ(Ed.Save("tbl", "table", {"<table border=1>|</table>"}), TTemplateEditor::tsRewritten);
  // The header takes the spelling just typed, "tbl" for "Tbl". A rewrite adds its empty line after
  // the body even when no template follows.
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"[tbl | table]", "<table border=1>|</table>", ""}));
  EXPECT_EQ(Ed.Names(), (std::vector<std::string>{"tbl"}));
  EXPECT_TRUE(Ed.Delete("TBL"));
  EXPECT_TRUE(Ed.Names().empty());
  // Deleting removes the header, the body and the empty line behind it, so all three lines go.
  EXPECT_EQ(List.GetCount(), 0);
}

TEST(CodeTemplateEditor, DeletingKeepsTheLinesOfNoListedTemplate) {
  TStringList List;
  // "loose line" stands before any header and so belongs to no template. "[b|B]" has a bar without
  // blanks, and "x[c | C]" has text before its bracket; both are still listed by name.
  SetLines(&List, {"loose line", "[a | A]", "aa", "", "[b|B]", "bb", "x[c | C]", "cc"});
  TTemplateEditor Ed(&List);
  EXPECT_EQ(Ed.Names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(Ed.Delete("zz"));
  // The deletion runs up to the next header and takes the empty line with it. "[b|B]" counts as a
  // header here and stops it.
  EXPECT_TRUE(Ed.Delete("a"));
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"loose line", "[b|B]", "bb", "x[c | C]", "cc"}));
  Ed.DeleteAll();
  // "[b|B]" has no " | " to be found by; "x[c | C]" goes with its body up to the end.
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"loose line", "[b|B]", "bb"}));
  // The names are empty although "[b|B]" is still in the list, so an empty name list does not mean
  // an empty list.
  EXPECT_TRUE(Ed.Names().empty());
}

TEST(CodeTemplateEditor, OpeningReloadsTheFileAndChangesAreLiveInTheComponent) {
  klv::testing::TempFolder Data("actplc");
  TKlvAutoComplete AC(nullptr);
  // The editor works on the component's own list, not on a copy. That is why a save shows up in
  // TemplateCount at once, with no step to apply it.
  TTemplateEditor Ed(AC.GetAutoCompleteList());
  WriteBytes(Data.Path() + "/AC.dci", "[em | Emphasis]\n<em>|</em>\n");
  // Open reads the file into that list and collects the names; before it the component has no
  // templates from the file.
  Ed.Open(Data.Path());
  EXPECT_EQ(Ed.Names(), (std::vector<std::string>{"em"}));
  EXPECT_EQ(AC.TemplateCount(), 1);
  Ed.Save("st", "Strong", {"<strong>|</strong>"});
  ASSERT_EQ(AC.TemplateCount(), 2);
  EXPECT_EQ(AC.TemplateName(1), "st");
  EXPECT_EQ(AC.TemplateComment(1), "Strong");
  // Save changes only the list in memory; the file changes when WriteTemplates is called.
  ASSERT_TRUE(WriteTemplates(AC.GetAutoCompleteList(), Data.Path(), true));
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/AC.dci"),
            "[em | Emphasis]\r\n<em>|</em>\r\n\r\n[st | Strong]\r\n<strong>|</strong>\r\n");
}

// ---- Auto-correct ----------------------------------------------------------------------

TEST(AutoCorrectList, TheThirtyNineBuiltInPairs) {
  const std::vector<std::string>& P = BuiltInAutoCorrectPairs();
  // Stops here on a wrong count, because the fixed positions below go up to 38.
  ASSERT_EQ(P.size(), 39u);
  // The wrong word is what the keys for "html" give under the Russian keyboard layout.
  EXPECT_EQ(P[0], Cp1251("реьд") + "\thtml");
  // The count of 39 includes this repeated pair; dropping it would also shift the pairs behind it.
  EXPECT_EQ(P[5], P[13]) << "the duplicate stays";
  EXPECT_EQ(P[5], Cp1251("мфдгу") + "\tvalue");
  EXPECT_EQ(P[8], "ture\ttrue");
  EXPECT_EQ(P[38], Cp1251("иупшт") + "\tbegin");
  // The Tab separates the wrong word from its correction, so exactly one is expected in each pair.
  for (const std::string& L : P) EXPECT_EQ(std::count(L.begin(), L.end(), '\t'), 1) << L;
  TStringList Items;
  Items.Add("gone");
  // Filling replaces what was there: "gone" must not survive.
  FillBuiltInAutoCorrect(&Items);
  EXPECT_EQ(LinesOf(&Items), P);
}

TEST(AutoCorrectList, TheFileReplacesTheListAndIsWrittenWithCrLf) {
  klv::testing::TempFolder Data("acor");
  TStringList Items;
  FillBuiltInAutoCorrect(&Items);
  EXPECT_FALSE(LoadAutoCorrect(&Items, Data.Path())) << "no file: the built-in pairs stay";
  EXPECT_FALSE(LoadAutoCorrect(&Items, Data.Path() + "/missing"));
  EXPECT_EQ(Items.GetCount(), 39);
  // Again a CR, an LF and a CR LF as line ends. The line without a Tab is neither dropped nor
  // repaired, and it comes out unchanged when the list is saved.
  WriteBytes(Data.Path() + "/ACor.dci", "teh\tthe\radn\tand\nno tab\r\n");
  ASSERT_TRUE(LoadAutoCorrect(&Items, Data.Path()));
  EXPECT_EQ(LinesOf(&Items), (std::vector<std::string>{"teh\tthe", "adn\tand", "no tab"}));
  ASSERT_TRUE(SaveAutoCorrect(&Items, Data.Path(), true));
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/ACor.dci"), "teh\tthe\r\nadn\tand\r\nno tab\r\n");
  EXPECT_FALSE(SaveAutoCorrect(&Items, Data.Path() + "/missing", true));
  Items.Clear();
  // The list is empty by now, so a write in spite of the false flag would show as a lost file
  // content below.
  EXPECT_FALSE(SaveAutoCorrect(&Items, Data.Path(), false)) << "an unwritable folder: nothing written";
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/ACor.dci"), "teh\tthe\r\nadn\tand\r\nno tab\r\n");
  ASSERT_TRUE(SaveAutoCorrect(&Items, Data.Path(), true));
  EXPECT_TRUE(fs::exists(Data.Path() + "/ACor.dci"));
  // No lines means no bytes at all, not even a single line end.
  EXPECT_EQ(fs::file_size(Data.Path() + "/ACor.dci"), 0u) << "an empty list writes an empty file";
}

TEST(StoredListWrites, AFullDiskLeavesTheOldFilesWhole) {
  klv::testing::TempFolder Data("fulldisk");
  WriteBytes(Data.Path() + "/ACor.dci", "old\tpair\r\n");
  WriteBytes(Data.Path() + "/AC.dci", "[old | kept]\r\nbody\r\n");
  TStringList Items;
  FillBuiltInAutoCorrect(&Items);
  {
    // While the scope lives, the first write step of a save fails with ENOSPC, the "no space left"
    // error. The braces end it before the next save, which sets up a failure of its own.
    klv::classlib::TSaveFaultScope Full(
        klv::classlib::FailNthSaveStep(klv::classlib::TSaveFaultKind::Write, 1, ENOSPC));
    EXPECT_FALSE(SaveAutoCorrect(&Items, Data.Path(), true));
  }
  {
    klv::classlib::TSaveFaultScope Full(
        klv::classlib::FailNthSaveStep(klv::classlib::TSaveFaultKind::Write, 1, ENOSPC));
    // These are auto-correct pairs rather than templates, which does not matter: the write must
    // fail before any of it can replace the old file.
    EXPECT_FALSE(WriteTemplates(&Items, Data.Path(), true));
  }
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/ACor.dci"), "old\tpair\r\n");
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/AC.dci"), "[old | kept]\r\nbody\r\n");
  // The two entries are the two old files; a temporary file left behind would be a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(Data.Path()), fs::directory_iterator()), 2) << "no temporary left";
}

TEST(AutoCorrectEditor, SavingAPairChangesTheFirstEqualWrongWordOrAppends) {
  struct Case {
    const char* Name;
    const char* From;
    const char* To;
    int32_t WantIndex;
    std::vector<std::string> Want;
    const char* WantField;
  };
  // "teh" and "TEH" are equal apart from letter case. A save of "Teh" must therefore change index
  // 0 and leave index 2 alone.
  const std::vector<std::string> Start = {"teh\tthe", "adn\tand", "TEH\tTHE"};
  // The expected index is that of the changed or added pair, so an appended one gets 3, the old
  // count. -1 means that the save was ignored.
  const Case Cases[] = {
      {"a new wrong word is appended",
       "recieve",
       "receive",
       3,
       {"teh\tthe", "adn\tand", "TEH\tTHE", "recieve\treceive"},
       "recieve"},
      {"another letter case changes the first and takes the new case",
       "Teh",
       "the!",
       0,
       {"Teh\tthe!", "adn\tand", "TEH\tTHE"},
       "Teh"},
      {"blanks around the wrong word go, around the correction stay",
       "  adn ",
       " and ",
       1,
       {"teh\tthe", "adn\t and ", "TEH\tTHE"},
       "adn"},
      {"a correction of blanks is accepted", "x", "  ", 3, {"teh\tthe", "adn\tand", "TEH\tTHE", "x\t  "}, "x"},
      {"an empty wrong word is ignored", "   ", "y", -1, Start, ""},
      {"an empty correction is ignored", "z", "", -1, Start, "z"},
  };
  for (const Case& C : Cases) {
    TStringList Items;
    SetLines(&Items, Start);
    TAutoCorrectEditor Ed(&Items);
    // Save trims its first argument in place, so it needs a string it can change. "  adn " comes
    // back as "adn", and this happens even when the save is ignored: three blanks come back as an
    // empty text.
    std::string From = C.From;
    EXPECT_EQ(Ed.Save(From, C.To), C.WantIndex) << C.Name;
    EXPECT_EQ(From, C.WantField) << C.Name;
    EXPECT_EQ(Ed.Items(), C.Want) << C.Name;
    EXPECT_EQ(LinesOf(&Items), Start) << C.Name << ": the component changes only on closing";
    // The editor keeps its own copy of the pairs; this step replaces the component's lines with
    // that copy.
    Ed.ApplyTo(&Items);
    EXPECT_EQ(LinesOf(&Items), C.Want) << C.Name;
  }
}

TEST(AutoCorrectEditor, DeleteDeleteAllAndLinesWithoutATab) {
  TStringList Items;
  SetLines(&Items, {"a\tb", "whole line", "c\td\te"});
  TAutoCorrectEditor Ed(&Items);
  std::string From, To;
  // A line without a Tab counts as a correction whose wrong word is empty.
  SplitAutoCorrectPair(Ed.Items()[1], From, To);
  EXPECT_EQ(From, "");
  EXPECT_EQ(To, "whole line");
  SplitAutoCorrectPair(Ed.Items()[2], From, To);
  EXPECT_EQ(From, "c");
  EXPECT_EQ(To, "d\te") << "the editor splits at the first Tab";
  Ed.Delete(0);
  // Two pairs are left at this point, so 7 is out of range and must be ignored without changing
  // anything.
  Ed.Delete(7);
  EXPECT_EQ(Ed.Items(), (std::vector<std::string>{"whole line", "c\td\te"}));
  Ed.DeleteAll();
  Ed.ApplyTo(&Items);
  EXPECT_EQ(Items.GetCount(), 0);
}

// ---- Macros ----------------------------------------------------------------------------

TEST(MacroNames, TheNamingRuleAndStoredNames) {
  klv::testing::TempFolder Data("mcrn");
  fs::create_directories(Data.Path() + "/Macros");
  // Four zero bytes are a valid macro file with no events, the same bytes that an empty recording
  // writes.
  WriteBytes(Data.Path() + "/Macros/taken.mcr", std::string(4, '\0'));
  struct Case {
    const char* Name;
    std::string Typed;
    TMacroNameCheck Want;
  };
  // The typed name is trimmed before it is judged, so blanks at its ends do no harm while blanks
  // alone count as empty. Ё and ё get a case of their own because in Windows-1251 they lie outside
  // the unbroken run from А to я.
  const Case Cases[] = {
      {"Latin, digits and signs", " My macro_1-2! ", mnNew},
      {"Cyrillic with Ё", Cp1251("Ёлка и ёж"), mnNew},
      {"a stored name", "taken", mnExists},
      {"a dot", "a.b", mnInvalid},
      {"a slash", "a/b", mnInvalid},
      {"empty", "", mnInvalid},
      {"blanks only", "   ", mnInvalid},
      {"a Tab", "a\tb", mnInvalid},
  };
  for (const Case& C : Cases) EXPECT_EQ(CheckNewMacroName(C.Typed, Data.Path()), C.Want) << C.Name;
  EXPECT_EQ(ProposedMacroName(3), Cp1251("Макрос 3"));
}

TEST(MacroNames, ListedFromTheMacroFolderOnlyCutBeforeTheFirstDot) {
  klv::testing::TempFolder Data("mcrl");
  TStringList List;
  // A leftover name must go even when there is no macro folder to read.
  List.Add("stale");
  ListMacros(Data.Path(), &List);
  EXPECT_EQ(List.GetCount(), 0) << "no folder, no names";
  fs::create_directories(Data.Path() + "/Macros/sub");
  // The name is cut at the first dot, so "a.b.mcr" is listed as "a". The text file has the wrong
  // extension and the subfolder is not searched. The files are made out of order, which shows that
  // the listing is sorted.
  for (const char* F : {"zeta.mcr", "a.b.mcr", "notes.txt", "sub/inner.mcr", "mid.mcr"})
    WriteBytes(Data.Path() + "/Macros/" + F, std::string(4, '\0'));
  ListMacros(Data.Path(), &List);
  EXPECT_EQ(LinesOf(&List), (std::vector<std::string>{"a", "mid", "zeta"}));
}

// Gives each case an empty data folder and a recorder attached to the editor of the base fixture.
class MacroFilesTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    // Must run first, because the recorder is created on the form and attached to the editor that
    // the base sets up.
    KlvCompanionTest::SetUp();
    Recorder = new TKlvMacroRecorder(Form.get());
    Recorder->AttachEditor(Edit);
  }
  // Leaves a finished macro in the recorder, with one event for each character typed: "abc" gives
  // an EventCount of 3. Nothing is written to disk here.
  void Record(const std::string& Typed) {
    Recorder->RecordMacro(Edit);
    Type(Typed);
    Recorder->Stop();
  }
  klv::testing::TempFolder Data{"mcrf"};
  TKlvMacroRecorder* Recorder = nullptr;  // owned by the form
};

TEST_F(MacroFilesTest, ARecordingIsWrittenUnderItsNameAndLoadedBack) {
  Recorder->SetMacroTitle("greet");
  Record("hi");
  // An empty result means "no error to report", not "written": with the false flag nothing reaches
  // the disk and the result is still empty.
  EXPECT_EQ(WriteRecordedMacro(Recorder, Data.Path(), false), "");
  EXPECT_FALSE(fs::exists(Data.Path() + "/Macros")) << "an unwritable folder keeps the macro in memory";
  EXPECT_EQ(WriteRecordedMacro(Recorder, Data.Path(), true), "");
  const std::string File = Data.Path() + "/Macros/greet.mcr";
  ASSERT_TRUE(fs::exists(File)) << "the macro folder is made";
  // The file begins with the number of events in four bytes, low byte first, so "hi" gives 2. The
  // explicit length is needed because the literal contains zero bytes.
  EXPECT_EQ(klv::testing::ReadFileBytes(File).substr(0, 4), std::string("\x02\0\0\0", 4));

  // Puts another macro and title into the recorder, so that the checks below can pass only if the
  // file was really loaded.
  Record("other");
  Recorder->SetMacroTitle("other");
  TStringList Listed;
  ListMacros(Data.Path(), &Listed);
  // A name must be in the given list to be loaded; here it is refused before the title or the
  // events change.
  EXPECT_FALSE(LoadStoredMacro(Recorder, Data.Path(), "unlisted", &Listed));
  ASSERT_TRUE(LoadStoredMacro(Recorder, Data.Path(), "GREET", &Listed));
  EXPECT_EQ(Recorder->GetMacroTitle(), "greet") << "the listed spelling";
  EXPECT_EQ(Recorder->EventCount(), 2);
  // The recording itself typed into the editor, so the text is emptied first to see what the
  // playback alone produces.
  SetText("");
  Recorder->PlaybackMacro(Edit);
  EXPECT_EQ(Text(), "hi");
}

TEST_F(MacroFilesTest, AnEmptyRecordingWritesOnlyAZeroCount) {
  Recorder->SetMacroTitle("empty");
  // Nothing is typed between start and stop, so the file holds the count of zero and no events
  // after it.
  Recorder->RecordMacro(Edit);
  Recorder->Stop();
  EXPECT_EQ(WriteRecordedMacro(Recorder, Data.Path(), true), "");
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/Macros/empty.mcr"), std::string(4, '\0'));
}

TEST_F(MacroFilesTest, AFailedWriteIsReportedWithThePathAndTheMacroStays) {
  fs::create_directories(Data.Path() + "/Macros/busy.mcr");  // a folder where the file would go
  Recorder->SetMacroTitle("busy");
  Record("x");
  const std::string Error = WriteRecordedMacro(Recorder, Data.Path(), true);
  EXPECT_EQ(Error, MacroWriteErrorText(Data.Path() + "/Macros/busy.mcr"));
  // The message breaks its line with \n\r, in that order, and the path follows it.
  EXPECT_EQ(Error.substr(0, Cp1251("Не удается сохранить файл:\n\r").size()), Cp1251("Не удается сохранить файл:\n\r"));
  // The recorded event is still there after the failure, so the macro can still be played or
  // written again.
  EXPECT_EQ(Recorder->EventCount(), 1);
}

TEST_F(MacroFilesTest, ChoosingANameWhoseFileIsGoneLoadsNothingAndDeletingRemovesFileAndName) {
  fs::create_directories(Data.Path() + "/Macros");
  // This file is listed as "x", the part before the first dot, but loading "x" looks for x.mcr,
  // which does not exist. That makes a listed name without a file.
  WriteBytes(Data.Path() + "/Macros/x.y.mcr", std::string(4, '\0'));
  WriteBytes(Data.Path() + "/Macros/keep.mcr", std::string(4, '\0'));
  Recorder->SetMacroTitle("current");
  Record("abc");
  TStringList Listed;
  ListMacros(Data.Path(), &Listed);
  ASSERT_EQ(LinesOf(&Listed), (std::vector<std::string>{"keep", "x"}));
  EXPECT_FALSE(LoadStoredMacro(Recorder, Data.Path(), "x", &Listed)) << "x.mcr does not exist";
  // A failed load leaves the title and the three recorded events as they were.
  EXPECT_EQ(Recorder->GetMacroTitle(), "current");
  EXPECT_EQ(Recorder->EventCount(), 3);
  EXPECT_FALSE(DeleteStoredMacro(Data.Path(), "nothing", &Listed));
  // The name is matched without regard to letter case, and the file and its list entry go
  // together.
  EXPECT_TRUE(DeleteStoredMacro(Data.Path(), "KEEP", &Listed));
  EXPECT_FALSE(fs::exists(Data.Path() + "/Macros/keep.mcr"));
  EXPECT_EQ(LinesOf(&Listed), (std::vector<std::string>{"x"}));
  EXPECT_EQ(Recorder->EventCount(), 3) << "the macro in memory is not touched";
}

class MacroCommandsTest : public MacroFilesTest {
 protected:
  void SetUp() override {
    // The commands are built on the recorder that this call creates.
    MacroFilesTest::SetUp();
    Commands = std::make_unique<TMacroCommands>(Recorder);
    Commands->DataFolder = Data.Path();
    Commands->Writable = true;
    Commands->AskName = [this](std::string& Name, TStrings* Stored) {
      Proposals.push_back(Name);
      StoredSeen = LinesOf(Stored);
      // No typed name plays the part of a cancelled dialog; the proposal has already been noted by
      // then.
      if (!Typed) return false;
      Name = *Typed;
      return true;
    };
    Commands->Confirm = [this](const std::string& Q) {
      Questions.push_back(Q);
      return Agree;
    };
    Commands->ShowError = [this](const std::string& E) { Errors.push_back(E); };
  }
  std::unique_ptr<TMacroCommands> Commands;
  // The name to answer with; empty, as at the start, it means cancel.
  std::optional<std::string> Typed;
  bool Agree = true;
  std::vector<std::string> Proposals, StoredSeen, Questions, Errors;
};

TEST_F(MacroCommandsTest, RecordingAsksANameAndTheSameCommandStopsAndWrites) {
  Typed = "typed";
  Commands->Record(Edit);
  ASSERT_EQ(Recorder->GetState(), mrsRecording);
  EXPECT_EQ(Proposals, (std::vector<std::string>{Cp1251("Макрос 1")}));
  Type("ab");
  Commands->Record(Edit);  // toggles: stops
  EXPECT_EQ(Recorder->GetState(), mrsStopped);
  EXPECT_EQ(Proposals.size(), 1u) << "no name is asked for when stopping";
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/Macros/typed.mcr").substr(0, 4), std::string("\x02\0\0\0", 4));
  // The counter grows with each call of Record, also with the one that stops: from 1 to 2 at the
  // start and to 3 at the stop.
  EXPECT_EQ(Commands->NextNumber(), 3);
  Commands->Record(nullptr);
  EXPECT_EQ(Commands->NextNumber(), 4) << "the counter grows without a document too";
  EXPECT_EQ(Commands->LastName(), Cp1251("Макрос 3"));

  // Empties the editor of the recorded typing, so that "ab" can only come from the playback.
  SetText("");
  Commands->Play(Edit);
  EXPECT_EQ(Text(), "ab");
  Typed = "typed";
  Commands->Record(Edit);
  EXPECT_EQ(StoredSeen, (std::vector<std::string>{"typed"}));
  // The typed name is already stored, so the overwrite question is asked before the recording
  // starts.
  EXPECT_EQ(Questions, (std::vector<std::string>{Cp1251("Элемент с таким названием уже существует! Перезаписать?")}));
  EXPECT_EQ(Recorder->GetState(), mrsRecording) << "agreed to overwrite";
  Commands->Play(Edit);
  EXPECT_EQ(Recorder->GetState(), mrsRecording) << "no playing while recording";
  Commands->Stop(Edit);
  // Nothing was typed this time, so the earlier two events are overwritten by a count of zero.
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/Macros/typed.mcr"), std::string(4, '\0'));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(MacroCommandsTest, RefusedNamesCancelsAndUnwritableFolders) {
  struct Case {
    const char* Name;
    std::optional<std::string> Typed;
    bool Agree, Writable;
    TMacroRecorderState WantState;
    size_t WantErrors;
    bool WantFile;
  };
  fs::create_directories(Data.Path() + "/Macros");
  // The bytes are no real macro; they only serve to show whether the file was touched.
  WriteBytes(Data.Path() + "/Macros/old.mcr", "keep");
  // A refused name reports one error, while a cancel and a refused overwrite stay silent. In the
  // unwritable folder the recording runs in memory, and neither a file nor an error results.
  const Case Cases[] = {
      {"a refused name starts nothing", std::string("bad.name"), true, true, mrsStopped, 1, false},
      {"cancel in the name dialog", std::nullopt, true, true, mrsStopped, 0, false},
      {"no overwrite of a stored macro", std::string("old"), false, true, mrsStopped, 0, true},
      {"an unwritable folder records without writing", std::string("fresh"), true, false, mrsRecording, 0, false},
  };
  for (const Case& C : Cases) {
    Typed = C.Typed;
    Agree = C.Agree;
    Commands->Writable = C.Writable;
    Errors.clear();
    Commands->Record(Edit);
    EXPECT_EQ(Recorder->GetState(), C.WantState) << C.Name;
    Type("z");
    // Stop also runs in the cases where no recording was started, and there it must not write or
    // report anything more.
    Commands->Stop(Edit);
    EXPECT_EQ(Errors.size(), C.WantErrors) << C.Name;
    // After a cancel there is no name to look for. For "old" the file is expected because it was
    // there from the beginning.
    if (C.Typed) EXPECT_EQ(fs::exists(Data.Path() + "/Macros/" + *C.Typed + ".mcr"), C.WantFile) << C.Name;
  }
  EXPECT_EQ(klv::testing::ReadFileBytes(Data.Path() + "/Macros/old.mcr"), "keep");
}
