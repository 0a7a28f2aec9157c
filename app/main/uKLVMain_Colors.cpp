// The main window's colour picker and special symbols table (menu "Сервис"): both dialogs
// insert into the active document through the window and stay open after each insertion;
// the picker starts from the last colour of the settings and hands back the one it shows
// when it closes.
#include <memory>

#include "aids/uColors.h"
#include "aids/uSymbols.h"
#include "app/document/uEditor.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "platform/CodePages.h"

namespace {

// What the dialogs reach of the main window.
class TColorsHost : public IColorsHost {
 public:
  explicit TColorsHost(TfmKLVMain& W) : Window(W) {}
  bool InsertText(const std::string& Text) override {
    TfmEditor* E = Window.ActiveEditor();
    if (!E) return false;
    InsertTextInEditor(E, Text, false);
    return true;
  }
  TColor ExecuteColorDialog(TColor Color) override { return Window.ExecuteColorDialog(Color); }
  TColor GetLastColor() override { return Window.AppOptions.LastColor; }
  void SetLastColor(TColor Color) override { Window.AppOptions.LastColor = Color; }

 private:
  TfmKLVMain& Window;
};

// Made for one showing with the application as owner, shown modally, freed.
template <class TDialog>
void ShowInsertDialog(TfmKLVMain& Window) {
  TColorsHost Host(Window);
  std::unique_ptr<TDialog> Dialog(new TDialog(Application, &Host));
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}

}  // namespace

void TfmKLVMain::BuildColorCommands() {
  using M = TfmKLVMain;
  kdColorsCodes = NewAction("kdColorsCodes", Cp1251("&HTML-Код цвета..."), "", &M::kdColorsCodesClick);
  kdColorsCodes->SetHint(Cp1251("HTML-Код цвета"));
  kdSymbols = NewAction("kdSymbols", Cp1251("Си&мволы..."), "", &M::kdSymbolsClick);
  kdSymbols->SetHint(Cp1251("Символы"));
  AddMenuItem(miTools, kdColorsCodes, true);
  AddMenuItem(miTools, kdSymbols);
}

void TfmKLVMain::kdColorsCodesClick(TObject*) { ShowInsertDialog<TfmColors>(*this); }

void TfmKLVMain::kdSymbolsClick(TObject*) { ShowInsertDialog<TfmSymbols>(*this); }

TColor TfmKLVMain::ExecuteColorDialog(TColor Color) {
  std::unique_ptr<TColorDialog> Dialog(new TColorDialog(this));
  Dialog->SetOptions(TColorDialogOptions{cdFullOpen});
  Dialog->SetColor(Color);
  return Dialog->Execute() ? Dialog->GetColor() : Color;
}
