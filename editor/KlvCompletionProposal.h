// Completion for edit controls: the popup (a borderless tool window beside the caret
// that lists items for code completion, or shows a passive hint or parameter box) and
// the proposal component that binds edit controls, opens the popup on a shortcut or
// after a trigger character and a delay, and puts the chosen item into the text as one
// undoable step. The popup's keys go to it while the window manager's active window,
// and the keyboard focus of the X server, stay with the owner form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/DropShadow.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "editor/KlvCompletionItems.h"
#include "editor/KlvEdit.h"

enum KlvCompletionType { ctCode, ctHint, ctParams };

enum TKlvCompletionOption {
  scoAnsiStrings,
  scoCaseSensitive,
  scoLimitToMatchedText,
  scoTitleIsCentered,
  scoUseInsertList,
  scoUsePrettyText,
  scoUseBuiltInTimer,
  scoEndCharCompletion,
  scoConsiderWordBreakChars,
  scoCompleteWithTab,
  scoCompleteWithEnter,
};
using TKlvCompletionOptions = TSet<TKlvCompletionOption>;
// scoLimitToMatchedText, scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter
constexpr uint16_t KlvDefaultCompletionOptions = 1668;

class TCustomImageList;
class TKlvBaseCompletionProposal;

using TKlvBaseCompletionProposalPaintItem =
    TDelegate<void(TObject* Sender, int32_t Index, TCanvas* TargetCanvas, TRect ItemRect, bool& CustomDraw)>;
using TKlvBaseCompletionProposalMeasureItem =
    TDelegate<void(TObject* Sender, int32_t Index, TCanvas* TargetCanvas, int32_t& ItemWidth)>;
using TCompletionChange = TDelegate<void(TObject* Sender, int32_t AIndex)>;
using TCompletionParameter = TDelegate<void(TObject* Sender, int32_t CurrentIndex, int32_t& Level,
                                            int32_t& IndexToDisplay, char& Key, std::string& DisplayString)>;
using TCompletionExecute = TDelegate<void(KlvCompletionType Kind, TObject* Sender, std::string& CurrentInput,
                                          int32_t& x, int32_t& y, bool& CanExecute)>;
using TCodeCompletionEvent =
    TDelegate<void(TObject* Sender, std::string& Value, TShiftState Shift, int32_t Index, char EndToken)>;
using TAfterCodeCompletionEvent =
    TDelegate<void(TObject* Sender, const std::string& Value, TShiftState Shift, int32_t Index, char EndToken)>;
// The popup's callbacks to its owner.
using TCompletionKeyTyped = TDelegate<void(TObject* Sender, char& Key)>;
using TCompletionAccept = TDelegate<void(TObject* Sender, TShiftState Shift, char EndToken)>;

// Whether Candidate begins with Typed, letters of ASCII compared without case unless
// CaseSensitive (how the popup matches an item's text to what is typed).
bool AsciiPrefixEqual(std::string_view Candidate, std::string_view Typed, bool CaseSensitive);

// ---- The popup ------------------------------------------------------------------------

class TKlvBaseCompletionProposalForm : public TCustomForm {
  KLV_CLASS(TKlvBaseCompletionProposalForm, TCustomForm)
 public:
  explicit TKlvBaseCompletionProposalForm(TComponent* AOwner);
  ~TKlvBaseCompletionProposalForm() override;

  // Lists: the display texts, the texts to insert, and the rows shown (with filtering,
  // each row's ItemList index rides in its object slot).
  TStringList* GetItemList() const { return FItemList.get(); }
  void SetItemList(TStrings* Value);
  TStringList* GetInsertList() const { return FInsertList.get(); }
  void SetInsertList(TStrings* Value);
  TStringList* GetShownList() const { return FShownList.get(); }

