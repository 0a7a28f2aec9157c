// The completion popup: item lists and filtering, selection and scrolling, keys, mouse,
// resizing to whole rows, and painting in its three modes.
#include <algorithm>
#include <cstring>

#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompletionProposal.h"
#include "platform/win32.h"

// Turns keys, mouse and wheel input into changes of the typed text and the selected row, and draws
// the result from an off-screen bitmap. A typed character goes from KeyPress to SetTypedText,
// which refills a narrowed list if needed, rebuilds the shown rows, resets the scroll bar and
// selects a row; Invalidate then leads to PaintTo. FSelectedIndex, the scroll bar position and
// FNbLinesInWindow depend on each other: SetSelectedIndex scrolls to the row, and ScrollBarChange
// pulls the selection after the scroll. Text edits and the final choice go out through the active
// editor and the callbacks, whose handlers may destroy the popup, so the key handlers check FLife
// before touching it again.
KLV_CLASS_IMPL(TKlvBaseCompletionProposalForm)

bool AsciiPrefixEqual(std::string_view Candidate, std::string_view Typed, bool CaseSensitive) {
  // A candidate shorter than the typed text cannot match, and this test also keeps the reads below
  // in bounds. An empty Typed matches every candidate.
  if (Candidate.size() < Typed.size()) return false;
  if (CaseSensitive) return std::memcmp(Candidate.data(), Typed.data(), Typed.size()) == 0;
  for (size_t I = 0; I < Typed.size(); ++I) {
    char A = Candidate[I], B = Typed[I];
    // Only the 26 ASCII letters are folded, so "Pri" matches "PRINT", while bytes above 127 must
    // be equal as they stand.
    if (A >= 'a' && A <= 'z') A = char(A - 32);
    if (B >= 'a' && B <= 'z') B = char(B - 32);
    if (A != B) return false;
  }
  return true;
}

namespace {

// Posted to the popup to open it again after a trigger character, once the key that
// typed it has been handled.
constexpr UINT WM_KLV_DEFERRED_OPEN = WM_APP + 0x4B1;
// Both messages are posted, not sent, so their handlers run after the current key or destruction
// has unwound.
constexpr UINT WM_KLV_DEFERRED_CLOSE = WM_APP + 0x4B2;

}  // namespace

TKlvBaseCompletionProposalForm::TKlvBaseCompletionProposalForm(TComponent* AOwner)
    : TCustomForm(AOwner),
      FItemList(std::make_unique<TStringList>()),
      FInsertList(std::make_unique<TStringList>()),
      FShownList(std::make_unique<TStringList>()),
      FBitmap(std::make_unique<TBitmap>()),
      FTitleBitmap(std::make_unique<TBitmap>()),
      FPaintCanvas(std::make_unique<TCanvas>()),
      FTitleFont(std::make_unique<TFont>()),
      FFont(std::make_unique<TFont>()),
      FColumns(std::make_unique<TProposalColumns>(AOwner)) {
  FBorderStyle = bsNone;
  FVisible = false;
  FKeyPreview = true;
  // ItemListChanged moves the scroll bar, because FSelectedIndex starts at 0, so the item list
  // must not change before FScrollBar is created below.
  FItemList->OnChange = MakeEvent(this, &TKlvBaseCompletionProposalForm::ItemListChanged);
  FTitleFont->SetName("MS Sans Serif");
  FTitleFont->SetSize(8);
  FTitleFont->SetStyle(TFontStyles{fsBold});
  FTitleFont->SetColor(clBtnText);
  // Hooked after the font is set up, so these first settings do not each trigger a new
  // measurement.
  FTitleFont->OnChange = MakeEvent(this, &TKlvBaseCompletionProposalForm::FontsChanged);
  FFont->SetName("MS Sans Serif");
  FFont->SetSize(8);
  FFont->OnChange = MakeEvent(this, &TKlvBaseCompletionProposalForm::FontsChanged);
  FScrollBar = new TScrollBar(this);
  FScrollBar->SetKind(sbVertical);
  FScrollBar->SetParent(this);
  FScrollBar->SetWidth(GetSystemMetrics(SM_CXVSCROLL));
  FScrollBar->OnChange = MakeEvent(this, &TKlvBaseCompletionProposalForm::ScrollBarChange);
  FScrollBar->OnScroll = MakeEvent(this, &TKlvBaseCompletionProposalForm::ScrollBarScroll);
  FScrollBar->OnEnter = MakeEvent(this, &TKlvBaseCompletionProposalForm::ScrollBarEnter);
  // Measures both fonts once by hand, so that the row height is known before any size is computed
  // from it.
  FontsChanged(nullptr);
}

TKlvBaseCompletionProposalForm::~TKlvBaseCompletionProposalForm() {
  // The editor holds a pointer to this form in its focus list while FInFocusList is set, so it has
  // to be taken out before the form goes.
  if (FActiveEditor && FInFocusList) FActiveEditor->RemoveFocusControl(this);
  FActiveEditor = nullptr;
}

// ---- Window --------------------------------------------------------------------------

