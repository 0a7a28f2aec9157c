// Items, buttons and the action link of an item.
#include "bars/kdBarItems.h"

KLV_CLASS_IMPL(TkdBarItem)
KLV_CLASS_IMPL(TkdBarButton)
