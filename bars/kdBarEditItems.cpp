// Window items and their views: the text, the hosted "Edit" field while editing, the
// combo's drop-down list and its placement.
#include "bars/kdBarEditItems.h"

#include <algorithm>
#include <unordered_map>

#include "bars/kdBar.h"
#include "bars/kdBarDropDownList.h"
#include "bars/kdBarHooks.h"
#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "platform/win32_user.h"

// Implements the edit and combo items of the bars and the views that show them. An item holds the
// committed value, and each of its links may have a view. The view in edit mode hosts a subclassed
// "Edit" window, and items find it by searching their links. Typed text and the combo's current
// row stay in the view until Enter, Tab or a list choice commits them through SetText or
// SetItemIndex, which raise the change event. Painting also places the edit window. Handlers may
// close the bar at many points, so the code rechecks windows and views after calling out.
KLV_CLASS_IMPL(TkdBarWindowItem)
KLV_CLASS_IMPL(TkdBarEdit)
KLV_CLASS_IMPL(TCustomkdBarCombo)
KLV_CLASS_IMPL(TkdBarCustomCombo)
KLV_CLASS_IMPL(TkdBarCombo)
KLV_CLASS_IMPL(TkdBarWinControl)
KLV_CLASS_IMPL(TkdBarEditControl)
KLV_CLASS_IMPL(TCustomkdBarComboControl)
KLV_CLASS_IMPL(TkdBarComboControl)

namespace {

// Bit 0x8000 of GetKeyState means the key is down as of the message being handled, which keeps the
// shift state in step with the key message.
TShiftState KeyShift() {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) & 0x8000) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) & 0x8000) S.Include(ssCtrl);
  if (GetKeyState(VK_MENU) & 0x8000) S.Include(ssAlt);
  return S;
}

// The views hosting a window, by the window (window thread only).
std::unordered_map<HWND, TkdBarWinControl*>& Hosts() {
  // CreateWindowHandle adds an entry, and DestroyWindowHandle or WM_NCDESTROY removes it. A stale
  // entry would send messages to a view that is gone.
  static std::unordered_map<HWND, TkdBarWinControl*> H;
  return H;
}

// The work area of the monitor nearest to P, which leaves out the taskbar. If the monitor query
// fails, the primary screen's work area is used, and the full screen size if that query fails too.
RECT WorkAreaAt(POINT P) {
  MONITORINFO Info{};
  Info.cbSize = sizeof Info;
  if (GetMonitorInfo(MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST), &Info)) return Info.rcWork;
  RECT R{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
  return R;
}

// True where a drop-down opens beside the item instead of below it. SetDroppedDown and DropDown
// both ask this, so the start point and the later adjustment agree.
bool InMenuOrVertical(const TkdBarItemControl* View) {
  TCustomkdBarControl* W = View ? View->Parent() : nullptr;
  if (!W) return false;
  if (W->IsMenuWindow()) return true;
  auto* T = dynamic_cast<TkdBarControl*>(W);
  return T && T->IsVertical();
}

// The painter's text of an edit item's value.
class TValueText : public TkdBarPaintValue {
 public:
  explicit TValueText(const TkdBarEditControl* View) : FView(View) {}
  void DrawValue(HDC DC, const RECT& R) const override;

 private:
  const TkdBarEditControl* FView;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBarWindowItem

TkdBarWindowItem::TkdBarWindowItem(TComponent* AOwner) : TkdBarItem(AOwner) {}

// Returns the first view in edit mode, or null. Much of the item's behaviour hangs on this:
// without an edited view there is no focused link, no field text and no open list.
TkdBarWinControl* TkdBarWindowItem::EditingView() const {
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (auto* V = dynamic_cast<TkdBarWinControl*>(GetLink(I)->GetControl()); V && V->IsEditing()) return V;
  return nullptr;
}

void TkdBarWindowItem::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  // The views show the new value before the handler runs, and are refreshed afterwards in case the
  // handler changed something they display.
  UpdateViews();
  Change();
  UpdateViews();
}

// During an edit this is the uncommitted text of the field; otherwise it is the stored text.
std::string TkdBarWindowItem::GetCurText() const {
  const TkdBarWinControl* V = EditingView();
  return V ? V->GetEditText() : FText;
}

// During an edit only the field is written. The stored text and OnChange wait for the commit.
void TkdBarWindowItem::SetCurText(const std::string& Value) {
  if (TkdBarWinControl* V = EditingView())
    V->SetEditText(Value);
  else
    SetText(Value);
}

TkdBarItemLink* TkdBarWindowItem::GetFocusedItemLink() const {
  TkdBarWinControl* V = EditingView();
  return V ? V->ItemLink() : nullptr;
}

// Starts editing in the first link that has a view with a parent and, if asked, a visible window.
// Later links are not tried, and nothing happens when none fits.
void TkdBarWindowItem::SetFocus(bool OnlyVisible) {
  for (int32_t I = 0; I < GetLinkCount(); ++I) {
    auto* V = dynamic_cast<TkdBarWinControl*>(GetLink(I)->GetControl());
    if (!V || !V->Parent()) continue;
    TCustomkdBarControl* W = V->Parent();
    if (OnlyVisible && !(W->HandleAllocated() && IsWindowVisible(W->GetHandle()))) continue;
    // A view in a menu is selected there (the menu has no keyboard mode of its own).
    if (auto* Toolbar = dynamic_cast<TkdBarControl*>(W))
      Toolbar->EnterKeyboardMode(V);
    else
      W->SetSelectedControl(V);
    V->Press(false);
    return;
  }
}

void TkdBarWindowItem::Change() {
  if (!IsLoadingItem() && OnChange) OnChange(this);
}
void TkdBarWindowItem::CurChange() {
  if (OnCurChange) OnCurChange(this);
}
void TkdBarWindowItem::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TkdBarWindowItem::DoExit() {
  if (OnExit) OnExit(this);
}
void TkdBarWindowItem::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TkdBarWindowItem::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TkdBarWindowItem::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

// ---------------------------------------------------------------------------------------
// TkdBarEdit

TkdBarEdit::TkdBarEdit(TComponent* AOwner) : TkdBarWindowItem(AOwner) {}

void TkdBarEdit::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  RealignWindows();
}

void TkdBarEdit::SetWidth(int32_t Value) {
  // The value is raised to the allowed minimum before the comparison, so two requests below the
  // minimum do not count as a change.
  Value = MinItemWidth(Value);
  if (FWidth == Value) return;
  FWidth = Value;
  WidthChanged();
}

