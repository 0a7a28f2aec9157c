// The host's reference panel: the tables as a sorted tree with state images by kind,
// hidden until shown, and F6's focus moves; its keys and typed search, showing an entry,
// and inserting one into the editor by a double click, Ctrl+Enter or a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/HostTreeList.h"
#include "testhost/HostTreeList_EditTestUtil.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "treelist/kdTL.h"

using namespace klv::classlib::testutil;

namespace {

class HostTreeListTest : public ControlTest {};

TEST_F(HostTreeListTest, TablesAreSortedWithStateImagesByKind) {
  auto Form = PlainForm(800, 600);
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAlign(alClient);
  auto* Ref = new klv::app::THostTreeList(Form.get());
  TkdTreeList* T = Ref->GetTree();
  EXPECT_FALSE(Ref->GetShown());
  ASSERT_EQ(T->GetCount(), 4);
  // Built HTML, CSS, JS, PHP; sorted by caption.
  const char* Roots[] = {"CSS", "HTML", "JS", "PHP"};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(T->Items(I)->GetString(0), Roots[I]);
    EXPECT_EQ(T->Items(I)->GetStateIndex(), 0);
  }
  // Every sibling list is in order, and items carry their kind.
  for (TkdTreeListNode* N = T->GetFirstNode(); N; N = N->GetNext()) {
    if (TkdTreeListNode* S = N->GetNextSibling()) EXPECT_LE(AnsiCompareStr(N->GetString(0), S->GetString(0)), 0);
    if (N->GetCount() == 0) EXPECT_GT(N->GetStateIndex(), 0) << N->GetString(0);
  }
  EXPECT_EQ(T->Items(2)->GetFirstChild()->GetStateIndex(), 9);  // a JS object
  EXPECT_EQ(T->Items(3)->GetFirstChild()->GetStateIndex(), 5);  // a PHP function

  Form->Show();
  Edit->SetFocus();
  Pump();
  Ref->ToggleFocus(Edit);
  Pump();
  EXPECT_TRUE(Ref->GetShown());
  EXPECT_TRUE(T->Focused());
  EXPECT_GT(T->GetWidth(), 100);
  Ref->ToggleFocus(Edit);
  Pump();
  EXPECT_TRUE(Edit->Focused());
}

// A shown panel beside an editor holding three lines, the panel focused.
struct TPanelFixture {
  TOwned<TForm> Form = PlainForm(800, 600);
  TCustomKlvEdit* Edit = klv::app::test::NewTestEditor(Form.get(), "aaaa\nbbbb\ncccc");
  klv::app::THostTreeList* Ref = nullptr;
  TkdTreeList* T = nullptr;
  std::vector<std::string> Shown;
  TPanelFixture() {
    Ref = new klv::app::THostTreeList(Form.get());
    T = Ref->GetTree();
    Ref->ActiveEditor = [this]() -> TCustomKlvEdit* { return Edit; };
    Ref->OnShowNode = [this](const std::string& Path) { Shown.push_back(Path); };
    Ref->AcceptDrops(Edit);
    Form->Show();
    Ref->ToggleFocus(klv::app::test::EditorControl(Edit));
    Pump();
  }
  std::string Text() const { return klv::app::test::EditorText(Edit); }
  // The first entry of a root (a leaf), scrolled into view.
  TkdTreeListNode* Entry(const char* Root) {
    for (int I = 0; I < T->GetCount(); ++I)
      if (T->Items(I)->GetString(0) == Root) {
        TkdTreeListNode* N = T->Items(I)->GetFirstChild();
        T->MakeNodeVisible(N);
        Pump();
        return N;
      }
    return nullptr;
  }
  TPoint RowPoint(TkdTreeListNode* N) {
    const TRect R = T->GetNodeRect(N, true);
    return ScreenPoint(T, R.right - 20, (R.top + R.bottom) / 2);
  }
  // The screen point of a text position of the editor (1-based character and line).
  TPoint TextPoint(int Char, int Line) { return klv::app::test::EditorTextPoint(Edit, Char, Line); }
};

// The tree list's own keys reach it in the panel: arrows, "+", "-", "*" and typing to
// search.
TEST_F(HostTreeListTest, KeysAndTypedSearchReachTheTree) {
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;  // virtual keys pressed in turn
    const char* Typed;       // then typed
    const char* Focused;     // path of the focused row
    bool CssExpanded;
  } Cases[] = {
      {"Down goes to the first group", {VK_DOWN}, "", "CSS / ", true},
      {"\"-\" closes the focused branch", {}, "-", "CSS", false},
      {"\"+\" opens it again", {}, "-+", "CSS", true},
      {"\"*\" opens the whole branch", {}, "-*", "CSS", true},
      {"typing finds an entry by its start", {}, "ph", "PHP", true},
      {"typing in any case", {}, "Js", "JS", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPanelFixture F;
    ASSERT_TRUE(F.T->Focused());
    ASSERT_EQ(F.T->GetFocusedNode()->GetString(0), "CSS");
    for (UINT K : C.Keys) pt::KeyPress(K);
    Pump();
    for (const char* P = C.Typed; *P; ++P) {
      pt::TypeText(std::string(1, *P));
      Pump();
      // "+", "-" and "*" each start a search of their own that finds nothing; it ends
      // before the next key.
      if (*P == '+' || *P == '-' || *P == '*') F.T->EndSearch();
    }
    const std::string Path = klv::app::THostTreeList::NodePath(F.T->GetFocusedNode());
    EXPECT_EQ(Path.substr(0, std::string(C.Focused).size()), C.Focused) << Path;
    EXPECT_EQ(F.T->Items(0)->GetExpanded(), C.CssExpanded);
  }
}

