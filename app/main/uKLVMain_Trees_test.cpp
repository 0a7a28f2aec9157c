// The main window's panel trees: the reference tree (built the first time its panel shows,
// once; inserting its items; the shared popup) and the code explorer's findings (open
// branches and the top row kept across a rebuild, a rebuild skipped once after the program
// clicked into a document, going to an entry, inserting it, the popup's rules, the missing
// file, the colours of missing files and other documents).
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/ManualsTree.h"
#include "app/document/uEditor.h"
#include "aids/RefKinds.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/main/TreesTestUtil.h"
#include "classlib/Actions.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace {

namespace test = klv::platform::test;
using klv::app::testutil::Pump;

std::vector<std::string> Trace;
std::vector<std::string> Messages;
int RecordMessage(const char* Text, const char*, UINT) {
  Messages.push_back(Text);
  return IDOK;
}

// 150 lines that call a function, each followed by the function: "$v7 = f7($v0);" on line
// 16, "function f7" on line 17.
std::string CallsAndFunctions() {
  std::string Text = "<?php\n";
  for (int I = 0; I < 150; ++I) {
    const std::string N = std::to_string(I);
    Text += "$v" + N + " = f" + N + "($v0);\nfunction f" + N + "($a) { return $a; }\n";
  }
  return Text;
}

class PanelTreesTest : public testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    Trace.clear();
    Messages.clear();
    SetAppTraceSink([](std::string_view Step) { Trace.emplace_back(Step); });
    test::SetMessageBoxAnswer(&RecordMessage);
  }
  void TearDown() override {
    Run.Free();
    SetAppTraceSink(nullptr);
    test::SetMessageBoxAnswer(nullptr);
    SetProgramFolderForTests("");
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // The program started with the code explorer's panel in front of the tabs it shares
  // (behind one, its tree is not kept current).
  TfmKLVMain* StartSeen() {
    TfmKLVMain* M = Run.Start();
    M->ShowDockPanel(M->dpCodeExplorer, 1);
    return M;
  }
  void PumpSome() {
    for (int I = 0; I < 5; ++I) Pump();
  }
  // The code explorer's node beginning with NAME (a function's node begins with its name),
  // its category opened as a user looking for it would (a closed one holds no nodes).
  TkdTreeListNode* ShownNode(const char* Name) const {
    TkdTreeList* Tree = Main->tlCodeExplorer;
    for (int32_t I = 0; I < Tree->GetCount(); ++I) Tree->GetItem(I)->SetExpanded(true);
    TkdTreeListNode* Found = nullptr;
    Tree->ForEachNode([&](TkdTreeListNode* N) {
      if (!Found && N->GetString(0).rfind(Name, 0) == 0) Found = N;
    });
    return Found;
  }
  bool Shown(const char* Name) const { return ShownNode(Name) != nullptr; }
  // Serves the window until such a node shows (about two seconds at most).
  bool WaitFor(const char* Name) {
    for (int I = 0; I < 400 && !Shown(Name); ++I) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Shown(Name);
  }
  // The program started with CallsAndFunctions open, its tree of the categories alone (as a
  // big document's is) taken.
  void OpenCategoriesAlone() {
    Main = StartSeen();
    Main->CodeExplorerThread->SetEntriesLaterFrom(100);
    Main->OpenDocument(false, WriteFile("page.php", CallsAndFunctions()), 0, true, "");
    ASSERT_TRUE(SettleAfter(0));
    ASSERT_TRUE(Main->CodeExplorerModel.WaitsForEntries());
  }
  // Serves the window until it took a model after the After-th and the worker is idle.
  bool SettleAfter(int32_t After) {
    for (int I = 0; I < 800 && !(Main->CodeExplorerTakes > After && Main->CodeExplorerThread->Idle()); ++I) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PumpSome();
    return Main->CodeExplorerTakes > After;
  }
  int32_t Builds() const { return int32_t(std::count(Trace.begin(), Trace.end(), "BuildManualsTree")); }
  TkdTreeListNode* FindNode(TkdTreeList* Tree, const std::string& Caption) {
    TkdTreeListNode* Found = nullptr;
    Tree->ForEachNode([&](TkdTreeListNode* N) {
      if (!Found && N->GetString(0) == Caption) Found = N;
    });
    return Found;
  }
  void SelectOnly(TkdTreeList* Tree, std::initializer_list<TkdTreeListNode*> Nodes) {
    Tree->ClearSelection();
    for (TkdTreeListNode* N : Nodes) N->SetSelected(true);
  }
  // The reference tree, shown and built.
  void ShowManuals() {
    Main->ShowDockPanel(Main->dpManuals, 1);
    PumpSome();
    ASSERT_NE(Main->ManualsTree, nullptr);
  }
  std::string DocumentText() { return klv::app::testutil::ActiveDocumentText(Main); }
  int32_t CaretLine() { return klv::app::testutil::ActiveCaretLine(Main); }
  int32_t CaretChar() { return klv::app::testutil::ActiveCaretChar(Main); }
  std::string ActiveKey() { return Main->TreesActiveDocumentKey(); }
  std::vector<std::string> Names(const std::vector<TAction*>& Actions) {
    std::vector<std::string> Out;
    for (TAction* A : Actions) Out.push_back(A->GetName());
    return Out;
  }
  // The explorer's tree from given findings, with the worker stopped so that only these show.
  void StopWorker() {
    Main->CodeExplorerThread->ShutDown();
    Main->CodeExplorerThread.reset();
  }
  void Rebuild(const std::vector<TCodeExplRec>& Entries, const std::string& Key, bool CollapseCats = false) {
    std::atomic<bool> Stopping{false};
    Main->RebuildTree(Entries, Key, CollapseCats, Stopping);
  }
  std::string WriteFile(const std::string& Name, const std::string& Text) {
    const std::string Path = Files.Path() + "/" + Name;
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
  }

  klv::testing::PrivateRegistry Registry{"trees-reg"};
  klv::testing::TempFolder Program{"trees-prog"};
  klv::testing::TempFolder Files{"trees-files"};
  klv::app::testutil::TMainWindowRun Run;
  TfmKLVMain* Main = nullptr;
};

TCodeExplRec Entry(const std::string& Category, const std::string& Name, int32_t Line, int32_t Column,
                   const std::string& File, const std::string& Additional = "", const std::string& ClassName = "") {
  TCodeExplRec E;
  E.Category = Category;
  E.Name = Name;
  E.Line = Line;
  E.Column = Column;
  E.FileName = File;
  E.Additional = Additional;
  E.ClassName = ClassName;
  return E;
}

// Enough variables to scroll the tree, and one function "f".
std::vector<TCodeExplRec> VariablesAndAFunction(const std::string& Key) {
  std::vector<TCodeExplRec> Entries;
  for (int I = 0; I < 120; ++I)
    Entries.push_back(Entry(klv::aids::CatVariables(), "$v" + std::to_string(1000 + I), I + 1, 1, Key));
  Entries.push_back(Entry(klv::aids::CatFunctions(), "f", 2, 1, Key));
  return Entries;
}

// ---------------------------------------------------------------------------------------
// The reference tree.

TEST_F(PanelTreesTest, TheReferenceTreeWaitsForItsPanelAndIsBuiltOnceWhenItFirstShows) {
  Main = StartSeen();
  ASSERT_NE(Main->tlManuals, nullptr);
  EXPECT_EQ(Main->tlManuals->GetParent()->GetName(), "dpManuals");
  EXPECT_EQ(Main->tlCodeExplorer->GetParent()->GetName(), "dpCodeExplorer");
  // The first start hides the panel: nothing is built.
  EXPECT_FALSE(klv::app::testutil::ManualsPanelVisible(Main));
  PumpSome();
  EXPECT_EQ(Main->ManualsTree, nullptr);
  EXPECT_EQ(Main->tlManuals->GetCount(), 0);
  EXPECT_EQ(Builds(), 0);

  ShowManuals();
  EXPECT_EQ(Builds(), 1);
  ASSERT_EQ(Main->tlManuals->GetCount(), int32_t(Main->ManualsTree->Roots.size()));
  ASSERT_EQ(Main->tlManuals->GetCount(), 11);
  // Sorted by caption.
  for (int32_t I = 1; I < Main->tlManuals->GetCount(); ++I)
    EXPECT_LE(AnsiCompareText(Main->tlManuals->GetItem(I - 1)->GetString(0), Main->tlManuals->GetItem(I)->GetString(0)),
              0);
  EXPECT_NE(FindNode(Main->tlManuals, "strlen()"), nullptr);

  // Hidden and shown again: the same nodes, no second build.
  TkdTreeListNode* First = Main->tlManuals->GetItem(0);
  Main->ShowDockPanel(Main->dpManuals, 0);
  PumpSome();
  Main->ShowDockPanel(Main->dpManuals, 1);
  PumpSome();
  EXPECT_EQ(Builds(), 1);
  EXPECT_EQ(Main->tlManuals->GetItem(0), First);
}

