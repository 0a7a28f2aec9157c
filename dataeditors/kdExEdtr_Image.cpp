/*
 * An in-place editor shows a stored text value as a picture, a description, or both, and lets the
 * user pick another from a drop-down list. The value strings, descriptions and image numbers are
 * parallel lists, so one position found from the value text leads to the other two. Painting takes
 * its settings from a view data object filled in CreateViewData and resolves them through
 * GetImageEditIndexes. DropDown configures the popup list, has FillList load and size it, then
 * shows it; CloseUp hides it and maps the selected row back to a value. Steps by key, typed
 * letters and accepted list rows are stored through SetValueText.
 */
#include <algorithm>

#include "classlib/SysUtils.h"
#include "dataeditors/kdEdLib.h"
#include "dataeditors/kdExEdtr.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TkdImageEditViewData)
KLV_CLASS_IMPL(TkdPopupImageListBox)
KLV_CLASS_IMPL(TkdInplaceImageEdit)
KLV_CLASS_IMPL(TkdImageEdit)

namespace {

bool SameTextCI(const std::string& A, const std::string& B) { return AnsiCompareText(A, B) == 0; }

// Returns the first match, so of two values differing only in case the later one is never found. A
// null list gives -1, the same as no match.
int32_t IndexOfCI(TStrings* List, const std::string& S) {
  if (!List) return -1;
  for (int32_t I = 0; I < List->GetCount(); ++I)
    if (SameTextCI(List->Get(I), S)) return I;
  return -1;
}

// A decimal image index, or -1 for a text that is not one.
int32_t ImageIndexOf(const std::string& S) {
  int32_t V = 0;
  return TryStrToInt(S, V) ? V : -1;
}

// The caller's DC gets its previous font back, so one DC can serve a whole loop of measurements.
int32_t TextWidth(HDC DC, HFONT Font, const std::string& S) {
  HGDIOBJ Old = SelectObject(DC, Font);
  SIZE Sz{};
  GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Sz);
  SelectObject(DC, Old);
  return Sz.cx;
}

}  // namespace

// Finds the value's position once and derives the other two from it; -1 means none. With values A,
// B, C and image indexes "7", "x", A gives image 7, B gives -1 because "x" is not a number, and C
// gives 2, its own position.
TkdImageEditIndexes GetImageEditIndexes(const std::string& ValueText, TStrings* Values, TStrings* Descriptions,
                                        TStrings* ImageIndexes, bool DefaultImages) {
  TkdImageEditIndexes R;
  R.Value = IndexOfCI(Values, ValueText);
  const int32_t P = R.Value;
  // An unlisted value has P = -1, which passes the count test and still yields -1, so no separate
  // check is needed.
  R.Description = Descriptions && P < Descriptions->GetCount() ? P : -1;
  if (DefaultImages) {
    R.Image = P;
  } else if (P >= 0 && ImageIndexes && P < ImageIndexes->GetCount()) {
    R.Image = ImageIndexOf(ImageIndexes->Get(P));
  } else {
    R.Image = P;  // past the listed indexes the position itself stands
  }
  return R;
}

// ---------------------------------------------------------------------------------------
// TkdPopupImageListBox

TkdPopupImageListBox::TkdPopupImageListBox(TComponent* AOwner) : TCustomkdPopupListBox(AOwner) {
  SetStyle(lbOwnerDrawFixed);
}

// The free notification lets Notification clear the pointer when the image list is destroyed
// first. Row height depends on the image height, and an existing window is recreated so that it
// takes up the new height.
void TkdPopupImageListBox::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  FImages = Value;
  if (!Value) return;
  Value->FreeNotification(this);
  SetItemHeight(ImageItemHeight());
  if (HandleAllocated()) RecreateWnd();
}

void TkdPopupImageListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomkdPopupListBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

