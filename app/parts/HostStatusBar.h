// The main window's status bar: nine panels laid out like the editor's own (keyboard
// states, the current operation, a progress bar hosted in a container panel while a long
// operation runs, caret position, INS/OVR, modified, selection mode, read-only and a wide
// panel that shows the application's hints). It also keeps the one-line status text the
// window had before (GetCaption), which the report and older checks read.
#pragma once

#include <string>

#include "bars/kdBar.h"
#include "bars/kdStatusBar.h"
#include "classlib/ExtCtrls.h"
#include "editor/KlvEdit.h"

namespace klv::app {

// The status-bar paint style that goes with a bar manager's style (Enhanced and Standard
// bars go with the standard status bar).
TkdStatusBarPaintStyle StatusPaintStyleFor(TkdBarManagerStyle AStyle);

class THostStatusBar : public TkdStatusBar {
  KLV_CLASS(THostStatusBar, TkdStatusBar)
 public:
  enum TPanelIndex { piKeys, piOperation, piProgress, piCaret, piInsert, piModified, piSelection, piReadOnly, piHint };

  explicit THostStatusBar(TComponent* AOwner);

  // The one-line status text (" Line: 1  Col: 1    Insert").
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  // Fills the panels from an editor (nullptr: empty) and the operation text.
  void ShowEditor(TKlvEdit* Editor, const std::string& Operation);
  // Shows the progress bar with the operation's name; EndOperation hides it again.
  void BeginOperation(const std::string& Name, int32_t Max);
  void StepOperation(int32_t Position);
  void EndOperation();
  TProgressBar* GetProgressBar() const { return FProgress; }
  TkdStatusBarPanel* Panel(TPanelIndex I) const { return GetPanels()->GetItem(I); }
  // Takes the paint style that goes with the manager's (effective) style; what the View
  // menu's style switch calls after it changed the manager's.
  void FollowBarStyle(const TkdBarManager* Manager) { SetPaintStyle(StatusPaintStyleFor(EffectiveBarStyle(Manager))); }

  // "--report": a line "statusbar ..." with every panel's text and the lock states goes
  // to standard output now and whenever it changes.
  void StartReport();
  std::string ReportLine() const;
  void Changed() override;

 private:
  std::string FCaption;
  TProgressBar* FProgress = nullptr;
  bool FReport = false;
  std::string FLastReport;
};

}  // namespace klv::app
