// Image lists: storage behind HIMAGELIST handles and the ImageList_* calls. Images are
// 32-bit pixels with a mask and, for lists made with ILC_COLOR32, an alpha channel;
// overlay images (ImageList_SetOverlayImage) are drawn over an image by the overlay
// bits of the drawing style.
#include "platform/ImageListStore.h"

#include "platform/win32.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {
// A COLORREF is 0x00BBGGRR, the pixels here are 0x00RRGGBB, so red and blue trade places: 0x112233
// becomes 0x332211. The top byte is dropped.
constexpr uint32_t RGBToPixel(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
}  // namespace

namespace klv::platform::imagelist {

// Guards the set returned by Lists(). As a local static it is built on first use, so a list can be
// created while other static objects are still being constructed.
std::mutex& ListsMutex() {
  static std::mutex M;
  return M;
}
// The lists that exist now. A handle is the ImgList pointer itself, and being in this set is what
// makes it valid. Hold ListsMutex() while using the set.
std::set<ImgList*>& Lists() {
  static std::set<ImgList*> S;
  return S;
}

// The pointer made from the handle is only looked up, not followed, so a null, foreign or already
// destroyed handle gives nullptr. The lock ends with this function.
ImgList* Get(HIMAGELIST H) {
  std::lock_guard<std::mutex> L(ListsMutex());
  auto* P = reinterpret_cast<ImgList*>(H);
  return Lists().count(P) ? P : nullptr;
}

// The pixels of a bitmap handle, top-down; false when it is no bitmap.
bool ReadBitmap(HBITMAP B, int& W, int& H, std::vector<uint32_t>& Px) {
  BITMAP BM{};
  if (!B || !GetObject(B, sizeof(BM), &BM) || BM.bmWidth <= 0 || BM.bmHeight <= 0) return false;
  W = BM.bmWidth;
  H = BM.bmHeight;
  Px.assign(static_cast<size_t>(W) * H, 0);
  BITMAPINFO BI{};
  // The negative height asks for rows from the top down, so that row y starts at y * W in Px.
  BI.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC DC = CreateCompatibleDC(nullptr);
  const int Lines = GetDIBits(DC, B, 0, static_cast<UINT>(H), Px.data(), &BI, DIB_RGB_COLORS);
  DeleteDC(DC);
  // Clears the unused top byte. The colour key and the white test of the mask compare whole values
  // and would fail if anything were left in it.
  for (uint32_t& P : Px) P &= 0xFFFFFF;
  return Lines > 0;
}

// Cuts a strip into entries of the list's size. MaskOf(x, y) says whether a strip
// pixel is transparent.
template <class MaskFn>
std::vector<Entry> Cut(const ImgList& L, int SW, int SH, const std::vector<uint32_t>& Px, MaskFn MaskOf) {
  // A partial entry at the end of a strip is dropped: 40 pixels at a width of 16 give 2 entries. A
  // strip narrower than one entry still gives one.
  const int N = std::max(1, SW / L.W);
  std::vector<Entry> Out(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    Entry& E = Out[static_cast<size_t>(i)];
    E.Px.assign(static_cast<size_t>(L.W) * L.H, 0);
    // In a masked list, the parts of an entry that the strip does not cover stay transparent; in
    // an unmasked list they stay black.
    E.Mask.assign(E.Px.size(), L.Masked() ? 1 : 0);
    for (int y = 0; y < std::min(L.H, SH); ++y)
      for (int x = 0; x < L.W && i * L.W + x < SW; ++x) {
        const int sx = i * L.W + x;
        const size_t d = static_cast<size_t>(y) * L.W + x;
        // An unmasked list does not call MaskOf at all, so a mask or colour key given for it has
        // no effect.
        const bool T = L.Masked() && MaskOf(sx, y);
        E.Mask[d] = T;
        E.Px[d] = T ? 0 : Px[static_cast<size_t>(y) * SW + sx];
      }
  }
  return Out;
}

// White mask pixels are transparent, other values opaque. Image pixels beyond the edge of a
// smaller mask are opaque, and so is the whole image when the mask is null or unreadable. Ok turns
// false only when the image itself cannot be read.
std::vector<Entry> FromBitmaps(const ImgList& L, HBITMAP Image, HBITMAP Mask, bool& Ok) {
  int W, H, MW = 0, MH = 0;
  std::vector<uint32_t> Px, MPx;
  Ok = ReadBitmap(Image, W, H, Px);
  if (!Ok) return {};
  const bool HaveMask = Mask && ReadBitmap(Mask, MW, MH, MPx);
  return Cut(L, W, H, Px, [&](int x, int y) {
    return HaveMask && x < MW && y < MH && MPx[static_cast<size_t>(y) * MW + x] == 0xFFFFFF;
  });
}

// A 32-bit top-down DIB selected into its own memory context.
struct TempDib {
  HDC DC = nullptr;
  HBITMAP Bmp = nullptr;
  // The bitmap the context had at first; the destructor selects it again before deleting anything.
  HGDIOBJ Old = nullptr;
  // Memory that belongs to Bmp and ends with it. Null when the section could not be created, so
  // callers check it before drawing.
  uint32_t* Bits = nullptr;
  TempDib(int W, int H) {
    BITMAPINFO BI{};
    BI.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* B = nullptr;
    Bmp = CreateDIBSection(nullptr, &BI, DIB_RGB_COLORS, &B, nullptr, 0);
    Bits = static_cast<uint32_t*>(B);
    DC = CreateCompatibleDC(nullptr);
    Old = SelectObject(DC, Bmp);
  }
  // The order matters: GDI does not delete a bitmap that is still selected into a context, so Bmp
  // is taken out first and deleted last.
  ~TempDib() {
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(Bmp);
  }
  // A copy would delete the same context and bitmap a second time.
  TempDib(const TempDib&) = delete;
  TempDib& operator=(const TempDib&) = delete;
};

// Puts W x H pixels at X, Y of DC: where Transparent[i] is set the destination stays.
void Put(HDC DC, int X, int Y, int W, int H, const std::vector<uint32_t>& Px, const std::vector<uint8_t>* Transparent) {
  // Px, and Transparent if given, must hold exactly W * H entries, since they fill bitmaps of that
  // size. A null Transparent overwrites the whole rectangle. When a temporary bitmap cannot be
  // made, nothing is drawn.
  TempDib Img(W, H);
  if (!Img.Bits) return;
  if (!Transparent) {
    std::copy(Px.begin(), Px.end(), Img.Bits);
    BitBlt(DC, X, Y, W, H, Img.DC, 0, 0, SRCCOPY);
    return;
  }
  TempDib Mask(W, H);
  if (!Mask.Bits) return;
  for (size_t i = 0; i < Px.size(); ++i) {
    const bool T = (*Transparent)[i] != 0;
    Mask.Bits[i] = T ? 0xFFFFFF : 0;
    Img.Bits[i] = T ? 0 : Px[i];
  }
  // Keep the destination under the white mask pixels, clear it under the black ones,
  // then add the image, which is black where it is transparent.
  BitBlt(DC, X, Y, W, H, Mask.DC, 0, 0, SRCAND);
  BitBlt(DC, X, Y, W, H, Img.DC, 0, 0, SRCPAINT);
}

// Blends W x H pixels with their alpha over the destination.
void PutAlpha(HDC DC, int X, int Y, int W, int H, const std::vector<uint32_t>& Px, const std::vector<uint8_t>& Alpha) {
  // The destination is copied out first because blending needs its colours; the result then
  // replaces the rectangle in one step.
  TempDib Back(W, H);
  if (!Back.Bits) return;
  BitBlt(Back.DC, 0, 0, W, H, DC, X, Y, SRCCOPY);
  for (size_t i = 0; i < Px.size(); ++i) {
    const uint32_t A = Alpha[i], S = Px[i], D = Back.Bits[i];
    uint32_t R = 0;
    for (int Shift = 0; Shift <= 16; Shift += 8) {
      const uint32_t Sc = (S >> Shift) & 0xFF, Dc = (D >> Shift) & 0xFF;
      // Colours are not premultiplied; the alpha is applied here. Adding 127 rounds to nearest:
      // source 200 over 100 with alpha 128 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0 gives
      // exactly the destination and 255 exactly the source.
      R |= ((Sc * A + Dc * (255 - A) + 127) / 255) << Shift;
    }
    Back.Bits[i] = R;
  }
  BitBlt(DC, X, Y, W, H, Back.DC, 0, 0, SRCCOPY);
}

}  // namespace klv::platform::imagelist

