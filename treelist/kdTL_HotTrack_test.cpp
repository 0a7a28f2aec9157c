// Hot tracking and the tree list's cursors (headless display): OnHotTrackNode once per
// change of the cell or header under the mouse, the cursor it chooses, the sizing cursors
// over sizing edges and during a sizing drag, and the full-scroll mode's cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTLClms_Extra.h"
#include "treelist/kdTL_TestUtil.h"

using namespace klv::classlib::testutil;
using kdtl_test::Name;

namespace {

class TreeListHotTrackTest : public ControlTest {
 protected:
  // Two columns of 100 pixels ("one", "two") over the rows "a", "b", "c", header shown.
  TkdTreeList* Make(bool HotTrack) {
    Form = PlainForm(300, 200);
    auto* T = new TkdTreeList(Form.get());
    T->SetParent(Form.get());
    T->SetBounds(0, 0, 250, 150);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    T->BeginUpdate();
    for (const char* Caption : {"one", "two"}) {
      TkdTreeListColumn* C = T->CreateColumn();
      C->SetCaption(Caption);
      C->SetWidth(100);
    }
    for (const char* Text : {"a", "b", "c"}) T->Add()->SetString(0, Text);
    T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoRowSelect});
    if (HotTrack) T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoHotTrack});
    T->EndUpdate();
    Form->Show();
    Pump();
    return T;
  }
  TOwned<TForm> Form;
};

TPoint Middle(const TRect& R) { return TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

void MoveTo(TControl* C, TPoint P) {
  const TPoint S = ScreenPoint(C, P.x, P.y);
  pt::MouseMove(S.x, S.y);
  Pump();
}

// The mouse goes over cells, within a cell, onto a header and its button zone and off the
// rows; each change of item fires OnHotTrackNode once, a move inside one item never.
TEST_F(TreeListHotTrackTest, OnHotTrackNodeOncePerItemChange) {
  TkdTreeList* T = Make(true);
  std::vector<std::string> Fired;
  T->OnHotTrackNode = [&](TObject*, const TkdTreeListHotTrackInfo& I, TCursor&) {
    Fired.push_back(Name(I.Node) + " " + std::to_string(I.Column) + " " + std::to_string(I.Kind));
  };
  const auto& I = T->CalcDrawInfo();
  const TRect One = I.Headers[0].Rect;
  const int32_t RowA = Middle(T->GetNodeRect(T->Items(0), true)).y, RowB = Middle(T->GetNodeRect(T->Items(1), true)).y;
  struct Step {
    const char* Name;
    TPoint P;
    const char* Fires;  // "" when nothing fires
    int32_t Kind;       // the hot item's kind afterwards
  } Steps[] = {
      {"onto cell a/one", TPoint{40, RowA}, "a 0 0", 0},
      {"inside the same cell", TPoint{60, RowA + 1}, "", 0},
      {"onto cell a/two", TPoint{150, RowA}, "a 1 0", 0},
      {"onto cell b/two", TPoint{150, RowB}, "b 1 0", 0},
      {"onto the caption of header one", TPoint{20, Middle(One).y}, "- 0 1", 1},
      {"into header one's button zone", TPoint{One.right - 8, Middle(One).y}, "", 2},
      {"back onto its caption", TPoint{20, Middle(One).y}, "", 1},
      {"below the rows", TPoint{40, I.CellsRect.bottom - 3}, "- -1 0", 0},
      {"still below the rows", TPoint{80, I.CellsRect.bottom - 4}, "", 0},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    Fired.clear();
    MoveTo(T, S.P);
    EXPECT_EQ(Fired.size(), std::string(S.Fires).empty() ? 0u : 1u);
    if (!Fired.empty()) EXPECT_EQ(Fired[0], S.Fires);
    EXPECT_EQ(T->GetHotTrackInfo().Kind, S.Kind);
  }
  // The painter asks which cell is hot.
  MoveTo(T, TPoint{150, RowB});
  EXPECT_TRUE(T->IsHotTrackedCell(T->Items(1), 1));
  EXPECT_FALSE(T->IsHotTrackedCell(T->Items(1), 0));
  EXPECT_FALSE(T->IsHotTrackedCell(T->Items(0), 1));
  // Back onto a cell, then out of the control: the hot item is dropped once.
  MoveTo(T, TPoint{40, RowA});
  Fired.clear();
  MoveTo(Form.get(), TPoint{280, 180});
  EXPECT_EQ(Fired, std::vector<std::string>{"- -1 0"});
  EXPECT_EQ(T->GetHotTrackInfo().Column, -1);
}

// OnHotTrackNode may choose the cursor: it starts from the application's cursor, which hot
// tracking's own cursor changes do not replace. Without aoHotTrack nothing fires and the
// cursor stays.
TEST_F(TreeListHotTrackTest, TheHandlerChoosesTheCursor) {
  for (const bool HotTrack : {true, false}) {
    SCOPED_TRACE(HotTrack ? "aoHotTrack" : "no aoHotTrack");
    TkdTreeList* T = Make(HotTrack);
    T->SetCursor(crCross);
    int Fired = 0;
    T->OnHotTrackNode = [&](TObject*, const TkdTreeListHotTrackInfo& I, TCursor& Cursor) {
      ++Fired;
      EXPECT_EQ(Cursor, crCross);
      if (I.Node && I.Column == 1) Cursor = crHandPoint;
    };
    const int32_t RowA = Middle(T->GetNodeRect(T->Items(0), true)).y;
    MoveTo(T, TPoint{150, RowA});
    EXPECT_EQ(T->GetCursor(), HotTrack ? crHandPoint : crCross);
    EXPECT_EQ(T->GetRememberedCursor(), crCross);
    MoveTo(T, TPoint{40, RowA});
    EXPECT_EQ(T->GetCursor(), crCross);
    EXPECT_EQ(Fired, HotTrack ? 2 : 0);
    Form.reset();
  }
}

// Over a sizing edge the sizing cursor shows, whatever the control's cursor; it stays while
// the edge is dragged.
TEST_F(TreeListHotTrackTest, SizingCursors) {
  TkdTreeList* T = Make(false);
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoRowSizing});
  T->SetCursor(crCross);
  const auto& I = T->CalcDrawInfo();
  const TRect One = I.Headers[0].Rect;
  const int32_t RowEdge = T->GetNodeRect(T->Items(0), true).bottom - 1;
  struct Case {
    const char* Name;
    TPoint P;
    TCursor Expected;
  } Cases[] = {
      {"a column edge", TPoint{One.right - 2, Middle(One).y}, crHSplit},
      {"a header caption", TPoint{30, Middle(One).y}, crCross},
      {"a row edge", TPoint{40, RowEdge}, crVSplit},
      {"a cell", TPoint{40, RowEdge - 6}, crCross},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    MoveTo(T, C.P);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(C.Expected));
  }
  const TPoint Edge = ScreenPoint(T, One.right - 2, Middle(One).y);
  pt::MouseMove(Edge.x, Edge.y);
  pt::MouseDown(Edge.x, Edge.y);
  pt::MouseMove(Edge.x + 15, Edge.y);
  Pump();
  EXPECT_EQ(T->GetState(), TCustomkdTreeList::msColumnSizing);
  EXPECT_EQ(GetCursor(), Screen->GetCursors(crHSplit));
  pt::MouseUp(Edge.x + 15, Edge.y);
  Pump();
}

