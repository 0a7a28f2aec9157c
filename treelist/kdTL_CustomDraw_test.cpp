// Custom drawing of the tree list on the headless display: the cell, band, header, footer
// and preview handlers (what they change shows, what they draw themselves stays), the node
// paint hooks, the sort state a handler gives and the row height a handler measures; and
// the captions of bands and headers (alignment, several lines, the header glyph).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;

namespace {

// ColorToRGB resolves system colours such as clWindow first. A COLORREF keeps red in its lowest
// byte, so the channels are swapped round to match the 0xRRGGBB values read from the display:
// clRed, 0x0000FF, becomes 0xFF0000.
uint32_t RgbOf(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
}

// Text is smoothed: its pixels are near its colour, not all of them exactly it.
bool Near(uint32_t Pixel, TColor C) {
  const uint32_t W = RgbOf(C);
  // Each channel may be off by 0x50 at most, and one channel beyond that rejects the pixel.
  // Against clRed, 0xFF5050 still counts as near and 0xFF5151 does not.
  for (int Shift : {0, 8, 16})
    if (std::abs(static_cast<int>((Pixel >> Shift) & 0xFF) - static_cast<int>((W >> Shift) & 0xFF)) > 0x50)
      return false;
  return true;
}

// Counts the node paint hooks, and whether a hook ever opened while another was open.
class THookedTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  // A begin while another node is open sets Nested, which is never cleared again, so one bad pair
  // during any paint stays visible to the test at the end.
  void BeginNodePaint(TkdTreeListNode* Node) override {
    if (Open) Nested = true;
    Open = Node;
    ++Begins[Node];
  }
  // An end for a node other than the open one counts as bad nesting too. That includes an end
  // without a begin, because Open is null then.
  void EndNodePaint(TkdTreeListNode* Node) override {
    if (Open != Node) Nested = true;
    Open = nullptr;
    ++Ends[Node];
  }
  // Keyed by node address. Reading a node that was never painted through operator[] yields 0
  // rather than failing.
  std::map<TkdTreeListNode*, int> Begins, Ends;
  TkdTreeListNode* Open = nullptr;
  bool Nested = false;
};

class TreeListCustomDrawTest : public ControlTest {
 protected:
  // Puts a borderless tree list in the corner of a new form, which replaces the one held from an
  // earlier call. The edit at (310, 270) lies outside the tree list's rectangle, so it covers none
  // of the pixels that are read.
  template <class TTree = TkdTreeList>
  TTree* Make(int W = 300, int H = 200) {
    Form = PlainForm(420, 300);
    TTree* T = AppTree<TTree>(Form.get(), 0, 0, W, H);
    T->SetBorderStyle(bsNone);
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(310, 270, 100, 21);
    return T;
  }
  void Show() {
    Form->Show();
    // The focus goes to the edit so that the tree list is painted without it; the expected colours
    // are those of an unfocused control.
    Other->SetFocus();
    // Pixels are read straight from the window, so the pending paint has to be carried out before
    // any check.
    Pump();
  }
  void Repaint(TkdTreeList* T) {
    T->Invalidate();
    Pump();
  }
  uint32_t Px(TkdTreeList* T, int X, int Y) { return pt::ClientPixel(T->GetHandle(), X, Y); }
  // Counts exact matches, which suits filled areas; smoothed text needs Ink instead. The right and
  // bottom edges of R are excluded, so the result can reach width times height.
  int Count(TkdTreeList* T, const TRect& R, TColor C) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) N += Px(T, X, Y) == RgbOf(C);
    return N;
  }
  // Pixels of text in a colour.
  int Ink(TkdTreeList* T, const TRect& R, TColor C) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) N += Near(Px(T, X, Y), C);
    return N;
  }
  TOwned<TForm> Form;
  TEdit* Other = nullptr;
};

// ---- cells

struct CellCase {
  // Becomes the suffix of the test's name, so it has to be unique and made of characters that
  // googletest accepts there.
  const char* Name;
  // Runs after the tree list is filled and before it is shown, so a handler may be put on
  // Columns(0) and is in place for the first paint.
  std::function<void(TkdTreeList*)> Install;
  TColor Ink;        // the text's colour in the first row (clNone: no text there)
  TColor Back;       // the first row's background
  bool SecondPlain;  // the second row is drawn as without a handler
};

