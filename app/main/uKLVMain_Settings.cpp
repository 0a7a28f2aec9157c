// The application settings ("Application"), the address list ("ReplaceAddrsList"), the
// main window's placement ("MainForm") and the binding of the shared editing aids.
#include <algorithm>

#include "aids/EditorTools.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "docking/kdDockControl.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvAutoCorrect.h"
#include "editor/KlvCompletionProposal.h"
#include "editor/KlvHighlighterMulti.h"
#include "editor/KlvMacroRecorder.h"

// Moves the program's settings between the registry and the running window. Loading starts from
// defaults, reads stored values over them and then hands the result to the docking manager, the
// scheme markers and the timers; saving writes the same records back. MapPathToURL works on the
// address list loaded here, and the main window's placement has a key, a load and a save of its
// own. An exception while saving is swallowed, so a failed write does not stop the program.
void TfmKLVMain::LoadApplicationSettings() {
  // Both records are reset first because either key may be missing; its reader is then skipped and
  // these values stand.
  AppOptions = DefaultAppOptions();
  AppExtras = TAppExtras{};
  {
    TRegistry Reg(KEY_READ);
    if (Reg.KeyExists(KLVKeyPath("Application")) && Reg.OpenKeyReadOnly(KLVKeyPath("Application")))
      ReadApplicationValues(Reg, AppOptions, AppExtras);
  }
  {
    TRegistry Reg(KEY_READ);
    if (Reg.KeyExists(KLVKeyPath("FindInFiles")) && Reg.OpenKeyReadOnly(KLVKeyPath("FindInFiles")))
      ReadFindInFilesValues(Reg, AppExtras);
  }
  ApplyDockingSettings();
  ApplyMarkerColours();
  ApplyExplorerOptions();
  KlvCP->SetTimerInterval(AppOptions.CodeDelay);
  tmAutoSave->SetInterval(AppOptions.AutoSaveInt);
  LoadReplaceAddrsList();
}

void TfmKLVMain::ApplyDockingSettings() {
  if (!kdDockingManager) return;
  kdDockingManager->SetAutoHideInterval(AppExtras.HideInterval);
  kdDockingManager->SetAutoShowInterval(AppExtras.ShowInterval);
  kdDockingManager->SetTabsScrollInterval(AppExtras.TabScrollInterval);
  kdDockingManager->SetAutoHideMovingInterval(AppExtras.HideMovingInterval);
  kdDockingManager->SetAutoHideMovingSize(AppExtras.HideMovingSize);
  TkdDockingOptions Options = kdDockingManager->GetOptions();
  // Both branches are needed: the set starts from the manager's present options, so an option
  // included earlier goes away only if it is excluded here.
  if (AppOptions.DisRoll)
    Options.Include(doHideAutoHideIfActive);
  else
    Options.Exclude(doHideAutoHideIfActive);
  kdDockingManager->SetOptions(Options);
}

void TfmKLVMain::ApplyMarkerColours() {
  if (!KlvMultiKlv) return;
  const std::pair<TColor, TColor> Pairs[] = {
      {AppOptions.CSSbg, AppOptions.CSSfg}, {AppOptions.JSbg, AppOptions.JSfg}, {AppOptions.PHPbg, AppOptions.PHPfg}};
  TSchemes* Schemes = KlvMultiKlv->GetSchemes();
  // Schemes are matched by position: 0 takes the CSS pair, 1 the JS pair, 2 the PHP pair. With two
  // schemes the PHP pair goes unused, and a fourth scheme keeps its own colours.
  for (int32_t I = 0; I < 3 && I < Schemes->GetCount(); ++I) {
    Schemes->GetScheme(I)->GetMarkerAttri()->SetBackground(Pairs[I].first);
    Schemes->GetScheme(I)->GetMarkerAttri()->SetForeground(Pairs[I].second);
  }
}

// One try covers both keys, so an exception on the first skips the second too, while the address
// list is still saved afterwards under a handler of its own.
void TfmKLVMain::SaveApplicationSettings() {
  try {
    TRegistry Reg;
    if (Reg.OpenKey(KLVKeyPath("Application"), true)) {
      WriteApplicationValues(Reg, AppOptions, AppExtras);
      Reg.CloseKey();
    }
    if (Reg.OpenKey(KLVKeyPath("FindInFiles"), true)) {
      WriteFindInFilesValues(Reg, AppExtras);
      Reg.CloseKey();
    }
  } catch (const Exception&) {
    // Settings that cannot be stored stay as they were stored last.
  }
  SaveReplaceAddrsList();
}

// The defaults stay unless the key holds at least one value; then the stored entries replace them
// as a whole and are not added to them.
void TfmKLVMain::LoadReplaceAddrsList() {
  ReplaceAddrsList = DefaultReplaceAddrsList();
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(KLVKeyPath("ReplaceAddrsList")) || !Reg.OpenKeyReadOnly(KLVKeyPath("ReplaceAddrsList"))) return;
  TStringList Names;
  Reg.GetValueNames(&Names);
  if (Names.GetCount() == 0) return;
  std::vector<TReplaceAddrsList> Read;
  for (int32_t I = 0; I < Names.GetCount(); ++I) {
    std::string To;
    try {
      To = Reg.ReadString(Names[I]);
    } catch (const Exception&) {
      To.clear();  // data of another type: an entry that only strips its prefix
    }
    Read.push_back({Names[I], To});
  }
  ReplaceAddrsList = std::move(Read);
}

