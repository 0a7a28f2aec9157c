// Message dialogs: ShowMessage and MessageDlg, shown with the window system's message
// box and answered with modal results (mrOk, mrYes ...); the open and save dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/Set.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

inline constexpr const char* SUnsupportedDialogButtons = "This set of message dialog buttons cannot be shown";

// The message with OK, captioned with the application's title.
void ShowMessage(const std::string& Msg);
// The message with the type's caption and icon and the given buttons; returns the
// modal result of the button chosen. Button sets the message box cannot show (All,
// YesToAll, NoToAll, or other mixtures than OK, OK/Cancel, Yes/No, Yes/No/Cancel,
// Retry/Cancel, Abort/Retry/Ignore; Help may join any of them) raise EInvalidOperation.
int32_t MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx);
// The same with a caption of the caller's.
int32_t MessageDlgCaption(const std::string& Caption, const std::string& Msg, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int32_t HelpCtx);

// ---------------------------------------------------------------------------------------
// The open and save dialogs. Execute runs GetOpenFileName or GetSaveFileName; unless a test
// registered another, the dialog shown is TFileDialogForm below.

class TStrings;
class TStringList;
class TListBox;
class TEdit;
class TComboBox;
class TButton;
class TLabel;

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofNoReadOnlyReturn,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TComponent {
  KLV_CLASS(TOpenDialog, TComponent)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;
  // Shows the dialog; true when the user chose: FileName is then the first file (full
  // name), Files every file in the order chosen, FilterIndex the filter last shown.
  virtual bool Execute();
  std::string GetFileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  // "Description|*.a;*.b|Description|*.c": pairs of a description and its patterns.
  std::string GetFilter() const { return FFilter; }
  void SetFilter(const std::string& Value) { FFilter = Value; }
  int32_t GetFilterIndex() const { return FFilterIndex; }  // 1-based
  void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
  std::string GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
  std::string GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  std::string GetDefaultExt() const { return FDefaultExt; }  // without the dot
  void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
  TOpenOptions GetOptions() const { return FOptions; }
  void SetOptions(TOpenOptions Value) { FOptions = Value; }
  TStrings* GetFiles() const;

 protected:
  virtual bool IsSave() const { return false; }

 private:
  std::string FFileName, FFilter, FInitialDir, FTitle, FDefaultExt;
  int32_t FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  std::unique_ptr<TStringList> FFiles;
};

class TSaveDialog : public TOpenDialog {
  KLV_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  bool IsSave() const override { return true; }
};

// The dialog of GetOpenFileName and GetSaveFileName: the folder, its entries (folders
// first, then the files that match the chosen filter; names beginning with "." only when
// hidden files are asked for), the file name box and the filter box. Clicking files with
// multiple selection puts them into the name box in the order clicked ("a" "b"); OK takes
// the names in that order. A name naming a folder opens it; a name with "*" or "?" lists
// by it. Open: every file must exist. Save: the default extension is added to a name
// without one, and an existing file is replaced only when the user agrees.
class TFileDialogForm : public TForm {
  KLV_CLASS(TFileDialogForm, TForm)
 public:
  TFileDialogForm(TComponent* AOwner, bool Save);
  TLabel* lbFolder = nullptr;
  TListBox* lbEntries = nullptr;
  TEdit* edName = nullptr;
  TComboBox* cbFilter = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;

  // The dialog's settings (names Windows-1251; Filters as description, patterns pairs).
  std::vector<std::pair<std::string, std::string>> Filters;
  int32_t FilterIndex = 0;  // 0-based while shown
  bool MultiSelect = false, ShowHidden = false, MustExist = false, OverwritePrompt = false;
  std::string DefaultExt;
  // Lists Folder (a Windows-1251 path); false when it cannot be read.
  bool SetFolder(const std::string& Folder);
  const std::string& GetFolder() const { return FFolder; }
  // Runs OK: true when the names are accepted (Chosen then holds them, full names).
  bool Accept();
  // Puts Name (of the listed folder) into the name box as a person reads it: a name that
  // Windows-1251 cannot write is shown with a '?' for each such character, and the
  // entries, the name box and the messages show it so; Accept still takes the file.
  void ShowName(const std::string& Name);
  // An entry of the list was clicked or chosen: a file goes into the name box (several, in
  // the order clicked), a folder opens on Open.
  void EntriesClick(TObject* Sender);
  void EntriesDblClick(TObject* Sender);
  void FilterChange(TObject* Sender);
  std::vector<std::string> Chosen;

