// The document window on a host of its own (a bare frame and a recording host, no main
// window): what it asks of the window that holds it, and what it takes from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/uEditor.h"
#include "app/document/uEditorHost.h"
#include "app/document/uFuncs_Editor.h"
#include "app/parts/AppTestUtil.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::app::testutil;

// Answers from fields and records each request by name (with its argument where it
// tells something).
class TRecordingHost : public IEditorHost {
 public:
  TAppOptions Options;
  std::string Pairs;
  TfmEditor* Active = nullptr;
  TObject* PanelTree = nullptr;
  // A one-shot flag: KeepCodeExplorerFindings raises it, and TakeKeptCodeExplorerFindings hands it
  // over and lowers it in the same call.
  bool Kept = false;
  std::vector<std::string> Calls;
  // Texts are appended in order of arrival and earlier ones stay, so Panel has to look for the
  // latest.
  std::vector<std::pair<int32_t, std::string>> Panels;
  uint16_t LastKey = 0;

  bool Called(const std::string& Call) const { return std::find(Calls.begin(), Calls.end(), Call) != Calls.end(); }
  // Matches whole entries, argument included: "modified a" does not count for "modified". Tests
  // use it instead of Called where a repeated request would be wrong too.
  int Count(const std::string& Call) const { return int(std::count(Calls.begin(), Calls.end(), Call)); }
  // The loop runs to the end so that the last text sent to a panel wins. "(none)" tells a panel
  // never written from one written with an empty text, a difference the selection mode check
  // relies on.
  std::string Panel(int32_t Index) const {
    std::string Text = "(none)";
    for (const auto& [I, T] : Panels)
      if (I == Index) Text = T;
    return Text;
  }

  const TAppOptions& EditorOptions() const override { return Options; }
  std::string PairCharacters() const override { return Pairs; }
  void ApplyEditorOptions(TfmEditor*) override { Calls.push_back("apply options"); }
  void AttachLineMarks(TfmEditor*) override { Calls.push_back("attach marks"); }
  TfmEditor* ActiveEditor() const override { return Active; }
  void ShowStatusPanel(int32_t Panel, const std::string& Text) override { Panels.emplace_back(Panel, Text); }
  void CheckPreviewCommand(bool Preview) override { Calls.push_back(Preview ? "preview checked" : "edit checked"); }
  void CheckReadOnlyCommand(bool ReadOnly) override { Calls.push_back(ReadOnly ? "read-only" : "writable"); }
  void SelectInFilesList(const std::string& Key) override { Calls.push_back("select " + Key); }
  // State and key go into one entry, so a single comparison checks both.
  void SetDocumentModified(const std::string& Key, bool Modified) override {
    Calls.push_back((Modified ? "modified " : "unmodified ") + Key);
  }
  void EditorClosed(const std::string& Key) override { Calls.push_back("closed " + Key); }
  void EditorDestroyed() override { Calls.push_back("destroyed"); }
  void SaveDocument(TfmEditor*, bool) override { Calls.push_back("save"); }
  TfmEditor* OpenDocument(bool, const std::string& FileName, int32_t, bool, const std::string&) override {
    Calls.push_back("open " + FileName);
    return nullptr;
  }
  TfmEditor* FindEditorByName(const std::string&) const override { return nullptr; }
  void GoToPosition(int32_t, const std::string& FileName, int32_t, int32_t, bool) override {
    Calls.push_back("go to " + FileName);
  }
  TKlvCustomHighlighter* SetHighlighterByExt(TfmEditor*, const std::string&) override { return nullptr; }
  bool IsPageHighlighter(const TKlvCustomHighlighter*) const override { return false; }
  void NoteEditorKey(uint16_t Key, TShiftState) override { LastKey = Key; }
  void PopupEditorMenu() override { Calls.push_back("menu"); }
  void EditorGutterClick(TfmEditor*, int32_t Line, TKlvEditMark*) override {
    Calls.push_back("gutter " + std::to_string(Line));
  }
  // Compared by address only, so a test can let any object stand for a panel's tree.
  bool IsPanelTree(TObject* Source) const override { return Source == PanelTree; }
  void DropPanelTree(TObject*) override { Calls.push_back("drop"); }
  void WakeCodeExplorer() override { Calls.push_back("wake"); }
  void KeepCodeExplorerFindings() override { Kept = true; }
  // The exchange makes a second request in a row answer false, until the findings are kept again.
  bool TakeKeptCodeExplorerFindings() override { return std::exchange(Kept, false); }
  bool CodeExplorerReady() const override { return false; }
  void RequestExplorerEntries() override {}
  bool FindCodeExplorerEntry(const std::string&, std::string&, std::string&, std::string&, int32_t&,
                             int32_t&) const override {
    return false;
  }
  std::string MapPathToURL(const std::string& Path) const override { return Path; }
  bool TakePreviewWarning() override { return false; }
  void ShareCommandImages(TkdBarManager*) override {}
  void ApplyBarsStyle(TkdBarManager*, TkdStatusBar*) override {}
  bool AskSaveFileName(const std::string&, std::string&) override { return false; }
  bool AskQueryParameter(TComponent*, std::string&, std::string&) override { return false; }
};

