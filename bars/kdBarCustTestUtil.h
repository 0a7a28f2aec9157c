// Helpers of the customizing tests: a docked toolbar with one command, and answering a
// modal dialog from inside its own loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "platform/win32.h"

namespace klv::bars::testutil {

// A toolbar docked at the top holding one command "<Caption> command", owned by Owner.
inline TkdBar* DockedToolbar(TkdBarManager* Manager, TComponent* Owner, const std::string& Caption, bool Visible) {
  TkdBar* B = Manager->Bars()->Add();
  B->SetCaption(Caption);
  auto* Command = new TkdBarButton(Owner);
  Command->SetCaption(Caption + " command");
  B->ItemLinks()->Add()->SetItem(Command);
  B->SetDockingStyle(dsTop);
  B->SetVisible(Visible);
  return B;
}

// Runs Body, which opens a modal dialog of type T; Act answers the dialog once it is the
// active window.
template <class T>
void AnswerModal(const std::function<void()>& Body, std::function<void(T*)> Act) {
  LoopScript::Run(Body, {[Act] {
                    auto* Dialog = dynamic_cast<T*>(TWinControl::FindControl(GetActiveWindow()));
                    ASSERT_NE(Dialog, nullptr) << "the dialog is up";
                    Act(Dialog);
                  }});
  klv::classlib::testutil::Pump();
}

}  // namespace klv::bars::testutil
