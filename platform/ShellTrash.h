// Moving a file or folder to the user's freedesktop Trash through GIO: the home Trash
// ($XDG_DATA_HOME/Trash) for items on the home's mount, the mount's own .Trash-$uid
// elsewhere, with the item's .trashinfo beside it. Synchronous: the caller runs it on a
// worker; nothing here touches a GLib main loop.
#pragma once

#include <string>

namespace klv::platform {

// True when Path (a native absolute path) went to the Trash; otherwise Reason says why
// (the mount has no Trash, no permission ...) and the item is where it was.
bool MoveToTrash(const std::string& Path, std::string& Reason);

}  // namespace klv::platform
