// Layout of the tree list: construction defaults, setter clamps, the option sets, metrics,
// band and column widths, node indents, row heights, the draw info and the window messages.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ImageList.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;

namespace {

// Checks the tree list's layout by setting properties and reading back the sizes, rectangles and
// option sets it derives from them. The fixture adds no state of its own, so each test builds the
// controls it needs. Most tests make a plain form, put an AppTree on it, fill it, show the form
// and then ask for measurements. The tree is created with the form as owner and parent, which is
// why the tests hold it as a raw pointer. Where a size depends on the font, the expected value is
// computed from the control's own text or row height, so it isn't tied to one machine's fonts.
class TreeListViewTest : public ControlTest {};

// Turns the set into a number, with each option's ordinal as its bit, so that a single comparison
// covers the whole set. The loop ends at the last enumerator, aoStoreToIniFile, which is bit 17;
// an option added after it would go unseen until the bound is moved.
uint32_t OptionBits(TkdTreeListOptions O) {
  uint32_t B = 0;
  for (int I = 0; I <= aoStoreToIniFile; ++I)
    if (O.Contains(static_cast<TkdTreeListOption>(I))) B |= 1u << I;
  return B;
}
// The same encoding for the extended options. Their last enumerator has ordinal 31, so the set
// fills all 32 bits of the result. A further option would need a wider type, as shifting a 32-bit
// value by 32 is undefined.
uint32_t OptionExBits(TkdTreeListOptionsEx O) {
  uint32_t B = 0;
  for (int I = 0; I <= aoAutoCopySelectedToClipboard; ++I)
    if (O.Contains(static_cast<TkdTreeListOptionEx>(I))) B |= 1u << I;
  return B;
}

TEST_F(TreeListViewTest, ConstructionDefaults) {
  TOwned<TkdTreeList> T(new TkdTreeList(nullptr));
  // 55 is 1 + 2 + 4 + 16 + 32, bits 0, 1, 2, 4 and 5: column sizing, column moving, editing, tab
  // through and row select. Reordering the enum changes this number even when the defaults stay
  // the same.
  EXPECT_EQ(OptionBits(T->GetOptions()), 55u);
  // 12350 is 62 + 4096 + 8192. The 62 is bits 1 to 5, from aoUseBitmap to aoBandMoving; the other
  // two are bit 12, aoDragScroll, and bit 13, aoDragExpand.
  EXPECT_EQ(OptionExBits(T->GetOptionsEx()), 12350u);
  EXPECT_EQ(T->GetIndentDesc(), 20);
  EXPECT_EQ(T->GetDefaultRowHeight(), 18);
  EXPECT_EQ(T->GetWidth(), 250);
  EXPECT_EQ(T->GetHeight(), 150);
  EXPECT_EQ(T->GetColor(), clWindow);
  EXPECT_TRUE(T->GetTabStop());
  // 65280 is 0x00FF00, pure green.
  EXPECT_EQ(T->GetArrowsColor(), static_cast<TColor>(65280));
  EXPECT_EQ(T->GetFixedBandLineWidth(), 2);
  EXPECT_EQ(T->GetPreviewLines(), 2);
  EXPECT_EQ(T->GetMaxRowLineCount(), -1);
  EXPECT_EQ(T->GetLookAndFeel(), lfStandard);
  EXPECT_EQ(T->GetPaintStyle(), TkdTreeListPaintStyle::psStandard);
  EXPECT_EQ(T->GetTreeLineStyle(), tlDot);
  EXPECT_EQ(T->GetTreeLineColor(), clGrayText);
  EXPECT_EQ(T->GetGridLineColor(), clNone);
  // The stored grid colour is clNone, and painting replaces it with clBtnShadow. The property must
  // go on reading clNone, so the two are checked apart.
  EXPECT_EQ(T->GridPaintColor(), clBtnShadow);
  EXPECT_EQ(T->GetPreviewFont()->GetColor(), clBlue);
  EXPECT_TRUE(T->GetShowHeader() && T->GetShowButtons() && T->GetShowLines() && T->GetShowRoot());
  EXPECT_FALSE(T->GetShowBands() || T->GetShowFooter() || T->GetShowGrid() || T->GetShowIndicator());
  EXPECT_TRUE(T->GetHideSelection());
  // Reads true although aoHideFocusRect, bit 13, is not among the default options checked above.
  EXPECT_TRUE(T->GetHideFocusRect());
  EXPECT_EQ(T->GetWaitForExpandNodeTime(), 500u);
  EXPECT_EQ(T->GetCustomizingRowCount(), 11);
}

// Runs each setter and getter pair through member pointers, so a new clamp needs only a new table
// row. The lower bounds differ: line widths stop at 1, the indent at 0, the customizing rows at 2,
// and the two line counts at -1, which is itself a valid value for them. The last row passes an
// in-range 7 to show that the indent setter doesn't alter good values.
TEST_F(TreeListViewTest, SettersClampOutOfRangeValues) {
  TOwned<TkdTreeList> T(new TkdTreeList(nullptr));
  struct Case {
    const char* Name;
    void (TCustomkdTreeList::*Set)(int32_t);
    int32_t (TCustomkdTreeList::*Get)() const;
    int32_t Value, Reads;
  } Cases[] = {
      {"FixedBandLineWidth 0", &TCustomkdTreeList::SetFixedBandLineWidth, &TCustomkdTreeList::GetFixedBandLineWidth, 0,
       1},
      {"RowSeparatorLineWidth -4", &TCustomkdTreeList::SetRowSeparatorLineWidth,
       &TCustomkdTreeList::GetRowSeparatorLineWidth, -4, 1},
      {"IndentDesc -3", &TCustomkdTreeList::SetIndentDesc, &TCustomkdTreeList::GetIndentDesc, -3, 0},
      {"MaxRowLineCount -7", &TCustomkdTreeList::SetMaxRowLineCount, &TCustomkdTreeList::GetMaxRowLineCount, -7, -1},
      {"PreviewLines -2", &TCustomkdTreeList::SetPreviewLines, &TCustomkdTreeList::GetPreviewLines, -2, -1},
      {"CustomizingRowCount 1", &TCustomkdTreeList::SetCustomizingRowCount, &TCustomkdTreeList::GetCustomizingRowCount,
       1, 2},
      {"IndentDesc 7", &TCustomkdTreeList::SetIndentDesc, &TCustomkdTreeList::GetIndentDesc, 7, 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    (T.get()->*C.Set)(C.Value);
    EXPECT_EQ((T.get()->*C.Get)(), C.Reads);
  }
}

// Whichever of the two options is set last wins and removes the other, although they live in
// different sets. Code that writes one set must therefore expect the other to change as well.
TEST_F(TreeListViewTest, RowSelectAndInvertSelectExcludeEachOther) {
  TOwned<TkdTreeList> T(new TkdTreeList(nullptr));
  // Row select has to be on at the start, or its absence after the next step would prove nothing.
  ASSERT_TRUE(T->GetOptions().Contains(aoRowSelect));
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoInvertSelect});
  EXPECT_TRUE(T->GetOptionsEx().Contains(aoInvertSelect));
  EXPECT_FALSE(T->GetOptions().Contains(aoRowSelect));
  T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoRowSelect});
  EXPECT_TRUE(T->GetOptions().Contains(aoRowSelect));
  EXPECT_FALSE(T->GetOptionsEx().Contains(aoInvertSelect));
}

