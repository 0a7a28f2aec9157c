// The comparison dialog's pickers for the tests of the comparison (see CompareTestUtil.h);
// a source of its own, apart from the document window's names.
#include "app/dialogs/CompareTestUtil.h"

#include "app/dialogs/uCompareFiles.h"
#include "dataeditors/kdEditor.h"

namespace klv::app::testutil {

namespace {
TkdPickEdit* Pick(TfmCompareFiles* Dialog, int Picker) { return Picker == 1 ? Dialog->cbDoc1 : Dialog->cbDoc2; }
}  // namespace

std::string PickerText(TfmCompareFiles* Dialog, int Picker) { return Pick(Dialog, Picker)->GetText(); }

void SetPickerText(TfmCompareFiles* Dialog, int Picker, const std::string& Text) {
  Pick(Dialog, Picker)->SetText(Text);
}

std::vector<std::string> PickerItems(TfmCompareFiles* Dialog, int Picker) {
  std::vector<std::string> Items;
  TStrings* S = Pick(Dialog, Picker)->GetItems();
  for (int32_t I = 0; I < S->GetCount(); ++I) Items.push_back(S->Get(I));
  return Items;
}

bool PickerFocused(TfmCompareFiles* Dialog, int Picker) { return Pick(Dialog, Picker)->Focused(); }

}  // namespace klv::app::testutil
