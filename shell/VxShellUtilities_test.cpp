/*
 * Tests the namespace object against a scripted folder, so that its caching, renaming, enumeration
 * and sorting can be checked without a real shell folder. A fixture puts the fake behind a parent
 * namespace and hangs one child on it; the child's questions reach the fake, which answers from
 * plain fields and counts the calls. Tests set those fields first, then call the namespace and
 * compare both its answer and the counters. Where a real file matters, as in renaming and
 * streaming, a temporary folder is used as well.
 */
#include "shell/VxShellUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestUtil.h"

namespace {

using klv::shelltest::MakePIDL;
using klv::shelltest::NamedItem;
using klv::shelltest::PIDLBytes;

// The name bytes of a one-item PIDL in the namespace's layout.
std::string NameOf(LPCITEMIDLIST P) {
  // Seven bytes stand before the name and the two-byte list terminator after it, nine in all. For
  // "a" the list has 10 bytes and substr(7, 1) returns the name; an unnamed item or an empty list
  // gives an empty string.
  std::string B = PIDLBytes(P);
  return B.size() > 9 ? B.substr(7, B.size() - 9) : std::string();
}

// Copies the text with its terminator into task memory, because whoever receives a STRRET_WSTR
// string frees it with CoTaskMemFree. "abc" takes (3 + 1) * 2 = 8 bytes.
LPWSTR TaskText(const std::u16string& S) {
  auto* P = static_cast<LPWSTR>(CoTaskMemAlloc((S.size() + 1) * 2));
  std::memcpy(P, S.c_str(), (S.size() + 1) * 2);
  return P;
}

// A folder whose answers the test sets and whose calls it counts. Children are named
// items; their attributes come from Attributes by name.
class TFakeFolder : public IShellFolder2 {
 public:
  // A name without an entry has no attributes, since operator[] creates it with 0.
  std::map<std::string, ULONG> Attributes;
  bool FailAttributes = false;
  std::u16string ParsingPath;  // the folder's path, for parsing names of children
  // Both what EnumObjects lists and the names ParseDisplayName recognizes.
  std::vector<std::string> Children;
  UINT ColumnStates = 0;   // how many columns GetDefaultColumnState answers
  UINT DetailColumns = 0;  // how many GetDetailsOf (no item) answers
  // The counters let a test tell a cached answer from a new query, and one way of looking up an
  // item from another.
  int AttributeCalls = 0, EnumCalls = 0, ParseCalls = 0, SetNameCalls = 0;
  std::u16string LastNewName;

  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (Iid == IUnknown::IID || Iid == IShellFolder::IID || Iid == IShellFolder2::IID) {
      *Obj = static_cast<IShellFolder2*>(this);
      AddRef();
      return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++FRefs; }
  // Does not delete at zero: the fake is a local or a member owned by the test, not a heap object.
  ULONG Release() override { return --FRefs; }

