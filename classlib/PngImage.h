// PNG images, read and written with libpng from memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlib/Graphics.h"

inline constexpr const char* SInvalidPng = "PNG image is not valid";

class TPngImage : public TGraphic {
  KLV_CLASS(TPngImage, TGraphic)
 public:
  TPngImage();
  ~TPngImage() override;

  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override { return FBitmap->GetEmpty(); }
  int32_t GetWidth() const override { return FBitmap->GetWidth(); }
  int32_t GetHeight() const override { return FBitmap->GetHeight(); }
  void SetWidth(int32_t Value) override { FBitmap->SetWidth(Value); }
  void SetHeight(int32_t Value) override { FBitmap->SetHeight(Value); }

  // Reads the rest of the stream. Malformed data, or an image of more than 2^26 pixels,
  // raises EInvalidGraphic ("PNG image is not valid"); the image is unchanged then.
  void LoadFromStream(TStream* Stream) override;
  // Writes an 8-bit RGB PNG of the pixels.
  void SaveToStream(TStream* Stream) override;

  TBitmap* GetBitmap() const { return FBitmap.get(); }
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  std::unique_ptr<TBitmap> FBitmap;
};

namespace klv::classlib {
// PNG bytes to top-down 0x00RRGGBB pixels (alpha blended over white); raises as
// TPngImage::LoadFromStream does.
void DecodePng(std::string_view Data, int32_t& Width, int32_t& Height, std::vector<uint32_t>& Pixels);
// Top-down 0x00RRGGBB pixels to PNG bytes.
std::string EncodePng(int32_t Width, int32_t Height, const uint32_t* Pixels);
}  // namespace klv::classlib
