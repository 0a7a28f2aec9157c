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
#include "classlib/DropShadow.h"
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
// The shadow windows are the class library's (classlib/DropShadow.h), shared with the
// edit control's completion popup; the bars know them by their own names.
using TkdBarShadowPartSpec = TDropShadowPartSpec;
inline constexpr uint32_t kdShadowLeft = ShadowFadeLeft, kdShadowRight = ShadowFadeRight, kdShadowTop = ShadowFadeTop;
class TkdBarShadow : public TDropShadow {
 public:
  using TDropShadow::TDropShadow;
};