  // Tests: runs instead of the modal loop once the dialog is ready; it acts on the form
  // and sets its ModalResult.
  static std::function<void(TFileDialogForm&)> TestDriver;

 private:
  void OkClick(TObject* Sender);
  void Refill();
  std::string FFolder;  // with a final '/'
  bool FSave;
  std::vector<int32_t> FClickOrder;      // entries selected, in the order clicked
  std::vector<std::string> FEntryNames;  // the real name of each entry (the list shows them)
  std::vector<std::string> FShownNames;  // names put into the name box, real ones
  // The real name of a name in the name box: the one it shows, of those put there or
  // listed; the name itself when it shows none.
  std::string RealName(const std::string& Typed) const;
};

// ---------------------------------------------------------------------------------------
// The colour and font dialogs: our own modal forms (the window system offers none). Execute
// shows the form starting from the dialog's value and takes the user's choice on OK.

class TFont;
class TPaintBox;
class TCheckBox;
class TCustomEdit;

// Shows a dialog's form modally, or hands it to a test's driver (which acts on it and sets
// its ModalResult) when one is set; the form's modal result.
template <class TDialogForm>
TModalResult RunDialogForm(TDialogForm& Form, const std::function<void(TDialogForm&)>& TestDriver) {
  if (!TestDriver) return Form.ShowModal();
  TestDriver(Form);
  return Form.GetModalResult();
}

// A dialog refusing what a box holds: the message as an error, then the box focused with
// its text selected for typing over. Returns False (the dialog stays).
bool RefuseDialogEntry(TCustomEdit* Edit, const std::string& Message);

// The input box: a caption, a prompt and one line to type, with OK (Enter) and Cancel (Esc).
// InputQuery puts the typed text into Value on OK and answers True; on Cancel Value stays
// and it answers False. InputBox answers the typed text, or Default after Cancel.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default);

class TInputQueryForm : public TForm {
  KLV_CLASS(TInputQueryForm, TForm)
 public:
  explicit TInputQueryForm(TComponent* AOwner);
  TLabel* lbPrompt = nullptr;
  TEdit* edValue = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;
  // Lays the form out for its prompt and fills the line with Value, selected for typing over.
  void Prepare(const std::string& Caption, const std::string& Prompt, const std::string& Value);

  static std::function<void(TInputQueryForm&)> TestDriver;
};

// cdFullOpen: the dialog opens with its custom-colour part (sample, red, green and blue)
// shown; cdPreventFullOpen: that part cannot be opened. The others are accepted and change
// nothing here (every colour is solid and any colour may be chosen).
enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = TSet<TColorDialogOption>;

class TColorDialog : public TComponent {
  KLV_CLASS(TColorDialog, TComponent)
 public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;
  // True when the user chose: Color is then the colour chosen (an RGB value) and
  // CustomColors the sixteen custom colours as the user left them.
  virtual bool Execute();
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColorDialogOptions GetOptions() const { return FOptions; }
  void SetOptions(TColorDialogOptions Value) { FOptions = Value; }
  // "ColorA=BBGGRR" to "ColorP=...": the custom colours as six hexadecimal digits in the
  // order of an RGB colour value (00BBGGRR); a slot missing or unreadable is white.
  TStrings* GetCustomColors() const;
  void SetCustomColors(TStrings* Value);

 private:
  TColor FColor = clBlack;
  TColorDialogOptions FOptions;
  std::unique_ptr<TStringList> FCustomColors;
};

