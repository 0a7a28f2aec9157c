// kdTL: the tree list: nodes, the control core, the banded control and TkdTreeList.
#pragma once

#include "treelist/kdTL_Control.h"
#include "treelist/kdTL_Core.h"
#include "treelist/kdTL_Nodes.h"
#include "treelist/kdTL_Types.h"
