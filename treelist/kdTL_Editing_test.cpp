// In-place editing in the tree list (headless display): the order of the events of one
// edit, how each way of ending an edit treats the typed value, a refused validation, Esc,
// an update, focus returning to the tree list, the editor per editor class, the answers
// the editor gets from the tree list, the editor placed over its cell, and the
// click-to-edit timer of each tree list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_TestUtil.h"

using namespace klv::classlib::testutil;
using kdtl_test::Name;

// A text editor that counts the steps run after it is shown (where a drop-down opens its
// popup).
class TCountingTextEdit : public TkdInplaceTreeListTextEdit {
  KLV_CLASS(TCountingTextEdit, TkdInplaceTreeListTextEdit)
 public:
  using TkdInplaceTreeListTextEdit::TkdInplaceTreeListTextEdit;
  void AfterShow() override { ++AfterShows; }
  void ContainerMouseDown(int32_t X, int32_t Y) override { Press = TPoint{X, Y}; }
  void ContainerClick() override { ++Clicks; }
  void WndProc(TMessage& Message) override {
    if (Message.Msg == CM_CANCELMODE) ++CancelModes;
    TkdInplaceTreeListTextEdit::WndProc(Message);
  }
  int AfterShows = 0, Clicks = 0, CancelModes = 0;
  TPoint Press{-1, -1};
};
KLV_CLASS_IMPL(TCountingTextEdit)

// A column editing with the counting editor, whose editor takes presses at once.
class TCountingColumn : public TkdTreeListColumn {
  KLV_CLASS(TCountingColumn, TkdTreeListColumn)
 public:
  using TkdTreeListColumn::TkdTreeListColumn;
  TClass GetEditorClass() const override { return TCountingTextEdit::StaticClass(); }
  bool IsImmediateEditorClick(int32_t X, int32_t Y, bool WasFocused) const override { return Immediate; }
  bool Immediate = false;
};
KLV_CLASS_IMPL(TCountingColumn)

// A column whose loading or storing fails on demand.
class TFailingColumn : public TkdTreeListColumn {
  KLV_CLASS(TFailingColumn, TkdTreeListColumn)
 public:
  using TkdTreeListColumn::TkdTreeListColumn;
  void LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override {
    TkdTreeListColumn::LoadEditor(Node, AEdit, Value);
    if (FailLoad) throw Exception("load");
  }
  void StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) override {
    ++Stores;
    if (FailStore) throw Exception("store");
    TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  }
  bool FailLoad = false, FailStore = false;
  int Stores = 0;
};
KLV_CLASS_IMPL(TFailingColumn)

namespace {

uint32_t EditRgb(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
}

// A row's name: the first letter of its second column (the tests edit the first).
std::string EditRow(TkdTreeListNode* N) { return N ? N->GetString(1).substr(0, 1) : "-"; }

// Logs the edit events as short lines ("Editing a", "Change", "Validate", "Edited a").
struct TEditLog {
  std::vector<std::string> Lines;
  explicit TEditLog(TCustomkdTreeList& T) : FTree(T) {
    T.OnEditing = [this](TObject*, TkdTreeListNode* N, bool& Allow) {
      Lines.push_back("Editing " + EditRow(N));
      Allow = AllowEditing;
    };
    T.OnEditChange = [this](TObject*) { Lines.push_back("Change"); };
    T.OnEditValidate = [this](TObject*, std::string& Error, bool& Accept) {
      Lines.push_back("Validate");
      Accept = AcceptValue;
      if (!Accept) Error = "no";
    };
    T.OnEdited = [this](TObject*, TkdTreeListNode* N) { Lines.push_back("Edited " + EditRow(N)); };
  }
  ~TEditLog() {
    FTree.OnEditing = nullptr;
    FTree.OnEditChange = nullptr;
    FTree.OnEditValidate = nullptr;
    FTree.OnEdited = nullptr;
  }
  std::string Take() {
    std::string S;
    for (const std::string& L : Lines) S += (S.empty() ? "" : ", ") + L;
    Lines.clear();
    return S;
  }
  bool AllowEditing = true, AcceptValue = true;

