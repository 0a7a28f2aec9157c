// The single-line text editor (a plain-text "RichEdit20A" window) and its view data.
// Included by kdEditor.h.
#pragma once

class TPopupMenu;

// The rich edit's window class (RICHEDIT_CLASSA of platform/win32_richedit.h).
constexpr const char* RICHEDIT_CLASS_NAME = "RichEdit20A";

// Reached through the type (TEditCharCase::ecUpperCase): the edit control's commands of
// the same names are global, and the main window's sources see both.
namespace kd_enums {
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
}  // namespace kd_enums
using kd_enums::TEditCharCase;

// Text converted to the case (by the user's code page; ecNormal leaves it).
std::string ApplyCharCase(const std::string& Text, TEditCharCase CharCase);

class TkdTextEditViewData : public TkdEditViewData {
  KLV_CLASS(TkdTextEditViewData, TkdEditViewData)
 public:
  TkdTextEditViewData() = default;
  TEditCharCase CharCase = TEditCharCase::ecNormal;
  bool FocusFrame = false;  // a standalone editor that is not an edit class
  char PasswordChar = 0;
  bool SelectionBar = false;
  bool EndEllipsis = false;
  // Measure only: the results go to LineCount, TextHeight and LineHeight.
  bool MeasureLines = false;
  int32_t LineCount = 0, TextHeight = 0, LineHeight = 0;
  bool OpaqueText = false;
};

class TkdInplaceTextEdit : public TkdInplaceEdit {
  KLV_CLASS(TkdInplaceTextEdit, TkdInplaceEdit)
 public:
  explicit TkdInplaceTextEdit(TComponent* AOwner);
  ~TkdInplaceTextEdit() override;

  // Overridable operations added, in slot order.
  virtual void CharCaseApply();                                  // 1
  virtual void ApplyLengthLimit(int32_t Limit);                  // 2
  virtual int32_t GetSelLength();                                // 3
  virtual int32_t GetSelStart();                                 // 4
  virtual std::string GetSelText();                              // 5
  virtual bool IsDataBound() { return false; }                   // 6
  virtual void SelectionChanged();                               // 7
  virtual void ApplyMaxLength(int32_t Value);                    // 8
  virtual void SetSelLength(int32_t Value);                      // 9
  virtual void SetSelStart(int32_t Value);                       // 10
  virtual int32_t DefaultMaxLength() { return 0; }               // 11
  virtual int32_t GetSelTextBuf(char* Buffer, int32_t BufSize);  // 12

  // Overrides of the base operations.
  bool IsEditClass() override { return true; }
  void RestoreDefaults() override;
  void SelectAfterShow() override { SelectAll(); }
  void DoF2() override;
  bool GetModified() const override;
  void SetModified(bool Value) override;
  void ApplyReadOnly(bool Value) override;
  void LoadValue(const Variant& Value) override;
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  std::string GetText() const override;

  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdTextEditViewData>(); }
  static bool DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData);

  // Empties the editor (the window is created if needed); the change notification follows.
  virtual void Clear();
  void ClearUndo();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void ClearSelection();
  void Undo();
  void Redo();
  void SelectAll();

  bool GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  int32_t GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value);
  bool GetOEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value);
  char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool GetSelectionBar() const { return FSelectionBar; }
  void SetSelectionBar(bool Value);

  // The context menu: built at first use, its items enabled for the editor's state now.
  TPopupMenu* ContextMenu();
  void UpdateContextMenu();
  // Where a WM_CONTEXTMENU position (screen; -1, -1 from the keyboard) opens the menu;
  // false when a mouse position lies outside the client area.
  bool ContextMenuPoint(int32_t X, int32_t Y, TPoint& Screen);
  // The window is a working rich edit (false when the class was not registered).
  bool HasRichEditWindow() const;

  TNotifyEvent OnSelectionChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  LRESULT DialogCode() override;
  void BoundsChanged(bool Resized) override;
  // The length limit the window keeps (the mask editor's is its mask's length).
  virtual int32_t WindowLimit() { return FMaxLength; }
  // The window class the editor's window is made over ("RichEdit20A").
  virtual const char* EditWindowClass() const { return RICHEDIT_CLASS_NAME; }
  // Dropped text is refused (the data-binding query, or a mask, says so).
  virtual bool RefusesDroppedText() { return IsDataBound(); }
  void UpdateFormatRect();
  void ApplyColors();
  // Runs the change notification unless loading, creating, assigning text or changing case.
  void TextChangeNotice();
  // The window text, read directly.
  std::string WindowText() const;
  bool Notifying() const;

  bool FAutoSelect = true;
  TEditCharCase FCharCase = TEditCharCase::ecNormal;
  bool FHideSelection = true;
  int32_t FMaxLength = 0;
  bool FOEMConvert = false;
  char FPasswordChar = 0;
  bool FSelectionBar = false;
  std::unique_ptr<TPopupMenu> FContextMenu;
  bool FModifiedCopy = false;
  bool FCreating = false;
  bool FAssigningText = false;
  bool FCharCaseChanging = false;
  bool FRichWindow = false;     // the window was made over the rich edit's class
  WNDPROC FRichProc = nullptr;  // and this is that class's procedure
};
