/*
 * Builds sample tab controls from a fixed table of styles, positions and states, and paints them
 * in a grid on one bitmap. Each case becomes a real control, filled with tabs and put into its
 * state by MakeTabStrip, then painted into its cell and freed before the next is made. A
 * borderless form serves as parent for them all and must outlive each control. The position of a
 * case in the table decides its cell.
 */
#include "lookandfeel/PainterGallery_Tabs.h"

#include <memory>

#include "classlib/Forms.h"
#include "lookandfeel/kcPCPainters.h"

namespace klv::lookandfeel::gallery {

const std::vector<TabStripCase>& TabStripCases() {
  using S = TabState;
  static const std::vector<TabStripCase> Cases = {
      {"Tabs top", 1, tpTop, false, S::Normal},
      {"Tabs bottom", 1, tpBottom, false, S::Normal},
      {"Tabs left", 1, tpLeft, false, S::Normal},
      {"Tabs right", 1, tpRight, false, S::Normal},
      {"Tabs top multi-line", 1, tpTop, true, S::Normal},
      {"Tabs bottom multi-line", 1, tpBottom, true, S::Normal},
      {"Tabs top navigator", 1, tpTop, false, S::Overflow},
      {"Tabs top disabled tab", 1, tpTop, false, S::Disabled},
      {"Tabs top hot tab", 1, tpTop, false, S::Hot},
      {"Tabs top highlighted tab", 1, tpTop, false, S::Highlighted},
      {"Buttons top", 2, tpTop, false, S::Normal},
      {"Buttons top pressed", 2, tpTop, false, S::Pressed},
      {"Buttons bottom multi-line", 2, tpBottom, true, S::Normal},
      {"Buttons left", 2, tpLeft, false, S::Normal},
      {"FlatButtons top", 3, tpTop, false, S::Normal},
      {"FlatButtons top hot", 3, tpTop, false, S::Hot},
      {"FlatButtons right", 3, tpRight, false, S::Normal},
      {"FlatButtons top multi-line", 3, tpTop, true, S::Normal},
      {"Flat top", 5, tpTop, false, S::Normal},
      {"Flat bottom", 5, tpBottom, false, S::Normal},
      {"Flat top multi-line", 5, tpTop, true, S::Normal},
      {"Flat left navigator", 5, tpLeft, false, S::Overflow},
      {"Flat top disabled tab", 5, tpTop, false, S::Disabled},
      {"Flat top navigator", 5, tpTop, false, S::Overflow},
  };
  return Cases;
}

// Indexed by the enum's value, so the names must follow the order in which TabState declares its
// members.
const char* TabStateName(TabState S) {
  static const char* N[] = {"normal", "hot", "disabled", "pressed", "overflow", "highlighted"};
  return N[static_cast<int>(S)];
}

// Parent is passed to the constructor as well as to SetParent. The caller may free the control
// earlier, as DrawTabStripGallery does after painting it.
TkcTabControl* MakeTabStrip(const TabStripCase& Case, TWinControl* Parent) {
  auto* C = new TkcTabControl(Parent);
  C->SetBounds(0, 0, TabStripWidth, TabStripHeight);
  C->GetFont()->SetName("Tahoma");
  C->GetFont()->SetHeight(-11);
  C->SetParent(Parent);
  C->HandleNeeded();
  C->SetStyle(Case.Style);
  C->SetTabPosition(Case.Position);
  C->SetMultiLine(Case.MultiLine);
  if (Case.State == TabState::Overflow) C->SetOptions({pcoGoDialog});
  // Multi-line and overflow cases get seven tabs to fill more than one row's worth, the others
  // four. Seven is also the length of Captions, so N cannot grow without more captions.
  const int N = Case.MultiLine || Case.State == TabState::Overflow ? 7 : 4;
  static const char* Captions[] = {"&First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh"};
  for (int I = 0; I < N; ++I) C->GetTabs()->Add(Captions[I]);
  // Comes after the tabs are added, since index 1 has to exist before it can be selected.
  C->SetTabIndex(1);
  // Applied last because these states address a tab that must already be there. Overflow falls to
  // the default: its option and extra tabs were set above.
  switch (Case.State) {
    case TabState::Hot:
      C->SetHotTrack(true);
      C->GetTabs()->SetHotTab(StateTab);
      break;
    case TabState::Disabled: C->GetTabs()->GetTab(StateTab)->SetEnabled(false); break;
    case TabState::Pressed: C->PressedTab = StateTab; break;
    case TabState::Highlighted: C->GetTabs()->GetTab(StateTab)->SetHighlighted(true); break;
    default: break;
  }
  return C;
}

int DrawTabStripGallery(TBitmap& Target) {
  const auto& Cases = TabStripCases();
  constexpr int Columns = 4, CellW = TabStripWidth + 8, CellH = TabStripHeight + 8;
  // Rounds up so that a partly filled last row still gets space: 24 cases in 4 columns give 27 / 4
  // = 6 rows, and a 25th would give 7.
  const int Rows = (static_cast<int>(Cases.size()) + Columns - 1) / Columns;
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(CellW * Columns, CellH * Rows);
  TCanvas* Canvas = Target.GetCanvas();
  Canvas->GetBrush()->SetColor(static_cast<TColor>(0x0090B090));
  Canvas->FillRect(Rect(0, 0, Target.GetWidth(), Target.GetHeight()));
  // Lets unique_ptr release the form through TObject::Free instead of a plain delete.
  struct TFree {
    void operator()(TForm* F) const { TObject::Free(F); }
  };
  std::unique_ptr<TForm, TFree> Host(new TForm(nullptr));
  Host->SetBorderStyle(bsNone);
  Host->SetBounds(0, 0, TabStripWidth, TabStripHeight);
  Host->HandleNeeded();
  int Drawn = 0;
  for (const TabStripCase& Case : Cases) {
    TkcTabControl* C = MakeTabStrip(Case, Host.get());
    // Cells fill from left to right, then down: case 5 goes to column 1 of row 1. The offset of 4
    // is half the 8 pixels added to each cell, which centres the strip in it.
    const int X = (Drawn % Columns) * CellW + 4, Y = (Drawn / Columns) * CellH + 4;
    C->PaintTo(Canvas->GetHandle(), X, Y);
    // Freed on every pass so that the host never holds more than one strip.
    TObject::Free(C);
    ++Drawn;
  }
  return Drawn;
}

}  // namespace klv::lookandfeel::gallery
