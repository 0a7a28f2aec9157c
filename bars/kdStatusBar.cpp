// The status bar control and its panels: effective panel widths, the 2N-1-item layout,
// painting through the painter class, hit testing, the size grip's resize area, clicks
// per panel and the hint panel.
#include "bars/kdStatusBar.h"

#include <algorithm>

#include "classlib/Actions.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/win32_user.h"
#include "lookandfeel/kdOffice11.h"

// Lays out and paints a row of panels and turns mouse input and hint actions into panel events and
// text. A changed panel property goes through the collection's Update to the bar's Changed, which
// invalidates the window. Painting and hit testing each take the painter's content area and hand
// its width to CalculatePanelWidths, so the two must start from the same area to agree on where a
// panel lies. The painter itself is picked again in UpdatePainter when the paint style, the look
// and feel or the theme changes.
KLV_CLASS_IMPL(TkdStatusBarPanel)
KLV_CLASS_IMPL(TkdStatusBarPanels)
KLV_CLASS_IMPL(TkdCustomStatusBar)
KLV_CLASS_IMPL(TkdStatusBar)

// ---- Panel ------------------------------------------------------------------------------

TkdStatusBarPanel::TkdStatusBarPanel(TCollection* ACollection) : TCollectionItem(ACollection) {
  // The bar is found through the collection, so this works only after the base constructor has
  // run. While the bar loads or is read, the panel starts without a style and gets one from
  // SetPanelStyleClass; until then it counts as sizeable, with a fallback minimum of 20.
  TkdCustomStatusBar* Bar = GetStatusBar();
  if (Bar && !Bar->GetComponentState().Contains(csLoading) && !Bar->GetComponentState().Contains(csReading)) {
    FPanelStyleClass = Bar->GetDefaultPanelStyleClass();
    CreatePanelStyle();
  }
}

TkdStatusBarPanel::~TkdStatusBarPanel() { FPanelStyle.reset(); }

TkdCustomStatusBar* TkdStatusBarPanel::GetStatusBar() const {
  auto* Panels = dynamic_cast<TkdStatusBarPanels*>(GetCollection());
  return Panels ? Panels->GetStatusBar() : nullptr;
}

