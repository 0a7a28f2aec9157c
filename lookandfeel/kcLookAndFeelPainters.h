// The look-and-feel painters: the small standard elements of the custom-drawn controls
// (borders, buttons, arrows, scroll-bar parts, check and radio buttons, expand buttons,
// headers, footers, indicators, tabs, close and pin buttons) and their metrics, in four
// styles. A painter is stateless: each class has one shared instance, and a control asks
// PainterClassOfLookAndFeel which one to draw with every time it draws.
//
// Colour arguments: clDefault (0x20000000) is the painter's own colour for the element,
// clNone (0x1FFFFFFF) no colour. Empty or inverted rects draw nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Object.h"
#include "classlib/StdCtrls.h"
#include "lookandfeel/kcGraphics.h"
#include "lookandfeel/kcLookAndFeels.h"
#include "lookandfeel/kdThemeManager.h"

// pbsDefault is a look of its own, not "unspecified": ButtonFrameWidth gives it one pixel more
// than the other states (3 against 2 in the standard style). It is also value 0, so a
// value-initialised state is pbsDefault, while the default arguments use pbsNormal.
enum TkcPainterButtonState { pbsDefault, pbsNormal, pbsHot, pbsPressed, pbsDisabled };
// Scoped: paLeft and paRight are also the class library's popup alignments
// (TkcPainterArrow::paLeft; a function may say "using enum TkcPainterArrow;").
enum class TkcPainterArrow { paUp, paDown, paLeft, paRight };
// The names are those of a vertical bar but serve both directions, since DrawScrollBarPart gets
// the direction separately as AHorizontal. pspNone is 0, so a value-initialised part means no
// part.
enum TkcPainterScrollBarPart { pspNone, pspLineUp, pspLineDown, pspThumb, pspPageUp, pspPageDown };
// The values are not in order of position: vaCenter comes last, after vaBottom. Compare for
// equality only, never with less or greater.
enum TkcAlignmentVert { vaTop, vaBottom, vaCenter };
// Neighbours of a header or indicator cell, as a border set (bLeft: a cell on the left ...).
using TkcNeighbors = TkcBorders;

// Paints a cell's background instead of the plain fill; true when it did.
using TkcCellBackgroundEvent = TDelegate<bool(TkcCanvas* ACanvas, const TRect& R)>;

// Declared ahead because the pointer alias below needs the name, and the class in turn uses that
// alias as the result of Instance.
class TkcCustomLookAndFeelPainter;
// A painter class: its shared instance.
using TkcLookAndFeelPainterClass = const TkcCustomLookAndFeelPainter*;

// Base of the four styles. Nothing is pure virtual, so a style overrides only what differs. Many
// defaults come in pairs, a metric of 0 with an empty drawing method (BorderSize with DrawBorder,
// HeaderFrameWidth with DrawHeaderBorder, SortMarkExtent with DrawSortMark). Override both halves
// together, or controls reserve room for nothing or have their contents drawn over. The numbers in
// the comments count the operations in declaration order; DefaultColor stands for 44 of them, so
// its index 6 is number 11.
class TkcCustomLookAndFeelPainter : public TObject {
  KLV_CLASS(TkcCustomLookAndFeelPainter, TObject)
 public:
  // Static, so it is chosen by the class name written in the call and not by the object. Each
  // style declares its own; a new style without one would inherit this and hand out its parent's
  // painter. The result points to const, which is why the drawing operations are const and can
  // keep no state between calls.
  static TkcLookAndFeelPainterClass Instance();

