// Menu animation and drop shadows. Menus unfold, slide or fade in as their manager asks;
// unfold and slide frames are drawn from a prepared image of the menu on the window
// thread, one per timer tick, and any input finishes them at once. Bar windows whose
// painter wants it cast a shadow to the right and below, joined with the item they drop
// from: small popup windows, per-pixel alpha where the screen blends them, else 2-pixel
// strips of the button-shadow colour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bars/kdBarTypes.h"
#include "platform/win32_types.h"

// ---- Animation
// The animation a menu of a manager set to maRandom gets, from r in 0..99.
TkdBarMenuAnimations RandomMenuAnimation(int32_t R);
// Tests: the source of r for maRandom (none: the program's own generator).
void SetMenuAnimationRandomForTest(std::function<int32_t()> Source);
// The frames of an unfold or slide of a menu with that client size, and the client size
// frame K (from 1) shows.
int32_t MenuAnimationFrames(TkdBarMenuAnimations Kind, int32_t ClientW, int32_t ClientH);
SIZE MenuAnimationFrame(TkdBarMenuAnimations Kind, int32_t ClientW, int32_t ClientH, int32_t K);
// The menu being animated, or none.
TkdBarSubMenuControl* AnimatedMenu();

// ---- Shadows
struct TkdBarShadowPartSpec {
  RECT Bounds{};
  int32_t Kind = 0;      // 0 a strip below, 1 a strip to the right
  uint32_t Corners = 0;  // ends whose shadow fades: 1 left, 2 right, 4 top
  bool operator==(const TkdBarShadowPartSpec& O) const {
    return Bounds.left == O.Bounds.left && Bounds.top == O.Bounds.top && Bounds.right == O.Bounds.right &&
           Bounds.bottom == O.Bounds.bottom && Kind == O.Kind && Corners == O.Corners;
  }
};
inline constexpr uint32_t kdShadowLeft = 1, kdShadowRight = 2, kdShadowTop = 4;
// The parts of the shadow of window rectangle B dropped from item rectangle A (empty: none)
// with shadow size S.
std::vector<TkdBarShadowPartSpec> ShadowParts(RECT A, RECT B, int32_t S);
// The alpha of a part's pixel (x, y) in a part of W by H.
uint8_t ShadowPartAlpha(const TkdBarShadowPartSpec& Part, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t S);
// Blended shadows: the system composes translucent windows and the screen has more than
// 256 colours. Otherwise shadows are solid and 2 pixels wide.
bool ShadowsTransparent();
int32_t ShadowSize();

class TkdBarShadowPart;

class TkdBarShadow {
 public:
  explicit TkdBarShadow(HWND Owner);
  ~TkdBarShadow();
  TkdBarShadow(const TkdBarShadow&) = delete;
  TkdBarShadow& operator=(const TkdBarShadow&) = delete;

  void SetVisible(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetGeometry(const RECT& Attached, const RECT& Window);
  void Refresh();
  int32_t PartCount() const { return static_cast<int32_t>(FParts.size()); }
  HWND PartHandle(int32_t Index) const;
  const TkdBarShadowPartSpec& PartSpec(int32_t Index) const;
  bool Horizontal() const { return FHorizontal; }

 private:
  HWND FOwner;
  bool FVisible = false;
  bool FHorizontal = true;
  RECT FAttached{}, FWindow{};
  std::vector<std::unique_ptr<TkdBarShadowPart>> FParts;
};
