/*
 * Keeps menus as trees of items and shows popup menus in windows that it draws and tracks itself.
 * An item stores its parent and its slot there, and changes to a list renumber the slots behind
 * the change; a menu's root item leads back to the menu. Showing a popup opens a window per level
 * and runs a modal loop over keys and mouse until an item is chosen or the menu is dismissed. The
 * chosen item is clicked after the windows are gone. Clicks and matching shortcuts both end in the
 * item's own handler or its action.
 */
#include "classlib/Menus.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "platform/ForeignWindow.h"
#include "platform/ModalLoop.h"

KLV_CLASS_IMPL(TMenuItem)
KLV_CLASS_IMPL(TMenu)
KLV_CLASS_IMPL(TMainMenu)
KLV_CLASS_IMPL(TPopupMenu)
KLV_CLASS_IMPL(EMenuError)

char HotkeyChar(const std::string& Caption) {
  // Stops one short of the end, so a trailing "&" names no hotkey. "&&" stands for a literal
  // ampersand and is skipped as a pair: "A && &B" gives B.
  for (size_t I = 0; I + 1 < Caption.size(); ++I)
    if (Caption[I] == '&') {
      if (Caption[I + 1] != '&') return Caption[I + 1];
      ++I;
    }
  return 0;
}

// 0 is what a caption without a hotkey gives, so it must not match a C of 0.
bool IsAccel(char C, const std::string& Caption) {
  const char H = HotkeyChar(Caption);
  return H != 0 && C != 0 && AnsiUpperChar(H) == AnsiUpperChar(C);
}

// Doubles each "&" so that the text shows as it stands in a caption; StripHotkey turns the result
// back into the original text.
std::string EscapeHotkeys(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (char C : Text) {
    Out += C;
    if (C == '&') Out += '&';
  }
  return Out;
}

// Gives the caption as it reads on screen: "&Save && E&xit" becomes "Save & Exit". A lone "&" is
// dropped, also at the end.
std::string StripHotkey(const std::string& Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '&') {
      if (I + 1 < Text.size() && Text[I + 1] == '&') {
        Out += '&';
        ++I;
      }
      continue;
    }
    Out += Text[I];
  }
  return Out;
}

// ---------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Frees the children along with the item. Each child is cut loose before it is freed; with FParent
// still set, its own destructor would erase from the list being emptied here.
TMenuItem::~TMenuItem() {
  FActionLink.reset();
  while (!FItems.empty()) {
    TMenuItem* Item = FItems.back();
    FItems.pop_back();
    Item->FParent = nullptr;
    Item->FSlot = -1;
    TObject::Free(Item);
  }
  // An item freed on its own takes itself out of its parent's list, so the parent keeps no
  // dangling pointer and the later slots stay right.
  if (FParent) {
    const size_t Slot = static_cast<size_t>(FSlot);
    FParent->FItems.erase(FParent->FItems.begin() + static_cast<std::ptrdiff_t>(Slot));
    FParent->RenumberFrom(Slot);
  }
}

void TMenuItem::SetCaption(const std::string& Value) { FCaption = Value; }
void TMenuItem::SetShortCut(TShortCut Value) { FShortCut = Value; }
void TMenuItem::SetEnabled(bool Value) { FEnabled = Value; }
void TMenuItem::SetVisible(bool Value) { FVisible = Value; }

// Checking a radio item clears the other radio items with the same group index under the same
// parent. Their fields are written directly; unchecking an item leaves the others alone.
void TMenuItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  if (Value && FRadioItem && FParent)
    for (TMenuItem* Other : FParent->FItems)
      if (Other != this && Other->FRadioItem && Other->FGroupIndex == FGroupIndex) Other->FChecked = false;
}

void TMenuItem::SetAction(TBasicAction* Value) {
  if (!Value) {
    FActionLink.reset();
    return;
  }
  // One link serves the item for as long as it has an action; a later action is put into the same
  // link.
  if (!FActionLink) FActionLink = std::make_unique<TMenuActionLink>(this);
  FActionLink->SetAction(Value);
}

