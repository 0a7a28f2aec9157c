// Popup list boxes and the pick editor.
#include <algorithm>

#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"
#include "dataeditors/kdEditor.h"

// Completes typed text from a list of items and shows those items in a popup that leaves the focus
// in the editor. Typing builds FSearchText, and CompleteText writes the first matching item with
// the untyped rest selected; arrow keys and double clicks go through StepItem instead. DropDown
// copies the items into the popup through PrepareList before showing it, and CloseUp hides it and,
// if accepted, takes over its selected item. FRefreshLock is raised while the editor changes its
// own text, so that ResetSearch leaves the typed prefix alone.
KLV_CLASS_IMPL(TCustomkdPopupListBox)
KLV_CLASS_IMPL(TCustomkdPopupPickListBox)
KLV_CLASS_IMPL(TkdPopupPickListBox)
KLV_CLASS_IMPL(TkdInplacePickEdit)

namespace {

int32_t BorderInset(TkdPopupBorder B) {
  switch (B) {
    case pbSingle: return 1;
    case pbFrame3D: return 4;
    case pbFlat: return 2;
    default: return 0;
  }
}

// Ignores case, so "apple" finds "Apple" in the lookups below.
bool TextEquals(const std::string& A, const std::string& B) { return AnsiCompareText(A, B) == 0; }

}  // namespace

// ---------------------------------------------------------------------------------------
// TCustomkdPopupListBox

TCustomkdPopupListBox::TCustomkdPopupListBox(TComponent* AOwner) : TListBox(AOwner) {
  FTabStop = false;
  FVisible = false;
  // With variable heights the list asks MeasureItem, so rows follow the font.
  SetStyle(lbOwnerDrawVariable);
  SetShowHint(false);
}

void TCustomkdPopupListBox::SetPopupBorder(TkdPopupBorder Value) {
  if (FPopupBorder == Value) return;
  FPopupBorder = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomkdPopupListBox::SetShadow(bool Value) {
  if (FShadow == Value) return;
  FShadow = Value;
  if (HandleAllocated()) RecreateWnd();
}

TRect TCustomkdPopupListBox::FrameInsets() const {
  // The result holds four distances, not a rectangle. The shadow adds to the right and bottom
  // only: pbFlat with a shadow of 4 gives 2, 2, 6, 6.
  const int32_t B = BorderInset(FPopupBorder), S = FShadow ? FShadowSize : 0;
  return TRect{B, B, B + S, B + S};
}

void TCustomkdPopupListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  // Assigned, not added, so the base's child and visible bits are gone: the window starts hidden,
  // and without a parent it can reach beyond the form.
  Params.Style = WS_POPUP | WS_VSCROLL;
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.WndParent = nullptr;
}

void TCustomkdPopupListBox::CreateWindowDone() {
  TListBox::CreateWindowDone();
  // A region belongs to one window and one size, so it is set for each new window here and again
  // in Resize.
  SetPopupWindowRegion(GetHandle(), FShadow, FShadowSize);
}

void TCustomkdPopupListBox::Resize() {
  TListBox::Resize();
  if (HandleAllocated()) SetPopupWindowRegion(GetHandle(), FShadow, FShadowSize);
}

void TCustomkdPopupListBox::MeasureItem(int32_t Index, int32_t& Height) {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  SIZE Sz{};
  // "Wg" has a tall letter and one reaching below the line. PrepareList multiplies the stored
  // height by the row count, hence at least 1.
  GetTextExtentPoint32(DC, "Wg", 2, &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  FMeasuredItemHeight = std::max<int32_t>(Sz.cy, 1);
  Height = FMeasuredItemHeight;
  TListBox::MeasureItem(Index, Height);
}

// Clicks choose without taking the focus from the editor.
void TCustomkdPopupListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    const int32_t I = ItemAtPos(TPoint{X, Y}, true);
    if (I >= 0 && I != GetItemIndex()) SetItemIndex(I);
  }
  TControl::MouseDown(Button, Shift, X, Y);
}

void TCustomkdPopupListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The selection follows the pointer without a button held. KeyPress in the editor has to discard
  // waiting moves for this reason.
  const int32_t I = ItemAtPos(TPoint{X, Y}, true);
  if (I >= 0 && I != GetItemIndex()) SetItemIndex(I);
  TListBox::MouseMove(Shift, X, Y);
}

void TCustomkdPopupListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      // The frame is taken off before the default handling, which then places the scroll bar
      // inside what is left. In the other order the bar would lie on the frame.
      RECT* R = reinterpret_cast<RECT*>(Message.LParam);
      const TRect In = FrameInsets();
      R->left += In.left;
      R->top += In.top;
      R->right = std::max(R->left, R->right - In.right);
      R->bottom = std::max(R->top, R->bottom - In.bottom);
      // The scroll bar keeps its place inside the frame.
      DefaultHandler(Message);
      Message.Result = 0;
      return;
    }
    case WM_NCPAINT: {
      TListBox::Dispatch(Message);
      const LONG Style = GetWindowLong(GetHandle(), GWL_STYLE);
      DrawPopupWindowFrame(GetHandle(), FPopupBorder, (Style & WS_HSCROLL) && (Style & WS_VSCROLL), FShadow,
                           FShadowSize);
      return;
    }
    // The click still arrives, but the popup does not become the active window.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    default: break;
  }
  TListBox::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// TCustomkdPopupPickListBox and TkdPopupPickListBox

void TCustomkdPopupPickListBox::KeyPress(char& Key) {
  const unsigned char C = static_cast<unsigned char>(Key);
  if (C == VK_BACK || C == VK_ESCAPE) {
    FSearchText.clear();
  } else if (C >= 32) {
    // The time of the key (the message's), as the user typed it.
    const DWORD Now = static_cast<DWORD>(GetMessageTime());
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x100
    // is 0x200, or 512 ms. After more than two seconds a new search begins.
    if (Now - FLastSearchTime > 2000) FSearchText.clear();
    FLastSearchTime = Now;
    // At 32 characters further keys are swallowed without changing the search.
    if (FSearchText.size() < 32) {
      FSearchText += Key;
      int32_t Found = -1;
      for (int32_t I = 0; I < GetItems()->GetCount() && Found < 0; ++I) {
        const std::string S = GetItems()->Get(I);
        if (S.size() >= FSearchText.size() && TextEquals(S.substr(0, FSearchText.size()), FSearchText)) Found = I;
      }
      if (Found >= 0)
        SetItemIndex(Found);
      else
        FSearchText.pop_back();
    }
    Key = 0;
    return;
  }
  TCustomkdPopupListBox::KeyPress(Key);
}

void TkdPopupPickListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomkdPopupPickListBox::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && OnListMouseUp) OnListMouseUp(this, Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------------------
// TkdInplacePickEdit

TkdInplacePickEdit::TkdInplacePickEdit(TComponent* AOwner)
    : TkdInplaceDropDownEdit(AOwner), FItems(std::make_unique<TStringList>()) {
  // Created with the editor as its owner, so the destructor does not delete it. The callback
  // captures this editor.
  FPopupList = new TkdPopupPickListBox(this);
  FPopupList->SetIntegralHeight(true);
  FPopupList->SetItemHeight(11);
  FPopupList->OnListMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    ListMouseUp(S, B, Sh, X, Y);
  };
  FSearchStyle = true;
}

TkdInplacePickEdit::~TkdInplacePickEdit() = default;

TStrings* TkdInplacePickEdit::GetItems() const { return FItems.get(); }

void TkdInplacePickEdit::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TkdInplacePickEdit::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // The open list shows a copy in the old order, so it is closed without accepting anything.
  if (IsPopupOpen()) CloseUp(false);
  FSorted = Value;
  FItems->SetSorted(Value);
}

void TkdInplacePickEdit::SetDropDownListStyle(bool Value) {
  if (FDropDownListStyle == Value) return;
  FDropDownListStyle = Value;
  ApplyReadOnly(GetReadOnly());
}

