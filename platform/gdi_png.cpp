// PNG output of surfaces, bitmaps and DC areas (8-bit RGB), and a reader for tests.
#include <png.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/NativeFiles.h"
#include "platform/gdi_internal.h"

namespace klv::platform {

namespace {

void SetError(std::string* error, const std::string& msg) {
  if (error) *error = msg;
}

// The libpng part alone, so its longjmp error path touches no caller state.
bool EncodeRows(FILE* fp, const Surface& s) {
  // With no error handlers given, libpng reports a failure by jumping to the setjmp point below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Allocated before setjmp, so that a jump back does not skip its destructor. The one buffer,
  // three bytes per pixel, serves every row.
  std::vector<png_byte> row(static_cast<size_t>(s.Width()) * 3);
  // The first pass returns 0 and goes on; a libpng error in any later call comes back here with a
  // nonzero value. Nothing that needs a destructor may be created between here and the last png
  // call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.Width()), static_cast<png_uint_32>(s.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.Height(); ++y) {
    const uint32_t* in = s.Row(y);
    for (int x = 0; x < s.Width(); ++x) {
      // The pixel's top byte is dropped: 0x00102030 is written as the bytes 10, 20, 30 in hex.
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(in[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(in[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(in[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const Surface& s, const std::string& path, std::string* error) {
  // Checked before the file is created, and before EncodeRows casts the sizes to unsigned.
  if (s.Width() <= 0 || s.Height() <= 0) {
    SetError(error, "empty image");
    return false;
  }
  // Written beside the target and renamed over it once complete, so a failed
  // write never leaves a truncated file behind.
  klv::platform::ReplacementFile file(path, klv::platform::ModeForNewFile());
  if (!file.Opened()) {
    SetError(error, "cannot create a file beside " + path + ": " + std::strerror(errno));
    return false;
  }
  // fclose closes the descriptor its stream owns, so the stream gets a duplicate and file's own
  // descriptor stays open until Commit.
  const int fd = dup(file.Fd());
  FILE* fp = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!fp) {
    // Without a stream nothing owns the duplicate, so it is closed by hand.
    if (fd >= 0) close(fd);
    SetError(error, "cannot open temporary file");
    return false;
  }
  bool ok = EncodeRows(fp, s);
  // Closing flushes the last buffered bytes, so a full disk may show up only here. It has to come
  // before Commit, and it also runs after a failed encode to release the stream.
  if (std::fclose(fp) != 0) ok = false;
  if (!ok) {
    SetError(error, "cannot write " + path);
    return false;
  }
  if (!file.Commit()) {
    SetError(error, "cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool WritePng(HBITMAP bitmap, const std::string& path, std::string* error) {
  Surface* s = SurfaceOfBitmap(bitmap);
  if (!s) {
    SetError(error, "invalid bitmap handle");
    return false;
  }
  return WritePng(*s, path, error);
}

bool WritePng(HDC dc, const RECT& area, const std::string& path, std::string* error) {
  Surface* s = SurfaceOfDC(dc);
  gdi::DCObj* d = gdi::DCOf(dc);
  if (!s || !d) {
    SetError(error, "invalid device context");
    return false;
  }
  RECT r = area;
  // The area is relative to the DC's origin, while the pixels are addressed from the surface's
  // corner: with the origin at x = 10, a left edge of 5 becomes 15.
  OffsetRect(&r, d->origin.x, d->origin.y);
  RECT b = s->Bounds();
  // Clipping keeps the row copies below inside the surface, so the image can be smaller than the
  // area asked for: 80..120 on a surface 100 wide gives 20 columns.
  if (!IntersectRect(&r, &r, &b)) {
    SetError(error, "empty area");
    return false;
  }
  Surface part(r.right - r.left, r.bottom - r.top);
  for (int y = r.top; y < r.bottom; ++y)
    std::memcpy(part.Row(y - r.top), s->Row(y) + r.left, sizeof(uint32_t) * static_cast<size_t>(r.right - r.left));
  return WritePng(part, path, error);
}

bool ReadPng(const std::string& path, Surface* out, std::string* error, bool keepAlpha) {
  if (!out) return false;
  png_image img;
  // libpng's simplified reader needs the structure zeroed and its version set before the first
  // call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    SetError(error, std::string("cannot read ") + path + ": " + img.message);
    return false;
  }
  // The header alone gives the size, so this check comes before the pixel buffer is allocated and
  // caps it at 16384 * 16384 * 4 bytes, 1 GiB.
  if (img.width > 16384 || img.height > 16384) {
    png_image_free(&img);
    SetError(error, "image too large: " + path);
    return false;
  }
  // Set before PNG_IMAGE_SIZE, which depends on it. libpng converts whatever the file holds to
  // four bytes per pixel.
  img.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
    SetError(error, std::string("cannot decode ") + path + ": " + img.message);
    png_image_free(&img);
    return false;
  }
  // The caller's surface is touched only once decoding has succeeded, so a failed read leaves it
  // as it was.
  out->Resize(static_cast<int>(img.width), static_cast<int>(img.height));
  for (int y = 0; y < out->Height(); ++y)
    for (int x = 0; x < out->Width(); ++x) {
      const uint8_t* p = buf.data() + (static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 4;
      // The bytes 30, 20, 10, 80 in hex become 0x80102030 with keepAlpha and 0x00102030 without.
      out->At(x, y) = (keepAlpha ? uint32_t{p[3]} << 24 : 0u) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
  return true;
}

}  // namespace klv::platform
