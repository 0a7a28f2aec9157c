// The painters of the dock controls: the standard look and the NET, Office and XP view
// styles. A painter draws for one dock control; its class-level operations (colour
// preparation, the manager's default colour and font) go through the painter's metaclass.
#pragma once

#include <cstdint>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "docking/kdDockControl.h"

// Declared ahead of its definition because CreatePainter below returns a pointer to it.
class TkdDockControlPainter;

// The class-level operations of a painter class.
class TkdDockControlPainterClass : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  // Hands back a raw pointer to a new painter tied to AControl. The template version below
  // allocates it with plain new, so the receiver has to take charge of its lifetime.
  virtual TkdDockControlPainter* CreatePainter(TkdCustomDockControl* AControl) const = 0;
  // The painter classes keep these operations as static functions, which cannot be virtual. Making
  // them virtual here lets a painter class that is picked at run time be driven through one
  // pointer, without a painter or a control at hand.
  virtual void InitManagerColor(TkdDockingManager* AManager) const = 0;
  virtual void InitManagerFont(TkdDockingManager* AManager) const = 0;
  // The three colour operations take neither painter nor control, so whatever they set up belongs
  // to the painter class as a whole and is shared by its painters.
  virtual void CreateColors() const = 0;
  virtual void RefreshColors() const = 0;
  virtual void ReleaseColors() const = 0;
};

// Forwards each virtual class operation to the static function of the same name in T. Since
// T::Name is looked up in T first and then in its bases, a painter that declares none gets the
// nearest inherited one: for the Office painter CreateColors is its own, InitManagerFont is that
// of the NET painter and InitManagerColor that of the base painter.
template <class T>
class TkdDockControlPainterMeta : public TkdDockControlPainterClass {
 public:
  using TkdDockControlPainterClass::TkdDockControlPainterClass;
  // Needs a T that can be built from a control pointer alone; the derived painters get that
  // constructor through their using declarations.
  TkdDockControlPainter* CreatePainter(TkdCustomDockControl* AControl) const override { return new T(AControl); }
  void InitManagerColor(TkdDockingManager* AManager) const override { T::InitManagerColor(AManager); }
  void InitManagerFont(TkdDockingManager* AManager) const override { T::InitManagerFont(AManager); }
  void CreateColors() const override { T::CreateColors(); }
  void RefreshColors() const override { T::RefreshColors(); }
  void ReleaseColors() const override { T::ReleaseColors(); }
};

// The painter class behind a class reference (nullptr when it is not a painter class).
const TkdDockControlPainterClass* kdPainterClass(TClass AClass);

// Colour functions: each channel (system colours resolved first) times P / 100, rounded
// to the nearest integer, halves to the even neighbour; LightColor adds 255 - P% of 255.
TColor DarkColor(TColor AColor, int32_t APercent);
// Worked by the formula above with P = 40: a channel of 100 gives 40, plus 255 - 102 = 153, so
// 193. A channel of 255 stays 255 at any percentage, and P = 0 turns every colour white while P =
// 100 leaves it as it was.
TColor LightColor(TColor AColor, int32_t APercent);
// One-pixel edges on the sides of R (bits: 1 left, 2 top, 4 right, 8 bottom, 16 left and
// top, 32 right and bottom, 64 all four) in the pen pair of Kind.
void DrawEdges(TCanvas* ACanvas, const TRect& R, int32_t ASides, int32_t AKind, TColor AColor);
// The two-pixel frame of a small button of the standard style: raised, or sunk while pressed.
void DrawButtonEdges(TCanvas* ACanvas, const TRect& R, bool Pressed, TColor AColor);
void DrawDockImage(TCanvas* ACanvas, TCustomImageList* AImages, const TRect& R, int32_t AIndex);
// Turns a 32-bit bitmap in place: 1 a quarter turn anticlockwise, 2 a quarter turn
// clockwise (text on a vertical hide bar then reads downwards), 3 a half turn.
void kdRotateBitmap(TBitmap* ABitmap, int32_t AKind);

// Keeps a context's clipping region for a scope. Unlike SaveDC / RestoreDC it leaves the
// selected pen, brush and font alone, which a canvas keeps track of itself (restoring
// them behind its back leaves its own objects selected nowhere, never freed).
class TkdClipScope {
 public:
  explicit TkdClipScope(HDC DC);
  ~TkdClipScope();
  // Not copyable, because two scopes holding the same saved region would both act on that one
  // handle when they end.
  TkdClipScope(const TkdClipScope&) = delete;
  TkdClipScope& operator=(const TkdClipScope&) = delete;

