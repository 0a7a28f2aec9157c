// For tests of the long tasks that serve the end of the session: an end made pending as a
// signal makes it, handed to a function of the test (instead of the watched window) at the
// task's next ServeSessionEnd. The signal path itself is tested with the window layer.
#pragma once

#include <csignal>
#include <functional>
#include <utility>

#include "platform/SessionEnd.h"

namespace klv::testing {

class PendingSessionEnd {
 public:
  explicit PendingSessionEnd(std::function<void()> Served) {
    Handler() = std::move(Served);
    FOld = klv::platform::detail::gSessionEndDelivery.exchange(&Deliver);
    klv::platform::detail::gSessionEndPending.store(SIGTERM);
  }
  ~PendingSessionEnd() {
    klv::platform::detail::gSessionEndPending.store(0);
    klv::platform::detail::gSessionEndDelivery.store(FOld);
    Handler() = nullptr;
  }
  PendingSessionEnd(const PendingSessionEnd&) = delete;
  PendingSessionEnd& operator=(const PendingSessionEnd&) = delete;

 private:
  static std::function<void()>& Handler() {
    static std::function<void()> H;
    return H;
  }
  static void Deliver() {
    if (klv::platform::detail::gSessionEndPending.exchange(0) && Handler()) Handler()();
  }
  void (*FOld)() = nullptr;
};

}  // namespace klv::testing
