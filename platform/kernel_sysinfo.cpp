/*
 * Gathers facts about the Linux host for display: an OS label, the kernel release, physical memory
 * and the user's digit-group separator. The label path reads an os-release file, parses it into a
 * key-to-value map and picks a name from that map. Malformed lines are dropped one by one, so one
 * bad line doesn't lose the rest. Failures come back as an empty string, zero, "Linux" or the
 * caller's fallback, never as an error code.
 */
#include <langinfo.h>
#include <locale.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/CodePages.h"
#include "platform/SystemInfo.h"

namespace klv::platform {

namespace {

bool IsKeyName(std::string_view Key) {
  if (Key.empty()) return false;
  for (char C : Key)
    if (!((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_')) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\r')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

// The value of one assignment; false when its quotes are not closed.
bool UnquoteValue(std::string_view Raw, std::string& Out) {
  Out.clear();
  if (Raw.empty()) return true;
  const char Quote = Raw.front();
  if (Quote != '"' && Quote != '\'') {
    Out.assign(Raw);
    return true;
  }
  for (size_t I = 1; I < Raw.size(); ++I) {
    const char C = Raw[I];
    if (C == Quote) return I + 1 == Raw.size();  // text after the closing quote: malformed
    // Only double quotes know escapes, and only for these four characters: "a\$b" gives a$b, while
    // "a\tb" keeps its backslash.
    if (Quote == '"' && C == '\\' && I + 1 < Raw.size()) {
      const char N = Raw[I + 1];
      if (N == '"' || N == '\\' || N == '$' || N == '`') {
        Out += N;
        ++I;
        continue;
      }
    }
    Out += C;
  }
  return false;
}

std::string ReadSmallFile(const char* Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return {};
  // Reads at most 64 KiB; anything beyond is cut off, and the resize drops the unread tail.
  std::string Text(64 * 1024, '\0');
  In.read(Text.data(), std::streamsize(Text.size()));
  Text.resize(size_t(In.gcount()));
  return Text;
}

}  // namespace

std::map<std::string, std::string> ParseOsRelease(std::string_view Text) {
  std::map<std::string, std::string> Fields;
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    std::string_view Line = TrimBlanks(Text.substr(0, End));
    // A last line without a newline consumes all remaining text, which ends the loop.
    Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
    if (Line.empty() || Line.front() == '#') continue;
    const size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos) continue;
    const std::string_view Key = Line.substr(0, Eq);
    if (!IsKeyName(Key)) continue;
    std::string Value;
    if (!UnquoteValue(Line.substr(Eq + 1), Value)) continue;
    if (Value.find('\0') != std::string::npos) continue;
    // A repeated key keeps its last valid value.
    Fields[std::string(Key)] = std::move(Value);
  }
  return Fields;
}

std::string OsLabelOf(const std::map<std::string, std::string>& Fields) {
  auto Get = [&](const char* Key) {
    const auto It = Fields.find(Key);
    return It == Fields.end() ? std::string() : std::string(TrimBlanks(It->second));
  };
  if (std::string Pretty = Get("PRETTY_NAME"); !Pretty.empty()) return Pretty;
  const std::string Name = Get("NAME");
  std::string Version = Get("VERSION_ID");
  // NAME=Foo with VERSION_ID=12 gives "Foo 12"; VERSION counts only when VERSION_ID is missing or
  // blank.
  if (Version.empty()) Version = Get("VERSION");
  if (!Name.empty()) return Version.empty() ? Name : Name + " " + Version;
  return "Linux";
}

std::string ReadOsLabel() {
  for (const char* Path : {"/etc/os-release", "/usr/lib/os-release"}) {
    const std::string Text = ReadSmallFile(Path);
    // The first non-empty file decides, even if it yields no name; the second path is tried only
    // when the first is unreadable or empty.
    if (!Text.empty()) return OsLabelOf(ParseOsRelease(Text));
  }
  return "Linux";
}

std::string KernelRelease() {
  utsname U{};
  if (uname(&U) != 0) return {};
  return U.release;
}

uint64_t PhysicalMemoryBytes() {
  struct sysinfo Info {};
  if (sysinfo(&Info) != 0) return 0;
  // totalram counts units of mem_unit bytes; widening first keeps the product in 64 bits.
  return uint64_t(Info.totalram) * (Info.mem_unit ? Info.mem_unit : 1);
}

char ThousandsSeparatorOf(std::string_view LocaleSeparator, char Fallback) {
  // U+00A0 and the narrow U+202F both become the single CP1251 no-break space.
  if (LocaleSeparator == "\xC2\xA0" || LocaleSeparator == "\xE2\x80\xAF") return '\xA0';
  const std::optional<std::string> Byte = Utf8ToCp1251(LocaleSeparator);
  if (!Byte || Byte->size() != 1 || static_cast<unsigned char>((*Byte)[0]) < 0x20) return Fallback;
  return (*Byte)[0];
}

char UserThousandsSeparator(char Fallback) {
  // A separate locale object reads the user's environment without changing the process-wide
  // locale.
  const locale_t Loc = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
  if (Loc == locale_t(0)) return Fallback;
  const char* Sep = nl_langinfo_l(THOUSEP, Loc);
  const char Result = ThousandsSeparatorOf(Sep ? std::string_view(Sep) : std::string_view(), Fallback);
  // Sep may point into Loc, so the result is taken before this.
  freelocale(Loc);
  return Result;
}

}  // namespace klv::platform
