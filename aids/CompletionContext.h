// The completion context around the caret and the insertion (the popup filler).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string ReverseString(std::string_view Text);
// The closing character of a pair character, or "".
std::string GetClosingPairChar(char Ch);
// Sends a key press through the program's input queue.
void PostKey(uint16_t Key, uint32_t Shift, bool Extended);
