// The tab painters: the base (the operations the tab control and its layout call, the
// shared drawing of a tab's image and text), the standard painter (measuring, navigator
// strip, page frame, the tab-painting pipeline, per-family constants), and the four
// registered styles: Tabs (classic three-dimensional or themed tabs), Buttons,
// FlatButtons and Flat.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lookandfeel/kcPC.h"

// Declares the painters that measure, place and draw the tabs, page frame and navigator buttons of
// a tab control. Facts about a style that are needed without an instance are static functions,
// which the metaclass template turns into virtual calls; work on a live control goes through the
// virtual methods of a painter object. The custom base fixes the set of operations, the standard
// painter adds smaller overridable steps for measuring and painting, and the concrete styles
// replace some of those steps. Layout results, button rectangles and saved clip regions are kept
// in the painter's fields between steps.
class TkcPCCustomPainter;

// The metaclass of the painter classes: the class-level operations come from the static
// functions of the class (or of its nearest base that declares them).
template <class T>
class TkcPCPainterMeta : public klv::classlib::TMetaClassOf<T>, public TkcPCPainterClassOps {
 public:
  using klv::classlib::TMetaClassOf<T>::TMetaClassOf;
  // The metaclass object is itself the class reference, so no separate lookup is needed to get
  // from the operations to the class.
  TClass GetClass() const override { return this; }
  TkcPCCustomPainter* Construct(TkcCustomTabControl* AControl) const override {
    // An abstract painter is not constructible, so for it the new expression is dropped at compile
    // time and the call raises at run time instead. Without this test the template could not be
    // instantiated for the abstract painter classes.
    if constexpr (std::is_constructible_v<T, TkcCustomTabControl*>)
      return new T(AControl);
    else
      klv::classlib::RaiseCannotCreate(this);
  }
  // Each forwarder relies on ordinary name lookup in T, where the nearest declaration hides the
  // ones further up. For TkcPCButtonsPainter, GetStyleID finds its own 2, GetBaseStyle finds
  // tsButtons in TkcPCButtonedPainter and IsStandardPainter finds true in TkcPCStandardPainter.
  TkcPCBaseStyle GetBaseStyle() const override { return T::GetBaseStyle(); }
  TkcPCStyleID GetStyleID() const override { return T::GetStyleID(); }
  std::string GetStyleName() const override { return T::GetStyleName(); }
  bool AcceptsLookAndFeel(TkcLookAndFeel* L) const override { return T::AcceptsLookAndFeel(L); }
  bool IsDefaultForLookAndFeel(TkcLookAndFeel* L) const override { return T::IsDefaultForLookAndFeel(L); }
  bool MainTabRowNextToPage() const override { return T::MainTabRowNextToPage(); }
  bool AllowsMultiSelection() const override { return T::AllowsMultiSelection(); }
  bool IsStandardPainter() const override { return T::IsStandardPainter(); }
  bool ActsAsButtons() const override { return T::ActsAsButtons(); }
};

// The hot-track colour: the system hot-light colour on the systems that have one, pure
// blue on the others (read once).
TColor PCHotTrackColor();
// clBtnFace with each channel raised by 20 (above 235: 255), computed at start-up.
TColor FlatPainterHighlightColor();
// Takes the face colour as an argument, so the result does not depend on the current system
// colours. By the rule above, a channel of 200 becomes 220, 235 becomes exactly 255, and 240 stops
// at 255 instead of leaving the byte range.
TColor ComputeFlatHighlightColor(TColor Face);

class TkcPCCustomPainter : public TObject {
  KLV_CLASS(TkcPCCustomPainter, TObject)
 public:
  // Derived painters inherit this alias, so TMetaOf names the painter metaclass in all of them,
  // not just a plain class reference.
  template <class T>
  using TMetaOf = TkcPCPainterMeta<T>;

  // The pointer is stored as given, with no null check here.
  explicit TkcPCCustomPainter(TkcCustomTabControl* AControl) : FControl(AControl) {}
  ~TkcPCCustomPainter() override;

