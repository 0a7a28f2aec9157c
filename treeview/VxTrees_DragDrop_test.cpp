// Drag and drop of nodes between trees of the program, with injected mouse input.
#include "treeview/VxTrees_DragDrop.h"
#include "treeview/VxTrees_DragImage.h"
#include "platform/CodePages.h"
#include "platform/TextDrop.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;
namespace pt = klv::platform::test;

namespace {

class TreeDrag : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    Tree->SetBounds(0, 0, 150, 200);
    A = Add(nullptr, u"alpha");
    B = Add(nullptr, u"beta");
    Other = new TVxStringTree(Form.get());
    Other->SetParent(Form.get());
    Other->SetBorderStyle(bsNone);
    Other->SetBounds(150, 0, 150, 200);
    Other->OnGetText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) {
      S = OtherTexts[N];
    };
    Other->OnNewText = [this](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { OtherTexts[N] = S; };
    Other->HandleNeeded();
    X = Other->AppendChild(nullptr);
    OtherTexts[X].assign(1, u'x');
    // The target accepts drops of trees and inserts them at the drop target, by the mode.
    Other->OnDragOver = [](TBaseVxTree*, TObject* Source, TShiftState, TDragState, const TPoint&, TDropMode, int32_t&,
                           bool& Accept) { Accept = dynamic_cast<TBaseVxTree*>(Source) != nullptr; };
    Other->OnDragDrop = [this](TBaseVxTree* T, TObject* Source, IDataObject* D, const TFormatArray& Formats,
                               TShiftState, const TPoint&, int32_t& Effect, TDropMode Mode) {
      DroppedFrom = Source;
      FormatCount = static_cast<int>(Formats.size());
      DropMode = Mode;
      PVxNode Target = T->GetDropTargetNode();
      DropTarget = Target;
      InsertFromDataObject(T, D, Target,
                           Mode == dmAbove    ? amInsertBefore
                           : Mode == dmOnNode ? amAddChildLast
                                              : amInsertAfter);
    };
  }
  std::string Shape(TVxStringTree* T, std::map<PVxNode, std::u16string>* M) {
    std::string R;
    for (PVxNode C = T->FirstNode(); C; C = T->NextNode(C)) {
      if (!R.empty()) R += ',';
      R.append(T->NodeLevel(C), '-');
      R += klv::platform::Utf16ToUtf8(M ? (*M)[C] : Texts[{C, NoColumn}]).value_or("!");
    }
    return R;
  }
  TVxStringTree* Other = nullptr;
  std::map<PVxNode, std::u16string> OtherTexts;
  PVxNode A, B, X;
  TObject* DroppedFrom = nullptr;
  PVxNode DropTarget = nullptr;
  int FormatCount = 0;
  TDropMode DropMode = dmNowhere;
};

TEST_F(TreeDrag, DropAboveANodeOfAnotherTreeCopies) {
  Tree->SetSelected(A, true);
  // Over the upper half of the other tree's node "x", right of its text: above it.
  const TPoint Over = Other->ClientToScreen(TPoint{120, 4});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  const uint32_t Effect = RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9}));
  EXPECT_EQ(Effect, DROPEFFECT_COPY);  // another tree: copy by default
  EXPECT_EQ(DroppedFrom, Tree);
  EXPECT_GE(FormatCount, 4);
  EXPECT_EQ(DropMode, dmAbove);
  EXPECT_EQ(Shape(Other, &OtherTexts), "alpha,x");
  EXPECT_EQ(Shape(Tree, nullptr), "alpha,beta");
  EXPECT_EQ(Other->GetDropTargetNode(), nullptr);
  EXPECT_FALSE(Tree->HasState(tsOLEDragging));
}

TEST_F(TreeDrag, TargetWithoutDragOverHandlerRefuses) {
  Other->OnDragOver = nullptr;
  Tree->SetSelected(A, true);
  const TPoint Over = Other->ClientToScreen(TPoint{30, 9});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  EXPECT_EQ(RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9})), DROPEFFECT_NONE);
  EXPECT_EQ(Shape(Other, &OtherTexts), "x");
}

TEST_F(TreeDrag, EscapeCancels) {
  Tree->SetSelected(B, true);
  const TPoint Over = Other->ClientToScreen(TPoint{30, 9});
  pt::MouseMove(Over.x, Over.y);
  pt::KeyPress(VK_ESCAPE);
  EXPECT_EQ(RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 27})), DROPEFFECT_NONE);
  EXPECT_EQ(Shape(Other, &OtherTexts), "x");
}

