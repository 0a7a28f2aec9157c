// Tests of container styles and the frame, and of the custom popup window with the
// hooks that close it.
#include "lookandfeel/kcContainer.h"

#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Strings.h"
#include "lookandfeel/LookAndFeelTestUtil.h"

using namespace klv::classlib::testutil;
using klv::lookandfeel::testutil::Rgb;
using klv::lookandfeel::testutil::Surface;

namespace {
// Counts how often an event fires. Events bind to it by address, so it must outlive their last
// call.
struct Counter {
  int N = 0;
  void Hit(TObject*) { ++N; }
};
}  // namespace

TEST(ContainerStyle, EqualAssignedValueFiresNoChange) {
  TkcContainerStyle S(nullptr);
  Counter C;
  S.OnValuesChanged = TNotifyEvent(&C, &Counter::Hit);
  // The first assignment fires even if it matches the value in effect, as it turns a default into
  // an assigned value. Repeating it changes nothing and stays silent.
  S.SetBorderStyle(cbsFlat);
  EXPECT_EQ(C.N, 1);
  S.SetBorderStyle(cbsFlat);
  EXPECT_EQ(C.N, 1);
  EXPECT_TRUE(S.IsValueSet(svBorderStyle));
  // Between BeginUpdate and EndUpdate changes are collected: two assignments give one event,
  // taking the count from 1 to 2.
  S.BeginUpdate();
  S.SetShadow(true);
  S.SetHotTrack(false);
  EXPECT_EQ(C.N, 1);
  S.EndUpdate();
  EXPECT_EQ(C.N, 2);
}

TEST(ContainerStyle, SharedModeReportsEverythingAssignedAndNeverFires) {
  // The second argument turns on the shared mode.
  TkcContainerStyle S(nullptr, true);
  Counter C;
  S.OnValuesChanged = TNotifyEvent(&C, &Counter::Hit);
  S.SetBorderStyle(cbs3D);
  EXPECT_EQ(C.N, 0);
  // Every value is reported as assigned, though one setter was called; the getters below still
  // give defaults for values nobody set.
  EXPECT_EQ(S.GetAssignedValues(), kcAllStyleValues);
  EXPECT_EQ(S.GetBorderColor(), clDefault);
  EXPECT_TRUE(S.GetEdges().Empty());
}

TEST(ContainerStyle, ControllerValuesAndRefusedLoops) {
  TkcStyleController Ctl(nullptr);
  TkcContainerStyle S(nullptr);
  Ctl.GetStyle()->SetBorderColor(clRed);
  S.SetStyleController(&Ctl);
  EXPECT_EQ(S.GetBorderColor(), clRed);
  // A value supplied by the controller does not count as the style's own.
  EXPECT_FALSE(S.IsValueSet(svShadow));
  // An own value wins over the controller's, which stays red.
  S.SetBorderColor(clBlue);
  EXPECT_EQ(S.GetBorderColor(), clBlue);
  // A controller whose style is this one is refused.
  Ctl.GetStyle()->SetStyleController(&Ctl);
  EXPECT_EQ(Ctl.GetStyle()->GetStyleController(), nullptr);
  // So is one whose style takes its values from this one.
  TkcStyleController Other(nullptr);
  // This link is allowed. The one after it would close the ring, each style asking the other for
  // its values without end, so it is refused and the controller stays null.
  Other.GetStyle()->SetStyleController(&Ctl);
  Ctl.GetStyle()->SetStyleController(&Other);
  EXPECT_EQ(Ctl.GetStyle()->GetStyleController(), nullptr);
  // The two subscribers are the first style and the second controller's style; the refused
  // attempts must leave no entry behind.
  EXPECT_EQ(Ctl.SubscriberCount(), 2);
}

TEST(ContainerStyle, BorderStyleDefaultFollowsTheLookAndFeel) {
  TkcContainerStyle S(nullptr);
  // No border style is assigned, so the getter works it out from the look and feel on each call:
  // flat gives cbsFlat, standard gives cbs3D.
  S.GetLookAndFeel()->SetKind(lfFlat);
  EXPECT_EQ(S.GetBorderStyle(), cbsFlat);
  S.GetLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(S.GetBorderStyle(), cbs3D);
}

TEST(ContainerFrame, HotMappingAndUltraFlatColours) {
  TkcContainerStyle S(nullptr);
  TkcContainerViewInfo V;
  S.SetBorderStyle(cbsFlat);
  // After width and height come the flags; the first is enabled, the third focused and the last
  // hot. A hot flat border is drawn as 3D.
  ComputeContainerFrame(V, S, 100, 20, true, false, false, true);
  EXPECT_EQ(V.EdgeStyle, cbs3D);
  ComputeContainerFrame(V, S, 100, 20, true, false, false, false);
  EXPECT_EQ(V.EdgeStyle, cbsFlat);
  EXPECT_EQ(V.HotLevel, 1);
  // Ultra-flat keeps a single line whether hot or not; just its colour changes, from the button
  // shadow to the highlight.
  S.SetBorderStyle(cbsUltraFlat);
  ComputeContainerFrame(V, S, 100, 20, true, false, false, false);
  EXPECT_EQ(V.EdgeStyle, cbsSingle);
  EXPECT_EQ(V.EdgeColor, clBtnShadow);
  ComputeContainerFrame(V, S, 100, 20, true, false, false, true);
  EXPECT_EQ(V.EdgeStyle, cbsSingle);
  EXPECT_EQ(V.EdgeColor, clHighlight);
  // Even without a border, focus brings up a flat edge, and the frame starts 2 pixels in.
  S.SetBorderStyle(cbsNone);
  ComputeContainerFrame(V, S, 100, 20, true, false, true, false);
  EXPECT_EQ(V.EdgeStyle, cbsFlat);  // focused: hot
  EXPECT_EQ(V.FrameRect.left, 2);
  // With the enabled flag off the state is exactly kcsDisabled, with no other bit, and the
  // background turns to the button face.
  ComputeContainerFrame(V, S, 100, 20, false, false, false, false);
  EXPECT_EQ(V.State, kcsDisabled);
  EXPECT_EQ(V.BackColor, clBtnFace);
}

