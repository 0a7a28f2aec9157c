// The bar manager and the process-wide services of the command bars.
#include "bars/kdBarManager.h"

KLV_CLASS_IMPL(TkdBarManager)
KLV_CLASS_IMPL(EkdBarManagerError)
