/*
 * Runs the windows of a program on a Win32-style API: forms, the client area of a
 * multiple-document frame, hint windows, the message loop and the screen's list of forms. Run
 * takes messages one at a time through ProcessMessage, which looks after hints and dispatches; a
 * form's Dispatch turns the messages into activation, focus, closing and window state, and an
 * empty queue leads to Idle. The globals Application and Screen are the shared state: a form
 * enters Screen's list when constructed and leaves it when destroyed. Documents live in the client
 * of the main form, so that form must have the style fsMDIForm before another can become
 * fsMDIChild. Most stored pointers to components are kept valid by FreeNotification and cleared in
 * Notification.
 */
#include "classlib/Forms.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "classlib/Actions.h"
#include "classlib/Menus.h"
#include "classlib/Resources.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/MdiPlacement.h"
#include "platform/win32_sysmenu.h"
#include "classlib/Threads.h"

KLV_CLASS_IMPL(TScrollingWinControl)
KLV_CLASS_IMPL(TCustomForm)
KLV_CLASS_IMPL(TForm)
KLV_CLASS_IMPL(THintWindow)
KLV_CLASS_IMPL(TApplication)
KLV_CLASS_IMPL(TScreen)

namespace {
constexpr UINT_PTR kHintTimer = 1;
// Posted to the main thread by WakeLoop. ProcessMessage picks it up as a thread message, which has
// a null window; AppWndProc answers the same number when it is sent to the application's window.
constexpr UINT kWakeMessage = WM_USER + 0x7F0;

// Has to be called while an exception is being handled, because HandleException fetches it with
// std::current_exception and returns at once when there is none.
void ApplicationExceptionSink(TObject* Sender) {
  if (Application) Application->HandleException(Sender);
}

void WakeLoop() {
  // A thread message needs no window (a window can be gone while a worker posts).
  if (Application) PostThreadMessage(Application->MainThreadId(), kWakeMessage, 0, 0);
}
}  // namespace

// Built in this order during static initialization, and the thread that does it is recorded as the
// main thread. The destructors of TApplication and TScreen reset their globals to null, which is
// why users of them test first.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);
TMouse* Mouse = new TMouse();

// Climbs to the outermost parent and returns it if it is a form, else null. A form without a
// parent yields itself. A document is tied to its frame by FFrame and not by a parent set here, so
// a control in a document finds the document.
TCustomForm* GetParentForm(TControl* Control) {
  if (!Control) return nullptr;
  TControl* Root = Control;
  while (Root->GetParent()) Root = Root->GetParent();
  return dynamic_cast<TCustomForm*>(Root);
}

// ---------------------------------------------------------------------------------------
// TScrollingWinControl

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {}

// ---------------------------------------------------------------------------------------
// The client window of a multiple-document frame

class TMDIClient : public TWinControl {
 public:
  // The client has no owner, so its lifetime is handled by hand: SetFormStyle creates it, and
  // FreeWithChildren or a change of style frees it.
  TMDIClient(TCustomForm* Frame) : TWinControl(nullptr), FFrame(Frame) {
    FColor = clAppWorkSpace;
    FBrush->SetColor(FColor);
    FAlign = alClient;
    FControlStyle.Include(csAcceptsControls);
  }
  // The order carries meaning: Activate moves a child to the front, Add appends at the back. Loops
  // whose body can run handlers or reorder the list walk a copy of it.
  std::vector<TCustomForm*> Children;  // the active one first
  // The children placed once, and those placed by the default rule: their number among
  // the documents when they were made and the bounds the rule gave them. While nothing
  // else moved or sized one, it follows the client's size (a frame maximized by the
  // window manager after its first documents were made gives them their size only then).
  struct TDefaultPlace {
    // Goes from true to false when the child is found with other bounds than the rule gave it, and
    // does not come back, because CreateWnd sets it just for a child without an entry.
    bool Follows = false;
    int32_t Index = 0;
    TRect Bounds{};
  };
  // The presence of an entry matters by itself: it says the child's window has been made once, so
  // CreateParams no longer asks for default places.
  std::map<const TCustomForm*, TDefaultPlace> Placed;

  // A frame that goes frees its children before its client window: each child takes
  // itself out of the client as it goes. The frame is marked as going first, so no child
  // is made active on the way.
  static void FreeWithChildren(TCustomForm* Frame) {
    TMDIClient* C = Frame->FClient;
    if (!C) return;
    Frame->Destroying();
    while (!C->Children.empty()) {
      // Taken from the back, so the active child is the last to go.
      TCustomForm* Child = C->Children.back();
      TObject::Free(Child);
      std::erase(C->Children, Child);  // never freed twice, whatever its handlers did
    }
    // Cleared before the client is freed, so code that runs meanwhile finds no client. A second
    // call, such as the one from the destructor after BeforeDestruction, returns at the null test
    // above.
    Frame->FClient = nullptr;
    TObject::Free(C);
  }
  TCustomForm* Active() const { return Children.empty() ? nullptr : Children.front(); }
  // The window class every program's document client has: components find the client
  // of a frame by it.
  void CreateParams(TCreateParams& Params) override {
    TWinControl::CreateParams(Params);
    Params.WinClassName = "MDICLIENT";
  }

