// Image lists: storage behind HIMAGELIST handles, the ImageList_* calls and the
// image-list component.
#include "classlib/ImageList.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// Wraps one native image list handle per component and keeps the component's size, mask and colour
// settings in step with it. Many edits go through ImageList_* calls on FHandle, while reordering,
// copying and disabled drawing work directly on the entries that Get finds behind the handle.
// Edits end in Change, which tells OnChange and then the registered links or, between BeginUpdate
// and EndUpdate, only records that a notification is owed. Lists and links point at each other, so
// whichever is destroyed first detaches itself from the other.
KLV_CLASS_IMPL(TCustomImageList)
KLV_CLASS_IMPL(TImageList)
KLV_CLASS_IMPL(TChangeLink)

using klv::classlib::PixelToRGB;
using klv::classlib::RGBToPixel;

using namespace klv::platform::imagelist;

// ---------------------------------------------------------------------------------------
// TCustomImageList.
TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) { Recreate(); }

// Sizes below 1 are raised to 1, so (0, -5) gives a 1x1 list, whereas the setters ignore such
// values. Recreate comes last because it reads both fields.
TCustomImageList::TCustomImageList(int32_t AWidth, int32_t AHeight) : TComponent(nullptr) {
  FWidth = std::max(1, AWidth);
  FHeight = std::max(1, AHeight);
  Recreate();
}

TCustomImageList::~TCustomImageList() {
  // The links may outlive the list. Clearing their sender keeps their destructors from calling
  // UnRegisterChanges on a list that is gone.
  for (TChangeLink* Link : FClients) Link->SetSender(nullptr);
  FClients.clear();
  if (FHandle) ImageList_Destroy(FHandle);
}

TChangeLink::~TChangeLink() {
  // Takes this pointer out of the list's FClients, which would otherwise call a freed link at its
  // next change.
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (FSender) OnChange(FSender);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value || std::find(FClients.begin(), FClients.end(), Value) != FClients.end()) return;
  // A link has one sender at a time. Without leaving the old list first, that list would keep a
  // pointer which the link's destructor no longer removes.
  if (Value->GetSender() && Value->GetSender() != this) Value->GetSender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  // A link that is not registered here keeps its sender, which may be another list.
  if (It == FClients.end()) return;
  FClients.erase(It);
  Value->SetSender(nullptr);
}

// Replaces the handle with an empty list, so the images are lost and callers must notify
// afterwards. FAllocBy is passed as both initial and growth count, and a new value set by
// SetAllocBy takes effect only here.
void TCustomImageList::Recreate() {
  if (FHandle) ImageList_Destroy(FHandle);
  FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR32 | (FMasked ? ILC_MASK : 0), FAllocBy, FAllocBy);
  // The background colour is also held behind the handle, so a new handle needs it again. clNone
  // becomes CLR_NONE instead of passing through ColorToRGB.
  ImageList_SetBkColor(FHandle, FBkColor == clNone ? CLR_NONE : ColorToRGB(FBkColor));
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  // Reset before the listeners run, so that a change a listener makes in an update of its own is
  // recorded afresh.
  FChanged = false;
  OnChange(this);
  // A listener may unregister itself (or another) while it is told: walk a copy and
  // skip the ones that left meanwhile.
  const std::vector<TChangeLink*> Clients = FClients;
  // The lookup compares pointers only, so a link freed during the walk is not touched. A link
  // registered during the walk is not in the copy and first hears of the next change.
  for (TChangeLink* Link : Clients)
    if (std::find(FClients.begin(), FClients.end(), Link) != FClients.end()) Link->Change();
}

void TCustomImageList::BeginUpdate() { ++FUpdateCount; }

