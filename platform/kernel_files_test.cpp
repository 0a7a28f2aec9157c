// Files and folders with Windows-1251 names, and the error codes callers see.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

using namespace klv::platform;

namespace {

// Checks Win32-style file, time, environment and error-text calls against real files, along with
// the POSIX-level helpers for renaming without replacing and for replacing a file whole. The
// Win32-style tests hand in Windows-1251 names and then look at the disk under the native UTF-8
// name, so conversion is tested together with the operation. The rename tests run twice, once per
// way of renaming, and the replacement tests look at what the folder holds after an object goes
// out of scope. Last error, errno, umask, current folder, environment and interface language are
// shared by the process, so results are read right after the call and altered settings are put
// back or moved to a neutral value.
class FilesTest : public testing::Test {
 protected:
  // Dir and Native are two spellings of one folder: Dir goes to the calls under test, Native to
  // direct looks at the disk. The dereference relies on the temporary folder's name being
  // convertible.
  void SetUp() override { Dir = *PathFromNative(Native); }
  std::string Path(const std::string& Name1251) const { return Dir + "/" + Name1251; }
  // Takes the UTF-8 name and joins it to the native folder, so no Windows-1251 conversion takes
  // part in finding the file.
  std::string ReadNative(const std::string& NativeName) const {
    return klv::testing::ReadFileBytes(Native + "/" + NativeName);
  }
  // Replaces whatever the name held, because of CREATE_ALWAYS. The length comes from Data.size(),
  // so zero bytes are written too, and a short write counts as failure.
  bool WriteWhole(const std::string& Name1251, const std::string& Data) {
    HANDLE H =
        CreateFile(Path(Name1251).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The failure value is not null, so a plain truth test on the handle would take it for
    // success.
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD Written = 0;
    const bool Ok =
        WriteFile(H, Data.data(), static_cast<DWORD>(Data.size()), &Written, nullptr) && Written == Data.size();
    CloseHandle(H);
    return Ok;
  }

  // Must stay declared above Native: members are initialised in declaration order, and Native
  // takes its value from this one.
  klv::testing::TempFolder FFolder{"files"};
  std::string Native = FFolder.Path(), Dir;
};

// Ёлка.txt in Windows-1251 and as the native name.
const std::string kCyrName = "\xa8\xeb\xea\xe0.txt";
// The four Cyrillic letters take eight bytes here and four in kCyrName, so a name stored without
// conversion would not be found under this one.
const std::string kCyrNative = "Ёлка.txt";

TEST_F(FilesTest, CyrillicNamesBecomeUtf8OnDisk) {
  // The explicit length keeps the zero byte; a string built from the bare literal would end after
  // "a".
  ASSERT_TRUE(WriteWhole(kCyrName, std::string("a\0b", 3)));
  EXPECT_EQ(ReadNative(kCyrNative), std::string("a\0b", 3));
  // Backslashes are separators in names handed in.
  const std::string Backslashed = Dir + "\\" + kCyrName;
  EXPECT_NE(GetFileAttributes(Backslashed.c_str()), INVALID_FILE_ATTRIBUTES);
  // Byte E0 becomes the two-byte Cyrillic letter and the backslash becomes a slash, while C and d
  // pass through unchanged.
  EXPECT_EQ(NativePath("C\xe0\\d"), std::optional<std::string>("Cа/d"));
  // An embedded zero gives no path at all. Passed on as a C string the name would be cut to "a"
  // and mean another file.
  EXPECT_FALSE(NativePath(std::string("a\0b", 3)));
  // Characters outside Windows-1251 are escaped byte by byte: 98, then two upper-case hex digits.
  // The first character is E6 97 A5 in UTF-8 and so gives three such groups. The literal is split
  // because a hex escape swallows all the hex digits that follow it.
  EXPECT_EQ(PathFromNative("日本.txt"),
            "\x98"
            "E6\x98"
            "97\x98"
            "A5\x98"
            "E6\x98"
            "9C\x98"
            "AC.txt");
  EXPECT_EQ(PathFromNative(kCyrNative), kCyrName);
}

// A name Windows-1251 cannot hold is a file like any other: written, found, opened.
TEST_F(FilesTest, NamesOutsideWindows1251AreFoundAndOpenedByTheirEscapedForm) {
  // Escapes and plain text mix in one name: the two characters turn into six groups of three
  // bytes, and "_index.php" stays as it is.
  const std::string Name = *PathFromNative("日本_index.php");
  ASSERT_TRUE(WriteWhole(Name, "<?php"));
  EXPECT_EQ(ReadNative("日本_index.php"), "<?php");
  WIN32_FIND_DATA D{};
  HANDLE F = FindFirstFile(Path("*.php").c_str(), &D);
  ASSERT_NE(F, INVALID_HANDLE_VALUE);
  // The listing must use the same spelling as PathFromNative, or a caller could not open what it
  // had just found.
  EXPECT_EQ(std::string(D.cFileName), Name);
  FindClose(F);
}

TEST_F(FilesTest, ReadWriteSeekAndSize) {
  HANDLE H = CreateFile(Path("f.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  DWORD N = 0;
  ASSERT_TRUE(WriteFile(H, "0123456789", 10, &N, nullptr));
  EXPECT_EQ(N, 10u);
  EXPECT_EQ(GetFileSize(H, nullptr), 10u);
  // Four back from the end of ten bytes is position 6, so the next read gets bytes 6 to 9 and
  // stops short of the 16 asked for.
  EXPECT_EQ(SetFilePointer(H, -4, nullptr, FILE_END), 6u);
  // Zero-filled, so the four bytes read are followed by a terminator and can be compared as a C
  // string.
  char Buf[16] = {};
  ASSERT_TRUE(ReadFile(H, Buf, sizeof Buf, &N, nullptr));
  EXPECT_EQ(N, 4u);
  EXPECT_STREQ(Buf, "6789");
  ASSERT_TRUE(ReadFile(H, Buf, sizeof Buf, &N, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(N, 0u);
  EXPECT_EQ(SetFilePointer(H, 3, nullptr, FILE_BEGIN), 3u);
  // The current position becomes the end of the file: after the seek to 3 the size drops from 10
  // to 3.
  ASSERT_TRUE(SetEndOfFile(H));
  LARGE_INTEGER Size;
  ASSERT_TRUE(GetFileSizeEx(H, &Size));
  EXPECT_EQ(Size.QuadPart, 3);
  // The position is still 3, so moving by -10 would land at -7. The error code is checked as well
  // because the failure value can also be the low half of a valid large position.
  EXPECT_EQ(SetFilePointer(H, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_TRUE(FlushFileBuffers(H));
  FILETIME Write{}, Set{};
  // The third field is the day of the week. It is 0 here although 29 February 2020 was a Saturday,
  // so the conversion must work from the date alone.
  SYSTEMTIME St{2020, 2, 0, 29, 12, 34, 56, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&St, &Set));
  // Null for the creation and access times leaves them out of the change; the write time is then
  // read back through the same handle and must match to the tick.
  ASSERT_TRUE(SetFileTime(H, nullptr, nullptr, &Set));
  ASSERT_TRUE(GetFileTime(H, nullptr, nullptr, &Write));
  EXPECT_EQ(CompareFileTime(&Write, &Set), 0);
  ASSERT_TRUE(CloseHandle(H));
  // A closed handle must be recognised as such, both by a second close and by the write that
  // follows.
  EXPECT_FALSE(CloseHandle(H));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(WriteFile(H, "x", 1, &N, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, DispositionsAndTheirErrors) {
  // The last error is part of the result even on success: CREATE_ALWAYS and OPEN_ALWAYS return a
  // good handle and use ERROR_ALREADY_EXISTS to say that the file was there before.
  struct Case {
    DWORD Disposition;
    bool Exists;
    bool Succeeds;
    DWORD Error;  // after the call
  };
  const Case Cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Disposition << " exists " << C.Exists);
    // Removes what the round before left; the result is ignored since there may be no file. In the
    // first round this leaves ERROR_FILE_NOT_FOUND behind, so the ERROR_SUCCESS expected there
    // shows that a successful create resets the last error.
    DeleteFile(Path("d").c_str());
    if (C.Exists) {
      ASSERT_TRUE(WriteWhole("d", "old"));
    }
    HANDLE H = CreateFile(Path("d").c_str(), GENERIC_WRITE, 0, nullptr, C.Disposition, 0, nullptr);
    // Read before any other call, since CloseHandle or a further file call could change it.
    EXPECT_EQ(GetLastError(), C.Error);
    EXPECT_EQ(H != INVALID_HANDLE_VALUE, C.Succeeds);
    if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
    // Both dispositions report ERROR_ALREADY_EXISTS, so the contents tell them apart: OPEN_ALWAYS
    // keeps "old", CREATE_ALWAYS empties the file.
    if (C.Exists && C.Disposition == OPEN_ALWAYS) {
      EXPECT_EQ(ReadNative("d"), "old");
    }
    if (C.Exists && C.Disposition == CREATE_ALWAYS) {
      EXPECT_EQ(ReadNative("d"), "");
    }
  }
  // A missing folder on the way has a code of its own, distinct from the ERROR_FILE_NOT_FOUND
  // given for a missing file in a folder that exists.
  HANDLE H = CreateFile(Path("no/such/dir/f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(H, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  H = CreateFile(Dir.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);  // a folder
  EXPECT_EQ(H, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesTest, MoveCopyDeleteAndFolders) {
  ASSERT_TRUE(WriteWhole("a", "A"));
  ASSERT_TRUE(WriteWhole("b", "B"));
  // Without the replace flag a taken target is refused and keeps its contents; the same move with
  // MOVEFILE_REPLACE_EXISTING then goes through.
  EXPECT_FALSE(MoveFile(Path("a").c_str(), Path("b").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadNative("b"), "B");
  EXPECT_TRUE(MoveFileEx(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadNative("b"), "A");
  // A double negative: the copy must succeed. The last argument is "fail if it exists", so FALSE
  // allows overwriting.
  EXPECT_FALSE(CopyFile(Path("b").c_str(), Path(kCyrName).c_str(), FALSE) == FALSE);
  EXPECT_EQ(ReadNative(kCyrNative), "A");
  // A refused copy reports ERROR_FILE_EXISTS, while the refused move above reports
  // ERROR_ALREADY_EXISTS; callers that compare codes depend on the difference.
  EXPECT_FALSE(CopyFile(Path("b").c_str(), Path(kCyrName).c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(CopyFile(Path("missing").c_str(), Path("c").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(DeleteFile(Path("b").c_str()));
  EXPECT_FALSE(DeleteFile(Path("b").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  const std::string Sub = Path("\xcf\xe0\xef\xea\xe0");  // Папка
  ASSERT_TRUE(CreateDirectory(Sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(Sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Parents are not created on the way: x does not exist, so x/y fails.
  EXPECT_FALSE(CreateDirectory(Path("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributes(Sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // A folder is not deleted as a file, and the error says access denied rather than not found.
  EXPECT_FALSE(DeleteFile(Sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // An empty file is enough to make the folder non-empty, so removal has to wait until it is
  // deleted.
  ASSERT_TRUE(WriteWhole("\xcf\xe0\xef\xea\xe0/f", ""));
  EXPECT_FALSE(RemoveDirectory(Sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(DeleteFile((Sub + "\\f").c_str()));
  EXPECT_TRUE(RemoveDirectory(Sub.c_str()));
}

// Both ways of the no-replace rename: the file system's own, and the claim of the target
// taken where the file system has none.
class RenameNoReplaceTest : public testing::TestWithParam<bool> {
 protected:
  // The parameter true forces the claiming way even where the file system offers a rename of its
  // own.
  void SetUp() override { ForceRenameNoReplaceFallbackForTest(GetParam()); }
  // The setting is not held by the fixture, so without this the tests that run afterwards would
  // keep the forced way.
  void TearDown() override { ForceRenameNoReplaceFallbackForTest(false); }
  std::string At(const std::string& Name) const { return FFolder.Path() + "/" + Name; }
  // O_EXCL makes the call fail on a taken name instead of opening it. The racing test depends on
  // this: its creator either gets the name or changes nothing.
  static bool Put(const std::string& Path, const std::string& Data) {
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (Fd < 0) return false;
    const bool Ok = write(Fd, Data.data(), Data.size()) == static_cast<ssize_t>(Data.size());
    close(Fd);
    return Ok;
  }
  // lstat does not follow links, so a link whose target is missing still counts as present.
  static bool Exists(const std::string& Path) {
    struct stat St;
    return lstat(Path.c_str(), &St) == 0;
  }

  klv::testing::TempFolder FFolder{"rename"};
};

INSTANTIATE_TEST_SUITE_P(Ways, RenameNoReplaceTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) {
                           // GoogleTest allows just letters, digits and underscores in these
                           // names, and they must differ from one another.
                           return Info.param ? std::string("ClaimingTheTarget") : std::string("FileSystemRename");
                         });

TEST_P(RenameNoReplaceTest, MovesEachKindToAFreeNameAndLeavesATakenOneAlone) {
  enum class Kind { File, Folder, Link };
  struct Case {
    const char* Name;
    Kind Source;
    bool TargetTaken;
    bool TargetIsFolder;
  };
  const Case Cases[] = {
      {"file to a free name", Kind::File, false, false},         {"folder to a free name", Kind::Folder, false, false},
      {"link to a free name", Kind::Link, false, false},         {"file onto a file", Kind::File, true, false},
      {"file onto an empty folder", Kind::File, true, true},     {"folder onto a file", Kind::Folder, true, false},
      {"folder onto an empty folder", Kind::Folder, true, true}, {"link onto a file", Kind::Link, true, false},
  };
  int N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh pair of names for each case, from0 and to0, then from1 and to1, so what a refused
    // rename leaves behind cannot disturb the next case.
    const std::string From = At("from" + std::to_string(N)), To = At("to" + std::to_string(N));
    ++N;
    switch (C.Source) {
      case Kind::File: ASSERT_TRUE(Put(From, "moved")); break;
      case Kind::Folder:
        ASSERT_EQ(mkdir(From.c_str(), 0755), 0);
        // The file inside shows later whether the folder moved with its contents or was merely
        // made anew.
        ASSERT_TRUE(Put(From + "/inside", "moved"));
        break;
      // The link points at nothing on purpose: a rename that followed it would find no file to
      // move.
      case Kind::Link: ASSERT_EQ(symlink("nowhere", From.c_str()), 0); break;
    }
    if (C.TargetTaken) {
      // A plain POSIX rename would replace a file with a file and an empty folder with a folder,
      // so these cases need a real no-replace rule to pass.
      if (C.TargetIsFolder)
        ASSERT_EQ(mkdir(To.c_str(), 0755), 0);
      else
        ASSERT_TRUE(Put(To, "there before"));
    }
    // Cleared so that a value left by an earlier call cannot pass for the result of this one.
    errno = 0;
    const int R = RenameNoReplace(From, To);
    if (C.TargetTaken) {
      EXPECT_EQ(R, -1);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_TRUE(Exists(From));
      if (C.TargetIsFolder) {
        // For a folder source, finding this file would mean that the source had taken the place of
        // the empty folder.
        EXPECT_FALSE(Exists(To + "/inside"));
      } else {
        EXPECT_EQ(klv::testing::ReadFileBytes(To), "there before");
      }
      continue;
    }
    EXPECT_EQ(R, 0);
    EXPECT_FALSE(Exists(From));
    struct stat St;
    ASSERT_EQ(lstat(To.c_str(), &St), 0);
    switch (C.Source) {
      case Kind::File: EXPECT_EQ(klv::testing::ReadFileBytes(To), "moved"); break;
      case Kind::Folder:
        EXPECT_TRUE(S_ISDIR(St.st_mode));
        EXPECT_EQ(klv::testing::ReadFileBytes(To + "/inside"), "moved");
        break;
      case Kind::Link: EXPECT_TRUE(S_ISLNK(St.st_mode)); break;
    }
  }
  // A source that is missing is an error of its own, and leaves no claim behind.
  errno = 0;
  EXPECT_EQ(RenameNoReplace(At("missing"), At("claimed")), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(Exists(At("claimed")));
}

// A file created at the target while the rename runs is never replaced: in every round
// exactly one of the two gets the name, and the loser's file stays where it was.
TEST_P(RenameNoReplaceTest, AFileCreatedAtTheTargetMeanwhileIsNeverReplaced) {
  const std::string From = At("moving"), To = At("contested");
  // These counts steer the loop: at least 400 rounds run, then more while either count is zero, up
  // to 4000.
  int CreatorWins = 0, RenameWins = 0;
  // On a loaded machine one side can win every round for a while: each round holds one side
  // back a little, by turns and by a growing amount, and the rounds go on (within a bound)
  // until each side has won once.
  for (int Round = 0; Round < 4000 && (Round < 400 || CreatorWins == 0 || RenameWins == 0); ++Round) {
    ASSERT_TRUE(Put(From, "moved"));
    // A starting gate: both threads add one and wait until it reads 2, so neither begins before
    // the other is running.
    std::atomic<int> Ready{0};
    // A plain bool is enough, because the thread writes it and this side reads it after join,
    // which orders the two.
    bool Created = false;
    // Rounds 0 and 1 give 0, rounds 2 and 3 give 1, rounds 126 and 127 give 63, and round 128
    // starts again at 0. Even rounds delay the creator and odd ones the rename, so both sides get
    // the same delays.
    const int HoldBack = (Round / 2) % 64;
    const auto Spin = [](int Times) {
      for (int I = 0; I < Times; ++I) std::this_thread::yield();
    };
    // Keep ASSERT macros out of the stretch from here to the join: a failing one returns from the
    // test, and destroying a thread that is still joinable terminates the program.
    std::thread Creator([&] {
      Ready.fetch_add(1);
      while (Ready.load() < 2) std::this_thread::yield();
      if (Round % 2 == 0) Spin(HoldBack);
      Created = Put(To, "created");
    });
    Ready.fetch_add(1);
    while (Ready.load() < 2) std::this_thread::yield();
    if (Round % 2 == 1) Spin(HoldBack);
    const bool Renamed = RenameNoReplace(From, To) == 0;
    Creator.join();
    // Both true would mean that one file overwrote the other, both false that nobody got the name.
    ASSERT_NE(Created, Renamed) << "round " << Round;
    if (Created) {
      ++CreatorWins;
      ASSERT_EQ(klv::testing::ReadFileBytes(To), "created") << "round " << Round;
      ASSERT_EQ(klv::testing::ReadFileBytes(From), "moved") << "round " << Round;
      // Clears the source the rename left behind; Put refuses an existing name, so the next round
      // could not start otherwise.
      ASSERT_EQ(unlink(From.c_str()), 0);
    } else {
      ++RenameWins;
      ASSERT_EQ(klv::testing::ReadFileBytes(To), "moved") << "round " << Round;
      ASSERT_FALSE(Exists(From));
    }
    ASSERT_EQ(unlink(To.c_str()), 0);
  }
  // Both orders happened, so the rounds did race.
  EXPECT_GT(CreatorWins, 0);
  EXPECT_GT(RenameWins, 0);
}

// The one way a file is replaced whole: written beside its target under a temporary
// name, put in place by Commit, thrown away otherwise.
class ReplacementFileTest : public testing::Test {
 protected:
  std::string At(const std::string& Name) const { return FFolder.Path() + "/" + Name; }
  // A partial write counts as failure, since these tests compare whole contents.
  static bool Write(int Fd, const std::string& Data) {
    return write(Fd, Data.data(), Data.size()) == static_cast<ssize_t>(Data.size());
  }
  // Truncates an existing file, unlike the helper of the same name in RenameNoReplaceTest, which
  // refuses one.
  static bool Put(const std::string& Path, const std::string& Data) {
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) return false;
    const bool Ok = Write(Fd, Data);
    close(Fd);
    return Ok;
  }
  // The names in the folder, sorted.
  std::set<std::string> Names() const {
    std::set<std::string> R;
    // The iterator leaves out "." and ".." but reports dot files, so a forgotten temporary shows
    // up whatever its name.
    for (const auto& E : std::filesystem::directory_iterator(FFolder.Path())) R.insert(E.path().filename().string());
    return R;
  }

  klv::testing::TempFolder FFolder{"replace"};
};

TEST_F(ReplacementFileTest, CommitPutsTheWholeFileInPlaceWithItsMode) {
  ASSERT_TRUE(Put(At("doc"), "old"));
  {
    // The inner scope ends the object's life before the checks below, so Names() sees the folder
    // after the destructor has run.
    ReplacementFile File(At("doc"), 0640);
    ASSERT_TRUE(File.Opened());
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The prefix includes the folder, which keeps the temporary next to the target.
    EXPECT_EQ(File.TempName().rfind(At("doc.tmp"), 0), 0u) << File.TempName();
    ASSERT_TRUE(Write(File.Fd(), "new"));
    // Until the commit the target is the old file.
    EXPECT_EQ(klv::testing::ReadFileBytes(At("doc")), "old");
    ASSERT_TRUE(File.Commit());
  }
  EXPECT_EQ(klv::testing::ReadFileBytes(At("doc")), "new");
  struct stat St;
  ASSERT_EQ(stat(At("doc").c_str(), &St), 0);
  // The mask drops the file-type bits. The mode must be the 0640 given to the constructor, not the
  // one the old file was created with.
  EXPECT_EQ(St.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"doc"});
}

TEST_F(ReplacementFileTest, WhatIsNotCommittedLeavesTheTargetAndNoTemporary) {
  struct Case {
    const char* Name;
    bool TargetExists;
    bool CommitNoReplace;  // else dropped uncommitted
  };
  const Case Cases[] = {
      {"dropped over an existing file", true, false},
      {"dropped where there is none", false, false},
      {"no-replace commit onto a taken name", true, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Target = At("target");
    if (C.TargetExists) ASSERT_TRUE(Put(Target, "old"));
    {
      ReplacementFile File(Target, 0644);
      ASSERT_TRUE(File.Opened());
      ASSERT_TRUE(Write(File.Fd(), "new"));
      // Without a commit the closing brace alone has to discard the temporary; with the refused
      // commit, it must be gone by then too.
      if (C.CommitNoReplace) {
        errno = 0;
        // The argument true asks for a commit that will not replace, so the taken name makes it
        // fail with EEXIST.
        EXPECT_FALSE(File.Commit(true));
        EXPECT_EQ(errno, EEXIST);
      }
    }
    if (C.TargetExists) {
      EXPECT_EQ(klv::testing::ReadFileBytes(Target), "old");
      EXPECT_EQ(Names(), std::set<std::string>{"target"});
    } else {
      EXPECT_EQ(Names(), std::set<std::string>{});
    }
    unlink(Target.c_str());
  }
  // A folder that does not exist: no temporary, and the cause.
  errno = 0;
  // The constructor itself tries to create the temporary. It reports failure through Opened() and
  // leaves the cause in errno.
  ReplacementFile Missing(At("none/doc"), 0644);
  EXPECT_FALSE(Missing.Opened());
  EXPECT_EQ(errno, ENOENT);
}

TEST(ModeForNewFile, IsTheUsualModeLessTheUmask) {
  // The umask belongs to the whole process and is put back before the check. With 027 the usual
  // 0666 loses group write and all rights for others: 0666 & ~027 = 0640.
  const mode_t Old = umask(027);
  const uint32_t Mode = ModeForNewFile();
  umask(Old);
  EXPECT_EQ(Mode, 0640u);
}

TEST_F(FilesTest, Attributes) {
  ASSERT_TRUE(WriteWhole("plain", ""));
  ASSERT_TRUE(WriteWhole(".hidden", ""));
  EXPECT_EQ(GetFileAttributes(Path("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  // The leading dot alone makes a file hidden. The comparison is exact, so FILE_ATTRIBUTE_NORMAL
  // must not be set beside another attribute.
  EXPECT_EQ(GetFileAttributes(Path(".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(SetFileAttributes(Path("plain").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes(Path("plain").c_str()), FILE_ATTRIBUTE_READONLY);
  // Setting the normal attribute is how the read-only one is taken off again.
  ASSERT_TRUE(SetFileAttributes(Path("plain").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(Path("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributes(Path("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, FindFilesWithWildcards) {
  // The five bytes written here are the size expected from the c.htm entry further down.
  for (const char* N : {"a.txt", "b.TXT", "c.htm", "noext", "ab.txt"}) ASSERT_TRUE(WriteWhole(N, "12345"));
  ASSERT_TRUE(WriteWhole(kCyrName, ""));
  ASSERT_TRUE(CreateDirectory(Path("sub").c_str(), nullptr));
  // A name Windows-1251 cannot hold is listed in its escaped form, which opens it.
  std::ofstream(Native + "/日本.txt") << "x";
  const std::string Cjk = *PathFromNative("日本.txt");
  // Collects the names a pattern gives. When nothing is found it returns at once, leaving the last
  // error for the caller to check; otherwise the end-of-list code is read before FindClose can
  // change it.
  auto Find = [&](const std::string& Pattern) {
    std::set<std::string> Names;
    WIN32_FIND_DATA D;
    HANDLE H = FindFirstFile(Pattern.c_str(), &D);
    if (H == INVALID_HANDLE_VALUE) return Names;
    do Names.insert(D.cFileName);
    while (FindNextFile(H, &D));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(H));
    return Names;
  };
  // Matching respects case, so b.TXT is left out.
  EXPECT_EQ(Find(Dir + "\\*.txt"), (std::set<std::string>{"a.txt", "ab.txt", kCyrName, Cjk}));
  // The question mark stands for exactly one character: a.txt fits, ab.txt does not.
  EXPECT_EQ(Find(Dir + "/?.txt"), (std::set<std::string>{"a.txt"}));
  // As on Windows, *.* takes in names without a dot, such as noext and sub, and the two dot
  // entries.
  EXPECT_EQ(Find(Dir + "/*.*"),
            (std::set<std::string>{".", "..", "a.txt", "b.TXT", "c.htm", "noext", "ab.txt", kCyrName, "sub", Cjk}));
  EXPECT_EQ(Find(Dir + "/noext"), (std::set<std::string>{"noext"}));
  // No match in an existing folder gives ERROR_FILE_NOT_FOUND; a folder that does not exist gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(Find(Dir + "/*.zip").empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(Find(Dir + "/missing/*").empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  WIN32_FIND_DATA D;
  HANDLE H = FindFirstFile((Dir + "/c.htm").c_str(), &D);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  EXPECT_EQ(D.nFileSizeLow, 5u);
  EXPECT_EQ(D.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(H);
  // The wide form reports every name.
  WIN32_FIND_DATAW W;
  // Built from the native UTF-8 path, since the wide calls take UTF-16 and have no part in
  // Windows-1251.
  const auto WidePattern = *Utf8ToUtf16(Native + "/*.txt");
  H = FindFirstFileW(WidePattern.c_str(), &W);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  std::set<std::u16string> Wide;
  do Wide.insert(W.cFileName);
  while (FindNextFileW(H, &W));
  FindClose(H);
  EXPECT_EQ(Wide.count(u"日本.txt"), 1u);
  EXPECT_EQ(Wide.count(u"Ёлка.txt"), 1u);
}

TEST_F(FilesTest, PathsTempFilesAndEnvironment) {
  char Buf[MAX_PATH];
  LPSTR Part = nullptr;
  // The path is worked out from its text: x is cancelled by the "..", "." drops out and
  // backslashes turn into slashes. Neither x nor y exists on disk.
  const std::string In = Dir + "\\x\\..\\.\\y\\name.txt";
  const DWORD N = GetFullPathName(In.c_str(), MAX_PATH, Buf, &Part);
  EXPECT_EQ(std::string(Buf, N), Dir + "/y/name.txt");
  ASSERT_TRUE(Part);
  EXPECT_STREQ(Part, "name.txt");
  // Two meanings of one return value: on success the length without the terminator, with too small
  // a buffer the size needed including it, hence N + 1.
  EXPECT_EQ(GetFullPathName(In.c_str(), 4, Buf, nullptr), N + 1);  // the size needed
  ASSERT_TRUE(SetCurrentDirectory(Dir.c_str()));
  EXPECT_EQ(GetCurrentDirectory(MAX_PATH, Buf), Dir.size());
  EXPECT_EQ(std::string(Buf), Dir);
  // The four extra characters are "/rel", added to the current folder set above.
  EXPECT_EQ(GetFullPathName("rel", MAX_PATH, Buf, nullptr), Dir.size() + 4);
  EXPECT_FALSE(SetCurrentDirectory((Dir + "/missing").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The current folder belongs to the process, so it is moved out of this test's temporary folder
  // before the test ends.
  ASSERT_EQ(chdir("/"), 0);

  char Temp[MAX_PATH];
  // The 0 asks the call to choose a number itself and create the file; the result is that number,
  // and 0 means failure.
  const UINT U = GetTempFileName(Dir.c_str(), "klvXYZ", 0, Temp);
  ASSERT_NE(U, 0u);
  EXPECT_NE(GetFileAttributes(Temp), INVALID_FILE_ATTRIBUTES);  // created, so it stays unique
  EXPECT_EQ(std::string(Temp).find(Dir + "/klv"), 0u);
  const UINT U2 = GetTempFileName(Dir.c_str(), "klv", 0, Buf);
  EXPECT_NE(std::string(Buf), std::string(Temp));
  EXPECT_NE(U2, 0u);
  EXPECT_EQ(GetTempPath(MAX_PATH, Buf) > 0, true);
  // The closing separator lets callers append a file name directly.
  EXPECT_EQ(Buf[std::strlen(Buf) - 1], '/');
  EXPECT_GT(GetModuleFileName(nullptr, Buf, MAX_PATH), 0u);
  // A null module means the running program, so this check is tied to the name of the test
  // executable.
  EXPECT_NE(std::string(Buf).find("klv_platform_kernel_tests"), std::string::npos);

  ASSERT_TRUE(SetEnvironmentVariable("KLV_TEST_VAR", "\xc4\xe0"));  // Да
  // getenv shows the stored value, which must be UTF-8 although it was handed in as two
  // Windows-1251 bytes.
  EXPECT_STREQ(getenv("KLV_TEST_VAR"), "Да");
  // The size query counts the terminator, 2 + 1 = 3, while the successful read that follows
  // returns 2.
  EXPECT_EQ(GetEnvironmentVariable("KLV_TEST_VAR", nullptr, 0), 3u);
  EXPECT_EQ(GetEnvironmentVariable("KLV_TEST_VAR", Buf, sizeof Buf), 2u);
  EXPECT_STREQ(Buf, "\xc4\xe0");
  // A null value removes the variable. The read then returns 0, and the last error is what tells a
  // missing variable from an empty one.
  ASSERT_TRUE(SetEnvironmentVariable("KLV_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariable("KLV_TEST_VAR", Buf, sizeof Buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(ErrorCodes, FromErrnoAndTheirTexts) {
  // EACCES and EROFS share one Windows code, so the mapping cannot be turned back into an errno.
  const std::pair<int, LONG> Cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND},      {EACCES, ERROR_ACCESS_DENIED},
                                        {ENOSPC, ERROR_DISK_FULL},           {EEXIST, ERROR_ALREADY_EXISTS},
                                        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
                                        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {EROFS, ERROR_ACCESS_DENIED}};
  for (auto [E, W] : Cases) EXPECT_EQ(ErrorFromErrno(E), static_cast<DWORD>(W)) << E;
  char Buf[128];
  const DWORD N = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, Buf, sizeof Buf, nullptr);
  EXPECT_EQ(std::string(Buf, N), "The system cannot find the file specified.\r\n");
  // An unknown code writes no message: the length is 0 and the last error gives the reason.
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, Buf, sizeof Buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  // ErrorText gives the bare sentence, without the full stop and line break that FormatMessage
  // adds.
  EXPECT_EQ(ErrorText(ERROR_ACCESS_DENIED), "Access is denied");
}

// Every system error text comes from one table in the interface language: English until
// the program sets its own, Russian (Windows-1251) once it does; FormatMessage takes a
// language of its own too.
TEST(ErrorCodes, TextsInTheInterfaceLanguage) {
  struct Case {
    const char* Name;
    DWORD Code;
    const char* English;
    const char* Russian;  // UTF-8
  } Cases[] = {
      {"disk full", ERROR_DISK_FULL, "There is not enough space on the disk", "Недостаточно места на диске"},
      {"access denied", ERROR_ACCESS_DENIED, "Access is denied", "Отказано в доступе"},
      {"missing folder", ERROR_PATH_NOT_FOUND, "The system cannot find the path specified",
       "Системе не удается найти указанный путь"},
  };
  // The rounds below compare English texts first, so they need the default language to be in force
  // at the start.
  ASSERT_EQ(InterfaceLanguage(), 0x0409);
  char Buf[256];
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ErrorText(C.Code), C.English);
    SetInterfaceLanguage(0x0419);
    // EXPECT rather than ASSERT in this loop, so that a mismatch still reaches the reset and later
    // tests do not run in Russian.
    EXPECT_EQ(ErrorText(C.Code), Cp1251(C.Russian));
    DWORD N = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, C.Code, 0, Buf, sizeof Buf, nullptr);
    EXPECT_EQ(std::string(Buf, N), Cp1251(C.Russian) + ".\r\n");
    // A language passed in wins over the interface language, which is Russian at this point; the 0
    // in the call before follows it.
    N = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, C.Code, 0x0409, Buf, sizeof Buf, nullptr);
    EXPECT_EQ(std::string(Buf, N), std::string(C.English) + ".\r\n");
    EXPECT_EQ(UnknownErrorText(99999), Cp1251("Системная ошибка, код 99999"));
    // Zero goes back to the default, which the check after the loop confirms to be 0x0409.
    SetInterfaceLanguage(0);
    EXPECT_EQ(UnknownErrorText(99999), "System error code 99999");
  }
  EXPECT_EQ(InterfaceLanguage(), 0x0409);
}

TEST(Time, FileTimeAndSystemTimeConversions) {
  // The weekday, third in each row, has to be right, because the way back fills it in and the
  // whole structure is compared. For 1970 the ticks are 134774 days of 86400 seconds, times
  // 10,000,000.
  struct Case {
    SYSTEMTIME St;
    ULONGLONG Ticks;  // 100 ns since 1601-01-01
  };
  const Case Cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ULL},
  };
  for (const auto& C : Cases) {
    FILETIME F;
    ASSERT_TRUE(SystemTimeToFileTime(&C.St, &F));
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    EXPECT_EQ((ULONGLONG(F.dwHighDateTime) << 32) | F.dwLowDateTime, C.Ticks);
    SYSTEMTIME Back;
    ASSERT_TRUE(FileTimeToSystemTime(&F, &Back));
    // Comparing raw bytes works because the structure is eight 16-bit fields with no padding
    // between them.
    EXPECT_EQ(std::memcmp(&Back, &C.St, sizeof Back), 0) << C.St.wYear;
  }
  // 2001 is not a leap year, so 29 February must be refused and not carried over to 1 March.
  SYSTEMTIME Bad{2001, 2, 0, 29, 0, 0, 0, 0};
  FILETIME F;
  EXPECT_FALSE(SystemTimeToFileTime(&Bad, &F));
  SYSTEMTIME Now;
  GetSystemTime(&Now);
  EXPECT_GE(Now.wYear, 2024);
  FILETIME Utc, Local, Again;
  GetSystemTimeAsFileTime(&Utc);
  ASSERT_TRUE(FileTimeToLocalFileTime(&Utc, &Local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&Local, &Again));
  // There and back must cancel out, which makes the check independent of the machine's time zone.
  EXPECT_EQ(CompareFileTime(&Utc, &Again), 0);
}

}  // namespace

TEST(WideFileNames, NamesThatAreNotUtf8TravelAsEscapes) {
  klv::testing::TempFolder Folder("wide");
  // E9 on its own at the end is not valid UTF-8, so the name has no ordinary UTF-16 form. The file
  // system must accept such bytes for the test to run.
  const std::string Raw = Folder.Path() + "/caf\xE9";
  std::ofstream(Raw) << "bytes";
  const std::u16string Dir = FileNameToWide(Folder.Path());
  // The listing reports the name with its byte escaped.
  WIN32_FIND_DATAW D;
  const HANDLE F = FindFirstFileW((Dir + u"/*").c_str(), &D);
  ASSERT_NE(F, INVALID_HANDLE_VALUE);
  std::set<std::u16string> Names;
  do Names.insert(D.cFileName);
  while (FindNextFileW(F, &D));
  FindClose(F);
  // The byte is carried as a lone low surrogate, DC00 + E9 = DCE9, which cannot come from valid
  // UTF-8 text and so leads back to one byte.
  EXPECT_TRUE(Names.count(u"caf\xDCE9"));
  // The escaped name opens the very file.
  const std::u16string Escaped = Dir + u"/caf\xDCE9";
  EXPECT_NE(GetFileAttributesW(Escaped.c_str()), INVALID_FILE_ATTRIBUTES);
  const HANDLE H = CreateFileW(Escaped.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  char Buf[8] = {};
  DWORD Got = 0;
  EXPECT_TRUE(ReadFile(H, Buf, sizeof Buf, &Got, nullptr));
  EXPECT_EQ(std::string(Buf, Got), "bytes");
  CloseHandle(H);
  // A lone surrogate outside the escapes names no file.
  const std::u16string Bad = Dir + u"/x\xD801";
  EXPECT_EQ(GetFileAttributesW(Bad.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}
