// Items, buttons and the action link of an item.
#include "bars/kdBarItems.h"

#include <algorithm>

#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"

// Bar items hold state that any number of links can show at once, so a setter stores its value and
// then walks the item's links to tell the controls that exist. Several changes are also reported
// to the bar manager, which lists the item from construction until destruction or a change of
// manager. While the item or its manager is loading, many setters store the value without
// notifying. A bound action feeds its properties through the same setters, and a click reaches the
// manager first, then either OnClick or the action. Buttons add a pressed state, whose group rule
// is worked out by scanning the manager's items, and a drop-down menu that may not contain its own
// button.
KLV_CLASS_IMPL(TkdBarItem)
KLV_CLASS_IMPL(TkdBarButton)

namespace {

// A caption as its hint's short part shows it: the first "&" and the first "..." removed.
std::string StrippedCaption(const std::string& Caption) {
  // Only one ampersand goes, so "&Save &As..." becomes "Save &As" and the doubled one in "Fish &&
  // Chips" comes out single.
  std::string S = Caption;
  const size_t Amp = S.find('&');
  if (Amp != std::string::npos) S.erase(Amp, 1);
  const size_t Dots = S.find("...");
  if (Dots != std::string::npos) S.erase(Dots, 3);
  return S;
}

// The window showing a link is active (in menu or keyboard mode) and has the link's
// view selected.
bool IsSelectedInActiveWindow(const TkdBarItemControl* View) {
  // A null view, or one without a parent window, counts as not selected.
  const TCustomkdBarControl* W = View ? View->Parent() : nullptr;
  return W && W->IsActive() && W->GetSelectedControl() == View;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBarItem

TkdBarItem::TkdBarItem(TComponent* AOwner) : TComponent(AOwner) {
  // An item owned by a form joins that form's manager; with another owner it takes the first one
  // in the global list. There may be none, which is why FBarManager is tested before use
  // throughout.
  if (dynamic_cast<TCustomForm*>(AOwner))
    FBarManager = ManagerOfForm(AOwner);
  else
    FBarManager = BarManagerList().GetManager(0);
  // The item is registered before FGlyph exists, so nothing reached from AddItem may touch the
  // glyph.
  if (FBarManager) FBarManager->AddItem(this);
  FGlyph = std::make_unique<TBitmap>();
  // Edits made directly on the bitmap reach the views this way, which is why SetGlyph sends no
  // notification of its own.
  FGlyph->OnChange = TNotifyEvent([this](TObject*) { GlyphChanged(); });
}

// The order matters: OnDestroy still sees the item with its links, the links go while the manager
// still lists the item, and the action link and glyph are released last.
TkdBarItem::~TkdBarItem() {
  if (OnDestroy) OnDestroy(this);
  RemoveTempItem(this);
  if (FBarManager && !FBarManager->IsDestroying()) {
    const bool OnToolbar = std::any_of(FLinks.begin(), FLinks.end(), [](const TkdBarItemLink* L) {
      return L->GetLinks() && L->GetLinks()->GetOwnerBar();
    });
    // The previous lock state is kept rather than assumed false, so a lock already held by a
    // caller survives this destructor.
    const bool Old = FBarManager->GetLockUpdate();
    if (OnToolbar) FBarManager->SetLockUpdate(true);
    // The guard fires at the end of this block, after the links are gone but before RemoveItem, so
    // the bars are unlocked while the item is still registered.
    TScopeExit Restore([this, OnToolbar, Old] {
      if (OnToolbar) FBarManager->SetLockUpdate(Old);
    });
    DestroyLinks();
  } else {
    DestroyLinks();
  }
  if (FBarManager) FBarManager->RemoveItem(this);
  FActionLink.reset();
  FGlyph.reset();
}

// The old manager lets go while FBarManager still points to it, and BarManagerChanged runs once
// the new one lists the item. Null is accepted and leaves the item without a manager.
void TkdBarItem::SetBarManager(TkdBarManager* Value) {
  if (FBarManager == Value) return;
  if (FBarManager) FBarManager->RemoveItem(this);
  FBarManager = Value;
  if (FBarManager) FBarManager->AddItem(this);
  BarManagerChanged();
}

void TkdBarItem::Loaded() {
  TComponent::Loaded();
  // The action is applied once more after reading, in the mode that fills only properties still at
  // their defaults, so stored values are kept.
  if (TBasicAction* A = GetAction()) ActionChange(A, true);
}

void TkdBarItem::SetName(const std::string& NewName) {
  TComponent::SetName(NewName);
  if (FBarManager) FBarManager->ItemChanged(this);
}

// A negative category means the item has no parent, even when a manager lists it.
bool TkdBarItem::HasParent() const { return FCategory >= 0 && FBarManager; }

TComponent* TkdBarItem::GetParentComponent() const { return HasParent() ? FBarManager : nullptr; }

void TkdBarItem::SetParentComponent(TComponent* Value) {
  // Read as a manager's child, or given a manager as parent: that manager is the item's.
  if (auto* M = dynamic_cast<TkdBarManager*>(Value)) SetBarManager(M);
}

bool TkdBarItem::IsDesigning() const { return FBarManager && FBarManager->IsDesigning(); }
bool TkdBarItem::IsCustomizing() const { return FBarManager && FBarManager->IsCustomizing(); }
bool TkdBarItem::IsLoadingItem() const {
  return ComponentState().Contains(csLoading) || (FBarManager && FBarManager->IsLoading());
}

// ---- Properties

TBasicAction* TkdBarItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TkdBarItem::SetAction(TBasicAction* Value) {
  if (!Value) {
    FActionLink.reset();
    return;
  }
  if (GetAction() == Value) return;
  if (!FActionLink) FActionLink = std::make_unique<TkdBarItemActionLink>(this);
  // Bound while a description is read, only the properties still at their defaults are
  // taken from the action (the stored ones win); bound later, the action's values win.
  const bool Old = FBindingWithDefaults;
  // This must be set before the link's SetAction, because ActionChanged reads the flag when the
  // action reports its values.
  FBindingWithDefaults = Value->ComponentState().Contains(csLoading) || IsLoadingItem();
  // The flag covers this one binding. Outside it the former value applies again, so later changes
  // of the action overwrite the item's values.
  TScopeExit Restore([this, Old] { FBindingWithDefaults = Old; });
  FActionLink->SetAction(Value);
  // Lets Notification drop the action link when the action is destroyed first.
  Value->FreeNotification(this);
}

void TkdBarItem::SetAlign(TkdBarItemAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  AlignChanged();
}

void TkdBarItem::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  if (IsLoadingItem()) {
    FCaption = Value;
    return;
  }
  // A hint that is empty or whose short part still matches the old caption follows the new one.
  // With caption "&Open..." and hint "Open|Opens a file", setting "&Load..." gives "Load|Opens a
  // file"; a hint starting "Browse" would stay as it is. FCaption must still hold the old text
  // here.
  if (HintFollowsCaption()) {
    const std::string OldStripped = StrippedCaption(FCaption);
    const size_t Bar = FHint.find('|');
    // Without a bar, Bar is npos and the whole hint is taken as the short part.
    const std::string Short = FHint.substr(0, Bar);
    if (FHint.empty() || Short == OldStripped) {
      const std::string NewStripped = StrippedCaption(Value);
      FHint = Bar == std::string::npos ? NewStripped : NewStripped + FHint.substr(Bar);
    }
  }
  FCaption = Value;
  CaptionChanged();
}

void TkdBarItem::SetCategory(int32_t Value) {
  // While loading, the index is stored unchecked. Later, one outside the manager's categories is
  // ignored, so this setter can give a negative category only during loading.
  if (IsLoadingItem()) {
    FCategory = Value;
    return;
  }
  if (!FBarManager || Value < 0 || Value >= FBarManager->GetCategoryCount() || FCategory == Value) return;
  FCategory = Value;
  FBarManager->ItemChanged(this);
  FBarManager->DesignerModified();
}

void TkdBarItem::SetDescription(const std::string& Value) {
  if (FDescription == Value) return;
  FDescription = Value;
  if (FBarManager) FBarManager->ItemChanged(this);
}

bool TkdBarItem::GetEnabled() const {
  // While the user customizes the bars at run time, an item with a category reports itself enabled
  // whatever FEnabled says. Code that needs the stored value must read FEnabled.
  if (!IsDesigning() && IsCustomizing() && FCategory >= 0) return true;
  return FEnabled;
}

void TkdBarItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (!IsLoadingItem()) EnabledChanged();
}

