// One running copy per user and X display, and the hand-off from a second copy to it.
//
// The first copy holds an exclusive flock on "<key>.lock" in a private folder of the user
// ($XDG_RUNTIME_DIR/kelvora when that is the user's own 0700 folder, else
// /tmp/kelvora-<uid>, made 0700 and checked to be the user's and not a link) and listens
// on the Unix socket "<key>.sock" beside it. The kernel drops the lock when its holder
// dies, so a lock or socket left by a crashed copy never blocks a start: whoever gets
// the lock removes the old socket and binds a new one.
//
// A second copy (the lock is held) connects, sends one length-framed message (its
// working folder, its arguments and the X user time of its start) and waits for a one-byte
// acknowledgement. Both ends check that the peer runs as the same user (SO_PEERCRED).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace klv::platform {

// What a second copy hands over.
// Texts are bytes as the sending program gives them (the program sends Windows-1251, as
// both ends are the same program).
struct HandOff {
  std::string WorkingFolder;           // the second copy's current folder
  std::vector<std::string> Arguments;  // its command-line parameters, as given
  uint32_t UserTime = 0;               // X server time of the user's action; 0 unknown

  bool operator==(const HandOff&) const = default;
};

// The frame: "KLVH", the body's length (u32, little-endian), the body: the user time (u32),
// the folder (u32 length, bytes), the argument count (u32) and each argument (u32 length,
// bytes). Limits keep a hostile or damaged frame from costing memory.
inline constexpr size_t kHandOffMaxBody = 1 << 20;
inline constexpr uint32_t kHandOffMaxArguments = 4096;

std::string EncodeHandOff(const HandOff& Message);

enum class HandOffDecode {
  Complete,  // Message is filled, Used bytes were taken
  NeedMore,  // a frame has begun and is not whole yet
  Bad,       // not a frame: wrong mark, a length past the limits or past the body, bytes left over
};
HandOffDecode DecodeHandOff(std::string_view Data, HandOff& Message, size_t& Used);

// The private folder for the lock and the socket, made when missing; "" with Error set when
// no safe folder can be had.
std::string InstanceFolder(std::string& Error);
// A file-name-safe key for a display name (":0" gives "display_0"; none gives
// "display_none").
std::string InstanceKey(const char* DisplayName);

class SingleInstance {
 public:
  using Handler = std::function<void(HandOff&& Message)>;

  // Takes the lock of Key in Folder. First when it was free (the socket is then bound and
  // listening); otherwise a second copy. nullptr with Error set when the folder cannot
  // serve (a start then runs on alone).
  static std::unique_ptr<SingleInstance> Claim(const std::string& Folder, const std::string& Key, std::string& Error);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool IsFirst() const { return first_; }

  // First copy. Waits up to TimeoutMs for one connection, reads its message (a peer of
  // another user, or one that sends no whole frame in time, is dropped) and passes it to
  // OnMessage, which runs on the caller's thread; acknowledges after OnMessage returned.
  // False when nothing was handled in time.
  bool ServeOnce(int TimeoutMs, const Handler& OnMessage);
  // First copy: no more hand-offs (the socket is removed); the lock stays held until
  // destruction, so a copy started now cannot run beside this one.
  void StopServing();

  // Second copy: sends Message, retrying while no first copy listens, until TimeoutMs
  // passed. True once the first copy acknowledged it.
  bool Send(const HandOff& Message, int TimeoutMs);

  // The descriptor a server waits on (for poll); -1 when not serving.
  int ListenDescriptor() const { return listenFd_; }

 private:
  SingleInstance() = default;
  std::string socketPath_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  bool first_ = false;
};

}  // namespace klv::platform
