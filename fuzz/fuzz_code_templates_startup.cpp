// "AC.dci" at start-up from any bytes: the file's lines alone become the template list
// (nothing of the built-in list is mixed in, an empty file gives an empty list), no line
// keeps a line break, and the template engine parses the list without failing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/services/DefaultCodeTemplates.h"
#include "aids/CodeTemplates.h"
#include "classlib/Strings.h"
#include "editor/KlvAutoComplete.h"
#include "fuzz/stored_list_fuzz.h"

using klv::fuzz::Check;
using klv::fuzz::ListLines;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& Folder = klv::fuzz::ListDataFolder();
  klv::fuzz::SplitListInput(Data, Size, klv::aids::TemplatesFile(Folder));
  const std::string_view In(reinterpret_cast<const char*>(Data), Size);
  const std::string_view File = In.substr(0, In.find('\xFF'));

  TKlvAutoComplete Engine(nullptr);
  TStrings* List = Engine.GetAutoCompleteList();
  List->SetText("[left | over]");
  Check(klv::app::LoadCodeTemplates(List, Folder) == klv::app::ctsFile, "an existing file was not used");
  if (File.empty()) Check(List->GetCount() == 0, "an empty file gave templates");
  size_t Bytes = 0;
  for (const std::string& L : ListLines(List)) {
    Check(L.find_first_of("\r\n") == std::string::npos, "a line break kept in a line");
    Bytes += L.size();
  }
  Check(Bytes <= File.size(), "lines that the file does not hold");
  Check(Engine.TemplateCount() <= List->GetCount(), "more templates than lines");
  return 0;
}