TEST_F(TreeDrag, ProposedEffectsFollowKeysAndSource) {
  const int32_t All = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  EXPECT_EQ(Tree->ProposeDropEffect(Tree, {}, TPoint{0, 0}, All), int32_t(DROPEFFECT_MOVE));
  EXPECT_EQ(Tree->ProposeDropEffect(Other, {}, TPoint{0, 0}, All), int32_t(DROPEFFECT_COPY));
  EXPECT_EQ(Tree->ProposeDropEffect(Other, {ssShift}, TPoint{0, 0}, All), int32_t(DROPEFFECT_MOVE));
  EXPECT_EQ(Tree->ProposeDropEffect(Tree, {ssCtrl}, TPoint{0, 0}, All), int32_t(DROPEFFECT_COPY));
  EXPECT_EQ(Tree->ProposeDropEffect(Tree, {ssCtrl, ssShift}, TPoint{0, 0}, All), int32_t(DROPEFFECT_LINK));
}

// Drags started with the mouse: a press on a node's text and a move past the system drag
// threshold (4 pixels) with the button down.
TEST_F(TreeDrag, PressAndMovePastTheThresholdDragsTheNode) {
  Tree->SetDragMode(dmAutomatic);
  const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
  const TPoint Over = Other->ClientToScreen(TPoint{120, 4});
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Press.x + 2, Press.y);  // within the threshold: still pending
  pt::MouseMove(Over.x, Over.y);
  pt::MouseMove(Over.x, Over.y + 1);
  pt::MouseUp(Over.x, Over.y + 1);
  pt::PumpMessages();
  EXPECT_EQ(DroppedFrom, Tree);
  EXPECT_EQ(Shape(Other, &OtherTexts), "alpha,x");
  EXPECT_EQ(Shape(Tree, nullptr), "alpha,beta");
  EXPECT_FALSE(Tree->HasState(tsOLEDragPending));
  EXPECT_FALSE(Tree->HasState(tsOLEDragging));
  EXPECT_FALSE(Tree->HasState(tsLeftButtonDown));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TreeDrag, PressWithoutADragStartsNone) {
  struct Row {
    const char* Name;
    TDragMode Mode;
    bool Allow;  // the answer of OnDragAllowed
    int Move;    // pixels moved right before the release
  };
  for (const Row& R :
       {Row{"automatic, moved within the threshold", dmAutomatic, false, 3},
        Row{"manual without permission", dmManual, false, 60}, Row{"manual, allowed, not moved", dmManual, true, 0}}) {
    SCOPED_TRACE(R.Name);
    Tree->SetDragMode(R.Mode);
    Tree->OnDragAllowed = [&R](TBaseVxTree*, PVxNode, TColumnIndex, bool& Allowed) { Allowed = R.Allow; };
    const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
    pt::MouseDown(Press.x, Press.y);
    pt::MouseMove(Press.x + R.Move, Press.y);
    pt::MouseUp(Press.x + R.Move, Press.y);
    pt::PumpMessages();
    EXPECT_EQ(DroppedFrom, nullptr);
    EXPECT_EQ(Shape(Other, &OtherTexts), "x");
    EXPECT_FALSE(Tree->HasState(tsOLEDragPending));
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// The right button drags the selection as the left one does, and the drop's key state
// names it (a target may ask what to do); a release before the threshold is a plain right
// click, which asks for the node's menu; Escape cancels.
TEST_F(TreeDrag, RightButtonDragsPastTheThreshold) {
  struct Row {
    const char* Name;
    int Move;     // pixels moved down onto the other tree (0: released in place)
    bool Escape;  // Escape pressed before the release
    const char* OtherShape;
    bool MenuAsked;
  };
  Tree->SetDragMode(dmAutomatic);
  TShiftState DropShift;
  Other->OnDragDrop = [&](TBaseVxTree* T, TObject*, IDataObject* D, const TFormatArray&, TShiftState Shift,
                          const TPoint&, int32_t&, TDropMode) {
    DropShift = Shift;
    InsertFromDataObject(T, D, T->GetDropTargetNode(), amInsertAfter);
  };
  bool MenuAsked = false;
  Tree->OnGetPopupMenu = [&](TBaseVxTree*, PVxNode, TColumnIndex, const TPoint&, bool&, TPopupMenu*&) {
    MenuAsked = true;
  };
  for (const Row& R : {Row{"dragged onto the other tree", 1, false, "x,alpha", false},
                       Row{"released in place: a right click", 0, false, "x", true},
                       Row{"Escape during the drag", 1, true, "x", false}}) {
    SCOPED_TRACE(R.Name);
    Other->Clear();
    X = Other->AppendChild(nullptr);
    OtherTexts[X].assign(1, u'x');
    DropShift = {};
    MenuAsked = false;
    Tree->ClearSelection();
    Tree->SetSelected(A, true);
    const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
    const TPoint Over = Other->ClientToScreen(TPoint{120, 14});
    const TPoint Release = R.Move ? Over : Press;
    pt::AdvanceClock(2000);  // not a double click
    pt::MouseDown(Press.x, Press.y, 3);
    pt::MouseMove(Release.x, Release.y);
    if (R.Escape) pt::KeyPress(VK_ESCAPE);
    pt::MouseUp(Release.x, Release.y, 3);
    pt::PumpMessages();
    EXPECT_EQ(Shape(Other, &OtherTexts), R.OtherShape);
    EXPECT_EQ(DropShift.Contains(ssRight), std::string(R.OtherShape) != "x");
    EXPECT_EQ(MenuAsked, R.MenuAsked);
    EXPECT_EQ(Shape(Tree, nullptr), "alpha,beta");
    EXPECT_FALSE(Tree->HasState(tsOLEDragPending));
    EXPECT_FALSE(Tree->HasState(tsOLEDragging));
    EXPECT_FALSE(Tree->HasState(tsRightButtonDown));
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(TreeDrag, ManualModeDragsWhenTheEventAllows) {
  Tree->SetDragMode(dmManual);
  Tree->OnDragAllowed = [](TBaseVxTree*, PVxNode, TColumnIndex, bool& Allowed) { Allowed = true; };
  const TPoint Press = Tree->ClientToScreen(TPoint{30, 27});
  const TPoint Over = Other->ClientToScreen(TPoint{120, 14});
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  pt::PumpMessages();
  EXPECT_EQ(Shape(Other, &OtherTexts), "x,beta");
}

TEST_F(TreeDrag, PressOnASelectedNodeKeepsTheSelectionForTheDrag) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Tree->SetDragMode(dmAutomatic);
  Tree->SetSelected(A, true);
  Tree->SetSelected(B, true);
  const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
  const TPoint Over = Other->ClientToScreen(TPoint{120, 14});
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  pt::PumpMessages();
  EXPECT_EQ(Shape(Other, &OtherTexts), "x,alpha,beta");
  // Without a drag the release keeps only the pressed node.
  Tree->SetSelected(B, true);
  pt::AdvanceClock(2000);  // not a double click
  pt::MouseClick(Press.x, Press.y);
  pt::PumpMessages();
  EXPECT_TRUE(Tree->GetSelected(A));
  EXPECT_FALSE(Tree->GetSelected(B));
}

// A collapsed node held under the mouse opens after the expand delay; the drop then goes
// on one of its children. The target lets the clock pass the delay when the drag first
// comes over it and releases the button once the node has opened.
TEST_F(TreeDrag, HoveringACollapsedNodeExpandsItAfterTheDelay) {
  PVxNode Child = Other->AppendChild(X);
  OtherTexts[Child] = u"child";
  ASSERT_FALSE(Other->GetExpanded(X));
  Other->SetAutoExpandDelay(300);
  Tree->SetDragMode(dmAutomatic);
  bool Advanced = false;
  auto Accept = Other->OnDragOver;
  Other->OnDragOver = [&](TBaseVxTree* S, TObject* Src, TShiftState Sh, TDragState St, const TPoint& P, TDropMode M,
                          int32_t& E, bool& Ok) {
    Accept(S, Src, Sh, St, P, M, E, Ok);
    if (!Advanced && St != dsDragLeave) {
      Advanced = true;
      pt::AdvanceClock(299);
      EXPECT_FALSE(Other->GetExpanded(X));
      pt::AdvanceClock(2);
    }
  };
  const TPoint ChildRow = Other->ClientToScreen(TPoint{50, 27});
  Other->OnExpanded = [&](TBaseVxTree*, PVxNode) {
    pt::MouseMove(ChildRow.x, ChildRow.y);
    pt::MouseUp(ChildRow.x, ChildRow.y);
  };
  const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
  const TPoint Over = Other->ClientToScreen(TPoint{20, 9});
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Over.x, Over.y);
  pt::MouseMove(Over.x + 1, Over.y);
  pt::PumpMessages();
  EXPECT_TRUE(Other->GetExpanded(X));
  EXPECT_EQ(DropTarget, Child);
  EXPECT_NE(Shape(Other, &OtherTexts).find("alpha"), std::string::npos);
}

// With auto-scrolling, a drag resting near the lower edge scrolls the tree after the
// scroll delay; Escape then ends the drag.
TEST_F(TreeDrag, DragNearTheLowerEdgeScrollsAfterTheDelay) {
  for (int I = 0; I < 30; ++I) Add(nullptr, u"n");
  Tree->GetTreeOptions()->SetAutoOptions(Tree->GetTreeOptions()->GetAutoOptions() + toAutoScroll);
  Tree->SetAutoScrollDelay(200);
  Tree->SetDragMode(dmAutomatic);
  int Calls = 0;
  Tree->OnDragOver = [&](TBaseVxTree*, TObject*, TShiftState, TDragState St, const TPoint&, TDropMode, int32_t&,
                         bool& Ok) {
    Ok = true;
    if (St != dsDragLeave && ++Calls == 1) {
      EXPECT_TRUE(Tree->HasState(tsAutoScrollPending));
      pt::AdvanceClock(201);
    }
  };
  int64_t Scrolled = 0;
  Tree->OnScroll = [&](TBaseVxTree*, int64_t, int64_t DY) {
    if (Scrolled == 0) pt::KeyPress(VK_ESCAPE);
    Scrolled += DY;
  };
  const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
  const TPoint Edge = Tree->ClientToScreen(TPoint{30, 195});
  pt::MouseDown(Press.x, Press.y);
  pt::MouseMove(Edge.x, Edge.y);
  pt::MouseMove(Edge.x, Edge.y + 1);
  pt::PumpMessages();
  EXPECT_LT(Scrolled, 0);
  EXPECT_LT(Tree->GetOffsetY(), 0);
  EXPECT_FALSE(Tree->HasState(tsAutoScrolling));
  EXPECT_FALSE(Tree->HasState(tsAutoScrollPending));
  EXPECT_EQ(Shape(Tree, nullptr).substr(0, 11), "alpha,beta,");  // cancelled: nothing moved
}

// Away from the edges, or without the option, nothing scrolls.
TEST_F(TreeDrag, ScrollDirectionsOnlyNearAnEdgeThatCanScroll) {
  for (int I = 0; I < 30; ++I) Add(nullptr, u"n");
  Tree->GetTreeOptions()->SetAutoOptions(Tree->GetTreeOptions()->GetAutoOptions() + toAutoScroll);
  Tree->SetSelected(A, true);
  uint32_t Seen[3] = {};
  int Call = 0;
  Tree->OnDragOver = [&](TBaseVxTree*, TObject*, TShiftState, TDragState St, const TPoint&, TDropMode, int32_t&,
                         bool& Ok) {
    Ok = true;
    if (St != dsDragLeave && Call < 3) Seen[Call++] = (Tree->HasState(tsAutoScrollPending) ? 1u : 0u);
  };
  for (TPoint P : {TPoint{30, 100}, TPoint{30, 3}, TPoint{30, 195}}) {
    const TPoint S = Tree->ClientToScreen(P);
    pt::MouseMove(S.x, S.y);
  }
  pt::KeyPress(VK_ESCAPE);
  RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9}));
  EXPECT_EQ(Seen[0], 0u) << "middle";
  EXPECT_EQ(Seen[1], 0u) << "top edge at offset 0";
  EXPECT_EQ(Seen[2], 1u) << "bottom edge with more below";
}

