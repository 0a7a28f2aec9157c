// Toolbars and the bars collection.
#include "bars/kdBarToolbars.h"

#include <algorithm>

#include "bars/kdBarDocks.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarWindows.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarCustForm.h"
#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/ModalLoop.h"
#include "platform/win32_user.h"

// Holds the state of each toolbar and carries out its moves between docks, floating and hidden. A
// bar's window exists apart from the bar: ShowBar creates it through the item links and HideBar
// destroys it, so setters look it up through GetControl and cope with none. While the manager
// loads, dock, style and visibility are only stored, and ApplyLoadedState later puts them through
// the normal setters. The collection owns the four built-in side docks and runs the mouse drag, in
// which DragBar's message loop feeds positions to MoveDraggedBar and FindDockAt picks the dock
// under them. That path moves the live window and writes the bar's docking fields directly,
// without the hide and show that the setters use.
KLV_CLASS_IMPL(TkdBar)
KLV_CLASS_IMPL(TkdBars)

namespace {
bool Loading(const TkdBarManager* M) { return M && M->IsLoading(); }
// A bar with no manager counts as one being torn down, so code past a Destroying test may use the
// manager pointer without another null check. Loading gives the opposite answer for null, and
// setters then act at once.
bool Destroying(const TkdBarManager* M) { return !M || M->IsDestroying(); }
}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBar

TkdBar::TkdBar(TCollection* ACollection) : TCollectionItem(ACollection) {
  TkdBarManager* M = GetBarManager();
  FFont = std::make_unique<TFont>();
  if (M && M->GetFont()) {
    TScopedValue Updating(FFontUpdating, true);
    FFont->Assign(M->GetFont());
  }
  // Connected only after the manager's font has been copied. FontChanged takes a change it is not
  // warned about as the user choosing a font, which would give each new bar its own font.
  FFont->OnChange = TNotifyEvent(this, &TkdBar::FontChanged);
  FBackgroundBitmap = std::make_unique<TBitmap>();
  FItemLinks = std::make_unique<TkdBarItemLinks>(M, this);
  // The manager is looked up at each change rather than captured, since it is reached through the
  // collection and may be null.
  FItemLinks->OnChange = TkdBarItemLinksChangedEvent([this](TkdBarItemLinks*) {
    if (TkdBarManager* Mg = GetBarManager()) Mg->DesignerModified();
  });
  if (M && !M->IsLoading()) {
    if (M->OnBarAdd) M->OnBarAdd(M, this);
    M->DesignerModified();
  }
}

// Tears down in dependency order. HideBar finds the window through FItemLinks, so the links are
// released after it, and the manager drops its references to this bar while the bar's fields are
// still valid.
TkdBar::~TkdBar() {
  TkdBarManager* M = GetBarManager();
  if (!Destroying(M)) {
    M->DesignerModified();
    if (M->OnBarDelete) M->OnBarDelete(M, this);
  }
  CustomizingFormBarRemoved(this);
  if (FVisible) HideBar();
  FVisible = false;
  if (M) M->ForgetBarToShowAgain(this);
  if (M) M->ForgetAutoHiddenBar(this);
  ReleaseDetachedSubItems();
  if (M && M->GetMainMenuBar() == this) M->SetMainMenuBar(nullptr);
  FItemLinks.reset();
  if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
  FOwnFontHandle = nullptr;
}

TkdBars* TkdBar::GetBars() const { return dynamic_cast<TkdBars*>(GetCollection()); }

TkdBarManager* TkdBar::GetBarManager() const {
  TkdBars* B = GetBars();
  return B ? B->GetBarManager() : nullptr;
}

// Null while the bar is hidden or its links are gone, so callers treat a missing window as nothing
// to update.
TkdBarControl* TkdBar::GetControl() const {
  return FItemLinks ? dynamic_cast<TkdBarControl*>(FItemLinks->GetBarControl()) : nullptr;
}

std::string TkdBar::GetDisplayName() const { return FCaption.empty() ? TCollectionItem::GetDisplayName() : FCaption; }

void TkdBar::SetItemLinks(TkdBarItemLinks* Value) {
  if (Value) FItemLinks->Assign(Value);
}

void TkdBar::Relayout() {
  if (TkdBarControl* W = GetControl()) W->Rebuild();
}

void TkdBar::RefreshWindow() {
  if (TkdBarControl* W = GetControl()) W->RepaintBar();
}

// ---- Properties

void TkdBar::SetAllowClose(bool Value) {
  if (FAllowClose == Value) return;
  FAllowClose = Value;
  if (FDockingStyle == dsNone) Relayout();
}

void TkdBar::SetAllowQuickCustomizing(bool Value) {
  if (FAllowQuickCustomizing == Value) return;
  FAllowQuickCustomizing = Value;
  if (GetBarManager() && EffectiveBarStyle(GetBarManager()) != bmsStandard) Relayout();
}

void TkdBar::SetAlphaBlendValue(uint8_t Value) {
  if (FAlphaBlendValue == Value) return;
  FAlphaBlendValue = Value;
  if (TkdBarControl* W = GetControl()) W->UpdateAlphaBlend();
}

void TkdBar::SetBackgroundBitmap(TBitmap* Value) {
  const bool WasEmpty = FBackgroundBitmap->GetEmpty();
  FBackgroundBitmap->Assign(Value);
  // Redraws if there was an image before or there is one now; going from empty to empty changes
  // nothing on screen.
  if (!WasEmpty || !FBackgroundBitmap->GetEmpty()) RefreshWindow();
}

void TkdBar::SetBorderStyle(TkdBarBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RefreshWindow();
}

