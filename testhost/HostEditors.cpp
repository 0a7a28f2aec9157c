// The data editors in the host: the documents list, the replace and go-to-line dialogs.
#include "testhost/HostEditors.h"

#include <cstdio>

#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "dataeditors/kdEditor.h"

namespace klv::app {

// Lists the open documents beside the editor and runs the replace and go-to-line dialogs, reaching
// the documents through the THostDocuments object it owns. Sync pulls names, modified state and
// the active index into the list; a list click or an accepted dialog sends a command the other
// way. Nothing here watches the documents, so Sync has to be called again after they change. The
// dialogs are built for one showing and then freed, while the history lists carry earlier texts
// from one replace to the next.
KLV_CLASS_IMPL(TfmHostReplace)
KLV_CLASS_IMPL(TfmGoToLine)
KLV_CLASS_IMPL(THostEditors)

namespace {

TLabel* AddLabel(TForm* F, int32_t Y, const char* Text) {
  auto* L = new TLabel(F);
  L->SetParent(F);
  L->SetBounds(12, Y + 3, 70, 16);
  L->SetCaption(Text);
  return L;
}

TButton* AddButton(TForm* F, int32_t X, int32_t Y, const char* Caption, TModalResult Result) {
  auto* B = new TButton(F);
  B->SetParent(F);
  B->SetBounds(X, Y, 80, 25);
  B->SetCaption(Caption);
  // The result closes the modal form when the button is pressed, and it also picks the key: mrOk
  // answers Enter, mrCancel answers Esc.
  B->SetModalResult(Result);
  B->SetDefault(Result == mrOk);
  B->SetCancel(Result == mrCancel);
  return B;
}

// A page (white, or with a red corner for a modified document) in a 16 x 16 image.
void AddPage(TImageList* Images, bool Modified) {
  TBitmap B;
  B.SetSize(16, 16);
  TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetColor(clWindow);
  C->FillRect(Rect(0, 0, 16, 16));
  C->GetBrush()->SetColor(clGray);
  C->FrameRect(Rect(2, 1, 14, 15));
  if (Modified) {
    C->GetBrush()->SetColor(clRed);
    // Fills columns 7 to 12 and rows 7 to 13, since the right and bottom edges are exclusive; the
    // grey frame lies on column 13 and row 14, so the red ends right inside it.
    C->FillRect(Rect(7, 7, 13, 14));
  }
  Images->Add(&B, nullptr);
}

}  // namespace

TfmHostReplace::TfmHostReplace(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Replace");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientSize(320, 110);
  AddLabel(this, 12, "Find:");
  peFind = new TkdPickEdit(this);
  peFind->SetParent(this);
  peFind->SetBounds(90, 12, 218, 21);
  peFind->GetStyle()->SetBorderStyle(xbsFlat);
  peFind->SetImmediateDropDown(false);
  AddLabel(this, 42, "Replace:");
  peReplace = new TkdPickEdit(this);
  peReplace->SetParent(this);
  peReplace->SetBounds(90, 42, 218, 21);
  peReplace->GetStyle()->SetBorderStyle(xbsFlat);
  peReplace->SetImmediateDropDown(false);
  btOk = AddButton(this, 140, 76, "Replace all", mrOk);
  btCancel = AddButton(this, 228, 76, "Cancel", mrCancel);
}

void TfmHostReplace::SetTexts(const std::string& Find, const std::string& Replace) {
  peFind->SetText(Find);
  peReplace->SetText(Replace);
}
std::string TfmHostReplace::FindText() const { return peFind->GetText(); }
std::string TfmHostReplace::ReplaceText() const { return peReplace->GetText(); }
TStrings* TfmHostReplace::FindItems() const { return peFind->GetItems(); }
TStrings* TfmHostReplace::ReplaceItems() const { return peReplace->GetItems(); }

void TfmGoToLine::SetLine(int32_t Line) { seLine->SetIntValue(Line); }
int32_t TfmGoToLine::GetLine() const { return seLine->GetIntValue(); }
double TfmGoToLine::MinLine() const { return seLine->GetMinValue(); }
double TfmGoToLine::MaxLine() const { return seLine->GetMaxValue(); }

TfmGoToLine::TfmGoToLine(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Go to line");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientSize(240, 80);
  AddLabel(this, 12, "Line:");
  seLine = new TkdSpinEdit(this);
  seLine->SetParent(this);
  seLine->SetBounds(90, 12, 138, 21);
  seLine->GetStyle()->SetBorderStyle(xbsFlat);
  btOk = AddButton(this, 60, 46, "OK", mrOk);
  btCancel = AddButton(this, 148, 46, "Cancel", mrCancel);
}

THostEditors::THostEditors(TForm* AOwner, TMenuItem* EditMenu, TMenuItem* ReplaceItem,
                           std::unique_ptr<THostDocuments> Docs)
    : TComponent(AOwner),
      FDocs(std::move(Docs)),
      FImages(std::make_unique<TImageList>(16, 16)),
      FFindHistory(std::make_unique<TStringList>()),
      FReplaceHistory(std::make_unique<TStringList>()) {
  // The order fixes the image numbers: 0 is the plain page, 1 the modified one, and Sync picks
  // between them by these numbers.
  AddPage(FImages.get(), false);
  AddPage(FImages.get(), true);
  lbFilesList = new TkdImageListBox(AOwner);
  lbFilesList->SetParent(AOwner);
  lbFilesList->SetAlign(alLeft);
  lbFilesList->SetWidth(150);
  lbFilesList->SetVisible(false);
  lbFilesList->SetTabStop(false);
  lbFilesList->SetImageList(FImages.get());
  lbFilesList->OnClick = MakeEvent(this, &THostEditors::ListClick);
  ReplaceItem->OnClick = MakeEvent(this, &THostEditors::ReplaceClick);
  miGoToLine = new TMenuItem(AOwner);
  miGoToLine->SetCaption("&Go to line...");
  miGoToLine->SetShortCut(TextToShortCut("Ctrl+G"));
  miGoToLine->OnClick = MakeEvent(this, &THostEditors::GoToLineClick);
  // ReplaceItem must be a direct entry of EditMenu, because the new item's place is counted from
  // its index.
  EditMenu->Insert(EditMenu->IndexOf(ReplaceItem) + 1, miGoToLine);
}

// Defined here because the header merely declares TImageList, and the unique_ptr to it needs the
// full class to delete it.
THostEditors::~THostEditors() = default;

void THostEditors::Sync() {
  // Changing the list below can raise events that lead back here; the flag turns such a nested
  // call into a no-op, and the guard resets it on the way out.
  if (FSyncing || !lbFilesList) return;
  TScopedValue Guard(FSyncing, true);
  const int32_t N = FDocs->Count(), A = FDocs->Active();
  TStrings* Items = lbFilesList->GetItems();
  // One document needs no list: the editor keeps the whole width.
  if (lbFilesList->GetVisible() != (N > 1)) lbFilesList->SetVisible(N > 1);
  bool Changed = false;
  if (Items->GetCount() != N) {
    TUpdateScope Update(Items);
    Items->Clear();
    for (int32_t I = 0; I < N; ++I) lbFilesList->AddItem(ExtractFileName(FDocs->Name(I)), FDocs->Modified(I) ? 1 : 0);
    Changed = true;
  }
  if (A >= 0 && A < N) {
    const int32_t Image = FDocs->Modified(A) ? 1 : 0;
    if (lbFilesList->GetImageIndex(A) != Image) {
      lbFilesList->SetImageIndex(A, Image);
      Changed = true;
    }
    if (lbFilesList->TListBox::GetItemIndex() != A) {
      lbFilesList->SetItemIndex(A);
      Changed = true;
    }
  }
  // The entries' places are reported once the list shows.
  const bool Placed = lbFilesList->HandleAllocated() && IsWindowVisible(lbFilesList->GetHandle());
  // The first pass that finds the list on screen reports even if no entry changed, since an
  // earlier line may have gone out without places. A report made while the list is hidden clears
  // the flag again.
  if (Placed && !FPlacesReported) Changed = true;
  if (Changed && FDocs->Report()) {
    FPlacesReported = Placed;
    std::printf("files %d active %d images", int(N), int(A));
    for (int32_t I = 0; I < N; ++I) std::printf(" %d", int(lbFilesList->GetImageIndex(I)));
    // Where each entry is on the screen (the end-to-end test clicks them).
    if (Placed) {
      std::printf(" rects");
      for (int32_t I = 0; I < N; ++I) {
        const TRect R = lbFilesList->ItemRect(I);
        const TPoint P = lbFilesList->ClientToScreen(TPoint{R.left, R.top});
        // The size is added to the corner's screen position: an entry from 0,16 to 150,32 in a
        // list whose client area starts at 100,200 gives 100,216,250,232.
        std::printf(" %d,%d,%d,%d", int(P.x), int(P.y), int(P.x + R.right - R.left), int(P.y + R.bottom - R.top));
      }
    }
    std::printf("\n");
    // Standard output into a pipe is buffered, so without the flush a waiting reader would not see
    // the line yet.
    std::fflush(stdout);
  }
}

TWinControl* THostEditors::ListControl() const { return lbFilesList; }
int32_t THostEditors::ListCount() const { return lbFilesList->GetItems()->GetCount(); }
std::string THostEditors::ListText(int32_t Index) const { return lbFilesList->GetItems()->Get(Index); }
int32_t THostEditors::ListImage(int32_t Index) const { return lbFilesList->GetImageIndex(Index); }
int32_t THostEditors::ListItemIndex() const { return lbFilesList->TListBox::GetItemIndex(); }
TRect THostEditors::ListItemRect(int32_t Index) const { return lbFilesList->ItemRect(Index); }

void THostEditors::ListClick(TObject*) {
  const int32_t I = lbFilesList->TListBox::GetItemIndex();
  if (I >= 0 && I != FDocs->Active()) FDocs->Activate(I);
}

void THostEditors::Remember(TStrings* History, const std::string& Text) {
  if (Text.empty()) return;
  const int32_t I = History->IndexOf(Text);
  // An exact match on top needs no work. If IndexOf matched another spelling, for instance in
  // case, the old entry gives way to the new one. Remembering two in [one, two] finds index 1,
  // deletes it and inserts at 0, giving [two, one].
  if (I == 0 && History->Get(0) == Text) return;
  if (I >= 0) History->Delete(I);
  History->Insert(0, Text);
}

void THostEditors::ReplaceClick(TObject*) {
  std::unique_ptr<TfmHostReplace, void (*)(TfmHostReplace*)> Dialog(new TfmHostReplace(Owner()),
                                                                    [](TfmHostReplace* D) { TObject::Free(D); });
  Dialog->peFind->SetItems(FFindHistory.get());
  Dialog->peReplace->SetItems(FReplaceHistory.get());
  // Declared after Dialog and so destroyed before it: the public pointer is put back before the
  // form it points to is freed.
  TScopedValue Shown(ShownReplace, Dialog.get());
  if (Dialog->ShowModal() != mrOk) return;
  const std::string Find = Dialog->peFind->GetText(), Replace = Dialog->peReplace->GetText();
  if (FDocs->Report()) {
    std::printf("replace [%s] [%s]\n", Find.c_str(), Replace.c_str());
    std::fflush(stdout);
  }
  // Both texts are kept before the replacing starts, so they are offered next time even if nothing
  // is found.
  Remember(FFindHistory.get(), Find);
  Remember(FReplaceHistory.get(), Replace);
  FDocs->ReplaceAll(Find, Replace);
}

void THostEditors::GoToLineClick(TObject*) {
  if (FDocs->Active() < 0) return;
  std::unique_ptr<TfmGoToLine, void (*)(TfmGoToLine*)> Dialog(new TfmGoToLine(Owner()),
                                                              [](TfmGoToLine* D) { TObject::Free(D); });
  // An empty document can report 0 lines; raising that to 1 keeps the range valid for the field
  // and for the clamp below, whose lower bound must not exceed the upper.
  const int32_t Lines = std::max(FDocs->LineCount(), 1);
  Dialog->seLine->SetMinMaxValues(1, Lines);
  Dialog->seLine->SetIntValue(FDocs->CaretLine());
  TScopedValue Shown(ShownGoToLine, Dialog.get());
  if (Dialog->ShowModal() != mrOk) return;
  const int32_t Line = std::clamp(Dialog->seLine->GetIntValue(), 1, Lines);
  FDocs->GoToLine(Line);
  if (FDocs->Report()) {
    std::printf("goto %d\n", int(Line));
    std::fflush(stdout);
  }
}

}  // namespace klv::app
