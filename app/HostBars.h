// The host's command bars: a bar manager styled like the program's main form, the
// "Standard" toolbar at the top (save, clipboard, undo and redo, replace) and the "Mode"
// toolbar (the selection modes as a radio group, word wrap as a checked button), and the
// View menu's entries that show and hide them. The toolbars run the menu's own commands,
// so a toolbar click and the menu item do the same thing.
#pragma once

#include <functional>

#include "bars/kdBar.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "editor/KlvEdit.h"

namespace klv::app {

class THostBars {
 public:
  struct TCommands {
    TMenuItem* Save = nullptr;
    TMenuItem* Cut = nullptr;
    TMenuItem* Copy = nullptr;
    TMenuItem* Paste = nullptr;
    TMenuItem* Undo = nullptr;
    TMenuItem* Redo = nullptr;
    TMenuItem* Replace = nullptr;
  };
  // The active document's editor (nullptr when none).
  using TActiveEditor = std::function<TKlvEdit*()>;

  // The manager and its bars are owned by Form; the View menu goes into Menu.
  THostBars(TForm* Form, TMainMenu* Menu, const TCommands& Commands, TActiveEditor Active);

  TkdBarManager* Manager = nullptr;
  TkdBar* Standard = nullptr;
  TkdBar* Mode = nullptr;
  TkdBarButton* btSave = nullptr;
  TkdBarButton* btCut = nullptr;
  TkdBarButton* btWordWrap = nullptr;
  TkdBarButton* btModes[3] = {nullptr, nullptr, nullptr};  // normal, line, column
  TMenuItem* miView = nullptr;
  TMenuItem* miStandard = nullptr;
  TMenuItem* miMode = nullptr;

  // The Mode toolbar's buttons follow the active editor (after a document switch).
  void UpdateModeButtons();

 private:
  TkdBarButton* AddButton(TkdBar* Bar, const char* Caption, const char* Glyph, TMenuItem* Command, bool BeginGroup);
  TForm* FForm;
  TActiveEditor FActive;
};

}  // namespace klv::app