TEST(ContainerFrame, EdgesWithoutRight) {
  TkcContainerStyle S(nullptr);
  S.SetHotTrack(false);
  S.SetTransparentBorder(false);
  S.SetEdges(TkcBorders{bLeft, bTop, bBottom});
  for (auto Style : {cbsSingle, cbsFlat}) {
    S.SetBorderStyle(Style);
    TkcContainerViewInfo V;
    ComputeContainerFrame(V, S, 40, 20, true, false, false, false);
    // The surface starts out red, so a pixel the frame leaves unpainted cannot pass for a painted
    // one.
    Surface Sf(40, 20, clRed);
    V.PaintBody(Sf.Canvas.get());
    // Column 39 is the last of the 40. A single border paints it although the right edge was left
    // out; for the flat border the left edge, which was asked for, is tested instead.
    if (Style == cbsSingle)
      EXPECT_EQ(Sf.Pixel(39, 10), Rgb(clWindowFrame));  // single frames all four sides
    else
      EXPECT_EQ(Sf.Pixel(0, 10), Rgb(clBtnShadow));
    EXPECT_EQ(Sf.Pixel(20, 10), Rgb(clWindow));
  }
}

// ----- popups -------------------------------------------------------------------------------
namespace {
// Gives the popup tests a visible form with two panels: one that opens popups and one that is
// somewhere else on the same form.
class PopupTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(400, 300, 50, 50);
    Opener = new TPanel(Form.get());
    Opener->SetParent(Form.get());
    Opener->SetBounds(10, 10, 100, 20);
    // Far enough down to stay uncovered: a popup below the opener spans 30 to 90 in the form's
    // client area, and this panel starts at 200.
    Other = new TPanel(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 200, 100, 20);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // Popups go before the form, because they refer to a panel that the form owns.
    Popups.clear();
    Form.reset();
    ControlTest::TearDown();
  }
  // Makes a closed popup owned by the fixture. Modal running is off, as OpenPopup would otherwise
  // not return until the popup closed.
  TkcCustomPopupWindow* NewPopup(bool TakesFocus = false) {
    auto* P = new TkcCustomPopupWindow(Opener);
    Popups.emplace_back(P);
    P->SetTakesFocus(TakesFocus);
    P->SetRunsModal(false);
    P->AnchorControl = Opener;
    P->AnchorRect = Rect(0, 0, 100, 20);
    P->SetBounds(0, 0, 80, 60);
    // The popup has no children to fit to, so it keeps the 80 by 60 set above.
    P->AutoFit = false;
    return P;
  }
  TOwned<TForm> Form;
  TPanel* Opener = nullptr;
  TPanel* Other = nullptr;
  std::vector<TOwned<TkcCustomPopupWindow>> Popups;
};
}  // namespace

TEST_F(PopupTest, OpensBelowItsOpenerAndFiresTheEvents) {
  TkcCustomPopupWindow* P = NewPopup();
  Counter Shown, Closed;
  P->OnPopupShown = TNotifyEvent(&Shown, &Counter::Hit);
  P->OnPopupClosed = TNotifyEvent(&Closed, &Counter::Hit);
  P->OpenPopup(nullptr);
  EXPECT_TRUE(P->IsOpen());
  EXPECT_EQ(OpenPopups().size(), 1u);
  // The anchor is 20 high, so its lower left corner is the place expected for the popup.
  const TPoint Below = Opener->ClientToScreen(TPoint{0, 20});
  EXPECT_EQ(P->GetLeft(), Below.x);
  EXPECT_EQ(P->GetTop(), Below.y);
  // Opening an open popup returns at once: the event count stays at 1 and the list does not get a
  // second entry.
  P->OpenPopup(nullptr);
  EXPECT_EQ(Shown.N, 1);
  P->ClosePopupWindow(false);
  EXPECT_FALSE(P->IsOpen());
  EXPECT_EQ(Closed.N, 1);
}

TEST_F(PopupTest, AClickElsewhereClosesIt) {
  TkcCustomPopupWindow* P = NewPopup();
  P->OpenPopup(nullptr);
  Pump();
  ASSERT_TRUE(P->IsOpen());
  // A click inside the popup keeps it.
  const TPoint In = P->ClientToScreen(TPoint{10, 10});
  // BelongsToPopup finds the window to be the popup's own, so HandleOutsideClick passes it over.
  pt::MouseClick(In.x, In.y);
  Pump();
  EXPECT_TRUE(P->IsOpen());
  // The other panel lies in the opener's form but not in the opener, so the popup closes without
  // being marked as closed by an opener click.
  Click(Other, 5, 5);
  Pump();
  EXPECT_FALSE(P->IsOpen());
  EXPECT_FALSE(P->ClosedByOpenerClick);
}