void TfmKLVMain::SaveReplaceAddrsList() {
  try {
    TRegistry Reg;
    // The key is dropped before it is written again, or entries removed from the list would
    // survive in it as old values.
    if (Reg.KeyExists(KLVKeyPath("ReplaceAddrsList"))) Reg.DeleteKey(KLVKeyPath("ReplaceAddrsList"));
    if (!Reg.OpenKey(KLVKeyPath("ReplaceAddrsList"), true)) return;
    for (const TReplaceAddrsList& E : ReplaceAddrsList) Reg.WriteString(E.From, E.To);
    Reg.CloseKey();
  } catch (const Exception&) {
    // The list of this run is not stored; the next start reads the previous one.
  }
}

// The first entry whose prefix fits, ignoring case, decides, so the order of the list matters.
// With From "D:\web" and To "/site", the path "d:\web\img\a.png" becomes "/site/img/a.png".
std::string TfmKLVMain::MapPathToURL(const std::string& Path) const {
  if (Path.empty() || !AppOptions.ReplaceAddrs || ReplaceAddrsList.empty()) return Path;
  const std::string Lower = AnsiLowerCase(Path);
  for (const TReplaceAddrsList& E : ReplaceAddrsList) {
    // An empty prefix would fit every path and hide the entries after it.
    if (E.From.empty()) continue;
    const std::string From = AnsiLowerCase(E.From);
    if (Lower.compare(0, From.size(), From) != 0) continue;
    std::string Result = E.To + Path.substr(E.From.size());
    std::replace(Result.begin(), Result.end(), '\\', '/');
    return Result;
  }
  return Path;
}

// The aids serve one editor at a time. An early return leaves them on the editor they had before.
void TfmKLVMain::BindEditingAids(const std::string& Key) {
  if (Key.empty()) return;
  TfmEditor* E = FindEditorByName(Key);
  if (!E || !E->seEditor) return;
  KlvCP->SetEditor(E->seEditor);
  KlvCPParams->SetEditor(E->seEditor);
  if (AutoComplete) AutoComplete->SetEditor(E->seEditor);
  KlvMacroRecorder->SetEditor(E->seEditor);
  KlvAutoCorrect->SetEditor(E->seEditor);
  // The code explorer follows the active document.
  if (CodeExplorerThread) CodeExplorerThread->Wake();
}

void TfmKLVMain::ApplyEditorOptions(TfmEditor* Editor) {
  if (Editor) klv::aids::ApplyEditorOptions(Editor->seEditor, AppOptions);
}

// ---------------------------------------------------------------------------------------
// Placement.

void TfmKLVMain::LoadMainFormPlacement() {
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(KLVKeyPath("MainForm")) || !Reg.OpenKeyReadOnly(KLVKeyPath("MainForm"))) {
    SetWindowState(wsMaximized);
    return;
  }
  auto ReadInt = [&](const char* Name, int32_t& Value) {
    // A value of another type counts as missing, and Value then keeps what the caller put in it.
    if (!Reg.ValueExists(Name) || Reg.GetDataType(Name) != rdInteger) return false;
    Value = Reg.ReadInteger(Name);
    return true;
  };
  int32_t State = 0;
  if (int32_t Docs = 0; ReadInt("DocumentState", Docs)) DocumentsMaximizedAtStart = Docs == 2;
  // The range is checked before the cast, so a stray number such as 7 leaves the window state as
  // it was.
  if (ReadInt("State", State) && State >= 0 && State <= 2) SetWindowState(static_cast<TWindowState>(State));
  // The stored bounds matter only to a normal window; in the other states they are not read.
  if (GetWindowState() != wsNormal) return;
  int32_t Value = 0;
  if (ReadInt("Left", Value)) SetLeft(Value);
  if (ReadInt("Top", Value)) SetTop(Value);
  if (ReadInt("Height", Value)) SetHeight(Value);
  if (ReadInt("Width", Value)) SetWidth(Value);
  const TRect Placed = PlaceOnAMonitor(GetBoundsRect(), MonitorWorkAreas());
  const TRect Now = GetBoundsRect();
  if (!EqualRect(&Placed, &Now)) SetBoundsRect(Placed);
}

void TfmKLVMain::SaveMainFormPlacement() {
  try {
    TRegistry Reg;
    if (!Reg.OpenKey(KLVKeyPath("MainForm"), true)) return;
    Reg.WriteInteger("Left", GetLeft());
    Reg.WriteInteger("Top", GetTop());
    Reg.WriteInteger("Height", GetHeight());
    Reg.WriteInteger("Width", GetWidth());
    Reg.WriteInteger("State", static_cast<int32_t>(GetWindowState()));
    // Without an active document the value stored earlier stays. The 2 is what the load compares
    // with.
    if (TfmEditor* Front = ActiveEditor())
      Reg.WriteInteger("DocumentState", Front->GetWindowState() == wsMaximized ? 2 : 0);
    Reg.CloseKey();
  } catch (const Exception&) {
    // The next start takes the placement stored before.
  }
}