void TkdBarEdit::WidthChanged() {
  for (int32_t I = 0; I < GetLinkCount(); ++I) {
    TkdBarItemLink* L = GetLink(I);
    // A link whose width the user has set keeps it; the item's new width reaches only the others.
    if (auto* V = dynamic_cast<TkdBarEditControl*>(L->GetControl()); V && !L->GetUserDefine().Contains(udWidth))
      V->WidthChanged();
  }
}

// The accelerator letter counts only where the caption is shown: with ShowCaption on, or in a
// menu.
bool TkdBarEdit::CanAccelerate(const TkdBarItemLink* Link) const {
  if (!GetEnabled()) return false;
  TCustomkdBarControl* W = Link ? Link->GetBarControl() : nullptr;
  return FShowCaption || (W && W->IsMenuWindow());
}

bool TkdBarEdit::GetDroppedDown() const {
  auto* V = dynamic_cast<TCustomkdBarComboControl*>(EditingView());
  return V && V->GetDroppedDown();
}

// ---------------------------------------------------------------------------------------
// TCustomkdBarCombo

TCustomkdBarCombo::TCustomkdBarCombo(TComponent* AOwner) : TkdBarEdit(AOwner) {}

void TCustomkdBarCombo::SetShowEditor(bool Value) {
  if (FHideEditor == !Value) return;
  FHideEditor = !Value;
  UpdateViews();
}

void TCustomkdBarCombo::SetDroppedDown(bool Value) {
  if (auto* V = dynamic_cast<TCustomkdBarComboControl*>(EditingView())) V->SetDroppedDown(Value);
}

// By default Tab, Enter and Esc stay with the field, because they commit or cancel the edit. The
// handler gets the final say through Accept.
bool TCustomkdBarCombo::CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) {
  bool Accept = Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE;
  if (OnCheckKeyForDropDownWindow) OnCheckKeyForDropDownWindow(this, Key, Shift, Accept);
  return Accept;
}

HWND TCustomkdBarCombo::GetDropDownWindow() {
  HWND W = nullptr;
  if (OnGetDropDownWindow) OnGetDropDownWindow(this, W);
  return W;
}

// At is the corner where the window would start: the item's right edge when beside it, its bottom
// edge when below. The window flips to the other side only if it does not fit and there is more
// room there. With a work area from 0 to 1000, an item 20 high, At.y 900 and a window 300 high,
// the 880 above beats the 100 below, so At.y becomes 580 and the window ends at 880, the item's
// top.
POINT TCustomkdBarCombo::AdjustDropDownPosition(POINT At, SIZE Size, SIZE ItemSize, const RECT& WorkArea, bool Beside) {
  if (Beside) {
    if (At.x + Size.cx > WorkArea.right && At.x - ItemSize.cx - WorkArea.left > WorkArea.right - At.x)
      At.x -= ItemSize.cx + Size.cx;
    if (At.y + Size.cy > WorkArea.bottom) At.y = WorkArea.bottom - Size.cy;
  } else {
    if (At.x + Size.cx > WorkArea.right) At.x = WorkArea.right - Size.cx;
    if (At.y + Size.cy > WorkArea.bottom && At.y - ItemSize.cy - WorkArea.top > WorkArea.bottom - At.y)
      At.y -= ItemSize.cy + Size.cy;
  }
  // Clamped last, so a window larger than the work area keeps its top left corner on screen and
  // overflows at the right or bottom.
  At.x = std::max<LONG>(At.x, WorkArea.left);
  At.y = std::max<LONG>(At.y, WorkArea.top);
  return At;
}

void TCustomkdBarCombo::DropDown(int32_t X, int32_t Y) {
  // The handler runs before the window is fetched and sized, so it can still fill the items for
  // this drop.
  if (OnDropDown) OnDropDown(this);
  HWND W = GetDropDownWindow();
  if (!W) return;
  PrepareDropDownWindow();
  RECT R{};
  GetWindowRect(W, &R);
  const SIZE Size{R.right - R.left, R.bottom - R.top};
  TkdBarWinControl* V = EditingView();
  const RECT Item = V && V->ItemLink() ? V->ItemLink()->ItemRect : RECT{0, 0, 0, 0};
  const POINT At = AdjustDropDownPosition(POINT{X, Y}, Size, SIZE{Item.right - Item.left, Item.bottom - Item.top},
                                          WorkAreaAt(POINT{X, Y}), InMenuOrVertical(V));
  // Moved into place first and shown by the next call, so it does not appear at its old position.
  // SWP_NOACTIVATE keeps the focus in the field, whose WM_KILLFOCUS would otherwise close the bar.
  SetWindowPos(W, HWND_TOPMOST, At.x, At.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(W, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  AfterDropDown();
}

// The window is hidden, not destroyed, so the next drop can use it again.
void TCustomkdBarCombo::CloseUp() {
  if (HWND W = GetDropDownWindow()) ShowWindow(W, SW_HIDE);
  if (OnCloseUp) OnCloseUp(this);
}

// ---------------------------------------------------------------------------------------
// TkdBarCustomCombo

TkdBarCustomCombo::TkdBarCustomCombo(TComponent* AOwner)
    : TCustomkdBarCombo(AOwner), FItems(std::make_unique<TStringList>()) {
  FItems->OnChange = MakeEvent(this, &TkdBarCustomCombo::ItemsChanged);
  FListBox = new TkdBarDropDownListBox(this, this);
}

// Unhooked first, so that no change notice from the strings reaches a combo that is being
// destroyed.
TkdBarCustomCombo::~TkdBarCustomCombo() { FItems->OnChange = nullptr; }

void TkdBarCustomCombo::SetItems(TStrings* Value) { FItems->Assign(Value); }

// An index past the end is dropped through SetItemIndex, which also clears the text and raises the
// change event. With index 4 and the list cut from 5 rows to 4, the test 4 >= 4 holds and the
// index becomes -1.
void TkdBarCustomCombo::ItemsChanged(TObject*) {
  if (FItemIndex >= FItems->GetCount())
    SetItemIndex(-1);
  else
    UpdateViews();
}

void TkdBarCustomCombo::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (Value) FItems->Sort();
  // Sorting moves the rows, so the index is looked up again from the text, which does not change.
  // Switching sorting off leaves the rows in their present order.
  FItemIndex = FItems->IndexOf(FText);
  UpdateViews();
}

// Out-of-range values count as -1, no choice, and give an empty text. The inherited SetText is
// called directly so that the index just stored stands; this class's own SetText might look the
// text up and replace it.
void TkdBarCustomCombo::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value >= FItems->GetCount()) Value = -1;
  if (FItemIndex == Value) return;
  FItemIndex = Value;
  const std::string S = Value >= 0 ? FItems->Get(Value) : std::string();
  if (S != FText) {
    TkdBarWindowItem::SetText(S);
    return;
  }
  // The same text from another item is still a new choice.
  UpdateViews();
  Change();
}

