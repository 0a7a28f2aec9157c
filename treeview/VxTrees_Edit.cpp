// In-place editing: the tree's start, finish and abort of an editor, and the string
// tree's default editor (TStringEditLink with its UTF-16 edit TVxEdit).
#include "treeview/VxTrees_Edit.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "treeview/VxTrees_Internal.h"

KLV_CLASS_IMPL(TVxEdit)

TBaseVxTree::TEditLinkRef::~TEditLinkRef() { Reset(); }
void TBaseVxTree::TEditLinkRef::Reset(IVxEditLink* L) {
  IVxEditLink* Old = Link;
  Link = L;
  if (Old && Old != L) Old->Release();
}

// ---------------------------------------------------------------------------------------
// The tree's side.

void TBaseVxTree::StartEditing() {
  Application_CancelHint();
  KillTreeTimer(ScrollTimer);
  KillTreeTimer(EditTimer);
  ChangeTreeStates({}, {tsEditStartPending});
  if (!FFocusedNode || FFocusedNode->Has(nsDisabled) || IsReadOnly() || FEditLink.Link) return;
  IVxEditLink* Link = nullptr;
  FireOnCreateEditor(FFocusedNode, FEditColumn, Link);
  if (!Link) return;
  FEditLink.Reset(Link);
  ChangeTreeStates({tsEditorActive},
                   {tsToggleSelectionOnRelease, tsClearSelectionOnRelease, tsRubberBandPending, tsRubberBandActive,
                    tsMouseCheckPending, tsOLEDragging, tsOLEDragPending, tsAutoScrolling, tsAutoScrollPending});
  BringNodeIntoView(FFocusedNode, HasSelectionOption(toCenterScrollIntoView), true);
  if (FEditLink.Link->BindEditor(this, FFocusedNode, FEditColumn)) {
    PositionEditor();
    RepaintNode(FFocusedNode);
    if (!FEditLink.Link->StartEdit()) ChangeTreeStates({}, {tsEditorActive});
  } else {
    ChangeTreeStates({}, {tsEditorActive});
  }
  if (!HasState(tsEditorActive)) FEditLink.Reset();
}

void TBaseVxTree::PositionEditor() {
  if (!HasState(tsEditorActive) || !FEditLink.Link || !FFocusedNode) return;
  TRect R = NodeDisplayRect(FFocusedNode, FEditColumn, !FFocusedNode->Has(nsMultiline), true);
  if (HasMiscOption(toGridExtensions)) {
    int32_t L = 0, Rt = GetClientWidth();
    if (UsesColumns() && FEditColumn >= 0) {
      FHeader->GetColumns()->GetColumnBounds(FEditColumn, L, Rt);
      L += static_cast<int32_t>(FOffsetX);
      Rt += static_cast<int32_t>(FOffsetX);
    }
    TVxTreeColumn* C = UsesColumns() ? FHeader->GetColumns()->Items(FEditColumn) : nullptr;
    TAlignment A = C ? C->GetAlignment() : FAlignment;
    if ((C ? C->GetBiDiMode() : FBiDiMode) != bdLeftToRight)
      A = A == taLeftJustify ? taRightJustify : A == taRightJustify ? taLeftJustify : A;
    if (A == taLeftJustify)
      R.right = Rt;
    else
      R.left = L;
  }
  if (HasPaintOption(toShowHorzGridLines)) --R.bottom;
  FEditLink.Link->PlaceEdit(R);
}

bool TBaseVxTree::FinishEditing() {
  bool Result = false;
  if (HasState(tsEditorActive) && FEditLink.Link) Result = FEditLink.Link->CommitEdit();
  if (Result) {
    ChangeTreeStates({}, {tsEditorActive});
    FEditLink.Reset();
    if (OnEdited) OnEdited(this, FFocusedNode, FEditColumn);
  }
  ChangeTreeStates({}, {tsEditStartPending});
  return Result;
}

bool TBaseVxTree::AbortEditing() {
  KillTreeTimer(EditTimer);
  ChangeTreeStates({}, {tsEditStartPending});
  bool Result = false;
  if (HasState(tsEditorActive) && FEditLink.Link) Result = FEditLink.Link->AbandonEdit();
  if (Result) {
    ChangeTreeStates({}, {tsEditorActive});
    if (OnEditCancelled) OnEditCancelled(this, FEditColumn);
    if (!FDestroying) FEditLink.Reset();
  }
  return Result;
}

void TCustomVxStringTree::FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) {
  TBaseVxTree::FireOnCreateEditor(Node, Column, EditLink);
  if (!EditLink) EditLink = new TStringEditLink();
}

