// The tree-view combo, its popup tree and its "Select item" dialog.
#include "bars/kdBarExtTree.h"

#include <algorithm>

#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarWindows.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "lookandfeel/kdCommon.h"
#include "platform/win32.h"

// Drives a combo whose drop-down is a tree: the tree in its popup and dialog roles, the combo
// item, and the view that shows the field. A choice by Enter or mouse goes through ChooseSelected,
// which hands the popup's node to the combo, or in the dialog sends its text and ends the form.
// The combo and its popup tree point at each other: the tree reports deleted and changed nodes and
// new images, and FSelectedNode points into the tree's own nodes. Either may be destroyed first,
// so code on both sides tests for null. The frame works in steps: the size calculation finds the
// grip corner, and painting and hit testing then use it.
KLV_CLASS_IMPL(TkdBarTreeView)
KLV_CLASS_IMPL(TkdBarTreeViewCombo)
KLV_CLASS_IMPL(TkdBarTreeViewComboControl)

std::function<void(TForm&)> TkdBarTreeViewCombo::TestDriver;

namespace {

// A window manager may refuse a size: asking a few times is enough.
constexpr int kSizeAttempts = 3;

// The size is read back before each request, so a control that already fits is left alone. A size
// that is not granted ends quietly after the last attempt, with whatever the control has by then.
void SetClientSizeBounded(TWinControl* C, int32_t W, int32_t H) {
  for (int I = 0; I < kSizeAttempts && (C->GetClientWidth() != W || C->GetClientHeight() != H); ++I)
    C->SetClientSize(W, H);
}

// Leaves out the expand button, the indent and the space beside the label: a click there may open
// a branch or select, but must not choose the node.
bool IsNodePart(THitTest Hit) {
  return Hit == THitTest::htOnIcon || Hit == THitTest::htOnLabel || Hit == THitTest::htOnStateIcon;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBarTreeView

TkdBarTreeView::TkdBarTreeView(TComponent* AOwner, TkdBarTreeViewCombo* Combo, bool Popup)
    : TCustomTreeView(AOwner), FCombo(Combo), FPopup(Popup) {
  // The popup stays hidden until it is dropped down; the dialog's copy appears with its form.
  SetVisible(!Popup);
  SetReadOnly(true);
  // This is also the combo's initial drop-down size, since GetDropDownWidth and GetDropDownHeight
  // read the tree itself.
  SetBounds(GetLeft(), GetTop(), 150, 200);
}

// The nodes go last to first while the combo can still hear of them.
TkdBarTreeView::~TkdBarTreeView() { GetItems()->Clear(); }

// A linear scan that stops at the first match. With "Main.css" under the first root and "MAIN.CSS"
// under the second, the second can't be reached by its text, so code that already holds a node
// must not look it up again.
TTreeNode* TkdBarTreeView::FindNodeByText(const std::string& Text) const {
  for (TTreeNode* N = GetItems()->GetFirstNode(); N; N = N->GetNext())
    if (AnsiCompareText(N->GetText(), Text) == 0) return N;
  return nullptr;
}

void TkdBarTreeView::ChooseSelected() {
  TTreeNode* Node = GetSelected();
  // Nothing selected: Enter then has no effect and the drop-down stays open.
  if (!Node || !FCombo) return;
  // Starts as true, so a node can be chosen when there is no handler or when the handler leaves
  // the value alone.
  bool CanSelect = true;
  if (FCombo->OnCanSelectNode) FCombo->OnCanSelectNode(FCombo, Node, CanSelect);
  if (!CanSelect) return;
  if (FPopup) {
    // Has to run before CloseDropDown: the links are found by a view that is still editing, and
    // closing may end the editing.
    for (int32_t I = 0; I < FCombo->GetLinkCount(); ++I)
      if (auto* V = dynamic_cast<TkdBarWinControl*>(FCombo->GetLink(I)->GetControl()); V && V->IsEditing())
        V->ItemLink()->GetOriginalLink()->MarkUsed(true);
    CloseDropDown();
    // Node was read before the closing, so the choice doesn't depend on what the tree has selected
    // by now. The combo may keep this pointer because the popup's nodes are its own.
    FCombo->SetSelectedNode(Node);
  } else {
    // The dialog's nodes are copies that die with the form, so just the text is passed on and
    // SetText finds the popup's node for it. DoClick later sets the same text again, which SetText
    // ignores as unchanged.
    FCombo->SetText(Node->GetText());
    if (auto* F = dynamic_cast<TForm*>(TCustomTreeView::GetParentForm())) F->SetModalResult(mrOk);
  }
}

// Shared by a choice and by the frame's close button, so it sets neither node nor text itself.
void TkdBarTreeView::CloseDropDown() {
  if (!FCombo) return;
  // A toolbar's field keeps its drop-down through the menus' closing: its view closes it.
  if (auto* V = dynamic_cast<TCustomkdBarComboControl*>(FCombo->EditingView())) V->SetDroppedDown(false);
  if (TkdBarManager* M = FCombo->GetBarManager()) M->CloseMenus();
}

void TkdBarTreeView::SetFocus() {
  // The popup never takes the focus: keys reach it through the bars.
  if (!FPopup) TCustomTreeView::SetFocus();
}

// The clamp sits here so that the combo's size properties and the constructor share it: 50 by 200
// becomes 100 by 200, and a negative size becomes 100 as well.
void TkdBarTreeView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TCustomTreeView::SetBounds(ALeft, ATop, std::max(AWidth, kMinSize), std::max(AHeight, kMinSize));
}

void TkdBarTreeView::CreateParams(TCreateParams& Params) {
  TCustomTreeView::CreateParams(Params);
  if (!FPopup) return;
  // The styles are replaced, not added to, which drops the child style: the popup has to be a
  // top-level window to reach beyond the form. WS_EX_NOACTIVATE keeps a click in the tree from
  // activating it, so the field can go on editing.
  Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WndParent = nullptr;
}

void TkdBarTreeView::SetFrameParts(int32_t Corner, const RECT& Grip, const RECT& CloseButton) {
  FCorner = Corner;
  FGripRect = Grip;
  FCloseButtonRect = CloseButton;
}

// Besides answering, this updates the hover state of the close button. The grip is tested first
// and wins where the two overlap. PtInRect leaves out the right and bottom edges: a button from 0
// to 20 contains x 19 but not 20.
int32_t TkdBarTreeView::FrameHitTest(POINT P, bool OnTop, bool OthersCapture) {
  if (FCorner >= 0 && PtInRect(&FGripRect, P)) {
    SetOverCloseButton(false);
    return HitTestOfCorner(FCorner);
  }
  // While the button is being tracked, a capture held elsewhere no longer rules it out.
  const bool Over = OnTop && (!OthersCapture || FTrackingCloseButton) && PtInRect(&FCloseButtonRect, P);
  SetOverCloseButton(Over);
  // HTBORDER makes the point non-client, so a press there arrives as WM_NCLBUTTONDOWN, which
  // Dispatch handles.
  return Over ? HTBORDER : 0;
}

void TkdBarTreeView::SetOverCloseButton(bool Value) {
  // Hit tests come with mouse moves; without this test the frame would be redrawn again and again
  // while the mouse rests on one side of the edge.
  if (Value == FOverCloseButton) return;
  FOverCloseButton = Value;
  RepaintFrame();
}

void TkdBarTreeView::RepaintFrame() {
  if (!HandleAllocated()) return;
  // Size, place and order stay as they are. SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE
  // again, so the grip corner is worked out anew along with the redraw.
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Popup messages that are fully answered return at once; a case that breaks goes on to the base
// tree. The dialog's tree skips all this and keeps an ordinary frame.
void TkdBarTreeView::Dispatch(TMessage& M) {
  if (!FPopup || !HandleAllocated()) {
    TCustomTreeView::Dispatch(M);
    return;
  }
  switch (M.Msg) {
    case WM_NCCALCSIZE: {
      // The painter's frame: a border, and for a sizable drop-down of an edited view the
      // grip band on the side away from the field.
      TkdBarManager* Manager = FCombo ? FCombo->GetBarManager() : nullptr;
      if (!Manager || !Manager->PainterClass()) break;
      // Valid for both forms of the message: LParam points either at a RECT or at an
      // NCCALCSIZE_PARAMS, whose first member is the same proposed window rectangle.
      auto* R = reinterpret_cast<RECT*>(M.LParam);
      // Copied because the painter shrinks R in place to the client area but also needs the full
      // rectangle.
      const RECT DropDownRect = *R;
      RECT EditRect{0, 0, 0, 0};
      TkdBarWinControl* View = FCombo->EditingView();
      if (View && View->ItemLink() && View->Parent() && View->Parent()->HandleAllocated()) {
        EditRect = View->ItemLink()->ItemRect;
        // Turns the field's rectangle into screen coordinates, those of the popup's rectangle, so
        // that the painter can tell on which side the field lies.
        MapWindowPoints(View->Parent()->GetHandle(), nullptr, reinterpret_cast<POINT*>(&EditRect), 2);
      }
      int32_t Corner = -1;
      Manager->PainterClass()->DropDownNCCalcSize(*R, FCombo->GetAllowResizing(), View != nullptr, EditRect,
                                                  DropDownRect, Corner);
      // Without resizing or an edited view the corner becomes -1, which switches the grip off in
      // FrameHitTest whatever FGripRect still holds.
      FCorner = FCombo->GetAllowResizing() && View ? Corner : -1;
      M.Result = 0;
      return;
    }
    case WM_NCPAINT: {
      TkdBarManager* Manager = FCombo ? FCombo->GetBarManager() : nullptr;
      if (!Manager || !Manager->PainterClass()) break;
      Manager->PainterClass()->DropDownNCPaint(GetHandle(), FCombo->GetAllowResizing(), FCorner, FCloseButtonRect,
                                               FGripRect, FTrackingCloseButton && FOverCloseButton, FOverCloseButton);
      M.Result = 0;
      return;
    }
    case WM_NCHITTEST: {
      RECT W{};
      GetWindowRect(GetHandle(), &W);
      // The halves are read as signed numbers because a monitor left of or above the main one has
      // negative coordinates: 0xFFF6 means -10, not 65526. Taking off the window's origin gives
      // the coordinates of the frame rectangles.
      const POINT P{static_cast<int16_t>(LOWORD(M.LParam)) - W.left, static_cast<int16_t>(HIWORD(M.LParam)) - W.top};
      const HWND Capture = GetCapture();
      const int32_t Code = FrameHitTest(P, true, Capture && Capture != GetHandle());
      if (Code != 0) {
        M.Result = Code;
        return;
      }
      break;
    }
    case WM_NCLBUTTONDOWN:
      // Relies on the WM_NCHITTEST that comes before a press to have set the hover state.
      if (FOverCloseButton) {
        FTrackingCloseButton = true;
        // With the capture, moves and the release reach this window even when the mouse has left
        // it, and they come as client messages, handled below.
        SetCapture(GetHandle());
        RepaintFrame();
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (FTrackingCloseButton) {
        // The position is relative to the client area, while the button lies in the frame around
        // it; going through the screen gives window coordinates.
        POINT P{static_cast<int16_t>(LOWORD(M.LParam)), static_cast<int16_t>(HIWORD(M.LParam))};
        ::ClientToScreen(GetHandle(), &P);
        RECT W{};
        GetWindowRect(GetHandle(), &W);
        SetOverCloseButton(PtInRect(&FCloseButtonRect, POINT{P.x - W.left, P.y - W.top}) != 0);
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (FTrackingCloseButton) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case would
        // otherwise take this release for a lost capture.
        FTrackingCloseButton = false;
        const bool Over = FOverCloseButton;
        if (GetCapture() == GetHandle()) ReleaseCapture();
        if (Over)
          CloseDropDown();
        else
          RepaintFrame();
        return;
      }
      break;
    case WM_CAPTURECHANGED:
      // The capture went elsewhere in the middle of a press: the press is dropped and the
      // drop-down stays open.
      if (FTrackingCloseButton) {
        FTrackingCloseButton = false;
        RepaintFrame();
      }
      break;
    case WM_SYSCOLORCHANGE: RecreateWnd(); break;
    default: break;
  }
  TCustomTreeView::Dispatch(M);
}

void TkdBarTreeView::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    ChooseSelected();
    // Zero marks the key as used up, even when ChooseSelected refused the node.
    Key = 0;
    return;
  }
  TCustomTreeView::KeyDown(Key, Shift);
}

bool TkdBarTreeView::OnNodePart(int32_t X, int32_t Y) { return IsNodePart(GetHitTestAt(X, Y)); }

void TkdBarTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomTreeView::MouseUp(Button, Shift, X, Y);
  // A double click ends with a second button release. The flag swallows that one, so the node
  // isn't chosen twice.
  const bool AfterDouble = FDoubleClicked;
  FDoubleClicked = false;
  if (Button != mbLeft || !FCombo || FCombo->GetChooseByDblClick() || AfterDouble) return;
  if (OnNodePart(X, Y)) ChooseSelected();
}