// Refuses a caption that a bar of the collection already has, without telling the caller. The
// search includes this bar, so setting the present caption again also ends here. An accepted
// caption can supply the bar's Name as well.
void TkdBar::SetCaption(const std::string& Value) {
  TkdBars* Bars = GetBars();
  if (Bars)
    for (int32_t I = 0; I < Bars->Count(); ++I)
      if (Bars->GetItem(I)->FCaption == Value) return;  // captions are unique
  FCaption = Value;
  // A floating bar's own window carries the name the window manager shows.
  if (TkdBarControl* W = GetControl(); W && W->HandleAllocated()) SetWindowText(W->GetHandle(), FCaption.c_str());
  RefreshWindow();
  TkdBarManager* M = GetBarManager();
  // Only a bar without a name takes one from its caption, and not during loading, when the stored
  // name may still follow. Names can clash even though captions are unique, because a name stays
  // when its caption changes: with "Tools" already taken as a name, this bar becomes "Tools1".
  if (Name.empty() && !Loading(M) && Bars) {
    bool Taken = false;
    for (int32_t I = 0; I < Bars->Count() && !Taken; ++I) Taken = Bars->GetItem(I)->Name == Value;
    Name = Taken ? Bars->MakeUniqueBarName(Value) : Value;
  }
  CustomizingFormBarChanged(this);
  if (M) M->DesignerModified();
}

void TkdBar::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Relayout();
}

// Moves the bar to a dock placed on a form, or back to the built-in dock of the same side when
// Value is null, since the docking style is then kept. A dock that belongs to another manager is
// refused.
void TkdBar::SetDockControl(TkdBarDockControl* Value) {
  TkdBarManager* M = GetBarManager();
  if (Value && Value->GetBarManager() && Value->GetBarManager() != M) return;
  if (Loading(M)) {
    FLoadedDockControl = Value;
    return;
  }
  if (FDockControl == Value) return;
  TScopedValue Changing(FChangingDock, true);
  const bool WasVisible = FVisible;
  // Hidden while the fields still describe the old place, so the position is stored and the window
  // leaves its old dock before the new one is set. FVisible stays as it was, so no visibility
  // events are raised.
  if (WasVisible) HideBar();
  FDockControl = Value;
  if (Value) FDockingStyle = Value->GetDockingStyle();
  FItemLinks->SetRecentItemCount(-1);
  if (WasVisible) ShowBar();
  if (M) M->DoBarDockingStyleChange(this);
}

void TkdBar::SetDockedDockControl(TkdBarDockControl* Value) {
  TkdBarManager* M = GetBarManager();
  if (Value && Value->GetBarManager() && Value->GetBarManager() != M) return;
  if (FDockedDockControl == Value) return;
  FDockedDockControl = Value;
  if (M) M->DesignerModified();
}

// Index 1 is the left position and any other index the top. Negative values become 0 before the
// comparison, so -5 on a bar already at 0 changes nothing.
void TkdBar::SetDockedPosition(int Index, int32_t Value) {
  Value = std::max(Value, 0);
  int32_t& F = Index == 1 ? FDockedLeft : FDockedTop;
  if (F == Value) return;
  F = Value;
  if (TkdBarManager* M = GetBarManager()) M->DesignerModified();
}

void TkdBar::SetDockingStyle(TkdBarDockingStyle Value) {
  TkdBarManager* M = GetBarManager();
  if (Loading(M)) {
    FLoadedDockingStyle = Value;
    return;
  }
  // With a placed dock control set, the same style is still a change: the bar leaves that control
  // for the built-in dock of that side.
  if (FDockingStyle == Value && !FDockControl) return;
  TScopedValue Changing(FChangingDock, true);
  const bool WasVisible = FVisible;
  if (WasVisible) HideBar();
  FDockingStyle = Value;
  FDockControl = nullptr;
  FItemLinks->SetRecentItemCount(-1);
  if (WasVisible) ShowBar();
  if (TkdBarControl* W = GetControl()) W->SetDockingStyle(Value);
  if (M) M->DoBarDockingStyleChange(this);
}

void TkdBar::SetFloatPosition(int Index, int32_t Value) {
  int32_t* Fields[] = {&FFloatLeft, &FFloatTop, &FFloatClientWidth, &FFloatClientHeight};
  // Index counts from 1: 1 is left, 2 top, 3 client width and 4 client height. Anything outside
  // that range is ignored before the array is read.
  if (Index < 1 || Index > 4 || *Fields[Index - 1] == Value) return;
  *Fields[Index - 1] = Value;
  if (TkdBarManager* M = GetBarManager()) M->DesignerModified();
}

void TkdBar::SetFont(TFont* Value) {
  // The assignment fires FontChanged, which switches the bar to its own font unless FFontUpdating
  // is set.
  if (Value) FFont->Assign(Value);
}

// Takes the font under FFontUpdating, so the change does not mark the bar as having a font of its
// own and it goes on following the manager.
void TkdBar::TakeManagerFont(TFont* Value) {
  TScopedValue Updating(FFontUpdating, true);
  SetFont(Value);
}

void TkdBar::SetHidden(bool Value) {
  if (FHidden == Value) return;
  FHidden = Value;
  if (TkdBarManager* M = GetBarManager()) M->DesignerModified();
}

// Makes the bar the manager's main menu or stops it being one. The whole-row and multi-line
// settings follow the value both ways, so clearing the main menu also clears them.
void TkdBar::SetIsMainMenu(bool Value) {
  if (FIsMainMenu == Value) return;
  TkdBarManager* M = GetBarManager();
  // The earlier lock state is restored instead of simply unlocking, because the call below for the
  // old main menu runs this method again. That inner call finds the lock set and leaves it set, so
  // updates resume only when the outer call ends.
  const bool Old = M ? M->GetLockUpdate() : false;
  if (M) M->SetLockUpdate(true);
  TScopeExit Restore([M, Old] {
    if (M) M->SetLockUpdate(Old);
  });
  if (Value && M && M->GetMainMenuBar() && M->GetMainMenuBar() != this) M->GetMainMenuBar()->SetIsMainMenu(false);
  FIsMainMenu = Value;
  if (M) {
    if (Value)
      M->SetMainMenuBar(this);
    else if (M->GetMainMenuBar() == this)
      M->SetMainMenuBar(nullptr);
  }
  FWholeRow = Value;
  FMultiLine = Value;
  if (FDockingStyle != dsNone) Relayout();
}

