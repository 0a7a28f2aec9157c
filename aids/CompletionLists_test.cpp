/*
 * Checks the completion lists against literal pretty-text strings and against the reference tables
 * they are built from. One suite feeds plain strings to the decoration functions; the fixture
 * suite fills the reference base once, then gives each test a new form with two empty proposals.
 * From there the tests go from the single builders to the joined global list, on to the context
 * lists and the parameter-hint names, and end with the settings and the snapshot. Item counts and
 * list order are written out as numbers, so adding a table entry or moving a builder means
 * changing them here too.
 */
#include "aids/CompletionLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "aids/AidsTestUtil.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/ShortCuts.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompletionProposal.h"

using namespace klv::classlib::testutil;

namespace {

// Spelled out instead of taken from CompletionNameColumn, so a change to that constant makes the
// comparisons below fail.
const std::string B = "\\column{}\\style{+B}\\color{clBlack}";

// The context tests call the builders of Lists without a prior InitCompletion, so those builders
// have to work before it has run.
class CompletionLists : public ControlTest {
 protected:
  // Runs once, before the first test of this suite, so the tests share one filled set of tables
  // and must not alter them.
  static void SetUpTestSuite() { aids_test::FillReferenceBase(); }
  void SetUp() override {
    Form = PlainForm(400, 300);
    // Both proposals are created with the form as owner and are not deleted here. A test may
    // append to them freely, because the next test gets a new pair.
    KlvCP = new TKlvCompletionProposal(Form.get());
    KlvCPParams = new TKlvCompletionProposal(Form.get());
  }
  void TearDown() override {
    // The form goes before the base class tears down. KlvCP and KlvCPParams still hold their old
    // addresses afterwards and must not be used.
    Form.reset();
    ControlTest::TearDown();
  }
  // Returns copies, so a result stays valid for comparison after a later builder has cleared or
  // refilled the list.
  std::vector<std::string> Items(TStrings* L) const {
    std::vector<std::string> V;
    for (int32_t i = 0; i < L->GetCount(); ++i) V.push_back(L->Get(i));
    return V;
  }
  // (display, insert) of KlvCP's item at i
  std::pair<std::string, std::string> At(int32_t i) const {
    return {KlvCP->GetItemList()->Get(i), KlvCP->GetInsertList()->Get(i)};
  }
  // Returns the first exact match, or -1. Where two lists share an insert text, the item of the
  // earlier list is the one found.
  int32_t FindInsert(const std::string& Insert) const {
    for (int32_t i = 0; i < KlvCP->GetInsertList()->GetCount(); ++i)
      if (KlvCP->GetInsertList()->Get(i) == Insert) return i;
    return -1;
  }

  TOwned<TForm> Form;
  TKlvCompletionProposal* KlvCP = nullptr;
  TKlvCompletionProposal* KlvCPParams = nullptr;
  TCompletionLists Lists;
};

}  // namespace

// The cut positions are the point of these cases. In "f(x y)" the first blank lies inside the
// parentheses, so the name column lands before "y" while bold still ends before "(". "nameonly"
// has neither blank nor parenthesis and gets just the colour. Bold ends before "=" in a compile
// option, but before the blank in a directive or curl option. The kind word "curl" has no blank
// after it, unlike "perl " or "compile ". An empty PHP variable gives an empty string, without
// even a colour.
TEST(CompletionDecorations, ThePartsOfEachDecoration) {
  struct Case {
    std::string Got, Want;
  } Cases[] = {
      {SignatureDecoration("\\color{$00FF8000}", "string addslashes(string str)"),
       "\\color{$00FF8000}string " + B + "addslashes\\style{-B}(string str)"},
      {SignatureDecoration("\\color{C}", "nameonly"), "\\color{C}nameonly"},
      {SignatureDecoration("\\color{C}", "f(x y)"), "\\color{C}f\\style{-B}(x " + B + "y)"},
      {PerlFunctionDecoration("abs (x)"), "\\color{$00FF0080}perl " + B + "abs \\style{-B}(x)"},
      {PerlFunctionDecoration("time"), "\\color{$00FF0080}perl " + B + "time"},
      {PHPVarDecoration("string DOCUMENT_ROOT"), "\\color{$00D9D900}string " + B + "$DOCUMENT_ROOT"},
      {PHPVarDecoration(""), ""},
      {DirectiveDecoration("asp_tags boolean"), "\\color{$00C08000}directive " + B + "asp_tags\\style{-B} boolean"},
      {CompileOptionDecoration("--with-mysql=DIR"), "\\color{$000DC8AC}compile " + B + "--with-mysql\\style{-B}=DIR"},
      {CompileOptionDecoration("--enable-debug"), "\\color{$000DC8AC}compile " + B + "--enable-debug"},
      {CurlDecoration("-A <agent string>"), "\\color{$000CAF97}curl" + B + "-A\\style{-B} <agent string>"},
      {CurlDecoration("-a"), "\\color{$000CAF97}curl" + B + "-a"},
      {FixedWordItem("\\color{$00FF8080}", "ssi ", "echo"), "\\color{$00FF8080}ssi " + B + "echo"},
  };
  for (const auto& C : Cases) EXPECT_EQ(C.Got, C.Want);
}

