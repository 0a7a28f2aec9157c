// The owner-drawn vertical scroll bar of the explorer's drop-down lists: an ordinary child
// control that paints itself (visual styles, classic frame controls or flat), tracks the
// part under the mouse, repeats button and page actions while the mouse button is held
// (500 ms delay, then every 100 ms) and never takes the focus or the activation. With an
// owner window it only reports its actions there as WM_VSCROLL; without one it moves
// itself.
#pragma once

#include <cstdint>
#include <memory>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"
#include "classlib/Set.h"
#include "platform/win32_uxtheme.h"

class TCustomOwnerDrawScrollbar;

// The colours of the bar. The track is an 8 x 8 pattern of Background and BackgroundBlend.
class TScrollBarColors : public TPersistent {
  KLV_CLASS(TScrollBarColors, TPersistent)
 public:
  explicit TScrollBarColors(TCustomOwnerDrawScrollbar* AOwner) : FOwner(AOwner) {}
  void Assign(TPersistent* Source) override;

  TColor GetThumbButton() const { return FThumbButton; }
  void SetThumbButton(TColor Value);
  TColor GetBackground() const { return FBackground; }
  void SetBackground(TColor Value);
  TColor GetBackgroundBlend() const { return FBackgroundBlend; }
  void SetBackgroundBlend(TColor Value);
  // Only stored: the classic look fills the held page area with it.
  TColor GetPageScrollHot() const { return FPageScrollHot; }
  void SetPageScrollHot(TColor Value) { FPageScrollHot = Value; }

 private:
  void PatternChanged();
  TCustomOwnerDrawScrollbar* FOwner;
  TColor FThumbButton = clScrollBar;
  TColor FBackground = clScrollBar;
  TColor FBackgroundBlend = clWhite;
  TColor FPageScrollHot = clBlack;
};

enum TScrollOption { soThemeAware };
using TScrollOptions = TSet<TScrollOption>;

// Bits of the bar's state; at most one of the three hot members is set at a time.
enum TScrollState {
  ssThumbPressed = 0,
  ssDownPressed = 1,
  ssDownHot = 2,
  ssThumbHot = 3,
  ssUpHot = 4,
  ssMouseDown = 5,
  ssPageDownPressed = 6,
  ssInPressedPage = 7,
  ssPageUpPressed = 8,
  ssUpPressed = 11,
  ssThemed = 12
};
using TScrollStates = TSet<TScrollState>;

// Which part a custom paint call is about, and how that part looks.
enum TScrollPaintCycle { spcTrack = 0, spcUpButton = 1, spcDownButton = 2, spcThumb = 3 };
enum TScrollPaintState { spsNormal = 0, spsHot = 1, spsPressed = 2, spsDisabled = 3 };

using TOnScrollCustomPaint =
    TDelegate<void(TCustomOwnerDrawScrollbar* Sender, TScrollPaintCycle PaintCycle, TScrollPaintState ScrollPaintState,
                   const TRect& PaintRect, TCanvas* Canvas, bool& Handled)>;

// Timer identifiers and periods.
constexpr UINT_PTR kScrollHoverTimer = 201, kScrollRepeatTimer = 202, kScrollDelayTimer = 203;
constexpr UINT kScrollHoverPeriod = 50, kScrollDelayPeriod = 500, kScrollRepeatPeriod = 100;

class TCustomOwnerDrawScrollbar : public TCustomControl {
  KLV_CLASS(TCustomOwnerDrawScrollbar, TCustomControl)
 public:
  explicit TCustomOwnerDrawScrollbar(TComponent* AOwner);
  ~TCustomOwnerDrawScrollbar() override;

