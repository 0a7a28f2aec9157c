/*
 * Looks a word up in the reference tables and returns its display name, description, kind caption
 * and colour. DescribeReferenceItem handles one kind: it cleans the word, takes caption and colour
 * from KindInfo and searches the table belonging to that kind. DescribeWordInAllKinds repeats this
 * over ReferenceKindOrder and keeps the first hit. Between the two, a non-empty Name is the sign
 * that the word was found. The tables are only read here, so they have to be filled before a
 * lookup.
 */
#include "aids/RefKinds.h"

#include "appbase/uFuncs.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "refbase/uBase.h"

namespace {

// Both pointers are null for numbers that are no reference kind. IsReferenceKind has to be asked
// before an entry is read, since making a std::string from a null pointer is undefined.
struct TKindInfo {
  const char* Caption;  // UTF-8 in source
  const char* Color;
};

// Index = kind; entries 25..35 and 0 have neither caption nor colour.
const TKindInfo KindInfo[RefKindCount] = {
    {nullptr, nullptr},
    {"HTML тег", "$000000DF"},
    {"Событие", "$0000C400"},
    {"Атрибут", "$000080FF"},
    {"Значение атрибута", "$0000B3B3"},
    {"PHP функция", "$00FF8000"},
    {"PHP переменная", "$00D9D900"},
    {"PHP опция компилятора", "$000DC8AC"},
    {"PHP директива", "$00C08000"},
    {"JS объект", "$007200AE"},
    {"JS свойство", "$000099FF"},
    {"JS метод", "$00E100E1"},
    {"JS событие", "$0000D500"},
    {"VBS тип данных", "$008A008A"},
    {"VBS функция", "$00C600C6"},
    {"CSS свойство", "$000C4ED6"},
    {"CSS значение", "$0000C1C1"},
    {"Perl функция", "$00FF0080"},
    {"Perl переменная", "$00CACA00"},
    {"Perl API", "$00F510B7"},
    {"Perl ключевое слово", "$002291AC"},
    {"ASP", "$00A67000"},
    {"SSI", "$00FF8080"},
    {"Curl опция", "$000CAF97"},
    {"VRML элемент", "$007300E6"},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {"WML тег", "$00000082"},
};

constexpr char CR = '\r';
// Ends the line and leaves a blank one, which sets the syntax apart from the description.
const std::string TwoCR = "\r\r";

// The lists of an entry may be null; that counts as an empty text here and as no lines in
// HasLines.
std::string ListText(const std::unique_ptr<TStringList>& List) { return List ? List->GetTextStr() : std::string(); }
bool HasLines(const std::unique_ptr<TStringList>& List) { return List && List->GetCount() > 0; }

// Linear scans from index 0 that stop at the first match. No window messages are processed
// inside: a second lookup can never start in the middle of this one.
template <typename T, size_t N, typename Pred>
const T* FindFirst(T (&Table)[N], Pred Matches) {
  // The result points into the table itself, not to a copy, and of entries with equal names the
  // first one wins.
  for (const T& Entry : Table)
    if (Matches(Entry)) return &Entry;
  return nullptr;
}

// "--data" gives "data", and a text of dashes alone gives "", since substr accepts an offset equal
// to the length.
std::string StripLeadingDashes(const std::string& S) {
  size_t i = 0;
  while (i < S.size() && S[i] == '-') ++i;
  return S.substr(i);
}

}  // namespace

// Also the bounds check for KindInfo: negative numbers and those above 36 are refused along with
// the gap from 25 to 35. A new kind needs both its entry there and a place in this condition.
bool IsReferenceKind(int32_t Kind) { return (Kind >= 1 && Kind <= 24) || Kind == 36; }

std::string RefKindCaption(int32_t Kind) {
  if (!IsReferenceKind(Kind)) return {};
  return Cp1251(KindInfo[Kind].Caption);
}

std::string RefKindColorText(int32_t Kind) { return IsReferenceKind(Kind) ? KindInfo[Kind].Color : std::string(); }

// The digits after "$" are read as hexadecimal with red in the lowest byte: "$000080FF" is 0x80FF,
// red 255 and green 128. A number that is no reference kind gives Fallback.
TColor RefKindColor(int32_t Kind, TColor Fallback) {
  if (!IsReferenceKind(Kind)) return Fallback;
  // "$00BBGGRR" is the colour value itself.
  return TColor(std::stoul(std::string(KindInfo[Kind].Color + 1), nullptr, 16));
}

