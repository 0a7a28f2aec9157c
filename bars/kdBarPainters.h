// The painter family below the base painter: Standard and Enhanced (classic edges),
// Flat (one-pixel highlight frames on tinted faces), Office11 (gradients from the
// Office-2003 colour scheme) and XP (drawn with the visual styles' parts). Each class is
// stateless; one shared instance per class stands for it (TkdBarItemControlPainterClass).
#pragma once

#include "bars/kdBarPainter.h"

// The classic three-dimensional bars of bmsStandard.
class TkdBarItemControlStandardPainter : public TkdBarItemControlPainter {
  // The second macro argument repeats the direct base from the class head. If the base changes,
  // change both, or the two will disagree about the parent.
  KLV_CLASS(TkdBarItemControlStandardPainter, TkdBarItemControlPainter)
 public:
  // Returns the class handle that stands for this painter. Enhanced redeclares this static with
  // the same name, so a call must be qualified with the class that is wanted: static functions are
  // not dispatched virtually.
  static TkdBarItemControlPainterClass Instance();

  // FaceBrush is passed in, not chosen here. ButtonBackgroundBrush takes the same view and state
  // and is the override that yields a brush for them. RoomForBorder is a separate input, so R
  // alone does not tell whether the edge has space.
  void DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, bool RoomForBorder,
                        HBRUSH FaceBrush) const override;
  void DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t Scale, int32_t Left, int32_t Top) const override;
  bool SelectionOnlyFillsFace() const override { return true; }
  // Ignores both the window and the rectangle, so even a very small R is not reported as low.
  // Enhanced inherits this answer, which matters because the shared Enhanced chevron routine asks
  // its painter for it. Flat and XP do not override the method and keep the base painter's answer.
  bool IsLowBar(const TkdBarPaintWindow& W, const RECT& R) const override { return false; }
  void DrawMarkChevron(const TkdBarPaintWindow& W, HDC DC, int32_t Position, const RECT& R) const override;
  void DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawDisabledDot(const TkdBarPaintView& V, HDC DC, const RECT& R) const override;
  void DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph, bool Hot,
                      const RECT& R) const override;
  // R is taken by non-const reference, so the painter can hand back a changed rectangle. A caller
  // that still needs the outer bounds must copy them before the call.
  void DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const override;
  void DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot, bool Enabled,
                           RECT& R) const override;
  HBRUSH ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const override;
  // One pixel for a pressed glyph. This is a separate query from DownGlyphShift below, so a change
  // to one does not move the other state.
  int32_t PressedGlyphShift(const TkdBarPaintWindow& W) const override { return 1; }
  // Pressed is ignored here, so a down button answers 1 whether or not it is being pressed. XP
  // differs and answers 0 while pressed.
  int32_t DownGlyphShift(const TkdBarPaintWindow& W, bool Pressed) const override { return 1; }
  int32_t ButtonBorderSize() const override { return 1; }
  int32_t GripOffset() const override { return 2; }
  // Leaves the offset, two finger widths and one spare pixel: with a GripWidth of 3 that is 2 + 2
  // * 3 + 1 = 9. Both calls are virtual, so an override of GripOffset or GripWidth changes this
  // sum as well.
  int32_t GripAreaSize() const override { return GripOffset() + 2 * GripWidth() + 1; }
  int32_t SeparatorIndent() const override { return 2; }
  void DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  // R is an in-out argument, unlike in DrawCloseButton above, where it is const. Code that paints
  // after this call should use the R it gets back and not a copy taken earlier.
  void DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const override;
  void DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                         const RECT& CaptionRect) const override;
  void DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC, bool Hot,
                     bool Pressed) const override;
  // The float frame insets are not symmetrical: 4 pixels horizontally, but 2 at the top and 1 at
  // the bottom. Vertical space therefore has to be computed from two separate queries, 3 pixels in
  // total, and not by doubling one of them.
  int32_t FloatFrameInsetX() const override { return 4; }
  RECT MarkRect(const TkdBarPaintWindow& W) const override;
  int32_t FloatFrameInsetTop() const override { return 2; }
  int32_t FloatFrameInsetBottom() const override { return 1; }
  // This flag and UsesSystemFloatFrame are both true here and are inherited by Enhanced. Office11
  // instead answers fixed float frame sizes of 3 by 3.
  bool FrameSizesFromBorder() const override { return true; }
  bool UsesSystemFloatFrame() const override { return true; }
  // Five bools follow one another in the order hot, pressed, dropped down, menu open, arrow
  // enabled. Swapped arguments still compile, so check the order at the call. DroppedDown and
  // MenuOpen are separate inputs and can differ.
  void DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R, HBRUSH FaceBrush, int ArrowColourIndex,
                           bool Hot, bool Pressed, bool DroppedDown, bool MenuOpen, bool ArrowEnabled) const override;
  // Moves the content rectangle in place through R. ShiftPressedGlyph below has the same signature
  // but is a separate hook, so text and glyph can move by different amounts and a change to one
  // must be weighed against the other.
  void ShiftPressedContent(const TkdBarPaintView& V, bool Pressed, RECT& R) const override;
  void ShiftPressedGlyph(const TkdBarPaintView& V, bool Pressed, RECT& R) const override;
  void DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Hot) const override;
  // Must agree with DrawDropDownListBorder below: this number tells how wide the border is and
  // that method paints it. If they differ, a gap opens between border and list, or one covers the
  // other.
  int32_t DropDownListBorderWidth() const override { return 2; }
  void DrawDropDownListBorder(HDC DC, RECT& R) const override;
  // ItemIndex identifies one row and R is passed per call, so this hook works row by row.
  // NoSideBand comes from the caller, and the painter has to respect it instead of assuming that a
  // band exists.
  void DrawMenuBand(const TkdBarPaintWindow& M, const TkdBarPaintView& V, bool NoSideBand, int32_t ItemIndex,
                    const RECT& R, HDC DC) const override;
  bool BandBoundaryTakesLine() const override { return true; }
  int32_t MenuTextGap() const override { return 2; }
  void SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const override;

 protected:
  // One grip finger: a raised edge, its highlight corner pixel when asked, the inside
  // filled with the button face, then left out of the clip region.
  void DrawGripFinger(HDC DC, const RECT& R, bool Vertical, bool CornerPixel) const;
};