  const std::string& GetTypedText() const { return FTypedText; }
  void SetTypedText(const std::string& Value);
  // The owner's lists hold only what begins with Typed (a list too long to hold whole,
  // narrowed): whenever the typed text changes from it, OnRefill makes them again before the
  // rows are filtered. Not narrowed: the rows are filtered from the lists as they are.
  void SetNarrowedTo(bool Narrowed, const std::string& Typed) {
    FNarrowed = Narrowed;
    FNarrowedTo = Typed;
  }
  bool GetNarrowed() const { return FNarrowed; }
  int32_t GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int32_t Value);
  void MoveSelection(int32_t Delta);
  int32_t ItemListIndex(int32_t Row) const;
  bool ItemMatches(int32_t Index);
  void FilterItems();

  int32_t GetNbLinesInWindow() const { return FNbLinesInWindow; }
  void SetNbLinesInWindow(int32_t Value);
  int32_t GetRowHeight() const { return FRowHeight; }
  int32_t GetTitleHeight() const { return FTitleHeight; }
  int32_t GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t Value);
  int32_t GetMargin() const { return FMargin; }
  void SetMargin(int32_t Value);
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  TFont* GetTitleFont() const { return FTitleFont.get(); }
  void SetTitleFont(TFont* Value);
  bool GetResizeable() const { return FResizeable; }
  void SetResizeable(bool Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TProposalColumns* GetColumns() const { return FColumns.get(); }
  void SetColumns(TProposalColumns* Value);

  TColor GetClSelect() const { return FClSelect; }
  void SetClSelect(TColor Value) { FClSelect = Value; }
  TColor GetClSelectedText() const { return FClSelectedText; }
  void SetClSelectedText(TColor Value) { FClSelectedText = Value; }
  TColor GetClBackground() const { return FClBackground; }
  void SetClBackground(TColor Value) { FClBackground = Value; }
  TColor GetClTitleBackground() const { return FClTitleBackground; }
  void SetClTitleBackground(TColor Value) { FClTitleBackground = Value; }

  // The proposal's option bits that concern the popup (comparison, filtering, title,
  // insert list, formatting, Tab and Enter).
  TKlvCompletionOptions GetOptions() const { return FOptions; }
  void SetOptions(TKlvCompletionOptions Value) { FOptions = Value; }
  KlvCompletionType GetShownKind() const { return FShownKind; }
  // The list has a sizing frame, the passive boxes none: a change between them makes
  // the window again.
  void SetShownKind(KlvCompletionType Value);
  KlvCompletionType GetDefaultKind() const { return FDefaultKind; }
  void SetDefaultKind(KlvCompletionType Value);
  int32_t GetCurrentIndex() const { return FCurrentIndex; }
  void SetCurrentIndex(int32_t Value) { FCurrentIndex = Value; }
  const std::string& GetEndOfTokenChr() const { return FEndOfTokenChr; }
  void SetEndOfTokenChr(const std::string& Value) { FEndOfTokenChr = Value; }
  const std::string& GetTriggerChars() const { return FTriggerChars; }
  void SetTriggerChars(const std::string& Value) { FTriggerChars = Value; }
  TKlvCharSet& EndOfTokenSet() { return FEndOfTokenSet; }
  TCustomKlvEdit* GetActiveEditor() const { return FActiveEditor; }
  void SetActiveEditor(TCustomKlvEdit* Value) { FActiveEditor = Value; }
  TScrollBar* GetScrollBar() const { return FScrollBar; }

  void UpdateRowHeight();
  void ResizeBuffers();
  void UpdateScrollBar();
  // The hint and parameter boxes open without taking the focus or the activation.
  void ShowPassive();
  // Draws the popup into a device context of its client size (what WM_PAINT shows).
  void PaintTo(HDC DC);
  // The whole size a ctCode popup gets for NbLinesInWindow rows.
  int32_t CodeHeightFor(int32_t Rows) const;

  TCompletionKeyTyped OnKeyTyped;
  TCompletionAccept OnValidate;
  TNotifyEvent OnCancel;
  // A posted reopening (see the proposal): run from the message loop, not from a key.
  TNotifyEvent OnDeferredOpen;
  // A posted closing: the list of an editor that is being destroyed closes once that is
  // over (hiding it at once would activate the owner form, which focuses that editor).
  TNotifyEvent OnDeferredClose;
  TKlvBaseCompletionProposalPaintItem OnPaintItem;
  TKlvBaseCompletionProposalMeasureItem OnMeasureItem;
  TCompletionChange OnChangeItem;
  TCompletionParameter OnParameterToken;
  TNotifyEvent OnPopupShow;
  TNotifyEvent OnPopupClose;
  // Set by the proposal: makes the lists again for the typed text (see SetNarrowedTo).
  TNotifyEvent OnRefill;
  // Set by the proposal: its Width and NbLinesInWindow follow what the user dragged.
  TDelegate<void(int32_t Width, int32_t Lines)> OnRememberSize;

  // Post the deferred-open and deferred-close messages to the popup's window.
  void PostDeferredOpen();
  void PostDeferredClose();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void DblClick() override;
  void PaintWindow(HDC DC) override;
  void DoShow() override;
  void DoHide() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 public:
  // The drop shadow the box casts while shown (none before it first shows).
  TDropShadow* Shadow() const { return FShadow.get(); }

 private:
  // The shadow follows the window: shown, moved, sized and hidden with it.
  void UpdateShadow();
  void Cancel();
  void Accept(TShiftState Shift, char EndToken);
  void TypedChar(char Key);
  void PrepareListCanvas();
  void PaintCode(TCanvas* Target);
  void PaintPassive(TCanvas* Target);
  void FontsChanged(TObject* Sender);
  void ItemListChanged(TObject* Sender);
  void ScrollBarChange(TObject* Sender);
  void ScrollBarScroll(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos);
  void ScrollBarEnter(TObject* Sender);
  void Activated(bool Active);
  void SnapSize(WINDOWPOS& Pos);
  void AfterResize();
  int32_t ScrollBarWidth() const;
  TCustomForm* NcTarget() const;
  std::string MatchTextOf(int32_t Index);

  std::string FTypedText;
  bool FNarrowed = false;
  bool FRefilling = false;
  std::string FNarrowedTo;
  std::unique_ptr<TStringList> FItemList;
  std::unique_ptr<TStringList> FInsertList;
  std::unique_ptr<TStringList> FShownList;
  // Plain texts of formatted items, made once per ItemList change.
  std::vector<std::string> FPlainCache;
  bool FPlainCacheValid = false;
  int32_t FSelectedIndex = 0;
  int32_t FNbLinesInWindow = 8;
  int32_t FFontHeight = 0;
  int32_t FTitleFontHeight = 0;
  TScrollBar* FScrollBar = nullptr;
  TColor FClSelect = clHighlight;
  TColor FClSelectedText = clHighlightText;
  TColor FClTitleBackground = clBtnFace;
  TColor FClBackground = clWindow;
  TKlvCharSet FEndOfTokenSet;
  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TBitmap> FTitleBitmap;
  std::unique_ptr<TCanvas> FPaintCanvas;
  TCustomKlvEdit* FActiveEditor = nullptr;
  std::string FTitle;
  std::unique_ptr<TFont> FTitleFont;
  std::unique_ptr<TFont> FFont;
  bool FResizeable = true;
  int32_t FItemHeight = 0;
  int32_t FMargin = 2;
  int32_t FRowHeight = 0;
  TCustomImageList* FImages = nullptr;
  TKlvCompletionOptions FOptions;
  int32_t FMouseWheelAccumulator = 0;
  KlvCompletionType FShownKind = ctCode;
  std::unique_ptr<TDropShadow> FShadow;
  HWND FShadowOwner = nullptr;
  KlvCompletionType FDefaultKind = ctCode;
  int32_t FCurrentIndex = 0;
  std::string FEndOfTokenChr;
  std::string FTriggerChars;
  bool FOldShowCaret = false;
  int32_t FTitleHeight = 0;
  std::unique_ptr<TProposalColumns> FColumns;
  bool FInFocusList = false;
  TLifeFlag FLife;
};

