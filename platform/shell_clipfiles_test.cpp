// Files on the clipboard: the desktop's three file-list forms and text, written the way
// file managers read them and read from whatever another program put there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileClipboard.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform;
namespace kt = klv::platform::test;
using Paths = std::vector<std::string>;

// Checks the clipboard file forms at two levels. The plain tests feed strings to the builders and
// parsers, with no clipboard involved. The tests on this fixture go through the headless
// clipboard: they write a list and inspect each native form, or place items as another program
// would and read them back.
class FileClipboardTest : public klv::platform::testutil::UserTest {};

TEST(FileClipboardForms, UrisEscapeEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(FileUriOf("/a b/\xC3\xA4%#?.txt"), "file:///a%20b/%C3%A4%25%23%3F.txt");
  EXPECT_EQ(MakeUriList({"/x", "/y z"}), "file:///x\r\nfile:///y%20z\r\n");
  // The line breaks stand between entries here, so nothing follows the last one, unlike in the URI
  // list.
  EXPECT_EQ(MakeGnomeCopiedFiles({"/x", "/y"}, true), "cut\nfile:///x\nfile:///y");
  EXPECT_EQ(MakeGnomeCopiedFiles({"/x"}, false), "copy\nfile:///x");
}

TEST(FileClipboardForms, GnomeFormReadsBack) {
  struct Case {
    const char* Name;
    std::string Text;
    // Cut and Expected count only where Ok is true. An accepted verb with no local file is still
    // Ok, with an empty list.
    bool Ok, Cut;
    Paths Expected;
  } Cases[] = {
      {"copy", "copy\nfile:///a\nfile:///b%20c", true, false, {"/a", "/b c"}},
      {"cut with CR LF and a last line end", "cut\r\nfile:///a\r\n", true, true, {"/a"}},
      {"nautilus text form", "x-special/nautilus-clipboard\ncut\nfile:///a\n", true, true, {"/a"}},
      {"another machine's file left out", "copy\nfile://far/a\nfile:///b", true, false, {"/b"}},
      {"web address left out", "copy\nhttp://x/a", true, false, {}},
      {"relative URI left out", "copy\nfile:a", true, false, {}},
      {"unknown verb", "move\nfile:///a", false, false, {}},
      {"plain text", "hello", false, false, {}},
      {"empty", "", false, false, {}},
  };
  for (const Case& C : Cases) {
    ClipboardFiles F;
    EXPECT_EQ(ParseGnomeCopiedFiles(C.Text, F), C.Ok) << C.Name;
    // A refused text leaves the result unset, so there is nothing more to compare.
    if (!C.Ok) continue;
    EXPECT_EQ(F.Cut, C.Cut) << C.Name;
    EXPECT_EQ(F.Paths, C.Expected) << C.Name;
  }
}

