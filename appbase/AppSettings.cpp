/*
 * Supplies default settings, copies settings between their records and an open registry key, and
 * finds a visible place for a window. Both groups of values take one path: a table pairs a
 * registry name and a kind with a pointer to a field, and ReadValue or WriteValue turns that into
 * a typed registry access. Reading leaves a field alone when its value is unusable, so the records
 * must hold their defaults beforehand. Placement works on plain rectangles, which MonitorWorkAreas
 * gathers from the system.
 */
#include "appbase/AppSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "platform/win32_user.h"

namespace {

enum class TValueKind { Int, Bool, Text, Colour };

// The pointer leads into the record the table was built from, so an entry must not outlive that
// record. Kind must match the field's real type, because ReadValue and WriteValue cast the pointer
// by it unchecked.
struct TValueRef {
  const char* Name;
  TValueKind Kind;
  void* Field;  // int32_t, bool, std::string or TColor
};

// The 46 values in the order they are written.
std::vector<TValueRef> ApplicationValueTable(TAppOptions& O, TAppExtras& X) {
  using K = TValueKind;
  // Position matters: ReadApplicationValues swaps entries 8 and 9, counted from 0, so a row
  // inserted above "DisRoll" means changing those indexes too.
  return {
      {"HideInterval", K::Int, &X.HideInterval},
      {"ShowInterval", K::Int, &X.ShowInterval},
      {"TabScrollInterval", K::Int, &X.TabScrollInterval},
      {"HideMovingInterval", K::Int, &X.HideMovingInterval},
      {"HideMovingSize", K::Int, &X.HideMovingSize},
      {"FontName", K::Text, &O.FontName},
      {"FontSize", K::Int, &O.FontSize},
      {"Tabs2Spaces", K::Bool, &O.Tabs2Spaces},
      {"DisRoll", K::Bool, &O.DisRoll},
      {"bHidden", K::Bool, &O.bHidden},
      {"CtrlC", K::Bool, &O.CtrlC},
      {"FigureIndent", K::Bool, &O.FigureIndent},
      {"LoadLastWG", K::Bool, &O.LoadLastWG},
      {"SelBG", K::Colour, &O.SelBG},
      {"SelFG", K::Colour, &O.SelFG},
      {"CSSbg", K::Colour, &O.CSSbg},
      {"CSSfg", K::Colour, &O.CSSfg},
      {"JSbg", K::Colour, &O.JSbg},
      {"JSfg", K::Colour, &O.JSfg},
      {"PHPbg", K::Colour, &O.PHPbg},
      {"PHPfg", K::Colour, &O.PHPfg},
      {"CurRow", K::Colour, &O.CurRow},
      {"Indent", K::Int, &O.Indent},
      {"ExtraLines", K::Int, &O.ExtraLines},
      {"CodeDelay", K::Int, &O.CodeDelay},
      {"AutoSaveInt", K::Int, &O.AutoSaveInt},
      {"GutterShow", K::Bool, &O.GutterShow},
      {"GutterNumbers", K::Bool, &O.GutterNumbers},
      {"HLMarks", K::Bool, &O.HLMarks},
      {"Duplicate", K::Bool, &O.Duplicate},
      {"HLBrackets", K::Bool, &O.HLBrackets},
      {"SaveBKP", K::Bool, &O.SaveBKP},
      {"HTMLKeys", K::Bool, &O.HTMLKeys},
      {"InfoAftPaste", K::Bool, &O.InfoAftPaste},
      {"SaveForPreview", K::Bool, &O.SaveForPreview},
      {"ShowInputParams", K::Bool, &O.ShowInputParams},
      {"ReplaceAddrs", K::Bool, &O.ReplaceAddrs},
      {"CollapseCats", K::Bool, &O.CollapseCats},
      {"FailPaths", K::Bool, &O.FailPaths},
      {"LastColor", K::Colour, &O.LastColor},
      {"SearchTextHistory", K::Text, &X.SearchTextHistory},
      {"ReplaceTextHistory", K::Text, &X.ReplaceTextHistory},
      {"PathPHP", K::Text, &O.PathPHP},
      {"PathPerl", K::Text, &O.PathPerl},
      {"ParamsPHP", K::Text, &O.ParamsPHP},
      {"ParamsPerl", K::Text, &O.ParamsPerl},
  };
}

// One value into its field; a missing value, one of another type or a colour text that
// names no colour leaves the field as it is.
void ReadValue(TRegistry& Reg, const TValueRef& V) {
  if (!Reg.ValueExists(V.Name)) return;
  const TRegDataType Type = Reg.GetDataType(V.Name);
  try {
    switch (V.Kind) {
      case TValueKind::Int:
        if (Type == rdInteger) *static_cast<int32_t*>(V.Field) = Reg.ReadInteger(V.Name);
        break;
      case TValueKind::Bool:
        // Any non-zero integer counts as true, while WriteValue stores 1 or 0.
        if (Type == rdInteger) *static_cast<bool*>(V.Field) = Reg.ReadInteger(V.Name) != 0;
        break;
      case TValueKind::Text:
        if (Type == rdString || Type == rdExpandString) *static_cast<std::string*>(V.Field) = Reg.ReadString(V.Name);
        break;
      case TValueKind::Colour: {
        if (Type != rdString && Type != rdExpandString) break;
        // A colour name, "$" and hexadecimal digits, or a decimal number.
        const std::string Text = Trim(Reg.ReadString(V.Name));
        TColor C = 0;
        // Names such as clWhite are tried first; other text goes on to StringToColor, whose
        // EConvertError is caught right here.
        if (IdentToColor(Text, C)) {
          *static_cast<TColor*>(V.Field) = C;
        } else {
          try {
            *static_cast<TColor*>(V.Field) = StringToColor(Text);
          } catch (const EConvertError&) {
            // Neither: the default stays.
          }
        }
        break;
      }
    }
  } catch (const Exception&) {
    // A value that cannot be read keeps its default.
  }
}

// Stores the forms ReadValue accepts: true becomes the integer 1, and a colour becomes the text
// from ColorToString. Unlike ReadValue it catches nothing, so an exception reaches the caller and
// the values after it stay unwritten.
void WriteValue(TRegistry& Reg, const TValueRef& V) {
  switch (V.Kind) {
    case TValueKind::Int: Reg.WriteInteger(V.Name, *static_cast<int32_t*>(V.Field)); break;
    case TValueKind::Bool: Reg.WriteInteger(V.Name, *static_cast<bool*>(V.Field) ? 1 : 0); break;
    case TValueKind::Text: Reg.WriteString(V.Name, *static_cast<std::string*>(V.Field)); break;
    case TValueKind::Colour: Reg.WriteString(V.Name, ColorToString(*static_cast<TColor*>(V.Field))); break;
  }
}

// Order is preference: the first path that exists wins, and an empty string means that none does.
std::string FirstExisting(std::initializer_list<const char*> Paths) {
  for (const char* P : Paths)
    if (FileExists(P)) return P;
  return {};
}

std::string UserName() {
  // getpwuid gives null when the user id has no entry in the account database; the USER variable
  // is the fallback.
  if (const passwd* Pw = getpwuid(getuid()); Pw && Pw->pw_name) return Pw->pw_name;
  const char* U = std::getenv("USER");
  return U ? U : "";
}

}  // namespace

