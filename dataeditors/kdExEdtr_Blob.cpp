#include <algorithm>

#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/kdEdLib.h"
#include "dataeditors/kdExEdtr.h"
#include "lookandfeel/kdCommon.h"

KLV_CLASS_IMPL(TkdBlobEditViewData)
KLV_CLASS_IMPL(TCustomkdBlobPopup)
KLV_CLASS_IMPL(TkdInplaceBlobEdit)
KLV_CLASS_IMPL(TkdBlobEdit)

namespace {
int32_t Wd(const TRect& R) { return R.right - R.left; }
int32_t Ht(const TRect& R) { return R.bottom - R.top; }

TSize TextSize(HFONT Font, const std::string& S) {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Font);
  SIZE Sz{};
  GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz;
}

std::string Caption(int32_t Button) {
  TkdExEdtrResources* R = kdExEdtrResources();
  switch (Button) {
    case 0: return R ? R->OKCaption : "&OK";
    case 1: return R ? R->CancelCaption : "&Cancel";
    default: return R ? R->CloseCaption : "&Close";
  }
}

// The popup's memo: losing the focus to anything outside the popup closes it (which saves
// with AlwaysSaveText, as any close but Cancel does).
class TkdBlobMemo : public TMemo {
 public:
  explicit TkdBlobMemo(TCustomkdBlobPopup* Popup) : TMemo(Popup), FPopup(Popup) {}

 protected:
  void Dispatch(TMessage& Message) override {
    TMemo::Dispatch(Message);
    if (Message.Msg != WM_KILLFOCUS) return;
    HWND To = reinterpret_cast<HWND>(Message.WParam);
    if (FPopup->HandleAllocated() && (To == FPopup->GetHandle() || IsChild(FPopup->GetHandle(), To))) return;
    if (FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle())) FPopup->ClosePopup();
  }

 private:
  TCustomkdBlobPopup* FPopup;
};

std::string WithoutAmpersand(std::string S) {
  S.erase(std::remove(S.begin(), S.end(), '&'), S.end());
  return S;
}
}  // namespace

int32_t BlobIconIndex(TkdBlobEditKind Kind, bool Empty) {
  int32_t I = 1;
  switch (Kind) {
    case bekMemo: I = 3; break;
    case bekPict: I = 5; break;
    case bekOle: I = 7; break;
    case bekBlob: I = 1; break;
  }
  return Empty ? I - 1 : I;
}

TkdBlobPlacement PlaceBlobPopup(const TRect& E, const TRect& Work, int32_t W, int32_t H, int32_t MinW, int32_t MinH) {
  TkdBlobPlacement R;
  const int32_t Below = Work.bottom - E.bottom, Above = E.top - Work.top;
  const int32_t Avail = std::max(Below, Above);
  W = std::min(std::max(W, MinW), Wd(Work));
  H = std::min(std::max(H, MinH), Avail);
  int32_t X = E.left, Y = E.bottom;
  bool Right = false, Up = false;
  // Wider than the editor and past the right edge: aligned to the editor's right edge
  // when that leaves less hanging over.
  if (W > Wd(E) && X + W > Work.right && std::abs(Work.right - E.left) < std::abs(E.right - Work.left)) {
    X = E.right - W;
    Right = true;
  }
  if (Y + H > Work.bottom && std::abs(Below) < std::abs(Above)) {
    Y = E.top - H;
    Up = true;
  }
  R.Bounds = TRect{X, Y, X + W, Y + H};
  R.SizingCorner = Up ? (Right ? 0 : 1) : (Right ? 2 : 3);
  return R;
}

// ---------------------------------------------------------------------------------------
// TCustomkdBlobPopup