void TkdBarTreeView::DblClick() {
  TCustomTreeView::DblClick();
  // Set before the test below, since MouseUp needs it in single-click mode too.
  FDoubleClicked = true;
  if (!FCombo || !FCombo->GetChooseByDblClick()) return;
  // DblClick brings no coordinates, so the position is taken from the cursor.
  POINT P{};
  GetCursorPos(&P);
  const TPoint C = ScreenToClient(TPoint{P.x, P.y});
  if (OnNodePart(C.x, C.y)) ChooseSelected();
}

void TkdBarTreeView::Change(TTreeNode* Node) {
  TCustomTreeView::Change(Node);
  // While the popup is open the field being edited follows the selection at once.
  if (!FPopup || !FCombo || !Node || !IsWindowVisible(HandleAllocated() ? GetHandle() : nullptr)) return;
  // The combo's own node stays as it was: moving from "index.html" to "Notes" changes the field,
  // but GetSelectedNode answers the old node until ChooseSelected runs.
  for (int32_t I = 0; I < FCombo->GetLinkCount(); ++I)
    if (auto* V = dynamic_cast<TkdBarWinControl*>(FCombo->GetLink(I)->GetControl()); V && V->IsEditing())
      V->SetEditText(Node->GetText());
}

void TkdBarTreeView::Delete(TTreeNode* Node) {
  TCustomTreeView::Delete(Node);
  // Without this report FSelectedNode would go on pointing at a freed node. The dialog's tree
  // stays silent because its nodes are not the combo's.
  if (FPopup && FCombo) FCombo->NodeDeleted(Node);
}