  // 0
  virtual void DrawDropDownArrow(TkcCanvas* ACanvas, const TRect& R, TColor AColor) const;
  // 1 to 3
  virtual void DrawCellContent(TkcCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                               const TkcCellBackgroundEvent& OnDrawBackground, TColor ABkColor, TColor ATextColor,
                               TFont* AFont, std::string_view AText, TAlignment AAlignHorz, TkcAlignmentVert AAlignVert,
                               bool AMultiLine, bool AShowEndEllipsis) const;
  virtual TRect CellContentBounds(const TRect& R) const;
  virtual TRect CellTextBounds(const TRect& R) const;
  // 4: 0 flat, 1 standard, 2 ultra-flat, 3 themed
  virtual int32_t LookAndFeelStyle() const { return 1; }
  // 5 to 48: the fixed colours, by number 0 to 43.
  virtual TColor DefaultColor(int32_t Index) const;
  // Not virtual itself, but it calls the virtual DefaultColor. A style changes the grid lines by
  // answering index 6 there, not by redeclaring this method.
  TColor DefaultGridLineColor() const { return DefaultColor(6); }
  // 49 to 52
  virtual void DrawArrowMark(TkcCanvas* ACanvas, const TRect& R, TColor AColor, TkcPainterArrow AArrow) const;
  // Controls draw through a base pointer, so an override must keep this exact parameter list; the
  // override keyword in the styles makes the compiler check it.
  virtual void DrawArrowButton(TkcCanvas* ACanvas, const TRect& R, bool AWithFace, TkcPainterArrow AArrow,
                               TkcPainterButtonState AState) const;
  virtual void DrawButtonFace(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const;
  virtual void DrawButtonArrow(TkcCanvas* ACanvas, const TRect& R, TkcPainterArrow AArrow,
                               TkcPainterButtonState AState) const;
  // 53, 54: the control border; DrawBorder shrinks R by the border
  virtual int32_t BorderSize() const { return 0; }
  // R is both input and result, so pass a copy if the outer rect is still needed. Leaving R alone
  // here agrees with BorderSize 0. An override has to take off what its BorderSize reports: a rect
  // 100 wide comes back 96 wide with a border of 2, and 98 wide with a border of 1.
  virtual void DrawBorder(TkcCanvas* ACanvas, TRect& R) const {}
  // 55 to 66: buttons
  virtual int32_t ButtonFrameWidth(TkcPainterButtonState AState = pbsNormal) const { return 0; }
  // One colour for every state. The ultra-flat and themed styles override this to answer by state;
  // standard and flat keep it, so their states differ by frame and symbol and not by this colour.
  virtual TColor ButtonFaceColor(TkcPainterButtonState AState) const { return clBtnFace; }
  virtual TRect ButtonFocusBounds(TkcCanvas* ACanvas, const TRect& R) const;
  // Frame widths of one button of a group (left, top, right, bottom).
  virtual TRect ButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const;
  // The indent and the pressed shift below go together in the styles: standard and flat use 1 and
  // 1, ultra-flat and themed use 2 and 0.
  virtual int32_t ButtonCaptionIndent() const { return 0; }
  // With 0 the caption stays put when the button is pressed. The two styles that answer 0 are also
  // the ones whose HotTrackStyle is true.
  virtual int32_t ButtonPressedShift() const { return 0; }
  virtual TColor ButtonSymbolColor(TkcPainterButtonState AState) const;
  // Lets a style draw the symbol in another state than its button. Ultra-flat turns every state
  // into pbsNormal; the other styles keep this pass-through.
  virtual TkcPainterButtonState ButtonSymbolState(TkcPainterButtonState AState) const { return AState; }
  // Default arguments are taken from the static type of the call, not from the override that runs.
  // An override that repeats them must repeat the same values, or a call through the base pointer
  // and one through the derived class would differ.
  virtual void DrawButton(TkcCanvas* ACanvas, const TRect& R, std::string_view ACaption, TkcPainterButtonState AState,
                          bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault) const;
  // The index comes before the count here, while ButtonGroupFrameWidths takes the count first.
  // Both are int32_t, so the compiler accepts a swapped pair silently. The second of three
  // buttons, counting from 0, is (1, 3) here and (3, 1) there.
  virtual void DrawButtonInGroup(TkcCanvas* ACanvas, const TRect& R, TColor AColor, int32_t AButtonIndex,
                                 int32_t AButtonCount, TkcPainterButtonState AState) const;
  // Empty to match ButtonFrameWidth 0. A style with a frame has to fill exactly the width it
  // reports for the same AState, because that width changes with pbsDefault.
  virtual void DrawButtonBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const {}
  // Only the ultra-flat style draws a frame round the group as a whole; in the others this call
  // does nothing.
  virtual void DrawButtonGroupBorder(TkcCanvas* ACanvas, const TRect& R, bool AHighlighted, bool ADark) const {}
  // 67 to 76: expand buttons
  virtual void DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AExpanded) const;
  virtual bool ExpandButtonOwnBackground() const { return true; }
  virtual void DrawGroupExpandButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                     bool AExpanded) const;
  virtual void DrawSmallExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor ABorderColor, TColor AColor,
                                     bool AExpanded) const;
  // The base reserves no room for the button. Standard answers 12, flat and ultra-flat 11, and the
  // themed style works its size out at run time, so layout code must ask and not assume a
  // constant.
  virtual int32_t ExpandButtonSize() const { return 0; }
  virtual int32_t GroupExpandButtonSize() const { return 15; }
  // Concerns the style in general; headers have their own answer in HeaderHotTrack. The two can
  // differ: ultra-flat is true here and false there, while the themed style is true in both.
  virtual bool HotTrackStyle() const { return false; }
  // A hit test must agree with what DrawGroupExpandButton paints for the same R, so a style that
  // changes the button's shape or place has to override both.
  virtual bool PtInGroupExpandButton(const TRect& R, TPoint P) const;
  virtual int32_t SmallExpandButtonSize() const { return 9; }
  // Separate from BorderSize: flat and ultra-flat have a control border of 1 but keep 2 here. Only
  // the themed style overrides it.
  virtual int32_t CheckBorderSize() const { return 2; }
  // 77 to 81: check and radio buttons
  virtual TColor CheckButtonColor(TkcPainterButtonState AState) const;
  virtual void DrawCheckMark(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState, bool AChecked,
                             TColor AMarkColor) const;
  // Draws nothing although CheckBorderSize is already 2. The four styles each supply the border,
  // and those that keep the inherited size must stay within 2 pixels.
  virtual void DrawCheckBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const {}
  // R is a non-const reference, unlike in most of the drawing methods, so it may come back changed
  // and a temporary cannot be passed. DrawCheckButtonInRect takes a const rect for callers that
  // need theirs kept.
  virtual void DrawCheckButton(TkcCanvas* ACanvas, TRect& R, bool AChecked, TkcPainterButtonState AState) const;
  // Takes a point and no extent, so the caller cannot stretch the button; its size is the
  // painter's matter.
  virtual void DrawRadioButton(TkcCanvas* ACanvas, int32_t X, int32_t Y, TkcPainterButtonState AState, bool AChecked,
                               bool AFocused, bool AHotFrame, TColor ABkColor = clDefault) const;
  // 82 to 96: headers
  virtual void DrawHeader(TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect, TkcNeighbors ANeighbors,
                          TkcBorders ABorders, TkcPainterButtonState AState, TAlignment AAlignHorz,
                          TkcAlignmentVert AAlignVert, bool AMultiLine, bool AShowEndEllipsis, std::string_view AText,
                          TFont* AFont, TColor ATextColor, TColor ABkColor,
                          const TkcCellBackgroundEvent& OnDrawBackground = nullptr) const;
  // Takes the same arguments as DrawHeader, so a control can switch between the two without other
  // changes. Only ultra-flat gives it a body of its own.
  virtual void DrawHeaderAlternative(TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect,
                                     TkcNeighbors ANeighbors, TkcBorders ABorders, TkcPainterButtonState AState,
                                     TAlignment AAlignHorz, TkcAlignmentVert AAlignVert, bool AMultiLine,
                                     bool AShowEndEllipsis, std::string_view AText, TFont* AFont, TColor ATextColor,
                                     TColor ABkColor, const TkcCellBackgroundEvent& OnDrawBackground = nullptr) const;
  // Empty to match HeaderFrameWidth 0. The themed style does not override it and so inherits the
  // standard border.
  virtual void DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                                TkcBorders ABorders) const {}
  virtual void DrawHeaderPressedEffect(TkcCanvas* ACanvas, const TRect& R) const;
  // Does nothing, in step with the zero SortMarkExtent. A style that draws a mark must also report
  // its size, or no room is kept for it.
  virtual void DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const {}
  // Ignores the neighbours and gives every edge. Ultra-flat overrides this to choose the edges by
  // the cells next to the header, so pass the true neighbours even where this version makes no use
  // of them.
  virtual TkcBorders HeaderEdges(TkcNeighbors ANeighbors) const { return kcAllBorders; }
  virtual int32_t HeaderFrameWidth() const { return 0; }
  virtual TRect HeaderBounds(const TRect& R, TkcNeighbors ANeighbors, TkcBorders ABorders = kcAllBorders) const;
  virtual TRect HeaderContentBounds(const TRect& R, TkcBorders ABorders = kcAllBorders) const;
  virtual bool HeaderUsesCellBackground() const { return true; }
  // The frame is counted twice, top and bottom, and 4 more pixels are added. A font height of 20
  // gives 20 + 0 + 4 = 24 here and 20 + 2 + 4 = 26 in a style with a frame of 1. HeaderFrameWidth
  // is virtual, so a style changes the height by overriding that alone.
  virtual int32_t HeaderHeight(int32_t AFontHeight) const { return AFontHeight + 2 * HeaderFrameWidth() + 4; }
  virtual int32_t HeaderWidth(TkcCanvas* ACanvas, TkcBorders ABorders, TFont* AFont, std::string_view AText) const;
  virtual bool HeaderHotTrack() const { return false; }
  // The area kept for the mark, as opposed to SortMarkExtent, the mark itself. None of the four
  // styles overrides this one; they change only the mark's extent.
  virtual TSize SortMarkAreaExtent() const;
  virtual TSize SortMarkExtent() const { return TSize{0, 0}; }
  // 97 to 107: footers
  virtual void DrawFooterCell(TkcCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignHorz,
                              TkcAlignmentVert AAlignVert, bool AMultiLine, bool AShowEndEllipsis,
                              std::string_view AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                              const TkcCellBackgroundEvent& OnDrawBackground = nullptr) const;
  virtual TkcBorders FooterBorders() const { return kcAllBorders; }
  // Thickness of one side; FooterBorders says which sides have it. Layout code needs both, since
  // ultra-flat has a thickness of 1 on two sides only.
  virtual int32_t FooterBorderSize() const { return 0; }
  virtual int32_t FooterCellBorderSize() const { return 0; }
  virtual int32_t FooterCellOffset() const { return 0; }
  virtual bool FooterSeparatorVisible() const { return true; }
  virtual TColor FooterSeparatorColor() const { return clBtnShadow; }
  // Ask FooterSeparatorVisible before reserving this space: the themed style answers false there
  // but still inherits the 1 from here.
  virtual int32_t FooterSeparatorSize() const { return 1; }
  virtual void DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const {}
  virtual void DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const {}
  // Shares its virtual colour and size with layout code through FooterSeparatorColor and
  // FooterSeparatorSize, so R should be made with that size.
  virtual void DrawFooterSeparator(TkcCanvas* ACanvas, const TRect& R) const;
  // 108 to 122: small buttons
  virtual void DrawCheckButtonInRect(TkcCanvas* ACanvas, const TRect& R, bool AChecked,
                                     TkcPainterButtonState AState) const;
  virtual void DrawCloseButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const;
  // The base draws nothing although DropDownButtonSize reports a width of 15; the four styles each
  // provide the drawing.
  virtual void DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                  bool AHighlighted) const {}
  virtual TSize CheckButtonSize() const { return TSize{13, 13}; }
  virtual TSize CloseButtonSize() const { return TSize{16, 14}; }
  // Only the width is meaningful. The caller has to supply the height, because a rect made
  // straight from 15 by 0 is empty and would draw nothing.
  virtual TSize DropDownButtonSize() const { return TSize{15, 0}; }
  virtual bool DropDownButtonHasFrame() const { return true; }
  virtual TSize NavigatorButtonSize() const { return TSize{16, 14}; }
  virtual TSize FilterDropDownButtonSize() const { return TSize{16, 14}; }
  // Differs by style: 13 here and in standard and flat, 12 in ultra-flat, 15 in themed. Fetch it
  // again after the look changes.
  virtual TSize SmallButtonSize() const { return TSize{13, 13}; }
  virtual TSize PinButtonSize() const { return TSize{16, 14}; }
  virtual TSize CaptionButtonSize() const { return TSize{16, 14}; }
  virtual void DrawCrossButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const;
  virtual void DrawCrossGlyph(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const;
  // APinned: 0 draws the pin that pins, 1 the one that unpins.
  virtual void DrawPinButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AHorizontal, int32_t APinned,
                             TkcPainterButtonState AState) const;
  // 123 to 128: tabs
  virtual void DrawTab(TkcCanvas* ACanvas, const TRect& R, std::string_view AText, TFont* AFont, TColor ATextColor,
                       TkcPainterButtonState AState, bool AVertical, TkcBorders ABorders) const {}
  // ASide: 0 left, 1 top, 2 right, 3 bottom.
  virtual void DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                           bool AVertical) const {}
  virtual void DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical, TkcBorders ABorders) const {}
  // False goes with the empty DrawTab: standard, flat and ultra-flat override neither, so with
  // them a control has to paint the tab's face and text by itself. DrawTabStripBackground and
  // DrawTabEdge still do their part.
  virtual bool TabBackgroundThemed() const { return false; }
  virtual bool TabTextThemed() const { return false; }
  virtual int32_t TabFrameWidth(bool AVertical) const { return 0; }
  // 129 to 134
  virtual void DrawIndicatorCell(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors, TkcBorders ABorders,
                                 TkcPainterButtonState AState, int32_t AKind) const;
  // No style overrides this, not even the themed one, which overrides DrawIndicatorCell only. Any
  // difference between styles here has to come from the other virtual methods.
  virtual void DrawIndicatorCellAlternative(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                                            TkcBorders ABorders, TkcPainterButtonState AState, int32_t AKind) const;
  virtual bool IndicatorImagesVisible() const { return true; }
  virtual void DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R, TkcPainterScrollBarPart APart,
                                 TkcPainterButtonState AState) const;
  // AArrows: 1 left, 2 right, 3 both.
  virtual void DrawHeaderWithArrows(TkcCanvas* ACanvas, const TRect& R, std::string_view AText, TFont* AFont,
                                    TColor ATextColor, TColor ABkColor, TkcPainterButtonState AState, int32_t AArrows,
                                    TkcNeighbors ANeighbors) const;
  // The rect is const here, so the caller's copy is not shrunk as it is by DrawBorder.
  virtual void DrawBorderInRect(TkcCanvas* ACanvas, const TRect& R) const;

  // Helpers every painter shares.
  void DrawArrowPair(TkcCanvas* ACanvas, const TRect& R, TColor AColor, int32_t AWhich) const;
  // The triangle of an arrow centred in R (without squaring R).
  static void DrawArrowTriangle(TkcCanvas* ACanvas, const TRect& R, TColor AColor, TkcPainterArrow AArrow);
  // Static, so it knows nothing of the style in use: any variation has to come in through the
  // arguments. The colour defaults to that of button text.
  static void DrawExpandSign(TkcCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clBtnText);
  static void DrawCrossGlyphLines(TkcCanvas* ACanvas, const TRect& R, TColor AFirst, TColor ASecond,
                                  TColor ASecondEnds);
};

