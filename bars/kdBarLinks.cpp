// Item links and their collections.
#include "bars/kdBarLinks.h"

#include <algorithm>
#include <vector>

#include "bars/kdBarItems.h"
#include "bars/kdBarMDI.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuOwner.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Scopes.h"
#include "platform/Keyboard.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

// Keeps the entries of toolbars and menus, each linking to an item with overrides of its own, and
// works out which of them show. Changes of item, visibility or usage lead to RefreshLists, which
// derives the available, visible and shown lists, each a subset of the one before, with their
// index maps and group flags. Index lookups, selection and key searches read those lists, so they
// must be refreshed before an index is asked for. The recent order and use counts decide what a
// limited menu or bar shows. Views belong to links and are made only while the collection has a
// bar control.
KLV_CLASS_IMPL(TkdBarItemLink)
KLV_CLASS_IMPL(TkdBarItemLinks)

namespace {

int32_t IndexIn(const std::vector<TkdBarItemLink*>& L, const TkdBarItemLink* Link) {
  auto It = std::find(L.begin(), L.end(), Link);
  return It == L.end() ? -1 : static_cast<int32_t>(It - L.begin());
}

// Answers null outside the list, so a caller may step past either end without checking the size
// first.
TkdBarItemLink* At(const std::vector<TkdBarItemLink*>& L, int32_t Index) {
  return Index >= 0 && Index < static_cast<int32_t>(L.size()) ? L[static_cast<size_t>(Index)] : nullptr;
}

bool ManagerLoading(const TkdBarManager* M) { return M && M->IsLoading(); }
bool ManagerDesigning(const TkdBarManager* M) { return M && M->IsDesigning(); }

// Lets the platform fold the letter instead of ASCII arithmetic, because captions may carry
// national letters.
char LowerChar(char C) {
  char Buf[2] = {C, 0};
  CharLowerBuffA(Buf, 1);
  return Buf[0];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBarItemLink

TkdBarItemLink::TkdBarItemLink(TCollection* ACollection) : TCollectionItem(ACollection) {
  FUserGlyph = std::make_unique<TBitmap>();
  TkdBarItemLinks* Links = GetLinks();
  TkdBarManager* M = GetBarManager();
  UseCount = M ? M->CalcInitialUseCount() : 0;
  // A new link starts as the least recently used one. The derived lists do not know it yet; it
  // enters them at a refresh once it has an item.
  if (Links) Links->FRecentOrder.push_back(this);
  if (M && !M->IsLoading() && M->OnItemLinkAdd) M->OnItemLinkAdd(M, this);
}

TkdBarItemLink::~TkdBarItemLink() {
  TkdBarManager* M = GetBarManager();
  if (M && !M->IsDestroying() && M->OnItemLinkDelete) M->OnItemLinkDelete(M, this);
  // A command dragged away keeps its group's separator where it was: the next visible
  // link takes it over (or, when the command was first, gives up one it no longer needs).
  TkdBarItemLink* TakesGroup = nullptr;
  if (TkdBarItemLinks* L = GetLinks(); L && M && M->GetDraggedLink() == this) {
    const int32_t V = L->VisibleIndexOf(this);
    TkdBarItemLink* Next = V >= 0 && V + 1 < L->GetVisibleItemCount() ? L->GetVisibleItem(V + 1) : nullptr;
    // Two cases: the dragged link began a group and the next one does not, so the next one gains
    // the flag; or the dragged link was first and the next one has a flag, which it loses on
    // becoming first.
    if (Next && ((FBeginGroup && !Next->FBeginGroup) || (V == 0 && Next->FBeginGroup))) TakesGroup = Next;
  }
  DestroyControl();
  if (FItem) FItem->RemoveLink(this);
  FItem = nullptr;
  TkdBarItemLinks* Links = GetLinks();
  if (!Links) return;
  // Must come before the separator is handed over: SetBeginGroup walks the available list, which
  // would otherwise still hold this half-destroyed link.
  Links->RemoveFromRecent(this);
  // In both cases that choose a successor its flag has the wrong value, so flipping it is enough.
  if (TakesGroup) TakesGroup->SetBeginGroup(!TakesGroup->FBeginGroup);
  if (TCustomkdBarControl* W = Links->GetBarControl(); W && !W->ComponentState().Contains(csDestroying)) W->Rebuild();
  if (Links->OnChange) Links->OnChange(Links);
}

// Null when the link is in no collection or in one of another kind, which is why the callers check
// the result.
TkdBarItemLinks* TkdBarItemLink::GetLinks() const { return dynamic_cast<TkdBarItemLinks*>(GetCollection()); }

TkdBarManager* TkdBarItemLink::GetBarManager() const {
  TkdBarItemLinks* L = GetLinks();
  return L ? L->GetBarManager() : nullptr;
}

TCustomkdBarControl* TkdBarItemLink::GetBarControl() const {
  TkdBarItemLinks* L = GetLinks();
  return L ? L->GetBarControl() : nullptr;
}

// ---- Properties

bool TkdBarItemLink::GetBeginGroup() const {
  const TkdBarItemLinks* L = GetLinks();
  const int32_t Shown = L ? L->ShownIndexOf(this) : -1;
  // A link that is not shown answers its own flag. A shown one answers the computed value, which
  // can differ: true on behalf of a hidden link before it, or false because it is the first shown.
  if (Shown < 0) return FBeginGroup;
  return L->FShownGroup[static_cast<size_t>(Shown)] != 0;
}

void TkdBarItemLink::SetBeginGroup(bool Value) {
  if (FBeginGroup == Value) return;
  FBeginGroup = Value;
  // The effective flags are recomputed before the view is told, so a view that asks GetBeginGroup
  // gets the new answer.
  if (TkdBarItemLinks* L = GetLinks()) L->RefreshGroups();
  if (FControl) FControl->BeginGroupChanged();
  Changed();
}

// Assigning null destroys the link, so a caller must not touch it afterwards. An item that would
// lead back to this collection throws and leaves the link without any item, not with its former
// one.
void TkdBarItemLink::SetItem(TkdBarItem* Value) {
  if (FItem == Value) return;
  TkdBarItemLinks* Links = GetLinks();
  if (Value && Links) {
    // A sub-item may not show itself, nor an item whose menus lead back here.
    if (Links->GetLinksOwner() == Value || ItemOpensLinks(Value, Links)) {
      if (FItem) FItem->RemoveLink(this);
      DestroyControl();
      FItem = nullptr;
      if (Links) Links->RefreshLists();
      throw EkdBarManagerError(GetResourceText(SkdRecursiveSubItems));
    }
  }
  DestroyControl();
  if (FItem) FItem->RemoveLink(this);
  FItem = Value;
  if (!FItem) {
    // The item is already released and null here, so the destructor does not remove the link from
    // it a second time. No member may be used after this call.
    TObject::Free(this);
    return;
  }
  FItem->AddLink(this);
  if (!Links) return;
  // Comes before the view is created because the shown index is read from the lists. Inside an
  // update batch the lists are empty, the index is -1 and no view is made here.
  Links->RefreshLists();
  if (dynamic_cast<TComponent*>(Links->GetLinksOwner()) && !ManagerLoading(GetBarManager())) ResetUsage();
  if (TCustomkdBarControl* W = Links->GetBarControl()) {
    if (GetShownIndex() >= 0) CreateControl();
    W->Rebuild();
  }
  Changed();
}

void TkdBarItemLink::SetMostRecentlyUsed(bool Value) {
  if (FMostRecentlyUsed == Value) return;
  FMostRecentlyUsed = Value;
  // Reads the flag just stored, so the assignment has to come first.
  ResetUsage();
  if (TCustomkdBarControl* W = GetBarControl()) W->Rebuild();
}

void TkdBarItemLink::SetUserCaption(const std::string& Value) {
  // The same text is a no-op only when the override is already on. Setting an empty caption on a
  // link without an override must still turn it on, or the item's caption would go on showing.
  if (FUserCaption == Value && FUserDefine.Contains(udCaption)) return;
  FUserCaption = Value;
  FUserDefine.Include(udCaption);
  if (FControl) FControl->CaptionChanged();
  Changed();
}

void TkdBarItemLink::SetUserGlyph(TBitmap* Value) {
  FUserGlyph->Assign(Value);
  FUserDefine.Include(udGlyph);
  if (FControl) FControl->GlyphChanged();
  Changed();
}

void TkdBarItemLink::SetUserPaintStyle(TkdBarPaintStyle Value) {
  // Compares with the effective style, so choosing the style the item already has records no
  // override and the link keeps following the item.
  if (GetPaintStyle() == Value) return;
  FUserPaintStyle = Value;
  FUserDefine.Include(udPaintStyle);
  if (auto* B = dynamic_cast<TkdBarButtonControl*>(FControl)) B->PaintStyleChanged();
  Changed();
}

void TkdBarItemLink::SetUserWidth(int32_t Value) {
  // The minimum is applied before the comparison, so a width that is too small and ends up equal
  // to the current one changes nothing.
  Value = MinItemWidth(Value);
  if (GetWidth() == Value) return;
  FUserWidth = Value;
  FUserDefine.Include(udWidth);
  if (FControl) FControl->WidthChanged();
  Changed();
}

// Switching an override off also resets its stored value, so switching it on again later does not
// bring the old one back.
void TkdBarItemLink::SetUserDefine(TkdBarUserDefines Value) {
  if (FUserDefine == Value) return;
  if (!Value.Contains(udCaption)) FUserCaption.clear();
  if (!Value.Contains(udGlyph)) FUserGlyph->Assign(nullptr);
  if (!Value.Contains(udPaintStyle)) FUserPaintStyle = psStandard;
  if (!Value.Contains(udWidth)) FUserWidth = 0;
  FUserDefine = Value;
  if (FControl) {
    FControl->CaptionChanged();
    FControl->GlyphChanged();
  }
  Changed();
}

void TkdBarItemLink::SetVisible(bool Value) {
  TkdBarItemLinks* Links = GetLinks();
  TkdBarManager* M = GetBarManager();
  // While loading or assigning the value is only noted; ApplyLoadedState and the collection's
  // Assign replay it once the lists can be built.
  if (ManagerLoading(M) || (Links && Links->IsAssigning())) {
    FLoadedVisible = Value;
    return;
  }
  FLoadedVisible = Value;
  if (FVisible == Value) return;
  FVisible = Value;
  // Refreshed before the shown index is read below. When designing, visibility plays no part in
  // the lists, so the refresh is left out.
  if (Links && !ManagerDesigning(M)) Links->RefreshLists();
  TCustomkdBarControl* W = GetBarControl();
  if (Value) {
    // Moves the link to the front of the recent order without counting a use, so that a limited
    // bar has room for it. FVisible must already be set, because MarkUsed ignores hidden links.
    MarkUsed(false);
    if (W) {
      if (GetShownIndex() >= 0) CreateControl();
      W->Rebuild();
    }
  } else {
    SendToBack();
    if (W) W->Rebuild();
    DestroyControl();
  }
  Changed();
}

// ---- Effective values

std::string TkdBarItemLink::GetCaption() const {
  // A link without an item falls back to its own caption even when the override is off.
  return FUserDefine.Contains(udCaption) || !FItem ? FUserCaption : FItem->GetCaption();
}

TBitmap* TkdBarItemLink::GetGlyph() const {
  return FUserDefine.Contains(udGlyph) || !FItem ? FUserGlyph.get() : FItem->GetGlyph();
}

TkdBarPaintStyle TkdBarItemLink::GetPaintStyle() const {
  if (FUserDefine.Contains(udPaintStyle) || !FItem) return FUserPaintStyle;
  return FItem->GetItemPaintStyle();
}

int32_t TkdBarItemLink::GetWidth() const {
  if (FUserDefine.Contains(udWidth)) return FUserWidth;
  return FItem ? FItem->GetItemWidth() : 0;
}

int32_t TkdBarItemLink::GetAvailableIndex() const {
  const TkdBarItemLinks* L = GetLinks();
  return L ? L->AvailableIndexOf(this) : -1;
}
int32_t TkdBarItemLink::GetVisibleIndex() const {
  const TkdBarItemLinks* L = GetLinks();
  return L ? L->VisibleIndexOf(this) : -1;
}
int32_t TkdBarItemLink::GetShownIndex() const {
  const TkdBarItemLinks* L = GetLinks();
  return L ? L->ShownIndexOf(this) : -1;
}

// ---- Usage

int32_t TkdBarItemLink::GetRecentIndex() const {
  const TkdBarItemLinks* L = GetLinks();
  // Outside a collection there is no order to look in, so the position noted for loading is
  // answered.
  return L ? IndexIn(L->FRecentOrder, this) : LoadedRecentIndex;
}

void TkdBarItemLink::SetRecentIndex(int32_t Value) {
  TkdBarItemLinks* L = GetLinks();
  if (!L) {
    LoadedRecentIndex = Value;
    return;
  }
  auto& R = L->FRecentOrder;
  const int32_t Cur = IndexIn(R, this);
  if (Cur < 0) return;
  // Out-of-range positions are pulled in, which lets SendToBack pass INT32_MAX: among five links
  // it becomes 4.
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(R.size()) - 1);
  // Value is the final position, counted after the removal: moving A to 2 in A B C D gives B C A
  // D.
  if (Cur != Value) {
    R.erase(R.begin() + Cur);
    R.insert(R.begin() + Value, this);
  }
  L->RefreshLists();
}

void TkdBarItemLink::BringToFront(bool Count) {
  SetRecentIndex(0);
  if (Count) ++UseCount;
}

namespace {
// A docked toolbar of an enhanced style rebuilds itself later when the links it shows
// change through usage.
void PostRelayout(TkdBarItemLink* Link) {
  auto* W = dynamic_cast<TkdBarControl*>(Link->GetBarControl());
  TkdBarManager* M = Link->GetBarManager();
  // Posted rather than done at once, so the bar is rebuilt after the current handler has returned
  // and not underneath the view that started it. Menus fail the cast above and are left alone.
  if (W && M && EffectiveBarStyle(M) != bmsStandard && W->HandleAllocated())
    PostMessage(W->GetHandle(), WM_KDBAR_RELAYOUT, 0, 0);
}
}  // namespace

void TkdBarItemLink::SendToBack() {
  // Read before the move, since SetRecentIndex refreshes the lists and may already have dropped
  // the link from the shown ones.
  const bool WasShown = GetShownIndex() >= 0;
  SetRecentIndex(INT32_MAX);
  if (WasShown) PostRelayout(this);
}

void TkdBarItemLink::CopyUsage(const TkdBarItemLink* Source) {
  if (!Source) return;
  UseCount = Source->UseCount;
  SetRecentIndex(Source->GetRecentIndex());
}

void TkdBarItemLink::ResetUsage() {
  TkdBarManager* M = GetBarManager();
  if (FMostRecentlyUsed) {
    UseCount = M ? M->CalcInitialUseCount() : 0;
    // False keeps the count at the initial value just set; only the position changes.
    MarkUsed(false);
  } else {
    UseCount = 0;
    SendToBack();
  }
}

void TkdBarItemLink::MarkUsed(bool Count) {
  // An item that is unavailable or a hidden link gains no usage, and the use is not passed up to
  // the opener either.
  if (!FItem || !FItem->IsAvailable() || !FVisible) return;
  const bool WasShown = GetShownIndex() >= 0;
  BringToFront(Count);
  if (!WasShown) {
    auto* W = dynamic_cast<TkdBarControl*>(GetBarControl());
    if (W && W->GetDockingStyle() != dsNone) PostRelayout(this);
  }
  // The use goes up to the sub-item or drop-down button that opened this collection: of
  // that item, the link whose view is open. A cycle of menus stops at the second visit.
  static thread_local std::vector<const TkdBarItemLinks*> Marking;
  TkdBarItemLinks* Links = GetLinks();
  auto* Owner = Links ? dynamic_cast<TkdBarMenuOwner*>(Links->GetLinksOwner()) : nullptr;
  TkdBarItem* Opener = Owner ? Owner->MenuOpenerItem() : nullptr;
  if (!Opener || std::find(Marking.begin(), Marking.end(), Links) != Marking.end()) return;
  Marking.push_back(Links);
  // Takes the entry off again on every way out, exceptions included; a leftover one would make
  // later uses of this collection stop here.
  struct TPop {
    ~TPop() { Marking.pop_back(); }
  } Pop;
  for (int32_t I = 0; I < Opener->GetLinkCount(); ++I) {
    TkdBarItemLink* L = Opener->GetLink(I);
    // The opening item can have links in several places. The one with an active view is taken as
    // the one that opened this menu, and its own MarkUsed carries the use a level further up.
    if (L->GetControl() && L->GetControl()->IsActive()) {
      L->GetOriginalLink()->MarkUsed(Count);
      break;
    }
  }
}

// ---- Views

void TkdBarItemLink::CreateControl() {
  // Calling it again is harmless. The link stays without a view when it has no item, the
  // collection has no window or the item's kind has no view class.
  if (FControl || !FItem) return;
  TCustomkdBarControl* W = GetBarControl();
  if (!W) return;
  const TkdBarItemControlClassOps* Ops = ItemControlClassOps(ItemKindViewClass(FItem->ClassType()));
  if (!Ops) return;
  FControl = Ops->CreateView(W, this);
}

void TkdBarItemLink::DestroyControl() {
  if (!FControl) return;
  TkdBarItemControl* V = FControl;
  // Cleared before the window is told, so a call back into DestroyControl finds nothing and the
  // view is not deleted twice.
  FControl = nullptr;
  // The parent may already be gone, so it is checked before use. A live one must drop the view
  // from its selection before the view is deleted.
  if (TCustomkdBarControl* W = V->Parent(); IsLiveBarControl(W) && W->GetSelectedControl() == V)
    W->SetSelectedControl(nullptr);
  delete V;
}

void TkdBarItemLink::UpdateAction() {
  if (FItem && FItem->FActionLink) FItem->FActionLink->Update();
}

// ---- Keys

char TkdBarItemLink::AccelOf(std::string_view Caption, bool* UpperCase) {
  char Accel = 0;
  // The last marker wins: "&Save &As" gives 'a'. A doubled ampersand is skipped as a pair, so
  // "R&&D" has no accelerator, and a lone one at the end is ignored.
  for (size_t I = 0; I + 1 < Caption.size(); ++I) {
    if (Caption[I] != '&') continue;
    if (Caption[I + 1] == '&') {
      ++I;  // a literal ampersand
      continue;
    }
    Accel = Caption[I + 1];
  }
  // Reports whether the caption's letter was a capital, which the folded result no longer tells:
  // "&File" returns 'f' and sets this to true.
  if (UpperCase) *UpperCase = Accel && LowerChar(Accel) != Accel;
  return Accel ? LowerChar(Accel) : 0;
}

namespace {

// Whether the key (with Shift and Ctrl) types the link's accelerator in the layout.
bool IsAccelIn(const TkdBarItemLink* Link, uint16_t Key, TShiftState Shift, HKL Layout) {
  bool Upper = false;
  const char A = TkdBarItemLink::AccelOf(Link->GetCaption(), &Upper);
  if (!A) return false;
  TShiftState S;
  if (Shift.Contains(ssShift)) S.Include(ssShift);
  if (Shift.Contains(ssCtrl)) S.Include(ssCtrl);
  // A digit accelerator matches its key directly, so it also works in layouts where typing a digit
  // takes Shift.
  if (A >= '0' && A <= '9' && S.Empty() && Key == static_cast<uint16_t>(A)) return true;
  // The low byte of the result is the key code, bits 0x100 and 0x200 are Shift and Ctrl, and -1
  // means the layout cannot type the character.
  const SHORT Scan = VkKeyScanEx(A, Layout);
  if (Scan == -1) return false;
  if (Key != static_cast<uint16_t>(Scan & 0xFF)) return false;
  TShiftState Need;
  if (Scan & 0x100) Need.Include(ssShift);
  if (Scan & 0x200) Need.Include(ssCtrl);
  // A capital in the caption makes Shift irrelevant: "&File" matches F with or without it, while
  // "&file" matches only without.
  if (Upper) {
    S.Exclude(ssShift);
    Need.Exclude(ssShift);
  }
  return S == Need;
}

// The layouts a key is read in for a menu's letter: the active one first, then those the
// user has, then the two whose tables are built in.
std::vector<HKL> AccelLayouts() {
  std::vector<HKL> L{GetKeyboardLayout(0)};
  std::vector<HKL> Loaded(static_cast<size_t>(std::max(GetKeyboardLayoutList(0, nullptr), 0)));
  // The list is resized to what the second call delivers, which may be fewer than the first call
  // announced.
  Loaded.resize(static_cast<size_t>(GetKeyboardLayoutList(static_cast<int>(Loaded.size()), Loaded.data())));
  for (HKL H : Loaded) L.push_back(H);
  L.push_back(klv::platform::LayoutHandle(klv::platform::kLayoutUS));
  L.push_back(klv::platform::LayoutHandle(klv::platform::kLayoutRussian));
  std::vector<HKL> Unique;
  // Drops repeats but keeps the first occurrence, so the active layout is still tried first.
  for (HKL H : L)
    if (std::find(Unique.begin(), Unique.end(), H) == Unique.end()) Unique.push_back(H);
  return Unique;
}

}  // namespace

// A menu's letter works on its key whichever layout is on: Alt+A and Alt+Ф both open
// "&Файл", as they do in a menu bar of the system.
bool TkdBarItemLink::IsAccel(uint16_t Key, TShiftState Shift) const {
  for (HKL Layout : AccelLayouts())
    if (IsAccelIn(this, Key, Shift, Layout)) return true;
  return false;
}

void TkdBarItemLink::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TkdBarItemLink*>(Source);
  if (!Src) {
    TCollectionItem::Assign(Source);
    return;
  }
  Data = Src->Data;
  FUserCaption = Src->FUserCaption;
  FUserGlyph->Assign(Src->FUserGlyph.get());
  FUserPaintStyle = Src->FUserPaintStyle;
  FUserWidth = Src->FUserWidth;
  TkdBarItem* Item = Src->FItem;
  TkdBarManager* M = GetBarManager();
  const TComponent* Owner = dynamic_cast<const TComponent*>(GetLinks() ? GetLinks()->GetLinksOwner() : nullptr);
  const bool ByName =
      Item && M &&
      (M->ComponentState().Contains(csUpdating) || (Owner && Owner->ComponentState().Contains(csUpdating)));
  // During such an update the source's item may belong to a different manager, so the link takes
  // the item of the same name from its own.
  if (ByName) Item = M->ItemByName(Item->GetName());
  // A missing item is skipped, since SetItem(nullptr) would destroy the link in the middle of the
  // copy.
  if (Item) SetItem(Item);
  FUserDefine = Src->FUserDefine;
  // Takes the effective flag of the source, so a separator it shows on behalf of a hidden
  // neighbour is copied as well.
  FBeginGroup = Src->GetBeginGroup();
  if (TkdBarItemLinks* L = GetLinks()) L->RefreshGroups();
  SetVisible(Src->FVisible);
}

