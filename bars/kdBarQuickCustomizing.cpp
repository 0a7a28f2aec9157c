// The customizing popup of a command while the bars are customized.
#include "bars/kdBarQuickCustomizing.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bars/kdBarCustForm.h"
#include "bars/kdBarCustFormEditors.h"
#include "bars/kdBarEditItems.h"
#include "bars/kdBarExtItems.h"
#include "bars/kdBarLayout.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarToolbars.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"

// Builds two menus in code when they open: one for a command clicked while the bars are
// customized, one dropped from a toolbar's mark with the commands that did not fit. The entry
// handlers of the first are free functions that get only the sender, so its link, its window and
// the popup itself are kept in file-level variables. The second follows the toolbar's mark state:
// mouse input reaches SetMarkState, QuickControlForMark creates or closes the window, and a
// closing window sets the mark back. Both windows own their link lists and destroy their item
// views before those lists.
KLV_CLASS_IMPL(TkdBarCustomizingPopup)

namespace {

// One customizing popup at a time, and the command it was opened for (which its entries
// change after the popup has closed).
TkdBarCustomizingPopup* gCustomizingPopup = nullptr;
// A raw pointer that can outlast its link; read it through LivePopupLink.
TkdBarItemLink* gPopupLink = nullptr;
// Set together with gPopupLink by the popup's constructor; a null link leaves no watch. Code that
// frees the link itself clears only gPopupLink, which is enough for LivePopupLink to answer null.
std::unique_ptr<TLifeFlag::TWatch> gPopupLinkAlive;
// The window the popup was opened on (the design entries add to its links or free its bar).
TCustomkdBarControl* gPopupWindow = nullptr;
// The item kind each "Add &Item" entry makes, by the entry's tag.
std::vector<TClass> gAddKinds;

// Null covers three cases: the popup was opened beside the commands, the link was freed since, or
// a handler cleared the pointer before deleting it. Handlers ask once at the start.
TkdBarItemLink* LivePopupLink() {
  return gPopupLink && gPopupLinkAlive && gPopupLinkAlive->Alive() ? gPopupLink : nullptr;
}

// The paint style each style entry gives, in the order of the entries.
constexpr TkdBarPaintStyle kEntryStyles[] = {psStandard, psCaption, psCaptionInMenu, psCaptionGlyph};

// A change made in the designer: the manager and the designer are told.
void MarkDesignModified(TkdBarManager* M) {
  M->DesignerModified();
  if (TkdBarDesigner* D = BarDesigner()) D->Modified();
}

// The window showing the link, laid out again after a change of the link.
void RebuildWindowOf(TkdBarItemLink* Link) {
  // A link may have no window, and the window it names is used only while IsLiveBarControl
  // confirms it.
  if (TCustomkdBarControl* W = Link ? Link->GetBarControl() : nullptr; W && IsLiveBarControl(W)) W->Rebuild();
}

}  // namespace

TkdBarCustomizingPopup* CustomizingPopup() { return gCustomizingPopup; }

TkdBarItemLink* CustomizingPopupLink() { return LivePopupLink(); }

// Link is null when the popup was opened beside the commands. Links serves only to find the window
// that was clicked, and whether it is a toolbar decides if deleting the bar can be offered.
TkdBarCustomizingPopup::TkdBarCustomizingPopup(TkdBarManager* AManager, TkdBarItemLink* Link, TkdBarItemLinks* Links)
    : TkdBarSubMenuControl(AManager) {
  FreeUnusedTempItems();
  if (gCustomizingPopup && gCustomizingPopup != this) gCustomizingPopup->Close();
  gCustomizingPopup = this;
  gPopupLink = Link;
  gPopupLinkAlive = Link ? std::make_unique<TLifeFlag::TWatch>(Link->LifeWatch()) : nullptr;
  // The popup owns this list and only lends it to the base class through SetItemLinks, so the
  // destructor has to take it back before freeing it.
  FEntries = std::make_unique<TkdBarItemLinks>(AManager, this);
  FEntries->SetBarControl(this);
  SetItemLinks(FEntries.get());
  TCustomkdBarControl* Window = Links ? Links->GetBarControl() : nullptr;
  gPopupWindow = Window;
  AddEntries(Link, dynamic_cast<TkdBarControl*>(Window) != nullptr);
  // Comes last, so that the manager is handed a list already holding the standard entries.
  if (AManager) AManager->DoShowCustomizingPopup(FEntries.get());
}

TkdBarCustomizingPopup::~TkdBarCustomizingPopup() {
  // A newer popup may have taken over the variable by now; the comparison keeps a late destructor
  // from wiping out its successor.
  if (gCustomizingPopup == this) gCustomizingPopup = nullptr;
  // The views go before the links they show.
  DestroyControls();
  // The base destructor runs after this body and must not find a pointer to the freed list.
  SetItemLinks(nullptr);
  FEntries.reset();
}

// Looks only at the popup's top level. The kinds inside the "Add Item" sub-menu are not found
// here; their tags are places in gAddKinds, a numbering of its own.
TkdBarItem* TkdBarCustomizingPopup::Entry(int32_t Tag) const {
  for (int32_t I = 0; FEntries && I < FEntries->GetCount(); ++I)
    if (TkdBarItem* E = FEntries->GetItem(I)->GetItem(); E && E->GetTag() == Tag) return E;
  return nullptr;
}

