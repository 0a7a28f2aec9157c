// The extended data editors on one form: each standalone, and each in place in a small
// container that paints its cells from view data and shows the editor over the clicked
// cell. No window of the program uses these editors; this tool shows them and the
// end-to-end test (scripts/e2e-editors2.sh) drives it.
//
//   editors_gallery                 shows the form (x11 or headless backend)
//   editors_gallery --png FILE      headless: draws the form into FILE and ends
//
// On standard output it reports, one line each (flushed):
//   field NAME LEFT TOP RIGHT BOTTOM   a standalone editor or a container cell, screen coordinates
//   value NAME TEXT                    an editor's text after a change
// The dates are those of the user's locale; the date fields start at 10.02.2004.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdGrDate.h"
#include "platform/user_testing.h"
#include "platform/win32_kernel.h"

namespace {

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

void Report(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

void ReportField(const std::string& Name, TControl* C, const TRect& ClientRect) {
  const TPoint A = C->ClientToScreen(TPoint{ClientRect.left, ClientRect.top});
  const TPoint B = C->ClientToScreen(TPoint{ClientRect.right, ClientRect.bottom});
  Report("field " + Name + " " + std::to_string(A.x) + " " + std::to_string(A.y) + " " + std::to_string(B.x) + " " +
         std::to_string(B.y));
}

// A row of cells, one per in-place editor, painted from the editors' view data; a click
// on a cell shows its editor over it.
class TGalleryContainer : public TCustomkdContainer {
  KLV_CLASS(TGalleryContainer, TCustomkdContainer)
 public:
  explicit TGalleryContainer(TComponent* AOwner) : TCustomkdContainer(AOwner) {}
  struct TCell {
    std::string Name;
    TkdInplaceEdit* Edit;
  };
  std::vector<TCell> Cells;
  static constexpr int CellWidth = 140, CellHeight = 22;

  TRect CellRect(size_t I) const {
    return TRect{static_cast<int32_t>(I) * CellWidth + 2, 2, static_cast<int32_t>(I + 1) * CellWidth, 2 + CellHeight};
  }
  void Add(const std::string& Name, TkdInplaceEdit* Edit) {
    Edit->SetParent(this);
    Edit->SetVisible(false);
    Cells.push_back({Name, Edit});
  }
  bool CanEditModify() override { return true; }
  bool CanEditAcceptKey(char) override { return true; }

 protected:
  void Paint() override {
    HDC DC = GetCanvas()->GetHandle();
    const TRect C = GetClientRect();
    HBRUSH Back = CreateSolidBrush(ColorToRGB(clBtnFace));
    FillRect(DC, &C, Back);
    DeleteObject(Back);
    for (size_t I = 0; I < Cells.size(); ++I) {
      TkdInplaceEdit* E = Cells[I].Edit;
      if (E->HandleAllocated() && IsWindowVisible(E->GetHandle())) continue;
      std::unique_ptr<TkdEditViewData> VD = E->CreateViewData(true);
      VD->ViewBounds = CellRect(I);
      E->EditClass().PaintViewData(DC, nullptr, VD.get());
    }
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    TCustomkdContainer::MouseDown(Button, Shift, X, Y);
    for (size_t I = 0; I < Cells.size(); ++I) {
      const TRect R = CellRect(I);
      if (X < R.left || X >= R.right || Y < R.top || Y >= R.bottom) continue;
      for (const TCell& Other : Cells)
        if (Other.Edit != Cells[I].Edit && Other.Edit->GetVisible()) Other.Edit->HideEditor();
      BeginEditorInit();
      Cells[I].Edit->ShowEditorAt(R);
      EndEditorInit();
      Cells[I].Edit->ContainerClick();
      Invalidate();
      return;
    }
  }
};

KLV_CLASS_IMPL(TGalleryContainer)

class TGallery {
 public:
  std::unique_ptr<TForm, TFreer> Form{new TForm(nullptr)};
  TGalleryContainer* Box = nullptr;
  std::vector<std::pair<std::string, TkdInplaceEdit*>> Standalone;

  TGallery() {
    Form->SetCaption("Editors gallery");
    Form->SetBounds(40, 40, 640, 300);
    int Top = 10;
    auto Label = [&](const std::string& Text, int Left, int Y) {
      auto* L = new TLabel(Form.get());
      L->SetParent(Form.get());
      L->SetCaption(Text);
      L->SetBounds(Left, Y + 3, 90, 16);
    };
    auto Place = [&](const std::string& Name, const std::string& Caption, TkdInplaceEdit* E) {
      Label(Caption, 10, Top);
      E->SetParent(Form.get());
      E->SetBounds(100, Top, 160, 21);
      E->OnChange = [this, Name, E](TObject*) { Report("value " + Name + " " + TextOf(E)); };
      Standalone.push_back({Name, E});
      Top += 30;
    };
    auto* Date = new TkdDateEdit(Form.get());
    Date->LoadValue(Variant::Date(EncodeDate(2004, 2, 10)));
    Place("date", "Date", Date);
    auto* Calc = new TkdCalcEdit(Form.get());
    Calc->SetText("0");
    Place("calc", "Calculator", Calc);
    auto* Check = new TkdCheckEdit(Form.get());
    Check->SetText("Checked");
    Check->SetAllowGrayed(true);
    Place("check", "Check", Check);

    Label("In a container", 10, Top);
    Box = new TGalleryContainer(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(10, Top + 22, 3 * TGalleryContainer::CellWidth + 6, TGalleryContainer::CellHeight + 6);
    auto* CDate = new TkdInplaceDateEdit(Box);
    CDate->LoadValue(Variant::Date(EncodeDate(2004, 2, 10)));
    Box->Add("cdate", CDate);
    auto* CCalc = new TkdInplaceCalcEdit(Box);
    CCalc->SetText("42");
    Box->Add("ccalc", CCalc);
    auto* CCheck = new TkdInplaceCheckEdit(Box);
    CCheck->LoadValue(Variant(int64_t{1}));
    CCheck->SetAlignment(taCenter);
    Box->Add("ccheck", CCheck);
    for (auto& C : Box->Cells) {
      const std::string Name = C.Name;
      TkdInplaceEdit* E = C.Edit;
      E->OnChange = [Name, E](TObject*) { Report("value " + Name + " " + TextOf(E)); };
    }
  }

  static std::string TextOf(TkdInplaceEdit* E) {
    if (auto* C = dynamic_cast<TkdInplaceCheckEdit*>(E)) return std::to_string(static_cast<int>(C->GetCheckState()));
    return E->GetText();
  }

  void ReportFields() {
    for (auto& [Name, E] : Standalone) ReportField(Name, E, E->GetClientRect());
    for (size_t I = 0; I < Box->Cells.size(); ++I) ReportField(Box->Cells[I].Name, Box, Box->CellRect(I));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* Png = nullptr;
  for (int I = 1; I < argc; ++I)
    if (std::strcmp(argv[I], "--png") == 0 && I + 1 < argc) Png = argv[++I];
  if (Png) setenv("KLV_BACKEND", "headless", 1);
  Application->Initialize();
  GetLocaleFormatSettings(LOCALE_USER_DEFAULT, FormatSettings());
  TkdExEdtrScope Resources;
  TGallery G;
  Application->SetMainForm(G.Form.get());
  G.Form->Show();
  Application->ProcessMessages();
  G.ReportFields();
  if (Png) {
    klv::platform::test::PumpMessages();
    return klv::platform::test::SaveWindowPng(G.Form->GetHandle(), Png) ? 0 : 1;
  }
  Application->Run();
  return 0;
}
