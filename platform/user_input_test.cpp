// Input: focus and activation, mouse routing, capture, double clicks, tracking, keys
// and characters, and the standard scroll bars driven with the mouse.
#include <atomic>
#include <thread>

#include "platform/CodePages.h"
#include "platform/backend/Backend.h"
#include "platform/TestSupport.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

// Tests on this fixture inject input with the kt:: helpers, let kt::PumpMessages deliver it, and
// then read what the windows received from rec. rec.seen keeps growing, so a test clears it just
// before the step it examines; otherwise the messages of window creation and activation would be
// counted too.
class InputTest : public UserTest {
 protected:
  void TearDown() override {
    // Two tests, the one on characters and the one on the layout switch, end with the Russian
    // layout active. Going back to the US layout here keeps a later test that expects 'a' from the
    // A key from depending on which test ran before it. It is done before the base class tears
    // down.
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    UserTest::TearDown();
  }
};

TEST_F(InputTest, FocusMovesWithKillFocusThenSetFocus) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Child(top, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 1);
  HWND b = Child(top, RECT{60, 0, 110, 50}, WS_CHILD | WS_VISIBLE, 2);
  EXPECT_EQ(GetFocus(), top) << "activation gives the top-level window the focus";
  SetFocus(a);
  // Drops the messages of giving a the focus, so that what follows shows the move from a to b
  // alone.
  rec.seen.clear();
  EXPECT_EQ(SetFocus(b), a);
  // This has to be an ASSERT: the [0] below is valid because exactly one message of each kind was
  // recorded. The order matters as well, since the window losing the focus hears of it first.
  ASSERT_EQ(rec.Only({WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  auto kill = rec.Of(WM_KILLFOCUS)[0];
  auto set = rec.Of(WM_SETFOCUS)[0];
  EXPECT_EQ(kill.hwnd, a);
  // Each message names the window at the other end of the move: WM_KILLFOCUS carries the one
  // gaining the focus, WM_SETFOCUS the one that lost it.
  EXPECT_EQ(reinterpret_cast<HWND>(kill.wParam), b);
  EXPECT_EQ(set.hwnd, b);
  EXPECT_EQ(reinterpret_cast<HWND>(set.wParam), a);
  EXPECT_EQ(GetFocus(), b);
  rec.seen.clear();
  // Setting the focus where it already is returns the same window, because SetFocus answers with
  // the previous holder.
  EXPECT_EQ(SetFocus(b), b);
  EXPECT_TRUE(rec.Only({WM_KILLFOCUS, WM_SETFOCUS}).empty()) << "no messages when nothing changes";
}

TEST_F(InputTest, ActivationMessagesBetweenTopLevelWindows) {
  // Created without WS_VISIBLE, so that the activation happens in ShowWindow, after rec.seen has
  // been cleared, and not during creation.
  HWND one = Top(WS_OVERLAPPEDWINDOW);
  rec.seen.clear();
  ShowWindow(one, SW_SHOW);
  // No other window was active, so the sequence has no deactivation half. WM_ACTIVATEAPP leads
  // because the program itself becomes active here.
  EXPECT_EQ(rec.Only({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}),
            (std::vector<UINT>{WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
  HWND two = Top(WS_OVERLAPPEDWINDOW);
  rec.seen.clear();
  ShowWindow(two, SW_SHOW);
  // Pairs of window and message are compared, because both windows get WM_NCACTIVATE and
  // WM_ACTIVATE and the interleaving is the point: the old window is fully deactivated before the
  // new one is activated, and the focus moves last. WM_ACTIVATEAPP is collected too, so that an
  // unwanted one would show; the program was active already.
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& s : rec.seen)
    if (s.msg == WM_NCACTIVATE || s.msg == WM_ACTIVATE || s.msg == WM_KILLFOCUS || s.msg == WM_SETFOCUS ||
        s.msg == WM_ACTIVATEAPP)
      got.emplace_back(s.hwnd, s.msg);
  std::vector<std::pair<HWND, UINT>> expected = {{one, WM_NCACTIVATE}, {one, WM_ACTIVATE},  {two, WM_NCACTIVATE},
                                                 {two, WM_ACTIVATE},   {one, WM_KILLFOCUS}, {two, WM_SETFOCUS}};
  EXPECT_EQ(got, expected);
  // By the order checked above, act[0] is the message to the window losing activation and act[1]
  // the one to the window gaining it. The lParam of both names the other window.
  auto act = rec.Of(WM_ACTIVATE);
  EXPECT_EQ(LOWORD(act[0].wParam), WA_INACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(act[0].lParam), two);
  EXPECT_EQ(LOWORD(act[1].wParam), WA_ACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(act[1].lParam), one);
  EXPECT_EQ(GetActiveWindow(), two);
  EXPECT_EQ(GetForegroundWindow(), two);
  // Closing the active window activates the next one.
  DestroyWindow(two);
  EXPECT_EQ(GetActiveWindow(), one);
}

// A focus the window manager gives activates the window without asking the window manager
// again; asking would answer every late focus event with a request, and two windows each
// with a focus event on its way would pass the focus back and forth for ever.
TEST_F(InputTest, AFocusTheWindowManagerGivesIsTakenWithoutAskingItAgain) {
  HWND one = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND two = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetActiveWindow(), two);
  // Creating the two visible windows may already have made requests, so the count is compared with
  // this starting value and not with zero.
  const int Before = kt::NativeActivationRequests();
  // The order begins with the inactive window and alternates, so each round is a real change of
  // activation. It also ends on one, which makes the later SetActiveWindow(two) a change that must
  // ask exactly once.
  for (HWND w : {one, two, one}) {
    kt::NativeFocus(w, true);
    kt::PumpMessages();
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
  }
  EXPECT_EQ(kt::NativeActivationRequests(), Before) << "the window manager was asked again";
  // The program's own activation still asks for the focus.
  SetActiveWindow(two);
  EXPECT_EQ(GetActiveWindow(), two);
  EXPECT_EQ(kt::NativeActivationRequests(), Before + 1);
}

TEST_F(InputTest, AnActivationNoticePassedToAnotherWindowMovesNeitherActivationNorFocus) {
  // A tool window shows its owner's caption active by passing its WM_ACTIVATE on; the
  // owner's default handling must not take the activation back (the two would hand it
  // to each other without end under a window manager).
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND tool = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetActiveWindow(), tool);
  // Sent directly to the owner while the tool window remains the active one. The message claims
  // WA_ACTIVE, but the activation state does not agree with it, and the default handling has to go
  // by the state.
  SendMessage(owner, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(tool));
  EXPECT_EQ(GetActiveWindow(), tool);
  EXPECT_EQ(GetFocus(), tool);
  // The real activation still gives the window the focus.
  SetActiveWindow(owner);
  EXPECT_EQ(GetFocus(), owner);
}

TEST_F(InputTest, ClickActivatesThroughMouseActivateAndSetCursorComesFirst) {
  // The four answers to WM_MOUSEACTIVATE combine two independent outcomes: whether the clicked
  // top-level window becomes active, and whether the button message still reaches the child under
  // the pointer. MA_ACTIVATEANDEAT, for example, activates but swallows the press.
  struct Case {
    LRESULT answer;
    bool activated;
    bool delivered;
  };
  for (const Case& c : std::vector<Case>{{MA_ACTIVATE, true, true},
                                         {MA_ACTIVATEANDEAT, true, false},
                                         {MA_NOACTIVATE, false, true},
                                         {MA_NOACTIVATEANDEAT, false, false}}) {
    SCOPED_TRACE(c.answer);
    // The other window lies apart from the click point and is made active below, so that the click
    // has an activation to perform. If top were active already, the cases with and without
    // activation would look the same.
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{600, 100, 800, 300});
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 400});
    HWND child = Child(top, RECT{10, 10, 100, 100});
    SetActiveWindow(other);
    kt::PumpMessages();
    // The child under the pointer is asked first, and its default handling passes the question to
    // the parent, where the case's answer is given. The wParam is the top-level window even when a
    // child asks; the lParam packs the hit-test code and the mouse message. The lambda refers to
    // locals of this round, so it is erased before the round ends.
    rec.handlers[WM_MOUSEACTIVATE] = [&](HWND h, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
      if (h == top) {
        EXPECT_EQ(reinterpret_cast<HWND>(wp), top);
        EXPECT_EQ(LOWORD(lp), HTCLIENT);
        EXPECT_EQ(HIWORD(lp), WM_LBUTTONDOWN);
        return c.answer;
      }
      return DefWindowProc(h, WM_MOUSEACTIVATE, wp, lp);  // children ask their parent
    };
    rec.seen.clear();
    POINT p = ScreenOf(child, 5, 5);
    kt::MouseDown(p.x, p.y);
    kt::PumpMessages();
    EXPECT_EQ(GetActiveWindow() == top, c.activated);
    // Filtering by the child leaves out the copies of WM_MOUSEACTIVATE and WM_SETCURSOR that the
    // parent receives when the child's default handling passes them up.
    auto order = rec.Only({WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN}, child);
    std::vector<UINT> expected = {WM_MOUSEACTIVATE, WM_SETCURSOR};
    if (c.delivered) expected.push_back(WM_LBUTTONDOWN);
    EXPECT_EQ(order, expected);
    if (c.activated) {
      auto act = rec.Of(WM_ACTIVATE);
      ASSERT_FALSE(act.empty());
      // The last WM_ACTIVATE is the one that counts: the earlier one tells the other window that
      // it is inactive, while this one must give a mouse click as the reason.
      EXPECT_EQ(LOWORD(act.back().wParam), WA_CLICKACTIVE);
    }
    // The release is sent even where the press was eaten, so that the button is not still held
    // when the next case presses it.
    kt::MouseUp(p.x, p.y);
    kt::PumpMessages();
    rec.handlers.erase(WM_MOUSEACTIVATE);
    DestroyWindow(top);
    DestroyWindow(other);
  }
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesAndKeyFlags) {
  // A popup without a border has its client origin at its window origin, here (100,100). The
  // child's client area then starts at screen (150,160), which turns the pointer position
  // (157,169) into client (7,9).
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 400});
  HWND child = Child(top, RECT{50, 60, 150, 160});
  kt::PumpMessages();
  rec.seen.clear();
  // Shift goes down before the mouse events, so that the move and the press both carry MK_SHIFT in
  // their wParam.
  kt::KeyDown(VK_SHIFT);
  kt::MouseMove(100 + 50 + 7, 100 + 60 + 9);
  kt::MouseDown(157, 169, 3);
  kt::PumpMessages();
  auto moves = rec.Of(WM_MOUSEMOVE);
  // The press comes at the position the pointer already has, so it adds no second WM_MOUSEMOVE.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 7);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 9);
  EXPECT_EQ(moves[0].wParam, MK_SHIFT);
  auto downs = rec.Of(WM_RBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  // The flags describe the state after the event: a press includes its own button.
  EXPECT_EQ(downs[0].wParam, MK_SHIFT | MK_RBUTTON);
  kt::MouseUp(157, 169, 3);
  kt::KeyUp(VK_SHIFT);
  kt::PumpMessages();
  // Outside the client area: non-client messages with the hit-test code.
  HWND framed = Top(WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL, RECT{500, 100, 700, 300});
  kt::PumpMessages();
  rec.seen.clear();
  // x = 692 is 8 pixels inside the right edge at 700, beyond the border and within the vertical
  // scroll bar, so the wParam is HTVSCROLL instead of key flags.
  kt::MouseMove(500 + 200 - 8, 200);
  kt::PumpMessages();
  auto nc = rec.Of(WM_NCMOUSEMOVE);
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].hwnd, framed);
  EXPECT_EQ(nc[0].wParam, static_cast<WPARAM>(HTVSCROLL));
  EXPECT_EQ(GET_X_LPARAM(nc[0].lParam), 692) << "screen coordinates";
}

