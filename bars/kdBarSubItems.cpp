// Sub-items, list items and container items, and their views: opening and closing the
// sub-menu (at once, or after the library's single 400 ms timer when the mouse rests on
// an entry), the entries a list item generates, a container's links put in its place.
#include "bars/kdBarSubItems.h"

#include <algorithm>
#include <exception>

#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"

// Ties each menu-opening item to the view that shows it. A view's Activate, Press or the pending
// timer leads to OpenNow, which fires the item's events, has the menu built from the item's links,
// places it and shows it; DeactivateNow undoes this in reverse and fires OnCloseUp last.
// Containers add a cycle of their own: AddListedItemLinks inserts generated links,
// RemoveListedItemLinks takes them out, and ContainerClosed only marks the objects behind them for
// clearing at the next generation. The views share one pending record, so starting a delay for one
// view drops the delay of another. Event handlers and closing menus may destroy a view, so the
// views check that they are still alive after such calls.
KLV_CLASS_IMPL(TCustomkdBarSubItem)
KLV_CLASS_IMPL(TkdBarSubItem)
KLV_CLASS_IMPL(TCustomkdBarContainerItem)
KLV_CLASS_IMPL(TkdBarListItem)
KLV_CLASS_IMPL(TkdBarContainerItem)
KLV_CLASS_IMPL(TkdBarSubItemControl)
KLV_CLASS_IMPL(TkdBarContainerItemControl)

void RegisterSubItemKinds() {
  // Each sub-item constructor calls this, so the flag turns the second and later calls into
  // nothing.
  static bool Done = false;
  if (Done) return;
  Done = true;
  RegisterItemKind(TkdBarSubItem::StaticClass(), TkdBarSubItemControl::StaticClass(), true);
  RegisterItemKind(TkdBarListItem::StaticClass(), TkdBarContainerItemControl::StaticClass(), true);
  RegisterItemKind(TkdBarContainerItem::StaticClass(), TkdBarContainerItemControl::StaticClass(), true);
}

// ---- sub-item -----------------------------------------------------------------------------

TCustomkdBarSubItem::TCustomkdBarSubItem(TComponent* AOwner) : TkdBarItem(AOwner) {
  RegisterSubItemKinds();
  FItemLinks = std::make_unique<TkdBarItemLinks>(GetBarManager(), this);
}

TCustomkdBarSubItem::~TCustomkdBarSubItem() {
  // An index of -1 resolves to no bar, so the detaching bar drops its record of this item while
  // the item's members still exist.
  SetDetachingBar(-1);
  DestroyLinks();
  FItemLinks.reset();
}

void TCustomkdBarSubItem::SetItemLinks(TkdBarItemLinks* Value) {
  // A null Value leaves the present links alone rather than emptying them.
  if (Value) FItemLinks->Assign(Value);
}

void TCustomkdBarSubItem::BarManagerChanged() {
  if (FItemLinks) FItemLinks->SetBarManager(GetBarManager());
}

int32_t TCustomkdBarSubItem::GetDetachingBar() const { return FDetachingBar ? FDetachingBar->GetIndex() : -1; }

void TCustomkdBarSubItem::SetDetachingBar(int32_t Value) {
  TkdBarManager* M = GetBarManager();
  TkdBars* Bars = M ? M->GetBars() : nullptr;
  // An index outside the bars, or an item without a manager, means no bar. With three bars, 0 to 2
  // choose one, while 3 and -1 both clear the setting.
  TkdBar* Bar = Bars && Value >= 0 && Value < Bars->GetCount() ? Bars->GetItem(Value) : nullptr;
  if (Bar == FDetachingBar) return;
  if (FDetachingBar) FDetachingBar->RemoveDetachedSubItem(this);
  FDetachingBar = Bar;
  if (Bar) Bar->AddDetachedSubItem(this);
}

void TCustomkdBarSubItem::BarChanged(TOperation Operation, TkdBar* Bar) {
  // The bar is going away itself, so the pointer is just dropped, without calling
  // RemoveDetachedSubItem on it.
  if (Operation == opRemove && Bar == FDetachingBar) FDetachingBar = nullptr;
}

void TCustomkdBarSubItem::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  RealignWindows();
}