TEST_F(CompletionLists, SeventeenBuildersInTheirOrderAndCounts) {
  using TBuilder = void (*)(TKlvCompletionProposal*);
  struct Step {
    const char* Name;
    TBuilder Build;
    int32_t Count;
  } Steps[] = {
      {"html", AddHTMLTagItems, 112},
      {"wml", AddWMLTagItems, 34},
      {"php functions", AddPHPFunctionItems, 1215},
      {"php vars", AddPHPVarItems, 30},
      {"compile", AddCompileOptionItems, 38},
      {"directives", AddDirectiveItems, 86},
      {"ssi", AddSSIItems, 86},
      {"asp", AddASPItems, 11},
      {"js objects", AddJSObjectItems, 63},
      {"vbs types", AddVBSTypeItems, 12},
      {"perl functions", AddPerlFunctionItems, 184},
      {"perl api", AddPerlAPIItems, 262},
      {"perl vars", AddPerlVarItems, 77},
      {"perl keywords", AddPerlKeywordItems, 20},
      {"vbs functions", AddVBSFunctionItems, 87},
      {"curl", AddCurlItems, 142},
      {"vrml nodes", AddVRMLNodeItems, 100},
  };
  int32_t Total = 0;
  // Start index of each builder's items, parallel to Steps; the colour check at the end cuts the
  // joined list with it.
  std::vector<int32_t> Starts;
  for (const Step& S : Steps) {
    // Builders append, so a builder's own count is the growth of the list, not its length.
    const int32_t Before = KlvCP->GetItemList()->GetCount();
    Starts.push_back(Before);
    S.Build(KlvCP);
    EXPECT_EQ(KlvCP->GetItemList()->GetCount() - Before, S.Count) << S.Name;
    // Display and insert texts are paired by index. Comparing the lengths after each builder names
    // the one that broke the pairing; one missing insert text would shift every later pair.
    EXPECT_EQ(KlvCP->GetInsertList()->GetCount(), KlvCP->GetItemList()->GetCount()) << S.Name;
    Total += S.Count;
  }
  EXPECT_EQ(Total, GlobalCompletionItemCount);

  // The one-call form gives the same lists, byte for byte.
  const auto Display = Items(KlvCP->GetItemList()), Insert = Items(KlvCP->GetInsertList());
  // A fresh proposal is needed because KlvCP already holds the 2559 items and another run would
  // append to them.
  auto* Other = new TKlvCompletionProposal(Form.get());
  AddGlobalCompletionItems(Other);
  EXPECT_EQ(Items(Other->GetItemList()), Display);
  EXPECT_EQ(Items(Other->GetInsertList()), Insert);

  // Every item begins with its list's colour command.
  const char* Colors[] = {"$000000DF", "$00000082", "$00FF8000", "$00D9D900", "$000DC8AC", "$00C08000",
                          "$00FF8080", "$00A67000", "$007200AE", "$008A008A", "$00FF0080", "$00F510B7",
                          "$00CACA00", "$002291AC", "$00C600C6", "$000CAF97", "$007300E6"};
  // Colors runs parallel to Steps. Starts begins 0, 112, 146, so the html colour is expected on
  // items 0 to 111 and the wml colour on 112 to 145; the last slice ends at Total. rfind with
  // position 0 is a prefix test.
  for (size_t s = 0; s < Starts.size(); ++s) {
    const int32_t End = s + 1 < Starts.size() ? Starts[s + 1] : Total;
    for (int32_t i = Starts[s]; i < End; ++i)
      ASSERT_EQ(Display[i].rfind(std::string("\\color{") + Colors[s] + "}", 0), 0u) << Steps[s].Name << " " << i;
  }
}