void TkdBar::SetMultiLine(bool Value) {
  // A main menu bar stays multi-line: a request to turn it off is ignored until it stops being the
  // main menu.
  if (FMultiLine == Value || (!Value && FIsMainMenu)) return;
  FMultiLine = Value;
  if (FDockingStyle != dsNone) Relayout();
}

void TkdBar::SetRotateWhenVertical(bool Value) {
  if (FRotateWhenVertical == Value) return;
  FRotateWhenVertical = Value;
  if (TkdBarControl* W = GetControl()) W->BarFontChanged();
}

void TkdBar::SetRow(int32_t Value) { FRow = std::max(Value, 0); }

void TkdBar::SetShowMark(bool Value) {
  if (FShowMark == Value) return;
  FShowMark = Value;
  Relayout();
}

void TkdBar::SetSizeGrip(bool Value) {
  if (FSizeGrip == Value) return;
  FSizeGrip = Value;
  if (IsStatusBarLike()) RefreshWindow();
}

void TkdBar::SetUseOwnFont(bool Value) {
  if (FUseOwnFont == Value) return;
  // Copying the manager's font back fires FontChanged, which would set FUseOwnFont to true again
  // without this flag.
  TScopedValue Updating(FFontUpdating, true);
  FUseOwnFont = Value;
  if (Value) {
    if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
    const LOGFONTA LF = FFont->GetLogFont();
    FOwnFontHandle = CreateFontIndirect(&LF);
  } else {
    if (TkdBarManager* M = GetBarManager(); M && M->GetFont()) FFont->Assign(M->GetFont());
    if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
    FOwnFontHandle = nullptr;
  }
}

void TkdBar::SetUseRecentItems(bool Value) {
  if (FUseRecentItems == Value) return;
  FUseRecentItems = Value;
  FItemLinks->SetUseRecentItems(Value);
  Relayout();
}

void TkdBar::SetUseRestSpace(bool Value) {
  if (FUseRestSpace == Value) return;
  FUseRestSpace = Value;
  Relayout();
}

void TkdBar::SetWholeRow(bool Value) {
  if (FWholeRow == Value) return;
  FWholeRow = Value;
  // The dock places the bar by its row settings when it is inserted, so a docked bar is taken out
  // and put in again. FVisible does not change and no visibility events are raised.
  if (FVisible && FDockingStyle != dsNone) {
    HideBar();
    ShowBar();
  }
}

// During loading the value is only kept for ApplyLoadedState. A bar cannot be shown once its
// manager is being destroyed, but it can still be hidden.
void TkdBar::SetVisible(bool Value) {
  TkdBarManager* M = GetBarManager();
  if (Loading(M)) {
    FLoadedVisible = Value;
    return;
  }
  if (FVisible == Value) return;
  if (Value && Destroying(M)) return;
  FVisible = Value;
  if (Value)
    ShowBar();
  else
    HideBar();
  VisibleEvents();
}

void TkdBar::VisibleEvents() {
  TkdBarManager* M = GetBarManager();
  if (Destroying(M)) return;
  CustomizingFormBarChanged(this);
  if (M->OnBarVisibleChange) M->OnBarVisibleChange(M, this);
  if (!GetBars()->IsLoading()) M->DesignerModified();
}

// Creates the bar's window and its item controls, then either inserts it in a dock or places it as
// a floating window. Callers set the docking fields first, because they decide which of the two
// happens. Nothing is shown without a live manager.
void TkdBar::ShowBar() {
  TkdBarManager* M = GetBarManager();
  if (Destroying(M)) return;
  auto* W = dynamic_cast<TkdBarControl*>(FItemLinks->CreateBarControl());
  if (!W) return;
  for (int32_t I = 0; I < FItemLinks->GetShownItemCount(); ++I) FItemLinks->GetShownItem(I)->CreateControl();
  if (FDockingStyle != dsNone) {
    TkdDockControl* Dock = GetRealDockControl();
    // The lock keeps the window from updating itself between the new style, the new dock and the
    // insertion; the single Rebuild after it lays out the final state.
    W->BeginUpdate();
    {
      TScopeExit End([W] { W->EndUpdate(); });
      W->SetDockingStyle(FDockingStyle);
      W->SetDockControl(Dock);
      if (Dock) {
        POINT P{FDockedLeft, FDockedTop};
        // The docked position is relative to the dock, while InsertBar takes a screen point. A
        // dock whose window has no handle yet gets the raw values.
        if (Dock->HandleAllocated()) ClientToScreen(Dock->GetHandle(), &P);
        Dock->InsertBar(W, P);
      }
    }
    W->Rebuild();
    // SW_SHOWNA shows the bar without activating it, so the form keeps the focus.
    if (W->HandleAllocated()) ShowWindow(W->GetHandle(), SW_SHOWNA);
    return;
  }
  W->BeginUpdate();
  {
    TScopeExit End([W] { W->EndUpdate(); });
    W->SetDockingStyle(dsNone);
    W->SetDockControl(nullptr);
  }
  W->Rebuild();
  // Asked after Rebuild, so that the size comes from the current layout.
  const SIZE S = W->GetFloatingSize();
  W->SetBounds(FFloatLeft, FFloatTop, S.cx, S.cy);
  TCustomForm* Form = M->GetOwnerForm();
  const bool FormShown = Form && Form->HandleAllocated() && IsWindowVisible(Form->GetHandle());
  const bool Active = Form && Form->HandleAllocated() && GetActiveWindow() == Form->GetHandle();
  // The floating window may exist and yet stay hidden. It appears only over a visible owner form,
  // and if floating bars hide with an inactive form, the form must also be the active window or
  // customizing must be on.
  if (FormShown && (!M->GetHideFloatingBarsWhenInactive() || Active || M->IsCustomizing()))
    ShowWindow(W->GetHandle(), SW_SHOWNA);
}

