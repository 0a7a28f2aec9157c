// Item views and the button view.
#include "bars/kdBarViews.h"

#include "bars/kdBarLinks.h"

KLV_CLASS_IMPL(TkdBarItemControl)
KLV_CLASS_IMPL(TkdBarButtonControl)

const TkdBarItemControlClassOps* ItemControlClassOps(TClass AClass) {
  return dynamic_cast<const TkdBarItemControlClassOps*>(AClass);
}

TkdBarItemControl::TkdBarItemControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink)
    : FParent(AParent), FItemLink(AItemLink) {}

TkdBarItemControl::~TkdBarItemControl() = default;

TkdBarItem* TkdBarItemControl::Item() const { return FItemLink ? FItemLink->GetItem() : nullptr; }

TkdBarButtonControl::TkdBarButtonControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink)
    : TkdBarItemControl(AParent, AItemLink) {}