  // A new child joins at the back and becomes active through Activate, usually when it is shown.
  // Adding it twice changes nothing.
  void Add(TCustomForm* Child) {
    if (std::find(Children.begin(), Children.end(), Child) == Children.end()) Children.push_back(Child);
  }
  void Remove(TCustomForm* Child) {
    // Both facts are read before the erase, since Active() names the next child afterwards. With
    // {A, B} and A maximized, removing A leaves B in front, and a visible B is maximized in its
    // turn. A child that is not in the list is ignored.
    const bool WasActive = Active() == Child;
    const bool WasMaximized = Child->GetVisible() && Child->FWindowState == wsMaximized;
    std::erase(Children, Child);
    Placed.erase(Child);
    if (WasActive && Active() && !FFrame->GetComponentState().Contains(csDestroying)) {
      if (WasMaximized && Active()->GetVisible()) Active()->SetWindowState(wsMaximized);
      Activate(Active(), true);
    }
  }
  // The active child went out of sight: the next shown one is active, maximized when the
  // hidden one was.
  void Hidden(TCustomForm* Child) {
    // SetVisible clears FVisible before it calls this, while FWindowState still tells how the
    // child was shown. The hidden child stays in the list, behind the one activated here; with no
    // other shown child it stays in front.
    if (Active() != Child || FFrame->GetComponentState().Contains(csDestroying)) return;
    for (TCustomForm* F : std::vector<TCustomForm*>(Children))
      if (F != Child && F->GetVisible()) {
        if (Child->FWindowState == wsMaximized) F->SetWindowState(wsMaximized);
        Activate(F);
        return;
      }
  }
  // The shown child, other than Except, that is maximized (none when none is).
  TCustomForm* MaximizedChild(const TCustomForm* Except) const {
    for (TCustomForm* F : Children)
      if (F != Except && F->GetVisible() && F->FWindowState == wsMaximized) return F;
    return nullptr;
  }
  // Each caption drawn active or not: the child in front is the active document while the
  // frame is active.
  void ShowCaptionsActive(TCustomForm* Going, TCustomForm* Coming) {
    // Either pointer may be null: ReleaseActivation passes no coming child, and a first activation
    // has no going one.
    if (Going && Going != Coming && Going->HandleAllocated()) SendMessage(Going->Handle(), WM_NCACTIVATE, FALSE, 0);
    if (Coming && Coming->HandleAllocated()) SendMessage(Coming->Handle(), WM_NCACTIVATE, FrameShownActive(), 0);
  }
  BOOL FrameShownActive() const {
    if (!FFrame->HandleAllocated()) return FALSE;
    const HWND Active = ::GetActiveWindow();
    // The roots are compared, so the frame also counts as active when it sits inside another
    // top-level window or when one of its inner windows is the active one.
    return Active && GetAncestor(Active, GA_ROOT) == GetAncestor(FFrame->Handle(), GA_ROOT);
  }
  // Children still where the default rule put them follow the client's new size.
  void FollowClientSize() {
    const TRect C = GetClientRect();
    for (TCustomForm* F : std::vector<TCustomForm*>(Children)) {
      auto It = Placed.find(F);
      // Skips children placed by hand, without a window, or minimized or maximized. They keep
      // their entry, so a maximized child that is restored can follow the next change of size.
      if (It == Placed.end() || !It->second.Follows || !F->HandleAllocated() || F->FWindowState != wsNormal) continue;
      TDefaultPlace& P = It->second;
      const TRect Now = F->GetBoundsRect();
      if (!EqualRect(&Now, &P.Bounds)) {
        P.Follows = false;  // moved or sized since: it stays where it is
        continue;
      }
      const RECT D = klv::platform::MdiDefaultChildRect(RectWidth(C), RectHeight(C), P.Index);
      TRect B = F->GetBoundsRect();
      // poDefaultSizeOnly keeps the child's position and takes the rule's size, poDefaultPosOnly
      // takes the position and keeps the size, and poDefault passes both tests and takes both.
      if (F->FPosition != poDefaultSizeOnly) B = Rect(D.left, D.top, D.left + RectWidth(B), D.top + RectHeight(B));
      if (F->FPosition != poDefaultPosOnly)
        B = Rect(B.left, B.top, B.left + (D.right - D.left), B.top + (D.bottom - D.top));
      F->SetBounds(B.left, B.top, RectWidth(B), RectHeight(B));
      // Read back instead of copied from B: if the window settled on other bounds than those asked
      // for, the next comparison would otherwise take that for a move by the user.
      P.Bounds = F->GetBoundsRect();
    }
  }
  // A maximized child covers the client whatever changed its size (the frame, or a panel
  // docked, pinned or floated beside it).
  void FitMaximized() {
    // Compares with the wanted rectangle first, so a child that already fits gets no further size
    // messages. IsZoomed asks the window itself, not FWindowState.
    const TRect C = GetClientRect();
    const TRect Want = Rect(0, 0, RectWidth(C), RectHeight(C));
    for (TCustomForm* F : std::vector<TCustomForm*>(Children))
      if (const TRect Now = F->GetBoundsRect();
          F->HandleAllocated() && IsZoomed(F->Handle()) && !EqualRect(&Now, &Want))
        SetWindowPos(F->Handle(), nullptr, 0, 0, RectWidth(C), RectHeight(C), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Brings a child to the front in fixed steps: list and z-order, the maximized state, the
  // handlers, the captions and messages, then the focus. Force repeats the work for a child that
  // is already in front and marked active, as Remove and ReleaseActivation need after the list has
  // changed by other means.
  void Activate(TCustomForm* Child, bool Force = false) {
    if (!Child) return;
    TCustomForm* Old = Active();
    if (Old == Child && Child->FActive && !Force) return;
    std::erase(Children, Child);
    Children.insert(Children.begin(), Child);
    if (Child->HandleAllocated())
      SetWindowPos(Child->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The maximized state stays with the child in front: the one that comes is maximized
    // and the one that was is restored behind it.
    if (Child->GetVisible() && Child->HandleAllocated())
      if (TCustomForm* Max = MaximizedChild(Child)) {
        // SetWindowState can run message handlers, so the state is compared first and a child that
        // is already maximized is left alone.
        if (Child->FWindowState != wsMaximized) Child->SetWindowState(wsMaximized);
        Max->SetWindowState(wsNormal);
      }
    // By here the order and the maximized state are already up to date. What a hold delays is the
    // FActive flags, OnActivate and OnDeactivate, the messages and the focus.
    if (FHeld > 0) return;  // the child in front is activated when the hold ends
    // Must be worked out before FActive is set below. A forced call for a child that is already
    // active raises OnActivate again but sends no messages.
    const bool Comes = Old != Child || !Child->FActive;
    if (Old && Old != Child) {
      Old->FActive = false;
      Old->Deactivate();
    }
    Child->FActive = true;
    Child->Activate();
    // Each child is told, the one that goes first, with both windows (wParam the one that
    // goes, lParam the one that comes), as components watching the frame expect.
    if (Comes) ShowCaptionsActive(Old, Child);
    if (Comes && Child->HandleAllocated()) {
      const HWND Going = Old && Old != Child && Old->HandleAllocated() ? Old->Handle() : nullptr;
      const HWND Coming = Child->Handle();
      // The handler of the going child may destroy windows, so the coming one is tested with
      // IsWindow before it is told, and its handle is tested again before the focus is set.
      if (Going) SendMessage(Going, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Going), reinterpret_cast<LPARAM>(Coming));
      if (IsWindow(Coming))
        SendMessage(Coming, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Going), reinterpret_cast<LPARAM>(Coming));
      if (!Child->HandleAllocated()) return;
    }
    // The keys move into the child only while the frame's window has them (or nobody
    // has): a modal dialog that has documents brought forward keeps its keys, and the
    // frame gives them to the child in front when it is active again.
    const HWND Focus = ::GetFocus();
    if (Focus && FFrame->HandleAllocated() && GetAncestor(Focus, GA_ROOT) != GetAncestor(FFrame->Handle(), GA_ROOT))
      return;
    // If the focus is already inside the child it stays where it is. Otherwise it goes to the
    // child's active control, else to its first control in tab order, else to the child's own
    // window so that keys still reach it.
    if (!Child->ContainsControl(TWinControl::FindControl(Focus)) && Child->HandleAllocated()) {
      if (TWinControl* C = Child->GetActiveControl(); C && C->CanFocus())
        ::SetFocus(C->Handle());
      else if (TWinControl* First = Child->FindNextControl(nullptr, true, true, false))
        ::SetFocus(First->Handle());
      else
        ::SetFocus(Child->Handle());
    }
  }
  // Holds nest: after two of them the first release lowers the count from 2 to 1 and returns, and
  // the second does the work.
  void HoldActivation() { ++FHeld; }
  void ReleaseActivation() {
    // A release without a hold is ignored, so the count cannot fall below zero.
    if (FHeld == 0 || --FHeld > 0) return;
    TCustomForm* Front = Active();
    // The child active before the hold, if it is no longer in front.
    for (TCustomForm* F : std::vector<TCustomForm*>(Children))
      if (F != Front && F->FActive) {
        F->FActive = false;
        F->Deactivate();
        ShowCaptionsActive(F, nullptr);
      }
    if (Front && !Front->FActive && !FFrame->GetComponentState().Contains(csDestroying)) Activate(Front, true);
  }

  // Picks the visible children that are minimized, or those that are not, from back to front.
  // Callers can then stack them in turn and have the active one end on top.
  std::vector<TCustomForm*> Shown(bool Minimized) const {
    std::vector<TCustomForm*> L;
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)  // the active one last
      if ((*It)->GetVisible() && ((*It)->GetWindowState() == wsMinimized) == Minimized) L.push_back(*It);
    return L;
  }
  void Cascade() {
    const TRect C = GetClientRect();
    const int32_t Step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // Windows take two thirds of the client. In a 900 by 600 client with a step of 30 they are 600
    // by 400: the seventh stands at 180, and as 210 + 400 exceeds 600 the next one starts again at
    // 0.
    const int32_t W = RectWidth(C) * 2 / 3, H = RectHeight(C) * 2 / 3;
    int32_t I = 0;
    for (TCustomForm* F : Shown(false)) {
      if (F->GetWindowState() == wsMaximized) F->SetWindowState(wsNormal);
      F->SetBounds(I * Step, I * Step, W, H);
      SetWindowPos(F->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      if ((I + 1) * Step + H > RectHeight(C) || (I + 1) * Step + W > RectWidth(C))
        I = 0;
      else
        ++I;
    }
  }
  void Tile(bool Horizontal) {
    const TRect C = GetClientRect();
    std::vector<TCustomForm*> L = Shown(false);
    const auto N = static_cast<int32_t>(L.size());
    for (int32_t I = 0; I < N; ++I) {
      // Shown puts the active child last, so the index counts from the end to give it the first
      // tile.
      TCustomForm* F = L[static_cast<size_t>(N - 1 - I)];  // the active one first
      if (F->GetWindowState() == wsMaximized) F->SetWindowState(wsNormal);
      // Sizes are differences of rounded edges, so the tiles fill the client without gaps: a
      // height of 100 for three children has edges 0, 33, 66 and 100, and heights 33, 33 and 34.
      if (Horizontal)
        F->SetBounds(0, RectHeight(C) * I / N, RectWidth(C), RectHeight(C) * (I + 1) / N - RectHeight(C) * I / N);
      else
        F->SetBounds(RectWidth(C) * I / N, 0, RectWidth(C) * (I + 1) / N - RectWidth(C) * I / N, RectHeight(C));
    }
  }
  void ArrangeIcons() {
    const TRect C = GetClientRect();
    int32_t X = 0;
    for (TCustomForm* F : Shown(true)) {
      // The screen rectangle serves just for the icon's size. Icons stand on the client's bottom
      // edge, each to the right of the one before.
      RECT R{};
      GetWindowRect(F->Handle(), &R);
      SetWindowPos(F->Handle(), nullptr, X, C.bottom - RectHeight(R), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      X += RectWidth(R);
    }
  }
  void Step(bool Back) {
    if (Children.size() < 2) return;
    // Next: the active child goes to the back and the following one comes forward.
    if (!Back) {
      // From {A, B, C}, Activate gives {B, A, C}, and moving A to the back gives {B, C, A}. Going
      // back activates the last entry, which restores {A, B, C}, so the two directions undo each
      // other.
      TCustomForm* Cur = Children.front();
      Activate(Children[1]);
      std::erase(Children, Cur);
      Children.push_back(Cur);
      if (Cur->HandleAllocated())
        SetWindowPos(Cur->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      Activate(Children.back());
    }
  }

 protected:
  // Answers the standard MDI messages with the methods above, so code that knows just the client's
  // window handle can drive it. A handle that belongs to no form fails the cast and the message
  // does nothing.
  void Dispatch(TMessage& M) override {
    switch (M.Msg) {
      case WM_MDIGETACTIVE:
        // The pointer to the maximized flag is optional; the handle of the active child is the
        // result.
        if (M.LParam) *reinterpret_cast<BOOL*>(M.LParam) = Active() && Active()->GetWindowState() == wsMaximized;
        M.Result = Active() && Active()->HandleAllocated() ? reinterpret_cast<LRESULT>(Active()->Handle()) : 0;
        return;
      case WM_MDIACTIVATE:
        if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FindControl(reinterpret_cast<HWND>(M.WParam))))
          Activate(F);
        return;
      case WM_MDICASCADE:
        Cascade();
        M.Result = 1;
        return;
      case WM_MDITILE:
        Tile(M.WParam & MDITILE_HORIZONTAL);
        M.Result = 1;
        return;
      case WM_MDIICONARRANGE: ArrangeIcons(); return;
      case WM_MDINEXT: Step(M.LParam != 0); return;
      case WM_MDIMAXIMIZE:
      case WM_MDIRESTORE:
        if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FindControl(reinterpret_cast<HWND>(M.WParam))))
          F->SetWindowState(M.Msg == WM_MDIMAXIMIZE ? wsMaximized : wsNormal);
        return;
      case WM_MDIDESTROY:
        if (auto* F = dynamic_cast<TCustomForm*>(TWinControl::FindControl(reinterpret_cast<HWND>(M.WParam))))
          TObject::Free(F);
        return;
      case WM_SIZE:
        // The inherited handling comes first so the client rectangle is current. FollowClientSize
        // leaves maximized children alone, and FitMaximized then takes care of them.
        TWinControl::Dispatch(M);
        FollowClientSize();
        FitMaximized();
        return;
      case WM_LBUTTONDBLCLK:
        // A double click on the empty documents area is the frame's.
        TWinControl::Dispatch(M);
        if (FFrame) FFrame->DblClick();
        return;
      default: TWinControl::Dispatch(M);
    }
  }

 private:
  TCustomForm* FFrame;
  int32_t FHeld = 0;  // holds of activation (HoldMDIActivation)
};

