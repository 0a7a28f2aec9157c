/*
 * Checks the text and path helpers by comparing results for fixed inputs, mostly in tables where a
 * row holds an input and its expected output. The tables loop with EXPECT, so one failing row does
 * not hide the rest, and the input is printed to name it. One test works on real files in a
 * temporary folder that it makes and removes.
 */
#include "app/uFuncs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "classlib/SysUtils.h"

// The rows where two rules could apply fix their order: "$f()" loses the "()" and not the "$", and
// "-x=" loses the "-" and not the "=". "<table" has no closing mark and stays whole.
TEST(CleanLookupWord, FirstRuleThatAppliesWins) {
  struct Case {
    std::string In, Out;
  } Cases[] = {
      {"$var", "var"},     {"strlen()", "strlen"}, {"--x", "x"},         {"-A", "A"},
      {"<table>", "table"}, {"<br/>", "br"},        {"<table", "<table"}, {"href=", "href"},
      {"$f()", "$f"},      {"", ""},               {"plain", "plain"},   {"a>b<", "a>b<"},
      {"-x=", "x="},       {"<>", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(CleanLookupWord(C.In), C.Out) << C.In;
}

TEST(CleanLookupWord, LooksAtTheFirstHundredCharactersOnly) {
  const std::string Long = std::string(100, 'a') + std::string(50, 'b');
  EXPECT_EQ(CleanLookupWord(Long), std::string(100, 'a'));
  // the "()" beyond the cut no longer counts
  EXPECT_EQ(CleanLookupWord(std::string(99, 'f') + "()"), std::string(99, 'f') + "(");
}

// "https:/x" is refused because every mark with slashes needs at least two; the padded upper-case
// row covers trimming and case.
TEST(IsURL, AddressMarksAnywhereCaseIgnored) {
  struct Case {
    const char* Text;
    bool Url;
  } Cases[] = {
      {"http://example.org", true}, {"  HTTPS://example.org/a ", true}, {"www.example.org", true},
      {"mailto:a@b.c", true},       {"ftp://h/f", true},                {"img/x.png", false},
      {"", false},                  {"file:///tmp/x", true},            {"https:/x", false},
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
      {"href='a.html'", "", false},  // a link character before any quote or "="
      {"img/x.png", "", false},              // no "=" or quote before the first link character
      {"=\"javascript:go.now()\"", "", false},  // scripts are no links
      {"=\"nodot\"", "", false},
      {"=\"a..b\"", "", false},  // no lone dot
      {"=\\\"x.css\\\"", "x.css", false},
  };
  for (const auto& C : Cases) {
    // Starts as the opposite of the expected value, so the row passes only if the function really
    // writes the flag.
    bool Address = !C.Address;
    EXPECT_EQ(ExtractLinkTarget(C.Text, Address), C.Target) << C.Text;
    // The flag is compared only when a target is expected, since it may be set for a value that is
    // then filtered out.
    if (*C.Target) {
      EXPECT_EQ(Address, C.Address) << C.Text;
    }
  }
}

TEST(ResolveRelativePath, ParentsRootsAndAddresses) {
  EXPECT_EQ(ResolveRelativePath("C:\\site\\pages\\a.html", "../img/x.png", false), "C:\\site\\img\\x.png");
  // The leading slash does not climb to "C:\site": the path stays below "pages".
  EXPECT_EQ(ResolveRelativePath("C:\\site\\pages\\a.html", "/css/s.css", false), "C:\\site\\pages\\css\\s.css");
  EXPECT_EQ(ResolveRelativePath("C:\\site\\a.html", "http://x.org/a", false), "http://x.org/a");
  EXPECT_EQ(ResolveRelativePath("/srv/site/pages/a.php", "../inc/db.inc", false), "/srv/site/inc/db.inc");
}

TEST(ResolveRelativePath, MustExistGivesEmptyForAMissingFile) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto Dir = std::filesystem::temp_directory_path() / ("klv_ufuncs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir / "inc");
  { std::ofstream(Dir / "inc" / "a.inc") << "x"; }
  // page.php is never created, as only the folder part of the base path is used.
  const std::string Base = (Dir / "page.php").string();
  EXPECT_EQ(ResolveRelativePath(Base, "inc/a.inc", true), (Dir / "inc" / "a.inc").string());
  EXPECT_EQ(ResolveRelativePath(Base, "inc/missing.inc", true), "");
  // Reached even after a failed EXPECT, which lets the test go on, so the folder does not stay
  // behind.
  std::filesystem::remove_all(Dir);
}

TEST(IsEditableExt, TrimmedCaseIgnoredDotOptional) {
  EXPECT_TRUE(IsEditableExt(".PHP"));
  EXPECT_TRUE(IsEditableExt(" inc "));
  EXPECT_TRUE(IsEditableExt("wrl"));
  EXPECT_FALSE(IsEditableExt(""));
  EXPECT_FALSE(IsEditableExt(".jpg"));
  // A single dot is empty once the dot is dropped, and an empty extension is refused before the
  // table is searched.
  EXPECT_FALSE(IsEditableExt("."));
}

TEST(ReplaceSlashes, BothKinds) { EXPECT_EQ(ReplaceSlashes("a/b\\c", '/'), "a/b/c"); }

TEST(TextToOneLine, LinesTrimmedAndJoinedByBlanks) {
  EXPECT_EQ(TextToOneLine(""), "");
  EXPECT_EQ(TextToOneLine("  a  \r\n b"), "a b");
  EXPECT_EQ(TextToOneLine("a\n\nb\n"), "a  b");  // a blank line adds one more blank
  // A CR without LF is a line break as well.
  EXPECT_EQ(TextToOneLine("a\rb"), "a b");
}

TEST(ExtractBetweenChars, BetweenOrWholeLessATrailingSlash) {
  EXPECT_EQ(ExtractBetweenChars("f(a, b)", '(', ')'), "a, b");
  // Without the two marks the whole text comes back, and the final slash is still removed.
  EXPECT_EQ(ExtractBetweenChars("none/", '(', ')'), "none");
  EXPECT_EQ(ExtractBetweenChars("<br/>", '<', '>'), "br");
}