// The full-scroll mark's cursor names the bars that scroll, then the direction.
TEST_F(TreeListHotTrackTest, FullScrollCursors) {
  TkdTreeList* T = Make(false);
  T->SetScrollBars(ssVertical);
  T->BeginUpdate();
  for (int I = 0; I < 40; ++I) T->Add()->SetString(0, "n" + std::to_string(I));
  T->EndUpdate();
  T->SetFocus();
  Pump();
  const TPoint Start = ScreenPoint(T, 100, 60);
  pt::MouseDown(Start.x, Start.y, 2);
  Pump();
  ASSERT_TRUE(T->IsFullScrolling());
  struct Case {
    const char* Name;
    int DX, DY;
    TCursor Expected;
  } Cases[] = {
      {"at the press", 0, 0, crkdTLVerScroll},
      {"below", 0, 40, crkdTLDownScroll},
      {"above", 3, -40, crkdTLUpScroll},
      {"back in the start area", 2, 2, crkdTLVerScroll},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.DX || C.DY) pt::MouseMove(Start.x + C.DX, Start.y + C.DY);
    Pump();
    EXPECT_EQ(GetCursor(), Screen->GetCursors(C.Expected));
    EXPECT_NE(GetCursor(), Screen->GetCursors(crDefault));
  }
  pt::KeyPress(VK_ESCAPE);
  pt::MouseUp(Start.x, Start.y, 2);
  Pump();
  EXPECT_FALSE(T->IsFullScrolling());
}

