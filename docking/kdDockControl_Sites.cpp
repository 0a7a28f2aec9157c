// The custom dock site, the layout site, the container base and the side containers
// (members side by side or stacked, sharing the container's length).
#include <algorithm>

#include "classlib/Scopes.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

// Keeps the tree of dock sites consistent as controls are docked, removed, hidden, resized and
// loaded. Docking enters through CreateLayout and removal through DestroyLayout; both rebuild the
// tree with IncludeToDock and ExcludeFromDock, and a container left with one member dissolves in
// favour of it. In the side containers most changes end in UpdateChildrenLayout, which turns the
// remembered original lengths into dock types and sizes, and AlignControls then places the members
// from those. FActiveChild, when set, is the maximized member. FLayoutLock keeps the code's own
// size changes from being taken for a user's resize.
KLV_CLASS_IMPL(TkdCustomDockSite)
KLV_CLASS_IMPL(TkdLayoutDockSite)
KLV_CLASS_IMPL(TkdContainerDockSite)
KLV_CLASS_IMPL(TkdSideContainerDockSite)
KLV_CLASS_IMPL(TkdHorizContainerDockSite)
KLV_CLASS_IMPL(TkdVertContainerDockSite)

namespace {
bool IsEdge(TkdDockingType T) { return T == dtLeft || T == dtTop || T == dtRight || T == dtBottom; }

// Outside the tree operations a site's window parent is not to be set by hand.
void CheckSiteParent(TkdCustomDockControl* Self, TWinControl* AParent, bool AllowAutoHideContainer) {
  bool InOperation = TkdCustomDockControl::ParentChangeAllowed() || Self->IsDestroying() ||
                     (AParent && AParent->ComponentState().Contains(csLoading));
  if (!InOperation) throw EkdDockingError(kd::sCannotSetParent);
  if (!AParent || dynamic_cast<TkdCustomDockControl*>(AParent)) return;
  if (AllowAutoHideContainer && Self->GetAutoHide() && dynamic_cast<TkdDockSiteAutoHideContainer*>(AParent)) return;
  throw EkdDockingError(Format(kd::sDockControlWrongParent, {Self->ClassType()->ClassName()}));
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Custom site

TkdCustomDockSite::TkdCustomDockSite(TComponent* AOwner) : TkdCustomDockControl(AOwner) {}

// Only dock controls and auto-hide containers may become window children, since the layout code
// could not place anything else. The check throws, so a wrong child is refused rather than
// ignored.
void TkdCustomDockSite::ValidateChildInsert(TControl* AControl) {
  if (dynamic_cast<TkdCustomDockControl*>(AControl) || dynamic_cast<TkdDockSiteAutoHideContainer*>(AControl)) return;
  throw EkdDockingError(Format(kd::sDockSiteWrongChild, {AControl->ClassType()->ClassName()}));
}

// ---------------------------------------------------------------------------------------
// Layout site

TkdLayoutDockSite::TkdLayoutDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) {
  SetControlStyle(ControlStyle() + csDesignInteractive);
}

// A layout site may go when it has no parent, when its parent is going too, or when it is empty
// and its parent's sole child. In other cases the parent still needs it as the area left beside
// its docked sibling.
bool TkdLayoutDockSite::CanDestroy() const {
  TkdCustomDockControl* P = ParentDockControl();
  return !P || P->IsDestroying() || (GetChildCount() == 0 && P->GetChildCount() == 1);
}

void TkdLayoutDockSite::BeforeDestruction() {
  // The test comes before the inherited call, so a refused destruction throws before the base
  // class has begun its part.
  if (!CanDestroy()) throw EkdDockingError(kd::sCannotDeleteLayoutSite);
  TkdCustomDockSite::BeforeDestruction();
}

// A sibling exists only while the parent has exactly two children; with one, three or more the
// result is null and callers skip their update.
TkdCustomDockControl* TkdLayoutDockSite::SiblingDockControl() const {
  TkdCustomDockControl* P = ParentDockControl();
  if (!P || P->GetChildCount() != 2) return nullptr;
  return P->GetChild(0) == this ? P->GetChild(1) : P->GetChild(0);
}

bool TkdLayoutDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  if (!inherited::CanDockHost(AControl, AType)) return false;
  // Docking as dtClient fills the whole site, so it is possible only while the site has no
  // children. Edge docking stays possible afterwards, if the inherited check agrees.
  return IsEdge(AType) || (AType == dtClient && GetChildCount() == 0);
}

void TkdLayoutDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  kdCreateLayoutSiteDockZones(this, AControl, AWidth);
}

void TkdLayoutDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  inherited::CreateLayout(AControl, AType, AIndex);
  // Filling or emptying this site can change whether its sibling should show, so the sibling is
  // refreshed after the tree has changed, here and in DestroyLayout.
  if (TkdCustomDockControl* S = SiblingDockControl()) S->UpdateVisibility();
}

void TkdLayoutDockSite::DestroyLayout(TkdCustomDockControl* AControl) {
  inherited::DestroyLayout(AControl);
  if (TkdCustomDockControl* S = SiblingDockControl()) S->UpdateVisibility();
}

void TkdLayoutDockSite::SetParent(TWinControl* AParent) {
  // Setting the same parent again returns before the check, so it does not throw even outside a
  // tree operation.
  if (AParent == GetParent()) return;
  CheckSiteParent(this, AParent, false);
  inherited::SetParent(AParent);
}

// ---------------------------------------------------------------------------------------
// Container base

TkdContainerDockSite::TkdContainerDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) { SetDoubleBuffered(true); }

void TkdContainerDockSite::SetParent(TWinControl* AParent) {
  if (AParent == GetParent()) return;
  // Unlike a layout site, a container may also move into an auto-hide container, hence the true.
  CheckSiteParent(this, AParent, true);
  inherited::SetParent(AParent);
}

int32_t TkdContainerDockSite::GetActiveChildIndex() const {
  // While loading, the index is only stored, because the children it refers to may not have been
  // read yet; Loaded turns it into a child.
  if (IsLoading()) return FStoredActiveChildIndex;
  return FActiveChild ? IndexOfChild(FActiveChild) : -1;
}

void TkdContainerDockSite::SetActiveChildIndex(int32_t Value) {
  if (IsLoading()) {
    FStoredActiveChildIndex = Value;
    return;
  }
  // An index outside the child range clears the active child instead of failing.
  SetActiveChild(Value >= 0 && Value < GetChildCount() ? GetChild(Value) : nullptr);
}

// The field is set before ActiveChildChanged because the overrides lay out and validate by it. The
// event comes last and reports FActiveChild as it stands after that validation. A child that is
// not valid leaves the present one in place, while null is accepted and clears it.
void TkdContainerDockSite::SetActiveChild(TkdCustomDockControl* AChild) {
  if (AChild == FActiveChild || !CanActivateChild(AChild)) return;
  TUpdateScope Lock(kdDockingController());
  FActiveChild = AChild;
  ActiveChildChanged();
  if (OnActiveChildChanged) OnActiveChildChanged(this, FActiveChild);
}

void TkdContainerDockSite::Loaded() {
  inherited::Loaded();
  int32_t I = FStoredActiveChildIndex;
  SetActiveChild(I >= 0 && I < GetChildCount() ? GetChild(I) : nullptr);
}

void TkdContainerDockSite::ActiveChildChanged() {
  ValidateActiveChild(-1);
  UpdateCaption();
}

bool TkdContainerDockSite::CanActivateChild(TkdCustomDockControl* AChild) const {
  return !AChild || IsValidChild(AChild);
}

// The base container keeps its active child as it is; the side containers override this to drop
// one that is no longer valid.
void TkdContainerDockSite::ValidateActiveChild(int32_t AIndex) {}

bool TkdContainerDockSite::CanContainerDock(TkdDockingType AType) const {
  return AType == HeadDockType() || AType == TailDockType();
}

