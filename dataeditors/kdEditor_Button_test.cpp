// The button editor, the standalone editors as the dialogs set them, and the painted
// buttons of the drop-down, button and spin editors over their styles and states.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "dataeditors/kdEditor.h"
#include "platform/win32_imm.h"

namespace {

using namespace klv::classlib::testutil;

// Each test gets a hidden form with one button editor on it, and OnButtonClick pushes every
// reported index to Clicks, so a test can compare the whole click history. The form is passed as
// the editor's owner, which is why Edit is a plain pointer and must not be used once Form is gone.
class ButtonEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Edit = new TkdButtonEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    Edit->OnButtonClick = [this](TObject*, int32_t I) { Clicks.push_back(I); };
  }
  // Kept apart from SetUp so that a test can change the buttons or the style before the window
  // appears. Pump lets queued messages be handled, so the focus and the painting have settled when
  // Show returns.
  void Show() {
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  TOwned<TForm> Form;
  TkdButtonEdit* Edit = nullptr;
  std::vector<int32_t> Clicks;
};

TEST_F(ButtonEditTest, ANewEditorHasOneDefaultEllipsisThatCtrlEnterPresses) {
  TkdEditButtons* B = Edit->GetButtons();
  ASSERT_EQ(B->GetCount(), 1);
  EXPECT_EQ(B->GetItem(0)->GetKind(), bkEllipsis);
  EXPECT_TRUE(B->GetItem(0)->GetDefault());
  EXPECT_EQ(Edit->GetClickKey(), 16397);
  Show();
  // Control stays down around the Return press, so the editor sees the two as one chord. The only
  // button has index 0, which is what must be reported.
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_RETURN);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Clicks, std::vector<int32_t>{0});
}

TEST_F(ButtonEditTest, ANinthButtonIsRefusedAndLeavesEight) {
  TkdEditButtons* B = Edit->GetButtons();
  // The editor starts with one button, so seven more make eight and the next Add has to throw.
  for (int I = 1; I < 8; ++I) B->Add();
  try {
    B->Add();
    ADD_FAILURE() << "a ninth button";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Too many buttons ( >= 8)");
  }
  // Counted after the exception, so an Add that threw but had already inserted its button would be
  // noticed.
  EXPECT_EQ(B->GetCount(), 8);
}

TEST_F(ButtonEditTest, ClicksReportTheCollectionIndexAndDefaultIsExclusive) {
  TkdEditButtons* B = Edit->GetButtons();
  TkdEditButton* Second = B->Add();
  Second->SetKind(bkDown);
  // With button 0 hidden, visible position 0 maps to collection index 1. The click further down
  // must therefore report 1 and not 0.
  B->GetItem(0)->SetVisible(false);
  EXPECT_EQ(B->VisibleCount(), 1);
  EXPECT_EQ(B->VisibleToIndex(0), 1);
  Show();
  RECT W;
  GetWindowRect(Edit->Handle(), &W);
  // Six pixels in from the right edge and halfway down lies on the outermost button. The point is
  // in screen coordinates, as the mouse helpers are given them.
  const int X = W.right - 6, Y = (W.top + W.bottom) / 2;
  pt::MouseMove(X, Y);
  pt::MouseClick(X, Y);
  Pump();
  EXPECT_EQ(Clicks, std::vector<int32_t>{1});
  // A press released away from every button clicks nothing.
  pt::MouseMove(X, Y);
  // The press lands on the button but the release comes five pixels from the left edge, over the
  // text, so the list of clicks must keep its single entry.
  pt::MouseDown(X, Y);
  pt::MouseMove(W.left + 5, Y);
  pt::MouseUp(W.left + 5, Y);
  Pump();
  EXPECT_EQ(Clicks.size(), 1u);
  // Making the second button the default has to take the mark from the first one, which held it
  // since the editor was created.
  Second->SetDefault(true);
  EXPECT_FALSE(B->GetItem(0)->GetDefault());
  EXPECT_TRUE(Second->GetDefault());
}