// Also the parent of the themed style, which uses these methods as its fallback. A change here
// therefore shows in themed controls too, both where that class has no override and where a theme
// does not open.
class TkcStandardLookAndFeelPainter : public TkcCustomLookAndFeelPainter {
  KLV_CLASS(TkcStandardLookAndFeelPainter, TkcCustomLookAndFeelPainter)
 public:
  static TkcLookAndFeelPainterClass Instance();
  // The same number as the base returns, so 1 does not tell this painter from the base one;
  // compare with Instance for that.
  int32_t LookAndFeelStyle() const override { return 1; }
  int32_t BorderSize() const override { return 2; }
  void DrawBorder(TkcCanvas* ACanvas, TRect& R) const override;
  int32_t ButtonFrameWidth(TkcPainterButtonState AState = pbsNormal) const override {
    // The default button gives up one more pixel on each side. A button 75 wide keeps 75 - 6 = 69
    // inside in that state and 75 - 4 = 71 in the others, so text bounds must be worked out with
    // the state that is drawn.
    return AState == pbsDefault ? 3 : 2;
  }
  int32_t ButtonCaptionIndent() const override { return 1; }
  int32_t ButtonPressedShift() const override { return 1; }
  void DrawButtonBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AExpanded) const override;
  void DrawGroupExpandButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                             bool AExpanded) const override;
  int32_t ExpandButtonSize() const override { return 12; }
  void DrawCheckBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                        TkcBorders ABorders) const override;
  void DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const override;
  // Makes headers 2 pixels higher than the base through HeaderHeight, which adds this value twice.
  int32_t HeaderFrameWidth() const override { return 1; }
  TSize SortMarkExtent() const override { return TSize{8, 7}; }
  int32_t FooterBorderSize() const override { return 1; }
  int32_t FooterCellBorderSize() const override { return 1; }
  int32_t FooterCellOffset() const override { return 1; }
  void DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                          bool AHighlighted) const override;
  void DrawCrossGlyph(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                   bool AVertical) const override;
  void DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical, TkcBorders ABorders) const override;
  int32_t TabFrameWidth(bool AVertical) const override { return 1; }
  void DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R, TkcPainterScrollBarPart APart,
                         TkcPainterButtonState AState) const override;
  // Only this class overrides it, and the themed style inherits the result; flat and ultra-flat
  // use the base version.
  void DrawHeaderWithArrows(TkcCanvas* ACanvas, const TRect& R, std::string_view AText, TFont* AFont, TColor ATextColor,
                            TColor ABkColor, TkcPainterButtonState AState, int32_t AArrows,
                            TkcNeighbors ANeighbors) const override;
};

