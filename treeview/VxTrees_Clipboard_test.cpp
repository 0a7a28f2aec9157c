// Copy, cut and paste of nodes through the clipboard, the tree reference and the texts
// other programs receive.
#include <cstring>

#include "classlib/Clipbrd.h"
#include "classlib/Strings.h"
#include "platform/user_testing.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_Invariants.h"
#include "treeview/VxTreesTestUtil.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

// The fixture builds a small tree whose captions hold markup characters and Cyrillic, and the
// tests drive copy, cut, paste and moves on it. Results are mostly compared as one line of text
// from Shape, which follows only FirstChild and NextSibling; tests that relink nodes therefore
// also ask TreeBookkeepingFault. A, A1 and B are raw node pointers, valid only until a test clears
// the tree, deletes the node or moves it to another tree. The clipboard is shared by all trees
// here, so a second tree's copy affects the first.
class TreeClipboard : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    OfferAll(Tree);
    AddNodes();
  }
  // A tree offers the registered formats its ClipboardFormats names.
  static void OfferAll(TBaseVxTree* T) {
    // Add returns -1 for a name registered for a class the tree does not descend from, so a plain
    // base tree would keep only the node data format. The order here is irrelevant: a copy offers
    // formats by priority.
    for (const char* F : {"Kelvora Tree Data", "HTML Format", "Rich Text Format Without Objects", "Rich Text Format",
                          "CSV", "Unicode text", "Plain text"})
      T->GetClipboardFormats()->Add(F);
  }
  // The first caption holds characters that HTML and RTF reserve, the last one text outside ASCII.
  // Calling this again after a Clear replaces the dangling pointers in A, A1 and B.
  void AddNodes() {
    A = Add(nullptr, u"a <x> & {y}");
    A1 = Add(A, u"child");
    B = Add(nullptr, u"Бета");
    Tree->SetExpanded(A, true);
  }
  // Writes siblings separated by commas and children in brackets, recursively, so the starting
  // tree reads "a <x> & {y}(child),Бета". A null Parent means the hidden root.
  std::string Shape(TBaseVxTree* T, PVxNode Parent = nullptr) {
    std::string R;
    if (!Parent) Parent = T->GetRootNode();
    for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) {
      if (C != Parent->FirstChild) R += ",";
      // The cast is unchecked, so T must really be a TVxStringTree. A caption that cannot be
      // converted shows as "!".
      R += klv::platform::Utf16ToUtf8(static_cast<TVxStringTree*>(T)->CellText(C, NoColumn)).value_or("!");
      if (C->FirstChild) R += "(" + Shape(T, C) + ")";
    }
    return R;
  }
  PVxNode A, A1, B;
};

TEST_F(TreeClipboard, CopyAndPasteInsideTheTree) {
  // Only A is selected, yet its child arrives too, since a node chunk carries the whole subtree.
  Tree->SetSelected(A, true);
  Tree->CopySelectionToClipboard();
  EXPECT_TRUE(Tree->HasState(tsCopyPending));
  EXPECT_TRUE(A->Has(nsCutOrCopy));
  Tree->SetFocusedNode(B);
  // With a copy pending instead of a cut, paste skips the branch that moves nodes and inserts
  // chunks, so the original A stays at the top.
  ASSERT_TRUE(Tree->PasteFromOleClipboard());
  EXPECT_EQ(Shape(Tree), "a <x> & {y}(child),Бета(a <x> & {y}(child))");
}

TEST_F(TreeClipboard, CutAndPasteIntoAnotherTreeMoves) {
  auto* Other = new TVxStringTree(Form.get());
  OfferAll(Other);
  // The second tree needs its own captions: pasted nodes are new records, and their text reaches
  // this map through OnNewText.
  std::map<PVxNode, std::u16string> OtherTexts;
  Other->OnGetText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) { S = OtherTexts[N]; };
  Other->OnNewText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { OtherTexts[N] = S; };
  Tree->SetSelected(B, true);
  Tree->CutSelectionToClipboard();
  EXPECT_TRUE(Tree->HasState(tsCutPending));
  // The reference on the clipboard leads Other back to Tree. Tree's cut nodes are deleted only
  // after the insertion succeeded, and that deletion also ends the pending cut.
  ASSERT_TRUE(Other->PasteFromOleClipboard());
  EXPECT_EQ(Shape(Other), "Бета");
  EXPECT_EQ(Shape(Tree), "a <x> & {y}(child)");
  EXPECT_FALSE(Tree->HasState(tsCutPending));
  TObject::Free(Other);
}

