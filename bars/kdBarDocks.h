// Dock sites: the four edge docks of a form (TkdDockControl, made by the bars
// collection) and the dock sites placed on a form (TkdBarDockControl); rows and columns of
// docked toolbar windows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bars/kdBarTypes.h"
#include "bars/kdBarLayout.h"
#include "classlib/Controls.h"
#include "classlib/Graphics.h"

struct TkdBarPaintDockRow;

class TkdDockCol : public TObject {
  KLV_CLASS(TkdDockCol, TObject)
 public:
  TkdDockCol(TkdDockRow* ARow, TkdBarControl* ABarControl) : FRow(ARow), FBarControl(ABarControl) {}
  TkdDockRow* Row() const { return FRow; }
  TkdBarControl* BarControl() const { return FBarControl; }
  int32_t Pos = 0;

 private:
  TkdDockRow* FRow;
  TkdBarControl* FBarControl;
};

class TkdDockRow : public TObject {
  KLV_CLASS(TkdDockRow, TObject)
 public:
  explicit TkdDockRow(TkdDockControl* ADock) : FDock(ADock) {}
  TkdDockControl* Dock() const { return FDock; }
  int32_t GetColCount() const { return static_cast<int32_t>(FCols.size()); }
  TkdDockCol* GetCol(int32_t Index) const {
    return Index >= 0 && Index < GetColCount() ? FCols[static_cast<size_t>(Index)].get() : nullptr;
  }
  TkdDockCol* InsertCol(int32_t Index, TkdBarControl* ABarControl);
  void RemoveCol(TkdDockCol* Col);
  int32_t IndexOfBar(const TkdBarControl* ABarControl) const;
  // The largest thickness across the dock of the row's toolbar windows.
  int32_t GetThickness() const;

 protected:
  TkdDockControl* FDock;
  std::vector<std::unique_ptr<TkdDockCol>> FCols;
};

class TkdDockControl : public TCustomControl {
  KLV_CLASS(TkdDockControl, TCustomControl)
 public:
  explicit TkdDockControl(TComponent* AOwner);
  ~TkdDockControl() override;

  // An edge dock of the bars collection: a child of the manager's form on one side.
  static TkdDockControl* CreateBuiltIn(TkdBars* ABars, TkdBarDockingStyle AStyle);

  TkdBarManager* GetBarManager() const { return FBarManager; }
  virtual void SetBarManager(TkdBarManager* Value) { FBarManager = Value; }
  TkdBarDockingStyle GetDockingStyle() const { return FDockingStyle; }
  bool IsBuiltIn() const { return FBuiltIn; }
  bool IsHorizontal() const { return FDockingStyle == dsTop || FDockingStyle == dsBottom; }
  bool IsVertical() const { return FDockingStyle == dsLeft || FDockingStyle == dsRight; }
  int32_t GetRowCount() const { return static_cast<int32_t>(FRows.size()); }
  TkdDockRow* GetRow(int32_t Index) const {
    return Index >= 0 && Index < GetRowCount() ? FRows[static_cast<size_t>(Index)].get() : nullptr;
  }
  // Where a dragged bar may dock (screen coordinates): the bounds grown by the docking zone.
  virtual RECT GetDockingRect() const;
  // Inserts a toolbar window at a screen point; takes it out; moves it.
  virtual void InsertBar(TkdBarControl* ABarControl, POINT ScreenPoint);
  virtual void RemoveBar(TkdBarControl* ABarControl);
  virtual void MoveBar(TkdBarControl* ABarControl, POINT ScreenPoint);
  // Re-lays out the rows (after loading, a change of bars or of the dock's size).
  virtual void Realign();
  // While held, a Realign is only remembered; the last release does it, once.
  void HoldRealign() { ++FRealignHeld; }
  void ReleaseRealign();
  // Re-derives the colour from the manager (the form's colour with AutoDockColor, else
  // the manager's DockColor) and repaints.
  virtual void UpdateColors();
  // The sunken border changed: the frame is computed again.
  virtual void UpdateBorder();
  // A sunken outer edge around the dock (one pixel on each side).
  virtual bool GetSunkenBorder() const;
  // Tiled under the rows instead of the painter's plain fill.
  TBitmap* GetBackgroundBitmap() const { return FBackgroundBitmap.get(); }
  void SetBackgroundBitmap(TBitmap* Value);
  void BackgroundChanged();
  // Fills a part of the client area with the dock's background.
  void FillBackground(HDC DC, const RECT& R);
  // Every toolbar window of the dock repaints with its frame.
  void RepaintBars();
  // The colour the dock shows: its parent's while ParentColor.
  TColor EffectiveColor() const;
  // Whether a bar may dock here (placed dock sites answer from their settings).
  virtual bool AllowsDocking(const TkdBar* ABar) const { return true; }
  // The size the dock takes (width of a vertical dock, height of a horizontal one).
  int32_t GetDockSize() const { return FDockSize; }
  virtual void SetDockSize(int32_t Value);

