// The namespace over a private desktop: PIDLs from paths, validation, the desktop's
// children, enumeration, attributes, display names, parsing, order and renaming.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/shell_test_util.h"
#include "platform/win32_shell.h"

using namespace klv::platform::shell;
using klv::testing::ShellSandbox;

namespace {

// Sole owner of an item list, freed in the destructor. Copying is deleted because two owners would
// free the same list twice, and the declared copy constructor also suppresses an implicit move, so
// a PidlPtr has to be built in place. The default one holds null and is filled by passing &X.P as
// an out parameter, so ILFree also gets null when a call produced nothing.
struct PidlPtr {
  LPITEMIDLIST P = nullptr;
  PidlPtr() = default;
  explicit PidlPtr(LPITEMIDLIST Q) : P(Q) {}
  PidlPtr(const PidlPtr&) = delete;
  ~PidlPtr() { ILFree(P); }
};

// Holds one COM reference and gives it up with a single Release. Filling P, directly or through
// Out(), adds no reference, so it takes over the one that the call producing the pointer has
// already counted.
template <class I>
struct Ref {
  I* P = nullptr;
  ~Ref() {
    if (P) P->Release();
  }
  I* operator->() const { return P; }
  // For calls that return an interface through void**. Use it only while P is null: a pointer
  // already held would be overwritten without its Release.
  void** Out() { return reinterpret_cast<void**>(&P); }
};

std::u16string Wide(const std::string& S) { return NameToWide(S); }

// A failure comes back as the text "<failed>", so it shows up in the caller's comparison instead
// of stopping the test here.
std::u16string NameOf(IShellFolder* F, LPCITEMIDLIST Pidl, DWORD Flags) {
  STRRET S;
  if (FAILED(F->GetDisplayNameOf(Pidl, Flags, &S))) return u"<failed>";
  WCHAR Buf[1024];
  // A STRRET can hold its text in several forms, one of them an offset into the item itself, which
  // is why the item is passed along. The size counts characters, not bytes.
  StrRetToBufW(&S, Pidl, Buf, 1024);
  return Buf;
}

// Returns in-folder names in the order the enumerator gives them, unsorted, so callers can test
// the order as well. An empty result can mean an empty folder or a failed enumeration.
std::vector<std::u16string> List(IShellFolder* F, DWORD Flags) {
  std::vector<std::u16string> Out;
  Ref<IEnumIDList> E;
  // Compared with S_OK rather than tested with FAILED, because EnumObjects may answer S_FALSE, a
  // success code, with no enumerator to call.
  if (F->EnumObjects(nullptr, Flags, &E.P) != S_OK) return Out;
  LPITEMIDLIST Item;
  ULONG Got;
  while (E->Next(1, &Item, &Got) == S_OK) {
    Out.push_back(NameOf(F, Item, SHGDN_INFOLDER));
    // Next hands each item over to the caller, so it is freed once its name has been taken.
    ILFree(Item);
  }
  return Out;
}

// Parses from the desktop folder, so the result is an absolute list. The caller owns it, usually
// through a PidlPtr; null stands for any failure.
LPITEMIDLIST Parse(const std::u16string& Text) {
  Ref<IShellFolder> D;
  if (FAILED(SHGetDesktopFolder(&D.P))) return nullptr;
  LPITEMIDLIST P = nullptr;
  // ParseDisplayName takes a writable string, while Text is const.
  std::u16string Copy = Text;
  return SUCCEEDED(D->ParseDisplayName(nullptr, nullptr, Copy.data(), nullptr, &P, nullptr)) ? P : nullptr;
}

// Opens the folder an absolute list names. If binding fails the result holds null, which is why
// callers assert on F.P before using it.
Ref<IShellFolder> Bind(LPCITEMIDLIST Abs) {
  Ref<IShellFolder> D, F;
  SHGetDesktopFolder(&D.P);
  if (ILIsEmpty(Abs)) {
    // The empty list is the desktop itself, so there is nothing below it to bind to. D and F then
    // hold the same object and each releases it on destruction, so the second holder needs a
    // reference of its own.
    D->AddRef();
    F.P = D.P;
  } else {
    D->BindToObject(Abs, nullptr, IShellFolder::IID, F.Out());
  }
  return F;
}

}  // namespace

// Home itself lies below the root mount, so a path under it matches both; the longer match has to
// win and give a Home list. The root mount is the fallback that lets "/etc" be expressed at all.
TEST(ShellPidl, PathsAnchorAtTheLongestOfHomeAndTheMounts) {
  ShellSandbox Box;
  mkdir((Box.Mount + "/sub").c_str(), 0755);
  mkdir((Box.Home + "/proj").c_str(), 0755);
  struct Case {
    std::string Path;
    std::vector<ItemKind> Kinds;
  };
  // The expected kinds trace the anchor. Home + "/proj" is Home and then one entry. "/etc" is
  // Computer, the mount "/", and the entry "etc". An anchor on its own, such as "/", ends with the
  // mount and has no entry.
  const Case Cases[] = {
      {Box.Home + "/proj", {ItemKind::Home, ItemKind::Entry}},
      {Box.Home, {ItemKind::Home}},
      {Box.Mount + "/sub", {ItemKind::Computer, ItemKind::Mount, ItemKind::Entry}},
      {"/etc", {ItemKind::Computer, ItemKind::Mount, ItemKind::Entry}},
      {"/", {ItemKind::Computer, ItemKind::Mount}},
  };
  for (const Case& C : Cases) {
    PidlPtr P(PathToPidl(C.Path));
    ASSERT_TRUE(P.P) << C.Path;
    ASSERT_TRUE(ValidatePidl(P.P));
    std::vector<ItemKind> Kinds;
    // Stops on a null pointer or on the terminator, an item whose cb is 0.
    for (LPCITEMIDLIST I = P.P; I && I->mkid.cb; I = ILGetNext(I)) {
      ItemHeader H;
      // The header is copied out because items are packed one after another: a nameless item takes
      // 7 bytes, so the item after it can start at an odd address.
      std::memcpy(&H, I, sizeof H);
      Kinds.push_back(static_cast<ItemKind>(H.kind));
    }
    EXPECT_EQ(Kinds, C.Kinds) << C.Path;
    // The round trip must give back the exact text, whichever anchor was chosen.
    EXPECT_EQ(PidlToPath(P.P), C.Path);
  }
}

