// The reference base's shared parts: the message pump and font source hooks and the
// three shared value lists.
#include "refbase/uBase.h"

#include <chrono>

#include "classlib/Forms.h"
#include "refbase/uBase_Internal.h"
#include "refbase/ValueLists_data.h"

namespace {

// The loops call it once per entry, thousands of times a start; a look at the messages
// every few milliseconds keeps the window as responsive at a fraction of the cost.
constexpr auto kPumpEvery = std::chrono::milliseconds(4);

void DefaultPump() {
  static std::chrono::steady_clock::time_point Last;
  const auto Now = std::chrono::steady_clock::now();
  if (Now - Last < kPumpEvery) return;
  Last = Now;
  if (Application) Application->ProcessMessages();
}

void DefaultFonts(TStrings* Into) {
  if (Screen) Into->AddStrings(Screen->Fonts());
}

TRefMessagePump Pump = &DefaultPump;
TRefFontSource Fonts = &DefaultFonts;

// The shared lists as rows of the ValueLists table, by the list's name.
void FillFromData(TStringList* List, std::string_view Name) {
  using namespace klv::refbase::data;
  const auto& D = ValueLists;
  for (int32_t I = 0; I < D.Rows; ++I)
    if (D.View(I, kValueLists_Name) == Name) D.AppendLines(List, I, kValueLists_Lines, nullptr);
}

}  // namespace

std::unique_ptr<TStringList> ColorList;
std::unique_ptr<TStringList> DigitList;
std::unique_ptr<TStringList> FontList;

void SetReferenceMessagePump(TRefMessagePump P) { Pump = P ? P : &DefaultPump; }
void ReferenceMessagePass() { Pump(); }
void SetReferenceFontSource(TRefFontSource S) { Fonts = S ? S : &DefaultFonts; }

void CreateValueLists() {
  ColorList = std::make_unique<TStringList>();
  FillFromData(ColorList.get(), "ColorList");
  DigitList = std::make_unique<TStringList>();
  FillFromData(DigitList.get(), "DigitList");
  FontList = std::make_unique<TStringList>();
  Fonts(FontList.get());
}

void FreeValueLists() {
  ColorList.reset();
  DigitList.reset();
  FontList.reset();
}

void FillAllReferenceTables() {
  CreateValueLists();
  FillHTMLTags();
  FillWMLTags();
  FillAttributes();
  FillAttrValues();
  FillEvents();
  FillPHPFunctions();
  FillPHPVars();
  FillCompileOptions();
  FillDirectives();
  FillASP();
  FillSSI();
  FillCSS();
  FillCSSVals();
  FillJS();
  FillJSProps();
  FillJSMethods();
  FillPerlFuncs1();
  FillPerlFuncs2();
  FillPerlVars();
  FillPerlKeywords();
  FillPerlAPI();
  FillVBSTypes();
  FillVBS();
  FillCurl();
  FillVRML();
}

namespace klv::refbase {

TStrings* SharedValueList(std::string_view Name) {
  if (Name == "ColorList") return ColorList.get();
  if (Name == "DigitList") return DigitList.get();
  if (Name == "FontList") return FontList.get();
  return nullptr;
}

}  // namespace klv::refbase
