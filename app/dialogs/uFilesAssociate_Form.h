// The associations dialog "Ассоциировать файлы": the offered and the registered extensions
// with the buttons that move them (each move takes effect at once), an extension of the
// user's own, the command "Открыть в Kelvora" for every file, and the file-properties
// buttons. The desktop's side is TFileAssociations (uFilesAssociate.h).
#pragma once

#include <functional>
#include <memory>

#include "appbase/uDialog.h"
#include "app/services/uFilesAssociate.h"

class TkcPageControl;
class TkcTabSheet;
class TkdImageListBox;
class TImageList;

class TfmFilesAssociate : public TfmDialog {
  KLV_CLASS(TfmFilesAssociate, TfmDialog)
 public:
  // Places: where the desktop's files are (the environment's, unless a test gives others).
  explicit TfmFilesAssociate(TComponent* AOwner,
                             klv::app::TAssocPlaces Places = klv::app::TAssocPlaces::FromEnvironment());
  ~TfmFilesAssociate() override;

  TkcPageControl* pcMain = nullptr;
  TkcTabSheet* tsExts = nullptr;
  TkcTabSheet* tsMenu = nullptr;
  TkcTabSheet* tsSupport = nullptr;
  TImageList* ilFilesAssociate = nullptr;
  TLabel* Label1 = nullptr;  // "Поддерживаемые"
  TLabel* Label2 = nullptr;  // "Зарегистрированные"
  TkdImageListBox* lbAvailable = nullptr;
  TkdImageListBox* lbRegistered = nullptr;
  TButton* sbRegAll = nullptr;
  TButton* sbReg = nullptr;
  TButton* sbUnReg = nullptr;
  TButton* sbUnRegAll = nullptr;
  TEdit* edAdd = nullptr;
  TButton* sbAdd = nullptr;
  TLabel* lbMenuHeading = nullptr;
  TCheckBox* cbAnyFile = nullptr;
  TLabel* Label3 = nullptr;  // the check box's text
  TLabel* lbSupportHeading = nullptr;
  TButton* btPutToFileProps = nullptr;
  TButton* btDelFromFileProps = nullptr;

  // What the file-properties buttons do, given whether it is the removing one; the main
  // window sets it to its own registration (shown aloud).
  std::function<void(bool Unregister)> OnFileProps;

  klv::app::TFileAssociations& Associations() { return *FAssoc; }

  void FormCreate(TObject* Sender);
  void sbRegAllClick(TObject* Sender);
  void sbRegClick(TObject* Sender);
  void sbUnRegAllClick(TObject* Sender);
  void sbUnRegClick(TObject* Sender);
  void sbAddClick(TObject* Sender);
  void Label3Click(TObject* Sender);
  void cbAnyFileClick(TObject* Sender);
  void btPutToFilePropsClick(TObject* Sender);

  // The offered list cleared and filled (the table's extensions, then the added ones),
  // the associated ones moved to the registered list.
  void FillExtLists(TkdImageListBox* Supported, TkdImageListBox* Registered);

 private:
  void MoveItems(TkdImageListBox* From, TkdImageListBox* To, bool SelectedOnly, bool Register);

  std::unique_ptr<klv::app::TFileAssociations> FAssoc;
};
