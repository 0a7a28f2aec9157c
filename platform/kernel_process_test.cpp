#include "platform/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace klv::platform {
namespace {

std::string ReadAll(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Waits (bounded) until the file holds a complete line.
bool WaitForLine(const std::filesystem::path& P) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < Deadline) {
    const std::string S = ReadAll(P);
    if (!S.empty() && S.back() == '\n') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(StartProcess, ArgumentsReachTheProgramExactlyAsGiven) {
  const auto Dir = std::filesystem::temp_directory_path() / ("klv_proc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  const auto Out = Dir / "args.txt";
  // A shell would split, expand or run these; an argument vector passes them through.
  const std::string Tricky[] = {"a b", "$(touch " + (Dir / "pwned").string() + ")", "x;y", "'q\"", ""};
  std::vector<std::string> Argv = {
      "/bin/sh", "-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0\"; echo >> \"$0\"", Out.string()};
  for (const auto& T : Tricky) Argv.push_back(T);
  std::string Error;
  ASSERT_TRUE(StartProcess(Argv, &Error)) << Error;
  ASSERT_TRUE(WaitForLine(Out));
  std::string Want;
  for (const auto& T : Tricky) Want += "[" + T + "]";
  EXPECT_EQ(ReadAll(Out), Want + "\n");
  EXPECT_FALSE(std::filesystem::exists(Dir / "pwned"));
  std::filesystem::remove_all(Dir);
}

TEST(StartProcess, AMissingProgramIsReportedByName) {
  std::string Error;
  EXPECT_FALSE(StartProcess({"/no/such/program-klv", "x"}, &Error));
  EXPECT_NE(Error.find("/no/such/program-klv"), std::string::npos) << Error;
  EXPECT_FALSE(StartProcess({}, &Error));
}

TEST(StartProcess, ATestStarterTakesEveryStart) {
  std::vector<std::string> Seen;
  SetProcessStarterForTests([&](const std::vector<std::string>& Argv, std::string*) {
    Seen = Argv;
    return true;
  });
  EXPECT_TRUE(StartProcess({"xdg-open", "http://example.org/a b"}));
  SetProcessStarterForTests({});
  EXPECT_EQ(Seen, (std::vector<std::string>{"xdg-open", "http://example.org/a b"}));
}

}  // namespace
}  // namespace klv::platform
