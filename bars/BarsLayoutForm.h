// A fixed form for the layout store's tests, fuzz target and benchmark: a form
// "LayoutForm" with its manager "BarManager1", a placed dock site "Dock1", a main menu bar,
// toolbars of button links and named sub-items whose own links the store keeps.
#pragma once

#include <memory>
#include <string>

#include "bars/kdBar.h"
#include "classlib/Forms.h"

namespace klv::bars::testutil {

// An item with a menu of its own links, as sub-items have.
class TLayoutSubItem : public TkdBarItem {
 public:
  explicit TLayoutSubItem(TComponent* AOwner)
      : TkdBarItem(AOwner), FOwnLinks(std::make_unique<TkdBarItemLinks>(GetBarManager(), this)) {}
  ~TLayoutSubItem() override { FOwnLinks.reset(); }
  TkdBarItemLinks* GetSubItemLinks() const override { return FOwnLinks.get(); }

 private:
  std::unique_ptr<TkdBarItemLinks> FOwnLinks;
};

struct TLayoutForm {
  std::unique_ptr<TForm> Form;
  TkdBarManager* Manager = nullptr;
  TkdBarDockControl* Dock = nullptr;
  TkdBar* MainMenu = nullptr;
  std::vector<TkdBarButton*> Buttons;
  std::vector<TLayoutSubItem*> SubItems;

  // Bars toolbars of Links links each (over Items buttons, reused in turn), plus the main
  // menu bar holding the sub-items.
  TLayoutForm(int Bars, int Links, int Items = 20, int SubItemCount = 2, const std::string& FormName = "LayoutForm") {
    Form.reset(new TForm(nullptr));
    Form->SetName(FormName);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 640, 480);
    Manager = new TkdBarManager(Form.get());
    Manager->SetName("BarManager1");
    Dock = new TkdBarDockControl(Form.get());
    Dock->SetName("Dock1");
    Dock->SetParent(Form.get());
    Dock->SetBarManager(Manager);
    Manager->AddDockControl(Dock);
    for (int I = 0; I < Items; ++I) {
      auto* B = new TkdBarButton(Form.get());
      B->SetName("Button" + std::to_string(I + 1));
      B->SetCaption("Command " + std::to_string(I + 1));
      Buttons.push_back(B);
    }
    MainMenu = Manager->Bars()->Add();
    MainMenu->SetCaption("Main menu");
    MainMenu->SetIsMainMenu(true);
    Manager->SetMainMenuBar(MainMenu);
    for (int I = 0; I < SubItemCount; ++I) {
      auto* S = new TLayoutSubItem(Form.get());
      S->SetName("Menu" + std::to_string(I + 1));
      S->SetCaption("&Menu " + std::to_string(I + 1));
      for (int J = 0; J < 4 && J < Items; ++J) S->GetSubItemLinks()->Add()->SetItem(Buttons[(I + J) % Items]);
      SubItems.push_back(S);
      MainMenu->ItemLinks()->Add()->SetItem(S);
    }
    for (int I = 0; I < Bars; ++I) {
      TkdBar* B = Manager->Bars()->Add();
      B->SetCaption("Toolbar " + std::to_string(I + 1));
      B->SetRow(I + 1);
      for (int J = 0; J < Links && Items > 0; ++J) B->ItemLinks()->Add()->SetItem(Buttons[(I + J) % Items]);
    }
    for (int I = 0; I < Manager->Bars()->Count(); ++I) {
      Manager->Bars()->GetItem(I)->SetDockingStyle(dsTop);
      Manager->Bars()->GetItem(I)->SetVisible(true);
    }
  }
};

}  // namespace klv::bars::testutil
