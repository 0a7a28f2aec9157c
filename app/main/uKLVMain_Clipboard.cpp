// The main window's clipboard history: the viewer chain's messages, each capture shown in
// the panel "Буфер обмена" (newest first, the clipboard picture beside each entry, the
// stamp as the item's value), a chosen entry inserted into the active document, and at
// exit the question about a large text copied here and the removal of the history files.
#include <ctime>
#include <utility>

#include "app/services/ClipboardViewer.h"
#include "app/main/MainImages.h"
#include "app/document/uEditor.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "dataeditors/dximctrl.h"
#include "docking/kdDockPanel.h"

namespace {

// A clipboard: a brown board, a sheet with lines on it and a grey clip at the top.
void AddClipboardImage(TImageList* Images) {
  TBitmap Board;
  Board.SetWidth(16);
  Board.SetHeight(16);
  TCanvas* C = Board.GetCanvas();
  C->GetBrush()->SetColor(clFuchsia);
  C->FillRect(TRect{0, 0, 16, 16});
  C->GetBrush()->SetColor(TColor(0x00205A9C));
  C->GetPen()->SetColor(TColor(0x00143C6E));
  C->Rectangle(2, 2, 14, 16);
  C->GetBrush()->SetColor(clWhite);
  C->GetPen()->SetColor(clWhite);
  C->Rectangle(4, 4, 12, 14);
  C->GetPen()->SetColor(clGray);
  for (int32_t Y = 6; Y < 13; Y += 2) {
    C->MoveTo(5, Y);
    C->LineTo(11, Y);
  }
  C->GetBrush()->SetColor(clSilver);
  C->GetPen()->SetColor(clGray);
  C->Rectangle(5, 0, 11, 4);
  Images->AddMasked(&Board, clFuchsia);
}

}  // namespace

void TfmKLVMain::BuildClipboardList() {
  klv::app::AddBlankMainImagesUpTo(ilMain, TClipboardHistory::kImageIndex);
  if (ilMain->GetCount() == TClipboardHistory::kImageIndex) AddClipboardImage(ilMain);
  lbClipboards = new TkdImageListBox(this);
  lbClipboards->SetName("lbClipboards");
  lbClipboards->SetParent(dpClipboards);
  lbClipboards->SetAlign(alClient);
  lbClipboards->SetImageList(ilMain);
  // The list's own click comes with every change of its selection, by the keys too: the
  // text goes in when the button is let go over the entry, or on Enter.
  lbClipboards->OnMouseUp = MakeEvent(this, &TfmKLVMain::lbClipboardsMouseUp);
  lbClipboards->OnDblClick = MakeEvent(this, &TfmKLVMain::lbClipboardsDblClick);
  lbClipboards->OnKeyDown = TKeyEvent(this, &TfmKLVMain::lbClipboardsKeyDown);
}

void TfmKLVMain::JoinClipboardViewers() {
  // The history's files may be written only when the program's folder may be.
  ClipboardViewer.reset();
  ClipboardHistory = std::make_unique<TClipboardHistory>(
      std::make_unique<TClipboardHistoryFolder>(DataFolder() + "/KLV_Clpb"), ProgramFolderWritable);
  ClipboardViewer = std::make_unique<TClipboardViewer>(*ClipboardHistory);
  ClipboardViewer->Join(Handle());
}

void TfmKLVMain::WMDrawClipboard(TMessage& Message) {
  TForm::Dispatch(Message);
  if (!ClipboardViewer) return;
  const time_t Now = ClipboardClock ? ClipboardClock() : std::time(nullptr);
  switch (ClipboardViewer->DrawClipboard(AppActive, Now)) {
    case TClipboardHistory::TCapture::SameSecond:
      // A double Ctrl+C asks for the history.
      if (AppOptions.CtrlC) ShowDockPanel(dpClipboards, 1);
      break;
    case TClipboardHistory::TCapture::Added:
    case TClipboardHistory::TCapture::Found: FillClipboardList(); break;
    default: break;
  }
}

void TfmKLVMain::FillClipboardList() {
  if (!lbClipboards || !ClipboardHistory) return;
  TStrings* Items = lbClipboards->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  for (int I = 0; I < ClipboardHistory->Count(); ++I) {
    const TClipboardHistoryEntry& E = ClipboardHistory->Entry(I);
    lbClipboards->AddItem(E.Shown, TClipboardHistory::kImageIndex);
    lbClipboards->SetItemValue(I, E.Stamp);
  }
  Items->EndUpdate();
  lbClipboards->SetItemIndex(ClipboardHistory->GetSelected());
}

void TfmKLVMain::lbClipboardsClick(TObject*) {
  const int32_t I = lbClipboards->TListBox::GetItemIndex();
  if (I < 0 || !ClipboardHistory) return;
  ClipboardHistory->SetSelected(I);
  TfmEditor* E = ActiveEditor();
  if (!E) return;
  // An entry whose file has gone inserts nothing.
  if (auto Text = ClipboardHistory->StampText(lbClipboards->GetItemValue(I))) InsertTextInEditor(E, *Text, false);
}

void TfmKLVMain::lbClipboardsMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  // The second press of a double click chooses what its first click chose: once.
  if (std::exchange(ClipboardDoubleClick, false)) return;
  const int32_t I = lbClipboards->ItemAtPos(TPoint{X, Y}, true);
  if (I >= 0 && I == lbClipboards->TListBox::GetItemIndex()) lbClipboardsClick(Sender);
}

void TfmKLVMain::lbClipboardsDblClick(TObject*) { ClipboardDoubleClick = true; }

void TfmKLVMain::lbClipboardsKeyDown(TObject* Sender, uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN) lbClipboardsClick(Sender);
}

void TfmKLVMain::AskToKeepClipboard() {
  if (!ClipboardHistory || !ShouldAskToKeepClipboard(*ClipboardHistory, Handle())) return;
  KeepClipboard(Handle(), MessageDlg(KeepClipboardQuestion(), mtConfirmation, mbYesNo, 0) == mrYes);
}

void TfmKLVMain::ClearClipboardHistory() {
  if (!ClipboardHistory) return;
  ClipboardHistory->Clear();
  FillClipboardList();
}
