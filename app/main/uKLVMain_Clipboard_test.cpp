// The main window's clipboard history on the headless backend, with a private registry and
// a scratch program folder: copies of other programs listed in the panel, newest first,
// with their files; a chosen entry inserted into the active document; a double Ctrl+C
// showing the panel; the exit's question about a large text copied here, both answers;
// the history files removed at exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/parts/AppTestUtil.h"
#include "app/services/ClipboardHistory.h"
#include "app/services/ClipboardTestUtil.h"
#include "app/services/ClipboardViewer.h"
#include "app/services/CbdFile.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "docking/kdDockPanel.h"
#include "platform/CodePages.h"
#include "platform/ClipboardManager.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::testutil::Pump;

std::vector<std::string> Asked;  // message boxes shown, by text
int Answer = IDYES;

class MainClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    Asked.clear();
    Answer = IDYES;
    test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Asked.push_back(Text);
      return Answer;
    });
    Start();
  }
  void TearDown() override {
    Free();
    test::SetClipboardManager(false);
    SetProgramFolderForTests("");
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // A start as the main block makes it, up to the end of the first showing, with the
  // clipboard empty and the capture clock in the test's hands.
  void Start() {
    // The clipboard outlives a test in the same process, as it outlives a program run:
    // what an earlier test copied must not be the new window's first capture.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    test::ForeignClipboardItems({});
    Asked.clear();
    Main = new TfmKLVMain(Application);
    Application->SetMainForm(Main);
    Main->ClipboardClock = [this] { return Now; };
    Main->AfterConstruction();
    Main->Show();
    Pump();
    Main->AppActive = false;
  }
  // Closed as the user closes it (shut-down runs); the window stays until Free.
  void Close() {
    Application->SetMainForm(nullptr);
    Main->Close();
    Application->SetMainForm(Main);
  }
  void Free() {
    if (!Main) return;
    for (int32_t I = 0; I < Main->EditorCount(); ++I) Main->Editors(I)->seEditor->SetModified(false);
    Application->SetMainForm(nullptr);
    TObject::Free(Main);
    Main = nullptr;
    test::PumpMessages();
  }
  void CloseDocuments() {
    while (Main->EditorCount() > 0) {
      Main->Editors(0)->seEditor->SetModified(false);
      Main->Editors(0)->Close();
      Pump();
    }
  }
  // Another program's copy, two seconds after the last one.
  void CopyElsewhere(const std::string& Utf8) {
    Now += 2;
    test::ForeignClipboard(Utf8);
    Pump();
  }
  // A copy made in the program (Windows-1251), two seconds after the last one.
  void CopyHere(const std::string& Text) {
    Now += 2;
    ASSERT_TRUE(klv::app::testutil::CopyTextAs(Main->Handle(), Text));
    Pump();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> Out;
    for (int32_t I = 0; I < Main->lbClipboards->GetItems()->GetCount(); ++I)
      Out.push_back(Main->lbClipboards->GetItems()->Get(I));
    return Out;
  }
  std::string HistoryFolder() const { return *klv::platform::NativePath(DataFolder() + "/KLV_Clpb"); }
  std::vector<std::string> HistoryFiles() const {
    std::vector<std::string> Names;
    std::error_code Ec;
    for (const auto& E : std::filesystem::directory_iterator(HistoryFolder(), Ec)) Names.push_back(E.path().filename());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  // A document holding Text with the caret at its end.
  TfmEditor* Document(const std::string& Text) {
    Main->kdNewClick(nullptr);
    Pump();
    TfmEditor* E = Main->ActiveEditor();
    E->seEditor->SetAllText(Text);
    E->seEditor->SetCaretXY(BufferCoord(int32_t(Text.size()) + 1, 1));
    return E;
  }
  // A click on item Index of the history's list, as the user makes it.
  void ClickItem(int32_t Index) {
    const TRect R = Main->lbClipboards->ItemRect(Index);
    const TPoint P = Main->lbClipboards->ClientToScreen(TPoint{R.left + 30, (R.top + R.bottom) / 2});
    test::MouseClick(P.x, P.y);
    Pump();
  }
  void ShowPanel() {
    Main->ShowDockPanel(Main->dpClipboards, 1);
    Pump();
    ASSERT_TRUE(IsWindowVisible(Main->lbClipboards->Handle()));
  }

  klv::testing::PrivateRegistry Registry{"mainclip-reg"};
  klv::testing::TempFolder Program{"mainclip-prog"};
  TfmKLVMain* Main = nullptr;
  time_t Now = 1765000000;
};

TEST_F(MainClipboardTest, CopiesOfOtherProgramsAreListedNewestFirstWithThePictureAndTheirStamps) {
  CopyElsewhere("alpha");
  CopyElsewhere("beta\n   two lines  ");
  CopyElsewhere(std::string(300, 'g'));
  ASSERT_EQ(Shown(), (std::vector<std::string>{std::string(256, 'g'), "beta two lines", "alpha"}));
  EXPECT_EQ(Main->lbClipboards->GetItemIndex(), -1) << "a new entry is not selected";
  ASSERT_GT(Main->ilMain->GetCount(), TClipboardHistory::kImageIndex);
  std::vector<std::string> Files;
  for (int32_t I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Main->lbClipboards->GetImageIndex(I), 34);
    EXPECT_EQ(Main->lbClipboards->GetItemValue(I), ClipboardStamp(Now - 2 * I));
    Files.insert(Files.begin(), ClipboardStamp(Now - 2 * I) + ".cbd");
  }
  EXPECT_EQ(HistoryFiles(), Files);
  struct stat St {};
  ASSERT_EQ(stat((HistoryFolder() + "/" + Files[0]).c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u) << "other users never read a copied text";

  // The same text again, later: no new entry, the old one is selected in its place.
  CopyElsewhere("beta\n   two lines  ");
  EXPECT_EQ(Shown().size(), 3u);
  EXPECT_EQ(Main->lbClipboards->GetItemIndex(), 1);
  // Something that is no text adds nothing and leaves the list as it was.
  Now += 2;
  test::ForeignClipboardItems({{"image/png", "\x89PNG"}});
  Pump();
  EXPECT_EQ(Shown().size(), 3u);
  EXPECT_EQ(Main->lbClipboards->GetItemIndex(), 1);
}

TEST_F(MainClipboardTest, TheEleventhTextPushesTheOldestOutWithItsFile) {
  for (int I = 0; I < 11; ++I) CopyElsewhere("text " + std::to_string(I));
  ASSERT_EQ(Shown().size(), 10u);
  EXPECT_EQ(Shown().front(), "text 10");
  EXPECT_EQ(Shown().back(), "text 1");
  EXPECT_EQ(HistoryFiles().size(), 10u);
}

TEST_F(MainClipboardTest, AClickOnAnEntryInsertsItsWholeTextAtTheCaretOnceAndUnselected) {
  CopyElsewhere("first");
  const std::string Long = "<ul>\n" + std::string(300, 'x') + "\n</ul>";
  CopyElsewhere(Long);
  ShowPanel();
  TfmEditor* E = Document("ab");
  E->seEditor->SetCaretXY(BufferCoord(2, 1));
  ClickItem(0);
  const std::string Whole = "<ul>\r\n" + std::string(300, 'x') + "\r\n</ul>";
  EXPECT_EQ(E->seEditor->GetAllText(), "a" + Whole + "b") << "the whole text, not the shown 256 characters";
  EXPECT_EQ(E->seEditor->GetSelLength(), 0);
  EXPECT_EQ(E->seEditor->GetCaretXY().Line, 3);
  EXPECT_EQ(E->seEditor->GetCaretXY().Char, 6);
  EXPECT_EQ(Main->ClipboardHistory->GetSelected(), 0);

  // A double click on another entry is one choice: its first click inserts, the second
  // does not insert again.
  E->seEditor->SetAllText("");
  ClickItem(1);
  test::AdvanceClock(50);
  ClickItem(1);
  EXPECT_EQ(E->seEditor->GetAllText(), "first");
  // A double click on the entry already selected inserts it once.
  test::AdvanceClock(2000);
  ClickItem(1);
  test::AdvanceClock(50);
  ClickItem(1);
  EXPECT_EQ(E->seEditor->GetAllText(), "firstfirst");

  // From the keyboard: the arrows move through the list and insert nothing; Enter inserts.
  Main->lbClipboards->SetFocus();
  Pump();
  test::KeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Main->lbClipboards->GetItemIndex(), 0);
  EXPECT_EQ(E->seEditor->GetAllText(), "firstfirst");
  test::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(E->seEditor->GetAllText(), "firstfirst" + Whole);
}

