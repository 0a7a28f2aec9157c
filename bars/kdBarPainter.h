// The item painter interface: every pixel of the bar windows, views and docks is drawn,
// and every style-dependent size measured, through one painter class. A painter keeps no
// state; each class is represented by one shared instance (TkdBarItemControlPainterClass)
// whose virtual functions are the class-level operations, overridden in place by the
// descendants.
#pragma once

#include <cstdint>

#include "bars/kdBarTypes.h"
#include "classlib/Object.h"
#include "platform/win32_gdi.h"

class TkdBarItemControlPainter : public TObject {
  KLV_CLASS(TkdBarItemControlPainter, TObject)
 public:
  TkdBarItemControlPainter() = default;
  TkdBarItemControlPainter(const TkdBarItemControlPainter&) = delete;
  TkdBarItemControlPainter& operator=(const TkdBarItemControlPainter&) = delete;

  // The shared instance of this class.
  static TkdBarItemControlPainterClass Instance();

  // Metrics the manager caches when its style changes.
  virtual int32_t GripOffset() const { return 0; }
  virtual int32_t GripAreaSize() const { return 0; }
  virtual int32_t SeparatorIndent() const { return 0; }
  // A toolbar button is the glyph size plus these.
  virtual int32_t ButtonWidthPadding() const { return 7; }
  virtual int32_t ButtonHeightPadding() const { return 6; }
  // ButtonArrowWidth (doubled with large icons), made odd.
  virtual int32_t ButtonArrowSize(const TkdBarManager* Manager) const;
  virtual int32_t LargeButtonArrowSize(const TkdBarManager* Manager) const;
  virtual int32_t FloatFrameWidth() const;
  virtual int32_t FloatFrameHeight() const;
  virtual int32_t GripAreaOfGriplessBar(const TkdBar* Bar) const { return 0; }
  // The brush of a bar window's face (owned by the system, the manager or the scheme).
  virtual HBRUSH ManagerBarBrush(const TkdBarManager* Manager) const;
};

class TkdBarItemControlStandardPainter : public TkdBarItemControlPainter {
  KLV_CLASS(TkdBarItemControlStandardPainter, TkdBarItemControlPainter)
 public:
  static TkdBarItemControlPainterClass Instance();
};

class TkdBarItemControlEnhancedPainter : public TkdBarItemControlStandardPainter {
  KLV_CLASS(TkdBarItemControlEnhancedPainter, TkdBarItemControlStandardPainter)
 public:
  static TkdBarItemControlPainterClass Instance();
};

// The painter class that draws an effective style (never bmsUseLookAndFeel). The styles
// whose painters are not built yet are drawn by the Standard painter.
TkdBarItemControlPainterClass PainterOfStyle(TkdBarManagerStyle Style);