class CellCustomDrawTest : public TreeListCustomDrawTest, public ::testing::WithParamInterface<CellCase> {};

// Runs once for each CellCase: two rows are filled, the case's handlers installed, and the pixels
// of both rows compared with the colours the case expects.
TEST_P(CellCustomDrawTest, AHandlerChangesWhatTheCellIsDrawnWithOrDrawsItItself) {
  const CellCase& C = GetParam();
  TkdTreeList* T = Make();
  // Wide letters give plenty of coloured pixels, so the threshold of 20 is passed clearly when
  // text is drawn.
  Fill(T, {"MMMMMM", "WWWWWW"}, 0);
  C.Install(T);
  Show();
  const auto I = T->CalcDrawInfo();
  // Stops the test here, since both rows are indexed next.
  ASSERT_GE(I.Rows.size(), 2u);
  const int32_t H0 = I.Rows[0].Height, H1 = I.Rows[1].Height;
  int32_t Level = 0, Text = 0;
  T->GetNodeIndents(T->Items(0), Level, Text);
  // The areas start at the text indent and keep a pixel away from the row edges, so lines drawn
  // between rows and cells are not counted. With both heights 17, Row0 covers y 1 to 15 and Row1
  // covers y 18 to 32.
  const TRect Row0{Text + 1, 1, I.DataRight - 1, H0 - 1}, Row1{Text + 1, H0 + 1, I.DataRight - 1, H0 + H1 - 1};
  if (C.Ink == clNone) {
    EXPECT_EQ(Ink(T, Row0, clWindowText), 0) << "no text in the first row";
  } else {
    EXPECT_GT(Ink(T, Row0, C.Ink), 20) << "the text's colour";
    // Text in another colour must leave none in the default one; the check makes no sense when the
    // default colour is the expected one.
    if (C.Ink != clWindowText) EXPECT_EQ(Ink(T, Row0, clWindowText), 0);
  }
  // The background behind the text's right end.
  EXPECT_EQ(Px(T, I.DataRight - 3, H0 / 2), RgbOf(C.Back));
  // Shows that what the handler changed for the first node does not carry over to the next cell.
  if (C.SecondPlain) {
    EXPECT_GT(Ink(T, Row1, clWindowText), 20);
    EXPECT_EQ(Px(T, I.DataRight - 3, H0 + H1 / 2), RgbOf(clWindow));
  }
}

// Handlers that act on the first root only.
bool First(TkdTreeList* T, TkdTreeListNode* N) { return N == T->Items(0); }

