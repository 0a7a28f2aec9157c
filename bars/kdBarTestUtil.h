// Shared fixture of the bar drawing tests: known system colours for the test, put back
// afterwards, with the shared checked pattern brush rebuilt from them.
#pragma once

#include <gtest/gtest.h>

#include "bars/kdBarDraw.h"
#include "platform/win32_gdi.h"

namespace klv::bars::testutil {

class KnownColors : public ::testing::Test {
 protected:
  static constexpr int Count = 10;
  void SetUp() override {
    const INT Idx[Count] = {COLOR_BTNFACE,    COLOR_BTNHIGHLIGHT,  COLOR_BTNSHADOW, COLOR_BTNTEXT,
                            COLOR_HIGHLIGHT,  COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT,  COLOR_WINDOW,
                            COLOR_WINDOWTEXT, COLOR_3DDKSHADOW};
    const COLORREF Values[Count] = {RGB(200, 200, 200), RGB(255, 255, 255), RGB(128, 128, 128), RGB(0, 0, 0),
                                    RGB(0, 0, 128),     RGB(250, 250, 250), RGB(109, 109, 109), RGB(255, 255, 255),
                                    RGB(0, 0, 0),       RGB(64, 64, 64)};
    for (int I = 0; I < Count; ++I) {
      Index[I] = Idx[I];
      Saved[I] = GetSysColor(Idx[I]);
    }
    SetSysColors(Count, Index, Values);
    RefreshDeviceConsts();
  }
  void TearDown() override {
    SetSysColors(Count, Index, Saved);
    RefreshDeviceConsts();
  }
  INT Index[Count];
  COLORREF Saved[Count];
};

}  // namespace klv::bars::testutil
