// One copy per user and display: a second copy hands its working folder and arguments to
// the running one and ends. The channel (a lock and a socket in a private folder, see
// platform/SingleInstance.h) replaces looking for the main window by its class; the
// registry key "FilesToOpen" stays as the queue for what cannot be opened at once: paths
// that arrive before the first showing has ended or after shut-down has begun, and those
// of a second copy that found no live first copy within five seconds.
//
// TFilesToOpen is the running copy's listener. Each round it waits up to a second for a
// second copy; then, when the main window is ready, it takes at most one queued path.
// Paths reach the window only through WM_FILESTOOPEN, sent (the thread waits while the
// window thread opens the document); the handler itself queues a path that arrives
// outside the ready period, so none is opened too early or too late. A path that cannot be
// opened (missing, not a file, unreadable) is sent too: the window notes it, and after
// each round the thread posts the report, which says them all in one message box without
// holding the thread (nor the second copy waiting for its answer) while it is shown.
//
// The listener also watches the end of the session (SIGTERM, SIGHUP, a lost display):
// the running copy then makes a last auto-save tick and ends, keeping the copies.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "app/main/uKLVMain.h"
#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"

namespace {

using klv::platform::HandOff;
using klv::platform::SingleInstance;

// The first copy's claim, held for the life of the process: the kernel drops the lock
// when the process ends, however it ends.
std::unique_ptr<SingleInstance> GInstance;

// How long a second copy waits for a running copy to take its message.
constexpr int kHandOffTimeoutMs = 5000;

const std::string& FilesToOpenKey() {
  static const std::string Key = [] {
    std::string K = KLVRegKey;
    K.append("\\FilesToOpen");
    return K;
  }();
  return Key;
}

// The X server time of the user's action that started this copy, when the launcher says
// (startup notification ids end in "_TIME<time>"); 0 otherwise.
uint32_t LaunchUserTime() {
  const char* Id = std::getenv("DESKTOP_STARTUP_ID");
  if (!Id) return 0;
  const std::string S = Id;
  const size_t P = S.rfind("_TIME");
  if (P == std::string::npos) return 0;
  uint64_t T = 0;
  for (size_t I = P + 5; I < S.size(); ++I) {
    if (S[I] < '0' || S[I] > '9') return 0;
    T = T * 10 + uint64_t(S[I] - '0');
    if (T > 0xFFFFFFFFu) return 0;
  }
  return uint32_t(T);
}

std::string CurrentFolder() {
  try {
    return GetCurrentDir();
  } catch (const std::exception&) {
    return {};  // a folder Windows-1251 cannot name: relative paths cannot be resolved
  }
}

// The main window behind the handle, when it is ready for a hand-off (window thread only).
TfmKLVMain* ReadyWindow(HWND Window) {
  auto* Form = dynamic_cast<TfmKLVMain*>(TWinControl::FindControl(Window));
  return Form && Form->StartupComplete && !Form->ShutdownStarted ? Form : nullptr;
}

// A last auto-save tick when the session ends; then the program ends the way the signal
// asked (a lost display: the display layer ends it).
class TSessionEndWatch {
 public:
  explicit TSessionEndWatch(HWND AMainWindow) : FMainWindow(AMainWindow) {
    FWindow = AllocateHWnd(TWndMethod(this, &TSessionEndWatch::WndProc));
    klv::platform::WatchSessionEnd(FWindow);
  }
  ~TSessionEndWatch() {
    klv::platform::WatchSessionEnd(nullptr);
    DeallocateHWnd(FWindow);
  }
  TSessionEndWatch(const TSessionEndWatch&) = delete;
  TSessionEndWatch& operator=(const TSessionEndWatch&) = delete;

 private:
  void WndProc(TMessage& Message) {
    if (Message.Msg != WM_ENDSESSION || !Message.WParam) {
      Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
      return;
    }
    if (auto* Form = dynamic_cast<TfmKLVMain*>(TWinControl::FindControl(FMainWindow))) Form->AutoSaveAtSessionEnd();
    klv::platform::RegistryFlushAll();
    if (Message.LParam == klv::platform::kSessionEndDisplayLost) return;
    const int Sig = int(Message.LParam);
    signal(Sig, SIG_DFL);
    raise(Sig);
    _exit(128 + Sig);  // a signal that does not end the program by default
  }

