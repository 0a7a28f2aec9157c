// Character types, case and collation for the program's texts (Windows-1251 8-bit text
// and UTF-16), and the few locale facts the program asks for.
//
// Everything is derived from one classification of UTF-16 units (WideCharType1/3,
// WideUpper/WideLower) so that the 8-bit and the wide forms always agree: an 8-bit
// character is classified as the character its code page byte stands for.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace klv::platform {
namespace {

// Both ends of the range are included, so In(C, 'A', 'Z') accepts 'A' and 'Z' themselves.
bool In(char16_t C, unsigned Lo, unsigned Hi) { return C >= Lo && C <= Hi; }
bool Even(char16_t C) { return (C & 1) == 0; }

// Upper -> lower for the blocks we cover; C itself when it has no lower case.
char16_t ToLowerRaw(char16_t C) {
  // ASCII is settled on these first two lines, so the tests below see only units from 0x80 up.
  if (In(C, 'A', 'Z')) return C + 0x20;
  if (C < 0x80) return C;
  // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals and has no case.
  if (In(C, 0xC0, 0xDE) && C != 0xD7) return C + 0x20;
  // In these blocks capital and small letters alternate with the capital on the even code, so
  // 0x100 becomes 0x101. An odd unit is already lower case and falls through to the final return.
  if ((In(C, 0x100, 0x12F) || In(C, 0x132, 0x137) || In(C, 0x14A, 0x177)) && Even(C)) return C + 1;
  // Here the pairs are shifted by one and the capital is odd: 0x139 becomes 0x13A. Merging these
  // ranges with the line above would map small letters to the next capital.
  if ((In(C, 0x139, 0x148) || In(C, 0x179, 0x17E)) && !Even(C)) return C + 1;
  if (C == 0x130) return u'i';
  if (C == 0x178) return 0xFF;
  // 0x3A2 is a hole in the Greek capitals. Its place among the small letters, 0x3C2, is the final
  // sigma, which ToUpperRaw handles separately.
  if (In(C, 0x391, 0x3A9) && C != 0x3A2) return C + 0x20;
  // The first sixteen Cyrillic capitals lie 0x50 below their small letters, not 0x20 as the basic
  // alphabet does: 0x401 (Ё) becomes 0x451 (ё).
  if (In(C, 0x400, 0x40F)) return C + 0x50;
  if (In(C, 0x410, 0x42F)) return C + 0x20;
  if ((In(C, 0x460, 0x481) || In(C, 0x48A, 0x4BF) || In(C, 0x4D0, 0x4FF)) && Even(C)) return C + 1;
  // 0x4C0 pairs with 0x4CF, at the far end of its run. That shifts the pairs between them, so the
  // next line tests for odd capitals where the neighbouring blocks have even ones.
  if (C == 0x4C0) return 0x4CF;
  if (In(C, 0x4C1, 0x4CE) && !Even(C)) return C + 1;
  if (In(C, 0xFF21, 0xFF3A)) return C + 0x20;
  return C;
}

// Mirrors ToLowerRaw range by range, so a change to one usually needs the same change in the
// other. WideCharType1 calls a unit upper case when ToLowerRaw changes it and lower case when this
// function does, so both the case and the type results follow these tables.
char16_t ToUpperRaw(char16_t C) {
  if (In(C, 'a', 'z')) return C - 0x20;
  if (C < 0x80) return C;
  if (In(C, 0xE0, 0xFE) && C != 0xF7) return C - 0x20;
  if (C == 0xFF) return 0x178;
  // The micro sign rises to Greek capital Mu, whose lower case is 0x3BC and not 0xB5, so this
  // mapping has no way back.
  if (C == 0xB5) return 0x39C;
  if ((In(C, 0x101, 0x12F) || In(C, 0x133, 0x137) || In(C, 0x14B, 0x177)) && !Even(C)) return C - 1;
  if ((In(C, 0x13A, 0x148) || In(C, 0x17A, 0x17E)) && Even(C)) return C - 1;
  if (In(C, 0x3B1, 0x3C9) && C != 0x3C2) return C - 0x20;
  // The final sigma shares its capital with the ordinary sigma 0x3C3. Subtracting 0x20 would land
  // on the unassigned 0x3A2, which is why the line above leaves it out.
  if (C == 0x3C2) return 0x3A3;
  if (In(C, 0x430, 0x44F)) return C - 0x20;
  if (In(C, 0x450, 0x45F)) return C - 0x50;
  if ((In(C, 0x461, 0x481) || In(C, 0x48B, 0x4BF) || In(C, 0x4D1, 0x4FF)) && !Even(C)) return C - 1;
  if (C == 0x4CF) return 0x4C0;
  if (In(C, 0x4C2, 0x4CE) && Even(C)) return C - 1;
  if (In(C, 0xFF41, 0xFF5A)) return C - 0x20;
  return C;
}

// The ranges overlap cased letters on purpose of simplicity being harmless: WideCharType1 asks
// here only after both case mappings have left the unit unchanged. A letter in these blocks that
// the mappings do not cover therefore counts as alphabetic without being upper or lower.
bool IsLetterNoCase(char16_t C) {
  return C == 0xAA || C == 0xBA || C == 0xDF || C == 0x138 || C == 0x149 || C == 0x17F || C == 0x131 ||
         In(C, 0x180, 0x24F) || In(C, 0x250, 0x2AF) || In(C, 0x386, 0x3CE) || In(C, 0x3D0, 0x3FF) ||
         In(C, 0x48A, 0x52F) || In(C, 0x531, 0x556) || In(C, 0x561, 0x587) || In(C, 0x5D0, 0x5EA) ||
         In(C, 0x620, 0x64A) || In(C, 0x1E00, 0x1EFF) || In(C, 0x3041, 0x3096) || In(C, 0x30A1, 0x30FA) ||
         In(C, 0x3400, 0x4DBF) || In(C, 0x4E00, 0x9FFF) || In(C, 0xAC00, 0xD7A3) || In(C, 0xF900, 0xFAFF) ||
         In(C, 0xFF66, 0xFF9D);
}

// Marks that attach to the preceding letter. WideCharType3 reports them as nonspacing, and
// CompareWide folds them into the weight of the letter before them.
bool IsCombining(char16_t C) {
  return In(C, 0x300, 0x36F) || In(C, 0x483, 0x489) || In(C, 0x591, 0x5BD) || In(C, 0x64B, 0x65F) ||
         In(C, 0x20D0, 0x20FF) || In(C, 0xFE20, 0xFE2F);
}

// Spacing accents: ^ ` ¨ ¯ ´ ¸ and the modifier letters that are accents.
bool IsSpacingAccent(char16_t C) {
  return C == '^' || C == '`' || C == 0xA8 || C == 0xAF || C == 0xB4 || C == 0xB8 || In(C, 0x2C2, 0x2C5) ||
         In(C, 0x2D2, 0x2DF) || C == 0x2C6 || C == 0x2C7 || In(C, 0x2C8, 0x2CF);
}

bool IsPunctOrSymbol(char16_t C) {
  // In ASCII this is whatever remains of the printable characters once space, digits and letters
  // are taken out, so '_' and '$' count as punctuation.
  if (C < 0x80) return (C > 0x20 && C < 0x7F) && !In(C, '0', '9') && !In(C, 'A', 'Z') && !In(C, 'a', 'z');
  // 0xAA, 0xBA and 0xB5 are left out because WideCharType1 reports them as lower-case letters. The
  // superscript digits 0xB2, 0xB3 and 0xB9 stay in and so carry both the punctuation and the digit
  // bit.
  return (In(C, 0xA1, 0xBF) && C != 0xAA && C != 0xBA && C != 0xB5) || C == 0xD7 || C == 0xF7 || In(C, 0x2C2, 0x2DF) ||
         C == 0x37E || C == 0x387 || C == 0x482 || In(C, 0x55A, 0x55F) || C == 0x589 || C == 0x5BE || C == 0x5C0 ||
         C == 0x5C3 || C == 0x60C || C == 0x61B || C == 0x61F || In(C, 0x2010, 0x2027) || In(C, 0x2030, 0x205E) ||
         In(C, 0x2070, 0x209F) || In(C, 0x20A0, 0x20CF) || In(C, 0x2100, 0x214F) || In(C, 0x2150, 0x218F) ||
         In(C, 0x2190, 0x23FF) || In(C, 0x2400, 0x24FF) || In(C, 0x2500, 0x27BF) || In(C, 0x27C0, 0x2BFF) ||
         In(C, 0x3001, 0x303F) || In(C, 0xFE30, 0xFE4F) || In(C, 0xFE50, 0xFE6B) || In(C, 0xFF01, 0xFF20) ||
         In(C, 0xFF3B, 0xFF40) || In(C, 0xFF5B, 0xFF65) || In(C, 0xFFE0, 0xFFEE);
}

}  // namespace

