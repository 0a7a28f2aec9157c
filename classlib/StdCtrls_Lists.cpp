// List boxes and combo boxes.
#include "classlib/StdCtrls.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Strings.h"
#include "classlib/Threads.h"

KLV_CLASS_IMPL(TListBox)
KLV_CLASS_IMPL(TComboBox)

// ---------------------------------------------------------------------------------------
// TListBox

TListBox::TListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FItems->OnChange = MakeEvent(this, &TListBox::ItemsChanged);
}

TListBox::~TListBox() { FItems->OnChange = nullptr; }

TStrings* TListBox::GetItems() const { return FItems.get(); }

void TListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

bool TListBox::GetSorted() const { return FItems->GetSorted(); }
void TListBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

void TListBox::Clear() { FItems->Clear(); }

void TListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWindowDone() { UpdateScrollBar(); }

void TListBox::ItemsChanged(TObject*) {
  const int32_t N = FItems->GetCount();
  FSelected.resize(static_cast<size_t>(N), false);
  if (FItemIndex >= N) FItemIndex = N - 1;
  if (FTopIndex > std::max(N - 1, 0)) FTopIndex = std::max(N - 1, 0);
  UpdateScrollBar();
  Invalidate();
}

int32_t TListBox::VisibleRows() const { return std::max(GetClientHeight() / std::max(FItemHeight, 1), 1); }

void TListBox::UpdateScrollBar() {
  if (!FHandle) return;
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  Si.nMin = 0;
  Si.nMax = std::max(FItems->GetCount() - 1, 0);
  Si.nPage = static_cast<UINT>(VisibleRows());
  Si.nPos = FTopIndex;
  SetScrollInfo(FHandle, SB_VERT, &Si, TRUE);
}

void TListBox::Resize() {
  UpdateScrollBar();
  TCustomControl::Resize();
}

void TListBox::SetTopIndex(int32_t Value) {
  const int32_t MaxTop = std::max(FItems->GetCount() - VisibleRows(), 0);
  Value = std::clamp(Value, 0, MaxTop);
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetItemHeight(int32_t Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetStyle(TListBoxStyle Value) {
  FStyle = Value;
  Invalidate();
}

void TListBox::MakeVisible(int32_t Index) {
  if (Index < 0) return;
  if (Index < FTopIndex)
    SetTopIndex(Index);
  else if (Index >= FTopIndex + VisibleRows())
    SetTopIndex(Index - VisibleRows() + 1);
}

void TListBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  if (!FMultiSelect) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (Value >= 0) FSelected[static_cast<size_t>(Value)] = true;
  }
  FItemIndex = Value;
  MakeVisible(Value);
  Invalidate();
}

void TListBox::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  std::fill(FSelected.begin(), FSelected.end(), false);
  if (FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
  Invalidate();
}

bool TListBox::GetSelected(int32_t Index) const {
  if (Index < 0 || Index >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FSelected[static_cast<size_t>(Index)];
}

void TListBox::SetSelected(int32_t Index, bool Value) {
  GetSelected(Index);  // checks the index
  if (!FMultiSelect) {
    SetItemIndex(Value ? Index : (FItemIndex == Index ? -1 : FItemIndex));
    return;
  }
  FSelected[static_cast<size_t>(Index)] = Value;
  Invalidate();
}

int32_t TListBox::GetSelCount() const {
  return static_cast<int32_t>(std::count(FSelected.begin(), FSelected.end(), true));
}

int32_t TListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
  if (Pos.x < 0 || Pos.x >= GetClientWidth() || Pos.y < 0) return -1;
  const int32_t I = FTopIndex + Pos.y / std::max(FItemHeight, 1);
  if (I < FItems->GetCount()) return I;
  return Existing ? -1 : FItems->GetCount();
}

TRect TListBox::ItemRect(int32_t Index) const {
  const int32_t Y = (Index - FTopIndex) * FItemHeight;
  return Rect(0, Y, GetClientWidth(), Y + FItemHeight);
}

