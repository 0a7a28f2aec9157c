// The search dialog "Поиск текста": the text to find with its drop-down history, the
// direction and the check boxes of a search, and on its second page "Поиск в файлах" the
// folder, subfolder and mask of a find in files. The replace dialog builds on it.
// Texts are Windows-1251.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "aids/uSearchEdits.h"
#include "appbase/uDialog.h"

namespace klv::aids {
struct TSearchDialogValues;
}  // namespace klv::aids

class TkcTabControl;
class TCheckBox;
class TRadioButton;
class TEdit;

class TfmSearch : public TfmDialog {
  KLV_CLASS(TfmSearch, TfmDialog)
 public:
  explicit TfmSearch(TComponent* AOwner);

  TkcTabControl* tcSearch = nullptr;  // "Поиск текста", "Поиск в файлах"
  TLabel* lbSearchText = nullptr;
  TkdPickEdit* peSearchText = nullptr;
  TRadioButton* rbForward = nullptr;
  TRadioButton* rbBackward = nullptr;
  TCheckBox* cbCaseSensitive = nullptr;
  TCheckBox* cbWholeWords = nullptr;
  TCheckBox* cbFromCursor = nullptr;
  TCheckBox* cbSelectedOnly = nullptr;
  TCheckBox* cbRegularExpression = nullptr;
  // The second page's.
  TCheckBox* cbDir = nullptr;
  TLabel* lbDirectory = nullptr;  // "Выбор директории"
  TkdButtonEdit* beDirectory = nullptr;
  TCheckBox* cbSubDirs = nullptr;
  TLabel* lbMask = nullptr;  // "Маска поиска"
  TEdit* edMask = nullptr;
  TButton* btSearch = nullptr;  // "&OK"
  // The separate label of each check box and radio button (a click on it acts on its box).
  TLabel* LabelOf(TControl* Box) const;

  // The folder dialog behind beDirectory's button: given the typed folder when it exists
  // (else empty), true with the chosen folder. Unset: the button does nothing.
  std::function<bool(const std::string& Start, std::string& Chosen)> PickFolder;

  // The dialog's page: 0 the text page, 1 "Поиск в файлах" (the replace dialog has one).
  int32_t GetPage() const;
  void SetPage(int32_t Page);

  bool GetBackwards() const;
  void SetBackwards(bool Value);
  bool GetCaseSensitive() const;
  void SetCaseSensitive(bool Value);
  bool GetFromCursor() const;
  void SetFromCursor(bool Value);
  bool GetSelectedOnly() const;
  void SetSelectedOnly(bool Value);
  bool GetRegularExpression() const;
  void SetRegularExpression(bool Value);
  bool GetWholeWords() const;
  void SetWholeWords(bool Value);
  std::string GetSearchText() const;
  void SetSearchText(const std::string& Value);
  // The list's first 10 items joined by CR LF; written by splitting a text into lines.
  std::string GetSearchTextHistory() const;
  void SetSearchTextHistory(const std::string& Value);

  // Every value at once, in the order the main window fills them.
  virtual void SetValues(const klv::aids::TSearchDialogValues& Values);
  virtual klv::aids::TSearchDialogValues GetValues() const;

  // The layout of the page shown: "from the cursor" checked on the text page and cleared
  // on the other, the folder controls only on the second page, the height 330 or 394.
  void tcSearchChange(TObject* Sender);
  void cbDirClick(TObject* Sender);
  void beDirectoryButtonClick(TObject* Sender, int32_t AbsoluteIndex);
  // OK: the checks of CheckSearchDialog; a refused dialog stays open with the focus on the
  // field to mend.
  void btSearchClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormShow(TObject* Sender);

 protected:
  // A check box or radio button at (X, Y) of the page with its own label.
  template <class TBox>
  TBox* AddBox(const char* Name, const std::string& Caption, int32_t X, int32_t Y);
  // Height the replace dialog adds for its second text.
  int32_t ExtraHeight = 0;
  // Moves the controls below the search text down by Delta (the replace dialog's text).
  void ShiftOptions(int32_t Delta);
  // Gives the page's fields their tab order as they stand, row by row, left to right.
  void OrderTabsAsShown();
  // Adds the edit's text to its list as closing with OK does (RememberSearchText).
  static void RememberInEdit(TkdPickEdit* Edit);

 private:
  std::vector<std::pair<TControl*, TLabel*>> FBoxLabels;
};
