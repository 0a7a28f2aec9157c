/*
 * Finds out what surrounds the caret, decides whether a completion popup opens there, fills its
 * lists, and tidies the line after an entry was inserted. CompletionExecute joins the first three
 * steps: it wraps the editor in a TEditContextSource, has FindCompletionContext build a
 * TCompletionContext from it, asks CompletionOpens, and calls FillCompletion only on a yes. The
 * Find functions see text just through the source or the line it returns, so a plain string serves
 * them as well as an editor. Display texts and insert texts are parallel lists: an index has to
 * mean the same entry in both, which is why they are filled in step.
 */
#include "aids/CompletionContext.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "aids/CompletionLists.h"
#include "appbase/uFuncs.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompletionProposal.h"
#include "editor/KlvEdit.h"
#include "platform/Keyboard.h"
#include "refbase/uBase.h"

// Reverses bytes, not characters. That suits the backward scans below, which collect ASCII word
// characters only; a multi-byte character would come out broken.
std::string ReverseString(std::string_view Text) { return std::string(Text.rbegin(), Text.rend()); }

namespace {
// Opening and closing characters of the pairs, in order.
constexpr std::pair<char, char> kBracketPairs[] = {{'\'', '\''}, {'"', '"'}, {'(', ')'},
                                                   {'{', '}'},   {'[', ']'}, {'<', '>'}};
}  // namespace

// Only opening characters are looked up, so ")" gives an empty string just as a letter does. A
// quote is its own partner.
std::string GetClosingPairChar(char Ch) {
  for (const auto& [Open, Close] : kBracketPairs)
    if (Open == Ch) return std::string(1, Close);
  return {};
}

// Modifiers go down before the key and come up after it in reverse order; one left without its
// release would stay pressed for whatever is typed next. The input goes to the window that has the
// focus, not to a given control.
void PostKey(uint16_t Key, uint32_t Shift, bool Extended) {
  auto Send = [](BYTE Vk, DWORD Flags) { keybd_event(Vk, BYTE(MapVirtualKey(Vk, 0)), Flags, 0); };
  if (Shift & kPostCtrl) Send(VK_CONTROL, 0);
  if (Shift & kPostShift) Send(VK_SHIFT, 0);
  if (Shift & kPostAlt) Send(VK_MENU, 0);
  // The extended flag has to be on both the press and the release, or the two would describe
  // different keys.
  const DWORD Ext = Extended ? KEYEVENTF_EXTENDEDKEY : 0;
  Send(BYTE(Key), Ext);
  Send(BYTE(Key), Ext | KEYEVENTF_KEYUP);
  if (Shift & kPostAlt) Send(VK_MENU, KEYEVENTF_KEYUP);
  if (Shift & kPostShift) Send(VK_SHIFT, KEYEVENTF_KEYUP);
  if (Shift & kPostCtrl) Send(VK_CONTROL, KEYEVENTF_KEYUP);
}

namespace klv::aids {
namespace {

bool IsLatin(unsigned char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(unsigned char C) { return C >= '0' && C <= '9'; }
// "-" and "!" belong to a word here, so "font-size" or "!--" is read in one piece. IsIdentCh
// leaves them out because they end an identifier in a script.
bool IsWordCh(unsigned char C) { return IsLatin(C) || IsDigit(C) || C == '_' || C == '-' || C == '!'; }
bool IsIdentCh(unsigned char C) { return IsLatin(C) || IsDigit(C) || C == '_'; }
bool IsWhite(unsigned char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Changes A to Z only, so bytes above 127, and with them multi-byte characters, stay as they are.
std::string LowerAscii(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C + 32);
  return S;
}

// The run of word characters that ends directly before position End of Line.
std::string WordBefore(const std::string& Line, size_t End) {
  // With "<a href=" and End at the "=" (7), B runs back to 3 and the result is "href". A blank
  // directly before End gives an empty word. End must not exceed the line's length.
  size_t B = End;
  while (B > 0 && IsWordCh(static_cast<unsigned char>(Line[B - 1]))) --B;
  return Line.substr(B, End - B);
}

// The node returned still belongs to the model and is valid only as long as the model keeps it.
// Null stands for no model as well as for no such category.
const TExplorerNode* FirstRoot(const TCodeExplorerModel* Explorer, const std::string& Caption) {
  if (!Explorer) return nullptr;
  for (const auto& R : Explorer->Roots())
    if (R->Text() == Caption) return R.get();
  return nullptr;
}

// Goes between the kind word and the name of a display text; insert texts must not contain it.
const std::string kBold = "\\column{}\\style{+B}\\color{clBlack}";

}  // namespace

std::string LeadingWordChars(std::string_view Text) {
  size_t I = 0;
  while (I < Text.size() && IsWordCh(static_cast<unsigned char>(Text[I]))) ++I;
  return std::string(Text.substr(0, I));
}
// An empty text counts as a word. FindJSObjectContext needs that for a caret directly after the
// dot, as in "document.".
bool IsWordText(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char C) { return IsWordCh(static_cast<unsigned char>(C)); });
}
std::string FirstWordAfterBlanks(std::string_view Text) {
  size_t I = 0;
  while (I < Text.size() && IsWhite(static_cast<unsigned char>(Text[I]))) ++I;
  return LeadingWordChars(Text.substr(I));
}
// Skips leading blanks, and gives nothing when the identifier would begin with a digit: "  foo1-x"
// gives "foo1", "1a" gives an empty string.
std::string ReadIdentifier(std::string_view Text) {
  size_t I = 0;
  while (I < Text.size() && IsWhite(static_cast<unsigned char>(Text[I]))) ++I;
  size_t S = I;
  while (I < Text.size() && IsIdentCh(static_cast<unsigned char>(Text[I]))) ++I;
  if (I == S || IsDigit(static_cast<unsigned char>(Text[S]))) return {};
  return std::string(Text.substr(S, I - S));
}
bool IsBlankText(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char C) { return IsWhite(static_cast<unsigned char>(C)); });
}
// True for an empty text too, so that FindObjectClass accepts a caret directly after "->".
bool IsIdentifierText(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char C) { return IsIdentCh(static_cast<unsigned char>(C)); });
}
// Drops the first and the last character whatever they are: a quoted 'a.js' becomes a.js, and two
// characters become an empty string. A single character is kept.
std::string StripEnds(std::string_view Text) {
  return Text.size() > 1 ? std::string(Text.substr(1, Text.size() - 2)) : std::string(Text);
}
// The tag table is compared in upper case, the attribute, CSS and JavaScript tables in lower case;
// the conversion has to match the table's spelling or nothing is found.
bool IsHTMLTagName(std::string_view Text) {
  if (Text.empty()) return false;
  std::string U = AnsiUpperCase(std::string(Text));
  for (const auto& T : HTMLTagTable)
    if (T.Name == U) return true;
  return false;
}
// False for an unknown attribute as well as for a known one without a value list; Values may be
// null.
bool AttributeHasValues(std::string_view Text) {
  if (Text.empty()) return false;
  std::string L = AnsiLowerCase(std::string(Text));
  for (const auto& A : AttributeTable)
    if (A.Name == L) return A.Values && A.Values->GetCount() > 0;
  return false;
}
bool IsCSSPropertyName(std::string_view Text) {
  if (Text.empty()) return false;
  std::string L = AnsiLowerCase(std::string(Text));
  for (const auto& C : CSSTable)
    if (C.Name == L) return true;
  return false;
}
bool IsJSObjectName(std::string_view Text) {
  if (Text.empty()) return false;
  std::string L = AnsiLowerCase(std::string(Text));
  for (const auto& J : JSObjectTable)
    if (J.Name == L) return true;
  return false;
}

