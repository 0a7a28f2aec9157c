// The main window's search commands: the menu "П&оиск", search and repeat, replace with
// its question, go to line, quick open, the external preview, and the find in files over
// a small folder and the open documents: its results, their lines opened at line and
// column, the main window kept from input while the worker runs, and cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "aids/DocumentSearch.h"
#include "aids/uConfirmReplace.h"
#include "aids/uFindInFilesWait.h"
#include "aids/uGoTo.h"
#include "aids/uReplace.h"
#include "aids/uSearch.h"
#include "aids/uSearchEdits.h"
#include "app/parts/HostStatusBar.h"
#include "app/main/uDocsTestUtil.h"
#include "app/dialogs/uFastOpen.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Registry.h"
#include "classlib/Scopes.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/Process.h"

using namespace klv::app::testutil;

namespace {

// What the shown dialogs do, by kind; each answer runs when its dialog is up.
std::function<void(TForm*)> DialogAnswer;

class SearchTest : public DocsTest {
 protected:
  void SetUp() override {
    DocsTest::SetUp();
    Main->FindInFilesWindUpMs = 0;
    Application->OnIdle = [](TObject*, bool& Done) {
      TCustomForm* Top = Screen->GetActiveForm();
      auto* F = dynamic_cast<TForm*>(Top);
      if (!F || F == fmKLVMain || !F->GetVisible() || !DialogAnswer) return;
      if (dynamic_cast<TfmFindInFilesWait*>(F)) return;
      DialogAnswer(F);
      Done = false;  // the modal loop looks at the result before it waits again
    };
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    DialogAnswer = nullptr;
    DocsTest::TearDown();
  }
  TfmEditor* Open(const std::string& Rel, const std::string& Text) {
    TfmEditor* E = Main->OpenDocument(false, Make(Rel, Text), 0, true, "");
    EXPECT_TRUE(E);
    return E;
  }
  // The search dialog answered with Text (and Fill for the rest), then OK.
  static void AnswerSearch(const std::string& Text, std::function<void(TfmSearch*)> Fill = {}) {
    DialogAnswer = [Text, Fill](TForm* F) {
      auto* D = dynamic_cast<TfmSearch*>(F);
      if (!D) return;
      D->SetSearchText(Text);
      if (Fill) Fill(D);
      D->btSearch->Click();
    };
  }
  bool PumpUntil(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Done() && std::chrono::steady_clock::now() < Deadline) {
      klv::classlib::CheckSynchronize(10);
      Pump();
    }
    return Done();
  }
  std::vector<std::string> Results() const {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Main->lbFindInFiles->GetItems()->GetCount(); ++I)
      R.push_back(Main->lbFindInFiles->GetItems()->Get(I));
    return R;
  }
  static std::string Selected(TfmEditor* E) { return E->seEditor->GetSelText(); }
  static int32_t CaretLine(TfmEditor* E) { return E->seEditor->GetCaretXY().Line; }
  static int32_t CaretChar(TfmEditor* E) { return E->seEditor->GetCaretXY().Char; }
};

