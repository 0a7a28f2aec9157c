// Header columns (positions, limits), the header stream and the band's painting.
#include <algorithm>

#include "classlib/Menus.h"
#include "classlib/Streams.h"
#include "treeview/VxTrees_DragImage.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::classlib::testutil::TOwned;
using klv::treeview::testutil::StringTreeTest;

namespace {

// Fixture for the header tests. Its helpers fetch the header and columns from Tree on each call
// and store nothing, so they still work after a load or a clear has replaced the columns.
class Header : public StringTreeTest {
 public:
  TVxHeader* H() { return Tree->GetHeader(); }
  TVxTreeColumns* Cols() { return H()->GetColumns(); }
  // Captions are "C" plus one digit, counted from 0 on each call, so N must not exceed 10. With
  // the default width of 50 the left edges of a first batch lie at 0, 50, 100 and so on.
  void AddColumns(int N, int Width = 50) {
    for (int I = 0; I < N; ++I) {
      TVxTreeColumn* C = Cols()->AddColumn();
      C->SetWidth(Width);
      C->SetText(u"C" + std::u16string(1, char16_t(u'0' + I)));
    }
  }
  // The bytes are copied into a string before the local stream goes away. The size is passed
  // explicitly because the data contains zero bytes, which would end a C string early.
  std::string Save() {
    TMemoryStream S;
    H()->WriteToStream(&S);
    return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
  }
  // Returns 0 when the stream was read, otherwise the help context of the EVxTreeError. An
  // exception of another type is not caught here and fails the calling test.
  int32_t Load(const std::string& B) {
    TMemoryStream S;
    if (!B.empty()) S.WriteBuffer(B.data(), static_cast<int32_t>(B.size()));
    // Writing leaves the position at the end of the stream. Without the rewind the reader would
    // find nothing and report an error even for good bytes.
    S.SetPosition(0);
    try {
      H()->ReadFromStream(&S);
    } catch (const EVxTreeError& E) {
      return E.HelpContext();
    }
    return 0;
  }
};

TEST_F(Header, NewColumnsTakeTheNextPositions) {
  AddColumns(3);
  // The index into the array is the display position and the value is the column's index in the
  // collection. Here the two still agree.
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
  EXPECT_EQ(Cols()->Items(2)->GetLeft(), 100);
  EXPECT_EQ(H()->GetMainColumn(), 0);
}

TEST_F(Header, MovingAColumnChangesOnlyDisplayOrder) {
  AddColumns(3);
  // Column 0 goes to the last place and the others close up, so the array reads {1, 2, 0}. Two
  // widths of 50 now precede column 0, which puts its left edge at 100, and x = 120 falls into its
  // span 100 .. 150.
  Cols()->Items(0)->SetPosition(2);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{1, 2, 0}));
  EXPECT_EQ(Cols()->Items(0)->GetPosition(), 2u);
  EXPECT_EQ(Cols()->Items(1)->GetPosition(), 0u);
  EXPECT_EQ(Cols()->Items(2)->GetPosition(), 1u);
  EXPECT_EQ(Cols()->Items(0)->GetLeft(), 100);
  EXPECT_EQ(Cols()->GetFirstVisibleColumn(), 1);
  // The neighbour is found in display order: after column 2 comes column 0, although its index is
  // lower.
  EXPECT_EQ(Cols()->GetNextVisibleColumn(2), 0);
  EXPECT_EQ(Cols()->ColumnFromPosition(120), 0);
}

TEST_F(Header, PositionChangeInsideUpdateIsIgnored) {
  AddColumns(3);
  Cols()->BeginUpdate();
  // The request is dropped, not postponed: EndUpdate does not apply it later. Code that reorders
  // columns has to do so outside the update block.
  Cols()->Items(0)->SetPosition(2);
  Cols()->EndUpdate();
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(Header, WidthLimitsAndMargin) {
  AddColumns(1);
  TVxTreeColumn* C = Cols()->Items(0);
  // A new column has a minimum width of 10, so 5 is raised to it.
  C->SetWidth(5);
  EXPECT_EQ(C->GetWidth(), 10);
  C->SetMaxWidth(40);
  // The maximum of 40 is already in force, so the minimum of 60 is cut to 40. That new minimum in
  // turn lifts the width from 10 to 40. With the two limits set in the other order the numbers
  // would differ.
  C->SetMinWidth(60);
  EXPECT_EQ(C->GetMinWidth(), 40);
  EXPECT_EQ(C->GetWidth(), 40);
  // A negative margin is not stored; the margin reads 4 afterwards.
  C->SetMargin(-3);
  EXPECT_EQ(C->GetMargin(), 4);
}

TEST_F(Header, HiddenColumnTakesNoSpace) {
  AddColumns(3);
  // Column 1 keeps its index and its place in the order but counts as zero width. Column 2
  // therefore starts at 50 instead of 100, and x = 60 hits it.
  Cols()->Items(1)->SetOptions(Cols()->Items(1)->GetOptions() - TVxColumnOptions{coVisible});
  EXPECT_EQ(Cols()->Items(2)->GetLeft(), 50);
  EXPECT_EQ(Cols()->GetNextVisibleColumn(0), 2);
  EXPECT_EQ(Cols()->ColumnFromPosition(60), 2);
}

TEST_F(Header, DeletingAColumnKeepsMainAndPositions) {
  AddColumns(3);
  H()->SetMainColumn(2);
  // Deleting column 0 lowers the index of the columns behind it by one. The main column must be
  // renumbered from 2 to 1 to go on meaning the same column, and the positions close up without a
  // gap.
  Cols()->Delete(0);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1}));
  EXPECT_EQ(H()->GetMainColumn(), 1);
}

TEST_F(Header, DisplayNameOfWideText) {
  AddColumns(2);
  // For a caption in Cyrillic letters the display name is "Column " plus the index; for the plain
  // caption "C0" it is the caption itself.
  Cols()->Items(1)->SetText(u"Имя");
  EXPECT_EQ(Cols()->Items(0)->GetDisplayName(), "C0");
  EXPECT_EQ(Cols()->Items(1)->GetDisplayName(), "Column 1");
}

TEST_F(Header, StreamLayoutOfAnEmptyHeader) {
  const std::string B = Save();
  // Marker, version, count 0, then the header fields without columns.
  ASSERT_GE(B.size(), 12u);
  // The length 12 is given to the string constructor because the literal contains zero bytes. In
  // little-endian order the bytes are the marker -1, version 3 and count 0.
  EXPECT_EQ(B.substr(0, 12), std::string("\xff\xff\xff\xff\x03\0\0\0\0\0\0\0", 12));
  const std::string FontName = Tree->GetHeader()->GetFont()->GetName();
  // The font name is the one part of variable length. Eight integers stand before it, the last
  // being its length, and five follow. A name of five bytes would give 12 + 32 + 5 + 20 = 69.
  EXPECT_EQ(B.size(), 12u + 4 * 8 + FontName.size() + 4 * 5);
}

TEST_F(Header, StreamRoundTrip) {
  AddColumns(3);
  Cols()->Items(1)->SetText(u"Имя <&>");
  Cols()->Items(1)->SetHint(u"подсказка");
  Cols()->Items(2)->SetColor(clYellow);
  Cols()->Items(2)->SetTag(77);
  Cols()->Items(2)->SetAlignment(taRightJustify);
  // The display order is changed too, so the round trip covers positions that differ from the
  // collection order.
  Cols()->Items(0)->SetPosition(2);
  H()->SetMainColumn(1);
  H()->SetSortColumn(2);
  H()->SetSortDirection(sdDescending);
  H()->SetHeight(25);
  H()->SetStyle(hsFlatButtons);
  const std::string B = Save();
  // Each column record: 4 + 2 x text + 4 + 2 x hint + 13 x 4.
  TVxTreeColumns Copy(nullptr);
  // The copy is taken before the columns are cleared, so it holds the state that was saved.
  // Clearing then makes sure the comparison sees columns built from the stream and not leftovers.
  Copy.Assign(Cols());
  Cols()->ClearColumns();
  ASSERT_EQ(Load(B), 0);
  EXPECT_TRUE(Cols()->SameAs(&Copy));
  EXPECT_EQ(Cols()->Items(1)->GetHint(), u"подсказка");
  EXPECT_EQ(H()->GetMainColumn(), 1);
  EXPECT_EQ(H()->GetSortColumn(), 2);
  EXPECT_EQ(H()->GetSortDirection(), sdDescending);
  EXPECT_EQ(H()->GetHeight(), 25);
  EXPECT_EQ(H()->GetStyle(), hsFlatButtons);
  // Saving again must give identical bytes. This also catches a stored field that neither SameAs
  // nor the checks above look at.
  EXPECT_EQ(Save(), B);
}

