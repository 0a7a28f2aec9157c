// The page setup as it is kept between runs: the eleven values of the key "PageSetup"
// (margins in whole millimetres, the print options and the header-and-footer flag), read
// and written without a window, and the rule that margins must leave room for text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The key under HKEY_CURRENT_USER.
inline constexpr const char* kPageSetupKey = "Software\\Varmund\\KLV\\PageSetup";

struct TPageSetupValues {
  int32_t Left = 25, Right = 15, Top = 25, Bottom = 25, Gutter = 0;  // millimetres
  // Long lines are wrapped unless the user turns it off: cut at the right margin, the
  // printed page would lose what lies beyond it.
  bool LineNumbers = false, NumbersInMargin = false, Colors = true, Highlight = true, Wrap = true;
  bool Colontituls = true;
  bool operator==(const TPageSetupValues&) const = default;
};

// The value names in the order they are written.
inline constexpr const char* kPageSetupValueNames[11] = {
    "Left",   "Right",     "Top",  "Bottom",     "Gutter", "LineNumbers", "NumbersInMargin",
    "Colors", "Highlight", "Wrap", "Colontituls"};

// The largest margin a field can hold (three digits).
constexpr int32_t kMaxMarginMM = 999;
// The smallest text area the margins must leave on the smallest common sheet (the width
// of A4 and the height of Letter), in millimetres both ways.
constexpr int32_t kSheetWidthMM = 210, kSheetHeightMM = 279, kMinTextAreaMM = 10;

// Whether the margins leave a text area of at least kMinTextAreaMM each way.
bool MarginsLeaveTextArea(const TPageSetupValues& Values);

// Reads the values present in the key into Values, in the order written; a missing key
// or value leaves its setting as it is. A value that is not a 4-byte number, or a margin
// above kMaxMarginMM, is not taken and its name is returned; when the margins read leave
// no text area, the five margins keep their previous settings and "margins" is returned.
// False when the key does not exist or cannot be opened (nothing changed).
bool ReadPageSetupValues(TPageSetupValues& Values, std::vector<std::string>* Rejected);
// Creates the key when needed and writes the eleven values; false when it cannot.
bool WritePageSetupValues(const TPageSetupValues& Values);
