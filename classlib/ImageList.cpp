// Image lists: storage behind HIMAGELIST handles, the ImageList_* calls and the
// image-list component.
#include "classlib/ImageList.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

KLV_CLASS_IMPL(TCustomImageList)
KLV_CLASS_IMPL(TImageList)
KLV_CLASS_IMPL(TChangeLink)

using klv::classlib::PixelToRGB;
using klv::classlib::RGBToPixel;

namespace {

struct Entry {
  std::vector<uint32_t> Px;   // 0x00RRGGBB, top-down
  std::vector<uint8_t> Mask;  // 1 = transparent
};

struct ImgList {
  int W = 16;
  int H = 16;
  UINT Flags = ILC_MASK;
  COLORREF Bk = CLR_NONE;
  std::vector<Entry> Images;
  bool Masked() const { return (Flags & ILC_MASK) != 0; }
};

std::mutex& ListsMutex() {
  static std::mutex M;
  return M;
}
std::set<ImgList*>& Lists() {
  static std::set<ImgList*> S;
  return S;
}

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
  BI.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC DC = CreateCompatibleDC(nullptr);
  const int Lines = GetDIBits(DC, B, 0, static_cast<UINT>(H), Px.data(), &BI, DIB_RGB_COLORS);
  DeleteDC(DC);
  for (uint32_t& P : Px) P &= 0xFFFFFF;
  return Lines > 0;
}

// Cuts a strip into entries of the list's size. MaskOf(x, y) says whether a strip
// pixel is transparent.
template <class MaskFn>
std::vector<Entry> Cut(const ImgList& L, int SW, int SH, const std::vector<uint32_t>& Px, MaskFn MaskOf) {
  const int N = std::max(1, SW / L.W);
  std::vector<Entry> Out(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    Entry& E = Out[static_cast<size_t>(i)];
    E.Px.assign(static_cast<size_t>(L.W) * L.H, 0);
    E.Mask.assign(E.Px.size(), L.Masked() ? 1 : 0);
    for (int y = 0; y < std::min(L.H, SH); ++y)
      for (int x = 0; x < L.W && i * L.W + x < SW; ++x) {
        const int sx = i * L.W + x;
        const size_t d = static_cast<size_t>(y) * L.W + x;
        const bool T = L.Masked() && MaskOf(sx, y);
        E.Mask[d] = T;
        E.Px[d] = T ? 0 : Px[static_cast<size_t>(y) * SW + sx];
      }
  }
  return Out;
}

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
  HGDIOBJ Old = nullptr;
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
  ~TempDib() {
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(Bmp);
  }
  TempDib(const TempDib&) = delete;
  TempDib& operator=(const TempDib&) = delete;
};

// Puts W x H pixels at X, Y of DC: where Transparent[i] is set the destination stays.
void Put(HDC DC, int X, int Y, int W, int H, const std::vector<uint32_t>& Px, const std::vector<uint8_t>* Transparent) {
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

}  // namespace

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
  L->Images.clear();
  return TRUE;
}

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
  std::vector<Entry> New = FromBitmaps(*L, image, mask, Ok);
  if (!Ok || New.empty()) return FALSE;
  L->Images[static_cast<size_t>(index)] = std::move(New[0]);
  return TRUE;
}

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

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  ImgList* L = Get(list);
  if (!L || !dc || index < 0 || index >= static_cast<int>(L->Images.size())) return FALSE;
  const Entry& E = L->Images[static_cast<size_t>(index)];
  const int W = (dx > 0 && dx < L->W) ? dx : L->W;
  const int H = (dy > 0 && dy < L->H) ? dy : L->H;
  // The visible part of the image, with its mask.
  std::vector<uint32_t> Px(static_cast<size_t>(W) * H);
  std::vector<uint8_t> Mask(Px.size());
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      Px[static_cast<size_t>(r) * W + c] = E.Px[static_cast<size_t>(r) * L->W + c];
      Mask[static_cast<size_t>(r) * W + c] = L->Masked() && E.Mask[static_cast<size_t>(r) * L->W + c];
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
        R |= ((A * (Part - 1) + B) / Part) << Shift;
      }
      P = R;
    }
  }
  const COLORREF Back = bk == CLR_DEFAULT ? L->Bk : bk;
  if (!L->Masked()) {
    Put(dc, x, y, W, H, Px, nullptr);
  } else if ((style & ILD_TRANSPARENT) || Back == CLR_NONE) {
    Put(dc, x, y, W, H, Px, &Mask);
  } else {
    const uint32_t BP = RGBToPixel(Back);
    for (size_t i = 0; i < Px.size(); ++i)
      if (Mask[i]) Px[i] = BP;
    Put(dc, x, y, W, H, Px, nullptr);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// TCustomImageList.
TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) { Recreate(); }

