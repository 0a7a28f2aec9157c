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
class TVxDragImage;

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

enum TVxHeaderColumnLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TVxTreeColumnStyle { vsText, vsOwnerDraw };

class TStream;

class TVxTreeColumn : public TCollectionItem {
  KLV_CLASS(TVxTreeColumn, TCollectionItem)
 public:
  explicit TVxTreeColumn(TCollection* ACollection);
  ~TVxTreeColumn() override;
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override;

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  const std::u16string& GetHint() const { return FHint; }
  void SetHint(const std::u16string& Value) { FHint = Value; }
  const std::u16string& GetText() const { return FText; }
  void SetText(const std::u16string& Value);
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  TVxHeaderColumnLayout GetLayout() const { return FLayout; }
  void SetLayout(TVxHeaderColumnLayout Value);
  int32_t GetMargin() const { return FMargin; }
  void SetMargin(int32_t Value);
  int32_t GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int32_t Value);
  int32_t GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(int32_t Value);
  TVxColumnOptions GetOptions() const { return FOptions; }
  virtual void SetOptions(TVxColumnOptions Value);
  TColumnPosition GetPosition() const { return FPosition; }
  void SetPosition(TColumnPosition Value);
  int32_t GetSpacing() const { return FSpacing; }
  void SetSpacing(int32_t Value);
  TVxTreeColumnStyle GetStyle() const { return FStyle; }
  void SetStyle(TVxTreeColumnStyle Value);
  int32_t GetTag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }
  int32_t GetWidth() const { return FWidth; }
  virtual void SetWidth(int32_t Value);
  int32_t GetLastWidth() const { return FLastWidth; }
  // Left edge in the column area (without the scroll offset).
  int32_t GetLeft() const { return FLeft; }
  // The cell of this column in the band (window coordinates, without the scroll offset).
  TRect HeaderCellRect() const;
  // Back to the width before the last change, animated.
  void RevertWidth();
  // Follow the tree's BiDiMode / Color while coParentBidiMode / coParentColor is set.
  void TakeParentBiDiMode();
  void TakeParentColor();
  // Places image, sort glyph and caption inside Client (the cell less 2 pixels each side).
  virtual void LayoutCell(HDC DC, const TRect& Client, bool ShowImage, bool ShowSortGlyph, TPoint& ImagePos,
                          TPoint& SortGlyphPos, TRect& CaptionRect);
  // A move in the collection keeps every column at its display position.
  void SetIndex(int32_t Value) override;
  bool IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
  bool SameAs(const TVxTreeColumn* Other) const;
  TVxTreeColumns* Owner() const;

  // The column record of the header stream.
  void WriteToStream(TStream* Stream) const;

 protected:
  friend class TVxTreeColumns;
  friend class TVxHeader;
  void Notify();
  TAlignment FAlignment = taLeftJustify;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TColor FColor = clWindow;
  std::u16string FHint;
  std::u16string FText;
  int32_t FImageIndex = -1;
  TVxHeaderColumnLayout FLayout = blGlyphLeft;
  int32_t FMargin = 4;
  int32_t FMaxWidth = 10000;
  int32_t FMinWidth = 10;
  TVxColumnOptions FOptions{coAllowClick,     coDraggable, coEnabled,      coParentColor,
                            coParentBidiMode, coResizable, coShowDropMark, coVisible};
  int32_t FSpacing = 4;
  TVxTreeColumnStyle FStyle = vsText;
  int32_t FTag = 0;
  int32_t FWidth = 50;
  int32_t FLastWidth = 50;
  int32_t FLeft = 0;
  TColumnPosition FPosition = 0;
  float FSpringRest = 0;
};

class TVxTreeColumns : public TCollection {
  KLV_CLASS(TVxTreeColumns, TCollection)
 public:
  explicit TVxTreeColumns(TVxHeader* AOwner);
  ~TVxTreeColumns() override;
  void Assign(TPersistent* Source) override;

