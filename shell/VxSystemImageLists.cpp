#include "shell/VxSystemImageLists.h"

#include "classlib/Graphics.h"

KLV_CLASS_IMPL(VxSysImages)

// The component draws from its own image list; it mirrors the system list, which only
// grows (indexes are never renumbered), so the mirror copies the images it lacks when
// asked for the handle's size and whenever Sync is called.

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
  FSystemHandle = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(reinterpret_cast<LPCWSTR>(Desktop), 0, &Info, sizeof Info, Flags));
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

void VxSysImages::Sync(bool Reload) {
  if (!FSystemHandle) return;
  int Have = Reload ? 0 : GetCount();
  int Want = ImageList_GetImageCount(FSystemHandle);
  if (Reload) Clear();
  if (Have >= Want) return;
  BeginUpdate();
  for (int I = Have; I < Want; ++I) {
    TBitmap Image;
    Image.SetPixelFormat(pf32bit);
    Image.SetSize(GetWidth(), GetHeight());
    for (int Y = 0; Y < GetHeight(); ++Y) {
      uint32_t* Row = Image.ScanLine(Y);
      for (int X = 0; X < GetWidth(); ++X) Row[X] = 0;
    }
    ImageList_DrawEx(FSystemHandle, I, Image.GetCanvas()->GetHandle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
    Add(&Image, nullptr);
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
