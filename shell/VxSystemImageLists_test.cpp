/*
 * Checks that the two shared image lists have the right icon size and image count, draw the same
 * pixels as the system lists they mirror, and pick up an index added later; both tests end by
 * freeing the shared instances.
 */
#include "shell/VxSystemImageLists.h"

#include <gtest/gtest.h>

#include "classlib/Graphics.h"
#include "platform/shell_test_util.h"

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
  // The counts are compared only when the shell gave a list. The sizes above hold either way,
  // since SetSizeKind starts from 16 or 32.
  if (Small->SystemHandle()) {
    EXPECT_EQ(Small->GetCount(), ImageList_GetImageCount(Small->SystemHandle()));
    EXPECT_EQ(Large->GetCount(), ImageList_GetImageCount(Large->SystemHandle()));
  }
  FreeSysImages();
}

// Draws image Index of a list over a grey background and answers the pixels.
std::vector<uint32_t> Drawn(HIMAGELIST List, int Index, int Size) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(Size, Size);
  B.GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(0x808080));
  B.GetCanvas()->FillRect(TRect(0, 0, Size, Size));
  ImageList_Draw(List, Index, B.GetCanvas()->GetHandle(), 0, 0, ILD_TRANSPARENT);
  std::vector<uint32_t> R;
  // The mask drops the top byte, so only the visible colour is compared and not the alpha that
  // drawing may leave there.
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) R.push_back(B.ScanLine(Y)[X] & 0xFFFFFF);
  return R;
}

TEST(SysImages, MirrorDrawsLikeTheSystemListAndFollowsNewIndexes) {
  klv::testing::ShellSandbox Sandbox;
  // An instance left over would keep the handle it took before the sandbox existed, so a new one
  // is made inside it.
  FreeSysImages();
  VxSysImages* Small = SmallSysImages();
  ASSERT_NE(Small->SystemHandle(), nullptr);
  ASSERT_GT(Small->GetCount(), 0);
  for (int I = 0; I < Small->GetCount(); ++I)
    EXPECT_EQ(Drawn(Small->GetHandle(), I, 16), Drawn(Small->SystemHandle(), I, 16)) << "image " << I;
  // A type not seen before gets a new index in the system list; a sync brings it over.
  SHFILEINFOW Info{};
  SHGetFileInfoW(u"x.qqqzzz-unknown-kind", FILE_ATTRIBUTE_NORMAL, &Info, sizeof Info,
                 SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
  Small->Sync();
  EXPECT_EQ(Small->GetCount(), ImageList_GetImageCount(Small->SystemHandle()));
  EXPECT_LT(Info.iIcon, Small->GetCount());
  FreeSysImages();
}

}  // namespace