using namespace klv::platform::imagelist;

// The limit of 32767 a side keeps cx * cy within an int. The two unnamed counts are ignored, as
// the image vector grows by itself.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0 || cx > 32767 || cy > 32767) return nullptr;
  auto* L = new ImgList;
  L->W = cx;
  L->H = cy;
  L->Flags = flags;
  std::lock_guard<std::mutex> G(ListsMutex());
  Lists().insert(L);
  return reinterpret_cast<HIMAGELIST>(L);
}

// Whether the erase found the pointer decides whether it is deleted, all under one lock. A second
// call with the same handle returns FALSE and frees nothing.
BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard<std::mutex> G(ListsMutex());
  auto* P = reinterpret_cast<ImgList*>(list);
  if (!Lists().erase(P)) return FALSE;
  delete P;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  ImgList* L = Get(list);
  return L ? static_cast<int>(L->Images.size()) : 0;
}

// Shrinking drops images from the end; growing adds blank ones, transparent in a masked list and
// black in an unmasked one.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  ImgList* L = Get(list);
  if (!L) return FALSE;
  Entry Blank;
  Blank.Px.assign(static_cast<size_t>(L->W) * L->H, 0);
  Blank.Mask.assign(Blank.Px.size(), L->Masked() ? 1 : 0);
  L->Images.resize(count, Blank);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  ImgList* L = Get(list);
  if (!L || !cx || !cy) return FALSE;
  *cx = L->W;
  *cy = L->H;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
  ImgList* L = Get(list);
  if (!L || cx <= 0 || cy <= 0) return FALSE;
  L->W = cx;
  L->H = cy;
  // Stored pixels are laid out for the old size, and drawing computes positions from the new
  // width, so the images cannot be kept.
  L->Images.clear();
  return TRUE;
}