TEST_F(InputTest, CaptureRoutesEverythingToTheCapturingWindow) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 400});
  HWND a = Child(top, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 1);
  HWND b = Child(top, RECT{100, 100, 200, 200}, WS_CHILD | WS_VISIBLE, 2);
  kt::PumpMessages();
  // SetCapture returns the window that held the capture before, which is none here.
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  rec.seen.clear();
  // Positions are relative to the capturing window wherever the pointer is. The client origin of a
  // is screen (100,100), so x = 250 arrives as 150 and x = 20 as -80. Reading the latter needs
  // GET_X_LPARAM, which keeps the sign; LOWORD would give 65456.
  kt::MouseMove(100 + 150, 100 + 150);  // over b
  kt::MouseMove(20, 20);                // outside every window
  kt::PumpMessages();
  auto moves = rec.Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].hwnd, a);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 150);
  EXPECT_EQ(moves[1].hwnd, a);
  EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), -80) << "coordinates may be negative";
  EXPECT_EQ(rec.Count(WM_SETCURSOR), 0) << "no WM_SETCURSOR while captured";
  EXPECT_EQ(rec.Count(WM_MOUSEMOVE, b), 0);
  rec.seen.clear();
  // Taking the capture away notifies the loser inside the call, so no pumping is needed before
  // looking at rec. The lParam names the window that takes over.
  SetCapture(b);
  auto changed = rec.Of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].hwnd, a);
  EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), b);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(rec.Count(WM_CAPTURECHANGED, b), 1);
  // WM_CANCELMODE ends a capture through DefWindowProc.
  SetCapture(a);
  SendMessage(a, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Each row departs from the quick second click in one respect, so a wrong result points at the one
// condition that failed: class style, time, distance or an activation in between.
TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeAndPlaceAndNoActivationBetween) {
  struct Case {
    const char* name;
    const char* cls;
    // Milliseconds on the test clock between the two clicks. The rows stand on both sides of the
    // double-click time: 100 is inside it, 600 beyond it.
    int64_t pause;
    // Horizontal distance in pixels between the clicks: 2 stays within the double-click box, 5
    // leaves it.
    int dx;
    bool dialogBetween;  // another window active between the clicks, then this one again
    std::vector<UINT> expected;
  };
  const std::vector<Case> cases = {
      {"quick second click", "KlvTestWnd", 100, 0, false, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
      {"too slow", "KlvTestWnd", 600, 0, false, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"too far", "KlvTestWnd", 100, 5, false, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"within the box", "KlvTestWnd", 100, 2, false, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
      {"class without CS_DBLCLKS", "KlvTestPlain", 100, 0, false, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"a dialog shown and closed between", "KlvTestWnd", 100, 0, true, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300}, c.cls);
    SetActiveWindow(h);
    kt::PumpMessages();
    rec.seen.clear();
    kt::MouseClick(150, 150);
    if (c.dialogBetween) {
      // The first click has to be handled before the dialog appears. Otherwise it would still be
      // queued while the activation changes, and the change would not fall between the clicks.
      kt::PumpMessages();
      HWND dialog = Top(WS_POPUP | WS_VISIBLE, RECT{400, 400, 500, 500});
      SetActiveWindow(dialog);
      kt::PumpMessages();
      DestroyWindow(dialog);
      // The window is active again and the pause is 100 ms, so time, place and active window would
      // all allow a double click. The activation in between is what has to prevent it.
      SetActiveWindow(h);
      kt::PumpMessages();
      ASSERT_EQ(GetActiveWindow(), h);
    }
    kt::AdvanceClock(c.pause);
    kt::MouseClick(150 + c.dx, 150);
    kt::PumpMessages();
    EXPECT_EQ(rec.Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}, h), c.expected);
    DestroyWindow(h);
    kt::AdvanceClock(1000);  // no double click across cases
  }
}