  HRESULT ParseDisplayName(HWND, LPBC, LPWSTR Name, ULONG*, LPITEMIDLIST* Pidl, ULONG*) override {
    // Counts failed lookups too.
    ++ParseCalls;
    std::string N = *klv::platform::Utf16ToUtf8(Name);
    for (const auto& C : Children)
      if (C == N) {
        *Pidl = MakePIDL({NamedItem(N)});
        return S_OK;
      }
    *Pidl = nullptr;
    return E_FAIL;
  }
  HRESULT EnumObjects(HWND, DWORD, IEnumIDList** Enum) override;
  HRESULT BindToObject(LPCITEMIDLIST, LPBC, REFIID, void** Out) override {
    *Out = nullptr;
    // Children cannot be bound to, so a test that needs a child to act as a folder gives it one
    // with SetFolderForTest.
    return E_FAIL;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, LPBC, REFIID, void** Out) override {
    *Out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST A, LPCITEMIDLIST B) override {
    int C = NameOf(A).compare(NameOf(B));
    // The order travels in the low 16 bits of a success code. -1 becomes 0x0000FFFF; without the
    // step through uint16_t it would be sign-extended to 0xFFFFFFFF, which is a failure HRESULT.
    return static_cast<HRESULT>(static_cast<uint16_t>(static_cast<int16_t>(C < 0 ? -1 : C > 0 ? 1 : 0)));
  }
  HRESULT CreateViewObject(HWND, REFIID, void** Out) override {
    *Out = nullptr;
    return E_NOINTERFACE;
  }
  // *InOut arrives with the attributes asked for and leaves with those the item also has. Asked
  // for delete and rename on an item that has only SFGAO_CANRENAME, it keeps the rename bit. Only
  // the first PIDL is looked at.
  HRESULT GetAttributesOf(UINT, LPCITEMIDLIST* Pidls, ULONG* InOut) override {
    ++AttributeCalls;
    if (FailAttributes) return E_FAIL;  // leaves *InOut as it was
    *InOut &= Attributes[NameOf(Pidls[0])];
    return S_OK;
  }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** Out) override {
    *Out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST Pidl, DWORD Flags, STRRET* Name) override {
    std::u16string N = *klv::platform::Utf8ToUtf16(NameOf(Pidl));
    // The full path is built only for a parsing name that is not relative to the folder:
    // ParsingPath "/tmp/d" and item "a" give "/tmp/d/a". Other requests get the bare name.
    if ((Flags & SHGDN_FORPARSING) && !(Flags & SHGDN_INFOLDER)) N = ParsingPath + u"/" + N;
    Name->uType = STRRET_WSTR;
    Name->pOleStr = TaskText(N);
    return S_OK;
  }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR Name, DWORD, LPITEMIDLIST* NewPidl) override {
    // Counted so that a test can prove a refused rename never got as far as the folder.
    ++SetNameCalls;
    LastNewName = Name;
    *NewPidl = MakePIDL({NamedItem(*klv::platform::Utf16ToUtf8(Name))});
    return S_OK;
  }
  HRESULT GetDefaultSearchGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT EnumSearches(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetDefaultColumn(DWORD, ULONG*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetDefaultColumnState(UINT Column, DWORD* Flags) override {
    // Columns 0 to ColumnStates - 1 succeed, so a caller that probes upwards meets its first
    // failure at ColumnStates.
    if (Column >= ColumnStates) return E_FAIL;
    *Flags = SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT;
    return S_OK;
  }
  HRESULT GetDetailsEx(LPCITEMIDLIST, const SHCOLUMNID*, void*) override { return E_NOTIMPL; }
  HRESULT GetDetailsOf(LPCITEMIDLIST Pidl, UINT Column, SHELLDETAILS* D) override {
    // Only column titles are answered; a request for an item's own details fails.
    if (Pidl || Column >= DetailColumns) return E_FAIL;
    D->str.uType = STRRET_WSTR;
    D->str.pOleStr = TaskText(u"Column");
    return S_OK;
  }
  HRESULT MapColumnToSCID(UINT, SHCOLUMNID*) override { return E_NOTIMPL; }

 private:
  ULONG FRefs = 1;
};

// Lives on the heap with one reference, which belongs to the caller of EnumObjects, and deletes
// itself when the last one is released.
class TFakeEnum : public IEnumIDList {
 public:
  explicit TFakeEnum(std::vector<std::string> Names) : FNames(std::move(Names)) {}
  HRESULT QueryInterface(REFIID, void** Obj) override {
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++FRefs; }
  ULONG Release() override {
    ULONG R = --FRefs;
    if (!R) delete this;
    return R;
  }
  // Hands out one item per call, whatever count is asked for; each PIDL is new and passes to the
  // caller. At the end it reports zero items and S_FALSE.
  HRESULT Next(ULONG, LPITEMIDLIST* Items, ULONG* Fetched) override {
    if (FAt >= FNames.size()) {
      *Fetched = 0;
      return S_FALSE;
    }
    Items[0] = MakePIDL({NamedItem(FNames[FAt++])});
    *Fetched = 1;
    return S_OK;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override { return E_NOTIMPL; }
  HRESULT Clone(IEnumIDList**) override { return E_NOTIMPL; }

 private:
  std::vector<std::string> FNames;
  size_t FAt = 0;
  ULONG FRefs = 1;
};

// Defined here because it needs the complete TFakeEnum. The enumerator gets a copy of Children, so
// later changes to the list do not affect it; the filter flags are ignored.
HRESULT TFakeFolder::EnumObjects(HWND, DWORD, IEnumIDList** Enum) {
  ++EnumCalls;
  *Enum = new TFakeEnum(Children);
  return S_OK;
}

// A folder object on a fake folder, and a child of it named Name.
struct TFixture {
  // Declared before Parent so that it is destroyed after it, as Parent holds a pointer to it.
  TFakeFolder Fake;
  TNamespace Parent{MakePIDL({NamedItem("", klv::platform::shell::ItemKind::Home)}), nullptr};
  TNamespace* Child = nullptr;
  explicit TFixture(const std::string& Name = "f.txt") {
    Parent.SetFolderForTest(&Fake);
    Child = new TNamespace(MakePIDL({NamedItem(Name)}), &Parent);
  }
  // The child goes first, while Parent and Fake are still alive, because members are destroyed
  // after this body.
  ~TFixture() { delete Child; }
};

TEST(Namespace, DesktopFromNoPIDL) {
  TNamespace D(MakePIDL({}), nullptr);
  EXPECT_TRUE(D.IsDesktop());
  EXPECT_EQ(D.AbsolutePIDL(), D.RelativePIDL());
  EXPECT_EQ(D.Cache().Data.IconIndex, -1);
  EXPECT_EQ(D.IconIndex(false, 0, false), -1);
  // Called for its effect: the parent must have been asked for before the ownership flag below
  // means anything.
  D.ParentFolder();
  EXPECT_FALSE(D.State() & nsOwnsParent);
}

TEST(Namespace, ChildPIDLIsJoinedToItsParent) {
  TFixture F("doc.txt");
  EXPECT_EQ(TPIDLManager::ItemCount(F.Child->AbsolutePIDL()), 2);
  EXPECT_EQ(NameOf(F.Child->RelativePIDL()), "doc.txt");
  // A comparison of pointers, not contents: the relative PIDL is the last item inside the absolute
  // one, not a separate block, so it is valid only as long as that block is.
  EXPECT_EQ(TPIDLManager::LastItem(F.Child->AbsolutePIDL()), F.Child->RelativePIDL());
}

// Each attribute is cached by itself. The first CanDelete makes call 1, the second makes none,
// CanRename needs call 2, and after InvalidateCache the delete question costs call 3.
TEST(Namespace, CachedNoIsNotAskedAgainUntilInvalidated) {
  TFixture F;
  F.Fake.Attributes["f.txt"] = SFGAO_CANRENAME;
  EXPECT_FALSE(F.Child->CanDelete());
  EXPECT_FALSE(F.Child->CanDelete());
  EXPECT_EQ(F.Fake.AttributeCalls, 1);
  EXPECT_TRUE(F.Child->CanRename());
  EXPECT_EQ(F.Fake.AttributeCalls, 2);
  F.Child->InvalidateCache();
  EXPECT_FALSE(F.Child->CanDelete());
  EXPECT_EQ(F.Fake.AttributeCalls, 3);
}

TEST(Namespace, AFailedAttributeQueryAnswersNoAttribute) {
  TFixture F;
  // The fake fails without touching *InOut, which still holds every bit asked for. Code that
  // ignored the HRESULT would read that as yes.
  F.Fake.FailAttributes = true;
  EXPECT_FALSE(F.Child->IsFolder());
  EXPECT_FALSE(F.Child->CanRename());
  EXPECT_FALSE(F.Child->HasAttributes(SFGAO_LINK));
}

TEST(Namespace, ComparePIDLReadsTheCodeField) {
  // The child is "b", and the result places the argument relative to it: "a" gives -1 and "c"
  // gives 1. The -1 leaves the fake as 0xFFFF, so it must be read as a signed 16-bit value or it
  // would be 65535.
  TFixture F("b");
  LPITEMIDLIST A = MakePIDL({NamedItem("a")}), C = MakePIDL({NamedItem("c")}), B = MakePIDL({NamedItem("b")});
  EXPECT_EQ(F.Child->ComparePIDL(A, 0), -1);
  EXPECT_EQ(F.Child->ComparePIDL(C, 0), 1);
  EXPECT_EQ(F.Child->ComparePIDL(B, 0), 0);
  EXPECT_EQ(F.Child->ComparePIDL(nullptr, 0), -1);
  // ComparePIDL does not take over its argument, so the test frees all three.
  for (LPITEMIDLIST P : {A, B, C}) CoTaskMemFree(P);
}

TEST(Namespace, BuiltInColumnsAndColumnCount) {
  TFixture F;
  EXPECT_EQ(F.Child->BuiltInColumnText(2), u"System Folder");  // no find data: not a file object
  EXPECT_EQ(F.Child->BuiltInColumnTitle(-1), u"Name");
  EXPECT_EQ(F.Child->BuiltInColumnTitle(8), u"DOS Name");
  EXPECT_EQ(F.Child->BuiltInColumnTitle(10, u"kept"), u"kept");
  // With no columns reported the count is 5. Seven states are believed as they are; 250 states are
  // not, and the 3 detail titles decide; when both say 250, the count is 5 again.
  struct Case {
    UINT States, Details;
    int32_t Want;
  } Cases[] = {{0, 0, 5}, {7, 0, 7}, {250, 3, 3}, {250, 250, 5}};
  for (auto C : Cases) {
    // A new fake and namespace for each case keep one case's count from reaching the next. Fake
    // comes first so that it outlives N.
    TFakeFolder Fake;
    Fake.ColumnStates = C.States;
    Fake.DetailColumns = C.Details;
    TNamespace N(MakePIDL({NamedItem("", klv::platform::shell::ItemKind::Home)}), nullptr);
    N.SetFolderForTest(&Fake);
    EXPECT_EQ(N.ColumnCount(), C.Want) << C.States << "/" << C.Details;
  }
}

TEST(Namespace, EnumerationStopsWhenAskedAndCountsWhatWasTaken) {
  TFixture F;
  F.Fake.Children = {"a", "b", "c", "d"};
  std::vector<std::string> Seen;
  int32_t N = F.Parent.EnumerateChildren(
      true, true, false,
      [&](LPITEMIDLIST Child, TNamespace*, void*, bool& Stop) {
        Seen.push_back(NameOf(Child));
        // The callback owns each child it is given, whether or not it returns true.
        CoTaskMemFree(Child);
        // Stop and the return value are independent. "a" returns true, "b" false, and "c" true
        // with Stop set, so three are seen, two are counted and "d" is never reached.
        Stop = Seen.size() == 3;
        return Seen.size() != 2;
      },
      nullptr);
  EXPECT_EQ(Seen, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(N, 2);
  EXPECT_EQ(F.Parent.EnumerateChildren(true, true, false, nullptr, nullptr), 0);
}

TEST(Namespace, HasChildrenAsksForOneItem) {
  TFakeFolder Inner;  // outlives the namespace that holds it
  TFixture F("dir");
  F.Fake.Attributes["dir"] = SFGAO_FOLDER;
  F.Child->SetFolderForTest(&Inner);
  EXPECT_FALSE(F.Child->HasChildren(SHCONTF_FOLDERS));
  // The item is added with no InvalidateCache in between, so the earlier "no" must not be
  // remembered.
  Inner.Children = {"x"};
  EXPECT_TRUE(F.Child->HasChildren(SHCONTF_FOLDERS));
  TFixture File("plain");
  EXPECT_FALSE(File.Child->HasChildren(SHCONTF_FOLDERS)) << "not a folder";
}

TEST(Namespace, RenameTakesTheNewPIDLAndNeverReplacesAnExistingFile) {
  klv::testing::TempFolder Dir("ns-rename");
  TFixture F("old.txt");
  // Parsing names now lead into the real temporary folder, so Rename can find taken.txt on disk
  // although the fake does not list it.
  F.Fake.ParsingPath = *klv::platform::Utf8ToUtf16(Dir.Path());
  F.Fake.Attributes["old.txt"] = SFGAO_CANRENAME;
  { std::ofstream(Dir.Path() + "/taken.txt") << "keep"; }
  EXPECT_FALSE(F.Child->Rename(u"taken.txt"));
  EXPECT_EQ(F.Fake.SetNameCalls, 0);
  EXPECT_EQ(klv::testing::ReadFileBytes(Dir.Path() + "/taken.txt"), "keep");
  // A name with a path separator is refused.
  EXPECT_FALSE(F.Child->Rename(u"a/b"));
  ASSERT_TRUE(F.Child->Rename(u"new.txt"));
  EXPECT_EQ(F.Fake.LastNewName, u"new.txt");
  // The child has taken the PIDL that SetNameOf returned; joined to its parent, it still makes two
  // items.
  EXPECT_EQ(NameOf(F.Child->RelativePIDL()), "new.txt");
  EXPECT_EQ(TPIDLManager::ItemCount(F.Child->AbsolutePIDL()), 2);

  // No attributes are set for this item, so it lacks SFGAO_CANRENAME.
  TFixture Locked("ro.txt");
  EXPECT_FALSE(Locked.Child->Rename(u"other.txt")) << "cannot rename";
}

TEST(Namespace, ReacquireOfAFileLooksUpItsNameOnly) {
  TFixture F("f.txt");
  F.Fake.Children = {"a", "f.txt", "z"};
  F.Child->SetThreadIconPending(true);
  // Kept only to compare the address; it must not be read after ReacquirePIDL, which replaces the
  // PIDL.
  LPITEMIDLIST Old = F.Child->AbsolutePIDL();
  F.Child->ReacquirePIDL(true, true, true);
  EXPECT_EQ(F.Fake.EnumCalls, 0);
  EXPECT_EQ(F.Fake.ParseCalls, 1);
  EXPECT_NE(F.Child->AbsolutePIDL(), Old);
  EXPECT_EQ(NameOf(F.Child->RelativePIDL()), "f.txt");
  EXPECT_FALSE(F.Child->ThreadIconPending()) << "refreshed without keeping icons";

  // A folder takes the other way: its parent is enumerated to find it, once.
  TFixture D("dir");
  D.Fake.Attributes["dir"] = SFGAO_FOLDER;
  D.Fake.Children = {"a", "dir"};
  D.Child->ReacquirePIDL(true, true, true);
  EXPECT_EQ(D.Fake.EnumCalls, 1);
  EXPECT_EQ(NameOf(D.Child->RelativePIDL()), "dir");
}

TEST(Namespace, RefreshKeepsIconIndicesWhenAsked) {
  TFixture F;
  // 12 is just a value that differs from -1, the index reported when none is known.
  F.Child->SetIconIndexFromThread(12, true);
  F.Child->Refresh(true);
  EXPECT_EQ(F.Child->IconIndex(false, 0, false), 12);
  EXPECT_TRUE(F.Child->ThreadIconLoaded());
  F.Child->Refresh(false);
  EXPECT_EQ(F.Child->IconIndex(false, 0, false), -1);
  EXPECT_FALSE(F.Child->ThreadIconLoaded());
}

TEST(Namespace, SortHelperPutsFoldersFirstAndComparesExtensionsByCodePoint) {
  // "zdir" would come last by name, so the -1 below can only come from the folder rule. Each
  // fixture has its own fake, so attributes are set on each one separately.
  TFixture Dir("zdir"), FileA("a.TXT"), FileB("b.txt");
  Dir.Fake.Attributes["zdir"] = SFGAO_FOLDER;
  for (TFixture* F : {&FileA, &FileB}) F->Fake.Attributes[NameOf(F->Child->RelativePIDL())] = SFGAO_FILESYSTEM;
  TShellSortHelper S;
  EXPECT_EQ(S.FoldersFirst(Dir.Child, FileA.Child), -1);
  EXPECT_EQ(S.FoldersFirst(FileA.Child, Dir.Child), 1);
  EXPECT_EQ(S.CompareSize(Dir.Child, FileA.Child), -1);
  S.FileSort = fsFileExtension;
  // ".TXT" sorts before ".txt" because 'T' (0x54) is below 't' (0x74); a comparison that ignored
  // case would find the extensions equal.
  EXPECT_LT(S.CompareType(FileA.Child, FileB.Child), 0);
  TFixture V1("v1"), V2("v2");
  EXPECT_EQ(S.CompareType(V1.Child, V2.Child), 0) << "not file-system items";
}

TEST(Namespace, StreamableBasesWriteTheirVersion) {
  TStreamableClass C;
  EXPECT_EQ(C.StreamVersion, -1);
  TStringStream S{std::string()};
  C.SaveToStream(&S, 3, true);
  // The length is given because the text contains zero bytes, at which a plain literal would end.
  EXPECT_EQ(S.GetDataString(), std::string("\x03\x00\x00\x00", 4));
  // Back to the start, or the load would begin after the four bytes just written.
  S.SetPosition(0);
  TStreamableClass R;
  // The 0 passed here must lose to the 3 in the stream.
  R.LoadFromStream(&S, 0, true);
  EXPECT_EQ(R.StreamVersion, 3);
  klv::testing::TempFolder Dir("streamable");
  std::u16string Name = *klv::platform::Utf8ToUtf16(Dir.Path() + "/list.bin");
  TStreamableList L;
  // The list's file form has no leading version and the base class has nothing else to write, so
  // the file exists but is empty, while StreamVersion is still set to 0.
  L.SaveToFile(Name);
  EXPECT_EQ(L.StreamVersion, 0);
  EXPECT_EQ(klv::testing::ReadFileBytes(Dir.Path() + "/list.bin"), "");
  TStreamableList Back;
  Back.LoadFromFile(Name);
  EXPECT_EQ(Back.StreamVersion, 0);
}

// An all-zero time means no time and gives empty text; a single tick in the low half is enough to
// count as set.
TEST(Namespace, FileTimeTextAndSizes) {
  EXPECT_EQ(FileTimeToText(FILETIME{0, 0}), u"");
  EXPECT_FALSE(FileTimeIsSet(FILETIME{0, 0}));
  EXPECT_TRUE(FileTimeIsSet(FILETIME{1, 0}));
}

}  // namespace
