// Tree list bands and columns: defaults, setters and their clamps, moving bands and
// columns with what belongs to them, fixed bands, header rows, and destroying a column.
#include "treelist/kdTLClms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "treelist/kdTL.h"
#include "treelist/kdTL_TestUtil.h"

namespace {

using kdtl_test::Build;

TEST(TreeListColumnsTest, Defaults) {
  TkdTreeList Tree(nullptr);
  // The control's constructor adds the first band itself, so one band is there before the test
  // creates anything.
  ASSERT_EQ(Tree.GetBandCount(), 1);
  TkdTreeListBand* Band = Tree.GetBands()->GetItem(0);
  EXPECT_EQ(Band->GetAlignment(), taCenter);
  EXPECT_EQ(Band->GetMinWidth(), 30);
  EXPECT_EQ(Band->GetWidth(), 250);
  EXPECT_EQ(Band->GetFixed(), bfNone);
  EXPECT_TRUE(Band->GetVisible());
  EXPECT_TRUE(Tree.GetDefaultLayout());
  TkdTreeListColumn* Column = Tree.CreateColumn();
  EXPECT_EQ(Column->GetWidth(), 100);
  EXPECT_EQ(Column->GetMinWidth(), 20);
  EXPECT_EQ(Column->GetVertAlignment(), tlTop);
  EXPECT_EQ(Column->GetHeaderMaxLineCount(), 1);
  EXPECT_EQ(Column->GetAlignment(), taLeftJustify);
  // CreateColumn has already given the column a name, but a name does not become a caption: that
  // stays empty until it is set.
  EXPECT_EQ(Column->GetCaption(), "");
  EXPECT_EQ(Column->GetColor(), Tree.GetColor());
  EXPECT_TRUE(Column->GetVisible());
  EXPECT_TRUE(Column->GetTabStop());
  EXPECT_EQ(Column->GetSorted(), csNone);
  EXPECT_EQ(Column->GetIndex(), 0);
  // A column that belongs to no tree list has no position, so both indexes are -1, and its colour
  // falls back to clWindow because there is no tree list to take one from.
  TkdTreeListColumn Loose(nullptr);
  EXPECT_EQ(Loose.GetIndex(), -1);
  EXPECT_EQ(Loose.GetColIndex(), -1);
  EXPECT_EQ(Loose.GetColor(), clWindow);
}

TEST(TreeListColumnsTest, WidthFollowsMinWidthAndCaptionKeepsTheDefaultWidth) {
  TkdTreeList Tree(nullptr);
  TkdTreeListColumn* Column = Tree.CreateColumn();
  Column->SetCaption("Name");
  EXPECT_EQ(Column->GetWidth(), 100);
  // The width read above is the default of 100. Neither reading it nor setting a caption counts as
  // setting the width.
  EXPECT_FALSE(Column->IsWidthSet());
  // 10 lies below the default minimum of 20, so the setter raises it to 20.
  Column->SetWidth(10);
  EXPECT_EQ(Column->GetWidth(), 20);
  // Raising the minimum pulls an existing smaller width up with it, here from 20 to 50.
  Column->SetMinWidth(50);
  EXPECT_EQ(Column->GetWidth(), 50);
  // Negative minimums and line counts are stored as 0.
  Column->SetMinWidth(-4);
  EXPECT_EQ(Column->GetMinWidth(), 0);
  Column->SetHeaderMaxLineCount(-3);
  EXPECT_EQ(Column->GetHeaderMaxLineCount(), 0);
  // With a single band the highest index is 0, so 7 ends up as 0. At the other end the limit is -1
  // rather than 0, so a column can be in no band at all.
  Column->SetBandIndex(7);
  EXPECT_EQ(Column->GetBandIndex(), 0);
  Column->SetBandIndex(-9);
  EXPECT_EQ(Column->GetBandIndex(), -1);
  TkdTreeListBand* Band = Tree.GetBands()->GetItem(0);
  // Bands follow the same two rules with their own default minimum of 30: 10 becomes 30, and a
  // minimum of 300 then lifts the width to 300.
  Band->SetWidth(10);
  EXPECT_EQ(Band->GetWidth(), 30);
  Band->SetMinWidth(300);
  EXPECT_EQ(Band->GetWidth(), 300);
}

// A column asked for a row the header does not have shows in the last row and returns to
// its own row when rows are added.
TEST(TreeListColumnsTest, RowIndexIsKeptBeyondTheHeaderRows) {
  TkdTreeList Tree(nullptr);
  TkdTreeListColumn* Column = Tree.CreateColumn();
  // The row shown is the smaller of the stored row and the last header row: a stored 2 shows as 0
  // with one row, as 2 with three rows and as 1 with two.
  Column->SetRowIndex(2);
  EXPECT_EQ(Tree.GetHeaderPanelRowCount(), 1);
  EXPECT_EQ(Column->GetRowIndex(), 0);
  EXPECT_EQ(Column->GetStoredRowIndex(), 2);
  Tree.SetHeaderPanelRowCount(3);
  EXPECT_EQ(Column->GetRowIndex(), 2);
  Tree.SetHeaderPanelRowCount(2);
  EXPECT_EQ(Column->GetRowIndex(), 1);
}

TEST(TreeListColumnsTest, MovingAColumnMovesItsValuesInEveryNode) {
  TkdTreeList Tree(nullptr);
  std::vector<TkdTreeListColumn*> Columns;
  for (const char* Name : {"A", "B", "C"}) {
    Columns.push_back(Tree.CreateColumn());
    Columns.back()->SetName(Name);
  }
  // The texts land at value index 0 with the leading space stripped, as the "child" checked
  // further down shows. Values 1 and 2 have to be set by hand.
  auto N = Build(Tree, {"a", " child"});
  N[0]->SetString(1, "b");
  N[0]->SetString(2, "c");
  // This node gets no third text, so the move must also cope with a node that holds fewer values
  // than there are columns.
  N[1]->SetString(1, "only b");
  // The order A, B, C becomes B, C, A. Node 0 goes from "a", "b", "c" to "b", "c", "a", and node 1
  // from "child", "only b", nothing to "only b", nothing, "child".
  Columns[0]->SetIndex(2);
  EXPECT_EQ(Columns[0]->GetIndex(), 2);
  EXPECT_EQ(Tree.GetColumn(0)->GetName(), "B");
  EXPECT_EQ(N[0]->GetString(0) + N[0]->GetString(1) + N[0]->GetString(2), "bca");
  EXPECT_EQ(N[1]->GetString(0), "only b");
  EXPECT_EQ(N[1]->GetString(2), "child");
  // Adding 32 turns an ASCII capital into its small letter, so column A must still show "a" after
  // the move: a column keeps its own values wherever it stands.
  for (TkdTreeListColumn* C : Columns) EXPECT_EQ(C->GetDisplayText(N[0]), std::string(1, C->GetName()[0] + 32));
}

TEST(TreeListColumnsTest, DestroyingAColumnRemovesItsValues) {
  TkdTreeList Tree(nullptr);
  TkdTreeListColumn* First = Tree.CreateColumn();
  TkdTreeListColumn* Second = Tree.CreateColumn();
  // Node 2 gets a text for the first column only. Once that column is gone it must read as empty
  // and not go on showing "b0".
  auto N = Build(Tree, {"a0", " c0", "b0"});
  N[0]->SetString(1, "a1");
  N[1]->SetString(1, "c1");
  // Deleting the column directly is enough to take it out of the tree list. Value 0 goes with it
  // and value 1 moves down to index 0, matching the new index of the second column.
  delete First;
  EXPECT_EQ(Tree.GetColumnCount(), 1);
  EXPECT_EQ(Second->GetIndex(), 0);
  EXPECT_EQ(N[0]->GetString(0), "a1");
  EXPECT_EQ(N[1]->GetString(0), "c1");
  EXPECT_EQ(N[2]->GetString(0), "");
}

TEST(TreeListColumnsTest, ExportLinesFollowTheVisibleColumns) {
  TkdTreeList Tree(nullptr);
  const char* Captions[] = {"Name", "Kind", "Hidden", "Size"};
  std::vector<TkdTreeListColumn*> Columns;
  for (const char* Caption : Captions) {
    Columns.push_back(Tree.CreateColumn());
    Columns.back()->SetCaption(Caption);
  }
  // A disabled caption and a hidden column differ in the export: Kind keeps its place in the
  // header as an empty field after the tab, while Hidden yields neither a field nor a tab in
  // either line.
  Columns[1]->SetDisableCaption(true);
  Columns[2]->SetVisible(false);
  auto N = Build(Tree, {"a"});
  N[0]->SetString(1, "kind");
  N[0]->SetString(2, "hidden");
  N[0]->SetString(3, "size");
  Columns[3]->SetIndex(0);  // Size, Name, Kind, Hidden: the texts move along
  EXPECT_EQ(Tree.GetHeaderLineText(), "Size\tName\t\r\n");
  // Unlike the header line, a node's line comes without a line end. Kind's text is still exported,
  // since only its caption is disabled.
  EXPECT_EQ(Tree.GetNodeLineText(N[0]), "size\ta\tkind");
}

TEST(TreeListColumnsTest, ColumnFontFollowsTheTreeListUntilSetForItself) {
  TkdTreeList Tree(nullptr);
  TkdTreeListColumn* Column = Tree.CreateColumn();
  Tree.GetFont()->SetHeight(-20);
  EXPECT_EQ(Column->GetFont()->GetHeight(), -20);
  EXPECT_FALSE(Column->IsFontSet());
  Tree.GetFont()->SetHeight(-24);
  EXPECT_EQ(Column->GetFont()->GetHeight(), -24);
  Column->GetFont()->SetStyle(TFontStyles{fsBold});  // its own change: set from now on
  EXPECT_TRUE(Column->IsFontSet());
  // Only the style was changed on the column's font, but the whole font is now its own: the height
  // stays at the -24 it had at that moment and no longer follows the tree list to -30.
  Tree.GetFont()->SetHeight(-30);
  EXPECT_EQ(Column->GetFont()->GetHeight(), -24);
  TkdTreeListColumn* Copy = Tree.CreateColumn();
  Copy->Assign(Column);
  EXPECT_TRUE(Copy->IsFontSet());
  EXPECT_EQ(Copy->GetFont()->GetStyle(), TFontStyles{fsBold});
  // Restoring the defaults drops the column's own font, so it follows the tree list again and
  // picks up the -30 it ignored before.
  Column->RestoreDefaults();
  EXPECT_FALSE(Column->IsFontSet());
  EXPECT_EQ(Column->GetFont()->GetHeight(), -30);
  EXPECT_FALSE(Column->HasHeaderGlyph());
  // The getter hands out an empty glyph object rather than null, so callers must ask
  // HasHeaderGlyph whether one was set.
  EXPECT_TRUE(Column->GetHeaderGlyph()->GetEmpty());
  Column->SetHeaderGlyph(nullptr);
  EXPECT_FALSE(Column->HasHeaderGlyph());
}

TEST(TreeListColumnsTest, ColumnByNameIgnoresAsciiCaseOnly) {
  TkdTreeList Tree(nullptr);
  TkdTreeListColumn* Manual = Tree.CreateColumn();
  Manual->SetName("ManualCol");
  TkdTreeListColumn* Other = Tree.CreateColumn();
  Other->SetName("Other");
  EXPECT_EQ(Tree.ColumnByName("manualcol"), Manual);
  EXPECT_EQ(Tree.ColumnByName("OTHER"), Other);
  // An empty name finds nothing here because both columns are named, and "Manual" fails because
  // the whole name must match, not just its beginning.
  EXPECT_EQ(Tree.ColumnByName(""), nullptr);
  EXPECT_EQ(Tree.ColumnByName("Manual"), nullptr);
}

// Moving band 2 to index 0 moves the columns of bands 0 and 1 to 1 and 2 and the moved
// band's columns to 0.
TEST(TreeListColumnsTest, MovingABandRenumbersTheColumns) {
  struct Case {
    int32_t From, To;
    std::vector<int32_t> BandIndexes;  // of columns that were in bands 0, 1, 2
  };
  // The third case moves a band onto its own place and must change nothing. The last asks for
  // index 9 among three bands, which is cut to 2 and so gives the same result as moving 0 to 2.
  const Case Cases[] = {{2, 0, {1, 2, 0}}, {0, 2, {2, 0, 1}}, {1, 1, {0, 1, 2}}, {0, 9, {2, 0, 1}}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.From) + " to " + std::to_string(C.To));
    TkdTreeList Tree(nullptr);
    Tree.GetBands()->Add();
    Tree.GetBands()->Add();
    // More than one band ends the default layout.
    EXPECT_FALSE(Tree.GetDefaultLayout());
    std::vector<TkdTreeListColumn*> Columns;
    std::vector<TkdTreeListBand*> Bands;
    for (int32_t B = 0; B < 3; ++B) {
      Columns.push_back(Tree.CreateColumn());
      // Column B sits in band B, so one expected list serves for both the columns' band indexes
      // and the bands' own new indexes.
      Columns.back()->SetBandIndex(B);
      Bands.push_back(Tree.GetBands()->GetItem(B));
    }
    Bands[static_cast<size_t>(C.From)]->SetIndex(C.To);
    for (int32_t B = 0; B < 3; ++B) {
      EXPECT_EQ(Columns[static_cast<size_t>(B)]->GetBandIndex(), C.BandIndexes[static_cast<size_t>(B)]);
      EXPECT_EQ(Bands[static_cast<size_t>(B)]->GetIndex(), C.BandIndexes[static_cast<size_t>(B)]);
    }
  }
}

