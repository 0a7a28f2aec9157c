// The program's preview engine: the browser helper process and its client, or an engine
// that is never available when the helper cannot run here.
#include "app/services/PreviewEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "app/services/PreviewHelperEngine.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/win32_user.h"
#include "preview/PreviewProtocol.h"

extern char** environ;

namespace klv::app {

using preview::TPreviewKind;
using preview::TPreviewMessage;

namespace {

// --- Texts at the boundary: the program's Windows-1251 against the helper's UTF-8 ------

// UTF-8 from the helper into the program's text, one character at a time. A character
// Windows-1251 cannot hold (or a malformed byte) becomes, in an address, its bytes
// percent-encoded, so that the address still leads where it led; in other texts a '?'.
std::string FromHelperText(std::string_view Utf8, bool IsAddress) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Utf8.size());
  for (size_t At = 0; At < Utf8.size();) {
    const unsigned char Lead = static_cast<unsigned char>(Utf8[At]);
    if (Lead < 0x80) {
      Out.push_back(static_cast<char>(Lead));
      ++At;
      continue;
    }
    size_t Next = At;
    // A malformed sequence is taken a byte at a time: each of its bytes is shown.
    const bool WellFormed = platform::DecodeUtf8(Utf8, Next) >= 0;
    const size_t Length = WellFormed ? Next - At : 1;
    std::optional<std::string> Converted;
    if (WellFormed) Converted = platform::Utf8ToCp1251(Utf8.substr(At, Length));
    if (!Converted) {
      if (IsAddress) {
        for (size_t I = 0; I < Length; ++I) {
          const unsigned char B = static_cast<unsigned char>(Utf8[At + I]);
          Out += '%';
          Out += kHex[B >> 4];
          Out += kHex[B & 15];
        }
      } else {
        Out += '?';
      }
    } else {
      Out += *Converted;
    }
    At += Length;
  }
  return Out;
}

std::string ToHelperText(const std::string& Text) { return platform::Cp1251ToUtf8(Text); }

// --- The engine without a browser ------------------------------------------------------

class TNoPreviewEngine final : public IPreviewEngine {
 public:
  bool Available() const override { return false; }
  int32_t CreateView(uint64_t, IPreviewSink*) override { return 0; }
  void DestroyView(int32_t) override {}
  void Navigate(int32_t, const std::string&, bool, const std::string&) override {}
  void LoadHtml(int32_t, const std::string&, const std::string&) override {}
  void Stop(int32_t) override {}
  void Reload(int32_t) override {}
  void Find(int32_t, const std::string&, bool, bool) override {}
  int32_t RequestPageBytes(int32_t) override { return 0; }
  int32_t Print(int32_t, const TPreviewPrintTarget&) override { return 0; }
};

void CloseFd(int& Fd) {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

}  // namespace

// --- One run of the helper ------------------------------------------------------------

struct TPreviewHelperEngine::TSession {
  // Set before the worker starts; after that only the worker reaps and clears it.
  std::atomic<pid_t> Pid{0};
  int Fd = -1;    // our end of the channel; the worker alone reads and writes it
  int Wake = -1;  // an eventfd that wakes the worker for output or for the end
  std::thread Worker;
  // Window thread only: the engine, cleared when the engine lets this run go, so that a
  // call still queued for the window thread finds nobody to deliver to.
  TPreviewHelperEngine* Engine = nullptr;

  std::mutex Lock;
  std::string Out;                     // encoded commands not yet written (under Lock)
  size_t OutStart = 0;                 // (under Lock)
  bool Overflowed = false;             // (under Lock)
  std::atomic<bool> Ending{false};     // the engine ends this run: close and reap, report nothing
  std::atomic<bool> KillOnEnd{false};  // ... without giving the helper its moment to end itself
  int HangLimitMs = 20000;             // set before the worker starts

  ~TSession() {
    CloseFd(Fd);
    CloseFd(Wake);
  }

  void WakeWorker() const {
    const uint64_t One = 1;
    [[maybe_unused]] const ssize_t N = write(Wake, &One, sizeof One);
  }

  void Run(const std::shared_ptr<TSession>& Self);
  void Reap(bool Graceful);
};

namespace {

void QueueOnWindowThread(std::function<void()> Call) { TThread::Queue(nullptr, TThreadMethod(std::move(Call))); }

}  // namespace

