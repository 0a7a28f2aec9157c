// Control docking: a control docks into a windowed control whose DockSite is on, by a dock
// drag (DragKind dkDock) or by ManualDock, and floats in a window of its own when it is
// docked nowhere. The site hears of a client leaving and of its text and visibility.
#include <algorithm>
#include <utility>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"

KLV_CLASS_IMPL(TDragDockObject)

namespace {

// The window a floating control lives in: it holds the control over its whole client area
// and goes when the control leaves it.
class TDockFloatForm : public TForm {
 public:
  explicit TDockFloatForm(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsSizeToolWin);
    SetDockSite(true);
  }

 protected:
  void DoAddDockClient(TControl* Client, const TRect& ARect) override {
    Client->SetParent(this);
    Client->SetAlign(alClient);
    Client->SetVisible(true);
  }
  void DoRemoveDockClient(TControl* Client) override {
    if (FDockClients.empty() && !ComponentState().Contains(csDestroying)) ReleaseForm();
  }
};

TRect WindowRectOf(TWinControl* W) {
  RECT R{0, 0, 0, 0};
  GetWindowRect(W->GetHandle(), &R);
  return TRect{R.left, R.top, R.right, R.bottom};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The client's side

void TControl::DoStartDock(TDragDockObject*& DragObject) {
  if (OnStartDock) OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int32_t X, int32_t Y) {
  if (OnEndDock) OnEndDock(this, Target, X, Y);
}

void TControl::NotifyHostDockSite(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!FHostDockSite || ComponentState().Contains(csDestroying)) return;
  TDockNotifyRec Rec{Msg, WParam, LParam};
  FHostDockSite->Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&Rec));
}

TWinControl* TControl::FindDockSite(const TPoint& Pos) {
  for (TControl* C = FindDragTarget(Pos); C; C = C->GetParent()) {
    auto* W = dynamic_cast<TWinControl*>(C);
    if (!W || !W->GetDockSite()) continue;
    // Never into itself or a control inside it.
    bool Inside = false;
    for (TControl* P = W; P && !Inside; P = P->GetParent()) Inside = P == this;
    if (Inside) continue;
    TRect Influence = WindowRectOf(W);
    bool CanDock = true;
    W->GetSiteInfo(this, Influence, Pos, CanDock);
    if (CanDock && Pos.x >= Influence.left && Pos.x < Influence.right && Pos.y >= Influence.top &&
        Pos.y < Influence.bottom)
      return W;
  }
  return nullptr;
}

bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
  TWinControl* Old = FHostDockSite;
  if (Old && Old == NewDockSite) return true;
  if (Old) {
    if (Old->Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(NewDockSite), reinterpret_cast<LPARAM>(this)) == 0)
      return false;
    std::erase(Old->FDockClients, this);
    FHostDockSite = nullptr;
  }
  // Docking that fails leaves the control where it was.
  TScopeExit Back([this, Old] {
    if (!Old || FHostDockSite) return;
    FHostDockSite = Old;
    Old->FDockClients.push_back(this);
  });
  TWinControl* Site = NewDockSite;
  // A floating window made for the control goes again when docking fails.
  TDockFloatForm* Float = nullptr;
  TScopeExit FreeFloat([&Float] {
    if (Float) TObject::Free(Float);
  });
  if (!Site) {
    // Floats at its place on the screen, in a window as big as the control.
    const TPoint At = GetParent() ? ClientToScreen(TPoint{0, 0}) : TPoint{GetLeft(), GetTop()};
    Float = new TDockFloatForm(Application);
    Float->SetBounds(At.x, At.y, GetWidth(), GetHeight());
    Float->SetClientSize(GetWidth(), GetHeight());
    Site = Float;
  }
  TDragDockObject Obj(this);
  Obj.DropOnControl = DropControl;
  Obj.DropAlign = ControlSide;
  Obj.Floating = !NewDockSite;
  Obj.DockRect = WindowRectOf(Site);
  const TPoint Mid{(Obj.DockRect.left + Obj.DockRect.right) / 2, (Obj.DockRect.top + Obj.DockRect.bottom) / 2};
  Site->Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&Obj), MAKELPARAM(Mid.x, Mid.y));
  Back.Dismiss();
  if (TDockFloatForm* Shown = std::exchange(Float, nullptr)) Shown->Show();
  if (Old) Old->DoRemoveDockClient(this);
  return true;
}

void TControl::FloatAt(const TPoint& Pos) {
  if (!ManualDock(nullptr)) return;
  if (TCustomForm* F = dynamic_cast<TCustomForm*>(FHostDockSite))
    F->SetBounds(Pos.x, Pos.y, F->GetWidth(), F->GetHeight());
}

// ---------------------------------------------------------------------------------------
// The site's side

void TWinControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

void TWinControl::DockOver(TDragDockObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Source->DockRect = WindowRectOf(this);
  if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, int32_t X, int32_t Y) {
  TControl* Client = Source->Control;
  const TPoint TopLeft = ScreenToClient(TPoint{Source->DockRect.left, Source->DockRect.top});
  const TRect R{TopLeft.x, TopLeft.y, TopLeft.x + Source->DockRect.right - Source->DockRect.left,
                TopLeft.y + Source->DockRect.bottom - Source->DockRect.top};
  DoAddDockClient(Client, R);
  Client->FHostDockSite = this;
  if (std::find(FDockClients.begin(), FDockClients.end(), Client) == FDockClients.end()) FDockClients.push_back(Client);
  if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  Client->SetParent(this);
  Client->SetBounds(ARect.left, ARect.top, ARect.right - ARect.left, ARect.bottom - ARect.top);
}

bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  bool Allow = true;
  if (OnUnDock) OnUnDock(this, Client, NewTarget, Allow);
  return Allow;
}

void TWinControl::DefaultDockClient(TMessage& Message) {
  auto* Obj = reinterpret_cast<TDragDockObject*>(Message.WParam);
  const TPoint P = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
  DockDrop(Obj, P.x, P.y);
  Message.Result = 1;
}

void TWinControl::DefaultUnDockClient(TMessage& Message) {
  Message.Result =
      DoUnDock(reinterpret_cast<TWinControl*>(Message.WParam), reinterpret_cast<TControl*>(Message.LParam)) ? 1 : 0;
}

void TWinControl::ForgetDockClients() {
  for (TControl* C : FDockClients)
    if (C->FHostDockSite == this) C->FHostDockSite = nullptr;
  FDockClients.clear();
}