TEST(TreeListColumnsTest, VisibleBandsAndTheirRows) {
  TkdTreeList Tree(nullptr);
  TkdTreeListBands* Bands = Tree.GetBands();
  Bands->Add();
  Bands->Add();
  // With band 1 hidden, visible positions 0 and 1 stand for bands 0 and 2. Looking up a position
  // past the last visible band, or the position of a hidden band, gives -1.
  Bands->GetItem(1)->SetVisible(false);
  EXPECT_EQ(Bands->GetVisibleCount(), 2);
  EXPECT_EQ(Bands->GetAbsoluteIndex(1), 2);
  EXPECT_EQ(Bands->GetAbsoluteIndex(2), -1);
  EXPECT_EQ(Bands->GetVisibleIndex(2), 1);
  EXPECT_EQ(Bands->GetVisibleIndex(1), -1);
  EXPECT_EQ(Bands->GetVisibleItem(0), Bands->GetItem(0));
  // The second header row must exist before B is put in row 1, or B would show in row 0 beside A.
  Tree.SetHeaderPanelRowCount(2);
  TkdTreeListColumn* A = Tree.CreateColumn();
  TkdTreeListColumn* B = Tree.CreateColumn();
  TkdTreeListColumn* C = Tree.CreateColumn();
  B->SetRowIndex(1);
  C->SetBandIndex(2);
  TkdTreeListBand* First = Bands->GetItem(0);
  EXPECT_EQ(First->GetRowCount(), 2);
  EXPECT_EQ(First->GetRowColumnCount(0), 1);
  EXPECT_EQ(First->GetRowColumn(0, 0), A);
  EXPECT_EQ(First->GetRowColumn(1, 0), B);
  // A position past the last column of a row gives null.
  EXPECT_EQ(First->GetRowColumn(1, 1), nullptr);
  EXPECT_EQ(Bands->GetItem(2)->GetRowColumn(0, 0), C);
  EXPECT_EQ(Bands->GetItem(1)->GetRowCount(), 0);  // hidden
}