namespace {
// The bytes of one item as given, valid or not (cb counts the header and the name).
std::string RawItem(uint16_t Magic, uint8_t Version, uint8_t Kind, uint8_t Flags, const std::string& Name) {
  std::string S(7, '\0');
  const uint16_t Cb = static_cast<uint16_t>(7 + Name.size());
  // The 16-bit fields are copied in the machine's own byte order, the same way the header is read
  // back with memcpy.
  std::memcpy(&S[0], &Cb, 2);
  std::memcpy(&S[2], &Magic, 2);
  S[4] = static_cast<char>(Version);
  S[5] = static_cast<char>(Kind);
  S[6] = static_cast<char>(Flags);
  return S + Name;
}
}  // namespace

TEST(ShellPidl, ValidationRefusesDamagedLists) {
  auto Item = [](uint16_t Magic, uint8_t Version, uint8_t Kind, const std::string& Name) {
    return RawItem(Magic, Version, Kind, 0, Name);
  };
  // Two zero bytes read as an item with cb 0, which ends a list.
  const std::string End(2, '\0');
  // Kinds are written as raw numbers so that invalid ones can be built the same way. In the cases
  // below 1 is Home, 2 is Computer, 4 is a mount and 5 is an entry, while 77 is no kind at all.
  const std::string Home = Item(kItemMagic, kItemVersion, 1, ""), Computer = Item(kItemMagic, kItemVersion, 2, "");
  struct Case {
    const char* Why;
    std::string Bytes;
    bool Valid;
  };
  // Apart from the first two rows, each case breaks one rule of the header, of the order of kinds
  // or of the names. In the last one cb still says 7 but only 5 bytes are given, so the validator
  // has to check against the size it was passed before it follows cb.
  const Case Cases[] = {
      {"home entry", Home + Item(kItemMagic, kItemVersion, 5, "a") + End, true},
      {"mount", Computer + Item(kItemMagic, kItemVersion, 4, "/mnt") + End, true},
      {"bad magic", Item(0x1234, kItemVersion, 1, "") + End, false},
      {"bad version", Item(kItemMagic, 9, 1, "") + End, false},
      {"unknown kind", Item(kItemMagic, kItemVersion, 77, "") + End, false},
      {"home not first", Home + Home + End, false},
      {"mount not under computer", Home + Item(kItemMagic, kItemVersion, 4, "/mnt") + End, false},
      {"relative mount", Computer + Item(kItemMagic, kItemVersion, 4, "mnt") + End, false},
      {"entry under computer", Computer + Item(kItemMagic, kItemVersion, 5, "x") + End, false},
      {"slash in a name", Home + Item(kItemMagic, kItemVersion, 5, "a/b") + End, false},
      {"dot dot", Home + Item(kItemMagic, kItemVersion, 5, "..") + End, false},
      {"empty name", Home + Item(kItemMagic, kItemVersion, 5, "") + End, false},
      {"cb past the end", Home.substr(0, 5), false},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ValidatePidl(reinterpret_cast<LPCITEMIDLIST>(C.Bytes.data()), C.Bytes.size()), C.Valid) << C.Why;
  // The overload without a size must refuse null as well.
  EXPECT_FALSE(ValidatePidl(nullptr));
}

// A PIDL's identity tells PIDLs apart exactly as ILIsEqual does (kinds and names; not
// the flags an item was seen with), so it can key a hash table of PIDLs.
TEST(ShellPidl, IdentityAgreesWithEquality) {
  // Unlike the helper in the test above, this one lets the flags vary, because the identity has to
  // ignore them.
  auto Item = [](ItemKind Kind, uint8_t Flags, const std::string& Name) {
    return RawItem(kItemMagic, kItemVersion, static_cast<uint8_t>(Kind), Flags, Name);
  };
  const std::string End(2, '\0'), Home = Item(ItemKind::Home, 0, "");
  const std::string Bad = std::string("\x09\x00garbage") + End;
  struct Case {
    const char* Name;
    std::string A, B;
  };
  // The split names are the case a plain concatenation would get wrong: "ab" + "c" and "a" + "bc"
  // both join to "abc", yet they are different paths, so the identity has to keep the item
  // boundaries.
  const Case Cases[] = {
      {"same item", Home + Item(ItemKind::Entry, 0, "a") + End, Home + Item(ItemKind::Entry, 0, "a") + End},
      {"flags differ", Home + Item(ItemKind::Entry, kItemFolder, "a") + End,
       Home + Item(ItemKind::Entry, kItemHidden, "a") + End},
      {"names differ", Home + Item(ItemKind::Entry, 0, "a") + End, Home + Item(ItemKind::Entry, 0, "b") + End},
      {"a name split differently", Home + Item(ItemKind::Entry, 0, "ab") + Item(ItemKind::Entry, 0, "c") + End,
       Home + Item(ItemKind::Entry, 0, "a") + Item(ItemKind::Entry, 0, "bc") + End},
      {"kinds differ", Item(ItemKind::Home, 0, "") + End, Item(ItemKind::Trash, 0, "") + End},
      {"desktop", End, End},
      {"desktop and a damaged list", End, Bad},
      {"two damaged lists", Bad, Bad},
  };
  for (const Case& C : Cases) {
    auto A = reinterpret_cast<LPCITEMIDLIST>(C.A.data()), B = reinterpret_cast<LPCITEMIDLIST>(C.B.data());
    const std::string IA = PidlIdentity(A), IB = PidlIdentity(B);
    // A damaged list has an empty identity, so two damaged ones would compare equal as strings
    // while ILIsEqual says they are not. The emptiness test keeps both sides in agreement, and
    // code that uses the identity as a key needs the same check.
    EXPECT_EQ(!IA.empty() && IA == IB, ILIsEqual(A, B) != FALSE) << C.Name;
  }
  EXPECT_TRUE(PidlIdentity(reinterpret_cast<LPCITEMIDLIST>(Bad.data())).empty());
  // The desktop is an empty list but a valid one, so its identity must differ from the empty
  // string that marks a damaged list.
  EXPECT_FALSE(PidlIdentity(reinterpret_cast<LPCITEMIDLIST>(End.data())).empty());
}

