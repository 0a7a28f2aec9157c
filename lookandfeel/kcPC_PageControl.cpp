// The page control and its tab sheets: tabs kept in step with the pages, the active
// page changed with a veto, and the focus moved with the page.
#include <algorithm>
#include <utility>

#include "classlib/Exceptions.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "lookandfeel/kcClasses.h"
#include "lookandfeel/kcPC.h"
#include "lookandfeel/kcPCPainters.h"
#include "lookandfeel/kdThemeManager.h"

// Joins a tab strip to a list of pages so that FPages, the strip's lines and the active page
// agree. A page enters through SetPageControl, which ends in InsertPage, and leaves through
// RemovePage; a page's index in FPages is also its tab's index. A tab chosen in the strip passes
// CanChange and then Change, which brings the page after the tab, while SetActivePage changes the
// page first and then moves the tab with events locked. Docking gives each control a page, with
// FNewDockSheet and FUndockSheet carrying that page from the dock message to the dock-client
// methods.
KLV_CLASS_IMPL(TkcTabSheet)
KLV_CLASS_IMPL(TkcPageControl)

namespace {
const TResStringRec SPageIndexError{52116, "%d is an invalid PageIndex value.  PageIndex must be between 0 and %d"};
}

// ----- TkcTabSheet --------------------------------------------------------------------------

TkcTabSheet::TkcTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  TControlStyle S = GetControlStyle();
  S.Include(csAcceptsControls);
  SetControlStyle(S);
  SetAlign(alClient);
  SetColor(clWindow);
  SetParentColor(false);
  // A page starts hidden; ChangeActivePage shows it once it becomes the active one.
  TControl::SetVisible(false);
  SetTabStop(false);
}

TkcTabSheet::~TkcTabSheet() {
  // If the page dies between CM_UNDOCKCLIENT and DoRemoveDockClient, the latter must not free it a
  // second time.
  if (FPageControl && FPageControl->FUndockSheet == this) FPageControl->FUndockSheet = nullptr;
  if (FPageControl) FPageControl->RemovePage(this);
}

void TkcTabSheet::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these styles Windows does not redraw the whole window on a size change; BoundsChanged
  // asks for the repaint itself.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TkcTabSheet::SetParent(TWinControl* AParent) {
  TCustomControl::SetParent(AParent);
  // SetPageControl is doing the reparenting and handles the lists itself; going on would call it
  // again from within.
  if (FSettingControl) return;
  // Made a child of a page control: the page joins it.
  auto* PC = dynamic_cast<TkcPageControl*>(AParent);
  if (PC != FPageControl) SetPageControl(PC);
}

// Leaves the old control first, then changes the parent under FSettingControl, then joins the new
// list. The first page to join becomes active by itself, except while loading, when the choice is
// left to an explicit SetActivePage.
void TkcTabSheet::SetPageControl(TkcPageControl* Value) {
  if (Value == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  FSettingControl = true;
  SetParent(Value);
  FSettingControl = false;
  if (!Value) return;
  Value->InsertPage(this);
  if (!Value->IsLoading() && !Value->GetActivePage()) Value->SetActivePage(this);
}

int32_t TkcTabSheet::GetPageIndex() const {
  if (!FPageControl) return -1;
  const auto& P = FPageControl->FPages;
  const auto It = std::find(P.begin(), P.end(), this);
  return It == P.end() ? -1 : static_cast<int32_t>(It - P.begin());
}

// Moves the page in FPages and its line in the strip by the same step. With pages 0, 1, 2, moving
// page 0 to 2 erases it, leaving 1, 2, and inserts it at the end: 1, 2, 0. An index out of range
// throws before anything has changed.
void TkcTabSheet::SetPageIndex(int32_t Value) {
  if (!FPageControl) return;
  TkcPageControl* PC = FPageControl;
  const int32_t Max = PC->GetPageCount() - 1;
  if (Value > Max) throw EListError(Format(GetResourceText(SPageIndexError), {Value, Max}));
  const int32_t Cur = GetPageIndex();
  if (Value < 0) throw EListError("List index out of bounds (%d)", {Value});
  if (Value == Cur) return;
  PC->FPages.erase(PC->FPages.begin() + Cur);
  PC->FPages.insert(PC->FPages.begin() + Value, this);
  // Keeps ImagesChanged away from the pages' FTab pointers while Move replaces the tabs they point
  // to.
  PC->FInserting = true;
  PC->GetTabs()->Move(Cur, Value);
  PC->FInserting = false;
  // Moving a line re-creates the tabs; every page takes the tab now at its index.
  for (int32_t I = 0; I < PC->GetPageCount(); ++I) PC->FPages[static_cast<size_t>(I)]->FTab = PC->GetTabs()->GetTab(I);
  for (TkcTabSheet* P : PC->FPages) PC->UpdateTab(P);
  PC->LockEvents();
  // -2 is neither a tab nor the -1 for no tab, so the SetTabIndex below counts as a change even
  // when the active page's index is the number stored before.
  PC->StoreTabIndex(-2);
  PC->SetTabIndex(PC->FActivePage ? PC->FActivePage->GetPageIndex() : -1);
  PC->UnlockEvents();
}

int32_t TkcTabSheet::GetTabVisibleIndex() const { return FTab ? FTab->VisibleIndex() : -1; }

void TkcTabSheet::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  FHighlighted = Value;
  UpdateTab();
}