char16_t WideUpper(char16_t C) { return ToUpperRaw(C); }
char16_t WideLower(char16_t C) { return ToLowerRaw(C); }

// Builds the CT_CTYPE1 bits by adding independent properties, so one unit can hold several. 'A'
// ends up as defined, hex digit, alphabetic and upper; a tab as defined, control, space and blank.
uint16_t WideCharType1(char16_t C) {
  // Half of a surrogate pair is no character by itself, so it gets no bits, not even C1_DEFINED.
  if (In(C, 0xD800, 0xDFFF)) return 0;
  uint16_t T = C1_DEFINED;
  if (C < 0x20 || In(C, 0x7F, 0x9F)) T |= C1_CNTRL;
  if (In(C, 0x09, 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || In(C, 0x2000, 0x200A) || C == 0x2028 || C == 0x2029 ||
      C == 0x202F || C == 0x205F || C == 0x3000)
    T |= C1_SPACE;
  // Blanks are the spaces that stay on the line. Line breaks such as 0x0A, 0x85 and 0x2028 are
  // spaces above but are missing here.
  if (C == 0x09 || C == 0x20 || C == 0xA0 || In(C, 0x2000, 0x200A) || C == 0x202F || C == 0x205F || C == 0x3000)
    T |= C1_BLANK;
  // Zero-width and directional formatting characters count as controls. WeightOf relies on this to
  // put them in the control group.
  if (In(C, 0x200B, 0x200F) || In(C, 0x202A, 0x202E) || In(C, 0x2060, 0x206F) || C == 0xFEFF) T |= C1_CNTRL;
  if (In(C, '0', '9') || In(C, 0xFF10, 0xFF19)) T |= C1_DIGIT | C1_XDIGIT;
  // Superscript two, three and one are digits but not hex digits, so they get C1_DIGIT alone.
  if (C == 0xB2 || C == 0xB3 || C == 0xB9) T |= C1_DIGIT;
  if (In(C, 'a', 'f') || In(C, 'A', 'F') || In(C, 0xFF21, 0xFF26) || In(C, 0xFF41, 0xFF46)) T |= C1_XDIGIT;
  if (IsPunctOrSymbol(C)) T |= C1_PUNCT;
  // A unit is upper case when it has a different lower case. The order of this chain matters, as
  // IsLetterNoCase also accepts many cased letters.
  if (ToLowerRaw(C) != C) {
    // The units named one by one in the next test are lower-case letters for which ToUpperRaw has
    // no counterpart, such as ß (0xDF); the mapping test alone would miss them.
    T |= C1_ALPHA | C1_UPPER;
  } else if (ToUpperRaw(C) != C || C == 0xDF || C == 0xAA || C == 0xBA || C == 0x138 || C == 0x149 || C == 0x17F ||
             C == 0x131 || C == 0x3C2) {
    T |= C1_ALPHA | C1_LOWER;
  } else if (IsLetterNoCase(C)) {
    T |= C1_ALPHA;
  }
  return T;
}

// Builds the CT_CTYPE3 bits, taking the letter and symbol bits from WideCharType1 so that the two
// classifications cannot disagree. '-' is punctuation there, so here it becomes symbol, lexical
// and half width.
uint16_t WideCharType3(char16_t C) {
  // Surrogates are answered first and alone: WideCharType1 returns 0 for them, so nothing could be
  // derived below.
  if (In(C, 0xD800, 0xDBFF)) return C3_HIGHSURROGATE;
  if (In(C, 0xDC00, 0xDFFF)) return C3_LOWSURROGATE;
  const uint16_t T1 = WideCharType1(C);
  uint16_t T = 0;
  if (T1 & C1_ALPHA) T |= C3_ALPHA;
  if (T1 & C1_PUNCT) T |= C3_SYMBOL;
  if (IsCombining(C)) T |= C3_NONSPACING | C3_DIACRITIC;
  if (IsSpacingAccent(C)) T |= C3_DIACRITIC | C3_SYMBOL;
  if (C == '-' || C == '=' || C == 0xAA || C == 0xBA || C == 0x2010 || C == 0x2011) T |= C3_LEXICAL;
  // The Arabic tatweel also lies in a range of IsLetterNoCase, so it keeps C3_ALPHA beside these
  // two bits.
  if (C == 0x640) T |= C3_KASHIDA | C3_LEXICAL;
  if (In(C, 0x20, 0x7E) || In(C, 0xFF61, 0xFFDC) || In(C, 0xFFE8, 0xFFEE)) T |= C3_HALFWIDTH;
  if (In(C, 0xFF01, 0xFF60) || In(C, 0xFFE0, 0xFFE6) || In(C, 0x3000, 0x30FF) || In(C, 0x3400, 0x4DBF) ||
      In(C, 0x4E00, 0x9FFF) || In(C, 0xAC00, 0xD7A3) || In(C, 0xF900, 0xFAFF))
    T |= C3_FULLWIDTH;
  if (In(C, 0x3041, 0x309F)) T |= C3_HIRAGANA;
  if (In(C, 0x30A0, 0x30FF) || In(C, 0xFF66, 0xFF9F)) T |= C3_KATAKANA;
  if (In(C, 0x3400, 0x4DBF) || In(C, 0x4E00, 0x9FFF) || In(C, 0xF900, 0xFAFF)) T |= C3_IDEOGRAPH;
  return T;
}

namespace {

// Answers for all 256 bytes, computed once from the UTF-16 functions. Case pairs are found by
// searching the code page, since their distance is not constant: 0xE0 (а) rises to 0xC0, but 0xB8
// (ё) rises to 0xA8.
struct Cp1251CaseTables {
  std::array<unsigned char, 256> Upper, Lower;
  std::array<uint16_t, 256> Type1, Type3;
  Cp1251CaseTables() {
    const char16_t* T = CodePageTable(kCodePage1251);
    for (unsigned I = 0; I < 256; ++I) {
      const char16_t W = T[I];
      // Each byte starts as its own counterpart, so a letter whose other case is absent from the
      // page stays as it is. The micro sign is one: its capital, U+039C, has no byte in
      // Windows-1251.
      Upper[I] = Lower[I] = static_cast<unsigned char>(I);
      const char16_t U = ToUpperRaw(W), L = ToLowerRaw(W);
      // Looks for the byte whose character is the wanted counterpart. This costs 256 × 256 steps,
      // paid once when the tables are built.
      for (unsigned J = 0; J < 256; ++J) {
        if (U != W && T[J] == U) Upper[I] = static_cast<unsigned char>(J);
        if (L != W && T[J] == L) Lower[I] = static_cast<unsigned char>(J);
      }
      Type1[I] = WideCharType1(W);
      Type3[I] = WideCharType3(W);
    }
  }
};

// Built on the first call. The language guarantees that a local static is initialized once even
// when several threads arrive together, and the tables are only read afterwards, so no lock is
// needed.
const Cp1251CaseTables& Tables1251() {
  static const auto* Tables = new Cp1251CaseTables();  // never destroyed, like the code pages
  return *Tables;
}

}  // namespace

// These five lookups take an unsigned char, so the index cannot leave the 256 entries. Callers
// holding a plain char must cast it first.
unsigned char Cp1251Upper(unsigned char C) { return Tables1251().Upper[C]; }
unsigned char Cp1251Lower(unsigned char C) { return Tables1251().Lower[C]; }
bool Cp1251IsAlpha(unsigned char C) { return (Tables1251().Type1[C] & C1_ALPHA) != 0; }
bool Cp1251IsUpper(unsigned char C) { return (Tables1251().Type1[C] & C1_UPPER) != 0; }
bool Cp1251IsLower(unsigned char C) { return (Tables1251().Type1[C] & C1_LOWER) != 0; }

// Compares by upper-case byte, not by collation weight, so "Да" equals "ДА" but е and ё stay
// different. A case pair takes one byte on each side, which is why differing sizes settle the
// answer at once.
bool Cp1251SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  const auto& T = Tables1251();
  for (size_t I = 0; I < A.size(); ++I)
    if (T.Upper[static_cast<unsigned char>(A[I])] != T.Upper[static_cast<unsigned char>(B[I])]) return false;
  return true;
}

