// Random mouse and key sequences over an editable tree list (a fixed seed, so every run
// takes the same steps): after each step the visible order equals a fresh walk, the
// focused and top nodes are alive, and an open editor is bound to a live node.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "treelist/kdTL_EditingTestUtil.h"
#include "treelist/kdTL_TestUtil.h"

using namespace klv::classlib::testutil;

namespace {

class TreeListEditingRandomTest : public ControlTest {};

// The part of the tree list's bookkeeping a step may break: the visible order, and the
// node references of the control.
std::string BookkeepingFault(TkdTreeList& T) {
  const std::vector<TkdTreeListNode*> Visible = kdtl_test::WalkVisible(T);
  if (T.GetAbsoluteCount() != static_cast<int32_t>(Visible.size())) return "absolute count";
  for (size_t I = 0; I < Visible.size(); ++I)
    if (T.GetAbsoluteNode(static_cast<int32_t>(I)) != Visible[I]) return "absolute node " + std::to_string(I);
  std::vector<TkdTreeListNode*> All;
  for (TkdTreeListNode* N = T.GetFirstNode(); N; N = N->GetNext()) All.push_back(N);
  auto Live = [&](TkdTreeListNode* N) { return !N || std::find(All.begin(), All.end(), N) != All.end(); };
  if (!Live(T.GetFocusedNode())) return "focused node is gone";
  if (!Live(T.GetTopVisibleNode())) return "top node is gone";
  for (int32_t I = 0; I < T.GetSelectedCount(); ++I)
    if (!Live(T.GetSelectedItem(I))) return "selected node is gone";
  return std::string();
}

TEST_F(TreeListEditingRandomTest, ThreeThousandStepsKeepTheTreeAndTheEditorSound) {
  klv::treelist::test::TEditingBench B;
  std::mt19937 Random(20261213);
  auto Next = [&] { return static_cast<uint8_t>(Random()); };
  int Opened = 0, Posted = 0;
  B.Tree->OnEdited = [&](TObject*, TkdTreeListNode*) { ++Posted; };
  for (int Step = 0; Step < 3000; ++Step) {
    B.Step(Next);
    if (B.Tree->IsEditorOpen()) ++Opened;
    const std::string Fault = B.BindingFault() + BookkeepingFault(*B.Tree);
    ASSERT_EQ(Fault, "") << "after step " << Step;
  }
  B.Tree->OnEdited = nullptr;
  // The walk went through open edits and their ends, not around them.
  EXPECT_GT(Opened, 100);
  EXPECT_GT(Posted, 20);
}

}  // namespace
