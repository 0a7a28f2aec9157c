/*
 * Checks the stream classes through real files in a temporary folder and through in-memory
 * buffers. The contract tests walk a table of factories, so one sequence of writes, seeks and
 * reads runs on every kind listed there and differences between kinds show up as failures. The
 * factories build file names from a global folder, which a test has to set from its fixture before
 * it calls them. The other tests cover what belongs to one kind: capacity growth, error texts,
 * open modes, share locks and string contents. Opens that might block on a named pipe run beside a
 * watchdog thread that can release them.
 */
#include "classlib/Streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

namespace {

using klv::testing::ReadFileBytes;

class TempDir : public ::testing::Test {
 protected:
  // Has to stay above FDir: members are initialised in declaration order, and FDir takes its value
  // from this folder.
  klv::testing::TempFolder FFolder{"streams"};
  std::string FDir = FFolder.Path();
};

// A stream over a platform handle that closes it, as a descendant over CreateFile does.
class TOwnedHandleStream : public THandleStream {
 public:
  explicit TOwnedHandleStream(const std::string& Name)
      : THandleStream(CreateFile(Name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)) {
    // CreateFile reports failure with INVALID_HANDLE_VALUE, which is not null. Turning it into
    // null lets the destructor and the factory's check test for one value.
    if (FWinHandle == INVALID_HANDLE_VALUE) FWinHandle = nullptr;
  }
  ~TOwnedHandleStream() override {
    if (FWinHandle) CloseHandle(FWinHandle);
  }
};

// The same contract for every stream kind that can grow.
using TMaker = std::unique_ptr<TStream> (*)();
struct StreamKind {
  const char* Name;
  TMaker Make;
};
// A global because the factories are plain function pointers, so their lambdas cannot capture the
// fixture. It must be set before Make is called, or the files land outside the test's folder.
std::string gFileDir;
const StreamKind kKinds[] = {
    {"memory", [] { return std::unique_ptr<TStream>(new TMemoryStream); }},
    {"string", [] { return std::unique_ptr<TStream>(new TStringStream); }},
    {"file",
     [] {
       // Counts across calls, so each stream gets a file of its own (f0, f1, ...) even when
       // several tests share the process.
       static int n = 0;
       return std::unique_ptr<TStream>(new TFileStream(gFileDir + "/f" + std::to_string(n++), fmCreate));
     }},
    {"platform handle",
     [] {
       static int n = 0;
       auto s = std::make_unique<TOwnedHandleStream>(gFileDir + "/h" + std::to_string(n++));
       EXPECT_NE(s->GetHandle(), nullptr);
       return std::unique_ptr<TStream>(std::move(s));
     }},
};

class StreamContract : public TempDir {};

TEST_F(StreamContract, ReadWriteSeekSizeBehaveAlikeForEveryKind) {
  gFileDir = FDir;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    auto s = kind.Make();
    // The length is given because the data holds a NUL: 5 + 1 + 5 = 11 bytes, where a length taken
    // from the C string would be 5.
    s->WriteBuffer("hello\0world", 11);
    EXPECT_EQ(s->GetPosition(), 11);
    EXPECT_EQ(s->GetSize(), 11);
    EXPECT_EQ(s->Seek(-5, soFromEnd), 6);
    char buf[16] = {};
    EXPECT_EQ(s->Read(buf, 16), 5) << "a read stops at the end";
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(s->Read(buf, 4), 0);
    // Offset 5 holds the NUL. Replacing that one byte changes the content but must leave the size
    // at 11.
    s->SetPosition(5);
    s->WriteBuffer("_", 1);  // overwrite in the middle
    s->SetPosition(0);
    s->ReadBuffer(buf, 11);
    EXPECT_EQ(std::string(buf, 11), "hello_world");
    // The read above ended at 11, so three back is 8, which lies beyond the size of 4 set next.
    EXPECT_EQ(s->Seek(-3, soFromCurrent), 8);
    s->SetSize(4);
    EXPECT_EQ(s->GetSize(), 4);
    // The bound accepts both a position left at 8 and one pulled back to the new end at 4.
    EXPECT_LE(s->GetPosition(), 8);
  }
}

TEST_F(StreamContract, ShortReadRaisesAndConsumesNothing) {
  gFileDir = FDir;
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    auto s = kind.Make();
    s->WriteBuffer("abcdef", 6);
    // Four bytes remain from offset 2, so a request for 5 must fail and the later request for 4
    // must succeed from the same place.
    s->SetPosition(2);
    char buf[8];
    try {
      s->ReadBuffer(buf, 5);
      FAIL() << "no exception";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), "Stream read error");
    }
    EXPECT_EQ(s->GetPosition(), 2) << "the failed read is undone";
    s->ReadBuffer(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    s->ReadBuffer(buf, 0);  // nothing asked, nothing raised
  }
}