TEST_F(CompletionLists, ItemsExactToTheByte) {
  AddGlobalCompletionItems(KlvCP);
  // Stops the test on a wrong count, since the fixed index 2558 further down relies on it.
  ASSERT_EQ(KlvCP->GetItemList()->GetCount(), 2559);
  struct Case {
    const char* Insert;
    std::string Display;
  } Cases[] = {
      {"addslashes()", "\\color{$00FF8000}string " + B + "addslashes\\style{-B}(string str)"},
      {"<br>", "\\color{$000000DF}html " + B + "<br>"},
      {"<table></table>", "\\color{$000000DF}html " + B + "<table>"},
      {"<!--  -->", "\\color{$000000DF}html " + B + "<!--  -->"},
      {"<br/>", "\\color{$00000082}wml " + B + "<br>"},
      {"$argv", "\\color{$00D9D900}array " + B + "$argv"},
      {"$DOCUMENT_ROOT", "\\color{$00D9D900}string " + B + "$DOCUMENT_ROOT"},
      {"--with-mysql", "\\color{$000DC8AC}compile " + B + "--with-mysql\\style{-B}=DIR"},
      {"asp_tags", "\\color{$00C08000}directive " + B + "asp_tags\\style{-B} boolean"},
      {"-A", "\\color{$000CAF97}curl" + B + "-A\\style{-B} <agent string>"},
      {"CLASS", "\\color{$00F510B7}var " + B + "CLASS"},
      {"Box", "\\color{$007300E6}shapes" + B + "Box"},
  };
  for (const auto& C : Cases) {
    const int32_t i = FindInsert(C.Insert);
    // FindInsert gives -1 for a missing text, which must not reach At as an index.
    ASSERT_GE(i, 0) << C.Insert;
    EXPECT_EQ(At(i).first, C.Display) << C.Insert;
  }
  // HTML first, VRML last
  EXPECT_EQ(At(0).first.rfind("\\color{$000000DF}html ", 0), 0u);
  EXPECT_EQ(At(2558).first.rfind("\\color{$007300E6}", 0), 0u);
  // a Perl function
  const int32_t PerlAbs = 112 + 34 + 1215 + 30 + 38 + 86 + 86 + 11 + 63 + 12 + IndexOfPerlFunc("abs");
  // The ten lists ahead of the Perl functions hold 1687 items, so the item sits at 1687 plus its
  // table index. FindInsert would not do if an earlier list also had "abs()". The insert text
  // drops both the arguments and the blank before them.
  EXPECT_EQ(At(PerlAbs),
            std::make_pair("\\color{$00FF0080}perl " + B + "abs \\style{-B}([VALUE])", std::string("abs()")));
}