// ---------------------------------------------------------------------------------------
// The edit.

TVxEdit::TVxEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetShowHint(false);
  SetParentShowHint(false);
  SetTabStop(true);
}

void TVxEdit::SetWideText(const std::u16string& Value) {
  FText = Value;
  FSelStart = static_cast<int32_t>(FText.size());
  FSelLength = 0;
  Invalidate();
}

void TVxEdit::SelectAll() {
  FSelStart = 0;
  FSelLength = static_cast<int32_t>(FText.size());
  Invalidate();
}

void TVxEdit::DeleteSelection() {
  if (FSelLength <= 0) return;
  FText.erase(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength));
  FSelLength = 0;
  FModified = true;
}

void TVxEdit::InsertText(const std::u16string& Text) {
  DeleteSelection();
  FText.insert(static_cast<size_t>(FSelStart), Text);
  FSelStart += static_cast<int32_t>(Text.size());
  FModified = true;
  Invalidate();
  // A single-line editor grows with its text (unless it fills the cell already).
  if (Link) Link->PlaceEdit(Link->EditBounds());
}

void TVxEdit::Paint() {
  TCanvas* C = Canvas();
  const TRect R = GetClientRect();
  C->GetBrush()->SetColor(clWindow);
  C->FillRect(R);
  C->GetPen()->SetColor(clWindowFrame);
  C->GetBrush()->SetStyle(bsClear);
  C->Rectangle(R);
  C->GetBrush()->SetStyle(bsSolid);
  C->GetFont()->Assign(GetFont());
  C->TextWidth("");
  HDC DC = C->GetHandle();
  auto Extent = [&](int32_t N) {
    SIZE S{0, 0};
    if (N > 0) GetTextExtentPoint32W(DC, FText.data(), N, &S);
    return static_cast<int32_t>(S.cx);
  };
  const int32_t X0 = 2;
  if (FSelLength > 0) {
    const TRect Sel{X0 + Extent(FSelStart), 1, X0 + Extent(FSelStart + FSelLength), R.bottom - 1};
    C->GetBrush()->SetColor(clHighlight);
    C->FillRect(Sel);
  }
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(C->GetFont()->GetColor()));
  RECT TR{X0, 0, R.right - 1, R.bottom};
  if (!FText.empty())
    DrawTextW(DC, FText.data(), static_cast<int>(FText.size()), &TR, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (Focused() && FSelLength == 0) {
    const int32_t X = X0 + Extent(FSelStart);
    C->GetBrush()->SetColor(clWindowText);
    C->FillRect(TRect{X, 2, X + 1, R.bottom - 2});
  }
}

void TVxEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case CM_RELEASE: TObject::Free(this); return;  // posted by the link: nothing of the edit runs after this
    case WM_KEYDOWN: {
      const uint16_t Key = static_cast<uint16_t>(Message.WParam);
      const int32_t Len = static_cast<int32_t>(FText.size());
      switch (Key) {
        case VK_ESCAPE:
        case VK_RETURN: InPlaceEditKey(Link ? Link->Tree() : nullptr, Key); return;
        case VK_LEFT: FSelStart = std::max(0, FSelLength ? FSelStart : FSelStart - 1); break;
        case VK_RIGHT: FSelStart = std::min(Len, FSelLength ? FSelStart + FSelLength : FSelStart + 1); break;
        case VK_HOME: FSelStart = 0; break;
        case VK_END: FSelStart = Len; break;
        case VK_DELETE:
          if (FSelLength == 0 && FSelStart < Len) FSelLength = 1;
          DeleteSelection();
          break;
        default: TCustomControl::WndProc(Message); return;
      }
      FSelLength = 0;
      Invalidate();
      return;
    }
    case WM_CHAR: {
      const uint8_t B = static_cast<uint8_t>(Message.WParam);
      if (B == 8) {
        if (FSelLength == 0 && FSelStart > 0) {
          --FSelStart;
          FSelLength = 1;
        }
        DeleteSelection();
        Invalidate();
        return;
      }
      if (B < 32) return;
      const char Ch = static_cast<char>(B);
      InsertText(klv::platform::Cp1251ToUtf16(std::string_view(&Ch, 1)));
      return;
    }
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      InPlaceEditFocusLost(Link ? Link->Tree() : nullptr);
      return;
    default: TCustomControl::WndProc(Message);
  }
}

bool InPlaceEditKey(TCustomVxStringTree* Tree, uint16_t Key) {
  if (Key != VK_ESCAPE && Key != VK_RETURN) return false;
  if (Tree) {
    if (Key == VK_ESCAPE)
      Tree->CancelEditing();
    else
      Tree->EndEditing();
  }
  return true;
}

