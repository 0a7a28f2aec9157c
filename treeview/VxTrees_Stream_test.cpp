// The tree stream: the bytes written, a hand-written stream read back, round trips and
// the hardened reader (malformed streams raise their error and leave the tree as it was).
#include <set>
#include <string>
#include <vector>

#include "classlib/Streams.h"
#include "platform/CodePages.h"
#include "treeview/VxTrees_Invariants.h"
#include "treeview/VxTrees_Stream.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

// Little builders for hand-written streams.
struct TBytes {
  // Holds raw bytes, zeros included, because the builders append by character or by string length
  // and not as C text.
  std::string B;
  TBytes& U8(uint8_t V) {
    B += static_cast<char>(V);
    return *this;
  }
  // Writes the low byte first whatever the host's byte order: 0x2045 becomes 45 20.
  TBytes& U16(uint16_t V) { return U8(V & 0xFF).U8(V >> 8); }
  TBytes& U32(uint32_t V) { return U16(V & 0xFFFF).U16(V >> 16); }
  TBytes& Raw(const std::string& S) {
    B += S;
    return *this;
  }
};
// Six 16-bit units, 12 bytes in all. The version sits at byte 6, the blank at byte 8 and 0x2046 at
// byte 10; tests that patch single bytes of the magic rely on these offsets.
std::string Magic(uint16_t Version) {
  TBytes M;
  M.U16(0x2045).U16('V').U16('T').U16(Version).U16(' ').U16(0x2046);
  return M.B;
}
// An eight-byte header (type, then size) followed by the content. The size counts the content
// only, so an empty chunk has size 0 and still takes eight bytes.
std::string Chunk(int32_t Type, const std::string& Content) {
  TBytes C;
  C.U32(static_cast<uint32_t>(Type)).U32(static_cast<uint32_t>(Content.size())).Raw(Content);
  return C.B;
}
// A version 2 node: base chunk with the given fields and children, then extra chunks.
std::string Node2(uint32_t ChildCount, uint16_t Height, uint16_t States, const std::string& Children,
                  const std::string& After = "", uint8_t Check = 0, uint8_t CheckType = 0) {
  // The fixed fields take 4+4+2+1+1+1+4 = 17 bytes, and the children's node chunks follow them
  // inside the same base chunk. A node without children or extras is therefore 8+8+17 = 33 bytes.
  TBytes Base;
  Base.U32(ChildCount).U32(Height).U16(States).U8(50).U8(Check).U8(CheckType).U32(0).Raw(Children);
  return Chunk(1, Chunk(2, Base.B) + After);
}
// Stores two bytes per UTF-16 unit and no terminator, so a character outside the BMP takes four
// bytes.
std::string Caption(const std::u16string& S) {
  TBytes C;
  for (char16_t U : S) C.U16(U);
  return Chunk(3, C.B);
}
// The ns names are bit positions, so they are shifted into masks before they can be compared with
// the States word.
constexpr uint16_t Initialized = 1u << nsInitialized, Expanded = 1u << nsExpanded, HasChildren = 1u << nsHasChildren,
                   Visible = 1u << nsVisible;

std::string StreamBytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
}
std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto S = std::make_unique<TMemoryStream>();
  if (!Bytes.empty()) S->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  // Writing leaves the position at the end; without the rewind the loader would find nothing to
  // read.
  S->SetPosition(0);
  return S;
}

class TreeStream : public StringTreeTest {
 protected:
  // With no node given the tests get the whole tree; with a node they get that node and its
  // subtree behind a count of 1.
  std::string Save(PVxNode Node = nullptr) {
    TMemoryStream S;
    Tree->SaveToStream(&S, Node);
    return StreamBytes(S);
  }
  // Loads Bytes; the error number (0 for none).
  int32_t Load(const std::string& Bytes) {
    auto S = StreamOf(Bytes);
    try {
      Tree->LoadFromStream(S.get());
    } catch (const EVxTreeError& E) {
      // The help context carries the hcTF number that the tests compare. An exception of another
      // class is not caught here and fails the test.
      return E.HelpContext();
    }
    return 0;
  }
  // The tree as text: "text(children)" in order, with states in brackets when asked.
  std::string Shape(PVxNode Parent = nullptr) {
    // Siblings are joined by commas and children follow in parentheses, so "a,b(a)" is two
    // top-level nodes of which the second has one child. An empty tree gives an empty string.
    std::string R;
    if (!Parent) Parent = Tree->GetRootNode();
    for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) {
      if (!R.empty()) R += ",";
      // A text stored under NoColumn wins over one stored for column 0. "?" marks a node without
      // either, "!" a text that could not be converted.
      auto It = Texts.find({C, NoColumn});
      auto It0 = Texts.find({C, 0});
      const std::u16string T = It != Texts.end() ? It->second : It0 != Texts.end() ? It0->second : u"?";
      R += klv::platform::Utf16ToUtf8(T).value_or("!");
      if (C->FirstChild) R += "(" + Shape(C) + ")";
    }
    return R;
  }
};