TEST_F(InputTest, WheelGoesToTheFocusAndBubblesToParents) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 400});
  HWND child = Child(top, RECT{0, 0, 50, 50});
  SetFocus(child);
  rec.seen.clear();
  // The pointer at (300,300) is over the parent but outside the child, which covers 100 to 150.
  // The child still gets the wheel first, which shows that the focus decides and not the pointer.
  kt::MouseWheel(300, 300, -WHEEL_DELTA);
  kt::PumpMessages();
  auto w = rec.Of(WM_MOUSEWHEEL);
  ASSERT_EQ(w.size(), 2u) << "the child's DefWindowProc passes it to the parent";
  EXPECT_EQ(w[0].hwnd, child);
  EXPECT_EQ(w[1].hwnd, top);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w[0].wParam), -WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(w[0].lParam), 300) << "screen coordinates";
}

TEST_F(InputTest, TrackMouseEventPostsLeaveAndHover) {
  HWND a = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  HWND b = Top(WS_POPUP | WS_VISIBLE, RECT{300, 100, 400, 200});
  // The pointer must be inside a before tracking is requested, because a leave request for a
  // window the pointer is not over is answered at once, as the end of this test shows.
  kt::MouseMove(150, 150);
  kt::PumpMessages();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, a, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  // TME_QUERY fills the structure with the request in force and changes nothing, so both flags and
  // the tracked window can be read back.
  TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&q);
  EXPECT_EQ(q.hwndTrack, a);
  EXPECT_EQ(q.dwFlags & (TME_LEAVE | TME_HOVER), TME_LEAVE | TME_HOVER);
  rec.seen.clear();
  // Moves the test clock past the default hover time with the pointer at rest. The hover then
  // reports the client position: 150 - 100 = 50.
  kt::AdvanceClock(450);
  kt::PumpMessages();
  auto hover = rec.Of(WM_MOUSEHOVER);
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(hover[0].lParam), 50);
  // x = 350 lies in b. Leaving a uses up its request, so the further move to 360 brings no second
  // WM_MOUSELEAVE.
  kt::MouseMove(350, 150);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, a), 1);
  kt::MouseMove(360, 150);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, a), 1) << "one leave per request";
  // Asking while the pointer is elsewhere gives the leave at once.
  TRACKMOUSEEVENT late{sizeof late, TME_LEAVE, a, 0};
  TrackMouseEvent(&late);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, a), 2);
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, b), 0);
}

TEST_F(InputTest, KeyMessagesCarryRepeatScanAndTransitionBits) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  SHORT stateInHandler = 0;
  // The key state is read inside the handler because GetKeyState follows the message being
  // processed, not the physical key; after pumping, the key-up has been processed too. The handler
  // returns without calling the default procedure, yet two WM_CHAR are expected below, since
  // characters come from translating the key message and not from the window procedure.
  rec.handlers[WM_KEYDOWN] = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    stateInHandler = GetKeyState('A');
    return 0;
  };
  rec.seen.clear();
  kt::KeyDown('A');
  kt::KeyDown('A');  // auto-repeat
  kt::KeyUp('A');
  kt::PumpMessages();
  auto downs = rec.Of(WM_KEYDOWN);
  auto ups = rec.Of(WM_KEYUP);
  ASSERT_EQ(downs.size(), 2u);
  ASSERT_EQ(ups.size(), 1u);
  // Narrowing to an unsigned 32-bit value first keeps the shifts honest: bit 31 is set on a
  // key-up, and a sign-extended LPARAM shifted right by 30 would not give 3.
  auto bits = [](LPARAM lp) { return static_cast<DWORD>(lp); };
  EXPECT_EQ(bits(downs[0].lParam) & 0xFFFF, 1u) << "repeat count";
  // Bits 16 to 23 hold the scan code, which must agree with what MapVirtualKey gives for the same
  // key.
  EXPECT_EQ((bits(downs[0].lParam) >> 16) & 0xFF, MapVirtualKey('A', MAPVK_VK_TO_VSC));
  // The top two bits are the previous state (bit 30) and the transition (bit 31). A first press
  // gives 0, an auto-repeated press 1 because the key was down before, and a release 3 because
  // both are set.
  EXPECT_EQ(bits(downs[0].lParam) >> 30, 0u);
  EXPECT_EQ(bits(downs[1].lParam) >> 30, 1u) << "previous state down";
  EXPECT_EQ(bits(ups[0].lParam) >> 30, 3u) << "previous state and transition";
  EXPECT_TRUE(stateInHandler & 0x8000);
  EXPECT_FALSE(GetKeyState('A') & 0x8000);
  auto chars = rec.Of(WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));
}

TEST_F(InputTest, AltAndF10GiveSystemKeysAndCharacters) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  rec.seen.clear();
  kt::KeyDown(VK_MENU);
  kt::KeyPress('X');
  kt::KeyUp(VK_MENU);
  kt::KeyPress(VK_F10);
  kt::PumpMessages();
  auto sys = rec.Of(WM_SYSKEYDOWN);
  // The three are Alt itself, X while Alt is held, and F10, which is a system key even though Alt
  // is up by then.
  ASSERT_EQ(sys.size(), 3u);
  EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>('X'));
  EXPECT_TRUE(static_cast<DWORD>(sys[1].lParam) & (1u << 29)) << "context code: Alt held";
  EXPECT_EQ(sys[2].wParam, static_cast<WPARAM>(VK_F10));
  auto syschars = rec.Of(WM_SYSCHAR);
  // X is the one source of a system character: neither Alt nor F10 types anything. The character
  // is lower case because Shift is not held.
  ASSERT_EQ(syschars.size(), 1u);
  EXPECT_EQ(syschars[0].wParam, static_cast<WPARAM>('x'));
  EXPECT_EQ(rec.Count(WM_CHAR), 0);
  // Without a focus window, keys go to the active window as system keys.
  SetFocus(nullptr);
  rec.seen.clear();
  kt::KeyPress('Q');
  kt::PumpMessages();
  // The key went to h although no window has the focus, and it came as WM_SYSKEYDOWN without Alt
  // being held.
  EXPECT_EQ(rec.Count(WM_SYSKEYDOWN, h), 1);
  EXPECT_EQ(rec.Count(WM_KEYDOWN), 0);
}

TEST_F(InputTest, CharactersFollowTheActiveLayout) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  struct Case {
    uintptr_t layout;
    UINT vk;
    bool shift;
    BYTE expected;  // Windows-1251
  };
  using klv::platform::kLayoutRussian;
  using klv::platform::kLayoutUS;
  for (const Case& c : std::vector<Case>{{kLayoutUS, 'F', false, 'f'},
                                         {kLayoutUS, 'F', true, 'F'},
                                         {kLayoutRussian, 'F', false, 0xE0},         // а
                                         {kLayoutRussian, 'F', true, 0xC0},          // А
                                         {kLayoutRussian, VK_OEM_1, false, 0xE6},    // ж
                                         {kLayoutRussian, VK_OEM_3, true, 0xA8}}) {  // Ё
    // The layout is set in each round, before the key is pressed, because it decides which
    // character the same virtual key gives: F types 'f' in the US layout and 0xE0 in the Russian
    // one.
    ActivateKeyboardLayout(klv::platform::LayoutHandle(c.layout), 0);
    rec.seen.clear();
    if (c.shift) kt::KeyDown(VK_SHIFT);
    kt::KeyPress(c.vk);
    if (c.shift) kt::KeyUp(VK_SHIFT);
    kt::PumpMessages();
    auto chars = rec.Of(WM_CHAR);
    // Pressing Shift types no character, so one WM_CHAR is expected with and without it.
    ASSERT_EQ(chars.size(), 1u) << c.vk;
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.expected)) << std::hex << c.layout << " " << c.vk;
  }
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutRussian), 0);
  rec.seen.clear();
  // The typed text and the received characters are both Windows-1251 bytes. Six letters must come
  // back as six WM_CHAR, one byte in the wParam of each, in the same order.
  kt::TypeText(Cp1251("Привет"));
  kt::PumpMessages();
  std::string typed;
  for (auto& s : rec.Of(WM_CHAR)) typed.push_back(static_cast<char>(s.wParam));
  EXPECT_EQ(typed, Cp1251("Привет"));
}

