// The program's own pictures for its dialogs and lists, drawn in code: the About box's
// background and its second picture, the tips' and the find-in-files pictures, the restore
// notice's picture and the small item pictures of the dialogs' lists. Each is drawn anew
// into the bitmap given, at the size asked; the item pictures have clFuchsia where they are
// transparent.
#pragma once

#include <cstdint>

class TBitmap;
class TCustomImageList;

namespace klv::appbase {

// The About box's background: its light blue face under a darker band fading into it, a
// dark title strip along the top and angle brackets drawn faintly at the right.
void DrawAboutPicture(TBitmap* Bitmap, int32_t Width, int32_t Height);
// The About box's second picture: a window of code with a caret, on a sky.
void DrawAboutPhoto(TBitmap* Bitmap, int32_t Width, int32_t Height);
// The tips' picture: a lit bulb on white.
void DrawTipPicture(TBitmap* Bitmap, int32_t Side);
// A magnifier over a page: the find-in-files wait window's picture, and its result lines'.
// This one and the next leave the bitmap transparent where it is clFuchsia.
void DrawSearchPicture(TBitmap* Bitmap, int32_t Side);
// A page with a round arrow: the restore notice's picture.
void DrawRestorePicture(TBitmap* Bitmap, int32_t Side);

// The small (16 by 16) item pictures of the dialogs' lists.
enum class TListPicture {
  Document,    // a document (the restore list)
  Address,     // a globe (the address list of the options)
  Template,    // a page with a folded corner (the templates)
  Extension,   // a plain file type (the extensions supported)
  Registered,  // the same with a green tick (the extensions registered)
};
void DrawListPicture(TBitmap* Bitmap, TListPicture Kind);
// Adds the picture to the list (16 by 16, clFuchsia transparent); its index.
int32_t AddListPicture(TCustomImageList* Images, TListPicture Kind);

}  // namespace klv::appbase