void TkdBarTreeView::NodeChanged(TTreeNode* Node) {
  TCustomTreeView::NodeChanged(Node);
  if (FPopup && FCombo) FCombo->NodeUpdated(Node);
}

void TkdBarTreeView::ImagesChanged() {
  TCustomTreeView::ImagesChanged();
  if (FPopup && FCombo) FCombo->TreeImagesChanged();
}

// ---------------------------------------------------------------------------------------
// TkdBarTreeViewCombo

TkdBarTreeViewCombo::TkdBarTreeViewCombo(TComponent* AOwner) : TCustomkdBarCombo(AOwner) {
  FTree = new TkdBarTreeView(this, this, true);
  FTree->FreeNotification(this);
}

TkdBarTreeViewCombo::~TkdBarTreeViewCombo() {
  // The tree goes first while this combo is whole; it no longer reports to it.
  if (FTree) {
    FTree->FCombo = nullptr;
    FTree->RemoveFreeNotification(this);
    TObject::Free(FTree);
    FTree = nullptr;
  }
  FSelectedNode = nullptr;
}

// When other code frees the tree, the chosen node dies with it, so both pointers go. After that
// the tree properties read as zero, false or null and their setters do nothing.
void TkdBarTreeViewCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomkdBarCombo::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTree) {
    FTree = nullptr;
    FSelectedNode = nullptr;
  }
}