std::string Cp1251UpperCase(std::string_view S) {
  std::string Out(S);
  const auto& Upper = Tables1251().Upper;
  // The cast to unsigned char is essential: where char is signed, а (0xE0) would otherwise index
  // the table at -32.
  for (char& C : Out) C = static_cast<char>(Upper[static_cast<unsigned char>(C)]);
  return Out;
}

std::string Cp1251LowerCase(std::string_view S) {
  std::string Out(S);
  const auto& Lower = Tables1251().Lower;
  for (char& C : Out) C = static_cast<char>(Lower[static_cast<unsigned char>(C)]);
  return Out;
}

}  // namespace klv::platform

using namespace klv::platform;

// ---------------------------------------------------------------------------
// Locales

namespace {

// Every locale is reduced to one of two sets of facts. Unknown makes SetThreadLocale and the date
// functions fail, while the other users of KindOf treat it like Russian.
enum class LocaleKind { Russian, English, Unknown };

// Each thread has its own value, starting as Russian. SetThreadLocale stores neither 0 nor a
// locale of unknown kind, so KindOf can resolve locale 0 through it.
thread_local LCID ThreadLocale = LOCALE_RUSSIAN;

// Sorts a locale by its primary language, ignoring sublanguage and sort order: 0x0422 has primary
// language 0x22 and uses the Russian facts, as 0x0419 does.
LocaleKind KindOf(LCID Locale) {
  // Locale 0 stands for the calling thread's locale, so its answer can differ between threads.
  if (Locale == 0 && ThreadLocale != 0) Locale = ThreadLocale;
  // The two default constants have no primary language of their own and would end as Unknown in
  // the switch, so they must be caught before it.
  if (Locale == 0 || Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT) return LocaleKind::Russian;
  switch (PRIMARYLANGID(static_cast<WORD>(Locale & 0xFFFF))) {
    case 0x19:  // Russian
    case 0x22:  // Ukrainian
    case 0x23:  // Belarusian
    case 0x02:  // Bulgarian
    case 0x1A:  // Serbian
      return LocaleKind::Russian;
    case 0x09:  // English
    case 0x7F:  // invariant
    case 0x07:  // German
    case 0x0C:  // French
    case 0x10:  // Italian
    case 0x0A:  // Spanish
      return LocaleKind::English;
    default: return LocaleKind::Unknown;
  }
}

// An unknown locale gets 1251, so string classification and comparison go on with it and do not
// fail.
unsigned CodePageOfLocale(LCID Locale) { return KindOf(Locale) == LocaleKind::English ? kCodePage1252 : kCodePage1251; }

// The locale facts as UTF-16; false for an unknown type.
bool LocaleFact(LCID Locale, LCTYPE Type, std::u16string& Out) {
  // Only English is told apart here; an unknown locale would receive the Russian facts. Callers
  // that must refuse unknown locales have to check KindOf themselves, as the date functions do.
  const bool En = KindOf(Locale) == LocaleKind::English;
  // The top four bits of the type carry option flags, not part of the fact's number, and are
  // removed so that a flagged request finds the same case.
  switch (Type & 0x0FFFFFFF) {
    case LOCALE_ILANGUAGE: Out = En ? u"0409" : u"0419"; return true;
    case LOCALE_SENGLANGUAGE: Out = En ? u"English" : u"Russian"; return true;
    case LOCALE_SLIST: Out = En ? u"," : u";"; return true;
    case LOCALE_SDECIMAL: Out = En ? u"." : u","; return true;
    case LOCALE_STHOUSAND: Out = En ? u"," : u"\u00A0"; return true;
    case LOCALE_IDEFAULTCODEPAGE: Out = En ? u"437" : u"866"; return true;
    case LOCALE_IDEFAULTANSICODEPAGE: Out = En ? u"1252" : u"1251"; return true;
    case LOCALE_IFIRSTDAYOFWEEK: Out = En ? u"6" : u"0"; return true;
    case LOCALE_SCURRENCY: Out = En ? u"$" : u"\u0440."; return true;
    case LOCALE_ICURRDIGITS: Out = u"2"; return true;
    case LOCALE_ICURRENCY: Out = En ? u"0" : u"3"; return true;
    case LOCALE_INEGCURR: Out = En ? u"0" : u"8"; return true;
    case LOCALE_SDATE: Out = En ? u"/" : u"."; return true;
    case LOCALE_STIME: Out = u":"; return true;
    case LOCALE_SSHORTDATE: Out = En ? u"M/d/yyyy" : u"dd.MM.yyyy"; return true;
    // The quotes belong to the date picture: FormatDatePicture copies what they enclose literally
    // and drops the quotes themselves.
    case LOCALE_SLONGDATE: Out = En ? u"dddd, MMMM dd, yyyy" : u"d MMMM yyyy '\u0433.'"; return true;
    case LOCALE_STIMEFORMAT: Out = En ? u"h:mm:ss tt" : u"H:mm:ss"; return true;
    // The Russian texts are empty but still a success: the caller gets an empty string and a count
    // of 1, not an error.
    case LOCALE_S1159: Out = En ? u"AM" : u""; return true;
    case LOCALE_S2359: Out = En ? u"PM" : u""; return true;
    default: break;
  }
  static constexpr const char16_t* kRuMonths[12] = {u"\u042F\u043D\u0432\u0430\u0440\u044C",
                                                    u"\u0424\u0435\u0432\u0440\u0430\u043B\u044C",
                                                    u"\u041C\u0430\u0440\u0442",
                                                    u"\u0410\u043F\u0440\u0435\u043B\u044C",
                                                    u"\u041C\u0430\u0439",
                                                    u"\u0418\u044E\u043D\u044C",
                                                    u"\u0418\u044E\u043B\u044C",
                                                    u"\u0410\u0432\u0433\u0443\u0441\u0442",
                                                    u"\u0421\u0435\u043D\u0442\u044F\u0431\u0440\u044C",
                                                    u"\u041E\u043A\u0442\u044F\u0431\u0440\u044C",
                                                    u"\u041D\u043E\u044F\u0431\u0440\u044C",
                                                    u"\u0414\u0435\u043A\u0430\u0431\u0440\u044C"};
  static constexpr const char16_t* kRuShortMonths[12] = {
      u"\u044F\u043D\u0432", u"\u0444\u0435\u0432", u"\u043C\u0430\u0440", u"\u0430\u043F\u0440",
      u"\u043C\u0430\u0439", u"\u0438\u044E\u043D", u"\u0438\u044E\u043B", u"\u0430\u0432\u0433",
      u"\u0441\u0435\u043D", u"\u043E\u043A\u0442", u"\u043D\u043E\u044F", u"\u0434\u0435\u043A"};
  // Monday first.
  static constexpr const char16_t* kRuDays[7] = {u"\u043F\u043E\u043D\u0435\u0434\u0435\u043B\u044C\u043D\u0438\u043A",
                                                 u"\u0432\u0442\u043E\u0440\u043D\u0438\u043A",
                                                 u"\u0441\u0440\u0435\u0434\u0430",
                                                 u"\u0447\u0435\u0442\u0432\u0435\u0440\u0433",
                                                 u"\u043F\u044F\u0442\u043D\u0438\u0446\u0430",
                                                 u"\u0441\u0443\u0431\u0431\u043E\u0442\u0430",
                                                 u"\u0432\u043E\u0441\u043A\u0440\u0435\u0441\u0435\u043D\u044C\u0435"};
  static constexpr const char16_t* kRuShortDays[7] = {u"\u041F\u043D", u"\u0412\u0442", u"\u0421\u0440",
                                                      u"\u0427\u0442", u"\u041F\u0442", u"\u0421\u0431",
                                                      u"\u0412\u0441"};
  static constexpr const char16_t* kEnMonths[12] = {u"January",   u"February", u"March",    u"April",
                                                    u"May",       u"June",     u"July",     u"August",
                                                    u"September", u"October",  u"November", u"December"};
  static constexpr const char16_t* kEnDays[7] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                 u"Friday", u"Saturday", u"Sunday"};
  // Day and month names are not single cases but runs of consecutive types, so the distance from
  // the first type is the array index. Each range test keeps that index inside its array.
  const LCTYPE T = Type & 0x0FFFFFFF;
  if (T >= LOCALE_SDAYNAME1 && T < LOCALE_SDAYNAME1 + 7) {
    Out = En ? kEnDays[T - LOCALE_SDAYNAME1] : kRuDays[T - LOCALE_SDAYNAME1];
    return true;
  }
  if (T >= LOCALE_SABBREVDAYNAME1 && T < LOCALE_SABBREVDAYNAME1 + 7) {
    // English abbreviations are the first three letters of the full name ("Wednesday" gives
    // "Wed"). The Russian ones have their own tables, as the short days have two letters and a
    // different first-letter case.
    Out = En ? std::u16string(kEnDays[T - LOCALE_SABBREVDAYNAME1]).substr(0, 3)
             : kRuShortDays[T - LOCALE_SABBREVDAYNAME1];
    return true;
  }
  if (T >= LOCALE_SMONTHNAME1 && T < LOCALE_SMONTHNAME1 + 12) {
    Out = En ? kEnMonths[T - LOCALE_SMONTHNAME1] : kRuMonths[T - LOCALE_SMONTHNAME1];
    return true;
  }
  if (T >= LOCALE_SABBREVMONTHNAME1 && T < LOCALE_SABBREVMONTHNAME1 + 12) {
    Out = En ? std::u16string(kEnMonths[T - LOCALE_SABBREVMONTHNAME1]).substr(0, 3)
             : kRuShortMonths[T - LOCALE_SABBREVMONTHNAME1];
    return true;
  }
  return false;
}

