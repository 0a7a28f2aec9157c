// The tree's header band and its columns: TVxHeader owns a TVxTreeColumns collection of
// TVxTreeColumn items. Kept apart from VxTrees.h so that the column code can grow
// without touching the tree core; VxTrees.h includes this file.
//
// What the tree core relies on (and nothing more): whether the header shows columns,
// the main, sort and focused-column bookkeeping, column bounds in tree coordinates, the
// visible-column walk, the band's height and visibility, and the message hook.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Controls.h"
#include "classlib/Graphics.h"
#include "classlib/StdCtrls.h"

class TBaseVxTree;
class TVxHeader;
class TVxTreeColumns;
class TCustomImageList;

// A signed column index: -1 no column (or a tree without header columns), -2 invalid.
using TColumnIndex = int32_t;
using TColumnPosition = uint32_t;
constexpr TColumnIndex NoColumn = -1;
constexpr TColumnIndex InvalidColumn = -2;

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TSortDirection { sdAscending, sdDescending };

enum TVxColumnOption {
  coAllowClick,
  coDraggable,
  coEnabled,
  coParentBidiMode,
  coParentColor,
  coResizable,
  coShowDropMark,
  coVisible,
  coAutoSpring,
  coFixed
};
using TVxColumnOptions = TSet<TVxColumnOption>;

enum TVxHeaderOption {
  hoAutoResize,
  hoColumnResize,
  hoDblClickResize,
  hoDrag,
  hoHotTrack,
  hoOwnerDraw,
  hoRestrictDrag,
  hoShowHint,
  hoShowImages,
  hoShowSortGlyphs,
  hoVisible,
  hoAutoSpring
};
using TVxHeaderOptions = TSet<TVxHeaderOption>;

enum TVxHeaderStyle { hsThickButtons, hsFlatButtons, hsPlates, hsXPStyle };

class TVxTreeColumn : public TCollectionItem {
  KLV_CLASS(TVxTreeColumn, TCollectionItem)
 public:
  explicit TVxTreeColumn(TCollection* ACollection);
  ~TVxTreeColumn() override;

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  const std::u16string& GetHint() const { return FHint; }
  void SetHint(const std::u16string& Value) { FHint = Value; }
  const std::u16string& GetText() const { return FText; }
  void SetText(const std::u16string& Value) { FText = Value; }
  int32_t GetMargin() const { return FMargin; }
  void SetMargin(int32_t Value) { FMargin = Value; }
  TVxColumnOptions GetOptions() const { return FOptions; }
  virtual void SetOptions(TVxColumnOptions Value) { FOptions = Value; }
  int32_t GetWidth() const { return FWidth; }
  virtual void SetWidth(int32_t Value) { FWidth = Value; }
  int32_t GetLeft() const { return FLeft; }
  TColumnPosition GetPosition() const { return FPosition; }
  TVxTreeColumns* Owner() const;

 protected:
  friend class TVxTreeColumns;
  TAlignment FAlignment = taLeftJustify;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TColor FColor = clWindow;
  std::u16string FHint;
  std::u16string FText;
  int32_t FMargin = 4;
  TVxColumnOptions FOptions{coAllowClick, coDraggable, coEnabled, coParentColor, coParentBidiMode,
                            coResizable, coShowDropMark, coVisible};
  int32_t FWidth = 50;
  int32_t FLeft = 0;
  TColumnPosition FPosition = 0;
};

class TVxTreeColumns : public TCollection {
  KLV_CLASS(TVxTreeColumns, TCollection)
 public:
  explicit TVxTreeColumns(TVxHeader* AOwner);
  ~TVxTreeColumns() override;

