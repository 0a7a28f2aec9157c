/*
 * Turns a pick editor's items into a recently used list and adds an ellipsis button beside the
 * drop-down one. A modified text that passes ValidateEdit goes through AddItem to the top, or to
 * its sorted place, and TrimItems then cuts the tail. ButtonsToViewData gives the ellipsis the
 * index 1 that PressButton and ButtonClick test for, and both its click and Ctrl+Enter end in
 * DoEllipsisClick.
 */
#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TkdMRUEditViewData)
KLV_CLASS_IMPL(TkdInplaceMRUEdit)
KLV_CLASS_IMPL(TkdMRUEdit)

TkdInplaceMRUEdit::TkdInplaceMRUEdit(TComponent* AOwner) : TkdInplacePickEdit(AOwner) { SetImmediateDropDown(false); }

std::unique_ptr<TkdEditViewData> TkdInplaceMRUEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplacePickEdit::CreateViewData(PaintCopy);
  if (auto* M = dynamic_cast<TkdMRUEditViewData*>(VD.get())) M->ShowEllipsis = FShowEllipsis;
  return VD;
}

// The inherited validation runs first, so a text it rejects by throwing does not reach the list.
void TkdInplaceMRUEdit::ValidateEdit() {
  TkdInplacePickEdit::ValidateEdit();
  if (GetModified()) AddItem(GetText());
}

void TkdInplaceMRUEdit::PressButton(bool NoCapture, int32_t Index) {
  if (Index == 1 && FShowEllipsis) {
    // The ellipsis button only raises its event when clicked; it never opens the list.
    FPressedButton = Index;
    FHotButton = Index;
    if (!NoCapture && HandleAllocated()) SetCapture(GetHandle());
    RepaintFrame();
    if (CanFocus() && !Focused()) SetFocus();
    return;
  }
  TkdInplacePickEdit::PressButton(NoCapture, Index);
}

void TkdInplaceMRUEdit::ButtonClick(int32_t VisibleIndex) {
  if (VisibleIndex == 1 && FShowEllipsis) {
    DoEllipsisClick();
    return;
  }
  TkdInplacePickEdit::ButtonClick(VisibleIndex);
}

void TkdInplaceMRUEdit::ButtonsToViewData(TkdDropDownEditViewData* VD) {
  TkdInplacePickEdit::ButtonsToViewData(VD);
  if (!FShowEllipsis || VD->ButtonCount == 0 || VD->ButtonCount >= kdMaxEditButtons) return;
  TkdEditButtonViewInfo& First = VD->Buttons[0];
  TkdEditButtonViewInfo& B = VD->Buttons[VD->ButtonCount];
  // A glyph moves to the ellipsis button; the drop-down button then shows its arrow.
  B.Glyph = First.Glyph;
  B.Kind = B.Glyph ? 2 : 0;
  B.Index = 1;
  B.LeftAligned = First.LeftAligned;
  First.Glyph = nullptr;
  First.Kind = 1;
  First.Width = DefaultButtonWidth(VD, First);
  B.Width = DefaultButtonWidth(VD, B);
  ++VD->ButtonCount;
}

void TkdInplaceMRUEdit::DoEllipsisClick() {
  if (OnEllipsisClick) OnEllipsisClick(this);
}

// With a limit of 3 and a,b,c, adding d makes d,a,b,c and trimming leaves d,a,b. A text already
// present adds nothing, so that path needs no trimming.
void TkdInplaceMRUEdit::AddItem(const std::string& Text) {
  if (Text.empty()) return;
  TStringList* Items = FItems.get();
  const int32_t At = Items->IndexOf(Text);
  if (At >= 0) {
    // A sorted list keeps its order; the entry is already there.
    if (!Items->GetSorted() && At > 0) Items->Move(At, 0);
    return;
  }
  if (Items->GetSorted()) {
    Items->Add(Text);  // takes its sorted place
  } else {
    Items->Insert(0, Text);
  }
  TrimItems();
}

// Unsorted, the tail is the entry unused for longest. Sorted, it is the last in order, which can
// be the text just added.
void TkdInplaceMRUEdit::TrimItems() {
  if (FMaxItemCount <= 0) return;
  while (FItems->GetCount() > FMaxItemCount) FItems->Delete(FItems->GetCount() - 1);
}

void TkdInplaceMRUEdit::SetMaxItemCount(int32_t Value) {
  if (Value < 0) Value = 0;
  if (FMaxItemCount == Value) return;
  FMaxItemCount = Value;
  TrimItems();
}

void TkdInplaceMRUEdit::SetShowEllipsis(bool Value) {
  if (FShowEllipsis == Value) return;
  FShowEllipsis = Value;
  StyleChanged();
}

void TkdInplaceMRUEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TkdInplacePickEdit::KeyDown(Key, Shift);
  if (Key == VK_RETURN && FShowEllipsis && Shift.Contains(ssCtrl) && IsTextEditable()) {
    if (HandleAllocated()) {
      MSG M;
      // Ctrl+Enter also queues a line feed as WM_CHAR; it is removed before the event runs so that
      // it is not typed into the text.
      PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    DoEllipsisClick();
    Key = 0;
  }
}