void TkdBarItemLink::Changed() {
  TkdBarManager* M = GetBarManager();
  if (!M) return;
  if (M->IsDesigning()) M->DesignerModified();
  if (!M->IsLoading() && M->OnItemLinkChange) M->OnItemLinkChange(M, this);
}

// ---------------------------------------------------------------------------------------
// TkdBarItemLinks

TkdBarItemLinks::TkdBarItemLinks(TkdBarManager* ABarManager, TObject* AOwner)
    : TCollection(TkdBarItemLink::StaticClass()), FBarManager(ABarManager), FOwner(AOwner) {
  FListsReady = true;
}

TkdBarItemLinks::~TkdBarItemLinks() {
  DestroyBarControl();
  // Makes RefreshLists do nothing from here on, so the lists are not rebuilt for each link that
  // leaves.
  FListsReady = false;
  // The links go while the lists still exist: each leaves the recent order.
  BeginUpdate();
  while (GetCount() > 0) TObject::Free(TCollection::GetItem(GetCount() - 1));
}

// The window can go before the collection does, so the stored pointer is handed out only after the
// liveness check.
TCustomkdBarControl* TkdBarItemLinks::GetBarControl() const {
  return IsLiveBarControl(FBarControl) ? FBarControl : nullptr;
}

TkdBar* TkdBarItemLinks::GetOwnerBar() const { return dynamic_cast<TkdBar*>(FOwner); }

