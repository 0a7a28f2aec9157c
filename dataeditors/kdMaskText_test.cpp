// The edit-mask language: classes and fields, formatting both ways, validation, accepted
// characters and the editing steps of a masked field.
#include "dataeditors/kdMaskText.h"

#include <gtest/gtest.h>

namespace {

using T = TkdMaskCharType;

TEST(MaskText, CharacterClassesAndFields) {
  struct Case {
    const char* Mask;
    std::vector<T> Types;
    int32_t MaxChars;
    bool Save;
    char Blank;
  };
  const Case Cases[] = {
      {"!99/99/00;1;_",
       {T::Directive, T::Optional, T::Optional, T::IntlLiteral, T::Optional, T::Optional, T::IntlLiteral, T::Required,
        T::Required, T::FieldSeparator, T::Field, T::FieldSeparator, T::Field},
       8,
       true,
       '_'},
      {"000-0000;0;_",
       {T::Required, T::Required, T::Required, T::Literal, T::Required, T::Required, T::Required, T::Required,
        T::FieldSeparator, T::Field, T::FieldSeparator, T::Field},
       8,
       false,
       '_'},
      // Three characters or fewer: no fields, ";" is a literal.
      {"0;0", {T::Required, T::Literal, T::Required}, 3, true, '_'},
      // A backslash makes the next character a literal, even "0" or ";".
      {"\\0\\;9", {T::Directive, T::Literal, T::Directive, T::Literal, T::Optional}, 3, true, '_'},
      // One field: literals not saved, the blank stays "_".
      {"LLaa;0", {T::Required, T::Required, T::Optional, T::Optional, T::FieldSeparator, T::Field}, 4, false, '_'},
      {"ccc;1;*",
       {T::Optional, T::Optional, T::Optional, T::FieldSeparator, T::Field, T::FieldSeparator, T::Field},
       3,
       true,
       '*'},
      {">L<l<>c#",
       {T::Directive, T::Required, T::Directive, T::Optional, T::Directive, T::Directive, T::Optional, T::Optional},
       4,
       true,
       '_'},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Mask);
    const TkdEditMaskText M(C.Mask);
    for (size_t I = 0; I < C.Types.size(); ++I) EXPECT_EQ(M.CharType(static_cast<int32_t>(I)), C.Types[I]) << I;
    EXPECT_EQ(M.CharType(static_cast<int32_t>(C.Types.size())), T::None);
    EXPECT_EQ(M.MaxChars(), C.MaxChars);
    EXPECT_EQ(M.SaveLiterals(), C.Save);
    EXPECT_EQ(M.Blank(), C.Blank);
  }
}

TEST(MaskText, DirectivesFromThePattern) {
  const TkdEditMaskText M(">L<l<>c!");
  EXPECT_TRUE(M.Directives(1).Upper);
  EXPECT_FALSE(M.Directives(1).Lower);
  EXPECT_TRUE(M.Directives(3).Lower);
  EXPECT_FALSE(M.Directives(3).Upper);
  EXPECT_FALSE(M.Directives(6).Upper);  // "<>" switches both off
  EXPECT_FALSE(M.Directives(6).Lower);
  EXPECT_TRUE(M.Directives(0).Reverse);  // "!" anywhere
  EXPECT_FALSE(TkdEditMaskText("00-0").Directives(1).Reverse);
  EXPECT_TRUE(TkdEditMaskText("00-0").Directives(2).Literal);
}

TEST(MaskText, OffsetsConvertOverDirectivesAndFields) {
  const TkdEditMaskText M("!99/99/00;1;_");
  EXPECT_EQ(M.MaskOffsetOf(0), 1);
  EXPECT_EQ(M.MaskOffsetOf(2), 3);
  EXPECT_EQ(M.MaskOffsetOf(7), 8);
  EXPECT_EQ(M.MaskOffsetOf(8), -1);
  EXPECT_EQ(M.TextPosOf(0), -1);  // a directive has no text position
  EXPECT_EQ(M.TextPosOf(4), 3);
  EXPECT_EQ(M.TextPosOf(10), -1);
}