TTreeNodes* TkdBarTreeViewCombo::GetItems() const { return FTree ? FTree->GetItems() : nullptr; }

int32_t TkdBarTreeViewCombo::GetDropDownWidth() const { return FTree ? FTree->GetWidth() : 0; }
void TkdBarTreeViewCombo::SetDropDownWidth(int32_t Value) {
  if (FTree) FTree->SetBounds(FTree->GetLeft(), FTree->GetTop(), Value, FTree->GetHeight());
}
int32_t TkdBarTreeViewCombo::GetDropDownHeight() const { return FTree ? FTree->GetHeight() : 0; }
void TkdBarTreeViewCombo::SetDropDownHeight(int32_t Value) {
  if (FTree) FTree->SetBounds(FTree->GetLeft(), FTree->GetTop(), FTree->GetWidth(), Value);
}

TCustomImageList* TkdBarTreeViewCombo::GetImages() const { return FTree ? FTree->GetImages() : nullptr; }
void TkdBarTreeViewCombo::SetImages(TCustomImageList* Value) {
  if (FTree) FTree->SetImages(Value);
}
TCustomImageList* TkdBarTreeViewCombo::GetStateImages() const { return FTree ? FTree->GetStateImages() : nullptr; }
void TkdBarTreeViewCombo::SetStateImages(TCustomImageList* Value) {
  if (FTree) FTree->SetStateImages(Value);
}

