// Checks of the dock tree for tests, fuzzers and benchmarks: its invariants and a
// picture of the tree as text.
#pragma once

#include <map>
#include <string>

#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"

namespace klv::docking::testutil {

// Every dock control has at most one dock parent, each parent lists exactly the
// controls that name it, and the window parent follows the dock parent (auto-hidden
// controls excepted). Returns "" or the first broken rule.
inline std::string TreeProblem() {
  TkdDockingController* C = kdDockingController();
  std::map<TkdCustomDockControl*, int> Listed;
  for (TkdCustomDockControl* P : C->DockControls())
    for (int32_t I = 0; I < P->GetChildCount(); ++I) {
      TkdCustomDockControl* Ch = P->GetChild(I);
      if (++Listed[Ch] > 1) return Ch->ClassType()->ClassName() + " has two parents";
      if (Ch->ParentDockControl() != P) return Ch->ClassType()->ClassName() + " listed by a parent it does not name";
    }
  for (TkdCustomDockControl* X : C->DockControls()) {
    if (X->GetDestroying()) continue;
    TkdCustomDockControl* P = X->ParentDockControl();
    if (P && P->IndexOfChild(X) < 0) return X->ClassType()->ClassName() + " names a parent that does not list it";
    if (P && !X->GetAutoHide() && X->GetParent() != P)
      return X->ClassType()->ClassName() + " has a window parent other than its dock parent";
  }
  return "";
}

// The tree below C: "Class(type)[children]" with panels by name.
inline std::string TreeText(TkdCustomDockControl* C) {
  static const char* Types[] = {"none", "client", "left", "top", "right", "bottom"};
  std::string S;
  if (auto* P = dynamic_cast<TkdDockPanel*>(C))
    S = P->GetName();
  else if (dynamic_cast<TkdLayoutDockSite*>(C))
    S = "L";
  else if (dynamic_cast<TkdHorizContainerDockSite*>(C))
    S = "H";
  else if (dynamic_cast<TkdVertContainerDockSite*>(C))
    S = "V";
  else if (dynamic_cast<TkdTabContainerDockSite*>(C))
    S = "T";
  else if (dynamic_cast<TkdFloatDockSite*>(C))
    S = "F";
  else
    S = "S";
  if (C->ParentDockControl()) S += std::string(":") + Types[C->GetDockType()];
  if (C->GetChildCount() > 0) {
    S += "[";
    for (int32_t I = 0; I < C->GetChildCount(); ++I) {
      if (I) S += " ";
      S += TreeText(C->GetChild(I));
    }
    S += "]";
  }
  return S;
}

}  // namespace klv::docking::testutil
