// The blob editor and the blob popup. Included by kdExEdtr.h.
#pragma once

class TkdBlobPictureView;
class TkdBlobMemo;

enum TkdBlobEditKind { bekMemo, bekPict, bekOle, bekBlob };
enum TkdBlobPaintStyle { bpsDefault, bpsIcon, bpsText };

// The symbol of a blob value in the blob image list: 3 memo, 5 picture, 7 object, 1 raw
// bytes; one less for an empty value.
int32_t BlobIconIndex(TkdBlobEditKind Kind, bool Empty);

// Where a blob popup goes: P is the editor's bottom-left, EditRect the editor (screen),
// Work the work area, W x H the wanted outer size (already at least MinW x MinH where it
// fits). Gives the popup's bounds and its sizing corner (0 top left, 1 top right, 2 bottom
// left, 3 bottom right): the corner away from the editor.
struct TkdBlobPlacement {
  TRect Bounds;
  int32_t SizingCorner = 3;
};
TkdBlobPlacement PlaceBlobPopup(const TRect& EditRect, const TRect& Work, int32_t W, int32_t H, int32_t MinW,
                                int32_t MinH);

// What the popup's memo and picture view take from the editor when it drops down.
struct TkdBlobPopupSettings {
  TEditCharCase CharCase = TEditCharCase::ecNormal;
  bool HideScrollBars = true;
  int32_t MaxLength = 0;  // 0: no limit
  bool OEMConvert = false;
  TScrollStyle ScrollBars = ssNone;
  bool SelectionBar = true;
  bool WantReturns = true;
  bool WantTabs = true;
  bool WordWrap = true;
  // Pictures: fitted into the popup (and the popup sized to the picture), or shown at
  // their size with scroll bars.
  bool AutoSize = true;
  std::string Filter;  // of the open and save dialogs; empty: every picture kind
  TkdGraphicEditTransparency Transparency = gtDefault;
  bool ShowExPopupItems = true;  // Load and Save in the picture's context menu
  bool ShowPicturePopup = true;  // the picture view has a context menu
};

class TkdBlobEditViewData : public TkdDropDownEditViewData {
  KLV_CLASS(TkdBlobEditViewData, TkdDropDownEditViewData)
 public:
  TkdBlobEditViewData() = default;
  TkdBlobEditKind BlobEditKind = bekMemo;
  TkdBlobPaintStyle BlobPaintStyle = bpsIcon;
  TCustomImageList* Images = nullptr;
  bool IsEmpty = true;
};

// The blob popup: a memo or a picture view above (or, opened upwards, below) a panel of
// OK and Cancel (Close alone when read-only), with a size grip in the corner away from
// the editor.
class TCustomkdBlobPopup : public TkdInplacePopupControl {
  KLV_CLASS(TCustomkdBlobPopup, TkdInplacePopupControl)
  friend class TkdBlobPictureView;
  friend class TkdBlobMemo;

 public:
  explicit TCustomkdBlobPopup(TComponent* AOwner);
  ~TCustomkdBlobPopup() override;

  // Overrides and new operations, in slot order.
  void ClosePopup() override;
  void ShowPopup() override;
  virtual void ClosePopupBy(int32_t Button);  // 0 OK, 1 Cancel, 2 Close
  virtual void Changed();
  virtual void SaveValue();

  // Button height, panel height and the smallest size, by the popup's font.
  int32_t ButtonHeight();
  int32_t ButtonWidth();
  int32_t PanelHeight();
  TSize MinimumSize();
  void PlaceAt(const TRect& EditRect, int32_t W, int32_t H);
  // The buttons shown, right to left from the panel's right end: Close; or Cancel then OK.
  std::vector<int32_t> ShownButtons() const;
  TRect ButtonRect(int32_t Button);
  TRect GripRect();
  TRect ContentRect();

