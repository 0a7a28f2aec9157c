// The question before each replacement, "Подтверждение замены": placed next to the
// occurrence inside the main window, answered with Yes, No, Cancel or Yes to all.
// Texts are Windows-1251.
#pragma once

#include <memory>
#include <string>

#include "aids/DocumentSearch.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TfmConfirmReplace : public TForm {
  KLV_CLASS(TfmConfirmReplace, TForm)
 public:
  explicit TfmConfirmReplace(TComponent* AOwner);
  ~TfmConfirmReplace() override;

  TLabel* lblConfirmation = nullptr;  // word-wrapped
  TImage* Image1 = nullptr;           // the system's question icon
  TButton* btnReplace = nullptr;      // "&Да": Yes, default
  TButton* btnSkip = nullptr;         // "&Нет": No
  TButton* btnCancel = nullptr;       // "От&мена": Cancel, Esc
  TButton* btnReplaceAll = nullptr;   // "Да для &всех": Yes to all

  // The question for ReplaceText, and the window's place for an occurrence at X on the
  // line from Y1 to Y2 inside EditorRect (klv::aids::ConfirmationPosition).
  void PrepareShow(const TRect& EditorRect, int32_t X, int32_t Y1, int32_t Y2, const std::string& ReplaceText);
};

// The search's confirmation made of the window (one window for the whole search).
class TConfirmReplaceWindow : public klv::aids::TReplaceConfirmation {
 public:
  explicit TConfirmReplaceWindow(TComponent* Owner);
  void PrepareShow(const TRect& Frame, int32_t X, int32_t Y1, int32_t Y2, const std::string& ReplaceText) override;
  int32_t ShowModal() override;
  TfmConfirmReplace* Window() const { return FWindow.get(); }

 private:
  std::unique_ptr<TfmConfirmReplace> FWindow;
};