// The action's state is taken as it stands: its Checked does not uncheck the item's
// radio group (the action's own group does that among the actions).
TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), FItem(AClient) {}
void TMenuActionLink::SetCaption(const std::string& Value) { FItem->FCaption = Value; }
void TMenuActionLink::SetEnabled(bool Value) { FItem->FEnabled = Value; }
void TMenuActionLink::SetChecked(bool Value) { FItem->FChecked = Value; }
void TMenuActionLink::SetHint(const std::string& Value) { FItem->FHint = Value; }
void TMenuActionLink::SetVisible(bool Value) { FItem->FVisible = Value; }
void TMenuActionLink::SetShortCut(TShortCut Value) { FItem->FShortCut = Value; }
void TMenuActionLink::SetImageIndex(int32_t Value) { FItem->FImageIndex = Value; }

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

TMenuItem* TMenuItem::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) throw EMenuError(SMenuIndexError);
  return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(GetCount(), Item); }

// All checks come before the first change, so an exception leaves both lists as they were. Index
// may equal the count, which appends; a null Item is ignored.
void TMenuItem::Insert(int32_t Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError(SMenuReinserted);
  if (Index < 0 || Index > GetCount()) throw EMenuError(SMenuIndexError);
  // Items with a parent were refused above, so what this can still find is the parentless top of
  // this item's own tree. Inserting it here would close the tree into a ring, and the walks up to
  // the root would not end.
  for (const TMenuItem* P = this; P; P = P->FParent)
    if (P == Item) throw EMenuError(SMenuReinserted);
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  RenumberFrom(static_cast<size_t>(Index));
}

// Detaches the item without freeing it; Delete does both.
void TMenuItem::Remove(TMenuItem* Item) {
  const int32_t Slot = IndexOf(Item);
  if (Slot < 0) throw EMenuError(SMenuNotFound);
  FItems.erase(FItems.begin() + Slot);
  Item->FParent = nullptr;
  Item->FSlot = -1;
  RenumberFrom(static_cast<size_t>(Slot));
}

void TMenuItem::RenumberFrom(size_t From) {
  for (size_t I = From; I < FItems.size(); ++I) FItems[I]->FSlot = static_cast<int32_t>(I);
}

void TMenuItem::Delete(int32_t Index) {
  TMenuItem* Item = GetItem(Index);
  Remove(Item);
  TObject::Free(Item);
}

// Deletes from the end, so no remaining item has to be renumbered.
void TMenuItem::Clear() {
  while (!FItems.empty()) Delete(GetCount() - 1);
}

// Relies on the stored slot instead of searching, which is why each change to FItems must be
// followed by RenumberFrom.
int32_t TMenuItem::IndexOf(const TMenuItem* Item) const { return Item && Item->FParent == this ? Item->FSlot : -1; }

// Looks at the direct children only. Hotkey marks and case do not count: "&Open" finds "open".
TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  const std::string Wanted = StripHotkey(ACaption);
  for (TMenuItem* I : FItems)
    if (SameText(StripHotkey(I->FCaption), Wanted)) return I;
  return nullptr;
}

void TMenuItem::SetMenuIndex(int32_t Value) {
  if (!FParent) return;
  TMenuItem* P = FParent;
  P->Remove(this);
  // The count is taken after the removal, so it is the last valid place: among three items a Value
  // of 5 becomes 2.
  P->Insert(std::clamp(Value, 0, P->GetCount()), this);
}

// Null for a tree whose top item is not the root of a menu.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* Root = this;
  while (Root->FParent) Root = Root->FParent;
  return Root->FMenu;
}

// Does nothing when disabled. FAutoCheck toggles the item only when it has no action. The item's
// own OnClick goes first; if the link reports that handler as the action's, or there is none, the
// action is executed.
void TMenuItem::Click() {
  if (!FEnabled) return;
  if (FAutoCheck && !GetAction()) SetChecked(!FChecked);
  if (OnClick && !(FActionLink && FActionLink->IsOnExecuteLinked(OnClick)))
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute();
}

