// Where a document window (a window with WS_EX_MDICHILD inside a multiple-document
// client) goes when it is made at the default place or size (CW_USEDEFAULT), as the
// window system the program was written for places them: each new one a caption lower
// and to the right of the one before, starting over at the top left once the steps are
// used up, and as large as the client leaves room for those steps.
#pragma once

#include "platform/win32_types.h"

namespace klv::platform {

// The default rectangle (client coordinates) of the document window that comes after
// `Index` others in a client area of the given size. The steps are a caption and a frame
// each; there are as many as fit three times into the client's height, and the window
// is the client's size less that many steps each way.
RECT MdiDefaultChildRect(int ClientWidth, int ClientHeight, int Index);

// The number of document windows (WS_EX_MDICHILD) the client window has now.
int MdiChildCount(HWND Client);

}  // namespace klv::platform