  // Class-level operations.
  static TkcPCBaseStyle GetBaseStyle() { return tsTabs; }
  // An intermediate class that declares no identifier of its own, such as TkcPCStandardPainter,
  // reports pcsNone through this default.
  static TkcPCStyleID GetStyleID() { return pcsNone; }
  static std::string GetStyleName() { return ""; }
  // A style has to declare its own version to accept any look and feel; TkcPCButtonsPainter does
  // not, so it answers false for all of them.
  static bool AcceptsLookAndFeel(TkcLookAndFeel*) { return false; }
  static bool IsDefaultForLookAndFeel(TkcLookAndFeel*) { return false; }
  static bool MainTabRowNextToPage() { return true; }
  static bool AllowsMultiSelection() { return false; }
  static bool IsStandardPainter() { return false; }
  static bool ActsAsButtons() { return false; }
  // Goes through the run-time class of the object. Calling a static such as GetStyleID directly in
  // a base method would bind to the base's version and give pcsNone even for a concrete style.
  TkcPCPainterClass ClassOps() const { return PainterClassOf(ClassType()); }

  // Instance operations, in slot order.
  virtual int32_t CalculateTabNormalHeight() = 0;
  virtual int32_t CalculateTabNormalWidth(TkcTab* Tab) = 0;
  // R is output only: the incoming value is overwritten, here with a zero correction on all four
  // sides.
  virtual void GetTabCorrection(int32_t VisibleIndex, TRect& R) { R = TRect{0, 0, 0, 0}; }
  // Receives only a background colour, so the tab, its rectangles and its text have to be in the
  // fields below before the call.
  virtual void DrawTabImageAndText(TColor BackgroundColor);
  virtual void GetClientRect(TRect& R) = 0;
  virtual void GetDisplayRect(TRect& R) = 0;
  virtual TRect GetGoButtonRect() = 0;
  virtual TPoint GetGoButtonCorner(TSize Size) = 0;
  virtual TPoint GetMinTabPart() { return TPoint{4, 4}; }
  virtual int32_t GetMinTabWidth() = 0;
  // Part and State are both written even when there is no themed part, so callers never read
  // uninitialised values.
  virtual void GetTabThemePartAndState(int32_t VisibleIndex, int32_t& Part, int32_t& State) { Part = State = 0; }
  // (along-row gap, between-rows gap).
  virtual TPoint GetTabsGap() { return TPoint{0, 0}; }
  virtual void CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) = 0;
  virtual bool IsNativePainting() { return false; }
  virtual bool GetNavigatorButtonAt(int32_t X, int32_t Y, TkcPCNavigatorButton& Button) = 0;
  // A second test after the rectangle hit, for shapes that do not fill their rectangle. The
  // default accepts the point whatever its coordinates.
  virtual bool ConfirmTabHit(int32_t VisibleIndex, int32_t X, int32_t Y) { return true; }
  virtual void Paint() = 0;
  virtual void PaintNavigatorButtons() = 0;
  virtual void PaintPageFrame() = 0;
  virtual void PaintExtra() {}
  virtual void PaintTabs() = 0;
  // The repaint hooks do nothing at this level; TkcPCStandardPainter overrides them, so a painter
  // derived directly from this class must do the same to show state changes.
  virtual void RepaintNavigatorButton(TkcPCNavigatorButton Button, TkcNavigatorButtonState OldState) {}
  virtual void RepaintNavigatorArea() {}
  virtual void RepaintTab(int32_t VisibleIndex, TkcPCTabChange Kind) {}
  virtual void RepaintTabsArea();

  // Shared services.
  void SaveClip();
  void RestoreClip();
  bool ClipToRect(const TRect& R, bool Intersect);
  void DrawPolyline(const TPoint* Points, int32_t Count, TColor Color);
  void InvalidateRect(const TRect& R);
  TkcCanvas* Canvas() const;
  TkcCustomTabControl* Control() const { return FControl; }

 protected:
  TkcCustomTabControl* FControl;
  // Each entry owns its region, so removing it or destroying the painter frees the region. The
  // unique pointers also make the painter non-copyable.
  std::vector<std::unique_ptr<TkcRegion>> FClipStack;
  TRect FImageRect{0, 0, 0, 0}, FTextRect{0, 0, 0, 0};
  // Starts at -1, which is no valid visible index, until a tab has been chosen.
  int32_t FTabVisibleIndex = -1;
  std::string FText;
};

