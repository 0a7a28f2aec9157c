// The host's command bars: a bar manager styled like the program's main form, the
// "Standard" toolbar at the top (save, clipboard, undo and redo, replace) and the "Mode"
// toolbar (the selection modes as a radio group, word wrap as a checked button), and the
// View menu's entries that show and hide them and its "Style" entries that switch the
// bars' drawing style. The toolbars run the menu's own commands,
// so a toolbar click and the menu item do the same thing.
#pragma once

#include <functional>
#include <string>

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
  ~THostBars();
  THostBars(const THostBars&) = delete;
  THostBars& operator=(const THostBars&) = delete;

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
  // View > "Style": one radio entry per drawing style (miStyles[I] sets StyleChoices[I]).
  TMenuItem* miStyle = nullptr;
  static constexpr int StyleCount = 6;
  static constexpr TkdBarManagerStyle StyleChoices[StyleCount] = {bmsUseLookAndFeel, bmsStandard, bmsEnhanced,
                                                                  bmsFlat,           bmsOffice11, bmsXP};
  TMenuItem* miStyles[StyleCount] = {};
  // Told after the bars' style changed, to restyle what else follows it (the status bar).
  std::function<void(TkdBarManagerStyle)> OnStyleChanged;

  // Switches the bars to Style (repainted at once) and checks its View > "Style" entry.
  void SetStyle(TkdBarManagerStyle Style);

  // The Mode toolbar's buttons follow the active editor (after a document switch).
  void UpdateModeButtons();
  // "--report": from now on a line "bars ..." goes to standard output whenever a toolbar
  // moves, docks, floats, shows or hides or the style changes: per bar its side, whether
  // shown and its window on the screen, the style (style=N, the TkdBarManagerStyle value),
  // and the screen points of Save, Cut, the drag handle or caption and the
  // caption's close button (the end-to-end test aims at them).
  void StartReport();
  std::string ReportLine() const;

 private:
  TkdBarButton* AddButton(TkdBar* Bar, const char* Caption, const char* Glyph, TMenuItem* Command, bool BeginGroup);
  TForm* FForm;
  TActiveEditor FActive;
  UINT_PTR FReportTimer = 0;
};

}  // namespace klv::app
