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
//   value NAME TEXT                    an editor's text after a change (a blob's value, a
//                                      picture's WIDTHxHEIGHT)
//   popup NAME LEFT TOP RIGHT BOTTOM GRIPX GRIPY   a shown blob popup and its grip's middle
// The dates are those of the user's locale; the date fields start at 10.02.2004.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classlib/ExtCtrls.h"
#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdGrDate.h"
#include "platform/user_testing.h"
#include "platform/win32_kernel.h"

namespace {

// Builds a form with a column of editors and a container of in-place editors below it, then turns
// what the user does into lines on standard output. TGallery creates the controls, gives them
// start values and attaches change handlers that print through Report. The container draws its
// cells itself and puts a real editor over one only on a click. main sets the backend and locale
// first, builds and shows the form, prints where the fields are, then saves a picture or enters
// the message loop.
struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

void Report(const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

// ClientRect is in C's client coordinates: an editor passes its own client area, while a container
// cell passes the container and the cell's rectangle. Right and bottom are the exclusive edges.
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
  // Edit is a plain pointer; the editor is created with the container as its owner, so a cell
  // never frees it.
  struct TCell {
    std::string Name;
    TkdInplaceEdit* Edit;
  };
  std::vector<TCell> Cells;
  static constexpr int CellWidth = 140, CellHeight = 22, PerRow = 5;

  // Cells run left to right, PerRow to a row, with gaps of 2 pixels across and 4 down. Cell 7 is
  // column 2, row 1: left 282, top 28, right 420, bottom 50. Painting, hit testing and the field
  // report all use this rectangle, so they agree.
  TRect CellRect(size_t I) const {
    const int32_t Col = static_cast<int32_t>(I % PerRow), Row = static_cast<int32_t>(I / PerRow);
    return TRect{Col * CellWidth + 2, 2 + Row * (CellHeight + 4), (Col + 1) * CellWidth,
                 2 + Row * (CellHeight + 4) + CellHeight};
  }
  // The editor starts hidden; until a click shows it, Paint draws its cell.
  void Add(const std::string& Name, TkdInplaceEdit* Edit) {
    Edit->SetParent(this);
    Edit->SetVisible(false);
    Cells.push_back({Name, Edit});
  }
  // There is no data source to ask, so each editor may change its value and take any key.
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
      // A shown editor draws itself, so its cell is skipped. HandleAllocated is asked first, so an
      // editor that has no window yet counts as hidden.
      if (E->HandleAllocated() && IsWindowVisible(E->GetHandle())) continue;
      std::unique_ptr<TkdEditViewData> VD = E->CreateViewData(true);
      // The bounds have to be set before painting, since a hidden editor does not stand at its
      // cell. The view data lives for this one cell and is freed at the end of the pass.
      VD->ViewBounds = CellRect(I);
      E->EditClass().PaintViewData(DC, nullptr, VD.get());
    }
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    TCustomkdContainer::MouseDown(Button, Shift, X, Y);
    for (size_t I = 0; I < Cells.size(); ++I) {
      const TRect R = CellRect(I);
      // The right and bottom edges are outside: cell 0 spans 2 to 140, so X = 140 falls in the
      // gap. A click in a gap matches no cell and the loop changes nothing.
      if (X < R.left || X >= R.right || Y < R.top || Y >= R.bottom) continue;
      // Other shown editors are hidden before the new one appears. The clicked cell's own editor
      // is left out, so it is not hidden just to be shown again.
      for (const TCell& Other : Cells)
        if (Other.Edit != Cells[I].Edit && Other.Edit->GetVisible()) Other.Edit->HideEditor();
      BeginEditorInit();
      Cells[I].Edit->ShowEditorAt(R);
      EndEditorInit();
      // The mouse press went to the container, so the editor is told of it here, after it is in
      // place and the init bracket is closed.
      Cells[I].Edit->ContainerClick();
      // Brings back the painted cell of an editor that was just hidden.
      Invalidate();
      return;
    }
  }
};

KLV_CLASS_IMPL(TGalleryContainer)

class TGallery {
 public:
  // The controls below are created with this form or the container as owner, which is why the
  // gallery keeps only raw pointers to them.
  std::unique_ptr<TForm, TFreer> Form{new TForm(nullptr)};
  TGalleryContainer* Box = nullptr;
  std::vector<std::pair<std::string, TkdInplaceEdit*>> Standalone;