// Selects all three nodes with the focus on the middle one, then changes the options. The
// selection must shrink to the focused node.
TEST_F(TreeListViewTest, OptionsChangeLeavesExactlyTheFocusedNodeSelected) {
  auto Form = PlainForm(300, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
  Fill(T, {"a", "b", "c"}, 0);
  Form->Show();
  T->Items(1)->SetFocused(true);
  T->Items(0)->SetSelected(true);
  T->Items(2)->SetSelected(true);
  // Case sensitivity has nothing to do with selecting, so the reset comes from the change of
  // options itself.
  T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoCaseInsensitive});
  ASSERT_EQ(T->GetSelectedCount(), 1);
  EXPECT_EQ(T->GetSelectedItem(0), T->Items(1));
}

TEST_F(TreeListViewTest, MinimumRowHeightFollowsTheFontImagesAndInvertSelect) {
  auto Form = PlainForm(300, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
  Form->Show();
  const int32_t Text = T->GetTextHeight();
  ASSERT_GT(Text, 0);
  // Three pixels go on top of the text height, and 16 is the floor: a text height of 13 gives 16,
  // and one of 20 gives 23.
  const int32_t Min = std::max(Text + 3, 16);
  EXPECT_EQ(T->GetMinRowHeight(), Min);
  EXPECT_EQ(T->GetDefaultRowHeight(), Min);
  // An explicit height below the minimum reads back as the minimum after the relayout.
  T->SetDefaultRowHeight(Min - 5);
  EXPECT_EQ(T->GetDefaultRowHeight(), Min);
  T->SetDefaultRowHeight(Min + 10);
  EXPECT_EQ(T->GetDefaultRowHeight(), Min + 10);
  // State images taller than the text raise the minimum.
  TCustomImageList States(16, 30);
  T->SetStateImages(&States);
  // The image height counts as it is, without the three pixels added to text.
  EXPECT_EQ(T->GetMinRowHeight(), 30);
  // The images are removed before the next step so that its two extra pixels are measured on top
  // of the minimum that the text gives.
  T->SetStateImages(nullptr);
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoInvertSelect});
  EXPECT_EQ(T->GetMinRowHeight(), Min + 2);
}

