// The consistency check over every table of the reference base once filled: counts,
// key spelling and uniqueness, line lengths, no empty or control-character text where
// none may stand, and every name one table gives of another resolved there.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "refbase/uBase.h"

namespace {

using klv::platform::Cp1251LowerCase;
using klv::platform::Cp1251UpperCase;

void NoPump() {}
void OneFont(TStrings* Into) { Into->Add("Check Sans"); }

std::vector<std::string> LinesOf(const TStrings* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->Get(I));
  return R;
}

class RefBaseCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&NoPump);
    SetReferenceFontSource(&OneFont);
    CreateValueLists();
    FillHTMLTags();
    FillWMLTags();
    FillAttributes();
    FillAttrValues();
    FillEvents();
    FillCSS();
    FillCSSVals();
    FillJS();
    FillJSProps();
    FillJSMethods();
  }
  static void TearDownTestSuite() {
    SetReferenceMessagePump(nullptr);
    SetReferenceFontSource(nullptr);
  }

  // A text of 1 to Max characters (0 allowed when MayBeEmpty), no control character.
  static void CheckText(const std::string& Where, const std::string& Text, size_t Max, bool MayBeEmpty = false) {
    EXPECT_LE(Text.size(), Max) << Where;
    if (!MayBeEmpty) {
      EXPECT_FALSE(Text.empty()) << Where;
    }
    EXPECT_TRUE(std::none_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) < 0x20; }))
        << Where;
  }
  static void CheckLines(const std::string& Where, const TStrings* L, int32_t Min, int32_t Max) {
    ASSERT_NE(L, nullptr) << Where;
    EXPECT_GE(L->GetCount(), Min) << Where;
    EXPECT_LE(L->GetCount(), Max) << Where;
    for (int32_t I = 0; I < L->GetCount(); ++I) CheckText(Where + " line " + std::to_string(I), L->Get(I), 255);
  }
  template <class T>
  static std::set<std::string> Keys(const T* Table, int32_t Count, std::string T::*Key, bool Fold) {
    std::set<std::string> R;
    for (int32_t I = 0; I < Count; ++I) R.insert(Fold ? Cp1251LowerCase(Table[I].*Key) : Table[I].*Key);
    return R;
  }
  static void CheckNames(const std::string& Where, const TStrings* L, const std::set<std::string>& Known, bool Fold) {
    for (const std::string& N : LinesOf(L))
      EXPECT_TRUE(Known.count(Fold ? Cp1251LowerCase(N) : N)) << Where << ": '" << N << "' names no entry";
  }
};

TEST_F(RefBaseCheck, HtmlAndWmlTags) {
  const auto Attributes = Keys(AttributeTable, AttributeCount, &TAttributes::Name, false);
  const auto Events = Keys(EventTable, EventCount, &TEvents::Name, false);
  std::set<std::string> Names;
  for (const auto& T : HTMLTagTable) {
    CheckText("HTML tag", T.Name, 255);
    EXPECT_EQ(T.Name, Cp1251UpperCase(T.Name));
    EXPECT_TRUE(Names.insert(T.Name).second) << T.Name << " twice";
    CheckText(T.Name + " category", T.Category, 255);
    CheckLines(T.Name + " description", T.Description.get(), 1, 3);
    CheckNames(T.Name + " attributes", T.Attributes.get(), Attributes, false);
    CheckNames(T.Name + " events", T.Events.get(), Events, false);
    // Events 59 to 62 belong to script objects, never to a tag.
    for (const std::string& E : LinesOf(T.Events.get())) EXPECT_LT(IndexOfEvent(E), 59) << E;
  }
  Names.clear();
  for (const auto& T : WMLTagTable) {
    CheckText("WML tag", T.Name, 255);
    EXPECT_EQ(T.Name, Cp1251LowerCase(T.Name));
    EXPECT_TRUE(Names.insert(T.Name).second) << T.Name << " twice";
    CheckLines(T.Name + " syntax", T.Syntax.get(), 1, 1);
    CheckLines(T.Name + " description", T.Description.get(), 1, 4);
    CheckNames(T.Name + " attributes", T.Attributes.get(), Attributes, false);
  }
  std::set<std::string> Categories;
  for (const auto& T : HTMLTagTable) Categories.insert(T.Category);
  EXPECT_EQ(Categories.size(), 9u);
}