int32_t TkdContainerDockSite::GetFirstValidChildIndex() const {
  for (int32_t I = 0; I < GetChildCount(); ++I)
    if (IsValidChild(GetChild(I))) return I;
  return -1;
}
int32_t TkdContainerDockSite::GetLastValidChildIndex() const {
  for (int32_t I = GetChildCount() - 1; I >= 0; --I)
    if (IsValidChild(GetChild(I))) return I;
  return -1;
}
int32_t TkdContainerDockSite::GetNextValidChildIndex(int32_t AIndex) const {
  // The search starts after AIndex, so -1 finds the first valid child.
  for (int32_t I = std::max(AIndex + 1, 0); I < GetChildCount(); ++I)
    if (IsValidChild(GetChild(I))) return I;
  return -1;
}
int32_t TkdContainerDockSite::GetPrevValidChildIndex(int32_t AIndex) const {
  // The search starts before AIndex and is clamped to the child count, so a value past the end
  // begins at the last child. Zero or less gives -1.
  for (int32_t I = std::min(AIndex, GetChildCount()) - 1; I >= 0; --I)
    if (IsValidChild(GetChild(I))) return I;
  return -1;
}
TkdCustomDockControl* TkdContainerDockSite::GetFirstValidChild() const {
  int32_t I = GetFirstValidChildIndex();
  return I >= 0 ? GetChild(I) : nullptr;
}
TkdCustomDockControl* TkdContainerDockSite::GetLastValidChild() const {
  int32_t I = GetLastValidChildIndex();
  return I >= 0 ? GetChild(I) : nullptr;
}
TkdCustomDockControl* TkdContainerDockSite::GetNextValidChild(int32_t AIndex) const {
  int32_t I = GetNextValidChildIndex(AIndex);
  return I >= 0 ? GetChild(I) : nullptr;
}
TkdCustomDockControl* TkdContainerDockSite::GetPrevValidChild(int32_t AIndex) const {
  int32_t I = GetPrevValidChildIndex(AIndex);
  return I >= 0 ? GetChild(I) : nullptr;
}

void TkdContainerDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  if (!CanContainerDock(AType)) kd::InternalError(kd::sCreateLayoutInternalError, ClassType()->ClassName());
  AControl->IncludeToDock(this, AType, AIndex);
}

// Removes a member and, if just one child is left, dissolves the container. That child counts even
// when hidden. A container that becomes empty here is an internal error, because it should have
// been dissolved one removal earlier.
void TkdContainerDockSite::DestroyLayout(TkdCustomDockControl* AControl) {
  AControl->ExcludeFromDock();
  if (GetChildCount() == 0) kd::InternalError(kd::sDestroyLayoutInternalError, ClassType()->ClassName());
  if (GetChildCount() != 1) {
    // The last shown member left and only hidden ones remain: the container hides as when
    // that member was hidden, so that its site gives up the room.
    if (GetVisible() && GetValidChildCount() == 0) SetVisible(false);
    return;
  }
  // The last member takes the container's place.
  TkdCustomDockControl* Last = GetChild(0);
  TkdCustomDockControl* P = ParentDockControl();
  // The container's state is read before anything is moved, since its place in the parent is lost
  // once it is excluded. Auto-hide is switched off first and given to the last member at the end,
  // when that member is docked.
  bool WasAutoHide = GetAutoHide();
  if (WasAutoHide) SetAutoHide(false);
  auto* ParentContainer = dynamic_cast<TkdContainerDockSite*>(P);
  bool WasActive = ParentContainer && ParentContainer->GetActiveChild() == this;
  int32_t Index = GetDockIndex();
  TkdDockingType OwnType = GetDockType();
  int32_t W = GetWidth(), H = GetHeight(), OW = GetOriginalWidth(), OH = GetOriginalHeight();
  Last->ExcludeFromDock();
  if (P) {
    // The parent is held in an update while the container leaves and its last member enters at the
    // same index with the same dock type and sizes, so that the swap counts as one change.
    TUpdateScope ParentLock(P);
    ExcludeFromDock();
    Last->SetDockType(dtClient);
    Last->SetWidth(W);
    Last->SetHeight(H);
    Last->SetOriginalWidth(OW);
    Last->SetOriginalHeight(OH);
    Last->IncludeToDock(P, OwnType, Index);
    // If the container was the parent container's active child, the member inherits that role.
    // This has to follow IncludeToDock, because only a valid child can be activated.
    if (WasActive) ParentContainer->SetActiveChild(Last);
    if (WasAutoHide) Last->SetAutoHide(true);
  }
  DestroyDeferred();
}

void TkdContainerDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {
  // The container shows as long as at least one member is valid, so hiding the last one hides it
  // and showing one brings it back.
  SetVisible(GetValidChildCount() > 0);
}

void TkdContainerDockSite::UpdateLayout() {
  inherited::UpdateLayout();
  ValidateActiveChild(-1);
}

// ---------------------------------------------------------------------------------------
// Side containers

TkdSideContainerDockSite::TkdSideContainerDockSite(TComponent* AOwner) : TkdContainerDockSite(AOwner) {}

