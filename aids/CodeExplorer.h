// The code explorer: the scan thread's entries and the tree built from them.
#pragma once

#include <cstdint>
#include <string>

// One code-explorer entry.
struct TCodeExplRec {
  std::string Category;
  std::string Name;
  std::string Additional;
  std::string ClassName;
  std::string FileName;
  int32_t Line = 0;
  int32_t Column = 0;
};
