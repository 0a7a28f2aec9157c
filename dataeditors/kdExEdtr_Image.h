// The image editor, its view data and the popup image list box. Included by kdExEdtr.h.
#pragma once

class TkdImageEditViewData : public TkdDropDownEditViewData {
  KLV_CLASS(TkdImageEditViewData, TkdDropDownEditViewData)
 public:
  TkdImageEditViewData() = default;
  bool DefaultImages = true;
  TStrings* Descriptions = nullptr;
  TStrings* ImageIndexes = nullptr;
  TCustomImageList* Images = nullptr;
  bool ShowDescription = true;
  TStrings* Values = nullptr;
};

class TkdPopupImageListBox : public TCustomkdPopupListBox {
  KLV_CLASS(TkdPopupImageListBox, TCustomkdPopupListBox)
 public:
  explicit TkdPopupImageListBox(TComponent* AOwner);

 protected:
  TCustomImageList* FImages = nullptr;
  bool FMultiLines = false;
};

class TkdInplaceImageEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceImageEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceImageEdit(TComponent* AOwner);
  ~TkdInplaceImageEdit() override;

  virtual void SetValueText(const std::string& Text);

 protected:
  std::unique_ptr<TStringList> FValues, FDescriptions, FImageIndexes;
  bool FDefaultImages = true;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  bool FShowDescription = true;
  bool FMultiLineText = false;
  bool FIncremental = false;
};