bool TkdBarTreeViewCombo::ShowsImage() const { return FShowImageInEdit && (GetImages() || GetStateImages()); }

void TkdBarTreeViewCombo::SetShowImageInEdit(bool Value) {
  if (Value == FShowImageInEdit) return;
  FShowImageInEdit = Value;
  if (GetImages() || GetStateImages()) RealignWindows();
}

void TkdBarTreeViewCombo::SetText(const std::string& Value) {
  // The comparison is exact, so "INDEX.html" over "index.html" still counts as a new text although
  // both find the same node.
  if (Value == GetText()) return;
  if (IsLoadingItem()) {
    // The nodes may not be there yet, so the lookup waits for Loaded. A later text replaces an
    // earlier one.
    FLoadedText = Value;
    FHasLoadedText = true;
    return;
  }
  // Under UpdateText the node is already chosen, and a lookup could swap it for an earlier node of
  // the same text. The node is set before the base call, so whatever that call sets off finds node
  // and text in step.
  if (!FUpdating) FSelectedNode = FTree ? FTree->FindNodeByText(Value) : nullptr;
  TCustomkdBarCombo::SetText(Value);
}

void TkdBarTreeViewCombo::Loaded() {
  TCustomkdBarCombo::Loaded();
  if (!FHasLoadedText) return;
  FHasLoadedText = false;
  SetText(FLoadedText);
}

// Node must belong to the popup tree or be null; null empties the text.
void TkdBarTreeViewCombo::SetSelectedNode(TTreeNode* Node) {
  if (Node == FSelectedNode) return;
  FSelectedNode = Node;
  UpdateText();
}

