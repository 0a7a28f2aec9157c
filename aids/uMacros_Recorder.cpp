// The macro dialog's uses of the recorder, in a source of their own: the recorder's header
// brings the edit control's, whose command names clash with the pick edit's.
#include "aids/uMacros.h"
#include "classlib/Exceptions.h"
#include "editor/KlvMacroRecorder.h"

bool IsWholeMacroFile(const std::string& FileName) {
  // Read by a recorder of its own, so that a damaged file never replaces the macro held.
  TKlvMacroRecorder Probe(nullptr);
  try {
    Probe.LoadFromFile(FileName);
  } catch (const Exception&) {
    return false;
  }
  return Probe.GetLoadComplete();
}

std::string MacroTitleOf(TCustomKlvMacroRecorder* Recorder) {
  return Recorder ? Recorder->GetMacroTitle() : std::string();
}