// Returns the previous colour. CLR_NONE is the answer for a bad handle, but also for a list that
// had no background colour.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  ImgList* L = Get(list);
  if (!L) return CLR_NONE;
  const COLORREF Old = L->Bk;
  L->Bk = color;
  return Old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  ImgList* L = Get(list);
  return L ? L->Bk : CLR_NONE;
}

// A strip can add several images at once; the result is the index of the first, and the others
// follow it in order.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  ImgList* L = Get(list);
  if (!L) return -1;
  bool Ok;
  std::vector<Entry> New = FromBitmaps(*L, image, mask, Ok);
  if (!Ok) return -1;
  const int First = static_cast<int>(L->Images.size());
  for (Entry& E : New) L->Images.push_back(std::move(E));
  return First;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  ImgList* L = Get(list);
  if (!L) return -1;
  int W, H;
  std::vector<uint32_t> Px;
  if (!ReadBitmap(image, W, H, Px)) return -1;
  // The key is converted to the layout of Px once, so that the test for each pixel is a plain
  // comparison.
  const uint32_t Key = RGBToPixel(mask);
  std::vector<Entry> New = Cut(*L, W, H, Px, [&](int x, int y) { return Px[static_cast<size_t>(y) * W + x] == Key; });
  const int First = static_cast<int>(L->Images.size());
  for (Entry& E : New) L->Images.push_back(std::move(E));
  return First;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  ImgList* L = Get(list);
  if (!L || index < 0 || index >= static_cast<int>(L->Images.size())) return FALSE;
  bool Ok;
  // The new entry is built before the old one is touched, so a bitmap that cannot be read leaves
  // the list unchanged. Of a wider strip only the first entry is used.
  std::vector<Entry> New = FromBitmaps(*L, image, mask, Ok);
  if (!Ok || New.empty()) return FALSE;
  L->Images[static_cast<size_t>(index)] = std::move(New[0]);
  return TRUE;
}

