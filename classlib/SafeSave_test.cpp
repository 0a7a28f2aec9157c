#include "classlib/SafeSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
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

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteAll(FName, "old contents"); }
  klv::testing::TempFolder FFolder{"safesave"};
  std::string FDir = FFolder.Path(), FName = FDir + "/doc.txt";
};

TEST_F(SafeSaveTest, ReplacesTheFileOnlyWhenEverythingIsWritten) {
  SafeSaveFile(FName, [&](TStream& S) {
    S.WriteBuffer("new ", 4);
    EXPECT_EQ(ReadFileBytes(FName), "old contents") << "the target is untouched while writing";
    EXPECT_EQ(EntryCount(FDir), 2) << "the temporary sits beside it";
    S.WriteBuffer("text", 4);
  });
  EXPECT_EQ(ReadFileBytes(FName), "new text");
  EXPECT_EQ(EntryCount(FDir), 1) << "no temporary left behind";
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
    EXPECT_FALSE(s.GetTempName().empty());
  }
  EXPECT_EQ(ReadFileBytes(FName), "old contents");
  EXPECT_EQ(EntryCount(FDir), 1);
  TSafeFileStream s(FName);
  s.WriteBuffer("committed", 9);
  s.Commit();
  EXPECT_TRUE(s.GetTempName().empty());
  EXPECT_EQ(ReadFileBytes(FName), "committed");
}

}  // namespace
