// The item painter interface: every pixel of the bar windows, views and docks is drawn,
// and every style-dependent size measured, through one painter class. A painter keeps no
// state; each class is represented by one shared instance (TkdBarItemControlPainterClass)
// whose virtual functions are the class-level operations, overridden in place by the
// descendants.
//
// What a painter reads of a bar window and of an item view comes in two plain
// descriptions, TkdBarPaintWindow and TkdBarPaintView, which the windows and views fill
// before they call the painter (and which tests fill by hand on memory DCs). The window
// description is also the painter's way back to the window for the fills only the window
// can do (its background bitmap, its dock's background).
//
// Every pen, brush, font, region and memory DC an operation makes is released before it
// returns; brushes it returns belong to the system, the manager, the window or the
// Office11 scheme.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Object.h"
#include "platform/win32_gdi.h"

struct TkdGlyphDrawParams;  // bars/kdBarDraw.h

// ---- What a painter reads -------------------------------------------------------------

// A bar or menu window as its painter sees it.
// A row of a dock as the painter sees it: its band across the dock (in the dock's client
// coordinates) and whether any toolbar in it has a border.
struct TkdBarPaintDockRow {
  RECT Band{};
  bool Bordered = false;
};

class TkdBarPaintWindow {
 public:
  TkdBarPaintWindow() = default;
  virtual ~TkdBarPaintWindow() = default;

  // The window's canvas and its font (TFont Height: negative for the character height).
  HDC DC = nullptr;
  HFONT Font = nullptr;
  int32_t FontHeight = -11;
  int32_t FontSize = 8;
  std::string_view FontName;

  // From the manager.
  TkdBarManager* Manager = nullptr;
  int32_t GlyphSize = 16;
  int32_t ButtonWidth = 23;
  int32_t ButtonHeight = 22;
  bool LargeIcons = false;
  bool StretchGlyphs = true;
  bool MakeDisabledImagesFaded = false;
  bool UseSystemFont = true;
  bool FlatCloseButton = false;
  // The manager's active-caption flag (its form is active).
  bool ManagerActive = true;
  HBRUSH FlatFaceBrush = nullptr;
  HBRUSH FlatBorderBrush = nullptr;
  HBRUSH FlatCheckedBrush = nullptr;
  HBRUSH FlatCheckedHotBrush = nullptr;
  HBRUSH FlatSelectedBrush = nullptr;
  // The toolbar theme's face (a solid brush of its fill colour) while bar themes are usable.
  HBRUSH ThemeFaceBrush = nullptr;
  TBitmap* ManagerBarBitmap = nullptr;

  // The window's own brushes (from the painter's BarFaceBrush .. BarSelectedBrush).
  HBRUSH BkBrush = nullptr;
  HBRUSH HotBrush = nullptr;
  HBRUSH CheckedBrush = nullptr;
  HBRUSH CheckedHotBrush = nullptr;
  HBRUSH SelectedBrush = nullptr;
  TBitmap* BackgroundBitmap = nullptr;

  // The font of edit items' values.
  HFONT EditFont = nullptr;

  // The window's measures and state.
  RECT ClientRect{};
  int32_t ItemTextHeight = 0;
  // The bar's arrow size: of sub-menu and split-button arrows.
  int32_t ItemTextMargin = 0;
  int32_t ComboButtonWidth = 0;
  TkdBarDockingStyle DockingStyle = dsTop;
  bool IsMenuWindow = false;
  bool IsMainMenu = false;
  // A borderless bar docked at the bottom over its whole row (drawn like a status bar).
  bool IsStatusBarLike = false;
  // The bar has a single border (borderless bars show their dock through).
  bool HasBorder = true;
  // The quick-customization popup of a toolbar mark.
  bool IsQuickCustomizingWindow = false;
  // The window draws the faces of its buttons (never while transparent).
  bool DrawsButtonBackgrounds = true;
  // The toolbar mark: state 0 normal, 1 hot, 2 pressed; the window rectangle of the mark;
  // whether items did not fit.
  int32_t MarkState = 0;
  RECT MarkWindowRect{};
  bool HasHiddenItems = false;
  // The bar's answers (TkdBar::CanMove, TkdBar::ShowsCloseButton) and the bar window's
  // (a flat close button allowed, an MDI command unavailable by kind 0..2).
  bool CanMove = true;
  bool ShowsCloseButton = false;
  bool ShowsQuickCustomizeMark = false;
  bool AllowsFlatCloseButton = true;
  bool MDICommandUnavailable[3] = {false, false, false};
  int32_t CloseButtonState = 0;
  // A floating bar's caption text and the mark area at its caption's left.
  std::string_view Caption;
  RECT FloatMarkArea{};
  // The window's handle (to invalidate its mark) and the segment of its border that
  // touches the item it was opened from (empty when none).
  HWND Handle = nullptr;
  RECT JointEdgeRect{};

