// The process-wide docking controller (every dock control and manager, per-form settings,
// the deferred frame recalculation and repainting, the destroy queue) and the per-form
// docking manager with the default properties of the sites the library creates.
#include <algorithm>
#include <type_traits>

#include "classlib/Scopes.h"
#include "platform/win32_kernel.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockPanel.h"
#include "lookandfeel/kdThemeManager.h"

// Gathers changes that affect many dock controls and applies them in batches. A manager's setters
// store the value and call an update method of the controller, which walks the registered controls
// of that manager's form and has them take the value, lay out or recalculate. While the update
// count is above zero, frame work is only queued, and the EndUpdate that brings the count to zero
// runs it through ProcessDeferred. Settings are answered from the form's own manager, else from
// the first registered one, else from fixed defaults. The lists hold raw pointers, so controls and
// managers must unregister before they are gone.
KLV_CLASS_IMPL(TkdDockingController)
KLV_CLASS_IMPL(TkdDockingManager)
KLV_CLASS_IMPL(TkdCustomDockControlProperties)
KLV_CLASS_IMPL(TkdLayoutDockSiteProperties)
KLV_CLASS_IMPL(TkdFloatDockSiteProperties)
KLV_CLASS_IMPL(TkdSideContainerDockSiteProperties)
KLV_CLASS_IMPL(TkdTabContainerDockSiteProperties)

TkdDockingOptions kdDefaultDockingOptions() { return kdDockingOptionsFromBits(3751); }

uint32_t kdDockingOptionsToBits(TkdDockingOptions Options) {
  uint32_t Bits = 0;
  for (int I = 0; I <= doUseCaptionAreaToClientDocking; ++I)
    if (Options.Contains(static_cast<TkdDockingOption>(I))) Bits |= 1u << I;
  return Bits;
}

// The inverse of kdDockingOptionsToBits. Bits 5 (binary 101) gives the options with ordinals 0 and
// 2, and bits above the last option are ignored.
TkdDockingOptions kdDockingOptionsFromBits(uint32_t Bits) {
  TkdDockingOptions O;
  for (int I = 0; I <= doUseCaptionAreaToClientDocking; ++I)
    if (Bits & (1u << I)) O.Include(static_cast<TkdDockingOption>(I));
  return O;
}

namespace {
// The controller lives to the end of the process: the window system it hooks into is
// torn down by static destructors in no fixed order, so it is freed only on request
// (kdFreeDockingController), never by a static destructor.
std::unique_ptr<TkdDockingController>& ControllerSlot() {
  static auto* Slot = new std::unique_ptr<TkdDockingController>();
  return *Slot;
}

HHOOK GHook = nullptr;

// Runs before the window procedure sees a sent message. It only observes: the result is that of
// the next hook in the chain, which is called first in every case.
LRESULT ControllerHook(int Code, WPARAM WParam, LPARAM LParam) {
  LRESULT R = CallNextHookEx(GHook, Code, WParam, LParam);
  // A negative code must be passed on without being looked at. The slot is tested directly, since
  // kdDockingController would create a controller from inside the hook. While the controller is
  // being constructed the slot is still empty, so messages sent then are ignored.
  if (Code < 0 || !Application || !Application->GetMainForm() || !ControllerSlot()) return R;
  const auto* Msg = reinterpret_cast<const CWPSTRUCT*>(LParam);
  TkdDockingController* C = ControllerSlot().get();
  TWinControl* W = TWinControl::FindControl(Msg->hwnd);
  // wParam is zero when the application is being deactivated and nonzero when it is activated.
  if (Msg->message == WM_ACTIVATEAPP) {
    auto* F = dynamic_cast<TCustomForm*>(W);
    // Only a form being designed switches the floating windows here, and it does so for all forms,
    // as the null argument matches every site.
    if (F && !dynamic_cast<TkdFloatForm*>(F) && F->ComponentState().Contains(csDesigning)) {
      if (Msg->wParam == 0)
        C->HideFloatForms(nullptr);
      else
        C->ShowFloatForms(nullptr);
    }
    // Losing the activation ends a drag or resize whatever window received the message, so this
    // stands outside the form test above.
    if (Msg->wParam == 0) {
      C->CancelDocking();
      C->CancelResizing();
    }
  } else if (Msg->message == WM_WINDOWPOSCHANGING) {
    auto* F = dynamic_cast<TCustomForm*>(W);
    // Floating windows are excluded, so only the showing or hiding of an ordinary form carries
    // along the floating windows that belong to it.
    if (F && !dynamic_cast<TkdFloatForm*>(F)) {
      const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Msg->lParam);
      if (Pos->flags & SWP_HIDEWINDOW) C->HideFloatForms(F);
      if (Pos->flags & SWP_SHOWWINDOW) C->ShowFloatForms(F);
    }
  }
  return R;
}

// Controls in the order the deferred work runs: not auto-hidden first, then shallower
// first, then by index in the parent (parents before their children).
bool ControlOrder(const TkdCustomDockControl* A, const TkdCustomDockControl* B) {
  if (A->GetAutoHide() != B->GetAutoHide()) return !A->GetAutoHide();
  int32_t LA = A->GetDockLevel(), LB = B->GetDockLevel();
  if (LA != LB) return LA < LB;
  return A->GetDockIndex() < B->GetDockIndex();
}

// A control already listed keeps its place, so any number of requests within one batch leads to a
// single entry.
void AddOnce(std::vector<TkdCustomDockControl*>& List, TkdCustomDockControl* C) {
  if (std::find(List.begin(), List.end(), C) == List.end()) List.push_back(C);
}
void RemoveAll(std::vector<TkdCustomDockControl*>& List, TkdCustomDockControl* C) {
  List.erase(std::remove(List.begin(), List.end(), C), List.end());
}
}  // namespace

// Resetting the slot runs the controller's destructor. A later call to kdDockingController builds
// a new controller that knows none of the earlier controls or managers.
void kdFreeDockingController() { ControllerSlot().reset(); }

// Creates the controller on first use. The constructor hooks the calling thread, so the first call
// belongs on the thread that owns the forms.
TkdDockingController* kdDockingController() {
  auto& Slot = ControllerSlot();
  if (!Slot) Slot = std::make_unique<TkdDockingController>();
  return Slot.get();
}

