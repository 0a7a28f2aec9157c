/*
 * Turns the tables of the reference base into pairs of a display text with colour and style marks
 * and the text to insert. The Add functions append such pairs to a popup's own lists;
 * AddGlobalCompletionItems runs them in a fixed order, and InitCompletion then copies the result,
 * so the global list has to be built before that call. The List methods refill one shared pair of
 * context lists, so a caller must use the result before asking for the next. In both pairs of
 * lists an entry and its insertion share the same index.
 */
#include "aids/CompletionLists.h"

#include "classlib/Scopes.h"
#include "classlib/ShortCuts.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompletionProposal.h"
#include "refbase/uBase.h"

namespace {

const std::string B(CompletionNameColumn);
// Placed where the name ends and the arguments or the value begin, so that the name alone stands
// out.
const std::string BoldOff = "\\style{-B}";

// Leaves S as it is when Ch does not occur, so a syntax text without a blank or bracket merely
// lacks that mark.
void InsertAfterFirst(std::string& S, char Ch, const std::string& What) {
  const size_t p = S.find(Ch);
  if (p != std::string::npos) S.insert(p + 1, What);
}
void InsertBeforeFirst(std::string& S, char Ch, const std::string& What) {
  const size_t p = S.find(Ch);
  if (p != std::string::npos) S.insert(p, What);
}

std::string Lower(const std::string& S) { return AnsiLowerCase(S); }

// Compares the first three characters, in this case only. A shorter text gives false.
bool StartsWithVar(const std::string& Syntax) { return Syntax.compare(0, 3, "var") == 0; }

void Add(TKlvCompletionProposal* CP, const std::string& Display, const std::string& Insert) {
  CP->AddItem(Display, Insert);
}

// Opens an update on both work lists, clears them and closes the updates on leaving, so
// that each list notifies once.
struct TWorkLists {
  TStringList* Items;
  TStringList* Inserts;
  TUpdateScope<TStrings> ItemsScope, InsertsScope;
  // The scopes are opened before the lists are cleared, so clearing and adding fall into one
  // update. Both lists must exist.
  TWorkLists(TStringList* AItems, TStringList* AInserts)
      : Items(AItems), Inserts(AInserts), ItemsScope(AItems), InsertsScope(AInserts) {
    Items->Clear();
    Inserts->Clear();
  }
  void Add(const std::string& Display, const std::string& Insert) {
    Items->Add(Display);
    Inserts->Add(Insert);
  }
};

}  // namespace

// --- Decorations ---------------------------------------------------------------

std::string FixedWordItem(std::string_view Color, std::string_view Word, std::string_view Name) {
  return std::string(Color) + std::string(Word) + B + std::string(Name);
}

// Expects the type, a blank and then the name: "int abs(x)" becomes "int ", B, "abs", BoldOff,
// "(x)". Without a "(" no BoldOff is set.
std::string SignatureDecoration(std::string_view Color, std::string_view Signature) {
  std::string S(Signature);
  InsertAfterFirst(S, ' ', B);
  InsertBeforeFirst(S, '(', BoldOff);
  return std::string(Color) + S;
}

std::string PerlFunctionDecoration(std::string_view Syntax) {
  std::string S(Syntax);
  // BoldOff has to go in while the first blank is still the one after the function name. Once
  // "perl " stands in front, the first blank is its own and B goes there: "push LIST" becomes
  // "perl ", B, "push ", BoldOff, "LIST".
  InsertAfterFirst(S, ' ', BoldOff);
  S = "perl " + S;
  InsertAfterFirst(S, ' ', B);
  return "\\color{$00FF0080}" + S;
}

std::string PHPVarDecoration(std::string_view Syntax) {
  std::string S(Syntax);
  // The "$" is added between type and name: "array x" becomes "array ", B, "$x". A syntax without
  // a blank gets neither B nor "$", and an empty one stays empty, without a colour.
  InsertAfterFirst(S, ' ', B + "$");
  if (!S.empty()) S = "\\color{$00D9D900}" + S;
  return S;
}

std::string DirectiveDecoration(std::string_view Syntax) {
  std::string S(Syntax);
  // Done before "directive " is put in front, as the blank of that word would otherwise be found
  // first.
  InsertBeforeFirst(S, ' ', BoldOff);
  return "\\color{$00C08000}directive " + B + S;
}

std::string CompileOptionDecoration(std::string_view Option) {
  std::string S = "\\color{$000DC8AC}compile " + B + std::string(Option);
  // The search also runs over the prefix, so neither the colour and kind nor B may contain "=".
  InsertBeforeFirst(S, '=', BoldOff);
  return S;
}