// Derives from the base and not from the standard style, so standard's own DrawGroupExpandButton
// and DrawHeaderWithArrows do not apply here; the base versions run. Many metrics equal
// standard's, but they are separate constants and have to be changed in both places.
class TkcFlatLookAndFeelPainter : public TkcCustomLookAndFeelPainter {
  KLV_CLASS(TkcFlatLookAndFeelPainter, TkcCustomLookAndFeelPainter)
 public:
  static TkcLookAndFeelPainterClass Instance();
  int32_t LookAndFeelStyle() const override { return 0; }
  int32_t BorderSize() const override { return 1; }
  void DrawBorder(TkcCanvas* ACanvas, TRect& R) const override;
  int32_t ButtonFrameWidth(TkcPainterButtonState AState = pbsNormal) const override {
    // One pixel less than standard in each state: a button 75 wide keeps 71 inside as the default
    // button and 73 otherwise.
    return AState == pbsDefault ? 2 : 1;
  }
  int32_t ButtonCaptionIndent() const override { return 1; }
  int32_t ButtonPressedShift() const override { return 1; }
  void DrawButtonBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AExpanded) const override;
  int32_t ExpandButtonSize() const override { return 11; }
  void DrawCheckBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                        TkcBorders ABorders) const override;
  void DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const override;
  int32_t HeaderFrameWidth() const override { return 1; }
  TSize SortMarkExtent() const override { return TSize{8, 7}; }
  int32_t FooterBorderSize() const override { return 1; }
  int32_t FooterCellBorderSize() const override { return 1; }
  int32_t FooterCellOffset() const override { return 1; }
  void DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                          bool AHighlighted) const override;
  void DrawCrossGlyph(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                   bool AVertical) const override;
  void DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical, TkcBorders ABorders) const override;
  int32_t TabFrameWidth(bool AVertical) const override { return 1; }
  void DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R, TkcPainterScrollBarPart APart,
                         TkcPainterButtonState AState) const override;
};