TEST(MaskText, TextAndEditTextBothWays) {
  struct Case {
    const char* Mask;
    const char* Value;     // set as Text
    const char* EditText;  // what the window shows
    const char* Text;      // what Text reads back
  };
  const Case Cases[] = {
      // Reverse mode, literals saved: the value fills each field from the right.
      {"!99/99/00;1;_", "1/2/03", "_1/_2/03", " 1/ 2/03"},
      // Literals not saved: the stored text is the digits alone.
      {"000-0000;0;_", "1234567", "123-4567", "1234567"},
      {"000-0000;0;_", "123", "123-____", "123"},
      {"000-0000;1;_", "123-4567", "123-4567", "123-4567"},
      // Padding to the literals: short fields are padded, long ones cut.
      {"000-0000;1;_", "1-23456789", "1__-2345", "1  -2345"},
      {"99:99", "7:5", "7_:5_", "7 :5 "},
      // A literal zero, and a blank character of its own.
      {"\\0-99;1;*", "0-4", "0-4*", "0-4 "},
      {"!000;0;_", "12", "_12", "12"},
      {"!000;0;_", "12345", "345", "345"},
      {"", "", "", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Mask) + " <- " + C.Value);
    const TkdEditMaskText M(C.Mask);
    const std::string Edit = M.EditTextOf(C.Value);
    EXPECT_EQ(Edit, C.EditText);
    EXPECT_EQ(M.TextOf(Edit), C.Text);
    EXPECT_EQ(static_cast<int32_t>(Edit.size()), M.MaxChars());
  }
}

TEST(MaskText, FormatAndUnformat) {
  const TkdEditMaskText Fwd("(999) 000-0000;0;_");
  EXPECT_EQ(Fwd.Format("5551234567", '_'), "(555) 123-4567");
  EXPECT_EQ(Fwd.Format("55", '_'), "(55_) ___-____");
  EXPECT_EQ(Fwd.Unformat("(55_) ___-____"), "55");
  EXPECT_EQ(Fwd.Unformat("(5_5) 1__-____"), "5 51");
  const TkdEditMaskText Rev("!999-99;0;_");
  EXPECT_EQ(Rev.Format("123", '_'), "__1-23");
  EXPECT_EQ(Rev.Unformat("__1-23"), "123");
  EXPECT_EQ(Fwd.EmptyEditText(), "(___) ___-____");
}

TEST(MaskText, ValidationFindsTheFirstUnfilledRequiredPosition) {
  const TkdEditMaskText M("000-99C;1;_");
  EXPECT_EQ(M.FirstInvalidPos("12_-__x", false), 2);
  EXPECT_EQ(M.FirstInvalidPos("123-__x", false), -1);  // optional positions may stay blank
  EXPECT_EQ(M.FirstInvalidPos("123-__ ", false), -1);  // "C" takes a space
  EXPECT_EQ(M.FirstInvalidPos("1 3-__x", false), 1);   // "0" does not
  EXPECT_EQ(M.FirstInvalidPos("12_-__x", true), -1);   // the blank counts as filled
  EXPECT_EQ(M.FirstInvalidPos("", false), -1);         // an empty text is valid
}

TEST(MaskText, AcceptedCharacters) {
  const TkdEditMaskText M("09#LlAaCc>l<L-");
  struct Case {
    int32_t Pos;
    char In, Out;
  };
  const Case Cases[] = {
      {0, '5', '5'}, {0, 'x', 0},   {1, ' ', 0},    {2, '+', '+'},  {2, '-', '-'}, {2, ' ', ' '}, {2, 'x', 0},
      {3, 'q', 'q'}, {3, '1', 0},   {4, 'Q', 'Q'},  {5, '7', '7'},  {6, 'z', 'z'}, {6, '!', 0},   {7, '!', '!'},
      {8, ' ', ' '}, {9, 'q', 'Q'}, {10, 'Q', 'q'}, {11, 'x', '-'}, {12, '1', 0},
  };
  for (const Case& C : Cases) EXPECT_EQ(M.CheckChar(C.Pos, C.In), C.Out) << C.Pos << " " << C.In;
  // Cyrillic letters count as letters and convert by the directives.
  EXPECT_EQ(TkdEditMaskText(">L").CheckChar(0, '\xE0'), '\xC0');
}