// The worker: writes what is queued, reads events and hands them over in batches, until
// the helper goes away, stops answering, or the engine ends the run.
void TPreviewHelperEngine::TSession::Run(const std::shared_ptr<TSession>& Self) {
  using TClock = std::chrono::steady_clock;
  preview::TPreviewReader Reader(preview::TPreviewSide::psEditor);
  std::string Why;
  char Buffer[64 * 1024];
  // Whether the helper lives: any byte read shows it does; after half the limit without a
  // byte either way it is pinged, and a ping unanswered for the whole limit ends it. A byte
  // written is no answer: the kernel takes it for a stopped helper too, until its buffer
  // is full.
  const auto Limit = std::chrono::milliseconds(HangLimitMs > 1 ? HangLimitMs : 2);
  auto LastSign = TClock::now();
  bool Pinged = false;
  TClock::time_point PingedAt;
  int32_t Pings = 0;
  while (!Ending) {
    const auto Now = TClock::now();
    if (Pinged && Now - PingedAt >= Limit) {
      Why = "the helper stopped answering";
      break;
    }
    bool HasOut;
    {
      std::lock_guard<std::mutex> G(Lock);
      if (!Pinged && Now - LastSign >= Limit / 2) {
        TPreviewMessage Ping;
        Ping.Kind = TPreviewKind::pkPing;
        Ping.Request = ++Pings;
        preview::EncodePreviewMessage(Ping, Out);
        Pinged = true;
        PingedAt = Now;
      }
      HasOut = OutStart < Out.size();
    }
    const auto Due = Pinged ? PingedAt + Limit : LastSign + Limit / 2;
    const int WaitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Due - Now).count()) + 1;
    pollfd P[2] = {{Fd, static_cast<short>(POLLIN | (HasOut ? POLLOUT : 0)), 0}, {Wake, POLLIN, 0}};
    const int Ready = poll(P, 2, WaitMs > 1 ? WaitMs : 1);
    if (Ready == 0) continue;
    if (Ready < 0) {
      if (errno == EINTR) continue;
      Why = std::string("poll: ") + std::strerror(errno);
      break;
    }
    if (P[1].revents & POLLIN) {
      uint64_t Count;
      [[maybe_unused]] const ssize_t N = read(Wake, &Count, sizeof Count);
      if (Ending) break;
      std::lock_guard<std::mutex> G(Lock);
      if (Overflowed) {
        Why = "the helper stopped reading its commands";
        break;
      }
    }
    if (P[0].revents & POLLOUT) {
      std::lock_guard<std::mutex> G(Lock);
      const ssize_t N = send(Fd, Out.data() + OutStart, Out.size() - OutStart, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (N > 0) {
        LastSign = TClock::now();
        OutStart += static_cast<size_t>(N);
        if (OutStart == Out.size()) {
          Out.clear();
          OutStart = 0;
        } else if (OutStart > (size_t{1} << 20)) {
          Out.erase(0, OutStart);
          OutStart = 0;
        }
      } else if (N < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Why = std::string("write to the helper: ") + std::strerror(errno);
        break;
      }
    }
    if (P[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t N = recv(Fd, Buffer, sizeof Buffer, MSG_DONTWAIT);
      if (N == 0) {
        Why = "the helper closed its channel";
        break;
      }
      if (N < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        Why = std::string("read from the helper: ") + std::strerror(errno);
        break;
      }
      LastSign = TClock::now(), Pinged = false;
      Reader.Feed(Buffer, static_cast<size_t>(N));
      std::vector<TPreviewMessage> Batch;
      TPreviewMessage M;
      preview::TPreviewReader::TResult R;
      while ((R = Reader.Next(M)) == preview::TPreviewReader::TResult::rrMessage) Batch.push_back(std::move(M));
      if (!Batch.empty()) {
        QueueOnWindowThread([Self, Batch = std::move(Batch)]() mutable {
          if (Self->Engine) Self->Engine->Dispatch(Self, Batch);
        });
      }
      if (R == preview::TPreviewReader::TResult::rrError) {
        Why = "the helper sent a malformed message: " + Reader.Error();
        break;
      }
    }
  }
  const bool Reported = !Ending;
  Reap(/*Graceful=*/!Reported && !KillOnEnd);
  if (Reported) {
    QueueOnWindowThread([Self, Why] {
      if (Self->Engine) Self->Engine->Lost(Self, Why);
    });
  }
}