void TkdBarCustomCombo::SetText(const std::string& Value) {
  // The present index is kept if its row already holds the text, which matters for duplicates:
  // with rows A, B, A and index 2, setting A leaves 2, while IndexOf would give 0.
  if (FItemIndex < 0 || FItemIndex >= FItems->GetCount() || FItems->Get(FItemIndex) != Value)
    FItemIndex = FItems->IndexOf(Value);
  TkdBarWindowItem::SetText(Value);
}

int32_t TkdBarCustomCombo::GetCurItemIndex() const {
  if (auto* V = dynamic_cast<TkdBarComboControl*>(EditingView())) return V->GetCurItemIndex();
  return FItemIndex;
}

// Ignores case. The first row that begins with the whole text wins; failing that, the row sharing
// the longest beginning, the earlier one on a tie. With Arial, Courier and Cooper, "Coo" gives 2,
// while "Coz" shares two letters with both Courier and Cooper and gives 1. Empty text, or no
// shared first letter, gives -1.
int32_t TkdBarCustomCombo::FindItem(const std::string& Text) const {
  if (Text.empty()) return -1;
  const std::string Want = AnsiLowerCase(Text);
  int32_t Best = -1;
  size_t BestLength = 0;
  for (int32_t I = 0; I < FItems->GetCount(); ++I) {
    const std::string S = AnsiLowerCase(FItems->Get(I));
    size_t N = 0;
    while (N < S.size() && N < Want.size() && S[N] == Want[N]) ++N;
    if (N == Want.size()) return I;
    if (N > BestLength) {
      Best = I;
      BestLength = N;
    }
  }
  return Best;
}

// Only plain arrow and page keys go to the open list. Other keys, Home, End and letters among
// them, stay with the field, so typing goes on while the list is down.
bool TkdBarCustomCombo::CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) {
  return Shift.Empty() && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN);
}

// A window supplied by the handler takes the place of the built-in list, whose own handle is made
// on demand.
HWND TkdBarCustomCombo::GetDropDownWindow() {
  if (HWND W = TCustomkdBarCombo::GetDropDownWindow()) return W;
  FListBox->HandleNeeded();
  return FListBox->GetHandle();
}

int32_t TkdBarCustomCombo::GetItemWidth(int32_t Index) {
  auto* V = EditingView();
  return BarTextWidth(V ? V->Parent() : nullptr, FItems->Get(Index)) + 2;
}

// A set width is used as it is. Otherwise the list is at least as wide as the field without its
// caption, and wider if a row needs it. For an item 150 wide with a caption of 40 and a scroll bar
// of 17: 150 - 40 - 4 = 106, less 17 is 89. If the widest row needs 70, the result is 89 + 4 + 17
// = 110, exactly the field. The scroll bar's width is taken off first so that it is not counted
// twice.
int32_t TkdBarCustomCombo::CalcDropDownWidth() {
  if (FDropDownWidth > 0) return FDropDownWidth;
  const bool Scrolls = FItems->GetCount() > FDropDownCount;
  const int32_t ScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  int32_t W = 0;
  if (auto* V = dynamic_cast<TkdBarEditControl*>(EditingView()); V && V->ItemLink()) {
    const RECT& R = V->ItemLink()->ItemRect;
    W = (R.right - R.left) - V->GetCaptionWidth() - 4;
  }
  if (Scrolls) W -= ScrollWidth;
  for (int32_t I = 0; I < FItems->GetCount(); ++I) W = std::max(W, GetItemWidth(I));
  return W + 4 + (Scrolls ? ScrollWidth : 0);
}

