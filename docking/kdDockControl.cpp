// The dock control base: properties, the tree operations (dock, undock, float, include,
// exclude), the layouts docking builds and dissolves, the docking rules, the zone lists
// and the update locks.
#include "docking/kdDockControl.h"

#include <algorithm>

#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

KLV_CLASS_IMPL(EkdDockingError)
KLV_CLASS_IMPL(TkdCustomDockControl)

namespace kd {
const char* const sDockControlWrongParent = "The Parent of the %s must be TkdCustomDockControl.";
const char* const sDockSiteWrongParent = "The Parent of the TkdDockSite cannot be TkdCustomDockControl.";
const char* const sFloatSiteWrongParent = "The Parent of the TkdFloatDockSite can only be TkdFloatForm.";
const char* const sDockPanelWrongChild =
    "You cannot insert a TkdCustomDockControl into TkdDockPanel (%s is being inserted).";
const char* const sDockSiteWrongChild =
    "You can only insert a TkdCustomDockControl into TkdCustomDockSite (%s is being inserted).";
const char* const sZoneWithoutOwner = "You cannot create a TkdZone without the owning TkdCustomDockControl.";
const char* const sAutoHideInternalError = "Internal error while autohide controls.";
const char* const sCreateLayoutInternalError = "Internal error while creating a %s object layout.";
const char* const sDestroyLayoutInternalError = "Internal error while destroying a %s object layout.";
const char* const sSecondManager = "You cannot have more than one TkdDockingManager instance on a Form.";
const char* const sAncestorFormOperation =
    "Docking and auto hiding operations are not available for controls declared in an ancestor form.";
const char* const sCannotDeleteLayoutSite = "You cannot delete a TkdLayoutDockSite.";
const char* const sCannotDeleteFloatSite = "You cannot delete a TkdFloatDockSite.";
const char* const sCannotDeleteFloatingSite = "You cannot delete a TkdCustomDockSite in floating mode.";
const char* const sCannotSetParent = "You cannot set the parent for this component.";
const char* const sWrongOwner = "The Owner of the TkdCustomDockControl must be TCustomForm.";

void InternalError(const char* Fmt, const std::string& ClassName, const char* Unit) {
  // The text of a failed assertion: the message, then where it failed.
  throw EAssertionFailed(Format(Fmt, {ClassName}) + " (" + Unit + ")");
}
}  // namespace kd

int32_t TkdCustomDockControl::FParentChangeAllowed = 0;

