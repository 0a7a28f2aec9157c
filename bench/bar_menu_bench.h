// Opening and closing a menu of command-bar links the way the menu benchmarks time it: the
// window made, placed at the screen's top-left, shown and painted.
#pragma once

#include "bars/kdBar.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuWindow.h"

namespace klv::bench {

inline TkdBarSubMenuControl* OpenBenchMenu(TkdBarItemLinks* Links) {
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(Links->CreateBarControl());
  Menu->SetBounds(20, 0, 0, 0);
  ShowMenuAnimated(Menu);
  UpdateWindow(Menu->GetHandle());
  return Menu;
}

inline void CloseBenchMenu(TkdBarSubMenuControl*& Menu) {
  if (Menu) Menu->Close();
  Menu = nullptr;
}

}  // namespace klv::bench
