// kdTLClms: the tree list's bands and columns, the mask column and the column editors.
#pragma once

#include "treelist/kdTLClms_Columns.h"
#include "treelist/kdTLClms_Mask.h"