std::string TkdStatusBarPanel::GetDisplayName() const {
  return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void TkdStatusBarPanel::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdStatusBarPanel*>(Source)) {
    TCollection* C = GetCollection();
    // The bracket lets the collection gather the setters' change notices, and the scope exit
    // closes it even when a setter throws.
    if (C) C->BeginUpdate();
    TScopeExit End([C] {
      if (C) C->EndUpdate();
    });
    RestoreDefaults();
    // The style goes first, because SetMinWidth and GetWidth ask it whether the panel may size.
    SetPanelStyleClass(Src->GetPanelStyleClass());
    if (FPanelStyle && Src->GetPanelStyle()) FPanelStyle->Assign(Src->GetPanelStyle());
    SetVisible(Src->FVisible);
    SetBevel(Src->FBevel);
    SetFixed(Src->GetFixed());
    // The minimum goes before the width, as SetWidth clamps to FMinWidth. A source with minimum 5
    // and width 10 arrives as 10; the other way round the default minimum of 20 would raise it to
    // 20.
    if (Src->FIsMinWidthAssigned) SetMinWidth(Src->FMinWidth);
    SetText(Src->FText);
    if (Src->FIsWidthAssigned) SetWidth(Src->FWidth);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TkdStatusBarPanel::Click() {
  if (OnClick) OnClick(this);
}

void TkdStatusBarPanel::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

int32_t TkdStatusBarPanel::GetDefaultMinWidth() const { return FPanelStyle ? FPanelStyle->GetMinWidth() : 20; }

int32_t TkdStatusBarPanel::GetDefaultWidth() const { return IsSizeable() ? 50 : GetDefaultMinWidth(); }

// Adds what surrounds the content: 2 for the bevel, plus the grip for the last panel while the
// grip shows. With a 16 wide grip, a content width of 50 becomes 52, or 68 in the last panel. A
// panel without a style gets nothing added.
int32_t TkdStatusBarPanel::AddFrameWidth(int32_t AWidth) const {
  if (!FPanelStyle) return AWidth;
  if (!FPanelStyle->HidesPanelBevel()) AWidth += 2;
  TkdCustomStatusBar* Bar = GetStatusBar();
  if (Bar && GetIndex() == Bar->GetPanels()->Count() - 1 && Bar->IsSizeGripVisible())
    AWidth += Bar->GetPainter()->GetSizeGripSize().cx;
  return AWidth;
}

void TkdStatusBarPanel::RestoreDefaults() {
  FVisible = true;
  FMinWidth = 20;
  FWidth = 50;
  FFixed = true;
  FBevel = dxpbLowered;
  FIsMinWidthAssigned = false;
  FIsWidthAssigned = false;
  Changed(false);
}

void TkdStatusBarPanel::SetPanelStyle(TkdStatusBarPanelStyle* Value) {
  // Copies the settings into the style the panel already owns; the caller keeps Value, and the
  // style class is not switched.
  if (FPanelStyle && Value) FPanelStyle->Assign(Value);
}

void TkdStatusBarPanel::CreatePanelStyle() {
  if (!FPanelStyleClass) return;
  FPanelStyle.reset(CreateStatusBarPanelStyle(FPanelStyleClass, this));
}

void TkdStatusBarPanel::DestroyPanelStyle() {
  if (!FPanelStyle) return;
  TkdCustomStatusBar* Bar = GetStatusBar();
  // The CanDelete question is asked only for a change on a settled bar. Loading, reading,
  // destruction and batched updates replace styles without it, so they cannot be stopped by the
  // exception.
  const bool Quiet = !Bar || Bar->GetComponentState().Contains(csLoading) ||
                     Bar->GetComponentState().Contains(csReading) || Bar->GetComponentState().Contains(csDestroying) ||
                     Bar->IsInUpdate();
  if (!Quiet && !FPanelStyle->CanDelete())
    throw Exception("Selection contains a component introduced in an ancestor form which cannot be deleted");
  FPanelStyle.reset();
}

void TkdStatusBarPanel::SetPanelStyleClass(TClass Value) {
  // The same class is let through when no style exists, so a creation that gave nothing earlier is
  // tried again.
  if (Value == FPanelStyleClass && (FPanelStyle || !Value)) return;
  // This may throw, and does so before the class is replaced, so a refused change leaves the old
  // class and style together.
  DestroyPanelStyle();
  FPanelStyleClass = Value;
  CreatePanelStyle();
  // A class that is not registered yields no style; the class is dropped too, so the two fields
  // never disagree after this call.
  if (!FPanelStyle) FPanelStyleClass = nullptr;
  Changed(false);
}

std::string TkdStatusBarPanel::GetPanelStyleClassName() const {
  return FPanelStyle ? std::string(FPanelStyle->ClassName()) : std::string();
}

void TkdStatusBarPanel::SetPanelStyleClassName(const std::string& Value) {
  SetPanelStyleClass(StatusBarPanelStyles()->FindByClassName(Value));
}

void TkdStatusBarPanel::SetBevel(TkdStatusBarPanelBevel Value) {
  if (FBevel == Value) return;
  FBevel = Value;
  Changed(false);
}

bool TkdStatusBarPanel::GetFixed() const { return !IsSizeable() || FFixed; }

void TkdStatusBarPanel::SetFixed(bool Value) {
  if (FFixed == Value) return;
  FFixed = Value;
  Changed(false);
}

int32_t TkdStatusBarPanel::GetMinWidth() const {
  return FIsMinWidthAssigned && IsSizeable() ? FMinWidth : GetDefaultMinWidth();
}

// Raises the width along with the minimum: on a sizeable panel at the default 50, a minimum of 80
// stores an assigned width of 80, while a minimum of 30 leaves the width unassigned.
void TkdStatusBarPanel::SetMinWidth(int32_t Value) {
  FMinWidth = std::max<int32_t>(0, Value);
  FIsMinWidthAssigned = true;
  // No width is below 0: a zero minimum leaves the width alone without working it out
  // (a keyboard-state panel measures its captions for that).
  if (FMinWidth > 0 && GetWidth() < FMinWidth) {
    FWidth = FMinWidth;
    FIsWidthAssigned = true;
  }
  Changed(false);
}

// An assigned width is kept but ignored while the style forbids sizing, and counts again once a
// sizeable style is set.
int32_t TkdStatusBarPanel::GetWidth() const { return FIsWidthAssigned && IsSizeable() ? FWidth : GetDefaultWidth(); }

void TkdStatusBarPanel::SetWidth(int32_t Value) {
  // FMinWidth applies even when no minimum was assigned, so a value of 10 on a new panel is stored
  // as 20.
  FWidth = std::max(Value, FMinWidth);
  FIsWidthAssigned = true;
  Changed(false);
}

void TkdStatusBarPanel::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(false);
}

void TkdStatusBarPanel::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // Called after the flag is set, so a style that reads GetVisible sees the new state.
  if (FPanelStyle) FPanelStyle->VisibilityChanged();
  Changed(false);
}