TCustomForm* TKlvBaseCompletionProposalForm::NcTarget() const {
  // The form that owns the proposal (or its multiple-document frame), else the form of
  // the editor served.
  TCustomForm* Form = nullptr;
  // This form's owner is the proposal component, and the proposal's owner is usually the form it
  // was placed on, hence the two steps up.
  if (TComponent* Proposal = GetOwner()) Form = dynamic_cast<TCustomForm*>(Proposal->GetOwner());
  if (!Form && FActiveEditor) Form = FActiveEditor->GetParentForm();
  if (Form && Form->GetFormStyle() == fsMDIChild) {
    if (Application && Application->GetMainForm()) Form = Application->GetMainForm();
  }
  return Form;
}

void TKlvBaseCompletionProposalForm::CreateParams(TCreateParams& Params) {
  TCustomForm::CreateParams(Params);
  Params.Style |= WS_POPUP;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
  // The drop shadow is drawn by windows of our own (UpdateShadow), as the command bars'.
  if (FShownKind == ctCode) Params.Style |= FResizeable ? WS_THICKFRAME : WS_BORDER;
  // An owned popup stays above its owner window. The handle is used only if it exists already, so
  // creating the popup does not force the owner's window into being.
  if (TCustomForm* Form = NcTarget(); Form && Form->HandleAllocated()) Params.WndParent = Form->GetHandle();
}

void TKlvBaseCompletionProposalForm::UpdateShadow() {
  const bool Shown = HandleAllocated() && IsWindowVisible(FHandle);
  if (!Shown) {
    if (FShadow) FShadow->SetVisible(false);
    return;
  }
  // A window made again is another owner: its shadow is made again with it.
  if (FShadow && FShadowOwner != FHandle) FShadow.reset();
  if (!FShadow) {
    FShadow = std::make_unique<TDropShadow>(FHandle);
    FShadowOwner = FHandle;
  }
  // Window rectangle in screen coordinates, frame included, so the shadow falls around the outer
  // edge.
  RECT B{};
  ::GetWindowRect(FHandle, &B);
  FShadow->SetGeometry(RECT{}, B);
  FShadow->SetVisible(true);
}

void TKlvBaseCompletionProposalForm::SetResizeable(bool Value) {
  if (FResizeable == Value) return;
  FResizeable = Value;
  // The frame style is read in CreateParams only, so an existing window has to be made again to
  // show the change.
  if (HandleAllocated()) RecreateWnd();
}

void TKlvBaseCompletionProposalForm::SetShownKind(KlvCompletionType Value) {
  if (FShownKind == Value) return;
  // Only a change to or from ctCode counts. Going from ctHint to ctParams keeps the window, as
  // both have the same style.
  const bool FrameChanges = (FShownKind == ctCode) != (Value == ctCode);
  FShownKind = Value;
  if (FrameChanges && HandleAllocated()) {
    // Hidden first, so that DoHide runs and the editor gets its caret setting back before the
    // window is replaced. FShownKind already has the new value by then.
    if (GetVisible()) SetVisible(false);
    RecreateWnd();
  }
}

void TKlvBaseCompletionProposalForm::SetDefaultKind(KlvCompletionType Value) {
  if (FDefaultKind == Value) return;
  FDefaultKind = Value;
  if (HandleAllocated()) RecreateWnd();
}

// Gaining the activation puts the list into the editor's focus list and takes the keys; losing it
// hides the popup. FInFocusList pairs each AddFocusControl with one RemoveFocusControl, whichever
// of this method, DoHide or the destructor comes first.
void TKlvBaseCompletionProposalForm::Activated(bool Active) {
  if (Active) {
    if (FShownKind == ctCode && FActiveEditor && !FInFocusList) {
      FActiveEditor->AddFocusControl(this);
      FInFocusList = true;
    }
    // The keys come to the popup; the X focus and the window manager's active window
    // stay with the owner (the popup is an override-redirect window).
    if (FShownKind == ctCode && HandleAllocated()) ::SetFocus(FHandle);
    return;
  }
  if (FActiveEditor && FInFocusList) FActiveEditor->RemoveFocusControl(this);
  // Cleared before hiding, because DoHide would otherwise remove the focus control a second time.
  FInFocusList = false;
  SetVisible(false);
}

void TKlvBaseCompletionProposalForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ACTIVATE: {
      const bool Active = LOWORD(static_cast<DWORD_PTR>(Message.WParam)) != WA_INACTIVE;
      // The owner's caption stays active while the popup has the keys.
      if (TCustomForm* Form = NcTarget(); Form && Form->HandleAllocated())
        SendMessage(Form->GetHandle(), WM_NCACTIVATE, Active ? TRUE : FALSE, 0);
      Activated(Active);
      Message.Result = 0;
      return;
    }
    case WM_MOUSEACTIVATE:
      // The hint and parameter boxes never take the activation or the keys.
      if (FShownKind != ctCode) {
        Message.Result = MA_NOACTIVATE;
        return;
      }
      break;
    case WM_GETDLGCODE:
      // Every key, arrows, Tab, Enter and Escape included, comes to KeyDown.
      Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    // Reported as erased without drawing: the painting copies a finished bitmap, and clearing the
    // window first would make it flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_WINDOWPOSCHANGING:
      // SnapSize edits the proposed size in place, before the window takes it, so a drag jumps
      // from whole row to whole row. Moves without a size change are left alone.
      if (FShownKind == ctCode && HandleAllocated())
        if (auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam); Pos && !(Pos->flags & SWP_NOSIZE)) SnapSize(*Pos);
      break;
    case WM_SIZE:
      // The base class goes first so that the client size AfterResize reads is the new one.
      TCustomForm::Dispatch(Message);
      if (FShownKind == ctCode && HandleAllocated()) AfterResize();
      return;
    case WM_WINDOWPOSCHANGED:
      TCustomForm::Dispatch(Message);
      // Showing, hiding, moving and sizing all end in this message, so one call here keeps the
      // shadow in step with the window.
      UpdateShadow();
      return;
    case WM_KLV_DEFERRED_OPEN: OnDeferredOpen(this); return;
    case WM_KLV_DEFERRED_CLOSE: OnDeferredClose(this); return;
    default: break;
  }
  TCustomForm::Dispatch(Message);
}

void TKlvBaseCompletionProposalForm::PostDeferredOpen() {
  // The popup may never have been shown, and a message can be posted only to a window that exists.
  HandleNeeded();
  PostMessage(FHandle, WM_KLV_DEFERRED_OPEN, 0, 0);
}

void TKlvBaseCompletionProposalForm::PostDeferredClose() {
  HandleNeeded();
  PostMessage(FHandle, WM_KLV_DEFERRED_CLOSE, 0, 0);
}

int32_t TKlvBaseCompletionProposalForm::ScrollBarWidth() const { return FScrollBar->GetWidth(); }

int32_t TKlvBaseCompletionProposalForm::CodeHeightFor(int32_t Rows) const {
  // With rows of 13 pixels, no title and a frame of 4, eight rows need 8 * 13 + 0 + 2 * 4 = 112
  // pixels.
  return FRowHeight * Rows + FTitleHeight + 2 * GetSystemMetrics(SM_CYFRAME);
}

// Rounds a proposed outer height to whole rows and stores the row count. With rows of 13, no title
// and a frame of 4, a height of 120 gives 120 / 13 = 9 rows and becomes 9 * 13 + 8 = 125. At least
// one row remains, and the width never falls below the frame plus the scroll bar.
void TKlvBaseCompletionProposalForm::SnapSize(WINDOWPOS& Pos) {
  const int32_t Frame = GetSystemMetrics(SM_CYFRAME);
  int32_t Rows = 0;
  if (FRowHeight > 0) Rows = std::max(1, (Pos.cy - FTitleHeight) / FRowHeight);
  if (FRowHeight > 0) FNbLinesInWindow = Rows;
  Pos.cy = Rows * FRowHeight + FTitleHeight + 2 * Frame;
  Pos.cx = std::max<int>(Pos.cx, 2 * Frame + ScrollBarWidth());
}

void TKlvBaseCompletionProposalForm::AfterResize() {
  // Counted again from the client area, which has no frame in it, so the row count agrees with the
  // size the window really got.
  if (FRowHeight > 0) FNbLinesInWindow = std::max(0, (GetClientHeight() - FTitleHeight) / FRowHeight);
  ResizeBuffers();
  UpdateScrollBar();
  Invalidate();
}

void TKlvBaseCompletionProposalForm::DoShow() {
  if (FActiveEditor) {
    FOldShowCaret = FActiveEditor->GetAlwaysShowCaret();
    // While the list has the keys the editor has lost the focus and would hide its caret. It is
    // kept visible only if the editor had the focus when the popup opened; DoHide restores the
    // saved setting.
    FActiveEditor->SetAlwaysShowCaret(FActiveEditor->HandleAllocated() && GetFocus() == FActiveEditor->GetHandle());
  }
  OnPopupShow(this);
}

void TKlvBaseCompletionProposalForm::DoHide() {
  if (FActiveEditor) {
    FActiveEditor->SetAlwaysShowCaret(FOldShowCaret);
    if (FInFocusList) FActiveEditor->RemoveFocusControl(this);
  }
  FInFocusList = false;
  // Only the list's size is handed back to the proposal; the passive boxes must not overwrite the
  // remembered width and row count.
  if (FShownKind == ctCode) OnRememberSize(GetWidth(), FNbLinesInWindow);
  OnPopupClose(this);
}

// Shows the window without SetVisible, so DoShow and FVisible are handled by hand. DoShow runs
// only on the first call while shown; later calls just repaint.
void TKlvBaseCompletionProposalForm::ShowPassive() {
  HandleNeeded();
  if (!FVisible) {
    DoShow();
    FVisible = true;
  }
  // SW_SHOWNA shows the window in its current size and place without activating it.
  ShowWindow(FHandle, SW_SHOWNA);
  Invalidate();
  Update();
}

void TKlvBaseCompletionProposalForm::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomForm::Notification(AComponent, Operation);
  // The image list belongs to someone else; the pointer is dropped when that list is destroyed so
  // that painting does not use it.
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TKlvBaseCompletionProposalForm::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages) FImages->FreeNotification(this);
}

