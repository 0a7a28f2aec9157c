// Facts about the running system for the About box: the distribution's name from
// os-release, the kernel's release, the physical memory and the thousands separator of
// the user's numeric locale.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace klv::platform {

// The fields of an os-release file (KEY=value lines; values bare, in double quotes with
// \" \\ \$ \` escapes, or in single quotes; # starts a comment line). A line that is not
// such an assignment is skipped; a later key wins. Keys are names of A-Z, 0-9 and _.
std::map<std::string, std::string> ParseOsRelease(std::string_view Text);

// The name a person knows the system by, UTF-8: PRETTY_NAME, else NAME and VERSION_ID
// (or VERSION) joined by a blank, else NAME, else "Linux".
std::string OsLabelOf(const std::map<std::string, std::string>& Fields);

// The label read from /etc/os-release, else /usr/lib/os-release; "Linux" without either.
std::string ReadOsLabel();

// The running kernel's release ("6.1.0-18-amd64"); empty when the system does not say.
std::string KernelRelease();

// The total physical memory in bytes; 0 when the system does not say.
uint64_t PhysicalMemoryBytes();

// The thousands separator a locale writes (UTF-8, as the C library gives it) as one
// Windows-1251 character: a no-break or narrow no-break space becomes 0xA0, any other
// character Windows-1251 holds stays itself; Fallback when the locale groups with nothing
// or with what Windows-1251 cannot hold.
char ThousandsSeparatorOf(std::string_view LocaleSeparator, char Fallback);

// The thousands separator of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG), through
// ThousandsSeparatorOf with Fallback.
char UserThousandsSeparator(char Fallback);

}  // namespace klv::platform