namespace {
TAlign AlignOf(TkdDockingType T) {
  switch (T) {
    case dtClient: return alClient;
    case dtLeft: return alLeft;
    case dtTop: return alTop;
    case dtRight: return alRight;
    case dtBottom: return alBottom;
    default: return alNone;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction and destruction

TkdCustomDockControl::TkdCustomDockControl(TComponent* AOwner)
    : TCustomControl((AOwner && AOwner->InheritsFrom(TCustomForm::StaticClass()))
                         ? AOwner
                         : throw EkdDockingError(kd::sWrongOwner)) {
  kdDockingController()->RegisterDockControl(this);
  FAllowDock = kdAllDockTypes();
  FAllowDockClients = kdAllDockTypes();
  FCaptionButtons = kdAllCaptionButtons();
  FManagerColor = false;
  FManagerFont = false;
  SetManagerColor(true);
  SetManagerFont(true);
  FParentColor = false;
  FParentFont = false;
  SetControlStyle(TControlStyle{csAcceptsControls, csClickEvents, csSetCaption, csDoubleClicks});
  SetBounds(0, 0, 300, 200);
}

TkdCustomDockControl::~TkdCustomDockControl() {
  // Freed by a plain delete in the middle of its own drag or resize.
  CancelOwnLoop();
  // Being destroyed: no layout work any more beyond leaving the tree.
  // Freed without BeforeDestruction (a plain delete): the derived parts are gone, so the
  // control leaves through its parent's layout rule, which dissolves what is left over.
  if (FAutoHide && FParentDockControl && !FParentDockControl->IsDestroying()) SetAutoHide(false);
  if (FParentDockControl && !FParentDockControl->IsDestroying()) {
    TUpdateScope Lock(kdDockingController());
    FParentDockControl->DestroyLayout(this);
  }
  FDestroying = true;
  // A parent that is itself being destroyed kept this control in its list.
  if (FParentDockControl) {
    FParentDockControl->RemoveChild(this);
    FParentDockControl = nullptr;
  }
  FResizeZones.clear();
  FDockZones.clear();
  // Children that are still attached lose their parent (they are freed by their owner).
  for (TkdCustomDockControl* C : FChildren)
    if (C->FParentDockControl == this) C->FParentDockControl = nullptr;
  FChildren.clear();
  FPainter.reset();
  kdDockingController()->UnregisterDockControl(this);
}

void TkdCustomDockControl::BeforeDestruction() {
  if (!CanDestroy()) throw EkdDockingError(kd::sCannotDeleteFloatingSite);
  // Before the base work takes the window and the children away: the loop erases its
  // selection where it drew it, which it can only find while the window is there.
  CancelOwnLoop();
  inherited::BeforeDestruction();
  // Leave the tree while the whole object still answers its class's rules.
  DetachFromDock();
}

void TkdCustomDockControl::CancelOwnLoop() {
  // The selection is drawn by inverting the screen and only the loop can invert it back:
  // a control that goes while its drag or resize runs ends that loop first, changing
  // nothing, so that no outline stays behind and the mouse and keys are given back.
  // The same holds for another control's loop whose zone lies in this one's lists.
  auto Owns = [this](const TkdZone* Z) {
    for (const TkdZoneList* L : {&FDockZones, &FResizeZones})
      for (const auto& Own : *L)
        if (Own.get() == Z) return true;
    return false;
  };
  TkdDockingController* Ctl = kdDockingController();
  if (TkdCustomDockControl* D = Ctl->DraggingControl(); D && (D == this || (D->DragZone && Owns(D->DragZone))))
    D->EndDocking(true);
  if (TkdCustomDockControl* R = Ctl->ResizingControl(); R && (R == this || (R->ResizeZone && Owns(R->ResizeZone))))
    R->EndResizing(true);
}

bool TkdCustomDockControl::CanDestroy() const { return true; }

bool TkdCustomDockControl::IsDestroying() const {
  return ComponentState().Contains(csDestroying) || FDestroying ||
         (Application && Application->ComponentState().Contains(csDestroying));
}

void TkdCustomDockControl::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TkdCustomDockControl*>(Source)) {
    SetAllowDock(S->FAllowDock);
    SetAllowDockClients(S->FAllowDockClients);
    SetAllowFloating(S->FAllowFloating);
    SetCaption(S->GetCaption());
    SetCaptionButtons(S->FCaptionButtons);
    SetDockable(S->FDockable);
    SetImageIndex(S->FImageIndex);
    SetShowCaption(S->FShowCaption);
    SetColor(S->GetColor());
    SetFont(S->GetFont());
    SetManagerColor(S->FManagerColor);
    SetManagerFont(S->FManagerFont);
    return;
  }
  inherited::Assign(Source);
}

// ---------------------------------------------------------------------------------------
// Properties

void TkdCustomDockControl::SetAllowDock(TkdDockingTypes Value) {
  if (FAllowDock == Value) return;
  FAllowDock = Value;
  if (!IsLoading()) {
    CheckDockRules();
    UpdateDockZones();
  }
}

void TkdCustomDockControl::SetAllowDockClients(TkdDockingTypes Value) {
  if (FAllowDockClients == Value) return;
  FAllowDockClients = Value;
  if (!IsLoading()) {
    CheckDockClientsRules();
    UpdateDockZones();
  }
}

void TkdCustomDockControl::SetAllowFloating(bool Value) {
  if (FAllowFloating == Value || GetDockState() == 4) return;
  FAllowFloating = Value;
}

void TkdCustomDockControl::SetCaptionButtons(TkdCaptionButtons Value) {
  if (FCaptionButtons == Value) return;
  FCaptionButtons = Value;
  InvalidateNC(true);
}

void TkdCustomDockControl::SetDockable(bool Value) { FDockable = Value; }

void TkdCustomDockControl::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (HasCaption()) RecalculateNC();
  if (FAutoHide && GetDockSite()) GetDockSite()->InvalidateNC(true);
  if (TkdTabContainerDockSite* T = GetTabContainer()) T->InvalidateNC(true);
}

void TkdCustomDockControl::SetManagerColor(bool Value) {
  if (FManagerColor == Value) return;
  if (Value && !IsLoading()) SetDockColorKeepingFlag(ManagerColorValue());
  FManagerColor = Value;
  InvalidateNC(false);
}

void TkdCustomDockControl::SetManagerFont(bool Value) {
  if (FManagerFont == Value) return;
  if (Value && !IsLoading()) SetDockFontKeepingFlag(ManagerFontValue());
  FManagerFont = Value;
  RecalculateNC();
}

void TkdCustomDockControl::SetDockColor(TColor Value) { SetColor(Value); }
void TkdCustomDockControl::SetDockFont(TFont* Value) { SetFont(Value); }

void TkdCustomDockControl::SetDockColorKeepingFlag(TColor Value) {
  bool Saved = FManagerColor;
  SetColor(Value);
  FManagerColor = Saved;
}

void TkdCustomDockControl::SetDockFontKeepingFlag(TFont* Value) {
  bool Saved = FManagerFont;
  if (Value) SetFont(Value);
  FManagerFont = Saved;
}

void TkdCustomDockControl::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  RecalculateNC();
}

void TkdCustomDockControl::SetDockType(TkdDockingType Value) {
  FDockType = Value;
  if (Value == dtNone) return;
  if (FAutoHide && !IsLoading()) return;
  SetAlign(AlignOf(Value));
}

// ---------------------------------------------------------------------------------------
// Tree queries

int32_t TkdCustomDockControl::IndexOfChild(const TkdCustomDockControl* Child) const {
  auto It = std::find(FChildren.begin(), FChildren.end(), Child);
  return It == FChildren.end() ? -1 : static_cast<int32_t>(It - FChildren.begin());
}

int32_t TkdCustomDockControl::GetDockIndex() const {
  return FParentDockControl ? FParentDockControl->IndexOfChild(this) : -1;
}

int32_t TkdCustomDockControl::GetDockState() const {
  if (FDestroying) return 0;
  if (!FParentDockControl && !GetParent()) return 1;
  if (!GetVisible()) return 2;
  if (dynamic_cast<TkdFloatDockSite*>(FParentDockControl)) return 4;
  return 3;
}

