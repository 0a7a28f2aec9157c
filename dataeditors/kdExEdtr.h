// kdExEdtr: the extended data editors (dates, calculator, check box, image list,
// hyperlink, time, currency, graphic, blob and most-recently-used editors) and the free
// routines and shared resources they use. Every editor works in place (painted from view
// data by a container) and standalone. The classes live in topic headers included below;
// the calendar popup of the date editor is in kdGrDate.h.
//
// The shared resources (texts, glyph lists, the hand cursor, the check style controller)
// are made by the first kdExEdtrStart and freed by the matching last kdExEdtrEnd; a
// TkdExEdtrScope does both for a scope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Streams.h"
#include "classlib/Strings.h"
#include "dataeditors/kdCntner.h"
#include "dataeditors/kdEditor.h"

#include "dataeditors/kdExEdtr_Routines.h"
#include "dataeditors/kdExEdtr_Calc.h"
#include "dataeditors/kdExEdtr_Check.h"
#include "dataeditors/kdExEdtr_Image.h"
#include "dataeditors/kdExEdtr_Link.h"
#include "dataeditors/kdExEdtr_Graphic.h"
#include "dataeditors/kdExEdtr_Blob.h"
#include "dataeditors/kdExEdtr_MRU.h"
#include "dataeditors/kdExEdtr_Date.h"
