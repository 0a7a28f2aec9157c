// Toolbar layout arithmetic as tables: lines of views, wrapping, dock rows and the row
// layout, floating sizing and reachability.
#include "bars/kdBarLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Keyboard.h"
#include "platform/win32_user.h"

using namespace kdbar;

namespace {

// The defaults describe a plain left-aligned view, 22 thick and with a minimum length of 1, so a
// table row spells out only what differs from that.
LayoutItem Item(int length, int thickness = 22, bool group = false, TkdBarItemAlign align = iaLeft, int minLength = 1) {
  LayoutItem it;
  it.length = length;
  it.thickness = thickness;
  it.beginGroup = group;
  it.align = align;
  it.minLength = minLength;
  return it;
}

// Writes the placement as one string so that a table row can state it whole. A view with an empty
// rectangle was left out and prints as "-"; a "|" follows the last view of a line.
std::string Rects(const LineLayout& l) {
  std::string s;
  for (const PlacedItem& p : l.items) {
    if (!s.empty()) s += " ";
    if (IsRectEmpty(&p.rect))
      s += "-";
    else
      s += std::to_string(p.rect.left) + "," + std::to_string(p.rect.top) + "," + std::to_string(p.rect.right) + "," +
           std::to_string(p.rect.bottom) + (p.lineEnd ? "|" : "");
  }
  return s;
}

TEST(BarLayout, PlacesViewsOnLines) {
  struct Case {
    const char* name;
    std::vector<LayoutItem> items;
    // Filled by position: vertical, wrapping, room for the mark, then width, height and separator
    // size. Width comes before height on vertical bars too, so the single vertical line is 26 wide
    // and 200 high.
    LineParams p;
    // Centring across the line gives the first case its tops: a 22-thick view in 26 starts at (26
    // - 22) / 2 = 2, and the 20-thick one at 3. A separator shifts the next view along: 23 + 6 =
    // 29.
    std::string rects;
    // Not the same as views being left out. The narrow case drops two of its three views and still
    // expects false, while the case with a view after the right-aligned one expects true.
    bool truncated;
  } cases[] = {
      {"single line, centred across",
       {Item(23), Item(23, 20), Item(30)},
       {false, false, false, 200, 26, 6},
       "0,2,23,24 23,3,46,23 46,2,76,24|",
       false},
      {"a group separator before a view not at the start",
       {Item(23, 22, true), Item(23, 22, true)},
       {false, false, false, 200, 22, 6},
       "0,0,23,22 29,0,52,22|",
       false},
      {"narrow: the views that fit, the first always",
       {Item(60), Item(60), Item(60)},
       {false, false, false, 50, 22, 6},
       "0,0,60,22| - -",
       false},
      {"the mark's room leaves a docked line",
       {Item(40), Item(40)},
       {false, false, true, 85, 22, 6},
       "0,0,40,22| -",
       false},
      {"right-aligned ends at the line end; the rest is left out",
       {Item(20), Item(20, 22, false, iaRight), Item(20)},
       {false, false, false, 100, 22, 6},
       "0,0,20,22 80,0,100,22| -",
       true},
      {"centred", {Item(20, 22, false, iaCenter)}, {false, false, false, 100, 22, 6}, "40,0,60,22|", false},
      {"stretched, not below its minimum",
       {Item(20), Item(10, 22, false, iaClient, 90)},
       {false, false, false, 100, 22, 6},
       "0,0,20,22 20,0,110,22|",
       false},
      {"the MDI area leaves a single line",
       {Item(40), Item(40)},
       {false, false, false, 100, 22, 6, true, 30},
       "0,0,40,22| -",
       false},
      {"wrapping horizontally, lines centred",
       {Item(40, 22), Item(40, 18), Item(40, 22)},
       {false, true, false, 90, 0, 6},
       "0,0,40,22 40,2,80,20| 0,22,40,44|",
       false},
      {"a separator at the wrap becomes a line separator",
       {Item(40), Item(40, 22, true)},
       {false, true, false, 50, 0, 6},
       "0,0,40,22| 0,28,40,50|",
       false},
      {"vertical wrapping runs from the right edge",
       {Item(22, 30), Item(22, 20), Item(22, 30)},
       {true, true, false, 100, 50, 6},
       "70,0,100,22 75,22,95,44| 40,0,70,22|",
       false},
      {"single line on a vertical bar",
       {Item(23, 22), Item(23, 22, true)},
       {true, false, false, 26, 200, 6},
       "2,0,24,23 2,29,24,52|",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLayout l = PlaceItems(c.items, c.p);
    EXPECT_EQ(Rects(l), c.rects);
    EXPECT_EQ(l.truncated, c.truncated);
  }
}

TEST(BarLayout, WrapBeforeStartsALineAndLinesKnowTheirThickness) {
  std::vector<LayoutItem> items{Item(20, 22), Item(20, 30), Item(20, 22)};
  // Forces a break that the room would not: the three views need 60 of the 300 available.
  items[2].wrapBefore = true;
  LineLayout l = PlaceItems(items, {false, true, false, 300, 0, 6});
  // The first line is as thick as its thickest view, 30, so the 22-thick view beside it starts at
  // (30 - 22) / 2 = 4. The second line begins where the first ends, at 30.
  EXPECT_EQ(Rects(l), "0,4,20,26 20,0,40,30| 0,30,20,52|");
  // The line's thickness is recorded on each view, so the 22-thick first view reports 30.
  EXPECT_EQ(l.items[0].lineSize, 30);
  EXPECT_EQ(l.items[2].lineSize, 22);
  // Stretched across its line, centred on the view.
  RECT r = StretchAcrossLine(l.items[0].rect, l.items[0].lineSize, false);
  // The view spans 4 to 26, with its middle at 15; 30 pixels centred there run from 0 to 30, the
  // full line.
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 30);
}

// In the group case the views take 20 + 6 + 20 + 20 = 66 and the fourth would make 86, over 75.
// The break goes back to the view that begins the group, not to the one that overflowed.
TEST(BarLayout, WrapsMovingAGroupWhole) {
  struct Case {
    const char* name;
    std::vector<LayoutItem> items;
    int length;
    std::string wraps;  // per item: 1 = wrapBefore
    // For the group case the height is 22 + 6 + 22 = 50, because the separator now lies between
    // the two lines, and the width is that of the longer line, 3 * 20 = 60.
    SIZE size;
  } cases[] = {
      {"fits on one line", {Item(20), Item(20), Item(20)}, 60, "000", {60, 22}},
      {"overflow wraps", {Item(20), Item(20), Item(20)}, 45, "001", {40, 44}},
      {"a group overflowing in the middle moves whole",
       {Item(20), Item(20, 22, true), Item(20), Item(20)},
       75,
       "0100",
       {60, 50}},
      {"one view per line when narrower than a view", {Item(30), Item(30)}, 10, "01", {30, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LayoutItem> items = c.items;
    WrapParams p;
    p.length = c.length;
    p.separatorSize = 6;
    SIZE size{0, 0};
    // The breaks come back as wrapBefore flags on the items themselves, hence the copy of the
    // case's items, and the resulting size comes back through the last argument.
    WrapItems(items, p, size);
    std::string wraps;
    for (const LayoutItem& it : items) wraps += it.wrapBefore ? '1' : '0';
    EXPECT_EQ(wraps, c.wraps);
    EXPECT_EQ(size.cx, c.size.cx);
    EXPECT_EQ(size.cy, c.size.cy);
  }
}

// With a length of 100 the view and the area share a line, 40 + 50 = 90, and the thicker view sets
// the height of 22. With 60 they do not fit together, so the area goes below and the height is 22
// + 14 = 36.
TEST(BarLayout, TheMdiAreaGoesOnTheLastLineOrOnOneOfItsOwn) {
  for (int length : {100, 60}) {
    std::vector<LayoutItem> items{Item(40)};
    WrapParams p;
    p.length = length;
    p.closeArea = true;
    p.mdiAreaLength = 50;
    p.mdiAreaThickness = 14;
    SIZE size{0, 0};
    WrapItems(items, p, size);
    if (length == 100) {
      EXPECT_EQ(size.cx, 90);
      EXPECT_EQ(size.cy, 22);
    } else {
      // The width stays that of the view; the area's own length of 50 is not counted in it.
      EXPECT_EQ(size.cx, 40);  // a line of its own below
      EXPECT_EQ(size.cy, 36);
    }
  }
}

TEST(BarLayout, FitLineCountsTheFirstViewAlways) {
  std::vector<LayoutItem> items{Item(30), Item(30, 26, true), Item(30)};
  struct Case {
    // A room of 66 is the exact fit for two views, 30 + 6 + 30, and 65 is one short. The thickness
    // covers the counted views alone, so it rises to 26 once the second one is in.
    int room, count, length, thickness;
  } cases[] = {{10, 1, 30, 22}, {65, 1, 30, 22}, {66, 2, 66, 26}, {96, 3, 96, 26}};
  for (const Case& c : cases) {
    Fit f = FitLine(items, c.room, 6);
    EXPECT_EQ(f.count, c.count) << c.room;
    EXPECT_EQ(f.length, c.length) << c.room;
    EXPECT_EQ(f.thickness, c.thickness) << c.room;
  }
  // The separator before the second view is part of the sum: 30 + 6 + 30 + 30 = 96.
  EXPECT_EQ(SumLengths(items, 6), 96);
}

// The rows of a dock: a 15-pixel row in the top dock; the docking zone around it.
TEST(BarDockRows, PointsAcrossTheDockFindTheirRow) {
  DockRows rows;
  rows.side = dsTop;
  rows.thickness = {15};
  rows.clientAcross = 15;
  struct Case {
    const char* name;
    // When newRow is true, row is the index the new row takes: 0 puts it before the existing row,
    // 1 after it.
    int across, row;
    bool newRow;
  } cases[] = {
      {"5 px into the row joins it", 5, 0, false},
      {"11 px into it makes a row after it", 11, 1, true},
      {"14 px into it: the row after it", 14, 1, true},
      {"5 px above the dock joins the row", -5, 0, false},
      {"12 px above the dock makes a row before it", -12, 0, true},
      {"20 px above the dock: before it", -20, 0, true},
      {"beyond the rows: a new last row", 40, 1, true},
  };
  for (const Case& c : cases) {
    bool newRow = false;
    EXPECT_EQ(rows.RowAt(c.across, newRow), c.row) << c.name;
    EXPECT_EQ(newRow, c.newRow) << c.name;
  }
  bool newRow = false;
  DockRows empty;
  // A dock without rows answers a new row 0, however far the point lies from its edge.
  EXPECT_EQ(empty.RowAt(100, newRow), 0);
  EXPECT_TRUE(newRow);
}

// SnapTo and RowAt must be inverses. If they disagreed on a side, a bar snapped to a row would be
// assigned to a different one on the next lookup.
TEST(BarDockRows, SnappingGivesAPointThatMapsBackToTheRow) {
  for (TkdBarDockingStyle side : {dsTop, dsBottom, dsLeft, dsRight}) {
    DockRows rows;
    rows.side = side;
    rows.thickness = {26, 30, 26};
    rows.clientAcross = 82;
    for (int row = 0; row <= 3; ++row)
      for (bool wantNew : {false, true}) {
        // Index 3 is one past the last of the three rows, so it can be asked for only as a new
        // row.
        if (row == 3 && !wantNew) continue;
        int across = rows.SnapTo(row, wantNew);
        bool newRow = false;
        int got = rows.RowAt(across, newRow);
        SCOPED_TRACE("side " + std::to_string(side) + " row " + std::to_string(row) + (wantNew ? " new" : ""));
        EXPECT_EQ(got, row);
        EXPECT_EQ(newRow, wantNew || row == 3);
      }
  }
}

TEST(BarDockRows, RowsOfAFarDockAreMeasuredFromItsFarEdgeWhileDragging) {
  DockRows rows;
  rows.side = dsBottom;
  rows.thickness = {20, 30};
  rows.clientAcross = 60;
  // While nothing is dragged, extents count from the near edge: row 1 follows the 20 pixels of row
  // 0 and ends at 50, leaving 10 of the 60 spare.
  EXPECT_EQ(rows.RowExtent(1), (std::pair<int, int>{20, 50}));
  rows.dragging = true;
  // During a drag the spare 10 pixels come first, so row 0 moves to 10..30 and row 1 ends at the
  // far edge, 60.
  EXPECT_EQ(rows.RowExtent(0), (std::pair<int, int>{10, 30}));
  EXPECT_EQ(rows.RowExtent(1), (std::pair<int, int>{30, 60}));
  // An index without a row gives an empty extent rather than reading past the thickness list.
  EXPECT_EQ(rows.RowExtent(2), (std::pair<int, int>{0, 0}));
}

DockColumn Col(int pos, int minLength, int fullLength, int thickness = 26) {
  DockColumn c;
  c.pos = pos;
  c.minLength = minLength;
  c.fullLength = fullLength;
  c.fullThickness = thickness;
  return c;
}

// Prints each bar as position+length, with a "t" when it was truncated, so "200+100t" is a bar at
// 200 cut to 100.
std::string Layout(const std::vector<DockColumnResult>& r) {
  std::string s;
  for (const DockColumnResult& c : r)
    s += (s.empty() ? "" : " ") + std::to_string(c.pos) + "+" + std::to_string(c.length) + (c.truncated ? "t" : "");
  return s;
}

// With room enough, a bar asking for 350 with a length of 80 is pulled back to 400 - 80 = 320.
// Short of room, the lengths are cut to end at the dock's edge: 200 + 100 = 300.
TEST(BarDockRows, ARowSharesTheDockLength) {
  struct Case {
    const char* name;
    std::vector<DockColumn> cols;
    int dock;
    std::string layout;
  } cases[] = {
      {"room enough: requested positions", {Col(0, 30, 100), Col(150, 30, 80)}, 400, "0+100 150+80"},
      {"room enough: a later bar pushed back to fit", {Col(0, 30, 100), Col(350, 30, 80)}, 400, "0+100 320+80"},
      {"room enough: no overlap with the bar before", {Col(50, 30, 100), Col(20, 30, 80)}, 400, "0+100 100+80"},
      {"short of room: the second truncated, stretched to the end",
       {Col(0, 30, 200), Col(200, 30, 200)},
       300,
       "0+200 200+100t"},
      {"short of room: never below the minimum", {Col(0, 30, 200), Col(200, 30, 200)}, 100, "0+59t 59+41t"},
      {"a bar whose minimum is its full length is not truncated",
       {Col(0, 60, 200), Col(250, 60, 60)},
       220,
       "0+160t 160+60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Layout(AlignRow(c.cols, c.dock)), c.layout);
  }
}

TEST(BarDockRows, WholeRowAndRestSpaceAndTheRowsThickness) {
  DockColumn whole = Col(40, 30, 100);
  // A whole-row bar ignores its requested position of 40 and its full length of 100 and takes the
  // dock from 0 to its end. It counts as truncated when the dock is shorter than its full length,
  // as with 60.
  whole.wholeRow = true;
  EXPECT_EQ(Layout(AlignRow({whole}, 500)), "0+500");
  EXPECT_EQ(Layout(AlignRow({whole}, 60)), "0+60t");

  DockColumn rest = Col(0, 30, 100);
  rest.useRestSpace = true;
  std::vector<DockColumnResult> r = AlignRow({rest, Col(300, 30, 80, 40)}, 500);
  // The first bar grows from its full length of 100 up to 300, where its neighbour starts.
  EXPECT_EQ(Layout(r), "0+300 300+80");
  EXPECT_EQ(r[0].thickness, 40);  // every bar as thick as the row
  EXPECT_EQ(r[1].thickness, 40);
}

TEST(BarDockRows, ATruncatedBarTakesItsThicknessForItsLength) {
  DockColumn wrap = Col(0, 30, 200);
  wrap.canWrap = true;
  // Stands in for a bar that needs a second line below a length of 200. The row gives it 120, so
  // the thickness must be asked for again at that length and becomes 52.
  wrap.thicknessFor = [](int length, bool) { return length >= 200 ? 26 : 52; };
  std::vector<DockColumnResult> r = AlignRow({wrap}, 120);
  EXPECT_FALSE(r[0].truncated);  // a wrapping bar wraps instead
  EXPECT_EQ(r[0].thickness, 52);
}

// Each axis is scaled by itself: a grab at 1 of 3 across a width of 200 gives 66.67, rounded to
// 67. A recorded size of zero gives the centre instead of a division.
TEST(BarFloating, GrabPointKeepsTheRelativePlaceAndNeverDividesByZero) {
  struct Case {
    int gx, gw, gy, gh;
    POINT expected;
  } cases[] = {
      {50, 100, 10, 20, {100, 15}},  // the middle stays the middle
      {1, 3, 2, 3, {67, 20}},        // rounded
      {5, 0, 7, 0, {100, 15}},       // no grab recorded: the centre
  };
  for (const Case& c : cases) {
    POINT p = GrabPoint(SIZE{200, 30}, c.gx, c.gw, c.gy, c.gh);
    EXPECT_EQ(p.x, c.expected.x) << c.gx << "/" << c.gw;
    EXPECT_EQ(p.y, c.expected.y) << c.gy << "/" << c.gh;
  }
}

TEST(BarFloating, AWindowDraggedOffTheWorkAreaComesBack) {
  RECT work{0, 0, 800, 570};
  struct Case {
    // The window is 200 by 40. At x = -150 its last 50 pixels still show, so it stays; at 900 it
    // is wholly outside and moves to 800 - 200 = 600.
    int x, y, ex, ey;
  } cases[] = {
      {-300, 100, 0, 100},     // off the left: left edge at the work area's left
      {-300, -100, 0, 0},      // off past the top-left corner
      {-150, 100, -150, 100},  // partly visible: stays
      {900, 600, 600, 530},    // off the bottom-right: right and bottom edges at the work area's
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    KeepReachable(work, x, y, 200, 40);
    EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
  }
}

TEST(BarFloating, SizingStepsFitTheItemsAndCornersSizeNothing) {
  // Items 30 wide, 20 high: a client width w holds max(1, w / 30) per line.
  const int n = 10;
  auto forWidth = [&](int w) {
    // At least one item per line, also for widths under 30; the line count below divides by this
    // number.
    int perLine = std::max(1, w / 30);
    return SIZE{perLine * 30, (n + perLine - 1) / perLine * 20};
  };
  // Rounds the items per line up, then counts the lines again, so the result may be lower than
  // asked: 120 allows 6 lines, needs 2 per line and ends with 5 lines, 100 high.
  auto forHeight = [&](int h) {
    int lines = std::max(1, h / 20);
    int perLine = (n + lines - 1) / lines;
    return SIZE{perLine * 30, (n + perLine - 1) / perLine * 20};
  };
  // A client area of 150 by 40, five items on each of two lines, plus the 8 and 20 of the frame.
  const RECT current{100, 100, 100 + 150 + 8, 100 + 40 + 20};
  const SIZE nc{8, 20};
  struct Case {
    int edge;
    RECT proposed, expected;
  } cases[] = {
      {WMSZ_RIGHT, {100, 100, 100 + 100 + 8, 160}, {100, 100, 100 + 90 + 8, 100 + 80 + 20}},
      {WMSZ_LEFT, {40, 100, 258, 160}, {40, 100, 258, 100 + 40 + 20}},
      {WMSZ_BOTTOM, {100, 100, 258, 100 + 100 + 20}, {100, 100, 100 + 60 + 8, 100 + 100 + 20}},
      {WMSZ_TOP, {100, 30, 258, 160}, {100, 40, 100 + 60 + 8, 160}},
      {WMSZ_BOTTOMRIGHT, {100, 100, 400, 400}, current},
      {WMSZ_TOPLEFT, {0, 0, 258, 160}, current},
  };
  for (const Case& c : cases) {
    RECT r = c.proposed;
    // The edge opposite the dragged one stays put. Dragging the top to 30 leaves 110 of client
    // height, which holds 5 lines; with the frame that is 120, so the top lands at 160 - 120 = 40.
    SizingStep(c.edge, r, current, nc, forWidth, forHeight);
    EXPECT_TRUE(EqualRect(&r, &c.expected))
        << "edge " << c.edge << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // Never more than 15 pixels above the screen.
  RECT r{100, -200, 258, 160};
  // Ten single-item lines and the frame are 220 high, which with the bottom at 160 would put the
  // top at -60, beyond the limit.
  SizingStep(WMSZ_TOP, r, current, nc, forWidth, forHeight);
  EXPECT_EQ(r.top, kFloatingTopLimit);
}

TEST(BarFloating, CornersBecomeTheAdjacentEdge) {
  struct Case {
    int hit, y, expected;
  } cases[] = {
      {HTTOPLEFT, 1, HTTOP},         {HTTOPLEFT, 10, HTLEFT},      {HTTOPRIGHT, 2, HTTOP},
      {HTTOPRIGHT, 8, HTRIGHT},      {HTBOTTOMLEFT, 58, HTBOTTOM}, {HTBOTTOMLEFT, 50, HTLEFT},
      {HTBOTTOMRIGHT, 59, HTBOTTOM}, {HTBOTTOMRIGHT, 40, HTRIGHT}, {HTLEFT, 30, HTLEFT},
  };
  // The window is 60 high and the border 3: a corner hit close to the top or bottom counts as that
  // edge, and further along as the side. A hit that is no corner passes through.
  for (const Case& c : cases) EXPECT_EQ(FloatingEdgeHit(c.hit, c.y, 60, 3), c.expected) << c.hit << " at " << c.y;
}

// The mapping swaps the axes in pairs, so applying it twice gives the first key back; keys that
// are not arrows are unchanged.
TEST(BarKeys, ArrowsTurnOnVerticalBars) {
  EXPECT_EQ(TurnArrowForVertical(VK_LEFT), VK_UP);
  EXPECT_EQ(TurnArrowForVertical(VK_UP), VK_LEFT);
  EXPECT_EQ(TurnArrowForVertical(VK_RIGHT), VK_DOWN);
  EXPECT_EQ(TurnArrowForVertical(VK_DOWN), VK_RIGHT);
  EXPECT_EQ(TurnArrowForVertical(VK_HOME), VK_HOME);
}

}  // namespace