// ---- Fonts, heights and buffers ------------------------------------------------------

void TKlvBaseCompletionProposalForm::FontsChanged(TObject*) {
  UpdateRowHeight();
  ResizeBuffers();
}

void TKlvBaseCompletionProposalForm::SetFont(TFont* Value) { FFont->Assign(Value); }
void TKlvBaseCompletionProposalForm::SetTitleFont(TFont* Value) { FTitleFont->Assign(Value); }

void TKlvBaseCompletionProposalForm::SetTitle(const std::string& Value) {
  FTitle = Value;
  ResizeBuffers();
}

void TKlvBaseCompletionProposalForm::SetItemHeight(int32_t Value) {
  if (FItemHeight == Value) return;
  FItemHeight = Value;
  UpdateRowHeight();
}

void TKlvBaseCompletionProposalForm::SetMargin(int32_t Value) { FMargin = Value; }

void TKlvBaseCompletionProposalForm::SetNbLinesInWindow(int32_t Value) { FNbLinesInWindow = std::max(0, Value); }

// Measures both fonts on the bitmap's canvas, which needs no window. A positive FItemHeight
// overrides the font's height for the rows, but FFontHeight is kept for centering text in them.
void TKlvBaseCompletionProposalForm::UpdateRowHeight() {
  TCanvas* C = FBitmap->GetCanvas();
  C->SetFont(FTitleFont.get());
  FTitleFontHeight = C->TextHeight("CompletionProposal");
  C->SetFont(FFont.get());
  FFontHeight = C->TextHeight("CompletionProposal");
  FRowHeight = FItemHeight > 0 ? FItemHeight : FFontHeight;
}

void TKlvBaseCompletionProposalForm::ResizeBuffers() {
  const int32_t W = GetClientWidth(), H = GetClientHeight();
  // Computed before the early return for a hidden popup, because CodeHeightFor needs the title
  // height to size the window before it shows. A 13 pixel title font gives a bar of 17.
  if (FShownKind == ctCode) FTitleHeight = FTitle.empty() ? 0 : FTitleFontHeight + 4;
  // A hidden popup keeps no pictures (a few hundred kilobytes for each proposal, from the
  // program's start on): painting sizes them once it shows.
  if (!GetVisible()) {
    FBitmap->SetSize(0, 0);
    FTitleBitmap->SetSize(0, 0);
    return;
  }
  if (FShownKind == ctCode) {
    const int32_t LW = W - ScrollBarWidth(), LH = H - FTitleHeight;
    if (LW >= 0 && LH >= 0) FBitmap->SetSize(LW, LH);
    if (W > 0 && FTitleHeight > 0) FTitleBitmap->SetSize(W, FTitleHeight);
  } else if (W > 0 && H > 0) {
    FBitmap->SetSize(W, H);
  }
}

// Makes the scroll position the index of the top row. With 20 rows and 8 visible the range is 0 to
// 12, and position 12 shows rows 12 to 19. When all rows fit, the range is 0 and the bar is
// disabled.
void TKlvBaseCompletionProposalForm::UpdateScrollBar() {
  if (FShownKind != ctCode) return;
  const int32_t W = GetClientWidth(), H = GetClientHeight();
  FScrollBar->SetBounds(W - ScrollBarWidth(), FTitleHeight, ScrollBarWidth(), std::max(0, H - FTitleHeight));
  const int32_t Count = FShownList->GetCount();
  if (Count < FNbLinesInWindow) {
    FScrollBar->SetPageSize(0);
    FScrollBar->SetParams(0, 0, 0);
    FScrollBar->SetEnabled(false);
    return;
  }
  const int32_t Max = Count - FNbLinesInWindow;
  // A shorter list may leave the old position past the new end, so it is clamped to the last full
  // page.
  FScrollBar->SetParams(std::min(FScrollBar->GetPosition(), Max), 0, Max);
  if (Max != 0) {
    FScrollBar->SetLargeChange(FNbLinesInWindow);
    FScrollBar->SetPageSize(1);
    FScrollBar->SetEnabled(true);
  } else {
    FScrollBar->SetEnabled(false);
  }
}

void TKlvBaseCompletionProposalForm::SetColumns(TProposalColumns* Value) { FColumns->Assign(Value); }

// ---- Lists, filtering and selection ---------------------------------------------------

void TKlvBaseCompletionProposalForm::ItemListChanged(TObject*) {
  // The plain texts belong to the old items; MatchTextOf makes them again when next asked.
  FPlainCacheValid = false;
  if (FSelectedIndex >= 0) FScrollBar->SetPosition(FSelectedIndex);
}

void TKlvBaseCompletionProposalForm::SetItemList(TStrings* Value) {
  FItemList->Assign(Value);
  // The full copy is what the passive boxes show, since SetTypedText returns before filtering for
  // them. For the list, SetTypedText narrows it again if filtering is on.
  FShownList->Assign(Value);
  SetTypedText(FTypedText);
}