TCustomkdBlobPopup::TCustomkdBlobPopup(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {
  FIsPopup = true;
  FMemo = new TkdBlobMemo(this);
  FMemo->SetParent(this);
  FMemo->SetWantReturns(true);
  FMemo->SetWantTabs(true);
  FMemo->OnKeyDown = MakeEvent(this, &TCustomkdBlobPopup::MemoKeyDown);
  FMemo->OnChange = MakeEvent(this, &TCustomkdBlobPopup::MemoChange);
  SetBounds(0, 0, 185, 89);
}

TCustomkdBlobPopup::~TCustomkdBlobPopup() = default;

TPicture* TCustomkdBlobPopup::GetPicture() {
  if (!FPicture) FPicture = std::make_unique<TPicture>();
  return FPicture.get();
}

std::string TCustomkdBlobPopup::GetMemoText() const { return FMemo->GetText(); }

void TCustomkdBlobPopup::SetMemoText(const std::string& Value) {
  FMemo->SetText(Value);
  FMemo->SetModified(false);
}

bool TCustomkdBlobPopup::GetModified() const { return FBlobKind == bekMemo ? FMemo->GetModified() : FModified; }

void TCustomkdBlobPopup::SetModified(bool Value) {
  FMemo->SetModified(Value);
  FModified = Value;
  Invalidate();
}

void TCustomkdBlobPopup::SetReadOnly(bool Value) {
  FReadOnly = Value;
  FMemo->SetReadOnly(Value);
  Invalidate();
}

std::vector<int32_t> TCustomkdBlobPopup::ShownButtons() const {
  if (FReadOnly) return {2};
  return {1, 0};  // right to left: Cancel, then OK
}

int32_t TCustomkdBlobPopup::ButtonHeight() {
  return static_cast<int32_t>((20.0 * TextSize(GetFont()->GetHandle(), "Wg").cy / 13) + 0.5);
}

int32_t TCustomkdBlobPopup::ButtonWidth() {
  int32_t W = 0;
  for (int32_t B : ShownButtons())
    W = std::max<int32_t>(W, TextSize(GetFont()->GetHandle(), WithoutAmpersand(Caption(B)) + "00").cx);
  return W;
}

int32_t TCustomkdBlobPopup::PanelHeight() {
  const int32_t Gap = TextSize(GetFont()->GetHandle(), "Wg").cy / 3;
  const int32_t Inner = FPopupBorder == pbSingle || FPopupBorder == pbFlat ? 2 : 4;
  return 2 * Gap + Inner + ButtonHeight();
}

TSize TCustomkdBlobPopup::MinimumSize() {
  const int32_t Zero = TextSize(GetFont()->GetHandle(), "0").cx;
  const int32_t Corner = FSizeable ? GetSystemMetrics(SM_CXVSCROLL) : Zero;
  const int32_t Border = FPopupBorder == pbFrame3D ? 4 : FPopupBorder == pbFlat ? 2 : 1;
  const int32_t N = static_cast<int32_t>(ShownButtons().size());
  const int32_t W = 2 * Corner + (ButtonWidth() + Zero) * N - Zero + 2 * Border + 2;
  const int32_t H = 3 * GetSystemMetrics(SM_CYHSCROLL) + PanelHeight();
  return TSize{W, H};
}

void TCustomkdBlobPopup::PlaceAt(const TRect& EditRect, int32_t W, int32_t H) {
  const TSize Min = MinimumSize();
  const TRect Work = GetMonitorWorkArea(TPoint{EditRect.left, EditRect.bottom});
  const TkdBlobPlacement P = PlaceBlobPopup(EditRect, Work, W, H, Min.cx, Min.cy);
  FSizingCorner = P.SizingCorner;
  FButtonPanelHeight = PanelHeight();
  SetBounds(P.Bounds.left, P.Bounds.top, Wd(P.Bounds), Ht(P.Bounds));
  LayoutContent();
}

TRect TCustomkdBlobPopup::GripRect() {
  const TRect C = GetClientRect();
  const int32_t W = GetSystemMetrics(SM_CXVSCROLL), H = GetSystemMetrics(SM_CYHSCROLL);
  const bool Top = FSizingCorner < 2, Left = FSizingCorner == 0 || FSizingCorner == 2;
  const int32_t X = Left ? C.left : C.right - W, Y = Top ? C.top : C.bottom - H;
  return TRect{X, Y, X + W, Y + H};
}

TRect TCustomkdBlobPopup::ContentRect() {
  TRect C = GetClientRect();
  if (FSizingCorner < 2)
    C.top += FButtonPanelHeight;
  else
    C.bottom -= FButtonPanelHeight;
  return C;
}

TRect TCustomkdBlobPopup::ButtonRect(int32_t Button) {
  const TRect C = GetClientRect();
  const int32_t PanelTop = FSizingCorner < 2 ? C.top : C.bottom - FButtonPanelHeight;
  const int32_t Gap = std::max<int32_t>(1, (FButtonPanelHeight - ButtonHeight()) / 2);
  const int32_t BW = ButtonWidth(), Spacing = TextSize(GetFont()->GetHandle(), "0").cx;
  const bool GripRight = FSizingCorner == 1 || FSizingCorner == 3;
  int32_t Right = C.right - (FSizeable && GripRight ? GetSystemMetrics(SM_CXVSCROLL) : Spacing);
  for (int32_t B : ShownButtons()) {
    const TRect R{Right - BW, PanelTop + Gap, Right, PanelTop + Gap + ButtonHeight()};
    if (B == Button) return R;
    Right -= BW + Spacing;
  }
  return TRect{0, 0, 0, 0};
}

void TCustomkdBlobPopup::LayoutContent() {
  if (!FMemo) return;
  const TRect C = ContentRect();
  FMemo->SetVisible(FBlobKind == bekMemo);
  if (FBlobKind == bekMemo) FMemo->SetBounds(C.left + 1, C.top + 1, std::max(0, Wd(C) - 2), std::max(0, Ht(C) - 2));
}

void TCustomkdBlobPopup::Resize() {
  TkdInplacePopupControl::Resize();
  LayoutContent();
  Invalidate();
}

void TCustomkdBlobPopup::Paint() {
  TCanvas* C = GetCanvas();
  HDC DC = C->GetHandle();
  const TRect Client = GetClientRect();
  const TRect Content = ContentRect();
  // The content: the picture fitted from the top left (the memo paints itself).
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(Content);
  if (FBlobKind == bekPict && FPicture && !IsEmptyPicture(FPicture.get())) {
    const TRect P = GraphicEditPictureRect(Content, FPicture->GetWidth(), FPicture->GetHeight(), true, false);
    C->StretchDraw(P, FPicture->GetGraphic());
  }
  // The panel, a double line against the content, the buttons and the grip.
  TRect Panel = Client;
  if (FSizingCorner < 2)
    Panel.bottom = Content.top;
  else
    Panel.top = Content.bottom;
  C->GetBrush()->SetColor(clBtnFace);
  C->FillRect(Panel);
  RECT Line = FSizingCorner < 2 ? RECT{Panel.left, Panel.bottom - 2, Panel.right, Panel.bottom}
                                : RECT{Panel.left, Panel.top, Panel.right, Panel.top + 2};
  DrawEdge(DC, &Line, EDGE_ETCHED, FSizingCorner < 2 ? BF_BOTTOM : BF_TOP);
  SetBkMode(DC, TRANSPARENT);
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  for (int32_t B : ShownButtons()) {
    RECT R = ButtonRect(B);
    const bool Disabled = B == 0 && !GetModified();
    DrawFrameControl(DC, &R, DFC_BUTTON, DFCS_BUTTONPUSH | (FPressedButton == B ? DFCS_PUSHED : 0));
    SetTextColor(DC, GetSysColor(Disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
    const std::string S = Caption(B);
    DrawText(DC, S.c_str(), static_cast<int>(S.size()), &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(DC, OldFont);
  if (FSizeable) {
    RECT G = Client;
    PaintSizeGrip(DC, G, FSizingCorner);
  }
}

void TCustomkdBlobPopup::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const POINT P{X, Y};
  const TRect G = GripRect();
  if (FSizeable && PtInRect(&G, P)) {
    FSizing = true;
    FSizeStart = ClientToScreen(TPoint{X, Y});
    FSizeBounds = TRect{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
    SetCapture(GetHandle());
    return;
  }
  for (int32_t B : ShownButtons()) {
    const TRect R = ButtonRect(B);
    if (PtInRect(&R, P) && !(B == 0 && !GetModified())) {
      FPressedButton = B;
      SetCapture(GetHandle());
      Invalidate();
    }
  }
}

void TCustomkdBlobPopup::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseMove(Shift, X, Y);
  if (!FSizing) return;
  const TPoint Now = ClientToScreen(TPoint{X, Y});
  const int32_t DX = Now.x - FSizeStart.x, DY = Now.y - FSizeStart.y;
  TRect B = FSizeBounds;
  const TSize Min = MinimumSize();
  // The grip's corner follows the pointer; the opposite corner stays.
  if (FSizingCorner == 1 || FSizingCorner == 3)
    B.right = std::max(B.left + Min.cx, FSizeBounds.right + DX);
  else
    B.left = std::min(B.right - Min.cx, FSizeBounds.left + DX);
  if (FSizingCorner >= 2)
    B.bottom = std::max(B.top + Min.cy, FSizeBounds.bottom + DY);
  else
    B.top = std::min(B.bottom - Min.cy, FSizeBounds.top + DY);
  SetBounds(B.left, B.top, Wd(B), Ht(B));
}

void TCustomkdBlobPopup::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseUp(Button, Shift, X, Y);
  if (GetCapture() == GetHandle()) ReleaseCapture();
  if (FSizing) {
    FSizing = false;
    return;
  }
  const int32_t Pressed = FPressedButton;
  FPressedButton = -1;
  Invalidate();
  if (Pressed < 0) return;
  const TRect R = ButtonRect(Pressed);
  const POINT P{X, Y};
  if (PtInRect(&R, P)) ClosePopupBy(Pressed);
}

bool TCustomkdBlobPopup::PopupKey(uint16_t& Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt), Ctrl = Shift.Contains(ssCtrl);
  if ((Alt && (Key == VK_UP || Key == VK_DOWN)) || (Key == VK_F4 && !Alt && !Ctrl)) {
    ClosePopup();
    SetModified(false);
  } else if (Key == VK_ESCAPE) {
    SetModified(false);
    ClosePopupBy(1);
  } else if (Key == VK_RETURN && (Ctrl || FBlobKind != bekMemo) && !FReadOnly) {
    ClosePopupBy(0);
  } else if (Alt && !Ctrl &&
             (IsAccel(static_cast<char>(Key), Caption(1)) || IsAccel(static_cast<char>(Key), Caption(2)))) {
    // The Cancel and Close buttons' letters: closed without saving.
    SetModified(false);
    ClosePopupBy(FReadOnly ? 2 : 1);
  } else if (Alt && !Ctrl && !FReadOnly && IsAccel(static_cast<char>(Key), Caption(0))) {
    ClosePopupBy(0);  // OK's letter: saved
  } else {
    return false;
  }
  // The character the key would type goes with it.
  MSG M;
  if (FMemo->HandleAllocated()) PeekMessage(&M, FMemo->GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
  Key = 0;
  return true;
}

void TCustomkdBlobPopup::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_KILLFOCUS) {
    // Focus going into the memo keeps the popup open.
    HWND To = reinterpret_cast<HWND>(Message.WParam);
    if (To && (To == GetHandle() || IsChild(GetHandle(), To))) {
      TCustomControl::Dispatch(Message);
      return;
    }
  }
  TkdInplacePopupControl::Dispatch(Message);
}

void TCustomkdBlobPopup::MemoKeyDown(TObject*, uint16_t& Key, TShiftState Shift) { PopupKey(Key, Shift); }

void TCustomkdBlobPopup::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (PopupKey(Key, Shift)) return;
  if (FBlobKind == bekPict) {
    const bool Ctrl = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    const bool ShiftOnly = Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    const bool None = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    bool Used = true;
    if ((Ctrl && Key == 'C') || (Ctrl && Key == VK_INSERT))
      PictureCommand(ptbCopy);
    else if ((Ctrl && Key == 'V') || (ShiftOnly && Key == VK_INSERT))
      PictureCommand(ptbPaste);
    else if ((Ctrl && Key == 'X') || (ShiftOnly && Key == VK_DELETE))
      PictureCommand(ptbCut);
    else if (None && Key == VK_DELETE)
      PictureCommand(ptbDelete);
    else
      Used = false;
    if (Used) {
      Key = 0;
      return;
    }
  }
  TkdInplacePopupControl::KeyDown(Key, Shift);
}

