// The demo shown by ./kelvora until the application's own windows exist: a top-level
// window "Kelvora" holding a text view (caret, selection, vertical scroll bar, typing).
#pragma once

#include <string>

#include "platform/win32_types.h"

namespace klv::app {

class DemoText;

// Registers the window classes (once) and creates the demo's top-level window with its
// text view at the given screen rectangle; null when that fails. The window is not shown.
HWND CreateDemoWindow(const RECT& rect);
// The text view inside a demo window, and its text.
HWND DemoTextView(HWND frame);
DemoText* DemoTextOf(HWND view);

// Geometry a test needs, in screen pixels.
struct DemoGeometry {
  RECT frame;        // the whole top-level window
  RECT text;         // the text area (client area of the view, scroll bar excluded)
  RECT downArrow;    // the vertical scroll bar's down arrow
  int lineHeight;
  int charWidth;
  int margin;        // left margin of the text inside the text area
};
DemoGeometry GetDemoGeometry(HWND frame);

// Runs the demo program: shows the window and serves messages until it is closed.
// `--report` prints the geometry (once shown) and, at the end, the text (UTF-8) on
// standard output, for the end-to-end test.
int RunDemo(int argc, char** argv);

}  // namespace klv::app
