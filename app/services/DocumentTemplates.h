// The document templates' list in the key "Templates": one text value per template, the
// value's name the template's name (letter case ignored, as the registry compares names),
// its data the full path of the template file. The templates are listed in the order the
// registry lists the values. The files are not looked at here: a template whose file has
// gone is still listed, and opening it reports the missing file.
#pragma once

#include <string>

class TStrings;

namespace klv::app {

// "\Software\Varmund\KLV\Templates" below HKEY_CURRENT_USER.
std::string DocumentTemplatesKey();

// The stored path of a template; empty when the key or the value is missing, or when the
// value holds no text (such a value is no template).
std::string ReadTemplateFile(const std::string& Name);
// Empties List and fills it with the template names: the text values with a name.
void ListTemplates(TStrings* List);
// Stores a template, creating the key when missing and replacing a template of the same
// name in any letter case. False (nothing reported) when the key cannot be opened or the
// registry cannot be written.
bool WriteTemplateFile(const std::string& Name, const std::string& Path);
// Deletes a template when it exists; false when there was none or it could not go.
bool DeleteTemplate(const std::string& Name);

}  // namespace klv::app