bool TkdCustomDockControl::IsInside(const TkdCustomDockControl* AControl) const {
  for (const TkdCustomDockControl* C = AControl; C; C = C->FParentDockControl)
    if (C == this) return true;
  return false;
}

int32_t TkdCustomDockControl::GetDockLevel() const {
  int32_t Level = 0;
  for (const TkdCustomDockControl* C = FParentDockControl; C; C = C->FParentDockControl) ++Level;
  return Level;
}

bool TkdCustomDockControl::IsValidChild(const TkdCustomDockControl* AControl) const {
  if (!AControl || AControl->FParentDockControl != this) return false;
  int32_t I = IndexOfChild(AControl);
  return I >= 0 && AControl->GetVisible() && !AControl->FAutoHide;
}

int32_t TkdCustomDockControl::GetValidChildCount() const {
  int32_t N = 0;
  for (TkdCustomDockControl* C : FChildren)
    if (IsValidChild(C)) ++N;
  return N;
}

TCustomForm* TkdCustomDockControl::GetDockParentForm() const { return dynamic_cast<TCustomForm*>(Owner()); }

bool TkdCustomDockControl::IsParentFormActive() const {
  TCustomForm* F = GetDockParentForm();
  if (!F) return false;
  if (F->GetFormStyle() == fsMDIForm) return Application && Application->GetActive();
  return F->GetActive();
}

bool TkdCustomDockControl::IsParentFormVisible() const {
  TCustomForm* F = GetDockParentForm();
  return F && (F->GetVisible() || F->GetFormState().Contains(fsVisible));
}

TkdCustomDockControl* TkdCustomDockControl::GetTopMostDockControl() const {
  const TkdCustomDockControl* C = this;
  while (C->FParentDockControl) C = C->FParentDockControl;
  return const_cast<TkdCustomDockControl*>(C);
}

TkdLayoutDockSite* TkdCustomDockControl::GetLayoutDockSite() const {
  TkdCustomDockControl* P = FParentDockControl;
  if (!P || P->GetChildCount() != 2) return nullptr;
  TkdCustomDockControl* Other = P->GetChild(0) == this ? P->GetChild(1) : P->GetChild(0);
  return dynamic_cast<TkdLayoutDockSite*>(Other);
}

TkdContainerDockSite* TkdCustomDockControl::GetContainer() const {
  return dynamic_cast<TkdContainerDockSite*>(FParentDockControl);
}

TkdSideContainerDockSite* TkdCustomDockControl::GetSideContainer() const {
  if (auto* S = dynamic_cast<TkdSideContainerDockSite*>(FParentDockControl)) return S;
  if (auto* T = dynamic_cast<TkdTabContainerDockSite*>(FParentDockControl)) return T->GetSideContainer();
  return nullptr;
}

TkdCustomDockControl* TkdCustomDockControl::GetSideContainerItem() const {
  if (dynamic_cast<TkdSideContainerDockSite*>(FParentDockControl)) return const_cast<TkdCustomDockControl*>(this);
  if (auto* T = dynamic_cast<TkdTabContainerDockSite*>(FParentDockControl))
    if (dynamic_cast<TkdSideContainerDockSite*>(T->FParentDockControl)) return T;
  return nullptr;
}

int32_t TkdCustomDockControl::GetSideContainerIndex() const {
  TkdCustomDockControl* Item = GetSideContainerItem();
  return Item ? Item->GetDockIndex() : -1;
}

TkdTabContainerDockSite* TkdCustomDockControl::GetTabContainer() const {
  return dynamic_cast<TkdTabContainerDockSite*>(FParentDockControl);
}

TkdDockSite* TkdCustomDockControl::GetDockSite() const { return dynamic_cast<TkdDockSite*>(GetTopMostDockControl()); }

TkdDockSiteAutoHideContainer* TkdCustomDockControl::GetAutoHideContainer() const {
  return dynamic_cast<TkdDockSiteAutoHideContainer*>(GetParent());
}

TkdCustomDockControl* TkdCustomDockControl::GetAutoHideHostSite() const {
  for (const TkdCustomDockControl* C = this; C; C = C->FParentDockControl)
    if (C->FAutoHide) return const_cast<TkdCustomDockControl*>(C);
  return nullptr;
}

TkdDockSite* TkdCustomDockControl::GetAutoSizeDockSite() const {
  auto* S = dynamic_cast<TkdDockSite*>(FParentDockControl);
  return S && S->GetAutoSize() ? S : nullptr;
}

TkdFloatDockSite* TkdCustomDockControl::GetFloatDockSite() const {
  return dynamic_cast<TkdFloatDockSite*>(FParentDockControl);
}

TkdFloatForm* TkdCustomDockControl::GetFloatForm() const {
  auto* S = dynamic_cast<TkdFloatDockSite*>(GetTopMostDockControl());
  return S ? S->GetFloatFormObject() : nullptr;
}

bool TkdCustomDockControl::IsFloatFormActive() const {
  TkdFloatForm* F = GetFloatForm();
  return F && F->GetActive();
}

bool TkdCustomDockControl::IsFloatFormVisible() const {
  TkdFloatForm* F = GetFloatForm();
  return F && F->HandleAllocated() && IsWindowVisible(F->Handle());
}

bool TkdCustomDockControl::IsCaptionActive() const { return IsActive(); }

