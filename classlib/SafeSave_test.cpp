#include "classlib/SafeSave.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"

namespace {

using klv::testing::ReadFileBytes;

void WriteAll(const std::string& NativeName, const std::string& Data) {
  std::ofstream(NativeName, std::ios::binary) << Data;
}

int EntryCount(const std::string& Dir) {
  int n = 0;
  if (DIR* d = opendir(Dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
  }
  return n;
}

// Named temporaries only (as on a file system without anonymous files) for its life.
struct AnonymousTemporaries {
  explicit AnonymousTemporaries(bool Allow) { klv::classlib::SafeSaveAllowAnonymousTemporaries(Allow); }
  ~AnonymousTemporaries() { klv::classlib::SafeSaveAllowAnonymousTemporaries(true); }
};

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteAll(FName, "old contents"); }
  klv::testing::TempFolder FFolder{"safesave"};
  std::string FDir = FFolder.Path(), FName = FDir + "/doc.txt";
};

TEST_F(SafeSaveTest, ReplacesTheFileOnlyWhenEverythingIsWritten) {
  for (bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "anonymous temporary" : "named temporary");
    AnonymousTemporaries allow(anonymous);
    WriteAll(FName, "old contents");
    SafeSaveFile(FName, [&](TStream& S) {
      S.WriteBuffer("new ", 4);
      EXPECT_EQ(ReadFileBytes(FName), "old contents") << "the target is untouched while writing";
      EXPECT_EQ(EntryCount(FDir), anonymous ? 1 : 2) << "a named temporary sits beside it";
      S.WriteBuffer("text", 4);
    });
    EXPECT_EQ(ReadFileBytes(FName), "new text");
    EXPECT_EQ(EntryCount(FDir), 1) << "no temporary left behind";
  }
}

TEST_F(SafeSaveTest, WriterExceptionKeepsTheOldFileAndPassesUp) {
  EXPECT_THROW(SafeSaveFile(FName,
                            [](TStream& S) {
                              S.WriteBuffer("partial", 7);
                              throw std::runtime_error("writer gave up");
                            }),
               std::runtime_error);
  EXPECT_EQ(ReadFileBytes(FName), "old contents");
  EXPECT_EQ(EntryCount(FDir), 1);
}

// A full disk, simulated with a file-size limit in a child process: the write of the
// temporary fails, the error names the document, and the old file stays whole.
TEST_F(SafeSaveTest, FailedWriteNamesThePathAndLeavesTheOldFileWhole) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    int code = 0;
    try {
      SafeSaveFile(FName, [](TStream& S) {
        std::string big(100000, 'x');
        S.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
      });
      code = 10;  // no error raised
    } catch (const EWriteError& E) {
      std::string expected = "Cannot write file \"" + FName + "\". ";
      if (E.Message().compare(0, expected.size(), expected) != 0) code = 11;
      if (E.Message() == expected) code = 12;  // no reason given
    } catch (...) {
      code = 13;
    }
    if (!code && ReadFileBytes(FName) != "old contents") code = 14;
    if (!code && EntryCount(FDir) != 1) code = 15;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no error, 11/12 message, 13 other error, 14 file changed, 15 temp left";
}