// Gives the results of the locale and date functions their common buffer protocol. The returned
// count is in characters of type Ch and includes the terminator: "1251" needs 5, so a buffer of 4
// fails with ERROR_INSUFFICIENT_BUFFER and is left untouched.
template <typename Ch>
int DeliverText(const std::basic_string<Ch>& Text, Ch* Data, int DataLength) {
  const int Needed = static_cast<int>(Text.size()) + 1;
  // A length of zero asks only for the size. It is tested before the pointer, so Data may be null
  // in such a call.
  if (DataLength == 0) return Needed;
  if (DataLength < 0 || !Data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (Needed > DataLength) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(Data, Text.data(), Text.size() * sizeof(Ch));
  Data[Text.size()] = 0;
  return Needed;
}

}  // namespace

LCID GetUserDefaultLCID() { return LOCALE_RUSSIAN; }
LCID GetSystemDefaultLCID() { return LOCALE_RUSSIAN; }
LCID GetThreadLocale() { return ThreadLocale; }
// Changes only the calling thread. 0 is accepted and resets it to Russian, because KindOf resolves
// 0 through the current value, which is of a known kind. A refused locale leaves the old one in
// place.
BOOL SetThreadLocale(LCID Locale) {
  if (KindOf(Locale) == LocaleKind::Unknown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadLocale = Locale == 0 ? LOCALE_RUSSIAN : Locale;
  return TRUE;
}
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(LOCALE_RUSSIAN); }
LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(LOCALE_RUSSIAN); }