TEST_F(SearchTest, TheSearchMenuStandsBetweenEditAndViewWithItsShortcuts) {
  TkdBarItemLinks* Top = Main->barMainMenu->ItemLinks();
  std::vector<TkdBarItem*> Order;
  for (int32_t I = 0; I < Top->GetCount(); ++I) Order.push_back(Top->GetItem(I)->GetItem());
  const auto Edit = std::find(Order.begin(), Order.end(), Main->miEdit);
  ASSERT_NE(Edit, Order.end());
  ASSERT_LT(Edit + 2, Order.end());
  EXPECT_EQ(*(Edit + 1), Main->miSearch);
  EXPECT_EQ(*(Edit + 2), Main->miView);
  EXPECT_EQ(Main->miSearch->GetCaption(), Cp1251("П&оиск"));
  struct {
    TAction* Action;
    const char* Caption;
    const char* Keys;
    int32_t Tag;
  } Commands[] = {
      {Main->kdFind, "&Поиск текста...", "Ctrl+F", 0},
      {Main->kdSearchInFiles, "Поиск в ф&айлах...", "Ctrl+Shift+F", 1},
      {Main->kdReplace, "&Замена текста...", "Ctrl+R", 0},
      {Main->kdFindNext, "Найти &следующее", "F3", 0},
      {Main->kdFindPrior, "Пр&едыдущее", "Ctrl+F3", 1},
      {Main->kdGo, "Перей&ти на строку...", "Ctrl+G", 0},
      {Main->kdFastOpen, "&Быстрое открытие...", "", 0},
      {Main->kdPreviewInBrowser, "Вне&шний просмотр", "Ctrl+F9", 0},
  };
  for (const auto& C : Commands) {
    EXPECT_EQ(C.Action->GetCaption(), Cp1251(C.Caption)) << C.Caption;
    EXPECT_EQ(C.Action->GetShortCut(), *C.Keys ? TextToShortCut(C.Keys) : TShortCut(0)) << C.Caption;
    EXPECT_EQ(C.Action->GetTag(), C.Tag) << C.Caption;
  }
  // The switch to the document's other page is on.
  EXPECT_TRUE(Main->kdPreviewOrEdit->GetEnabled());
}

TEST_F(SearchTest, FindThenRepeatForwardsAndBackwards) {
  TfmEditor* E = Open("a.txt", "alpha beta\r\nALPHA gamma alpha");
  // Before any search the text is empty: nothing is found.
  Main->kdFindNext->Execute();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], Cp1251("Текст \"\" не найден!"));
  Shown.clear();
  E->seEditor->SetCaretXY(BufferCoord(1, 1));
  AnswerSearch("alpha");
  Main->kdFind->Execute();
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Selected(E), "alpha");
  EXPECT_EQ(CaretLine(E), 1);
  Main->kdFindNext->Execute();
  EXPECT_EQ(Selected(E), "ALPHA");
  EXPECT_EQ(CaretLine(E), 2);
  Main->kdFindNext->Execute();
  EXPECT_EQ(CaretChar(E), 18);
  Main->kdFindNext->Execute();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], Cp1251("Текст \"alpha\" не найден!"));
  Main->kdFindPrior->Execute();
  EXPECT_EQ(Selected(E), "alpha");
  EXPECT_EQ(CaretLine(E), 2);
  EXPECT_EQ(CaretChar(E), 13);
  // The history is the stored value of "Application".
  EXPECT_EQ(Main->AppExtras.SearchTextHistory, "alpha");
}

TEST_F(SearchTest, TheHistoriesAreStoredUnderApplicationAndReadBackOrLeftEmptyWhenDamaged) {
  Open("a.txt", "x");
  std::vector<std::string> Offered;
  auto Offer = [&](const std::string& Text) {
    DialogAnswer = [&, Text](TForm* F) {
      auto* D = dynamic_cast<TfmSearch*>(F);
      if (!D) return;
      Offered = PickItems(D->peSearchText);
      D->SetSearchText(Text);
      D->btSearch->Click();
    };
    Main->kdFind->Execute();
  };
  Offer("first");
  Offer("second");
  Main->SaveApplicationSettings();
  Main->AppExtras = TAppExtras{};
  Main->LoadApplicationSettings();
  Offer("third");
  EXPECT_EQ(Offered, (std::vector<std::string>{"second", "first"}));
  // A value of another type is no history: the list starts empty and is written anew.
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(std::string(KLVRegKey) + "\\Application", true));
    Reg.WriteInteger("SearchTextHistory", 7);
  }
  Main->LoadApplicationSettings();
  Offer("fourth");
  EXPECT_TRUE(Offered.empty());
  EXPECT_EQ(Main->AppExtras.SearchTextHistory, "fourth");
}