TEST_F(TreeStream, EmptyTreeIsSixteenBytes) {
  Tree->Clear();
  // 12 bytes of magic plus a four-byte count. The explicit length of 4 matters, since a plain
  // literal would end at its first zero.
  EXPECT_EQ(Save(), Magic(2) + std::string("\0\0\0\0", 4));
}

TEST_F(TreeStream, WrittenBytesMatchTheLayout) {
  PVxNode A = Add(nullptr, u"Ab");
  PVxNode A1 = Add(A, u"c");
  Tree->SetExpanded(A, true);
  A->CheckType = chtCheckBox;
  A->CheckState = chsChecked;
  // Flags the stream never keeps: height measured and cut/copy.
  A1->Include(nsHeightMeasured);
  A1->Include(nsCutOrCopy);
  // The mask clears bits 1, 2, 4, 9 and 13 and keeps the rest of what the node really holds.
  const uint16_t AStates = A->States & 0xDDE9;
  // A1 carries two more flags in memory at this point; leaving them out here is what proves that
  // the writer drops them.
  const std::string Child = Node2(0, 18, Initialized | Visible, "", Caption(u"c"));
  const std::string Expected =
      Magic(2) + std::string("\1\0\0\0", 4) + Node2(1, 18, AStates, Child, Caption(u"Ab"), chsChecked, chtCheckBox);
  EXPECT_EQ(Save(), Expected);
  // Pins the masked value to four named flags, so an unexpected flag on A can't slip into both
  // sides of the comparison above.
  EXPECT_EQ(AStates, Initialized | Expanded | HasChildren | Visible);
  // One node alone: a count of 1 and its subtree.
  EXPECT_EQ(Save(A1), Magic(2) + std::string("\1\0\0\0", 4) + Child);
}

TEST_F(TreeStream, NodeWithoutUserDataOrCaptionIsThirtyThreeBytes) {
  Tree->GetTreeOptions();
  // Empty string options switch off toSaveCaptions, so the caption "x" must not reach the stream.
  static_cast<TCustomStringTreeOptions*>(Tree->GetTreeOptions())->SetStringOptions({});
  Add(nullptr, u"x");
  // 16 bytes of magic and count, then 33 for the node: two eight-byte chunk headers and 17 bytes
  // of fields.
  EXPECT_EQ(Save().size(), 16u + 33u);
}

TEST_F(TreeStream, HandWrittenStreamLoads) {
  // The second child has a chunk of unknown type 7 ahead of its caption. The reader has to step
  // over it by its size, or the caption behind it would be lost.
  const std::string Bytes = Magic(2) + std::string("\2\0\0\0", 4) +
                            Node2(2, 20, Initialized | Visible | HasChildren | Expanded,
                                  Node2(0, 18, Initialized | Visible, "", Caption(u"Один")) +
                                      Node2(0, 18, Initialized | Visible, "", Chunk(7, "skip") + Caption(u"<&{\\>")),
                                  Caption(u"Root"), chsMixed, chtTriStateCheckBox) +
                            Node2(0, 30, Initialized | Visible, "", Caption(u"Last"));
  // Loading replaces the content, so this node must be gone from the shape afterwards.
  Add(nullptr, u"old");
  int Copied = 0;
  // Counts only calls with a null node; one such call is expected for the whole load, not one per
  // node.
  Tree->OnNodeCopied = [&](TBaseVxTree*, PVxNode N) { Copied += N == nullptr; };
  ASSERT_EQ(Load(Bytes), 0);
  EXPECT_EQ(Copied, 1);
  EXPECT_EQ(Shape(), "Root(Один,<&{\\>),Last");
  PVxNode Root = Tree->GetRootNode()->FirstChild;
  EXPECT_EQ(Root->NodeHeight, 20);
  EXPECT_EQ(Root->CheckState, chsMixed);
  EXPECT_EQ(Root->CheckType, chtTriStateCheckBox);
  EXPECT_TRUE(Tree->GetExpanded(Root));
  EXPECT_EQ(Tree->GetRootNode()->LastChild->NodeHeight, 30);
  EXPECT_EQ(Tree->GetTotalCount(), 4u);
  EXPECT_EQ(Tree->GetVisibleCount(), 4u);
  // The node is expanded, so its total is its own 20 plus both children's 18, which is 56.
  EXPECT_EQ(Root->TotalHeight, 20u + 18 + 18);
}

