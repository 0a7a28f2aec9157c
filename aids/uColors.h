// The colour picker: a modal dialog with three pages (138 named colours, a palette of 1066
// shades, and a tuning page with red, green and blue scroll bars, an HTML code typed in,
// seven rows of derived shades and a colour picked from anywhere on the screen) that
// inserts the chosen colour into the active document and stays open for the next one.
#pragma once

#include <array>
#include <string>

#include "aids/ColorRoutines.h"
#include "appbase/uDialog.h"

class TkcPageControl;
class TkcTabSheet;
class TkdImageListBox;
class TShape;
class TSpeedButton;
class TScrollBar;
class TLabel;

// What the aids' inserting dialogs need of the main window.
class ITextInsertHost {
 public:
  virtual ~ITextInsertHost() = default;
  // Replaces the active document's selection by the text, caret after it, the document's
  // editor page shown. False when no document is active (nothing happens then).
  virtual bool InsertText(const std::string& Text) = 0;
};

class IColorsHost : public ITextInsertHost {
 public:
  // The system colour dialog opened fully on the colour: the colour chosen, or the given
  // one after Cancel.
  virtual TColor ExecuteColorDialog(TColor Color) = 0;
  // The colour the tuning page showed when the picker last closed (the setting
  // "LastColor").
  virtual TColor GetLastColor() = 0;
  virtual void SetLastColor(TColor Color) = 0;
};

// The inserting dialogs' "&Вставить": the default button, left of the close button (which
// keeps Esc), running OnClick.
TButton* AddInsertButton(TfmDialog* Dialog, TNotifyEvent OnClick);

class TfmColors : public TfmDialog {
  KLV_CLASS(TfmColors, TfmDialog)
 public:
  TfmColors(TComponent* AOwner, IColorsHost* Host);
  ~TfmColors() override;

  TkcPageControl* pcMain = nullptr;
  TkcTabSheet* tsRegExts = nullptr;    // "С названием"
  TkcTabSheet* kcTabSheet1 = nullptr;  // "Палитра"
  TkcTabSheet* tsConfig = nullptr;     // "Настройка"
  TkdImageListBox* lbColorsNamed = nullptr;
  TkdImageListBox* lbPalette = nullptr;
  TShape* shColor = nullptr;  // the current colour
  TShape* Shape1 = nullptr;   // its frame
  TLabel* lbHTMLColor = nullptr;
  TSpeedButton* sbPickColor = nullptr;
  TSpeedButton* sbHTMLColor = nullptr;
  TScrollBar* sbRed = nullptr;
  TScrollBar* sbGreen = nullptr;
  TScrollBar* sbBlue = nullptr;
  TShape* Shape2 = nullptr;  // red, lime and blue squares beside the bars
  TShape* Shape3 = nullptr;
  TShape* Shape4 = nullptr;
  TLabel* Label1 = nullptr;  // "Настройка цвета"
  TLabel* Label2 = nullptr;  // "Цветовые оттенки"
  // The seven rows of 20 shade squares, top to bottom Cold, Warm, Dark, Light, Satur,
  // MoreLight, MoreDark (the order of TShadeRow), each left to right.
  std::array<std::array<TShape*, 20>, klv::aids::srCount> ShadeSquares{};
  TButton* btOk = nullptr;  // "&Вставить"

  void FormCreate(TObject* Sender);
  void AfterConstruction();
  void FillNamedColors();
  void FillPalette();
  // Makes the colour the current one of the tuning page: swatch, code, bars and rows.
  void ShowColor(TColor Color);
  TColor GetCurrentColor() const;
  // The chosen colour into the active document: the CSS keyword of a named colour, the
  // HTML code of a palette entry or of the tuning page's colour.
  void InsertColor();
  // Picking from the screen: the pointer grabbed with a crosshair, the swatch following
  // the pixel under it, a button released anywhere ending it.
  void StartColorPick();
  void StopColorPick();
  bool IsPicking() const { return FPicking; }

  void btOkClick(TObject* Sender);
  void lbColorsNamedClick(TObject* Sender);
  void lbColorsNamedDrawItem(TObject* Sender, int32_t Index, TRect Rect);
  void shColorMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void lbHTMLColorClick(TObject* Sender);
  void shCold1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void sbRedChange(TObject* Sender);
  void sbHTMLColorClick(TObject* Sender);
  void sbPickColorClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  // The message shown when the typed HTML code is not one.
  static std::string BadCodeMessage();

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void PickAt(POINT ClientPoint);
  IColorsHost* FHost;
  bool FPicking = false;
  HDC FScreenDC = nullptr;
  HCURSOR FSavedCursor = nullptr;
  int32_t FShowDepth = 0;  // ShowColor calls under way (the bars call it again)
};
