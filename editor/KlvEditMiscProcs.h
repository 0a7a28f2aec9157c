// Free text routines shared by the line buffer, the edit control, the printer and
// the exporters: tab expansion (a converter chosen once per tab width), character
// index to caret column, character-set scans that never stop inside a double-byte
// character, and the character kinds used for word boundaries.
//
// Lines are counted byte strings: every routine here takes an explicit length
// (std::string_view) and treats a NUL byte as an ordinary character. Positions are
// 1-based unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/KlvEditTypes.h"

// A set of 8-bit character codes.
class TKlvCharSet {
 public:
  constexpr TKlvCharSet() = default;
  // The set of the bytes of Chars.
  constexpr explicit TKlvCharSet(std::string_view Chars) {
    for (char C : Chars) Include(C);
  }
  constexpr void Include(char C) {
    const auto B = static_cast<uint8_t>(C);
    FBits[B >> 6] |= uint64_t{1} << (B & 63);
  }
  constexpr void IncludeRange(uint8_t First, uint8_t Last) {
    for (unsigned B = First; B <= Last; ++B) Include(static_cast<char>(B));
  }
  constexpr void Exclude(char C) {
    const auto B = static_cast<uint8_t>(C);
    FBits[B >> 6] &= ~(uint64_t{1} << (B & 63));
  }
  constexpr bool Contains(char C) const {
    const auto B = static_cast<uint8_t>(C);
    return (FBits[B >> 6] >> (B & 63)) & 1;
  }
  constexpr bool Empty() const { return (FBits[0] | FBits[1] | FBits[2] | FBits[3]) == 0; }

 private:
  uint64_t FBits[4] = {0, 0, 0, 0};
};

// Tab converters: the expanded line; the form with flag also tells whether the line
// held a tab.
using TConvertTabsProc = std::string (*)(std::string_view Line, int32_t TabWidth);
using TConvertTabsProcEx = std::string (*)(std::string_view Line, int32_t TabWidth, bool& HasTabs);

// Value clamped to Low..High; Low wins when it exceeds High.
int32_t MinMax(int32_t X, int32_t Low, int32_t High);
void SwapInt(int32_t& L, int32_t& R);
// The earlier of two positions; a tie gives A.
TBufferCoord EarlierCoord(const TBufferCoord& A, const TBufferCoord& B);

// Count of characters before the first tab; HasTabs tells whether there is one.
int32_t FindFirstTab(std::string_view Line, bool& HasTabs);
TConvertTabsProc ChooseTabConverter(int32_t TabWidth);
TConvertTabsProcEx ChooseTabConverterEx(int32_t TabWidth);
// 2, 4, ... 65536 are powers of two here; 1 and anything above 65536 are not.
bool IsPowerOfTwo(int32_t Value);
// Length of Line with tabs expanded; TabWidth must be at least 1. Saturates at
// INT32_MAX instead of overflowing.
int32_t ExpandedLength(std::string_view Line, int32_t TabWidth);
// 1-based display column of the 1-based character Index of Line.
int32_t CharIndexToCaretColumn(int32_t Index, int32_t TabWidth, std::string_view Line);

// Index (1-based) of the first member of Chars at or after Start, 0 when none.
int32_t ScanForCharInSet(std::string_view Line, int32_t Start, const TKlvCharSet& Chars);
// Index of the last member of Chars at or before Start, 0 when none.
int32_t ReverseScanForCharInSet(std::string_view Line, int32_t Start, const TKlvCharSet& Chars);
// Index of the first lead byte at or after Start; 0 when none or outside double-byte mode.
int32_t ScanForLeadByte(std::string_view Line, int32_t Start);
// Index of the last lead byte at or before Start; 0 when none or outside double-byte mode.
int32_t ReverseScanForLeadByte(std::string_view Line, int32_t Start);
// 0-based offset of the first CR or LF in Text at or after From, Text.size() when
// there is none. A NUL byte is text like any other and does not end the scan.
size_t FindLineEnd(std::string_view Text, size_t From = 0);
// Word-boundary kind 0..9 of a character from its third character-type flags.
int32_t CharKindOf(uint16_t CharType3Flags);

namespace klv::editor {

// Double-byte mode: the lead-byte table of the system's double-byte code page, or
// none (the default: Windows-1251 has no lead bytes). Tests and a double-byte locale
// set it; the table must outlive its use.
void SetLeadByteTable(const TKlvCharSet* LeadBytes);
const TKlvCharSet* GetLeadByteTable();
inline bool IsLeadByte(char C) {
  const TKlvCharSet* T = GetLeadByteTable();
  return T != nullptr && T->Contains(C);
}

// Length of Line after tab expansion for any tab width: a width of 1 or less turns
// every tab into one blank, so the length is the line's own. Saturates at INT32_MAX.
int32_t ExpandedLengthAnyWidth(std::string_view Line, int32_t TabWidth, bool& HasTabs);

// Equal without regard to Windows-1251 letter case; counted, NUL bytes included.
bool SameTextAnsi(std::string_view A, std::string_view B);

}  // namespace klv::editor
