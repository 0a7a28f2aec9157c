// The explorer panel's tree as the main window sets it up, shared with the component host
// so that the host's explorer pane behaves as the program's.
#pragma once

#include "shell/VxExplorerTree.h"

namespace klv::app {

// The explorer panel's tree as the main window has it: the desktop's folders and files,
// switched off until the window's set-up is done; double-click and Enter are the window's.
void ConfigureExplorerTree(TVxExplorerTree* Tree);

}  // namespace klv::app
