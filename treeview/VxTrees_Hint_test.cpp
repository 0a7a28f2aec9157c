// The tree's hints: which hint the tree asks for where (CM_HINTSHOW), the hint window's
// rectangle, placement, painting, shadow and animation steps, and the draw tree's hint
// and cell events.
#include <gtest/gtest.h>

#include <functional>

#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"
#include "platform/win32_sysmenu.h"
#include "treeview/VxTrees_HintWindow.h"
#include "treeview/VxTrees_PaintInfo.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;
namespace pt = klv::platform::test;
using klv::classlib::testutil::RectText;

namespace {

// Runs the tree's hint handling against a real form and checks three stages in turn. A CM_HINTSHOW
// request must fill a THintInfo and the tree's hint data, CalcHintRectData must turn that data
// into a window rectangle, and ActivateHintData must place and paint the window. The fixtures
// build on each other: HintTest makes a tree with a short and an overlong node, HintPaint adds a
// readable fake screen, and DrawTreeTest lays a draw tree over the first one. Flags such as
// MMXAvailable and HintWindowDestroyed are global, so the fixtures put them back after each test.
constexpr int HintRowH = 18;
// Writes a point as text, "10,20" for x 10 and y 20, so that a failed comparison prints both
// coordinates.
std::string HintPointText(const TPoint& P) { return std::to_string(P.x) + "," + std::to_string(P.y); }

// Holds a tree with two nodes: A, whose text fits the window, and B, whose text runs out of it.
// Tests fill Info through Ask and then read Info, the tree's hint data or a hint window built from
// that data.
class HintTest : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    A = Add(nullptr, u"Alpha");
    B = Add(nullptr, u"A text much longer than the tree is wide, so that its end lies outside the window");
    // The widths were measured before the texts were there.
    Tree->ClearWidthCaches();
    // The bar separates the short hint from the long one; Ask passes on the short part, "Tree
    // hint", by way of GetShortHint.
    Tree->SetHint("Tree hint|What the tree is for");
    Tree->SetShowHint(true);
    Tree->SetHintMode(hmHint);
    // Without an animation the window is complete as soon as it is shown, so pixel and position
    // checks need no waiting.
    Tree->SetHintAnimation(hatNone);
    Tree->SetFocus();
  }
  void TearDown() override {
    // One of the cases captures the mouse for the tree. A capture left behind would make the tree
    // refuse hints in later tests.
    ReleaseCapture();
    MMXAvailable = SavedMMX;
    HintWindowDestroyed = false;
    StringTreeTest::TearDown();
  }
  // Asks the tree for its hint at P (client coordinates); true when it shows one.
  bool Ask(TPoint P) {
    // Info starts from zero for each request, so a field the tree does not set stays null or
    // empty. DefaultModeUsesTheStandardWindow relies on that when it expects no window class.
    Info = THintInfo{};
    Info.HintControl = Tree;
    Info.CursorPos = P;
    // Proposes a place 20 pixels below the mouse. A tree that positions its own hint must
    // overwrite it, which the tests see as a different HintPos.
    Info.HintPos = Tree->ClientToScreen(TPoint{P.x, P.y + 20});
    Info.HintStr = GetShortHint(Tree->GetHint());
    Info.CursorRect = Tree->GetClientRect();
    // The message answers 0 when a hint may show, so the comparison turns that answer into true.
    return Tree->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)) == 0;
  }
  // The first column covers x 0 to 100 and has no hint; the second covers 100 to 250 and has the
  // hint "Second". The header options let the band show column hints.
  void AddHeaderColumns() {
    auto* Columns = Tree->GetHeader()->GetColumns();
    Columns->AddColumn()->SetWidth(100);
    Columns->AddColumn()->SetWidth(150);
    Columns->Items(1)->SetHint(u"Second");
    Tree->GetHeader()->SetOptions(TVxHeaderOptions{hoVisible, hoShowHint});
  }
  // A's text in the first column (100 wide) is longer than the column; the second column
  // is empty for A, so with toAutoSpanColumns the text may run into it.
  void LongTextInFirstColumn(bool Span) {
    AddHeaderColumns();
    Texts[{A, 0}] = u"Alpha with a longer name";
    Texts[{A, 1}] = u"";
    Tree->ClearWidthCaches();
    Tree->SetHintMode(hmTooltip);
    if (Span) {
      auto* O = Tree->GetTreeOptions();
      O->SetAutoOptions(O->GetAutoOptions() + TVxAutoOptions{toAutoSpanColumns});
    }
    // Checks the arrangement itself: the text has to end beyond the first column at 100 but before
    // the second one ends at 250. Otherwise the spanning and the clipped case would not differ.
    const TRect Text = Tree->NodeDisplayRect(A, 0, true, true);
    EXPECT_GT(Text.right, 100);
    EXPECT_LT(Text.right, 250);
  }
  // The hint window takes its data as an untyped, writable pointer, so the const of the tree's
  // accessor is cast away here.
  TVxHintData* Data() { return const_cast<TVxHintData*>(&Tree->GetHintData()); }
  // The form is passed as the owner, so the tests do not delete the window.
  TVxTreeHintWindow* NewWindow() { return new TVxTreeHintWindow(Form.get()); }

  PVxNode A = nullptr, B = nullptr;
  THintInfo Info;
  // Read when the fixture is constructed, before a test can change the flag; TearDown restores
  // this value.
  bool SavedMMX = MMXAvailable;
};

