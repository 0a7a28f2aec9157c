// The table of special symbols: characters awkward to type in web pages, with their Russian
// names and the entities inserted for them.
#pragma once

#include <string>
#include <vector>

namespace klv::aids {

struct TSymbols {
  std::string Name;  // Windows-1251
  std::string Code;  // the entity, such as "&lt;"
};
// The 27 rows in list order.
const std::vector<TSymbols>& SymbolsTable();

}  // namespace klv::aids