INSTANTIATE_TEST_SUITE_P(
    Cells, CellCustomDrawTest,
    ::testing::Values(
        CellCase{"FontColourOnly",
                 [](TkdTreeList* T) {
                   // T is captured by value because the handler runs during painting, long after
                   // Install has returned.
                   T->OnCustomDrawCell = [T](TObject*, TCanvas*, TRect, TkdTreeListNode* N, TkdTreeListColumn*, bool,
                                             bool, bool, std::string&, TColor&, TFont* F, TAlignment&, bool&) {
                     if (First(T, N)) F->SetColor(clRed);
                   };
                 },
                 clRed, clWindow, true},
        CellCase{"Background",
                 [](TkdTreeList* T) {
                   T->OnCustomDrawCell = [T](TObject*, TCanvas*, TRect, TkdTreeListNode* N, TkdTreeListColumn*, bool,
                                             bool, bool, std::string&, TColor& Color, TFont*, TAlignment&, bool&) {
                     if (First(T, N)) Color = clYellow;
                   };
                 },
                 clWindowText, clYellow, true},
        CellCase{"TextEmptied",
                 [](TkdTreeList* T) {
                   T->OnCustomDrawCell = [T](TObject*, TCanvas*, TRect, TkdTreeListNode* N, TkdTreeListColumn*, bool,
                                             bool, bool, std::string& Text, TColor&, TFont*, TAlignment&, bool&) {
                     // Only the text goes; the background is still painted by the tree list, hence
                     // clWindow as the expected colour.
                     if (First(T, N)) Text.clear();
                   };
                 },
                 clNone, clWindow, true},
        CellCase{"DoneDrawsItself",
                 [](TkdTreeList* T) {
                   T->OnCustomDrawCell = [T](TObject*, TCanvas* C, TRect R, TkdTreeListNode* N, TkdTreeListColumn*,
                                             bool, bool, bool, std::string&, TColor&, TFont*, TAlignment&, bool& Done) {
                     if (!First(T, N)) return;
                     // FillRect paints with the current brush, so the colour has to be set first.
                     C->GetBrush()->SetColor(clLime);
                     C->FillRect(R);
                     // Without Done the tree list would go on to draw its own background and text
                     // over the fill.
                     Done = true;
                   };
                 },
                 clNone, clLime, true},
        CellCase{"OnCustomDrawFirstAndItsDoneEndsTheOffer",
                 [](TkdTreeList* T) {
                   T->OnCustomDraw = [T](TObject*, TCanvas* C, TRect R, TkdTreeListNode* N, TkdTreeListColumn*,
                                         const std::string&, TFont*, TColor&, bool, bool, bool& Done) {
                     if (!First(T, N)) return;
                     C->GetBrush()->SetColor(clAqua);
                     C->FillRect(R);
                     Done = true;
                   };
                   // This handler does not look at the node. Aqua in the first row therefore
                   // proves it was not asked there, and it turns the second row red, which is why
                   // SecondPlain is false for this case.
                   T->OnCustomDrawCell = [](TObject*, TCanvas*, TRect, TkdTreeListNode*, TkdTreeListColumn*, bool, bool,
                                            bool, std::string&, TColor& Color, TFont*, TAlignment&,
                                            bool&) { Color = clRed; };
                 },
                 clNone, clAqua, false},
        CellCase{"TheColumnsHandlerAfterTheTreeLists",
                 [](TkdTreeList* T) {
                   T->OnCustomDrawCell = [T](TObject*, TCanvas*, TRect, TkdTreeListNode* N, TkdTreeListColumn*, bool,
                                             bool, bool, std::string&, TColor&, TFont* F, TAlignment&, bool&) {
                     if (First(T, N)) F->SetColor(clRed);
                   };
                   // Both handlers act on the same cell and their changes add up: red text from
                   // the tree list's, yellow background from the column's. The background changes
                   // only if the sender is the column itself.
                   T->Columns(0)->OnCustomDrawCell = [T](TObject* Sender, TCanvas*, TRect, TkdTreeListNode* N,
                                                         TkdTreeListColumn* Col, bool, bool, bool, std::string&,
                                                         TColor& Color, TFont*, TAlignment&, bool&) {
                     if (First(T, N) && Sender == Col) Color = clYellow;
                   };
                 },
                 clRed, clYellow, true}),
    [](const ::testing::TestParamInfo<CellCase>& I) { return std::string(I.param.Name); });

// Uses the counting subclass to check that begins and ends pair up for each node, with a preview
// shown so that a node has more than its cell to draw.
TEST_F(TreeListCustomDrawTest, EveryNodeDrawingIsBracketedByThePaintHooks) {
  auto* T = Make<THookedTree>();
  Fill(T, {"a", "b"}, 0);
  T->OnGetPreviewText = [](TObject*, TkdTreeListNode*, std::string& S) { S = "MMMM"; };
  T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoPreview});
  Show();
  Repaint(T);
  for (TkdTreeListNode* N : {T->Items(0), T->Items(1)}) {
    SCOPED_TRACE(N->GetString(0));
    // The cell and the preview.
    EXPECT_GE(T->Begins[N], 2);
    // The number of paints is not fixed, so the counts are compared with each other instead of
    // with an exact figure.
    EXPECT_EQ(T->Begins[N], T->Ends[N]);
  }
  EXPECT_FALSE(T->Nested);
  EXPECT_EQ(T->Open, nullptr);
}

// ---- sort state and measuring

