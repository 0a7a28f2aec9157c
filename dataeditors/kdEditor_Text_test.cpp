// The text editor: its rich-edit window, character case, length limit, password
// character, change and selection notifications, the context menu and its enabling, and
// the text cell painted from view data.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Menus.h"
#include "dataeditors/kdEditor.h"
#include "platform/user_testing.h"
#include "platform/win32_richedit.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

// Editors are created with Form as their owner, so the tests keep raw pointers and delete nothing
// themselves.
class TextEditorTest : public ControlTest {
 protected:
  TOwned<TForm> Form = PlainForm();
  // The form is shown first because focus and typed keys need a visible window. Text is assigned
  // before HandleNeeded forces the window into being, and a handler that a test attaches
  // afterwards does not count this first assignment.
  TkdEdit* MakeEdit(const std::string& Text = "") {
    Form->Show();
    auto* E = new TkdEdit(Form.get());
    E->SetParent(Form.get());
    E->SetText(Text);
    E->HandleNeeded();
    return E;
  }
};

TEST_F(TextEditorTest, TheWindowIsARichEditOfTheEditorsOwnClass) {
  TkdEdit* E = MakeEdit("abc");
  char Name[64] = {};
  GetClassName(E->GetHandle(), Name, sizeof Name);
  EXPECT_STREQ(Name, "TkdEdit");
  EXPECT_TRUE(E->HasRichEditWindow());
  // The comparison takes the whole mode mask, so an undo or code-page flag reported beside
  // TM_PLAINTEXT would fail it too.
  EXPECT_EQ(SendMessage(E->GetHandle(), EM_GETTEXTMODE, 0, 0), static_cast<LRESULT>(TM_PLAINTEXT));
  EXPECT_EQ(E->GetText(), "abc");
  EXPECT_FALSE(E->GetModified());
  // Typing goes through the window and reads back as Text.
  E->SetFocus();
  // Typed keys arrive as input messages, so Pump has to run before the text is read.
  pt::TypeText("de");
  Pump();
  EXPECT_EQ(E->GetText(), "de");  // entering selected all, typing replaced it
  EXPECT_TRUE(E->GetModified());
  // One Undo brings back "abc", so replacing the selection and typing both letters count as a
  // single undo step.
  E->Undo();
  EXPECT_EQ(E->GetText(), "abc");
  E->Redo();
  EXPECT_EQ(E->GetText(), "de");
}

TEST_F(TextEditorTest, CharCaseConvertsAtOnceWithoutOnChange) {
  TkdEdit* E = MakeEdit("MiXed");
  int Changes = 0;
  E->OnChange = [&](TObject*) { ++Changes; };
  E->SetCharCase(TEditCharCase::ecUpperCase);
  EXPECT_EQ(E->GetText(), "MIXED");
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(E->GetModified());
  E->SetText("abc");  // assigned text converts too, and a program's text is a change
  EXPECT_EQ(E->GetText(), "ABC");
  EXPECT_GE(Changes, 1);
  E->SetCharCase(TEditCharCase::ecLowerCase);
  EXPECT_EQ(E->GetText(), "abc");
  // 0xC0 becomes 0xE0, which an ASCII-only conversion would leave alone; 0xE1 is already lower
  // case and stays.
  EXPECT_EQ(ApplyCharCase("\xC0\xE1", TEditCharCase::ecLowerCase), "\xE0\xE1");  // by the code page
}

TEST_F(TextEditorTest, MaxLengthLimitsTypingAndANegativeValueStoresZero) {
  TkdEdit* E = MakeEdit();
  E->SetMaxLength(3);
  EXPECT_EQ(E->GetStoredValues() & kdsvMaxLength, kdsvMaxLength);
  E->SetFocus();
  pt::TypeText("abcdef");
  Pump();
  EXPECT_EQ(E->GetText(), "abc");
  // Zero means no limit: the three further letters are accepted behind "abc", giving six
  // characters where the old limit stopped at three.
  E->SetMaxLength(-5);
  EXPECT_EQ(E->GetMaxLength(), 0);
  pt::TypeText("xyz");
  Pump();
  EXPECT_EQ(E->GetText(), "abcxyz");
}

