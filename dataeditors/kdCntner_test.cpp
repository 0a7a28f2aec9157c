// The editor container's base answers, the container hint window and the popup control.
#include "dataeditors/kdCntner.h"

#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "platform/user_testing.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {
// A container that counts its scroll messages.
class TScrollCounting : public TCustomkdContainer {
  KLV_CLASS(TScrollCounting, TCustomkdContainer)
 public:
  using TCustomkdContainer::TCustomkdContainer;
  int Up = 0, Down = 0;

 protected:
  void Dispatch(TMessage& M) override {
    // Every scroll code other than SB_LINEUP counts as down, which is enough because WheelScroll
    // sends only the two line codes.
    if (M.Msg == WM_VSCROLL) (LOWORD(M.WParam) == SB_LINEUP ? Up : Down)++;
    TCustomkdContainer::Dispatch(M);
  }
};

// A form that records the caption activation it is told about.
class TCaptionForm : public TForm {
  KLV_CLASS(TCaptionForm, TForm)
 public:
  using TForm::TForm;
  std::vector<bool> NcActivate;

 protected:
  void Dispatch(TMessage& M) override {
    // Records the wanted caption state before the base class handles it, so the last entry is the
    // latest request.
    if (M.Msg == WM_NCACTIVATE) NcActivate.push_back(M.WParam != 0);
    TForm::Dispatch(M);
  }
};

// Makes the base editor usable on its own and counts focus losses, still passing each one to the
// inherited handling.
class TInplaceOnly : public TkdInplaceEdit {
  KLV_CLASS(TInplaceOnly, TkdInplaceEdit)
 public:
  using TkdInplaceEdit::TkdInplaceEdit;
  int FocusLosses = 0;
  void DoFocusLost(HWND W) override {
    ++FocusLosses;
    TkdInplaceEdit::DoFocusLost(W);
  }
};
}  // namespace

KLV_CLASS_IMPL(TScrollCounting)
KLV_CLASS_IMPL(TCaptionForm)
KLV_CLASS_IMPL(TInplaceOnly)

class ContainerTest : public ControlTest {};

TEST_F(ContainerTest, APlainContainerForbidsChangesAndEveryCharacter) {
  auto Form = PlainForm();
  auto* Box = new TCustomkdContainer(Form.get());
  Box->SetParent(Form.get());
  auto* Edit = new TInplaceOnly(Box);
  Edit->SetParent(Box);
  EXPECT_FALSE(Box->CanEditModify());
  EXPECT_FALSE(Edit->CanModify());
  // The set mixes letters, a digit, a space, a sign and a byte above 127, so a refusal limited to
  // one kind of character would show up.
  for (char C : std::string("aZ0 #\xC0")) EXPECT_FALSE(Edit->IsValidChar(C)) << C;
  EXPECT_EQ(Box->PopupBorderFor(xbsFlat), pbFrame3D);
  Box->SetColor(clYellow);
  EXPECT_EQ(Box->GetEditColor(), clYellow);
  EXPECT_EQ(Box->GetEditFont(), Box->GetFont());
  EXPECT_FALSE(Box->IsInitializingEditor());
  Box->BeginEditorInit();
  EXPECT_TRUE(Box->IsInitializingEditor());
  Box->EndEditorInit();
  EXPECT_FALSE(Box->IsInitializingEditor());
  // Its editors take their style from it.
  EXPECT_EQ(Edit->GetStyle()->GetEdit(), Edit);
}

TEST_F(ContainerTest, TheWheelScrollsOnceALine) {
  auto Form = PlainForm();
  auto* Box = new TScrollCounting(Form.get());
  Box->SetParent(Form.get());
  Box->SetBounds(0, 0, 100, 100);
  // WheelScroll does nothing without a window handle, so the form is shown before any scrolling.
  Form->Show();
  Box->WheelScroll(true, 3);
  EXPECT_EQ(Box->Up, 3);
  Box->WheelScroll(false, 2);
  EXPECT_EQ(Box->Down, 2);
  // The platform's scroll bars serve as the flat ones.
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_RANGE | SIF_POS;
  Info.nMin = 0;
  Info.nMax = 50;
  Info.nPos = 7;
  Box->SetFlatScrollInfo(SB_VERT, Info, false);
  SCROLLINFO Back{};
  Back.cbSize = sizeof(Back);
  Back.fMask = SIF_POS;
  // Reads the position back through the container, showing that both calls reach the same scroll
  // bar.
  ASSERT_TRUE(Box->GetFlatScrollInfo(SB_VERT, Back));
  EXPECT_EQ(Back.nPos, 7);
}

