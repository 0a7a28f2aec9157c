// "Полезные советы": one of the program's tips, chosen at random when the dialog opens;
// the drop-down list shows any other.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appbase/uDialog.h"

class TComboBox;
class TImage;
class TStringList;

// One tip: its caption and the lines of its text.
struct TAdvices {
  std::string Caption;
  std::unique_ptr<TStringList> Text;
};

class TfmAdvices : public TfmDialog {
  KLV_CLASS(TfmAdvices, TfmDialog)
 public:
  explicit TfmAdvices(TComponent* AOwner);
  ~TfmAdvices() override;

  static constexpr int32_t kAdviceCount = 56;

  TPanel* pnWhite = nullptr;
  TImage* imPicture = nullptr;
  TComboBox* cbCaptions = nullptr;  // bold
  TLabel* lbText = nullptr;         // word-wrapped
  TLabel* lbNofM = nullptr;         // "5 из 56"

  void FormCreate(TObject* Sender);
  void cbCaptionsChange(TObject* Sender);
  void FormDestroy(TObject* Sender);

  const std::vector<TAdvices>& GetAdvices() const { return FAdvices; }

  // The tip shown first: a number from 0 to Count - 1 (random from the clock unless a test
  // sets another chooser).
  static std::function<int32_t(int32_t Count)> ChooseFirst;

 private:
  void ShowAdvice(int32_t Index);
  std::vector<TAdvices> FAdvices;
};

// The main window's "Полезные советы...": the dialog shown modally and freed.
void ShowAdvices(TComponent* Owner);