void TKlvBaseCompletionProposalForm::SetInsertList(TStrings* Value) { FInsertList->Assign(Value); }

// Picks the text that typing is compared with: the insert text if scoUseInsertList is set, else
// the display text, stripped of its formatting if scoUsePrettyText is set. An item without an
// insert text counts as empty and so matches only while nothing is typed.
std::string TKlvBaseCompletionProposalForm::MatchTextOf(int32_t Index) {
  if (FOptions.Contains(scoUseInsertList))
    return Index >= 0 && Index < FInsertList->GetCount() ? FInsertList->Get(Index) : std::string();
  if (!FOptions.Contains(scoUsePrettyText)) return FItemList->Get(Index);
  // All items are stripped in one pass and kept, as filtering asks for each of them after every
  // typed character.
  if (!FPlainCacheValid) {
    FPlainCache.clear();
    FPlainCache.reserve(size_t(FItemList->GetCount()));
    for (int32_t I = 0; I < FItemList->GetCount(); ++I) FPlainCache.push_back(PlainTextOf(FItemList->Get(I)));
    FPlainCacheValid = true;
  }
  return Index >= 0 && Index < int32_t(FPlainCache.size()) ? FPlainCache[size_t(Index)] : std::string();
}

bool TKlvBaseCompletionProposalForm::ItemMatches(int32_t Index) {
  if (Index < 0 || Index >= FItemList->GetCount()) return false;
  const std::string Candidate = MatchTextOf(Index);
  const bool CaseSensitive = FOptions.Contains(scoCaseSensitive);
  if (FOptions.Contains(scoAnsiStrings)) {
    // The locale comparison works on whole strings, so the candidate is cut to the typed length,
    // in bytes, before the two are compared.
    if (Candidate.size() < FTypedText.size()) return false;
    const std::string Prefix = Candidate.substr(0, FTypedText.size());
    return (CaseSensitive ? AnsiCompareStr(Prefix, FTypedText) : AnsiCompareText(Prefix, FTypedText)) == 0;
  }
  return AsciiPrefixEqual(Candidate, FTypedText, CaseSensitive);
}

// Rebuilds the shown rows from the matching items. With "Add", "Bar", "Assign" and "a" typed
// without case, rows 0 and 1 carry the item indexes 0 and 2. The object slots hold these numbers,
// not pointers, so nothing may dereference or free them.
void TKlvBaseCompletionProposalForm::FilterItems() {
  TUpdateScope Update(FShownList.get());
  FShownList->Clear();
  for (int32_t I = 0; I < FItemList->GetCount(); ++I)
    if (ItemMatches(I)) FShownList->AddObject(FItemList->Get(I), reinterpret_cast<TObject*>(intptr_t(I)));
}

// Sets the filter text and brings rows and selection in line with it. Without
// scoLimitToMatchedText the rows stay and the first match is selected, or row 0 if there is none.
// For the hint and parameter boxes the text is only stored.
void TKlvBaseCompletionProposalForm::SetTypedText(const std::string& Value) {
  FTypedText = Value;
  if (FShownKind != ctCode) return;
  // A refill that calls SetItemList comes back into this method; FRefilling stops it from starting
  // another refill.
  if (FNarrowed && Value != FNarrowedTo && OnRefill && !FRefilling) {
    FRefilling = true;
    TScopeExit Done([this] { FRefilling = false; });
    OnRefill(this);
  }
  if (FOptions.Contains(scoLimitToMatchedText)) {
    FilterItems();
    UpdateScrollBar();
    // Row 0 even when nothing matches (then the list is empty).
    FSelectedIndex = -1;
    SetSelectedIndex(0);
    // With no rows SetSelectedIndex refuses 0, so the state is reset by hand and the empty list is
    // painted.
    if (FSelectedIndex < 0) {
      FSelectedIndex = 0;
      FScrollBar->SetPosition(0);
      Invalidate();
    }
    return;
  }
  int32_t Found = 0;
  for (int32_t I = 0; I < FItemList->GetCount(); ++I)
    if (ItemMatches(I)) {
      Found = I;
      break;
    }
  SetSelectedIndex(Found);
}

void TKlvBaseCompletionProposalForm::SetSelectedIndex(int32_t Value) {
  // Out-of-range values are ignored, not clamped. Callers rely on this: End on an empty list
  // passes -1, and a click below the last row passes too large an index.
  if (Value < 0 || Value == FSelectedIndex || Value > FShownList->GetCount() - 1) return;
  // Stored before the scroll bar moves, so that ScrollBarChange finds the selection inside the
  // visible rows and leaves it alone. From position 0 with 8 rows, selecting row 10 scrolls to 3,
  // which shows rows 3 to 10.
  FSelectedIndex = Value;
  const int32_t Pos = FScrollBar->GetPosition();
  if (Value < Pos)
    FScrollBar->SetPosition(Value);
  else if (Value > Pos + FNbLinesInWindow - 1)
    FScrollBar->SetPosition(Value - FNbLinesInWindow + 1);
  // Handlers get the index into ItemList, not the filtered row, and hear nothing while the popup
  // is hidden.
  if (GetVisible() && FShownKind == ctCode && OnChangeItem) OnChangeItem(GetOwner(), ItemListIndex(Value));
  Invalidate();
}

