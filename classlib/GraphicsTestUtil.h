// Shared helpers for the image tests: fixtures under testdata/graphics and reference
// pixels written by the reference decoder as binary PPM/PGM files.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "platform/TestSupport.h"

namespace klv::classlib::testutil {

inline std::string Fixture(const std::string& Name) {
  return std::string(klv::testing::SourceDir()) + "/testdata/graphics/" + Name;
}

// A colour as 0x00RRGGBB, the form the canvas's pixels are read in.
inline uint32_t PixelRgb(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (uint32_t(GetRValue(R)) << 16) | (uint32_t(GetGValue(R)) << 8) | GetBValue(R);
}

inline std::string ReadFile(const std::string& Path) { return klv::testing::ReadFileBytes(Path); }

// A binary PPM (P6) or PGM (P5) as 0x00RRGGBB pixels.
inline std::vector<uint32_t> ReadPnm(const std::string& Path, int& W, int& H) {
  const std::string D = ReadFile(Path);
  std::istringstream S(D);
  std::string Magic;
  int Max;
  S >> Magic >> W >> H >> Max;
  S.get();
  std::vector<uint32_t> Px;
  for (int i = 0; i < W * H; ++i) {
    if (Magic == "P6") {
      const int R = S.get(), G = S.get(), B = S.get();
      Px.push_back(uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B));
    } else {
      Px.push_back(uint32_t(S.get()) * 0x010101u);
    }
  }
  return Px;
}

// The bitmap's pixels row by row as 0x00RRGGBB.
inline std::vector<uint32_t> PixelsOf(TBitmap& B) {
  std::vector<uint32_t> Px;
  for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
    for (int32_t X = 0; X < B.GetWidth(); ++X) Px.push_back(B.ScanLine(Y)[X] & 0xFFFFFF);
  return Px;
}

}  // namespace klv::classlib::testutil