  TScrollBarColors* GetColors() const { return FColors.get(); }
  void SetColors(TScrollBarColors* Value) { FColors->Assign(Value); }
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  int32_t GetMin() const { return FMin; }
  void SetMin(int32_t Value);
  // Reads the highest position (the end of the range less the page); writing sets the
  // end of the range.
  int32_t GetMax() const { return HighestPosition(); }
  void SetMax(int32_t Value);
  // The end of the range as it was set.
  int32_t RangeEnd() const { return FMax; }
  int32_t GetPageSize() const { return FPageSize; }
  void SetPageSize(int32_t Value);
  int32_t GetPosition() const { return FPosition; }
  void SetPosition(int32_t Value);
  int32_t GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(int32_t Value) { FSmallChange = Value; }
  int32_t GetLargeChange() const { return FLargeChange; }
  void SetLargeChange(int32_t Value) { FLargeChange = Value; }
  TScrollOptions GetOptions() const { return FOptions; }
  void SetOptions(TScrollOptions Value);
  // The width stays that of a system vertical scroll bar, except while a stored
  // description is read.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  // The window control the bar reports to (none: the bar moves itself).
  TWinControl* GetOwnerWindow() const { return FOwnerWindow; }
  void SetOwnerWindow(TWinControl* Value);
  uint32_t GetRepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(uint32_t Value) { FRepeatInterval = Value; }
  TScrollStates GetScrollState() const { return FScrollState; }

  // Never less than Min, even when the page is larger than what is left of the range.
  int32_t HighestPosition() const;

  // Geometry, client coordinates.
  int32_t ButtonHeight() const;
  int32_t TrackLength() const;
  int32_t ThumbLength() const;
  TRect UpButtonRect() const;
  TRect DownButtonRect() const;
  TRect TrackRect() const;
  TRect ThumbRect() const;
  TRect PageUpRect() const;
  TRect PageDownRect() const;
  TRect BackgroundRect() const;
  // The position a thumb dragged to that client y stands for.
  int32_t PositionFromY(int32_t Y) const;

  // The 8 x 8 track pattern's brush (rebuilt with the colours and the system colours).
  HBRUSH PatternBrush() const { return FPatternBrush; }
  // The visual styles are drawn with: ssThemed and soThemeAware.
  bool UsesThemes() const { return FScrollState.Contains(ssThemed) && FOptions.Contains(soThemeAware); }

  TOnScrollCustomPaint OnScrollCustomPaint;

 protected:
  friend class TScrollBarColors;
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

  // Sends the action to the owner window (then SB_ENDSCROLL unless it is SB_THUMBTRACK);
  // false when there is no owner window and the caller moves the bar itself.
  bool Report(WORD Code, int32_t Pos);
  void RebuildPattern();
  void PaintTrack(HDC DC);
  void PaintUpButton(HDC DC);
  void PaintDownButton(HDC DC);
  void PaintThumb(HDC DC);
  void PaintAll(HDC DC);
  void PaintButton(HDC DC, bool Up);

 private:
  void Press(TPoint P);
  void HotTrack(TPoint P, bool ForceClear);
  void SetState(TScrollStates Value);
  void RepeatTick();
  void HoverTick();
  void ThemeChanged();
  void CloseTheme();
  TScrollPaintState PartState(TScrollState Pressed, TScrollState Hot) const;
  bool CustomPaint(TScrollPaintCycle Cycle, TScrollPaintState State, const TRect& R, HDC DC);
  void StopTimer(UINT_PTR Id);

  std::unique_ptr<TScrollBarColors> FColors;
  bool FFlat = false;
  int32_t FMin = 0, FMax = 100, FPageSize = 1, FPosition = 0, FSmallChange = 1, FLargeChange = 1;
  TScrollOptions FOptions{soThemeAware};
  TWinControl* FOwnerWindow = nullptr;
  uint32_t FRepeatInterval = kScrollRepeatPeriod;
  TScrollStates FScrollState;
  HTHEME FTheme = nullptr;
  HBRUSH FPatternBrush = nullptr;
  HBITMAP FPatternBitmap = nullptr;
  bool FHoverRunning = false;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

class TOwnerDrawScrollbar : public TCustomOwnerDrawScrollbar {
  KLV_CLASS(TOwnerDrawScrollbar, TCustomOwnerDrawScrollbar)
 public:
  using TCustomOwnerDrawScrollbar::TCustomOwnerDrawScrollbar;
};