TEST_F(TreeListCustomDrawTest, OnColumnSortedGivesTheSortStateTheHeaderShows) {
  TkdTreeList* T = Make();
  Fill(T, {"a"}, 0);
  T->SetShowHeader(true);
  T->Columns(0)->SetSorted(csNone);
  // Starts at a value the column does not have, so finding csNone later proves that the handler
  // ran.
  TkdTreeListColumnSort Seen = csUp;
  T->OnColumnSorted = [&Seen](TObject*, TkdTreeListColumn*, TkdTreeListColumnSort& S) {
    // The incoming state has to be saved before the next line overwrites it.
    Seen = S;
    S = csDown;
  };
  EXPECT_EQ(T->GetColumnSorted(0), csDown);
  EXPECT_EQ(Seen, csNone) << "the handler is handed the column's own state";
  Show();
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Headers.size(), 1u);
  const TRect Hd = I.Headers[0].Rect;
  // The descending mark: its top row is a 7-pixel run of the shadow colour.
  const int Y = (Hd.top + Hd.bottom) / 2 - 3, X = Hd.right - 16 + 4;
  for (int K = 0; K < 7; ++K) EXPECT_EQ(Px(T, X + K, Y), RgbOf(clBtnShadow)) << K;
}

TEST_F(TreeListCustomDrawTest, OnCalcRowLineHeightAnswersForTheCellsItTakes) {
  TkdTreeList* T = Make();
  Fill(T, {"a", "b"}, 0);
  // Measured before the handler exists, to serve as the reference for the row the handler
  // declines.
  const int32_t Plain = T->GetRowHeight(T->Items(1));
  T->OnCalcRowLineHeight = [T](TObject*, TkdTreeListNode* N, TkdTreeListColumn* C, const std::string& Text, int32_t,
                               int32_t, int32_t, bool, bool, int32_t& Lines, int32_t& Height, bool& Done) {
    // Returning with Done untouched leaves the measuring to the column, as happens for the second
    // node.
    if (N != T->Items(0) || C != T->Columns(0) || Text != "a") return;
    Lines = 3;
    Height = 57;
    Done = true;
  };
  // Row heights are cached, so a height measured before the handler was set could otherwise be
  // returned again.
  T->ClearRowHeightCache();
  EXPECT_EQ(T->GetRowHeight(T->Items(0)), 57);
  EXPECT_EQ(T->GetRowHeight(T->Items(1)), Plain) << "left to the column";
}

// ---- bands, headers, footers and previews

// Bands "B0" and "B1" of 140 pixels, a column in each, the band and header panels shown.
TkdTreeList* BandedTree(TForm* Form, int32_t BandRows = 1) {
  // The form is both owner and parent. Two bands of 140 take 280 of the 300 pixels, so both fit
  // without scrolling.
  auto* T = new TkdTreeList(Form);
  T->SetParent(Form);
  T->SetBounds(0, 0, 300, 200);
  T->SetBorderStyle(bsNone);
  T->SetScrollBars(ssNone);
  T->BeginUpdate();
  T->SetDefaultLayout(false);
  T->SetShowBands(true);
  T->SetBandRowCount(BandRows);
  for (int B = 0; B < 2; ++B) {
    // The tree list already has one band, which is reused as B0; only B1 is added.
    TkdTreeListBand* Band = B == 0 ? T->GetBands()->GetItem(0) : T->GetBands()->Add();
    Band->SetCaption("B" + std::to_string(B));
    Band->SetWidth(140);
    TkdTreeListColumn* C = T->CreateColumn();
    C->SetCaption("C" + std::to_string(B));
    C->SetBandIndex(B);
  }
  T->EndUpdate();
  return T;
}

