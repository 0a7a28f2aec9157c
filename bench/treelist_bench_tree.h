// The tree list the tree-list benchmarks measure: set up as the application's trees are,
// borderless on a borderless form of 400 x 600, filled with roots of ten nodes each (a root
// and nine children, all expanded), so the tree part holds buttons, indents and texts.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Forms.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_ViewTestUtil.h"

namespace klv::bench {

struct TBenchTree {
  static constexpr int W = 400, H = 600;
  TForm* Form;
  TkdTreeList* Tree;
  // Count nodes; Options are added to the application's options before the nodes come.
  explicit TBenchTree(int32_t Count, TkdTreeListOptions Extra = {}) {
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, W, H);
    Tree = klv::treelist::test::AppTree(Form, 0, 0, W, H);
    Tree->SetBorderStyle(bsNone);
    Tree->SetScrollBars(ssNone);
    Tree->SetOptions(Tree->GetOptions() + Extra);
    Tree->BeginUpdate();
    for (int32_t R = 0; R < Count / 10; ++R) {
      TkdTreeListNode* Root = Tree->Add();
      Root->SetString(0, "kind " + std::to_string(R));
      for (int32_t I = 0; I < 9; ++I) Root->AddChild()->SetString(0, "item " + std::to_string(I));
    }
    Tree->EndUpdate();
    Tree->FullExpand();
    Form->Show();
    Tree->HandleNeeded();
  }
  ~TBenchTree() { TObject::Free(Form); }
  TBenchTree(const TBenchTree&) = delete;
  TBenchTree& operator=(const TBenchTree&) = delete;
};

}  // namespace klv::bench