TEST_F(PanelTreesTest, APanelShownByTheStoredLayoutIsFilledAfterTheWindowFirstShows) {
  Main = Run.Start();
  ShowManuals();
  Run.Stop();  // the layout is stored with the panel shown
  Trace.clear();
  Main = Run.Start();
  PumpSome();
  ASSERT_NE(Main->ManualsTree, nullptr);
  EXPECT_EQ(Builds(), 1);
  const auto Shown = std::find(Trace.begin(), Trace.end(), "FormShow.StartupComplete");
  const auto Built = std::find(Trace.begin(), Trace.end(), "BuildManualsTree");
  EXPECT_LT(Shown, Built) << "the window is usable before the tree is built";
  EXPECT_EQ(Main->tlManuals->GetCount(), 11);
}

TEST_F(PanelTreesTest, ADoubleClickOrCtrlEnterInsertsTheItemIntoTheActiveDocument) {
  Main = StartSeen();
  ShowManuals();
  ASSERT_FALSE(ActiveKey().empty());
  TkdTreeListNode* Strlen = FindNode(Main->tlManuals, "strlen()");
  ASSERT_NE(Strlen, nullptr);
  SelectOnly(Main->tlManuals, {Strlen});
  Main->tlManualsDblClick(Main->tlManuals);
  EXPECT_EQ(DocumentText(), "strlen()");
  EXPECT_EQ(CaretChar(), 8) << "the caret goes between the brackets";

  TkdTreeListNode* Table = FindNode(Main->tlManuals, "<table>");
  ASSERT_NE(Table, nullptr);
  SelectOnly(Main->tlManuals, {Table});
  uint16_t Key = VK_RETURN;
  Main->tlManualsKeyDown(Main->tlManuals, Key, TShiftState{});
  EXPECT_EQ(DocumentText(), "strlen()") << "Enter alone describes, it inserts nothing";
  Key = VK_RETURN;
  Main->tlManualsKeyDown(Main->tlManuals, Key, TShiftState{ssCtrl});
  EXPECT_EQ(DocumentText(), "strlen(<table>)");

  // A group, or two items, insert nothing.
  SelectOnly(Main->tlManuals, {FindNode(Main->tlManuals, "PHP")});
  Main->tlManualsDblClick(Main->tlManuals);
  SelectOnly(Main->tlManuals, {Strlen, Strlen->GetNextSibling()});
  ASSERT_EQ(Main->tlManuals->GetSelectedCount(), 2);
  Main->tlManualsDblClick(Main->tlManuals);
  EXPECT_EQ(DocumentText(), "strlen(<table>)");
}

TEST_F(PanelTreesTest, AnEntryDroppedFromAPanelTreeOnTheDocumentGoesInAsADoubleClickPutsIt) {
  Main = StartSeen();
  ShowManuals();
  TfmEditor* Editor = Main->ActiveEditor();
  ASSERT_NE(Editor, nullptr);
  TkdTreeListNode* Strlen = FindNode(Main->tlManuals, "strlen()");
  ASSERT_NE(Strlen, nullptr);
  SelectOnly(Main->tlManuals, {Strlen});
  bool Accept = false;
  Editor->seEditor->DragOver(Main->tlManuals, 40, 5, dsDragMove, Accept);
  EXPECT_TRUE(Accept) << "the reference tree's drag is taken";
  Editor->seEditor->DragDrop(Main->tlManuals, 40, 5);
  EXPECT_EQ(DocumentText(), "strlen()");
  EXPECT_EQ(CaretChar(), 8) << "as a double click: the caret between the brackets";

  // The code explorer's drag is taken too; any other is refused and drops nothing.
  Accept = false;
  Editor->seEditor->DragOver(Main->tlCodeExplorer, 40, 5, dsDragMove, Accept);
  EXPECT_TRUE(Accept);
  Accept = true;
  Editor->seEditor->DragOver(Main->lbFindInFiles, 40, 5, dsDragMove, Accept);
  EXPECT_FALSE(Accept);
  Editor->seEditor->DragDrop(Main->lbFindInFiles, 40, 5);
  EXPECT_EQ(DocumentText(), "strlen()");
}

TEST_F(PanelTreesTest, ARightClickOnTheReferenceHidesTheExplorerCommandsAndThePopupActsOnThatTree) {
  Main = StartSeen();
  ShowManuals();
  std::vector<std::string> Shown;
  Main->PopupManualMenu = [&](const std::vector<TAction*>& Items) { Shown = Names(Items); };
  Main->tlManualsMouseDown(Main->tlManuals, mbRight, TShiftState{}, 5, 5);
  EXPECT_EQ(Main->PopupTree, Main->tlManuals);
  EXPECT_EQ(Shown, (std::vector<std::string>{"kdExpandManual", "kdCollapseManual", "kdInsFromManual"}));

  Main->kdExpandManual->Execute();
  EXPECT_TRUE(Main->tlManuals->GetItem(0)->GetExpanded());
  EXPECT_TRUE(FindNode(Main->tlManuals, "PHP")->GetItem(0)->GetExpanded()) << "every level";
  Main->kdCollapseManual->Execute();
  EXPECT_FALSE(Main->tlManuals->GetItem(0)->GetExpanded());

  SelectOnly(Main->tlManuals, {FindNode(Main->tlManuals, "strlen()")});
  Main->kdInsFromManual->Execute();
  EXPECT_EQ(DocumentText(), "strlen()");
}

TEST_F(PanelTreesTest, TheReferenceWindowAndTheLegendAreCommandsOfTheMainWindow) {
  Main = StartSeen();
  EXPECT_EQ(Main->kdShowManuals->GetCaption(), Cp1251("Справо&чники..."));
  EXPECT_EQ(Main->kdLegend->GetCaption(), Cp1251("&Легенда..."));
  EXPECT_EQ(Main->FindComponent("kdShowManuals"), Main->kdShowManuals);
  EXPECT_EQ(Main->FindComponent("kdLegend"), Main->kdLegend);
}

// ---------------------------------------------------------------------------------------
// The code explorer.

TEST_F(PanelTreesTest, TheWorkersFindingsReachTheExplorersTree) {
  Main = StartSeen();
  const std::string Php = WriteFile("page.php", "<?php\nfunction greet($name) { return $name; }\n?>\n");
  Main->OpenDocument(false, Php, 0, true, "");
  // The scan runs on its worker; its findings reach the tree in its synchronized call.
  for (int I = 0; I < 400 && Main->tlCodeExplorer->GetCount() == 0; ++I) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WaitFor("greet"));
  TkdTreeListNode* Greet = ShownNode("greet");
  EXPECT_EQ(Greet->GetString(1), "2") << "its line, a hidden value";
  EXPECT_EQ(Greet->GetString(4), Php) << "the document it was found in";
}

TEST_F(PanelTreesTest, ActivatingAnotherDocumentScansItWithoutAKeyPressed) {
  Main = StartSeen();
  const std::string A = WriteFile("a.php", "<?php\nfunction greet($name) { return $name; }\n?>\n");
  const std::string B = WriteFile("b.php", "<?php\nfunction shout($text) { return $text; }\n?>\n");
  Main->OpenDocument(false, A, 0, true, "");
  Main->OpenDocument(false, B, 0, true, "");
  ASSERT_TRUE(WaitFor("shout")) << "the document opened last is scanned";
  Main->ActivateEditor(A, false);
  EXPECT_TRUE(WaitFor("greet")) << "the document brought to the front is scanned";
  EXPECT_FALSE(Shown("shout"));
}

TEST_F(PanelTreesTest, AFileHandedOverAfterAJumpIntoAnotherShowsItsOwnFindings) {
  Main = StartSeen();
  const std::string Php = WriteFile("a.php", "<?php\nfunction greet($name) { return $name; }\n?>\n");
  const std::string Html =
      WriteFile("b.html", "<html><!-- function commented() {} -->\n<script>function shown() {}</script></html>\n");
  Main->OpenDocument(false, Php, 0, true, "");
  ASSERT_TRUE(WaitFor("greet"));
  // A jump to an entry puts off the next refresh of the document jumped into; the file
  // handed over next is another document and shows its own findings.
  Main->GoToExplorerEntry(2, Php, 1);
  ASSERT_TRUE(Main->SkipCodeExplorerRefresh);
  Main->OpenDocument(false, Html, 0, true, "");
  EXPECT_TRUE(WaitFor("shown")) << "the HTML file's own function";
  EXPECT_FALSE(Shown("greet")) << "not the PHP file's";
  EXPECT_FALSE(Shown("commented")) << "a commented-out function is no entry";
}

TEST_F(PanelTreesTest, AHiddenExplorerScansNothingUntilItShows) {
  Main = StartSeen();
  Main->ShowDockPanel(Main->dpCodeExplorer, 0);
  PumpSome();
  const int32_t Scans = Main->CodeExplorerThread->ScanCount();
  const std::string Php = WriteFile("a.php", "<?php\nfunction greet($name) { return $name; }\n?>\n");
  Main->OpenDocument(false, Php, 0, true, "");
  for (int I = 0; I < 200 && !(Main->CodeExplorerThread->Idle() && Main->CodeExplorerScanPutOff); ++I) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(Main->CodeExplorerScanPutOff);
  EXPECT_EQ(Main->CodeExplorerThread->ScanCount(), Scans) << "no scan while hidden";
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  EXPECT_TRUE(WaitFor("greet")) << "scanned once shown";
  EXPECT_GT(Main->CodeExplorerThread->ScanCount(), Scans);
}