void TCustomkdBarSubItem::DoPaintBar(TCanvas* Canvas, const RECT& R) {
  if (OnPaintBar) OnPaintBar(this, Canvas, R);
}
void TCustomkdBarSubItem::DoCloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}
void TCustomkdBarSubItem::DoDetaching() {
  if (OnDetaching) OnDetaching(this);
}
void TCustomkdBarSubItem::DoPopup() {
  if (OnPopup) OnPopup(this);
}

bool TCustomkdBarSubItem::CanContain(const TkdBarItem* Item) const { return !ItemOpensLinks(Item, FItemLinks.get()); }

bool TCustomkdBarSubItem::IsShortCut(TkdShortCut ShortCut) { return FItemLinks->IsShortCut(ShortCut); }

// ---- containers ------------------------------------------------------------------------------

TCustomkdBarContainerItem::~TCustomkdBarContainerItem() {
  // Inside a destructor this call reaches this class's own version, which only drops the flag. A
  // list item has already run its own clearing in its own destructor.
  if (FClearPending) ClearGeneratedItems();
}

int32_t TCustomkdBarContainerItem::AddListedItemLinks(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original,
                                                      bool CallData) {
  // ContainerClosed only sets the flag, so the objects generated for the last menu live on until
  // here. They must go before OnGetData supplies new data, or AddEntries would find and reuse
  // them.
  if (FClearPending) ClearGeneratedItems();
  if (CallData && OnGetData) {
    try {
      OnGetData(this);
      FDataLoaded = true;
    } catch (const std::exception&) {
      // A failing handler does not stop the menu: the entries are still built from whatever data
      // the item holds now.
      FDataLoaded = false;
    }
  }
  return AddEntries(Links, Index, Original);
}

void TCustomkdBarContainerItem::RemoveListedItemLinks(TkdBarItemLinks* Links, int32_t Index, int32_t Count) {
  // Index stays fixed because each freed link leaves the collection and the next one moves into
  // its place. With Index 2 and Count 3, the links first at 2, 3 and 4 go. The second condition
  // ends the loop if the collection runs out early.
  for (int32_t I = 0; I < Count && Index < Links->GetCount(); ++I) TObject::Free(Links->GetItem(Index));
}

void TCustomkdBarContainerItem::LinksChanged() {
  // After OnGetData has succeeded once, changes no longer report a change of visibility, including
  // those its handler makes while a later menu is being opened.
  if (!FDataLoaded) VisibleChanged();
}

namespace {
TkdBarItemLink* InsertGenerated(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original, TkdBarItem* Item,
                                bool BeginGroup) {
  TkdBarItemLink* L = Links->Add();
  // The mark comes first, so the setters below already work on a link known as generated. Add
  // places the link without regard to Index; SetIndex then moves it to its position.
  L->GeneratedFrom = Original;
  L->SetIndex(Index);
  L->SetItem(Item);
  L->SetBeginGroup(BeginGroup);
  L->CopyUsage(Original);
  return L;
}
}  // namespace

// ---- list item -------------------------------------------------------------------------------

TkdBarListItem::TkdBarListItem(TComponent* AOwner) : TCustomkdBarContainerItem(AOwner) {
  FItems = std::make_unique<TStringList>();
  FItems->OnChange = [this](TObject* S) { ItemsChanged(S); };
}

TkdBarListItem::~TkdBarListItem() {
  // The strings are freed after this body has run, so the callback is cut first and no late change
  // can call into a half-destroyed item.
  FItems->OnChange = nullptr;
  ClearGeneratedItems();
}

void TkdBarListItem::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TkdBarListItem::ItemsChanged(TObject*) {
  if (!FDataLoaded) VisibleChanged();
}

bool TkdBarListItem::HasContent() const { return static_cast<bool>(OnGetData) || FItems->GetCount() > 0; }

void TkdBarListItem::SetItemIndex(int32_t Value) {
  FItemIndex = Value;
  // A button's tag is the position of its string in the list, separators included, so it compares
  // directly with FItemIndex. An index of -1 matches no tag and leaves every button up.
  for (TkdBarButton* B : FButtons)
    if (FShowCheck) B->SetDown(B->GetTag() == FItemIndex);
}

