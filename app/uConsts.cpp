/*
 * Answers whether an extension belongs to one of four groups, all through one table search, and
 * whether a registry key exists for the current user.
 */
#include "app/uConsts.h"

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"

namespace {
template <size_t N>
bool ExtInTable(const std::array<std::string_view, N>& Table, std::string_view Ext) {
  // Trims, lower-cases and drops one leading dot before an exact comparison, so " .PHP " is looked
  // up as "php".
  std::string E = AnsiLowerCase(Trim(std::string(Ext)));
  if (!E.empty() && E[0] == '.') E.erase(0, 1);
  if (E.empty()) return false;
  for (std::string_view X : Table)
    if (E == X) return true;
  return false;
}
}  // namespace

bool IsWebExtension(std::string_view Ext) { return ExtInTable(WebExts, Ext); }
bool IsImageExtension(std::string_view Ext) { return ExtInTable(ImageExts, Ext); }
bool IsArchiveExtension(std::string_view Ext) { return ExtInTable(ArchiveExts, Ext); }
bool IsEditableExtension(std::string_view Ext) { return ExtInTable(EditableExts, Ext); }

bool RegKeyExists(const std::string& Key) {
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(HKEY_CURRENT_USER);
  return Reg.KeyExists(Key);
}
