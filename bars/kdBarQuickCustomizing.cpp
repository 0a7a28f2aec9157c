// The customizing popup of a command while the bars are customized.
#include "bars/kdBarQuickCustomizing.h"

#include <string>

#include "bars/kdBarEditItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "classlib/Forms.h"
#include "platform/win32.h"

KLV_CLASS_IMPL(TkdBarCustomizingPopup)

const TResStringRec SkdBarCustPopupReset{53110, "&Reset"};
const TResStringRec SkdBarCustPopupDelete{53111, "&Delete"};
const TResStringRec SkdBarCustPopupName{53112, "&Name:"};
const TResStringRec SkdBarCustPopupDefaultStyle{53113, "Defa&ult style"};
const TResStringRec SkdBarCustPopupTextOnlyAlways{53114, "&Text Only (Always)"};
const TResStringRec SkdBarCustPopupTextOnlyInMenus{53115, "Text &Only (in Menus)"};
const TResStringRec SkdBarCustPopupImageAndText{53116, "Image &and Text"};
const TResStringRec SkdBarCustPopupBeginGroup{53117, "Begin a &Group"};
const TResStringRec SkdBarBlankCommandName{53118, "A command name cannot be blank. Please enter a name."};
const TResStringRec SkdBarAddRemoveButtons{53119, "&Add or Remove Buttons"};
const TResStringRec SkdBarResetToolbar{53120, "&Reset Toolbar"};

namespace {

// One customizing popup at a time, and the command it was opened for (which its entries
// change after the popup has closed).
TkdBarCustomizingPopup* gCustomizingPopup = nullptr;
TkdBarItemLink* gPopupLink = nullptr;
std::unique_ptr<TLifeFlag::TWatch> gPopupLinkAlive;

TkdBarItemLink* LivePopupLink() {
  return gPopupLink && gPopupLinkAlive && gPopupLinkAlive->Alive() ? gPopupLink : nullptr;
}

// The paint style each style entry gives, in the order of the entries.
constexpr TkdBarPaintStyle kEntryStyles[] = {psStandard, psCaption, psCaptionInMenu, psCaptionGlyph};

// The window showing the link, laid out again after a change of the link.
void RebuildWindowOf(TkdBarItemLink* Link) {
  if (TCustomkdBarControl* W = Link ? Link->GetBarControl() : nullptr; W && IsLiveBarControl(W)) W->Rebuild();
}

}  // namespace

TkdBarCustomizingPopup* CustomizingPopup() { return gCustomizingPopup; }

TkdBarItemLink* CustomizingPopupLink() { return LivePopupLink(); }

TkdBarCustomizingPopup::TkdBarCustomizingPopup(TkdBarManager* AManager, TkdBarItemLink* Link, TkdBarItemLinks*)
    : TkdBarSubMenuControl(AManager) {
  FreeUnusedTempItems();
  if (gCustomizingPopup && gCustomizingPopup != this) gCustomizingPopup->Close();
  gCustomizingPopup = this;
  gPopupLink = Link;
  gPopupLinkAlive = Link ? std::make_unique<TLifeFlag::TWatch>(Link->LifeWatch()) : nullptr;
  FEntries = std::make_unique<TkdBarItemLinks>(AManager, this);
  FEntries->SetBarControl(this);
  SetItemLinks(FEntries.get());
  AddEntries(Link);
  if (AManager) AManager->DoShowCustomizingPopup(FEntries.get());
}

TkdBarCustomizingPopup::~TkdBarCustomizingPopup() {
  if (gCustomizingPopup == this) gCustomizingPopup = nullptr;
  // The views go before the links they show.
  DestroyControls();
  SetItemLinks(nullptr);
  FEntries.reset();
}

TkdBarItem* TkdBarCustomizingPopup::Entry(int32_t Tag) const {
  for (int32_t I = 0; FEntries && I < FEntries->GetCount(); ++I)
    if (TkdBarItem* E = FEntries->GetItem(I)->GetItem(); E && E->GetTag() == Tag) return E;
  return nullptr;
}

