// The special symbols table: a modal dialog listing 27 characters awkward to type in web
// pages, each with its Russian name, a picture and its entity, that inserts the entity of
// the chosen row into the active document and stays open for the next one.
#pragma once

#include <string>

#include "aids/Symbols.h"
#include "aids/uColors.h"
#include "appbase/uDialog.h"

class TkdImageListBox;
class TImageList;
class TBitmap;

class TfmSymbols : public TfmDialog {
  KLV_CLASS(TfmSymbols, TfmDialog)
 public:
  TfmSymbols(TComponent* AOwner, ITextInsertHost* Host);

  TImageList* ilSymbols = nullptr;  // 27 pictures of 16 x 16, picture i for row i
  TkdImageListBox* lbSymbols = nullptr;
  TButton* btOk = nullptr;  // "&Вставить"

  void FormCreate(TObject* Sender);
  void AfterConstruction();
  void FillSymbols();
  void InsertSymbol();
  void btOkClick(TObject* Sender);
  void lbSymbolsDrawItem(TObject* Sender, int32_t Index, TRect Rect);

  // The x at which every row's entity is written.
  static constexpr int32_t kEntityX = 190;

 private:
  ITextInsertHost* FHost;
};

// Draws the picture of row Index (0 to 26) on a 16 x 16 bitmap: the character in black on
// white; the no-break space, which shows nothing, as a bracket open at the top.
void DrawSymbolPicture(int32_t Index, TBitmap* Picture);