void TkdInplacePickEdit::LoadValue(const Variant& Value) {
  TkdInplaceDropDownEdit::LoadValue(Value);
  ResetSearch();
}

void TkdInplacePickEdit::SetActive(bool Value) {
  TkdInplaceDropDownEdit::SetActive(Value);
  ResetSearch();
}

void TkdInplacePickEdit::ApplyReadOnly(bool Value) {
  TkdInplaceDropDownEdit::ApplyReadOnly(Value);
  // The base may just have made the window writable. In list style the window must insert nothing
  // itself; KeyPress still changes the text through SetText.
  if (FDropDownListStyle && HandleAllocated()) SendMessage(GetHandle(), EM_SETREADONLY, TRUE, 0);
}

bool TkdInplacePickEdit::IsTextEditable() { return !FDropDownListStyle && TkdInplaceDropDownEdit::IsTextEditable(); }

void TkdInplacePickEdit::ResetSearch() {
  // While the lock is held the prefix survives. Code that wants to end a search must therefore
  // call this before raising the lock, as StepItem and SetItemIndex do.
  if (FRefreshLock > 0) return;
  FSearchActive = false;
  FSearchText.clear();
}

void TkdInplacePickEdit::SetTextIfChanged(const std::string& Value) {
  // This comparison is exact, unlike TextEquals: "apple" to "Apple" is a change and marks the
  // editor modified, while an equal text does not.
  if (GetText() == Value) return;
  // A count, not a flag, because calls nest: ClearText raises it to 1 and this to 2.
  TScopedValue<int32_t> Lock(FRefreshLock, FRefreshLock + 1);
  SetText(Value);
  SetModified(true);
}

void TkdInplacePickEdit::ClearText() {
  if (!CanChangeValue()) return;
  TScopedValue<int32_t> Lock(FRefreshLock, FRefreshLock + 1);
  SetTextIfChanged("");
}

int32_t TkdInplacePickEdit::FindItemByPrefix(const std::string& S) {
  // An empty prefix would match the first item of any list.
  if (S.empty()) return -1;
  for (int32_t I = 0; I < FItems->GetCount(); ++I) {
    const std::string It = FItems->Get(I);
    if (It.size() >= S.size() && TextEquals(It.substr(0, S.size()), S)) return I;
  }
  return -1;
}

int32_t TkdInplacePickEdit::GetItemIndex() {
  // Worked out from the text, not from FItemIndex, so it is right after typing too. Of equal items
  // the first wins.
  const std::string T = GetText();
  for (int32_t I = 0; I < FItems->GetCount(); ++I)
    if (TextEquals(FItems->Get(I), T)) return I;
  return -1;
}

void TkdInplacePickEdit::SetItemIndex(int32_t Value) {
  std::string To;
  if (Value == -1) {
    // -1 clears the text only if it is one of the items; free text stays.
    if (GetItemIndex() < 0) return;
  } else if (Value >= 0 && Value < FItems->GetCount()) {
    To = FItems->Get(Value);
  } else {
    return;
  }
  ResetSearch();
  if (CanChangeValue()) SetTextIfChanged(To);
  SelectAllText();
}

// ---------------------------------------------------------------------------------------
// Selection. The edit window keeps it; a window that does not answer leaves it here.

int32_t TkdInplacePickEdit::GetSelStart() {
  if (HandleAllocated()) {
    // Both start at a value no selection gives, so an unchanged S means the window did not answer
    // and the stored selection is used.
    DWORD S = 0xFFFFFFFF, E = 0xFFFFFFFF;
    SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    if (S != 0xFFFFFFFF) return static_cast<int32_t>(S);
  }
  return std::min(FSelAnchor, FSelCaret);
}

int32_t TkdInplacePickEdit::GetSelLength() {
  if (HandleAllocated()) {
    DWORD S = 0xFFFFFFFF, E = 0xFFFFFFFF;
    SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    if (S != 0xFFFFFFFF) return static_cast<int32_t>(E - S);
  }
  return std::abs(FSelCaret - FSelAnchor);
}