// Row height is the larger of the text height plus 5 and the image height plus 2. Text 16 high
// with 32-pixel images gives max(21, 34) = 34. The screen DC is used, so this works before the
// list has a window.
int32_t TkdPopupImageListBox::ImageItemHeight() {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  SIZE Sz{};
  GetTextExtentPoint32(DC, "Wg", 2, &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  int32_t H = Sz.cy + 5;
  if (FImages) H = std::max(H, FImages->GetHeight() + 2);
  return H;
}

void TkdPopupImageListBox::MeasureItem(int32_t Index, int32_t& Height) {
  // The inherited height is overwritten below; the font and images decide the row height here.
  TCustomkdPopupListBox::MeasureItem(Index, Height);
  FMeasuredItemHeight = ImageItemHeight();
  Height = FMeasuredItemHeight;
}

void TkdPopupImageListBox::DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) {
  // An index outside the items, such as -1 for an empty list, has no text to fetch and is left to
  // the base class.
  if (Index < 0 || Index >= GetItems()->GetCount()) {
    TCustomkdPopupListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* C = GetCanvas();
  const bool Selected = State.Contains(odSelected);
  C->GetBrush()->SetColor(Selected ? clHighlight : GetColor());
  C->FillRect(Rect);
  HDC DC = C->GetHandle();
  int32_t ImageW = 0;
  if (FImages) {
    ImageW = FImages->GetWidth();
    // ItemImages may be shorter than the items; -2 then fails the range test below and draws no
    // picture. The image column stays reserved through ImageW, so texts line up across rows with
    // and without pictures.
    const int32_t Img = Index < static_cast<int32_t>(ItemImages.size()) ? ItemImages[Index] : -2;
    if (Img >= 0 && Img < FImages->GetCount())
      DrawImageListImage(DC, Rect.left + 1, Rect.top + (Rect.bottom - Rect.top - FImages->GetHeight()) / 2, Img,
                         FImages);
  }
  const std::string S = GetItems()->Get(Index);
  SetBkMode(DC, TRANSPARENT);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  SetTextColor(DC, ColorToRGB(Selected ? clHighlightText : GetFont()->GetColor()));
  RECT T;
  // Both layouts start the text at left + ImageW + 3, two pixels past the image drawn at left + 1.
  // DT_NOPREFIX keeps an ampersand in a description as a plain character.
  if (FMultiLines) {
    T = RECT{Rect.left + 2 + ImageW + 1, Rect.top + 2, Rect.right - 2, Rect.bottom - 2};
    DrawText(DC, S.c_str(), static_cast<int>(S.size()), &T,
             DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS);
  } else {
    T = RECT{Rect.left + ImageW + 3, Rect.top, Rect.right, Rect.bottom};
    DrawText(DC, S.c_str(), static_cast<int>(S.size()), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(DC, Old);
}

void TkdPopupImageListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomkdPopupListBox::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && OnListMouseUp) OnListMouseUp(this, Button, Shift, X, Y);
}

// ---------------------------------------------------------------------------------------
// TkdInplaceImageEdit

TkdInplaceImageEdit::TkdInplaceImageEdit(TComponent* AOwner)
    : TkdInplaceDropDownEdit(AOwner),
      FValues(std::make_unique<TStringList>()),
      FDescriptions(std::make_unique<TStringList>()),
      FImageIndexes(std::make_unique<TStringList>()),
      FImagesLink(std::make_unique<TChangeLink>()),
      FLargeImagesLink(std::make_unique<TChangeLink>()) {
  FClickOpens = true;
  // The list is created with this editor as its owner, and the destructor does not delete it.
  FPopupList = new TkdPopupImageListBox(this);
  FPopupList->OnListMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    ListMouseUp(S, B, Sh, X, Y);
  };
  FImagesLink->OnChange = MakeEvent(this, &TkdInplaceImageEdit::ImagesChanged);
  FLargeImagesLink->OnChange = MakeEvent(this, &TkdInplaceImageEdit::ImagesChanged);
}

