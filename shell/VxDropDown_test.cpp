// The drop-down window: refusals, its message loop (what closes it and with which result,
// WM_QUIT reaching the program's loop once, keys for the drop-down), its place inside the
// monitor's work area, the grip's corner, drag and persistent size, the automatic
// scrolling, and the grip's pixels (right, left, upside down above, themed, over a list).
#include "shell/VxDropDown.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "platform/uxtheme_fake.h"
#include "shell/ShellTestUtil.h"
#include "treeview/ThemeSrv.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::RectText;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

namespace {

// A drop-down that tells what its hooks saw.
class TTestDropDown : public TDropDownWnd {
 public:
  using TDropDownWnd::TDropDownWnd;
  // One entry for each DoRollUp, in order. Tests compare the whole vector, so a second close or a
  // missing one fails as surely as a wrong result.
  std::vector<bool> RollUps;
  // Filled from WM_KEYDOWN messages alone; HandleKey leaves the other messages out, so one press
  // counts once.
  std::vector<WPARAM> Keys;
  std::vector<WORD> BarReports;
  // SyncsAtKey holds the value Syncs had at the latest key down, so a test can leave out whatever
  // the closing adds afterwards.
  int Prepared = 0, Syncs = 0, SyncsAtKey = 0;
  bool VisibleWhilePrepared = false, Throw = false;
  TCursor CursorWhilePrepared = crDefault;
  TRect PreparedAt{0, 0, 0, 0};

 protected:
  // Reads the window's state while the placing is still under way. The window is hidden again and
  // moved once PositionUnder has returned, so these values can't be had from outside afterwards.
  void PrepareShow() override {
    ++Prepared;
    VisibleWhilePrepared = IsWindowVisible(GetHandle());
    RECT R;
    GetWindowRect(GetHandle(), &R);
    PreparedAt = R;
    CursorWhilePrepared = Screen->GetCursor();
    // Thrown last, after everything has been recorded, so the failure test can still check the
    // cursor and the number of calls.
    if (Throw) throw std::runtime_error("no list");
  }
  void DoRollUp(bool Selected) override {
    RollUps.push_back(Selected);
    TDropDownWnd::DoRollUp(Selected);
  }
  // Only VK_DOWN is marked as handled. Other keys, Escape among them, are recorded and then left
  // to the loop, which closes on Escape and Enter.
  void HandleKey(MSG& Message, bool& Handled) override {
    if (Message.message != WM_KEYDOWN) return;
    Keys.push_back(Message.wParam);
    SyncsAtKey = Syncs;
    Handled = Message.wParam == VK_DOWN;
  }
  void SyncScrollBar() override { ++Syncs; }
  void Dispatch(TMessage& Message) override {
    // LParam carries the address of the scroll bar object itself, not a window handle. The
    // comparison keeps scroll messages from any other sender out of BarReports, and the message
    // still goes on to the inherited Dispatch.
    if (Message.Msg == WM_VSCROLL && Message.LParam == reinterpret_cast<LPARAM>(ScrollBar()))
      BarReports.push_back(LOWORD(Message.WParam));
    TDropDownWnd::Dispatch(Message);
  }
};

using TScrollLog = klv::shelltest::TScrollReportLog;

// Runs a step inside the drop-down's loop: a posted message that the loop dispatches.
LRESULT ScriptProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_APP) {
    // LParam owns a function allocated by InLoop. The unique_ptr takes it over before the call, so
    // it is freed when the step is done, even if the step closes or frees the drop-down.
    std::unique_ptr<std::function<void()>> Step(reinterpret_cast<std::function<void()>*>(L));
    (*Step)();
    return 0;
  }
  return DefWindowProc(Wnd, Msg, W, L);
}

// The class is registered once for the process, but the window is made again whenever the old
// handle is no longer a window, as one test's clean-up may destroy it. It has no WS_VISIBLE and no
// size, so it never covers a point the tests click.
HWND ScriptWindow() {
  static bool Registered = false;
  if (!Registered) {
    WNDCLASSA C{};
    C.lpfnWndProc = ScriptProc;
    C.lpszClassName = "KlvDropDownScript";
    RegisterClass(&C);
    Registered = true;
  }
  static HWND Wnd = nullptr;
  if (!IsWindow(Wnd))
    Wnd = CreateWindowEx(0, "KlvDropDownScript", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return Wnd;
}

// PostMessage returns at once and the step waits in the queue until some loop on this thread
// dispatches it. That is how code gets to run while RollDown blocks its caller. The message owns
// the heap copy of the step and ScriptProc releases it.
void InLoop(std::function<void()> Step) {
  PostMessage(ScriptWindow(), WM_APP, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(Step))));
}

// Two monitors side by side; the second one's taskbar takes its lowest 100 pixels.
const std::vector<std::pair<RECT, RECT>> Monitors = {{RECT{0, 0, 1000, 800}, RECT{0, 0, 1000, 760}},
                                                     {RECT{1000, 0, 2000, 800}, RECT{1000, 0, 2000, 700}}};

class DropDownTest : public ControlTest {
 public:
  TOwned<TForm> Form = PlainForm(400, 300, 100, 100);
  TEdit* Edit = nullptr;
  TTestDropDown* Drop = nullptr;
  // The guard timer's callback must convert to a plain function pointer, so its lambda can't
  // capture anything. It finds the drop-down through this static, which is null whenever Open
  // isn't running.
  static TTestDropDown* Running;

