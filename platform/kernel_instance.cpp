// The single-instance lock, socket and hand-off frame (see SingleInstance.h).
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace klv::platform {
namespace {

// Lets the first process that locks a file own a Unix socket, and lets later ones pass it their
// working folder and arguments. The lock alone decides who is first; the socket only carries
// messages, and is made and removed while the lock is held. Send writes one frame built by
// EncodeHandOff, which starts with this mark. ServeOnce reads until DecodeHandOff reports a
// complete frame, runs the handler, then answers with one byte that Send takes as success. Both
// ends check that the peer has the same user id, and waiting on a connection goes through poll
// with a time limit.
constexpr char kMark[4] = {'K', 'L', 'V', 'H'};

// Lowest byte first, whatever the machine's own byte order: 0x12345678 is appended as 78 56 34 12.
void PutU32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(char((V >> (8 * I)) & 0xFF));
}

bool GetU32(std::string_view& In, uint32_t& V) {
  if (In.size() < 4) return false;
  V = 0;
  // Without the uint8_t step, a byte of 0x80 or more would be sign-extended where char is signed
  // and set the higher bits of V.
  for (int I = 0; I < 4; ++I) V |= uint32_t(uint8_t(In[I])) << (8 * I);
  In.remove_prefix(4);
  return true;
}

bool GetText(std::string_view& In, std::string& Out) {
  uint32_t Len = 0;
  // GetU32 has already dropped the length field, so Len is compared with what follows it. A length
  // of 9 with 2 bytes left fails before anything is copied.
  if (!GetU32(In, Len) || Len > In.size()) return false;
  Out.assign(In.data(), Len);
  In.remove_prefix(Len);
  return true;
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point Deadline) {
  auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  // Never negative, since poll takes a negative time-out as an endless wait.
  return Left < 0 ? 0 : int(Left);
}

bool PeerIsUs(int Fd) {
  ucred Cred{};
  socklen_t Len = sizeof Cred;
  return getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) == 0 && Cred.uid == getuid();
}

// Writes all of Data before the deadline (the socket is non-blocking).
bool WriteAll(int Fd, std::string_view Data, Clock::time_point Deadline) {
  while (!Data.empty()) {
    ssize_t N = send(Fd, Data.data(), Data.size(), MSG_NOSIGNAL);
    if (N > 0) {
      Data.remove_prefix(size_t(N));
      continue;
    }
    if (N < 0 && errno == EINTR) continue;
    if (N < 0 && errno != EAGAIN) return false;
    pollfd P{Fd, POLLOUT, 0};
    if (poll(&P, 1, MsLeft(Deadline)) <= 0) return false;
  }
  return true;
}

// Reads one byte before the deadline; -1 on end, error or time-out.
int ReadByte(int Fd, Clock::time_point Deadline) {
  for (;;) {
    char C = 0;
    ssize_t N = recv(Fd, &C, 1, 0);
    // Going through uint8_t keeps a received 0xFF as 255, distinct from the -1 for failure.
    if (N == 1) return uint8_t(C);
    if (N == 0) return -1;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;
    pollfd P{Fd, POLLIN, 0};
    if (poll(&P, 1, MsLeft(Deadline)) <= 0) return -1;
  }
}

sockaddr_un SocketAddress(const std::string& Path, bool& Fits) {
  sockaddr_un Addr{};
  Addr.sun_family = AF_UNIX;
  // Strictly less leaves room for the closing zero: sun_path holds 108 bytes on Linux, so 107
  // characters is the longest path that fits. Otherwise the address keeps an empty path.
  Fits = Path.size() < sizeof Addr.sun_path;
  if (Fits) std::memcpy(Addr.sun_path, Path.c_str(), Path.size() + 1);
  return Addr;
}

// A folder that only this user can enter: ours, a folder (not a link), no access for others.
bool PrivateFolder(const std::string& Path) {
  struct stat St {};
  return lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == getuid() && (St.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& Path) {
  // An existing folder is not an error here, but it must pass the same checks; its mode is left as
  // it is.
  if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return PrivateFolder(Path);
}

}  // namespace

