// The explorer tree's in-place editor: a wide edit over a UTF-16 window, so a name may
// take any character the keyboard types, not only those Windows-1251 holds.
#include <algorithm>

#include "classlib/Scopes.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxUnicodeControls.h"
#include "treeview/VxTrees_Edit.h"

namespace {

class TVxWideEditLink;

// Enter commits, Escape cancels, leaving the edit does what the tree's options say.
class TVxTreeWideEdit : public TCustomWideEdit {
  KLV_CLASS(TVxTreeWideEdit, TCustomWideEdit)
 public:
  explicit TVxTreeWideEdit(TComponent* AOwner) : TCustomWideEdit(AOwner) {
    SetShowHint(false);
    SetParentShowHint(false);
    SetAutoSelect(false);
  }
  TVxWideEditLink* Link = nullptr;

 protected:
  void WndProc(TMessage& Message) override;
  void Change() override;
  LRESULT DialogCode() override { return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS; }
};

class TVxWideEditLink : public IVxEditLink {
 public:
  TVxWideEditLink() : FEdit(new TVxTreeWideEdit(nullptr)) {
    FEdit->Link = this;
    FEdit->SetVisible(false);
  }
  bool StartEdit() override {
    if (FStopping) return false;
    FEdit->Show();
    FEdit->SelectAll();
    if (FEdit->CanFocus()) FEdit->SetFocus();
    return true;
  }
  bool AbandonEdit() override {
    if (FStopping) return false;
    FStopping = true;
    FEdit->Hide();
    return true;
  }
  bool CommitEdit() override {
    if (FStopping) return false;
    FStopping = true;
    {
      TScopeExit NotStopped([this] { FStopping = false; });  // the edit goes on when renaming fails
      if (FEdit->GetModified()) FTree->ApplyNewText(FNode, FColumn, FEdit->GetTextW());
      NotStopped.Dismiss();
    }
    FEdit->Hide();
    return true;
  }
  bool BindEditor(TBaseVxTree* Tree, PVxNode Node, TColumnIndex Column) override {
    FTree = dynamic_cast<TCustomVxStringTree*>(Tree);
    if (!FTree) return false;
    FNode = Node;
    FColumn = Column;
    std::u16string Text;
    TRect Bounds;
    FTree->TextInfo(Node, Column, FEdit->GetFont(), Bounds, Text);
    FEdit->GetFont()->SetColor(clBlack);
    FEdit->SetParent(FTree);
    FEdit->HandleNeeded();
    FEdit->SetTextW(Text);
    FEdit->SetModified(false);
    TVxTreeColumn* C = FTree->UsesColumns() ? FTree->GetHeader()->GetColumns()->Items(Column) : nullptr;
    FRightAligned = (C ? C->GetAlignment() : FTree->GetAlignment()) == taRightJustify;
    if ((C ? C->GetBiDiMode() : FTree->GetBiDiMode()) != bdLeftToRight) FRightAligned = !FRightAligned;
    return true;
  }
  TRect EditBounds() override { return FEdit->GetBoundsRect(); }
  void ForwardMessage(TMessage& Message) override { FEdit->WindowProc(Message); }
  // At least 30 pixels, at most to the tree's right edge; one line grows with its text.
  void PlaceEdit(const TRect& RIn) override {
    if (!FTree) return;
    TRect R = RIn;
    if (!FNode->Has(nsMultiline) && !FTree->HasMiscOption(toGridExtensions)) {
      const std::u16string T = FEdit->EditorTextW();
      SIZE S{0, 0};
      TCanvas* C = FTree->Canvas();
      C->GetFont()->Assign(FEdit->GetFont());
      C->TextWidth("");
      if (!T.empty()) GetTextExtentPoint32W(C->GetHandle(), T.data(), static_cast<int>(T.size()), &S);
      const int32_t W = std::max<int32_t>(S.cx + 2 * FTree->GetTextMargin() + 8, 30);
      if (FRightAligned)
        R.left = std::min(R.left, R.right - W);
      else
        R.right = std::max(R.right, R.left + W);
    }
    R.right = std::min(R.right, FTree->GetClientWidth());
    FEdit->SetBoundsRect(R);
  }
  void Release() override {
    // The edit may be handling a message (Enter, Escape, focus loss): hidden now, freed
    // once that message is done.
    TVxTreeWideEdit* E = FEdit;
    FEdit = nullptr;
    E->Link = nullptr;
    E->SetVisible(false);
    if (E->HandleAllocated())
      PostMessage(E->GetHandle(), CM_RELEASE, 0, 0);
    else
      TObject::Free(E);
    delete this;
  }
  TCustomVxStringTree* Tree() const { return FTree; }
  bool Placing() const { return FTree && FNode; }

 private:
  ~TVxWideEditLink() override {
    if (FEdit) {
      FEdit->Link = nullptr;
      TObject::Free(FEdit);
    }
  }
  TVxTreeWideEdit* FEdit;
  TCustomVxStringTree* FTree = nullptr;
  PVxNode FNode = nullptr;
  TColumnIndex FColumn = NoColumn;
  bool FRightAligned = false;
  bool FStopping = false;
};

void TVxTreeWideEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DialogCode(); return;
    case CM_RELEASE: TObject::Free(this); return;  // posted by the link: nothing of the edit runs after this
    case WM_KEYDOWN:
      if (Link && InPlaceEditKey(Link->Tree(), static_cast<uint16_t>(Message.WParam))) return;
      break;
    case WM_KILLFOCUS:
      TCustomWideEdit::WndProc(Message);
      InPlaceEditFocusLost(Link ? Link->Tree() : nullptr);
      return;
  }
  TCustomWideEdit::WndProc(Message);
}

void TVxTreeWideEdit::Change() {
  TCustomWideEdit::Change();
  if (Link && Link->Placing()) Link->PlaceEdit(Link->EditBounds());
}

}  // namespace

KLV_CLASS_IMPL(TVxTreeWideEdit)

void TCustomVxExplorerTree::FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) {
  TBaseVxTree::FireOnCreateEditor(Node, Column, EditLink);
  if (!EditLink) EditLink = new TVxWideEditLink();
}