  void SetUp() override {
    pt::SetMonitors(Monitors);
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    // With the form at (100, 100) the edit covers 110 to 310 across and 110 to 133 down on the
    // screen. The placement tests count from these numbers: a drop-down below starts at (110,
    // 133).
    Edit->SetBounds(10, 10, 200, 23);
    Drop = new TTestDropDown(Form.get());
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void TearDown() override {
    // The form goes first, so the windows are gone before the monitor layout they were placed in
    // is taken away.
    Form.reset();
    pt::SetMonitors({});
    ControlTest::TearDown();
  }
  // Opens the drop-down with the steps given to run inside its loop; a loop that the steps
  // did not end is ended after a few seconds, and the test fails.
  void Open(std::function<void()> Steps, TPoint Size = TPoint{0, 0}) {
    // Posted before RollDown is called, because RollDown doesn't return until the window has
    // closed; a step posted after it would come too late to end the loop.
    InLoop(std::move(Steps));
    Running = Drop;
    // A timer without a window gets its identifier from the system, so the returned value, not the
    // 0 passed in, is what KillTimer needs. Its WM_TIMER is dispatched by the drop-down's own
    // loop, which lets it end a loop that would otherwise hang the whole test run.
    const UINT_PTR Guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
      if (Running && Running->GetDropState().Contains(dsShown)) {
        ADD_FAILURE() << "the drop-down did not close";
        Running->RollUp(false);
      }
    });
    Drop->RollDown(Edit, nullptr, Size);
    KillTimer(nullptr, Guard);
    Running = nullptr;
  }
  // The pt mouse helpers take screen coordinates, so the middle of the control is converted from
  // its client coordinates.
  TPoint ScreenCentre(TControl* C) { return C->ClientToScreen(TPoint{C->GetWidth() / 2, C->GetHeight() / 2}); }
  TRect Bounds() { return Drop->GetBoundsRect(); }
};
TTestDropDown* DropDownTest::Running = nullptr;