// Text dropped by another program reaches the tree's drop path without a source; the
// handler here makes a node of each line.
TEST_F(TreeDrag, TextFromAnotherProgramGoesToTheDropPath) {
  AcceptTextDrops(Other);
  bool FromProgram = true;
  Other->OnDragOver = [&](TBaseVxTree*, TObject* Source, TShiftState, TDragState, const TPoint&, TDropMode, int32_t&,
                          bool& Accept) { Accept = Source == nullptr; };
  Other->OnDragDrop = [&](TBaseVxTree* T, TObject* Source, IDataObject* D, const TFormatArray&, TShiftState,
                          const TPoint&, int32_t&, TDropMode) {
    FromProgram = Source != nullptr;
    ASSERT_TRUE(D->Has(CF_UNICODETEXT));
    ASSERT_TRUE(D->Has(CF_TEXT));
    const std::string& W = D->Formats[CF_UNICODETEXT];
    std::u16string Text(reinterpret_cast<const char16_t*>(W.data()), W.size() / 2 - 1);
    for (size_t At = 0; At <= Text.size();) {
      const size_t End = std::min(Text.find(u'\n', At), Text.size());
      PVxNode N = T->AppendChild(nullptr);
      OtherTexts[N] = Text.substr(At, End - At);
      At = End + 1;
    }
  };
  // Over node "x" it becomes the drop target, as in drags inside the program; going away clears it.
  const TPoint OnX = Other->ClientToScreen(TPoint{10, 9});
  EXPECT_TRUE(klv::platform::TextDropAt(POINT{OnX.x, OnX.y}, nullptr)) << "asking takes nothing";
  EXPECT_EQ(Other->GetDropTargetNode(), X);
  klv::platform::TextDropLeave();
  EXPECT_EQ(Other->GetDropTargetNode(), nullptr);
  EXPECT_EQ(Shape(Other, &OtherTexts), "x");
  const TPoint P = Other->ClientToScreen(TPoint{30, 60});
  EXPECT_TRUE(klv::platform::TextDropAt(POINT{P.x, P.y}, nullptr));
  const std::string Text = "one\n\xd0\xb4\xd0\xb2\xd0\xb0";  // "one", then Cyrillic "dva"
  EXPECT_TRUE(klv::platform::TextDropAt(POINT{P.x, P.y}, &Text));
  EXPECT_FALSE(FromProgram);
  EXPECT_EQ(Shape(Other, &OtherTexts), "x,one,\xd0\xb4\xd0\xb2\xd0\xb0");
  // Outside the registered tree nothing takes it.
  const TPoint Off = Tree->ClientToScreen(TPoint{30, 60});
  EXPECT_FALSE(klv::platform::TextDropAt(POINT{Off.x, Off.y}, &Text));
}

