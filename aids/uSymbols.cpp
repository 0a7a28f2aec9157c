// The special symbols table (aids/uSymbols.h).
#include "aids/uSymbols.h"

#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/dximctrl.h"
#include "platform/CodePages.h"

using namespace klv::aids;

// Shows the rows of SymbolsTable() in a list and hands the chosen row's code to an
// ITextInsertHost. The constructor draws the pictures and wires the controls, then
// AfterConstruction runs FormCreate, which fills the list. An item is one string, name, tab and
// code, so both the drawing and the insertion split it at the tab and don't go back to the table.
// The button and a double click share one handler that ends in InsertSymbol.
KLV_CLASS_IMPL(TfmSymbols)

namespace {
// The character each row shows, in the order of the table.
constexpr char16_t kGlyphs[27] = {u'<',      u'>',      u'&',      u'"',      u'\u00A0', u'\u00AE', u'\u00A3',
                                  u'\u00A7', u'\u00A9', u'\u00B2', u'\u00B3', u'\u00B1', u'\u00B0', u'\u00AF',
                                  u'\u00BC', u'\u00BD', u'\u00BE', u'\u00BF', u'\u00BB', u'\u00AB', u'\u00BA',
                                  u'\u00AA', u'\u00B5', u'\u00AC', u'\u00A8', u'\u00A5', u'\u00A2'};
// The place of U+00A0 in kGlyphs; the two must move together.
constexpr int32_t kNoBreakSpace = 4;
}  // namespace

void DrawSymbolPicture(int32_t Index, TBitmap* Picture) {
  Picture->SetSize(16, 16);
  TCanvas* C = Picture->GetCanvas();
  C->GetBrush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, 16, 16));
  // Comes after the white fill, so an index outside the table gives a blank picture instead of a
  // read past kGlyphs.
  if (Index < 0 || Index >= 27) return;
  if (Index == kNoBreakSpace) {
    // A space shows nothing: the bracket marks its width.
    C->GetPen()->SetColor(clBlack);
    C->MoveTo(3, 9);
    C->LineTo(3, 13);
    C->LineTo(12, 13);
    // A GDI line leaves out its end point: stopping at y = 8 paints up to y = 9, level with the
    // left arm.
    C->LineTo(12, 8);
    return;
  }
  C->GetFont()->SetName("Arial");
  C->GetFont()->SetHeight(-14);
  C->GetFont()->SetStyle(TFontStyles{fsBold});
  C->GetFont()->SetColor(clBlack);
  C->GetBrush()->SetStyle(bsClear);
  HDC DC = C->GetHandle();
  RECT R{0, 0, 16, 16};
  // Draws one UTF-16 unit, as the table has no terminators between its characters. DT_NOPREFIX
  // lets row 2 show "&", which would otherwise be taken as an underline mark.
  DrawTextW(DC, &kGlyphs[Index], 1, &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

TfmSymbols::TfmSymbols(TComponent* AOwner, ITextInsertHost* Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmSymbols");
  SetCaption(Cp1251("Символы"));
  SetClientWidth(300);
  SetClientHeight(400);
  HelpContext = 14;

  ilSymbols = new TImageList(this);
  ilSymbols->SetName("ilSymbols");
  ilSymbols->SetWidth(16);
  ilSymbols->SetHeight(16);
  for (int32_t I = 0; I < 27; ++I) {
    TBitmap Picture;
    DrawSymbolPicture(I, &Picture);
    ilSymbols->Add(&Picture, nullptr);
  }

  lbSymbols = new TkdImageListBox(this);
  lbSymbols->SetName("lbSymbols");
  lbSymbols->SetBounds(8, 8, GetClientWidth() - 16, GetClientHeight() - 60);
  lbSymbols->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  lbSymbols->SetParent(this);
  lbSymbols->SetImageList(ilSymbols);
  lbSymbols->OnDblClick = MakeEvent(this, &TfmSymbols::btOkClick);
  lbSymbols->OnDrawItem = MakeEvent(this, &TfmSymbols::lbSymbolsDrawItem);

  btOk = AddInsertButton(this, MakeEvent(this, &TfmSymbols::btOkClick));
  btClose->SetModalResult(mrCancel);
  // The list takes the keys from the start: arrows choose, Enter inserts.
  OnShow = [this](TObject*) {
    if (lbSymbols->CanFocus()) lbSymbols->SetFocus();
  };
}

// The constructor leaves the list empty; the rows arrive through this call.
void TfmSymbols::AfterConstruction() {
  FormCreate(this);
  TForm::AfterConstruction();
}

void TfmSymbols::FormCreate(TObject* Sender) {
  TfmDialog::FormCreate(Sender);
  FillSymbols();
}

void TfmSymbols::FillSymbols() {
  const auto& Table = SymbolsTable();
  lbSymbols->GetItems()->BeginUpdate();
  for (size_t I = 0; I < Table.size(); ++I) lbSymbols->AddItem(Table[I].Name + "\t" + Table[I].Code, int32_t(I));
  lbSymbols->GetItems()->EndUpdate();
}

void TfmSymbols::InsertSymbol() {
  const int32_t Index = lbSymbols->GetItemIndex();
  // The index is negative while no row is chosen.
  if (!FHost || Index < 0) return;
  FHost->InsertText(TextAfterTab(lbSymbols->GetItems()->Get(Index)));
}

void TfmSymbols::btOkClick(TObject*) { InsertSymbol(); }

void TfmSymbols::lbSymbolsDrawItem(TObject*, int32_t Index, TRect Rect) {
  if (Index < 0 || Index >= lbSymbols->GetItems()->GetCount()) return;
  TCanvas* C = lbSymbols->GetCanvas();
  const std::string Text = lbSymbols->GetItems()->Get(Index);
  const size_t Tab = Text.find('\t');
  C->GetBrush()->SetStyle(bsClear);
  C->GetFont()->SetStyle(TFontStyles{});
  C->GetFont()->SetColor(clWindowText);
  C->TextOut(Rect.left + 2, Rect.top, Text.substr(0, Tab));
  C->GetFont()->SetStyle(TFontStyles{fsBold});
  C->GetFont()->SetColor(clBtnShadow);
  // A row without a tab is written whole as the name, with an empty entity.
  C->TextOut(kEntityX, Rect.top, Tab == std::string::npos ? std::string() : Text.substr(Tab + 1));
}