 private:
  TCustomkdTreeList& FTree;
};

class TreeListEditingTest : public ControlTest {
 protected:
  // An editable tree list with a header and two text columns (plus the given class as a
  // third when set), rows a, b, c with "<row>0" and "<row>1" in the columns, beside an edit
  // that can take the focus.
  TkdTreeList* Make(TClass Third = nullptr, int X = 0) {
    if (!Form) {
      Form = PlainForm(640, 300);
      Other = new TEdit(Form.get());
      Other->SetParent(Form.get());
      Other->SetBounds(520, 250, 100, 21);
    }
    auto* T = new TkdTreeList(Form.get());
    T->SetParent(Form.get());
    T->SetBounds(X, 0, 300, 200);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    T->BeginUpdate();
    T->CreateColumn()->SetWidth(100);
    T->CreateColumn()->SetWidth(100);
    if (Third) T->CreateColumn(Third)->SetWidth(100);
    T->SetOptions(TkdTreeListOptions{aoEditing, aoColumnSizing, aoTabThrough});
    for (const char* R : {"a", "b", "c"}) {
      TkdTreeListNode* N = T->Add();
      for (int C = 0; C < T->GetColumnCount(); ++C) N->SetString(C, std::string(R) + std::to_string(C));
    }
    T->EndUpdate();
    Form->Show();
    T->SetFocus();
    T->Items(0)->SetFocused(true);
    Pump();
    return T;
  }
  // Opens the editor on the focused cell with F2 and types Text into it.
  void EditWith(TkdTreeList* T, const std::string& Text) {
    pt::KeyPress(VK_F2);
    Pump();
    ASSERT_TRUE(T->IsEditorOpen());
    if (!Text.empty()) pt::TypeText(Text);
    Pump();
  }
  bool EditorShown(TkdTreeList* T) {
    TkdInplaceEdit* E = T->GetInplaceEditor();
    return E && E->HandleAllocated() && IsWindowVisible(E->GetHandle());
  }
  TOwned<TForm> Form;
  TEdit* Other = nullptr;
};

// F2, typing two characters and Enter: the events in order, the value in the node.
TEST_F(TreeListEditingTest, OneEditFiresItsEventsInOrderAndPostsTheValue) {
  TkdTreeList* T = Make();
  TEditLog Log(*T);
  EditWith(T, "xy");
  EXPECT_EQ(T->GetEditNode(), T->Items(0));
  EXPECT_EQ(T->GetEditColumn(), 0);
  EXPECT_TRUE(EditorShown(T));
  EXPECT_EQ(T->GetEditorText(), "xy");
  pt::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Log.Take(), "Editing a, Change, Change, Validate, Edited a");
  EXPECT_EQ(T->Items(0)->GetString(0), "xy");
  EXPECT_EQ(T->Items(0)->GetString(1), "a1");
  EXPECT_FALSE(T->IsEditorOpen());
  EXPECT_FALSE(EditorShown(T));
  EXPECT_EQ(T->GetEditNode(), nullptr);
  EXPECT_EQ(T->GetEditColumn(), -1);
  EXPECT_TRUE(T->Focused());
}