// ---------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FVisible = false;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FLeft = 100;
  FTop = 100;
  FWidth = 400;
  FHeight = 300;
  // From here until it is destroyed the form is in Screen's list, which ShowModal, SetHint and
  // FindFormByName walk.
  if (Screen) Screen->AddForm(this);
}

// The flag makes OnCreate fire once however often this is called. It is set before the handler
// runs, so a nested call returns as well.
void TCustomForm::AfterConstruction() {
  if (FCreated) return;
  FCreated = true;
  OnCreate(this);
}

// OnDestroy runs first, while the form still has its frame, its documents and its place in
// Screen's list. The inherited part comes last.
void TCustomForm::BeforeDestruction() {
  OnDestroy(this);
  if (FFrame && FFrame->FClient) FFrame->FClient->Remove(this);
  // Forgetting the frame here turns the same step in the destructor into a no-op after a normal
  // Free.
  FFrame = nullptr;
  // Children of a frame go with it.
  TMDIClient::FreeWithChildren(this);
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->GetMainForm() == this) Application->SetMainForm(nullptr);
  TScrollingWinControl::BeforeDestruction();
}

TCustomForm::~TCustomForm() {
  // Destroyed without Free (a plain delete, or a constructor that threw): a frame's
  // children still go while its client window, which the control destructor deletes,
  // is there for them to leave; a child leaves its frame's client.
  TMDIClient::FreeWithChildren(this);
  if (FFrame && FFrame->FClient) FFrame->FClient->Remove(this);
  FFrame = nullptr;
  if (Screen) Screen->RemoveForm(this);
  if (Application && Application->GetMainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // These three are dropped on every removal notice, even when the component just changes its
  // owner.
  if (AComponent == FActiveControl) FActiveControl = nullptr;
  if (AComponent == FFocusedControl) FFocusedControl = nullptr;
  if (AComponent == FMenu) FMenu = nullptr;
  // opRemove also comes when a component only moves to another owner: a child leaves the
  // client only when it goes, and forgets a frame that goes before it.
  if (!AComponent->GetComponentState().Contains(csDestroying)) return;
  if (FClient && AComponent != this) {
    // Drops a document that is being destroyed from the client's list, so the list keeps no
    // dangling pointer and another child can become active.
    if (auto* F = dynamic_cast<TCustomForm*>(AComponent)) FClient->Remove(F);
  }
  if (AComponent == FFrame) FFrame = nullptr;
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  FMenu = Value;
  // Asks to be told when the menu goes; Notification then clears FMenu.
  if (Value) Value->FreeNotification(this);
}

void TCustomForm::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is a matter of window styles, which CreateParams picks, so the window has to be
  // made again.
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  if (Value == fsMDIChild) {
    // Checked before anything changes, so a refused style leaves the form as it was. A document
    // needs a main form other than itself that already is a frame.
    TCustomForm* Main = Application ? Application->GetMainForm() : nullptr;
    if (!Main || Main->FFormStyle != fsMDIForm || Main == this) throw EInvalidOperation(SNoMDIForm);
  }
  // The old role is undone before the new one starts: a former document leaves its client, a
  // former frame frees its client window.
  if (FFormStyle == fsMDIChild && FFrame) {
    if (FFrame->FClient) FFrame->FClient->Remove(this);
    FFrame = nullptr;
  }
  if (FFormStyle == fsMDIForm && FClient) {
    TMDIClient* C = FClient;
    // Cleared first, so handlers that run while the client is freed do not find it through the
    // form.
    FClient = nullptr;
    TObject::Free(C);
  }
  FFormStyle = Value;
  if (Value == fsMDIForm) {
    FClient = new TMDIClient(this);
    FClient->SetParent(this);
  } else if (Value == fsMDIChild) {
    FFrame = Application->GetMainForm();
    FFrame->FClient->Add(this);
    // Has the frame told when this document goes, which its Notification needs to take it out of
    // the client.
    FreeNotification(FFrame);
  }
  RecreateWnd();
}

void TCustomForm::MouseActivate() {
  // The FActive test catches a document that is in front but not yet activated, as after a change
  // of order during a hold.
  if (FFrame && FFrame->FClient && (FFrame->FClient->Active() != this || !FActive)) FFrame->FClient->Activate(this);
}

