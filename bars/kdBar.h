// The command bars: one header for the whole unit.
#pragma once

#include "bars/kdBarTypes.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarWindows.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarEditItems.h"
#include "bars/kdBarDropDownList.h"