// The three texts are cleared before Word is read, so Word must not be a view of one of them.
// Color is both input and output: an unknown kind leaves the caller's value. For a known kind
// Caption and Color are set even when the word is not found, while Name and Description then stay
// empty.
void DescribeReferenceItem(std::string_view Word, std::string& Caption, std::string& Name, TColor& Color, int32_t Kind,
                           bool Show, std::string& Description, const TDescriptionMatchSink& OnMatch) {
  Caption.clear();
  Name.clear();
  Description.clear();
  const std::string W = CleanLookupWord(Word);
  if (!IsReferenceKind(Kind)) return;
  Caption = RefKindCaption(Kind);
  Color = RefKindColor(Kind, Color);
  // The tables differ in the case of their names, so each search below picks the form that fits
  // its table. Where the names are of mixed case, as for attribute values, the Perl API and VRML,
  // the entry is lowered during the comparison.
  const std::string Up = AnsiUpperCase(W);
  const std::string Low = AnsiLowerCase(W);

  switch (Kind) {
    case rkHTMLTag:
      if (auto* E = FindFirst(HTMLTagTable, [&](const THTMLTags& T) { return T.Name == Up; })) {
        // The search goes by upper case but the tag is shown in lower case: an entry "TABLE" gives
        // "<table>".
        Name = "<" + AnsiLowerCase(E->Name) + ">";
        Description = ListText(E->Description);
        if (E->Empty) Description += CR + Cp1251("Закрывающий тег не нужен!");
      }
      break;
    case rkEvent:
    // Both event kinds read the same table and differ only in caption and colour. That is why
    // rkJSEvent is kept from the sink and from the list of matches: the same entry would be
    // reported twice.
    case rkJSEvent:
      if (auto* E = FindFirst(EventTable, [&](const TEvents& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
      }
      break;
    case rkAttribute:
      if (auto* E = FindFirst(AttributeTable, [&](const TAttributes& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
        // The two additions are independent; an entry may get both, either or neither.
        if (E->NoValue) Description += TwoCR + Cp1251("Значение атрибуту задавать не нужно!");
        if (HasLines(E->Values)) Description += TwoCR + Cp1251("Возможные значения: ") + CR + ListText(E->Values);
      }
      break;
    case rkAttrValue:
      if (auto* E = FindFirst(AttrValueTable, [&](const TAttrValues& T) { return AnsiLowerCase(T.Value) == Low; })) {
        Name = E->Value;
        Description = E->Description;
      }
      break;
    case rkPHPFunction:
      if (auto* E = FindFirst(PHPFunctionTable, [&](const TPHPFunctions& T) { return T.Name == Low; })) {
        Name = E->Name + "()";
        Description = E->Syntax + TwoCR + ListText(E->Description);
      }
      break;
    case rkPHPVar:
      if (auto* E = FindFirst(PHPVarTable, [&](const TPHPVars& T) { return T.Name == Up; })) {
        Name = "$" + E->Name;
        Description = E->Syntax + TwoCR + ListText(E->Description);
      }
      break;
    case rkCompileOption:
      if (auto* E = FindFirst(CompileOptionTable, [&](const TCompileOptions& T) { return T.Name == Low; })) {
        // The dashes are added for display only and are not part of the name compared above, just
        // as with the "$" of the variables.
        Name = "--" + E->Name;
        Description = E->Option + TwoCR + ListText(E->Description);
      }
      break;
    case rkDirective:
      if (auto* E = FindFirst(DirectiveTable, [&](const TDirectives& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Syntax + TwoCR + ListText(E->Description);
      }
      break;
    case rkJSObject:
      if (auto* E = FindFirst(JSObjectTable, [&](const TJS& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
      }
      break;
    case rkJSProperty:
      if (auto* E = FindFirst(JSPropertyTable, [&](const TJSProps& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
      }
      break;
    case rkJSMethod:
      if (auto* E = FindFirst(JSMethodTable, [&](const TJSMethods& T) { return T.Name == Low; })) {
        Name = E->Name + "()";
        Description = E->Syntax + TwoCR + E->Description;
      }
      break;
    case rkVBSType:
      if (auto* E = FindFirst(VBSTypeTable, [&](const TVBSTypes& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
      }
      break;
    case rkVBSFunction:
      if (auto* E = FindFirst(VBSTable, [&](const TVBS& T) { return T.Name == Low; })) {
        Name = E->Name + "()";
        Description = E->Syntax + TwoCR + ListText(E->Description);
      }
      break;
    case rkCSSProperty:
      if (auto* E = FindFirst(CSSTable, [&](const TCSS& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
        if (HasLines(E->Values)) Description += TwoCR + Cp1251("Возможные значения: ") + CR + ListText(E->Values);
      }
      break;
    case rkCSSValue:
      if (auto* E = FindFirst(CSSValueTable, [&](const TCSSVals& T) { return T.Value == Low; })) {
        Name = E->Value;
        Description = E->Description;
      }
      break;
    case rkPerlFunction:
      if (auto* E = FindFirst(PerlFuncTable, [&](const TPerlFuncs& T) { return T.Name == Low; })) {
        Name = E->Name + "()";
        Description = E->Syntax + TwoCR + ListText(E->Description);
      }
      break;
    case rkPerlVar:
      if (auto* E = FindFirst(PerlVarTable, [&](const TPerlVars& T) { return T.Name == Up; })) {
        Name = "$" + E->Name;
        Description = ListText(E->Description);
      }
      break;
    case rkPerlAPI:
      if (auto* E = FindFirst(PerlAPITable, [&](const TPerlAPI& T) { return AnsiLowerCase(T.Name) == Low; })) {
        // This table mixes functions with other entries, so the parentheses are shown only when
        // the syntax contains a "(".
        Name = E->Name + (E->Syntax.find('(') != std::string::npos ? "()" : "");
        Description = E->Syntax + TwoCR + ListText(E->Description);
      }
      break;
    case rkPerlKeyword:
      if (auto* E = FindFirst(PerlKeywordTable, [&](const TPerlKeywords& T) { return T.Name == Up; })) {
        Name = E->Name;
        Description = ListText(E->Description);
      }
      break;
    case rkASP:
      if (auto* E = FindFirst(ASPTable, [&](const TASP& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
      }
      break;
    case rkSSI:
      if (auto* E = FindFirst(SSITable, [&](const TSSI& T) { return T.Name == Low; })) {
        Name = E->Name;
        Description = E->Description;
      }
      break;
    // The dashes are removed from the table's option for the comparison only: W "A" matches "-A",
    // and Name shows it with its dash. W has to come without leading dashes to match at all.
    case rkCurl:
      // Case kept: "-A" and "-a" are different options.
      if (auto* E = FindFirst(CurlTable, [&](const TCurl& T) { return StripLeadingDashes(T.Option) == W; })) {
        Name = E->Option;
        Description = E->Syntax + TwoCR + E->Description;
      }
      break;
    case rkVRML:
      if (auto* E = FindFirst(VRMLTable, [&](const TVRML& T) { return AnsiLowerCase(T.Name) == Low; })) {
        Name = E->Name;
        // Only entries with a method syntax get this first part; for the others Description is
        // still empty and starts with the list text.
        if (!E->MethodSyntax.empty()) Description = E->MethodSyntax + TwoCR;
        Description += ListText(E->Description);
        if (HasLines(E->Fields)) Description += CR + Cp1251("Поля: ") + CR + ListText(E->Fields);
      }
      break;
    case rkWMLTag:
      if (auto* E = FindFirst(WMLTagTable, [&](const TWMLTags& T) { return T.Name == Low; })) {
        Name = "<" + AnsiLowerCase(E->Name) + ">";
        // Unlike most entries, a WML tag keeps its syntax as a list, so it goes through ListText
        // as well.
        Description = ListText(E->Syntax) + CR + ListText(E->Description);
        if (E->Empty) Description += CR + Cp1251("Закрывающий тег не нужен!");
      }
      break;
    default: break;
  }
  // The sink runs last, when all outputs are filled, and is tested because an empty std::function
  // throws when called.
  if (Show && Kind != rkJSEvent && !Name.empty() && OnMatch) OnMatch(Name, Caption, Kind);
}

// Appends the hits to Matches, when given, without clearing it first. If no kind knows the word,
// the result is a default TReferenceDescription with an empty Name.
TReferenceDescription DescribeWordInAllKinds(std::string_view Word, std::vector<TReferenceDescription>* Matches) {
  TReferenceDescription First;
  for (int32_t Kind : ReferenceKindOrder) {
    // A fresh D for each kind keeps the colour and texts of one lookup out of the next.
    TReferenceDescription D;
    D.Kind = Kind;
    DescribeReferenceItem(Word, D.Caption, D.Name, D.Color, Kind, false, D.Description);
    if (D.Name.empty()) continue;
    if (Matches && Kind != rkJSEvent) Matches->push_back(D);
    // A Kind of 0 in First means that nothing has been found yet, as 0 is no reference kind. A
    // JavaScript event can become First although it is left out of Matches.
    if (First.Kind == 0) First = D;
  }
  return First;
}
