// What long tasks below the windowing layer (a text buffer's load) need of the session's
// end: the pending signal and the hand-over to the window, which the windowing layer
// installs when it starts watching (see SessionEnd.h).
#include "platform/SessionEnd.h"

namespace klv::platform::detail {

std::atomic<int> gSessionEndPending{0};
std::atomic<void (*)()> gSessionEndDelivery{nullptr};

void DeliverSessionEnd() {
  if (void (*Deliver)() = gSessionEndDelivery.load()) Deliver();
}

}  // namespace klv::platform::detail