  TkdBlobEditKind GetBlobKind() const { return FBlobKind; }
  void SetBlobKind(TkdBlobEditKind Value) { FBlobKind = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetModified() const;
  void SetModified(bool Value);
  bool GetAlwaysSaveText() const { return FAlwaysSaveText; }
  void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
  bool GetSizeable() const { return FSizeable; }
  void SetSizeable(bool Value) { FSizeable = Value; }
  int32_t GetSizingCorner() const { return FSizingCorner; }
  bool GetSaved() const { return FSaved; }
  // The memo: the memo editor's own text control (a plain-text rich edit).
  TCustomkdMemo* GetMemo() const { return FMemo; }
  TPicture* GetPicture();
  std::string GetMemoText() const;
  void SetMemoText(const std::string& Value);
  // The text kept when the popup closed.
  const std::string& GetEditedText() const { return FEditedText; }
  const TkdBlobPopupSettings& GetSettings() const { return FSettings; }
  void SetSettings(const TkdBlobPopupSettings& Value);
  // The picture view: a child over the content area, scrolled by the offsets when the
  // picture is shown at its own size.
  TWinControl* GetPictureView() const { return FPictureView; }
  TPoint GetScrollOffset() const { return FScrollOffset; }
  void ScrollPictureTo(int32_t X, int32_t Y);
  // The context menu for the state now (rebuilt at each request): the picture's commands
  // or the memo's.
  TPopupMenu* ContextMenu();
  // Asks for a picture file and loads it, or saves the picture to one.
  void LoadPictureFromFile();
  void SavePictureToFile();
  // Whether the editor this popup belongs to may change its value now.
  bool OwnerCanModify();
  // A context-menu request (LParam of WM_CONTEXTMENU) the popup answers with its own
  // menu; false when another menu comes first or the picture has none.
  bool ShowContextMenu(LPARAM Where);
  // A dialog or a menu of the popup is up: losing the focus to it does not close.
  bool InModalState() const { return FModalDepth > 0; }
  // The picture from a value's bytes, not counted as a change; on bad bytes the picture
  // is cleared and the error passes on.
  void LoadPictureValue(const TkdGraphicClassProvider& Provider, std::string_view Bytes);

  TNotifyEvent OnSave, OnClosing, OnChanged;
  // Answers the open and save dialogs instead of showing them (tests).
  TkdPictureFileQuery OnQueryFileName;

 protected:
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void PictureChanged(TObject* Sender);
  void UpdatePictureScrollBars();
  // Where the pointer sizes the popup: -1, 0 or 1 for the moving edge of each axis.
  bool SizingEdgesAt(int32_t X, int32_t Y, int32_t& DX, int32_t& DY);
  // Cut, copy, paste, delete, load or save of the picture view.
  void PictureCommand(TkdPopupToolBarButton Command);
  bool QueryFileName(bool Save, const std::string& Filter, const std::string& Ext, std::string& Name);
  void MemoChange(TObject* Sender);
  // True when the key closed the popup.
  bool PopupKey(uint16_t& Key, TShiftState Shift);
  void LayoutContent();

  TkdBlobEditKind FBlobKind = bekMemo;
  bool FReadOnly = false;
  bool FAlwaysSaveText = true;
  bool FSizeable = true;
  int32_t FSizingCorner = 3;
  int32_t FButtonPanelHeight = 26;
  int32_t FPressedButton = -1;
  bool FSaved = false;
  bool FModified = false;
  std::string FEditedText;
  TCustomkdMemo* FMemo = nullptr;  // a TkdBlobMemo, owned as a component
  std::unique_ptr<TPicture> FPicture;
  TkdBlobPopupSettings FSettings;
  TCustomControl* FPictureView = nullptr;  // a TkdBlobPictureView, owned as a component
  TPoint FScrollOffset{0, 0};
  bool FInternalChange = false;
  int32_t FModalDepth = 0;
  std::unique_ptr<TPopupMenu> FMenu;
  // Sizing by the grip or an edge strip: which edges move, the pointer's screen point and
  // the bounds when it started.
  int32_t FSizeDX = 0, FSizeDY = 0;
  bool FSizing = false;
  TPoint FSizeStart{0, 0};
  TRect FSizeBounds{0, 0, 0, 0};
};

// A large value in one cell: an icon or a short text, and a popup to edit text or pictures.
class TkdInplaceBlobEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceBlobEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceBlobEdit(TComponent* AOwner);
  ~TkdInplaceBlobEdit() override;