void TkdInplacePickEdit::SetSelection(int32_t Anchor, int32_t Caret) {
  const int32_t N = static_cast<int32_t>(GetText().size());
  // Kept inside the text. Anchor may exceed Caret, which selects backwards and leaves the caret at
  // the front.
  FSelAnchor = std::clamp(Anchor, 0, N);
  FSelCaret = std::clamp(Caret, 0, N);
  if (HandleAllocated()) SendMessage(GetHandle(), EM_SETSEL, FSelAnchor, FSelCaret);
}

void TkdInplacePickEdit::SelectAllText() { SetSelection(0, static_cast<int32_t>(GetText().size())); }

// ---------------------------------------------------------------------------------------
// Completion, stepping and keys.

bool TkdInplacePickEdit::CompleteText() {
  const int32_t I = FindItemByPrefix(FSearchText);
  if (I < 0) return false;
  {
    TScopedValue<int32_t> Lock(FRefreshLock, FRefreshLock + 1);
    // Only where the items are the only choice does the text become the item itself;
    // elsewhere the typed characters stay as typed (a history entry of another case must
    // not change what the user means to search for or write) and only the rest is proposed.
    std::string Item = FItems->Get(I);
    // For the typed "ap" and the item "Apple" the text becomes "apple"; in list style it becomes
    // "Apple".
    if (!FDropDownListStyle && FSearchText.size() <= Item.size()) Item = FSearchText + Item.substr(FSearchText.size());
    if (CanChangeValue()) SetTextIfChanged(Item);
  }
  // The completed part is selected, the caret after the typed prefix.
  const int32_t N = static_cast<int32_t>(GetText().size()), P = static_cast<int32_t>(FSearchText.size());
  // With "ap" completed to "apple", P is 2 and N is 5. The second call selects the same range from
  // its end, which puts the caret at 2.
  SetSelection(P, N);
  SetSelection(N, P);
  return true;
}

void TkdInplacePickEdit::StepItem(int32_t Delta, bool Wrap) {
  if (GetReadOnly() || FItems->GetCount() == 0) return;
  ResetSearch();
  const int32_t N = FItems->GetCount();
  // The item the text matches (the user may have typed another text since the last
  // step), else where the last step ended.
  int32_t Cur = GetItemIndex();
  // FItemIndex may come from a longer list, so the range is tested below and a position that no
  // longer exists starts again at the first item.
  if (Cur < 0) Cur = FItemIndex >= 0 ? FItemIndex : FindItemByPrefix(GetText());
  int32_t New;
  if (Cur < 0 || Cur >= N) {
    New = 0;
  } else {
    New = Cur + Delta;
    if (New < 0) New = 0;
    // With 5 items, position 3 and a step of 7, 10 becomes 4, or 0 when wrapping. Going below zero
    // stops at the first item either way.
    if (New >= N) New = Wrap ? 0 : N - 1;
  }
  FItemIndex = New;
  if (CanChangeValue()) SetTextIfChanged(FItems->Get(New));
  SelectAllText();
}

