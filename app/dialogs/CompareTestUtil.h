// The comparison dialog's two pickers as the tests reach them. The pickers' header and the
// document window's cannot meet in one source (their names clash), so the tests of the
// comparison, which need the document windows, reach the pickers through these.
#pragma once

#include <string>
#include <vector>

class TfmCompareFiles;

namespace klv::app::testutil {

// Picker 1 is cbDoc1, 2 is cbDoc2.
std::string PickerText(TfmCompareFiles* Dialog, int Picker);
void SetPickerText(TfmCompareFiles* Dialog, int Picker, const std::string& Text);
std::vector<std::string> PickerItems(TfmCompareFiles* Dialog, int Picker);
bool PickerFocused(TfmCompareFiles* Dialog, int Picker);

}  // namespace klv::app::testutil