// ---------------------------------------------------------------------------------------

TTextContextSource::TTextContextSource(std::string Text, int64_t Caret, int32_t BeyondColumns)
    : FText(std::move(Text)), FCaret(std::clamp<int64_t>(Caret, 0, int64_t(FText.size()))), FBeyond(BeyondColumns) {}

// For "ab\ncd" with the caret at 4, the search begins at 3 and finds the break at 2, so the line
// starts at 3 and the result is "c".
std::string TTextContextSource::LineBeforeCaret() const {
  size_t Start = FText.find_last_of("\r\n", FCaret > 0 ? size_t(FCaret - 1) : 0);
  // At caret 0 the search still looks at character 0, which lies after the caret. A break found
  // there must not count, hence the separate case.
  Start = (FCaret == 0 || Start == std::string::npos) ? 0 : Start + 1;
  if (FCaret > 0 && Start > size_t(FCaret)) Start = size_t(FCaret);
  return FText.substr(Start, size_t(FCaret) - Start);
}

// Caret numbers of the editor start at 1, those kept here at 0. Line and column are clamped, so an
// empty document or a caret outside the text still gives usable values.
TEditContextSource::TEditContextSource(TCustomKlvEdit* Editor) : FEditor(Editor) {
  auto* Lines = Editor->GetLines();
  const int32_t N = Lines->GetCount();
  FCaretLine = std::clamp(Editor->GetCaretY() - 1, 0, std::max(N - 1, 0));
  const int64_t Len = N > 0 ? Lines->GetLineLength(FCaretLine) : 0;
  // Recorded before the column is clamped, since afterwards the difference is gone: on a line of 3
  // characters, CaretX 6 gives true here and column 3 below.
  FBeyond = Editor->GetCaretX() - 1 > Len;
  FCaretCol = std::clamp<int64_t>(Editor->GetCaretX() - 1, 0, Len);
  FWalkLine = FCaretLine;
  // FWalkStart is the position of the walk line's first character relative to the caret; at column
  // 5 it is -5.
  FWalkStart = -FCaretCol;
}

std::string TEditContextSource::LineBeforeCaret() const {
  if (FEditor->GetLines()->GetCount() == 0) return {};
  return std::string(FEditor->GetLines()->GetLineView(FCaretLine).substr(0, size_t(FCaretCol)));
}

// Builds the table of line starts on first use, with a negative FLength meaning not built yet. It
// is not renewed, so the text must not change while the source is in use.
void TEditContextSource::NeedLineStarts() const {
  if (FLength >= 0) return;
  auto* Lines = FEditor->GetLines();
  const int32_t N = Lines->GetCount();
  FLineStarts.reserve(size_t(N));
  int64_t P = 0;
  for (int32_t I = 0; I < N; ++I) {
    FLineStarts.push_back(P);
    // Each line counts two characters more for CR LF. Lines "ab" and "c" start at 0 and 4; the
    // last one has no break, so 7 less 2 gives a length of 5.
    P += int64_t(Lines->GetLineLength(I)) + 2;
  }
  FLength = N > 0 ? P - 2 : 0;
}

