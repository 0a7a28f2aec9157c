// The consistency check over every table of the reference base once filled: counts,
// key spelling and uniqueness, line lengths, no empty or control-character text where
// none may stand, groups in unbroken runs, and every name one table gives of another
// resolved there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "refbase/RefBaseTestUtil.h"
#include "refbase/uBase.h"

namespace {

using namespace klv::refbase::testing;

using klv::platform::Cp1251LowerCase;
using klv::platform::Cp1251UpperCase;

// The counts of pump calls are not looked at in this suite, so an empty function is enough.
void NoPump() {}
// One fixed name makes the font lists the same on every machine. It becomes the whole value list
// of the CSS property font-family, which the Css test relies on.
void OneFont(TStrings* Into) { Into->Add("Check Sans"); }

// The tables are filled once and then only read, so the tests can run in any order. The helpers
// report mostly with EXPECT and a Where text, so one run lists every bad row instead of stopping
// at the first.
class RefBaseCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both hooks are set before the fill, because the fill is what uses them. A font source set
    // afterwards would come too late for the lists already built.
    SetReferenceMessagePump(&NoPump);
    SetReferenceFontSource(&OneFont);
    FillAllReferenceTables();
  }
  static void TearDownTestSuite() {
    // Only the hooks are taken back here. The filled tables stay as they are.
    SetReferenceMessagePump(nullptr);
    SetReferenceFontSource(nullptr);
  }

  // A text of 1 to Max characters (0 allowed when MayBeEmpty), no control character.
  static void CheckText(const std::string& Where, const std::string& Text, size_t Max, bool MayBeEmpty = false) {
    // Length is counted in bytes, which equals characters for text in code page 1251.
    EXPECT_LE(Text.size(), Max) << Where;
    if (!MayBeEmpty) {
      EXPECT_FALSE(Text.empty()) << Where;
    }
    // The cast matters for Cyrillic text: where char is signed, a letter such as 0xC0 would be -64
    // and so count as below 0x20. After the cast it is 192 and passes.
    EXPECT_TRUE(std::none_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20; }))
        << Where;
  }
  // EmptyLines: blank lines may separate paragraphs of a description.
  static void CheckLines(const std::string& Where, const TStrings* L, int32_t Min, int32_t Max,
                         bool EmptyLines = false) {
    // A fatal failure in a helper leaves the helper alone. The list is not touched here when it is
    // null, but the calling test goes on with its next statement.
    ASSERT_NE(L, nullptr) << Where;
    EXPECT_GE(L->GetCount(), Min) << Where;
    EXPECT_LE(L->GetCount(), Max) << Where;
    // Each line goes through CheckText with the limit of 255, and EmptyLines takes the place of
    // MayBeEmpty. Min and Max bound the number of lines, both inclusive.
    for (int32_t I = 0; I < L->GetCount(); ++I)
      CheckText(Where + " line " + std::to_string(I), L->Get(I), 255, EmptyLines);
  }
  // Example lines of VRML text may keep their tabs; no other control character stands.
  static void CheckTabbedLines(const std::string& Where, const TStrings* L, int32_t Min, int32_t Max) {
    ASSERT_NE(L, nullptr) << Where;
    EXPECT_GE(L->GetCount(), Min) << Where;
    EXPECT_LE(L->GetCount(), Max) << Where;
    // Unlike CheckLines, this loop has no test for empty lines, so they pass. A caller that needs
    // text in the first line has to check it separately.
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      const std::string Line = L->Get(I);
      EXPECT_LE(Line.size(), 255u) << Where << " line " << I;
      EXPECT_TRUE(std::none_of(Line.begin(), Line.end(),
                               [](char C) { return static_cast<unsigned char>(C) < 0x20 && C != '\t'; }))
          << Where << " line " << I;
    }
  }
  // The group captions in index order: each group one unbroken run, except the ones named.
  template <class T>
  static void CheckRuns(const std::string& Where, const T* Table, int32_t Count, std::string T::*Group,
                        const std::set<std::string>& MayReturn = {}) {
    // Closed holds each group whose run has ended. For the groups A, A, B, A the step to index 2
    // closes A, so the A at index 3 is found in Closed and reported as coming back at 3.
    std::set<std::string> Closed;
    for (int32_t I = 0; I < Count; ++I) {
      const std::string& G = Table[I].*Group;
      CheckText(Where + " group", G, 255);
      if (I > 0 && Table[I - 1].*Group != G) Closed.insert(Table[I - 1].*Group);
      // A caption in MayReturn may come back any number of times. The groups standing between its
      // parts are still held to one run each.
      if (!MayReturn.count(G)) {
        EXPECT_FALSE(Closed.count(G)) << Where << ": group comes back at " << I;
      }
    }
  }
  template <class T>
  static std::set<std::string> Keys(const T* Table, int32_t Count, std::string T::*Key, bool Fold) {
    // A set drops repeated keys, so its size is smaller than Count when a key stands twice. The
    // Css test uses this to prove that the values are unique.
    std::set<std::string> R;
    for (int32_t I = 0; I < Count; ++I) R.insert(Fold ? Cp1251LowerCase(Table[I].*Key) : Table[I].*Key);
    return R;
  }
  static void CheckNames(const std::string& Where, const TStrings* L, const std::set<std::string>& Known, bool Fold) {
    // Fold lowers only the name from the list, so Known must already be in lower case. With
    // folding, "alinkColor" is looked up as "alinkcolor"; without it, the spelling has to match
    // exactly.
    for (const std::string& N : LinesOf(L))
      EXPECT_TRUE(Known.count(Fold ? Cp1251LowerCase(N) : N)) << Where << ": '" << N << "' names no entry";
  }
};