TEST_F(TextEditorTest, SelectionOperationsAndTheSelectionChangeEvent) {
  TkdEdit* E = MakeEdit("hello world");
  int SelChanges = 0;
  E->OnSelectionChange = [&](TObject*) { ++SelChanges; };
  // Offsets count from 0, so in "hello world" position 6 is the "w" and five characters reach the
  // end.
  E->SetSelStart(6);
  E->SetSelLength(5);
  EXPECT_EQ(E->GetSelStart(), 6);
  EXPECT_EQ(E->GetSelLength(), 5);
  EXPECT_EQ(E->GetSelText(), "world");
  char Buf[4];
  // The size argument caps the copy at 3 of the 5 selected characters. The string below is built
  // with an explicit length, so the check does not depend on a terminator in Buf.
  EXPECT_EQ(E->GetSelTextBuf(Buf, 3), 3);
  EXPECT_EQ(std::string(Buf, 3), "wor");
  EXPECT_GE(SelChanges, 2);
  // The text has 11 characters, so a caret at 11 stands behind the last one.
  E->DoF2();  // caret to the end, no selection
  EXPECT_EQ(E->GetSelStart(), 11);
  EXPECT_EQ(E->GetSelLength(), 0);
}

TEST_F(TextEditorTest, ContextMenuItemsFollowTheEditorsState) {
  TkdEdit* E = MakeEdit("secret");
  TPopupMenu* Menu = E->ContextMenu();
  // Items is fetched once and read after each update, so the test relies on UpdateContextMenu
  // changing these same items rather than building new ones.
  TMenuItem* Items = Menu->GetItems();
  ASSERT_EQ(Items->Count(), 9);
  const char* Captions[] = {"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All"};
  // Positions 2 and 7 are separators, which is why the checks below use only 0, 1, 3 to 6 and 8.
  for (int I = 0; I < 9; ++I) EXPECT_EQ(Items->GetItem(I)->GetCaption(), Captions[I]);
  // Text from another program is put on the clipboard so that Paste depends only on whether the
  // editor may change.
  pt::ForeignClipboard("clip");
  Pump();
  struct Case {
    const char* Name;
    int SelStart, SelLength;
    char Password;
    bool ReadOnly;
    bool Undo, Cut, Copy, Paste, Delete, SelectAll;
  };
  // A password keeps Cut and Copy off even with a selection, since both would put the hidden text
  // on the clipboard, while Delete stays on. Select All goes off only when the selection already
  // covers all six characters of "secret".
  const Case Cases[] = {
      {"no selection", 0, 0, 0, false, false, false, false, true, false, true},
      {"a selection", 1, 2, 0, false, false, true, true, true, true, true},
      {"all selected", 0, 6, 0, false, false, true, true, true, true, false},
      {"password", 1, 2, '*', false, false, false, false, true, true, true},
      {"read-only", 1, 2, 0, true, false, false, true, false, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    E->SetPasswordChar(C.Password);
    E->SetReadOnly(C.ReadOnly);
    E->SetSelStart(C.SelStart);
    E->SetSelLength(C.SelLength);
    // The enabled flags are worked out by this call, so it must follow the changes of password,
    // read-only state and selection.
    E->UpdateContextMenu();
    EXPECT_EQ(Items->GetItem(0)->GetEnabled(), C.Undo);
    EXPECT_FALSE(Items->GetItem(1)->GetEnabled());
    EXPECT_EQ(Items->GetItem(3)->GetEnabled(), C.Cut);
    EXPECT_EQ(Items->GetItem(4)->GetEnabled(), C.Copy);
    EXPECT_EQ(Items->GetItem(5)->GetEnabled(), C.Paste);
    EXPECT_EQ(Items->GetItem(6)->GetEnabled(), C.Delete);
    EXPECT_EQ(Items->GetItem(8)->GetEnabled(), C.SelectAll);
  }
  // The last row left the editor read-only, which would keep Delete disabled.
  E->SetReadOnly(false);
  E->SetPasswordChar(0);
  E->SetSelStart(0);
  E->SetSelLength(1);
  E->UpdateContextMenu();
  Items->GetItem(6)->Click();  // Delete
  EXPECT_EQ(E->GetText(), "ecret");
  // The flags still describe the state before the deletion until they are updated again.
  E->UpdateContextMenu();
  EXPECT_TRUE(Items->GetItem(0)->GetEnabled());
  Items->GetItem(0)->Click();  // Undo
  EXPECT_EQ(E->GetText(), "secret");
  E->UpdateContextMenu();
  // Redo becomes available only now, because there was nothing undone before.
  EXPECT_TRUE(Items->GetItem(1)->GetEnabled());
}

TEST_F(TextEditorTest, ContextMenuOpensOnlyInsideTheClientArea) {
  TkdEdit* E = MakeEdit("abc");
  TPoint P;
  const TPoint Inside = E->ClientToScreen(TPoint{5, 5});
  EXPECT_TRUE(E->ContextMenuPoint(Inside.x, Inside.y, P));
  EXPECT_EQ(P.x, Inside.x);
  const TPoint Outside = E->ClientToScreen(TPoint{E->GetClientRect().right + 10, 5});
  EXPECT_FALSE(E->ContextMenuPoint(Outside.x, Outside.y, P));
  // With the caret behind "abc", the keyboard position must have a client x above 0, which the
  // check after the conversion from screen coordinates relies on.
  E->SetSelStart(3);
  EXPECT_TRUE(E->ContextMenuPoint(-1, -1, P));  // from the keyboard: at the caret
  const TPoint Local = E->ScreenToClient(P);
  EXPECT_GT(Local.x, 0);
  EXPECT_LE(Local.x, E->GetClientRect().right);
}

TEST_F(TextEditorTest, ThePasswordCharacterHidesTheTextAndSurvivesRecreation) {
  TkdEdit* E = MakeEdit("pw");
  E->SetPasswordChar('#');
  EXPECT_EQ(SendMessage(E->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), '#');
  EXPECT_EQ(E->GetText(), "pw");
  // Nothing was typed, so the flag is set by hand to have a state that could get lost with the old
  // window.
  E->SetModified(true);
  E->SetSelectionBar(true);  // recreates the window
  // GetHandle is asked again because the handle from before the recreation is no longer valid.
  EXPECT_EQ(SendMessage(E->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), '#');
  EXPECT_TRUE(E->GetModified());  // kept over the recreation
  EXPECT_EQ(E->GetText(), "pw");
  RECT F{};
  SendMessage(E->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&F));
  EXPECT_EQ(F.left, 1 + 8);  // the selection bar
}

