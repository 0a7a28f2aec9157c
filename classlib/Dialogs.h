// Message dialogs: ShowMessage and MessageDlg, shown with the window system's message
// box and answered with modal results (mrOk, mrYes ...).
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Controls.h"
#include "classlib/Set.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

inline constexpr const char* SMsgDlgWarning = "Warning";
inline constexpr const char* SMsgDlgError = "Error";
inline constexpr const char* SMsgDlgInformation = "Information";
inline constexpr const char* SMsgDlgConfirm = "Confirm";
inline constexpr const char* SUnsupportedDialogButtons = "This set of message dialog buttons cannot be shown";

// The message with OK, captioned with the application's title.
void ShowMessage(const std::string& Msg);
// The message with the type's caption and icon and the given buttons; returns the
// modal result of the button chosen. Button sets the message box cannot show (All,
// YesToAll, NoToAll, or other mixtures than OK, OK/Cancel, Yes/No, Yes/No/Cancel,
// Retry/Cancel, Abort/Retry/Ignore; Help may join any of them) raise EInvalidOperation.
int32_t MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx);
// The same with a caption of the caller's.
int32_t MessageDlgCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int32_t HelpCtx);
