// The namespace object on the platform's namespace over a private home folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/shell_test_util.h"
#include "shell/VxShellUtilities.h"

namespace {

// The conversion result is dereferenced unchecked, so S must be valid UTF-8.
std::u16string W(const std::string& S) { return *klv::platform::Utf8ToUtf16(S); }

// Drops the shared shell objects on both sides of a test. The base is built before this
// constructor runs and destroyed after this destructor, so objects left by an earlier test are
// gone before the body starts, and this test's objects go while the sandbox still exists.
struct TSandbox : klv::testing::ShellSandbox {
  TSandbox() { FreeShellUtilities(); }
  ~TSandbox() { FreeShellUtilities(); }
  std::string File(const std::string& Name, size_t Size) {
    std::string P = Home + "/" + Name;
    // The temporary stream closes at the end of the statement, so all Size bytes are written
    // before the path is returned. An existing file is truncated.
    std::ofstream(P, std::ios::binary) << std::string(Size, 'x');
    return P;
  }
};

TEST(NamespaceFs, FileAnswersFromTheDisk) {
  TSandbox S;
  mkdir((S.Home + "/dir.x").c_str(), 0755);
  std::string P = S.Home + "/dir.x/file";
  std::ofstream(P) << "hello";
  std::unique_ptr<TNamespace> N(TNamespace::CreateFromPath(W(P)));
  EXPECT_EQ(N->NameForParsing(), W(P));
  EXPECT_EQ(N->NameInFolder(), u"file");
  EXPECT_TRUE(N->IsFileSystem());
  EXPECT_FALSE(N->IsFolder());
  EXPECT_EQ(N->FileSize(), 5u);
  EXPECT_EQ(N->Extension(), u".x/file");  // the last dot, also inside a folder name
  std::unique_ptr<TNamespace> D(TNamespace::CreateFromPath(W(S.Home + "/dir.x")));
  EXPECT_TRUE(D->IsFolder());
  EXPECT_TRUE(D->HasChildren(SHCONTF_NONFOLDERS));
  EXPECT_FALSE(D->HasChildren(SHCONTF_FOLDERS));
  EXPECT_EQ(D->SizeText(), u"");
  EXPECT_EQ(D->BuiltInColumnText(0), u"dir.x");
}

// Kilobytes round down with a floor of 1: 2047 / 1024 gives 1, 0 is raised to 1, and 1048576 /
// 1024 gives 1024, shown with a thousands separator.
TEST(NamespaceFs, SizeInKilobytes) {
  TSandbox S;
  struct Case {
    size_t Size;
    std::u16string Want;
  } Cases[] = {{0, u"1 KB"}, {1023, u"1 KB"}, {2047, u"1 KB"}, {2048, u"2 KB"}, {1048576, u"1,024 KB"}};
  for (const auto& C : Cases) {
    std::unique_ptr<TNamespace> N(TNamespace::CreateFromPath(W(S.File("f" + std::to_string(C.Size), C.Size))));
    EXPECT_EQ(N->SizeKBText(), C.Want) << C.Size;
  }
  std::unique_ptr<TNamespace> N(TNamespace::CreateFromPath(W(S.File("big", 1234567))));
  EXPECT_EQ(N->SizeText(), u"1,234,567");
}

TEST(NamespaceFs, PathThatDoesNotParseIsAnError) {
  TSandbox S;
  try {
    // The delete only matters if no exception comes: the object is then released before FAIL
    // reports it.
    delete TNamespace::CreateFromPath(u"no such thing");
    FAIL();
  } catch (const EVSTInvalidFileName& E) {
    EXPECT_EQ(E.Message(), "Trying to create a TNamespace on a non existant File object");
  }
}

TEST(NamespaceFs, EnumerationListsTheFolder) {
  TSandbox S;
  mkdir((S.Home + "/list").c_str(), 0755);
  for (const char* N : {"b.txt", "a.txt", ".hidden"}) std::ofstream(S.Home + "/list/" + N) << "1";
  mkdir((S.Home + "/list/sub").c_str(), 0755);
  std::unique_ptr<TNamespace> D(TNamespace::CreateFromPath(W(S.Home + "/list")));
  // Runs one enumeration with the given filters and returns the names in sorted order.
  auto Names = [&](bool Folders, bool Files, bool Hidden) {
    std::vector<std::u16string> R;
    D->EnumerateChildren(
        Folders, Files, Hidden,
        [&](LPITEMIDLIST Child, TNamespace* Folder, void*, bool&) {
          // C takes over the child's PIDL, so the callback does not free it as a callback without
          // such an object must.
          TNamespace C(Child, Folder);
          R.push_back(C.NameInFolder());
          return true;
        },
        nullptr);
    // Sorting makes the result independent of the order in which the folder lists its items;
    // ".hidden" comes first because '.' is below the letters.
    std::sort(R.begin(), R.end());
    return R;
  };
  EXPECT_EQ(Names(true, false, false), (std::vector<std::u16string>{u"sub"}));
  EXPECT_EQ(Names(false, true, false), (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
  EXPECT_EQ(Names(true, true, true), (std::vector<std::u16string>{u".hidden", u"a.txt", u"b.txt", u"sub"}));
}

// The two files differ in size, 3 and 7 bytes, so an overwrite or a swap would show in the
// contents read after the refused rename.
TEST(NamespaceFs, RenameNeverOverwritesAndFollowsTheNewName) {
  TSandbox S;
  std::string A = S.File("a.txt", 3), B = S.File("b.txt", 7);
  std::unique_ptr<TNamespace> N(TNamespace::CreateFromPath(W(A)));
  ASSERT_TRUE(N->CanRename());
  EXPECT_FALSE(N->Rename(u"b.txt"));
  EXPECT_EQ(klv::testing::ReadFileBytes(B), std::string(7, 'x'));
  EXPECT_EQ(klv::testing::ReadFileBytes(A), std::string(3, 'x'));
  ASSERT_TRUE(N->Rename(u"c.txt"));
  // The name is read after a refresh, so it has to be found again under the new name and cannot be
  // a leftover of the old one.
  N->Refresh();
  EXPECT_EQ(N->NameForParsing(), W(S.Home + "/c.txt"));
  EXPECT_EQ(access((S.Home + "/c.txt").c_str(), F_OK), 0);
  EXPECT_NE(access(A.c_str(), F_OK), 0);
}

TEST(NamespaceFs, ReacquireFindsTheFileAgainAfterItWasReplaced) {
  TSandbox S;
  std::string A = S.File("keep.txt", 3);
  std::unique_ptr<TNamespace> N(TNamespace::CreateFromPath(W(A)));
  // Reading the size here gives the object a chance to keep the 3; the 9 expected below then shows
  // that ReacquirePIDL dropped the old data.
  EXPECT_EQ(N->FileSize(), 3u);
  unlink(A.c_str());
  S.File("keep.txt", 9);
  N->ReacquirePIDL(true, true, true);
  EXPECT_EQ(N->FileSize(), 9u);
  EXPECT_EQ(N->NameForParsing(), W(A));
}

// The virtual folders answer as folders, the desktop too (it is its own parent, asked
// about the empty item list).
TEST(NamespaceFs, TheDesktopAndTheVirtualFoldersAreFolders) {
  TSandbox S;
  struct Case {
    const char* Name;
    int CSIDL;
    bool HasSubFolder;
  };
  const Case Cases[] = {
      {"desktop", CSIDL_DESKTOP, true},
      {"computer", CSIDL_DRIVES, true},
      {"home", CSIDL_PROFILE, true},
  };
  for (const Case& C : Cases) {
    LPITEMIDLIST P = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, C.CSIDL, &P), S_OK) << C.Name;
    // Without a parent object, P is taken as a full PIDL counted from the desktop.
    TNamespace N(P, nullptr);
    EXPECT_TRUE(N.IsFolder()) << C.Name;
    EXPECT_EQ(N.HasSubFolder(), C.HasSubFolder) << C.Name;
  }
  ASSERT_NE(DesktopFolder(), nullptr);
  EXPECT_TRUE(DesktopFolder()->IsFolder());
}

TEST(NamespaceFs, SharedObjectsAndPaths) {
  TSandbox S;
  ASSERT_NE(DesktopFolder(), nullptr);
  EXPECT_TRUE(DesktopFolder()->IsDesktop());
  ASSERT_NE(PhysicalDesktopFolder(), nullptr);
  EXPECT_EQ(PhysicalDesktopFolder()->NameForParsing(), W(S.Home + "/Desktop"));
  // The virtual desktop and the physical desktop folder are separate objects but give the same
  // parsing name.
  EXPECT_EQ(DesktopFolder()->NameForParsing(), W(S.Home + "/Desktop"));
  ASSERT_NE(MyDocumentsFolder(), nullptr);
  EXPECT_EQ(MyDocumentsFolder()->NameForParsing(), W(S.Home + "/Documents"));
  EXPECT_EQ(NetworkNeighborHoodFolder(), nullptr);  // no such folder here
  // The bin object may be null, so its checks run only when there is one.
  if (RecycleBinFolder()) {
    // The test works on its own copy, which it may delete; the shared object stays untouched.
    std::unique_ptr<TNamespace> Bin(RecycleBinFolder()->Duplicate());
    EXPECT_TRUE(Bin->IsRecycleBin());
    EXPECT_TRUE(Bin->HasChildren(SHCONTF_FOLDERS)) << "the bin always has children";
  }
  LPITEMIDLIST P = PathToPIDL(W(S.Home + "/Documents"));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(PIDLToPath(P), W(S.Home + "/Documents"));
  // The PIDL returned by PathToPIDL belongs to the caller.
  CoTaskMemFree(P);
  std::vector<std::u16string> Bins = RecycleFolderPaths();
  // Must be an ASSERT: with an empty list, the index below would be out of range.
  ASSERT_EQ(Bins.size(), 1u);
  EXPECT_EQ(Bins[0], W(S.Data + "/Trash/files"));
}

TEST(NamespaceFs, CreateDirectoryTellsTheShell) {
  TSandbox S;
  EXPECT_TRUE(WideCreateDirectory(W(S.Home + "/made")));
  EXPECT_TRUE(WideDirectoryExists(W(S.Home + "/made")));
  // The second call fails because the directory is already there.
  EXPECT_FALSE(WideCreateDirectory(W(S.Home + "/made")));
}

}  // namespace