// ---------------------------------------------------------------------------------------

TkdDockingController::TkdDockingController() {
  FWindow = AllocateHWnd(TWndMethod(this, &TkdDockingController::WndMethod));
  FDefaultFont = std::make_unique<TFont>();
  // Rows of a monochrome bitmap are aligned to 16 bits, so each row takes a whole WORD although
  // the bitmap is 8 pixels wide.
  static const WORD Pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  FSelectionBitmap = CreateBitmap(8, 8, 1, 1, Pattern);
  FSelectionBrush = CreatePatternBrush(FSelectionBitmap);
  // The hook is limited to the current thread, so only messages sent to windows of this thread
  // reach ControllerHook.
  GHook = SetWindowsHookEx(WH_CALLWNDPROC, &ControllerHook, nullptr, GetCurrentThreadId());
  TkdDockControlPainter::CreateColors();
}

TkdDockingController::~TkdDockingController() {
  TkdDockControlPainter::ReleaseColors();
  if (GHook) UnhookWindowsHookEx(GHook);
  GHook = nullptr;
  // Deleting a pattern brush does not delete the bitmap it was made from, so both handles are
  // released, the brush first.
  if (FSelectionBrush) DeleteObject(FSelectionBrush);
  if (FSelectionBitmap) DeleteObject(FSelectionBitmap);
  if (FWindow) DeallocateHWnd(FWindow);
}

// Handles messages of the controller's own window. A posted DM_FREEQUEUED empties the destroy
// queue from the message loop, a sent one does it before SendMessage returns. Both handled
// messages still go on to the default procedure.
void TkdDockingController::WndMethod(TMessage& Message) {
  if (Message.Msg == WM_SYSCOLORCHANGE)
    ViewChanged(nullptr, true);
  else if (Message.Msg == kd::DM_FREEQUEUED)
    FreeQueued();
  Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
}

void TkdDockingController::RegisterDockControl(TkdCustomDockControl* C) { FDockControls.push_back(C); }

// Drops every reference the controller keeps to C, so that no later batch, queued destroy or drag
// cancellation reaches a control that is gone. The active control is cleared without calling
// DoActiveChanged or raising the manager event.
void TkdDockingController::UnregisterDockControl(TkdCustomDockControl* C) {
  RemoveAll(FDockControls, C);
  RemoveAll(FDestroyQueue, C);
  RemoveAll(FRedrawLocked, C);
  RemoveAll(FRepaintQueue, C);
  RemoveAll(FRecalcQueue, C);
  if (FDraggingControl == C) FDraggingControl = nullptr;
  if (FResizingControl == C) FResizingControl = nullptr;
  if (FActiveDockControl == C) FActiveDockControl = nullptr;
  if (FProcessingControl == C) FProcessingControl = nullptr;
}

// Puts off freeing C until the message loop gets to the posted message, so a control can ask for
// its own destruction from inside one of its handlers. Queuing it twice posts two messages, and
// the second finds the queue without it.
void TkdDockingController::QueueDestroy(TkdCustomDockControl* C) {
  AddOnce(FDestroyQueue, C);
  PostMessage(FWindow, kd::DM_FREEQUEUED, 0, 0);
}

// Frees the most recently queued control first. The loop reads the queue anew on each pass,
// because freeing one control may unregister others or queue more.
void TkdDockingController::FreeQueued() {
  while (!FDestroyQueue.empty()) {
    TkdCustomDockControl* C = FDestroyQueue.back();
    // Taken off before it is freed, so the queue never holds the control whose destructor is
    // running.
    FDestroyQueue.pop_back();
    // A control that is already being destroyed is left to whoever started that, which avoids
    // freeing it twice.
    if (!C->ComponentState().Contains(csDestroying)) TObject::Free(C);
  }
}

// Empties the destroy queue before returning, in contrast to the posted message of QueueDestroy.
void TkdDockingController::SendFreeMessage() { SendMessage(FWindow, kd::DM_FREEQUEUED, 0, 0); }

// Compares addresses only and never dereferences C, so ProcessDeferred can use it to ask whether a
// pointer still belongs to a registered control. The result is -1 when it does not.
int32_t TkdDockingController::IndexOfDockControl(const TkdCustomDockControl* C) const {
  auto It = std::find(FDockControls.begin(), FDockControls.end(), C);
  return It == FDockControls.end() ? -1 : static_cast<int32_t>(It - FDockControls.begin());
}

// Calls nest: with two BeginUpdate calls, only the second EndUpdate runs the deferred work. While
// a control is being processed both calls do nothing, so pairs made inside a recalculation cannot
// start another batch.
void TkdDockingController::BeginUpdate() {
  if (FProcessingControl) return;
  ++FUpdateLockCount;
}

void TkdDockingController::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, which keeps the count from going below
  // zero.
  if (FProcessingControl || FUpdateLockCount == 0) return;
  if (--FUpdateLockCount == 0) ProcessDeferred();
}

// Returns true when the caller may recalculate now. Under an update lock it returns false and
// queues both the recalculation and a repaint. The count is zero during ProcessDeferred, so a
// recalculation requested there is allowed at once.
bool TkdDockingController::CanRecalculateNC(TkdCustomDockControl* C) {
  if (FUpdateLockCount == 0) return true;
  if (std::find(FRedrawLocked.begin(), FRedrawLocked.end(), C) == FRedrawLocked.end()) {
    // Redrawing is turned off once per batch, so half-finished frames do not show. ProcessDeferred
    // turns it on again for every control in FRedrawLocked that is still registered and has a
    // window.
    if (C->HandleAllocated()) SendMessage(C->Handle(), WM_SETREDRAW, FALSE, 0);
    FRedrawLocked.push_back(C);
  }
  AddOnce(FRecalcQueue, C);
  AddOnce(FRepaintQueue, C);
  return false;
}

// Stricter than CanRecalculateNC: painting is also put off while a control is being processed,
// because ProcessDeferred repaints only after all recalculations are done.
bool TkdDockingController::CanPaintNC(TkdCustomDockControl* C) {
  if (FUpdateLockCount == 0 && !FProcessingControl) return true;
  AddOnce(FRepaintQueue, C);
  return false;
}

