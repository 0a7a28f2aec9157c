// "Новое в версии": the product's name and the list of what changed in this version.
#pragma once

#include <memory>

#include "appbase/uDialog.h"

class TMemo;
class TStringList;

class TfmNewInVer : public TfmDialog {
  KLV_CLASS(TfmNewInVer, TfmDialog)
 public:
  explicit TfmNewInVer(TComponent* AOwner);
  ~TfmNewInVer() override;

  TLabel* lbProduct = nullptr;
  TMemo* mmNewInVer = nullptr;  // read-only, without border

  void FormCreate(TObject* Sender);
  // The dialog's own list of lines, which the memo shows.
  TStringList* GetLines() const { return FLines.get(); }

 private:
  std::unique_ptr<TStringList> FLines;
};

// The main window's "Новое в версии...": the dialog shown modally and freed.
void ShowNewInVersion(TComponent* Owner);