void TkdBarItem::SetVisible(TkdBarItemVisible Value) {
  if (IsLoadingItem()) {
    // The value read is parked here, and FVisible keeps its former value until ApplyLoadedVisible.
    // After loading, both fields change together, so a later ApplyLoadedVisible finds nothing to
    // do.
    FLoadedVisible = Value;
    return;
  }
  if (FVisible == Value) return;
  FVisible = Value;
  FLoadedVisible = Value;
  VisibleChanged();
}

void TkdBarItem::ApplyLoadedVisible() {
  if (FVisible == FLoadedVisible) return;
  FVisible = FLoadedVisible;
  VisibleChanged();
}

void TkdBarItem::SetGlyph(TBitmap* Value) {
  // The picture is copied into the item's own bitmap, so the caller keeps its object; null empties
  // the glyph.
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph->Assign(nullptr);
}

void TkdBarItem::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  GlyphChanged();
}

void TkdBarItem::SetShortCut(TkdShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  if (!IsLoadingItem()) ShortCutChanged();
}

void TkdBarItem::SetShownShortCut(TkdShortCut Value) {
  if (FShownShortCut == Value) return;
  FShownShortCut = Value;
  if (!IsLoadingItem()) ShortCutChanged();
}

// ---- Links

TkdBarItemLink* TkdBarItem::GetLink(int32_t Index) const {
  // The sign is tested before the cast, so a negative index gives null instead of a huge unsigned
  // one.
  return Index >= 0 && Index < GetLinkCount() ? FLinks[static_cast<size_t>(Index)] : nullptr;
}