HWND TCustomForm::GetClientHandle() { return FClient ? FClient->Handle() : nullptr; }
TCustomForm* TCustomForm::GetActiveMDIChild() const { return FClient ? FClient->Active() : nullptr; }
int32_t TCustomForm::GetMDIChildCount() const { return FClient ? static_cast<int32_t>(FClient->Children.size()) : 0; }
// Index 0 is the active document, and the numbers shift as documents come forward. On a form that
// is no frame the count is 0, so any index raises the error.
TCustomForm* TCustomForm::GetMDIChildren(int32_t Index) const {
  if (!FClient || Index < 0 || Index >= GetMDIChildCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FClient->Children[static_cast<size_t>(Index)];
}
void TCustomForm::Cascade() {
  if (FClient) FClient->Cascade();
}
void TCustomForm::Tile() {
  if (FClient) FClient->Tile(FTileMode == tbHorizontal);
}
void TCustomForm::ArrangeIcons() {
  if (FClient) FClient->ArrangeIcons();
}
void TCustomForm::Next() {
  if (FClient) FClient->Step(false);
}
void TCustomForm::Previous() {
  if (FClient) FClient->Step(true);
}
void TCustomForm::HoldMDIActivation() {
  if (FClient) FClient->HoldActivation();
}
void TCustomForm::ReleaseMDIActivation() {
  if (FClient) FClient->ReleaseActivation();
}

void TCustomForm::SetWindowState(TWindowState Value) {
  // On a hidden form the state is just recorded, and SetVisible shows the window in it. On a
  // visible one ShowWindow changes the window, and the WM_SIZE that follows brings FWindowState in
  // line.
  FWindowState = Value;
  if (!FHandle || !IsWindowVisible(FHandle)) return;
  ShowWindow(FHandle, Value == wsMaximized ? SW_SHOWMAXIMIZED : Value == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  // The inherited styles are those of a control inside a parent. They are cleared so that the
  // border style alone decides the frame; a document gets WS_CHILD back below.
  Params.Style &= ~(WS_CHILD | WS_POPUP | WS_VISIBLE | WS_TABSTOP);
  Params.Style |= WS_CLIPCHILDREN;
  switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle: Params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsSizeable: Params.Style |= WS_OVERLAPPEDWINDOW; break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
      Params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
      Params.Style |= WS_CAPTION | WS_SYSMENU;
      Params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      Params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      Params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  // A default position is the window system's choice (a window manager's placement).
  if ((FPosition == poDefault || FPosition == poDefaultPosOnly) && FFormStyle != fsMDIChild) {
    Params.X = CW_USEDEFAULT;
    Params.Y = CW_USEDEFAULT;
  }
  Params.WndParent = nullptr;
  if (FFormStyle == fsMDIChild && FFrame && FFrame->FClient) {
    // A child window of the frame's client, with a frame and caption of its own.
    Params.Style = (Params.Style & ~WS_POPUP) | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                   WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    Params.ExStyle |= WS_EX_MDICHILD;
    Params.WndParent = FFrame->FClient->Handle();
    // A default place or size is the client's choice, once: a window made again keeps
    // where it was.
    if (!FFrame->FClient->Placed.contains(this)) {
      // Position and size are asked for separately: poDefault takes both from the client, the two
      // other default settings one of them, and the remaining value is the form's own.
      if (FPosition == poDefault || FPosition == poDefaultPosOnly) Params.X = Params.Y = CW_USEDEFAULT;
      if (FPosition == poDefault || FPosition == poDefaultSizeOnly) Params.Width = Params.Height = CW_USEDEFAULT;
    }
    return;
  }
  if (Application) {
    TCustomForm* Main = Application->GetMainForm();
    // For a window without WS_CHILD this is its owner: the form stays above the main form and is
    // hidden when that is minimized. The main form gets no owner here.
    if (Main && Main != this && Main->HandleAllocated()) Params.WndParent = Main->Handle();
  }
}

void TCustomForm::CreateWnd() {
  TMDIClient* Client = FFormStyle == fsMDIChild && FFrame ? FFrame->FClient : nullptr;
  // Has to be found out before the inherited call. Afterwards the new window would be counted
  // among the documents, and the index would be one too high.
  const bool ByDefault = Client && !Client->Placed.contains(this) &&
                         (FPosition == poDefault || FPosition == poDefaultPosOnly || FPosition == poDefaultSizeOnly);
  // The rule numbers the documents there before this one.
  const int32_t Index = ByDefault ? klv::platform::MdiChildCount(Client->Handle()) : 0;
  TScrollingWinControl::CreateWnd();
  if (!Client) return;
  // The entry is made even for a document with a position of its own. It then holds Follows =
  // false and just marks that the child has been placed.
  TMDIClient::TDefaultPlace& P = Client->Placed[this];
  if (!ByDefault) return;
  RECT R{};
  ::GetWindowRect(FHandle, &R);
  // GetWindowRect gives screen coordinates, while FollowClientSize compares with bounds inside the
  // client, so both corners are converted.
  MapWindowPoints(nullptr, Client->Handle(), reinterpret_cast<POINT*>(&R), 2);
  P = {true, Index, Rect(R.left, R.top, R.right, R.bottom)};
}

// Centers the form for the center positions and leaves it alone for the others. SetVisible calls
// it at each showing, so such a form is centered again when it reappears.
void TCustomForm::PlaceForm() {
  TRect Area{};
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: Area = Screen ? Screen->GetWorkAreaRect() : Rect(0, 0, 0, 0); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* Main = Application ? Application->GetMainForm() : nullptr;
      // The owner is used if it is a form; otherwise poOwnerFormCenter falls back to the main
      // form. Without one, or for the main form itself, the form stays where it is.
      if (auto* O = dynamic_cast<TCustomForm*>(GetOwner()); O && FPosition == poOwnerFormCenter) Main = O;
      if (!Main || Main == this) return;
      Area = Main->GetBoundsRect();
      break;
    }
    default: return;
  }
  // For an area of 1000 by 700 at the origin, a form of 400 by 300 goes to 300, 200.
  SetBounds(Area.left + (RectWidth(Area) - FWidth) / 2, Area.top + (RectHeight(Area) - FHeight) / 2, FWidth, FHeight);
}

void TCustomForm::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // Set before the work so that a handler that shows or hides the form again with the same value
  // returns at the test above.
  FVisible = Value;
  if (Value) {
    // A document shown while the one in front is maximized comes maximized too.
    if (FFrame && FFrame->FClient && FWindowState == wsNormal)
      if (TCustomForm* Front = FFrame->FClient->Active();
          Front && Front != this && Front == FFrame->FClient->MaximizedChild(this))
        FWindowState = wsMaximized;
    // The window is made and placed and OnShow runs before ShowWindow, so a handler can still
    // change the form before it is seen. A document is activated last, when its window is on the
    // screen.
    HandleNeeded();
    PlaceForm();
    DoShow();
    ShowWindow(FHandle, FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                        : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                      : SW_SHOW);
    FFormState.Include(fsVisible);
    if (FFrame && FFrame->FClient) FFrame->FClient->Activate(this);
  } else {
    DoHide();
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
    FFormState.Exclude(fsVisible);
    if (FFrame && FFrame->FClient) FFrame->FClient->Hidden(this);
  }
  Perform(CM_VISIBLECHANGED, Value, 0);
}

// SetVisible does nothing for a form already shown, so in that case this just brings it forward.
void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::BringToFront() {
  if (FHandle && FVisible) {
    SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Makes the window active as well as topmost in order; the WM_ACTIVATE that results sets
    // FActive and places the focus.
    SetActiveWindow(FHandle);
  }
}

void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }
void TCustomForm::DoClose(TCloseAction& Action) { OnClose(this, Action); }

void TCustomForm::Activate() { OnActivate(this); }
void TCustomForm::Deactivate() { OnDeactivate(this); }

bool TCustomForm::CloseQuery() {
  // Closing is allowed unless a handler says otherwise.
  bool CanClose = true;
  OnCloseQuery(this, CanClose);
  return CanClose;
}

