// The free routines that belong with the main window and are implemented in its sources:
// the program's main block (uKLVMain.cpp), the single-instance hand-off
// (uKLVMain_Instance.cpp) and the auto-save copies' names (uKLVMain_AutoSave.cpp). The
// routines the layers below the window use are in app/services/KLVProgram.h. Texts are
// Windows-1251.
#pragma once

#include <string>
#include <vector>

#include "app/services/KLVProgram.h"

// The program's main block: the splash, the main window, its placement, the message loop.
int KelvoraMain(int argc, char** argv);

// False when another copy runs and has been handed this copy's command line: this copy
// then ends without showing anything.
bool CheckSingleInstance();
std::string JoinCommandLine();
void WriteFilesToOpen(const std::string& Path);
std::string TakeFileToOpen();
// The files a command line names, resolved in Folder (the joined text first, then each
// argument); with Missing, the arguments that name no file that can be read instead (none
// when the joined text names one): missing, not a regular file, or without read access.
std::vector<std::string> HandOffPaths(const std::string& Folder, const std::vector<std::string>& Args,
                                      bool Missing = false);
// Says in one message box that the files Paths name could not be opened (nothing for none),
// under Heading (by default, the command line's).
void TellFilesNotOpened(const std::vector<std::string>& Paths, const std::string& Heading = {});
// A regular file this process may read: one that OpenDocument can open without a word.
bool CanOpenFile(const std::string& Path);

std::string AutoSaveFolder();
std::string AutoSaveName(const std::string& Key);
std::string DocumentNameFromAutoSave(const std::string& Copy);
// Tests: the auto-save copies' owner, as if another run of the program ("" for this one).
void SetAutoSaveOwnerForTests(const std::string& Owner);