// Every way an open edit ends, after "new" was typed into a0.
TEST_F(TreeListEditingTest, EachWayOfEndingAnEditTreatsTheTypedValueItsOwnWay) {
  struct Case {
    const char* Name;
    std::function<void(TkdTreeList*)> End;
    const char* Events;  // after Editing and the three changes
    const char* Text;    // a0's text afterwards
    bool TreeFocused;
  };
  const std::vector<Case> Cases = {
      {"Enter posts", [](TkdTreeList*) { pt::KeyPress(VK_RETURN); }, "Validate, Edited a", "new", true},
      {"Tab posts and moves on", [](TkdTreeList*) { pt::KeyPress(VK_TAB); }, "Validate, Edited a", "new", true},
      {"Down posts", [](TkdTreeList*) { pt::KeyPress(VK_DOWN); }, "Validate, Edited a", "new", true},
      // The editor reverts its text (a change), the tree list reloads it and closes.
      {"Esc reloads and drops", [](TkdTreeList*) { pt::KeyPress(VK_ESCAPE); }, "Change, Edited a", "a0", true},
      {"an update drops without events",
       [](TkdTreeList* T) {
         T->BeginUpdate();
         T->EndUpdate();
       },
       "", "a0", true},
      {"a new node forgets the cell", [](TkdTreeList* T) { T->Add()->SetString(0, "d"); }, "", "a0", true},
      {"a look change forgets the cell", [](TkdTreeList* T) { T->SetLookAndFeel(lfUltraFlat); }, "", "a0", true},
      {"a size change posts", [](TkdTreeList* T) { T->SetWidth(280); }, "Validate, Edited a", "new", true},
      {"the focus leaving posts", [this](TkdTreeList*) { Other->SetFocus(); }, "Validate, Edited a", "new", false},
      {"a click on another row posts",
       [](TkdTreeList* T) {
         const TRect R = T->GetCellRect(T->Items(2), 1);
         Click(T, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
       },
       "Validate, Edited a", "new", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      TkdTreeList* T = Make();
      TEditLog Log(*T);
      EditWith(T, "new");
      C.End(T);
      Pump();
      const std::string Typed = "Editing a, Change, Change, Change";
      EXPECT_EQ(Log.Take(), *C.Events ? Typed + ", " + C.Events : Typed);
      EXPECT_EQ(T->Items(0)->GetString(0), C.Text);
      EXPECT_FALSE(T->IsEditorOpen());
      EXPECT_FALSE(EditorShown(T));
      EXPECT_EQ(T->GetEditNode(), nullptr);
      EXPECT_EQ(T->HasFocusWithin(), C.TreeFocused);
    }
    Form.reset();  // after the log has left the tree list
  }
}

// A refused value raises before anything changes: the editor stays open on its cell with
// the typed text; once accepted it posts.
TEST_F(TreeListEditingTest, ARefusedValidationKeepsTheEditorOpenAndBound) {
  TkdTreeList* T = Make();
  TEditLog Log(*T);
  EditWith(T, "bad");
  Log.AcceptValue = false;
  Log.Take();
  EXPECT_THROW(T->HideEditorAndFocus(), EkdEditInvalidInput);
  EXPECT_EQ(Log.Take(), "Validate");
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_TRUE(EditorShown(T));
  EXPECT_EQ(T->GetEditNode(), T->Items(0));
  EXPECT_EQ(T->GetEditorText(), "bad");
  EXPECT_EQ(T->Items(0)->GetString(0), "a0");
  // A node added meanwhile closes it without asking (the cell is gone).
  Log.AcceptValue = true;
  T->HideEditorAndFocus();
  EXPECT_EQ(Log.Take(), "Validate, Edited a");
  EXPECT_EQ(T->Items(0)->GetString(0), "bad");
}

TEST_F(TreeListEditingTest, NodeChangesCloseARefusedEditorWithoutAsking) {
  TkdTreeList* T = Make();
  TEditLog Log(*T);
  EditWith(T, "bad");
  Log.AcceptValue = false;
  Log.Take();
  EXPECT_NO_THROW(T->Items(2)->Free());
  EXPECT_EQ(Log.Take(), "");
  EXPECT_FALSE(T->IsEditorOpen());
  EXPECT_EQ(T->Items(0)->GetString(0), "a0");
}

// An unchanged value is not posted, but OnEdited fires once; a failure while posting
// still unbinds and hides the editor, without OnEdited; a failure while loading still
// ends the editor's initialisation.
TEST_F(TreeListEditingTest, UnchangedValuesAndFailuresLeaveNothingHalfDone) {
  TkdTreeList* T = Make(TFailingColumn::StaticClass());
  auto* Col = static_cast<TFailingColumn*>(T->Columns(2));
  T->SetFocusedColumn(2);
  {
    TEditLog Log(*T);
    EditWith(T, "");
    pt::KeyPress(VK_RETURN);
    Pump();
    EXPECT_EQ(Log.Take(), "Editing a, Edited a");
    EXPECT_EQ(Col->Stores, 0);

    Col->FailStore = true;
    EditWith(T, "zz");
    Log.Take();
    EXPECT_THROW(T->HideEditorAndFocus(), Exception);
    EXPECT_EQ(Log.Take(), "Validate");
    EXPECT_EQ(Col->Stores, 1);
    EXPECT_FALSE(T->IsEditorOpen());
    EXPECT_FALSE(EditorShown(T));
    EXPECT_EQ(T->GetEditNode(), nullptr);
    EXPECT_TRUE(T->HasFocusWithin());
    EXPECT_EQ(T->Items(0)->GetString(2), "a2");

    Col->FailStore = false;
    Col->FailLoad = true;
    EXPECT_THROW(T->ShowEditor(), Exception);
    EXPECT_FALSE(T->IsInitializingEditor());
    T->HideEditor();  // the half-bound edit closes like any other
    EXPECT_FALSE(T->IsEditorOpen());
    EXPECT_EQ(T->GetEditNode(), nullptr);
  }
}

// The ways an edit is refused: nothing opens, no editor shows.
TEST_F(TreeListEditingTest, AnEditOpensOnlyWhenEverythingAllowsIt) {
  struct Case {
    const char* Name;
    std::function<void(TkdTreeList*, TEditLog&)> Set;
    const char* Events;
  };
  const std::vector<Case> Cases = {
      {"aoEditing off", [](TkdTreeList* T, TEditLog&) { T->SetOptions(TkdTreeListOptions{}); }, ""},
      {"aoRowSelect",
       [](TkdTreeList* T, TEditLog&) {
         T->SetOptions(TkdTreeListOptions{aoEditing, aoRowSelect});
       },
       ""},
      {"OnEditing refuses", [](TkdTreeList*, TEditLog& L) { L.AllowEditing = false; }, "Editing a"},
      {"the column's DisableEditor", [](TkdTreeList* T, TEditLog&) { T->Columns(0)->SetDisableEditor(true); },
       "Editing a"},
      {"an update is open", [](TkdTreeList* T, TEditLog&) { T->BeginUpdate(); }, "Editing a"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      TkdTreeList* T = Make();
      TEditLog Log(*T);
      C.Set(T, Log);
      T->ShowEditor();
      Pump();
      EXPECT_EQ(Log.Take(), C.Events);
      EXPECT_FALSE(T->IsEditorOpen());
      EXPECT_FALSE(EditorShown(T));
      EXPECT_EQ(T->GetEditNode(), nullptr);
      // Without an open edit the editor's text reads empty and cannot be set.
      EXPECT_EQ(T->GetEditorText(), "");
      T->SetEditorText("set");
      EXPECT_EQ(T->Items(0)->GetString(0), "a0");
      if (T->IsUpdating()) T->EndUpdate();
    }
    Form.reset();
  }
}

// The focus coming back to the tree list while the edit is still open shows the editor
// again on its cell with what was typed, and a drop-down would not open its popup.
TEST_F(TreeListEditingTest, FocusReturningShowsTheEditorAgainWithoutReloadingOrAPopup) {
  TkdTreeList* T = Make(TCountingColumn::StaticClass());
  T->SetFocusedColumn(2);
  EditWith(T, "kept");
  auto* E = dynamic_cast<TCountingTextEdit*>(T->GetInplaceEditor());
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->AfterShows, 1);  // opened by the user: the popup may open
  // The editor is hidden behind the tree list's back, the edit still open; then the tree
  // list receives the focus from elsewhere.
  E->HideEditor();
  Pump();
  ASSERT_TRUE(T->IsEditorOpen());
  EXPECT_FALSE(EditorShown(T));
  SendMessage(T->GetHandle(), WM_SETFOCUS, 0, 0);
  Pump();
  EXPECT_TRUE(EditorShown(T));
  EXPECT_EQ(E->AfterShows, 1);
  EXPECT_EQ(T->GetEditorText(), "kept");
  EXPECT_TRUE(E->GetModified());
  EXPECT_EQ(T->GetEditNode(), T->Items(0));
}

