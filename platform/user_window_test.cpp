// Window creation and destruction order, window data, geometry and z-order.
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;

// Filter for rec.Only(), so that the expected lists below need not name other traffic such as
// activation or painting. A message missing from this list can arrive without failing the order
// checks. WM_PARENTNOTIFY is in it, but goes to the parent and so drops out when the filter is
// also given the child's handle.
const std::vector<UINT> kLifeMessages = {
    WM_GETMINMAXINFO, WM_NCCREATE,          WM_NCCALCSIZE,       WM_CREATE,  WM_SIZE,      WM_MOVE,
    WM_SHOWWINDOW,    WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_DESTROY, WM_NCDESTROY, WM_PARENTNOTIFY};

// Only gives these tests a suite name of their own; the set-up comes from UserTest.
class WindowTest : public UserTest {};

TEST_F(WindowTest, CreationSendsMessagesInWindowsOrder) {
  struct Case {
    const char* name;
    DWORD style;
    bool child;
    std::vector<UINT> expected;
  };
  // WM_GETMINMAXINFO is expected only for the two WS_OVERLAPPEDWINDOW cases, and there it comes
  // even before WM_NCCREATE. The messages from WM_SHOWWINDOW on appear only with WS_VISIBLE.
  const std::vector<Case> cases = {
      {"hidden top-level",
       WS_OVERLAPPEDWINDOW,
       false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible top-level",
       WS_OVERLAPPEDWINDOW | WS_VISIBLE,
       false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
        WM_WINDOWPOSCHANGED}},
      {"popup without frame", WS_POPUP, false, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible child",
       WS_CHILD | WS_VISIBLE,
       true,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
        WM_WINDOWPOSCHANGED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parent is made before the record is cleared, so its own creation messages do not mix
    // with the child's.
    HWND parent = c.child ? Top() : nullptr;
    rec.seen.clear();
    HWND h = c.child ? Child(parent, RECT{10, 10, 60, 60}, c.style) : Top(c.style);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rec.Only(kLifeMessages, h), c.expected);
    if (c.child) {
      // The parent hears of the new child after the child's WM_CREATE.
      auto pn = rec.Of(WM_PARENTNOTIFY);
      // Must be an ASSERT, as the lines after it index pn[0].
      ASSERT_EQ(pn.size(), 1u);
      EXPECT_EQ(pn[0].hwnd, parent);
      EXPECT_EQ(LOWORD(pn[0].wParam), WM_CREATE);
      EXPECT_EQ(reinterpret_cast<HWND>(pn[0].lParam), h);
    }
    // Destroying the parent takes the child with it. In the top-level cases parent is null and h
    // itself has to go.
    DestroyWindow(parent ? parent : h);
  }
}

