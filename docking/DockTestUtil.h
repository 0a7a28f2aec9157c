// Shared helpers of the docking tests: a form with a dock site and panels, the tree's
// invariants, and a picture of the tree as text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "docking/DockTreeCheck.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"

namespace klv::docking::testutil {

using klv::classlib::testutil::TOwned;

// A form with a dock site filling it and N named panels ("P1".."Pn").
class DockFixture : public ::testing::Test {
 protected:
  explicit DockFixture(int32_t Panels = 4) {
    Form->SetName("DockForm");
    Site = new TkdDockSite(Form.get());
    Site->SetName("Site");
    Site->SetParent(Form.get());
    Site->SetAlign(alClient);
    for (int32_t I = 1; I <= Panels; ++I) {
      auto* P = new TkdDockPanel(Form.get());
      P->SetName("P" + std::to_string(I));
      P->SetCaption("P" + std::to_string(I));
      P->SetOriginalWidth(100);
      P->SetOriginalHeight(80);
      this->Panels.push_back(P);
    }
  }
  ~DockFixture() override {
    kdDockingController()->FreeQueued();
    Form.reset();
    kdDockingController()->FreeQueued();
  }
  TkdDockPanel* P(int32_t I) { return Panels.at(static_cast<size_t>(I - 1)); }
  std::string Tree() { return TreeText(Site); }

  TOwned<TForm> Form = klv::classlib::testutil::PlainForm(800, 600);
  TkdDockSite* Site = nullptr;
  std::vector<TkdDockPanel*> Panels;
};

}  // namespace klv::docking::testutil