int32_t TkdBarListItem::GetDataIndex() const {
  if (FItemIndex < 0 || FItemIndex >= FItems->GetCount()) return -1;
  // Counts the strings up to and including ItemIndex that are not separators. For "A", "-", "B",
  // ItemIndex 2 counts two and gives 1. An index resting on a separator gives the entry before it,
  // or -1 if there is none.
  int32_t N = 0;
  for (int32_t I = 0; I <= FItemIndex; ++I)
    if (FItems->Get(I) != "-") ++N;
  return N - 1;
}

void TkdBarListItem::SetDataIndex(int32_t Value) {
  if (FItems->GetCount() == 0) {
    SetItemIndex(-1);
    return;
  }
  // The inverse of GetDataIndex: N is the number of the latest entry passed. For "A", "-", "B",
  // Value 1 skips the separator and selects string 2. A negative Value never matches, because the
  // first entry already raises N to 0.
  int32_t N = -1;
  for (int32_t I = 0; I < FItems->GetCount(); ++I) {
    if (FItems->Get(I) == "-") continue;
    if (++N == Value) {
      SetItemIndex(I);
      return;
    }
  }
  // No such entry: nothing is chosen.
  SetItemIndex(-1);
}

std::string TkdBarListItem::EntryCaption(int32_t K, const std::string& Text, bool Numbers) {
  // The entries are data (document names, files): an "&" in them is a character, never an
  // accelerator mark.
  std::string Shown;
  Shown.reserve(Text.size());
  for (char C : Text) {
    if (C == '&') Shown += '&';
    Shown += C;
  }
  // 1 to 9, then A to Z; the entries after Z have no accelerator rather than a punctuation
  // mark that follows Z in the code page.
  if (!Numbers || K < 0 || K >= 9 + 26) return Shown;
  // K 0 gives "1", 8 gives "9", 9 gives "A" and 34 gives "Z"; 35 has already returned above. The
  // text "R&D" at K 0 becomes "&1 R&&D".
  const char Accel = K < 9 ? static_cast<char>('1' + K) : static_cast<char>('A' + (K - 9));
  return std::string("&") + Accel + " " + Shown;
}

int32_t TkdBarListItem::AddEntries(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original) {
  // Buttons are made only when none are left from before. Otherwise the same buttons are shown
  // again through new links, so one button can appear in several menus at once.
  const bool Create = FButtons.empty();
  TComponent* Owner = GetBarManager() ? static_cast<TComponent*>(GetBarManager()->GetOwnerForm()) : GetOwner();
  int32_t K = 0;
  // A separator string makes no entry of its own; it only makes the next entry begin a group. Two
  // in a row therefore act as one, and one at the end has no effect. The first entry always begins
  // a group.
  bool Group = true;
  for (int32_t I = 0; I < FItems->GetCount(); ++I) {
    const std::string& S = FItems->Get(I);
    if (S == "-") {
      Group = true;
      continue;
    }
    if (Create) {
      auto* B = new TkdBarButton(Owner);
      std::string Text;
      GetDisplayText(S, Text);
      B->SetCaption(EntryCaption(K, Text, FShowNumbers));
      // The tag keeps the position among all strings, not K. For "A", "-", "B" the tags are 0 and
      // 2 while K is 0 and 1; EntryClick passes the tag straight to SetItemIndex.
      B->SetTag(I);
      if (FShowCheck) {
        B->SetButtonStyle(bsChecked);
        B->SetDown(I == FItemIndex);
      }
      B->SetEnabled(GetEnabled());
      B->OnClick = [this](TObject* Sender) { EntryClick(Sender); };
      // The form may free its components in any order.
      B->FreeNotification(this);
      FButtons.push_back(B);
    }
    // With buttons kept from an earlier call there can be fewer of them than strings, so K is
    // checked before it is used as an index.
    if (K < static_cast<int32_t>(FButtons.size()))
      InsertGenerated(Links, Index + K, Original, FButtons[static_cast<size_t>(K)], Group);
    Group = false;
    ++K;
  }
  // This is the number of links really inserted. The caller hands it back to
  // RemoveListedItemLinks, so a higher number would free links that were not generated.
  return std::min<int32_t>(K, static_cast<int32_t>(FButtons.size()));
}