void TkcTabSheet::SetImageIndex(TImageIndex Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  UpdateTab();
}

void TkcTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  UpdateTab();
}

void TkcTabSheet::SetBorderWidth(int32_t Value) {
  if (Value < 0 || Value == FBorderWidth) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

void TkcTabSheet::SetEnabled(bool Value) {
  if (Value == GetEnabled()) return;
  TCustomControl::SetEnabled(Value);
  UpdateTab();
}

void TkcTabSheet::UpdateTab() {
  if (FPageControl) FPageControl->UpdateTab(this);
}

void TkcTabSheet::Dispatch(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  switch (Message.Msg) {
    case CM_TEXTCHANGED: UpdateTab(); break;
    case CM_SHOWINGCHANGED:
    case CM_VISIBLECHANGED: {
      const bool Now = Showing();
      // Both messages can report the same change; comparing with the last state makes OnShow and
      // OnHide run once per real transition.
      if (Now == FWasShowing) break;
      FWasShowing = Now;
      // A handler's exception goes to the application and stops here.
      try {
        if (Now) {
          if (OnShow) OnShow(this);
        } else if (OnHide) {
          OnHide(this);
        }
      } catch (const Exception& E) {
        if (Application) Application->ShowException(&E);
      }
      break;
    }
    default: break;
  }
}

void TkcTabSheet::Paint() {
  TCanvas* C = GetCanvas();
  TkcPCCustomPainter* P = FPageControl ? FPageControl->GetPainter() : nullptr;
  HTHEME Theme = P && P->IsNativePainting() ? AcquireThemeHandle(tcTab) : nullptr;
  if (Theme) {
    // The page shows the part of the strip's pane behind it.
    TRect R;
    P->GetDisplayRect(R);
    // The rectangle is in the page control's coordinates. Where the page fills it exactly, R ends
    // up starting at -2, -2, so the outer 2 pixels of the pane fall outside the page.
    InflateRect(&R, 2, 2);
    OffsetRect(&R, -GetLeft(), -GetTop());
    DrawThemeBackground(Theme, C->GetHandle(), 9, 0, &R, nullptr);
    return;
  }
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(GetClientRect());
}

void TkcTabSheet::BoundsChanged(bool Resized) {
  TCustomControl::BoundsChanged(Resized);
  // A plain move repaints too, because the themed background is shifted by the page's position.
  Invalidate();
}

// ----- TkcPageControl ----------------------------------------------------------------------

TkcPageControl::TkcPageControl(TComponent* AOwner) : TkcCustomTabControl(AOwner) {
  TControlStyle S = GetControlStyle();
  S.Exclude(csAcceptsControls);
  SetControlStyle(S);
}

// Cuts the pages' links, so a page that is destroyed later finds no control and does not call
// RemovePage on a dead one.
TkcPageControl::~TkcPageControl() {
  FDestroying = true;
  for (TkcTabSheet* P : FPages) {
    P->FPageControl = nullptr;
    P->FTab = nullptr;
  }
  FPages.clear();
}

TkcTabSheet* TkcPageControl::GetPage(int32_t Index) const {
  if (Index < 0 || Index >= GetPageCount()) throw EListError("List index out of bounds (%d)", {Index});
  return FPages[static_cast<size_t>(Index)];
}

int32_t TkcPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

// An index out of range deactivates the current page, where GetPage throws for the same index.
void TkcPageControl::SetActivePageIndex(int32_t Index) {
  SetActivePage(Index >= 0 && Index < GetPageCount() ? FPages[static_cast<size_t>(Index)] : nullptr);
}

void TkcPageControl::SetFocusable(bool Value) {
  if (Value == FFocusable) return;
  FFocusable = Value;
  SetTabStop(Value);
}

// The page is listed and linked before its line is added, but its FTab can be read only
// afterwards, as the last tab of the strip. UpdateTab then copies the page's state to it.
void TkcPageControl::InsertPage(TkcTabSheet* Page) {
  HandleNeeded();
  FInserting = true;
  FPages.push_back(Page);
  Page->FPageControl = this;
  GetTabs()->Add(Page->GetCaption());
  FInserting = false;
  Page->FTab = GetTabs()->GetTab(GetTabs()->GetCount() - 1);
  UpdateTab(Page);
}

// The neighbour is looked up while the page is still in the list, since the search starts from its
// position. That neighbour is activated even when the removed page was not the active one: with
// pages 0, 1, 2 and 0 active, removing 1 activates 2.
void TkcPageControl::RemovePage(TkcTabSheet* Page) {
  const int32_t Index = Page->GetPageIndex();
  if (Index < 0) return;
  if (IsDestroying()) {
    // The control frees its pages: each only leaves the list.
    FPages.erase(FPages.begin() + Index);
    Page->FPageControl = nullptr;
    Page->FTab = nullptr;
    if (FActivePage == Page) FActivePage = nullptr;
    return;
  }
  TkcTabSheet* Next = FindNextPage(Page, true, !IsDesigning());
  // The page's tab goes before the page leaves the list: the index stays the page's.
  if (Page->FTab && Index < GetTabs()->GetCount()) GetTabs()->Delete(Index);
  FPages.erase(FPages.begin() + Index);
  Page->FPageControl = nullptr;
  Page->FTab = nullptr;
  if (FActivePage == Page) FActivePage = nullptr;
  // The search comes back to the page itself when no other page qualifies; then no page is active.
  SetActivePage(Next == Page ? nullptr : Next);
}

void TkcPageControl::UpdateTab(TkcTabSheet* Page) {
  // While loading nothing is copied; Loaded repeats this for every page.
  if (IsLoading() || !Page->FTab) return;
  TkcTab* T = Page->FTab;
  T->SetCaption(Page->GetCaption());
  T->SetEnabled(Page->GetEnabled());
  T->SetImageIndex(Page->FImageIndex);
  T->SetHighlighted(Page->FHighlighted);
  T->SetVisible(Page->FTabVisible);
  // Tested after SetVisible, since hiding the active page's tab can already have moved the control
  // to another page.
  if (Page == FActivePage) {
    LockEvents();
    SetTabIndex(Page->FTabVisible ? T->GetIndex() : -1);
    UnlockEvents();
  }
}

// Walks round the list from Current: with three pages, going back from 0 gives (0 + 3 - 1) % 3 =
// 2. A Current that is not listed, null included, gives the first or last page whatever its tab's
// visibility. When no tab is visible, Current itself comes back.
TkcTabSheet* TkcPageControl::FindNextPage(TkcTabSheet* Current, bool GoForward, bool CheckTabVisible) const {
  const int32_t N = GetPageCount();
  if (N == 0) return nullptr;
  const auto It = std::find(FPages.begin(), FPages.end(), Current);
  if (It == FPages.end()) return GoForward ? FPages.front() : FPages.back();
  const int32_t Start = static_cast<int32_t>(It - FPages.begin());
  int32_t I = Start;
  do {
    I = GoForward ? (I + 1) % N : (I + N - 1) % N;
    TkcTabSheet* P = FPages[static_cast<size_t>(I)];
    if (!CheckTabVisible || P->FTabVisible) return P;
  } while (I != Start);
  return FPages[static_cast<size_t>(Start)];
}

void TkcPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TkcTabSheet* P = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (P && P != FActivePage) SetActivePage(P);
}