// While the nodes travel their picture follows the pointer: a faded image of the dragged
// node under the mouse, in a window of its own that the drop target does not see.
TEST_F(TreeDrag, TheDraggedNodesShowTheirImageUnderThePointer) {
  Tree->SetSelected(A, true);
  Tree->SetDragWidth(120);
  Tree->SetDragHeight(40);
  bool Shown = false, UnderPointer = false;
  int Darker = 0;
  Other->OnDragOver = [&](TBaseVxTree*, TObject*, TShiftState, TDragState State, const TPoint& Pt, TDropMode, int32_t&,
                          bool& Accept) {
    Accept = true;
    if (State == dsDragLeave) return;
    TVxDragImage* Image = Tree->GetDragImage();
    Shown = Image->IsShown();
    const TRect R = Image->ScreenRect();
    const TPoint S = Other->ClientToScreen(Pt);
    UnderPointer = S.x >= R.left && S.x < R.right && S.y >= R.top && S.y < R.bottom;
    // The node's text (dark pixels) shows through the image left of the pointer, where
    // the tree below is empty.
    Darker = 0;
    for (int X = 0; X < R.right - R.left; ++X)
      for (int Y = 0; Y < R.bottom - R.top; ++Y)
        if ((pt::WindowPixel(Image->GetWindow(), X, Y) & 0xFF) < 0xA0) ++Darker;
  };
  const TPoint Over = Other->ClientToScreen(TPoint{100, 80});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9}));
  EXPECT_TRUE(Shown);
  EXPECT_TRUE(UnderPointer);
  EXPECT_GT(Darker, 10);
  EXPECT_FALSE(Tree->GetDragImage()->IsShown()) << "gone after the drop";
  EXPECT_EQ(Tree->GetDragImage()->GetWindow(), nullptr);
}