TEST_F(WindowTest, CreationFailsWhenNcCreateOrCreateRefuses) {
  struct Case {
    UINT refused;
    LRESULT answer;
    std::vector<UINT> expected;
  };
  // How far creation got decides the clean-up. A refused WM_NCCREATE is followed by WM_NCDESTROY
  // alone, while a refused WM_CREATE gets both WM_DESTROY and WM_NCDESTROY.
  const std::vector<Case> cases = {
      {WM_NCCREATE, FALSE, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    rec.seen.clear();
    // The lambda holds c by reference, which is good only for this round of the loop; the clear()
    // at the end of the round removes it in time. That clear() also lets WM_NCCREATE succeed in
    // the second case, so that WM_CREATE is reached at all.
    rec.handlers[c.refused] = [&](HWND, UINT, WPARAM, LPARAM) { return c.answer; };
    HWND h = Top();
    EXPECT_EQ(h, nullptr);
    ASSERT_FALSE(rec.seen.empty());
    // Creation returned null, so the handle of the short-lived window can only be had from the
    // first message recorded for it.
    HWND made = rec.seen.front().hwnd;
    EXPECT_FALSE(IsWindow(made));
    EXPECT_EQ(rec.Only(kLifeMessages, made), c.expected);
    rec.handlers.clear();
  }
}

TEST_F(WindowTest, CreationParametersReachTheProcedure) {
  int param = 42;
  std::string name;
  // The checks on the CREATESTRUCT run inside the handler, and the title is copied into a
  // std::string there, because the pointers in lParam are only meant to be used while the message
  // is handled.
  rec.handlers[WM_CREATE] = [&](HWND h, UINT, WPARAM, LPARAM lp) -> LRESULT {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
    EXPECT_EQ(cs->lpCreateParams, &param);
    EXPECT_EQ(cs->cx, 300);
    name = cs->lpszName;
    return 0;
  };
  HWND h = CreateWindowEx(0, "KlvTestWnd", "Заголовок", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                          nullptr, &param);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(name, "Заголовок");
  char buf[64];
  // The result leaves out the terminating NUL and counts bytes, as name.size() does, not letters.
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), static_cast<int>(name.size()));
  EXPECT_EQ(std::string(buf), name);
  // A short buffer gets what fits and a terminating NUL.
  EXPECT_EQ(GetWindowText(h, buf, 4), 3);
  // The cut is made by bytes: a buffer of 4 holds 3 bytes and the NUL. With UTF-8, where a
  // Cyrillic letter takes two bytes, that ends in the middle of the second letter.
  EXPECT_EQ(std::string(buf), name.substr(0, 3));
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Child(top, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 1);
  HWND a1 = Child(a, RECT{0, 0, 10, 10}, WS_CHILD | WS_VISIBLE, 3);
  // Created after a, so it lies above a and must come before it in the expected order, although
  // its id and position would suggest otherwise.
  HWND b = Child(top, RECT{60, 0, 100, 50}, WS_CHILD | WS_VISIBLE, 2);
  HWND owned = CreateWindowEx(0, "KlvTestWnd", "Owned", WS_POPUP, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owned && a1 && b);
  // The focus sits in the grandchild and the capture in a child, so destroying top has to clear
  // state held by windows further down the tree. The checks at the end of the test depend on this.
  SetFocus(a1);
  SetCapture(a);
  rec.seen.clear();
  ASSERT_TRUE(DestroyWindow(top));
  // Handle and message are kept as pairs because the order between windows matters here;
  // rec.Only() returns bare message numbers.
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& s : rec.seen)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.emplace_back(s.hwnd, s.msg);
  // Owned windows go first; then WM_DESTROY top-down, WM_NCDESTROY bottom-up. The
  // children keep their z-order (the last created is on top).
  std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},  {b, WM_DESTROY},   {a, WM_DESTROY},
      {a1, WM_DESTROY},    {b, WM_NCDESTROY},     {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  // Within the tree WM_DESTROY runs top, b, a, a1 and WM_NCDESTROY runs b, a1, a, top. A parent
  // thus hears WM_DESTROY while its children still exist, and WM_NCDESTROY after they have had
  // theirs.
  EXPECT_EQ(order, expected);
  for (HWND h : {top, a, a1, b, owned}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, WindowLongsAndSubclassing) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  // Room for four 32-bit values at the offsets 0, 4, 8 and 12. A read at offset 13 would need
  // bytes 13 to 16, one past the last byte, 15, and so yields 0.
  wc.cbWndExtra = 16;
  wc.lpszClassName = "KlvTestExtra";
  ATOM atom = RegisterClass(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClass(&wc), 0) << "a second registration of the same name fails";
  HWND h = CreateWindowEx(0, "klvtestEXTRA", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << "class names compare without case";
  EXPECT_EQ(GetWindowLong(h, 4), 0);
  SetWindowLong(h, 4, 0x12345678);
  EXPECT_EQ(GetWindowLong(h, 4), 0x12345678);
  EXPECT_EQ(GetWindowLong(h, 13), 0) << "past the extra bytes";
  SetWindowLongPtr(h, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 77);

  // Both are static because the new procedure must be a lambda without captures to become a plain
  // function pointer, and such a lambda can still reach static locals.
  static WNDPROC oldProc;
  static int subclassed;
  // Statics outlive the test body, so the count is set back in case the test runs more than once
  // in a process.
  subclassed = 0;
  // SetWindowLongPtr returns the procedure it replaces, which the new one needs for passing
  // messages on. The unary plus turns the lambda into a function pointer, as reinterpret_cast does
  // not accept the lambda itself.
  oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 5) {
          ++subclassed;
          return 99;
        }
        return CallWindowProc(oldProc, w, m, wp, lp);
      })));
  EXPECT_EQ(oldProc, &RecordingProc);
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 99);
  rec.seen.clear();
  SendMessage(h, WM_USER + 6, 0, 0);
  // Still 1 after two messages: WM_USER + 5 was counted and answered with 99 on the spot, WM_USER
  // + 6 went through CallWindowProc to RecordingProc.
  EXPECT_EQ(subclassed, 1);
  EXPECT_EQ(rec.Count(WM_USER + 6), 1) << "other messages reach the old procedure";

  rec.seen.clear();
  SetWindowLong(h, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(rec.Only({WM_STYLECHANGING, WM_STYLECHANGED}), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_BORDER);
  // The window has to go first, since a class that still has windows cannot be unregistered.
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("KlvTestExtra", nullptr));
}