TEST_F(TreeStream, VersionOneStreamKeepsSelectedBit) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  // A version 1 base chunk is 12 bytes: the states take one byte instead of two and the trailing
  // 32-bit field is absent. The two nodes differ only in bit 7 of the states, which must come back
  // as the selection.
  TBytes Base1;
  Base1.U32(0).U32(18).U8(0x81).U8(50).U8(0).U8(0);
  TBytes Base2;
  Base2.U32(0).U32(18).U8(0x01).U8(50).U8(0).U8(0);
  // No count follows the magic here: the nodes simply run to the end of the stream.
  const std::string Bytes =
      Magic(1) + Chunk(1, Chunk(2, Base1.B) + Caption(u"sel")) + Chunk(1, Chunk(2, Base2.B) + Caption(u"plain"));
  ASSERT_EQ(Load(Bytes), 0);
  EXPECT_EQ(Shape(), "sel,plain");
  PVxNode First = Tree->GetRootNode()->FirstChild;
  EXPECT_TRUE(Tree->GetSelected(First));
  EXPECT_FALSE(Tree->GetSelected(First->NextSibling));
  EXPECT_TRUE(First->NextSibling->Has(nsVisible));
  EXPECT_EQ(Tree->GetSelectedCount(), 1u);
}

TEST_F(TreeStream, RoundTripKeepsStructureTextsAndUserData) {
  Tree->SetNodeDataSize(sizeof(int32_t));
  PVxNode A = Add(nullptr, u"Привет <b> & {x}");
  PVxNode A1 = Add(A, u"child\\one");
  Add(A1, u"grandchild");
  Add(nullptr, u"𝄞 two");  // outside the BMP
  Tree->SetExpanded(A, true);
  *Tree->GetNodeData<int32_t>(A1) = 4711;
  // Nothing is written for a value of 0, so just A1 contributes user data. The load handler reads
  // four bytes without asking, and so depends on being called only where data was stored.
  Tree->OnSaveNode = [&](TBaseVxTree* T, PVxNode N, TStream* S) {
    if (N && *T->GetNodeData<int32_t>(N)) S->WriteBuffer(T->GetNodeData<int32_t>(N), 4);
  };
  Tree->OnLoadNode = [&](TBaseVxTree* T, PVxNode N, TStream* S) { S->ReadBuffer(T->GetNodeData<int32_t>(N), 4); };
  const std::string Bytes = Save();
  const std::string Before = Shape();
  // With the texts emptied, a matching shape after loading can only come from the captions in the
  // stream.
  Texts.clear();
  ASSERT_EQ(Load(Bytes), 0);
  EXPECT_EQ(Shape(), Before);
  PVxNode L1 = Tree->GetRootNode()->FirstChild->FirstChild;
  EXPECT_EQ(*Tree->GetNodeData<int32_t>(L1), 4711);
  EXPECT_TRUE(Tree->GetExpanded(Tree->GetRootNode()->FirstChild));
  // Saving what was loaded must reproduce the stream byte for byte, which also covers fields the
  // checks above don't look at.
  EXPECT_EQ(Save(), Bytes);
}

TEST_F(TreeStream, UninitializedNodeWithChildrenComesBackTheSame) {
  Tree->GetTreeOptions()->SetMiscOptions({});  // no toInitOnSave: nothing is created while saving
  Tree->SetRootNodeCount(1);
  PVxNode N = Tree->GetRootNode()->FirstChild;
  Tree->SetChildCount(N, 3);
  N->Exclude(nsInitialized);  // children created before the node was ever touched
  ASSERT_FALSE(N->Has(nsInitialized));
  ASSERT_EQ(N->ChildCount, 3u);
  const std::string Bytes = Save();
  ASSERT_EQ(Load(Bytes), 0);
  // (Loading may initialize the node again: the window measures what it shows.)
  PVxNode M = Tree->GetRootNode()->FirstChild;
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->ChildCount, 3u);
  // The node and its three children; the hidden root is not counted.
  EXPECT_EQ(Tree->GetTotalCount(), 4u);
}