TEST_F(Header, MalformedHeaderStreamsLeaveTheHeader) {
  AddColumns(2);
  const std::string Good = Save();
  // Returns a copy of the good stream with four bytes at the offset At replaced, lowest byte
  // first. Offset 8 holds the column count, after marker and version, and offset 12 the text
  // length of the first column. Patch(8, 0x10000000) thus writes 00 00 00 10 over the count of 2.
  auto Patch = [&](size_t At, uint32_t V) {
    std::string B = Good;
    for (int I = 0; I < 4; ++I) B[At + I] = static_cast<char>(V >> (8 * I));
    return B;
  };
  struct {
    const char* Name;
    std::string Bytes;
  } Rows[] = {
      {"huge column count", Patch(8, 0x10000000)},
      {"text longer than the stream", Patch(12, 0x7FFFFFF0)},
      {"negative text length", Patch(12, 0xFFFFFFFF)},
      {"empty", ""},
  };
  for (auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Absurd lengths have to be rejected with the stream error, not passed on to an allocation.
    // The columns that existed before must survive the failed read with their captions.
    EXPECT_EQ(Load(R.Bytes), hcTFCorruptStream2);
    EXPECT_EQ(Cols()->Count(), 2);
    EXPECT_EQ(Cols()->Items(1)->GetText(), u"C1");
  }
  // Cuts the good stream at 0, 3, 6 and so on, and stops below its full size, so at least one byte
  // is missing in each round. Here any error code will do, but the two columns must stay.
  for (size_t L = 0; L < Good.size(); L += 3) {
    SCOPED_TRACE(L);
    EXPECT_NE(Load(Good.substr(0, L)), 0);
    EXPECT_EQ(Cols()->Count(), 2);
  }
}

TEST_F(Header, LegacyOptionBitsMove) {
  // A stream without marker (version -1): bits 4-6 land on 5-7, coParentColor clear.
  std::string B;
  // Appends one integer, lowest byte first, as the stream stores it. The cast to unsigned comes
  // before the shift so that negative values such as -11 are split into bytes in a defined way.
  auto I32 = [&](int32_t V) {
    for (int I = 0; I < 4; ++I) B += static_cast<char>(static_cast<uint32_t>(V) >> (8 * I));
  };
  // The stream begins with the count itself. As this is not the marker -1, the reader has to take
  // the old layout.
  I32(1);  // count
  I32(0);  // text
  I32(0);  // hint
  // The first value is the width, checked at the end of the test. Together with the options and
  // the position these make the eleven integers that follow the two empty texts.
  for (int32_t V : {60, 10, 1000, 0, -1, 0, 4, 4, 0}) I32(V);
  // Worked through, 0x4F becomes 0x8F: bits 0-3 stay and bit 6 moves to bit 7. Read without the
  // move, the column would not come out as visible.
  I32(0x0F | 0x40);  // options: bits 0-3 and old bit 6 (visible)
  I32(0);            // positions
  for (int32_t V : {0, static_cast<int32_t>(clBtnFace), 17, 0, 0, 0, -11}) I32(V);
  // The length must match the bytes of the name that follow; otherwise the values after it are
  // read from the wrong place.
  I32(5);
  B += "Arial";
  // Two integers end this old layout, where the current one has five after the font name. The
  // reader must not ask for the other three.
  I32(0);
  I32(0);
  ASSERT_EQ(Load(B), 0);
  ASSERT_EQ(Cols()->Count(), 1);
  const TVxColumnOptions O = Cols()->Items(0)->GetOptions();
  EXPECT_TRUE(O.Contains(coVisible));
  EXPECT_FALSE(O.Contains(coParentColor));
  EXPECT_TRUE(O.Contains(coParentBidiMode));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
}

TEST_F(Header, PaintingShowsCellsCaptionsAndBackground) {
  // Two columns of 80 cover 0 .. 160, so the pixel at 250 shows the bare band.
  AddColumns(2, 80);
  Cols()->Items(1)->SetText(u"Wide Caption");
  H()->SetBackground(clYellow);
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(300, 17);
  H()->PaintHeader(B.GetCanvas()->GetHandle(), TRect{0, 0, 300, 17}, 0);
  // Button faces, a raised edge at the left (white) and the band colour after the columns.
  EXPECT_EQ(Px(B, 40, 3), RGBOf(clBtnFace));
  EXPECT_EQ(Px(B, 0, 5), RGBOf(clBtnHighlight));
  EXPECT_EQ(Px(B, 250, 8), RGBOf(clYellow));
  // The number of dark pixels depends on the font, so the test asks for a lower bound. The
  // rectangle begins inside the second cell to keep its raised edge out of the count.
  EXPECT_GT(Dark(B, TRect{84, 2, 160, 15}), 10);
  // Scrolled by 80 the second column starts at 0.
  TBitmap S;
  S.SetPixelFormat(pf32bit);
  S.SetSize(300, 17);
  H()->PaintHeader(S.GetCanvas()->GetHandle(), TRect{0, 0, 300, 17}, -80);
  EXPECT_GT(Dark(S, TRect{4, 2, 80, 15}), 10);
  EXPECT_EQ(Px(S, 170, 8), RGBOf(clYellow));
}

}  // namespace

namespace {

// Fixture for plain clicks and resizing. The columns cover 0 .. 60, 60 .. 120 and 120 .. 180, and
// the click handler notes just the column index.
class HeaderMouse : public Header {
 public:
  void SetUp() override {
    // The base class has to run first because the lines below use the tree.
    Header::SetUp();
    AddColumns(3, 60);
    H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoVisible});
    Tree->OnHeaderClick = [this](TVxHeader*, TColumnIndex C, TMouseButton, TShiftState, int32_t, int32_t) {
      Clicked.push_back(C);
    };
  }
  // Non-client mouse messages carry screen coordinates, so a point given relative to the client
  // area is converted first. The band lies above that area, which is why its rows are negative.
  LPARAM Screen(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    return MAKELPARAM(P.x, P.y);
  }
  std::vector<TColumnIndex> Clicked;
};

TEST_F(HeaderMouse, ClickOnAColumnFiresHeaderClick) {
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(90, -8));
  EXPECT_TRUE(H()->HasPendingOperation());
  // The press was a non-client message, but the release comes as a client message with client
  // coordinates, as Windows sends it while a window has captured the mouse. Row -8 is passed as
  // its low 16 bits.
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(90, static_cast<uint16_t>(-8)));
  EXPECT_FALSE(H()->HasPendingOperation());
  EXPECT_EQ(Clicked, (std::vector<TColumnIndex>{1}));
}

TEST_F(HeaderMouse, DraggingAnEdgeResizesTheColumn) {
  // The right edge of column 0 is at 60; the zone reaches from 58 to 64.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(61, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
  // The width is the mouse position minus the column's left edge, 100 - 0. The press one pixel
  // right of the edge is not carried along, or the result would be 99. Row 5 is below the band and
  // does not disturb the resize.
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 100);
  EXPECT_EQ(Cols()->Items(1)->GetLeft(), 100);
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  EXPECT_FALSE(H()->HasPendingOperation());
  // A press that turned into a resize must not also count as a click on the column.
  EXPECT_TRUE(Clicked.empty());
  // Below the minimum width the column stops at it.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(101, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 5));
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(2, 5));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 10);
}

TEST_F(HeaderMouse, NotResizableColumnIsNotTracked) {
  Cols()->Items(0)->SetOptions(Cols()->Items(0)->GetOptions() - TVxColumnOptions{coResizable});
  // The same point starts a resize in the test above. Without coResizable the column must ignore
  // it and keep its 60 pixels.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, Screen(61, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
  Tree->Perform(WM_LBUTTONUP, 0, MAKELPARAM(61, static_cast<uint16_t>(-8)));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
}

}  // namespace

