// Shared helpers of the command-bar tests: a form with a bar manager on the headless
// backend, and items that count what they are told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bars/kdBar.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"

namespace klv::bars::testutil {

using klv::classlib::testutil::TOwned;

// A button that counts the repaints asked of its views.
class TCountingButton : public TkdBarButton {
 public:
  using TkdBarButton::TkdBarButton;
  int ViewUpdates = 0;
  bool Large = false, Hot = false;
  void UpdateViews() override {
    ++ViewUpdates;
    TkdBarButton::UpdateViews();
  }
  bool UsesLargeImages() const override { return Large; }
  bool UsesHotImages() const override { return Hot; }
};

class BarTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(400, 300);
    Manager = new TkdBarManager(Form.get());
  }
  void TearDown() override {
    Form.reset();
    klv::classlib::testutil::ControlTest::TearDown();
  }
  TkdBarButton* Button(const std::string& Caption) {
    auto* B = new TkdBarButton(Form.get());
    B->SetCaption(Caption);
    return B;
  }
  TkdBar* Bar(const std::string& Caption) {
    TkdBar* B = Manager->Bars()->Add();
    B->SetCaption(Caption);
    return B;
  }
  TkdBarItemLink* Link(TkdBar* ABar, TkdBarItem* Item) {
    TkdBarItemLink* L = ABar->ItemLinks()->Add();
    L->SetItem(Item);
    return L;
  }
  TOwned<TForm> Form;
  TkdBarManager* Manager = nullptr;  // owned by the form
};

}  // namespace klv::bars::testutil