TPersistent* TkdBarItemLinks::GetOwner() const {
  if (auto* P = dynamic_cast<TPersistent*>(FOwner)) return P;
  return FBarManager;
}

TkdBarItemLink* TkdBarItemLinks::Add() { return static_cast<TkdBarItemLink*>(TCollection::Add()); }

TkdBarItemLink* TkdBarItemLinks::GetItem(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? static_cast<TkdBarItemLink*>(TCollection::GetItem(Index)) : nullptr;
}

// A link of another collection answers -1 instead of its index there.
int32_t TkdBarItemLinks::IndexOf(const TkdBarItemLink* Link) const {
  return Link && Link->GetCollection() == this ? Link->GetIndex() : -1;
}

TkdBarItemLink* TkdBarItemLinks::GetAvailableItem(int32_t Index) const { return At(FAvailable, Index); }
TkdBarItemLink* TkdBarItemLinks::GetVisibleItem(int32_t Index) const { return At(FVisibleItems, Index); }
TkdBarItemLink* TkdBarItemLinks::GetShownItem(int32_t Index) const { return At(FShown, Index); }
TkdBarItemLink* TkdBarItemLinks::GetRecentItem(int32_t Index) const { return At(FRecentOrder, Index); }
namespace {
int32_t Find(const std::unordered_map<const TkdBarItemLink*, int32_t>& Index, const TkdBarItemLink* Link) {
  auto It = Index.find(Link);
  return It == Index.end() ? -1 : It->second;
}
void Fill(std::unordered_map<const TkdBarItemLink*, int32_t>& Index, const std::vector<TkdBarItemLink*>& List) {
  Index.clear();
  for (size_t I = 0; I < List.size(); ++I) Index[List[I]] = static_cast<int32_t>(I);
}
}  // namespace