// ---- The proposal ---------------------------------------------------------------------

class TKlvBaseCompletionProposal : public TComponent {
  KLV_CLASS(TKlvBaseCompletionProposal, TComponent)
 public:
  explicit TKlvBaseCompletionProposal(TComponent* AOwner);
  ~TKlvBaseCompletionProposal() override;

  // Options: a differing value goes to the popup (bits 0 to 5, 9 and 10).
  TKlvCompletionOptions GetOptions() const { return FOptions; }
  virtual void SetOptions(TKlvCompletionOptions Value);
  virtual void CancelParamsHint();
  virtual void EditorCommandHook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command,
                                 char& AChar, void* Data, void* HandlerData) {}
  // Opens the popup at screen point (x, y) in the given mode.
  virtual void ExecuteAt(const std::string& ACurrentInput, int32_t x, int32_t y, KlvCompletionType Kind);

  void AddItem(const std::string& ADisplayText, const std::string& AInsertText);
  TStringList* GetItemList() const { return FForm->GetItemList(); }
  void SetItemList(TStrings* Value) { FForm->SetItemList(Value); }
  TStringList* GetInsertList() const { return FForm->GetInsertList(); }
  void SetInsertList(TStrings* Value) { FForm->SetInsertList(Value); }
  int32_t GetSelectedIndex() const { return FForm->GetSelectedIndex(); }
  KlvCompletionType GetShownKind() const { return FForm->GetShownKind(); }
  void SetShownKind(KlvCompletionType Value) { FForm->SetShownKind(Value); }
  KlvCompletionType GetDefaultType() const { return FForm->GetDefaultKind(); }
  void SetDefaultType(KlvCompletionType Value) { FForm->SetDefaultKind(Value); }
  int32_t GetNbLinesInWindow() const { return FNbLinesInWindow; }
  void SetNbLinesInWindow(int32_t Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  const std::string& GetEndOfTokenChr() const { return FForm->GetEndOfTokenChr(); }
  void SetEndOfTokenChr(const std::string& Value) { FForm->SetEndOfTokenChr(Value); }
  const std::string& GetTriggerChars() const { return FForm->GetTriggerChars(); }
  void SetTriggerChars(const std::string& Value) { FForm->SetTriggerChars(Value); }
  const std::string& GetTitle() const { return FForm->GetTitle(); }
  void SetTitle(const std::string& Value) { FForm->SetTitle(Value); }
  TFont* GetFont() const { return FForm->GetFont(); }
  void SetFont(TFont* Value) { FForm->SetFont(Value); }
  TFont* GetTitleFont() const { return FForm->GetTitleFont(); }
  void SetTitleFont(TFont* Value) { FForm->SetTitleFont(Value); }
  TProposalColumns* GetColumns() const { return FForm->GetColumns(); }
  void SetColumns(TProposalColumns* Value) { FForm->SetColumns(Value); }
  bool GetResizeable() const { return FForm->GetResizeable(); }
  void SetResizeable(bool Value) { FForm->SetResizeable(Value); }
  int32_t GetItemHeight() const { return FForm->GetItemHeight(); }
  void SetItemHeight(int32_t Value) { FForm->SetItemHeight(Value); }
  int32_t GetMargin() const { return FForm->GetMargin(); }
  void SetMargin(int32_t Value) { FForm->SetMargin(Value); }
  TCustomImageList* GetImages() const { return FForm->GetImages(); }
  void SetImages(TCustomImageList* Value) { FForm->SetImages(Value); }
  TColor GetClSelect() const { return FForm->GetClSelect(); }
  void SetClSelect(TColor Value) { FForm->SetClSelect(Value); }
  TColor GetClSelectedText() const { return FForm->GetClSelectedText(); }
  void SetClSelectedText(TColor Value) { FForm->SetClSelectedText(Value); }
  TColor GetClBackground() const { return FForm->GetClBackground(); }
  void SetClBackground(TColor Value) { FForm->SetClBackground(Value); }
  TColor GetClTitleBackground() const { return FForm->GetClTitleBackground(); }
  void SetClTitleBackground(TColor Value) { FForm->SetClTitleBackground(Value); }
  TKlvBaseCompletionProposalForm* GetForm() const { return FForm; }

  // Deactivates (hides) the popup.
  void ClosePopup();

  std::string PreviousToken;

  TCompletionExecute OnExecute;
  TNotifyEvent OnClose;
  TNotifyEvent OnShow;
  // Reached in the popup.
  TKlvBaseCompletionProposalPaintItem& OnPaintItem() { return FForm->OnPaintItem; }
  TKlvBaseCompletionProposalMeasureItem& OnMeasureItem() { return FForm->OnMeasureItem; }
  TCompletionChange& OnChange() { return FForm->OnChangeItem; }
  TCompletionParameter& OnParameterToken() { return FForm->OnParameterToken; }

 protected:
  void PlacePopup(int32_t& x, int32_t& y, KlvCompletionType Kind);
  // The editor whose caret placement rules (line height, monitor) apply.
  virtual TCustomKlvEdit* PlacementEditor() const { return FForm->GetActiveEditor(); }

  TKlvBaseCompletionProposalForm* FForm = nullptr;  // owned (component owner)
  int32_t FWidth = 260;
  TKlvCompletionOptions FOptions;
  int32_t FNbLinesInWindow = 8;
  bool FCanExecute = false;

 private:
  void FormShown(TObject* Sender) { OnShow(this); }
  void FormClosed(TObject* Sender) { OnClose(this); }
  void RememberSize(int32_t AWidth, int32_t Lines);
};