void TKlvBaseCompletionProposalForm::MoveSelection(int32_t Delta) {
  // Moves stop at the ends and do not wrap: with 20 rows, a page of 8 down from row 15 lands on
  // 19, and a page up from row 3 lands on 0.
  if (Delta <= 0)
    SetSelectedIndex(std::max(0, FSelectedIndex + Delta));
  else if (FSelectedIndex + Delta < FShownList->GetCount())
    SetSelectedIndex(FSelectedIndex + Delta);
  else
    SetSelectedIndex(FShownList->GetCount() - 1);
}

int32_t TKlvBaseCompletionProposalForm::ItemListIndex(int32_t Row) const {
  // Only filtered rows carry an index in their object slot; otherwise row and item index are the
  // same.
  if (FOptions.Contains(scoLimitToMatchedText) && Row >= 0 && Row < FShownList->GetCount())
    return int32_t(reinterpret_cast<intptr_t>(FShownList->GetObject(Row)));
  return Row;
}

void TKlvBaseCompletionProposalForm::ScrollBarChange(TObject*) {
  const int32_t Pos = FScrollBar->GetPosition();
  // Scrolling drags the selection along to the nearest visible row: with 8 rows and position 5, a
  // selection of 2 becomes 5 and one of 15 becomes 12.
  if (FSelectedIndex < Pos)
    SetSelectedIndex(Pos);
  else if (FSelectedIndex > Pos + FNbLinesInWindow - 1)
    SetSelectedIndex(Pos + FNbLinesInWindow - 1);
  Invalidate();
}

void TKlvBaseCompletionProposalForm::ScrollBarScroll(TObject*, TScrollCode, int32_t&) {
  if (!FActiveEditor) return;
  // Using the scroll bar must not keep the focus from the editor. The caret setting is turned off
  // and on again so that the second call is a change even if it was on before.
  FActiveEditor->SetFocus();
  FActiveEditor->SetAlwaysShowCaret(false);
  FActiveEditor->SetAlwaysShowCaret(true);
}

void TKlvBaseCompletionProposalForm::ScrollBarEnter(TObject*) { FActiveControl = nullptr; }

// ---- Keys and mouse ------------------------------------------------------------------

void TKlvBaseCompletionProposalForm::Cancel() { OnCancel(this); }
void TKlvBaseCompletionProposalForm::Accept(TShiftState Shift, char EndToken) { OnValidate(this, Shift, EndToken); }
void TKlvBaseCompletionProposalForm::TypedChar(char Key) { OnKeyTyped(this, Key); }

// Handles the keys that move, accept or close. Commands sent to the editor and the callbacks run
// outside code that may destroy the popup, so Watch is tested before members are used after them.
void TKlvBaseCompletionProposalForm::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (FShownKind != ctCode) return;
  const auto Watch = FLife.Watch();
  // Only Shift, Alt and Ctrl count as modifiers; mouse button bits in Shift do not stop Backspace.
  const TShiftState Mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
  auto Run = [this](TKlvEditorCommand C) {
    if (FActiveEditor) FActiveEditor->CommandProcessor(C, '\0', nullptr);
  };
  // Backspace and Left: the last typed character leaves the filter, or the list closes.
  auto StepBack = [&](TKlvEditorCommand C) {
    if (!FTypedText.empty()) {
      // The filter is shortened before the editor's text or caret changes: with "pri" typed, the
      // list already shows the matches for "pr" when the command runs.
      SetTypedText(FTypedText.substr(0, FTypedText.size() - 1));
      Run(C);
    } else {
      Run(C);
      if (Watch.Alive()) Cancel();
    }
  };
  switch (Key) {
    case VK_BACK:
      if (Mods.Empty()) StepBack(ecDeleteLastChar);
      break;
    case VK_TAB:
      if (FOptions.Contains(scoCompleteWithTab)) Accept(Shift, '\0');
      break;
    case VK_RETURN:
      if (FOptions.Contains(scoCompleteWithEnter)) Accept(Shift, '\0');
      break;
    case VK_ESCAPE: Cancel(); break;
    case VK_PRIOR: MoveSelection(-FNbLinesInWindow); break;
    case VK_NEXT: MoveSelection(FNbLinesInWindow); break;
    case VK_HOME: SetSelectedIndex(0); break;
    case VK_END: SetSelectedIndex(FShownList->GetCount() - 1); break;
    case VK_UP:
      if (Shift.Contains(ssCtrl))
        SetSelectedIndex(0);
      else
        MoveSelection(-1);
      break;
    case VK_DOWN:
      if (Shift.Contains(ssCtrl))
        SetSelectedIndex(FShownList->GetCount() - 1);
      else
        MoveSelection(1);
      break;
    case VK_LEFT: StepBack(ecLeft); break;
    case VK_RIGHT: {
      if (!FActiveEditor) break;
      const std::string Line = FActiveEditor->GetLineText();
      const int32_t X = FActiveEditor->GetCaretX();
      // The caret column counts from 1, so in "foo.bar" with the caret at 4 the character to its
      // right is Line[3], the dot. Past the end of the line a space is assumed, which closes the
      // list.
      const char C = X >= 1 && X <= int32_t(Line.size()) ? Line[size_t(X - 1)] : ' ';
      if (C == '\t' || C == ' ' || FEndOfTokenSet.Contains(C)) {
        Cancel();
      } else {
        // Moving right over a word character takes it into the filter, as if it had been typed.
        SetTypedText(FTypedText + C);
      }
      if (Watch.Alive()) Run(ecRight);
      break;
    }
    case VK_DELETE: Run(ecDeleteChar); break;
    // Other keys change nothing here and need no repaint; printable ones arrive in KeyPress.
    default: return;
  }
  if (Watch.Alive()) Invalidate();
}