// Destroys the window but leaves FVisible alone, so that setters can hide and show the bar around
// a change. A bar without a window is left as it is.
void TkdBar::HideBar() {
  TkdBarControl* W = GetControl();
  if (!W) return;
  TScopedValue Hiding(FHiding, true);
  TkdBarManager* M = GetBarManager();
  // Stored while the window is still in its dock, since RemoveBar follows. A position passed
  // through during a drag, or during teardown, is not kept.
  if (!W->IsDragging() && !Destroying(M)) W->StoreBarPosition();
  if (TkdDockControl* Dock = W->GetDockControl()) Dock->RemoveBar(W);
  FItemLinks->DestroyBarControl();
}

// Must run once the manager no longer reports loading; before that the setters would only store
// the values again. Visibility comes last, so the window is created once, at its final place.
void TkdBar::ApplyLoadedState() {
  FItemLinks->ApplyLoadedState(true);
  // The dock control takes precedence over the loaded style, because SetDockControl reads the
  // style from the control itself.
  if (FLoadedDockControl)
    SetDockControl(FLoadedDockControl);
  else
    SetDockingStyle(FLoadedDockingStyle);
  SetVisible(FLoadedVisible);
}

// ---- Queries

TkdDockControl* TkdBar::GetRealDockControl() const {
  // A placed dock control wins over the built-in dock of the side. A floating bar with no such
  // control yields null.
  if (FDockControl) return FDockControl;
  TkdBars* B = GetBars();
  return B ? B->GetDockControl(FDockingStyle) : nullptr;
}

bool TkdBar::ShowsCloseButton() const {
  const TkdBarControl* W = GetControl();
  return FAllowClose && !FIsMainMenu && (!W || W->AllowsCloseButton());
}

// A bar barred from docking at each style has nowhere to go, so DragBar refuses to start on it.
bool TkdBar::CanMove() const { return !(NotDocking == AllDockingStyles()); }

bool TkdBar::IsStatusBarLike() const { return FBorderStyle == bbsNone && FDockingStyle == dsBottom && FWholeRow; }

bool TkdBar::ShowsSizeGrip() const {
  if (!IsStatusBarLike() || !FSizeGrip) return false;
  TkdBarManager* M = GetBarManager();
  TCustomForm* Form = M ? M->GetOwnerForm() : nullptr;
  // A maximized form cannot be resized by a grip. The window itself is asked too, besides the
  // form's state property.
  if (Form && (Form->GetWindowState() == wsMaximized || (Form->HandleAllocated() && IsZoomed(Form->GetHandle()))))
    return false;
  // The grip sizes the form: it shows only where the bar's window reaches the bottom-right
  // corner of every window it lies in, up to the form.
  TkdBarControl* W = GetControl();
  // Without a window there is nothing to measure, so the bar's settings alone decide.
  if (!W || !W->HandleAllocated()) return true;
  RECT R{};
  ::GetWindowRect(W->GetHandle(), &R);
  // Each step compares the inner window's rectangle with its parent's client area, then moves R
  // out to the parent. In a client area of 800 by 600, a bar ending at (800, 600) passes and one
  // ending at (800, 580) does not, as when another bar lies below it.
  for (HWND Parent = ::GetParent(W->GetHandle()); Parent; Parent = ::GetParent(Parent)) {
    TWinControl* Control = TWinControl::FindControl(Parent);
    if (auto* F = dynamic_cast<TCustomForm*>(Control); F && F->GetFormStyle() == fsMDIChild) return true;
    RECT C{};
    ::GetClientRect(Parent, &C);
    RECT In = R;
    // Mapping two points converts the whole rectangle from screen to the parent's client
    // coordinates.
    MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&In), 2);
    if (In.right != C.right || In.bottom != C.bottom) return false;
    if (Form && Parent == Form->GetHandle()) break;
    ::GetWindowRect(Parent, &R);
  }
  return true;
}

// Width that the frame adds around the items if the bar were at Side, which need not be where it
// is now. Floating counts frame and inset on both sides: a frame of 4 and an inset of 1 give 10.
int32_t TkdBar::GetNonClientWidth(TkdBarDockingStyle Side) const {
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass P = M ? M->PainterClass() : nullptr;
  if (!P) return 0;
  if (Side == dsNone) {
    const int32_t Frame = P->UsesSystemFloatFrame() ? GetSystemMetrics(SM_CXFRAME) : P->FloatFrameWidth();
    return 2 * (Frame + P->FloatFrameInsetX());
  }
  if (FBorderStyle == bbsSingle) {
    const RECT B = P->FloatBarBorderWidths(this, Side);
    // The grip lies at the start of the row, so it adds width in horizontal docks; in vertical
    // docks GetNonClientHeight counts it instead.
    const bool Along = Side == dsTop || Side == dsBottom;
    return B.left + B.right + (Along ? M->BarGripArea(this) : 0);
  }
  const bool Grip = Side == dsBottom && FDockingStyle == dsBottom && ShowsSizeGrip();
  return Grip ? P->SizeGripSize(M).cx : 0;
}

// Counterpart of GetNonClientWidth. Floating adds the caption and separate top and bottom insets:
// a frame of 4, a caption of 18 and insets of 1 and 2 give 8 + 18 + 3 = 29.
int32_t TkdBar::GetNonClientHeight(TkdBarDockingStyle Side) const {
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass P = M ? M->PainterClass() : nullptr;
  if (!P) return 0;
  if (Side == dsNone) {
    const int32_t Frame = P->UsesSystemFloatFrame() ? GetSystemMetrics(SM_CYFRAME) : P->FloatFrameHeight();
    return 2 * Frame + P->FloatCaptionHeight() + P->FloatFrameInsetTop() + P->FloatFrameInsetBottom();
  }
  if (FBorderStyle == bbsSingle) {
    const RECT B = P->FloatBarBorderWidths(this, Side);
    const bool Along = Side == dsLeft || Side == dsRight;
    return B.top + B.bottom + (Along ? M->BarGripArea(this) : 0);
  }
  const bool StatusBarLike = Side == dsBottom && FBorderStyle == bbsNone && FWholeRow;
  return StatusBarLike ? P->BorderlessBarTopInset(M) : 0;
}

