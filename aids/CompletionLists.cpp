#include "aids/CompletionLists.h"

#include "editor/KlvCompletionProposal.h"

std::string FixedWordItem(std::string_view, std::string_view, std::string_view) { return {}; }
std::string SignatureDecoration(std::string_view, std::string_view) { return {}; }
std::string PerlFunctionDecoration(std::string_view) { return {}; }
std::string PHPVarDecoration(std::string_view) { return {}; }
std::string DirectiveDecoration(std::string_view) { return {}; }
std::string CompileOptionDecoration(std::string_view) { return {}; }
std::string CurlDecoration(std::string_view) { return {}; }
void AddHTMLTagItems(TKlvCompletionProposal*) {}
void AddWMLTagItems(TKlvCompletionProposal*) {}
void AddPHPFunctionItems(TKlvCompletionProposal*) {}
void AddPHPVarItems(TKlvCompletionProposal*) {}
void AddCompileOptionItems(TKlvCompletionProposal*) {}
void AddDirectiveItems(TKlvCompletionProposal*) {}
void AddSSIItems(TKlvCompletionProposal*) {}
void AddASPItems(TKlvCompletionProposal*) {}
void AddJSObjectItems(TKlvCompletionProposal*) {}
void AddVBSTypeItems(TKlvCompletionProposal*) {}
void AddPerlFunctionItems(TKlvCompletionProposal*) {}
void AddPerlAPIItems(TKlvCompletionProposal*) {}
void AddPerlVarItems(TKlvCompletionProposal*) {}
void AddPerlKeywordItems(TKlvCompletionProposal*) {}
void AddVBSFunctionItems(TKlvCompletionProposal*) {}
void AddCurlItems(TKlvCompletionProposal*) {}
void AddVRMLNodeItems(TKlvCompletionProposal*) {}
void AddGlobalCompletionItems(TKlvCompletionProposal*) {}
void SetupKlvCP(TKlvCompletionProposal*, int32_t) {}
void SetupKlvCPParams(TKlvCompletionProposal*) {}
void BuildParamFunctionNames(TStrings*) {}
std::string JSMethodText(std::string_view) { return {}; }
bool AttributeTakesNoValue(std::string_view) { return false; }
void VRMLFieldItem(std::string_view, std::string& Display, std::string& Insert) {
  Display.clear();
  Insert.clear();
}

TCompletionLists::TCompletionLists() = default;
TCompletionLists::~TCompletionLists() = default;
void TCompletionLists::InitCompletion(TKlvCompletionProposal*, TKlvCompletionProposal*) {}
void TCompletionLists::ListAttributeValues(std::string_view) {}
void TCompletionLists::ListTagAttributes(std::string_view) {}
void TCompletionLists::ListJSObjectMembers(std::string_view) {}
void TCompletionLists::ListCSSValues(std::string_view) {}
void TCompletionLists::ListCSSProperties() {}
void TCompletionLists::ListVRMLFields(std::string_view) {}