void TCustomForm::Close() {
  // A modal form just gets a result here. Its loop in ShowModal sees that and runs CloseModal,
  // which asks CloseQuery and raises OnClose, so neither is raised twice.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // The action without a handler: a document is minimized, another form hidden. OnClose may change
  // it, and caNone cancels the closing.
  TCloseAction Action = FFormStyle == fsMDIChild ? caMinimize : caHide;
  DoClose(Action);
  if (Action == caNone) return;
  // For the main form every action but caNone ends the program; the form is not hidden or freed
  // here.
  if (Application && Application->GetMainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (Action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: ReleaseForm(); break;
    default: break;
  }
}

// Posted, not done at once, because the caller may be a handler of this very form, whose object
// must last until that handler has returned.
void TCustomForm::ReleaseForm() { PostMessage(GetHandle(), CM_RELEASE, 0, 0); }

void TCustomForm::CloseModal() {
  // A refusal by CloseQuery, or caNone from OnClose, resets the result to mrNone, and the loop in
  // ShowModal goes on. Hiding is left to the end of ShowModal.
  TCloseAction Action = caNone;
  if (CloseQuery()) {
    Action = caHide;
    DoClose(Action);
  }
  switch (Action) {
    case caNone: FModalResult = mrNone; break;
    case caFree: ReleaseForm(); break;
    default: break;
  }
}

TModalResult TCustomForm::ShowModal() {
  // The form must be hidden, enabled, not already modal and no document. The test comes before any
  // change, so a refused call has no effect.
  if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation(SCannotShowModal);
  // A control that still holds the mouse would keep receiving its messages in place of the new
  // form.
  if (GetCapture()) ReleaseCapture();
  FFormState.Include(fsModal);
  HWND PrevActive = GetActiveWindow();
  std::vector<HWND> Disabled;
  if (Screen)
    for (int32_t I = 0; I < Screen->GetFormCount(); ++I) {
      TCustomForm* F = Screen->GetForms(I);
      if (F == this || !F->HandleAllocated()) continue;
      HWND H = F->Handle();
      // Just windows disabled here are recorded. With a modal form opened from another, the inner
      // one disables the outer and leaves the rest, already disabled, for the outer one to enable
      // again.
      if (IsWindowVisible(H) && IsWindowEnabled(H)) {
        EnableWindow(H, FALSE);
        Disabled.push_back(H);
      }
    }
  {
    // Runs when the block is left, by an exception too. The other windows are enabled before this
    // form hides, since the system would otherwise find no enabled window of the program to
    // activate and might bring another program forward.
    TScopeExit Restore([&] {
      for (HWND H : Disabled)
        if (IsWindow(H)) EnableWindow(H, TRUE);
      if (FHandle) Hide();
      FFormState.Exclude(fsModal);
      if (PrevActive && IsWindow(PrevActive)) SetActiveWindow(PrevActive);
    });
    Show();
    // Set after Show, so the loop starts without a result left from an earlier run.
    FModalResult = mrNone;
    // WM_QUIT is the application's: it marks the application terminated (and the main
    // loop ends on that), which ends this loop with mrCancel.
    do {
      try {
        // An exception from a handler is reported here and the dialog stays open; passed on, it
        // would end the modal state.
        Application->HandleMessage();
      } catch (...) {
        Application->HandleException(this);
      }
      // Termination wins over a result and skips CloseModal, so no handler can refuse it.
      if (Application->GetTerminated())
        FModalResult = mrCancel;
      else if (FModalResult != mrNone)
        CloseModal();
    } while (FModalResult == mrNone);
  }
  return FModalResult;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  // Null is allowed and clears the active control. Another control must be able to take the focus
  // and lie inside this form.
  if (Control && (!Control->CanFocus() || !ContainsControl(Control))) throw EInvalidOperation(SCannotFocus);
  if (Control) Control->FreeNotification(this);
  FActiveControl = Control;
  // The focus moves at once on the active form; otherwise the control is remembered and
  // WM_ACTIVATE gives it the focus later.
  if (Control && FActive && FHandle) ::SetFocus(Control->GetHandle());
}

// Unlike SetActiveControl, this checks nothing beforehand and moves the focus whenever the form is
// visible, even if it is not the active one.
void TCustomForm::FocusControl(TWinControl* Control) {
  if (Control) Control->FreeNotification(this);
  FActiveControl = Control;
  if (Control && FVisible) ::SetFocus(Control->GetHandle());
}

// Records where the focus has gone and tells the controls. It does not move the focus itself; for
// a document it first brings the document forward.
void TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (FFrame && FFrame->FClient && FFrame->FClient->Active() != this) FFrame->FClient->Activate(this);
  // The keys went into a document: the frame's own control that had them before is not the
  // one to give them back to when the frame is activated again (after a dialog, say).
  if (FFrame && FFrame != this && Control) FFrame->FActiveControl = nullptr;
  if (Control) Control->FreeNotification(this);
  TWinControl* Old = FFocusedControl;
  FActiveControl = Control;
  FFocusedControl = Control;
  if (Screen) Screen->SetActiveControl(Control);
  if (Old == Control) return;
  if (Old) Old->DoExit();
  // OnExit code may have moved the focus on, through a nested call of this method. The second test
  // keeps the control that lost it again from being told it was entered.
  if (Control && FFocusedControl == Control) Control->DoEnter();
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(SCannotFocus);
  ::SetFocus(GetHandle());
}

// Offers a key in order to OnShortCut, to ShortCut, to the menu and to the action lists the form
// owns, then to the frame. The first taker ends the search, and a false from ShortCut ends it as
// well, without asking the frame.
bool TCustomForm::IsShortCut(uint16_t Key, TShiftState Shift) {
  bool Handled = false;
  OnShortCut(Key, Shift, Handled);
  if (Handled) return true;
  if (!ShortCut(Key, Shift)) return false;
  if (FMenu && FMenu->IsShortCut(Key, Shift)) return true;
  for (int32_t I = 0; I < GetComponentCount(); ++I)
    if (auto* L = dynamic_cast<TActionList*>(GetComponent(I)); L && L->IsShortCut(Key, Shift)) return true;
  // A document form's keys reach the commands of its frame too.
  if (FFormStyle == fsMDIChild && FFrame && FFrame != this) return FFrame->IsShortCut(Key, Shift);
  return false;
}

bool TCustomForm::HandleDialogKey(TMessage& Message) {
  TScrollingWinControl::Dispatch(Message);  // children first (default and cancel buttons)
  if (Message.Result) return true;
  // GetKeyState is negative while a key is down, so Ctrl+Tab and Alt+Tab are left to others.
  if (Message.WParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
    // From a part of a control (the edit of a combo box) the whole control is the start.
    TWinControl* From = FActiveControl;
    // Climbs while the control is no tab stop and its parent, still below the form, is one: from a
    // combo box's edit the search starts at the combo box and does not find the same box again.
    while (From && !From->GetTabStop() && From->GetParent() && From->GetParent() != this &&
           From->GetParent()->GetTabStop())
      From = From->GetParent();
    SelectNext(From, GetKeyState(VK_SHIFT) >= 0, true);
    Message.Result = 1;
    return true;
  }
  return false;
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEACTIVATE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_SETFOCUS:
      // The document comes forward before the message is handled, so a click acts on a document
      // that is already active.
      if (FFrame && FFrame->FClient && FFrame->FClient->Active() != this) FFrame->FClient->Activate(this);
      TScrollingWinControl::Dispatch(Message);
      return;
    case WM_ACTIVATE:
      DefaultHandler(Message);
      if (LOWORD(static_cast<DWORD_PTR>(Message.WParam)) != WA_INACTIVE) {
        // The flag and Screen's active form are set before OnActivate runs, so the handler sees
        // the new state.
        FActive = true;
        if (Screen) Screen->SetActiveForm(this);
        Activate();
        // A notice passed on by another window (its caption shown active) leaves the focus.
        if (::GetActiveWindow() != GetHandle()) return;
        // The focus goes to the form's own active control if it can take it, then to the active
        // document's, then to the first control in tab order. SetFocusedControl clears the frame's
        // active control when a document takes the keys, which lets the document's have its turn.
        TCustomForm* Child = FClient ? FClient->Active() : nullptr;
        if (FActiveControl && FActiveControl->CanFocus() && ContainsControl(FActiveControl))
          ::SetFocus(FActiveControl->GetHandle());
        else if (Child && Child->FActiveControl && Child->FActiveControl->CanFocus())
          ::SetFocus(Child->FActiveControl->GetHandle());
        else if (TWinControl* First = FindNextControl(nullptr, true, true, false))
          ::SetFocus(First->GetHandle());
      } else {
        FActive = false;
        Deactivate();
      }
      return;
    case WM_ACTIVATEAPP:
      DefaultHandler(Message);
      if (Application) Application->ActiveChanged(Message.WParam != 0);
      return;
    case WM_NCACTIVATE:
      // A frame's caption and its active document's are drawn active together.
      TScrollingWinControl::Dispatch(Message);
      // The FActive test keeps a document that a hold has brought forward from being drawn active
      // before it is activated.
      if (TCustomForm* Child = FClient ? FClient->Active() : nullptr;
          Child && Child->FActive && Child->HandleAllocated())
        SendMessage(Child->Handle(), WM_NCACTIVATE, Message.WParam, 0);
      return;
    case WM_CLOSE: Close(); return;
    case CM_DIALOGKEY: HandleDialogKey(Message); return;
    // The object is gone after this, so nothing here may touch it before the return.
    case CM_RELEASE: TObject::Free(this); return;
    case WM_SIZE:
      DefaultHandler(Message);
      // A hidden window (one being made) keeps the state it is to be shown in.
      if (FHandle && IsWindowVisible(FHandle)) {
        if (Message.WParam == SIZE_MINIMIZED)
          FWindowState = wsMinimized;
        else if (Message.WParam == SIZE_MAXIMIZED)
          FWindowState = wsMaximized;
        else if (Message.WParam == SIZE_RESTORED)
          FWindowState = wsNormal;
      }
      return;
    default: TScrollingWinControl::Dispatch(Message);
  }
}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// ---------------------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  FColor = clInfoBk;
  FBrush->SetColor(FColor);
  FFont->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned, not added, so that nothing of the inherited styles remains. WS_EX_NOACTIVATE and
  // WS_EX_TOPMOST let the hint lie above other windows without taking the focus from the one being
  // typed in.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WndParent = nullptr;
}

