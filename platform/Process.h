// Starting another program with an argument vector: no shell sees the arguments, so an
// address or a file name holding blanks, quotes, ";" or "$(...)" reaches the program as
// one argument, exactly as given. Either started and left to run (StartProcess), or run
// to its end with its output captured (RunCaptured).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace klv::platform {

// Starts Argv[0] (looked up in PATH when it holds no "/") with the arguments Argv (UTF-8),
// standard input, output and error on /dev/null, in a process group of its own, and does
// not wait for it (it is reaped when it ends). False with Error set (the program and the
// cause) when it could not be started.
bool StartProcess(const std::vector<std::string>& Argv, std::string* Error = nullptr);

// Tests: every StartProcess goes to Starter instead (an empty one restores the real start).
using ProcessStarter = std::function<bool(const std::vector<std::string>& Argv, std::string* Error)>;
void SetProcessStarterForTests(ProcessStarter Starter);

struct RunOptions {
  // Empty: the caller's current folder.
  std::string WorkingFolder;
  // The program gets no environment variables at all.
  bool EmptyEnvironment = false;
  // After this long the program and every descendant it made are killed; 0 or less: no
  // limit.
  int TimeoutMs = 10000;
  // Bytes kept of standard output and standard error together; the rest is read and
  // dropped, so the program is never blocked on a full pipe.
  size_t OutputLimit = size_t{1} << 20;
  // Checked between reads: when it becomes true the program and its descendants are killed.
  const std::atomic<bool>* Cancel = nullptr;
};

struct RunResult {
  bool Started = false;
  std::string Error;  // why it did not start
  std::string Out, Err;
  bool TimedOut = false;   // killed at the time limit
  bool Cancelled = false;  // killed on the cancel flag
  bool Truncated = false;  // more than OutputLimit bytes came
  int ExitCode = -1;       // when it ended by itself with exit()
  int Signal = 0;          // the signal that ended it
};

// Runs Argv[0] (searched in PATH when it holds no "/") with the arguments Argv, standard
// input empty (/dev/null), standard output and standard error through two pipes that are
// read together (poll), in a process group of its own, and waits for it to end within the
// time limit. A keeper process stands between: descendants that left the group (setsid, a
// double fork) stay within its reach, and when the program ends, by itself or killed,
// every descendant still running is killed too, so a run leaves nothing behind.
RunResult RunCaptured(const std::vector<std::string>& Argv, const RunOptions& Options = {});

}  // namespace klv::platform