TEST_F(InputTest, KeyboardAndMouseHooksSeeAndMayEatInput) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  // Hook procedures are plain function pointers, so the lambdas cannot capture anything and have
  // to record into statics. Statics outlive a run of the test, hence the clearing before the hooks
  // go in.
  static std::vector<WPARAM> keys;
  static std::vector<UINT> mice;
  keys.clear();
  mice.clear();
  HHOOK kh = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        keys.push_back(wp);
        // A nonzero result keeps the key from the window. The hook returns it without passing the
        // call on, so hooks further down the chain do not see Z either.
        if (wp == 'Z') return 1;  // eaten
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  HHOOK mh = SetWindowsHookEx(
      WH_MOUSE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        auto* m = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
        mice.push_back(static_cast<UINT>(wp));
        EXPECT_EQ(m->wHitTestCode, static_cast<UINT>(HTCLIENT));
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  rec.seen.clear();
  kt::KeyPress('Y');
  kt::KeyPress('Z');
  kt::MouseClick(150, 150);
  kt::PumpMessages();
  // The hooks belong to the thread and not to a window, so they have to be removed here; left in
  // place, they would go on recording and eating Z in later tests.
  UnhookWindowsHookEx(kh);
  UnhookWindowsHookEx(mh);
  // The hook runs for the press and the release of a key, so each key appears twice, including the
  // one it eats.
  EXPECT_EQ(keys, (std::vector<WPARAM>{'Y', 'Y', 'Z', 'Z'}));
  EXPECT_EQ(rec.Count(WM_KEYDOWN), 1) << "Z never arrives";
  // The click first brings the pointer to (150,150), which is why a move comes before the press
  // and the release.
  EXPECT_EQ(mice, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// Input to a disabled top-level window reaches the mouse hooks first, as that window's
// non-client message with hit-test HTERROR; unless a hook takes a press, it beeps.
TEST_F(InputTest, MouseHooksSeeInputToADisabledWindowWithHitTestErrorFirst) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  EnableWindow(h, FALSE);
  // What the hook was told: the message, the window the input is meant for and the hit-test code
  // as a signed number.
  struct Seen {
    UINT msg;
    HWND hwnd;
    LRESULT hit;
  };
  static std::vector<Seen> mice;
  static bool eat = false;
  HHOOK mh = SetWindowsHookEx(
      WH_MOUSE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        auto* m = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
        // wHitTestCode is unsigned while HTERROR is -2. Going through int32_t restores the sign;
        // widening directly to a 64-bit LRESULT would give 4294967294 and the comparison with
        // HTERROR would fail.
        mice.push_back({static_cast<UINT>(wp), m->hwnd, static_cast<LRESULT>(static_cast<int32_t>(m->wHitTestCode))});
        const LRESULT next = CallNextHookEx(nullptr, code, wp, lp);
        // The rest of the chain runs in both rows; the flag alone decides whether this hook
        // reports the input as taken.
        return eat ? 1 : next;
      },
      nullptr, GetCurrentThreadId());
  struct Row {
    const char* name;
    bool eat;
    int beeps;
  };
  for (const Row& r :
       {Row{"a hook that lets it pass: the press beeps", false, 1}, Row{"a hook that takes it: no beep", true, 0}}) {
    SCOPED_TRACE(r.name);
    mice.clear();
    eat = r.eat;
    rec.seen.clear();
    // The beep counter runs on across rows, so each row compares with its own starting value.
    const int beeps = kt::BeepCount();
    kt::MouseMove(150, 150);
    kt::MouseClick(150, 150);
    kt::PumpMessages();
    std::vector<UINT> buttons;
    int moves = 0;
    for (const Seen& m : mice) {
      EXPECT_EQ(m.hwnd, h);
      EXPECT_EQ(m.hit, HTERROR);
      // Moves are counted apart from the button messages, because the test requires at least one
      // but does not fix how many there are, whereas the press and the release must come once each
      // and in order.
      if (m.msg == WM_NCMOUSEMOVE)
        ++moves;
      else
        buttons.push_back(m.msg);
    }
    EXPECT_GT(moves, 0);
    EXPECT_EQ(buttons, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}));
    // Press and release both reach the hook, but a single beep is expected when it lets them pass:
    // the press beeps, the release does not.
    EXPECT_EQ(kt::BeepCount() - beeps, r.beeps);
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN) + rec.Count(WM_NCLBUTTONDOWN), 0) << "the disabled window gets nothing";
  }
  UnhookWindowsHookEx(mh);
}

TEST_F(InputTest, CallNextHookExGoesOnAfterTheRunningHookWhateverHandleItIsGiven) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  static std::vector<std::string> calls;
  calls.clear();
  // Installed first, so it runs second: the newest hook is at the head of the chain.
  HHOOK older = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        calls.push_back("older");
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  HHOOK newer = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        calls.push_back("newer");
        return CallNextHookEx(nullptr, code, wp, lp);  // no handle, as many hooks pass
      },
      nullptr, GetCurrentThreadId());
  // A single press is recorded, and the release comes after both hooks are gone. The expected list
  // then shows one pass through the chain: going back to the head would repeat "newer", and
  // stopping at the null handle would lose "older".
  kt::KeyDown('K');
  kt::PumpMessages();
  UnhookWindowsHookEx(newer);
  UnhookWindowsHookEx(older);
  kt::KeyUp('K');
  kt::PumpMessages();
  EXPECT_EQ(calls, (std::vector<std::string>{"newer", "older"}));
}

TEST_F(InputTest, AKeyUpAHookEatsStillLeavesTheKeyUp) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  HHOOK kh = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        // Bit 31 of the lParam marks a release, so the press of Q goes through and its key-up
        // alone is eaten.
        if (wp == 'Q' && (static_cast<DWORD>(lp) & 0x80000000u)) return 1;
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, GetCurrentThreadId());
  kt::KeyDown('Q');
  kt::PumpMessages();
  // The high bit of the SHORT means the key is down, so a held key reads as a negative value and a
  // released one as zero or more.
  EXPECT_LT(GetKeyState('Q'), 0);
  rec.seen.clear();
  kt::KeyUp('Q');
  kt::PumpMessages();
  UnhookWindowsHookEx(kh);
  EXPECT_EQ(rec.Count(WM_KEYUP), 0) << "the key-up was eaten";
  // The key state must change even though no window receives the message. If it depended on
  // delivery, Q would seem held from here on.
  EXPECT_GE(GetKeyState('Q'), 0) << "and the key is up all the same";
}