namespace {

// The band's mouse beyond plain clicks: hot tracking, the split cursor, other buttons,
// double clicks and reordering by dragging a caption. The tree stands at the form's
// client origin without a border, so its band is the window's top 17 rows.
class HeaderBand : public Header {
 public:
  // The handlers turn events into text, and the tests compare the whole log. That checks the order
  // of events as well as their number, so a change to the wording here affects the expected
  // strings in the tests below.
  void SetUp() override {
    Header::SetUp();
    AddColumns(3, 60);
    H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoVisible});
    Tree->OnHeaderClick = [this](TVxHeader*, TColumnIndex C, TMouseButton B, TShiftState S, int32_t X, int32_t Y) {
      Log.push_back("click " + std::to_string(C) + Button(B) + (S.Contains(ssDouble) ? " double" : "") +
                    (S.Contains(ssShift) ? " shift" : "") + " @" + std::to_string(X) + "," + std::to_string(Y));
    };
    Tree->OnHeaderDblClick = [this](TVxHeader*, TColumnIndex C, TMouseButton B, TShiftState S, int32_t, int32_t) {
      Log.push_back("dblclick " + std::to_string(C) + Button(B) + (S.Contains(ssDouble) ? " double" : ""));
    };
    // The position in the log is relative to the band, not to the client area. Client row -8
    // appears as 9 because the band begins 17 rows above the client area.
    Tree->OnHeaderMouseDown = [this](TVxHeader*, TMouseButton B, TShiftState, int32_t X, int32_t Y) {
      Log.push_back("down" + Button(B) + " @" + std::to_string(X) + "," + std::to_string(Y));
    };
    Tree->OnHeaderMouseUp = [this](TVxHeader*, TMouseButton B, TShiftState, int32_t, int32_t) {
      Log.push_back("up" + Button(B));
    };
    Tree->OnHeaderDragged = [this](TVxHeader*, TColumnIndex C, int32_t Old) {
      Log.push_back("dragged " + std::to_string(C) + " from " + std::to_string(Old));
    };
    Tree->OnHeaderDraggedOut = [this](TVxHeader*, TColumnIndex C, const TPoint&) {
      Log.push_back("dragged out " + std::to_string(C));
    };
  }
  static std::string Button(TMouseButton B) { return B == mbLeft ? " left" : B == mbRight ? " right" : " middle"; }
  // A screen point given in client coordinates (the band lies at -17 .. -1).
  LPARAM ScreenAt(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    return MAKELPARAM(P.x, P.y);
  }
  // Row -8 travels as 0xFFF8 and is read back as a signed 16-bit number.
  static LPARAM Client(int X, int Y) { return MAKELPARAM(static_cast<uint16_t>(X), static_cast<uint16_t>(Y)); }
  // Moves the real cursor. WM_SETCURSOR and WM_TIMER carry no position, so for these messages the
  // test has to put the cursor where it wants it to be found.
  void MoveCursorTo(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    SetCursorPos(P.x, P.y);
  }
  std::vector<std::string> Log;
};

TEST_F(HeaderBand, SplitCursorOverAResizeZoneOnly) {
  struct {
    const char* Name;
    int X;
    bool Split;
  } Cases[] = {
      {"2 left of the first edge", 58, true},
      {"4 right of the first edge", 64, true},
      {"3 left of the first edge", 57, false},
      {"5 right of the first edge", 65, false},
      {"on a caption", 90, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    MoveCursorTo(C.X, -8);
    ::SetCursor(nullptr);
    // The cursor was cleared just before, so a split cursor left by the previous row cannot make
    // this one pass.
    Tree->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Tree->GetHandle()), HTBORDER);
    EXPECT_EQ(GetCursor() == TVxHeader::HeaderSplitCursor(), C.Split);
  }
  // With a null handle the comparisons above would hold for a cursor that was never set.
  ASSERT_NE(TVxHeader::HeaderSplitCursor(), nullptr);
  EXPECT_EQ(::Screen->GetCursors(TVxHeader::crHeaderSplit), TVxHeader::HeaderSplitCursor());
  // The application may show its own cursor there.
  HCURSOR Own = LoadCursor(nullptr, IDC_HAND);
  Tree->OnGetHeaderCursor = [&](TVxHeader*, HCURSOR& Cursor) { Cursor = Own; };
  MoveCursorTo(90, -8);
  Tree->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Tree->GetHandle()), HTBORDER);
  EXPECT_EQ(GetCursor(), Own);
}

TEST_F(HeaderBand, HotColumnFollowsTheMouseAndGoesWhenItLeaves) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoHotTrack});
  std::vector<std::string> Moves;
  Tree->OnHeaderMouseMove = [&](TVxHeader*, TShiftState, int32_t X, int32_t Y) {
    Moves.push_back(std::to_string(X) + "," + std::to_string(Y));
  };
  MoveCursorTo(130, -8);
  // The point lies in column 2 (120 .. 180). Row -8 reaches the move event as 9.
  Tree->Perform(WM_NCMOUSEMOVE, HTBORDER, ScreenAt(130, -8));
  EXPECT_EQ(Cols()->GetHoverIndex(), 2);
  EXPECT_EQ(Moves, (std::vector<std::string>{"130,9"}));
  // Still in the band: the check of timer 3 keeps it.
  Tree->Perform(WM_TIMER, HeaderTimer, 0);
  EXPECT_EQ(Cols()->GetHoverIndex(), 2);
  // Out of the band (in the client area): nothing stays hot.
  MoveCursorTo(130, 40);
  // No mouse message reports that the cursor has left; the timer's check alone must notice it and
  // clear the hot column.
  Tree->Perform(WM_TIMER, HeaderTimer, 0);
  EXPECT_EQ(Cols()->GetHoverIndex(), NoColumn);
}

TEST_F(HeaderBand, ButtonsFireTheirEventsInOrder) {
  // Without hoDrag a press only marks the column; the click comes with the release.
  H()->SetOptions(H()->GetOptions() - TVxHeaderOptions{hoDrag});
  struct {
    const char* Name;
    UINT Down, Up;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"left", WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, {"down left @70,9", "click 1 left @70,9", "up left"}},
      {"right", WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, {"down right @70,9", "click 1 right @70,9", "up right"}},
      {"middle", WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, {"down middle @70,9", "click 1 middle @70,9", "up middle"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Log.clear();
    Tree->Perform(C.Down, HTBORDER, ScreenAt(70, -8));
    Tree->Perform(C.Up, HTBORDER, ScreenAt(70, -8));
    EXPECT_EQ(Log, C.Expected);
    // The pressed column is forgotten on release, while the clicked column stays readable
    // afterwards.
    EXPECT_EQ(Cols()->GetDownIndex(), NoColumn);
    EXPECT_EQ(Cols()->GetClickIndex(), 1);
  }
}

TEST_F(HeaderBand, ShiftStateReachesHeaderEvents) {
  BYTE Keys[256] = {};
  // In non-client mouse messages wParam holds the hit-test code and not the key flags, so the
  // Shift state has to come from the keyboard state. The high bit, 0x80, marks a key as down.
  Keys[VK_SHIFT] = 0x80;
  SetKeyboardState(Keys);
  Tree->Perform(WM_NCRBUTTONUP, HTBORDER, ScreenAt(10, -8));
  // Shift is released before the check so that the tests that follow do not start with the key
  // held down.
  Keys[VK_SHIFT] = 0;
  SetKeyboardState(Keys);
  EXPECT_EQ(Log, (std::vector<std::string>{"click 0 right shift @10,9", "up right"}));
}

TEST_F(HeaderBand, DoubleClickOnACaptionFiresDblClick) {
  Tree->Perform(WM_NCLBUTTONDBLCLK, HTBORDER, ScreenAt(130, -8));
  // One double-click message gives two events, first a click with ssDouble and then the double
  // click. No press is logged.
  EXPECT_EQ(Log, (std::vector<std::string>{"click 2 left double @130,9", "dblclick 2 left double"}));
}

TEST_F(HeaderBand, DoubleClickOnAnEdgeFitsTheColumnToItsWidestCell) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoDblClickResize});
  PVxNode N = Add(nullptr, u"x");
  Texts[{N, 0}] = u"A rather long text in the first column";
  // Measured before the double click and required to exceed 60, so the fit is bound to change the
  // width visibly.
  const int32_t Widest = Tree->WidestCellInColumn(0);
  ASSERT_GT(Widest, 60);
  Tree->Perform(WM_NCLBUTTONDBLCLK, HTBORDER, ScreenAt(61, -8));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), Widest);
  // The fit remembers the old width, and RevertWidth depends on it.
  EXPECT_EQ(Cols()->Items(0)->GetLastWidth(), 60);
  // Reverting goes back to the width before.
  Cols()->Items(0)->RevertWidth();
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
  // Without the option the same double click is a double click on the column.
  H()->SetOptions(H()->GetOptions() - TVxHeaderOptions{hoDblClickResize});
  // After the revert the edge is back at 60, so x = 61 hits the same zone as before and the
  // missing option is the one difference.
  Tree->Perform(WM_NCLBUTTONDBLCLK, HTBORDER, ScreenAt(61, -8));
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
}