// A fixed item height wins over the height of the bar's font, and the handler runs last, so it can
// change either one for a single row.
void TkdBarCustomCombo::MeasureItem(int32_t Index, int32_t& Height) {
  if (FItemHeight > 0) {
    Height = FItemHeight;
  } else {
    TkdBarWinControl* V = EditingView();
    TCustomkdBarControl* W = V ? V->Parent() : nullptr;
    HFONT Font = W ? W->TextFont() : (GetBarManager() ? GetBarManager()->GetBarFontHandle() : nullptr);
    HDC DC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
    SIZE Size{0, 0};
    GetTextExtentPoint32(DC, "Qq", 2, &Size);
    // The bar's font is taken out of the DC before the DC is deleted. The font is only borrowed
    // and is not deleted here.
    if (Old) SelectObject(DC, Old);
    DeleteDC(DC);
    Height = Size.cy;
  }
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// Serves both the list rows and the field. A handler replaces the standard drawing in both places.
// Without one, an index outside the items draws the combo's text, which is how a value that
// matches no row still shows in the field.
void TkdBarCustomCombo::DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, R, State, DC);
  } else if (TkdBarManager* M = GetBarManager(); M && M->PainterClass()) {
    const bool Selected = State.Contains(odSelected);
    HBRUSH Brush = GetSysColorBrush(Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF OldText = SetTextColor(DC, GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string S = Index >= 0 && Index < FItems->GetCount() ? FItems->Get(Index) : FText;
    if (InField) {
      // In the field: the edit colours the painter set on the DC.
      SetTextColor(DC, OldText);
      const HBRUSH Back = CreateSolidBrush(GetBkColor(DC));
      M->PainterClass()->DrawEditListItem(DC, Back, R, S);
      DeleteObject(Back);
    } else {
      M->PainterClass()->DrawComboListItem(DC, Brush, R, S);
      SetTextColor(DC, OldText);
    }
  }
  // Outside the branches above, so the focus rectangle is added to a handler's drawing too.
  if (State.Contains(odFocused)) DrawFocusRect(DC, &R);
}

void TkdBarCustomCombo::PrepareDropDownWindow() {
  // The rows must be copied in before they are measured below. The height covers at most
  // FDropDownCount rows: with rows of 16 and a count of 8, three items give 4 + 48 = 52, and
  // twenty give 4 + 128 = 132.
  FListBox->GetItems()->Assign(FItems.get());
  int32_t Height = 4;
  for (int32_t I = 0; I < std::min(FItems->GetCount(), FDropDownCount); ++I) Height += FListBox->GetRowHeight(I);
  FListBox->SetBounds(FListBox->GetLeft(), FListBox->GetTop(), CalcDropDownWidth(), Height);
}

void TkdBarCustomCombo::DropDown(int32_t X, int32_t Y) {
  // The list's style and font are set first because the inherited DropDown measures the rows.
  // SyncList comes last, when the list holds the rows that are to be matched against the field.
  FListBox->PrepareForDrop();
  TCustomkdBarCombo::DropDown(X, Y);
  SyncList();
}

void TkdBarCustomCombo::AfterDropDown() {
  // If the left button is still down, the press that opened the list is not over, so the list
  // takes the mouse. A list opened by key leaves the mouse alone.
  if (GetKeyState(VK_LBUTTON) & 0x8000) FListBox->CaptureForDragIn();
}

void TkdBarCustomCombo::CloseUp() {
  TCustomkdBarCombo::CloseUp();
  FListBox->ReleaseAfterDrop();
}

void TkdBarCustomCombo::CurChange() {
  TCustomkdBarCombo::CurChange();
  SyncList();
}

// Brings the view's current row and the open list in line with the field's text. A current row
// that already has this exact text is kept, so duplicates do not jump to the first match.
// Otherwise FindItem picks the nearest row, and the field is left untouched so that typing is not
// overwritten. The list selects the row only if the whole text matches apart from case; for a
// partial match such as "Cou" it just scrolls Courier to the top.
void TkdBarCustomCombo::SyncList() {
  auto* V = dynamic_cast<TkdBarComboControl*>(EditingView());
  if (!V) return;
  const std::string Text = V->GetEditText();
  const int32_t Cur = V->GetCurItemIndex();
  if (!(Cur >= 0 && Cur < FItems->GetCount() && FItems->Get(Cur) == Text)) V->SetCurItemIndex(FindItem(Text), false);
  if (!V->GetDroppedDown() || !FListBox->HandleAllocated()) return;
  const int32_t Index = V->GetCurItemIndex();
  if (Index >= 0 && Index < FListBox->GetItems()->GetCount() && AnsiSameText(FItems->Get(Index), Text)) {
    FListBox->SetItemIndex(Index);
  } else {
    FListBox->SetItemIndex(-1);
    if (Index >= 0 && Index < FListBox->GetItems()->GetCount()) FListBox->SetTopIndex(Index);
  }
}

// ---------------------------------------------------------------------------------------
// TkdBarWinControl

TkdBarWinControl::TkdBarWinControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink)
    : TkdBarItemControl(AParent, AItemLink) {}

TkdBarWinControl::~TkdBarWinControl() { DestroyWindowHandle(); }

TkdBarWindowItem* TkdBarWinControl::WindowItem() const { return dynamic_cast<TkdBarWindowItem*>(Item()); }

// The rectangle is remembered even when nothing is being edited, and SetEditing applies it when
// the next edit starts. With the editor hidden, the window gets width 0: it still takes the
// keyboard, while the painter draws the value.
void TkdBarWinControl::SetEditRect(const RECT& R) {
  FEditRect = R;
  if (FEditing && FWindow) {
    const bool Hidden = WindowItem() && dynamic_cast<TCustomkdBarCombo*>(WindowItem()) &&
                        !static_cast<TCustomkdBarCombo*>(WindowItem())->GetShowEditor();
    SetWindowPos(FWindow, nullptr, R.left, R.top, Hidden ? 0 : R.right - R.left, R.bottom - R.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TkdBarWinControl::CreateWindowHandle() {
  if (!FWindow) return;
  // The view is registered before the procedure is swapped, because HostProc finds its view
  // through this map. A derived class must have created FWindow already; without it nothing
  // happens.
  Hosts()[FWindow] = this;
  FOldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostProc)));
}

void TkdBarWinControl::DestroyWindowHandle() {
  if (!FWindow) return;
  // The edit ends while the window still exists, since that step reads the field's text and moves
  // the focus. The old procedure is then restored and the entry removed, so the messages sent by
  // DestroyWindow no longer come to this view.
  SetEditing(false);
  HWND W = FWindow;
  FWindow = nullptr;
  if (FOldProc) SetWindowLongPtr(W, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOldProc));
  FOldProc = nullptr;
  Hosts().erase(W);
  DestroyWindow(W);
}

LRESULT TkdBarWinControl::HostProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto It = Hosts().find(Window);
  if (It == Hosts().end()) return DefWindowProc(Window, Msg, WParam, LParam);
  TkdBarWinControl* View = It->second;
  bool Handled = false;
  const LRESULT R = View->WndProc(Msg, WParam, LParam, Handled);
  if (Handled) return R;
  // The view may have gone with its window's handler.
  It = Hosts().find(Window);
  if (It == Hosts().end()) return DefWindowProc(Window, Msg, WParam, LParam);
  return It->second->CallOld(Msg, WParam, LParam);
}

LRESULT TkdBarWinControl::CallOld(UINT Msg, WPARAM WParam, LPARAM LParam) {
  return FOldProc ? CallWindowProc(FOldProc, FWindow, Msg, WParam, LParam) : 0;
}

// The message loop posts WM_CHAR before the key press itself is handled. For Tab, Enter and Esc
// that character is removed here, or it would still arrive at the field.
void TkdBarWinControl::DropPendingChars() {
  MSG M;
  while (FWindow && PeekMessage(&M, FWindow, WM_CHAR, WM_CHAR, PM_REMOVE)) {}
}

std::string TkdBarWinControl::GetEditText() const {
  if (!FWindow) return {};
  // The whole text: an address box holds long texts.
  const int N = GetWindowTextLength(FWindow);
  if (N <= 0) return {};
  std::string S(static_cast<size_t>(N) + 1, '\0');
  const int Got = GetWindowText(FWindow, S.data(), N + 1);
  // The reported length can be larger than the text actually copied, and the buffer has one extra
  // place for the terminating zero, so the string is cut to the count returned.
  S.resize(static_cast<size_t>(std::max(Got, 0)));
  return S;
}

void TkdBarWinControl::SetEditText(const std::string& Text) {
  if (!FWindow) return;
  // SetWindowText sends EN_CHANGE before it returns. The flag lets ChildNotify tell this from
  // typing, so CurChange is not raised for text set by the program.
  TScopedValue Setting(FSettingText, true);
  SetWindowText(FWindow, Text.c_str());
  if (auto* C = dynamic_cast<TCustomkdBarCombo*>(WindowItem()); C && !C->GetShowEditor()) Repaint();
}