TCustomImageList::TCustomImageList(int32_t AWidth, int32_t AHeight) : TComponent(nullptr) {
  FWidth = std::max(1, AWidth);
  FHeight = std::max(1, AHeight);
  Recreate();
}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* Link : FClients) Link->SetSender(nullptr);
  FClients.clear();
  if (FHandle) ImageList_Destroy(FHandle);
}

TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (FSender) OnChange(FSender);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value || std::find(FClients.begin(), FClients.end(), Value) != FClients.end()) return;
  if (Value->GetSender() && Value->GetSender() != this) Value->GetSender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  if (It == FClients.end()) return;
  FClients.erase(It);
  Value->SetSender(nullptr);
}

void TCustomImageList::Recreate() {
  if (FHandle) ImageList_Destroy(FHandle);
  FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR32 | (FMasked ? ILC_MASK : 0), FAllocBy, FAllocBy);
  ImageList_SetBkColor(FHandle, FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor));
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  FChanged = false;
  OnChange(this);
  // A listener may unregister itself (or another) while it is told: walk a copy and
  // skip the ones that left meanwhile.
  const std::vector<TChangeLink*> Clients = FClients;
  for (TChangeLink* Link : Clients)
    if (std::find(FClients.begin(), FClients.end(), Link) != FClients.end()) Link->Change();
}

void TCustomImageList::BeginUpdate() { ++FUpdateCount; }

void TCustomImageList::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TCustomImageList*>(Source)) {
    if (S == this) return;
    FWidth = S->FWidth;
    FHeight = S->FHeight;
    FMasked = S->FMasked;
    FBkColor = S->FBkColor;
    FBlendColor = S->FBlendColor;
    FDrawingStyle = S->FDrawingStyle;
    FImageType = S->FImageType;
    FAllocBy = S->FAllocBy;
    Recreate();
    ImgList* D = Get(FHandle);
    ImgList* Src = Get(S->FHandle);
    if (D && Src) D->Images = Src->Images;
    Change();
    return;
  }
  TComponent::Assign(Source);
}

void TCustomImageList::SetWidth(int32_t Value) {
  if (Value == FWidth || Value <= 0) return;
  FWidth = Value;
  Recreate();
  Change();
}

void TCustomImageList::SetHeight(int32_t Value) {
  if (Value == FHeight || Value <= 0) return;
  FHeight = Value;
  Recreate();
  Change();
}

int32_t TCustomImageList::GetCount() const { return ImageList_GetImageCount(FHandle); }

void TCustomImageList::SetBkColor(TColor Value) {
  FBkColor = Value;
  ImageList_SetBkColor(FHandle, Value == clNone ? CLR_NONE : ColorToRGB(Value));
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
  if (Value == FDrawingStyle) return;
  FDrawingStyle = Value;
  Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
  if (Value == FImageType) return;
  FImageType = Value;
  Change();
}

void TCustomImageList::SetMasked(bool Value) {
  if (Value == FMasked) return;
  // The images stay; only how they are drawn changes.
  FMasked = Value;
  if (ImgList* L = Get(FHandle)) L->Flags = (L->Flags & ~ILC_MASK) | (Value ? ILC_MASK : 0);
  Change();
}