TEST_F(RefBaseCheck, HtmlAndWmlTags) {
  // Neither these keys nor the names in the tags' lists are folded, so a tag must spell an
  // attribute or event exactly as its table does. A capital letter in a tag's list would be
  // reported.
  const auto Attributes = Keys(AttributeTable, AttributeCount, &TAttributes::Name, false);
  const auto Events = Keys(EventTable, EventCount, &TEvents::Name, false);
  std::set<std::string> Names;
  for (const auto& T : HTMLTagTable) {
    CheckText("HTML tag", T.Name, 255);
    EXPECT_EQ(T.Name, Cp1251UpperCase(T.Name));
    // The second member of the result is false when the name was already in the set, so the later
    // of two equal names is the one reported.
    EXPECT_TRUE(Names.insert(T.Name).second) << T.Name << " twice";
    CheckText(T.Name + " category", T.Category, 255);
    CheckLines(T.Name + " description", T.Description.get(), 1, 3);
    CheckNames(T.Name + " attributes", T.Attributes.get(), Attributes, false);
    CheckNames(T.Name + " events", T.Events.get(), Events, false);
    // Events 59 to 62 belong to script objects, never to a tag.
    for (const std::string& E : LinesOf(T.Events.get())) EXPECT_LT(IndexOfEvent(E), 59) << E;
  }
  // Uniqueness is judged within one table, so the names of the HTML tags must not carry over to
  // the WML tags.
  Names.clear();
  for (const auto& T : WMLTagTable) {
    CheckText("WML tag", T.Name, 255);
    EXPECT_EQ(T.Name, Cp1251LowerCase(T.Name));
    EXPECT_TRUE(Names.insert(T.Name).second) << T.Name << " twice";
    // With both bounds at 1, a WML tag has exactly one line of syntax.
    CheckLines(T.Name + " syntax", T.Syntax.get(), 1, 1);
    CheckLines(T.Name + " description", T.Description.get(), 1, 4);
    CheckNames(T.Name + " attributes", T.Attributes.get(), Attributes, false);
  }
  std::set<std::string> Categories;
  for (const auto& T : HTMLTagTable) Categories.insert(T.Category);
  // The number of different captions catches a misspelt one: it would pass the text check but
  // appear here as a tenth category.
  EXPECT_EQ(Categories.size(), 9u);
}

