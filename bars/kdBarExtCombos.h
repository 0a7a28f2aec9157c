// The colour, font-name and image combo items: list combos that draw their own rows.
// The colour combo picks one of sixteen named colours, an automatic colour or any colour
// from the colour dialog; the font-name combo lists the installed families with a TrueType
// mark; the image combo shows an image beside (or instead of) each row and offers a
// selection dialog. Also the resources they share: the font-type glyphs and the shared
// colour and font dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBarEditItems.h"
#include "classlib/Dialogs.h"

class TBitmap;
class TCustomImageList;
class TChangeLink;
class TListBox;

// Shared by the extra kinds for the whole program: made on first use, freed by
// FreeExtComboShared (the extra kinds' finalization; a later use makes them again).
TColorDialog* GetColorDialog();
TFontDialog* GetFontDialog();
TBitmap* TrueTypeFontGlyph();
TBitmap* NonTrueTypeFontGlyph();
void FreeExtComboShared();

// ---- Colour combo

class TkdBarColorCombo : public TkdBarCustomCombo {
  KLV_CLASS(TkdBarColorCombo, TkdBarCustomCombo)
 public:
  explicit TkdBarColorCombo(TComponent* AOwner);

  static constexpr int32_t kColorCount = 16;
  // The table's colours (0x00BBGGRR).
  static TColor TableColor(int32_t Index);

  TColor GetAutoColor() const { return FAutoColor; }
  void SetAutoColor(TColor Value);
  const std::string& GetAutoColorText() const { return FAutoColorText; }
  void SetAutoColorText(const std::string& Value);
  TColor GetColor() const { return FColor; }
  // Selects the entry of the colour (none for one outside the table).
  void SetColor(TColor Value);
  const std::string& GetCustomColorText() const { return FCustomColorText; }
  void SetCustomColorText(const std::string& Value);
  bool GetShowAutoColor() const { return FShowAutoColor; }
  void SetShowAutoColor(bool Value);
  bool GetShowCustomColorButton() const { return FShowCustomColorButton; }
  void SetShowCustomColorButton(bool Value);

  // The entry's colour: the current Color outside the entries, AutoColor for the
  // automatic entry, else the table's.
  TColor ColorOfIndex(int32_t Index) const;
  // The entry of a colour (the table compared by RGB value, system colours resolved); -1.
  int32_t IndexOfColor(TColor Value) const;

  // The custom-colour button of a view was used: the dialog starts from Start.
  void CustomButtonUsed(TColor Start);
  bool IsCustomButtonUsed() const { return FCustomButtonUsed; }

  void Change() override;
  void DoClick() override;
  void DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) override;
  void MeasureItem(int32_t Index, int32_t& Height) override;
  int32_t GetItemWidth(int32_t Index) override;

 private:
  int32_t AutoOffset() const { return FShowAutoColor ? 1 : 0; }
  // ItemIndex := the entry of Color, with Color kept.
  void SelectColorEntry();

  TColor FAutoColor = clWindowText;
  std::string FAutoColorText;
  TColor FColor = clBlack;
  std::string FCustomColorText;
  bool FShowAutoColor = false;
  bool FShowCustomColorButton = false;
  bool FSettingColor = false;
  bool FCustomButtonUsed = false;
  TColor FCustomButtonColor = clBlack;
};

class TkdBarColorComboControl : public TkdBarComboControl {
  KLV_CLASS(TkdBarColorComboControl, TkdBarComboControl)
 public:
  using TkdBarComboControl::TkdBarComboControl;
  TkdBarColorCombo* ColorCombo() const;

  // The button's width for a view of Height and Width (0: no button).
  static int32_t CustomButtonWidth(int32_t Height, int32_t Width);
  const RECT& GetCustomButtonRect() const { return FCustomButtonRect; }
  // The custom-colour button pressed: the dialog opens from the entry the view shows.
  void CustomButtonClick();

  bool IsHot() const override;
  void ExecutingChanged() override { Repaint(); }
  void Press(bool ByMouse) override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

 protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) override;

 private:
  RECT FCustomButtonRect{0, 0, 0, 0};
};

// ---- Font-name combo

class TkdBarFontNameCombo : public TkdBarCustomCombo {
  KLV_CLASS(TkdBarFontNameCombo, TkdBarCustomCombo)
 public:
  explicit TkdBarFontNameCombo(TComponent* AOwner);

  // The installed families, each with the object 1 for TrueType and 0 otherwise.
  void FillFontList();
  bool IsTrueType(int32_t Index) const;
  // While a view edits, a typed text becomes the spelling of the entry it finds (a text
  // that finds none is refused); otherwise the text is taken as given.
  void SetText(const std::string& Value) override;

  void DoClick() override;
  void DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) override;
  int32_t GetItemWidth(int32_t Index) override;
};

// ---- Image combo

class TkdBarImageCombo : public TkdBarCustomCombo {
  KLV_CLASS(TkdBarImageCombo, TkdBarCustomCombo)
 public:
  explicit TkdBarImageCombo(TComponent* AOwner);
  ~TkdBarImageCombo() override;

  // The combo's Images (the item's glyph keeps to the manager's images).
  TCustomImageList* GetImageList() const { return FImages; }
  void SetImageList(TCustomImageList* Value);
  bool GetShowText() const { return FShowText; }
  void SetShowText(bool Value);
  // The image of an entry (-1 none), kept in the entry's object as the index plus 1.
  int32_t GetImageIndexes(int32_t Index) const;
  void SetImageIndexes(int32_t Index, int32_t Value);
  // The image indexes as a stream carries them: one per entry, in order; reading fills
  // entries from the first until the list or the entries end.
  std::vector<int32_t> ReadImageIndexes() const;
  void WriteImageIndexes(const std::vector<int32_t>& Values);

  void DoClick() override;
  void DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) override;
  void MeasureItem(int32_t Index, int32_t& Height) override;
  int32_t GetItemWidth(int32_t Index) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ImagesChanged(TObject* Sender);
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FImagesLink;
  bool FShowText = true;
};

class TkdBarImageComboControl : public TkdBarComboControl {
  KLV_CLASS(TkdBarImageComboControl, TkdBarComboControl)
 public:
  using TkdBarComboControl::TkdBarComboControl;
  // The image list changed: the view is measured and drawn again.
  virtual void ImagesChanged() { Realign(); }
};

// The image combo's selection dialog: a list of the combo's entries drawn as the combo
// draws them, OK and Cancel.
class TkdBarImageComboSelectForm : public TForm {
  KLV_CLASS(TkdBarImageComboSelectForm, TForm)
 public:
  TkdBarImageComboSelectForm(TComponent* AOwner, TkdBarImageCombo* Combo);
  TListBox* lbItems = nullptr;
  TButton* btOk = nullptr;
  TButton* btCancel = nullptr;
  // Tests: runs instead of the modal loop; it acts on the form and sets its ModalResult.
  static std::function<void(TkdBarImageComboSelectForm&)> TestDriver;

 private:
  TkdBarImageCombo* FCombo;
};
