// The input box: InputQuery, InputBox and their form (classlib/Dialogs.h).
#include <algorithm>

#include "classlib/Dialogs.h"
#include "classlib/StdCtrls.h"
#include "platform/InterfaceTexts.h"

// Asks for one line of text in a modal form. InputQuery lays the form out with Prepare, runs it
// and copies the edit box into Value on mrOk; InputBox wraps it for callers that only want a
// string back. Prepare must come before the form is run, since the constructor sets no sizes.
KLV_CLASS_IMPL(TInputQueryForm)

std::function<void(TInputQueryForm&)> TInputQueryForm::TestDriver;

TInputQueryForm::TInputQueryForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  lbPrompt = new TLabel(this);
  lbPrompt->SetParent(this);
  edValue = new TEdit(this);
  edValue->SetParent(this);
  lbPrompt->SetFocusControl(edValue);
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetCaption(klv::platform::InterfaceText(klv::platform::itOK));
  btOk->SetDefault(true);
  btOk->SetModalResult(mrOk);
  btCancel = new TButton(this);
  btCancel->SetParent(this);
  btCancel->SetCaption(klv::platform::InterfaceText(klv::platform::itCancel));
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
}

void TInputQueryForm::Prepare(const std::string& Caption, const std::string& Prompt, const std::string& Value) {
  SetCaption(Caption);
  lbPrompt->SetCaption(Prompt);
  // Wide enough for the prompt, never narrower than a line of about forty characters.
  const int32_t Width = std::max(240, lbPrompt->GetWidth() + 16);
  SetClientWidth(Width);
  lbPrompt->SetBounds(8, 8, lbPrompt->GetWidth(), lbPrompt->GetHeight());
  // The rows below hang on the prompt's height: a label 16 high puts the edit box at 28, the
  // buttons at 62 and the client height at 97.
  const int32_t EditTop = 12 + lbPrompt->GetHeight();
  edValue->SetBounds(8, EditTop, Width - 16, 22);
  edValue->SetText(Value);
  edValue->SelectAll();
  const int32_t ButtonsTop = EditTop + 34;
  // The pair is centred with a gap of 8: at width 240 OK spans 41 to 116 and Cancel 124 to 199.
  btOk->SetBounds(Width / 2 - 79, ButtonsTop, 75, 25);
  btCancel->SetBounds(Width / 2 + 4, ButtonsTop, 75, 25);
  SetClientHeight(ButtonsTop + 35);
}

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  TInputQueryForm Form(nullptr);
  Form.Prepare(Caption, Prompt, Value);
  if (RunDialogForm(Form, TInputQueryForm::TestDriver) != mrOk) return false;
  Value = Form.edValue->GetText();
  return true;
}

std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) {
  std::string Value = Default;
  // The answer can be dropped: on Cancel Value still holds Default, so the caller cannot tell that
  // from an OK without changes.
  InputQuery(Caption, Prompt, Value);
  return Value;
}