  TGallery() {
    Form->SetCaption("Editors gallery");
    Form->SetBounds(40, 40, 760, 560);
    int Top = 10;
    auto Label = [&](const std::string& Text, int Left, int Y) {
      auto* L = new TLabel(Form.get());
      L->SetParent(Form.get());
      L->SetCaption(Text);
      L->SetBounds(Left, Y + 3, 90, 16);
    };
    // Adds one labelled row and moves Top down by 30. Give the editor its start value before the
    // call: the change handler is attached here, so loading later would print a value line nobody
    // caused. The handler copies Name and E because it outlives the constructor.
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

    auto* Image = new TkdImageEdit(Form.get());
    FillImageEdit(Image);
    Place("image", "Image", Image);
    auto* Link = new TkdHyperLinkEdit(Form.get());
    Link->SetText("https://example.org/a b?c=1&d=2");
    Place("link", "Hyperlink", Link);
    auto* Time = new TkdTimeEdit(Form.get());
    Time->LoadValue(Variant(EncodeTime(10, 30, 0, 0)));
    Place("time", "Time", Time);
    auto* Currency = new TkdCurrencyEdit(Form.get());
    Currency->SetValue(1234.5);
    Place("currency", "Currency", Currency);
    auto* Mru = new TkdMRUEdit(Form.get());
    for (const char* S : {"alpha", "beta", "gamma"}) Mru->GetItems()->Add(S);
    Place("mru", "MRU", Mru);
    auto* Blob = new TkdBlobEdit(Form.get());
    Blob->LoadValue(Variant("memo text"));
    Place("blob", "Blob", Blob);
    // Replaces the handler from Place, to report the blob's value instead of the editor's text.
    Blob->OnChange = [Blob](TObject*) { Report("value blob " + Blob->GetBlobValue()); };
    auto* Graphic = new TkdGraphicEdit(Form.get());
    Graphic->SetStretch(true);
    Place("graphic", "Graphic", Graphic);
    // Place has already moved Top on, so Top - 30 is this row's own top: 280 here, with Top at
    // 310. The picture needs 60 pixels instead of 21, and the extra 40 added to Top leaves a gap
    // of 10 below it.
    Graphic->SetBounds(100, Top - 30, 160, 60);
    Top += 40;
    Graphic->OnChange = [Graphic](TObject*) {
      Report("value graphic " + std::to_string(Graphic->GetPicture()->GetWidth()) + "x" +
             std::to_string(Graphic->GetPicture()->GetHeight()));
    };
    // A shown blob popup reports where it is and where its grip is, whenever that changes.
    PopupWatch = new TTimer(Form.get());
    PopupWatch->SetInterval(50);
    PopupWatch->SetOnTimer([Blob](TObject*) {
      // Holds the last line across ticks, so a popup at rest is reported once and not twenty times
      // a second. It is cleared while the popup is hidden, so reopening at the same place reports
      // again.
      static std::string Last;
      TCustomkdBlobPopup* P = Blob->GetPopup();
      if (!P || !Blob->IsPopupShown()) {
        Last.clear();
        return;
      }
      const TPoint TL = P->ClientToScreen(TPoint{0, 0});
      const TRect G = P->GripRect();
      const TPoint GM = P->ClientToScreen(TPoint{(G.left + G.right) / 2, (G.top + G.bottom) / 2});
      const std::string Line = "popup blob " + std::to_string(TL.x) + " " + std::to_string(TL.y) + " " +
                               std::to_string(TL.x + P->GetClientWidth()) + " " +
                               std::to_string(TL.y + P->GetClientHeight()) + " " + std::to_string(GM.x) + " " +
                               std::to_string(GM.y);
      if (Line != Last) Report(Line);
      Last = Line;
    });

    Label("In a container", 10, Top);
    Box = new TGalleryContainer(Form.get());
    Box->SetParent(Form.get());
    // Room for two rows, 706 by 58 pixels, which the ten cells fill. An eleventh cell would start
    // at 54 and end at 76, below the edge, so a new row needs more height.
    Box->SetBounds(10, Top + 22, TGalleryContainer::PerRow * TGalleryContainer::CellWidth + 6,
                   2 * (TGalleryContainer::CellHeight + 4) + 6);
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
    auto* CImage = new TkdInplaceImageEdit(Box);
    FillImageEdit(CImage);
    Box->Add("cimage", CImage);
    auto* CLink = new TkdInplaceHyperLinkEdit(Box);
    CLink->SetText("https://example.org");
    Box->Add("clink", CLink);
    auto* CTime = new TkdInplaceTimeEdit(Box);
    CTime->LoadValue(Variant(EncodeTime(23, 59, 59, 0)));
    Box->Add("ctime", CTime);
    auto* CCurrency = new TkdInplaceCurrencyEdit(Box);
    CCurrency->SetValue(-42.5);
    Box->Add("ccurrency", CCurrency);
    auto* CMru = new TkdInplaceMRUEdit(Box);
    CMru->GetItems()->Add("one");
    Box->Add("cmru", CMru);
    auto* CBlob = new TkdInplaceBlobEdit(Box);
    CBlob->LoadValue(Variant("cell memo"));
    Box->Add("cblob", CBlob);
    auto* CGraphic = new TkdInplaceGraphicEdit(Box);
    CGraphic->SetStretch(true);
    CGraphic->LoadValue(Variant(SamplePicture()));
    Box->Add("cgraphic", CGraphic);
    // Attached after all cells have their start values, so loading them prints nothing.
    for (auto& C : Box->Cells) {
      const std::string Name = C.Name;
      TkdInplaceEdit* E = C.Edit;
      E->OnChange = [Name, E](TObject*) { Report("value " + Name + " " + TextOf(E)); };
    }
  }

