// The small window on top while a find in files runs: where it searches, how many
// occurrences it found, the phrase, the files done and an activity bar, and the button
// that cancels the search. The search itself runs on its worker; this window only shows
// what the main window hands it and tells when the user cancels.
// Texts are Windows-1251.
#pragma once

#include <functional>
#include <string>

#include "appbase/uDialog.h"
#include "classlib/ExtCtrls.h"

class TfmFindInFilesWait : public TfmDialog {
  KLV_CLASS(TfmFindInFilesWait, TfmDialog)
 public:
  explicit TfmFindInFilesWait(TComponent* AOwner);

  TLabel* lbDocCaption = nullptr;    // "Поиск в:"
  TLabel* lbDoc = nullptr;           // the file of the latest match
  TLabel* lbCountCaption = nullptr;  // "Найдено соответствий:"
  TLabel* lbCount = nullptr;
  TLabel* lbSearchTextCaption = nullptr;  // "Фраза:"
  TLabel* lbSearchText = nullptr;
  TLabel* lbFinish = nullptr;                     // "Завершение поиска..." once cancelled
  TProgressBar* pbFindInFiles = nullptr;          // the files done
  TProgressBar* pbFindInFilesProgress = nullptr;  // activity, 0 to 300
  TImage* Image1 = nullptr;

  // Told once when the user cancels (the button, Esc or closing the window).
  std::function<void()> OnCancel;
  bool Cancelled() const { return FCancelled; }

  // Cancel: the button is disabled, the search told, "Завершение поиска..." shown; the
  // window stays until the search has wound up.
  void btCloseClick(TObject* Sender);
  // The window closes only when the main window frees it; closing it cancels.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Advances the activity bar by one, starting again at its end.
  void StepActivity();

 private:
  bool FCancelled = false;
};

// Sets the label's caption and repaints it at once; nothing for no label. (The window
// thread is free while a search runs, so nothing else needs to be let through here.)
void SetLabelTextNow(TLabel* Label, const std::string& Text);