std::string CurlDecoration(std::string_view Syntax) {
  std::string S = B + std::string(Syntax);
  // B already stands in front here and is searched too, so it must not contain a blank.
  InsertBeforeFirst(S, ' ', BoldOff);
  return "\\color{$000CAF97}curl" + S;
}

// --- The global list -----------------------------------------------------------

void AddHTMLTagItems(TKlvCompletionProposal* CP) {
  for (const THTMLTags& E : HTMLTagTable) {
    const std::string n = Lower(E.Name);
    // The table holds the names in capitals, and both texts show them in small letters: an empty
    // element gives "<br>", another "<table></table>". AfterCodeCompletion later places the caret
    // by the form of this text.
    Add(CP, "\\color{$000000DF}html " + B + "<" + n + ">", E.Empty ? "<" + n + ">" : "<" + n + "></" + n + ">");
  }
}

void AddWMLTagItems(TKlvCompletionProposal* CP) {
  // Names are taken as stored, and an empty element closes itself: "<br/>".
  for (const TWMLTags& E : WMLTagTable)
    Add(CP, "\\color{$00000082}wml " + B + "<" + E.Name + ">",
        E.Empty ? "<" + E.Name + "/>" : "<" + E.Name + "></" + E.Name + ">");
}

void AddPHPFunctionItems(TKlvCompletionProposal* CP) {
  // The brackets in the insertion are what lets AfterCodeCompletion put the caret between them and
  // call up the parameters.
  for (const TPHPFunctions& E : PHPFunctionTable)
    Add(CP, SignatureDecoration("\\color{$00FF8000}", E.Syntax), E.Name + "()");
}

void AddPHPVarItems(TKlvCompletionProposal* CP) {
  for (const TPHPVars& E : PHPVarTable) Add(CP, PHPVarDecoration(E.Syntax), "$" + E.Name);
}

void AddCompileOptionItems(TKlvCompletionProposal* CP) {
  for (const TCompileOptions& E : CompileOptionTable) Add(CP, CompileOptionDecoration(E.Option), "--" + E.Name);
}

void AddDirectiveItems(TKlvCompletionProposal* CP) {
  for (const TDirectives& E : DirectiveTable) Add(CP, DirectiveDecoration(E.Syntax), E.Name);
}

void AddSSIItems(TKlvCompletionProposal* CP) {
  for (const TSSI& E : SSITable) Add(CP, FixedWordItem("\\color{$00FF8080}", "ssi ", E.Name), E.Name);
}

void AddASPItems(TKlvCompletionProposal* CP) {
  for (const TASP& E : ASPTable) Add(CP, FixedWordItem("\\color{$00A67000}", "asp ", E.Name), E.Name);
}

void AddJSObjectItems(TKlvCompletionProposal* CP) {
  for (const TJS& E : JSObjectTable) Add(CP, FixedWordItem("\\color{$007200AE}", "js object", E.Name), E.Name);
}

void AddVBSTypeItems(TKlvCompletionProposal* CP) {
  for (const TVBSTypes& E : VBSTypeTable) Add(CP, FixedWordItem("\\color{$008A008A}", "vbs type", E.Name), E.Name);
}

void AddPerlFunctionItems(TKlvCompletionProposal* CP) {
  for (const TPerlFuncs& E : PerlFuncTable) Add(CP, PerlFunctionDecoration(E.Syntax), E.Name + "()");
}

void AddPerlAPIItems(TKlvCompletionProposal* CP) {
  // The table mixes variables and functions. A syntax beginning with "var" inserts the bare name,
  // the others the name with "()".
  for (const TPerlAPI& E : PerlAPITable)
    Add(CP, SignatureDecoration("\\color{$00F510B7}", E.Syntax), StartsWithVar(E.Syntax) ? E.Name : E.Name + "()");
}

void AddPerlVarItems(TKlvCompletionProposal* CP) {
  for (const TPerlVars& E : PerlVarTable)
    Add(CP, FixedWordItem("\\color{$00CACA00}", "var ", "$" + E.Name), "$" + E.Name);
}

void AddPerlKeywordItems(TKlvCompletionProposal* CP) {
  for (const TPerlKeywords& E : PerlKeywordTable)
    Add(CP, FixedWordItem("\\color{$002291AC}", "keyword ", E.Name), E.Name);
}

void AddVBSFunctionItems(TKlvCompletionProposal* CP) {
  for (const TVBS& E : VBSTable) Add(CP, SignatureDecoration("\\color{$00C600C6}", E.Syntax), E.Name + "()");
}