TEST_F(ContainerTest, HintsAreKeptOnTheScreen) {
  const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  TkdContainerHintWindow Hint(nullptr);
  TFont F;
  struct TCase {
    const char* Name;
    // The first point leaves 5 pixels to the corner, so the hint must move left and up. The second
    // is negative and must end at (0, 0).
    TPoint P;
    bool Right, Bottom;  // expected flush with the screen's right / bottom
  } Cases[] = {{"bottom right", {SW - 5, SH - 5}, true, true}, {"above left", {-40, -30}, false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Hint.ShowHintText(C.P, "A cell text that does not fit", &F);
    RECT R;
    GetWindowRect(Hint.GetHandle(), &R);
    EXPECT_TRUE(IsWindowVisible(Hint.GetHandle()));
    if (C.Right)
      EXPECT_EQ(R.right, SW);
    else
      EXPECT_EQ(R.left, 0);
    if (C.Bottom)
      EXPECT_EQ(R.bottom, SH);
    else
      EXPECT_EQ(R.top, 0);
  }
  // A narrow maximum wraps the words: higher than one line.
  Hint.ShowHint(TPoint{10, 10}, 60, false, &F, "one two three four five six");
  RECT R;
  GetWindowRect(Hint.GetHandle(), &R);
  // 60 is the limit for the text, and ShowHint adds 6 pixels of margin to it.
  EXPECT_LE(R.right - R.left, 60 + 6);
  EXPECT_GT(R.bottom - R.top, 2 * 13);
  // The mouse goes through it, and it takes no activation.
  EXPECT_EQ(SendMessage(Hint.GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(12, 12)), HTTRANSPARENT);
  // The system adds WS_CLIPSIBLINGS to top-level windows and WS_VISIBLE on showing, so both are
  // masked out before the comparison.
  EXPECT_EQ(GetWindowLong(Hint.GetHandle(), GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS), WS_POPUP);
  EXPECT_TRUE(GetWindowLong(Hint.GetHandle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

namespace {
struct TPopupFixture {
  TOwned<TCaptionForm> Form{new TCaptionForm(nullptr)};
  TInplaceOnly* Edit;
  TkdInplacePopupControl* Popup;
  TPopupFixture() {
    // Without a border the client area starts at the form's corner, which makes the screen
    // positions below easy to work out.
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, 300, 200);
    Edit = new TInplaceOnly(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 100, 21);
    Popup = new TkdInplacePopupControl(Form.get());
    Popup->SetOwnerEdit(Edit);
    // Set before the popup's window is needed, because CreateParams reads the flag.
    Popup->SetIsPopup(true);
    // Screen coordinates just under the editor: 100 + 10 across and 100 + 10 + 21 down.
    Popup->SetBounds(110, 131, 120, 80);
    Form->Show();
    Form->SetFocus();
    Edit->SetFocus();
    // Handles the messages from showing and focusing, so that each test starts from a settled
    // state.
    Pump();
  }
  // The close messages waiting in the editor's queue.
  int CloseUps() {
    // Removes the messages as it counts them, so a second call reports only those posted since the
    // first.
    int N = 0;
    MSG M;
    while (PeekMessage(&M, Edit->GetHandle(), kdWM_CLOSEUP, kdWM_CLOSEUP, PM_REMOVE)) ++N;
    return N;
  }
};
}  // namespace

TEST_F(ContainerTest, APopupKeepsTheFormActiveAndTheEditorFocused) {
  TPopupFixture F;
  // Drops the activations from building the fixture, leaving only what ShowPopup causes.
  F.Form->NcActivate.clear();
  F.Popup->ShowPopup();
  Pump();
  EXPECT_TRUE(IsWindowVisible(F.Popup->GetHandle()));
  EXPECT_EQ(GetActiveWindow(), F.Form->GetHandle());
  EXPECT_EQ(GetFocus(), F.Edit->GetHandle());
  ASSERT_FALSE(F.Form->NcActivate.empty());
  EXPECT_TRUE(F.Form->NcActivate.back()) << "the form's caption stays active";
  // A click into the popup does not activate it either.
  const TPoint P = ScreenPoint(F.Popup, 20, 20);
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(GetActiveWindow(), F.Form->GetHandle());
  EXPECT_EQ(SendMessage(F.Popup->GetHandle(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_TRUE(GetWindowLong(F.Popup->GetHandle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  // The parent given to a popup-style window shows up as its owner.
  EXPECT_EQ(GetWindow(F.Popup->GetHandle(), GW_OWNER), F.Form->GetHandle());
}

TEST_F(ContainerTest, ClosingPostsTheCloseMessageEvenWhenHidden) {
  TPopupFixture F;
  // Empties the queue so that the next count belongs to ClosePopup alone.
  F.CloseUps();
  F.Popup->ClosePopup();  // never shown
  EXPECT_EQ(F.CloseUps(), 1);
  F.Popup->ShowPopup();
  F.Popup->ClosePopup();
  EXPECT_FALSE(IsWindowVisible(F.Popup->GetHandle()));
  EXPECT_EQ(F.CloseUps(), 1);
  // Checks that the editor has the focus after the popup is hidden.
  EXPECT_EQ(GetFocus(), F.Edit->GetHandle());
}

TEST_F(ContainerTest, LosingTheFocusClosesThePopupAndTellsTheEditor) {
  TPopupFixture F;
  F.Popup->ShowPopup();
  F.Edit->FocusLosses = 0;
  // Sent directly, with no window named as the new focus, so the handler is tested without moving
  // the real focus.
  SendMessage(F.Popup->GetHandle(), WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(IsWindowVisible(F.Popup->GetHandle()));
  EXPECT_EQ(F.Edit->FocusLosses, 1);
  EXPECT_GE(F.CloseUps(), 1);
}

TEST_F(ContainerTest, PopupFramesShadowsAndRegions) {
  const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW);
  struct TCase {
    const char* Name;
    TkdPopupBorder Border;
    bool Shadow;
    // The border width expected on each side, which has to agree with the inset table in the
    // popup's WM_NCCALCSIZE handling.
    int Inset;
  } Cases[] = {{"default", pbDefault, false, 0},
               {"single", pbSingle, false, 1},
               {"3-D", pbFrame3D, false, 4},
               {"flat", pbFlat, false, 2},
               {"3-D, shadow", pbFrame3D, true, 4}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPopupFixture F;
    F.Popup->SetPopupBorder(C.Border);
    F.Popup->SetShadow(C.Shadow);
    F.Popup->ShowPopup();
    Pump();
    HWND H = F.Popup->GetHandle();
    // The client area is inset by the border, and by the shadow at right and bottom.
    const int S = C.Shadow ? 2 : 0;
    // For the 3-D border with a shadow this is 120 - 8 - 2 = 110 wide, and the height below is 80
    // - 8 - 2 = 70.
    EXPECT_EQ(F.Popup->GetClientWidth(), 120 - 2 * C.Inset - S);
    EXPECT_EQ(F.Popup->GetClientHeight(), 80 - 2 * C.Inset - S);
    // GetWindowRgn copies into an existing region, so an empty one is made first and deleted by
    // the test.
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    if (C.Shadow) {
      ASSERT_NE(GetWindowRgn(H, R), ERROR);
      // The top-right and bottom-left corners lie outside both the popup body and its shifted
      // shadow.
      EXPECT_FALSE(PtInRegion(R, 119, 0));
      EXPECT_FALSE(PtInRegion(R, 0, 79));
      // The bottom-right pixel belongs to the shadow. The expected value is rebuilt with red in
      // the high byte, since a COLORREF keeps red in the low one.
      EXPECT_EQ(pt::WindowPixel(H, 119, 79),
                uint32_t(GetRValue(Shadow)) << 16 | uint32_t(GetGValue(Shadow)) << 8 | GetBValue(Shadow));
      std::vector<RECT> Native;
      EXPECT_TRUE(pt::NativeShape(H, &Native)) << "the shape reaches the native window";
    } else {
      EXPECT_EQ(GetWindowRgn(H, R), ERROR) << "no shadow, no region";
    }
    DeleteObject(R);
    if (C.Border != pbDefault) {
      // Compares the outer corner with a point near the middle. The default border is left out
      // because it draws no edge.
      EXPECT_NE(pt::WindowPixel(H, 0, 0), pt::WindowPixel(H, 60, 40)) << "a frame is drawn";
    }
  }
}

TEST_F(ContainerTest, TheWheelOverAnInplaceEditorScrollsItsContainer) {
  auto Form = PlainForm();
  auto* Box = new TScrollCounting(Form.get());
  Box->SetParent(Form.get());
  Box->SetBounds(0, 0, 200, 100);
  Form->Show();
  auto* Edit = new TInplaceOnly(Box);
  Edit->SetParent(Box);
  Edit->ShowEditorAt(TRect{10, 10, 110, 30});
  // Read from the system as DoMouseWheel does, so the expected count follows the machine's
  // setting.
  UINT Lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
  // The wheel distance travels in the high word, and a negative one means a turn towards the user,
  // which scrolls down.
  SendMessage(Edit->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(20, 20));
  EXPECT_EQ(Box->Down, static_cast<int>(Lines)) << "the editor keeps no wheel: the container scrolls";
  EXPECT_EQ(Box->Up, 0);
}
