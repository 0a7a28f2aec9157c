#include "appbase/uFuncs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

TEST(CleanLookupWord, FirstRuleThatAppliesWins) {
  struct Case {
    std::string In, Out;
  } Cases[] = {
      {"$var", "var"},    {"strlen()", "strlen"}, {"--x", "x"},      {"-A", "A"},    {"<table>", "table"},
      {"<br/>", "br"},    {"<table", "<table"},   {"href=", "href"}, {"$f()", "$f"}, {"", ""},
      {"plain", "plain"}, {"a>b<", "a>b<"},       {"-x=", "x="},     {"<>", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(CleanLookupWord(C.In), C.Out) << C.In;
}

TEST(CleanLookupWord, LooksAtTheFirstHundredCharactersOnly) {
  const std::string Long = std::string(100, 'a') + std::string(50, 'b');
  EXPECT_EQ(CleanLookupWord(Long), std::string(100, 'a'));
  // the "()" beyond the cut no longer counts
  EXPECT_EQ(CleanLookupWord(std::string(99, 'f') + "()"), std::string(99, 'f') + "(");
}

TEST(IsURL, AddressMarksAnywhereCaseIgnored) {
  struct Case {
    const char* Text;
    bool Url;
  } Cases[] = {
      {"http://example.org", true},
      {"  HTTPS://example.org/a ", true},
      {"www.example.org", true},
      {"mailto:a@b.c", true},
      {"ftp://h/f", true},
      {"img/x.png", false},
      {"", false},
      {"file:///tmp/x", true},
      {"https:/x", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(IsURL(C.Text), C.Url) << C.Text;
}

TEST(ExtractLinkTarget, TakesTheValueAfterTheFirstQuoteOrEquals) {
  struct Case {
    const char* Text;
    const char* Target;
    bool Address;
  } Cases[] = {
      {"=\"img/x.png\" width=3", "img/x.png", false},
      {"='https://example.org/a.html' x", "https://example.org/a.html", true},
      {"href='a.html'", "", false},             // a link character before any quote or "="
      {"img/x.png", "", false},                 // no "=" or quote before the first link character
      {"=\"javascript:go.now()\"", "", false},  // scripts are no links
      {"=\"nodot\"", "", false},
      {"=\"a..b\"", "", false},  // no lone dot
      {"=\\\"x.css\\\"", "x.css", false},
  };
  for (const auto& C : Cases) {
    bool Address = !C.Address;
    EXPECT_EQ(ExtractLinkTarget(C.Text, Address), C.Target) << C.Text;
    if (*C.Target) {
      EXPECT_EQ(Address, C.Address) << C.Text;
    }
  }
}

TEST(ResolveRelativePath, ParentsRootsAndAddresses) {
  EXPECT_EQ(ResolveRelativePath("C:\\site\\pages\\a.html", "../img/x.png", false), "C:\\site\\img\\x.png");
  EXPECT_EQ(ResolveRelativePath("C:\\site\\pages\\a.html", "/css/s.css", false), "C:\\site\\pages\\css\\s.css");
  EXPECT_EQ(ResolveRelativePath("C:\\site\\a.html", "http://x.org/a", false), "http://x.org/a");
  EXPECT_EQ(ResolveRelativePath("/srv/site/pages/a.php", "../inc/db.inc", false), "/srv/site/inc/db.inc");
}

TEST(ResolveRelativePath, MustExistGivesEmptyForAMissingFile) {
  const auto Dir = std::filesystem::temp_directory_path() / ("klv_ufuncs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir / "inc");
  { std::ofstream(Dir / "inc" / "a.inc") << "x"; }
  const std::string Base = (Dir / "page.php").string();
  EXPECT_EQ(ResolveRelativePath(Base, "inc/a.inc", true), (Dir / "inc" / "a.inc").string());
  EXPECT_EQ(ResolveRelativePath(Base, "inc/missing.inc", true), "");
  std::filesystem::remove_all(Dir);
}

// The document's folder has a Russian name: the program's path is Windows-1251, the file
// system's UTF-8, and the file is found by the latter.
TEST(ResolveRelativePath, MustExistFindsAFileInAFolderWithARussianName) {
  const auto Dir = std::filesystem::temp_directory_path() / ("klv_ufuncs_ru_" + std::to_string(::getpid()));
  const std::filesystem::path Site = Dir / "\xd1\x81\xd0\xb0\xd0\xb9\xd1\x82";  // "сайт" in UTF-8
  std::filesystem::create_directories(Site / "inc");
  { std::ofstream(Site / "inc" / "a.inc") << "x"; }
  const std::string Base = *klv::platform::PathFromNative((Site / "page.php").string());
  ASSERT_NE(Base.find(Cp1251("сайт")), std::string::npos);
  EXPECT_EQ(ResolveRelativePath(Base, "inc/a.inc", true),
            *klv::platform::PathFromNative((Site / "inc" / "a.inc").string()));
  EXPECT_EQ(ResolveRelativePath(Base, "inc/missing.inc", true), "");
  std::filesystem::remove_all(Dir);
}

TEST(IsEditableExt, TrimmedCaseIgnoredDotOptional) {
  EXPECT_TRUE(IsEditableExt(".PHP"));
  EXPECT_TRUE(IsEditableExt(" inc "));
  EXPECT_TRUE(IsEditableExt("wrl"));
  EXPECT_FALSE(IsEditableExt(""));
  EXPECT_FALSE(IsEditableExt(".jpg"));
  EXPECT_FALSE(IsEditableExt("."));
}

TEST(ReplaceSlashes, BothKinds) { EXPECT_EQ(ReplaceSlashes("a/b\\c", '/'), "a/b/c"); }

TEST(TextToOneLine, LinesTrimmedAndJoinedByBlanks) {
  EXPECT_EQ(TextToOneLine(""), "");
  EXPECT_EQ(TextToOneLine("  a  \r\n b"), "a b");
  EXPECT_EQ(TextToOneLine("a\n\nb\n"), "a  b");  // a blank line adds one more blank
  EXPECT_EQ(TextToOneLine("a\rb"), "a b");
}

TEST(ExtractBetweenChars, BetweenOrWholeLessATrailingSlash) {
  EXPECT_EQ(ExtractBetweenChars("f(a, b)", '(', ')'), "a, b");
  EXPECT_EQ(ExtractBetweenChars("none/", '(', ')'), "none");
  EXPECT_EQ(ExtractBetweenChars("<br/>", '<', '>'), "br");
}

TEST(InsertBeforeFirstDot, AutoSaveNamesAndTheirInverse) {
  struct Case {
    const char *Name, *Inserted;
  } Cases[] = {
      {"index.html", "index~.html"},
      {"jquery.min.js", "jquery~.min.js"},
      {"Makefile", "Makefile~"},
      {".htaccess", "~.htaccess"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(InsertBeforeFirstDot(C.Name, "~"), C.Inserted) << C.Name;
    EXPECT_EQ(RemoveBeforeFirstDot(std::string("/site/") + C.Inserted, "~"), std::string("/site/") + C.Name) << C.Name;
  }
  // the "." of a folder is not the file name's
  EXPECT_EQ(RemoveBeforeFirstDot("/my.site/Makefile~", "~"), "/my.site/Makefile");
  // nothing to remove, or a text with a dot: unchanged
  EXPECT_EQ(RemoveBeforeFirstDot("/site/index.html", "~"), "/site/index.html");
  EXPECT_EQ(RemoveBeforeFirstDot("/site/a~.b", "~."), "/site/a~.b");
  EXPECT_EQ(InsertBeforeFirstDot("page.html", " copy"), "page copy.html");
}

TEST(ExtensionTables, TrimmedCaseIgnoredDotOptional) {
  struct Case {
    const char* Ext;
    bool Image, Archive;
  } Cases[] = {
      {".JPG", true, false}, {" png ", true, false}, {"wbm", true, false}, {".zip", false, true},
      {"EXE", false, true},  {"", false, false},     {".", false, false},  {".html", false, false},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(IsImageExt(C.Ext), C.Image) << C.Ext;
    EXPECT_EQ(IsArchiveExt(C.Ext), C.Archive) << C.Ext;
  }
}

TEST(HasLoneDot, DotsInRowsAndAtTheEndDoNotCount) {
  EXPECT_FALSE(HasLoneDot("a..b"));
  EXPECT_FALSE(HasLoneDot("abc."));
  EXPECT_TRUE(HasLoneDot(".htaccess"));
  EXPECT_TRUE(HasLoneDot("../x.png"));
  EXPECT_FALSE(HasLoneDot(""));
}

TEST(ShortenPathOnce, FolderByFolderDownToRootAndFile) {
  std::string P = "/a/b/c/f.txt";
  const char* Steps[] = {"/a/b/.../f.txt", "/a/.../f.txt", "/.../f.txt"};
  for (const char* Want : Steps) {
    P = ShortenPathOnce(P);
    EXPECT_EQ(P, Want);
  }
  EXPECT_EQ(ShortenPathOnce("C:\\a\\b\\c\\f.txt"), "C:\\a\\b\\...\\f.txt");
  EXPECT_EQ(ShortenPathOnce("/f.txt"), "/f.txt");  // a file in the root stays as it is
}

// A scratch folder removed at the end of each test.
class FilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("klv_ufuncs_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ec);
    std::filesystem::remove_all(Dir, Ec);
  }
  std::string Make(const std::string& Rel, const std::string& Text = "x") {
    const auto P = Dir / Rel;
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P) << Text;
    return P.string();
  }
  std::filesystem::path Dir;
};

TEST_F(FilesOnDisk, ReadOnlyMeansNoWritePermissionNeverALeadingDot) {
  const std::string Plain = Make("page.html"), Hidden = Make(".hidden.html"), Locked = Make("locked.html");
  std::filesystem::permissions(Locked, std::filesystem::perms::owner_read);
  EXPECT_FALSE(FileIsWriteProtected(Plain));
  EXPECT_FALSE(FileIsWriteProtected(Hidden));
  // Root may write anything, yet a file without a write permission is read-only for it too
  // (its save would be refused).
  EXPECT_TRUE(FileIsWriteProtected(Locked));
  EXPECT_FALSE(FileIsWriteProtected((Dir / "missing.html").string()));
  EXPECT_FALSE(FileIsWriteProtected(Dir.string()));  // a folder is no document
}

TEST_F(FilesOnDisk, SameFileByDeviceAndInode) {
  const std::string A = Make("site/index.html");
  std::filesystem::create_symlink(A, Dir / "link.html");
  EXPECT_TRUE(SameFile(A, (Dir / "link.html").string()));
  EXPECT_TRUE(SameFile(A, (Dir / "site" / ".." / "site" / "index.html").string()));
  EXPECT_FALSE(SameFile(A, Make("other.html")));
  EXPECT_FALSE(SameFile(A, (Dir / "missing.html").string()));
}

TEST_F(FilesOnDisk, ListFilesMasksSubfoldersAndStop) {
  Make("a.php");
  Make("b.html");
  Make("Makefile");
  Make("sub/c.php");
  Make("sub.php/deep/d.php");
  std::vector<std::string> Found;
  ListFiles(Dir.string(), Found, "*.php", true);
  std::sort(Found.begin(), Found.end());
  const std::string D = Dir.string() + "/";
  EXPECT_EQ(Found, (std::vector<std::string>{D + "a.php", D + "sub.php/deep/d.php", D + "sub/c.php"}));

  Found.clear();
  ListFiles(Dir.string(), Found, "*", false);  // a mask without "." is every name
  std::sort(Found.begin(), Found.end());
  EXPECT_EQ(Found, (std::vector<std::string>{D + "Makefile", D + "a.php", D + "b.html"}));

  Found.clear();
  int Asked = 0;
  ListFiles(Dir.string(), Found, "*.*", true, [&] { return ++Asked > 2; });
  EXPECT_EQ(Asked, 3);  // the stop ends the listing at once, inside subfolders too
  EXPECT_LE(Found.size(), 2u);
}

// A mask ignores case, Cyrillic letters included: "*.php" takes "z.PHP".
TEST_F(FilesOnDisk, MasksIgnoreCase) {
  Make("z.PHP");
  Make("y.Php");
  Make("x.phps");
  Make("\xd0\x94\xd0\x9e\xd0\x9a.txt");  // "ДОК" in UTF-8
  Make("other.txt");
  struct Row {
    const char* Name;
    std::string Mask;
    std::vector<std::string> Expected;
  };
  const Row Rows[] = {
      {"lower-case mask, upper-case names", "*.php", {"y.Php", "z.PHP"}},
      {"upper-case mask, lower-case names", "*.PHPS", {"x.phps"}},
      {"Cyrillic letters", Cp1251("док.*"), {Cp1251("ДОК.txt")}},
  };
  for (const Row& R : Rows) {
    std::vector<std::string> Seen;
    WalkFiles(Dir.string(), R.Mask, false, [&](const TWalkedFile& F) {
      Seen.push_back(F.Relative);
      return true;
    });
    EXPECT_EQ(Seen, R.Expected) << R.Name;
  }
}

TEST_F(FilesOnDisk, WalkInNameOrderIntoEveryFolderFollowingEachLinkOnce) {
  Make("b/x.php");
  Make("a.php");
  Make("c.txt");
  Make("B.php");
  Make("lib.inc/y.php");
  std::filesystem::create_directories(Dir / "b" / "deep");
  std::filesystem::create_directory_symlink(Dir, Dir / "b" / "deep" / "loop");  // back to the top
  std::filesystem::create_directory_symlink(Dir / "lib.inc", Dir / "z-link");   // a second way in
  Make("\xd0\xb4\xd0\xbe\xd0\xba.php");                                         // "док" in UTF-8
  Make("\xe4\xb8\xad.php");                                                     // a CJK name Windows-1251 cannot hold
  std::vector<std::string> Seen;
  std::vector<bool> Exact;
  EXPECT_TRUE(WalkFiles(Dir.string(), "*.php", true, [&](const TWalkedFile& F) {
    Seen.push_back(F.Relative);
    Exact.push_back(F.Exact);
    EXPECT_TRUE(std::filesystem::exists(F.Native)) << F.Native;
    return true;
  }));
  // The CJK name in its escaped form, which names the file.
  EXPECT_EQ(Seen, (std::vector<std::string>{"B.php", "a.php", "b/x.php", "lib.inc/y.php", Cp1251("док.php"),
                                            "\x98"
                                            "E4\x98"
                                            "B8\x98"
                                            "AD.php"}));
  EXPECT_EQ(Exact, (std::vector<bool>{true, true, true, true, true, true}));

  // ListFiles lists every file; a Visit that says no stops the walk.
  std::vector<std::string> Listed;
  ListFiles(Dir.string(), Listed, "*.php", true);
  EXPECT_EQ(Listed.size(), 6u);
  int Visited = 0;
  EXPECT_FALSE(WalkFiles(Dir.string(), "*", true, [&](const TWalkedFile&) { return ++Visited < 2; }));
  EXPECT_EQ(Visited, 2);
  // Not a folder: nothing.
  EXPECT_TRUE(WalkFiles((Dir / "a.php").string(), "*", true, [&](const TWalkedFile&) { return false; }));
}

// The walk takes each entry's type from its folder's listing: a link is still followed to
// what it names (a file visited, a folder walked), a dangling link is left out, and a
// folder whose name matches the mask is walked, never handed over as a file.
TEST_F(FilesOnDisk, WalkTellsFilesFromFoldersThroughLinks) {
  Make("a.php");
  Make("dir.php/in.php");
  std::filesystem::create_symlink(Dir / "a.php", Dir / "f-link.php");
  std::filesystem::create_symlink(Dir / "gone.php", Dir / "dangling.php");
  std::filesystem::create_directories(Dir / "real");
  Make("real/r.php");
  std::filesystem::create_directory_symlink(Dir / "real", Dir / "d-link.php");
  std::vector<std::string> Seen;
  EXPECT_TRUE(WalkFiles(Dir.string(), "*.php", true, [&](const TWalkedFile& F) {
    Seen.push_back(F.Relative);
    return true;
  }));
  // "real" is met second through its link, already walked: not again.
  EXPECT_EQ(Seen, (std::vector<std::string>{"a.php", "d-link.php/r.php", "dir.php/in.php", "f-link.php"}));
}

// A tree deeper than the handles the process may hold open is walked whole: no folder's
// handle is kept while its subfolders are walked.
TEST_F(FilesOnDisk, ADeepTreeIsWalkedWithFewHandles) {
  std::string Rel;
  for (int I = 0; I < 200; ++I) Rel += "d/";
  Make(Rel + "deep.php");
  Make("top.php");
  rlimit Old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Old), 0);
  rlimit Low = Old;
  Low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Low), 0);
  std::vector<std::string> Seen;
  const bool Walked = WalkFiles(Dir.string(), "*.php", true, [&](const TWalkedFile& F) {
    Seen.push_back(F.Relative);
    return true;
  });
  ::setrlimit(RLIMIT_NOFILE, &Old);
  EXPECT_TRUE(Walked);
  EXPECT_EQ(Seen, (std::vector<std::string>{Rel + "deep.php", "top.php"}));
}