void TCustomkdBlobPopup::PictureCommand(TkdPopupToolBarButton Command) {
  TPicture* P = GetPicture();
  const bool Has = !IsEmptyPicture(P);
  bool Changes = false;
  switch (Command) {
    case ptbCopy: PutPictureOnClipboard(P); break;
    case ptbCut:
      PutPictureOnClipboard(P);
      if (Has && !FReadOnly) {
        P->SetGraphic(nullptr);
        Changes = true;
      }
      break;
    case ptbPaste:
      if (!FReadOnly) Changes = GetPictureFromClipboard(P);
      break;
    case ptbDelete:
      if (Has && !FReadOnly) {
        P->SetGraphic(nullptr);
        Changes = true;
      }
      break;
    default: break;
  }
  if (!Changes) return;
  FModified = true;
  Changed();
}

void TCustomkdBlobPopup::MemoChange(TObject*) { Changed(); }

void TCustomkdBlobPopup::Changed() {
  if (OnChanged) OnChanged(this);
  Invalidate();  // OK follows the modified state
}

void TCustomkdBlobPopup::ClosePopupBy(int32_t Button) {
  if (Button != 0) FSaved = true;  // Cancel and Close save nothing
  ClosePopup();
  if (Button == 0) SaveValue();
}

void TCustomkdBlobPopup::ClosePopup() {
  FEditedText = GetMemoText();
  const bool WasVisible = HandleAllocated() && IsWindowVisible(GetHandle());
  if (WasVisible && OnClosing) OnClosing(this);
  TkdInplacePopupControl::ClosePopup();
  if (FAlwaysSaveText) SaveValue();
}