void TkdBarListItem::RemoveListedItemLinks(TkdBarItemLinks* Links, int32_t Index, int32_t Count) {
  TCustomkdBarContainerItem::RemoveListedItemLinks(Links, Index, Count);
}

void TkdBarListItem::ClearGeneratedItems() {
  TCustomkdBarContainerItem::ClearGeneratedItems();
  // A link on the first button means the entries are still in some menu's links, so all buttons
  // are kept. The pending flag is already cleared, and the next ContainerClosed sets it again.
  if (FButtons.empty() || FButtons.front()->GetLinkCount() > 0) return;
  std::vector<TkdBarButton*> Old;
  // Freeing a button calls Notification, which erases from FButtons. Swapping the vector out first
  // keeps that from disturbing the loop below.
  Old.swap(FButtons);
  for (TkdBarButton* B : Old) TObject::Free(B);
}

void TkdBarListItem::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomkdBarContainerItem::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Components other than the generated buttons also report here; they are not found and change
  // nothing.
  auto It = std::find(FButtons.begin(), FButtons.end(), AComponent);
  if (It != FButtons.end()) FButtons.erase(It);
}

void TkdBarListItem::EntryClick(TObject* Sender) {
  auto* B = dynamic_cast<TkdBarButton*>(Sender);
  if (!B) return;
  // The index is set before the click, so an OnClick handler already reads the chosen entry from
  // ItemIndex. The base Click is called directly because the list's own Click returns early while
  // one of its views is active.
  SetItemIndex(B->GetTag());
  TkdBarItem::Click();
}

void TkdBarListItem::Click() {
  // Opening its menu activates a view: that is no click of the list.
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (TkdBarItemControl* V = GetLink(I)->GetControl(); V && V->IsActive()) return;
  TkdBarItem::Click();
}

// ---- container item --------------------------------------------------------------------------

bool TkdBarContainerItem::HasAvailableLinks() const {
  if (FItemLinks->GetCount() == 0) return false;
  bool AnyItem = false;
  for (int32_t I = 0; I < FItemLinks->GetCount(); ++I) {
    TkdBarItem* Item = FItemLinks->GetItem(I)->GetItem();
    if (!Item) continue;
    AnyItem = true;
    if (Item->IsAvailable()) return true;
  }
  return !AnyItem;
}

bool TkdBarContainerItem::HasContent() const { return static_cast<bool>(OnGetData) || HasAvailableLinks(); }

int32_t TkdBarContainerItem::AddEntries(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original) {
  // When the container opens its own menu from a toolbar, its links are already in that
  // collection, and adding them would show each one twice.
  if (Links == FItemLinks.get()) return 0;
  int32_t K = 0;
  for (int32_t I = 0; I < FItemLinks->GetVisibleItemCount(); ++I) {
    TkdBarItemLink* Src = FItemLinks->GetVisibleItem(I);
    TkdBarItemLink* L = InsertGenerated(Links, Index + K, Original, Src->GetItem(), false);
    // The first entry takes its group line from the container, the others from their source links.
    // Only visible items are copied, so the count returned can be below the number of links.
    const bool Group = K == 0 ? BeginsGroup() : Src->GetBeginGroup();
    L->SetBeginGroup(Group);
    ++K;
  }
  return K;
}

// ---- the open and close delay ------------------------------------------------------------------

namespace {
// One pending view in the whole library: its menu opens (or closes) when the timer ends.
struct TPending {
  // Null when nothing is pending. The view's destructor cancels its own entry, so the timer never
  // reaches a destroyed view.
  TkdBarSubItemControl* View = nullptr;
  bool Open = false;
  UINT_PTR Timer = 0;
};
TPending gPending;

void CancelPending(TkdBarSubItemControl* View = nullptr) {
  // With a view given, only that view's delay is cancelled; without one, whatever is pending goes.
  if (View && gPending.View != View) return;
  if (gPending.Timer) KillTimer(nullptr, gPending.Timer);
  gPending = TPending{};
}

void PendingTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  // A Windows timer repeats until it is killed, so it is stopped before acting. Working from a
  // copy leaves the shared record free for a new delay that opening or closing may start.
  TPending P = gPending;
  CancelPending();
  if (!P.View) return;
  // An exception must not travel out through the system code that called this function.
  try {
    if (P.Open)
      P.View->OpenNow();
    else
      P.View->DeactivateNow();
  } catch (const std::exception&) {
    // A failing menu leaves the chain as it was.
  }
}