// Out of sight (its panel closed, or behind another tab of its container) the explorer
// scans nothing per edit; what reads its findings (completion, a Ctrl+link) asks for them
// and gets those of the text as it is now, after which the edits are put off again; and
// the panel brought to the front shows them.
TEST_F(PanelTreesTest, AnUnseenExplorerScansOnlyWhenItsFindingsAreRead) {
  struct TCase {
    const char* Name;
    std::function<void(TfmKLVMain*)> Hide;
  };
  const TCase Cases[] = {
      {"closed", [](TfmKLVMain* M) { M->ShowDockPanel(M->dpCodeExplorer, 0); }},
      {"behind a tab",
       [](TfmKLVMain* M) {
         M->ShowDockPanel(M->dpCodeExplorer, 1);
         M->ShowDockPanel(M->dpFilesList, 1);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Main = StartSeen();
    C.Hide(Main);
    PumpSome();
    ASSERT_FALSE(Main->CodeExplorerSeen());
    const auto Idle = [&] {
      PumpSome();
      for (int I = 0; I < 400 && !Main->CodeExplorerThread->Idle(); ++I) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      PumpSome();
      return Main->CodeExplorerThread->Idle();
    };
    const auto Knows = [&](const std::string& Name) {
      std::string Category, File, Additional;
      int32_t Line = 0, Column = 0;
      return Main->CodeExplorerModel.FindCodeExplorerEntry(Name + "()", Category, File, Additional, Line, Column) ||
             Main->CodeExplorerModel.FindCodeExplorerEntry(Name, Category, File, Additional, Line, Column);
    };
    Main->OpenDocument(false, WriteFile("a.php", "<?php\nfunction greet($name) { return $name; }\n"), 0, true, "");
    ASSERT_TRUE(Idle());
    const int32_t Scans = Main->CodeExplorerThread->ScanCount();
    TKlvEdit* Editor = Main->ActiveEditor()->seEditor;
    Editor->SetFocus();
    Editor->SetCaretXY(BufferCoord(1, 3));
    Editor->SetSelText("function added() { return 1; }");
    for (int I = 0; I < 3; ++I) {
      test::KeyPress(VK_RETURN);
      ASSERT_TRUE(Idle());
    }
    EXPECT_EQ(Main->CodeExplorerThread->ScanCount(), Scans) << "no scan for the edits while unseen";
    EXPECT_FALSE(Knows("added"));

    // Completion and the Ctrl+links ask here before they read the findings, and read them
    // as soon as it returns.
    Main->RequestExplorerEntries();
    EXPECT_TRUE(Knows("added")) << "the findings of the text as it is now";
    EXPECT_TRUE(Knows("greet"));
    EXPECT_TRUE(Main->CodeExplorerThread->Idle());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Main->CodeExplorerThread->ScanCount(), Scans + 1);
    EXPECT_FALSE(Main->CodeExplorerSeen());

    Editor->SetSelText("function later() { return 2; }");
    test::KeyPress(VK_RETURN);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Main->CodeExplorerThread->ScanCount(), Scans + 1) << "edits after the asked scan wait again";

    Main->ShowDockPanel(Main->dpCodeExplorer, 1);
    EXPECT_TRUE(WaitFor("later")) << "the panel brought to the front shows the findings";
    EXPECT_TRUE(Shown("added"));
    Run.Free();
    Main = nullptr;
    test::ResetThreadWindows();
    test::PumpMessages();
  }
}

TEST_F(PanelTreesTest, OpenBranchesAndTheTopRowSurviveARebuild) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  std::vector<TCodeExplRec> Entries = VariablesAndAFunction(Key);
  Rebuild(Entries, Key);
  TkdTreeListNode* Functions = FindNode(Main->tlCodeExplorer, klv::aids::CatFunctions());
  ASSERT_NE(Functions, nullptr);
  EXPECT_TRUE(Functions->GetExpanded()) << "new categories open while CollapseCats is off";
  Functions->SetExpanded(false);
  Main->tlCodeExplorer->SetTopIndex(40);
  const int32_t Top = Main->tlCodeExplorer->GetTopIndex();
  ASSERT_GT(Top, 0);

  Entries.push_back(Entry(klv::aids::CatClasses(), "Cls", 5, 1, Key));
  Rebuild(Entries, Key);
  EXPECT_FALSE(FindNode(Main->tlCodeExplorer, klv::aids::CatFunctions())->GetExpanded()) << "closed by the user";
  EXPECT_TRUE(FindNode(Main->tlCodeExplorer, klv::aids::CatVariables())->GetExpanded());
  EXPECT_TRUE(FindNode(Main->tlCodeExplorer, klv::aids::CatClasses())->GetExpanded());
  EXPECT_EQ(Main->tlCodeExplorer->GetTopIndex(), Top);

  // With CollapseCats a category never seen starts closed; the others keep their state.
  Entries.push_back(Entry(klv::aids::CatAddresses(), "http://a.example", 6, 1, Key));
  Rebuild(Entries, Key, true);
  EXPECT_FALSE(FindNode(Main->tlCodeExplorer, klv::aids::CatAddresses())->GetExpanded());
  EXPECT_TRUE(FindNode(Main->tlCodeExplorer, klv::aids::CatVariables())->GetExpanded());
  // Categories sort by caption.
  std::vector<std::string> Roots;
  for (int32_t I = 0; I < Main->tlCodeExplorer->GetCount(); ++I)
    Roots.push_back(Main->tlCodeExplorer->GetItem(I)->GetString(0));
  EXPECT_EQ(Roots,
            (std::vector<std::string>{Cp1251("Адреса"), Cp1251("Классы"), Cp1251("Переменные"), Cp1251("Функции")}));
}

// A Ctrl held over the text looks words up in the tree shown: a big tree's are found at the
// first lookup once it is taken, with no table of words made first (in any case of letters).
TEST_F(PanelTreesTest, ABigTreesWordsAreFoundAtTheFirstLookupOnceItIsTaken) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "big.php";
  std::vector<TCodeExplRec> Entries;
  const size_t Count = 200000;
  for (size_t I = 0; I < Count; ++I)
    Entries.push_back(Entry(klv::aids::CatVariables(), "$w" + std::to_string(I), int32_t(I + 1), 1, Key));
  Rebuild(Entries, Key);
  std::string Category, File, Additional;
  int32_t Line = 0, Column = 0;
  ASSERT_TRUE(Main->CodeExplorerModel.FindCodeExplorerEntry("$w7", Category, File, Additional, Line, Column));
  EXPECT_EQ(Line, 8);
  ASSERT_TRUE(Main->CodeExplorerModel.FindCodeExplorerEntry("$W199999", Category, File, Additional, Line, Column));
  EXPECT_EQ(Line, 200000);
  EXPECT_EQ(Category, klv::aids::CatVariables());
  EXPECT_FALSE(Main->CodeExplorerModel.FindCodeExplorerEntry("$w200000", Category, File, Additional, Line, Column));
}

TEST_F(PanelTreesTest, AHiddenExplorerWaitsEmptyAndIsFilledWithItsStatesWhenShownAgain) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  std::vector<TCodeExplRec> Entries = VariablesAndAFunction(Key);
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();
  Rebuild(Entries, Key);
  ASSERT_NE(FindNode(Main->tlCodeExplorer, "f"), nullptr);
  FindNode(Main->tlCodeExplorer, klv::aids::CatFunctions())->SetExpanded(false);
  Main->tlCodeExplorer->SetTopIndex(40);
  const int32_t Top = Main->tlCodeExplorer->GetTopIndex();
  ASSERT_GT(Top, 0);

  Main->ShowDockPanel(Main->dpCodeExplorer, 0);
  PumpSome();
  Entries.push_back(Entry(klv::aids::CatFunctions(), "g", 3, 1, Key));
  Rebuild(Entries, Key);
  EXPECT_EQ(Main->tlCodeExplorer->GetCount(), 0) << "no copy while hidden";
  std::string Category, File, Additional;
  int32_t Line = 0, Column = 0;
  EXPECT_TRUE(Main->CodeExplorerModel.FindCodeExplorerEntry("g", Category, File, Additional, Line, Column))
      << "the findings are there for links and completion all the same";
  // A second rebuild while hidden keeps what the user chose before the first.
  Rebuild(Entries, Key);

  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();
  EXPECT_FALSE(FindNode(Main->tlCodeExplorer, klv::aids::CatFunctions())->GetExpanded()) << "closed by the user";
  EXPECT_TRUE(FindNode(Main->tlCodeExplorer, klv::aids::CatVariables())->GetExpanded());
  EXPECT_EQ(Main->tlCodeExplorer->GetTopIndex(), Top);
  FindNode(Main->tlCodeExplorer, klv::aids::CatFunctions())->SetExpanded(true);
  EXPECT_NE(FindNode(Main->tlCodeExplorer, "g"), nullptr) << "the new entry, once its category opens";
}

