// In-place editing of string tree cells through the default edit link.
#include "treeview/VxTrees_Edit.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

class InPlaceEdit : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    A = Add(nullptr, u"中文 Имя");  // the Chinese characters do not exist in Windows-1251
    B = Add(nullptr, u"other");
    Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + TVxMiscOptions{toEditable});
    Tree->OnEdited = [this](TBaseVxTree*, PVxNode, TColumnIndex) { ++Edited; };
    Tree->OnEditCancelled = [this](TBaseVxTree*, TColumnIndex) { ++Cancelled; };
  }
  TVxEdit* Edit() {
    auto* L = dynamic_cast<TStringEditLink*>(Tree->GetEditLink());
    return L ? L->Edit() : nullptr;
  }
  std::u16string TextOf(PVxNode N) { return Texts[{N, NoColumn}]; }
  void Key(uint16_t K) { Edit()->Perform(WM_KEYDOWN, K, 0); }
  void Char(uint8_t C) { Edit()->Perform(WM_CHAR, C, 0); }
  PVxNode A, B;
  int Edited = 0, Cancelled = 0;
};

TEST_F(InPlaceEdit, TextSurvivesAsUnicode) {
  ASSERT_TRUE(Tree->EditNodeCell(A, NoColumn));
  ASSERT_NE(Edit(), nullptr);
  EXPECT_EQ(Edit()->GetWideText(), u"中文 Имя");
  EXPECT_EQ(Edit()->GetSelLength(), 6);  // all selected
  Key(VK_END);
  Char(' ');
  Char(0xC4);  // 'Д' in Windows-1251
  Key(VK_RETURN);
  EXPECT_FALSE(Tree->EditorActive());
  EXPECT_EQ(TextOf(A), u"中文 Имя Д");
  EXPECT_EQ(Edited, 1);
}

TEST_F(InPlaceEdit, EscapeCancelsAndKeepsTheText) {
  ASSERT_TRUE(Tree->EditNodeCell(A, NoColumn));
  Char('x');  // replaces the selection
  EXPECT_EQ(Edit()->GetWideText(), u"x");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Tree->EditorActive());
  EXPECT_EQ(TextOf(A), u"中文 Имя");
  EXPECT_EQ(Cancelled, 1);
  EXPECT_EQ(Edited, 0);
}

TEST_F(InPlaceEdit, BackspaceAndDelete) {
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  Key(VK_END);
  Char(8);
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Edit()->GetWideText(), u"the");
  EXPECT_TRUE(Tree->EndEditing());
  EXPECT_EQ(TextOf(B), u"the");
}

TEST_F(InPlaceEdit, NotEditableOrReadOnlyOpensNothing) {
  Tree->GetTreeOptions()->SetMiscOptions({});
  EXPECT_FALSE(Tree->EditNodeCell(A, NoColumn));
  Tree->GetTreeOptions()->SetMiscOptions({toEditable, toReadOnly});
  EXPECT_FALSE(Tree->EditNodeCell(A, NoColumn));
  Tree->GetTreeOptions()->SetMiscOptions({toEditable});
  Tree->SetDisabled(A, true);
  EXPECT_FALSE(Tree->EditNodeCell(A, NoColumn));
  EXPECT_EQ(Tree->GetEditLink(), nullptr);
}

TEST_F(InPlaceEdit, EditorCoversTheCellAndStaysInTheClientArea) {
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  const TRect R = Edit()->GetBoundsRect();
  const TRect N = Tree->NodeDisplayRect(B, NoColumn, true, true);
  EXPECT_EQ(R.left, N.left);
  EXPECT_GE(R.right - R.left, 30);
  EXPECT_LE(R.right, Tree->GetClientWidth());
  for (int I = 0; I < 80; ++I) Char('W');
  EXPECT_LE(Edit()->GetBoundsRect().right, Tree->GetClientWidth());
  EXPECT_GT(Edit()->GetBoundsRect().right, R.right);
  Tree->CancelEditing();
}

}  // namespace
