// The go-to dialog "Перейти на строку": a line and a column, each with its drop-down
// history, or an absolute character position.
// Texts are Windows-1251.
#pragma once

#include <string>

#include "aids/uSearchEdits.h"
#include "appbase/uDialog.h"

namespace klv::aids {
struct TGoToState;
struct TGoToTarget;
}  // namespace klv::aids

class TRadioButton;

class TfmGoTo : public TfmDialog {
  KLV_CLASS(TfmGoTo, TfmDialog)
 public:
  explicit TfmGoTo(TComponent* AOwner);

  TRadioButton* rbOtn = nullptr;  // "Координирование"
  TRadioButton* rbAbs = nullptr;  // "Абсолютная позиция"
  TLabel* lbLine = nullptr;
  TkdPickEdit* peLine = nullptr;
  TLabel* lbCol = nullptr;
  TkdPickEdit* peCol = nullptr;
  TkdSpinEdit* seAbsPos = nullptr;
  TButton* btOK = nullptr;  // "O&K"

  // The state's texts, histories and position into the fields, and back.
  void SetState(const klv::aids::TGoToState& State);
  int32_t GetAbsolutePosition();
  bool GetAbsolute() const;

  void peLineEnter(TObject* Sender);    // entering a line or column field checks rbOtn
  void seAbsPosEnter(TObject* Sender);  // entering the position checks rbAbs
};

// The go-to command's dialog: shown modally with State; on OK its values go into State
// (klv::aids::AcceptGoTo) and true comes back with the target when both texts are whole
// numbers.
bool ExecuteGoTo(TComponent* Owner, klv::aids::TGoToState& State, klv::aids::TGoToTarget& Target);
