/*
 * Asks for a file name in a modal dialog and turns the answer into the path to open.
 * ExecuteFastOpen builds the dialog, fills in the folder, the name and the shared open dialog, and
 * passes the two box texts to FastOpenTarget once the user confirms. The button in the file box
 * runs the shared open dialog and puts its result into the same box, so typed and picked names
 * take the same way out.
 */
#include "app/dialogs/uFastOpen.h"

#include "classlib/Dialogs.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmFastOpen)

std::string FastOpenTarget(const std::string& Folder, const std::string& FileText) {
  if (FileText.empty()) return {};
  // A name with a separator further in is still relative: "sub/a.txt" is joined to the folder,
  // while "/sub/a.txt" is returned as it is.
  const bool Full = FileText[0] == '/' || FileText[0] == '\\' || FileText.rfind("~/", 0) == 0 ||
                    FileText.find(':') != std::string::npos;
  if (Full || Folder.empty()) return FileText;
  // The delimiter is added when the folder lacks one, so it may come with or without.
  return IncludeTrailingPathDelimiter(Folder) + FileText;
}

TfmFastOpen::TfmFastOpen(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmFastOpen");
  SetCaption(Cp1251("Быстрое открытие"));
  SetClientWidth(420);
  SetClientHeight(150);
  HelpContext = 4;

  lbPath = new TLabel(this);
  lbPath->SetCaption(Cp1251("Пу&ть"));
  lbPath->SetBounds(8, 12, 40, 16);
  lbPath->SetParent(this);
  edPath = new TEdit(this);
  edPath->SetName("edPath");
  edPath->SetReadOnly(true);
  edPath->SetColor(clBtnFace);
  edPath->SetTabStop(false);
  edPath->SetBounds(56, 8, GetClientWidth() - 64, 21);
  edPath->SetAnchors(TAnchors{akLeft, akTop, akRight});
  edPath->SetParent(this);
  lbPath->SetFocusControl(edPath);

  lbFile = new TLabel(this);
  lbFile->SetCaption(Cp1251("Ф&айл"));
  lbFile->SetBounds(8, 44, 40, 16);
  lbFile->SetParent(this);
  beFile = new TkdButtonEdit(this);
  beFile->SetName("beFile");
  beFile->SetBounds(56, 40, GetClientWidth() - 64, 21);
  beFile->SetAnchors(TAnchors{akLeft, akTop, akRight});
  beFile->SetParent(this);
  beFile->OnButtonClick = MakeEvent(this, &TfmFastOpen::beFileButtonClick);
  lbFile->SetFocusControl(beFile);

  btOpen = AddConfirmButton("btOpen", Cp1251("&Открыть"));

  OnShow = MakeEvent(this, &TfmFastOpen::FormShow);
}

void TfmFastOpen::FormShow(TObject*) {
  if (beFile->CanFocus()) beFile->SetFocus();
}

void TfmFastOpen::beFileButtonClick(TObject*, int32_t) {
  if (!OpenDialog) return;
  // An empty folder box leaves the dialog's own initial folder in force.
  if (!edPath->GetText().empty()) OpenDialog->SetInitialDir(edPath->GetText());
  // The main window's dialog goes back to no initial folder whatever the user did.
  TScopeExit Reset([this] { OpenDialog->SetInitialDir(""); });
  // Cancelling keeps the text already in the box.
  if (OpenDialog->Execute()) beFile->SetText(OpenDialog->GetFileName());
}

std::string ExecuteFastOpen(TComponent* Owner, TOpenDialog* OpenDialog, const std::string& Folder,
                            const std::string& FileName) {
  std::unique_ptr<TfmFastOpen> Dialog(new TfmFastOpen(Owner));
  Dialog->AfterConstruction();
  Dialog->OpenDialog = OpenDialog;
  Dialog->edPath->SetText(Folder);
  Dialog->beFile->SetText(FileName);
  // Closing the dialog in another way than OK gives an empty string, the same result as OK with an
  // empty file box, so callers need one test for "nothing to open".
  if (Dialog->ShowModal() != mrOk) return {};
  return FastOpenTarget(Dialog->edPath->GetText(), Dialog->beFile->GetText());
}
