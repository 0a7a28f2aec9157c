/*
 * Reads and writes PNG with libpng's simplified in-memory API, keeping the pixels in a TBitmap.
 * Loading runs from stream bytes through DecodePng to SetBitmapPixels; saving gathers the scan
 * lines, runs EncodePng and writes the result. Transparency is flattened during decoding and is
 * not saved.
 */
#include "classlib/PngImage.h"

#include <png.h>

#include <cstring>

#include "classlib/Streams.h"

KLV_CLASS_IMPL(TPngImage)

namespace klv::classlib {

namespace {
// 67,108,864 pixels, or 256 MiB at four bytes each.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Frees a libpng simplified-API image on every path.
struct PngImageScope {
  png_image Image{};
  // libpng rejects an image whose version is not set before the first call.
  PngImageScope() { Image.version = PNG_IMAGE_VERSION; }
  ~PngImageScope() { png_image_free(&Image); }
};
}  // namespace

void DecodePng(std::string_view Data, int32_t& Width, int32_t& Height, std::vector<uint32_t>& Pixels) {
  PngImageScope S;
  if (Data.size() < 8 || !png_image_begin_read_from_memory(&S.Image, Data.data(), Data.size()))
    throw EInvalidGraphic(SInvalidPng);
  const int64_t W = S.Image.width, H = S.Image.height;
  // Checked before the buffer is allocated. 32767 x 2049 passes the side limits but fails on its
  // 67,139,583 pixels.
  if (W <= 0 || H <= 0 || W > 32767 || H > 32767 || W * H > kMaxPixels) throw EInvalidGraphic(SInvalidPng);
  S.Image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> Px(static_cast<size_t>(W * H));
  png_color White{255, 255, 255};
  if (!png_image_finish_read(&S.Image, &White, Px.data(), 0, nullptr)) throw EInvalidGraphic(SInvalidPng);
  for (uint32_t& P : Px) {
    // BGRA in memory is 0xAARRGGBB on a little-endian machine: blend over white.
    const uint32_t A = P >> 24;
    auto Ch = [&](int Shift) {
      const uint32_t C = (P >> Shift) & 0xFF;
      // Adding 127 rounds to nearest. Alpha 255 gives C, alpha 0 gives 255, and C = 0 with A = 128
      // gives 32512 / 255 = 127.
      return (C * A + 255 * (255 - A) + 127) / 255;
    };
    P = Ch(16) << 16 | Ch(8) << 8 | Ch(0);
  }
  // The outputs are set last, so a throw leaves the caller's values alone.
  Width = static_cast<int32_t>(W);
  Height = static_cast<int32_t>(H);
  Pixels = std::move(Px);
}

std::string EncodePng(int32_t Width, int32_t Height, const uint32_t* Pixels) {
  PngImageScope S;
  S.Image.width = static_cast<png_uint_32>(Width);
  S.Image.height = static_cast<png_uint_32>(Height);
  S.Image.format = PNG_FORMAT_RGB;
  const size_t N = static_cast<size_t>(Width) * static_cast<size_t>(Height);
  std::vector<uint8_t> Rgb(N * 3);
  for (size_t I = 0; I < N; ++I) {
    Rgb[3 * I] = static_cast<uint8_t>(Pixels[I] >> 16);
    Rgb[3 * I + 1] = static_cast<uint8_t>(Pixels[I] >> 8);
    Rgb[3 * I + 2] = static_cast<uint8_t>(Pixels[I]);
  }
  png_alloc_size_t Size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes the bytes.
  if (!png_image_write_to_memory(&S.Image, nullptr, &Size, 0, Rgb.data(), 0, nullptr))
    throw EInvalidGraphic(SInvalidPng);
  std::string Out(Size, '\0');
  if (!png_image_write_to_memory(&S.Image, Out.data(), &Size, 0, Rgb.data(), 0, nullptr))
    throw EInvalidGraphic(SInvalidPng);
  Out.resize(Size);
  return Out;
}

}  // namespace klv::classlib

TPngImage::TPngImage() : FBitmap(std::make_unique<TBitmap>()) {}
TPngImage::~TPngImage() = default;

void TPngImage::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TPngImage*>(Source)) {
    // Assigning an image to itself copies nothing and sends no change notice.
    if (P == this) return;
    FBitmap->Assign(P->FBitmap.get());
    Changed(this);
    return;
  }
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    FBitmap->Assign(B);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TPngImage::LoadFromStream(TStream* Stream) {
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  // Read takes a 32-bit count, so a longer remainder is refused before the cast.
  if (Left > (int64_t{1} << 31) - 1) throw EInvalidGraphic(SInvalidPng);
  std::string Data;
  if (Left > 0) {
    Data.resize(static_cast<size_t>(Left));
    const int32_t Got = Stream->Read(Data.data(), static_cast<int32_t>(Left));
    Data.resize(static_cast<size_t>(std::max(Got, 0)));
  }
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
  // Decodes into locals first: a throw here leaves FBitmap as it was.
  klv::classlib::DecodePng(Data, W, H, Px);
  klv::classlib::SetBitmapPixels(FBitmap.get(), W, H, Px.data());
  Changed(this);
}

void TPngImage::SaveToStream(TStream* Stream) {
  const int32_t W = FBitmap->GetWidth(), H = FBitmap->GetHeight();
  // A PNG cannot have a zero side, so an empty image writes nothing.
  if (W <= 0 || H <= 0) return;
  std::vector<uint32_t> Px(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y)
    std::memcpy(&Px[static_cast<size_t>(Y) * W], FBitmap->ScanLine(Y), sizeof(uint32_t) * W);
  const std::string Out = klv::classlib::EncodePng(W, H, Px.data());
  Stream->WriteBuffer(Out.data(), static_cast<int32_t>(Out.size()));
}

void TPngImage::Draw(TCanvas* ACanvas, const TRect& Rect) { FBitmap->Draw(ACanvas, Rect); }
