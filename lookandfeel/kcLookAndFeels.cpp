// Look-and-feel settings, the root, the controller and the system-colour fan-out.
#include "lookandfeel/kcLookAndFeels.h"

#include <algorithm>

#include "classlib/Controls.h"

// Keeps look-and-feel settings in a tree, where an object uses the values it has assigned itself
// and takes the others from its master or, without one, from a single root. Changes run down
// through the listener lists, and each level drops the values it overrides before passing them on.
// Controllers read and write the root and are counted there. System colour changes take another
// way: one shared window receives the message and tells the registered notifiers, and every
// settings object owns one of those.
KLV_CLASS_IMPL(TkcLookAndFeel)
KLV_CLASS_IMPL(TkcLookAndFeelController)
KLV_CLASS_IMPL(TkcSystemPaletteChangedNotifier)
KLV_CLASS_IMPL(TkcSystemPaletteChangedListener)

namespace {
TkcLookAndFeel* gRoot = nullptr;
// Kept apart from the pointer so that the root is made once. After the root is destroyed the
// pointer is null and the flag still set, so callers get null and have to check for it.
bool gRootMade = false;
}  // namespace

TkcLookAndFeel* RootLookAndFeel() {
  if (!gRootMade) {
    // Set before the constructor runs, so a nested call during construction returns null and does
    // not recurse.
    gRootMade = true;
    // Lives to the end of the program, like the module it belongs to; it is not torn down
    // at exit, when the window system it listens through may already be gone.
    gRoot = new TkcLookAndFeel(TkcLookAndFeel::RootTag{});
  }
  return gRoot;
}

TkcLookAndFeel::TkcLookAndFeel(RootTag) : TkcInterfacedPersistent(nullptr) {
  FIsRoot = true;
  FSystemPaletteNotifier = std::make_unique<TkcSystemPaletteChangedNotifier>(false);
  FSystemPaletteNotifier->ColorsChangedHandler = TDelegate<void()>(this, &TkcLookAndFeel::HandleSystemColorsChanged);
}

TkcLookAndFeel::TkcLookAndFeel(TPersistent* AOwner) : TkcInterfacedPersistent(AOwner) {
  FSystemPaletteNotifier = std::make_unique<TkcSystemPaletteChangedNotifier>(false);
  FSystemPaletteNotifier->ColorsChangedHandler = TDelegate<void()>(this, &TkcLookAndFeel::HandleSystemColorsChanged);
  if (TkcLookAndFeel* Root = RootLookAndFeel()) {
    // No master is set yet, so the root is the effective one and this object must be on its list.
    // The two cached values are then filled from it.
    Root->AddListener(this);
    FKind = ComputeKind();
    FNativeStyle = ComputeNativeStyle();
  }
}

TkcLookAndFeel::~TkcLookAndFeel() {
  // Goes first, so no colour change can reach an object that is being taken apart.
  FSystemPaletteNotifier.reset();
  // Listeners answer by calling RemoveListener on this object. While the flag is set that call
  // leaves the list alone, so the indexes in the loop stay valid.
  FDestroying = true;
  const size_t Count = FListeners.size();
  for (size_t I = 0; I < Count && I < FListeners.size(); ++I) FListeners[I]->HandleMasterDestroying(this);
  FDestroying = false;
  FListeners.clear();
  if (TkcLookAndFeel* M = EffectiveMaster()) M->RemoveListener(this);
  if (FIsRoot) gRoot = nullptr;
}

void TkcLookAndFeel::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TkcLookAndFeel*>(Source);
  if (!S) {
    inherited::Assign(Source);
    return;
  }
  // The cached values still hold the state from before the copy; NotifyDifferences compares
  // against this snapshot.
  SaveValues();
  FOwnKind = S->FOwnKind;
  FOwnNativeStyle = S->FOwnNativeStyle;
  FAssignedValues = S->FAssignedValues;
  SetMaster(S->EffectiveMaster());
  NotifyDifferences();
}

// An explicit master comes before the root. The root has nothing above it, so it ends the chain
// with a fixed default.
TkcLookAndFeelKind TkcLookAndFeel::InheritedKind() const {
  if (FIsRoot) return lfUltraFlat;
  if (FMaster) return FMaster->GetKind();
  return gRoot ? gRoot->GetKind() : lfUltraFlat;
}

bool TkcLookAndFeel::InheritedNativeStyle() const {
  if (FIsRoot) return false;
  if (FMaster) return FMaster->GetNativeStyle();
  return gRoot ? gRoot->GetNativeStyle() : false;
}

// The own value counts only while its flag is set; it may hold an old choice that has no effect.
TkcLookAndFeelKind TkcLookAndFeel::ComputeKind() const {
  return FAssignedValues.Contains(lfvKind) ? FOwnKind : InheritedKind();
}