  // Menu windows: the side band's width (the owner's BarSize), the detach bar, the
  // expand button of a personalized menu, the item count.
  int32_t BandWidth = 0;
  bool HasDetachBar = false;
  int32_t DetachMarkHeight = 0;
  RECT DetachBarRect{};
  bool HasExpandButton = false;
  int32_t ExpandButtonHeight = 0;
  int32_t ItemCount = 0;

  // Takes the manager's values above (none of them when Manager is nullptr).
  void AssignManager(TkdBarManager* AManager);
  // Takes the window brushes from a painter (BarFaceBrush .. BarSelectedBrush).
  void AssignPainterBrushes(TkdBarItemControlPainterClass Painter);
  bool IsVertical() const { return DockingStyle == dsLeft || DockingStyle == dsRight; }
  bool IsHorizontalDocked() const { return DockingStyle == dsTop || DockingStyle == dsBottom; }

  // The window's background over R with Brush: its background bitmap where it has one,
  // else the brush. NonRecent asks a menu for its non-recent variant.
  virtual void FillBackground(HDC ADC, const RECT& R, HBRUSH Brush, bool NonRecent) const;
  // The background of the dock under a docked bar, over R given in the bar's coordinates.
  virtual void FillDockBackground(HDC ADC, const RECT& R, HBRUSH Brush) const;
  // Set by a docked bar window: has its dock paint its own background under R (in the
  // coordinates of the DC the window was described with). Without it the brush fills R.
  std::function<void(HDC, const RECT&)> DockBackground;
  // A floating bar repaints its caption in its window DC at once.
  virtual void RepaintCaption() const {}
};

// What an edit item draws inside its frame (its value), in the colours set on the DC.
class TkdBarPaintValue {
 public:
  virtual ~TkdBarPaintValue() = default;
  virtual void DrawValue(HDC DC, const RECT& R) const = 0;
};

// What a menu window knows of its scrolled state when its background is drawn.
struct TkdBarMenuBackground {
  // Scrolled away from its first item: the first shown item's rectangle.
  bool Scrolled = false;
  RECT FirstItemRect{};
  // The rectangle below the last item drawn, and whether the menu scrolls further down.
  RECT BelowLastRect{};
  bool CanScrollDown = false;
  // The last item drawn starts a band; whether it is non-recent.
  bool LastStartsBand = false;
  bool LastNonRecent = false;
  // The expand button of a personalized menu, and whether the mouse is over it.
  RECT ExpandButtonRect{};
  bool ExpandButtonHot = false;
};

// An item view as its painter sees it.
struct TkdBarPaintView {
  const TkdBarPaintWindow* Window = nullptr;
  TkdBarViewLayout Layout = vlToolbar;
  bool Enabled = true;
  bool Hot = false;
  bool Pressed = false;
  bool Down = false;
  bool DroppedDown = false;
  bool NonRecent = false;
  bool BandStart = false;
  TkdBarButtonStyle ButtonStyle = bsDefault;
  TkdBarPaintStyle PaintStyle = psStandard;
  // The glyph: the bitmap when not empty, else image ImageIndex of Images.
  TBitmap* Glyph = nullptr;
  TCustomImageList* Images = nullptr;
  int32_t ImageIndex = -1;
  std::string_view Caption;
  // Whether the caption shows (sub-items on toolbars by paint style).
  bool ShowsCaption = true;
  // The view begins a group (a separator is drawn before it).
  bool HasSeparator = false;
  // An edit item's value drawer (none for other views).
  const TkdBarPaintValue* Value = nullptr;
  // What the painter stores on the view: a combo's drop button, a menu separator.
  mutable RECT ComboButtonRect{};
  mutable RECT SeparatorRect{};
  // A sub-item (a sub-menu on a bar), as opposed to a button.
  bool IsSubItem = false;
  // Where the popup opened from this view touches it: the one-pixel segment just outside
  // the popup's border, already in the coordinates of the DC (empty without an open popup).
  RECT PopupJointEdge{};
  // The open popup lies before the view's middle (above it, or left of it).
  bool PopupBefore = false;
  // The glyph is drawn in shades of grey (a large button the mouse is not over).
  bool GrayScale = false;

