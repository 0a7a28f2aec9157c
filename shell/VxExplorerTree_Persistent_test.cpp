// The storage tree keyed by PIDLs and the stream forms of the explorer tree's saved
// state, on PIDLs of a small in-memory namespace.
#include "shell/VxExplorerTree_Persistent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "classlib/Exceptions.h"
#include "classlib/Streams.h"
#include "shell/ShellTestSupport.h"

using klv::shell::testing::TFakeNamespace;

namespace {

// Each test gets a fresh namespace from the fixture, so an item one test removes is still there
// for the next.
class TPersistentTest : public ::testing::Test {
 protected:
  TFakeNamespace NS;
  void SetUp() override { NS.Add({"a/b/c/d", "a/x", "a/y", "a/b/file.txt", "m"}); }
  // The returned owner is often a temporary: in calls such as P("a").get() the pointer dies at the
  // end of the full expression, so a tree that is searched later must not rely on it.
  TOwnedPIDL P(const std::string& Rel) { return NS.PIDL(Rel); }
};

// The defaults give the current layout with its version in front. The stream is built with braces
// because round brackets around std::string() would declare a function instead.
std::string Save(TStreamableClass& Obj, int32_t Version = 3, bool WithVersion = true) {
  TStringStream S{std::string()};
  Obj.SaveToStream(&S, Version, WithVersion);
  return S.GetDataString();
}

// A storage without children may have no list at all, so a null list counts as 0.
int32_t ChildCount(TNodeStorage* S) { return S->ChildNodes() ? S->ChildNodes()->Count() : 0; }

}  // namespace

TEST_F(TPersistentTest, TheDesktopPIDLIsTheRootAndTheRootIsNeverDeleted) {
  TRootNodeStorage Root;
  TOwnedPIDL Desktop = P("");  // the empty item ID list
  // Without creation, Locate returns null for an unknown PIDL. The empty list has no item to
  // descend into, so the answer is the root itself.
  EXPECT_EQ(Root.Locate(Desktop.get(), false), &Root);
  Root.Storage.CheckState = 2;
  EXPECT_EQ(Root.Store(Desktop.get(), TStorageKinds{skCheckState}), &Root);
  EXPECT_TRUE(Root.Storage.Kinds.Contains(skCheckState));
  // Forced deletion would remove any other storage. The root stays and only has its data reset,
  // which is why the check state set above must read 0 afterwards.
  Root.Delete(Desktop.get(), TStorageKinds{skCheckState}, true, false);
  EXPECT_EQ(Root.Locate(Desktop.get(), false), &Root);
  EXPECT_EQ(Root.Storage.CheckState, 0);
}