bool TkcLookAndFeel::ComputeNativeStyle() const {
  return FAssignedValues.Contains(lfvNativeStyle) ? FOwnNativeStyle : InheritedNativeStyle();
}

void TkcLookAndFeel::NotifyValuesChanged(TkcLookAndFeelValues AChangedValues) {
  if (AChangedValues.Empty() || FDestroying) return;
  // Refreshed before the listeners are told, because they compute their own values from this
  // object.
  FKind = ComputeKind();
  FNativeStyle = ComputeNativeStyle();
  size_t I = 0;
  while (I < FListeners.size()) {
    const size_t Before = FListeners.size();
    FListeners[I]->HandleMasterChanged(this, AChangedValues);
    // A listener may remove itself during the call. The next one then slides into slot I, so the
    // index moves on only when the size is unchanged.
    if (FListeners.size() == Before) ++I;
  }
  if (OnChanged) OnChanged(this, AChangedValues);
}

void TkcLookAndFeel::HandleMasterChanged(TkcLookAndFeel*, TkcLookAndFeelValues AChangedValues) {
  // If the master reports kind and native style and the kind is assigned here, only native style
  // goes further. An empty result ends the chain.
  NotifyValuesChanged(AChangedValues - FAssignedValues);
}

void TkcLookAndFeel::HandleMasterDestroying(TkcLookAndFeel*) { SetMaster(nullptr); }

// Reported as a native style change although the value itself stays the same, so that listeners
// hear about the new colours.
void TkcLookAndFeel::HandleSystemColorsChanged() { NotifyValuesChanged(TkcLookAndFeelValues{lfvNativeStyle}); }

void TkcLookAndFeel::SaveValues() {
  FSavedKind = FKind;
  FSavedNativeStyle = FNativeStyle;
}

void TkcLookAndFeel::NotifyDifferences() {
  TkcLookAndFeelValues Changed;
  if (ComputeKind() != FSavedKind) Changed.Include(lfvKind);
  if (ComputeNativeStyle() != FSavedNativeStyle) Changed.Include(lfvNativeStyle);
  NotifyValuesChanged(Changed);
}

void TkcLookAndFeel::SetKind(TkcLookAndFeelKind Value) {
  const TkcLookAndFeelKind Before = FKind;
  FAssignedValues.Include(lfvKind);
  FOwnKind = Value;
  // Assigning the value already in effect sends nothing, but the flag is now set, so later kind
  // changes of the master no longer get through.
  if (ComputeKind() != Before) NotifyValuesChanged(TkcLookAndFeelValues{lfvKind});
}

void TkcLookAndFeel::SetNativeStyle(bool Value) {
  const bool Before = FNativeStyle;
  FAssignedValues.Include(lfvNativeStyle);
  FOwnNativeStyle = Value;
  if (ComputeNativeStyle() != Before) NotifyValuesChanged(TkcLookAndFeelValues{lfvNativeStyle});
}

// Clearing a flag brings the inherited value back; listeners are told only if the result differs.
void TkcLookAndFeel::SetAssignedValues(TkcLookAndFeelValues Value) {
  if (Value == FAssignedValues) return;
  SaveValues();
  FAssignedValues = Value;
  NotifyDifferences();
}

TkcLookAndFeel* TkcLookAndFeel::EffectiveMaster() const {
  if (FIsRoot) return nullptr;
  if (FMaster) return FMaster;
  return gRoot;
}

void TkcLookAndFeel::SetMaster(TkcLookAndFeel* Value) {
  if (FIsRoot || Value == this || Value == EffectiveMaster()) return;
  SaveValues();
  // Must come before FMaster changes, because EffectiveMaster() reads it to find the old list.
  if (TkcLookAndFeel* Old = EffectiveMaster()) Old->RemoveListener(this);
  FMaster = Value;
  if (TkcLookAndFeel* New = EffectiveMaster()) New->AddListener(this);
  NotifyDifferences();
}

void TkcLookAndFeel::AddListener(IkcLookAndFeelListener* Listener) {
  if (!Listener) return;
  const bool IsController = dynamic_cast<TkcLookAndFeelController*>(Listener->GetListenerObject()) != nullptr;
  // Controllers act on the root alone, so other objects do not accept them.
  if (IsController && !FIsRoot) return;
  // Refusing duplicates also keeps the controller count in step with the list.
  if (std::find(FListeners.begin(), FListeners.end(), Listener) != FListeners.end()) return;
  FListeners.push_back(Listener);
  if (IsController) ++FControllerCount;
}