void TkdBarWinControl::Press(bool) {
  if (!FEditing) SetEditing(true);
}

void TkdBarWinControl::Deactivate() {
  SetEditing(false);
  TkdBarItemControl::Deactivate();
}

// Returns false for another control's window, so the caller can go on looking. Any code from the
// view's own window counts as taken, even when nothing is done with it.
bool TkdBarWinControl::ChildNotify(HWND Child, uint16_t Code) {
  if (!FWindow || Child != FWindow) return false;
  if (Code == EN_CHANGE && !FSettingText)
    if (TkdBarWindowItem* I = WindowItem()) I->CurChange();
  return true;
}

// Starting remembers the focus, places and fills the edit window and gives it the focus. It gives
// up without a change if there is no parent handle, item or window. Ending hides the window,
// returns the focus and, if the manager asks for it, stores the text.
void TkdBarWinControl::SetEditing(bool Value) {
  if (FEditing == Value) return;
  TkdBarWindowItem* I = WindowItem();
  TkdBarManager* M = GetBarManager();
  if (Value) {
    if (!FParent || !FParent->HandleAllocated() || !I) return;
    if (!FWindow) CreateWindowHandle();
    if (!FWindow) return;
    FCancelled = false;
    FPrevFocus = GetFocus();
    // Without a visible window to return to, the owner form is remembered instead.
    if ((!FPrevFocus || !IsWindowVisible(FPrevFocus)) && M && M->GetOwnerForm() && M->GetOwnerForm()->HandleAllocated())
      FPrevFocus = M->GetOwnerForm()->GetHandle();
    // Set before the calls below: SetEditRect moves the window only while editing is on.
    FEditing = true;
    SendMessage(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FParent->TextFont()), 0);
    if (!IsActive()) Activate();
    SetEditRect(FEditRect);
    ShowWindow(FWindow, SW_SHOWNA);
    // Each edit starts from the stored text, so what was left in the field by an abandoned edit is
    // gone.
    SetEditText(I->GetText());
    ::SetFocus(FWindow);
    Repaint();
    return;
  }
  // Cleared before the window is hidden and the focus moved. The WM_KILLFOCUS this causes would
  // otherwise be taken for the user leaving the field and would close the bar.
  FEditing = false;
  const std::string Field = GetEditText();
  if (FWindow) {
    ShowWindow(FWindow, SW_HIDE);
    // The focus is handed back only if the field still has it; a window the user has since gone to
    // keeps it.
    if (GetFocus() == FWindow) {
      HWND Back = FPrevFocus && IsWindowVisible(FPrevFocus) ? FPrevFocus : nullptr;
      if (!Back && M && M->GetOwnerForm() && M->GetOwnerForm()->HandleAllocated() &&
          IsWindowVisible(M->GetOwnerForm()->GetHandle()))
        Back = M->GetOwnerForm()->GetHandle();
      ::SetFocus(Back);
    }
  }
  FPrevFocus = nullptr;
  // Leaving the field keeps what was typed when the manager asks so, but never on Esc.
  const bool Escaped = FCancelled || ((GetKeyState(VK_ESCAPE) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
                                      !(GetKeyState(VK_MENU) & 0x8000));
  if (I && M && M->AlwaysSaveText && !Escaped) I->SetText(Field);
  // SetText above runs the item's change handler, which may have closed the bar window, so it is
  // checked before repainting.
  if (IsLiveBarControl(FParent)) Repaint();
}

// Returns true when the key is used up and must not reach the edit window. FAltPresses counts the
// Alt presses seen by the field, so that only an Alt pressed and released here on its own opens
// the menu.
bool TkdBarWinControl::HandleMenuKey(UINT Msg, uint16_t Key, LPARAM LParam, TShiftState Shift) {
  const bool Down = Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN;
  if (Down && Key == VK_F10 && Shift == TShiftState{ssShift}) return true;  // no context menu from here
  if (Key == VK_MENU && Down) {
    ++FAltPresses;
    return false;
  }
  const bool AltUp = Key == VK_MENU && !Down;
  const bool ToMenu = (Down && Key == VK_F10) || (Msg == WM_SYSKEYDOWN && Key != VK_MENU) || AltUp;
  if (!ToMenu) return Msg == WM_SYSKEYUP;  // a system key released without its press here
  // Alt down makes the count 1. If Alt+Down then opens a combo's list, the count is set to 0, and
  // the release of Alt ends here without opening the menu.
  if (AltUp && FAltPresses == 0) return true;
  if (AltUp) FAltPresses = 0;
  // The main menu's keys (Alt alone, F10, Alt with a letter): the field's chain closes
  // and the bars' keyboard hook gets the key as if the field were not there.
  TCustomkdBarControl* W = FParent;
  W->SetSelectedControl(nullptr);
  if (IsLiveBarControl(W)) W->CloseAll();
  // The flag is up only during this one call, so the hook can tell that the key was passed on by
  // an edit field.
  SetBarKeyFromItemView(true);
  const LRESULT Taken = BarKeyboardHook(HC_ACTION, Key, LParam);
  SetBarKeyFromItemView(false);
  return Taken != 0 || AltUp;
}

