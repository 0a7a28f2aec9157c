// Copy, cut and paste of nodes through the clipboard, the tree reference and the texts
// other programs receive.
#include <cstring>

#include "classlib/Clipbrd.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

class TreeClipboard : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    A = Add(nullptr, u"a <x> & {y}");
    A1 = Add(A, u"child");
    B = Add(nullptr, u"Бета");
    Tree->SetExpanded(A, true);
  }
  std::string Shape(TBaseVxTree* T, PVxNode Parent = nullptr) {
    std::string R;
    if (!Parent) Parent = T->GetRootNode();
    for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) {
      if (C != Parent->FirstChild) R += ",";
      R += klv::platform::Utf16ToUtf8(static_cast<TVxStringTree*>(T)->CellText(C, NoColumn)).value_or("!");
      if (C->FirstChild) R += "(" + Shape(T, C) + ")";
    }
    return R;
  }
  PVxNode A, A1, B;
};

TEST_F(TreeClipboard, CopyAndPasteInsideTheTree) {
  Tree->SetSelected(A, true);
  Tree->CopySelectionToClipboard();
  EXPECT_TRUE(Tree->HasState(tsCopyPending));
  EXPECT_TRUE(A->Has(nsCutOrCopy));
  Tree->SetFocusedNode(B);
  ASSERT_TRUE(Tree->PasteFromOleClipboard());
  EXPECT_EQ(Shape(Tree), "a <x> & {y}(child),Бета(a <x> & {y}(child))");
}

TEST_F(TreeClipboard, CutAndPasteIntoAnotherTreeMoves) {
  auto* Other = new TVxStringTree(Form.get());
  std::map<PVxNode, std::u16string> OtherTexts;
  Other->OnGetText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) { S = OtherTexts[N]; };
  Other->OnNewText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { OtherTexts[N] = S; };
  Tree->SetSelected(B, true);
  Tree->CutSelectionToClipboard();
  EXPECT_TRUE(Tree->HasState(tsCutPending));
  ASSERT_TRUE(Other->PasteFromOleClipboard());
  EXPECT_EQ(Shape(Other), "Бета");
  EXPECT_EQ(Shape(Tree), "a <x> & {y}(child)");
  EXPECT_FALSE(Tree->HasState(tsCutPending));
  TObject::Free(Other);
}

TEST_F(TreeClipboard, TextFormatsForOtherPrograms) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Tree->SetSelected(A, true);
  Tree->SetSelected(A1, true);
  Tree->SetSelected(B, true);
  Tree->CopySelectionToClipboard();
  TClipboard C;
  EXPECT_EQ(C.GetAsText(), "a <x> & {y}\r\n\tchild\r\n" + klv::platform::Utf16ToCp1251(u"Бета").value() + "\r\n");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE U = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(U))), u"a <x> & {y}\r\n\tchild\r\nБета\r\n");
  GlobalUnlock(U);
  HANDLE H = GetClipboardData(CF_HTML());
  ASSERT_NE(H, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(GlobalLock(H))).find("a &lt;x&gt; &amp; {y}"), std::string::npos);
  GlobalUnlock(H);
  CloseClipboard();
}

TEST_F(TreeClipboard, ReferenceNamesOnlyALiveTreeOfThisProcess) {
  auto Reference = [](uint32_t Pid, uint32_t Token) {
    std::string R(8, '\0');
    std::memcpy(R.data(), &Pid, 4);
    std::memcpy(R.data() + 4, &Token, 4);
    return R;
  };
  const uint32_t Pid = GetCurrentProcessId();
  const uint32_t Token = Tree->TreeToken();
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid, Token).data(), 8), Tree);
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid + 1, Token).data(), 8), nullptr);
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid, Token + 1).data(), 8), nullptr);
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid, Token).data(), 7), nullptr);
  auto* Gone = new TVxStringTree(nullptr);
  const uint32_t GoneToken = Gone->TreeToken();
  TObject::Free(Gone);
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid, GoneToken).data(), 8), nullptr);
}

TEST_F(TreeClipboard, TruncatedClipboardDataIsRefused) {
  Tree->SetSelected(A, true);
  Tree->CopySelectionToClipboard();
  // Replace the node data by a block whose size claims more than it holds.
  std::string Bad("\xff\xff\x00\x00\x01\x00\x00\x00\x50\x00\x00\x00", 12);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE, Bad.size());
  std::memcpy(GlobalLock(G), Bad.data(), Bad.size());
  GlobalUnlock(G);
  SetClipboardData(RegisterClipboardFormat("Kelvora Tree Data"), G);
  CloseClipboard();
  const std::string Before = Shape(Tree);
  EXPECT_THROW(Tree->PasteFromOleClipboard(), EVxTreeError);
  EXPECT_EQ(Shape(Tree), Before);
}

}  // namespace