// Cut and paste inside one tree moves the cut nodes themselves. A cut node that holds
// the paste target (or is it) stays where it is; before, the pasted copies went into the
// cut node and were deleted with it.
TEST_F(TreeClipboard, CutAndPasteInsideTheTreeMovesAndNeverLosesNodes) {
  struct TCase {
    const char* Name;
    std::vector<char> Cut;  // 'A', 'C' (A's child), 'B'
    char Focus;
    TVxNodeAttachMode Mode;
    bool Pasted;
    const char* Shape;
  };
  // With A and B cut and B focused, B is the target itself and is skipped while A moves. One moved
  // node is enough for the paste to succeed, which clears the marks of both.
  const TCase Cases[] = {
      {"onto the cut node", {'A'}, 'A', amAddChildLast, false, "a <x> & {y}(child),Бета"},
      {"into the cut node's child", {'A'}, 'C', amAddChildLast, false, "a <x> & {y}(child),Бета"},
      {"after the cut node", {'A'}, 'A', amInsertAfter, false, "a <x> & {y}(child),Бета"},
      {"onto another node", {'A'}, 'B', amAddChildLast, true, "Бета(a <x> & {y}(child))"},
      {"two cut nodes, onto one", {'A', 'B'}, 'B', amAddChildLast, true, "Бета(a <x> & {y}(child))"},
      {"before another node", {'B'}, 'A', amInsertBefore, true, "Бета,a <x> & {y}(child)"},
      {"a child out to the top", {'C'}, 'B', amInsertAfter, true, "a <x> & {y},Бета,child"},
  };
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Earlier cases leave nodes rearranged or a cut pending, so each case starts from newly built
    // nodes.
    Tree->Clear();
    Texts.clear();
    AddNodes();
    auto NodeOf = [&](char Name) { return Name == 'A' ? A : Name == 'B' ? B : A1; };
    // In the case with two cut nodes the first one, A, is the one that can move. The pointer is
    // kept to be compared by address later.
    const PVxNode Moved = NodeOf(C.Cut.front());
    for (char Name : C.Cut) Tree->SetSelected(NodeOf(Name), true);
    Tree->CutSelectionToClipboard();
    Tree->SetFocusedNode(NodeOf(C.Focus));
    Tree->SetDefaultPasteMode(C.Mode);
    EXPECT_EQ(Tree->PasteFromOleClipboard(), C.Pasted);
    EXPECT_EQ(Shape(Tree), C.Shape);
    EXPECT_EQ(Tree->GetTotalCount(), 3u);
    EXPECT_EQ(TreeBookkeepingFault(Tree), "");
    // When no node could move, paste returns before it removes the marks, so the cut stays pending
    // and can still be pasted elsewhere.
    EXPECT_EQ(Tree->HasState(tsCutPending), !C.Pasted);
    // The records themselves moved: nothing was copied or freed.
    bool Found = false;
    for (PVxNode N = Tree->FirstNodeUninitialized(); N; N = Tree->NextNodeUninitialized(N)) Found = Found || N == Moved;
    // This must stop the test on failure, because the next line reads through Moved, which is
    // valid only if the walk met it.
    ASSERT_TRUE(Found);
    EXPECT_EQ(Moved->Has(nsCutOrCopy), !C.Pasted);
  }
}

TEST_F(TreeClipboard, MoveNodeTo) {
  PVxNode A2 = Add(A, u"second");
  // Into its own subtree: refused, nothing changes.
  try {
    // The check climbs the parents from A1, meets A and raises the error before any node is
    // unlinked.
    Tree->MoveNodeTo(A, A1, amAddChildLast, false);
    ADD_FAILURE() << "no error";
  } catch (const EVxTreeError& E) {
    EXPECT_EQ(E.HelpContext(), hcTFWrongMoveError);
  }
  EXPECT_EQ(Shape(Tree), "a <x> & {y}(child,second),Бета");
  // A null target means the root and replaces the given mode by amAddChildFirst, so B comes first
  // despite amInsertAfter.
  Tree->MoveNodeTo(B, nullptr, amInsertAfter, false);
  EXPECT_EQ(Shape(Tree), "Бета,a <x> & {y}(child,second)");
  // The children are taken last first and each is linked directly after B: "second" gives
  // B,second, then "child" gives B,child,second. Their order survives and A stays, now childless.
  Tree->MoveNodeTo(A, B, amInsertAfter, true);
  EXPECT_EQ(Shape(Tree), "Бета,child,second,a <x> & {y}");
  // B is 0, child 1 and second 2. Indexes are not kept up during the move; each affected parent is
  // renumbered once at its end.
  EXPECT_EQ(A2->Index, 2u);
  EXPECT_EQ(TreeBookkeepingFault(Tree), "");
  // Into another tree: copies arrive there, the nodes leave this one.
  auto* Other = new TVxStringTree(Form.get());
  OfferAll(Other);
  std::map<PVxNode, std::u16string> OtherTexts;
  Other->OnGetText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) { S = OtherTexts[N]; };
  Other->OnNewText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { OtherTexts[N] = S; };
  PVxNode Top = Other->AppendChild(nullptr);
  OtherTexts[Top] = u"top";
  // The clipboard is not involved: B travels through a memory stream and leaves this tree only
  // once the other one accepted it. The pointer B must not be used afterwards.
  Tree->MoveNodeTo(B, Top, amAddChildLast, false);
  EXPECT_EQ(Shape(Other), "top(Бета)");
  EXPECT_EQ(Shape(Tree), "child,second,a <x> & {y}");
  EXPECT_EQ(TreeBookkeepingFault(Tree), "");
  EXPECT_EQ(TreeBookkeepingFault(Other), "");
  TObject::Free(Other);
}