TEST_F(TreeStream, MalformedStreamsRaiseAndLeaveTheTree) {
  const std::string Good = Magic(2) + std::string("\1\0\0\0", 4) +
                           Node2(1, 18, Initialized | Visible | HasChildren,
                                 Node2(0, 18, Initialized | Visible, "", Caption(u"k")), Caption(u"r"));
  // Claims almost 2^32 children in a chunk that holds no child bytes at all.
  TBytes HugeCount;
  HugeCount.U32(0xFFFFFFF0u).U32(18).U16(Initialized | Visible).U8(50).U8(0).U8(0).U32(0);
  // A chain nested deeper than the readers accept.
  std::string Deep = Node2(0, 18, Visible, "");
  // Wraps the leaf once per turn. The number of turns follows TreeStreamMaxDepth, so the row stays
  // too deep if the limit is changed.
  for (int I = 0; I < TreeStreamMaxDepth + 5; ++I) Deep = Node2(1, 18, Visible, Deep);
  TBytes NegSize;
  // Read as a signed 32-bit size, 0xFFFFFFFF is -1.
  NegSize.U32(1).U32(0xFFFFFFFFu);
  struct {
    const char* Name;
    std::string Bytes;
    int32_t Error;
  } Rows[] = {
      {"too short", Magic(2).substr(0, 11), hcTFStreamTooSmall},
      {"wrong magic",
       [] {
         std::string M = Magic(2);
         // Byte 10 is the low byte of the last magic unit, which the reader does compare.
         M[10] = 'x';
         return M;
       }(),
       hcTFWrongStreamFormat},
      {"unknown version", Magic(3), hcTFWrongStreamVersion},
      {"no node anchor", Magic(2) + std::string("\1\0\0\0", 4) + Chunk(2, std::string(17, '\0')), hcTFCorruptStream1},
      {"child count beyond the data", Magic(2) + std::string("\1\0\0\0", 4) + Chunk(1, Chunk(2, HugeCount.B)),
       hcTFCorruptStream2},
      {"chunk larger than its node",
       Magic(2) + std::string("\1\0\0\0", 4) + Good.substr(16, 4) + "\xff\0\0\0" + Good.substr(24), hcTFCorruptStream2},
      {"negative chunk size", Magic(2) + std::string("\1\0\0\0", 4) + NegSize.B, hcTFCorruptStream2},
      {"nested too deep", Magic(2) + std::string("\1\0\0\0", 4) + Deep, hcTFCorruptStream2},
  };
  // Must survive every refused load below, which shows that the error is raised before the old
  // content is dropped.
  Add(nullptr, u"keep");
  for (auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(Load(R.Bytes), R.Error);
    EXPECT_EQ(Shape(), "keep");
  }
  // Every truncation of a good stream is refused the same way.
  for (size_t L = 16; L < Good.size(); ++L) {
    SCOPED_TRACE(L);
    EXPECT_NE(Load(Good.substr(0, L)), 0);
    EXPECT_EQ(Shape(), "keep");
  }
  // The uncut stream still loads, so the refusals above are due to the cuts and not to the sample
  // itself.
  EXPECT_EQ(Load(Good), 0);
  EXPECT_EQ(Shape(), "r(k)");
}

TEST_F(TreeStream, FifthMagicUnitIsNotChecked) {
  std::string M = Magic(2);
  // Byte 8 is the low byte of the blank between version and closing unit; a change there is
  // tolerated, unlike one at byte 10.
  M[8] = 'x';
  EXPECT_EQ(Load(M + std::string("\0\0\0\0", 4)), 0);
  EXPECT_EQ(Shape(), "");
}

TEST_F(TreeStream, ReadOnlyTreeIgnoresLoading) {
  Add(nullptr, u"keep");
  Tree->GetTreeOptions()->SetMiscOptions({toReadOnly});
  // A read-only tree reports no error. It just keeps its content, although the stream itself is a
  // valid empty tree.
  EXPECT_EQ(Load(Magic(2) + std::string("\0\0\0\0", 4)), 0);
  EXPECT_EQ(Shape(), "keep");
}