void StartPending(TkdBarSubItemControl* View, bool Open) {
  CancelPending();
  gPending.View = View;
  gPending.Open = Open;
  // A timer without a window gets its identifier from the system, so the returned value has to be
  // kept for KillTimer.
  gPending.Timer = SetTimer(nullptr, 0, kdSubMenuDelay, PendingTimerProc);
}
}  // namespace

// ---- sub-item view ---------------------------------------------------------------------------

TkdBarSubItemControl::TkdBarSubItemControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink)
    : TkdBarItemControl(AParent, AItemLink) {}

TkdBarSubItemControl::~TkdBarSubItemControl() {
  CancelPending(this);
  TkdBarSubMenuControl* Menu = GetSubMenuControl();
  if (Menu) {
    // Unhooked before closing, so the menu no longer points to a view that is being destroyed. If
    // the item itself is being destroyed, the menu is unhooked but not closed from here.
    Menu->OwnerSubItemControl = nullptr;
    if (!(Item() && Item()->ComponentState().Contains(csDestroying))) Menu->Close();
    SubMenuClosed();
  }
}

TCustomkdBarSubItem* TkdBarSubItemControl::SubItem() const { return dynamic_cast<TCustomkdBarSubItem*>(Item()); }

TkdBarSubMenuControl* TkdBarSubItemControl::GetSubMenuControl() const {
  // FMenu can outlast its menu, since a menu may be closed from elsewhere. It must be found live
  // before IsClosing reads it, and a menu on its way out counts as none.
  return FMenu && IsLiveBarControl(FMenu) && !FMenu->IsClosing() ? FMenu : nullptr;
}

bool TkdBarSubItemControl::InMenu() const { return FParent && FParent->IsMenuWindow(); }

void TkdBarSubItemControl::Activate() {
  if (!CanOpen()) return;
  // The mouse came back to an entry whose menu is still open: a pending close is called off and
  // the menu stays.
  if (GetSubMenuControl()) {
    CancelPending(this);
    FActive = true;
    return;
  }
  FActive = true;
  TkdBarManager* M = GetBarManager();
  // A disabled entry still becomes active, but its menu opens only while designing.
  if (!GetEnabled() && !(M && M->IsDesigning())) return;
  if (!InMenu()) {
    // On a toolbar there is no delay. The menu opens at once while customizing or when a press has
    // already put the bar in its drop-down mode; otherwise the view just becomes active.
    auto* Toolbar = dynamic_cast<TkdBarControl*>(FParent);
    if (FParent->IsCustomizing() || (Toolbar && Toolbar->DropDownMode)) {
      OpenNow();
      // Reached by Left or Right from the next menu: its first entry is selected.
      if (!FSelectedByMouse && !FParent->IsCustomizing()) SelectFirstEntry();
    }
    return;
  }
  if (FParent->IsCustomizing()) {
    OpenNow();
    return;
  }
  // A pending view of another menu goes first, unless it opened this one.
  if (gPending.View && gPending.View != this) {
    TkdBarSubItemControl* Other = gPending.View;
    auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(FParent);
    // Moving into a sub-menu may find the close of its own opener still pending; that is only
    // cancelled, as carrying it out would close the menu the mouse has just entered. A sibling's
    // delay is dropped in the same way, while a view in some other menu is closed at once.
    const bool OpenedUs = Menu && Menu->OwnerSubItemControl == Other;
    CancelPending();
    if (!OpenedUs && IsLiveBarControl(Other->Parent()) && Other->Parent() != FParent) Other->DeactivateNow();
  }
  StartPending(this, true);
}