TEST_F(PopupTest, AClickOnTheOpenersAnchorMarksItAndReachesTheOpener) {
  TkcCustomPopupWindow* P = NewPopup();
  P->OpenPopup(nullptr);
  Pump();
  Counter Clicks;
  Opener->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++Clicks.N; });
  // The point (5, 5) lies in the 100 by 20 anchor, so the popup is marked. The opener is still
  // visible after the close, so the hook lets the press through and the panel counts it.
  Click(Opener, 5, 5);
  Pump();
  EXPECT_FALSE(P->IsOpen());
  EXPECT_TRUE(P->ClosedByOpenerClick);
  EXPECT_EQ(Clicks.N, 1);
}

TEST_F(PopupTest, HidingTheOpenerClosesItsPopupAndTheOnesOpenedAfter) {
  TkcCustomPopupWindow* First = NewPopup();
  First->OpenPopup(nullptr);
  // This popup's own opener stays visible. It must close only because it was opened after the
  // first one.
  auto* Nested = new TkcCustomPopupWindow(Other);
  Popups.emplace_back(Nested);
  Nested->SetTakesFocus(false);
  Nested->SetRunsModal(false);
  Nested->OpenPopup(nullptr);
  ASSERT_EQ(OpenPopups().size(), 2u);
  Opener->Hide();
  Pump();
  EXPECT_FALSE(First->IsOpen());
  EXPECT_FALSE(Nested->IsOpen());
}

TEST_F(PopupTest, DeactivatingTheApplicationClosesPopups) {
  TkcCustomPopupWindow* P = NewPopup();
  P->OpenPopup(nullptr);
  // Sent, not posted: the hook that closes popups is a WH_CALLWNDPROC hook and sees sent messages.
  SendMessage(Form->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
  Pump();
  EXPECT_FALSE(P->IsOpen());
}

TEST_F(PopupTest, NonModalPopupDropsSystemKeysButNavigation) {
  TkcCustomPopupWindow* P = NewPopup();
  // The arrow and F4 are accepted with Alt held; a letter is not.
  EXPECT_TRUE(P->AcceptsSysKey(VK_DOWN));
  EXPECT_TRUE(P->AcceptsSysKey(VK_F4));
  EXPECT_FALSE(P->AcceptsSysKey('X'));
  P->OpenPopup(nullptr);
  // The message hook does its work when PeekMessage removes the key, so the X arrives as WM_NULL
  // while F4 arrives unchanged.
  PostMessage(Form->GetHandle(), WM_SYSKEYDOWN, 'X', 0);
  MSG M;
  ASSERT_TRUE(PeekMessage(&M, Form->GetHandle(), 0, 0, PM_REMOVE));
  EXPECT_EQ(M.message, static_cast<UINT>(WM_NULL));
  PostMessage(Form->GetHandle(), WM_SYSKEYDOWN, VK_F4, 0);
  ASSERT_TRUE(PeekMessage(&M, Form->GetHandle(), 0, 0, PM_REMOVE));
  EXPECT_EQ(M.message, static_cast<UINT>(WM_SYSKEYDOWN));
  P->ClosePopupWindow(false);
}

// ----- the inner list box --------------------------------------------------------------------
namespace {
class InnerListBoxTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(300, 300, 0, 0);
    Form->Show();
    Pump();
  }
  TOwned<TForm> Form;
};
}  // namespace

// A list with no parent has nowhere to put its bars; adjusting them must cope with that and leave
// both hidden.
TEST_F(InnerListBoxTest, WithoutAParentNoBarsShow) {
  TOwned<TkcCustomInnerListBox> L(new TkcCustomInnerListBox(nullptr));
  L->AdjustLookAndFeelBars();
  EXPECT_FALSE(L->GetVertBar()->GetVisible());
  EXPECT_FALSE(L->GetHorzBar()->GetVisible());
}

TEST_F(InnerListBoxTest, LookAndFeelBarCoversTheNativeOneAndScrollsTheList) {
  auto* L = new TkcCustomInnerListBox(Form.get());
  L->SetParent(Form.get());
  L->SetBounds(20, 20, 120, 100);
  // Fifty items do not fit into a height of 100, so the native vertical bar appears and can be
  // covered.
  for (int I = 0; I < 50; ++I) L->GetItems()->Add("item " + std::to_string(I));
  Pump();
  L->AdjustLookAndFeelBars();
  TkcScrollBar* V = L->GetVertBar();
  ASSERT_TRUE(V->GetVisible());
  // The bar is a sibling of the list, not its child, which is why its position is compared in the
  // form's coordinates further down.
  EXPECT_EQ(V->GetParent(), Form.get());
  SCROLLBARINFO Info{};
  // GetScrollBarInfo fails unless the size is filled in first.
  Info.cbSize = sizeof(Info);
  ASSERT_TRUE(GetScrollBarInfo(L->GetHandle(), OBJID_VSCROLL, &Info));
  const TPoint TL = Form->ScreenToClient(TPoint{Info.rcScrollBar.left, Info.rcScrollBar.top});
  EXPECT_EQ(V->GetLeft(), TL.x);
  EXPECT_EQ(V->GetTop(), TL.y);
  // The range runs over item indexes, so 50 items give a maximum of 49.
  EXPECT_EQ(V->GetMax(), 49);
  // Scrolling the covering bar must move the list itself, and afterwards both bars have to agree
  // on the position.
  V->ApplyScrollCode(scPageDown);
  EXPECT_GT(L->GetTopIndex(), 0);
  EXPECT_EQ(V->GetPosition(), GetScrollPos(L->GetHandle(), SB_VERT));
  EXPECT_FALSE(L->GetHorzBar()->GetVisible());
}

