// The main window's single-instance hand-off, auto-save and working sets.
#include <gtest/gtest.h>

#include "app/uKLVMain.h"

namespace {

TEST(HandOff, Placeholder) { SUCCEED(); }

}  // namespace