// Appends to the log only while one is attached, and the same control may appear in it several
// times.
void TkdDockingController::NoteRecalculation(TkdCustomDockControl* C) {
  if (FRecalcLog) FRecalcLog->push_back(C);
}

// Works in two phases. The recalculation queue is emptied first, including anything added on the
// way, then the queued controls are repainted. The guard stops a nested call from starting a
// second pass.
void TkdDockingController::ProcessDeferred() {
  if (FProcessingControl) return;
  while (!FRecalcQueue.empty()) {
    // Sorted again on every pass, since a recalculation may queue more controls or change the
    // levels and indexes the order depends on.
    std::stable_sort(FRecalcQueue.begin(), FRecalcQueue.end(), ControlOrder);
    TkdCustomDockControl* C = FRecalcQueue.front();
    // Removed before it is processed, so a request for the same control made during its own
    // processing is queued as a new entry and not lost.
    FRecalcQueue.erase(FRecalcQueue.begin());
    FProcessingControl = C;
    // Clears the marker on every exit, also when DoRecalculateNC throws. Were it left set,
    // BeginUpdate, EndUpdate and all later batches would do nothing.
    TScopeExit Clear([this] { FProcessingControl = nullptr; });
    C->DoRecalculateNC();
  }
  // The queues are taken over into locals, so requests arriving while the messages below are
  // handled do not disturb the loops. A moved-from vector has no guaranteed content, hence the
  // explicit clears.
  std::vector<TkdCustomDockControl*> Repaint = std::move(FRepaintQueue);
  std::vector<TkdCustomDockControl*> Locked = std::move(FRedrawLocked);
  FRepaintQueue.clear();
  FRedrawLocked.clear();
  std::stable_sort(Repaint.begin(), Repaint.end(), ControlOrder);
  for (TkdCustomDockControl* C : Repaint) {
    // UnregisterDockControl no longer reaches the local lists, so the pointer is checked against
    // the registered controls before it is used.
    if (IndexOfDockControl(C) < 0 || !C->GetVisible()) continue;
    bool WasLocked = std::find(Locked.begin(), Locked.end(), C) != Locked.end();
    if (!C->HandleAllocated()) continue;
    // A control that kept its redrawing only needs its frame invalidated. One that was locked
    // missed all painting during the batch, so it is redrawn with its children.
    if (!WasLocked) {
      RedrawWindow(C->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    } else {
      SendMessage(C->Handle(), WM_SETREDRAW, TRUE, 0);
      RedrawWindow(C->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
      // The whole parent of a dock site is redrawn too, which also covers any area the site gave
      // up when its bounds changed.
      if (dynamic_cast<TkdDockSite*>(C) && C->GetParent() && C->GetParent()->HandleAllocated())
        RedrawWindow(C->GetParent()->Handle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
  }
  // Controls that were locked but are not repainted (invisible) get their redrawing back.
  for (TkdCustomDockControl* C : Locked)
    if (IndexOfDockControl(C) >= 0 && C->HandleAllocated() &&
        std::find(Repaint.begin(), Repaint.end(), C) == Repaint.end())
      SendMessage(C->Handle(), WM_SETREDRAW, TRUE, 0);
}

// A control that cannot be active is refused and the present one stays. Null clears the active
// control without raising the manager event. Activating the same control again repeats
// DoActiveChanged(true) but raises no event either.
void TkdDockingController::SetActiveDockControl(TkdCustomDockControl* C) {
  if (C && !C->CanActive()) return;
  TkdCustomDockControl* Old = FActiveDockControl;
  // Stored before the notifications, so handlers that ask for the active control already see the
  // new one.
  FActiveDockControl = C;
  if (Old && Old != C) Old->DoActiveChanged(false);
  if (C) C->DoActiveChanged(true);
  if (Old != C && C) DoActiveDockControlChanged(C);
}

void TkdDockingController::CancelDocking() {
  if (FDraggingControl) FDraggingControl->EndDocking(true);
}

void TkdDockingController::CancelResizing() {
  if (FResizingControl) FResizingControl->EndResizing(true);
}

// Exact match only: returns null when the form has no manager of its own. GetManager adds the
// fallback.
TkdDockingManager* TkdDockingController::FindManager(const TCustomForm* Form) const {
  for (TkdDockingManager* M : FManagers)
    if (M->ParentForm() == Form) return M;
  return nullptr;
}

// A form without its own manager works with the one registered first, so the result is null only
// when no manager exists at all. With managers on forms A and B, registered in that order, a form
// C gets the settings of A.
TkdDockingManager* TkdDockingController::GetManager(const TCustomForm* Form) const {
  if (TkdDockingManager* M = FindManager(Form)) return M;
  return FManagers.empty() ? nullptr : FManagers.front();
}

void TkdDockingController::RegisterManager(TkdDockingManager* M) {
  // Managers whose owner is not a form all have a null parent form, so two of those clash just
  // like two managers on one form. The throw comes before the list is touched.
  if (FindManager(M->ParentForm())) throw EkdDockingError(kd::sSecondManager);
  FManagers.push_back(M);
  UpdateForm(M->ParentForm());
}

void TkdDockingController::UnregisterManager(TkdDockingManager* M) {
  // A manager that never got into the list leaves without triggering an update.
  if (std::find(FManagers.begin(), FManagers.end(), M) == FManagers.end()) return;
  FManagers.erase(std::remove(FManagers.begin(), FManagers.end(), M), FManagers.end());
  // Updates all controls, not just those of one form, because any control that used this manager
  // now gets its settings from another manager or from the defaults.
  UpdateForm(nullptr);
}

// Finds the dock control under a screen point in three steps: the window there and its parents,
// then the caption of a floating window, then the edge strips of collapsed auto-sizing sites.
// Returns null when none matches.
TkdCustomDockControl* TkdDockingController::GetDockControlAtPos(const TPoint& P) {
  HWND Wnd = WindowFromPoint(POINT{P.x, P.y});
  for (HWND H = Wnd; H; H = GetParent(H))
    if (auto* C = dynamic_cast<TkdCustomDockControl*>(TWinControl::FindControl(H))) return C;
  if (auto* F = dynamic_cast<TkdFloatForm*>(TWinControl::FindControl(Wnd))) {
    // The caption lies outside the docked content, so the window itself is asked what the point
    // hits, and its caption stands for the site inside.
    LRESULT Hit = SendMessage(Wnd, WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y));
    if (Hit == HTCAPTION) return F->GetDockSite();
  }
  // An auto-sizing site may have shrunk to nothing, where no window lookup can find it. Each such
  // site is therefore given a strip as wide as its dock zones along the edge it is aligned to.
  for (TkdCustomDockControl* C : FDockControls) {
    auto* S = dynamic_cast<TkdDockSite*>(C);
    if (!S || !S->GetAutoSize() || !S->HandleAllocated()) continue;
    int32_t ZW = S->DockZonesWidth();
    RECT R;
    GetWindowRect(S->Handle(), &R);
    TRect Strip{0, 0, 0, 0};
    switch (S->GetAlign()) {
      case alTop:
        // A site taller than the strip is left to the window lookup above. For a collapsed top
        // site with R.top 100 and ZW 20 the strip covers y from 100 to 119, since the lower bound
        // of the strip is exclusive.
        if (S->GetHeight() > ZW) continue;
        Strip = TRect{R.left, R.top, R.right, R.top + ZW};
        break;
      case alBottom:
        if (S->GetHeight() > ZW) continue;
        // Bottom and right strips grow inward from the far edge: with R.bottom 600 and ZW 20 the
        // strip covers y from 580 to 599.
        Strip = TRect{R.left, R.bottom - ZW, R.right, R.bottom};
        break;
      case alLeft:
        if (S->GetWidth() > ZW) continue;
        Strip = TRect{R.left, R.top, R.left + ZW, R.bottom};
        break;
      case alRight:
        if (S->GetWidth() > ZW) continue;
        Strip = TRect{R.right - ZW, R.top, R.right, R.bottom};
        break;
      default: continue;
    }
    if (P.x >= Strip.left && P.x < Strip.right && P.y >= Strip.top && P.y < Strip.bottom) return S;
  }
  return nullptr;
}

namespace {
// A setting of the form's docking manager, or the default a form without one works with.
template <class T>
T ManagerSetting(const TkdDockingManager* Manager, T (TkdDockingManager::*Get)() const,
                 std::type_identity_t<T> Default) {
  // T is deduced from the getter alone, as type_identity_t keeps Default out of the deduction.
  // That lets callers pass a plain nullptr or integer and have it converted to the getter's type.
  return Manager ? (Manager->*Get)() : Default;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Per-form settings

int32_t TkdDockingController::AutoHideInterval(const TCustomForm* Form) const {
  // Here and in the getters below the literal counts only when no manager is registered at all,
  // because GetManager otherwise falls back to the first one.
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetAutoHideInterval, 500);
}
int32_t TkdDockingController::AutoHideMovingInterval(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetAutoHideMovingInterval, 1);
}
int32_t TkdDockingController::AutoHideMovingSize(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetAutoHideMovingSize, 20);
}
int32_t TkdDockingController::AutoShowInterval(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetAutoShowInterval, 300);
}
TColor TkdDockingController::Color(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetColor, clBtnFace);
}
int32_t TkdDockingController::DockZonesWidth(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetDockZonesWidth, 20);
}
TFont* TkdDockingController::Font(const TCustomForm* Form) const {
  // The fallback font is owned by the controller and shared by all callers, so it must be neither
  // freed nor kept beyond the controller.
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetFont, FDefaultFont.get());
}
TCustomImageList* TkdDockingController::Images(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetImages, nullptr);
}
TkdDockingOptions TkdDockingController::Options(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetOptions, kdDefaultDockingOptions());
}
int32_t TkdDockingController::ResizeZonesWidth(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetResizeZonesWidth, 3);
}
int32_t TkdDockingController::SelectionFrameWidth(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetSelectionFrameWidth, 4);
}
int32_t TkdDockingController::TabsScrollInterval(const TCustomForm* Form) const {
  return ManagerSetting(GetManager(Form), &TkdDockingManager::GetTabsScrollInterval, 300);
}
TClass TkdDockingController::PainterClass(const TCustomForm* Form) const {
  // Does not go through ManagerSetting, which takes const getters: the manager's GetPainterClass
  // caches its choice and so is not const.
  TkdDockingManager* M = GetManager(Form);
  return M ? M->GetPainterClass() : TkdDockControlPainter::StaticClass();
}