// The drag's start and end: an open edit ends, a focused node that is not selected is
// selected and dragged, and OnStartDrag and OnEndDrag fire around the drag.
TEST_F(TreeDrag, StartSelectsTheFocusedNodeAndTellsStartAndEnd) {
  Tree->SetFocusedNode(B);
  Tree->ClearSelection();
  std::string Events;
  Tree->OnStartDrag = [&](TObject*, TDragObject*&) { Events += "start;"; };
  Tree->OnEndDrag = [&](TObject* Sender, TObject* Target, int32_t, int32_t) {
    Events += Target == Sender ? "end;" : "end elsewhere;";
  };
  Other->OnDragDrop = [&](TBaseVxTree* T, TObject*, IDataObject* D, const TFormatArray&, TShiftState, const TPoint&,
                          int32_t&, TDropMode) {
    Events += "drop;";
    InsertFromDataObject(T, D, nullptr, amAddChildLast);
  };
  const TPoint Over = Other->ClientToScreen(TPoint{30, 60});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 27}));
  EXPECT_EQ(Events, "start;drop;end;");
  EXPECT_TRUE(Tree->GetSelected(B));
  EXPECT_EQ(Shape(Other, &OtherTexts), "x,beta");
}

// Both buttons down cancel the drag.
TEST_F(TreeDrag, TheOtherButtonPressedCancels) {
  Tree->SetSelected(A, true);
  const TPoint Over = Other->ClientToScreen(TPoint{30, 9});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseDown(Over.x, Over.y, 3);
  pt::MouseUp(Over.x, Over.y);
  EXPECT_EQ(RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9})), DROPEFFECT_NONE);
  pt::MouseUp(Over.x, Over.y, 3);
  pt::PumpMessages();
  EXPECT_EQ(Shape(Other, &OtherTexts), "x");
  EXPECT_EQ(Other->GetDropTargetNode(), nullptr);
}