void TkdInplacePickEdit::KeyPress(char& Key) {
  const unsigned char C = static_cast<unsigned char>(Key);
  bool Consumed = false;
  if (GetReadOnly()) {
    Consumed = true;
  } else if (C == VK_BACK) {
    const std::string T = GetText();
    const int32_t Len = static_cast<int32_t>(T.size());
    // In free text a proposed rest is still selected here. Ending the search leaves the key to the
    // window, which deletes that rest: "apple" with "ple" selected becomes "ap".
    if (GetSelStart() < Len && !FDropDownListStyle) ResetSearch();
    if (FDropDownListStyle) {
      if (GetSelLength() == Len && FCanDeleteText) {
        ClearText();
        Consumed = true;
      } else if (!FSearchActive) {
        FSearchActive = true;
        // With no search running, the whole text is the prefix to shorten: "Apple" gives "Appl",
        // which is completed to "Apple" again with the "e" selected.
        FSearchText = T;
      }
    }
    if (!Consumed && FSearchActive) {
      if (!FSearchText.empty()) FSearchText.pop_back();
      // Where the text may not be deleted, an empty prefix still comes this way: everything gets
      // selected, CompleteText finds nothing and the text stays.
      if (!FSearchText.empty() || (FDropDownListStyle && !FCanDeleteText)) {
        const int32_t P = static_cast<int32_t>(FSearchText.size());
        SetSelection(P, Len);
        SetSelection(Len, P);
        CompleteText();
      } else {
        ClearText();
      }
      Consumed = true;
    }
  } else if (C >= 32) {
    const std::string T = GetText();
    const int32_t Len = static_cast<int32_t>(T.size());
    // A search goes on only while the text is as long as the prefix. After a completion it is
    // longer, so the prefix is rebuilt from the text.
    if (GetSelStart() < Len - GetSelLength() || T.size() != FSearchText.size()) ResetSearch();
    const int32_t MaxLen =
        HandleAllocated() ? static_cast<int32_t>(SendMessage(GetHandle(), EM_GETLIMITTEXT, 0, 0)) : 0;
    if (FSearchActive && (MaxLen == 0 || Len < MaxLen)) {
      FSearchText += Key;
    } else {
      const int32_t S = GetSelStart(), L = GetSelLength();
      FSearchActive = true;
      // Joins what the window would hold after the key: "apple" with "ple" selected and p typed
      // gives "ap" + "" + "p". The std::min keeps substr from starting past the end.
      FSearchText = T.substr(0, static_cast<size_t>(S)) + T.substr(static_cast<size_t>(std::min(S + L, Len))) + Key;
    }
    // A completion has already put the character into the text, so the key is consumed. Without a
    // match in free text the window inserts it.
    Consumed = CompleteText();
    if (!Consumed && FDropDownListStyle) {
      // Only items may be chosen: a text no item begins with is refused.
      FSearchText.pop_back();
      Consumed = true;
    }
    if (FImmediateDropDown && !IsPopupOpen()) {
      DropDown();
      // DropDown may open nothing, for lack of items or focus. A list appearing under the pointer
      // gets mouse moves that would select the item there, so they are removed before the match is
      // selected.
      if (IsPopupOpen()) {
        MSG M;
        while (FPopupList->HandleAllocated() &&
               PeekMessage(&M, FPopupList->GetHandle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {}
        SyncListToText(GetText());
      }
    }
  }
  if (Consumed) Key = 0;
  TkdInplaceDropDownEdit::KeyPress(Key);
}

void TkdInplacePickEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) ResetSearch();
  if (Key == VK_DELETE && FDropDownListStyle) {
    if (GetSelLength() == static_cast<int32_t>(GetText().size()) && FCanDeleteText) ClearText();
  }
  // In a container these keys are left to the base.
  if (!IsInplace() && FItems->GetCount() > 0 && !Shift.Contains(ssAlt) && !IsPopupOpen()) {
    int32_t Delta = 0;
    switch (Key) {
      case VK_UP: Delta = -1; break;
      case VK_DOWN: Delta = 1; break;
      // A page is one row less than the list shows: 8 rows step by 7. With one row the step is 0
      // and the key goes on to the base.
      case VK_PRIOR: Delta = 1 - FDropDownRows; break;
      case VK_NEXT: Delta = FDropDownRows - 1; break;
      default: break;
    }
    if (Delta != 0) {
      StepItem(Delta, false);
      Key = 0;
      return;
    }
  }
  TkdInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TkdInplacePickEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDBLCLK && FRevertable && FItems->GetCount() > 1) {
    // Wrapping lets repeated double clicks go round all items.
    StepItem(1, true);
    if (IsPopupOpen()) SyncListToText(GetText());
  }
  TkdInplaceDropDownEdit::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// The list.

