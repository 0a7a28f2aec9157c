// The host's explorer pane "Проводник": a shell explorer tree of the desktop (Home,
// Computer, Trash and the desktop folder's entries) in the docked files panel. It is
// switched on once the window is set up and off at close; a double-click or Enter opens
// each selected existing file as a document; View > "Скрытые файлы" lists hidden items
// too, kept as "bHidden" under the application's settings.
#pragma once

#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Menus.h"
#include "app/parts/ExplorerPanel.h"
#include "shell/VxExplorerTree.h"

namespace klv::app {

class TfmDemo;

class THostExplorer : public TComponent {
  KLV_CLASS(THostExplorer, TComponent)
 public:
  static constexpr const char* kSettingsKey = "\\Software\\Varmund\\KLV\\Application";

  // The tree goes into Parent (the files panel); its menu item into ViewMenu.
  THostExplorer(TfmDemo* AForm, TWinControl* AParent, TMenuItem* AViewMenu);

  // After the window's set-up: reads "bHidden" and switches the tree on.
  void SetUp();
  // At close: keeps "bHidden" and switches the tree off.
  void ShutDown();

  TVxExplorerTree* Tree() const { return FTree; }
  TMenuItem* HiddenItem() const { return FHiddenItem; }
  bool ShowHidden() const;
  void SetShowHidden(bool Value);
  // Opens each selected existing file in a tab; a name the program's code page cannot
  // hold is reported instead. Returns the number opened.
  int32_t OpenSelected();
  // The Edit menu's Cut, Copy and Paste (Key 'X', 'C', 'V'), whose shortcuts come before
  // the focused control's keys: while the tree has the focus they are its file commands
  // (true), otherwise they are left to the editor (false).
  bool FileCommand(char Key);
  // With a report (the end-to-end test reads it): a "vtexplorer" line with the rows shown
  // and a "vtexplorer-at" line with where those in view are, whenever they change.
  void SetReport(bool Value);
  // Docks the explorer's panel alone at the form's right edge.
  void PlaceApart();
  std::string RowsText();
  // The rows in view, "name=x,y" (screen coordinates of the start of each text).
  std::string PositionsText();

 private:
  void TreeDblClick(TObject* Sender);
  void TreeKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void HiddenClick(TObject* Sender);
  void ReportTick(TObject* Sender);

  TfmDemo* FForm;
  TVxExplorerTree* FTree = nullptr;
  TMenuItem* FHiddenItem = nullptr;
  TTimer* FReportTimer = nullptr;
  std::string FLastReport;
  std::string FLastGeometry;
  std::string FLastTabs;
};

}  // namespace klv::app