// A sibling of flat, not a subclass, though several metrics agree. It brings four colour methods
// of its own at the end; they are not in the base, so code holding a TkcLookAndFeelPainterClass
// cannot call them without a cast.
class TkcUltraFlatLookAndFeelPainter : public TkcCustomLookAndFeelPainter {
  KLV_CLASS(TkcUltraFlatLookAndFeelPainter, TkcCustomLookAndFeelPainter)
 public:
  static TkcLookAndFeelPainterClass Instance();
  int32_t LookAndFeelStyle() const override { return 2; }
  // Also decides the grid lines, because the inherited DefaultGridLineColor asks for index 6
  // through this method.
  TColor DefaultColor(int32_t Index) const override;
  int32_t BorderSize() const override { return 1; }
  void DrawBorder(TkcCanvas* ACanvas, TRect& R) const override;
  int32_t ButtonFrameWidth(TkcPainterButtonState AState = pbsNormal) const override {
    return AState == pbsDefault ? 2 : 1;
  }
  TColor ButtonFaceColor(TkcPainterButtonState AState) const override;
  TRect ButtonFocusBounds(TkcCanvas* ACanvas, const TRect& R) const override;
  // Takes the count first and the index second, the reverse of DrawButtonInGroup below. The widths
  // given here and the edges drawn there must be changed together, or the button contents and the
  // group's lines no longer meet.
  TRect ButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const override;
  int32_t ButtonCaptionIndent() const override { return 2; }
  int32_t ButtonPressedShift() const override { return 0; }
  TColor ButtonSymbolColor(TkcPainterButtonState AState) const override;
  // The argument is dropped on purpose of the signature: symbols are drawn as normal in every
  // state, and ButtonSymbolColor, overridden above, is what can still vary with the state.
  TkcPainterButtonState ButtonSymbolState(TkcPainterButtonState) const override { return pbsNormal; }
  void DrawButtonInGroup(TkcCanvas* ACanvas, const TRect& R, TColor AColor, int32_t AButtonIndex, int32_t AButtonCount,
                         TkcPainterButtonState AState) const override;
  void DrawButtonBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawButtonGroupBorder(TkcCanvas* ACanvas, const TRect& R, bool AHighlighted, bool ADark) const override;
  void DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AExpanded) const override;
  int32_t ExpandButtonSize() const override { return 11; }
  bool HotTrackStyle() const override { return true; }
  void DrawCheckBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawHeaderAlternative(TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect, TkcNeighbors ANeighbors,
                             TkcBorders ABorders, TkcPainterButtonState AState, TAlignment AAlignHorz,
                             TkcAlignmentVert AAlignVert, bool AMultiLine, bool AShowEndEllipsis,
                             std::string_view AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                             const TkcCellBackgroundEvent& OnDrawBackground = nullptr) const override;
  void DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                        TkcBorders ABorders) const override;
  void DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const override;
  TkcBorders HeaderEdges(TkcNeighbors ANeighbors) const override;
  int32_t HeaderFrameWidth() const override { return 1; }
  // Width and height are the other way round from standard and flat, 7 by 8 against 8 by 7. Do not
  // reuse one style's mark rect for another.
  TSize SortMarkExtent() const override { return TSize{7, 8}; }
  // Only two sides, so layout that takes FooterBorderSize off each side in the set loses 1 pixel
  // per axis here, and 2 with a full set.
  TkcBorders FooterBorders() const override { return TkcBorders{bRight, bBottom}; }
  int32_t FooterBorderSize() const override { return 1; }
  int32_t FooterCellBorderSize() const override { return 1; }
  int32_t FooterCellOffset() const override { return 2; }
  void DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                          bool AHighlighted) const override;
  TSize CloseButtonSize() const override { return TSize{16, 15}; }
  TSize SmallButtonSize() const override { return TSize{12, 12}; }
  void DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                   bool AVertical) const override;
  void DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical, TkcBorders ABorders) const override;
  int32_t TabFrameWidth(bool AVertical) const override { return 1; }
  void DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R, TkcPainterScrollBarPart APart,
                         TkcPainterButtonState AState) const override;
  // 135 to 138
  virtual TColor FrameColorOfState(TkcPainterButtonState AState) const {
    // Every state except pbsNormal gets the highlight colour, pbsDisabled and pbsDefault included.
    // A caller that wants a plain frame for a disabled element has to pass pbsNormal.
    return AState == pbsNormal ? clBtnShadow : clHighlight;
  }
  virtual TColor TabEdgeColor() const { return clBtnShadow; }
  virtual TColor TabDarkEdgeColor() const { return clBtnText; }
  // Equals the highlight colour in FrameColorOfState, but neither method calls the other. A
  // subclass that wants another hot colour throughout has to override both.
  virtual TColor HotFrameColor() const { return clHighlight; }
};