TEST_F(RefBaseCheck, AttributesValuesAndEvents) {
  // Values are folded on both sides, here and in CheckNames below, because neither table is
  // required to spell them in lower case.
  const auto Values = Keys(AttrValueTable, AttrValueCount, &TAttrValues::Value, true);
  std::set<std::string> Offered;
  for (const auto& A : AttributeTable) {
    CheckText("attribute", A.Name, 255);
    EXPECT_EQ(A.Name, Cp1251LowerCase(A.Name));
    CheckText(A.Name + " description", A.Description, 245);
    EXPECT_GE(A.Description.size(), 3u) << A.Name;
    // A null list has to end the whole test, because the lines that follow read it directly.
    ASSERT_TRUE(A.Values) << A.Name;
    if (A.NoValue) {
      EXPECT_EQ(A.Values->GetCount(), 0) << A.Name;
    }
    // The list of "face" comes from the font source, here "Check Sans", and not from the value
    // table. Checking it would report a name without an entry.
    if (A.Name == "face") continue;  // the screen's fonts
    CheckNames(A.Name + " values", A.Values.get(), Values, true);
    for (const std::string& V : LinesOf(A.Values.get())) Offered.insert(V);
  }
  for (int32_t I = 0; I < AttrValueCount; ++I) {
    // The row is named by its index, since its own text may be the very thing that fails.
    CheckText("value " + std::to_string(I), AttrValueTable[I].Value, 255);
    CheckText(AttrValueTable[I].Value + " description", AttrValueTable[I].Description, 128);
  }
  // Four media types serve only the value descriptions.
  for (int32_t I : {152, 154, 156, 157}) EXPECT_FALSE(Offered.count(AttrValueTable[I].Value)) << I;
  std::set<std::string> Names;
  for (int32_t I = 0; I < EventCount; ++I) {
    const TEvents& E = EventTable[I];
    CheckText("event", E.Name, 255);
    EXPECT_EQ(E.Name, Cp1251LowerCase(E.Name));
    EXPECT_TRUE(Names.insert(E.Name).second) << E.Name << " twice";
    CheckText(E.Name + " description", E.Description, 154);
    // Events 0 to 58 stand in strictly rising order, the first pair compared being 0 and 1 and the
    // last 57 and 58. The script object events from 59 on follow their own order, so the check
    // stops before them.
    if (I > 0 && I <= 58) {
      EXPECT_LT(EventTable[I - 1].Name, E.Name);
    }
  }
}