TEST(ShellNamespace, DesktopListsHomeComputerTrashThenTheDesktopFolder) {
  ShellSandbox Box;
  ShellSandbox::Write(Box.Home + "/Desktop/note.txt", "x");
  Ref<IShellFolder> D;
  ASSERT_EQ(SHGetDesktopFolder(&D.P), S_OK);
  // Compared without sorting: the three virtual items have to come before the files of the Desktop
  // folder.
  EXPECT_EQ(List(D.P, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
            (std::vector<std::u16string>{u"Home", u"Computer", u"Trash", u"note.txt"}));
  // The desktop is named like its folder; its parsing name is that folder.
  const uint8_t Empty[2] = {0, 0};
  // A list made of just the terminator names the folder it is given to, here the desktop.
  auto* DesktopPidl = reinterpret_cast<LPCITEMIDLIST>(Empty);
  EXPECT_EQ(NameOf(D.P, DesktopPidl, SHGDN_NORMAL), u"Desktop");
  EXPECT_EQ(NameOf(D.P, DesktopPidl, SHGDN_FORPARSING), Wide(Box.Home + "/Desktop"));
}

// The roots are named in the program's interface language; a path typed by the user still
// finds them by their parsing names.
TEST(ShellNamespace, TheRootsAreNamedInTheInterfaceLanguage) {
  ShellSandbox Box;
  Ref<IShellFolder> D;
  ASSERT_EQ(SHGetDesktopFolder(&D.P), S_OK);
  const LANGID Before = klv::platform::InterfaceLanguage();
  // The language outlives this test, so it is put back right after the listing and before the
  // first ASSERT, which would return early and leave later tests running in Russian.
  klv::platform::SetInterfaceLanguage(0x0419);
  const std::vector<std::u16string> Russian = List(D.P, SHCONTF_FOLDERS);
  klv::platform::SetInterfaceLanguage(Before);
  ASSERT_GE(Russian.size(), 3u);
  // Only the first three are compared, because files in the Desktop folder may follow them.
  EXPECT_EQ(std::vector<std::u16string>(Russian.begin(), Russian.begin() + 3),
            (std::vector<std::u16string>{u"Домашняя папка", u"Компьютер", u"Корзина"}));
  // The same folder object answers in the restored language, so the names are looked up at each
  // call and not fixed when the object is made.
  EXPECT_EQ(List(D.P, SHCONTF_FOLDERS).front(), u"Home");
}

TEST(ShellNamespace, ComputerListsRootAndTheRealMounts) {
  ShellSandbox Box;
  PidlPtr C;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &C.P), S_OK);
  auto F = Bind(C.P);
  ASSERT_TRUE(F.P);
  // A mount item carries its whole path, but it is shown by the last component. "/" has no such
  // component and stays as it is.
  EXPECT_EQ(List(F.P, SHCONTF_FOLDERS), (std::vector<std::u16string>{u"/", u"mnt"}));
}

// A mount's attributes follow its kind in the mount table, looked up by the mount's name
// while the item is still being read (long names, so a freed copy would not pass by luck).
TEST(ShellNamespace, MountAttributesFollowTheMountTable) {
  ShellSandbox Box;
  // The disc's directory is created and left empty. The remote one is deliberately never created,
  // so attributes obtained by looking into it could not come out as expected.
  const std::string Disc = Box.Root() + "/a-mounted-disc-with-a-name-long-enough-to-leave-small-buffers";
  const std::string Remote = Box.Root() + "/a-remote-share-that-is-never-probed-because-it-may-not-answer";
  mkdir(Disc.c_str(), 0755);
  mkdir((Box.Mount + "/sub").c_str(), 0755);
  // Lines in the format of Linux's /proc/self/mountinfo: the mount point is the fifth field, and
  // the file system type is the first one after the lone dash.
  std::string Table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
  Table += "40 22 8:2 / " + Box.Mount + " rw,relatime - ext4 /dev/sdb1 rw\n";
  Table += "41 22 11:0 / " + Disc + " ro - iso9660 /dev/sr0 ro\n";
  Table += "42 22 0:50 / " + Remote + " rw - nfs4 server:/share rw\n";
  ShellSandbox::Write(Box.Root() + "/mountinfo", Table);
  // The sandbox already had a mount table, so anything cached from it has to go before the new one
  // can take effect.
  ResetCachesForTest();
  PidlPtr C;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &C.P), S_OK);
  auto F = Bind(C.P);
  ASSERT_TRUE(F.P);
  struct Case {
    const char* Name;
    std::string Path;
    ULONG Set;
    ULONG Clear;
  };
  // The remote row expects SFGAO_HASSUBFOLDER although the directory is absent: the folder claims
  // subfolders without probing, since a share may not answer. The empty disc is looked into, and
  // so it must not claim any.
  const Case Cases[] = {
      {"fixed disk with a subfolder", Box.Mount, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER, SFGAO_REMOVABLE},
      {"empty disc", Disc, SFGAO_FOLDER | SFGAO_REMOVABLE, SFGAO_HASSUBFOLDER},
      {"remote share, absent", Remote, SFGAO_FOLDER | SFGAO_HASSUBFOLDER, SFGAO_REMOVABLE},
  };
  for (const Case& K : Cases) {
    PidlPtr Abs(PathToPidl(K.Path));
    ASSERT_TRUE(Abs.P) << K.Name;
    // GetAttributesOf takes items relative to its folder. PathToPidl gives Computer and then the
    // mount, so the last item is the one the Computer folder knows. It points into Abs, which has
    // to stay alive.
    LPCITEMIDLIST One = ILFindLastID(Abs.P);
    // In and out: the bits set on entry are the question, and the bits left on return are the
    // answer.
    ULONG A = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_REMOVABLE;
    ASSERT_EQ(F->GetAttributesOf(1, &One, &A), S_OK) << K.Name;
    EXPECT_EQ(A & K.Set, K.Set) << K.Name;
    EXPECT_EQ(A & K.Clear, 0u) << K.Name;
  }
}

TEST(ShellNamespace, HiddenFilesAreLeftOutOrGhosted) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/w";
  mkdir(Dir.c_str(), 0755);
  // All four are plain files, "sub" too, so SHCONTF_NONFOLDERS has to return it.
  for (const char* N : {"shown", ".dot", "listed", "sub"}) ShellSandbox::Write(Dir + "/" + N, "x");
  // Names listed in a directory's .hidden file count as hidden, just like names with a leading
  // dot. The .hidden file itself is hidden by its dot.
  ShellSandbox::Write(Dir + "/.hidden", "listed\n");
  PidlPtr P(PathToPidl(Dir));
  auto F = Bind(P.P);
  ASSERT_TRUE(F.P);
  // The order of the listing is not under test here, so both sides are compared sorted.
  auto Sorted = [](std::vector<std::u16string> V) {
    std::sort(V.begin(), V.end());
    return V;
  };
  EXPECT_EQ(Sorted(List(F.P, SHCONTF_NONFOLDERS)), (std::vector<std::u16string>{u"shown", u"sub"}));
  EXPECT_EQ(Sorted(List(F.P, SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)),
            (std::vector<std::u16string>{u".dot", u".hidden", u"listed", u"shown", u"sub"}));
  for (const char* N : {".dot", "listed", "shown"}) {
    // The inner PidlPtr is a temporary that frees its list at the end of this statement, so the
    // last item is cloned before then and Child owns the copy.
    PidlPtr Child(ILCloneFirst(ILFindLastID(PidlPtr(PathToPidl(Dir + "/" + N)).P)));
    LPCITEMIDLIST One = Child.P;
    // Only this one bit is asked for, so the answer must be exactly 0 or SFGAO_GHOSTED.
    ULONG A = SFGAO_GHOSTED;
    ASSERT_EQ(F->GetAttributesOf(1, &One, &A), S_OK);
    EXPECT_EQ(A, std::string(N) == "shown" ? 0u : SFGAO_GHOSTED) << N;
  }
}