// K counts back from the caret, 1 being the character directly before it. The line reached last is
// remembered, so a scan with growing K moves up line by line instead of starting over for each
// character.
bool TEditContextSource::CharBefore(int64_t K, char& C) const {
  auto* Lines = FEditor->GetLines();
  if (K < 1 || Lines->GetCount() == 0) return false;
  const int64_t Rel = -K;  // relative to the caret
  // The position lies behind the remembered line, because a caller went back to a smaller K: the
  // walk restarts at the caret's line. That line ends at the caret for this purpose, other lines
  // after their CR LF.
  if (Rel >= FWalkStart + (FWalkLine == FCaretLine ? FCaretCol : Lines->GetLineLength(FWalkLine) + 2)) {
    FWalkLine = FCaretLine;
    FWalkStart = -FCaretCol;
  }
  // With the caret at column 1 below a line "ab", the start moves from -1 to -5 when K is 2.
  // Column 3 of that line is then its LF, K 3 gives the CR and K 4 the "b".
  while (Rel < FWalkStart && FWalkLine > 0) {
    --FWalkLine;
    FWalkStart -= int64_t(Lines->GetLineLength(FWalkLine)) + 2;
  }
  // The walk stands on the first line and the position is still in front of it: the beginning of
  // the document is passed.
  if (Rel < FWalkStart) return false;
  const int64_t Col = Rel - FWalkStart;
  std::string_view Line = Lines->GetLineView(FWalkLine);
  if (Col < int64_t(Line.size()))
    C = Line[size_t(Col)];
  else
    C = Col == int64_t(Line.size()) ? '\r' : '\n';
  return true;
}

// P counts from 0 and must lie below TextLength. The last line start not above P gives the line:
// with starts 0 and 4, position 3 is the LF of the first line.
char TEditContextSource::CharAt(int64_t P) const {
  NeedLineStarts();
  auto It = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), P);
  const int32_t L = int32_t(It - FLineStarts.begin()) - 1;
  std::string_view Line = FEditor->GetLines()->GetLineView(L);
  const int64_t Col = P - FLineStarts[size_t(L)];
  if (Col < int64_t(Line.size())) return Line[size_t(Col)];
  return Col == int64_t(Line.size()) ? '\r' : '\n';
}

int64_t TEditContextSource::TextLength() const {
  NeedLineStarts();
  return FLength;
}

// ---------------------------------------------------------------------------------------

std::string FindTagContext(const std::string& LineBefore) {
  // Only the caret's own line is searched, so a tag opened on an earlier line gives no context. In
  // "<b>x <a hr" the last "<" is at 5 and the last ">" at 2, which leaves "a" open.
  size_t Lt = LineBefore.rfind('<');
  if (Lt == std::string::npos || Lt + 1 == LineBefore.size()) return {};
  size_t Gt = LineBefore.rfind('>');
  if (Gt != std::string::npos && Gt > Lt) return {};
  std::string Tag = LowerAscii(LeadingWordChars(std::string_view(LineBefore).substr(Lt + 1)));
  return IsHTMLTagName(Tag) ? Tag : std::string();
}

std::string FindAttributeContext(const std::string& LineBefore, bool& HasValues) {
  // HasValues is written only when an attribute position is found, so the caller has to set it
  // beforehand.
  size_t E = LineBefore.rfind('=');
  if (E == std::string::npos) return {};
  // A blank after the "=" ends the value: "<a href=x" gives "href", and the same text with a blank
  // behind it gives nothing.
  size_t B = LineBefore.rfind(' ');
  if (B != std::string::npos && B > E) return {};
  std::string Attr = LowerAscii(WordBefore(LineBefore, E));
  HasValues = AttributeHasValues(Attr);
  return Attr;
}

bool FindBraceContext(const TContextSource& Src, std::string& BraceWord) {
  BraceWord.clear();
  // Walk back to the nearest brace instead of reversing the whole document.
  int64_t K = 1;
  char C = 0;
  for (;; ++K) {
    if (!Src.CharBefore(K, C)) return false;
    // A closing brace met first means that the nearest block has ended before the caret.
    if (C == '}') return false;
    if (C == '{') break;
  }
  ++K;
  while (Src.CharBefore(K, C) && IsWhite(static_cast<unsigned char>(C))) ++K;
  // Collected backwards: for "body { color" this gathers "ydob", turned round below. Something
  // other than a word before the brace, as in "if (x) {", leaves BraceWord empty, and the result
  // is still true.
  std::string Rev;
  while (Src.CharBefore(K, C) && IsWordCh(static_cast<unsigned char>(C))) {
    Rev += C;
    ++K;
  }
  BraceWord = LowerAscii(ReverseString(Rev));
  return true;
}

std::string FindCSSPropertyContext(const std::string& LineBefore, bool InBraces) {
  if (!InBraces) return {};
  size_t C = LineBefore.rfind(':');
  if (C == std::string::npos) return {};
  // A semicolon after the last colon ends the declaration: "color: re" gives "color", but
  // "color:red; fo" is at a new property and gives nothing.
  if (LineBefore.find(';', C) != std::string::npos) return {};
  std::string Prop = LowerAscii(WordBefore(LineBefore, C));
  return IsCSSPropertyName(Prop) ? Prop : std::string();
}