TEST_F(FilesOnDisk, DriveKindsOfALocalFolder) {
  const std::string F = Make("x.txt");
  EXPECT_FALSE(IsOnFixedDrive(""));
  EXPECT_FALSE(IsCDROMDrive(F));
  EXPECT_FALSE(IsOnFixedDrive("/no/such/folder/x.txt"));
}

TEST(OpenableAddressAt, OnlyWebMailAndFtpAddressesUnderTheMouse) {
  struct Case {
    const char* Line;
    int Col;
    const char* Address;
  } Cases[] = {
      {"see http://example.org/a?b=1&c=2 here", 10, "http://example.org/a?b=1&c=2"},
      {"see http://example.org/a?b=1&c=2 here", 5, "http://example.org/a?b=1&c=2"},  // on the scheme
      {"<a href=\"https://x.org/p\">", 15, "https://x.org/p"},
      {"<a href=\"https://x.org/p\">", 4, ""},  // on "href", before the address
      {"mail mailto:a@b.org.", 12, "mailto:a@b.org"},
      {"FTP://h/f", 3, "FTP://h/f"},
      {"file:///etc/passwd", 8, ""},
      {"javascript:alert(1)", 3, ""},
      {"http://", 3, ""},
      {"plain words", 3, ""},
      {"x", 5, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(OpenableAddressAt(C.Line, C.Col), C.Address) << C.Line << " @" << C.Col;
}