// Calls nest, and only the outermost pair switches alignment off and on. Each BeginLayout needs
// its EndLayout, which is why callers use a scope exit that also runs on an exception.
void TkdSideContainerDockSite::BeginLayout() {
  if (FLayoutLock++ == 0) DisableAlign();
}

void TkdSideContainerDockSite::EndLayout() {
  if (FLayoutLock > 0 && --FLayoutLock == 0) EnableAlign();
}

// Shares the container's length among the shown members. AExcludeChild, usually one just docked or
// shown, keeps its length in the sharing pass while the others make room. With a length of 300,
// two members of 150 and an excluded newcomer of 100, Free is -100 and Share -50, so each ends at
// 100.
void TkdSideContainerDockSite::UpdateChildrenLayout(TkdCustomDockControl* AExcludeChild) {
  // During an update a general layout is skipped, but one for a particular member still runs. The
  // lock test stops re-entry from size changes made below.
  if (FLayoutLock > 0 || (GetUpdateCount() > 0 && !AExcludeChild) || IsDestroying()) return;
  BeginLayout();
  TScopeExit Unlock([this] { EndLayout(); });
  std::vector<int32_t> Shown;
  for (int32_t I = 0; I < GetChildCount(); ++I)
    if (IsValidChild(GetChild(I))) Shown.push_back(I);
  // With an active child, the members before it shrink to their minimum at the head and those
  // after it at the tail, and it takes the room between. Original sizes are not touched here, so
  // the former lengths return when the active child is cleared.
  if (FActiveChild && IsValidChild(FActiveChild)) {
    int32_t A = IndexOfChild(FActiveChild);
    for (int32_t I : Shown) {
      if (I == A) continue;
      GetChild(I)->SetDockType(I < A ? HeadDockType() : TailDockType());
      SetSize(I, GetMinSize(I));
    }
    FActiveChild->SetDockType(dtClient);
  } else if (Shown.size() >= 2) {
    int32_t Count = static_cast<int32_t>(Shown.size());
    auto FreeSpace = [&] {
      int32_t Sum = 0;
      for (int32_t I : Shown) Sum += GetOriginalSize(I);
      return GetContainerSize() - Sum;
    };
    int32_t Free = FreeSpace();
    int32_t Divisor = AExcludeChild ? Count - 1 : Count;
    int32_t Share = Divisor > 0 ? Free / Divisor : 0;
    for (int32_t I : Shown) {
      if (GetChild(I) == AExcludeChild) continue;
      // Lengths never go below the minimum, so the total may now exceed the container; the next
      // loop takes the excess from members that still have room.
      SetOriginalSize(I, std::max(GetOriginalSize(I) + Share, GetMinSize(I)));
    }
    // Rest is what integer division and the minimum clamps left over. It goes to the first members
    // longer than their minimum, the excluded one included. With Rest -30 and a member of 50 whose
    // minimum is 40, that member drops to 40 and -20 passes on. If no member is above its minimum,
    // Rest stays unspent.
    int32_t Rest = FreeSpace();
    for (int32_t I : Shown) {
      if (Rest == 0) break;
      int32_t Len = GetOriginalSize(I), Min = GetMinSize(I);
      if (Len <= Min) continue;
      if (Len + Rest < Min) {
        SetOriginalSize(I, Min);
        Rest += Len - Min;
      } else {
        SetOriginalSize(I, Len + Rest);
        Rest = 0;
      }
    }
    int32_t Pos = 0;
    for (int32_t I : Shown) {
      GetChild(I)->SetDockType(HeadDockType());
      SetPosition(I, Pos);
      SetSize(I, GetOriginalSize(I));
      // The position advances by the size read back, not the one asked for, so the next member
      // starts where this one really ends.
      Pos += GetSize(I);
    }
  } else if (Shown.size() == 1) {
    GetChild(Shown[0])->SetDockType(dtClient);
  }
}

// A member is resized against the next valid one, so the last shown member cannot be. Both must
// stay strictly above their minimum: with lengths 100 and 80, minimums of 30 and a Delta of 60,
// the second would be 20 and the answer is false.
bool TkdSideContainerDockSite::CanResizeChild(TkdCustomDockControl* AMember, int32_t Delta) {
  int32_t I = IndexOfChild(AMember);
  if (I < 0) return false;
  int32_t N = GetNextValidChildIndex(I);
  if (N < 0) return false;
  return GetMinSize(I) < GetOriginalSize(I) + Delta && GetMinSize(N) < GetOriginalSize(N) - Delta;
}