TEST_F(TPersistentTest, ForceCreatesTheStoragesOnTheWayMixedOnlyUnderATriStateRoot) {
  struct TCase {
    const char* Name;
    uint8_t RootCheckType;
    bool IntermediatesMixed;
  } Cases[] = {{"three-state root", 1, true}, {"plain root", 0, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRootNodeStorage Root;
    Root.Storage.CheckType = C.RootCheckType;
    TOwnedPIDL Deep = P("a/b/c/d");
    // Each item ID starts with its own size as a little-endian 16-bit number, and size 0 ends the
    // list. Counting the items here keeps the test independent of how many items the namespace
    // puts into an absolute PIDL.
    const int32_t Depth = [&] {
      int32_t N = 0;
      for (auto* B = reinterpret_cast<const uint8_t*>(Deep.get()); B[0] | B[1]; B += B[0] | (B[1] << 8)) ++N;
      return N;
    }();
    TNodeStorage* S = Root.Locate(Deep.get(), true);
    ASSERT_NE(S, nullptr);
    // Locate only makes the place in the tree. Kinds are added by Store, so a storage created here
    // starts with an empty set.
    EXPECT_EQ(S->Storage.Kinds, TStorageKinds{});  // the item itself is no intermediate
    int32_t Made = 0;
    for (TNodeStorage* Up = S->ParentNode(); Up && Up != &Root; Up = Up->ParentNode()) {
      ++Made;
      // Under the three-state root a created intermediate must have check state 4 together with
      // check type 1; under the plain root that pair must not appear.
      EXPECT_EQ(Up->Storage.CheckState == 4 && Up->Storage.CheckType == 1, C.IntermediatesMixed);
    }
    // The walk up excludes both the item and the root, so a PIDL of 4 items must have produced 3
    // intermediates.
    EXPECT_EQ(Made, Depth - 1);
    EXPECT_EQ(Root.Locate(Deep.get(), false), S) << "found again without creating";
  }
}

TEST_F(TPersistentTest, DeleteRemovesTheSubtreeAndKeepsAStorageThatStillHasKinds) {
  TRootNodeStorage Root;
  TOwnedPIDL A = P("a"), B = P("a/b"), C = P("a/b/c");
  // Storing a/b also creates a storage for a on the way. That one has no kinds of its own and is
  // what the last part of the test deletes.
  Root.Store(B.get(), TStorageKinds{skCheckState, skColumnLayout});
  Root.Store(C.get(), TStorageKinds{skCheckState});
  // Taking one kind away leaves the other: the storage stays.
  Root.Delete(B.get(), TStorageKinds{skColumnLayout}, false, false);
  // Find matches only when the storage holds the wanted kind, whereas Locate goes by position
  // alone. The pair of checks shows that one kind went and the other stayed.
  ASSERT_NE(Root.Find(B.get(), TStorageKinds{skCheckState}), nullptr);
  EXPECT_EQ(Root.Find(B.get(), TStorageKinds{skColumnLayout}), nullptr);
  // Forced: the storage goes with its descendants.
  Root.Delete(B.get(), TStorageKinds{}, true, false);
  EXPECT_EQ(Root.Locate(B.get(), false), nullptr);
  EXPECT_EQ(Root.Locate(C.get(), false), nullptr);
  // Without kinds and not forced, a storage with no kinds left goes.
  TNodeStorage* Kept = Root.Locate(A.get(), false);
  // Removing the a/b subtree does not prune upwards: the now childless parent is still there until
  // it is deleted itself.
  ASSERT_NE(Kept, nullptr);
  Root.Delete(A.get(), TStorageKinds{}, false, false);
  EXPECT_EQ(Root.Locate(A.get(), false), nullptr);
}

TEST_F(TPersistentTest, SiblingsAreKeptInFolderOrderWhateverTheInsertionOrder) {
  TRootNodeStorage Root;
  // The names go in as y, b, x, an order that is neither ascending nor descending, so neither
  // appending nor prepending could pass by luck.
  for (const char* Name : {"a/y", "a/b", "a/x"}) Root.Store(P(Name).get(), TStorageKinds{skCheckState});
  TNodeStorage* A = Root.Locate(P("a").get(), false);
  ASSERT_NE(A, nullptr);
  ASSERT_EQ(ChildCount(A), 3);
  IShellFolder* Folder = A->GetShellFolder();
  ASSERT_NE(Folder, nullptr);
  // CompareIDs returns its order in the low bits of the HRESULT. A "less" result ending in 0xFF
  // becomes -1 once the low byte is read as signed, so each neighbouring pair must come out
  // negative.
  for (int32_t I = 1; I < 3; ++I)
    EXPECT_LT(static_cast<int8_t>(Folder->CompareIDs(0, A->ChildNodes()->Item(I - 1)->RelativePIDL(),
                                                     A->ChildNodes()->Item(I)->RelativePIDL()) &
                                  0xFF),
              0);
}

TEST_F(TPersistentTest, StateRoundTripsAndTheMemoryOnlyFieldsStayBehind) {
  TKETPersistent Out;
  Out.LeafNodes.AddLeafNode(P("a/b").get(), true);
  Out.LeafNodes.AddLeafNode(P("m").get(), false);
  Out.SelectionFolderPIDL = P("a");
  Out.SelectedPIDLs.push_back(P("a/x"));
  Out.TopNodePIDL = P("a");
  Out.RootFolder = 42;
  Out.RootFolderCustomPath = u"/tmp/\u0416\u00e9/";
  // These two fields are filled only to show that they are not saved: both must be null in the
  // loaded object.
  Out.FocusPIDL = P("a/x");
  Out.SavedTopNodePIDL = P("m");
  Out.RootNodeStorage->Store(P("a/b/c").get(), TStorageKinds{skCheckState})->Storage.CheckState = 2;
  TNodeStorage* Cols = Out.RootNodeStorage->Store(P("m").get(), TStorageKinds{skColumnLayout});
  // The three column lists run in parallel, one entry per column: here column 0 is 180 wide, at
  // position 1 and visible.
  Cols->Storage.Columns.Widths = {180, 96};
  Cols->Storage.Columns.Positions = {1, 0};
  Cols->Storage.Columns.Visible = {1, 0};

  const std::string Bytes = Save(Out);
  // The version leads the stream, low byte first. The explicit length of 4 is needed because the
  // literal contains zero bytes, which would otherwise end the string after one character.
  ASSERT_EQ(Bytes.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
  TKETPersistent In;
  TStringStream S(Bytes);
  // The version argument 0 is overridden because the last argument asks for the version in the
  // stream, so StreamVersion becomes 3.
  In.LoadFromStream(&S, 0, true);
  EXPECT_EQ(In.StreamVersion, 3);
  // Saving the loaded object again and comparing bytes covers every field that is written,
  // including those without a check of their own below.
  EXPECT_EQ(Save(In), Bytes);
  EXPECT_EQ(In.RootFolderCustomPath, Out.RootFolderCustomPath);
  EXPECT_EQ(In.LeafNodes.Count(), 2);
  EXPECT_FALSE(In.LeafNodes.Item(1)->Expanded);
  EXPECT_EQ(In.FocusPIDL, nullptr);
  EXPECT_EQ(In.SavedTopNodePIDL, nullptr);
  TNodeStorage* C = In.RootNodeStorage->Find(P("a/b/c").get(), TStorageKinds{skCheckState});
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Storage.CheckState, 2);
  TNodeStorage* M = In.RootNodeStorage->Find(P("m").get(), TStorageKinds{skColumnLayout});
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Storage.Columns.Widths, (std::vector<uint16_t>{180, 96}));
}