void TkdBarTreeViewCombo::UpdateText() {
  const std::string NewText = FSelectedNode ? FSelectedNode->GetText() : std::string();
  {
    TScopedValue Updating(FUpdating, true);
    // Two nodes may share a text. Moving from one "styles" to another leaves the text alone and
    // SetText would return early, so the change is announced directly.
    if (GetText() == NewText)
      Change();
    else
      SetText(NewText);
  }
  // Needed even with an equal text, since the new node may have another image.
  UpdateViews();
}

void TkdBarTreeViewCombo::NodeDeleted(TTreeNode* Node) {
  // Only the pointer is dropped; the text stays, now without a node.
  if (Node == FSelectedNode) FSelectedNode = nullptr;
}

void TkdBarTreeViewCombo::NodeUpdated(TTreeNode* Node) {
  if (Node == FSelectedNode) UpdateText();
}

void TkdBarTreeViewCombo::TreeImagesChanged() { RealignWindows(); }

bool TkdBarTreeViewCombo::CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) {
  // Enter chooses the selected node of the open tree.
  if (Key == VK_RETURN && GetDroppedDown()) return true;
  return TCustomkdBarCombo::CheckKeyForDropDownWindow(Key, Shift);
}

HWND TkdBarTreeViewCombo::GetDropDownWindow() {
  if (HWND W = TCustomkdBarCombo::GetDropDownWindow()) return W;
  return FTree ? FTree->GetHandle() : nullptr;
}

void TkdBarTreeViewCombo::DropDown(int32_t X, int32_t Y) {
  if (FTree) {
    TkdBarWinControl* V = EditingView();
    if (V && V->Parent()) FTree->GetFont()->Assign(V->Parent()->GetFont());
    if (FFullExpand) FTree->FullExpand();
    const std::string Edited = GetCurText();
    // Text typed but not yet accepted moves the selection to its node, or to none. This happens
    // before the tree is shown, while Change still leaves the field alone; later it would
    // overwrite what was typed.
    if (Edited != GetText()) FTree->SetSelected(FTree->FindNodeByText(Edited));
    // Scrolls to the top without selecting, so Enter doesn't choose a node the user never picked.
    if (!FTree->GetSelected() && FTree->GetItems()->GetFirstNode())
      FTree->MakeVisible(FTree->GetItems()->GetFirstNode());
  }
  TCustomkdBarCombo::DropDown(X, Y);
}

void TkdBarTreeViewCombo::EditingChanged(bool Editing) {
  if (!Editing || !FTree) return;
  // The stored node goes before a lookup by text, which could land on an earlier node of the same
  // text.
  FTree->SetSelected(FSelectedNode ? FSelectedNode : FTree->FindNodeByText(GetText()));
}