TEST_F(SearchTest, FindInFilesKeepsItsFolderMaskAndBoxesAcrossStarts) {
  TfmEditor* E = Open("a.txt", "x");
  const std::string Folder = ExtractFileDir(Make("tree/one.txt", "needle"));
  klv::aids::TSearchDialogValues Shown;
  // The page answered with the values Fill gives, or only read when Fill is empty.
  auto Run = [&](std::function<void(klv::aids::TSearchDialogValues&)> Fill) {
    DialogAnswer = [&, Fill](TForm* F) {
      auto* D = dynamic_cast<TfmSearch*>(F);
      if (!D) return;
      Shown = D->GetValues();
      klv::aids::TSearchDialogValues V = Shown;
      V.SearchText = "needle";
      if (Fill) Fill(V);
      D->SetValues(V);
      D->btSearch->Click();
    };
    Main->ShowSearchDialog(false, E, klv::aids::FindInFilesPage);
    ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
  };
  Run([&](klv::aids::TSearchDialogValues& V) {
    V.InFolder = true;
    V.SubFolders = true;
    V.Folder = Folder;
    V.FileMask = "*.txt";
  });
  Main->SaveApplicationSettings();
  // A new start: nothing of the run is left but what was stored.
  Main->SearchState() = klv::aids::TSearchState{};
  Main->AppExtras = TAppExtras{};
  Main->LoadApplicationSettings();
  Run({});
  EXPECT_TRUE(Shown.InFolder);
  EXPECT_TRUE(Shown.SubFolders);
  EXPECT_EQ(Shown.Folder, Folder);
  EXPECT_EQ(Shown.FileMask, "*.txt");
  // A damaged value (another type) and an empty mask fall back to the defaults.
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(std::string(KLVRegKey) + "\\FindInFiles", true));
    Reg.WriteString("InFolder", "yes");
    Reg.WriteString("FileMask", " ");
  }
  Main->AppExtras = TAppExtras{};
  Main->LoadApplicationSettings();
  EXPECT_FALSE(Main->AppExtras.FindInFolder);
  EXPECT_TRUE(Main->AppExtras.FindSubFolders);
  EXPECT_EQ(Main->AppExtras.FindFolder, Folder);
  EXPECT_EQ(Main->AppExtras.FindFileMask, "*.*");
}

TEST_F(SearchTest, ASelectionOnOneLineIsTheSearchTextFromTheCursor) {
  TfmEditor* E = Open("a.txt", "one two\r\nthree");
  Main->SearchState().SearchText = "stored";
  struct {
    const char* Name;
    TBufferCoord From, To;
    std::string Text;
    bool FromCursor;
  } Cases[] = {
      {"one line", BufferCoord(5, 1), BufferCoord(8, 1), "two", true},
      {"two lines", BufferCoord(5, 1), BufferCoord(3, 2), "stored", false},
  };
  for (const auto& C : Cases) {
    E->seEditor->SetBlockBegin(C.From);
    E->seEditor->SetBlockEnd(C.To);
    std::string Text;
    bool FromCursor = false;
    DialogAnswer = [&](TForm* F) {
      auto* D = dynamic_cast<TfmSearch*>(F);
      if (!D) return;
      Text = D->GetSearchText();
      FromCursor = D->GetFromCursor();
      D->btClose->Click();
    };
    Main->kdFind->Execute();
    EXPECT_EQ(Text, C.Text) << C.Name;
    EXPECT_EQ(FromCursor, C.FromCursor) << C.Name;
  }
}

TEST_F(SearchTest, ARejectedExpressionIsShownAndKept) {
  Open("a.txt", "a(b");
  AnswerSearch("(", [](TfmSearch* D) { D->SetRegularExpression(true); });
  Main->kdFind->Execute();
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Main->SearchState().SearchText, "(");
  EXPECT_TRUE(Main->SearchState().RegularExpression);
}