void TkdBarSubItemControl::OpenNow() {
  CancelPending(this);
  // Doing nothing when a menu is already open keeps a late timer or a second call from opening
  // another one.
  if (!CanOpen() || !FParent || !FParent->HandleAllocated() || GetSubMenuControl()) return;
  TCustomkdBarSubItem* Sub = SubItem();
  if (!Sub) return;
  FActive = true;
  // Handlers of the two events below may destroy this view, so no member is touched after either
  // until the watch says it is alive. Both run before the menu is created, which lets them still
  // change the links it will show.
  const TLifeFlag::TWatch Self = FLife.Watch();
  Sub->DoPopup();
  if (!Self.Alive()) return;
  Sub->Click();
  if (!Self.Alive() || !IsLiveBarControl(FParent)) return;
  TkdBarSubMenuControl* Menu = CreateSubMenuControl();
  if (!Menu) return;
  FMenu = Menu;
  const RECT R = FParent->GetItemScreenRect(this);
  Menu->OwnerItemRect = R;
  Menu->SetParentBarControl(FParent);
  Menu->OwnerSubItemControl = this;
  auto* Toolbar = dynamic_cast<TkdBarControl*>(FParent);
  // From a menu or a vertical toolbar the menu opens at the item's right edge, otherwise below it.
  // In a menu it is also raised by the painter's offset: an item top of 100 and an offset of 3 put
  // the menu at 97.
  const bool Sideways = InMenu() || (Toolbar && Toolbar->IsVertical());
  if (Sideways) {
    const int32_t Up = InMenu() ? PainterOfWindow(FParent)->SubMenuTopOffset() : 0;
    Menu->SetBounds(R.right, R.top - Up, Menu->GetWidth(), Menu->GetHeight());
    Menu->OwnerItemWidth = R.right - R.left;
  } else {
    Menu->SetBounds(R.left, R.bottom, Menu->GetWidth(), Menu->GetHeight());
    Menu->OwnerItemHeight = R.bottom - R.top;
  }
  if (auto* ParentMenu = dynamic_cast<TkdBarSubMenuControl*>(FParent)) ParentMenu->SetChildMenu(Menu);
  if (!InMenu()) Repaint();
  // Only a menu opened by a mouse press is marked for animation. The flag is reset at once so that
  // it does not carry over to a later opening by keyboard or timer.
  Menu->Animating = OpenedByMouse;
  OpenedByMouse = false;
  ShowMenuAnimated(Menu);
  if (Self.Alive()) Repaint();
}

TkdBarSubMenuControl* TkdBarSubItemControl::CreateSubMenuControl() {
  TCustomkdBarSubItem* Sub = SubItem();
  return Sub ? dynamic_cast<TkdBarSubMenuControl*>(Sub->GetItemLinks()->CreateBarControl()) : nullptr;
}

void TkdBarSubItemControl::Deactivate() {
  // Only an open sub-menu inside a menu that is still active gets the closing delay. If a delay is
  // already running it is left alone and this view stays open; in other cases the menu closes at
  // once.
  if (InMenu() && !FParent->IsCustomizing() && FParent->IsActive() && !FParent->IsDestroyingViews() &&
      GetSubMenuControl()) {
    if (!gPending.View) StartPending(this, false);
    return;
  }
  DeactivateNow();
}

void TkdBarSubItemControl::DeactivateNow() {
  // Fetched before FMenu is cleared, because GetSubMenuControl reads that field.
  TkdBarSubMenuControl* Menu = GetSubMenuControl();
  FActive = false;
  CancelPending(this);
  FMenu = nullptr;
  if (Menu) {
    Menu->OwnerSubItemControl = nullptr;
    // The parent menu may already have another child open, so its pointer is cleared only if it
    // still names this menu.
    if (auto* ParentMenu = dynamic_cast<TkdBarSubMenuControl*>(FParent);
        ParentMenu && IsLiveBarControl(ParentMenu) && ParentMenu->GetChildMenu() == Menu)
      ParentMenu->SetChildMenu(nullptr);
    const TLifeFlag::TWatch Self = FLife.Watch();
    Menu->Close();
    // Closing can destroy this view, and then none of its members may be used. SubMenuClosed comes
    // after Close so that a container takes its links back only when the menu is done with them.
    if (!Self.Alive()) return;
    SubMenuClosed();
  }
  if (!InMenu()) Repaint();
  // Menu serves only as a sign that one was open: a view without an open menu does not raise
  // OnCloseUp.
  if (Menu)
    if (TCustomkdBarSubItem* Sub = SubItem()) Sub->DoCloseUp();
}

