// Files dropped from other programs (file managers) as the window message WM_DROPFILES.
// A window takes files when it has the extended style WS_EX_ACCEPTFILES (DragAcceptFiles);
// the display backend asks here whether the window under a drag of files would take them
// and, at the drop, posts that window WM_DROPFILES with an HDROP (platform/win32_shell.h)
// that holds the files' Windows-1251 names in the order the other program gave them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace klv::platform {

// The local files of a text/uri-list (RFC 2483): one URI a line (CR LF, or LF alone),
// lines beginning with "#" are comments; "file:" URIs whose host is empty or "localhost"
// become native paths, percent escapes decoded. Other schemes, other hosts, relative or
// malformed URIs and paths holding a NUL are left out.
std::vector<std::string> ParseUriList(std::string_view UriList);

// The window at Screen (the deepest there, then its parents) that takes files, or null.
HWND FileDropTargetAt(POINT Screen);
// A drag of files is over Screen: true when a window there takes files.
bool FileDropOver(POINT Screen);
// Drops the files (native UTF-8 paths) at Screen: posts WM_DROPFILES to the window that
// takes them. Every name is passed on: what Windows-1251 lacks is escaped without loss
// (FileNameTo1251), and the way back gives the exact native bytes. False when no window
// there takes files or no name was given.
bool FileDropAt(POINT Screen, const std::vector<std::string>& NativePaths);

// Files dragged from another program over a window that takes them itself (the
// explorer's folders) rather than as WM_DROPFILES. Over: which drop effect (copy 1, move
// 2, link 4; 0 refuses) would the window take at Screen, Proposed being the one the other
// program asks for (8: it asks the user to choose); Drop: take Paths with that effect
// (the handler may ask the user, later, from the message loop); Leave: the drag went.
enum class FileDragStep { Over, Leave, Drop };
using FileDragHandler =
    std::function<uint32_t(FileDragStep Step, POINT Screen, uint32_t Proposed, const std::vector<std::string>& Paths)>;
// Registers (or, with an empty handler, removes) the handler of Hwnd and its children.
void RegisterFileDragTarget(HWND Hwnd, FileDragHandler Handler);
// The step for the window at Screen: Over when Paths is null, else Drop. The effect the
// handler gives; 0 when no handler is there or it refuses.
uint32_t FileDragAt(POINT Screen, uint32_t Proposed, const std::vector<std::string>* Paths);
void FileDragLeave();

}  // namespace klv::platform
