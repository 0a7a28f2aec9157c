// The host's command bars.
#include "app/HostBars.h"

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Resources.h"

namespace klv::app {

THostBars::THostBars(TForm* Form, TMainMenu* Menu, const TCommands& Commands, TActiveEditor Active)
    : FForm(Form), FActive(std::move(Active)) {
  Manager = new TkdBarManager(Form);
  Manager->SetStyle(bmsUseLookAndFeel);
  Manager->GetLookAndFeel()->SetKind(lfStandard);
  Manager->GetLookAndFeel()->SetNativeStyle(true);

  Standard = Manager->Bars()->Add();
  Standard->SetCaption("Standard");
  btSave = AddButton(Standard, "Save", "KDTOOL_SAVE", Commands.Save, false);
  btCut = AddButton(Standard, "Cut", "KDTOOL_CUT", Commands.Cut, true);
  AddButton(Standard, "Copy", "KDTOOL_COPY", Commands.Copy, false);
  AddButton(Standard, "Paste", "KDTOOL_PASTE", Commands.Paste, false);
  AddButton(Standard, "Undo", nullptr, Commands.Undo, true);
  AddButton(Standard, "Redo", nullptr, Commands.Redo, false);
  AddButton(Standard, "Replace", nullptr, Commands.Replace, true);
  Standard->SetDockingStyle(dsTop);
  Standard->SetVisible(true);

  Mode = Manager->Bars()->Add();
  Mode->SetCaption("Mode");
  static const char* ModeCaptions[] = {"Normal", "Lines", "Columns"};
  for (int I = 0; I < 3; ++I) {
    TkdBarButton* B = AddButton(Mode, ModeCaptions[I], nullptr, nullptr, false);
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(1);
    B->OnClick = [this, I](TObject*) {
      if (TKlvEdit* E = FActive()) E->SetSelectionMode(TKlvSelectionMode(I));
    };
    btModes[I] = B;
  }
  btModes[0]->SetDown(true);
  btWordWrap = AddButton(Mode, "Wrap", nullptr, nullptr, true);
  btWordWrap->SetButtonStyle(bsChecked);
  btWordWrap->OnClick = [this](TObject*) {
    if (TKlvEdit* E = FActive()) E->SetWordWrap(btWordWrap->GetDown());
  };
  Mode->SetDockingStyle(dsTop);
  Mode->SetVisible(true);

  // View: one checked entry per toolbar.
  miView = new TMenuItem(Form);
  miView->SetCaption("&View");
  Menu->GetItems()->Insert(Menu->GetItems()->GetCount() > 2 ? 2 : Menu->GetItems()->GetCount(), miView);
  auto Toggle = [](TkdBar* Bar, TMenuItem* Item) {
    Bar->SetVisible(!Bar->GetVisible());
    Item->SetChecked(Bar->GetVisible());
  };
  miStandard = new TMenuItem(Form);
  miStandard->SetCaption("&Standard toolbar");
  miStandard->SetChecked(true);
  miStandard->OnClick = [this, Toggle](TObject*) { Toggle(Standard, miStandard); };
  miView->Add(miStandard);
  miMode = new TMenuItem(Form);
  miMode->SetCaption("&Mode toolbar");
  miMode->SetChecked(true);
  miMode->OnClick = [this, Toggle](TObject*) { Toggle(Mode, miMode); };
  miView->Add(miMode);
  // A toolbar closed with its caption's button unchecks its entry.
  Manager->OnBarClose = [this](TkdBarManager*, TkdBar* Bar) {
    (Bar == Standard ? miStandard : miMode)->SetChecked(false);
  };
  Manager->OnBarVisibleChange = [this](TkdBarManager*, TkdBar* Bar) {
    if (Bar == Standard) miStandard->SetChecked(Bar->GetVisible());
    if (Bar == Mode) miMode->SetChecked(Bar->GetVisible());
  };
}

TkdBarButton* THostBars::AddButton(TkdBar* Bar, const char* Caption, const char* Glyph, TMenuItem* Command,
                                   bool BeginGroup) {
  auto* B = new TkdBarButton(FForm);
  B->SetCaption(Caption);
  B->SetHint(Caption);
  if (Glyph) {
    TBitmap Image;
    Image.LoadFromResourceName(nullptr, Glyph);
    if (!Image.GetEmpty()) B->SetGlyph(&Image);
  }
  if (Command) B->OnClick = [Command](TObject*) { Command->Click(); };
  TkdBarItemLink* L = Bar->ItemLinks()->Add();
  L->SetItem(B);
  L->SetBeginGroup(BeginGroup);
  return B;
}

void THostBars::UpdateModeButtons() {
  TKlvEdit* E = FActive();
  if (!E) return;
  int M = int(E->GetSelectionMode());
  if (M >= 0 && M < 3) btModes[M]->SetDown(true);
  btWordWrap->SetDown(E->GetWordWrap());
}

}  // namespace klv::app
