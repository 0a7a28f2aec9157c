// TCustomkdTreeList and its banded descendants: in-place editing of one cell at a time.
// The tree list is the container of the editor it places over the focused cell: it binds
// the editor to the cell, loads the cell's value, shows it, and posts a modified value
// back when the editor closes.
#include <algorithm>

#include "classlib/Scopes.h"
#include "treelist/kdTL_Control.h"
#include "treelist/kdTLClms_Mask.h"

// ---------------------------------------------------------------------------------------
// Events.

void TCustomkdTreeList::DoEditing(TkdTreeListNode* Node, bool& Allow) { OnEditing(this, Node, Allow); }

void TCustomkdTreeList::DoEdited(TkdTreeListNode* Node) { OnEdited(this, Node); }

void TCustomkdTreeList::DoEditChange(TObject* Sender) { OnEditChange(Sender); }

void TCustomkdTreeList::DoEditValidate(TObject* Sender, std::string& ErrorText, bool& Accept) {
  OnEditValidate(Sender, ErrorText, Accept);
}

// ---------------------------------------------------------------------------------------
// The editor list.

TCustomkdTreeList::TEditorList::~TEditorList() {
  // Freed while the tree list's window objects still exist: each editor leaves its parent.
  *Current = nullptr;
  while (!Items.empty()) {
    TkdInplaceEdit* E = Items.back();
    Items.pop_back();
    TObject::Free(E);
  }
}

void TCustomkdTreeList::ForgetEditor(TComponent* AComponent) {
  auto& L = FEditors.Items;
  const auto It = std::find(L.begin(), L.end(), AComponent);
  if (It == L.end()) return;
  L.erase(It);
  if (FEditor == AComponent) {
    FEditor = nullptr;
    FEditColumn = -1;
    FEditNode = nullptr;
    if (FState == msEditing) FState = msIdle;
  }
}

TkdInplaceEdit* TCustomkdTreeList::AddEditor(TClass EditorClass) {
  auto* E = static_cast<TkdInplaceEdit*>(EditorClass->CreateComponent(this));
  FEditors.Items.push_back(E);
  return E;
}

TkdInplaceEdit* TCustomkdTreeList::CreateEditor(int32_t Column) {
  return AddEditor(TkdInplaceTreeListTextEdit::StaticClass());
}

TkdInplaceEdit* TCustomkdTreeList::FindEditor(int32_t Column) {
  // The core edits every column with its one text editor.
  return FEditors.Items.empty() ? nullptr : FEditors.Items.front();
}

// ---------------------------------------------------------------------------------------
// Opening and closing (the keys and the mouse decide when).

bool TCustomkdTreeList::IsEditing() {
  return FState == msEditing && !GetComponentState().Contains(csDesigning) && !IsUpdating() && HandleAllocated();
}

void TCustomkdTreeList::ShowEditor() {
  TkdTreeListNode* Node = GetFocusedNode();
  if (!IsEditingEnabled() || IsRowSelect() || !Node) return;
  bool Allow = true;
  DoEditing(Node, Allow);
  if (!Allow) {
    // A refused edit leaves no editor current (an open one keeps its binding to be closed).
    if (FState != msEditing) FEditor = nullptr;
    return;
  }
  // Without a window, or inside an update, there is nothing to show the editor on: the
  // mouse state stays idle rather than claiming an editor that is not there.
  if (FState != msIdle || GetFocusedColumn() < 0 || GetVisibleColumnCount() == 0 || !HandleAllocated() || IsUpdating())
    return;
  MakeColumnVisible(GetFocusedColumn());
  MakeNodeVisible(GetFocusedNode());
  if (FState != msIdle || !GetFocusedNode()) return;  // a handler of the scroll took over
  SetEditingState();
  PlaceEditor(true);
}

void TCustomkdTreeList::ShowEditorChar(char Key) {
  ShowEditor();
  if (!IsEditorOpen() || !FEditor || !FEditor->HandleAllocated()) return;
  const unsigned char C = static_cast<unsigned char>(Key);
  if (C == 22)
    PostMessage(FEditor->GetHandle(), WM_PASTE, 0, 0);
  else if (C == 24)
    PostMessage(FEditor->GetHandle(), WM_CUT, 0, 0);
  else
    PostMessage(FEditor->GetHandle(), WM_CHAR, C, 0);
}