// The list is freed while the tree list still refers to it. The reference must become null and the
// minimum height must drop back without any further call, or the next layout would read a
// destroyed object.
TEST_F(TreeListViewTest, FreeingTheStateImageListClearsIt) {
  auto Form = PlainForm(300, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
  Form->Show();
  auto* States = new TCustomImageList(16, 30);
  T->SetStateImages(States);
  ASSERT_EQ(T->GetMinRowHeight(), 30);
  TObject::Free(States);
  EXPECT_EQ(T->GetStateImages(), nullptr);
  EXPECT_LT(T->GetMinRowHeight(), 30);
}

// Columns of one band with aoAutoWidth: widths by share, minimums kept, the last column
// ending at the band's right edge.
TEST_F(TreeListViewTest, ColumnWidthsShareTheBandAndKeepTheirMinimums) {
  // A column's share is the client width times its own width over the sum of widths, rounded, and
  // the last column takes what is left. With widths 100 and 50 in 301 pixels the first gets
  // 200.67, so 201, and the last gets 100. With 10 and 190 in 200 the first share is 10, its
  // minimum lifts it to 60, and 140 remain.
  struct Case {
    const char* Name;
    std::vector<int> Widths, Mins;
    int ClientWidth;
    std::vector<int> Expected;
  } Cases[] = {
      {"one column fills the client", {100}, {20}, 200, {200}},
      {"two by share, last takes the rest", {100, 50}, {20, 20}, 301, {201, 100}},
      {"a share below its minimum keeps it", {10, 190}, {60, 20}, 200, {60, 140}},
      {"three, rounding to the last", {1, 1, 1}, {0, 0, 0}, 100, {33, 33, 34}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Form = PlainForm(C.ClientWidth + 20, 200);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, C.ClientWidth, 150);
    // Without a border the client width equals the control's width, which the expected numbers
    // rely on and the assertion after Show confirms.
    T->SetBorderStyle(bsNone);
    T->BeginUpdate();
    // Starts at 1 because AppTree has already attached the first column.
    for (size_t I = 1; I < C.Widths.size(); ++I) (new TkdTreeListMaskColumn(Form.get()))->AttachTo(T);
    for (size_t I = 0; I < C.Widths.size(); ++I) {
      T->Columns(static_cast<int32_t>(I))->SetMinWidth(C.Mins[I]);
      T->Columns(static_cast<int32_t>(I))->SetWidth(C.Widths[I]);
    }
    T->EndUpdate();
    Form->Show();
    ASSERT_EQ(RectWidth(T->GetClientRect()), C.ClientWidth);
    int Sum = 0;
    for (size_t I = 0; I < C.Widths.size(); ++I) {
      EXPECT_EQ(T->GetColumnAutoWidth(static_cast<int32_t>(I)), C.Expected[I]) << "column " << I;
      Sum += T->GetColumnAutoWidth(static_cast<int32_t>(I));
    }
    // The widths must add up to the client width exactly; rounding may neither leave a gap nor
    // push the last column past the edge.
    EXPECT_EQ(Sum, C.ClientWidth);
  }
}

// aoAutoWidth switched off: under aoKeepColumnWidth the columns keep the widths they were
// shown with; without it they go back to their own widths.
TEST_F(TreeListViewTest, AutoWidthOffKeepsTheShownWidthsUnderKeepColumnWidth) {
  const struct {
    const char* Name;
    bool Keep;
    int Expected0, Expected1;
  } Cases[] = {{"kept", true, 200, 100}, {"not kept", false, 100, 50}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Form = PlainForm(320, 200);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, 300, 150);
    T->SetBorderStyle(bsNone);
    // A scroll bar would take width from the 300 pixels that the columns share.
    T->SetScrollBars(ssNone);
    (new TkdTreeListMaskColumn(Form.get()))->AttachTo(T);
    T->Columns(0)->SetWidth(100);
    T->Columns(1)->SetWidth(50);
    if (C.Keep) T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoKeepColumnWidth});
    Form->Show();
    // 300 pixels shared 100 to 50 give 200 and 100. These shown widths are what the first case has
    // to keep.
    ASSERT_EQ(T->GetColumnAutoWidth(0), 200);
    ASSERT_EQ(T->GetColumnAutoWidth(1), 100);
    T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoWidth});
    EXPECT_EQ(T->Columns(0)->GetWidth(), C.Expected0);
    EXPECT_EQ(T->Columns(1)->GetWidth(), C.Expected1);
    // With aoAutoWidth off, the laid-out width is simply the column's own width.
    EXPECT_EQ(T->GetColumnAutoWidth(0), C.Expected0);
  }
}