TEST(MaskText, TypingStepsOverLiteralsAndJumpsBehindATypedLiteral) {
  const TkdEditMaskText M("00-00-00;1;_");
  TkdMaskEditState S{M.EmptyEditText(), 0, 1};
  for (char C : std::string("12")) EXPECT_TRUE(kdMaskEdit::TypeChar(M, S, C));
  EXPECT_EQ(S.Text, "12-__-__");
  EXPECT_EQ(S.SelStart, 3);  // over the literal
  EXPECT_EQ(S.SelEnd, 4);
  EXPECT_FALSE(kdMaskEdit::TypeChar(M, S, 'x'));
  // "-" at an input position: behind the next "-".
  EXPECT_TRUE(kdMaskEdit::TypeChar(M, S, '-'));
  EXPECT_EQ(S.SelStart, 6);
  for (char C : std::string("34")) EXPECT_TRUE(kdMaskEdit::TypeChar(M, S, C));
  EXPECT_EQ(S.Text, "12-__-34");
  EXPECT_EQ(S.SelStart, 8);  // past the end: an empty selection there
  EXPECT_EQ(S.SelEnd, 8);
  EXPECT_FALSE(kdMaskEdit::TypeChar(M, S, '5'));
}

TEST(MaskText, DeleteBackspaceAndSelections) {
  const TkdEditMaskText M("000-000;1;_");
  TkdMaskEditState S{"123-456", 5, 6};
  kdMaskEdit::DeleteKey(M, S, true);  // the caret's one-character selection: steps back
  EXPECT_EQ(S.Text, "123-_56");
  EXPECT_EQ(S.SelStart, 4);
  kdMaskEdit::DeleteKey(M, S, true);  // over the literal
  EXPECT_EQ(S.Text, "12_-_56");
  EXPECT_EQ(S.SelStart, 2);
  S = {"123-456", 1, 6};
  kdMaskEdit::DeleteKey(M, S, false);  // a range: its input positions only
  EXPECT_EQ(S.Text, "1__-__6");
  EXPECT_EQ(S.SelStart, 1);
  S = {"123-456", 0, 1};
  kdMaskEdit::DeleteKey(M, S, true);  // nothing before the first position
  EXPECT_EQ(S.Text, "123-456");
  S = {"123-456", 1, 5};
  EXPECT_TRUE(kdMaskEdit::TypeChar(M, S, '9'));  // a selection is blanked first
  EXPECT_EQ(S.Text, "19_-_56");
  EXPECT_EQ(S.SelStart, 2);
}

TEST(MaskText, PasteTypesInAndKeepsTheLength) {
  const TkdEditMaskText M("000-000;1;_");
  TkdMaskEditState S{M.EmptyEditText(), 0, 1};
  kdMaskEdit::Paste(M, S, "12x4567890");
  EXPECT_EQ(S.Text, "12_-456");  // refused: blank; the literal goes in before "4"
  EXPECT_EQ(S.SelStart, 7);
  S = {M.EmptyEditText(), 0, 1};
  kdMaskEdit::Paste(M, S, "123-4");
  EXPECT_EQ(S.Text, "123-4__");
  EXPECT_EQ(S.SelStart, 5);
}

TEST(MaskText, CaretMovesOverLiterals) {
  const TkdEditMaskText M("(00)-0;1;_");
  TkdMaskEditState S{M.EmptyEditText(), 0, 0};
  kdMaskEdit::CheckCaret(M, S);
  EXPECT_EQ(S.SelStart, 1);  // off the "("
  kdMaskEdit::MoveRight(M, S, false);
  EXPECT_EQ(S.SelStart, 2);
  kdMaskEdit::MoveRight(M, S, false);
  EXPECT_EQ(S.SelStart, 5);
  kdMaskEdit::MoveLeft(M, S, false);
  EXPECT_EQ(S.SelStart, 2);
  kdMaskEdit::MoveLeft(M, S, false);
  kdMaskEdit::MoveLeft(M, S, false);  // nothing before: forward from the start again
  EXPECT_EQ(S.SelStart, 1);
  EXPECT_EQ(S.SelEnd, 2);
  kdMaskEdit::MoveRight(M, S, true);
  EXPECT_EQ(S.SelEnd, 3);
}

}  // namespace