void TCustomkdTreeList::ShowEditorMouse(int32_t X, int32_t Y) {
  ShowEditor();
  // A drop-down or spin editor presses the button under the point.
  if (IsEditorOpen() && FEditor) FEditor->ContainerMouseDown(X, Y);
}

void TCustomkdTreeList::ShowEditorForClick() {
  ShowEditor();
  // A check editor toggles, a click-to-open editor drops down.
  if (IsEditorOpen() && FEditor) FEditor->ContainerClick();
}

void TCustomkdTreeList::SetEditingState() {
  SetState(msEditing);
  if (FEditor) FEditor->DoF2();
  EndSearch();
}

void TCustomkdTreeList::HideEditorWith(bool Refocus) {
  if (FState != msEditing) return;
  // A refused value raises here, before anything changes: the editor stays open.
  if (FEditor && !IsDestroying()) FEditor->ValidateEdit();
  SetState(msIdle);
  CloseEditor(Refocus);
}

void TCustomkdTreeList::HideEditor() { HideEditorWith(false); }

void TCustomkdTreeList::HideEditorAndFocus() { HideEditorWith(true); }

void TCustomkdTreeList::ResetEditing() {
  FEditColumn = -1;
  FEditNode = nullptr;
  if (IsDestroying()) return;
  // The cell is gone (a node was added or deleted): its value is not posted, so it is not
  // validated either; a refusal must not fail the change of the nodes.
  if (FEditor) FEditor->LockValidation();
  TScopeExit Unlock([E = FEditor] {
    if (E) E->UnlockValidation();
  });
  HideEditorAndFocus();
}

void TCustomkdTreeList::DropEditing() {
  if (FState != msEditing && FEditColumn < 0) return;
  FEditColumn = -1;
  FEditNode = nullptr;
  if (FState == msEditing) SetState(msIdle);
  CloseEditor(false);
}

// ---------------------------------------------------------------------------------------
// Binding the editor to the focused cell.

void TCustomkdTreeList::PlaceEditor(bool AllowPopup) {
  if (!IsEditing()) return;
  const int32_t C = GetFocusedColumn();
  TkdInplaceEdit* E = FindEditor(C);
  if (!E || E != FEditor || C != FEditColumn || GetFocusedNode() != FEditNode) {
    // The previous binding ends first, whichever editor held it.
    CloseEditor(false);
    if (E) {
      FEditor = E;
      SetEditingState();  // the F2 hook of the editor that now edits
    } else {
      FEditor = E = CreateEditor(C);
    }
    StartEditing();
  }
  const TRect R = GetEditorRect(GetFocusedNode(), C);
  if (!IsEditing()) {
    FEditColumn = -1;
    FEditNode = nullptr;
    return;
  }
  // A drop-down opens its popup at once only when the user opened the editor, never when
  // it is merely shown again.
  if (!AllowPopup) E->LockImmediatePopup();
  TScopeExit Unlock([E, AllowPopup] {
    if (!AllowPopup) E->UnlockImmediatePopup();
  });
  E->ShowEditorAt(R);
}

void TCustomkdTreeList::StartEditing() {
  TkdInplaceEdit* E = FEditor;
  FEditColumn = GetFocusedColumn();
  FEditNode = GetFocusedNode();
  FOpeningColumn = FEditColumn;
  if (!E) return;
  E->SetParent(this);
  if (!FEditNode) return;
  BeginEditorInit();
  TScopeExit End([this] { EndEditorInit(); });
  PrepareEditor(E);
  Variant Value;
  LoadEditorValue(FEditNode, E, Value);
  E->SetModified(false);
  E->SetActive(true);
}

void TCustomkdTreeList::PrepareEditor(TkdInplaceEdit* E) {
  E->SetCloseSuppression(false);
  // The nearest colour the screen shows solid.
  HDC Screen = GetDC(nullptr);
  const COLORREF Solid = GetNearestColor(Screen, ColorToRGB(GetEditColor()));
  ReleaseDC(nullptr, Screen);
  E->SetColor(static_cast<TColor>(Solid));
  E->GetFont()->Assign(GetEditFont());
  E->SetTextOffsets(TRect{1, 0, 0, 0});
}