// Moves the border between a member and its next valid neighbour, keeping the sum of their
// lengths. Where CanResizeChild refuses, this clamps: lengths 100 and 80 with minimums of 30 and a
// Delta of 60 give 160 and 20, then 150 and 30.
void TkdSideContainerDockSite::ResizeChild(TkdCustomDockControl* AMember, int32_t Delta) {
  int32_t I = IndexOfChild(AMember);
  int32_t N = I >= 0 ? GetNextValidChildIndex(I) : -1;
  if (N < 0) return;
  BeginLayout();
  TScopeExit Unlock([this] { EndLayout(); });
  if (FActiveChild) {
    // Resizing ends the maximized state. The sizes now on screen become the original ones first,
    // so the drag starts from what the user sees. The field is cleared directly, so no
    // OnActiveChildChanged is raised.
    for (int32_t K = 0; K < GetChildCount(); ++K) SetOriginalSize(K, GetSize(K));
    FActiveChild = nullptr;
  }
  int32_t A = GetOriginalSize(I) + Delta, B = GetOriginalSize(N) - Delta;
  if (A < GetMinSize(I)) {
    B -= GetMinSize(I) - A;
    A = GetMinSize(I);
  }
  if (B < GetMinSize(N)) {
    A -= GetMinSize(N) - B;
    B = GetMinSize(N);
  }
  SetOriginalSize(I, A);
  SetOriginalSize(N, B);
  SetSize(I, A);
  SetSize(N, B);
  SetPosition(N, GetPosition(I) + A);
}

void TkdSideContainerDockSite::ChildBoundsChanged(TkdCustomDockControl* AChild, int32_t AWidth, int32_t AHeight) {
  // Sizes set by the layout itself, or while a member is maximized, must not overwrite the
  // remembered lengths.
  if (FActiveChild || FLayoutLock > 0 || !IsValidChild(AChild)) return;
  int32_t I = IndexOfChild(AChild);
  int32_t NewLen = GetDimension(AWidth, AHeight);
  if (NewLen == GetOriginalSize(I) && NewLen == GetSize(I)) return;
  SetOriginalSize(I, NewLen);
  // The new length is remembered and the difference is then spread over all shown members, this
  // one included. In a container of 300 with two members of 150, setting one to 200 gives a Share
  // of -25 and ends at 175 and 125.
  UpdateChildrenLayout();
}

bool TkdSideContainerDockSite::CanContainerDock(TkdDockingType AType) const {
  return AType == HeadDockType() || AType == TailDockType();
}

bool TkdSideContainerDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  if (!ParentDockControl()) return false;
  TkdDockingOptions O = Options();
  // Docking along the container's own axis needs no option. Other edges would nest side
  // containers, and dtClient would put this one in a tab container, so each depends on its option.
  bool Allowed = CanContainerDock(AType) || (IsEdge(AType) && O.Contains(doSideContainerCanInSideContainer)) ||
                 (AType == dtClient && O.Contains(doSideContainerCanInTabContainer));
  return Allowed && inherited::CanDockHost(AControl, AType);
}

// Tries the nearest solution first: join this container, else join the parent container next to
// this one, else wrap this container in a new tab or side container. The order avoids needless
// nesting.
void TkdSideContainerDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  if (CanContainerDock(AType)) {
    AControl->IncludeToDock(this, AType, AIndex);
    // Passing the newcomer as the excluded child keeps its length and lets the layout run even
    // inside an update.
    UpdateChildrenLayout(AControl);
    return;
  }
  if (auto* PC = GetContainer(); PC && PC->CanContainerDock(AType)) {
    DockIntoContainer(PC, AControl, GetDockIndex(), AType);
    return;
  }
  if (AType == dtClient)
    CreateTabContainerLayout(AControl, -1);
  else if (IsEdge(AType))
    CreateContainerLayout(AControl, AType, -1);
  else
    kd::InternalError(kd::sCreateLayoutInternalError, ClassType()->ClassName());
}

void TkdSideContainerDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {
  if (Options().Contains(doSideContainerCanInSideContainer)) inherited::CreateDockZones(AControl, AWidth);
}

void TkdSideContainerDockSite::CreateResizeZones(TkdCustomDockControl* AControl) {
  kdCreateEdgeResizeZones(this, AControl);
}