// Where in a row the target takes a drop: in a report only the main column's label.
TEST_F(TreeDrag, ReportModeTakesDropsOnlyOnTheMainColumnsLabel) {
  struct Row {
    const char* Name;
    bool Report;
    int X;  // client x over node "x" (its text ends before 40)
    bool Target;
  };
  for (const Row& R :
       {Row{"tree, on the label", false, 22, true}, Row{"tree, right of the label", false, 120, true},
        Row{"report, on the label", true, 22, true}, Row{"report, right of the label", true, 120, false}}) {
    SCOPED_TRACE(R.Name);
    TVxMiscOptions O = Other->MiscOptions();
    if (R.Report)
      O.Include(toReportMode);
    else
      O.Exclude(toReportMode);
    Other->GetTreeOptions()->SetMiscOptions(O);
    uint32_t Effect = DROPEFFECT_COPY;
    Other->HandleOleDragEnter(MK_LBUTTON, Other->ClientToScreen(TPoint{R.X, 9}), Effect);
    EXPECT_EQ(Other->GetDropTargetNode() == X, R.Target);
    Other->HandleOleDragLeave();
  }
}

// A new drop target with no focused column gets the main column.
TEST_F(TreeDrag, ANewDropTargetFocusesTheMainColumn) {
  TVxHeader* H = Other->GetHeader();
  for (int I = 0; I < 2; ++I) H->GetColumns()->AddColumn()->SetWidth(70);
  H->SetOptions(H->GetOptions() + TVxHeaderOptions{hoVisible});
  H->SetMainColumn(1);
  Other->SetFocusedColumn(NoColumn);
  ASSERT_EQ(Other->GetFocusedColumn(), NoColumn);
  uint32_t Effect = DROPEFFECT_COPY;
  Other->HandleOleDragEnter(MK_LBUTTON, Other->ClientToScreen(TPoint{90, 9}), Effect);
  EXPECT_EQ(Other->GetFocusedColumn(), 1);
  Other->HandleOleDragLeave();
}

// Only a tree that accepts drops (toAcceptOLEDrop) is a drop target; the option can be
// taken away and given back.
TEST_F(TreeDrag, OnlyATreeThatAcceptsDropsTakesThem) {
  Tree->SetSelected(A, true);
  for (bool Accept : {false, true}) {
    SCOPED_TRACE(Accept ? "accepting" : "not accepting");
    TVxMiscOptions O = Other->MiscOptions();
    if (Accept)
      O.Include(toAcceptOLEDrop);
    else
      O.Exclude(toAcceptOLEDrop);
    Other->GetTreeOptions()->SetMiscOptions(O);
    EXPECT_EQ(Other->IsDropTargetRegistered(), Accept);
    DroppedFrom = nullptr;
    const TPoint Over = Other->ClientToScreen(TPoint{30, 60});
    pt::MouseMove(Over.x, Over.y);
    pt::MouseUp(Over.x, Over.y);
    RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9}));
    EXPECT_EQ(DroppedFrom != nullptr, Accept);
  }
}