TEST_F(InnerListBoxTest, TabAndEnterInAContainerNeverReachTheListBox) {
  auto* C = new TkcContainer(Form.get());
  C->SetParent(Form.get());
  auto* L = new TkcCustomInnerListBox(Form.get());
  // The two are linked from both sides: the list knows its container, and the container hosts the
  // list.
  L->SetContainer(C);
  C->SetHostedControl(L);
  std::vector<char> Seen;
  L->OnKeyPress = TKeyPressEvent([&](TObject*, char& K) { Seen.push_back(K); });
  Pump();
  // The characters are sent straight to the list's window, past any handling in a message loop, so
  // it is the list that has to drop Tab and Enter.
  SendMessage(L->GetHandle(), WM_CHAR, '\t', 0);
  SendMessage(L->GetHandle(), WM_CHAR, '\r', 0);
  SendMessage(L->GetHandle(), WM_CHAR, 'a', 0);
  EXPECT_EQ(Seen, std::vector<char>{'a'});
  // The list still asks for Tab, so that the key comes to it and is not used up as dialog
  // navigation.
  EXPECT_TRUE(SendMessage(L->GetHandle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
}

TEST_F(PopupTest, ModalPopupRunsUntilClosedAndDropsAltEnter) {
  TkcCustomPopupWindow* P = NewPopup(true);
  P->SetRunsModal(true);
  std::vector<UINT> SysKeys;
  // The messages below are posted before the popup opens, so its window has to exist already.
  P->HandleNeeded();
  P->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& K, TShiftState) { SysKeys.push_back(K); });
  // Queued ahead of the close, so the modal loop meets Alt+Enter while the popup is still running
  // and has to take it out of the queue.
  PostMessage(P->GetHandle(), WM_SYSKEYDOWN, VK_RETURN, 0);
  PostMessage(P->GetHandle(), WM_APP + 0x65, 0, 0);  // close
  P->OpenPopup(nullptr);                             // returns once the posted close has run
  EXPECT_FALSE(P->IsOpen());
  EXPECT_TRUE(SysKeys.empty());
  MSG M;
  // The key was removed, not just left unread.
  EXPECT_FALSE(PeekMessage(&M, P->GetHandle(), WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE));
}