TEST_F(ButtonEditTest, ExistButtonsIsStoredOnlyWithButtons) {
  EXPECT_TRUE(Edit->StoresExistButtonsProperty());
  EXPECT_TRUE(Edit->WriteExistButtonsProperty());
  // A description read with it keeps the buttons; one without it has none.
  Edit->ReadExistButtonsProperty(true);
  // Loaded is what settles the buttons: after the property was read as true the initial button
  // survives, while the second editor, which never read it, ends with an empty collection and then
  // has nothing to store.
  Edit->Loaded();
  EXPECT_EQ(Edit->GetButtons()->GetCount(), 1);
  auto* Bare = new TkdButtonEdit(Form.get());
  Bare->Loaded();
  EXPECT_EQ(Bare->GetButtons()->GetCount(), 0);
  EXPECT_FALSE(Bare->StoresExistButtonsProperty());
}

TEST_F(ButtonEditTest, HideInactiveButtonsShowOnlyWhileFocusedOrUnderTheMouse) {
  auto* Other = new TkdEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(10, 60, 121, 21);
  Edit->GetStyle()->SetButtonTransparence(ebtHideInactive);
  Form->Show();
  // The focus goes to the other editor first, as the button editor must be neither focused nor
  // under the mouse for its buttons to be hidden.
  Other->SetFocus();
  Pump();
  // View data is built anew on each call because the count is fixed at creation: hidden buttons
  // give a count of 0. The unique_ptr keeps the object alive while the cast pointer is read.
  const auto Buttons = [this] {
    std::unique_ptr<TkdEditViewData> VD = Edit->CreateViewData(false);
    return dynamic_cast<TkdDropDownEditViewData*>(VD.get())->ButtonCount;
  };
  EXPECT_EQ(Buttons(), 0);
  Edit->SetFocus();
  Pump();
  EXPECT_EQ(Buttons(), 1);
}

TEST(kdDropDownEdit, APressPostsTheOpeningAndThePopupsCloseMessageClearsTheOpenState) {
  TOwned<TForm> Form = PlainForm(300, 200, 20, 20);
  auto* Pick = new TkdPickEdit(Form.get());
  Pick->SetParent(Form.get());
  Pick->SetBounds(10, 10, 121, 21);
  Pick->GetItems()->Add("one");
  Form->Show();
  Pick->SetFocus();
  Pump();
  Pick->SetPopupOpenRequest(true);  // posted: nothing yet
  // The request only queues a message, so the flag must still be false here and turn true after
  // the next Pump.
  EXPECT_FALSE(Pick->GetPopupOpenFlag());
  Pump();
  EXPECT_TRUE(Pick->GetPopupOpenFlag());
  EXPECT_TRUE(Pick->IsPopupOpen());
  // SendMessage returns after the handler has run, so no Pump is needed before the check. The
  // handler only resets the open flag, hence the explicit CloseUp afterwards.
  SendMessage(Pick->Handle(), KDM_CLOSEUP, 0, 0);
  EXPECT_FALSE(Pick->GetPopupOpenFlag());
  Pick->CloseUp(false);
}

TEST(kdStandaloneEditors, TheSixClassesAreFormControlsAsTheDialogsSetThem) {
  TOwned<TForm> Form = PlainForm(400, 300);
  std::vector<TkdInplaceEdit*> Edits = {new TkdEdit(Form.get()),       new TkdMaskEdit(Form.get()),
                                        new TkdButtonEdit(Form.get()), new TkdSpinEdit(Form.get()),
                                        new TkdPickEdit(Form.get()),   new TkdMemo(Form.get())};
  for (TkdInplaceEdit* E : Edits) {
    // The loop shares its assertions among six classes, so the trace names the one that failed.
    SCOPED_TRACE(E->ClassName());
    EXPECT_FALSE(E->IsInplace());
    EXPECT_TRUE(E->GetTabStop());
    E->GetStyle()->SetBorderStyle(xbsFlat);
    E->SetReadOnly(false);  // still stored: the read-only bit
    EXPECT_TRUE(E->StoresStoredValuesProperty());
    // The whole value is compared, so a further bit set by the border style or by creation would
    // fail the test as well as a missing one.
    EXPECT_EQ(E->WriteStoredValuesProperty(), 64);
  }
  EXPECT_EQ(Edits[0]->GetWidth(), 121);
  EXPECT_EQ(Edits[0]->GetHeight(), 21);
}

