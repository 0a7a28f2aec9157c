// Pieces the text tools' dialogs share (see ToolDialogs.h).
#include "aids/ToolDialogs.h"

#include "platform/CodePages.h"

namespace klv::aids {

// Makes a label or a radio button and sets its name, caption and bounds before parenting it to the
// dialog. The dialog is also the owner, so callers do not delete what they get back.
TLabel* AddDialogLabel(TfmDialog* Dialog, const std::string& Name, const std::string& Caption, int32_t Left,
                       int32_t Top, int32_t Width) {
  auto* Label = new TLabel(Dialog);
  Label->SetName(Name);
  Label->SetCaption(Caption);
  Label->SetBounds(Left, Top, Width, 16);
  Label->SetParent(Dialog);
  return Label;
}

// The steps of AddDialogLabel again, in a box 17 high instead of 16.
TRadioButton* AddDialogOption(TfmDialog* Dialog, const std::string& Name, const std::string& Caption, int32_t Left,
                              int32_t Top, int32_t Width) {
  auto* Option = new TRadioButton(Dialog);
  Option->SetName(Name);
  Option->SetCaption(Caption);
  Option->SetBounds(Left, Top, Width, 17);
  Option->SetParent(Dialog);
  return Option;
}

}  // namespace klv::aids
