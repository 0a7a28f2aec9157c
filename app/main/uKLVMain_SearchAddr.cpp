// "Перейти по адресу" of the code explorer's popup: the address of its first selected
// node handed to the desktop's opener. Apart from the other search commands because the
// tree list's headers and the edit control's cannot share a source.
#include "aids/OpenAddress.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "treelist/kdTL.h"

void TfmKLVMain::kdGoToAddrClick(TObject*) {
  if (!ActiveEditor() || !tlCodeExplorer || tlCodeExplorer->GetSelectedCount() == 0) return;
  TkdTreeListNode* Node = tlCodeExplorer->GetSelectedItem(0);
  if (!Node) return;
  std::string Message;
  if (klv::aids::OpenAddress(Node->GetString(0), &Message) != klv::aids::TOpenResult::Opened && !Message.empty())
    MessageDlg(Message, mtInformation, TMsgDlgButtons{mbOK}, 0);
}