// Presses the caption of column 0 and drags it to X (client coordinates, in the band).
struct TColumnDrag {
  HeaderBand* T;
  // The press is a non-client message in screen coordinates, while Move and Release send client
  // messages, as they arrive once the mouse is captured. A drag needs the calls in the order
  // Press, Move, Release.
  void Press(int X) { T->Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, T->ScreenAt(X, -8)); }
  void Move(int X, int Y = -8) { T->Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, HeaderBand::Client(X, Y)); }
  void Release(int X, int Y = -8) { T->Tree->Perform(WM_LBUTTONUP, 0, HeaderBand::Client(X, Y)); }
};

TEST_F(HeaderBand, DraggingACaptionReordersTheColumns) {
  struct {
    const char* Name;
    int DropX;
    std::vector<TColumnIndex> Positions;
    std::string Event;
  } Cases[] = {
      {"right half of the last column", 160, {1, 2, 0}, "dragged 0 from 0"},
      {"left half of the last column", 125, {1, 0, 2}, "dragged 0 from 0"},
      {"left half of the middle column", 65, {0, 1, 2}, "dragged 0 from 0"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // An earlier row leaves the columns reordered, so the original order is restored before the
    // next drag.
    for (TColumnIndex I = 0; I < 3; ++I) Cols()->Items(I)->SetPosition(static_cast<TColumnPosition>(I));
    Log.clear();
    TColumnDrag D{this};
    D.Press(20);
    D.Move(C.DropX);
    EXPECT_TRUE(H()->IsDraggingColumn());
    EXPECT_EQ(Cols()->GetDragIndex(), 0);
    // Starting a drag takes the pressed mark away, which is why the log below has no click between
    // press and release.
    EXPECT_EQ(Cols()->GetDownIndex(), NoColumn);
    D.Release(C.DropX);
    EXPECT_FALSE(H()->HasPendingOperation());
    // The half of the target under the mouse decides. Column 2 spans 120 .. 180 with its middle at
    // 150: 160 drops behind it, giving {1, 2, 0}, and 125 in front of it, giving {1, 0, 2}. At 65
    // column 0 lands in front of column 1, where it already was; the event is fired even so.
    EXPECT_EQ(Cols()->PositionArray(), C.Positions);
    EXPECT_EQ(Log, (std::vector<std::string>{"down left @20,9", C.Event, "up left"}));
  }
}

TEST_F(HeaderBand, ColumnDragEndsWithoutMovingWhenCancelledOrDroppedOutside) {
  TColumnDrag D{this};
  // Released outside the tree's window: dragged out.
  D.Press(20);
  D.Move(160);
  EXPECT_EQ(Cols()->GetDropTarget(), 2);
  // x = 160 is right of the middle of column 2, so the mark stands behind that column.
  EXPECT_FALSE(Cols()->GetDropBefore());
  // Row 400 is far below the band. The drop target found earlier must not be used then, and the
  // order stays.
  D.Release(160, 400);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
  EXPECT_EQ(Log, (std::vector<std::string>{"down left @20,9", "dragged out 0", "up left"}));
  // Escape ends it.
  Log.clear();
  D.Press(20);
  D.Move(160);
  Tree->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(H()->HasPendingOperation());
  EXPECT_EQ(Cols()->GetDropTarget(), NoColumn);
  // The button is still down when Escape ends the drag. The release that follows must not drop the
  // column after all.
  D.Release(160);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
  // So does losing the focus.
  D.Press(20);
  D.Move(160);
  Tree->Perform(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(H()->HasPendingOperation());
  D.Release(160);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
  // The application may refuse the drag: the press stays a click.
  Log.clear();
  Tree->OnHeaderDragging = [](TVxHeader*, TColumnIndex, bool& Allowed) { Allowed = false; };
  D.Press(20);
  // The mouse goes far enough for a drag, but the handler has refused it. The release at 20 over
  // the pressed column then gives an ordinary click.
  D.Move(160);
  EXPECT_FALSE(H()->IsDraggingColumn());
  D.Release(20);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
  EXPECT_EQ(Log, (std::vector<std::string>{"down left @20,9", "click 0 left @20,9", "up left"}));
}

TEST_F(HeaderBand, SmallMoveDoesNotStartADrag) {
  TColumnDrag D{this};
  D.Press(20);
  // One pixel is below the distance that starts a drag. The column stays pressed, and the click
  // reports the release point 21, not the press point 20.
  D.Move(21);
  EXPECT_FALSE(H()->IsDraggingColumn());
  EXPECT_EQ(Cols()->GetDownIndex(), 0);
  D.Release(21);
  EXPECT_EQ(Log, (std::vector<std::string>{"down left @20,9", "click 0 left @21,9", "up left"}));
}

}  // namespace

namespace {

using HeaderLayout = Header;

TEST_F(HeaderLayout, FitAutoSizeColumnNeverResizesAColumnLeftOfTheOneResized) {
  AddColumns(3);
  H()->SetAutoSizeIndex(0);
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoAutoResize});
  // The band is 300 wide and the other two columns take 50 each, which leaves 300 - 50 - 50 = 200
  // for the auto-size column.
  ASSERT_EQ(Cols()->Items(0)->GetWidth(), 200);
  // Widening column 1 takes the width from column 2, right of it.
  Cols()->Items(1)->SetWidth(80);
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 200);
  EXPECT_EQ(Cols()->Items(2)->GetWidth(), 20);
  // A new column refits the auto-size column.
  Cols()->AddColumn();
  // The new column arrives with a width of 50, so column 0 shrinks from 200 to 150 and the band is
  // filled exactly again.
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 300 - 80 - 20 - 50);
}

TEST_F(HeaderLayout, MovingInTheCollectionKeepsDisplayPositions) {
  AddColumns(3);
  // Changing the index renumbers the columns, so the position array has to be rewritten to the new
  // indexes. {0, 1, 2} becomes {2, 0, 1}, which still shows C0, C1, C2.
  Cols()->Items(0)->SetIndex(2);
  // Collection order C1, C2, C0; on screen still C0, C1, C2.
  EXPECT_EQ(Cols()->Items(2)->GetText(), u"C0");
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{2, 0, 1}));
  EXPECT_EQ(Cols()->Items(2)->GetPosition(), 0u);
  // Index 0 now means C1, which is displayed behind C0 and so starts at 50.
  EXPECT_EQ(Cols()->Items(0)->GetLeft(), 50);
  Cols()->Items(2)->SetIndex(0);
  EXPECT_EQ(Cols()->PositionArray(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(HeaderLayout, SpringColumnsShareWidthChangesOfTheBand) {
  AddColumns(3);
  for (TColumnIndex I : {0, 2})
    Cols()->Items(I)->SetOptions(Cols()->Items(I)->GetOptions() + TVxColumnOptions{coAutoSpring});
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoVisible, hoAutoSpring});
  H()->DistributeSpring();  // the band's width is known from here on
  struct {
    const char* Name;
    int TreeWidth;
    int32_t W0, W1, W2;
  } Steps[] = {
      {"3 pixels wider: 1 each, half a pixel owed", 303, 51, 50, 51},
      {"1 more: the halves make a pixel each", 304, 52, 50, 52},
      {"4 narrower", 300, 50, 50, 50},
  };
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Name);
    // The steps build on each other and must run in this order. Three pixels for two columns are
    // 1.5 each: one is applied and a half carried over. The next pixel adds another half, so both
    // grow to 52. Four pixels less take two from each.
    Tree->SetBounds(0, 0, S.TreeWidth, 200);
    EXPECT_EQ(Cols()->Items(0)->GetWidth(), S.W0);
    EXPECT_EQ(Cols()->Items(1)->GetWidth(), S.W1);
    EXPECT_EQ(Cols()->Items(2)->GetWidth(), S.W2);
  }
}

