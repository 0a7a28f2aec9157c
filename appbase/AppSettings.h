// The application settings: the record of the key "Application" with its defaults, the
// values beside it, the address list's entries, reading and writing the 46 values, and
// where a window's stored bounds may be shown. No window is needed for any of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Graphics.h"

class TRegistry;

// One entry of the address list: a local path prefix and the address that replaces it.
struct TReplaceAddrsList {
  std::string From;
  std::string To;
  bool operator==(const TReplaceAddrsList&) const = default;
};

// The application settings, each field named as its value under "Application".
struct TAppOptions {
  std::string FontName;
  int32_t FontSize = 0;
  bool Tabs2Spaces = false, DisRoll = false, bHidden = false, CtrlC = false, FigureIndent = false, LoadLastWG = false;
  TColor SelBG = 0, SelFG = 0, CSSbg = 0, CSSfg = 0, JSbg = 0, JSfg = 0, PHPbg = 0, PHPfg = 0, CurRow = 0;
  int32_t Indent = 0, ExtraLines = 0, CodeDelay = 0, AutoSaveInt = 0;
  bool GutterShow = false, GutterNumbers = false, HLMarks = false, Duplicate = false, HLBrackets = false,
       SaveBKP = false, HTMLKeys = false, SaveForPreview = false, ReplaceAddrs = false, ShowInputParams = false,
       CollapseCats = false, FailPaths = false;
  bool InfoAftPaste = false;
  TColor LastColor = 0;
  std::string PathPHP, PathPerl, ParamsPHP, ParamsPerl;
  bool operator==(const TAppOptions&) const = default;
};

// What the key "Application" holds beside TAppOptions: the docking panels' timing values
// (kept here until the docking manager moves onto the main window) and the search and
// replace histories (lines joined by CR LF); and, under a key of their own, where find in
// files looked last, so that a new start opens its page as it was left.
struct TAppExtras {
  int32_t HideInterval = 100, ShowInterval = 100, TabScrollInterval = 100, HideMovingInterval = 1, HideMovingSize = 20;
  std::string SearchTextHistory, ReplaceTextHistory;
  bool FindInFolder = false, FindSubFolders = false;
  std::string FindFolder, FindFileMask = "*.*";
  bool operator==(const TAppExtras&) const = default;
};

// The settings with nothing stored: the interpreters found on this system, the addresses
// of the usual local web server folders.
TAppOptions DefaultAppOptions();
std::vector<TReplaceAddrsList> DefaultReplaceAddrsList();
// The 46 values of "Application" from and to the open key. Reading keeps the field of a
// value that is missing, of another type, or a colour text naming no colour.
void ReadApplicationValues(TRegistry& Reg, TAppOptions& Options, TAppExtras& Extras);
void WriteApplicationValues(TRegistry& Reg, TAppOptions& Options, TAppExtras& Extras);
// Find in files' folder, mask and the two folder check boxes, as the values "InFolder",
// "SubFolders", "Folder" and "FileMask" of the open key ("FindInFiles"); reading keeps
// the field of a value that is missing or of another type, and an empty mask stays "*.*".
void ReadFindInFilesValues(TRegistry& Reg, TAppExtras& Extras);
void WriteFindInFilesValues(TRegistry& Reg, TAppExtras& Extras);
// Bounds that show on one of the monitors' work areas: unchanged when a strip of the top
// edge shows on one, else moved (and shrunk when needed) onto the nearest.
TRect PlaceOnAMonitor(const TRect& Bounds, const std::vector<TRect>& WorkAreas);
std::vector<TRect> MonitorWorkAreas();