// Draws through the visual styles; every operation falls back to the standard (or base)
// drawing when its theme class does not open.
class TkcWinXPLookAndFeelPainter : public TkcStandardLookAndFeelPainter {
  KLV_CLASS(TkcWinXPLookAndFeelPainter, TkcStandardLookAndFeelPainter)
 public:
  static TkcLookAndFeelPainterClass Instance();
  int32_t LookAndFeelStyle() const override { return 3; }
  TColor DefaultColor(int32_t Index) const override;
  void DrawArrowButton(TkcCanvas* ACanvas, const TRect& R, bool AWithFace, TkcPainterArrow AArrow,
                       TkcPainterButtonState AState) const override;
  void DrawButtonFace(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  // Not a constant like in the other styles, because the answer depends on whether the theme class
  // opens. Do not keep it beyond the current drawing or layout pass; the themes may change in
  // between.
  int32_t BorderSize() const override;
  // Has to take the same way as BorderSize, theme or fallback, so that R shrinks by the width the
  // control was told.
  void DrawBorder(TkcCanvas* ACanvas, TRect& R) const override;
  int32_t ButtonFrameWidth(TkcPainterButtonState AState = pbsNormal) const override;
  TColor ButtonFaceColor(TkcPainterButtonState AState) const override;
  TRect ButtonFocusBounds(TkcCanvas* ACanvas, const TRect& R) const override;
  TRect ButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const override;
  int32_t ButtonCaptionIndent() const override { return 2; }
  int32_t ButtonPressedShift() const override { return 0; }
  TColor ButtonSymbolColor(TkcPainterButtonState AState) const override;
  // Repeats the base's default arguments, and they must stay equal: calls through the base pointer
  // use the base's values even though this body runs.
  void DrawButton(TkcCanvas* ACanvas, const TRect& R, std::string_view ACaption, TkcPainterButtonState AState,
                  bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault) const override;
  void DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AExpanded) const override;
  bool ExpandButtonOwnBackground() const override { return false; }
  void DrawGroupExpandButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                             bool AExpanded) const override;
  void DrawSmallExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor ABorderColor, TColor AColor,
                             bool AExpanded) const override;
  int32_t ExpandButtonSize() const override;
  int32_t GroupExpandButtonSize() const override;
  bool HotTrackStyle() const override { return true; }
  // Goes with the overridden DrawGroupExpandButton and GroupExpandButtonSize; the three have to
  // agree on where the button is, also when the theme does not open.
  bool PtInGroupExpandButton(const TRect& R, TPoint P) const override;
  int32_t SmallExpandButtonSize() const override;
  int32_t CheckBorderSize() const override;
  void DrawCheckMark(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState, bool AChecked,
                     TColor AMarkColor) const override;
  void DrawCheckBorder(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawRadioButton(TkcCanvas* ACanvas, int32_t X, int32_t Y, TkcPainterButtonState AState, bool AChecked,
                       bool AFocused, bool AHotFrame, TColor ABkColor = clDefault) const override;
  void DrawHeader(TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect, TkcNeighbors ANeighbors,
                  TkcBorders ABorders, TkcPainterButtonState AState, TAlignment AAlignHorz, TkcAlignmentVert AAlignVert,
                  bool AMultiLine, bool AShowEndEllipsis, std::string_view AText, TFont* AFont, TColor ATextColor,
                  TColor ABkColor, const TkcCellBackgroundEvent& OnDrawBackground = nullptr) const override;
  // Empty so that the base effect is not laid over a themed header. DrawHeader receives AState and
  // can show the pressed look by itself.
  void DrawHeaderPressedEffect(TkcCanvas*, const TRect&) const override {}
  void DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const override;
  int32_t HeaderFrameWidth() const override;
  bool HeaderUsesCellBackground() const override { return false; }
  bool HeaderHotTrack() const override { return true; }
  TSize SortMarkExtent() const override { return TSize{7, 8}; }
  void DrawFooterCell(TkcCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignHorz, TkcAlignmentVert AAlignVert,
                      bool AMultiLine, bool AShowEndEllipsis, std::string_view AText, TFont* AFont, TColor ATextColor,
                      TColor ABkColor, const TkcCellBackgroundEvent& OnDrawBackground = nullptr) const override;
  int32_t FooterBorderSize() const override;
  int32_t FooterCellBorderSize() const override;
  int32_t FooterCellOffset() const override;
  // A constant, so the separator stays off in this style even when other elements fall back to
  // standard drawing.
  bool FooterSeparatorVisible() const override { return false; }
  void DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const override;
  void DrawCloseButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                          bool AHighlighted) const override;
  TSize CheckButtonSize() const override;
  TSize CloseButtonSize() const override;
  TSize SmallButtonSize() const override { return TSize{15, 15}; }
  TSize PinButtonSize() const override;
  void DrawCrossButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const override;
  void DrawPinButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AHorizontal, int32_t APinned,
                     TkcPainterButtonState AState) const override;
  void DrawTab(TkcCanvas* ACanvas, const TRect& R, std::string_view AText, TFont* AFont, TColor ATextColor,
               TkcPainterButtonState AState, bool AVertical, TkcBorders ABorders) const override;
  void DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                   bool AVertical) const override;
  void DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical, TkcBorders ABorders) const override;
  bool TabBackgroundThemed() const override;
  bool TabTextThemed() const override;
  int32_t TabFrameWidth(bool AVertical) const override;
  // DrawIndicatorCellAlternative is not overridden along with this, so that call still enters the
  // base version.
  void DrawIndicatorCell(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors, TkcBorders ABorders,
                         TkcPainterButtonState AState, int32_t AKind) const override;
  void DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R, TkcPainterScrollBarPart APart,
                         TkcPainterButtonState AState) const override;
  // Text through the visual styles (nothing for an empty text).
  virtual void DrawThemedText(TkcCanvas* ACanvas, HTHEME ATheme, TFont* AFont, TColor ATextColor,
                              std::string_view AText, TAlignment AAlignHorz, TkcAlignmentVert AAlignVert,
                              bool AMultiLine, bool AShowEndEllipsis, const TRect& R, int32_t APart,
                              int32_t AState) const;
};