// Once another tree's copy replaced the clipboard, a cut ends: its marks go, and a paste
// of the other tree's nodes leaves the cut nodes where they are.
TEST_F(TreeClipboard, ACopyElsewhereEndsTheCut) {
  auto* Other = new TVxStringTree(Form.get());
  OfferAll(Other);
  Tree->SetSelected(B, true);
  Tree->CutSelectionToClipboard();
  PVxNode O = Other->AppendChild(nullptr);
  Other->SetSelected(O, true);
  // Tree's own cut registered its token, so this copy finds it among the live trees and drops its
  // marks.
  Other->CopySelectionToClipboard();
  EXPECT_FALSE(Tree->HasState(tsCutPending));
  EXPECT_FALSE(B->Has(nsCutOrCopy));
  Tree->SetFocusedNode(B);
  ASSERT_TRUE(Tree->PasteFromOleClipboard());
  // The three original nodes plus the copy of O.
  EXPECT_EQ(Tree->GetTotalCount(), 4u);
  EXPECT_EQ(TreeBookkeepingFault(Tree), "");
  TObject::Free(Other);
}

TEST_F(TreeClipboard, TextFormatsForOtherPrograms) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Tree->SetSelected(A, true);
  Tree->SetSelected(A1, true);
  Tree->SetSelected(B, true);
  Tree->CopySelectionToClipboard();
  TClipboard C;
  // Each line ends in CR LF and a child is indented by one tab. Plain text is expected in code
  // page 1251, whereas the Unicode format below carries UTF-16.
  EXPECT_EQ(C.GetAsText(), "a <x> & {y}\r\n\tchild\r\n" + klv::platform::Utf16ToCp1251(u"Бета").value() + "\r\n");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE U = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(U, nullptr);
  // Built from a bare pointer, the string ends at the first zero character, so the block has to
  // contain its own terminator. The handle belongs to the clipboard: it is unlocked here but not
  // freed.
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(U))), u"a <x> & {y}\r\n\tchild\r\nБета\r\n");
  GlobalUnlock(U);
  HANDLE H = GetClipboardData(CF_HTML());
  ASSERT_NE(H, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(GlobalLock(H))).find("a &lt;x&gt; &amp; {y}"), std::string::npos);
  GlobalUnlock(H);
  CloseClipboard();
}

TEST_F(TreeClipboard, ReferenceNamesOnlyALiveTreeOfThisProcess) {
  // Same layout as RenderTreeData writes: four bytes of process id, then four of token.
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
  // Should Token be the largest value, adding one wraps to 0, which is never given to a tree.
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid, Token + 1).data(), 8), nullptr);
  EXPECT_EQ(TBaseVxTree::TreeFromReference(Reference(Pid, Token).data(), 7), nullptr);
  auto* Gone = new TVxStringTree(nullptr);
  const uint32_t GoneToken = Gone->TreeToken();
  // Destroying the tree erases its token from the registry, so the lookup fails without touching
  // the old address.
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
  // The clipboard owns G from here on, so the test does not free it. The copy's reference remains,
  // but with no cut pending paste still goes to the node data.
  SetClipboardData(RegisterClipboardFormat("Kelvora Tree Data"), G);
  CloseClipboard();
  const std::string Before = Shape(Tree);
  // InsertFromGlobal limits the stated size to what follows the size field, 12 - 4 = 8 bytes. The
  // clipboard is closed even though the error passes through.
  EXPECT_THROW(Tree->PasteFromOleClipboard(), EVxTreeError);
  EXPECT_EQ(Shape(Tree), Before);
}