// ---- Panels -----------------------------------------------------------------------------

TkdStatusBarPanels::TkdStatusBarPanels(TkdCustomStatusBar* AOwner)
    : TCollection(TkdStatusBarPanel::StaticClass()), FStatusBar(AOwner) {}

TPersistent* TkdStatusBarPanels::GetOwner() const { return FStatusBar; }

// The item is ignored, because one panel's change can move its neighbours and the bar repaints as
// a whole.
void TkdStatusBarPanels::Update(TCollectionItem*) {
  if (FStatusBar) FStatusBar->Changed();
}

// ---- Bar --------------------------------------------------------------------------------

TkdCustomStatusBar::TkdCustomStatusBar(TComponent* AOwner) : TkcControl(AOwner) {
  TControlStyle Style = GetControlStyle();
  Style.Include(csCaptureMouse).Include(csClickEvents).Include(csOpaque).Include(csDoubleClicks);
  Style.Exclude(csSetCaption);
  SetControlStyle(Style);
  SetColor(clBtnFace);
  SetHeight(20);
  SetAlign(alBottom);
  SetParentFont(false);
  SetTabStop(false);
  FPanels = std::make_unique<TkdStatusBarPanels>(this);
  FImageChangeLink = std::make_unique<TChangeLink>();
  FImageChangeLink->OnChange = TNotifyEvent(this, &TkdCustomStatusBar::ImagesChanged);
  FThemeNotificator = std::make_unique<TkdThemeChangedNotificator>();
  FThemeNotificator->ThemeChangedHandler = TDelegate<void()>(this, &TkdCustomStatusBar::ThemeChanged);
  // Sets FPainter, which layout and painting use without a null test. A virtual call in a
  // constructor runs this class's version, so a painter chosen by a derived class takes effect
  // only at the next PaintStyleChanged.
  PaintStyleChanged();
  AcquireOffice11Scheme();
}

TkdCustomStatusBar::~TkdCustomStatusBar() {
  ReleaseOffice11Scheme();
  // The image list holds a pointer to the link, so it must let go before the link is deleted.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FThemeNotificator.reset();
  FImageChangeLink.reset();
  FPanels.reset();
}

// FPanels is null before the constructor creates it and while the destructor deletes it, since
// reset clears the pointer first; hence the test.
bool TkdCustomStatusBar::IsInUpdate() const { return FPanels && FPanels->UpdateCount() > 0; }

bool TkdCustomStatusBar::DoHint() {
  if (!OnHint) return false;
  OnHint(this);
  return true;
}

TClass TkdCustomStatusBar::GetDefaultPanelStyleClass() const { return TkdStatusBarTextPanelStyle::StaticClass(); }

TkdStatusBarPaintStyle TkdCustomStatusBar::GetPaintStyle() const {
  if (FPaintStyle != stpsUseLookAndFeel) return FPaintStyle;
  TkcLookAndFeel* L = GetLookAndFeel();
  // An explicit style was returned above. The look and feel can lead to XP, flat or standard;
  // Office 11 is reached only by setting it explicitly.
  if (L->GetNativeStyle() && FThemeUsable) return stpsXP;
  return L->GetKind() == lfUltraFlat ? stpsFlat : stpsStandard;
}

TkdStatusBarPainterClass TkdCustomStatusBar::GetPainterClass() const {
  switch (GetPaintStyle()) {
    case stpsFlat: return TkdStatusBarFlatPainter::Instance();
    case stpsOffice11: return TkdStatusBarOffice11Painter::Instance();
    case stpsXP: return FThemeUsable ? TkdStatusBarXPPainter::Instance() : TkdStatusBarStandardPainter::Instance();
    default: return TkdStatusBarStandardPainter::Instance();
  }
}

void TkdCustomStatusBar::UpdatePainter() {
  // Must be refreshed first, because both GetPaintStyle and GetPainterClass read it to choose
  // between the XP and standard painters.
  FThemeUsable = VisualStylesUsable(ThemeClassBit(tcStatus));
  FPainter = GetPainterClass();
}

void TkdCustomStatusBar::PaintStyleChanged() {
  UpdatePainter();
  Changed();
}

void TkdCustomStatusBar::SetPaintStyle(TkdStatusBarPaintStyle Value) {
  if (FPaintStyle == Value) return;
  FPaintStyle = Value;
  PaintStyleChanged();
}

void TkdCustomStatusBar::SetSizeGrip(bool Value) {
  if (FSizeGrip == Value) return;
  FSizeGrip = Value;
  Changed();
}

