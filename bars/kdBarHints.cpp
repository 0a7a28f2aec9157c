// The command bars' hint window and the managers' hint timing.
#include "bars/kdBarHints.h"

#include <algorithm>

#include "bars/kdBarItems.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "lookandfeel/kcControls.h"
#include "platform/win32.h"

// Shows one tooltip-like window for the command bars and times it with thread timers. A manager's
// UpdateHint either shows the text at once through DisplayHint or starts a delay whose callback
// calls DisplayHint; that in turn fills and places the window through ActivateHint and starts the
// hide delay. The window, timers and current manager sit in one unlocked state record, so
// everything here must run on the thread that owns the forms. CreateBarHintWindow must come before
// a hint can appear, and FreeBarHintWindow stops the timers before it drops the window.
KLV_CLASS_IMPL(TkdBarHintWindow)

namespace {

// The hint's state, for the one thread that owns the forms.
struct THintState {
  TkdBarHintWindow* Window = nullptr;
  TkdBarManager* Manager = nullptr;  // the manager that shows (or is about to show) the hint
  // Holds the last request that UpdateHint accepted; while it is false, further hide requests
  // return early.
  bool HintMode = false;
  std::string ExplicitText;
  bool Shown = false;
  // One field serves both the show and the hide delay, since the two never run together. Zero
  // means no timer is pending.
  UINT_PTR ShowHideTimer = 0;
  UINT_PTR ReshowTimer = 0;
  // True from the moment the selection leaves the items until the reshow timer ends; a new item
  // then gets its hint without the show delay.
  bool QuickReshow = false;
};

THintState& Hint() {
  static THintState S;
  return S;
}

void StopShowHideTimer() {
  THintState& S = Hint();
  if (S.ShowHideTimer) KillTimer(nullptr, S.ShowHideTimer);
  S.ShowHideTimer = 0;
}

void StopReshowTimer() {
  THintState& S = Hint();
  if (S.ReshowTimer) KillTimer(nullptr, S.ReshowTimer);
  S.ReshowTimer = 0;
  S.QuickReshow = false;
}

void HintShowTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // Windows timers repeat, so the timer is killed first to make it fire once. This must precede
  // DisplayHint, which stores the hide timer in the same field.
  StopShowHideTimer();
  THintState& S = Hint();
  if (S.Manager && !S.Manager->IsDestroying()) S.Manager->DisplayHint();
}

void HintHideTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  StopShowHideTimer();
  THintState& S = Hint();
  if (S.Manager && !S.Manager->IsDestroying()) S.Manager->UpdateHint(false);
}

void HintReshowTimerProc(HWND, UINT, UINT_PTR, DWORD) { StopReshowTimer(); }

// The manager's selected view, when its window is not busy with a modal state of its own.
TkdBarItemControl* HintedView(const TkdBarManager* Manager) {
  TkdBarItemControl* View = Manager->GetSelectedItem();
  if (!View || !View->Parent() || !IsLiveBarControl(View->Parent())) return nullptr;
  return View;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBarHintWindow

TkdBarHintWindow::TkdBarHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  SetParentColor(false);
  SetColor(clInfoBk);
  GetCanvas()->GetBrush()->SetStyle(bsClear);
}

void TkdBarHintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Disabled: the hint never takes input, and the platform shows it as a tooltip.
  Params.Style = WS_POPUP | WS_DISABLED;
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.WndParent = nullptr;
}

void TkdBarHintWindow::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_NCHITTEST) {
    // Mouse hit-testing passes through to the bar beneath, so the hint does not cover the item it
    // describes.
    Message.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(Message);
}

bool TkdBarHintWindow::IsShowing() const { return FHandle && IsWindowVisible(FHandle); }

void TkdBarHintWindow::ActivateHint(POINT P, const std::string& Text, TkdBarManager* Manager) {
  FText = Text;
  TFont* F = GetCanvas()->GetFont();
  if (Manager && Manager->GetUseSystemFont()) {
    NONCLIENTMETRICSA NCM{};
    NCM.cbSize = sizeof(NCM);
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(NCM), &NCM, 0))
      F->SetHandle(CreateFontIndirectA(&NCM.lfStatusFont));
    else
      F->SetSize(8);
  } else if (Manager && Manager->GetFont()) {
    F->Assign(Manager->GetFont());
  }
  F->SetColor(Screen ? Screen->GetHintFont()->GetColor() : clInfoText);
  SetColor(Application ? Application->GetHintColor() : clInfoBk);

  const TRect Work = MonitorWorkAreaAt(TPoint{P.x, P.y});
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, F->GetHandle());
  RECT R{0, 0, Work.right - Work.left, 0};
  // With DT_CALCRECT nothing is drawn; R shrinks to the wrapped text. The flags that affect layout
  // must match those in Paint, or the text would break differently from its measure.
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // Leaves three pixels on each side: a text of 100 by 13 gives a window of 106 by 19.
  const int32_t W = R.right - R.left + 6, H = R.bottom - R.top + 6;
  int32_t X = P.x, Y = P.y;
  if (X + W > Work.right) X = Work.right - W;
  // Flips the hint above the cursor. With the cursor at 1000, P.y is 1020; a height of 19 and a
  // work area ending at 1030 give 1020 - 19 - 20 = 981, so the hint ends at 1000.
  if (Y + H > Work.bottom) Y = P.y - H - kBarHintCursorGap;
  // Clamped last, so a hint larger than the work area keeps its top left corner in view.
  X = std::max<int32_t>(X, Work.left);
  Y = std::max<int32_t>(Y, Work.top);
  HandleNeeded();
  SetWindowPos(FHandle, HWND_TOPMOST, X, Y, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FVisible = true;
  UpdateBounds();
  Invalidate();
}