void TCustomImageList::EndUpdate() {
  // Updates nest: after two BeginUpdate calls the count goes 2, 1, 0 and only the last EndUpdate
  // notifies, once, if anything changed. A surplus EndUpdate leaves the count at 0.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TCustomImageList*>(Source)) {
    // Recreate below would destroy the very images that are to be copied.
    if (S == this) return;
    FWidth = S->FWidth;
    FHeight = S->FHeight;
    FMasked = S->FMasked;
    FBkColor = S->FBkColor;
    FBlendColor = S->FBlendColor;
    FDrawingStyle = S->FDrawingStyle;
    FImageType = S->FImageType;
    FAllocBy = S->FAllocBy;
    // Needs the copied size, mask and colour settings, and must precede the image copy because it
    // leaves an empty list. OnChange, the links and the update count stay this list's own.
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
  // An unchanged width keeps the images, since only a real change reaches Recreate. Zero and
  // negative widths are ignored without an error.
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

// Has no test for an equal value, so setting the same colour again still notifies.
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
  // Changes the one flag in place and keeps the others. Recreate would set it too, but would empty
  // the list.
  if (ImgList* L = Get(FHandle)) L->Flags = (L->Flags & ~ILC_MASK) | (Value ? ILC_MASK : 0);
  Change();
}

void TCustomImageList::CheckIndex(int32_t Index, bool AllowEnd) const {
  const int32_t N = GetCount();
  // With three images, 0 to 2 pass; 3 passes only with AllowEnd, which the insert calls use to
  // append.
  if (Index < 0 || Index > N || (Index == N && !AllowEnd)) throw EInvalidOperation(SImageIndexError);
}

int32_t TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->GetEmpty()) return -1;
  // An empty mask bitmap counts as no mask. A failed add returns a negative index and notifies
  // nobody.
  const int32_t R = ImageList_Add(FHandle, Image->GetHandle(), Mask && !Mask->GetEmpty() ? Mask->GetHandle() : nullptr);
  if (R >= 0) Change();
  return R;
}

int32_t TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->GetEmpty()) return -1;
  int32_t R;
  // Without a mask to fill or a colour to look for, the bitmap is added as a plain image.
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
  // The fill must come before the icon: pixels the icon leaves untouched keep Key, which AddMasked
  // then looks for. An icon pixel of exactly that colour is masked as well.
  B.GetCanvas()->FillRect(Rect(0, 0, FWidth, FHeight));
  B.GetCanvas()->StretchDraw(Rect(0, 0, FWidth, FHeight), Image);
  return AddMasked(&B, Key);
}