// The design entries need a manager in design mode and a designer; the remaining ones need a link.
// With neither, the popup gets no entries from here.
void TkdBarCustomizingPopup::AddEntries(TkdBarItemLink* Link, bool InToolbar) {
  TkdBarManager* M = GetBarManager();
  const bool Design = M && M->IsDesigning() && BarDesigner();
  if (!M || (!Link && !Design)) return;
  // The entries are created without an owner component, so each is registered with AddTempItem.
  // The manager is set before the entry is registered and linked.
  auto Add = [&](TkdBarItem* E, int32_t Tag, bool BeginGroup) {
    E->SetBarManager(M);
    AddTempItem(E);
    E->SetTag(Tag);
    TkdBarItemLink* L = FEntries->Add();
    L->SetItem(E);
    L->SetBeginGroup(BeginGroup);
    return E;
  };
  // Installs the run-time click handler; callers making a design entry replace OnClick on the
  // button returned.
  auto AddButton = [&](const TResStringRec& Caption, int32_t Tag, bool BeginGroup) {
    auto* B = new TkdBarButton(nullptr);
    B->SetCaption(GetResourceText(Caption));
    B->OnClick = TNotifyEvent([](TObject* S) { CustomizingPopupEntryClick(S); });
    Add(B, Tag, BeginGroup);
    return B;
  };
  if (Design) {
    for (auto [Caption, Tag] :
         {std::pair{&SkdPopupAddSubItem, cpeAddSubItem}, std::pair{&SkdPopupAddButton, cpeAddButton}}) {
      TkdBarButton* B = AddButton(*Caption, Tag, false);
      B->OnClick = TNotifyEvent([](TObject* S) { CustomizingPopupDesignEntryClick(S); });
    }
    // "Add Item": one entry per kind a designer may place, its tag the kind's place.
    auto* Kinds = new TkdBarSubItem(nullptr);
    Kinds->SetCaption(GetResourceText(SkdPopupAddItem));
    Add(Kinds, cpeAddItem, false);
    // Refilled together with the menu, so that tag and place agree: the third kind gets tag 2 and
    // is later created from gAddKinds[2].
    gAddKinds.clear();
    for (int32_t I = 0; I < PublicItemKindCount(); ++I) {
      gAddKinds.push_back(PublicItemKind(I));
      // Built by hand instead of through Add, which would put the kinds on the popup's top level
      // rather than into this sub-menu.
      auto* K = new TkdBarButton(nullptr);
      K->SetCaption(PublicItemKind(I)->ClassName());
      K->SetBarManager(M);
      AddTempItem(K);
      K->SetTag(I);
      K->OnClick = TNotifyEvent([](TObject* S) { CustomizingPopupDesignEntryClick(S); });
      Kinds->ItemLinks()->Add()->SetItem(K);
    }
    // Offered only for a click beside the commands of a toolbar; a menu window has no bar to
    // delete.
    if (!Link && InToolbar) {
      TkdBarButton* B = AddButton(SkdPopupDeleteBar, cpeDeleteBar, true);
      B->OnClick = TNotifyEvent([](TObject* S) { CustomizingPopupDesignEntryClick(S); });
    }
  }
  if (!Link) return;
  AddButton(SkdPopupReset, cpeReset, true);
  AddButton(SkdPopupDelete, cpeDelete, false);

  auto* Name = new TkdBarEdit(nullptr);
  Name->SetCaption(GetResourceText(Design ? SkdPopupCaption : SkdPopupName));
  Name->SetShowCaption(true);
  Name->SetText(Link->GetCaption());
  // Attached after SetText, so that filling in the present caption does not run the handler as if
  // the user had typed it.
  Name->OnChange = TNotifyEvent([](TObject* S) { CustomizingPopupNameChanged(S); });
  Add(Name, cpeName, true);

  // The paint styles: one of the four is down; disabled when the command's style is not
  // for the user to choose.
  auto* Button = dynamic_cast<TkdBarButton*>(Link->GetItem());
  const bool Choosable = Button && Button->CanSelectPaintStyle();
  // An item that is no button, or whose style is fixed, shows the default style as down, with all
  // four entries disabled.
  const TkdBarPaintStyle Current = Choosable ? Link->GetPaintStyle() : psStandard;
  const TResStringRec* StyleCaptions[] = {&SkdPopupDefaultStyle, &SkdPopupTextOnlyAlways, &SkdPopupTextOnlyInMenus,
                                          &SkdPopupImageAndText};
  // The index ties caption, tag and style together: I = 2 gives the third caption, the tag
  // cpeDefaultStyle + 2 and psCaptionInMenu. The click handler subtracts cpeDefaultStyle to get
  // the index back, so the four tags must stay consecutive and in the order of kEntryStyles.
  for (int32_t I = 0; I < 4; ++I) {
    TkdBarButton* B = AddButton(*StyleCaptions[I], cpeDefaultStyle + I, I == 0);
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(-1000);
    B->SetDown(kEntryStyles[I] == Current);
    B->SetEnabled(Choosable);
  }

  TkdBarButton* Group = AddButton(SkdPopupBeginGroup, cpeBeginGroup, true);
  Group->SetButtonStyle(bsChecked);
  TkdBarItemLinks* Owner = Link->GetLinks();
  // The first link of a list has nothing before it to be separated from, so its group entry is
  // disabled, though it still shows the stored value.
  const bool First = Owner && Owner->GetCount() > 0 && Owner->GetItem(0) == Link;
  Group->SetEnabled(!First);
  Group->SetDown(Link->GetStoredBeginGroup());
  if (Design) {
    TkdBarButton* Visible = AddButton(SkdPopupVisible, cpeVisible, false);
    Visible->SetButtonStyle(bsChecked);
    Visible->SetDown(Link->GetVisible());
    if (EffectiveBarStyle(M) != bmsStandard) {
      TkdBarButton* Recent = AddButton(SkdPopupMostRecentlyUsed, cpeMostRecentlyUsed, false);
      Recent->SetButtonStyle(bsChecked);
      Recent->SetDown(Link->GetMostRecentlyUsed());
    }
  }
}