TEST_F(HeaderLayout, ColumnsFollowTheTreesBiDiModeWhileParentBiDiMode) {
  AddColumns(2);
  Cols()->Items(1)->SetBiDiMode(bdRightToLeftReadingOnly);  // its own mode: no longer follows
  ASSERT_FALSE(Cols()->Items(1)->GetOptions().Contains(coParentBidiMode));
  // Column 0 takes over the tree's mode, while column 1 lost coParentBidiMode when its own mode
  // was set and keeps that mode.
  Tree->SetBiDiModeOverride(bdRightToLeft);
  EXPECT_EQ(Cols()->Items(0)->GetBiDiMode(), bdRightToLeft);
  EXPECT_EQ(Cols()->Items(1)->GetBiDiMode(), bdRightToLeftReadingOnly);
  // A column added later starts with the tree's current mode, not with a fixed default.
  EXPECT_EQ(Cols()->AddColumn()->GetBiDiMode(), bdRightToLeft);
}

TEST_F(HeaderLayout, ColumnsFollowTheTreesColorWhileParentColor) {
  AddColumns(2);
  Cols()->Items(1)->SetColor(clYellow);  // its own colour: no longer follows
  Tree->SetColor(clAqua);
  EXPECT_EQ(Cols()->Items(0)->GetColor(), clAqua);
  EXPECT_EQ(Cols()->Items(1)->GetColor(), clYellow);
}

TEST_F(HeaderLayout, ParentFontFollowsTheTreesFont) {
  Tree->GetFont()->SetName("Courier New");
  EXPECT_NE(H()->GetFont()->GetName(), "Courier New");
  // Switching the option on takes over the tree's font at once, without waiting for its next
  // change.
  H()->SetParentFont(true);
  EXPECT_EQ(H()->GetFont()->GetName(), "Courier New");
  // The tree's font is changed in place, so the header has to notice changes of the font object
  // itself.
  Tree->GetFont()->SetSize(17);
  EXPECT_EQ(H()->GetFont()->GetSize(), 17);
  // A font of its own ends following.
  TFont Own;
  Own.SetSize(9);
  H()->SetFont(&Own);
  EXPECT_FALSE(H()->GetParentFont());
  Tree->GetFont()->SetSize(20);
  EXPECT_EQ(H()->GetFont()->GetSize(), 9);
}

// Positions inside a 100 x 40 cell at (10, 5) with 16 x 16 images.
TEST_F(HeaderLayout, CellLayoutPlacesImageSortGlyphAndCaption) {
  TCustomImageList Images(16, 16);
  H()->SetImages(&Images);
  AddColumns(1);
  TVxTreeColumn* C = Cols()->Items(0);
  TBitmap B;
  B.SetSize(10, 10);
  // The text is measured with the header's font on the same device context that LayoutCell gets
  // below; with another font the expected numbers would not fit.
  B.GetCanvas()->GetFont()->Assign(H()->GetFont());
  B.GetCanvas()->TextWidth("");
  HDC DC = B.GetCanvas()->GetHandle();
  SIZE S{0, 0};
  GetTextExtentPoint32W(DC, u"C0", 2, &S);
  // The layout counts the caption as two pixels wider than its measured extent. The image right of
  // the caption therefore stands at 14 + TW + 4.
  const int32_t TW = S.cx + 2, TH = S.cy;
  // Margin and spacing are 4, and the glyph is laid out 16 wide like the image. The image is at 10
  // + 4 = 14, a glyph behind it at 14 + 16 + 4 = 34, and at the right the image is at 110 - 4 - 16
  // = 90. A lone glyph is centred at 10 + (100 - 16) / 2 = 52, and rows are centred at 5 + (40 -
  // 16) / 2 = 17.
  const TRect Cell{10, 5, 110, 45};
  struct {
    const char* Name;
    bool Text, Image, Glyph;
    TAlignment Align;
    TVxHeaderColumnLayout Layout;
    TBiDiMode BiDi;
    TPoint ImagePos, GlyphPos;
    int32_t CaptionLeft, CaptionTop;  // -1: not checked
  } Cases[] = {
      {"sort glyph alone is centred",
       false,
       false,
       true,
       taLeftJustify,
       blGlyphLeft,
       bdLeftToRight,
       {0, 0},
       {52, 17},
       -1,
       -1},
      {"image alone at the margin",
       false,
       true,
       false,
       taLeftJustify,
       blGlyphLeft,
       bdLeftToRight,
       {14, 17},
       {0, 0},
       -1,
       -1},
      {"image then glyph", false, true, true, taLeftJustify, blGlyphLeft, bdLeftToRight, {14, 17}, {34, 17}, -1, -1},
      {"image right-aligned", false, true, false, taRightJustify, blGlyphLeft, bdLeftToRight, {90, 17}, {0, 0}, -1, -1},
      {"right-to-left mirrors: glyph left of the image",
       false,
       true,
       true,
       taLeftJustify,
       blGlyphLeft,
       bdRightToLeft,
       {90, 17},
       {70, 17},
       -1,
       -1},
      {"image left of the caption",
       true,
       true,
       false,
       taLeftJustify,
       blGlyphLeft,
       bdLeftToRight,
       {14, 17},
       {0, 0},
       34,
       5 + (40 - TH) / 2},
      {"image right of the caption",
       true,
       true,
       false,
       taLeftJustify,
       blGlyphRight,
       bdLeftToRight,
       {14 + TW + 4, 17},
       {0, 0},
       14,
       -1},
      {"image above the caption",
       true,
       true,
       false,
       taLeftJustify,
       blGlyphTop,
       bdLeftToRight,
       {std::max(14, 10 + 42), 5 + (40 - (16 + 4 + TH)) / 2},
       {0, 0},
       14,
       5 + (40 - (16 + 4 + TH)) / 2 + 20},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    C->SetText(K.Text ? u"C0" : u"");
    C->SetAlignment(K.Align);
    C->SetLayout(K.Layout);
    C->SetBiDiMode(K.BiDi);
    TPoint ImagePos{0, 0}, GlyphPos{0, 0};
    TRect Caption{0, 0, 0, 0};
    C->LayoutCell(DC, Cell, K.Image, K.Glyph, ImagePos, GlyphPos, Caption);
    // A position is compared just when its element was asked for; the {0, 0} entries in the other
    // rows are fillers.
    if (K.Image) {
      EXPECT_EQ(ImagePos.x, K.ImagePos.x);
      EXPECT_EQ(ImagePos.y, K.ImagePos.y);
    }
    if (K.Glyph) {
      EXPECT_EQ(GlyphPos.x, K.GlyphPos.x);
      EXPECT_EQ(GlyphPos.y, K.GlyphPos.y);
    }
    if (K.CaptionLeft >= 0) EXPECT_EQ(Caption.left, K.CaptionLeft);
    if (K.CaptionTop >= 0) EXPECT_EQ(Caption.top, K.CaptionTop);
  }
  // The image list is a local variable and dies before the tree, so the header must let go of it
  // first.
  H()->SetImages(nullptr);
}

}  // namespace

namespace {

// The band painted into a bitmap as the window shows it (300 x 17, columns of 60).
class HeaderPainting : public HeaderBand {
 public:
  // Draws straight into a bitmap with no scroll offset, so the result does not depend on whether
  // the window is covered on the screen. The caller owns the bitmap.
  std::unique_ptr<TBitmap> Paint() {
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf32bit);
    B->SetSize(300, 17);
    H()->PaintHeader(B->GetCanvas()->GetHandle(), TRect{0, 0, 300, 17}, 0);
    return B;
  }
  // Moves the real cursor as well as sending the message, because the timer check of the hot
  // column goes by the cursor.
  void Hover(int X) {
    MoveCursorTo(X, -8);
    Tree->Perform(WM_NCMOUSEMOVE, HTBORDER, ScreenAt(X, -8));
  }
  // Smoothed text seldom shows the exact red, so pixels count by range: strong red with weak green
  // and blue.
  static int Reddish(TBitmap& B, const TRect& R) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) {
        const COLORREF P = Px(B, X, Y);
        if (GetRValue(P) > 150 && GetGValue(P) < 100 && GetBValue(P) < 100) ++N;
      }
    return N;
  }
};

