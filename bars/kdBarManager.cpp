// The bar manager and the process-wide services of the command bars.
#include "bars/kdBarManager.h"

#include "bars/kdBarPopupMenu.h"

#include <algorithm>

#include "bars/kdBarBackgrounds.h"
#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarHints.h"
#include "bars/kdBarHooks.h"
#include "bars/kdBarEditItems.h"
#include "bars/kdBarExtItems.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

// Runs the command bars of a form (items, bars, dock sites, image lists, fonts, style and brushes)
// beside process-wide lists of item kinds, bar windows, temporary items and managers, which free
// functions reach through Unit(). A manager needs a form as owner, and a second one for the same
// form is refused with an exception. Style, theme and look changes meet in StyleChanged, which
// picks the painter class before it reads metrics from it; font changes meet in FontChanged, image
// list changes in RefreshImageItems. Loaded applies the form's own state first and the saved
// layout over it. The destructor closes open menus first, then drops links and brushes, bars,
// items and categories, in that order.
KLV_CLASS_IMPL(TkdBarManager)
KLV_CLASS_IMPL(EkdBarManagerError)

namespace {

// Compares byte by byte without regard to case. The casts to unsigned char matter: toupper is
// undefined for negative values, which a plain char above 127 can have.
bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (std::toupper(static_cast<unsigned char>(A[I])) != std::toupper(static_cast<unsigned char>(B[I]))) return false;
  return true;
}

// The theme classes whose visual styles the bars need: ComboBox, Edit, Progress, Rebar,
// ScrollBar, Spin, Status, ToolBar and Window.
constexpr uint32_t kBarThemeClasses =
    (1u << 2) | (1u << 3) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 14) | (1u << 18) | (1u << 23);

// Tells the shared image list code which of the lists has changed; it travels as a plain int
// through the change links, SetImageList and RefreshImageItems.
enum TImageListKind { ilImages, ilLargeImages, ilHotImages, ilDisabledImages, ilDisabledLargeImages };

// Ties an item class to the class that shows it on a bar. Public decides whether
// PublicItemKindCount and PublicItemKind take the kind into account.
struct TItemKind {
  TClass ItemClass;
  TClass ViewClass;
  bool Public;
};

// The unit's process-wide state, started on first use and ended at exit: the built-in
// item kinds are registered in the order the customizing lists show them.
struct TBarsUnit {
  std::vector<TItemKind> Kinds;
  std::vector<TCustomkdBarControl*> BarControls;
  std::vector<TkdBarItem*> TempItems;
  TkdBarManagerList Managers;
  // The kinds the constructor registered, kept apart from Kinds so that the destructor undoes just
  // these. Kinds added through RegisterItemKind are not in it.
  std::vector<TClass> BuiltIn;

  TBarsUnit() {
    Register(TkdBarButton::StaticClass(), TkdBarButtonControl::StaticClass(), true);
    Register(TkdBarEdit::StaticClass(), TkdBarEditControl::StaticClass(), true);
    Register(TCustomkdBarCombo::StaticClass(), TCustomkdBarComboControl::StaticClass(), true);
    Register(TkdBarCombo::StaticClass(), TkdBarComboControl::StaticClass(), true);
  }
  // Undoes the built-in registrations in reverse order. A kind that UnregisterItemKind has already
  // taken out is skipped, so its class is not unregistered a second time.
  ~TBarsUnit() {
    for (auto It = BuiltIn.rbegin(); It != BuiltIn.rend(); ++It) {
      auto K = std::find_if(Kinds.begin(), Kinds.end(), [&](const TItemKind& R) { return R.ItemClass == *It; });
      if (K == Kinds.end()) continue;
      Kinds.erase(K);
      UnRegisterClass(*It);
    }
  }
  // Works on the members directly. Going through Unit() or RegisterItemKind here would re-enter
  // the static object while it is still being constructed.
  void Register(TClass Item, TClass View, bool Public) {
    Kinds.push_back(TItemKind{Item, View, Public});
    RegisterClass(Item);
    BuiltIn.push_back(Item);
  }
};

// A function-local static is built at the first call, so the lists are ready even for code that
// runs during the start-up of other units.
TBarsUnit& Unit() {
  static TBarsUnit U;
  return U;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Process-wide lists

TkdBarManagerList& BarManagerList() { return Unit().Managers; }

// An index outside the list gives null instead of an error.
TkdBarManager* TkdBarManagerList::GetManager(int32_t Index) const {
  return Index >= 0 && Index < Count() ? FManagers[static_cast<size_t>(Index)] : nullptr;
}

// Returns the first manager in list order that is customizing or designing, or null when there is
// none.
TkdBarManager* TkdBarManagerList::CustomizingManager() const {
  for (TkdBarManager* M : FManagers)
    if (M->IsCustomizingOrDesigning()) return M;
  return nullptr;
}

void TkdBarManagerList::Remove(TkdBarManager* Manager) {
  auto It = std::find(FManagers.begin(), FManagers.end(), Manager);
  if (It != FManagers.end()) FManagers.erase(It);
}

// Finds the manager by the address of its owner form. The constructor uses this to refuse a second
// manager, so at most one can match.
TkdBarManager* ManagerOfForm(const TComponent* Form) {
  if (!Form) return nullptr;
  const TkdBarManagerList& L = BarManagerList();
  for (int32_t I = 0; I < L.Count(); ++I)
    if (L.GetManager(I)->GetOwnerForm() == Form) return L.GetManager(I);
  return nullptr;
}

// The caller must pair this with UnregisterItemKind, since the unit's destructor undoes its
// built-in kinds only. Duplicates are not filtered: a class registered twice has two records, and
// lookups take the first.
void RegisterItemKind(TClass ItemClass, TClass ViewClass, bool Public) {
  Unit().Kinds.push_back(TItemKind{ItemClass, ViewClass, Public});
  RegisterClass(ItemClass);
}

void UnregisterItemKind(TClass ItemClass) {
  auto& K = Unit().Kinds;
  auto It = std::find_if(K.begin(), K.end(), [&](const TItemKind& R) { return R.ItemClass == ItemClass; });
  // An unknown class is left alone, so UnRegisterClass is called only for a class that had a
  // record.
  if (It == K.end()) return;
  K.erase(It);
  UnRegisterClass(ItemClass);
}

// The class must match exactly. An item class derived from a registered one gets null here, not
// the view class of its parent.
TClass ItemKindViewClass(TClass ItemClass) {
  for (const TItemKind& R : Unit().Kinds)
    if (R.ItemClass == ItemClass) return R.ViewClass;
  return nullptr;
}

int32_t ItemKindCount() { return static_cast<int32_t>(Unit().Kinds.size()); }

int32_t PublicItemKindCount() {
  return static_cast<int32_t>(
      std::count_if(Unit().Kinds.begin(), Unit().Kinds.end(), [](const TItemKind& R) { return R.Public; }));
}

// Index counts public kinds only. With kinds public, hidden, public and Index 1, the first lowers
// Index to 0, the hidden one is passed over without touching it, and the third is returned.
TClass PublicItemKind(int32_t Index) {
  if (Index < 0) return nullptr;
  for (const TItemKind& R : Unit().Kinds)
    if (R.Public && Index-- == 0) return R.ItemClass;
  return nullptr;
}

// Builds the name from the class name without its first letter and the lowest free number. With
// kdBarButton1 taken, TkdBarButton gives kdBarButton2. ItemByName ignores case, so names that
// differ in case alone also count as taken. Without a manager there is nothing to compare with and
// the number is 1.
std::string UniqueItemName(const TkdBarManager* Manager, TClass ItemClass) {
  const std::string Base = std::string(ItemClass->ClassName()).substr(1);
  for (int32_t N = 1;; ++N) {
    std::string Name = Base + std::to_string(N);
    if (!Manager || !Manager->ItemByName(Name)) return Name;
  }
}

void AddBarControl(TCustomkdBarControl* Control) { Unit().BarControls.push_back(Control); }

void RemoveBarControl(TCustomkdBarControl* Control) {
  auto& L = Unit().BarControls;
  auto It = std::find(L.begin(), L.end(), Control);
  if (It != L.end()) L.erase(It);
}

// Compares addresses and does not read through Control, so it can be asked about a pointer whose
// object may already be gone.
bool IsLiveBarControl(const TObject* Control) {
  if (!Control) return false;
  const auto& L = Unit().BarControls;
  return std::any_of(L.begin(), L.end(), [&](const TCustomkdBarControl* C) { return C == Control; });
}

int32_t BarControlCount() { return static_cast<int32_t>(Unit().BarControls.size()); }

TCustomkdBarControl* GetBarControl(int32_t Index) {
  const auto& L = Unit().BarControls;
  return Index >= 0 && Index < static_cast<int32_t>(L.size()) ? L[static_cast<size_t>(Index)] : nullptr;
}

void AddTempItem(TkdBarItem* Item) { Unit().TempItems.push_back(Item); }

void RemoveTempItem(TkdBarItem* Item) {
  auto& L = Unit().TempItems;
  auto It = std::find(L.begin(), L.end(), Item);
  if (It != L.end()) L.erase(It);
}

int32_t TempItemCount() { return static_cast<int32_t>(Unit().TempItems.size()); }

// Frees the temporary items that no view shows any more; items with views stay for a later call.
// The walk runs from the back so that an item leaving the list does not shift those still to be
// looked at.
void FreeUnusedTempItems() {
  auto& L = Unit().TempItems;
  for (size_t I = L.size(); I-- > 0;) {
    // Freeing one item may take others out with it, which can leave the index past the new end.
    if (I >= L.size()) continue;
    TkdBarItem* Item = L[I];
    if (!Item->HasViews()) TObject::Free(Item);  // leaves the list by itself
  }
}

TkdBarItemVisible VisibleToItemVisible(bool Visible) { return Visible ? ivAlways : ivNever; }

// Drops the accelerator marks from a caption: "&File" becomes "File" and "A && B" becomes "A & B".
// A single "&" at the very end marks nothing and is kept.
std::string RemoveAccelerators(std::string_view Text) {
  std::string R;
  R.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '&' && I + 1 < Text.size()) {
      ++I;  // the next character stays, a second "&" included
    }
    R += Text[I];
  }
  return R;
}