int32_t TkdBarItemLinks::AvailableIndexOf(const TkdBarItemLink* Link) const { return Find(FAvailableIndex, Link); }
int32_t TkdBarItemLinks::VisibleIndexOf(const TkdBarItemLink* Link) const { return Find(FVisibleIndex, Link); }
int32_t TkdBarItemLinks::ShownIndexOf(const TkdBarItemLink* Link) const { return Find(FShownIndex, Link); }

// For use after the lists were edited in place. The group flags come last because they are found
// through the shown index.
void TkdBarItemLinks::Reindex() {
  Fill(FAvailableIndex, FAvailable);
  Fill(FVisibleIndex, FVisibleItems);
  Fill(FShownIndex, FShown);
  RefreshGroups();
}

void TkdBarItemLinks::RefreshGroups() {
  // One pass over the available links: a shown link begins a group when it or any
  // available link hidden since the previous shown one carries the flag, so a separator
  // survives when the links around it are hidden by usage. The first shown link never does.
  FShownGroup.assign(FShown.size(), 0);
  bool Pending = false;
  bool First = true;
  for (const TkdBarItemLink* L : FAvailable) {
    // With A shown, B hidden but flagged and C shown, B leaves Pending set and C gets the
    // separator. A flag on the first shown link is used up there and does not move on to the
    // second.
    Pending = Pending || L->FBeginGroup;
    const int32_t S = Find(FShownIndex, L);
    if (S < 0) continue;
    FShownGroup[static_cast<size_t>(S)] = !First && Pending;
    First = false;
    Pending = false;
  }
}