// Each generated getter calls the manager's getter of the same name. The result is null when there
// is no manager or its UseDefaultSitesProperties is off, so callers must expect null.
#define KD_DEFAULT_PROPERTIES(Type, Getter)                                \
  Type* TkdDockingController::Getter(const TCustomForm* Form) const {      \
    TkdDockingManager* M = GetManager(Form);                               \
    return M && M->GetUseDefaultSitesProperties() ? M->Getter() : nullptr; \
  }
KD_DEFAULT_PROPERTIES(TkdLayoutDockSiteProperties, DefaultLayoutSiteProperties)
KD_DEFAULT_PROPERTIES(TkdFloatDockSiteProperties, DefaultFloatSiteProperties)
KD_DEFAULT_PROPERTIES(TkdSideContainerDockSiteProperties, DefaultHorizContainerSiteProperties)
KD_DEFAULT_PROPERTIES(TkdSideContainerDockSiteProperties, DefaultVertContainerSiteProperties)
KD_DEFAULT_PROPERTIES(TkdTabContainerDockSiteProperties, DefaultTabContainerSiteProperties)
#undef KD_DEFAULT_PROPERTIES

// ---------------------------------------------------------------------------------------
// Forwarded manager events

void TkdDockingController::DoActiveDockControlChanged(TkdCustomDockControl* C) {
  TkdDockingManager* M = GetManager(C->GetDockParentForm());
  if (M && M->OnActiveDockControlChanged) M->OnActiveDockControlChanged(M);
}
// Generates DoX from the event name X and raises the manager's OnX. The form of C decides which
// manager is told, while Site is only passed along.
#define KD_FORWARD_SITE_EVENT(Name)                                                          \
  void TkdDockingController::Do##Name(TkdCustomDockControl* C, TkdCustomDockControl* Site) { \
    TkdDockingManager* M = GetManager(C->GetDockParentForm());                               \
    if (M && M->On##Name) M->On##Name(C, Site);                                              \
  }