// Works on the remembered link, not on the popup, which may have closed already. Cases that break
// share the rebuild and the notice at the end; deleting returns early because the link is gone by
// then.
void CustomizingPopupEntryClick(TObject* Sender) {
  auto* Entry = dynamic_cast<TkdBarItem*>(Sender);
  TkdBarItemLink* Link = LivePopupLink();
  if (!Entry || !Link) return;
  const int32_t Tag = static_cast<int32_t>(Entry->GetTag());
  switch (Tag) {
    case cpeReset: Link->SetUserDefine(TkdBarUserDefines()); break;
    case cpeDelete: {
      // Asked for before the link is freed, since the window still has to be rebuilt without it.
      // The shared pointer is cleared first, so that nothing run by the free can reach the dying
      // link.
      TCustomkdBarControl* W = Link->GetBarControl();
      gPopupLink = nullptr;
      TObject::Free(Link);
      if (W && IsLiveBarControl(W)) W->Rebuild();
      return;
    }
    case cpeDefaultStyle:
    case cpeTextOnlyAlways:
    case cpeTextOnlyInMenus:
    case cpeImageAndText: Link->SetUserPaintStyle(kEntryStyles[Tag - cpeDefaultStyle]); break;
    // The toggles invert the link's own value and do not look at the entry's down state.
    case cpeBeginGroup: Link->SetBeginGroup(!Link->GetStoredBeginGroup()); break;
    case cpeVisible: Link->SetVisible(!Link->GetVisible()); break;
    case cpeMostRecentlyUsed: Link->SetMostRecentlyUsed(!Link->GetMostRecentlyUsed()); break;
    default: return;
  }
  RebuildWindowOf(Link);
  if (TkdBarManager* M = Link->GetBarManager()) M->DesignerModified();
}

// Returns the new command, or null after deleting a bar and whenever nothing was made. The window
// must still be live, as it supplies both the manager and the list the command goes into. The link
// may be missing; for a new command it only decides the place.
TkdBarItem* CustomizingPopupDesignEntryClick(TObject* Sender) {
  auto* Entry = dynamic_cast<TkdBarItem*>(Sender);
  TCustomkdBarControl* Window = gPopupWindow && IsLiveBarControl(gPopupWindow) ? gPopupWindow : nullptr;
  TkdBarManager* M = Window ? Window->GetBarManager() : nullptr;
  if (!Entry || !M) return nullptr;
  TkdBarItemLink* Link = LivePopupLink();
  const int32_t Tag = static_cast<int32_t>(Entry->GetTag());
  if (Tag == cpeDeleteBar && !Link) {
    auto* Toolbar = dynamic_cast<TkdBarControl*>(Window);
    TkdBar* Bar = Toolbar ? Toolbar->GetBar() : nullptr;
    if (!Bar) return nullptr;
    // Both shared pointers are dropped and the customizing form is told while the bar still
    // exists. M was read earlier, so it can be notified after the bar and its window are gone.
    gPopupLink = nullptr;
    gPopupWindow = nullptr;
    CustomizingFormBarRemoved(Bar);
    TObject::Free(Bar);
    MarkDesignModified(M);
    return nullptr;
  }
  // A new command: a sub-item, a button, or a kind of the "Add Item" list (its entries'
  // tags are their places in that list).
  TClass Kind = Tag == cpeAddSubItem                         ? TkdBarSubItem::StaticClass()
                : Tag == cpeAddButton                        ? TkdBarButton::StaticClass()
                : Tag >= 0 && size_t(Tag) < gAddKinds.size() ? gAddKinds[size_t(Tag)]
                                                             : nullptr;
  TkdBarItemLinks* Links = Window->GetItemLinks();
  if (!Kind || !Links) return nullptr;
  auto* Item = dynamic_cast<TkdBarItem*>(Kind->CreateComponent(M->GetOwnerForm()));
  if (!Item) return nullptr;
  // Anything failing below leaves no half-made command behind.
  TScopeExit FreeOnFailure([&Item] {
    if (Item) TObject::Free(Item);
  });
  // IndexOf gives a negative number when no category has that name; the first category is used
  // then.
  const int32_t Default = M->Categories()->IndexOf("Default");
  Item->SetCategory(Default >= 0 ? Default : 0);
  Item->SetName(UniqueItemName(M, Kind));
  Item->SetCaption("New Item");
  TkdBarItemLink* Added = nullptr;
  {
    // Adding, filling and moving the link count as one update of the list, which ends before the
    // window is rebuilt below.
    TUpdateScope Update(Links);
    Added = Links->Add();
    Added->SetItem(Item);
    // The new command goes right behind the clicked one: a link at index 2 puts it at 3. Without a
    // link, or with one from another list, it stays where Add put it.
    if (Link && Link->GetLinks() == Links) Added->SetIndex(Link->GetIndex() + 1);
  }
  TkdBarItem* Made = Item;
  // Disarms the guard above, which holds Item by reference and does nothing once it is null. From
  // here on the command stays, even if a later step fails.
  Item = nullptr;
  CustomizingFormItemCategoryChanged(Made);
  Window->Rebuild();
  // After the rebuild an empty rectangle means that the command got no room on the window, so
  // there is nothing visible to select.
  if (!IsRectEmpty(&Added->ItemRect))
    if (TkdBarItemControl* View = Added->GetControl()) {
      M->SetSelectedItem(View);
      Window->SetSelectedControl(View);
    }
  if (TkdBarDesigner* D = BarDesigner()) D->SelectObject(Made);
  MarkDesignModified(M);
  return Made;
}