// Erases the link from each list holding its pointer. The shown list is not refilled from the
// recent order here; that takes a RefreshLists.
void TkdBarItemLinks::RemoveFromRecent(TkdBarItemLink* Link) {
  for (auto* L : {&FRecentOrder, &FAvailable, &FVisibleItems, &FShown}) {
    auto It = std::find(L->begin(), L->end(), Link);
    if (It != L->end()) L->erase(It);
  }
  Reindex();
}

void TkdBarItemLinks::RefreshLists() {
  if (!FListsReady) return;
  if (UpdateCount() > 0) {
    // Many changes in a row (a stored layout read) make the lists once, at the end; until
    // then they are empty, so nothing reads a link that went meanwhile.
    if (!FListsDeferred) {
      FAvailable.clear();
      FVisibleItems.clear();
      FShown.clear();
      FAvailableIndex.clear();
      FVisibleIndex.clear();
      FShownIndex.clear();
      FShownGroup.clear();
      FListsDeferred = true;
    }
    return;
  }
  FListsDeferred = false;
  const bool Design = ManagerDesigning(FBarManager);
  FAvailable.clear();
  FVisibleItems.clear();
  FShown.clear();
  for (int32_t I = 0; I < GetCount(); ++I) {
    TkdBarItemLink* L = GetItem(I);
    // A link without an item is in none of the three lists.
    if (!L->FItem) continue;
    // When designing, each link with an item counts as available and visible, so hidden ones can
    // still be reached.
    if (Design) {
      FAvailable.push_back(L);
      FVisibleItems.push_back(L);
      continue;
    }
    if (!L->FItem->IsAvailable()) continue;
    FAvailable.push_back(L);
    if (L->FVisible) FVisibleItems.push_back(L);
  }
  // Filled ahead of the other maps because the selection by recent use looks links up in it.
  Fill(FVisibleIndex, FVisibleItems);
  // A negative count means no limit.
  if (Design || FRecentItemCount < 0) {
    FShown = FVisibleItems;
  } else {
    // The first N visible links of the recent order, back in collection order.
    std::vector<char> Take(FVisibleItems.size(), 0);
    int32_t Taken = 0;
    for (TkdBarItemLink* L : FRecentOrder) {
      if (Taken >= FRecentItemCount) break;
      const int32_t V = Find(FVisibleIndex, L);
      // Hidden links do not use up the count. With A B C D visible, the recent order D B A C and a
      // count of 2, D and B are taken and shown as B D.
      if (V < 0) continue;
      Take[static_cast<size_t>(V)] = 1;
      ++Taken;
    }
    for (size_t I = 0; I < FVisibleItems.size(); ++I)
      if (Take[I]) FShown.push_back(FVisibleItems[I]);
  }
  Fill(FAvailableIndex, FAvailable);
  Fill(FShownIndex, FShown);
  RefreshGroups();
}