void TkdBarTreeViewCombo::DrawText(HDC DC, const RECT& Rect, bool Editing, const std::string& EditText) {
  // While editing, the icon follows the tree's selection, as the field's text does.
  TTreeNode* Node = Editing && FTree ? FTree->GetSelected() : FSelectedNode;
  RECT R = Rect;
  const HBRUSH Back = CreateSolidBrush(GetBkColor(DC));
  FillRect(DC, &R, Back);
  DeleteObject(Back);
  // From here R.left moves right past each part. With a state image 8 wide and an image 10 wide
  // they start at 1 and 9, and the text at 9 + 10 + 3 + 2 = 24.
  ++R.left;
  if (TCustomImageList* S = GetStateImages();
      S && Node && Node->GetStateIndex() >= 0 && Node->GetStateIndex() < S->GetCount()) {
    ImageList_Draw(S->GetHandle(), Node->GetStateIndex(), DC, R.left, (R.top + R.bottom - S->GetHeight()) / 2,
                   ILD_NORMAL);
    R.left += S->GetWidth();
  }
  if (TCustomImageList* I = GetImages()) {
    int32_t Index = -1;
    if (Node) {
      // An index outside the list counts as not set: with two images, a selected index of 7 falls
      // back to the image index.
      if (Node->GetSelectedIndex() >= 0 && Node->GetSelectedIndex() < I->GetCount())
        Index = Node->GetSelectedIndex();
      else if (Node->GetImageIndex() >= 0 && Node->GetImageIndex() < I->GetCount())
        Index = Node->GetImageIndex();
    }
    if (Index >= 0)
      ImageList_Draw(I->GetHandle(), Index, DC, R.left, (R.top + R.bottom - I->GetHeight()) / 2, ILD_NORMAL);
    // The room is taken even when no image was drawn, so the text keeps its place from node to
    // node.
    R.left += I->GetWidth() + 3;
  }
  R.left += 2;
  R.right -= 2;
  const std::string& Text = Editing ? EditText : GetText();
  ::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ---- The "Select item" dialog

namespace {

class TTreeSelectForm : public TForm {
 public:
  explicit TTreeSelectForm(TComponent* AOwner) : TForm(AOwner) {}
  TkdBarTreeView* Tree = nullptr;
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;
  int32_t W = 0, H = 0, G = 0;

 protected:
  void Resize() override {
    TForm::Resize();
    // Sizing can start before the controls exist. DoClick assigns Tree after both buttons, so a
    // set Tree means that all three are there.
    if (!Tree) return;
    // Three gaps across: left edge, between tree and buttons, right edge. With a client width of
    // 300, W 72 and G 5 the tree gets 213 and the buttons start at 223.
    Tree->SetBounds(G, G, GetClientWidth() - W - 3 * G, GetClientHeight() - 2 * G);
    Ok->SetBounds(GetClientWidth() - W - G, G, W, H);
    Cancel->SetBounds(GetClientWidth() - W - G, 2 * G + H, W, H);
  }
};

}  // namespace

void TkdBarTreeViewCombo::DoClick() {
  TCustomkdBarCombo::DoClick();
  if (OnClick || GetReadOnly() || !FTree) return;
  TTreeSelectForm Form(nullptr);
  Form.SetBorderStyle(FAllowResizing ? bsSizeable : bsDialog);
  Form.SetCaption(GetResourceText(SkdSelectItem));
  Form.SetPosition(poScreenCenter);
  if (TkdBarManager* M = GetBarManager(); M && M->GetFont()) Form.GetFont()->Assign(M->GetFont());
  auto* Tree = new TkdBarTreeView(&Form, this, false);
  Tree->SetParent(&Form);
  Tree->SetImages(GetImages());
  Tree->SetStateImages(GetStateImages());
  Tree->SetIndent(FTree->GetIndent());
  Tree->SetShowButtons(FTree->GetShowButtons());
  Tree->SetShowLines(FTree->GetShowLines());
  Tree->SetShowRoot(FTree->GetShowRoot());
  Tree->SetSortType(FTree->GetSortType());
  Tree->GetItems()->Assign(*FTree->GetItems());
  // The dialog opens with its tree as large as the drop-down; the end of this method hands the
  // size back.
  SetClientSizeBounded(Tree, FTree->GetClientWidth(), FTree->GetClientHeight());
  Form.Ok = new TButton(&Form);
  Form.Ok->SetParent(&Form);
  Form.Ok->SetCaption("OK");
  Form.Ok->SetDefault(true);
  Form.Ok->SetModalResult(mrOk);
  Form.Cancel = new TButton(&Form);
  Form.Cancel->SetParent(&Form);
  Form.Cancel->SetCaption("Cancel");
  Form.Cancel->SetCancel(true);
  Form.Cancel->SetModalResult(mrCancel);
  // Stays zero if no screen DC is to be had; the measures below then come out as zero.
  SIZE Zero{0, 0};
  if (HDC DC = GetDC(nullptr)) {
    const HGDIOBJ Old = SelectObject(DC, Form.GetFont()->GetHandle());
    GetTextExtentPoint32(DC, "0", 1, &Zero);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
  }
  // The buttons scale with the font: a "0" of 6 by 13 gives a width of 72, a height of 22 (65 / 3,
  // rounded) and a gap of 5.
  Form.W = 12 * Zero.cx;
  Form.H = MulDiv(Zero.cy, 5, 3);
  Form.G = Form.H / 4;
  Tree->SetBounds(Form.G, Form.G, Tree->GetWidth(), Tree->GetHeight());
  Form.Ok->SetBounds(Tree->GetLeft() + Tree->GetWidth() + Form.G, Form.G, Form.W, Form.H);
  Form.Cancel->SetBounds(Form.Ok->GetLeft(), Form.G + Form.H + Form.G, Form.W, Form.H);
  const int32_t ClientW = Tree->GetWidth() + Form.W + 3 * Form.G, ClientH = Tree->GetHeight() + 2 * Form.G;
  // From here on Resize lays out the controls, so this precedes the sizing of the form.
  Form.Tree = Tree;
  for (int I = 0; I < kSizeAttempts && (Form.GetClientWidth() != ClientW || Form.GetClientHeight() != ClientH); ++I)
    Form.SetClientSize(ClientW, ClientH);
  if (FFullExpand) Tree->FullExpand();
  if (TTreeNode* N = Tree->FindNodeByText(GetText()))
    Tree->SetSelected(N);
  else if (TTreeNode* First = Tree->GetItems()->GetFirstNode())
    Tree->MakeVisible(First);
  // The comma runs the driver first and then reads the result it left in the form.
  const TModalResult Result = TestDriver ? (TestDriver(Form), Form.GetModalResult()) : Form.ShowModal();
  if (Result == mrOk && Tree->GetSelected()) SetText(Tree->GetSelected()->GetText());
  // Done after Cancel too: the size is kept whatever the answer. FTree is tested again because the
  // dialog and change handlers have run since the first test.
  if (FTree) SetClientSizeBounded(FTree, Tree->GetClientWidth(), Tree->GetClientHeight());
}

// ---------------------------------------------------------------------------------------
// TkdBarTreeViewComboControl

TkdBarTreeViewCombo* TkdBarTreeViewComboControl::TreeCombo() const {
  return dynamic_cast<TkdBarTreeViewCombo*>(Item());
}

int32_t TkdBarTreeViewComboControl::GetHeight() {
  int32_t H = TCustomkdBarComboControl::GetHeight();
  TkdBarTreeViewCombo* C = TreeCombo();
  auto* Toolbar = dynamic_cast<TkdBarControl*>(Parent());
  // Falls back to the plain height for another kind of item, without images, or on a rotated
  // toolbar.
  if (!C || !C->ShowsImage() || (Toolbar && Toolbar->Rotates())) return H;
  int32_t Images = 0;
  if (C->GetImages()) Images = C->GetImages()->GetHeight();
  if (C->GetStateImages()) Images = std::max(Images, C->GetStateImages()->GetHeight());
  // The taller of the two lists counts: images of 16 and state images of 20 ask for 26, unless the
  // plain height is larger.
  return std::max(H, Images + 6);
}

void TkdBarTreeViewComboControl::SetEditing(bool Value) {
  TCustomkdBarComboControl::SetEditing(Value);
  if (TkdBarTreeViewCombo* C = TreeCombo()) C->EditingChanged(Value);
}

void TkdBarTreeViewComboControl::DrawValue(HDC DC, const RECT& R) const {
  TkdBarTreeViewCombo* C = TreeCombo();
  if (!C || !C->ShowsImage()) {
    TCustomkdBarComboControl::DrawValue(DC, R);
    return;
  }
  // Text and node are picked by the same editing flag, so the image shown belongs to the text
  // beside it.
  C->DrawText(DC, R, IsEditing(), IsEditing() ? GetEditText() : C->GetText());
}
