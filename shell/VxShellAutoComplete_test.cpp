// The auto-complete component over a private home folder: what it collects and in which
// order, when it lists again, the add-item event, recursion through a symbolic-link loop,
// and the POSIX paths it takes.
#include "shell/VxShellAutoComplete.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/shell_test_util.h"

namespace {

// Both helpers dereference the conversion's result without testing it, so they are for text known
// to convert, such as the sandbox's own paths.
std::u16string W(const std::string& S) { return *klv::platform::Utf8ToUtf16(S); }
std::string U(const std::u16string& S) { return *klv::platform::Utf16ToUtf8(S); }

// Builds work/ with a.txt, b.txt, the hidden .secret and sub/, which holds inner.txt and the link
// up. FreeShellUtilities runs before the folders are made and again at the end, so each test
// starts and leaves with the shell helpers released.
struct TFolderFixture : klv::testing::ShellSandbox {
  TFolderFixture() {
    FreeShellUtilities();
    Dir = Home + "/work";
    mkdir(Dir.c_str(), 0755);
    mkdir((Dir + "/sub").c_str(), 0755);
    Write(Dir + "/a.txt", "a");
    Write(Dir + "/b.txt", "b");
    Write(Dir + "/.secret", "s");
    Write(Dir + "/sub/inner.txt", "i");
    // A link back up: a recursive walk must end.
    symlink("..", (Dir + "/sub/up").c_str());
  }
  ~TFolderFixture() { FreeShellUtilities(); }
  // Copies the names out as UTF-8 in list order, so the result stays valid when the component
  // rebuilds its list later.
  std::vector<std::string> Names(TCustomVxShellAutoComplete* A) {
    std::vector<std::string> Out;
    TWideStringList* L = A->NameList();
    for (int32_t I = 0; I < L->GetCount(); ++I) Out.push_back(U(L->Get(I)));
    return Out;
  }
  std::string Dir;
};

TEST(ShellAutoComplete, DefaultsCollectTheFolderThenMyComputerWithoutHiddenItems) {
  TFolderFixture F;
  TVxShellAutoComplete A(nullptr);
  EXPECT_TRUE(A.GetContents() ==
              (TAutoCompleteContents{accCurrentDir, accMyComputer, accFileSysDirs, accFileSysFiles}));
  A.Rebuild();
  // The default contents include My Computer, yet even that is not collected until a CurrentDir
  // has been accepted.
  EXPECT_TRUE(A.NameList()->GetCount() == 0) << "nothing before the first valid folder";
  A.SetCurrentDir(W(F.Dir));
  A.Rebuild();
  const std::vector<std::string> N = F.Names(&A);
  ASSERT_GE(N.size(), 3u);
  // The first three names are compared as a set because the order inside one folder is the file
  // system's; only the folder's place before My Computer is fixed.
  const std::set<std::string> Folder(N.begin(), N.begin() + 3);
  EXPECT_EQ(Folder, (std::set<std::string>{F.Dir + "/a.txt", F.Dir + "/b.txt", F.Dir + "/sub"}));
  for (size_t I = 3; I < N.size(); ++I) {
    SCOPED_TRACE(N[I]);
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    EXPECT_NE(N[I].rfind(F.Dir, 0), 0u) << "after the folder come My Computer's items";
  }
  EXPECT_GT(N.size(), 3u) << "My Computer has its mounts";
  EXPECT_EQ(std::count(N.begin(), N.end(), F.Dir + "/.secret"), 0);
  // The objects, made when first asked for, are the named items in the same order.
  TVxNameSpaceList* Items = A.Items();
  ASSERT_EQ(Items->GetCount(), static_cast<int32_t>(N.size()));
  for (int32_t I = 0; I < Items->GetCount(); ++I) EXPECT_EQ(U(Items->Items(I)->NameParseAddress()), N[I]);
  // Index 2 is the last of the three folder entries, whichever of a.txt, b.txt and sub the file
  // system listed there.
  EXPECT_TRUE(Items->Items(2)->IsFileSystem());
}

TEST(ShellAutoComplete, ContentsChooseKindsHiddenItemsAndOrder) {
  TFolderFixture F;
  // No case asks for My Computer, so every collected name lies below the work folder, which the
  // prefix cut further down depends on.
  struct Case {
    const char* Name;
    TAutoCompleteContents Contents;
    std::vector<std::string> Want;  // relative to the folder; sorted lists compared as they come
    bool Sorted;
  } const Cases[] = {
      {"folders only", {accCurrentDir, accFileSysDirs}, {"sub"}, false},
      {"files only", {accCurrentDir, accFileSysFiles}, {"a.txt", "b.txt"}, false},
      {"hidden too, sorted",
       {accCurrentDir, accFileSysFiles, accHidden, accSortList},
       {".secret", "a.txt", "b.txt"},
       true},
      {"recursive: a folder's items before it",
       {accCurrentDir, accFileSysDirs, accFileSysFiles, accRecursive},
       {"a.txt", "b.txt", "sub/inner.txt", "sub/up", "sub"},
       false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TVxShellAutoComplete A(nullptr);
    A.SetContents(C.Contents);
    A.SetCurrentDir(W(F.Dir));
    A.Rebuild();
    std::vector<std::string> Got;
    // Cuts the folder and the slash after it: with Dir "/h/work", "/h/work/sub/up" becomes
    // "sub/up".
    for (const std::string& S : F.Names(&A)) Got.push_back(S.substr(F.Dir.size() + 1));
    std::vector<std::string> Want = C.Want;
    if (!C.Sorted) {
      // The folder's listing order is the file system's: compare as sets, and check the
      // recursive order where it matters.
      if (C.Contents.Contains(accRecursive)) {
        // A missing name gives the position past the end; the comparison of the whole lists below
        // reports it. The positions must be read before Got is sorted.
        const auto Pos = [&](const std::string& S) { return std::find(Got.begin(), Got.end(), S) - Got.begin(); };
        EXPECT_LT(Pos("sub/inner.txt"), Pos("sub"));
        EXPECT_LT(Pos("sub/up"), Pos("sub"));
      }
      std::sort(Got.begin(), Got.end());
      std::sort(Want.begin(), Want.end());
    }
    EXPECT_EQ(Got, Want) << "the link back up is listed once and not followed into a loop";
  }
}

TEST(ShellAutoComplete, ListsAgainOnlyWhenTheFolderOrItsTimeChanged) {
  TFolderFixture F;
  TVxShellAutoComplete A(nullptr);
  A.SetContents({accCurrentDir, accFileSysFiles});
  A.SetCurrentDir(W(F.Dir));
  A.Rebuild();
  EXPECT_TRUE(A.LastRebuildListed());
  EXPECT_EQ(A.NameList()->GetCount(), 2);
  // The steps share one component and build on each other. The last one counts 3 because c.txt
  // from the fourth step is still there, and sub counts 1 because its link leads to a folder and
  // only files are asked for.
  struct Step {
    const char* Name;
    std::function<void()> Act;
    bool Listed;
    int Count;
  } const Steps[] = {
      {"nothing changed", [] {}, false, 2},
      {"the same folder again", [&] { A.SetCurrentDir(W(F.Dir + "/")); }, false, 2},
      {"not a folder: ignored", [&] { A.SetCurrentDir(W(F.Dir + "/a.txt")); }, false, 2},
      {"a file appears",
       [&] {
         // The folder's modification time is what tells the component to list again, so the new
         // file must not carry the time already noted.
         usleep(2000);
         klv::testing::ShellSandbox::Write(F.Dir + "/c.txt", "c");
       },
       true, 3},
      {"another folder", [&] { A.SetCurrentDir(W(F.Dir + "/sub")); }, true, 1},
      {"back, relative to the base folder",
       [&] {
         A.SetBaseFolder(W(F.Dir + "/sub"));
         // Resolved against the base F.Dir/sub, ".." gives F.Dir, a folder different from the
         // current one, so it is taken and listed.
         A.SetCurrentDir(u"..");
       },
       true, 3},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Act();
    A.Rebuild();
    EXPECT_EQ(A.LastRebuildListed(), S.Listed);
    EXPECT_EQ(A.NameList()->GetCount(), S.Count);
  }
}

TEST(ShellAutoComplete, TheAddItemEventRefusesAndStopsOneSource) {
  TFolderFixture F;
  TVxShellAutoComplete A(nullptr);
  A.SetCurrentDir(W(F.Dir));
  int Asked = 0;
  std::vector<std::string> Refused;
  A.OnAutoCompleteAddItem = [&](TCustomVxShellAutoComplete* Sender, TNamespace* Item, bool& Allow, bool& Terminate) {
    EXPECT_EQ(Sender, &A);
    const std::string Name = U(Item->NameParseAddress());
    // Returning early leaves Allow and Terminate as the component passed them in.
    if (Name.rfind(F.Dir, 0) != 0) return;  // My Computer's items pass
    ++Asked;
    if (Name == F.Dir + "/a.txt") {
      Allow = false;
      Refused.push_back(Name);
    }
    Terminate = true;  // the folder's listing stops after this item
  };
  A.Rebuild();
  // Terminate is set on the first item of the folder, so the event is asked once there although
  // three visible entries exist.
  EXPECT_EQ(Asked, 1);
  const std::vector<std::string> N = F.Names(&A);
  const long FromFolder =
      std::count_if(N.begin(), N.end(), [&](const std::string& S) { return S.rfind(F.Dir, 0) == 0; });
  // Which entry comes first is up to the file system. If it is a.txt, it is refused and the folder
  // gives nothing; otherwise the one item asked about is kept.
  EXPECT_EQ(FromFolder, Refused.empty() ? 1 : 0);
  EXPECT_GT(N.size(), static_cast<size_t>(FromFolder)) << "My Computer is still collected";
}

TEST(ShellAutoComplete, PathsArePosixAndNeverTheProcessFolder) {
  // Without HOME the string stays empty and the tilde checks at the end are skipped; the table
  // needs no environment.
  const std::string Home = std::getenv("HOME") ? std::getenv("HOME") : "";
  struct Case {
    const char* Name;
    std::u16string Path, Base, Want;
  } const Cases[] = {
      {"absolute", u"/usr/lib", u"", u"/usr/lib"},
      {"dots", u"/usr/./lib/../share/", u"", u"/usr/share"},
      {"dot dot at the root", u"/../..", u"", u"/"},
      {"backslashes separate too", u"\\usr\\lib", u"", u"/usr/lib"},
      {"relative to the base", u"b/c", u"/a", u"/a/b/c"},
      {"relative without a base", u"b/c", u"", u""},
      {"relative to a relative base", u"b", u"a", u""},
      {"empty", u"", u"/a", u""},
      {"a name starting with a tilde is relative", u"~x", u"/a", u"/a/~x"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ResolvePosixPath(C.Path, C.Base), C.Want);
  }
  if (!Home.empty() && Home[0] == '/') {
    // Both sides go through ResolvePosixPath, so a HOME with a trailing slash or dot steps still
    // compares equal.
    EXPECT_EQ(ResolvePosixPath(u"~", u""), ResolvePosixPath(W(Home), u""));
    EXPECT_EQ(ResolvePosixPath(u"~/x", u"/a"), ResolvePosixPath(W(Home + "/x"), u""));
  }
}

TEST(ShellAutoComplete, TheNameSpaceListOwnsItsObjectsAndTellsFirst) {
  TFolderFixture F;
  // OnNotify is a plain function pointer, so its lambda cannot capture; a static vector is
  // reachable without a capture. It is cleared first because it outlives one run of the test.
  static std::vector<TListNotification> Told;
  Told.clear();
  auto L = std::make_unique<TVxNameSpaceList>();
  L->OnNotify = [](TVxNameSpaceList*, TNamespace*, TListNotification Action) { Told.push_back(Action); };
  L->Add(TNamespace::CreateFromPath(W(F.Dir + "/a.txt")));
  L->Add(TNamespace::CreateFromPath(W(F.Dir + "/b.txt")));
  EXPECT_EQ(U(L->Items(1)->NameParseAddress()), F.Dir + "/b.txt");
  // Deleting index 0 frees a.txt's object and tells the first lnDeleted; the second comes from the
  // list emptying itself in its destructor.
  L->Delete(0);
  L.reset();  // frees the other (the sanitizer build would see a leak or a double free)
  EXPECT_EQ(Told, (std::vector<TListNotification>{lnAdded, lnAdded, lnDeleted, lnDeleted}));
}

}  // namespace
