// The Trash through GIO (platform/ShellTrash.h).
#include <gio/gio.h>

#include <string>

#include "platform/ShellTrash.h"

namespace klv::platform {

// Hands one path to GIO's trash call and waits for the result; on failure Reason gets GIO's
// message or a fixed text, on success it stays untouched.
bool MoveToTrash(const std::string& Path, std::string& Reason) {
  GFile* File = g_file_new_for_path(Path.c_str());
  GError* Error = nullptr;
  const gboolean Ok = g_file_trash(File, nullptr, &Error);
  g_object_unref(File);
  if (Ok) return true;
  Reason = Error && Error->message ? Error->message : "the Trash cannot take it";
  if (Error) g_error_free(Error);
  return false;
}

}  // namespace klv::platform
