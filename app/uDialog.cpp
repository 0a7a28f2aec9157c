/*
 * Sets the frame, position and key preview common to TfmDialog descendants.
 */
#include "app/uDialog.h"

TfmDialog::TfmDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
}
