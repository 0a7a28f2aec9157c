// Comment styles and the commenting routines (aids/Comments.h).
#include "aids/Comments.h"

#include <cstdint>
#include <vector>

#include "platform/CodePages.h"

namespace klv::aids {

namespace {

// Adds, removes and recognises comment marks in a piece of text, and picks a comment style by
// highlighter name or a PHP document by file extension. A style number leads through MarksOf to
// its marks: a pair encloses the whole text, while an opening mark alone goes before each line.
// Both routines split the text into lines and join them with CR LF, so line breaks come out
// uniform whatever came in.
struct TMarks {
  std::string_view Open, Close;  // Close empty: a mark before each line
};

TMarks MarksOf(int Style) {
  switch (Style) {
    case 1: return {"#", ""};
    case 2: return {"//", ""};
    case 3: return {"/*", "*/"};
    case 4: return {"<!--", "-->"};
    case 5: return {"'", ""};
    // Any other style has no marks, so CommentText and UncommentText then change nothing but the
    // line breaks.
    default: return {"", ""};
  }
}

// CR LF, CR or LF ends a line; a break at the very end opens no empty last line.
std::vector<std::string_view> SplitLines(std::string_view Text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> Lines;
  size_t Start = 0, I = 0;
  while (I < Text.size()) {
    if (Text[I] == '\r' || Text[I] == '\n') {
      Lines.push_back(Text.substr(Start, I - Start));
      // CR LF is skipped as one break, so "a\r\n\nb" gives "a", an empty line and "b".
      I += Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n' ? 2 : 1;
      Start = I;
    } else {
      ++I;
    }
  }
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

bool EndsWithBreak(std::string_view Text) { return !Text.empty() && (Text.back() == '\n' || Text.back() == '\r'); }

// The lines joined with CR LF, the final one kept only when the original text ended in a break.
template <class TLines>
std::string JoinLines(const TLines& Lines, bool FinalBreak) {
  std::string Result;
  for (const auto& L : Lines) {
    Result += L;
    Result += "\r\n";
  }
  // Every line added its own CR LF, so the last two characters are a break. The size test covers
  // an empty list, where there is nothing to cut.
  if (!FinalBreak && Result.size() > 1) Result.resize(Result.size() - 2);
  return Result;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
// The cast matters where char is signed: Windows-1251 Cyrillic letters would be negative there and
// pass as control characters.
bool IsSpaceOrControl(char C) { return uint8_t(C) <= 0x20; }

}  // namespace

std::string CommentText(std::string_view Text, int Style) {
  if (Text.empty()) return {};
  const TMarks M = MarksOf(Style);
  // Read from the original text, before a closing mark is appended and hides its final break.
  const bool FinalBreak = EndsWithBreak(Text);
  if (!M.Close.empty()) {
    const std::string Whole = std::string(M.Open) + std::string(Text) + std::string(M.Close);
    return JoinLines(SplitLines(Whole), FinalBreak);
  }
  std::vector<std::string> Lines;
  for (std::string_view L : SplitLines(Text))
    Lines.push_back(L.empty() ? std::string() : std::string(M.Open) + std::string(L));
  return JoinLines(Lines, FinalBreak);
}

std::string UncommentText(std::string_view Text, int Style) {
  if (Text.empty()) return {};
  const TMarks M = MarksOf(Style);
  const bool FinalBreak = EndsWithBreak(Text);
  if (!M.Close.empty()) {
    std::string Whole(Text);
    size_t First = 0;
    while (First < Whole.size() && IsSpaceOrControl(Whole[First])) ++First;
    if (Whole.compare(First, M.Open.size(), M.Open) == 0) Whole.erase(First, M.Open.size());
    size_t End = Whole.size();
    while (End > 0 && IsSpaceOrControl(Whole[End - 1])) --End;
    // The size test keeps the subtraction from wrapping around when the remaining text is shorter
    // than the mark.
    if (End >= M.Close.size() && Whole.compare(End - M.Close.size(), M.Close.size(), M.Close) == 0)
      Whole.erase(End - M.Close.size(), M.Close.size());
    return JoinLines(SplitLines(Whole), FinalBreak);
  }
  std::vector<std::string> Lines;
  for (std::string_view L : SplitLines(Text)) {
    std::string Line(L);
    size_t First = 0;
    while (First < Line.size() && IsBlank(Line[First])) ++First;
    // Takes one mark per line and keeps the indentation: "  //// a" becomes "  // a". Lines
    // without the mark pass unchanged.
    if (!M.Open.empty() && Line.compare(First, M.Open.size(), M.Open) == 0) Line.erase(First, M.Open.size());
    Lines.push_back(std::move(Line));
  }
  return JoinLines(Lines, FinalBreak);
}

int LeadingCommentStyle(std::string_view Text) {
  size_t First = 0;
  while (First < Text.size() && IsSpaceOrControl(Text[First])) ++First;
  const std::string_view T = Text.substr(First);
  // Style 0 must stay out of this list, since its empty mark would match any text. No mark begins
  // another, so the order is free.
  for (int Style : {1, 2, 3, 4, 5})
    if (T.starts_with(MarksOf(Style).Open)) return Style;
  return 0;
}

int DefaultCommentStyle(std::string_view HighlighterName, bool IsPHP) {
  const std::string_view H = HighlighterName;
  // IsPHP matters only for these two highlighters; the names below decide by themselves.
  // Comparison is exact, including case.
  if (H == "KlvHTML" || H == "KlvMultiKlv") return IsPHP ? 3 : 4;
  if (H == "KlvXML") return 4;
  if (H == "KlvCSS" || H == "KlvPHP" || H == "KlvJava") return 3;
  if (H == "KlvPerl" || H == "KlvVrml") return 1;
  if (H == "KlvVBS") return 5;
  return 2;  // none, KlvJS and any other
}

std::string PHPFilesFilter() { return Cp1251("PHP файлы|*.php;*.phtml;*.phtm;*.php2;*.php3;*.php4;*.php5;*.inc"); }

bool IsPHPDocument(std::string_view Name, std::string_view PHPFilter) {
  if (Name.find_first_of("\\/") == std::string_view::npos) return false;  // untitled
  // A separator is certain to exist by now, so the search for the last one in the next test always
  // has a result.
  const size_t Dot = Name.rfind('.');
  // A dot in a folder's name, or a dot alone at the end, is no extension.
  if (Dot == std::string_view::npos || Dot < Name.find_last_of("\\/") || Dot + 1 == Name.size()) return false;
  // Lowered because the filter's extensions are in lower case: "C:\site\Index.PHP" is looked up as
  // ".php".
  const std::string Ext = klv::platform::Cp1251LowerCase(Name.substr(Dot));
  return PHPFilter.find(Ext) != std::string_view::npos;
}

bool IsPHPDocument(std::string_view Name) { return IsPHPDocument(Name, PHPFilesFilter()); }

}  // namespace klv::aids