void TkdBarItemLinks::SetUseRecentItems(bool Value) {
  if (FUseRecentItems == Value) return;
  FUseRecentItems = Value;
  RefreshLists();
}

bool TkdBarItemLinks::UsesRecentItems() const {
  if (!FBarManager || !HasEnhancedLook(FBarManager)) return false;
  // A sub-menu asks the collection it was opened from once sub-menus exist.
  return FUseRecentItems;
}

// Finds how many of the most recent links to show, or -1 for no limit. Positions in the recent
// order stand for visible links here, which holds when those come first, as CompactRecentOrder
// arranges.
int32_t TkdBarItemLinks::CalcRecentItemCount() const {
  if (!UsesRecentItems() || !FBarManager) return -1;
  const int32_t VisibleCount = GetVisibleItemCount();
  if (VisibleCount == 0) return -1;
  int32_t Min = INT32_MAX, Max = INT32_MIN;
  for (const TkdBarItemLink* L : FVisibleItems) {
    Min = std::min(Min, L->UseCount);
    Max = std::max(Max, L->UseCount);
  }
  // The bar to reach lies between the lowest and highest use count: with counts from 1 to 11 and
  // 80 percent it is 1 + 10 * 20 / 100 = 3.
  const int32_t Threshold = Min + MulDiv(Max - Min, 100 - FBarManager->GetMostRecentItemsPercents(), 100);
  int32_t Answer = 0;
  // Searches from the back for the last link that reaches the threshold and keeps everything
  // before it, less used ones included: recent counts 11, 1, 5, 1 with a threshold of 3 give 3.
  for (int32_t P = std::min<int32_t>(VisibleCount, GetRecentCount()) - 1; P >= 0; --P) {
    if (FRecentOrder[static_cast<size_t>(P)]->UseCount >= Threshold) {
      Answer = P + 1;
      break;
    }
  }
  return Answer == VisibleCount ? -1 : Answer;
}

void TkdBarItemLinks::SetRecentItemCount(int32_t Value) {
  // Holds a single earlier value, so two calls in a row lose the one before them for
  // RestoreRecentItemCount.
  FPrevRecentItemCount = FRecentItemCount;
  FRecentItemCount = UsesRecentItems() ? Value : -1;
  RefreshLists();
}

void TkdBarItemLinks::RestoreRecentItemCount() {
  FRecentItemCount = FPrevRecentItemCount;
  RefreshLists();
}

void TkdBarItemLinks::ApplyLoadedState(bool ApplyVisibility) {
  // Backwards, because resetting a most recently used link that can show moves it to the front: A,
  // B and C end up in that order.
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (TkdBarItemLink* L = GetItem(I); L && L->FItem) L->ResetUsage();
  // Comes before the stored positions are applied, since making a link visible moves it to the
  // front and would disturb them.
  if (ApplyVisibility)
    for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->SetVisible(GetItem(I)->FLoadedVisible);
  // Positions are filled from the front up, so a later insertion does not shift a link already
  // placed.
  for (int32_t Pos = 0; Pos < GetCount(); ++Pos) {
    for (int32_t I = 0; I < GetCount(); ++I) {
      TkdBarItemLink* L = GetItem(I);
      if (L->LoadedRecentIndex != Pos) continue;
      L->UseCount = L->LoadedUseCount;
      L->SetRecentIndex(Pos);
      L->LoadedRecentIndex = -1;
      L->LoadedUseCount = 0;
    }
  }
  RefreshLists();
}

