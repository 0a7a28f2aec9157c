#include "aids/ParamHints.h"

std::string IfThenStr(bool Condition, std::string_view IfTrue, std::string_view IfFalse) {
  return std::string(Condition ? IfTrue : IfFalse);
}
std::string RemoveChars(std::string_view Text, std::string_view) { return std::string(Text); }
