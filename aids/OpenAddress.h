// Opening an address of the code explorer, or a saved document for the external preview,
// with the desktop's opener (xdg-open, started with an argument vector).
// Texts are Windows-1251.
#pragma once

#include <string>
#include <string_view>

namespace klv::aids {

enum class TOpenResult { Opened, Refused, Failed };

// The address to hand on: the text trimmed, its enclosing double quotes removed, "www."
// given "http://"; empty unless it is an http, https, ftp or mailto address.
std::string PrepareAddress(std::string_view Text);

// Opens an address (PrepareAddress). Message (when given) gets the text to show for a
// refused address or an opener that could not be started.
TOpenResult OpenAddress(std::string_view Text, std::string* Message = nullptr);

// The external preview's target: an address as OpenAddress takes it, or the absolute
// path of an existing file (the saved document when no folder-to-address mapping applies).
TOpenResult OpenPreviewTarget(std::string_view Target, std::string* Message = nullptr);

}  // namespace klv::aids