// Value 255 means opaque and takes the layered style off again; lower values make the window
// translucent. A null window is ignored.
void SetWindowAlphaBlend(HWND Window, uint8_t Value) {
  if (!Window) return;
  const LONG ExStyle = GetWindowLong(Window, GWL_EXSTYLE);
  if (Value < 255) {
    // The layered style has to be set before SetLayeredWindowAttributes, which fails on a window
    // without it.
    if (!(ExStyle & WS_EX_LAYERED)) SetWindowLong(Window, GWL_EXSTYLE, ExStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(Window, 0, Value, LWA_ALPHA);
    return;
  }
  if (!(ExStyle & WS_EX_LAYERED)) return;
  SetWindowLong(Window, GWL_EXSTYLE, ExStyle & ~LONG(WS_EX_LAYERED));
  // A window that stops being layered must be drawn afresh, frame and children included, or parts
  // of it stay unpainted.
  RedrawWindow(Window, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

int32_t MinItemWidth(int32_t Width) { return Width < 20 ? 20 : Width; }

// Replaces the GDI font in Handle. The old one is deleted first, so it must not be selected into a
// device context at that time. The caller owns the result, and a null Font leaves the handle null.
void CreateBarFont(TFont* Font, HFONT& Handle, bool Scaled) {
  if (Handle) DeleteObject(Handle);
  Handle = nullptr;
  if (!Font) return;
  LOGFONTA LF = Font->GetLogFont();
  if (Scaled) {
    LOGFONTA Icon{};
    if (SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof(Icon), &Icon, 0)) {
      // Negative heights give the character height in pixels, so a value of -10 or above is too
      // small or not in that form and becomes -11. An icon font of -8 gives -11, while -13 is
      // taken as it is.
      LF.lfHeight = Icon.lfHeight >= -10 ? -11 : Icon.lfHeight;
    }
  }
  Handle = CreateFontIndirectA(&LF);
}

// Turns bmsUseLookAndFeel into a concrete style, while other styles are returned unchanged. The
// native look wins when visual styles are usable; otherwise the kind decides, and a missing look
// counts as lfUltraFlat and gives bmsFlat. Manager must not be null.
TkdBarManagerStyle EffectiveBarStyle(const TkdBarManager* Manager) {
  const TkdBarManagerStyle S = Manager->GetStyle();
  if (S != bmsUseLookAndFeel) return S;
  const TkcLookAndFeel* LF = Manager->GetLookAndFeel();
  if (LF && LF->GetNativeStyle() && Manager->BarVisualStylesUsable()) return bmsXP;
  switch (LF ? LF->GetKind() : lfUltraFlat) {
    case lfFlat: return bmsEnhanced;
    case lfStandard: return bmsStandard;
    default: return bmsFlat;
  }
}

bool HasEnhancedLook(const TkdBarManager* Manager) { return EffectiveBarStyle(Manager) != bmsStandard; }

void DesignModifiedOf(TkdBarManager* Manager) {
  if (Manager) Manager->DesignerModified();
}

// ---------------------------------------------------------------------------------------
// TkdBarManager: construction and destruction

TkdBarManager::TkdBarManager(TComponent* AOwner) : TComponent(AOwner) {
  RegisterSubItemKinds();
  // The extra kinds follow the core ones in the lists the user adds commands from.
  ExtItemsInitialization();
  // Without an owner the application's main form takes the manager in, and is then held to the
  // same checks as a form passed by the caller.
  TComponent* Owner = AOwner;
  if (!Owner && Application && Application->GetMainForm()) {
    Owner = Application->GetMainForm();
    Owner->InsertComponent(this);
  }
  auto* Form = dynamic_cast<TCustomForm*>(Owner);
  if (!Form) throw EkdBarManagerError(GetResourceText(SkdBarManagerBadOwner));
  if (ManagerOfForm(Form)) throw EkdBarManagerError(GetResourceText(SkdBarManagerMoreThanOne));
  FOwnerForm = Form;
  // Joins the manager list; the first manager puts in the thread's hooks.
  InstallBarHooks(this);

  // From here on the destructor does its clean-up and DesignerModified can record changes.
  FConstructed = true;
  // Either the manager or its form being designed is enough.
  FDesigning = ComponentState().Contains(csDesigning) || Form->ComponentState().Contains(csDesigning);
  FCategories = std::make_unique<TkdBarManagerCategories>(this);
  // A manager that is being loaded starts without a category; one made by code gets the default
  // one, so that its items have a category to go to.
  if (!IsLoading()) FCategories->Add(GetResourceText(SkdDefaultCategory));
  FPopupMenuLinks = std::make_unique<TkdBarPopupMenuLinks>(this);
  FBars = std::make_unique<TkdBars>(this);
  FFont = std::make_unique<TFont>();
  // Any change to the font object arrives at FontChanged, also one made directly on the object and
  // not through SetFont.
  FFont->OnChange = TNotifyEvent(this, &TkdBarManager::FontChanged);

  // Gives each list its own link but one shared handler. Which is captured by value, so the
  // handler still knows its list after the constructor has returned.
  auto MakeLink = [this](std::unique_ptr<TChangeLink>& Link, int Which) {
    Link = std::make_unique<TChangeLink>();
    Link->OnChange = TNotifyEvent([this, Which](TObject*) { ImageListChanged(Which); });
  };
  MakeLink(FImagesLink, ilImages);
  MakeLink(FLargeImagesLink, ilLargeImages);
  MakeLink(FHotImagesLink, ilHotImages);
  MakeLink(FDisabledImagesLink, ilDisabledImages);
  MakeLink(FDisabledLargeImagesLink, ilDisabledLargeImages);
  FThemeListener = std::make_unique<TkdThemeChangedNotificator>();
  FThemeListener->ThemeChangedHandler = TDelegate<void()>(this, &TkdBarManager::ThemeChanged);

  FInitialUseCount = InitialUseCountOf(FMostRecentItemsPercents);
  FBackgrounds = std::make_unique<TkdBarBackgrounds>(this);
  // The painter class has to be chosen before CalcItemMetrics, which takes its paddings and arrow
  // size from it.
  UpdatePainterClass();
  CalcItemMetrics();

  FLookAndFeel = std::make_unique<TkcLookAndFeel>(this);
  FLookAndFeel->OnChanged = TkcLookAndFeelChangedEvent(this, &TkdBarManager::LookAndFeelChanged);
  FStyle = bmsStandard;  // so that the setter below restyles
  SetStyle(bmsEnhanced);
  // Cleared first because the setter returns early on an equal value. Going through it loads the
  // system's menu font into FFont.
  FUseSystemFont = false;
  SetUseSystemFont(true);
  // Comes last because it ends in RepaintAll, which goes over the docks and bars, and because the
  // theme brush depends on the check for visual styles made above.
  CreateBrushes();
}

namespace {

// A menu window reads its manager for its owner window, font and painter, and popups
// whose entries are their own (the customizing popup, for one) are freed by nothing
// else: every open menu of the manager closes while the manager is still whole, and
// the active chain is left, so that neither the menus nor the active window outlive it.
void CloseWindowsOfDyingManager(TkdBarManager* Manager) {
  // A close may close others of its chain: the list is searched again after each.
  for (bool Closed = true; Closed;) {
    Closed = false;
    for (int32_t I = 0; I < BarControlCount() && !Closed; ++I) {
      auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(GetBarControl(I));
      // A menu that is already closing may still be listed. Without the IsClosing test it would be
      // picked again after each Close and the loop would not end.
      if (Menu && !Menu->IsClosing() && Menu->GetBarManager() == Manager) {
        Menu->Close();
        Closed = true;
      }
    }
  }
  // The active window need not be a menu, so it is dealt with separately once the menus are
  // closed.
  if (TCustomkdBarControl* W = TCustomkdBarControl::ActiveBarControl(); W && W->GetBarManager() == Manager)
    W->CloseAll();
}

}  // namespace

TkdBarManager::~TkdBarManager() {
  if (!FConstructed) return;
  // A form that frees its components before its window: the layout is written now.
  if (FOwnerForm && FOwnerForm->ComponentState().Contains(csDestroying)) FormMessage(WM_DESTROY, 0, 0);
  CloseWindowsOfDyingManager(this);
  // The sources of change notices go early: a look or theme change arriving later would restyle
  // bars that are being taken down.
  FLookAndFeel.reset();
  FThemeListener.reset();
  ForgetBarHintManager(this);
  // Goes over a copy, since a group that hears of the manager's end may change FGroups.
  for (TkdBarGroup* Group : std::vector<TkdBarGroup*>(FGroups)) Group->BarManagerDestroyed();
  FGroups.clear();
  FPopupMenuLinks.reset();
  // An open toolbars popup goes with its entries.
  FToolbarsPopupEntries.reset();
  ReleaseBrushes();
  // The image lists belong to others and may live on, so each must forget its link before the link
  // is freed, or it would later notify a dead object.
  auto Unlink = [](TCustomImageList* List, std::unique_ptr<TChangeLink>& Link) {
    if (List && Link) List->UnRegisterChanges(Link.get());
    Link.reset();
  };
  Unlink(FImages, FImagesLink);
  Unlink(FLargeImages, FLargeImagesLink);
  Unlink(FHotImages, FHotImagesLink);
  Unlink(FDisabledImages, FDisabledImagesLink);
  Unlink(FDisabledLargeImages, FDisabledLargeImagesLink);
  FFont.reset();
  if (FBarFont) DeleteObject(FBarFont);
  FBarFont = nullptr;
  // The bars go before the items they show. From here on FBars is null, which RepaintAll and
  // RemoveDockControl check for. The item loop below ends because each freed item takes itself out
  // of FItems.
  FBars.reset();
  while (!FItems.empty()) TObject::Free(FItems.back());  // each leaves the list itself
  FCategories.reset();
  // Leaves the manager list; the last manager takes the hooks out.
  RemoveBarHooks(this);
}

// Brings the loaded state to life in layers: category visibility, item visibility, the bars as the
// form describes them, then the user's stored layout on top.
void TkdBarManager::Loaded() {
  TComponent::Loaded();
  ++FReadCount;
  for (int32_t I = 0; I < GetCategoryCount(); ++I)
    if (FCategories->HasRecord(I)) SetCategoryItemsVisible(I, FCategories->GetLoadedItemsVisible(I));
  // While updates are locked, neither the items and bars nor the saved layout are applied here.
  if (FLockUpdate) return;
  // While this flag is set, DoBarDockingStyleChange is silent, so placing bars from stored data
  // neither raises the event nor marks the manager as changed. The scope guard clears the flag
  // even if reading throws.
  FBars->SetLoading(true);
  {
    TScopeExit Done([this] { FBars->SetLoading(false); });
    for (TkdBarItem* Item : std::vector<TkdBarItem*>(FItems)) Item->ApplyLoadedVisible();
    for (int32_t I = 0; I < FBars->Count(); ++I) {
      TkdBar* Bar = FBars->GetItem(I);
      // Must come before the saved layout is read, which changes the bars from the state set up
      // here.
      Bar->MarkFromStoredDescription();
      Bar->ApplyLoadedState();
    }
    // A design copy reads no layout: it is the form as its code builds it.
    if (!FDesigning && !BuildingBarDesignCopy()) {
      // With both stores switched on, the ini file is read second and so has the last word.
      if (StoreInRegistry) ReadLayoutFromRegistry(RegistryPath);
      if (StoreInIniFile) ReadLayoutFromIni(IniFileName);
    }
  }
  for (TkdDockControl* Dock : FDockControls) Dock->Realign();
}

// At design time, items named after the manager follow its new name: when Bars1 becomes MainBars,
// Bars1Open becomes MainBarsOpen. Items with another owner than the manager are left alone.
void TkdBarManager::SetName(const std::string& NewName) {
  const std::string OldName = GetName();
  TComponent::SetName(NewName);
  if (!FDesigning || OldName.empty() || OldName == NewName) return;
  for (TkdBarItem* Item : FItems) {
    if (Item->Owner() != Owner()) continue;
    const std::string& N = Item->GetName();
    // An item must have something after the old name, so one that is called exactly like it is not
    // renamed. The prefix is compared without regard to case.
    if (N.size() <= OldName.size() || !SameText(std::string_view(N).substr(0, OldName.size()), OldName)) continue;
    try {
      Item->SetName(NewName + N.substr(OldName.size()));
    } catch (const EComponentError&) {
      // a name the library refuses keeps the old one
    }
  }
}

void TkdBarManager::DesignerModified() {
  // Changes made while the manager is built, loaded or destroyed are not edits and leave FChanged
  // as it is.
  if (!FConstructed || IsLoading() || IsDestroying()) return;
  FChanged = true;
}

// ---------------------------------------------------------------------------------------
// Items, bars and dock sites

TkdBarItem* TkdBarManager::GetItem(int32_t Index) const {
  return Index >= 0 && Index < GetItemCount() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

// Ignores case, as component names do. Returns the first match, or null.
TkdBarItem* TkdBarManager::ItemByName(std::string_view Name) const {
  for (TkdBarItem* Item : FItems)
    if (SameText(Item->GetName(), Name)) return Item;
  return nullptr;
}

// NewIndex is the place the item has afterwards. Moving 0 to 2 in A B C D first leaves B C D and
// then gives B C A D. Indexes outside the list change nothing.
void TkdBarManager::MoveItem(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex || !GetItem(CurIndex) || !GetItem(NewIndex)) return;
  TkdBarItem* Item = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, Item);
  DesignerModified();
}

void TkdBarManager::ExchangeItem(int32_t Index1, int32_t Index2) {
  if (Index1 == Index2 || !GetItem(Index1) || !GetItem(Index2)) return;
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  DesignerModified();
}

// Fills List in item order and returns its size. List is emptied even when the category index is
// invalid, so old contents never remain.
int32_t TkdBarManager::ItemsOfCategory(int32_t Category, std::vector<TkdBarItem*>& List) const {
  List.clear();
  if (Category < 0 || Category >= GetCategoryCount()) return 0;
  for (TkdBarItem* Item : FItems)
    if (Item->GetCategory() == Category) List.push_back(Item);
  return static_cast<int32_t>(List.size());
}

// At design time this is the whole category. At run time, items hidden from customizing are left
// out, and ivInCustomizing items appear only while customizing is on.
int32_t TkdBarManager::VisibleItemsOfCategory(int32_t Category, std::vector<TkdBarItem*>& List) const {
  if (FDesigning) return ItemsOfCategory(Category, List);
  List.clear();
  if (Category < 0 || Category >= GetCategoryCount()) return 0;
  for (TkdBarItem* Item : FItems) {
    if (Item->GetCategory() != Category || Item->IsHiddenFromCustomizing()) continue;
    const TkdBarItemVisible V = Item->GetVisible();
    if (V == ivAlways || (V == ivInCustomizing && FCustomizing)) List.push_back(Item);
  }
  return static_cast<int32_t>(List.size());
}

// Adding an item a second time has no effect, so one removal is enough to take it out.
void TkdBarManager::AddItem(TkdBarItem* Item) {
  if (std::find(FItems.begin(), FItems.end(), Item) == FItems.end()) FItems.push_back(Item);
}

void TkdBarManager::RemoveItem(TkdBarItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) FItems.erase(It);
  // The customizing form is told even if the item was not in the list, so that it does not keep a
  // pointer to it.
  CustomizingFormItemRemoved(Item);
}

