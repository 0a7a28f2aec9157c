// The preview page's addresses without a window: URL coding of the query parameters, the
// query split into parameters and joined back, file:// addresses of local paths, and the
// page's history with its back and forward menus.
#include "app/services/PreviewAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePages.h"

namespace {

using namespace klv::app;
using Cp = std::string (*)(const char*);
// The cast selects the overload that takes a const char*, so R can be applied straight to a
// literal. It yields one Windows-1251 byte per letter, which is why six Cyrillic letters give six
// escapes in the table below.
const Cp R = static_cast<Cp>(&Cp1251);

// Each row is checked in both directions, so it must be reversible. Input that only decodes, such
// as lower-case hex, belongs in the next test.
TEST(PreviewAddressTest, UrlCodingTable) {
  struct Case {
    const char* Name;
    std::string Plain, Encoded;
  } Cases[] = {
      {"letters and digits stay", "Abc09xyZ", "Abc09xyZ"},
      {"a blank becomes plus", "x y", "x+y"},
      {"an ampersand is escaped", "y&z", "y%26z"},
      {"punctuation is escaped", "a.b-c_d~", "a%2Eb%2Dc%5Fd%7E"},
      {"a plus is escaped, not kept", "1+1", "1%2B1"},
      {"Windows-1251 letters in upper-case hex", R("Привет"), "%CF%F0%E8%E2%E5%F2"},
      {"control bytes and NUL", std::string("\0\n", 2), "%00%0A"},
      {"empty", "", ""},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(URLEncodeText(C.Plain), C.Encoded) << C.Name;
    EXPECT_EQ(URLDecodeText(C.Encoded), C.Plain) << C.Name;
  }
}

// One bad escape makes the decoder return its whole input. "a+b%" therefore keeps its plus instead
// of turning it into a blank, and "%41%G1" keeps %41 instead of giving A.
TEST(PreviewAddressTest, DecodingFailsWholeOnAMalformedEscape) {
  struct Case {
    const char* Name;
    std::string Text, Decoded;
  } Cases[] = {
      {"lower-case hex is read", "%c3%a9", "\xC3\xA9"},
      {"percent at the end", "a+b%", "a+b%"},
      {"one digit at the end", "a+b%4", "a+b%4"},
      {"not hex", "a+%zzb", "a+%zzb"},
      {"a good escape does not save a bad one", "%41%G1", "%41%G1"},
  };
  for (const Case& C : Cases) EXPECT_EQ(URLDecodeText(C.Text), C.Decoded) << C.Name;
}

// Items are separated before they are decoded. In b=x+y%26z the escaped ampersand is not yet a
// separator, so one item comes out as "b=x y&z". Decoding per item also confines a failure: a=%zz
// stays raw while b=%41 still becomes b=A.
TEST(PreviewAddressTest, QueryParametersTable) {
  struct Case {
    const char* Name;
    std::string Address;
    std::vector<std::string> Params;
  } Cases[] = {
      {"two parameters", "http://h/p.php?a=1&b=2", {"a=1", "b=2"}},
      {"an encoded ampersand stays in its value", "http://h/p.php?a=1&b=x+y%26z", {"a=1", "b=x y&z"}},
      {"a question mark at the end gives none", "http://h/p.php?", {}},
      {"no query", "http://h/p.php", {}},
      {"the first question mark starts the query", "/p.php?q=a?b", {"q=a?b"}},
      {"an empty item in the middle stays", "x?a&&b", {"a", "", "b"}},
      {"a final ampersand adds nothing", "x?a=1&", {"a=1"}},
      {"a malformed escape leaves its item as it is", "x?a=%zz&b=%41", {"a=%zz", "b=A"}},
  };
  for (const Case& C : Cases) EXPECT_EQ(SplitQueryParams(C.Address), C.Params) << C.Name;
}

TEST(PreviewAddressTest, JoinEncodesValuesOnly) {
  struct Case {
    const char* Name;
    std::vector<std::string> Items;
    std::string Joined;
  } Cases[] = {
      {"values encoded", {"a=1", "b=x y&z"}, "a=1&b=x+y%26z"},
      {"an item without = unchanged", {"flag", "c=d"}, "flag&c=d"},
      {"only the first = splits", {"e=f=g"}, "e=f%3Dg"},
      {"none", {}, ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(JoinParams(C.Items, "&"), C.Joined) << C.Name;
  // The cut is at the first question mark, so the later "?b" goes too.
  EXPECT_EQ(AddressWithoutQuery("http://h/p.php?a=1?b"), "http://h/p.php");
}

// Paths follow other rules than query values: a blank becomes %20, not plus, and the escapes carry
// UTF-8, so the single Windows-1251 byte of the Cyrillic letter becomes %D0%B6. The query passes
// through untouched both ways.
TEST(PreviewAddressTest, LocalPathsAsFileAddresses) {
  struct Case {
    const char* Name;
    std::string Path, Url;
  } Cases[] = {
      {"plain", "/srv/www/index.html", "file:///srv/www/index.html"},
      {"a blank", "/home/u/my page.html", "file:///home/u/my%20page.html"},
      {"Cyrillic as UTF-8", "/home/" + R("ж") + "/a.php", "file:///home/%D0%B6/a.php"},
      {"the query kept", "/srv/p.php?a=1&b=x+y%26z", "file:///srv/p.php?a=1&b=x+y%26z"},
      {"a percent sign in a name", "/t/100%.html", "file:///t/100%25.html"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(PathToFileUrl(C.Path), C.Url) << C.Name;
    EXPECT_EQ(FileUrlToPath(C.Url), C.Path) << C.Name;
  }
  EXPECT_EQ(FileUrlToPath("FILE://localhost/a%20b"), "/a b") << "scheme in any case, localhost";
  EXPECT_EQ(FileUrlToPath("http://h/a%20b"), "http://h/a%20b") << "another scheme stays";
  // This and the next two addresses cannot become a path, and each comes back whole, still with
  // its scheme, rather than partly decoded.
  EXPECT_EQ(FileUrlToPath("file:///a%2"), "file:///a%2") << "a malformed escape stays";
  EXPECT_EQ(FileUrlToPath("file:///%E4%B8%AD"), "file:///%E4%B8%AD") << "a character Windows-1251 lacks stays";
  EXPECT_EQ(FileUrlToPath("file:///a%00b"), "file:///a%00b") << "no NUL inside a path";
  EXPECT_TRUE(IsLocalPath("/a"));
  EXPECT_FALSE(IsLocalPath("about:blank"));
}

TEST(PreviewAddressTest, HistoryKeepsTheCurrentAddress) {
  TPreviewHistory H;
  // An empty history has index -1, so 0 already means a current first entry.
  EXPECT_EQ(H.Index(), -1);
  EXPECT_FALSE(H.CanGoBack());
  EXPECT_FALSE(H.CanGoForward());
  for (const char* A : {"a", "b", "c", "d"}) H.Navigated(A);
  EXPECT_EQ(H.Index(), 3);
  EXPECT_TRUE(H.CanGoBack());
  EXPECT_FALSE(H.CanGoForward());

  // An address in the history becomes current; nothing is trimmed.
  H.Navigated("b");
  EXPECT_EQ(H.Entries(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(H.Index(), 1);
  EXPECT_EQ(H.Previous(), "a");
  EXPECT_EQ(H.Next(), "c");
  EXPECT_TRUE(H.CanGoForward());

  // A new address after going back drops the entries after the current one.
  H.Navigated("e");
  // With b current at index 1, c and d are dropped and e takes index 2.
  EXPECT_EQ(H.Entries(), (std::vector<std::string>{"a", "b", "e"}));
  EXPECT_EQ(H.Index(), 2);
  EXPECT_FALSE(H.CanGoForward());
  // With no neighbour the answer is an empty string, not a failure.
  EXPECT_EQ(H.Next(), "");
}

TEST(PreviewAddressTest, MenusListTheFifteenNearestNonEmptyEntries) {
  TPreviewHistory H;
  // Twenty entries exceed the limit of fifteen, so the cut shows in both directions.
  for (int I = 0; I < 20; ++I) H.Navigated("p" + std::to_string(I));
  H.Navigated("");  // a blank entry is never listed
  H.Navigated("last");
  const std::vector<std::string> Back = H.BackMenu();
  // The assertion stops the test here on a wrong size, because front and back on an empty vector
  // are undefined. The current entry, "last", is not listed, so fifteen entries run from p19 down
  // to p5.
  ASSERT_EQ(Back.size(), 15u);
  EXPECT_EQ(Back.front(), "p19") << "nearest first";
  EXPECT_EQ(Back.back(), "p5");
  EXPECT_TRUE(H.ForwardMenu().empty());

  // p2 is already in the history, so this only moves the current position. Forward then lists p3
  // to p17, leaving out p18, p19 and "last".
  H.Navigated("p2");
  const std::vector<std::string> Forward = H.ForwardMenu();
  ASSERT_EQ(Forward.size(), 15u);
  EXPECT_EQ(Forward.front(), "p3");
  EXPECT_EQ(Forward.back(), "p17");
  EXPECT_EQ(H.BackMenu(), (std::vector<std::string>{"p1", "p0"}));
}

}  // namespace
