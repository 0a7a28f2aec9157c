// The replace dialog "Замена текста": the search dialog's text page with the replacement
// text and its own drop-down history below the search text.
// Texts are Windows-1251.
#pragma once

#include "aids/uSearch.h"

class TfmReplace : public TfmSearch {
  KLV_CLASS(TfmReplace, TfmSearch)
 public:
  explicit TfmReplace(TComponent* AOwner);

  TLabel* lbReplaceText = nullptr;
  TkdPickEdit* peReplaceText = nullptr;

  std::string GetReplaceText() const;
  void SetReplaceText(const std::string& Value);
  std::string GetReplaceTextHistory() const;
  void SetReplaceTextHistory(const std::string& Value);

  void SetValues(const klv::aids::TSearchDialogValues& Values) override;
  klv::aids::TSearchDialogValues GetValues() const override;
  // Both texts join their lists when the dialog closes with OK.
  void ReplaceCloseQuery(TObject* Sender, bool& CanClose);
};
