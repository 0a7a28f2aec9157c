// Drag and drop of text with other programs. Windows of this program register a handler
// for text dropped on them from elsewhere (the display backend calls it when another
// program drops text); a drag running in this program that leaves its windows offers
// its text to the program under the mouse through the backend.
#pragma once

#include <functional>
#include <string>

#include "platform/win32_types.h"

namespace klv::platform {

// The steps of a drag of text from another program over a window: it moves over the
// window (Over: would the window take the text there?), goes away (Leave) or is dropped
// (Drop: take Utf8; true when taken).
enum class TextDropStep { Over, Leave, Drop };
using TextDropHandler = std::function<bool(TextDropStep Step, POINT Screen, const std::string& Utf8)>;

// Registers (or, with an empty handler, removes) the handler of Hwnd and its children.
// Handlers of destroyed windows are forgotten.
void RegisterTextDropTarget(HWND Hwnd, TextDropHandler Handler);
// Gives the step to the handler for the window at Screen (the deepest window there, then
// its parents): Over when Utf8 is null, else Drop. A handler the drag left gets Leave
// first. False when no handler takes it.
bool TextDropAt(POINT Screen, const std::string* Utf8);
// The drag from the other program went away or was cancelled.
void TextDropLeave();
// A drop at Screen was refused (its text too large, its program not handing it over):
// the user is told Why in a message box over the window there, once the drop has
// been answered (the box is not shown from inside the event pump).
void TextDropRefused(POINT Screen, const std::string& Why);

// The renderings a drag offers to other programs (empty ones are not offered).
struct ForeignDragData {
  std::string Utf8Text;
  std::string Html;     // a text/html fragment, UTF-8
  std::string UriList;  // files as text/uri-list
  // What the other program may do with the data: drop effects (copy 1, move 2, link 4);
  // 0 is a copy. Asked is the effect asked for (the keys held); with Ask set the other
  // program asks its user (a right-button drag).
  uint32_t Allowed = 0;
  uint32_t Asked = 0;
  bool Ask = false;
};
// A drag of this program is at Screen, outside its windows: offered to the program
// under the mouse. True while that program says it would take it.
bool ForeignDragOver(POINT Screen, const ForeignDragData& Data);
// Drops on the program the drag is over; true when it was told to take the data.
bool ForeignDragDrop(POINT Screen);
// The drag went back into this program's windows or was cancelled.
void ForeignDragLeave();
// Whether another program's drop target shows at Screen: its window may cover one of ours
// there, which the drag then is not over.
bool ForeignDropTargetAt(POINT Screen);

}  // namespace klv::platform