// aoAutoHeaderPanelHeight: the header rows follow the highest row of the shown columns;
// setting the count by hand ends it.
TEST_F(TreeListViewTest, AutoHeaderPanelHeightFollowsTheColumnsRows) {
  auto Form = PlainForm(320, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 300, 150);
  T->SetShowHeader(true);
  // The default layout brings everything back to one band and one header row, so it must be off
  // before columns can be spread over several rows.
  T->SetDefaultLayout(false);
  for (int I = 0; I < 2; ++I) (new TkdTreeListMaskColumn(Form.get()))->AttachTo(T);
  T->SetHeaderPanelRowCount(3);
  T->Columns(1)->SetRowIndex(1);
  T->Columns(2)->SetRowIndex(2);
  // Lowering the count by hand leaves the stored row indexes of the columns alone, which is why
  // the option can find row 2 again below.
  T->SetHeaderPanelRowCount(1);
  ASSERT_EQ(T->GetHeaderPanelRowCount(), 1);
  // Switched on: as many rows as the columns' stored rows ask.
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoAutoHeaderPanelHeight});
  // The highest stored row index is 2, and rows count from 0, so three rows are needed.
  EXPECT_EQ(T->GetHeaderPanelRowCount(), 3);
  EXPECT_TRUE(T->GetOptionsEx().Contains(aoAutoHeaderPanelHeight)) << "kept while it sets the rows";
  // A column hidden: its row closes up and the count follows.
  T->Columns(2)->SetVisible(false);
  Form->Show();
  // The remaining columns use rows 0 and 1, hence two rows.
  EXPECT_EQ(T->GetHeaderPanelRowCount(), 2);
  // By hand: the option goes.
  T->SetHeaderPanelRowCount(4);
  EXPECT_FALSE(T->GetOptionsEx().Contains(aoAutoHeaderPanelHeight));
  EXPECT_EQ(T->GetHeaderPanelRowCount(), 4);
}

// Both bands have the same stored width, so they split the data width evenly. The indicator takes
// 12 of the 301 pixels and leaves 289; the first band gets 145, rounded up from 144.5, and the
// second gets 144.
TEST_F(TreeListViewTest, TwoAutoWidthBandsTheSecondTakesTheRemainder) {
  auto Form = PlainForm(400, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 301, 150);
  T->SetBorderStyle(bsNone);
  T->SetDefaultLayout(false);
  T->GetBands()->Add();
  (new TkdTreeListMaskColumn(Form.get()))->AttachTo(T);
  T->Columns(1)->SetBandIndex(1);
  T->GetBands()->GetItem(0)->SetWidth(100);
  T->GetBands()->GetItem(1)->SetWidth(100);
  T->SetShowIndicator(true);
  Form->Show();
  const int32_t A = 301 - 12;
  EXPECT_EQ(T->GetDataWidth(), A);
  EXPECT_EQ(T->GetBandWidth(0), (A + 1) / 2);
  EXPECT_EQ(T->GetBandWidth(0) + T->GetBandWidth(1), A);
}

// In the standard style every level costs 16 pixels and a shown root adds another 16, so the leaf
// at level 1 starts at 32 with the root and at 16 without. In the outlook style the parent and the
// leaf both start at 16, and the root setting makes no difference to the leaf.
TEST_F(TreeListViewTest, NodeIndentsByPaintStyle) {
  auto Form = PlainForm(300, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
  Fill(T, {"a"}, 1);
  TkdTreeListNode* Parent = T->Items(0);
  TkdTreeListNode* Leaf = Parent->Items(0);
  Form->Show();
  struct Case {
    TkdTreeListPaintStyle Style;
    bool ShowRoot;
    TkdTreeListNode* Node;
    int32_t Level;
  } Cases[] = {
      {TkdTreeListPaintStyle::psStandard, true, Parent, 16}, {TkdTreeListPaintStyle::psStandard, true, Leaf, 32},
      {TkdTreeListPaintStyle::psStandard, false, Leaf, 16},  {TkdTreeListPaintStyle::psOutlook, true, Parent, 16},
      {TkdTreeListPaintStyle::psOutlook, true, Leaf, 16},    {TkdTreeListPaintStyle::psOutlook, false, Leaf, 16},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Style == TkdTreeListPaintStyle::psStandard ? "standard" : "outlook") +
                 (C.ShowRoot ? " root" : " no root") + (C.Node == Parent ? " parent" : " leaf"));
    T->SetPaintStyle(C.Style);
    T->SetShowRoot(C.ShowRoot);
    // The outlook style reports the root as shown whatever was set, so the getter can differ from
    // the value just passed in.
    EXPECT_EQ(T->GetShowRoot(), C.ShowRoot || C.Style == TkdTreeListPaintStyle::psOutlook);
    int32_t Level = 0, Text = 0;
    T->GetNodeIndents(C.Node, Level, Text);
    EXPECT_EQ(Level, C.Level);
    EXPECT_EQ(Text, C.Level);  // no state image, no image list
  }
  // A state image without an image list: the text starts right after it.
  TCustomImageList States(12, 12);
  T->SetStateImages(&States);
  Leaf->SetStateIndex(0);
  int32_t Level = 0, Text = 0;
  T->GetNodeIndents(Leaf, Level, Text);
  // The tree is still in the last case's outlook style, where the level indent is 16, so the text
  // starts at 28.
  EXPECT_EQ(Text, Level + 12);
}

