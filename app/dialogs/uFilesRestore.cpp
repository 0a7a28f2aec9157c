// The restore notice (see uFilesRestore.h).
#include "app/dialogs/uFilesRestore.h"

#include "appbase/Pictures.h"
#include "classlib/Graphics.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmFilesRestore)

TfmFilesRestore::TfmFilesRestore(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmFilesRestore");
  SetCaption(Cp1251("Восставновление файлов"));
  SetClientWidth(420);
  SetClientHeight(300);
  // The labels start at 56 because the icon covers 12 to 44, which leaves a gap of 12. The form is
  // both owner and parent of each label.
  auto Label = [&](const char* Name, const std::string& Text, int32_t Y) {
    auto* L = new TLabel(this);
    L->SetName(Name);
    L->SetCaption(Text);
    L->SetBounds(56, Y, 352, 16);
    L->SetParent(this);
    return L;
  };
  lbHeading = Label("lbHeading", Cp1251("Сервис восстановления"), 12);
  lbHeading->GetFont()->SetStyle(TFontStyles{fsBold});
  lbLine1 = Label("lbLine1", Cp1251("Прошлый раз программа была закрыта некорректно!"), 36);
  lbLine2 = Label("lbLine2", Cp1251("Открытые документы будут восстановлены из резервных копий"), 56);
  imIcon = new TImage(this);
  imIcon->SetName("imIcon");
  imIcon->SetBounds(12, 12, 32, 32);
  imIcon->SetParent(this);
  klv::appbase::DrawRestorePicture(imIcon->GetPicture()->GetBitmap(), 32);
  ilRestore = new TImageList(this);
  ilRestore->SetName("ilRestore");
  // The first picture added gets index 0, the index FormShow gives to every row.
  klv::appbase::AddListPicture(ilRestore, klv::appbase::TListPicture::Document);
  lbRestoreFiles = new TkdImageListBox(this);
  lbRestoreFiles->SetName("lbRestoreFiles");
  lbRestoreFiles->SetImageList(ilRestore);
  lbRestoreFiles->SetSorted(true);
  // The height is what remains under the labels: 300 - 80 - 52 = 168, so the list ends at 248 and
  // the last 52 pixels stay free below it.
  lbRestoreFiles->SetBounds(12, 80, 396, GetClientHeight() - 80 - 52);
  lbRestoreFiles->SetParent(this);
  btClose->SetCaption("&OK");
  HelpContext = 5;
  OnShow = MakeEvent(this, &TfmFilesRestore::FormShow);
}

// Runs on each show and sets the image by row, after sorting has settled the rows. An empty list
// is left alone, and a document added later gets no image from here.
void TfmFilesRestore::FormShow(TObject*) {
  // The documents are listed before the notice shows: each gets its picture.
  for (int32_t I = 0; I < lbRestoreFiles->GetItems()->GetCount(); ++I) lbRestoreFiles->SetImageIndex(I, 0);
}