// Every node of the tree in order, with its depth, texts, kind and open state.
std::vector<std::string> TreeRows(TkdTreeList* Tree) {
  std::vector<std::string> Rows;
  Tree->ForEachNode([&](TkdTreeListNode* N) {
    std::string Row =
        std::to_string(N->GetLevel()) + "|" + std::to_string(N->GetStateIndex()) + "|" + (N->GetExpanded() ? "+" : "-");
    for (int32_t V = 0; V < 5; ++V) Row += "|" + N->GetString(V);
    Rows.push_back(std::move(Row));
  });
  return Rows;
}

// Two documents' findings: variables, functions, classes with members, files.
std::vector<TCodeExplRec> MixedFindings(const std::string& Key, int32_t Count) {
  std::vector<TCodeExplRec> Entries = VariablesAndAFunction(Key);
  for (int32_t I = 0; I < Count; ++I) {
    const std::string N = std::to_string(I);
    Entries.push_back(Entry(klv::aids::CatClasses(), "C" + N, I + 1, 1, Key));
    Entries.push_back(Entry(klv::aids::CatFunctions(), "m" + N, I + 2, 3, Key, "function m()", "C" + N));
    Entries.push_back(Entry(klv::aids::CatFunctions(), "g" + N, I + 3, 1, I % 2 ? Key : "/x/lib.php"));
    Entries.push_back(Entry(klv::aids::CatFiles(), "f" + N + ".php", I + 4, 9, Key, ""));
  }
  return Entries;
}

// A new model patches the shown tree: whatever changed, the tree ends as a copy made anew
// from the same start would leave it (nodes, order, kinds, open states, top row).
TEST_F(PanelTreesTest, APatchedTreeEndsAsACopyMadeAnew) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  const std::vector<TCodeExplRec> Base = MixedFindings(Key, 30);
  struct TRow {
    const char* Name;
    std::function<std::vector<TCodeExplRec>()> Next;
  };
  const TRow Rows[] = {
      {"the same findings", [&] { return Base; }},
      {"one added at the end",
       [&] {
         auto E = Base;
         E.push_back(Entry(klv::aids::CatVariables(), "$zz", 900, 1, Key));
         return E;
       }},
      {"one added in the middle of its level",
       [&] {
         auto E = Base;
         E.push_back(Entry(klv::aids::CatFunctions(), "g15a", 901, 1, Key));
         return E;
       }},
      {"a class and its member gone",
       [&] {
         auto E = Base;
         E.erase(std::remove_if(E.begin(), E.end(),
                                [](const TCodeExplRec& R) { return R.Name == "C7" || R.ClassName == "C7"; }),
                 E.end());
         return E;
       }},
      {"every line moved down",
       [&] {
         auto E = Base;
         for (auto& R : E) ++R.Line;
         return E;
       }},
      {"a name's letter case changed",
       [&] {
         auto E = Base;
         for (auto& R : E)
           if (R.Name == "g3") R.Name = "G3";
         return E;
       }},
      {"a category emptied",
       [&] {
         auto E = Base;
         E.erase(std::remove_if(E.begin(), E.end(),
                                [](const TCodeExplRec& R) { return R.Category == klv::aids::CatFiles(); }),
                 E.end());
         return E;
       }},
  };
  TkdTreeList* Tree = Main->tlCodeExplorer;
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();
  Main->CodeExplorerFillSlice = INT32_MAX;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::vector<std::vector<std::string>> Ends;
    for (const size_t Limit : {size_t(0), size_t(250000)}) {
      Main->CodeExplorerPatchLimit = 0;
      Rebuild(Base, Key);
      Tree->GetItem(0)->SetExpanded(true);
      FindNode(Tree, klv::aids::CatFunctions())->SetExpanded(false);
      Tree->SetTopIndex(12);
      Main->CodeExplorerPatchLimit = Limit;
      Rebuild(R.Next(), Key);
      PumpSome();
      std::vector<std::string> Rows = TreeRows(Tree);
      Rows.push_back("top " + std::to_string(Tree->GetTopIndex()));
      Ends.push_back(std::move(Rows));
    }
    EXPECT_EQ(Ends[1], Ends[0]);
  }
}

// A line break typed at the top moves the place of every entry after it: the worker moves
// the shown nodes a few per synchronized call (the window serving its messages between
// them) before the takeover patches the rest, and the tree ends as the same text's tree
// built whole and copied anew shows it: every row's texts (lines and offsets among them),
// kind and open state, an open entry's line nodes too.
TEST_F(PanelTreesTest, ALineBreakAtTheTopMovesTheShownEntriesAsAWholeBuildShowsThem) {
  Main = StartSeen();
  const std::string Text = CallsAndFunctions();
  Main->OpenDocument(false, WriteFile("page.php", Text), 0, true, "");
  ASSERT_TRUE(WaitFor("f149"));
  TkdTreeList* Tree = Main->tlCodeExplorer;
  TkdTreeListNode* V0 = FindNode(Tree, "$v0");
  ASSERT_NE(V0, nullptr);
  V0->SetExpanded(true);
  Main->CodeExplorerThread->SetMoveSlice(7);
  const int32_t Steps = Main->CodeExplorerThread->MoveSteps(), Takes = Main->CodeExplorerTakes;
  Main->ActiveEditor()->seEditor->SetCaretXY(BufferCoord(1, 2));
  Main->ActiveEditor()->seEditor->SetFocus();
  test::KeyPress(VK_RETURN);
  ASSERT_TRUE(SettleAfter(Takes));
  // About 450 nodes, seven a step.
  EXPECT_GT(Main->CodeExplorerThread->MoveSteps() - Steps, 40);
  const std::vector<std::string> Patched = TreeRows(Tree);
  ASSERT_NE(ShownNode("f149"), nullptr);
  EXPECT_EQ(ShownNode("f149")->GetString(1), "302") << "its line moved down by one";
  // The same text scanned and built whole, copied anew.
  Main->CodeExplorerThread->SetWholeScans(true);
  Main->CodeExplorerPatchLimit = 0;
  const int32_t Before = Main->CodeExplorerTakes;
  Main->CodeExplorerThread->Wake();
  ASSERT_TRUE(SettleAfter(Before));
  EXPECT_EQ(Patched, TreeRows(Tree));
}

// A big model reaches the tree in slices: the tree stays in its update state meanwhile,
// a newer model or hiding the panel mid-copy drops the rest, and the tree ends as copies
// made at once would have left it (nodes, order, kinds, open states, top row).
TEST_F(PanelTreesTest, ABigModelIsCopiedInSlicesAndEndsAsACopyMadeAtOnce) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  const std::vector<TCodeExplRec> First = MixedFindings(Key, 30);
  std::vector<TCodeExplRec> Second = MixedFindings(Key, 40);
  Second.push_back(Entry(klv::aids::CatAddresses(), "http://a.example", 6, 1, Key));
  TkdTreeList* Tree = Main->tlCodeExplorer;
  const int32_t WholeSlice = Main->CodeExplorerFillSlice;

  struct TRow {
    const char* Name;
    bool CloseFirstRoot;  // the user closes the first category after the copy has begun
    bool Hide;            // the panel is hidden before the newer model and shown after it
    bool Newer;           // a newer model comes
  };
  const TRow Rows[] = {
      {"one model", false, false, false},
      {"a newer model mid-copy", false, false, true},
      {"a category closed mid-copy, then a newer model", true, false, true},
      {"hidden mid-copy, a newer model, shown again", false, true, true},
  };
  // What happens once the first model's copy has begun.
  auto Then = [&](const TRow& R) {
    if (R.CloseFirstRoot) Tree->GetItem(0)->SetExpanded(false);
    if (R.Hide) {
      Main->ShowDockPanel(Main->dpCodeExplorer, 0);
      PumpSome();
    }
    if (R.Newer) Rebuild(Second, Key, true);
    if (R.Hide) {
      EXPECT_EQ(Tree->GetCount(), 0) << "no copy while hidden";
      EXPECT_FALSE(Tree->IsUpdating()) << "the dropped copy closed its update";
      Main->ShowDockPanel(Main->dpCodeExplorer, 1);
      PumpSome();
    }
  };
  auto Finish = [&] {
    for (int I = 0; I < 5000 && (Main->CodeExplorerFilling || Tree->HasClearedNodes()); ++I) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !Main->CodeExplorerFilling && !Tree->HasClearedNodes();
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    Main->ShowDockPanel(Main->dpCodeExplorer, 1);
    PumpSome();
    // Copies made at once; a tree already shown is patched, and must end as a copy does.
    Main->CodeExplorerPatchLimit = 250000;
    Main->CodeExplorerFillSlice = WholeSlice;
    Rebuild(First, Key);
    Tree->GetItem(0)->SetExpanded(true);
    Tree->SetTopIndex(30);
    const int32_t Top = Tree->GetTopIndex();
    ASSERT_GT(Top, 0);
    const std::vector<std::string> Start = TreeRows(Tree);
    Rebuild(First, Key);
    Then(R);
    const std::vector<std::string> Want = TreeRows(Tree);
    ASSERT_GT(Want.size(), 200u);
    // Closing a branch above the top row moves the top there; mid-copy the rows are not
    // laid out yet and the copy gives back the top row it began with.
    const int32_t WantTop = R.CloseFirstRoot ? Top : Tree->GetTopIndex();

    // The same from the same start, in slices of seven nodes.
    Rebuild(First, Key);
    Tree->GetItem(0)->SetExpanded(true);
    Tree->SetTopIndex(Top);
    ASSERT_EQ(TreeRows(Tree), Start);
    Main->CodeExplorerPatchLimit = 0;  // copied anew, in slices
    Main->CodeExplorerFillSlice = 7;
    Rebuild(First, Key);
    ASSERT_TRUE(Main->CodeExplorerFilling);
    EXPECT_TRUE(Tree->IsUpdating());
    EXPECT_EQ(TreeRows(Tree).size(), 7u) << "one slice at once";
    EXPECT_TRUE(Tree->HasClearedNodes()) << "the replaced tree is freed in slices too";
    Pump();
    ASSERT_TRUE(Main->CodeExplorerFilling) << "still under way";
    Then(R);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Tree->GetUpdateCount(), 0);
    EXPECT_EQ(TreeRows(Tree), Want);
    EXPECT_EQ(Tree->GetTopIndex(), WantTop);

    // The tree's nodes are the model's: a state given in the tree reaches the next model.
    Main->CodeExplorerFillSlice = WholeSlice;
    FindNode(Tree, klv::aids::CatFunctions())->SetExpanded(false);
    Rebuild(First, Key);
    EXPECT_FALSE(FindNode(Tree, klv::aids::CatFunctions())->GetExpanded());
    FindNode(Tree, klv::aids::CatFunctions())->SetExpanded(true);
  }
}

