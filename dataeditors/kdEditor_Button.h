// The button editor and its edit buttons. Included by kdEditor.h.
//
// Up to eight push buttons (ellipsis, down arrow or glyph) on the left or right side of
// the text; clicking one, or pressing ClickKey for the Default one, fires OnButtonClick
// with its index in the collection.
#pragma once

#include "classlib/ShortCuts.h"

// "Too many buttons ( >= %d)"
extern const char* const SkdTooManyButtons;

enum TkdEditButtonKind { bkEllipsis, bkDown, bkGlyph };
// Reached through the type (TkdButtonEditViewStyle::vsStandard): the dock panels' view
// styles of the same names are global, and the main window's sources see both.
namespace kd_enums {
enum TkdButtonEditViewStyle { vsStandard, vsHideCursor, vsButtonOnly };
}  // namespace kd_enums
using kd_enums::TkdButtonEditViewStyle;

using TkdEditButtonClickEvent = TDelegate<void(TObject* Sender, int32_t AbsoluteIndex)>;

class TkdEditButtons;

class TkdEditButton : public TCollectionItem {
  KLV_CLASS(TkdEditButton, TCollectionItem)
 public:
  // Raises Exception "Too many buttons ( >= 8)" when the collection is full.
  explicit TkdEditButton(TCollection* ACollection);
  ~TkdEditButton() override;

  void RestoreDefaults();
  void Assign(TPersistent* Source) override;

  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  TBitmap* GetGlyph();
  bool HasGlyph() const { return FGlyph && !FGlyph->GetEmpty(); }
  void SetGlyph(TBitmap* Value);
  TkdEditButtonKind GetKind() const { return FKind; }
  void SetKind(TkdEditButtonKind Value);
  bool GetLeftAlignment() const { return FLeftAlignment; }
  void SetLeftAlignment(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);

 private:
  friend class TkdEditButtons;
  bool FDefault = false;
  std::unique_ptr<TBitmap> FGlyph;
  TkdEditButtonKind FKind = bkEllipsis;
  bool FLeftAlignment = false;
  bool FVisible = true;
  int32_t FWidth = 0;
};

class TkdEditButtons : public TCollection {
  KLV_CLASS(TkdEditButtons, TCollection)
 public:
  explicit TkdEditButtons(TkdInplaceEdit* AEdit);
  TkdInplaceEdit* GetEdit() const { return FEdit; }
  TPersistent* GetOwner() const override { return FEdit; }

  TkdEditButton* Add() { return static_cast<TkdEditButton*>(TCollection::Add()); }
  TkdEditButton* GetItem(int32_t Index) const { return static_cast<TkdEditButton*>(TCollection::GetItem(Index)); }
  int32_t VisibleCount() const;
  // The button that many visible buttons from the start (nullptr for none).
  TkdEditButton* VisibleButton(int32_t VisibleIndex) const;
  // Its collection index (-1 for none).
  int32_t VisibleToIndex(int32_t VisibleIndex) const;
  void RestoreDefaults();

 protected:
  void Update(TCollectionItem* Item) override;
  virtual void ButtonsChanged();

 private:
  TkdInplaceEdit* FEdit;
};

// The collection of a button editor: every change updates the editor's look.
class TkdInplaceEditButtons : public TkdEditButtons {
  KLV_CLASS(TkdInplaceEditButtons, TkdEditButtons)
 public:
  using TkdEditButtons::TkdEditButtons;

 protected:
  void ButtonsChanged() override;
};

class TkdInplaceButtonEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceButtonEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceButtonEdit(TComponent* AOwner);
  ~TkdInplaceButtonEdit() override;

  // New operation: clicks the first visible Default button.
  virtual void PressDefault();

  bool IsEditClass() override { return FViewStyle == TkdButtonEditViewStyle::vsStandard; }
  bool CanRevert() override { return true; }
  void ButtonsToViewData(TkdDropDownEditViewData* ViewData) override;
  void ButtonClick(int32_t VisibleIndex) override;
  bool DropDownKey(uint16_t& Key, TShiftState Shift) override { return false; }
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;

  TkdEditButtons* GetButtons() const { return FButtons.get(); }
  void SetButtons(TkdEditButtons* Value) { FButtons->Assign(Value); }
  TShortCut GetClickKey() const { return FClickKey; }
  void SetClickKey(TShortCut Value) { FClickKey = Value; }
  TkdButtonEditViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TkdButtonEditViewStyle Value);

  // The window-description property "ExistButtons": written (always True) only while
  // there are buttons; a description read without it leaves the editor without buttons.
  bool StoresExistButtonsProperty() const { return FButtons->GetCount() > 0; }
  bool WriteExistButtonsProperty() const { return true; }
  void ReadExistButtonsProperty(bool Value) { FExistButtons = Value; }
  // Called when a window description has been read.
  void Loaded() override;

  TkdEditButtonClickEvent OnButtonClick;

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  LRESULT DialogCode() override;

  std::unique_ptr<TkdInplaceEditButtons> FButtons;
  TShortCut FClickKey = scCtrl | VK_RETURN;
  TkdButtonEditViewStyle FViewStyle = TkdButtonEditViewStyle::vsStandard;
  bool FExistButtons = false;
};
