// The find in files' wait window (see uFindInFilesWait.h).
#include "aids/uFindInFilesWait.h"

#include "appbase/Pictures.h"
#include "classlib/Graphics.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"

// Shows a running find in files and turns the ways of stopping it into one cancel. A close request
// is refused in FormCloseQuery and passed on to btCloseClick, which calls OnCancel the first time
// only. The window therefore stays up after a cancel, with its button disabled, until its owner
// frees it. The code that runs the search fills the labels and moves the bars.
KLV_CLASS_IMPL(TfmFindInFilesWait)

void SetLabelTextNow(TLabel* Label, const std::string& Text) {
  if (!Label) return;
  Label->SetCaption(Text);
  // Paints at once instead of waiting for the next paint message.
  Label->Repaint();
}

namespace {
TLabel* AddLabel(TForm* Form, const char* Name, const std::string& Caption, int32_t X, int32_t Y, int32_t W) {
  auto* L = new TLabel(Form);
  L->SetName(Name);
  L->SetAutoSize(false);  // the texts are fitted to the label's width
  L->SetCaption(Caption);
  L->SetBounds(X, Y, W, 16);
  L->SetParent(Form);
  return L;
}
}  // namespace

TfmFindInFilesWait::TfmFindInFilesWait(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmFindInFilesWait");
  SetCaption(Cp1251("Поиск в файлах"));
  SetFormStyle(fsStayOnTop);
  SetClientWidth(400);
  SetClientHeight(200);
  HelpContext = 15;

  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetBounds(12, 12, 32, 32);
  Image1->SetParent(this);
  klv::appbase::DrawSearchPicture(Image1->GetPicture()->GetBitmap(), 32);
  lbDocCaption = AddLabel(this, "lbDocCaption", Cp1251("Поиск в:"), 56, 12, 140);
  lbDoc = AddLabel(this, "lbDoc", Cp1251("...составляется список файлов"), 200, 12, 188);
  lbCountCaption = AddLabel(this, "lbCountCaption", Cp1251("Найдено соответствий:"), 56, 32, 140);
  lbCount = AddLabel(this, "lbCount", "0", 200, 32, 188);
  lbSearchTextCaption = AddLabel(this, "lbSearchTextCaption", Cp1251("Фраза:"), 56, 52, 140);
  lbSearchText = AddLabel(this, "lbSearchText", "", 200, 52, 188);
  pbFindInFiles = new TProgressBar(this);
  pbFindInFiles->SetName("pbFindInFiles");
  pbFindInFiles->SetBounds(12, 80, GetClientWidth() - 24, 16);
  pbFindInFiles->SetParent(this);
  pbFindInFilesProgress = new TProgressBar(this);
  pbFindInFilesProgress->SetName("pbFindInFilesProgress");
  pbFindInFilesProgress->SetBounds(12, 102, GetClientWidth() - 24, 8);
  pbFindInFilesProgress->SetRange(0, 300);
  pbFindInFilesProgress->SetParent(this);
  lbFinish = AddLabel(this, "lbFinish", "", 12, 122, GetClientWidth() - 24);

  btClose->SetCaption(Cp1251("&Отмена"));
  // With a modal result the button would end the window by itself; here a click may only ask the
  // search to stop.
  btClose->SetModalResult(mrNone);
  btClose->OnClick = MakeEvent(this, &TfmFindInFilesWait::btCloseClick);
  OnCloseQuery = MakeEvent(this, &TfmFindInFilesWait::FormCloseQuery);
}

void TfmFindInFilesWait::btCloseClick(TObject*) {
  if (FCancelled) return;
  // Set before OnCancel runs, so a close request made from within that call does nothing more.
  FCancelled = true;
  btClose->SetEnabled(false);
  if (OnCancel) OnCancel();
  SetLabelTextNow(lbFinish, Cp1251("Завершение поиска..."));
}

void TfmFindInFilesWait::FormCloseQuery(TObject*, bool& CanClose) {
  // Refused on later attempts as well, even when the cancel has already been told.
  CanClose = false;
  btCloseClick(btClose);
}

void TfmFindInFilesWait::StepActivity() {
  const int32_t Next = pbFindInFilesProgress->GetPosition() + 1;
  // The step that would reach the maximum goes to 0 instead: after 299 comes 0, and 300 is not
  // shown.
  pbFindInFilesProgress->SetPosition(Next >= pbFindInFilesProgress->GetMax() ? 0 : Next);
}
