/*
 * Shows messages and questions in the system's message box, through Application when there is one
 * and otherwise directly without an owner window. MessageDlg chooses a title from the message type
 * and hands over to MessageDlgCaption, which joins button and icon flags and returns the box's
 * answer. RefuseDialogEntry builds on MessageDlg to report a bad entry and lead the user back to
 * the field.
 */
#include "classlib/Dialogs.h"

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "platform/InterfaceTexts.h"

namespace {
// The titles are the window system's, in the interface language.
std::string TypeCaption(TMsgDlgType T) {
  namespace kp = klv::platform;
  switch (T) {
    case mtWarning: return kp::InterfaceText(kp::itWarning);
    case mtError: return kp::InterfaceText(kp::itError);
    case mtInformation: return kp::InterfaceText(kp::itInformation);
    case mtConfirmation: return kp::InterfaceText(kp::itConfirm);
    default: return Application ? Application->GetTitle() : std::string();
  }
}

UINT TypeIcon(TMsgDlgType T) {
  switch (T) {
    case mtWarning: return MB_ICONWARNING;
    case mtError: return MB_ICONSTOP;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    default: return 0;
  }
}

// Help is taken out of this function's own copy of the set first, so the table needs no rows with
// it: yes, no and help become MB_YESNO | MB_HELP. An empty set gets OK. Sets the message box
// cannot show, such as yes with cancel, raise before any box appears.
UINT ButtonFlags(TMsgDlgButtons B) {
  UINT Help = 0;
  if (B.Contains(mbHelp)) {
    Help = MB_HELP;
    B.Exclude(mbHelp);
  }
  struct Known {
    TMsgDlgButtons Set;
    UINT Flags;
  } const Table[] = {
      {TMsgDlgButtons{mbOK}, MB_OK},
      {TMsgDlgButtons{mbOK, mbCancel}, MB_OKCANCEL},
      {TMsgDlgButtons{mbYes, mbNo}, MB_YESNO},
      {TMsgDlgButtons{mbYes, mbNo, mbCancel}, MB_YESNOCANCEL},
      {TMsgDlgButtons{mbRetry, mbCancel}, MB_RETRYCANCEL},
      {TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
      {TMsgDlgButtons{}, MB_OK},
  };
  for (const Known& K : Table)
    if (K.Set == B) return K.Flags | Help;
  throw EInvalidOperation(SUnsupportedDialogButtons);
}
}  // namespace

void ShowMessage(const std::string& Msg) {
  const std::string Title = Application ? Application->GetTitle() : std::string();
  if (Application)
    Application->MessageBox(Msg, Title, MB_OK);
  else
    ::MessageBox(nullptr, Msg.c_str(), Title.c_str(), MB_OK);
}

int32_t MessageDlgCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int32_t) {
  const UINT Flags = ButtonFlags(Buttons) | TypeIcon(DlgType);
  // The message box answers IDOK ... IDNO, which are the modal results of those buttons.
  if (Application) return Application->MessageBox(Msg, Caption, Flags);
  return ::MessageBox(nullptr, Msg.c_str(), Caption.c_str(), Flags);
}

int32_t MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx) {
  return MessageDlgCaption(TypeCaption(DlgType), Msg, DlgType, Buttons, HelpCtx);
}

bool RefuseDialogEntry(TCustomEdit* Edit, const std::string& Message) {
  MessageDlg(Message, mtError, TMsgDlgButtons{mbOK}, 0);
  // SetFocus raises on a hidden or disabled control, so it is asked first.
  if (Edit->CanFocus()) Edit->SetFocus();
  Edit->SelectAll();
  // The result is false in every case, so a validating caller can return this call directly.
  return false;
}