// The rows a copy of the model would give with every branch open: each model node, before
// its children, in the model's order.
void ModelRows(const klv::aids::TExplorerNodes& Nodes, int32_t Level, std::vector<std::string>& Rows) {
  for (const auto& N : Nodes) {
    std::string Row = std::to_string(Level) + "|" + std::to_string(N->Kind) + "|" + (N->Children.empty() ? "-" : "+");
    for (int32_t V = 0; V < 5; ++V) Row += "|" + N->Value(V);
    Rows.push_back(std::move(Row));
    ModelRows(N->Children, Level + 1, Rows);
  }
}

// An entry's line nodes are made in the tree when it first opens (its button shows before):
// opened, the tree is the whole model; a closed entry has none. A rebuild keeps the states
// of the categories, the classes and the entries, as a copy made anew does, whether the
// tree is patched or copied.
TEST_F(PanelTreesTest, AnEntrysLineNodesAreMadeWhenItOpens) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  const std::vector<TCodeExplRec> Findings = MixedFindings(Key, 12);
  TkdTreeList* Tree = Main->tlCodeExplorer;
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();
  for (const size_t Limit : {size_t(0), size_t(250000)}) {
    SCOPED_TRACE(Limit ? "patched" : "copied anew");
    Main->CodeExplorerPatchLimit = 0;
    Rebuild(Findings, Key);
    TkdTreeListNode* G = FindNode(Tree, "g3");
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->GetCount(), 0) << "no line node while closed";
    EXPECT_TRUE(G->GetHasChildren()) << "its button shows";
    G->SetExpanded(true);
    ASSERT_EQ(G->GetCount(), 1);
    EXPECT_EQ(G->GetItem(0)->GetStateIndex(), rkExplLine);
    EXPECT_EQ(G->GetItem(0)->GetString(1), "6");
    EXPECT_TRUE(G->GetExpanded());
    // Every branch open: the tree is the model, node for node.
    Tree->FullExpand();
    std::vector<std::string> Want;
    ModelRows(Main->CodeExplorerModel.Roots(), 0, Want);
    EXPECT_EQ(TreeRows(Tree), Want);
    // Closed again and rebuilt: what was open stays open, what was closed stays closed.
    FindNode(Tree, klv::aids::CatFunctions())->SetExpanded(false);
    FindNode(Tree, "C3")->SetExpanded(false);
    Main->CodeExplorerPatchLimit = Limit;
    Rebuild(Findings, Key);
    PumpSome();
    EXPECT_FALSE(FindNode(Tree, klv::aids::CatFunctions())->GetExpanded());
    EXPECT_FALSE(FindNode(Tree, "C3")->GetExpanded()) << "a class closed stays closed";
    EXPECT_TRUE(FindNode(Tree, "C4")->GetExpanded()) << "and one open stays open";
    EXPECT_EQ(FindNode(Tree, klv::aids::CatFunctions())->GetCount(), 0) << "a closed category's entries wait";
    EXPECT_TRUE(FindNode(Tree, klv::aids::CatFunctions())->GetHasChildren()) << "behind its button";
    const std::vector<std::string> After = TreeRows(Tree);
    Main->CodeExplorerPatchLimit = 0;
    Rebuild(Findings, Key);
    EXPECT_EQ(TreeRows(Tree), After) << "as a copy made anew";
    FindNode(Tree, klv::aids::CatFunctions())->SetExpanded(true);
    G = FindNode(Tree, "g3");
    ASSERT_NE(G, nullptr);
    EXPECT_TRUE(G->GetExpanded()) << "an entry opened stays open";
    EXPECT_EQ(G->GetCount(), 1) << "with its line node";
    FindNode(Tree, "C3")->SetExpanded(true);
    // The next round starts from the entry closed.
    G->SetExpanded(false);
  }
}

// The rows a copy of the model shows by its open states: each model node, before its
// children when it is open, in the model's order.
void ModelShownRows(const klv::aids::TExplorerNodes& Nodes, int32_t Level, std::vector<std::string>& Rows) {
  for (const auto& N : Nodes) {
    N->MakeLineNodes();
    const bool Open = N->Expanded && !N->Children.empty();
    std::string Row = std::to_string(Level) + "|" + std::to_string(N->Kind) + "|" + (Open ? "+" : "-");
    for (int32_t V = 0; V < 5; ++V) Row += "|" + N->Value(V);
    Rows.push_back(std::move(Row));
    if (Open) ModelShownRows(N->Children, Level + 1, Rows);
  }
}

// The tree's rows as it shows them (its visible list), in the same form.
std::vector<std::string> ShownRows(TkdTreeList* Tree) {
  std::vector<std::string> Rows;
  for (int32_t I = 0; I < Tree->GetAbsoluteCount(); ++I) {
    TkdTreeListNode* N = Tree->GetAbsoluteNode(I);
    std::string Row =
        std::to_string(N->GetLevel()) + "|" + std::to_string(N->GetStateIndex()) + "|" + (N->GetExpanded() ? "+" : "-");
    for (int32_t V = 0; V < 5; ++V) Row += "|" + N->GetString(V);
    Rows.push_back(std::move(Row));
  }
  return Rows;
}

// A closed category holds no nodes of its entries (a big document's are millions): it
// shows its button, and opening it adds the first slice of them at once and the rest a slice
// at a time while the tree shows; each entry the user left open opens again with its line
// nodes. Expanding all adds them at once. Either way the tree then shows what the model holds.
TEST_F(PanelTreesTest, AClosedCategorysEntriesComeWhenItOpensASliceAtATime) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  std::vector<TCodeExplRec> Entries;
  for (int32_t I = 0; I < 3000; ++I) {
    const std::string N = std::to_string(I);
    Entries.push_back(Entry(klv::aids::CatClasses(), "C" + N, I + 1, 1, Key));
    Entries.push_back(Entry(klv::aids::CatFunctions(), "m" + N, I + 2, 3, Key, "function m()", "C" + N));
  }
  TkdTreeList* Tree = Main->tlCodeExplorer;
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();
  const auto Finish = [&] {
    for (int I = 0; I < 5000 && !Main->CodeExplorerFillLevels.empty(); ++I) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Main->CodeExplorerFillLevels.empty();
  };
  const auto Classes = [&] { return FindNode(Tree, klv::aids::CatClasses()); };
  const auto Shows = [&] {
    std::vector<std::string> Want;
    ModelShownRows(Main->CodeExplorerModel.Roots(), 0, Want);
    return ShownRows(Tree) == Want;
  };

  Rebuild(Entries, Key, true);
  PumpSome();
  ASSERT_NE(Classes(), nullptr);
  EXPECT_FALSE(Classes()->GetExpanded());
  EXPECT_EQ(Classes()->GetCount(), 0) << "no node of a closed category's entries";
  EXPECT_TRUE(Classes()->GetHasChildren()) << "its button shows";
  EXPECT_EQ(Tree->GetAbsoluteCount(), Tree->GetCount()) << "the categories alone";

  Main->CodeExplorerFillSlice = 500;
  Classes()->SetExpanded(true);
  EXPECT_EQ(Classes()->GetCount(), 500) << "the first slice at once";
  EXPECT_FALSE(Tree->IsUpdating()) << "the tree shows meanwhile";
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Classes()->GetCount(), 3000);
  EXPECT_TRUE(Shows());

  // A class of a later slice opened, the category closed, the tree rebuilt: the class comes
  // open again, with its member, in the slice that brings it.
  ASSERT_GT(Classes()->IndexOf(FindNode(Tree, "C2999")), 500);
  FindNode(Tree, "C2999")->SetExpanded(true);
  Classes()->SetExpanded(false);
  Rebuild(Entries, Key, true);
  PumpSome();
  EXPECT_EQ(Classes()->GetCount(), 0);
  Classes()->SetExpanded(true);
  ASSERT_TRUE(Finish());
  ASSERT_NE(FindNode(Tree, "C2999"), nullptr);
  EXPECT_TRUE(FindNode(Tree, "C2999")->GetExpanded());
  EXPECT_EQ(FindNode(Tree, "C2999")->GetCount(), 1) << "its member";
  EXPECT_TRUE(Shows());

  // Expanding all, from closed categories: every entry at once, each open.
  Classes()->SetExpanded(false);
  Rebuild(Entries, Key, true);
  PumpSome();
  Tree->FullExpand();
  EXPECT_TRUE(Main->CodeExplorerFillLevels.empty()) << "nothing left for later";
  EXPECT_EQ(Classes()->GetCount(), 3000);
  EXPECT_TRUE(Shows());
}