TEST_F(DropDownTest, DefaultsAndWindowStyles) {
  EXPECT_TRUE(Drop->GetOptions() == (TPopupOptions{poEnabled, poRespectSysAnimationFlag, poThemeAware}));
  EXPECT_EQ(Drop->GetAnimationSpeed(), 200);
  EXPECT_EQ(Drop->GetAutoScrollTimeSlow(), 200);
  EXPECT_EQ(Drop->GetAutoScrollTimeFast(), 10);
  EXPECT_EQ(Drop->GetDropDownCount(), 8);
  EXPECT_EQ(Drop->ScrollBar()->GetOwnerWindow(), Drop);
  EXPECT_EQ(Drop->Grabber()->GetWidth(), GetSystemMetrics(SM_CYVSCROLL));
  EXPECT_EQ(Drop->Grabber()->GetHeight(), GetSystemMetrics(SM_CYVSCROLL));
  const HWND H = Drop->GetHandle();
  EXPECT_EQ(GetWindowLong(H, GWL_STYLE) & (WS_POPUP | WS_BORDER), static_cast<LONG>(WS_POPUP | WS_BORDER));
  // Each bit of the mask has to be set; comparing with the mask itself, rather than with 0, makes
  // one missing bit fail. Other extended styles are left open.
  EXPECT_EQ(GetWindowLong(H, GWL_EXSTYLE) & 0x8C, 0x8C);
  EXPECT_FALSE(IsWindowVisible(H));
  EXPECT_EQ(pt::NativeMenuKind(H), klv::platform::MenuWindowKind::DropDown);
  // MA_NOACTIVATE lets the click through without activating the window, so the form stays active.
  // The grip is a window of its own and has to give the same answer.
  EXPECT_EQ(SendMessage(H, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  EXPECT_EQ(SendMessage(Drop->Grabber()->GetHandle(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

TEST_F(DropDownTest, ARefusedRollDownOpensNothing) {
  struct TCase {
    const char* Name;
    std::function<void(DropDownTest&)> Arrange;
    bool NoFocusControl;
  } Cases[] = {
      {"no focus control", [](DropDownTest&) {}, true},
      {"not enabled",
       [](DropDownTest& T) {
         TPopupOptions O = T.Drop->GetOptions();
         O.Exclude(poEnabled);
         T.Drop->SetOptions(O);
       },
       false},
      {"OnRollDown refuses", [](DropDownTest& T) { T.Drop->OnRollDown = [](TObject*, bool& Allow) { Allow = false; }; },
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Arrange(*this);
    // Called directly and not through Open: a refused call returns without running a loop, so no
    // step is needed to end it.
    Drop->RollDown(C.NoFocusControl ? nullptr : Edit);
    EXPECT_EQ(Drop->Prepared, 0);
    // A refusal isn't a close. DoRollUp must not run for a window that never opened.
    EXPECT_TRUE(Drop->RollUps.empty());
    EXPECT_FALSE(Drop->GetDropState().Contains(dsShown));
  }
}

// What ends the loop, and with which result; the focus control has the focus again.
TEST_F(DropDownTest, WhatClosesTheWindowAndWithWhichResult) {
  struct TCase {
    const char* Name;
    // Keys, clicks and the posted messages reach the drop-down's loop through the queue.
    // WM_ACTIVATEAPP is sent instead, so it goes straight to the window's own Dispatch and tests a
    // different path to the same close.
    std::function<void(DropDownTest&)> Step;
    bool Selected;
  } Cases[] = {
      {"Enter", [](DropDownTest&) { pt::KeyPress(VK_RETURN); }, true},
      {"Escape", [](DropDownTest&) { pt::KeyPress(VK_ESCAPE); }, false},
      {"a click outside",
       [](DropDownTest& T) {
         // Client point (390, 290) is (490, 390) on the screen: still inside the form, but right
         // of the drop-down, which ends at 310, and below it. The click therefore lands on another
         // window of the same program.
         const TPoint P = T.Form->ClientToScreen(TPoint{390, 290});
         pt::MouseClick(P.x, P.y);
       },
       false},
      {"a system key", [](DropDownTest&) { pt::KeyPress(VK_MENU); }, false},
      {"a click on another window's frame",
       [](DropDownTest& T) { PostMessage(T.Form->GetHandle(), WM_NCLBUTTONDOWN, HTBORDER, 0); }, false},
      {"cancel mode", [](DropDownTest& T) { PostMessage(T.Form->GetHandle(), WM_CANCELMODE, 0, 0); }, false},
      {"the application is deactivated",
       [](DropDownTest& T) { SendMessage(T.Drop->GetHandle(), WM_ACTIVATEAPP, FALSE, 0); }, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The cases share one drop-down, so the record starts empty each time and must then hold
    // exactly one result.
    Drop->RollUps.clear();
    bool WasOpen = false;
    Open([&] {
      // Read before the step acts. Without it, a window that closed too early, or never opened,
      // could pass the checks after the loop.
      WasOpen = IsWindowVisible(Drop->GetHandle()) && Drop->GetDropState().Contains(dsShown);
      C.Step(*this);
    });
    EXPECT_TRUE(WasOpen);
    EXPECT_EQ(Drop->RollUps, std::vector<bool>{C.Selected});
    EXPECT_FALSE(IsWindowVisible(Drop->GetHandle()));
    EXPECT_FALSE(Drop->GetDropState().Contains(dsShown));
    EXPECT_EQ(GetFocus(), Edit->GetHandle());
    // Drains what the case left in the queue, so that it can't reach the loop of the next case.
    Pump();
  }
}

TEST_F(DropDownTest, AClickInsideAndKeysForTheDropDownKeepItOpen) {
  int EditKeys = 0, EditExits = 0;
  Edit->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++EditKeys; };
  Edit->OnExit = [&](TObject*) { ++EditExits; };
  auto* List = new TScrollLog(Drop);
  List->SetParent(Drop);
  List->SetBounds(0, 0, 100, 100);
  Drop->SetList(List);
  bool EditFocused = false;
  Open([&] {
    // Has to be read inside the loop. After closing, the edit gets the focus back anyway, so a
    // later check would prove nothing about the time in between.
    EditFocused = GetFocus() == Edit->GetHandle();
    // The rectangle is in the scroll bar's client coordinates; its middle is converted to the
    // screen for the click. Pressing the button reports SB_LINEDOWN and releasing it SB_ENDSCROLL,
    // hence two reports for one click.
    const TRect Button = Drop->ScrollBar()->DownButtonRect();
    const TPoint Bar =
        Drop->ScrollBar()->ClientToScreen(TPoint{(Button.left + Button.right) / 2, (Button.top + Button.bottom) / 2});
    pt::MouseClick(Bar.x, Bar.y);
    pt::KeyPress(VK_DOWN);
    pt::KeyPress(VK_ESCAPE);
  });
  EXPECT_EQ(Drop->BarReports, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL})) << "the bar reported to the window";
  // Escape being recorded after VK_DOWN shows that neither the click nor the handled key ended the
  // loop. It also shows that HandleKey sees Escape before the loop acts on it.
  EXPECT_EQ(Drop->Keys, (std::vector<WPARAM>{VK_DOWN, VK_ESCAPE}));
  EXPECT_EQ(EditKeys, 0) << "the handled key and Escape were consumed";
  EXPECT_TRUE(EditFocused) << "the focus stays with the focus control while it is open";
  EXPECT_EQ(EditExits, 0);
  EXPECT_EQ(Drop->RollUps, std::vector<bool>{false});
}

TEST_F(DropDownTest, AQuitClosesTheWindowAndReachesTheProgramsLoopOnce) {
  Open([] { PostQuitMessage(7); });
  EXPECT_EQ(Drop->RollUps, std::vector<bool>{false});
  EXPECT_FALSE(IsWindowVisible(Drop->GetHandle()));
  // The drop-down's loop takes the WM_QUIT and has to hand it on, or the program would go on
  // running. An empty list means it was swallowed, two entries that it was passed on twice, and
  // another value that the exit code was lost. Removing it here also keeps it from the clean-up's
  // message handling.
  std::vector<WPARAM> Quits;
  MSG M;
  while (PeekMessage(&M, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) Quits.push_back(M.wParam);
  EXPECT_EQ(Quits, std::vector<WPARAM>{7});
}

// The window is placed under its control, or above it, inside the work area of the
// control's monitor; it is filled while shown off the screen.
TEST_F(DropDownTest, ItHangsInsideTheWorkAreaOfItsMonitor) {
  // Default height: 8 rows (DropDownCount) of 17 pixels (RowHeight) plus the frame metric. The
  // fixed tops in the table imply a metric of 4, so H is 140: above an edit whose top is at 610,
  // the window starts at 610 - 140 = 470.
  const int32_t H = GetSystemMetrics(SM_CYFRAME) + 17 * 8;
  struct TCase {
    const char* Name;
    // With the form at 600 the edit ends at 633. The work area leaves 760 - 633 = 127 pixels
    // below, too few for 140, while the full screen would leave 167. Going above therefore proves
    // that the work area is what counts. At x = 900 the window would end at 910 + 200 = 1110, so
    // it moves left to 800 to end at 1000.
    TPoint FormAt;
    // A part that is 0 takes its default, so {0, 700} keeps the edit's width of 200. 700 fits on
    // neither side, and the larger side wins and cuts the height. Form at 400: 410 above against
    // 760 - 433 = 327 below, so 410 above. Form at 150: 160 above against 760 - 183 = 577 below,
    // so 577 below.
    TPoint Size;
    TDropDownState Side;
    TRect Want;  // left, top, width, height
  } Cases[] = {
      {"below", {100, 100}, {0, 0}, dsBelow, {110, 133, 200, H}},
      {"above: the taskbar takes the room the screen has below", {100, 600}, {0, 0}, dsAbove, {110, 470, 200, H}},
      {"neither side: more room above", {100, 400}, {0, 700}, dsAbove, {110, 0, 200, 410}},
      {"neither side: more room below", {100, 150}, {0, 700}, dsBelow, {110, 183, 200, 577}},
      {"the second monitor's own taskbar", {1100, 560}, {0, 0}, dsAbove, {1110, 430, 200, H}},
      {"moved left into the work area", {900, 100}, {0, 0}, dsBelow, {800, 133, 200, H}},
      {"a size of its own", {100, 100}, {300, 50}, dsBelow, {110, 133, 300, 50}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form->SetBounds(C.FormAt.x, C.FormAt.y, 400, 300);
    // Counted afresh for each case: one placement must fill the list exactly once.
    Drop->Prepared = 0;
    Drop->HandleNeeded();
    Drop->PositionUnder(Edit, C.Size);
    EXPECT_TRUE(Drop->GetDropState().Contains(C.Side));
    EXPECT_FALSE(Drop->GetDropState().Contains(C.Side == dsBelow ? dsAbove : dsBelow));
    const TRect B = Bounds();
    // Bounds holds edges while Want holds a position and a size, so the rectangle is rebuilt with
    // width and height in the last two places before the texts are compared.
    EXPECT_EQ(RectText(TRect{B.left, B.top, RectWidth(B), RectHeight(B)}), RectText(C.Want));
    EXPECT_EQ(Drop->Prepared, 1);
    EXPECT_TRUE(Drop->VisibleWhilePrepared);
    // Both monitors end at 800, so a top of 800 or more is out of sight on either of them.
    EXPECT_GE(Drop->PreparedAt.top, 800) << "below every monitor";
    // PositionUnder only places. The window was shown for PrepareShow and has to be hidden again
    // when it returns.
    EXPECT_FALSE(IsWindowVisible(Drop->GetHandle()));
  }
}

// Opened for real, each opening takes the default size again unless the size is kept.
TEST_F(DropDownTest, TheGripsSizeSurvivesOnlyWithPersistentSizing) {
  const int32_t H = GetSystemMetrics(SM_CYFRAME) + 17 * 8;
  struct TCase {
    const char* Name;
    bool Persistent;
    TPoint WantAfter;
  } Cases[] = {{"persistent", true, {230, H + 20}}, {"not persistent", false, {200, H}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPopupOptions O{poEnabled, poSizeable};
    if (C.Persistent) O.Include(poPersistentSizing);
    Drop->SetOptions(O);
    // The drag starts on the middle of the grip and moves 30 right and 20 down, so the 200 by H
    // window ends at 230 by H + 20. The loop must stay open through it, as the grip is part of the
    // drop-down.
    Open([&] {
      const TPoint G = ScreenCentre(Drop->Grabber());
      pt::MouseMove(G.x, G.y);
      pt::MouseDown(G.x, G.y);
      pt::MouseMove(G.x + 30, G.y + 20);
      pt::MouseUp(G.x + 30, G.y + 20);
      // Enter comes from a step of its own, which the loop dispatches only after this one has
      // returned.
      InLoop([] { pt::KeyPress(VK_RETURN); });
    });
    // In the second case this also shows that the opening went back to 200 first: had the 230 of
    // the case before been kept, the same drag would have given 260.
    EXPECT_EQ(Drop->GetWidth(), 230) << "dragged";
    EXPECT_EQ(Drop->GetHeight(), H + 20);
    TPoint Seen{0, 0};
    Open([&] {
      // Read during the second opening, because the size is decided on opening; closing leaves the
      // dragged bounds as they are.
      Seen = TPoint{Drop->GetWidth(), Drop->GetHeight()};
      pt::KeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(Seen.x, C.WantAfter.x);
    EXPECT_EQ(Seen.y, C.WantAfter.y);
    // Set in both cases. The flag tells that the user has sized the window, but without
    // poPersistentSizing it doesn't keep the size.
    EXPECT_TRUE(Drop->GetDropState().Contains(dsSizedOnce));
  }
}

// Below, the grip sits in the bottom corner and the bar above it; above, the grip is at
// the top. Dragging the grip moves the edges it sits on.
TEST_F(DropDownTest, TheGripSitsInItsCornerAndMovesItsEdges) {
  Drop->SetOptions(TPopupOptions{poEnabled, poSizeable});
  const int32_t C = GetSystemMetrics(SM_CXVSCROLL);
  struct TCase {
    const char* Name;
    int FormTop;
    bool Left;
    int DX, DY;
    // The edges opposite the grip stay put. Above with the grip at the left, a drag by (-12, -8)
    // moves left by -12 and top by -8, so width grows by 12 and height by 8. A grip at the right
    // never changes left, and below the control top never changes.
    int WantL, WantT, WantW, WantH;  // changes of the bounds
    // True for the bottom right and top left corners, which lie on one diagonal; the other two
    // corners use the opposite cursor.
    bool NWSE;                       // the cursor's diagonal
  } Cases[] = {
      {"below, grip right", 100, false, 12, 8, 0, 0, 12, 8, true},
      {"below, grip left", 100, true, -12, 8, -12, 0, 12, 8, false},
      {"above, grip right", 600, false, 12, -8, 0, -8, 12, 8, false},
      {"above, grip left", 600, true, -12, -8, -12, -8, 12, 8, true},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    Form->SetBounds(100, K.FormTop, 400, 300);
    Drop->SetGripLeft(K.Left);
    Drop->PositionUnder(Edit, TPoint{0, 0});
    const TRect B = Bounds();
    const int32_t W = RectWidth(B), H = RectHeight(B);
    const bool Below = Drop->GetDropState().Contains(dsBelow);
    // Children are placed in client coordinates, and the one-pixel border on each side makes the
    // client area 2 smaller than the window. At the right the grip thus starts at W - 2 - C; for W
    // = 200 and a C of 17 that is 181.
    const int32_t X = K.Left ? 0 : W - C - 2;
    // Below, the grip ends at the client height, H - 2, and the bar fills the rest above it.
    // Above, the grip starts at -1, so its first row lies under the border, and the bar begins at
    // C - 1 where the grip ends: the two never overlap or leave a gap.
    EXPECT_EQ(RectText(Drop->Grabber()->GetBoundsRect()),
              RectText(Below ? TRect{X, H - C - 2, X + C, H - 2} : TRect{X, -1, X + C, C - 1}));
    EXPECT_EQ(RectText(Drop->ScrollBar()->GetBoundsRect()),
              RectText(Below ? TRect{X, 0, X + C, H - C - 2} : TRect{X, C - 1, X + C, H - 2}));
    const HWND G = Drop->Grabber()->GetHandle();
    // Sent directly, so the cursor is chosen before GetCursor is asked, without moving a pointer.
    // WParam names the window under the pointer, the low word of LParam the hit test and the high
    // word the mouse message.
    SendMessage(G, WM_SETCURSOR, reinterpret_cast<WPARAM>(G), MAKELONG(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, K.NWSE ? IDC_SIZENWSE : IDC_SIZENESW));
    SendMessage(G, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(G, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5 + K.DX, 5 + K.DY));
    // The points are relative to the grip, which has already moved with its edge. The bounds must
    // still change by one DX and DY only, so the release ends the drag without sizing once more.
    SendMessage(G, WM_LBUTTONUP, 0, MAKELPARAM(5 + K.DX, 5 + K.DY));
    const TRect A = Bounds();
    EXPECT_EQ(A.left - B.left, K.WantL);
    EXPECT_EQ(A.top - B.top, K.WantT);
    EXPECT_EQ(RectWidth(A) - W, K.WantW);
    EXPECT_EQ(RectHeight(A) - H, K.WantH);
    EXPECT_FALSE(Drop->Grabber()->Dragging());
  }
  // Never smaller than the grip.
  Drop->SetBounds(0, 0, 3, 3);
  EXPECT_GE(Drop->GetWidth(), C);
  EXPECT_GE(Drop->GetHeight(), C);
  // Without poSizeable there is no grip and the bar runs the whole height.
  Drop->SetOptions(TPopupOptions{poEnabled});
  Form->SetBounds(100, 100, 400, 300);
  Drop->PositionUnder(Edit, TPoint{0, 0});
  // The grip is laid out with no height rather than left out, and the bar takes the whole client
  // height, which is the window's less the two border rows.
  EXPECT_EQ(Drop->Grabber()->GetHeight(), 0);
  EXPECT_EQ(Drop->ScrollBar()->GetHeight(), Drop->GetHeight() - 2);
}

TEST_F(DropDownTest, GrabberRegionIsTheTriangleOfItsCorner) {
  Drop->SetOptions(TPopupOptions{poEnabled, poSizeable});
  struct TCase {
    const char* Name;
    int FormTop;
    bool Left;
    // In lies near the corner of the window that the grip sits in, Out near the opposite corner of
    // the grip's square. Below at the right, (13, 13) belongs to the triangle and (2, 2) doesn't;
    // the other cases mirror this.
    TPoint In, Out;  // offsets into the grabber's square
  } Cases[] = {
      {"below, right", 100, false, {13, 13}, {2, 2}},
      {"below, left", 100, true, {2, 13}, {13, 2}},
      {"above, right", 600, false, {13, 2}, {2, 13}},
      {"above, left", 600, true, {2, 2}, {13, 13}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form->SetBounds(100, C.FormTop, 400, 300);
    Drop->SetGripLeft(C.Left);
    Drop->PositionUnder(Edit, TPoint{0, 0});
    const TRect G = Drop->Grabber()->GetBoundsRect();
    HRGN R = Drop->GrabberRegion(Drop->Grabber());
    // The region is in the drop-down's client coordinates, not the grip's own, so the offsets are
    // added to the position of the grip.
    EXPECT_TRUE(PtInRegion(R, G.left + C.In.x, G.top + C.In.y));
    EXPECT_FALSE(PtInRegion(R, G.left + C.Out.x, G.top + C.Out.y));
    // GrabberRegion hands over a new region each time, and the caller has to delete it.
    DeleteObject(R);
  }
}

TEST_F(DropDownTest, AutomaticScrollingScrollsTheListSlowOrFast) {
  // With the clock frozen, timers come due only through Wait, so the limits of 199 and 200 don't
  // depend on how fast the test runs.
  pt::FreezeClock(true);
  auto* List = new TScrollLog(Drop);
  List->SetParent(Drop);
  List->SetBounds(0, 0, 100, 100);
  Drop->SetList(List);
  Drop->HandleNeeded();
  // Advancing the clock only makes a timer due; pumping the messages is what runs its tick.
  auto Wait = [](int Ms) {
    pt::AdvanceClock(Ms);
    Pump();
  };
  Drop->SetScrollDirection(dsScrollDown);
  Drop->StartAutoScroll(false);
  EXPECT_TRUE(Drop->IsAutoScrolling());
  // One millisecond short of the slow default of 200, so nothing may have scrolled. The next wait
  // reaches 200 and gives exactly one line.
  Wait(199);
  EXPECT_TRUE(List->Reports.empty());
  Wait(1);
  EXPECT_EQ(List->Codes(), std::vector<WORD>{SB_LINEDOWN});
  const int Syncs = Drop->Syncs;
  EXPECT_GT(Syncs, 0) << "the bar follows each step";
  // The new direction replaces the old one: had both stayed set, SB_LINEDOWN would show among the
  // codes below. The fast start replaces the slow one in the same way, without a stop in between.
  Drop->SetScrollDirection(dsScrollUp);
  Drop->StartAutoScroll(true);
  EXPECT_TRUE(Drop->GetDropState().Contains(dsScrollFast));
  EXPECT_FALSE(Drop->GetDropState().Contains(dsScrollSlow));
  List->Reports.clear();
  // Three separate waits at the fast default of 10. Windows merges timer messages that are still
  // waiting, so one wait of 30 wouldn't be a dependable way to get three ticks.
  for (int I = 0; I < 3; ++I) Wait(10);
  EXPECT_EQ(List->Codes(), (std::vector<WORD>{SB_LINEUP, SB_LINEUP, SB_LINEUP}));
  Drop->StopAutoScroll(false);
  EXPECT_TRUE(Drop->GetDropState().Contains(dsScrollUp)) << "the direction stays";
  // Starts again on the direction that the stop before it kept.
  Drop->StartAutoScroll(true);
  Drop->StopAutoScroll(true);
  EXPECT_FALSE(Drop->IsAutoScrolling());
  EXPECT_FALSE(Drop->GetDropState().Contains(dsScrollUp));
  List->Reports.clear();
  // Longer than both the slow and the fast interval, so a timer of either kind that was left
  // running would report here.
  Wait(300);
  EXPECT_TRUE(List->Reports.empty());
  // The clock belongs to the test platform, not to this fixture, so it has to run again for the
  // tests that follow.
  pt::FreezeClock(false);
}

// The hourglass shows while the window is placed and filled; a failure there closes the
// window, clears its placement and goes no further, and the cursor comes back.
TEST_F(DropDownTest, AFailureWhileOpeningClosesItQuietly) {
  // A cursor other than the default tells restoring the earlier cursor from merely resetting it.
  Screen->SetCursor(crIBeam);
  Drop->Throw = true;
  // No step and no guard are needed: the exception is raised while the window is being placed,
  // before the loop starts, and RollDown has to swallow it and return.
  Drop->RollDown(Edit);
  EXPECT_EQ(Drop->Prepared, 1);
  EXPECT_EQ(Drop->CursorWhilePrepared, crHourGlass);
  EXPECT_EQ(Screen->GetCursor(), crIBeam);
  // A failed opening still reports its close, once and as not selected, so whoever waits for
  // OnRollUp isn't left waiting.
  EXPECT_EQ(Drop->RollUps, std::vector<bool>{false});
  for (TDropDownState S : {dsShown, dsAbove, dsBelow, dsSizedOnce}) EXPECT_FALSE(Drop->GetDropState().Contains(S));
  EXPECT_FALSE(IsWindowVisible(Drop->GetHandle()));
  // It opens again once the failure is gone.
  Drop->Throw = false;
  Open([] { pt::KeyPress(VK_RETURN); });
  EXPECT_EQ(Drop->RollUps, (std::vector<bool>{false, true}));
  EXPECT_EQ(Screen->GetCursor(), crIBeam);
  // Screen is shared by the whole program, so the cursor is put back for later tests.
  Screen->SetCursor(crDefault);
}

TEST_F(DropDownTest, ItOpensAtOnceWhateverTheAnimation) {
  struct TCase {
    const char* Name;
    bool Animated, RespectSystem;
    int32_t Speed;
  } Cases[] = {
      {"not animated", false, true, 200},
      {"animated at speed 0", true, false, 0},
      {"animated", true, false, 200},
      {"animated as the system says", true, true, 200},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPopupOptions O{poEnabled};
    if (C.Animated) O.Include(poAnimated);
    if (C.RespectSystem) O.Include(poRespectSysAnimationFlag);
    Drop->SetOptions(O);
    Drop->SetAnimationSpeed(C.Speed);
    bool Visible = false;
    TRect Seen{0, 0, 0, 0};
    // The step runs in the loop, which starts when the slide is over. The rectangle read here must
    // therefore be the final one in each case, from 110 to 310 across and H high, and not a stage
    // of the slide.
    Open([&] {
      Visible = IsWindowVisible(Drop->GetHandle());
      RECT R;
      GetWindowRect(Drop->GetHandle(), &R);
      Seen = R;
      pt::KeyPress(VK_ESCAPE);
    });
    EXPECT_TRUE(Visible);
    EXPECT_EQ(RectText(Seen), RectText(TRect{110, 133, 310, 133 + GetSystemMetrics(SM_CYFRAME) + 17 * 8}));
  }
}

// The scroll bar follows the list after a wheel turn, an expansion the list posts, and a
// new row count.
TEST_F(DropDownTest, TheBarIsSynchronizedWhenTheListMoves) {
  Drop->HandleNeeded();
  int Before = Drop->Syncs;
  SendMessage(Drop->GetHandle(), WM_DROPDOWN_SYNCSCROLLBAR, 0, 0);
  EXPECT_EQ(Drop->Syncs, Before + 1);
  Before = Drop->Syncs;
  // A new row count changes how much of the list fits, so the bar has to be brought up to date
  // once.
  Drop->SetDropDownCount(12);
  EXPECT_EQ(Drop->Syncs, Before + 1);
  int At = 0;
  Open([&] {
    // Taken inside the loop, because opening the window may synchronize the bar too. Together with
    // SyncsAtKey, taken at the Escape, it frames the wheel turn alone.
    At = Drop->Syncs;
    const TPoint P = ScreenCentre(Drop);
    pt::MouseWheel(P.x, P.y, -WHEEL_DELTA);
    pt::KeyPress(VK_ESCAPE);
  });
  EXPECT_EQ(Drop->SyncsAtKey - At, 1) << "once for the wheel";
}

// WM_PRINT with its children puts each child one pixel in from the border; the list paints
// the grip over itself where it needs no scroll bar.
TEST_F(DropDownTest, PrintingTheWindowAndTheGripOverTheList) {
  const TColor Teal = static_cast<TColor>(0x00808000);
  Drop->SetOptions(TPopupOptions{poEnabled, poSizeable});
  Drop->PositionUnder(Edit, TPoint{0, 0});
  auto* List = new TPanel(Drop);
  List->SetParent(Drop);
  List->SetBevelOuter(bvNone);
  List->SetColor(Teal);
  List->SetBounds(0, 0, 150, 100);
  // Both colours of the track are the same red, so a blend of the two is that red as well and one
  // pixel is enough to recognise the track. TColor keeps red in its lowest byte.
  Drop->ScrollBar()->GetColors()->SetBackground(static_cast<TColor>(0x000000FF));
  Drop->ScrollBar()->GetColors()->SetBackgroundBlend(static_cast<TColor>(0x000000FF));
  Drop->HandleNeeded();
  const int W = Drop->GetWidth(), H = Drop->GetHeight();
  auto Shot = std::make_unique<TBitmap>();
  Shot->SetPixelFormat(pf32bit);
  Shot->SetSize(W, H);
  SendMessage(Drop->GetHandle(), WM_PRINT, reinterpret_cast<WPARAM>(Shot->GetCanvas()->GetHandle()),
              PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  // The list starts at client (0, 0), which the border moves to (1, 1) in the window's picture.
  // Its last column, 149, is moved to 150 in the same way.
  EXPECT_EQ(ColorToRGB(Shot->GetCanvas()->GetPixel(1, 1)), ColorToRGB(Teal)) << "the list one pixel in";
  EXPECT_EQ(ColorToRGB(Shot->GetCanvas()->GetPixel(150, 50)), ColorToRGB(Teal));
  const TRect Page = Drop->ScrollBar()->PageDownRect();
  // The bar's position is in client coordinates, so 1 is added for the border. The 4 further
  // pixels used below lead away from the edges of the track.
  const int BarX = Drop->ScrollBar()->GetLeft() + 1, BarY = Drop->ScrollBar()->GetTop() + 1;
  EXPECT_EQ(ColorToRGB(Shot->GetCanvas()->GetPixel(BarX + 4, BarY + Page.top + 4)), 0x000000FFu) << "the bar's track";

  // The grip drawn over the list's own picture, in its bottom right corner.
  Drop->Grabber()->SetOverList(true);
  auto Over = std::make_unique<TBitmap>();
  Over->SetPixelFormat(pf32bit);
  Over->SetSize(150, 100);
  // White differs from the Teal given to PaintGrabberOver, so any Teal found in the corner was
  // painted by the call and any white left over counts as not painted.
  Over->GetCanvas()->GetBrush()->SetColor(clWhite);
  Over->GetCanvas()->FillRect(TRect{0, 0, 150, 100});
  Drop->PaintGrabberOver(Over->GetCanvas(), List, Teal);
  const int S = Drop->Grabber()->GetWidth();
  int Lines = 0;
  for (int Y = 100 - S; Y < 100; ++Y)
    for (int X = 150 - S; X < 150; ++X) {
      const COLORREF P = ColorToRGB(Over->GetCanvas()->GetPixel(X, Y));
      if (P != ColorToRGB(Teal)) ++Lines;
    }
  EXPECT_GT(Lines, 10) << "the grip's lines";
  // Bounded on both sides: more than 10 pixels show that the lines were drawn, fewer than half
  // show that the ground under them was filled with the list's colour.
  EXPECT_LT(Lines, S * S / 2) << "over the list's colour";
  // The first column left of the grip's square, in the bottom row; still white, so the painting
  // stays within its square.
  EXPECT_EQ(ColorToRGB(Over->GetCanvas()->GetPixel(150 - S - 1, 99)), ColorToRGB(clWhite)) << "nothing beside it";
}

// A handler inside the loop may free the window: the loop ends without touching it.
TEST_F(DropDownTest, FreedWhileOpenItReturnsAtOnce) {
  TTestDropDown* Doomed = Drop;
  Drop = nullptr;
  // The step changes Doomed through the reference while RollDown is running on that very object.
  // Its being null afterwards proves that the step ran, and RollDown may not read a member once
  // the step has returned.
  InLoop([&] {
    Running = nullptr;
    TObject::Free(Doomed);
    Doomed = nullptr;
  });
  Doomed->RollDown(Edit);
  EXPECT_EQ(Doomed, nullptr);
  // The focus still goes back to the edit, although the drop-down that borrowed its place no
  // longer exists.
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
}

// Opening, painting, printing and freeing leave no pen, brush, bitmap or context behind
// (the first round may make what the class library keeps for good).
TEST_F(DropDownTest, NothingOfTheDrawingIsLeftBehind) {
  Drop->SetOptions(TPopupOptions{poEnabled, poSizeable});
  std::vector<int> Counts;
  // Each side comes twice. The first two rounds let both ways of drawing make what is kept for
  // good; rounds three and four must then end with the count of round two.
  for (bool Above : {false, true, false, true}) {
    Form->SetBounds(100, Above ? 600 : 100, 400, 300);
    Open([&] {
      Drop->ScrollBar()->GetColors()->SetBackground(Above ? clRed : clBlue);
      Drop->Grabber()->SetOverList(Above);
      Drop->Invalidate();
      // Paints the window while it is open; without it the invalidated area might never be drawn
      // before the close, and the painting wouldn't be measured.
      Pump();
      auto Shot = std::make_unique<TBitmap>();
      Shot->SetSize(Drop->GetWidth(), Drop->GetHeight());
      SendMessage(Drop->GetHandle(), WM_PRINT, reinterpret_cast<WPARAM>(Shot->GetCanvas()->GetHandle()),
                  PRF_CLIENT | PRF_CHILDREN);
      Drop->PaintGrabberOver(Shot->GetCanvas(), Drop->ScrollBar(), clWhite);
      pt::KeyPress(VK_ESCAPE);
    });
    Pump();
    Counts.push_back(pt::LiveGdiObjectCount());
  }
  EXPECT_EQ(Counts[2], Counts[1]);
  EXPECT_EQ(Counts[3], Counts[1]);
  // This one is placed but never opened, so it covers what the constructor, the window and the
  // layout create, apart from the loop.
  auto* Other = new TTestDropDown(Form.get());
  Other->SetOptions(TPopupOptions{poEnabled, poSizeable});
  Other->PositionUnder(Edit, TPoint{0, 0});
  Other->HandleNeeded();
  Pump();
  TObject::Free(Other);
  Pump();
  EXPECT_EQ(pt::LiveGdiObjectCount(), Counts[1]) << "a freed drop-down keeps nothing";
}

// ---------------------------------------------------------------------------------------
// The grip's pixels

class GripPixels : public DropDownTest {
 protected:
  // 32 bits per pixel keep colours exact, so pictures can be compared pixel by pixel.
  std::unique_ptr<TBitmap> Picture(int W, int H, TColor Fill) {
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf32bit);
    B->SetSize(W, H);
    B->GetCanvas()->GetBrush()->SetColor(Fill);
    B->GetCanvas()->FillRect(TRect{0, 0, W, H});
    return B;
  }
  // The grip the frame control draws, upside down when asked.
  std::unique_ptr<TBitmap> Reference(UINT Kind, bool Flip) {
    const int S = GetSystemMetrics(SM_CYVSCROLL);
    auto B = Picture(S, S, clWhite);
    RECT R{0, 0, S, S};
    DrawFrameControl(B->GetCanvas()->GetHandle(), &R, DFC_SCROLL, Kind);
    if (!Flip) return B;
    auto F = Picture(S, S, clWhite);
    // Mirrors the rows only: row Y goes to S - 1 - Y, so row 0 becomes the last one while the
    // columns stay. Left and right come from Kind, not from here.
    for (int Y = 0; Y < S; ++Y)
      for (int X = 0; X < S; ++X) F->GetCanvas()->SetPixel(X, S - 1 - Y, B->GetCanvas()->GetPixel(X, Y));
    return F;
  }
  static int Differences(TBitmap* A, TBitmap* B, int S) {
    int N = 0;
    for (int Y = 0; Y < S; ++Y)
      for (int X = 0; X < S; ++X)
        if (ColorToRGB(A->GetCanvas()->GetPixel(X, Y)) != ColorToRGB(B->GetCanvas()->GetPixel(X, Y))) ++N;
    return N;
  }
  // Returns void because ASSERT_EQ can only be used in such a function. A failure there leaves
  // this helper but not the test that called it.
  void Place(bool Above, bool Left) {
    Drop->SetOptions(TPopupOptions{poEnabled, poSizeable, poThemeAware});
    Form->SetBounds(100, Above ? 600 : 100, 400, 300);
    Drop->SetGripLeft(Left);
    Drop->PositionUnder(Edit, TPoint{0, 0});
    ASSERT_EQ(Drop->GetDropState().Contains(dsAbove), Above);
  }
};

TEST_F(GripPixels, RightLeftAndUpsideDownAbove) {
  const int S = GetSystemMetrics(SM_CYVSCROLL);
  struct TCase {
    const char* Name;
    bool Above, Left;
    UINT Kind;
  } Cases[] = {
      {"below, right", false, false, DFCS_SCROLLSIZEGRIP},
      {"below, left", false, true, DFCS_SCROLLSIZEGRIPRIGHT},
      {"above, right", true, false, DFCS_SCROLLSIZEGRIP},
      {"above, left", true, true, DFCS_SCROLLSIZEGRIPRIGHT},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Place(C.Above, C.Left);
    auto Got = Picture(S, S, clWhite);
    Drop->Grabber()->DrawGrip(Got->GetCanvas()->GetHandle());
    auto Want = Reference(C.Kind, C.Above);
    EXPECT_EQ(Differences(Got.get(), Want.get(), S), 0);
    // Compares with the wrong way up on purpose. If the two orientations looked alike, the check
    // for no differences would pass even for a grip that was never turned.
    EXPECT_GT(Differences(Got.get(), Reference(C.Kind, !C.Above).get(), S), 10) << "the picture is not symmetric";
  }
  // The grabber's own window shows the same picture (its top row lies under the
  // drop-down's border).
  Place(true, false);
  // PositionUnder leaves the window hidden, and a hidden window paints nothing. It is shown where
  // it stands, without a size, a move or an activation.
  SetWindowPos(Drop->GetHandle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Pump();
  auto Want = Reference(DFCS_SCROLLSIZEGRIP, true);
  int Wrong = 0;
  for (int Y = 1; Y < S; ++Y)
    for (int X = 0; X < S; ++X) {
      const COLORREF W = ColorToRGB(Want->GetCanvas()->GetPixel(X, Y));
      // COLORREF has red in the lowest byte while ClientPixel gives it in the highest, so the
      // bytes are swapped: 0x000000FF becomes 0x00FF0000.
      const uint32_t Rgb = (GetRValue(W) << 16) | (GetGValue(W) << 8) | GetBValue(W);
      if (pt::ClientPixel(Drop->Grabber()->GetHandle(), X, Y) != Rgb) ++Wrong;
    }
  EXPECT_EQ(Wrong, 0);
}

// Over the list only the grip's lines are drawn: where the grip shows its face, what was
// there stays.
TEST_F(GripPixels, OverTheListTheFaceStaysTransparent) {
  const int S = GetSystemMetrics(SM_CYVSCROLL);
  // A colour the classic grip doesn't use, so a pixel that still has it was left alone.
  const TColor Magenta = static_cast<TColor>(0x00FF00FF);
  Place(false, false);
  Drop->Grabber()->SetOverList(true);
  auto Got = Picture(S, S, Magenta);
  Drop->Grabber()->DrawGrip(Got->GetCanvas()->GetHandle());
  auto Want = Reference(DFCS_SCROLLSIZEGRIP, false);
  // The grip at the bottom right has its lines towards that corner, so the pixel at the top left
  // shows the plain face.
  const COLORREF Face = ColorToRGB(Want->GetCanvas()->GetPixel(0, 0));
  int Kept = 0, Lines = 0, Wrong = 0;
  for (int Y = 0; Y < S; ++Y)
    for (int X = 0; X < S; ++X) {
      const COLORREF W = ColorToRGB(Want->GetCanvas()->GetPixel(X, Y)),
                     G = ColorToRGB(Got->GetCanvas()->GetPixel(X, Y));
      // Face pixels of the reference count only when the magenta shows through; the others have to
      // carry exactly the reference's colour. A face pixel that was painted over lowers Kept,
      // which must stay above half of the square.
      if (W == Face)
        Kept += G == ColorToRGB(Magenta);
      else if (G == W)
        ++Lines;
      else
        ++Wrong;
    }
  EXPECT_EQ(Wrong, 0);
  EXPECT_GT(Kept, S * S / 2);
  EXPECT_GT(Lines, 10);
}

TEST_F(GripPixels, ThemedGripTakesTheSizeBoxPart) {
  klv::platform::test::FakeTheme Theme;
  ASSERT_TRUE(LoadThemeLibrary());
  const int S = GetSystemMetrics(SM_CYVSCROLL);
  struct TCase {
    const char* Name;
    bool Left;
    int State;
  } Cases[] = {{"right aligned", false, 1}, {"left aligned", true, 2}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Place(false, C.Left);
    // The grip's window may exist from before the theme was put in place, so it is told to look
    // the theme up again. The library has to be loaded by then.
    SendMessage(Drop->Grabber()->GetHandle(), WM_THEMECHANGED, 0, 0);
    ASSERT_TRUE(Drop->Grabber()->Themed());
    auto Got = Picture(S, S, clWhite);
    Drop->Grabber()->DrawGrip(Got->GetCanvas()->GetHandle());
    EXPECT_EQ(ColorToRGB(Got->GetCanvas()->GetPixel(S / 2, S / 2)),
              klv::platform::test::FakeTheme::PartColor(u"scrollbar", 10, C.State));
  }
  // Not theme aware: the classic grip.
  Drop->SetOptions(TPopupOptions{poEnabled, poSizeable});
  // Taking poThemeAware away has to drop the theme at once, with no further WM_THEMECHANGED.
  EXPECT_FALSE(Drop->Grabber()->Themed());
  // Released while Theme still exists, as the local object is destroyed only at the end of the
  // test.
  ReleaseThemeLibrary();
}

}  // namespace