bool TkdSideContainerDockSite::CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const {
  // When nesting is not allowed, side containers of both axes are merged into this one. When it
  // is, only one of the same class is, since nesting along the same axis would add nothing.
  return !Options().Contains(doSideContainerCanInSideContainer) || AContainer->ClassType() == ClassType();
}

void TkdContainerDockSite::PassChildrenTo(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) {
  TUpdateScope Lock(kdDockingController());
  // Children leave the list as they are moved, so the loop counts down. With a fixed AIndex this
  // also keeps their order: A, B, C inserted at 2 as C, B, A push each other back and end as A, B,
  // C.
  for (int32_t I = GetChildCount() - 1; I >= 0; --I) {
    TkdCustomDockControl* C = GetChild(I);
    C->ExcludeFromDock();
    C->IncludeToDock(AParent, AType, AIndex);
    if (auto* S = dynamic_cast<TkdSideContainerDockSite*>(AParent)) S->UpdateChildrenLayout(C);
  }
  DestroyDeferred();
}

bool TkdSideContainerDockSite::CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const {
  return !Options().Contains(doTabContainerCanInSideContainer);
}

void TkdSideContainerDockSite::IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) {
  // If the new parent absorbs this container, its children are docked there instead and the
  // container itself is given up, so callers must not expect it in the tree afterwards. An empty
  // container has nothing to pass on and is docked as usual.
  if (AParent->CanAbsorbSideContainer(this) && GetChildCount() > 0) {
    PassChildrenTo(AParent, AType, AIndex);
    return;
  }
  inherited::IncludeToDock(AParent, AType, AIndex);
}

void TkdSideContainerDockSite::ActiveChildChanged() {
  inherited::ActiveChildChanged();
  InvalidateNC(false);
  UpdateChildrenLayout();
}

void TkdSideContainerDockSite::UpdateLayout() {
  inherited::UpdateLayout();
  UpdateChildrenLayout();
}

bool TkdSideContainerDockSite::CanActivateChild(TkdCustomDockControl* AChild) const {
  return !AChild || IsValidChild(AChild);
}

// If the active child has been wrapped in another control that is now a valid child here, that
// wrapper becomes active; otherwise the container has no active child.
void TkdSideContainerDockSite::ValidateActiveChild(int32_t AIndex) {
  if (!FActiveChild || IsValidChild(FActiveChild)) return;
  TkdCustomDockControl* PC = FActiveChild->ParentDockControl();
  FActiveChild = (PC && PC != this && IsValidChild(PC)) ? PC : nullptr;
}

void TkdSideContainerDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {
  inherited::ChildVisibilityChanged(AChild);
  // A member that has just become visible keeps its remembered length and the others give way. A
  // hidden one is no longer valid and skips this step.
  if (IsValidChild(AChild)) UpdateChildrenLayout(AChild);
  if (AChild == FActiveChild) ValidateActiveChild(IndexOfChild(AChild));
  InvalidateNC(false);
}

void TkdSideContainerDockSite::UpdateCaption() {
  std::string Text;
  for (TkdCustomDockControl* C : FChildren)
    if (IsValidChild(C)) {
      if (!Text.empty()) Text += ", ";
      Text += C->GetCaption();
    }
  // An unchanged caption stops here, so the update climbs the parents only as far as something
  // changed.
  if (Text == GetCaption()) return;
  SetCaption(Text);
  if (ParentDockControl()) ParentDockControl()->UpdateCaption();
}

bool TkdSideContainerDockSite::HasBorder() const {
  return Options().Contains(doSideContainerHasCaption) && FShowCaption && !GetFloatDockSite() &&
         GetValidChildCount() > 1;
}

bool TkdSideContainerDockSite::HasCaption() const {
  if (!Options().Contains(doSideContainerHasCaption) || !FShowCaption || GetFloatDockSite()) return false;
  int32_t N = GetValidChildCount();
  // An auto-hidden container keeps its caption even with a single shown member, whereas HasBorder
  // always asks for more than one.
  return N > 1 || (N == 1 && FAutoHide);
}

bool TkdSideContainerDockSite::CanAutoHide() const {
  if (IsLoading()) return true;
  if (!GetDockSite()) return false;
  TkdCustomDockControl* Host = GetAutoHideHostSite();
  // Auto-hide is possible only inside a dock site, and only if no other control is the host that
  // would hide on this one's behalf.
  return !Host || Host == this;
}

