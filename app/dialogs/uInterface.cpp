// The interface dialog (see uInterface.h).
#include "app/dialogs/uInterface.h"

#include <algorithm>
#include <memory>

#include "classlib/Scopes.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

// Shows and changes the drawing styles of four owners through IInterfaceHost, with one page built
// per owner from a fixed table. Each control carries its owner's number in its tag, so three
// shared handlers serve all the pages. A handler writes to the host and then calls Changed, which
// passes the styles on and, for the tabs, restyles the dialog itself. FLoading mutes the handlers
// while the code sets controls, so that filling the dialog changes nothing in the host.
KLV_CLASS_IMPL(TfmInterface)

namespace {

struct TRadioRow {
  const char* Caption;
  int32_t Style;
};
struct TPageRow {
  const char* Caption;
  std::vector<TRadioRow> Radios;  // the last one follows the look-and-feel
};

// Rows follow the order of TStyleOwner, and Owner is used as an index without a check, so it has
// to be 0 to 3. Captions are converted with Cp1251 where they are used.
const TPageRow& PageRow(int32_t Owner) {
  static const TPageRow Rows[kStyleOwnerCount] = {
      {"&Панели",
       {{"Стандартный", 0},
        {"Расширенный", 1},
        {"Плоский", 2},
        {"Windows XP", 3},
        {"MS Office", 4},
        {"Настраиваемый", 5}}},
      {"&Свитки", {{"Стандартный", 0}, {"Стиль NET", 1}, {"MS Office", 2}, {"Windows XP", 3}, {"Настраиваемый", 4}}},
      {"&Вкладки",
       {{"Вкладки", 1}, {"Кнопки", 2}, {"Плоские кнопки", 3}, {"Плоские вкладки", 5}, {"Настраиваемый", 0}}},
      {"С&татус", {{"Стандартный", 0}, {"Плоский", 1}, {"Windows XP", 2}, {"MS Office", 3}, {"Настраиваемый", 4}}},
  };
  return Rows[Owner];
}

}  // namespace

// The inverse of LookAndFeelKindOfIndex. A kind outside the three cases counts as the first entry.
int32_t LookAndFeelKindIndex(TkcLookAndFeelKind Kind) {
  switch (Kind) {
    case lfStandard: return 0;
    case lfFlat: return 1;
    case lfUltraFlat: return 2;
  }
  return 0;
}

// The index is clamped first, so -1 gives lfStandard and 7 gives lfUltraFlat.
TkcLookAndFeelKind LookAndFeelKindOfIndex(int32_t Index) {
  static const TkcLookAndFeelKind Kinds[] = {lfStandard, lfFlat, lfUltraFlat};
  return Kinds[std::clamp(Index, 0, 2)];
}

// Relies on the last radio of each row being the one that follows the look-and-feel: 5 for the
// toolbars, but 0 for the tabs.
int32_t LookAndFeelStyleOf(TStyleOwner Owner) { return PageRow(Owner).Radios.back().Style; }

// The host is kept as a plain pointer and already queried here through LoadFromOwners, so it must
// be ready now and outlive the dialog.
TfmInterface::TfmInterface(TComponent* AOwner, IInterfaceHost* Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmInterface");
  SetCaption(Cp1251("Интерфейс"));
  SetClientWidth(380);
  SetClientHeight(270);
  btClose->SetCaption("&OK");
  HelpContext = 9;
  pcInterface = new TkcPageControl(this);
  pcInterface->SetName("pcInterface");
  pcInterface->SetBounds(8, 8, 364, 206);
  pcInterface->SetParent(this);
  for (int32_t Owner = 0; Owner < kStyleOwnerCount; ++Owner) {
    const TPageRow& Row = PageRow(Owner);
    TStylePage& P = Pages[Owner];
    P.Sheet = new TkcTabSheet(this);
    P.Sheet->SetPageControl(pcInterface);
    P.Sheet->SetCaption(Cp1251(Row.Caption));
    P.Sheet->SetColor(clBtnFace);
    // The radio buttons share a group of their own: checking one unchecks its siblings.
    auto* Group = new TGroupBox(this);
    Group->SetCaption("");
    Group->SetBounds(8, 4, 140, 170);
    Group->SetParent(P.Sheet);
    int32_t Y = 14;
    for (const TRadioRow& R : Row.Radios) {
      auto* Radio = new TRadioButton(this);
      Radio->SetCaption(Cp1251(R.Caption));
      Radio->SetBounds(10, Y, 124, 17);
      // RadioClick casts this tag back to a TStyleOwner.
      Radio->SetTag(Owner);
      Radio->SetParent(Group);
      Radio->OnClick = MakeEvent(this, &TfmInterface::RadioClick);
      P.Radios.push_back(Radio);
      // Styles runs parallel to Radios: the same index gives the button and the number it sets.
      // The two differ on the tabs page, where radio 3 sets style 5.
      P.Styles.push_back(R.Style);
      // Six rows, the longest case, start at 14 and end at 139 + 17 = 156, inside the group's
      // height of 170.
      Y += 25;
    }
    P.cbNative = new TCheckBox(this);
    P.cbNative->SetCaption(Cp1251("Стиль операционной системы"));
    P.cbNative->SetBounds(156, 18, 196, 17);
    P.cbNative->SetTag(Owner);
    P.cbNative->SetParent(P.Sheet);
    P.cbNative->OnClick = MakeEvent(this, &TfmInterface::NativeClick);
    auto* Label = new TLabel(this);
    Label->SetCaption(Cp1251("Настройки стиля"));
    Label->SetLeft(156);
    Label->SetTop(48);
    Label->SetParent(P.Sheet);
    P.cbKind = new TComboBox(this);
    P.cbKind->SetStyle(csDropDownList);
    P.cbKind->SetBounds(156, 66, 150, 21);
    P.cbKind->SetTag(Owner);
    P.cbKind->SetParent(P.Sheet);
    for (const char* Kind : {"Стандартный", "Плоский", "Очень плоский"}) P.cbKind->GetItems()->Add(Cp1251(Kind));
    P.cbKind->OnChange = MakeEvent(this, &TfmInterface::KindChange);
  }
  // Has to come last, since it fills the controls of all the pages.
  LoadFromOwners();
}

