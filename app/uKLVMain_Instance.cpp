// One copy per user: the hand-off of a second copy's command line to the running one.
#include "app/uKLVMain.h"

TFilesToOpen::TFilesToOpen(HWND AMainWindow) : TThread(true), MainWindow(AMainWindow) {}
TFilesToOpen::~TFilesToOpen() = default;
void TFilesToOpen::PollOnce() {}
void TFilesToOpen::Execute() {}

void TfmKLVMain::WMFilesToOpen(TMessage& Message) { Message.Result = 1; }

bool CheckSingleInstance() { return true; }
std::string JoinCommandLine() { return {}; }
void WriteFilesToOpen(const std::string&) {}
std::string TakeFileToOpen() { return {}; }