bool TkdSideContainerDockSite::CanMaximize() const {
  auto* S = GetSideContainer();
  return !FAutoHide && S && S->GetValidChildCount() > 1;
}

// The caption buttons act on the maximized member, else on the first shown one. The result is null
// when no member is shown.
TkdCustomDockControl* TkdSideContainerDockSite::ButtonTarget() const {
  return FActiveChild ? FActiveChild : GetFirstValidChild();
}

void TkdSideContainerDockSite::DoClose() {
  if (Options().Contains(doSideContainerCanClose)) {
    inherited::DoClose();
    return;
  }
  if (TkdCustomDockControl* C = ButtonTarget()) C->DoClose();
}

void TkdSideContainerDockSite::DoAutoHide() {
  // A container already auto-hidden takes the inherited path whatever the options say, so the
  // state can be undone on the same control that holds it.
  if (FAutoHide || Options().Contains(doSideContainerCanAutoHide)) {
    inherited::DoAutoHide();
    return;
  }
  if (TkdCustomDockControl* C = ButtonTarget()) C->DoAutoHide();
}

void TkdSideContainerDockSite::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  bool Changed = AWidth != GetWidth() || AHeight != GetHeight();
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  // The inherited call comes first because the layout reads the container's new size. A mere move
  // changes no lengths and needs no layout.
  if (Changed) UpdateChildrenLayout();
}

void TkdSideContainerDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                       const std::string& Section, TkdCustomDockControl* AParent) {
  {
    BeginLayout();
    TScopeExit Unlock([this] { EndLayout(); });
    inherited::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
  }
  UpdateChildrenLayout();
}

// The horizontal and vertical kinds differ only in the axis.
TkdHorizContainerDockSite::TkdHorizContainerDockSite(TComponent* AOwner) : TkdSideContainerDockSite(AOwner) {}
int32_t TkdHorizContainerDockSite::GetContainerSize() const {
  // The client width is used only once a window handle exists and gives a positive value. Before
  // that the control's own width stands in, so layouts can be computed early.
  if (const_cast<TkdHorizContainerDockSite*>(this)->HandleAllocated()) {
    int32_t W = GetClientWidth();
    if (W > 0) return W;
  }
  return GetWidth();
}
int32_t TkdHorizContainerDockSite::GetMinSize(int32_t Index) { return GetChild(Index)->GetMinimizedWidth(); }
int32_t TkdHorizContainerDockSite::GetOriginalSize(int32_t Index) const { return GetChild(Index)->GetOriginalWidth(); }
int32_t TkdHorizContainerDockSite::GetSize(int32_t Index) const { return GetChild(Index)->GetWidth(); }
int32_t TkdHorizContainerDockSite::GetPosition(int32_t Index) const { return GetChild(Index)->GetLeft(); }
void TkdHorizContainerDockSite::SetOriginalSize(int32_t Index, int32_t Value) {
  TkdCustomDockControl* C = GetChild(Index);
  C->SetOriginalWidth(Value);
  // The pages of a tab container get the same original width, so a page that later leaves it
  // brings the length last set here. The vertical kind does the same with heights.
  if (dynamic_cast<TkdTabContainerDockSite*>(C))
    for (int32_t I = 0; I < C->GetChildCount(); ++I) C->GetChild(I)->SetOriginalWidth(Value);
}
void TkdHorizContainerDockSite::SetSize(int32_t Index, int32_t Value) { GetChild(Index)->SetWidth(Value); }
void TkdHorizContainerDockSite::SetPosition(int32_t Index, int32_t Value) { GetChild(Index)->SetLeft(Value); }

TkdVertContainerDockSite::TkdVertContainerDockSite(TComponent* AOwner) : TkdSideContainerDockSite(AOwner) {}
int32_t TkdVertContainerDockSite::GetContainerSize() const {
  if (const_cast<TkdVertContainerDockSite*>(this)->HandleAllocated()) {
    int32_t H = GetClientHeight();
    if (H > 0) return H;
  }
  return GetHeight();
}
int32_t TkdVertContainerDockSite::GetMinSize(int32_t Index) { return GetChild(Index)->GetMinimizedHeight(); }
int32_t TkdVertContainerDockSite::GetOriginalSize(int32_t Index) const { return GetChild(Index)->GetOriginalHeight(); }
int32_t TkdVertContainerDockSite::GetSize(int32_t Index) const { return GetChild(Index)->GetHeight(); }
int32_t TkdVertContainerDockSite::GetPosition(int32_t Index) const { return GetChild(Index)->GetTop(); }
void TkdVertContainerDockSite::SetOriginalSize(int32_t Index, int32_t Value) {
  TkdCustomDockControl* C = GetChild(Index);
  C->SetOriginalHeight(Value);
  if (dynamic_cast<TkdTabContainerDockSite*>(C))
    for (int32_t I = 0; I < C->GetChildCount(); ++I) C->GetChild(I)->SetOriginalHeight(Value);
}
void TkdVertContainerDockSite::SetSize(int32_t Index, int32_t Value) { GetChild(Index)->SetHeight(Value); }
void TkdVertContainerDockSite::SetPosition(int32_t Index, int32_t Value) { GetChild(Index)->SetTop(Value); }