void TCustomkdTreeList::LoadEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* E, Variant& Value) { Value = Variant(); }

void TCustomkdTreeList::CloseEditor(bool Refocus) {
  TkdInplaceEdit* E = FEditor;
  if (!E) return;
  if (E->GetComponentState().Contains(csDestroying)) {
    FEditColumn = -1;
    FEditNode = nullptr;
    return;
  }
  // An invalid masked value is reverted rather than raised while closing.
  E->SetCloseSuppression(true);
  const bool HadFocus = E->HandleAllocated() && GetFocus() == E->GetHandle();
  TScopeExit Unbind([this, E, Refocus, HadFocus] {
    FEditColumn = -1;
    FEditNode = nullptr;
    E->HideEditor();
    // Hidden for good: a new window of the tree list (a look change) must not show it again.
    if (E->GetVisible()) E->SetVisible(false);
    const bool Focus = Refocus || (E->HandleAllocated() && (HadFocus || GetFocus() == E->GetHandle()));
    if (Focus && HandleAllocated() && IsWindowVisible(GetHandle())) ::SetFocus(GetHandle());
  });
  FinishEditing();
}

void TCustomkdTreeList::FinishEditing() {
  TkdInplaceEdit* E = FEditor;
  if (FEditColumn < 0 || !FEditNode || !E) return;
  TkdTreeListNode* Node = FEditNode;
  const int32_t Column = FEditColumn;
  // Forgotten before posting: an update the posting opens finds no cell to drop.
  FEditColumn = -1;
  FEditNode = nullptr;
  if (E->GetModified()) {
    Variant Value;
    PostEditorValue(Node, Column, E, Value);
  }
  DoEdited(Node);
}

void TCustomkdTreeList::FollowEditedRow() {
  if (!IsEditing() || !FEditor || !FEditNode || FEditColumn < 0 || !FEditor->GetInplaceVisible()) return;
  TRect R = GetEditorRect(FEditNode, FEditColumn);
  if (R.top < 0 || R.bottom <= R.top || R.right <= R.left) {
    HideEditor();
    return;
  }
  InflateRect(&R, 2, 2);
  const TRect Now = FEditor->GetBoundsRect();
  if (!EqualRect(&Now, &R)) FEditor->SetBoundsRect(R);
}

void TCustomkdTreeList::RefreshEditor() {
  FEditColumn = -1;
  FEditNode = nullptr;
  PlaceEditor(false);
}

std::string TCustomkdTreeList::GetEditorText() {
  return FState == msEditing && FEditor ? FEditor->GetDisplayText() : std::string();
}

void TCustomkdTreeList::SetEditorText(const std::string& Value) {
  if (FState == msEditing && FEditor) FEditor->SetTextByUser(Value);
}

bool TCustomkdTreeList::IsImmediateEditorClick(int32_t X, int32_t Y, int32_t Column, bool WasFocused) {
  return IsOptionExOn(aoShowButtonAlways);
}

// ---------------------------------------------------------------------------------------
// Answers to the editor.

TColor TCustomkdTreeList::GetEditColor() {
  TColor Color = TCustomkdContainer::GetEditColor();
  const int32_t C = GetVisibleColumn(GetFocusedColumn());
  if (C >= 0) Color = GetColumnColor(C);
  OnGetEditColor(this, Color);
  return Color;
}

TFont* TCustomkdTreeList::GetEditFont() {
  const int32_t C = GetVisibleColumn(GetFocusedColumn());
  if (TFont* Own = C >= 0 ? GetColumnOwnFont(C) : nullptr) return Own;
  return TCustomkdContainer::GetEditFont();
}

TkdPopupBorder TCustomkdTreeList::PopupBorderFor(TkdEditBorderStyle Border) {
  return GetLookAndFeel() == lfStandard ? pbFrame3D : pbSingle;
}

