// The companions of the host's documents: templates, auto-correct and the macro recorder.
#include "testhost/HostCompanions.h"

#include <cstdio>

#include "aids/AutoCorrectList.h"
#include "testhost/demo_form.h"
#include "platform/CodePages.h"

namespace klv::app {

KLV_CLASS_IMPL(THostCompanions)

std::vector<std::string> HostTemplates() {
  // A flat list of lines: a header with name and description parted by a bar, the body, then a
  // blank line before the next header. Order carries the meaning, as a line belongs to the header
  // above it.
  return {
      "[html | " + Cp1251("Структура HTML-файла") + "]",
      "<html>",
      "  <head>",
      "    <title>|</title>",
      "  </head>",
      "",
      "  <body>",
      "    ",
      "  </body>",
      "</html>",
      "",
      "[a | " + Cp1251("Гиперссылка") + "]",
      "<a href=\"|\"></a>",
      "",
      "[img | " + Cp1251("Вставка изображения") + "]",
      "<img src=\"|\" alt=\"\">",
      "",
      "[table | " + Cp1251("Таблица") + "]",
      "<table>",
      "  <tr>",
      "    <td>|</td>",
      "  </tr>",
      "</table>",
      "",
      "[tr | " + Cp1251("Новая строка") + "]",
      "<tr>",
      "  <td>|</td>",
      "</tr>",
      "",
      "[ul | " + Cp1251("Маркерованный список") + "]",
      "<ul type=square>",
      "  <li>|",
      "</ul>",
  };
}

THostCompanions::THostCompanions(TComponent* AOwner)
    : TComponent(AOwner), FAutoComplete(new TKlvAutoComplete(this)), FRecorder(new TKlvMacroRecorder(this)) {
  // AttachCompanions finds the component by this name; the two must agree.
  SetName("HostCompanions");
  for (const std::string& S : HostTemplates()) FAutoComplete->GetAutoCompleteList()->Add(S);
  // The application's end-of-token characters: a template may follow markup and operators.
  FAutoComplete->SetEndOfTokenChr("()[]>=\":;,. ");
  FRecorder->OnStateChange = MakeEvent(this, &THostCompanions::RecorderStateChange);
}

// The completion and the recorder are shared by all editors attached here, while each call makes a
// new corrector with its own list.
void THostCompanions::Attach(TKlvEdit* AEditor) {
  TKlvEditKeyStrokes* Keys = AEditor->GetKeystrokes();
  const TShortCut CtrlJ = ShortCut('J', TShiftState{ssCtrl});
  // An existing Ctrl+J binding is kept, and no second one is added.
  if (Keys->FindShortcut(CtrlJ) < 0) Keys->AddKey(ecAutoCompletion, 'J', TShiftState{ssCtrl});
  FAutoComplete->AddEditor(AEditor);
  FRecorder->AttachEditor(AEditor);
  auto* Correct = new TKlvAutoCorrect(AEditor);  // freed with the control
  klv::aids::FillBuiltInAutoCorrect(Correct->GetItems());
  Correct->SetEditor(AEditor);
}

void THostCompanions::RecorderStateChange(TObject*) {
  if (!Report) return;
  static const char* const Names[] = {"stopped", "recording", "playing", "paused"};
  // The mask keeps the index within the four names: state 1 prints "recording".
  std::printf("macro %s\n", Names[FRecorder->GetState() & 3]);
  // Flushed at once, so a program reading the output through a pipe sees each change as it
  // happens.
  std::fflush(stdout);
}

// Makes one set of companions per form, at the first editor, and reuses it for later ones. Report
// is copied again on each call.
void AttachCompanions(TfmDemo* AForm, TKlvEdit* AEditor) {
  auto* C = dynamic_cast<THostCompanions*>(AForm->FindComponent("HostCompanions"));
  if (!C) C = new THostCompanions(AForm);
  C->Report = AForm->Report;
  C->Attach(AEditor);
}

}  // namespace klv::app