KD_FORWARD_SITE_EVENT(CreateFloatSite)
KD_FORWARD_SITE_EVENT(CreateLayoutSite)
KD_FORWARD_SITE_EVENT(CreateSideContainer)
KD_FORWARD_SITE_EVENT(CreateTabContainer)
#undef KD_FORWARD_SITE_EVENT

bool TkdDockingController::DoCustomDrawDockingSelection(TkdCustomDockControl* C, HDC DC, TkdZone* Zone, const TRect& R,
                                                        bool Erasing) {
  TkdDockingManager* M = GetManager(C->GetDockParentForm());
  // Stays false when there is no manager or no handler, which tells the caller that nobody took
  // over the drawing.
  bool Handled = false;
  if (M && M->OnCustomDrawDockingSelection) M->OnCustomDrawDockingSelection(C, DC, Zone, R, Erasing, Handled);
  return Handled;
}
bool TkdDockingController::DoCustomDrawResizingSelection(TkdCustomDockControl* C, HDC DC, TkdZone* Zone, const TRect& R,
                                                         bool Erasing) {
  TkdDockingManager* M = GetManager(C->GetDockParentForm());
  bool Handled = false;
  if (M && M->OnCustomDrawResizingSelection) M->OnCustomDrawResizingSelection(C, DC, Zone, R, Erasing, Handled);
  return Handled;
}
void TkdDockingController::DoSetFloatFormCaption(TkdFloatDockSite* Site, TkdFloatForm* Form) {
  TkdDockingManager* M = GetManager(Site->GetDockParentForm());
  if (M && M->OnSetFloatFormCaption) M->OnSetFloatFormCaption(Site, Form);
}
void TkdDockingController::DoLayoutChanged(TkdCustomDockControl* C) {
  // A null control is allowed here. It leads to a manager without a form if there is one, else to
  // the first registered manager.
  TkdDockingManager* M = GetManager(C ? C->GetDockParentForm() : nullptr);
  if (M && M->OnLayoutChanged) M->OnLayoutChanged(C);
}
void TkdDockingController::DoUpdateDockZones(TkdCustomDockControl* C) {
  TkdDockingManager* M = GetManager(C->GetDockParentForm());
  if (M && M->OnUpdateDockZones) M->OnUpdateDockZones(C, C->DockZones());
}
void TkdDockingController::DoUpdateResizeZones(TkdCustomDockControl* C) {
  TkdDockingManager* M = GetManager(C->GetDockParentForm());
  if (M && M->OnUpdateResizeZones) M->OnUpdateResizeZones(C, C->ResizeZones());
}

// ---------------------------------------------------------------------------------------
// Form-wide updates

bool TkdDockingController::TakesPart(const TkdCustomDockControl* C, const TCustomForm* Form) const {
  // A null form selects every control. Otherwise the form is first resolved to its manager, and
  // the control's form is compared with the form of that manager. A manager without a form also
  // lets every control take part.
  if (!Form) return true;
  TkdDockingManager* M = GetManager(Form);
  if (!M || !M->ParentForm()) return true;
  return C->GetDockParentForm() == M->ParentForm();
}

void TkdDockingController::UpdateColors(const TCustomForm* Form) {
  TUpdateScope Lock(this);
  // The loops run over a copy, so a control that registers or unregisters during a setter does not
  // invalidate the iteration. All colors are in place before the first frame is invalidated, and
  // controls with a color of their own are invalidated as well.
  std::vector<TkdCustomDockControl*> List = FDockControls;
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form) && C->GetManagerColor()) C->SetDockColorKeepingFlag(C->ManagerColorValue());
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form)) C->InvalidateNC(false);
}

// Works like UpdateColors, but a different font can change the size of captions and tabs, so the
// frames are recalculated and not merely repainted.
void TkdDockingController::UpdateFonts(const TCustomForm* Form) {
  TUpdateScope Lock(this);
  std::vector<TkdCustomDockControl*> List = FDockControls;
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form) && C->GetManagerFont()) C->SetDockFontKeepingFlag(C->ManagerFontValue());
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form)) C->RecalculateNC();
}

void TkdDockingController::UpdateImages(const TCustomForm* Form) {
  TUpdateScope Lock(this);
  for (TkdCustomDockControl* C : std::vector<TkdCustomDockControl*>(FDockControls))
    if (TakesPart(C, Form)) C->RecalculateNC();
}

// Layouts are brought up to date for all controls before any frame is recalculated. A control that
// is being destroyed or is inside its own update is left out of the layout pass only.
void TkdDockingController::UpdateOptions(const TCustomForm* Form) {
  TUpdateScope Lock(this);
  std::vector<TkdCustomDockControl*> List = FDockControls;
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form) && !C->IsDestroying() && C->GetUpdateCount() == 0) C->UpdateLayout();
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form)) C->RecalculateNC();
}

// Switches the controls to the painter class that fits the current style. The order matters: the
// old class releases its colors, the controls drop their painters, and only then is the new class
// determined and its colors created.
void TkdDockingController::ViewChanged(const TCustomForm* Form, bool Reinit) {
  TUpdateScope Lock(this);
  TkdDockingManager* M = GetManager(Form);
  if (M) M->ResetPainterClass();
  std::vector<TkdCustomDockControl*> List = FDockControls;
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form)) {
      C->FreePainter();
      C->RecalculateNC();
    }
  if (M) {
    // The reset above cleared the cached class, so this call chooses it afresh from the view
    // style.
    const TkdDockControlPainterClass* PC = kdPainterClass(M->GetPainterClass());
    PC->CreateColors();
    // With Reinit the new painter class may replace the manager's color and font by its own.
    // UpdateForm passes false, so registering or loading a manager keeps the values it was given.
    if (Reinit) {
      PC->InitManagerColor(M);
      PC->InitManagerFont(M);
    }
  }
  // Asked for a second time because the color and font may have changed since the first request.
  // Requests that are still queued are merged by AddOnce.
  for (TkdCustomDockControl* C : List)
    if (TakesPart(C, Form)) C->RecalculateNC();
}