std::string FindJSObjectContext(const std::string& LineBefore) {
  // Only the name directly before the last dot counts: "window.document.wr" gives "document". Any
  // blank or bracket after that dot means the caret has left the member name.
  size_t D = LineBefore.rfind('.');
  if (D == std::string::npos || !IsWordText(std::string_view(LineBefore).substr(D + 1))) return {};
  std::string Obj = LowerAscii(WordBefore(LineBefore, D));
  return IsJSObjectName(Obj) ? Obj : std::string();
}

// Gives the word before the one being typed, or the nearest word when none is being typed: "new
// Fo" and "new " both give "new". Line breaks and other characters between are skipped, so the
// word may stand on an earlier line.
std::string FindPreviousWord(const TContextSource& Src) {
  const bool Beyond = Src.BeyondLineEnd();
  char First = 0;
  if (!Src.CharBefore(1, First)) return {};
  const bool Inside = !Beyond && IsIdentCh(static_cast<unsigned char>(First));
  // A caret beyond its line's end reads as a blank next to it: not inside a word.
  bool Collecting = false, PassedNon = false;
  std::string Rev;
  char Ch = 0;
  for (int64_t K = 1; Src.CharBefore(K, Ch); ++K) {
    unsigned char C = static_cast<unsigned char>(Ch);
    if (IsIdentCh(C)) {
      // Inside a word, collecting waits until that word has been left; otherwise it begins with
      // the first identifier character met.
      if (!Collecting && (!Inside || PassedNon)) Collecting = true;
      if (Collecting) Rev += char(C);
    } else {
      if (Collecting) break;
      if (Inside) PassedNon = true;
    }
  }
  return LowerAscii(ReverseString(Rev));
}

// Finds the class of the variable before "->" by reading the assignment at the variable's first
// listed occurrence. Only the form "$x = new Name" is understood, and Name must be a class the
// explorer knows; anything else gives an empty string.
std::string FindObjectClass(const TContextSource& Src, const TCodeExplorerModel* Explorer) {
  const std::string Line = Src.LineBeforeCaret();
  if (Line.find('$') == std::string::npos) return {};
  size_t Arrow = Line.rfind("->");
  if (Arrow == std::string::npos) return {};
  std::string_view After = std::string_view(Line).substr(Arrow + 2);
  while (!After.empty() && IsWhite(static_cast<unsigned char>(After.front()))) After.remove_prefix(1);
  if (!IsIdentifierText(After)) return {};
  // The index is signed because it becomes -1 when the arrow begins the line or the name reaches
  // back to its start.
  int64_t I = int64_t(Arrow) - 1;
  while (I >= 0 && IsWhite(static_cast<unsigned char>(Line[size_t(I)]))) --I;
  int64_t End = I;
  while (I >= 0 && IsIdentCh(static_cast<unsigned char>(Line[size_t(I)]))) --I;
  if (End == I) return {};
  std::string Var = "$" + LowerAscii(Line.substr(size_t(I + 1), size_t(End - I)));
  // The variable's first occurrence, as the explorer lists it.
  const TExplorerNode* Vars = FirstRoot(Explorer, CatVariables());
  if (!Vars) return {};
  const TExplorerNode* V = nullptr;
  for (const auto& C : Vars->Children)
    if (AnsiSameText(C->Text(), Var)) {
      V = C.get();
      break;
    }
  // std::stoll throws on text without a number, so an empty or non-numeric Additional has to be
  // turned away first.
  if (!V || V->Additional.empty() ||
      !std::all_of(V->Additional.begin(), V->Additional.end(), [](char C) { return IsDigit(C); }))
    return {};
  // Starts right behind the variable's name: "$db" listed at 10 gives 13, from where the blanks,
  // the "=" and "new" are read on.
  int64_t P = std::stoll(V->Additional) + int64_t(Var.size());
  const int64_t N = Src.TextLength();
  auto Ch = [&](int64_t K) { return static_cast<unsigned char>(Src.CharAt(K)); };
  while (P < N && IsWhite(Ch(P))) ++P;
  if (P >= N || Ch(P) != '=') return {};
  ++P;
  while (P < N && IsWhite(Ch(P))) ++P;
  // The length test must come first, as CharAt may be asked only for positions inside the text.
  if (P + 3 > N || LowerAscii({char(Ch(P)), char(Ch(P + 1)), char(Ch(P + 2))}) != "new") return {};
  P += 3;
  while (P < N && IsWhite(Ch(P))) ++P;
  std::string Word;
  while (P < N && IsIdentCh(Ch(P))) Word += char(Ch(P++));
  if (Word.empty() || IsDigit(static_cast<unsigned char>(Word[0]))) return {};
  const TExplorerNode* Classes = FirstRoot(Explorer, CatClasses());
  if (!Classes) return {};
  // Found without regard to case but returned in the explorer's spelling, because
  // CollectCodeExplorerNames compares the class name exactly.
  for (const auto& C : Classes->Children)
    if (AnsiSameText(C->Text(), Word)) return C->Text();
  return {};
}

TScriptLanguage ScriptLanguageOfHighlighter(std::string_view LanguageName) {
  if (LanguageName == "JavaScript") return TScriptLanguage::JavaScript;
  if (LanguageName == "PHP") return TScriptLanguage::PHP;
  if (LanguageName == "MS VBScript") return TScriptLanguage::VBScript;
  if (LanguageName == "Perl") return TScriptLanguage::Perl;
  if (LanguageName == "Vrml97") return TScriptLanguage::VRML;
  return TScriptLanguage::Markup;
}

