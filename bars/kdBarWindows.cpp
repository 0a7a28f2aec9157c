// Bar windows: the window base and the toolbar window.
#include "bars/kdBarWindows.h"

#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"

KLV_CLASS_IMPL(TCustomkdBarControl)
KLV_CLASS_IMPL(TkdBarControl)

TCustomkdBarControl::TCustomkdBarControl(TComponent* AOwner) : TCustomControl(AOwner) { AddBarControl(this); }

TCustomkdBarControl::~TCustomkdBarControl() { RemoveBarControl(this); }

TkdBarManager* TCustomkdBarControl::GetBarManager() const {
  return FItemLinks ? FItemLinks->GetBarManager() : nullptr;
}

TkdBarControl::TkdBarControl(TComponent* AOwner) : TCustomkdBarControl(AOwner) {}

TkdBarControl::~TkdBarControl() = default;
