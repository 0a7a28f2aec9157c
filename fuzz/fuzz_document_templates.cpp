// The document templates' key ("Templates") read back whatever it holds: listing and
// reading never throw, every listed name reads a path, and the templates written into a
// fresh key list and read the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/DocumentTemplates.h"
#include "classlib/Strings.h"
#include "fuzz/registry_values_fuzz.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

struct TTemplate {
  std::string Name, Path;
  bool operator==(const TTemplate&) const = default;
};

std::vector<TTemplate> ReadAll() {
  TStringList Names;
  klv::app::ListTemplates(&Names);
  std::vector<TTemplate> All;
  for (int32_t I = 0; I < Names.GetCount(); ++I)
    All.push_back({Names.Get(I), klv::app::ReadTemplateFile(Names.Get(I))});
  return All;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static klv::testing::PrivateRegistry Registry("fuzz-document-templates");
  static const std::vector<std::string> kNames = {"page", "PAGE", "style sheet", "", Cp1251("шаблон")};
  Check(klv::fuzz::FillKeyFromRecords(klv::app::DocumentTemplatesKey().substr(1), kNames, Data, Size));

  const std::vector<TTemplate> First = ReadAll();
  for (const TTemplate& T : First) Check(!T.Name.empty());

  RegDeleteTree(HKEY_CURRENT_USER, klv::app::DocumentTemplatesKey().substr(1).c_str());
  for (const TTemplate& T : First) Check(klv::app::WriteTemplateFile(T.Name, T.Path));
  Check(ReadAll() == First);
  for (const TTemplate& T : First) klv::app::DeleteTemplate(T.Name);
  Check(ReadAll().empty());
  return 0;
}
