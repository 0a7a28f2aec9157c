#include "app/uAbout.h"

TfmAbout::TfmAbout(TComponent* AOwner) : TfmDialog(AOwner) {
  OnCloseQuery = TCloseQueryEvent(this, &TfmAbout::FormCloseQuery);
}

void TfmAbout::FormCloseQuery(TObject*, bool& CanClose) { CanClose = AllowClose; }
