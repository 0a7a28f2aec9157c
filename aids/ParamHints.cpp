/*
 * Finds the call whose argument list holds the caret and turns its signature into one hint line of
 * quoted items. ParamsExecute drives the work: FindParamsFunction scans the caret line leftwards
 * for a name and a comma count, then BuildParamsHint gets the signature from FindParamsSignature,
 * cuts out the text between its parentheses and has FormatParamsHint quote it. The comma count
 * becomes the current item of the proposal's form, so the pieces of the hint have to stay in step
 * with the commas of the signature.
 */
#include "aids/ParamHints.h"

#include "aids/CodeExplorerTree.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompletionProposal.h"
#include "editor/KlvEdit.h"
#include "refbase/uBase.h"

std::string IfThenStr(bool Condition, std::string_view IfTrue, std::string_view IfFalse) {
  return std::string(Condition ? IfTrue : IfFalse);
}

std::string RemoveChars(std::string_view Text, std::string_view Chars) {
  if (Text.empty() || Chars.empty()) return std::string(Text);
  std::string R;
  R.reserve(Text.size());
  for (char C : Text)
    if (Chars.find(C) == std::string_view::npos) R += C;
  return R;
}

namespace klv::aids {
namespace {

// Codes from 192 are the Windows-1251 letters А to я; Ё and ё (0xA8 and 0xB8) lie below and end a
// name.
bool IsNameChar(unsigned char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C >= 192;
}

// The text between the first Open and the first Close when both occur, else the text;
// a trailing "/" removed either way.
std::string BetweenChars(std::string_view Text, char Open, char Close) {
  size_t O = Text.find(Open), C = Text.find(Close);
  std::string R = (O != std::string_view::npos && C != std::string_view::npos && C > O)
                      ? std::string(Text.substr(O + 1, C - O - 1))
                      : std::string(Text);
  if (!R.empty() && R.back() == '/') R.pop_back();
  return R;
}

}  // namespace

TParamsFunction FindParamsFunction(std::string_view Line, int32_t CaretX,
                                   const std::function<bool(const std::string&)>& IsFunction) {
  TParamsFunction R;
  // I is 1-based: the character before the caret.
  int64_t I = CaretX - 1;
  if (I > int64_t(Line.size()) || I < 0) I = int64_t(Line.size());
  auto At = [&](int64_t K) { return static_cast<unsigned char>(Line[size_t(K - 1)]); };
  while (I > 0 && !R.Found) {
    unsigned char C = At(I);
    if (C == ',') {
      ++R.Commas;
      --I;
    } else if (C == ')') {
      // Skip the group; the character left of its "(" is examined like any other.
      int32_t Depth = 1;
      --I;
      while (I > 0 && Depth > 0) {
        if (At(I) == ')')
          ++Depth;
        else if (At(I) == '(')
          --Depth;
        --I;
      }
    } else if (C == '(') {
      // P keeps the place of the "(", so that after a rejected name the search resumes just left
      // of it. The commas counted so far are kept: "substr($s, foo(1," gives substr with 2 when
      // foo is unknown.
      int64_t P = I;
      while (I > 0 && !IsNameChar(At(I))) --I;
      if (I == 0) break;
      int64_t End = I;
      while (I > 0 && IsNameChar(At(I))) --I;
      R.Name = AnsiLowerCase(std::string(Line.substr(size_t(I), size_t(End - I))));
      if (IsFunction(R.Name))
        R.Found = true;
      else
        I = P - 1;
    } else {
      --I;
    }
  }
  return R;
}

const std::string& NoParamsLine() {
  static const std::string S = "\"" + Cp1251("* параметры отсутствуют *") + "\"";
  return S;
}

std::string FormatParamsHint(std::string_view Params) {
  if (Params.empty()) return {};
  std::vector<std::string> Pieces;
  size_t Start = 0;
  for (;;) {
    size_t Comma = Params.find(',', Start);
    if (Comma == std::string_view::npos) {
      // Only an empty last piece is dropped: "a," gives one item, while "a,,b" gives three, so
      // that indexes still match comma counts.
      if (Start < Params.size()) Pieces.emplace_back(Params.substr(Start));
      break;
    }
    Pieces.emplace_back(Params.substr(Start, Comma - Start));
    Start = Comma + 1;
  }
  std::string R;
  for (size_t K = 0; K < Pieces.size(); ++K) {
    R += '"';
    // A quote inside a piece would end its item early.
    R += RemoveChars(Pieces[K], "\"");
    R += K + 1 < Pieces.size() ? ",\" " : "\"";
  }
  return R;
}

std::string FindFunctionDeclaration(const TCodeExplorerModel* Explorer, const std::string& NameWithParens) {
  if (!Explorer) return {};
  for (const auto& Root : Explorer->Roots()) {
    if (Root->Text() != CatFunctions() || Root->Children.empty()) continue;
    for (const auto& C : Root->Children)
      if (AnsiSameText(C->Text(), NameWithParens)) return C->Additional;
    return {};
  }
  return {};
}

// Name has to be lower case, as FindParamsFunction delivers it, because the tables are compared
// exactly and only the VRML names are lowered first. A match with an empty syntax ends the search
// of that table and the next one is asked.
std::string FindParamsSignature(const std::string& Name, const TCodeExplorerModel* Explorer) {
  if (Name.empty()) return {};
  std::string S = FindFunctionDeclaration(Explorer, Name + "()");
  if (!S.empty()) return S;
  for (const auto& E : PHPFunctionTable)
    if (E.Name == Name) {
      if (!E.Syntax.empty()) return E.Syntax;
      break;
    }
  for (const auto& E : PerlFuncTable)
    if (E.Name == Name) {
      if (!E.Syntax.empty()) return E.Syntax;
      break;
    }
  for (const auto& E : JSMethodTable)
    if (E.Name == Name) {
      if (!E.Syntax.empty()) return E.Syntax;
      break;
    }
  for (const auto& E : VBSTable)
    if (E.Name == Name) {
      if (!E.Syntax.empty()) return E.Syntax;
      break;
    }
  for (const auto& E : PerlAPITable)
    if (E.Name == Name) {
      if (!E.Syntax.empty()) return E.Syntax;
      break;
    }
  for (const auto& E : VRMLTable)
    if (AnsiLowerCase(E.Name) == Name) {
      if (!E.MethodSyntax.empty()) return E.MethodSyntax;
      break;
    }
  return {};
}

bool BuildParamsHint(const std::string& Name, TStrings* Items, const TCodeExplorerModel* Explorer) {
  std::string S = FindParamsSignature(Name, Explorer);
  if (S.empty()) return false;
  std::string P = FormatParamsHint(BetweenChars(S, '(', ')'));
  // Without both parentheses BetweenChars may hand back the whole signature, which must not be
  // shown as a parameter list.
  bool HasBoth = S.find('(') != std::string::npos && S.find(')') != std::string::npos;
  std::string Hint = HasBoth ? P : NoParamsLine();
  if (Hint.empty() || Hint == "\"void\"") Hint = NoParamsLine();
  Items->Clear();
  Items->Add(Hint);
  return true;
}

void ParamsExecute(TKlvCompletionProposal* Proposal, const TStrings* ParamFuncNames, const TCodeExplorerModel* Explorer,
                   bool& CanExecute) {
  TCustomKlvEdit* Editor = Proposal->GetActiveEditor();
  if (!Editor) return;
  // The document's functions count as names without being copied into the shared list.
  auto IsFunction = [&](const std::string& Name) {
    if (ParamFuncNames && ParamFuncNames->IndexOf(Name) >= 0) return true;
    if (!Explorer) return false;
    for (const auto& Root : Explorer->Roots()) {
      if (Root->Text() != CatFunctions()) continue;
      for (const auto& C : Root->Children) {
        const std::string& T = C->Text();
        if (AnsiSameText(T.substr(0, T.find('(')), Name)) return true;
      }
    }
    return false;
  };
  TParamsFunction F = FindParamsFunction(Editor->GetLineText(), Editor->GetCaretX(), IsFunction);
  if (F.Found) {
    // The index is set even when the name equals PreviousToken; moving on to the next argument
    // then needs no new lookup.
    Proposal->GetForm()->SetCurrentIndex(F.Commas);
    if (F.Name != Proposal->PreviousToken && !BuildParamsHint(F.Name, Proposal->GetItemList(), Explorer))
      CanExecute = false;
  } else {
    Proposal->GetItemList()->Clear();
  }
}

}  // namespace klv::aids