TEST_F(TextEditorTest, LoadedValuesAreNotUndoableAndNotModified) {
  TkdEdit* E = MakeEdit("a");
  int Changes = 0;
  E->OnChange = [&](TObject*) { ++Changes; };
  E->SetFocus();
  pt::TypeText("b");
  Pump();
  // The typed "b" has raised OnChange and left something to undo, so the counter restarts here and
  // the undo check below is a real one.
  Changes = 0;
  E->LoadValue(Variant(std::string("loaded")));
  EXPECT_EQ(E->GetText(), "loaded");
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(SendMessage(E->GetHandle(), EM_CANUNDO, 0, 0));
  // Clear, unlike LoadValue, counts as a change and raises OnChange once.
  E->Clear();
  EXPECT_EQ(E->GetText(), "");
  EXPECT_EQ(Changes, 1);
}

TEST_F(TextEditorTest, CellTextFromViewDataWithCasePasswordAndOffsets) {
  TBitmap Bmp;
  Bmp.SetSize(80, 20);
  HDC DC = Bmp.GetCanvas()->GetHandle();
  // No editor exists here: DrawContent works from this record alone and writes the text length and
  // line measures back into it. The brush and font are system objects, so nothing is deleted
  // afterwards.
  TkdTextEditViewData VD;
  VD.Value = Variant(std::string("abc"));
  VD.Brush = GetSysColorBrush(COLOR_WINDOW);
  VD.Font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  VD.BkColor = GetSysColor(COLOR_WINDOW);
  VD.TextColor = RGB(0, 0, 0);
  VD.MeasureLines = true;
  TkdInplaceTextEdit::DrawContent(DC, TRect{0, 0, 80, 20}, true, &VD);
  EXPECT_EQ(VD.DataLength, 3);
  EXPECT_GE(VD.LineCount, 1);
  EXPECT_GT(VD.LineHeight, 0);
  // The editor's own window is left to the rich edit.
  VD.MeasureLines = false;
  VD.IsEditClass = true;
  // The earlier call left 3 here; after the reset, a value still 0 shows that DrawContent did not
  // process the text.
  VD.DataLength = 0;
  TkdInplaceTextEdit::DrawContent(DC, TRect{0, 0, 80, 20}, false, &VD);
  EXPECT_EQ(VD.DataLength, 0);
}

}  // namespace

