// Random sequences of docking operations on a form with a dock site and seven panels:
// dock (at a side of the site or of another control, or onto it), float, auto-hide on and
// off, show, hide, close, slide out and back. After every operation the tree keeps its
// invariants: no control has two parents, parents list exactly their children, windows
// follow the dock parents (auto-hidden controls excepted), no hide bar holds a control
// that is not auto-hidden.
//
// Input: a byte per field: operation, panel, target, dock type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "docking/DockTreeCheck.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"

namespace {

class TOpsPanel : public TkdDockPanel {
 public:
  using TkdDockPanel::TkdDockPanel;
  bool CanAutoHide() const override { return GetDockSite() != nullptr && !ParentDockControl()->GetAutoHide(); }
};

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

void CheckHideBars(TkdDockSite* Site) {
  for (int32_t I = 0; I < 4; ++I)
    for (TkdCustomDockControl* C : Site->HideBar(I)->Controls) Check(C->GetAutoHide());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto* Form = new TForm(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 1000, 700);
  auto* Site = new TkdDockSite(Form);
  Site->SetParent(Form);
  Site->SetAlign(alClient);
  Form->SetVisible(true);
  std::vector<TkdCustomDockControl*> Panels;
  for (int32_t I = 0; I < 7; ++I) {
    auto* P = new TOpsPanel(Form);
    P->SetCaption("Panel " + std::to_string(I));
    P->SetOriginalWidth(120 + 10 * I);
    P->SetOriginalHeight(90 + 10 * I);
    P->SetBounds(0, 0, 120 + 10 * I, 90 + 10 * I);
    Panels.push_back(P);
  }
  const TkdDockingType Types[] = {dtClient, dtLeft, dtTop, dtRight, dtBottom};
  // At most 64 operations: enough to build and dissolve every kind of container.
  for (size_t At = 0, N = 0; At + 4 <= Size && N < 64; At += 4, ++N) {
    TkdCustomDockControl* P = Panels[Data[At + 1] % Panels.size()];
    const uint8_t T = Data[At + 2];
    TkdCustomDockControl* Target = T % 8 == 7 ? static_cast<TkdCustomDockControl*>(Site) : Panels[T % Panels.size()];
    // Into a container or site that holds the target, now and then.
    if (T & 0x80)
      if (TkdCustomDockControl* Up = Target->ParentDockControl()) Target = Up;
    const TkdDockingType Type = Types[Data[At + 3] % 5];
    switch (Data[At] % 9) {
      case 0: P->DockTo(Target, Type, -1); break;
      case 1: P->MakeFloating(100 + T, 100 + T); break;
      case 2: P->SetAutoHide(true); break;
      case 3: P->SetAutoHide(false); break;
      case 4: P->SetVisible(true); break;
      case 5: P->SetVisible(false); break;
      case 6: P->DoClose(); break;
      case 7: P->UnDock(); break;
      case 8:
        if (P->GetAutoHide()) Site->SlideTo(T & 1 ? P : nullptr);
        break;
    }
    kdDockingController()->FreeQueued();
    Check(klv::docking::testutil::TreeProblem().empty());
    CheckHideBars(Site);
  }
  kdDockingController()->FreeQueued();
  TObject::Free(Form);
  kdDockingController()->FreeQueued();
  return 0;
}