  HWND FMainWindow;
  HWND FWindow = nullptr;
};

std::unique_ptr<TSessionEndWatch> GSessionEndWatch;

}  // namespace

bool CanOpenFile(const std::string& Path) {
  const auto Native = klv::platform::NativePath(Path);
  struct stat St {};
  return Native && stat(Native->c_str(), &St) == 0 && S_ISREG(St.st_mode) && access(Native->c_str(), R_OK) == 0;
}

void TellFilesNotOpened(const std::vector<std::string>& Paths, const std::string& Heading) {
  if (Paths.empty()) return;
  std::string Lines;
  for (const std::string& Path : Paths) Lines += "\n\r" + klv::platform::FileNameShown(Path);
  MessageDlg((Heading.empty() ? Cp1251("Не удается открыть файлы, указанные в командной строке (их нет, это не "
                                       "файлы или их нельзя прочитать):")
                              : Heading) +
                 Lines,
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

std::vector<std::string> HandOffPaths(const std::string& Folder, const std::vector<std::string>& Args, bool Missing) {
  std::string Joined;
  for (const std::string& A : Args) {
    if (!Joined.empty()) Joined += ' ';
    Joined += A;
  }
  if (Trim(Joined).empty()) return {};
  auto Resolve = [&](const std::string& P) {
    if (P.empty() || P[0] == '/' || Folder.empty()) return P;
    return ExpandFileName(IncludeTrailingPathDelimiter(Folder) + P);
  };
  // The joined text first: a path with blanks comes unquoted, in pieces.
  if (const std::string Whole = Resolve(Joined); CanOpenFile(Whole))
    return Missing ? std::vector<std::string>{} : std::vector<std::string>{Whole};
  std::vector<std::string> Out;
  for (const std::string& A : Args)
    if (!A.empty() && CanOpenFile(Resolve(A)) == !Missing) Out.push_back(Resolve(A));
  return Out;
}

TFilesToOpen::TFilesToOpen(HWND AMainWindow) : TThread(true), MainWindow(AMainWindow) {
  GSessionEndWatch = std::make_unique<TSessionEndWatch>(AMainWindow);
  Start();
}

TFilesToOpen::~TFilesToOpen() {
  // Freed on the window thread: WaitFor keeps serving the thread's sent messages and calls,
  // so a hand-off in progress cannot block it.
  Terminate();
  if (!GetSuspended()) WaitFor();
  if (GInstance) GInstance->StopServing();
  GSessionEndWatch.reset();
}

void TFilesToOpen::Execute() {
  while (!GetTerminated()) PollOnce();
}

void TFilesToOpen::PollOnce() {
  if (GInstance && GInstance->IsFirst() && GInstance->ListenDescriptor() >= 0) {
    // The sender is acknowledged as soon as its message is read, and the window is handed
    // the files after: a window busy with a message box must not keep the second copy
    // waiting until it gives up.
    std::optional<HandOff> Received;
    GInstance->ServeOnce(1000, [&Received](HandOff&& Message) { Received = std::move(Message); });
    if (Received) {
      std::vector<std::string> Paths = HandOffPaths(Received->WorkingFolder, Received->Arguments);
      for (std::string& Path : HandOffPaths(Received->WorkingFolder, Received->Arguments, true))
        Paths.push_back(std::move(Path));
      for (const std::string& Path : Paths) {
        if (GetTerminated())
          WriteFilesToOpen(Path);  // the window is going: keep it for the next copy
        else
          SendMessage(MainWindow, WM_FILESTOOPEN, 0, reinterpret_cast<LPARAM>(Path.c_str()));
      }
      PostMessage(MainWindow, WM_FILESTOOPEN, kFilesNotOpenedReport, 0);
      const uint32_t Time = Received->UserTime;
      Synchronize([this, Time] {
        if (!GetTerminated() && ReadyWindow(MainWindow)) klv::platform::ActivateForUserAction(MainWindow, Time);
      });
    }
  } else {
    for (int I = 0; I < 20 && !GetTerminated(); ++I) Sleep(50);
  }
  if (GetTerminated()) return;
  bool Ready = false;
  Synchronize([&] { Ready = !GetTerminated() && ReadyWindow(MainWindow); });
  if (!Ready) return;
  const std::string Path = TakeFileToOpen();
  if (Path.empty()) return;
  SendMessage(MainWindow, WM_FILESTOOPEN, 0, reinterpret_cast<LPARAM>(Path.c_str()));
  PostMessage(MainWindow, WM_FILESTOOPEN, kFilesNotOpenedReport, 0);
}

void TfmKLVMain::WMFilesToOpen(TMessage& Message) {
  Message.Result = 1;
  if (Message.WParam == kFilesNotOpenedReport) {
    // Taken first: another report may come while the box is shown.
    const std::vector<std::string> Paths = std::exchange(FilesNotOpened, {});
    if (!ShutdownStarted) TellFilesNotOpened(Paths);
    return;
  }
  const char* Text = reinterpret_cast<const char*>(Message.LParam);
  if (!Text || !*Text) return;
  const std::string Path = Text;
  if (!StartupComplete || ShutdownStarted) {
    WriteFilesToOpen(Path);  // held back: taken once start-up completes, or by the next copy
    return;
  }
  if (CanOpenFile(Path))
    OpenDocument(false, Path, 0, true, "");
  else
    FilesNotOpened.push_back(Path);  // said by the report that follows the round
}

bool CheckSingleInstance() {
  std::string Error;
  const std::string Folder = klv::platform::InstanceFolder(Error);
  std::unique_ptr<SingleInstance> Claim;
  if (!Folder.empty()) Claim = SingleInstance::Claim(Folder, klv::platform::InstanceKey(std::getenv("DISPLAY")), Error);
  if (!Claim) {
    // Without a usable folder every copy runs on its own: better than none starting.
    std::fprintf(stderr, "kelvora: %s; running without the single-instance check\n", Error.c_str());
    return true;
  }
  if (Claim->IsFirst()) {
    GInstance = std::move(Claim);
    return true;
  }
  HandOff Message;
  Message.WorkingFolder = CurrentFolder();
  for (int32_t I = 1; I <= ParamCount(); ++I) Message.Arguments.push_back(ParamStr(I));
  Message.UserTime = LaunchUserTime();
  if (Message.UserTime == 0) Message.UserTime = klv::platform::DisplayTimeNow();  // the user started it just now
  if (Claim->Send(Message, kHandOffTimeoutMs)) return false;
  // No live first copy: the paths wait in the key for the next start.
  for (const std::string& Path : HandOffPaths(Message.WorkingFolder, Message.Arguments)) WriteFilesToOpen(Path);
  // When the first copy has died meanwhile, nobody would take them: this copy runs on
  // instead (and takes them, with its own command line, once it is up).
  Claim.reset();
  auto Again = SingleInstance::Claim(Folder, klv::platform::InstanceKey(std::getenv("DISPLAY")), Error);
  if (Again && Again->IsFirst()) {
    GInstance = std::move(Again);
    return true;
  }
  return false;
}

std::string JoinCommandLine() {
  std::string Out;
  for (int32_t I = 1; I <= ParamCount(); ++I) {
    if (!Out.empty()) Out += ' ';
    Out += ParamStr(I);
  }
  return Out;
}

void WriteFilesToOpen(const std::string& Path) {
  try {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    if (!Reg.OpenKey(FilesToOpenKey(), true)) return;
    Reg.WriteString(Path, Path);
    Reg.CloseKey();
  } catch (const std::exception&) {
    // Registry failures are silent: nothing is queued.
  }
}

std::string TakeFileToOpen() {
  try {
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    // Looked at read-only first: this runs every second, and a key opened for writing is
    // written back when closed.
    if (!Reg.KeyExists(FilesToOpenKey()) || !Reg.OpenKeyReadOnly(FilesToOpenKey())) return {};
    TStringList Names;
    Reg.GetValueNames(&Names);
    Reg.CloseKey();
    if (Names.GetCount() == 0) return {};
    TRegistry Writer;  // a reader keeps its read-only access
    Writer.SetRootKey(HKEY_CURRENT_USER);
    if (!Writer.OpenKey(FilesToOpenKey(), false)) return {};
    const std::string Name = Names.Get(0);
    std::string Path = Writer.ValueExists(Name) ? Writer.ReadString(Name) : std::string();
    Writer.DeleteValue(Name);
    Writer.CloseKey();
    return Path;
  } catch (const std::exception&) {
    return {};
  }
}