TEST_F(SearchTest, ReplaceAsksAtEachMatchUntilYesForAllOrCancel) {
  struct {
    const char* Name;
    std::string Replacement;
    std::vector<TModalResult> Answers;
    std::string Expected;
    size_t Asked;
  } Cases[] = {
      {"yes, no, yes for all", "b", {mrYes, mrNo, mrYesToAll}, "b a b b", 3},
      {"cancel keeps what was replaced", "b", {mrYes, mrCancel}, "b a a a", 2},
      {"the same text never asks", "a", {}, "a a a a", 0},
  };
  for (const auto& C : Cases) {
    Reset();
    TfmEditor* E = Open("r.txt", "a a a a");
    size_t Asked = 0;
    DialogAnswer = [&](TForm* F) {
      if (auto* R = dynamic_cast<TfmReplace*>(F)) {
        R->SetSearchText("a");
        R->SetReplaceText(C.Replacement);
        R->btSearch->Click();
      } else if (auto* Q = dynamic_cast<TfmConfirmReplace*>(F)) {
        EXPECT_EQ(Q->lblConfirmation->GetCaption(), Cp1251("Заменить этот текст на \"") + C.Replacement + "\"?");
        Q->SetModalResult(Asked < C.Answers.size() ? C.Answers[Asked] : mrCancel);
        ++Asked;
      }
    };
    Main->kdReplace->Execute();
    EXPECT_EQ(E->seEditor->GetAllText(), C.Expected) << C.Name;
    EXPECT_EQ(Asked, C.Asked) << C.Name;
  }
  EXPECT_EQ(Main->AppExtras.ReplaceTextHistory, "a\r\nb");
}

TEST_F(SearchTest, GoToLineAndItsEdges) {
  std::string Text;
  for (int I = 1; I <= 50; ++I) Text += "line " + std::to_string(I) + "\r\n";
  TfmEditor* E = Open("g.txt", Text);
  struct {
    const char* Name;
    std::string Line, Column;
    int32_t ExpectedLine, ExpectedChar;
  } Cases[] = {
      {"line 40", "40", "1", 40, 1},
      {"column inside the line", "3", "4", 3, 4},
      {"column past the line end", "2", "100", 2, 100},
      {"beyond the last line", "500", "1", 51, 1},
      {"line 0 moves nothing", "0", "1", 51, 1},
      {"not a number moves nothing", "x", "1", 51, 1},
  };
  for (const auto& C : Cases) {
    DialogAnswer = [&](TForm* F) {
      auto* D = dynamic_cast<TfmGoTo*>(F);
      if (!D) return;
      SetEditText(D->peLine, C.Line);
      SetEditText(D->peCol, C.Column);
      D->btOK->Click();
    };
    Main->kdGo->Execute();
    EXPECT_EQ(CaretLine(E), C.ExpectedLine) << C.Name;
    EXPECT_EQ(CaretChar(E), C.ExpectedChar) << C.Name;
  }
  EXPECT_EQ(E->seEditor->GetAllText(), Text);  // going moves, it never edits
  EXPECT_EQ(Main->GoToState().LineHistory, "40\r\n3\r\n2\r\n500\r\n0\r\n");
  // A click on the caret's panel of the status line runs the command.
  bool Asked = false;
  DialogAnswer = [&](TForm* F) {
    Asked = Asked || dynamic_cast<TfmGoTo*>(F);
    F->SetModalResult(mrCancel);
  };
  Main->kdStatusBar->GetPanels()->GetItem(TfmKLVMain::StatusCaret)->OnClick(nullptr);
  EXPECT_TRUE(Asked);
}

TEST_F(SearchTest, GoToPositionOpensAFileAndIgnoresAGoneOne) {
  const std::string Path = Make("far.txt", "1\r\n2\r\n3 abc\r\n");
  Main->GoToPosition(3, Path, 3, 0, true);
  TfmEditor* E = Main->ActiveEditor();
  ASSERT_TRUE(E);
  EXPECT_EQ(E->GetDocumentName(), Path);
  EXPECT_EQ(CaretLine(E), 3);
  EXPECT_EQ(CaretChar(E), 3);
  Main->GoToPosition(1, Path, 1, 5, true);  // an offset wins over the line
  EXPECT_EQ(E->seEditor->GetSelStart(), 5);
  const int32_t Count = Main->EditorCount();
  Main->GoToPosition(2, D() + "gone.txt", 1, 0, true);
  EXPECT_EQ(Main->EditorCount(), Count);
  Main->GoToPosition(0, Path, 1, 5, true);  // no line: nothing, also with an offset
  EXPECT_EQ(E->seEditor->GetSelStart(), 5);
}

