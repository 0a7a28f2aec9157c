// Small value types that the whole edit control passes around: positions in the
// stored text and on screen, the selection mode and the style index of the drawer.
// The text drawer that shares this unit's name space lives in its own header
// (KlvEditTextDrawer.h) so that the text core does not depend on the GDI layer.
#pragma once

#include <cstdint>

// A position in the text as stored: 1-based character index within the line (a tab
// counts as one character) and 1-based line number.
struct TBufferCoord {
  int32_t Char = 0;
  int32_t Line = 0;

  friend constexpr bool operator==(const TBufferCoord&, const TBufferCoord&) = default;
};

// A position on screen: 1-based display column with tabs expanded and 1-based
// display row with wrapped rows counted.
struct TDisplayCoord {
  int32_t Column = 0;
  int32_t Row = 0;

  friend constexpr bool operator==(const TDisplayCoord&, const TDisplayCoord&) = default;
};

constexpr TBufferCoord BufferCoord(int32_t AChar, int32_t ALine) { return TBufferCoord{AChar, ALine}; }
constexpr TDisplayCoord DisplayCoord(int32_t AColumn, int32_t ARow) { return TDisplayCoord{AColumn, ARow}; }

// Kept in one byte wherever it is stored (the private clipboard block among others).
enum TKlvSelectionMode : uint8_t { smNormal = 0, smLine = 1, smColumn = 2 };

// Style index of the text drawer: the font style bits of a highlighter attribute,
// 0 to 15.
using TKlvStyleIndex = uint8_t;
constexpr TKlvStyleIndex StyleIndexBold = 1;
constexpr TKlvStyleIndex StyleIndexItalic = 2;
constexpr TKlvStyleIndex StyleIndexUnderline = 4;
constexpr TKlvStyleIndex StyleIndexStrikeOut = 8;
constexpr TKlvStyleIndex StyleIndexMax = 15;