  bool HasImage() const;
  // The glyph's own size (0 x 0 without one).
  SIZE GlyphSizeOf() const;
};

// The state flags a button is drawn with.
struct TkdBarButtonState {
  bool Pressed = false;
  bool Down = false;
  bool Hot = false;
  bool DroppedDown = false;
  // A view without glyph that shows its caption only (psCaption).
  bool Glyphless = false;
};

// ---- The painter classes ---------------------------------------------------------------

class TkdBarItemControlPainter : public TObject {
  KLV_CLASS(TkdBarItemControlPainter, TObject)
 public:
  TkdBarItemControlPainter() = default;
  TkdBarItemControlPainter(const TkdBarItemControlPainter&) = delete;
  TkdBarItemControlPainter& operator=(const TkdBarItemControlPainter&) = delete;

  // The shared instance of this class.
  static TkdBarItemControlPainterClass Instance();

  // --- Buttons and glyphs
  virtual void DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R,
                                bool RoomForBorder, HBRUSH FaceBrush) const {}
  virtual void DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t Scale, int32_t Left, int32_t Top) const {}
  virtual void DrawGlyphlessFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, bool RoomForBorder,
                                 HBRUSH FaceBrush, const RECT& R) const;
  virtual void DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R,
                             const RECT& GlyphRect, HBRUSH FaceBrush) const;
  virtual void DrawDropDownArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, TColor Colour) const;
  virtual void DrawItemArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat,
                             int32_t Size) const;
  virtual void GetEditColors(const TkdBarPaintView& V, COLORREF& TextColour, COLORREF& BkColour) const;
  virtual TColor DisabledGlyphFadeColor(const TkdBarPaintWindow& W) const;
  // The colour an image-list glyph is drawn over: the manager's, so that the list's white
  // pixels stay white rather than turning transparent.
  static TColor ImageListBkColorOf(const TkdBarPaintView& V);
  // The glyph drawer's parameters for an item's face, as every painter starts from them:
  // the view's glyph or image, its state, the disabled-glyph tint and the image-list
  // background. The painter adds its look (flat, shadow on hot, a face kept transparent).
  TkdGlyphDrawParams GlyphFaceParams(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R,
                                     const RECT& GlyphRect, HBRUSH FaceBrush) const;
  virtual void GetCaptionColors(bool Enabled, bool Flat, bool Highlighted, COLORREF& Text, COLORREF& Shadow) const;
  virtual bool SelectionOnlyFillsFace() const { return false; }
  virtual bool KeepsMenuBrushForNonRecent() const { return false; }
  virtual bool SkipsPressedShift(const TkdBarPaintView& V) const { return false; }
  virtual bool IsLowBar(const TkdBarPaintWindow& W, const RECT& R) const { return R.bottom - R.top < 17; }

  // --- Floating caption and the toolbar mark
  virtual COLORREF FloatCaptionColor(const TkdBarPaintWindow& W, bool Active) const;
  virtual COLORREF FloatCaptionTextColor(const TkdBarPaintWindow& W) const;
  virtual COLORREF FloatCaptionGlyphColor(const TkdBarPaintWindow& W, int32_t ButtonState) const;
  virtual void DrawSizeGrip(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const;
  virtual void DrawQuickCustomizeArrow(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const;
  virtual void DrawMarkChevron(const TkdBarPaintWindow& W, HDC DC, int32_t Position, const RECT& R) const {}
  virtual void DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const {}
  virtual void DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const;
  virtual int32_t GetCaptionTextLeft(const TkdBarPaintWindow& W, const RECT& R) const;
  virtual int MarkArrowColorIndex(const TkdBarPaintWindow& W) const { return COLOR_BTNTEXT; }
  virtual void DrawDownTriangle(HDC DC, int ColourIndex, int32_t Width, int32_t Top, int32_t Left) const;
  virtual void AdjustListTextRect(RECT& R) const {}
  virtual void DrawPushButtonCaption(HDC DC, const RECT& R, bool Opaque, std::string_view Text, int32_t Shift) const;

  // --- Faces, text and views
  virtual void DrawBackground(const TkdBarPaintView& V, HDC DC, bool UseBrush, HBRUSH Brush, const RECT& R) const;
  virtual void FrameBackground(const TkdBarPaintView& V, HDC DC, bool UseBrush, HBRUSH Brush, const RECT& R) const;
  virtual void DrawDisabledDot(const TkdBarPaintView& V, HDC DC, const RECT& R) const;
  // Places the glyph and draws the button on the window's canvas. FaceRect, when given,
  // is the face instead of R (a split button's face without its arrow part).
  virtual void DrawButtonWithGlyph(const TkdBarPaintView& V, const RECT& R, const TkdBarButtonState& S, bool KeepArea,
                                   bool NoGlyph, const RECT* FaceRect = nullptr) const;
  virtual void DrawButton(const TkdBarPaintView& V, const RECT& R, const TkdBarButtonState& S, bool HasGlyph,
                          const RECT& GlyphRect) const;
  virtual void DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph, bool Hot,
                              const RECT& R) const {}
  // Alignment: 0 left, 1 centre, 2 right.
  virtual void DrawItemText(const TkdBarPaintView& V, HDC DC, bool Flat, bool Clip, bool Rotated, bool Highlighted,
                            bool Enabled, int32_t Alignment, const RECT& R, std::string_view Text) const;
  virtual void DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const {}
  // 0 none, 1 lowered, 2 raised, 3 etched, 4 bump.
  virtual void DrawStaticBorder(const TkdBarPaintView& V, HDC DC, int32_t BorderStyle, int32_t BorderWidth,
                                RECT& R) const;
  virtual void DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot, bool Enabled,
                                   RECT& R) const {}
  virtual void GetDropButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex, HBRUSH& FaceBrush) const;
  virtual HBRUSH ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const;
  virtual int32_t PressedGlyphShift(const TkdBarPaintWindow& W) const { return 0; }
  virtual int32_t DownGlyphShift(const TkdBarPaintWindow& W, bool Pressed) const { return 0; }
  virtual bool HighlightsHotText() const { return false; }
  virtual bool HighlightsDownText() const { return true; }
  virtual int32_t ButtonBorderSize() const { return 0; }
  virtual int32_t MenuGlyphColumnWidth(const TkdBarPaintView& V) const;

  // --- Metrics the manager caches when its style changes, and other sizes
  virtual int32_t GripOffset() const { return 0; }
  virtual int32_t FloatFrameWidth() const;
  virtual int32_t FloatFrameHeight() const;
  virtual int32_t GripAreaOfGriplessBar(const TkdBar* Bar) const { return 0; }
  virtual int32_t GripAreaSize() const { return 0; }
  virtual int32_t GripWidth() const { return 3; }
  // ButtonArrowWidth (doubled with large icons), made odd.
  virtual int32_t ButtonArrowSize(const TkdBarManager* Manager) const;
  virtual int32_t LargeButtonArrowSize(const TkdBarManager* Manager) const;
  virtual int32_t SeparatorIndent() const { return 0; }

  // --- Bar backgrounds and brushes
  // Side is the dock's docking style (its alignment).
  virtual void DrawDockBackground(HDC DC, HBRUSH Brush, const RECT& R, const RECT& OriginRect,
                                  TkdBarDockingStyle Side = dsTop) const;
  // Lines the dock's rows over its background (R: the part being painted); none in the base.
  virtual void DrawDockRowLines(HDC DC, const RECT& R, TkdBarDockingStyle Side,
                                const std::vector<TkdBarPaintDockRow>& Rows) const {}
  virtual bool TexturedBackground() const { return false; }
  virtual bool FlatBarWindows() const { return false; }
  // The brush of a bar window's face (owned by the system, the manager or the scheme).
  virtual HBRUSH ManagerBarBrush(const TkdBarManager* Manager) const;
  virtual void DrawDockedBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                       const RECT& OriginRect) const;
  virtual void DrawFloatingBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                         const RECT& OriginRect) const;
  virtual bool HasBarShadow(const TkdBarPaintWindow& W) const { return false; }
  virtual HBRUSH BarFaceBrush(const TkdBarPaintWindow& W) const;
  virtual HBRUSH DockedBarFaceBrush(const TkdBarPaintWindow& W) const { return BarFaceBrush(W); }
  virtual HBRUSH BarCheckedBrush(const TkdBarPaintWindow& W) const;
  virtual HBRUSH BarCheckedHotBrush(const TkdBarPaintWindow& W) const;
  virtual HBRUSH BarSelectedBrush(const TkdBarPaintWindow& W) const;
  virtual int32_t ComboButtonWidthFromText(const TkdBarPaintWindow& W, HDC DC, int32_t TextWidth) const {
    return TextWidth * 2 - 1;
  }
  virtual int32_t ItemHeightPadding() const { return 6; }
  virtual int32_t ItemHeightFromText(const TkdBarPaintWindow& W, HDC DC, int32_t TextHeight) const {
    return TextHeight + ItemHeightPadding();
  }
  virtual bool HotTracksCaptionButtons() const { return false; }
  virtual bool ShowsQuickCustomizeMark() const { return false; }
  virtual int32_t SeparatorMargin(const TkdBarPaintWindow& W, bool Rotated) const {
    return (SeparatorSize(W, Rotated) - 2) / 2;
  }
  virtual int32_t SeparatorSize(const TkdBarPaintWindow& W, bool Rotated) const { return 6; }
  virtual RECT DockedBarBorderWidths(const TkdBarPaintWindow& W) const;
  virtual int32_t DockedBarBorderWidth() const { return 1; }
  // The border of a bar with a single border on a side (dsNone: floating).
  virtual RECT FloatBarBorderWidths(const TkdBar* Bar, TkdBarDockingStyle Side) const { return RECT{2, 2, 2, 2}; }
  virtual int32_t FloatCaptionHeight() const { return SmallCaptionHeight() + 1; }
  virtual void FillFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const;
  virtual int32_t SmallCaptionHeight() const;
  virtual bool FillsFloatCaption() const { return false; }
  virtual SIZE CaptionButtonSize() const;
  virtual void DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                                    const RECT& R) const;
  virtual void DrawCaptionButtonFace(const TkdBarPaintWindow& W, HDC DC, int32_t State, RECT& R) const;
  virtual void DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {}
  // R comes back as the area inside the border (and grip).
  virtual void DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const {}
  virtual void DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                                 const RECT& CaptionRect) const {}
  virtual void DrawFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, bool Active, const RECT& R) const;
  virtual void DrawQuickCustomizeMark(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const {
    DrawQuickCustomizeArrow(W, DC, R);
  }
  virtual void DrawToolbarMark(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, int32_t State, const RECT& R) const;
  // Kind 0 minimize, 1 restore, 2 close.
  virtual void DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC, bool Hot,
                             bool Pressed) const {}
  virtual void DrawSizeGripArea(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const;
  virtual void DrawBarNonClientBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const;
  virtual int32_t FloatFrameInsetX() const { return 0; }
  virtual RECT MarkHitRect(const TkdBarPaintWindow& W) const { return MarkRect(W); }
  virtual RECT MarkRect(const TkdBarPaintWindow& W) const { return RECT{}; }
  virtual int32_t FloatFrameInsetTop() const { return 0; }
  virtual int32_t FloatFrameInsetBottom() const { return 0; }
  virtual bool FrameSizesFromBorder() const { return false; }
  virtual bool UsesSystemFloatFrame() const { return false; }
  virtual void DrawBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                 const RECT& OriginRect) const;
  virtual SIZE SizeGripSize(const TkdBarManager* Manager) const;
  virtual int32_t BorderlessBarTopInset(const TkdBarManager* Manager) const { return 2; }
  virtual HBRUSH QuickCustomizeBrush(const TkdBarPaintWindow& W) const { return DockedBarFaceBrush(W); }
  virtual bool QuickPopupAlignsLeft() const { return false; }
  // A toolbar button is the glyph size plus these.
  virtual int32_t ButtonHeightPadding() const { return 6; }
  virtual int32_t ButtonWidthPadding() const { return 7; }
  virtual void AdjustMenuTextIndent(int32_t& Indent) const {}
  virtual void AdjustMenuItemWidth(const TkdBarPaintView& V, int32_t& Width) const {}
  // The drop-down part of a split button.
  virtual void DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R, HBRUSH FaceBrush,
                                   int ArrowColourIndex, bool Hot, bool Pressed, bool DroppedDown, bool MenuOpen,
                                   bool ArrowEnabled) const {}
  virtual bool RepaintsAfterDropDown() const { return false; }
  virtual void ShiftPressedContent(const TkdBarPaintView& V, bool Pressed, RECT& R) const {}
  virtual void ShiftPressedGlyph(const TkdBarPaintView& V, bool Pressed, RECT& R) const {}
  virtual int32_t ComboButtonGap() const { return 1; }
  virtual void DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Hot) const {}
  virtual void GetComboButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex, HBRUSH& FaceBrush) const {
    GetDropButtonColors(V, ArrowColourIndex, FaceBrush);
  }
  virtual int32_t DropDownListBorderWidth() const { return 0; }
  virtual void DrawDropDownListBorder(HDC DC, RECT& R) const {}
  virtual int32_t SubItemTextOffset(const TkdBarPaintView& V) const;
  virtual int32_t SubItemHeight(const TkdBarPaintView& V) const;
  virtual int32_t SubItemWidth(const TkdBarPaintView& V) const;
  virtual void DrawSubItem(const TkdBarPaintView& V, HDC DC, bool Hot, bool Pressed, bool DroppedDown,
                           const RECT& R) const;
  virtual void FillBarNonClientArea(const TkdBarPaintWindow& W, HDC DC) const;
  virtual void InvalidateMark(const TkdBarPaintWindow& W) const;
  // The row becomes the check square at its left end; returns its right edge.
  virtual int32_t QuickCustomizeCheckRect(RECT& Row) const;
  virtual void DrawQuickCustomizeCheck(const TkdBarPaintView& V, HDC DC, const RECT& R, const RECT& Row) const {}

  // --- Menus
  virtual void DrawMenuScrollArrow(const TkdBarPaintWindow& M, HDC DC, bool Up, const RECT& R) const;
  virtual void DrawExpandChevrons(const TkdBarPaintWindow& M, HDC DC, bool Hot, const RECT& R) const;
  virtual void CalcMenuItemMetrics(const TkdBarPaintWindow& M, int32_t& ItemHeight, int32_t& ArrowPartWidth,
                                   int32_t& ExpandButtonHeight, int32_t& MenuGlyphSize) const;
  // The expand button's height for the menu font's height of "0": an even chevron count.
  int32_t ExpandButtonHeightForText(int32_t TextHeight) const;
  // Measuring asks for the top limit: 0 and an unlimited bottom.
  virtual void MenuClientRect(const TkdBarPaintWindow& M, bool Measuring, int32_t& TopLimit, int32_t& BottomLimit,
                              RECT& Margins) const;
  // Size comes in as the items' size and goes out as the window's.
  virtual void AdjustMenuSize(const TkdBarPaintWindow& M, SIZE& Size, const RECT& ItemsRect) const;
  virtual int32_t DetachBarHeight(const TkdBarPaintWindow& M) const { return M.DetachMarkHeight + 3; }
  virtual void DrawMenuBackground(const TkdBarPaintWindow& M, HDC DC, const TkdBarMenuBackground& State) const;
  virtual void DrawMenuBackgroundPart(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, const RECT& R) const;
  virtual void DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const;
  virtual void DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, RECT& R) const;
  virtual void FillMenuDetachBar(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const;
  virtual void DrawMenuSeparator(const TkdBarPaintWindow& M, const TkdBarPaintView& V, bool NoSideBand, const RECT& R,
                                 HDC DC) const;
  virtual void DrawMenuBand(const TkdBarPaintWindow& M, const TkdBarPaintView& V, bool NoSideBand, int32_t ItemIndex,
                            const RECT& R, HDC DC) const {}
  virtual void SelectMenuItemBrush(const TkdBarPaintWindow& M, HBRUSH& Brush) const {}
  virtual void DrawEditListItem(HDC DC, HBRUSH Brush, const RECT& R, std::string_view Text) const;
  virtual void DrawComboListItem(HDC DC, HBRUSH Brush, const RECT& R, std::string_view Text) const;
  // Edit items: the two frame rings, the caption box (R comes back past it).
  virtual void DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const;
  virtual void DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const;
  virtual void DrawEditInterior(const TkdBarPaintView& V, HDC DC, bool Hot, const RECT& R) const;
  virtual void SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const {}
  virtual void OnEditActivated(const TkdBarPaintView& V, HWND Edit) const;
  virtual void DrawEllipsisButton(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot, RECT& Content,
                                  const RECT& R) const;
  // Drop-down windows: the frame and grip band; Corner is where the window hangs on its
  // edit box (set only for a sizable window of an item shown on a bar).
  virtual void DropDownNCCalcSize(RECT& R, bool Sizable, bool HasView, const RECT& EditRect, const RECT& DropDownRect,
                                  int32_t& Corner) const;
  virtual void DropDownNCPaint(HWND Wnd, bool Sizable, int32_t Corner, RECT& CloseButtonRect, RECT& GripRect,
                               bool Pressed, bool Hot) const;
  virtual int32_t DropDownGripHeight() const;
  virtual void DrawInPlaceSubItem(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Expanded, bool Hot) const;
  virtual int32_t MenuBottomMargin() const { return 2; }
  virtual int32_t MenuSeparatorHeight() const { return 10; }
  virtual int32_t SubMenuTopOffset() const { return 3; }
  virtual bool BandBoundaryTakesLine() const { return false; }
  virtual int32_t ChevronCountForHeight(int32_t Height) const { return (Height - 6) / 2; }
  virtual int32_t MenuTextGap() const { return 1; }
  virtual void InsetMenuDetachBar(RECT& R) const { InflateRect(&R, -3, -3); }
  virtual HBRUSH ExpandButtonBrush() const { return GetSysColorBrush(COLOR_BTNFACE); }
  virtual int32_t EditCaptionWidth(int32_t TextWidth) const { return TextWidth + 6; }
  virtual uint32_t EditWindowStyle() const { return 128; }
  virtual bool HotDateButtonAsPressed() const { return false; }
  virtual void DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const;
  virtual TColor DateNavigatorColor() const { return clBtnFace; }
  // Part 1 up (from the top to top + Offset), part 0 down.
  virtual void DrawSpinButton(const TkdBarPaintView& V, HDC DC, bool Pressed, int32_t PressedPart, int32_t Part,
                              bool Hot, int32_t Offset, int32_t ArrowSize, int32_t ArrowWidth, const RECT& R) const;
  virtual void DrawProgressFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const;
  virtual COLORREF ProgressBarColor() const { return GetSysColor(COLOR_HIGHLIGHT); }
  virtual int32_t ProgressBarHeight() const { return 12; }
  // Direction 2 fills from the top; others from the left.
  virtual void DrawProgressBar(const TkdBarPaintView& V, HDC DC, int32_t Maximum, int32_t Minimum, int32_t Position,
                               bool Solid, int32_t Direction, COLORREF Colour, const RECT& R) const;
  virtual int32_t ProgressFrameWidth() const { return 0; }
  virtual int32_t ContainerBorderWidth() const { return 0; }
  virtual HBRUSH ShadowBrush() const { return GetSysColorBrush(COLOR_BTNSHADOW); }
};

#include "bars/kdBarPainters.h"  // the descendants

// The painter class that draws an effective style (never bmsUseLookAndFeel): bmsXP is
// drawn by the Enhanced painter without usable bar visual styles.
TkdBarItemControlPainterClass PainterOfStyle(TkdBarManagerStyle Style, bool BarVisualStylesUsable = false);

// ---- Painting live windows and views through their manager's painter -----------------------

// The painter a window draws with: its manager's class, the Standard painter without one.
TkdBarItemControlPainterClass PainterOfWindow(const TCustomkdBarControl* Window);
// Fills W from a bar window drawing into DC: the manager's values, the toolbar's side,
// bar and mark, the window's measures and the painter's brushes.
void FillPaintWindow(TkdBarPaintWindow& W, TCustomkdBarControl* Window, HDC DC);
// Paints a button view in its window: the frame of a lowered button, the menu row or the
// toolbar face with glyph and caption, and the drop-down part of a split button, all
// through the painter (paint type 0 toolbar, 1 menu, 2 turned toolbar).
void PaintButtonView(TkdBarButtonControl* View, HDC DC, const RECT& R, int32_t PaintType);