  // ---- rows
  // Sum of the rows' thicknesses; an empty dock has none.
  virtual int32_t GetRowsSize() const;
  virtual int32_t GetEmptySize() const { return 0; }
  RECT GetRowRect(int32_t Index) const;
  // The row (and whether it is a new one) for a screen point across the dock.
  int32_t RowAtPos(POINT ScreenPoint, bool& NewRow) const;
  int32_t ColAtPos(int32_t Row, POINT ScreenPoint) const;
  // The screen point moved across the dock to where RowAtPos finds that row.
  void SnapToRow(int32_t Row, bool NewRow, POINT& ScreenPoint) const;
  TkdDockCol* FindCol(const TkdBarControl* ABarControl) const;
  void StoreBarPositions();
  int32_t DockLength() const;
  kdbar::DockRows RowsGeometry() const;
  // The rows as the painter lines them.
  std::vector<TkdBarPaintDockRow> PaintRows() const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AlignBars();
  // The status-bar-like bars check whether they show their size grip.
  void UpdateSizeGrips();
  void UpdateSize();
  bool FAligningBars = false;
  int32_t FRealignHeld = 0;
  bool FRealignWanted = false;

 protected:
  TkdBarManager* FBarManager = nullptr;
  TkdBarDockingStyle FDockingStyle = dsTop;
  bool FBuiltIn = false;
  int32_t FDockSize = 0;
  std::vector<std::unique_ptr<TkdDockRow>> FRows;
  std::unique_ptr<TBitmap> FBackgroundBitmap;
};

class TkdBarDockControl : public TkdDockControl {
  KLV_CLASS(TkdBarDockControl, TkdDockControl)
 public:
  explicit TkdBarDockControl(TComponent* AOwner);
  ~TkdBarDockControl() override;

  bool GetAllowDocking() const { return FAllowDocking; }
  void SetAllowDocking(bool Value) { FAllowDocking = Value; }
  bool AllowsDocking(const TkdBar* ABar) const override { return FAllowDocking; }
  int32_t GetRowsSize() const override;
  int32_t GetEmptySize() const override;
  bool GetAllowZeroSizeInDesignTime() const { return FAllowZeroSizeInDesignTime; }
  void SetAllowZeroSizeInDesignTime(bool Value);

  // An own colour set on the dock (SetColor, SetParentColor) switches UseOwnColor on and
  // keeps it over the manager's dock colour; switching it off takes the manager's again.
  void SetColor(TColor Value);
  void SetParentColor(bool Value);
  bool GetUseOwnColor() const { return FUseOwnColor; }
  void SetUseOwnColor(bool Value);
  void UpdateColors() override;
  // The own border value wins over the manager's while UseOwnSunkenBorder.
  bool GetSunkenBorder() const override;
  void SetSunkenBorder(bool Value);
  bool GetUseOwnSunkenBorder() const { return FUseOwnSunkenBorder; }
  void SetUseOwnSunkenBorder(bool Value);
  bool GetOwnSunkenBorder() const { return FOwnSunkenBorder; }

 protected:
  bool IsLoading() const;
  bool FAllowDocking = true;
  bool FAllowZeroSizeInDesignTime = false;
  bool FUseOwnColor = false;
  bool FOwnSunkenBorder = false;
  bool FUseOwnSunkenBorder = false;
};