TkdInplaceImageEdit::~TkdInplaceImageEdit() {
  // The links are members, destroyed after this body runs. Unregistering first keeps the image
  // lists from holding pointers to dead links.
  if (FImages) FImages->UnRegisterChanges(FImagesLink.get());
  if (FLargeImages) FLargeImages->UnRegisterChanges(FLargeImagesLink.get());
}

void TkdInplaceImageEdit::ImagesChanged(TObject*) { StyleChanged(); }

void TkdInplaceImageEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TkdInplaceDropDownEdit::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Two separate tests, because the same image list may be assigned to both properties.
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FLargeImages) FLargeImages = nullptr;
}

void TkdInplaceImageEdit::SetValues(TStrings* Value) {
  FValues->Assign(Value);
  StyleChanged();
}
void TkdInplaceImageEdit::SetDescriptions(TStrings* Value) {
  FDescriptions->Assign(Value);
  StyleChanged();
}
void TkdInplaceImageEdit::SetImageIndexes(TStrings* Value) {
  FImageIndexes->Assign(Value);
  StyleChanged();
}

void TkdInplaceImageEdit::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  // The link must leave the old list before the pointer is overwritten, or the old list would go
  // on reporting changes to this editor.
  if (FImages) FImages->UnRegisterChanges(FImagesLink.get());
  FImages = Value;
  if (Value) {
    Value->RegisterChanges(FImagesLink.get());
    Value->FreeNotification(this);
  }
  StyleChanged();
}

void TkdInplaceImageEdit::SetLargeImages(TCustomImageList* Value) {
  if (FLargeImages == Value) return;
  if (FLargeImages) FLargeImages->UnRegisterChanges(FLargeImagesLink.get());
  FLargeImages = Value;
  if (Value) {
    Value->RegisterChanges(FLargeImagesLink.get());
    Value->FreeNotification(this);
  }
  StyleChanged();
}

// A repaint is enough: the height this class adds in GetAutoHeight comes from the image list, not
// from this flag.
void TkdInplaceImageEdit::SetDefaultImages(bool Value) {
  if (FDefaultImages == Value) return;
  FDefaultImages = Value;
  Invalidate();
}

void TkdInplaceImageEdit::SetShowDescription(bool Value) {
  if (FShowDescription == Value) return;
  FShowDescription = Value;
  Invalidate();
}

void TkdInplaceImageEdit::SetMultiLineText(bool Value) {
  if (FMultiLineText == Value) return;
  FMultiLineText = Value;
  StyleChanged();
}

void TkdInplaceImageEdit::SetValueText(const std::string& Text) {
  // The comparison is case-sensitive, unlike the lookup in ValueIndex, so changing "abc" to "ABC"
  // counts as a modification. An equal text returns before CanModify is asked and leaves the
  // modified state alone.
  if (Text == GetText() || !IsTextEditable() || !CanModify()) return;
  SetText(Text);
  SetModified(true);
  Invalidate();
}

int32_t TkdInplaceImageEdit::ValueIndex() const { return IndexOfCI(FValues.get(), GetText()); }

void TkdInplaceImageEdit::StepItem(int32_t Delta) {
  if (GetReadOnly() || FValues->GetCount() == 0) return;
  const int32_t Cur = ValueIndex();
  // An unlisted value steps to the first item whatever the direction. Otherwise the move stops at
  // the ends: with 5 values and position 3, a page of 7 gives 10, clamped to 4.
  const int32_t New = Cur < 0 ? 0 : std::clamp(Cur + Delta, 0, FValues->GetCount() - 1);
  SetValueText(FValues->Get(New));
}

// DLGC_WANTARROWS makes a dialog pass the arrow keys to this control, where KeyDown needs them,
// instead of moving the focus.
LRESULT TkdInplaceImageEdit::DialogCode() { return TkdInplaceDropDownEdit::DialogCode() | DLGC_WANTARROWS; }

void TkdInplaceImageEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Keys step through the values in a standalone editor, or in an in-place one with FIncremental
  // set. An open list and Alt combinations are left to the code below.
  if ((!IsInplace() || FIncremental) && !IsPopupOpen() && !Shift.Contains(ssAlt)) {
    bool Used = true;
    // A page is one row less than the drop-down shows, but at least 1, so that a single-row list
    // still moves.
    const int32_t Page = std::max(GetDropDownRows() - 1, 1);
    switch (Key) {
      case VK_UP:
      case VK_LEFT: StepItem(-1); break;
      case VK_DOWN:
      case VK_RIGHT: StepItem(1); break;
      case VK_PRIOR: StepItem(-Page); break;
      case VK_NEXT: StepItem(Page); break;
      // Home and End step by the full count and rely on the clamp in StepItem to land on the first
      // or last value.
      case VK_HOME: StepItem(-FValues->GetCount()); break;
      case VK_END: StepItem(FValues->GetCount()); break;
      default: Used = false;
    }
    if (Used) {
      Key = 0;
      return;
    }
  }
  // Reached for an in-place editor without FIncremental: a plain left or right arrow moves within
  // the container instead of changing the value.
  if (IsInplace() && !IsPopupOpen() && (Key == VK_LEFT || Key == VK_RIGHT) && Shift.Empty()) {
    NavigateContainer(Key == VK_LEFT);
    Key = 0;
    return;
  }
  TkdInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TkdInplaceImageEdit::KeyPress(char& Key) {
  // The base class goes first and may change Key; what it leaves is tested next, and control
  // characters below 32 are not searched for.
  TkdInplaceDropDownEdit::KeyPress(Key);
  if (static_cast<unsigned char>(Key) < 32 || GetReadOnly()) return;
  const int32_t N = FValues->GetCount();
  if (N == 0 || FDescriptions->GetCount() == 0) return;
  const int32_t Cur = ValueIndex();
  const std::string Typed(1, Key);
  // Starts after the current item and wraps, so repeating a letter cycles through its matches.
  // With N = 5 and Cur = 3 the order is 4, 0, 1, 2, 3; with Cur = -1 it is 0 to 4. Adding N keeps
  // the operand of the remainder from going negative.
  for (int32_t Step = 1; Step <= N; ++Step) {
    const int32_t I = (Cur + Step + N) % N;  // from the first when the value is not listed
    if (I >= FDescriptions->GetCount()) continue;
    const std::string D = FDescriptions->Get(I);
    if (!D.empty() && SameTextCI(D.substr(0, 1), Typed)) {
      if (I != Cur) SetValueText(FValues->Get(I));
      break;
    }
  }
  // The character is swallowed even when nothing matched, so it is not handled further as typed
  // text.
  Key = 0;
}

std::unique_ptr<TkdEditViewData> TkdInplaceImageEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceDropDownEdit::CreateViewData(PaintCopy);
  // The view data receives pointers to lists this editor owns, not copies, so it must not be used
  // after the editor is gone.
  if (auto* I = dynamic_cast<TkdImageEditViewData*>(VD.get())) {
    I->DefaultImages = FDefaultImages;
    I->Descriptions = FDescriptions.get();
    I->ImageIndexes = FImageIndexes.get();
    I->Images = FImages;
    I->ShowDescription = FShowDescription;
    I->Values = FValues.get();
    // Descriptions wrap in the editor as in its list.
    if (FMultiLineText) I->DrawAlignment |= KDDT_WORDBREAK;
    // The focus highlight only in a standalone editor whose list is closed.
    I->Focused = I->Focused && !IsInplace() && !IsPopupOpen();
  }
  return VD;
}