void TkcLookAndFeel::RemoveListener(IkcLookAndFeelListener* Listener) {
  if (!Listener) return;
  auto It = std::find(FListeners.begin(), FListeners.end(), Listener);
  if (It == FListeners.end()) return;
  if (!FDestroying) FListeners.erase(It);
  if (FIsRoot && dynamic_cast<TkcLookAndFeelController*>(Listener->GetListenerObject())) {
    // When the last controller leaves, the values assigned on the root are reset.
    if (--FControllerCount == 0) ResetAssignedValues();
  }
}

// ---------------------------------------------------------------------------------------
TkcLookAndFeelController::TkcLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {
  if (TkcLookAndFeel* Root = RootLookAndFeel()) Root->AddListener(this);
}

TkcLookAndFeelController::~TkcLookAndFeelController() {
  if (TkcLookAndFeel* Root = RootLookAndFeel()) Root->RemoveListener(this);
}

TkcLookAndFeelKind TkcLookAndFeelController::GetKind() const {
  TkcLookAndFeel* Root = RootLookAndFeel();
  return Root ? Root->GetKind() : lfUltraFlat;
}
void TkcLookAndFeelController::SetKind(TkcLookAndFeelKind Value) {
  if (TkcLookAndFeel* Root = RootLookAndFeel()) Root->SetKind(Value);
}
bool TkcLookAndFeelController::GetNativeStyle() const {
  TkcLookAndFeel* Root = RootLookAndFeel();
  return Root ? Root->GetNativeStyle() : false;
}
void TkcLookAndFeelController::SetNativeStyle(bool Value) {
  if (TkcLookAndFeel* Root = RootLookAndFeel()) Root->SetNativeStyle(Value);
}

// ---------------------------------------------------------------------------------------
namespace {
// The listener exists while the use count is above zero; notifiers hold the uses.
TkcSystemPaletteChangedListener* gListener = nullptr;
int32_t gListenerUses = 0;
}  // namespace

TkcSystemPaletteChangedNotifier::TkcSystemPaletteChangedNotifier(bool AIsPrimary) : FIsPrimary(AIsPrimary) {
  AcquireSystemPaletteListener()->RegisterNotifier(this, FIsPrimary);
}

TkcSystemPaletteChangedNotifier::~TkcSystemPaletteChangedNotifier() {
  // Unregister first: the release below may delete the listener.
  if (gListener) gListener->UnregisterNotifier(this, FIsPrimary);
  ReleaseSystemPaletteListener();
}

TkcSystemPaletteChangedListener::TkcSystemPaletteChangedListener() = default;

TkcSystemPaletteChangedListener::~TkcSystemPaletteChangedListener() { DeallocateHWnd(FWindow); }

HWND TkcSystemPaletteChangedListener::GetWindow() {
  // A handle that is no longer a window is replaced by a new one.
  if (!FWindow || !IsWindow(FWindow))
    FWindow = AllocateHWnd(TWndMethod(this, &TkcSystemPaletteChangedListener::WndProc));
  return FWindow;
}

void TkcSystemPaletteChangedListener::RegisterNotifier(TkcSystemPaletteChangedNotifier* Notifier, bool IsPrimary) {
  (IsPrimary ? FPrimary : FOthers).push_back(Notifier);
}

void TkcSystemPaletteChangedListener::UnregisterNotifier(TkcSystemPaletteChangedNotifier* Notifier, bool IsPrimary) {
  auto& L = IsPrimary ? FPrimary : FOthers;
  L.erase(std::remove(L.begin(), L.end(), Notifier), L.end());
}

void TkcSystemPaletteChangedListener::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SYSCOLORCHANGE) {
    // Copies: a notifier may go away while the others are told.
    const auto Primary = FPrimary;
    // Primary notifiers are told first. Each copied pointer is looked up in the live list before
    // the call, so one that has been deleted meanwhile is compared but not used.
    for (auto* N : Primary)
      if (std::find(FPrimary.begin(), FPrimary.end(), N) != FPrimary.end()) N->FireChanged();
    const auto Others = FOthers;
    for (auto* N : Others)
      if (std::find(FOthers.begin(), FOthers.end(), N) != FOthers.end()) N->FireChanged();
  }
  Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
}

TkcSystemPaletteChangedListener* AcquireSystemPaletteListener() {
  if (gListenerUses++ == 0) {
    gListener = new TkcSystemPaletteChangedListener();
    gListener->GetWindow();
  }
  return gListener;
}

void ReleaseSystemPaletteListener() {
  // The check for a positive count makes a surplus release harmless to the counter.
  if (gListenerUses > 0 && --gListenerUses == 0) {
    delete gListener;
    gListener = nullptr;
  }
}

// Adds no use, and returns null before the first acquire and after the last release.
TkcSystemPaletteChangedListener* SystemPaletteListener() { return gListener; }