void AddCurlItems(TKlvCompletionProposal* CP) {
  for (const TCurl& E : CurlTable) Add(CP, CurlDecoration(E.Syntax), E.Option);
}

void AddVRMLNodeItems(TKlvCompletionProposal* CP) {
  // An empty type has to be ruled out first, because find gives 0 for an empty text and the entry
  // would count as a node. The type is matched as a part of VRMLNodeTypes.
  for (const TVRML& E : VRMLTable)
    if (!E.Type.empty() && VRMLNodeTypes.find(E.Type) != std::string_view::npos)
      Add(CP, "\\color{$007300E6}" + E.Type + B + E.Name, E.Name);
}

// Appends without clearing, so a second call would list everything twice. The order of the calls
// is the order of the global list, which FillCompletion keeps within each of its parts. The scopes
// hold both lists in one update over all the calls.
void AddGlobalCompletionItems(TKlvCompletionProposal* CP) {
  TUpdateScope<TStrings> Items(CP->GetItemList()), Inserts(CP->GetInsertList());
  AddHTMLTagItems(CP);
  AddWMLTagItems(CP);
  AddPHPFunctionItems(CP);
  AddPHPVarItems(CP);
  AddCompileOptionItems(CP);
  AddDirectiveItems(CP);
  AddSSIItems(CP);
  AddASPItems(CP);
  AddJSObjectItems(CP);
  AddVBSTypeItems(CP);
  AddPerlFunctionItems(CP);
  AddPerlAPIItems(CP);
  AddPerlVarItems(CP);
  AddPerlKeywordItems(CP);
  AddVBSFunctionItems(CP);
  AddCurlItems(CP);
  AddVRMLNodeItems(CP);
}

// --- Settings ------------------------------------------------------------------

namespace {
void SetupFonts(TKlvCompletionProposal* CP) {
  CP->GetFont()->SetName("MS Sans Serif");
  // A negative height sets the size of the characters themselves, without the leading above them.
  CP->GetFont()->SetHeight(-11);
  CP->GetTitleFont()->SetName("MS Sans Serif");
  CP->GetTitleFont()->SetHeight(-11);
  CP->GetTitleFont()->SetStyle({fsBold});
}
}  // namespace

void SetupKlvCP(TKlvCompletionProposal* KlvCP, int32_t CodeDelay) {
  KlvCP->SetDefaultType(ctCode);
  // scoUseInsertList is needed because the display texts differ from what is inserted, and
  // scoUsePrettyText because they hold colour, column and style marks.
  KlvCP->SetOptions(TKlvCompletionOptions{scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText, scoUseBuiltInTimer,
                                          scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter});
  KlvCP->SetShortCut(ShortCut(VK_SPACE, {ssCtrl}));
  KlvCP->SetTimerInterval(CodeDelay);
  KlvCP->SetWidth(320);
  KlvCP->SetClBackground(clWindow);
  // Cleared first, so that setting up the same popup again leaves one column and not two.
  KlvCP->GetColumns()->Clear();
  KlvCP->GetColumns()->AddColumn()->SetBiggestWord("procedure012");
  SetupFonts(KlvCP);
}

void SetupKlvCPParams(TKlvCompletionProposal* KlvCPParams) {
  KlvCPParams->SetDefaultType(ctParams);
  KlvCPParams->SetOptions(TKlvCompletionOptions{scoLimitToMatchedText, scoUsePrettyText, scoUseBuiltInTimer});
  // AfterCodeCompletion presses this same combination after inserting a function such as "abs()",
  // so a change here has to be made there too.
  KlvCPParams->SetShortCut(ShortCut(VK_SPACE, {ssCtrl, ssShift}));
  KlvCPParams->SetTimerInterval(1000);
  KlvCPParams->SetWidth(262);
  KlvCPParams->SetClBackground(clInfoBk);
  KlvCPParams->GetColumns()->Clear();
  SetupFonts(KlvCPParams);
}

// --- Function names, method texts, field items ---------------------------------

void BuildParamFunctionNames(TStrings* List) {
  if (!List) return;
  TUpdateScope<TStrings> Scope(List);
  for (const TVRML& E : VRMLTable)
    if (E.MethodSyntax.find('(') != std::string::npos) List->Add(E.Name);
  for (const TPerlAPI& E : PerlAPITable)
    if (!StartsWithVar(E.Syntax)) List->Add(Lower(E.Name));
  for (const TVBS& E : VBSTable) List->Add(E.Name);
  for (const TJSMethods& E : JSMethodTable) List->Add(E.Name);
  for (const TPerlFuncs& E : PerlFuncTable) List->Add(E.Name);
  for (const TPHPFunctions& E : PHPFunctionTable) List->Add(E.Name);
}

