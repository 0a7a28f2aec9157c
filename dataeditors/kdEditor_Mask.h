// Edit masks and the mask editor. Included by kdEditor.h.
#pragma once

// Input that does not fit the edit mask.
KLV_EXCEPTION(EDBEditError, Exception);

class TkdInplaceMaskEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceMaskEdit, TkdInplaceTextEdit)
 public:
  explicit TkdInplaceMaskEdit(TComponent* AOwner);
};