TEST_F(RefBaseCheck, JavaScript) {
  // The keys are taken unfolded because the tables are in lower case, which the loops below check.
  // The objects' lists use mixed case, so they are folded when looked up.
  const auto Props = Keys(JSPropertyTable, JSPropertyCount, &TJSProps::Name, false);
  const auto Methods = Keys(JSMethodTable, JSMethodCount, &TJSMethods::Name, false);
  const auto Events = Keys(EventTable, EventCount, &TEvents::Name, false);
  std::set<std::string> NamedProps, NamedMethods;
  for (const auto& O : JSObjectTable) {
    CheckText("JS object", O.Name, 255);
    EXPECT_EQ(O.Name, Cp1251LowerCase(O.Name));
    CheckText(O.Name + " description", O.Description, 255);
    // The lower bound is 0, as an object may have no properties or methods at all.
    CheckLines(O.Name + " properties", O.Properties.get(), 0, 1000);
    CheckLines(O.Name + " methods", O.Methods.get(), 0, 1000);
    CheckNames(O.Name + " properties", O.Properties.get(), Props, true);
    CheckNames(O.Name + " methods", O.Methods.get(), Methods, true);
    CheckNames(O.Name + " events", O.Events.get(), Events, true);
    // The names that objects use are collected in lower case, so that the loops below can find the
    // table rows no object refers to.
    for (const auto& P : LinesOf(O.Properties.get())) NamedProps.insert(Cp1251LowerCase(P));
    for (const auto& M : LinesOf(O.Methods.get())) NamedMethods.insert(Cp1251LowerCase(M));
  }
  std::set<std::string> Unnamed;
  for (const auto& P : JSPropertyTable) {
    CheckText("JS property", P.Name, 255);
    EXPECT_EQ(P.Name, Cp1251LowerCase(P.Name));
    CheckText(P.Name + " description", P.Description, 255);
    if (!NamedProps.count(P.Name)) Unnamed.insert(P.Name);
  }
  // Comparing whole sets works both ways: the test fails when another property is left without an
  // object, and also when one of these two gains one.
  EXPECT_EQ(Unnamed, (std::set<std::string>{"comparemode", "undefined"}));
  Unnamed.clear();
  for (const auto& M : JSMethodTable) {
    CheckText("JS method", M.Name, 255);
    EXPECT_EQ(M.Name, Cp1251LowerCase(M.Name));
    CheckText(M.Name + " description", M.Description, 255);
    // The method "datatainting" is the one row allowed to have an empty syntax.
    CheckText(M.Name + " syntax", M.Syntax, 255, M.Name == "datatainting");
    if (!M.Syntax.empty()) {
      // The call form names the method itself.
      const std::string Call = Cp1251LowerCase(M.Syntax.substr(0, M.Syntax.find('(')));
      // For "Math.abs(Number)" the part before the parenthesis is "math.abs", and its last four
      // characters, from position 4, equal ".abs". The size test comes first because the
      // subtraction is unsigned and would wrap for a call form shorter than the name. A plain call
      // such as "parseInt(...)" matches the name as a whole.
      EXPECT_TRUE(Call == M.Name || (Call.size() > M.Name.size() && Call.compare(Call.size() - M.Name.size() - 1,
                                                                                 std::string::npos, "." + M.Name) == 0))
          << M.Syntax;
    }
    if (!NamedMethods.count(M.Name)) Unnamed.insert(M.Name);
  }
  EXPECT_EQ(Unnamed, (std::set<std::string>{"datatainting", "getfileversion", "number", "string", "taint", "untaint"}));
}

