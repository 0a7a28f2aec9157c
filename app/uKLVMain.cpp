// The main window's life cycle.
#include "app/uKLVMain.h"

#include "app/uEditor.h"
#include "classlib/Strings.h"

// Null at first, and the constructor does not assign it; TfmEditor::MainForm returns whatever it
// holds.
TfmKLVMain* fmKLVMain = nullptr;

TfmKLVMain::TfmKLVMain(TComponent* AOwner) : TForm(AOwner) {
  SetName("fmKLVMain");
  SetFormStyle(fsMDIForm);
}

TfmKLVMain::~TfmKLVMain() = default;

// Takes WM_FILESTOOPEN for itself and passes the other messages to the base class, which would
// otherwise not get them.
void TfmKLVMain::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_FILESTOOPEN) {
    WMFilesToOpen(Message);
    return;
  }
  TForm::Dispatch(Message);
}

void TfmKLVMain::FormCreate(TObject*) {}
void TfmKLVMain::FormShow(TObject*) {}
// Refuses to close until StartupComplete is true, which also holds for the Close() in kdExitClick.
void TfmKLVMain::FormCloseQuery(TObject*, bool& CanClose) { CanClose = StartupComplete; }
void TfmKLVMain::FormClose(TObject*, TCloseAction&) {}
void TfmKLVMain::FormDestroy(TObject*) {}
void TfmKLVMain::CheckProgramFolder() {}
void TfmKLVMain::InitMainForm() {}
void TfmKLVMain::LoadSettings() {}
void TfmKLVMain::SaveSettings() {}
void TfmKLVMain::OpenAtStartup() {}
void TfmKLVMain::ShutdownMainForm() {}
void TfmKLVMain::BuildReferenceData() {}
void TfmKLVMain::FreeReferenceData() {}
void TfmKLVMain::InitBracketPairs() {}
void TfmKLVMain::RestackBottom() {}
void TfmKLVMain::RefreshTabContainers() {}
void TfmKLVMain::RegisterFilePropsExtension(bool, bool) {}
void TfmKLVMain::InstallHelpFiles() {}
void TfmKLVMain::kdExitClick(TObject*) { Close(); }
void TfmKLVMain::kdAboutClick(TObject*) {}
void TfmKLVMain::kdFilesManagerClick(TObject*) {}
void TfmKLVMain::kdFilesListClick(TObject*) {}
void TfmKLVMain::miViewPopup(TObject*) {}
void TfmKLVMain::SetStatusText(int32_t, const std::string&) {}
std::string TfmKLVMain::GetStatusText(int32_t) const { return {}; }
void TfmKLVMain::SetStatusProgress(const std::string&, int32_t) {}

static std::string GProgramFolderOverride;
std::string ProgramFolder() { return GProgramFolderOverride; }
// Adds no separator, so the program folder must end in one: "/opt/k/" gives "/opt/k/KLV_Main".
std::string DataFolder() { return ProgramFolder() + "KLV_Main"; }
// Also moves DataFolder and with it AutoSaveFolder, so the auto-save code builds a new store at
// its next use.
void SetProgramFolderForTests(const std::string& Folder) { GProgramFolderOverride = Folder; }
bool IsWritableProgramFolder() { return false; }
bool EnsureDataFolder(bool) { return false; }
bool IsFirstRun() { return true; }
bool IsNewVersion() { return false; }
bool CheckNewVersion() { return false; }
void ResetLayoutKeys() {}
void StoreAppVersion() {}
std::string GetFileVersion() { return "3.0.0.0"; }
void WriteHelpContents(const std::string&) {}

static std::vector<std::string> GArguments;
int KelvoraMain(int, char**) { return 0; }
void SetProgramArguments(const std::vector<std::string>& Args) { GArguments = Args; }
// Element 0 is not counted, so {"klv", "a.php"} gives 1; the empty test keeps an unset list at 0
// instead of -1.
int32_t ParamCount() { return GArguments.empty() ? 0 : int32_t(GArguments.size()) - 1; }
std::string ParamStr(int32_t Index) {
  // The sign is tested before the cast, which would turn a negative index into a huge one; an
  // index out of range gives an empty string.
  return Index >= 0 && size_t(Index) < GArguments.size() ? GArguments[size_t(Index)] : std::string();
}
