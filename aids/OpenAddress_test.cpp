// Opening addresses: which texts reach the opener, and how, with a fake opener in place of
// xdg-open.
#include "aids/OpenAddress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/CodePages.h"
#include "platform/Process.h"

namespace klv::aids {
namespace {

// Every program start is recorded instead of run; Fail makes the start fail.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    // The argument vector is recorded even when the start is told to fail, so a test can count
    // attempts.
    klv::platform::SetProcessStarterForTests([this](const std::vector<std::string>& Argv, std::string* Error) {
      Started.push_back(Argv);
      if (Fail && Error) *Error = "no opener";
      return !Fail;
    });
  }
  // The starter captures this, so it must not outlive the fixture; an empty function takes it out
  // after each test.
  void TearDown() override { klv::platform::SetProcessStarterForTests({}); }
  std::vector<std::vector<std::string>> Started;
  bool Fail = false;
};

TEST_F(FakeOpener, OnlyWebMailAndFtpAddressesReachTheOpener) {
  // Opened is the exact argument handed to the opener, after trimming, quote removal and the added
  // scheme. Blanks and characters such as $(x) stay as they are, one element of the argument
  // vector that no shell splits or expands.
  struct {
    const char* Name;
    std::string Text;
    std::string Opened;  // empty: refused
  } Cases[] = {
      {"enclosing quotes removed", "\"http://example.org/a b\"", "http://example.org/a b"},
      {"https", "https://example.org/?q=1&r=$(x)", "https://example.org/?q=1&r=$(x)"},
      {"ftp", "ftp://files.example.org/", "ftp://files.example.org/"},
      {"mailto", " mailto:me@example.org ", "mailto:me@example.org"},
      {"www. gets http://", "\"www.example.org\"", "http://www.example.org"},
      {"WWW. in capitals too", "WWW.example.org", "http://WWW.example.org"},
      {"a local file address", "file:///etc/passwd", ""},
      {"a script", "javascript:alert(1)", ""},
      {"a program's name", "/usr/bin/xterm", ""},
      {"an option", "--help", ""},
      {"empty quotes", "\"\"", ""},
      {"a scheme alone", "http://", ""},
  };
  for (const auto& C : Cases) {
    // One fixture serves all the cases, so the starts of the case before are dropped first.
    Started.clear();
    std::string Message;
    const TOpenResult R = OpenAddress(C.Text, &Message);
    if (C.Opened.empty()) {
      EXPECT_EQ(R, TOpenResult::Refused) << C.Name;
      // The result alone is not enough: a refused text must not have started anything.
      EXPECT_TRUE(Started.empty()) << C.Name;
      EXPECT_NE(Message.find(Cp1251("открываются только адреса http, https, ftp и mailto")), std::string::npos)
          << C.Name;
    } else {
      EXPECT_EQ(R, TOpenResult::Opened) << C.Name;
      ASSERT_EQ(Started.size(), 1u) << C.Name;
      EXPECT_EQ(Started[0], (std::vector<std::string>{"xdg-open", C.Opened})) << C.Name;
    }
  }
}

TEST_F(FakeOpener, AnOpenerThatCannotStartIsReported) {
  // Makes the fake starter return false; the text it puts into Error has to come through into the
  // message shown.
  Fail = true;
  std::string Message;
  EXPECT_EQ(OpenAddress("http://example.org", &Message), TOpenResult::Failed);
  EXPECT_NE(Message.find("no opener"), std::string::npos) << Message;
}

TEST_F(FakeOpener, ThePreviewOpensAnExistingSavedFileOrAnAddress) {
  // The process number in the name keeps test programs running side by side from sharing the file.
  const auto File = std::filesystem::temp_directory_path() / ("klv_preview_" + std::to_string(::getpid()) + ".html");
  std::ofstream(File) << "<p>";
  EXPECT_EQ(OpenPreviewTarget(File.string()), TOpenResult::Opened);
  EXPECT_EQ(OpenPreviewTarget("http://localhost/site/a.php"), TOpenResult::Opened);
  // This path names no existing file and the next one is not absolute, so both go on to the
  // address check and are refused. The count of 2 below confirms it: four calls, two starts.
  EXPECT_EQ(OpenPreviewTarget("/no/such/file.html"), TOpenResult::Refused);
  EXPECT_EQ(OpenPreviewTarget("relative.html"), TOpenResult::Refused);
  ASSERT_EQ(Started.size(), 2u);
  EXPECT_EQ(Started[0], (std::vector<std::string>{"xdg-open", File.string()}));
  EXPECT_EQ(Started[1][1], "http://localhost/site/a.php");
  std::filesystem::remove(File);
}

}  // namespace
}  // namespace klv::aids
