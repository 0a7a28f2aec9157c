#include "app/uFuncs.h"

std::string CleanLookupWord(std::string_view Word) { return std::string(Word); }
bool IsURL(std::string_view) { return false; }
std::string ExtractLinkTarget(std::string_view, bool& IsAddress) {
  IsAddress = false;
  return {};
}
std::string ResolveRelativePath(std::string_view, std::string_view Reference, bool) { return std::string(Reference); }
bool IsEditableExt(std::string_view) { return false; }
std::string ReplaceSlashes(std::string_view Text, char) { return std::string(Text); }
std::string TextToOneLine(std::string_view Text) { return std::string(Text); }
std::string ExtractBetweenChars(std::string_view Text, char, char) { return std::string(Text); }
std::string TrimText(std::string_view Text) { return std::string(Text); }
