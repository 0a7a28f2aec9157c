#include "classlib/Exceptions.h"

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

Exception::Exception(std::string_view Fmt, std::initializer_list<TVarRec> Args)
    : FMessage(Format(Fmt, Args)) {}

EAbort::EAbort() : Exception(SOperationAborted) {}

void Abort() { throw EAbort(); }

std::string SysErrorMessage(uint32_t ErrorCode) {
  // The texts of the Win32 codes the platform layer reports most; others have none.
  struct TEntry {
    uint32_t Code;
    const char* Text;
  };
  static constexpr TEntry Texts[] = {
      {0, "The operation completed successfully"},
      {1, "Incorrect function"},
      {2, "The system cannot find the file specified"},
      {3, "The system cannot find the path specified"},
      {4, "The system cannot open the file"},
      {5, "Access is denied"},
      {6, "The handle is invalid"},
      {8, "Not enough storage is available to process this command"},
      {13, "The data is invalid"},
      {14, "Not enough storage is available to complete this operation"},
      {18, "There are no more files"},
      {29, "The system cannot write to the specified device"},
      {30, "The system cannot read from the specified device"},
      {32, "The process cannot access the file because it is being used by another process"},
      {38, "Reached the end of the file"},
      {80, "The file exists"},
      {87, "The parameter is incorrect"},
      {112, "There is not enough space on the disk"},
      {122, "The data area passed to a system call is too small"},
      {123, "The filename, directory name, or volume label syntax is incorrect"},
      {145, "The directory is not empty"},
      {183, "Cannot create a file when that file already exists"},
      {206, "The filename or extension is too long"},
      {1113, "No mapping for the Unicode character exists in the target multi-byte code page"},
  };
  for (const TEntry& E : Texts)
    if (E.Code == ErrorCode) return E.Text;
  return std::string();
}

void RaiseLastOSError(uint32_t LastError) {
  if (LastError == 0) throw EOSError(0, SUnkOSError);
  EOSError E(SOSError, {LastError, SysErrorMessage(LastError)});
  E.SetErrorCode(LastError);
  throw E;
}

void Assert(bool Condition, std::string_view Msg) {
  if (!Condition) throw EAssertionFailed(std::string(Msg));
}