  TVxHeader* Header() const { return FHeader; }
  int32_t Count() const;
  TVxTreeColumn* Items(TColumnIndex Index) const;
  TVxTreeColumn* AddColumn();
  void ClearColumns();
  bool IsValidColumn(TColumnIndex Column) const;
  // The column under X (tree coordinates, without the horizontal offset); -2 when none.
  TColumnIndex ColumnFromPosition(int32_t X, bool Relative = true) const;
  // The column shown at display position P; -1 beyond the array.
  TColumnIndex ColumnAtPosition(TColumnPosition P) const;
  // Left and right edge of a column in tree coordinates; the column itself is returned,
  // -2 when it is not valid.
  TColumnIndex GetColumnBounds(TColumnIndex Column, int32_t& Left, int32_t& Right) const;
  // Walks in display order over visible columns; -2 when there is none.
  TColumnIndex GetFirstVisibleColumn() const;
  TColumnIndex GetLastVisibleColumn() const;
  TColumnIndex GetNextVisibleColumn(TColumnIndex Column) const;
  TColumnIndex GetPreviousVisibleColumn(TColumnIndex Column) const;
  int32_t GetVisibleColumnCount() const;
  int32_t TotalWidth() const;
  const std::vector<TColumnIndex>& PositionArray() const { return FPositionToIndex; }
  // The column a press in the tree body hit; a release or double click in the same
  // column is a click on it (OnColumnClick, OnColumnDblClick).
  TColumnIndex GetClickIndex() const { return FClickIndex; }
  void SetClickIndex(TColumnIndex Value) { FClickIndex = Value; }
  // The column under P (header coordinates: the band's top is 0); Relative walks from the
  // tree's horizontal scroll offset. -2 when none.
  TColumnIndex ColumnAtPoint(const TPoint& P, bool Relative = true) const;
  // The tracked indexes of the band's mouse handling; P in client coordinates (the band
  // lies above 0). RetrackIndex moves TrackedIndex to the column under P and repaints
  // both cells; true when it changed.
  bool RetrackIndex(const TPoint& P, TColumnIndex& TrackedIndex);
  bool HoverColumnAt(const TPoint& P) { return RetrackIndex(P, FHoverIndex); }
  TColumnIndex PressColumnAt(const TPoint& P);
  void ClickColumnAt(const TPoint& P, TMouseButton Button, bool Force, bool DoubleClick);
  TColumnIndex GetHoverIndex() const { return FHoverIndex; }
  TColumnIndex GetDownIndex() const { return FDownIndex; }
  TColumnIndex GetTrackIndex() const { return FTrackIndex; }
  TColumnIndex GetDropTarget() const { return FDropTarget; }
  TColumnIndex GetDragIndex() const { return FDragIndex; }
  bool GetDropBefore() const { return FDropBefore; }
  // Sizes the header's auto-size column to what the others leave; with CurrentIndex >= 0
  // (a column being resized) never a column left of it.
  void FitAutoSizeColumn(TColumnIndex CurrentIndex, bool Force);
  // Resizes in 32 steps, scrolling what lies right of the column, then sets the width.
  void ResizeAnimated(TColumnIndex Column, int32_t NewWidth);
  // A column moved from OldIndex to NewIndex in the collection (-1: removed).
  void RemapPositions(TColumnIndex OldIndex, TColumnIndex NewIndex);
  // Paints the part R of the band (window coordinates of the band) into DC with the
  // column area shifted by HorizontalOffset.
  virtual void DrawHeader(HDC DC, const TRect& R, int32_t HorizontalOffset);
  void DrawCaption(HDC DC, const std::u16string& Caption, TRect Bounds, bool Enabled, bool Hot, UINT DrawFormat);
  void DrawXPCell(HDC DC, const TRect& Bounds, bool Hot, bool Pressed, bool ShowDivider);
  // Fills the position array from the columns' Position values (after loading) and lays
  // the columns out.
  void RebuildPositions();
  void LayOutColumns();
  void MoveToPosition(TColumnIndex Column, TColumnPosition P);
  bool SameAs(const TVxTreeColumns* Other) const;

