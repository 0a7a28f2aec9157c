// Files on the X CLIPBOARD and in drags, in the forms the desktop's file managers use:
// text/uri-list (one URI a line), x-special/gnome-copied-files ("copy" or "cut", then
// one URI a line), application/x-kde-cutselection ("1" for a cut) and the paths as text.
// Paths are native (UTF-8) absolute paths; only file: URIs of this machine give paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace klv::platform {

inline constexpr const char* kMimeUriList = "text/uri-list";
inline constexpr const char* kMimeGnomeCopiedFiles = "x-special/gnome-copied-files";
inline constexpr const char* kMimeKdeCutSelection = "application/x-kde-cutselection";

// file:///... of an absolute path, every byte but the unreserved ones and '/' escaped.
std::string FileUriOf(const std::string& Path);
// One URI a line, each line ended by CR LF.
std::string MakeUriList(const std::vector<std::string>& Paths);
// "copy" or "cut", then one URI a line (LF, none after the last).
std::string MakeGnomeCopiedFiles(const std::vector<std::string>& Paths, bool Cut);

struct ClipboardFiles {
  std::vector<std::string> Paths;
  bool Cut = false;
};
// The gnome form; also the same inside text after a first line
// "x-special/nautilus-clipboard". False when the text is neither.
bool ParseGnomeCopiedFiles(std::string_view Text, ClipboardFiles& Out);
// True for a cut ("1", blanks and line ends around it allowed).
bool ParseKdeCutSelection(std::string_view Bytes);
// Text that names files: every non-empty line an absolute path or a file: URI of this
// machine. Empty when any line is something else (plain text is no file list).
std::vector<std::string> PathsOfText(std::string_view Text);

// Puts Paths on the clipboard in all four forms (Owner owns it); false when the
// clipboard could not be opened or the list is empty.
bool SetClipboardFiles(HWND Owner, const std::vector<std::string>& Paths, bool Cut);
// The files on the clipboard, whoever put them there: the gnome form first, then the
// URI list (a cut when the kde mark says so), then text naming files. False for none.
bool GetClipboardFiles(ClipboardFiles& Out);
// Empties the clipboard when it still holds these files as a cut (after they moved).
void ClearClipboardCut(HWND Owner, const std::vector<std::string>& Paths);

}  // namespace klv::platform
