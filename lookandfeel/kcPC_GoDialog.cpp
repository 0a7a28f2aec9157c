// The go dialog of a tab strip's navigator: a modal pop-up listing the captions of the
// visible, enabled tabs next to the go button; a choice makes that tab current.
#include <algorithm>

#include "lookandfeel/kcPC.h"
#include "lookandfeel/kcPCPainters.h"

// Lists the visible, enabled tabs in a pop-up and reports the chosen one as a visible tab index.
// FillList creates the items and PopupDialog only sizes, places and opens the window, so FillList
// has to run first. In the list box, Enter, Escape and a left click all end in ChooseItem, whose
// event reaches ItemChosen; that stores the result and closes the window. ChosenTab works in both
// directions: FillList reads it as the tab to preselect and resets it, and ItemChosen writes the
// choice, with -1 for none.
KLV_CLASS_IMPL(TkcPCGoDialogListBox)
KLV_CLASS_IMPL(TkcPCGoDialog)

void TkcPCGoDialogListBox::ChooseItem(int32_t Index) {
  // An index past the end becomes -1, so an empty list can only report that nothing was chosen.
  if (Index >= GetItems()->GetCount()) Index = -1;
  SetItemIndex(Index);
  if (OnItemChosen) OnItemChosen(this);
}

void TkcPCGoDialogListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    Key = 0;
    // Enter with no item selected passes -1 and ends just like Escape.
    ChooseItem(GetItemIndex());
    return;
  }
  if (Key == VK_ESCAPE) {
    Key = 0;
    ChooseItem(-1);
    return;
  }
  TkcCustomInnerListBox::KeyDown(Key, Shift);
}

void TkcPCGoDialogListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkcCustomInnerListBox::MouseMove(Shift, X, Y);
  // While the list holds the mouse capture, the selection does not follow the pointer here.
  if (HandleAllocated() && GetCapture() == GetHandle()) return;
  const int32_t I = ItemAtPos(TPoint{X, Y}, true);
  if (I != -1 && I != GetItemIndex()) SetItemIndex(I);
}

void TkcPCGoDialogListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkcCustomInnerListBox::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t I = ItemAtPos(TPoint{X, Y}, true);
  if (I == -1) return;
  // The capture is given up before ChooseItem, because the event it fires closes the window.
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  ChooseItem(I);
}

void TkcPCGoDialogViewInfo::Render(TkcCanvas* ACanvas) {
  TRect R = OuterRect;
  ACanvas->DrawComplexFrame(R, cl3DLight, cl3DDkShadow);
  InflateRect(&R, -1, -1);
  ACanvas->DrawComplexFrame(R, clBtnHighlight, clBtnShadow);
}

TkcPCGoDialog::TkcPCGoDialog(TkcCustomTabControl* ATabControl)
    : TkcCustomPopupWindow(ATabControl), FTabControl(ATabControl) {
  SetTakesFocus(true);
  SetRunsModal(true);
  AutoFit = false;
  OpenAxis = 1;
  SetBounds(0, 0, 125, 101);
  ListBox = new TkcPCGoDialogListBox(this);
  ListBox->SetParent(this);
  ListBox->GetLookAndFeel()->SetMaster(ATabControl->GetLookAndFeel());
  ListBox->OnItemChosen = TNotifyEvent(this, &TkcPCGoDialog::ItemChosen);
  UpdateFrame();
}

// The list box goes with the dialog's children; its items first.
void TkcPCGoDialog::BeforeDestruction() {
  ClearList();
  TkcCustomPopupWindow::BeforeDestruction();
  ListBox = nullptr;
}

TkcPCGoDialog::~TkcPCGoDialog() { FItemObjects.clear(); }

void TkcPCGoDialog::ClearList() {
  // The items point at objects owned by FItemObjects, so they go first. ListBox is null once
  // BeforeDestruction has run.
  if (ListBox) ListBox->GetItems()->Clear();
  FItemObjects.clear();
}

void TkcPCGoDialog::SetSorted(bool Value) { ListBox->SetSorted(Value); }

