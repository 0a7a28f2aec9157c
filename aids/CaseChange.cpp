// Case-change routines (aids/CaseChange.h).
#include "aids/CaseChange.h"

#include <cstdint>

#include "platform/CodePages.h"

namespace klv::aids {

namespace {

using klv::platform::Cp1251Lower;
using klv::platform::Cp1251Upper;

// Rewrites Windows-1251 text byte by byte in a copy, which is why the length never changes.
// ChangeCaseText picks the routine for a way; words, sentences and tags each take one pass that
// carries a single flag from character to character. IsWordChar decides where words break for
// CapitalizeWords alone.
bool IsWordChar(uint8_t C) {
  return C == '!' || C == '-' || C == '_' || (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') ||
         (C >= 'a' && C <= 'z') || C == 0xA8 || C == 0xB8 || C >= 0xC0;
}

char Upper(char C) { return char(Cp1251Upper(uint8_t(C))); }

}  // namespace

int EditorCommandOfCaseChange(TCaseChange Way) {
  switch (Way) {
    case TCaseChange::Upper: return 625;
    case TCaseChange::Lower: return 626;
    case TCaseChange::Reverse: return 627;
    default: return 0;
  }
}

std::string CapitalizeWords(std::string_view Text) {
  std::string Result(Text);
  bool Start = true;
  for (char& C : Result) {
    if (IsWordChar(uint8_t(C))) {
      if (Start) C = Upper(C);
      // A digit or sign also uses up the start, though it has no capital: "9a" stays "9a".
      Start = false;
    } else {
      Start = true;
    }
  }
  return Result;
}

std::string SentenceCase(std::string_view Text) {
  std::string Result(Text);
  bool Start = true;
  for (char& C : Result) {
    if (C == '.' || C == '!' || C == '?') {
      Start = true;
    } else if (C == ' ' || C == '\t' || C == '\n' || C == '\r') {
    } else {
      // Whatever is not a blank or an end mark takes the start, so in "? 5 яблок" the 5 uses it up
      // and "яблок" stays small.
      if (Start) C = Upper(C);
      Start = false;
    }
  }
  return Result;
}

std::string ChangeTagsCase(std::string_view Text, bool ToLower) {
  std::string Result(Text);
  bool InName = false;
  for (char& C : Result) {
    if (C == ' ' || C == '<' || C == '>') {
      // Neither "/" nor a line break ends a name: "</p>" becomes "</P>", and in "<a", line break,
      // "href" both words change.
      InName = C == '<';
    } else if (InName) {
      C = char(ToLower ? Cp1251Lower(uint8_t(C)) : Cp1251Upper(uint8_t(C)));
    }
  }
  return Result;
}

std::string ChangeCaseText(std::string_view Text, TCaseChange Way) {
  switch (Way) {
    case TCaseChange::Upper: return klv::platform::Cp1251UpperCase(Text);
    case TCaseChange::Lower: return klv::platform::Cp1251LowerCase(Text);
    case TCaseChange::Reverse: {
      std::string Result(Text);
      for (char& C : Result) {
        const uint8_t U = Cp1251Upper(uint8_t(C));
        // A character equal to its own capital is either a capital or has no case; lowering it is
        // right for both.
        C = char(U == uint8_t(C) ? Cp1251Lower(U) : U);
      }
      return Result;
    }
    case TCaseChange::Words: return CapitalizeWords(Text);
    case TCaseChange::Sentences: return SentenceCase(Text);
    case TCaseChange::TagsUpper: return ChangeTagsCase(Text, false);
    case TCaseChange::TagsLower: return ChangeTagsCase(Text, true);
  }
  return std::string(Text);
}

}  // namespace klv::aids