TMenuItem* TMenuItem::FindShortCut(TShortCut Value) {
  // A zero shortcut would match items that have none. An invisible item hides its whole subtree
  // from the search, while a disabled one rules out only itself.
  if (!Value || !FVisible) return nullptr;
  // Runs before the shortcut and enabled state are read, since updating the action can change both
  // through the link.
  if (FActionLink) FActionLink->Update();
  if (FShortCut == Value && FEnabled && FParent) return this;
  for (TMenuItem* I : FItems)
    if (TMenuItem* Found = I->FindShortCut(Value)) return Found;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

// The root item was created without an owner, so it has to be freed here; its destructor frees the
// items below it.
TMenu::~TMenu() { TObject::Free(FItems); }

bool TMenu::IsShortCut(uint16_t Key, TShiftState Shift) {
  TMenuItem* Item = FItems->FindShortCut(ShortCut(Key, Shift));
  if (!Item) return false;
  Item->Click();
  return true;
}

// ---------------------------------------------------------------------------------------
// The window of a popup menu

class TMenuWindow : public TCustomControl {
 public:
  TMenuWindow(TComponent* AOwner, TMenuItem* Root) : TCustomControl(AOwner), FRoot(Root) {
    FVisible = false;
    FColor = clMenu;
    FBrush->SetColor(FColor);
    FFont->SetColor(clMenuText);
  }
  static constexpr int kItemHeight = 18, kLineHeight = 8, kMargin = 2, kTextLeft = 20;

  // Built anew on each call. The indexes used in this class, FSelected among them, count visible
  // items only and are not positions in FRoot.
  std::vector<TMenuItem*> Shown() const {
    std::vector<TMenuItem*> L;
    for (int32_t I = 0; I < FRoot->GetCount(); ++I)
      if (FRoot->GetItem(I)->GetVisible()) L.push_back(FRoot->GetItem(I));
    return L;
  }
  // Adds up the heights above the item: with an item and a line before it, the third entry starts
  // at 2 + 18 + 8 = 28.
  TRect ItemRect(size_t Index) const {
    const auto L = Shown();
    int Y = kMargin;
    for (size_t I = 0; I < Index && I < L.size(); ++I) Y += L[I]->IsLine() ? kLineHeight : kItemHeight;
    const int H = Index < L.size() && L[Index]->IsLine() ? kLineHeight : kItemHeight;
    return Rect(kMargin, Y, FWidth - kMargin, Y + H);
  }
  // Also reports lines and disabled items, which callers filter with Selectable; -1 in the
  // margins.
  int ItemAt(int X, int Y) const {
    const auto L = Shown();
    for (size_t I = 0; I < L.size(); ++I) {
      const TRect R = ItemRect(I);
      if (X >= R.left && X < R.right && Y >= R.top && Y < R.bottom) return static_cast<int>(I);
    }
    return -1;
  }
  bool Selectable(int I) const {
    const auto L = Shown();
    return I >= 0 && I < static_cast<int>(L.size()) && !L[static_cast<size_t>(I)]->IsLine() &&
           L[static_cast<size_t>(I)]->GetEnabled();
  }
  TSize Measure() {
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
    int TextW = 0, KeyW = 0, H = 2 * kMargin;
    for (TMenuItem* I : Shown()) {
      H += I->IsLine() ? kLineHeight : kItemHeight;
      SIZE S{};
      const std::string C = StripHotkey(I->GetCaption());
      GetTextExtentPoint32(DC, C.c_str(), static_cast<int>(C.size()), &S);
      TextW = std::max<int>(TextW, S.cx);
      const std::string K = ShortCutToText(I->GetShortCut());
      GetTextExtentPoint32(DC, K.c_str(), static_cast<int>(K.size()), &S);
      KeyW = std::max<int>(KeyW, S.cx);
    }
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    // The shortcut column and its gap of 24 count only when some item has a shortcut. Texts up to
    // 50 wide and keys up to 30 give 20 + 50 + 54 + 16 + 4 = 144.
    return TSize{kTextLeft + TextW + (KeyW ? KeyW + 24 : 0) + 16 + 2 * kMargin, H};
  }
  void MoveSelection(int Dir) {
    const int N = static_cast<int>(Shown().size());
    for (int Step = 1; Step <= N; ++Step) {
      // With nothing selected the walk starts just outside the list: for N = 5, Up gives (5 - 1 +
      // 10) % 5 = 4 and Down (-1 + 1 + 10) % 5 = 0. Adding 2 * N keeps the left side from going
      // negative. After N steps without a selectable item the selection stays as it was.
      const int I = ((FSelected < 0 ? (Dir > 0 ? -1 : N) : FSelected) + Dir * Step + 2 * N) % N;
      if (Selectable(I)) {
        FSelected = I;
        Invalidate();
        return;
      }
    }
  }

  int FSelected = -1;

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    // WS_EX_NOACTIVATE keeps a click on the menu from activating it, so the active window stays
    // the same.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
  }
  void Paint() override {
    HDC DC = FCanvas->GetHandle();
    const auto L = Shown();
    FCanvas->SetFont(FFont.get());
    FCanvas->TextRect(GetClientRect(), 0, 0, "");
    SetBkMode(DC, TRANSPARENT);
    for (size_t I = 0; I < L.size(); ++I) {
      TRect R = ItemRect(I);
      if (L[I]->IsLine()) {
        RECT E{R.left + 1, R.top + kLineHeight / 2 - 1, R.right - 1, R.top + kLineHeight / 2 + 1};
        DrawEdge(DC, &E, EDGE_ETCHED, BF_TOP);
        continue;
      }
      const bool Sel = static_cast<int>(I) == FSelected;
      if (Sel) FillRect(DC, &R, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(DC, GetSysColor(!L[I]->GetEnabled() ? COLOR_GRAYTEXT : Sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
      if (L[I]->GetChecked()) {
        RECT Mark{R.left + 4, R.top + 5, R.left + 12, R.top + 13};
        DrawFrameControl(DC, &Mark, DFC_MENU, L[I]->GetRadioItem() ? DFCS_MENUBULLET : DFCS_MENUCHECK);
      }
      // The caption is drawn at the left and the shortcut at the right of this same rectangle. The
      // caption keeps prefix handling, so "&" underlines its hotkey; the shortcut text turns it
      // off.
      RECT T{R.left + kTextLeft, R.top, R.right - 8, R.bottom};
      const std::string& C = L[I]->GetCaption();
      DrawText(DC, C.c_str(), static_cast<int>(C.size()), &T, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      if (L[I]->GetCount() > 0) {
        RECT A{R.right - 14, R.top + 3, R.right - 2, R.bottom - 3};
        DrawFrameControl(DC, &A, DFC_MENU, DFCS_MENUARROW);
      }
      const std::string K = ShortCutToText(L[I]->GetShortCut());
      if (!K.empty())
        DrawText(DC, K.c_str(), static_cast<int>(K.size()), &T, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }

 public:
  TMenuItem* Root() const { return FRoot; }
  TMenuItem* Selected() const {
    const auto L = Shown();
    // Checked against the current list, which shrinks when an item is hidden while it is shown.
    return FSelected >= 0 && FSelected < static_cast<int>(L.size()) ? L[static_cast<size_t>(FSelected)] : nullptr;
  }
  // Screen point inside the window?
  bool Contains(POINT P) const {
    RECT R{};
    GetWindowRect(FHandle, &R);
    return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
  }

 private:
  TMenuItem* FRoot;
};

// ---------------------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

HWND TPopupMenu::GetWindowHandle() const { return FWindow && FWindow->HandleAllocated() ? FWindow->Handle() : nullptr; }

namespace {
// Shows a menu window for Root with its top-left corner near X, Y, kept on the screen.
std::unique_ptr<TMenuWindow> OpenMenuWindow(TMenuItem* Root, int32_t X, int32_t Y, TPopupAlignment Align) {
  std::unique_ptr<TMenuWindow> W(new TMenuWindow(nullptr, Root));
  // Null tells the caller that there is nothing to show.
  if (W->Shown().empty()) return nullptr;
  const TSize S = W->Measure();
  if (Align == paRight) X -= S.cx;
  if (Align == paCenter) X -= S.cx / 2;
  const TRect Work = Screen ? Screen->GetWorkAreaRect() : Rect(0, 0, 0, 0);
  if (RectWidth(Work) > 0) {
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires; a menu wider than the work area starts at its left edge. With a work area of 0 to
    // 1000 and a width of 200, an X of 900 becomes 800.
    X = std::clamp<int32_t>(X, Work.left, std::max<int32_t>(Work.left, Work.right - S.cx));
    Y = std::clamp<int32_t>(Y, Work.top, std::max<int32_t>(Work.top, Work.bottom - S.cy));
  }
  W->SetBounds(X, Y, S.cx, S.cy);
  W->HandleNeeded();
  SetWindowPos(W->Handle(), HWND_TOPMOST, X, Y, S.cx, S.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return W;
}
}  // namespace

TMenuItem* TPopupMenu::Popup(int32_t X, int32_t Y) {
  if (FWindow) return nullptr;  // already shown
  // Called before the window is built and measured, so changes the handler makes to the items are
  // shown.
  OnPopup(this);
  // The open windows: the menu and the sub-menus opened from it, deepest last.
  std::vector<std::unique_ptr<TMenuWindow>> Open;
  if (auto W = OpenMenuWindow(GetItems(), X, Y, FAlignment)) Open.push_back(std::move(W));
  if (Open.empty()) return nullptr;
  // Borrowed from Open, which owns the window. While it is set, a second Popup call on this menu
  // returns null at once.
  FWindow = Open.front().get();
  // The loop below reads the thread's keys: an embedded window that has them gives them up.
  klv::platform::MenuKeysHold KeysHeld;
  TMenuItem* Chosen = nullptr;
  bool Tracking = true;
  auto Deepest = [&] { return Open.back().get(); };
  // Keeps the windows up to Level and moves the capture to the deepest one left.
  auto CloseBelow = [&](size_t Level) {
    while (Open.size() > Level + 1) Open.pop_back();
    SetCapture(Deepest()->Handle());
  };
  // Opens the sub-menu of the selected item of the window at Level.
  auto OpenSub = [&](size_t Level, bool SelectFirst) {
    TMenuWindow* W = Open[Level].get();
    TMenuItem* Item = W->Selected();
    // Done whether or not the item has a sub-menu, so moving on to a plain item closes the
    // sub-menu left open beside it. The window at Level itself stays, which keeps W valid.
    CloseBelow(Level);
    if (!Item || Item->GetCount() == 0 || !Item->GetEnabled()) return false;
    RECT R{};
    GetWindowRect(W->Handle(), &R);
    const TRect IR = W->ItemRect(static_cast<size_t>(W->FSelected));
    // Overlaps the parent by 2 pixels, and taking 2 off the top makes up for the new window's
    // margin, so its first entry lines up with the item.
    auto Sub = OpenMenuWindow(Item, R.right - 2, R.top + IR.top - 2, paLeft);
    if (!Sub) return false;
    if (SelectFirst) Sub->MoveSelection(1);
    Open.push_back(std::move(Sub));
    SetCapture(Deepest()->Handle());
    return true;
  };
  auto Choose = [&](size_t Level) {
    TMenuItem* Item = Open[Level]->Selected();
    if (!Item || Item->IsLine() || !Item->GetEnabled()) return;
    // An item with a sub-menu is opened rather than chosen, and tracking goes on.
    if (Item->GetCount() > 0) {
      OpenSub(Level, true);
      return;
    }
    Chosen = Item;
    Tracking = false;
  };
  // With the capture held, mouse presses outside the menu windows reach the loop too and can close
  // the menu.
  SetCapture(Deepest()->Handle());
  // The selected item's hint is the application's while it is selected (a status bar's
  // hint panel shows it); closing the menu clears it again.
  TMenuItem* HintItem = nullptr;
  bool ByMouse = false;  // the last input that moved the selection was the mouse's
  // Runs before each message is read but acts only when the selection has changed. The deepest
  // window decides, so a sub-menu opened by the mouse, with nothing selected yet, reports null.
  auto FollowHint = [&] {
    TMenuItem* S = Deepest()->Selected();
    if (S == HintItem) return;
    HintItem = S;
    if (Application) Application->SetHint(S ? GetLongHint(S->GetHint()) : std::string());
    if (OnItemSelect) OnItemSelect(S, ByMouse);
  };
  while (Tracking) {
    FollowHint();
    MSG M;
    if (!klv::platform::GetModalMessage(M)) break;
    if (M.message == WM_KEYDOWN || M.message == WM_SYSKEYDOWN) {
      ByMouse = false;
      TMenuWindow* W = Deepest();
      switch (M.wParam) {
        case VK_UP: W->MoveSelection(-1); break;
        case VK_DOWN: W->MoveSelection(1); break;
        case VK_RIGHT: OpenSub(Open.size() - 1, true); break;
        case VK_LEFT:
          // Goes back one level: with two windows open this keeps level 0. In the first window
          // Left has no effect.
          if (Open.size() > 1) CloseBelow(Open.size() - 2);
          break;
        case VK_RETURN: Choose(Open.size() - 1); break;
        case VK_ESCAPE:
          if (Open.size() > 1)
            CloseBelow(Open.size() - 2);
          else
            Tracking = false;
          break;
        case VK_MENU: Tracking = false; break;
        default: break;
      }
      continue;
    }
    // The rest of each keystroke is swallowed too, so the window with the focus sees nothing of
    // keys meant for the menu.
    if (M.message == WM_CHAR || M.message == WM_KEYUP || M.message == WM_SYSKEYUP || M.message == WM_SYSCHAR) continue;
    // The wheel message is left out because it carries screen coordinates, unlike the other mouse
    // messages, which are relative to M.hwnd.
    if (M.message >= WM_MOUSEFIRST && M.message <= WM_MOUSELAST && M.message != WM_MOUSEWHEEL) {
      ByMouse = true;
      // The position is relative to the window holding the capture, not the one under the mouse,
      // so it goes through screen coordinates. The cast to SHORT keeps positions above that window
      // negative.
      POINT P{GET_X_LPARAM(M.lParam), static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(M.lParam)))};
      ::ClientToScreen(M.hwnd, &P);
      // The deepest window under the mouse.
      int Level = -1;
      for (size_t I = Open.size(); I-- > 0;)
        if (Open[I]->Contains(P)) {
          Level = static_cast<int>(I);
          break;
        }
      if (Level < 0) {
        if (M.message == WM_LBUTTONDOWN || M.message == WM_RBUTTONDOWN || M.message == WM_MBUTTONDOWN)
          Tracking = false;  // pressed outside every window
        continue;
      }
      TMenuWindow* W = Open[static_cast<size_t>(Level)].get();
      POINT C = P;
      ::ScreenToClient(W->Handle(), &C);
      const int I = W->ItemAt(C.x, C.y);
      if (M.message == WM_MOUSEMOVE) {
        // Over a line or a disabled item the old selection stays; over a margin it is cleared. Any
        // change also closes or opens sub-menus to match.
        if (I != W->FSelected && (I < 0 || W->Selectable(I))) {
          W->FSelected = I;
          W->Invalidate();
          OpenSub(static_cast<size_t>(Level), false);
        }
      } else if (M.message == WM_LBUTTONUP || M.message == WM_RBUTTONUP) {
        // Releasing either button chooses. A release over a line, a disabled item or a margin does
        // nothing, and the menu stays open.
        if (W->Selectable(I)) {
          W->FSelected = I;
          Choose(static_cast<size_t>(Level));
        }
      }
      continue;
    }
    if (M.message == WM_CAPTURECHANGED) {
      // lParam is the window gaining the capture. Handing it from one of the menu's windows to
      // another, as opening and closing sub-menus does, must not end the menu.
      bool Ours = false;
      for (auto& W : Open) Ours = Ours || reinterpret_cast<HWND>(M.lParam) == W->Handle();
      if (!Ours) Tracking = false;
    }
    TranslateMessage(&M);
    DispatchMessage(&M);
    // Capture taken by someone else ends the menu.
    bool Held = false;
    for (auto& W : Open) Held = Held || GetCapture() == W->Handle();
    if (!Held) Tracking = false;
  }
  // Cleared before the windows are destroyed, so GetWindowHandle cannot reach a freed one, and
  // before the click, so its handler can show this menu again.
  FWindow = nullptr;
  if (HintItem && Application) Application->SetHint(std::string());
  // Has to come before Open.clear, while the window handles can still be compared.
  for (auto& W : Open)
    if (GetCapture() == W->Handle()) ReleaseCapture();
  Open.clear();
  // The click waits until the windows are gone and the capture is released, so a handler that
  // opens a dialog does not run under the menu.
  if (Chosen) Chosen->Click();
  return Chosen;
}