TkdBarItemLink* TkdBarItem::GetCurItemLink() const {
  // The first link selected in its window wins. Unlike IsSelectedInActiveWindow, this does not ask
  // whether the window is active.
  for (TkdBarItemLink* L : FLinks) {
    const TkdBarItemControl* V = L->GetControl();
    if (V && V->Parent() && V->Parent()->GetSelectedControl() == V) return L;
  }
  return nullptr;
}

bool TkdBarItem::HasViews() const {
  return std::any_of(FLinks.begin(), FLinks.end(), [](const TkdBarItemLink* L) { return L->GetControl(); });
}

bool TkdBarItem::HasImage() const {
  const TCustomImageList* Images = GetImages();
  // An index of -1 or one past the end of the list means no image; the item's own glyph is not
  // considered here.
  return Images && FImageIndex >= 0 && FImageIndex < Images->GetCount();
}

// FLinks is read afresh on each pass because freeing a link shrinks it. The loop ends only if
// every link takes itself out.
void TkdBarItem::DestroyLinks() {
  while (!FLinks.empty()) TObject::Free(FLinks.back());  // a link leaves its item and collection
}

void TkdBarItem::AddLink(TkdBarItemLink* Link) { FLinks.push_back(Link); }

void TkdBarItem::RemoveLink(TkdBarItemLink* Link) {
  auto It = std::find(FLinks.begin(), FLinks.end(), Link);
  if (It != FLinks.end()) FLinks.erase(It);
}

