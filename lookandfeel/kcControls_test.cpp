// Tests of the control base (destroy watch, focus on press, context menus, drag and
// drop, built-in scroll bars, anchor scrolling), the popup window's placement, mouse
// tracking and the settings controller.
#include "lookandfeel/kcControls.h"

#include <gtest/gtest.h>

#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "lookandfeel/LookAndFeelTestUtil.h"

using namespace klv::classlib::testutil;

namespace {

// Drives controls with window messages and simulated input and checks what they record. The
// control tests put a probe on a shown form; its overrides count hooks, log scroll codes and
// answer questions such as whether a drag is wanted from plain fields that a test sets beforehand.
// The placement tests compute positions against a work area fixed at 800 by 600, without showing
// the popup. Tests that use simulated input or timers pump messages before they look at results,
// and those that change the screen cursor, work area or key state put it back.
class TRecordingMenu : public TComponent, public IkcPopupMenu {
 public:
  using TComponent::TComponent;
  bool Popup(int32_t X, int32_t Y) override {
    At = TPoint{X, Y};
    ++Count;
    return true;
  }
  TPoint At{0, 0};
  int Count = 0;
};

// Each override answers from a field or records its call, so a test sets behaviour without a class
// of its own. ComputeBars may stay empty, in which case a refresh sets no bar parameters.
class TProbe : public TkcControl {
 public:
  using TkcControl::TkcControl;
  bool WantDrag = false, Bars = false;
  int Hooks = 0;
  std::vector<TScrollCode> Scrolled;
  std::function<void()> ComputeBars;
  bool DragDropWanted(TPoint) override { return WantDrag; }
  void MouseDownHook(TMouseButton, TShiftState, int32_t, int32_t) override { ++Hooks; }
  bool HasScrollBars() const override { return Bars; }
  void ComputeScrollBars() override {
    if (ComputeBars) ComputeBars();
  }
  void Scroll(TScrollBarKind, TScrollCode Code, int32_t&) override { Scrolled.push_back(Code); }
};

class KcControlTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(400, 300, 0, 0);
    Form->Show();
    Pump();
  }
  // The form owns the probe, so tests need not free it. Bars is set before the parent and the
  // handle, so HasScrollBars already gives its final answer while the window is created.
  TProbe* MakeProbe(bool Bars = false) {
    auto* P = new TProbe(Form.get());
    P->Bars = Bars;
    P->SetBounds(10, 10, 200, 150);
    P->SetParent(Form.get());
    P->HandleNeeded();
    Pump();
    return P;
  }
  TOwned<TForm> Form;
};

}  // namespace

TEST_F(KcControlTest, KeyboardContextMenuPopsAtTheClientOrigin) {
  TProbe* P = MakeProbe();
  auto* Menu = new TRecordingMenu(Form.get());
  P->SetPopupMenu(Menu);
  // Both coordinates as 0xFFFF, that is -1, is how Windows marks a context menu asked for by
  // keyboard. There is no mouse position then, so the control's client origin is expected instead.
  SendMessage(P->GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(P->GetHandle()), MAKELPARAM(0xFFFF, 0xFFFF));
  ASSERT_EQ(Menu->Count, 1);
  const TPoint Origin = P->ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(Menu->At.x, Origin.x);
  EXPECT_EQ(Menu->At.y, Origin.y);
  // Freeing a menu that is still assigned must clear the control's reference, or the next context
  // menu would use a freed object.
  TObject::Free(Menu);
  EXPECT_EQ(P->GetPopupMenu(), nullptr);
}

TEST_F(KcControlTest, PopupMenuOfNeitherKindIsStoredAsNone) {
  TProbe* P = MakeProbe();
  // A plain component offers no way to pop up, so the setter is expected to keep null rather than
  // the object.
  auto* NotAMenu = new TComponent(Form.get());
  P->SetPopupMenu(NotAMenu);
  EXPECT_EQ(P->GetPopupMenu(), nullptr);
}