// An empty name is refused and the caption stays as it was. Any other text is applied at once and
// the link's window is laid out again.
void CustomizingPopupNameChanged(TObject* Sender) {
  auto* Field = dynamic_cast<TkdBarEdit*>(Sender);
  TkdBarItemLink* Link = LivePopupLink();
  if (!Field || !Link) return;
  const std::string Text = Field->GetText();
  if (Text.empty()) {
    // Closed before the message box starts its own modal loop, so that the menu does not stay open
    // behind it. The text was copied out of the field beforehand.
    if (TkdBarCustomizingPopup* Popup = CustomizingPopup()) Popup->CloseAll();
    if (Application)
      Application->MessageBox(GetResourceText(SkdPopupBlankName), Application->GetTitle(), MB_OK | MB_ICONERROR);
    return;
  }
  TkdBarManager* M = Link->GetBarManager();
  if (M && M->IsDesigning() && BarDesigner() && Link->GetItem()) {
    // At design time the name is the command's own caption.
    Link->GetItem()->SetCaption(Text);
    MarkDesignModified(M);
  } else {
    // Outside the designer only this link is renamed; the command and its other links keep their
    // caption.
    Link->SetUserCaption(Text);
  }
  RebuildWindowOf(Link);
}

// Returns true only if a popup was shown. The window needs a handle and a manager that is
// customizing; the point is in client coordinates.
bool ShowCustomizingPopup(TCustomkdBarControl* Window, POINT ClientPoint) {
  TkdBarManager* M = Window ? Window->GetBarManager() : nullptr;
  if (!M || !M->IsCustomizing() || !Window->HandleAllocated()) return false;
  TkdBarItemControl* View = Window->ItemControlAtPos(ClientPoint);
  // A command belonging to another manager is treated as if the click had hit no command.
  if (View && !View->IsSameManager()) View = nullptr;
  // At run time the popup is about a command; beside the commands there is nothing to do
  // but at design time, where the design entries are.
  if (!View || !View->ItemLink()) {
    if (!M->IsDesigning() || !BarDesigner()) return false;
    View = nullptr;
  }
  if (View) {
    M->SetSelectedItem(View);
    Window->SetSelectedControl(View);
  }
  POINT Screen = ClientPoint;
  ::ClientToScreen(Window->GetHandle(), &Screen);
  auto* Popup = new TkdBarCustomizingPopup(M, View ? View->ItemLink() : nullptr, Window->GetItemLinks());
  Popup->SetBounds(Screen.x, Screen.y, Popup->GetWidth(), Popup->GetHeight());
  // Neither unfolding nor sliding; a fade of the manager's animation still shows.
  Popup->Animating = false;
  ShowMenuAnimated(Popup);
  return true;
}

// ---- Quick customization ---------------------------------------------------------------

KLV_CLASS_IMPL(TkdBarQuickCustItem)
KLV_CLASS_IMPL(TkdBarQuickCustExtButton)
KLV_CLASS_IMPL(TkdBarQuickCustItemControl)
KLV_CLASS_IMPL(TkdBarQuickCustExtButtonControl)
KLV_CLASS_IMPL(TkdBarQuickControl)

namespace {

// One quick window for all toolbars: a new one closes the previous one in its constructor.
TkdBarQuickControl* gQuickControl = nullptr;
// The timer belongs to no window, so Windows chooses its id, which has to be kept to stop it. Zero
// means that none is running.
UINT_PTR gQuickCloseTimer = 0;

// Called from the constructors of the item kinds and of the quick window, so the views are
// registered before any entry needs one.
void RegisterQuickKinds() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  RegisterItemKind(TkdBarQuickCustItem::StaticClass(), TkdBarQuickCustItemControl::StaticClass(), false);
  RegisterItemKind(TkdBarQuickCustExtButton::StaticClass(), TkdBarQuickCustExtButtonControl::StaticClass(), false);
}

void StopQuickCloseTimer() {
  if (gQuickCloseTimer) KillTimer(nullptr, gQuickCloseTimer);
  gQuickCloseTimer = 0;
}

// A Windows timer repeats until killed; stopping it first makes this a single shot. The window
// stays if the manager's selected item lies in it, otherwise mark state 0 closes it through
// QuickControlForMark.
void QuickCloseTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  StopQuickCloseTimer();
  TkdBarQuickControl* Q = gQuickControl;
  if (!Q || !Q->Toolbar()) return;
  TkdBarManager* M = Q->GetBarManager();
  TkdBarItemControl* Selected = M ? M->GetSelectedItem() : nullptr;
  if (Selected && Selected->Parent() == Q) return;
  try {
    Q->Toolbar()->SetMarkState(0);
  } catch (const std::exception&) {
    // Closing the window late never disturbs what the user does meanwhile.
  }
}

