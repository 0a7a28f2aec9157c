// Parameter hints: the function whose argument list holds the caret (found on the caret
// line), its signature from the document's own functions or the reference tables, and
// the one-line hint with the current parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TStrings;
class TKlvCompletionProposal;

namespace klv::aids {
class TCodeExplorerModel;
}

std::string IfThenStr(bool Condition, std::string_view IfTrue, std::string_view IfFalse);
std::string RemoveChars(std::string_view Text, std::string_view Chars);

namespace klv::aids {

struct TParamsFunction {
  bool Found = false;
  std::string Name;  // the last name looked up, lower case
  int32_t Commas = 0;
};

// Searches Line leftwards from the character before the 1-based caret column CaretX
// (the line's end when the caret stands beyond it): commas count, parenthesised groups
// are skipped, names before "(" that IsFunction rejects are passed over.
TParamsFunction FindParamsFunction(std::string_view Line, int32_t CaretX,
                                   const std::function<bool(const std::string&)>& IsFunction);

// The hint shown when a function takes no parameters (quoted, one item).
const std::string& NoParamsLine();
// The quoted parameter list of the text between a signature's parentheses.
std::string FormatParamsHint(std::string_view Params);
// The first non-empty signature of Name: the document's own function (the explorer's
// declaration of Name + "()"), then the PHP, Perl, JavaScript, VBScript, Perl API and VRML
// tables.
std::string FindParamsSignature(const std::string& Name, const TCodeExplorerModel* Explorer);
// The declaration of the first child named NameWithParens of the first "Функции" root
// that has children; "" when none.
std::string FindFunctionDeclaration(const TCodeExplorerModel* Explorer, const std::string& NameWithParens);
// Puts the hint line of Name into Items; false (Items unchanged) when no signature exists.
bool BuildParamsHint(const std::string& Name, TStrings* Items, const TCodeExplorerModel* Explorer);

// The open handler of the parameter hint: the function at the caret of the proposal's
// editor, its hint and current index. ParamFuncNames: the reference function names.
void ParamsExecute(TKlvCompletionProposal* Proposal, const TStrings* ParamFuncNames, const TCodeExplorerModel* Explorer,
                   bool& CanExecute);

}  // namespace klv::aids