// Scans back from the caret, and the nearest opening or closing mark decides. Behind "<?php echo
// 1; ?>" the "?>" is met first and gives Markup; before it, the "<?" gives PHP. Document is the
// answer when no mark precedes the caret.
TScriptLanguage FindScriptLanguage(const TContextSource& Src, TScriptLanguage Document) {
  // Read backwards: C is the character K before the caret, Next(N) the N-th after it.
  auto Next = [&](int64_t K, int64_t N) {
    char C = 0;
    // Nothing at or after the caret is read: a mark that the caret splits yields a zero character
    // and does not match. Letters are lowered, so the words passed to Follows must be in lower
    // case.
    return K - N >= 1 && Src.CharBefore(K - N, C) ? char(std::tolower(static_cast<unsigned char>(C))) : '\0';
  };
  auto Follows = [&](int64_t K, std::string_view Word) {
    for (size_t I = 0; I < Word.size(); ++I)
      if (Next(K, int64_t(I) + 1) != Word[I]) return false;
    return true;
  };
  char C = 0;
  for (int64_t K = 1; Src.CharBefore(K, C); ++K) {
    if (C == '>' || C == '?' || C == '%') {
      // "?>" and "%>" end a block: the one K is on is the "?" or "%".
      if ((C == '?' || C == '%') && Next(K, 1) == '>') return TScriptLanguage::Markup;
      continue;
    }
    if (C != '<') continue;
    if (Follows(K, "?")) return TScriptLanguage::PHP;
    if (Follows(K, "%")) return TScriptLanguage::VBScript;
    if (Follows(K, "script")) return TScriptLanguage::JavaScript;
    if (Follows(K, "/script")) return TScriptLanguage::Markup;
  }
  return Document;
}

TCompletionContext FindCompletionContext(const TContextSource& Src, const TCodeExplorerModel* Explorer) {
  TCompletionContext Ctx;
  const std::string Line = Src.LineBeforeCaret();
  Ctx.Tag = FindTagContext(Line);
  // Looked for only inside an open tag; elsewhere the "=" of a script assignment would pass for an
  // attribute.
  if (!Ctx.Tag.empty()) Ctx.Attribute = FindAttributeContext(Line, Ctx.HasValues);
  // Has to run before the CSS property is sought, which depends on InBraces.
  Ctx.InBraces = FindBraceContext(Src, Ctx.BraceWord);
  Ctx.CSSProperty = FindCSSPropertyContext(Line, Ctx.InBraces);
  Ctx.JSObject = FindJSObjectContext(Line);
  Ctx.PreviousWord = FindPreviousWord(Src);
  Ctx.ClassName = FindObjectClass(Src, Explorer);
  return Ctx;
}

// A key tested here opens the popup only in a context that fits it; any other key opens it
// everywhere. A key whose modifier condition fails also ends at the final true, for example 32
// with Ctrl held.
bool CompletionOpens(const TCompletionContext& Ctx, uint16_t LastKey, TShiftState LastShift) {
  const bool Shift = LastShift.Contains(ssShift);
  const bool AnyMod = Shift || LastShift.Contains(ssAlt) || LastShift.Contains(ssCtrl);
  const bool AttrValues = !Ctx.Attribute.empty() && Ctx.HasValues;
  if (LastKey == 32 && !AnyMod)
    return !Ctx.Tag.empty() || Ctx.InBraces || Ctx.IsNew() || !Ctx.ClassName.empty() || Ctx.IsInclude();
  if (LastKey == 187) return AttrValues;
  if (LastKey == 222) return AttrValues || Ctx.IsInclude();
  if (LastKey == 219 && Shift) return Ctx.InBraces;
  if ((LastKey == 186 || LastKey == 54) && Shift) return !Ctx.CSSProperty.empty();
  if (LastKey == 190) return !Ctx.JSObject.empty() || !Ctx.ClassName.empty();
  return true;
}

// Each accepted name is counted, so a caller asks once for a name and must then add it.
bool TNamesNarrowing::Takes(std::string_view Name) {
  if (Full() || !AsciiPrefixEqual(Name, Typed, false)) return false;
  ++Taken;
  return true;
}

