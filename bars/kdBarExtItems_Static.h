// Items that show information instead of running commands: the static item (a label with
// an optional glyph, border and fixed size, clickable only when asked to be) and the
// progress item (a static item with a progress bar at its far end).
#pragma once

#include <cstdint>

#include "bars/kdBarItems.h"
#include "bars/kdBarViews.h"
#include "classlib/StdCtrls.h"

enum TkdBarStaticBorderStyle { sbsNone, sbsLowered, sbsRaised, sbsEtched, sbsBump };

class TkdBarStatic : public TkdBarItem {
  KLV_CLASS(TkdBarStatic, TkdBarItem)
 public:
  explicit TkdBarStatic(TComponent* AOwner);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetAllowClick() const { return FAllowClick; }
  void SetAllowClick(bool Value) { FAllowClick = Value; }
  TkdBarStaticBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TkdBarStaticBorderStyle Value);
  // Sizes: 0 is automatic; a negative value becomes 0.
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value) { SetSizeValue(4, Value); }
  int32_t GetLeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(int32_t Value) { SetSizeValue(1, Value); }
  int32_t GetRightIndent() const { return FRightIndent; }
  void SetRightIndent(int32_t Value) { SetSizeValue(2, Value); }
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value) { SetSizeValue(3, Value); }
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);

  bool CanClick() const override { return FAllowClick; }
  bool CanAccelerate(const TkdBarItemLink*) const override { return false; }

  // Border widths by style.
  static int32_t BorderWidthOf(TkdBarStaticBorderStyle Style);

 protected:
  void SetSizeValue(int32_t Index, int32_t Value);
  // Every window showing the item lays out again (not while loading).
  void Relayout();
  // Every view repaints (not while loading).
  void RepaintViews();

  TAlignment FAlignment = taCenter;
  bool FAllowClick = false;
  TkdBarStaticBorderStyle FBorderStyle = sbsNone;
  int32_t FHeight = 0;
  int32_t FLeftIndent = 0;
  int32_t FRightIndent = 0;
  int32_t FWidth = 0;
  bool FShowCaption = true;
};

class TkdBarProgressItem : public TkdBarStatic {
  KLV_CLASS(TkdBarProgressItem, TkdBarStatic)
 public:
  explicit TkdBarProgressItem(TComponent* AOwner);

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int32_t GetMax() const { return FMax; }
  void SetMax(int32_t Value) { SetRange(std::min(Value, FMin), Value); }
  int32_t GetMin() const { return FMin; }
  void SetMin(int32_t Value) { SetRange(Value, std::max(FMax, Value)); }
  int32_t GetPosition() const { return FPosition; }
  void SetPosition(int32_t Value);
  bool GetSmooth() const { return FSmooth; }
  void SetSmooth(bool Value);
  // Kept for the application; the item never advances Position itself.
  int32_t GetStep() const { return FStep; }
  void SetStep(int32_t Value) { FStep = Value; }

  void Loaded() override;

 private:
  void SetRange(int32_t AMin, int32_t AMax);
  // Invalidates only the progress bars of the views, without erasing.
  void RepaintBars();

  TColor FColor = clDefault;
  int32_t FMax = 100;
  int32_t FMin = 0;
  int32_t FPosition = 0;
  bool FSmooth = false;
  int32_t FStep = 10;
};

class TkdBarStaticControl : public TkdBarItemControl {
  KLV_CLASS(TkdBarStaticControl, TkdBarItemControl)
 public:
  using TkdBarItemControl::TkdBarItemControl;
  TkdBarStatic* Static() const;

  void CaptionChanged() override;
  void GlyphChanged() override { Realign(); }
  bool CanClick() const override;
  // The mouse makes the view hot as any view; the keys pass it by outside customizing.
  bool CanSelectByKey() const override { return TkdBarItemControl::CanSelect(); }
  bool CanSelect() const override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  bool ClosesMenusOnClick() const override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

  // Own content beside the caption and glyph (the progress bar).
  virtual bool HasOwnContent() const { return false; }
  // Draws glyph and caption into R; Centring lets a centred caption use all of R.
  virtual void DrawContent(HDC DC, const RECT& R, int32_t BarKind);
  virtual TAlignment ContentAlignment() const;
  // Across and along the bar.
  virtual int32_t Thickness();
  virtual int32_t Length();
  // Glyph, caption, indents and border along the bar.
  int32_t ContentLength();
  int32_t BorderWidth() const;

 protected:
  void DrawStaticContent(HDC DC, const RECT& R, int32_t BarKind, bool Centring, TAlignment Alignment);
  int32_t StaticThickness();
  bool Rotated() const;
  int32_t LineHeight() const;
};

class TkdBarProgressControl : public TkdBarStaticControl {
  KLV_CLASS(TkdBarProgressControl, TkdBarStaticControl)
 public:
  using TkdBarStaticControl::TkdBarStaticControl;
  TkdBarProgressItem* Progress() const;

  bool HasOwnContent() const override { return true; }
  void DrawContent(HDC DC, const RECT& R, int32_t BarKind) override;
  TAlignment ContentAlignment() const override { return taLeftJustify; }
  int32_t Thickness() override;
  int32_t Length() override;
  COLORREF BarColor() const;
  // The progress bar's rectangle in the window (empty when it has no room).
  RECT BarRect() const;
};
