// The case-change dialog: seven ways to change the letter case of the selection. The way
// confirmed last is recorded (by its option's name) where the owner asks, so that the next
// showing opens with it.
#pragma once

#include <array>
#include <string>

#include "aids/CaseChange.h"
#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TfmChangeCase : public TfmDialog {
  KLV_CLASS(TfmChangeCase, TfmDialog)
 public:
  explicit TfmChangeCase(TComponent* AOwner);

  TLabel* lbTitle = nullptr;  // "Изменить регистр выделенного текста"
  TRadioButton* rbUpper = nullptr;
  TRadioButton* rbLower = nullptr;
  TRadioButton* rbReverse = nullptr;
  TRadioButton* rbWords = nullptr;
  TRadioButton* rbSentences = nullptr;
  TRadioButton* rbTagsUpper = nullptr;
  TRadioButton* rbTagsLower = nullptr;
  // The seven in the order of klv::aids::TCaseChange.
  std::array<TRadioButton*, klv::aids::kCaseChangeCount> Options{};
  TButton* brChange = nullptr;  // "&Изменить"; btClose cancels

  // Where brChange records the name of the chosen option (none: not recorded).
  std::string* LastChoice = nullptr;

  // The option of that component name turned on; a name of no option changes nothing.
  void SelectChoice(const std::string& Name);
  // The first option that is on, in the window's order.
  klv::aids::TCaseChange SelectedWay() const;
  void brChangeClick(TObject* Sender);
  void rbUpperDblClick(TObject* Sender);
};