namespace {

// An editor built over a window class that was never registered (as when the rich-edit
// library cannot be loaded).
class TNoRichEdit : public TkdEdit {
  KLV_CLASS(TNoRichEdit, TkdEdit)
 public:
  using TkdEdit::TkdEdit;

 protected:
  // Creating a window of an unregistered class fails, which forces the editor onto its path
  // without a rich edit.
  const char* EditWindowClass() const override { return "KlvNoSuchRichEdit"; }
};

}  // namespace

KLV_CLASS_IMPL(TNoRichEdit)

namespace {

TEST_F(TextEditorTest, WithoutTheRichEditClassTheEditorKeepsItsTextButDoesNotEdit) {
  Form->Show();
  auto* E = new TNoRichEdit(Form.get());
  E->SetParent(Form.get());
  E->SetText("kept");
  E->HandleNeeded();
  EXPECT_FALSE(E->HasRichEditWindow());
  EXPECT_EQ(E->GetText(), "kept");
  E->SetFocus();
  pt::TypeText("xy");
  Pump();
  EXPECT_EQ(E->GetText(), "kept");
  // A rich edit would have selected everything on entry, as the first test shows; here focus
  // leaves no selection.
  EXPECT_EQ(E->GetSelLength(), 0);
}

TEST_F(TextEditorTest, OnContextPopupCanTakeTheRightClickFromTheEditorsOwnMenu) {
  TkdEdit* E = MakeEdit("abc");
  Pump();
  bool Shown = false;
  // The popup runs a modal loop, so the handler sends Escape in advance; without it the click
  // would never return to the test.
  E->ContextMenu()->OnPopup = [&](TObject*) {
    Shown = true;
    pt::KeyPress(VK_ESCAPE);  // the menu's own loop takes it and closes
  };
  const TPoint P = E->ClientToScreen(TPoint{5, 5});
  struct TCase {
    const char* Name;
    bool Handle;
    bool MenuShown;
  } const Cases[] = {{"handled", true, false}, {"not handled", false, true}};
  for (const TCase& C : Cases) {
    Shown = false;
    int Calls = 0;
    E->OnContextPopup = [&](TObject*, TPoint MousePos, bool& Handled) {
      ++Calls;
      // The event gets client coordinates: 5 is the x given to ClientToScreen, not the screen x
      // that is clicked.
      EXPECT_EQ(MousePos.x, 5) << C.Name;
      Handled = C.Handle;
    };
    pt::MouseClick(P.x, P.y, 3);
    Pump();
    // The event comes once in both cases; Handled decides only whether the menu follows.
    EXPECT_EQ(Calls, 1) << C.Name;
    EXPECT_EQ(Shown, C.MenuShown) << C.Name;
  }
}

}  // namespace
