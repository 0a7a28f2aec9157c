// ShellOpen: xdg-open gets the target as one argument, never through a shell, and texts
// that would read as options or hold control characters are refused.
#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using klv::platform::ShellOpen;
using klv::platform::ShellOpenResult;

// A stub xdg-open first on PATH that writes its argument count and arguments, one per
// line, to a file named by a counter, renamed into place when complete.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string Stub = Dir.Path() + "/xdg-open";
    std::ofstream(Stub) << "#!/bin/sh\n"
                           "out=\""
                        << Dir.Path()
                        << "/run.$$\"\n"
                           "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                           "mv \"$out.tmp\" \"$out.rec\"\n";
    fs::permissions(Stub, fs::perms::owner_all);
    const char* Old = std::getenv("PATH");
    SavedPath = Old ? Old : "";
    setenv("PATH", (Dir.Path() + ":" + SavedPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", SavedPath.c_str(), 1); }
  std::vector<std::string> Records() {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(Dir.Path()))
      if (E.path().extension() == ".rec") R.push_back(klv::testing::ReadFileBytes(E.path().string()));
    return R;
  }
  klv::testing::TempFolder Dir{"shellopen"};
  std::string SavedPath;
};

TEST_F(ShellOpenTest, TargetIsOneArgumentAndUnsafeTextsAreRefused) {
  struct TCase {
    std::string Target;
    ShellOpenResult Result;
    const char* Recorded;  // what the stub wrote, for a started handler
  } const Cases[] = {
      {"https://example.org/a?b=1&c=2", ShellOpenResult::Started, "1\nhttps://example.org/a?b=1&c=2\n"},
      {"a b; touch x $(id) `id` | y", ShellOpenResult::Started, "1\na b; touch x $(id) `id` | y\n"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2.txt", ShellOpenResult::Started,
       "1\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt\n"},
      {"-x", ShellOpenResult::Refused, nullptr},
      {"--help", ShellOpenResult::Refused, nullptr},
      {"a\nb", ShellOpenResult::Refused, nullptr},
      {"a\tb", ShellOpenResult::Refused, nullptr},
      {"a\x7F", ShellOpenResult::Refused, nullptr},
      {std::string("a\0b", 3), ShellOpenResult::Refused, nullptr},
      {"", ShellOpenResult::Refused, nullptr},
  };
  for (const TCase& C : Cases) {
    for (const auto& E : fs::directory_iterator(Dir.Path()))
      if (E.path().extension() == ".rec") fs::remove(E.path());
    std::string Error;
    EXPECT_EQ(ShellOpen(C.Target, &Error), C.Result) << C.Target;
    if (C.Recorded) {
      ASSERT_TRUE(klv::testing::WaitUntil([&] { return !Records().empty(); })) << C.Target;
      EXPECT_EQ(Records(), std::vector<std::string>{C.Recorded});
    } else {
      EXPECT_FALSE(Error.empty());
    }
  }
  // A refused target started nothing (the started ones each left exactly one record).
  EXPECT_TRUE(Records().empty());
}

TEST_F(ShellOpenTest, MissingHandlerFails) {
  setenv("PATH", Dir.Path().c_str(), 1);
  fs::remove(Dir.Path() + "/xdg-open");
  std::string Error;
  EXPECT_EQ(ShellOpen("https://example.org", &Error), ShellOpenResult::Failed);
  EXPECT_NE(Error.find("xdg-open"), std::string::npos);
}

}  // namespace
