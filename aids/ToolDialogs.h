// Pieces the text tools' dialogs share: the confirming button put beside the dialog base's
// close button, which becomes the cancel button, and labels and option buttons placed on
// the dialog.
#pragma once

#include <string>

#include "app/uDialog.h"
#include "classlib/StdCtrls.h"

namespace klv::aids {

TLabel* AddDialogLabel(TfmDialog* Dialog, const std::string& Name, const std::string& Caption, int32_t Left,
                       int32_t Top, int32_t Width);
TRadioButton* AddDialogOption(TfmDialog* Dialog, const std::string& Name, const std::string& Caption, int32_t Left,
                              int32_t Top, int32_t Width);

}  // namespace klv::aids