void TCustomkdBlobPopup::SaveValue() {
  if (!FSaved && GetModified() && OnSave) OnSave(this);
  FSaved = true;
}

void TCustomkdBlobPopup::ShowPopup() {
  TkdInplacePopupControl::ShowPopup();
  FSaved = false;
  if (FBlobKind == bekMemo && FMemo->CanFocus()) FMemo->SetFocus();
  if (FBlobKind != bekMemo) ::SetFocus(GetHandle());  // the picture view takes the keys
}

// ---------------------------------------------------------------------------------------
// TkdInplaceBlobEdit

TkdInplaceBlobEdit::TkdInplaceBlobEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) { FClickOpens = true; }

TkdInplaceBlobEdit::~TkdInplaceBlobEdit() = default;

bool TkdInplaceBlobEdit::IsPopupShown() const {
  return FPopup && FPopup->HandleAllocated() && IsWindowVisible(FPopup->GetHandle());
}

bool TkdInplaceBlobEdit::IsEmptyValue(const Variant& Value) {
  if (Value.IsNullOrEmpty()) return true;
  const std::string* S = Value.StringPtr();
  return S && S->empty();
}

void TkdInplaceBlobEdit::LoadValue(const Variant& Value) {
  FBlobValue = IsEmptyValue(Value) ? std::string() : Value.AsString();
  if (FBlobPaintStyle == bpsText) SetText(FBlobValue);
  Invalidate();
}