TEST_F(SearchTest, FindInFilesListsEachMatchAndOpensItAtItsLineAndColumn) {
  Make("tree/a.txt", "needle\nxx needle and needle\n");
  Make("tree/sub/b(1).php", "\nno\n  needle\n");
  Make("tree/c.txt", "nothing here\n");
  Open("tree/c.txt", "nothing here\n");
  const std::string Folder = D() + "tree";
  AnswerSearch("needle", [Folder](TfmSearch* Dlg) {
    Dlg->SetPage(1);
    Dlg->cbDir->SetChecked(true);
    Dlg->cbDirClick(Dlg->cbDir);
    Dlg->cbSubDirs->SetChecked(true);
    SetEditText(Dlg->beDirectory, Folder);
  });
  Main->kdSearchInFiles->Execute();
  // The command returns at once: the worker searches while the main window takes no input
  // and the wait window stands on top.
  ASSERT_TRUE(Main->FindInFilesRunning());
  auto* Wait = dynamic_cast<TfmFindInFilesWait*>(Main->FindInFilesWaitWindow());
  ASSERT_TRUE(Wait);
  EXPECT_EQ(Wait->GetFormStyle(), fsStayOnTop);
  EXPECT_EQ(Wait->lbSearchText->GetCaption(), "needle");
  EXPECT_FALSE(Main->GetEnabled());
  ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
  EXPECT_TRUE(Main->GetEnabled());
  EXPECT_FALSE(Main->FindInFilesWaitWindow());
  EXPECT_TRUE(Shown.empty());
  const std::string T = D() + "tree/";
  EXPECT_EQ(Results(),
            (std::vector<std::string>{T + "a.txt(1): needle", T + "a.txt(2): xx needle and needle",
                                      T + "a.txt(2): xx needle and needle", T + "sub/b(1).php(3):   needle"}));
  EXPECT_EQ(Main->FindResultValue(2), "(" + std::to_string(T.size() + 10 + 15) + ")6-15");
  // The total is said once the search ends: four matches in two files.
  EXPECT_EQ(Main->GetStatusText(TfmKLVMain::StatusOperation), Cp1251("Найдено совпадений: 4, в файлах: 2"));

  // A click opens the file at the occurrence, also with brackets in its name.
  Main->lbFindInFiles->SetItemIndex(3);
  Main->lbFindInFilesClick(Main->lbFindInFiles);
  TfmEditor* E = Main->ActiveEditor();
  ASSERT_TRUE(E);
  EXPECT_EQ(E->GetDocumentName(), T + "sub/b(1).php");
  EXPECT_EQ(CaretLine(E), 3);
  EXPECT_EQ(CaretChar(E), 3);
  Main->lbFindInFiles->SetItemIndex(2);
  Main->lbFindInFilesClick(Main->lbFindInFiles);
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), T + "a.txt");
  EXPECT_EQ(CaretLine(Main->ActiveEditor()), 2);
  EXPECT_EQ(CaretChar(Main->ActiveEditor()), 15);
  // Drawn in its four pieces without a fault, then cleared by the list's popup: its values go too.
  Main->lbFindInFiles->Repaint();
  Main->kdClearSearchList->Execute();
  EXPECT_EQ(Main->FindResultValue(0), "");
  Main->lbFindInFilesClick(Main->lbFindInFiles);
}

TEST(FindResultPieces, HeadBeforeMatchAndTailAsTheValuePlacesThem) {
  struct {
    const char* Name;
    std::string Text, Value;
    TfmKLVMain::TFindResultPieces Expected;
  } Cases[] = {
      {"plain", "/w/a.txt(2): xx needle and", "(17)6-4", {"/w/a.txt(2): ", "xx ", "needle", " and"}},
      {"brackets in the path", "/w/b(1).php(3): x", "(17)1-1", {"/w/b(1).php(3): ", "", "x", ""}},
      {"match past a shortened line", "/w/a(1): abc...", "(400)3-390", {"/w/a(1): ", "abc...", "", ""}},
      {"no value: a match of no length at the start", "/w/a(1): x", "", {"", "", "", "/w/a(1): x"}},
      {"not numbers", "/w/a(1): x", "(a)b-c", {"", "", "", "/w/a(1): x"}},
  };
  for (const auto& C : Cases) {
    const auto R = TfmKLVMain::SplitFindResult(C.Text, C.Value);
    EXPECT_EQ(R.Head, C.Expected.Head) << C.Name;
    EXPECT_EQ(R.Before, C.Expected.Before) << C.Name;
    EXPECT_EQ(R.Match, C.Expected.Match) << C.Name;
    EXPECT_EQ(R.Tail, C.Expected.Tail) << C.Name;
  }
}

