// Helpers for the tree list's tests and benchmarks: a tree list set up as the application's
// trees are (one band, default layout, no header, flat, one mask column, multi-select,
// sorted, row auto height) and filling it with texts.
#pragma once

#include <initializer_list>
#include <string>

#include "classlib/Forms.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace klv::treelist::test {

template <class TTree = TkdTreeList>
TTree* AppTree(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* T = new TTree(Parent);
  T->SetParent(Parent);
  T->SetBounds(X, Y, W, H);
  T->BeginUpdate();
  auto* C = static_cast<TkdTreeListColumn*>(new TkdTreeListMaskColumn(Parent));
  C->AttachTo(T);
  T->SetShowHeader(false);
  T->SetLookAndFeel(lfFlat);
  T->SetOptions(TkdTreeListOptions{aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
  T->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing,
                                       aoFullSizing, aoDragScroll, aoDragExpand, aoRowAutoHeight, aoAnsiSort,
                                       aoMouseScroll, aoAutoSearch});
  T->EndUpdate();
  return T;
}

// Roots with the given texts; each gets Children children named "<root> <n>".
inline void Fill(TkdTreeList* T, std::initializer_list<const char*> Roots, int Children) {
  T->BeginUpdate();
  for (const char* R : Roots) {
    TkdTreeListNode* N = T->Add();
    N->SetString(0, R);
    for (int I = 0; I < Children; ++I) N->AddChild()->SetString(0, std::string(R) + " " + std::to_string(I + 1));
  }
  T->EndUpdate();
}

}  // namespace klv::treelist::test