void TkdBarCustomizingPopup::AddEntries(TkdBarItemLink* Link) {
  TkdBarManager* M = GetBarManager();
  if (!Link || !M) return;
  auto Add = [&](TkdBarItem* E, int32_t Tag, bool BeginGroup) {
    E->SetBarManager(M);
    AddTempItem(E);
    E->SetTag(Tag);
    TkdBarItemLink* L = FEntries->Add();
    L->SetItem(E);
    L->SetBeginGroup(BeginGroup);
    return E;
  };
  auto AddButton = [&](const TResStringRec& Caption, int32_t Tag, bool BeginGroup) {
    auto* B = new TkdBarButton(nullptr);
    B->SetCaption(GetResourceText(Caption));
    B->OnClick = TNotifyEvent([](TObject* S) { CustomizingPopupEntryClick(S); });
    Add(B, Tag, BeginGroup);
    return B;
  };
  AddButton(SkdBarCustPopupReset, cpeReset, true);
  AddButton(SkdBarCustPopupDelete, cpeDelete, false);

  auto* Name = new TkdBarEdit(nullptr);
  Name->SetCaption(GetResourceText(SkdBarCustPopupName));
  Name->SetShowCaption(true);
  Name->SetText(Link->GetCaption());
  Name->OnChange = TNotifyEvent([](TObject* S) { CustomizingPopupNameChanged(S); });
  Add(Name, cpeName, true);

  // The paint styles: one of the four is down; disabled when the command's style is not
  // for the user to choose.
  auto* Button = dynamic_cast<TkdBarButton*>(Link->GetItem());
  const bool Choosable = Button && Button->CanSelectPaintStyle();
  const TkdBarPaintStyle Current = Choosable ? Link->GetPaintStyle() : psStandard;
  const TResStringRec* StyleCaptions[] = {&SkdBarCustPopupDefaultStyle, &SkdBarCustPopupTextOnlyAlways,
                                          &SkdBarCustPopupTextOnlyInMenus, &SkdBarCustPopupImageAndText};
  for (int32_t I = 0; I < 4; ++I) {
    TkdBarButton* B = AddButton(*StyleCaptions[I], cpeDefaultStyle + I, I == 0);
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(-1000);
    B->SetDown(kEntryStyles[I] == Current);
    B->SetEnabled(Choosable);
  }

  TkdBarButton* Group = AddButton(SkdBarCustPopupBeginGroup, cpeBeginGroup, true);
  Group->SetButtonStyle(bsChecked);
  TkdBarItemLinks* Owner = Link->GetLinks();
  const bool First = Owner && Owner->GetCount() > 0 && Owner->GetItem(0) == Link;
  Group->SetEnabled(!First);
  Group->SetDown(Link->GetStoredBeginGroup());
}

void CustomizingPopupEntryClick(TObject* Sender) {
  auto* Entry = dynamic_cast<TkdBarItem*>(Sender);
  TkdBarItemLink* Link = LivePopupLink();
  if (!Entry || !Link) return;
  const int32_t Tag = static_cast<int32_t>(Entry->GetTag());
  switch (Tag) {
    case cpeReset: Link->SetUserDefine(TkdBarUserDefines()); break;
    case cpeDelete: {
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
    case cpeBeginGroup: Link->SetBeginGroup(!Link->GetStoredBeginGroup()); break;
    default: return;
  }
  RebuildWindowOf(Link);
  if (TkdBarManager* M = Link->GetBarManager()) M->DesignerModified();
}

void CustomizingPopupNameChanged(TObject* Sender) {
  auto* Field = dynamic_cast<TkdBarEdit*>(Sender);
  TkdBarItemLink* Link = LivePopupLink();
  if (!Field || !Link) return;
  const std::string Text = Field->GetText();
  if (Text.empty()) {
    if (TkdBarCustomizingPopup* Popup = CustomizingPopup()) Popup->CloseAll();
    if (Application)
      Application->MessageBox(GetResourceText(SkdBarBlankCommandName), Application->GetTitle(), MB_OK | MB_ICONERROR);
    return;
  }
  Link->SetUserCaption(Text);
  RebuildWindowOf(Link);
}

bool ShowCustomizingPopup(TCustomkdBarControl* Window, POINT ClientPoint) {
  TkdBarManager* M = Window ? Window->GetBarManager() : nullptr;
  if (!M || !M->IsCustomizing() || !Window->HandleAllocated()) return false;
  TkdBarItemControl* View = Window->ItemControlAtPos(ClientPoint);
  if (View && !View->IsSameManager()) View = nullptr;
  // At run time the popup is about a command; beside the commands there is nothing to do.
  if (!View || !View->ItemLink()) return false;
  M->SetSelectedItem(View);
  Window->SetSelectedControl(View);
  POINT Screen = ClientPoint;
  ::ClientToScreen(Window->GetHandle(), &Screen);
  auto* Popup = new TkdBarCustomizingPopup(M, View->ItemLink(), Window->GetItemLinks());
  Popup->SetBounds(Screen.x, Screen.y, Popup->GetWidth(), Popup->GetHeight());
  // Neither unfolding nor sliding; a fade of the manager's animation still shows.
  Popup->Animating = false;
  ShowMenuAnimated(Popup);
  return true;
}
