// The legend "Легенда": the colour of every reference kind, as the completion lists and
// the description panel show them, in 25 labelled swatches in two columns.
// Texts are Windows-1251.
#pragma once

#include <cstdint>

#include "appbase/uDialog.h"
#include "classlib/ExtCtrls.h"
#include "classlib/ExtCtrls_Shape.h"
#include "classlib/StdCtrls.h"

class TfmLegend : public TfmDialog {
  KLV_CLASS(TfmLegend, TfmDialog)
 public:
  explicit TfmLegend(TComponent* AOwner);

  static constexpr int32_t SwatchCount = 25;
  TLabel* lbHeading = nullptr;         // "Используемые цвета"
  TShape* Swatches[SwatchCount] = {};  // each filled with its kind's colour
  TLabel* Labels[SwatchCount] = {};
  int32_t SwatchKinds[SwatchCount] = {};  // the kind each swatch shows

  void FormCreate(TObject* Sender);
};

// Creates the legend, shows it modally and frees it.
void ShowLegend(TComponent* Owner);
