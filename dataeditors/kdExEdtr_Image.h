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

// Where a value stands in Values, which description it has and which image (-1: none).
struct TkdImageEditIndexes {
  int32_t Value = -1, Description = -1, Image = -1;
};
TkdImageEditIndexes GetImageEditIndexes(const std::string& ValueText, TStrings* Values, TStrings* Descriptions,
                                        TStrings* ImageIndexes, bool DefaultImages);

// A popup list whose rows show an image and a caption; ItemImages[i] is row i's image
// index (-2 for none).
class TkdPopupImageListBox : public TCustomkdPopupListBox {
  KLV_CLASS(TkdPopupImageListBox, TCustomkdPopupListBox)
 public:
  explicit TkdPopupImageListBox(TComponent* AOwner);

  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  bool GetMultiLines() const { return FMultiLines; }
  void SetMultiLines(bool Value) { FMultiLines = Value; }
  // "Wg" in the list's font plus 5, or the image height plus 2 when larger.
  int32_t ImageItemHeight();

  std::vector<int32_t> ItemImages;
  TMouseEvent OnListMouseUp;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MeasureItem(int32_t Index, int32_t& Height) override;
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  TCustomImageList* FImages = nullptr;
  bool FMultiLines = false;
};

// Chooses one of Values, each shown with an image and a description; the text cannot be
// typed: the list, the cursor keys and a description's first letter change it.
class TkdInplaceImageEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceImageEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceImageEdit(TComponent* AOwner);
  ~TkdInplaceImageEdit() override;

  // Overrides, in slot order.
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  bool IsEditClass() override { return false; }
  bool CanRevert() override { return true; }
  static bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData);
  static int32_t GetAutoHeight(TkdEditViewData* ViewData);
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdImageEditViewData>(); }
  void CloseUp(bool Accept) override;
  void Step(int32_t Delta, bool Wrap) override { StepItem(Delta); }
  void DropDown() override;
  // New operation.
  virtual void SetValueText(const std::string& Text);

  void StepItem(int32_t Delta);
  void FillList();
  TStrings* GetValues() const { return FValues.get(); }
  void SetValues(TStrings* Value);
  TStrings* GetDescriptions() const { return FDescriptions.get(); }
  void SetDescriptions(TStrings* Value);
  TStrings* GetImageIndexes() const { return FImageIndexes.get(); }
  void SetImageIndexes(TStrings* Value);
  bool GetDefaultImages() const { return FDefaultImages; }
  void SetDefaultImages(bool Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  bool GetShowDescription() const { return FShowDescription; }
  void SetShowDescription(bool Value);
  bool GetMultiLineText() const { return FMultiLineText; }
  void SetMultiLineText(bool Value);
  bool GetIncremental() const { return FIncremental; }
  void SetIncremental(bool Value) { FIncremental = Value; }
  TkdPopupImageListBox* GetPopupList() const { return FPopupList; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  LRESULT DialogCode() override;
  void ImagesChanged(TObject* Sender);
  int32_t ValueIndex() const;

  std::unique_ptr<TStringList> FValues, FDescriptions, FImageIndexes;
  bool FDefaultImages = true;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  bool FShowDescription = true;
  bool FMultiLineText = false;
  bool FIncremental = false;
  TkdPopupImageListBox* FPopupList = nullptr;  // owned as a component
  std::unique_ptr<TChangeLink> FImagesLink, FLargeImagesLink;
};

class TkdImageEdit : public TkdInplaceImageEdit {
  KLV_CLASS(TkdImageEdit, TkdInplaceImageEdit)
 public:
  explicit TkdImageEdit(TComponent* AOwner) : TkdInplaceImageEdit(AOwner) { InitStandalone(); }
  static bool IsInplaceClass() { return false; }
};