// A closed class's members are made in the tree when it first opens (its button shows
// before), however it opens: the tree then shows what a copy of the model shows by its
// open states, and a copy made anew gives the same rows.
TEST_F(PanelTreesTest, AClosedClassGainsItsMembersHoweverItOpens) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  std::vector<TCodeExplRec> Findings = MixedFindings(Key, 12);
  // A class of several members, one of them of two occurrences.
  for (const char* M : {"alpha", "beta", "gamma"})
    Findings.push_back(Entry(klv::aids::CatFunctions(), M, 40, 3, Key, "function x()", "C3"));
  Findings.push_back(Entry(klv::aids::CatFunctions(), "beta", 41, 3, Key, "function x()", "C3"));
  TkdTreeList* Tree = Main->tlCodeExplorer;
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();
  const auto ClickButton = [&](TkdTreeListNode* N) {
    const TRect R = Tree->GetNodeRect(N, true);
    const int32_t Y = (R.top + R.bottom) / 2;
    int32_t X = 0;
    while (X < 200 && Tree->GetHitInfo(TPoint{X, Y}).HitType != htButton) ++X;
    ASSERT_LT(X, 200) << "a button on the row";
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    klv::platform::test::AdvanceClock(GetDoubleClickTime() + 10);
    klv::platform::test::MouseClick(P.x, P.y);
    PumpSome();
  };
  const auto Focus = [&](TkdTreeListNode* N) {
    Tree->SetFocus();
    SelectOnly(Tree, {N});
    N->SetFocused(true);
  };
  struct TWay {
    const char* Name;
    std::function<void(TkdTreeListNode* Class)> Open;
  };
  const TWay Ways[] = {
      {"the program", [&](TkdTreeListNode* C) { C->SetExpanded(true); }},
      {"a click on its button", ClickButton},
      {"the key +",
       [&](TkdTreeListNode* C) {
         Focus(C);
         SendMessage(Tree->GetHandle(), WM_CHAR, '+', 0);
       }},
      {"the key Right",
       [&](TkdTreeListNode* C) {
         Focus(C);
         SendMessage(Tree->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
       }},
      {"the key * (its members opened too)",
       [&](TkdTreeListNode* C) {
         Focus(C);
         SendMessage(Tree->GetHandle(), WM_CHAR, '*', 0);
       }},
      {"expand all from the popup",
       [&](TkdTreeListNode*) {
         Main->PopupTree = Tree;
         Main->kdExpandManualClick(nullptr);
       }},
      {"opened, then a patch that keeps it open",
       [&](TkdTreeListNode* C) {
         C->SetExpanded(true);
         Main->CodeExplorerPatchLimit = 250000;
         Rebuild(Findings, Key);
       }},
      {"opened, then a copy that keeps it open",
       [&](TkdTreeListNode* C) {
         C->SetExpanded(true);
         Main->CodeExplorerPatchLimit = 0;
         Rebuild(Findings, Key);
       }},
  };
  for (const TWay& W : Ways) {
    SCOPED_TRACE(W.Name);
    Main->CodeExplorerPatchLimit = 0;
    Rebuild(Findings, Key);
    Tree->FullCollapse();
    FindNode(Tree, klv::aids::CatClasses())->SetExpanded(true);
    Main->CodeExplorerPatchLimit = 0;
    Rebuild(Findings, Key);
    TkdTreeListNode* C = FindNode(Tree, "C3");
    ASSERT_NE(C, nullptr);
    ASSERT_FALSE(C->GetExpanded());
    EXPECT_EQ(C->GetCount(), 0) << "no member while closed";
    EXPECT_TRUE(C->GetHasChildren()) << "its button shows";
    Tree->SetTopIndex(0);
    W.Open(C);
    C = FindNode(Tree, "C3");
    ASSERT_NE(C, nullptr);
    EXPECT_TRUE(C->GetExpanded());
    EXPECT_EQ(C->GetCount(), 4);
    std::vector<std::string> Want;
    ModelShownRows(Main->CodeExplorerModel.Roots(), 0, Want);
    EXPECT_EQ(ShownRows(Tree), Want);
    // A copy made anew from these states shows the same (the entries it closes aside).
    Tree->FullCollapse();
    FindNode(Tree, klv::aids::CatClasses())->SetExpanded(true);
    FindNode(Tree, "C3")->SetExpanded(true);
    const std::vector<std::string> Shown = ShownRows(Tree);
    Main->CodeExplorerPatchLimit = 0;
    Rebuild(Findings, Key);
    EXPECT_EQ(ShownRows(Tree), Shown);
  }
  // A class that loses its members in a patch loses its button, as in a copy made anew.
  Main->CodeExplorerPatchLimit = 250000;
  Rebuild(Findings, Key);
  FindNode(Tree, "C4")->SetExpanded(false);
  std::vector<TCodeExplRec> Fewer = Findings;
  Fewer.erase(std::remove_if(Fewer.begin(), Fewer.end(), [](const TCodeExplRec& R) { return R.ClassName == "C4"; }),
              Fewer.end());
  Rebuild(Fewer, Key);
  ASSERT_NE(FindNode(Tree, "C4"), nullptr);
  EXPECT_FALSE(FindNode(Tree, "C4")->GetHasChildren());
  const std::vector<std::string> Patched = ShownRows(Tree);
  Main->CodeExplorerPatchLimit = 0;
  Rebuild(Fewer, Key);
  EXPECT_EQ(ShownRows(Tree), Patched);
  EXPECT_FALSE(FindNode(Tree, "C4")->GetHasChildren());
}

// An entry of many occurrences shows its first line nodes as it opens and gains the rest
// in the copy's slices, the tree shown (not in its update state) between them. Whatever
// comes between the slices (a close, a scroll, another entry opened, a newer model patched
// or copied, the panel hidden), the tree ends as it would had all its line nodes come at
// once (nodes, order, kinds, open states, top row).
TEST_F(PanelTreesTest, ABigEntrysLineNodesComeInSlicesAndEndAsIfMadeAtOnce) {
  Main = StartSeen();
  StopWorker();
  const std::string Key = "doc.php";
  std::vector<TCodeExplRec> Findings = MixedFindings(Key, 30);
  for (int32_t I = 0; I < 60; ++I) Findings.push_back(Entry(klv::aids::CatVariables(), "$many", 500 + I, 2, Key));
  for (int32_t I = 0; I < 20; ++I) Findings.push_back(Entry(klv::aids::CatVariables(), "$more", 700 + I, 3, Key));
  std::vector<TCodeExplRec> Newer = Findings;
  Newer.push_back(Entry(klv::aids::CatVariables(), "$many", 900, 1, Key));
  TkdTreeList* Tree = Main->tlCodeExplorer;
  const int32_t WholeSlice = Main->CodeExplorerFillSlice;
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  PumpSome();

  struct TRow {
    const char* Name;
    std::function<void()> Between;  // what comes once the entry has opened
  };
  const auto NewModel = [&](size_t PatchLimit) {
    return [&, PatchLimit] {
      Main->CodeExplorerPatchLimit = PatchLimit;
      Rebuild(Newer, Key);
    };
  };
  const TRow Rows[] = {
      {"left to finish", [] {}},
      {"closed", [&] { FindNode(Tree, "$many")->SetExpanded(false); }},
      {"scrolled", [&] { Tree->SetTopIndex(Tree->GetTopIndex() + 3); }},
      {"another entry opened", [&] { FindNode(Tree, "$more")->SetExpanded(true); }},
      {"a newer model, patched", NewModel(250000)},
      {"a newer model, copied anew", NewModel(0)},
      {"hidden, a newer model, shown again",
       [&] {
         Main->ShowDockPanel(Main->dpCodeExplorer, 0);
         PumpSome();
         NewModel(0)();
         Main->ShowDockPanel(Main->dpCodeExplorer, 1);
         PumpSome();
       }},
  };
  auto Finish = [&] {
    for (int I = 0; I < 5000 && (!Main->CodeExplorerFillLevels.empty() || Tree->HasClearedNodes()); ++I) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Main->CodeExplorerFillLevels.empty() && !Tree->HasClearedNodes();
  };
  // From the same start, "$many" opened with line nodes coming Slice at a time; the rows and
  // the top row at the end.
  auto Ends = [&](const TRow& R, int32_t Slice) {
    Main->CodeExplorerFillSlice = WholeSlice;
    Main->CodeExplorerPatchLimit = 0;
    // The entries the last round opened are closed (an opened entry stays open across
    // rebuilds).
    for (const char* Name : {"$many", "$more"})
      if (TkdTreeListNode* N = FindNode(Tree, Name)) N->SetExpanded(false);
    Rebuild(Findings, Key);
    Tree->SetTopIndex(4);
    Main->CodeExplorerFillSlice = Slice;
    TkdTreeListNode* Many = FindNode(Tree, "$many");
    EXPECT_NE(Many, nullptr);
    if (!Many) return std::vector<std::string>{};
    Many->SetExpanded(true);
    EXPECT_TRUE(Many->GetExpanded());
    if (Slice < 60) {
      EXPECT_EQ(Many->GetCount(), Slice) << "the first rows at once";
      EXPECT_FALSE(Tree->IsUpdating()) << "the tree shows meanwhile";
      const auto* Model = reinterpret_cast<const klv::aids::TExplorerNode*>(Many->GetData());
      EXPECT_LT(Model->Children.size(), 60u) << "the model's line nodes are made a part at a time too";
      Pump();
      EXPECT_FALSE(Main->CodeExplorerFillLevels.empty()) << "still under way";
    }
    R.Between();
    EXPECT_TRUE(Finish());
    EXPECT_EQ(Tree->GetUpdateCount(), 0);
    std::vector<std::string> Rows = TreeRows(Tree);
    Rows.push_back("top " + std::to_string(Tree->GetTopIndex()));
    return Rows;
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::vector<std::string> Want = Ends(R, INT32_MAX);
    ASSERT_GT(Want.size(), 100u);
    EXPECT_EQ(Ends(R, 7), Want);
  }
  // Left to finish, the open entry holds every occurrence, in order.
  Ends(Rows[0], 7);
  TkdTreeListNode* Many = FindNode(Tree, "$many");
  ASSERT_EQ(Many->GetCount(), 60);
  for (int32_t I = 0; I < 60; ++I) EXPECT_EQ(Many->GetItem(I)->GetString(1), std::to_string(500 + I));
  Main->CodeExplorerFillSlice = WholeSlice;
}

