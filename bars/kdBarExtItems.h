// The extra item kinds of the command bars, beside the core buttons, edits, combos and
// sub-items: their registration with the item-kind registry (in the order the customizing
// lists offer them), what several of them share, and the small drawing bridge their views
// use to reach the painter.
#pragma once

#include <cstdint>
#include <string>

#include "bars/kdBarPainter.h"

class TCustomkdBarControl;
class TkdBarItemControl;

// Registers the extra kinds (once; every extra item's constructor makes sure of it, and the
// program calls it at start so that the customizing lists offer them from the first).
void ExtItemsInitialization();
// Unregisters them in the reverse order (the program's end; tests that count the registry).
void ExtItemsFinalization();

// The first day of the week from the thread's locale, counted from Sunday = 0.
uint16_t ExtItemsFirstDayOfWeek();

// The bar kind a view is drawn and measured for: 1 in a menu, 2 on a vertical toolbar
// whose bar turns its captions, 0 on any other toolbar.
int32_t BarKindOf(const TCustomkdBarControl* Window);
// The width of a caption as shown (accelerator marks dropped) in the window's font.
int32_t ShownCaptionWidth(TCustomkdBarControl* Window, const std::string& Caption);

// A bar window as the painter sees it while a view of an extra kind draws: the window's
// own background where the painter asks for the window's brush.
class TkdBarViewPaintWindow : public TkdBarPaintWindow {
 public:
  TCustomkdBarControl* Owner = nullptr;
  void FillBackground(HDC ADC, const RECT& R, HBRUSH Brush, bool NonRecent) const override;
};

// Everything a view of an extra kind hands the painter: the painter of its window, the
// window's description and the view's (enabled, hot, glyph, caption and bar kind).
class TkdBarViewPaint {
 public:
  TkdBarViewPaint(TkdBarItemControl* View, HDC DC, int32_t PaintType);
  TkdBarViewPaint(const TkdBarViewPaint&) = delete;
  TkdBarViewPaint& operator=(const TkdBarViewPaint&) = delete;

  TkdBarItemControlPainterClass Painter;
  TkdBarViewPaintWindow Window;
  TkdBarPaintView View;
  std::string Caption;
  // The window's background over R.
  void Background(HDC DC, const RECT& R) const;
};