TEST_F(TreeStream, InsertNodeChunksAddsCopies) {
  PVxNode A = Add(nullptr, u"a");
  Add(nullptr, u"b");
  TMemoryStream S;
  Tree->WriteStreamNode(&S, A);
  // WriteStreamNode leaves the position behind the chunk, so it has to go back to the start before
  // the insertion reads it.
  S.SetPosition(0);
  ASSERT_TRUE(Tree->InsertNodeChunks(&S, Tree->GetRootNode()->LastChild, amAddChildLast));
  // The copy lands under "b", the last top-level node, and the source node stays where it was.
  EXPECT_EQ(Shape(), "a,b(a)");
}

}  // namespace

namespace {
TEST_F(TreeStream, EmptyCaptionChunkReadsAsNoCaption) {
  Tree->OnGetText = nullptr;  // every node shows the default text
  int NewTexts = 0;
  Tree->OnNewText = [&](TBaseVxTree*, PVxNode, TColumnIndex, const std::u16string&) { ++NewTexts; };
  const std::string Bytes =
      Magic(2) + std::string("\1\0\0\0", 4) + Node2(0, 18, Initialized | Visible, "", Chunk(3, ""));
  ASSERT_EQ(Load(Bytes), 0);
  // ReadStreamChunk returns on a size of 0 before it reaches the event, so the application must
  // not be told of an empty text.
  EXPECT_EQ(NewTexts, 0);
  // Saved again, the node carries the default text as its caption.
  EXPECT_EQ(Save(), Magic(2) + std::string("\1\0\0\0", 4) + Node2(0, 18, Initialized | Visible, "", Caption(u"Node")));
}
}  // namespace

