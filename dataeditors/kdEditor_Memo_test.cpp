// The memo editor: its Lines over the window (count, whole lines of any length, put,
// insert, delete, text), Enter and WantReturns, the window styles and the standalone size.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdEditor.h"
#include "platform/user_testing.h"
#include "platform/win32_richedit.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

class MemoEditorTest : public ControlTest {
 protected:
  TOwned<TForm> Form = PlainForm();
  TkdMemo* Make(const std::string& Text = "") {
    Form->Show();
    auto* M = new TkdMemo(Form.get());
    M->SetParent(Form.get());
    M->HandleNeeded();
    M->GetLines()->SetTextStr(Text);
    return M;
  }
};

TEST_F(MemoEditorTest, StandaloneMemoIsAMultiLineWindowOfItsOwnSize) {
  TkdMemo* M = Make();
  EXPECT_EQ(M->GetWidth(), 185);
  EXPECT_EQ(M->GetHeight(), 89);
  EXPECT_FALSE(M->GetAutoSize());
  EXPECT_TRUE(M->GetSelectionBar());
  EXPECT_FALSE(M->GetAutoSelect());
  const LONG Style = GetWindowLong(M->GetHandle(), GWL_STYLE);
  EXPECT_TRUE(Style & ES_MULTILINE);
  EXPECT_FALSE(Style & ES_AUTOHSCROLL);  // word wrap
  EXPECT_TRUE(Style & ES_SELECTIONBAR);
  M->SetScrollBars(ssVertical);
  M->SetHideScrollBars(false);
  const LONG After = GetWindowLong(M->GetHandle(), GWL_STYLE);
  EXPECT_TRUE(After & WS_VSCROLL);
  EXPECT_FALSE(After & WS_HSCROLL);
  EXPECT_TRUE(After & ES_DISABLENOSCROLL);
  EXPECT_EQ(M->GetWidth(), 185);  // recreating keeps the bounds
}

// Made in code, a memo has its own size and AutoSelect off before it has a parent, and a
// size set then survives its first parenting.
TEST_F(MemoEditorTest, AMemoMadeInCodeKeepsItsSizeThroughItsFirstParent) {
  auto* Fresh = new TkdMemo(Form.get());
  EXPECT_EQ(Fresh->GetWidth(), 185);
  EXPECT_EQ(Fresh->GetHeight(), 89);
  EXPECT_FALSE(Fresh->GetAutoSelect());
  auto* Sized = new TkdMemo(Form.get());
  Sized->SetBounds(5, 6, 300, 120);
  Sized->SetParent(Form.get());
  EXPECT_EQ(Sized->GetWidth(), 300);
  EXPECT_EQ(Sized->GetHeight(), 120);
  EXPECT_EQ(Sized->GetLeft(), 5);
}

TEST_F(MemoEditorTest, LinesCountAndReadTheWindowsLines) {
  struct Case {
    const char* Text;
    std::vector<std::string> Lines;
  };
  const Case Cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},  // a final line break makes no extra line
      {"a\n\nb", {"a", "", "b"}},          // any line break becomes CR LF
  };
  TkdMemo* M = Make();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    M->GetLines()->SetTextStr(C.Text);
    ASSERT_EQ(M->GetLines()->GetCount(), static_cast<int32_t>(C.Lines.size()));
    for (size_t I = 0; I < C.Lines.size(); ++I) EXPECT_EQ(M->GetLines()->Get(static_cast<int32_t>(I)), C.Lines[I]);
  }
}

TEST_F(MemoEditorTest, ALineLongerThan4096CharactersReadsBackWhole) {
  const std::string Long(100000, 'q');
  TkdMemo* M = Make("short\r\n" + Long + "\r\nend");
  EXPECT_EQ(M->GetLines()->Get(1), Long);
  EXPECT_EQ(M->GetLines()->Get(2), "end");
}