TEST_F(TPersistentTest, StoredItemsThatNoLongerExistAreDroppedOnLoading) {
  TKETPersistent Out;
  Out.RootNodeStorage->Store(P("a/x").get(), TStorageKinds{skCheckState});
  Out.RootNodeStorage->Store(P("a/y").get(), TStorageKinds{skCheckState});
  const std::string Bytes = Save(Out);
  // The item disappears between saving and loading, so the saved bytes still name a/x while the
  // namespace no longer knows it.
  NS.Remove("a/x");
  TKETPersistent In;
  TStringStream S(Bytes);
  In.LoadFromStream(&S, 0, true);
  EXPECT_EQ(In.RootNodeStorage->Find(P("a/y").get(), TStorageKinds{skCheckState}) != nullptr, true);
  TNodeStorage* A = In.RootNodeStorage->Locate(P("a").get(), false);
  ASSERT_NE(A, nullptr);
  // Only a/y is left under a. The lost sibling must not leave an empty entry in the child list.
  EXPECT_EQ(ChildCount(A), 1);
}

TEST_F(TPersistentTest, LoadedChildListsArePutBackIntoFolderOrder) {
  TRootNodeStorage Root;
  Root.Store(P("a/x").get(), TStorageKinds{skCheckState});
  Root.Store(P("a/y").get(), TStorageKinds{skCheckState});
  std::string Bytes = Save(Root);
  // Swap the two child records in the stream: same length, so the byte layout of the
  // list stays whole.
  TNodeStorage* A = Root.Locate(P("a").get(), false);
  TOwnedPIDL X = P("a/x"), Y = P("a/y");
  // The first byte of the relative PIDL is the low byte of its item size, enough for these short
  // names. The copied bytes include the size field but not the terminator.
  std::string XName(reinterpret_cast<const char*>(A->ChildNodes()->Item(0)->RelativePIDL()),
                    reinterpret_cast<const uint8_t*>(A->ChildNodes()->Item(0)->RelativePIDL())[0]);
  std::string YName(reinterpret_cast<const char*>(A->ChildNodes()->Item(1)->RelativePIDL()),
                    reinterpret_cast<const uint8_t*>(A->ChildNodes()->Item(1)->RelativePIDL())[0]);
  // With unequal lengths the swap would move everything behind it and contradict the PIDL lengths
  // stored in the stream.
  ASSERT_EQ(XName.size(), YName.size());
  // Both offsets are taken before either replacement, since after the first one the same name
  // bytes stand in two places.
  const size_t XAt = Bytes.rfind(XName), YAt = Bytes.rfind(YName);
  ASSERT_NE(XAt, std::string::npos);
  ASSERT_NE(YAt, std::string::npos);
  Bytes.replace(XAt, XName.size(), YName);
  Bytes.replace(YAt, YName.size(), XName);
  // The stream now lists y before x. A loader that kept this order would leave a list on which
  // binary search can miss an item.
  TRootNodeStorage In;
  TStringStream S(Bytes);
  In.LoadFromStream(&S, 0, true);
  EXPECT_NE(In.Locate(X.get(), false), nullptr) << "binary search finds both after re-sorting";
  EXPECT_NE(In.Locate(Y.get(), false), nullptr);
}