// ---------------------------------------------------------------------------------------
// Which hint the tree asks for

struct THintCase {
  // Becomes the test's name through INSTANTIATE_TEST_SUITE_P, so it must be unique and contain
  // only letters, digits and underscores.
  const char* Name;
  std::function<void(HintTest&)> Arrange;
  // In client coordinates of the tree: y 5 hits A's row, y 23 hits B's, y 150 lies below both
  // nodes, and y -5 is in the header band above the client area.
  TPoint At;
  bool Shows;
  // Runs after the common checks and may be null, as it is for most refused hints.
  std::function<void(HintTest&)> Check;
};

// Each row changes one condition of the default setup, which is hint mode hmHint, hints on and no
// mouse capture, and tells whether a hint may still show.
const THintCase HintCases[] = {
    {"NodeHintTwoPixelsBelowTheRow",
     [](HintTest&) {},
     {10, 5},
     true,
     [](HintTest& T) {
       EXPECT_EQ(T.Info.HintWindowClass, TVxTreeHintWindow::StaticClass());
       EXPECT_EQ(T.Info.HintData, T.Data());
       EXPECT_EQ(T.Data()->Node, T.A);
       // The hint stays valid over the whole row, 300 wide and 18 high, not only at the spot the
       // mouse was on.
       EXPECT_EQ(RectText(T.Info.CursorRect), RectText(TRect{0, 0, 300, HintRowH}));
       // The tree replaces the proposed place: x stays at the mouse, y becomes 18 + 2 = 20,
       // measured from the top of the client area.
       EXPECT_EQ(HintPointText(T.Info.HintPos), HintPointText(T.Tree->ClientToScreen(TPoint{10, HintRowH + 2})));
       EXPECT_EQ(RectText(T.Tree->GetLastHintRect()), RectText(T.Info.CursorRect));
     }},
    {"MouseCaptured", [](HintTest& T) { SetCapture(T.Tree->Handle()); }, {10, 5}, false, nullptr},
    {"ShowHintOff", [](HintTest& T) { T.Tree->SetShowHint(false); }, {10, 5}, false, nullptr},
    {"RubberBandActive",
     [](HintTest& T) { T.Tree->ChangeTreeStates({tsRubberBandActive}, {}); },
     {10, 5},
     false,
     nullptr},
    {"RubberBandPending",
     [](HintTest& T) { T.Tree->ChangeTreeStates({tsRubberBandPending}, {}); },
     {10, 5},
     false,
     nullptr},
    {"AutoScrolling", [](HintTest& T) { T.Tree->ChangeTreeStates({tsAutoScrolling}, {}); }, {10, 5}, false, nullptr},
    {"EditorOpenOnTheHitNode",
     [](HintTest& T) {
       // The editor state is set without opening an editor; the focused node stands for the node
       // being edited. Here it is the node under the mouse, so the hint is refused.
       T.Tree->SetFocusedNode(T.A);
       T.Tree->ChangeTreeStates({tsEditorActive}, {});
     },
     {10, 5},
     false,
     nullptr},
    {"EditorOpenOnAnotherNode",
     [](HintTest& T) {
       // The same state with the focus on B leaves A free to show its hint.
       T.Tree->SetFocusedNode(T.B);
       T.Tree->ChangeTreeStates({tsEditorActive}, {});
     },
     {10, 5},
     true,
     nullptr},
    {"DefaultModeUsesTheStandardWindow",
     [](HintTest& T) { T.Tree->SetHintMode(hmDefault); },
     {10, 5},
     true,
     [](HintTest& T) {
       EXPECT_EQ(T.Info.HintStr, "Tree hint");
       EXPECT_EQ(T.Info.HintWindowClass, nullptr);
       // The tree remembers no rectangle of its own when the standard window shows the hint.
       EXPECT_TRUE(IsRectEmpty(&T.Tree->GetLastHintRect()));
     }},
    {"TooltipWhenTheTextFits", [](HintTest& T) { T.Tree->SetHintMode(hmTooltip); }, {10, 5}, false, nullptr},
    {"TooltipWhenTheTextSticksOut",
     [](HintTest& T) { T.Tree->SetHintMode(hmTooltip); },
     {100, HintRowH + 5},
     true,
     [](HintTest& T) {
       const TRect Text = T.Tree->NodeDisplayRect(T.B, NoColumn, true, true);
       // The node's text must really end outside the 300 pixel window, or the tooltip would have
       // no reason to appear.
       EXPECT_GT(Text.right, 300);
       EXPECT_EQ(RectText(T.Info.CursorRect), RectText(Text));
       // A tooltip starts at the text's own corner rather than at the mouse, so that it can cover
       // the text.
       EXPECT_EQ(HintPointText(T.Info.HintPos), HintPointText(T.Tree->ClientToScreen(TPoint{Text.left, Text.top})));
       EXPECT_EQ(T.Data()->Node, T.B);
     }},
    {"TooltipLeftOfTheText", [](HintTest& T) { T.Tree->SetHintMode(hmTooltip); }, {1, HintRowH + 5}, false, nullptr},
    {"TooltipForTextLongerThanItsColumn", [](HintTest& T) { T.LongTextInFirstColumn(false); }, {30, 5}, true, nullptr},
    {"TooltipForTextSpanningEmptyNeighbours",
     [](HintTest& T) { T.LongTextInFirstColumn(true); },
     {30, 5},
     false,
     nullptr},
    {"HintBelowTheNodes", [](HintTest&) {}, {10, 150}, false, nullptr},
    {"HintAndDefaultBelowTheNodes",
     [](HintTest& T) { T.Tree->SetHintMode(hmHintAndDefault); },
     {10, 150},
     true,
     [](HintTest& T) {
       // With no node under the mouse, the data carries the tree's short hint in DefaultHint
       // instead, converted to wide characters.
       EXPECT_EQ(T.Data()->Node, nullptr);
       EXPECT_EQ(T.Data()->DefaultHint, u"Tree hint");
       EXPECT_EQ(T.Info.HintWindowClass, TVxTreeHintWindow::StaticClass());
     }},
    {"HintAndDefaultBelowTheNodesWithoutHint",
     [](HintTest& T) {
       T.Tree->SetHintMode(hmHintAndDefault);
       T.Tree->SetHint("");
     },
     {10, 150},
     false,
     nullptr},
    {"ColumnHintInTheHeader",
     [](HintTest& T) { T.AddHeaderColumns(); },
     {120, -5},
     true,
     [](HintTest& T) {
       EXPECT_EQ(T.Data()->DefaultHint, u"Second");
       EXPECT_EQ(T.Data()->Column, 1);
       // The rectangle is the second column's part of the band: x from 100 to 250, and y from -17
       // to 0, because the header lies above the client area.
       EXPECT_EQ(RectText(T.Info.CursorRect), RectText(TRect{100, -17, 250, 0}));
       EXPECT_EQ(T.Info.HintPos.y, T.Tree->ClientToScreen(TPoint{0, 0}).y) << "below the band";
     }},
    {"ColumnWithoutHint", [](HintTest& T) { T.AddHeaderColumns(); }, {50, -5}, false, nullptr},
    {"ColumnHintWhileTheButtonIsDown",
     [](HintTest& T) {
       T.AddHeaderColumns();
       // A pressed button over the header may be the start of a click or drag, and the column hint
       // is held back.
       T.Tree->ChangeTreeStates({tsLeftButtonDown}, {});
     },
     {120, -5},
     false,
     nullptr},
};

