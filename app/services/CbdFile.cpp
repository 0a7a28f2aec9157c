/*
 * Turns copied text into the bytes of an entry file and back, and makes and recognises the stamps
 * that name those files. Text first takes CR LF breaks in EditControlText; EncodeCbd then writes
 * one CR LF more than the text has, and DecodeCbd leaves that last one off, so the pair gives the
 * same text back. All three treat CR LF, LF and CR alike as one break.
 */
#include "app/services/CbdFile.h"

#include <cstdio>

namespace {

// Calls Line for each line of Text: every break (CR LF, LF, CR) ends a line; a final
// fragment without a break is a line too, an empty one is not.
template <class F>
void ForEachLine(std::string_view Text, F&& Line) {
  size_t Start = 0;
  while (Start < Text.size()) {
    const size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) {
      Line(Text.substr(Start));
      return;
    }
    Line(Text.substr(Start, End - Start));
    // A CR LF pair is stepped over as one break; otherwise "a\r\nb" would give an empty line
    // between "a" and "b".
    Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
  }
}

bool Digits(std::string_view S) {
  // An empty run must fail, or "20261213_153000_.cbd" would pass with no number after its last
  // "_".
  if (S.empty()) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

}  // namespace

std::string EditControlText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size() + Text.size() / 32);
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\r') {
      Out += "\r\n";
      // The LF of a pair is skipped here, or the next pass would write a second break for it.
      if (I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else if (C == '\n') {
      Out += "\r\n";
    } else {
      Out += C;
    }
  }
  return Out;
}

std::string EncodeCbd(std::string_view Text) {
  if (Text.empty()) return {};
  std::string Out;
  Out.reserve(Text.size() + 2);
  // A text ending in a break has an empty last line, which the file keeps.
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find_first_of("\r\n", Start);
    Out.append(Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
    Out += "\r\n";
    // Tested after the append, so "a\n" gets a second pass that writes its empty last line:
    // "a\r\n\r\n".
    if (End == std::string_view::npos) break;
    Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
  }
  return Out;
}

TCbdRead DecodeCbd(std::string_view Bytes) {
  TCbdRead R;
  if (Bytes.size() > kCbdMaxBytes) {
    R.Error = "the file is larger than " + std::to_string(kCbdMaxBytes) + " bytes";
    return R;
  }
  if (const size_t Nul = Bytes.find('\0'); Nul != std::string_view::npos) {
    R.Error = "a NUL byte at offset " + std::to_string(Nul);
    return R;
  }
  R.Text.reserve(Bytes.size());
  bool First = true;
  ForEachLine(Bytes, [&](std::string_view Line) {
    // The break goes before each line but the first: "a\r\n\r\n" holds the lines "a" and "", which
    // join to "a\r\n".
    if (!First) R.Text += "\r\n";
    First = false;
    R.Text.append(Line);
  });
  R.Ok = true;
  return R;
}

std::string ClipboardStamp(time_t Now) {
  struct tm T {};
  localtime_r(&Now, &T);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%04d%02d%02d_%02d%02d%02d", T.tm_year + 1900, T.tm_mon + 1, T.tm_mday, T.tm_hour,
                T.tm_min, T.tm_sec);
  return Buf;
}

bool IsClipboardHistoryFileName(std::string_view Name) {
  constexpr std::string_view Ext = ".cbd";
  // The length test comes first: it leaves a stem of at least 15 characters, so the fixed
  // positions below exist.
  if (Name.size() < 15 + Ext.size() || Name.substr(Name.size() - Ext.size()) != Ext) return false;
  const std::string_view Stem = Name.substr(0, Name.size() - Ext.size());
  if (!Digits(Stem.substr(0, 8)) || Stem[8] != '_' || !Digits(Stem.substr(9, 6))) return false;
  if (Stem.size() == 15) return true;
  return Stem[15] == '_' && Stem.size() <= 15 + 1 + 9 && Digits(Stem.substr(16));
}