TEST_F(TPersistentTest, AMalformedStreamIsRefusedAndChangesNothing) {
  TKETPersistent Good;
  Good.LeafNodes.AddLeafNode(P("a").get(), true);
  Good.RootNodeStorage->Store(P("a/b").get(), TStorageKinds{skCheckState});
  const std::string Valid = Save(Good);
  // The leaf list's count sits right after the two version fields.
  auto WithU32At = [&](size_t At, uint32_t V) {
    // Patching a copy keeps the valid stream intact for the other cases.
    std::string B = Valid;
    std::memcpy(B.data() + At, &V, 4);
    return B;
  };
  // The first leaf's PIDL: version, list version, count, leaf version, expanded byte.
  const size_t LeafPIDL = 4 + 4 + 4 + 4 + 1;
  uint16_t FirstCb;
  // A PIDL is stored as a 4-byte length followed by its bytes. With the length at offset 17, the
  // first item's 16-bit size is at offset 21.
  std::memcpy(&FirstCb, Valid.data() + LeafPIDL + 4, 2);
  struct TCase {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"empty", ""},
      {"cut inside the version", Valid.substr(0, 2)},
      {"cut inside the root storage", Valid.substr(0, Valid.size() - 3)},
      {"leaf count beyond the bytes left", WithU32At(8, 0x7FFFFFFF)},
      {"PIDL longer than the stream", WithU32At(LeafPIDL, 0x10000)},
      {"item size running past the terminator",
       [&] {
         std::string B = Valid;
         // Forty bytes more than the true size carries the step to the next item beyond the end of
         // this short PIDL.
         uint16_t Big = static_cast<uint16_t>(FirstCb + 40);
         std::memcpy(B.data() + LeafPIDL + 4, &Big, 2);
         return B;
       }()},
      {"item size below two",
       [&] {
         std::string B = Valid;
         // An item's size includes its own 2-byte size field, so 1 is impossible, while 0 would
         // simply be the terminator.
         uint16_t One = 1;
         std::memcpy(B.data() + LeafPIDL + 4, &One, 2);
         return B;
       }()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKETPersistent Target;
    // The target starts with contents of its own, so a load that clears or overwrites anything
    // before it fails is noticed.
    Target.LeafNodes.AddLeafNode(P("m").get(), true);
    Target.RootFolderCustomPath = u"keep";
    const std::string Before = Save(Target);
    TStringStream S(C.Bytes);
    EXPECT_THROW(Target.LoadFromStream(&S, 0, true), EReadError);
    // The stream cut near its end fails only after the leaf list was read whole. Equal bytes here
    // mean that such early parts are not applied before the rest has been accepted.
    EXPECT_EQ(Save(Target), Before);
  }
}