 private:
  HDC FDC;
  HRGN FSaved;
  bool FHad;
};

// The base of the other styles. The metrics are virtual next to the drawing functions because the
// control lays out its frame with the same values it is painted by: CalculateNC takes border
// width, caption height, button size and spacing from here, and NCPaint passes the resulting
// rectangles back to the Draw functions. A style that changes a metric therefore changes both, and
// the frame must be recalculated before it shows.
class TkdDockControlPainter : public TObject {
  KLV_CLASS(TkdDockControlPainter, TObject)
 public:
  // A member name for the painter metaclass template; the derived painters inherit it, so their
  // metaclasses can be built from the same template.
  template <class T>
  using TMetaOf = TkdDockControlPainterMeta<T>;

  // The control pointer is only stored, so the control has to live for as long as its painter is
  // used.
  explicit TkdDockControlPainter(TkdCustomDockControl* AControl) : DockControl(AControl) {}
  TkdCustomDockControl* DockControl;

  // Static, so a derived painter replaces it by declaring a function of the same name, not by
  // overriding. A call written with a class name runs exactly that class's version; only a call
  // through the metaclass follows the painter class chosen at run time.
  static void InitManagerColor(TkdDockingManager* AManager);
  static void InitManagerFont(TkdDockingManager* AManager);
  // The standard look has no class colours to prepare. The NET and XP painters fall back to these
  // empty bodies as well; the Office painter declares its own three.
  static void CreateColors() {}
  static void RefreshColors() {}
  static void ReleaseColors() {}