// Ends the helper and collects its exit, so no zombie is left. On a graceful end the
// helper first gets its end of file and a moment to close its views itself.
void TPreviewHelperEngine::TSession::Reap(bool Graceful) {
  const pid_t Child = Pid;
  if (Child <= 0) return;
  shutdown(Fd, SHUT_RDWR);
  int Status = 0;
  bool Gone = false;
  if (Graceful) {
    for (int I = 0; I < 100 && !Gone; ++I) {  // up to half a second
      const pid_t W = waitpid(Child, &Status, WNOHANG);
      Gone = W == Child || (W < 0 && errno != EINTR);
      if (!Gone) usleep(5000);
    }
  }
  if (!Gone) {
    kill(Child, SIGKILL);  // also ends a stopped helper
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {}
  }
  Pid = 0;
}

// --- The engine -------------------------------------------------------------------------

TPreviewHelperEngine::TPreviewHelperEngine(TOptions Options) : FOptions(std::move(Options)) {}

TPreviewHelperEngine::~TPreviewHelperEngine() {
  if (FSession) EndSession(std::move(FSession), /*Kill=*/false);
}

bool TPreviewHelperEngine::Available() const { return !FOptions.HelperPath.empty() && !FGivenUp; }

void TPreviewHelperEngine::Restart() {
  FGivenUp = false;
  FDeathsInARow = 0;
}

int TPreviewHelperEngine::HelperPid() const { return FSession ? FSession->Pid.load() : 0; }

// Lets a run go: nothing more of it reaches a sink, and its worker ends and reaps the
// helper (at once when Kill, else after the helper had its end of file).
void TPreviewHelperEngine::EndSession(std::shared_ptr<TSession> Session, bool Kill) {
  Session->Engine = nullptr;
  Session->KillOnEnd = Kill;
  Session->Ending = true;
  Session->WakeWorker();
  if (Session->Worker.joinable()) Session->Worker.join();
}

