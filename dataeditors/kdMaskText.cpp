// The edit-mask language: classes of mask characters, formatting and editing steps.
#include "dataeditors/kdMaskText.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>

#include "platform/CodePages.h"

namespace {

// The first separator of the locale's date or time format ("%m/%d/%y" gives '/').
char FormatSeparator(nl_item Item, char Fallback) {
  // The string belongs to the C library and must not be freed.
  const char* F = nl_langinfo(Item);
  if (!F) return Fallback;
  for (const char* P = F; *P; ++P) {
    if (*P == '%') {
      // Skips the conversion letter along with the percent sign. A lone percent sign at the end is
      // not stepped over, so the loop still meets the terminating zero.
      if (P[1]) ++P;
      continue;
    }
    // isalnum is undefined for negative values, which a plain char above 0x7F can have.
    const unsigned char C = static_cast<unsigned char>(*P);
    if (C > ' ' && C < 0x80 && !std::isalnum(C)) return *P;
  }
  return Fallback;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// The text is in code page 1251, so Cyrillic letters count as letters too.
bool IsLetter(char C) { return klv::platform::Cp1251IsAlpha(static_cast<unsigned char>(C)); }

}  // namespace

// Asked from the C locale at each call and not stored, so a changed locale shows at the next use.
char kdMaskDateSeparator() { return FormatSeparator(D_FMT, '/'); }
char kdMaskTimeSeparator() { return FormatSeparator(T_FMT, ':'); }

// Gives each mask character a class in FTypes, which runs parallel to FMask, and lists in
// FPositions the characters that take a place in the text. In "!99.99.9999;1; " the exclamation
// mark and the last four characters take none, which leaves 10 positions.
TkdEditMaskText::TkdEditMaskText(std::string Mask) : FMask(std::move(Mask)) {
  const int32_t N = static_cast<int32_t>(FMask.size());
  FTypes.assign(static_cast<size_t>(N), TkdMaskCharType::None);
  bool Escaped = false, AfterSeparator = false;
  for (int32_t I = 0; I < N; ++I) {
    const char C = FMask[static_cast<size_t>(I)];
    // A semicolon separates fields only among the last four characters; earlier it is a literal.
    // Masks shorter than four have no fields, so in "9;0" the semicolon is a literal and 0 a
    // required digit.
    const bool InFields = N >= 4 && I >= N - 4;
    TkdMaskCharType T;
    // The character behind a separator is a field whatever it is; otherwise the 0 of ";0" would
    // become a required digit.
    if (AfterSeparator) {
      T = TkdMaskCharType::Field;
      AfterSeparator = false;
    } else if (Escaped) {
      // An escaped character stands for itself, so "\9" shows a 9 and takes no input.
      T = TkdMaskCharType::Literal;
      Escaped = false;
    } else if (C == '\\') {
      T = TkdMaskCharType::Directive;
      Escaped = true;
    } else if (C == ';' && InFields) {
      T = TkdMaskCharType::FieldSeparator;
      AfterSeparator = true;
    } else {
      switch (C) {
        case '/':
        case ':': T = TkdMaskCharType::IntlLiteral; break;
        case '!':
        case '<':
        case '>': T = TkdMaskCharType::Directive; break;
        case '0':
        case 'A':
        case 'C':
        case 'L': T = TkdMaskCharType::Required; break;
        case '9':
        case '#':
        case 'a':
        case 'c':
        case 'l': T = TkdMaskCharType::Optional; break;
        default: T = TkdMaskCharType::Literal; break;
      }
    }
    FTypes[static_cast<size_t>(I)] = T;
    // One exclamation mark anywhere sets the direction for the whole mask. The class is checked as
    // well, since an escaped one is only a literal.
    if (T == TkdMaskCharType::Directive && C == '!') FReverse = true;
    if (T == TkdMaskCharType::Literal || T == TkdMaskCharType::IntlLiteral || T == TkdMaskCharType::Required ||
        T == TkdMaskCharType::Optional)
      FPositions.push_back(TPosition{I, T});
  }
  // The fields: the save-literals flag after the first separator of the last four
  // characters, the blank as the last character when it follows a second separator.
  for (int32_t I = std::max(0, N - 4); N >= 4 && I < N; ++I) {
    if (FTypes[static_cast<size_t>(I)] == TkdMaskCharType::FieldSeparator) {
      // Only 0 switches the saving of literals off; another character leaves the default.
      if (I + 1 < N && FMask[static_cast<size_t>(I) + 1] == '0') FSaveLiterals = false;
      break;
    }
  }
  // The blank needs two separators. In "99;0" there is one, so the last character is the save flag
  // and FBlank keeps its default.
  if (N >= 4 && FTypes[static_cast<size_t>(N) - 2] == TkdMaskCharType::FieldSeparator &&
      (FTypes[static_cast<size_t>(N) - 3] == TkdMaskCharType::FieldSeparator ||
       FTypes[static_cast<size_t>(N) - 4] == TkdMaskCharType::FieldSeparator))
    FBlank = FMask[static_cast<size_t>(N) - 1];
}

TkdMaskCharType TkdEditMaskText::CharType(int32_t MaskOffset) const {
  // Offsets outside the mask are allowed, among them the -1 that MaskOffsetOf returns for a bad
  // position.
  if (MaskOffset < 0 || MaskOffset >= static_cast<int32_t>(FTypes.size())) return TkdMaskCharType::None;
  return FTypes[static_cast<size_t>(MaskOffset)];
}

// Replays the directives in front of the offset, the later one overruling the earlier: in ">LL<LL"
// the first two letters are upper case and the last two lower. Reverse holds for the whole mask,
// whatever the offset.
TkdMaskDirectives TkdEditMaskText::Directives(int32_t MaskOffset) const {
  TkdMaskDirectives D;
  D.Reverse = FReverse;
  const int32_t End = std::min<int32_t>(MaskOffset, static_cast<int32_t>(FTypes.size()));
  for (int32_t I = 0; I < End; ++I) {
    if (FTypes[static_cast<size_t>(I)] != TkdMaskCharType::Directive) continue;
    const char C = FMask[static_cast<size_t>(I)];
    if (C == '>') {
      // "<>" switches case conversion off.
      if (I > 0 && FMask[static_cast<size_t>(I) - 1] == '<' &&
          FTypes[static_cast<size_t>(I) - 1] == TkdMaskCharType::Directive) {
        D.Upper = D.Lower = false;
      } else {
        D.Upper = true;
        D.Lower = false;
      }
    } else if (C == '<') {
      D.Lower = true;
      D.Upper = false;
    }
  }
  const TkdMaskCharType T = CharType(MaskOffset);
  D.Literal = T == TkdMaskCharType::Literal;
  return D;
}

int32_t TkdEditMaskText::MaskOffsetOf(int32_t TextPos) const {
  // Text positions count only what is shown: in "!99.99" text position 0 is mask offset 1.
  if (TextPos < 0 || TextPos >= MaxChars()) return -1;
  return FPositions[static_cast<size_t>(TextPos)].MaskOffset;
}

int32_t TkdEditMaskText::TextPosOf(int32_t MaskOffset) const {
  for (size_t K = 0; K < FPositions.size(); ++K)
    if (FPositions[K].MaskOffset == MaskOffset) return static_cast<int32_t>(K);
  // Directives, separators and fields have no place in the text.
  return -1;
}

bool TkdEditMaskText::IsLiteralPos(int32_t TextPos) const {
  if (TextPos < 0 || TextPos >= MaxChars()) return false;
  const TkdMaskCharType T = FPositions[static_cast<size_t>(TextPos)].Type;
  return T == TkdMaskCharType::Literal || T == TkdMaskCharType::IntlLiteral;
}

char TkdEditMaskText::LiteralAt(int32_t TextPos) const {
  // The checked access throws for a position outside the text, so callers test with IsLiteralPos
  // first.
  const TPosition& P = FPositions.at(static_cast<size_t>(TextPos));
  const char C = FMask[static_cast<size_t>(P.MaskOffset)];
  // A slash or colon in the mask is only a placeholder; the locale's separator is what appears.
  if (P.Type == TkdMaskCharType::IntlLiteral) return C == '/' ? kdMaskDateSeparator() : kdMaskTimeSeparator();
  return C;
}

// Turns a value without literals into text of exactly MaxChars characters. With "99.99" and blank
// "_", "123" becomes "12.3_", or "_1.23" when the mask fills from the right.
std::string TkdEditMaskText::Format(const std::string& Value, char B) const {
  std::string R = Value;
  const int32_t Max = MaxChars();
  if (!FReverse) {
    size_t P = 0;
    for (int32_t K = 0; K < Max; ++K, ++P) {
      if (IsLiteralPos(K))
        R.insert(P, 1, LiteralAt(K));
      else if (R.size() <= P)
        R.push_back(B);
    }
    // Cuts off at the right what did not fit; short values were already filled up with blanks in
    // the loop.
    R.resize(static_cast<size_t>(Max));
    return R;
  }
  size_t N = R.size();
  // Runs from the right, with N as the start of what is already placed. Once the value is used up
  // N stays 0 and blanks go in at the front.
  for (int32_t K = Max - 1; K >= 0; --K) {
    if (IsLiteralPos(K))
      R.insert(N, 1, LiteralAt(K));
    else if (N > 0)
      --N;
    else
      R.insert(R.begin(), B);
  }
  // "12345" in "99.99" ends with N = 1, so the leading 1 goes and "23.45" stays.
  R.erase(0, N);  // what did not fit, at the left
  return R;
}

std::string TkdEditMaskText::Unformat(const std::string& EditText) const {
  std::string R = EditText;
  // Goes from the right so that erasing a literal does not shift the positions still to be
  // visited.
  for (int32_t K = MaxChars() - 1; K >= 0; --K)
    if (IsLiteralPos(K) && static_cast<size_t>(K) < R.size()) R.erase(static_cast<size_t>(K), 1);
  // Blanks are stripped only at the side where Format adds them, so a gap inside survives: "1_.23"
  // gives "1_23". A text of blanks alone becomes empty.
  if (FReverse) {
    const size_t F = R.find_first_not_of(FBlank);
    R.erase(0, F == std::string::npos ? R.size() : F);
  } else {
    const size_t L = R.find_last_not_of(FBlank);
    R.erase(L == std::string::npos ? 0 : L + 1);
  }
  // Gaps left inside are stored as spaces, so the mask's blank does not get into the value.
  if (FBlank != ' ') std::replace(R.begin(), R.end(), FBlank, ' ');
  return R;
}

// Lines up a value that has its literals, section by section. With "99.99.9999" and blank "_",
// "5.3.2005" becomes "5_.3_.2005", or "_5._3.2005" when filling from the right.
std::string TkdEditMaskText::PadToLiterals(const std::string& Value) const {
  auto Fit = [this](std::string Sub, size_t N) {
    if (Sub.size() < N) {
      if (FReverse)
        Sub.insert(Sub.begin(), N - Sub.size(), FBlank);
      else
        Sub.append(N - Sub.size(), FBlank);
    } else if (Sub.size() > N) {
      // A section that is too long loses characters at the same side where a short one is padded.
      Sub = FReverse ? Sub.substr(Sub.size() - N) : Sub.substr(0, N);
    }
    return Sub;
  };
  std::string R;
  size_t From = 0, Count = 0;
  for (int32_t K = 0; K < MaxChars(); ++K) {
    if (!IsLiteralPos(K)) {
      ++Count;
      continue;
    }
    const char Lit = LiteralAt(K);
    const size_t Found = From <= Value.size() ? Value.find(Lit, From) : std::string::npos;
    // If the literal is missing, this section takes all that is left of the value and the later
    // ones come out blank.
    const size_t End = Found == std::string::npos ? Value.size() : Found;
    R += Fit(From < End ? Value.substr(From, End - From) : std::string(), Count);
    R += Lit;
    From = Found == std::string::npos ? Value.size() : Found + 1;
    Count = 0;
  }
  R += Fit(From < Value.size() ? Value.substr(From) : std::string(), Count);
  // Each section was made exactly as long as its input positions, so R has MaxChars characters and
  // the index stays inside it.
  for (int32_t K = 0; K < MaxChars(); ++K)
    if (!IsLiteralPos(K) && R[static_cast<size_t>(K)] == ' ') R[static_cast<size_t>(K)] = FBlank;
  return R;
}

std::string TkdEditMaskText::TextOf(const std::string& EditText) const {
  std::string Raw = Unformat(EditText);
  // Missing characters are written as spaces, not as the mask's blank, which EditTextOf turns back
  // into blanks.
  return FSaveLiterals ? Format(Raw, ' ') : Raw;
}

std::string TkdEditMaskText::EditTextOf(const std::string& Value) const {
  // A value saved without literals has no section marks, so it can only be filled in from one end.
  return FSaveLiterals ? PadToLiterals(Value) : Format(Value, FBlank);
}

std::string TkdEditMaskText::EmptyEditText() const { return Format(std::string(), FBlank); }

int32_t TkdEditMaskText::FirstInvalidPos(const std::string& EditText, bool IgnoreBlank) const {
  // An empty text is accepted even if the mask has required positions.
  if (EditText.empty()) return -1;
  for (int32_t K = 0; K < MaxChars(); ++K) {
    const TPosition& P = FPositions[static_cast<size_t>(K)];
    if (P.Type != TkdMaskCharType::Required) continue;
    if (static_cast<size_t>(K) >= EditText.size()) return K;
    const char C = EditText[static_cast<size_t>(K)];
    // IgnoreBlank lets unfilled positions pass only where the blank is not a space; a space is
    // refused in either case, except under "C", which takes any printable character.
    if ((!IgnoreBlank && C == FBlank) || (C == ' ' && FMask[static_cast<size_t>(P.MaskOffset)] != 'C')) return K;
  }
  return -1;
}

// Returns the character to store, with its case adjusted, or 0 if it is refused. At a literal
// position the literal comes back whatever was typed.
char TkdEditMaskText::CheckChar(int32_t TextPos, char C) const {
  if (TextPos < 0 || TextPos >= MaxChars()) return 0;
  if (IsLiteralPos(TextPos)) return LiteralAt(TextPos);
  const int32_t Offset = MaskOffsetOf(TextPos);
  const TkdMaskDirectives D = Directives(Offset);
  auto Cased = [&D](char Ch) {
    const unsigned char U = static_cast<unsigned char>(Ch);
    if (D.Upper) return static_cast<char>(klv::platform::Cp1251Upper(U));
    if (D.Lower) return static_cast<char>(klv::platform::Cp1251Lower(U));
    return Ch;
  };
  switch (FMask[static_cast<size_t>(Offset)]) {
    case '0':
    case '9': return IsDigit(C) ? C : 0;
    case '#': return IsDigit(C) || C == ' ' || C == '+' || C == '-' ? C : 0;
    case 'L':
    case 'l': return IsLetter(C) ? Cased(C) : 0;
    case 'A':
    case 'a': return IsLetter(C) || IsDigit(C) ? Cased(C) : 0;
    case 'C':
    // Compared as unsigned, since Cyrillic letters are negative as plain chars and would be
    // refused along with the control characters.
    case 'c': return static_cast<unsigned char>(C) >= ' ' ? Cased(C) : 0;
    default: return 0;
  }
}

int32_t TkdEditMaskText::NextInputPos(int32_t Pos) const {
  for (int32_t P = std::max(Pos, 0); P < MaxChars(); ++P)
    if (!IsLiteralPos(P)) return P;
  // MaxChars, the place behind the last character, means that no input position is left; SetCaret
  // accepts it.
  return MaxChars();
}

int32_t TkdEditMaskText::PrevInputPos(int32_t Pos) const {
  // Looks strictly before Pos, and -1 means there is none.
  for (int32_t P = std::min(Pos, MaxChars()) - 1; P >= 0; --P)
    if (!IsLiteralPos(P)) return P;
  return -1;
}

// ---------------------------------------------------------------------------------------
// Editing steps.
namespace kdMaskEdit {
namespace {

// Keeps the text MaxChars long and the selection inside it.
void Fit(const TkdEditMaskText& M, TkdMaskEditState& S) {
  const size_t Max = static_cast<size_t>(M.MaxChars());
  if (S.Text.size() != Max) {
    const std::string Empty = M.EmptyEditText();
    if (S.Text.size() > Max)
      S.Text.resize(Max);
    else
      S.Text += Empty.substr(S.Text.size());
  }
  const int32_t N = M.MaxChars();
  S.SelStart = std::clamp(S.SelStart, 0, N);
  // The start is limited first because it is the lower bound here.
  S.SelEnd = std::clamp(S.SelEnd, S.SelStart, N);
}

}  // namespace

// The caret is a selection of one character, the one that typing replaces. Only at the end of the
// text is the selection empty.
void SetCaret(const TkdEditMaskText& M, TkdMaskEditState& S, int32_t Pos) {
  const int32_t Max = M.MaxChars();
  if (Pos < 0) Pos = 0;
  if (Pos >= Max) {
    S.SelStart = S.SelEnd = Max;
    return;
  }
  S.SelStart = Pos;
  S.SelEnd = Pos + 1;
}

// Overwrites in place without closing the gap, so characters behind the range keep their
// positions; literals in it are written anew.
void BlankRange(const TkdEditMaskText& M, TkdMaskEditState& S, int32_t From, int32_t To) {
  Fit(M, S);
  To = std::min(To, M.MaxChars());
  for (int32_t K = std::max(From, 0); K < To; ++K)
    S.Text[static_cast<size_t>(K)] = M.IsLiteralPos(K) ? M.LiteralAt(K) : M.Blank();
}

bool TypeChar(const TkdEditMaskText& M, TkdMaskEditState& S, char C) {
  Fit(M, S);
  // One selected character is just the caret; only a longer selection is blanked before typing.
  if (S.SelEnd - S.SelStart > 1) {
    BlankRange(M, S, S.SelStart, S.SelEnd);
    SetCaret(M, S, M.NextInputPos(S.SelStart));
  }
  const int32_t Pos = S.SelStart;
  if (Pos >= M.MaxChars()) return false;
  const char Stored = M.CheckChar(Pos, C);
  if (!Stored) {
    // A literal typed ahead of its place: jump behind it.
    for (int32_t K = Pos + 1; K < M.MaxChars(); ++K) {
      if (M.IsLiteralPos(K) && M.LiteralAt(K) == C) {
        SetCaret(M, S, M.NextInputPos(K + 1));
        return true;
      }
    }
    return false;
  }
  S.Text[static_cast<size_t>(Pos)] = Stored;
  SetCaret(M, S, M.NextInputPos(Pos + 1));
  return true;
}

void DeleteKey(const TkdEditMaskText& M, TkdMaskEditState& S, bool Backspace) {
  Fit(M, S);
  int32_t From = S.SelStart, To = S.SelEnd;
  // With no more than the caret selected, Backspace blanks the nearest input position to the left,
  // stepping over literals; at the first one it does nothing. From position 3 of "12.34" it blanks
  // the 2.
  if (Backspace && To - From <= 1) {
    const int32_t P = M.PrevInputPos(From);
    if (P < 0) return;
    From = P;
    To = P + 1;
  } else if (To == From) {
    // Delete with an empty selection takes one character; at the end of the text BlankRange clips
    // the range to nothing.
    To = From + 1;
  }
  BlankRange(M, S, From, To);
  SetCaret(M, S, M.NextInputPos(From));
}

// Writes from the start of the selection, character by character. In "99.99.9999", "05032005"
// becomes "05.03.2005" because the literals are put in on the way.
void Paste(const TkdEditMaskText& M, TkdMaskEditState& S, const std::string& Clip) {
  Fit(M, S);
  int32_t Pos = S.SelStart;
  for (size_t I = 0; I < Clip.size() && Pos < M.MaxChars();) {
    const char C = Clip[I];
    if (M.IsLiteralPos(Pos)) {
      const char Lit = M.LiteralAt(Pos);
      S.Text[static_cast<size_t>(Pos++)] = Lit;
      if (C == Lit) ++I;  // else the literal goes in before the pasted character
      continue;
    }
    const char Stored = M.CheckChar(Pos, C);
    // A refused character still uses up its position as a blank. That is how "5.3.2005" pastes as
    // "5_.3_.2005": the point blanks position 1, then the mask's own point follows.
    S.Text[static_cast<size_t>(Pos++)] = Stored ? Stored : M.Blank();
    ++I;
  }
  SetCaret(M, S, M.NextInputPos(Pos));
}

void MoveLeft(const TkdEditMaskText& M, TkdMaskEditState& S, bool Shift) {
  Fit(M, S);
  if (Shift) {
    // With Shift the selection grows by single characters, literals included, and its other end
    // stays.
    S.SelStart = std::max(0, S.SelStart - 1);
    return;
  }
  const int32_t P = M.PrevInputPos(S.SelStart);
  // At the first input position the caret stays there instead of moving onto a leading literal.
  SetCaret(M, S, P < 0 ? M.NextInputPos(0) : P);
}

void MoveRight(const TkdEditMaskText& M, TkdMaskEditState& S, bool Shift) {
  Fit(M, S);
  if (Shift) {
    S.SelEnd = std::min(M.MaxChars(), S.SelEnd + 1);
    return;
  }
  // A longer selection collapses to its end; from the caret the search starts one character
  // further on.
  const int32_t From = S.SelEnd - S.SelStart > 1 ? S.SelEnd : S.SelStart + 1;
  SetCaret(M, S, M.NextInputPos(From));
}

void CheckCaret(const TkdEditMaskText& M, TkdMaskEditState& S) {
  Fit(M, S);
  // A selection that is not empty is left alone; an empty one becomes a caret on the next input
  // position, or stays empty at the end of the text.
  if (S.SelStart != S.SelEnd) return;
  SetCaret(M, S, M.NextInputPos(S.SelStart));
}

}  // namespace kdMaskEdit