namespace {
// Puts the given count in front of the nodes without checking it against them.
std::string Counted(uint32_t Count, const std::string& Nodes) {
  TBytes C;
  C.U32(Count);
  return Magic(2) + C.B + Nodes;
}

// States that only live while an operation runs, or that no writer stores, never come
// back from a stream: a node read as "being deleted" was freed while still linked.
TEST_F(TreeStream, OnlyStorableStatesAreRead) {
  struct TCase {
    const char* Name;
    uint16_t Extra;
  };
  const TCase Cases[] = {{"checking", 1u << nsChecking},
                         {"cut or copy", 1u << nsCutOrCopy},
                         {"deleting", 1u << nsDeleting},
                         {"initial user data", 1u << nsInitialUserData},
                         {"clearing", 1u << nsClearing},
                         {"height measured", 1u << nsHeightMeasured},
                         {"all children hidden on a leaf", 1u << nsAllChildrenHidden},
                         {"bits 14 and 15", 0xC000}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The extra bit is set on the leaf only, so any change in its states after loading comes from
    // that bit alone.
    ASSERT_EQ(Load(Counted(1, Node2(1, 18, Initialized | Visible | Expanded | HasChildren,
                                    Node2(0, 18, Initialized | Visible | C.Extra, "")))),
              0);
    PVxNode Child = Tree->GetRootNode()->FirstChild->FirstChild;
    EXPECT_EQ(Child->States, Initialized | Visible);
    EXPECT_EQ(TreeBookkeepingFault(Tree), "");
  }
}

TEST_F(TreeStream, NodeStoredAsBeingDeletedIsDeletedCleanly) {
  // Three nested nodes; the middle one claims to be under deletion.
  const uint16_t Open = Initialized | Visible | Expanded | HasChildren;
  const std::string Bytes =
      Counted(1, Node2(1, 18, Open, Node2(1, 18, Open | (1u << nsDeleting), Node2(0, 18, Initialized | Visible, ""))));
  // 16 + 3 * 33 = 115: three bare nodes, no captions.
  ASSERT_EQ(Bytes.size(), 115u);
  ASSERT_EQ(Load(Bytes), 0);
  PVxNode Top = Tree->GetRootNode()->FirstChild;
  // Takes the leaf along with the middle node, so only Top is left in the total count.
  Tree->DeleteNode(Top->FirstChild);
  EXPECT_EQ(Top->ChildCount, 0u);
  EXPECT_EQ(Top->FirstChild, nullptr);
  EXPECT_EQ(Tree->GetTotalCount(), 1u);
  EXPECT_EQ(TreeBookkeepingFault(Tree), "");
}

// A node read without its visible flag takes no room; deleting it gives none back.
TEST_F(TreeStream, HiddenStreamNodesKeepHeightsExact) {
  const uint16_t Open = Initialized | Visible | Expanded | HasChildren;
  // A top-level hidden node, then a shown one whose second child is hidden.
  ASSERT_EQ(
      Load(Counted(2, Node2(0, 40, Initialized, "") +
                          Node2(2, 20, Open, Node2(0, 18, Initialized | Visible, "") + Node2(0, 30, Initialized, "")))),
      0);
  PVxNode Root = Tree->GetRootNode();
  // The hidden 40 and 30 don't count: 20 for the shown node plus 18 for its first child is 38.
  EXPECT_EQ(Root->TotalHeight - Root->NodeHeight, 38u);
  EXPECT_EQ(Tree->GetVisibleCount(), 2u);
  EXPECT_EQ(TreeBookkeepingFault(Tree), "");
  // Both hidden nodes go, one nested and one at the top level, and the sum must stay at 38.
  Tree->DeleteNode(Root->LastChild->LastChild);
  Tree->DeleteNode(Root->FirstChild);
  EXPECT_EQ(Root->TotalHeight - Root->NodeHeight, 38u);
  EXPECT_EQ(TreeBookkeepingFault(Tree), "");
  // The remaining rows are still where they were and can be hit.
  EXPECT_EQ(Tree->NodeAtPoint(5, 5), Root->FirstChild);
  // The first row covers 0 to 19 and the second 20 to 37, so y = 25 hits the child.
  EXPECT_EQ(Tree->NodeAtPoint(5, 25), Root->FirstChild->FirstChild);
}

// The application receives a caption for a node that was never initialized; it must
// hear about that node when it goes, or the caption outlives it. (A tree without a
// window: nothing initializes the node for the scroll range.)
TEST(TreeStreamCaption, CaptionOfAnUninitializedNodeIsFreedWithIt) {
  klv::classlib::testutil::TOwned<TVxStringTree> T(new TVxStringTree(nullptr));
  std::map<PVxNode, std::u16string> Captions;
  std::set<PVxNode> Freed;
  T->OnGetText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, TVSTTextType, std::u16string& S) {
    if (auto It = Captions.find(N); It != Captions.end()) S = It->second;
  };
  T->OnNewText = [&](TBaseVxTree*, PVxNode N, TColumnIndex, const std::u16string& S) { Captions[N] = S; };
  T->OnFreeNode = [&](TBaseVxTree*, PVxNode N) {
    Freed.insert(N);
    Captions.erase(N);
  };
  // Once with the caption after the base chunk, once before it.
  for (bool CaptionFirst : {false, true}) {
    SCOPED_TRACE(CaptionFirst ? "caption first" : "caption last");
    TBytes Base;
    // Visible without Initialized: the caption arrives for a node that the tree has not
    // initialized.
    Base.U32(0).U32(18).U16(Visible).U8(50).U8(0).U8(0).U32(0);
    const std::string Node =
        CaptionFirst ? Chunk(1, Caption(u"ghost") + Chunk(2, Base.B)) : Chunk(1, Chunk(2, Base.B) + Caption(u"ghost"));
    auto S = StreamOf(Counted(1, Node));
    T->LoadFromStream(S.get());
    PVxNode Ghost = T->GetRootNode()->FirstChild;
    ASSERT_FALSE(Ghost->Has(nsInitialized));
    ASSERT_EQ(Captions.count(Ghost), 1u);
    // The set may still hold addresses from the previous turn, and a new node can reuse one of
    // them.
    Freed.clear();
    T->Clear();
    EXPECT_EQ(Freed.count(Ghost), 1u);
    EXPECT_TRUE(Captions.empty());
    // The new node may get the address of the freed one. A caption left in the map under that
    // pointer would then show up here.
    PVxNode Fresh = T->AppendChild(nullptr);
    EXPECT_NE(T->CellText(Fresh, NoColumn), u"ghost");
    T->Clear();
  }
  // The handlers refer to Captions and Freed, which are destroyed before the tree because they
  // were declared after it. They must be detached before the tree's own destruction can fire them.
  T->OnFreeNode = nullptr;
  T->OnGetText = nullptr;
  T->OnNewText = nullptr;
}
}  // namespace