TEST_F(SearchTest, FindInTheOpenDocumentsNamesUntitledOnesByCaption) {
  Open("f.txt", "find");
  TfmEditor* U = Main->OpenDocument(false, "", 0, false, "");
  ASSERT_TRUE(U);
  U->seEditor->SetAllText("x\r\nfind me");
  Main->SearchState().SearchText = "find";
  Main->FindInFiles(false, "");
  ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
  std::vector<std::string> R = Results();
  std::sort(R.begin(), R.end());
  EXPECT_EQ(R, (std::vector<std::string>{D() + "f.txt(1): find", U->GetDocumentName() + "(2): find me"}));
  Main->lbFindInFiles->SetItemIndex(Results()[0] == R[1] ? 0 : 1);
  Main->lbFindInFilesClick(Main->lbFindInFiles);
  EXPECT_EQ(Main->ActiveEditor(), U);
  EXPECT_EQ(CaretLine(U), 2);
}

// A person clicks a result row: its file opens at the match, and the letter typed next
// goes there, before the match.
TEST_F(SearchTest, AClickOnAResultRowOpensItsFileAtTheMatchWithTheKeys) {
  Make("tree/a.txt", "zebra one\nzebra and zebra\n");
  Open("page.txt", "x\n");
  Main->SearchState().SearchText = "zebra";
  Main->FindInFiles(true, D() + "tree");
  ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
  ASSERT_EQ(Results().size(), 3u);
  const TRect Row = Main->lbFindInFiles->ItemRect(2);
  const TPoint P = Main->lbFindInFiles->ClientToScreen(TPoint{Row.left + 40, (Row.top + Row.bottom) / 2});
  pt::MouseClick(P.x, P.y);
  Pump();
  TfmEditor* E = Main->ActiveEditor();
  ASSERT_TRUE(E);
  EXPECT_EQ(E->GetDocumentName(), D() + "tree/a.txt");
  EXPECT_EQ(CaretLine(E), 2);
  EXPECT_EQ(CaretChar(E), 11);
  pt::TypeText("Q");
  Pump();
  EXPECT_EQ(E->seEditor->GetLines()->Get(1), "zebra and Qzebra");
}

TEST_F(SearchTest, CancelStopsTheRunKeepsItsFindingsAndASecondRunIsRefused) {
  // More files than two batches of findings hold: the worker cannot hand over a third
  // before the window thread runs again, and the cancel comes first. (400 files could all
  // be searched before the click, a search of small files being quick.)
  constexpr int kFiles = 2500;
  for (int I = 0; I < kFiles; ++I) Make("many/f" + std::to_string(10000 + I) + ".txt", "needle\n");
  Main->SearchState().SearchText = "needle";
  Main->SearchState().FileMask = "*.txt";
  Main->FindInFiles(true, D() + "many");
  ASSERT_TRUE(Main->FindInFilesRunning());
  auto* Wait = dynamic_cast<TfmFindInFilesWait*>(Main->FindInFilesWaitWindow());
  ASSERT_TRUE(Wait);
  // A second run while one goes is refused, not nested.
  Main->FindInFiles(true, D() + "many");
  EXPECT_EQ(Main->FindInFilesWaitWindow(), Wait);
  // The wait window answers at once: the window thread is free.
  Wait->btClose->Click();
  EXPECT_FALSE(Wait->btClose->GetEnabled());
  EXPECT_EQ(Wait->lbFinish->GetCaption(), Cp1251("Завершение поиска..."));
  ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
  EXPECT_TRUE(Main->GetEnabled());
  EXPECT_LT(Results().size(), size_t(kFiles));
  // Nothing found: the box says so.
  if (Results().empty()) {
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], Cp1251("Текст \"needle\" не найден!"));
  }
  // A folder that is gone searches nothing.
  Shown.clear();
  Main->FindInFiles(true, D() + "gone");
  ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
  EXPECT_TRUE(Results().empty());
  ASSERT_EQ(Shown.size(), 1u);
}