void TkcPageControl::SetActivePage(TkcTabSheet* Page) {
  if (Page && Page->FPageControl != this) return;
  // The handlers run by ChangeActivePage may free this control; its fields may be read again only
  // if it is still alive.
  TDestroyWatch Watch(this);
  ChangeActivePage(Page);
  if (!Watch.Alive() || Page != FActivePage) return;
  LockEvents();
  if (!Page)
    SetTabIndex(-1);
  else
    SetTabIndex(Page->FTabVisible ? Page->GetPageIndex() : -1);
  UnlockEvents();
}

// Changes the page without setting the strip to the new tab, which is left to SetActivePage. The
// focus goes first from a control on the old page to that page, then to the new page, and at the
// end to a control on it.
void TkcPageControl::ChangeActivePage(TkcTabSheet* Page) {
  if (Page == FActivePage || !CanChangePage(Page)) return;
  TCustomForm* F = GetParentForm();
  if (F && FActivePage && F->GetActiveControl() && FActivePage->ContainsControl(F->GetActiveControl())) {
    F->SetActiveControl(FActivePage);
    // The focused control did not let go, so the change is dropped. The strip may already stand on
    // the new tab and is set back to the old page.
    if (F->GetActiveControl() != FActivePage) {
      LockEvents();
      SetTabIndex(FActivePage->GetPageIndex());
      UnlockEvents();
      return;
    }
  }
  if (Page) {
    // The new page is shown before the old one is hidden, so the focus has somewhere to go.
    Page->BringToFront();
    Page->SetVisible(true);
    if (F && FActivePage && F->GetActiveControl() == FActivePage) {
      if (Page->CanFocus())
        F->SetActiveControl(Page);
      else
        F->SetActiveControl(this);
    }
  }
  if (FActivePage) FActivePage->SetVisible(false);
  FActivePage = Page;
  PageChanged();
  if (F && FActivePage && F->GetActiveControl() == FActivePage) FActivePage->SelectNext(nullptr, true, true);
}