TEST_F(TreeListViewTest, DrawInfoPanelsAndRows) {
  auto Form = PlainForm(300, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
  T->SetBorderStyle(bsNone);
  Form->Show();
  {
    const auto& I = T->CalcDrawInfo();
    EXPECT_EQ(RectText(I.CellsRect), RectText(T->GetClientRect()));
    EXPECT_TRUE(IsRectEmpty(&I.HeaderRect) && IsRectEmpty(&I.BandRect));
    EXPECT_TRUE(I.Rows.empty());
    // Without nodes the empty-rows rectangle covers the rows area.
    EXPECT_EQ(RectText(I.EmptyBottomRect), RectText(T->GetClientRect()));
  }
  T->BeginUpdate();
  for (int I = 0; I < 100; ++I) T->Add()->SetString(0, "row " + std::to_string(I));
  T->EndUpdate();
  T->SetShowHeader(true);
  T->SetShowIndicator(true);
  // The draw info is asked for again because the rows, header and indicator have all changed since
  // the first call.
  const auto& I = T->CalcDrawInfo();
  const int32_t Header = T->Metrics().HeaderPanelHeight;
  EXPECT_GT(Header, 0);
  // The vertical scroll bar takes its width from the client area.
  const int32_t W = T->GetClientRect().right;
  EXPECT_LT(W, 200);
  // The cells begin right of the 12-pixel indicator and below the header, and end where the scroll
  // bar starts.
  EXPECT_EQ(RectText(I.CellsRect), RectText(TRect{12, Header, W, 150}));
  EXPECT_EQ(RectText(I.HeaderRect), RectText(TRect{12, 0, W, Header}));
  // The row walk stops at the bottom of the rows area.
  const int32_t H = T->GetDefaultRowHeight();
  // This is a division rounded up, so a row cut off at the bottom still counts: with a header of
  // 18 and rows of 16, 132 pixels hold 8.25 rows and 9 are listed.
  EXPECT_EQ(static_cast<int32_t>(I.Rows.size()), (150 - Header + H - 1) / H);
  EXPECT_EQ(I.LastRowBottom, -1);
  ASSERT_EQ(I.Headers.size(), 1u);
  EXPECT_EQ(I.Headers[0].Rect.left, 12);
  EXPECT_EQ(I.Headers[0].Rect.right, W);
  // DataRight is the last pixel inside the data area, while the rectangles' right edges lie one
  // past it.
  EXPECT_EQ(I.DataRight, W - 1);
  EXPECT_EQ(I.TreeColumnWidth, W - 12);
}

// The same text is measured with no line limit, with a limit of two lines, and with automatic
// heights off. The bounds are loose because the number of wrapped lines depends on the font.
TEST_F(TreeListViewTest, RowAutoHeightWrapsLongTextsAndCapsTheLines) {
  auto Form = PlainForm(300, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 120, 250);
  Fill(T, {"short", "a long text that wraps over several lines in a narrow column"}, 0);
  Form->Show();
  const int32_t One = T->GetRowHeight(T->Items(0));
  const int32_t Long = T->GetRowHeight(T->Items(1));
  EXPECT_EQ(One, T->GetDefaultRowHeight());
  // Two text heights above a one-line row means at least three lines, so the limit of two set next
  // really cuts something.
  EXPECT_GE(Long, One + 2 * T->GetTextHeight());
  T->SetMaxRowLineCount(2);
  EXPECT_LE(T->GetRowHeight(T->Items(1)), 2 * T->GetTextHeight() + 6);
  EXPECT_GT(T->GetRowHeight(T->Items(1)), One);
  // Without row auto height every row has the default height.
  T->SetOptionsEx(T->GetOptionsEx() - TkdTreeListOptionsEx{aoRowAutoHeight});
  EXPECT_EQ(T->GetRowHeight(T->Items(1)), One);
}

// Row auto height: after expanding, collapsing, changing texts (shown or hidden), the font
// and the width, every shown row's height is the one a fresh measurement gives.
TEST_F(TreeListViewTest, AutoRowHeightsStayRightThroughExpandTextFontAndWidthChanges) {
  auto Form = PlainForm(300, 400);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 140, 380);
  const std::string Long = "a long text that wraps over several lines in a narrow column";
  T->BeginUpdate();
  TkdTreeListNode* Alpha = T->Add();
  Alpha->SetString(0, "alpha");
  TkdTreeListNode* Beta = T->Add();
  Beta->SetString(0, "beta");
  TkdTreeListNode* A1 = Alpha->AddChild();
  A1->SetString(0, "a1");
  TkdTreeListNode* A2 = Alpha->AddChild();
  A2->SetString(0, Long);
  Beta->AddChild()->SetString(0, Long);
  T->EndUpdate();
  Form->Show();
  // Walks the rows that are shown now, which skips children of collapsed nodes, and compares the
  // height the control answers with one measured anew. The count makes sure that the walk visited
  // something, since an empty loop would pass unnoticed.
  auto ExpectRight = [&](const char* Step) {
    int32_t Shown = 0;
    for (TkdTreeListNode* N = T->GetFirstNode(); N; N = T->GetNextVisible(N), ++Shown) {
      const int32_t Cached = T->GetRowHeight(N);
      EXPECT_EQ(Cached, T->GetRowHeightEx(N, T->GetDefaultRowHeight(), true)) << Step << ": " << N->GetString(0);
    }
    EXPECT_GT(Shown, 0) << Step;
  };
  ExpectRight("shown");
  Alpha->SetExpanded(true);
  ExpectRight("expanded");
  ASSERT_GE(T->GetRowHeight(A2), T->GetRowHeight(A1) + 2 * T->GetTextHeight());  // the fixture wraps
  Alpha->SetExpanded(false);
  // The long and the short text trade places between the two children, so a height remembered from
  // the first expansion would be wrong for both.
  A1->SetString(0, Long);  // hidden rows change while their parent is collapsed
  A2->SetString(0, "a2");
  Beta->SetExpanded(true);
  ExpectRight("another branch expanded");
  Alpha->SetExpanded(true);
  ExpectRight("expanded again");
  Beta->SetString(0, Long);  // a shown row changes, nothing else happens
  ExpectRight("shown text changed");
  T->SetPaintStyle(TkdTreeListPaintStyle::psOutlook);
  Beta->GetItem(0)->SetStateIndex(0);
  ExpectRight("state image");
  // Beta is collapsed during the font change and expanded after it, so its child's height must not
  // survive from the old font.
  Beta->SetExpanded(false);
  T->GetFont()->SetSize(T->GetFont()->GetSize() + 6);
  ExpectRight("font");
  Beta->SetExpanded(true);
  T->SetWidth(100);
  ExpectRight("narrower");
}

