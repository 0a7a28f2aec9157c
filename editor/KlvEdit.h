// The syntax-aware edit control: TCustomKlvEdit owns a line buffer, an undo and a redo
// list, a gutter with marks, a key map and handler chains, and paints its text through
// an optional highlighter; TKlvEdit publishes its properties. The control's work is
// split over several sources: KlvEdit.cpp (object, state, undo, coordinates, caret and
// scrolling), KlvEdit_Select.cpp (selection and text changes), KlvEdit_Paint.cpp,
// KlvEdit_Commands.cpp (command pipeline and editing commands), KlvEdit_Scan.cpp,
// KlvEdit_Marks.cpp, KlvEdit_Clipboard.cpp, KlvEdit_Replace.cpp (search and replace
// driver), KlvEdit_Mouse.cpp (mouse, drag and drop) and KlvEdit_Window.cpp (window
// messages, input method, dropped files, edit actions).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Set.h"
#include "classlib/StdCtrls.h"
#include "editor/KlvEditHighlighter.h"
#include "editor/KlvEditKbdHandler.h"
#include "editor/KlvEditKeyCmds.h"
#include "editor/KlvEditLongLines.h"
#include "editor/KlvEditMiscClasses.h"
#include "editor/KlvEditScanQueue.h"
#include "editor/KlvEditSearch.h"
#include "editor/KlvEditTextBuffer.h"
#include "editor/KlvEditTextDrawer.h"
#include "editor/KlvEditTypes.h"
#include "editor/KlvEditWordWrap.h"

KLV_EXCEPTION(EKlvEditError, Exception);

constexpr TKlvEditorCommand ecFocusIn = 480;
constexpr TKlvEditorCommand ecFocusOut = 481;

enum TKlvEditorOption {
  eoAltSetsColumnMode,
  eoAutoIndent,
  eoAutoSizeMaxScrollWidth,
  eoDisableScrollArrows,
  eoDragDropEditing,
  eoDropFiles,
  eoEnhanceHomeKey,
  eoGroupUndo,
  eoHalfPageScroll,
  eoHideShowScrollbars,
  eoKeepCaretX,
  eoNoCaret,
  eoNoSelection,
  eoRightMouseMovesCursor,
  eoScrollByOneLess,
  eoScrollHintFollows,
  eoScrollPastEof,
  eoScrollPastEol,
  eoShowScrollHint,
  eoShowSpecialChars,
  eoSmartTabDelete,
  eoSmartTabs,
  eoSpecialLineDefaultFg,
  eoTabIndent,
  eoTabsToSpaces,
  eoTrimTrailingSpaces,
};
using TKlvEditorOptions = TSet<TKlvEditorOption>;
constexpr uint32_t KlvDefaultOptionsValue = 0x03360092;
inline TKlvEditorOptions KlvDefaultOptions() { return TKlvEditorOptions::FromInt(KlvDefaultOptionsValue); }

enum TKlvStateFlag {
  sfCaretChanged,
  sfScrollbarChanged,
  sfLinesChanging,
  sfIgnoreNextChar,
  sfCaretVisible,
  sfDblClicked,
  sfPossibleGutterClick,
  sfWaitForDragging,
  sfInsideRedo,
  sfGutterDragging,
};
using TKlvStateFlags = TSet<TKlvStateFlag>;

enum TKlvStatusChange {
  scAll,
  scCaretX,
  scCaretY,
  scLeftChar,
  scTopLine,
  scInsertMode,
  scModified,
  scSelection,
  scReadOnly
};
using TKlvStatusChanges = TSet<TKlvStatusChange>;

enum TKlvEditCaretType { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum TScrollHintFormat { shfTopLineOnly, shfTopToBottom };
enum TKlvBorderStyle { kbsNone, kbsSingle };
enum TKlvReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };
enum TTransientType { ttBefore, ttAfter };

class TApplicationEvents;
class TCustomKlvEdit;
class TKlvEditMark;

using TPlaceMarkEvent = TDelegate<void(TObject* Sender, TKlvEditMark*& Mark)>;
using TProcessCommandEvent = TDelegate<void(TObject* Sender, TKlvEditorCommand& Command, char& AChar, void* Data)>;
using TContextHelpEvent = TDelegate<void(TObject* Sender, const std::string& Word)>;
using TDropFilesEvent = TDelegate<void(TObject* Sender, int32_t X, int32_t Y, TStrings* AFiles)>;
using TGutterClickEvent =
    TDelegate<void(TObject* Sender, TMouseButton Button, int32_t X, int32_t Y, int32_t Line, TKlvEditMark* Mark)>;
using TGutterGetTextEvent = TDelegate<void(TObject* Sender, int32_t aLine, std::string& aText)>;
using TGutterPaintEvent = TDelegate<void(TObject* Sender, int32_t aLine, int32_t X, int32_t Y)>;
using TPaintEvent = TDelegate<void(TObject* Sender, TCanvas* ACanvas)>;
using TReplaceTextEvent = TDelegate<void(TObject* Sender, const std::string& ASearch, const std::string& AReplace,
                                         int32_t Line, int32_t Column, TKlvReplaceAction& Action)>;
using TKlvScrollEvent = TDelegate<void(TObject* Sender, TScrollBarKind ScrollBar)>;
using TSpecialLineColorsEvent = TDelegate<void(TObject* Sender, int32_t Line, bool& Special, TColor& FG, TColor& BG)>;
using TStatusChangeEvent = TDelegate<void(TObject* Sender, TKlvStatusChanges Changes)>;
// Text to be inserted holds Count characters the code page cannot hold: Insert (false on
// entry) says whether it goes in with '?' in their places.
using TKlvUnfitTextEvent = TDelegate<void(TObject* Sender, size_t Count, bool& Insert)>;
using TPaintTransient = TDelegate<void(TObject* Sender, TCanvas* Canvas, TTransientType TransientType)>;
using THookedCommandEvent = TDelegate<void(TObject* Sender, bool AfterProcessing, bool& Handled,
                                           TKlvEditorCommand& Command, char& AChar, void* Data, void* HandlerData)>;

