// The key "Templates" (see DocumentTemplates.h).
#include "app/services/DocumentTemplates.h"

#include "classlib/Exceptions.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"

namespace klv::app {

namespace {

// Values of other types are treated as absent, so ReadString is called for text alone.
bool IsText(TRegistry& Reg, const std::string& Name) {
  const TRegDataType Type = Reg.GetDataType(Name);
  return Type == rdString || Type == rdExpandString;
}

}  // namespace

std::string DocumentTemplatesKey() { return "\\Software\\Varmund\\KLV\\Templates"; }

// Empty means no key, no such value, a value that is not text, or an empty text; the caller cannot
// tell which.
std::string ReadTemplateFile(const std::string& Name) {
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(DocumentTemplatesKey()) || !Reg.OpenKeyReadOnly(DocumentTemplatesKey())) return {};
  if (!Reg.ValueExists(Name) || !IsText(Reg, Name)) return {};
  return Reg.ReadString(Name);
}

// The list is cleared first, so a missing key leaves it empty. Nameless values are skipped.
void ListTemplates(TStrings* List) {
  List->Clear();
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(DocumentTemplatesKey()) || !Reg.OpenKeyReadOnly(DocumentTemplatesKey())) return;
  TStringList Names;
  Reg.GetValueNames(&Names);
  for (int32_t I = 0; I < Names.GetCount(); ++I) {
    const std::string Name = Names.Get(I);
    if (!Name.empty() && IsText(Reg, Name)) List->Add(Name);
  }
}

// Creates the key when it is missing. A registry exception becomes false here, whereas the reading
// functions let it through.
bool WriteTemplateFile(const std::string& Name, const std::string& Path) {
  try {
    TRegistry Reg;
    if (!Reg.OpenKey(DocumentTemplatesKey(), true)) return false;
    Reg.WriteString(Name, Path);
    Reg.CloseKey();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Opens the key without creating it, so deleting from a missing key leaves no empty one behind.
// False also covers a name that was not there.
bool DeleteTemplate(const std::string& Name) {
  try {
    TRegistry Reg;
    if (!Reg.KeyExists(DocumentTemplatesKey()) || !Reg.OpenKey(DocumentTemplatesKey(), false)) return false;
    const bool Deleted = Reg.ValueExists(Name) && Reg.DeleteValue(Name);
    Reg.CloseKey();
    return Deleted;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace klv::app