bool TkdBarItem::IsAvailable() const {
  const bool Special = IsCustomizing() || IsDesigning();
  // An ivAlways item without content is hidden in normal use but available while customizing or
  // designing. One set to ivNever is unavailable even then.
  return (FVisible == ivAlways && (HasContent() || Special)) || (FVisible == ivInCustomizing && Special);
}

// ---- Clicks

void TkdBarItem::DirectClick() {
  if (CanClick()) Click();
}

void TkdBarItem::Click() {
  if (!GetEnabled()) return;
  // A handler's exception belongs to the application's handler, never to the caller.
  try {
    // The manager hears of the click first; if that call throws, DoClick is skipped.
    if (FBarManager) FBarManager->DoClickItem(this);
    DoClick();
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TkdBarItem::DoClick() {
  TBasicAction* A = GetAction();
  // ActionChange copies the action's OnExecute into OnClick, so a filled OnClick does not prove a
  // handler of the item's own. A copied one counts as linked and the action is executed instead; a
  // different one replaces the action. At design time the action is not executed.
  if (OnClick && (!A || !FActionLink->IsOnExecuteLinked(OnClick))) {
    OnClick(this);
  } else if (!IsDesigning() && FActionLink && A) {
    FActionLink->Execute();
  }
}

// ---- Notifications to the views

void TkdBarItem::CaptionChanged() {
  // The loop runs over a copy so that a view's reaction may change FLinks without breaking the
  // iteration. Links with a caption of their own are passed over, since the item's caption does
  // not show there.
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks))
    if (L->GetControl() && !L->GetUserDefine().Contains(udCaption)) L->GetControl()->CaptionChanged();
  if (FBarManager) FBarManager->ItemChanged(this);
}

void TkdBarItem::EnabledChanged() {
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks))
    if (L->GetControl()) L->GetControl()->EnabledChanged();
}

void TkdBarItem::GlyphChanged() {
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks))
    if (L->GetControl() && !L->GetUserDefine().Contains(udGlyph)) L->GetControl()->GlyphChanged();
  if (FBarManager) FBarManager->ItemChanged(this);
}

void TkdBarItem::ShortCutChanged() {
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks))
    if (TkdBarItemControl* V = L->GetControl()) {
      // This call may replace or destroy the control, so V is used again only if the link still
      // holds it.
      V->ShortCutChanged();
      // A menu shows the key beside the caption: its rows are measured again.
      if (L->GetControl() == V && V->Parent() && V->Parent()->IsMenuWindow()) V->Realign();
    }
  if (FBarManager) FBarManager->ItemChanged(this);
}

void TkdBarItem::UpdateViews() {
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks)) {
    TkdBarItemControl* V = L->GetControl();
    if (V && !IsSelectedInActiveWindow(V)) V->Repaint();
  }
}

void TkdBarItem::RealignWindows() {
  std::vector<TCustomkdBarControl*> Done;
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks)) {
    TCustomkdBarControl* W = L->GetBarControl();
    if (!W || std::find(Done.begin(), Done.end(), W) != Done.end()) continue;
    // A window showing two links to this item is handled once. It is noted before the test below,
    // so a window passed over for its selection is not rebuilt through the second link either.
    Done.push_back(W);
    const TkdBarItemControl* Sel = W->GetSelectedControl();
    if (W->IsActive() && Sel && Sel->Item() == this) continue;
    W->Rebuild();
  }
}