void TkdBarSubItemControl::Press(bool ByMouse) {
  TkdBarManager* M = GetBarManager();
  // The release of a press clicks the view again: the press already opened or closed the
  // menu, which the release leaves as it is.
  if (ByMouse && !(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  // From now on, moving to another sub-item of this toolbar opens its menu without a press, as
  // Activate checks this mode.
  if (auto* Toolbar = dynamic_cast<TkdBarControl*>(FParent); Toolbar && !FParent->IsCustomizing())
    Toolbar->DropDownMode = true;
  if (GetSubMenuControl()) {
    // A second press closes the menu while customizing or in the standard style. In the other
    // styles it stays open.
    if (FParent->IsCustomizing() || (M && EffectiveBarStyle(M) == bmsStandard)) {
      if (auto* Toolbar = dynamic_cast<TkdBarControl*>(FParent)) Toolbar->DropDownMode = false;
      DeactivateNow();
    }
    return;
  }
  OpenedByMouse = ByMouse;
  OpenNow();
  // After a key press the menu opens with an entry selected, ready for the arrow keys; after a
  // mouse press nothing is preselected.
  if (!ByMouse) SelectFirstEntry();
}

void TkdBarSubItemControl::SelectFirstEntry() {
  if (TkdBarSubMenuControl* Menu = GetSubMenuControl())
    if (TkdBarItemLinks* L = Menu->GetItemLinks(); L && L->GetFirstSelectable())
      Menu->SetSelectedControl(L->GetFirstSelectable()->GetControl());
}

bool TkdBarSubItemControl::WantsKey(uint16_t Key) const {
  // In a menu only Right opens the sub-menu; on a toolbar Down and Up both do.
  if (InMenu()) return Key == VK_RIGHT;
  return Key == VK_DOWN || Key == VK_UP;
}

void TkdBarSubItemControl::KeyDown(uint16_t Key) {
  if (WantsKey(Key)) Press(false);
}

int32_t TkdBarSubItemControl::GetWidth() {
  TkdBarPaintWindow W;
  HDC DC = GetDC(nullptr);
  FillPaintWindow(W, FParent, DC);
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = InMenu() ? vlMenu : vlToolbar;
  const std::string Caption = GetCaption();
  V.Caption = Caption;
  V.ShowsCaption = !SubItem() || SubItem()->GetShowCaption();
  V.IsSubItem = true;
  V.Glyph = GetGlyph();
  V.Images = GetImages();
  V.ImageIndex = GetImageIndex();
  // The painter measures the caption with the window's font, so that font must be in the DC. The
  // old one goes back before the DC is released.
  HGDIOBJ Old = W.Font ? SelectObject(DC, W.Font) : nullptr;
  const int32_t Result = PainterOfWindow(FParent)->SubItemWidth(V);
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Result;
}

int32_t TkdBarSubItemControl::GetHeight() {
  TkdBarPaintWindow W;
  HDC DC = GetDC(nullptr);
  FillPaintWindow(W, FParent, DC);
  // The DC is needed only to fill the window description. No caption or glyph is passed on, so the
  // height does not vary with them.
  ReleaseDC(nullptr, DC);
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = InMenu() ? vlMenu : vlToolbar;
  V.IsSubItem = true;
  return PainterOfWindow(FParent)->SubItemHeight(V);
}

void TkdBarSubItemControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  if (R.right <= R.left) return;
  TkdBarPaintWindow W;
  FillPaintWindow(W, FParent, DC);
  TkdBarItemControlPainterClass P = PainterOfWindow(FParent);
  // An entry marked as not recent gets the parent's brush for such entries, unless the painter
  // keeps the normal menu brush or the parent has none.
  if (NonRecent && !P->KeepsMenuBrushForNonRecent())
    if (HBRUSH Light = FParent->GetNonRecentBrush()) W.BkBrush = Light;
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = static_cast<TkdBarViewLayout>(PaintType);
  V.Enabled = GetEnabled();
  V.Hot = IsHot();
  // Both conditions are needed: an active view may still be waiting for its menu, and is then
  // drawn closed.
  const bool Open = FActive && GetSubMenuControl();
  V.DroppedDown = Open;
  if (Open) DescribePopupJoint(V, GetSubMenuControl());
  const std::string Caption = GetCaption();
  V.Caption = Caption;
  V.ShowsCaption = !SubItem() || SubItem()->GetShowCaption();
  V.IsSubItem = true;
  V.NonRecent = NonRecent;
  V.BandStart = BandStart;
  if (HasGlyph()) {
    TBitmap* Glyph = GetGlyph();
    V.Glyph = Glyph && !Glyph->GetEmpty() ? Glyph : nullptr;
    // A bitmap of the item's own wins over the image list; an empty bitmap counts as none and lets
    // the list be used.
    V.Images = V.Glyph ? nullptr : GetImages();
    V.ImageIndex = GetImageIndex();
  }
  P->DrawSubItem(V, DC, V.Hot, Open, Open, R);
}

// ---- container view ------------------------------------------------------------------------

bool TkdBarContainerItemControl::CanSelect() const {
  // While customizing, the container is an ordinary entry and can be selected like any other.
  if (InMenu() && !FParent->IsCustomizing()) return false;
  return TkdBarSubItemControl::CanSelect();
}

bool TkdBarContainerItemControl::IsExpandable() const { return !(FParent && FParent->IsCustomizing()); }

std::string TkdBarContainerItemControl::GetCaption() const {
  std::string C = TkdBarSubItemControl::GetCaption();
  auto* Container = dynamic_cast<TCustomkdBarContainerItem*>(Item());
  // The brackets mark an entry in a menu that stands for generated ones: "Windows" shows as
  // "(Windows)". On a toolbar the caption stays plain.
  if (InMenu() && Container && Container->BeginsGroup()) return "(" + C + ")";
  return C;
}

int32_t TkdBarContainerItemControl::GetHeight() {
  // The generated entries stand in the container's place, so its own row takes no height. While
  // customizing it gets its normal row back.
  if (InMenu() && !FParent->IsCustomizing()) return 0;
  return TkdBarSubItemControl::GetHeight();
}

void TkdBarContainerItemControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  if (PaintType != vlMenu) {
    TkdBarSubItemControl::Paint(DC, R, PaintType);
    return;
  }
  TkdBarPaintWindow W;
  FillPaintWindow(W, FParent, DC);
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = vlMenu;
  V.Enabled = GetEnabled();
  const std::string Caption = GetCaption();
  V.Caption = Caption;
  PainterOfWindow(FParent)->DrawMenuButton(V, DC, false, true, false, R);
}

