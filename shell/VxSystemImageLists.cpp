#include "shell/VxSystemImageLists.h"

#include <algorithm>
#include <vector>

#include "classlib/Graphics.h"

KLV_CLASS_IMPL(VxSysImages)

// The component draws from its own image list; it mirrors the system list, which only
// grows (indexes are never renumbered), so the mirror copies the images it lacks when its
// size is set and whenever Sync is called. The system list hands out no pixels, so each
// image is drawn over black and over white and its alpha recovered from the two.

VxSysImages::VxSysImages(TComponent* AOwner) : TCustomImageList(AOwner) {
  SetDrawingStyle(dsTransparent);
  SetSizeKind(0);
}

VxSysImages::~VxSysImages() = default;

void VxSysImages::SetSizeKind(int32_t Kind) {
  LPITEMIDLIST Desktop = nullptr;
  SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &Desktop);
  SHFILEINFOW Info{};
  UINT Flags = SHGFI_SYSICONINDEX | SHGFI_PIDL | (Kind == 0 ? SHGFI_SMALLICON : 0);
  FSystemHandle =
      reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(Desktop), 0, &Info, sizeof Info, Flags));
  if (Desktop) CoTaskMemFree(Desktop);
  FSizeKind = Kind;
  int CX = Kind == 0 ? 16 : 32, CY = CX;
  if (FSystemHandle) ImageList_GetIconSize(FSystemHandle, &CX, &CY);
  if (CX != GetWidth() || CY != GetHeight()) {
    SetWidth(CX);
    SetHeight(CY);
  }
  Sync(true);
}

namespace {

// The pixels of one image drawn over a uniform background of the grey level Level.
std::vector<uint32_t> DrawnOver(HIMAGELIST List, int Index, int W, int H, uint8_t Level) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(W, H);
  const uint32_t Fill = 0xFF000000u | (Level << 16) | (Level << 8) | Level;
  for (int Y = 0; Y < H; ++Y) {
    uint32_t* Row = B.ScanLine(Y);
    for (int X = 0; X < W; ++X) Row[X] = Fill;
  }
  ImageList_DrawEx(List, Index, B.GetCanvas()->GetHandle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
  std::vector<uint32_t> R;
  R.reserve(size_t(W) * H);
  for (int Y = 0; Y < H; ++Y) {
    uint32_t* Row = B.ScanLine(Y);
    R.insert(R.end(), Row, Row + W);
  }
  return R;
}

// An image with its alpha, recovered from the image drawn over black and over white: a
// pixel of colour C and opacity A gives A*C over black and A*C + (1-A)*255 over white.
std::vector<uint32_t> ImagePixels(HIMAGELIST List, int Index, int W, int H) {
  std::vector<uint32_t> Black = DrawnOver(List, Index, W, H, 0), White = DrawnOver(List, Index, W, H, 255);
  std::vector<uint32_t> Argb(Black.size());
  for (size_t I = 0; I < Black.size(); ++I) {
    int Diff = 0;
    for (int Shift : {0, 8, 16})
      Diff = std::max(Diff, int((White[I] >> Shift) & 0xFF) - int((Black[I] >> Shift) & 0xFF));
    const uint32_t A = 255 - std::clamp(Diff, 0, 255);
    uint32_t Px = A << 24;
    if (A)
      for (int Shift : {0, 8, 16}) {
        const uint32_t C = (Black[I] >> Shift) & 0xFF;
        Px |= std::min<uint32_t>(255, (C * 255 + A / 2) / A) << Shift;
      }
    Argb[I] = Px;
  }
  return Argb;
}

}  // namespace

void VxSysImages::Sync(bool Reload) {
  if (!FSystemHandle) return;
  const int Want = ImageList_GetImageCount(FSystemHandle);
  if (Reload) Clear();
  const int Have = GetCount();
  if (Have >= Want) return;
  BeginUpdate();
  for (int I = Have; I < Want; ++I) {
    std::vector<uint32_t> Px = ImagePixels(FSystemHandle, I, GetWidth(), GetHeight());
    klv::platform::ImageListPutPixels(GetHandle(), -1, GetWidth(), GetHeight(), Px.data());
  }
  EndUpdate();
}

namespace {
VxSysImages* GSmall = nullptr;
VxSysImages* GLarge = nullptr;
}  // namespace

VxSysImages* SmallSysImages() {
  if (!GSmall) GSmall = new VxSysImages(nullptr);
  return GSmall;
}

VxSysImages* LargeSysImages() {
  if (!GLarge) {
    GLarge = new VxSysImages(nullptr);
    GLarge->SetSizeKind(1);
  }
  return GLarge;
}

void SyncSysImages(bool Reload) {
  if (GSmall) GSmall->Sync(Reload);
  if (GLarge) GLarge->Sync(Reload);
}

void FreeSysImages() {
  delete GSmall;
  GSmall = nullptr;
  delete GLarge;
  GLarge = nullptr;
}