void TkdBarItemLinks::CompactRecentOrder() {
  // Brings the visible links to the front and keeps the relative order within both halves.
  std::stable_partition(FRecentOrder.begin(), FRecentOrder.end(),
                        [this](const TkdBarItemLink* L) { return VisibleIndexOf(L) >= 0; });
  RefreshLists();
}

void TkdBarItemLinks::AssignUsage(const TkdBarItemLinks* Source) {
  if (!Source) return;
  // Links are paired by position, not by item, so both collections should have the same layout;
  // surplus links on either side are passed over.
  for (int32_t I = 0; I < GetCount() && I < Source->GetCount(); ++I) {
    TkdBarItemLink* L = GetItem(I);
    const TkdBarItemLink* S = Source->GetItem(I);
    L->FMostRecentlyUsed = S->FMostRecentlyUsed;
    L->LoadedRecentIndex = S->GetRecentIndex();
    L->LoadedUseCount = S->UseCount;
  }
  ApplyLoadedState(false);
  CompactRecentOrder();
}

void TkdBarItemLinks::UpdateActions() {
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->UpdateAction();
}

bool TkdBarItemLinks::IsShortCut(TkdShortCut ShortCut) {
  // Zero stands for no shortcut and would otherwise match the first clickable item that has none.
  if (ShortCut == 0) return false;
  // Menus that lead back to a collection being searched are not searched again.
  static thread_local std::vector<const TkdBarItemLinks*> Searching;
  if (std::find(Searching.begin(), Searching.end(), this) != Searching.end()) return false;
  Searching.push_back(this);
  struct TPop {
    ~TPop() { Searching.pop_back(); }
  } Pop;
  UpdateActions();
  // Walks a copy, because updating actions in child menus or running a click can rebuild the
  // available list.
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FAvailable)) {
    TkdBarItem* Item = L->GetItem();
    // A disabled item is passed over together with the menu it opens.
    if (!Item || !Item->GetEnabled()) continue;
    // Sub-items and drop-down buttons search the menus they open.
    if (TkdBarItemLinks* Child = Item->GetChildLinks()) {
      if (Child->IsShortCut(ShortCut)) return true;
      if (!Item->CanClick()) continue;
    }
    if (!Item->CanClick()) continue;
    if (Item->GetShortCut() == ShortCut) {
      Item->DirectClick();
      return true;
    }
  }
  return false;
}

std::vector<TkdBarItemLink*> TkdBarItemLinks::SelectableLinks() const {
  std::vector<TkdBarItemLink*> R;
  auto* W = dynamic_cast<TkdBarControl*>(GetBarControl());
  RECT Client{0, 0, 0, 0};
  if (W && W->HandleAllocated()) GetClientRect(W->GetHandle(), &Client);
  for (TkdBarItemLink* L : FShown) {
    if (W) {
      const RECT& Rc = L->ItemRect;
      const bool Inside = Rc.right > Rc.left && Rc.bottom > Rc.top && Rc.left >= Client.left && Rc.top >= Client.top &&
                          Rc.right <= Client.right && Rc.bottom <= Client.bottom;
      // Stops at the first link not wholly inside the client area, so those after it do not count
      // either. Without a window handle the client rectangle is empty and a toolbar yields no
      // links.
      if (!Inside) break;
    }
    if (L->GetControl() && L->GetControl()->CanSelect()) R.push_back(L);
  }
  return R;
}

TkdBarItemLink* TkdBarItemLinks::GetFirstSelectable() const {
  const auto L = SelectableLinks();
  return L.empty() ? nullptr : L.front();
}

TkdBarItemLink* TkdBarItemLinks::GetLastSelectable() const {
  const auto L = SelectableLinks();
  return L.empty() ? nullptr : L.back();
}

TkdBarItemLink* TkdBarItemLinks::GetNextSelectable(TkdBarItemLink* From) const {
  const auto L = SelectableLinks();
  if (L.empty()) return nullptr;
  const int32_t I = IndexIn(L, From);
  // A link that is not in the list has index -1, so the search starts at the first; after the last
  // it wraps to the first.
  return L[static_cast<size_t>((I + 1) % static_cast<int32_t>(L.size()))];
}

TkdBarItemLink* TkdBarItemLinks::GetPrevSelectable(TkdBarItemLink* From) const {
  const auto L = SelectableLinks();
  if (L.empty()) return nullptr;
  const int32_t N = static_cast<int32_t>(L.size());
  const int32_t I = IndexIn(L, From);
  // N is added before the modulo because a negative remainder would be no valid index: from 0
  // among three it gives 2. A link that is not in the list leads to the last.
  return L[static_cast<size_t>(I < 0 ? N - 1 : (I - 1 + N) % N)];
}

