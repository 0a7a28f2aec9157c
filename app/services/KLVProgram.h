// The program's free routines and constants, below its windows: the main window's hand-off
// message, the registry folder of the settings, the trace of the life cycle, the command
// line, the program's and the data folder, the version, the single-instance hand-off, the
// documents' names, the auto-save copies' names and the working sets' folder. The main
// window's sources implement them (each routine names its source); the dialogs and the
// document window include this header instead of the main window's. Texts are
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

// ---- Free routines of the life cycle (uKLVMain.cpp) ----
// The program's main block: the splash, the main window, its placement, the message loop.
int KelvoraMain(int argc, char** argv);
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

// ---- Free routines of the other topics ----
// False when another copy runs and has been handed this copy's command line: this copy
// then ends without showing anything.
bool CheckSingleInstance();                      // uKLVMain_Instance.cpp
std::string JoinCommandLine();                   // uKLVMain_Instance.cpp
void WriteFilesToOpen(const std::string& Path);  // uKLVMain_Instance.cpp
std::string TakeFileToOpen();                    // uKLVMain_Instance.cpp
// The files a command line names, resolved in Folder (the joined text first, then each
// argument); with Missing, the arguments that name no file that can be read instead (none
// when the joined text names one): missing, not a regular file, or without read access.
std::vector<std::string> HandOffPaths(const std::string& Folder, const std::vector<std::string>& Args,
                                      bool Missing = false);  // uKLVMain_Instance.cpp
// Says in one message box that the files Paths name could not be opened (nothing for none),
// under Heading (by default, the command line's).
void TellFilesNotOpened(const std::vector<std::string>& Paths,
                        const std::string& Heading = {});  // uKLVMain_Instance.cpp
// A regular file this process may read: one that OpenDocument can open without a word.
bool CanOpenFile(const std::string& Path);     // uKLVMain_Instance.cpp
bool IsReadOnlyFile(const std::string& Path);  // uKLVMain_Documents.cpp
std::string UntitledCaption(int32_t Number);   // uKLVMain_Documents.cpp
// A document key without a folder: an untitled document's caption (else a file's path).
bool IsUntitledKey(const std::string& Key);  // uKLVMain_Documents.cpp
// What a row of the open-documents list shows of a key: the file name, and the folder
// (empty for an untitled document).
std::string FilesListRowName(const std::string& Key, std::string& Folder);  // uKLVMain_Documents.cpp
std::string AutoSaveFolder();                                               // uKLVMain_AutoSave.cpp
std::string AutoSaveName(const std::string& Key);                           // uKLVMain_AutoSave.cpp
std::string DocumentNameFromAutoSave(const std::string& Copy);
// Tests: the auto-save copies' owner, as if another run of the program ("" for this one).
void SetAutoSaveOwnerForTests(const std::string& Owner);  // uKLVMain_AutoSave.cpp
std::string WorkingSetsFolder();                          // uKLVMain_WorkSets.cpp
void ListWorkingSets(TStrings* List);                     // uKLVMain_WorkSets.cpp
bool IsValidSetName(const std::string& Name);             // uKLVMain_WorkSets.cpp
std::string LastWorkingSetFile();                         // uKLVMain_WorkSets.cpp