TEST_F(InputTest, F1AsksForHelpFromTheFocusUpToItsParents) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  HWND child = Child(top, RECT{10, 10, 100, 40}, WS_CHILD | WS_VISIBLE, 7);
  SetFocus(child);
  HANDLE item = nullptr;
  int id = 0;
  // Both windows get WM_HELP and their default handling passes it upwards. What the parent sees
  // still describes the window that had the focus: the child's handle and its control id 7, not
  // the parent's own. The lambda writes to locals of this test, so it is erased at the end.
  rec.handlers[WM_HELP] = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (hwnd == top) {
      auto* info = reinterpret_cast<HELPINFO*>(lp);
      item = info->hItemHandle;
      id = info->iCtrlId;
      EXPECT_EQ(info->iContextType, HELPINFO_WINDOW);
    }
    return DefWindowProc(hwnd, msg, wp, lp);
  };
  rec.seen.clear();
  kt::KeyPress(VK_F1);
  kt::PumpMessages();
  EXPECT_EQ(rec.Only({WM_HELP}), (std::vector<UINT>{WM_HELP, WM_HELP})) << "the child's, then its parent's";
  EXPECT_EQ(item, static_cast<HANDLE>(child));
  EXPECT_EQ(id, 7);
  // With Ctrl it is a key like any other.
  rec.seen.clear();
  kt::KeyDown(VK_CONTROL);
  kt::PumpMessages();
  kt::KeyPress(VK_F1);
  kt::KeyUp(VK_CONTROL);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_HELP), 0);
  rec.handlers.erase(WM_HELP);
}

TEST_F(InputTest, GuiThreadInfoTellsWhereTheCaretIs) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  SetFocus(h);
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  // Thread id 0 asks for the foreground thread, which is the one running this test.
  ASSERT_TRUE(GetGUIThreadInfo(0, &info));
  EXPECT_EQ(info.hwndFocus, h);
  EXPECT_EQ(info.hwndCaret, nullptr);
  // A caret of 2 by 14 pixels placed at (30,40) gives a rectangle whose bottom is 40 + 14 = 54.
  CreateCaret(h, nullptr, 2, 14);
  SetCaretPos(30, 40);
  ASSERT_TRUE(GetGUIThreadInfo(0, &info));
  EXPECT_EQ(info.hwndCaret, h);
  EXPECT_EQ(info.rcCaret.left, 30);
  EXPECT_EQ(info.rcCaret.top, 40);
  EXPECT_EQ(info.rcCaret.bottom, 54);
  DestroyCaret();
  info.cbSize = 3;
  EXPECT_FALSE(GetGUIThreadInfo(0, &info)) << "a wrong size is refused";
}

TEST_F(InputTest, SynthesizedUnicodeCharactersBecomeWindows1251) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  rec.seen.clear();
  // With VK_PACKET the second argument carries a UTF-16 code unit in place of a scan code. 0x0436
  // is converted to the Windows-1251 byte 0xE6, while 0x4E2D has no such byte and produces no
  // WM_CHAR, which is why a single character is expected.
  klv::platform::input::KeyEvent(VK_PACKET, 0x0436, true, false);  // ж
  klv::platform::input::KeyEvent(VK_PACKET, 0x0436, false, false);
  klv::platform::input::KeyEvent(VK_PACKET, 0x4E2D, true, false);  // no Windows-1251 byte
  kt::PumpMessages();
  auto chars = rec.Of(WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wParam, 0xE6u);
}

TEST_F(InputTest, TheDisplaysTextDecidesTheCharacter) {
  // What the display's layout typed comes with the key: it wins over the tables, except
  // for control characters typed with Ctrl; AltGr (Ctrl with Alt on the third level)
  // types characters; what Windows-1251 cannot hold is refused, never replaced.
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  SetFocus(h);
  namespace in = klv::platform::input;
  // T marks that the event carries the display's text, so T with nothing added says that the key
  // types nothing. That differs from an event without T, where the layout tables decide. L3 marks
  // text from the third level and tells AltGr from a plain Ctrl with Alt.
  constexpr uint32_t T = in::kKeyText, L3 = in::kKeyTextLevel3;
  // The text is a Unicode code point and the expected byte is Windows-1251: 0x20AC becomes 0x88.
  // With Ctrl held the key counts and not the text: F with the text 0x0430 gives 0x06, F being the
  // sixth letter. An empty expectation means that neither WM_CHAR nor WM_SYSCHAR may come.
  struct Case {
    const char* name;
    std::vector<UINT> held;  // keys held around the key (VK_MENU is the right Alt)
    UINT vk;
    uint32_t text;
    std::string expect;  // "C" + byte per WM_CHAR, "S" + byte per WM_SYSCHAR
  } cases[] = {
      {"de o umlaut refused", {}, VK_OEM_1, T | 0xF6, ""},
      {"de z on the Y key", {}, 'Y', T | 'z', "Cz"},
      {"ru io from the display", {}, VK_OEM_3, T | 0x0451, "C\xB8"},
      {"euro", {}, 'E', T | 0x20AC, "C\x88"},
      {"low double quote", {}, 'E', T | 0x201E, "C\x84"},
      {"left double quote", {}, 'E', T | 0x201C, "C\x93"},
      {"key that types nothing", {}, VK_F5, T, ""},
      {"beyond the BMP refused", {}, 'E', T | 0x1F600, ""},
      {"altgr e is the euro", {VK_CONTROL, VK_MENU}, 'E', T | L3 | 0x20AC, "C\x88"},
      {"ctrl alt without altgr types nothing", {VK_CONTROL, VK_MENU}, 'E', T | 'e', ""},
      {"ctrl a is a control character", {VK_CONTROL}, 'A', T | 'a', "C\x01"},
      {"ctrl on a russian key by its key", {VK_CONTROL}, 'F', T | 0x0430, "C\x06"},
      {"alt e is a system character", {VK_MENU}, 'E', T | 'e', "Se"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.seen.clear();
    // The fourth argument sets the extended flag, which makes VK_MENU the right Alt. The release
    // below has to pass the same flag, so that it lets go of the key that was pressed.
    for (UINT k : c.held) in::KeyEvent(k, 0, true, k == VK_MENU);
    // The text goes with the press alone, since the release types nothing.
    in::KeyEvent(c.vk, 0, true, false, 0, c.text);
    in::KeyEvent(c.vk, 0, false, false);
    // Held keys are released in reverse order, as nested chords are, and before pumping, so that
    // no modifier reaches into the next case.
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) in::KeyEvent(*it, 0, false, *it == VK_MENU);
    kt::PumpMessages();
    std::string got;
    for (auto& m : rec.seen) {
      // The prefix letter keeps the two kinds apart, so a system character in place of an ordinary
      // one fails even when the byte is the same.
      if (m.msg == WM_CHAR || m.msg == WM_SYSCHAR) {
        got += m.msg == WM_CHAR ? 'C' : 'S';
        got += static_cast<char>(m.wParam);
      }
    }
    EXPECT_EQ(got, c.expect);
  }
}

TEST_F(InputTest, LayoutSwitchTellsTheForegroundWindow) {
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  kt::PumpMessages();
  // Creating and activating the window is out of the way by now, so a WM_INPUTLANGCHANGE found
  // below comes from the switch.
  rec.seen.clear();
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutRussian), 0);
  kt::PumpMessages();
  auto lc = rec.Of(WM_INPUTLANGCHANGE);
  ASSERT_EQ(lc.size(), 1u);
  EXPECT_EQ(lc[0].hwnd, h);
  // The wParam is the character set of the new layout and the lParam is the layout itself.
  EXPECT_EQ(lc[0].wParam, static_cast<WPARAM>(RUSSIAN_CHARSET));
  EXPECT_EQ(static_cast<uintptr_t>(lc[0].lParam), klv::platform::kLayoutRussian);
}