// Measures the text with the hint's font, wrapped at MaxWidth; the result starts at 0, 0 and the
// caller places it. The 6 and 4 extra pixels leave room for the border and for the inset Paint
// uses: a text of 80 by 13 gives 86 by 17.
TRect THintWindow::CalcHintRect(int32_t MaxWidth, const std::string& AHint) {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  RECT R{0, 0, MaxWidth, 0};
  DrawText(DC, AHint.c_str(), static_cast<int>(AHint.size()), &R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  R.right += 6;
  R.bottom += 4;
  return R;
}

void THintWindow::ActivateHint(const TRect& R, const std::string& AHint) {
  FText = AHint;
  HandleNeeded();
  SetWindowText(FHandle, AHint.c_str());
  SetWindowPos(FHandle, HWND_TOPMOST, R.left, R.top, RectWidth(R), RectHeight(R), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Set directly because SetWindowPos has already shown the window. UpdateBounds then takes the
  // new place into the control's own fields.
  FVisible = true;
  UpdateBounds();
  Invalidate();
}

// A click or a key closes a hint, a mouse move does not. ProcessMessage also asks this when no
// hint shows, which stops one that is still waiting for its timer.
bool THintWindow::ClosesHint(const MSG& Msg) {
  switch (Msg.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return true;
    default: return false;
  }
}

// Destroys the window but keeps the object; ActivateHint makes the window again.
void THintWindow::ReleaseHandle() {
  FVisible = false;
  DestroyHandle();
}

void THintWindow::Paint() {
  TRect R = GetClientRect();
  R.left += 2;
  R.top += 1;
  FCanvas->GetBrush()->SetStyle(bsClear);
  FCanvas->GetFont()->Assign(FFont.get());
  HDC DC = FCanvas->GetHandle();
  FCanvas->TextRect(R, R.left, R.top, "");  // selects font and brush
  SetBkMode(DC, TRANSPARENT);
  // Uses the same wrapping flags as CalcHintRect, so the lines break where they did when the text
  // was measured.
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &R, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  // Connects the library's lower layers to the application: exceptions from controls, wake-ups
  // from worker threads and the loading of images. The constructing thread becomes the main
  // thread, so it must be the one that runs the loop.
  klv::classlib::SetControlExceptionSink(&ApplicationExceptionSink);
  klv::classlib::SetWakeMainThread(&WakeLoop);
  klv::classlib::InstallResourceImageLoader();
  FMainThreadId = GetCurrentThreadId();
}

TApplication::~TApplication() {
  // Owned components go first, while the application's window and the global pointer are still
  // there for their handlers.
  DestroyComponents();
  if (FHandle && IsWindow(FHandle)) DeallocateHWnd(FHandle);
  if (Application == this) Application = nullptr;
}

HWND TApplication::GetHandle() {
  if (FHandle && !IsWindow(FHandle)) FHandle = nullptr;  // destroyed from outside
  // The window is made on first use, and again if it was destroyed meanwhile. It receives the hint
  // timer.
  if (!FHandle) FHandle = AllocateHWnd(MakeEvent(this, &TApplication::AppWndProc));
  return FHandle;
}

HWND TApplication::GetHandleIfAllocated() const { return FHandle; }

void TApplication::ActiveChanged(bool Active) {
  // The system sends WM_ACTIVATEAPP to several top-level windows at one switch. Comparing with the
  // last state makes OnActivate or OnDeactivate fire once.
  if (Active == FAppActive) return;
  FAppActive = Active;
  if (Active)
    OnActivate(this);
  else
    OnDeactivate(this);
}

bool TApplication::GetActive() const {
  HWND A = GetActiveWindow();
  return A && TWinControl::FindControl(A);
}

bool TApplication::HelpCommand(UINT Command, ULONG_PTR Data) { return OnHelp && OnHelp(Command, Data); }
bool TApplication::HelpContext(uint32_t Context) { return HelpCommand(HELP_CONTEXT, Context); }

std::string TApplication::GetTitle() const {
  if (!FTitle.empty()) return FTitle;
  char Path[4096];
  // readlink does not terminate the text, so its length N is used. A path such as /opt/demo/viewer
  // gives "viewer"; without a slash the position wraps to 0 and the whole text stays.
  const ssize_t N = readlink("/proc/self/exe", Path, sizeof(Path) - 1);
  if (N <= 0) return "Kelvora";
  std::string S(Path, static_cast<size_t>(N));
  S = S.substr(S.find_last_of('/') + 1);
  return S;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMainForm) FMainForm = nullptr;
  if (AComponent == FHintControl) FHintControl = nullptr;
  if (AComponent == FMouseControl) FMouseControl = nullptr;
  if (AComponent == FHintWindow) FHintWindow = nullptr;
}

void TApplication::AppWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      if (Message.WParam == kHintTimer) {
        // Kept before StopHintTimer resets it to 0. Kind 1 shows the hint, 2 hides it, and 3 hides
        // it and asks the control again for one. The timer has to be stopped because it would
        // otherwise fire repeatedly.
        const int Kind = FHintTimerKind;
        StopHintTimer();
        if (Kind == 1 || Kind == 3) {
          POINT P{};
          GetCursorPos(&P);
          if (Kind == 3) HideHint();
          ActivateHint(P);
        } else {
          HideHint();
        }
      }
      return;
    case kWakeMessage: klv::classlib::CheckSynchronize(0); return;
    default: Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
  }
}

// Takes at most one message and returns whether there was one; false sends HandleMessage to Idle.
// Work queued by other threads is run first, so it gets its turn even while messages keep coming.
bool TApplication::ProcessMessage(MSG& Msg) {
  klv::classlib::CheckSynchronize(0);
  if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    // The quit message is used up here, so the flag is what tells Run and a modal loop to end.
    FTerminate = true;
    return true;
  }
  bool Handled = false;
  try {
    OnMessage(Msg, Handled);
  } catch (...) {
    HandleException(this);
    // A message whose handler failed counts as handled and is not dispatched.
    Handled = true;
  }
  if (Handled) return true;
  switch (Msg.message) {
    case WM_MOUSEMOVE:
      if (TWinControl* W = TWinControl::FindControl(Msg.hwnd)) {
        TPoint P{GET_X_LPARAM(Msg.lParam), static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(Msg.lParam)))};
        TControl* C = W->ControlAtPos(P, true);
        TMessage M{Msg.message, Msg.wParam, Msg.lParam, 0};
        // Runs before the dispatch, with the innermost control at that point, or the window's own
        // control when none lies there.
        HintMouseMessage(C ? C : W, M);
      }
      break;
    default: {
      // A hint that shows decides itself which messages close it.
      const bool Shown = FHintWindow && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->GetHandle());
      if (Shown ? FHintWindow->IsHintMsg(Msg) : THintWindow::ClosesHint(Msg)) CancelHint();
      break;
    }
  }
  // A thread message has no window for DispatchMessage to deliver it to, so it is answered here.
  if (Msg.hwnd == nullptr && Msg.message == kWakeMessage) {
    klv::classlib::CheckSynchronize(0);
    return true;
  }
  TranslateMessage(&Msg);
  DispatchMessage(&Msg);
  // Done after the dispatch, because the handlers that just ran may have changed the hint of the
  // control under the mouse.
  FollowMouseHint();
  return true;
}