TEST_F(PanelTreesTest, ARebuildRightAfterTheProgramClickedIntoADocumentIsSkippedOnce) {
  Main = StartSeen();
  StopWorker();
  Rebuild({Entry(klv::aids::CatFunctions(), "a", 1, 1, "k")}, "k");
  Main->SkipCodeExplorerRefresh = true;
  Main->SkipCodeExplorerKey = "k";
  Rebuild({Entry(klv::aids::CatFunctions(), "b", 1, 1, "k")}, "k");
  EXPECT_FALSE(Main->SkipCodeExplorerRefresh);
  EXPECT_NE(FindNode(Main->tlCodeExplorer, "a"), nullptr) << "the tree keeps its nodes";
  EXPECT_EQ(FindNode(Main->tlCodeExplorer, "b"), nullptr);
  Rebuild({Entry(klv::aids::CatFunctions(), "b", 1, 1, "k")}, "k");
  EXPECT_NE(FindNode(Main->tlCodeExplorer, "b"), nullptr);
}

TEST_F(PanelTreesTest, EnterAndADoubleClickGoToTheEntryAndCtrlEnterInsertsIt) {
  Main = StartSeen();
  StopWorker();
  const std::string Doc = WriteFile("doc.php", "<?php\n\n// one\n$x = 1;  $name = 2;\n?>\n");
  const std::string Other = WriteFile("lib.php", "<?php\n\nfunction other() {}\n");
  Main->OpenDocument(false, Doc, 0, true, "");
  ASSERT_EQ(ActiveKey(), Doc);
  Rebuild({Entry(klv::aids::CatVariables(), "$x", 4, 1, Doc), Entry(klv::aids::CatVariables(), "$name", 4, 10, Doc),
           Entry(klv::aids::CatFunctions(), "other", 3, 10, Other)},
          Doc);
  TkdTreeListNode* Name = FindNode(Main->tlCodeExplorer, "$name");
  ASSERT_NE(Name, nullptr);
  Name->SetExpanded(true);  // its line node comes when it opens
  ASSERT_EQ(Name->GetCount(), 1);

  // Enter on the entry's line node.
  SelectOnly(Main->tlCodeExplorer, {Name->GetItem(0)});
  uint16_t Key = VK_RETURN;
  Main->tlCodeExplorerKeyDown(Main->tlCodeExplorer, Key, TShiftState{});
  EXPECT_EQ(CaretLine(), 4);
  EXPECT_EQ(CaretChar(), 10);

  // A double click on an entry of a file not open opens it there.
  SelectOnly(Main->tlCodeExplorer, {FindNode(Main->tlCodeExplorer, "other")});
  Main->tlCodeExplorerDblClick(Main->tlCodeExplorer);
  ASSERT_EQ(ActiveKey(), Other);
  EXPECT_EQ(CaretLine(), 3);
  EXPECT_EQ(Main->EditorCount(), 2);

  // A category, or two entries, go nowhere.
  klv::app::testutil::SetActiveCaret(Main, 1, 1);
  SelectOnly(Main->tlCodeExplorer, {FindNode(Main->tlCodeExplorer, klv::aids::CatVariables())});
  Main->tlCodeExplorerDblClick(Main->tlCodeExplorer);
  SelectOnly(Main->tlCodeExplorer, {Name, FindNode(Main->tlCodeExplorer, "$x")});
  ASSERT_EQ(Main->tlCodeExplorer->GetSelectedCount(), 2);
  Main->tlCodeExplorerDblClick(Main->tlCodeExplorer);
  EXPECT_EQ(ActiveKey(), Other);
  EXPECT_EQ(CaretLine(), 1);

  // Ctrl+Enter puts the entry's text at the caret of the active document.
  SelectOnly(Main->tlCodeExplorer, {Name});
  Key = VK_RETURN;
  Main->tlCodeExplorerKeyDown(Main->tlCodeExplorer, Key, TShiftState{ssCtrl});
  EXPECT_EQ(DocumentText().rfind("$name<?php", 0), 0u) << DocumentText();
  // A line node inserts nothing.
  SelectOnly(Main->tlCodeExplorer, {Name->GetItem(0)});
  Main->tlManualsDblClick(Main->tlCodeExplorer);
  EXPECT_EQ(DocumentText().rfind("$name<?php", 0), 0u);
}

TEST_F(PanelTreesTest, ThePopupShowsTheFileAndAddressCommandsOnlyForOneNodeOfTheirKind) {
  Main = StartSeen();
  StopWorker();
  const std::string Existing = WriteFile("inc.php", "x");
  Rebuild({Entry(klv::aids::CatFiles(), "inc.php", 1, 1, "k", Existing),
           Entry(klv::aids::CatFiles(), "gone.php", 2, 1, "k", ""),
           Entry(klv::aids::CatAddresses(), "http://example.org", 3, 1, "k"),
           Entry(klv::aids::CatAddresses(), "me@example.org", 4, 1, "k"),
           Entry(klv::aids::CatVariables(), "$v", 5, 1, "k")},
          "k");
  std::vector<std::string> Shown;
  // The three commands of the code explorer are listed after the reference's three.
  Main->PopupManualMenu = [&](const std::vector<TAction*>& Items) {
    Shown = Names(std::vector<TAction*>(Items.begin() + 3, Items.end()));
  };
  auto N = [&](const char* Caption) { return FindNode(Main->tlCodeExplorer, Caption); };
  const std::string Addr = Main->kdGoToAddr->GetName();
  struct TRow {
    const char* Name;
    std::vector<TkdTreeListNode*> Selected;
    std::vector<std::string> Want;
  };
  const TRow Rows[] = {
      {"a file found", {N("inc.php")}, {"kdGoToEntered", "kdOpenFile"}},
      {"a file not found", {N("gone.php")}, {"kdGoToEntered"}},
      {"a web address", {N("http://example.org")}, {"kdGoToEntered", Addr}},
      {"a mail address", {N("me@example.org")}, {"kdGoToEntered", Addr}},
      {"a variable", {N("$v")}, {"kdGoToEntered"}},
      {"two files", {N("inc.php"), N("gone.php")}, {"kdGoToEntered"}},
      {"nothing", {}, {"kdGoToEntered"}},
  };
  for (const TRow& R : Rows) {
    Main->tlCodeExplorer->ClearSelection();
    for (TkdTreeListNode* S : R.Selected) S->SetSelected(true);
    Main->PopupTree = nullptr;
    Main->tlCodeExplorerMouseDown(Main->tlCodeExplorer, mbRight, TShiftState{}, 5, 5);
    EXPECT_EQ(Main->PopupTree, Main->tlCodeExplorer) << R.Name;
    EXPECT_EQ(Shown, R.Want) << R.Name;
  }
  // Only the right button opens it.
  Shown = {"none"};
  Main->tlCodeExplorerMouseDown(Main->tlCodeExplorer, mbLeft, TShiftState{}, 5, 5);
  EXPECT_EQ(Shown, std::vector<std::string>{"none"});
}