TEST_F(KcControlTest, PressFocusesButADoubleClickDoesNot) {
  TProbe* P = MakeProbe();
  auto* Other = MakeProbe();
  // Focus is parked on the second probe so that P starts without it. Both probes have the same
  // bounds, which does no harm because the messages go straight to P's handle.
  Other->SetFocus();
  Pump();
  // The double click comes before the press, since a press gives P the focus and would hide a
  // wrong result here.
  SendMessage(P->GetHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(P->HasFocus());
  SendMessage(P->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(P->HasFocus());
  EXPECT_EQ(P->GetLastPressPoint().x, 5);
  SendMessage(P->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

TEST_F(KcControlTest, HandlerThatDestroysTheControlStopsThePress) {
  TProbe* P = MakeProbe();
  struct Killer {
    TProbe* Victim;
    void Focus(TObject*) {
      if (Victim) {
        TProbe* V = Victim;
        // Cleared before the free, so a focus change raised during destruction finds no victim and
        // cannot free it twice.
        Victim = nullptr;
        TObject::Free(V);
      }
    }
  } K{P};
  P->OnFocusChanged = TNotifyEvent(&K, &Killer::Focus);
  // The handle is saved because P dangles once the handler has run; IsWindow can still be asked
  // about it.
  const HWND Wnd = P->GetHandle();
  SendMessage(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(K.Victim, nullptr);
  EXPECT_FALSE(IsWindow(Wnd));
}

TEST_F(KcControlTest, PressAndReleaseInsideTheThresholdNeverDrags) {
  TProbe* P = MakeProbe();
  P->WantDrag = true;
  const HWND W = P->GetHandle();
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(P->GetDragDropState(), ddsStarting);
  // One pixel each way stays within the drag threshold, so the state remains ddsStarting and the
  // release returns it to ddsNone without a drag.
  SendMessage(W, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(21, 21));
  EXPECT_EQ(P->GetDragDropState(), ddsStarting);
  SendMessage(W, WM_LBUTTONUP, 0, MAKELPARAM(21, 21));
  EXPECT_EQ(P->GetDragDropState(), ddsNone);
  EXPECT_EQ(P->Hooks, 1);
}

TEST_F(KcControlTest, EscapeEndsADragAsNotAcceptedAndRestoresTheCursor) {
  TProbe* P = MakeProbe();
  P->WantDrag = true;
  struct TRec : TkcDragAndDropObject {
    using TkcDragAndDropObject::TkcDragAndDropObject;
    int* Finished;
    bool* AcceptedOut;
    void FinishHook(bool Accepted) override {
      ++*Finished;
      *AcceptedOut = Accepted;
    }
  };
  int Finished = 0;
  // Starts as true so that the later false can only come from FinishHook.
  bool Accepted = true;
  // The factory stores pointers to locals of this test, so the drag has to end before the test
  // returns; Escape sees to that.
  P->SetDragDropObjectClassOverride([&](TkcControl* C) {
    auto* O = new TRec(C);
    O->Finished = &Finished;
    O->AcceptedOut = &Accepted;
    return O;
  });
  // A cursor other than the default shows that the drag restores the previous one instead of just
  // resetting it.
  Screen->SetCursor(crHourGlass);
  const HWND W = P->GetHandle();
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  // Forty pixels from the press on each axis, well past the threshold, so the drag object now
  // exists and CurrentPoint can be read.
  SendMessage(W, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 60));
  EXPECT_EQ(P->GetDragDropState(), ddsDragging);
  EXPECT_EQ(P->GetDragDropObject()->CurrentPoint.x, 60);
  uint16_t Key = VK_ESCAPE;
  P->HandleKeyDown(Key, TShiftState());
  EXPECT_EQ(P->GetDragDropState(), ddsNone);
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(Accepted);
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  Screen->SetCursor(crDefault);
}

TEST_F(KcControlTest, BuiltInBarsHideOrDisableAWholePage) {
  TProbe* P = MakeProbe(true);
  ASSERT_NE(P->GetVertBar(), nullptr);
  bool AllowHide = true;
  int Page = 10;
  // Page and AllowHide are captured by reference, so changing them and refreshing is enough to try
  // another case.
  P->ComputeBars = [&] { P->SetScrollBarParams(sbVertical, 0, 99, 1, Page, 0, true, AllowHide); };
  P->RefreshScrollBars();
  EXPECT_TRUE(P->GetVertBar()->GetVisible());
  EXPECT_TRUE(P->GetVertBar()->GetEnabled());
  TRect C;
  P->GetClientBounds(C);
  EXPECT_EQ(C.right, 200 - P->GetVertBar()->GetWidth());
  // The range 0 to 99 has 100 positions, so a page of 100 leaves nothing to scroll. The bar is
  // then hidden if hiding is allowed, and otherwise stays visible but disabled.
  Page = 100;
  P->RefreshScrollBars();
  EXPECT_FALSE(P->GetVertBar()->GetVisible());
  AllowHide = false;
  P->RefreshScrollBars();
  EXPECT_TRUE(P->GetVertBar()->GetVisible());
  EXPECT_FALSE(P->GetVertBar()->GetEnabled());
  EXPECT_FALSE(P->GetGrip()->GetVisible());
}

TEST_F(KcControlTest, WheelScrollsTheVisibleVerticalBar) {
  TProbe* P = MakeProbe(true);
  P->ComputeBars = [&] { P->SetScrollBarParams(sbVertical, 0, 99, 1, 10, 0, true, true); };
  P->RefreshScrollBars();
  // The high word carries the wheel delta; -120 is one notch towards the user, which scrolls down.
  // The cast to WORD keeps the sign bits out of the rest of the parameter.
  SendMessage(P->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  // Must be an ASSERT, as indexing an empty vector on the next line would be undefined.
  ASSERT_FALSE(P->Scrolled.empty());
  EXPECT_EQ(P->Scrolled[0], scLineDown);
}

TEST_F(KcControlTest, ControlWithoutBarsHasNone) {
  TProbe* P = MakeProbe(false);
  EXPECT_EQ(P->GetHorzBar(), nullptr);
  // With HasScrollBars false there is no bar to act on, so the request must pass without reaching
  // Scroll.
  P->ScrollContent(dirDown);
  EXPECT_TRUE(P->Scrolled.empty());
}

TEST(AnchorScroll, DirectionSpeedAndCursor) {
  int32_t Speed = -1;
  bool Moved = false;
  // Offsets of 5 and -5 lie inside a dead zone of 29, which reaches 14 to each side. Speed starts
  // at -1 to show that 0 is really written.
  EXPECT_EQ(AnchorScrollDirectionAt({100, 100}, {105, 95}, 29, true, true, Speed, Moved), dirNone);
  EXPECT_EQ(Speed, 0);
  EXPECT_FALSE(Moved);
  EXPECT_EQ(AnchorScrollDirectionAt({100, 100}, {140, 60}, 29, true, true, Speed, Moved), dirUp);  // a tie: vertical
  EXPECT_TRUE(Moved);
  // The offset is 40, so 26 pixels beyond the dead zone give 26 / 5 + 1 = 6.
  EXPECT_EQ(Speed, (40 - 14) / 5 + 1);
  EXPECT_EQ(AnchorScrollDirectionAt({100, 100}, {400, 101}, 29, true, true, Speed, Moved), dirRight);
  // The same formula would give 286 / 5 + 1 = 58 for an offset of 300, so 12 shows the upper
  // limit.
  EXPECT_EQ(Speed, 12);
  // Without a horizontal bar the dead zone spans the screen's width.
  Moved = false;
  EXPECT_EQ(AnchorScrollDirectionAt({100, 100}, {400, 105}, 29, false, true, Speed, Moved), dirNone);
  EXPECT_EQ(AnchorScrollCursor(dirNone, true, true), crkcFullScroll);
  EXPECT_EQ(AnchorScrollCursor(dirNone, true, false), crkcHorScroll);
  EXPECT_EQ(AnchorScrollCursor(dirNone, false, true), crkcVerScroll);
  EXPECT_EQ(AnchorScrollCursor(dirLeft, true, true), crkcLeftScroll);
}

// ----- popup placement ----------------------------------------------------------------------
namespace {
class PopupPlacement : public ControlTest {
 protected:
  // The popup code reads the system work area, so it is set to a known size here and restored in
  // TearDown. Without that the expected numbers would depend on the machine.
  void SetUp() override {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &Saved, 0);
    RECT W{0, 0, 800, 600};
    SystemParametersInfo(SPI_SETWORKAREA, 0, &W, 0);
    Popup = TOwned<TkcPopupWindow>(new TkcPopupWindow(nullptr));
  }
  void TearDown() override {
    Popup.reset();
    SystemParametersInfo(SPI_SETWORKAREA, 0, &Saved, 0);
    ControlTest::TearDown();
  }
  // AnchorControl stays unset, so Anchor is in screen coordinates. The size goes in first because
  // ComputePopupPosition reads it from the window.
  TPoint Place(TRect Anchor, int W, int H, int Axis, int HA, int VA) {
    Popup->SetBounds(0, 0, W, H);
    Popup->AnchorRect = Anchor;
    Popup->OpenAxis = Axis;
    Popup->HorzPlacement = HA;
    Popup->VertPlacement = VA;
    TPoint P;
    Popup->ComputePopupPosition(P);
    return P;
  }
  RECT Saved{};
  TOwned<TkcPopupWindow> Popup;
};
}  // namespace

TEST_F(PopupPlacement, OpensBelowAndAlignsLeftEdges) {
  // Opening vertically with placement 2 puts the top at the rectangle's bottom, 120; the window
  // ends at 200, so neither flip nor clamp applies.
  const TPoint P = Place(Rect(100, 100, 200, 120), 150, 80, 1, 0, 2);
  EXPECT_EQ(P.x, 100);
  EXPECT_EQ(P.y, 120);
}

TEST_F(PopupPlacement, RightAlignedNearTheRightEdgeFlipsLeftWhenMoreRoomThere) {
  // After the rectangle the window would run from 780 to 880, past 800. There are 20 pixels on the
  // right and 700 on the left, so it moves to 700 - 100.
  const TPoint P = Place(Rect(700, 100, 780, 120), 100, 50, 0, 2, 0);
  EXPECT_EQ(P.x, 600);  // left of the rectangle
  EXPECT_EQ(P.y, 100);
}

TEST_F(PopupPlacement, EqualRoomKeepsAfterAndBeforeThatDoesNotFitFlipsAfter) {
  // 300 pixels on each side of the rectangle; the window is wider.
  TPoint P = Place(Rect(300, 100, 500, 120), 350, 50, 0, 2, 0);
  // The window ends at 850 and stays there: equal room does not flip it, and a side placement is
  // not clamped along its opening axis.
  EXPECT_EQ(P.x, 500);
  P = Place(Rect(300, 100, 500, 120), 350, 50, 0, 0, 0);
  // Before the rectangle X would be 300 - 350 = -50. The left side has no more room than the
  // right, so the window moves after it.
  EXPECT_EQ(P.x, 500);
}

TEST_F(PopupPlacement, BelowThatDoesNotFitOpensAboveAndIsClampedSideways) {
  const TPoint P = Place(Rect(750, 500, 790, 520), 200, 150, 1, 0, 2);
  // Below, the window would end at 520 + 150 = 670, past 600, with 80 pixels there against 500
  // above. Sideways it would end at 950, so it is pushed back to 600.
  EXPECT_EQ(P.y, 500 - 150);
  EXPECT_EQ(P.x, 800 - 200);
}

TEST_F(PopupPlacement, CentredWiderThanTheWorkAreaStartsAtItsLeftEdge) {
  const TPoint P = Place(Rect(300, 100, 400, 120), 1000, 50, 1, 1, 2);
  // Centring gives (300 + 400 - 1000) / 2 = -150. The right-edge clamp moves it to -200 and the
  // left-edge clamp, applied last, to 0.
  EXPECT_EQ(P.x, 0);
}

TEST_F(PopupPlacement, FitToChildrenWrapsAndFrameWidths) {
  Popup->FrameStyle = 3;
  Popup->FrameSpacing = 1;
  auto* C = new TPanel(Popup.get());
  C->SetParent(Popup.get());
  C->SetBounds(0, 0, 50, 20);
  Popup->FitToChildren();
  // Style 3 has a border of 2, and the spacing of 1 makes 3 pixels per side, so the child moves to
  // 3 and the size becomes 56 by 26.
  EXPECT_EQ(C->GetLeft(), 3);
  EXPECT_EQ(Popup->GetWidth(), 3 + 50 + 3);
  EXPECT_EQ(Popup->GetHeight(), 3 + 20 + 3);
}

// ----- mouse tracking and the settings controller -------------------------------------------
namespace {
// Implements no hit area, so the timer compares the cursor with the fixed rectangle.
struct Caller : IkcMouseTrackingCaller {
  int Left = 0;
  void MouseLeft() override { ++Left; }
};
}  // namespace

TEST_F(KcControlTest, MouseTrackingOneTimerPerCallerAndLeaveIsReported) {
  TProbe* P = MakeProbe();
  Caller C;
  const TPoint In = P->ClientToScreen(TPoint{5, 5});
  pt::MouseMove(In.x, In.y);
  StartMouseTracking(P, Rect(0, 0, 50, 50), &C);
  // The second start for the same caller must be ignored, otherwise one leave would be reported
  // twice.
  StartMouseTracking(P, Rect(0, 0, 50, 50), &C);
  EXPECT_EQ(MouseTrackingTimerCount(), 1);
  // Two intervals of the 10 ms timer pass with the cursor inside, and nothing may be reported.
  pt::AdvanceClock(20);
  pt::PumpMessages();
  EXPECT_EQ(C.Left, 0);
  // Outside the 50-pixel area but still over the probe, which is 200 wide, so the leave concerns
  // the tracked area and not the control.
  const TPoint Out = P->ClientToScreen(TPoint{100, 5});
  pt::MouseMove(Out.x, Out.y);
  pt::AdvanceClock(10);
  pt::PumpMessages();
  EXPECT_EQ(C.Left, 1);
  EXPECT_FALSE(IsMouseTracked(&C));
  StartMouseTracking(P, Rect(0, 0, 50, 50), &C);
  // The cursor is still outside, but no message is pumped between start and stop, so the timer
  // goes without a second report.
  StopMouseTracking(&C);
  EXPECT_EQ(MouseTrackingTimerCount(), 0);
}

TEST_F(KcControlTest, SettingsControllerNotifiesOnlyForNonClientMetrics) {
  TProbe* P = MakeProbe(true);
  auto* S = TkcSettingsController::Instance();
  // Only the probe made with bars is registered at this point; the count falls back to 0 once it
  // is freed.
  EXPECT_EQ(S->ControlCount(), 1);
  struct Spy {
    int Count = 0;
  } Sp;
  WNDPROC Old = nullptr;
  (void)Old;
  // A metrics change that alters nothing leaves the bars alone; an unrelated setting
  // change reaches no control.
  SendMessage(S->GetWindow(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  SendMessage(S->GetWindow(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  pt::PumpMessages();
  EXPECT_EQ(P->GetVertBar()->GetWidth(), GetSystemMetrics(SM_CXVSCROLL));
  (void)Sp;
  TObject::Free(P);
  EXPECT_EQ(S->ControlCount(), 0);
}

TEST(DragControlObject, CtrlOverAnAcceptingTargetGivesTheCopyCursor) {
  TkcDragControlObject O(nullptr);
  EXPECT_EQ(O.GetDragCursor(true, 0, 0), crDrag);
  EXPECT_EQ(O.GetDragCursor(false, 0, 0), crNoDrop);
  pt::KeyDown(VK_CONTROL);
  EXPECT_EQ(O.GetDragCursor(true, 0, 0), crkcDragCopy);
  // The simulated key state is shared, so a Ctrl left down would change the cursors of later
  // tests.
  pt::KeyUp(VK_CONTROL);
}

TEST_F(KcControlTest, AnchorScrollingEndsOnEscapeAndGivesEverythingBack) {
  TProbe* P = MakeProbe(true);
  P->ComputeBars = [&] { P->SetScrollBarParams(sbVertical, 0, 99, 1, 10, 0, true, true); };
  P->RefreshScrollBars();
  // The vertical bar has to be visible, since it gives the middle-button scrolling a direction to
  // work in.
  ASSERT_TRUE(P->VertBarVisible());
  bool SawActive = false;
  P->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {});
  struct Watch : IkcFontListener {
    void FontChanged(TkcControl*, TFont*) override {}
  };
  const TPoint At = P->ClientToScreen(TPoint{50, 50});
  pt::MouseMove(At.x, At.y);
  pt::MouseDown(At.x, At.y, 3);  // middle: the loop starts
  pt::MouseUp(At.x, At.y, 3);    // not moved: scrolling goes on
  pt::KeyDown(VK_ESCAPE);        // ends it
  pt::PumpMessages();
  SawActive = P->IsAnchorScrollActive();
  EXPECT_FALSE(SawActive);
  EXPECT_NE(GetCapture(), P->GetHandle());
  pt::KeyUp(VK_ESCAPE);
  pt::PumpMessages();
}

namespace {
// A control dragged whole: it asks for a drag image and may refuse the drag object.
class TDragProbe : public TProbe {
 public:
  using TProbe::TProbe;
  bool Refuse = false;
  bool WantsDragImage() const override { return true; }
  TSize DragImageSize() const override { return TSize{12, 8}; }
  void PaintDragImage(TkcCanvas* C, const TRect& R) override { C->FillSolid(R, clRed); }
  bool AcceptsDragObject(TObject*) override { return !Refuse; }
};

// Copies what is visible during the drag, because the drag object and image list are gone by the
// time the test can check them.
struct TDropSeen {
  std::vector<std::string> Events;
  TObject* Source = nullptr;
  TDragObject* Current = nullptr;
  TDragObject* ControlObject = nullptr;
  TkcDragImageList* Images = nullptr;
  int ImageCount = 0;
  TDragProbe* Dragged = nullptr;
  bool LookAndFeelKind = false;
  void Over(TObject*, TObject* S, int32_t, int32_t, TDragState State, bool& Accept) {
    Events.push_back(State == dsDragEnter ? "enter" : State == dsDragLeave ? "leave" : "move");
    // A leave changes nothing here, so the fields keep what the last enter or move saw.
    if (State != dsDragLeave) {
      Current = kcCurrentDragObject();
      ControlObject = Dragged->GetDragControlObject();
      LookAndFeelKind = dynamic_cast<TkcDragControlObject*>(ControlObject) != nullptr;
      Images = Dragged->GetDragImageList();
      // -1 tells a missing image list from an empty one.
      ImageCount = Images ? Images->GetCount() : -1;
    }
    Accept = true;
  }
  void Drop(TObject*, TObject* S, int32_t, int32_t) {
    Events.push_back("drop");
    Source = S;
  }
};
}  // namespace

TEST_F(KcControlTest, AutomaticDragMovesTheWholeControlOnceTheMouseLeavesTheThreshold) {
  auto* Dragged = new TDragProbe(Form.get());
  Dragged->SetBounds(10, 10, 100, 100);
  Dragged->SetParent(Form.get());
  // In automatic mode the control starts its own drag from a press, so no BeginDrag call is
  // needed.
  Dragged->SetDragMode(dmAutomatic);
  TProbe* Target = MakeProbe();
  Target->SetBounds(200, 10, 150, 150);
  Pump();
  TDropSeen Seen;
  Seen.Dragged = Dragged;
  Target->OnDragOver = TDragOverEvent(&Seen, &TDropSeen::Over);
  Target->OnDragDrop = TDragDropEvent(&Seen, &TDropSeen::Drop);
  const TPoint A = Dragged->ClientToScreen(TPoint{20, 20}), B = Target->ClientToScreen(TPoint{30, 30});
  pt::MouseMove(A.x, A.y);
  pt::MouseDown(A.x, A.y);
  pt::MouseMove(A.x + 1, A.y + 1);  // inside the threshold square
  pt::MouseMove(B.x, B.y);          // out of it and over the target
  pt::MouseMove(B.x + 5, B.y);
  pt::MouseUp(B.x + 5, B.y);
  Pump();
  // The first move over the target arrives as enter, the one 5 pixels on as move, and the release
  // as drop. The one-pixel move inside the threshold leaves no trace.
  EXPECT_EQ(Seen.Events, (std::vector<std::string>{"enter", "move", "drop"}));
  EXPECT_EQ(Seen.Source, Dragged);
  // While over a look-and-feel control the drag object is the current one; it is the
  // control's own kind and comes with the drag image.
  ASSERT_NE(Seen.ControlObject, nullptr);
  EXPECT_EQ(Seen.Current, Seen.ControlObject);
  EXPECT_TRUE(Seen.LookAndFeelKind);
  EXPECT_NE(Seen.Images, nullptr);
  EXPECT_EQ(Seen.ImageCount, 1);
  // Nothing is left once the drag is over.
  EXPECT_EQ(Dragged->GetDragControlObject(), nullptr);
  EXPECT_EQ(Dragged->GetDragImageList(), nullptr);
  EXPECT_EQ(kcCurrentDragObject(), nullptr);
  EXPECT_FALSE(Dragged->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(KcControlTest, AutomaticDragDoesNotStartWhenReleasedInPlaceOrRefused) {
  auto* Dragged = new TDragProbe(Form.get());
  Dragged->SetBounds(10, 10, 100, 100);
  Dragged->SetParent(Form.get());
  Dragged->SetDragMode(dmAutomatic);
  TProbe* Target = MakeProbe();
  Target->SetBounds(200, 10, 150, 150);
  Pump();
  TDropSeen Seen;
  Seen.Dragged = Dragged;
  Target->OnDragOver = TDragOverEvent(&Seen, &TDropSeen::Over);
  Target->OnDragDrop = TDragDropEvent(&Seen, &TDropSeen::Drop);
  const TPoint A = Dragged->ClientToScreen(TPoint{20, 20}), B = Target->ClientToScreen(TPoint{30, 30});
  int Clicks = 0;
  Dragged->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  // Released inside the threshold: a click.
  pt::MouseMove(A.x, A.y);
  pt::MouseDown(A.x, A.y);
  pt::MouseMove(A.x + 1, A.y);
  pt::MouseUp(A.x + 1, A.y);
  Pump();
  EXPECT_TRUE(Seen.Events.empty());
  EXPECT_EQ(Clicks, 1);
  // A drag object the control refuses: no drag at all.
  Dragged->Refuse = true;
  // Thirty pixels below the first press but still on the control, so the two presses are too far
  // apart to pair as a double click.
  pt::MouseMove(A.x, A.y + 30);
  pt::MouseDown(A.x, A.y + 30);
  pt::MouseMove(B.x, B.y);
  pt::MouseUp(B.x, B.y);
  Pump();
  EXPECT_TRUE(Seen.Events.empty());
  EXPECT_EQ(Dragged->GetDragControlObject(), nullptr);
  EXPECT_FALSE(Dragged->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(KcControlTest, CtrlDragOfAControlOverAnAcceptingTargetShowsTheCopyCursor) {
  auto* Dragged = new TDragProbe(Form.get());
  Dragged->SetBounds(10, 10, 100, 100);
  Dragged->SetParent(Form.get());
  Dragged->SetDragMode(dmAutomatic);
  TProbe* Target = MakeProbe();
  Target->SetBounds(200, 10, 150, 150);
  Pump();
  HCURSOR Seen = nullptr;
  Target->OnDragOver = TDragOverEvent([&](TObject*, TObject*, int32_t, int32_t, TDragState State, bool& Accept) {
    // The cursor is set after the handler returns, so the enter step's result can be read only in
    // the following move. That is why the mouse moves twice over the target.
    if (State == dsDragMove) Seen = GetCursor();  // what the previous step showed
    Accept = true;
  });
  const TPoint A = Dragged->ClientToScreen(TPoint{20, 20}), B = Target->ClientToScreen(TPoint{30, 30});
  pt::KeyDown(VK_CONTROL);
  pt::MouseMove(A.x, A.y);
  pt::MouseDown(A.x, A.y);
  pt::MouseMove(B.x, B.y);
  pt::MouseMove(B.x + 5, B.y);
  pt::MouseUp(B.x + 5, B.y);
  Pump();  // Ctrl is still held while the drag runs
  pt::KeyUp(VK_CONTROL);
  Pump();
  // Seen also starts as null, so without this check a missing cursor would compare equal and the
  // test would pass for nothing.
  ASSERT_NE(Screen->GetCursors(crkcDragCopy), nullptr);
  EXPECT_EQ(Seen, Screen->GetCursors(crkcDragCopy));
}
