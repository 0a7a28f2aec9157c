#include "aids/ManualsTree.h"

TManualNode* TManualNode::Add(std::string_view ACaption, int32_t AKind) {
  auto Node = std::make_unique<TManualNode>();
  Node->Caption = std::string(ACaption);
  Node->Kind = AKind;
  Node->Parent = this;
  Children.push_back(std::move(Node));
  return Children.back().get();
}
int32_t TManualNode::Level() const {
  int32_t L = 0;
  for (const TManualNode* P = Parent; P; P = P->Parent) ++L;
  return L;
}
TManualNode* TManualsTree::AddRoot(std::string_view Caption, int32_t Kind) {
  auto Node = std::make_unique<TManualNode>();
  Node->Caption = std::string(Caption);
  Node->Kind = Kind;
  Roots.push_back(std::move(Node));
  return Roots.back().get();
}
void TManualsTree::Clear() {
  Roots.clear();
  Count = 0;
  Total = 0;
  CountText.clear();
}
void BuildManualsTree(TManualsTree& Tree, std::string_view, const TManualsProgress&) { Tree.Clear(); }
bool MatchesAllWords(std::string_view, std::string_view) { return false; }
bool SplitString(std::string_view, std::string_view, TStrings* List) { return List != nullptr; }
bool CollectAttributeValues(std::string_view, TStrings*) { return false; }
TManualNode* FindChildNode(TManualNode*, std::string_view) { return nullptr; }
bool HasItemNodes(const TManualNode*, int32_t) { return false; }
void PruneEmptyTreeNodes(TManualsTree&, int32_t) {}
std::string StripSurroundingQuotes(std::string_view Text) { return std::string(Text); }
void SortManualsTree(TManualsTree&) {}
