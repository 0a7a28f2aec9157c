// Drag and drop of nodes between trees of the program, with injected mouse input.
#include "treeview/VxTrees_DragDrop.h"
#include "platform/CodePages.h"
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
    Other->OnDragOver = [](TBaseVxTree*, TObject* Source, TShiftState, TDragState, const TPoint&, TDropMode,
                           int32_t&, bool& Accept) { Accept = dynamic_cast<TBaseVxTree*>(Source) != nullptr; };
    Other->OnDragDrop = [this](TBaseVxTree* T, TObject* Source, IDataObject* D, const TFormatArray& Formats,
                               TShiftState, const TPoint&, int32_t& Effect, TDropMode Mode) {
      DroppedFrom = Source;
      FormatCount = static_cast<int>(Formats.size());
      DropMode = Mode;
      PVxNode Target = T->GetDropTargetNode();
      InsertFromDataObject(T, D, Target, Mode == dmAbove ? amInsertBefore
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

}  // namespace