TEST_F(HeaderPainting, XPCellsShowNormalHotAndPressedStates) {
  H()->SetStyle(hsXPStyle);
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoHotTrack});
  Hover(90);                                                     // column 1 hot
  // Pressing column 2 leaves column 1 hot, so one bitmap shows the three states side by side. The
  // sampled points keep away from the captions.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(150, -8));  // column 2 pressed
  auto B = Paint();
  struct {
    const char* Name;
    int X, Y;
    COLORREF Color;
  } Pixels[] = {
      {"normal fill", 30, 3, RGB(235, 234, 219)},
      {"normal shade, last row", 30, 16, RGB(203, 199, 184)},
      {"normal shade, first row", 30, 14, RGB(224, 222, 207)},
      {"divider, dark line", 58, 8, RGB(199, 197, 178)},
      {"divider, light line", 59, 8, RGB(255, 255, 255)},
      {"hot fill", 90, 3, RGB(250, 248, 243)},
      {"hot underline", 90, 15, GetSysColor(COLOR_BTNSHADOW)},
      {"pressed fill", 170, 8, RGB(222, 223, 216)},
      {"pressed outer line", 120, 8, RGB(165, 165, 151)},
      {"pressed second line", 121, 8, RGB(193, 194, 184)},
      {"band right of the columns", 250, 3, RGB(235, 234, 219)},
  };
  for (const auto& P : Pixels) {
    SCOPED_TRACE(P.Name);
    EXPECT_EQ(Px(*B, P.X, P.Y), P.Color);
  }
  // Ends the press that was left open for the painting.
  Tree->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
}

// The edges of column 1 (60 .. 120) by style and state, as the system's edge drawing
// colours them: the left edge shows the top-left colour of the outer layer drawn, the
// right edge (the divider) the bottom-right one.
TEST_F(HeaderPainting, EdgesFollowTheStyleAndState) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoHotTrack});
  enum TState { Normal, Hot, Pressed };
  struct {
    const char* Name;
    TVxHeaderStyle Style;
    TState State;
    COLORREF Left, Right;
  } Cases[] = {
      {"thick, normal", hsThickButtons, Normal, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW)},
      {"thick, pressed: flat", hsThickButtons, Pressed, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW)},
      {"flat, normal", hsFlatButtons, Normal, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)},
      {"flat, pressed: sunken", hsFlatButtons, Pressed, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"plates, normal: soft", hsPlates, Normal, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW)},
      {"plates, hot", hsPlates, Hot, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)},
      {"plates, pressed: sunken", hsPlates, Pressed, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    H()->SetStyle(C.Style);
    MoveCursorTo(250, 40);
    // A hot column from an earlier row would change the colours, so the cursor leaves the band and
    // the timer check clears the mark first.
    Tree->Perform(WM_TIMER, HeaderTimer, 0);  // nothing hot
    if (C.State == Hot) Hover(90);
    if (C.State == Pressed) Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(90, -8));
    auto B = Paint();
    // The picture has been taken by now. Escape ends a pending press, and the release outside the
    // band completes the mouse sequence before the next row.
    Tree->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    Tree->Perform(WM_LBUTTONUP, 0, Client(250, 40));
    // Column 1 covers 60 .. 120, so 60 is its first pixel column and 119 its last.
    EXPECT_EQ(Px(*B, 60, 8), C.Left);
    EXPECT_EQ(Px(*B, 119, 8), C.Right);
  }
}

TEST_F(HeaderPainting, ButtonCellsShowPressedAndHotCaption) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoHotTrack});
  // A red hot colour lets the test tell a hot caption from a normal one by counting reddish
  // pixels.
  Tree->GetColors()->SetIndexedColor(TVxColors::HeaderHotColorIndex, clRed);
  auto Normal = Paint();
  EXPECT_EQ(Px(*Normal, 60, 8), RGBOf(clBtnHighlight));  // raised edge of column 1
  EXPECT_EQ(Reddish(*Normal, TRect{62, 2, 118, 15}), 0);
  Hover(90);
  auto Hot = Paint();
  EXPECT_GT(Reddish(*Hot, TRect{62, 2, 118, 15}), 5);
  EXPECT_EQ(Reddish(*Hot, TRect{2, 2, 58, 15}), 0);
  // Pressed: a flat frame, and the content moves one pixel right and down.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(90, -8));
  auto Pressed = Paint();
  EXPECT_EQ(Px(*Pressed, 60, 8), RGBOf(clBtnShadow));
  Tree->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(HeaderPainting, DropMarkImageAndSortGlyph) {
  // Sort glyph: only on the sort column, right of its caption.
  const TRect GlyphArea{30, 2, 58, 15};
  auto Before = Paint();
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoShowSortGlyphs});
  H()->SetSortColumn(0);
  auto Sorted = Paint();
  EXPECT_EQ(Count(*Before, GlyphArea, clBtnShadow), 0);
  EXPECT_GT(Count(*Sorted, GlyphArea, clBtnShadow), 10);
  // Column images with hoShowImages.
  TCustomImageList Images(16, 16);
  TBitmap Red;
  Red.SetSize(16, 16);
  Red.GetCanvas()->GetBrush()->SetColor(clRed);
  Red.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  Images.Add(&Red, nullptr);
  H()->SetImages(&Images);
  Cols()->Items(2)->SetImageIndex(0);
  // An image list and an image index are not enough; without hoShowImages nothing is drawn.
  EXPECT_EQ(Count(*Paint(), TRect{120, 0, 180, 17}, clRed), 0);
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoShowImages});
  // The image starts at 120 + 4 and has 256 pixels. The bound of 100 leaves room for the part that
  // a band of 17 rows may hide.
  EXPECT_GT(Count(*Paint(), TRect{124, 0, 142, 17}, clRed), 100);
  H()->SetImages(nullptr);
  // The drop mark at the left edge of the target while a caption is dragged onto its
  // left half.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(20, -8));
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, Client(125, -8));
  ASSERT_EQ(Cols()->GetDropTarget(), 2);
  auto Dragging = Paint();
  EXPECT_EQ(Px(*Dragging, 124, 8), RGBOf(clBtnShadow));
  Tree->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  // Checking the same pixel once more shows that its colour came from the mark and not from the
  // cell's own edge.
  EXPECT_NE(Px(*Paint(), 124, 8), RGBOf(clBtnShadow));
}

TEST_F(HeaderPainting, OwnerDrawGetsTheRealStates) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoOwnerDraw, hoHotTrack});
  // The event needs hoOwnerDraw in the header and this style on the column. Columns 0 and 2 lack
  // the style and must not turn up in the log.
  Cols()->Items(1)->SetStyle(vsOwnerDraw);
  std::vector<std::string> Calls;
  Tree->OnHeaderDraw = [&](TVxHeader*, TCanvas* C, TVxTreeColumn* Col, const TRect& R, bool Hot, bool Pressed,
                           TVxDropMarkMode Mark) {
    Calls.push_back(std::to_string(Col->GetIndex()) + (Hot ? " hot" : "") + (Pressed ? " pressed" : "") +
                    (Mark == dmkBefore  ? " before"
                     : Mark == dmkAfter ? " after"
                                        : "") +
                    " " + std::to_string(R.left) + ".." + std::to_string(R.right));
    C->GetBrush()->SetColor(clLime);
    C->FillRect(R);
  };
  Hover(90);
  auto B = Paint();
  EXPECT_EQ(Px(*B, 90, 8), RGBOf(clLime));
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(90, -8));
  Paint();
  Tree->Perform(WM_LBUTTONUP, 0, Client(90, -8));
  // A caption dragged onto the right half of column 1.
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(20, -8));
  // The new drop mark is painted at once (the drag picture reads what lies under it),
  // and again by the paint below.
  Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, Client(100, -8));
  Paint();
  Tree->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  // The first two entries come from the two explicit paints, the last two from the drag. x = 100
  // is right of the middle of column 1 at 90, hence "after". An additional synchronous paint would
  // add an entry and break the comparison.
  EXPECT_EQ(Calls,
            (std::vector<std::string>{"1 hot 60..120", "1 hot pressed 60..120", "1 after 60..120", "1 after 60..120"}));
}