TEST(FileClipboardForms, TextNamesFilesOnlyWhenEveryLineDoes) {
  struct Case {
    const char* Name;
    std::string Text;
    // An empty list means the text was refused as a whole, as for "/a\nhello", where the first
    // line alone would have passed.
    Paths Expected;
  } Cases[] = {
      {"paths", "/a\n/b c\n", {"/a", "/b c"}},
      {"URIs and paths", "file:///a%20b\r\n/c", {"/a b", "/c"}},
      {"blank lines and blanks around", "\n  /a  \n\n", {"/a"}},
      {"a plain word spoils it", "/a\nhello", {}},
      {"relative path", "a/b", {}},
      {"web address", "https://example.org/", {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(PathsOfText(C.Text), C.Expected) << C.Name;
  // The mark is trimmed before it is compared, so a line end after it does no harm.
  EXPECT_TRUE(ParseKdeCutSelection("1\n"));
  EXPECT_FALSE(ParseKdeCutSelection("0"));
  EXPECT_FALSE(ParseKdeCutSelection(""));
}

TEST_F(FileClipboardTest, OwnFilesGoOutInEveryFormAndReadBack) {
  HWND W = Top();
  // A space and a two-byte letter show the difference between the forms: both are escaped in the
  // lists and stay raw in the text.
  const Paths P = {"/tmp/a b", "/tmp/\xD1\x8F"};
  ASSERT_TRUE(SetClipboardFiles(W, P, true));
  EXPECT_EQ(headless::NativeClipboardItem(kMimeGnomeCopiedFiles), "cut\nfile:///tmp/a%20b\nfile:///tmp/%D1%8F");
  EXPECT_EQ(headless::NativeClipboardItem(kMimeUriList), "file:///tmp/a%20b\r\nfile:///tmp/%D1%8F\r\n");
  EXPECT_EQ(headless::NativeClipboardItem(kMimeKdeCutSelection), "1");
  // The text's line ends become LF only on the way to X.
  EXPECT_EQ(headless::NativeClipboardText(), "/tmp/a b\r\n/tmp/\xD1\x8F");
  ClipboardFiles F;
  ASSERT_TRUE(GetClipboardFiles(F));
  EXPECT_TRUE(F.Cut);
  EXPECT_EQ(F.Paths, P);

  // Once the cut has moved the clipboard is emptied, for other programs too.
  ClearClipboardCut(W, P);
  // With the cut forms and the text all gone, no fallback is left to find a file.
  EXPECT_FALSE(GetClipboardFiles(F));
  EXPECT_EQ(headless::NativeClipboardItem(kMimeGnomeCopiedFiles), "");
}

TEST_F(FileClipboardTest, ClearingLeavesACopyOrOtherFilesAlone) {
  HWND W = Top();
  ASSERT_TRUE(SetClipboardFiles(W, {"/tmp/a"}, false));
  // The paths match, but the clipboard holds a copy, so it must survive.
  ClearClipboardCut(W, {"/tmp/a"});
  ClipboardFiles F;
  EXPECT_TRUE(GetClipboardFiles(F));
  ASSERT_TRUE(SetClipboardFiles(W, {"/tmp/b"}, true));
  // Here it is a cut, but of /tmp/b, so clearing for /tmp/a must not touch it.
  ClearClipboardCut(W, {"/tmp/a"});
  EXPECT_TRUE(GetClipboardFiles(F));
}

TEST_F(FileClipboardTest, AnotherProgramsFilesInAnyForm) {
  Top();
  const std::string Text = "/x\n/y";
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Items;
    // Null means the other program offers no text. With web addresses only, the URI list yields no
    // path and the fallback to text then fails as well.
    const std::string* Text;
    bool Ok, Cut;
    Paths Expected;
  } Cases[] = {
      {"gnome cut", {{kMimeGnomeCopiedFiles, "cut\nfile:///a"}}, nullptr, true, true, {"/a"}},
      {"uri list with the kde cut mark",
       {{kMimeUriList, "file:///a\r\nfile:///b\r\n"}, {kMimeKdeCutSelection, "1"}},
       nullptr,
       true,
       true,
       {"/a", "/b"}},
      {"uri list alone is a copy", {{kMimeUriList, "file:///a\r\n"}}, nullptr, true, false, {"/a"}},
      {"paths as text", {}, &Text, true, false, {"/x", "/y"}},
      {"web addresses only", {{kMimeUriList, "http://a/\r\n"}}, nullptr, false, false, {}},
  };
  for (const Case& C : Cases) {
    // Each case replaces the items of the one before, and the messages are pumped before anything
    // is read.
    kt::ForeignClipboardItems(C.Items, C.Text);
    kt::PumpMessages();
    ClipboardFiles F;
    EXPECT_EQ(GetClipboardFiles(F), C.Ok) << C.Name;
    EXPECT_EQ(F.Cut, C.Cut) << C.Name;
    EXPECT_EQ(F.Paths, C.Expected) << C.Name;
  }
  // The words are neither a known verb nor an absolute path nor a file URI, so the last fallback
  // gives an empty list and false.
  kt::ForeignClipboard("just some words");
  kt::PumpMessages();
  ClipboardFiles F;
  EXPECT_FALSE(GetClipboardFiles(F));
}

}  // namespace