TEST_F(CompletionLists, ContextListsReplaceTheWorkLists) {
  // tag attributes: an attribute without a value stands alone, the others and every event
  // take "="
  Lists.ListTagAttributes("input");
  const auto Display = Items(Lists.CtxItemTexts()), Insert = Items(Lists.CtxInsertTexts());
  ASSERT_EQ(Display.size(), Insert.size());
  const int32_t Tag = IndexOfHTMLTag("INPUT");
  // Attributes fill the first indexes and events follow, which is why the loop below tells them
  // apart by comparing i with the attribute count.
  ASSERT_EQ(int32_t(Display.size()), HTMLTagTable[Tag].Attributes->GetCount() + HTMLTagTable[Tag].Events->GetCount());
  bool SawChecked = false;
  for (size_t i = 0; i < Insert.size(); ++i) {
    if (Insert[i] == "checked") SawChecked = true;
    if (i < size_t(HTMLTagTable[Tag].Attributes->GetCount())) {
      const std::string A = HTMLTagTable[Tag].Attributes->Get(int32_t(i));
      EXPECT_EQ(Display[i], "\\color{$000080FF}attr " + B + A);
      // The expected text relies on AttributeTakesNoValue itself, so this line alone would not
      // notice a wrong flag. The fixed checks on "checked" after the loop pin the result down.
      EXPECT_EQ(Insert[i], AttributeTakesNoValue(A) ? A : A + "=");
    } else {
      EXPECT_EQ(Display[i].rfind("\\color{$0000C400}event " + B, 0), 0u);
      EXPECT_EQ(Insert[i].back(), '=');
    }
  }
  EXPECT_TRUE(SawChecked);
  EXPECT_TRUE(AttributeTakesNoValue("checked"));
  EXPECT_FALSE(AttributeTakesNoValue("CHECKED"));
  EXPECT_FALSE(AttributeTakesNoValue(""));

  // attribute values: exact name only
  Lists.ListAttributeValues("align");
  EXPECT_GT(Lists.CtxItemTexts()->GetCount(), 0);
  EXPECT_EQ(Lists.CtxItemTexts()->Get(0), "\\color{$0000B3B3}value " + B + Lists.CtxInsertTexts()->Get(0));
  // The lists still hold the values of "align" here, so the zero counts show that a name without a
  // match also clears them.
  Lists.ListAttributeValues("ALIGN");
  EXPECT_EQ(Lists.CtxItemTexts()->GetCount(), 0);
  EXPECT_EQ(Lists.CtxInsertTexts()->GetCount(), 0);

  // CSS values: the key is lower-cased
  Lists.ListCSSValues("COLOR");
  const int32_t Color = IndexOfCSS("color");
  EXPECT_EQ(Lists.CtxItemTexts()->GetCount(), CSSTable[Color].Values->GetCount());
  EXPECT_EQ(Lists.CtxItemTexts()->Get(0), "\\color{$0000C1C1}css value " + B + CSSTable[Color].Values->Get(0));

  Lists.ListCSSProperties();
  EXPECT_EQ(Lists.CtxItemTexts()->GetCount(), 146);
  EXPECT_EQ(Lists.CtxItemTexts()->Get(0), "\\color{$000C4ED6}css " + B + CSSTable[0].Name);

  // JavaScript members: properties, methods, events
  Lists.ListJSObjectMembers("math");
  const auto JS = Items(Lists.CtxItemTexts()), JSIns = Items(Lists.CtxInsertTexts());
  bool SawAbs = false;
  for (size_t i = 0; i < JS.size(); ++i)
    if (JSIns[i] == "abs()") {
      SawAbs = true;
      EXPECT_EQ(JS[i], "\\color{$00E100E1}method " + B + "abs\\style{-B}(Number)");
    }
  // Without this flag the loop would pass silently if "abs()" were missing from the members.
  EXPECT_TRUE(SawAbs);
  Lists.ListJSObjectMembers("Math");  // exact: the callers pass lower case
  EXPECT_EQ(Lists.CtxItemTexts()->GetCount(), 0);

  // empty keys leave both lists empty
  Lists.ListTagAttributes("");
  EXPECT_EQ(Lists.CtxItemTexts()->GetCount(), 0);
}