TEST_F(TreeListCustomDrawTest, BandAndHeaderHandlersColourTheirCellsOrDrawThemThemselves) {
  Form = PlainForm(420, 300);
  TkdTreeList* T = BandedTree(Form.get());
  T->OnCustomDrawBand = [](TObject*, TkdTreeListBand* B, TCanvas* C, TRect R, std::string&, TColor& Color, TFont*,
                           TAlignment&, bool& Done) {
    // B0 only changes the colour and leaves the drawing to the tree list, while B1 is filled by
    // the handler and marked done.
    if (B->GetCaption() == "B0") {
      Color = clYellow;
      return;
    }
    C->GetBrush()->SetColor(clLime);
    C->FillRect(R);
    Done = true;
  };
  int ColumnCalls = 0;
  T->OnCustomDrawColumnHeader = [](TObject*, TkdTreeListColumn* Col, TCanvas*, TRect, std::string&, TColor& Color,
                                   TFont* F, TAlignment&, TkdTreeListColumnSort&, bool& Done) {
    F->SetColor(clRed);
    if (Col->GetCaption() == "C1") {
      Color = clAqua;
      Done = true;  // the column's own handler is not asked
    }
  };
  // Both columns get a handler, so a missing fuchsia in C1 shows that it was not asked, not that
  // there was none.
  for (int K = 0; K < 2; ++K)
    T->Columns(K)->OnCustomDrawColumnHeader = [&ColumnCalls](TObject*, TkdTreeListColumn*, TCanvas*, TRect,
                                                             std::string&, TColor& Color, TFont*, TAlignment&,
                                                             TkdTreeListColumnSort&, bool&) {
      ++ColumnCalls;
      Color = clFuchsia;
    };
  Form->Show();
  Pump();
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Bands.size(), 2u);
  ASSERT_EQ(I.Headers.size(), 2u);
  EXPECT_GT(Count(T, I.Bands[0].Clip, clYellow), 100);
  // The full area is expected: a clip of 140 by 20 must hold 2800 lime pixels, so a single caption
  // pixel drawn over it fails the test.
  EXPECT_EQ(Count(T, I.Bands[1].Clip, clLime), RectWidth(I.Bands[1].Clip) * RectHeight(I.Bands[1].Clip))
      << "the handler's own drawing, nothing over it";
  // C0: the tree list's font colour, then the column's background; C1 done by the tree list:
  // left as the handler left it (it drew nothing), the column's handler never asked.
  EXPECT_GT(Count(T, I.Headers[0].Rect, clFuchsia), 100);
  // Fuchsia differs from red by the whole blue channel, so the background is not mistaken for
  // text.
  EXPECT_GT(Ink(T, I.Headers[0].Rect, clRed), 5);
  EXPECT_EQ(Count(T, I.Headers[1].Rect, clAqua), 0);
  EXPECT_EQ(Count(T, I.Headers[1].Rect, clFuchsia), 0);
  EXPECT_GE(ColumnCalls, 1);
}

// Tells the two footers apart by colour: the panel at the bottom is lime, the footer under a group
// of nodes is aqua.
TEST_F(TreeListCustomDrawTest, FooterAndRowFooterHandlers) {
  TkdTreeList* T = Make(300, 250);
  T->BeginUpdate();
  TkdTreeListNode* A = T->Add();
  A->SetString(0, "a");
  A->AddChild()->SetString(0, "x");
  T->EndUpdate();
  // The child has to be visible, since the row footer is expected at it.
  T->FullExpand();
  T->SetShowFooter(true);
  T->SetShowRowFooter(true);
  T->OnIsLevelFooter = [](TObject*, int32_t Level, bool& Exist) { Exist = Level == 0; };
  T->OnIsExistFooterCell = [](TObject*, int32_t, bool& E) { E = true; };
  T->OnIsExistRowFooterCell = [](TObject*, TkdTreeListNode*, int32_t, int32_t, bool& E) { E = true; };
  TkdTreeListNode* FooterNode = nullptr;
  // Starts at a value that differs from the expected 0, so the check fails if the handler is never
  // called.
  int32_t FooterIndex = -2;
  T->OnCustomDrawFooter = [](TObject*, TCanvas*, TRect, TkdTreeListNode* N, TkdTreeListColumn*, std::string&,
                             TColor& Color, TFont*, TAlignment&, bool&) {
    // The footer panel belongs to no node and is recognised by the null N.
    if (!N) Color = clLime;
  };
  T->OnCustomDrawFooterNode = [&](TObject*, TCanvas*, TRect, TkdTreeListNode* N, TkdTreeListColumn*, int32_t K,
                                  std::string&, TColor& Color, TFont*, TAlignment&, bool&) {
    FooterNode = N;
    FooterIndex = K;
    Color = clAqua;
  };
  Show();
  const auto I = T->CalcDrawInfo();
  EXPECT_GT(Count(T, I.FooterRect, clLime), 100);
  // The footer of level 0 is reported with the last visible node of the group, the child x, and
  // not with its parent A.
  EXPECT_EQ(FooterNode, A->GetItem(0));
  EXPECT_EQ(FooterIndex, 0);
  const TRect Rows{0, I.CellsRect.top, I.CellsRect.right, I.CellsRect.bottom};
  EXPECT_GT(Count(T, Rows, clAqua), 100);
}

