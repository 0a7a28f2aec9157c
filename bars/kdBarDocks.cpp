// Dock sites, rows and columns.
#include "bars/kdBarDocks.h"

#include "bars/kdBarManager.h"
#include "bars/kdBarToolbars.h"
#include "classlib/Forms.h"

KLV_CLASS_IMPL(TkdDockCol)
KLV_CLASS_IMPL(TkdDockRow)
KLV_CLASS_IMPL(TkdDockControl)
KLV_CLASS_IMPL(TkdBarDockControl)

TkdDockControl::TkdDockControl(TComponent* AOwner) : TCustomControl(AOwner) {}

TkdDockControl::~TkdDockControl() {
  if (FBarManager) FBarManager->RemoveDockControl(this);
}

TkdDockControl* TkdDockControl::CreateBuiltIn(TkdBars* ABars, TkdBarDockingStyle AStyle) {
  TkdBarManager* Manager = ABars->GetBarManager();
  auto* Dock = new TkdDockControl(nullptr);
  Dock->FBuiltIn = true;
  Dock->FDockingStyle = AStyle;
  Dock->FBarManager = Manager;
  if (TCustomForm* Form = Manager->GetOwnerForm()) Dock->SetParent(Form);
  Manager->AddDockControl(Dock);
  return Dock;
}

TkdBarDockControl::TkdBarDockControl(TComponent* AOwner) : TkdDockControl(AOwner) {}

TkdBarDockControl::~TkdBarDockControl() = default;