TEST_F(CompletionLists, VRMLFieldsAndTheirItems) {
  Lists.ListVRMLFields("BOX");
  const int32_t Box = IndexOfVRMLName("box");
  ASSERT_EQ(Lists.CtxItemTexts()->GetCount(), VRMLTable[Box].Fields->GetCount());
  const std::string Field = VRMLTable[Box].Fields->Get(0);
  // A field is stored as a name that is itself an entry of VRMLTable; the kind word comes from
  // that entry's Type and is followed directly by the name column, with no blank.
  const TVRML& E = VRMLTable[IndexOfVRMLName(Field)];
  EXPECT_EQ(Lists.CtxInsertTexts()->Get(0), E.Name);
  EXPECT_EQ(Lists.CtxItemTexts()->Get(0), "\\color{$007300E6}" + E.Type + B + E.Name);

  // a field with a call form: signature decoration and "()"
  for (int32_t i = 0; i < VRMLCount; ++i) {
    const TVRML& M = VRMLTable[i];
    // VRMLFieldItem receives a name, not an index. Where a name occurs more than once, just the
    // entry the lookup returns can be compared, so the others are skipped.
    if (M.MethodSyntax.find('(') == std::string::npos || IndexOfVRMLName(M.Name) != i) continue;
    std::string Display, Insert;
    VRMLFieldItem(M.Name, Display, Insert);
    EXPECT_EQ(Display, SignatureDecoration("\\color{$007300E6}", M.MethodSyntax));
    // A name that already contains "(" is inserted unchanged; otherwise "()" is added.
    EXPECT_EQ(Insert, M.Name.find('(') == std::string::npos ? M.Name + "()" : M.Name);
  }

  // a node without fields adds nothing
  for (int32_t i = 0; i < VRMLCount; ++i)
    if (VRMLTable[i].Fields->GetCount() == 0 && IndexOfVRMLName(VRMLTable[i].Name) == i) {
      // The work lists still hold the fields of "BOX", so a count of zero also proves the
      // clearing.
      Lists.ListVRMLFields(VRMLTable[i].Name);
      EXPECT_EQ(Lists.CtxItemTexts()->GetCount(), 0) << VRMLTable[i].Name;
      break;
    }
}

TEST_F(CompletionLists, JSMethodTextCutsTheObjectOffTheCallForm) {
  EXPECT_EQ(JSMethodText("abs"), "abs(Number)");
  // The lookup ignores case and the result takes the table's spelling, while an unknown name comes
  // back as given.
  EXPECT_EQ(JSMethodText("ABS"), "abs(Number)");
  EXPECT_EQ(JSMethodText(""), "");
  EXPECT_EQ(JSMethodText("nosuchmethod"), "nosuchmethod");
  for (int32_t i = 0; i < JSMethodCount; ++i) {
    const TJSMethods& M = JSMethodTable[i];
    if (IndexOfJSMethod(M.Name) != i) continue;
    const std::string Got = JSMethodText(M.Name);
    // An empty syntax gives the bare name, a syntax without a dot is kept whole, and otherwise the
    // text after the first dot is expected. The last branch wants that dot ahead of any "(", since
    // in a form like "f(a.b)" it belongs to the arguments.
    if (M.Syntax.empty()) {
      EXPECT_EQ(Got, M.Name);
    } else if (M.Syntax.find('.') == std::string::npos) {
      EXPECT_EQ(Got, M.Syntax);
    } else if (M.Syntax.find('(') == std::string::npos || M.Syntax.find('(') > M.Syntax.find('.')) {
      EXPECT_EQ(Got, M.Syntax.substr(M.Syntax.find('.') + 1)) << M.Name;
    }
  }
}

TEST_F(CompletionLists, ParamFunctionNamesInTheirOrder) {
  TStringList Names;
  BuildParamFunctionNames(&Names);
  int32_t VRMLMethods = 0, APIFunctions = 0;
  for (const TVRML& E : VRMLTable) VRMLMethods += E.MethodSyntax.find('(') != std::string::npos;
  // Entries whose syntax starts with "var" are variables and are not counted; each comparison adds
  // 0 or 1.
  for (const TPerlAPI& E : PerlAPITable) APIFunctions += E.Syntax.compare(0, 3, "var") != 0;
  EXPECT_EQ(VRMLMethods, 53);
  // The sum follows the order of the blocks, and the checks below use its partial sums as start
  // indexes: VBS after the VRML and API names, JavaScript 87 later, Perl another 227 later. A
  // wrong total stops the test before those reads.
  ASSERT_EQ(Names.GetCount(), VRMLMethods + APIFunctions + 87 + 227 + 184 + 1215);
  EXPECT_EQ(Names.Get(Names.GetCount() - 1), PHPFunctionTable[1214].Name);
  EXPECT_EQ(Names.Get(VRMLMethods + APIFunctions), VBSTable[0].Name);
  EXPECT_EQ(Names.Get(VRMLMethods + APIFunctions + 87), JSMethodTable[0].Name);
  EXPECT_EQ(Names.Get(VRMLMethods + APIFunctions + 87 + 227), PerlFuncTable[0].Name);
  // Perl API names are stored in lower case, so the variable CLASS would show up as "class", the
  // spelling the next check looks for.
  for (int32_t i = VRMLMethods; i < VRMLMethods + APIFunctions; ++i)
    EXPECT_EQ(Names.Get(i), AnsiLowerCase(Names.Get(i)));
  // a Perl API variable is not there
  for (int32_t i = VRMLMethods; i < VRMLMethods + APIFunctions; ++i) EXPECT_NE(Names.Get(i), "class");
}

