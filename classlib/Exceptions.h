// Exception and the class library's exception classes, with their standard messages.
//
// One construction form everywhere:
//   throw EListError(SListIndexError, {Index});     // formatted with Format
//   throw EConvertError("plain message");
// Every class is also a TObject with a class reference, so an error box can name it.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "classlib/Format.h"
#include "classlib/Object.h"

class Exception : public TObject, public std::exception {
  KLV_CLASS(Exception, TObject)
 public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  explicit Exception(const char* Msg) : FMessage(Msg ? Msg : "") {}
  explicit Exception(std::string_view Msg) : FMessage(Msg) {}
  // The message is Format(Fmt, Args).
  Exception(std::string_view Fmt, std::initializer_list<TVarRec> Args);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  ~Exception() override = default;

  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string Msg) { FMessage = std::move(Msg); }
  int32_t HelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }

  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
  int32_t FHelpContext = 0;
};

// Declares an exception class that takes its parent's constructors.
#define KLV_EXCEPTION(Class, Parent) \
  class Class : public Parent {      \
    KLV_CLASS(Class, Parent)         \
   public:                           \
    using Parent::Parent;            \
  }

// A silent exception: unwinds an operation without an error box.
class EAbort : public Exception {
  KLV_CLASS(EAbort, Exception)
 public:
  using Exception::Exception;
  EAbort();  // "Operation aborted"
};

KLV_EXCEPTION(EConvertError, Exception);
KLV_EXCEPTION(EListError, Exception);
KLV_EXCEPTION(EStringListError, Exception);
KLV_EXCEPTION(EStreamError, Exception);
KLV_EXCEPTION(EFilerError, EStreamError);
KLV_EXCEPTION(EReadError, EFilerError);
KLV_EXCEPTION(EWriteError, EFilerError);
KLV_EXCEPTION(EFCreateError, EStreamError);
KLV_EXCEPTION(EFOpenError, EStreamError);
KLV_EXCEPTION(EOutOfMemory, Exception);
KLV_EXCEPTION(EInvalidOperation, Exception);
KLV_EXCEPTION(EInvalidPointer, Exception);
KLV_EXCEPTION(EInvalidCast, Exception);
KLV_EXCEPTION(EClassNotFound, EFilerError);
KLV_EXCEPTION(EComponentError, Exception);
KLV_EXCEPTION(ERegistryException, Exception);
KLV_EXCEPTION(EIntError, Exception);
KLV_EXCEPTION(EDivByZero, EIntError);
KLV_EXCEPTION(ERangeError, EIntError);
KLV_EXCEPTION(EIntOverflow, EIntError);
KLV_EXCEPTION(EMathError, Exception);
KLV_EXCEPTION(EInvalidArgument, EMathError);
KLV_EXCEPTION(EZeroDivide, EMathError);
KLV_EXCEPTION(EOverflow, EMathError);
KLV_EXCEPTION(EUnderflow, EMathError);
KLV_EXCEPTION(EExternal, Exception);
KLV_EXCEPTION(EAccessViolation, EExternal);
KLV_EXCEPTION(EAssertionFailed, Exception);
KLV_EXCEPTION(ENotSupportedException, Exception);
KLV_EXCEPTION(EPropertyError, Exception);
KLV_EXCEPTION(EOutOfResources, EOutOfMemory);

// An operating-system error with its error code.
class EOSError : public Exception {
  KLV_CLASS(EOSError, Exception)
 public:
  using Exception::Exception;
  EOSError(uint32_t Code, std::string Msg) : Exception(std::move(Msg)), FErrorCode(Code) {}
  uint32_t ErrorCode() const { return FErrorCode; }
  void SetErrorCode(uint32_t Code) { FErrorCode = Code; }

 private:
  uint32_t FErrorCode = 0;
};

// Raises EAbort ("Operation aborted").
[[noreturn]] void Abort();
// Raises EOSError for the code: "System Error.  Code: %d.\r\n%s" with the system's text.
[[noreturn]] void RaiseLastOSError(uint32_t LastError);
// The system's text for a Win32 error code in the interface language, ending with a full
// stop ("System error code N." for a code it does not know).
std::string SysErrorMessage(uint32_t ErrorCode);
// Raises EAssertionFailed unless the condition holds.
void Assert(bool Condition, std::string_view Msg = "Assertion failed");

// The class library's standard message texts (Format patterns).
inline constexpr const char* SOperationAborted = "Operation aborted";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SStringListIndexError = "Invalid stringlist index %d";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* SDuplicateItem = "List does not allow duplicates ($0%x)";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\". %s";
inline constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";
// The shorter forms some components report (file name only, no reason).
inline constexpr const char* SFCreateErrorName = "Cannot create file %s";
inline constexpr const char* SFOpenErrorName = "Cannot open file %s";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";
inline constexpr const char* SOutOfMemory = "Out of memory";
inline constexpr const char* SInvalidPointer = "Invalid pointer operation";
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";
inline constexpr const char* SDuplicateClass = "A class named %s already exists";
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SCannotCreateInstance = "Cannot create an instance of class %s";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SInvalidProperty = "Invalid property value";
inline constexpr const char* SOSError = "System Error.  Code: %d.\r\n%s";
inline constexpr const char* SUnkOSError = "A call to an OS function failed";
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SIntOverflow = "Integer overflow";
inline constexpr const char* SAssertionFailed = "Assertion failed";