void TKlvBaseCompletionProposalForm::KeyPress(char& Key) {
  // A character left over from the key that closed the list (Tab, Enter) is not typed.
  if (FShownKind != ctCode || !GetVisible()) return;
  const auto Watch = FLife.Watch();
  const auto Code = static_cast<uint8_t>(Key);
  if (Key == '\b') {
    // KeyDown has already shortened the filter and deleted the character, so only the owner is
    // told.
    TypedChar(Key);
  } else if (Key == '\r' || Key == '\x1b') {
    // handled on key down
  } else if (Code >= 32 && Code <= 122) {
    // An end-of-token character accepts the selected item first. Space is passed on as '\0',
    // meaning no end token. Accepting runs handlers, hence the check that follows.
    if (FEndOfTokenSet.Contains(Key) && OnValidate) Accept(TShiftState{}, Key == ' ' ? '\0' : Key);
    if (!Watch.Alive()) return;
    SetTypedText(FTypedText + Key);
    TypedChar(Key);
  } else {
    if (FActiveEditor) FActiveEditor->CommandProcessor(ecChar, Key, nullptr);
    if (Watch.Alive()) Cancel();
  }
  if (Watch.Alive()) Invalidate();
}

void TKlvBaseCompletionProposalForm::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomForm::MouseDown(Button, Shift, X, Y);
  // Guards the division below.
  if (FRowHeight <= 0) return;
  // With a title of 17, rows of 13 and scroll position 5, a click at Y = 45 gives 28 / 13 = 2, so
  // row 7 is selected.
  SetSelectedIndex((Y - FTitleHeight) / FRowHeight + FScrollBar->GetPosition());
}

bool TKlvBaseCompletionProposalForm::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TCustomForm::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Fine-grained wheels send parts of a notch. Two deltas of 60 move nothing at first and one step
  // on the second, and the remainder below WHEEL_DELTA is kept for the next message.
  FMouseWheelAccumulator += WheelDelta;
  int32_t Step = FNbLinesInWindow;
  if (!Shift.Contains(ssCtrl)) {
    // Stays at 3 if the system setting cannot be read. A step never exceeds one page, and Ctrl
    // always moves by a page.
    UINT Lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
    if (Lines != WHEEL_PAGESCROLL) Step = std::min<int32_t>(int32_t(Lines), FNbLinesInWindow);
  }
  // A positive delta means the wheel turned away from the user, which moves the selection up,
  // hence the minus sign.
  MoveSelection(-(FMouseWheelAccumulator / WHEEL_DELTA) * Step);
  FMouseWheelAccumulator %= WHEEL_DELTA;
  return true;
}

void TKlvBaseCompletionProposalForm::DblClick() {
  TCustomForm::DblClick();
  // The clicks have already selected the row through MouseDown, so accepting takes the row under
  // the pointer.
  if (FShownKind == ctCode) Accept(TShiftState{}, '\0');
}

// ---- Painting --------------------------------------------------------------------------

void TKlvBaseCompletionProposalForm::PaintWindow(HDC DC) { PaintTo(DC); }

void TKlvBaseCompletionProposalForm::PaintTo(HDC DC) {
  FPaintCanvas->SetHandle(DC);
  if (FShownKind == ctCode)
    PaintCode(FPaintCanvas.get());
  else
    PaintPassive(FPaintCanvas.get());
  // The device context belongs to the caller and is let go again, so the canvas never holds it
  // past this call.
  FPaintCanvas->SetHandle(nullptr);
}

void TKlvBaseCompletionProposalForm::PrepareListCanvas() {
  TCanvas* C = FBitmap->GetCanvas();
  C->GetPen()->SetColor(FClBackground);
  C->GetBrush()->SetColor(FClBackground);
  C->SetFont(FFont.get());
}

