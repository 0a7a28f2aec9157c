/*
 * Turns a text into an address, lets through only http, https, ftp and mailto, and starts the
 * desktop's opener on it. Both public openers end in Open, which maps the platform's result to
 * TOpenResult and words the message. Message may be null and is left untouched on success.
 */
#include "aids/OpenAddress.h"

#include "appbase/uFuncs.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/ShellOpen.h"

namespace klv::aids {

std::string PrepareAddress(std::string_view Text) {
  std::string A = TrimText(Text);
  // The size check keeps a lone quote from counting as both ends of a pair; the inner text is
  // trimmed once more.
  if (A.size() >= 2 && A.front() == '"' && A.back() == '"') A = TrimText(std::string_view(A).substr(1, A.size() - 2));
  if (AnsiLowerCase(A.substr(0, 4)) == "www.") A = "http://" + A;
  // Only addresses whose opener is a browser, a mail or an ftp client: "file:", "javascript:"
  // or a program's name would run or show anything.
  return IsOpenableAddress(A) ? A : std::string();
}

namespace {
TOpenResult Open(const std::string& Target, std::string* Message) {
  std::string Why;
  switch (klv::platform::ShellOpen(Target, &Why)) {
    case klv::platform::ShellOpenResult::Started: return TOpenResult::Opened;
    case klv::platform::ShellOpenResult::Refused:
      if (Message) *Message = Cp1251("Адрес \"") + Target + Cp1251("\" не открывается.");
      return TOpenResult::Refused;
    case klv::platform::ShellOpenResult::Failed: break;
  }
  if (Message) *Message = Cp1251("Не удалось открыть \"") + Target + "\": " + Why;
  return TOpenResult::Failed;
}
}  // namespace

TOpenResult OpenAddress(std::string_view Text, std::string* Message) {
  const std::string A = PrepareAddress(Text);
  if (A.empty()) {
    if (Message)
      *Message = Cp1251("Адрес \"") + TrimText(Text) +
                 Cp1251("\" не открывается: открываются только адреса http, https, ftp и mailto.");
    return TOpenResult::Refused;
  }
  return Open(A, Message);
}

TOpenResult OpenPreviewTarget(std::string_view Target, std::string* Message) {
  const std::string T = TrimText(Target);
  // Only the absolute path of an existing file goes straight to the opener; a relative one falls
  // through to the address check and is refused there.
  if (!T.empty() && T.front() == '/' && FileExists(T)) return Open(T, Message);
  return OpenAddress(Target, Message);
}

}  // namespace klv::aids
