// Toolbars and the bars collection.
#include "bars/kdBarToolbars.h"

KLV_CLASS_IMPL(TkdBar)
KLV_CLASS_IMPL(TkdBars)