// The class library's own drag (DragType dtLib): the tree starts it past the threshold,
// the other tree takes it as a drop of the tree itself (no data), and the source hears of
// the end and of the release the drag loop took.
TEST_F(TreeDrag, TheClassLibrarysDragCarriesTheTreeItself) {
  struct Row {
    const char* Name;
    bool Escape;
    bool Dropped;
  };
  Tree->SetDragType(dtLib);
  Tree->SetDragMode(dmAutomatic);
  TObject* Ended = nullptr;
  bool EndHeard = false;
  Tree->OnEndDrag = [&](TObject*, TObject* Target, int32_t, int32_t) {
    EndHeard = true;
    Ended = Target;
  };
  bool DataGiven = true;
  Other->OnDragDrop = [&](TBaseVxTree* T, TObject* Source, IDataObject* D, const TFormatArray&, TShiftState,
                          const TPoint&, int32_t&, TDropMode) {
    DroppedFrom = Source;
    DropTarget = T->GetDropTargetNode();
    DataGiven = D != nullptr;
  };
  for (const Row& R : {Row{"dropped on the other tree's node", false, true}, Row{"Escape", true, false}}) {
    SCOPED_TRACE(R.Name);
    DroppedFrom = nullptr;
    DropTarget = nullptr;
    EndHeard = false;
    Ended = nullptr;
    pt::AdvanceClock(2000);
    const TPoint Press = Tree->ClientToScreen(TPoint{30, 9});
    const TPoint Over = Other->ClientToScreen(TPoint{12, 9});
    pt::MouseDown(Press.x, Press.y);
    pt::MouseMove(Press.x + 20, Press.y);
    pt::MouseMove(Over.x, Over.y);
    if (R.Escape) pt::KeyPress(VK_ESCAPE);
    pt::MouseUp(Over.x, Over.y);
    pt::PumpMessages();
    EXPECT_EQ(DroppedFrom, R.Dropped ? Tree : nullptr);
    EXPECT_EQ(DropTarget, R.Dropped ? X : nullptr);
    EXPECT_FALSE(DataGiven);
    EXPECT_TRUE(EndHeard);
    EXPECT_EQ(Ended, R.Dropped ? static_cast<TObject*>(Other) : nullptr);
    for (TVxTreeState S : {tsLibDragging, tsLibDragPending, tsOwnDragObject, tsLeftButtonDown})
      EXPECT_FALSE(Tree->HasState(S)) << int(S);
    EXPECT_FALSE(Other->HasState(tsLibDragging));
    EXPECT_EQ(Other->GetDropTargetNode(), nullptr);
  }
}

// The tree's own drag waits for the threshold StartNodeDrag was given, or starts at once.
TEST_F(TreeDrag, StartNodeDragTakesItsThreshold) {
  Tree->SetSelected(A, true);
  Tree->StartNodeDrag(false, 30);
  EXPECT_EQ(Tree->GetDragThreshold(), 30);
  EXPECT_TRUE(Tree->HasState(tsOLEDragPending));
  Tree->StartNodeDrag(true, 2);  // a drag is pending: nothing changes
  EXPECT_EQ(Tree->GetDragThreshold(), 30);
  ReleaseCapture();
  Tree->ChangeTreeStates({}, {tsOLEDragPending});
  Tree->StartNodeDrag(false, -1);
  EXPECT_EQ(Tree->GetDragThreshold(), GetSystemMetrics(SM_CXDRAG));
  ReleaseCapture();
  Tree->ChangeTreeStates({}, {tsOLEDragPending});
  // At once: the drag runs from the last click to the release waiting in the queue.
  const TPoint Over = Other->ClientToScreen(TPoint{30, 60});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  Tree->StartNodeDrag(true, -1);
  EXPECT_EQ(DroppedFrom, Tree);
  EXPECT_FALSE(Tree->HasState(tsOLEDragging));
}