// Gives the syntax without its object: "window.open(url)" becomes "open(url)". A name not in the
// table comes back as given, and so does one whose first entry has no syntax. A syntax without a
// dot is returned whole.
std::string JSMethodText(std::string_view Method) {
  if (Method.empty()) return {};
  std::string Result(Method);
  const std::string Key = Lower(Result);
  for (const TJSMethods& E : JSMethodTable) {
    // The name sought is in small letters, so an entry is found only if the table holds it that
    // way.
    if (E.Name != Key) continue;
    if (E.Syntax.empty()) return Result;
    Result = E.Syntax;
    const size_t Dot = E.Syntax.find('.');
    if (Dot == std::string::npos) return Result;
    const size_t Paren = E.Syntax.find('(');
    // The dot must come before the bracket to separate object and method. In "f(a.b)" it belongs
    // to an argument, so the whole syntax is kept as the result for now and the search goes on.
    if (Paren == std::string::npos || Paren > Dot) return E.Syntax.substr(Dot + 1);
    // "(" before the first ".": the call form of another entry of the same name may fit.
  }
  return Result;
}

// The first entry of that name decides, matched with its case. An unknown name gives false, so
// ListTagAttributes adds "=" to it.
bool AttributeTakesNoValue(std::string_view Name) {
  if (Name.empty()) return false;
  for (const TAttributes& E : AttributeTable)
    if (E.Name == Name) return E.NoValue;
  return false;
}

void VRMLFieldItem(std::string_view Field, std::string& Display, std::string& Insert) {
  static const std::string C = "\\color{$007300E6}";
  const int32_t i = IndexOfVRMLName(Field);
  if (i < 0) {
    // Not in the built-in data; shown by its own name.
    Insert = std::string(Field);
    Display = C + B + Insert;
    return;
  }
  const TVRML& E = VRMLTable[i];
  Insert = E.Name;
  if (E.MethodSyntax.find('(') != std::string::npos) {
    Display = SignatureDecoration(C, E.MethodSyntax);
    // The brackets are added for a method unless the name in the table already has one, which
    // would give them twice.
    if (Insert.find('(') == std::string::npos) Insert += "()";
  } else {
    Display = C + E.Type + B + E.Name;
  }
}

// --- TCompletionLists ----------------------------------------------------------

TCompletionLists::TCompletionLists()
    : FCtxItemTexts(std::make_unique<TStringList>()),
      FCtxInsertTexts(std::make_unique<TStringList>()),
      FRefItemTexts(std::make_unique<TStringList>()),
      FRefInsertTexts(std::make_unique<TStringList>()),
      FParamFuncNames(std::make_unique<TStringList>()) {}
TCompletionLists::~TCompletionLists() = default;

// Takes its copy of the global list from KlvCP, whose lists must be filled by then; with a null
// KlvCP the copy stays empty. The copy is kept apart because the popup's own lists are refilled
// for the context at the caret.
void TCompletionLists::InitCompletion(TKlvCompletionProposal* KlvCP, TKlvCompletionProposal* KlvCPParams) {
  FCtxItemTexts->Clear();
  FCtxInsertTexts->Clear();
  FRefItemTexts->Clear();
  FRefInsertTexts->Clear();
  FParamFuncNames->Clear();
  BuildParamFunctionNames(FParamFuncNames.get());
  if (KlvCP) {
    FRefItemTexts->Assign(KlvCP->GetItemList());
    FRefInsertTexts->Assign(KlvCP->GetInsertList());
  }
  if (KlvCPParams) {
    KlvCPParams->SetEndOfTokenChr("");
    KlvCPParams->SetTriggerChars("(");
  }
  if (KlvCP) {
    KlvCP->SetEndOfTokenChr(std::string(KlvCPEndOfTokenChars));
    KlvCP->SetTriggerChars(std::string(KlvCPTriggerChars));
  }
}

void TCompletionLists::ListAttributeValues(std::string_view AttrName) {
  TWorkLists W(FCtxItemTexts.get(), FCtxInsertTexts.get());
  // The lists are already cleared at this point, so an empty name leaves them empty and not with
  // the values of the call before. The other List methods that take a name do the same.
  if (AttrName.empty()) return;
  for (const TAttributes& E : AttributeTable) {
    if (E.Name != AttrName) continue;
    if (E.Values)
      for (int32_t i = 0; i < E.Values->GetCount(); ++i)
        W.Add(FixedWordItem("\\color{$0000B3B3}", "value ", E.Values->Get(i)), E.Values->Get(i));
    // The first entry of the name ends the search, even if it has no values. The name is compared
    // with its case.
    return;
  }
}