TEST_F(TPersistentTest, NestingDeeperThanTheLimitIsRefused) {
  // A chain of storages each holding one child list with one child: one level more than
  // the readers accept. Only the innermost needs a PIDL; the desktop's is kept.
  std::string B;
  auto U32 = [&](uint32_t V) { B.append(reinterpret_cast<const char*>(&V), 4); };
  auto U8 = [&](uint8_t V) { B.push_back(static_cast<char>(V)); };
  const int32_t Levels = KETMaxStorageDepth + 2;
  for (int32_t I = 0; I < Levels; ++I) {
    U32(3);  // version
    U32(2);  // PIDL: the desktop
    U8(0), U8(0);
    U8(1);   // has a child list
    U32(3);  // list version
    U32(1);  // one child
  }
  U32(3), U32(0), U8(0);  // innermost: no PIDL, no children
  // A storage's own data follows its child list, so the tails come after all the headers, one for
  // each of the Levels outer storages and one for the innermost. With the stream complete, running
  // out of bytes cannot be the reason for the refusal.
  for (int32_t I = 0; I <= Levels; ++I) {
    U8(0), U8(0), U8(0);  // kinds, check state, check type
    // Three empty column lists and no user object.
    U32(0), U32(0), U32(0), U8(0);
  }
  TRootNodeStorage Root;
  TStringStream S(B);
  EXPECT_THROW(Root.LoadFromStream(&S, 0, true), EReadError);
}

namespace {
class TSampleUserObject : public TStreamableClass {
  KLV_CLASS(TSampleUserObject, TStreamableClass)
 public:
  uint32_t Value = 0;
  void SaveToStream(TStream* S, int32_t V, bool W) override {
    // The inherited part comes first here and in LoadFromStream. If the two orders differed, Value
    // would be read from the wrong bytes.
    TStreamableClass::SaveToStream(S, V, W);
    S->WriteBuffer(&Value, 4);
  }
  void LoadFromStream(TStream* S, int32_t V, bool R) override {
    TStreamableClass::LoadFromStream(S, V, R);
    S->ReadBuffer(&Value, 4);
  }
};
KLV_CLASS_IMPL(TSampleUserObject)
}  // namespace

TEST_F(TPersistentTest, UserObjectsMustBeRegisteredStreamableClasses) {
  // The stream holds only the class name, so loading can create the object only while the class is
  // registered.
  RegisterClass(TSampleUserObject::StaticClass());
  TRootNodeStorage Out;
  auto Obj = std::make_unique<TSampleUserObject>();
  Obj->Value = 77;
  Out.Storage.UserObject = std::move(Obj);
  const std::string Bytes = Save(Out);
  {
    TRootNodeStorage In;
    TStringStream S(Bytes);
    In.LoadFromStream(&S, 0, true);
    auto* Read = dynamic_cast<TSampleUserObject*>(In.Storage.UserObject.get());
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->Value, 77u);
  }
  // The same stream naming a class that is registered but no streamable object, and one
  // that is not registered at all.
  for (const char* Name : {"TStringList", "TNoSuchClass"}) {
    SCOPED_TRACE(Name);
    std::string B = Bytes;
    const std::string Own = "TSampleUserObject";
    const size_t At = B.find(Own);
    ASSERT_NE(At, std::string::npos);
    uint32_t Len = static_cast<uint32_t>(std::strlen(Name));
    // The name is stored behind its 4-byte length, so both are replaced together. For
    // TNoSuchClass, 4 + 17 bytes are replaced by 4 + 12, and a stale length would make the reader
    // take the wrong bytes as the name.
    B.replace(At - 4, 4 + Own.size(), std::string(reinterpret_cast<const char*>(&Len), 4) + Name);
    TRootNodeStorage In;
    TStringStream S(B);
    // The exception is caught by hand because its text, which must contain the refused class name,
    // is checked as well.
    try {
      In.LoadFromStream(&S, 0, true);
      ADD_FAILURE() << "accepted";
    } catch (const EClassNotFound& E) {
      EXPECT_EQ(std::string(E.what()), std::string("Class ") + Name + " not found");
    }
    EXPECT_EQ(In.Storage.UserObject, nullptr);
  }
  UnRegisterClass(TSampleUserObject::StaticClass());
}

