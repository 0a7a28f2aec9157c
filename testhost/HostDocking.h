// The host's dock panels: a dock site on each edge of the form (each sizing itself to
// what is docked in it), the seven panels of the main window, the View menu that shows and
// hides them and picks the drawing style, and the dock layout kept in the registry
// ("Layout", saved at close and read at start; "Layout_first", the arrangement of the
// first start, restorable from the menu).
#pragma once

#include <string>
#include <vector>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"

namespace klv::app {

class TfmDemo;

class THostDocking : public TComponent {
  KLV_CLASS(THostDocking, TComponent)
 public:
  static constexpr const char* kLayoutKey = "\\Software\\Varmund\\KLV\\Layout";
  static constexpr const char* kFirstLayoutKey = "\\Software\\Varmund\\KLV\\Layout_first";

  // Builds the panels and the View menu in the form's main menu.
  THostDocking(TfmDemo* AForm, TMainMenu* AMenu);

  // At start: the sites on the form's edges, the first arrangement, then the stored one
  // (without one, the secondary panels hidden).
  void LoadLayout();
  // When the form is first shown: the first arrangement is kept unless it is already.
  void FormShown();
  // At close.
  void SaveLayout();
  // The first arrangement again (after asking when Ask).
  void RestoreFirstLayout(bool Ask);
  // The open documents changed, or the active one: the lists follow.
  void DocumentsChanged();

  TkdDockingManager* GetManager() const { return FManager; }
  TkdDockSite* GetSite(TAlign Edge) const;
  TkdDockPanel* Panel(const std::string& Name) const;
  const std::vector<TkdDockPanel*>& Panels() const { return FPanels; }
  TListBox* FilesList() const { return FFilesList; }
  TListBox* FilesManager() const { return FFilesManager; }
  TMenuItem* ViewMenu() const { return FViewMenu; }
  // With a report (the end-to-end tests read it): a "dock" line per panel whenever the
  // arrangement changes, and "slid NAME out|back" as auto-hidden panels move.
  void SetReport(bool Value);
  void ReportLayout();

 private:
  TkdDockPanel* AddPanel(const char* Name, const std::string& Caption);
  void CreateSites();
  void ArrangeFirstTime();
  void UpdateViewMenu(TObject* Sender);
  TfmDemo* FForm;
  TkdDockingManager* FManager = nullptr;
  TkdDockSite* FSites[4] = {};  // left, right, top, bottom
  std::vector<TkdDockPanel*> FPanels;
  TListBox* FFilesList = nullptr;
  TListBox* FFilesManager = nullptr;
  TMenuItem* FViewMenu = nullptr;
  bool FReport = false;
  TTimer* FReportTimer = nullptr;
  std::vector<TMenuItem*> FPanelItems;
  std::vector<TMenuItem*> FStyleItems;
};

}  // namespace klv::app