// Applies all settings of a manager anew. It is used when a manager registers, unregisters or has
// finished loading, when no single setter knows what changed.
void TkdDockingController::UpdateForm(const TCustomForm* Form) {
  UpdateColors(Form);
  UpdateImages(Form);
  UpdateFonts(Form);
  UpdateOptions(Form);
  ViewChanged(Form, false);
}

// Zone widths affect only the layout, so no frame recalculation is requested here directly.
// Controls that are being destroyed or updated are skipped.
void TkdDockingController::ZonesWidthChanged(const TCustomForm* Form) {
  TUpdateScope Lock(this);
  for (TkdCustomDockControl* C : std::vector<TkdCustomDockControl*>(FDockControls))
    if (TakesPart(C, Form) && !C->IsDestroying() && C->GetUpdateCount() == 0) C->UpdateLayout();
}

// With a null form all floating sites are handled, otherwise those belonging to the form. At run
// time the request is posted and so handled after the current message, while in the designer the
// window is hidden directly.
void TkdDockingController::HideFloatForms(const TCustomForm* Form) {
  for (TkdCustomDockControl* C : FDockControls) {
    auto* S = dynamic_cast<TkdFloatDockSite*>(C);
    if (!S || (Form && S->GetDockParentForm() != Form)) continue;
    TkdFloatForm* F = S->GetFloatFormObject();
    if (!F || !F->HandleAllocated()) continue;
    if (S->ComponentState().Contains(csDesigning))
      ShowWindow(F->Handle(), SW_HIDE);
    else
      PostMessage(F->Handle(), kd::DM_HIDEFLOATFORM, 0, 0);
  }
}