// The check square at the start of an entry row, the row left for the command after it.
void DrawQuickCheckRow(TkdBarButtonControl* View, HDC DC, const RECT& R, bool Checked, bool ShowGlyph) {
  TkdBarViewPaint P(View, DC, 1);
  RECT Check = R;
  // The return value is where the square ends and the command begins: with 22 for a row from 0 to
  // 150, the command is drawn from 22 to 150.
  const int32_t CheckRight = P.Painter->QuickCustomizeCheckRect(Check);
  TkdBarButtonState S;
  S.Down = Checked;
  S.Pressed = Checked;
  if (!ShowGlyph) {
    // Cleared in the paint description only, so the square stays without a picture while the item
    // keeps its own.
    P.View.Glyph = nullptr;
    P.View.Images = nullptr;
  }
  P.Painter->DrawButtonWithGlyph(P.View, Check, S, true, true);
  // The call below names the base class on purpose: a virtual call would come back to the derived
  // Paint, which calls this function, and never end.
  RECT Rest = R;
  Rest.left = CheckRight;
  // The row as a menu draws it, the command's key in the key column included.
  View->TkdBarButtonControl::Paint(DC, Rest, vlMenu);
  if (Checked) P.Painter->DrawQuickCustomizeCheck(P.View, DC, Check, R);
}

}  // namespace

TkdBarQuickControl* QuickControl() { return gQuickControl; }

TkdBarQuickCustItem::TkdBarQuickCustItem(TComponent* AOwner) : TkdBarButton(AOwner) { RegisterQuickKinds(); }

// Data is filled by BuildAddRemoveMenu with the toolbar's own link, so the cast holds only for
// entries made there.
TkdBarItemLink* TkdBarQuickCustItem::ToolbarLinkOf(const TkdBarItemLink* Entry) {
  return Entry ? static_cast<TkdBarItemLink*>(Entry->Data) : nullptr;
}

TkdBarQuickCustExtButton::TkdBarQuickCustExtButton(TComponent* AOwner) : TkdBarButton(AOwner) { RegisterQuickKinds(); }

// The rows of the menu share one item, so this link is what tells them apart. Caption, picture,
// hint and shortcut are therefore read through it, not from the shared item.
TkdBarItemLink* TkdBarQuickCustItemControl::ToolbarLink() const {
  return TkdBarQuickCustItem::ToolbarLinkOf(FItemLink);
}

std::string TkdBarQuickCustItemControl::GetCaption() const {
  TkdBarItemLink* L = ToolbarLink();
  return L ? L->GetCaption() : TkdBarButtonControl::GetCaption();
}

TBitmap* TkdBarQuickCustItemControl::GetGlyph() const {
  TkdBarItemLink* L = ToolbarLink();
  return L ? L->GetGlyph() : TkdBarButtonControl::GetGlyph();
}

int32_t TkdBarQuickCustItemControl::GetImageIndex() const {
  TkdBarItemLink* L = ToolbarLink();
  return L && L->GetItem() ? L->GetItem()->GetImageIndex() : -1;
}

TCustomImageList* TkdBarQuickCustItemControl::GetImages() const {
  TkdBarItemLink* L = ToolbarLink();
  TkdBarManager* M = GetBarManager();
  // The command's own image list goes before the manager's, so that the index from GetImageIndex
  // is looked up in the right list.
  if (L && L->GetItem() && L->GetItem()->GetImages()) return L->GetItem()->GetImages();
  return M ? M->GetImages() : nullptr;
}

std::string TkdBarQuickCustItemControl::GetHint() const {
  TkdBarItemLink* L = ToolbarLink();
  return L && L->GetItem() ? L->GetItem()->GetHint() : std::string();
}

TkdShortCut TkdBarQuickCustItemControl::GetShortCut() const {
  TkdBarItemLink* L = ToolbarLink();
  return L && L->GetItem() ? L->GetItem()->GetShortCut() : 0;
}

// Shows or hides the command on the toolbar. The link is fetched before the inherited click, which
// may free this view; the watch tells whether members may still be touched afterwards.
void TkdBarQuickCustItemControl::Click() {
  TkdBarItemLink* L = ToolbarLink();
  const TLifeFlag::TWatch Self = FLife.Watch();
  TkdBarButtonControl::Click();
  if (!Self.Alive() || !L) return;
  L->SetVisible(!L->GetVisible());
  Repaint();
}

int32_t TkdBarQuickCustItemControl::GetWidth() {
  // Longer by the check column, as wide as the row is high.
  return TkdBarButtonControl::GetWidth() + GetHeight();
}

void TkdBarQuickCustItemControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  TkdBarItemLink* L = ToolbarLink();
  DrawQuickCheckRow(this, DC, R, L && L->GetVisible(), true);
}

// Adds the same check column as the command rows, though it stays empty, so that the captions line
// up.
int32_t TkdBarQuickCustExtButtonControl::GetWidth() { return TkdBarButtonControl::GetWidth() + GetHeight(); }

void TkdBarQuickCustExtButtonControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  DrawQuickCheckRow(this, DC, R, false, false);
}