// bmsEnhanced (and bmsXP without visual styles): one grip finger, the quick-customization
// mark with its chevrons and triangle, a wider separator indent.
class TkdBarItemControlEnhancedPainter : public TkdBarItemControlStandardPainter {
  // Deriving from Standard keeps its button edges, glyph shifts, float frame insets and menu band.
  // The overrides below replace just the grip measures, the separator indent, the docked border
  // and the mark.
  KLV_CLASS(TkdBarItemControlEnhancedPainter, TkdBarItemControlStandardPainter)
 public:
  static TkdBarItemControlPainterClass Instance();

  void DrawMarkChevron(const TkdBarPaintWindow& W, HDC DC, int32_t Position, const RECT& R) const override;
  void DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  // Standard does not override this hook. Enhanced needs it for the mark that
  // ShowsQuickCustomizeMark turns on, and the free function DrawEnhancedMarkChevrons below offers
  // the same drawing to painters outside this branch.
  void DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  int32_t GripOffset() const override { return 1; }
  // Counts one finger width instead of the two in Standard. With a GripWidth of 3 this is 1 + 3 +
  // 2 = 6 pixels, against 9 there. Overriding GripOffset alone would have kept room for the second
  // finger.
  int32_t GripAreaSize() const override { return GripOffset() + GripWidth() + 2; }
  int32_t SeparatorIndent() const override { return 12; }
  bool ShowsQuickCustomizeMark() const override { return true; }
  void DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const override;
  // The rectangle has to match what DrawMarkBackground and DrawMarkChevrons paint into.
  // EnhancedMarkRect below gives this strip to painters that do not derive from this class, so
  // keep the two results equal.
  RECT MarkRect(const TkdBarPaintWindow& W) const override;
};

// bmsFlat: one-pixel highlight frames instead of edges, faces from the manager's five
// flat brushes, a light glyph column and white rows in menus, thin separator lines, a
// striped grip, drop shadows under floating windows, and a dropped-down button that
// joins its open menu.
class TkdBarItemControlFlatPainter : public TkdBarItemControlPainter {
  // Derives from the base painter and not from Standard, so none of the classic edges, shifts or
  // insets above apply here. Office11 derives from this class: a changed value or drawing method
  // reaches that style too wherever it has no override of its own.
  KLV_CLASS(TkdBarItemControlFlatPainter, TkdBarItemControlPainter)
 public:
  static TkdBarItemControlPainterClass Instance();