void TCustomkdTreeList::EditFocusLost(TkdInplaceEdit* Edit, HWND FocusedWnd) {
  // The focus went to another control of the tree list's own window: the edit ends as if
  // the tree list had lost it. Another top-level window (the editor's popup, a message
  // telling that a value was refused, another program) leaves the edit open, as the
  // focus comes back to the editor from there.
  if (Edit != FEditor || FState != msEditing || !HandleAllocated() || !FocusedWnd || !IsWindow(FocusedWnd) ||
      IsDestroying() || Edit->GetComponentState().Contains(csDestroying))
    return;
  if (GetAncestor(FocusedWnd, GA_ROOT) != GetAncestor(GetHandle(), GA_ROOT)) return;
  for (HWND W = FocusedWnd; W; W = ::GetParent(W))
    if (W == GetHandle()) return;
  HideEditor();
}

// ---------------------------------------------------------------------------------------
// The banded control: one editor per editor class, the focused column decides.

TkdTreeListColumn* TCustomkdTreeListControl::GetFocusedColumnObject() {
  return GetColumn(GetVisibleColumn(GetFocusedColumn()));
}

void TCustomkdTreeListControl::DoEditing(TkdTreeListNode* Node, bool& Allow) {
  TCustomkdTreeList::DoEditing(Node, Allow);
  if (!Allow) return;
  if (TkdTreeListColumn* Column = GetFocusedColumnObject()) Allow = Column->CanEdit();
}

TkdInplaceEdit* TCustomkdTreeListControl::CreateEditor(int32_t Column) {
  TkdTreeListColumn* C = GetColumn(GetVisibleColumn(Column));
  return AddEditor(C ? C->GetEditorClass() : TkdInplaceTreeListTextEdit::StaticClass());
}

TkdInplaceEdit* TCustomkdTreeListControl::FindEditor(int32_t Column) {
  TkdTreeListColumn* C = GetColumn(GetVisibleColumn(Column));
  const TClass Class = C ? C->GetEditorClass() : TkdInplaceTreeListTextEdit::StaticClass();
  for (TkdInplaceEdit* E : FEditors.Items)
    if (E->ClassType() == Class) return E;
  return nullptr;
}

void TCustomkdTreeListControl::PrepareEditor(TkdInplaceEdit* Edit) {
  TCustomkdTreeList::PrepareEditor(Edit);
  if (TkdTreeListColumn* Column = GetFocusedColumnObject()) Column->InitEditor(Edit);
}

void TCustomkdTreeListControl::LoadEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* Edit, Variant& Value) {
  TkdTreeListColumn* Column = GetFocusedColumnObject();
  if (!Column) {
    Value = Variant();
    return;
  }
  Column->LoadEditor(Node, Edit, Value);
}

bool TCustomkdTreeListControl::IsImmediateEditorClick(int32_t X, int32_t Y, int32_t Column, bool WasFocused) {
  if (!TCustomkdTreeList::IsImmediateEditorClick(X, Y, Column, WasFocused)) return false;
  if (Column < 0) return true;
  TkdTreeListColumn* C = GetColumn(Column);
  return C && C->IsImmediateEditorClick(X, Y, WasFocused);
}

bool TCustomkdTreeListControl::CanEditCell() {
  TkdTreeListColumn* Column = GetFocusedColumnObject();
  return Column && !Column->GetReadOnly();
}

// ---------------------------------------------------------------------------------------
// TkdTreeList: the posted value goes into the node's text.

void TkdTreeList::PostEditorValue(TkdTreeListNode* Node, int32_t Column, TkdInplaceEdit* Edit, Variant& Value) {
  TkdTreeListColumn* C = GetColumn(GetVisibleColumn(Column));
  if (!C || !Node) {
    Value = Variant();
    return;
  }
  {
    // One update around the writes: an automatic re-sort runs once, when it closes, and a
    // row measured by its texts is measured again.
    TUpdateScope<TCustomkdTreeList> Update(this);
    C->StoreEditorValue(Node, Edit, Value);
    Node->SetString(C->GetValueIndex(), C->GetDisplayText(Node));
    if (IsRowAutoHeight() || (IsShowPreview() && IsOptionExOn(aoAutoCalcPreviewLines))) InvalidateNode(Node, false);
  }
  if (IsOptionExOn(aoAutoSortRefresh) && !IsDestroying() && !IsUpdating()) Node->MakeVisible();
}