TEST_F(InputTest, HitTestCodesOfTheFrame) {
  // 300x200 at (100,100): frame 4, caption 19 (18 drawn + a line), vertical bar 16.
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, RECT{100, 100, 400, 300});
  // Across the 300-pixel width, the right frame covers x 296 to 299 and the scroll bar the 16
  // pixels before it, 280 to 295. So 288 hits the bar and 298 the frame. Down the window, the
  // caption follows the 4 frame pixels, so y = 12 is in it and y = 1 is still the top edge.
  struct Case {
    int x, y;  // window coordinates
    LRESULT expected;
  };
  const std::vector<Case> cases = {
      {150, 100, HTCLIENT},      {150, 12, HTCAPTION},  {289, 12, HTCLOSE},   {150, 1, HTTOP},
      {1, 100, HTLEFT},          {298, 100, HTRIGHT},   {150, 198, HTBOTTOM}, {1, 1, HTTOPLEFT},
      {298, 198, HTBOTTOMRIGHT}, {288, 100, HTVSCROLL}, {-5, 100, HTNOWHERE},
  };
  for (const Case& c : cases) {
    // WM_NCHITTEST takes screen coordinates, hence the window origin of 100 added to both. x = -5
    // lies outside the window; it is asked directly all the same and has to answer HTNOWHERE.
    LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(100 + c.x, 100 + c.y));
    EXPECT_EQ(hit, c.expected) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, DraggingTheCaptionMovesAndTheFrameSizes) {
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
  kt::PumpMessages();
  // The cases build on one another: each starts from the rectangle the previous one left, and from
  // is relative to that. The caption drag gives {130,120,430,320}, and the right edge then goes
  // from 430 to 480. Pulling the bottom edge up by 500 stops at a height of 27, which is the
  // caption of 19 between two frames of 4.
  struct Case {
    POINT from;  // window coordinates
    int dx, dy;
    RECT expected;
  };
  const std::vector<Case> cases = {
      {{150, 12}, 30, 20, {130, 120, 430, 320}},    // caption: moves
      {{299, 100}, 50, 0, {130, 120, 480, 320}},    // right edge: wider
      {{150, 199}, 0, -500, {130, 120, 480, 147}},  // bottom edge: no smaller than the minimum
  };
  for (const Case& c : cases) {
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left + c.from.x, r.top + c.from.y};
    // The whole drag is queued before pumping. The press starts a loop inside PumpMessages that
    // runs until the button is released, so without the queued release the call would not come
    // back.
    kt::MouseMove(p.x, p.y);
    kt::MouseDown(p.x, p.y);
    kt::MouseMove(p.x + c.dx / 2, p.y + c.dy / 2);
    kt::MouseMove(p.x + c.dx, p.y + c.dy);
    kt::MouseUp(p.x + c.dx, p.y + c.dy);
    rec.seen.clear();
    kt::PumpMessages();
    GetWindowRect(h, &r);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(rec.Only({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}, h), (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    // Lets the double-click time pass, so that the next press starts a new drag and is not taken
    // for the second half of a double click.
    kt::AdvanceClock(1000);
  }
}

// A document window (an MDI child) moves and sizes inside its frame by its own caption and
// edges; the frame stays where it is, maximized or not.
TEST_F(InputTest, DraggingADocumentWindowsCaptionMovesItInsideTheFrame) {
  struct Frame {
    const char* name;
    DWORD style;
  } const frames[] = {{"a maximized frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE},
                      {"a frame in its normal state", WS_OVERLAPPEDWINDOW | WS_VISIBLE}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    HWND top = Top(f.style, RECT{100, 100, 600, 500});
    // The document window is 200 by 150 at (20,30) in the frame's client area. The caption drag by
    // (40,25) therefore gives {60,55,260,205}, and the following drag of the right edge by 30
    // changes 260 to 290.
    HWND doc = CreateWindowEx(WS_EX_MDICHILD, "KlvTestWnd", "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 20, 30,
                              200, 150, top, nullptr, nullptr, nullptr);
    kt::PumpMessages();
    RECT frameBefore, r;
    GetWindowRect(top, &frameBefore);
    struct Case {
      POINT from;  // the document window's coordinates
      int dx, dy;
      RECT expected;  // in the frame's client coordinates
    };
    const std::vector<Case> cases = {
        {{100, 12}, 40, 25, {60, 55, 260, 205}},  // caption: moves
        {{199, 75}, 30, 0, {60, 55, 290, 205}},   // right edge: wider
    };
    for (const Case& c : cases) {
      GetWindowRect(doc, &r);
      POINT p{r.left + c.from.x, r.top + c.from.y};
      kt::MouseMove(p.x, p.y);
      kt::MouseDown(p.x, p.y);
      kt::MouseMove(p.x + c.dx / 2, p.y + c.dy / 2);
      kt::MouseMove(p.x + c.dx, p.y + c.dy);
      kt::MouseUp(p.x + c.dx, p.y + c.dy);
      kt::PumpMessages();
      GetWindowRect(doc, &r);
      // GetWindowRect answers in screen coordinates, while the expectations are relative to the
      // frame's client area. The rectangle is converted as two points, its corners, so the same
      // expected values serve both frames wherever their client areas begin.
      MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
      kt::AdvanceClock(1000);
    }
    GetWindowRect(top, &r);
    EXPECT_TRUE(EqualRect(&r, &frameBefore)) << "the frame moved: " << r.left << "," << r.top;
    DestroyWindow(top);
    kt::PumpMessages();
  }
}

// WM_SIZING names the edge or corner being dragged, so that a window sizing in steps can
// keep the other edges where they are.
TEST_F(InputTest, SizingTellsTheDraggedEdge) {
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
  kt::PumpMessages();
  struct Case {
    // The two values combine: one at an edge and the other in the middle picks a side, both at an
    // edge pick a corner.
    int x, y;  // -1 left or top edge, 0 middle, 1 right or bottom edge
    WPARAM edge;
  } cases[] = {
      {-1, 0, WMSZ_LEFT},  {1, 0, WMSZ_RIGHT},       {0, -1, WMSZ_TOP},
      {0, 1, WMSZ_BOTTOM}, {1, 1, WMSZ_BOTTOMRIGHT}, {-1, -1, WMSZ_TOPLEFT},
  };
  // Gives a coordinate just inside the sizing frame: one pixel in from the low edge, the last but
  // one before the high edge, or halfway. For a window from 100 to 400 these are 101, 398 and 250.
  auto at = [](int where, LONG lo, LONG hi) { return where < 0 ? lo + 1 : where > 0 ? hi - 2 : (lo + hi) / 2; };
  for (const Case& c : cases) {
    RECT r;
    // Read anew in each round, because the previous drag has changed the window's size and the
    // edges have moved.
    GetWindowRect(h, &r);
    POINT p{at(c.x, r.left, r.right), at(c.y, r.top, r.bottom)};
    kt::MouseMove(p.x, p.y);
    kt::MouseDown(p.x, p.y);
    // The pointer moves along both axes, even when a side is dragged. WM_SIZING must still name
    // the side that was grabbed and not a corner guessed from the movement.
    kt::MouseMove(p.x + 5, p.y + 5);
    kt::MouseUp(p.x + 5, p.y + 5);
    rec.seen.clear();
    kt::PumpMessages();
    std::vector<Seen> sizing = rec.Of(WM_SIZING);
    ASSERT_FALSE(sizing.empty()) << c.edge;
    for (const Seen& s : sizing) EXPECT_EQ(s.wParam, c.edge);
    kt::AdvanceClock(1000);
  }
}

TEST_F(InputTest, SetCursorGivesTheClassCursorInTheClientArea) {
  HWND h = Top(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{100, 100, 200, 200});
  WNDCLASSA wc{};
  // With the recording procedure the child takes part in rec as the fixture's own windows do, so
  // the WM_SETCURSOR handler installed below applies to it too.
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = "KlvTestIBeam";
  RegisterClass(&wc);
  HWND child =
      CreateWindowEx(0, "KlvTestIBeam", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, h, nullptr, nullptr, nullptr);
  // The border puts the client origin at (101,101). Client (20,20) is inside the child, which
  // covers 10 to 60, and shows its I-beam; client (80,80) is outside it and shows the parent's
  // arrow.
  kt::MouseMove(100 + 1 + 20, 100 + 1 + 20);
  kt::PumpMessages();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
  kt::MouseMove(100 + 1 + 80, 100 + 1 + 80);
  kt::PumpMessages();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  // A parent that answers WM_SETCURSOR decides for its children.
  rec.handlers[WM_SETCURSOR] = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (w == h) {
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      return TRUE;
    }
    return DefWindowProc(w, m, wp, lp);
  };
  // Back over the child, whose default handling asks the parent before using its own class cursor.
  // The TRUE from the parent ends the matter, so the wait cursor stays.
  kt::MouseMove(100 + 1 + 20, 100 + 1 + 20);
  kt::PumpMessages();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  // The child goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(child);
  UnregisterClass("KlvTestIBeam", nullptr);
}

TEST_F(InputTest, DragDetectNeedsAMoveBeyondTheDragBox) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  kt::PumpMessages();
  struct Case {
    int moveBy;
    BOOL expected;
  };
  for (const Case& c : std::vector<Case>{{2, FALSE}, {10, TRUE}}) {
    // The events are queued beforehand, since DragDetect runs its own loop and returns once the
    // pointer leaves the drag box or the button goes up. The start (50,50) in the client area is
    // screen (150,150): 2 pixels stay in the box and the release ends the wait with FALSE, 10
    // pixels leave it and give TRUE.
    kt::MouseMove(150 + c.moveBy, 150);
    kt::MouseUp(150 + c.moveBy, 150);
    EXPECT_EQ(DragDetect(h, POINT{50, 50}), c.expected) << c.moveBy;
    EXPECT_EQ(GetCapture(), nullptr);
    // Clears out input that DragDetect may have left queued, so that it cannot end the next round
    // early.
    kt::PumpMessages();
  }
}