TEST_F(RefBaseCheck, Css) {
  const auto Values = Keys(CSSValueTable, CSSValueCount, &TCSSVals::Value, false);
  // The value lists of these thirteen properties end with a copy of the sixteen shared colours. A
  // property that starts using the colours has to be added here, or its colours are looked up as
  // CSS values.
  const std::set<std::string> Colour = {"color",
                                        "background-color",
                                        "border-bottom-color",
                                        "border-color",
                                        "border-left-color",
                                        "border-right-color",
                                        "border-top-color",
                                        "outline-color",
                                        "scrollbar-face-color",
                                        "scrollbar-arrow-color",
                                        "scrollbar-3dlight-color",
                                        "scrollbar-shadow-color",
                                        "scrollbar-darkshadow-color"};
  // These lists end with the ten shared digits. "orphans" and "widows" stand twice in the table,
  // so the eleven names cover thirteen rows.
  const std::set<std::string> Digit = {"font-size",   "font-size-adjust", "line-height", "orphans",
                                       "widows",      "counter-reset",    "pitch-range", "richness",
                                       "speech-rate", "stress",           "volume"};
  std::set<std::string> Named;
  for (const auto& P : CSSTable) {
    CheckText("CSS property", P.Name, 255);
    EXPECT_EQ(P.Name, Cp1251LowerCase(P.Name));
    CheckText(P.Name + " category", P.Category, 255);
    CheckText(P.Name + " description", P.Description, 255);
    CheckLines(P.Name + " values", P.Values.get(), 0, 1000);
    std::vector<std::string> Own = LinesOf(P.Values.get());
    // Copied is the length of the shared part at the end of the list. For "font-size" it is 10, so
    // of its 19 lines the 9 sizes in words are left to check. For "font-family" the whole list is
    // fonts and nothing is left.
    const size_t Copied = P.Name == "font-family" ? Own.size()
                          : Colour.count(P.Name)  ? 16
                          : Digit.count(P.Name)   ? 10
                                                  : 0;
    // The sizes are unsigned, so a list shorter than its expected shared part would make the
    // subtraction below wrap to a huge size.
    ASSERT_GE(Own.size(), Copied) << P.Name;
    Own.resize(Own.size() - Copied);
    for (const std::string& V : Own) {
      Named.insert(Cp1251LowerCase(V));
      // These two texts have no row of that spelling among the values. The table has "attr"
      // instead, which is why "attr" turns up among the unnamed values below.
      if (V == "attr(x)" || V == "value") continue;
      EXPECT_TRUE(Values.count(Cp1251LowerCase(V))) << P.Name << ": '" << V << "' names no value";
    }
  }
  std::set<std::string> Unnamed;
  for (const auto& V : CSSValueTable) {
    CheckText("CSS value", V.Value, 255);
    EXPECT_EQ(V.Value, Cp1251LowerCase(V.Value));
    CheckText(V.Value + " description", V.Description, 255);
    if (!Named.count(V.Value)) Unnamed.insert(V.Value);
  }
  EXPECT_EQ(Unnamed, (std::set<std::string>{"attr", "table-type"}));
  // The set is as large as the table only if no value stands twice.
  EXPECT_EQ(Keys(CSSValueTable, CSSValueCount, &TCSSVals::Value, false).size(), size_t(CSSValueCount));
}