void TkdBarManager::ItemChanged(TkdBarItem*) {
  // The form may be serving another manager, whose command list has nothing to do with this item.
  if (TkdBarCustomizingForm* F = CustomizingForm(); F && F->GetBarManager() == this) F->LBCommands->Invalidate();
}

// Unlike ItemByName this compares with case. If several bars share the name, the first is
// returned.
TkdBar* TkdBarManager::BarByName(std::string_view Name) const {
  for (int32_t I = 0; I < FBars->Count(); ++I)
    if (FBars->GetItem(I)->Name == Name) return FBars->GetItem(I);
  return nullptr;
}

TkdBar* TkdBarManager::BarByCaption(std::string_view Caption) const {
  for (int32_t I = 0; I < FBars->Count(); ++I)
    if (FBars->GetItem(I)->GetCaption() == Caption) return FBars->GetItem(I);
  return nullptr;
}

TkdBarControl* TkdBarManager::GetMainMenuControl() const { return FMainMenuBar ? FMainMenuBar->GetControl() : nullptr; }

TkdDockControl* TkdBarManager::GetDockControl(int32_t Index) const {
  return Index >= 0 && Index < GetDockControlCount() ? FDockControls[static_cast<size_t>(Index)] : nullptr;
}

void TkdBarManager::AddDockControl(TkdDockControl* DockControl) {
  if (!DockControl || std::find(FDockControls.begin(), FDockControls.end(), DockControl) != FDockControls.end()) return;
  FDockControls.push_back(DockControl);
  // Asks for a notice when the dock is freed; Notification then calls RemoveDockControl, so
  // FDockControls does not keep a dead pointer.
  DockControl->FreeNotification(this);
}

