// The parsers of the desktop's texts, file-name texts and the namespace's name order.
#include <gtest/gtest.h>

#include "platform/win32_shell.h"

using namespace klv::platform::shell;

// Checks the desktop text parsers and the file-name functions on literal inputs, without reading
// any file or needing a display. Most tests mix good entries with malformed ones in a single text
// or table, so they show both what is kept and that a bad entry does not spoil its neighbours. The
// expected lists also fix the order of the results, which callers can see.
TEST(ShellXdgTexts, MountInfoKeepsRealMountsWithTheirKinds) {
  const auto M = ParseMountInfo(
      "36 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "37 36 0:3 / /proc rw - proc proc rw\n"
      "38 36 0:40 / /mnt/My\\040Disk rw - ext4 /dev/sdb1 rw\n"
      "39 36 0:41 / /net/share rw - nfs4 srv:/share rw\n"
      "40 36 11:0 / /media/u/CD rw - iso9660 /dev/sr0 ro\n"
      "41 36 8:17 / /media/u/STICK rw - vfat /dev/sdc1 rw\n"
      "42 36 0:42 / /home/u/remote rw - fuse.sshfs u@h: rw\n"
      "garbage line without fields\n"
      "43 36 0:43 / relative rw - ext4 /dev/x rw\n"
      "44 36 8:3 / /mnt/My\\040Disk rw - xfs /dev/sdd1 rw\n");
  struct Want {
    const char* Point;
    const char* Type;
    UINT Drive;
  };
  // Listed in the order of the result, not of the input: the root first, then by path. The proc
  // mount, the garbage line and the relative mount point must be missing.
  const Want Expected[] = {{"/", "ext4", DRIVE_FIXED},
                           {"/home/u/remote", "fuse.sshfs", DRIVE_REMOTE},
                           {"/media/u/CD", "iso9660", DRIVE_CDROM},
                           {"/media/u/STICK", "vfat", DRIVE_REMOVABLE},
                           {"/mnt/My Disk", "xfs", DRIVE_FIXED},  // the later mount hides the earlier
                           {"/net/share", "nfs4", DRIVE_REMOTE}};
  ASSERT_EQ(M.size(), std::size(Expected));
  for (size_t I = 0; I < M.size(); ++I) {
    EXPECT_EQ(M[I].MountPoint, Expected[I].Point);
    EXPECT_EQ(M[I].FsType, Expected[I].Type);
    EXPECT_EQ(M[I].DriveType, Expected[I].Drive) << M[I].MountPoint;
  }
}

TEST(ShellXdgTexts, UserDirsExpandHomeAndRefuseRelativePaths) {
  const auto D = ParseUserDirs(
      "# comment\n"
      "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
      "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n"
      "XDG_MUSIC_DIR=\"music\"\n"
      "XDG_VIDEOS_DIR=\"$HOMEvideos\"\n"
      "XDG_PICTURES_DIR=\"$HOME/a\\\"b\"\n"
      "XDG_TEMPLATES_DIR=unquoted\n",
      "/home/u");
  // Three of six entries survive: a relative path, $HOME running on into a name, and a value
  // without quotes are refused.
  ASSERT_EQ(D.size(), 3u);
  EXPECT_EQ(D[0], (std::pair<std::string, std::string>("DESKTOP", "/home/u/Рабочий стол")));
  EXPECT_EQ(D[1], (std::pair<std::string, std::string>("DOCUMENTS", "/data/docs")));
  // The escaped quote loses its backslash and does not end the value.
  EXPECT_EQ(D[2], (std::pair<std::string, std::string>("PICTURES", "/home/u/a\"b")));
}

TEST(ShellXdgTexts, HiddenListIsOneNamePerLine) {
  // The carriage return after b goes, the blank line and the one with a slash are skipped, and the
  // two a entries become one.
  EXPECT_EQ(ParseHiddenList("b\r\na\n\nsub/dir\na\n"), (std::vector<std::string>{"a", "b"}));
}

