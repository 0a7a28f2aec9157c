// Tree list nodes: ownership, the HasChildren and Expanded rules, inserting, freeing.
#include "treelist/kdTL.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeListNodesTest, LastChildLeavingClearsHasChildrenAndExpanded) {
  TkdTreeList Tree(nullptr);
  TkdTreeListNode* Root = Tree.Add();
  TkdTreeListNode* Child = Root->AddChild();
  EXPECT_TRUE(Root->GetHasChildren());
  Root->SetExpanded(true);
  EXPECT_TRUE(Root->GetExpanded());
  Child->Free();
  EXPECT_EQ(Root->GetCount(), 0);
  EXPECT_FALSE(Root->GetHasChildren());
  EXPECT_FALSE(Root->GetExpanded());
}

}  // namespace