// With Handled left false, HostProc ignores the value returned here and passes the message on to
// the edit window's own procedure. A plain "return 0" therefore means normal processing.
LRESULT TkdBarWinControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  TkdBarWindowItem* I = WindowItem();
  switch (Msg) {
    case WM_SETFOCUS:
      if (I) I->DoEnter();
      return 0;
    case WM_KILLFOCUS: {
      if (I) I->DoExit();
      // The edit control gets the message first, because closing the bar below may destroy it.
      // Handled is set so that HostProc does not deliver it a second time. Focus going to the bar
      // window itself does not end the edit.
      const LRESULT R = CallOld(Msg, WParam, LParam);
      Handled = true;
      const HWND To = reinterpret_cast<HWND>(WParam);
      if (FEditing && To != FWindow && !(FParent->HandleAllocated() && To == FParent->GetHandle())) {
        TCustomkdBarControl* W = FParent;
        W->SetSelectedControl(nullptr);
        if (IsLiveBarControl(W)) W->CloseAll();
      }
      return R;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      if (!I) return 0;
      uint16_t Key = static_cast<uint16_t>(WParam);
      const TShiftState Shift = KeyShift();
      if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN)
        I->KeyDown(Key, Shift);
      else
        I->KeyUp(Key, Shift);
      // A handler that sets the key to 0 has used it up; neither the menu nor the edit window sees
      // it.
      if (Key == 0) {
        Handled = true;
        return 0;
      }
      if (HandleMenuKey(Msg, Key, LParam, Shift)) {
        Handled = true;
        return 0;
      }
      if (Msg != WM_KEYDOWN && Msg != WM_SYSKEYDOWN) return 0;
      TCustomkdBarControl* W = FParent;
      switch (Key) {
        case VK_TAB:
          Handled = true;
          DropPendingChars();
          SendMessage(W->GetHandle(), WM_KEYDOWN, VK_TAB, 0);
          return 0;
        case VK_RETURN:
        case VK_ESCAPE:
          Handled = true;
          DropPendingChars();
          // Stored before the view is deselected, because the end of the edit reads it to decide
          // whether the typed text is kept.
          FCancelled = Key == VK_ESCAPE;
          W->SetSelectedControl(nullptr);
          if (!IsLiveBarControl(W)) return 0;
          if (Key == VK_ESCAPE)
            W->SetSelectedControl(this);  // selected again, no longer editing
          else
            W->CloseAll();
          return 0;
        default: return 0;
      }
    }
    case WM_CHAR:
      if (I) {
        char C = static_cast<char>(WParam);
        I->KeyPress(C);
        // Tab, Enter and Esc characters have no place in the field, and 0 means that the handler
        // swallowed the character.
        if (C == 0 || C == '\t' || C == '\r' || C == 27) Handled = true;
      }
      return 0;
    case WM_RBUTTONDOWN: {
      Handled = true;
      // The click is passed to the bar window in that window's coordinates: with the field at (40,
      // 5), a click at (10, 8) arrives as (50, 13). The edit control's own context menu does not
      // appear.
      POINT P{static_cast<int16_t>(LOWORD(LParam)), static_cast<int16_t>(HIWORD(LParam))};
      MapWindowPoints(FWindow, FParent->GetHandle(), &P, 1);
      SendMessage(FParent->GetHandle(), Msg, WParam, MAKELPARAM(P.x, P.y));
      return 0;
    }
    // The text can still be read at this point, so an edit cut short by the window's destruction
    // ends in the usual way.
    case WM_DESTROY: SetEditing(false); return 0;
    case WM_NCDESTROY: {
      // The window went with its bar window (a bar being dragged is made again): the
      // next edit makes a new one.
      Handled = true;
      // The old procedure must see this last message before FWindow and FOldProc are cleared,
      // since CallOld uses both.
      const LRESULT R = CallOld(Msg, WParam, LParam);
      Hosts().erase(FWindow);
      FWindow = nullptr;
      FOldProc = nullptr;
      return R;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------
// TkdBarEditControl

TkdBarEdit* TkdBarEditControl::Edit() const { return dynamic_cast<TkdBarEdit*>(Item()); }

// The window starts hidden at a provisional 100 by 100; SetEditRect gives it its real place. The
// inherited call comes last because it subclasses the window made here.
void TkdBarEditControl::CreateWindowHandle() {
  if (FWindow || !FParent || !FParent->HandleAllocated()) return;
  TkdBarManager* M = GetBarManager();
  const uint32_t Style = M && M->PainterClass() ? M->PainterClass()->EditWindowStyle() : ES_AUTOHSCROLL;
  TkdBarEdit* E = Edit();
  FWindow = CreateWindowEx(0, "Edit", E ? E->GetText().c_str() : "", WS_CHILD | Style, 0, 0, 100, 100,
                           FParent->GetHandle(), nullptr, nullptr, nullptr);
  if (!FWindow) return;
  if (E) SendMessage(FWindow, EM_LIMITTEXT, static_cast<WPARAM>(E->GetMaxLength()), 0);
  TkdBarWinControl::CreateWindowHandle();
}

void TkdBarEditControl::SetEditing(bool Value) {
  if (Value && !FWindow) CreateWindowHandle();
  TkdBarEdit* E = Edit();
  auto* Combo = dynamic_cast<TCustomkdBarCombo*>(E);
  if (Value && FWindow && E) {
    // Applied at each start, since the item's settings may have changed after the window was made.
    // A combo with a hidden editor is read-only to typing, so its value changes only by choosing a
    // row.
    SendMessage(FWindow, EM_SETREADONLY, E->GetReadOnly() || (Combo && !Combo->GetShowEditor()), 0);
    SendMessage(FWindow, EM_LIMITTEXT, static_cast<WPARAM>(E->GetMaxLength()), 0);
  }
  TkdBarWinControl::SetEditing(Value);
  // FEditing is tested again because the inherited call may have refused to start. The whole text
  // is selected, so the first character typed replaces it.
  if (Value && FEditing && FWindow) {
    SendMessage(FWindow, EM_SETSEL, 0, -1);
    if (TkdBarManager* M = GetBarManager(); M && M->PainterClass()) {
      TkdBarPaintWindow W;
      TkdBarPaintView V;
      V.Window = &W;
      M->PainterClass()->OnEditActivated(V, FWindow);
    }
  }
}

// In a menu the caption is always shown; on a bar it depends on ShowCaption.
bool TkdBarEditControl::IsCaptionShown() const {
  TkdBarEdit* E = Edit();
  return (FParent && FParent->IsMenuWindow()) || (E && E->GetShowCaption());
}

int32_t TkdBarEditControl::GetCaptionWidth() const {
  if (!IsCaptionShown()) return 0;
  TkdBarManager* M = GetBarManager();
  const int32_t Text = BarTextWidth(FParent, RemoveAccelerators(GetCaption()));
  return M && M->PainterClass() ? M->PainterClass()->EditCaptionWidth(Text) : Text + 6;
}

// The link's width covers the field alone, so the caption is added to it. This is why
// CalcDropDownWidth subtracts the caption from the item's rectangle.
int32_t TkdBarEditControl::GetWidth() { return GetCaptionWidth() + (FItemLink ? FItemLink->GetWidth() : 100); }

int32_t TkdBarEditControl::GetHeight() {
  if (!FParent) return 0;
  return IsCaptionShown() ? std::max(FParent->ItemHeight, FParent->ItemTextHeight) : FParent->ItemHeight;
}

bool TkdBarEditControl::IsHot() const { return TkdBarWinControl::IsHot() && !(FParent && FParent->IsCustomizing()); }

// Drawn through the view, so that a combo shows its current item.
void TValueText::DrawValue(HDC DC, const RECT& R) const { FView->DrawValue(DC, R); }

void TkdBarEditControl::DrawValue(HDC DC, const RECT& R) const {
  TkdBarEdit* E = Edit();
  if (!E) return;
  TkdBarManager* M = GetBarManager();
  if (!M || !M->PainterClass()) return;
  // The field's background in the DC's colour, then the text as a list row draws it.
  const HBRUSH Back = CreateSolidBrush(GetBkColor(DC));
  M->PainterClass()->DrawEditListItem(DC, Back, R, E->GetText());
  DeleteObject(Back);
}

void TkdBarEditControl::DescribeView(HDC DC, int32_t PaintType, TkdBarPaintWindow& W, TkdBarPaintView& V) {
  FParent->Describe(DC, W);
  V.Window = &W;
  V.Layout = TkdBarViewLayout(PaintType);
  V.Enabled = GetEnabled();
  V.Hot = IsHot();
}

// Paints the caption, the frame and then the value, and returns the framed area, from whose right
// end a combo cuts its button. With a right edge of 120 and a ButtonRoom of 14, the field ends at
// 106. An empty rectangle means that nothing was painted, and the combo then draws no button.
RECT TkdBarEditControl::PaintField(HDC DC, const RECT& R0, int32_t PaintType, int32_t ButtonRoom,
                                   bool DrawWhileEditing) {
  RECT R = R0;
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (!Painter || !FParent || R.right <= R.left) return RECT{0, 0, 0, 0};
  TkdBarPaintWindow W;
  TkdBarPaintView V;
  DescribeView(DC, PaintType, W, V);
  const std::string Caption = GetCaption();
  const TValueText Value(this);
  V.Caption = Caption;
  V.HasSeparator = BeginsGroup;
  V.Value = &Value;
  if (IsCaptionShown()) Painter->DrawEditCaption(V, DC, V.Hot, R);
  Painter->DrawEditFrame(V, DC, V.Hot, R);
  RECT Field = R;
  Field.right -= ButtonRoom;
  // The field's position is worked out during painting, so this is also where the edit window
  // follows a changed layout.
  if (V.Enabled) SetEditRect(Field);
  // During an edit the edit window covers the interior, so it is not painted, unless the editor is
  // hidden and the painted value is all there is to see.
  if (!(FEditing && V.Enabled) || DrawWhileEditing) Painter->DrawEditInterior(V, DC, false, Field);
  return R;
}

void TkdBarEditControl::Paint(HDC DC, const RECT& R, int32_t PaintType) { PaintField(DC, R, PaintType, 0, false); }

// Stores the field's text in the item; only Enter marks the link as used. A false result means
// that the field is no longer visible after the change handler ran, and the key then goes no
// further.
bool TkdBarEditControl::CommitOnKey(uint16_t Key) {
  TkdBarEdit* E = Edit();
  if (!E) return true;
  if (Key == VK_RETURN) FItemLink->GetOriginalLink()->MarkUsed(true);
  E->SetText(GetEditText());
  return FWindow && IsWindowVisible(FWindow);
}

LRESULT TkdBarEditControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  // The commit comes before the inherited handling, which for Enter and Tab leaves the field. The
  // change handler it runs may close the bar, so the key is passed on only if the field and the
  // view are still there.
  if (Msg == WM_KEYDOWN && (WParam == VK_RETURN || WParam == VK_TAB) && FEditing) {
    const TLifeFlag::TWatch Alive = FLife.Watch();
    if (!CommitOnKey(static_cast<uint16_t>(WParam))) {
      Handled = true;
      return 0;
    }
    if (!Alive.Alive()) {
      Handled = true;
      return 0;
    }
  }
  return TkdBarWinControl::WndProc(Msg, WParam, LParam, Handled);
}

