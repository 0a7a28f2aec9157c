// The options dialog: six pages of controls over the application settings, the docking
// panels' timing values and the address list. The dialog edits its own controls only; OK
// writes them back and the main window then makes every setting take effect at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appbase/AppSettings.h"
#include "appbase/uDialog.h"

class TkcPageControl;
class TkcTabSheet;
class TkdButtonEdit;
class TkdImageListBox;
class TImageList;
class TkdMaskEdit;
class TkdPickEdit;
class TkdSpinEdit;
class TOpenDialog;

// What the options dialog needs of the main window; tests give a fake.
class IParamsHost {
 public:
  virtual ~IParamsHost() = default;
  virtual TAppOptions& ParamsOptions() = 0;
  // The five timing values of the docking panels.
  virtual TAppExtras& ParamsExtras() = 0;
  virtual std::vector<TReplaceAddrsList>& ParamsAddressList() = 0;
  // The colour dialog opened on Color: the colour chosen, or Color after Cancel.
  virtual TColor ParamsChooseColor(TColor Color) = 0;
  // The main window's open dialog, and the document filter it gets back after the
  // interpreter was chosen with it.
  virtual TOpenDialog* ParamsOpenDialog() = 0;
  virtual std::string ParamsDocumentFilter() = 0;
  // OK has written the settings: everything that follows them takes effect now (the
  // editor options on every document, the docking values and the hide option, hidden
  // files in the explorer, the marker colours, the proposal delay, the auto-save
  // interval, the code explorer's worker).
  virtual void ParamsApplied() = 0;
};

// What the controls accept: a setting outside is brought to the nearest bound.
constexpr int32_t kParamsFontSizeMin = 6, kParamsFontSizeMax = 72;
constexpr int32_t kParamsIndentMin = 1, kParamsIndentMax = 256;  // the edit control's tab widths
constexpr int32_t kParamsExtraLinesMin = 0, kParamsExtraLinesMax = 50;
constexpr int32_t kParamsAutoSaveMin = 1000, kParamsAutoSaveMax = 3600000;  // milliseconds
constexpr int32_t kParamsCodeDelayMin = 0, kParamsCodeDelayMax = 60000;
constexpr int32_t kParamsNumberDigits = 7;  // the digits-only fields
void ClampParamsOptions(TAppOptions& Options);

class TfmParams : public TfmDialog {
  KLV_CLASS(TfmParams, TfmDialog)
 public:
  TfmParams(TComponent* AOwner, IParamsHost* Host);

  TkcPageControl* pcParams = nullptr;
  TkcTabSheet *tsEditor = nullptr, *tsCode = nullptr, *tsRolls = nullptr, *tsView = nullptr, *tsCheck = nullptr,
              *tsOther = nullptr;
  TButton* btOK = nullptr;
  // "&Редактор"
  TkdPickEdit *peFontName = nullptr, *peFontSize = nullptr;
  TPanel *pnSelBG = nullptr, *pnSelFG = nullptr, *pnCurRow = nullptr;
  TCheckBox *cbGutterShow = nullptr, *cbGutterNumbers = nullptr, *cbHLMarks = nullptr, *cbTabs2Spaces = nullptr,
            *cbFigureIndent = nullptr;
  TkdSpinEdit *seExtraLines = nullptr, *seIndent = nullptr;
  // "&Код"
  TCheckBox *cbDuplicate = nullptr, *cbHLBrackets = nullptr, *cbCollapseCats = nullptr, *cbFailPaths = nullptr,
            *cbSaveBKP = nullptr, *cbHTMLKeys = nullptr, *cbInfoAftPaste = nullptr;
  TkdSpinEdit *seAutoSaveInt = nullptr, *seCodeDelay = nullptr;
  // "&Свитки"
  TkdMaskEdit *edHideInterval = nullptr, *edShowInterval = nullptr, *edHideMovingInterval = nullptr,
              *edHideMovingSize = nullptr, *edTabScrollInterval = nullptr;
  TCheckBox* cbDisRoll = nullptr;
  // "&Просмотр"
  TkdImageListBox* lbWords = nullptr;
  TImageList* ilWords = nullptr;  // the address picture every item shows
  TButton *sbAdd = nullptr, *sbPost = nullptr, *sbDel = nullptr, *sbClear = nullptr, *sbMoveUp = nullptr,
          *sbMoveDown = nullptr;
  TEdit *edReplaceFrom = nullptr, *edReplaceTo = nullptr;
  TCheckBox *cbSaveForPreview = nullptr, *cbReplaceAddrs = nullptr, *cbShowInputParams = nullptr;
  // "Про&верка"
  TkdButtonEdit *bePHP = nullptr, *bePerl = nullptr;
  TEdit *edPHPParams = nullptr, *edPerlParams = nullptr;
  // "Друг&ое"
  TPanel *pnCSSbg = nullptr, *pnJSbg = nullptr, *pnPHPbg = nullptr, *pnCSSfg = nullptr, *pnJSfg = nullptr,
         *pnPHPfg = nullptr;
  TCheckBox *cbLoadLastWG = nullptr, *cbCtrlC = nullptr, *cbHidden = nullptr;

  void LoadFromSettings();
  void NormalizeNumberFields();
  void ApplyToSettings();
  void btOKClick(TObject* Sender);
  void edHideIntervalKeyPress(TObject* Sender, char& Key);
  void pnSelBGClick(TObject* Sender);
  void lbWordsClick(TObject* Sender);
  void sbAddClick(TObject* Sender);
  void sbPostClick(TObject* Sender);
  void sbDelClick(TObject* Sender);
  void sbClearClick(TObject* Sender);
  void sbMoveUpClick(TObject* Sender);
  void sbMoveDownClick(TObject* Sender);
  void bePHPButtonClick(TObject* Sender, int32_t AbsoluteIndex);

 private:
  void BuildEditorPage();
  void BuildCodePage();
  void BuildRollsPage();
  void BuildViewPage();
  void BuildCheckPage();
  void BuildOtherPage();
  void MoveSelected(int32_t Delta);
  void SetAllItemImages();
  IParamsHost* FHost;
};

// The dialog shown modally, turned to page Page (0 the first); true when closed with OK
// (the settings then written and applied).
bool ExecuteParams(IParamsHost& Host, int32_t Page = 0);
// The page of the interpreters, for the syntax check that finds none.
constexpr int32_t kParamsCheckPage = 4;