  virtual TColor GetColor();
  virtual TFont* GetFont();
  virtual TColor GetBorderColor();
  virtual TColor GetCaptionColor(bool IsActive);
  virtual TFont* GetCaptionFont(bool IsActive);
  virtual TColor GetCaptionFontColor(bool IsActive);
  virtual TColor GetCaptionSignColor(bool IsActive, bool IsDown, bool IsHot);
  virtual TColor GetTabsColor();
  virtual TColor GetTabColor(bool IsActive);
  virtual TFont* GetTabFont(bool IsActive);
  virtual TColor GetTabFontColor(bool IsActive);
  virtual TColor GetTabsButtonColor();
  virtual TColor GetTabsButtonSignColor(bool IsEnabled);
  virtual TColor GetHideBarColor();
  virtual TColor GetHideBarButtonColor();
  virtual TFont* GetHideBarButtonFont();
  virtual TColor GetHideBarButtonFontColor();
  // Asked by IsCaptionVertical. True lets a control docked at the top or bottom carry its caption
  // as a strip down its left side, false keeps the caption along the top whatever the dock type.
  virtual bool CanVerticalCaption() { return true; }
  // Counts twice in CalculateNC: the window is shrunk by it on all four sides, and the same width
  // is left free between caption and client area. With the values here a window of 200 x 100 with
  // a horizontal caption has that caption from y = 2 to 18 and its client area from (2, 20) to
  // (198, 98).
  virtual int32_t GetBorderWidth() { return 2; }
  // The side of a square button, centred across the caption: in a height of 16 a button of 12 has
  // (16 - 12) / 2 = 2 pixels on either side.
  virtual int32_t GetCaptionButtonSize() { return 12; }
  virtual int32_t GetCaptionHeight() { return 16; }
  // The gap between two caption buttons; twice this value is kept free at both ends of the
  // caption.
  virtual int32_t GetCaptionSpace() { return 2; }
  virtual int32_t GetSpareMetric() { return 2; }
  // Called first and with the whole window rectangle. NCPaint then clips the border strips away,
  // so later drawing cannot touch them.
  virtual void DrawBorder(TCanvas* ACanvas, const TRect& R);
  // Paints the ground under the text and the buttons, so it has to run before them.
  virtual void DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive);
  // R already leaves out the buttons and the end margins. On a control too narrow for its buttons
  // the right edge of R can lie left of its left edge, so an implementation must cope with a
  // rectangle without width.
  virtual void DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive);
  virtual void DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot);
  virtual void DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, int32_t State);
  // AutoHide is the present state of the control, so the button can look different while the
  // control is auto-hidden.
  virtual void DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool AutoHide);
  // Maximized is true when the control's item is the active child of its side container, which is
  // also the state DoMaximize toggles.
  virtual void DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                  bool Maximized);
  virtual void DrawClient(TCanvas* ACanvas, const TRect& R);
  virtual int32_t GetTabVertOffset() { return 2; }
  virtual int32_t GetTabHorizInterval() { return 4; }
  virtual int32_t GetTabsButtonSize() { return 16; }
  virtual int32_t GetTabHeight();
  virtual void DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect, TkdTabContainerTabsPosition APos);
  virtual void DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
                       TkdTabContainerTabsPosition APos);
  // The styles below replace DrawTab but not this function, so a change here applies to their tabs
  // as well.
  virtual void DrawTabContent(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
                              TkdTabContainerTabsPosition APos);
  virtual void DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                                   TkdTabContainerTabsPosition APos);
  virtual void DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                                  TkdTabContainerTabsPosition APos);
  // The NET painter replaces this function together with the left and right buttons; the XP
  // painter replaces only those two and keeps this one.
  virtual void DrawTabsButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                              TkdTabContainerTabsPosition APos);
  virtual int32_t GetHideBarHeight();
  virtual int32_t GetHideBarWidth();
  virtual int32_t GetHideBarButtonOffset() { return 2; }
  virtual int32_t GetHideBarButtonSpace() { return 4; }
  virtual void DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition);
  virtual void DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                 TkdAutoHidePosition APosition);
  // This function and the image and text functions after it are not overridden by the styles
  // below, which change DrawHideBarButton only. Keep them free of anything that suits just one
  // look.
  virtual void DrawHideBarButtonContent(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                        TkdAutoHidePosition APosition);
  virtual void DrawHideBarButtonImage(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R);
  virtual void DrawHideBarButtonText(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                     TkdAutoHidePosition APosition);

  // Image metrics from the form's image list (0 without one).
  int32_t GetImageHeight() const;
  int32_t GetImageWidth() const;
  bool IsValidImageIndex(int32_t AIndex) const;
  // The length along a hide bar of a tab container's page beside its active page: the
  // image's segment when the page has a valid image, else room for its whole caption (a
  // segment of image size would cut a caption to its first letter and an ellipsis).
  int32_t HideBarPageLength(TkdCustomDockControl* APage, TkdAutoHidePosition APosition);
  int32_t FontSize(TFont* AFont) const;

 protected:
  void FillRect(TCanvas* ACanvas, const TRect& R, TColor AColor);
  void DrawLine(TCanvas* ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void DrawTextLine(TCanvas* ACanvas, const std::string& AText, TRect R, TFont* AFont, TColor AColor);
  void DrawTextDown(TCanvas* ACanvas, const std::string& AText, const TRect& R, TFont* AFont, TColor AColor,
                    TColor ABack);
  // A segment of a hide-bar button, 2 x button space + image extent long.
  int32_t HideBarSegmentLength(TkdAutoHidePosition APosition) const;
};

// Also the base of the Office painter, so a change here alters that look too wherever the Office
// painter has no override of its own.
class TkdDockControlNETPainter : public TkdDockControlPainter {
  KLV_CLASS(TkdDockControlNETPainter, TkdDockControlPainter)
 public:
  using TkdDockControlPainter::TkdDockControlPainter;
  // Hides the base function of the same name for this class and for the Office painter, which
  // inherits it. InitManagerColor is not declared again, so both keep the base version of that.
  static void InitManagerFont(TkdDockingManager* AManager);
  // Introduced at this level, so it can be called only on a NET painter or one derived from it,
  // not through a pointer to the base painter.
  virtual TColor GetLightenedColor();

