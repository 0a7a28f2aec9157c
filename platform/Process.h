// Starting another program with an argument vector: no shell sees the arguments, so an
// address or a file name holding blanks, quotes, ";" or "$(...)" reaches the program as
// one argument, exactly as given.
#pragma once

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

}  // namespace klv::platform