TEST_F(InputTest, IsDialogMessageTabsAndSendsOkCancel) {
  HWND dlg = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  HWND a = Child(dlg, RECT{0, 0, 50, 20}, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 1);
  HWND b = Child(dlg, RECT{0, 30, 50, 50}, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 2);
  Child(dlg, RECT{0, 60, 50, 80}, WS_CHILD | WS_VISIBLE, 3);  // no tab stop
  SetFocus(a);
  // The message is built by hand and not posted, because IsDialogMessage works from the structure
  // it is handed. Its hwnd stands for the control with the focus and has to follow the focus
  // before the second Tab.
  MSG tab{a, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dlg, &tab));
  EXPECT_EQ(GetFocus(), b);
  tab.hwnd = b;
  IsDialogMessage(dlg, &tab);
  EXPECT_EQ(GetFocus(), a) << "wraps around, skipping windows without WS_TABSTOP";
  rec.seen.clear();
  MSG esc{a, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  IsDialogMessage(dlg, &esc);
  auto cmd = rec.Of(WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  // Escape becomes a WM_COMMAND with IDCANCEL although the dialog has no control with that id.
  EXPECT_EQ(cmd[0].wParam, static_cast<WPARAM>(IDCANCEL));
  // This message belongs to a window outside the dialog, so it must be refused and left to the
  // caller's own dispatching.
  MSG other{Top(WS_POPUP), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessage(dlg, &other));
}

// Scroll bars ---------------------------------------------------------------------------

class ScrollBarTest : public UserTest {
 protected:
  // A 200x200 window at (100,100) without a frame: the vertical bar occupies window
  // x 184..200, arrows 16 pixels, the track 168 pixels.
  HWND MakeWindow(int pos = 0) {
    HWND h = Top(WS_POPUP | WS_VISIBLE | WS_VSCROLL, RECT{100, 100, 300, 300});
    // With a range of 0 to 99 and a page of 10, the last reachable position is 99 - 10 + 1 = 90.
    // The tests below use 90 as the end of the bar.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, pos, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    kt::PumpMessages();
    rec.seen.clear();
    return h;
  }
  // The notification codes in order of arrival, without the position in the high word.
  // SB_ENDSCROLL is included, so a complete interaction ends with it.
  std::vector<WORD> Codes() const {
    std::vector<WORD> v;
    for (auto& s : rec.Of(WM_VSCROLL)) v.push_back(LOWORD(s.wParam));
    return v;
  }
  // Screen x of the middle of the bar: the window starts at 100 and the bar spans window x 184 to
  // 200.
  static constexpr int kBarX = 100 + 192;
};

TEST_F(ScrollBarTest, ClicksOnArrowsAndTrackSendTheirCodes) {
  struct Case {
    const char* name;
    int pos;
    int y;  // window y of the click
    std::vector<WORD> expected;
  };
  // Thumb: 16 pixels (a page of 10 in 100 over 168 is under the minimum), at
  // 16 + pos * 152 / 90.
  const std::vector<Case> cases = {
      {"up arrow", 0, 8, {SB_LINEUP, SB_ENDSCROLL}},
      {"down arrow", 0, 192, {SB_LINEDOWN, SB_ENDSCROLL}},
      {"track below the thumb", 0, 120, {SB_PAGEDOWN, SB_ENDSCROLL}},
      {"track above the thumb", 90, 60, {SB_PAGEUP, SB_ENDSCROLL}},
  };
  // The track runs from y 16 to 184, so a 16-pixel thumb has 152 pixels to travel. At position 0
  // it covers 16 to 32, and y = 120 is below it; at position 90 it covers 168 to 184, and y = 60
  // is above it. The clock does not move during a click, so the code is sent once before
  // SB_ENDSCROLL.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = MakeWindow(c.pos);
    kt::MouseClick(kBarX, 100 + c.y);
    kt::PumpMessages();
    EXPECT_EQ(Codes(), c.expected);
    for (auto& s : rec.Of(WM_VSCROLL)) EXPECT_EQ(s.lParam, 0) << "standard bars send no control handle";
    // The bar captures the mouse while the button is down; the capture must be gone after the
    // release.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(h);
  }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenPositions) {
  HWND h = MakeWindow(0);
  // Starts at a value no position can have, so a drag that sends no SB_THUMBTRACK is noticed.
  int trackDuring = -1;
  rec.handlers[WM_VSCROLL] = [&](HWND w, UINT, WPARAM wp, LPARAM) -> LRESULT {
    if (LOWORD(wp) == SB_THUMBTRACK) {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS};
      GetScrollInfo(w, SB_VERT, &si);
      trackDuring = si.nTrackPos;
      EXPECT_EQ(si.nPos, 0) << "the position itself waits for the window";
    }
    // Dragging reports positions but leaves the bar's own position alone until the window sets it.
    // This line is what makes GetScrollPos return 90 at the end.
    if (LOWORD(wp) == SB_THUMBPOSITION) SetScrollPos(w, SB_VERT, HIWORD(wp), TRUE);
    return 0;
  };
  kt::MouseMove(kBarX, 100 + 24);
  kt::MouseDown(kBarX, 100 + 24);   // 8 pixels into the thumb
  kt::MouseMove(kBarX, 100 + 100);  // thumb top at 92: (92 - 16) * 90 / 152 = 45
  kt::MouseMove(kBarX, 100 + 500);  // far below: the end, 90
  kt::MouseUp(kBarX, 100 + 500);
  kt::PumpMessages();
  auto v = rec.Of(WM_VSCROLL);
  std::vector<std::pair<WORD, WORD>> got;
  for (auto& s : v) got.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
  // The press on the thumb and the move to where the pointer already was change no position, so
  // they add no entry: one SB_THUMBTRACK stands for each of the two later moves.
  std::vector<std::pair<WORD, WORD>> expected = {
      {SB_THUMBTRACK, 45}, {SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 0}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(trackDuring, 90);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 90);
}

