#include "platform/Process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>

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

namespace klv::platform {
namespace {

// Programs run to their end with their output: a table of what a caller relies on.
TEST(RunCaptured, OutputErrorsAndArguments) {
  struct Case {
    const char* Name;
    std::vector<std::string> Argv;
    RunOptions Options;
    std::string Out, Err;
    int ExitCode;
  };
  RunOptions NoEnv;
  NoEnv.EmptyEnvironment = true;
  RunOptions InTmp;
  InTmp.WorkingFolder = "/tmp";
  const Case Cases[] = {
      {"both streams apart", {"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, {}, "out\n", "err\n", 3},
      {"arguments exactly",
       {"/bin/sh", "-c", "printf '[%s]' \"$@\"", "x", "a b", "$(no)", "'q\""},
       {},
       "[a b][$(no)]['q\"]",
       "",
       0},
      {"standard input is empty", {"/bin/sh", "-c", "cat; echo end"}, {}, "end\n", "", 0},
      {"no environment", {"/usr/bin/env"}, NoEnv, "", "", 0},
      {"working folder", {"/bin/sh", "-c", "pwd"}, InTmp, "/tmp\n", "", 0},
  };
  for (const Case& C : Cases) {
    const RunResult R = RunCaptured(C.Argv, C.Options);
    EXPECT_TRUE(R.Started) << C.Name << ": " << R.Error;
    EXPECT_EQ(R.Out, C.Out) << C.Name;
    EXPECT_EQ(R.Err, C.Err) << C.Name;
    EXPECT_EQ(R.ExitCode, C.ExitCode) << C.Name;
    EXPECT_FALSE(R.TimedOut || R.Truncated || R.Cancelled) << C.Name;
  }
}

TEST(RunCaptured, BothPipesFullAtOnceDoNotBlockTheProgram) {
  // 256 KB to each stream, interleaved: one pipe read to its end before the other would
  // leave the program waiting on the other forever.
  const RunResult R = RunCaptured({"/bin/sh", "-c",
                                   "i=0; while [ $i -lt 16 ]; do head -c 16384 /dev/zero; head -c 16384 /dev/zero >&2; "
                                   "i=$((i+1)); done"});
  ASSERT_TRUE(R.Started) << R.Error;
  EXPECT_EQ(R.Out.size(), 16u * 16384);
  EXPECT_EQ(R.Err.size(), 16u * 16384);
  EXPECT_FALSE(R.TimedOut);
}

TEST(RunCaptured, OutputIsCappedWhileTheRestIsDrained) {
  RunOptions O;
  O.OutputLimit = 1000;
  const RunResult R = RunCaptured({"/bin/sh", "-c", "head -c 300000 /dev/zero; echo done >&2"}, O);
  EXPECT_EQ(R.Out.size(), 1000u);
  EXPECT_TRUE(R.Err.empty());  // the limit was spent on standard output
  EXPECT_TRUE(R.Truncated);
  EXPECT_EQ(R.ExitCode, 0);
}

TEST(RunCaptured, TheTimeLimitKillsTheWholeGroup) {
  const auto Dir = std::filesystem::temp_directory_path() / ("klv_run_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  const auto Mark = Dir / "late";
  RunOptions O;
  O.TimeoutMs = 300;
  // The grandchild would write the mark after 2 s unless it goes with the group.
  const RunResult R =
      RunCaptured({"/bin/sh", "-c", "echo begun; (sleep 2; touch '" + Mark.string() + "') & sleep 30"}, O);
  EXPECT_TRUE(R.TimedOut);
  EXPECT_EQ(R.Signal, SIGKILL);
  EXPECT_EQ(R.Out, "begun\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(std::filesystem::exists(Mark));
  std::filesystem::remove_all(Dir);
}

// A program that detaches a child into a session of its own (out of its process group,
// and out of its parent's reach once that ends) leaves nothing running: the child is
// gone when the run returns, whether the time limit ended the program or it ended by
// itself (the run is over then, even while the child still holds the output pipe).
TEST(RunCaptured, ADetachedDescendantEndsWithTheRun) {
  const auto Dir = std::filesystem::temp_directory_path() / ("klv_detach_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  const std::string PidFile = (Dir / "pid").string();
  // The detached child writes its pid, then sleeps; the program waits for the pid first.
  const std::string Detach = "setsid sh -c 'echo $$ > " + PidFile + "; exec sleep 60' ";
  const std::string WaitForPid = "while [ ! -s " + PidFile + " ]; do sleep 0.01; done; ";
  struct Row {
    const char* Name;
    std::string Script;
    int TimeoutMs;
    bool TimedOut;
  } Rows[] = {
      {"the program still runs at the time limit", Detach + "& " + WaitForPid + "sleep 60", 500, true},
      {"the program ended, the child holds the output", Detach + "& " + WaitForPid + "exit 3", 0, false},
      {"the program ended, the child's output elsewhere", Detach + ">/dev/null 2>&1 & " + WaitForPid + "exit 3", 0,
       false},
  };
  for (const Row& W : Rows) {
    SCOPED_TRACE(W.Name);
    std::filesystem::remove(PidFile);
    RunOptions O;
    O.TimeoutMs = W.TimeoutMs;
    const RunResult R = RunCaptured({"/bin/sh", "-c", W.Script}, O);
    EXPECT_EQ(R.TimedOut, W.TimedOut);
    if (!W.TimedOut) EXPECT_EQ(R.ExitCode, 3);
    const std::string Text = ReadAll(PidFile);
    ASSERT_FALSE(Text.empty());
    const pid_t Child = pid_t(std::stol(Text));
    ASSERT_GT(Child, 0);
    EXPECT_EQ(::kill(Child, 0), -1) << "the detached child still runs";
    EXPECT_EQ(errno, ESRCH);
    if (::kill(Child, 0) == 0) ::kill(Child, SIGKILL);
  }
  std::filesystem::remove_all(Dir);
}

TEST(RunCaptured, TheCancelFlagStopsIt) {
  std::atomic<bool> Cancel{false};
  RunOptions O;
  O.Cancel = &Cancel;
  O.TimeoutMs = 0;
  std::thread T([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Cancel = true;
  });
  const RunResult R = RunCaptured({"/bin/sh", "-c", "sleep 30"}, O);
  T.join();
  EXPECT_TRUE(R.Cancelled);
  EXPECT_FALSE(R.TimedOut);
}

TEST(RunCaptured, AMissingProgramIsNotStarted) {
  const RunResult R = RunCaptured({"/no/such/interpreter", "x"});
  EXPECT_FALSE(R.Started);
  EXPECT_NE(R.Error.find("/no/such/interpreter"), std::string::npos) << R.Error;
  EXPECT_TRUE(R.Out.empty() && R.Err.empty());
}

}  // namespace
}  // namespace klv::platform