void TCustomImageList::CheckIndex(int32_t Index, bool AllowEnd) const {
  const int32_t N = GetCount();
  if (Index < 0 || Index > N || (Index == N && !AllowEnd)) throw EInvalidOperation(SImageIndexError);
}

int32_t TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->GetEmpty()) return -1;
  const int32_t R = ImageList_Add(FHandle, Image->GetHandle(), Mask && !Mask->GetEmpty() ? Mask->GetHandle() : nullptr);
  if (R >= 0) Change();
  return R;
}

int32_t TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->GetEmpty()) return -1;
  int32_t R;
  if (!FMasked || MaskColor == clNone)
    R = ImageList_Add(FHandle, Image->GetHandle(), nullptr);
  else
    R = ImageList_AddMasked(FHandle, Image->GetHandle(), ColorToRGB(MaskColor));
  if (R >= 0) Change();
  return R;
}

int32_t TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->GetEmpty()) return -1;
  // Drawn onto a bitmap of the list's size whose background becomes the mask.
  TBitmap B;
  B.SetSize(FWidth, FHeight);
  constexpr TColor Key = 0x00FE00FE;
  B.GetCanvas()->GetBrush()->SetColor(Key);
  B.GetCanvas()->FillRect(Rect(0, 0, FWidth, FHeight));
  B.GetCanvas()->StretchDraw(Rect(0, 0, FWidth, FHeight), Image);
  return AddMasked(&B, Key);
}

void TCustomImageList::Insert(int32_t Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index, true);
  const int32_t Before = GetCount();
  BeginUpdate();
  const int32_t First = Add(Image, Mask);
  if (First >= 0) {
    const int32_t Added = GetCount() - Before;
    ImgList* L = Get(FHandle);
    std::rotate(L->Images.begin() + Index, L->Images.begin() + First, L->Images.begin() + First + Added);
  }
  EndUpdate();
}

void TCustomImageList::InsertMasked(int32_t Index, TBitmap* Image, TColor MaskColor) {
  CheckIndex(Index, true);
  const int32_t Before = GetCount();
  BeginUpdate();
  const int32_t First = AddMasked(Image, MaskColor);
  if (First >= 0) {
    const int32_t Added = GetCount() - Before;
    ImgList* L = Get(FHandle);
    std::rotate(L->Images.begin() + Index, L->Images.begin() + First, L->Images.begin() + First + Added);
  }
  EndUpdate();
}

void TCustomImageList::Replace(int32_t Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  if (!Image ||
      !ImageList_Replace(FHandle, Index, Image->GetHandle(), Mask && !Mask->GetEmpty() ? Mask->GetHandle() : nullptr))
    throw EInvalidOperation(SReplaceImage);
  Change();
}

void TCustomImageList::ReplaceMasked(int32_t Index, TBitmap* NewImage, TColor MaskColor) {
  CheckIndex(Index);
  if (!NewImage || NewImage->GetEmpty()) throw EInvalidOperation(SReplaceImage);
  ImgList* L = Get(FHandle);
  const int32_t At = ImageList_AddMasked(FHandle, NewImage->GetHandle(), ColorToRGB(MaskColor));
  if (At < 0) throw EInvalidOperation(SReplaceImage);
  L->Images[static_cast<size_t>(Index)] = std::move(L->Images[static_cast<size_t>(At)]);
  L->Images.resize(static_cast<size_t>(At));
  Change();
}

void TCustomImageList::Delete(int32_t Index) {
  CheckIndex(Index);
  ImageList_Remove(FHandle, Index);
  Change();
}

void TCustomImageList::Move(int32_t CurIndex, int32_t NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  ImgList* L = Get(FHandle);
  Entry E = std::move(L->Images[static_cast<size_t>(CurIndex)]);
  L->Images.erase(L->Images.begin() + CurIndex);
  L->Images.insert(L->Images.begin() + NewIndex, std::move(E));
  Change();
}

