// The case-change dialog (see uChangeCase.h).
#include "aids/uChangeCase.h"

#include "aids/DialogControls.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmChangeCase)

using namespace klv::aids;

// Builds the window in a fixed order: the seven options first, then the confirming button that
// their double click presses.
TfmChangeCase::TfmChangeCase(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmChangeCase");
  SetCaption(Cp1251("Изменить регистр"));
  HelpContext = 12;
  SetClientWidth(330);
  SetClientHeight(250);
  lbTitle = AddDialogLabel(this, "lbTitle", Cp1251("Изменить регистр выделенного текста"), 12, 10, 306);
  // The row number becomes the TCaseChange value in SelectedWay, so these rows, Fields and the
  // enumeration must keep one order.
  static const struct {
    const char* Name;
    const char* Caption;
  } kWays[kCaseChangeCount] = {{"rbUpper", "В ВЕРХНИЙ РЕГИСТР"},          {"rbLower", "перевести в нижний регистр"},
                               {"rbReverse", "оБРАТИТЬ рЕГИСТР"},         {"rbWords", "Каждое Слово С Заглавной Буквы"},
                               {"rbSentences", "Как в предложениях."},    {"rbTagsUpper", "<ТЕГИ> в верхний регистр"},
                               {"rbTagsLower", "<теги> в нижний регистр"}};
  // Addresses of the named fields, so that one assignment in the loop fills both the field and its
  // place in Options.
  TRadioButton** Fields[kCaseChangeCount] = {&rbUpper,     &rbLower,     &rbReverse,  &rbWords,
                                             &rbSentences, &rbTagsUpper, &rbTagsLower};
  for (size_t I = 0; I < Options.size(); ++I) {
    // The tops run from 34 in steps of 22, so the seventh option stands at 34 + 6 * 22 = 166.
    Options[I] = *Fields[I] =
        AddDialogOption(this, kWays[I].Name, Cp1251(kWays[I].Caption), 24, int32_t(34 + I * 22), 260);
    Options[I]->OnDblClick = MakeEvent(this, &TfmChangeCase::rbUpperDblClick);
  }
  // The choice that stays when SelectChoice is given an empty or unknown name.
  rbUpper->SetChecked(true);
  brChange = AddConfirmButton("brChange", Cp1251("&Изменить"));
  brChange->OnClick = MakeEvent(this, &TfmChangeCase::brChangeClick);
}

// The cast covers two cases at once: a name not found gives null, and a component of another
// class, such as "brChange", fails the cast. Either way the current choice stays.
void TfmChangeCase::SelectChoice(const std::string& Name) {
  if (Name.empty()) return;
  if (auto* Option = dynamic_cast<TRadioButton*>(FindComponent(Name))) Option->SetChecked(true);
}

// Relies on Options following TCaseChange: index 4 is Sentences. With no option on, the answer is
// Upper.
TCaseChange TfmChangeCase::SelectedWay() const {
  for (size_t I = 0; I < Options.size(); ++I)
    if (Options[I]->GetChecked()) return TCaseChange(I);
  return TCaseChange::Upper;
}

// Writes the component name, the same form SelectChoice takes, so the string can be handed back at
// the next showing. The string behind LastChoice must still exist at this moment.
void TfmChangeCase::brChangeClick(TObject*) {
  if (!LastChoice) return;
  for (int32_t I = 0; I < GetComponentCount(); ++I)
    if (auto* Option = dynamic_cast<TRadioButton*>(GetComponent(I)); Option && Option->GetChecked()) {
      *LastChoice = Option->GetName();
      return;
    }
}

// Goes through the button, so a double click records the choice and closes the dialog just as
// pressing the button does.
void TfmChangeCase::rbUpperDblClick(TObject*) { brChange->Click(); }