// ---- Marks ----------------------------------------------------------------------------

class TKlvEditMark : public TObject {
  KLV_CLASS(TKlvEditMark, TObject)
 public:
  explicit TKlvEditMark(TCustomKlvEdit* AOwner);

  // The owner while its mark list still holds this mark, else nullptr (and the
  // reference is dropped).
  virtual TCustomKlvEdit* GetEdit();
  virtual void SetChar(int32_t Value) { FChar = Value; }
  virtual void SetImage(int32_t Value);
  virtual void SetLine(int32_t Value);
  void SetVisible(bool Value);
  void SetInternalImage(bool Value);
  bool IsBookmark() const { return FBookmarkNum >= 0; }

  int32_t GetLine() const { return FLine; }
  int32_t GetChar() const { return FChar; }
  int32_t GetImageIndex() const { return FImage; }
  bool GetVisible() const { return FVisible; }
  bool GetInternalImage() const { return FInternalImage; }
  int32_t GetBookmarkNumber() const { return FBookmarkNum; }
  void SetBookmarkNumber(int32_t Value) { FBookmarkNum = Value; }

 private:
  int32_t FLine = 0;
  int32_t FChar = 0;
  int32_t FImage = 0;
  TCustomKlvEdit* FEdit;
  bool FVisible = false;
  bool FInternalImage = false;
  int32_t FBookmarkNum = -1;
};

using TKlvEditMarks = std::array<TKlvEditMark*, 16>;

class TKlvEditMarkList : public TObject {
  KLV_CLASS(TKlvEditMarkList, TObject)
 public:
  explicit TKlvEditMarkList(TCustomKlvEdit* AOwner) : FEdit(AOwner) {}
  // Frees every mark still held.
  ~TKlvEditMarkList() override;
  TKlvEditMarkList(const TKlvEditMarkList&) = delete;
  TKlvEditMarkList& operator=(const TKlvEditMarkList&) = delete;

  void Add(TKlvEditMark* Item);
  void Place(TKlvEditMark* Mark);
  void Remove(TKlvEditMark* Item);
  void DeleteAt(int32_t Index);
  void ClearLine(int32_t Line);
  TKlvEditMark* GetMark(int32_t Index) const { return FItems[size_t(Index)]; }
  int32_t Count() const { return int32_t(FItems.size()); }
  bool Contains(const TKlvEditMark* Mark) const;
  void GetMarksForLine(int32_t Line, TKlvEditMarks& Marks) const;

  TNotifyEvent OnChange;

 private:
  TCustomKlvEdit* FEdit;
  std::vector<TKlvEditMark*> FItems;
};

struct THookedCommandHandlerEntry {
  void* FData;
  THookedCommandEvent FEvent;
};

// A paint plug-in: told after every paint and whenever lines are inserted or deleted.
class TKlvEditPlugin : public TObject {
  KLV_CLASS(TKlvEditPlugin, TObject)
 public:
  explicit TKlvEditPlugin(TCustomKlvEdit* AOwner);
  ~TKlvEditPlugin() override;
  virtual void AfterPaint(TCanvas* ACanvas, const TRect& AClip, int32_t FirstLine, int32_t LastLine) {}
  virtual void LinesInserted(int32_t FirstLine, int32_t Count) {}
  virtual void LinesDeleted(int32_t FirstLine, int32_t Count) {}

 protected:
  friend class TCustomKlvEdit;
  TCustomKlvEdit* FOwner;
};

// ---- The control ----------------------------------------------------------------------

class TCustomKlvEdit : public TCustomControl {
  KLV_CLASS(TCustomKlvEdit, TCustomControl)
  friend class TKlvWordWrapPlugin;
  friend class TKlvEditMark;
  friend class TKlvEditPlugin;

 public:
  explicit TCustomKlvEdit(TComponent* AOwner);
  ~TCustomKlvEdit() override;
  void BeforeDestruction() override;

  // ---- Object, options and state
  void BeginUpdate() { IncPaintLock(); }
  void EndUpdate() { DecPaintLock(); }
  // While a block of lines changes (a paste, an undo or redo step, a replace-all), its
  // lines only join the queue of lines to scan; the background scan starts when the
  // outermost batch ends.
  void BeginScanBatch() { ++FScanBatch; }
  void EndScanBatch();