  // Overrides, in slot order.
  void LoadValue(const Variant& Value) override;
  Variant GetDisplayValue(bool PaintCopy) override;
  Variant GetEditValue() override;
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  bool IsEditClass() override { return false; }
  static bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData);
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdBlobEditViewData>(); }
  void CloseUp(bool Accept) override {}
  void DropDown() override;
  void ButtonsToViewData(TkdDropDownEditViewData* ViewData) override;
  // New operations.
  virtual bool IsEmptyValue(const Variant& Value);
  virtual void SaveFromPopup();

  const std::string& GetBlobValue() const { return FBlobValue; }
  void SetBlobValue(const std::string& Value);
  TkdBlobEditKind GetBlobEditKind() const { return FBlobEditKind; }
  void SetBlobEditKind(TkdBlobEditKind Value);
  TkdBlobPaintStyle GetBlobPaintStyle() const { return FBlobPaintStyle; }
  void SetBlobPaintStyle(TkdBlobPaintStyle Value);
  bool GetAlwaysSaveText() const { return FAlwaysSaveText; }
  void SetAlwaysSaveText(bool Value) { FAlwaysSaveText = Value; }
  int32_t GetPopupWidth() const { return FPopupWidth; }
  int32_t GetPopupHeight() const { return FPopupHeight; }
  void SetPopupSize(int32_t W, int32_t H) {
    FPopupWidth = W;
    FPopupHeight = H;
  }
  bool GetSizeablePopup() const { return FSizeablePopup; }
  void SetSizeablePopup(bool Value) { FSizeablePopup = Value; }
  TCustomkdBlobPopup* GetPopup() const { return FPopup.get(); }
  bool IsPopupShown() const;

  // The memo and picture settings the popup takes when it drops down.
  TEditCharCase GetMemoCharCase() const { return FSettings.CharCase; }
  void SetMemoCharCase(TEditCharCase Value) { FSettings.CharCase = Value; }
  bool GetMemoHideScrollBars() const { return FSettings.HideScrollBars; }
  void SetMemoHideScrollBars(bool Value) { FSettings.HideScrollBars = Value; }
  int32_t GetMemoMaxLength() const { return FSettings.MaxLength; }
  void SetMemoMaxLength(int32_t Value) { FSettings.MaxLength = std::max(Value, 0); }
  bool GetMemoOEMConvert() const { return FSettings.OEMConvert; }
  void SetMemoOEMConvert(bool Value) { FSettings.OEMConvert = Value; }
  TScrollStyle GetMemoScrollBars() const { return FSettings.ScrollBars; }
  void SetMemoScrollBars(TScrollStyle Value) { FSettings.ScrollBars = Value; }
  bool GetMemoSelectionBar() const { return FSettings.SelectionBar; }
  void SetMemoSelectionBar(bool Value) { FSettings.SelectionBar = Value; }
  bool GetMemoWantReturns() const { return FSettings.WantReturns; }
  void SetMemoWantReturns(bool Value) { FSettings.WantReturns = Value; }
  bool GetMemoWantTabs() const { return FSettings.WantTabs; }
  void SetMemoWantTabs(bool Value) { FSettings.WantTabs = Value; }
  bool GetMemoWordWrap() const { return FSettings.WordWrap; }
  void SetMemoWordWrap(bool Value) { FSettings.WordWrap = Value; }
  bool GetPictureAutoSize() const { return FSettings.AutoSize; }
  void SetPictureAutoSize(bool Value) { FSettings.AutoSize = Value; }
  const std::string& GetPictureFilter() const { return FSettings.Filter; }
  void SetPictureFilter(const std::string& Value) { FSettings.Filter = Value; }
  TkdGraphicEditTransparency GetPictureTransparency() const { return FSettings.Transparency; }
  void SetPictureTransparency(TkdGraphicEditTransparency Value) { FSettings.Transparency = Value; }
  bool GetShowExPopupItems() const { return FSettings.ShowExPopupItems; }
  void SetShowExPopupItems(bool Value) { FSettings.ShowExPopupItems = Value; }
  bool GetShowPicturePopup() const { return FSettings.ShowPicturePopup; }
  void SetShowPicturePopup(bool Value) { FSettings.ShowPicturePopup = Value; }
  const TkdBlobPopupSettings& GetPopupSettings() const { return FSettings; }

  // New operations: the picture-assigned hook's call and the popup's size taken.
  virtual void DoAssignPicture(TPicture* Picture);
  virtual void PopupSizeChanged();

  TkdGraphicClassProvider GraphicClassProvider;
  // The container's hooks: the edit value's picture before it is read, and the popup's
  // size after the user changed it (PopupWidth and PopupHeight hold it).
  std::function<void(TPicture*)> OnAssignPicture;
  TNotifyEvent OnPopupSizeChanged;
  // Answers the popup's open and save dialogs instead of showing them (tests).
  TkdPictureFileQuery OnQueryFileName;

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  LRESULT DialogCode() override;

  std::string FBlobValue;
  TkdBlobEditKind FBlobEditKind = bekMemo;
  TkdBlobPaintStyle FBlobPaintStyle = bpsIcon;
  bool FAlwaysSaveText = true;
  int32_t FPopupWidth = 200, FPopupHeight = 140;
  bool FSizeablePopup = true;
  TkdBlobPopupSettings FSettings;
  TGraphicClass FGraphicClass = nullptr;
  std::unique_ptr<TCustomkdBlobPopup> FPopup;
  std::unique_ptr<TPicture> FTempPicture;
};

class TkdBlobEdit : public TkdInplaceBlobEdit {
  KLV_CLASS(TkdBlobEdit, TkdInplaceBlobEdit)
 public:
  explicit TkdBlobEdit(TComponent* AOwner) : TkdInplaceBlobEdit(AOwner) { InitStandalone(); }
  static bool IsInplaceClass() { return false; }
};