TEST_F(RefBaseCheck, AttributesValuesAndEvents) {
  const auto Values = Keys(AttrValueTable, AttrValueCount, &TAttrValues::Value, true);
  std::set<std::string> Offered;
  for (const auto& A : AttributeTable) {
    CheckText("attribute", A.Name, 255);
    EXPECT_EQ(A.Name, Cp1251LowerCase(A.Name));
    CheckText(A.Name + " description", A.Description, 245);
    EXPECT_GE(A.Description.size(), 3u) << A.Name;
    ASSERT_TRUE(A.Values) << A.Name;
    if (A.NoValue) {
      EXPECT_EQ(A.Values->GetCount(), 0) << A.Name;
    }
    if (A.Name == "face") continue;  // the screen's fonts
    CheckNames(A.Name + " values", A.Values.get(), Values, true);
    for (const std::string& V : LinesOf(A.Values.get())) Offered.insert(V);
  }
  for (int32_t I = 0; I < AttrValueCount; ++I) {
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
    if (I > 0 && I <= 58) {
      EXPECT_LT(EventTable[I - 1].Name, E.Name);
    }
  }
}

TEST_F(RefBaseCheck, JavaScript) {
  const auto Props = Keys(JSPropertyTable, JSPropertyCount, &TJSProps::Name, false);
  const auto Methods = Keys(JSMethodTable, JSMethodCount, &TJSMethods::Name, false);
  const auto Events = Keys(EventTable, EventCount, &TEvents::Name, false);
  std::set<std::string> NamedProps, NamedMethods;
  for (const auto& O : JSObjectTable) {
    CheckText("JS object", O.Name, 255);
    EXPECT_EQ(O.Name, Cp1251LowerCase(O.Name));
    CheckText(O.Name + " description", O.Description, 255);
    CheckLines(O.Name + " properties", O.Properties.get(), 0, 1000);
    CheckLines(O.Name + " methods", O.Methods.get(), 0, 1000);
    CheckNames(O.Name + " properties", O.Properties.get(), Props, true);
    CheckNames(O.Name + " methods", O.Methods.get(), Methods, true);
    CheckNames(O.Name + " events", O.Events.get(), Events, true);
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
  EXPECT_EQ(Unnamed, (std::set<std::string>{"comparemode", "undefined"}));
  Unnamed.clear();
  for (const auto& M : JSMethodTable) {
    CheckText("JS method", M.Name, 255);
    EXPECT_EQ(M.Name, Cp1251LowerCase(M.Name));
    CheckText(M.Name + " description", M.Description, 255);
    CheckText(M.Name + " syntax", M.Syntax, 255, M.Name == "datatainting");
    if (!M.Syntax.empty()) {
      // The call form names the method itself.
      const std::string Call = Cp1251LowerCase(M.Syntax.substr(0, M.Syntax.find('(')));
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
  const std::set<std::string> Colour = {"color", "background-color", "border-bottom-color", "border-color",
                                        "border-left-color", "border-right-color", "border-top-color",
                                        "outline-color", "scrollbar-face-color", "scrollbar-arrow-color",
                                        "scrollbar-3dlight-color", "scrollbar-shadow-color",
                                        "scrollbar-darkshadow-color"};
  const std::set<std::string> Digit = {"font-size", "font-size-adjust", "line-height", "orphans", "widows",
                                       "counter-reset", "pitch-range", "richness", "speech-rate", "stress", "volume"};
  std::set<std::string> Named;
  for (const auto& P : CSSTable) {
    CheckText("CSS property", P.Name, 255);
    EXPECT_EQ(P.Name, Cp1251LowerCase(P.Name));
    CheckText(P.Name + " category", P.Category, 255);
    CheckText(P.Name + " description", P.Description, 255);
    CheckLines(P.Name + " values", P.Values.get(), 0, 1000);
    std::vector<std::string> Own = LinesOf(P.Values.get());
    const size_t Copied = P.Name == "font-family" ? Own.size() : Colour.count(P.Name) ? 16 : Digit.count(P.Name) ? 10 : 0;
    ASSERT_GE(Own.size(), Copied) << P.Name;
    Own.resize(Own.size() - Copied);
    for (const std::string& V : Own) {
      Named.insert(Cp1251LowerCase(V));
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
  EXPECT_EQ(Keys(CSSValueTable, CSSValueCount, &TCSSVals::Value, false).size(), size_t(CSSValueCount));
}

}  // namespace