// googletest makes a new fixture object for each test, so Host starts with default options and
// empty records every time.
class EditorOnHost : public testing::Test {
 protected:
  void SetUp() override {
    Frame = new TForm(nullptr);
    Frame->SetBounds(0, 0, 800, 600);
    Frame->SetFormStyle(fsMDIForm);
    Application->SetMainForm(Frame);
    Frame->Show();
    // Registered before any document window is made, so that the requests a window makes while it
    // is being created are recorded.
    SetEditorHost(&Host);
  }
  void TearDown() override {
    // The frame goes first, while the host is still registered, so a window destroyed along with
    // it still has a host to report to. The host is unregistered before the fixture, whose member
    // it is, ceases to exist.
    TObject::Free(Frame);
    Application->SetMainForm(nullptr);
    SetEditorHost(nullptr);
    Pump();
  }
  // A document window with Text, the caret at (Col, Line); the host's window in front.
  TfmEditor* Window(const std::string& Text, int32_t Col = 1, int32_t Line = 1) {
    auto* E = new TfmEditor(Frame);
    E->SetCaption(Cp1251("Без имени1"));
    E->Show();
    E->seEditor->SetAllText(Text);
    // Filling in the text must not leave the window modified, or closing it would no longer be the
    // unchanged case.
    E->seEditor->SetModified(false);
    // Set after the text, since the position refers to its lines. Columns start at 1, so column 4
    // of "abc" is just past the last character.
    E->seEditor->SetCaretXY(BufferCoord(Col, Line));
    Pump();
    // Set last: until here the host still names the previous window, or none, as the one in front.
    Host.Active = E;
    return E;
  }
  TForm* Frame = nullptr;
  TRecordingHost Host;
};

TEST_F(EditorOnHost, ANewWindowTakesTheHostsOptionsAndMarks) {
  Window("x");
  EXPECT_EQ(Host.Count("apply options"), 1);
  EXPECT_EQ(Host.Count("attach marks"), 1);
}