void TkdBarHintWindow::HideHint() {
  if (FHandle) ShowWindow(FHandle, SW_HIDE);
  FVisible = false;
}

void TkdBarHintWindow::Paint() {
  RECT R = GetClientRect();
  HDC DC = GetCanvas()->GetHandle();
  FillRect(DC, &R, GetBrush()->GetHandle());
  DrawEdge(DC, &R, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(&R, -1, -1);
  // After the deflation by one, the text starts at 3,3, matching the margin that ActivateHint
  // added.
  OffsetRect(&R, 2, 2);
  HGDIOBJ Old = SelectObject(DC, GetCanvas()->GetFont()->GetHandle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(GetCanvas()->GetFont()->GetColor()));
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &R, DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK);
  SelectObject(DC, Old);
}

// ---------------------------------------------------------------------------------------
// The shared window

TkdBarHintWindow* BarHintWindow() { return Hint().Window; }

void CreateBarHintWindow() {
  if (!Hint().Window) Hint().Window = new TkdBarHintWindow(nullptr);
}

void FreeBarHintWindow() {
  THintState& S = Hint();
  StopShowHideTimer();
  StopReshowTimer();
  TkdBarHintWindow* W = S.Window;
  // The state is cleared before the window is freed, so BarHintWindow returns null during the
  // destruction.
  S = THintState{};
  if (W) TObject::Free(W);
}

bool BarHintVisible() { return Hint().Window && Hint().Window->IsShowing(); }

void ForgetBarHintManager(TkdBarManager* Manager) {
  THintState& S = Hint();
  // A hint that belongs to another manager is left alone.
  if (S.Manager != Manager) return;
  StopShowHideTimer();
  if (S.Window) S.Window->HideHint();
  StopReshowTimer();
  S.Manager = nullptr;
  S.HintMode = S.Shown = false;
}

// ---------------------------------------------------------------------------------------
// The managers' entries

void TkdBarManager::UpdateHint(bool Show, const std::string& Text) {
  THintState& S = Hint();
  if (IsCustomizingOrDesigning() || !GetShowHint() || (!Show && !S.HintMode)) return;
  S.HintMode = Show;
  S.ExplicitText = Text;
  S.Shown = false;
  StopShowHideTimer();
  if (Show && (HintedView(this) || !Text.empty())) {
    if (BarHintVisible() || S.QuickReshow) {
      DisplayHint();
    } else {
      // The timer callback carries no context, so the manager to call is recorded here.
      S.Manager = this;
      S.ShowHideTimer = SetTimer(nullptr, 0, kBarHintShowDelay, HintShowTimerProc);
    }
    return;
  }
  if (BarHintVisible()) S.Window->HideHint();
  // A show request with nothing to show means that the selection left the items, which opens the
  // quick reshow period. A plain hide does not.
  if (Show) {
    StopReshowTimer();
    S.QuickReshow = true;
    S.ReshowTimer = SetTimer(nullptr, 0, kBarHintReshowPeriod, HintReshowTimerProc);
  }
}

void TkdBarManager::DisplayHint() {
  THintState& S = Hint();
  TkdBarItemControl* View = HintedView(this);
  const bool Explicit = !S.ExplicitText.empty();
  if (!S.Window || (!View && !Explicit)) return;
  POINT Cursor{};
  GetCursorPos(&Cursor);
  std::string Text;
  if (Explicit) {
    Text = S.ExplicitText;
  } else {
    // The hint belongs to the view under the cursor only.
    TCustomkdBarControl* W = View->Parent();
    POINT Client = Cursor;
    if (!W->HandleAllocated()) return;
    ScreenToClient(W->GetHandle(), &Client);
    if (W->ItemControlAtPos(Client) != View) return;
    Text = GetShortHint(View->GetHint());
  }
  // View may be null for an explicit text, so Explicit is tested before View is used, here and
  // below.
  if (Text.empty() || (!Explicit && !View->GetEnabled() && !ShowHintForDisabledItems)) {
    UpdateHint(false);
    return;
  }
  if (!Explicit && GetShowShortCutInHint() && View->GetShortCut()) {
    const std::string Cut = ShortCutToText(View->GetShortCut());
    // For example, "Save" with Ctrl+S becomes "Save (Ctrl+S)".
    if (!Cut.empty()) Text += " (" + Cut + ")";
  }
  S.Window->ActivateHint(POINT{Cursor.x, Cursor.y + kBarHintCursorGap}, Text, this);
  S.Shown = true;
  S.Manager = this;
  // Ends a pending show or an earlier hide delay, so each displayed hint gets its full time.
  StopShowHideTimer();
  S.ShowHideTimer = SetTimer(nullptr, 0, kBarHintHideDelay, HintHideTimerProc);
}
