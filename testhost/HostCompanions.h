// The companions of the edit control on the host's documents: Ctrl+J expands a few
// built-in code templates, the built-in auto-correct pairs correct words as they are
// typed, and the macro recorder's shortcuts (Ctrl+Shift+R, Ctrl+Shift+P) record and play.
#pragma once

#include <string>
#include <vector>

#include "classlib/Component.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvAutoCorrect.h"
#include "editor/KlvEdit.h"
#include "editor/KlvMacroRecorder.h"

namespace klv::app {

class TfmDemo;

// One template expander and one macro recorder shared by every document of a form; each
// document's control gets an auto-correct of its own (it serves one control), owned and
// freed by that control.
class THostCompanions : public TComponent {
  KLV_CLASS(THostCompanions, TComponent)
 public:
  explicit THostCompanions(TComponent* AOwner);
  // Binds Ctrl+J to template expansion in the control and attaches the three companions.
  void Attach(TKlvEdit* AEditor);

  TKlvAutoComplete* GetAutoComplete() const { return FAutoComplete; }
  TKlvMacroRecorder* GetRecorder() const { return FRecorder; }
  // With it set, every change of the recorder's state is written to standard output as
  // "macro <state>" (stopped, recording, playing, paused).
  bool Report = false;

 private:
  void RecorderStateChange(TObject* Sender);
  TKlvAutoComplete* FAutoComplete;  // owned as components
  TKlvMacroRecorder* FRecorder;
};

// The form's companions (made on first use) attached to a new document's control.
void AttachCompanions(TfmDemo* AForm, TKlvEdit* AEditor);

// The code templates the host offers, as the template source (bracket form).
std::vector<std::string> HostTemplates();

}  // namespace klv::app