// Mode 1 collects class names, 2 the members of ClassName, 3 addresses and files, 4 variables and
// functions, 5 bare function names. Modes 2 and 4 need Signatures and add one entry to it per
// name. Members is filled by mode 2 but read by mode 4 as names to leave out. Mode 2 and mode 5
// ignore Narrowing.
void CollectCodeExplorerNames(const TCodeExplorerModel* Explorer, int Mode, TStrings* Names, TStrings* Signatures,
                              const std::string& ClassName, TStrings* Members, TNamesNarrowing* Narrowing) {
  if (!Explorer) return;
  const auto Takes = [&](std::string_view Name) { return !Narrowing || Narrowing->Takes(Name); };
  const auto Full = [&] { return Narrowing && Narrowing->Full(); };
  for (const auto& R : Explorer->Roots()) {
    if (R->Children.empty()) continue;
    const std::string& Cap = R->Text();
    switch (Mode) {
      case 1:
        // This break leaves the switch, so the search goes on with the next category; the return
        // below ends it once the classes are done.
        if (Cap != CatClasses()) break;
        for (const auto& C : R->Children) {
          if (Full()) break;
          if (Takes(C->View())) Names->Add(C->Text());
        }
        return;
      case 2: {
        if (Cap != CatClasses()) break;
        for (const auto& C : R->Children) {
          if (C->Text() != ClassName) continue;
          for (const auto& M : C->Children) {
            if (M->Kind == 30) continue;  // occurrence lines are not members
            std::string Name = M->Text();
            if (Name.find('(') != std::string::npos) {
              Signatures->Add(M->Additional);
            } else {
              // A member without "(" gets an empty signature to keep the two lists parallel. Its
              // "$" is dropped, since "$name" is written as "name" after the arrow.
              Signatures->Add("");
              if (!Name.empty() && Name[0] == '$') Name.erase(0, 1);
            }
            Names->Add(Name);
            if (Members) Members->Add(Name);
          }
          break;
        }
        return;
      }
      case 3:
        if (Cap != CatAddresses() && Cap != CatFiles()) break;
        for (const auto& C : R->Children) {
          if (Full()) break;
          std::string Name = StripEnds(C->Text());
          if (Takes(Name)) Names->Add(std::move(Name));
        }
        // No return here, because addresses and files are two categories and both are wanted; mode
        // 4 does the same for variables and functions.
        break;
      case 4:
        if (Cap != CatVariables() && Cap != CatFunctions()) break;
        for (const auto& C : R->Children) {
          if (Full()) break;
          // Tested before Takes, so a name that is left out does not use up the limit.
          if (Members && Members->IndexOf(C->Text()) >= 0) continue;
          if (!Takes(C->View())) continue;
          Names->Add(C->Text());
          Signatures->Add(C->Text().find('(') != std::string::npos ? C->Additional : std::string());
        }
        break;
      case 5:
        if (Cap != CatFunctions()) break;
        // Cuts the parameters off: "foo($a)" gives "foo", and a name without a bracket is kept
        // whole.
        for (const auto& C : R->Children) Names->Add(C->Text().substr(0, C->Text().find('(')));
        break;
      default: return;
    }
  }
}

namespace {

void ScriptItems(TCompletionLists& Lists, TStrings* Names, TStrings* Sigs) {
  TStrings* Items = Lists.CtxItemTexts();
  TStrings* Inserts = Lists.CtxInsertTexts();
  // Lists of different length cannot be matched by index, so nothing is added then.
  if (Names->GetCount() != Sigs->GetCount()) return;
  for (int32_t I = 0; I < Names->GetCount(); ++I) {
    std::string Sig = Sigs->Get(I);
    // An empty signature marks a variable or property, shown with "var"; otherwise the signature
    // itself is decorated. The insert text is the bare name in both cases.
    Items->Add(!Sig.empty() ? SignatureDecoration("\\color{$00A67000}", Sig)
                            : "\\color{$00D9D900}var" + kBold + Names->Get(I));
    Inserts->Add(Names->Get(I));
  }
}

// Every call needs its EndLists, so no return may come between them; an update left open would
// stay open on lists that outlive the fill.
void BeginLists(TCompletionLists& Lists) {
  Lists.CtxItemTexts()->BeginUpdate();
  Lists.CtxInsertTexts()->BeginUpdate();
  Lists.CtxItemTexts()->Clear();
  Lists.CtxInsertTexts()->Clear();
}
void EndLists(TCompletionLists& Lists) {
  Lists.CtxItemTexts()->EndUpdate();
  Lists.CtxInsertTexts()->EndUpdate();
}

}  // namespace

namespace {

// The colour commands that begin the global items of a language's own kinds (their
// builders' colours).
std::vector<std::string_view> KindColours(TScriptLanguage Language) {
  // These texts must equal the beginnings of the global items to the character. An item whose
  // colour differs is not lost, it just sorts among the rest. Markup has no kinds of its own.
  switch (Language) {
    case TScriptLanguage::JavaScript: return {"\\color{$007200AE}"};
    case TScriptLanguage::PHP:
      return {"\\color{$00FF8000}", "\\color{$00D9D900}", "\\color{$000DC8AC}", "\\color{$00C08000}"};
    case TScriptLanguage::VBScript: return {"\\color{$008A008A}", "\\color{$00C600C6}", "\\color{$00A67000}"};
    case TScriptLanguage::Perl:
      return {"\\color{$00FF0080}", "\\color{$00F510B7}", "\\color{$00CACA00}", "\\color{$002291AC}"};
    case TScriptLanguage::VRML: return {"\\color{$007300E6}"};
    case TScriptLanguage::Markup: break;
  }
  return {};
}

// The global snapshot: the language's own items first, then the rest, each in its order.
void AppendGlobalList(TStrings* Items, TStrings* Inserts, TCompletionLists& Lists, TScriptLanguage Language) {
  TStrings* RefItems = Lists.RefItemTexts();
  TStrings* RefInserts = Lists.RefInsertTexts();
  if (!RefItems || !RefInserts) return;
  const std::vector<std::string_view> Own = KindColours(Language);
  const int32_t N = std::min(RefItems->GetCount(), RefInserts->GetCount());
  // Without own kinds there is nothing to move forward, and with lists of unequal length a common
  // index has no meaning; both are then copied in their given order.
  if (Own.empty() || N != RefItems->GetCount() || N != RefInserts->GetCount()) {
    Items->AddStrings(RefItems);
    Inserts->AddStrings(RefInserts);
    return;
  }
  auto IsOwn = [&](int32_t I) {
    const std::string& Text = RefItems->Get(I);
    for (std::string_view Colour : Own)
      if (Text.compare(0, Colour.size(), Colour) == 0) return true;
    return false;
  };
  // Two passes keep the order within each group: if items 2 and 4 of five are the language's own,
  // the result is 2, 4, 0, 1, 3.
  for (const bool Pass : {true, false})
    for (int32_t I = 0; I < N; ++I)
      if (IsOwn(I) == Pass) {
        Items->Add(RefItems->Get(I));
        Inserts->Add(RefInserts->Get(I));
      }
}

}  // namespace

