// The single-instance lock and socket, and the hand-off frame a second copy sends.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/SingleInstance.h"
#include "platform/TestSupport.h"

using namespace klv::platform;

namespace {

// Checks the frame coding on plain strings, then the key and folder choice, then claiming, sending
// and serving with real lock files and sockets in a temporary folder. Two Claim calls in one
// process can act as two copies because flock ties a lock to the open file, not to the process.
// Send waits for the answer from ServeOnce, so tests that deliver a message run one side on a
// thread. The shared sample has a space, an empty argument and a zero byte inside another, which
// only length-prefixed text brings through unchanged.
HandOff Sample() {
  HandOff M;
  M.WorkingFolder = "/home/u/site dir";
  M.Arguments = {"index.html", "my", "file.txt", "", std::string("\xD0\xB6\0x", 4)};
  M.UserTime = 0x12345678;
  return M;
}

TEST(HandOffFrame, EncodedMessagesDecodeToThemselves) {
  // The 70000-byte argument needs the third length byte (70 11 01 00 in hex), which the short
  // samples leave at zero. Its body is 70017 bytes, so kHandOffMaxBody must not fall below that.
  const HandOff Cases[] = {HandOff{}, Sample(), HandOff{"/", {std::string(70000, 'a')}, 1}};
  for (const HandOff& M : Cases) {
    const std::string Frame = EncodeHandOff(M);
    HandOff Out;
    size_t Used = 0;
    ASSERT_EQ(DecodeHandOff(Frame, Out, Used), HandOffDecode::Complete);
    EXPECT_EQ(Used, Frame.size());
    EXPECT_EQ(Out, M);
  }
}

TEST(HandOffFrame, EveryCutShortFrameAsksForMore) {
  const std::string Frame = EncodeHandOff(Sample());
  for (size_t Len = 0; Len < Frame.size(); ++Len) {
    HandOff Out;
    // Starts at a nonzero value to show that the decoder itself resets Used.
    size_t Used = 7;
    EXPECT_EQ(DecodeHandOff(std::string_view(Frame).substr(0, Len), Out, Used), HandOffDecode::NeedMore) << Len;
    EXPECT_EQ(Used, 0u);
  }
}

TEST(HandOffFrame, DamagedFramesAreRefused) {
  const std::string Good = EncodeHandOff(Sample());
  auto WithBodyLength = [&](uint32_t L) {
    std::string F = Good;
    // The body length sits in bytes 4 to 7, right after the mark.
    for (int I = 0; I < 4; ++I) F[4 + I] = char((L >> (8 * I)) & 0xFF);
    return F;
  };
  std::string ArgsPastBody = EncodeHandOff(HandOff{"/", {"ab"}, 0});
  // The frame ends with the 4 length bytes and "ab", so six from the end is the lowest length
  // byte, which goes from 2 to 9.
  ArgsPastBody[ArgsPastBody.size() - 6] = 9;  // the argument's length claims more than the body holds
  std::string TooManyArgs = EncodeHandOff(HandOff{"/", {}, 0});
  // With no arguments the count is the last field, and these bytes read back as 65535.
  TooManyArgs.replace(TooManyArgs.size() - 4, 4, std::string("\xFF\xFF\x00\x00", 4));
  // A body length of 6 covers the time and only 2 of the 4 folder length bytes; the zeros behind
  // it are never parsed. In the next case the length grows by one to take in the "x", so parsing
  // ends with one byte left over.
  const struct {
    const char* Name;
    std::string Data;
  } Cases[] = {
      {"wrong mark", "KLVX" + Good.substr(4)},
      {"body past the limit", WithBodyLength(uint32_t(kHandOffMaxBody) + 1)},
      {"body shorter than its fields", WithBodyLength(6) + std::string(20, '\0')},
      {"bytes after the last argument", WithBodyLength(uint32_t(Good.size() - 8 + 1)) + "x"},
      {"argument past the body", ArgsPastBody},
      {"argument count past the limit", TooManyArgs},
  };
  for (const auto& C : Cases) {
    HandOff Out;
    size_t Used = 0;
    EXPECT_EQ(DecodeHandOff(C.Data, Out, Used), HandOffDecode::Bad) << C.Name;
  }
}

TEST(InstanceKey, DisplayNamesBecomePlainFileNames) {
  EXPECT_EQ(InstanceKey(":0"), "display__0");
  EXPECT_EQ(InstanceKey("host:10.0"), "display_host_10.0");
  // Dots are kept, but without slashes the ".." is just part of a name.
  EXPECT_EQ(InstanceKey("/tmp/../x"), "display__tmp_.._x");
  EXPECT_EQ(InstanceKey(nullptr), "display_none");
}

TEST(InstanceFolder, OnlyAPrivateRuntimeFolderIsUsed) {
  klv::testing::TempFolder Runtime("instance-rt");
  const char* Old = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string Saved = Old ? Old : "";
  // Puts the variable back even when an ASSERT leaves the test early, and tells an unset variable
  // from an empty one.
  struct Restore {
    bool Had;
    std::string Value;
    ~Restore() { Had ? setenv("XDG_RUNTIME_DIR", Value.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR"); }
  } R{Old != nullptr, Saved};
  setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
  const std::string Fallback = "/tmp/kelvora-" + std::to_string(getuid());

  chmod(Runtime.Path().c_str(), 0700);
  std::string Error;
  EXPECT_EQ(InstanceFolder(Error), Runtime.Path() + "/kelvora");
  struct stat St {};
  ASSERT_EQ(stat((Runtime.Path() + "/kelvora").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);

  // 0755 & 077 is 055, not zero, so PrivateFolder refuses it and the /tmp folder is taken.
  chmod(Runtime.Path().c_str(), 0755);  // others may enter: not private
  EXPECT_EQ(InstanceFolder(Error), Fallback) << Error;
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceFolder(Error), Fallback) << Error;
}

class SingleInstanceTest : public testing::Test {
 protected:
  klv::testing::TempFolder Folder{"instance"};
  std::string Error;
  // Every call uses the same folder and key, so the claims compete for one lock. A failed claim is
  // only recorded here, as ASSERT cannot be used in a function that returns a value; callers test
  // the pointer before using it.
  std::unique_ptr<SingleInstance> Claim() {
    auto S = SingleInstance::Claim(Folder.Path(), "display__9", Error);
    EXPECT_TRUE(S) << Error;
    return S;
  }
};

TEST_F(SingleInstanceTest, TheSecondCopyHandsItsMessageToTheFirst) {
  auto First = Claim();
  auto Second = Claim();
  ASSERT_TRUE(First && Second);
  EXPECT_TRUE(First->IsFirst());
  EXPECT_FALSE(Second->IsFirst());

  HandOff Got;
  std::atomic<bool> Served{false};
  std::thread Server(
      [&] { Served = First->ServeOnce(klv::testing::kWaitMs, [&](HandOff&& M) { Got = std::move(M); }); });
  EXPECT_TRUE(Second->Send(Sample(), klv::testing::kWaitMs));
  // Got is a plain object written on the server thread, so it may be read only after this join.
  Server.join();
  EXPECT_TRUE(Served);
  EXPECT_EQ(Got, Sample());
}

TEST_F(SingleInstanceTest, AClientSendingGarbageIsDroppedAndTheNextIsServed) {
  auto First = Claim();
  auto Second = Claim();
  ASSERT_TRUE(First && Second);
  std::thread Server([&] {
    // The first connection sends garbage: dropped; the second is a proper copy.
    EXPECT_FALSE(First->ServeOnce(klv::testing::kWaitMs, [](HandOff&&) { ADD_FAILURE() << "garbage handled"; }));
    EXPECT_TRUE(First->ServeOnce(klv::testing::kWaitMs, [](HandOff&&) {}));
  });
  {
    const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    const std::string P = Folder.Path() + "/display__9.sock";
    std::memcpy(A.sun_path, P.c_str(), P.size() + 1);
    ASSERT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    // The first byte already differs from the mark, so the server refuses the data without waiting
    // for more.
    ASSERT_EQ(write(Fd, "GET / HTTP/1.0\r\n\r\n", 18), 18);
    char C;
    // Blocks until the server closes the connection, so the garbage is dealt with before Send
    // starts and the two ServeOnce calls meet their clients in the intended order.
    EXPECT_LE(read(Fd, &C, 1), 0) << "garbage must not be acknowledged";
    close(Fd);
  }
  EXPECT_TRUE(Second->Send(Sample(), klv::testing::kWaitMs));
  Server.join();
}

TEST_F(SingleInstanceTest, ACopyThatStoppedServingTakesNothingAndHoldsTheLock) {
  auto First = Claim();
  ASSERT_TRUE(First);
  First->StopServing();
  auto Second = Claim();
  ASSERT_TRUE(Second);
  EXPECT_FALSE(Second->IsFirst());
  // With the socket file gone each connect fails, and Send retries at most 50 ms apart until its
  // 200 ms are used up.
  EXPECT_FALSE(Second->Send(Sample(), 200));
}

TEST_F(SingleInstanceTest, ALockAndSocketLeftByAKilledCopyNeverBlockAStart) {
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    std::string E;
    auto S = SingleInstance::Claim(Folder.Path(), "display__9", E);
    // _exit runs no destructors, so the socket file stays behind, while the kernel closes the
    // descriptor and thereby frees the lock.
    _exit(S && S->IsFirst() ? 0 : 1);  // dies holding both, as a killed copy does
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  // Makes sure there is a leftover socket, so the next Claim really has to clear it before it can
  // bind.
  ASSERT_TRUE(std::filesystem::exists(Folder.Path() + "/display__9.sock"));

  auto First = Claim();
  ASSERT_TRUE(First);
  EXPECT_TRUE(First->IsFirst());
  auto Second = Claim();
  std::thread Server([&] { EXPECT_TRUE(First->ServeOnce(klv::testing::kWaitMs, [](HandOff&&) {})); });
  EXPECT_TRUE(Second->Send(Sample(), klv::testing::kWaitMs));
  Server.join();
}

TEST_F(SingleInstanceTest, ASendWaitsForAFirstCopyStillStarting) {
  // The lock is taken before the socket listens: a second copy in between retries.
  auto First = Claim();
  ASSERT_TRUE(First);
  First->StopServing();  // socket gone, lock held
  auto Second = Claim();
  std::atomic<bool> Sent{false};
  std::thread Client([&] { Sent = Second->Send(Sample(), klv::testing::kWaitMs); });
  // The first copy goes away and a new one comes up listening.
  First.reset();
  // Works only after the reset: while First held the lock, this claim would have come back as a
  // second copy. Second has the lock file open too, but without holding the lock.
  auto Next = Claim();
  ASSERT_TRUE(Next && Next->IsFirst());
  // Next uses the same socket path, so a later retry from the client thread reaches it without a
  // new Claim.
  EXPECT_TRUE(Next->ServeOnce(klv::testing::kWaitMs, [](HandOff&&) {}));
  Client.join();
  EXPECT_TRUE(Sent);
}

}  // namespace
