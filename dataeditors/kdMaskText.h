// The edit-mask language as pure functions over strings: which class each mask
// character has, how a raw value is formatted into the mask and taken out again, which
// characters a position accepts, and the editing steps of a masked field (typing,
// blanking, pasting, stepping over literals) on a text and a selection. The mask editor
// runs these on its window's text; the fuzz target runs them on their own.
//
// Offsets are 0-based. A "text position" is one character of the edit text; literals,
// international literals, required and optional mask characters each make one, while
// directives, field separators and fields make none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TkdMaskCharType : uint8_t {
  None,
  Literal,
  IntlLiteral,
  Directive,
  Required,
  Optional,
  FieldSeparator,
  Field
};

// What the directives before a mask character say.
struct TkdMaskDirectives {
  bool Reverse = false;  // "!" anywhere in the pattern
  bool Upper = false;    // ">" before the character
  bool Lower = false;    // "<" before the character
  bool Literal = false;  // the character is a literal
};

// The locale's separators shown for the international literals "/" and ":".
char kdMaskDateSeparator();
char kdMaskTimeSeparator();

class TkdEditMaskText {
 public:
  explicit TkdEditMaskText(std::string Mask = std::string());

  const std::string& Mask() const { return FMask; }
  bool Empty() const { return FMask.empty(); }
  // The class of the mask character at MaskOffset (None past the end).
  TkdMaskCharType CharType(int32_t MaskOffset) const;
  TkdMaskDirectives Directives(int32_t MaskOffset) const;
  // The number of text positions.
  int32_t MaxChars() const { return static_cast<int32_t>(FPositions.size()); }
  bool SaveLiterals() const { return FSaveLiterals; }
  char Blank() const { return FBlank; }
  bool Reverse() const { return FReverse; }

  // Text position <-> mask offset (-1 when there is none).
  int32_t MaskOffsetOf(int32_t TextPos) const;
  int32_t TextPosOf(int32_t MaskOffset) const;
  // The text position is a literal (or international literal), which the caret skips.
  bool IsLiteralPos(int32_t TextPos) const;
  // The character a literal text position shows.
  char LiteralAt(int32_t TextPos) const;

  // A raw value placed into the mask with blank B (forward, or from the right in reverse
  // mode); the result has exactly MaxChars characters.
  std::string Format(const std::string& Value, char B) const;
  // The edit text without literals and outer blanks; other blanks become spaces.
  std::string Unformat(const std::string& EditText) const;
  // A value with literals padded to the literals of the mask (the save-literals path).
  std::string PadToLiterals(const std::string& Value) const;
  // What Text reads for an edit text, and the edit text a Text value gives.
  std::string TextOf(const std::string& EditText) const;
  std::string EditTextOf(const std::string& Value) const;
  // The edit text with every input position blank.
  std::string EmptyEditText() const;

  // The first text position whose required character is missing, -1 when valid.
  int32_t FirstInvalidPos(const std::string& EditText, bool IgnoreBlank) const;
  // A typed character checked against the text position: the character to store (case
  // converted by the directives), or 0 when it is refused. A literal position gives its
  // literal.
  char CheckChar(int32_t TextPos, char C) const;

  // Input positions (not literals, below MaxChars): the next one at or after Pos, the
  // previous one before Pos (forward again from before the start); MaxChars when none.
  int32_t NextInputPos(int32_t Pos) const;
  int32_t PrevInputPos(int32_t Pos) const;

 private:
  struct TPosition {
    int32_t MaskOffset;
    TkdMaskCharType Type;
  };
  std::string FMask;
  std::vector<TkdMaskCharType> FTypes;
  std::vector<TPosition> FPositions;
  bool FSaveLiterals = true;
  char FBlank = '_';
  bool FReverse = false;
};

// The edit text and selection of a masked field. The selection runs from SelStart to
// SelEnd; an input position is shown as the one-character selection [P, P + 1).
struct TkdMaskEditState {
  std::string Text;
  int32_t SelStart = 0, SelEnd = 0;
};

// The editing steps of a masked field; each keeps the text MaxChars long.
namespace kdMaskEdit {
// Puts the input position at Pos: a one-character selection, or an empty one at the end.
void SetCaret(const TkdEditMaskText& M, TkdMaskEditState& S, int32_t Pos);
// Blanks the input positions in [From, To).
void BlankRange(const TkdEditMaskText& M, TkdMaskEditState& S, int32_t From, int32_t To);
// A typed character; false when it was refused (the caller beeps).
bool TypeChar(const TkdEditMaskText& M, TkdMaskEditState& S, char C);
// Delete (Forward) or Backspace.
void DeleteKey(const TkdEditMaskText& M, TkdMaskEditState& S, bool Backspace);
// Pasted text typed in from the selection start; refused characters become blanks.
void Paste(const TkdEditMaskText& M, TkdMaskEditState& S, const std::string& Clip);
// Left and Right over literals (Shift grows the selection by one character).
void MoveLeft(const TkdEditMaskText& M, TkdMaskEditState& S, bool Shift);
void MoveRight(const TkdEditMaskText& M, TkdMaskEditState& S, bool Shift);
// Re-applies the input position when the selection is empty.
void CheckCaret(const TkdEditMaskText& M, TkdMaskEditState& S);
}  // namespace kdMaskEdit
