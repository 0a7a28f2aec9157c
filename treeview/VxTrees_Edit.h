// In-place editing of tree cells: the edit-link interface through which the tree drives
// an editor, and the string tree's default link with its edit control. The edit keeps
// the text as UTF-16, so names that Windows-1251 cannot hold survive an edit untouched;
// typed characters come in as Windows-1251 and are converted when inserted.
#pragma once

#include <string>
#include <vector>

#include "treeview/VxTrees_StringTree.h"

struct IVxEditLink {
  virtual bool StartEdit() = 0;
  virtual bool AbandonEdit() = 0;
  virtual bool CommitEdit() = 0;
  virtual bool BindEditor(TBaseVxTree* Tree, PVxNode Node, TColumnIndex Column) = 0;
  virtual TRect EditBounds() = 0;
  virtual void ForwardMessage(TMessage& Message) = 0;
  virtual void PlaceEdit(const TRect& R) = 0;
  // The tree drops its reference: the link frees itself (and its editor).
  virtual void Release() = 0;

 protected:
  virtual ~IVxEditLink() = default;
};

class TStringEditLink;

// What every in-place editor of a string tree does with the tree: Escape cancels the edit
// and Enter ends it (true when the key was one of them), and leaving the editor ends it
// with toAutoAcceptEditChange, else cancels it.
bool InPlaceEditKey(TCustomVxStringTree* Tree, uint16_t Key);
void InPlaceEditFocusLost(TCustomVxStringTree* Tree);

// The edit over a tree cell, holding its text as UTF-16. On a multiline node it wraps
// its lines at word boundaries and shows a vertical scroll bar; Enter is a line break
// there and Ctrl+Enter ends the edit. On a single line Up and Down move like Left and
// Right. The caret and selection follow the keys (Shift extends) and the mouse; Ctrl+C,
// Ctrl+X, Ctrl+V, Ctrl+Insert, Shift+Insert, Shift+Delete and Ctrl+A work on the clipboard
// and the selection.
class TVxEdit : public TCustomControl {
  KLV_CLASS(TVxEdit, TCustomControl)
 public:
  explicit TVxEdit(TComponent* AOwner);
  const std::u16string& GetWideText() const { return FText; }
  void SetWideText(const std::u16string& Value);
  bool GetModified() const { return FModified; }
  void SelectAll();
  int32_t GetSelStart() const { return FSelStart; }
  int32_t GetSelLength() const { return FSelLength; }
  // Inserts Text at the caret (replacing the selection), as typing would.
  void InsertText(const std::u16string& Text);
  // A multiline edit wraps and scrolls; set by the link before the window is made.
  void SetMultiline(bool Value);
  bool GetMultiline() const { return FMultiline; }
  // The text area inside the edit (client coordinates).
  TRect GetFormattingRect() const { return FFormatRect; }
  void SetFormattingRect(const TRect& R);
  // The character position nearest to a client point.
  int32_t PositionAt(int32_t X, int32_t Y);
  // The wrapped lines: start and length of each (the break itself not included).
  struct TLine {
    int32_t Start, Length;
  };
  std::vector<TLine> LayOutLines();
  TStringEditLink* Link = nullptr;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void DeleteSelection();
  // Places the caret at Caret; Extend keeps the anchor (a selection from it).
  void MoveCaret(int32_t Caret, bool Extend);
  void CopyToClipboard();
  void PasteFromClipboard();
  int32_t LineOf(const std::vector<TLine>& Lines, int32_t Position) const;
  int32_t LineHeight();
  int32_t Extent(const char16_t* Text, int32_t Count);
  void KeepCaretInView();
  std::u16string FText;
  int32_t FSelStart = 0;
  int32_t FSelLength = 0;
  int32_t FAnchor = 0;
  int32_t FCaret = 0;
  int32_t FTopLine = 0;
  bool FModified = false;
  bool FMultiline = false;
  bool FMouseSelecting = false;
  TRect FFormatRect{0, 0, 0, 0};
};

class TStringEditLink : public IVxEditLink {
 public:
  TStringEditLink();
  bool StartEdit() override;
  bool AbandonEdit() override;
  bool CommitEdit() override;
  bool BindEditor(TBaseVxTree* Tree, PVxNode Node, TColumnIndex Column) override;
  TRect EditBounds() override;
  void ForwardMessage(TMessage& Message) override;
  void PlaceEdit(const TRect& R) override;
  void Release() override;
  TVxEdit* Edit() const { return FEdit; }
  TCustomVxStringTree* Tree() const { return FTree; }
  PVxNode Node() const { return FNode; }
  TColumnIndex Column() const { return FColumn; }
  bool Stopping() const { return FStopping; }

 protected:
  ~TStringEditLink() override;
  TVxEdit* FEdit = nullptr;
  TCustomVxStringTree* FTree = nullptr;
  PVxNode FNode = nullptr;
  TColumnIndex FColumn = NoColumn;
  TAlignment FAlignment = taLeftJustify;
  TRect FTextBounds{0, 0, 0, 0};
  bool FStopping = false;
};