void TkdDockingController::ShowFloatForms(const TCustomForm* Form) {
  for (TkdCustomDockControl* C : FDockControls) {
    auto* S = dynamic_cast<TkdFloatDockSite*>(C);
    // A floating site that is itself invisible stays hidden when its form appears.
    if (!S || !S->GetVisible() || (Form && S->GetDockParentForm() != Form)) continue;
    TkdFloatForm* F = S->GetFloatFormObject();
    if (!F) continue;
    if (!F->HandleAllocated()) {
      // A floating window read from a stored layout while its form was still hidden was
      // never shown: it shows with its form, its window made now.
      S->ShowFloatForm();
      continue;
    }
    // In contrast to hiding, the run-time request is sent, so it has been handled by the time the
    // call returns.
    if (S->ComponentState().Contains(csDesigning))
      ShowWindow(F->Handle(), SW_SHOW);
    else
      SendMessage(F->Handle(), kd::DM_SHOWFLOATFORM, 0, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Default properties

TkdCustomDockControlProperties::TkdCustomDockControlProperties(TkdDockingManager* AOwner)
    : FOwner(AOwner), FFont(std::make_unique<TFont>()) {
  // Everything is allowed by default, so a site type is restricted only by explicit settings.
  AllowDock = kdAllDockTypes();
  AllowDockClients = kdAllDockTypes();
  CaptionButtons = kdAllCaptionButtons();
}

TkdCustomDockControlProperties::~TkdCustomDockControlProperties() = default;

// Copies the fields directly and not through the setters, which would clear the manager flags. The
// owner stays as it is, the font is copied by value and the popup menu is shared by pointer.
void TkdCustomDockControlProperties::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TkdCustomDockControlProperties*>(Source);
  if (!S) {
    inherited::Assign(Source);
    return;
  }
  AllowDock = S->AllowDock;
  AllowDockClients = S->AllowDockClients;
  AllowFloating = S->AllowFloating;
  Caption = S->Caption;
  CaptionButtons = S->CaptionButtons;
  Dockable = S->Dockable;
  ImageIndex = S->ImageIndex;
  ShowCaption = S->ShowCaption;
  FColor = S->FColor;
  Cursor = S->Cursor;
  FFont->Assign(S->FFont.get());
  Hint = S->Hint;
  FManagerColor = S->FManagerColor;
  FManagerFont = S->FManagerFont;
  PopupMenu = S->PopupMenu;
  ShowHint = S->ShowHint;
  Tag = S->Tag;
}

void TkdCustomDockControlProperties::AssignToControl(TkdCustomDockControl* AControl) {
  AControl->SetAllowDock(AllowDock);
  AControl->SetAllowDockClients(AllowDockClients);
  AControl->SetAllowFloating(AllowFloating);
  AControl->SetCaption(Caption);
  AControl->SetCaptionButtons(CaptionButtons);
  AControl->SetDockable(Dockable);
  AControl->SetImageIndex(ImageIndex);
  AControl->SetShowCaption(ShowCaption);
  AControl->SetColor(FColor);
  AControl->SetCursor(Cursor);
  AControl->SetFont(FFont.get());
  AControl->SetHint(Hint);
  // The manager flags come after the color and font, so that a setter which drops its flag, as
  // SetColor of this class does, cannot undo them.
  AControl->SetManagerColor(FManagerColor);
  AControl->SetManagerFont(FManagerFont);
  AControl->SetPopupMenu(PopupMenu);
  AControl->SetShowHint(ShowHint);
  AControl->SetTag(Tag);
}

// Giving an explicit color ends the link to the manager's color. While the owner is loading the
// flag is left alone, so the stored color and the stored flag can be read in either order.
void TkdCustomDockControlProperties::SetColor(TColor Value) {
  FColor = Value;
  if (!FOwner || !FOwner->ComponentState().Contains(csLoading)) FManagerColor = false;
}

void TkdCustomDockControlProperties::SetFont(TFont* Value) {
  FFont->Assign(Value);
  if (!FOwner || !FOwner->ComponentState().Contains(csLoading)) FManagerFont = false;
}

// Turning the flag on takes over the manager's color at once, except during loading, when the
// manager's color may not have been read yet and Loaded does it later. Turning it off keeps the
// last color.
void TkdCustomDockControlProperties::SetManagerColor(bool Value) {
  if (Value && FOwner && !FOwner->ComponentState().Contains(csLoading)) FColor = FOwner->GetColor();
  FManagerColor = Value;
}

void TkdCustomDockControlProperties::SetManagerFont(bool Value) {
  if (Value && FOwner && !FOwner->ComponentState().Contains(csLoading)) FFont->Assign(FOwner->GetFont());
  FManagerFont = Value;
}

// The manager pushes its values through these two methods because, unlike SetColor and SetFont,
// they leave the flags set and the properties go on following the manager.
void TkdCustomDockControlProperties::TakeManagerColor(TColor Value) { FColor = Value; }
void TkdCustomDockControlProperties::TakeManagerFont(TFont* Value) { FFont->Assign(Value); }

void TkdTabContainerDockSiteProperties::Assign(TPersistent* Source) {
  // A source of another site type is accepted too: its tab settings do not exist, but the
  // inherited call still copies the common fields.
  if (auto* S = dynamic_cast<TkdTabContainerDockSiteProperties*>(Source)) {
    TabsPosition = S->TabsPosition;
    TabsScroll = S->TabsScroll;
  }
  inherited::Assign(Source);
}

void TkdTabContainerDockSiteProperties::AssignToControl(TkdCustomDockControl* AControl) {
  // A control that is not a tab container gets only the common properties.
  if (auto* T = dynamic_cast<TkdTabContainerDockSite*>(AControl)) {
    T->SetTabsPosition(TabsPosition);
    T->SetTabsScroll(TabsScroll);
  }
  inherited::AssignToControl(AControl);
}

// ---------------------------------------------------------------------------------------
// The manager

TkdDockingManager::TkdDockingManager(TComponent* AOwner) : TComponent(AOwner) {
  FImagesChangeLink = std::make_unique<TChangeLink>();
  FImagesChangeLink->OnChange = TNotifyEvent(this, &TkdDockingManager::ImagesChanged);
  FFont = std::make_unique<TFont>();
  // From here on every change to the font object itself ends up in FontChanged, including changes
  // made without SetFont.
  FFont->OnChange = TNotifyEvent(this, &TkdDockingManager::FontChanged);
  FLookAndFeel = std::make_unique<TkcLookAndFeel>(nullptr);
  FLookAndFeel->OnChanged = TkcLookAndFeelChangedEvent(
      [this](TkcLookAndFeel*, TkcLookAndFeelValues) { LookAndFeelChanged(FLookAndFeel.get()); });
  FLayoutSiteProperties = std::make_unique<TkdLayoutDockSiteProperties>(this);
  FFloatSiteProperties = std::make_unique<TkdFloatDockSiteProperties>(this);
  FHorizProperties = std::make_unique<TkdSideContainerDockSiteProperties>(this);
  FVertProperties = std::make_unique<TkdSideContainerDockSiteProperties>(this);
  FTabProperties = std::make_unique<TkdTabContainerDockSiteProperties>(this);
  FOptions = kdDefaultDockingOptions();
  FUseDefaultSitesProperties = true;
  FViewStyle = vsStandard;
  // Must stay last: registering immediately updates the controls of the form, which reads the
  // settings and default properties set up above. It throws if the form already has a manager.
  kdDockingController()->RegisterManager(this);
}

TkdDockingManager::~TkdDockingManager() {
  // The manager may not have registered (a second manager on a form).
  kdDockingController()->UnregisterManager(this);
  // Detached so that the font cannot call FontChanged on a manager that is being destroyed.
  FFont->OnChange = TNotifyEvent();
  // A list on its way out has already let its links go.
  if (FImages && FImagesChangeLink->GetSender() == FImages) FImages->UnRegisterChanges(FImagesChangeLink.get());
}

// Null when the owner is not a form. Such a manager is found under a null form, and TakesPart then
// lets every control follow it.
TCustomForm* TkdDockingManager::ParentForm() const { return dynamic_cast<TCustomForm*>(Owner()); }

// Catches up on what the setters skipped while csLoading was set: the color and font are handed to
// the default properties that follow them, then the form is updated once.
void TkdDockingManager::Loaded() {
  inherited::Loaded();
  // The casts give the braced list a single element type, since the smart pointers hold different
  // classes.
  for (TkdCustomDockControlProperties* P : {static_cast<TkdCustomDockControlProperties*>(FLayoutSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FFloatSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FHorizProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FVertProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FTabProperties.get())}) {
    if (P->GetManagerColor()) P->TakeManagerColor(FColor);
    if (P->GetManagerFont()) P->TakeManagerFont(FFont.get());
  }
  kdDockingController()->UpdateForm(ParentForm());
}

void TkdDockingManager::SetColor(TColor Value) {
  // An unchanged value returns early, which saves updating all controls of the form.
  if (FColor == Value) return;
  FColor = Value;
  if (ComponentState().Contains(csLoading)) return;
  // The default properties take the color before the controls are updated, so sites created
  // meanwhile already get the new one.
  for (TkdCustomDockControlProperties* P : {static_cast<TkdCustomDockControlProperties*>(FLayoutSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FFloatSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FHorizProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FVertProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FTabProperties.get())})
    if (P->GetManagerColor()) P->TakeManagerColor(Value);
  kdDockingController()->UpdateColors(ParentForm());
}

// The rest follows from the font's OnChange, which calls FontChanged.
void TkdDockingManager::SetFont(TFont* Value) { FFont->Assign(Value); }

void TkdDockingManager::FontChanged(TObject* Sender) {
  if (ComponentState().Contains(csLoading)) return;
  for (TkdCustomDockControlProperties* P : {static_cast<TkdCustomDockControlProperties*>(FLayoutSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FFloatSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FHorizProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FVertProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FTabProperties.get())})
    if (P->GetManagerFont()) P->TakeManagerFont(FFont.get());
  // The manager registers at the end of its constructor; font changes before that
  // reach nobody.
  auto& M = kdDockingController()->Managers();
  if (std::find(M.begin(), M.end(), this) != M.end()) kdDockingController()->UpdateFonts(ParentForm());
}

// Keeps two links to the list: the change link reports edited images, and the free notification
// reports that the list is being destroyed. Both are taken off the old list before the new one is
// stored. The manager does not own the list.
void TkdDockingManager::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  // The list may have let the link go already, in which case its sender no longer matches and
  // there is nothing to unregister.
  if (FImages && FImagesChangeLink->GetSender() == FImages) FImages->UnRegisterChanges(FImagesChangeLink.get());
  if (FImages && !FImages->ComponentState().Contains(csDestroying)) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImagesChangeLink.get());
    FImages->FreeNotification(this);
  }
  ImagesChanged(this);
}