// Index -1 removes all images. Otherwise the images after the removed one move down by one, so
// indexes held by callers change their meaning.
BOOL ImageList_Remove(HIMAGELIST list, int index) {
  ImgList* L = Get(list);
  if (!L) return FALSE;
  if (index == -1) {
    L->Images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(L->Images.size())) return FALSE;
  L->Images.erase(L->Images.begin() + index);
  return TRUE;
}

// Works only within one list: different handles for dst and src return FALSE. Without ILCF_SWAP
// the source image stays and the target is overwritten.
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags) {
  ImgList* D = Get(dst);
  ImgList* S = Get(src);
  if (!D || !S || D != S || iDst < 0 || iSrc < 0 || iDst >= static_cast<int>(D->Images.size()) ||
      iSrc >= static_cast<int>(S->Images.size()))
    return FALSE;
  constexpr UINT ILCF_SWAP = 1;
  if (flags & ILCF_SWAP)
    std::swap(D->Images[static_cast<size_t>(iDst)], D->Images[static_cast<size_t>(iSrc)]);
  else
    D->Images[static_cast<size_t>(iDst)] = S->Images[static_cast<size_t>(iSrc)];
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

// Works in stages: cut out the visible part, answer ILD_MASK at once, tint for the blend styles,
// paint by alpha, mask or plain copy, and draw the overlay last so that it lies on top.
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  ImgList* L = Get(list);
  if (!L || !dc || index < 0 || index >= static_cast<int>(L->Images.size())) return FALSE;
  const Entry& E = L->Images[static_cast<size_t>(index)];
  // A size of 0, or one not smaller than the image, means the full size: for 16-pixel images dx =
  // 10 draws 10 columns, while 0 and 20 both draw 16.
  const int W = (dx > 0 && dx < L->W) ? dx : L->W;
  const int H = (dy > 0 && dy < L->H) ? dy : L->H;
  const bool HasAlpha = !E.Alpha.empty();
  // The visible part of the image, with its mask.
  std::vector<uint32_t> Px(static_cast<size_t>(W) * H);
  std::vector<uint8_t> Mask(Px.size()), Alpha(HasAlpha ? Px.size() : 0);
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      // The stored image has rows of L->W pixels, the cut-out rows of W, so the two positions need
      // different strides.
      const size_t From = static_cast<size_t>(r) * L->W + c, To = static_cast<size_t>(r) * W + c;
      Px[To] = E.Px[From];
      // An image with alpha uses its mask even in a list without ILC_MASK, because
      // ImageListPutPixels fills in both.
      Mask[To] = (L->Masked() || HasAlpha) && E.Mask[From];
      if (HasAlpha) Alpha[To] = Mask[To] ? 0 : E.Alpha[From];
    }
  if (style & ILD_MASK) {
    std::vector<uint32_t> M(Px.size());
    for (size_t i = 0; i < M.size(); ++i) M[i] = Mask[i] ? 0xFFFFFF : 0;
    Put(dc, x, y, W, H, M, nullptr);
    return TRUE;
  }
  if (style & (ILD_BLEND25 | ILD_BLEND50)) {
    const COLORREF F = (fg == CLR_DEFAULT || fg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    const uint32_t FP = RGBToPixel(F);
    const int Part = (style & ILD_BLEND50) ? 2 : 4;  // the colour's share: 1/2 or 1/4
    for (uint32_t& P : Px) {
      uint32_t R = 0;
      for (int Shift = 0; Shift <= 16; Shift += 8) {
        const uint32_t A = (P >> Shift) & 0xFF, B = (FP >> Shift) & 0xFF;
        // With parts of 4, 100 tinted by 200 gives (300 + 200) / 4 = 125; with parts of 2 it gives
        // 150. Transparent pixels are tinted too, but the mask or their zero alpha keeps that out
        // of the picture.
        R |= ((A * (Part - 1) + B) / Part) << Shift;
      }
      P = R;
    }
  }
  const COLORREF Back = bk == CLR_DEFAULT ? L->Bk : bk;
  if (HasAlpha) {
    // The background has to be painted before PutAlpha, which blends with whatever is on the
    // destination at that moment.
    if (!(style & ILD_TRANSPARENT) && Back != CLR_NONE) {
      HBRUSH B = CreateSolidBrush(Back);
      RECT R{x, y, x + W, y + H};
      FillRect(dc, &R, B);
      DeleteObject(B);
    }
    PutAlpha(dc, x, y, W, H, Px, Alpha);
  } else if (!L->Masked()) {
    Put(dc, x, y, W, H, Px, nullptr);
  } else if ((style & ILD_TRANSPARENT) || Back == CLR_NONE) {
    Put(dc, x, y, W, H, Px, &Mask);
  } else {
    // With a background colour no masking is needed on the device: transparent pixels take that
    // colour and the rectangle is copied whole.
    const uint32_t BP = RGBToPixel(Back);
    for (size_t i = 0; i < Px.size(); ++i)
      if (Mask[i]) Px[i] = BP;
    Put(dc, x, y, W, H, Px, nullptr);
  }
  // The overlay number sits in bits 8 to 11 of the style: 0x100 means overlay 1, and 0 means none.
  const UINT Overlay = (style & ILD_OVERLAYMASK) >> 8;
  if (Overlay >= 1 && Overlay <= 15) {
    const int O = L->Overlays[Overlay];
    // The stored index is checked at each draw because images may have been removed since it was
    // set. The nested call passes no overlay bits, so it cannot nest further.
    if (O >= 0 && O < static_cast<int>(L->Images.size()) && O != index)
      ImageList_DrawEx(list, O, dc, x, y, dx, dy, CLR_NONE, fg,
                       ILD_TRANSPARENT | (style & (ILD_BLEND25 | ILD_BLEND50)));
  }
  return TRUE;
}

