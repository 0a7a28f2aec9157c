// The image list box and the image combo box.
#include "dataeditors/dximctrl.h"

KLV_CLASS_IMPL(TkdCustomImageListBox)
KLV_CLASS_IMPL(TkdImageListBox)
KLV_CLASS_IMPL(TkdCustomImageComboBox)
KLV_CLASS_IMPL(TkdImageComboBox)

TkdCustomImageListBox::TkdCustomImageListBox(TComponent* AOwner) : TListBox(AOwner) {}

TkdCustomImageComboBox::TkdCustomImageComboBox(TComponent* AOwner) : TComboBox(AOwner) {}
