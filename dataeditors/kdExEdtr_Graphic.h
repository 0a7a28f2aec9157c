// The graphic editor, its popup toolbar and the picture value conversions. Included by
// kdExEdtr.h.
#pragma once

#include <functional>
#include <string_view>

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

// Chooses the graphic class a picture value is read into; nullptr reads a bitmap.
using TkdGraphicClassProvider = std::function<TGraphicClass()>;

namespace klv::dataeditors {
// The bytes of a picture value that hold the graphic: after the 8-byte header (16-bit 1,
// 16-bit 0x0100, 32-bit length of the rest) when the value starts with one whose length
// matches, otherwise all of them. Never looks outside Value.
std::string_view PictureValueBytes(std::string_view Value);
// The graphic class whose signature starts Bytes (BMP, ICO/CUR, JPEG, PNG); nullptr for
// none. For providers that read pictures of any of these kinds.
TGraphicClass GraphicClassOfBytes(std::string_view Bytes);
// A graphic carried in an edit value: a pointer-sized integer (0 for none).
Variant GraphicToVariant(TGraphic* Graphic);
TGraphic* VariantToGraphic(const Variant& Value);
}  // namespace klv::dataeditors

// A string value fills the picture (an empty or non-string value clears it). With a
// provider the graphic is of the class it returns, else a bitmap. Malformed bytes raise
// EInvalidGraphic and leave the picture as it was.
void LoadPictureFromVariant(TPicture* Picture, const TkdGraphicClassProvider& Provider, const Variant& Value);
// The graphic's own stream format (no header); empty for no or an empty picture.
std::string SavePictureToString(TPicture* Picture);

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
