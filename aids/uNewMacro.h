// The name of a new keyboard macro: "Новый макрос" with a drop-down edit that takes any
// typed name and lists the stored macros' names; OK or Cancel.
#pragma once

#include <string>

#include "appbase/uDialog.h"

class TkdPickEdit;
class TStrings;

class TfmNewMacro : public TfmDialog {
  KLV_CLASS(TfmNewMacro, TfmDialog)
 public:
  explicit TfmNewMacro(TComponent* AOwner);

  TkdPickEdit* peMacroName = nullptr;
  TButton* btCancel = nullptr;  // "От&мена", Esc

  // The name field's text and its list (the edit control's headers and the pick edit's
  // cannot meet in one source, so the callers go through these).
  std::string GetMacroName() const;
  void SetMacroName(const std::string& Name);
  TStrings* GetStored() const;
};

// Shows the dialog modally with Name proposed and Stored in its list; true for OK, Name
// then holding the text as typed.
bool AskMacroName(TComponent* Owner, std::string& Name, TStrings* Stored);