void TkdInplacePickEdit::DropDown() {
  if (GetReadOnly()) return;
  if (CanFocus() && !Focused()) SetFocus();
  if (!Focused()) return;
  // Runs before the items are counted, so items it adds are shown.
  DoDropDown();
  FPopup = FPopupList;
  if (FItems->GetCount() == 0) return;
  PrepareList();
  SetWindowPos(FPopupList->GetHandle(), HWND_TOPMOST, FPopupList->GetLeft(), FPopupList->GetTop(),
               FPopupList->GetWidth(), FPopupList->GetHeight(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Set only once the window is up; each earlier return leaves the list closed.
  FPopupOpen = true;
  Invalidate();
}

void TkdInplacePickEdit::PrepareList() {
  TkdPopupPickListBox* L = FPopupList;
  L->SetColor(GetColor());
  L->GetFont()->Assign(GetFont());
  L->SetPopupBorder(EffectivePopupBorder());
  L->SetShadow(GetStyle()->GetShadow());
  // Colour, font, frame and items are set before the window is asked for, so a new one is created
  // and measured with them.
  L->GetItems()->Assign(FItems.get());
  L->HandleNeeded();
  const int32_t Rows = std::min(FItems->GetCount(), std::max(FDropDownRows, 1));
  const TRect In = L->FrameInsets();
  // Rows times height, the frame being added below: 8 rows of 13 in a pbFlat frame without shadow
  // make 104 + 4 = 108.
  const int32_t ClientH = L->GetMeasuredItemHeight() * Rows;
  int32_t W = FDropDownWidth;
  // A width of 0 means fitting the widest item, measured in the list's own font, with room for the
  // scroll bar whether or not it is needed.
  if (W == 0) {
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, L->GetFont()->GetHandle());
    int32_t Widest = 10;
    for (int32_t I = 0; I < FItems->GetCount(); ++I) {
      const std::string S = FItems->Get(I);
      SIZE Sz{};
      GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Sz);
      Widest = std::max<int32_t>(Widest, Sz.cx);
    }
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    W = 4 + Widest + GetSystemMetrics(SM_CXVSCROLL) + In.left + In.right;
  }
  L->SetBounds(L->GetLeft(), L->GetTop(), W, ClientH + In.top + In.bottom);
  int32_t Sel = -1;
  const std::string T = GetText();
  for (int32_t I = 0; I < FItems->GetCount() && Sel < 0; ++I)
    if (TextEquals(FItems->Get(I), T)) Sel = I;
  L->SetItemIndex(Sel);
  // Comes last because the size must be final before a place is chosen.
  PlacePopup(L, true);
}

void TkdInplacePickEdit::SyncListToText(const std::string& Text) {
  if (!IsPopupOpen()) return;
  // Counts the popup's own copy, since an index into FItems need not exist there.
  const int32_t N = FPopupList->GetItems()->GetCount();
  int32_t I;
  if (!FSearchActive && FItemIndex < N)
    I = FItemIndex;
  else
    I = FindItemByPrefix(Text);
  FPopupList->SetItemIndex(I >= -1 && I < N ? I : -1);
}

void TkdInplacePickEdit::CloseUp(bool Accept) {
  if (!IsPopupOpen()) return;
  ResetSearch();
  // A button may still be held in the list; whoever has the mouse is told to let go before the
  // window disappears.
  if (HWND Cap = GetCapture()) SendMessage(Cap, WM_CANCELMODE, 0, 0);
  RefocusEditor();
  SetWindowPos(FPopupList->GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  // Cleared before DoCloseUp, so a CloseUp called from there returns at once.
  FPopupOpen = false;
  Invalidate();
  // With nothing selected in the list the current text is the result, and accepting then changes
  // nothing.
  std::string Value = GetText();
  const int32_t Sel = FPopupList->GetItemIndex();
  if (Sel >= 0) Value = FPopupList->GetItems()->Get(Sel);
  DoCloseUp(Value, Accept);
  if (Accept && CanChangeValue()) {
    SetTextIfChanged(Value);
    SelectAllText();
  }
}