TEST_F(MainClipboardTest, WithoutADocumentOrWithItsFileGoneAClickInsertsNothing) {
  CopyElsewhere("kept");
  CopyElsewhere("gone");
  ShowPanel();
  CloseDocuments();
  ClickItem(1);  // no document open: only the choice is kept
  EXPECT_EQ(Main->ClipboardHistory->GetSelected(), 1);
  TfmEditor* E = Document("doc");
  std::filesystem::remove(HistoryFolder() + "/" + Main->lbClipboards->GetItemValue(0) + ".cbd");
  ClickItem(0);
  EXPECT_EQ(E->seEditor->GetAllText(), "doc");
  ClickItem(1);
  EXPECT_EQ(E->seEditor->GetAllText(), "dockept");
}

TEST_F(MainClipboardTest, ASecondCopyInTheSameSecondShowsThePanelOnlyWhenCtrlCIsOn) {
  struct Case {
    const char* Name;
    bool CtrlC;
    bool Shown;
  } Cases[] = {{"CtrlC on", true, true}, {"CtrlC off", false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Main->AppOptions.CtrlC = C.CtrlC;
    Main->ShowDockPanel(Main->dpClipboards, 0);
    const size_t Before = Shown().size();
    CopyElsewhere(std::string("once ") + C.Name);
    EXPECT_FALSE(Main->dpClipboards->GetVisible()) << "a single copy leaves the panel hidden";
    // The second copy within the same second: not captured.
    test::ForeignClipboard(std::string("twice ") + C.Name);
    Pump();
    EXPECT_EQ(Main->dpClipboards->GetVisible(), C.Shown);
    EXPECT_EQ(Shown().size(), Before + 1);
    EXPECT_EQ(Shown().front(), std::string("once ") + C.Name);
  }
}

// The exit: a text of more than 500 characters copied here is asked about; Yes hands it
// to the clipboard manager, No empties the clipboard. The history files go either way.
TEST_F(MainClipboardTest, ALargeTextCopiedHereIsAskedAboutAtExitAndKeptOrEmptied) {
  struct Case {
    const char* Name;
    int Answer;
    bool Saved;
    bool Left;
  } Cases[] = {{"Yes", IDYES, true, true}, {"No", IDNO, false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Main) Start();
    std::filesystem::create_directories(HistoryFolder());
    std::ofstream(HistoryFolder() + "/notes.txt") << "mine";
    test::SetClipboardManager(true);
    Main->AppActive = true;
    const std::string Large = Cp1251("Текст ") + std::string(600, 'x');
    CopyHere(Large);
    ASSERT_EQ(HistoryFiles().size(), 2u) << testing::PrintToString(HistoryFiles());
    Answer = C.Answer;
    Close();
    EXPECT_EQ(Asked, std::vector<std::string>{KeepClipboardQuestion()});
    EXPECT_EQ(test::ClipboardManagerSaved(), C.Saved ? "Текст " + std::string(600, 'x') : std::string());
    EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT) != 0, C.Left);
    EXPECT_EQ(HistoryFiles(), std::vector<std::string>{"notes.txt"}) << "only the history's own files go";
    Free();
  }
}

