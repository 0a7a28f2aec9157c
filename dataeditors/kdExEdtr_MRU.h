// The most-recently-used editor. Included by kdExEdtr.h.
#pragma once

class TkdMRUEditViewData : public TkdDropDownEditViewData {
  KLV_CLASS(TkdMRUEditViewData, TkdDropDownEditViewData)
 public:
  TkdMRUEditViewData() = default;
  bool ShowEllipsis = true;
};

class TkdInplaceMRUEdit : public TkdInplacePickEdit {
  KLV_CLASS(TkdInplaceMRUEdit, TkdInplacePickEdit)
 public:
  explicit TkdInplaceMRUEdit(TComponent* AOwner);

  virtual void DoEllipsisClick();
  virtual void AddItem(const std::string& Text);

  TNotifyEvent OnEllipsisClick;

 protected:
  int32_t FMaxItemCount = 7;
  bool FShowEllipsis = true;
};