// The order of the steps is the order of the entries, from the closest context to the global list.
// The result is true when the explorer's names were narrowed to Typed, in which case the lists do
// not serve a different beginning.
bool FillCompletion(TStrings* Items, TStrings* Inserts, TCompletionLists& Lists, const TCompletionContext& Ctx,
                    const TCodeExplorerModel* Explorer, const std::string& Typed, size_t Limit) {
  // A big document's explorer: only the names that begin with what is typed.
  size_t AllNames = 0;
  if (Explorer)
    for (const auto& R : Explorer->Roots()) AllNames += R->Children.size();
  TNamesNarrowing Narrowing{Typed, Limit};
  // One counter serves the class, file and variable steps, so names taken by an earlier step count
  // against the later ones. With no more than Limit names it stays null and nothing is filtered.
  TNamesNarrowing* Narrow = AllNames > Limit ? &Narrowing : nullptr;
  Items->BeginUpdate();
  Inserts->BeginUpdate();
  Items->Clear();
  Inserts->Clear();
  // Copies the shared context lists, so it must run after they are filled and before the next step
  // clears them.
  auto Append = [&] {
    Items->AddStrings(Lists.CtxItemTexts());
    Inserts->AddStrings(Lists.CtxInsertTexts());
  };
  TStringList Names, Sigs, Members;
  if (Ctx.IsNew()) {
    BeginLists(Lists);
    Names.Clear();
    CollectCodeExplorerNames(Explorer, 1, &Names, nullptr, "", nullptr, Narrow);
    for (int32_t I = 0; I < Names.GetCount(); ++I) {
      Lists.CtxItemTexts()->Add("\\color{$008A008A}class" + kBold + Names[I]);
      Lists.CtxInsertTexts()->Add(Names[I]);
    }
    EndLists(Lists);
    Append();
  }
  if (!Ctx.ClassName.empty()) {
    BeginLists(Lists);
    Names.Clear();
    Sigs.Clear();
    // Members keeps these names for the mode 4 call below, which leaves them out there.
    CollectCodeExplorerNames(Explorer, 2, &Names, &Sigs, Ctx.ClassName, &Members);
    ScriptItems(Lists, &Names, &Sigs);
    EndLists(Lists);
    Append();
  }
  auto Files = [&] {
    BeginLists(Lists);
    Names.Clear();
    CollectCodeExplorerNames(Explorer, 3, &Names, nullptr, "", nullptr, Narrow);
    for (int32_t I = 0; I < Names.GetCount(); ++I) {
      Lists.CtxItemTexts()->Add((IsURL(Names[I]) ? "\\color{$000DC8AC}addr" : "\\color{$002291AC}file") + kBold +
                                Names[I]);
      Lists.CtxInsertTexts()->Add(Names[I]);
    }
    EndLists(Lists);
    Append();
  };
  const std::string& A = Ctx.Attribute;
  // Compared in lower case, as FindAttributeContext returns the name.
  if (A == "href" || A == "src" || A == "action" || A == "background") Files();
  if (Ctx.IsInclude()) Files();
  BeginLists(Lists);
  Names.Clear();
  Sigs.Clear();
  CollectCodeExplorerNames(Explorer, 4, &Names, &Sigs, "", &Members, Narrow);
  ScriptItems(Lists, &Names, &Sigs);
  EndLists(Lists);
  Append();
  if (!A.empty()) {
    Lists.ListAttributeValues(A);
    Append();
  }
  if (!Ctx.Tag.empty()) {
    Lists.ListTagAttributes(Ctx.Tag);
    Append();
  }
  if (Ctx.InBraces) {
    // The word before the brace is tried as a VRML node name; the CSS properties are added in any
    // case, since a brace may belong to either.
    if (!Ctx.BraceWord.empty()) {
      Lists.ListVRMLFields(Ctx.BraceWord);
      Append();
    }
    if (!Ctx.CSSProperty.empty()) {
      Lists.ListCSSValues(Ctx.CSSProperty);
      Append();
    }
    Lists.ListCSSProperties();
    Append();
  }
  if (!Ctx.JSObject.empty()) {
    Lists.ListJSObjectMembers(Ctx.JSObject);
    Append();
  }
  AppendGlobalList(Items, Inserts, Lists, Ctx.Language);
  Items->EndUpdate();
  Inserts->EndUpdate();
  return Narrow != nullptr;
}

