// JPEG images, decoded with libjpeg from memory.
#pragma once

#include <memory>
#include <string>

#include "classlib/Graphics.h"

inline constexpr const char* SJPEGError = "JPEG error #%d";
// The number EJPEG carries for a file with more scans than kJpegMaxScans (beyond
// libjpeg's own message numbers): a progressive file that repeats scans only to make
// the decoder work.
inline constexpr int kJpegErrTooManyScans = 1000;
inline constexpr int kJpegMaxScans = 500;

KLV_EXCEPTION(EJPEG, EInvalidGraphic);

class TJPEGImage : public TGraphic {
  KLV_CLASS(TJPEGImage, TGraphic)
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override { return FBitmap->GetEmpty(); }
  int32_t GetWidth() const override { return FBitmap->GetWidth(); }
  int32_t GetHeight() const override { return FBitmap->GetHeight(); }
  // A JPEG's size is that of its data; these do nothing.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}

  // Decodes the whole stream. A file libjpeg rejects raises EJPEG ("JPEG error #%d"
  // with libjpeg's message number, or kJpegErrTooManyScans); a too large image raises
  // EInvalidGraphic. The
  // image is unchanged then.
  void LoadFromStream(TStream* Stream) override;
  // Writes the JPEG data as it was read (no recompression).
  void SaveToStream(TStream* Stream) override;

  // The decoded pixels.
  TBitmap* GetBitmap() const { return FBitmap.get(); }

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  std::unique_ptr<TBitmap> FBitmap;
  std::string FData;
};

namespace klv::classlib {
// Decodes JPEG bytes into top-down 0x00RRGGBB pixels; raises as LoadFromStream does.
void DecodeJpeg(const std::string& Data, int32_t& Width, int32_t& Height, std::vector<uint32_t>& Pixels);
}  // namespace klv::classlib
