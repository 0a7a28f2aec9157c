// The graphic editor, its popup toolbar and the picture value conversions. Included by
// kdExEdtr.h.
#pragma once

#include <functional>
#include <string_view>

class TPicture;
class TGraphic;
class TPopupMenu;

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
// The filter of the open and save picture dialogs: every picture kind the platform reads.
const std::string& kdPictureFileFilter();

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
// The same for a value's bytes held elsewhere (read in place, not copied).
void LoadPictureFromBytes(TPicture* Picture, const TkdGraphicClassProvider& Provider, std::string_view Value);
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
  // Set by a container for a selected cell: a halftone of the colour over the cell (the
  // picture shows through) instead of a filled selection.
  bool SelectionShadow = false;
  TColor SelectionShadowColor = clHighlight;
};

// How the graphic editor offers its commands: a popup menu, or a floating toolbar of the
// given buttons beside the editor.
class TkdPopupToolBarWindow : public TPersistent {
  KLV_CLASS(TkdPopupToolBarWindow, TPersistent)
 public:
  TkdPopupToolBarWindow();
  ~TkdPopupToolBarWindow() override;
  void Assign(TPersistent* Source) override;

  TkdPopupToolBarAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TkdPopupToolBarAlignment Value) { FAlignment = Value; }
  TkdPopupToolBarButtons GetButtons() const { return FButtons; }
  void SetButtons(TkdPopupToolBarButtons Value) { FButtons = Value; }
  const std::string& GetCustomButtonCaption() const { return FCustomButtonCaption; }
  void SetCustomButtonCaption(const std::string& Value) { FCustomButtonCaption = Value; }
  TBitmap* GetCustomButtonGlyph();
  void SetCustomButtonGlyph(TBitmap* Value);
  bool GetIsPopupMenu() const { return FIsPopupMenu; }
  void SetIsPopupMenu(bool Value) { FIsPopupMenu = Value; }
  bool GetShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value) { FShowCaptions = Value; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 protected:
  TkdPopupToolBarAlignment FAlignment = ptaBottom;
  TkdPopupToolBarButtons FButtons{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
  std::string FCustomButtonCaption;
  std::unique_ptr<TBitmap> FCustomButtonGlyph;
  bool FIsPopupMenu = true;
  bool FShowCaptions = true;
  bool FVisible = true;
};

class TSpeedButton;

// A floating tool window ("Toolbox") that stays on top with the editor's command buttons.
// It joins the clipboard viewer chain so that Paste follows what the clipboard holds,
// whichever program changed it.
class TkdPopupToolBar : public TForm {
  KLV_CLASS(TkdPopupToolBar, TForm)
 public:
  explicit TkdPopupToolBar(TComponent* AOwner);
  ~TkdPopupToolBar() override;

  // Takes the layout: shown buttons, captions, alignment.
  void ApplyLayout(TkdPopupToolBarWindow* Layout);
  // Places the toolbar next to the editor's screen rectangle by the alignment.
  void PlaceNear(const TRect& EditScreenRect);
  // Lays the shown buttons out and sizes the window to them.
  void LayoutButtons();
  // Enables the buttons for the picture's state and the clipboard.
  void UpdateStates(bool PictureEmpty, bool ReadOnly);
  void ShowNoActivate();
  TSpeedButton* Button(TkdPopupToolBarButton B) const { return FButtons[B]; }
  bool GetClosedByUser() const { return FClosedByUser; }
  void SetClosedByUser(bool Value) { FClosedByUser = Value; }
  TkdPopupToolBarAlignment GetAlignment() const { return FAlignment; }

  std::function<void(TkdPopupToolBarButton)> OnButton;

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;

  // Activation keeps the owner form's caption active; the toolbar hides when what takes
  // the activation is not its editor's form.
  void Activated(bool Active, HWND Other);

  TSpeedButton* FButtons[7] = {};
  std::string FCaptions[7];  // shown only in a column with captions on
  TkdPopupToolBarButtons FShown{ptbCut, ptbCopy, ptbPaste, ptbDelete, ptbLoad, ptbSave};
  bool FShowCaptions = true;
  TkdPopupToolBarAlignment FAlignment = ptaRight;
  bool FClosedByUser = false;
  bool FPictureEmpty = true, FReadOnly = false;
  HWND FNextViewer = nullptr;
};

// Asks for a picture file to open (Save false) or to save to (Save true) with a filter
// and default extension; false when the user cancels. Supplied by the owner (tests answer
// it directly).
using TkdPictureFileQuery =
    std::function<bool(bool Save, const std::string& Filter, const std::string& DefaultExt, std::string& FileName)>;
// A picture file's name asked for loading (Save false) or saving: Query's answer when
// given, else the open or save dialog's. False when the user cancels.
bool kdAskPictureFileName(const TkdPictureFileQuery& Query, bool Save, const std::string& Filter,
                          const std::string& Ext, std::string& Name);

// Where a picture of PicW x PicH is drawn in R: with Stretch the largest rectangle of its
// proportions at the top left; otherwise its own size at the top left, or centred.
TRect GraphicEditPictureRect(const TRect& R, int32_t PicW, int32_t PicH, bool Stretch, bool Center);

// The clipboard format pictures travel in: PNG bytes, offered to other programs as
// image/png.
UINT kdPictureClipboardFormat();
// Puts the picture on the clipboard; false for an empty one.
bool PutPictureOnClipboard(TPicture* Picture);
// The picture on the clipboard (ours, or another program's image/png) as a bitmap;
// false when there is none.
bool GetPictureFromClipboard(TPicture* Picture);
// Whether a picture can be pasted (ours now, or another program holds the clipboard).
bool ClipboardMayHavePicture();

// Shows and edits a picture; cut, copy, paste, delete, load and save by keys and by a
// context menu.
class TkdInplaceGraphicEdit : public TkdInplaceEdit {
  KLV_CLASS(TkdInplaceGraphicEdit, TkdInplaceEdit)
 public:
  explicit TkdInplaceGraphicEdit(TComponent* AOwner);
  ~TkdInplaceGraphicEdit() override;

  // Overrides, in slot order.
  void LoadValue(const Variant& Value) override;
  Variant GetDisplayValue(bool PaintCopy) override { return Variant(GetText()); }
  Variant GetEditValue() override;
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  static bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData);
  static TRect GetFixedContentRect(TkdEditViewData* ViewData);
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdGraphicEditViewData>(); }

  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value);
  void ClearPicture();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void LoadFromFile();
  void SaveToFile();
  // The context menu of the six commands, enabled for the editor's state now.
  TPopupMenu* CommandMenu();
  // OnQueryFileName's answer, or without one the open or save dialog's.
  bool QueryFileName(bool Save, const std::string& Filter, const std::string& Ext, std::string& Name);
  // The floating toolbar (when the layout is not a popup menu and is visible).
  void ShowToolbar();
  void HideToolbar();
  TkdPopupToolBar* GetToolbar() const { return FToolbar; }
  TkdPopupToolBarWindow* GetToolbarLayout() const { return FToolbarLayout.get(); }
  bool GetDblClickActivate() const { return FDblClickActivate; }
  void SetDblClickActivate(bool Value) { FDblClickActivate = Value; }
  bool GetPopupToolbarPosStored() const { return FPopupToolbarPosStored; }
  void SetPopupToolbarPosStored(bool Value);
  // Where the toolbar goes when it shows (-10000, -10000: beside the editor); an owner
  // that keeps the place between editors hands it over and takes it back.
  TPoint GetToolbarPos() const { return FToolbarPos; }
  void SetToolbarPos(TPoint Value) { FToolbarPos = Value; }
  bool GetCustomGraphic() const { return FCustomGraphic; }
  void SetCustomGraphic(bool Value) { FCustomGraphic = Value; }
  void UpdateFocusState() override;
  void DoFocusLost(HWND FocusedWnd) override;
  bool IsFocused() override;

  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetQuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool Value) { FQuickDraw = Value; }
  TkdGraphicEditTransparency GetGraphicTransparency() const { return FGraphicTransparency; }
  void SetGraphicTransparency(TkdGraphicEditTransparency Value);
  const std::string& GetCustomFilter() const { return FCustomFilter; }
  void SetCustomFilter(const std::string& Value) { FCustomFilter = Value; }

  TkdGraphicClassProvider GraphicClassProvider;
  std::function<void(TPicture*)> OnAssignPicture;
  TkdPictureFileQuery OnQueryFileName;
  TNotifyEvent OnCustomButton;

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Dispatch(TMessage& Message) override;
  LRESULT DialogCode() override;
  void PictureChanged(TObject* Sender);
  void DblClick() override;
  void ToolbarButton(TkdPopupToolBarButton B);

  std::unique_ptr<TPicture> FPicture;
  TkdPopupToolBar* FToolbar = nullptr;  // owned as a component
  bool FCenter = true;
  bool FStretch = false;
  bool FQuickDraw = false;
  TkdGraphicEditTransparency FGraphicTransparency = gtDefault;
  bool FCustomGraphic = false;
  std::string FCustomFilter;
  bool FDblClickActivate = true;
  std::unique_ptr<TkdPopupToolBarWindow> FToolbarLayout;
  std::unique_ptr<TPopupMenu> FMenu;
  TPoint FToolbarPos{-10000, -10000};
  TPoint FLastToolbarPos{-10000, -10000};
  bool FPopupToolbarPosStored = true;
  bool FInternalChange = false;
};

class TkdGraphicEdit : public TkdInplaceGraphicEdit {
  KLV_CLASS(TkdGraphicEdit, TkdInplaceGraphicEdit)
 public:
  // 140 x 100 and no automatic height: a picture decides nothing about the field's size.
  explicit TkdGraphicEdit(TComponent* AOwner) : TkdInplaceGraphicEdit(AOwner) {
    InitStandalone();
    SetAutoSize(false);
    SetBounds(GetLeft(), GetTop(), 140, 100);
  }
  static bool IsInplaceClass() { return false; }
};
