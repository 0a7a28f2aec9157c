// The auto-correct list editor (see uAutoCorrect.h).
#include "aids/uAutoCorrect.h"

#include "aids/DialogControls.h"
#include "classlib/Dialogs.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "dataeditors/dximctrl.h"
#include "platform/CodePages.h"

// Edits the list of auto-correct pairs, each row holding the text to replace and its replacement.
// FEditor is built from the caller's list and does the saving and deleting; lbWords shows its
// items, and FormClose applies the result to the caller's list. Rows and FEditor's items share one
// numbering: Save returns the row to select, and a deletion uses the same index in both. The list
// box must therefore stay unsorted, and every change to one side must be matched on the other.
KLV_CLASS_IMPL(TfmAutoCorrect)

namespace {

// The list's one picture: a small green tick.
void AddTickImage(TImageList* Images) {
  Images->SetWidth(16);
  Images->SetHeight(16);
  TBitmap Tick;
  Tick.SetWidth(16);
  Tick.SetHeight(16);
  TCanvas* C = Tick.GetCanvas();
  // Fuchsia fills the background and is named as the mask colour below, so that all but the tick
  // is transparent.
  C->GetBrush()->SetColor(clFuchsia);
  C->FillRect(TRect{0, 0, 16, 16});
  C->GetPen()->SetColor(clGreen);
  // The second pass draws the same stroke one pixel lower, which makes the line two pixels thick.
  for (int Dy = 0; Dy < 2; ++Dy) {
    C->MoveTo(3, 8 + Dy);
    C->LineTo(6, 11 + Dy);
    C->LineTo(13, 4 + Dy);
  }
  Images->AddMasked(&Tick, clFuchsia);
}

}  // namespace

TfmAutoCorrect::TfmAutoCorrect(TComponent* AOwner, TStrings* Items) : TfmDialog(AOwner), FItems(Items), FEditor(Items) {
  SetName("fmAutoCorrect");
  SetCaption(Cp1251("Корректировка кода"));
  SetClientWidth(520);
  SetClientHeight(360);
  btClose->SetCaption("&OK");
  btClose->SetDefault(false);  // "Со&хранить" takes Enter
  HelpContext = 17;

  ilAutoCorrect = new TImageList(this);
  ilAutoCorrect->SetName("ilAutoCorrect");
  AddTickImage(ilAutoCorrect);

  klv::aids::AddDialogLabel(this, "Список автозамены", 8, 8, 300);
  lbWords = new TkdImageListBox(this);
  lbWords->SetName("lbWords");
  lbWords->SetBounds(8, 26, 400, 270);
  lbWords->SetImageList(ilAutoCorrect);
  lbWords->SetParent(this);
  lbWords->OnClick = MakeEvent(this, &TfmAutoCorrect::lbWordsClick);
  lbWords->OnDrawItem = TkdImageDrawItemEvent(this, &TfmAutoCorrect::lbWordsDrawItem);
  lbWords->OnKeyDown = TKeyEvent(this, &TfmAutoCorrect::lbWordsKeyDown);

  edFrom = klv::aids::AddDialogEdit(this, "edFrom", 8, 302, 196);
  edTo = klv::aids::AddDialogEdit(this, "edTo", 212, 302, 196);

  btNew = klv::aids::AddDialogButton(this, "btNew", "&Новый", 420, 26);
  btNew->OnClick = MakeEvent(this, &TfmAutoCorrect::btNewClick);
  btAddEdit = klv::aids::AddDialogButton(this, "btAddEdit", "Со&хранить", 420, 58);
  btAddEdit->SetDefault(true);
  btAddEdit->OnClick = MakeEvent(this, &TfmAutoCorrect::btAddEditClick);
  btDel = klv::aids::AddDialogButton(this, "btDel", "&Удалить", 420, 90);
  btDel->OnClick = MakeEvent(this, &TfmAutoCorrect::btDelClick);
  btClear = klv::aids::AddDialogButton(this, "btClear", "О&чистить", 420, 122);
  btClear->OnClick = MakeEvent(this, &TfmAutoCorrect::btClearClick);

  // Filled here, with no OnCreate handler, so the rows are there as soon as the dialog is
  // constructed.
  FillList();
  OnShow = MakeEvent(this, &TfmAutoCorrect::FormShow);
  OnClose = TCloseEvent(this, &TfmAutoCorrect::FormClose);
}