  // ---- Scanning the highlighter's ranges
  // Each line stores the highlighter's range at its end. They are scanned lazily: a line
  // that changes (and a loaded or new text, and every line when the highlighter changes)
  // joins a queue; painting scans what the lines in view need, queries scan up to the
  // line they ask about, and the rest is scanned on the window thread in steps of a few
  // milliseconds from a timer, repainting what turns out different. Lines in view far
  // behind the scanned part are painted from a provisional state (a fresh start some
  // lines above the view) until the scan reaches them.
  // True while lines wait for their scan.
  bool GetScanPending() const { return FHighlighter != nullptr && !FScanQueue.Empty(); }
  // How much of the document is certain: the lines before the first waiting one, in
  // percent of all lines (100 when none waits).
  int32_t GetScanProgress() const;
  // The range at the end of line Index (0-based) as a scan from the first line gives it:
  // the lines up to it are scanned first where they wait.
  intptr_t GetLineRange(int32_t Index);
  // Scans every waiting line now.
  void FinishScan();
  // One step of the background scan, of about Ms milliseconds; true while lines wait.
  bool ScanStep(double Ms);
  // Called after each background step and when the scan ends.
  TNotifyEvent OnScanProgress;
  void BeginUndoBlock() { FUndoList->BeginBlock(); }
  void EndUndoBlock() { FUndoList->EndBlock(); }
  void LockUndo();
  void UnlockUndo();
  std::string GetAllText() const { return FLines->GetTextStr(); }
  void SetAllText(const std::string& Value) { FLines->SetText(Value); }
  std::string GetLineText() const;
  void SetLineText(const std::string& Value);
  void ClearAll();
  bool GetModified() const { return FModified; }
  void SetModified(bool Value);
  virtual bool GetReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool Value);
  void FontChanged();
  void RegisterCommandHandler(const THookedCommandEvent& AHandlerProc, void* AHandlerData);
  void UnregisterCommandHandler(const THookedCommandEvent& AHandlerProc);
  int32_t CommandHookCount() const { return int32_t(FHookedCommandHandlers.size()); }
  void AddKeyDownHandler(const TKeyEvent& H) { FKbdHandler->AddKeyDownHandler(H); }
  void RemoveKeyDownHandler(const TKeyEvent& H) { FKbdHandler->RemoveKeyDownHandler(H); }
  void AddKeyPressHandler(const TKeyPressEvent& H) { FKbdHandler->AddKeyPressHandler(H); }
  void RemoveKeyPressHandler(const TKeyPressEvent& H) { FKbdHandler->RemoveKeyPressHandler(H); }
  void AddMouseDownHandler(const TMouseEvent& H) { FKbdHandler->AddMouseDownHandler(H); }
  void RemoveMouseDownHandler(const TMouseEvent& H) { FKbdHandler->RemoveMouseDownHandler(H); }
  void AddFocusControl(TWinControl* aControl) { FFocusList.push_back(aControl); }
  void RemoveFocusControl(TWinControl* aControl);
  TKlvCharSet GetIdentChars() const;
  bool IsIdentChar(char C) const;
  bool IsWhiteChar(char C) const { return C != 0 && !IsIdentChar(C); }

  // Undo and redo
  void Undo();
  void Redo();
  bool CanUndo() const { return !GetReadOnly() && FUndoList->CanUndo(); }
  bool CanRedo() const { return !GetReadOnly() && FRedoList->CanUndo(); }
  void ClearUndo();
  int32_t GetMaxUndo() const { return FUndoList->GetMaxUndoActions(); }
  void SetMaxUndo(int32_t Value);
  TKlvEditUndoList* GetUndoList() const { return FUndoList.get(); }
  TKlvEditUndoList* GetRedoList() const { return FRedoList.get(); }

  // ---- Coordinates, caret and scrolling
  TDisplayCoord BufferToDisplayPos(const TBufferCoord& P) const;
  TBufferCoord DisplayToBufferPos(const TDisplayCoord& P) const;
  int32_t GetDisplayLineCount() const;
  int32_t LineToRow(int32_t aLine) const;
  int32_t RowToLine(int32_t aRow) const;
  TPoint RowColumnToPixels(const TDisplayCoord& P) const;
  TDisplayCoord PixelsToDisplayPos(int32_t X, int32_t Y) const;
  TDisplayCoord PixelsToDisplayPosTrunc(int32_t X, int32_t Y) const;
  TDisplayCoord GetDisplayCaret() const;
  int32_t GetDisplayX() const { return GetDisplayCaret().Column; }
  int32_t GetDisplayY() const { return GetDisplayCaret().Row; }
  TBufferCoord GetCaretXY() const { return FCaret; }
  int32_t GetCaretX() const { return FCaret.Char; }
  int32_t GetCaretY() const { return FCaret.Line; }
  virtual void SetCaretXY(const TBufferCoord& Value);
  void SetCaretX(int32_t X) { SetCaretXY(BufferCoord(X, FCaret.Line)); }
  void SetCaretY(int32_t Y) { SetCaretXY(BufferCoord(FCaret.Char, Y)); }
  virtual void PlaceCaret(const TBufferCoord& Value) { SetCaretXYEx(true, Value); }
  void PlaceCaretX(int32_t X) { PlaceCaret(BufferCoord(X, FCaret.Line)); }
  void PlaceCaretY(int32_t Y) { PlaceCaret(BufferCoord(FCaret.Char, Y)); }
  virtual void SetCaretXYEx(bool CallEnsureCursorPos, TBufferCoord Value);
  void SetInternalDisplayXY(const TDisplayCoord& aPos);
  void UpdateLastCaretX();
  void MoveCaretAndSelection(const TBufferCoord& ptBefore, const TBufferCoord& ptAfter, bool SelectionCommand);
  void SetCaretAndSelection(const TBufferCoord& ptCaret, const TBufferCoord& ptBefore, const TBufferCoord& ptAfter);
  void MoveCaretHorz(int32_t DX, bool SelectionCommand);
  void MoveCaretVert(int32_t DY, bool SelectionCommand);
  void DoHomeKey(bool Selection);
  void GotoLineAndCenter(int32_t ALine);
  int32_t GetTopLine() const { return FTopLine; }
  void SetTopLine(int32_t Value);
  int32_t GetLeftChar() const { return FLeftChar; }
  void SetLeftChar(int32_t Value);
  void EnsureCursorPosVisible() { EnsureCursorPosVisibleEx(false); }
  void EnsureCursorPosVisibleEx(bool ForceToMiddle);
  void UpdateScrollBars();
  void InitializeCaret();
  void UpdateCaret();
  void ShowCaret();
  void HideCaret();
  bool GetAlwaysShowCaret() const { return FAlwaysShowCaret; }
  void SetAlwaysShowCaret(bool Value);
  int32_t GetLinesInWindow() const { return FLinesInWindow; }
  int32_t GetCharsInWindow() const { return FCharsInWindow; }
  int32_t GetCharWidth() const { return FCharWidth; }
  int32_t GetLineHeight() const { return FTextHeight; }
  int32_t GetGutterWidth() const { return FGutterWidth; }
  int32_t GetTextOffset() const { return FTextOffset; }
  bool GetCaretAtEndOfRow() const { return FCaretAtEOL; }
  // The text of the scroll hint for the current view (as the thumb drag shows it).
  std::string ScrollHintText() const;
  // The thumb position a top row shows and the top row a thumb position means
  // (scaled beyond 32767 rows without overflow).
  int32_t TopLineToScrollPos(int32_t aTopLine) const;
  int32_t ScrollPosToTopLine(int32_t aPos) const;

  // ---- Selection and text change primitives
  bool SelAvail() const;
  bool HasSelection() const { return SelAvail(); }
  bool SelectionSpansLines() const;
  bool SelectionCoversCaretLine() const;
  TBufferCoord GetBlockBegin() const;
  TBufferCoord GetBlockEnd() const;
  TBufferCoord GetRawBlockBegin() const { return FBlockBegin; }
  TBufferCoord GetRawBlockEnd() const { return FBlockEnd; }
  void SetBlockBegin(TBufferCoord Value);
  void SetBlockEnd(TBufferCoord Value);
  void SelectAll();
  bool IsPointInSelection(const TBufferCoord& Value) const;
  std::string GetSelText() const;
  std::string GetSelectedText() const { return GetSelText(); }
  void SetSelText(const std::string& Value) { SetSelectedTextEx(Value); }
  void SetSelectedTextEx(const std::string& Value);
  void ClearSelection();
  void SetSelTextPrimitive(TKlvSelectionMode PasteMode, const std::string& Value) {
    SetSelTextPrimitiveEx(PasteMode, Value, true);
  }
  void SetSelTextPrimitiveEx(TKlvSelectionMode PasteMode, const std::string& Value, bool AddToUndoList);
  void InsertBlock(const TBufferCoord& BB, const TBufferCoord& BE, const std::string& ChangeStr);
  TKlvSelectionMode GetSelectionMode() const { return FSelectionMode; }
  void SetSelectionMode(TKlvSelectionMode Value);
  int32_t GetSelStart();
  void SetSelStart(int32_t Value);
  int32_t GetSelEnd();
  void SetSelEnd(int32_t Value);
  int32_t GetSelLength();
  void SetSelLength(int32_t Value);
  int32_t RowColToCharIndex(const TBufferCoord& RowCol) const;
  TBufferCoord CharIndexToRowCol(int32_t Index) const;
  std::string GetWordAtCaret() { return GetWordAtRowCol(FCaret); }
  std::string GetWordAtRowCol(const TBufferCoord& XY) const;
  void SetWordBlock(TBufferCoord Value);
  void ProperSetLine(int32_t ALine, std::string_view ALineText);
  void DoLinesInserted(int32_t FirstLine, int32_t Count);
  void DoLinesDeleted(int32_t FirstLine, int32_t Count);

  // ---- Painting
  void InvalidateLine(int32_t Line);
  void InvalidateLines(int32_t FirstLine, int32_t LastLine);
  void InvalidateGutterLine(int32_t aLine) { InvalidateGutterLines(aLine, aLine); }
  void InvalidateGutterLines(int32_t FirstLine, int32_t LastLine);
  void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
  void InvalidateSelection() { InvalidateLines(GetBlockBegin().Line, GetBlockEnd().Line); }
  virtual void InvalidateArea(const TRect& R, bool Erase);
  // Immediately repaints whatever is invalid.
  void Update() override;

  // ---- Commands
  virtual void CommandProcessor(TKlvEditorCommand Command, char AChar, void* Data) {
    ProcessCommand(Command, AChar, Data);
  }
  virtual void ProcessCommand(TKlvEditorCommand Command, char AChar, void* Data);
  TKlvEditorCommand TranslateKeyCode(uint16_t Code, TShiftState Shift, void*& Data);
  virtual TBufferCoord NextWordPosAt(const TBufferCoord& XY);
  TBufferCoord NextWordPos() { return NextWordPosAt(FCaret); }
  virtual TBufferCoord WordStartAt(const TBufferCoord& XY) const;
  TBufferCoord WordStart() const { return WordStartAt(FCaret); }
  virtual TBufferCoord WordEndAt(const TBufferCoord& XY) const;
  TBufferCoord WordEnd() const { return WordEndAt(FCaret); }
  virtual TBufferCoord PrevWordPosAt(const TBufferCoord& XY);
  TBufferCoord PrevWordPos() { return PrevWordPosAt(FCaret); }
  virtual TBufferCoord GetMatchingBracketAt(const TBufferCoord& APoint);
  TBufferCoord GetMatchingBracket() { return GetMatchingBracketAt(FCaret); }
  virtual void JumpToMatchingBracket();
  bool GetHighlighterAttriAt(const TBufferCoord& XY, std::string& Token, TKlvHighlighterAttributes*& Attri);
  bool GetTokenAt(const TBufferCoord& XY, std::string& Token, int32_t& TokenType, int32_t& Start,
                  TKlvHighlighterAttributes*& Attri);
  virtual void ResetKeystrokes() { FKeystrokes->ResetDefaults(); }

  // ---- Clipboard
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool CanPaste() const;
  void DoCopyToClipboard(const std::string& SText);

  // ---- Search and replace
  int32_t SearchReplace(const std::string& ASearch, const std::string& AReplace, TKlvSearchOptions AOptions);
  TKlvEditSearchCustom* GetSearchEngine() const { return FSearchEngine; }
  void SetSearchEngine(TKlvEditSearchCustom* Value);

  // ---- Marks and bookmarks
  void SetBookMark(int32_t BookMark, int32_t X, int32_t Y);
  void ClearBookMark(int32_t BookMark);
  void GotoBookMark(int32_t BookMark);
  bool GetBookMark(int32_t BookMark, int32_t& X, int32_t& Y) const;
  bool IsBookmarkSet(int32_t BookMark) const;
  TKlvEditMarkList* GetMarks() const { return FMarkList.get(); }

  // ---- Mouse and drag and drop
  bool GetPositionUnderMouse(TBufferCoord& P);
  void ComputeCaret(int32_t X, int32_t Y);
  void ComputeScroll(int32_t X, int32_t Y);
  // Drag and drop between edit controls: the source is the control whose selection is
  // dragged. Copy is Ctrl held (same control) or the default (another control); Shift
  // moves from another control.
  bool DragOver(TCustomKlvEdit* Source, int32_t X, int32_t Y, TShiftState Shift);
  void DragDrop(TCustomKlvEdit* Source, int32_t X, int32_t Y, TShiftState Shift);
  void DragCanceled();
  // The class library's drag entry points: another edit control's selection is taken as
  // above (with the keys held now), any other source as the library takes it. A selection
  // dragged out of this control reaches the other controls of the program through them.
  void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int32_t X, int32_t Y) override;
  // The control (not this one) under the pointer while a selection is dragged out.
  TControl* GetDragTarget() const { return FDragTarget; }
  bool IsDragging() const { return FDragging; }
  TPoint GetScrollDeltas() const { return TPoint{FScrollDeltaX, FScrollDeltaY}; }
  // One auto-scroll tick (the timer's handler).
  void ScrollTimerHandler(TObject* Sender);
  bool AutoScrollRunning() const { return FScrollTimer->GetEnabled(); }

  // ---- Properties
  TColor GetActiveLineColor() const { return FActiveLineColor; }
  void SetActiveLineColor(TColor Value);
  TKlvBookMarkOpt* GetBookMarkOptions() const { return FBookMarkOpt.get(); }
  TKlvBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TKlvBorderStyle Value);
  int32_t GetExtraLineSpacing() const { return FExtraLineSpacing; }
  void SetExtraLineSpacing(int32_t Value);
  void SetFont(TFont* Value);
  TKlvGutter* GetGutter() const { return FGutter.get(); }
  void SetGutter(TKlvGutter* Value) { FGutter->Assign(Value); }
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TKlvCustomHighlighter* GetHighlighter() const { return FHighlighter; }
  void SetHighlighter(TKlvCustomHighlighter* Value);
  TKlvEditCaretType GetInsertCaret() const { return FInsertCaret; }
  void SetInsertCaret(TKlvEditCaretType Value);
  bool GetInsertMode() const { return FInserting; }
  void SetInsertMode(bool Value);
  TKlvEditKeyStrokes* GetKeystrokes() const { return FKeystrokes.get(); }
  void SetKeystrokes(TKlvEditKeyStrokes* Value);
  TKlvEditStringList* GetLines() const { return FLines.get(); }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  int32_t GetMaxScrollWidth() const { return FMaxScrollWidth; }
  void SetMaxScrollWidth(int32_t Value);
  TKlvEditorOptions GetOptions() const { return FOptions; }
  void SetOptions(TKlvEditorOptions Value);
  TKlvEditCaretType GetOverwriteCaret() const { return FOverwriteCaret; }
  void SetOverwriteCaret(TKlvEditCaretType Value);
  int32_t GetRightEdge() const { return FRightEdge; }
  void SetRightEdge(int32_t Value);
  TColor GetRightEdgeColor() const { return FRightEdgeColor; }
  void SetRightEdgeColor(TColor Value);
  TColor GetScrollHintColor() const { return FScrollHintColor; }
  void SetScrollHintColor(TColor Value) { FScrollHintColor = Value; }
  TScrollHintFormat GetScrollHintFormat() const { return FScrollHintFormat; }
  void SetScrollHintFormat(TScrollHintFormat Value) { FScrollHintFormat = Value; }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TKlvSelectedColor* GetSelectedColor() const { return FSelectedColor.get(); }
  int32_t GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(int32_t Value);
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  bool GetWordWrap() const { return FWordWrap != nullptr; }
  void SetWordWrap(bool Value);
  TKlvWordWrapPlugin* GetWordWrapPlugin() const { return FWordWrap.get(); }
  TKlvGlyph* GetWordWrapGlyph() const { return FWordWrapGlyph.get(); }
  TKlvStateFlags GetStateFlags() const { return FStateFlags; }
  TKlvStatusChanges GetPendingStatusChanges() const { return FStatusChanges; }
  int32_t GetPaintLock() const { return FPaintLock; }

  // Events
  TNotifyEvent OnChange;
  TPlaceMarkEvent OnClearBookmark;
  TPlaceMarkEvent OnPlaceBookmark;
  TProcessCommandEvent OnCommandProcessed;
  TProcessCommandEvent OnProcessCommand;
  TProcessCommandEvent OnProcessUserCommand;
  TContextHelpEvent OnContextHelp;
  TDropFilesEvent OnDropFiles;
  TGutterClickEvent OnGutterClick;
  TGutterGetTextEvent OnGutterGetText;
  TGutterPaintEvent OnGutterPaint;
  TMouseCursorEvent OnMouseCursor;
  TPaintEvent OnPaint;
  TReplaceTextEvent OnReplaceText;
  TKlvScrollEvent OnScroll;
  TSpecialLineColorsEvent OnSpecialLineColors;
  TStatusChangeEvent OnStatusChange;
  // Asked before a paste puts '?' for characters another program's text holds and the
  // code page lacks; without a handler such a paste is refused with a beep.
  TKlvUnfitTextEvent OnUnfitText;
  TPaintTransient OnPaintTransient;

  // Paint plug-ins currently registered.
  int32_t PluginCount() const { return int32_t(FPlugins.size()); }

  // Window-message glue answers that tests read.
  LRESULT DialogCode() override;
  // Gives the focus to the newest control of the focus list (a completion popup that
  // takes the keys for the control), else to the control itself.
  void SetFocus() override;
  // False outside design time when the parent form is missing, disabled or hidden.
  bool CanFocus() const override;

 protected:
  // Object
  void IncPaintLock();
  void DecPaintLock();
  void StatusChanged(TKlvStatusChanges AChanges);
  void RecalcCharExtent();
  void SizeOrFontChanged(bool bFont);
  void GutterChanged(TObject* Sender);
  void UpdateModifiedStatus();
  void HandleUndoAdded(TObject* Sender);
  virtual void HandleLinesChanged(TObject* Sender);
  void LinesChanging(TObject* Sender);
  void ListCleared(TObject* Sender);
  void ListDeleted(TObject* Sender, int32_t Index, int32_t Count);
  void ListInserted(TObject* Sender, int32_t Index, int32_t Count);
  void ListPutted(TObject* Sender, int32_t Index, int32_t Count);
  // Queues every line for a scan (a new highlighter, a new text).
  void ScanRanges();
  // Makes the stored ranges of lines From..To (0-based) fit to paint the lines after
  // them: scanned when the waiting lines before them are few, else provisional.
  void PrepareRanges(int32_t From, int32_t To);
  // Scans the waiting lines in order up to line Last, or until Deadline (steady clock,
  // nanoseconds; 0 for none); returns whether lines still wait.
  bool ScanQueued(int32_t Last, int64_t Deadline);
  // The range at the end of line Index, the highlighter holding the range before it.
  intptr_t ScanLineRange(int32_t Index);
  // Stores R as the range of line Index; false when it was stored already.
  bool StoreRange(int32_t Index, intptr_t R);
  // Lines First..Last (0-based) got other ranges: the lines after them are repainted.
  void ScanRangesChanged(int32_t First, int32_t Last);
  // Lines Index..Index+Count-1 were written: scanned now when the lines before them are
  // certain, else queued.
  void ScanWritten(int32_t Index, int32_t Count);
  // Starts the background scan when lines wait (and no batch is open); stops it when none.
  void ScanKick();
  void ScanTimerHandler(TObject* Sender);
  void HighlighterAttrChanged(TObject* Sender);
  void HandleHighlighterChange();
  void SelectedColorsChanged(TObject* Sender) { InvalidateSelection(); }
  void BookmarkOptionsChanged(TObject* Sender) { InvalidateGutter(); }
  void WordWrapGlyphChanged(TObject* Sender);
  void MarkListChange(TObject* Sender) { InvalidateGutter(); }
  void FontChangedHandler(TObject* Sender);
  void HistoryStep(bool IsRedo);
  void StepHistoryItem(TKlvEditUndoList& From, TKlvEditUndoList& Target,
                       void (TCustomKlvEdit::*Apply)(const TKlvEditUndoItem&));
  void UndoItem(const TKlvEditUndoItem& Item);
  void RedoItem(const TKlvEditUndoItem& Item);
  // Undo and redo of urReplaceLines: puts the item's lines back and records the lines
  // they replace on Target.
  void ExchangeReplacedLines(const TKlvEditUndoItem& Item, TKlvEditUndoList& Target);
  int32_t LeftSpaces(const std::string& Line, bool WantTabs = false) const;
  std::string GetLeftSpacing(int32_t CharCount, bool WantTabs) const;
  bool HasWordWrapPlugin() const { return FWordWrap != nullptr; }

  // Events
  virtual void FireChange() { OnChange(this); }
  virtual void NotifyCommandHooks(bool AfterProcessing, TKlvEditorCommand& Command, char& AChar, void* Data);
  virtual void FireClearBookmark(TKlvEditMark*& Mark) { OnClearBookmark(this, Mark); }
  virtual void FireCommandProcessed(TKlvEditorCommand Command, char AChar, void* Data);
  virtual void FireGutterClick(TMouseButton Button, int32_t X, int32_t Y);
  virtual void FirePaint();
  virtual void FirePaintTransientEx(TTransientType aType, bool Lock);
  virtual void FirePaintTransient(TTransientType aType) { FirePaintTransientEx(aType, false); }
  virtual void FirePlaceBookmark(TKlvEditMark*& Mark) { OnPlaceBookmark(this, Mark); }
  virtual void FireProcessCommand(TKlvEditorCommand& Command, char& AChar, void* Data);
  virtual TKlvReplaceAction FireReplaceText(const std::string& ASearch, const std::string& AReplace, int32_t Line,
                                            int32_t Column);
  virtual bool FireSpecialLineColors(int32_t Line, TColor& Foreground, TColor& Background);
  virtual void FireStatusChange(TKlvStatusChanges Changes);
  virtual void RunCommand(TKlvEditorCommand Command, char AChar, void* Data);
  virtual void UpdateMouseCursor();

  // Editing commands
  void DoChar(char AChar);
  void DoImeStr(const std::string& S);
  void DoLineBreak(bool MoveCaret);
  void DoDeleteLastChar();
  void DoDeleteChar();
  void DoDeleteWord(bool ToEol);
  void DoDeleteLastWord(bool ToBol);
  void DoDeleteLine();
  void DoTabKey();
  void DoShiftTabKey();
  void DoBlockIndent();
  void DoBlockUnindent();
  void DoCaseChange(TKlvEditorCommand Cmd);

  // Painting
  void Paint() override;
  virtual void PaintGutter(const TRect& AClip, int32_t aFirstRow, int32_t aLastRow);
  virtual void PaintTextLines(TRect AClip, int32_t aFirstRow, int32_t aLastRow, int32_t FirstCol, int32_t LastCol);
  TColor ColEditorBG() const;

  // Window glue
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // Files dropped on the window go to OnDropFiles with the drop point in client terms.
  void WMDropFiles(TMessage& Message);
  // Text an input method committed is put in once, as one change; the pre-edit text of
  // the input method takes the control's font.
  void WMImeComposition(TMessage& Message);
  void WMImeNotify(TMessage& Message);
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  void WMHScroll(TMessage& Msg);
  void WMVScroll(TMessage& Msg);
  void ShowScrollHint(int32_t TrackPos, int32_t RangeMax);
  void HideScrollHint();

 private:
  void ClampBlockPoint(TBufferCoord& Value) const;
  // How far the caret, the selection and the horizontal scroll range reach: MaxScrollWidth,
  // or the longest line's expanded length + 1 when that is more (at most INT32_MAX - 1).
  int32_t ScrollWidth() const;
  // The expanded length of the longest line as the horizontal scroll bar spans it: the
  // buffer's bound once known; for a big text loaded just now, the longest of the lines
  // measured so far while the rest are measured in the background.
  int32_t LongestLineBound() const;
  void MeasureKick();
  void MeasureIdle(TObject* Sender, bool& Done);
  // Puts the block ends in text order (begin first).
  void OrderBlock() {
    const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
    FBlockBegin = B;
    FBlockEnd = E;
  }
  void SetCaretAndSelectionInternal(const TBufferCoord& ptCaret, const TBufferCoord& ptBefore,
                                    const TBufferCoord& ptAfter);
  int32_t InsertNormal(const std::string& Value);
  // Line To (0-based) takes the end line From had, and From the document's style: a line
  // split by a break typed in it keeps its end after its last piece (the typed break is
  // the document's), and lines joined end as the last of them did. So an edit changes
  // only the bytes the user changed, in a file whose lines end in several ways.
  void MoveLineBreak(int32_t From, int32_t To);
  int32_t InsertLine(const std::string& Value);
  int32_t InsertColumn(const std::string& Value, bool AddToUndoList);
  // KeepJoinedLine: a normal-mode insertion follows at the join, so the joined line is
  // written as it is and trimmed once the insertion has written it.
  void DeleteSelection(bool KeepJoinedLine);
  // Whether deleting the selection deletes the whole text in an edit (first, or after
  // changes whose lines cost little to put back), so that its lines are set aside whole
  // (DeleteWholeText) rather than copied.
  bool DeletesWholeText() const;
  bool DeleteWholeText();
  // Records the deletion of the selection (its range as it stands, anchor first, and its
  // mode) on the undo list, before the selection goes.
  void RecordSelectionDelete(TKlvUndoReason Reason);
  // Deletes the selection as one undoable step. Reason is urDelete, or urDeleteAfterCursor
  // for a deletion that leaves the caret where a backward selection began.
  void DeleteSelectionWithUndo(TKlvUndoReason Reason = urDelete);
  // Deletes the text from Start to the caret (in normal mode, whatever the selection mode)
  // as DeleteSelectionWithUndo does, and leaves the caret at Start.
  void DeleteRangeWithUndo(const TBufferCoord& Start, TKlvUndoReason Reason);
  // Whether the anchor stands before the caret end of the selection.
  bool SelectionRunsForward() const;
  // Inside an edit that set the whole text aside (a select-all replaced by a
  // document's worth of text): a pending end of the session is served with the text as it
  // was before the edit, whole, put back for that moment; otherwise it waits.
  void ServeSessionEndBeforeEdit();
  std::string ExpandedLine(int32_t Line) const;  // 1-based
  int32_t LineLength(int32_t Line) const;        // 1-based; 0 outside
  // The line (1-based) holds no tab character.
  bool LineHasNoTabs(int32_t Line) const;
  int32_t CaretColumnOf(int32_t Char, int32_t Line) const;
  void PaintLinesInternal(const TRect& AClip, int32_t aFirstRow, int32_t aLastRow, int32_t FirstCol, int32_t LastCol);
  void ResetLeftAndTop();
  void FinishDrop();
  // Exact undo records (see KlvEdit.cpp).
  void StartJournal();
  void BeginEditScope();
  void EndEditScope();
  void UndoBlockBegun(TObject* Sender);
  void UndoBlockEnded(TObject* Sender);
  void LinesBeforeChange(TObject* Sender, int32_t Index, int32_t Count, int32_t NewCount);
  void LinesBeforePartChange(TObject* Sender, int32_t Index, int32_t Pos, int32_t Count);
  void FlushJournal();
  // Whether the text changes made now go to the journal (an edit runs, undo and redo do not).
  bool Journaling() const;
  // Whether putting Image back would leave the lines as they are.
  bool ImageChangesNothing(const TKlvUndoLineImage& Image) const;
  // Puts Image's old lines back; returns the image that redoes it. Image is spent: its
  // lines may have gone to the line buffer.
  std::unique_ptr<TKlvUndoLineImage> ApplyLineImage(TKlvUndoLineImage& Image);
  // Undoes or redoes an item that carries an image or is covered by one, recording its
  // mirror on Target; false for any other item.
  bool StepImageItem(TKlvEditUndoItem& Item, TKlvEditUndoList& Target);
  void RestoreImageCaret();

 protected:
  // An edit of the control's own: the text changes made inside it are undone and redone
  // exactly, together with the undo items it records. Scopes nest.
  class TEditScope {
   public:
    explicit TEditScope(TCustomKlvEdit* AEdit) : FEdit(AEdit) { FEdit->BeginEditScope(); }
    ~TEditScope() { FEdit->EndEditScope(); }
    TEditScope(const TEditScope&) = delete;
    TEditScope& operator=(const TEditScope&) = delete;

   private:
    TCustomKlvEdit* FEdit;
  };

 private:
  std::unique_ptr<TKlvEditStringList> FLines;
  std::unique_ptr<TKlvEditUndoList> FUndoList;
  TKlvLineJournal FJournal;
  int32_t FEditScope = 0;
  bool FJournalOff = false;      // while undo or redo puts lines back
  bool FJournalStarted = false;  // the caret and selection before the edit are kept
  uint64_t FJournalSerial = 0;   // the undo list's newest serial before the edit
  TBufferCoord FJournalCaret, FJournalBlockBegin, FJournalBlockEnd;
  std::array<TBufferCoord, 3> FImageCaret{};  // caret, block begin, block end
  bool FImageCaretDue = false;
  std::unique_ptr<TKlvEditUndoList> FRedoList;
  std::unique_ptr<TFont> FFontDummy;
  std::unique_ptr<TKlvSelectedColor> FSelectedColor;
  std::unique_ptr<TKlvBookMarkOpt> FBookMarkOpt;
  std::unique_ptr<TKlvGutter> FGutter;
  std::unique_ptr<TKlvGlyph> FWordWrapGlyph;
  std::unique_ptr<TheTextDrawer> FTextDrawer;
  std::vector<TWinControl*> FFocusList;
  std::unique_ptr<TKlvEditKbdHandler> FKbdHandler;
  std::unique_ptr<TKlvEditKeyStrokes> FKeystrokes;
  std::unique_ptr<TKlvEditMarkList> FMarkList;
  TTimer* FScrollTimer = nullptr;  // owned as a component
  std::unique_ptr<TKlvInternalImage> FInternalImage;
  std::vector<THookedCommandHandlerEntry> FHookedCommandHandlers;
  std::vector<TKlvEditPlugin*> FPlugins;
  std::unique_ptr<TKlvWordWrapPlugin> FWordWrap;
  TKlvCustomHighlighter* FHighlighter = nullptr;
  TKlvEditSearchCustom* FSearchEngine = nullptr;

  TBufferCoord FCaret{1, 1};
  int32_t FLastCaretX = 1;
  bool FCaretAtEOL = false;
  bool FLastDbcsStep = false;
  TBufferCoord FBlockBegin{1, 1};
  TBufferCoord FBlockEnd{1, 1};
  TKlvSelectionMode FSelectionMode = smNormal;
  int32_t FTopLine = 1;
  int32_t FLeftChar = 1;
  int32_t FLinesInWindow = 0;
  int32_t FCharsInWindow = 0;
  int32_t FCharWidth = 0;
  int32_t FTextHeight = 0;
  int32_t FTextOffset = 0;
  int32_t FGutterWidth = 0;
  int32_t FPaintLock = 0;
  int32_t FScanBatch = 0;
  klv::editor::TKlvScanQueue FScanQueue;  // lines whose range waits for its scan
  // Lines FProvFrom..FProvTo-1 hold provisional ranges scanned from a fresh start at
  // FProvFrom, far behind the scanned part.
  int32_t FProvFrom = 0, FProvTo = 0;
  // Counts the scans of the whole text begun afresh (a highlighter attached or changed):
  // ranges stored under another count are another highlighter's.
  uint64_t FScanEpoch = 0;
  // FScanEpoch when every stored range is what a scan from the start gives, else 0.
  uint64_t ScannedEpoch() const;
  // While ranges are stored, the buffer's change notices are not the text's changes.
  int32_t FScanWriting = 0;
  // The lines being painted (1-based): their change needs no further repaint.
  int32_t FPaintFirstLine = 0, FPaintLastLine = -1;
  TTimer* FScanTimer = nullptr;  // owned as a component, made when first needed
  // The measuring of a big text's lines while the application idles (the buffer keeps
  // how far it got).
  TApplicationEvents* FMeasureEvents = nullptr;  // owned as a component, made when first needed
  // Highlighter states kept inside very long lines.
  std::unique_ptr<klv::editor::TKlvLongLineStates> FLongLines = std::make_unique<klv::editor::TKlvLongLineStates>();
  int32_t FPaintTransientLock = 0;
  int32_t FImeCount = 0;
  int32_t FMouseWheelAccumulator = 0;
  TKlvStateFlags FStateFlags;
  TKlvStatusChanges FStatusChanges;
  TRect FInvalidateRect{0, 0, 0, 0};
  bool FModified = false;
  bool FReadOnly = false;
  bool FInserting = true;
  bool FAlwaysShowCaret = false;
  bool FIsScrolling = false;
  bool FShowSpecChar = false;
  uint16_t FLastKey = 0;
  TShiftState FLastShiftState;
  std::array<TKlvEditMark*, 10> FBookMarks{};
  TPoint FMouseDownPoint{0, 0};
  int32_t FScrollDeltaX = 0;
  int32_t FScrollDeltaY = 0;
  bool FDragging = false;
  // A drag out of the control: the control under the pointer and whether it accepts.
  TControl* FDragTarget = nullptr;
  bool FDragAccepted = false;
  bool TrackDragTarget(int32_t X, int32_t Y, TShiftState Shift);
  void LeaveDragTarget(int32_t X, int32_t Y);
  TPoint FCaretOffset{0, 0};

  TKlvEditorOptions FOptions = KlvDefaultOptions();
  TColor FActiveLineColor = clNone;
  TKlvBorderStyle FBorderStyle = kbsSingle;
  int32_t FExtraLineSpacing = 0;
  bool FHideSelection = false;
  TKlvEditCaretType FInsertCaret = ctVerticalLine;
  TKlvEditCaretType FOverwriteCaret = ctBlock;
  int32_t FMaxScrollWidth = 1024;
  int32_t FRightEdge = 80;
  TColor FRightEdgeColor = clSilver;
  TColor FScrollHintColor = clInfoBk;
  TScrollHintFormat FScrollHintFormat = shfTopLineOnly;
  TScrollStyle FScrollBars = ssBoth;
  int32_t FTabWidth = 8;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FDestroying = false;
};

// The edit control with its properties published.
class TKlvEdit : public TCustomKlvEdit {
  KLV_CLASS(TKlvEdit, TCustomKlvEdit)
 public:
  explicit TKlvEdit(TComponent* AOwner) : TCustomKlvEdit(AOwner) {}
};

// The private clipboard format's name and its registered number.
inline constexpr const char* KlvEditClipboardFormatName = "KlvEdit Control Block Type";
UINT KlvEditClipboardFormat();
