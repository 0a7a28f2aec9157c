// The mask column and the column editors.
#include "treelist/kdTLClms_Mask.h"

KLV_CLASS_IMPL(TkdInplaceTreeListTextEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListMaskEdit)
KLV_CLASS_IMPL(TkdTreeListMaskColumn)
