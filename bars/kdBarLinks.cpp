// Item links and their collections.
#include "bars/kdBarLinks.h"

KLV_CLASS_IMPL(TkdBarItemLink)
KLV_CLASS_IMPL(TkdBarItemLinks)
