// Drag and drop of text with other programs. Windows of this program register a handler
// for text dropped on them from elsewhere (the display backend calls it when another
// program drops text); a drag running in this program that leaves its windows offers
// its text to the program under the mouse through the backend.
#pragma once

#include <functional>
#include <string>

#include "platform/win32_types.h"

namespace klv::platform {

// Called with the screen point and the text (UTF-8). With Drop false it only answers
// whether the window would take text there; with Drop true it takes it (true: taken).
using TextDropHandler = std::function<bool(POINT Screen, const std::string& Utf8, bool Drop)>;

// Registers (or, with an empty handler, removes) the handler of Hwnd and its children.
// The handler goes with the window when it is destroyed.
void RegisterTextDropTarget(HWND Hwnd, TextDropHandler Handler);
// The handler for the window at Screen (the deepest window there, then its parents);
// false when none takes the text. Utf8 null: asks only.
bool TextDropAt(POINT Screen, const std::string* Utf8);

// The renderings a drag offers to other programs (empty ones are not offered).
struct ForeignDragData {
  std::string Utf8Text;
  std::string Html;  // a text/html fragment, UTF-8
};
// A drag of this program is at Screen, outside its windows: offered to the program
// under the mouse. True while that program says it would take it.
bool ForeignDragOver(POINT Screen, const ForeignDragData& Data);
// Drops on the program the drag is over; true when it was told to take the data.
bool ForeignDragDrop(POINT Screen);
// The drag went back into this program's windows or was cancelled.
void ForeignDragLeave();

}  // namespace klv::platform