// Draws the picture itself, then lends the remaining rectangle and a substitute text to the base
// class. The value comes from the view data rather than the editor's own text. Line measuring and
// other kinds of view data go straight to the base class.
bool TkdInplaceImageEdit::DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdImageEditViewData*>(ViewData);
  if (!VD) return TkdInplaceDropDownEdit::DrawContent(DC, R, PaintCopy, ViewData);
  auto* T = dynamic_cast<TkdTextEditViewData*>(ViewData);
  if (T && T->MeasureLines) return TkdInplaceDropDownEdit::DrawContent(DC, R, PaintCopy, ViewData);
  const std::string Text = VD->Value.IsNullOrEmpty() ? std::string() : VD->Value.AsString();
  const TkdImageEditIndexes Ix =
      GetImageEditIndexes(Text, VD->Values, VD->Descriptions, VD->ImageIndexes, VD->DefaultImages);
  TCustomImageList* Images = VD->Images;
  auto Fill = [&](const TRect& Area) {
    if (!VD->Transparent) FillRect(DC, &Area, VD->Brush);
  };
  auto Draw = [&](int32_t X, int32_t Y) {
    if (Ix.Image >= 0 && Ix.Image < Images->GetCount()) DrawImageListImage(DC, X, Y, Ix.Image, Images);
  };
  TRect TextRect = R;
  std::string Shown = Text;
  // Value and Transparent are changed for the inherited call and must be restored, because the
  // view data belongs to the caller and may be used again.
  const Variant SavedValue = VD->Value;
  const bool SavedTransparent = VD->Transparent;
  if (VD->ShowDescription) {
    if (Ix.Description >= 0) Shown = VD->Descriptions->Get(Ix.Description);
    if (Images) {
      TRect Column = R;
      // The image column is capped at the cell's right edge. A cell from 0 to 100 with 16-pixel
      // images gives a column 0 to 16 and text from 16; a cell 10 wide is all column and leaves
      // the text no width.
      Column.right = std::min(R.right, R.left + Images->GetWidth());
      Fill(Column);
      Draw(Column.left, R.top + (R.bottom - R.top - Images->GetHeight()) / 2);
      TextRect.left = Column.right;
    }
  } else {
    if (Images) {
      Fill(R);
      Draw(R.left + (R.right - R.left - Images->GetWidth()) / 2, R.top + (R.bottom - R.top - Images->GetHeight()) / 2);
      VD->Transparent = true;  // already filled
    }
    // Without descriptions no text is drawn, even when there is no image list.
    Shown.clear();
  }
  // The base class draws the text found in the view data, so the description stands in for the
  // stored value during this call.
  VD->Value = Variant(Shown);
  const bool Result = TkdInplaceDropDownEdit::DrawContent(DC, TextRect, true, ViewData);
  VD->Value = SavedValue;
  VD->Transparent = SavedTransparent;
  return Result;
}

int32_t TkdInplaceImageEdit::GetAutoHeight(TkdEditViewData* ViewData) {
  int32_t H = TkdInplaceDropDownEdit::GetAutoHeight(ViewData);
  if (auto* VD = dynamic_cast<TkdImageEditViewData*>(ViewData); VD && VD->Images)
    H = std::max(H, VD->Images->GetHeight());
  return H;
}