TEST_F(ScrollBarTest, HoldingAnArrowRepeats) {
  HWND h = MakeWindow(0);
  // Atomic because the handler counts on the test thread while the helper thread reads it.
  std::atomic<int> lines{0};
  rec.handlers[WM_VSCROLL] = [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
    if (LOWORD(wp) == SB_LINEDOWN) ++lines;
    return 0;
  };
  kt::MouseMove(kBarX, 100 + 192);
  kt::MouseDown(kBarX, 100 + 192);
  // The tracking loop runs inside PumpMessages on this thread; a helper moves the
  // clock past the first delay (400 ms) and then past two repeat intervals (50 ms).
  // Each step waits a bounded time; the button goes up in any case, which ends the loop.
  std::thread helper([&] {
    EXPECT_TRUE(klv::testing::WaitUntil([&] { return lines >= 1; })) << "no first line";
    // The clock alone does not stir the waiting loop, so the step past the 400 ms delay is
    // followed by a one-pixel move that stays on the same arrow. The second step of 60 ms exceeds
    // the 50 ms repeat interval in the same way.
    kt::AdvanceClock(450);
    kt::MouseMove(kBarX, 100 + 193);  // wakes the loop
    EXPECT_TRUE(klv::testing::WaitUntil([&] { return lines >= 2; })) << "no line after the delay";
    kt::AdvanceClock(60);
    kt::MouseMove(kBarX, 100 + 192);
    EXPECT_TRUE(klv::testing::WaitUntil([&] { return lines >= 3; })) << "no repeated line";
    // The waits above use EXPECT, which does not leave the function, so the release is reached
    // after a failed wait as well. Without it PumpMessages would not return and the join would not
    // be reached.
    kt::MouseUp(kBarX, 100 + 192);
  });
  kt::PumpMessages();
  helper.join();
  // At least the first line, one after the delay and one after a repeat interval.
  EXPECT_GE(lines, 3);
  std::vector<WORD> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  // Each line down was counted in the handler, so the one extra code is SB_ENDSCROLL and no other
  // kind was sent.
  EXPECT_EQ(static_cast<int>(codes.size()), lines + 1);
  (void)h;
}

TEST_F(ScrollBarTest, SetScrollInfoClampsAndShowsTheBar) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int expectedPos;
    UINT expectedPage;
    bool visible;
  };
  const std::vector<Case> cases = {
      {0, 100, 10, 95, 91, 10, true},  {0, 100, 0, 150, 100, 0, true}, {0, 100, 10, -5, 0, 10, true},
      {10, 20, 50, 15, 10, 11, false}, {0, 0, 0, 0, 0, 0, false},      {0, 99, 100, 0, 0, 100, false},
      {0, 99, 99, 5, 1, 99, true},
  };
  // The page is limited to the size of the range and the position to max - page + 1. For 0 to 100
  // with a page of 10, position 95 becomes 91. For 10 to 20, a page of 50 becomes 11, which leaves
  // 10 as the one position, so the bar is hidden. The rows share one window, so the bar also has
  // to come back after being hidden.
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof si, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), c.expectedPos) << c.min << ".." << c.max << " " << c.page;
    SCROLLINFO out{sizeof out, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &out));
    EXPECT_EQ(out.nPos, c.expectedPos);
    EXPECT_EQ(out.nPage, c.expectedPage);
    EXPECT_EQ((GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) != 0, c.visible) << c.min << ".." << c.max << " " << c.page;
    RECT cr;
    GetClientRect(h, &cr);
    // A visible bar takes its 16 pixels from the client area: 200 - 16 = 184.
    EXPECT_EQ(cr.right, c.visible ? 184 : 200);
  }
  // SIF_DISABLENOSCROLL keeps an unneeded bar, disabled.
  SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL, 0, 9, 20, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  SCROLLBARINFO sbi{sizeof sbi};
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &sbi));
  // The first state entry describes the bar as a whole; the later ones are for its parts.
  EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  // The result is the previous position, still 0, although the window has no horizontal bar.
  EXPECT_EQ(SetScrollPos(h, SB_HORZ, 5, FALSE), 0);
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), 5) << "positions are kept for hidden bars too";
}

TEST_F(ScrollBarTest, ScrollBarControlNotifiesItsParent) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 400});
  HWND bar = CreateWindowEx(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 200, 16, top, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 50, 5, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  kt::PumpMessages();
  rec.seen.clear();
  // 8 pixels in from the right end of the 200-pixel control, the middle of its right arrow.
  POINT p = ScreenOf(bar, 200 - 8, 8);
  kt::MouseClick(p.x, p.y);
  kt::PumpMessages();
  auto hs = rec.Of(WM_HSCROLL);
  // The line code and the SB_ENDSCROLL after it. Both go to the parent, with the control's handle
  // in the lParam, where a window's standard bars send 0.
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[0].hwnd, top);
  EXPECT_EQ(LOWORD(hs[0].wParam), SB_LINERIGHT);
  EXPECT_EQ(reinterpret_cast<HWND>(hs[0].lParam), bar);
  // SBM_SETPOS returns the old position. It is still 0 after the click on the arrow, because the
  // control just notifies its parent and the parent did not move it.
  EXPECT_EQ(SendMessage(bar, SBM_SETPOS, 20, TRUE), 0);
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 20);
}

}  // namespace

namespace {

// Lock keys follow the display's lock state once it has told one (another program may
// have toggled them); presses this program sees no longer flip them, and Insert, which
// the display holds no lock for, keeps the program's own toggle.
TEST_F(InputTest, LockKeysFollowTheDisplayNotThePressesSeenHere) {
  struct Case {
    bool caps, num, scroll;
  };
  // The last row turns the three locks off, and the second half of the test relies on that when it
  // expects Caps Lock to be off.
  for (const Case c : {Case{true, false, false}, Case{false, true, true}, Case{false, false, false}}) {
    kt::SetLockKeys(c.caps, c.num, c.scroll);
    // The low bit of a key state is the toggle, the high bit tells whether the key is held.
    // GetKeyState and the array from GetKeyboardState must agree on it.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, c.caps ? 1 : 0);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, c.num ? 1 : 0);
    EXPECT_EQ(GetKeyState(VK_SCROLL) & 1, c.scroll ? 1 : 0);
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[VK_CAPITAL] & 1, c.caps ? 1 : 0);
    EXPECT_EQ(state[VK_SCROLL] & 1, c.scroll ? 1 : 0);
  }
  // A press seen here does not flip Caps Lock on its own: the display says.
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  (void)top;
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CAPITAL] = 0x81;  // held and toggled by this program's own count
  state[VK_INSERT] = 0x01;
  SetKeyboardState(state);
  // Of the 0x81 written, the held bit 0x80 survives and the toggle bit is dropped in favour of the
  // display's state. Insert was written with its toggle bit in the same call and keeps it.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 0xFF, 0x80) << "the display holds Caps Lock off";
  EXPECT_EQ(GetKeyState(VK_INSERT) & 1, 1) << "Insert keeps the program's toggle";
  // Clears both keys again, so that Caps Lock does not stay held nor Insert toggled after this
  // test.
  state[VK_CAPITAL] = 0;
  state[VK_INSERT] = 0;
  SetKeyboardState(state);
}

}  // namespace