void TkdBarItem::VisibleChanged() {
  // At design time the item stays shown whatever its visibility, so there is nothing to lay out.
  if (IsDesigning()) return;
  // Only an item some window shows needs the bars locked and laid out again: unlocking
  // rebuilds every docked bar, which would close a menu being opened from the menu bar
  // (a submenu whose OnPopup fills its list).
  const bool Shown = std::any_of(FLinks.begin(), FLinks.end(), [](TkdBarItemLink* L) { return L->GetBarControl(); });
  TkdBarManager* Locked = Shown ? FBarManager : nullptr;
  const bool Old = Locked ? Locked->GetLockUpdate() : false;
  if (Locked) Locked->SetLockUpdate(true);
  TScopeExit Restore([Locked, Old] {
    if (Locked) Locked->SetLockUpdate(Old);
  });
  const bool Available = IsAvailable();
  for (TkdBarItemLink* L : std::vector<TkdBarItemLink*>(FLinks)) {
    TkdBarItemLinks* Links = L->GetLinks();
    // The collection's lists are refreshed before the shown index is read below.
    if (Links) Links->RefreshLists();
    TCustomkdBarControl* W = L->GetBarControl();
    if (Available) {
      L->MarkUsed(false);
      // A control is made only where the link has a place in a window, and before the rebuild, so
      // that the layout already includes it.
      if (W && !L->GetControl() && L->GetShownIndex() >= 0) L->CreateControl();
      if (W) W->Rebuild();
    } else {
      // Here the window is rebuilt first and the control destroyed last, the reverse of the branch
      // above.
      L->SendToBack();
      if (W) W->Rebuild();
      L->DestroyControl();
    }
  }
  if (FBarManager) FBarManager->ItemChanged(this);
}

TCustomImageList* TkdBarItem::GetImages() const { return FBarManager ? FBarManager->GetImages() : nullptr; }

// ---- Actions

void TkdBarItem::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* A = dynamic_cast<TCustomAction*>(Sender);
  if (!A) return;
  // With CheckDefaults, a property is taken only if it still has its default: a stored caption
  // "Save" survives an action captioned "Open", while an empty one is filled. Without it, the
  // action's value replaces the item's.
  if (!CheckDefaults || FCaption.empty()) SetCaption(A->GetCaption());
  if (IsCheckedTaken() && (!CheckDefaults || !GetDownValue())) SetDownValue(A->GetChecked());
  // The default here is true, so with CheckDefaults an item already disabled stays disabled even
  // if the action is enabled.
  if (!CheckDefaults || FEnabled) SetEnabled(A->GetEnabled());
  if (!CheckDefaults || FHelpContext == 0) FHelpContext = static_cast<uint32_t>(A->GetHelpContext());
  if (!CheckDefaults || FHint.empty()) FHint = A->GetHint();
  if (!CheckDefaults || GetActionImageIndex() == -1) SetActionImageIndex(A->GetImageIndex());
  if (!CheckDefaults || FShortCut == 0) SetShortCut(static_cast<TkdShortCut>(A->GetShortCut()));
  // An action knows only shown or hidden, so ivInCustomizing never comes from one.
  if (!CheckDefaults || FVisible == ivAlways) SetVisible(A->GetVisible() ? ivAlways : ivNever);
  if (!CheckDefaults || !OnClick) OnClick = A->OnExecute;
}

void TkdBarItem::AssignTo(TPersistent* Dest) {
  auto* A = dynamic_cast<TCustomAction*>(Dest);
  if (!A) {
    TComponent::AssignTo(Dest);
    return;
  }
  A->SetCaption(FCaption);
  if (IsCheckedTaken()) A->SetChecked(GetDownValue());
  // The stored field is passed on, not GetEnabled, which would report true while customizing.
  A->SetEnabled(FEnabled);
  A->SetHelpContext(static_cast<int32_t>(FHelpContext));
  A->SetHint(FHint);
  A->SetImageIndex(FImageIndex);
  A->SetShortCut(static_cast<TShortCut>(FShortCut));
  // With ivInCustomizing neither line applies, and the action keeps the visibility it had, as a
  // bool cannot express that state.
  if (FVisible == ivNever) A->SetVisible(false);
  if (FVisible == ivAlways) A->SetVisible(true);
  A->OnExecute = OnClick;
}

void TkdBarItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == GetAction()) FActionLink.reset();
}

void TkdBarItemActionLink::ActionChanged(TBasicAction* Sender) {
  FItem->ActionChange(Sender, FItem->FBindingWithDefaults);
}