// One-line texts after the first are measured by their width alone; the answer is the
// editor's, as when such a text is the first measured.
TEST_F(TreeListViewTest, OneLineTextsMeasureAsTheEditorDoes) {
  // The first pass measures the second text directly after the layout is dropped; the second pass
  // measures the other text before it. Both orders must give the same height.
  int32_t Heights[2] = {0, 0};
  for (int K = 0; K < 2; ++K) {
    auto Form = PlainForm(300, 300);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, 120, 250);
    Fill(T, {"ab", "Wg Wg Wg"}, 0);
    Form->Show();
    T->RequestLayout();                                   // forgets what the first paint measured
    if (K == 1) T->GetRowHeightEx(T->Items(0), 1, true);  // measured first
    // A base height of 1 lies below what the text needs, so the answer comes from measuring and
    // not from the row's default height.
    Heights[K] = T->GetRowHeightEx(T->Items(1), 1, true);
  }
  EXPECT_GT(Heights[0], 1);
  EXPECT_EQ(Heights[0], Heights[1]);
}

TEST_F(TreeListViewTest, DialogCodeOfTheApplicationsTrees) {
  auto Form = PlainForm(300, 200);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
  Form->Show();
  const LRESULT Up = SendMessage(T->GetHandle(), WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(Up, DLGC_WANTARROWS | DLGC_WANTCHARS);
  // The key state is changed and the messages are pumped before asking, so that the control
  // answers with Alt down. Alt is released again before the result is compared.
  pt::KeyDown(VK_MENU);
  Pump();
  const LRESULT Alt = SendMessage(T->GetHandle(), WM_GETDLGCODE, 0, 0);
  pt::KeyUp(VK_MENU);
  Pump();
  EXPECT_EQ(Alt, DLGC_WANTARROWS);
  // Editing wants characters whatever Alt does; aoTabs wants Tab.
  T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoEditing, aoTabs});
  EXPECT_EQ(SendMessage(T->GetHandle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB);
}

// The frame takes one pixel on each side, so the width goes from 200 to 198 and the height from
// 150 to 148. Without a border both looks leave the client area whole.
TEST_F(TreeListViewTest, FlatFrameTakesOnePixelOfTheClientArea) {
  struct Case {
    TkdLookAndFeel Look;
    TBorderStyle Border;
    int32_t Inset;
  } Cases[] = {{lfFlat, bsSingle, 1}, {lfUltraFlat, bsSingle, 1}, {lfFlat, bsNone, 0}, {lfUltraFlat, bsNone, 0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Look) + " " + std::to_string(C.Border));
    auto Form = PlainForm(300, 200);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 150);
    T->SetScrollBars(ssNone);
    T->SetLookAndFeel(C.Look);
    T->SetBorderStyle(C.Border);
    Form->Show();
    EXPECT_EQ(RectWidth(T->GetClientRect()), 200 - 2 * C.Inset);
    EXPECT_EQ(RectHeight(T->GetClientRect()), 150 - 2 * C.Inset);
    EXPECT_EQ(T->GetFlatScrollBarMode(), C.Look == lfUltraFlat ? 2 : 0);
  }
}