// Without an active editor CanExecute keeps the value the caller gave it.
void CompletionExecute(TKlvCompletionProposal* KlvCP, TCompletionLists& Lists, const TCodeExplorerModel* Explorer,
                       uint16_t LastKey, TShiftState LastShift, const std::string& Typed, bool& CanExecute) {
  TCustomKlvEdit* Editor = KlvCP->GetActiveEditor();
  if (!Editor) return;
  TEditContextSource Src(Editor);
  TCompletionContext Ctx = FindCompletionContext(Src, Explorer);
  const TKlvCustomHighlighter* H = Editor->GetHighlighter();
  // The highlighter's language is only the fallback for a caret with no script mark before it; an
  // editor without a highlighter counts as markup.
  Ctx.Language = FindScriptLanguage(Src, H ? ScriptLanguageOfHighlighter(H->LanguageName()) : TScriptLanguage::Markup);
  CanExecute = CompletionOpens(Ctx, LastKey, LastShift);
  // Filled only for a popup that opens: a pause after a trigger character (a blank, a quote)
  // costs nothing where none does, and a popup left open keeps the lists its rows index. A
  // big document's explorer lists are hundreds of thousands of names.
  if (!CanExecute) return;
  const bool Narrowed = FillCompletion(KlvCP->GetItemList(), KlvCP->GetInsertList(), Lists, Ctx, Explorer, Typed);
  // The form has to know the beginning the lists were cut down to, because they lack the names
  // that begin otherwise.
  KlvCP->GetForm()->SetNarrowedTo(Narrowed, Typed);
}

// Expects the caret directly behind the inserted V. It removes a bracket, ">" or "=" that the line
// already had there, moves the caret into the inserted text and posts a key. True is returned only
// when a blank was posted into a tag.
bool AfterCodeCompletion(TCustomKlvEdit* Editor, const std::string& V,
                         const std::function<void(uint16_t, uint32_t, bool)>& Post) {
  if (V.size() <= 2) return false;
  std::string Line = Editor->GetLineText();
  int32_t X = Editor->GetCaretX();
  auto At = [&](int32_t Col, size_t N) {
    // Columns start at 1; one behind the line's end gives an empty string, so comparisons there
    // simply fail.
    size_t I = size_t(std::max(Col - 1, 0));
    return I < Line.size() ? Line.substr(I, N) : std::string();
  };
  auto DeleteAt = [&](int32_t Col, size_t N) {
    // Col must lie inside the line, which the At test before each call ensures. Line is kept
    // current because later tests read it again.
    Line.erase(size_t(Col - 1), N);
    Editor->SetLineText(Line);
  };
  auto EndsWith = [&](std::string_view S) {
    return V.size() >= S.size() && V.compare(V.size() - S.size(), S.size(), S) == 0;
  };
  if (EndsWith("()")) {
    if (At(X, 2) == "()") DeleteAt(X, 2);
    Editor->SetCaretX(X - 1);
    // Handles a call that already has its arguments: "foo()" inserted before "(a)" gives
    // "foo()(a)", and removing ")(" leaves "foo(a)" with the caret before the "a".
    if (At(X - 1, 2) == ")(") DeleteAt(X - 1, 2);
    Post(VK_SPACE, kPostShift | kPostCtrl, false);
  } else if (EndsWith(">")) {
    if (At(X, 1) == ">")
      DeleteAt(X, 1);
    else if (At(X, 2) == "/>")
      DeleteAt(X, 2);
    size_t Slash = V.find('/');
    if (Slash != std::string::npos && Slash + 1 < V.size() && V[Slash + 1] != '>') {
      // Puts the caret between the two tags of a pair: "<b></b>" has 7 characters, so it moves
      // back 7 / 2 + 1 = 4, the length of "</b>".
      Editor->SetCaretX(X - (int32_t(V.size()) / 2 + 1));
    } else if (Slash != std::string::npos) {
      // An empty element such as "<br/>": the caret goes before "/>", and the posted blank makes
      // room for an attribute.
      Editor->SetCaretX(X - 2);
      Post(VK_SPACE, 0, false);
      return true;
    } else if (V.find("!--") != std::string::npos) {
      // For "<!---->" this is 7 / 2 = 3 characters back, in front of "-->".
      Editor->SetCaretX(X - int32_t(V.size()) / 2);
    } else {
      Editor->SetCaretX(X - 1);
      Post(VK_SPACE, 0, false);
      return true;
    }
  } else if (EndsWith("=")) {
    if (At(X, 1) == "=") DeleteAt(X, 1);
    if (X > 1 && At(X - 1, 1) == "=") {
      // The inserted "=" is taken out and left to the posted key, so that it arrives as a key
      // press: 187 is the code for which CompletionOpens offers attribute values.
      DeleteAt(X - 1, 1);
      Editor->SetCaretX(X - 1);
      Post(187, 0, false);
    }
  }
  return false;
}

// Takes back a blank at Line and Col, both counted from 1, if the caret still stands directly
// behind it and the tag's end follows. Any other state returns false and changes nothing.
bool WithdrawTagBlank(TCustomKlvEdit* Editor, int32_t Line, int32_t Col) {
  if (!Editor || Col < 1 || Editor->GetCaretY() != Line || Editor->GetCaretX() != Col + 1) return false;
  std::string Text = Editor->GetLineText();
  const size_t Blank = size_t(Col - 1);
  if (Blank >= Text.size() || Text[Blank] != ' ') return false;
  const std::string_view After = std::string_view(Text).substr(Blank + 1);
  // A search with rfind from 0 can match only at the beginning, so this tests what the rest starts
  // with and gives the length of the tag's end.
  const size_t End = After.rfind(">", 0) == 0 ? 1 : After.rfind("/>", 0) == 0 ? 2 : 0;
  if (End == 0) return false;
  Text.erase(Blank, 1);
  Editor->SetLineText(Text);
  // The caret lands behind the tag: "<br />" with Col 4 becomes "<br/>" and the caret goes to 4 +
  // 2 = 6.
  Editor->SetCaretX(Col + int32_t(End));
  return true;
}

}  // namespace klv::aids