TkdBarSubMenuControl* TkdBarContainerItemControl::CreateSubMenuControl() {
  auto* Container = dynamic_cast<TCustomkdBarContainerItem*>(Item());
  // While customizing, the menu shows just the stored links. Nothing is generated and FGenerated
  // stays as it was.
  if (!Container || FParent->IsCustomizing()) return TkdBarSubItemControl::CreateSubMenuControl();
  // On a toolbar the container opens a menu of its own links with the entries in front.
  TkdBarItemLinks* Own = Container->GetItemLinks();
  // The count is kept because SubMenuClosed removes that many links from the front of the same
  // collection. A container item adds nothing to its own links, so its count is 0.
  FGenerated = Container->AddListedItemLinks(Own, 0, FItemLink, true);
  auto* Menu = new TkdBarSubMenuControl(GetBarManager());
  Menu->SetItemLinks(Own);
  Own->SetBarControl(Menu);
  return Menu;
}

void TkdBarContainerItemControl::SubMenuClosed() {
  auto* Container = dynamic_cast<TCustomkdBarContainerItem*>(Item());
  if (!Container || FGenerated == 0) return;
  const int32_t Count = FGenerated;
  // Reset before the links are freed, so a second call during the removal finds nothing to take
  // back. The generated buttons themselves stay until the container next builds its entries or is
  // destroyed.
  FGenerated = 0;
  Container->RemoveListedItemLinks(Container->GetItemLinks(), 0, Count);
  Container->ContainerClosed();
}
