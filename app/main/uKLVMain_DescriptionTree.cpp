// The description panel's side of the reference tree: the selected node of a tree list
// named as the reference tree, described in the panel (its click and a drop of it on the
// panel). Apart from uKLVMain_Description.cpp, whose bar headers do not go with the tree
// list's.
#include <string>

#include "aids/RefKinds.h"
#include "app/main/uKLVMain.h"
#include "treelist/kdTL.h"

TkdTreeList* TfmKLVMain::ReferenceTreeOf(TObject* Source) const {
  auto* Tree = dynamic_cast<TkdTreeList*>(Source);
  return Tree && Tree->GetName() == "tlManuals" ? Tree : nullptr;
}

void TfmKLVMain::DescribeSelectedReferenceNode(TkdTreeList* Tree) {
  if (!Tree || Describing) return;
  if (Tree->GetSelectedCount() == 1) {
    TkdTreeListNode* Node = Tree->GetSelectedItem(0);
    if (Node && Node->GetStateIndex() != rkGroup) {
      ClearDescriptionMatches();
      std::string Caption, Name, Description;
      TColor Color = clNone;
      DescribeReferenceItem(Node->GetString(0), Caption, Name, Color, Node->GetStateIndex(), false, Description);
      if (!Description.empty()) ShowDescriptionInPanel(Description, Caption, Name);
    }
  }
  sbDescCnt->SetCaption("1");
  sbDescCnt->GetFont()->SetColor(clBtnShadow);
}
