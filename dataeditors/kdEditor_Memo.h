// The memo editor and its Lines view. Included by kdEditor.h.
#pragma once

#include "classlib/Strings.h"

// Pairs a memo control with a line list that works on the control's window instead of storing
// text. The memo creates the list in its constructor and owns it; the list points back and, as a
// friend, reaches the memo's rich edit procedure and stored text. The flags are read when a window
// is created or a key arrives.
class TkdInplaceMemoEdit;

// The memo's text as lines; every operation works on the memo's window.
class TkdMemoStrings : public TStrings {
  KLV_CLASS(TkdMemoStrings, TStrings)
 public:
  explicit TkdMemoStrings(TkdInplaceMemoEdit* AMemo) : FMemo(AMemo) {}
  int32_t GetCount() const override;
  // The whole line, however long, without its line break.
  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  std::string GetTextStr() const override;
  void SetTextStr(const std::string& Value) override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  // The memo's window (created when the memo can have one), or nullptr.
  HWND Window() const;
  // For questions that change nothing; edits use SendMessage so that the memo's own handling sees
  // them.
  LRESULT Ask(UINT Msg, WPARAM W, LPARAM L) const;
  int32_t LineStart(int32_t Line) const;
  int32_t LineLength(int32_t Start) const;
  void ReplaceRange(int32_t From, int32_t To, const std::string& S) const;

  // Not owned: the memo owns this list, so the pointer holds for the list's whole life.
  TkdInplaceMemoEdit* FMemo;
};

class TkdInplaceMemoEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceMemoEdit, TkdInplaceTextEdit)
  friend class TkdMemoStrings;

 public:
  explicit TkdInplaceMemoEdit(TComponent* AOwner);
  ~TkdInplaceMemoEdit() override;

  TkdMemoStrings* GetLines() const { return FLines.get(); }
  // Goes through Assign, so a pointer from GetLines stays valid.
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool GetHideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool GetWantReturns() const { return FWantReturns; }
  // No new window is needed: the flag is read at each Enter and each WM_GETDLGCODE.
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }

  // Overrides.
  bool RepaintsOnActivation() override { return false; }
  void SelectAfterShow() override;
  bool KeepsTab() override { return FWantTabs; }
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Loaded() override;

  std::unique_ptr<TkdMemoStrings> FLines;
  TScrollStyle FScrollBars = ssNone;
  // While true, bars with nothing to scroll disappear; false keeps them visible but disabled.
  bool FHideScrollBars = true;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  // True while WM_SETTEXT empties the window, so the inner message does not empty it again.
  bool FClearing = false;
  // True while KeyDown sends its own line break, telling it from the keyboard's.
  bool FSendingReturn = false;
};