int32_t TkdCustomDockControl::GetMinimizedWidth() {
  if (!HasCaption()) return 58;
  TkdDockControlPainter* P = Painter();
  if (IsCaptionVertical()) return P->GetCaptionHeight() + 2 * P->GetBorderWidth();
  return 2 * P->GetBorderWidth() + 6 * P->GetCaptionSpace() + 3 * P->GetCaptionButtonSize();
}

int32_t TkdCustomDockControl::GetMinimizedHeight() {
  if (!HasCaption()) return 28;
  TkdDockControlPainter* P = Painter();
  if (IsCaptionVertical()) return 2 * P->GetBorderWidth() + 6 * P->GetCaptionSpace() + 3 * P->GetCaptionButtonSize();
  return P->GetCaptionHeight() + 2 * P->GetBorderWidth();
}

// ---------------------------------------------------------------------------------------
// Per-form settings

TkdDockingManager* TkdCustomDockControl::GetManager() const {
  return kdDockingController()->GetManager(GetDockParentForm());
}
int32_t TkdCustomDockControl::AutoHideInterval() const {
  return kdDockingController()->AutoHideInterval(GetDockParentForm());
}
int32_t TkdCustomDockControl::AutoHideMovingInterval() const {
  return kdDockingController()->AutoHideMovingInterval(GetDockParentForm());
}
int32_t TkdCustomDockControl::AutoHideMovingSize() const {
  return kdDockingController()->AutoHideMovingSize(GetDockParentForm());
}
int32_t TkdCustomDockControl::AutoShowInterval() const {
  return kdDockingController()->AutoShowInterval(GetDockParentForm());
}
TColor TkdCustomDockControl::ManagerColorValue() const { return kdDockingController()->Color(GetDockParentForm()); }
int32_t TkdCustomDockControl::DockZonesWidth() const {
  return kdDockingController()->DockZonesWidth(GetDockParentForm());
}
TFont* TkdCustomDockControl::ManagerFontValue() const { return kdDockingController()->Font(GetDockParentForm()); }
TCustomImageList* TkdCustomDockControl::Images() const { return kdDockingController()->Images(GetDockParentForm()); }
TkdDockingOptions TkdCustomDockControl::Options() const { return kdDockingController()->Options(GetDockParentForm()); }
int32_t TkdCustomDockControl::ResizeZonesWidth() const {
  return kdDockingController()->ResizeZonesWidth(GetDockParentForm());
}
int32_t TkdCustomDockControl::SelectionFrameWidth() const {
  return kdDockingController()->SelectionFrameWidth(GetDockParentForm());
}
int32_t TkdCustomDockControl::TabsScrollInterval() const {
  return kdDockingController()->TabsScrollInterval(GetDockParentForm());
}

TkdDockControlPainter* TkdCustomDockControl::Painter() {
  if (!FPainter) {
    const TkdDockControlPainterClass* PC = kdPainterClass(kdDockingController()->PainterClass(GetDockParentForm()));
    if (!PC) PC = kdPainterClass(TkdDockControlPainter::StaticClass());
    FPainter.reset(PC->CreatePainter(this));
  }
  return FPainter.get();
}

void TkdCustomDockControl::FreePainter() { FPainter.reset(); }

// ---------------------------------------------------------------------------------------
// Update locks and frame recalculation

void TkdCustomDockControl::BeginUpdate() { ++FUpdateCount; }

void TkdCustomDockControl::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  LayoutChanged();
}

void TkdCustomDockControl::LayoutChanged() {
  if (FUpdateCount != 0 || IsDestroying()) return;
  UpdateLayout();
  if (OnLayoutChanged) OnLayoutChanged(this);
}

void TkdCustomDockControl::UpdateLayout() {
  UpdateVisibility();
  UpdateDockZones();
  UpdateResizeZones();
}

void TkdCustomDockControl::RecalculateNC(bool Repaint) {
  if (IsDestroying()) return;
  FNCChanged = true;
  if (!kdDockingController()->CanRecalculateNC(this)) return;
  DoRecalculateNC();
}