// An image of -1 is accepted and empties the slot, since drawing skips negative indexes.
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay) {
  ImgList* L = Get(list);
  if (!L || overlay < 1 || overlay > 15 || image < -1 || image >= static_cast<int>(L->Images.size())) return FALSE;
  L->Overlays[overlay] = image;
  return TRUE;
}

// Index -1 appends and any other valid index replaces; the result is the index used, or -1 on
// failure. Argb must hold Width * Height pixels, with alpha in the top byte.
int klv::platform::ImageListPutPixels(HIMAGELIST List, int Index, int Width, int Height, const uint32_t* Argb) {
  ImgList* L = Get(List);
  if (!L || !Argb || Width <= 0 || Height <= 0 || Index < -1 || Index >= static_cast<int>(L->Images.size())) return -1;
  Entry E;
  const size_t N = static_cast<size_t>(L->W) * L->H;
  E.Px.resize(N);
  E.Mask.resize(N);
  E.Alpha.resize(N);
  // Every target pixel takes one source pixel: from a 32-pixel source to a 16-pixel image, row 3
  // reads row 3 * 32 / 16 = 6. As r is below L->H, the source row stays below Height.
  for (int r = 0; r < L->H; ++r)
    for (int c = 0; c < L->W; ++c) {
      // Nearest pixel of the source, for icons of another size.
      const uint32_t P = Argb[static_cast<size_t>(r * Height / L->H) * Width + static_cast<size_t>(c * Width / L->W)];
      const size_t i = static_cast<size_t>(r) * L->W + c;
      E.Alpha[i] = static_cast<uint8_t>(P >> 24);
      // Only fully transparent pixels are masked; partly transparent ones are left to the alpha
      // blend.
      E.Mask[i] = E.Alpha[i] == 0;
      E.Px[i] = P & 0xFFFFFF;
    }
  if (Index < 0) {
    L->Images.push_back(std::move(E));
    return static_cast<int>(L->Images.size()) - 1;
  }
  L->Images[static_cast<size_t>(Index)] = std::move(E);
  return Index;
}