bool TPreviewHelperEngine::StartHelper() {
  auto Session = std::make_shared<TSession>();
  int Fds[2];
  if (!preview::MakePreviewChannel(Fds)) {
    FLastLoss = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  Session->Fd = Fds[0];
  // The child's end goes to descriptor 3 in the helper; keep it off 0-3 here so that the
  // move cannot be a no-op that leaves it close-on-exec.
  int ChildFd = fcntl(Fds[1], F_DUPFD_CLOEXEC, 10);
  close(Fds[1]);
  Session->Wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (ChildFd < 0 || Session->Wake < 0) {
    FLastLoss = std::string("channel: ") + std::strerror(errno);
    CloseFd(ChildFd);
    return false;
  }
  fcntl(Session->Fd, F_SETFL, fcntl(Session->Fd, F_GETFL) | O_NONBLOCK);

  std::vector<std::string> Args{FOptions.HelperPath, "--channel-fd=3"};
  Args.insert(Args.end(), FOptions.ExtraArgs.begin(), FOptions.ExtraArgs.end());
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_init(&Actions);
  posix_spawnattr_init(&Attr);
  posix_spawn_file_actions_adddup2(&Actions, ChildFd, 3);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  // Its own process group (a terminal's Ctrl+C goes to the editor, which then closes the
  // channel), no signals blocked or ignored that the editor's threads had.
  sigset_t Empty, Defaults;
  sigemptyset(&Empty);
  sigemptyset(&Defaults);
  sigaddset(&Defaults, SIGPIPE);
  sigaddset(&Defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setsigdefault(&Attr, &Defaults);
  posix_spawnattr_setpgroup(&Attr, 0);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t Pid = 0;
  const int Error = posix_spawn(&Pid, Args[0].c_str(), &Actions, &Attr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attr);
  CloseFd(ChildFd);
  if (Error != 0) {
    FLastLoss = "cannot start " + Args[0] + ": " + std::strerror(Error);
    return false;
  }
  ++FStarts;
  Session->Pid = Pid;
  Session->HangLimitMs = FOptions.HangLimitMs;
  Session->Engine = this;
  Session->Worker = std::thread([S = Session.get(), Self = std::weak_ptr<TSession>(Session)] {
    // The worker holds its session only while it hands calls over; the engine owns it.
    if (auto Strong = Self.lock()) S->Run(Strong);
  });
  FSession = std::move(Session);
  FLastLoss.clear();
  return true;
}

void TPreviewHelperEngine::Send(const std::shared_ptr<TSession>& Session, const TPreviewMessage& Message) {
  {
    std::lock_guard<std::mutex> G(Session->Lock);
    if (Session->Overflowed) return;
    preview::EncodePreviewMessage(Message, Session->Out);
    // A helper that has not read this much is hung: the worker, woken below, gives it up
    // and reports it lost.
    if (Session->Out.size() - Session->OutStart > FOptions.MaxQueuedBytes) Session->Overflowed = true;
  }
  Session->WakeWorker();
}

void TPreviewHelperEngine::SendToView(int32_t View, TPreviewMessage Message) {
  const auto It = FViews.find(View);
  if (It == FViews.end() || It->second.Session != FSession || !FSession) return;
  Message.View = View;
  Send(FSession, Message);
}

int32_t TPreviewHelperEngine::CreateView(uint64_t Host, IPreviewSink* Sink) {
  if (!Available() || !Sink) return 0;
  if (!FSession && !StartHelper()) {
    if (++FDeathsInARow >= 2) FGivenUp = true;
    return 0;
  }
  const int32_t View = FNextView++;
  FViews[View] = TView{Sink, FSession};
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkCreate;
  M.View = View;
  M.Host = Host;
  Send(FSession, M);
  return View;
}

void TPreviewHelperEngine::DestroyView(int32_t View) {
  const auto It = FViews.find(View);
  if (It == FViews.end()) return;
  const bool Live = It->second.Session && It->second.Session == FSession;
  FViews.erase(It);
  if (!Live) return;
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkDestroy;
  M.View = View;
  Send(FSession, M);
}

void TPreviewHelperEngine::Navigate(int32_t View, const std::string& Url, bool BypassCache,
                                    const std::string& Charset) {
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkNavigate;
  M.Text = ToHelperText(Url);
  M.BypassCache = BypassCache;
  M.Text2 = Charset;
  SendToView(View, std::move(M));
}

void TPreviewHelperEngine::LoadHtml(int32_t View, const std::string& Html, const std::string& BaseUrl) {
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkLoadHtml;
  M.Text = ToHelperText(Html);
  M.Text2 = ToHelperText(BaseUrl);
  // A text the channel cannot carry in one frame is cut at the limit rather than kill the
  // helper with a frame it must refuse; a page of 60 MB is not read by a person anyway.
  const size_t Room = preview::kPreviewMaxFrame - 64 - M.Text2.size();
  if (M.Text.size() > Room) M.Text.resize(Room);
  SendToView(View, std::move(M));
}

void TPreviewHelperEngine::Stop(int32_t View) {
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkStop;
  SendToView(View, std::move(M));
}

void TPreviewHelperEngine::Reload(int32_t View) {
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkReload;
  SendToView(View, std::move(M));
}

void TPreviewHelperEngine::Find(int32_t View, const std::string& Text, bool Forward, bool MatchCase) {
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkFind;
  M.Text = ToHelperText(Text);
  M.Forward = Forward;
  M.MatchCase = MatchCase;
  SendToView(View, std::move(M));
}

int32_t TPreviewHelperEngine::RequestPageBytes(int32_t View) {
  if (!FViews.count(View)) return 0;
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkPageBytes;
  M.Request = FNextRequest++;
  const int32_t Request = M.Request;
  SendToView(View, std::move(M));
  return Request;
}

int32_t TPreviewHelperEngine::Print(int32_t View, const TPreviewPrintTarget& Target) {
  if (!FViews.count(View)) return 0;
  TPreviewMessage M;
  M.Kind = TPreviewKind::pkPrint;
  M.Request = FNextRequest++;
  M.Text = ToHelperText(Target.Printer);
  M.Text2 = Target.PdfFile;  // a native path: already the file system's bytes
  M.Preview = Target.Preview;
  const int32_t Request = M.Request;
  SendToView(View, std::move(M));
  return Request;
}

// On the window thread: events of the running helper to their views' sinks. A sink may
// call the engine back (even destroy its view), so each view is looked up again per event.
void TPreviewHelperEngine::Dispatch(const std::shared_ptr<TSession>& Session, std::vector<TPreviewMessage>& Messages) {
  for (TPreviewMessage& M : Messages) {
    if (Session != FSession) return;
    const auto It = FViews.find(M.View);
    if (It == FViews.end() || It->second.Session != Session) continue;
    IPreviewSink* Sink = It->second.Sink;
    switch (M.Kind) {
      case TPreviewKind::evPlugReady: Sink->PreviewReady(); break;
      case TPreviewKind::evNavigating: Sink->PreviewNavigating(FromHelperText(M.Text, true)); break;
      case TPreviewKind::evProgress: Sink->PreviewProgress(M.Position, M.Maximum); break;
      case TPreviewKind::evStatusText: Sink->PreviewStatusText(FromHelperText(M.Text, false)); break;
      case TPreviewKind::evLoadFinished:
        FDeathsInARow = 0;  // a page loaded: the helper works here
        Sink->PreviewLoadFinished(FromHelperText(M.Text, true));
        break;
      case TPreviewKind::evPageBytes: Sink->PreviewPageBytes(M.Request, M.Text); break;
      case TPreviewKind::evPrinted: Sink->PreviewPrinted(M.Request, M.Ok, FromHelperText(M.Text, false)); break;
      case TPreviewKind::evViewLost: {
        // The browser behind this one view died; the helper and the other views live on.
        FViews.erase(It);
        TPreviewMessage Destroy;
        Destroy.Kind = TPreviewKind::pkDestroy;
        Destroy.View = M.View;
        Send(Session, Destroy);
        Sink->PreviewLost();
        break;
      }
      default: break;
    }
  }
}

// On the window thread: the helper went away. Its views are gone; each sink hears it once,
// after the engine is in order again, so a sink may ask for a new view at once.
void TPreviewHelperEngine::Lost(const std::shared_ptr<TSession>& Session, const std::string& Reason) {
  if (Session != FSession) return;
  EndSession(std::move(FSession), /*Kill=*/true);
  FLastLoss = Reason.empty() ? "the helper ended" : Reason;
  if (++FDeathsInARow >= 2) FGivenUp = true;
  std::vector<IPreviewSink*> Sinks;
  for (auto It = FViews.begin(); It != FViews.end();) {
    if (It->second.Session == Session) {
      Sinks.push_back(It->second.Sink);
      It = FViews.erase(It);
    } else {
      ++It;
    }
  }
  for (IPreviewSink* Sink : Sinks) Sink->PreviewLost();
}

// --- The program's engine ---------------------------------------------------------------

std::string PreviewHelperBesideProgram() {
  char Path[4096];
  const ssize_t N = readlink("/proc/self/exe", Path, sizeof Path);
  if (N <= 0 || static_cast<size_t>(N) >= sizeof Path) return {};
  const std::string Program(Path, static_cast<size_t>(N));
  const size_t Slash = Program.find_last_of('/');
  if (Slash == std::string::npos) return {};
  std::string Helper = Program.substr(0, Slash + 1) + "kelvora-preview";
  return access(Helper.c_str(), X_OK) == 0 ? Helper : std::string();
}

namespace {
IPreviewEngine* gTestEngine = nullptr;
}

IPreviewEngine& PreviewEngine() {
  if (gTestEngine) return *gTestEngine;
  static std::unique_ptr<IPreviewEngine> Engine = []() -> std::unique_ptr<IPreviewEngine> {
    std::string Helper = PreviewHelperBesideProgram();
    if (Helper.empty() || std::strcmp(platform::DisplayBackendName(), "x11") != 0)
      return std::make_unique<TNoPreviewEngine>();
    TPreviewHelperEngine::TOptions Options;
    Options.HelperPath = std::move(Helper);
    // For the end-to-end test only: a stopped helper given up in seconds, not tens of them.
    if (const char* Limit = std::getenv("KLV_PREVIEW_HANG_LIMIT_MS")) {
      char* End = nullptr;
      const long Ms = std::strtol(Limit, &End, 10);
      if (End && *End == '\0' && Ms >= 500 && Ms <= 600000) Options.HangLimitMs = static_cast<int>(Ms);
    }
    return std::make_unique<TPreviewHelperEngine>(std::move(Options));
  }();
  return *Engine;
}

void SetPreviewEngineForTesting(IPreviewEngine* Engine) { gTestEngine = Engine; }

}  // namespace klv::app
