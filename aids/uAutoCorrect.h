// The auto-correct list editor "Корректировка кода": the pairs of the main window's
// auto-correct component (wrong word, Tab, correction) listed in two columns, a pair added
// or changed, deleted one by one or all at once. The component's list becomes the dialog's
// items whenever the dialog closes, in any way; the file "ACor.dci" is written at shut-down.
#pragma once

#include <memory>

#include "aids/AutoCorrectList.h"
#include "appbase/uDialog.h"

class TEdit;
class TStrings;
class TImageList;
class TkdImageListBox;

class TfmAutoCorrect : public TfmDialog {
  KLV_CLASS(TfmAutoCorrect, TfmDialog)
 public:
  // Items: the component's pairs (not owned), given back on closing.
  TfmAutoCorrect(TComponent* AOwner, TStrings* Items);
  ~TfmAutoCorrect() override;

  // The correction's column starts this far from the list's left edge.
  static constexpr int32_t SecondColumn = 160;

  TkdImageListBox* lbWords = nullptr;   // one item per pair, in the list's order
  TImageList* ilAutoCorrect = nullptr;  // its one picture
  TEdit* edFrom = nullptr;
  TEdit* edTo = nullptr;
  TButton* btNew = nullptr;
  TButton* btAddEdit = nullptr;  // the default button
  TButton* btDel = nullptr;
  TButton* btClear = nullptr;

  void lbWordsClick(TObject* Sender);
  void lbWordsDrawItem(TObject* Sender, int32_t Index, TRect Rect);
  void lbWordsKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void btNewClick(TObject* Sender);
  void btAddEditClick(TObject* Sender);
  void btDelClick(TObject* Sender);
  void btClearClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

 private:
  void FillList();

  TStrings* FItems;
  klv::aids::TAutoCorrectEditor FEditor;
};