TEST(ShellNamespace, AttributesComeFromTheEntryKindAndOnlyWhatIsAsked) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/a";
  for (const std::string& D : {Dir, Dir + "/empty", Dir + "/full", Dir + "/full/inner"}) mkdir(D.c_str(), 0755);
  ShellSandbox::Write(Dir + "/file", "x");
  // The target is relative to the directory holding the link, so it resolves to Dir + "/full".
  ASSERT_EQ(symlink("full", (Dir + "/link").c_str()), 0);
  // The temporary list is freed when this statement ends, while the folder stays in use, so the
  // folder may not depend on the caller's copy of the list.
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  ASSERT_TRUE(F.P);
  struct Case {
    const char* Name;
    ULONG Set;
    ULONG Clear;
  };
  // The link is expected to be a folder with subfolders as well as a link: those two bits come
  // from its target, which contains "inner".
  const Case Cases[] = {
      {"file", SFGAO_FILESYSTEM | SFGAO_CANRENAME | SFGAO_STREAM, SFGAO_FOLDER | SFGAO_LINK | SFGAO_HASSUBFOLDER},
      {"empty", SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_HASSUBFOLDER | SFGAO_LINK},
      {"full", SFGAO_FOLDER | SFGAO_HASSUBFOLDER, SFGAO_LINK},
      {"link", SFGAO_FOLDER | SFGAO_LINK | SFGAO_HASSUBFOLDER, 0},
  };
  for (const Case& C : Cases) {
    PidlPtr Abs(PathToPidl(Dir + "/" + C.Name));
    LPCITEMIDLIST One = ILFindLastID(Abs.P);
    // Asks for every bit, so a wrongly set one in Clear would show up.
    ULONG A = 0xFFFFFFFF;
    ASSERT_EQ(F->GetAttributesOf(1, &One, &A), S_OK) << C.Name;
    EXPECT_EQ(A & C.Set, C.Set) << C.Name;
    EXPECT_EQ(A & C.Clear, 0u) << C.Name;
    ULONG Only = SFGAO_FOLDER;
    F->GetAttributesOf(1, &One, &Only);
    EXPECT_EQ(Only & ~SFGAO_FOLDER, 0u) << "answers only what was asked";
  }
  // A damaged item answers no attribute rather than all.
  const char Junk[] = "\x09\x00garbage\x00\x00";
  LPCITEMIDLIST Bad = reinterpret_cast<LPCITEMIDLIST>(Junk);
  ULONG A = 0xFFFFFFFF;
  EXPECT_TRUE(FAILED(F->GetAttributesOf(1, &Bad, &A)));
  // The mask came in with all bits set. A failing call has to zero it, or a caller that ignores
  // the result would take the question for the answer.
  EXPECT_EQ(A, 0u);
}

TEST(ShellNamespace, ParseTakesPathsHomeUrisAndGuidNames) {
  ShellSandbox Box;
  ShellSandbox::Write(Box.Home + "/Documents/My File.txt", "x");
  // Cases keeps bare pointers to these two lists, so they are declared first and outlive it.
  PidlPtr Want(PathToPidl(Box.Home + "/Documents/My File.txt"));
  PidlPtr Docs(PathToPidl(Box.Home + "/Documents"));
  struct Case {
    std::u16string Text;
    LPCITEMIDLIST Want;
  };
  // The first four texts spell the same file: as it is, with a doubled slash and a "." component,
  // from "~", and as a URI in which %20 stands for the space. Each has to give an equal list, so
  // redundant parts may not survive as items.
  const Case Cases[] = {
      {Wide(Box.Home + "/Documents/My File.txt"), Want.P},
      {Wide(Box.Home + "//Documents/./My File.txt"), Want.P},
      {u"~/Documents/My File.txt", Want.P},
      {Wide("file://" + Box.Home + "/Documents/My%20File.txt"), Want.P},
      {kShellNameDocuments, Docs.P},
      {u"::{450d8fba-ad25-11d0-98a8-0800361b1103}", Docs.P},
  };
  for (const Case& C : Cases) {
    PidlPtr Got(Parse(C.Text));
    ASSERT_TRUE(Got.P) << std::string(C.Text.begin(), C.Text.end());
    EXPECT_TRUE(ILIsEqual(Got.P, C.Want));
  }
  // Parsing looks at the disk: a well-formed path to a missing file fails just like a relative
  // path, an empty text or an unknown GUID.
  for (const std::u16string& Bad : {std::u16string(u"relative/path"), Wide(Box.Home + "/missing"), std::u16string(u""),
                                    std::u16string(u"::{00000000-0000-0000-0000-000000000000}")})
    EXPECT_EQ(Parse(Bad), nullptr);
  // Virtual items parse back from their own parsing names.
  Ref<IShellFolder> D;
  SHGetDesktopFolder(&D.P);
  for (int Csidl : {CSIDL_DRIVES, CSIDL_BITBUCKET, CSIDL_PROFILE}) {
    PidlPtr P;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, Csidl, &P.P), S_OK);
    // Parsing names must not depend on a path on disk, since Computer has none; the text has to
    // lead back to an equal list.
    PidlPtr Back(Parse(NameOf(D.P, P.P, SHGDN_FORPARSING)));
    EXPECT_TRUE(ILIsEqual(P.P, Back.P)) << Csidl;
  }
}