void TkdCustomDockControl::DoRecalculateNC() {
  ++FNCCalculationCount;
  kdDockingController()->NoteRecalculation(this);
  FNCChanged = true;
  if (HandleAllocated())
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TkdCustomDockControl::InvalidateNC(bool Recalculate) {
  if (IsDestroying()) return;
  if (Recalculate) {
    RecalculateNC();
    return;
  }
  if (!kdDockingController()->CanPaintNC(this)) return;
  if (HandleAllocated()) RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// ---------------------------------------------------------------------------------------
// Zones

void TkdCustomDockControl::UpdateDockZones() {
  if (IsDestroying()) return;
  FDockZones.clear();
  int32_t W = DockZonesWidth();
  int32_t D = GetDockLevel() + 1;
  for (TkdCustomDockControl* C = this; C; C = C->FParentDockControl) {
    C->CreateDockZones(this, W);
    W -= DockZonesWidth() / D;
  }
  if (OnUpdateDockZones) OnUpdateDockZones(this, FDockZones);
  kdDockingController()->DoUpdateDockZones(this);
  for (TkdCustomDockControl* C : std::vector<TkdCustomDockControl*>(FChildren)) C->UpdateDockZones();
}

void TkdCustomDockControl::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  kdCreateEdgeDockZones(this, AControl, AWidth);
}

void TkdCustomDockControl::UpdateResizeZones() {
  if (IsDestroying()) return;
  FResizeZones.clear();
  TkdCustomDockControl* Host = GetAutoHideHostSite();
  if (!Host) Host = GetAutoSizeDockSite();
  if (!Host) Host = GetSideContainer();
  if (!Host) Host = GetTabContainer();
  if (!Host) Host = this;
  Host->CreateResizeZones(this);
  if (OnUpdateResizeZones) OnUpdateResizeZones(this, FResizeZones);
  kdDockingController()->DoUpdateResizeZones(this);
  for (TkdCustomDockControl* C : std::vector<TkdCustomDockControl*>(FChildren)) C->UpdateResizeZones();
}

void TkdCustomDockControl::CreateResizeZones(TkdCustomDockControl* AControl) {
  kdCreateEdgeResizeZones(this, AControl);
}

TkdZone* TkdCustomDockControl::GetDockZoneAtPos(TkdCustomDockControl* AControl, const TPoint& P) {
  if (!AControl->FDockable) return nullptr;
  for (auto& Z : FDockZones)
    if (Z->IsZonePoint(P) && Z->CanDock(AControl)) return Z.get();
  return nullptr;
}

TkdZone* TkdCustomDockControl::GetResizeZoneAtPos(const TPoint& P) {
  if (!CanResizeAtPos(P)) return nullptr;
  for (auto& Z : FResizeZones)
    if (Z->IsZonePoint(P)) return Z.get();
  return FParentDockControl ? FParentDockControl->GetResizeZoneAtPos(P) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Docking rules and tree operations

bool TkdCustomDockControl::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  if (!AControl) return false;
  if (AControl->GetDockParentForm() != GetDockParentForm()) return false;
  if (AControl->IsInside(this)) return false;
  if (!AControl->CanDock()) return false;
  if (!AControl->FAllowDock.Contains(AType)) return false;
  if (!FAllowDockClients.Contains(AType)) return false;
  return GetAutoHideHostSite() == nullptr;
}

void TkdCustomDockControl::CheckDockRules() {
  if (CanDock() && FDockType != dtNone && !FAllowDock.Contains(FDockType)) {
    if (FAutoHide) SetAutoHide(false);
    FAllowFloating = true;
    MakeFloating();
  }
}

void TkdCustomDockControl::CheckDockClientsRules() {
  for (;;) {
    TkdCustomDockControl* Found = nullptr;
    for (TkdCustomDockControl* C : FChildren)
      if (!FAllowDockClients.Contains(C->FDockType) && C->CanDock()) {
        Found = C;
        break;
      }
    if (!Found) return;
    if (Found->FAutoHide) Found->SetAutoHide(false);
    Found->FAllowFloating = true;
    TPoint P = HandleAllocated() ? ClientToScreen(TPoint{0, 0}) : TPoint{0, 0};
    TkdCustomDockControl* Before = Found->FParentDockControl;
    Found->MakeFloating(P.x, P.y);
    // A child that could not leave would be found again forever.
    if (Found->FParentDockControl == Before) return;
  }
}

void TkdCustomDockControl::DockTo(TkdCustomDockControl* ATarget, TkdDockingType AType, int32_t AIndex) {
  if (!ATarget || !CanDock() || !ATarget->CanDockHost(this, AType)) return;
  TUpdateScope Lock(kdDockingController());
  if (ATarget == GetLayoutDockSite()) ATarget = FParentDockControl;
  if (auto* Cont = GetContainer(); Cont && ATarget == Cont && Cont->GetChildCount() == 2 &&
                                   AType != Cont->HeadDockType() && AType != Cont->TailDockType())
    ATarget = Cont->GetChild(0) == this ? Cont->GetChild(1) : Cont->GetChild(0);
  {
    TUpdateScope TargetLock(ATarget);
    if (FParentDockControl) {
      auto* Cont = GetContainer();
      if (Cont && ATarget == Cont && (AType == Cont->HeadDockType() || AType == Cont->TailDockType()))
        ExcludeFromDock();
      else
        UnDock();
    }
    ATarget->CreateLayout(this, AType, AIndex);
  }
  if (OnDock) OnDock(this, ATarget, AType, AIndex);
  kdDockingController()->DoLayoutChanged(this);
  if (Options().Contains(doActivateAfterDocking)) Activate();
}

void TkdCustomDockControl::UnDock() {
  if (!CanDock()) return;
  TUpdateScope Lock(kdDockingController());
  if (FAutoHide) SetAutoHide(false);
  if (TkdCustomDockControl* P = FParentDockControl) {
    TUpdateScope ParentLock(P);
    if (OnUnDock) OnUnDock(this, P);
    if (auto* F = dynamic_cast<TkdFloatDockSite*>(P)) F->HideFloatForm();
    P->DestroyLayout(this);
  }
  kdDockingController()->DoLayoutChanged(this);
}

void TkdCustomDockControl::MakeFloating() {
  TPoint P{0, 0};
  if (HandleAllocated()) {
    RECT R;
    GetWindowRect(FHandle, &R);
    P = TPoint{R.left, R.top};
  }
  MakeFloating(P.x, P.y);
}

void TkdCustomDockControl::MakeFloating(int32_t X, int32_t Y) {
  if (!CanDock() || !FAllowFloating) return;
  TUpdateScope Lock(kdDockingController());
  if (auto* F = GetFloatDockSite()) {
    F->SetFloatFormPosition(X, Y);
    return;
  }
  StoreDockPosition(FDockPosition);
  int32_t W = FOriginalWidth, H = FOriginalHeight;
  UnDock();
  auto* Site = new TkdFloatDockSite(Owner());
  Site->CreateLayout(this, dtClient, 0);
  Site->SetFloatFormPosition(X, Y);
  Site->SetFloatFormClientSize(W, H);
  Site->ShowFloatForm();
  AssignFloatSiteProperties(Site);
  if (OnCreateFloatSite) OnCreateFloatSite(this, Site);
  kdDockingController()->DoCreateFloatSite(this, Site);
  if (OnMakeFloating) OnMakeFloating(this, X, Y);
  kdDockingController()->DoLayoutChanged(this);
  if (Options().Contains(doActivateAfterDocking)) Activate();
}

void TkdCustomDockControl::InsertChild(TkdCustomDockControl* AChild, int32_t AIndex) {
  int32_t Cur = IndexOfChild(AChild);
  int32_t N = GetChildCount();
  if (Cur < 0) {
    if (AIndex < 0 || AIndex >= N)
      FChildren.push_back(AChild);
    else
      FChildren.insert(FChildren.begin() + AIndex, AChild);
  } else if (Cur != AIndex) {
    FChildren.erase(FChildren.begin() + Cur);
    if (AIndex < 0 || AIndex >= N)
      FChildren.push_back(AChild);
    else
      FChildren.insert(FChildren.begin() + AIndex, AChild);
  }
}

void TkdCustomDockControl::RemoveChild(TkdCustomDockControl* AChild) {
  auto It = std::find(FChildren.begin(), FChildren.end(), AChild);
  if (It != FChildren.end()) FChildren.erase(It);
}

void TkdCustomDockControl::IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) {
  // Every caller takes the control out of its old parent first: never two parents.
  if (FParentDockControl && FParentDockControl != AParent)
    kd::InternalError(kd::sCreateLayoutInternalError, ClassType()->ClassName());
  TUpdateScope Own(this);
  AParent->RecalculateNC(false);
  SetDockType(AType);
  FParentDockControl = AParent;
  if (!FAutoHide) {
    TScopedValue Allowed(FParentChangeAllowed, FParentChangeAllowed + 1);
    SetParent(AParent);
  }
  AParent->InsertChild(this, AIndex);
  NotifyBoundsChanged();
  UpdateCaption();
  AParent->LayoutChanged();
}