TEST_F(PopupTest, ClosingAFocusTakingPopupSendsTheCloseToTheOpenersForm) {
  TkcCustomPopupWindow* P = NewPopup(true);
  P->OpenPopup(nullptr);
  int Closes = 0;
  // Refusing keeps the form alive for the rest of the test and for TearDown, while the count shows
  // that the request arrived.
  Form->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& CanClose) {
    ++Closes;
    CanClose = false;
  });
  // The hook closes the popup and posts WM_CLOSE to the form; Pump then delivers it.
  SendMessage(P->GetHandle(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(P->IsOpen());
  EXPECT_EQ(Closes, 1);
}

TEST_F(PopupTest, TheOpenersFormCaptionStaysActiveWhileItsPopupIsOpen) {
  TkcCustomPopupWindow* P = NewPopup();
  P->OpenPopup(nullptr);
  int Inactive = 0;
  const TWndMethod Original = Form->WindowProc;
  // Wraps the form's own handler. A swallowed message never gets this far, so the count tells
  // whether the form saw its deactivation.
  Form->WindowProc = TWndMethod([&](TMessage& M) {
    if (M.Msg == WM_NCACTIVATE && !M.WParam) ++Inactive;
    Original(M);
  });
  // TRUE is the answer of SwallowOnce, which stood in for the form's procedure.
  EXPECT_EQ(SendMessage(Form->GetHandle(), WM_NCACTIVATE, FALSE, 0), TRUE);
  EXPECT_EQ(Inactive, 0);
  // Only that one message: the form's own procedure is back.
  P->ClosePopupWindow(false);
  // With no popup open the hook swallows nothing, and the message reaches the form again.
  SendMessage(Form->GetHandle(), WM_NCACTIVATE, FALSE, 0);
  EXPECT_EQ(Inactive, 1);
  // The wrapper refers to locals of this test, while the form lives on until TearDown.
  Form->WindowProc = Original;
}

TEST_F(InnerListBoxTest, ContainerShadowWidensTheWindowRegion) {
  auto* C = new TkcContainer(Form.get());
  C->SetParent(Form.get());
  C->SetBounds(10, 10, 100, 30);
  C->GetStyle()->SetShadow(true);
  Pump();
  C->RefreshViewState(false);
  // GetWindowRgn copies into a region that must exist beforehand, and the copy is the caller's to
  // delete.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(C->GetHandle(), R), ERROR);
  RECT Box;
  GetRgnBox(R, &Box);
  DeleteObject(R);
  // The region is 3 pixels larger than the 100 by 30 control to the right and below.
  EXPECT_EQ(Box.right, 103);
  EXPECT_EQ(Box.bottom, 33);
  EXPECT_TRUE(C->GetViewInfo()->ShadowOn);
  // The frame ends at 95: 2 pixels are taken off for the edge and 3 for the shadow.
  EXPECT_EQ(C->GetViewInfo()->FrameRect.right, 100 - 2 - 3);
}

// ---------------------------------------------------------------------------------------
// The container with a hosted control: clipping, focus, propagation, style write-back.

namespace {
// Builds a container with a list box hosted in it and a plain list box beside it, which serves as
// the place for the focus to go and for drags to end.
class ContainerTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(400, 300, 0, 0);
    C = new TkcContainer(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(20, 20, 200, 100);
    Inner = new TkcCustomInnerListBox(Form.get());
    Inner->SetContainer(C);
    C->SetHostedControl(Inner);
    Other = new TListBox(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(250, 20, 100, 100);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TOwned<TForm> Form;
  TkcContainer* C = nullptr;
  TkcCustomInnerListBox* Inner = nullptr;
  TListBox* Other = nullptr;
};

TPoint Center(const TRect& R) { return TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

// The bounding box of a window's region; Has tells whether it has one.
TRect RegionBox(HWND W, bool& Has) {
  // Works on a copy of the region, so deleting it leaves the window's own untouched. GetWindowRgn
  // answers ERROR for a window without one, and the box then stays empty.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  Has = GetWindowRgn(W, R) != ERROR;
  RECT Box{0, 0, 0, 0};
  if (Has) GetRgnBox(R, &Box);
  DeleteObject(R);
  return Box;
}
}  // namespace

TEST_F(ContainerTest, HostedControlFillsTheInnerRectWithoutAClip) {
  const TRect In = C->GetViewInfo()->InnerRect, B = Inner->GetBoundsRect();
  EXPECT_TRUE(EqualRect(&In, &B));
  // Starts as true, so the check below proves that the helper cleared it.
  bool Has = true;
  RegionBox(Inner->GetHandle(), Has);
  EXPECT_FALSE(Has);
  TRect R;
  EXPECT_FALSE(C->GetInnerClip(R));
}

TEST_F(ContainerTest, AChildReachingOutOfTheClientAreaIsClippedToIt) {
  auto* Extra = new TListBox(Form.get());
  Extra->SetParent(C);
  // Client area: (2, 2) to (198, 98); the child from (150, 50) to (250, 130).
  Extra->SetBounds(150, 50, 100, 80);
  Pump();
  bool Has = false;
  const TRect Box = RegionBox(Extra->GetHandle(), Has);
  ASSERT_TRUE(Has);
  EXPECT_EQ(Box.left, 0);
  EXPECT_EQ(Box.top, 0);
  // Regions count from the window's own corner: 198 - 150 = 48 across and 98 - 50 = 48 down remain
  // visible.
  EXPECT_EQ(Box.right, 48);
  EXPECT_EQ(Box.bottom, 48);
  TRect R;
  // The container reports the same clip, also in the child's coordinates.
  ASSERT_TRUE(C->GetInnerClip(R));
  EXPECT_EQ(R.right, 48);
  // Moved wholly inside: the region goes.
  Extra->SetBounds(10, 10, 50, 40);
  Pump();
  RegionBox(Extra->GetHandle(), Has);
  EXPECT_FALSE(Has);
  EXPECT_FALSE(C->GetInnerClip(R));
  // No alignment (and so no clipping) while locked.
  ++C->AlignLockCount;
  Extra->SetBounds(150, 50, 100, 80);
  Pump();
  RegionBox(Extra->GetHandle(), Has);
  EXPECT_FALSE(Has);
  --C->AlignLockCount;
}

TEST_F(ContainerTest, FocusGoesOnToTheHostedControlAndTheMoveIsNoFocusChange) {
  int Changes = 0;
  C->OnFocusChanged = TNotifyEvent([&](TObject*) { ++Changes; });
  // Starts with the focus outside the pair and then clears the count, so that only the move into
  // the container is measured.
  Other->SetFocus();
  Pump();
  Changes = 0;
  C->SetFocus();
  Pump();
  EXPECT_EQ(GetFocus(), Inner->GetHandle());
  EXPECT_TRUE(C->HasFocus());
  EXPECT_EQ(C->GetViewInfo()->State & kcsActive, kcsActive);
  // The container got the focus and handed it on: one change of the pair, not two.
  EXPECT_EQ(Changes, 1);
  // A click on the frame while the hosted control has the focus does not take it back.
  EXPECT_FALSE(C->TakesFocusOnClick());
  Other->SetFocus();
  Pump();
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(C->HasFocus());
  EXPECT_EQ(C->GetViewInfo()->State & kcsActive, 0u);
  EXPECT_TRUE(C->TakesFocusOnClick());
  // While the list's press is being passed on, the container must not take it for a click of its
  // own and claim the focus.
  C->ForwardingInnerPress = true;
  EXPECT_FALSE(C->TakesFocusOnClick());
  C->ForwardingInnerPress = false;
}

TEST_F(ContainerTest, AHiddenContainerTakesNoFocus) {
  Other->SetFocus();
  Pump();
  C->SetVisible(false);
  Pump();
  // Sent directly, as if the focus had arrived; a hidden container must neither keep it nor hand
  // it on.
  SendMessage(C->GetHandle(), WM_SETFOCUS, 0, 0);
  EXPECT_EQ(GetFocus(), Other->GetHandle());
}

TEST_F(ContainerTest, TheHostedControlStandsInTheContainersPlaceInTheTabOrder) {
  auto* Before = new TListBox(Form.get());
  Before->SetParent(Form.get());
  Before->SetBounds(20, 150, 100, 60);
  // Puts this list ahead of the container in the tab order, so stepping forwards from it leads
  // into the container.
  Before->SetTabOrder(0);
  Pump();
  // Forwards from the control before it: into the container, and on to the hosted control.
  Before->SetFocus();
  Pump();
  Form->SelectNext(Before, true, true);
  Pump();
  EXPECT_EQ(GetFocus(), Inner->GetHandle());
  // Backwards from the hosted control: to the control before the container, not back
  // into the container (which would hand the focus straight back).
  Form->SelectNext(Inner, false, true);
  Pump();
  EXPECT_EQ(GetFocus(), Before->GetHandle());
  // The hosted control is in no tab order of its own.
  std::vector<TWinControl*> List;
  Form->GetTabOrderList(List);
  // The container is listed once on behalf of both; listing the hosted list too would make Tab
  // stop twice.
  EXPECT_EQ(std::count(List.begin(), List.end(), Inner), 0);
  EXPECT_EQ(std::count(List.begin(), List.end(), C), 1);
}

TEST_F(ContainerTest, EnabledCursorAndDragModeReachTheHostedControl) {
  C->SetEnabled(false);
  EXPECT_FALSE(Inner->GetEnabled());
  EXPECT_EQ(C->GetViewInfo()->State, kcsDisabled);
  C->SetEnabled(true);
  EXPECT_TRUE(Inner->GetEnabled());
  C->SetCursor(crHandPoint);
  EXPECT_EQ(Inner->GetCursor(), crHandPoint);
  // Sets the mode on both controls; setting the drag mode on the container alone leaves the hosted
  // list on manual, as the drag test below shows.
  C->SetDragModeAll(dmAutomatic);
  EXPECT_EQ(C->GetDragMode(), dmAutomatic);
  EXPECT_EQ(Inner->GetDragMode(), dmAutomatic);
}

TEST_F(ContainerTest, OwnColourAndFontChangesAreWrittenIntoTheStyle) {
  C->SetColor(clYellow);
  EXPECT_EQ(C->GetStyle()->GetColor(), clYellow);
  EXPECT_TRUE(C->GetStyle()->IsValueSet(svColor));
  EXPECT_EQ(C->GetViewInfo()->BackColor, clYellow);
  EXPECT_EQ(Inner->GetColor(), clYellow);
  C->GetFont()->SetSize(14);
  EXPECT_EQ(C->GetStyle()->GetFont()->GetSize(), 14);
  // The new size shows in the style's font, yet the font is not counted among the assigned values,
  // unlike the colour above.
  EXPECT_FALSE(C->GetStyle()->GetAssignedValues() & (1u << svFont));
  EXPECT_EQ(Inner->GetFont()->GetSize(), 14);
  // The style's own changes reach the control.
  C->GetStyle()->SetColor(clAqua);
  EXPECT_EQ(C->GetColor(), clAqua);
  EXPECT_EQ(Inner->GetColor(), clAqua);
}

namespace {
// A container with built-in bars over its hosted control's native ones.
class TBarsContainer : public TkcContainer {
 public:
  using TkcContainer::TkcContainer;
  // Overridden to switch on the container's own bars.
  bool HasScrollBars() const override { return true; }
};
}  // namespace

TEST_F(InnerListBoxTest, ContainerBarsCoverTheHostedControlsNativeBar) {
  auto* C = new TBarsContainer(Form.get());
  C->SetParent(Form.get());
  C->SetBounds(10, 10, 150, 120);
  auto* L = new TListBox(Form.get());
  C->SetHostedControl(L);
  for (int I = 0; I < 40; ++I) L->GetItems()->Add("item " + std::to_string(I));
  // Scrolled away from the top, so the position check below cannot pass on a default of 0.
  L->SetTopIndex(5);
  Pump();
  C->AdjustInnerScrollBars();
  TkcControlScrollBar* V = C->GetVertBar();
  ASSERT_NE(V, nullptr);
  ASSERT_TRUE(V->GetVisible());
  SCROLLBARINFO Info{};
  Info.cbSize = sizeof(Info);
  ASSERT_TRUE(GetScrollBarInfo(L->GetHandle(), OBJID_VSCROLL, &Info));
  // These bars sit in the container, so the native bar's screen position is converted to the
  // container's coordinates.
  const TPoint TL = C->ScreenToClient(TPoint{Info.rcScrollBar.left, Info.rcScrollBar.top});
  EXPECT_EQ(V->GetLeft(), TL.x);
  EXPECT_EQ(V->GetTop(), TL.y);
  EXPECT_EQ(V->GetHeight(), RectHeight(Info.rcScrollBar));
  // Forty items, so the last index is 39.
  EXPECT_EQ(V->GetMax(), 39);
  EXPECT_EQ(V->GetPosition(), 5);
  EXPECT_FALSE(C->GetHorzBar()->GetVisible());
}

// ---------------------------------------------------------------------------------------
// The inner list box passing its input on to its container.

TEST_F(ContainerTest, ClicksAndDoubleClicksOfTheListAreTheContainers) {
  for (int I = 0; I < 30; ++I) Inner->GetItems()->Add("item " + std::to_string(I));
  // A known scroll position for the log: the bar must show 4 by the time the container's click
  // event runs.
  Inner->SetTopIndex(4);
  Pump();
  std::vector<std::string> Log;
  C->OnClick = TNotifyEvent(
      [&](TObject*) { Log.push_back("container click, bar " + std::to_string(Inner->GetVertBar()->GetPosition())); });
  Inner->OnClick = TNotifyEvent([&](TObject*) { Log.push_back("list click"); });
  C->OnDblClick = TNotifyEvent([&](TObject*) { Log.push_back("container double click"); });
  const TPoint P = Inner->ClientToScreen(Center(Inner->ItemRect(6)));
  // Item 6 is in view with item 4 on top. The click selects it first, then the list's event fires,
  // then the container's.
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(Inner->GetItemIndex(), 6);
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0], "list click");
  EXPECT_EQ(Log[1], "container click, bar 4");
  Log.clear();
  SendMessage(Inner->GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessage(Inner->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // Searches the log instead of comparing it whole, since the release may add click entries.
  EXPECT_NE(std::find(Log.begin(), Log.end(), "container double click"), Log.end());
}

TEST_F(ContainerTest, PressesMovesAndReleasesReachTheContainerInItsCoordinates) {
  std::vector<std::string> Log;
  bool ForwardingSeen = false;
  C->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton B, TShiftState, int32_t X, int32_t Y) {
    Log.push_back("down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
    ForwardingSeen = C->ForwardingInnerPress;
  });
  C->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton B, TShiftState, int32_t X, int32_t Y) {
    Log.push_back("up " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
  });
  // The container's coordinates are the list's plus the list's offset, so a press at (10, 12) is
  // reported shifted by the left and top read here.
  const TPoint L = TPoint{Inner->GetLeft(), Inner->GetTop()};
  SendMessage(Inner->GetHandle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 12));
  SendMessage(Inner->GetHandle(), WM_RBUTTONUP, 0, MAKELPARAM(10, 12));
  const std::string At = std::to_string(10 + L.x) + "," + std::to_string(12 + L.y);
  EXPECT_EQ(Log, (std::vector<std::string>{"down " + std::to_string(mbRight) + " " + At,
                                           "up " + std::to_string(mbRight) + " " + At}));
  // The flag is up while the container handles the press and down again afterwards.
  EXPECT_TRUE(ForwardingSeen);
  EXPECT_FALSE(C->ForwardingInnerPress);
}

