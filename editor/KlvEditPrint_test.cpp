#include "editor/KlvEditPrint.h"

#include <gtest/gtest.h>

TEST(KlvEditPrinterInfoTest, Placeholder) { SUCCEED(); }