TEST_F(CompletionLists, SettingsOfBothProposals) {
  // 1500 differs from the default of 2000, so the interval check below proves that the argument
  // arrives.
  SetupKlvCP(KlvCP, 1500);
  SetupKlvCPParams(KlvCPParams);
  AddGlobalCompletionItems(KlvCP);
  // Must follow AddGlobalCompletionItems, because the snapshot copies what KlvCP holds at this
  // moment. It also has to run before the character checks, as the setup functions leave the
  // characters to it.
  Lists.InitCompletion(KlvCP, KlvCPParams);

  EXPECT_EQ(KlvCP->GetDefaultType(), ctCode);
  EXPECT_EQ(KlvCP->GetOptions(),
            (TKlvCompletionOptions{scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText, scoUseBuiltInTimer,
                                   scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter}));
  EXPECT_EQ(KlvCP->GetShortCut(), ShortCut(VK_SPACE, {ssCtrl}));
  EXPECT_EQ(KlvCP->GetTimerInterval(), 1500);
  EXPECT_EQ(KlvCP->GetWidth(), 320);
  EXPECT_EQ(KlvCP->GetClBackground(), clWindow);
  ASSERT_EQ(KlvCP->GetColumns()->GetCount(), 1);
  EXPECT_EQ(KlvCP->GetColumns()->GetColumn(0)->GetBiggestWord(), "procedure012");
  EXPECT_EQ(KlvCP->GetFont()->GetName(), "MS Sans Serif");
  EXPECT_EQ(KlvCP->GetFont()->GetHeight(), -11);
  EXPECT_TRUE(KlvCP->GetTitleFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(KlvCP->GetEndOfTokenChr(), "()[]{}>='\":;,. ");
  // "<" and "$" open a completion but are not among the end-of-token characters; both sets include
  // the blank at the end of the string.
  EXPECT_EQ(KlvCP->GetTriggerChars(), "{<>$='\":. ");

  EXPECT_EQ(KlvCPParams->GetDefaultType(), ctParams);
  EXPECT_EQ(KlvCPParams->GetOptions(),
            (TKlvCompletionOptions{scoLimitToMatchedText, scoUsePrettyText, scoUseBuiltInTimer}));
  EXPECT_EQ(KlvCPParams->GetShortCut(), ShortCut(VK_SPACE, {ssCtrl, ssShift}));
  EXPECT_EQ(KlvCPParams->GetTimerInterval(), 1000);
  EXPECT_EQ(KlvCPParams->GetWidth(), 262);
  EXPECT_EQ(KlvCPParams->GetClBackground(), clInfoBk);
  EXPECT_EQ(KlvCPParams->GetColumns()->GetCount(), 0);
  EXPECT_EQ(KlvCPParams->GetEndOfTokenChr(), "");
  EXPECT_EQ(KlvCPParams->GetTriggerChars(), "(");

  // the snapshot is the global list, byte for byte
  EXPECT_EQ(Items(Lists.RefItemTexts()), Items(KlvCP->GetItemList()));
  EXPECT_EQ(Items(Lists.RefInsertTexts()), Items(KlvCP->GetInsertList()));
  // Two empty lists would also compare equal, so the count is checked separately.
  EXPECT_EQ(Lists.RefItemTexts()->GetCount(), 2559);
  EXPECT_GT(Lists.ParamFuncNames()->GetCount(), 1215);
  EXPECT_GE(Lists.ParamFuncNames()->IndexOf("STRLEN"), 0);  // looked up without regard to case
}