// Dragged as a dock client, each editor docks into the site it is dropped on, with its
// OnStartDock and OnEndDock around the drag, and floats in a window of its own when undocked,
// still holding its text.
TEST(kdStandaloneEditors, EachDocksThroughADockDragAndFloatsWhenUndocked) {
  TOwned<TForm> Form = PlainForm(600, 400, 0, 0);
  Form->Show();
  Pump();
  // Factories are used instead of ready editors, so each one is created, dragged and freed before
  // the next, with a dock site of its own.
  const std::vector<std::function<TkdInplaceEdit*(TComponent*)>> Makers = {
      [](TComponent* O) { return new TkdEdit(O); },       [](TComponent* O) { return new TkdMaskEdit(O); },
      [](TComponent* O) { return new TkdButtonEdit(O); }, [](TComponent* O) { return new TkdSpinEdit(O); },
      [](TComponent* O) { return new TkdPickEdit(O); },   [](TComponent* O) { return new TkdMemo(O); }};
  for (const auto& Make : Makers) {
    auto* Site = new TPanel(Form.get());
    Site->SetParent(Form.get());
    Site->SetBounds(300, 10, 250, 200);
    Site->SetDockSite(true);
    TkdInplaceEdit* E = Make(Form.get());
    SCOPED_TRACE(E->ClassName());
    E->SetParent(Form.get());
    E->SetBounds(10, 300, 121, 21);
    E->SetDragKind(dkDock);
    // The memo and the spin editor are left out of the text check; they only have to dock and
    // float.
    const bool HasText = !dynamic_cast<TkdMemo*>(E) && !dynamic_cast<TkdSpinEdit*>(E);
    if (HasText) E->SetText("kept");
    // Both handlers hold this list, the editor and the site by reference, so the editor has to be
    // freed before the round ends.
    std::vector<std::string> Heard;
    E->OnStartDock = [&](TObject* Sender, TDragDockObject*&) { Heard.push_back(Sender == E ? "start" : "?"); };
    E->OnEndDock = [&](TObject*, TObject* Target, int32_t, int32_t) {
      Heard.push_back(Target == Site ? "end on the site" : Target ? "end elsewhere" : "end floating");
    };
    Pump();
    // Both points are taken before the drag, since docking moves the editor and a later conversion
    // would give another place.
    const TPoint From = ScreenPoint(E, 5, 5), Into = ScreenPoint(Site, 100, 100);
    // The whole mouse path, release included, is issued before BeginDrag, and the events are
    // checked only after the Pump that follows. The first step of 20 pixels stays near the start,
    // the next one reaches the site.
    pt::MouseMove(From.x, From.y);
    pt::MouseMove(From.x + 20, From.y);
    pt::MouseMove(Into.x, Into.y);
    pt::MouseUp(Into.x, Into.y);
    E->BeginDrag(true);
    Pump();
    EXPECT_EQ(Heard, (std::vector<std::string>{"start", "end on the site"}));
    EXPECT_EQ(E->GetHostDockSite(), Site);
    EXPECT_EQ(E->GetParent(), Site);
    // Docking to no target undocks the editor. Its host must then be a form, which the cast below
    // checks, and no longer the panel.
    ASSERT_TRUE(E->ManualDock(nullptr));
    Pump();
    auto* Float = dynamic_cast<TCustomForm*>(E->GetHostDockSite());
    ASSERT_NE(Float, nullptr);
    EXPECT_TRUE(IsWindowVisible(E->GetHandle()));
    if (HasText) EXPECT_EQ(E->GetText(), "kept");
    // The editor goes before its former site, and both go before the next round, so every editor
    // meets the same empty form.
    TObject::Free(E);
    TObject::Free(Site);
    Pump();
  }
}