bool TkcPageControl::CanChangePage(TkcTabSheet* Page) {
  // Under the lock the question is not put again: a tab change has already asked it in CanChange.
  if (EventsLocked()) return true;
  bool Allow = true;
  if (OnPageChanging) OnPageChanging(this, Page, Allow);
  return Allow;
}

// Calls the inherited Change directly; the override would sync the page to a tab that may not have
// moved yet.
void TkcPageControl::PageChanged() { TkcCustomTabControl::Change(); }

bool TkcPageControl::IsTabAllowed(int32_t ATabIndex) {
  return ATabIndex >= 0 && ATabIndex < GetPageCount() && FPages[static_cast<size_t>(ATabIndex)]->GetEnabled();
}

void TkcPageControl::ImagesChanged() {
  if (!FInserting)
    for (TkcTabSheet* P : FPages)
      if (P->FTab) P->FTab->SetImageIndex(P->FImageIndex);
  RequestLayout();
}

bool TkcPageControl::CanChange(int32_t NewTabIndex) {
  if (!TkcCustomTabControl::CanChange(NewTabIndex)) return false;
  if (NewTabIndex != -1 && NewTabIndex < GetPageCount()) return CanChangePage(FPages[static_cast<size_t>(NewTabIndex)]);
  return true;
}

// The page is synced under the lock, so the notice from PageChanged stays silent and the inherited
// call after the unlock is the one users get.
void TkcPageControl::Change() {
  LockEvents();
  if (GetTabIndex() != -1) SyncActivePage();
  UnlockEvents();
  TkcCustomTabControl::Change();
}

void TkcPageControl::SyncActivePage() {
  const int32_t I = GetTabIndex();
  SetActivePage(I >= 0 && I < GetPageCount() ? FPages[static_cast<size_t>(I)] : nullptr);
}

void TkcPageControl::Loaded() {
  TkcCustomTabControl::Loaded();
  for (TkcTabSheet* P : FPages) UpdateTab(P);
  // A disabled page may stay active at design time but not in the running program.
  if (!IsDesigning() && FActivePage && !FActivePage->GetEnabled()) SetActivePage(nullptr);
}

// ----- TkcPageControl as a dock site --------------------------------------------------------

namespace {
// A docked control's text up to its first line break names its page.
std::string FirstLineOf(const std::string& Text) { return Text.substr(0, Text.find_first_of("\r\n")); }
}  // namespace

