// In-place editing of tree cells: the edit-link interface through which the tree drives
// an editor, and the string tree's default link with its edit control. The edit keeps
// the text as UTF-16, so names that Windows-1251 cannot hold survive an edit untouched;
// typed characters come in as Windows-1251 and are converted when inserted.
#pragma once

#include <string>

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

// A single-line edit over a tree cell, holding its text as UTF-16.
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
  TStringEditLink* Link = nullptr;

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void DeleteSelection();
  std::u16string FText;
  int32_t FSelStart = 0;
  int32_t FSelLength = 0;
  bool FModified = false;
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
