// The button editor and its edit buttons. Included by kdEditor.h.
#pragma once

class TkdEditButton : public TCollectionItem {
  KLV_CLASS(TkdEditButton, TCollectionItem)
 public:
  explicit TkdEditButton(TCollection* ACollection);
};

class TkdEditButtons : public TCollection {
  KLV_CLASS(TkdEditButtons, TCollection)
 public:
  explicit TkdEditButtons(TkdInplaceEdit* AEdit);
  TkdInplaceEdit* GetEdit() const { return FEdit; }

 private:
  TkdInplaceEdit* FEdit;
};

class TkdInplaceEditButtons : public TkdEditButtons {
  KLV_CLASS(TkdInplaceEditButtons, TkdEditButtons)
 public:
  using TkdEditButtons::TkdEditButtons;
};

class TkdInplaceButtonEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceButtonEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceButtonEdit(TComponent* AOwner);
};
