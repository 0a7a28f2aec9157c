// A private Xvfb for an X test program: started on first use with a free display
// number, stopped at exit. Tests skip with Why() when it cannot start.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace klv::platform::xtest {

// How long a test waits for the X server (or another client) to do what it was asked
// before it fails: far more than an idle machine needs, so that a correct program still
// passes on a machine loaded to several times its cores. Waits end as soon as their
// condition holds.
inline constexpr std::chrono::seconds kWaitLimit{60};

// Calls `step` (which waits a little itself, serving events) until `done` holds or
// kWaitLimit has passed; the last word of `done`.
template <class Done, class Step>
bool WaitFor(Done done, Step step) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    step();
  }
  return true;
}

// A private X server for the whole test program.
class XvfbServer {
 public:
  static XvfbServer& Get() {
    static XvfbServer server;
    return server;
  }
  bool Running() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  const std::string& Why() const { return why_; }

 private:
  XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) {
      why_ = "no pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      // -noreset: between tests no client may be connected, and a server that resets
      // then refuses connections for a moment and forgets its keyboard map.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    // Generous: on a machine loaded to several times its cores the server takes seconds.
    auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      why_ = "Xvfb is not installed or did not start";
      Stop();
      return;
    }
    display_ = ":" + number;
  }
  ~XvfbServer() { Stop(); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace klv::platform::xtest