// Activation is noted from the start, not only once a file is open: with nothing but the
// untitled document, a large text copied while the window manager gives the program the
// focus is the program's own and is asked about at exit; with the focus gone to another
// program, its copy is not.
TEST_F(MainClipboardTest, ActivationBeforeAnyFileIsOpenDecidesWhoseCopyItIs) {
  struct Case {
    const char* Name;
    bool FocusedHere;
    bool Asked;
  } Cases[] = {{"focused here", true, true}, {"focus in another program", false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Main) Start();
    test::SetClipboardManager(true);
    Answer = IDYES;
    test::NativeFocus(Main->Handle(), false);
    Pump();
    if (C.FocusedHere) {
      test::NativeFocus(Main->Handle(), true);
      Pump();
    }
    const std::string Large = std::string(600, 'z');
    if (C.FocusedHere)
      CopyHere(Large);
    else
      CopyElsewhere(Large);
    Close();
    EXPECT_EQ(Asked.size(), C.Asked ? 1u : 0u);
    EXPECT_EQ(test::ClipboardManagerSaved(), C.Asked ? Large : std::string());
    Free();
  }
}

TEST_F(MainClipboardTest, NoQuestionForASmallTextOrOneCopiedInAnotherProgram) {
  struct Case {
    const char* Name;
    bool Here;
    size_t Size;
  } Cases[] = {{"500 characters here", true, 500}, {"600 characters elsewhere", false, 600}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Main) Start();
    Main->AppActive = C.Here;
    if (C.Here)
      CopyHere(std::string(C.Size, 'y'));
    else
      CopyElsewhere(std::string(C.Size, 'y'));
    Close();
    EXPECT_TRUE(Asked.empty());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "unasked, the clipboard keeps its text";
    Free();
  }
}