bool TkdBar::IsShortCut(TkdShortCut ShortCut) { return FItemLinks->IsShortCut(ShortCut); }

// Chooses between the two docking setters. Built-in docks are turned into null first, because
// FDockControl holds only placed controls and a null there stands for the built-in dock of the
// style.
void TkdBar::SetDockingStyleAndControl(TkdBarDockingStyle Style, TkdDockControl* DockControl) {
  TkdBars* B = GetBars();
  if (B && B->IsBuiltInDock(DockControl)) DockControl = nullptr;
  auto* Placed = dynamic_cast<TkdBarDockControl*>(DockControl);
  // With the style unchanged, a null control sends the bar back to the built-in dock. A different
  // placed control decides the side by itself, whatever Style says.
  if (Style == FDockingStyle || (Placed && Placed != FDockControl))
    SetDockControl(Placed);
  else
    SetDockingStyle(Style);
}

void TkdBar::SetLockUpdate(bool Value) {
  if (FLockUpdate == Value) return;
  FLockUpdate = Value;
  // Changes made under the lock are laid out together here, when it is released.
  if (!Value) Relayout();
}

// Runs after each change of FFont. A change made without FFontUpdating counts as a choice for this
// bar and turns its own font on; the font handle is then built again to match.
void TkdBar::FontChanged(TObject*) {
  if (!FFontUpdating) FUseOwnFont = true;
  if (FUseOwnFont) {
    if (FOwnFontHandle) DeleteObject(FOwnFontHandle);
    const LOGFONTA LF = FFont->GetLogFont();
    FOwnFontHandle = CreateFontIndirect(&LF);
  }
  if (TkdBarControl* W = GetControl()) W->BarFontChanged();
}

// Copies through the setters where a change has side effects, so their order matters: later calls
// correct what earlier ones set along the way.
void TkdBar::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TkdBar*>(Source);
  if (!S) {
    TCollectionItem::Assign(Source);
    return;
  }
  FAllowClose = S->FAllowClose;
  AllowCustomizing = S->AllowCustomizing;
  FAllowQuickCustomizing = S->FAllowQuickCustomizing;
  AllowReset = S->AllowReset;
  // Captions are unique in a collection, so a copy of a bar beside its source keeps the caption it
  // had.
  SetCaption(S->FCaption);
  SetDockedDockControl(S->FDockedDockControl);
  DockedDockingStyle = S->DockedDockingStyle;
  WasDocked = S->WasDocked;
  SetDockedLeft(S->FDockedLeft);
  SetDockedTop(S->FDockedTop);
  SetFloatLeft(S->FFloatLeft);
  SetFloatTop(S->FFloatTop);
  SetFloatClientWidth(S->FFloatClientWidth);
  SetFloatClientHeight(S->FFloatClientHeight);
  SetHidden(S->FHidden);
  // Comes before SetWholeRow, because it overwrites that setting; the source's own value then has
  // the last word.
  SetIsMainMenu(S->FIsMainMenu);
  SetItemLinks(S->FItemLinks.get());
  NotDocking = S->NotDocking;
  OneOnRow = S->OneOnRow;
  SetRotateWhenVertical(S->FRotateWhenVertical);
  SetRow(S->FRow);
  SetWholeRow(S->FWholeRow);
  SetDockingStyleAndControl(S->FDockingStyle, S->FDockControl);
  SetUseRecentItems(S->FUseRecentItems);
  SetUseRestSpace(S->FUseRestSpace);
  SetColor(S->FColor);
  // Copying the font may turn on the bar's own font, so SetUseOwnFont has to follow. If the source
  // has none, that call puts the manager's font back.
  SetFont(S->FFont.get());
  SetUseOwnFont(S->FUseOwnFont);
  // Last, so that the bar appears with its other settings in place.
  SetVisible(S->FVisible);
}

namespace {
// Puts back the menus of the sub-items the links show, from the copied items of the same
// names, with their usage, and so on down through the sub-items those menus show.
void ResetShownSubItemMenus(TkdBarItemLinks* Links, TkdBarManager* Stored, std::vector<TCustomkdBarSubItem*>& Done) {
  for (int32_t I = 0; I < Links->GetCount(); ++I) {
    auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(Links->GetItem(I)->GetItem());
    // Done keeps a sub-item that several menus show from being reset twice, and ends the recursion
    // when menus contain each other.
    if (!Sub || Sub->GetName().empty() || std::find(Done.begin(), Done.end(), Sub) != Done.end()) continue;
    Done.push_back(Sub);
    auto* Source = dynamic_cast<TCustomkdBarSubItem*>(Stored->ItemByName(Sub->GetName()));
    if (!Source) continue;
    TkdBarItemLinks* Menu = Sub->ItemLinks();
    Menu->Assign(Source->ItemLinks());
    Menu->AssignUsage(Source->ItemLinks());
    // Links whose item was not found on this form are dropped. Counting down keeps the remaining
    // indexes right as links are freed.
    for (int32_t J = Menu->GetCount(); J-- > 0;)
      if (!Menu->GetItem(J)->GetItem()) TObject::Free(Menu->GetItem(J));
    ResetShownSubItemMenus(Menu, Stored, Done);
  }
}
}  // namespace

