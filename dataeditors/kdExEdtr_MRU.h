// The most-recently-used editor. Included by kdExEdtr.h.
#pragma once

class TkdMRUEditViewData : public TkdDropDownEditViewData {
  KLV_CLASS(TkdMRUEditViewData, TkdDropDownEditViewData)
 public:
  TkdMRUEditViewData() = default;
  bool ShowEllipsis = true;
};

// A pick editor whose accepted values move to the top of its items, which keep at most
// MaxItemCount entries (0: no limit). With Sorted a new value takes its sorted place.
class TkdInplaceMRUEdit : public TkdInplacePickEdit {
  KLV_CLASS(TkdInplaceMRUEdit, TkdInplacePickEdit)
 public:
  explicit TkdInplaceMRUEdit(TComponent* AOwner);

  // Overrides, in slot order.
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  void ValidateEdit() override;
  void PressButton(bool NoCapture, int32_t Index) override;
  void ButtonClick(int32_t VisibleIndex) override;
  void ButtonsToViewData(TkdDropDownEditViewData* ViewData) override;
  // New operations.
  virtual void DoEllipsisClick();
  virtual void AddItem(const std::string& Text);

  void TrimItems();
  int32_t GetMaxItemCount() const { return FMaxItemCount; }
  void SetMaxItemCount(int32_t Value);
  bool GetShowEllipsis() const { return FShowEllipsis; }
  void SetShowEllipsis(bool Value);

  TNotifyEvent OnEllipsisClick;

  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdMRUEditViewData>(); }

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

  int32_t FMaxItemCount = 7;
  bool FShowEllipsis = true;
};

class TkdMRUEdit : public TkdInplaceMRUEdit {
  KLV_CLASS(TkdMRUEdit, TkdInplaceMRUEdit)
 public:
  explicit TkdMRUEdit(TComponent* AOwner) : TkdInplaceMRUEdit(AOwner) { InitStandalone(); }
  static bool IsInplaceClass() { return false; }
};