std::string EncodeHandOff(const HandOff& Message) {
  std::string Body;
  // The order of fields must match the reads in DecodeHandOff. With no folder and no arguments the
  // body is 12 bytes (time, folder length, count) and the frame 20.
  PutU32(Body, Message.UserTime);
  PutU32(Body, uint32_t(Message.WorkingFolder.size()));
  Body += Message.WorkingFolder;
  PutU32(Body, uint32_t(Message.Arguments.size()));
  for (const std::string& A : Message.Arguments) {
    PutU32(Body, uint32_t(A.size()));
    Body += A;
  }
  std::string Out(kMark, 4);
  PutU32(Out, uint32_t(Body.size()));
  return Out + Body;
}

HandOffDecode DecodeHandOff(std::string_view Data, HandOff& Message, size_t& Used) {
  Used = 0;
  const size_t MarkLen = std::min<size_t>(Data.size(), 4);
  // Only the bytes received so far are compared: "KL" goes on to NeedMore, while a first byte of
  // "G" is refused at once.
  if (std::memcmp(Data.data(), kMark, MarkLen) != 0) return HandOffDecode::Bad;
  std::string_view In = Data.substr(MarkLen);
  uint32_t BodyLen = 0;
  if (MarkLen < 4 || !GetU32(In, BodyLen)) return HandOffDecode::NeedMore;
  // Tested before the wait for the body, so an excessive length is refused without collecting more
  // data.
  if (BodyLen > kHandOffMaxBody) return HandOffDecode::Bad;
  if (In.size() < BodyLen) return HandOffDecode::NeedMore;
  std::string_view Body = In.substr(0, BodyLen);
  HandOff Out;
  uint32_t Count = 0;
  if (!GetU32(Body, Out.UserTime) || !GetText(Body, Out.WorkingFolder) || !GetU32(Body, Count) ||
      Count > kHandOffMaxArguments)
    return HandOffDecode::Bad;
  // An argument takes at least its 4 length bytes, so the body bounds the reservation: a Count of
  // 100 with 40 bytes left reserves 10.
  Out.Arguments.reserve(std::min<size_t>(Count, Body.size() / 4));
  for (uint32_t I = 0; I < Count; ++I) {
    std::string A;
    if (!GetText(Body, A)) return HandOffDecode::Bad;
    Out.Arguments.push_back(std::move(A));
  }
  if (!Body.empty()) return HandOffDecode::Bad;
  // The caller's Message changes only here, after the whole body has parsed; on Bad or NeedMore it
  // keeps its old value and Used stays 0.
  Message = std::move(Out);
  Used = 8 + size_t(BodyLen);
  return HandOffDecode::Complete;
}

std::string InstanceFolder(std::string& Error) {
  if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR"); Runtime && Runtime[0] == '/' && PrivateFolder(Runtime)) {
    std::string Path = std::string(Runtime) + "/kelvora";
    if (MakePrivateFolder(Path)) return Path;
  }
  std::string Path = "/tmp/kelvora-" + std::to_string(getuid());
  if (MakePrivateFolder(Path)) return Path;
  Error = "no private folder for the single-instance lock (" + Path + " is not this user's own 0700 folder)";
  return {};
}