TEST_F(ContainerTest, TheWheelGoesToTheContainerFirst) {
  for (int I = 0; I < 50; ++I) Inner->GetItems()->Add("item " + std::to_string(I));
  Pump();
  // Decides what the container's handler answers: first it claims the wheel, then it leaves it.
  bool Take = true;
  int Seen = 0;
  C->OnMouseWheel = TMouseWheelEvent([&](TObject*, TShiftState, int32_t, TPoint, bool& Handled) {
    ++Seen;
    Handled = Take;
  });
  const TPoint P = Inner->ClientToScreen(TPoint{10, 10});
  pt::MouseMove(P.x, P.y);
  // A negative delta turns the wheel towards the user, which scrolls the list down if the
  // container lets it.
  pt::MouseWheel(P.x, P.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Seen, 1);
  EXPECT_EQ(Inner->GetTopIndex(), 0) << "the container handled it";
  Take = false;
  pt::MouseWheel(P.x, P.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Seen, 2);
  EXPECT_GT(Inner->GetTopIndex(), 0) << "left to the list";
}

TEST_F(ContainerTest, DragsOverTheListAreTheContainersInItsCoordinates) {
  std::vector<std::string> Log;
  C->OnDragOver = TDragOverEvent([&](TObject*, TObject*, int32_t X, int32_t Y, TDragState, bool& Accept) {
    Log.push_back("over " + std::to_string(X) + "," + std::to_string(Y));
    Accept = true;
  });
  C->OnDragDrop = TDragDropEvent([&](TObject*, TObject*, int32_t X, int32_t Y) {
    Log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
  });
  bool Accept = false;
  // The drag methods are called directly, so no mouse movement is needed; the acceptance given by
  // the container must come back through the list.
  Inner->DragOver(Other, 5, 6, dsDragMove, Accept);
  Inner->DragDrop(Other, 5, 6);
  const TPoint L = TPoint{Inner->GetLeft(), Inner->GetTop()};
  const std::string At = std::to_string(5 + L.x) + "," + std::to_string(6 + L.y);
  EXPECT_TRUE(Accept);
  EXPECT_EQ(Log, (std::vector<std::string>{"over " + At, "drop " + At}));
}