TEST(TreeListColumnsTest, FixedBands) {
  TkdTreeList Tree(nullptr);
  TkdTreeListBands* Bands = Tree.GetBands();
  Bands->Add();
  Bands->Add();
  TkdTreeListBand* B0 = Bands->GetItem(0);
  TkdTreeListBand* B1 = Bands->GetItem(1);
  TkdTreeListBand* B2 = Bands->GetItem(2);
  B2->SetVisible(false);
  B2->SetFixed(bfLeft);  // hidden: moved to the front, but not fixed
  EXPECT_EQ(B2->GetIndex(), 0);
  EXPECT_EQ(B2->GetFixed(), bfNone);
  // The order is now B2, B0, B1. Fixing B0 on the right sends it to the end: B2, B1, B0. Fixing B1
  // there next gives B2, B0, B1, as only one band at a time is fixed on that side.
  B0->SetFixed(bfRight);
  EXPECT_EQ(B0->GetIndex(), 2);
  B1->SetFixed(bfRight);  // the first loses it
  EXPECT_EQ(B1->GetFixed(), bfRight);
  EXPECT_EQ(B0->GetFixed(), bfNone);
  EXPECT_EQ(B1->GetIndex(), 2);
  B1->SetIndex(0);  // a fixed band does not move
  EXPECT_EQ(B1->GetIndex(), 2);
  B1->SetVisible(false);  // hiding unfixes
  EXPECT_EQ(B1->GetFixed(), bfNone);
}

TEST(TreeListColumnsTest, AssignCopiesWhatWasSetAndTheLayout) {
  TkdTreeList Tree(nullptr);
  TkdTreeListColumn* Source = Tree.CreateColumn();
  Source->SetCaption("Caption");
  Source->SetWidth(140);
  Source->SetReadOnly(true);
  Source->SetMaxLength(9);
  Source->SetVisible(false);
  Source->SetVertAlignment(tlBottom);
  TkdTreeListColumn* Copy = Tree.CreateColumn();
  Copy->Assign(Source);
  EXPECT_EQ(Copy->GetCaption(), "Caption");
  EXPECT_EQ(Copy->GetWidth(), 140);
  EXPECT_TRUE(Copy->GetReadOnly());
  EXPECT_EQ(Copy->GetMaxLength(), 0);  // not copied
  EXPECT_FALSE(Copy->GetVisible());
  EXPECT_EQ(Copy->GetVertAlignment(), tlBottom);
  // Assign must close each update it opens. A count left above 0 would keep the tree list in its
  // updating state.
  EXPECT_EQ(Tree.GetUpdateCount(), 0);
}

}  // namespace