// Restores the bar from a temporary copy of the form as designed. UseFullReset brings back its
// properties as well; otherwise only the links and their usage are replaced. The before and after
// events are raised only if a matching bar is found in the copy.
void TkdBar::Reset() {
  TkdBarManager* M = GetBarManager();
  if (!M) return;
  // The form's design built again; nothing to go back to without it.
  TCustomForm* CopyForm = M->BuildDesignTimeCopy();
  if (!CopyForm) return;
  TScopeExit FreeCopy([CopyForm] { TObject::Free(CopyForm); });
  TkdBarManager* Stored = ManagerOfForm(CopyForm);
  // Bars are matched by index, so a bar added beyond those in the design has no source and is left
  // alone.
  if (!Stored || Stored->GetName() != M->GetName() || GetIndex() >= Stored->GetBars()->Count()) return;
  TkdBar* Source = Stored->GetBars()->GetItem(GetIndex());
  M->DoBarBeforeReset(this);
  {
    // The copied links find their items by name on this form.
    M->Updating();
    TScopeExit Done([M] { M->Updated(); });
    if (M->UseFullReset) {
      const bool WasLocked = M->GetLockUpdate();
      M->SetLockUpdate(true);
      TScopeExit Unlock([&] { M->SetLockUpdate(WasLocked); });
      const bool WasVisible = FVisible;
      SetVisible(false);
      Assign(Source);
      // Assign ends by taking the source's visibility, so the bar is hidden again until its usage
      // is restored. The visibility it had before the reset is then put back, not the designed
      // one.
      SetVisible(false);
      FItemLinks->AssignUsage(Source->ItemLinks());
      SetVisible(WasVisible);
    } else {
      const bool WasLocked = FLockUpdate;
      SetLockUpdate(true);
      TScopeExit Unlock([&] { SetLockUpdate(WasLocked); });
      FItemLinks->Assign(Source->ItemLinks());
      FItemLinks->AssignUsage(Source->ItemLinks());
    }
    // A command freed since the design was built cannot come back.
    for (int32_t I = FItemLinks->GetCount(); I-- > 0;)
      if (!FItemLinks->GetItem(I)->GetItem()) TObject::Free(FItemLinks->GetItem(I));
    std::vector<TCustomkdBarSubItem*> SubItemsDone;
    ResetShownSubItemMenus(FItemLinks.get(), Stored, SubItemsDone);
  }
  M->DoBarAfterReset(this);
}

