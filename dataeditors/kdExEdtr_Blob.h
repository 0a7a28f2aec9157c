// The blob editor and the blob popup. Included by kdExEdtr.h.
#pragma once

enum TkdBlobEditKind { bekMemo, bekPict, bekOle, bekBlob };
enum TkdBlobPaintStyle { bpsDefault, bpsIcon, bpsText };

class TkdBlobEditViewData : public TkdDropDownEditViewData {
  KLV_CLASS(TkdBlobEditViewData, TkdDropDownEditViewData)
 public:
  TkdBlobEditViewData() = default;
  TkdBlobEditKind BlobEditKind = bekMemo;
  TkdBlobPaintStyle BlobPaintStyle = bpsIcon;
  TCustomImageList* Images = nullptr;
  bool IsEmpty = true;
};

class TCustomkdBlobPopup : public TkdInplacePopupControl {
  KLV_CLASS(TCustomkdBlobPopup, TkdInplacePopupControl)
 public:
  explicit TCustomkdBlobPopup(TComponent* AOwner);
  ~TCustomkdBlobPopup() override;

 protected:
  TkdBlobEditKind FBlobKind = bekMemo;
  bool FReadOnly = false;
  int32_t FSizingCorner = 3;
  int32_t FButtonPanelHeight = 26;
};

class TkdInplaceBlobEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceBlobEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceBlobEdit(TComponent* AOwner);
  ~TkdInplaceBlobEdit() override;

 protected:
  std::string FBlobValue;
  TkdBlobEditKind FBlobEditKind = bekMemo;
  TkdBlobPaintStyle FBlobPaintStyle = bpsIcon;
  bool FAlwaysSaveText = true;
  int32_t FPopupWidth = 200, FPopupHeight = 140;
  bool FSizeablePopup = true;
  std::unique_ptr<TCustomkdBlobPopup> FPopup;
};