TEST(ShellXdgTexts, TrashInfoDecodesThePathAndRefusesMalformedOnes) {
  struct Case {
    const char* Text;
    bool Ok;
    const char* Path;
  };
  const Case Cases[] = {
      {"[Trash Info]\nPath=/home/u/My%20File.txt\nDeletionDate=2026-12-01T10:00:00\n", true, "/home/u/My File.txt"},
      {"[Trash Info]\nPath=%D0%96.txt\n", true, "Ж.txt"},
      {"Path=/x\n", false, ""},                          // no group
      {"[Trash Info]\nDeletionDate=2026\n", false, ""},  // no path
      {"[Trash Info]\nPath=/a%2\n", false, ""},          // cut escape
      {"[Trash Info]\nPath=/a%zz\n", false, ""},
      {"[Trash Info]\nPath=/a%00b\n", false, ""},  // NUL in a name
      {"[Trash Info]\nPath=/a\nPath=/b\n", false, ""},
  };
  for (const Case& C : Cases) {
    std::string Path;
    // The null pointer also checks that a caller may leave out the date.
    EXPECT_EQ(ParseTrashInfo(C.Text, &Path, nullptr), C.Ok) << C.Text;
    if (C.Ok) EXPECT_EQ(Path, C.Path);
  }
}

// The section called missing is listed but has no Size, so two of the three names remain.
TEST(ShellXdgTexts, IconThemeIndexListsItsSizedDirectories) {
  const auto T = ParseIconThemeIndex(
      "[Icon Theme]\nName=Test\nInherits=hicolor, Adwaita\nDirectories=16x16/places,scalable/mimetypes,missing\n"
      "[16x16/places]\nSize=16\nType=Fixed\n"
      "[scalable/mimetypes]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n"
      "[missing]\nType=Fixed\n");
  EXPECT_EQ(T.Inherits, (std::vector<std::string>{"hicolor", "Adwaita"}));
  ASSERT_EQ(T.Dirs.size(), 2u);
  EXPECT_EQ(T.Dirs[0].Path, "16x16/places");
  EXPECT_EQ(T.Dirs[0].Size, 16);
  EXPECT_EQ(T.Dirs[0].Type, "Fixed");
  EXPECT_EQ(T.Dirs[1].MinSize, 8);
  EXPECT_EQ(T.Dirs[1].MaxSize, 512);
}

TEST(ShellNames, BytesThatAreNotUtf8SurviveTheRoundTrip) {
  struct Case {
    std::string Bytes;
    std::u16string Wide;
  };
  const Case Cases[] = {
      {"plain.txt", u"plain.txt"},
      {"\xD0\x96.txt", u"\u0416.txt"},
      {"caf\xE9", u"caf\xDCE9"},                // Latin-1 byte
      {"\xF0\x9F\x98\x80", u"\U0001F600"},      // outside the BMP
      {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},  // an encoded surrogate is no UTF-8
      {"a\\b", u"a\\b"},                        // a backslash is a name character
  };
  // Both directions are checked, since a file whose name came back changed could no longer be
  // opened.
  for (const Case& C : Cases) {
    EXPECT_EQ(NameToWide(C.Bytes), C.Wide);
    EXPECT_EQ(WideToName(C.Wide), C.Bytes);
  }
}

// Digit runs compare by value, so file2 precedes file10. When all else is equal the bytes decide:
// x01 precedes x1, and Readme precedes readme, because '0' is below '1' and 'R' below 'r'.
TEST(ShellNames, NaturalCaseFoldedOrderWithTiesByBytes) {
  struct Case {
    const char* A;
    const char* B;
    int Want;
  };
  const Case Cases[] = {
      {"file2", "file10", -1}, {"file10", "file2", 1}, {"a", "B", -1},          {"Readme", "readme", -1},
      {"readme", "readme", 0}, {"x01", "x1", -1},      {"Ёлка", "ёлка", -1},    {"абв", "Где", -1},
      {"a", "a0", -1},         {"9", "a", -1},         {"file2b", "file2a", 1},
  };
  // Compares with the exact value, so CompareNames has to return -1, 0 or 1 and not just a sign.
  for (const Case& C : Cases) EXPECT_EQ(CompareNames(C.A, C.B), C.Want) << C.A << " vs " << C.B;
}
