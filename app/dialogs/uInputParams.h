// The query parameter dialog of the preview page: a parameter's name and value, refused
// without a name.
#pragma once

#include <functional>
#include <string>

#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TfmInputParams : public TfmDialog {
  KLV_CLASS(TfmInputParams, TfmDialog)
 public:
  explicit TfmInputParams(TComponent* AOwner);
  TLabel* lbHeading = nullptr;  // "Входной параметр"
  TLabel *lbParamName = nullptr, *lbParamValue = nullptr;
  TEdit* edParamName = nullptr;   // "Наименование"
  TEdit* edParamValue = nullptr;  // "Значение"
  TButton* btOK = nullptr;        // "&OK", default; closes only with a name

  void btOKClick(TObject* Sender);

  // Tests act on the dialog instead of a person (and set its modal result).
  static std::function<void(TfmInputParams&)> TestDriver;
};

// Shows the dialog with Name and Value filled in; on OK they get what was entered and the
// answer is true.
bool ExecuteInputParams(TComponent* Owner, std::string& Name, std::string& Value);