void TkdInplaceImageEdit::DropDown() {
  if (!IsTextEditable() || GetReadOnly()) return;
  if (CanFocus() && !Focused()) SetFocus();
  // SetFocus may not succeed, and the list is not opened for an editor without the focus.
  if (!Focused()) return;
  // Runs before the count test, so values supplied during this call still make it into the list.
  DoDropDown();
  if (FValues->GetCount() == 0) return;
  FPopup = FPopupList;
  FPopupList->SetColor(GetColor());
  FPopupList->GetFont()->Assign(GetFont());
  // Images, font and multi-line mode must be set before FillList, which measures rows and width
  // from the list's font and images.
  FPopupList->SetImages(FLargeImages ? FLargeImages : FImages);
  FPopupList->SetMultiLines(FMultiLineText);
  FPopupList->SetPopupBorder(EffectivePopupBorder());
  FPopupList->SetShadow(GetStyle()->GetShadow());
  FillList();
  SetWindowPos(FPopupList->GetHandle(), HWND_TOPMOST, FPopupList->GetLeft(), FPopupList->GetTop(),
               FPopupList->GetWidth(), FPopupList->GetHeight(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Set before the repaint, because CreateViewData drops the focus highlight while the list is
  // open.
  FPopupOpen = true;
  Invalidate();
}

void TkdInplaceImageEdit::FillList() {
  TkdPopupImageListBox* L = FPopupList;
  TStrings* Items = L->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  L->ItemImages.clear();
  for (int32_t I = 0; I < FValues->GetCount(); ++I) {
    // A value without a description gets an empty row, which keeps row numbers equal to value
    // positions; CloseUp relies on that.
    Items->Add(I < FDescriptions->GetCount() ? FDescriptions->Get(I) : std::string());
    int32_t Img = -1;
    if (FDefaultImages)
      Img = I;
    else if (I < FImageIndexes->GetCount())
      Img = ImageIndexOf(FImageIndexes->Get(I));
    // ItemImages grows in step with the items, and -2 marks a row without a picture.
    L->ItemImages.push_back(Img < 0 ? -2 : Img);
  }
  Items->EndUpdate();
  L->SetItemHeight(L->ImageItemHeight());
  L->HandleNeeded();
  const int32_t ItemH = L->ImageItemHeight();
  // Shows no more rows than there are values: 3 values with 8 allowed rows give 3. A row setting
  // of 0 or less counts as 1.
  const int32_t Rows = std::min(FValues->GetCount(), std::max(GetDropDownRows(), 1));
  const TRect In = L->FrameInsets();
  int32_t W = GetDropDownWidth();
  // Width 0 means fit to content. A longest text of 80 and 16-pixel images give 16 + 82 + 4 = 102,
  // plus a scroll bar if some rows do not fit. Without images the row height stands in for the
  // image width.
  if (W == 0) {
    HDC DC = GetDC(nullptr);
    int32_t TextW = 10;
    for (int32_t I = 0; I < Items->GetCount(); ++I)
      TextW = std::max(TextW, TextWidth(DC, L->GetFont()->GetHandle(), Items->Get(I)) + 2);
    ReleaseDC(nullptr, DC);
    const int32_t ImageW = FLargeImages     ? FLargeImages->GetWidth()
                           : L->GetImages() ? L->GetImages()->GetWidth()
                                            : ItemH;
    W = ImageW + TextW + 4;
    if (FValues->GetCount() > Rows) W += GetSystemMetrics(SM_CXVSCROLL);
  }
  L->SetBounds(L->GetLeft(), L->GetTop(), W + In.left + In.right, ItemH * Rows + In.top + In.bottom);
  // An unlisted value gives -1, which leaves no row selected.
  L->SetItemIndex(ValueIndex());
  // Placement comes after SetBounds because it needs the final size.
  PlacePopup(L, true);
}

void TkdInplaceImageEdit::CloseUp(bool Accept) {
  if (!IsPopupOpen()) return;
  // Whichever window of this thread holds the mouse capture is told to end its tracking before the
  // list disappears.
  if (HWND Cap = GetCapture()) SendMessage(Cap, WM_CANCELMODE, 0, 0);
  RefocusEditor();
  SetWindowPos(FPopupList->GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  // Cleared before DoCloseUp and SetValueText, so both run with the list already marked closed.
  FPopupOpen = false;
  Invalidate();
  const int32_t Sel = FPopupList->GetItemIndex();
  // With no row selected the list just closes: DoCloseUp is not called and the value stays.
  if (Sel < 0 || Sel >= FValues->GetCount()) return;
  std::string Value = FValues->Get(Sel);
  // Called for a cancelled list too, with Accept false; the value is stored only on acceptance.
  DoCloseUp(Value, Accept);
  if (Accept) SetValueText(Value);
}
