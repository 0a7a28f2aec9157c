// Feeds arbitrary bytes to the reading of the file lists other programs hand over: a
// text/uri-list dropped or on the clipboard, the gnome and kde clipboard forms and text
// naming files. Nothing may crash; only file: URIs of this machine give paths, every path
// is absolute and holds no NUL, no more paths come out than the list has lines, and
// percent escapes decode exactly (a path written in each form reads back the same).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FileClipboard.h"
#include "platform/FileDrop.h"

using namespace klv::platform;

namespace {
void CheckPaths(const std::vector<std::string>& Paths, size_t Lines) {
  if (Paths.size() > Lines) std::abort();
  for (const std::string& P : Paths)
    if (P.empty() || P[0] != '/' || P.find('\0') != std::string::npos) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string List(reinterpret_cast<const char*>(Data), Size);
  size_t Lines = 1;
  for (char C : List) Lines += C == '\n';
  CheckPaths(ParseUriList(List), Lines);
  CheckPaths(PathsOfText(List), Lines);
  ClipboardFiles F;
  if (ParseGnomeCopiedFiles(List, F)) CheckPaths(F.Paths, Lines);
  (void)ParseKdeCutSelection(List);

  // The bytes as one absolute path (NULs left out), written in every form and read back.
  std::string Path = "/";
  for (char C : List)
    if (C != '\0') Path += C;
  const std::vector<std::string> One = {Path};
  if (ParseUriList(MakeUriList(One)) != One) std::abort();
  ClipboardFiles Back;
  if (!ParseGnomeCopiedFiles(MakeGnomeCopiedFiles(One, true), Back) || !Back.Cut || Back.Paths != One) std::abort();
  if (PathsOfText(FileUriOf(Path)) != One) std::abort();
  return 0;
}