void TkdCustomStatusBar::SetBorderWidth(int32_t Value) {
  Value = std::max<int32_t>(0, Value);
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  Changed();
}

void TkdCustomStatusBar::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  // The bar does not own the list. The change link brings repaints when images change, and the
  // free notification lets Notification clear the pointer when the list goes away, so both move
  // together from the old list to the new.
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FImages->FreeNotification(this);
  }
  Changed();
}

void TkdCustomStatusBar::Notification(TComponent* AComponent, TOperation Operation) {
  TkcControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    Changed();
  }
}

void TkdCustomStatusBar::Changed() {
  ++FChangeCount;
  if (HandleAllocated()) Invalidate();
}

bool TkdCustomStatusBar::IsSizeGripVisible() const {
  if (!FSizeGrip) return false;
  TCustomForm* Form = GetParentForm();
  if (!Form || Form->GetWindowState() != wsNormal) return false;
  if (Form->GetBorderStyle() != bsSizeable && Form->GetBorderStyle() != bsSizeToolWin) return false;
  // The bar's bottom-right corner in the form's client coordinates.
  TPoint P{GetWidth(), GetHeight()};
  // Adds up the offsets through every parent below the form. A 600 by 20 bar at top 380 gives
  // (600, 400), which shows the grip only if the form's client area is exactly 600 by 400.
  for (const TControl* C = this; C && C != Form; C = C->GetParent()) {
    P.x += C->GetLeft();
    P.y += C->GetTop();
  }
  return P.x == Form->GetClientWidth() && P.y == Form->GetClientHeight();
}

void TkdCustomStatusBar::CalculatePanelWidths(int32_t AWidth, std::vector<int32_t>& AWidths) const {
  const int32_t N = FPanels->Count();
  AWidths.clear();
  // Must come before the solver is made, which would otherwise be asked for 2 * 0 - 1 = -1 items.
  if (N == 0) return;
  TkcAutoWidthObject Solver(2 * N - 1);
  const int32_t Separator = FPainter->GetSeparatorWidth();
  bool AllFixedBefore = true;
  for (int32_t I = 0; I < N; ++I) {
    TkdStatusBarPanel* P = FPanels->GetItem(I);
    TkcAutoWidthItem* Item = Solver.NewItem();
    Item->MinimumWidth = P->CalcMinWidth();
    // A panel its style does not let size is as wide as its minimum: measured once.
    Item->DesiredWidth = P->GetPanelStyle() && !P->GetPanelStyle()->CanSizing() ? Item->MinimumWidth : P->CalcWidth();
    // AllFixedBefore starts true, so a lone fixed panel stretches too. Three fixed panels wanting
    // 52, 52 and 68 with separators of 2 in an area of 300 leave 300 - 108 = 192 for the last. One
    // non-fixed panel earlier in the row keeps the last one fixed.
    const bool Fixed = P->GetFixed();
    // A bar of fixed panels stretches its last one.
    Item->IsFixed = Fixed && !(I == N - 1 && AllFixedBefore);
    AllFixedBefore = AllFixedBefore && Fixed;
    if (I < N - 1) {
      TkcAutoWidthItem* Sep = Solver.NewItem();
      Sep->MinimumWidth = Sep->DesiredWidth = Separator;
      Sep->IsFixed = true;
    }
  }
  Solver.SpaceAvailable = AWidth;
  Solver.Calculate();
  AWidths.resize(static_cast<size_t>(Solver.Count()));
  for (int32_t I = 0; I < Solver.Count(); ++I) AWidths[static_cast<size_t>(I)] = Solver.ItemAt(I)->ResultWidth;
}

void TkdCustomStatusBar::PaintTo(TkcCanvas* ACanvas, TRect R) {
  // One painter is held for the whole paint, so a change of FPainter on the way cannot mix two
  // looks. DrawBorder shrinks the local R, and the steps after it rely on that.
  TkdStatusBarPainterClass Painter = FPainter;
  Painter->DrawBorder(this, ACanvas, R);
  const int32_t N = FPanels->Count();
  if (N == 0) {
    Painter->DrawEmptyPanel(this, ACanvas, R);
  } else {
    std::vector<int32_t> Widths;
    CalculatePanelWidths(R.right - R.left, Widths);
    int32_t X = R.left;
    for (int32_t I = 0; I < N; ++I) {
      const int32_t W = Widths[static_cast<size_t>(2 * I)];
      Painter->DrawPanel(this, FPanels->GetItem(I), ACanvas, TRect{X, R.top, X + W, R.bottom});
      X += W;
      if (I < N - 1) {
        const int32_t S = Widths[static_cast<size_t>(2 * I + 1)];
        Painter->DrawPanelSeparator(this, ACanvas, TRect{X, R.top, X + S, R.bottom});
        X += S;
      }
    }
  }
  if (IsSizeGripVisible()) Painter->DrawSizeGrip(this, ACanvas, R);
}