int GetLocaleInfoW(LCID Locale, LCTYPE Type, LPWSTR Data, int DataLength) {
  std::u16string Fact;
  if (!LocaleFact(Locale, Type, Fact)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return DeliverText(Fact, Data, DataLength);
}

// The size counts bytes in the locale's own code page, 1252 for English and 1251 otherwise. If the
// conversion yields no value, "?" is delivered in its place.
int GetLocaleInfo(LCID Locale, LCTYPE Type, LPSTR Data, int DataLength) {
  std::u16string Fact;
  if (!LocaleFact(Locale, Type, Fact)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::string Bytes = FromUtf16(CodePageOfLocale(Locale), Fact).value_or("?");
  return DeliverText(Bytes, Data, DataLength);
}

// ---------------------------------------------------------------------------
// Dates in the locale's words

namespace {

// For building dates: an unknown fact becomes an empty string, so it adds nothing to the text.
std::u16string LocaleFactOr(LCID Locale, LCTYPE Type) {
  std::u16string Out;
  return LocaleFact(Locale, Type, Out) ? Out : std::u16string();
}

// Width is a minimum and never cuts digits: Digits(5, 2) gives "05" and Digits(12, 1) gives "12".
// The loop runs its body before testing, so 0 gives "0" and not an empty text.
std::u16string Digits(unsigned Value, size_t Width) {
  std::u16string Out;
  do {
    Out.insert(Out.begin(), static_cast<char16_t>(u'0' + Value % 10));
    Value /= 10;
  } while (Value != 0);
  while (Out.size() < Width) Out.insert(Out.begin(), u'0');
  return Out;
}

// The picture applied to a valid date; false for a date that is not one.
bool FormatDatePicture(LCID Locale, const SYSTEMTIME& T, std::u16string_view Picture, std::u16string& Out) {
  // The month must be checked before anything else, since wMonth - 1 indexes kOffsets below. A
  // refused date leaves Out unchanged.
  if (T.wMonth < 1 || T.wMonth > 12 || T.wDay < 1 || T.wDay > 31 || T.wYear > 9999) return false;
  // Day of the week from the date itself (the field may be stale), Monday = 0.
  const int Y = T.wMonth < 3 ? T.wYear - 1 : T.wYear;
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // For 15 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 15 = 2532, and 2532 % 7 = 5, Friday
  // when Sunday is 0. The next line turns this into 4, the index of Friday in the Monday-first day
  // names.
  const int Sunday0 = (Y + Y / 4 - Y / 100 + Y / 400 + kOffsets[T.wMonth - 1] + T.wDay) % 7;
  const unsigned Monday0 = static_cast<unsigned>((Sunday0 + 6) % 7);
  for (size_t I = 0; I < Picture.size();) {
    const char16_t C = Picture[I];
    // The length of a run of equal characters chooses the form of a field: "dd.MM.yyyy" is read as
    // runs of 2, 1, 2, 1 and 4 and gives "05.03.2024" for 5 March 2024.
    size_t N = 1;
    while (I + N < Picture.size() && Picture[I + N] == C) ++N;
    // Quoted text starts after a single quote, whatever the run length N says, and is copied as it
    // is. Inside it two quotes in a row stand for one, and a missing closing quote makes the
    // literal reach the end of the picture.
    if (C == u'\'') {
      size_t E = I + 1;
      while (E < Picture.size()) {
        if (Picture[E] == u'\'' && E + 1 < Picture.size() && Picture[E + 1] == u'\'') {
          Out += u'\'';
          E += 2;
          continue;
        }
        if (Picture[E] == u'\'') break;
        Out += Picture[E++];
      }
      I = E + 1;
      continue;
    }
    if (C == u'd') {
      // One or two letters give the number, padded to the run length; three give the short name
      // and four or more the full one. The month below follows the same rule.
      if (N <= 2)
        Out += Digits(T.wDay, N);
      else
        Out += LocaleFactOr(Locale, (N == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + Monday0);
    } else if (C == u'M') {
      if (N <= 2)
        Out += Digits(T.wMonth, N);
      else
        Out += LocaleFactOr(Locale, (N == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + T.wMonth - 1u);
    } else if (C == u'y') {
      // One or two letters keep the last two digits of the year, so 2005 gives "5" for "y" and
      // "05" for "yy". Three or more give the year with at least four digits.
      if (N <= 2)
        Out += Digits(T.wYear % 100, N);
      else
        Out += Digits(T.wYear, 4);
    } else {
      // Separators and letters without a meaning here are copied as often as they occur.
      Out.append(N, C);
    }
    I += N;
  }
  return true;
}

bool DateText(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, const std::u16string* Picture, std::u16string& Out) {
  // An explicit picture and a request for a standard one contradict each other, so the call is
  // refused.
  if (Picture && (Flags & (DATE_SHORTDATE | DATE_LONGDATE))) return false;
  // Declared outside the branch because Time may point to it until the picture has been applied.
  SYSTEMTIME Now{};
  if (!Time) {
    GetLocalTime(&Now);
    Time = &Now;
  }
  const std::u16string Default = LocaleFactOr(Locale, (Flags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE);
  return FormatDatePicture(Locale, *Time, Picture ? *Picture : Default, Out);
}

}  // namespace

// An unknown locale is refused here, before LocaleFact could answer for it in Russian. A null
// Format selects the locale's standard picture, while an empty one is a picture that yields an
// empty date and the count 1.
int GetDateFormatW(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, LPCWSTR Format, LPWSTR Date, int DateLength) {
  std::u16string Picture, Out;
  if (Format) Picture = reinterpret_cast<const char16_t*>(Format);
  if (KindOf(Locale) == LocaleKind::Unknown || !DateText(Locale, Flags, Time, Format ? &Picture : nullptr, Out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return DeliverText(Out, reinterpret_cast<char16_t*>(Date), DateLength);
}

int GetDateFormat(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, LPCSTR Format, LPSTR Date, int DateLength) {
  std::u16string Picture, Out;
  // The picture is decoded and the result encoded with the same code page, so literal Cyrillic
  // text in a Russian picture comes back as the same bytes.
  if (Format) Picture = ToUtf16(CodePageOfLocale(Locale), Format).value_or(u"");
  if (KindOf(Locale) == LocaleKind::Unknown || !DateText(Locale, Flags, Time, Format ? &Picture : nullptr, Out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return DeliverText(FromUtf16(CodePageOfLocale(Locale), Out).value_or("?"), Date, DateLength);
}

// ---------------------------------------------------------------------------
// Character types

namespace {

// Writes one WORD per UTF-16 unit, so CharType must have room for Text.size() entries. The type is
// checked first, and an unsupported one leaves the array untouched.
BOOL ClassifyWide(DWORD InfoType, std::u16string_view Text, WORD* CharType) {
  if (InfoType != CT_CTYPE1 && InfoType != CT_CTYPE3) {
    SetLastError(ERROR_INVALID_FLAGS);
    return FALSE;
  }
  for (size_t I = 0; I < Text.size(); ++I)
    CharType[I] = InfoType == CT_CTYPE1 ? WideCharType1(Text[I]) : WideCharType3(Text[I]);
  return TRUE;
}

}  // namespace

BOOL GetStringTypeEx(LCID Locale, DWORD InfoType, LPCSTR Src, int Count, WORD* CharType) {
  if (!Src || !CharType || Count == 0 || Count < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With -1 the terminator is classified too: "Да" fills three entries, and the caller's array
  // must allow for the extra one. A count of 0 was refused above.
  const size_t Len = Count == -1 ? std::strlen(Src) + 1 : static_cast<size_t>(Count);
  // 1251 and 1252 are single-byte code pages, so the results line up with the source bytes index
  // by index.
  const auto Wide = ToUtf16(CodePageOfLocale(Locale), std::string_view(Src, Len));
  return ClassifyWide(InfoType, *Wide, CharType);
}

BOOL GetStringTypeA(LCID Locale, DWORD InfoType, LPCSTR Src, int Count, WORD* CharType) {
  return GetStringTypeEx(Locale, InfoType, Src, Count, CharType);
}

BOOL GetStringTypeW(DWORD InfoType, LPCWSTR Src, int Count, WORD* CharType) {
  if (!Src || !CharType || Count == 0 || Count < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For -1 this cast gives a huge value, which the next line replaces before it is used.
  size_t Len = static_cast<size_t>(Count);
  if (Count == -1) Len = std::char_traits<char16_t>::length(Src) + 1;
  return ClassifyWide(InfoType, std::u16string_view(Src, Len), CharType);
}

// The locale matters only for decoding 8-bit text; the class of a UTF-16 unit does not depend on
// it.
BOOL GetStringTypeExW(LCID, DWORD InfoType, LPCWSTR Src, int Count, WORD* CharType) {
  return GetStringTypeW(InfoType, Src, Count, CharType);
}

// ---------------------------------------------------------------------------
// Case

namespace {

// By Win32 convention an argument whose bits above the low 16 are zero is a character and not an
// address, and it must not be dereferenced. Null falls under this too: CharUpper then converts
// character 0 and returns null.
bool IsSingleChar(const void* P) { return (reinterpret_cast<uintptr_t>(P) >> 16) == 0; }

}  // namespace

// Converts in place exactly Length bytes and does not stop at a zero byte. The mapping is that of
// Windows-1251 whatever the thread's locale is.
DWORD CharUpperBuff(LPSTR Text, DWORD Length) {
  if (!Text) return 0;
  const auto& Upper = klv::platform::Tables1251().Upper;
  for (DWORD I = 0; I < Length; ++I) Text[I] = static_cast<char>(Upper[static_cast<unsigned char>(Text[I])]);
  return Length;
}

DWORD CharLowerBuff(LPSTR Text, DWORD Length) {
  if (!Text) return 0;
  const auto& Lower = klv::platform::Tables1251().Lower;
  for (DWORD I = 0; I < Length; ++I) Text[I] = static_cast<char>(Lower[static_cast<unsigned char>(Text[I])]);
  return Length;
}

DWORD CharUpperBuffA(LPSTR Text, DWORD Length) { return CharUpperBuff(Text, Length); }
DWORD CharLowerBuffA(LPSTR Text, DWORD Length) { return CharLowerBuff(Text, Length); }

LPSTR CharUpper(LPSTR Text) {
  if (IsSingleChar(Text)) {
    // For a single character the result travels back in the pointer as well: 0xE0 (а) returns as
    // 0xC0 (А). Only the low byte is used.
    const auto C = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(Text) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(Cp1251Upper(C)));
  }
  CharUpperBuff(Text, static_cast<DWORD>(std::strlen(Text)));
  return Text;
}

LPSTR CharLower(LPSTR Text) {
  if (IsSingleChar(Text)) {
    const auto C = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(Text) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(Cp1251Lower(C)));
  }
  CharLowerBuff(Text, static_cast<DWORD>(std::strlen(Text)));
  return Text;
}

// Each unit maps to exactly one unit, so the text keeps its length and can be changed in place.
// Surrogates have no mapping and stay as they are.
DWORD CharUpperBuffW(LPWSTR Text, DWORD Length) {
  if (!Text) return 0;
  for (DWORD I = 0; I < Length; ++I) Text[I] = WideUpper(Text[I]);
  return Length;
}

DWORD CharLowerBuffW(LPWSTR Text, DWORD Length) {
  if (!Text) return 0;
  for (DWORD I = 0; I < Length; ++I) Text[I] = WideLower(Text[I]);
  return Length;
}

LPWSTR CharUpperW(LPWSTR Text) {
  if (IsSingleChar(Text)) {
    const auto C = static_cast<char16_t>(reinterpret_cast<uintptr_t>(Text) & 0xFFFF);
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(WideUpper(C)));
  }
  CharUpperBuffW(Text, static_cast<DWORD>(std::char_traits<char16_t>::length(Text)));
  return Text;
}

LPWSTR CharLowerW(LPWSTR Text) {
  if (IsSingleChar(Text)) {
    const auto C = static_cast<char16_t>(reinterpret_cast<uintptr_t>(Text) & 0xFFFF);
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(WideLower(C)));
  }
  CharLowerBuffW(Text, static_cast<DWORD>(std::char_traits<char16_t>::length(Text)));
  return Text;
}

BOOL IsCharAlpha(CHAR C) { return Cp1251IsAlpha(static_cast<unsigned char>(C)); }
// Only '0' to '9' count as digits here. IsCharAlphaNumericW tests C1_DIGIT and so also accepts
// full-width and superscript digits.
BOOL IsCharAlphaNumeric(CHAR C) {
  const unsigned char B = static_cast<unsigned char>(C);
  return Cp1251IsAlpha(B) || (B >= '0' && B <= '9');
}
BOOL IsCharUpper(CHAR C) { return Cp1251IsUpper(static_cast<unsigned char>(C)); }
BOOL IsCharLower(CHAR C) { return Cp1251IsLower(static_cast<unsigned char>(C)); }
BOOL IsCharAlphaW(WCHAR C) { return (WideCharType1(C) & C1_ALPHA) != 0; }
BOOL IsCharAlphaNumericW(WCHAR C) { return (WideCharType1(C) & (C1_ALPHA | C1_DIGIT)) != 0; }
BOOL IsCharUpperW(WCHAR C) { return (WideCharType1(C) & C1_UPPER) != 0; }
BOOL IsCharLowerW(WCHAR C) { return (WideCharType1(C) & C1_LOWER) != 0; }

// Both code pages in use, 1251 and 1252, have one byte per character, so no byte starts a pair.
BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
BOOL IsDBCSLeadByteEx(UINT, BYTE) { return FALSE; }

// ---------------------------------------------------------------------------
// Collation

namespace {

// The sort weight of one character in three levels. CompareWide compares a whole level of both
// texts before it looks at the next, so accents matter only between texts with the same letters,
// and case only when the accents agree too.
struct Weight {
  uint32_t Primary;
  uint8_t Accent;
  uint8_t Case;  // 0 lower (or no case), 1 upper
};

// The numbers set the order of the groups: blanks sort before symbols, then digits, Latin, Greek
// and Cyrillic letters. CompareWide also reads the group back to skip symbols.
enum : uint32_t {
  kGroupControl = 1,
  kGroupBlank = 2,
  kGroupSymbol = 3,
  kGroupDigit = 4,
  kGroupLatin = 5,
  kGroupGreek = 6,
  kGroupCyrillic = 7,
  kGroupOther = 8,
};

// The group lies above bit 20, so any rank must stay below 0x100000. The ranks used are UTF-16
// units or small numbers and fit: Key(kGroupLatin, 4), the letter b, is 0x500004.
constexpr uint32_t Key(uint32_t Group, uint32_t Rank) { return (Group << 20) | Rank; }

// Accents, in the order accented letters follow their base letter.
enum : uint8_t { kNoAccent, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kStroke, kCaron };

// Latin-1 letters as base letter plus accent; Extra places letters that are their own
// letter right after a base letter (æ after a, ð after d, ß after s, þ after z).
struct LatinForm {
  char Base;
  uint8_t Accent;
  uint8_t Extra;
};

// Indexed by the lower-case unit minus 0xE0. The empty entry stands at the place of the division
// sign 0xF7, which WeightOf excludes before the lookup.
const LatinForm kLatin1[32] = {
    {'a', kGrave, 0},      {'a', kAcute, 0}, {'a', kCircumflex, 0}, {'a', kTilde, 0},
    {'a', kDiaeresis, 0},  {'a', kRing, 0},  {'a', kNoAccent, 1},   {'c', kCedilla, 0},
    {'e', kGrave, 0},      {'e', kAcute, 0}, {'e', kCircumflex, 0}, {'e', kDiaeresis, 0},
    {'i', kGrave, 0},      {'i', kAcute, 0}, {'i', kCircumflex, 0}, {'i', kDiaeresis, 0},
    {'d', kNoAccent, 1},   {'n', kTilde, 0}, {'o', kGrave, 0},      {'o', kAcute, 0},
    {'o', kCircumflex, 0}, {'o', kTilde, 0}, {'o', kDiaeresis, 0},  {0, 0, 0},
    {'o', kStroke, 0},     {'u', kGrave, 0}, {'u', kAcute, 0},      {'u', kCircumflex, 0},
    {'u', kDiaeresis, 0},  {'y', kAcute, 0}, {'z', kNoAccent, 1},   {'s', kNoAccent, 1},
};

// Lower-case Cyrillic letters in collation order. Ё/ё sort with Е/е (an accent).
constexpr char16_t kCyrillicOrder[] = u"абвгґѓдђеєжзѕиіїйјкќлљмнњопрстћуўфхцчџшщъыьэюя";

// Ranks start at 4 for а and rise by 4, which leaves 0 free to mean "not in the list". The letter
// е is ninth and gets 36.
uint32_t CyrillicRank(char16_t Lower) {
  for (uint32_t I = 0; kCyrillicOrder[I]; ++I)
    if (kCyrillicOrder[I] == Lower) return (I + 1) * 4;
  return 0;
}

Weight WeightOf(char16_t C) {
  // The lower-case form decides the place and the accent, and case is kept apart, so both cases of
  // a letter share one primary weight.
  const char16_t L = ToLowerRaw(C);
  const uint8_t Case = L != C ? 1 : 0;
  const uint16_t T1 = WideCharType1(C);
  // Letters stand four apart to leave room for the extra ones: a is 0, æ is 1 and b is 4.
  if (In(L, 'a', 'z')) return {Key(kGroupLatin, (L - 'a') * 4u), kNoAccent, Case};
  if (In(L, 0xE0, 0xFE) && L != 0xF7) {
    // For é (0xE9) the index is 9, which names base e with an acute: rank 16 as for a plain e,
    // differing only in the accent.
    const LatinForm& F = kLatin1[L - 0xE0];
    return {Key(kGroupLatin, (F.Base - 'a') * 4u + F.Extra), F.Accent, Case};
  }
  if (L == 0xDF) return {Key(kGroupLatin, ('s' - 'a') * 4u + 1), kNoAccent, 0};
  if (L == 0xFF) return {Key(kGroupLatin, ('y' - 'a') * 4u), kDiaeresis, Case};
  switch (L) {
    case 0x161: return {Key(kGroupLatin, ('s' - 'a') * 4u), kCaron, Case};
    case 0x17E: return {Key(kGroupLatin, ('z' - 'a') * 4u), kCaron, Case};
    case 0x153: return {Key(kGroupLatin, ('o' - 'a') * 4u + 1), kNoAccent, Case};
    case 0x192: return {Key(kGroupLatin, ('f' - 'a') * 4u + 1), kNoAccent, 0};
    // These three must be caught before the Cyrillic range below. They lie inside it but are
    // missing from the order list, and would otherwise sort behind the whole alphabet instead of
    // beside е and и.
    case 0x451: return {Key(kGroupCyrillic, CyrillicRank(u'е')), kDiaeresis, Case};
    case 0x450: return {Key(kGroupCyrillic, CyrillicRank(u'е')), kGrave, Case};
    case 0x45D: return {Key(kGroupCyrillic, CyrillicRank(u'и')), kGrave, Case};
    default: break;
  }
  if (In(L, 0x430, 0x45F)) {
    const uint32_t R = CyrillicRank(L);
    if (R) return {Key(kGroupCyrillic, R), kNoAccent, Case};
  }
  // Remaining Cyrillic letters follow the listed ones in code order; the added 0x1000 is far above
  // the largest rank CyrillicRank returns.
  if (In(L, 0x400, 0x52F)) return {Key(kGroupCyrillic, 0x1000 + L), kNoAccent, Case};
  if (In(L, 0x370, 0x3FF)) return {Key(kGroupGreek, L), kNoAccent, Case};
  if (In(C, '0', '9')) return {Key(kGroupDigit, C - '0'), kNoAccent, 0};
  // A full-width digit gets the same weight as its ASCII form, so the two compare equal.
  if (In(C, 0xFF10, 0xFF19)) return {Key(kGroupDigit, C - 0xFF10), kNoAccent, 0};
  // Spaces are tested before controls because a tab or line feed has both bits and belongs with
  // the blanks.
  if (T1 & C1_SPACE) return {Key(kGroupBlank, C), kNoAccent, 0};
  if (T1 & C1_CNTRL) return {Key(kGroupControl, C), kNoAccent, 0};
  if (T1 & C1_PUNCT) return {Key(kGroupSymbol, C), kNoAccent, 0};
  // Whatever is left sorts last, by the code of its lower-case form, so a cased pair still differs
  // only in case.
  return {Key(kGroupOther, L), kNoAccent, Case};
}

// Compares letters first, then length, accents and case. "ёж" comes before "ель" because ж
// precedes л, and the accent of ё is not consulted. "a" against "A" is equal down to the last
// level, where lower case comes first.
int CompareWide(DWORD Flags, std::u16string_view A, std::u16string_view B) {
  auto Weights = [Flags](std::u16string_view S) {
    std::vector<Weight> W;
    W.reserve(S.size());
    for (char16_t C : S) {
      Weight X = WeightOf(C);
      const uint32_t Group = X.Primary >> 20;
      // Skipped characters leave no weight at all, so with this flag "a-b" and "ab" give equal
      // sequences. Control characters are kept.
      if ((Flags & NORM_IGNORESYMBOLS) && (Group == kGroupSymbol || Group == kGroupBlank)) continue;
      // A mark never takes a position of its own. Adding 16 ranks the letter after those with one
      // of the listed accents, whose highest value is 9. A mark with no letter before it is
      // dropped.
      if (IsCombining(C)) {
        // A combining accent adds to the letter before it.
        if (!W.empty() && !(Flags & NORM_IGNORENONSPACE)) W.back().Accent = static_cast<uint8_t>(W.back().Accent + 16);
        continue;
      }
      if (Flags & NORM_IGNORENONSPACE) X.Accent = 0;
      if (Flags & NORM_IGNORECASE) X.Case = 0;
      W.push_back(X);
    }
    return W;
  };
  const auto WA = Weights(A), WB = Weights(B);
  const size_t N = std::min(WA.size(), WB.size());
  for (size_t I = 0; I < N; ++I)
    if (WA[I].Primary != WB[I].Primary) return WA[I].Primary < WB[I].Primary ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  // Reached only when the shorter text equals the start of the longer one in its letters; the
  // shorter then sorts first. After this line both sequences have N entries, so the loops below
  // cover them fully.
  if (WA.size() != WB.size()) return WA.size() < WB.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  for (size_t I = 0; I < N; ++I)
    if (WA[I].Accent != WB[I].Accent) return WA[I].Accent < WB[I].Accent ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  for (size_t I = 0; I < N; ++I)
    if (WA[I].Case != WB[I].Case) return WA[I].Case < WB[I].Case ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  return CSTR_EQUAL;
}

constexpr DWORD kKnownCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT |
                                     NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

}  // namespace

// Returns 1, 2 or 3 for less, equal or greater, which leaves 0 to report an error. A length of 0
// is valid here and means an empty text.
int CompareString(LCID Locale, DWORD Flags, LPCSTR A, int LengthA, LPCSTR B, int LengthB) {
  if (!A || !B || LengthA < -1 || LengthB < -1 || (Flags & ~kKnownCompareFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Unlike GetStringTypeEx, -1 leaves the terminator out, so a text given with -1 equals the same
  // text given with its length.
  const size_t La = LengthA == -1 ? std::strlen(A) : static_cast<size_t>(LengthA);
  const size_t Lb = LengthB == -1 ? std::strlen(B) : static_cast<size_t>(LengthB);
  const unsigned Cp = CodePageOfLocale(Locale);
  return CompareWide(Flags, *ToUtf16(Cp, std::string_view(A, La)), *ToUtf16(Cp, std::string_view(B, Lb)));
}

int CompareStringA(LCID Locale, DWORD Flags, LPCSTR A, int LengthA, LPCSTR B, int LengthB) {
  return CompareString(Locale, Flags, A, LengthA, B, LengthB);
}

// The locale is ignored: it would only choose a code page for decoding, and the collation order is
// the same for all.
int CompareStringW(LCID, DWORD Flags, LPCWSTR A, int LengthA, LPCWSTR B, int LengthB) {
  if (!A || !B || LengthA < -1 || LengthB < -1 || (Flags & ~kKnownCompareFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t La = LengthA == -1 ? std::char_traits<char16_t>::length(A) : static_cast<size_t>(LengthA);
  const size_t Lb = LengthB == -1 ? std::char_traits<char16_t>::length(B) : static_cast<size_t>(LengthB);
  return CompareWide(Flags, std::u16string_view(A, La), std::u16string_view(B, Lb));
}

// Null texts count as empty, as the Win32 string functions tolerate them.
int lstrcmp(LPCSTR A, LPCSTR B) { return CompareString(LOCALE_USER_DEFAULT, 0, A ? A : "", -1, B ? B : "", -1) - 2; }
// Subtracting 2 turns the results 1, 2 and 3 into the usual -1, 0 and 1. "ДА" and "да" give 0
// here, while lstrcmp gives 1 since upper case sorts after lower.
int lstrcmpi(LPCSTR A, LPCSTR B) {
  return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A ? A : "", -1, B ? B : "", -1) - 2;
}
int lstrcmpA(LPCSTR A, LPCSTR B) { return lstrcmp(A, B); }
int lstrcmpiA(LPCSTR A, LPCSTR B) { return lstrcmpi(A, B); }
int lstrcmpW(LPCWSTR A, LPCWSTR B) {
  return CompareStringW(LOCALE_USER_DEFAULT, 0, A ? A : u"", -1, B ? B : u"", -1) - 2;
}
int lstrcmpiW(LPCWSTR A, LPCWSTR B) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A ? A : u"", -1, B ? B : u"", -1) - 2;
}
int lstrlen(LPCSTR Text) { return Text ? static_cast<int>(std::strlen(Text)) : 0; }
// Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
int lstrlenW(LPCWSTR Text) { return Text ? static_cast<int>(std::char_traits<char16_t>::length(Text)) : 0; }