// Both the parent and the host site must match, so a control merely placed on a page yields null.
TkcTabSheet* TkcPageControl::GetDockSheet(TControl* Client) const {
  auto* Sheet = Client ? dynamic_cast<TkcTabSheet*>(Client->GetParent()) : nullptr;
  return Sheet && Sheet->GetPageControl() == this && Client->GetHostDockSite() == this ? Sheet : nullptr;
}

TControl* TkcPageControl::GetDockedControl(TkcTabSheet* Page) const {
  for (TControl* C : FDockClients)
    if (C->GetParent() == Page) return C;
  return nullptr;
}

void TkcPageControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  // A control hosted here already has its page.
  CanDock = Client->GetHostDockSite() != this;
  TkcCustomTabControl::GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
}

void TkcPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  if (FNewDockSheet)
    Client->SetParent(FNewDockSheet);
  else
    TkcCustomTabControl::DoAddDockClient(Client, ARect);
}

// FUndockSheet is emptied before the page is freed, so a nested call finds nothing to free.
// Another page is selected while the old one still marks the position to go on from.
void TkcPageControl::DoRemoveDockClient(TControl* Client) {
  if (IsDestroying()) return;
  TkcTabSheet* Sheet = std::exchange(FUndockSheet, nullptr);
  if (!Sheet) return;
  SelectNextPage(true);
  TObject::Free(Sheet);
}

void TkcPageControl::Dispatch(TMessage& Message) {
  if (GetDockSite()) switch (Message.Msg) {
      case CM_DOCKCLIENT: {
        // A page of its own for the control; when docking fails the page goes again, and
        // the control with it never.
        TControl* C = reinterpret_cast<TDragDockObject*>(Message.WParam)->Control;
        auto* Sheet = new TkcTabSheet(this);
        TScopeExit Fail([this, Sheet, C] {
          FNewDockSheet = nullptr;
          if (C->GetParent() == Sheet) {
            // The control must leave the page before the page is freed.
            C->LeaveHostDockSite();
            C->SetParent(nullptr);
          }
          TObject::Free(Sheet);
        });
        if (auto* Form = dynamic_cast<TCustomForm*>(C)) Sheet->SetCaption(FirstLineOf(Form->GetCaption()));
        // Set before the inherited handling, because DoAddDockClient reads it to choose the
        // control's parent.
        FNewDockSheet = Sheet;
        Sheet->SetPageControl(this);
        TkcCustomTabControl::Dispatch(Message);
        Fail.Dismiss();
        FNewDockSheet = nullptr;
        // The tab's visibility comes first, as SetActivePage picks the tab index from it.
        Sheet->SetTabVisible(C->GetVisible());
        if (C->GetVisible()) SetActivePage(Sheet);
        C->SetAlign(alClient);
        return;
      }
      case CM_DOCKNOTIFICATION: {
        auto* C = reinterpret_cast<TControl*>(Message.WParam);
        const auto* Rec = reinterpret_cast<const TDockNotifyRec*>(Message.LParam);
        if (TkcTabSheet* Sheet = GetDockSheet(C)) {
          if (Rec->ClientMsg == CM_TEXTCHANGED)
            Sheet->SetCaption(FirstLineOf(C->GetText()));
          else if (Rec->ClientMsg == CM_VISIBLECHANGED)
            Sheet->SetTabVisible(Rec->MsgWParam != 0);
        }
        break;
      }
      case CM_UNDOCKCLIENT: {
        auto* C = reinterpret_cast<TControl*>(Message.LParam);
        // Noted while the control still sits on its page; DoRemoveDockClient frees that page
        // later.
        FUndockSheet = GetDockSheet(C);
        C->SetAlign(alNone);
        break;
      }
      default: break;
    }
  TkcCustomTabControl::Dispatch(Message);
}

void TkcPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TDestroyWatch Watch(this);
  TkcCustomTabControl::MouseDown(Button, Shift, X, Y);
  // The inherited handling may run handlers that free the control, so nothing else is read before
  // the check.
  if (!Watch.Alive() || Button != mbLeft || !GetDockSite() || IsDesigning()) return;
  const int32_t Index = IndexOfTabAt(X, Y);
  TControl* C = Index >= 0 && Index < GetPageCount() ? GetDockedControl(FPages[static_cast<size_t>(Index)]) : nullptr;
  if (!C) return;
  // A press on its tab drags the docked control; a double click floats it.
  if (Shift.Contains(ssDouble))
    C->ManualDock(nullptr);
  else
    C->BeginDrag(false, -1);
}
