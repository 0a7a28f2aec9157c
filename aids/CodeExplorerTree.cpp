#include "aids/CodeExplorerTree.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/Format.h"
#include "classlib/SysUtils.h"

namespace klv::aids {
namespace {

const char* const kImageExts[] = {"bmp", "tif", "gif", "jpg", "jpeg", "jpe", "ico", "png", "tiff", "wbmp", "wbm", "pct"};
const char* const kArchiveExts[] = {"zip", "rar", "exe"};

template <size_t N>
bool InTable(const std::string& Ext, const char* const (&Table)[N]) {
  std::string L = AnsiLowerCase(Ext);
  for (const char* E : Table)
    if (L == E) return true;
  return false;
}

void RememberStates(const TExplorerNode& N, std::vector<TExpandedCats>& States) {
  States.push_back({N.Text(), N.Expanded});
  for (const auto& C : N.Children) RememberStates(*C, States);
}

void ApplyState(TExplorerNode& N, bool CollapseCats, const std::vector<TExpandedCats>& States) {
  for (const auto& S : States)
    if (S.Caption == N.Text()) {
      N.Expanded = S.Expanded;
      return;
    }
  N.Expanded = !CollapseCats;
}

TExplorerNode* AddChild(std::vector<std::unique_ptr<TExplorerNode>>& List, TExplorerNode* Parent) {
  List.push_back(std::make_unique<TExplorerNode>());
  List.back()->Parent = Parent;
  return List.back().get();
}

void SortLevel(std::vector<std::unique_ptr<TExplorerNode>>& List) {
  std::stable_sort(List.begin(), List.end(), [](const auto& A, const auto& B) {
    return AnsiCompareText(A->Text(), B->Text()) < 0;
  });
  for (auto& N : List) SortLevel(N->Children);
}

int32_t CountEntries(const TExplorerNode& N) {
  int32_t Count = 0;
  for (const auto& C : N.Children)
    if (C->Kind != 30) Count += 1 + CountEntries(*C);
  return Count;
}

}  // namespace

int32_t CodeExplorerEntryKind(const TCodeExplRec& E) {
  if (E.Category == CatVariables()) return E.Name.find('$') != std::string::npos ? 25 : 31;
  if (E.Category == CatFunctions()) return E.Additional.rfind("sub", 0) == 0 ? 32 : 26;
  if (E.Category == CatClasses()) return 27;
  if (E.Category == CatFiles()) {
    std::string Ext;
    size_t Dot = E.Name.rfind('.');
    if (Dot != std::string::npos) {
      Ext = E.Name.substr(Dot + 1);
      if (!Ext.empty() && Ext.back() == '"') Ext.pop_back();
    }
    if (InTable(Ext, kImageExts)) return 34;
    if (InTable(Ext, kArchiveExts)) return 35;
    return 28;
  }
  if (E.Category == CatAddresses()) return E.Name.find('@') != std::string::npos ? 33 : 29;
  return 0;
}

TExplorerNode* TCodeExplorerModel::FindEntryParentNode(const std::string& Category, const std::string& ClassName,
                                                       const std::string& Name, bool& Found) {
  Found = false;
  TExplorerNode* Parent = nullptr;
  if (!ClassName.empty()) {
    for (auto& R : FRoots)
      if (R->Text() == CatClasses()) {
        for (auto& C : R->Children)
          if (C->Text() == ClassName) {
            Parent = C.get();
            break;
          }
        break;
      }
  } else {
    for (auto& R : FRoots)
      if (R->Text() == Category) {
        Parent = R.get();
        break;
      }
  }
  if (Parent)
    for (auto& C : Parent->Children)
      if (AnsiSameText(C->Text(), Name)) {
        Found = true;
        return C.get();
      }
  return Parent;
}

void TCodeExplorerModel::AddEntry(const TCodeExplRec& E, const std::string& DocumentKey, bool CollapseCats,
                                  const std::vector<TExpandedCats>& States) {
  bool Found = false;
  TExplorerNode* P = FindEntryParentNode(E.Category, E.ClassName, E.Name, Found);
  if (!P) {
    P = AddChild(FRoots, nullptr);
    P->Values[0] = E.Category;
  }
  TExplorerNode* N = P;
  if (!Found) {
    N = AddChild(P->Children, P);
    N->Values = {E.Name, std::to_string(E.Line), std::to_string(E.Column), E.Additional, E.FileName};
    N->Kind = CodeExplorerEntryKind(E);
    if (!E.ClassName.empty() && P->Parent) ApplyState(*P, CollapseCats, States);
  }
  if (E.Category != CatClasses()) {
    TExplorerNode* L = AddChild(N->Children, N);
    std::string Text = Format(Cp1251("Строка %d"), {E.Line});
    if (E.FileName != DocumentKey) Text += " - (" + ExtractFileName(E.FileName) + ")";
    L->Values = {Text, std::to_string(E.Line), std::to_string(E.Column), "", E.FileName};
    L->Kind = 30;
  }
  if (!Found) ApplyState(*P, CollapseCats, States);
}

void TCodeExplorerModel::Rebuild(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey,
                                 bool CollapseCats, const std::atomic<bool>* Stopping) {
  if (SuppressRebuild) {
    SuppressRebuild = false;
    return;
  }
  std::vector<TExpandedCats> States;
  for (const auto& R : FRoots) RememberStates(*R, States);
  FRoots.clear();
  for (const auto& E : Entries) {
    if (Stopping && *Stopping) break;
    AddEntry(E, DocumentKey, CollapseCats, States);
  }
  SortLevel(FRoots);
}

int32_t TCodeExplorerModel::EntryCount() const {
  int32_t Count = 0;
  for (const auto& R : FRoots) Count += CountEntries(*R);
  return Count;
}

bool TCodeExplorerModel::FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                                               std::string& Additional, int32_t& Line, int32_t& Column) const {
  std::string Want = Name;
  for (char& C : Want)
    if (C == '\\') C = '/';
  Want = AnsiLowerCase(Want);
  Category.clear();
  if (Want.empty()) return false;
  bool Result = false;
  for (const auto& R : FRoots) {
    for (const auto& C : R->Children) {
      if (AnsiLowerCase(C->Text()) != Want) continue;
      Category = R->Text();
      Line = std::atoi(C->Values[1].c_str());
      Column = std::atoi(C->Values[2].c_str());
      Additional = C->Values[3];
      FileName = C->Values[4];
      Result = true;
      break;
    }
  }
  return Result;
}

}  // namespace klv::aids