Variant TkdInplaceBlobEdit::GetDisplayValue(bool) {
  return Variant(FBlobPaintStyle == bpsText ? FBlobValue : GetText());
}

Variant TkdInplaceBlobEdit::GetEditValue() {
  if (FBlobEditKind == bekPict) {
    if (!FTempPicture) FTempPicture = std::make_unique<TPicture>();
    const TGraphicClass Class = FGraphicClass;
    LoadPictureFromBytes(
        FTempPicture.get(),
        GraphicClassProvider ? GraphicClassProvider : TkdGraphicClassProvider([Class] { return Class; }), FBlobValue);
    return klv::dataeditors::GraphicToVariant(FTempPicture->GetGraphic());
  }
  if (FBlobValue.empty()) return Variant::Null();
  return Variant(FBlobValue);
}

void TkdInplaceBlobEdit::SetBlobValue(const std::string& Value) {
  if (FBlobValue == Value) return;
  if (!CanModify()) return;
  FBlobValue = Value;
  Change();
  Invalidate();
}

void TkdInplaceBlobEdit::SetBlobEditKind(TkdBlobEditKind Value) {
  if (FBlobEditKind == Value) return;
  FBlobEditKind = Value;
  StyleChanged();
}

void TkdInplaceBlobEdit::SetBlobPaintStyle(TkdBlobPaintStyle Value) {
  if (FBlobPaintStyle == Value) return;
  FBlobPaintStyle = Value;
  Invalidate();
}

std::unique_ptr<TkdEditViewData> TkdInplaceBlobEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceDropDownEdit::CreateViewData(PaintCopy);
  if (auto* B = dynamic_cast<TkdBlobEditViewData*>(VD.get())) {
    B->BlobEditKind = FBlobEditKind;
    B->BlobPaintStyle = FBlobPaintStyle;
    TkdExEdtrResources* R = kdExEdtrResources();
    B->Images = R ? R->BlobImages.get() : nullptr;
    B->IsEmpty = FBlobValue.empty();
    B->Focused = B->Focused && !IsInplace() && !IsPopupShown();
  }
  return VD;
}

bool TkdInplaceBlobEdit::DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdBlobEditViewData*>(ViewData);
  if (!VD || VD->BlobPaintStyle != bpsIcon) return TkdInplaceDropDownEdit::DrawContent(DC, R, PaintCopy, ViewData);
  if (!VD->Transparent) FillRect(DC, &R, VD->Brush);
  if (TCustomImageList* Images = VD->Images) {
    const int32_t I = BlobIconIndex(VD->BlobEditKind, VD->IsEmpty);
    if (I < Images->GetCount())
      DrawImageListImage(DC, R.left + (Wd(R) - Images->GetWidth()) / 2, R.top + (Ht(R) - Images->GetHeight()) / 2, I,
                         Images);
  }
  return true;
}

