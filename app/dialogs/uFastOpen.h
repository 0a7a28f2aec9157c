// "Быстрое открытие": a file name typed or picked, opened from the folder the dialog shows
// unless the name is a full path.
#pragma once

#include <string>

#include "appbase/uDialog.h"

class TEdit;
class TkdButtonEdit;
class TOpenDialog;

class TfmFastOpen : public TfmDialog {
  KLV_CLASS(TfmFastOpen, TfmDialog)
 public:
  explicit TfmFastOpen(TComponent* AOwner);

  TLabel* lbPath = nullptr;
  TEdit* edPath = nullptr;  // the folder, read-only, ending in a separator
  TLabel* lbFile = nullptr;
  TkdButtonEdit* beFile = nullptr;  // the file name; its button picks a file
  TButton* btOpen = nullptr;

  // The open-file dialog the button runs (the main window's); none: the button does nothing.
  TOpenDialog* OpenDialog = nullptr;

  // Picks a file in OpenDialog starting in edPath's folder; the chosen file's full name
  // becomes beFile's text. The dialog's initial folder is emptied again afterwards.
  void beFileButtonClick(TObject* Sender, int32_t AbsoluteIndex);
  void FormShow(TObject* Sender);
};

// The file to open for what the dialog holds: the file box's text as typed when it is a
// full path (it begins with a separator or "~/", or holds a drive colon as older stored
// names do), else the folder joined with it; empty when the file box is empty.
std::string FastOpenTarget(const std::string& Folder, const std::string& FileText);

// The fast-open command: the dialog with Folder and FileName, shown modally; on OK the file
// to open (FastOpenTarget), else empty. OpenDialog serves the file box's button.
std::string ExecuteFastOpen(TComponent* Owner, TOpenDialog* OpenDialog, const std::string& Folder,
                            const std::string& FileName);