// Still abstract: GetTabColor and PaintTabFrame are left pure, so a usable style must supply at
// least these two.
class TkcPCStandardPainter : public TkcPCCustomPainter {
  KLV_CLASS(TkcPCStandardPainter, TkcPCCustomPainter)
 public:
  using TkcPCCustomPainter::TkcPCCustomPainter;
  static bool IsStandardPainter() { return true; }
  // Asks the run-time class, so shared code can branch on the family: tsTabs for the Tabs and Flat
  // styles, tsButtons for Buttons and tsFlatButtons for FlatButtons.
  TkcPCBaseStyle Family() const { return ClassOps()->GetBaseStyle(); }

  int32_t CalculateTabNormalHeight() override;
  int32_t CalculateTabNormalWidth(TkcTab* Tab) override;
  // The call is virtual, so a style that overrides only GetDisplayRect, as the buttoned and flat
  // painters do, changes its client rectangle along with it. TkcPCTabsPainter overrides both
  // because its two rectangles are computed separately.
  void GetClientRect(TRect& R) override { GetDisplayRect(R); }
  void GetDisplayRect(TRect& R) override;
  TRect GetGoButtonRect() override;
  TPoint GetGoButtonCorner(TSize Size) override;
  int32_t GetMinTabWidth() override;
  TPoint GetTabsGap() override;
  void CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) override;
  bool GetNavigatorButtonAt(int32_t X, int32_t Y, TkcPCNavigatorButton& Button) override;
  void Paint() override;
  void PaintNavigatorButtons() override;
  void PaintPageFrame() override;
  void PaintTabs() override;
  void RepaintNavigatorButton(TkcPCNavigatorButton Button, TkcNavigatorButtonState OldState) override;
  void RepaintNavigatorArea() override;
  void RepaintTab(int32_t VisibleIndex, TkcPCTabChange Kind) override;
  void RepaintTabsArea() override;

  // Operations added by the standard painter, in slot order.
  virtual void PaintTab(int32_t VisibleIndex);
  virtual void PlaceNavigatorButtons(TkcPCNavigatorButtons Buttons);
  virtual void CalcNavigatorArea(TkcPCNavigatorButtons Buttons);
  virtual int32_t GetNavigatorAreaLength(TkcPCNavigatorButtons Buttons);
  // Size across the strip, while GetNavigatorButtonLength gives the size along it and may differ
  // per button.
  virtual int32_t GetNavigatorButtonBreadth() { return 20; }
  virtual int32_t GetNavigatorButtonLength(TkcPCNavigatorButton Button);
  virtual int32_t GetMinTabHeight();
  virtual int32_t GetMinTabWidthBase() { return 42; }
  virtual void GetImageMargins(int32_t VisibleIndex, TRect& R);
  virtual void GetTextMargins(int32_t VisibleIndex, TRect& R);
  virtual int32_t GetImageTextGap() { return 6; }
  virtual TPoint GetTextPadding(int32_t VisibleIndex);
  virtual TColor GetTabColor(int32_t VisibleIndex) = 0;
  virtual bool GetTabPaintRect(int32_t VisibleIndex, TRect& R);
  virtual TPoint GetShortTextPadding(int32_t VisibleIndex);
  virtual int32_t GetContentHeight();
  virtual bool UsesMainTabMargins(int32_t VisibleIndex);
  virtual void PaintNavigatorButton(TkcPCNavigatorButton Button, const TRect& R);
  virtual void PaintTabFrame(int32_t VisibleIndex) = 0;
  virtual void BuildNavigatorButtonList(TkcPCNavigatorButtons Buttons);
  // Empty hook for styles with themed tabs; of the painters here only TkcPCTabsPainter fills it
  // in.
  virtual void PrepareThemedTab(int32_t VisibleIndex) {}

  struct TNavigatorButtonRecord {
    TkcPCNavigatorButton Button;
    TRect Rect;
  };
  // Returns a reference to the live list, so references or iterators into it do not survive a
  // rebuild of the buttons. NavigatorArea, by contrast, returns a copy.
  const std::vector<TNavigatorButtonRecord>& NavigatorButtonList() const { return FButtons; }
  TRect NavigatorArea() const { return FNavigatorArea; }

 protected:
  // Lays out the tab's image and text in R (the tab's full rectangle).
  void LayoutContent(int32_t VisibleIndex, const TRect& R);
  // The glyph direction of a button: 0 left, 1 right, 2 up, 3 down.
  int32_t GlyphDirection(TkcPCNavigatorButton Button) const;
  // Direction uses the codes returned by GlyphDirection, so the two must change together.
  void DrawGlyph(int32_t Direction, int32_t Scale, TPoint At, TColor Color);
  void DrawFocusMark(int32_t VisibleIndex, const TRect& R);
  // The caption shortened to fit Available pixels ("..." added when a character fits).
  std::string ShortenCaption(const std::string& Caption, int32_t Available);
  // A canvas with the control's font for measuring text.
  TkcCanvas* MeasureCanvas() const;
  // The width of the tab's display caption in the control's font (kept in the tab until
  // either changes).
  int32_t CaptionTextWidth(TkcTab* Tab) const;

  std::vector<TNavigatorButtonRecord> FButtons;
  // Empty until an area has been calculated.
  TRect FNavigatorArea{0, 0, 0, 0};
};