// The focus going to another window (another form, a popup, another program) leaves the
// edit open; coming back to the tree list shows the editor with what was typed.
TEST_F(TreeListEditingTest, FocusInAnotherWindowKeepsTheEditOpen) {
  TkdTreeList* T = Make();
  TEditLog Log(*T);
  EditWith(T, "so far");
  TOwned<TForm> Second = PlainForm(200, 100);
  auto* Elsewhere = new TEdit(Second.get());
  Elsewhere->SetParent(Second.get());
  Second->Show();
  Elsewhere->SetFocus();
  Pump();
  EXPECT_TRUE(Elsewhere->Focused());
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_EQ(T->GetEditNode(), T->Items(0));
  Second.reset();
  T->SetFocus();
  Pump();
  EXPECT_TRUE(EditorShown(T));
  EXPECT_EQ(T->GetEditorText(), "so far");
  EXPECT_TRUE(T->HasFocusWithin());
  pt::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(T->Items(0)->GetString(0), "so far");
  EXPECT_EQ(Log.Take(), "Editing a, Change, Change, Change, Change, Change, Change, Validate, Edited a");
}

// An input method starting a composition opens the editor; a cancel-mode request reaches
// the open editor (a drop-down closes its popup).
TEST_F(TreeListEditingTest, CompositionOpensTheEditorAndCancelModeReachesIt) {
  TkdTreeList* T = Make(TCountingColumn::StaticClass());
  T->SetFocusedColumn(2);
  SendMessage(T->GetHandle(), WM_IME_STARTCOMPOSITION, 0, 0);
  Pump();
  ASSERT_TRUE(T->IsEditorOpen());
  auto* E = dynamic_cast<TCountingTextEdit*>(T->GetInplaceEditor());
  ASSERT_NE(E, nullptr);
  T->Perform(CM_CANCELMODE, 0, 0);
  EXPECT_EQ(E->CancelModes, 1);
  EXPECT_TRUE(T->IsEditorOpen());  // the edit itself goes on
}