  TColor GetCaptionColor(bool IsActive) override;
  TColor GetCaptionFontColor(bool IsActive) override;
  TColor GetTabsColor() override;
  TColor GetTabColor(bool IsActive) override;
  TColor GetTabFontColor(bool IsActive) override;
  TColor GetTabsButtonSignColor(bool IsEnabled) override;
  TColor GetHideBarColor() override;
  // Makes IsCaptionVertical stop before it looks at the dock type, for the Office painter too.
  bool CanVerticalCaption() override { return false; }
  // Button size and spacing stay those of the base. The height should not fall below the button
  // size of 12: at 10, (10 - 12) / 2 = -1 would put the buttons one pixel outside the caption on
  // both sides.
  int32_t GetCaptionHeight() override;
  int32_t GetTabVertOffset() override { return 1; }
  int32_t GetTabHeight() override;
  int32_t GetHideBarHeight() override;
  int32_t GetHideBarWidth() override;
  void DrawBorder(TCanvas* ACanvas, const TRect& R) override;
  void DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) override;
  void DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) override;
  void DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot) override;
  void DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                       int32_t State) override;
  void DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool AutoHide) override;
  void DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                          bool Maximized) override;
  void DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                TkdTabContainerTabsPosition APos) override;
  void DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
               TkdTabContainerTabsPosition APos) override;
  void DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                           TkdTabContainerTabsPosition APos) override;
  void DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                          TkdTabContainerTabsPosition APos) override;
  void DrawTabsButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                      TkdTabContainerTabsPosition APos) override;
  void DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) override;
  void DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                         TkdAutoHidePosition APosition) override;

 protected:
  void RaisedFrame(TCanvas* ACanvas, const TRect& R, TColor C, bool Sunken);
  void TabsTriangle(TCanvas* ACanvas, TRect R, bool Right, bool IsEnabled);
};

// Takes its metrics and its horizontal caption from the NET painter and replaces colours, border,
// tabs and hide bar. DrawCloseButton and DrawHideButton are not overridden, so the NET versions of
// those run with this painter's virtual colours and metrics.
class TkdDockControlOfficePainter : public TkdDockControlNETPainter {
  KLV_CLASS(TkdDockControlOfficePainter, TkdDockControlNETPainter)
 public:
  using TkdDockControlNETPainter::TkdDockControlNETPainter;
  // These three hide the empty base versions. A call that names the base class would run the empty
  // ones, so they have to be reached through this class or its metaclass.
  static void CreateColors();
  static void RefreshColors();
  static void ReleaseColors();

  TColor GetBorderColor() override;
  TColor GetCaptionColor(bool IsActive) override;
  TColor GetCaptionFontColor(bool IsActive) override;
  TColor GetCaptionSignColor(bool IsActive, bool IsDown, bool IsHot) override;
  TColor GetTabsButtonColor() override;
  TColor GetTabsButtonSignColor(bool IsEnabled) override;
  void DrawBorder(TCanvas* ACanvas, const TRect& R) override;
  void DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot) override;
  void DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                          bool Maximized) override;
  void DrawClient(TCanvas* ACanvas, const TRect& R) override;
  void DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                TkdTabContainerTabsPosition APos) override;
  void DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
               TkdTabContainerTabsPosition APos) override;
  void DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) override;
  void DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                         TkdAutoHidePosition APosition) override;
};

// Derives from the standard painter and not from the NET one, so whatever it leaves out falls back
// to the standard look: the colours and fonts, the tab and hide-bar metrics, DrawCaptionButton and
// DrawTabsButton.
class TkdDockControlXPPainter : public TkdDockControlPainter {
  KLV_CLASS(TkdDockControlXPPainter, TkdDockControlPainter)
 public:
  using TkdDockControlPainter::TkdDockControlPainter;

  // The next three answers go into the frame layout, whose rectangles are stored until the next
  // recalculation. If an answer changes while a control is shown, its frame must be recalculated,
  // or the stored rectangles no longer fit what is drawn.
  bool CanVerticalCaption() override;
  int32_t GetCaptionButtonSize() override;
  int32_t GetCaptionHeight() override;
  void DrawBorder(TCanvas* ACanvas, const TRect& R) override;
  void DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) override;
  void DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) override;
  void DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                       int32_t State) override;
  void DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot, bool AutoHide) override;
  void DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                          bool Maximized) override;
  void DrawClient(TCanvas* ACanvas, const TRect& R) override;
  void DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                TkdTabContainerTabsPosition APos) override;
  void DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
               TkdTabContainerTabsPosition APos) override;
  void DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                           TkdTabContainerTabsPosition APos) override;
  void DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                          TkdTabContainerTabsPosition APos) override;
  void DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) override;
  void DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                         TkdAutoHidePosition APosition) override;
};
