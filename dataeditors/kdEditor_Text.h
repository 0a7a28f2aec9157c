// The single-line text editor (a plain-text rich-edit window) and its view data.
// Included by kdEditor.h.
#pragma once

class TkdTextEditViewData : public TkdEditViewData {
  KLV_CLASS(TkdTextEditViewData, TkdEditViewData)
 public:
  TkdTextEditViewData() = default;
};

class TkdInplaceTextEdit : public TkdInplaceEdit {
  KLV_CLASS(TkdInplaceTextEdit, TkdInplaceEdit)
 public:
  explicit TkdInplaceTextEdit(TComponent* AOwner);
  bool IsEditClass() override { return true; }
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdTextEditViewData>(); }
  // Empties the editor.
  virtual void Clear();
};