// Rows opening or closing above the edited one and a new layout move the editor with its
// cell; when the cell leaves the rows on screen the edit ends and its value is posted.
TEST_F(TreeListEditingTest, TheEditorFollowsItsRowWhenRowsAboveOpenOrClose) {
  TkdTreeList* T = Make();
  T->BeginUpdate();
  for (int I = 0; I < 3; ++I) T->Items(0)->AddChild()->SetString(1, "x");
  for (int I = 0; I < 20; ++I) T->Items(1)->AddChild()->SetString(1, "y");
  T->EndUpdate();
  T->Items(2)->SetFocused(true);
  TEditLog Log(*T);
  EditWith(T, "q");
  auto OverItsCell = [&] {
    TRect Want = T->GetEditorRect(T->Items(2), 0);
    InflateRect(&Want, 2, 2);
    const TRect Got = T->GetInplaceEditor()->GetBoundsRect();
    return EqualRect(&Want, &Got) && EditorShown(T);
  };
  const int32_t Top0 = T->GetInplaceEditor()->GetBoundsRect().top;
  T->Items(0)->SetExpanded(true);
  Pump();
  EXPECT_TRUE(OverItsCell());
  EXPECT_EQ(T->GetInplaceEditor()->GetBoundsRect().top, Top0 + 3 * T->GetDefaultRowHeight());
  T->Items(0)->SetExpanded(false);
  Pump();
  EXPECT_TRUE(OverItsCell());
  EXPECT_EQ(T->GetInplaceEditor()->GetBoundsRect().top, Top0);
  EXPECT_EQ(T->GetEditorText(), "q");
  const int32_t Width0 = T->GetInplaceEditor()->GetWidth();
  T->Columns(0)->SetWidth(T->Columns(0)->GetWidth() + 50);  // a new layout: the cell is wider
  Pump();
  EXPECT_TRUE(OverItsCell());
  EXPECT_EQ(T->GetInplaceEditor()->GetWidth(), Width0 + 50);
  T->Items(1)->SetExpanded(true);  // pushes c below the rows on screen
  Pump();
  EXPECT_FALSE(T->IsEditorOpen());
  EXPECT_EQ(T->Items(2)->GetString(0), "q");
  EXPECT_EQ(Log.Take(), "Editing c, Change, Validate, Edited c");
}

// Each editor class has one editor, reused; the column sets it up.
TEST_F(TreeListEditingTest, OneEditorPerEditorClassSetUpByTheFocusedColumn) {
  TkdTreeList* T = Make(TkdTreeListMaskColumn::StaticClass());
  auto* Mask = static_cast<TkdTreeListMaskColumn*>(T->Columns(2));
  Mask->SetEditMask("999");
  T->Columns(1)->SetCharCase(TEditCharCase::ecUpperCase);
  T->Columns(1)->SetMaxLength(4);
  T->Columns(1)->SetReadOnly(true);
  T->Columns(1)->SetPasswordChar('*');
  T->Columns(1)->SetOEMConvert(true);
  struct Case {
    int Column;
    TClass Class;
    const char* Loaded;
    bool ReadOnly;
  };
  std::vector<TkdInplaceEdit*> Seen;
  for (const Case& C : {Case{0, TkdInplaceTreeListTextEdit::StaticClass(), "a0", false},
                        Case{1, TkdInplaceTreeListTextEdit::StaticClass(), "a1", true},
                        Case{2, TkdInplaceTreeListMaskEdit::StaticClass(), nullptr, false},
                        Case{0, TkdInplaceTreeListTextEdit::StaticClass(), "a0", false}}) {
    SCOPED_TRACE(C.Column);
    T->SetFocusedColumn(C.Column);
    T->ShowEditor();
    Pump();
    TkdInplaceEdit* E = T->GetInplaceEditor();
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->ClassType(), C.Class);
    if (C.Loaded) EXPECT_EQ(T->GetEditorText(), C.Loaded);
    EXPECT_EQ(E->GetReadOnly(), C.ReadOnly);
    EXPECT_EQ(T->CanEditModify(), !C.ReadOnly);
    // The reused editor takes each column's text settings afresh.
    if (auto* Text = dynamic_cast<TkdInplaceTextEdit*>(E); Text && C.Column < 2) {
      const bool Set = C.Column == 1;
      EXPECT_EQ(Text->GetMaxLength(), Set ? 4 : 0);
      EXPECT_EQ(Text->GetCharCase(), Set ? TEditCharCase::ecUpperCase : TEditCharCase::ecNormal);
      EXPECT_EQ(Text->GetPasswordChar(), Set ? '*' : 0);
      EXPECT_EQ(Text->GetOEMConvert(), Set);
    }
    if (auto* M = dynamic_cast<TkdInplaceMaskEdit*>(E)) EXPECT_EQ(M->GetEditMask(), "999");
    Seen.push_back(E);
    T->HideEditor();
  }
  EXPECT_EQ(Seen[0], Seen[1]);
  EXPECT_EQ(Seen[0], Seen[3]);
  EXPECT_NE(Seen[0], Seen[2]);
}

