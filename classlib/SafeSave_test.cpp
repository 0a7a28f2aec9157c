#include "classlib/SafeSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