TEST_F(EditorOnHost, OnlyTheWindowInFrontSpeaksInTheStatusLine) {
  TfmEditor* Other = Window("y");
  TfmEditor* E = Window("one\r\ntwo", 2, 2);
  E->seEditor->SetInsertMode(false);
  E->seEditor->SetReadOnly(true);
  E->seEditor->SetModified(true);
  struct TCase {
    const char* Name;
    bool InFront;
  } Cases[] = {{"another window in front: nothing", false}, {"in front: every panel", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The setters above ran while E was in front and may have reported already. Clearing both
    // records leaves only what the call below sends.
    Host.Panels.clear();
    Host.Calls.clear();
    Host.Active = C.InFront ? E : Other;
    // The handler is called directly with scAll, so one call has to refresh every panel.
    E->seEditorStatusChange(E->seEditor, TKlvStatusChanges{scAll});
    if (!C.InFront) {
      EXPECT_TRUE(Host.Panels.empty());
      EXPECT_TRUE(Host.Calls.empty());
      continue;
    }
    // Abs counts the characters before the caret, a line break as two: 3 for "one", 2 for the
    // break and 1 for the "t" give 6.
    EXPECT_EQ(Host.Panel(IEditorHost::StatusCaret), "X=2; Y=2; Abs=6; Sel=0");
    EXPECT_EQ(Host.Panel(IEditorHost::StatusInsert), Cp1251("Замена"));
    EXPECT_EQ(Host.Panel(IEditorHost::StatusModified), Cp1251("Изменен"));
    EXPECT_EQ(Host.Panel(IEditorHost::StatusReadOnly), Cp1251("Только чтение"));
    EXPECT_EQ(Host.Panel(IEditorHost::StatusSelMode), "") << "normal selection says nothing";
    EXPECT_NE(Host.Panel(IEditorHost::StatusEncoding), "(none)");
    EXPECT_TRUE(Host.Called("modified " + Cp1251("Без имени1"))) << "the open-documents list's mark";
    EXPECT_TRUE(Host.Called("read-only")) << "the toolbar's button follows the window in front";
  }
}

// The handlers are called directly, so the control's own typing does not take place and the
// expected text holds only what the handler adds. Enter after "a {" adds an empty line and a brace
// behind two spaces, with Indent at 2. Typing "(" after "f" gives "f)", the closing half alone. A
// non-empty Pairs replaces the usual set: with "[]" a "(" adds nothing.
TEST_F(EditorOnHost, TheHostsOptionsDecideTheBraceBlockAndThePairs) {
  struct TCase {
    const char* Name;
    bool FigureIndent, Duplicate;
    std::string Pairs, Line;
    int32_t Col;
    uint16_t Key;  // a key pressed (Enter), or 0
    char Typed;    // else a character typed
    std::string After;
  } Cases[] = {
      {"the brace block on", true, false, "", "a {", 4, VK_RETURN, 0, "a {\r\n\r\n  }"},
      {"the brace block off", false, false, "", "a {", 4, VK_RETURN, 0, "a {"},
      {"pairs off", false, false, "", "f", 2, 0, '(', "f"},
      {"the usual six without the host's", false, true, "", "f", 2, 0, '(', "f)"},
      {"the host's pairs only", false, true, "[]", "f", 2, 0, '(', "f"},
      {"a pair of the host's", false, true, "[]", "f", 2, 0, '[', "f]"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Host.Options.FigureIndent = C.FigureIndent;
    Host.Options.Indent = 2;
    Host.Options.Duplicate = C.Duplicate;
    Host.Pairs = C.Pairs;
    // Reset so that the key of an earlier case cannot satisfy the check below.
    Host.LastKey = 0;
    TfmEditor* E = Window(C.Line, C.Col);
    if (C.Key) {
      uint16_t Key = C.Key;
      E->seEditorKeyDown(E->seEditor, Key, TShiftState{});
      EXPECT_EQ(Host.LastKey, C.Key) << "the host hears the latest key";
    } else {
      char Typed = C.Typed;
      E->seEditorKeyPress(E->seEditor, Typed);
    }
    EXPECT_EQ(E->seEditor->GetAllText(), C.After);
    // The handler may have changed the text. Marked unmodified, the window closes without asking
    // to save.
    E->seEditor->SetModified(false);
    E->Close();
    // Lets the closed window be freed before the next case opens its own.
    Pump();
  }
}

TEST_F(EditorOnHost, AClickThatEditsNothingKeepsTheFindingsUntilTheNextChange) {
  TfmEditor* E = Window("abc", 4);
  uint16_t Key = 'X';
  ClickEditControl(E->seEditor);
  EXPECT_TRUE(Host.Kept);
  Host.Calls.clear();
  // Leaves a change waiting. The first release uses up the kept flag and wakes nothing, the second
  // finds the flag down and wakes the explorer, and the third has no change left.
  E->seEditorChange(E->seEditor);
  E->seEditorKeyUp(E->seEditor, Key, TShiftState{});
  EXPECT_FALSE(Host.Called("wake")) << "the release after the click wakes nothing";
  E->seEditorKeyUp(E->seEditor, Key, TShiftState{});
  EXPECT_EQ(Host.Count("wake"), 1) << "the change still waiting is scanned at the next release";
  E->seEditorKeyUp(E->seEditor, Key, TShiftState{});
  EXPECT_EQ(Host.Count("wake"), 1) << "a release without a change wakes nothing";
}

TEST_F(EditorOnHost, ADropIsTakenFromThePanelsTreesOnly) {
  TfmEditor* E = Window("x");
  // The frame stands for a panel's tree, the window itself for any other source.
  Host.PanelTree = Frame;
  for (TObject* Source : {static_cast<TObject*>(E), static_cast<TObject*>(Frame)}) {
    bool Accept = false;
    E->seEditorDragOver(E->seEditor, Source, 0, 0, dsDragMove, Accept);
    EXPECT_EQ(Accept, Source == Frame);
    // Called for the refused source as well, so a count of one shows that the drop handler checks
    // the source itself and does not rely on the drag-over answer.
    E->seEditorDragDrop(E->seEditor, Source, 0, 0);
  }
  EXPECT_EQ(Host.Count("drop"), 1);
}

TEST_F(EditorOnHost, TheHostHearsOfTheCloseAndOfTheWindowFreed) {
  TfmEditor* E = Window("x");
  Host.Calls.clear();
  // Close reports at once, but the window is freed only when messages are pumped, so the two
  // notices are checked on either side of Pump. E must not be used after it.
  E->Close();
  EXPECT_TRUE(Host.Called("closed " + Cp1251("Без имени1")));
  EXPECT_FALSE(Host.Called("destroyed"));
  Pump();
  EXPECT_EQ(Host.Count("destroyed"), 1);
  EXPECT_FALSE(Host.Called("save")) << "an unchanged text is closed without a question";
}

}  // namespace