  TTimer* PopupWatch = nullptr;
  // Shared by both image editors and made on the first FillImageEdit call. The null set here is in
  // place before the constructor's body runs, although it is declared further down.
  TImageList* Images = nullptr;

  // Three coloured squares with descriptions.
  void FillImageEdit(TkdInplaceImageEdit* E) {
    if (!Images) {
      Images = new TImageList(Form.get());
      Images->SetWidth(16);
      Images->SetHeight(16);
      for (uint32_t Colour : {0xCC0000u, 0x00AA00u, 0x0000CCu}) {
        std::vector<uint32_t> Px(16 * 16, Colour);
        TBitmap B;
        klv::classlib::SetBitmapPixels(&B, 16, 16, Px.data());
        Images->Add(&B, nullptr);
      }
    }
    // Values, descriptions and squares line up by position: "g", "Green" and 0x00AA00 are all
    // second. Keep the three lists in the same order.
    for (const char* V : {"r", "g", "b"}) E->GetValues()->Add(V);
    for (const char* D : {"Red", "Green", "Blue"}) E->GetDescriptions()->Add(D);
    E->SetImages(Images);
    E->SetText("g");
  }

  // A small bitmap value with a gradient.
  static std::string SamplePicture() {
    std::vector<uint32_t> Px(40 * 20);
    // The largest products are 39 * 6 = 234 and 19 * 12 = 228, so each stays within its byte and
    // cannot spill into the next channel. X = 10, Y = 5 gives 0x3C3C80.
    for (int Y = 0; Y < 20; ++Y)
      for (int X = 0; X < 40; ++X) Px[Y * 40 + X] = static_cast<uint32_t>((X * 6) << 16 | (Y * 12) << 8 | 0x80);
    TBitmap B;
    klv::classlib::SetBitmapPixels(&B, 40, 20, Px.data());
    TStringStream S;
    B.SaveToStream(&S);
    return S.GetDataString();
  }

  static std::string TextOf(TkdInplaceEdit* E) {
    // A check editor is reported as the number of its state, the others as their text.
    if (auto* C = dynamic_cast<TkdInplaceCheckEdit*>(E)) return std::to_string(static_cast<int>(C->GetCheckState()));
    return E->GetText();
  }

  // Call it once the form is shown and its messages have run, so that the screen coordinates are
  // those of the form as placed. Cells are measured through the container, as their editors are
  // still hidden.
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
  // Must come before Initialize, and overrides a backend already set in the environment.
  if (Png) setenv("KLV_BACKEND", "headless", 1);
  Application->Initialize();
  GetLocaleFormatSettings(LOCALE_USER_DEFAULT, FormatSettings());
  // Declared before the gallery, so it is destroyed after it and outlasts the editors.
  TkdExEdtrScope Resources;
  TGallery G;
  Application->SetMainForm(G.Form.get());
  G.Form->Show();
  Application->ProcessMessages();
  G.ReportFields();
  if (Png) {
    klv::platform::test::PumpMessages();
    // The exit status tells a script whether the picture was written.
    return klv::platform::test::SaveWindowPng(G.Form->GetHandle(), Png) ? 0 : 1;
  }
  Application->Run();
  return 0;
}
