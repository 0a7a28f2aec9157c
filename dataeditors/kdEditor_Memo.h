// The memo editor and its Lines view. Included by kdEditor.h.
#pragma once

class TkdInplaceMemoEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceMemoEdit, TkdInplaceTextEdit)
 public:
  explicit TkdInplaceMemoEdit(TComponent* AOwner);
};