void TkdCustomDockControl::ExcludeFromDock() {
  TUpdateScope Own(this);
  TkdCustomDockControl* P = FParentDockControl;
  if (P) P->RecalculateNC(false);
  FParentDockControl = nullptr;
  if (!FAutoHide) {
    TScopedValue Allowed(FParentChangeAllowed, FParentChangeAllowed + 1);
    SetParent(nullptr);
    SetAlign(alNone);
  }
  if (P) {
    P->RemoveChild(this);
    P->UpdateCaption();
  }
  AssignOriginalSize(this);
  FDockZones.clear();
  FResizeZones.clear();
  if (P) P->LayoutChanged();
}

void TkdCustomDockControl::AssignOriginalSize(TkdCustomDockControl* ASource) {
  int32_t W = ASource->FOriginalWidth, H = ASource->FOriginalHeight;
  SetWidth(W);
  SetHeight(H);
  FOriginalWidth = W;
  FOriginalHeight = H;
}

void TkdCustomDockControl::NotifyBoundsChanged() {
  if (IsLoading() || !GetVisible()) return;
  TkdCustomDockControl* Host = GetFloatDockSite();
  if (!Host) Host = GetAutoHideHostSite();
  if (!Host) Host = GetAutoSizeDockSite();
  if (!Host) Host = GetSideContainer();
  if (!Host) Host = GetTabContainer();
  if (!Host) Host = this;
  Host->UpdateOriginalSize(this);
}

void TkdCustomDockControl::UpdateOriginalSize(TkdCustomDockControl* AChild) {
  if (AChild->FAutoHide && AChild->GetDockSite()) {
    switch (AChild->FAutoHidePosition) {
      case ahpTop:
      case ahpBottom: AChild->FOriginalHeight = GetHeight(); break;
      case ahpLeft:
      case ahpRight: AChild->FOriginalWidth = GetWidth(); break;
      default: break;
    }
    return;
  }
  switch (FDockType) {
    case dtClient: break;
    case dtLeft:
    case dtRight: AChild->FOriginalWidth = GetWidth(); break;
    case dtTop:
    case dtBottom: AChild->FOriginalHeight = GetHeight(); break;
    case dtNone:
      AChild->FOriginalWidth = GetWidth();
      AChild->FOriginalHeight = GetHeight();
      break;
  }
}

void TkdCustomDockControl::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  if (FChildren.empty()) {
    auto* Site = new TkdLayoutDockSite(Owner());
    Site->IncludeToDock(this, dtClient, 0);
    AControl->IncludeToDock(this, AType, 1);
    DoLayoutSiteCreated(Site);
  } else if (FChildren.size() == 2) {
    TkdCustomDockControl* C0 = FChildren[0];
    TkdCustomDockControl* C1 = FChildren[1];
    C0->ExcludeFromDock();
    C1->ExcludeFromDock();
    auto* Site = new TkdLayoutDockSite(Owner());
    Site->IncludeToDock(this, dtClient, 0);
    C0->IncludeToDock(Site, C0->FDockType, 0);
    C1->IncludeToDock(Site, C1->FDockType, 1);
    AControl->IncludeToDock(this, AType, 1);
    DoLayoutSiteCreated(Site);
  } else {
    kd::InternalError(kd::sCreateLayoutInternalError, "TkdCustomDockControl");
  }
}

