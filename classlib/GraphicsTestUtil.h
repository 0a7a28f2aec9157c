// Shared helpers for the image tests: fixtures under testdata/graphics and reference
// pixels written by the reference decoder as binary PPM/PGM files.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classlib/Graphics.h"
#include "classlib/Streams.h"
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

// Every truncation (every CutStep-th) and many single-byte corruptions of a valid file
// either load a picture or are reported: EInvalidGraphic with a message, the graphic left
// empty. Every cut shorter than RefusedBelow (by default: every cut) and every damaged
// signature is reported, and none may crash or read outside the data (the sanitizer build
// checks that).
template <class G>
void ExpectEveryDamageReported(const std::string& Good, size_t CutStep = 1, size_t RefusedBelow = SIZE_MAX) {
  // True when the data loads; fails the test unless it loads a picture or is reported.
  auto Try = [](const std::string& Data) {
    G Graphic;
    TStringStream S(Data);
    try {
      Graphic.LoadFromStream(&S);
    } catch (const EInvalidGraphic& E) {
      EXPECT_FALSE(E.Message().empty());
      EXPECT_TRUE(Graphic.GetEmpty()) << "a refused file left a picture";
      return false;
    }
    EXPECT_FALSE(Graphic.GetEmpty()) << "loaded no picture and said nothing";
    EXPECT_GT(Graphic.GetWidth(), 0);
    EXPECT_GT(Graphic.GetHeight(), 0);
    return true;
  };
  for (size_t Len = 0; Len < Good.size(); Len += CutStep) {
    const bool Loaded = Try(Good.substr(0, Len));
    if (Len < RefusedBelow) EXPECT_FALSE(Loaded) << "cut at " << Len;
  }
  for (size_t i = 0; i < Good.size(); ++i)
    for (uint8_t V : {uint8_t(0x00), uint8_t(0xFF), uint8_t(Good[i] ^ 0x80)}) {
      std::string D = Good;
      D[i] = char(V);
      const bool Loaded = Try(D);
      // A file whose signature (its first two bytes) is damaged is not the format's.
      if (i < 2 && D != Good) EXPECT_FALSE(Loaded) << "byte " << i << " set to " << int(V);
    }
  EXPECT_TRUE(Try(Good)) << "the undamaged file";
}

}  // namespace klv::classlib::testutil