TEST_F(StreamContract, CopyFromCountZeroCopiesTheWholeSource) {
  gFileDir = FDir;
  TStringStream src(std::string("0123456789"));
  // Moved off the start on purpose: count 0 must rewind the source and copy 10 bytes, not the 3
  // that remain.
  src.SetPosition(7);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(&src, 0), 10);
  EXPECT_EQ(std::string(static_cast<char*>(dst.GetMemory()), 10), "0123456789");

  // Copying 4 bytes from offset 3 leaves the source at 7, which is why the next request for 10
  // finds 3.
  src.SetPosition(3);
  TStringStream part;
  EXPECT_EQ(part.CopyFrom(&src, 4), 4);
  EXPECT_EQ(part.GetDataString(), "3456");
  EXPECT_THROW(part.CopyFrom(&src, 10), EReadError) << "only 3 bytes are left";

  // Large copies go in pieces.
  std::string big(300000, 'x');
  // A last byte unlike the rest makes a lost or misplaced final piece visible in the comparison.
  big[299999] = 'y';
  TStringStream bigSrc(big);
  TFileStream f(FDir + "/big", fmCreate);
  EXPECT_EQ(f.CopyFrom(&bigSrc, 0), 300000);
  EXPECT_EQ(ReadFileBytes(FDir + "/big"), big);
}

TEST(MemoryStreamTest, GrowsInEightKilobyteStepsAndKeepsData) {
  TMemoryStream m;
  m.WriteBuffer("a", 1);
  EXPECT_EQ(m.GetCapacity(), 8192);
  std::string block(8192, 'b');
  // 1 + 8192 = 8193 bytes, one more than the first step holds, so the capacity has to move on to
  // 16384.
  m.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
  EXPECT_EQ(m.GetCapacity(), 16384);
  EXPECT_EQ(m.GetSize(), 8193);
  EXPECT_EQ(static_cast<char*>(m.GetMemory())[0], 'a');
  // Writing past the end fills the gap with zeros.
  m.SetPosition(9000);
  // The size was 8193, so offsets 8193 to 8999 form the gap and the new size is 9000 + 1.
  m.WriteBuffer("z", 1);
  EXPECT_EQ(m.GetSize(), 9001);
  EXPECT_EQ(static_cast<char*>(m.GetMemory())[8999], '\0');
  m.Clear();
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.GetPosition(), 0);
  EXPECT_EQ(m.GetMemory(), nullptr);
  EXPECT_THROW(m.SetSize(-1), EStreamError);
}

TEST_F(TempDir, MemoryStreamSavesAndLoadsFiles) {
  TMemoryStream m;
  const std::string data("line1\r\n\0bin", 11);
  m.WriteBuffer(data.data(), 11);
  // The stream gets the name through Cp1251 while the check uses the literal as written, so both
  // spellings must lead to the same file on disk.
  std::string name = FDir + Cp1251("/данные.bin");
  m.SaveToFile(name);
  EXPECT_EQ(ReadFileBytes(FDir + "/данные.bin"), data);
  TMemoryStream back;
  // One byte longer than the file, so anything left of the old contents would show in the size.
  back.WriteBuffer("old contents", 12);
  back.LoadFromFile(name);
  EXPECT_EQ(back.GetSize(), 11);
  EXPECT_EQ(back.GetPosition(), 0);
  EXPECT_EQ(std::string(static_cast<char*>(back.GetMemory()), 11), data);
}

TEST_F(TempDir, FileStreamErrorsNameTheFileAndTheReason) {
  struct Case {
    std::string Name;
    uint16_t Mode;
    bool Create;
    const char* Reason;
  } cases[] = {
      {FDir + "/missing.txt", fmOpenRead, false, "The system cannot find the file specified."},
      {FDir + "/no/such/dir/x.txt", fmCreate, true, "The system cannot find the path specified."},
      {FDir, fmOpenRead, false, "Access is denied."},
      {FDir, fmCreate, true, "Access is denied."},
  };
  for (const auto& c : cases) {
    std::string expected =
        std::string(c.Create ? "Cannot create file \"" : "Cannot open file \"") + c.Name + "\". " + c.Reason;
    try {
      TFileStream f(c.Name, c.Mode);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "opened " << c.Name;
    } catch (const EFCreateError& E) {
      // The flag is checked next to the text, so an exception of the wrong class for the mode
      // fails by itself.
      EXPECT_TRUE(c.Create);
      EXPECT_EQ(E.Message(), expected);
    } catch (const EFOpenError& E) {
      EXPECT_FALSE(c.Create);
      EXPECT_EQ(E.Message(), expected);
    }
  }
}

