// Popup list boxes and the pick editor. Included by kdEditor.h.
#pragma once

class TCustomkdPopupListBox : public TListBox {
  KLV_CLASS(TCustomkdPopupListBox, TListBox)
 public:
  explicit TCustomkdPopupListBox(TComponent* AOwner);
};

class TCustomkdPopupPickListBox : public TCustomkdPopupListBox {
  KLV_CLASS(TCustomkdPopupPickListBox, TCustomkdPopupListBox)
 public:
  using TCustomkdPopupListBox::TCustomkdPopupListBox;
};

class TkdPopupPickListBox : public TCustomkdPopupPickListBox {
  KLV_CLASS(TkdPopupPickListBox, TCustomkdPopupPickListBox)
 public:
  using TCustomkdPopupPickListBox::TCustomkdPopupPickListBox;
};

class TkdInplacePickEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplacePickEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplacePickEdit(TComponent* AOwner);
};