TEST_F(TreeListCustomDrawTest, PreviewHandlers) {
  struct Case {
    const char* Name;
    bool PreviewDone;  // OnCustomDrawPreview draws it itself
    TColor Ink, Back;  // what the preview shows
  } Cases[] = {{"the cell handler's colours", false, clRed, clYellow},
               {"drawn by the first handler", true, clNone, clLime}};
  // Each pass builds a new form and tree list, so no handlers are left over from the case before.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    Fill(T, {"a"}, 0);
    T->OnGetPreviewText = [](TObject*, TkdTreeListNode*, std::string& S) { S = "MMMM MMMM"; };
    T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoPreview});
    std::string Seen;
    // Seen is captured by reference to bring the text out; Done is copied from the case.
    T->OnCustomDrawPreview = [&, Done = C.PreviewDone](TObject*, TCanvas* Cv, TRect R, TkdTreeListNode*, bool,
                                                       const std::string& Text, bool& D) {
      Seen = Text;
      // Leaving D false passes the preview on to OnCustomDrawPreviewCell, whose colours then show.
      if (!Done) return;
      Cv->GetBrush()->SetColor(clLime);
      Cv->FillRect(R);
      D = true;
    };
    // Installed in both cases: in the second one, lime must remain although this handler would ask
    // for yellow.
    T->OnCustomDrawPreviewCell = [](TObject*, TCanvas*, TRect, TkdTreeListNode*, bool, std::string&, TColor& Color,
                                    TColor& TextColor, TFont*, bool&) {
      Color = clYellow;
      TextColor = clRed;
    };
    Show();
    EXPECT_EQ(Seen, "MMMM MMMM");
    const int32_t Base = T->GetDefaultRowHeight(), PH = T->Metrics().PreviewTextHeight;
    // The preview lies below the cells, so the area starts at the default row height. With a Base
    // of 17 and a PH of 13 it covers y 17 to 31.
    const TRect P{20, Base, 290, Base + PH + 2};
    EXPECT_GT(Count(T, P, C.Back), 100);
    if (C.Ink != clNone)
      EXPECT_GT(Ink(T, P, C.Ink), 10);
    else
      EXPECT_EQ(Ink(T, P, clBlue), 0) << "no preview text of its own";
  }
}

// ---- captions

// The leftmost and rightmost columns and the rows holding pixels of a colour in R.
struct TInk {
  // The bounds start inside out so that the first pixel found sets all four. Right and Bottom
  // still at -1 mean that nothing was found.
  int Left = 1 << 30, Right = -1, Top = 1 << 30, Bottom = -1;
};
// Both ends are inclusive: pixels at (5, 3) and (9, 7) give Left 5, Right 9, Top 3 and Bottom 7.
TInk InkOf(TkdTreeList* T, const TRect& R, TColor C) {
  TInk I;
  for (int Y = R.top; Y < R.bottom; ++Y)
    for (int X = R.left; X < R.right; ++X)
      if (Near(pt::ClientPixel(T->GetHandle(), X, Y), C)) {
        I.Left = std::min(I.Left, X);
        I.Right = std::max(I.Right, X);
        I.Top = std::min(I.Top, Y);
        I.Bottom = std::max(I.Bottom, Y);
      }
  return I;
}