TEST(ShellNamespace, CompareIdsPutsVirtualItemsThenFoldersThenNaturalNames) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/Desktop";
  mkdir((Dir + "/zdir").c_str(), 0755);
  // Chosen for the name order: digits compare as numbers, so 2 comes before 10, and names that
  // differ only in case still need a fixed order, "File2" before "file2".
  for (const char* N : {"file10", "file2", "File2", "a"}) ShellSandbox::Write(Dir + "/" + N, "x");
  Ref<IShellFolder> D;
  SHGetDesktopFolder(&D.P);
  // Owns the items handed out below. They stay valid after the enumerator is released at the end
  // of the block and are freed at the end of the test.
  std::vector<LPITEMIDLIST> Items;
  {
    Ref<IEnumIDList> E;
    ASSERT_EQ(D->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &E.P), S_OK);
    LPITEMIDLIST I;
    while (E->Next(1, &I, nullptr) == S_OK) Items.push_back(I);
  }
  // CompareIDs returns its answer in the low 16 bits of the HRESULT as a signed number. "Before"
  // arrives as 0xFFFF, which is -1 only after the cast to int16_t; without it the value would read
  // as 65535.
  std::sort(Items.begin(), Items.end(),
            [&](LPITEMIDLIST A, LPITEMIDLIST B) { return static_cast<int16_t>(D->CompareIDs(0, A, B) & 0xFFFF) < 0; });
  std::vector<std::u16string> Names;
  for (LPITEMIDLIST I : Items) Names.push_back(NameOf(D.P, I, SHGDN_INFOLDER));
  EXPECT_EQ(Names, (std::vector<std::u16string>{u"Home", u"Computer", u"Trash", u"zdir", u"a", u"File2", u"file2",
                                                u"file10"}));
  // Runs over every ordered pair, each item against itself included.
  for (LPITEMIDLIST A : Items)
    for (LPITEMIDLIST B : Items) {
      const int16_t Code = static_cast<int16_t>(D->CompareIDs(0, A, B) & 0xFFFF);
      EXPECT_TRUE(Code >= -1 && Code <= 1);
      // The names all differ, so equal pointers are the only equal items. "File2" against "file2"
      // must therefore not give 0, or sorting could leave them in either order.
      EXPECT_EQ(Code == 0, A == B) << "0 only for the same name";
    }
  for (LPITEMIDLIST I : Items) ILFree(I);
}

TEST(ShellNamespace, RenameNeverReplacesAnExistingName) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/r";
  mkdir(Dir.c_str(), 0755);
  ShellSandbox::Write(Dir + "/old.txt", "old");
  ShellSandbox::Write(Dir + "/taken.txt", "keep me");
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  PidlPtr Abs(PathToPidl(Dir + "/old.txt"));
  LPCITEMIDLIST Child = ILFindLastID(Abs.P);
  PidlPtr NewPidl;
  // Beyond the failing result, both files are read back: a rename that replaced its target would
  // have put "old" into taken.txt.
  EXPECT_TRUE(FAILED(F->SetNameOf(nullptr, Child, u"taken.txt", 0, &NewPidl.P)));
  EXPECT_EQ(klv::testing::ReadFileBytes(Dir + "/taken.txt"), "keep me");
  EXPECT_EQ(klv::testing::ReadFileBytes(Dir + "/old.txt"), "old");
  // An empty name, one with a slash and ".." cannot name a new entry in this directory. After each
  // refusal Child still names old.txt, so the valid rename below can go on using it.
  for (const char16_t* Bad : {u"", u"a/b", u".."})
    EXPECT_TRUE(FAILED(F->SetNameOf(nullptr, Child, Bad, 0, &NewPidl.P)));
  // A backslash is an ordinary character in a Linux file name and must not be treated as a
  // separator or replaced.
  ASSERT_EQ(F->SetNameOf(nullptr, Child, u"new \\ name.txt", 0, &NewPidl.P), S_OK);
  EXPECT_EQ(klv::testing::ReadFileBytes(Dir + "/new \\ name.txt"), "old");
  EXPECT_EQ(NameOf(F.P, NewPidl.P, SHGDN_INFOLDER), u"new \\ name.txt");
}

TEST(ShellNamespace, NamesThatAreNotUtf8KeepTheirBytes) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/n";
  mkdir(Dir.c_str(), 0755);
  // The byte E9 followed by a dot is not valid UTF-8, though Linux allows it in a file name.
  const std::string Raw = "caf\xE9.txt";
  ShellSandbox::Write(Dir + "/" + Raw, "latin1");
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  // The stray byte becomes a lone low surrogate, 0xDC00 + 0xE9 = 0xDCE9. Valid UTF-8 never decodes
  // to a surrogate, so the way back is unambiguous and restores the single byte E9.
  EXPECT_EQ(List(F.P, SHCONTF_NONFOLDERS), (std::vector<std::u16string>{u"caf\xDCE9.txt"}));
  PidlPtr Back(Parse(NameToWide(Dir + "/" + Raw)));
  ASSERT_TRUE(Back.P);
  EXPECT_EQ(PidlToPath(Back.P), Dir + "/" + Raw);
}

TEST(ShellNamespace, TrashShowsItsFilesUnderTheirOriginalNames) {
  ShellSandbox Box;
  ShellSandbox::Write(Box.Data + "/Trash/files/report.2.txt", "x");
  // The two halves of a trashed file are paired by name: the info file is the stored name plus
  // ".trashinfo". The name shown comes from its Path line, so the stored "report.2.txt" appears as
  // "report.txt".
  ShellSandbox::Write(Box.Data + "/Trash/info/report.2.txt.trashinfo",
                      "[Trash Info]\nPath=/home/u/report.txt\nDeletionDate=2026-12-01T10:00:00\n");
  PidlPtr T;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &T.P), S_OK);
  auto F = Bind(T.P);
  ASSERT_TRUE(F.P);
  EXPECT_EQ(List(F.P, SHCONTF_NONFOLDERS), (std::vector<std::u16string>{u"report.txt"}));
}

TEST(ShellNamespace, FindDataComesFromTheFile) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/f";
  mkdir(Dir.c_str(), 0755);
  mkdir((Dir + "/sub").c_str(), 0755);
  ShellSandbox::Write(Dir + "/five.bin", "12345");
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  struct Case {
    const char* Name;
    DWORD Attr;
    DWORD Size;
  };
  for (const Case& C : {Case{"five.bin", FILE_ATTRIBUTE_NORMAL, 5}, Case{"sub", FILE_ATTRIBUTE_DIRECTORY, 0}}) {
    PidlPtr Abs(PathToPidl(Dir + "/" + C.Name));
    WIN32_FIND_DATAW D;
    // The size passed in is that of the whole structure, in bytes.
    ASSERT_EQ(SHGetDataFromIDListW(F.P, ILFindLastID(Abs.P), SHGDFIL_FINDDATA, &D, sizeof D), S_OK);
    EXPECT_EQ(D.dwFileAttributes, C.Attr);
    EXPECT_EQ(D.nFileSizeLow, C.Size);
    EXPECT_EQ(std::u16string(D.cFileName), Wide(C.Name));
    // A FILETIME counts 100 ns steps from 1601, and its low half wraps after about 429 seconds, so
    // any real modification time has a non-zero high half. A zero would mean the field was never
    // filled.
    EXPECT_NE(D.ftLastWriteTime.dwHighDateTime, 0u);
  }
}