TEST_F(SafeSaveTest, KeepsPermissionBitsAndGivesNewFilesTheUsualOnes) {
  ASSERT_EQ(chmod(FName.c_str(), 0640), 0);
  SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("x", 1); });
  struct stat st;
  ASSERT_EQ(stat(FName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  mode_t old = umask(022);
  std::string fresh = FDir + Cp1251("/новый.txt");
  SafeSaveFile(fresh, [](TStream& S) { S.WriteBuffer("y", 1); });
  umask(old);
  ASSERT_EQ(stat((FDir + "/новый.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFileBytes(FDir + "/новый.txt"), "y");
}

TEST_F(SafeSaveTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  std::string link = FDir + "/link.txt";
  ASSERT_EQ(symlink("doc.txt", link.c_str()), 0);
  SafeSaveFile(link, [](TStream& S) { S.WriteBuffer("via link", 8); });
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(FName), "via link");
}

// A file of the program's own is never written through what lies at its path: a link (to
// a file, dangling, or to a read-only file) or a second hard link is replaced by the
// rename; the other file keeps its bytes and mode, and the new file gets the mode asked.
TEST_F(SafeSaveTest, AnOwnFileReplacesALinkOrHardLinkAtItsPathNeverWritingThrough) {
  const std::string Victim = FDir + "/victim.txt", Own = FDir + "/own.kws";
  const struct {
    const char* Name;
    std::function<void()> Plant;
  } Cases[] = {
      {"a link to another file", [&] { ASSERT_EQ(symlink(Victim.c_str(), Own.c_str()), 0); }},
      {"a link to a missing file", [&] { ASSERT_EQ(symlink((FDir + "/made.txt").c_str(), Own.c_str()), 0); }},
      {"a second hard link", [&] { ASSERT_EQ(link(Victim.c_str(), Own.c_str()), 0); }},
      {"nothing", [] {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    unlink(Own.c_str());
    unlink((FDir + "/made.txt").c_str());
    WriteAll(Victim, "the user's text");
    ASSERT_EQ(chmod(Victim.c_str(), 0644), 0);
    C.Plant();
    SafeSaveOwnFile(Own, TOwnFile{0600}, [](TStream& S) { S.WriteBuffer("copy", 4); });
    struct stat St {};
    ASSERT_EQ(lstat(Own.c_str(), &St), 0);
    EXPECT_TRUE(S_ISREG(St.st_mode));
    EXPECT_EQ(St.st_mode & 07777, 0600u);
    EXPECT_EQ(St.st_nlink, 1u);
    EXPECT_EQ(ReadFileBytes(Own), "copy");
    ASSERT_EQ(stat(Victim.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFileBytes(Victim), "the user's text");
    EXPECT_NE(access((FDir + "/made.txt").c_str(), F_OK), 0) << "nothing made where a link pointed";
  }
}

TEST_F(SafeSaveTest, RefusesFoldersMissingFoldersAndReadOnlyFilesWithTheName) {
  const std::string readOnly = FDir + "/ro.txt";
  WriteAll(readOnly, "keep me");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  struct Case {
    std::string Name;
    const char* Reason;
  } cases[] = {
      {FDir, "Access is denied."},
      {readOnly, "Access is denied."},
      {FDir + "/missing/x.txt", "The system cannot find the path specified."},
  };
  for (const auto& c : cases) {
    try {
      SafeSaveFile(c.Name, [](TStream&) { ADD_FAILURE() << "writer called"; });
      ADD_FAILURE() << "no exception for " << c.Name;
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.Message(), "Cannot create file \"" + c.Name + "\". " + c.Reason);
    }
  }
  EXPECT_EQ(ReadFileBytes(readOnly), "keep me");
  EXPECT_EQ(EntryCount(FDir), 2) << "no temporary left behind";
}

TEST_F(SafeSaveTest, StreamWithoutCommitThrowsTheTemporaryAway) {
  {
    TSafeFileStream s(FName);
    s.WriteBuffer("abandoned", 9);
    EXPECT_TRUE(s.GetPending());
  }
  EXPECT_EQ(ReadFileBytes(FName), "old contents");
  EXPECT_EQ(EntryCount(FDir), 1);
  TSafeFileStream s(FName);
  s.WriteBuffer("committed", 9);
  s.Commit();
  EXPECT_FALSE(s.GetPending());
  EXPECT_TRUE(s.GetTempName().empty());
  EXPECT_EQ(ReadFileBytes(FName), "committed");
}

// Sets an environment variable for its life.
class ScopedEnv {
 public:
  ScopedEnv(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old, FHad = true;
    setenv(Name, Value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

std::string Xattr(const std::string& Path, const char* Name) {
  char buf[256];
  const ssize_t n = getxattr(Path.c_str(), Name, buf, sizeof buf);
  return n < 0 ? std::string("<none>") : std::string(buf, static_cast<size_t>(n));
}

// Runs Body in a forked child and gives back its exit code (-signal when a signal ended it).
template <class F>
int InChild(F Body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(Body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

// A save killed mid-write (by SIGKILL, or stopped by the file-size limit) leaves nothing
// that lingers: an anonymous temporary vanishes with its writer, a named one is removed
// by the next save into the folder, while a living writer's temporary is left alone.
TEST_F(SafeSaveTest, ASaveKilledMidWriteLeavesNoDebris) {
  struct Case {
    const char* Name;
    bool Anonymous;
    bool SizeLimit;
  } cases[] = {
      {"anonymous, killed", true, false},
      {"named, killed", false, false},
      {"anonymous, file-size limit", true, true},
      {"named, file-size limit", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    AnonymousTemporaries allow(c.Anonymous);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      if (c.SizeLimit) {
        rlimit lim{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
      }
      SafeSaveFile(FName, [&](TStream& S) {
        const std::string chunk(1 << 16, 'k');
        S.WriteBuffer(chunk.data(), static_cast<int32_t>(chunk.size()));
        if (write(ready[1], "r", 1) != 1) _exit(2);
        if (c.SizeLimit) usleep(20000);  // let the parent look before the limit strikes
        for (;;) S.WriteBuffer(chunk.data(), static_cast<int32_t>(chunk.size()));
      });
      _exit(3);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    if (!c.SizeLimit) kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.SizeLimit ? SIGXFSZ : SIGKILL);
    EXPECT_EQ(ReadFileBytes(FName), "old contents");
    EXPECT_EQ(EntryCount(FDir), c.Anonymous ? 1 : 2);

    // A living writer in another process keeps its temporary through someone else's save.
    int alive[2], done[2];
    ASSERT_EQ(pipe(alive), 0);
    ASSERT_EQ(pipe(done), 0);
    const std::string other = FDir + "/other.txt";
    const pid_t living = fork();
    if (living == 0) {
      close(alive[0]);
      close(done[1]);
      TSafeFileStream s(other);
      s.WriteBuffer("living", 6);
      if (write(alive[1], "a", 1) != 1) _exit(2);
      if (read(done[0], &byte, 1) != 1) _exit(3);
      s.Commit();
      _exit(0);
    }
    close(alive[1]);
    close(done[0]);
    ASSERT_EQ(read(alive[0], &byte, 1), 1);
    close(alive[0]);
    SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("saved again", 11); });
    EXPECT_EQ(EntryCount(FDir), c.Anonymous ? 1 : 2) << "only the dead writer's temporary goes";
    ASSERT_EQ(write(done[1], "d", 1), 1);
    close(done[1]);
    int livingStatus = 0;
    ASSERT_EQ(waitpid(living, &livingStatus, 0), living);
    EXPECT_TRUE(WIFEXITED(livingStatus) && WEXITSTATUS(livingStatus) == 0);
    EXPECT_EQ(ReadFileBytes(other), "living");
    EXPECT_EQ(ReadFileBytes(FName), "saved again");
    EXPECT_EQ(EntryCount(FDir), 2);  // the document and other.txt, nothing else
    ASSERT_EQ(unlink(other.c_str()), 0);
    WriteAll(FName, "old contents");
  }
}

// The rename keeps what the old file had: owner, group, mode and extended attributes.
TEST_F(SafeSaveTest, ReplacingKeepsOwnerGroupModeAndAttributes) {
  ASSERT_EQ(chown(FName.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(FName.c_str(), 0604), 0);
  ASSERT_EQ(setxattr(FName.c_str(), "user.kelvora", "kept", 4, 0), 0);
  struct stat before, after;
  ASSERT_EQ(stat(FName.c_str(), &before), 0);
  SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("replaced", 8); });
  ASSERT_EQ(stat(FName.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename";
  EXPECT_EQ(ReadFileBytes(FName), "replaced");
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(Xattr(FName, "user.kelvora"), "kept");
}

// A file with a second hard link is written in place: both names see the new text.
TEST_F(SafeSaveTest, AHardLinkedFileIsWrittenInPlaceBehindABackup) {
  const std::string cache = FDir + "/cache";
  ScopedEnv env("XDG_CACHE_HOME", cache);
  const std::string twin = FDir + "/twin.txt";
  ASSERT_EQ(link(FName.c_str(), twin.c_str()), 0);
  ASSERT_EQ(chmod(FName.c_str(), 0640), 0);
  ASSERT_EQ(setxattr(FName.c_str(), "user.kelvora", "kept", 4, 0), 0);
  struct stat before, after;
  ASSERT_EQ(stat(FName.c_str(), &before), 0);
  {
    TSafeFileStream s(FName);
    EXPECT_TRUE(s.GetInPlace());
    s.WriteBuffer("in place", 8);
    s.Commit();
  }
  ASSERT_EQ(stat(FName.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadFileBytes(twin), "in place");
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Xattr(FName, "user.kelvora"), "kept");
  EXPECT_EQ(EntryCount(cache + "/kelvora"), 0) << "the backup goes once the file is written";
  EXPECT_EQ(EntryCount(FDir), 3);  // the two names and the cache folder

  // No backup can be made (the cache folder cannot be): the file is left untouched.
  const std::string blocker = FDir + "/blocker";
  WriteAll(blocker, "x");
  ScopedEnv broken("XDG_CACHE_HOME", blocker);
  try {
    SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("lost?", 5); });
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message().rfind("Cannot create file \"" + FName + "\". ", 0), 0u) << E.Message();
    EXPECT_NE(E.Message().find(blocker + "/kelvora"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(ReadFileBytes(twin), "in place");
}

// As a user who may write the file but not its folder (the tests run as root: a child
// drops to "nobody"), the save writes the file in place; where the old owner cannot be
// given to a new file, too. What nobody may write is refused with the name.
TEST_F(SafeSaveTest, WhereARenameCannotServeAnotherUserWritesInPlace) {
  const std::string locked = FDir + "/locked", open = FDir + "/open", cache = FDir + "/cache";
  ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);    // the scratch folder is private
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);  // root's: nobody cannot add files
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
  ASSERT_EQ(chown(cache.c_str(), 65534, 65534), 0);
  const std::string mine = locked + "/mine.txt", foreign = open + "/foreign.txt", refused = locked + "/root.txt";
  for (const auto& f : {mine, foreign, refused}) WriteAll(f, "old contents");
  ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(mine.c_str(), 0640), 0);
  ASSERT_EQ(setxattr(mine.c_str(), "user.kelvora", "kept", 4, 0), 0);
  ASSERT_EQ(chmod(foreign.c_str(), 0666), 0);  // root's, writable by all
  struct stat mineBefore, foreignBefore;
  ASSERT_EQ(stat(mine.c_str(), &mineBefore), 0);
  ASSERT_EQ(stat(foreign.c_str(), &foreignBefore), 0);
  const int code = InChild([&] {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 20;
    try {
      SafeSaveFile(mine, [](TStream& S) { S.WriteBuffer("by nobody", 9); });
      SafeSaveFile(foreign, [](TStream& S) { S.WriteBuffer("by nobody", 9); });
    } catch (const Exception& E) {
      fprintf(stderr, "%s\n", E.Message().c_str());
      return 21;
    }
    try {
      SafeSaveFile(refused, [](TStream& S) { S.WriteBuffer("no", 2); });
      return 22;
    } catch (const EFCreateError& E) {
      if (E.Message() != "Cannot create file \"" + refused + "\". Access is denied.") return 23;
    }
    return 0;
  });
  ASSERT_EQ(code, 0) << "20 cannot drop privileges, 21 save failed, 22/23 refusal";
  struct stat st;
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  EXPECT_EQ(ReadFileBytes(mine), "by nobody");
  EXPECT_EQ(st.st_ino, mineBefore.st_ino);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Xattr(mine, "user.kelvora"), "kept");
  ASSERT_EQ(stat(foreign.c_str(), &st), 0);
  EXPECT_EQ(ReadFileBytes(foreign), "by nobody");
  EXPECT_EQ(st.st_ino, foreignBefore.st_ino);
  EXPECT_EQ(st.st_uid, 0u) << "still root's";
  EXPECT_EQ(ReadFileBytes(refused), "old contents");
  EXPECT_EQ(EntryCount(locked), 2);
  EXPECT_EQ(EntryCount(open), 1);
  EXPECT_EQ(EntryCount(cache + "/kelvora"), 0);
}

// Saving through a loop of links cannot reach a file: it is refused, and no link of the
// loop is replaced by a regular file.
TEST_F(SafeSaveTest, ALoopOfLinksIsRefusedAndEveryLinkStays) {
  const std::string a = FDir + "/a.txt", b = FDir + "/b.txt", self = FDir + "/self.txt";
  ASSERT_EQ(symlink("b.txt", a.c_str()), 0);
  ASSERT_EQ(symlink("a.txt", b.c_str()), 0);
  ASSERT_EQ(symlink("self.txt", self.c_str()), 0);
  for (const std::string& name : {a, b, self}) {
    SCOPED_TRACE(name);
    try {
      SafeSaveFile(name, [](TStream& S) { S.WriteBuffer("x", 1); });
      ADD_FAILURE() << "saved through a loop";
    } catch (const EFCreateError& E) {
      EXPECT_EQ(E.Message(),
                "Cannot create file \"" + name + "\". The name of the file cannot be resolved by the system.");
    }
  }
  struct stat st;
  for (const std::string& name : {a, b, self}) {
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is no longer a link";
  }
  EXPECT_EQ(EntryCount(FDir), 4);
}

// Runs Body in a child process with a mount table of its own, so the small file systems
// it mounts vanish with it whatever happens. Body returns what went wrong ("" when
// nothing did); "skip: ..." when this system does not let the test mount.
std::string InOwnMounts(const std::function<std::string()>& Body) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    std::string report;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      report = std::string("skip: no mount namespace of its own (") + strerror(errno) + ")";
    else
      report = Body();
    if (write(out[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string report;
  klv::testing::Deadline end;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) == 0) {
      if (!end.Expired()) continue;
      kill(pid, SIGKILL);
      report += " (the child did not finish in time)";
      break;
    }
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    report.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (the child ended abnormally)";
  return report;
}

// Fills a file system: one file takes all the room left, then empty files take every
// inode left. What is left free is Room bytes (the filler gives that much back).
void Fill(const std::string& Dir, bool Inodes, size_t Room) {
  if (Inodes) {
    for (int i = 0;; ++i) {
      const int fd = open((Dir + "/inode" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0600);
      if (fd < 0) break;
      close(fd);
    }
    return;
  }
  const std::string filler = Dir + "/filler";
  const int fd = open(filler.c_str(), O_CREAT | O_WRONLY, 0600);
  const std::string block(4096, 'f');
  off_t size = 0;
  while (write(fd, block.data(), block.size()) > 0) size += static_cast<off_t>(block.size());
  if (ftruncate(fd, size > static_cast<off_t>(Room) ? size - static_cast<off_t>(Room) : 0) != 0) return;
  close(fd);
}

// Full file systems and full inode tables on every save path: the save fails with a
// message that names the file and the disk that is full, and the old content stays
// (on both names of a hard-linked file), with nothing left behind.
TEST_F(SafeSaveTest, AFullDiskOrInodeTableFailsTheSaveAndKeepsTheOldContent) {
  struct Case {
    const char* Name;
    bool InPlace;       // a hard-linked document
    bool FillDocument;  // which file system is full
    bool FillCache;
    bool Inodes;       // the inode table instead of the room
    bool Saves;        // in place needs no new inode on the document's disk
    bool BlamesCache;  // the message names the backup folder
  } cases[] = {
      {"rename, full disk", false, true, false, false, false, false},
      {"rename, full inode table", false, true, false, true, false, false},
      {"in place, full disk", true, true, false, false, false, false},
      {"in place, full inode table on the document's disk", true, true, false, true, true, false},
      {"in place, full backup folder", true, false, true, false, false, true},
      {"in place, full inode table in the backup folder", true, false, true, true, false, true},
  };
  const std::string doc = FDir + "/doc", cache = FDir + "/xdg/kelvora";
  ASSERT_EQ(mkdir(doc.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((FDir + "/xdg").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
  const std::string report = InOwnMounts([&]() -> std::string {
    std::string failures;
    setenv("XDG_CACHE_HOME", (FDir + "/xdg").c_str(), 1);
    const std::string old(20000, 'o'), fresh(300000, 'n');
    for (const Case& c : cases) {
      const auto fail = [&](const std::string& What) { failures += std::string(c.Name) + ": " + What + "\n"; };
      if (mount("tmpfs", doc.c_str(), "tmpfs", 0, "size=1m,nr_inodes=64") != 0 ||
          mount("tmpfs", cache.c_str(), "tmpfs", 0, "size=1m,nr_inodes=64,mode=0700") != 0)
        return std::string("skip: tmpfs cannot be mounted (") + strerror(errno) + ")";
      const std::string name = doc + "/page.html", twin = doc + "/twin.html";
      WriteAll(name, old);
      if (c.InPlace && link(name.c_str(), twin.c_str()) != 0) fail("no hard link");
      if (c.FillDocument) Fill(doc, c.Inodes, 8192);
      if (c.FillCache) Fill(cache, c.Inodes, 8192);
      const int docEntries = EntryCount(doc), cacheEntries = EntryCount(cache);
      try {
        SafeSaveFile(name, [&](TStream& S) { S.WriteBuffer(fresh.data(), static_cast<int32_t>(fresh.size())); });
        if (!c.Saves) fail("reported success");
        if (ReadFileBytes(name) != fresh) fail("saved, but the file does not hold the new text");
      } catch (const Exception& E) {
        const std::string& m = E.Message();
        if (c.Saves) fail("failed: " + m);
        if (m.find("\"" + name + "\"") == std::string::npos) fail("the message does not name the file: " + m);
        if (m.find("not enough space") == std::string::npos) fail("the message does not say the disk is full: " + m);
        if ((m.find(cache) != std::string::npos) != c.BlamesCache)
          fail(std::string(c.BlamesCache ? "the message does not name" : "the message wrongly names") +
               " the backup folder: " + m);
        if (ReadFileBytes(name) != old) fail("the old content is gone");
      }
      if (c.InPlace && ReadFileBytes(twin) != ReadFileBytes(name)) fail("the hard link was broken");
      if (EntryCount(doc) != docEntries) fail("something was left in the document's folder");
      if (EntryCount(cache) != cacheEntries) fail("something was left in the backup folder");
      umount2(doc.c_str(), MNT_DETACH);
      umount2(cache.c_str(), MNT_DETACH);
    }
    return failures;
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}

using klv::classlib::RecoverInterruptedSaves;
using klv::classlib::TSaveRecovery;
using klv::classlib::TSaveStep;

// A fault hook for its life.
struct FaultHook {
  explicit FaultHook(klv::classlib::TSaveFaultHook Hook) { klv::classlib::SetSafeSaveFaultHook(std::move(Hook)); }
  ~FaultHook() { klv::classlib::SetSafeSaveFaultHook(nullptr); }
};

bool IsWrite(TSaveStep Step) {
  return Step == TSaveStep::WriteTemporary || Step == TSaveStep::WriteBackup || Step == TSaveStep::WriteTarget ||
         Step == TSaveStep::Restore;
}

// In-place saves: a hard-linked document, the cache folder inside the scratch folder.
class InPlaceSaveTest : public SafeSaveTest {
 protected:
  void SetUp() override {
    SafeSaveTest::SetUp();
    ASSERT_EQ(link(FName.c_str(), FTwin.c_str()), 0);
  }
  // The document, its twin and the cache folder, and nothing in the cache folder.
  void ExpectNoDebris() {
    EXPECT_EQ(EntryCount(FCache), 0) << "a backup or temporary was left behind";
    EXPECT_EQ(EntryCount(FDir), 3);
    struct stat a, b;
    ASSERT_EQ(stat(FName.c_str(), &a), 0);
    ASSERT_EQ(stat(FTwin.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino) << "the hard link was broken";
  }
  std::string FTwin = FDir + "/twin.txt";
  ScopedEnv FEnv{"XDG_CACHE_HOME", FDir + "/cache"};
  std::string FCache = FDir + "/cache/kelvora";
};

// Each step of a save that touches the disk fails in turn (a write, flush, truncation,
// close, rename or removal), on both save paths: the save either fails with a message
// that names the file and the cause and leaves the old content, or succeeds with all of
// the new one; never anything between, and nothing is left behind.
TEST_F(InPlaceSaveTest, EveryFailingStepOfEverySavePathIsReportedAndUndone) {
  const std::string old(200000, 'o'), fresh(300000, 'n');
  for (int run = 0; run < 4; ++run) {
    // In place, then by rename; each with anonymous and with named temporaries.
    const bool inPlace = run < 2;
    AnonymousTemporaries allow(run % 2 == 0);
    if (run == 2) {
      ASSERT_EQ(unlink(FTwin.c_str()), 0);
    }
    WriteAll(FName, old);
    int steps = 0;
    {
      FaultHook count([&](TSaveStep, size_t&) { return ++steps, 0; });
      SafeSaveFile(FName, [&](TStream& S) { S.WriteBuffer(fresh.data(), static_cast<int32_t>(fresh.size())); });
    }
    ASSERT_GE(steps, 5);
    for (int failing = 1; failing <= steps; ++failing) {
      SCOPED_TRACE(std::string(inPlace ? "in place" : "rename") + (run % 2 ? ", named" : ", anonymous") + ", step " +
                   std::to_string(failing));
      WriteAll(FName, old);
      int n = 0;
      TSaveStep failed{};
      bool reported = false, renamed = false;
      {
        FaultHook fault([&](TSaveStep Step, size_t&) {
          if (++n != failing) return 0;
          failed = Step;
          return IsWrite(Step) ? ENOSPC : EIO;
        });
        try {
          SafeSaveFile(FName, [&](TStream& S) { S.WriteBuffer(fresh.data(), static_cast<int32_t>(fresh.size())); });
        } catch (const EWriteError& E) {
          reported = true;
          renamed = E.Message().find("The new contents are in the file") != std::string::npos;
          EXPECT_EQ(E.Message().rfind("Cannot write file \"" + FName + "\". ", 0), 0u) << E.Message();
        } catch (const EFCreateError& E) {
          reported = true;
          EXPECT_EQ(E.Message().rfind("Cannot create file \"" + FName + "\". ", 0), 0u) << E.Message();
        }
      }
      SCOPED_TRACE("failed step " + std::to_string(static_cast<int>(failed)));
      // A backup whose removal failed is found by the recovery, with the file whole.
      const std::vector<TSaveRecovery> found = RecoverInterruptedSaves();
      if (renamed) {
        // The folder could not be forced to the disk after the rename: the message says
        // the new content is in the file.
        EXPECT_TRUE(!inPlace && failed == TSaveStep::Sync);
        EXPECT_TRUE(ReadFileBytes(FName) == fresh);
      } else if (reported) {
        EXPECT_TRUE(ReadFileBytes(FName) == old) << "a failed save changed the file";
        EXPECT_TRUE(found.empty());
      } else {
        // Only the removal of the backup (or forcing that removal to the disk) may fail
        // once the file is complete; the recovery then finds the new content.
        EXPECT_TRUE(inPlace && (failed == TSaveStep::Unlink || failed == TSaveStep::Sync))
            << "a failing step went unreported";
        EXPECT_TRUE(ReadFileBytes(FName) == fresh);
        if (!found.empty()) {
          EXPECT_EQ(found[0].Outcome, klv::classlib::sroNewKept);
        }
      }
      EXPECT_EQ(EntryCount(FCache), 0) << "a backup or temporary was left behind";
      EXPECT_EQ(EntryCount(FDir), inPlace ? 3 : 2);
      if (inPlace) {
        EXPECT_TRUE(ReadFileBytes(FTwin) == ReadFileBytes(FName));
      }
    }
  }
}

// Runs an in-place save of New over Name that stops at a step: the write into the file
// is cut short and fails, and so does putting the old content back, as when the writer
// is killed there (Complete: the whole new content is written and only the backup's
// removal fails). The backup stays behind for the recovery.
void LeaveInterruptedSave(const std::string& Name, const std::string& New, bool Complete) {
  int targetWrites = 0;
  FaultHook stop([&](TSaveStep Step, size_t& Count) {
    if (Complete) return Step == TSaveStep::Unlink ? EIO : 0;
    if (Step == TSaveStep::Restore) return EIO;
    if (Step != TSaveStep::WriteTarget) return 0;
    if (++targetWrites > 1) return EIO;
    Count = Count / 2 + 1;
    return 0;
  });
  try {
    SafeSaveFile(Name, [&](TStream& S) { S.WriteBuffer(New.data(), static_cast<int32_t>(New.size())); });
  } catch (const EWriteError& E) {
    EXPECT_FALSE(Complete) << E.Message();
    EXPECT_NE(E.Message().find("The old contents are kept in"), std::string::npos) << E.Message();
  }
}

// The recovery puts back the old content of a torn file, keeps a complete new one, sets
// the old content aside when the file was replaced meanwhile, and, asked about one file
// (by either of its names), leaves the others' backups for later.
TEST_F(InPlaceSaveTest, TheRecoveryMakesEachFileWholeAndRemovesItsBackup) {
  const std::string old(150000, 'o'), fresh(100000, 'n');
  const std::string other = FDir + "/other.txt", otherTwin = FDir + "/other-twin.txt";
  WriteAll(FName, old);
  WriteAll(other, old);
  ASSERT_EQ(link(other.c_str(), otherTwin.c_str()), 0);
  LeaveInterruptedSave(FName, fresh, false);
  LeaveInterruptedSave(other, fresh, true);
  EXPECT_EQ(EntryCount(FCache), 2);
  const std::string torn = ReadFileBytes(FName);
  EXPECT_TRUE(torn != old && torn != fresh) << "the interrupted save did not tear the file";

  // Opening the document through its second name finds its backup, and only that one.
  std::vector<TSaveRecovery> found = RecoverInterruptedSaves(FTwin);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].FileName, FName);
  EXPECT_EQ(found[0].Outcome, klv::classlib::sroOldRestored);
  EXPECT_TRUE(ReadFileBytes(FName) == old);
  EXPECT_EQ(EntryCount(FCache), 1);

  // The next start finds the other one: its new content had all been written.
  found = RecoverInterruptedSaves();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].FileName, other);
  EXPECT_EQ(found[0].Outcome, klv::classlib::sroNewKept);
  EXPECT_TRUE(ReadFileBytes(other) == fresh);
  EXPECT_EQ(EntryCount(FCache), 0);
  EXPECT_TRUE(RecoverInterruptedSaves().empty());

  // Another program replaced the file before the recovery ran: its file is left alone
  // and the old content is set aside, named in the report.
  LeaveInterruptedSave(FName, fresh, false);
  ASSERT_EQ(unlink(FName.c_str()), 0);
  WriteAll(FName, "someone else's");
  found = RecoverInterruptedSaves(FName);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Outcome, klv::classlib::sroBackupKept);
  EXPECT_EQ(ReadFileBytes(FName), "someone else's");
  EXPECT_TRUE(ReadFileBytes(found[0].BackupName) == old);
  EXPECT_EQ(found[0].BackupName.rfind(FCache + "/doc.txt.kept-", 0), 0u) << found[0].BackupName;
  EXPECT_EQ(EntryCount(FCache), 1) << "only the old content set aside";
  EXPECT_TRUE(RecoverInterruptedSaves().empty());

  // A damaged backup is reported, not acted on.
  WriteAll(FCache + "/doc.txt.klv-save-damage", "KLVSAVE1\ntarget 99\n/nowhere");
  found = RecoverInterruptedSaves();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Outcome, klv::classlib::sroBackupKept);
  EXPECT_EQ(found[0].BackupName, FCache + "/doc.txt.klv-save-damage");
  EXPECT_TRUE(RecoverInterruptedSaves(FName).empty());
}

// Kills at random points of in-place saves. A child process saves the document, its
// other text each time, and stops at a step chosen at random (after a write cut short
// at a random length when that step writes); the test kills it there with SIGKILL.
// Every tenth round says how far it got when the run is a long one. The
// recovery then finds every file exactly old or new, with no backup left behind.
// While the writer still lives, the recovery leaves its save alone.
// The normal run makes 30 kills of 4 MB saves; the full run is asked for by hand:
//   KLV_SAFESAVE_KILLS=200 KLV_SAFESAVE_KILL_MB=100 klv_classlib_core_tests --gtest_filter='*KilledAtRandom*'
TEST_F(InPlaceSaveTest, InPlaceSavesKilledAtRandomPointsAreRecoveredWhole) {
  const char* KillsEnv = std::getenv("KLV_SAFESAVE_KILLS");
  const char* SizeEnv = std::getenv("KLV_SAFESAVE_KILL_MB");
  const int kills = KillsEnv ? std::atoi(KillsEnv) : 30;
  const size_t megabytes = SizeEnv ? static_cast<size_t>(std::atoll(SizeEnv)) : 4;
  const uint64_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  const auto text = [&](size_t Size) {
    std::string T(Size, '\0');
    for (size_t I = 0; I < Size; I += 8) {
      const uint64_t V = rng();
      std::memcpy(T.data() + I, &V, std::min<size_t>(8, Size - I));
    }
    return T;
  };
  const std::string texts[2] = {text(megabytes << 20), text((megabytes << 20) * 3 / 4 + 123)};
  WriteAll(FName, texts[0]);
  const auto save = [&](int To) {
    SafeSaveFile(FName, [&](TStream& S) { S.WriteBuffer(texts[To].data(), static_cast<int32_t>(texts[To].size())); });
  };
  // How many steps a whole save takes, each way.
  int steps[2] = {0, 0};
  for (int To : {1, 0}) {
    FaultHook count([&](TSaveStep, size_t&) { return ++steps[To], 0; });
    save(To);
  }
  int current = 0, restored = 0, kept = 0, untouched = 0, finished = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int to = 1 - current;
    // Uniform over the steps, but one kill in four among the last few (truncating,
    // flushing, closing, removing the backup), which are few beside the many writes.
    const int stopAt = rng() % 4 == 0 ? std::uniform_int_distribution<int>(std::max(1, steps[to] - 8), steps[to])(rng)
                                      : std::uniform_int_distribution<int>(1, steps[to])(rng);
    const uint64_t childSeed = rng();
    int paused[2];
    ASSERT_EQ(pipe(paused), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(paused[0]);
      std::mt19937_64 childRng(childSeed);
      int n = 0;
      bool armed = false;
      klv::classlib::SetSafeSaveFaultHook([&](TSaveStep Step, size_t& Count) {
        if (armed) {
          if (write(paused[1], "p", 1) != 1) _exit(3);
          for (;;) pause();
        }
        if (++n == stopAt) {
          armed = true;
          if (IsWrite(Step) && Count > 1) Count = std::uniform_int_distribution<size_t>(1, Count)(childRng);
        }
        return 0;
      });
      try {
        save(to);
      } catch (...) {
        _exit(4);
      }
      _exit(0);
    }
    close(paused[1]);
    pollfd p{paused[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, static_cast<int>(klv::testing::kWaitMs)), 1) << "the writer neither stopped nor ended";
    char byte;
    const bool stopped = read(paused[0], &byte, 1) == 1;
    close(paused[0]);
    if (stopped) {
      const std::string before = ReadFileBytes(FName);
      EXPECT_TRUE(RecoverInterruptedSaves().empty()) << "the recovery took a living writer's backup";
      EXPECT_TRUE(ReadFileBytes(FName) == before) << "the recovery touched a living writer's file";
      kill(pid, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (!stopped) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed on its own";
      ++finished;
    }
    // The next start, or the next open of the file (by its other name).
    const std::vector<TSaveRecovery> found = round % 2 ? RecoverInterruptedSaves() : RecoverInterruptedSaves(FTwin);
    const std::string now = ReadFileBytes(FName);
    ASSERT_TRUE(now == texts[0] || now == texts[1]) << "a torn file: " << now.size() << " bytes";
    ASSERT_LE(found.size(), 1u);
    if (found.empty()) {
      untouched += stopped;
    } else {
      EXPECT_EQ(found[0].FileName, FName);
      EXPECT_TRUE((found[0].Outcome == klv::classlib::sroNewKept ? texts[to] : texts[current]) == now)
          << "the recovery reported the other content";
      (found[0].Outcome == klv::classlib::sroNewKept ? kept : restored) += 1;
    }
    ExpectNoDebris();
    current = now == texts[0] ? 0 : 1;
    if (KillsEnv && round % 10 == 9) std::printf("%d kills\n", round + 1), std::fflush(stdout);
  }
  std::printf(
      "%d in-place saves of %zu MB killed at random points: %d old contents restored, %d new contents kept, "
      "%d killed before the backup was recorded (file untouched), %d finished before the kill\n",
      kills, megabytes, restored, kept, untouched, finished);
}

}  // namespace

// The test hook aimed at the Nth write, flush or rename: each fails the save with the
// cause it was given, names the file, and the old contents stay; the step after it is
// not failed again.
TEST_F(SafeSaveTest, FailingTheNthWriteSyncOrRenameKeepsTheOldFile) {
  using klv::classlib::FailNthSaveStep;
  using klv::classlib::TSaveFaultKind;
  using klv::classlib::TSaveFaultScope;
  struct Case {
    TSaveFaultKind Kind;
    int Errno;
    const char* Cause;
  } Cases[] = {
      {TSaveFaultKind::Write, ENOSPC, "not enough space on the disk"},
      {TSaveFaultKind::Sync, EIO, "not functioning"},
      {TSaveFaultKind::Rename, EACCES, "Access is denied"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Cause);
    WriteAll(FName, "old contents");
    int Hits = 0;
    {
      // The first save passes; the second meets the fault at the first step of its kind.
      TSaveFaultScope Count(FailNthSaveStep(C.Kind, 1000, 0, &Hits));
      SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("first", 5); });
    }
    ASSERT_GE(Hits, 1);
    const int PerSave = Hits;
    WriteAll(FName, "old contents");
    TSaveFaultScope Fault(FailNthSaveStep(C.Kind, PerSave + 1, C.Errno));
    SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("first", 5); });
    EXPECT_EQ(ReadFileBytes(FName), "first");
    try {
      SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("second", 6); });
      ADD_FAILURE() << "the save did not fail";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find("doc.txt"), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(C.Cause), std::string::npos) << E.Message();
    }
    EXPECT_EQ(ReadFileBytes(FName), "first");
    EXPECT_EQ(EntryCount(FDir), 1) << "no temporary left behind";
    SafeSaveFile(FName, [](TStream& S) { S.WriteBuffer("third", 5); });  // only the Nth fails
    EXPECT_EQ(ReadFileBytes(FName), "third");
  }
}
