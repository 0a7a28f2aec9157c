// The editor framework: styles and controllers, stored values, validation, layout.
#include "dataeditors/kdEditor.h"

#include <gtest/gtest.h>

#include "dataeditors/kdCntner.h"

TEST(kdEditStyle, NothingAssignedReportsTheBuiltInDefaults) {
  TkdInplaceEdit Edit(nullptr);
  TkdEditStyle* S = Edit.GetStyle();
  EXPECT_EQ(S->GetBorderStyle(), xbs3D);
  EXPECT_EQ(S->GetButtonStyle(), btsDefault);
  EXPECT_EQ(S->GetButtonTransparence(), ebtNone);
  EXPECT_EQ(S->GetEdges(), kdAllEdges);
  EXPECT_EQ(S->GetBorderColor(), clWindowFrame);
  EXPECT_FALSE(S->GetHotTrack());
  EXPECT_FALSE(S->GetShadow());
}