// Lists the commands that found no room, then the sub-menu for adding and removing buttons.
// Without a manager or a bar the window stays without entries.
TkdBarQuickControl::TkdBarQuickControl(TkdBarControl* AToolbar)
    : TkdBarSubMenuControl(AToolbar ? AToolbar->GetBarManager() : nullptr), FToolbar(AToolbar) {
  RegisterQuickKinds();
  FreeUnusedTempItems();
  if (gQuickControl && gQuickControl != this) gQuickControl->Close();
  gQuickControl = this;
  TkdBarManager* M = GetBarManager();
  FEntries = std::make_unique<TkdBarItemLinks>(M, this);
  FEntries->SetBarControl(this);
  SetItemLinks(FEntries.get());
  SetParentBarControl(AToolbar);
  TkdBar* Bar = AToolbar ? AToolbar->GetBar() : nullptr;
  if (!M || !Bar) return;

  FAddRemove = new TkdBarSubItem(nullptr);
  FAddRemove->SetBarManager(M);
  FAddRemove->SetCaption(GetResourceText(SkdQuickAddRemoveButtons));
  FAddRemove->SetEnabled(Bar->GetAllowQuickCustomizing());
  // Filled at each opening of the sub-menu, so the rows reflect the bar as it is then.
  FAddRemove->OnPopup = TNotifyEvent([this](TObject*) { BuildAddRemoveMenu(); });

  // The commands that did not fit: no place on the toolbar, or an empty one.
  TkdBarItemLinks* Links = Bar->ItemLinks();
  for (int32_t I = 0; I < Links->GetVisibleItemCount(); ++I) {
    TkdBarItemLink* Own = Links->GetVisibleItem(I);
    const RECT& R = Own->ItemRect;
    // A view alone is not enough: a rectangle running from 40 to 40 has no width, so that command
    // is listed here.
    const bool Placed = Own->GetControl() && R.right > R.left && R.bottom > R.top;
    if (Placed || !Own->GetItem()) continue;
    TkdBarItemLink* Copy = FEntries->Add();
    Copy->SetItem(Own->GetItem());
    Copy->GeneratedFrom = Own;
    // A caption given by the user lives on the link, not on the item, so sharing the item would
    // lose it.
    if (Own->GetUserDefine().Contains(udCaption)) Copy->SetUserCaption(Own->GetUserCaption());
  }
  TkdBarItemLink* Last = FEntries->Add();
  Last->SetItem(FAddRemove);
  Last->SetBeginGroup(true);
}

TkdBarQuickControl::~TkdBarQuickControl() {
  StopQuickCloseTimer();
  if (gQuickControl == this) gQuickControl = nullptr;
  // Views, then links, then items: each refers to the next, so freeing them in another order would
  // leave pointers to freed objects.
  DestroyControls();
  SetItemLinks(nullptr);
  FEntries.reset();
  // This item and the sub-menu were created without an owner, so this window has to free them
  // itself.
  if (FSharedEntry) TObject::Free(FSharedEntry);
  if (FAddRemove) TObject::Free(FAddRemove);
  // The mark returns to normal; a press on the mark that closed the window does not
  // open it again.
  if (FToolbar && IsLiveBarControl(FToolbar)) {
    TkdBarControl* T = FToolbar;
    FToolbar = nullptr;
    POINT P{};
    GetCursorPos(&P);
    // The high bit of GetKeyState says that the button is down. If the press is on the mark,
    // MarkLButtonDown consumes it instead of opening a new window.
    if ((GetKeyState(VK_LBUTTON) & 0x8000) && PtInRect(&FMarkRect, P)) T->MarkHitOnClose = true;
    T->QuickControlGone(this);
  }
}

void TkdBarQuickControl::BuildAddRemoveMenu() {
  TkdBarManager* M = GetBarManager();
  TkdBar* Bar = FToolbar ? FToolbar->GetBar() : nullptr;
  if (!M || !Bar || !FAddRemove) return;
  TkdBarItemLinks* Menu = FAddRemove->ItemLinks();
  // The old rows go before the shared item they show is freed and made anew.
  Menu->Clear();
  if (FSharedEntry) TObject::Free(FSharedEntry);
  FSharedEntry = new TkdBarQuickCustItem(nullptr);
  FSharedEntry->SetBarManager(M);
  TkdBarItemLinks* Links = Bar->ItemLinks();
  for (int32_t I = 0; I < Links->GetAvailableItemCount(); ++I) {
    TkdBarItemLink* Own = Links->GetAvailableItem(I);
    // Links without an item and commands of another manager get no row.
    if (!Own->GetItem() || (Own->GetControl() && !Own->GetControl()->IsSameManager())) continue;
    TkdBarItemLink* Entry = Menu->Add();
    Entry->SetItem(FSharedEntry);
    Entry->Data = Own;
  }
  const bool Reset = M->CanReset() && Bar->CanReset();
  if (Reset) {
    auto* B = new TkdBarQuickCustExtButton(nullptr);
    B->SetBarManager(M);
    AddTempItem(B);
    B->SetCaption(GetResourceText(SkdQuickResetToolbar));
    // Captures the bar and not this window, so the handler does not depend on the quick window
    // still existing when it runs.
    B->OnClick = TNotifyEvent([Bar](TObject*) { Bar->ConfirmReset(); });
    TkdBarItemLink* L = Menu->Add();
    L->SetItem(B);
    L->SetBeginGroup(true);
  }
  M->AddCustomizeItem(Menu, !Reset, TkdBarQuickCustExtButton::StaticClass());
}

void TkdBarQuickControl::SetPosition(const RECT& Mark) {
  // Kept in screen coordinates, since closing compares it with the cursor position.
  FMarkRect = Mark;
  OwnerItemRect = Mark;
  const bool Vertical = FToolbar && FToolbar->IsVertical();
  // Beside a vertical bar's mark (flipping to its left), else under the mark with the
  // right edges in line (flipping above it when the work area ends below).
  if (Vertical)
    OwnerItemWidth = Mark.right - Mark.left;
  else
    OwnerItemHeight = Mark.bottom - Mark.top;
  SetBounds(Mark.right, Vertical ? Mark.top : Mark.bottom, 0, 0);
  Animating = false;
  CreateMenuWindow();
  if (!HandleAllocated()) return;
  if (!Vertical) {
    // The width is known only once the window has been created, so the right edges are lined up in
    // a second step: a mark ending at 500 and a window 180 wide give a left edge of 320.
    SetBounds(Mark.right - GetWidth(), GetTop(), GetWidth(), GetHeight());
    bool X = false, Y = false;
    PlaceOnScreen(X, Y);
  }
  ShowMenuAnimated(this);
}