// Remembers a bar for ShowBarsAgain, at most once. The list holds plain pointers, so a bar must be
// taken out with ForgetBarToShowAgain before it is freed.
void TkdBarManager::AddBarToShowAgain(TkdBar* Bar) {
  if (Bar && std::find(FBarsToShowAgain.begin(), FBarsToShowAgain.end(), Bar) == FBarsToShowAgain.end())
    FBarsToShowAgain.push_back(Bar);
}

void TkdBarManager::ForgetBarToShowAgain(TkdBar* Bar) {
  FBarsToShowAgain.erase(std::remove(FBarsToShowAgain.begin(), FBarsToShowAgain.end(), Bar), FBarsToShowAgain.end());
}

// Shows the remembered bars that wait for this dock. Bars belonging to other docks stay in the
// list for a later call.
void TkdBarManager::ShowBarsAgain(TkdDockControl* Dock) {
  if (IsDestroying() || !Dock) return;
  for (size_t I = FBarsToShowAgain.size(); I-- > 0;) {
    if (I >= FBarsToShowAgain.size()) continue;  // a bar's showing changed the list
    TkdBar* Bar = FBarsToShowAgain[I];
    const bool Docked = Bar->GetDockingStyle() != dsNone;
    // A docked bar waits for its own dock, while a floating bar is shown again with any built-in
    // dock.
    if (Docked ? Bar->GetRealDockControl() != Dock : !Dock->IsBuiltIn()) continue;
    // Taken out before the bar is shown, since showing it can change the list and make the index
    // point elsewhere.
    FBarsToShowAgain.erase(FBarsToShowAgain.begin() + static_cast<ptrdiff_t>(I));
    TkdBarControl* W = Bar->GetControl();
    // A window the class library made again with its parent needs nothing.
    if (!Bar->GetVisible() || (W && W->HandleAllocated())) continue;
    // The bar already counts as visible, so it is switched off first to make the second call a
    // real change that shows it again.
    Bar->SetVisible(false);
    Bar->SetVisible(true);
  }
}