TEST(ShellNamespace, SpecialFoldersMapToTheUserDirs) {
  ShellSandbox Box;
  struct Case {
    int Csidl;
    std::string Path;
  };
  for (const Case& C :
       {Case{CSIDL_PERSONAL, Box.Home + "/Documents"}, Case{CSIDL_DESKTOPDIRECTORY, Box.Home + "/Desktop"}}) {
    PidlPtr P;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, C.Csidl, &P.P), S_OK);
    EXPECT_EQ(PidlToPath(P.P), C.Path);
  }
  // Folders with no counterpart here must fail and leave the out pointer null, so that a caller
  // never frees or follows a stray value.
  for (int Csidl : {CSIDL_NETWORK, CSIDL_PRINTERS, CSIDL_CONTROLS, CSIDL_HISTORY, CSIDL_FAVORITES}) {
    PidlPtr P;
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, Csidl, &P.P), E_FAIL) << Csidl;
    EXPECT_EQ(P.P, nullptr);
  }
}

TEST(ShellNamespace, CompareIdsByColumn) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/c";
  mkdir(Dir.c_str(), 0755);
  ShellSandbox::Write(Dir + "/big.txt", "0123456789");
  ShellSandbox::Write(Dir + "/small.html", "0");
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  PidlPtr Big(PathToPidl(Dir + "/big.txt")), Small(PathToPidl(Dir + "/small.html"));
  struct Case {
    LPARAM Column;
    int16_t BigVsSmall;
  };
  // Columns 0, 1 and 2 are name, size and type. By name "big" comes before "small", hence -1. By
  // size 10 bytes against 1 gives 1. The last two answers differ from the name order, so a
  // fallback to names would be noticed.
  for (const Case& C : {Case{0, -1}, Case{1, 1}, Case{2, 1}}) {
    const HRESULT Hr = F->CompareIDs(C.Column, ILFindLastID(Big.P), ILFindLastID(Small.P));
    EXPECT_EQ(static_cast<int16_t>(Hr & 0xFFFF), C.BigVsSmall) << "column " << C.Column;
  }
}

TEST(ShellNamespace, FoldersParseNamesRelativeToThemselves) {
  ShellSandbox Box;
  // Reached through Computer and a mount, not through Home.
  mkdir((Box.Mount + "/a").c_str(), 0755);
  ShellSandbox::Write(Box.Mount + "/a/b.txt", "x");
  auto F = Bind(PidlPtr(PathToPidl(Box.Mount)).P);
  ASSERT_TRUE(F.P);
  struct Case {
    std::u16string Text;
    bool Found;
  };
  // The last text would lead back to the mount's own directory, but ".." is still refused: a
  // relative parse only goes downwards.
  for (const Case& C : {Case{u"a/b.txt", true}, Case{u"a", true}, Case{u"a/missing", false}, Case{u"../mnt", false}}) {
    std::u16string Copy = C.Text;
    PidlPtr Rel;
    const HRESULT Hr = F->ParseDisplayName(nullptr, nullptr, Copy.data(), nullptr, &Rel.P, nullptr);
    EXPECT_EQ(SUCCEEDED(Hr), C.Found);
    // A refused text leaves no list to combine or compare.
    if (!C.Found) continue;
    // Rel starts at the folder, not at the desktop, so the folder's own list has to go in front
    // before it can become a path. ILCombine returns a new list, freed below.
    LPITEMIDLIST Abs = ILCombine(PidlPtr(PathToPidl(Box.Mount)).P, Rel.P);
    EXPECT_EQ(PidlToPath(Abs), Box.Mount + "/" + std::string(C.Text.begin(), C.Text.end()));
    ILFree(Abs);
  }
}

// Each kind of folder reports its own detail columns through IShellFolder2: titles,
// which are shown at first, alignment, and the texts of one item.
TEST(ShellNamespace, FoldersReportTheirDetailColumns) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/d";
  mkdir(Dir.c_str(), 0755);
  ShellSandbox::Write(Dir + "/five.bin", "12345");
  // The mode is set explicitly so that the Permissions text does not depend on the umask.
  chmod((Dir + "/five.bin").c_str(), 0640);
  ShellSandbox::Write(Box.Data + "/Trash/files/old.txt", "x");
  ShellSandbox::Write(Box.Data + "/Trash/info/old.txt.trashinfo",
                      "[Trash Info]\nPath=/home/u/notes/old.txt\nDeletionDate=2026-12-01T10:20:30\n");
  PidlPtr Computer, Trash;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &Computer.P), S_OK);
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &Trash.P), S_OK);
  PidlPtr DirPidl(PathToPidl(Dir)), File(PathToPidl(Dir + "/five.bin")), Mount(PathToPidl(Box.Mount));
  struct Case {
    const char* Name;
    LPCITEMIDLIST Folder;
    std::vector<std::u16string> Titles;
    std::vector<bool> Shown;
    std::vector<bool> Right;  // right-aligned
  };
  // The three vectors of a row run in parallel, one element for each column.
  const Case Cases[] = {
      {"files",
       DirPidl.P,
       {u"Name", u"Size", u"Type", u"Modified", u"Permissions", u"Owner"},
       {true, true, true, true, true, false},
       {false, true, false, false, false, false}},
      {"computer",
       Computer.P,
       {u"Name", u"Type", u"Total", u"Free", u"File system"},
       {true, true, true, true, true},
       {false, false, true, true, false}},
      {"trash", Trash.P, {u"Name", u"Original place", u"Deleted"}, {true, true, true}, {false, false, false}},
  };
  for (const Case& C : Cases) {
    Ref<IShellFolder> F = Bind(C.Folder);
    ASSERT_TRUE(F.P) << C.Name;
    Ref<IShellFolder2> F2;
    ASSERT_EQ(F->QueryInterface(IShellFolder2::IID, F2.Out()), S_OK) << C.Name;
    UINT N = 0;
    DWORD State = 0;
    // There is no call for the number of columns, so they are counted by asking until the answer
    // is no longer S_OK. The check after the loop catches too few columns, and the one inside
    // stops before an extra column would index past the expected titles.
    for (; F2->GetDefaultColumnState(N, &State) == S_OK; ++N) {
      ASSERT_LT(N, C.Titles.size()) << C.Name;
      SHELLDETAILS D{};
      // A null item asks for the column itself: its title and alignment. With an item, the same
      // call gives that item's text.
      ASSERT_EQ(F2->GetDetailsOf(nullptr, N, &D), S_OK) << C.Name << " " << N;
      WCHAR Buf[256];
      StrRetToBufW(&D.str, nullptr, Buf, 256);
      EXPECT_EQ(std::u16string(Buf), C.Titles[N]) << C.Name;
      EXPECT_EQ((State & SHCOLSTATE_ONBYDEFAULT) != 0, C.Shown[N]) << C.Name << " " << N;
      EXPECT_EQ(D.fmt == 1, C.Right[N]) << C.Name << " " << N;
    }
    EXPECT_EQ(N, C.Titles.size()) << C.Name;
  }
  // Returns marker texts instead of asserting, because gtest's ASSERT macros need a function
  // returning void.
  auto Text = [](LPCITEMIDLIST FolderPidl, LPCITEMIDLIST Item, UINT Column) {
    Ref<IShellFolder> F = Bind(FolderPidl);
    Ref<IShellFolder2> F2;
    if (!F.P || F->QueryInterface(IShellFolder2::IID, F2.Out()) != S_OK) return std::u16string(u"<none>");
    SHELLDETAILS D{};
    if (F2->GetDetailsOf(Item, Column, &D) != S_OK) return std::u16string(u"<failed>");
    WCHAR Buf[1024];
    StrRetToBufW(&D.str, Item, Buf, 1024);
    return std::u16string(Buf);
  };
  Ref<IEnumIDList> E;
  Ref<IShellFolder> TF = Bind(Trash.P);
  ASSERT_EQ(TF->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &E.P), S_OK);
  PidlPtr TrashItem;
  ULONG Got = 0;
  // The trash item is taken from the enumerator because its shown name and place come from the
  // info file; the others can be built from their paths.
  ASSERT_EQ(E->Next(1, &TrashItem.P, &Got), S_OK);
  // Five bytes show as 1 KB, so a small file never looks empty.
  EXPECT_EQ(Text(DirPidl.P, ILFindLastID(File.P), 1), u"1 KB");
  // Mode 0640 read in threes: 6 is rw-, 4 is r-- and 0 is ---, after a leading dash for a regular
  // file.
  EXPECT_EQ(Text(DirPidl.P, ILFindLastID(File.P), 4), u"-rw-r-----");
  // The owner is whoever runs the tests, so the text is only required not to be empty.
  EXPECT_FALSE(Text(DirPidl.P, ILFindLastID(File.P), 5).empty());
  EXPECT_EQ(Text(Computer.P, ILFindLastID(Mount.P), 0), u"mnt");
  EXPECT_EQ(Text(Computer.P, ILFindLastID(Mount.P), 1), u"Local disk");
  EXPECT_EQ(Text(Computer.P, ILFindLastID(Mount.P), 4), u"ext4");
  // The capacity depends on the machine, so only a unit letter is looked for.
  EXPECT_NE(Text(Computer.P, ILFindLastID(Mount.P), 2).find(u"B"), std::u16string::npos);
  EXPECT_EQ(Text(Trash.P, TrashItem.P, 0), u"old.txt");
  // The folder part of the info file's Path, without the file's own name.
  EXPECT_EQ(Text(Trash.P, TrashItem.P, 1), u"/home/u/notes");
  // The deletion date with the T turned into a space and the seconds dropped: 10:20:30 becomes
  // 10:20.
  EXPECT_EQ(Text(Trash.P, TrashItem.P, 2), u"2026-12-01 10:20");
}