void TkdDockingManager::ImagesChanged(TObject* Sender) {
  if (!ComponentState().Contains(csLoading)) kdDockingController()->UpdateImages(ParentForm());
}

void TkdDockingManager::SetLookAndFeel(TkcLookAndFeel* Value) { FLookAndFeel->Assign(Value); }

void TkdDockingManager::LookAndFeelChanged(TObject* Sender) {
  // The look and feel decides the painter class only under vsUseLookAndFeel, so under any other
  // style its changes have no effect on the controls.
  if (ComponentState().Contains(csLoading) || FViewStyle != vsUseLookAndFeel) return;
  kdDockingController()->ViewChanged(ParentForm(), true);
}

void TkdDockingManager::SetOptions(TkdDockingOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  if (!ComponentState().Contains(csLoading)) kdDockingController()->UpdateOptions(ParentForm());
}

void TkdDockingManager::SetViewStyle(TkdDockingViewStyle Value) {
  if (FViewStyle == Value) return;
  FViewStyle = Value;
  if (ComponentState().Contains(csLoading)) return;
  kdDockingController()->ViewChanged(ParentForm(), true);
  // Raised after the controls have been switched, so the handler sees the new look. It is not
  // raised for a style read during loading.
  if (OnViewChanged) OnViewChanged(this);
}

// Has no loading test, so the layouts are updated even while the manager is being read. The same
// holds for SetResizeZonesWidth.
void TkdDockingManager::SetDockZonesWidth(int32_t Value) {
  if (FDockZonesWidth == Value) return;
  FDockZonesWidth = Value;
  kdDockingController()->ZonesWidthChanged(ParentForm());
}

void TkdDockingManager::SetResizeZonesWidth(int32_t Value) {
  if (FResizeZonesWidth == Value) return;
  FResizeZonesWidth = Value;
  kdDockingController()->ZonesWidthChanged(ParentForm());
}

// This setter and the four below copy the values into the existing object. The caller keeps its
// own object, and pointers obtained earlier stay valid. Nothing here changes sites that already
// exist.
void TkdDockingManager::SetDefaultLayoutSiteProperties(TkdLayoutDockSiteProperties* Value) {
  FLayoutSiteProperties->Assign(Value);
}
void TkdDockingManager::SetDefaultFloatSiteProperties(TkdFloatDockSiteProperties* Value) {
  FFloatSiteProperties->Assign(Value);
}
void TkdDockingManager::SetDefaultHorizContainerSiteProperties(TkdSideContainerDockSiteProperties* Value) {
  FHorizProperties->Assign(Value);
}
void TkdDockingManager::SetDefaultVertContainerSiteProperties(TkdSideContainerDockSiteProperties* Value) {
  FVertProperties->Assign(Value);
}
void TkdDockingManager::SetDefaultTabContainerSiteProperties(TkdTabContainerDockSiteProperties* Value) {
  FTabProperties->Assign(Value);
}

TClass TkdDockingManager::GetPainterClass() {
  // The choice is cached, so a changed style takes effect only after ResetPainterClass, which the
  // controller's ViewChanged calls.
  if (FPainterClass) return FPainterClass;
  switch (FViewStyle) {
    case vsNET: FPainterClass = TkdDockControlNETPainter::StaticClass(); break;
    case vsOffice11: FPainterClass = TkdDockControlOfficePainter::StaticClass(); break;
    case vsXP: FPainterClass = TkdDockControlXPPainter::StaticClass(); break;
    case vsUseLookAndFeel:
      // Native style wins if visual styles can be used. Without them the kind decides: lfStandard
      // gives the basic painter and every other kind the NET one.
      if (FLookAndFeel->GetNativeStyle() && VisualStylesUsable())
        FPainterClass = TkdDockControlXPPainter::StaticClass();
      else if (FLookAndFeel->GetKind() == lfStandard)
        FPainterClass = TkdDockControlPainter::StaticClass();
      else
        FPainterClass = TkdDockControlNETPainter::StaticClass();
      break;
    // vsStandard ends up here, as does any style without a case of its own.
    default: FPainterClass = TkdDockControlPainter::StaticClass(); break;
  }
  return FPainterClass;
}

// Releases the colors of the class in use before forgetting it, since afterwards nothing here
// would know which class they belonged to. Without a cached class there is nothing to release.
void TkdDockingManager::ResetPainterClass() {
  if (FPainterClass) kdPainterClass(FPainterClass)->ReleaseColors();
  FPainterClass = nullptr;
}

void TkdDockingManager::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Only removals matter, and a manager that is itself being destroyed must not start updates.
  if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
  if (AComponent == FImages) {
    // The images are gone: the controls lose them as if Images were cleared.
    if (FImagesChangeLink->GetSender() == FImages) FImages->UnRegisterChanges(FImagesChangeLink.get());
    // Cleared before ImagesChanged, so the recalculation it triggers already finds no list.
    FImages = nullptr;
    ImagesChanged(this);
  }
  for (TkdCustomDockControlProperties* P : {static_cast<TkdCustomDockControlProperties*>(FLayoutSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FFloatSiteProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FHorizProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FVertProperties.get()),
                                            static_cast<TkdCustomDockControlProperties*>(FTabProperties.get())})
    if (P->PopupMenu == AComponent) P->PopupMenu = nullptr;
}

// Passes the manager's form along, so the controller knows which form the layout is for. With an
// owner that is not a form it passes null.
void TkdDockingManager::LoadLayoutFromRegistry(const std::string& Path) {
  kdDockingController()->LoadLayoutFromRegistry(Path, ParentForm());
}

void TkdDockingManager::SaveLayoutToRegistry(const std::string& Path) {
  kdDockingController()->SaveLayoutToRegistry(Path, ParentForm());
}