  TVxHeader* Header() const { return FHeader; }
  int32_t Count() const;
  TVxTreeColumn* Items(TColumnIndex Index) const;
  TVxTreeColumn* AddColumn();
  void ClearColumns();
  bool IsValidColumn(TColumnIndex Column) const;
  // The column under X (tree coordinates, without the horizontal offset); -2 when none.
  TColumnIndex ColumnFromPosition(int32_t X, bool Relative = true) const;
  // Left and right edge of a column in tree coordinates; the column itself is returned,
  // -2 when it is not valid.
  TColumnIndex GetColumnBounds(TColumnIndex Column, int32_t& Left, int32_t& Right) const;
  TColumnIndex GetFirstVisibleColumn() const;
  TColumnIndex GetLastVisibleColumn() const;
  TColumnIndex GetNextVisibleColumn(TColumnIndex Column) const;
  TColumnIndex GetPreviousVisibleColumn(TColumnIndex Column) const;
  int32_t GetVisibleColumnCount() const;
  int32_t TotalWidth() const;
  // Recomputes the positions and left edges of the columns.
  void RebuildPositions();

 protected:
  TVxHeader* FHeader;
};

class TVxHeader : public TPersistent {
  KLV_CLASS(TVxHeader, TPersistent)
 public:
  explicit TVxHeader(TBaseVxTree* AOwner);
  ~TVxHeader() override;
  void Assign(TPersistent* Source) override;

  TBaseVxTree* Treeview() const { return FOwner; }
  TVxTreeColumns* GetColumns() const { return FColumns.get(); }
  TColumnIndex GetMainColumn() const;
  void SetMainColumn(TColumnIndex Value);
  TColumnIndex GetSortColumn() const { return FSortColumn; }
  void SetSortColumn(TColumnIndex Value);
  TSortDirection GetSortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value);
  TColumnIndex GetAutoSizeIndex() const { return FAutoSizeIndex; }
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  TVxHeaderOptions GetOptions() const { return FOptions; }
  void SetOptions(TVxHeaderOptions Value);
  TVxHeaderStyle GetStyle() const { return FStyle; }
  TFont* GetFont() const { return FFont.get(); }
  TCustomImageList* GetImages() const { return FImages; }
  TComponent* GetPopupMenu() const { return FPopupMenu; }

  // The header shows columns (hoVisible is not needed for that: a hidden band may
  // still lay out columns).
  bool UseColumns() const;
  // A drag, resize or pressed column of the header is in progress.
  bool HasPendingOperation() const { return FPendingOperation; }
  // The band's rectangle in window coordinates (set by the tree's ComputeHeaderRect).
  TRect& HeaderRect() { return FHeaderRect; }
  bool PointInHeader(const TPoint& P) const;
  // Lets the header see a message of the tree first; true when consumed.
  virtual bool HandleHeaderMessage(TMessage& Message);
  void Invalidate(TVxTreeColumn* Column = nullptr, bool ExpandToBorder = false);
  void RecalculateLayout();
  void ClampMainColumn();
  void FitAutoSizeColumn();
  // Fits all columns to their content (animated) / restores the widths (Ctrl + / Ctrl -).
  void AutoFitColumns(bool Animated);
  void RestoreColumns();
  // Scales the header's font and height (toAutoChangeScale).
  void ApplyScale(int32_t M, int32_t D);
  // Paints the band into DC (window coordinates), with the horizontal offset.
  void PaintHeader(HDC DC, const TRect& R, int32_t HOffset);

 protected:
  TBaseVxTree* FOwner;
  std::unique_ptr<TVxTreeColumns> FColumns;
  std::unique_ptr<TFont> FFont;
  TCustomImageList* FImages = nullptr;
  TComponent* FPopupMenu = nullptr;
  TColumnIndex FMainColumn = NoColumn;
  TColumnIndex FSortColumn = NoColumn;
  TColumnIndex FAutoSizeIndex = InvalidColumn;
  TSortDirection FSortDirection = sdAscending;
  int32_t FHeight = 17;
  TVxHeaderOptions FOptions{hoColumnResize, hoDrag, hoShowSortGlyphs};
  TVxHeaderStyle FStyle = hsThickButtons;
  TRect FHeaderRect{0, 0, 0, 0};
  bool FPendingOperation = false;
};