// The initialisers in TAppOptions are just zeros and empty strings, so the real defaults come from
// here. A new setting needs a line here and a row in ApplicationValueTable, or it starts as zero,
// false or empty and is not stored.
TAppOptions DefaultAppOptions() {
  TAppOptions O;
  O.FontName = "Courier New";
  O.FontSize = 10;
  O.Tabs2Spaces = true;
  O.DisRoll = true;
  O.bHidden = false;
  O.CtrlC = true;
  O.FigureIndent = true;
  O.LoadLastWG = true;
  O.SelBG = clHighlight;
  O.SelFG = clHighlightText;
  O.CSSbg = 0x00B0EDFF;
  O.CSSfg = clNone;
  O.JSbg = 0x00B5FDB0;
  O.JSfg = clNone;
  O.PHPbg = 0x00FFC488;
  O.PHPfg = clNone;
  O.CurRow = clNone;
  O.Indent = 2;
  O.ExtraLines = 0;
  O.CodeDelay = 2000;
  O.AutoSaveInt = 10000;
  O.GutterShow = true;
  O.GutterNumbers = true;
  O.HLMarks = true;
  O.Duplicate = false;
  O.HLBrackets = true;
  O.SaveBKP = false;
  O.HTMLKeys = true;
  O.InfoAftPaste = false;
  O.SaveForPreview = true;
  O.ShowInputParams = true;
  O.ReplaceAddrs = true;
  O.CollapseCats = true;
  O.FailPaths = true;
  O.LastColor = clWhite;
  O.PathPHP = FirstExisting({"/usr/bin/php", "/usr/local/bin/php"});
  O.PathPerl = FirstExisting({"/usr/bin/perl"});
  // Without html_errors php prints "on line 3" with no bold tag, which the check never finds.
  O.ParamsPHP = "-n -l -d display_errors=1 -d html_errors=1";
  O.ParamsPerl = "-c";
  return O;
}

std::vector<TReplaceAddrsList> DefaultReplaceAddrsList() {
  std::vector<TReplaceAddrsList> L = {{"/var/www/html/", "http://localhost/"},
                                      {"/srv/www/htdocs/", "http://localhost/"}};
  std::string Home;
  // The personal folder is added when HOME is set, not empty and convertible to Windows-1251. With
  // HOME as /home/user and the user name "user", the prefix is /home/user/public_html/ and its
  // address ends in ~user/.
  if (const char* H = std::getenv("HOME"); H && *H && klv::classlib::Utf8ToCp1251(H, Home))
    L.push_back({IncludeTrailingPathDelimiter(Home) + "public_html/", "http://localhost/~" + UserName() + "/"});
  return L;
}

