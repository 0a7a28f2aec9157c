// The main window's nine-panel status bar.
#include "app/parts/HostStatusBar.h"

#include <cstdio>
#include <iterator>

#include "classlib/Forms.h"
#include "platform/Keyboard.h"

namespace klv::app {

KLV_CLASS_IMPL(THostStatusBar)

THostStatusBar::THostStatusBar(TComponent* AOwner) : TkdStatusBar(AOwner) {
  SetName("kdStatusBar");
  // No update scope around the panels: a container panel makes its control only outside
  // one.
  TkdStatusBarPanels* Panels = GetPanels();
  // Panels are appended, so the order of the calls below must match TPanelIndex: the fourth call
  // makes index 3, piCaret. A null StyleClass keeps the default panel style, which the text panel
  // casts further down rely on.
  auto Add = [&](const char* StyleClass, int32_t Width, bool Fixed = true) {
    TkdStatusBarPanel* P = Panels->Add();
    if (StyleClass) P->SetPanelStyleClassName(StyleClass);
    P->SetWidth(Width);
    P->SetFixed(Fixed);
    return P;
  };
  // Fixed panels for what has a known width; the operation and the hint share the rest,
  // so that the window's default width shows every panel.
  Add("TkdStatusBarKeyboardStatePanelStyle", 0);
  Add(nullptr, 80, false);
  TkdStatusBarPanel* Container = Add("TkdStatusBarContainerPanelStyle", 80);
  Add(nullptr, 84);
  Add(nullptr, 32);
  Add(nullptr, 52);
  Add(nullptr, 48);
  Add(nullptr, 54);
  TkdStatusBarPanel* Hint = Add(nullptr, 120, false);
  static_cast<TkdStatusBarTextPanelStyle*>(Hint->GetPanelStyle())->SetAutoHint(true);
  for (TPanelIndex I : {piInsert, piModified, piSelection, piReadOnly})
    static_cast<TkdStatusBarTextPanelStyle*>(Panel(I)->GetPanelStyle())->SetAlignment(taCenter);
  // Without a container control FProgress stays null, which is why the operation methods test it
  // before use.
  if (auto* Style = dynamic_cast<TkdStatusBarContainerPanelStyle*>(Container->GetPanelStyle()))
    if (TkdStatusBarContainerControl* C = Style->GetContainer()) {
      // AOwner, not the status bar, owns the progress bar; the container is only its parent
      // window.
      FProgress = new TProgressBar(AOwner);
      FProgress->SetParent(C);
      FProgress->SetVisible(false);
    }
}

void THostStatusBar::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}

// The update scope groups the panel changes until return, the early one included, and Changed
// reports nothing while the bar is in an update. Without an editor the operation text is still
// shown and the five editor panels are emptied.
void THostStatusBar::ShowEditor(TKlvEdit* Editor, const std::string& Operation) {
  TUpdateScope Update(GetPanels());
  Panel(piOperation)->SetText(Operation);
  if (!Editor) {
    for (TPanelIndex I : {piCaret, piInsert, piModified, piSelection, piReadOnly}) Panel(I)->SetText("");
    return;
  }
  const TBufferCoord C = Editor->GetCaretXY();
  Panel(piCaret)->SetText("Ln " + std::to_string(C.Line) + ", Col " + std::to_string(C.Char));
  Panel(piInsert)->SetText(Editor->GetInsertMode() ? "INS" : "OVR");
  Panel(piModified)->SetText(Editor->GetModified() ? "Modified" : "");
  static const char* const Modes[] = {"Normal", "Line", "Column"};
  // The mode indexes Modes, so 1 gives "Line"; a value outside 0 to 2 leaves the panel blank.
  const int M = int(Editor->GetSelectionMode());
  Panel(piSelection)->SetText(M >= 0 && M < 3 ? Modes[M] : "");
  Panel(piReadOnly)->SetText(Editor->GetReadOnly() ? "Read only" : "");
}

void THostStatusBar::BeginOperation(const std::string& Name, int32_t Max) {
  Panel(piOperation)->SetText(Name);
  if (!FProgress) return;
  // A Max of zero or less becomes 1, so the range is never empty.
  FProgress->SetRange(0, Max > 0 ? Max : 1);
  FProgress->SetPosition(0);
  FProgress->SetVisible(true);
  // Shown at once: the operation runs without handling messages.
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Position counts in the units of the Max given to BeginOperation.
void THostStatusBar::StepOperation(int32_t Position) {
  if (FProgress) FProgress->SetPosition(Position);
}

// Clears the operation text too, whatever ShowEditor had put there before the operation began.
void THostStatusBar::EndOperation() {
  if (FProgress) FProgress->SetVisible(false);
  Panel(piOperation)->SetText("");
}

std::string THostStatusBar::ReportLine() const {
  std::string L = "statusbar";
  static const char* const Names[] = {"keys",     "operation", "progress", "caret", "insert",
                                      "modified", "selection", "readonly", "hint",  "encoding"};
  // Stops at the shorter of panels and names, and skips the two panels that hold no text of their
  // own. A caret panel gives " caret=[Ln 3, Col 7]".
  for (int I = 0; I < GetPanels()->Count() && I < int(std::size(Names)); ++I)
    if (I != piKeys && I != piProgress)
      L += std::string(" ") + Names[I] + "=[" + Panel(TPanelIndex(I))->GetText() + "]";
  L += " caps=" + std::to_string(IsKeyToggled(VK_CAPITAL) ? 1 : 0);
  L += " num=" + std::to_string(IsKeyToggled(VK_NUMLOCK) ? 1 : 0);
  // Left, top, right and bottom in screen coordinates: an 800 by 20 bar at 100,700 gives
  // 100,700,900,720.
  const TPoint Origin = ClientToScreen(TPoint{0, 0});
  L += " rect=" + std::to_string(Origin.x) + "," + std::to_string(Origin.y) + "," +
       std::to_string(Origin.x + GetWidth()) + "," + std::to_string(Origin.y + GetHeight());
  L += " style=" + std::to_string(int(GetPaintStyle()));
  return L;
}

void THostStatusBar::StartReport() {
  FReport = true;
  // A report line is never empty, so clearing the last one makes the next Changed print.
  FLastReport.clear();
  Changed();
}

void THostStatusBar::Changed() {
  TkdStatusBar::Changed();
  // Nothing is printed during an update or before all nine panels exist.
  if (!FReport || IsInUpdate() || GetPanels()->Count() < 9) return;
  std::string L = ReportLine();
  if (L == FLastReport) return;
  FLastReport = L;
  std::printf("%s\n", L.c_str());
  // Flushed per line, so a reader on a pipe gets it at once.
  std::fflush(stdout);
}

TkdStatusBarPaintStyle StatusPaintStyleFor(TkdBarManagerStyle AStyle) {
  switch (AStyle) {
    case bmsFlat: return stpsFlat;
    case bmsXP: return stpsXP;
    case bmsOffice11: return stpsOffice11;
    default: return stpsStandard;
  }
}

}  // namespace klv::app
