// The host's command bars: a bar manager styled like the program's main form, the main
// menu bar, the "Standard" toolbar at the top (save, clipboard, undo and redo, replace and
// the Find box) and the "Mode" toolbar (the selection modes as a radio group, word wrap as
// a checked button), the View menu's entries that show and hide them and its "Style"
// entries that switch the bars' drawing style, and the editor's context menu. The toolbars
// run the menu's own commands, so a toolbar click and the menu item do the same thing.
//
// The host's parts (printing, export, docking, the explorer) add their commands to a
// classlib menu; the main menu bar shows that menu: each entry becomes a bar item whose
// click runs the entry, a sub-menu is brought up to date from its entries each time it
// opens (their captions, checks, enabled and visible states, entries added or gone), and
// top-level entries of the same caption show as one menu. The Documents entry shows as a
// checked list of the open documents.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBar.h"
#include "bars/kdBarExtCombos.h"
#include "bars/kdBarExtDateCombo.h"
#include "bars/kdBarExtItems_Container.h"
#include "bars/kdBarExtItems_Large.h"
#include "bars/kdBarExtItems_Static.h"
#include "bars/kdBarExtTree.h"
#include "bars/kdBarExtItems_Recent.h"
#include "bars/kdBarExtSpin.h"
#include "bars/kdBarToolbarsList.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditSearch.h"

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
    TMenuItem* SelectAll = nullptr;  // in the editor's context menu
  };
  // The active document's editor (nullptr when none).
  using TActiveEditor = std::function<TKlvEdit*()>;

  // The manager and its bars are owned by Form; the View menu goes into Menu.
  THostBars(TForm* Form, TMainMenu* Menu, const TCommands& Commands, TActiveEditor Active);
  // Shows Menu as the main menu bar (once the host's parts have added their entries);
  // Documents, when given, is the entry whose sub-entries are the open documents, the
  // active one checked. Also fills the editor's context menu from the commands.
  void BuildMainMenu(TMainMenu* Menu, TMenuItem* Documents);
  // The bar item that shows a menu entry (nullptr when none yet).
  TkdBarItem* BarItemOf(TMenuItem* Entry) const;
  // The main menu bar's sub-item of a top-level caption ("&File"; nullptr when none).
  TkdBarSubItem* MainMenuItem(const std::string& Caption) const;
  // Brings a shown menu's entries up to date now (what opening it does).
  void SyncMenu(TkdBarSubItem* Sub);
  // The context menu opens on E by a right click, the context-menu key or Shift+F10.
  void AttachEditorMenu(TKlvEdit* E);

  // Find: from the active editor's caret to the next occurrence (case ignored), wrapping
  // around at the end; the found text is selected. The text goes to the front of the
  // Find box's list. False (and OnFindMessage told) when the text is nowhere.
  bool FindNext(const std::string& Text);
  static constexpr int RecentFindCount = 16;
  std::function<void(const std::string& Message, bool Found)> OnFindMessage;

  // The bars' layout under a registry key below HKEY_CURRENT_USER: written at close, read
  // at start. A layout that cannot be read is reported on standard error and the bars
  // stay as built.
  static constexpr const char* kLayoutKey = "\\Software\\Varmund\\KLV\\Toolbars";
  std::string LayoutKey = kLayoutKey;
  void SaveLayout();
  void LoadLayout();
  ~THostBars();
  THostBars(const THostBars&) = delete;
  THostBars& operator=(const THostBars&) = delete;

  TkdBarManager* Manager = nullptr;
  TkdBar* Standard = nullptr;
  TkdBar* Mode = nullptr;
  TkdBar* MainMenu = nullptr;             // the main menu bar (after BuildMainMenu)
  TkdBarListItem* liDocuments = nullptr;  // the open documents, in the Documents menu
  TkdBarPopupMenu* pmEditor = nullptr;    // the editor's context menu
  TkdBarCombo* cbFind = nullptr;          // Find, on the Standard toolbar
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

  // ---- The toolbars list, Customize, the Format toolbar and the recent files
  // View > "Панели инс&трументов": the toolbars the user may show or hide and the
  // bars' "&Customize..."; View > "&Customize..." opens the Customize dialog.
  TkdBarToolbarsListItem* liToolbars = nullptr;
  TMenuItem* miToolbars = nullptr;  // its place in the View menu
  TMenuItem* miCustomize = nullptr;
  // "Format": the active editor's font name and size and its background colour.
  TkdBar* Format = nullptr;
  TkdBarFontNameCombo* cbFontName = nullptr;
  TkdBarSpinEdit* seFontSize = nullptr;
  TkdBarColorCombo* cbBackground = nullptr;
  static constexpr int MinFontSize = 6;
  static constexpr int MaxFontSize = 72;
  // The Format toolbar's items show the active editor's font and colour.
  void UpdateFormatItems();
  // The recent files: shown where RecentPlace stands in its menu (set before
  // BuildMainMenu), newest first, at most RecentCount, kept under RecentKey below
  // HKEY_CURRENT_USER (read by LoadRecentFiles, written at each change; empty, as until
  // the program sets it, keeps them for this run only, so a form built by a test never
  // touches the user's list). Choosing one calls OnOpenRecent with its name.
  static constexpr int RecentCount = 8;
  static constexpr const char* kRecentKey = "\\Software\\Varmund\\KLV\\Recent";
  std::string RecentKey;
  TkdBarMRUListItem* liRecent = nullptr;
  TMenuItem* RecentPlace = nullptr;
  std::function<void(const std::string& FileName)> OnOpenRecent;
  void AddRecentFile(const std::string& FileName);
  std::vector<std::string> RecentFiles() const;
  void LoadRecentFiles();
  // "Gallery", hidden at start (the toolbars list shows it): the caret's line as a text and
  // as a bar, a date inserted at the caret (Enter in the date box, a day picked in its
  // drop-down, or the large button), the open documents by folder (choosing one
  // activates it), word wrap as a check box in a control container and the bars' style
  // in an image combo.
  TkdBar* Gallery = nullptr;
  TkdBarStatic* stPosition = nullptr;        // "Line N of M"
  TkdBarProgressItem* piPosition = nullptr;  // how far down the caret is, per cent
  TkdBarDateCombo* deDate = nullptr;
  TkdBarLargeButton* lbInsertDate = nullptr;
  TkdBarTreeViewCombo* tvDocuments = nullptr;  // a node's Data is its document's index + 1
  TkdBarControlContainerItem* ccWordWrap = nullptr;
  TCheckBox* chWordWrap = nullptr;
  TkdBarImageCombo* icStyle = nullptr;  // entries in the order of StyleChoices
  // Choosing a document in the tree activates it by its index.
  std::function<void(int32_t Index)> OnActivateDocument;
  // Inserts the date box's date (the locale's short date) at the active editor's caret,
  // undoably; false when there is no editor or no date.
  bool InsertDate();
  // After a document switch, an open or a close: the documents' tree (the open documents'
  // file names in their order, Active chosen), word wrap and the caret's place.
  void UpdateGalleryItems(const std::vector<std::string>& Documents, int32_t Active);
  // After the caret moved or the text changed.
  void UpdateGalleryPosition();

  // "--report": from now on a line "bars ..." goes to standard output whenever a toolbar
  // moves, docks, floats, shows or hides, the style changes or the menus change: per bar
  // its side, whether shown and its window on the screen, the style (style=N, the
  // TkdBarManagerStyle value), the screen points of Save, Cut, the drag handle or caption
  // and the caption's close button; the open top-level menu (menu=), the selected entry
  // (sel=), whether the editor's context menu is open (popup=) and a bar hint shows
  // (hint=), the Find box's point (find=) and each top-level caption's point (main=) (the
  // end-to-end tests aim at them).
  void StartReport();
  std::string ReportLine() const;

 private:
  void BuildFormatBar();
  void BuildGalleryBar();
  void StoreRecentFiles();
  TkdBarButton* AddButton(TkdBar* Bar, const char* Caption, const char* Glyph, TMenuItem* Command, bool BeginGroup,
                          const char* Name);
  void RememberFind(const std::string& Text);
  void HintTick();
  class TMirror;
  TForm* FForm;
  TCommands FCommands;
  TMirror* FMirror = nullptr;  // owned by the form
  TKlvEditSearch* FSearch = nullptr;
  TTimer* FHintTimer = nullptr;
  bool FMenuHintShown = false;
  std::vector<TkdBarSubItem*> FTopMenus;  // the main menu bar's entries
  TActiveEditor FActive;
  UINT_PTR FReportTimer = 0;
  bool FUpdatingFormat = false;
  bool FUpdatingGallery = false;
  bool FDatePick = false;  // the date box's drop-down opened and no key came since
};

}  // namespace klv::app