void TKlvBaseCompletionProposalForm::PaintCode(TCanvas* Target) {
  const int32_t W = GetClientWidth(), H = GetClientHeight();
  const int32_t ListWidth = W - ScrollBarWidth();
  // The buffers are empty while the popup is hidden, so the first paint after showing finds a
  // mismatch here and sizes them.
  if (FBitmap->GetWidth() != std::max(0, ListWidth) || FBitmap->GetHeight() != std::max(0, H - FTitleHeight))
    ResizeBuffers();
  TCanvas* C = FBitmap->GetCanvas();
  PrepareListCanvas();
  C->GetPen()->SetColor(clBtnFace);
  C->Rectangle(0, 0, ListWidth, H);
  // Puts the pen back to the background color after the border was drawn in clBtnFace.
  PrepareListCanvas();
  const int32_t Top = FScrollBar->GetPosition();
  const int32_t Rows = std::min(FNbLinesInWindow, FShownList->GetCount());
  for (int32_t I = 0; I < Rows; ++I) {
    const int32_t N = Top + I;
    if (N >= FShownList->GetCount()) break;
    const TRect Row{0, I * FRowHeight, ListWidth, (I + 1) * FRowHeight};
    const bool Selected = N == FSelectedIndex;
    if (Selected) {
      C->GetBrush()->SetColor(FClSelect);
      C->FillRect(Row);
      C->GetPen()->SetColor(FClSelectedText);
      C->GetFont()->SetColor(FClSelectedText);
    }
    bool Custom = false;
    // A handler that sets Custom has drawn the row itself. For the selected row the highlight and
    // its colors are already in place.
    if (OnPaintItem) OnPaintItem(GetOwner(), ItemListIndex(N), C, Row, Custom);
    if (!Custom) {
      const std::string Item = FShownList->Get(N);
      if (FOptions.Contains(scoUsePrettyText)) {
        // Centers the text in a row taller than the font: a row of 20 with a 13 pixel font starts
        // the text 3 pixels down.
        const TRect R{FMargin, Row.top + (FRowHeight - FFontHeight) / 2, FBitmap->GetWidth(), Row.bottom};
        PaintFormattedText(C, R, Item, FImages, FColumns.get(), Selected);
      } else {
        C->TextOut(FMargin, Row.top, Item);
      }
    }
    // Selection colors, or whatever a handler set, would otherwise carry over into the next row.
    if (Custom || Selected) PrepareListCanvas();
  }
  Target->Draw(0, FTitleHeight, FBitmap.get());
  if (!FTitle.empty() && FTitleHeight > 0 && FTitleBitmap->GetWidth() > 0) {
    TCanvas* T = FTitleBitmap->GetCanvas();
    T->GetBrush()->SetColor(FClTitleBackground);
    T->FillRect(TRect{0, 0, W + 1, FTitleHeight});
    T->GetPen()->SetColor(clBtnShadow);
    T->MoveTo(0, FTitleHeight - 1);
    T->LineTo(W + 1, FTitleHeight - 1);
    T->SetFont(FTitleFont.get());
    // The title is drawn over the filled bar without a background box of its own. The brush is set
    // back to solid afterwards because the next paint fills the bar with it.
    T->GetBrush()->SetStyle(bsClear);
    int32_t X = 2;
    // A 200 pixel bar and an 80 pixel title give X = 60; a title too wide to center starts at 2.
    if (FOptions.Contains(scoTitleIsCentered)) X = std::max(2, (FTitleBitmap->GetWidth() - T->TextWidth(FTitle)) / 2);
    T->TextOut(X, 1, FTitle);
    T->GetBrush()->SetStyle(bsSolid);
    Target->Draw(0, 0, FTitleBitmap.get());
  }
}

void TKlvBaseCompletionProposalForm::PaintPassive(TCanvas* Target) {
  const int32_t W = GetClientWidth(), H = GetClientHeight();
  if (W <= 0 || H <= 0) return;
  if (FBitmap->GetWidth() != W || FBitmap->GetHeight() != H) FBitmap->SetSize(W, H);
  TCanvas* C = FBitmap->GetCanvas();
  C->GetBrush()->SetColor(FClBackground);
  C->FillRect(TRect{0, 0, W, H});
  C->GetPen()->SetColor(cl3DLight);
  // Draws a raised edge in one pen path: left and top in the light color, then right and bottom in
  // the dark one from where the first stopped. LineTo leaves out its end point, so the last line
  // runs to -1 to cover column 0.
  C->MoveTo(0, H - 1);
  C->LineTo(0, 0);
  C->LineTo(W - 1, 0);
  C->GetPen()->SetColor(cl3DDkShadow);
  C->LineTo(W - 1, H - 1);
  C->LineTo(-1, H - 1);
  C->SetFont(FFont.get());
  // Every row is drawn, since these boxes do not scroll; rows start FMargin below the top edge.
  for (int32_t I = 0; I < FShownList->GetCount(); ++I) {
    const TRect Row{0, I * FRowHeight + FMargin, W, (I + 1) * FRowHeight + FMargin};
    bool Custom = false;
    if (OnPaintItem) OnPaintItem(GetOwner(), I, C, Row, Custom);
    if (Custom) continue;
    const std::string Item =
        FShownKind == ctParams ? EmphasizeParameter(FShownList->Get(I), FCurrentIndex) : FShownList->Get(I);
    const TRect R{FMargin + 1, Row.top + (FRowHeight - FFontHeight) / 2, W - 1, Row.bottom};
    PaintFormattedText(C, R, Item, FImages, nullptr, false);
  }
  Target->Draw(0, 0, FBitmap.get());
}