void TkdBarItemActionLink::ActionFreed(TBasicAction* Sender) { TActionLink::ActionFreed(Sender); }

// ---------------------------------------------------------------------------------------
// TkdBarButton

TkdBarButton::TkdBarButton(TComponent* AOwner) : TkdBarItem(AOwner) { FUnclickAfterDoing = true; }

TkdBarButton::~TkdBarButton() = default;

namespace {
// Links without a control, or with one that is not a button control, are skipped by the cast. With
// SkipUserPaintStyle, links that define their own paint style are left out, so a change of the
// button's style does not disturb them.
template <class F>
void ForEachButtonView(TkdBarItem* Item, F&& Fn, bool SkipUserPaintStyle = false) {
  for (int32_t I = 0; I < Item->GetLinkCount(); ++I) {
    TkdBarItemLink* L = Item->GetLink(I);
    if (SkipUserPaintStyle && L->GetUserDefine().Contains(udPaintStyle)) continue;
    if (auto* V = dynamic_cast<TkdBarButtonControl*>(L->GetControl())) Fn(V);
  }
}
}  // namespace

void TkdBarButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  // Group 0 means no group. Otherwise the setting belongs to the whole group and is written
  // straight into the fields of its buttons, since calling the setter on each would start this
  // scan again.
  if (FGroupIndex == 0 || !FBarManager) return;
  for (int32_t I = 0; I < FBarManager->GetItemCount(); ++I)
    if (auto* B = dynamic_cast<TkdBarButton*>(FBarManager->GetItem(I)); B && B->FGroupIndex == FGroupIndex)
      B->FAllowAllUp = Value;
}

namespace {
// A drop-down button inside its own drop-down menu, at any depth, would open itself.
void CheckDropDownCycle(const TkdBarButton* Button, TkdBarButtonStyle Style, const TkdBarPopupMenu* Menu) {
  // Both the style and the menu are needed for a cycle, so each setter calls this with its new
  // value before storing it. A refused change therefore leaves the button as it was.
  if (Style == bsDropDown && Menu && Menu->GetItemLinks()->ContainsItem(Button))
    throw EkdBarManagerError(GetResourceText(SkdRecursiveSubItems));
}
}  // namespace

TkdBarItemLinks* TkdBarButton::GetChildLinks() const {
  // A menu assigned to a button of another style is kept but yields no child links until the style
  // becomes bsDropDown.
  return FButtonStyle == bsDropDown && FDropDownMenu ? FDropDownMenu->GetItemLinks() : nullptr;
}

void TkdBarButton::SetButtonStyle(TkdBarButtonStyle Value) {
  if (FButtonStyle == Value) return;
  CheckDropDownCycle(this, Value, FDropDownMenu);
  FButtonStyle = Value;
  // The new style must already be stored: the rule that keeps one button of a group down holds
  // only for bsChecked, so a button leaving that style is released without being refused.
  SetDown(false);
  if (!IsLoadingItem()) ButtonStyleChanged();
  if (FBarManager) FBarManager->ItemChanged(this);
}

void TkdBarButton::SetDropDownEnabled(bool Value) {
  if (FDropDownEnabled == Value) return;
  FDropDownEnabled = Value;
  if (!IsLoadingItem()) DropDownEnabledChanged();
}

void TkdBarButton::SetGroupIndex(int32_t Value) {
  if (FGroupIndex == Value) return;
  // A group set while the style is not bsChecked is stored as 0, so the style has to be set first.
  FGroupIndex = FButtonStyle == bsChecked ? Value : 0;
  // This is judged against the new group. If AllowAllUp is off and no other button there is down,
  // a pressed button stays down and becomes the group's pressed one; otherwise it is released.
  SetDown(false);
}