void InPlaceEditFocusLost(TCustomVxStringTree* Tree) {
  // Leaving the editor keeps the text with toAutoAcceptEditChange, else cancels.
  if (!Tree || !Tree->EditorActive()) return;
  if (Tree->HasStringOption(toAutoAcceptEditChange))
    Tree->EndEditing();
  else
    Tree->CancelEditing();
}

// ---------------------------------------------------------------------------------------
// The link.

TStringEditLink::TStringEditLink() {
  FEdit = new TVxEdit(nullptr);
  FEdit->Link = this;
  FEdit->SetVisible(false);
}

TStringEditLink::~TStringEditLink() {
  if (FEdit) {
    FEdit->Link = nullptr;
    TObject::Free(FEdit);
  }
}

void TStringEditLink::Release() {
  // The edit may be in the middle of handling a message (Enter, Escape, focus loss):
  // it is hidden now and freed once that message is done.
  if (FEdit) {
    FEdit->Link = nullptr;
    FEdit->SetVisible(false);
    TVxEdit* E = FEdit;
    FEdit = nullptr;
    if (E->HandleAllocated())
      PostMessage(E->GetHandle(), CM_RELEASE, 0, 0);
    else
      TObject::Free(E);
  }
  delete this;
}

bool TStringEditLink::BindEditor(TBaseVxTree* Tree, PVxNode Node, TColumnIndex Column) {
  auto* T = dynamic_cast<TCustomVxStringTree*>(Tree);
  if (!T) return false;
  FTree = T;
  FNode = Node;
  FColumn = Column;
  std::u16string Text;
  TFont* F = FEdit->GetFont();
  FTree->TextInfo(Node, Column, F, FTextBounds, Text);
  F->SetColor(clBlack);
  FEdit->SetParent(FTree);
  FEdit->HandleNeeded();
  FEdit->SetWideText(Text);
  TVxTreeColumn* C = FTree->UsesColumns() ? FTree->GetHeader()->GetColumns()->Items(Column) : nullptr;
  FAlignment = C ? C->GetAlignment() : FTree->GetAlignment();
  if ((C ? C->GetBiDiMode() : FTree->GetBiDiMode()) != bdLeftToRight)
    FAlignment = FAlignment == taLeftJustify    ? taRightJustify
                 : FAlignment == taRightJustify ? taLeftJustify
                                                : FAlignment;
  return true;
}

bool TStringEditLink::StartEdit() {
  if (FStopping) return false;
  FEdit->Show();
  FEdit->SelectAll();
  if (FEdit->CanFocus()) FEdit->SetFocus();
  return true;
}

bool TStringEditLink::CommitEdit() {
  if (FStopping) return false;
  FStopping = true;
  {
    TScopeExit NotStopped([this] { FStopping = false; });  // the edit goes on when applying fails
    if (FEdit->GetModified()) FTree->ApplyNewText(FNode, FColumn, FEdit->GetWideText());
    NotStopped.Dismiss();
  }
  FEdit->Hide();
  return true;
}

bool TStringEditLink::AbandonEdit() {
  if (FStopping) return false;
  FStopping = true;
  FEdit->Hide();
  return true;
}

TRect TStringEditLink::EditBounds() { return FEdit->GetBoundsRect(); }

void TStringEditLink::ForwardMessage(TMessage& Message) { FEdit->WindowProc(Message); }

void TStringEditLink::PlaceEdit(const TRect& RIn) {
  if (!FTree) return;
  TRect R = RIn;
  // At least 30 pixels wide, at most up to the client area's right edge; a single-line
  // editor fits its text.
  if (!FNode->Has(nsMultiline) && !FTree->HasMiscOption(toGridExtensions)) {
    SIZE S{0, 0};
    TCanvas* C = FTree->Canvas();
    C->GetFont()->Assign(FEdit->GetFont());
    C->TextWidth("");
    const std::u16string& T = FEdit->GetWideText();
    if (!T.empty()) GetTextExtentPoint32W(C->GetHandle(), T.data(), static_cast<int>(T.size()), &S);
    const int32_t W = S.cx + 2 * FTree->GetTextMargin() + 4;
    if (FAlignment == taRightJustify)
      R.left = std::min(R.left, R.right - W);
    else
      R.right = std::max(R.right, R.left + W);
  }
  if (R.right - R.left < 30) {
    if (FAlignment == taRightJustify)
      R.left = R.right - 30;
    else
      R.right = R.left + 30;
  }
  R.right = std::min(R.right, FTree->GetClientWidth());
  FEdit->SetBoundsRect(R);
}