void TfmInterface::LoadFromOwners() {
  // Setting a check box or radio button can run its click handler, which would write the value
  // back to the host. The flag stops that until the end of the function.
  TScopedValue Loading(FLoading, true);
  for (int32_t Owner = 0; Owner < kStyleOwnerCount; ++Owner) {
    TStylePage& P = Pages[Owner];
    const auto O = static_cast<TStyleOwner>(Owner);
    TkcLookAndFeel* LF = FHost->GetOwnerLookAndFeel(O);
    P.cbNative->SetChecked(LF->GetNativeStyle());
    P.cbKind->SetItemIndex(LookAndFeelKindIndex(LF->GetKind()));
    // A style no radio button carries shows as the one that follows the look-and-feel.
    const auto It = std::find(P.Styles.begin(), P.Styles.end(), FHost->GetOwnerStyle(O));
    // A style missing from the list, such as -1 for the tabs, selects the last radio; the host's
    // own number stays as it is.
    P.Radios[It == P.Styles.end() ? P.Radios.size() - 1 : It - P.Styles.begin()]->SetChecked(true);
  }
  ShowTabsLook();
}

void TfmInterface::RadioClick(TObject* Sender) {
  auto* Radio = static_cast<TRadioButton*>(Sender);
  // The handler may also run for a button that has just lost its check, and only the newly checked
  // one may set a style.
  if (FLoading || !Radio->GetChecked()) return;
  const auto Owner = static_cast<TStyleOwner>(Radio->GetTag());
  const TStylePage& P = Pages[Owner];
  // Finds the button's position in order to look up its style. The button comes from this same
  // page, so the search succeeds.
  const size_t I = std::find(P.Radios.begin(), P.Radios.end(), Radio) - P.Radios.begin();
  FHost->SetOwnerStyle(Owner, P.Styles[I]);
  Changed(Owner);
}

void TfmInterface::NativeClick(TObject* Sender) {
  if (FLoading) return;
  auto* Check = static_cast<TCheckBox*>(Sender);
  const auto Owner = static_cast<TStyleOwner>(Check->GetTag());
  FHost->GetOwnerLookAndFeel(Owner)->SetNativeStyle(Check->GetChecked());
  Changed(Owner);
}

// A look-and-feel kind shows only when the owner follows the look-and-feel and the system's style
// is off. Choosing a kind therefore sets all three, and the styles are passed on once at the end.
void TfmInterface::KindChange(TObject* Sender) {
  if (FLoading) return;
  auto* Combo = static_cast<TComboBox*>(Sender);
  // With nothing selected there is no kind to apply.
  if (Combo->GetItemIndex() < 0) return;
  const auto Owner = static_cast<TStyleOwner>(Combo->GetTag());
  const TStylePage& P = Pages[Owner];
  {
    // The controls show the three steps; the owner takes them below even where a control
    // already showed its value (a tab style no radio button carries).
    TScopedValue Loading(FLoading, true);
    P.Radios.back()->SetChecked(true);
    P.cbNative->SetChecked(false);
  }
  // FLoading is back to its former value here. The host is written directly because the muted
  // radio and check box handlers did not do it.
  FHost->SetOwnerStyle(Owner, LookAndFeelStyleOf(Owner));
  TkcLookAndFeel* LF = FHost->GetOwnerLookAndFeel(Owner);
  LF->SetNativeStyle(false);
  LF->SetKind(LookAndFeelKindOfIndex(Combo->GetItemIndex()));
  Changed(Owner);
}

// Called after the host has its new values, since both steps read from it.
void TfmInterface::Changed(TStyleOwner Owner) {
  if (Owner == soTabs) ShowTabsLook();
  FHost->PropagateStyles();
}

void TfmInterface::ShowTabsLook() {
  // The dialog's own tabs show the look chosen for the document tabs.
  TkcLookAndFeel* LF = FHost->GetOwnerLookAndFeel(soTabs);
  pcInterface->SetStyle(FHost->GetOwnerStyle(soTabs));
  pcInterface->GetLookAndFeel()->SetNativeStyle(LF->GetNativeStyle());
  pcInterface->GetLookAndFeel()->SetKind(LF->GetKind());
}

// The dialog's result is not used: closing it in any way keeps the changes already made.
void ExecuteInterface(IInterfaceHost& Host) {
  std::unique_ptr<TfmInterface> Dialog(new TfmInterface(Application, &Host));
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}
