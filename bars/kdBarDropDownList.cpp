// The drop-down list of list combo items.
#include "bars/kdBarDropDownList.h"

#include "bars/kdBar.h"
#include "bars/kdBarEditItems.h"
#include "platform/win32_user.h"

// Runs the mouse and keyboard side of a combo's open list. The combo measures and paints the rows.
// Hovering, pressing or moving by key onto a row copies it at once into the field being edited,
// which is found through the combo's focused link. The combo's ItemIndex changes later, in Choose,
// when the button is released inside the list. The drag-in flag tells the release that ends the
// opening press from one that picks a row.
KLV_CLASS_IMPL(TkdBarDropDownListBox)

namespace {
// Null when no view of the combo is being edited, so callers test the result each time.
TkdBarComboControl* EditedView(TkdBarCustomCombo* Combo) {
  TkdBarItemLink* L = Combo ? Combo->GetFocusedItemLink() : nullptr;
  return L ? dynamic_cast<TkdBarComboControl*>(L->GetControl()) : nullptr;
}
}  // namespace

TkdBarDropDownListBox::TkdBarDropDownListBox(TComponent* AOwner, TkdBarCustomCombo* Combo)
    : TListBox(AOwner), FCombo(Combo) {
  FTabStop = false;
  FVisible = false;
}

void TkdBarDropDownListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
  // WS_EX_NOACTIVATE leaves the focus in the edit field. Losing it would make the field close its
  // bar.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WndParent = nullptr;
}

void TkdBarDropDownListBox::PrepareForDrop() {
  SetStyle(lbOwnerDrawVariable);
  if (TkdBarManager* M = FCombo ? FCombo->GetBarManager() : nullptr; M && M->GetFont()) GetFont()->Assign(M->GetFont());
  GetFont()->SetColor(clWindowText);
}

void TkdBarDropDownListBox::CaptureForDragIn() {
  if (!HandleAllocated()) return;
  FDragIn = true;
  SetCapture(GetHandle());
}

void TkdBarDropDownListBox::ReleaseAfterDrop() {
  FDragIn = false;
  // The capture is given back only if the list still holds it, so another window's capture is not
  // broken.
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
}

void TkdBarDropDownListBox::MeasureItem(int32_t Index, int32_t& Height) {
  if (FCombo) FCombo->MeasureItem(Index, Height);
}

void TkdBarDropDownListBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  if (FCombo)
    FCombo->DrawItem(Index, RECT{Rect.left, Rect.top, Rect.right, Rect.bottom}, State, GetCanvas()->GetHandle(), false);
}

void TkdBarDropDownListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The first key in a list without a choice starts at the top row shown.
  if (GetItemIndex() < 0 && GetItems()->GetCount() > 0) {
    SetItemIndex(GetTopIndex());
    if (TkdBarComboControl* V = EditedView(FCombo)) V->SetCurItemIndex(GetItemIndex(), true);
    return;
  }
  TListBox::KeyDown(Key, Shift);
  if (TkdBarComboControl* V = EditedView(FCombo)) V->SetCurItemIndex(GetItemIndex(), true);
}

void TkdBarDropDownListBox::Choose(int32_t Index) {
  TkdBarComboControl* V = EditedView(FCombo);
  if (V && V->ItemLink()) V->ItemLink()->GetOriginalLink()->MarkUsed(true);
  ReleaseAfterDrop();
  if (V) {
    V->SetDroppedDown(false);
    if (TCustomkdBarControl* W = V->Parent()) {
      W->SetSelectedControl(nullptr);
      // Deselecting the view can take the bar window with it, so W is checked before it is used
      // again.
      if (IsLiveBarControl(W)) W->CloseAll();
    }
  }
  // The index is set last, so the combo's change handler runs with the list already closed.
  if (Index >= 0 && FCombo) FCombo->SetItemIndex(Index);
}

void TkdBarDropDownListBox::Dispatch(TMessage& M) {
  // With the mouse captured, points left of or above the list arrive as negative 16-bit values:
  // 0xFFFB must read as -5, not 65531, or the Inside test fails.
  const int X = static_cast<int16_t>(LOWORD(M.LParam)), Y = static_cast<int16_t>(HIWORD(M.LParam));
  const bool Inside = X >= 0 && Y >= 0 && X < GetClientWidth() && Y < GetClientHeight();
  switch (M.Msg) {
    case WM_MOUSEMOVE: {
      // Dragged in from the combo's button: from here the list tracks as if pressed here.
      if (FDragIn && Inside) FDragIn = false;
      const int32_t Row = Inside ? ItemAtPos(TPoint{X, Y}, true) : -1;
      if (Row >= 0 && Row != GetItemIndex()) {
        SetItemIndex(Row);
        if (TkdBarComboControl* V = EditedView(FCombo)) V->SetCurItemIndex(Row, true);
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (!Inside) {
        // Pressed elsewhere: the list closes, the field stays as it is.
        ReleaseAfterDrop();
        if (TkdBarComboControl* V = EditedView(FCombo)) V->SetDroppedDown(false);
        return;
      }
      if (M.Msg == WM_LBUTTONDOWN) {
        const int32_t Row = ItemAtPos(TPoint{X, Y}, true);
        if (Row >= 0) {
          SetItemIndex(Row);
          if (TkdBarComboControl* V = EditedView(FCombo)) V->SetCurItemIndex(Row, true);
        }
      }
      return;
    case WM_LBUTTONUP:
      if (FDragIn) {
        // Released before reaching the list: it stays open for a normal click, and the
        // mouse goes back so that the click lands where it is made.
        ReleaseAfterDrop();
        return;
      }
      // A release below the last row passes -1, which closes the list and leaves the combo's
      // ItemIndex as it was.
      if (Inside) Choose(ItemAtPos(TPoint{X, Y}, true) >= 0 ? GetItemIndex() : -1);
      return;
    case WM_CAPTURECHANGED:
      FDragIn = false;
      TListBox::Dispatch(M);
      return;
    default: TListBox::Dispatch(M);
  }
}