TEST_F(ContainerTest, APressInTheListDragsTheContainerWhenItDragsAutomatically) {
  for (int I = 0; I < 10; ++I) Inner->GetItems()->Add("item " + std::to_string(I));
  // Needed for the Ctrl step below, where two items are selected at once.
  Inner->SetMultiSelect(true);
  C->SetDragMode(dmAutomatic);
  Pump();
  TObject* Dropped = nullptr;
  Other->OnDragOver = TDragOverEvent([&](TObject*, TObject*, int32_t, int32_t, TDragState, bool& A) { A = true; });
  // Records the source of the drag, which has to be the container, although the mouse went down on
  // the list.
  Other->OnDragDrop = TDragDropEvent([&](TObject*, TObject* S, int32_t, int32_t) { Dropped = S; });
  // Presses on the given item, moves over to the other list and releases there.
  auto DragItem = [&](int Item) {
    const TPoint A = Inner->ClientToScreen(Center(Inner->ItemRect(Item)));
    const TPoint B = Other->ClientToScreen(TPoint{20, 20});
    pt::MouseMove(A.x, A.y);
    pt::MouseDown(A.x, A.y);
    pt::MouseMove(B.x, B.y);
    pt::MouseUp(B.x, B.y);
    Pump();
  };
  // An item not yet selected: the list's click selects it, then the container is dragged.
  DragItem(2);
  EXPECT_EQ(Dropped, C);
  EXPECT_TRUE(Inner->GetSelected(2));
  // The list does not drag by itself; its mode stays manual throughout.
  EXPECT_EQ(Inner->GetDragMode(), dmManual);
  // Add item 5 with Ctrl: selection only, no drag.
  Dropped = nullptr;
  const TPoint P5 = Inner->ClientToScreen(Center(Inner->ItemRect(5)));
  // Ctrl has to be down before the press and up after the release for the list to add the item to
  // its selection.
  pt::KeyDown(VK_CONTROL);
  pt::MouseMove(P5.x, P5.y);
  pt::MouseDown(P5.x, P5.y);
  pt::MouseUp(P5.x, P5.y);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_TRUE(Inner->GetSelected(2));
  EXPECT_TRUE(Inner->GetSelected(5));
  EXPECT_EQ(Dropped, nullptr);
  // A press on a selected item drags the whole selection: it stays as it was (item 2,
  // so that the press is no double click on item 5).
  DragItem(2);
  EXPECT_EQ(Dropped, C);
  EXPECT_TRUE(Inner->GetSelected(2));
  EXPECT_TRUE(Inner->GetSelected(5));
  // The list must not be left holding the mouse after a press that turned into a drag.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ContainerTest, OwnerDrawnItemsGetTheHighlightColoursWhenSelected) {
  for (int I = 0; I < 3; ++I) Inner->GetItems()->Add("item " + std::to_string(I));
  Inner->SetStyle(lbOwnerDrawFixed);
  Inner->SetItemIndex(1);
  struct TSeen {
    // Starts from clNone, so a row that was never drawn fails the comparisons below.
    TColor Brush = clNone, FontColor = clNone;
  } Seen[3];
  Inner->OnDrawItem = TDrawItemEvent([&](TWinControl*, int32_t Index, TRect R, TOwnerDrawState) {
    // Keeps the array access in range; an owner-drawn list box can be asked to draw item -1.
    if (Index < 0 || Index > 2) return;
    // The colours are read as they were handed to the handler, before it draws anything.
    Seen[Index].Brush = Inner->GetCanvas()->GetBrush()->GetColor();
    Seen[Index].FontColor = Inner->GetCanvas()->GetFont()->GetColor();
    Inner->GetCanvas()->FillRect(R);
  });
  Inner->Invalidate();
  Pump();
  EXPECT_EQ(Seen[1].Brush, clHighlight);
  EXPECT_EQ(Seen[1].FontColor, clHighlightText);
  EXPECT_EQ(Seen[0].Brush, Inner->GetColor());
  EXPECT_EQ(Seen[0].FontColor, Inner->GetFont()->GetColor());
  // The handler filled with the canvas brush: the selected row shows the highlight.
  auto Px = [&](int X, int Y) {
    const uint32_t P = pt::ClientPixel(Inner->GetHandle(), X, Y);
    // Swaps the outer bytes to get from the pixel's order to that of TColor: 0x112233 becomes
    // 0x332211.
    return static_cast<TColor>(((P & 0xFF) << 16) | (P & 0xFF00) | ((P >> 16) & 0xFF));
  };
  const TRect R1 = Inner->ItemRect(1);
  EXPECT_EQ(Px(Center(R1).x, Center(R1).y), Rgb(clHighlight));
  // Focused, the item's edge stays as the handler drew it: no dotted focus rectangle.
  Inner->SetFocus();
  Inner->Invalidate();
  Pump();
  ASSERT_TRUE(Inner->Focused());
  // A dotted rectangle changes colour from pixel to pixel, so six along the top edge are enough to
  // reveal one.
  for (int X = R1.left; X < R1.left + 6; ++X) EXPECT_EQ(Px(X, R1.top), Rgb(clHighlight)) << "x " << X;
}

TEST_F(ContainerTest, FollowingTheParentsColourDropsTheStylesOwn) {
  C->SetColor(clYellow);
  ASSERT_TRUE(C->GetStyle()->GetAssignedValues() & (1u << svColor));
  // The container still has its own yellow here; the form's lime reaches it once it follows its
  // parent.
  Form->SetColor(clLime);
  C->SetParentColor(true);
  // The yellow must leave the style too, or the style would go on overriding the parent's colour.
  EXPECT_FALSE(C->GetStyle()->GetAssignedValues() & (1u << svColor));
  EXPECT_EQ(C->GetColor(), clLime);
  EXPECT_EQ(C->GetStyle()->GetColor(), clLime);
  EXPECT_EQ(C->GetViewInfo()->BackColor, clLime);
}