void TkdCustomDockControl::DoLayoutSiteCreated(TkdLayoutDockSite* ASite) {
  AssignLayoutSiteProperties(ASite);
  if (OnCreateLayoutSite) OnCreateLayoutSite(this, ASite);
  kdDockingController()->DoCreateLayoutSite(this, ASite);
}

void TkdCustomDockControl::DestroyLayout(TkdCustomDockControl* AControl) {
  AControl->ExcludeFromDock();
  if (FChildren.size() != 1) return;
  TkdCustomDockControl* C = FChildren[0];
  if (C->FChildren.empty()) {
    C->ExcludeFromDock();
  } else if (C->FChildren.size() == 2) {
    TkdCustomDockControl* D0 = C->FChildren[0];
    TkdCustomDockControl* D1 = C->FChildren[1];
    D0->ExcludeFromDock();
    D1->ExcludeFromDock();
    C->ExcludeFromDock();
    D0->IncludeToDock(this, D0->FDockType, 0);
    D1->IncludeToDock(this, D1->FDockType, 1);
  } else {
    kd::InternalError(kd::sDestroyLayoutInternalError, "TkdCustomDockControl");
  }
  C->DestroyDeferred();
}

void TkdCustomDockControl::CreateContainerLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  TkdSideContainerDockSite* Cont = nullptr;
  TkdCustomDockControl* P = FParentDockControl;
  if (AType != dtLeft && AType != dtRight && AType != dtTop && AType != dtBottom)
    kd::InternalError(kd::sCreateLayoutInternalError, "TkdSideContainerDockSite");
  {
    TUpdateScope ParentLock(P);
    int32_t I = GetDockIndex();
    TkdDockingType OwnType = FDockType;
    ExcludeFromDock();
    if (AType == dtLeft || AType == dtRight)
      Cont = new TkdHorizContainerDockSite(Owner());
    else
      Cont = new TkdVertContainerDockSite(Owner());
    Cont->AssignOriginalSize(this);
    {
      TUpdateScope ContLock(Cont);
      Cont->IncludeToDock(P, OwnType, I);
      IncludeToDock(Cont, dtTop, 0);
      TkdDockingType Head = Cont->HeadDockType(), Tail = Cont->TailDockType();
      if (AIndex == -1) {
        if (AType == Head)
          AControl->IncludeToDock(Cont, Head, 0);
        else
          AControl->IncludeToDock(Cont, Tail, 1);
      } else {
        AControl->IncludeToDock(Cont, Head, AIndex);
      }
      Cont->UpdateChildrenLayout();
    }
  }
  AssignSideContainerSiteProperties(Cont);
  if (OnCreateSideContainer) OnCreateSideContainer(this, Cont);
  kdDockingController()->DoCreateSideContainer(this, Cont);
}

void TkdCustomDockControl::CreateTabContainerLayout(TkdCustomDockControl* AControl, int32_t AIndex) {
  TkdCustomDockControl* P = FParentDockControl;
  TkdTabContainerDockSite* Cont = nullptr;
  {
    TUpdateScope ParentLock(P);
    int32_t I = GetDockIndex();
    TkdDockingType OwnType = FDockType;
    ExcludeFromDock();
    Cont = new TkdTabContainerDockSite(Owner());
    TUpdateScope ContLock(Cont);
    Cont->AssignOriginalSize(this);
    Cont->IncludeToDock(P, OwnType, I);
    IncludeToDock(Cont, dtClient, 0);
    AControl->IncludeToDock(Cont, dtClient, AIndex);
  }
  AssignTabContainerSiteProperties(Cont);
  if (OnCreateTabContainer) OnCreateTabContainer(this, Cont);
  kdDockingController()->DoCreateTabContainer(this, Cont);
}

void TkdCustomDockControl::DockIntoContainer(TkdContainerDockSite* AContainer, TkdCustomDockControl* AControl,
                                             int32_t AIndex, TkdDockingType AType) {
  TUpdateScope Lock(AContainer);
  AContainer->CreateLayout(AControl, AType, AType == AContainer->TailDockType() ? AIndex + 1 : AIndex);
}

void TkdCustomDockControl::DetachFromDock() {
  if (FAutoHide) {
    TkdDockSite* Site = GetDockSite();
    if (!Site || !Site->IsDestroying()) SetAutoHide(false);
  }
  if (FParentDockControl && !FParentDockControl->IsDestroying()) {
    if (CanDock())
      UnDock();
    else
      ExcludeFromDock();
  }
}

void TkdCustomDockControl::DestroyDeferred() {
  if (FDestroying) return;
  DetachFromDock();
  FDestroying = true;
  kdDockingController()->QueueDestroy(this);
}

void TkdCustomDockControl::AssignLayoutSiteProperties(TkdLayoutDockSite* ASite) {
  if (auto* P = kdDockingController()->DefaultLayoutSiteProperties(GetDockParentForm())) P->AssignToControl(ASite);
}