// Detaches a dock that is leaving: bars that refer to it lose the reference, and visible bars that
// stand in it are hidden. Reached from Notification too, when the dock is being freed.
void TkdBarManager::RemoveDockControl(TkdDockControl* DockControl) {
  auto It = std::find(FDockControls.begin(), FDockControls.end(), DockControl);
  if (It == FDockControls.end()) return;
  // FBars is null late in the destructor, when docks can still report their end.
  if (FBars) {
    for (int32_t I = 0; I < FBars->Count(); ++I) {
      TkdBar* Bar = FBars->GetItem(I);
      if (Bar->GetDockControl() == DockControl) Bar->SetDockControl(nullptr);
      if (Bar->GetDockedDockControl() == DockControl) Bar->SetDockedDockControl(nullptr);
      if (Bar->GetVisible() && Bar->GetRealDockControl() == DockControl) Bar->SetVisible(false);
    }
  }
  // Hiding bars may have changed FDockControls and made the first iterator invalid, so the dock is
  // looked up again.
  It = std::find(FDockControls.begin(), FDockControls.end(), DockControl);
  if (It != FDockControls.end()) FDockControls.erase(It);
  if (FBars) FBars->ForgetDockControl(DockControl);
  // A dock that lives on goes back to its parent's colour; one being destroyed must not be touched
  // this way.
  if (!DockControl->ComponentState().Contains(csDestroying)) DockControl->SetParentColor(true);
}

// Sizes in the order left, right, top, bottom, with 0 for a missing dock. SetDockControlHeights
// relies on the same order.
std::vector<int32_t> TkdBarManager::GetDockControlHeights() const {
  std::vector<int32_t> R;
  for (TkdBarDockingStyle S : {dsLeft, dsRight, dsTop, dsBottom}) {
    TkdDockControl* D = FBars->GetDockControl(S);
    R.push_back(D ? D->GetDockSize() : 0);
  }
  return R;
}

void TkdBarManager::SetDockControlHeights(const std::vector<int32_t>& Sizes) {
  const TkdBarDockingStyle Order[] = {dsLeft, dsRight, dsTop, dsBottom};
  // A shorter list sets just the first docks, entries after the fourth are ignored, and the place
  // of a missing dock is skipped.
  for (size_t I = 0; I < Sizes.size() && I < 4; ++I)
    if (TkdDockControl* D = FBars->GetDockControl(Order[I])) D->SetDockSize(Sizes[I]);
}

// The lock is a flag and not a counter. Code that locks for a while must save the old value and
// put it back, as RefreshImageItems does, or it would end a lock its caller still needs.
void TkdBarManager::SetLockUpdate(bool Value) {
  if (FLockUpdate == Value) return;
  FLockUpdate = Value;
  // Locking switches the visible docks' redraw off, which takes their visible bit away:
  // unlocking gives it back to every dock that is to be visible.
  for (TkdDockControl* Dock : FDockControls) {
    if (!Dock->HandleAllocated() || !Dock->GetVisible()) continue;
    // When locking, only windows now visible are switched off. When unlocking, IsWindowVisible
    // cannot be asked, because the lock itself made it answer no.
    if (!Value || IsWindowVisible(Dock->GetHandle())) SendMessage(Dock->GetHandle(), WM_SETREDRAW, !Value, 0);
  }
  for (int32_t I = 0; I < FBars->Count(); ++I) {
    TkdBar* Bar = FBars->GetItem(I);
    // Bars on show in a dock only have their redraw held back; hidden and floating bars take the
    // general lock.
    if (Bar->GetVisible() && Bar->GetDockingStyle() != dsNone)
      Bar->SetDockedRedrawLocked(Value);
    else
      Bar->SetLockUpdate(Value);
  }
  if (Value) return;
  for (TkdDockControl* Dock : FDockControls) {
    // The docks get their size and frame right first, since neither was drawn during the lock; the
    // bars are rebuilt after that.
    if (!Dock->HandleAllocated() || !IsWindowVisible(Dock->GetHandle())) continue;
    Dock->Realign();
    SendMessage(Dock->GetHandle(), WM_NCPAINT, 0, 0);
  }
  // Each dock lines its bars up once, after all of them are made again, instead of once
  // per bar.
  const std::vector<TkdDockControl*> Docks = FDockControls;
  for (TkdDockControl* Dock : Docks) Dock->HoldRealign();
  TScopeExit Release([&Docks] {
    for (TkdDockControl* Dock : Docks) Dock->ReleaseRealign();
  });
  for (int32_t I = 0; I < FBars->Count(); ++I) {
    TkdBar* Bar = FBars->GetItem(I);
    if (Bar->GetDockingStyle() != dsNone)
      if (TkdBarControl* C = Bar->GetControl()) C->Rebuild();
  }
}

// Finds the smallest count of which the remaining share still gives at least 1 in whole numbers.
// For 95 percent that is 20, as 20 * 5 / 100 is 1 while 19 * 5 / 100 is 0; for 0 percent it is 1.
// At 100 no count would do and the loop would not end, hence the early 0.
int32_t TkdBarManager::InitialUseCountOf(int32_t Percents) {
  if (Percents >= 100) return 0;
  for (int32_t N = 1;; ++N)
    if (N * (100 - Percents) / 100 > 0) return N;
}

// The bar's own ban comes first. After that the manager's NotDocking decides for built-in docks
// and for no dock at all, while any other dock decides for itself.
bool TkdBarManager::CanDocking(TkdBar* Bar, TkdBarDockingStyle Style, TkdDockControl* DockControl) {
  bool Answer;
  if (Bar && Bar->NotDocking.Contains(Style))
    Answer = false;
  else if (!DockControl || FBars->IsBuiltInDock(DockControl))
    Answer = !NotDocking.Contains(Style);
  else
    Answer = DockControl->AllowsDocking(Bar);
  // The handler comes last, when the rules have already given their answer.
  if (OnDocking) OnDocking(Bar, Style, DockControl, Answer);
  return Answer;
}

// ---------------------------------------------------------------------------------------
// Events

void TkdBarManager::DoClickItem(TkdBarItem* Item) {
  if (OnClickItem) OnClickItem(this, Item);
}
void TkdBarManager::DoBarAfterReset(TkdBar* Bar) {
  if (OnBarAfterReset) OnBarAfterReset(this, Bar);
}
void TkdBarManager::DoBarBeforeReset(TkdBar* Bar) {
  if (OnBarBeforeReset) OnBarBeforeReset(this, Bar);
}
void TkdBarManager::DoBarClose(TkdBar* Bar) {
  if (OnBarClose) OnBarClose(this, Bar);
}
void TkdBarManager::DoBarDockingStyleChange(TkdBar* Bar) {
  // Bars placed while a layout or form is being read are not moves by the user, so there is no
  // event and no change mark.
  if (FBars->IsLoading()) return;
  if (OnBarDockingStyleChange) OnBarDockingStyleChange(this, Bar);
  DesignerModified();
}
void TkdBarManager::DoCloseButtonClick() {
  if (OnCloseButtonClick) OnCloseButtonClick(this);
}
void TkdBarManager::DoHelpButtonClick() {
  if (OnHelpButtonClick) OnHelpButtonClick(this);
}
void TkdBarManager::DoShowCustomizingPopup(TkdBarItemLinks* Links) {
  if (OnShowCustomizingPopup) OnShowCustomizingPopup(this, Links);
}
void TkdBarManager::DoShowToolbarsPopup(TkdBarItemLinks* Links) {
  if (OnShowToolbarsPopup) OnShowToolbarsPopup(this, Links);
}