TEST_F(WindowTest, ClientAreaFollowsFrameStyles) {
  struct Case {
    DWORD style, ex;
    RECT insets;  // left, top, right, bottom
  };
  const int cap = GetSystemMetrics(SM_CYCAPTION);
  // Insets add up from the parts of the frame: a border of 1 and a client edge of 2 make 3. The
  // sizing frame is 4 wide, so with a caption of 19 the top inset of WS_OVERLAPPEDWINDOW is 23.
  // Scroll bars take 16 from the right and bottom only.
  const std::vector<Case> cases = {
      {WS_POPUP, 0, {0, 0, 0, 0}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
      {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 3, 3}},
      {WS_OVERLAPPEDWINDOW, 0, {4, 4 + cap, 4, 4}},
      {WS_POPUP | WS_CAPTION, 0, {3, 3 + cap, 3, 3}},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 16, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.ex);
    HWND h = Top(c.style, RECT{10, 20, 210, 170}, "KlvTestWnd", c.ex);
    ASSERT_NE(h, nullptr);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    // o is the client's origin on the screen, and cr starts at 0,0, so o plus cr gives the
    // client's far corner. For WS_OVERLAPPEDWINDOW at 10,20,210,170 the origin is 14,43 and the
    // client 192 by 123, which leaves 210 - (14 + 192) = 4 on the right.
    EXPECT_EQ(o.x - wr.left, c.insets.left);
    EXPECT_EQ(o.y - wr.top, c.insets.top);
    EXPECT_EQ(wr.right - (o.x + cr.right), c.insets.right);
    EXPECT_EQ(wr.bottom - (o.y + cr.bottom), c.insets.bottom);
    // AdjustWindowRectEx is the inverse.
    RECT adj = cr;
    OffsetRect(&adj, o.x, o.y);
    // AdjustWindowRectEx does not allow for scroll bars, so their styles are masked out and the
    // comparison below is skipped for that case.
    AdjustWindowRectEx(&adj, c.style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.ex);
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      EXPECT_TRUE(EqualRect(&adj, &wr));
    }
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, SetWindowPosMessagesAndChangingMayAlter) {
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  rec.seen.clear();
  // WM_MOVE is in the filter but not in the expected list: with SWP_NOMOVE the two zeros are
  // ignored and no move may be reported.
  SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(rec.Only({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}));
  rec.seen.clear();
  // The mirror case: SWP_NOSIZE makes the zero width and height meaningless, and WM_SIZE must stay
  // away.
  SetWindowPos(h, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(rec.Only({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  // A window that refuses to get narrower than 250 pixels.
  rec.handlers[WM_WINDOWPOSCHANGING] = [](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
    auto* wp = reinterpret_cast<WINDOWPOS*>(lp);
    // The procedure changes the WINDOWPOS in place and the caller goes on with the changed values.
    // cx means something only without SWP_NOSIZE, hence the test of the flag first.
    if (!(wp->flags & SWP_NOSIZE) && wp->cx < 250) wp->cx = 250;
    return 0;
  };
  // Asks for 100 by 100 and gets 250 by 100, as the handler touches only the width.
  MoveWindow(h, 50, 60, 100, 100, TRUE);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom - r.top, 100);
  auto sizes = rec.Of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  RECT cr;
  GetClientRect(h, &cr);
  // The last WM_SIZE must carry the client width that follows from the altered 250, not from the
  // 100 asked for.
  EXPECT_EQ(LOWORD(sizes.back().lParam), cr.right);
}

TEST_F(WindowTest, ShowWindowStatesAndMessages) {
  HWND h = Top(WS_OVERLAPPEDWINDOW);
  RECT normal;
  GetWindowRect(h, &normal);
  rec.seen.clear();
  // ShowWindow returns whether the window was visible before, not whether the call worked: FALSE
  // here, TRUE for the SW_SHOW below. That second call changes no visibility but does activate the
  // window.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), nullptr) << "SW_SHOWNA does not activate";
  EXPECT_EQ(rec.Only({WM_SHOWWINDOW, WM_ACTIVATE}), (std::vector<UINT>{WM_SHOWWINDOW}));
  EXPECT_TRUE(ShowWindow(h, SW_SHOW));
  EXPECT_EQ(GetActiveWindow(), h);

  rec.seen.clear();
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  auto sizes = rec.Of(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, SIZE_MAXIMIZED);
  RECT work, r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetClientRect(h, &r);
  // The tolerance of 8 leaves room for a 4-pixel frame on each side.
  EXPECT_GE(r.right, work.right - work.left - 8);

  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  GetWindowRect(h, &r);
  EXPECT_TRUE(EqualRect(&r, &normal));
  // The first member is the structure's own length, which has to be set before GetWindowPlacement
  // is called.
  WINDOWPLACEMENT wp{sizeof wp};
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  GetWindowPlacement(h, &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // While minimized, the window still remembers the rectangle it had before it was maximized and
  // restored.
  EXPECT_TRUE(EqualRect(&wp.rcNormalPosition, &normal));
  rec.seen.clear();
  // TRUE, because a minimized window still counts as visible until it is hidden.
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(rec.Count(WM_SHOWWINDOW), 1);
}

TEST_F(WindowTest, TreeNavigationAndZOrder) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Child(top, RECT{0, 0, 100, 100}, WS_CHILD | WS_VISIBLE, 1);
  HWND b = Child(top, RECT{50, 50, 150, 150}, WS_CHILD | WS_VISIBLE, 2);
  // Made without WS_VISIBLE on purpose: the hit tests below need a hidden child at the top of the
  // z-order.
  HWND c = Child(top, RECT{200, 0, 250, 50}, WS_CHILD, 3);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c) << "new windows go on top";
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), c);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(top), a);
  // Sending a to the bottom also brings back the order c, b, a on which the hit tests rely.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), a);
  EXPECT_EQ(GetParent(a), top);
  EXPECT_EQ(GetAncestor(a, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, a));
  EXPECT_FALSE(IsChild(a, top));
  EXPECT_EQ(GetDlgItem(top, 2), b);
  EXPECT_EQ(GetDlgCtrlID(b), 2);

  // Hit testing follows z-order and skips hidden windows.
  struct Case {
    POINT client;
    HWND expected;
  };
  // The point 75,75 lies in both a and b, and b wins because it is higher. The point 210,10 lies
  // only in the hidden c and therefore falls through to top.
  for (const Case& k : std::vector<Case>{{{75, 75}, b}, {{10, 10}, a}, {{210, 10}, top}, {{300, 200}, top}}) {
    EXPECT_EQ(ChildWindowFromPointEx(top, k.client, CWP_SKIPINVISIBLE), k.expected);
    EXPECT_EQ(WindowFromPoint(ScreenOf(top, k.client.x, k.client.y)), k.expected);
  }
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{210, 10}), c) << "without flags hidden children count";

  POINT p{5, 5};
  // b starts at 50,50 and a at 0,0 in the same parent, so 5 in b is 5 + 50 = 55 in a.
  MapWindowPoints(b, a, &p, 1);
  EXPECT_EQ(p.x, 55);
  EXPECT_EQ(p.y, 55);

  // Must come before other is made below, as that window is created with the same defaults and the
  // search could then find it instead.
  EXPECT_EQ(FindWindow("KlvTestWnd", "Top"), top);
  // Several children match the title, and the search goes in z-order, so the topmost is found.
  EXPECT_EQ(FindWindowEx(top, nullptr, nullptr, "Child"), GetTopWindow(top));
  std::vector<HWND> all;
  // The callback cannot capture, so the vector travels through the LPARAM. Returning TRUE keeps
  // the enumeration going; the hidden child is counted too.
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(all.size(), 3u);

  HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // SetParent returns the former parent.
  EXPECT_EQ(SetParent(a, other), top);
  EXPECT_EQ(GetParent(a), other);
  EXPECT_FALSE(IsChild(top, a));
}

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwner) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND tool = CreateWindowEx(WS_EX_TOOLWINDOW, "KlvTestWnd", "Tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 50, 50,
                             owner, nullptr, nullptr, nullptr);
  // Made last and not owned by anything, so it starts above both the owner and its tool window.
  // Raising the owner then has something to overtake.
  HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  EXPECT_EQ(GetWindow(tool, GW_OWNER), owner);
  EXPECT_EQ(GetParent(tool), owner) << "a popup's parent is its owner";
  SetActiveWindow(owner);
  EXPECT_EQ(GetTopWindow(nullptr), tool) << "raising the owner raises what it owns above it";
  EXPECT_EQ(GetWindow(tool, GW_HWNDNEXT), owner);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  // Topmost windows stay above the others.
  HWND topmost = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, "KlvTestWnd", WS_EX_TOPMOST);
  // Activation raises other only as far as the topmost window, so other ends up right below it.
  SetActiveWindow(other);
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), other);
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLong(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowTest, EnableWindowDisablesInputAndSendsEnable) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND a = Child(top, RECT{0, 0, 100, 100});
  SetFocus(a);
  rec.seen.clear();
  // The result tells whether the window was disabled before: FALSE on the first call, TRUE when it
  // is enabled again below.
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_NE(GetFocus(), a) << "a disabled window loses the focus";
  auto en = rec.Of(WM_ENABLE);
  ASSERT_EQ(en.size(), 1u);
  EXPECT_EQ(en[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_TRUE(EnableWindow(a, TRUE));
  EXPECT_TRUE(IsWindowEnabled(a));
}

TEST_F(WindowTest, TheDesktopWindowIsHarmless) {
  HWND d = GetDesktopWindow();
  ASSERT_TRUE(IsWindow(d));
  RECT r;
  GetWindowRect(d, &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  char cls[16];
  EXPECT_GT(GetClassName(d, cls, sizeof cls), 0);
  EXPECT_FALSE(DestroyWindow(d));
  EXPECT_FALSE(PostMessage(d, WM_USER, 0, 0));
  // Has no result to check; it is enough that the call returns.
  SendMessage(d, WM_SETCURSOR, reinterpret_cast<WPARAM>(d), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetParent(d), nullptr);
  POINT p{10, 10};
  ScreenToClient(d, &p);
  // The desktop's client area starts at the screen's origin, so the conversion changes nothing.
  EXPECT_EQ(p.x, 10);
}

TEST_F(WindowTest, ClassDataAndInfo) {
  WNDCLASSEXA wc{sizeof wc};
  wc.style = CS_DBLCLKS | CS_OWNDC;
  wc.lpfnWndProc = RecordingProc;
  wc.cbClsExtra = 8;
  wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
  // A system colour is given as its index plus one, so that colour 0 is not mistaken for a null
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_3DFACE + 1));
  wc.lpszClassName = "KlvTestInfo";
  ATOM atom = RegisterClassEx(&wc);
  ASSERT_NE(atom, 0);
  WNDCLASSEXA got{sizeof got};
  ASSERT_TRUE(GetClassInfoEx(nullptr, "KLVTESTINFO", &got));
  EXPECT_EQ(got.style, wc.style);
  EXPECT_EQ(got.hCursor, wc.hCursor);
  // The atom takes the place of the name pointer; the same form works for CreateWindowEx below.
  EXPECT_TRUE(GetClassInfoEx(nullptr, MAKEINTRESOURCE(atom), &got)) << "classes are found by atom too";
  HWND h = CreateWindowEx(0, MAKEINTRESOURCE(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetClassLong(h, GCW_ATOM), atom);
  EXPECT_EQ(GetClassLongPtr(h, GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(wc.hCursor));
  // Index 0 addresses the class's own extra bytes. The 8 bytes asked for in cbClsExtra hold one
  // pointer-sized value.
  SetClassLongPtr(h, 0, 1234);
  EXPECT_EQ(GetClassLongPtr(h, 0), 1234u);
  EXPECT_FALSE(UnregisterClass("KlvTestInfo", nullptr)) << "a class with windows stays";
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("KlvTestInfo", nullptr));
  EXPECT_EQ(CreateWindowEx(0, "KlvTestInfo", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Read straight after the failed creation, before another call can replace the error.
  EXPECT_EQ(GetLastError(), 1407u);
}

TEST_F(WindowTest, SystemMetricsAndMonitors) {
  struct Case {
    int index, value;
  };
  for (const Case& c : std::vector<Case>{{SM_CXVSCROLL, 16},
                                         {SM_CYHSCROLL, 16},
                                         {SM_CXBORDER, 1},
                                         {SM_CXEDGE, 2},
                                         {SM_CYCAPTION, 19},
                                         {SM_CXDOUBLECLK, 4},
                                         {SM_CXDRAG, 4},
                                         {SM_CXICON, 32},
                                         {SM_CXSMICON, 16},
                                         {SM_CYMENU, 19},
                                         {SM_CXHTHUMB, 16},
                                         {SM_MOUSEWHEELPRESENT, 1},
                                         {SM_CMOUSEBUTTONS, 3},
                                         {SM_SWAPBUTTON, 0},
                                         {SM_CXSCREEN, 1280},
                                         {SM_CYSCREEN, 1024}})
    EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  UINT lines = 0;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  NONCLIENTMETRICS ncm{};
  ncm.cbSize = sizeof ncm;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  EXPECT_EQ(ncm.iScrollWidth, 16);
  HWND h = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof mi};
  ASSERT_TRUE(GetMonitorInfo(m, &mi));
  EXPECT_EQ(mi.rcMonitor.right, 1280);
  // The point lies far to the left of the screen. Only the flag decides whether that gives null or
  // the nearest monitor.
  EXPECT_EQ(MonitorFromPoint(POINT{-5000, 0}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{-5000, 0}, MONITOR_DEFAULTTONEAREST), m);
  // A different virtual screen for a test, then back.
  klv::platform::headless::SetScreenSize(SIZE{800, 600});
  klv::platform::test::PumpMessages();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  RECT d;
  GetWindowRect(GetDesktopWindow(), &d);
  EXPECT_EQ(d.bottom, 600);
  // The table above expects 1280 by 1024, so that size is put back before the test ends.
  klv::platform::headless::SetScreenSize(SIZE{1280, 1024});
  klv::platform::test::PumpMessages();
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
}

TEST_F(WindowTest, MessageOnlyWindowsTakeMessagesButNeverReachTheDisplay) {
  // WS_VISIBLE is asked for on purpose: under HWND_MESSAGE the window must still not count as
  // visible or have a native window.
  HWND w = CreateWindowEx(0, "KlvTestWnd", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                          nullptr, nullptr);
  ASSERT_TRUE(w);
  klv::platform::headless::NativeWindowState state;
  EXPECT_FALSE(klv::platform::headless::NativeWindow(w, &state));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_TRUE(PostMessage(w, WM_APP + 7, 1, 2));
  MSG m;
  // The filter names one window and one message, so nothing else waiting in the queue can be taken
  // by mistake.
  ASSERT_TRUE(PeekMessage(&m, w, WM_APP + 7, WM_APP + 7, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  DestroyWindow(w);
}

// A document window made at the default place (CW_USEDEFAULT) comes a caption and frame
// lower and to the right of the one before, sized from its client area so that the steps
// fit, and starts over at the top left once they are used up.
TEST_F(WindowTest, DocumentWindowsAtTheDefaultPlaceCascadeWithASizeFromTheClient) {
  // 19 for the caption and 4 for the frame. The rectangles below are worked out for 23, hence the
  // ASSERT.
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  ASSERT_EQ(step, 23);
  struct Case {
    const char* name;
    SIZE client;
    int before;  // document windows there already
    bool defaultSize;
    RECT expected;  // in the client's coordinates
  };
  // With 11 steps the shift is 11 * 23 = 253, so the size is 1395 - 253 = 1142 by 770 - 253 = 517,
  // and the window at the last step just touches the client's far corner. Counting the start there
  // are 12 places, so the thirteenth window is back at 0,0. A client of 100 by 60 has 60 / 69 = 0
  // steps, so each window starts at 0,0.
  const std::vector<Case> cases = {
      // 770 / (3 * 23): room for 11 steps, the window 11 steps smaller each way.
      {"the first in a large client", {1395, 770}, 0, true, {0, 0, 1142, 517}},
      {"the third", {1395, 770}, 2, true, {46, 46, 46 + 1142, 46 + 517}},
      {"the last step", {1395, 770}, 11, true, {253, 253, 1395, 770}},
      {"after the last step it starts over", {1395, 770}, 12, true, {0, 0, 1142, 517}},
      {"a given size is kept", {1395, 770}, 1, false, {23, 23, 23 + 300, 23 + 200}},
      {"a small client has one step", {200, 100}, 1, true, {23, 23, 200, 100}},
      {"a client too small for a step", {100, 60}, 3, true, {0, 0, 112, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1600, 1000});
    HWND client = Child(top, RECT{0, 0, c.client.cx, c.client.cy});
    // These are placed at 5,5 explicitly, which shows that the number of document windows sets the
    // next place, not where they are.
    for (int i = 0; i < c.before; ++i)
      CreateWindowEx(WS_EX_MDICHILD, "KlvTestWnd", "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 5, 5, 50, 50,
                     client, nullptr, nullptr, nullptr);
    // Other children of the client do not count.
    Child(client, RECT{0, 0, 10, 10});
    HWND doc = CreateWindowEx(WS_EX_MDICHILD, "KlvTestWnd", "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, c.defaultSize ? CW_USEDEFAULT : 300,
                              c.defaultSize ? CW_USEDEFAULT : 200, client, nullptr, nullptr, nullptr);
    ASSERT_NE(doc, nullptr);
    RECT r;
    GetWindowRect(doc, &r);
    // Treats the RECT as two points, hence the count of 2; a null source window means screen
    // coordinates.
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    DestroyWindow(top);
  }
  // A plain child window at the default place stays at none, as before.
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600});
  // Without WS_EX_MDICHILD no cascade applies and the default size comes out as an empty client
  // area.
  HWND plain = CreateWindowEx(0, "KlvTestWnd", "Plain", WS_CHILD | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, top, nullptr, nullptr, nullptr);
  RECT r;
  GetClientRect(plain, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  DestroyWindow(top);
}

}  // namespace
