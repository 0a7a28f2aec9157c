#include "shell/VxSystemImageLists.h"

#include <gtest/gtest.h>

namespace {

TEST(SysImages, SharedInstancesPerSizeMirrorTheSystemLists) {
  VxSysImages* Small = SmallSysImages();
  EXPECT_EQ(SmallSysImages(), Small);
  VxSysImages* Large = LargeSysImages();
  EXPECT_NE(Large, Small);
  EXPECT_EQ(Small->GetSizeKind(), 0);
  EXPECT_EQ(Large->GetSizeKind(), 1);
  EXPECT_EQ(Small->GetWidth(), 16);
  EXPECT_EQ(Large->GetWidth(), 32);
  if (Small->SystemHandle()) {
    EXPECT_EQ(Small->GetCount(), ImageList_GetImageCount(Small->SystemHandle()));
    EXPECT_EQ(Large->GetCount(), ImageList_GetImageCount(Large->SystemHandle()));
  }
  FreeSysImages();
}

}  // namespace