// Asks first and resets only on OK. True tells that the user agreed; without an Application object
// nobody can be asked and nothing happens.
bool TkdBar::ConfirmReset() {
  if (!Application) return false;
  const std::string Text = Format(GetResourceText(SkdBarConfirmReset), {FCaption});
  if (Application->MessageBox(Text, Application->GetTitle(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return false;
  Reset();
  return true;
}

void TkdBar::AddDetachedSubItem(TCustomkdBarSubItem* Item) {
  if (std::find(FDetachedSubItems.begin(), FDetachedSubItems.end(), Item) == FDetachedSubItems.end())
    FDetachedSubItems.push_back(Item);
}

void TkdBar::RemoveDetachedSubItem(TCustomkdBarSubItem* Item) {
  auto It = std::find(FDetachedSubItems.begin(), FDetachedSubItems.end(), Item);
  if (It != FDetachedSubItems.end()) FDetachedSubItems.erase(It);
}

void TkdBar::ReleaseDetachedSubItems() {
  std::vector<TCustomkdBarSubItem*> Items;
  // The list is emptied before the items are told, so a call back into RemoveDetachedSubItem
  // cannot disturb the loop.
  Items.swap(FDetachedSubItems);
  for (TCustomkdBarSubItem* Item : Items) Item->BarChanged(opRemove, this);
}

// ---------------------------------------------------------------------------------------
// TkdBars

TkdBars::TkdBars(TkdBarManager* ABarManager) : TCollection(TkdBar::StaticClass()), FBarManager(ABarManager) {
  // Docks are stored under their style value, which lets GetDockControl index the array directly.
  for (TkdBarDockingStyle S : {dsLeft, dsTop, dsRight, dsBottom}) FDocks[S] = TkdDockControl::CreateBuiltIn(this, S);
}

// Bars go before docks, because a visible bar's destructor takes its window out of the dock it
// lies in.
TkdBars::~TkdBars() {
  BeginUpdate();
  while (GetCount() > 0) TObject::Free(TCollection::GetItem(GetCount() - 1));
  for (TkdBarDockingStyle S : {dsLeft, dsTop, dsRight, dsBottom}) {
    TkdDockControl* D = FDocks[S];
    // Cleared before the dock is freed, so GetDockControl cannot hand out a dock that is being
    // destroyed.
    FDocks[S] = nullptr;
    if (D) TObject::Free(D);
  }
}

TPersistent* TkdBars::GetOwner() const { return FBarManager; }

TkdBar* TkdBars::Add() { return static_cast<TkdBar*>(TCollection::Add()); }

TkdBar* TkdBars::GetItem(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? static_cast<TkdBar*>(TCollection::GetItem(Index)) : nullptr;
}

// Tries rising numbers until one is free: with "Tools1" and "Tools2" taken, "Tools" gives
// "Tools3". The number is added even if the bare text is free, so callers test that first.
std::string TkdBars::MakeUniqueBarName(const std::string& Text) const {
  for (int32_t N = 1;; ++N) {
    std::string Name = Text + std::to_string(N);
    bool Taken = false;
    for (int32_t I = 0; I < GetCount() && !Taken; ++I) Taken = GetItem(I)->Name == Name;
    if (!Taken) return Name;
  }
}

TkdDockControl* TkdBars::GetDockControl(TkdBarDockingStyle Style) const {
  return Style >= dsLeft && Style <= dsBottom ? FDocks[Style] : nullptr;
}

void TkdBars::ForgetDockControl(TkdDockControl* Dock) {
  for (auto& D : FDocks)
    if (D == Dock) D = nullptr;
}

bool TkdBars::IsBuiltInDock(const TkdDockControl* Dock) const {
  return Dock && std::find(std::begin(FDocks), std::end(FDocks), Dock) != std::end(FDocks);
}

// ---- Moving bars between docks

void TkdBars::DockBarAt(TkdBarControl* Window, TkdBarDockingStyle Style, TkdDockControl* Dock, POINT ScreenPoint) {
  if (!Window || Style == dsNone) return;
  // Without a given dock the built-in one for the side is used; if that is gone too, the window is
  // left untouched.
  if (!Dock) Dock = GetDockControl(Style);
  if (!Dock) return;
  Window->SetDockingStyle(Style);
  Window->SetDockControl(Dock);
  Dock->InsertBar(Window, ScreenPoint);
}

// Changes only the window and its dock. The bar's own docking fields keep their old values until
// the caller sets them.
void TkdBars::UndockBar(TkdBarControl* Window) {
  if (!Window) return;
  if (TkdDockControl* Dock = Window->GetDockControl()) Dock->RemoveBar(Window);
  Window->SetDockControl(nullptr);
}

// Finds the dock for a bar at a screen point, or returns dsNone with Dock null, which means
// floating. Side docks are tried before top and bottom, so they win where rectangles overlap.
TkdBarDockingStyle TkdBars::FindDockAt(TkdBar* Bar, POINT ScreenPoint, TkdDockControl*& Dock) {
  Dock = nullptr;
  // Holding Ctrl during a drag keeps the bar floating, whatever lies under it.
  if (FDragging && (GetKeyState(VK_CONTROL) & 0x8000)) return dsNone;
  auto Try = [&](POINT P) -> TkdBarDockingStyle {
    for (TkdBarDockingStyle S : {dsLeft, dsRight, dsTop, dsBottom}) {
      for (int32_t I = 0; I < FBarManager->GetDockControlCount(); ++I) {
        TkdDockControl* D = FBarManager->GetDockControl(I);
        if (D->GetDockingStyle() != S || !D->GetEnabled()) continue;
        if (D->HandleAllocated() && !IsWindowVisible(D->GetHandle())) continue;
        // Tested before the rectangle, so a dock that refuses the bar does not hide another one at
        // the same point.
        if (!FBarManager->CanDocking(Bar, S, D)) continue;
        const RECT R = D->GetDockingRect();
        if (P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom) {
          Dock = D;
          return S;
        }
      }
    }
    return dsNone;
  };
  TkdBarDockingStyle S = Try(ScreenPoint);
  // The point passed in a drag includes FDragOffset; if it hits no dock, the real cursor place is
  // tried. With an offset of 6 and the cursor at y 50, y 56 is tried first and then 50.
  if (S == dsNone && FDragging) S = Try(POINT{ScreenPoint.x - FDragOffset.x, ScreenPoint.y - FDragOffset.y});
  return S;
}

namespace {
// The timer callback receives no object, so the collection waiting for it is kept here. It is
// cleared when the timer fires and when the drag ends.
TkdBars* GDockingTimerBars = nullptr;
UINT_PTR GDockingTimer = 0;  // a thread timer: its id is the one SetTimer gives

void StopDockingTimer() {
  if (GDockingTimer) KillTimer(nullptr, GDockingTimer);
  GDockingTimer = 0;
}

void DockingTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // A Windows timer repeats until it is killed, and this wait should end once.
  StopDockingTimer();
  TkdBars* Bars = GDockingTimerBars;
  GDockingTimerBars = nullptr;
  if (!Bars || !Bars->IsDragging() || !Bars->GetDraggedWindow()) return;
  // The cursor is read afresh, so a bar that has left the dock during the wait goes on floating
  // instead of docking.
  POINT P;
  GetCursorPos(&P);
  const POINT Off = Bars->GetDragOffset();
  Bars->MoveDraggedBar(Bars->GetDraggedWindow(), POINT{P.x + Off.x, P.y + Off.y}, true);
}
}  // namespace

// Takes one step of a drag: the bar moves within its present place, or changes between docks and
// floating. FromTimer tells that the docking delay has passed, so a floating bar may now dock.
void TkdBars::MoveDraggedBar(TkdBarControl* Window, POINT ScreenPoint, bool FromTimer) {
  TkdBar* Bar = Window ? Window->GetBar() : nullptr;
  if (!Bar) return;
  TkdDockControl* Dock = nullptr;
  const TkdBarDockingStyle Style = FindDockAt(Bar, ScreenPoint, Dock);
  if (!FBarManager->CanDocking(Bar, Style, Dock)) return;
  const bool Floating = Window->GetDockingStyle() == dsNone;
  if (Floating && Style != dsNone && !FromTimer) {
    // A floating bar docks only once the cursor rests over the dock for the delay.
    GDockingTimerBars = this;
    // Each move over a dock starts the wait again, so the delay counts from the last movement.
    StopDockingTimer();
    GDockingTimer = SetTimer(nullptr, 0, static_cast<UINT>(FBarManager->GetWaitForDockingTime()), DockingTimerProc);
    return;
  }
  POINT P = ScreenPoint;
  // A floating window follows the real cursor, so the offset that was added for finding docks is
  // taken off again. With the grab point 5 right and 12 below the corner, a cursor at (205, 142)
  // puts the window at (200, 130).
  if (Style == dsNone) P = POINT{P.x - FDragOffset.x, P.y - FDragOffset.y};
  // Same dock, or still floating: the window only moves, with no new parent and no docking event.
  if (Style == Window->GetDockingStyle() && (Style == dsNone || Dock == Window->GetDockControl())) {
    if (Style == dsNone)
      SetWindowPos(Window->GetHandle(), nullptr, P.x - FAnchor.x, P.y - FAnchor.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else if (TkdDockControl* D = Window->GetDockControl())
      D->MoveBar(Window, P);
    return;
  }
  // Hidden while its parent, style and bounds change, and shown again once it is in place.
  if (Window->HandleAllocated()) ShowWindow(Window->GetHandle(), SW_HIDE);
  if (!Floating) {
    UndockBar(Window);
    Bar->GetItemLinks()->SetRecentItemCount(-1);
  }
  Window->BeginUpdate();
  {
    TScopeExit End([Window] { Window->EndUpdate(); });
    Window->SetDockingStyle(Style);
  }
  if (Style != dsNone) {
    DockBarAt(Window, Style, Dock, P);
  } else {
    Window->SetParent(nullptr);
    const SIZE S = Window->GetFloatingSize();
    Window->SetBounds(P.x - FAnchor.x, P.y - FAnchor.y, S.cx, S.cy);
  }
  // Written directly, because SetDockingStyle and SetDockControl hide a visible bar first, and
  // that would destroy the window being dragged.
  Bar->FDockingStyle = Style;
  Bar->FDockControl = dynamic_cast<TkdBarDockControl*>(IsBuiltInDock(Dock) ? nullptr : Dock);
  if (Window->HandleAllocated()) ShowWindow(Window->GetHandle(), SW_SHOWNA);
  // Moving between a dock and floating gives the window a new parent, and with it a new
  // handle: the drag keeps the mouse on it.
  if (FDragging && FDraggedWindow == Window) SetCapture(Window->GetHandle());
  FBarManager->DoBarDockingStyleChange(Bar);
}

// Runs a whole drag and returns when it ends. It keeps its own message loop, so the code that
// started it waits; the state it sets is cleared by the scope guard below on each way out of the
// loop.
void TkdBars::DragBar(TkdBarControl* Window) {
  TkdBar* Bar = Window ? Window->GetBar() : nullptr;
  if (!Bar || !Bar->CanMove() || !Window->HandleAllocated()) return;
  Window->SetDragMode(true);
  // Where the press was, and below where each move was, not where the mouse is now: on a
  // busy machine the release may already be in the queue, and the mouse's present place
  // would make the whole drag one move to where it ends, or none at all.
  const DWORD PressPos = GetMessagePos();
  // The two macros keep the sign, which matters on monitors left of or above the primary one,
  // where screen coordinates are negative.
  POINT Cursor{GET_X_LPARAM(PressPos), GET_Y_LPARAM(PressPos)};
  FDragStartStyle = Window->GetDockingStyle();
  FDragOffset = POINT{0, 0};
  RECT WR;
  GetWindowRect(Window->GetHandle(), &WR);
  if (TkdDockControl* D = Window->GetDockControl(); D && FDragStartStyle != dsNone) {
    // The drag point starts where the dock maps the bar's own row: grabbing a bar near
    // its row's edge and moving along the row keeps it in that row.
    if (TkdDockCol* Col = D->FindCol(Window)) {
      int32_t Row = 0;
      while (Row < D->GetRowCount() && D->GetRow(Row) != Col->Row()) ++Row;
      // Read before RemoveBar, since taking the bar out can change the row that Col points into.
      const bool Alone = Col->Row()->GetColCount() == 1;
      Window->BeginUpdate();
      TScopeExit Unlock([Window] { Window->EndUpdate(); });
      D->RemoveBar(Window);
      POINT Snapped = Cursor;
      D->SnapToRow(Row, Alone, Snapped);
      // Only the direction across the rows is offset: x in a vertical dock, y in a horizontal one.
      // If the press at y 30 snaps to 36, the offset is 6 for the rest of the drag.
      if (D->IsVertical())
        FDragOffset.x = Snapped.x - Cursor.x;
      else
        FDragOffset.y = Snapped.y - Cursor.y;
      // Back at its old place: the locked window goes to its bar's row and column.
      Bar->SetRow(Row);
      Bar->OneOnRow = Alone;
      D->InsertBar(Window, POINT{WR.left, WR.top});
    }
  }
  FDraggedWindow = Window;
  FDragging = true;
  // Distance from the window's corner to the grab point, kept so that a floating bar stays under
  // the cursor at the same spot.
  FAnchor = POINT{Cursor.x - WR.left, Cursor.y - WR.top};
  // Stops the timer so that it cannot act after the drag, and gives up the mouse only if this
  // window still holds it.
  TScopeExit End([this, Window] {
    StopDockingTimer();
    GDockingTimerBars = nullptr;
    if (GetCapture() == Window->GetHandle()) ReleaseCapture();
    Window->SetDragMode(false);
    if (TkdDockControl* D = Window->GetDockControl()) D->Realign();
    FDragging = false;
    FDraggedWindow = nullptr;
  });
  SetCapture(Window->GetHandle());
  POINT Last = Cursor;
  MSG Msg;
  // The handle is read on each pass because docking or floating can replace it; MoveDraggedBar
  // moves the capture along. Losing the capture to another window ends the drag.
  while (GetCapture() == Window->GetHandle()) {
    if (!klv::platform::GetModalMessage(Msg)) break;
    if (Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) {
      if (Msg.wParam == VK_ESCAPE && Msg.message == WM_KEYDOWN) break;  // the bar stays where it is
      // Pressing or releasing Ctrl changes FindDockAt's answer without a mouse move, so the last
      // position is evaluated again.
      if (Msg.wParam == VK_CONTROL) MoveDraggedBar(Window, POINT{Last.x + FDragOffset.x, Last.y + FDragOffset.y});
      continue;  // other keys are swallowed
    }
    if (Msg.message == WM_MOUSEMOVE) {
      const POINT P = Msg.pt;
      // Windows can send mouse moves with an unchanged position. Passing them on would restart the
      // docking delay while the cursor rests.
      if (P.x != Last.x || P.y != Last.y) {
        Last = P;
        MoveDraggedBar(Window, POINT{P.x + FDragOffset.x, P.y + FDragOffset.y});
      }
      continue;
    }
    if (Msg.message == WM_LBUTTONUP) break;
    // Other messages run as usual, among them the thread timer's WM_TIMER, whose callback is
    // called by DispatchMessage.
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
  }
}
