// Types shared by every part of the command bars: styles, visibility, docking sides,
// paint and button styles, per-link overrides, and the forward declarations of the
// classes that refer to one another across the topic headers.
#pragma once

#include <cstdint>

#include "classlib/Set.h"

enum TkdBarManagerStyle { bmsStandard, bmsEnhanced, bmsFlat, bmsXP, bmsOffice11, bmsUseLookAndFeel };
enum TkdBarMenuAnimations { maNone, maRandom, maUnfold, maSlide, maFade };
enum TkdBarItemVisible { ivNever, ivInCustomizing, ivAlways };
enum TkdBarDockingStyle { dsNone, dsLeft, dsTop, dsRight, dsBottom };
using TkdBarDockingStyles = TSet<TkdBarDockingStyle>;
enum TkdBarPaintStyle { psStandard, psCaption, psCaptionInMenu, psCaptionGlyph };
enum TkdBarButtonStyle { bsDefault, bsChecked, bsDropDown };
enum TkdBarItemAlign { iaLeft, iaCenter, iaRight, iaClient };
enum TkdBarUserDefine { udCaption, udGlyph, udPaintStyle, udWidth };
using TkdBarUserDefines = TSet<TkdBarUserDefine>;
enum TkdBarBorderStyle { bbsNone, bbsSingle };

// Every docking style, dsNone (floating) included.
inline TkdBarDockingStyles AllDockingStyles() { return TkdBarDockingStyles{dsNone, dsLeft, dsTop, dsRight, dsBottom}; }

// A shortcut: the virtual key in the low byte plus these modifier bits.
using TkdShortCut = uint16_t;
inline constexpr TkdShortCut kdscShift = 0x2000;
inline constexpr TkdShortCut kdscCtrl = 0x4000;
inline constexpr TkdShortCut kdscAlt = 0x8000;

// Where a view is shown; painters and views get it with every call.
enum TkdBarViewLayout { vlToolbar = 0, vlMenu = 1, vlRotated = 2 };

// Posted to a bar window: rebuild its views and layout.
inline constexpr uint32_t WM_KDBAR_RELAYOUT = 0x0400 + 1;  // WM_USER + 1

class TkdBarManager;
class TkdBarManagerList;
class TkdBar;
class TkdBars;
class TkdBarItem;
class TkdBarButton;
class TkdBarItemActionLink;
class TkdBarItemLink;
class TkdBarItemLinks;
class TkdBarPopupMenu;
class TkdBarGroup;
class TCustomkdBarSubItem;
class TCustomkdBarControl;
class TkdBarControl;
class TkdBarSubMenuControl;
class TkdBarItemControl;
class TkdBarButtonControl;
class TkdDockControl;
class TkdBarDockControl;
class TkdDockRow;
class TkdDockCol;
class TkdBarItemControlPainter;

// A painter "class": the one shared, stateless instance of a painter class, through
// whose virtual functions its class-level operations are called.
using TkdBarItemControlPainterClass = const TkdBarItemControlPainter*;