void TkdBarQuickControl::CloseAll() {
  TkdBarControl* T = FToolbar;
  const RECT Mark = FMarkRect;
  // Read before closing, which may change the active window.
  const bool WasActive = ActiveBarControl() == this;
  // The base closing may free this window: only what was kept above is used afterwards.
  TkdBarSubMenuControl::CloseAll();
  if (!T || !IsLiveBarControl(T)) return;
  POINT P{};
  GetCursorPos(&P);
  if (WasActive && (GetKeyState(VK_LBUTTON) & 0x8000) && PtInRect(&Mark, P)) T->MarkHitOnClose = true;
  // If the window's destructor has already reset the mark, this call finds state 0 and returns at
  // once; otherwise it takes the mark out of the open state.
  T->SetMarkState(0);
}

// A running timer is not restarted, so repeated calls do not push the closing beyond 200 ms after
// the first.
void TkdBarQuickControl::StartCloseTimer() {
  if (!gQuickCloseTimer) gQuickCloseTimer = SetTimer(nullptr, 0, 200, QuickCloseTimerProc);
}

bool TkdBarQuickControl::CloseTimerRunning() const { return gQuickCloseTimer != 0; }

// State 2 stands for an open quick window: entering it creates the window, leaving it closes the
// window. Changes between 0 and 1 do nothing here.
void QuickControlForMark(TkdBarControl* Toolbar, int32_t OldState, int32_t NewState) {
  if (!Toolbar) return;
  if (NewState == 2 && OldState != 2) {
    auto* Q = new TkdBarQuickControl(Toolbar);
    Toolbar->SetQuickControl(Q);
    Q->SetPosition(Toolbar->QuickWindowAnchor());
    return;
  }
  if (OldState == 2 && NewState != 2)
    if (TkdBarQuickControl* Q = Toolbar->GetQuickControl()) {
      // Cleared before closing, so that QuickControlGone, called from the window's destructor,
      // finds no match and does not change the mark state again.
      Toolbar->SetQuickControl(nullptr);
      Q->Close();
    }
}

// ---- The toolbar's mark ----------------------------------------------------------------

namespace {

// A floating toolbar's caption, repainted at once when its mark changes.
class TMarkPaintWindow : public TkdBarPaintWindow {
 public:
  TkdBarControl* Toolbar = nullptr;
  void RepaintCaption() const override {
    // The value 1 asks for the whole non-client area, where the caption lies, to be painted.
    if (Toolbar && Toolbar->HandleAllocated()) SendMessage(Toolbar->GetHandle(), WM_NCPAINT, 1, 0);
  }
};

// The offset of the client area inside the window.
POINT ClientOffsetOf(HWND Handle) {
  RECT W{};
  ::GetWindowRect(Handle, &W);
  POINT O{0, 0};
  ::ClientToScreen(Handle, &O);
  // A window at 100,100 whose client area starts at 104,126 gives 4,26.
  return POINT{O.x - W.left, O.y - W.top};
}

}  // namespace

// DC may be null when only the geometry is wanted. The const_cast is there because FillPaintWindow
// takes a window it could modify; the mark state and, for a floating bar, the caption area are
// added afterwards.
void TkdBarControl::DescribeMark(HDC DC, TkdBarPaintWindow& W) const {
  auto* Self = const_cast<TkdBarControl*>(this);
  FillPaintWindow(W, Self, DC);
  W.MarkState = FMarkState;
  if (FDockingStyle == dsNone) {
    // The painters place a floating bar's mark in its caption.
    W.FloatMarkArea = GetCaptionRect();
    W.ShowsQuickCustomizeMark = HasMark() && PainterOfWindow(this)->ShowsQuickCustomizeMark();
  }
}

RECT TkdBarControl::GetMarkRect() const {
  if (!HasMark() || !HandleAllocated()) return RECT{};
  TkdBarPaintWindow W;
  DescribeMark(nullptr, W);
  if (FDockingStyle == dsNone && !W.ShowsQuickCustomizeMark) return RECT{};
  return PainterOfWindow(this)->MarkRect(W);
}

// The coordinates depend on docking: client coordinates for a docked bar, window coordinates for a
// floating one, whose mark sits in the caption. Callers should use the converting methods below.
// Empty when there is no mark or no window.
RECT TkdBarControl::GetMarkHitRect() const {
  if (!HasMark() || !HandleAllocated()) return RECT{};
  TkdBarPaintWindow W;
  DescribeMark(nullptr, W);
  if (FDockingStyle == dsNone && !W.ShowsQuickCustomizeMark) return RECT{};
  return PainterOfWindow(this)->MarkHitRect(W);
}

// In window coordinates: a docked bar's rectangle is shifted by the client offset, a floating
// one's fits already.
RECT TkdBarControl::GetMarkWindowRect() const {
  RECT R = GetMarkHitRect();
  if (FDockingStyle != dsNone && !IsRectEmpty(&R)) {
    const POINT O = ClientOffsetOf(FHandle);
    OffsetRect(&R, O.x, O.y);
  }
  return R;
}