void TListBox::UserSelect(int32_t Index, bool Toggle) {
  if (Index < 0 || Index >= FItems->GetCount()) return;
  if (FMultiSelect && Toggle) {
    FSelected[static_cast<size_t>(Index)] = !FSelected[static_cast<size_t>(Index)];
    FItemIndex = Index;
    MakeVisible(Index);
    Invalidate();
  } else {
    if (FMultiSelect) std::fill(FSelected.begin(), FSelected.end(), false);
    const bool Same = Index == FItemIndex && !FMultiSelect;
    if (FMultiSelect) FSelected[static_cast<size_t>(Index)] = true;
    SetItemIndex(Index);
    if (Same) return;
  }
  Click();
}

void TListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int32_t N = FItems->GetCount();
  if (N == 0) return;
  int32_t To = FItemIndex;
  switch (Key) {
    case VK_UP: To = FItemIndex - 1; break;
    case VK_DOWN: To = FItemIndex + 1; break;
    case VK_HOME: To = 0; break;
    case VK_END: To = N - 1; break;
    case VK_PRIOR: To = FItemIndex - (VisibleRows() - 1); break;
    case VK_NEXT: To = FItemIndex + (VisibleRows() - 1); break;
    default: return;
  }
  if (FItemIndex < 0 && (Key == VK_UP || Key == VK_DOWN)) To = 0;
  UserSelect(std::clamp(To, 0, N - 1), false);
  Key = 0;
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    UserSelect(ItemAtPos(TPoint{X, Y}, true), Shift.Contains(ssCtrl));
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TListBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  SetTopIndex(FTopIndex - WheelDelta / WHEEL_DELTA * 3);
  return true;
}

void TListBox::DrawItem(int32_t Index, const TRect& R, TOwnerDrawState State) {
  if (FStyle == lbOwnerDrawFixed && OnDrawItem) {
    OnDrawItem(this, Index, R, State);
    return;
  }
  HDC DC = FCanvas->GetHandle();
  const bool Sel = State.Contains(odSelected);
  FillRect(DC, &R, GetSysColorBrush(Sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  const std::string S = FItems->Get(Index);
  RECT T{R.left + 2, R.top, R.right, R.bottom};
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &T, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TListBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  const int32_t Last = std::min(FItems->GetCount(), FTopIndex + VisibleRows() + 1);
  for (int32_t I = FTopIndex; I < Last; ++I) {
    TOwnerDrawState State;
    if (FSelected[static_cast<size_t>(I)]) State.Include(odSelected);
    if (I == FItemIndex && Focused()) State.Include(odFocused);
    if (!FEnabled) State.Include(odDisabled);
    const TRect R = ItemRect(I);
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
    DrawItem(I, R, State);
    RestoreDC(DC, Saved);
    if (State.Contains(odFocused) && DrawsItemFocusRect()) DrawFocusRect(DC, &R);
  }
}

void TListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL: {
      switch (LOWORD(static_cast<DWORD_PTR>(Message.WParam))) {
        case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
        case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
        case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleRows()); break;
        case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleRows()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO Si{};
          Si.cbSize = sizeof(Si);
          Si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &Si);
          SetTopIndex(Si.nTrackPos);
          break;
        }
        case SB_TOP: SetTopIndex(0); break;
        case SB_BOTTOM: SetTopIndex(FItems->GetCount()); break;
        default: break;
      }
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    default: TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TComboBox and its parts

// The edit of a csDropDown box: no frame of its own, navigation keys go to the box.
class TComboEdit : public TCustomEdit {
 public:
  TComboEdit(TComponent* AOwner, TComboBox* Combo) : TCustomEdit(AOwner), FCombo(Combo) {}

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomEdit::CreateParams(Params);
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
  }
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (FCombo->HandleKey(Key, Shift)) {
      Key = 0;
      return;
    }
    TCustomEdit::KeyDown(Key, Shift);
  }
  LRESULT DialogCode() override {
    return TCustomEdit::DialogCode() | (FCombo->GetDroppedDown() ? DLGC_WANTALLKEYS : 0);
  }

 private:
  TComboBox* FCombo;
};

