#include "aids/CompletionContext.h"

std::string ReverseString(std::string_view Text) { return std::string(Text.rbegin(), Text.rend()); }
std::string GetClosingPairChar(char) { return {}; }
void PostKey(uint16_t, uint32_t, bool) {}