// A click on a row or Enter shows the entry's path; Ctrl+Enter and a double click insert
// an entry's text at the caret (one undo step), a group is never inserted.
TEST_F(HostTreeListTest, ShowingAndInsertingEntries) {
  struct Case {
    const char* Name;
    const char* How;  // "click", "enter", "ctrl+enter", "double click"
    bool Group;
    bool Inserts;
  } Cases[] = {
      {"a click shows the entry", "click", false, false},
      {"Enter shows the entry", "enter", false, false},
      {"Ctrl+Enter inserts the entry", "ctrl+enter", false, true},
      {"a double click inserts the entry", "double click", false, true},
      {"a double click on a group inserts nothing", "double click", true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPanelFixture F;
    TkdTreeListNode* N = F.Entry("JS");
    if (C.Group) N = N->GetParent();
    F.T->SetFocusedNode(N);
    klv::app::test::SetEditorCaret(F.Edit, 3, 2, 3, 2);
    Pump();
    const std::string How = C.How;
    const TPoint P = F.RowPoint(N);
    if (How == "click") {
      pt::MouseClick(P.x, P.y);
    } else if (How == "enter") {
      pt::KeyPress(VK_RETURN);
    } else if (How == "ctrl+enter") {
      pt::KeyDown(VK_CONTROL);
      pt::KeyPress(VK_RETURN);
      pt::KeyUp(VK_CONTROL);
    } else {
      pt::MouseClick(P.x, P.y);
      pt::MouseClick(P.x, P.y);
    }
    Pump();
    const std::string Path = klv::app::THostTreeList::NodePath(N);
    if (How == "click" || How == "enter") {
      ASSERT_FALSE(F.Shown.empty());
      EXPECT_EQ(F.Shown.back(), Path);
      EXPECT_EQ(Path.substr(0, 5), "JS / ");
    }
    if (!C.Inserts) {
      EXPECT_EQ(F.Text(), "aaaa\nbbbb\ncccc");
      continue;
    }
    EXPECT_EQ(F.Text(), "aaaa\nbb" + N->GetString(0) + "bb\ncccc");
    EXPECT_EQ(klv::app::test::EditorCaretChar(F.Edit), 3 + static_cast<int>(N->GetString(0).size()));
    klv::app::test::EditorUndo(F.Edit);
    EXPECT_EQ(F.Text(), "aaaa\nbbbb\ncccc") << "one undo step takes the insertion back";
  }
}

// An entry dragged from the panel onto the editor lands where it is dropped, whatever the
// caret and selection were; a group is refused. The insertion is one undo step.
TEST_F(HostTreeListTest, ADraggedEntryIsInsertedAtTheDropPoint) {
  struct Case {
    const char* Name;
    bool Group;
    const char* Expected;
  } Cases[] = {
      {"an entry lands at the drop point", false, "aaaa\nbb@bb\ncccc"},
      {"a group is refused", true, "aaaa\nbbbb\ncccc"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPanelFixture F;
    TkdTreeListNode* N = F.Entry("PHP");
    if (C.Group) N = N->GetParent();
    klv::app::test::SetEditorCaret(F.Edit, 1, 1, 3, 1);
    const TPoint From = F.RowPoint(N), To = F.TextPoint(3, 2);
    pt::MouseMove(From.x, From.y);
    pt::MouseDown(From.x, From.y);
    pt::MouseMove(From.x - 10, From.y);
    pt::MouseMove(To.x, To.y);
    pt::MouseUp(To.x, To.y);
    Pump();
    std::string Expected = C.Expected;
    if (const size_t At = Expected.find('@'); At != std::string::npos) Expected.replace(At, 1, N->GetString(0));
    EXPECT_EQ(F.Text(), Expected);
    EXPECT_EQ(F.T->GetDragNode(), nullptr);
    EXPECT_EQ(F.T->GetState(), TCustomkdTreeList::msIdle);
    if (C.Group) continue;
    EXPECT_TRUE(klv::app::test::EditorControl(F.Edit)->Focused());
    klv::app::test::EditorUndo(F.Edit);
    EXPECT_EQ(F.Text(), "aaaa\nbbbb\ncccc");
  }
}

}  // namespace