// The colour dialog's form: 48 basic colours and 16 custom colours to click; opened fully
// (at once with cdFullOpen, or by "Define Custom Colors >>" unless cdPreventFullOpen), the
// red, green and blue parts as numbers 0 to 255, a sample of the colour, and "Add to Custom
// Colors", which puts the colour into the current custom slot and moves to the next. OK
// refuses a part that is no such number (with a message, the part's box focused).
class TColorDialogForm : public TForm {
  KLV_CLASS(TColorDialogForm, TForm)
 public:
  explicit TColorDialogForm(TComponent* AOwner);
  static constexpr int32_t kBasicColorCount = 48;
  static constexpr int32_t kBasicColumns = 8;
  static constexpr int32_t kCellSize = 20;
  // The basic colours, first the sixteen of the standard palette.
  static COLORREF BasicColor(int32_t Index);
  static constexpr int32_t kCustomColorCount = 16;

  TPaintBox* pbBasic = nullptr;
  TPaintBox* pbCustom = nullptr;
  TButton* btDefine = nullptr;     // "Define Custom Colors >>"
  TButton* btAddCustom = nullptr;  // "Add to Custom Colors"
  TPaintBox* pbSample = nullptr;
  TEdit* edRed = nullptr;
  TEdit* edGreen = nullptr;
  TEdit* edBlue = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;

  // Any colour (system colours resolved) into the parts and the sample.
  void SetColor(TColor Value);
  // The colour of the parts; False when one of them is no number from 0 to 255.
  bool GetColor(COLORREF& Value) const;
  // The basic colour under a point of the grid (-1 for none).
  int32_t BasicIndexAt(int32_t X, int32_t Y) const;
  // The custom colour under a point of its grid (-1 for none).
  int32_t CustomIndexAt(int32_t X, int32_t Y) const;
  // The custom colours and the slot the next Add fills.
  COLORREF CustomColors[kCustomColorCount];
  int32_t GetCustomIndex() const { return FCustomIndex; }
  void SelectCustom(int32_t Index);
  // Puts the parts' colour into the current custom slot and moves to the next; false when
  // a part is no number (nothing changes).
  bool AddCustomColor();
  // The custom-colour part shown (the form widens) or hidden; while full opening is
  // prevented it stays hidden.
  void SetFullOpen(bool Value);
  bool GetFullOpen() const { return FFullOpen; }
  void SetPreventFullOpen(bool Value);
  // Runs OK: True when the parts are accepted (the form then closes with OK).
  bool Accept();

  static std::function<void(TColorDialogForm&)> TestDriver;

 private:
  void PaintBasic(TObject* Sender);
  void PaintSample(TObject* Sender);
  void PartChange(TObject* Sender);
  void BasicMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void PaintCustom(TObject* Sender);
  void CustomMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool FSettingParts = false;
  bool FFullOpen = false;
  bool FPreventFullOpen = false;
  int32_t FCustomIndex = 0;
  std::vector<TControl*> FFullPart;  // shown only when opened fully
};

class TFontDialog : public TComponent {
  KLV_CLASS(TFontDialog, TComponent)
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  // True when the user chose: Font then has the name, size and style chosen.
  virtual bool Execute();
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);

 private:
  std::unique_ptr<TFont> FFont;
};

// The font dialog's form: the installed families (typing a name selects the first that
// begins with it), the size in points, bold and italic, and a sample. OK refuses a name
// that is no installed family and a size outside 1 to 1638 (with a message).
class TFontDialogForm : public TForm {
  KLV_CLASS(TFontDialogForm, TForm)
 public:
  explicit TFontDialogForm(TComponent* AOwner);
  static constexpr int32_t kMaxSize = 1638;

  TEdit* edName = nullptr;
  TListBox* lbNames = nullptr;
  TEdit* edSize = nullptr;
  TListBox* lbSizes = nullptr;
  TCheckBox* cbBold = nullptr;
  TCheckBox* cbItalic = nullptr;
  TLabel* lbSample = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;

  void SetFont(TFont* Value);
  // Writes the choice into Font; False (Font untouched) when the name or size is refused.
  bool GetFont(TFont* Font) const;
  bool Accept();

  static std::function<void(TFontDialogForm&)> TestDriver;

 private:
  void NameChange(TObject* Sender);
  void NamesClick(TObject* Sender);
  void SizesClick(TObject* Sender);
  void StyleClick(TObject* Sender);
  void UpdateSample();
  bool FSyncing = false;
};