class TkcPCTabsPainter : public TkcPCStandardPainter {
  KLV_CLASS(TkcPCTabsPainter, TkcPCStandardPainter)
 public:
  using TkcPCStandardPainter::TkcPCStandardPainter;
  static TkcPCStyleID GetStyleID() { return 1; }
  static std::string GetStyleName() { return "Tabs"; }
  static bool AcceptsLookAndFeel(TkcLookAndFeel* L);
  // The only style here with its own answer; the others inherit false and are never the default
  // for a look and feel.
  static bool IsDefaultForLookAndFeel(TkcLookAndFeel* L);

  void GetTabCorrection(int32_t VisibleIndex, TRect& R) override;
  void GetDisplayRect(TRect& R) override;
  void GetClientRect(TRect& R) override;
  TColor GetTabColor(int32_t VisibleIndex) override;
  void PaintTabFrame(int32_t VisibleIndex) override;
  void PaintTabs() override;
  void CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) override;
  bool IsNativePainting() override;
  void GetTabThemePartAndState(int32_t VisibleIndex, int32_t& Part, int32_t& State) override;
  void PrepareThemedTab(int32_t VisibleIndex) override;
  void PaintNavigatorButton(TkcPCNavigatorButton Button, const TRect& R) override;
  void PaintPageFrame() override;
  // Names the base explicitly to adjust its result and not recurse: a standard content height of
  // 20 gives 17.
  int32_t GetContentHeight() override { return TkcPCStandardPainter::GetContentHeight() - 3; }
  // Native painting is tested on every call, so the breadth can change between 17 and 20 while the
  // painter lives. Button rectangles calculated before such a change no longer match.
  int32_t GetNavigatorButtonBreadth() override { return IsNativePainting() ? 17 : 20; }
  int32_t GetNavigatorButtonLength(TkcPCNavigatorButton Button) override;
};

// Shared part of the two button styles. It leaves PaintTabFrame pure, so it cannot be created
// itself, and its metaclass raises if asked to.
class TkcPCButtonedPainter : public TkcPCStandardPainter {
  KLV_CLASS(TkcPCButtonedPainter, TkcPCStandardPainter)
 public:
  using TkcPCStandardPainter::TkcPCStandardPainter;
  static TkcPCBaseStyle GetBaseStyle() { return tsButtons; }
  static bool MainTabRowNextToPage() { return false; }
  static bool AllowsMultiSelection() { return true; }
  static bool ActsAsButtons() { return true; }

  bool UsesMainTabMargins(int32_t VisibleIndex) override;
  TColor GetTabColor(int32_t VisibleIndex) override;
  void GetDisplayRect(TRect& R) override;
  void PaintPageFrame() override;
};