TEST_F(TreeListCustomDrawTest, BandCaptionsFollowTheBandsAlignment) {
  const struct {
    const char* Name;
    TAlignment Alignment;
  } Cases[] = {{"left", taLeftJustify}, {"centre", taCenter}, {"right", taRightJustify}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form = PlainForm(420, 300);
    TkdTreeList* T = BandedTree(Form.get());
    // A colour of its own lets the caption's pixels be told from the rest of the band.
    T->GetBandFont()->SetColor(clRed);
    T->GetBands()->GetItem(0)->SetAlignment(C.Alignment);
    Form->Show();
    Pump();
    const TRect B = T->CalcDrawInfo().Bands[0].Clip;
    const TInk Ink = InkOf(T, B, clRed);
    ASSERT_GE(Ink.Right, 0);
    // The free space on either side of the caption; B.right is exclusive, hence the 1. With a band
    // from 0 to 140 and ink from 60 to 78, Before is 60 and After is 61, which passes as centred.
    const int Before = Ink.Left - B.left, After = B.right - 1 - Ink.Right;
    switch (C.Alignment) {
      case taLeftJustify: EXPECT_LT(Before, 8); break;
      case taRightJustify: EXPECT_LT(After, 8); break;
      default: EXPECT_LE(std::abs(Before - After), 2); break;
    }
  }
}

TEST_F(TreeListCustomDrawTest, CaptionsRunOnSeveralLinesWhenTheirPanelHasRowsForThem) {
  const struct {
    const char* Name;
    bool Band;  // the band caption, else the header caption
    int32_t Rows;
    bool Wrapped;
  } Cases[] = {{"a band, one row", true, 1, false},
               {"a band, two rows", true, 2, true},
               {"a header, one row", false, 1, false},
               {"a header of two rows", false, 2, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Form = PlainForm(420, 300);
    // Band rows are set while the tree list is built, header rows by the next line; the panel not
    // under test keeps a single row.
    TkdTreeList* T = BandedTree(Form.get(), C.Band ? C.Rows : 1);
    if (!C.Band) T->SetHeaderMinRowCount(C.Rows);
    T->GetBandFont()->SetColor(clRed);
    T->GetHeaderFont()->SetColor(clRed);
    // Wider than the band: one line cut short, or two lines.
    T->GetBands()->GetItem(0)->SetCaption("Several wide words here");
    T->Columns(0)->SetCaption("Several wide words here");
    Form->Show();
    Pump();
    const auto I = T->CalcDrawInfo();
    const TRect R = C.Band ? I.Bands[0].Clip : I.Headers[0].Rect;
    const TInk Ink = InkOf(T, R, clRed);
    ASSERT_GE(Ink.Bottom, 0);
    // The ink of one line is lower than the line itself, that of two lines is higher. With a Line
    // of 13, ink from 3 to 13 spans 10 and counts as one line, ink from 3 to 26 spans 23 and
    // counts as two.
    const int32_t Line = T->Metrics().TextHeight;
    if (C.Wrapped)
      EXPECT_GT(Ink.Bottom - Ink.Top, Line) << "the words on two lines";
    else
      EXPECT_LT(Ink.Bottom - Ink.Top, Line);
  }
}

TEST_F(TreeListCustomDrawTest, TheHeaderGlyphStandsLeftOfTheCaption) {
  TkdTreeList* T = Make();
  Fill(T, {"a"}, 0);
  T->SetShowHeader(true);
  T->GetHeaderFont()->SetColor(clRed);
  T->Columns(0)->SetCaption("Name");
  TBitmap Glyph;
  Glyph.SetWidth(8);
  Glyph.SetHeight(8);
  Glyph.GetCanvas()->GetBrush()->SetColor(clLime);
  // The whole bitmap is filled, so the glyph's width can be read back from its lime pixels.
  Glyph.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
  T->Columns(0)->SetHeaderGlyph(&Glyph);
  Show();
  const TRect Hd = T->CalcDrawInfo().Headers[0].Rect;
  // Glyph and caption have different colours, so each can be located separately within the same
  // header.
  const TInk G = InkOf(T, Hd, clLime), Text = InkOf(T, Hd, clRed);
  ASSERT_GE(G.Right, 0) << "the glyph is drawn";
  // Left and Right are both inclusive, so the width is their difference plus 1.
  EXPECT_EQ(G.Right - G.Left + 1, 8);
  EXPECT_LT(G.Left - Hd.left, 6);
  ASSERT_GE(Text.Right, 0);
  EXPECT_GT(Text.Left, G.Right) << "the caption after the glyph";
}

}  // namespace