// ---------------------------------------------------------------------------------------
// Settings

void TkdBarManager::RelayoutAllBars() {
  // Bars without a window are passed over, as there is nothing to lay out.
  for (int32_t I = 0; I < FBars->Count(); ++I)
    if (TkdBarControl* C = FBars->GetItem(I)->GetControl()) C->Rebuild();
}

void TkdBarManager::SetShowHelpButton(bool Value) {
  if (FShowHelpButton == Value) return;
  FShowHelpButton = Value;
  CustomizingFormHelpButtonChanged();
}

// Marks the manager as changed and lets an open customizing form show the new option.
void TkdBarManager::OptionsChanged() {
  DesignerModified();
  CustomizingFormOptionsChanged();
}

void TkdBarManager::SetAutoDockColor(bool Value) {
  if (FAutoDockColor == Value) return;
  FAutoDockColor = Value;
  for (TkdDockControl* Dock : FDockControls) Dock->UpdateColors();
}

// With automatic colour the owner form's colour is read at each call, so FDockColor may hold an
// older value that is not in use.
TColor TkdBarManager::GetDockColor() const {
  if (FAutoDockColor && FOwnerForm) return FOwnerForm->GetColor();
  return FDockColor;
}

void TkdBarManager::SetDockColor(TColor Value) {
  // Setting the colour the form happens to have still goes through while the automatic colour is
  // on, because it has to turn that off.
  if (GetDockColor() == Value && !FAutoDockColor) return;
  FDockColor = Value;
  FAutoDockColor = false;
  for (TkdDockControl* Dock : FDockControls) Dock->UpdateColors();
}

void TkdBarManager::SetScaled(bool Value) {
  if (FScaled == Value) return;
  FScaled = Value;
  // With the system font in use the size comes from the system anyway, so only another font needs
  // its height adjusted here.
  if (FScaled && !FUseSystemFont) UpdateSystemFont();
}

// Copies the settings into the manager's own font, so the caller keeps Value. Null is ignored.
void TkdBarManager::SetFont(TFont* Value) {
  if (Value) FFont->Assign(Value);
}

void TkdBarManager::SetButtonArrowWidth(int32_t Value) {
  // Widths under 2 are refused, not raised to 2.
  if (Value < 2 || FButtonArrowWidth == Value) return;
  FButtonArrowWidth = Value;
  CalcItemMetrics();
  RelayoutAllBars();
}

void TkdBarManager::SetLargeButtonArrowWidth(int32_t Value) {
  if (Value < 2 || FLargeButtonArrowWidth == Value) return;
  FLargeButtonArrowWidth = Value;
  // No CalcItemMetrics here, unlike the normal arrow width: the large arrow is asked from the
  // painter whenever it is needed and is not kept as a metric.
  RelayoutAllBars();
}

void TkdBarManager::SetFlatCloseButton(bool Value) {
  if (FFlatCloseButton == Value) return;
  FFlatCloseButton = Value;
  // Only the main menu bar is rebuilt, as no other bar is affected by the close button.
  if (TkdBarControl* C = GetMainMenuControl()) C->Rebuild();
}

void TkdBarManager::SetShowCloseButton(bool Value) {
  if (FShowCloseButton == Value) return;
  FShowCloseButton = Value;
  if (TkdBarControl* C = GetMainMenuControl()) C->Rebuild();
}

void TkdBarManager::SetHideFloatingBarsWhenInactive(bool Value) {
  if (FHideFloatingBarsWhenInactive == Value) return;
  FHideFloatingBarsWhenInactive = Value;
  // Applied at once: floating bars show if the form is active or if they no longer have to hide.
  ShowFloatingBars(FFormActive || !Value, false, nullptr);
}

void TkdBarManager::SetImageListBkColor(TColor Value) {
  if (FImageListBkColor == Value) return;
  FImageListBkColor = Value;
  // Just a colour, so the bars are repainted without a new layout.
  for (int32_t I = 0; I < FBars->Count(); ++I)
    if (TkdBarControl* C = FBars->GetItem(I)->GetControl()) C->RepaintBar();
}

void TkdBarManager::SetLargeIcons(bool Value) {
  if (FLargeIcons == Value) return;
  FLargeIcons = Value;
  LargeIconsChanged();
}

void TkdBarManager::SetUseLargeImagesForLargeIcons(bool Value) {
  if (FUseLargeImagesForLargeIcons == Value) return;
  FUseLargeImagesForLargeIcons = Value;
  LargeIconsChanged();
}

// The metrics come first because the rebuild at the end lays the bars out with the new button
// sizes.
void TkdBarManager::LargeIconsChanged() {
  CalcItemMetrics();
  OptionsChanged();
  RelayoutAllBars();
}

void TkdBarManager::SetMakeDisabledImagesFaded(bool Value) {
  if (FMakeDisabledImagesFaded == Value) return;
  FMakeDisabledImagesFaded = Value;
  RelayoutAllBars();
}

void TkdBarManager::SetMenuAnimations(TkdBarMenuAnimations Value) {
  if (FMenuAnimations == Value) return;
  FMenuAnimations = Value;
  OptionsChanged();
}

void TkdBarManager::SetMenusShowRecentItemsFirst(bool Value) {
  if (FMenusShowRecentItemsFirst == Value) return;
  FMenusShowRecentItemsFirst = Value;
  OptionsChanged();
}

void TkdBarManager::SetMostRecentItemsPercents(int32_t Value) {
  // Values outside 0 to 100 are brought to the nearest limit. The upper one matters to
  // InitialUseCountOf, which divides up what is left of 100.
  if (Value > 100) Value = 100;
  if (Value < 0) Value = 0;
  if (FMostRecentItemsPercents == Value) return;
  FMostRecentItemsPercents = Value;
  FInitialUseCount = InitialUseCountOf(Value);
}

void TkdBarManager::SetShowFullMenusAfterDelay(bool Value) {
  if (FShowFullMenusAfterDelay == Value) return;
  FShowFullMenusAfterDelay = Value;
  OptionsChanged();
}

void TkdBarManager::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  OptionsChanged();
}

void TkdBarManager::SetShowShortCutInHint(bool Value) {
  if (FShowShortCutInHint == Value) return;
  FShowShortCutInHint = Value;
  OptionsChanged();
}

void TkdBarManager::SetSunkenBorder(bool Value) {
  if (FSunkenBorder == Value) return;
  FSunkenBorder = Value;
  for (TkdDockControl* Dock : FDockControls) Dock->UpdateBorder();
}

void TkdBarManager::SetWaitForDockingTime(int32_t Value) {
  // Zero is accepted; a negative time leaves the old value in place.
  if (Value < 0) return;
  FWaitForDockingTime = Value;
}

void TkdBarManager::SetUseSystemFont(bool Value) {
  if (FUseSystemFont == Value) return;
  FUseSystemFont = Value;
  // Switching off keeps the current font as it is and only stops it from being replaced by the
  // system's.
  if (Value) UpdateSystemFont();
}