void TkdCustomStatusBar::PaintContent() {
  TRect R;
  GetClientBounds(R);
  PaintTo(GetCanvasWrapper(), R);
}

TkdStatusBarPanel* TkdCustomStatusBar::GetPanelAt(int32_t X, int32_t Y) {
  const int32_t N = FPanels->Count();
  if (N == 0) return nullptr;
  TRect R;
  GetClientBounds(R);
  const TkdStatusBarInsets In = FPainter->GetContentInsets(this);
  R.left += In.Left;
  R.top += In.Top;
  R.right -= In.Right;
  R.bottom -= In.Bottom;
  if (Y < R.top || Y >= R.bottom) return nullptr;
  std::vector<int32_t> Widths;
  CalculatePanelWidths(R.right - R.left, Widths);
  int32_t Left = R.left;
  for (int32_t I = 0; I < N; ++I) {
    const int32_t Right = Left + Widths[static_cast<size_t>(2 * I)];
    // The right edge is exclusive and gaps belong to no panel. With widths 52, 2, 52 from a left
    // edge of 0, X 51 hits the first panel, 52 and 53 hit nothing, and 54 hits the second.
    if (X >= Left && X < Right) return FPanels->GetItem(I);
    Left = Right;
    if (I < N - 1) Left += Widths[static_cast<size_t>(2 * I + 1)];
  }
  return nullptr;
}

void TkdCustomStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkcControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && Shift.Contains(ssDouble))
    if (TkdStatusBarPanel* P = GetPanelAt(X, Y)) P->DblClick();
}

void TkdCustomStatusBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkcControl::MouseUp(Button, Shift, X, Y);
  // The panel under the pointer at release gets the click, wherever the button went down. The
  // release that ends a double click also counts as a click.
  if (Button == mbLeft)
    if (TkdStatusBarPanel* P = GetPanelAt(X, Y)) P->Click();
}

void TkdCustomStatusBar::WndProc(TMessage& Message) {
  if (Message.Msg == WM_NCHITTEST && IsSizeGripVisible() && !GetComponentState().Contains(csDesigning)) {
    const TPoint P = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
    TRect R;
    GetClientBounds(R);
    const TSize Grip = FPainter->GetSizeGripSize();
    // The corner reaches 2 pixels beyond the grip on its left and top. For a 16 by 16 grip in a
    // 600 by 20 client area it covers X 582 to 599 and Y 2 to 19. Hit-test messages carry screen
    // coordinates, hence the conversion above.
    if (P.x >= R.right - Grip.cx - 2 && P.x < R.right && P.y >= R.bottom - Grip.cy - 2 && P.y < R.bottom) {
      Message.Result = HTBOTTOMRIGHT;
      return;
    }
  }
  // Done before the message goes on, so the base class's reply already works with the refreshed
  // scheme.
  if (Message.Msg == WM_SYSCOLORCHANGE) RefreshOffice11Scheme();
  TkcControl::WndProc(Message);
}

void TkdCustomStatusBar::FontChanged() {
  TkcControl::FontChanged();
  for (int32_t I = 0; I < FPanels->Count(); ++I)
    if (TkdStatusBarPanelStyle* S = FPanels->GetItem(I)->GetPanelStyle())
      if (S->GetParentFont()) S->ParentFontChanged();
}

void TkdCustomStatusBar::BoundsChanged(bool Resized) {
  TkcControl::BoundsChanged(Resized);
  if (Resized) Changed();
}

bool TkdCustomStatusBar::ExecuteAction(TBasicAction* Action) {
  if (auto* Hint = dynamic_cast<THintAction*>(Action)) {
    TkdStatusBarPanel* Target = nullptr;
    // The loop runs to the end, so the last panel with AutoHint wins if several have it.
    for (int32_t I = 0; I < FPanels->Count(); ++I)
      if (auto* T = dynamic_cast<TkdStatusBarTextPanelStyle*>(FPanels->GetItem(I)->GetPanelStyle()))
        if (T->GetAutoHint()) Target = FPanels->GetItem(I);
    // OnHint fires only when there is a target panel. If a handler takes the hint, the panel's
    // text stays as it is and the action passes to the base class.
    if (Target && !DoHint()) {
      Target->SetText(Hint->GetHint());
      return true;
    }
  }
  return TkcControl::ExecuteAction(Action);
}