void TkdInplaceBlobEdit::ButtonsToViewData(TkdDropDownEditViewData* VD) {
  TkdInplaceDropDownEdit::ButtonsToViewData(VD);
  if (VD->ButtonCount > 0 && (FBlobEditKind == bekOle || FBlobEditKind == bekBlob)) {
    VD->Buttons[0].Kind = 0;  // an ellipsis: these kinds have no popup
    VD->Buttons[0].Glyph = nullptr;
    VD->Buttons[0].Width = DefaultButtonWidth(VD, VD->Buttons[0]);
  }
}

void TkdInplaceBlobEdit::DropDown() {
  if (IsPopupShown()) return;
  DoDropDown();
  if (FBlobEditKind != bekMemo && FBlobEditKind != bekPict) return;
  if (!FPopup) {
    FPopup = std::make_unique<TCustomkdBlobPopup>(nullptr);
    FPopup->SetOwnerEdit(this);
  }
  TCustomkdBlobPopup* P = FPopup.get();
  P->SetColor(GetColor());
  P->GetFont()->Assign(GetFont());
  P->SetBlobKind(FBlobEditKind);
  P->SetPopupBorder(EffectivePopupBorder());
  P->SetShadow(GetStyle()->GetShadow());
  P->SetSizeable(FSizeablePopup);
  P->SetAlwaysSaveText(FAlwaysSaveText);
  if (FBlobEditKind == bekPict) {
    try {
      LoadPictureFromBytes(P->GetPicture(), GraphicClassProvider, FBlobValue);
    } catch (const EInvalidGraphic&) {
      P->GetPicture()->SetGraphic(nullptr);
      throw;
    }
  } else {
    P->SetMemoText(FBlobValue);
  }
  P->SetReadOnly(!IsTextEditable() || GetReadOnly());
  P->SetModified(false);
  P->OnSave = [this](TObject*) { SaveFromPopup(); };
  P->OnClosing = [this](TObject*) {
    FPopupWidth = FPopup->GetWidth();
    FPopupHeight = FPopup->GetHeight();
    FPopupOpen = false;
    Invalidate();
  };
  HandleNeeded();
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  int32_t W = FPopupWidth, H = FPopupHeight;
  if (FBlobEditKind == bekPict && !IsEmptyPicture(P->GetPicture())) {
    // Sized to the picture (scaled down to the screen when placed).
    W = P->GetPicture()->GetWidth() + 2;
    H = P->GetPicture()->GetHeight() + P->PanelHeight() + 2;
  }
  P->PlaceAt(TRect{WR.left, WR.top, WR.right, WR.bottom}, W, H);
  SetActivePopup(P);
  FPopupOpen = true;
  P->ShowPopup();
  Invalidate();
}

void TkdInplaceBlobEdit::SaveFromPopup() {
  if (!FPopup || !CanModify()) return;
  if (FBlobEditKind == bekMemo) {
    FBlobValue = FPopup->GetEditedText();
    if (FBlobPaintStyle == bpsText) SetText(FBlobValue);
  } else {
    TPicture* Pic = FPopup->GetPicture();
    if (IsEmptyPicture(Pic)) {
      FBlobValue.clear();
      FGraphicClass = nullptr;
    } else {
      FGraphicClass = Pic->GetGraphic()->ClassType();
      FBlobValue = SavePictureToString(Pic);
    }
  }
  SetModified(true);
  Change();
  Invalidate();
}

LRESULT TkdInplaceBlobEdit::DialogCode() {
  return TkdInplaceDropDownEdit::DialogCode() | DLGC_WANTARROWS | DLGC_WANTTAB;
}

void TkdInplaceBlobEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (IsInplace() && (Key == VK_LEFT || Key == VK_RIGHT) && Shift.Empty()) {
    NavigateContainer(Key == VK_LEFT);
    Key = 0;
    return;
  }
  if (Key == VK_DELETE) {
    Key = 0;
    return;
  }
  TkdInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TkdInplaceBlobEdit::KeyPress(char& Key) {
  // Nothing is typed into the editor itself; an open, empty memo popup takes the character.
  if (static_cast<unsigned char>(Key) >= 32 && IsPopupShown() && FPopup->GetBlobKind() == bekMemo &&
      FPopup->GetMemoText().empty() && FPopup->GetMemo()->HandleAllocated())
    PostMessage(FPopup->GetMemo()->GetHandle(), WM_CHAR, static_cast<unsigned char>(Key), 0);
  Key = 0;
}
