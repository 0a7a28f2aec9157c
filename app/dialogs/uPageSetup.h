// The page-setup dialog: the five margins in whole millimetres on the page "&Отступы" and
// the print options with the header-and-footer flag on the page "О&пции". OK normalizes
// the fields, refuses margins that leave no text area on the page, then hands the values
// to whoever opened it (OnApply) and closes.
#pragma once

#include <array>
#include <functional>

#include "app/services/PageSetupValues.h"
#include "appbase/uDialog.h"

class TkcPageControl;
class TkcTabSheet;

class TfmPageSetup : public TfmDialog {
  KLV_CLASS(TfmPageSetup, TfmDialog)
 public:
  explicit TfmPageSetup(TComponent* AOwner);

  TkcPageControl* pcPageSetup = nullptr;
  TkcTabSheet* tsMargins = nullptr;  // "&Отступы"
  TkcTabSheet* tsOptions = nullptr;  // "О&пции"
  TEdit* edMarginLeft = nullptr;
  TEdit* edMarginRight = nullptr;
  TEdit* edMarginTop = nullptr;
  TEdit* edMarginBottom = nullptr;
  TEdit* edMarginGutter = nullptr;
  TCheckBox* cbLineNumbers = nullptr;
  TCheckBox* cbLineNumbersInMargin = nullptr;
  TCheckBox* cbColors = nullptr;
  TCheckBox* cbHighlight = nullptr;
  TCheckBox* cbWrap = nullptr;
  TCheckBox* cbColontituls = nullptr;
  TButton* btCancel = nullptr;

  // The fields from the values (margins as whole numbers) and back (a field that is not a
  // whole number gives 0).
  void SetValues(const TPageSetupValues& Values);
  TPageSetupValues GetValues() const;
  // Each margin field trimmed of blanks, "0" when that leaves it empty.
  void NormalizeMarginFields();
  // Runs when OK is accepted, before the dialog closes.
  std::function<void(const TPageSetupValues&)> OnApply;

  void btOKClick(TObject* Sender);
  // Only the digits and Backspace reach the margin fields.
  void edMarginLeftKeyPress(TObject* Sender, char& Key);
  // A check box's label toggles it.
  void Label7Click(TObject* Sender);

 private:
  // In the order of the stored values.
  std::array<TEdit*, 5> MarginFields() const {
    return {edMarginLeft, edMarginRight, edMarginTop, edMarginBottom, edMarginGutter};
  }
  std::array<TCheckBox*, 6> OptionBoxes() const {
    return {cbLineNumbers, cbLineNumbersInMargin, cbColors, cbHighlight, cbWrap, cbColontituls};
  }
};
