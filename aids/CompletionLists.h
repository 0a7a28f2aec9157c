// The items of the completion popup (KlvCP) and the parameter hint (KlvCPParams): the
// global list of seventeen builders over the reference tables, the context lists built on
// demand from one named entry, the function names the parameter hint knows and the
// start-up settings of both proposals.
//
// A display text is pretty text: the kind's colour command, the kind word, then
// "\column{}\style{+B}\color{clBlack}" and the name in bold, then (after "\style{-B}")
// the rest of a signature in regular weight. The insert text sits at the same index of
// the proposal's InsertList.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/Strings.h"

class TKlvCompletionProposal;

// "\column{}\style{+B}\color{clBlack}": the second column begins, bold and black.
inline constexpr std::string_view CompletionNameColumn = "\\column{}\\style{+B}\\color{clBlack}";

// --- Decorations ---------------------------------------------------------------
// Color is a colour command such as "\color{$00FF8000}".

// Color, Word (the kind word), the name column, Name.
std::string FixedWordItem(std::string_view Color, std::string_view Word, std::string_view Name);
// The name column after the first blank, "\style{-B}" before the first "(", Color in front.
std::string SignatureDecoration(std::string_view Color, std::string_view Signature);
std::string PerlFunctionDecoration(std::string_view Syntax);
std::string PHPVarDecoration(std::string_view Syntax);
std::string DirectiveDecoration(std::string_view Syntax);
std::string CompileOptionDecoration(std::string_view Option);
std::string CurlDecoration(std::string_view Syntax);

// --- The global list -----------------------------------------------------------
// Each appends one item per table entry, in index order, to the proposal's lists.
void AddHTMLTagItems(TKlvCompletionProposal* CP);
void AddWMLTagItems(TKlvCompletionProposal* CP);
void AddPHPFunctionItems(TKlvCompletionProposal* CP);
void AddPHPVarItems(TKlvCompletionProposal* CP);
void AddCompileOptionItems(TKlvCompletionProposal* CP);
void AddDirectiveItems(TKlvCompletionProposal* CP);
void AddSSIItems(TKlvCompletionProposal* CP);
void AddASPItems(TKlvCompletionProposal* CP);
void AddJSObjectItems(TKlvCompletionProposal* CP);
void AddVBSTypeItems(TKlvCompletionProposal* CP);
void AddPerlFunctionItems(TKlvCompletionProposal* CP);
void AddPerlAPIItems(TKlvCompletionProposal* CP);
void AddPerlVarItems(TKlvCompletionProposal* CP);
void AddPerlKeywordItems(TKlvCompletionProposal* CP);
void AddVBSFunctionItems(TKlvCompletionProposal* CP);
void AddCurlItems(TKlvCompletionProposal* CP);
void AddVRMLNodeItems(TKlvCompletionProposal* CP);
// The seventeen in their fixed order (2,559 items on the built-in tables).
void AddGlobalCompletionItems(TKlvCompletionProposal* CP);
inline constexpr int32_t GlobalCompletionItemCount = 2559;

// The stored settings of the two proposals (kind, options, shortcut, timer, width,
// colours, columns, fonts); InitCompletion sets the characters.
void SetupKlvCP(TKlvCompletionProposal* KlvCP, int32_t CodeDelay = 2000);
void SetupKlvCPParams(TKlvCompletionProposal* KlvCPParams);
// The characters of KlvCP: "()[]{}>='\":;,. " and "{<>$='\":. ".
inline constexpr std::string_view KlvCPEndOfTokenChars = "()[]{}>='\":;,. ";
inline constexpr std::string_view KlvCPTriggerChars = "{<>$='\":. ";

// Appends the names the parameter hint recognises (VRML methods, Perl API functions, VBS
// functions, JS methods, Perl functions, PHP functions).
void BuildParamFunctionNames(TStrings* List);

// The method text of a JavaScript method ("Math.abs(Number)" gives "abs(Number)").
std::string JSMethodText(std::string_view Method);
// The NoValue flag of the first attribute named exactly Name; false when none.
bool AttributeTakesNoValue(std::string_view Name);
// The field item of a VRML node's field: display and insert text.
void VRMLFieldItem(std::string_view Field, std::string& Display, std::string& Insert);

// The lists the main window keeps for the completion: the work lists of the context
// builders, the snapshot of the global list and the parameter-hint function names.
class TCompletionLists {
 public:
  TCompletionLists();
  ~TCompletionLists();

  // Creates the lists, fills ParamFuncNames, copies KlvCP's lists into the snapshot and
  // sets the characters of both proposals. KlvCP holds the global list already.
  void InitCompletion(TKlvCompletionProposal* KlvCP, TKlvCompletionProposal* KlvCPParams);

  // The context builders: each clears both work lists and fills them.
  void ListAttributeValues(std::string_view AttrName);
  void ListTagAttributes(std::string_view TagName);
  void ListJSObjectMembers(std::string_view ObjectName);
  void ListCSSValues(std::string_view PropertyName);
  void ListCSSProperties();
  void ListVRMLFields(std::string_view NodeName);

  TStringList* CtxItemTexts() const { return FCtxItemTexts.get(); }
  TStringList* CtxInsertTexts() const { return FCtxInsertTexts.get(); }
  TStringList* RefItemTexts() const { return FRefItemTexts.get(); }
  TStringList* RefInsertTexts() const { return FRefInsertTexts.get(); }
  TStringList* ParamFuncNames() const { return FParamFuncNames.get(); }

 private:
  std::unique_ptr<TStringList> FCtxItemTexts;
  std::unique_ptr<TStringList> FCtxInsertTexts;
  std::unique_ptr<TStringList> FRefItemTexts;
  std::unique_ptr<TStringList> FRefInsertTexts;
  std::unique_ptr<TStringList> FParamFuncNames;
};
