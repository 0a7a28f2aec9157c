// The choice of the current keyboard macro: "Макросы" with a drop-down of the stored
// macros' names (chosen, not typed); OK loads the chosen file into the recorder, "&Удалить"
// deletes the chosen file after a question. A stored file that cannot be read whole is
// reported and the recorder keeps the macro it held.
#pragma once

#include <string>

#include "appbase/uDialog.h"

class TStrings;

class TkdPickEdit;
class TCustomKlvMacroRecorder;

class TfmMacros : public TfmDialog {
  KLV_CLASS(TfmMacros, TfmDialog)
 public:
  // Recorder: the main window's (not owned).
  TfmMacros(TComponent* AOwner, TCustomKlvMacroRecorder* Recorder, const std::string& DataFolder);

  TkdPickEdit* peMacros = nullptr;
  TButton* btOK = nullptr;  // "&OK", the default button
  TButton* btDelMacro = nullptr;

  // The drop-down's text and list (the edit control's headers and the pick edit's cannot
  // meet in one source, so the callers go through these).
  std::string GetChosen() const;
  void SetChosen(const std::string& Name);
  TStrings* GetListed() const;

  void btOKClick(TObject* Sender);
  void btDelMacroClick(TObject* Sender);

 private:
  TCustomKlvMacroRecorder* FRecorder;
  std::string FDataFolder;
};

// Whether a stored macro file is whole: every event its count announces can be read.
// False for a missing or unreadable file too. (uMacros_Recorder.cpp)
bool IsWholeMacroFile(const std::string& FileName);
// The recorder's macro name. (uMacros_Recorder.cpp)
std::string MacroTitleOf(TCustomKlvMacroRecorder* Recorder);
