// The drop-down editor base: buttons in the frame and a popup window. Included by kdEditor.h.
#pragma once

class TkdDropDownEditViewData : public TkdTextEditViewData {
  KLV_CLASS(TkdDropDownEditViewData, TkdTextEditViewData)
 public:
  TkdDropDownEditViewData() = default;
};

class TkdInplaceDropDownEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceDropDownEdit, TkdInplaceMaskEdit)
 public:
  explicit TkdInplaceDropDownEdit(TComponent* AOwner);
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdDropDownEditViewData>(); }
};
