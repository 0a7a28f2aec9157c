// The main window's command pictures: which command shows which picture of the main image
// list `ilMain`, putting the pictures into that list, and giving the commands their places.
#pragma once

#include <cstdint>
#include <string_view>

class TActionList;
class TCustomImageList;
class TkdBarManager;

namespace klv::app {

// The commands' pictures take the places from 2 to 55 and from 57 of the main image list
// (the end is one past the last); from 58 to 66 are the preview page's bar's. The places 0 and 1 (a document, saved and modified), 34 (a
// clipboard history entry) and 56 (a find in files result) belong to the lists that show
// them and are never touched here: a blank placeholder keeps them until their list draws
// its picture over it.
constexpr int32_t kMainImagesEnd = 68;
bool IsKeptMainImage(int32_t Index);

// The place of a command's picture in the main image list, by the command's action name
// (or the bar item's name for an item without an action); -1 for a command without one.
int32_t MainImageOf(std::string_view Command);

// The name of the picture resource at a place ("KLVMAIN_SAVE"), or empty when the place
// holds no picture of the commands.
std::string_view MainImageResource(int32_t Index);

// Appends blank 16x16 pictures (all mask colour) to Images until it holds Count:
// placeholders that keep places for pictures added later.
void AddBlankMainImagesUpTo(TCustomImageList* Images, int32_t Count);

// Puts every command picture at its place in Images (16x16): a place the list already has
// is drawn over, a missing one is appended, with blank placeholders before it when the
// list is shorter. The kept places are left as they are.
void LoadMainImages(TCustomImageList* Images);

// Gives every action of Actions, and every item of Manager that has no action, the place
// of its picture by its name (items with an action follow the action). Commands without a
// picture keep what they have. Either may be none. Returns how many got a picture.
int32_t ApplyMainImages(TActionList* Actions, TkdBarManager* Manager);

}  // namespace klv::app