// With its pause, the wait window outlives the search: the activity bar stands full while
// it waits; only then does it go. Without one it goes as soon as the loop runs again. The
// main window takes no input until the wait window goes, and then it is the active one:
// were both to take input during the pause, the window manager's focus for the one (late
// on a busy machine) and the program's own request for the other could chase each other
// for ever, and the pause would never end.
TEST_F(SearchTest, TheWaitWindowStaysForItsPauseAfterTheSearch) {
  Make("tree/a.txt", "needle\n");
  Main->SearchState().SearchText = "needle";
  struct Row {
    const char* Name;
    int32_t PauseMs;
  };
  for (const Row R : {Row{"paused", 400}, Row{"no pause", 0}}) {
    SCOPED_TRACE(R.Name);
    Main->FindInFilesWindUpMs = R.PauseMs;
    Main->FindInFiles(true, D() + "tree");
    ASSERT_TRUE(Main->FindInFilesWaitWindow());
    const auto WaitIfAny = [&] { return dynamic_cast<TfmFindInFilesWait*>(Main->FindInFilesWaitWindow()); };
    // The search is over when the activity bar stands full (or the wait window went).
    ASSERT_TRUE(PumpUntil([&] {
      TfmFindInFilesWait* W = WaitIfAny();
      return !W || W->pbFindInFilesProgress->GetPosition() == W->pbFindInFilesProgress->GetMax();
    }));
    if (R.PauseMs > 0) {
      ASSERT_TRUE(WaitIfAny());
      EXPECT_FALSE(Main->GetEnabled());
      EXPECT_FALSE(IsWindowEnabled(Main->GetHandle()));
      EXPECT_EQ(GetActiveWindow(), WaitIfAny()->GetHandle());
    }
    ASSERT_TRUE(PumpUntil([&] { return !Main->FindInFilesRunning(); }));
    EXPECT_FALSE(Main->FindInFilesWaitWindow());
    EXPECT_TRUE(Main->GetEnabled());
    EXPECT_EQ(GetActiveWindow(), Main->GetHandle());
    EXPECT_EQ(Results().size(), 1u);
    EXPECT_TRUE(Shown.empty());
  }
}

TEST_F(SearchTest, QuickOpenStartsBesideTheDocumentAndOpensTheTypedName) {
  Make("q/other.txt", "o");
  Open("q/this.txt", "t");
  std::string Folder, Name;
  DialogAnswer = [&](TForm* F) {
    auto* D = dynamic_cast<TfmFastOpen*>(F);
    if (!D) return;
    Folder = D->edPath->GetText();
    Name = EditText(D->beFile);
    SetEditText(D->beFile, "other.txt");
    D->btOpen->Click();
  };
  Main->kdFastOpen->Execute();
  EXPECT_EQ(Folder, D() + "q/");
  EXPECT_EQ(Name, "this.txt");
  ASSERT_TRUE(Main->ActiveEditor());
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), D() + "q/other.txt");
}

TEST_F(SearchTest, ExternalPreviewHandsTheSavedFileToTheOpener) {
  std::vector<std::vector<std::string>> Started;
  klv::platform::SetProcessStarterForTests([&](const std::vector<std::string>& Argv, std::string*) {
    Started.push_back(Argv);
    return true;
  });
  TScopeExit NoStarter([] { klv::platform::SetProcessStarterForTests(nullptr); });
  Main->AppOptions.SaveForPreview = false;
  Main->AppOptions.ReplaceAddrs = false;
  Main->OpenDocument(false, "", 0, false, "");
  Main->kdPreviewInBrowser->Execute();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], Cp1251("Документ не сохранялся!"));
  EXPECT_TRUE(Started.empty());
  const std::string Path = Make("p.html", "<p>");
  Open("p.html", "<p>");
  Main->kdPreviewInBrowser->Execute();
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0].back(), *klv::platform::NativePath(Path));
}

}  // namespace