// The dropped list: a topmost window that follows the mouse while it has the capture.
class TComboListBox : public TListBox {
 public:
  TComboListBox(TComponent* AOwner, TComboBox* Combo) : TListBox(AOwner), FCombo(Combo) {
    FTabStop = false;
    FVisible = false;
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TListBox::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
  }
  void Dispatch(TMessage& M) override {
    const int X = GET_X_LPARAM(M.LParam), Y = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(M.LParam)));
    const bool Inside = X >= 0 && Y >= 0 && X < GetClientWidth() && Y < GetClientHeight();
    switch (M.Msg) {
      case WM_MOUSEMOVE:
        if (Inside) FCombo->ListHover(ItemAtPos(TPoint{X, Y}, true));
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        if (!Inside) FCombo->CloseUp(false);  // pressed elsewhere
        return;
      case WM_LBUTTONUP:
        if (Inside && ItemAtPos(TPoint{X, Y}, true) >= 0) {
          FCombo->ListHover(ItemAtPos(TPoint{X, Y}, true));
          FCombo->CloseUp(true);
        }
        return;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(M.LParam) != FHandle && FCombo->GetDroppedDown()) FCombo->CloseUp(false);
        return;
      default: TListBox::Dispatch(M);
    }
  }

 private:
  TComboBox* FCombo;
};

TComboBox::TComboBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FItems->OnChange = MakeEvent(this, &TComboBox::ItemsChanged);
  SetStyle(csDropDown);
}

TComboBox::~TComboBox() {
  FItems->OnChange = nullptr;
  if (FList) {
    TComboListBox* L = FList;
    FList = nullptr;
    TObject::Free(L);
  }
}

TStrings* TComboBox::GetItems() const { return FItems.get(); }
void TComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }
bool TComboBox::GetSorted() const { return FItems->GetSorted(); }
void TComboBox::SetSorted(bool Value) { FItems->SetSorted(Value); }
int32_t TComboBox::GetMaxLength() const { return FEdit ? FEdit->GetMaxLength() : 0; }
void TComboBox::SetMaxLength(int32_t Value) {
  if (FEdit) FEdit->SetMaxLength(Value);
}

void TComboBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.Style |= WS_CLIPCHILDREN;
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  if (Value == csDropDown && !FEdit) {
    FEdit = new TComboEdit(this, this);
    FEdit->SetParent(this);
    FEdit->SetTabStop(false);
    FEdit->OnChange = MakeEvent(this, &TComboBox::EditChanged);
    FEdit->OnKeyPress = [this](TObject*, char& Key) { OnKeyPress(this, Key); };
    PlaceEdit();
  } else if (Value == csDropDownList && FEdit) {
    TCustomEdit* E = FEdit;
    FEdit = nullptr;
    TObject::Free(E);
  }
  Invalidate();
}

TRect TComboBox::ButtonRect() const {
  const TRect C = GetClientRect();
  const int32_t W = GetSystemMetrics(SM_CXVSCROLL);
  return Rect(C.right - W, C.top, C.right, C.bottom);
}

void TComboBox::PlaceEdit() {
  if (!FEdit) return;
  const TRect C = GetClientRect();
  FEdit->SetBounds(1, 1, std::max<int32_t>(RectWidth(C) - RectWidth(ButtonRect()) - 2, 0),
                   std::max(RectHeight(C) - 2, 0));
}

void TComboBox::Resize() {
  PlaceEdit();
  TCustomControl::Resize();
}

std::string TComboBox::GetText() const {
  if (FEdit) return FEdit->GetText();
  return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
}

void TComboBox::SetFocus() {
  if (FEdit && CanFocus()) {
    HandleNeeded();
    FEdit->SetFocus();
    return;
  }
  TCustomControl::SetFocus();
}

bool TComboBox::Focused() const { return TCustomControl::Focused() || (FEdit && FEdit->Focused()); }

void TComboBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  FItemIndex = Value;
  if (FEdit) {
    FSettingEdit = true;
    FEdit->SetText(Value >= 0 ? FItems->Get(Value) : std::string());
    FEdit->SelectAll();
    FSettingEdit = false;
  }
  Invalidate();
}

void TComboBox::Choose(int32_t Index) {
  if (Index < 0 || Index >= FItems->GetCount() || Index == FItemIndex) return;
  SetItemIndex(Index);
  OnSelect(this);
  OnChange(this);
}

void TComboBox::EditChanged(TObject*) {
  if (FSettingEdit) return;
  FItemIndex = FItems->IndexOf(FEdit->GetText());
  OnChange(this);
}

