// Parameter hints: the function around the caret and its signature line.
#pragma once

#include <string>
#include <string_view>

std::string IfThenStr(bool Condition, std::string_view IfTrue, std::string_view IfFalse);
std::string RemoveChars(std::string_view Text, std::string_view Chars);