class TkcPCButtonsPainter : public TkcPCButtonedPainter {
  KLV_CLASS(TkcPCButtonsPainter, TkcPCButtonedPainter)
 public:
  using TkcPCButtonedPainter::TkcPCButtonedPainter;
  static TkcPCStyleID GetStyleID() { return 2; }
  static std::string GetStyleName() { return "Buttons"; }
  void PaintTabFrame(int32_t VisibleIndex) override;
};

class TkcPCFlatButtonsPainter : public TkcPCButtonedPainter {
  KLV_CLASS(TkcPCFlatButtonsPainter, TkcPCButtonedPainter)
 public:
  using TkcPCButtonedPainter::TkcPCButtonedPainter;
  // Hides the inherited tsButtons, which makes Family() tell the two button styles apart. The row
  // placement, multi-selection and button behaviour still come from TkcPCButtonedPainter.
  static TkcPCBaseStyle GetBaseStyle() { return tsFlatButtons; }
  static TkcPCStyleID GetStyleID() { return 3; }
  static std::string GetStyleName() { return "FlatButtons"; }
  static bool AcceptsLookAndFeel(TkcLookAndFeel* L);
  void PaintTabFrame(int32_t VisibleIndex) override;
  // The other three styles keep the standard PaintTab and vary only the steps around it.
  void PaintTab(int32_t VisibleIndex) override;
};

class TkcPCFlatPainter : public TkcPCStandardPainter {
  KLV_CLASS(TkcPCFlatPainter, TkcPCStandardPainter)
 public:
  using TkcPCStandardPainter::TkcPCStandardPainter;
  // The identifiers in use are 1, 2, 3 and 5, so they are not contiguous and cannot serve as
  // indexes into a list of styles.
  static TkcPCStyleID GetStyleID() { return 5; }
  static std::string GetStyleName() { return "Flat"; }
  static bool AcceptsLookAndFeel(TkcLookAndFeel* L);

  // Four pixels less than the standard result: 20 gives 16.
  int32_t GetContentHeight() override { return TkcPCStandardPainter::GetContentHeight() - 4; }
  int32_t GetMinTabHeight() override { return 17; }
  int32_t CalculateTabNormalHeight() override;
  int32_t GetMinTabWidth() override;
  int32_t CalculateTabNormalWidth(TkcTab* Tab) override;
  TPoint GetTabsGap() override;
  void GetTabCorrection(int32_t VisibleIndex, TRect& R) override;
  void GetImageMargins(int32_t VisibleIndex, TRect& R) override { R = TRect{0, 0, 0, 0}; }
  void GetTextMargins(int32_t VisibleIndex, TRect& R) override;
  TPoint GetTextPadding(int32_t VisibleIndex) override;
  // Shortened and full captions share one padding; the virtual call keeps them equal if a derived
  // class changes GetTextPadding.
  TPoint GetShortTextPadding(int32_t VisibleIndex) override { return GetTextPadding(VisibleIndex); }
  TColor GetTabColor(int32_t VisibleIndex) override;
  int32_t GetNavigatorButtonBreadth() override { return 13; }
  // Matches the breadth of 13, so each button is square and keeps its size whichever way the strip
  // runs.
  int32_t GetNavigatorButtonLength(TkcPCNavigatorButton) override { return 13; }
  int32_t GetNavigatorAreaLength(TkcPCNavigatorButtons Buttons) override;
  void CalcNavigatorArea(TkcPCNavigatorButtons Buttons) override;
  void CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) override;
  void PaintNavigatorButton(TkcPCNavigatorButton Button, const TRect& R) override;
  void GetDisplayRect(TRect& R) override;
  void PaintPageFrame() override;
  void PaintTabs() override;
  void PaintTabFrame(int32_t VisibleIndex) override;

 private:
  // Both neighbours are passed in, so the caller decides which tab counts as the next one.
  void PaintSeparator(int32_t VisibleIndex, int32_t Next);
};

// Registers the four painter classes (Tabs, Buttons, FlatButtons, Flat) once; the tab
// control calls it before it chooses a painter.
void RegisterStandardPainterClasses();
void UnregisterStandardPainterClasses();