// The customize hint arms on a show request, appears a second later and goes after five
// seconds or when the mouse leaves; in this family no bottom panel shows, so hovering never
// arms it.
TEST_F(TreeListHotTrackTest, TheCustomizeHintTimers) {
  TkdTreeList* T = Make(true);
  const TRect Button = T->GetCustomizeButtonRect();
  EXPECT_TRUE(IsRectEmpty(&Button));
  MoveTo(T, TPoint{3, T->CalcDrawInfo().CellsRect.bottom - 3});
  pt::AdvanceClock(1100);
  Pump();
  EXPECT_FALSE(T->IsCustomizeHintShown());
  struct Case {
    const char* Name;
    int WaitAfterShown;
    bool LeaveControl;
  } Cases[] = {{"hidden after five seconds", 5000, false}, {"hidden when the mouse leaves", 0, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    MoveTo(T, TPoint{40, 40});
    T->ShowCustomizeHint(false);
    pt::AdvanceClock(900);
    Pump();
    EXPECT_FALSE(T->IsCustomizeHintShown());
    pt::AdvanceClock(150);
    Pump();
    EXPECT_TRUE(T->IsCustomizeHintShown());
    if (C.LeaveControl) MoveTo(Form.get(), TPoint{290, 190});
    pt::AdvanceClock(C.WaitAfterShown);
    Pump();
    EXPECT_FALSE(T->IsCustomizeHintShown());
  }
}

// A tree list whose headers have button parts tracks them without aoHotTrack: a header's
// button state is 1, 3 while the mouse is on its button zone; without button parts 0.
TEST_F(TreeListHotTrackTest, HeaderButtonStates) {
  struct TButtonTree : TkdTreeList {
    using TkdTreeList::TkdTreeList;
    bool HasHeaderButtons() const override { return true; }
  };
  Form = PlainForm(300, 200);
  auto* T = new TButtonTree(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(0, 0, 250, 150);
  T->SetBorderStyle(bsNone);
  for (const char* Caption : {"one", "two"}) T->CreateColumn()->SetCaption(Caption);
  Form->Show();
  Pump();
  int Fired = 0;
  T->OnHotTrackNode = [&](TObject*, const TkdTreeListHotTrackInfo&, TCursor&) { ++Fired; };
  const TRect One = T->CalcDrawInfo().Headers[0].Rect;
  struct Case {
    const char* Name;
    TPoint P;
    int32_t StateOne, StateTwo;
  } Cases[] = {
      {"on the caption", TPoint{One.left + 10, Middle(One).y}, 1, 1},
      {"on its button zone", TPoint{One.right - 6, Middle(One).y}, 3, 1},
      {"in the 2-pixel margin", TPoint{One.right - 1, Middle(One).y}, 1, 1},
      {"off the headers", TPoint{One.left + 10, T->CalcDrawInfo().CellsRect.bottom - 5}, 1, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    MoveTo(T, C.P);
    EXPECT_EQ(T->GetHeaderButtonState(0), C.StateOne);
    EXPECT_EQ(T->GetHeaderButtonState(1), C.StateTwo);
  }
  EXPECT_EQ(Fired, 2) << "onto header one, then off it; its zones only repaint";
  T->GetColumn(0)->SetHeaderButtonOff(true);
  EXPECT_EQ(T->GetHeaderButtonState(0), 0);
}

// A column reacts to its hot cell before OnHotTrackNode: a single-click hyperlink column
// shows the hand over a cell with a link and the application's cursor elsewhere.
TEST_F(TreeListHotTrackTest, AColumnChoosesItsCursorFirst) {
  TkdTreeList* T = Make(true);
  auto* Link = static_cast<TkdTreeListHyperLinkColumn*>(T->CreateColumn(TkdTreeListHyperLinkColumn::StaticClass()));
  Link->SetSingleClick(true);
  Link->SetWidth(40);
  T->Items(0)->SetString(Link->GetIndex(), "http://example.org/");
  T->RequestLayout();
  Pump();
  TCursor Seen = crDefault;
  T->OnHotTrackNode = [&](TObject*, const TkdTreeListHotTrackInfo&, TCursor& Cursor) { Seen = Cursor; };
  int32_t LinkX = -1;
  for (const auto& H : T->CalcDrawInfo().Headers)
    if (H.Column == Link->GetIndex()) LinkX = (H.Clip.left + H.Clip.right) / 2;
  ASSERT_GE(LinkX, 0);
  struct Case {
    const char* Name;
    int Row;
    TCursor Expected;
  } Cases[] = {{"a cell with a link", 0, crkdHandPoint}, {"a cell without one", 1, crDefault}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    MoveTo(T, TPoint{LinkX, Middle(T->GetNodeRect(T->Items(C.Row), true)).y});
    EXPECT_EQ(Seen, C.Expected) << "OnHotTrackNode sees the column's choice";
    EXPECT_EQ(T->GetCursor(), C.Expected);
  }
}

}  // namespace