TEST_F(PanelTreesTest, GoingToAFileThatIsNotThereSaysSoAndAFoundOneOpens) {
  Main = StartSeen();
  StopWorker();
  const std::string Doc = WriteFile("doc.php", "<?php include 'inc.php'; ?>\n");
  const std::string Inc = WriteFile("inc.php", "included\n");
  Main->OpenDocument(false, Doc, 0, true, "");
  Rebuild({Entry(klv::aids::CatFiles(), "gone.php", 1, 1, Doc, ""),
           Entry(klv::aids::CatFiles(), "inc.php", 1, 1, Doc, Inc)},
          Doc);
  SelectOnly(Main->tlCodeExplorer, {FindNode(Main->tlCodeExplorer, "gone.php")});
  Main->kdOpenFile->Execute();
  EXPECT_EQ(Messages, std::vector<std::string>{Cp1251("Файл не найден!")});
  EXPECT_EQ(Main->EditorCount(), 1);

  SelectOnly(Main->tlCodeExplorer, {FindNode(Main->tlCodeExplorer, "inc.php")});
  Main->kdOpenFile->Execute();
  EXPECT_EQ(Main->EditorCount(), 2);
  EXPECT_EQ(ActiveKey(), Inc);
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(PanelTreesTest, FailPathsColoursMissingFilesPicturesAndEntriesOfOtherDocuments) {
  Main = StartSeen();
  StopWorker();
  const std::string Doc = WriteFile("doc.php", "x\n");
  const std::string Pic = WriteFile("a.png", "x");
  Main->OpenDocument(false, Doc, 0, true, "");
  Rebuild(
      {Entry(klv::aids::CatFiles(), "gone.php", 1, 1, Doc, ""), Entry(klv::aids::CatFiles(), "a.png", 1, 1, Doc, Pic),
       Entry(klv::aids::CatFiles(), "b.zip", 1, 1, Doc, Pic), Entry(klv::aids::CatFiles(), "here.php", 1, 1, Doc, Doc),
       Entry(klv::aids::CatFunctions(), "mine", 1, 1, Doc),
       Entry(klv::aids::CatFunctions(), "theirs", 1, 1, "/x/lib.php")},
      Doc);
  auto N = [&](const char* Caption) { return FindNode(Main->tlCodeExplorer, Caption); };
  N("theirs")->SetExpanded(true);  // its line node comes when it opens
  struct TRow {
    const char* Name;
    TkdTreeListNode* Node;
    bool Selected;
    TColor Want;
  };
  Main->AppOptions.FailPaths = true;
  const TRow Rows[] = {
      {"a missing file", N("gone.php"), false, clRed},
      {"a picture", N("a.png"), false, clActiveCaption},
      {"an archive", N("b.zip"), false, clActiveCaption},
      {"a document found", N("here.php"), false, clWindowText},
      {"an entry of this document", N("mine"), false, clWindowText},
      {"an entry of another", N("theirs"), false, clAppWorkSpace},
      {"its line node", N("theirs")->GetItem(0), false, clAppWorkSpace},
      {"a selected row", N("gone.php"), true, clWindowText},
      {"a category", N(Cp1251("Файлы").c_str()), false, clWindowText},
  };
  for (const TRow& R : Rows) {
    ASSERT_NE(R.Node, nullptr) << R.Name;
    EXPECT_EQ(Main->tlCodeExplorerCellColor(R.Node, R.Selected, clWindowText), R.Want) << R.Name;
  }
  // The tree draws with it, through its cell event: the missing file's text is red on the
  // screen.
  ASSERT_TRUE(Main->tlCodeExplorer->OnCustomDrawCell);
  Main->ShowDockPanel(Main->dpCodeExplorer, 1);
  Main->tlCodeExplorer->ClearSelection();
  Main->RepaintCodeExplorer();
  Pump();
  auto RedPixels = [&](TkdTreeListNode* Node) {
    const TRect R = Main->tlCodeExplorer->GetCellRect(Node, 0);
    int32_t Red = 0;
    for (int32_t Y = R.top; Y < R.bottom; ++Y)
      for (int32_t X = R.left; X < R.right; ++X) {
        const uint32_t P = test::ClientPixel(Main->tlCodeExplorer->GetHandle(), X, Y);
        Red += (P >> 16) > 0xA0 && ((P >> 8) & 0xFF) < 0x60 && (P & 0xFF) < 0x60;
      }
    return Red;
  };
  EXPECT_GT(RedPixels(N("gone.php")), 0);
  EXPECT_EQ(RedPixels(N("here.php")), 0);
  Main->AppOptions.FailPaths = false;
  EXPECT_EQ(Main->tlCodeExplorerCellColor(N("gone.php"), false, clWindowText), clWindowText);
  Main->RepaintCodeExplorer();
  Pump();
  EXPECT_EQ(RedPixels(N("gone.php")), 0);
}

}  // namespace

// A big document's tree shows its categories alone until one opens: the worker then builds
// their entries (the text unchanged), the category opened shows them as a whole build does,
// and the document's later builds keep them.
TEST_F(PanelTreesTest, ABigDocumentsCategoriesGetTheirEntriesWhenOneOpens) {
  ASSERT_NO_FATAL_FAILURE(OpenCategoriesAlone());
  TkdTreeList* Tree = Main->tlCodeExplorer;
  const std::string Functions = klv::aids::CatFunctions();
  TkdTreeListNode* Category = FindNode(Tree, Functions);
  ASSERT_NE(Category, nullptr);
  EXPECT_TRUE(Category->GetHasChildren()) << "a closed category shows its button";
  EXPECT_EQ(Category->GetCount(), 0);
  std::string Cat, File, Additional;
  int32_t Line = 0, Column = 0;
  EXPECT_FALSE(Main->CodeExplorerModel.FindCodeExplorerEntry("f7()", Cat, File, Additional, Line, Column));

  const int32_t Takes = Main->CodeExplorerTakes;
  Category->SetExpanded(true);
  ASSERT_TRUE(SettleAfter(Takes));
  EXPECT_FALSE(Main->CodeExplorerModel.WaitsForEntries());
  Category = FindNode(Tree, Functions);
  ASSERT_NE(Category, nullptr);
  EXPECT_TRUE(Category->GetExpanded());
  ASSERT_NE(FindNode(Tree, "f149()"), nullptr) << "the category opened shows its entries";
  EXPECT_TRUE(Main->CodeExplorerModel.FindCodeExplorerEntry("f7()", Cat, File, Additional, Line, Column));
  EXPECT_EQ(Line, 3 + 2 * 7);
  const std::vector<std::string> Opened = TreeRows(Tree);

  // A key typed: the document's trees keep their entries (patched, as any tree is).
  Main->ActiveEditor()->seEditor->SetCaretXY(BufferCoord(1, 2));
  Main->ActiveEditor()->seEditor->SetFocus();
  test::KeyPress(VK_RETURN);
  ASSERT_TRUE(SettleAfter(Main->CodeExplorerTakes));
  EXPECT_FALSE(Main->CodeExplorerModel.WaitsForEntries());
  ASSERT_NE(FindNode(Tree, "f149()"), nullptr);
  EXPECT_EQ(FindNode(Tree, "f149()")->GetString(1), "302");

  // The same as a whole build with its entries from the start shows it.
  test::KeyPress(VK_BACK);
  ASSERT_TRUE(SettleAfter(Main->CodeExplorerTakes));
  Main->CodeExplorerThread->SetWholeScans(true);
  const int32_t Before = Main->CodeExplorerTakes;
  Main->CodeExplorerThread->Wake();
  ASSERT_TRUE(SettleAfter(Before));
  EXPECT_EQ(TreeRows(Tree), Opened);
}

// A word held under the mouse with Ctrl in a big document of categories alone: no link
// while its entries are not built, the worker asked for them, and the link once they are.
TEST_F(PanelTreesTest, ABigDocumentsWordBecomesALinkOnceItsEntriesAreBuilt) {
  ASSERT_NO_FATAL_FAILURE(OpenCategoriesAlone());
  TfmEditor* E = Main->ActiveEditor();
  // "f7" where line 16 calls it ("$v7 = f7($v0);"); its function stands on line 17.
  const auto Hover = [&] {
    const TPoint Px = E->seEditor->RowColumnToPixels(E->seEditor->BufferToDisplayPos(BufferCoord(8, 16)));
    POINT Screen{Px.x + 2, Px.y + 2};
    ClientToScreen(E->seEditor->GetHandle(), &Screen);
    test::MouseMove(Screen.x, Screen.y);
    E->seEditorMouseMove(E->seEditor, TShiftState{ssCtrl}, Px.x + 2, Px.y + 2);
  };
  const int32_t Takes = Main->CodeExplorerTakes;
  Hover();
  EXPECT_EQ(E->LinkToken, "");
  ASSERT_TRUE(SettleAfter(Takes));
  EXPECT_FALSE(Main->CodeExplorerModel.WaitsForEntries());
  Hover();
  EXPECT_EQ(E->LinkToken, "f7");
  EXPECT_EQ(E->LinkLine, 17);
  EXPECT_EQ(E->LinkCategory, klv::aids::CatFunctions());
}