// Places members by their dock type and present size without changing Rect. From 0 to 300, with a
// head of 50 and tails of 40 and 60, the tails land at 200 and 240 and the client gets 50 to 200.
void TkdSideContainerDockSite::AlignControls(TControl* AControl, TRect& Rect) {
  if (AlignDisabled()) {
    // Done once when the alignment is enabled again.
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  FControlState.Exclude(csAlignmentNeeded);
  // Head-type members from the start in child order, tail-type members from the end,
  // a dtClient member (the only shown one, or the maximized one) in what is left.
  const bool Horz = HeadDockType() == dtLeft;
  int32_t Start = Horz ? Rect.left : Rect.top;
  int32_t End = Horz ? Rect.right : Rect.bottom;
  std::vector<TkdCustomDockControl*> Tail;
  TkdCustomDockControl* Client = nullptr;
  // Placing members is not a user's resize: their remembered lengths stay.
  TScopedValue Placing(FLayoutLock, FLayoutLock + 1);
  auto Place = [&](TkdCustomDockControl* C, int32_t From, int32_t Len) {
    if (Horz)
      C->SetBounds(From, Rect.top, Len, RectHeight(Rect));
    else
      C->SetBounds(Rect.left, From, RectWidth(Rect), Len);
  };
  for (TkdCustomDockControl* C : FChildren) {
    if (!IsValidChild(C)) continue;
    if (C->GetDockType() == HeadDockType()) {
      int32_t Len = Horz ? C->GetWidth() : C->GetHeight();
      Place(C, Start, Len);
      Start += Len;
    } else if (C->GetDockType() == TailDockType()) {
      Tail.push_back(C);
    } else if (C->GetDockType() == dtClient) {
      Client = C;
    }
  }
  // Tails are placed last to first, from the far end inwards, so they appear in child order.
  for (auto It = Tail.rbegin(); It != Tail.rend(); ++It) {
    int32_t Len = Horz ? (*It)->GetWidth() : (*It)->GetHeight();
    End -= Len;
    Place(*It, End, Len);
  }
  // If heads and tails already fill the length, the client gets zero rather than a negative
  // length.
  if (Client) Place(Client, Start, std::max(0, End - Start));
}

// The cross-axis size of members follows the container when it lies across its edge.
void TkdHorizContainerDockSite::UpdateOriginalSize(TkdCustomDockControl* AChild) {
  // The container itself, an auto-hidden child and members of a container docked at the top or
  // bottom use the inherited rule. For the rest, only a dtClient container in a float site sets a
  // height, taken from that site; docked left or right, the child's original height stays as it
  // was.
  if (AChild == this || AChild->GetAutoHide() || GetDockType() == dtTop || GetDockType() == dtBottom) {
    TkdSideContainerDockSite::UpdateOriginalSize(AChild);
    return;
  }
  if (GetDockType() == dtClient)
    if (TkdFloatDockSite* F = GetFloatDockSite()) AChild->SetOriginalHeight(F->GetHeight());
}

void TkdVertContainerDockSite::UpdateOriginalSize(TkdCustomDockControl* AChild) {
  // The same rule with the axes exchanged: left and right docking use the inherited way, and a
  // dtClient container in a float site hands its members that site's width.
  if (AChild == this || AChild->GetAutoHide() || GetDockType() == dtLeft || GetDockType() == dtRight) {
    TkdSideContainerDockSite::UpdateOriginalSize(AChild);
    return;
  }
  if (GetDockType() == dtClient)
    if (TkdFloatDockSite* F = GetFloatDockSite()) AChild->SetOriginalWidth(F->GetWidth());
}