void TCustomImageList::Clear() {
  ImageList_Remove(FHandle, -1);
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  ImgList* L = Get(FHandle);
  if (!Canvas || !L || Index < 0 || Index >= static_cast<int32_t>(L->Images.size())) return;
  HDC DC = Canvas->GetHandle();
  if (Enabled) {
    static constexpr UINT kStyles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    UINT Style = kStyles[ADrawingStyle];
    if (AImageType == itMask) Style |= ILD_MASK;
    auto Ref = [](TColor C) -> COLORREF {
      return C == clNone ? CLR_NONE : C == clDefault ? CLR_DEFAULT : ColorToRGB(C);
    };
    ImageList_DrawEx(FHandle, Index, DC, X, Y, 0, 0, Ref(FBkColor), Ref(FBlendColor), Style);
    return;
  }
  // Disabled: the image's dark opaque pixels form the shape, drawn in the highlight
  // colour one pixel down and right, then in the shadow colour.
  const Entry& E = L->Images[static_cast<size_t>(Index)];
  std::vector<uint8_t> NotInk(E.Px.size());
  for (size_t i = 0; i < E.Px.size(); ++i) {
    const uint32_t P = E.Px[i];
    const uint32_t Luma = (((P >> 16) & 0xFF) * 30 + ((P >> 8) & 0xFF) * 59 + (P & 0xFF) * 11) / 100;
    NotInk[i] = (L->Masked() && E.Mask[i]) || Luma >= 0xC0;
  }
  std::vector<uint32_t> Hi(E.Px.size(), RGBToPixel(GetSysColor(COLOR_BTNHIGHLIGHT)));
  std::vector<uint32_t> Sh(E.Px.size(), RGBToPixel(GetSysColor(COLOR_BTNSHADOW)));
  Put(DC, X + 1, Y + 1, L->W, L->H, Hi, &NotInk);
  Put(DC, X, Y, L->W, L->H, Sh, &NotInk);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int32_t X, int32_t Y, int32_t ImageIndex, int32_t Overlay,
                                   bool Enabled) {
  Draw(Canvas, X, Y, ImageIndex, Enabled);
  Draw(Canvas, X, Y, Overlay, FDrawingStyle == dsNormal ? dsTransparent : FDrawingStyle, FImageType, Enabled);
}

bool TCustomImageList::GetBitmap(int32_t Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= GetCount()) return false;
  Image->SetSize(FWidth, FHeight);
  return ImageList_Draw(FHandle, Index, Image->GetCanvas()->GetHandle(), 0, 0, ILD_NORMAL) != FALSE;
}

bool TCustomImageList::GetMask(int32_t Index, TBitmap* Mask) {
  if (!Mask || Index < 0 || Index >= GetCount()) return false;
  Mask->SetSize(FWidth, FHeight);
  return ImageList_Draw(FHandle, Index, Mask->GetCanvas()->GetHandle(), 0, 0, ILD_MASK) != FALSE;
}

void TCustomImageList::GetIcon(int32_t Index, TIcon* Image) {
  ImgList* L = Get(FHandle);
  if (!Image || !L || Index < 0 || Index >= static_cast<int32_t>(L->Images.size())) return;
  const Entry& E = L->Images[static_cast<size_t>(Index)];
  TBitmap Px;
  klv::classlib::SetBitmapPixels(&Px, L->W, L->H, E.Px.data());
  ICONINFO II{TRUE, 0, 0, nullptr, Px.GetHandle()};
  const size_t RowBytes = ((static_cast<size_t>(L->W) + 15) / 16) * 2;
  std::vector<uint8_t> Bits(RowBytes * static_cast<size_t>(L->H), 0);
  for (int y = 0; y < L->H; ++y)
    for (int x = 0; x < L->W; ++x)
      if (L->Masked() && E.Mask[static_cast<size_t>(y) * L->W + x])
        Bits[RowBytes * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  II.hbmMask = CreateBitmap(L->W, L->H, 1, 1, Bits.data());
  HICON H = CreateIconIndirect(&II);
  DeleteObject(II.hbmMask);
  Image->SetHandle(H);
}