// ImeMode reaches the editor's input context when it takes the focus and when set while it
// has it: closed, open, taken away (no context), or left as it was; ImeName is kept.
TEST(kdStandaloneEditors, ImeModeReachesTheInputContextOfTheFocusedEditor) {
  TOwned<TForm> Form = PlainForm(400, 200, 0, 0);
  auto* E = new TkdEdit(Form.get());
  E->SetParent(Form.get());
  auto* Other = new TkdMaskEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetTop(40);
  Form->Show();
  Other->SetFocus();
  Pump();
  struct TCase {
    const char* Name;
    TImeMode Mode;
    // Open is compared only where a context is expected and found; for the disabled mode it has no
    // effect.
    bool HasContext, Open;
  } const Cases[] = {{"closed", imClose, true, false},
                     {"open", imOpen, true, true},
                     {"taken away", imDisable, false, false},
                     {"an input mode opens it", imHira, true, true},
                     {"closed, then left as it was", imDontCare, true, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Leaving the state alone can only be seen against a known state. The editor is therefore
    // focused once with the closed mode, and the later focus with imDontCare must find the context
    // still closed.
    if (C.Mode == imDontCare) {
      E->SetImeMode(imClose);
      E->SetFocus();
      Other->SetFocus();
      Pump();
    }
    // Set before the focus comes: applied when it does.
    E->SetImeMode(C.Mode);
    E->SetFocus();
    Pump();
    HIMC Imc = ImmGetContext(E->GetHandle());
    EXPECT_EQ(Imc != nullptr, C.HasContext);
    if (Imc) EXPECT_EQ(ImmGetOpenStatus(Imc) != FALSE, C.Open);
    Other->SetFocus();
    Pump();
    // Checked after every mode, so that closing or removing the first editor's context is shown
    // not to spill over to its neighbour.
    HIMC OtherImc = ImmGetContext(Other->GetHandle());
    EXPECT_TRUE(OtherImc && ImmGetOpenStatus(OtherImc)) << "the other editor's context is its own";
  }
  // Set while focused: at once; and a context taken away comes back.
  E->SetFocus();
  // No Pump stands between setting the mode and reading the status, because a focused editor has
  // to apply it within the call.
  E->SetImeMode(imClose);
  EXPECT_FALSE(ImmGetOpenStatus(ImmGetContext(E->GetHandle())));
  E->SetImeMode(imDisable);
  EXPECT_EQ(ImmGetContext(E->GetHandle()), nullptr);
  E->SetImeMode(imOpen);
  // Asserted rather than expected, as the status check after it needs a context to ask.
  ASSERT_NE(ImmGetContext(E->GetHandle()), nullptr);
  EXPECT_TRUE(ImmGetOpenStatus(ImmGetContext(E->GetHandle())));
  E->SetImeName("Pinyin");
  EXPECT_EQ(E->GetImeName(), "Pinyin");
}

// ---------------------------------------------------------------------------------------
// Painted buttons.

uint32_t Rgb(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

// The number of pixels of Color in R of the window.
int CountColor(HWND H, const TRect& R, uint32_t Color) {
  int N = 0;
  // Right and bottom are excluded, as in Win32 rectangles, so adjoining rectangles share no pixel.
  for (int Y = R.top; Y < R.bottom; ++Y)
    for (int X = R.left; X < R.right; ++X) N += pt::WindowPixel(H, X, Y) == Color ? 1 : 0;
  return N;
}

// Rows inside R (window coordinates; its frame left out) that hold pixels of Color, as
// widths.
std::vector<int> RowWidths(HWND H, TRect R, uint32_t Color) {
  // Three columns on each side and two rows at top and bottom are dropped, since edge lines can
  // have the symbol's colour and would be counted as part of it.
  InflateRect(&R, -3, -2);
  std::vector<int> W;
  for (int Y = R.top; Y < R.bottom; ++Y) {
    int N = 0;
    for (int X = R.left; X < R.right; ++X) N += pt::WindowPixel(H, X, Y) == Color ? 1 : 0;
    // Rows without the colour are skipped, so front() is the symbol's top row and back() its
    // bottom row, wherever the symbol sits in the rectangle.
    if (N) W.push_back(N);
  }
  return W;
}

TEST(kdEditorButtonPaint, ArrowsDotsAndSpinHalvesOverStylesAndStates) {
  struct TCase {
    const char* Editor;
    TkdEditBorderStyle Border;
    TkdEditButtonViewStyle Button;
    const char* State;
  } const Cases[] = {
      {"pick", xbs3D, bts3D, "normal"},
      {"pick", xbsFlat, btsFlat, "focused"},
      {"pick", xbsSingle, btsHotFlat, "normal"},
      {"pick", xbsFlat, btsSimple, "disabled"},
      {"pick", xbsFlat, btsFlat, "read-only"},
      {"button", xbsFlat, bts3D, "normal"},
      {"button", xbs3D, btsFlat, "disabled"},
      {"button", xbsSingle, btsHotFlat, "hot"},
      {"spin", xbsFlat, bts3D, "normal"},
      {"spin", xbs3D, btsFlat, "focused"},
      {"spin", xbsSingle, btsHotFlat, "disabled"},
      {"spin", xbsFlat, btsSimple, "read-only"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Editor) + " " + std::to_string(C.Border) + " " + std::to_string(C.Button) + " " +
                 C.State);
    // Each case has its own form, so focus, hover and capture from one case cannot reach the next.
    TOwned<TForm> Form = PlainForm(200, 100, 30, 30);
    TkdInplaceEdit* E = nullptr;
    const std::string Ed = C.Editor;
    if (Ed == "pick")
      E = new TkdPickEdit(Form.get());
    else if (Ed == "button")
      E = new TkdButtonEdit(Form.get());
    else
      E = new TkdSpinEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, 10, 121, 21);
    E->GetStyle()->SetBorderStyle(C.Border);
    E->GetStyle()->SetButtonStyle(C.Button);
    const std::string St = C.State;
    if (St == "disabled") E->SetEnabled(false);
    if (St == "read-only") E->SetReadOnly(true);
    Form->Show();
    // Enabled and read-only are set before showing, but the focus needs a visible window and the
    // hot state needs a real mouse move, so these two come after it.
    if (St == "focused") E->SetFocus();
    Pump();
    if (St == "hot") {
      RECT W;
      GetWindowRect(E->Handle(), &W);
      pt::MouseMove(W.right - 6, (W.top + W.bottom) / 2);
      Pump();
    }
    HWND H = E->Handle();
    std::unique_ptr<TkdEditViewData> VD = E->CreateViewData(false);
    TkdEditLayout L;
    // The expected rectangles come from the editor's own layout, computed for the state just
    // painted, so the test does not depend on system metrics such as the scroll bar width.
    E->EditClass().CalcLayout(VD.get(), false, L);
    const bool Disabled = St == "disabled";
    // A disabled symbol is painted in the shadow colour over a highlight copy, so the main shape
    // has to be looked for in another colour.
    const uint32_t Symbol = Rgb(GetSysColor(Disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
    const bool HotFlatHot = C.Button == btsHotFlat && St == "hot";
    if (Ed == "spin") {
      TRect Up, Down;
      TkdInplaceSpinEdit::SpinRects(L, VD.get(), Up, Down);
      ASSERT_GT(Up.right - Up.left, 0);
      // The upper arrow widens downwards, the lower one narrows.
      const std::vector<int> U = RowWidths(H, Up, Symbol), D = RowWidths(H, Down, Symbol);
      ASSERT_GE(U.size(), 2u);
      ASSERT_GE(D.size(), 2u);
      // Only the first and last rows are compared, which is enough to tell an arrow pointing up
      // from one pointing down.
      EXPECT_LT(U.front(), U.back());
      EXPECT_GT(D.front(), D.back());
      EXPECT_EQ(U.back() % 2, 1);                                                             // an odd base
      if (Disabled) EXPECT_GT(CountColor(H, Down, Rgb(GetSysColor(COLOR_BTNHIGHLIGHT))), 0);  // embossed
      continue;
    }
    auto* D = dynamic_cast<TkdDropDownEditViewData*>(VD.get());
    ASSERT_TRUE(D);
    ASSERT_GE(D->ButtonCount, 1);
    TRect Rects[kdMaxEditButtons];
    TkdInplaceDropDownEdit::ButtonRects(L, D, Rects);
    const TRect B = Rects[0];
    // The outermost button ends exactly where the frame's border begins.
    EXPECT_EQ(B.right, L.FrameRect.right - L.BorderWidth);
    EXPECT_LE(L.InnerRect.right, B.left);  // the text area stops at the button
    // A hot button in the hot-flat style is filled with the shadow colour and carries its symbol
    // in the window colour; the other cases keep the usual symbol colour.
    const uint32_t Sym = HotFlatHot ? Rgb(GetSysColor(COLOR_WINDOW)) : Symbol;
    if (Ed == "pick") {
      const std::vector<int> W = RowWidths(H, B, Sym);
      ASSERT_GE(W.size(), 2u);
      EXPECT_GT(W.front(), W.back());  // pointing down
      EXPECT_EQ(W.front() % 2, 1);
    } else {
      // Three square dots.
      const std::vector<int> W = RowWidths(H, B, Sym);
      ASSERT_FALSE(W.empty());
      // A row through three equal dots has three times the dot size in pixels, for example 3 for
      // size 1 and 6 for size 2.
      if (!Disabled) EXPECT_EQ(W.front() % 3, 0);  // (embossed dots overlap their highlight)
    }
    if (Disabled) EXPECT_GT(CountColor(H, B, Rgb(GetSysColor(COLOR_BTNHIGHLIGHT))), 0);
  }
}

}  // namespace