class TKlvCompletionProposal : public TKlvBaseCompletionProposal {
  KLV_CLASS(TKlvCompletionProposal, TKlvBaseCompletionProposal)
 public:
  explicit TKlvCompletionProposal(TComponent* AOwner);
  ~TKlvCompletionProposal() override;

  void SetOptions(TKlvCompletionOptions Value) override;
  void CancelParamsHint() override;
  void EditorCommandHook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command, char& AChar,
                         void* Data, void* HandlerData) override;
  void ExecuteAt(const std::string& ACurrentInput, int32_t x, int32_t y, KlvCompletionType Kind) override;
  // Gathers the word at the caret of an attached editor and opens the popup there.
  virtual void ActivateFor(TCustomKlvEdit* AEditor);

  TCustomKlvEdit* GetEditor() const { return FEditor; }
  void SetEditor(TCustomKlvEdit* Value);
  // Attaches another editor besides Editor (or detaches one).
  void AddEditor(TCustomKlvEdit* AEditor) { HookEditor(AEditor); }
  bool RemoveEditor(TCustomKlvEdit* AEditor);
  int32_t EditorsCount() const { return int32_t(FEditors.size()); }
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  int32_t GetTimerInterval() const { return FTimerInterval; }
  void SetTimerInterval(int32_t Value);
  // The built-in timer while scoUseBuiltInTimer is set, else null.
  TTimer* GetTimer() const { return FTimer; }
  // The 1-based column where the word being completed starts.
  int32_t GetCompletionStart() const { return FCompletionStart; }
  TCustomKlvEdit* GetActiveEditor() const { return FForm->GetActiveEditor(); }

  // Hides the popup (stopping the timer); CancelPopup also tells OnCancelled.
  void HidePopup();
  void CancelPopup();
  // Puts the selected item into the active editor as one undo step (what Tab, Enter,
  // an end-of-token character and a double click do).
  void AcceptItem(TObject* Sender, TShiftState Shift, char EndToken);

  TCodeCompletionEvent OnCodeCompletion;
  TAfterCodeCompletionEvent OnAfterCodeCompletion;
  TNotifyEvent OnCancelled;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TCustomKlvEdit* PlacementEditor() const override { return GetActiveEditor(); }

 private:
  void HookEditor(TCustomKlvEdit* AEditor);
  void UnhookEditor(TCustomKlvEdit* AEditor);
  bool IsAttached(const TCustomKlvEdit* AEditor) const;
  void EditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void EditorKeyPress(TObject* Sender, char& Key);
  void TimerExecute(TObject* Sender);
  void PopupKeyTyped(TObject* Sender, char& Key);
  void RefillList(TObject* Sender);
  void PopupCancelled(TObject* Sender);
  void DeferredOpen(TObject* Sender);
  void DeferredClose(TObject* Sender);
  void StopTimer();
  void CommandHookThunk(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command, char& AChar,
                        void* Data, void* HandlerData) {
    EditorCommandHook(Sender, AfterProcessing, Handled, Command, AChar, Data, HandlerData);
  }

  std::vector<TCustomKlvEdit*> FEditors;
  TShortCut FShortCut = 16416;
  bool FNoNextKey = false;
  int32_t FCompletionStart = 0;
  TTimer* FTimer = nullptr;  // owned (component owner)
  int32_t FTimerInterval = 1000;
  TCustomKlvEdit* FEditor = nullptr;
  // The editor a posted reopening is for (cleared when that editor goes away).
  TCustomKlvEdit* FReopenEditor = nullptr;
};