// The further columns order a folder's items; equal values fall back to the names.
TEST(ShellNamespace, CompareIdsByTheFurtherColumns) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/p";
  mkdir(Dir.c_str(), 0755);
  ShellSandbox::Write(Dir + "/open.txt", "x");
  ShellSandbox::Write(Dir + "/closed.txt", "x");
  chmod((Dir + "/open.txt").c_str(), 0644);
  chmod((Dir + "/closed.txt").c_str(), 0600);
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  PidlPtr Open(PathToPidl(Dir + "/open.txt")), Closed(PathToPidl(Dir + "/closed.txt"));
  struct Case {
    const char* Name;
    LPARAM Column;
    int16_t FirstVsSecond;  // open.txt against closed.txt, a.txt against b.txt
  };
  // Both files belong to the same user, so the owner column ties and the names decide: "open"
  // comes after "closed", which gives 1 and not 0.
  for (const Case& C : {Case{"name", 0, 1}, Case{"permissions", 4, 1}, Case{"same owner, by name", 5, 1}}) {
    const HRESULT Hr = F->CompareIDs(C.Column, ILFindLastID(Open.P), ILFindLastID(Closed.P));
    EXPECT_EQ(static_cast<int16_t>(Hr & 0xFFFF), C.FirstVsSecond) << C.Name;
  }
  // The Trash: "a" went later, from a folder that sorts first.
  for (const char* N : {"a.txt", "b.txt"}) ShellSandbox::Write(Box.Data + "/Trash/files/" + N, "x");
  // Set up so that the columns disagree: a.txt comes first by name and by place (/aa before /zz)
  // but was deleted a day later, so only the date column may answer 1.
  ShellSandbox::Write(Box.Data + "/Trash/info/a.txt.trashinfo",
                      "[Trash Info]\nPath=/aa/a.txt\nDeletionDate=2026-12-02T00:00:00\n");
  ShellSandbox::Write(Box.Data + "/Trash/info/b.txt.trashinfo",
                      "[Trash Info]\nPath=/zz/b.txt\nDeletionDate=2026-12-01T00:00:00\n");
  PidlPtr TrashPidl;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &TrashPidl.P), S_OK);
  auto T = Bind(TrashPidl.P);
  Ref<IEnumIDList> E;
  ASSERT_EQ(T->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &E.P), S_OK);
  PidlPtr A, B;
  ULONG Got = 0;
  ASSERT_EQ(E->Next(1, &A.P, &Got), S_OK);
  ASSERT_EQ(E->Next(1, &B.P, &Got), S_OK);
  // The enumeration order is not relied upon. The raw pointers are exchanged, so each PidlPtr
  // still frees exactly one list.
  if (NameOf(T.P, A.P, SHGDN_INFOLDER) != u"a.txt") std::swap(A.P, B.P);
  for (const Case& C :
       {Case{"trash: name", 0, -1}, Case{"trash: original place", 1, -1}, Case{"trash: deleted", 2, 1}}) {
    const HRESULT Hr = T->CompareIDs(C.Column, A.P, B.P);
    EXPECT_EQ(static_cast<int16_t>(Hr & 0xFFFF), C.FirstVsSecond) << C.Name;
  }
}