// The painter the owner of ALookAndFeel draws with now.
TkcLookAndFeelPainterClass PainterClassOfLookAndFeel(const TkcLookAndFeel* ALookAndFeel);

// The radio-button images (96), built on first use and dropped when system colours change.
class TkcRadioButtonImageList : public TObject {
  KLV_CLASS(TkcRadioButtonImageList, TObject)
 public:
  void Prepare();
  // Masked when ABkColor is clDefault, else over a fill of that colour.
  void DrawImage(TkcCanvas* ACanvas, int32_t AIndex, int32_t X, int32_t Y, TColor ABkColor);
  void Reset();
  // The pointer is the only sign that the images exist. FWidth and FHeight start at 12, so they
  // say nothing about whether Prepare has run.
  bool Prepared() const { return FImages != nullptr; }
  int32_t ImageWidth() const { return FWidth; }
  int32_t ImageHeight() const { return FHeight; }

 private:
  // Owned here, so dropping the pointer frees the bitmap; do not keep the raw pointer across
  // Reset. With cells 12 wide the strip is 96 * 12 = 1152 pixels, and image 5 starts at x = 60.
  std::unique_ptr<TBitmap> FImages;  // 96 cells side by side; magenta where masked
  // Size of one cell, not of the strip. The starting values let ImageWidth and ImageHeight answer
  // before the images are built.
  int32_t FWidth = 12, FHeight = 12;
};
TkcRadioButtonImageList* RadioButtonImageList();
// The index of a radio image.
int32_t RadioButtonImageIndex(bool AOuterFlag, bool AInnerFlag, int32_t AStyle, bool AChecked,
                              TkcPainterButtonState AState);

// The primary system-colour notifier: drops the radio-button images.
class TSystemPaletteChangedNotifier : public TkcSystemPaletteChangedNotifier {
  KLV_CLASS(TSystemPaletteChangedNotifier, TkcSystemPaletteChangedNotifier)
 public:
  TSystemPaletteChangedNotifier() : TkcSystemPaletteChangedNotifier(true) {}
  // Needed because a finished bitmap holds fixed pixels: without dropping it, radio buttons would
  // keep the old system colours. Nothing has to be rebuilt at once, since the next use does that.
  void FireChanged() override;
};

// The shared bitmaps of the painters.
TCustomImageList* IndicatorImages();
// Two bitmaps, chosen by APressed. The result is a shared object that the caller must not free,
// and it is better fetched for each drawing than stored, because RebuildScrollBarTrackBitmaps
// renews them.
TBitmap* ScrollBarTrackBitmap(bool APressed);
void RebuildScrollBarTrackBitmaps();
// Shared like the track bitmaps, so it is neither to be freed nor drawn into; a change would show
// in every pin button that uses it.
TBitmap* PinBitmap(bool AAutoHideOn);
// Makes the primary system-colour notifier exist (done by the first painter use).
void EnsurePainterResources();