void TkdCustomDockControl::AssignSideContainerSiteProperties(TkdSideContainerDockSite* ASite) {
  const TCustomForm* F = GetDockParentForm();
  TkdCustomDockControlProperties* P =
      dynamic_cast<TkdVertContainerDockSite*>(ASite)
          ? static_cast<TkdCustomDockControlProperties*>(kdDockingController()->DefaultVertContainerSiteProperties(F))
          : kdDockingController()->DefaultHorizContainerSiteProperties(F);
  if (P) P->AssignToControl(ASite);
}

void TkdCustomDockControl::AssignTabContainerSiteProperties(TkdTabContainerDockSite* ASite) {
  if (auto* P = kdDockingController()->DefaultTabContainerSiteProperties(GetDockParentForm()))
    P->AssignToControl(ASite);
}

void TkdCustomDockControl::AssignFloatSiteProperties(TkdFloatDockSite* ASite) {
  if (auto* P = kdDockingController()->DefaultFloatSiteProperties(GetDockParentForm())) P->AssignToControl(ASite);
}

// A control's own caption is its text; the containers above it show theirs from their
// members' (a side container lists them), so a change here is passed up.
void TkdCustomDockControl::UpdateCaption() {
  if (FParentDockControl) FParentDockControl->UpdateCaption();
}

// ---------------------------------------------------------------------------------------
// Library overrides

void TkdCustomDockControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (auto* S = dynamic_cast<TkdSideContainerDockSite*>(FParentDockControl); S && FUpdateCount == 0)
    S->ChildBoundsChanged(this, AWidth, AHeight);
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FUpdateCount == 0) NotifyBoundsChanged();
}

void TkdCustomDockControl::SetParent(TWinControl* AParent) {
  if (AParent == GetParent()) return;
  bool Events = !IsLoading();
  if (Events && OnParentChanging) OnParentChanging(this);
  inherited::SetParent(AParent);
  if (Events && OnParentChanged) OnParentChanged(this);
}

void TkdCustomDockControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (FDockPosition.Parent == AComponent) FDockPosition.Parent = nullptr;
    if (FDockPosition.SiblingAfter == AComponent) FDockPosition.SiblingAfter = nullptr;
    if (FDockPosition.SiblingBefore == AComponent) FDockPosition.SiblingBefore = nullptr;
  }
}

void TkdCustomDockControl::AlignControls(TControl* AControl, TRect& Rect) {
  TUpdateScope Lock(kdDockingController());
  inherited::AlignControls(AControl, Rect);
}

void TkdCustomDockControl::AdjustClientRect(TRect& Rect) { inherited::AdjustClientRect(Rect); }

void TkdCustomDockControl::CreateHandle() {
  inherited::CreateHandle();
  if (FParentDockControl) FParentDockControl->UpdateDockZones();
}

void TkdCustomDockControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_COLORCHANGED:
      if (!IsLoading()) FManagerColor = false;
      inherited::WndProc(Message);
      InvalidateNC(false);
      return;
    case CM_FONTCHANGED:
      if (!IsLoading()) FManagerFont = false;
      inherited::WndProc(Message);
      RecalculateNC();
      return;
    case CM_TEXTCHANGED:
      inherited::WndProc(Message);
      UpdateCaption();
      if (HasCaption()) InvalidateNC(false);
      if (FAutoHide)
        if (TkdDockSite* S = GetDockSite()) S->InvalidateNC(true);
      if (TkdTabContainerDockSite* T = GetTabContainer()) T->InvalidateNC(true);
      if (TkdSideContainerDockSite* S = GetSideContainer()) S->InvalidateNC(false);
      return;
    case WM_MOVE: {
      TUpdateScope Lock(kdDockingController());
      inherited::WndProc(Message);
      return;
    }
    case WM_SIZE: {
      TUpdateScope Lock(kdDockingController());
      inherited::WndProc(Message);
      // A frame that changes alone (a caption shown or hidden, a hide bar's first button,
      // a frame held back during an update and worked out at its end) resizes the client
      // area while the window keeps its bounds, and only a change of bounds realigns the
      // children: they follow the client area here.
      const TPoint Client{LOWORD(Message.LParam), HIWORD(Message.LParam)};
      const bool ClientChanged = Client.x != FSizedClient.x || Client.y != FSizedClient.y;
      FSizedClient = Client;
      RECT W{};
      if (ClientChanged && !IsDestroying() && HandleAllocated() && GetWindowRect(FHandle, &W) &&
          RectWidth(W) == GetWidth() && RectHeight(W) == GetHeight())
        Realign();
      return;
    }
    case WM_MOUSEACTIVATE:
      Activate();
      inherited::WndProc(Message);
      return;
    case WM_ERASEBKGND: {
      // Buffered painting sends its memory context in both parameters; the real
      // window's erase is skipped then, the buffer is filled instead.
      if (!GetDoubleBuffered() || Message.WParam == static_cast<WPARAM>(Message.LParam)) {
        TCanvas Canvas;
        Canvas.SetHandle(reinterpret_cast<HDC>(Message.WParam));
        Painter()->DrawClient(&Canvas, GetClientRect());
        Canvas.SetHandle(nullptr);
      }
      Message.Result = 1;
      return;
    }
    default: break;
  }
  if (HandleNCMessage(Message)) return;
  inherited::WndProc(Message);
}
