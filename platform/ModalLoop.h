// Inner message loops: a menu, a drag, a scroll-bar press, a move or size, a message box
// and a modal form each run a loop of their own inside the program's main loop. WM_QUIT
// must end every one of them and still reach the main loop: the inner loop takes it off
// the queue, ends, and the quit is posted again once, with its exit code.
#pragma once

#include "platform/win32.h"

namespace klv::platform {

// The next message for an inner loop, waiting for one when the queue is empty. False on
// WM_QUIT (the loop ends), after posting the quit again for the loop outside.
bool GetModalMessage(MSG& m);

// For loops that take their messages their own way: true when m is WM_QUIT, after
// posting the quit again; the caller ends its loop.
bool EndsModalLoop(const MSG& m);

// For a loop whose end may come while it waits: a hook or a sent message run inside the
// wait (a key that closes a menu, swallowed on its way) may end the loop's reason without
// leaving a message to wake it. False, with no message taken, once Running() is false.
template <class Running>
bool GetModalMessage(MSG& m, Running StillRunning) {
  while (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!StillRunning()) return false;
    WaitMessage();
  }
  return !EndsModalLoop(m);
}

}  // namespace klv::platform
