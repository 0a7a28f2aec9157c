// The user buffer's dialog: the ten slots' texts, edited together. It reads the key
// "UserBuffer" when it opens and writes all ten slots when it closes with OK; the slots
// themselves are app/services/UserBufferSlots.h.
#pragma once

#include <array>

#include "app/services/UserBufferSlots.h"
#include "appbase/uDialog.h"
#include "classlib/StdCtrls.h"

class TfmUserBuffer : public TfmDialog {
  KLV_CLASS(TfmUserBuffer, TfmDialog)
 public:
  explicit TfmUserBuffer(TComponent* AOwner);

  // The fields ed1 ... ed9, ed0 in that order on the form; each carries its slot number
  // as its tag.
  std::array<TEdit*, kUserBufferSlots> Fields{};  // by slot number
  std::array<TLabel*, kUserBufferSlots> Keys{};   // "Ctrl+Alt+n" beside each field
  TLabel* lbAdd = nullptr;                        // "Добавить значение"
  TLabel* lbInsert = nullptr;                     // "Вставлять значения"
  TLabel* lbNote = nullptr;
  TButton* btCancel = nullptr;

  // The field named "ed" and the value's name, for each text value of the key.
  void LoadSlots();
  // Every field under its slot number, empty ones included.
  void SaveSlots();
  // The field of a component name ("ed0" ... "ed9"), null for any other name.
  TEdit* FieldNamed(const std::string& Name) const;
};

// The menu command: the dialog shown modally, the slots saved when it closes with OK.
void ShowUserBufferDialog(TComponent* Owner);