// ---------------------------------------------------------------------------------------
// Image lists

void TkdBarManager::SetImageList(TCustomImageList*& Field, TChangeLink* Link, TCustomImageList* Value, int Which) {
  // Setting the same list again must do nothing, or the link would be registered twice. Field
  // refers to the manager's own member, so the assignment below changes the manager.
  if (Field == Value) return;
  if (Field) {
    Field->UnRegisterChanges(Link);
    Field->RemoveFreeNotification(this);
  }
  Field = Value;
  if (Field) {
    Field->RegisterChanges(Link);
    Field->FreeNotification(this);
  }
  // Among the lists, only the large images have a width that enters the glyph size, so the metrics
  // are worked out before the items refresh.
  if (Which == ilLargeImages) CalcItemMetrics();
  RefreshImageItems(Which);
}

void TkdBarManager::SetImages(TCustomImageList* Value) { SetImageList(FImages, FImagesLink.get(), Value, ilImages); }
void TkdBarManager::SetLargeImages(TCustomImageList* Value) {
  SetImageList(FLargeImages, FLargeImagesLink.get(), Value, ilLargeImages);
}
void TkdBarManager::SetHotImages(TCustomImageList* Value) {
  SetImageList(FHotImages, FHotImagesLink.get(), Value, ilHotImages);
}
void TkdBarManager::SetDisabledImages(TCustomImageList* Value) {
  SetImageList(FDisabledImages, FDisabledImagesLink.get(), Value, ilDisabledImages);
}
void TkdBarManager::SetDisabledLargeImages(TCustomImageList* Value) {
  SetImageList(FDisabledLargeImages, FDisabledLargeImagesLink.get(), Value, ilDisabledLargeImages);
}

void TkdBarManager::ImageListChanged(int Which) {
  // During loading, changes of the normal image list are not passed on to the items.
  if (Which == ilImages && IsLoading()) return;
  RefreshImageItems(Which);
}

// Updates the views of the items that use the changed list, under one lock, so that the docks line
// up once at the end and not once per item.
void TkdBarManager::RefreshImageItems(int Which) {
  if (IsDestroying()) return;
  const bool Old = FLockUpdate;
  SetLockUpdate(true);
  // Puts back the caller's state: if updates were locked before, they stay locked.
  TScopeExit Restore([this, Old] { SetLockUpdate(Old); });
  for (TkdBarItem* Item : std::vector<TkdBarItem*>(FItems)) {
    bool Concerned = false;
    switch (Which) {
      case ilImages:
      // Normal and disabled images share one index, so an item without an index has nothing to
      // refresh for either list.
      case ilDisabledImages: Concerned = Item->GetImageIndex() >= 0; break;
      case ilLargeImages:
      case ilDisabledLargeImages: Concerned = Item->UsesLargeImages(); break;
      case ilHotImages: Concerned = Item->UsesHotImages(); break;
    }
    if (Concerned) Item->UpdateViews();
  }
}

// Clears the manager's pointers to a component that is being freed or removed.
void TkdBarManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Each field is checked on its own, because one list may be set for several of them.
  auto Drop = [&](TCustomImageList*& Field, std::unique_ptr<TChangeLink>& Link) {
    if (Field != AComponent) return;
    // A list being freed has already let go of its links (and its own part is gone by the
    // time this notice comes): only a list that still holds the link is asked to drop it.
    if (Link && Link->GetSender() == Field) Field->UnRegisterChanges(Link.get());
    Field = nullptr;
  };
  Drop(FImages, FImagesLink);
  Drop(FLargeImages, FLargeImagesLink);
  Drop(FHotImages, FHotImagesLink);
  Drop(FDisabledImages, FDisabledImagesLink);
  Drop(FDisabledLargeImages, FDisabledLargeImagesLink);
  if (auto* Dock = dynamic_cast<TkdDockControl*>(AComponent)) RemoveDockControl(Dock);
  if (FPopupMenuLinks) FPopupMenuLinks->ComponentRemoved(AComponent);
  if (auto* Menu = dynamic_cast<TkdBarPopupMenu*>(AComponent)) RemovePopupMenu(Menu);
}

// ---------------------------------------------------------------------------------------
// Style, painter and metrics

void TkdBarManager::SetStyle(TkdBarManagerStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  StyleChanged();
}

// Copies the values into the manager's own object; the change then comes back through
// LookAndFeelChanged.
void TkdBarManager::SetLookAndFeel(TkcLookAndFeel* Value) {
  if (Value && FLookAndFeel) FLookAndFeel->Assign(Value);
}

TkdBarItemControlPainterClass TkdBarManager::PainterClassForStyle() {
  const TkdBarManagerStyle S = EffectiveBarStyle(this);
  return PainterOfStyle(S, FBarVisualStylesUsable);
}

void TkdBarManager::UpdatePainterClass() {
  // Must be renewed before the painter is picked, since both the effective style and the painter
  // choice depend on it.
  FBarVisualStylesUsable = VisualStylesUsable(kBarThemeClasses);
  FPainterClass = PainterClassForStyle();
}

// Passes a new style on in a fixed order: painter class, metrics taken from it, bar windows, and
// last the repaint and the customizing form.
void TkdBarManager::StyleChanged() {
  const bool Old = FRestyling;
  // Set for the whole restyle. The old value is put back at the end, so a nested call does not
  // clear the flag for the outer one.
  FRestyling = true;
  TScopeExit Restore([this, Old] { FRestyling = Old; });
  UpdatePainterClass();
  FGripOffset = FPainterClass->GripOffset();
  FGripAreaSize = FPainterClass->GripAreaSize();
  FSeparatorIndent = FPainterClass->SeparatorIndent();
  CalcItemMetrics();
  for (int32_t I = 0; I < FBars->Count(); ++I)
    if (TkdBarControl* C = FBars->GetItem(I)->GetControl()) C->StyleChanged();
  RepaintAll();
  CustomizingFormRefreshAll();
}

bool TkdBarManager::ShowsRecentItemsFirst() const { return HasEnhancedLook(this) && FMenusShowRecentItemsFirst; }

// Works out the button size from the glyph size and the painter's paddings. Glyphs are 16, or 32
// with large icons, unless the large image list is to set the size: a list 48 wide with a padding
// of 7 gives buttons 55 wide. The list's width also serves for the height.
void TkdBarManager::CalcItemMetrics() {
  if (FLargeIcons && FUseLargeImagesForLargeIcons && FLargeImages)
    FGlyphSize = FLargeImages->GetWidth();
  else
    FGlyphSize = FLargeIcons ? 32 : 16;
  FButtonWidth = FPainterClass->ButtonWidthPadding() + FGlyphSize;
  FButtonHeight = FPainterClass->ButtonHeightPadding() + FGlyphSize;
  FArrowWidth = FPainterClass->ButtonArrowSize(this);
}

int32_t TkdBarManager::FloatFrameWidth() const { return FPainterClass->FloatFrameWidth(); }
int32_t TkdBarManager::FloatFrameHeight() const { return FPainterClass->FloatFrameHeight(); }
int32_t TkdBarManager::LargeButtonArrowSize() const { return FPainterClass->LargeButtonArrowSize(this); }

int32_t TkdBarManager::BarGripArea(const TkdBar* Bar) const {
  // A bar that cannot be moved has no grip, and the painter decides how much room is left there.
  return Bar->CanMove() ? FGripAreaSize : FPainterClass->GripAreaOfGriplessBar(Bar);
}