// The drag manager forwards the drop-target calls to its tree and tells which tree of the
// program the data come from while the drag is over it.
TEST_F(TreeDrag, TheDragManagerForwardsAndTellsTheSource) {
  auto* M = dynamic_cast<TVxDragManager*>(Other->AcquireDragManager());
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Other->AcquireDragManager(), M) << "one per tree";
  Tree->SetSelected(A, true);
  IDataObject Data;
  FillTreeData(Tree, Tree->SortedSelection(true), Data);
  const TPoint OnX = Other->ClientToScreen(TPoint{22, 9});  // on x's label
  uint32_t Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(M->DragEnter(&Data, MK_LBUTTON, OnX, Effect), S_OK);
  EXPECT_TRUE(M->TargetActive());
  EXPECT_EQ(M->SourceTree(), Tree);
  EXPECT_EQ(M->CurrentDataObject(), &Data);
  EXPECT_EQ(Other->GetDropTargetNode(), X);
  EXPECT_EQ(Effect, uint32_t(DROPEFFECT_COPY));  // from another tree: a copy
  EXPECT_EQ(M->DragLeave(), S_OK);
  EXPECT_FALSE(M->TargetActive());
  EXPECT_EQ(M->SourceTree(), nullptr);
  EXPECT_EQ(Other->GetDropTargetNode(), nullptr);
  // Entered again and dropped: the drop reaches OnDragDrop with the manager's source.
  Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  M->DragEnter(&Data, MK_LBUTTON, OnX, Effect);
  Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  EXPECT_EQ(M->Drop(&Data, 0, OnX, Effect), S_OK);
  EXPECT_EQ(DroppedFrom, Tree);
  EXPECT_EQ(Shape(Other, &OtherTexts), "x,-alpha");
  EXPECT_FALSE(M->TargetActive());
  // Outside a drop the current data are the tree's selection.
  Other->SetSelected(X, true);
  IDataObject* Current = M->CurrentDataObject();
  ASSERT_NE(Current, nullptr);
  EXPECT_EQ(TreeFromDataObject(Current), Other);
}

// An application may give the drag manager and the dragged data.
TEST_F(TreeDrag, TheApplicationMayGiveTheManagerAndTheData) {
  struct TOwnManager : IVxDragManager {
    void ReleaseHelperTarget() override {}
    IDataObject* CurrentDataObject() override { return nullptr; }
    TBaseVxTree* SourceTree() override { return nullptr; }
    bool HasDropHelper() override { return false; }
    bool TargetActive() override { return false; }
  } Own;
  TVxStringTree* Third = new TVxStringTree(Form.get());
  Third->OnCreateDragManager = [&](TBaseVxTree*, IVxDragManager*& Manager) { Manager = &Own; };
  EXPECT_EQ(Third->AcquireDragManager(), &Own);
  IDataObject Given;
  Given.Formats[CF_TEXT] = std::string("given\0", 6);
  Tree->OnCreateDataObject = [&](TBaseVxTree*, IDataObject*& D) { D = &Given; };
  IDataObject* Dropped = nullptr;
  Other->OnDragDrop = [&](TBaseVxTree*, TObject*, IDataObject* D, const TFormatArray&, TShiftState, const TPoint&,
                          int32_t&, TDropMode) { Dropped = D; };
  Tree->SetSelected(A, true);
  const TPoint Over = Other->ClientToScreen(TPoint{30, 60});
  pt::MouseMove(Over.x, Over.y);
  pt::MouseUp(Over.x, Over.y);
  RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9}));
  EXPECT_EQ(Dropped, &Given);
}

// The image shows while the drag is over a tree and goes when it leaves for elsewhere.
TEST_F(TreeDrag, TheImageShowsOverTreesOnly) {
  Tree->SetSelected(A, true);
  std::string Seen;  // per drag-over call of the other tree: its state and whether the image showed
  Other->OnDragOver = [&](TBaseVxTree*, TObject*, TShiftState, TDragState State, const TPoint&, TDropMode, int32_t&,
                          bool& Accept) {
    Accept = true;
    Seen += State == dsDragLeave ? "leave:" : State == dsDragEnter ? "enter:" : "move:";
    Seen += Tree->GetDragImage()->IsShown() ? "shown " : "hidden ";
  };
  Other->OnDragDrop = [](TBaseVxTree*, TObject*, IDataObject*, const TFormatArray&, TShiftState, const TPoint&,
                         int32_t&, TDropMode) {};
  const TPoint OnOther = Other->ClientToScreen(TPoint{30, 60});
  const TPoint Outside{500, 400};  // beyond the form: no tree there
  pt::MouseMove(OnOther.x, OnOther.y);
  pt::MouseMove(Outside.x, Outside.y);
  pt::MouseMove(OnOther.x, OnOther.y + 1);
  pt::MouseMove(OnOther.x, OnOther.y + 2);
  pt::MouseUp(OnOther.x, OnOther.y + 2);
  RunTreeDrag(Tree, Tree->ClientToScreen(TPoint{30, 9}));
  // Shown once over a tree (after its enter was told), hidden at the leave, shown again.
  EXPECT_EQ(Seen, "enter:hidden leave:hidden enter:hidden move:shown move:shown ");
}

}  // namespace