TEST(ShellNamespace, ChildListsKeepEachChildAsAOneItemPidlInOrder) {
  // Names of every length up to the longest a listing takes, over several blocks.
  ChildList L;
  std::vector<std::string> Names;
  // Lengths and letters cycle independently, and the index at the end keeps the names distinct: I
  // = 40 gives 1 + 3 = 4 letters 'a' + 14, so "oooo40". Odd and even lengths both occur, which
  // matters for the alignment checked below.
  for (int I = 0; I < 3000; ++I)
    Names.push_back(std::string(1 + I % 37, static_cast<char>('a' + I % 26)) + std::to_string(I));
  // The longest name comes near the end and is followed by a short one, to show that adding goes
  // on correctly after it.
  Names.push_back(std::string(4096, 'x'));
  Names.push_back("after-the-longest");
  for (size_t I = 0; I < Names.size(); ++I) L.Add(ItemKind::Entry, I % 3 == 0 ? kItemFolder : 0, Names[I]);
  ASSERT_EQ(L.Count(), Names.size());
  // A failed ASSERT in here leaves only the lambda, so the test goes on with its next step; What
  // tells the lists apart in the messages.
  auto Check = [&](const ChildList& List, const char* What) {
    size_t I = 0;
    for (LPCITEMIDLIST P : List) {
      ASSERT_LT(I, Names.size()) << What;
      // Every child has to start at an even address, since cb is a 16-bit field. An item for "a0"
      // takes 7 + 2 bytes and its terminator 2 more, 11 in all, so the next one cannot simply
      // follow it.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(P) % 2, 0u) << What << " " << I;
      ASSERT_TRUE(ValidatePidl(P)) << What << " " << I;
      EXPECT_EQ(ILGetNext(P), nullptr) << What << " " << I;  // one item, then the terminator
      // The name is not NUL-terminated; its length is cb less the header, for "a0" 9 - 7 = 2.
      EXPECT_EQ(NameToWide(Names[I]), NameToWide(std::string_view(reinterpret_cast<const char*>(P) + sizeof(ItemHeader),
                                                                  P->mkid.cb - sizeof(ItemHeader))))
          << What << " " << I;
      ++I;
    }
    EXPECT_EQ(I, Names.size()) << What;
  };
  Check(L, "built");
  const ChildList Copy = L;
  Check(Copy, "copied");
  // Copies of the children of another list, and a PIDL of nothing, which adds nothing.
  ChildList Again;
  // Add returns whether something was added. The pointers lead into Copy, which stays alive and
  // unchanged meanwhile.
  for (LPCITEMIDLIST P : Copy) EXPECT_TRUE(Again.Add(P));
  const uint8_t Empty[2] = {0, 0};
  EXPECT_FALSE(Again.Add(reinterpret_cast<LPCITEMIDLIST>(Empty)));
  EXPECT_FALSE(Again.Add(nullptr));
  // Runs after the two refused calls, so it also shows that they left no stray child behind.
  Check(Again, "added as PIDLs");
  Again.Clear();
  EXPECT_EQ(Again.Count(), 0u);
  EXPECT_TRUE(Again.begin() == Again.end());
}

namespace {
// An enumerator from outside the namespace.
class ForeignEnum final : public IEnumIDList {
 public:
  HRESULT QueryInterface(REFIID, void** Obj) override {
    if (Obj) *Obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Next(ULONG, LPITEMIDLIST*, ULONG* Fetched) override {
    if (Fetched) *Fetched = 0;
    return S_FALSE;
  }
  HRESULT Skip(ULONG) override { return S_FALSE; }
  HRESULT Reset() override { return S_OK; }
  HRESULT Clone(IEnumIDList** Copy) override {
    if (Copy) *Copy = nullptr;
    return E_NOTIMPL;
  }
};
}  // namespace

TEST(ShellNamespace, AnEnumeratorHandsOverWhatItHasNotGivenYet) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/five";
  mkdir(Dir.c_str(), 0755);
  for (const char* N : {"a", "b", "c", "d", "e"}) ShellSandbox::Write(Dir + "/" + N, "x");
  auto F = Bind(PidlPtr(PathToPidl(Dir)).P);
  auto Names = [&](const ChildList& L) {
    std::vector<std::u16string> Out;
    for (LPCITEMIDLIST P : L) Out.push_back(NameOf(F.P, P, SHGDN_INFOLDER));
    return Out;
  };
  // The reference order for the rest of the test. Later enumerations of the unchanged directory
  // are compared with it, so no sorted order is assumed.
  const std::vector<std::u16string> All = List(F.P, SHCONTF_NONFOLDERS);
  ASSERT_EQ(All.size(), 5u);

  // Untouched: every child; the enumerator is then at its end.
  Ref<IEnumIDList> Whole;
  ASSERT_EQ(F->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &Whole.P), S_OK);
  ChildList L;
  // Taking the children moves the enumerator to its end, so the same children cannot be handed out
  // twice.
  ASSERT_TRUE(TakeEnumeratedChildren(Whole.P, L));
  EXPECT_EQ(Names(L), All);
  LPITEMIDLIST Item = nullptr;
  // A non-zero start value, so that the 0 checked below proves that Next wrote the count even
  // though it had nothing to give.
  ULONG Got = 7;
  EXPECT_EQ(Whole->Next(1, &Item, &Got), S_FALSE);
  EXPECT_EQ(Got, 0u);

  // After two were handed out and one skipped: the last two, added after what Out holds;
  // a clone made before keeps its own place.
  Ref<IEnumIDList> Part, Clone;
  ASSERT_EQ(F->EnumObjects(nullptr, SHCONTF_NONFOLDERS, &Part.P), S_OK);
  LPITEMIDLIST Two[2] = {nullptr, nullptr};
  ASSERT_EQ(Part->Next(2, Two, &Got), S_OK);
  ILFree(Two[0]);
  ILFree(Two[1]);
  // Two handed out and one skipped put the position at index 3 of 5. The clone made next starts
  // from that same position.
  ASSERT_EQ(Part->Skip(1), S_OK);
  ASSERT_EQ(Part->Clone(&Clone.P), S_OK);
  ASSERT_TRUE(TakeEnumeratedChildren(Part.P, L));
  std::vector<std::u16string> Expected = All;
  // L still holds the five children from before, and the take appends the elements at index 3 and
  // 4, making seven.
  Expected.insert(Expected.end(), All.begin() + 3, All.end());
  EXPECT_EQ(Names(L), Expected);
  // Part is now at its end, yet the clone still gives the child at index 3: its position is
  // separate, and taking from Part has not taken its children away.
  ASSERT_EQ(Clone->Next(1, &Item, &Got), S_OK);
  EXPECT_EQ(NameOf(F.P, Item, SHGDN_INFOLDER), All[3]);
  ILFree(Item);

  ForeignEnum Foreign;
  // False means "not one of ours", which differs from true with no children, so a caller can tell
  // that it has to go through Next instead. L must stay as it was, at 5 + 2 = 7.
  EXPECT_FALSE(TakeEnumeratedChildren(&Foreign, L));
  EXPECT_EQ(L.Count(), 7u);
}