// A scroll message carries its position in 16 bits, so the control has to get the full one from
// the scroll info. With a range up to 99999 and a page of 10, the end is 99990 and the message
// holds only 34454; going by that would stop about a third of the way down.
TEST_F(TreeListViewTest, ThumbDragReachesTheLastOfManyRows) {
  auto Form = PlainForm(300, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 200, 200);
  T->BeginUpdate();
  for (int I = 0; I < 100000; ++I) T->Add()->SetString(0, "r");
  T->EndUpdate();
  Form->Show();
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(T->GetFlatScrollInfo(SB_VERT, SI));
  ASSERT_GT(SI.nMax, 65535);
  // A thumb dragged to the end: the track position is beyond what a message word holds.
  const int32_t End = SI.nMax - static_cast<int32_t>(SI.nPage) + 1;
  ASSERT_TRUE(SetScrollPos(T->GetHandle(), SB_VERT, End, FALSE) >= 0);
  SI.fMask = SIF_TRACKPOS;
  SI.nTrackPos = End;
  // Stores the full track position before the message is sent, because the handler reads it while
  // processing that message.
  T->SetFlatScrollInfo(SB_VERT, SI, false);
  SendMessage(T->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, End & 0xFFFF), 0);
  const auto& I = T->CalcDrawInfo();
  ASSERT_FALSE(I.Rows.empty());
  EXPECT_EQ(I.Rows.back().Node, T->Items(99999));
}

}  // namespace

namespace {

// The width must come from nodes that aren't shown too: the deep node sits in a collapsed branch
// and still counts. Its text is indented by two levels, plus one more for the root in the standard
// style, so 48 pixels, and by 32 in the outlook style.
TEST_F(TreeListViewTest, BestFitMeasuresEveryNodeWithItsIndentAndImages) {
  auto Form = PlainForm(400, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 300, 200);
  // With automatic widths the column would fill the client area whatever best fit works out.
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoWidth});
  T->BeginUpdate();
  TkdTreeListNode* A = T->Add();
  A->SetString(0, "a");
  TkdTreeListNode* Deep = A->AddChild()->AddChild();  // level 2, inside a collapsed branch
  Deep->SetString(0, "the widest text");
  T->Add()->SetString(0, "a rather long root text");
  T->EndUpdate();
  Form->Show();
  TCanvas Canvas;
  Canvas.SetHandle(TCustomkdTreeList::MeasureDC());
  Canvas.SetFont(T->GetFont());
  // Half the width of a zero plus one pixel, applied on both sides of the text, hence twice in the
  // expected width.
  const int32_t Pad = Canvas.TextWidth("0") / 2 + 1;
  const int32_t DeepWidth = Canvas.TextWidth("the widest text"),
                RootWidth = Canvas.TextWidth("a rather long root text");
  // Detaches the canvas from the measuring device context, which it was only lent.
  Canvas.SetHandle(nullptr);
  struct Case {
    const char* Name;
    TkdTreeListPaintStyle Style;
    int32_t StateIndex;  // of the deep node; the list is 12 wide
    int32_t Expected;
  } Cases[] = {
      {"standard: level 2 plus the root's indent", TkdTreeListPaintStyle::psStandard, -1,
       std::max(DeepWidth + 3 * 16, RootWidth + 16)},
      {"outlook: no root indent", TkdTreeListPaintStyle::psOutlook, -1, std::max(DeepWidth + 2 * 16, RootWidth)},
      {"a state image adds its width", TkdTreeListPaintStyle::psStandard, 0,
       std::max(DeepWidth + 3 * 16 + 12, RootWidth + 16)},
  };
  TCustomImageList States(12, 12);
  T->SetStateImages(&States);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    T->SetPaintStyle(C.Style);
    // The image list is set in every case, so an index of -1 also shows that a node without a
    // state image isn't charged the 12 pixels.
    Deep->SetStateIndex(C.StateIndex);
    T->ApplyBestFit(T->Columns(0));
    EXPECT_EQ(T->Columns(0)->GetWidth(), std::max(C.Expected, 15) + 2 * Pad);
  }
  // A column that cannot be sized keeps its width.
  T->Columns(0)->SetWidth(77);
  T->Columns(0)->SetSizing(false);
  T->ApplyBestFit(nullptr);
  EXPECT_EQ(T->Columns(0)->GetWidth(), 77);
  T->SetStateImages(nullptr);
}

}  // namespace