void TCustomImageList::Insert(int32_t Index, TBitmap* Image, TBitmap* Mask) {
  // Checked before anything is added, so a bad index leaves the list as it was.
  CheckIndex(Index, true);
  const int32_t Before = GetCount();
  // Holds back the notification from Add, so listeners see the images only in their final order.
  BeginUpdate();
  const int32_t First = Add(Image, Mask);
  if (First >= 0) {
    const int32_t Added = GetCount() - Before;
    ImgList* L = Get(FHandle);
    // The new images were appended and are now rotated into place. Inserting B at 1 into R, G
    // gives R, G, B with First 2 and Added 1; rotating positions 1 to 2 gives R, B, G. Added may
    // exceed 1 because a wide bitmap is split.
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
    // Same rotation as in Insert. When Index is the old count, First equals Index and nothing
    // moves.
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
  // Appends the new image, moves it over the old one and cuts the list back. With three images and
  // Index 0, At is 3: entry 3 moves to 0 and the resize leaves three. Further images split from a
  // wide bitmap are dropped by the same resize.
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
  // NewIndex is the position after the move, so the erase comes first. Moving 0 to 3 in T, R, P, G
  // leaves R, P, G, and inserting at 3 gives R, P, G, T.
  L->Images.insert(L->Images.begin() + NewIndex, std::move(E));
  Change();
}

void TCustomImageList::Clear() {
  // An index of -1 removes all images. Listeners are told even if the list was already empty.
  ImageList_Remove(FHandle, -1);
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, FDrawingStyle, FImageType, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  ImgList* L = Get(FHandle);
  // Painting skips a bad index quietly, unlike the editing calls, which raise through CheckIndex.
  if (!Canvas || !L || Index < 0 || Index >= static_cast<int32_t>(L->Images.size())) return;
  HDC DC = Canvas->GetHandle();
  if (Enabled) {
    // Indexed by TDrawingStyle, so the entries must keep the order of that enum.
    static constexpr UINT kStyles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    UINT Style = kStyles[ADrawingStyle];
    if (AImageType == itMask) Style |= ILD_MASK;
    auto Ref = [](TColor C) -> COLORREF {
      return C == clNone ? CLR_NONE : C == clDefault ? CLR_DEFAULT : ColorToRGB(C);
    };
    // Zero width and height ask for the whole image.
    ImageList_DrawEx(FHandle, Index, DC, X, Y, 0, 0, Ref(FBkColor), Ref(FBlendColor), Style);
    return;
  }
  // Disabled: the image's dark opaque pixels form the shape, drawn in the highlight
  // colour one pixel down and right, then in the shadow colour.
  const Entry& E = L->Images[static_cast<size_t>(Index)];
  std::vector<uint8_t> NotInk(E.Px.size());
  for (size_t i = 0; i < E.Px.size(); ++i) {
    const uint32_t P = E.Px[i];
    // Weighted brightness from 0 to 255, with red in bits 16 to 23. Navy gives 128 * 11 / 100 = 14
    // and belongs to the shape; yellow gives 255 * 89 / 100 = 226, above 0xC0 (192), and is left
    // out.
    const uint32_t Luma = (((P >> 16) & 0xFF) * 30 + ((P >> 8) & 0xFF) * 59 + (P & 0xFF) * 11) / 100;
    NotInk[i] = (L->Masked() && E.Mask[i]) || Luma >= 0xC0;
  }
  // System colours carry red in the low byte, the stored pixels in the third, hence the
  // conversion.
  std::vector<uint32_t> Hi(E.Px.size(), RGBToPixel(GetSysColor(COLOR_BTNHIGHLIGHT)));
  std::vector<uint32_t> Sh(E.Px.size(), RGBToPixel(GetSysColor(COLOR_BTNSHADOW)));
  // The highlight goes first so that the shadow covers it where they overlap; in the other order
  // the highlight would hide part of the shape.
  Put(DC, X + 1, Y + 1, L->W, L->H, Hi, &NotInk);
  Put(DC, X, Y, L->W, L->H, Sh, &NotInk);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int32_t X, int32_t Y, int32_t ImageIndex, int32_t Overlay,
                                   bool Enabled) {
  Draw(Canvas, X, Y, ImageIndex, Enabled);
  // Overlay is an ordinary image index. A normal draw would fill the overlay's masked pixels with
  // the list's background colour and hide the image below, so dsNormal is replaced by
  // dsTransparent.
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
  // Rows of a one-bit bitmap are padded to 16 bits: a width of 16 takes 2 bytes, 17 takes 4.
  const size_t RowBytes = ((static_cast<size_t>(L->W) + 15) / 16) * 2;
  std::vector<uint8_t> Bits(RowBytes * static_cast<size_t>(L->H), 0);
  // The leftmost pixel is the highest bit of its byte, so x = 10 sets 0x20 in byte 1. A set bit
  // means transparent; an unmasked list leaves all bits zero and the icon opaque.
  for (int y = 0; y < L->H; ++y)
    for (int x = 0; x < L->W; ++x)
      if (L->Masked() && E.Mask[static_cast<size_t>(y) * L->W + x])
        Bits[RowBytes * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  II.hbmMask = CreateBitmap(L->W, L->H, 1, 1, Bits.data());
  HICON H = CreateIconIndirect(&II);
  // CreateIconIndirect copies the bitmaps, so the mask bitmap still belongs to this method.
  DeleteObject(II.hbmMask);
  Image->SetHandle(H);
}
