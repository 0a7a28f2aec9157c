// JPEG decoding through libjpeg: a memory source manager and an error manager that
// turns libjpeg's fatal errors into exceptions (by way of longjmp, since an exception
// must not cross libjpeg's C frames).
#include "classlib/Jpeg.h"

#include <algorithm>
#include <functional>
#include <csetjmp>
#include <cstdio>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "classlib/Streams.h"

KLV_CLASS_IMPL(TJPEGImage)
KLV_CLASS_IMPL(EJPEG)

namespace {

struct ErrorMgr {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr Info) {
  auto* E = reinterpret_cast<ErrorMgr*>(Info->err);
  std::longjmp(E->Jump, 1);
}
// Warnings (corrupt data libjpeg can go on with) are not printed.
void OutputMessage(j_common_ptr) {}

// The source manager over the bytes in memory.
const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
void InitSource(j_decompress_ptr) {}
boolean FillInputBuffer(j_decompress_ptr Info) {
  // Past the end: hand libjpeg an end-of-image marker so that a truncated file ends
  // the image instead of reading outside the buffer.
  WARNMS(Info, JWRN_JPEG_EOF);
  Info->src->next_input_byte = kEoi;
  Info->src->bytes_in_buffer = 2;
  return TRUE;
}
void SkipInputData(j_decompress_ptr Info, long Count) {
  if (Count <= 0) return;
  jpeg_source_mgr* Src = Info->src;
  while (Count > static_cast<long>(Src->bytes_in_buffer)) {
    Count -= static_cast<long>(Src->bytes_in_buffer);
    FillInputBuffer(Info);
  }
  Src->next_input_byte += Count;
  Src->bytes_in_buffer -= static_cast<size_t>(Count);
}
void TermSource(j_decompress_ptr) {}

constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Called by libjpeg as it reads: a file with more scans than any encoder writes is
// refused before its scans take minutes.
void ProgressMonitor(j_common_ptr Info) {
  if (!Info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number <= kJpegMaxScans) return;
  Info->err->msg_code = kJpegErrTooManyScans;
  Info->err->error_exit(Info);
}

// Returns 0 on success, the libjpeg message code after a fatal error, or -1 for an
// image too large to hold. Only plain data lives in this frame across setjmp.
// Allocate(W, H) gives the W x H top-down pixels to decode into (it may raise before
// anything is decoded).
using TPixelTarget = std::function<uint32_t*(int32_t, int32_t)>;
int Decode(std::string_view Data, int32_t& Width, int32_t& Height, const TPixelTarget& Allocate,
           std::vector<JSAMPLE>& Row) {
  if (Data.empty()) return JERR_INPUT_EMPTY;
  jpeg_decompress_struct Info;
  ErrorMgr Err;
  Info.err = jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = ErrorExit;
  Err.Pub.output_message = OutputMessage;
  if (setjmp(Err.Jump)) {
    const int Code = Err.Pub.msg_code;
    jpeg_destroy_decompress(&Info);
    return Code > 0 ? Code : 1;
  }
  jpeg_create_decompress(&Info);
  jpeg_source_mgr Src{};
  Src.init_source = InitSource;
  Src.fill_input_buffer = FillInputBuffer;
  Src.skip_input_data = SkipInputData;
  Src.resync_to_restart = jpeg_resync_to_restart;
  Src.term_source = TermSource;
  Src.next_input_byte = reinterpret_cast<const JOCTET*>(Data.data());
  Src.bytes_in_buffer = Data.size();
  Info.src = &Src;
  jpeg_progress_mgr Progress{};
  Progress.progress_monitor = ProgressMonitor;
  Info.progress = &Progress;
  jpeg_read_header(&Info, TRUE);
  // The size must fit, and be one the data could describe: even a one-colour picture
  // needs some bits per 8x8 block, so a small file claiming a huge size is damaged.
  const int64_t Pixels64 = static_cast<int64_t>(Info.image_width) * Info.image_height;
  if (Pixels64 > kMaxPixels || Info.image_width > 32767 || Info.image_height > 32767 ||
      Pixels64 > std::max<int64_t>(int64_t{1} << 22, int64_t{2048} * static_cast<int64_t>(Data.size()))) {
    jpeg_destroy_decompress(&Info);
    return -1;
  }
  const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
  const bool Gray = Info.jpeg_color_space == JCS_GRAYSCALE;
  // Colour pictures come out straight as 32-bit pixels (blue, green, red, pad in memory:
  // 0x??RRGGBB), the pad cleared afterwards; grey and CMYK go through a row buffer.
  const bool Direct = !Cmyk && !Gray;
  Info.out_color_space = Cmyk ? JCS_CMYK : Gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_start_decompress(&Info);
  Width = static_cast<int32_t>(Info.output_width);
  Height = static_cast<int32_t>(Info.output_height);
  const int Comps = Info.output_components;
  uint32_t* const Pixels = Allocate(Width, Height);
  if (!Direct) Row.assign(static_cast<size_t>(Width) * static_cast<size_t>(Comps), 0);
  while (Info.output_scanline < Info.output_height) {
    const size_t Y = Info.output_scanline;
    uint32_t* Out = Pixels + Y * static_cast<size_t>(Width);
    if (Direct) {
      JSAMPROW Rows[16];
      const JDIMENSION Want = std::min<JDIMENSION>(16, Info.output_height - Info.output_scanline);
      for (JDIMENSION I = 0; I < Want; ++I) Rows[I] = reinterpret_cast<JSAMPROW>(Out + I * static_cast<size_t>(Width));
      const JDIMENSION Got = jpeg_read_scanlines(&Info, Rows, Want);
      if (Got == 0) break;
      uint32_t* P = Out;
      for (size_t N = static_cast<size_t>(Got) * static_cast<size_t>(Width); N > 0; --N, ++P) *P &= 0x00FFFFFFu;
      continue;
    }
    JSAMPROW R = Row.data();
    if (jpeg_read_scanlines(&Info, &R, 1) != 1) break;
    for (int32_t X = 0; X < Width; ++X) {
      const JSAMPLE* P = Row.data() + static_cast<size_t>(X) * Comps;
      if (Comps == 4) {
        // Adobe's CMYK JPEGs store inverted values: each channel times K.
        const uint32_t K = P[3];
        Out[X] = ((P[0] * K / 255) << 16) | ((P[1] * K / 255) << 8) | (P[2] * K / 255);
      } else {
        Out[X] = uint32_t(P[0]) * 0x010101u;
      }
    }
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  return 0;
}

}  // namespace

namespace klv::classlib {
void DecodeJpeg(const std::string& Data, int32_t& Width, int32_t& Height, std::vector<uint32_t>& Pixels) {
  std::vector<JSAMPLE> Row;
  const TPixelTarget Target = [&](int32_t W, int32_t H) {
    Pixels.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    return Pixels.data();
  };
  const int R = Decode(Data, Width, Height, Target, Row);
  if (R == -1) throw EInvalidGraphic(SInvalidImageSize);
  if (R != 0) throw EJPEG(SJPEGError, {R});
}
}  // namespace klv::classlib

TJPEGImage::TJPEGImage() : FBitmap(std::make_unique<TBitmap>()) { FBitmap->SetPixelFormat(pf24bit); }
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* Source) {
  if (auto* J = dynamic_cast<TJPEGImage*>(Source)) {
    if (J == this) return;
    FData = J->FData;
    FBitmap->Assign(J->FBitmap.get());
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  // A memory stream is decoded in place; the bytes are kept (to be written back as they
  // were) only once the picture has read well.
  std::string Copy;
  std::string_view Data;
  if (!klv::classlib::ReadRestOf(Stream, Copy, Data)) throw EInvalidGraphic(SInvalidImageSize);
  // Decoded straight into the pixels of a new image, which replaces ours only on success.
  klv::classlib::TBitmapImageWriter Writer;
  std::vector<JSAMPLE> Row;
  int32_t W = 0, H = 0;
  const TPixelTarget Target = [&Writer](int32_t AW, int32_t AH) { return Writer.Start(AW, AH); };
  const int R = Decode(Data, W, H, Target, Row);
  if (R == -1) throw EInvalidGraphic(SInvalidImageSize);
  if (R != 0) throw EJPEG(SJPEGError, {R});
  std::string Kept = Copy.empty() ? std::string(Data) : std::move(Copy);
  auto New = std::make_unique<TBitmap>();
  New->SetPixelFormat(pf24bit);
  Writer.Commit(New.get());
  FBitmap = std::move(New);
  FData = std::move(Kept);
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  if (!FData.empty()) Stream->WriteBuffer(FData.data(), static_cast<int32_t>(FData.size()));
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) { FBitmap->Draw(ACanvas, Rect); }