void TkdBarButton::SetDown(bool Value) {
  if (FDown == Value) return;
  // Only a checked button can go down, but one of any style can be released.
  if (Value && FButtonStyle != bsChecked) return;
  TkdBarButton* Release = nullptr;
  // While loading, the state is stored as read, since the rest of the group may not be there yet.
  if (FButtonStyle == bsChecked && FGroupIndex != 0 && !IsLoadingItem() && FBarManager) {
    TkdBarButton* OtherDown = nullptr;
    for (int32_t I = 0; I < FBarManager->GetItemCount() && !OtherDown; ++I) {
      auto* B = dynamic_cast<TkdBarButton*>(FBarManager->GetItem(I));
      if (B && B != this && B->FButtonStyle == bsChecked && B->FGroupIndex == FGroupIndex && B->FDown) OtherDown = B;
    }
    if (Value)
      Release = OtherDown;
    else if (!FAllowAllUp && !OtherDown)
      return;  // the group keeps one button down
  }
  // The new state is stored before the other button is released. With A down and B pressed, A's
  // own SetDown(false) scans the group and must find B down; otherwise, with AllowAllUp off, A
  // would refuse and both would stay down.
  FDown = Value;
  if (IsLoadingItem()) return;
  DownChanged();
  if (Release) Release->SetDown(false);
}

void TkdBarButton::SetDropDownMenu(TkdBarPopupMenu* Value) {
  if (FDropDownMenu == Value) return;
  CheckDropDownCycle(this, FButtonStyle, Value);
  // The old menu's notice is withdrawn so that its later destruction no longer concerns this
  // button.
  if (FDropDownMenu) FDropDownMenu->RemoveFreeNotification(this);
  FDropDownMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TkdBarButton::SetLowered(bool Value) {
  if (FLowered == Value) return;
  FLowered = Value;
  if (!IsLoadingItem()) RealignWindows();
}

void TkdBarButton::SetPaintStyle(TkdBarPaintStyle Value) {
  if (FPaintStyle == Value) return;
  FPaintStyle = Value;
  if (!IsLoadingItem()) PaintStyleChanged();
}

bool TkdBarButton::CanAccelerate(const TkdBarItemLink* Link) const {
  if (!GetEnabled()) return false;
  // A link outside a bar's own collection, or no link at all, needs only an enabled button. On a
  // bar the accelerator letter is part of the caption, so it works only in paint styles that show
  // one.
  if (!Link || !Link->GetLinks() || !Link->GetLinks()->GetOwnerBar()) return true;
  const TkdBarPaintStyle S = Link->GetPaintStyle();
  return S == psCaption || S == psCaptionGlyph;
}

void TkdBarButton::DirectClick() {
  // The state flips before the click, so OnClick already sees the new value. In a group that must
  // keep one button down, a second click on the pressed button changes nothing, yet the click
  // still goes on.
  if (GetEnabled() && FButtonStyle == bsChecked) SetDown(!FDown);
  TkdBarItem::DirectClick();
}

void TkdBarButton::ButtonStyleChanged() {
  ForEachButtonView(this, [](TkdBarButtonControl* V) { V->ButtonStyleChanged(); });
}

void TkdBarButton::DownChanged() {
  ForEachButtonView(this, [](TkdBarButtonControl* V) { V->DownChanged(); });
}

void TkdBarButton::DropDownEnabledChanged() {
  ForEachButtonView(this, [](TkdBarButtonControl* V) { V->DropDownEnabledChanged(); });
}

void TkdBarButton::PaintStyleChanged() {
  ForEachButtonView(
      this, [](TkdBarButtonControl* V) { V->PaintStyleChanged(); }, true);
}

void TkdBarButton::Notification(TComponent* AComponent, TOperation Operation) {
  TkdBarItem::Notification(AComponent, Operation);
  // Without this, GetChildLinks and the cycle check would go on using a destroyed menu.
  if (Operation == opRemove && AComponent && static_cast<void*>(AComponent) == static_cast<void*>(FDropDownMenu))
    FDropDownMenu = nullptr;
}