void ReadApplicationValues(TRegistry& Reg, TAppOptions& Options, TAppExtras& Extras) {
  std::vector<TValueRef> Values = ApplicationValueTable(Options, Extras);
  // "bHidden" is read before "DisRoll".
  std::swap(Values[8], Values[9]);
  for (const TValueRef& V : Values) ReadValue(Reg, V);
}

void WriteApplicationValues(TRegistry& Reg, TAppOptions& Options, TAppExtras& Extras) {
  for (const TValueRef& V : ApplicationValueTable(Options, Extras)) WriteValue(Reg, V);
}

namespace {

std::vector<TValueRef> FindInFilesValueTable(TAppExtras& X) {
  using K = TValueKind;
  return {
      {"InFolder", K::Bool, &X.FindInFolder},
      {"SubFolders", K::Bool, &X.FindSubFolders},
      {"Folder", K::Text, &X.FindFolder},
      {"FileMask", K::Text, &X.FindFileMask},
  };
}

}  // namespace

void ReadFindInFilesValues(TRegistry& Reg, TAppExtras& Extras) {
  for (const TValueRef& V : FindInFilesValueTable(Extras)) ReadValue(Reg, V);
  // Runs after the table is read, because a stored mask that is empty or blank has by then
  // replaced the default.
  if (Trim(Extras.FindFileMask).empty()) Extras.FindFileMask = "*.*";
}

void WriteFindInFilesValues(TRegistry& Reg, TAppExtras& Extras) {
  for (const TValueRef& V : FindInFilesValueTable(Extras)) WriteValue(Reg, V);
}

// ---------------------------------------------------------------------------------------
// Placement.

namespace {

// Data carries the address of the vector to fill. Returning TRUE even when GetMonitorInfo fails
// keeps the enumeration going to the remaining monitors.
BOOL CollectMonitor(HMONITOR Monitor, HDC, LPRECT, LPARAM Data) {
  MONITORINFO Info{};
  Info.cbSize = sizeof(Info);
  if (GetMonitorInfo(Monitor, &Info)) reinterpret_cast<std::vector<RECT>*>(Data)->push_back(Info.rcWork);
  return TRUE;
}

}  // namespace

TRect PlaceOnAMonitor(const TRect& Bounds, const std::vector<TRect>& WorkAreas) {
  // Without this, min_element below would return the end iterator, which must not be dereferenced.
  if (WorkAreas.empty()) return Bounds;
  // Enough of the window must show for the user to take it by its title: a strip of
  // 40 by 20 pixels of its top edge on one monitor.
  for (const TRect& W : WorkAreas) {
    const int32_t Left = std::max(Bounds.left, W.left), Right = std::min(Bounds.right, W.right);
    // The window's top 20 rows must lie wholly inside this one area. With W.top at 0 and
    // Bounds.top at -5, Top is 0 and Bottom at most 15, so the test fails and the window is moved.
    const int32_t Top = std::max(Bounds.top, W.top),
                  Bottom = std::min(Bounds.bottom, std::min(W.bottom, Bounds.top + 20));
    if (Right - Left >= 40 && Bottom - Top >= 20) return Bounds;
  }
  // Moved onto the monitor nearest to where it was meant to be, shrunk to fit it.
  auto Distance = [&](const TRect& W) {
    // Measured from the window's centre to the nearest point of the area, 0 on an axis where the
    // centre lies within it. The 64-bit sums avoid overflow, and comparing squares needs no root.
    const int64_t Cx = (int64_t(Bounds.left) + Bounds.right) / 2, Cy = (int64_t(Bounds.top) + Bounds.bottom) / 2;
    const int64_t Dx = Cx < W.left ? W.left - Cx : Cx > W.right ? Cx - W.right : 0;
    const int64_t Dy = Cy < W.top ? W.top - Cy : Cy > W.bottom ? Cy - W.bottom : 0;
    return Dx * Dx + Dy * Dy;
  };
  const TRect& W = *std::min_element(WorkAreas.begin(), WorkAreas.end(),
                                     [&](const TRect& A, const TRect& B) { return Distance(A) < Distance(B); });
  // Small or negative sizes are raised to 100 by 80 first, then the work area limits them. That
  // order keeps W.right - Width at or above W.left, as std::clamp requires. Bounds from 2000, 100
  // to 2800, 700 with an area from 0, 0 to 1920, 1080 keep their 800 by 600 and move to 1120, 100.
  const int32_t Width = std::min(std::max(RectWidth(Bounds), 100), RectWidth(W));
  const int32_t Height = std::min(std::max(RectHeight(Bounds), 80), RectHeight(W));
  const int32_t Left = std::clamp(Bounds.left, W.left, W.right - Width);
  const int32_t Top = std::clamp(Bounds.top, W.top, W.bottom - Height);
  return TRect{Left, Top, Left + Width, Top + Height};
}

std::vector<TRect> MonitorWorkAreas() {
  std::vector<RECT> Areas;
  EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&Areas));
  return std::vector<TRect>(Areas.begin(), Areas.end());
}
