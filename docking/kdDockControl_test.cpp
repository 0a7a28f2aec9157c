#include <gtest/gtest.h>

#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"

TEST(kdDockControl, NewPanelHasItsDefaultSize) {
  TForm Form(nullptr);
  TkdDockPanel P(&Form);
  EXPECT_EQ(P.GetWidth(), 185);
  EXPECT_EQ(P.GetHeight(), 140);
}
