// Binding of the visual-styles library: whether it is loaded, and its entry points (the
// Win32 functions of platform/win32_uxtheme.h, called by the themed painters only after
// VisualStylesUsable has said yes).
#pragma once

#include "platform/win32_uxtheme.h"

// The system is 5.1 or later (the first with visual styles).
bool SystemSupportsVisualStyles();
// The visual-styles library was loaded at start-up.
bool ThemeApiLoaded();