// The formats a copy offers: those of the tree's class that its ClipboardFormats names,
// in the order of their priority, then the application's own.
TEST_F(TreeClipboard, OfferedFormatsFollowTheListAndThePriorities) {
  auto* Base = new klv::treeview::testutil::TTestTree(Form.get());
  struct Case {
    const char* Name;
    TBaseVxTree* Tree;
    std::vector<std::string> Names;
    std::vector<UINT> Offered;
  };
  const UINT Data = RegisterClipboardFormat("Kelvora Tree Data");
  // The priorities, lowest first, are 50 node data, 80 HTML, 84 and 85 the RTF formats, 90 CSV, 95
  // Unicode and 100 plain text. An empty list offers nothing, since a name has to be found in it.
  const Case Cases[] = {
      {"AllSevenInAnyOrder",
       Tree,
       {"Plain text", "CSV", "Unicode text", "Kelvora Tree Data", "Rich Text Format", "HTML Format",
        "Rich Text Format Without Objects"},
       {Data, CF_HTML(), CF_RTFNOOBJS(), CF_RTF(), CF_CSV(), UINT(CF_UNICODETEXT), UINT(CF_TEXT)}},
      {"NamesIgnoreCase", Tree, {"csv", "plain TEXT"}, {CF_CSV(), UINT(CF_TEXT)}},
      {"EmptyListOffersNone", Tree, {}, {}},
      {"TextFormatsNotForABaseTree", Base, {"CSV", "Kelvora Tree Data"}, {Data}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Tree->GetClipboardFormats()->Clear();
    for (const auto& N : C.Names) C.Tree->GetClipboardFormats()->Add(N);
    TFormatEtcArray Formats;
    C.Tree->CollectClipboardFormats(Formats);
    std::vector<UINT> Offered;
    for (const auto& F : Formats) Offered.push_back(F.cfFormat);
    EXPECT_EQ(Offered, C.Offered);
  }
  // CSV is registered for string trees only. The one remaining entry is the node data name left by
  // the last case above.
  EXPECT_EQ(Base->GetClipboardFormats()->Add("CSV"), -1);
  EXPECT_EQ(Base->GetClipboardFormats()->GetCount(), 1);
  // The application appends its own; OnRenderOLEData renders them.
  const UINT Own = RegisterClipboardFormat("Kelvora Test Own");
  Tree->GetClipboardFormats()->Clear();
  Tree->GetClipboardFormats()->Add("Plain text");
  Tree->OnGetUserClipboardFormats = [&](TBaseVxTree*, TFormatEtcArray& Formats) {
    tagFORMATETC F;
    F.cfFormat = Own;
    Formats.push_back(F);
  };
  std::vector<UINT> Rendered;
  Tree->OnRenderOLEData = [&](TBaseVxTree*, const tagFORMATETC& F, tagSTGMEDIUM& M, bool ForClipboard,
                              HRESULT& Result) {
    Rendered.push_back(F.cfFormat);
    EXPECT_TRUE(ForClipboard);
    M.tymed = TYMED_HGLOBAL;
    M.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(M.hGlobal), "own", 3);
    GlobalUnlock(M.hGlobal);
    Result = S_OK;
  };
  Tree->SetSelected(B, true);
  Tree->CopySelectionToClipboard();
  // Both handlers capture locals of this test by reference, so they are removed before those go
  // out of scope.
  Tree->OnGetUserClipboardFormats = nullptr;
  Tree->OnRenderOLEData = nullptr;
  // Neither the plain text nor the tree reference reached the handler; the tree rendered those
  // itself.
  EXPECT_EQ(Rendered, std::vector<UINT>{Own});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_NE(GetClipboardData(Own), nullptr);
  EXPECT_NE(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetClipboardData(CF_CSV()), nullptr);
  EXPECT_EQ(GetClipboardData(Data), nullptr);
  // The reference is added to every copy, whatever the list names.
  EXPECT_NE(GetClipboardData(RegisterClipboardFormat("Kelvora Tree Reference")), nullptr);
  CloseClipboard();
}

// The window messages reach the operations, and another program taking the clipboard
// ends a pending cut.
TEST_F(TreeClipboard, MessagesCutCopyPasteAndTheClipboardTakenAway) {
  Tree->SetSelected(B, true);
  SendMessage(Tree->GetHandle(), WM_CUT, 0, 0);
  EXPECT_TRUE(Tree->HasState(tsCutPending));
  EXPECT_TRUE(B->Has(nsCutOrCopy));
  klv::platform::test::ForeignClipboard("from elsewhere");
  // The loss of the clipboard arrives as WM_DESTROYCLIPBOARD, so messages have to be processed
  // before the marks are checked.
  klv::platform::test::PumpMessages();
  EXPECT_FALSE(Tree->HasState(tsCutPending));
  EXPECT_FALSE(B->Has(nsCutOrCopy));
  // B is still selected, which the copy needs: with no selection it would do nothing.
  SendMessage(Tree->GetHandle(), WM_COPY, 0, 0);
  EXPECT_TRUE(Tree->HasState(tsCopyPending));
  Tree->SetFocusedNode(A1);
  SendMessage(Tree->GetHandle(), WM_PASTE, 0, 0);
  EXPECT_EQ(Shape(Tree), "a <x> & {y}(child(Бета)),Бета");
}

}  // namespace