 protected:
  friend class TVxTreeColumn;
  friend class TVxHeader;
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
  void SizePositionArray();
  TVxHeader* FHeader;
  void InvalidateColumn(TColumnIndex Column);
  std::vector<TColumnIndex> FPositionToIndex;
  TColumnIndex FClickIndex = NoColumn;
  TColumnIndex FHoverIndex = NoColumn;
  TColumnIndex FDownIndex = NoColumn;
  TColumnIndex FTrackIndex = NoColumn;
  TColumnIndex FDropTarget = NoColumn;
  TColumnIndex FDragIndex = NoColumn;
  bool FDropBefore = false;
  bool FClearing = false;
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
  void SetStyle(TVxHeaderStyle Value);
  TColor GetBackground() const { return FBackground; }
  void SetBackground(TColor Value);
  void SetAutoSizeIndex(TColumnIndex Value);
  void SetImages(TCustomImageList* Value);
  void SetFont(TFont* Value);
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  void SetPopupMenu(TComponent* Value) { FPopupMenu = Value; }
  // The band is repainted whenever its font changes.
  void HeaderFontChanged(TObject* Sender);
  // Spreads a change of the band's width over the coAutoSpring columns (hoAutoSpring).
  void DistributeSpring();
  static TShiftState CurrentShiftState();
  // The header stream (columns, positions and the header's settings). Reading checks
  // every count and length against what the stream still holds and applies nothing
  // unless the whole header was read; a malformed stream raises EVxTreeError
  // (corrupt stream) and leaves the header as it was.
  void WriteToStream(TStream* Stream);
  void ReadFromStream(TStream* Stream);
  TFont* GetFont() const { return FFont.get(); }
  TCustomImageList* GetImages() const { return FImages; }
  TComponent* GetPopupMenu() const { return FPopupMenu; }

  // The header shows columns (hoVisible is not needed for that: a hidden band may
  // still lay out columns).
  bool UseColumns() const;
  // A drag, resize or pressed column of the header is in progress.
  bool HasPendingOperation() const { return FMouseState != hsNone; }
  // A column's edge is being dragged.
  bool IsTrackingColumnWidth() const { return FMouseState == hsTracking; }
  bool IsDraggingColumn() const { return FMouseState == hsDragging; }
  // The picture of the dragged caption: the tree's drag image, made translucent and
  // darkened for the header; it shows only while a caption is dragged.
  TVxDragImage* GetDragImage() const { return FDragImage.get(); }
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
  void PaintHeader(HDC DC, const TRect& R, int32_t HOffset) { FColumns->DrawHeader(DC, R, HOffset); }
  // The cursor shown over a column's resize zone (screen cursor 100), drawn by the program.
  static HCURSOR HeaderSplitCursor();
  static constexpr int32_t crHeaderSplit = 100;

 protected:
  friend class TVxTreeColumns;
  TBaseVxTree* FOwner;
  std::unique_ptr<TVxTreeColumns> FColumns;
  std::unique_ptr<TFont> FFont;
  TCustomImageList* FImages = nullptr;
  TComponent* FPopupMenu = nullptr;
  TColumnIndex FMainColumn = NoColumn;
  TColumnIndex FSortColumn = NoColumn;
  TColumnIndex FAutoSizeIndex = 0;
  TSortDirection FSortDirection = sdAscending;
  int32_t FHeight = 17;
  TVxHeaderOptions FOptions{hoColumnResize, hoDrag};
  TColor FBackground = clBtnFace;
  TVxHeaderStyle FStyle = hsThickButtons;
  TRect FHeaderRect{0, 0, 0, 0};
  bool FParentFont = false;
  int32_t FSpringWidth = 0;
  // Mouse handling of the band: a column edge or a caption being dragged.
  bool HitResizeZone(const TPoint& ClientPoint);
  bool InBand(const TPoint& ClientPoint) const;
  void HeaderMouseMove(TMessage& Message);
  void BeginColumnDrag(const TPoint& ScreenPoint);
  void TrackColumnDrag(const TPoint& ScreenPoint);
  void DropColumn(const TPoint& ScreenPoint);
  void EndColumnDrag();
  void ResetTracking();
  enum { hsNone, hsDragPending, hsDragging, hsTrackPending, hsTracking } FMouseState = hsNone;
  std::unique_ptr<TVxDragImage> FDragImage;
  TPoint FDragStart{0, 0};
  TPoint FTrackStart{0, 0};
  int32_t FTrackLeft = 0;
};
