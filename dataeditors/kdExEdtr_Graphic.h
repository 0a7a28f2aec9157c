// The graphic editor, its popup toolbar and the picture value conversions. Included by
// kdExEdtr.h.
#pragma once

class TPicture;
class TGraphic;

// A read-only stream over a caller's buffer: writes write nothing.
class TMemoryStreamReadOnly : public TCustomMemoryStream {
  KLV_CLASS(TMemoryStreamReadOnly, TCustomMemoryStream)
 public:
  TMemoryStreamReadOnly(const void* Ptr, int64_t Size);
  int32_t Write(const void* Buffer, int32_t Count) override { return 0; }
};

enum TkdGraphicEditTransparency { gtDefault, gtOpaque, gtTransparent };
enum TkdPopupToolBarAlignment { ptaLeft, ptaRight, ptaTop, ptaBottom };
enum TkdPopupToolBarButton { ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave, ptbCustom };
using TkdPopupToolBarButtons = TSet<TkdPopupToolBarButton>;

bool IsEmptyPicture(TPicture* Picture);

class TkdGraphicEditViewData : public TkdEditViewData {
  KLV_CLASS(TkdGraphicEditViewData, TkdEditViewData)
 public:
  TkdGraphicEditViewData() = default;
  bool Center = true;
  TPicture* Picture = nullptr;
  bool QuickDraw = false;
  bool Stretch = false;
  TBitmap* TempBitmap = nullptr;
};

class TkdPopupToolBarWindow : public TPersistent {
  KLV_CLASS(TkdPopupToolBarWindow, TPersistent)
 public:
  TkdPopupToolBarWindow();
  ~TkdPopupToolBarWindow() override;

 protected:
  TkdPopupToolBarAlignment FAlignment = ptaBottom;
  TkdPopupToolBarButtons FButtons{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
  std::string FCustomButtonCaption;
  std::unique_ptr<TBitmap> FCustomButtonGlyph;
  bool FIsPopupMenu = true;
  bool FShowCaptions = true;
  bool FVisible = true;
};

class TkdPopupToolBar : public TForm {
  KLV_CLASS(TkdPopupToolBar, TForm)
 public:
  explicit TkdPopupToolBar(TComponent* AOwner);
};

class TkdInplaceGraphicEdit : public TkdInplaceEdit {
  KLV_CLASS(TkdInplaceGraphicEdit, TkdInplaceEdit)
 public:
  explicit TkdInplaceGraphicEdit(TComponent* AOwner);
  ~TkdInplaceGraphicEdit() override;

 protected:
  std::unique_ptr<TPicture> FPicture;
  bool FCenter = true;
  bool FStretch = false;
  bool FQuickDraw = false;
  TkdGraphicEditTransparency FGraphicTransparency = gtDefault;
  bool FCustomGraphic = false;
  std::string FCustomFilter;
  bool FDblClickActivate = true;
  std::unique_ptr<TkdPopupToolBarWindow> FToolbarLayout;
  TPoint FToolbarPos{-10000, -10000};
  TPoint FLastToolbarPos{-10000, -10000};
  bool FPopupToolbarPosStored = true;
  bool FInternalChange = false;
};