TEST_F(TPersistentTest, OlderLayoutsAreRead) {
  // Version 1 without the version in the stream: one check byte and the user-object flag;
  // version 0: no user-object flag.
  struct TCase {
    int32_t Version;
    bool HasCheckType;
    bool HasUserFlag;
  } Cases[] = {{0, false, false}, {1, false, true}, {2, true, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Version);
    std::string B;
    auto U32 = [&](uint32_t V) { B.append(reinterpret_cast<const char*>(&V), 4); };
    U32(2), B.append(2, '\0');  // the desktop's PIDL
    B.push_back(0);             // no child list
    B.push_back(1);             // kinds: check state
    B.push_back(2);             // checked
    if (C.HasCheckType) B.push_back(1);
    // One column width of two bytes, 0x50 or 80, followed by empty lists for positions and
    // visibility.
    U32(1), B.append("\x50\x00", 2);
    U32(0), U32(0);
    if (C.HasUserFlag) B.push_back(0);
    TRootNodeStorage In;
    TStringStream S(B);
    // Nothing in these bytes tells the version, so the caller's number alone selects the layout.
    In.LoadFromStream(&S, C.Version, false);
    // The streams are 23, 24 and 25 bytes long for versions 0, 1 and 2. Ending exactly at the end
    // shows that no optional byte was skipped or taken from a neighbouring field.
    EXPECT_EQ(S.GetPosition(), static_cast<int64_t>(B.size()));
    EXPECT_EQ(In.Storage.CheckState, 2);
    EXPECT_EQ(In.Storage.CheckType, C.HasCheckType ? 1 : 0);
    EXPECT_EQ(In.Storage.Columns.Widths, (std::vector<uint16_t>{0x50}));
    EXPECT_EQ(In.StreamVersion, C.Version);
  }
}

TEST_F(TPersistentTest, ViewNamesIgnoreLetterCaseAndTheGlobalStoreAlwaysWritesVersion3) {
  TViewManager M;
  M.Views.Add(std::make_unique<TView>(u"Work"));
  M.Views.Add(std::make_unique<TView>(u"Home"));
  EXPECT_EQ(M.GetView(u"wORK"), M.Views.Item(0));
  EXPECT_EQ(M.GetView(u"none"), nullptr);

  TGlobalViewManager G;
  G.Views.Add(std::make_unique<TView>(u"\u0412\u0438\u0434"));
  TStringStream S{std::string()};
  // Version 1 without a version field is requested, yet the bytes must start with two fields
  // holding 3.
  G.SaveToStream(&S, 1, false);
  const std::string Bytes = S.GetDataString();
  ASSERT_GE(Bytes.size(), 8u);
  EXPECT_EQ(Bytes.substr(0, 8), std::string("\x03\x00\x00\x00\x03\x00\x00\x00", 8));
  TGlobalViewManager H;
  // Loading must replace this view, not add to it, so the count below is 1.
  H.Views.Add(std::make_unique<TView>(u"old"));
  TStringStream In(Bytes);
  // The arguments say version 0 and no version in the stream. The global store still has to read
  // its own header, or the view name would come out wrong.
  H.LoadFromStream(&In, 0, false);
  ASSERT_EQ(H.Views.Count(), 1);
  EXPECT_EQ(H.Views.Item(0)->ViewName, u"\u0412\u0438\u0434");
}
