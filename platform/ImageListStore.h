// The storage behind HIMAGELIST handles, for the class library's image-list component,
// which draws and rearranges images itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32_imagelist.h"

namespace klv::platform::imagelist {

struct Entry {
  std::vector<uint32_t> Px;    // 0x00RRGGBB, top-down
  std::vector<uint8_t> Mask;   // 1 = transparent
  std::vector<uint8_t> Alpha;  // empty: opaque where the mask allows
};

struct ImgList {
  int W = 16;
  int H = 16;
  UINT Flags = ILC_MASK;
  COLORREF Bk = CLR_NONE;
  std::vector<Entry> Images;
  int Overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool Masked() const { return (Flags & ILC_MASK) != 0; }
};

// The list behind a handle, or nullptr.
ImgList* Get(HIMAGELIST H);
// Puts W x H pixels at X, Y of DC: where Transparent[i] is set the destination stays.
void Put(HDC DC, int X, int Y, int W, int H, const std::vector<uint32_t>& Px, const std::vector<uint8_t>* Transparent);

}  // namespace klv::platform::imagelist
