// Drop shadows of popup windows (the command bars' menus, the edit control's completion
// list, hint and parameter box): cast to the right and below, joined with the item a
// window drops from when it has one. Small popup windows of their own, per-pixel alpha
// where the screen blends them (a compositor and more than 256 colours), else 2-pixel
// strips of the button-shadow colour.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32_types.h"

struct TDropShadowPartSpec {
  RECT Bounds{};
  int32_t Kind = 0;      // 0 a strip below, 1 a strip to the right
  uint32_t Corners = 0;  // ends whose shadow fades: ShadowFadeLeft, ShadowFadeRight, ShadowFadeTop
  bool operator==(const TDropShadowPartSpec& O) const {
    return Bounds.left == O.Bounds.left && Bounds.top == O.Bounds.top && Bounds.right == O.Bounds.right &&
           Bounds.bottom == O.Bounds.bottom && Kind == O.Kind && Corners == O.Corners;
  }
};
inline constexpr uint32_t ShadowFadeLeft = 1, ShadowFadeRight = 2, ShadowFadeTop = 4;
// The parts of the shadow of window rectangle B dropped from item rectangle A (empty: none)
// with shadow size S.
std::vector<TDropShadowPartSpec> ShadowParts(RECT A, RECT B, int32_t S);
// The alpha of a part's pixel (x, y) in a part of W by H.
uint8_t ShadowPartAlpha(const TDropShadowPartSpec& Part, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t S);
// Blended shadows: the system composes translucent windows and the screen has more than
// 256 colours. Otherwise shadows are solid and 2 pixels wide.
bool ShadowsTransparent();
int32_t ShadowSize();
// The screen's bits per pixel, read once (again after RefreshScreenColourBits); tests may
// set it.
int32_t ScreenColourBits();
void RefreshScreenColourBits();
void SetScreenColourBitsForTest(int32_t Bits);

class TDropShadowPart;

// The shadow of the window Owner: its parts are owned windows stacked just below it.
class TDropShadow {
 public:
  explicit TDropShadow(HWND Owner);
  ~TDropShadow();
  TDropShadow(const TDropShadow&) = delete;
  TDropShadow& operator=(const TDropShadow&) = delete;

  void SetVisible(bool Value);
  bool GetVisible() const { return FVisible; }
  // Attached: the item the window drops from (empty: none); Window: the window, both in
  // screen coordinates.
  void SetGeometry(const RECT& Attached, const RECT& Window);
  void Refresh();
  int32_t PartCount() const { return static_cast<int32_t>(FParts.size()); }
  HWND PartHandle(int32_t Index) const;
  const TDropShadowPartSpec& PartSpec(int32_t Index) const;
  bool Horizontal() const { return FHorizontal; }

 private:
  HWND FOwner;
  bool FVisible = false;
  bool FHorizontal = true;
  RECT FAttached{}, FWindow{};
  std::vector<std::unique_ptr<TDropShadowPart>> FParts;
};