// ---------------------------------------------------------------------------------------
// Combo views

TCustomkdBarCombo* TCustomkdBarComboControl::Combo() const { return dynamic_cast<TCustomkdBarCombo*>(Item()); }

void TCustomkdBarComboControl::Paint(HDC DC, const RECT& R0, int32_t PaintType) {
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (!Painter || !FParent) return;
  const int32_t Room = Painter->ComboButtonGap() + FParent->ComboButtonWidth;
  TCustomkdBarCombo* C = Combo();
  const RECT R = PaintField(DC, R0, PaintType, Room, C && !C->GetShowEditor());
  if (R.right <= R.left) return;
  // Kept for Press, which tests the mouse against it. With a right edge of 120 and a button 11
  // wide it spans 109 to 120.
  FDropButtonRect = RECT{R.right - FParent->ComboButtonWidth, R.top, R.right, R.bottom};
  TkdBarPaintWindow W;
  TkdBarPaintView V;
  DescribeView(DC, PaintType, W, V);
  V.DroppedDown = FDroppedDown;
  Painter->DrawComboDropButton(V, DC, FDropButtonRect, V.Hot);
}

void TCustomkdBarComboControl::SetDroppedDown(bool Value) {
  TCustomkdBarCombo* C = Combo();
  if (FDroppedDown == Value || !C || C->GetReadOnly()) return;
  // Stored before the combo is called, so a handler that asks for the same state again returns at
  // the first test and does not recurse.
  FDroppedDown = Value;
  Repaint();
  if (!Value) {
    C->CloseUp();
    return;
  }
  if (!FParent || !FParent->HandleAllocated() || !FItemLink) return;
  const RECT& Item = FItemLink->ItemRect;
  // Beside the item in menus and vertical bars, otherwise under the field, past the caption.
  // AdjustDropDownPosition relies on these corners when it flips the window.
  POINT P = InMenuOrVertical(this) ? POINT{Item.right, Item.top} : POINT{Item.left + GetCaptionWidth(), Item.bottom};
  ::ClientToScreen(FParent->GetHandle(), &P);
  C->DropDown(P.x, P.y);
}

// Starts the edit and, if the mouse is on the drop button, toggles the list. With the editor
// hidden, the whole field acts as the button.
void TCustomkdBarComboControl::Press(bool ByMouse) {
  TCustomkdBarCombo* C = Combo();
  bool OnButton = false;
  if (ByMouse && FParent && FParent->HandleAllocated() && C) {
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(FParent->GetHandle(), &P);
    RECT Zone = FDropButtonRect;
    if (!C->GetShowEditor()) Zone.left = FEditRect.left;
    OnButton = PtInRect(&Zone, P) != 0;
  }
  // Read before the inherited press, which may start an edit and so change the state that is to be
  // toggled.
  FDroppedAtPress = FDroppedDown;
  TkdBarEditControl::Press(ByMouse);
  if (OnButton && FEditing) SetDroppedDown(!FDroppedAtPress);
}

