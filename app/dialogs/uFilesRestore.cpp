// The restore notice (see uFilesRestore.h).
#include "app/dialogs/uFilesRestore.h"

#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmFilesRestore)

TfmFilesRestore::TfmFilesRestore(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmFilesRestore");
  SetCaption(Cp1251("Восставновление файлов"));
  SetClientWidth(420);
  SetClientHeight(300);
  auto Label = [&](const char* Name, const std::string& Text, int32_t Y) {
    auto* L = new TLabel(this);
    L->SetName(Name);
    L->SetCaption(Text);
    L->SetBounds(12, Y, 396, 16);
    L->SetParent(this);
    return L;
  };
  lbHeading = Label("lbHeading", Cp1251("Сервис восстановления"), 12);
  lbHeading->GetFont()->SetStyle(TFontStyles{fsBold});
  lbLine1 = Label("lbLine1", Cp1251("Прошлый раз программа была закрыта некорректно!"), 36);
  lbLine2 = Label("lbLine2", Cp1251("Открытые документы будут восстановлены из резервных копий"), 56);
  lbRestoreFiles = new TListBox(this);
  lbRestoreFiles->SetName("lbRestoreFiles");
  lbRestoreFiles->SetSorted(true);
  lbRestoreFiles->SetBounds(12, 80, 396, GetClientHeight() - 80 - 52);
  lbRestoreFiles->SetParent(this);
  btClose->SetCaption("&OK");
  HelpContext = 5;
}
