// The spin editor. Included by kdEditor.h.
#pragma once

enum TkdValueType { vtInt, vtFloat };

class TkdSpinEditViewData : public TkdTextEditViewData {
  KLV_CLASS(TkdSpinEditViewData, TkdTextEditViewData)
 public:
  TkdSpinEditViewData() = default;
};

class TkdInplaceSpinEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceSpinEdit, TkdInplaceMaskEdit)
 public:
  explicit TkdInplaceSpinEdit(TComponent* AOwner);
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdSpinEditViewData>(); }
};