  void DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, bool RoomForBorder,
                        HBRUSH FaceBrush) const override;
  void DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t Scale, int32_t Left, int32_t Top) const override;
  // Gets both the whole button R and the smaller GlyphRect, so the face behind the glyph can be
  // drawn in relation to the button. FaceBrush is the caller's and is merely borrowed for the
  // call.
  void DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, const RECT& GlyphRect,
                     HBRUSH FaceBrush) const override;
  COLORREF FloatCaptionColor(const TkdBarPaintWindow& W, bool Active) const override;
  COLORREF FloatCaptionGlyphColor(const TkdBarPaintWindow& W, int32_t ButtonState) const override;
  void DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  int32_t GetCaptionTextLeft(const TkdBarPaintWindow& W, const RECT& R) const override;
  int MarkArrowColorIndex(const TkdBarPaintWindow& W) const override;
  // Moves the top edge alone, so the rectangle also becomes 2 pixels shorter: top 10 and bottom 26
  // become 12 and 26, leaving 14 of the 16 pixels. Calling it twice on the same rectangle shifts
  // the text twice.
  void AdjustListTextRect(RECT& R) const override { R.top += 2; }
  void DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph, bool Hot,
                      const RECT& R) const override;
  void DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const override;
  void DrawStaticBorder(const TkdBarPaintView& V, HDC DC, int32_t BorderStyle, int32_t BorderWidth,
                        RECT& R) const override;
  void DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot, bool Enabled,
                           RECT& R) const override;
  // Both results come back through references. In this style the first is a system colour index,
  // but Office11 may return a tagged RGB value through the same int, so pass it on to the painter
  // that produced it and do not hand it straight to GetSysColor.
  void GetDropButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex, HBRUSH& FaceBrush) const override;
  HBRUSH ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const override;
  bool HighlightsHotText() const override { return true; }
  int32_t ButtonBorderSize() const override { return 1; }
  int32_t MenuGlyphColumnWidth(const TkdBarPaintView& V) const override;
  int32_t GripOffset() const override { return 1; }
  // GripOffset is called virtually, which is why Office11 needs no override of this method. With a
  // GripWidth of 3, Flat gets 1 + 3 + 2 = 6, while Office11, whose offset is 3, gets 3 + 3 + 2 =
  // 8.
  int32_t GripAreaSize() const override { return GripOffset() + GripWidth() + 2; }
  int32_t ButtonArrowSize(const TkdBarManager* Manager) const override;
  int32_t LargeButtonArrowSize(const TkdBarManager* Manager) const override;
  int32_t SeparatorIndent() const override { return 8; }
  bool FlatBarWindows() const override { return true; }
  // Tests the docking style alone, so floating toolbars and popup windows are treated alike.
  // Office11 narrows this to menus and the quick-customizing window.
  bool HasBarShadow(const TkdBarPaintWindow& W) const override { return W.DockingStyle == dsNone; }
  // This family of brush queries returns handles for a given window. Office11 overrides all five
  // of them, so a caller must ask the painter afresh and not keep a brush from another style.
  HBRUSH BarFaceBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH DockedBarFaceBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH BarCheckedBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH BarCheckedHotBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH BarSelectedBrush(const TkdBarPaintWindow& W) const override;
  int32_t ItemHeightPadding() const override { return 7; }
  bool HotTracksCaptionButtons() const override { return true; }
  bool ShowsQuickCustomizeMark() const override { return true; }
  // Centres a one-pixel line in the separator's space: (5 - 1) / 2 = 2, so 2 pixels, the line and
  // 2 pixels make up the 5. The division truncates, so an even size of 6 would also give 2 and
  // leave 3 pixels on the far side.
  int32_t SeparatorMargin(const TkdBarPaintWindow& W, bool Rotated) const override {
    return (SeparatorSize(W, Rotated) - 1) / 2;
  }
  // The same 5 pixels for both orientations. SeparatorMargin is computed from this value, so
  // change the size here and the margin follows.
  int32_t SeparatorSize(const TkdBarPaintWindow& W, bool Rotated) const override { return 5; }
  void DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                            const RECT& R) const override;
  void DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  void DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const override;
  void DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                         const RECT& CaptionRect) const override;
  void DrawQuickCustomizeMark(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC, bool Hot,
                     bool Pressed) const override;
  RECT MarkRect(const TkdBarPaintWindow& W) const override;
  // GetSysColorBrush returns a brush that the system owns, so the caller must not delete it.
  // Office11 answers with a brush of its colour scheme instead, so callers should not assume a
  // system brush either.
  HBRUSH QuickCustomizeBrush(const TkdBarPaintWindow& W) const override { return GetSysColorBrush(COLOR_WINDOW); }
  // Has two results: the returned number and the Row rectangle, which is changed in place.
  // DrawQuickCustomizeCheck takes a Row as well, so the two methods have to agree on its layout;
  // Office11 overrides both together.
  int32_t QuickCustomizeCheckRect(RECT& Row) const override;
  void DrawQuickCustomizeCheck(const TkdBarPaintView& V, HDC DC, const RECT& R, const RECT& Row) const override;
  bool QuickPopupAlignsLeft() const override { return true; }
  // Adds to the indent instead of setting it, so whatever the caller has already put in is kept.
  // For example, 20 becomes 22. It must run once per computed indent, since a second call adds the
  // 2 pixels again.
  void AdjustMenuTextIndent(int32_t& Indent) const override { Indent += 2; }
  void AdjustMenuItemWidth(const TkdBarPaintView& V, int32_t& Width) const override { Width += 9; }
  void DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R, HBRUSH FaceBrush, int ArrowColourIndex,
                           bool Hot, bool Pressed, bool DroppedDown, bool MenuOpen, bool ArrowEnabled) const override;
  bool RepaintsAfterDropDown() const override { return true; }
  void DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Hot) const override;
  void GetComboButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex, HBRUSH& FaceBrush) const override;
  int32_t DropDownListBorderWidth() const override { return 2; }
  void DrawDropDownListBorder(HDC DC, RECT& R) const override;
  // SubItemTextOffset, SubItemHeight and SubItemWidth supply the measurements, and DrawSubItem
  // paints into the R laid out by the caller. A change in how the item is drawn has to be matched
  // in these three, or text and frame no longer fit.
  int32_t SubItemTextOffset(const TkdBarPaintView& V) const override;
  int32_t SubItemHeight(const TkdBarPaintView& V) const override;
  int32_t SubItemWidth(const TkdBarPaintView& V) const override;
  void DrawSubItem(const TkdBarPaintView& V, HDC DC, bool Hot, bool Pressed, bool DroppedDown,
                   const RECT& R) const override;
  int32_t MenuSeparatorHeight() const override { return 5; }
  int32_t SubMenuTopOffset() const override { return 2; }
  // All four numbers are references, so one call can adjust the row height, arrow part, expand
  // button and glyph size together. Initialise them before the call, because an override may
  // adjust a value instead of setting it.
  void CalcMenuItemMetrics(const TkdBarPaintWindow& M, int32_t& ItemHeight, int32_t& ArrowPartWidth,
                           int32_t& ExpandButtonHeight, int32_t& MenuGlyphSize) const override;
  // Measuring separates a size calculation from a later use of the same limits. TopLimit,
  // BottomLimit and Margins are in-out, so the measuring pass and the painting pass must begin
  // from matching values to end with the same client area.
  void MenuClientRect(const TkdBarPaintWindow& M, bool Measuring, int32_t& TopLimit, int32_t& BottomLimit,
                      RECT& Margins) const override;
  void AdjustMenuSize(const TkdBarPaintWindow& M, SIZE& Size, const RECT& ItemsRect) const override;
  // One pixel above the mark height. InsetMenuDetachBar then takes 2 pixels off the top and 2 off
  // the bottom: with a mark height of 10, a bar of 11 pixels leaves 7 for the inner part.
  int32_t DetachBarHeight(const TkdBarPaintWindow& M) const override { return M.DetachMarkHeight + 1; }
  // The brushless background call: what has to be painted is described by State instead. Office11
  // does not override it but overrides DrawMenuBackgroundPart, which receives a brush and a
  // rectangle.
  void DrawMenuBackground(const TkdBarPaintWindow& M, HDC DC, const TkdBarMenuBackground& State) const override;
  void DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const override;
  void DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, RECT& R) const override;
  void FillMenuDetachBar(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const override;
  void DrawMenuSeparator(const TkdBarPaintWindow& M, const TkdBarPaintView& V, bool NoSideBand, const RECT& R,
                         HDC DC) const override;
  int32_t ChevronCountForHeight(int32_t Height) const override;
  // Negative amounts shrink the rectangle on both sides, so width and height each lose 4 pixels. A
  // rectangle smaller than that would come out with its edges crossed.
  void InsetMenuDetachBar(RECT& R) const override { InflateRect(&R, -2, -2); }
  // Discards the incoming brush and substitutes ExpandButtonBrush. That call is virtual, so
  // Office11 gets its own menu brush here just by overriding ExpandButtonBrush.
  void SelectMenuItemBrush(const TkdBarPaintWindow& M, HBRUSH& Brush) const override { Brush = ExpandButtonBrush(); }
  HBRUSH ExpandButtonBrush() const override { return GetSysColorBrush(COLOR_WINDOW); }
  // Adds a fixed 11 pixels to the text, so 40 becomes 51, and an empty caption of width 0 still
  // takes 11. DrawEditCaption has to place the text within this width.
  int32_t EditCaptionWidth(int32_t TextWidth) const override { return TextWidth + 11; }
  // R is in-out here and in DrawEditCaption, but const in DrawEditInterior. That suits the order
  // frame, caption, interior, where the earlier steps can pass on a reduced rectangle and the last
  // one fills what is left.
  void DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const override;
  void DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const override;
  void DrawEditInterior(const TkdBarPaintView& V, HDC DC, bool Hot, const RECT& R) const override;
  // The two bits combine to 132 (0x84). Windows honours EM_SETRECT for multiline edits and ignores
  // it for single-line ones, so removing the 4 would limit how SetupEditWindow can position the
  // text.
  uint32_t EditWindowStyle() const override { return 128 | 4; }  // ES_AUTOHSCROLL | ES_MULTILINE
  void SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const override;
  bool HotDateButtonAsPressed() const override { return true; }
  // CloseButtonRect and GripRect are references, so the call can report where the two parts lie as
  // well as paint them. Pass lasting variables and read them afterwards, not before.
  void DropDownNCPaint(HWND Wnd, bool Sizable, int32_t Corner, RECT& CloseButtonRect, RECT& GripRect, bool Pressed,
                       bool Hot) const override;
  // Caption is a string_view, which need not end with a null character. Text output must therefore
  // use its length and not treat data() as a C string.
  void DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const override;
  // PressedPart and Part are both plain numbers: Part is the one being drawn and PressedPart the
  // one held down, so a part looks pressed when Pressed is set and the two agree.
  void DrawSpinButton(const TkdBarPaintView& V, HDC DC, bool Pressed, int32_t PressedPart, int32_t Part, bool Hot,
                      int32_t Offset, int32_t ArrowSize, int32_t ArrowWidth, const RECT& R) const override;
  int32_t ContainerBorderWidth() const override { return 9; }
  void DrawInPlaceSubItem(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Expanded, bool Hot) const override;

  // --- Appended by this style
  // The one-pixel frame of a hot element (the highlight-text colour in high contrast).
  virtual void DrawHotFrame(HDC DC, const RECT& R) const;
  // Virtual so that Office11 can change the colour without repeating DrawStaticBorder, which it
  // does not override. The border style is passed in, so different styles can get different
  // brushes.
  virtual HBRUSH StaticBorderBrush(const TkdBarPaintView& V, int32_t BorderStyle) const;
  // A pressed mark or caption button whose popup is open: the joined frame, the bar's face.
  virtual void DrawDroppedButtonFace(const TkdBarPaintWindow& W, HDC DC, const RECT& R,
                                     const RECT& PopupJointEdge) const;
  // Frames R but for the segment where the open popup touches it (PopupJointEdge, in DC
  // coordinates; empty frames the whole rectangle).
  virtual void DrawDroppedFrame(const TkdBarPaintWindow& W, HDC DC, const RECT& R, const TkdBarPaintView* V,
                                const RECT& PopupJointEdge) const;
  // One of the small hooks that Office11 replaces, like DrawHotFrame and SeparatorLineBrush.
  // Inherited Flat methods that call it then draw in the scheme's colours, so use the hook in this
  // class instead of a fixed system brush.
  virtual void FrameWithBorderBrush(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const;
  virtual void FillViewBackground(const TkdBarPaintWindow& W, HDC DC, const TkdBarPaintView& V, const RECT& R,
                                  const RECT& R2) const;
  // Supplies a brush the system owns, so it must not be deleted. Office11 overrides this hook but
  // not DrawMenuSeparator, which leaves the menu line's geometry to Flat.
  virtual HBRUSH SeparatorLineBrush(const TkdBarPaintWindow& M) const { return GetSysColorBrush(COLOR_BTNSHADOW); }

 protected:
  // The face is white (hot arrows and texts then use other colours).
  static bool WhiteFace();
};

// bmsOffice11: gradients from the Office-2003 colour scheme on docks, toolbars, marks,
// buttons and menus; rounded toolbar ends; dotted grips. Needs the scheme acquired.
class TkdBarItemControlOffice11Painter : public TkdBarItemControlFlatPainter {
  // What is not overridden below comes from Flat, for example the mark rectangle, the 5-pixel
  // separator space, the item height padding of 7 and the edit interior. Check these inherited
  // values before changing how a part is drawn here.
  KLV_CLASS(TkdBarItemControlOffice11Painter, TkdBarItemControlFlatPainter)
 public:
  static TkdBarItemControlPainterClass Instance();

  void DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, bool RoomForBorder,
                        HBRUSH FaceBrush) const override;
  void DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, const RECT& GlyphRect,
                     HBRUSH FaceBrush) const override;
  void DrawDropDownArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, TColor Colour) const override;
  void DrawItemArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat,
                     int32_t Size) const override;
  void GetEditColors(const TkdBarPaintView& V, COLORREF& TextColour, COLORREF& BkColour) const override;
  TColor DisabledGlyphFadeColor(const TkdBarPaintWindow& W) const override;
  void GetCaptionColors(bool Enabled, bool Flat, bool Highlighted, COLORREF& Text, COLORREF& Shadow) const override;
  bool KeepsMenuBrushForNonRecent() const override { return true; }
  COLORREF FloatCaptionColor(const TkdBarPaintWindow& W, bool Active) const override;
  COLORREF FloatCaptionTextColor(const TkdBarPaintWindow& W) const override;
  COLORREF FloatCaptionGlyphColor(const TkdBarPaintWindow& W, int32_t ButtonState) const override;
  void DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  // Takes a colour as well as a system colour index: a value with bit 24 set carries an
  // RGB colour (the scheme's arrow colours, see Office11ArrowColour).
  void DrawDownTriangle(HDC DC, int ColourIndex, int32_t Width, int32_t Top, int32_t Left) const override;
  void DrawExpandChevrons(const TkdBarPaintWindow& M, HDC DC, bool Hot, const RECT& R) const override;
  void DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph, bool Hot,
                      const RECT& R) const override;
  void DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot, bool Enabled,
                           RECT& R) const override;
  // The arrow colour may leave here as an RGB value tagged with bit 24. Black shows why the tag is
  // needed: untagged it would be 0, which is also a valid system colour index, but tagged it is
  // 0x1000000. DrawDownTriangle in this class accepts both forms.
  void GetDropButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex, HBRUSH& FaceBrush) const override;
  HBRUSH ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const override;
  bool HighlightsDownText() const override;
  // The explicit Flat qualification is needed: an unqualified call would dispatch back to this
  // method and recurse without end. The result is 1 + 2 = 3, and GripAreaSize, inherited from
  // Flat, grows by the same 2 pixels.
  int32_t GripOffset() const override { return TkdBarItemControlFlatPainter::GripOffset() + GripExtraOffset(); }
  int32_t FloatFrameWidth() const override { return 3; }
  int32_t FloatFrameHeight() const override { return 3; }
  // A constant 2 pixels for a bar without a grip. Nothing is read from Bar.
  int32_t GripAreaOfGriplessBar(const TkdBar* Bar) const override { return 2; }
  void DrawDockBackground(HDC DC, HBRUSH Brush, const RECT& R, const RECT& OriginRect,
                          TkdBarDockingStyle Side) const override;
  bool TexturedBackground() const override { return true; }
  // Ignores Manager and returns the scheme's face brush, so the answer does not vary between
  // managers. The caller receives a shared handle and must not delete it.
  HBRUSH ManagerBarBrush(const TkdBarManager* Manager) const override { return Office11FaceBrushOf(); }
  void DrawDockedBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                               const RECT& OriginRect) const override;
  void DrawFloatingBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                 const RECT& OriginRect) const override;
  void FillBarNonClientArea(const TkdBarPaintWindow& W, HDC DC) const override;
  // Both conditions must hold. A floating toolbar that is neither a menu nor the quick-customizing
  // window gets no shadow here, although Flat would give it one, and a docked window gets none in
  // either style.
  bool HasBarShadow(const TkdBarPaintWindow& W) const override {
    return W.DockingStyle == dsNone && (W.IsMenuWindow || W.IsQuickCustomizingWindow);
  }
  HBRUSH BarFaceBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH DockedBarFaceBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH BarCheckedBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH BarCheckedHotBrush(const TkdBarPaintWindow& W) const override;
  HBRUSH BarSelectedBrush(const TkdBarPaintWindow& W) const override;
  // A fixed 13 pixels: window, DC and text width are not consulted, so a wider text does not widen
  // the button. XP computes its own answer in its override.
  int32_t ComboButtonWidthFromText(const TkdBarPaintWindow& W, HDC DC, int32_t TextWidth) const override { return 13; }
  // A RECT can carry a different number for each side, so its fields are to be read as four widths
  // and not as a position. FloatBarBorderWidths below uses the same form and also depends on the
  // docking side.
  RECT DockedBarBorderWidths(const TkdBarPaintWindow& W) const override;
  RECT FloatBarBorderWidths(const TkdBar* Bar, TkdBarDockingStyle Side) const override;
  // Flat's SeparatorSize and SeparatorMargin still apply, so this drawing has 5 pixels to work
  // with and a margin of 2 before the line. A wider separator needs an override of SeparatorSize
  // as well.
  void DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                            const RECT& R) const override;
  void DrawCaptionButtonFace(const TkdBarPaintWindow& W, HDC DC, int32_t State, RECT& R) const override;
  void DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const override;
  void DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                         const RECT& CaptionRect) const override;
  void DrawFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, bool Active, const RECT& R) const override;
  void DrawSizeGripArea(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawBarNonClientBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  // A rectangle of its own beside MarkRect, which this class inherits from Flat. Mouse tests and
  // painting can therefore use different areas, and InvalidateMark has to cover what is painted
  // when the mark changes state.
  RECT MarkHitRect(const TkdBarPaintWindow& W) const override;
  void InvalidateMark(const TkdBarPaintWindow& W) const override;
  void DrawBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                         const RECT& OriginRect) const override;
  SIZE SizeGripSize(const TkdBarManager* Manager) const override;
  HBRUSH QuickCustomizeBrush(const TkdBarPaintWindow& W) const override { return Office11MenuBrushOf(); }
  int32_t QuickCustomizeCheckRect(RECT& Row) const override;
  void DrawQuickCustomizeCheck(const TkdBarPaintView& V, HDC DC, const RECT& R, const RECT& Row) const override;
  void DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R, HBRUSH FaceBrush, int ArrowColourIndex,
                           bool Hot, bool Pressed, bool DroppedDown, bool MenuOpen, bool ArrowEnabled) const override;
  void DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Hot) const override;
  void GetComboButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex, HBRUSH& FaceBrush) const override;
  // DropDownListBorderWidth is not overridden, so this border still has to fit the 2 pixels that
  // Flat reports.
  void DrawDropDownListBorder(HDC DC, RECT& R) const override;
  void CalcMenuItemMetrics(const TkdBarPaintWindow& M, int32_t& ItemHeight, int32_t& ArrowPartWidth,
                           int32_t& ExpandButtonHeight, int32_t& MenuGlyphSize) const override;
  // Four pixels more than Flat, which balance the deeper inset below. With a mark height of 10 the
  // bar is 15 pixels and the inset takes 8, leaving 7, the same inner height as in Flat (11 - 4).
  // Change the two together.
  int32_t DetachBarHeight(const TkdBarPaintWindow& M) const override { return M.DetachMarkHeight + 5; }
  void DrawMenuBackgroundPart(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const override;
  void DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, RECT& R) const override;
  void FillMenuDetachBar(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const override;
  // Takes 2 pixels from the left and right but 4 from the top and bottom, so the height falls by
  // 8. It is the counterpart of the extra height in DetachBarHeight.
  void InsetMenuDetachBar(RECT& R) const override { InflateRect(&R, -2, -4); }
  HBRUSH ExpandButtonBrush() const override { return Office11MenuBrushOf(); }
  void DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const override;
  void DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const override;
  void DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const override;
  TColor DateNavigatorColor() const override;
  // Zero means that no room is set aside for a frame, so the progress bar can use the whole
  // rectangle.
  int32_t ProgressFrameWidth() const override { return 0; }
  HBRUSH ShadowBrush() const override;
  void DrawHotFrame(HDC DC, const RECT& R) const override;
  HBRUSH StaticBorderBrush(const TkdBarPaintView& V, int32_t BorderStyle) const override;
  void FrameWithBorderBrush(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  void FillViewBackground(const TkdBarPaintWindow& W, HDC DC, const TkdBarPaintView& V, const RECT& R,
                          const RECT& R2) const override;
  HBRUSH SeparatorLineBrush(const TkdBarPaintWindow& M) const override;

  // A colour passed where the interface passes a system colour index (GetDropButtonColors,
  // DrawDownTriangle).
  static constexpr int Office11ArrowColour(COLORREF C) { return static_cast<int>(C | 0x1000000); }

  // --- Appended by this style
  virtual void DrawBarGripDots(const TkdBarPaintWindow& W, HDC DC, bool Vertical, const RECT& R) const;
  // Kept apart from GripOffset so that a derived style can change the extra space alone.
  // GripOffset and, through it, GripAreaSize pick up the new value.
  virtual int32_t GripExtraOffset() const { return 2; }

 private:
  static HBRUSH Office11FaceBrushOf();
  static HBRUSH Office11MenuBrushOf();
  // Whether the manager draws bar themes (then a few parts are the XP painter's).
  static bool ThemesUsable(const TkdBarPaintWindow* W);
};

// bmsXP while visual styles are usable: docks and grips from the rebar theme, buttons,
// separators and menus from the toolbar theme, and the other items from their classes.
class TkdBarItemControlXPPainter : public TkdBarItemControlPainter {
  // Derives straight from the base painter, so Flat's values do not apply here even where the two
  // agree. Several are repeated below, such as the list text shift, the caption width and the
  // detach bar height, and a change in Flat must be made here separately.
  KLV_CLASS(TkdBarItemControlXPPainter, TkdBarItemControlPainter)
 public:
  static TkdBarItemControlPainterClass Instance();

  void DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, bool RoomForBorder,
                        HBRUSH FaceBrush) const override;
  void DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t Scale, int32_t Left, int32_t Top) const override;
  void DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S, const RECT& R, const RECT& GlyphRect,
                     HBRUSH FaceBrush) const override;
  TColor DisabledGlyphFadeColor(const TkdBarPaintWindow& W) const override;
  bool SkipsPressedShift(const TkdBarPaintView& V) const override;
  void DrawSizeGrip(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  void DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  int32_t GetCaptionTextLeft(const TkdBarPaintWindow& W, const RECT& R) const override;
  // The same 2-pixel shift as in Flat, and with the same effect on the height, because the bottom
  // edge stays where it is.
  void AdjustListTextRect(RECT& R) const override { R.top += 2; }
  void DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph, bool Hot,
                      const RECT& R) const override;
  void DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const override;
  HBRUSH ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const override;
  int32_t PressedGlyphShift(const TkdBarPaintWindow& W) const override { return 1; }
  // Answers 1 for a down button at rest and 0 while it is pressed. PressedGlyphShift already
  // answers 1 for the pressed state, so a caller that adds the two gets 1 in both cases, where
  // Standard would give 2.
  int32_t DownGlyphShift(const TkdBarPaintWindow& W, bool Pressed) const override { return Pressed ? 0 : 1; }
  int32_t GripOffset() const override { return 0; }
  // With no offset this is the grip width plus 2, for example 5 + 2 = 7. GripWidth is overridden
  // in this class, so the sum follows that value and not the base painter's.
  int32_t GripAreaSize() const override { return GripOffset() + GripWidth() + 2; }
  int32_t GripWidth() const override;
  int32_t ButtonArrowSize(const TkdBarManager* Manager) const override;
  int32_t LargeButtonArrowSize(const TkdBarManager* Manager) const override;
  void DrawDockBackground(HDC DC, HBRUSH Brush, const RECT& R, const RECT& OriginRect,
                          TkdBarDockingStyle Side) const override;
  // Receives the dock's rows as a list, so an empty list is a possible input and has to be drawn
  // as no lines. Side tells which way the rows run.
  void DrawDockRowLines(HDC DC, const RECT& R, TkdBarDockingStyle Side,
                        const std::vector<TkdBarPaintDockRow>& Rows) const override;
  bool TexturedBackground() const override { return true; }
  bool HasBarShadow(const TkdBarPaintWindow& W) const override { return W.DockingStyle == dsNone; }
  HBRUSH BarFaceBrush(const TkdBarPaintWindow& W) const override;
  // Docked and floating bars share one face brush here. The call is virtual, so an override of
  // BarFaceBrush in a derived painter changes both.
  HBRUSH DockedBarFaceBrush(const TkdBarPaintWindow& W) const override { return BarFaceBrush(W); }
  int32_t ComboButtonWidthFromText(const TkdBarPaintWindow& W, HDC DC, int32_t TextWidth) const override;
  int32_t ItemHeightPadding() const override;
  bool HotTracksCaptionButtons() const override { return true; }
  bool ShowsQuickCustomizeMark() const override { return true; }
  // The same centring as in Flat, but SeparatorSize is computed elsewhere and may differ by window
  // and orientation. The division truncates towards zero: sizes 5 and 6 both give 2, and a size of
  // 0 gives 0, not a negative margin.
  int32_t SeparatorMargin(const TkdBarPaintWindow& W, bool Rotated) const override {
    return (SeparatorSize(W, Rotated) - 1) / 2;
  }
  int32_t SeparatorSize(const TkdBarPaintWindow& W, bool Rotated) const override;
  // Zero tells layout code to reserve nothing, although DrawDockedBarBorder is still overridden.
  // Anything that method paints therefore shares the space of the bar's content.
  int32_t DockedBarBorderWidth() const override { return 0; }
  void FillFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const override;
  // Belongs with FillFloatCaption above: this flag announces that the painter fills the caption
  // itself. Change them together, or the caption is filled twice or not at all.
  bool FillsFloatCaption() const override { return true; }
  SIZE CaptionButtonSize() const override;
  void DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                            const RECT& R) const override;
  void DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const override;
  void DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const override;
  void DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                         const RECT& CaptionRect) const override;
  void DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC, bool Hot,
                     bool Pressed) const override;
  RECT MarkRect(const TkdBarPaintWindow& W) const override;
  void DrawBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                         const RECT& OriginRect) const override;
  SIZE SizeGripSize(const TkdBarManager* Manager) const override;
  bool QuickPopupAlignsLeft() const override { return true; }
  int32_t ButtonHeightPadding() const override;
  // Uses the height padding for the width too, so buttons grow equally in both directions. The
  // call is virtual, and a derived painter that changes the height padding changes the width with
  // it.
  int32_t ButtonWidthPadding() const override { return ButtonHeightPadding(); }
  void AdjustMenuTextIndent(int32_t& Indent) const override { Indent += 1; }
  void DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R, HBRUSH FaceBrush, int ArrowColourIndex,
                           bool Hot, bool Pressed, bool DroppedDown, bool MenuOpen, bool ArrowEnabled) const override;
  void ShiftPressedContent(const TkdBarPaintView& V, bool Pressed, RECT& R) const override;
  void ShiftPressedGlyph(const TkdBarPaintView& V, bool Pressed, RECT& R) const override;
  // No gap is kept, so the drop button adjoins the edit part directly. DrawComboDropButton must
  // not count on spare pixels between them.
  int32_t ComboButtonGap() const override { return 0; }
  void DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Hot) const override;
  int32_t DropDownListBorderWidth() const override { return 2; }
  void DrawDropDownListBorder(HDC DC, RECT& R) const override;
  int32_t MenuBottomMargin() const override { return 1; }
  int32_t MenuSeparatorHeight() const override;
  int32_t SubMenuTopOffset() const override { return 1; }
  void MenuClientRect(const TkdBarPaintWindow& M, bool Measuring, int32_t& TopLimit, int32_t& BottomLimit,
                      RECT& Margins) const override;
  void AdjustMenuSize(const TkdBarPaintWindow& M, SIZE& Size, const RECT& ItemsRect) const override;
  // Works with InsetMenuDetachBar below as in Flat: a mark height of 10 gives 11, and the inset
  // takes 4, leaving 7 pixels.
  int32_t DetachBarHeight(const TkdBarPaintWindow& M) const override { return M.DetachMarkHeight + 1; }
  void DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const override;
  void DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, RECT& R) const override;
  void DrawMenuSeparator(const TkdBarPaintWindow& M, const TkdBarPaintView& V, bool NoSideBand, const RECT& R,
                         HDC DC) const override;
  void InsetMenuDetachBar(RECT& R) const override { InflateRect(&R, -2, -2); }
  // Replaces the caller's brush with the virtual ExpandButtonBrush, here the system's menu colour.
  // The handle belongs to the system and must not be deleted.
  void SelectMenuItemBrush(const TkdBarPaintWindow& M, HBRUSH& Brush) const override { Brush = ExpandButtonBrush(); }
  HBRUSH ExpandButtonBrush() const override { return GetSysColorBrush(COLOR_MENU); }
  int32_t EditCaptionWidth(int32_t TextWidth) const override { return TextWidth + 11; }
  void DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const override;
  void DrawEditInterior(const TkdBarPaintView& V, HDC DC, bool Hot, const RECT& R) const override;
  void DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const override;
  uint32_t EditWindowStyle() const override { return 128 | 4; }  // ES_AUTOHSCROLL | ES_MULTILINE
  void SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const override;
  // Two rectangles with different roles: R is const and bounds the button, while Content is
  // in-out, so the painter can change the area left for what is drawn inside it.
  void DrawEllipsisButton(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot, RECT& Content,
                          const RECT& R) const override;
  void DropDownNCPaint(HWND Wnd, bool Sizable, int32_t Corner, RECT& CloseButtonRect, RECT& GripRect, bool Pressed,
                       bool Hot) const override;
  int32_t DropDownGripHeight() const override;
  bool HotDateButtonAsPressed() const override { return true; }
  void DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const override;
  void DrawSpinButton(const TkdBarPaintView& V, HDC DC, bool Pressed, int32_t PressedPart, int32_t Part, bool Hot,
                      int32_t Offset, int32_t ArrowSize, int32_t ArrowWidth, const RECT& R) const override;
  // Deliberately empty: nothing is drawn and R keeps its full size. The base drawing must not take
  // its place unnoticed, so keep this override even though it has no statements.
  void DrawProgressFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const override {}
  COLORREF ProgressBarColor() const override;
  int32_t ProgressBarHeight() const override;
  // Maximum comes before Minimum, the reverse of the usual order. Both are int32_t, so swapped
  // arguments compile without a warning and give a wrong range. Equal limits leave a range of
  // zero, which must not be used as a divisor.
  void DrawProgressBar(const TkdBarPaintView& V, HDC DC, int32_t Maximum, int32_t Minimum, int32_t Position, bool Solid,
                       int32_t Direction, COLORREF Colour, const RECT& R) const override;
};

// The quick-customization triangle and two-pixel chevrons of the Enhanced mark, drawn
// through painter P (its MarkArrowColorIndex and IsLowBar): shared by the painters that
// reuse that mark without deriving from Enhanced.
void DrawEnhancedMarkChevrons(TkdBarItemControlPainterClass P, const TkdBarPaintWindow& W, HDC DC, const RECT& R);
// The docked mark strip of the Enhanced painter (full-width at the end of the bar).
RECT EnhancedMarkRect(const TkdBarPaintWindow& W);