// The Edit menu's copy, paste and undo on a document, with the selection modes set by its
// own commands: a line copied in line mode and pasted inside a line (at its start, in its
// middle, at its end, past it), undone, gives back the text and the caret; a column block
// pasted into a new document and undone gives back the new document, its line count too.
TEST_F(MainClipboardTest, PastesOfLineAndColumnBlocksUndoToTheDocumentAndCaretBefore) {
  TfmEditor* E = Document("");
  TKlvEdit* Ed = E->seEditor;
  Ed->GetLines()->SetText("abcdef\r\nghij  \r\nklm");
  Main->kdSelModeClick(Main->kdSelLine);
  Ed->SetCaretXY(BufferCoord(3, 1));
  Ed->SetBlockBegin(BufferCoord(3, 1));
  Ed->SetBlockEnd(BufferCoord(4, 1));
  Main->kdCopyClick(nullptr);
  Pump();
  Main->kdSelModeClick(Main->kdSelNormal);
  const std::string Text = Ed->GetLines()->GetTextStr();
  for (int32_t Column : {1, 3, 5, 7, 12}) {
    SCOPED_TRACE("line block at column " + std::to_string(Column));
    Ed->SetCaretXY(BufferCoord(Column, 2));
    Main->kdPasteClick(nullptr);
    ASSERT_EQ(Ed->GetLines()->GetCount(), 4);
    EXPECT_EQ(Ed->GetLines()->Get(1), "abcdef") << "the line goes in above the caret's line, whole";
    Main->kdUndoClick(nullptr);
    EXPECT_EQ(Ed->GetLines()->GetTextStr(), Text);
    EXPECT_EQ(Ed->GetCaretXY(), BufferCoord(Column, 2));
    EXPECT_FALSE(Ed->SelAvail());
  }
  Main->kdSelModeClick(Main->kdSelColumn);
  Ed->SetCaretXY(BufferCoord(3, 3));
  Ed->SetBlockBegin(BufferCoord(1, 1));
  Ed->SetBlockEnd(BufferCoord(3, 3));
  Main->kdCopyClick(nullptr);
  Pump();
  for (bool ColumnMode : {true, false}) {
    SCOPED_TRACE(ColumnMode ? "column block, column mode" : "column block, normal mode");
    TKlvEdit* N = Document("")->seEditor;
    Main->kdSelModeClick(ColumnMode ? Main->kdSelColumn : Main->kdSelNormal);
    const int32_t Count = N->GetLines()->GetCount();
    Main->kdPasteClick(nullptr);
    EXPECT_EQ(N->GetLines()->GetTextStr(), "ab\r\ngh\r\nkl");
    Main->kdUndoClick(nullptr);
    EXPECT_EQ(N->GetLines()->GetCount(), Count);
    EXPECT_EQ(N->GetLines()->GetTextStr(), "");
    EXPECT_EQ(N->GetCaretXY(), BufferCoord(1, 1));
    Main->kdRedoClick(nullptr);
    EXPECT_EQ(N->GetLines()->GetTextStr(), "ab\r\ngh\r\nkl");
  }
}

}  // namespace
