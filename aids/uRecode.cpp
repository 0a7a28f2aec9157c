// The recode dialog (see uRecode.h).
#include "aids/uRecode.h"

#include <utility>

#include "aids/DialogControls.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

// Picks a conversion between code pages and runs it over a text. The radio buttons stand in
// Options in the order of TRecodeOption, so a button's position is its conversion; the last one
// takes its pages from the two lists, where an item's position is the page. AfterConstruction sets
// the opening state once the controls exist. Apply reads buttons and lists when called, so the
// form must still be alive then.
KLV_CLASS_IMPL(TfmRecode)

using namespace klv::aids;

namespace {
// With no item matching, the index -1 becomes 255 in the cast, outside the pages 0 to 4.
TCodePage PageOf(TkdPickEdit* List) { return TCodePage(uint8_t(List->GetItemIndex())); }
}  // namespace

TfmRecode::TfmRecode(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmRecode");
  SetCaption(Cp1251("Перекодировка"));
  HelpContext = 12;
  SetClientWidth(330);
  SetClientHeight(330);
  lbTitle = AddDialogLabel(this, "lbTitle", Cp1251("Перекодировка текста"), 12, 10, 306);
  static const struct {
    const char* Name;
    const char* Caption;
  } kOptions[9] = {{"rbAnsi2Koi8r", "Из Ansi в Koi8R"},      {"rbAnsi2Koi8u", "Из Ansi в Koi8U"},
                   {"rbKoi8r2Ansi", "Из Koi8R в Ansi"},      {"rbKoi8u2Ansi", "Из Koi8U в Ansi"},
                   {"rbIso2Ansi", "Из Iso в Ansi"},          {"rbOem2Ansi", "Из Oem в Ansi"},
                   {"rbRus2Iso8859", "Из Ansi в Iso8859"},   {"rbIso88592Rus", "Из Iso8859 в Ansi"},
                   {"rbListChoose", "Выбор кодовых страниц"}};
  // Must keep the order of kOptions and of TRecodeOption: entry 2 is rbKoi8r2Ansi in all three.
  TRadioButton** Fields[9] = {&rbAnsi2Koi8r, &rbAnsi2Koi8u,  &rbKoi8r2Ansi,  &rbKoi8u2Ansi, &rbIso2Ansi,
                              &rbOem2Ansi,   &rbRus2Iso8859, &rbIso88592Rus, &rbListChoose};
  for (size_t I = 0; I < 9; ++I) {
    Options[I] = *Fields[I] =
        AddDialogOption(this, kOptions[I].Name, Cp1251(kOptions[I].Caption), 24, int32_t(34 + I * 22), 200);
    Options[I]->OnDblClick = MakeEvent(this, &TfmRecode::rbAnsi2Koi8rDblClick);
  }
  rbAnsi2Koi8r->SetChecked(true);
  // Just below the nine rows of 22 pixels: 34 + 198 + 2 = 234.
  const int32_t ListTop = 34 + 9 * 22 + 2;
  auto MakeList = [&](const char* Name, int32_t Left) {
    auto* List = new TkdPickEdit(this);
    List->SetName(Name);
    List->SetBounds(Left, ListTop, 100, 21);
    List->SetDropDownListStyle(true);
    // The order is the page numbering, ALT 0 to WIN 4; sorting or inserting an item would change
    // what PageOf returns.
    for (const char* Page : {"ALT", "ISO", "KOI", "MAC", "WIN"}) List->GetItems()->Add(Page);
    List->SetParent(this);
    List->OnChange = MakeEvent(this, &TfmRecode::peCPageFromChange);
    return List;
  };
  peCPageFrom = MakeList("peCPageFrom", 44);
  lbArrow = AddDialogLabel(this, "lbArrow", ">>", 154, ListTop + 3, 20);
  peCPageTo = MakeList("peCPageTo", 180);
  btOk = AddConfirmButton("btOk", "&OK");
}

void TfmRecode::AfterConstruction() {
  TfmDialog::AfterConstruction();
  FormCreate(this);
}

void TfmRecode::FormCreate(TObject*) {
  // The last of the five items, 5 - 1 = 4, is WIN.
  peCPageFrom->SetItemIndex(peCPageFrom->GetItems()->GetCount() - 1);
  peCPageTo->SetItemIndex(peCPageFrom->GetItemIndex());
  // Setting the lists chose the list conversion where the change event is raised; the
  // window opens with it chosen in any case.
  rbListChoose->SetChecked(true);
}

void TfmRecode::peCPageFromChange(TObject*) { rbListChoose->SetChecked(true); }

void TfmRecode::rbAnsi2Koi8rDblClick(TObject*) { btOk->Click(); }

TRecodeOption TfmRecode::SelectedOption() const {
  for (size_t I = 0; I < Options.size(); ++I)
    if (Options[I]->GetChecked()) return TRecodeOption(I);
  // Reached only when no button is checked.
  return TRecodeOption::ListChoose;
}

TCodePage TfmRecode::FromPage() const { return PageOf(peCPageFrom); }
TCodePage TfmRecode::ToPage() const { return PageOf(peCPageTo); }

void TfmRecode::ChoosePages(TCodePage From, TCodePage To) {
  // A list whose position changes raises its change event, which checks rbListChoose and so
  // replaces an option chosen before.
  peCPageFrom->SetItemIndex(int32_t(From));
  peCPageTo->SetItemIndex(int32_t(To));
}

std::string TfmRecode::FromText() const { return peCPageFrom->GetText(); }
std::string TfmRecode::ToText() const { return peCPageTo->GetText(); }

std::string TfmRecode::Apply(std::string Text, TCodePageConvertor& Convertor) const {
  const TRecodeOption Option = SelectedOption();
  // The eight fixed conversions need no pages and leave Convertor as it was.
  if (Option != TRecodeOption::ListChoose) return RecodeOwnText(std::move(Text), Option);
  // The converter takes the pages; the text is converted without being kept in it: its
  // input and output strings would hold two copies of a whole document (gigabytes after a
  // select-all) for as long as the program runs.
  Convertor.SetInputCodePage(FromPage());
  Convertor.SetOutputCodePage(ToPage());
  return RecodeOwnText(std::move(Text), Option, Convertor.GetInputCodePage(), Convertor.GetOutputCodePage());
}
