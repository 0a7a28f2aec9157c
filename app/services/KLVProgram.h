// The program's free routines and constants, below its windows: the main window's hand-off
// message, the registry folder of the settings, the trace of the life cycle, the command
// line, the program's and the data folder, the version, the program's title, the
// documents' names and the working sets' folder (implemented in KLVProgram.cpp). The
// dialogs and the document window include this header instead of the main window's; the
// routines that need the main window itself (the main block, the single-instance hand-off,
// the auto-save copies' names) are declared in app/main/uKLVMainRoutines.h. Texts are
// Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

class TStrings;

// Window messages of the main window.
// LParam: a zero-terminated path; result 1. WParam kFilesNotOpenedReport (LParam unused):
// the paths handed over since the last report that could not be opened are said, in one
// message box.
constexpr UINT WM_FILESTOOPEN = WM_USER + 932;
constexpr WPARAM kFilesNotOpenedReport = 1;

// The registry folder of every setting (under HKEY_CURRENT_USER).
inline constexpr const char* KLVRegKey = "\\Software\\Varmund\\KLV";
// A key under it ("Style" gives "\\Software\\Varmund\\KLV\\Style").
std::string KLVKeyPath(const char* Sub);

// The trace of the life cycle: each step's name, in the order the steps run (a test
// pins the orders with it). No sink: nothing is traced.
using TAppTraceSink = std::function<void(std::string_view Step)>;
void SetAppTraceSink(TAppTraceSink Sink);
void AppTrace(std::string_view Step);

// ---- The life cycle ----
// KLV_START_TRACE=1 in the environment: each step of the trace to standard error with the
// monotonic clock's milliseconds (nothing when a sink is set already).
void TraceStepsToStandardError();
// The command line as the program was started (ParamStr(0) the program, 1.. the
// parameters, Windows-1251); set by the main block, by tests through SetProgramArguments.
void SetProgramArguments(const std::vector<std::string>& Args);
int32_t ParamCount();
std::string ParamStr(int32_t Index);
// The program's title (the active document's name while there is one). The desktop's task
// list names an X program by its main window's title, so the main window shows it too.
void SetApplicationTitle(const std::string& Title);
// The program's folder (with a final '/') and the data folder inside it (no final '/').
std::string ProgramFolder();
std::string DataFolder();
// Tests point the program's folder elsewhere (empty: back to the real one).
void SetProgramFolderForTests(const std::string& Folder);
bool IsWritableProgramFolder();
bool EnsureDataFolder(bool Writable);
bool IsFirstRun();
bool IsNewVersion();
bool CheckNewVersion();
void ResetLayoutKeys();
void StoreAppVersion();
std::string GetFileVersion();

// ---- The documents' names and the working sets ----
bool IsReadOnlyFile(const std::string& Path);
std::string UntitledCaption(int32_t Number);
// A document key without a folder: an untitled document's caption (else a file's path).
bool IsUntitledKey(const std::string& Key);
// What a row of the open-documents list shows of a key: the file name, and the folder
// (empty for an untitled document).
std::string FilesListRowName(const std::string& Key, std::string& Folder);
std::string WorkingSetsFolder();
void ListWorkingSets(TStrings* List);
std::string LastWorkingSetFile();