TkdBarItemLink* TkdBarItemLinks::FindAccel(uint16_t Key, TShiftState Shift, TkdBarItemLink* Start) {
  Shift.Exclude(ssAlt);
  std::vector<TkdBarItemLink*> Cycle;
  if (GetOwnerBar()) {
    TCustomkdBarControl* W = GetBarControl();
    if (!W || !W->HandleAllocated() || !IsWindowVisible(W->GetHandle())) return nullptr;
    Cycle = SelectableLinks();
  } else {
    // A menu searches its visible links, so those held back by usage still answer to their
    // letters.
    Cycle = FVisibleItems;
  }
  if (Cycle.empty()) return nullptr;
  const int32_t N = static_cast<int32_t>(Cycle.size());
  const int32_t S = IndexIn(Cycle, Start);
  // A letter of the active layout first; only when no link has it, the key's letter in
  // another layout (so the search from any start finds the same set of links).
  for (const bool ActiveOnly : {true, false}) {
    for (int32_t Step = 1; Step <= N; ++Step) {
      // Begins after Start and tries Start last, so repeating a letter moves through the links
      // that share it: with three links and Start at 1 the order is 2, 0, 1.
      TkdBarItemLink* L = Cycle[static_cast<size_t>(((S < 0 ? -1 : S) + Step) % N)];
      if (!L->GetItem() || !L->GetItem()->CanAccelerate(L)) continue;
      if (ActiveOnly ? IsAccelIn(L, Key, Shift, GetKeyboardLayout(0)) : L->IsAccel(Key, Shift)) return L;
    }
  }
  return nullptr;
}

TCustomkdBarControl* TkdBarItemLinks::CreateBarControl() {
  // Returns a window that is still alive, so repeated calls do not make a second one.
  if (TCustomkdBarControl* W = GetBarControl()) return W;
  if (TkdBar* Bar = GetOwnerBar()) {
    auto* W = new TkdBarControl(nullptr);
    W->SetBar(Bar);
    W->SetItemLinks(this);
    FBarControl = W;
  } else {
    auto* Menu = new TkdBarSubMenuControl(FBarManager);
    Menu->SetItemLinks(this);
    FBarControl = Menu;
  }
  return FBarControl;
}

void TkdBarItemLinks::DestroyBarControl() {
  if (!FBarControl) return;
  TCustomkdBarControl* W = GetBarControl();
  // The views go while their window still exists, as each may have to be taken out of its
  // selection.
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->DestroyControl();
  // Cleared before the window is freed, so calls made during its destruction find no bar control.
  FBarControl = nullptr;
  if (W && !W->ComponentState().Contains(csDestroying)) TObject::Free(W);
}

namespace {
// Walks the collections reachable from Start through the menus their items open, each
// once; stops when Visit answers true.
template <class F>
bool WalkMenus(const TkdBarItemLinks* Start, F Visit) {
  // Start counts as seen from the beginning, so a menu that leads back to it ends the walk there
  // instead of looping.
  std::vector<const TkdBarItemLinks*> Seen{Start}, Todo{Start};
  while (!Todo.empty()) {
    const TkdBarItemLinks* L = Todo.back();
    Todo.pop_back();
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      const TkdBarItem* Item = L->GetItem(I)->GetItem();
      if (!Item) continue;
      if (Visit(Item)) return true;
      const TkdBarItemLinks* Child = Item->GetChildLinks();
      if (Child && std::find(Seen.begin(), Seen.end(), Child) == Seen.end()) {
        Seen.push_back(Child);
        Todo.push_back(Child);
      }
    }
  }
  return false;
}
}  // namespace

bool ItemOpensLinks(const TkdBarItem* Item, const TkdBarItemLinks* Target) {
  if (!Item || !Target) return false;
  const TkdBarItemLinks* Child = Item->GetChildLinks();
  if (!Child) return false;
  // Tested separately because the walk below looks at the items inside Child and would miss Child
  // being the target itself.
  if (Child == Target) return true;
  return WalkMenus(Child, [&](const TkdBarItem* I) { return I->GetChildLinks() == Target; });
}

bool TkdBarItemLinks::ContainsItem(const TkdBarItem* Item) const {
  return WalkMenus(this, [&](const TkdBarItem* I) { return I == Item; });
}

bool TkdBarItemLinks::CanCustomize() const { return GetOwnerBar() == nullptr; }

void TkdBarItemLinks::Update(TCollectionItem*) {
  // An owner being destroyed gets no refresh and no event, as both could reach into parts of it
  // that are already gone.
  if (auto* C = dynamic_cast<TComponent*>(FOwner); C && C->ComponentState().Contains(csDestroying)) return;
  if (CanCustomize() && FBarManager) FBarManager->DesignerModified();
  RefreshLists();
  if (OnChange) OnChange(this);
}

void TkdBarItemLinks::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TkdBarItemLinks*>(Source);
  if (!Src) {
    TCollection::Assign(Source);
    return;
  }
  // Clearing the collection below would empty the source as well.
  if (Src == this) return;
  // The maximized document's system menu is not part of any design: it stays in front.
  TSystemMenuSubItem* SystemMenu = GetCount() > 0 ? dynamic_cast<TSystemMenuSubItem*>(GetItem(0)->GetItem()) : nullptr;
  // If the source already begins with the same system menu, the copy brings it along and adding it
  // again would show it twice.
  if (SystemMenu && Src->GetCount() > 0 && Src->GetItem(0)->GetItem() == SystemMenu) SystemMenu = nullptr;
  {
    // While this is set, SetVisible only notes the wanted value on each new link.
    TScopedValue Assigning(FAssigning, true);
    TUpdateScope Batch(this);
    Clear();
    for (int32_t I = 0; I < Src->GetCount(); ++I) {
      TkdBarItemLink* L = Add();
      L->Assign(Src->GetItem(I));
    }
  }
  // Runs after both scopes have closed, when visibility takes effect again and the lists can be
  // built.
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->SetVisible(GetItem(I)->FLoadedVisible);
  if (SystemMenu) {
    TkdBarItemLink* L = Add();
    L->SetItem(SystemMenu);
    // Add appends, so the link is moved to the front once it has its item.
    L->SetIndex(0);
  }
  RefreshLists();
}
