// What the application's tests share: one turn of both message pumps, the application's
// own and the platform's, so that posted messages and the ones they post are delivered.
#pragma once

#include "classlib/Forms.h"
#include "platform/user_testing.h"

namespace klv::app::testutil {

inline void Pump() {
  Application->ProcessMessages();
  klv::platform::test::PumpMessages();
}

}  // namespace klv::app::testutil