// Ends an open that waits on a named pipe (by opening the other end) when the scope has
// not ended within the test's wait limit, so a fault fails the test instead of hanging it.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(const std::string& Fifo) : FFifo(Fifo), FThread([this] { Watch(); }) {}
  // The flag is set under the mutex so the watcher cannot miss it between testing it and going to
  // sleep. FOther is read after the join, because the watcher writes it without further
  // protection.
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDone = true;
    }
    FWake.notify_all();
    FThread.join();
    if (FOther >= 0) close(FOther);
  }
  bool Fired() const { return FFired; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(FMutex);
    // True means the scope ended in time, and the pipe is then left alone. False means the limit
    // passed with FDone still unset.
    if (FWake.wait_for(lock, std::chrono::milliseconds(klv::testing::kWaitMs), [this] { return FDone; })) return;
    FFired = true;
    // On Linux a pipe opened for both reading and writing needs no partner and serves as the
    // missing end for a waiting reader or writer. O_NONBLOCK keeps the watchdog itself from
    // waiting.
    FOther = open(FFifo.c_str(), O_RDWR | O_NONBLOCK);
  }
  std::string FFifo;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FDone = false;
  std::atomic<bool> FFired{false};
  int FOther = -1;
  // Declared last so the mutex, condition and flags exist before the thread starts using them.
  std::thread FThread;
};

// A named pipe with nobody at the other end, a device or a socket is not opened as a
// file: the open refuses it at once, naming the file and what it is.
TEST_F(TempDir, FileStreamRefusesWhatIsNotAFileWithoutWaiting) {
  const std::string fifo = FDir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string Name;
    uint16_t Mode;
    const char* Reason;
  } cases[] = {
      {fifo, fmOpenRead, "It is a named pipe, not a file."},
      {fifo, fmOpenWrite, "It is a named pipe, not a file."},
      {fifo, fmCreate, "It is a named pipe, not a file."},
      {"/dev/zero", fmOpenRead, "It is a character device, not a file."},
      {"/dev/null", fmCreate, "It is a character device, not a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + " mode " + std::to_string(c.Mode));
    const bool create = c.Mode == fmCreate;
    // Made anew for each case and before the open, so it is already counting when the constructor
    // could block.
    FifoWatchdog watchdog(fifo);
    try {
      TFileStream f(c.Name, c.Mode);
      ADD_FAILURE() << "opened";
    } catch (const EStreamError& E) {
      EXPECT_EQ(E.Message(),
                std::string(create ? "Cannot create file \"" : "Cannot open file \"") + c.Name + "\". " + c.Reason);
    }
    EXPECT_FALSE(watchdog.Fired()) << "the open waited for the other end of the pipe";
  }
  // The refused fmCreate must not have replaced the pipe with an ordinary file.
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(TempDir, FileStreamModes) {
  std::string name = FDir + "/m.txt";
  { TFileStream(name, fmCreate).WriteBuffer("12345", 5); }
  {
    // Each stream lives in its own block, so it is closed before the next mode is tried on the
    // same file.
    TFileStream r(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(r.GetSize(), 5);
    EXPECT_EQ(r.Write("x", 1), 0) << "read-only stream refuses writes";
    EXPECT_THROW(r.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream w(name, fmOpenWrite);
    // Opening for writing keeps the five old bytes, so writing at offset 5 extends them to
    // "1234567".
    w.SetPosition(5);
    w.WriteBuffer("67", 2);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 0) << "write-only stream refuses reads";
  }
  EXPECT_EQ(ReadFileBytes(name), "1234567");
  EXPECT_EQ(TFileStream(FDir + "\\m.txt", fmOpenRead).GetSize(), 7) << "'\\' separates folders too";
  { TFileStream(name, fmCreate); }
  EXPECT_EQ(ReadFileBytes(name), "") << "fmCreate truncates";
  EXPECT_THROW(TFileStream(name, 3), EFOpenError) << "access value 3 is invalid";
}

TEST_F(TempDir, ExclusiveShareRefusesASecondOpener) {
  std::string name = FDir + "/lock.txt";
  { TFileStream(name, fmCreate).WriteBuffer("x", 1); }
  {
    TFileStream first(name, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareExclusive), EFOpenError);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyWrite), EFOpenError);
    TFileStream relaxed(name, fmOpenRead | fmShareDenyNone);  // advisory: no lock asked
  }
  {
    // Two openers that merely deny writing can coexist, yet together they still keep out an
    // exclusive one.
    TFileStream reader1(name, fmOpenRead | fmShareDenyWrite);
    TFileStream reader2(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(name, fmOpenReadWrite | fmShareExclusive), EFOpenError);
  }
  // Succeeds only if closing the earlier streams released their locks. A throw here fails the
  // test.
  TFileStream again(name, fmOpenReadWrite | fmShareExclusive);
}

TEST(StringStreamTest, DataStringHoldsEveryByte) {
  TStringStream s(std::string("ab\0cd", 5));
  EXPECT_EQ(s.GetSize(), 5);
  EXPECT_EQ(s.ReadString(3), std::string("ab\0", 3));
  EXPECT_EQ(s.ReadString(10), "cd");
  EXPECT_EQ(s.ReadString(1), "");
  // The reads above left the position at the end, 5, so this appends and the size becomes 7.
  s.WriteString("XY");
  EXPECT_EQ(s.GetDataString(), std::string("ab\0cdXY", 7));
  s.SetSize(2);
  EXPECT_EQ(s.GetDataString(), "ab");
  // Truncation pulls the position back from 7 to the new end.
  EXPECT_EQ(s.GetPosition(), 2);
}

}  // namespace