// What the tree list answers its editor.
TEST_F(TreeListEditingTest, TheTreeListAnswersItsEditorsQuestions) {
  TkdTreeList* T = Make();
  TFont Own;
  Own.SetSize(14);
  T->Columns(1)->SetFont(&Own);
  T->Columns(1)->SetColor(clYellow);
  struct Case {
    const char* Name;
    std::function<void(TkdTreeList*)> Set;
    std::function<bool(TkdTreeList*)> Holds;
  };
  const std::vector<Case> Cases = {
      {"every character is accepted", [](TkdTreeList*) {}, [](TkdTreeList* T) { return T->CanEditAcceptKey('#'); }},
      {"colour: the control's", [](TkdTreeList* T) { T->SetColor(clAqua); },
       [](TkdTreeList* T) { return T->GetEditColor() == clAqua; }},
      {"colour: the focused column's", [](TkdTreeList* T) { T->SetFocusedColumn(1); },
       [](TkdTreeList* T) { return T->GetEditColor() == clYellow; }},
      {"colour: OnGetEditColor decides last",
       [](TkdTreeList* T) {
         T->SetFocusedColumn(1);
         T->OnGetEditColor = [](TObject*, TColor& C) { C = clRed; };
       },
       [](TkdTreeList* T) { return T->GetEditColor() == clRed; }},
      {"font: the control's without an own column font", [](TkdTreeList*) {},
       [](TkdTreeList* T) { return T->GetEditFont() == T->GetFont(); }},
      {"font: the column's own", [](TkdTreeList* T) { T->SetFocusedColumn(1); },
       [](TkdTreeList* T) { return T->GetEditFont() == T->Columns(1)->GetFont(); }},
      {"hide focus rect",
       [](TkdTreeList* T) {
         T->SetOptions(TkdTreeListOptions{aoEditing, aoHideFocusRect});
       },
       [](TkdTreeList* T) { return T->ReservedQuery9(); }},
      {"click timing: aoImmediateEditor",
       [](TkdTreeList* T) {
         T->SetOptions(TkdTreeListOptions{aoEditing, aoImmediateEditor});
       },
       [](TkdTreeList* T) { return T->WantsClickTiming(); }},
      {"no click timing without it", [](TkdTreeList*) {}, [](TkdTreeList* T) { return !T->WantsClickTiming(); }},
      {"container option: aoShowButtonAlways",
       [](TkdTreeList* T) { T->SetOptionsEx(TkdTreeListOptionsEx{aoShowButtonAlways}); },
       [](TkdTreeList* T) { return T->ContainerOption(); }},
      {"Tab: aoTabs",
       [](TkdTreeList* T) {
         T->SetOptions(TkdTreeListOptions{aoEditing, aoTabs});
       },
       [](TkdTreeList* T) { return T->EditWantsTab(); }},
      {"popup border: 3D frame for the standard look", [](TkdTreeList* T) { T->SetLookAndFeel(lfStandard); },
       [](TkdTreeList* T) { return T->PopupBorderFor(xbsSingle) == pbFrame3D; }},
      {"popup border: single for a flat look", [](TkdTreeList* T) { T->SetLookAndFeel(lfFlat); },
       [](TkdTreeList* T) { return T->PopupBorderFor(xbsSingle) == pbSingle; }},
      {"keys captured once the focused column moved away",
       [](TkdTreeList* T) {
         T->ShowEditor();
         T->SetFocusedColumn(1);
       },
       [](TkdTreeList* T) { return T->IsKeyCaptured(); }},
      {"keys not captured on the opening column", [](TkdTreeList* T) { T->ShowEditor(); },
       [](TkdTreeList* T) { return !T->IsKeyCaptured(); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Set(T);
    EXPECT_TRUE(C.Holds(T));
    T->OnGetEditColor = nullptr;
    T->SetColor(clWindow);
    T->SetFocusedColumn(0);
    T->SetOptions(TkdTreeListOptions{aoEditing});
    T->SetOptionsEx(TkdTreeListOptionsEx{});
    if (T->IsEditorOpen()) T->HideEditor();
  }
}

// The style of the hosted editor follows the tree list where it is not set on the style.
TEST_F(TreeListEditingTest, TheEditStyleFollowsTheTreeList) {
  struct Case {
    bool Grid;
    TkdLookAndFeel Look;
    TkdEditBorderStyle Border;
    TkdEditButtonViewStyle Buttons;
  };
  TkdTreeList* T = Make();
  T->ShowEditor();
  TkdEditStyle* S = T->GetInplaceEditor()->GetStyle();
  ASSERT_NE(dynamic_cast<TkdTreeListEditStyle*>(S), nullptr);
  T->HideEditor();
  for (const Case& C : {Case{false, lfStandard, xbsSingle, bts3D}, Case{true, lfFlat, xbsNone, btsFlat},
                        Case{true, lfUltraFlat, xbsNone, btsHotFlat}}) {
    SCOPED_TRACE(static_cast<int>(C.Look));
    T->SetShowGrid(C.Grid);
    T->SetLookAndFeel(C.Look);
    EXPECT_EQ(S->GetBorderStyle(), C.Border);
    EXPECT_EQ(S->GetButtonStyle(), C.Buttons);
    EXPECT_EQ(S->GetBorderColor(), clWindowFrame);
    EXPECT_EQ(S->GetButtonTransparence(), ebtNone);
    EXPECT_EQ(S->GetEdges(), kdAllEdges);
    EXPECT_FALSE(S->GetHotTrack());
    EXPECT_FALSE(S->GetShadow());
  }
}

// The editor lies over its cell's edit rectangle (2 pixels more on every side) and paints
// the cell's colour with the text.
TEST_F(TreeListEditingTest, TheEditorIsPlacedOverItsCell) {
  TkdTreeList* T = Make();
  T->Columns(1)->SetColor(clYellow);
  T->Items(1)->SetFocused(true);
  T->SetFocusedColumn(1);
  T->ShowEditor();
  Pump();
  TkdInplaceEdit* E = T->GetInplaceEditor();
  ASSERT_TRUE(EditorShown(T));
  TRect Want = T->GetEditorRect(T->Items(1), 1);
  InflateRect(&Want, 2, 2);
  RECT Got{};
  GetWindowRect(E->GetHandle(), &Got);
  POINT Origin{0, 0};
  ClientToScreen(T->GetHandle(), &Origin);
  OffsetRect(&Got, -Origin.x, -Origin.y);
  EXPECT_EQ(Got.left, Want.left);
  EXPECT_EQ(Got.top, Want.top);
  EXPECT_EQ(Got.right, Want.right);
  EXPECT_EQ(Got.bottom, Want.bottom);
  // The cell's column starts at 100 in a 300 wide list: the editor is in the middle third.
  EXPECT_GE(Got.left, 98);
  EXPECT_LE(Got.right, 202);
  RECT C{};
  GetClientRect(E->GetHandle(), &C);
  const uint32_t Back = EditRgb(clYellow);
  EXPECT_EQ(pt::ClientPixel(E->GetHandle(), C.right - 3, (C.top + C.bottom) / 2), Back);
  int Ink = 0;
  for (int X = 0; X < C.right / 2; ++X)
    for (int Y = 0; Y < C.bottom; ++Y)
      if (pt::ClientPixel(E->GetHandle(), X, Y) != Back) ++Ink;
  EXPECT_GT(Ink, 5);  // the text "b1", selected
}

// A click on the focused cell opens the editor once the double-click time has passed; a
// column whose editor takes presses opens it at once and gets the press; with
// aoImmediateEditor the release opens it and the editor gets the click.
TEST_F(TreeListEditingTest, ClicksOpenTheEditorAfterTheDelayOrAtOnce) {
  TkdTreeList* T = Make(TCountingColumn::StaticClass());
  auto ClickCell = [&](int Column) {
    const TRect R = T->GetCellRect(T->Items(0), Column);
    Click(T, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
    Pump();
  };
  ClickCell(0);
  EXPECT_TRUE(T->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  EXPECT_FALSE(T->IsEditorOpen());
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_EQ(T->GetEditColumn(), 0);
  T->HideEditor();
  auto* Col = static_cast<TCountingColumn*>(T->Columns(2));
  Col->Immediate = true;
  ClickCell(2);  // without aoShowButtonAlways the column is not asked
  EXPECT_FALSE(T->IsEditorOpen());
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  T->HideEditor();
  T->SetOptionsEx(TkdTreeListOptionsEx{aoShowButtonAlways});
  ClickCell(2);
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_EQ(T->GetEditColumn(), 2);
  EXPECT_FALSE(T->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  auto* E = dynamic_cast<TCountingTextEdit*>(T->GetInplaceEditor());
  ASSERT_NE(E, nullptr);
  const TRect R = T->GetCellRect(T->Items(0), 2);
  EXPECT_EQ(E->Press.x, (R.left + R.right) / 2);  // in the tree list's coordinates
  EXPECT_EQ(E->Press.y, (R.top + R.bottom) / 2);
  T->HideEditor();
  Col->Immediate = false;
  T->SetOptionsEx(TkdTreeListOptionsEx{});
  T->SetOptions(TkdTreeListOptions{aoEditing, aoImmediateEditor});
  const int Clicks = E->Clicks;
  pt::AdvanceClock(GetDoubleClickTime() + 10);  // not a double click with the last one
  ClickCell(2);
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_EQ(E->Clicks, Clicks + 1);
}

// Each tree list keeps its own click-to-edit timer: another tree list's click neither
// kills it nor takes it over, and a tree list that loses the focus drops its own.
class TTimerWatchingTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  int EditorTicks = 0;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_TIMER && Message.WParam == TCustomkdTreeList::tkEditorDelay) ++EditorTicks;
    TkdTreeList::WndProc(Message);
  }
};

TEST_F(TreeListEditingTest, EachTreeListKeepsItsOwnClickToEditTimer) {
  Form = PlainForm(640, 300);
  Form->Show();
  auto MakeWatched = [&](int X) {
    auto* T = new TTimerWatchingTree(Form.get());
    T->SetParent(Form.get());
    T->SetBounds(X, 0, 250, 200);
    T->SetBorderStyle(bsNone);
    T->CreateColumn();
    T->SetOptions(TkdTreeListOptions{aoEditing});
    for (const char* R : {"a", "b"}) T->Add()->SetString(0, R);
    return T;
  };
  TTimerWatchingTree* A = MakeWatched(0);
  TTimerWatchingTree* B = MakeWatched(300);
  Pump();
  auto ClickFocusedCell = [&](TTimerWatchingTree* T) {
    const TRect R = T->GetCellRect(T->Items(0), 0);
    Click(T, (R.left + R.right) / 2, (R.top + R.bottom) / 2);  // focuses the row
    pt::AdvanceClock(GetDoubleClickTime() + 10);
    Pump();
    if (T->IsEditorOpen()) T->HideEditor();
    Click(T, (R.left + R.right) / 2, (R.top + R.bottom) / 2);  // the focused cell: the delay
    Pump();
  };
  ClickFocusedCell(B);
  ASSERT_TRUE(B->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  // A click into A: B lost the focus, so its pending edit goes (on its own window).
  ClickFocusedCell(A);
  EXPECT_FALSE(B->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  EXPECT_TRUE(A->IsTimerRunning(TCustomkdTreeList::tkEditorDelay));
  pt::AdvanceClock(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_EQ(B->EditorTicks, 0);
  EXPECT_EQ(A->EditorTicks, 1);
  EXPECT_TRUE(A->IsEditorOpen());
  EXPECT_FALSE(B->IsEditorOpen());
  EXPECT_EQ(A->GetEditNode(), A->Items(0));
  A->HideEditor();
  pt::AdvanceClock(5 * GetDoubleClickTime());
  Pump();
  EXPECT_EQ(A->EditorTicks, 1);  // stopped on A's window after it fired
  EXPECT_EQ(B->EditorTicks, 0);
}

// Typing a character with aoEnterShowEditor opens the editor with it; F2 ends a search.
TEST_F(TreeListEditingTest, TypingOpensTheEditorWithTheCharacterAndF2EndsASearch) {
  TkdTreeList* T = Make();
  T->SetOptionsEx(TkdTreeListOptionsEx{aoEnterShowEditor});
  pt::TypeText("q");
  Pump();
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_EQ(T->GetEditorText(), "q");
  pt::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(T->Items(0)->GetString(0), "q");
  T->SetOptionsEx(TkdTreeListOptionsEx{aoAutoSearch});
  pt::TypeText("b");
  Pump();
  ASSERT_TRUE(T->IsSearching());
  EXPECT_EQ(Name(T->GetFocusedNode()), "b0");
  pt::KeyPress(VK_F2);
  Pump();
  EXPECT_TRUE(T->IsEditorOpen());
  EXPECT_FALSE(T->IsSearching());
  EXPECT_EQ(T->GetEditorText(), "b0");
}

}  // namespace