namespace {

// The button style follows the look and feel, and the border is gone in the case that shows the
// grid. The remaining values are the same for all three looks.
TEST_F(TreeListViewTest, EditorsTakeTheirStyleFromTheTreeList) {
  auto Form = PlainForm(400, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 300, 200);
  auto* Edit = new TkdInplaceTreeListMaskEdit(Form.get());
  struct Case {
    TkdLookAndFeel Look;
    bool Grid;
    TkdEditButtonViewStyle Buttons;
    TkdEditBorderStyle Border;
  } Cases[] = {{lfStandard, false, bts3D, xbsSingle},
               {lfFlat, true, btsFlat, xbsNone},
               {lfUltraFlat, false, btsHotFlat, xbsSingle}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Look));
    T->SetLookAndFeel(C.Look);
    T->SetShowGrid(C.Grid);
    // The caller owns the returned style, and each case makes a new one, so the border set by hand
    // at the end of a case doesn't reach the next.
    std::unique_ptr<TkdEditStyle> S = T->CreateEditStyle(Edit);
    EXPECT_EQ(S->GetButtonStyle(), C.Buttons);
    EXPECT_EQ(S->GetBorderStyle(), C.Border);
    EXPECT_EQ(S->GetBorderColor(), clWindowFrame);
    EXPECT_EQ(S->GetButtonTransparence(), ebtNone);
    EXPECT_FALSE(S->GetHotTrack() || S->GetShadow());
    // A value set on the style itself wins.
    S->SetBorderStyle(xbsThick);
    EXPECT_EQ(S->GetBorderStyle(), xbsThick);
  }
}

}  // namespace

namespace {

// The columns ask for rows 0 and 2. The layout removes the empty row between them and writes the
// new index back to the stored one, so the gap doesn't return later.
TEST_F(TreeListViewTest, HeaderRowsCloseUpAndTheDefaultLayoutRestoresOneBand) {
  auto Form = PlainForm(400, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 300, 200);
  Form->Show();
  T->SetDefaultLayout(false);
  T->SetHeaderPanelRowCount(3);
  auto* B = new TkdTreeListMaskColumn(Form.get());
  B->AttachTo(T);
  T->Columns(0)->SetRowIndex(0);
  B->SetRowIndex(2);  // row 1 stays empty
  T->RequestLayout();
  EXPECT_EQ(T->Columns(0)->GetRowIndex(), 0);
  EXPECT_EQ(B->GetRowIndex(), 1);
  EXPECT_EQ(B->GetStoredRowIndex(), 1);
  EXPECT_EQ(T->GetBandHeaderRowCount(0), 2);
  // Two bands, the band panel shown: the default layout brings back one band and one row.
  T->GetBands()->Add();
  B->SetBandIndex(1);
  T->SetShowBands(true);
  T->SetDefaultLayout(true);
  EXPECT_EQ(T->GetBandCount(), 1);
  EXPECT_EQ(T->GetHeaderPanelRowCount(), 1);
  EXPECT_FALSE(T->GetShowBands());
  // The column from the removed second band ends up in the one that stays.
  EXPECT_EQ(B->GetBandIndex(), 0);
  EXPECT_TRUE(T->IsBandHeaderWidthQ());
  // Row counts are clamped.
  T->SetBandMaxRowCount(0);
  EXPECT_EQ(T->GetBandMaxRowCount(), 1);
  T->SetBandRowCount(4);
  // The maximum was just clamped to 1, and the row count can't exceed it, so 4 reads back as 1.
  EXPECT_EQ(T->GetBandRowCount(), 1);
  T->SetHeaderMinRowCount(-2);
  EXPECT_EQ(T->GetHeaderMinRowCount(), 1);
}

}  // namespace

namespace {

TEST_F(TreeListViewTest, CellAndEditorRectanglesOfARow) {
  auto Form = PlainForm(400, 300);
  TkdTreeList* T = AppTree(Form.get(), 0, 0, 300, 200);
  T->SetBorderStyle(bsNone);
  T->SetScrollBars(ssNone);
  Fill(T, {"a"}, 1);
  T->Items(0)->SetExpanded(true);
  TkdTreeListNode* Child = T->Items(0)->Items(0);
  Form->Show();
  const int32_t H = T->GetDefaultRowHeight();
  // The child is the second row, so it runs from one row height to two.
  EXPECT_EQ(RectText(T->GetNodeRect(Child, true)), RectText(TRect{0, H, 300, 2 * H}));
  // The first cell starts after the level indent; the editor after the text indent.
  EXPECT_EQ(RectText(T->GetCellRect(Child, 0)), RectText(TRect{32, H, 300, 2 * H}));
  // Ten pixels is less than the smallest row height of 16, so the images move the text without
  // changing the rows.
  TCustomImageList States(10, 10);
  T->SetStateImages(&States);
  Child->SetStateIndex(0);
  const TRect E = T->GetEditorRect(Child, 0);
  // The level indent of 32 plus the 10 pixels of the state image.
  EXPECT_EQ(E.left, 42);
  EXPECT_EQ(E.right, 300);
  // A node that is not on screen has no rectangle.
  T->Items(0)->SetExpanded(false);
  // Callers recognise a node that isn't shown by a top of -1.
  EXPECT_EQ(T->GetNodeRect(Child, true).top, -1);
  T->SetStateImages(nullptr);
}

}  // namespace