TEST_F(RefBaseCheck, PhpTables) {
  std::set<std::string> Names;
  for (const auto& F : PHPFunctionTable) {
    CheckText("PHP function", F.Name, 42);
    EXPECT_GE(F.Name.size(), 2u) << F.Name;
    EXPECT_EQ(F.Name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << F.Name;
    EXPECT_TRUE(Names.insert(F.Name).second) << F.Name << " twice";
    CheckText(F.Name + " syntax", F.Syntax, 214);
    // The readers' cuts: the first blank ends the type, the first "(" the name, the first
    // ")" the arguments.
    const size_t Blank = F.Syntax.find(' '), Open = F.Syntax.find('('), Close = F.Syntax.find(')');
    // All three positions must exist before they are compared, because npos is the largest size_t
    // and a missing ")" would otherwise count as standing after the "(".
    ASSERT_TRUE(Blank != std::string::npos && Open != std::string::npos && Close != std::string::npos) << F.Syntax;
    ASSERT_LT(Blank, Open) << F.Syntax;
    EXPECT_LT(Open, Close) << F.Syntax;
    // In a syntax such as "int strlen (string str)" the blank is at 3 and the parenthesis at 11,
    // so seven characters from position 4 give "strlen " and the next line removes the trailing
    // blank. The order checked above keeps the length from wrapping.
    std::string Name = F.Syntax.substr(Blank + 1, Open - Blank - 1);
    Name.erase(Name.find_last_not_of(' ') + 1);
    EXPECT_EQ(Name, F.Name) << F.Syntax;
    CheckLines(F.Name + " description", F.Description.get(), 1, 38, true);
    // Blank lines may separate paragraphs, but the description must not begin with one.
    EXPECT_FALSE(F.Description->Get(0).empty()) << F.Name;
  }
  // This one category stands in more than one place in the table. Its caption is converted so that
  // it matches the bytes held there.
  CheckRuns("PHP function", PHPFunctionTable, PHPFunctionCount, &TPHPFunctions::Category, {Cp1251("Анализатор XML")});
  std::set<std::string> Vars, Directives, Options;
  for (const auto& V : PHPVarTable) {
    CheckText("PHP variable", V.Name, 20);
    EXPECT_GE(V.Name.size(), 4u) << V.Name;
    EXPECT_TRUE(Vars.insert(V.Name).second) << V.Name;
    CheckText(V.Name + " syntax", V.Syntax, 255);
    // What follows the first blank must be the variable's name. Without a blank, npos + 1 is 0 and
    // the whole syntax is compared.
    EXPECT_EQ(V.Syntax.substr(V.Syntax.find(' ') + 1), V.Name);
    CheckLines(V.Name + " description", V.Description.get(), 1, 2);
  }
  CheckRuns("PHP variable", PHPVarTable, PHPVarCount, &TPHPVars::Category);
  for (const auto& D : DirectiveTable) {
    CheckText("directive", D.Name, 26);
    EXPECT_GE(D.Name.size(), 4u) << D.Name;
    EXPECT_EQ(D.Name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_."), std::string::npos) << D.Name;
    EXPECT_TRUE(Directives.insert(D.Name).second) << D.Name;
    EXPECT_EQ(D.Syntax.substr(0, D.Syntax.find(' ')), D.Name);
    CheckLines(D.Name + " description", D.Description.get(), 1, 9);
  }
  for (const auto& O : CompileOptionTable) {
    CheckText("build option", O.Name, 25);
    EXPECT_GE(O.Name.size(), 4u) << O.Name;
    EXPECT_EQ(O.Name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos) << O.Name;
    EXPECT_TRUE(Options.insert(O.Name).second) << O.Name;
    // The option up to "=" is two dashes and the name: "--with-x=DIR" belongs to the name
    // "with-x". An option without "=" is compared whole.
    EXPECT_EQ(O.Option.substr(0, O.Option.find('=')), "--" + O.Name);
    CheckLines(O.Name + " description", O.Description.get(), 1, 3);
  }
}

TEST_F(RefBaseCheck, Vrml) {
  std::set<std::string> Known;
  // The names are collected in a pass of their own, because a field may name an entry that stands
  // further down the same table.
  for (const auto& E : VRMLTable) Known.insert(Cp1251LowerCase(E.Name));
  for (const auto& E : VRMLTable) {
    CheckText("VRML entry", E.Name, 255);
    CheckText(E.Name + " type", E.Type, 255);
    CheckText(E.Name + " call form", E.MethodSyntax, 255, true);
    CheckLines(E.Name + " fields", E.Fields.get(), 0, 100);
    CheckNames(E.Name + " fields", E.Fields.get(), Known, true);
    // Descriptions can quote VRML text, so they are checked by the helper that lets tabs through.
    CheckTabbedLines(E.Name + " description", E.Description.get(), 1, 147);
    EXPECT_FALSE(E.Description->Get(0).empty()) << E.Name;
  }
  CheckRuns("VRML entry", VRMLTable, VRMLCount, &TVRML::Category);
}

TEST_F(RefBaseCheck, PerlTables) {
  for (const auto& F : PerlFuncTable) {
    CheckText("Perl function", F.Name, 255);
    EXPECT_EQ(F.Name, Cp1251LowerCase(F.Name));
    CheckText(F.Name + " syntax", F.Syntax, 255);
    // The syntax must begin with the function's name, whatever follows it.
    EXPECT_EQ(F.Syntax.substr(0, F.Name.size()), F.Name);
    CheckText(F.Name + " theme", F.Category, 255);
    CheckLines(F.Name + " description", F.Description.get(), 1, 107, true);
    EXPECT_FALSE(F.Description->Get(0).empty()) << F.Name;
  }
  std::set<std::string> Vars, Keywords;
  for (const auto& V : PerlVarTable) {
    CheckText("Perl variable", V.Name, 255);
    EXPECT_EQ(V.Name, Cp1251UpperCase(V.Name));
    EXPECT_TRUE(Vars.insert(V.Name).second) << V.Name;
    CheckLines(V.Name + " description", V.Description.get(), 1, 12, true);
  }
  for (const auto& K : PerlKeywordTable) {
    CheckText("XS keyword", K.Name, 255);
    EXPECT_EQ(K.Name, Cp1251UpperCase(K.Name));
    EXPECT_TRUE(Keywords.insert(K.Name).second) << K.Name;
    CheckLines(K.Name + " description", K.Description.get(), 1, 3);
  }
  std::map<std::string, int> Api;
  for (const auto& A : PerlAPITable) {
    CheckText("Perl API", A.Name, 255);
    CheckText(A.Name + " syntax", A.Syntax, 255);
    // Names are counted in lower case, so two that differ only in case count as one repeated name.
    ++Api[Cp1251LowerCase(A.Name)];
    // A variable names itself; a prototype carries its name before the parenthesis.
    if (A.Syntax.rfind("var ", 0) == 0) {
      EXPECT_EQ(Cp1251LowerCase(A.Syntax.substr(4)), Cp1251LowerCase(A.Name)) << A.Syntax;
    } else if (A.Syntax.find('(') != std::string::npos) {
      // The name must stand with a blank before it and " (" after it, in its exact case. A syntax
      // with neither "var " in front nor a parenthesis gets the text check alone.
      EXPECT_NE(A.Syntax.find(' ' + A.Name + " ("), std::string::npos) << A.Syntax;
    }
    CheckLines(A.Name + " description", A.Description.get(), 1, 4);
  }
  // Only "svtype" may stand more than once.
  for (const auto& [Name, N] : Api) EXPECT_TRUE(N == 1 || Name == "svtype") << Name << " " << N << " times";
}

TEST_F(RefBaseCheck, VbsAspSsiCurl) {
  std::set<std::string> Names;
  for (const auto& T : VBSTypeTable) {
    CheckText("VBScript type", T.Name, 255);
    EXPECT_EQ(T.Name, Cp1251LowerCase(T.Name));
    CheckText(T.Name + " description", T.Description, 255);
  }
  for (const auto& F : VBSTable) {
    CheckText("VBScript function", F.Name, 255);
    EXPECT_EQ(F.Name, Cp1251LowerCase(F.Name));
    EXPECT_TRUE(Names.insert(F.Name).second) << F.Name;
    CheckText(F.Name + " syntax", F.Syntax, 255);
    CheckLines(F.Name + " description", F.Description.get(), 1, 4);
  }
  for (const auto& A : ASPTable) {
    CheckText("ASP", A.Name, 255);
    EXPECT_EQ(A.Name, Cp1251LowerCase(A.Name));
    CheckText(A.Name + " description", A.Description, 255);
  }
  CheckRuns("ASP", ASPTable, ASPCount, &TASP::Category);
  std::map<std::string, int> Ssi;
  for (const auto& S : SSITable) {
    CheckText("SSI", S.Name, 255);
    EXPECT_EQ(S.Name, Cp1251LowerCase(S.Name));
    CheckText(S.Name + " description", S.Description, 255);
    ++Ssi[S.Name];
  }
  // "break" may stand twice but not three times, and every other name once. A map of counts is
  // used because a set could not tell two from three.
  for (const auto& [Name, N] : Ssi) EXPECT_TRUE(N == 1 || (Name == "break" && N == 2)) << Name;
  CheckRuns("SSI", SSITable, SSICount, &TSSI::Category);
  std::set<std::string> Options;
  for (const auto& C : CurlTable) {
    CheckText("curl option", C.Option, 255);
    // Index 0 of an empty std::string gives a zero character, so an empty option fails here and
    // nothing is read past its end.
    EXPECT_EQ(C.Option[0], '-') << C.Option;
    EXPECT_TRUE(Options.insert(C.Option).second) << C.Option;
    CheckText(C.Option + " syntax", C.Syntax, 255);
    CheckText(C.Option + " description", C.Description, 255);
  }
}

}  // namespace