// The reverse conversion. With a client offset of 4,26, a floating bar's mark at 150,6 becomes
// 146,-20: negative, because the caption lies above the client area.
RECT TkdBarControl::MarkClientRect() const {
  RECT R = GetMarkHitRect();
  if (FDockingStyle == dsNone && !IsRectEmpty(&R)) {
    const POINT O = ClientOffsetOf(FHandle);
    OffsetRect(&R, -O.x, -O.y);
  }
  return R;
}

RECT TkdBarControl::MarkScreenRect() const {
  RECT R = MarkClientRect();
  if (HandleAllocated()) MapWindowPoints(FHandle, nullptr, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

// Stretches a docked bar's mark across the thickness of the bar, so that the window opens at the
// bar's edge and not over it: on a horizontal bar 26 high, a mark from 3 to 20 becomes 0 to 26.
// The result is in screen coordinates.
RECT TkdBarControl::QuickWindowAnchor() const {
  RECT R = MarkClientRect();
  if (FDockingStyle != dsNone && HandleAllocated() && !IsRectEmpty(&R)) {
    RECT Client{};
    ::GetClientRect(FHandle, &Client);
    // A hit rectangle reaching into the border keeps its reach.
    if (IsVertical()) {
      R.left = std::min(R.left, Client.left);
      R.right = std::max(R.right, Client.right);
    } else {
      R.top = std::min(R.top, Client.top);
      R.bottom = std::max(R.bottom, Client.bottom);
    }
  }
  if (HandleAllocated()) MapWindowPoints(FHandle, nullptr, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

// State 0 is normal, 1 is hot and 2 has the quick window open. Nothing changes while the bars are
// customized.
void TkdBarControl::SetMarkState(int32_t State) {
  const int32_t Old = FMarkState;
  if (Old == State || IsCustomizing()) return;
  // Stored before the window is opened or closed, because that can lead back into this method,
  // which must then see the new state.
  FMarkState = State;
  StopBarTimer();
  QuickControlForMark(this, Old, State);
  // The hot mark names what it offers; back to normal with nothing selected, the hint goes.
  if (TkdBarManager* M = GetBarManager()) {
    if (State == 1) {
      // The caption band sends no mouse leave: a timer watches the mouse leave the mark.
      if (FDockingStyle == dsNone && HandleAllocated()) FBarTimer = SetTimer(FHandle, kBarTimerId, 50, nullptr) != 0;
      M->UpdateHint(true, GetResourceText(SkdMoreButtonsHint));
    } else if (State == 0 && !FSelectedControl) {
      M->UpdateHint(false);
    }
  }
  if (HandleAllocated()) {
    // Carries the toolbar along, so that a painter can have a floating bar's caption repainted. It
    // is described only now, with the new state already in place.
    TMarkPaintWindow W;
    DescribeMark(nullptr, W);
    W.Toolbar = this;
    PainterOfWindow(this)->InvalidateMark(W);
  }
}

void TkdBarControl::StopBarTimer() {
  if (!FBarTimer) return;
  // The flag goes down even if the window handle no longer exists and there is no timer left to
  // kill.
  FBarTimer = false;
  if (HandleAllocated()) KillTimer(FHandle, kBarTimerId);
}

// Runs every 50 ms while a floating bar's mark is hot. It goes on while the cursor stays on the
// mark of a visible window; otherwise it stops and only a hot mark returns to normal, so an open
// quick window is left alone.
void TkdBarControl::BarTimerTick() {
  POINT P{};
  GetCursorPos(&P);
  const RECT Mark = MarkScreenRect();
  if (HandleAllocated() && IsWindowVisible(FHandle) && PtInRect(&Mark, P)) return;
  StopBarTimer();
  if (FMarkState == 1) SetMarkState(0);
}

void TkdBarControl::QuickControlGone(TkdBarQuickControl* Control) {
  // A window that is no longer the toolbar's current one must not reset the mark. Clearing the
  // pointer before SetMarkState leaves QuickControlForMark nothing to close a second time.
  if (FQuickControl != Control) return;
  FQuickControl = nullptr;
  if (FMarkState == 2) SetMarkState(0);
}

bool TkdBarControl::MarkMouseMove(POINT P) {
  // Every shown mark lights and opens quick customization: in the styles without a mark of
  // their own it is the only way to the buttons a truncated toolbar hides.
  const RECT Mark = MarkClientRect();
  // State 2 matches neither change below, so moving the mouse does not close an open quick window.
  // The result tells the caller whether the point is on the mark.
  const bool Over = PtInRect(&Mark, P) != 0 && !IsCustomizing();
  if (Over && FMarkState == 0) SetMarkState(1);
  if (!Over && FMarkState == 1) SetMarkState(0);
  return Over;
}

// True means that the press was used up by the mark.
bool TkdBarControl::MarkLButtonDown(POINT P) {
  const RECT Mark = MarkClientRect();
  if (IsCustomizing() || !HasMark() || !PtInRect(&Mark, P)) {
    // A press elsewhere drops the note, or it would swallow a later, unrelated press on the mark.
    MarkHitOnClose = false;
    return false;
  }
  if (MarkHitOnClose) {
    // This press closed the quick window already.
    MarkHitOnClose = false;
    return true;
  }
  if (FActive) SetActive(false);
  // Pressing the mark of an open window closes it and leaves the mark hot, not normal, because the
  // cursor is still on it.
  SetMarkState(FMarkState == 2 ? 1 : 2);
  return true;
}