namespace {
// On a display with few colours this picks the nearest one it can show, so that the brush comes
// out solid and not dithered. Without a screen context the colour is used unchanged.
COLORREF RealColor(COLORREF C) {
  HDC DC = GetDC(nullptr);
  const COLORREF R = DC ? GetNearestColor(DC, C) : C;
  if (DC) ReleaseDC(nullptr, DC);
  return R;
}
HBRUSH SolidOf(TColor C) { return CreateSolidBrush(RealColor(ColorToRGB(C))); }
// Sets the handle to null as well, so calling it again on the same brush does nothing.
void DeleteBrush(HBRUSH& B) {
  if (B) DeleteObject(B);
  B = nullptr;
}
}  // namespace

// Old brushes are deleted first, so this can run again whenever the system colours change.
void TkdBarManager::CreateFlatBrushes() {
  DeleteBrush(FFlatBorderBrush);
  DeleteBrush(FFlatFaceBrush);
  DeleteBrush(FFlatCheckedBrush);
  DeleteBrush(FFlatCheckedHotBrush);
  DeleteBrush(FFlatSelectedBrush);
  const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW);
  // Each part of the border colour is 80 percent of the button shadow: 160 becomes 128.
  const COLORREF Border =
      RGB(MulDiv(GetRValue(Shadow), 8, 10), MulDiv(GetGValue(Shadow), 8, 10), MulDiv(GetBValue(Shadow), 8, 10));
  const COLORREF Face = GetSysColor(COLOR_BTNFACE);
  // Moves a colour part 16 percent of the way to 255: 192 has 63 to go, 16 percent of that rounds
  // to 10, and the result is 202.
  auto Up = [](int C) { return C + MulDiv(255 - C, 16, 100); };
  const COLORREF FlatFace = RGB(Up(GetRValue(Face)), Up(GetGValue(Face)), Up(GetBValue(Face)));
  FFlatBorderBrush = CreateSolidBrush(RealColor(Border));
  FFlatFaceBrush = CreateSolidBrush(RealColor(FlatFace));
  FFlatCheckedBrush = SolidOf(Office11LightColor(11, 9, 73));
  FFlatCheckedHotBrush = SolidOf(Office11LightColor(14, 44, 40));
  FFlatSelectedBrush = SolidOf(Office11LightColor(-2, 30, 72));
}

void TkdBarManager::CreateToolbarThemeBrush() {
  // Deleted before the check, so that no old brush is left once visual styles are no longer
  // usable.
  DeleteBrush(FThemeFaceBrush);
  if (!FBarVisualStylesUsable) return;
  COLORREF C = 15;  // the colour value 15 when the theme gives none
  if (HTHEME T = AcquireThemeHandle(tcToolBar)) {
    COLORREF Fill;
    if (GetThemeColor(T, 0, 0, TMT_FILLCOLOR, &Fill) == S_OK) C = Fill;
  }
  FThemeFaceBrush = CreateSolidBrush(C);
}

void TkdBarManager::CreateBrushes() {
  CreateFlatBrushes();
  CreateToolbarThemeBrush();
  // The flag keeps this to one acquire per manager, matched by the one release in ReleaseBrushes.
  if (!FSchemeAcquired) {
    AcquireOffice11Scheme();
    FSchemeAcquired = true;
  }
  RepaintAll();
}

void TkdBarManager::RefreshBrushes() {
  CreateFlatBrushes();
  CreateToolbarThemeBrush();
  // The scheme is refreshed and not acquired again, which would need a second release.
  RefreshOffice11Scheme();
  RepaintAll();
}

void TkdBarManager::ReleaseBrushes() {
  DeleteBrush(FThemeFaceBrush);
  DeleteBrush(FFlatBorderBrush);
  DeleteBrush(FFlatFaceBrush);
  DeleteBrush(FFlatCheckedBrush);
  DeleteBrush(FFlatCheckedHotBrush);
  DeleteBrush(FFlatSelectedBrush);
  if (FSchemeAcquired) {
    ReleaseOffice11Scheme();
    FSchemeAcquired = false;
  }
}

void TkdBarManager::SetBackgrounds(TkdBarBackgrounds* Value) {
  if (Value) FBackgrounds->Assign(Value);
}

void TkdBarManager::RepaintAll() {
  // Bars do not exist early in the constructor or late in the destructor.
  if (!FBars) return;
  for (TkdDockControl* Dock : FDockControls) {
    Dock->UpdateColors();
    if (Dock->HandleAllocated()) Dock->Invalidate();
  }
  for (int32_t I = 0; I < FBars->Count(); ++I)
    if (TkdBarControl* C = FBars->GetItem(I)->GetControl()) C->RepaintBar();
}

void TkdBarManager::SysColorChanged() {
  // The brushes hold copies of the system colours and would keep the old ones unless made again.
  RefreshBrushes();
  RefreshFloatingShadows();
}

// Takes the system's menu font over completely if the manager follows it, or just its height if
// the manager is scaled. If the system gives no answer, the font stays as it was.
void TkdBarManager::UpdateSystemFont() {
  NONCLIENTMETRICSA M{};
  M.cbSize = sizeof(M);
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0)) return;
  if (FUseSystemFont) {
    const bool Old = FSettingSystemFont;
    // Tells FontChanged that this change comes from the system; otherwise it would take it for a
    // user's choice and clear FUseSystemFont.
    FSettingSystemFont = true;
    TScopeExit Restore([this, Old] { FSettingSystemFont = Old; });
    FFont->SetHandle(CreateFontIndirectA(&M.lfMenuFont));
  } else if (FScaled) {
    FFont->SetHeight(M.lfMenuFont.lfHeight);
  }
}

void TkdBarManager::FontChanged(TObject*) {
  // A font set by anyone else ends the following of the system font.
  if (!FSettingSystemFont) FUseSystemFont = false;
  if (FScaled) {
    TNotifyEvent Handler = FFont->OnChange;
    // The handler is taken off because UpdateSystemFont changes the same font, which would call
    // this method again from within. The guard puts it back at the end of the block.
    FFont->OnChange = nullptr;
    TScopeExit Restore([this, Handler] { FFont->OnChange = Handler; });
    UpdateSystemFont();
  }
  // Made only after the height is settled, so the handle matches what the bars are given below.
  CreateBarFont(FFont.get(), FBarFont, FScaled);
  for (int32_t I = 0; I < FBars->Count(); ++I) {
    TkdBar* Bar = FBars->GetItem(I);
    // A bar with its own font keeps it and is only told of the change.
    if (Bar->GetUseOwnFont())
      Bar->FontChanged();
    else
      Bar->TakeManagerFont(FFont.get());
  }
  // Works on a copy, because a menu may alter FPopupMenus while it takes in the new font.
  for (TkdBarPopupMenu* Menu : std::vector<TkdBarPopupMenu*>(FPopupMenus)) Menu->ManagerFontChanged();
}

void TkdBarManager::ThemeChanged() { StyleChanged(); }

void TkdBarManager::LookAndFeelChanged(TkcLookAndFeel*, TkcLookAndFeelValues) {
  // A notice can still come while the manager is being destroyed, when the bars and painter data
  // must no longer be restyled.
  if (!IsDestroying()) StyleChanged();
}