void TkcPCGoDialog::FillList() {
  ClearList();
  TkcTabs* Tabs = FTabControl->GetTabs();
  int32_t Widest = 0;
  TCanvas* C = ListBox->GetCanvas();
  C->SetFont(ListBox->GetFont());
  for (int32_t V = 0; V < Tabs->VisibleTabCount(); ++V) {
    TkcTab* T = Tabs->GetVisibleTab(V);
    if (!T->RealEnabled()) continue;
    // The item keeps the visible index because its own position may differ: with tabs 0, 1, 2 and
    // tab 1 disabled, item 1 stands for tab 2. Each object is allocated separately, so growth of
    // the vector leaves the items' pointers valid.
    FItemObjects.push_back(std::make_unique<TkcTabIndex>(V));
    ListBox->GetItems()->AddObject(T->GetDisplayCaption(), FItemObjects.back().get());
    Widest = std::max(Widest, C->TextWidth(T->GetDisplayCaption()));
  }
  int32_t Select = -1;
  for (int32_t I = 0; I < ListBox->GetItems()->GetCount(); ++I)
    if (static_cast<TkcTabIndex*>(ListBox->GetItems()->GetObject(I))->Index == ChosenTab) {
      Select = I;
      break;
    }
  ListBox->SetItemIndex(Select);
  // Reset so that a pop-up closed without a choice does not report the preselected tab.
  ChosenTab = -1;
  HorizontalExtent = Widest;
}

TSize TkcPCGoDialog::CalcListSize() {
  constexpr int32_t W = 125;
  TkcTabs* Tabs = FTabControl->GetTabs();
  TCanvas* C = ListBox->GetCanvas();
  C->SetFont(ListBox->GetFont());
  int32_t N = 0, Widest = 0;
  for (int32_t V = 0; V < Tabs->VisibleTabCount(); ++V) {
    TkcTab* T = Tabs->GetVisibleTab(V);
    if (!T->RealEnabled()) continue;
    ++N;
    Widest = std::max(Widest, C->TextWidth(T->GetDisplayCaption()));
  }
  // At most seven rows show. Ten tabs need a vertical scroll bar, which narrows the visible width
  // and may in turn call for a horizontal one, whose height is added below.
  int32_t H = std::min(N, 7) * ListBox->GetItemHeight();
  HorizontalExtent = Widest + 4;
  int32_t Visible = W;
  if (N > 7) Visible -= GetSystemMetrics(SM_CXVSCROLL);
  if (Visible < Widest + 4) H += GetSystemMetrics(SM_CYHSCROLL);
  return TSize{W, H};
}

void TkcPCGoDialog::UpdateFrame() {
  FGoViewInfo.OuterRect = TRect{0, 0, GetWidth(), GetHeight()};
  FGoViewInfo.InnerRect = TRect{2, 2, GetWidth() - 2, GetHeight() - 2};
}

void TkcPCGoDialog::FitToChildren() {
  const TSize S = CalcListSize();
  // The extra 4 is the two-pixel frame on both sides, matching InnerRect: a list 125 wide gives a
  // window 129 wide.
  SetBounds(GetLeft(), GetTop(), S.cx + 4, S.cy + 4);
  UpdateFrame();
  ListBox->SetBoundsRect(FGoViewInfo.InnerRect);
}

void TkcPCGoDialog::Resize() {
  TkcCustomPopupWindow::Resize();
  UpdateFrame();
}

void TkcPCGoDialog::PopupDialog() {
  const TkcTabPosition TP = FTabControl->GetTabPosition();
  const TkcPCNavigatorPosition NP = FTabControl->GetNavigatorPosition();
  const bool NavLeft = NP == npLeftTop || NP == npLeftBottom;
  // Left and right strips fix the horizontal placement; top and bottom strips take it from the
  // navigator's side. The vertical placement below works the other way round.
  HorzPlacement = (TP == tpLeft || (TP != tpRight && NavLeft)) ? 0 : 2;
  switch (TP) {
    case tpTop: VertPlacement = 2; break;
    case tpBottom: VertPlacement = 0; break;
    default: VertPlacement = (NP == npLeftTop || NP == npRightTop) ? 2 : 0; break;
  }
  AnchorRect = FTabControl->GetPainter()->GetGoButtonRect();
  AnchorControl = FTabControl;
  ListBox->SetVisible(true);
  FitToChildren();
  UpdateFrame();
  ListBox->SetBoundsRect(FGoViewInfo.InnerRect);
  OpenPopup(ListBox);
}

void TkcPCGoDialog::ItemChosen(TObject*) {
  const int32_t I = ListBox->GetItemIndex();
  // The tab index comes from the item's object, not its position, so sorting the list does no
  // harm.
  ChosenTab = I == -1 ? -1 : static_cast<TkcTabIndex*>(ListBox->GetItems()->GetObject(I))->Index;
  ClosePopupWindow(false);
}

void TkcPCGoDialog::PaintWindow(HDC DC) {
  FFormCanvas->SetHandle(DC);
  FGoViewInfo.Render(FCanvasWrapper.get());
  FFormCanvas->SetHandle(nullptr);
}
