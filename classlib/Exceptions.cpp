/*
 * Builds the texts of the class library's exceptions and throws the common ones: abort,
 * operating-system error and failed assertion. RaiseLastOSError takes the system's sentence from
 * SysErrorMessage and sets it into a pattern with the code.
 */
#include "classlib/Exceptions.h"

#include "platform/win32_kernel.h"

KLV_CLASS_IMPL(Exception)
KLV_CLASS_IMPL(EAbort)
KLV_CLASS_IMPL(EConvertError)
KLV_CLASS_IMPL(EListError)
KLV_CLASS_IMPL(EStringListError)
KLV_CLASS_IMPL(EStreamError)
KLV_CLASS_IMPL(EFilerError)
KLV_CLASS_IMPL(EReadError)
KLV_CLASS_IMPL(EWriteError)
KLV_CLASS_IMPL(EFCreateError)
KLV_CLASS_IMPL(EFOpenError)
KLV_CLASS_IMPL(EOutOfMemory)
KLV_CLASS_IMPL(EInvalidOperation)
KLV_CLASS_IMPL(EInvalidPointer)
KLV_CLASS_IMPL(EInvalidCast)
KLV_CLASS_IMPL(EClassNotFound)
KLV_CLASS_IMPL(EComponentError)
KLV_CLASS_IMPL(ERegistryException)
KLV_CLASS_IMPL(EIntError)
KLV_CLASS_IMPL(EDivByZero)
KLV_CLASS_IMPL(ERangeError)
KLV_CLASS_IMPL(EIntOverflow)
KLV_CLASS_IMPL(EMathError)
KLV_CLASS_IMPL(EInvalidArgument)
KLV_CLASS_IMPL(EZeroDivide)
KLV_CLASS_IMPL(EOverflow)
KLV_CLASS_IMPL(EUnderflow)
KLV_CLASS_IMPL(EExternal)
KLV_CLASS_IMPL(EAccessViolation)
KLV_CLASS_IMPL(EAssertionFailed)
KLV_CLASS_IMPL(ENotSupportedException)
KLV_CLASS_IMPL(EPropertyError)
KLV_CLASS_IMPL(EOutOfResources)
KLV_CLASS_IMPL(EOSError)

Exception::Exception(std::string_view Fmt, std::initializer_list<TVarRec> Args) : FMessage(Format(Fmt, Args)) {}

// The text goes in as a plain message, not through Format.
EAbort::EAbort() : Exception(SOperationAborted) {}

void Abort() { throw EAbort(); }

// The system's sentence for the code in the interface language, ending with a full stop
// as Windows writes it.
std::string SysErrorMessage(uint32_t ErrorCode) {
  const std::string Text = klv::platform::ErrorText(ErrorCode);
  // The full stop is added here for both the known and the unknown text.
  return (Text.empty() ? klv::platform::UnknownErrorText(ErrorCode) : Text) + ".";
}

void RaiseLastOSError(uint32_t LastError) {
  if (LastError == 0) throw EOSError(0, SUnkOSError);
  // This constructor fills only the message, so the code is stored separately before the throw.
  // Code 5 gives "System Error.  Code: 5." with the system's sentence on the next line.
  EOSError E(SOSError, {LastError, SysErrorMessage(LastError)});
  E.SetErrorCode(LastError);
  throw E;
}

void Assert(bool Condition, std::string_view Msg) {
  if (!Condition) throw EAssertionFailed(std::string(Msg));
}