TEST_F(HeaderPainting, RightToLeftBandMakesRoomForTheScrollBarAtTheLeft) {
  Tree->SetBiDiModeOverride(bdRightToLeft);
  Tree->HandleNeeded();
  const int32_t Bar = GetSystemMetrics(SM_CXVSCROLL);
  auto Few = Paint();
  EXPECT_EQ(Px(*Few, 0, 8), RGBOf(clBtnHighlight));  // column 0's raised left edge
  for (int I = 0; I < 40; ++I) Add(nullptr, u"row");
  // The rows must really overflow the client area, or there is no scroll bar to make room for.
  ASSERT_GT(Tree->GetRangeY(), Tree->GetClientHeight());
  auto Many = Paint();
  EXPECT_NE(Px(*Many, 0, 8), RGBOf(clBtnHighlight));
  // The columns are shifted right by the scroll bar's width, so the raised edge formerly at 0 is
  // now found at Bar.
  EXPECT_EQ(Px(*Many, Bar, 8), RGBOf(clBtnHighlight));
}

TEST_F(HeaderPainting, LongCaptionIsShortenedToItsBounds) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(200, 17);
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  B.GetCanvas()->FillRect(TRect{0, 0, 200, 17});
  B.GetCanvas()->GetFont()->Assign(H()->GetFont());
  B.GetCanvas()->TextWidth("");
  // The caption is drawn on white into a rectangle 60 wide. Dark pixels must appear inside it and
  // none beyond, so the text has to be cut to its bounds.
  Cols()->DrawCaption(B.GetCanvas()->GetHandle(), u"A caption much wider than its cell", TRect{0, 0, 60, 17}, true,
                      false, DT_NOPREFIX);
  EXPECT_GT(Dark(B, TRect{0, 0, 60, 17}), 10);
  EXPECT_EQ(Dark(B, TRect{60, 0, 200, 17}), 0);
}

TEST_F(HeaderPainting, BandIsRepaintedWhenItsFontChanges) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoOwnerDraw});
  Cols()->Items(0)->SetStyle(vsOwnerDraw);
  int Paints = 0;
  Tree->OnHeaderDraw = [&](TVxHeader*, TCanvas*, TVxTreeColumn*, const TRect&, bool, bool, TVxDropMarkMode) {
    ++Paints;
  };
  // The first pump works off paints still waiting from the setup. The second must then count none,
  // which ties a later paint to the change made in between.
  klv::classlib::testutil::Pump();
  Paints = 0;
  klv::classlib::testutil::Pump();
  ASSERT_EQ(Paints, 0);
  // The size is set on the font object itself and not through SetFont, so the header has to react
  // to the font's own change.
  H()->GetFont()->SetSize(H()->GetFont()->GetSize() + 3);
  klv::classlib::testutil::Pump();
  EXPECT_GE(Paints, 1);
  // So is a cell whose state changes: here the hot column.
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoHotTrack});
  klv::classlib::testutil::Pump();
  // Switching on hot tracking may itself cause a paint; the count is reset after it has been
  // handled, so it measures the hover alone.
  Paints = 0;
  Hover(20);
  klv::classlib::testutil::Pump();
  EXPECT_GE(Paints, 1);
}

TEST_F(HeaderPainting, AdvancedDrawingPaintsTheClaimedElements) {
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoOwnerDraw});
  std::vector<std::string> Calls;
  // A null Column means the band as a whole. For columns 1 and 2 Elements is left as it came, so
  // they are painted as usual and do not reach the drawing event.
  Tree->OnHeaderDrawQueryElements = [](TVxHeader*, THeaderPaintInfo& PI, uint32_t& Elements) {
    if (!PI.Column)
      Elements = peBackground;
    else if (PI.Column->GetIndex() == 0)
      Elements = peText;
  };
  Tree->OnAdvancedHeaderDraw = [&](TVxHeader*, THeaderPaintInfo& PI, uint32_t Elements) {
    Calls.push_back((PI.Column ? std::to_string(PI.Column->GetIndex()) : std::string("band")) + " " +
                    std::to_string(Elements));
    if (!PI.Column) {
      PI.Canvas->GetBrush()->SetColor(clAqua);
      PI.Canvas->FillRect(PI.CellRect);
    }
  };
  auto B = Paint();
  EXPECT_EQ(Calls, (std::vector<std::string>{"band " + std::to_string(peBackground), "0 " + std::to_string(peText)}));
  EXPECT_EQ(Px(*B, 250, 8), RGBOf(clAqua));
  // The handler claimed the text of column 0 but draws nothing for it, so the cell stays without a
  // caption. Column 1 shows that unclaimed captions are still painted.
  EXPECT_EQ(Dark(*B, TRect{2, 2, 58, 15}), 0);  // column 0's caption left to the event
  EXPECT_GT(Dark(*B, TRect{62, 2, 118, 15}), 5);
}

}  // namespace

namespace {

TEST_F(HeaderBand, RightClickShowsTheHeadersPopupMenu) {
  TOwned<TPopupMenu> Menu(new TPopupMenu(nullptr));
  int Shown = 0;
  Menu->OnPopup = [&](TObject*) { ++Shown; };
  H()->SetPopupMenu(Menu.get());
  H()->SetOptions(H()->GetOptions() + TVxHeaderOptions{hoHotTrack});
  MoveCursorTo(90, -8);
  Tree->Perform(WM_NCMOUSEMOVE, HTBORDER, ScreenAt(90, -8));
  ASSERT_EQ(Cols()->GetHoverIndex(), 1);
  Tree->Perform(WM_NCRBUTTONUP, HTBORDER, ScreenAt(90, -8));
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Menu->GetPopupComponent(), Tree);
  // Opening the menu clears the hot column, which would otherwise stay marked while the mouse is
  // busy in the menu.
  EXPECT_EQ(Cols()->GetHoverIndex(), NoColumn);
  EXPECT_EQ(Log, (std::vector<std::string>{"click 1 right @90,9", "up right"}));
  // Below the band the tree's own menu handling applies.
  Tree->Perform(WM_NCRBUTTONUP, HTBORDER, ScreenAt(90, 40));
  EXPECT_EQ(Shown, 1);
  // The menu is owned by this test and goes away before the tree, so the header must not keep it.
  H()->SetPopupMenu(nullptr);
}

TEST_F(HeaderBand, MovesOverTheBandReachTheHintSystemWithShowHint) {
  // The hint has a short and a long part, split by the bar. The application's hint receives the
  // long one.
  Tree->SetHint("Columns|Drag a caption to reorder the columns");
  struct {
    const char* Name;
    bool ShowHint;
    std::string Hint;
  } Cases[] = {
      {"without hoShowHint", false, ""},
      {"with hoShowHint", true, "Drag a caption to reorder the columns"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMessage None{WM_MOUSEMOVE, 0, 0, 0};
    Application->HintMouseMessage(nullptr, None);
    TVxHeaderOptions O = H()->GetOptions();
    if (C.ShowHint)
      O.Include(hoShowHint);
    else
      O.Exclude(hoShowHint);
    H()->SetOptions(O);
    Tree->Perform(WM_NCMOUSEMOVE, HTBORDER, ScreenAt(90, -8));
    EXPECT_EQ(Application->GetHint(), C.Hint);
  }
  // The application object outlives the test, so the hint is cancelled for the tests that follow.
  Application->CancelHint();
}

TEST_F(HeaderBand, HidingAColumnUpdatesTheHorizontalRange) {
  for (TColumnIndex I = 0; I < 3; ++I) Cols()->Items(I)->SetWidth(200);
  const int64_t Wide = Tree->GetRangeX();
  ASSERT_GE(Wide, 600);
  Cols()->Items(1)->SetOptions(Cols()->Items(1)->GetOptions() - TVxColumnOptions{coVisible});
  // The range is brought up to date at once: hiding a column of 200 takes exactly 200 off.
  EXPECT_EQ(Tree->GetRangeX(), Wide - 200);
}

TEST_F(HeaderBand, WidthsChangedInAnUpdateReachTheRangeWhenItEnds) {
  const int64_t Before = Tree->GetRangeX();
  Cols()->BeginUpdate();
  for (TColumnIndex I = 0; I < 3; ++I) Cols()->Items(I)->SetWidth(200);
  // Unlike a position change, a width set inside an update is kept. Just the range waits, and
  // EndUpdate brings it to 3 x 200 = 600.
  EXPECT_EQ(Tree->GetRangeX(), Before);
  Cols()->EndUpdate();
  EXPECT_EQ(Tree->GetRangeX(), 600);
}

TEST_F(HeaderBand, CursorStaysWhileAHeaderOperationRuns) {
  Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(61, -8));  // a resize starts
  HCURSOR Asked = nullptr;
  Tree->OnGetHeaderCursor = [&](TVxHeader*, HCURSOR& Cursor) { Asked = Cursor; };
  MoveCursorTo(90, 40);
  // The result 1 tells Windows that the message was handled, so the cursor is left alone even over
  // the client area. The application's event must not be asked during the resize, hence Asked
  // stays null.
  EXPECT_EQ(Tree->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Tree->GetHandle()), HTCLIENT), 1);
  EXPECT_EQ(Asked, nullptr);
  Tree->Perform(WM_LBUTTONUP, 0, Client(90, 40));
}