void TComboBox::ItemsChanged(TObject*) {
  if (FItemIndex >= FItems->GetCount()) FItemIndex = -1;
  Invalidate();
}

void TComboBox::ListHover(int32_t Index) {
  if (FList && Index >= 0) FList->SetItemIndex(Index);
}

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == GetDroppedDown()) return;
  if (!Value) {
    CloseUp(false);
    return;
  }
  OnDropDown(this);
  auto* L = new TComboListBox(nullptr, this);
  FList = L;
  L->GetItems()->Assign(FItems.get());
  L->SetItemHeight(16);
  const int32_t Rows = std::clamp<int32_t>(FItems->GetCount(), 1, FDropDownCount);
  const TPoint P = ClientToScreen(TPoint{0, 0});
  const TRect W = Rect(P.x - 2, P.y + FHeight - 2, P.x - 2 + FWidth, P.y + FHeight - 2 + Rows * 16 + 2);
  L->SetBounds(W.left, W.top, RectWidth(W), RectHeight(W));
  L->HandleNeeded();
  if (FItemIndex >= 0) L->SetItemIndex(FItemIndex);
  SetWindowPos(L->Handle(), HWND_TOPMOST, W.left, W.top, RectWidth(W), RectHeight(W), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetCapture(L->Handle());
  Invalidate();
}

void TComboBox::CloseUp(bool Accept) {
  if (!FList) return;
  TComboListBox* L = FList;
  FList = nullptr;
  const int32_t Chosen = L->GetItemIndex();
  if (GetCapture() == L->Handle()) ReleaseCapture();
  // The list may be inside its own message handler: free it from the loop.
  ShowWindow(L->Handle(), SW_HIDE);
  TThread::Queue(nullptr, [L] { TObject::Free(L); });
  if (Accept) Choose(Chosen);
  OnCloseUp(this);
  Invalidate();
}

bool TComboBox::HandleKey(uint16_t Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt);
  if (Key == VK_F4 || (Alt && (Key == VK_DOWN || Key == VK_UP))) {
    SetDroppedDown(!GetDroppedDown());
    return true;
  }
  if (FList) {
    switch (Key) {
      case VK_UP: ListHover(std::max(FList->GetItemIndex() - 1, 0)); return true;
      case VK_DOWN: ListHover(std::min(FList->GetItemIndex() + 1, FItems->GetCount() - 1)); return true;
      case VK_RETURN: CloseUp(true); return true;
      case VK_ESCAPE: CloseUp(false); return true;
      default: return false;
    }
  }
  const int32_t N = FItems->GetCount();
  if (N == 0) return false;
  switch (Key) {
    case VK_UP: Choose(std::max(FItemIndex - 1, 0)); return true;
    case VK_DOWN: Choose(std::min(FItemIndex + 1, N - 1)); return true;
    case VK_HOME:
      if (!FEdit) {
        Choose(0);
        return true;
      }
      return false;
    case VK_END:
      if (!FEdit) {
        Choose(N - 1);
        return true;
      }
      return false;
    default: return false;
  }
}

void TComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key && HandleKey(Key, Shift)) Key = 0;
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    const TRect B = ButtonRect();
    if (!FEdit || (X >= B.left && X < B.right)) SetDroppedDown(!GetDroppedDown());
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TComboBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->FillRect(C);
  RECT B = ButtonRect();
  DrawFrameControl(DC, &B, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (FList ? DFCS_PUSHED : 0) | (FEnabled ? 0 : DFCS_INACTIVE));
  if (FEdit) return;
  RECT T{C.left + 1, C.top + 1, B.left - 1, C.bottom - 1};
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(T, T.left, T.top, "");
  const bool Sel = TCustomControl::Focused() && !FList;
  if (Sel) FillRect(DC, &T, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  const std::string S = GetText();
  RECT Tx{T.left + 2, T.top, T.right, T.bottom};
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &Tx, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (Sel) DrawFocusRect(DC, &T);
}

void TComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      if (FEdit && FEdit->CanFocus()) FEdit->SetFocus();
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    case WM_GETDLGCODE:
      TCustomControl::Dispatch(Message);
      if (FList) Message.Result |= DLGC_WANTALLKEYS;
      return;
    default: TCustomControl::Dispatch(Message);
  }
}