// Gives each row of HintCases a fresh HintTest fixture, so states set by one row do not reach the
// next.
class HintRule : public HintTest, public ::testing::WithParamInterface<THintCase> {};

TEST_P(HintRule, AsksForTheRightHint) {
  const THintCase& C = GetParam();
  C.Arrange(*this);
  EXPECT_EQ(Ask(C.At), C.Shows);
  // The answer and the tsHintShown state have to agree, whether the hint is granted or refused.
  EXPECT_EQ(Tree->HasState(tsHintShown), C.Shows);
  // A refused hint must not leave a rectangle behind, because the tree holds back further requests
  // while the mouse is in the last one.
  if (!C.Shows) EXPECT_TRUE(IsRectEmpty(&Tree->GetLastHintRect()));
  if (C.Check) C.Check(*this);
}

INSTANTIATE_TEST_SUITE_P(Cases, HintRule, ::testing::ValuesIn(HintCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(HintTest, TheLastHintStaysWhileTheMouseIsInItsRectangle) {
  ASSERT_TRUE(Ask({10, 5}));
  const TRect Last = Tree->GetLastHintRect();
  // The point (200, 10) lies in the remembered rectangle (0, 0, 300, 18), so the request is
  // refused and the hint already showing stays. At y 23 the mouse has left it and B's hint is due.
  EXPECT_FALSE(Ask({200, 10})) << "still over the row of the hint shown";
  EXPECT_EQ(RectText(Tree->GetLastHintRect()), RectText(Last));
  EXPECT_TRUE(Ask({10, HintRowH + 5})) << "the next row asks again";
  EXPECT_EQ(Data()->Node, B);
}

TEST_F(HintTest, TheNodesHintAndTooltipAreTheControlsHintByDefault) {
  klv::treeview::testutil::TTestTree* Plain = nullptr;
  Plain = new klv::treeview::testutil::TTestTree(Form.get());
  // The 8-bit hint holds Cyrillic letters in code page 1251; both node texts must come back as the
  // same wide string.
  Plain->SetHint(Cp1251("Подсказка"));
  PVxNode N = Plain->AppendChild(nullptr);
  EXPECT_EQ(Plain->NodeHint(N, NoColumn), u"Подсказка");
  EXPECT_EQ(Plain->NodeTooltip(N, NoColumn), u"Подсказка");
}

TEST_F(HintTest, TooltipsAndColumnHintsComeWithoutAPause) {
  // The message hands over a pointer to the pause, which the tree may change in place. Starting
  // from 500 shows whether it did.
  auto PauseFor = [&](bool HintActive) {
    int32_t Pause = 500;
    Tree->Perform(CM_HINTSHOWPAUSE, HintActive, reinterpret_cast<LPARAM>(&Pause));
    return Pause;
  };
  EXPECT_EQ(PauseFor(false), 500) << "node hints keep the pause";
  Tree->SetHintMode(hmTooltip);
  EXPECT_EQ(PauseFor(false), 0);
  // Over the header band once a hint window went.
  Tree->SetHintMode(hmHint);
  AddHeaderColumns();
  const TPoint OverBand = Tree->ClientToScreen(TPoint{120, -5});
  pt::MouseMove(OverBand.x, OverBand.y);
  HintWindowDestroyed = false;
  EXPECT_EQ(PauseFor(false), 500);
  // Over the band the pause falls to 0 only once the flag says that a hint window has gone. The
  // checks before and after show that neither the band nor the flag is enough alone.
  HintWindowDestroyed = true;
  EXPECT_EQ(PauseFor(false), 0);
  const TPoint OverNodes = Tree->ClientToScreen(TPoint{120, 5});
  pt::MouseMove(OverNodes.x, OverNodes.y);
  EXPECT_EQ(PauseFor(false), 500);
}

TEST_F(HintTest, F1OpensTheApplicationsHelpForTheNodesContext) {
  UINT Command = 0;
  ULONG_PTR Context = 0;
  // The handler writes to local variables by reference, and Application outlives the test. It is
  // therefore removed before the variables go out of scope.
  Application->OnHelp = [&](UINT C, ULONG_PTR D) {
    Command = C;
    Context = D;
    return true;
  };
  Tree->SetFocusedNode(B);
  // B answers 42 and other nodes 0. As 0 means no context, the search ends at B and 42 reaches the
  // help call.
  Tree->OnGetHelpContext = [&](TBaseVxTree*, PVxNode N, TColumnIndex, int32_t& C) { C = N == B ? 42 : 0; };
  Tree->Perform(WM_KEYDOWN, VK_F1, 0);
  Application->OnHelp = nullptr;
  Tree->OnGetHelpContext = nullptr;
  EXPECT_EQ(Command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(Context, 42u);
}

// ---------------------------------------------------------------------------------------
// The hint window's rectangle

TEST_F(HintTest, ATooltipCoversTheNodesTextWithItsFrameAndShadow) {
  Tree->SetHintMode(hmTooltip);
  ASSERT_TRUE(Ask({100, HintRowH + 5}));
  auto* W = NewWindow();
  const TRect Text = Tree->NodeDisplayRect(B, NoColumn, true, true);
  MMXAvailable = true;
  // The frame takes one pixel on each side and the shadow five more at the right and bottom. A
  // text 400 wide gives left -1 and right 406, and without the shadow right 401.
  EXPECT_EQ(RectText(W->CalcHintRectData(300, " ", Data())),
            RectText(TRect{-1, -1, RectWidth(Text) + 1 + 5, RectHeight(Text) + 1 + 5}));
  EXPECT_EQ(W->GetHintData().HintText, (Texts[{B, NoColumn}]));
  // Without blending there is no shadow: five pixels less each way.
  MMXAvailable = false;
  EXPECT_EQ(RectText(W->CalcHintRectData(300, " ", Data())),
            RectText(TRect{-1, -1, RectWidth(Text) + 1, RectHeight(Text) + 1}));
}

TEST_F(HintTest, AClassicHintIsItsTextWithMargins) {
  MMXAvailable = true;
  ASSERT_TRUE(Ask({10, 5}));
  // The handler's text has two lines, so that the width must come from the longer line and the
  // height from both.
  Tree->OnGetHint = [](TBaseVxTree*, PVxNode, TColumnIndex, TVSTTextType, std::u16string& S) { S = u"Two\nlines"; };
  auto* W = NewWindow();
  const TRect R = W->CalcHintRectData(300, " ", Data());
  Tree->OnGetHint = nullptr;
  TBitmap Measure;
  Measure.GetCanvas()->GetFont()->Assign(Screen->GetHintFont());
  // Measures "lines", the wider of the two, in the screen's hint font, independently of the window
  // under test.
  const int32_t TextW = Measure.GetCanvas()->TextWidth("lines");
  EXPECT_EQ(W->GetHintData().HintText, u"Two\nlines");
  EXPECT_EQ(R.left, 0);
  EXPECT_EQ(R.top, 0);
  // The width adds the text margin on both sides, 2 pixels for the frame and 5 for the shadow. The
  // height adds 6 and 5 to the two lines in the same way.
  EXPECT_EQ(RectWidth(R), TextW + 2 * Tree->GetTextMargin() + 2 + 5);
  EXPECT_EQ(RectHeight(R), 2 * W->GetTextHeight() + 6 + 5) << "a line break starts a new line";
}

TEST_F(HintTest, NothingToShowGivesAnEmptyRectangle) {
  auto* W = NewWindow();
  const TRect NoData = W->CalcHintRectData(300, " ", nullptr);
  EXPECT_TRUE(IsRectEmpty(&NoData)) << "no data";
  Tree->SetHint("");
  // The tree grants the request although the hint is empty. The window finds that out when it asks
  // for the text, and reports it with an empty rectangle.
  ASSERT_TRUE(Ask({10, 5}));
  const TRect R = W->CalcHintRectData(300, " ", Data());
  EXPECT_TRUE(IsRectEmpty(&R)) << "an empty hint text";
}

TEST_F(HintTest, AMultilineNodeWhoseTextIsVisibleGetsNoTooltip) {
  Tree->SetHintMode(hmTooltip);
  Tree->SetMultiline(A, true);
  // For a multiline node the tree grants the request, and the decision falls in CalcHintRectData,
  // which compares the wrapped text with what the row shows.
  ASSERT_TRUE(Ask({10, 5}));
  auto* W = NewWindow();
  const TRect R = W->CalcHintRectData(300, " ", Data());
  EXPECT_TRUE(IsRectEmpty(&R));
  // A text that wraps to more lines than the row shows does get one.
  Texts[{A, NoColumn}] = u"Many words that wrap over several lines in a cell far narrower than they are";
  // In a column 80 pixels wide the text wraps to many lines, so the tooltip must be taller than
  // two rows, 2 * 18 = 36 pixels.
  Tree->GetHeader()->GetColumns()->AddColumn()->SetWidth(80);
  ASSERT_TRUE(Ask({10, 5}));
  const TRect Wrapped = W->CalcHintRectData(300, " ", Data());
  EXPECT_GT(RectHeight(Wrapped), 2 * HintRowH);
}

// ---------------------------------------------------------------------------------------
// Showing and painting

TEST_F(HintTest, AHintNearTheDesktopsCornerIsMovedToStayVisible) {
  ASSERT_TRUE(Ask({10, 5}));
  auto* W = NewWindow();
  const TRect Size = W->CalcHintRectData(300, " ", Data());
  const int32_t SW = Screen->GetWidth(), SH = Screen->GetHeight();
  // Only 10 by 5 pixels of the window would be on the screen here. It must be moved, not shrunk,
  // until its right and bottom edges meet the screen's.
  W->ActivateHintData(Bounds(SW - 10, SH - 5, RectWidth(Size), RectHeight(Size)), " ", Data());
  RECT R{};
  GetWindowRect(W->Handle(), &R);
  EXPECT_EQ(R.right, SW);
  EXPECT_EQ(R.bottom, SH);
  EXPECT_EQ(R.right - R.left, RectWidth(Size));
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
}

TEST_F(HintTest, WhereTheScreenCannotBeReadTheShadowIsLeftOut) {
  MMXAvailable = true;
  ASSERT_TRUE(Ask({10, 5}));
  auto* W = NewWindow();
  const TRect Size = W->CalcHintRectData(300, " ", Data());
  W->ActivateHintData(Bounds(40, 40, RectWidth(Size), RectHeight(Size)), " ", Data());
  std::vector<RECT> Shape;
  // No screen image is set, so the background cannot be read. The window then gets a shape that
  // cuts off the five pixel strips in which the shadow would lie.
  ASSERT_TRUE(pt::NativeShape(W->Handle(), &Shape));
  ASSERT_EQ(Shape.size(), 1u);
  EXPECT_EQ(RectText(Shape[0]), RectText(TRect{0, 0, RectWidth(Size) - 5, RectHeight(Size) - 5}));
  // A screen that can be read keeps the whole window, shadow and all.
  pt::SetScreenImage(400, 300, std::vector<COLORREF>(400 * 300, RGB(1, 2, 3)));
  W->ActivateHintData(Bounds(40, 40, RectWidth(Size), RectHeight(Size)), " ", Data());
  pt::SetScreenImage(0, 0, {});
  // No shape is left from the first activation: the same window, shown again with a readable
  // screen, uses its full rectangle.
  EXPECT_FALSE(pt::NativeShape(W->Handle(), &Shape));
}

TEST(HintShadow, DarkensTheStripsBelowAndRightStepByStep) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(60, 30);
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  B.GetCanvas()->FillRect(TRect{0, 0, 60, 30});
  // For a size of 60 x 30 the hint covers columns 0 to 54 and rows 0 to 24. The shadow lies in
  // rows 25 to 29 and columns 55 to 59, starting about five pixels in from the left and top.
  CastHintShadow(B.GetCanvas()->GetHandle(), 60, 30);
  struct {
    const char* Name;
    int X, Y;
    int Grey;
  } Points[] = {
      {"HintArea", 54, 24, 255},
      {"BottomLeftOfTheShadow", 4, 27, 255},
      {"BottomStripOuterRow", 20, 29, 250},
      {"BottomStripInnerRow", 20, 25, 152},
      {"RightStripOuterColumn", 59, 10, 250},
      {"RightStripInnerColumn", 55, 10, 152},
      {"RightStripTopRow", 57, 5, 250},
      {"AboveTheRightStrip", 57, 4, 255},
  };
  // White makes the darkening easy to read: it goes from 250 at the outer edge down to 152 next to
  // the hint. Red and blue must match, so the shadow stays grey.
  for (const auto& P : Points) {
    const COLORREF C = ColorToRGB(B.GetCanvas()->GetPixel(P.X, P.Y));
    EXPECT_EQ(static_cast<int>(GetRValue(C)), P.Grey) << P.Name;
    EXPECT_EQ(static_cast<int>(GetBValue(C)), P.Grey) << P.Name;
  }
}

// The screen below the hints shows this colour (0x00BBGGRR).
constexpr COLORREF HintScreenColour = 0x00C08040;

class HintPaint : public HintTest {
 public:
  void SetUp() override {
    HintTest::SetUp();
    // Replaces the screen by one flat colour, so that each blended pixel has a value that can be
    // predicted.
    pt::SetScreenImage(400, 300, std::vector<COLORREF>(400 * 300, HintScreenColour));
  }
  void TearDown() override {
    pt::SetScreenImage(0, 0, {});
    HintTest::TearDown();
  }
  // Shows the node hint of A at screen (40, 40), over the tree's white area.
  TVxTreeHintWindow* Show(THintAnimationType Animation = hatNone) {
    MMXAvailable = true;
    Tree->SetHintAnimation(Animation);
    Tree->SetAnimationDuration(1);
    EXPECT_TRUE(Ask({10, 5}));
    auto* W = NewWindow();
    const TRect Size = W->CalcHintRectData(300, " ", Data());
    W->ActivateHintData(Bounds(40, 40, RectWidth(Size), RectHeight(Size)), " ", Data());
    klv::classlib::testutil::Pump();
    return W;
  }
  static COLORREF Px(TVxTreeHintWindow* W, int X, int Y) { return pt::WindowPixel(W->Handle(), X, Y); }
  // A COLORREF keeps red in the lowest byte, while WindowPixel returns red in the highest.
  // Swapping them turns 0x00C08040 into 0x4080C0, the form used in the comparisons.
  static COLORREF Rgb(TColor C) {
    const COLORREF R = ColorToRGB(C);
    return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
  }
};

TEST_F(HintPaint, AClassicHintIsFramedOnInfoColourWithAShadowOverTheScreen) {
  auto* W = Show();
  const int32_t Wd = W->GetWidth(), H = W->GetHeight();
  EXPECT_EQ(Px(W, 0, 0), Rgb(clBlack)) << "frame";
  EXPECT_EQ(Px(W, Wd - 6, H - 6), Rgb(clBlack)) << "frame's corner";
  EXPECT_EQ(Px(W, 2, H - 7), Rgb(clInfoBk)) << "inside, below the text";
  // The shadow darkens the screen below the hint: once at the outer row, five times at
  // the inner one.
  EXPECT_EQ(Px(W, 20, H - 1), 0x3E7DBCu);
  EXPECT_EQ(Px(W, 20, H - 5), 0x254B72u);
  EXPECT_EQ(Px(W, Wd - 1, 20), 0x3E7DBCu);
  EXPECT_EQ(Px(W, 2, H - 1), 0x4080C0u) << "left of the shadow the screen shows";
}

TEST_F(HintPaint, FadeAndSlideStepsShowTheBackgroundBehindThePartlyShownHint) {
  auto* W = Show(hatFade);
  const int32_t H = W->GetHeight();
  const COLORREF Bk = Rgb(clInfoBk);
  // Step 0 also composes the hint, so it has to come before the other steps. With a step size of
  // 1, the step is taken as the fade's alpha.
  W->PaintHint(0, 1);
  EXPECT_EQ(Px(W, 2, H - 7), 0x4080C0u) << "alpha 0: the screen only";
  W->PaintHint(128, 1);
  const COLORREF Half = Px(W, 2, H - 7);
  const COLORREF Red = (Half >> 16) & 0xFF;
  // The middle between 0x40 and the hint's 0xFF is about 0x9F. The limits 0x80 and 0xBF leave room
  // for rounding but exclude either colour alone.
  EXPECT_GT(Red, 0x40u + 0x40u) << "half way between the screen's red and the hint's";
  EXPECT_LT(Red, 0xFFu - 0x40u) << "half way between the screen's red and the hint's";
  W->PaintHint(255, 1);
  EXPECT_EQ(Px(W, 2, H - 7), Bk);
  Tree->SetHintAnimation(hatSlide);
  // Three visible rows of the slide put the hint's last three rows at the top of the window: the
  // frame line falls on row 2, the inside on row 1, and row 4 is still screen.
  W->PaintHint(3, 1);
  EXPECT_EQ(Px(W, 2, 2), Rgb(clBlack)) << "the hint's bottom frame line slid in first";
  EXPECT_EQ(Px(W, 2, 1), Bk);
  EXPECT_EQ(Px(W, 2, 4), 0x4080C0u) << "below it the screen";
  // A step size below 1 paints the complete hint whatever the step, which is how an animation
  // ends.
  W->PaintHint(0, 0);
  EXPECT_EQ(Px(W, 0, 0), Rgb(clBlack)) << "the last step paints the hint whole";
}

TEST_F(HintPaint, AnAnimationStopsWhenTheWindowGoesOrTheTreeAsks) {
  auto* W = Show();
  EXPECT_TRUE(W->AnimationStep(10, 1, nullptr));
  Tree->ChangeTreeStates({tsHintAnimationStop}, {});
  EXPECT_FALSE(W->AnimationStep(10, 1, nullptr));
  // Each stop condition is taken back before the next one is tried, so that every false has a
  // single cause.
  Tree->ChangeTreeStates({}, {tsHintAnimationStop});
  HintWindowDestroyed = true;
  EXPECT_FALSE(W->AnimationStep(10, 1, nullptr));
  HintWindowDestroyed = false;
  ShowWindow(W->Handle(), SW_HIDE);
  EXPECT_FALSE(W->AnimationStep(10, 1, nullptr)) << "hidden";
}

TEST_F(HintPaint, HidingForgetsTheDataAndTheTreesLastRectangle) {
  auto* W = Show();
  EXPECT_FALSE(IsRectEmpty(&Tree->GetLastHintRect()));
  // The flag is raised before the handle goes, so the last check proves that hiding the window
  // lowers it again.
  HintWindowDestroyed = true;
  W->ReleaseHandle();
  // An old rectangle would keep the tree from granting a new hint in the same row.
  EXPECT_TRUE(IsRectEmpty(&Tree->GetLastHintRect()));
  EXPECT_EQ(W->GetHintData().Tree, nullptr);
  EXPECT_FALSE(HintWindowDestroyed);
}

TEST_F(HintPaint, KeysAndFrameMovesLeaveAShownHintOpen) {
  auto* W = Show();
  // True means that the message closes the hint. A mouse press does, while keys and moves over
  // frames do not as long as the window exists.
  auto Closes = [&](UINT M) { return W->IsHintMsg(MSG{W->Handle(), M, 0, 0, 0, {0, 0}}); };
  EXPECT_FALSE(Closes(WM_KEYDOWN));
  EXPECT_FALSE(Closes(WM_CHAR));
  EXPECT_FALSE(Closes(WM_NCMOUSEMOVE));
  EXPECT_TRUE(Closes(WM_LBUTTONDOWN));
  W->ReleaseHandle();
  EXPECT_TRUE(Closes(WM_KEYDOWN)) << "not shown";
}

TEST_F(HintPaint, TheApplicationShowsATooltipExactlyOverTheNode) {
  Tree->SetHintMode(hmTooltip);
  MMXAvailable = true;
  const TPoint P = Tree->ClientToScreen(TPoint{100, HintRowH + 5});
  pt::MouseMove(P.x, P.y);
  klv::classlib::testutil::Pump();
  // A tooltip has no pause, so a short step of the clock is enough here; the node hints below need
  // the application's full pause.
  pt::AdvanceClock(20);
  klv::classlib::testutil::Pump();
  auto* W = dynamic_cast<TVxTreeHintWindow*>(Application->GetHintWindow());
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(W->HandleAllocated());
  RECT R{};
  GetWindowRect(W->Handle(), &R);
  const TRect Text = Tree->NodeDisplayRect(B, NoColumn, true, true);
  const TPoint TopLeft = Tree->ClientToScreen(TPoint{Text.left, Text.top});
  // The window lies one pixel left of and above the text, because its frame goes around the text
  // while the letters cover those of the node.
  EXPECT_EQ(R.left, TopLeft.x - 1);
  EXPECT_EQ(R.top, TopLeft.y - 1);
  Application->CancelHint();
}

// The tree has no hint text of its own; its node hints come from OnGetHint.
TEST_F(HintPaint, ANodeHintShowsWithoutAHintOfTheTreeTwoPixelsBelowTheRow) {
  Tree->SetHint("");
  Tree->OnGetHint = [](TBaseVxTree*, PVxNode, TColumnIndex, TVSTTextType, std::u16string& S) { S = u"About Alpha"; };
  const TPoint P = Tree->ClientToScreen(TPoint{10, 5});
  pt::MouseMove(P.x, P.y);
  klv::classlib::testutil::Pump();
  // Ten milliseconds more than the application's pause make sure the hint timer is due when
  // messages are pumped.
  pt::AdvanceClock(Application->GetHintPause() + 10);
  klv::classlib::testutil::Pump();
  Tree->OnGetHint = nullptr;
  auto* W = dynamic_cast<TVxTreeHintWindow*>(Application->GetHintWindow());
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(W->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  EXPECT_EQ(W->GetHintData().HintText, u"About Alpha");
  RECT R{};
  GetWindowRect(W->Handle(), &R);
  EXPECT_EQ(R.top, Tree->ClientToScreen(TPoint{0, HintRowH + 2}).y);
  Application->CancelHint();
}

TEST_F(HintPaint, AnEmptyNodeHintIsNotShown) {
  Tree->OnGetHint = [](TBaseVxTree*, PVxNode, TColumnIndex, TVSTTextType, std::u16string& S) { S.clear(); };
  const TPoint P = Tree->ClientToScreen(TPoint{10, 5});
  pt::MouseMove(P.x, P.y);
  klv::classlib::testutil::Pump();
  pt::AdvanceClock(Application->GetHintPause() + 10);
  klv::classlib::testutil::Pump();
  Tree->OnGetHint = nullptr;
  THintWindow* W = Application->GetHintWindow();
  // The application may have no hint window, one without a handle or a hidden one; each of these
  // counts as not shown.
  EXPECT_FALSE(W && W->HandleAllocated() && IsWindowVisible(W->Handle()));
}

TEST_F(HintPaint, ATooltipTakesTheFontTheTextIsPaintedIn) {
  Tree->SetHintMode(hmTooltip);
  Tree->OnPaintText = [](TBaseVxTree*, TCanvas* C, PVxNode, TColumnIndex, TVSTTextType) {
    // Bold is set in the paint event and nowhere else. The window can learn of it only by asking
    // the tree how the text is painted.
    C->GetFont()->SetStyle(TFontStyles{fsBold});
  };
  ASSERT_TRUE(Ask({100, HintRowH + 5}));
  auto* W = NewWindow();
  W->CalcHintRectData(300, " ", Data());
  Tree->OnPaintText = nullptr;
  EXPECT_TRUE(W->GetFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(W->GetFont()->GetName(), Tree->GetFont()->GetName());
  // A classic hint keeps the hint font.
  Tree->SetHintMode(hmHint);
  ASSERT_TRUE(Ask({10, 5}));
  // The same window is used again, so the bold style from the tooltip must be replaced and not
  // carried over.
  W->CalcHintRectData(300, " ", Data());
  EXPECT_FALSE(W->GetFont()->GetStyle().Contains(fsBold));
}

// A hint shown while another one fades in takes over: the other one's animation is told
// to stop.
TEST_F(HintPaint, AHintShownDuringAnAnimationStopsThatAnimation) {
  // Sets the state by hand, as if another hint were still fading in; the new hint itself shows
  // without an animation.
  Tree->ChangeTreeStates({tsAnimating}, {});
  auto* W = Show();
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  EXPECT_FALSE(Tree->HasState(tsAnimating));
  EXPECT_TRUE(Tree->HasState(tsHintAnimationStop));
  EXPECT_FALSE(W->AnimationStep(10, 1, nullptr));
}

// ---------------------------------------------------------------------------------------
// The draw tree

class DrawTreeTest : public HintTest {
 public:
  void SetUp() override {
    HintTest::SetUp();
    Draw = new TCustomVxDrawTree(Form.get());
    Draw->SetParent(Form.get());
    Draw->SetBorderStyle(bsNone);
    Draw->SetBounds(0, 0, 300, 200);
    Draw->SetHint("draw");
    Draw->SetShowHint(true);
    Draw->SetHintMode(hmHint);
    Draw->SetHintAnimation(hatNone);
    N = Draw->AppendChild(nullptr);
    // Both trees cover the same part of the form, so the draw tree has to be in front.
    Draw->BringToFront();
    Draw->SetFocus();
  }
  void TearDown() override {
    // The handlers refer to local variables of the tests by reference. They are removed here
    // because the tree may still paint or measure while the form is taken down.
    Draw->OnNodePaint = nullptr;
    Draw->OnNodeWidthQuery = nullptr;
    Draw->OnHintSizeQuery = nullptr;
    Draw->OnHintPaint = nullptr;
    HintTest::TearDown();
  }
  bool AskDraw(TPoint P) {
    Info = THintInfo{};
    Info.CursorPos = P;
    return Draw->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)) == 0;
  }
  TCustomVxDrawTree* Draw = nullptr;
  PVxNode N = nullptr;
};

TEST_F(DrawTreeTest, TheApplicationPaintsAndMeasuresTheCells) {
  EXPECT_EQ(Draw->NodeWidth(N, NoColumn), 2 * Draw->GetTextMargin());
  int32_t Asked = -1;
  // The event receives the tree's own width, two text margins for an empty cell, and may replace
  // it: 70 is taken as it is, without margins added.
  Draw->OnNodeWidthQuery = [&](TBaseVxTree*, TCanvas* C, PVxNode, TColumnIndex, int32_t& W) {
    Asked = W;
    EXPECT_NE(C, nullptr);
    W = 70;
  };
  EXPECT_EQ(Draw->NodeWidth(N, NoColumn), 70);
  EXPECT_EQ(Asked, 2 * Draw->GetTextMargin());
  Draw->OnNodePaint = [&](TBaseVxTree*, const TVxPaintInfo& PI) {
    EXPECT_EQ(PI.Node, N);
    PI.Canvas->GetBrush()->SetColor(clLime);
    PI.Canvas->FillRect(PI.ContentRect);
  };
  TBitmap Bm;
  Bm.SetPixelFormat(pf32bit);
  Bm.SetSize(300, 40);
  Draw->PaintTreeArea(Bm.GetCanvas(), TRect{0, 0, 300, 40}, TPoint{0, 0}, DefaultPaintPasses);
  int Lime = 0;
  // Counts the green pixels along row 9, which crosses the node. The event was given the content
  // rectangle, so a run longer than 40 pixels is expected, and none at row 30 below the node.
  for (int X = 0; X < 300; ++X) Lime += ColorToRGB(Bm.GetCanvas()->GetPixel(X, 9)) == ColorToRGB(clLime);
  EXPECT_GT(Lime, 40) << "the painted content";
  EXPECT_NE(ColorToRGB(Bm.GetCanvas()->GetPixel(150, 30)), ColorToRGB(clLime)) << "below the node";
}

TEST_F(DrawTreeTest, AHintShowsOnlyWithTheSizeTheApplicationGives) {
  EXPECT_FALSE(AskDraw({10, 5})) << "no size, no hint";
  Draw->OnHintSizeQuery = [&](TBaseVxTree*, PVxNode Node, TColumnIndex, TRect& R) {
    // The rectangle stays empty unless the handler fills it, and an empty one refuses the hint.
    // The size given here is also the size the window calculates.
    if (Node == N) R = TRect{0, 0, 60, 20};
  };
  ASSERT_TRUE(AskDraw({10, 5}));
  Draw->OnHintPaint = [&](TBaseVxTree*, TCanvas* C, PVxNode Node, const TRect& R, TColumnIndex) {
    EXPECT_EQ(Node, N);
    C->GetBrush()->SetColor(clRed);
    C->FillRect(R);
  };
  auto* W = NewWindow();
  TVxHintData* D = const_cast<TVxHintData*>(&Draw->GetHintData());
  const TRect R = W->CalcHintRectData(300, " ", D);
  EXPECT_EQ(RectText(R), RectText(TRect{0, 0, 60, 20}));
  W->ActivateHintData(Bounds(40, 40, 60, 20), " ", D);
  klv::classlib::testutil::Pump();
  // The pixel lies inside the 60 x 20 hint, so red proves that the window left its content to
  // OnHintPaint.
  EXPECT_EQ(pt::WindowPixel(W->Handle(), 10, 5), 0xFF0000u);
}

}  // namespace