void TCompletionLists::ListTagAttributes(std::string_view TagName) {
  TWorkLists W(FCtxItemTexts.get(), FCtxInsertTexts.get());
  if (TagName.empty()) return;
  // The tags are stored in capitals, so "table" and "Table" both find the entry.
  const std::string Key = AnsiUpperCase(std::string(TagName));
  for (const THTMLTags& E : HTMLTagTable) {
    if (E.Name != Key) continue;
    if (E.Attributes)
      for (int32_t i = 0; i < E.Attributes->GetCount(); ++i) {
        const std::string A = E.Attributes->Get(i);
        // "align" is inserted as "align=", which AfterCodeCompletion then uses to bring up the
        // values; an attribute that takes no value goes in as the bare name.
        W.Add(FixedWordItem("\\color{$000080FF}", "attr ", A), AttributeTakesNoValue(A) ? A : A + "=");
      }
    if (E.Events)
      for (int32_t i = 0; i < E.Events->GetCount(); ++i) {
        const std::string Ev = E.Events->Get(i);
        W.Add(FixedWordItem("\\color{$0000C400}", "event ", Ev), Ev + "=");
      }
    return;
  }
}

void TCompletionLists::ListJSObjectMembers(std::string_view ObjectName) {
  TWorkLists W(FCtxItemTexts.get(), FCtxInsertTexts.get());
  if (ObjectName.empty()) return;
  for (const TJS& E : JSObjectTable) {
    // Compared with its case, as JavaScript names are. Properties come first, then methods, then
    // events.
    if (E.Name != ObjectName) continue;
    if (E.Properties)
      for (int32_t i = 0; i < E.Properties->GetCount(); ++i)
        W.Add(FixedWordItem("\\color{$000099FF}", "property ", E.Properties->Get(i)), E.Properties->Get(i));
    if (E.Methods)
      for (int32_t i = 0; i < E.Methods->GetCount(); ++i) {
        const std::string M = E.Methods->Get(i);
        // The word "method " supplies the first blank, after which SignatureDecoration puts B.
        // When JSMethodText returns the bare name there is no bracket, yet "()" is still inserted.
        W.Add(SignatureDecoration("\\color{$00E100E1}", "method " + JSMethodText(M)), M + "()");
      }
    if (E.Events)
      for (int32_t i = 0; i < E.Events->GetCount(); ++i)
        W.Add(FixedWordItem("\\color{$0000D500}", "event ", E.Events->Get(i)), E.Events->Get(i));
    return;
  }
}

void TCompletionLists::ListCSSValues(std::string_view PropertyName) {
  TWorkLists W(FCtxItemTexts.get(), FCtxInsertTexts.get());
  if (PropertyName.empty()) return;
  const std::string Key = Lower(std::string(PropertyName));
  for (const TCSS& E : CSSTable) {
    if (E.Name != Key) continue;
    if (E.Values)
      for (int32_t i = 0; i < E.Values->GetCount(); ++i)
        W.Add(FixedWordItem("\\color{$0000C1C1}", "css value ", E.Values->Get(i)), E.Values->Get(i));
    return;
  }
}

void TCompletionLists::ListCSSProperties() {
  TWorkLists W(FCtxItemTexts.get(), FCtxInsertTexts.get());
  for (const TCSS& E : CSSTable) W.Add(FixedWordItem("\\color{$000C4ED6}", "css ", E.Name), E.Name);
}

void TCompletionLists::ListVRMLFields(std::string_view NodeName) {
  TWorkLists W(FCtxItemTexts.get(), FCtxInsertTexts.get());
  if (NodeName.empty()) return;
  const std::string Key = Lower(std::string(NodeName));
  for (const TVRML& E : VRMLTable) {
    // Both sides are put in small letters, since the table keeps the names in mixed case for
    // display.
    if (Lower(E.Name) != Key) continue;
    // A field list whose first entry is empty counts as no fields, so the lists stay empty instead
    // of showing a blank line.
    if (!E.Fields || E.Fields->GetCount() == 0 || E.Fields->Get(0).empty()) return;
    for (int32_t i = 0; i < E.Fields->GetCount(); ++i) {
      std::string Display, Insert;
      // A field is looked up in the same table for its type or method syntax; one that is not
      // found there is still listed by its own name.
      VRMLFieldItem(E.Fields->Get(i), Display, Insert);
      W.Add(Display, Insert);
    }
    return;
  }
}