TEST_F(HeaderBand, AutoFitColumnsAnimatedFitsEachResizableColumn) {
  PVxNode N = Add(nullptr, u"x");
  Texts[{N, 0}] = u"A rather long text in the first column";
  Texts[{N, 2}] = u"Another long text, in the last column";
  Cols()->Items(1)->SetOptions(Cols()->Items(1)->GetOptions() - TVxColumnOptions{coResizable});
  const int32_t W0 = Tree->WidestCellInColumn(0), W2 = Tree->WidestCellInColumn(2);
  ASSERT_GT(W0, 60);
  // Although animated, the fit has finished when the call returns, so the widths can be checked
  // directly. Column 1 has no coResizable and keeps its 60.
  H()->AutoFitColumns(true);
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), W0);
  EXPECT_EQ(Cols()->Items(1)->GetWidth(), 60);
  EXPECT_EQ(Cols()->Items(2)->GetWidth(), W2);
  // Returns the columns to the widths they had before the fit.
  H()->RestoreColumns();
  EXPECT_EQ(Cols()->Items(0)->GetWidth(), 60);
  EXPECT_EQ(Cols()->Items(2)->GetWidth(), 60);
}

}  // namespace

namespace {

// The drag image's pixel as a COLORREF (the image holds 0xAARRGGBB).
COLORREF ImageRGB(const TVxDragImage& Image, int X, int Y) {
  // The image has red in the higher byte and blue in the lowest, while a COLORREF has them the
  // other way round, so the channels are taken apart and rebuilt. 0x00112233 becomes RGB(0x11,
  // 0x22, 0x33).
  const uint32_t P = Image.ImagePixel(X, Y);
  return RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF);
}
COLORREF Darkened(COLORREF C, int By) {
  // Stops at 0. Without the limit a channel of 30 lowered by 50 would wrap round to 236 in a byte.
  auto Channel = [By](int V) { return static_cast<BYTE>(std::max(V - By, 0)); };
  return RGB(Channel(GetRValue(C)), Channel(GetGValue(C)), Channel(GetBValue(C)));
}
// Dark pixels of the drag image (smoothed text is not of one exact colour).
int DarkImagePixels(const TVxDragImage& Image, const TRect& R) {
  int N = 0;
  for (int Y = R.top; Y < R.bottom; ++Y)
    for (int X = R.left; X < R.right; ++X) {
      const uint32_t P = Image.ImagePixel(X, Y);
      // The three channels must add up to less than 180, an average below 60 each.
      if (((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 3 * 60) ++N;
    }
  return N;
}

TEST_F(HeaderBand, DraggedCaptionShowsAPictureThatFollowsTheMouse) {
  struct {
    const char* Name;
    bool Restricted;
    int DY;  // how far the picture moves when the mouse goes 30 pixels down
  } Cases[] = {
      {"free", false, 30},
      {"hoRestrictDrag: horizontally only", true, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TVxHeaderOptions O = H()->GetOptions();
    if (C.Restricted)
      O.Include(hoRestrictDrag);
    else
      O.Exclude(hoRestrictDrag);
    H()->SetOptions(O);
    Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(80, -8));  // column 1, 20 into it
    Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, Client(150, -8));
    // The pointer is still used after the release below: the drag image object stays, while its
    // window goes.
    TVxDragImage* Picture = H()->GetDragImage();
    ASSERT_NE(Picture, nullptr);
    ASSERT_TRUE(Picture->IsShown());
    ASSERT_NE(Picture->GetWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Picture->GetWindow()));
    // The cell's picture: column 1's caption on the button face, darkened by 50.
    ASSERT_EQ(Picture->GetWidth(), 60);
    EXPECT_GT(DarkImagePixels(*Picture, TRect{2, 2, 58, 15}), 5);
    EXPECT_EQ(ImageRGB(*Picture, 40, 3), Darkened(RGBOf(clBtnFace), 50));
    // It keeps the offset to the mouse that the press had: 70 to the right.
    RECT R;
    GetWindowRect(Picture->GetWindow(), &R);
    const TPoint Cell = Tree->ClientToScreen(TPoint{60, -17});
    // The press was at 80 and the mouse is now at 150, so the picture stands 70 right of the
    // cell's place, with its left edge at client x 130.
    EXPECT_EQ(R.left, Cell.x + 70);
    EXPECT_EQ(R.top, Cell.y);
    // From row -8 to row 22 the mouse goes down by 30. The free picture follows; the restricted
    // one keeps its height.
    Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, Client(150, 22));
    GetWindowRect(Picture->GetWindow(), &R);
    EXPECT_EQ(R.top, Cell.y + C.DY);
    Tree->Perform(WM_LBUTTONUP, 0, Client(150, -8));
    EXPECT_FALSE(Picture->IsShown());
    EXPECT_EQ(Picture->GetWindow(), nullptr);
    // The drop may have moved column 1. The next row presses at 80 again and needs that column at
    // 60 .. 120.
    Cols()->Items(1)->SetPosition(1);
  }
}

TEST_F(HeaderBand, ColumnDragPictureIsTranslucentAndGoesWhenTheDragEnds) {
  struct {
    const char* Name;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
  } Ends[] = {
      {"button released", WM_LBUTTONUP, 0, Client(150, -8)},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, 0},
      {"focus lost", WM_KILLFOCUS, 0, 0},
  };
  for (const auto& E : Ends) {
    SCOPED_TRACE(E.Name);
    Tree->Perform(WM_NCLBUTTONDOWN, HTBORDER, ScreenAt(80, -8));
    Tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, Client(150, -8));
    TVxDragImage* Picture = H()->GetDragImage();
    ASSERT_TRUE(Picture->IsShown());
    // What the window shows lies between the picture and what it covers.
    TBitmap Shown;
    Shown.SetPixelFormat(pf32bit);
    Shown.SetSize(Picture->GetWidth(), Picture->GetHeight());
    Picture->BlendOnto(Shown.GetCanvas()->GetHandle(), TPoint{0, 0});
    // The lowest byte of an image pixel is blue, so it is compared with the blue channel of the
    // blended pixel.
    const int Image = static_cast<int>(Picture->ImagePixel(40, 3) & 0xFF);
    const int Under = static_cast<int>(Picture->BackgroundPixel(40, 3) & 0xFF);
    const int Blend = static_cast<int>(GetBValue(Px(Shown, 40, 3)));
    // If picture and background were equal here, no value could lie strictly between them and the
    // two checks below would mean nothing.
    ASSERT_NE(Image, Under);
    EXPECT_GT(Blend, std::min(Image, Under));
    EXPECT_LT(Blend, std::max(Image, Under));
    // The three ways of ending a drag must leave the same state: no picture, no window and no
    // column being dragged.
    Tree->Perform(E.Msg, E.WParam, E.LParam);
    EXPECT_FALSE(Picture->IsShown());
    EXPECT_EQ(Picture->GetWindow(), nullptr);
    EXPECT_FALSE(H()->IsDraggingColumn());
    Cols()->Items(1)->SetPosition(1);
  }
}

}  // namespace