namespace {

TEST(NamespaceFs, SymbolicLinksAreShortcuts) {
  TSandbox S;
  mkdir((S.Home + "/target").c_str(), 0755);
  std::string File = S.File("doc.txt", 4);
  ASSERT_EQ(symlink((S.Home + "/target").c_str(), (S.Home + "/to-dir").c_str()), 0);
  ASSERT_EQ(symlink(File.c_str(), (S.Home + "/to-file").c_str()), 0);

  TVxShellLink Link(nullptr);
  ASSERT_TRUE(Link.LoadShortcut(W(S.Home + "/to-file")));
  EXPECT_EQ(Link.TargetPath, W(File));
  EXPECT_EQ(Link.FileName, W(S.Home + "/to-file"));
  // The same Link object is used again on purpose: the failed load must also clear the FileName
  // left by the successful one.
  EXPECT_FALSE(Link.LoadShortcut(W(S.Home + "/missing")));
  EXPECT_TRUE(Link.FileName.empty());

  std::unique_ptr<TNamespace> ToDir(TNamespace::CreateFromPath(W(S.Home + "/to-dir")));
  EXPECT_TRUE(ToDir->IsLink());
  // A shortcut to a folder is not opened when folder shortcuts are not allowed, nor a
  // folder when folders are not.
  EXPECT_FALSE(ToDir->ShellExecute(u"", u"", true, false));
  std::unique_ptr<TNamespace> Dir(TNamespace::CreateFromPath(W(S.Home + "/target")));
  // Here the permissions are reversed: folder shortcuts are allowed and plain folders are not, so
  // the real folder is refused. Both calls return false, so the test opens nothing.
  EXPECT_FALSE(Dir->ShellExecute(u"", u"", false, true));
}

// An item counts as hidden by its leading dot or by being listed, one name per line, in the
// folder's ".hidden" file; "plain" is neither.
TEST(NamespaceFs, HiddenItemsAreGhosted) {
  TSandbox S;
  S.File(".dot", 1);
  S.File("listed", 1);
  S.File("plain", 1);
  std::ofstream(S.Home + "/.hidden") << "listed\n";
  // Comes after the list is written and before the first lookup, so that no cached state from
  // before the write can answer.
  klv::platform::shell::ResetCachesForTest();
  // The first element names std::pair so that the list's type can be deduced; the others are
  // converted to it.
  for (auto [Name, Hidden] : {std::pair{".dot", true}, {"listed", true}, {"plain", false}}) {
    std::unique_ptr<TNamespace> N(TNamespace::CreateFromPath(W(S.Home + "/" + Name)));
    EXPECT_EQ(N->IsGhosted(), Hidden) << Name;
  }
}

}  // namespace