void TCustomkdBarComboControl::Deactivate() {
  // Closed while the view is still editing, so a close-up handler can still read the current text
  // from the field.
  SetDroppedDown(false);
  TkdBarEditControl::Deactivate();
}

LRESULT TCustomkdBarComboControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  TCustomkdBarCombo* C = Combo();
  if (C && (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN)) {
    const auto Key = static_cast<uint16_t>(WParam);
    const TShiftState Shift = KeyShift();
    const bool Alt = Shift.Contains(ssAlt);
    // F4 and Alt with an arrow open or close the list. They are taken before the item's key
    // handler and the menu keys see them.
    if (Key == VK_F4 || (Alt && (Key == VK_UP || Key == VK_DOWN))) {
      Handled = true;
      FAltPresses = 0;  // Alt was a modifier here: its release opens no menu
      SetDroppedDown(!FDroppedDown);
      return 0;
    }
    if (FDroppedDown && C->CheckKeyForDropDownWindow(Key, Shift)) {
      Handled = true;
      // The focus stays in the field while the list is open, so the list gets its keys only by
      // being sent them here.
      if (HWND W = C->GetDropDownWindow()) SendMessage(W, Msg, WParam, LParam);
      return 0;
    }
  }
  // The press of Alt with an arrow was used above, so its release is dropped as well.
  if (C && (Msg == WM_SYSKEYUP) && (WParam == VK_UP || WParam == VK_DOWN)) {
    Handled = true;
    return 0;
  }
  return TkdBarEditControl::WndProc(Msg, WParam, LParam, Handled);
}

TkdBarCustomCombo* TkdBarComboControl::CustomCombo() const { return dynamic_cast<TkdBarCustomCombo*>(Item()); }

// Changes the view's provisional row, not the combo's ItemIndex. With ShowText the field takes the
// row's text, or the combo's stored text if the index is out of range, and all of it is selected.
// SetEditText raises no CurChange, so this does not come back through SyncList.
void TkdBarComboControl::SetCurItemIndex(int32_t Value, bool ShowText) {
  FCurItemIndex = Value;
  TkdBarCustomCombo* C = CustomCombo();
  if (!ShowText || !C) return;
  SetEditText(Value >= 0 && Value < C->GetItems()->GetCount() ? C->GetItems()->Get(Value) : C->GetText());
  if (FWindow) SendMessage(FWindow, EM_SETSEL, 0, -1);
}

// Works on the provisional row, so stepping raises no change event. With five rows, a step down
// from 4 stays at 4, and from -1 a step either way lands on 0.
void TkdBarComboControl::StepCurItem(int32_t Delta) {
  TkdBarCustomCombo* C = CustomCombo();
  const int32_t Last = C ? C->GetItems()->GetCount() - 1 : -1;
  if (Last < 0) return;
  // No wrap at either end.
  const int32_t Next = std::clamp(FCurItemIndex + Delta, 0, Last);
  if (Next != FCurItemIndex) SetCurItemIndex(Next, true);
}

void TkdBarComboControl::SetEditing(bool Value) {
  TkdBarCustomCombo* C = CustomCombo();
  // Taken over before the edit starts, because DrawValue uses the provisional row as soon as
  // FEditing is set.
  if (Value && C) FCurItemIndex = C->GetItemIndex();
  TCustomkdBarComboControl::SetEditing(Value);
  if (Value && FEditing && C && FCurItemIndex >= 0 && FCurItemIndex < C->GetItems()->GetCount())
    SetCurItemIndex(FCurItemIndex, true);
}

void TkdBarComboControl::DrawValue(HDC DC, const RECT& R) const {
  TkdBarCustomCombo* C = CustomCombo();
  if (!C) return;
  // During an edit the field shows the row being tried; otherwise the committed one.
  const int32_t Index = FEditing ? FCurItemIndex : C->GetItemIndex();
  C->DrawItem(Index, R, TOwnerDrawState(), DC, true);
}

bool TkdBarComboControl::CommitOnKey(uint16_t Key) {
  TkdBarCustomCombo* C = CustomCombo();
  if (!C) return true;
  if (Key == VK_RETURN) FItemLink->GetOriginalLink()->MarkUsed(true);
  const std::string Field = GetEditText();
  // If the current row still has the field's text, its index is committed, which keeps the right
  // one of several equal rows. If the text was typed over, it is committed as text and SetText
  // looks for its row.
  if (FCurItemIndex >= 0 && FCurItemIndex < C->GetItems()->GetCount() && C->GetItems()->Get(FCurItemIndex) == Field)
    C->SetItemIndex(FCurItemIndex);
  else
    C->SetText(Field);
  return FWindow && IsWindowVisible(FWindow);
}

LRESULT TkdBarComboControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  TkdBarCustomCombo* C = CustomCombo();
  // With the list closed, plain arrows step through the rows without opening it. The item's key
  // handler is called here because the inherited WndProc, which normally does so, is skipped; it
  // can stop the step by setting the key to 0.
  if (C && Msg == WM_KEYDOWN && !FDroppedDown && (WParam == VK_UP || WParam == VK_DOWN) && KeyShift().Empty()) {
    uint16_t Key = static_cast<uint16_t>(WParam);
    C->KeyDown(Key, TShiftState());
    Handled = true;
    if (Key == 0) return 0;
    StepCurItem(WParam == VK_UP ? -1 : 1);
    return 0;
  }
  if (C && Msg == WM_MOUSEWHEEL) {
    Handled = true;
    // The wheel distance is a signed 16-bit value: 120 is up, and 0xFF88 is -120, down. Only the
    // sign is used, so each message moves one row. An open list is just scrolled, while a closed
    // one steps to another row.
    const bool Up = static_cast<int16_t>(HIWORD(WParam)) > 0;
    if (FDroppedDown) {
      if (TkdBarDropDownListBox* L = C->GetListBox()) L->SetTopIndex(std::max(L->GetTopIndex() + (Up ? -1 : 1), 0));
      return 0;
    }
    StepCurItem(Up ? -1 : 1);
    return 0;
  }
  return TCustomkdBarComboControl::WndProc(Msg, WParam, LParam, Handled);
}