TfmAutoCorrect::~TfmAutoCorrect() = default;

// Rows are rebuilt in FEditor's order, with the tick at image index 0. Clearing drops the
// selection, so a caller that wants a row selected sets it afterwards.
void TfmAutoCorrect::FillList() {
  TStrings* Items = lbWords->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  for (const std::string& Line : FEditor.Items()) lbWords->AddItem(Line, 0);
  Items->EndUpdate();
}

void TfmAutoCorrect::FormShow(TObject*) {
  if (edFrom->CanFocus()) edFrom->SetFocus();
}

// With no row selected the fields keep what was typed in them.
void TfmAutoCorrect::lbWordsClick(TObject*) {
  const int32_t I = lbWords->GetItemIndex();
  if (I < 0) return;
  std::string From, To;
  klv::aids::SplitAutoCorrectPair(lbWords->GetItems()->Get(I), From, To);
  edFrom->SetText(From);
  edTo->SetText(To);
}

// A row is stored as one string and split again at each drawing: the first part goes 2 pixels in
// from the row's left edge, the second in bold at the fixed SecondColumn, so the replacements line
// up.
void TfmAutoCorrect::lbWordsDrawItem(TObject*, int32_t Index, TRect Rect) {
  if (Index < 0 || Index >= lbWords->GetItems()->GetCount()) return;
  std::string From, To;
  klv::aids::SplitAutoCorrectPair(lbWords->GetItems()->Get(Index), From, To);
  // The list box has filled the row (the selection's colours on the selected one), so
  // a selected pair stays visible.
  TCanvas* C = lbWords->GetCanvas();
  const bool Selected = Index == lbWords->GetItemIndex();
  TFont* F = C->GetFont();
  F->SetStyle(TFontStyles{});
  F->SetColor(Selected ? clHighlightText : cl3DDkShadow);
  C->TextOut(Rect.left + 2, Rect.top, From);
  F->SetStyle(TFontStyles{fsBold});
  F->SetColor(Selected ? clHighlightText : clWindowText);
  C->TextOut(SecondColumn, Rect.top, To);
  // The canvas font is shared between rows, so bold is taken off again.
  F->SetStyle(TFontStyles{});
}

void TfmAutoCorrect::lbWordsKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_DELETE) return;
  // The key counts as handled, and deletion goes through the button so that its question is asked
  // here too.
  Key = 0;
  btDel->Click();
}

void TfmAutoCorrect::btNewClick(TObject*) {
  edFrom->SetText("");
  edTo->SetText("");
  if (edFrom->CanFocus()) edFrom->SetFocus();
}

void TfmAutoCorrect::btAddEditClick(TObject*) {
  std::string From = edFrom->GetText();
  const int32_t At = FEditor.Save(From, edTo->GetText());
  // The text goes back into its box as Save left it, even when the result is negative and the list
  // stays as it was.
  edFrom->SetText(From);
  if (At < 0) return;
  FillList();
  // Selected after FillList, which has just emptied and refilled the rows.
  lbWords->SetItemIndex(At);
}

void TfmAutoCorrect::btDelClick(TObject*) {
  const int32_t I = lbWords->GetItemIndex();
  if (I < 0) return;
  if (MessageDlg(Cp1251("Удалить текущую автозамену?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
    return;
  // Both deletions take the index read before the question, which keeps the rows in step with
  // FEditor.
  FEditor.Delete(I);
  lbWords->GetItems()->Delete(I);
}

void TfmAutoCorrect::btClearClick(TObject*) {
  // An empty list brings no question.
  if (lbWords->GetItems()->GetCount() == 0) return;
  if (MessageDlg(Cp1251("Удалить все элементы из списка автозамены?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel},
                 0) != mrOk)
    return;
  FEditor.DeleteAll();
  lbWords->GetItems()->Clear();
}

// Runs however the dialog is closed; there is no way here to leave without applying the changes.
void TfmAutoCorrect::FormClose(TObject*, TCloseAction&) { FEditor.ApplyTo(FItems); }
