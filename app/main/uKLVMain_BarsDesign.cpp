// The main window's bars as the program makes them, kept for the Customize dialog's
// resets: a toolbar's "&Reset..." and "&Reset my usage data" take their links and usage
// from a fresh form of this design, whose items stand for the window's by name.
#include <memory>
#include <string>
#include <vector>

#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Forms.h"

namespace {

struct TLinkDesign {
  std::string Item;
  bool BeginGroup = false;
  bool Visible = true;
};

struct TBarDesign {
  std::string Name, Caption;
  bool IsMainMenu = false;
  TkdBarDockingStyle DockingStyle = dsNone;
  int32_t Row = 0, DockedLeft = 0;
  bool Visible = false;
  std::vector<TLinkDesign> Links;
};

struct TMenuDesign {
  std::string Name;
  std::vector<TLinkDesign> Links;
};

struct TBarsDesign {
  std::string ManagerName;
  std::vector<std::string> Commands;  // the named items that open no menu
  std::vector<TMenuDesign> Menus;     // the named items that do, with their menus
  std::vector<TBarDesign> Bars;
};

// The links that can be restored: those of named items (a link finds its item again by
// the name).
std::vector<TLinkDesign> LinksOf(TkdBarItemLinks* Links) {
  std::vector<TLinkDesign> R;
  for (int32_t I = 0; I < Links->GetCount(); ++I) {
    TkdBarItemLink* L = Links->GetItem(I);
    if (!L->GetItem() || L->GetItem()->GetName().empty()) continue;
    R.push_back({L->GetItem()->GetName(), L->GetStoredBeginGroup(), L->GetVisible()});
  }
  return R;
}

std::shared_ptr<const TBarsDesign> TakeDesign(TkdBarManager* M) {
  auto D = std::make_shared<TBarsDesign>();
  D->ManagerName = M->GetName();
  for (int32_t I = 0; I < M->GetItemCount(); ++I) {
    TkdBarItem* Item = M->GetItem(I);
    if (Item->GetName().empty()) continue;
    if (auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(Item))
      D->Menus.push_back({Item->GetName(), LinksOf(Sub->ItemLinks())});
    else
      D->Commands.push_back(Item->GetName());
  }
  for (int32_t I = 0; I < M->Bars()->Count(); ++I) {
    TkdBar* B = M->Bars()->GetItem(I);
    TBarDesign Bar;
    Bar.Name = B->Name;
    Bar.Caption = B->GetCaption();
    Bar.IsMainMenu = B->GetIsMainMenu();
    Bar.DockingStyle = B->GetDockingStyle();
    Bar.Row = B->GetRow();
    Bar.DockedLeft = B->GetDockedLeft();
    Bar.Visible = B->GetVisible();
    Bar.Links = LinksOf(B->ItemLinks());
    D->Bars.push_back(std::move(Bar));
  }
  return D;
}

void AddLinks(TkdBarItemLinks* Links, const std::vector<TLinkDesign>& Design, TComponent* Form) {
  for (const TLinkDesign& L : Design) {
    auto* Item = dynamic_cast<TkdBarItem*>(Form->FindComponent(L.Item));
    if (!Item) continue;
    TkdBarItemLink* Link = Links->Add();
    Link->SetItem(Item);
    Link->SetBeginGroup(L.BeginGroup);
    Link->SetVisible(L.Visible);
  }
}

TCustomForm* BuildDesignForm(const TBarsDesign& D) {
  auto Copy = std::make_unique<TForm>(nullptr);
  auto* M = new TkdBarManager(Copy.get());
  M->SetName(D.ManagerName);
  M->BeginLoading();
  for (const std::string& Name : D.Commands) {
    auto* Item = new TkdBarButton(Copy.get());
    Item->SetName(Name);
  }
  for (const TMenuDesign& Menu : D.Menus) {
    auto* Item = new TkdBarSubItem(Copy.get());
    Item->SetName(Menu.Name);
  }
  for (const TMenuDesign& Menu : D.Menus)
    AddLinks(dynamic_cast<TkdBarSubItem*>(Copy->FindComponent(Menu.Name))->ItemLinks(), Menu.Links, Copy.get());
  for (const TBarDesign& B : D.Bars) {
    TkdBar* Bar = M->Bars()->Add();
    Bar->SetCaption(B.Caption);
    Bar->Name = B.Name;
    Bar->SetIsMainMenu(B.IsMainMenu);
    AddLinks(Bar->ItemLinks(), B.Links, Copy.get());
    Bar->SetRow(B.Row);
    Bar->SetDockedLeft(B.DockedLeft);
    Bar->SetDockingStyle(B.DockingStyle);
    Bar->SetVisible(B.Visible);
  }
  M->Loaded();
  return Copy.release();
}

}  // namespace

void TfmKLVMain::KeepBarsDesign() {
  // Once: a later reading of the stored layout finds the user's bars, not the design.
  if (!kdBarManager || BarsDesignKept) return;
  BarsDesignKept = true;
  std::shared_ptr<const TBarsDesign> Design = TakeDesign(kdBarManager);
  RegisterBarDesignBuilder(ClassName(), [Design]() -> TCustomForm* { return BuildDesignForm(*Design); });
}