void TApplication::HandleMessage() {
  MSG Msg{};
  if (!ProcessMessage(Msg)) Idle(Msg);
}

// Empties the queue without idling, so it returns during long work. A quit message taken here is
// kept in FTerminate, where the outer loop finds it.
void TApplication::ProcessMessages() {
  MSG Msg{};
  while (ProcessMessage(Msg)) {}
}

void TApplication::Idle(const MSG&) {
  bool Done = true;
  try {
    OnIdle(this, Done);
  } catch (...) {
    HandleException(this);
  }
  // Work that was run may have left more to do, so the loop comes round again without waiting. A
  // handler gets the same effect by setting Done to false.
  if (klv::classlib::CheckSynchronize(0)) Done = false;
  UpdateActions();
  // Once FTerminate is set the quit message is already gone from the queue, and waiting for
  // another could last forever.
  if (Done && !FTerminate) WaitMessage();
}

void TApplication::UpdateActions() {
  // The lists of visible forms, and lists that belong to no form.
  const std::vector<TActionList*> Lists = TActionList::All();
  for (TActionList* L : Lists) {
    const auto& Live = TActionList::All();
    // An update handler may free lists. The loop walks a copy, and a pointer is looked up in the
    // current set before it is used.
    if (std::find(Live.begin(), Live.end(), L) == Live.end()) continue;
    auto* Form = dynamic_cast<TCustomForm*>(L->GetOwner());
    if (Form && !Form->GetVisible()) continue;
    try {
      L->UpdateActions();
    } catch (...) {
      HandleException(L);
    }
  }
}

// Shows the main form unless told not to and handles messages until FTerminate is set. An
// exception is reported and the loop goes on.
void TApplication::Run() {
  FRunning = true;
  if (FMainForm && FShowMainForm) FMainForm->Show();
  while (!FTerminate) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
  }
  FRunning = false;
}

// Just posts the quit message: the caller's code still runs on, and FTerminate changes when
// ProcessMessage takes the message.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) {
  std::exception_ptr P = std::current_exception();
  if (!P) return;
  try {
    // Thrown again to sort it by type. EAbort has an empty branch, so it ends an operation without
    // a message. Other C++ exceptions are wrapped, so OnException is given an Exception whatever
    // was thrown; the wrapper lasts just for the call.
    std::rethrow_exception(P);
  } catch (EAbort&) {
  } catch (Exception& E) {
    if (OnException)
      OnException(Sender, &E);
    else
      ShowException(&E);
  } catch (std::exception& E) {
    Exception Wrapped(E.what());
    if (OnException)
      OnException(Sender, &Wrapped);
    else
      ShowException(&Wrapped);
  } catch (...) {
    Exception Wrapped("Unknown exception");
    if (OnException)
      OnException(Sender, &Wrapped);
    else
      ShowException(&Wrapped);
  }
}

void TApplication::ShowException(const Exception* E) {
  if (!E) return;
  MessageBox(E->Message(), GetTitle(), MB_OK | MB_ICONSTOP);
}

int32_t TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  // The active window owns the box, so it lies above the window the user is working in; the main
  // form steps in when there is none.
  HWND Owner = GetActiveWindow();
  if (!Owner && FMainForm && FMainForm->HandleAllocated()) Owner = FMainForm->Handle();
  return ::MessageBox(Owner, Text.c_str(), Caption.c_str(), Flags);
}

namespace {
// The first control (depth first, in z order) that takes the action.
bool ExecuteOnControls(TWinControl* Parent, TBasicAction* Action) {
  for (int32_t I = 0; I < Parent->GetControlCount(); ++I) {
    TControl* C = Parent->GetControl(I);
    // A control is asked before its own children, and the first taker ends the whole search.
    if (C->ExecuteAction(Action)) return true;
    if (auto* W = dynamic_cast<TWinControl*>(C); W && ExecuteOnControls(W, Action)) return true;
  }
  return false;
}
}  // namespace

void TApplication::SetHint(const std::string& Value) {
  // The same text again is ignored, so OnHint and the controls that show hints hear just of
  // changes.
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) {
    OnHint(this);
    return;
  }
  // Without a handler the hint goes to whatever control shows hints, the active form's
  // first, then the other forms'.
  THintAction Action(nullptr);
  Action.SetHint(Value);
  TCustomForm* Active = Screen ? Screen->GetActiveForm() : nullptr;
  if (Active && ExecuteOnControls(Active, &Action)) return;
  for (int32_t I = 0; Screen && I < Screen->GetFormCount(); ++I)
    if (TCustomForm* F = Screen->GetForms(I); F != Active && ExecuteOnControls(F, &Action)) return;
}

void TApplication::SetShowHint(bool Value) {
  FShowHint = Value;
  if (!Value) CancelHint();
}

void TApplication::StartHintTimer(int32_t Ms, int Kind) {
  // One timer serves the three kinds, so starting it replaces what was pending. A pause of zero or
  // less becomes 1 millisecond.
  StopHintTimer();
  FHintTimerKind = Kind;
  SetTimer(GetHandle(), kHintTimer, static_cast<UINT>(std::max(Ms, 1)), nullptr);
}

void TApplication::StopHintTimer() {
  if (FHintTimerKind && FHandle) KillTimer(FHandle, kHintTimer);
  // Kind 0 stands for no timer running, which also spares a needless KillTimer on the next call.
  FHintTimerKind = 0;
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  if (Control == FMouseControl) {
    // Within the same control: a hint whose cursor rectangle the mouse left is asked for
    // again.
    if (FHintActive && Control) {
      POINT P{};
      GetCursorPos(&P);
      const TRect& R = FHintCursorRect;
      // The right and bottom edges lie outside, as usual for rectangles: with right at 100, x = 99
      // is still inside.
      if (P.x < R.left || P.x >= R.right || P.y < R.top || P.y >= R.bottom) {
        HideHint();
        StartHintTimer(FHintShortPause, 1);
      }
    }
    return;
  }
  FMouseControl = Control;
  if (Control) Control->FreeNotification(this);
  FMouseHint = Control ? GetLongHint(Control->GetHint()) : std::string();
  SetHint(FMouseHint);
  // A control that shows hints is asked even without a hint text of its own: it may supply
  // one for the place under the mouse (a tree's node hints).
  const bool HasHint = Control && FShowHint && Control->GetShowHint();
  // While a hint shows, the next control's comes after the short pause. The control may change the
  // time through the pointer, and it is asked before HideHint clears FHintActive, so it learns
  // which case applies.
  int32_t Pause = FHintActive ? FHintShortPause : FHintPause;
  if (Control) Control->Perform(CM_HINTSHOWPAUSE, FHintActive, reinterpret_cast<LPARAM>(&Pause));
  if (FHintActive) HideHint();
  if (HasHint)
    StartHintTimer(Pause, 1);
  else
    StopHintTimer();
  (void)Message;
}