TEST_F(MemoEditorTest, PutInsertAndDeleteChangeTheWindowInPlace) {
  TkdMemo* M = Make("a\r\nb\r\nc");
  TStrings* L = M->GetLines();
  L->Put(1, "B");
  EXPECT_EQ(M->GetText(), "a\r\nB\r\nc");
  L->Put(7, "x");  // no such line: nothing
  L->Put(-1, "x");
  L->Insert(0, "first");
  EXPECT_EQ(M->GetText(), "first\r\na\r\nB\r\nc");
  L->Add("last");  // after a last line without a break
  EXPECT_EQ(M->GetText(), "first\r\na\r\nB\r\nc\r\nlast");
  L->Delete(4);  // the last line: to its end
  EXPECT_EQ(M->GetText(), "first\r\na\r\nB\r\nc\r\n");
  L->Add("x");  // the empty last line exists: inserted there with a break
  EXPECT_EQ(M->GetText(), "first\r\na\r\nB\r\nc\r\nx\r\n");
  L->Delete(0);
  EXPECT_EQ(M->GetText(), "a\r\nB\r\nc\r\nx\r\n");
  L->Delete(9);
  EXPECT_EQ(L->GetCount(), 4);
  L->Clear();
  EXPECT_EQ(L->GetCount(), 0);
  // Past the window's lines, after an empty last line: nothing.
  L->SetTextStr("a\r\n");
  L->Insert(2, "x");
  EXPECT_EQ(M->GetText(), "a\r\n");
}

TEST_F(MemoEditorTest, SettingTheTextSendsOneChange) {
  TkdMemo* M = Make();
  int Changes = 0;
  M->OnChange = [&](TObject*) { ++Changes; };
  M->GetLines()->SetTextStr("x\ny");
  EXPECT_EQ(Changes, 1);
  M->GetLines()->BeginUpdate();
  M->GetLines()->Add("z");
  M->GetLines()->EndUpdate();
  EXPECT_EQ(M->GetLines()->GetCount(), 3);
}

// Setting the text sends the window the control's own caption; emptying the window first
// replaces that caption, so the text set must not be read from it afterwards.
TEST_F(MemoEditorTest, TextSetOrLoadedIsTheTextTheWindowHolds) {
  TkdMemo* M = Make("before");
  for (const std::string& Text : {std::string("one"), std::string("two\r\nlines"), std::string(300, 'x')}) {
    SCOPED_TRACE(Text.substr(0, 20));
    M->SetText(Text);
    EXPECT_EQ(M->GetText(), Text);
    M->LoadValue(Variant(Text + "!"));
    EXPECT_EQ(M->GetText(), Text + "!");
  }
}

TEST_F(MemoEditorTest, EnterInsertsALineBreakOrGoesToTheDialog) {
  TkdMemo* M = Make("ab");
  M->SetFocus();
  SendMessage(M->GetHandle(), EM_SETSEL, 1, 1);
  pt::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(M->GetText(), "a\r\nb");
  M->SetWantReturns(false);
  pt::KeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(M->GetText(), "a\r\nb");  // nothing inserted
  EXPECT_FALSE(SendMessage(M->GetHandle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

TEST_F(MemoEditorTest, HorizontalScrollBarsScrollALongLineWithoutWordWrap) {
  const std::string Long(150, 'w');
  struct TCase {
    const char* Name;
    TScrollStyle Bars;
    bool WordWrap;
    bool Scrolls;
  } const Cases[] = {
      {"horizontal", ssHorizontal, false, true},
      {"both", ssBoth, false, true},
      {"word wrap", ssBoth, true, false},
  };
  for (const TCase& C : Cases) {
    TkdMemo* M = Make();
    M->SetWordWrap(C.WordWrap);
    M->SetScrollBars(C.Bars);
    M->GetLines()->SetTextStr(Long + "\r\nshort");
    HWND W = M->GetHandle();
    // The bar shows while there is something to scroll sideways.
    EXPECT_EQ((GetWindowLong(W, GWL_STYLE) & WS_HSCROLL) != 0, C.Scrolls) << C.Name;
    auto X = [&] { return static_cast<SHORT>(LOWORD(SendMessage(W, EM_POSFROMCHAR, 0, 0))); };
    const SHORT Before = X();
    SendMessage(W, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(X() < Before, C.Scrolls) << C.Name;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    ASSERT_TRUE(GetScrollInfo(W, SB_HORZ, &si)) << C.Name;
    EXPECT_EQ(si.nPos, Before - X()) << C.Name;
    TObject::Free(M);
  }
}

}  // namespace