std::string InstanceKey(const char* DisplayName) {
  std::string Key = "display_";
  if (!DisplayName || !*DisplayName) return Key + "none";
  for (const char* P = DisplayName; *P; ++P) {
    const char C = *P;
    const bool Plain =
        (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' || C == '-';
    // Replacing the slash keeps the key a single file name, so it cannot lead out of the folder it
    // is joined to.
    Key += Plain ? C : '_';
  }
  return Key;
}

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& Folder, const std::string& Key,
                                                      std::string& Error) {
  std::unique_ptr<SingleInstance> Self(new SingleInstance);
  const std::string LockPath = Folder + "/" + Key + ".lock";
  Self->socketPath_ = Folder + "/" + Key + ".sock";
  bool Fits = false;
  SocketAddress(Self->socketPath_, Fits);
  if (!Fits) {
    Error = "the socket path is too long: " + Self->socketPath_;
    return nullptr;
  }
  // O_CLOEXEC matters for the lock: a program started from this process would otherwise inherit
  // the descriptor and could keep the lock alive after this copy ends.
  Self->lockFd_ = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Self->lockFd_ < 0) {
    Error = "cannot open " + LockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  int R;
  do R = flock(Self->lockFd_, LOCK_EX | LOCK_NB);
  while (R != 0 && errno == EINTR);
  if (R != 0) {
    // Not an error: the caller gets an object without first_ set, whose socketPath_ is what Send
    // connects to.
    if (errno == EWOULDBLOCK) return Self;  // a live first copy holds it
    Error = "cannot lock " + LockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  // Ours: whatever socket lies there was left by a copy that died.
  unlink(Self->socketPath_.c_str());
  // The old socket file had to go first, because bind fails on a path that already exists.
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un Addr = SocketAddress(Self->socketPath_, Fits);
  if (Fd < 0 || bind(Fd, reinterpret_cast<const sockaddr*>(&Addr), sizeof Addr) != 0 || listen(Fd, 16) != 0) {
    Error = "cannot listen on " + Self->socketPath_ + ": " + std::strerror(errno);
    if (Fd >= 0) close(Fd);
    return nullptr;
  }
  Self->listenFd_ = Fd;
  Self->first_ = true;
  return Self;
}

SingleInstance::~SingleInstance() {
  // Must come before the lock is dropped. In the other order a new copy could claim the lock and
  // bind its socket, and this unlink would then remove the new one.
  StopServing();
  if (lockFd_ >= 0) close(lockFd_);  // drops the lock
}

void SingleInstance::StopServing() {
  if (listenFd_ < 0) return;
  unlink(socketPath_.c_str());
  close(listenFd_);
  listenFd_ = -1;
}

bool SingleInstance::ServeOnce(int TimeoutMs, const Handler& OnMessage) {
  if (listenFd_ < 0) return false;
  pollfd P{listenFd_, POLLIN, 0};
  if (poll(&P, 1, TimeoutMs) <= 0) return false;
  const int Fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (Fd < 0) return false;
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } Close{Fd};
  if (!PeerIsUs(Fd)) return false;
  // A copy sends its frame at once; one that stalls is dropped so it cannot hold others up.
  const auto Deadline = Clock::now() + std::chrono::seconds(2);
  std::string Data;
  HandOff Message;
  for (;;) {
    size_t Used = 0;
    const HandOffDecode D = DecodeHandOff(Data, Message, Used);
    if (D == HandOffDecode::Bad) return false;
    if (D == HandOffDecode::Complete) {
      // One connection carries exactly one frame; extra bytes behind it refuse the whole message.
      if (Used != Data.size()) return false;
      break;
    }
    char Buf[4096];
    const ssize_t N = recv(Fd, Buf, sizeof Buf, 0);
    if (N > 0) {
      Data.append(Buf, size_t(N));
      continue;
    }
    if (N == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    pollfd In{Fd, POLLIN, 0};
    if (poll(&In, 1, MsLeft(Deadline)) <= 0) return false;
  }
  // The handler runs before the answer is sent, so its running time counts against the sender's
  // time-out.
  OnMessage(std::move(Message));
  WriteAll(Fd, std::string_view("\1", 1), Clock::now() + std::chrono::seconds(1));
  return true;
}

bool SingleInstance::Send(const HandOff& Message, int TimeoutMs) {
  if (first_) return false;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  const std::string Frame = EncodeHandOff(Message);
  bool Fits = false;
  // Fits needs no test here, since Claim gives out no object whose socket path is too long.
  const sockaddr_un Addr = SocketAddress(socketPath_, Fits);
  for (;;) {
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0) return false;
    struct Closer {
      int Fd;
      ~Closer() { close(Fd); }
    } Close{Fd};
    int R = connect(Fd, reinterpret_cast<const sockaddr*>(&Addr), sizeof Addr);
    if (R != 0 && errno == EAGAIN) {  // the backlog is full: wait for room
      pollfd P{Fd, POLLOUT, 0};
      R = poll(&P, 1, MsLeft(Deadline)) > 0 ? 0 : -1;
    }
    // Any failure along this chain leads to another try with a new socket and the whole frame from
    // its start.
    if (R == 0 && PeerIsUs(Fd) && WriteAll(Fd, Frame, Deadline) && ReadByte(Fd, Deadline) == 1) return true;
    // The deadline is tested after the attempt, so even a TimeoutMs of 0 makes one.
    if (MsLeft(Deadline) == 0) return false;
    // No first copy listening yet (it is still starting, or it is ending): try again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, MsLeft(Deadline))));
  }
}

}  // namespace klv::platform