void TApplication::FollowMouseHint() {
  // Only a change is passed on: a hint set another way (a menu's entry chosen by the keys)
  // stays until the control under the mouse has a new one, or goes.
  std::string Hint = FMouseControl ? GetLongHint(FMouseControl->GetHint()) : std::string();
  if (Hint == FMouseHint) return;
  FMouseHint = std::move(Hint);
  SetHint(FMouseHint);
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
  TControl* C = FMouseControl;
  if (!C || !FShowHint || !C->GetShowHint()) return;
  THintInfo Info;
  Info.HintControl = C;
  Info.HintWindowClass = FHintWindowClass ? FHintWindowClass : THintWindow::StaticClass();
  // The hint starts 20 pixels below the mouse position so that the cursor does not cover it. The
  // control may change this and the other fields while it handles CM_HINTSHOW.
  Info.HintPos = TPoint{CursorPos.x, CursorPos.y + 20};
  Info.HintMaxWidth = Screen ? Screen->GetWidth() : 640;
  Info.HintColor = FHintColor;
  Info.CursorRect = C->GetClientRect();
  Info.CursorPos = C->ScreenToClient(CursorPos);
  Info.HideTimeout = FHintHidePause;
  Info.HintStr = GetShortHint(C->GetHint());
  // A result other than 0 refuses the hint. The text is tested after the call because the control
  // may have supplied or emptied it.
  if (C->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)) != 0 || Info.HintStr.empty()) return;
  // The window of the class the control asked for.
  if (FHintWindow && FHintWindow->ClassType() != Info.HintWindowClass) {
    THintWindow* Old = FHintWindow;
    // Forgotten before it is freed, so nothing that runs meanwhile reaches the old window through
    // the application.
    FHintWindow = nullptr;
    TObject::Free(Old);
  }
  if (!FHintWindow) {
    TComponent* W = Info.HintWindowClass->CreateComponent(this);
    FHintWindow = dynamic_cast<THintWindow*>(W);
    // The class the control asked for may turn out to be no hint window; the object is then freed
    // and no hint is shown.
    if (!FHintWindow) {
      TObject::Free(W);
      return;
    }
  }
  FHintWindow->SetColor(Info.HintColor);
  // The width is capped at 300 pixels: a screen width of 1920 gives 300, a control's own limit of
  // 200 stays 200.
  TRect R = FHintWindow->CalcHintRectData(std::min<int32_t>(Info.HintMaxWidth, 300), Info.HintStr, Info.HintData);
  // The rectangle's origin places the window relative to the hint position (a tooltip's
  // frame lies one pixel outside the text it repeats).
  R = Bounds(Info.HintPos.x + R.left, Info.HintPos.y + R.top, RectWidth(R), RectHeight(R));
  FHintWindow->ActivateHintData(R, Info.HintStr, Info.HintData);
  FHintControl = C;
  C->FreeNotification(this);
  FHintActive = true;
  // The rectangle is in the control's coordinates, but HintMouseMessage compares it with the
  // cursor's place on the screen, so it is converted once here.
  const TPoint TopLeft = C->ClientToScreen(TPoint{Info.CursorRect.left, Info.CursorRect.top});
  FHintCursorRect = Bounds(TopLeft.x, TopLeft.y, RectWidth(Info.CursorRect), RectHeight(Info.CursorRect));
  // Asking again goes before hiding, since there is just one timer. With neither time set, the
  // hint stays until the mouse or a closing message ends it.
  if (Info.ReshowTimeout > 0)
    StartHintTimer(Info.ReshowTimeout, 3);
  else if (Info.HideTimeout > 0)
    StartHintTimer(Info.HideTimeout, 2);
}

// Removes the window and keeps the object for the next hint. A pending timer is left alone, which
// is why CancelHint stops it first.
void TApplication::HideHint() {
  if (FHintWindow && FHintWindow->HandleAllocated()) FHintWindow->ReleaseHandle();
  FHintActive = false;
  FHintControl = nullptr;
}

void TApplication::CancelHint() {
  StopHintTimer();
  HideHint();
}

// ---------------------------------------------------------------------------------------
// TScreen and TMouse

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TFont* TScreen::GetHintFont() const {
  // Made on first use and owned by the screen; callers must not free the font. The menu font below
  // works the same way.
  if (!FHintFont) {
    FHintFont = std::make_unique<TFont>();
    FHintFont->SetColor(clInfoText);
  }
  return FHintFont.get();
}

TFont* TScreen::GetMenuFont() const {
  if (!FMenuFont) {
    FMenuFont = std::make_unique<TFont>();
    FMenuFont->SetColor(clMenuText);
  }
  return FMenuFont.get();
}

HCURSOR TScreen::GetCursors(TCursor Index) const {
  // Cursors set by the program come first, so an entry can replace a standard one with the same
  // number.
  for (const auto& [Id, Handle] : FCursorTable)
    if (Id == Index) return Handle;
  return CursorHandle(Index);
}

void TScreen::SetCursors(TCursor Index, HCURSOR Value) {
  // A null handle removes the entry, and GetCursors falls back to the standard cursor. The table
  // does not destroy the handles it held.
  if (!Value) {
    std::erase_if(FCursorTable, [Index](const auto& E) { return E.first == Index; });
    return;
  }
  for (auto& Entry : FCursorTable)
    if (Entry.first == Index) {
      Entry.second = Value;
      return;
    }
  FCursorTable.emplace_back(Index, Value);
}
TScreen::~TScreen() {
  if (Screen == this) Screen = nullptr;
}

void TScreen::AddForm(TCustomForm* Form) {
  if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
  // Taken out of the list first, so an OnActiveFormChange handler raised by the next step no
  // longer finds the form there.
  std::erase(FForms, Form);
  if (FActiveForm == Form) SetActiveForm(nullptr);
  if (FActiveControl && (FActiveControl == Form || Form->ContainsControl(FActiveControl))) FActiveControl = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* Form) {
  if (FActiveForm == Form) return;
  FActiveForm = Form;
  if (Form) Form->FreeNotification(this);
  // The active form leads the list of forms.
  if (Form) {
    // The list is reordered on activation: index 0 is the active form and the others follow by how
    // recently they were active. An index is therefore not valid across a change of form.
    std::erase(FForms, Form);
    FForms.insert(FForms.begin(), Form);
  }
  OnActiveFormChange(this);
}

void TScreen::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FActiveControl) FActiveControl = nullptr;
  if (AComponent == FActiveForm) FActiveForm = nullptr;
}

void TScreen::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  FActiveControl = Control;
  if (Control) Control->FreeNotification(this);
  OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor Value) {
  // The default cursor is shown as the arrow, while FCursor keeps the value that was set.
  FCursor = Value;
  ::SetCursor(GetCursors(Value == crDefault ? crArrow : Value));
}

static int CALLBACK_AddFont(const LOGFONTA* Lf, const TEXTMETRICA*, DWORD, LPARAM Param) {
  auto* List = reinterpret_cast<TStrings*>(Param);
  // With DEFAULT_CHARSET the system reports a family once per character set, so a name already
  // listed is skipped. Returning 1 keeps the enumeration going.
  if (List->IndexOf(Lf->lfFaceName) < 0) List->Add(Lf->lfFaceName);
  return 1;
}

TStrings* TScreen::GetFonts() {
  // Read once and kept, so fonts installed later do not appear. The member is set at the end, when
  // the list is complete and sorted.
  if (!FFonts) {
    auto List = std::make_unique<TStringList>();
    HDC DC = GetDC(nullptr);
    LOGFONTA Lf{};
    Lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesEx(DC, &Lf, &CALLBACK_AddFont, reinterpret_cast<LPARAM>(List.get()), 0);
    ReleaseDC(nullptr, DC);
    List->Sort();
    FFonts = std::move(List);
  }
  return FFonts.get();
}

int32_t TScreen::GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int32_t TScreen::GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::GetWorkAreaRect() const {
  RECT R{};
  // When the system cannot tell the work area, the whole screen stands in for it.
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0)) R = Rect(0, 0, GetWidth(), GetHeight());
  return R;
}

int32_t TScreen::GetPixelsPerInch() const {
  HDC DC = GetDC(nullptr);
  const int32_t N = GetDeviceCaps(DC, LOGPIXELSY);
  ReleaseDC(nullptr, DC);
  return N;
}

TPoint TMouse::GetCursorPos() const {
  POINT P{};
  ::GetCursorPos(&P);
  return P;
}
void TMouse::SetCursorPos(const TPoint& Value) { ::SetCursorPos(Value.x, Value.y); }
HWND TMouse::GetCapture() const { return ::GetCapture(); }
void TMouse::SetCapture(HWND Value) {
  if (Value)
    ::SetCapture(Value);
  else
    ::ReleaseCapture();
}
int32_t TMouse::GetWheelScrollLines() const {
  // Three lines is the value if the system call fails. The system's "one page at a time" setting,
  // the largest unsigned number, comes out as -1.
  UINT N = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &N, 0);
  return static_cast<int32_t>(N);
}

TCustomForm* FindFormByName(std::string_view Name) {
  // An empty name is refused because it would match the first form without a name. The search
  // ignores case and starts with the active form, which leads the list.
  if (Name.empty() || !Screen) return nullptr;
  for (int32_t I = 0; I < Screen->GetFormCount(); ++I) {
    TCustomForm* F = Screen->GetForms(I);
    if (SameText(F->GetName(), std::string(Name))) return F;
  }
  return nullptr;
}
