#include "treeview/VxTrees.h"

#include <gtest/gtest.h>

TEST(VxTreeBasics, ConstructsAndFrees) {
  auto* Tree = new TBaseVxTree(nullptr);
  EXPECT_EQ(Tree->GetNodeDataSize(), -1);
  delete Tree;
}
