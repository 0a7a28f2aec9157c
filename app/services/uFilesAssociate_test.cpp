// Associations in a scratch desktop: the files written for each extension kind, what stays
// of the user's mimeapps.list, the command for every file, the added extensions' list, and
// the faults: a damaged or unwritable mimeapps.list, update-mime-database missing, a kill in
// the middle of a write.
#include "app/services/uFilesAssociate.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/services/AssocTestUtil.h"
#include "app/services/MimeAppsList.h"
#include "classlib/Exceptions.h"
#include "classlib/Registry.h"
#include "classlib/SafeSave.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace fs = std::filesystem;
using klv::testing::ReadFileBytes;

namespace klv::app {
namespace {

// The Exec value expected for the program path the scratch desktop starts with. The quotes belong
// to the value, so a path with spaces stays one argument; %F is the desktop entry code for a list
// of files.
constexpr const char* kExec = "\"/opt/kelvora/kelvora\" %F";
using testutil::WriteFile;

// Parses the text anew on each call and looks up one key. "<missing>" keeps an absent key apart
// from one that is present with an empty value, which several tests depend on.
std::string Value(const std::string& Text, const std::string& Group, const std::string& Key) {
  std::string V;
  return TKeyFile(Text).Get(Group, Key, V) ? V : "<missing>";
}

// The scratch desktop is a protected base, so test bodies reach Places, Root, Make() and
// MimeApps() directly. GoogleTest builds a new fixture for each test, and the tests count on
// starting without associations and with an empty NewExts list.
class FileAssociationsTest : public ::testing::Test, protected testutil::TScratchDesktop {
 protected:
  FileAssociationsTest() : TScratchDesktop("assoc") {}
};

TEST_F(FileAssociationsTest, PhpOpensWithTheProgramAndOffersItToEdit) {
  auto A = Make();
  EXPECT_FALSE(A.IsExtAssociated("php"));
  A.RegisterExt("php");
  const std::string Entry = ReadFileBytes(Places.DataHome + "/applications/kelvora.desktop");
  EXPECT_EQ(Value(Entry, "Desktop Entry", "Exec"), kExec);
  EXPECT_EQ(Value(Entry, "Desktop Entry", "Type"), "Application");
  EXPECT_EQ(Value(Entry, "Desktop Entry", "MimeType"), "application/x-php;") << "the entry lists its types";
  // The whole text is compared, so this also pins the order of the groups, the one blank line
  // between them and the absence of a blank line at the end.
  EXPECT_EQ(MimeApps(),
            "[Default Applications]\napplication/x-php=kelvora.desktop;\n\n"
            "[Added Associations]\napplication/x-php=kelvora.desktop;\n");
  EXPECT_TRUE(A.IsExtAssociated("php"));
  EXPECT_TRUE(A.IsExtAssociated("php3")) << "the desktop associates types, and php3 shares php's";
  EXPECT_TRUE(TFileAssociations::LoadNewExts().empty()) << "php is one of the offered extensions";
  // The scratch tool logs its runs in tool.log. The database already has a type for php, so no
  // package is declared and the tool has no reason to run.
  EXPECT_FALSE(fs::exists(Root.Path() + "/tool.log")) << "the database was not changed";
}

// Taken back, the associations leave no group they emptied and no type in the entry;
// a group that still holds the user's lines stays.
TEST_F(FileAssociationsTest, UnregisteringLeavesNoEmptyGroupAndNoType) {
  auto A = Make();
  A.RegisterExt("php");
  A.UnregisterExt("php");
  EXPECT_EQ(MimeApps().find("[Added Associations]"), std::string::npos) << MimeApps();
  EXPECT_EQ(MimeApps().find("[Default Applications]"), std::string::npos) << MimeApps();
  const std::string Entry = ReadFileBytes(Places.DataHome + "/applications/kelvora.desktop");
  // The MimeType key itself goes with its last type; a key left empty would give "" here.
  EXPECT_EQ(Value(Entry, "Desktop Entry", "MimeType"), "<missing>");

  // Second round: Added Associations already holds a user's line, while Default Applications has
  // to be created and removed again. The final text must equal the starting one, with no blank
  // line left behind.
  WriteFile(Places.ConfigHome + "/mimeapps.list", "[Added Associations]\ntext/plain=gedit.desktop;\n");
  A.RegisterExt("php");
  A.UnregisterExt("php");
  EXPECT_EQ(MimeApps(), "[Added Associations]\ntext/plain=gedit.desktop;\n");
}

TEST_F(FileAssociationsTest, TheUsersOtherLinesStayByteForByte) {
  // Input chosen to show any rewriting: CRLF line ends, comments, a group the program does not
  // know, odd spacing, and a php entry that names kelvora.desktop second.
  const std::string Before =
      "# my associations\r\n"
      "[Default Applications]\r\n"
      "text/plain=gedit.desktop;\r\n"
      "application/x-php=other.desktop;kelvora.desktop;\r\n"
      "\r\n"
      "# removed ones\r\n"
      "[Removed Associations]\r\n"
      "image/png=gimp.desktop;\r\n"
      "[X-Mine]\r\n"
      "odd = spacing ;  \r\n";
  WriteFile(Places.ConfigHome + "/mimeapps.list", Before);
  auto A = Make();
  EXPECT_FALSE(A.IsExtAssociated("php")) << "another program comes first";
  A.RegisterExt("php");
  // Our name moves to the front instead of being added twice: "other.desktop;kelvora.desktop;"
  // becomes "kelvora.desktop;other.desktop;". The changed line keeps its CRLF, while the group
  // added at the end uses plain LF.
  EXPECT_EQ(MimeApps(),
            "# my associations\r\n"
            "[Default Applications]\r\n"
            "text/plain=gedit.desktop;\r\n"
            "application/x-php=kelvora.desktop;other.desktop;\r\n"
            "\r\n"
            "# removed ones\r\n"
            "[Removed Associations]\r\n"
            "image/png=gimp.desktop;\r\n"
            "[X-Mine]\r\n"
            "odd = spacing ;  \r\n"
            "\n"
            "[Added Associations]\n"
            "application/x-php=kelvora.desktop;\n");
  // Only our name is taken out, so the other program becomes the default. The entry does not
  // return to its first form, where kelvora.desktop stood second.
  A.UnregisterExt("php");
  EXPECT_EQ(Value(MimeApps(), "Default Applications", "application/x-php"), "other.desktop;");
  EXPECT_EQ(Value(MimeApps(), "Added Associations", "application/x-php"), "<missing>")
      << "the edit choice goes too: the desktop would make it the default";
  EXPECT_FALSE(A.IsExtAssociated("php"));
}

// Dotfile managers keep mimeapps.list elsewhere and link to it: the link stays a link.
TEST_F(FileAssociationsTest, ALinkedMimeAppsListIsWrittenThroughItsLink) {
  // The file is replaced by renaming a temporary over it. A rename onto the link's own path would
  // turn the link into a plain file and leave the target stale, so the real path has to be the one
  // replaced.
  const std::string Target = Root.Path() + "/dotfiles/mimeapps.list";
  WriteFile(Target, "[Default Applications]\ntext/plain=gedit.desktop;\n");
  fs::create_directories(Places.ConfigHome);
  fs::create_symlink(Target, Places.ConfigHome + "/mimeapps.list");
  Make().RegisterExt("php");
  EXPECT_TRUE(fs::is_symlink(Places.ConfigHome + "/mimeapps.list"));
  // Read from the target, not through ConfigHome, to prove that the change arrived there.
  EXPECT_EQ(Value(ReadFileBytes(Target), "Default Applications", "application/x-php"), "kelvora.desktop;");
  EXPECT_EQ(Value(ReadFileBytes(Target), "Default Applications", "text/plain"), "gedit.desktop;");
}

// Web types never get a default entry here, and an unknown one gets no type of its own, unlike asp
// in a later test.
TEST_F(FileAssociationsTest, WebExtensionsGetOnlyTheEditChoiceAndOnlyForAKnownType) {
  auto A = Make();
  A.RegisterExt("html");
  EXPECT_EQ(MimeApps(), "[Added Associations]\ntext/html=kelvora.desktop;\n");
  EXPECT_TRUE(A.IsExtAssociated("html"));
  EXPECT_TRUE(A.IsExtAssociated("htm"));
  A.RegisterExt("x3d");  // the database knows no type for it: nothing is written
  EXPECT_EQ(MimeApps(), "[Added Associations]\ntext/html=kelvora.desktop;\n");
  EXPECT_FALSE(A.IsExtAssociated("x3d"));
  A.UnregisterExt("html");
  EXPECT_EQ(MimeApps(), "") << "the group the program emptied goes";
  EXPECT_FALSE(A.IsExtAssociated("html"));
}

// The extension tables are compared with case, so "HTML" is not a web extension: it gets the
// default entry and a place in NewExts. The type lookup still finds text/html for it.
TEST_F(FileAssociationsTest, AnUpperCaseWebExtensionIsTakenOverWhole) {
  auto A = Make();
  A.RegisterExt("HTML");
  EXPECT_EQ(Value(MimeApps(), "Default Applications", "text/html"), "kelvora.desktop;");
  EXPECT_EQ(TFileAssociations::LoadNewExts(), std::vector<std::string>{"HTML"});
  EXPECT_TRUE(A.IsExtAssociated("HTML"));
}

TEST_F(FileAssociationsTest, AnUnknownExtensionGetsATypeOfItsOwn) {
  auto A = Make();
  A.RegisterExt("asp");
  const std::string Package = ReadFileBytes(Places.DataHome + "/mime/packages/kelvora-asp.xml");
  EXPECT_EQ(Package, MimePackageXml("application/x-kelvora-asp", "Документ ASP", "asp"));
  // The log holds one line per run, the folder passed to the tool. An identical log after the
  // second RegisterExt therefore proves that there was no second run.
  EXPECT_EQ(ReadFileBytes(Root.Path() + "/tool.log"), Places.DataHome + "/mime\n");
  EXPECT_EQ(Value(MimeApps(), "Default Applications", "application/x-kelvora-asp"), "kelvora.desktop;");
  EXPECT_EQ(TFileAssociations::LoadNewExts(), std::vector<std::string>{"asp"});
  EXPECT_TRUE(A.IsExtAssociated("asp"));
  A.RegisterExt("asp");  // the package is there: the database is not rebuilt again
  EXPECT_EQ(ReadFileBytes(Root.Path() + "/tool.log"), Places.DataHome + "/mime\n");
  A.UnregisterExt("asp");
  EXPECT_FALSE(A.IsExtAssociated("asp"));
  EXPECT_TRUE(TFileAssociations::LoadNewExts().empty());
  EXPECT_TRUE(fs::exists(Places.DataHome + "/mime/packages/kelvora-asp.xml")) << "the type stays declared";
}

TEST_F(FileAssociationsTest, OwnTypesAreNamedFromAnyExtensionOrRefused) {
  auto A = Make();
  A.RegisterExt(Cp1251("Док"));
  // The extension is turned from Windows-1251 into UTF-8, and each byte outside ASCII becomes "_"
  // and two lower-case hex digits: Д is D0 94, giving _d0_94, then о gives _d0_be and к gives
  // _d0_ba.
  const std::string Type = "application/x-kelvora-_d0_94_d0_be_d0_ba";
  EXPECT_EQ(A.MimeTypeOf(Cp1251("Док")), Type);
  EXPECT_NE(ReadFileBytes(A.OwnPackagePath(Cp1251("Док"))).find("<comment>Документ ДОК</comment>"), std::string::npos);
  EXPECT_EQ(Value(MimeApps(), "Default Applications", Type), "kelvora.desktop;");
  // These characters cannot stand in a type name; a slash would also change the package's path,
  // and "*" and ":" have a meaning of their own in globs2 lines. Registering raises, while the
  // lookup just answers that there is no type.
  for (const char* Bad : {"a/b", "a*", "a b", "a:b"}) {
    EXPECT_THROW(A.RegisterExt(Bad), Exception) << Bad;
    EXPECT_EQ(A.MimeTypeOf(Bad), "") << Bad;
  }
}

TEST_F(FileAssociationsTest, AnAssociationMadeFromAnotherFolderIsPointedHere) {
  WriteFile(Places.DataHome + "/applications/kelvora.desktop",
            "[Desktop Entry]\nType=Application\nName=Kelvora\nExec=\"/old/place/kelvora\" %F\nX-Mine=kept\n");
  WriteFile(Places.ConfigHome + "/mimeapps.list", "[Default Applications]\napplication/x-php=kelvora.desktop;\n");
  auto A = Make();
  // The query also writes: finding our entry with an old path, it points Exec at the running
  // program. The entry must therefore be read after this call, not before.
  EXPECT_TRUE(A.IsExtAssociated("php"));
  const std::string Entry = ReadFileBytes(Places.DataHome + "/applications/kelvora.desktop");
  EXPECT_EQ(Value(Entry, "Desktop Entry", "Exec"), kExec);
  EXPECT_EQ(Value(Entry, "Desktop Entry", "X-Mine"), "kept");
  // An entry of that name that starts another program is not ours.
  WriteFile(Places.DataHome + "/applications/kelvora.desktop", "[Desktop Entry]\nExec=gedit %U\n");
  // mimeapps.list still names kelvora.desktop for the type, so the answer turns on the entry's
  // Exec line alone.
  EXPECT_FALSE(A.IsExtAssociated("php"));
}

TEST_F(FileAssociationsTest, TheCommandForEveryFileIsWrittenOnlyWhenItDiffers) {
  auto A = Make();
  EXPECT_FALSE(A.IsOpenInVerbRegistered());
  A.RegisterOpenInVerb();
  const std::string EntryPath = Places.DataHome + "/applications/kelvora-open.desktop";
  const std::string Entry = ReadFileBytes(EntryPath);
  EXPECT_EQ(Value(Entry, "Desktop Entry", "Name"), "Открыть в Kelvora");
  EXPECT_EQ(Value(Entry, "Desktop Entry", "Exec"), kExec);
  EXPECT_EQ(Value(Entry, "Desktop Entry", "MimeType"), "application/octet-stream;");
  EXPECT_EQ(MimeApps(), "[Added Associations]\napplication/octet-stream=kelvora-open.desktop;\n");
  EXPECT_TRUE(A.IsOpenInVerbRegistered());

  // Inode numbers show whether a file was written. Each write renames a new file over the old one,
  // which changes the inode, so equal numbers before and after mean no write, even within one
  // clock tick.
  struct stat Entry1 {
  }, List1{}, Entry2{}, List2{};
  stat(EntryPath.c_str(), &Entry1);
  stat((Places.ConfigHome + "/mimeapps.list").c_str(), &List1);
  A.RegisterOpenInVerb();  // as at every start: nothing changed, nothing written
  stat(EntryPath.c_str(), &Entry2);
  stat((Places.ConfigHome + "/mimeapps.list").c_str(), &List2);
  EXPECT_EQ(Entry1.st_ino, Entry2.st_ino);
  EXPECT_EQ(List1.st_ino, List2.st_ino);

  // TFileAssociations keeps its own copy of the places, so a moved program needs a new object. The
  // old entry then counts as unregistered, because its Exec names the former path.
  Places.ProgramPath = "/elsewhere/kelvora";
  TFileAssociations Moved(Places);
  EXPECT_FALSE(Moved.IsOpenInVerbRegistered());
  Moved.RegisterOpenInVerb();
  EXPECT_EQ(Value(ReadFileBytes(EntryPath), "Desktop Entry", "Exec"), "\"/elsewhere/kelvora\" %F");
  EXPECT_TRUE(Moved.IsOpenInVerbRegistered());

  Moved.UnregisterOpenInVerb();
  EXPECT_FALSE(fs::exists(EntryPath));
  EXPECT_EQ(MimeApps(), "") << "the group the program emptied goes";
  EXPECT_FALSE(Moved.IsOpenInVerbRegistered());
  Moved.UnregisterOpenInVerb();  // nothing left to remove
}

TEST_F(FileAssociationsTest, NewExtsHoldsOnlyTheExtensionsOutsideTheOfferedOnes) {
  TFileAssociations::AddNewExt("php");
  TFileAssociations::AddNewExt("asp");
  TFileAssociations::AddNewExt("tpl");
  TFileAssociations::AddNewExt("asp");
  // php is skipped as an offered extension, and the second asp adds no second value.
  EXPECT_EQ(TFileAssociations::LoadNewExts(), (std::vector<std::string>{"asp", "tpl"}));
  {
    // Looks at the stored form directly: each extension is a value whose name and data are the
    // same text. The blank name written here must not show up in the LoadNewExts call below.
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Varmund\\KLV\\NewExts", false));
    EXPECT_EQ(Reg.ReadString("tpl"), "tpl");
    Reg.WriteString(" ", "blank names are skipped");
  }
  TFileAssociations::RemoveNewExt("asp");
  TFileAssociations::RemoveNewExt("none");
  EXPECT_EQ(TFileAssociations::LoadNewExts(), std::vector<std::string>{"tpl"});
}

// The start-up step takes the desktop's folders from the environment and the program from
// the running process; a damaged mimeapps.list is given back, not raised.
TEST_F(FileAssociationsTest, TheStartUpStepUsesTheEnvironmentAndNeverRaises) {
  // Had tells a variable that was unset from one set to an empty text, so the restoring loop can
  // unset the first and put back the second.
  struct TEnv {
    const char* Name;
    std::string Old;
    bool Had;
  } Saved[] = {{"XDG_DATA_HOME", "", false}, {"XDG_CONFIG_HOME", "", false}};
  for (auto& E : Saved)
    if (const char* V = getenv(E.Name)) E.Had = true, E.Old = V;
  setenv("XDG_DATA_HOME", Places.DataHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", Places.ConfigHome.c_str(), 1);
  const TAssocPlaces FromEnv = TAssocPlaces::FromEnvironment();
  EXPECT_EQ(FromEnv.DataHome, Places.DataHome);
  EXPECT_EQ(FromEnv.ConfigHome, Places.ConfigHome);
  EXPECT_EQ(FromEnv.ProgramPath, fs::read_symlink("/proc/self/exe").string());
  std::string Error;
  EXPECT_TRUE(WriteOpenInVerbAtStart(&Error)) << Error;
  // Asked through FromEnv because the entry now names the test binary; an object from Make() has
  // another program path and would answer no.
  EXPECT_TRUE(TFileAssociations(FromEnv).IsOpenInVerbRegistered());
  const std::string Damaged = "[Added Associations]\nbroken\n";
  WriteFile(Places.ConfigHome + "/mimeapps.list", Damaged);
  EXPECT_FALSE(WriteOpenInVerbAtStart(&Error));
  EXPECT_NE(Error.find("is damaged: line 2"), std::string::npos) << Error;
  EXPECT_EQ(MimeApps(), Damaged);
  // The environment belongs to the whole process, so later tests would see the scratch folders
  // without this. The checks above are EXPECT, not ASSERT, since a failed ASSERT would return
  // before the loop.
  for (const auto& E : Saved)
    if (E.Had)
      setenv(E.Name, E.Old.c_str(), 1);
    else
      unsetenv(E.Name);
}

// ---------------------------------------------------------------------------------------
// Faults.

TEST_F(FileAssociationsTest, ADamagedMimeAppsListIsReportedAndLeftAsItIs) {
  const std::string Damaged = "[Default Applications]\ntext/plain=gedit.desktop;\nthis is not a key\n";
  WriteFile(Places.ConfigHome + "/mimeapps.list", Damaged);
  auto A = Make();
  try {
    A.RegisterExt("php");
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("mimeapps.list\" is damaged: line 3"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(MimeApps(), Damaged);
  EXPECT_FALSE(A.IsExtAssociated("php"));
  EXPECT_EQ(TFileAssociations::LoadNewExts(), std::vector<std::string>{}) << "php is never listed";
  // What needs no change is no error: the damaged file is only read.
  WriteFile(Places.ConfigHome + "/mimeapps.list", Damaged + "[Added Associations]\nx/y=kelvora.desktop;\n");
  // The added line belongs to another type, x/y, so taking php's edit choice away changes no text
  // and no write is tried.
  EXPECT_NO_THROW(A.RemoveEditVerb("php"));
}

TEST_F(FileAssociationsTest, AnUnwritableOrUnreadableMimeAppsListIsReportedAndKept) {
  const std::string Path = Places.ConfigHome + "/mimeapps.list";
  const std::string Before = "[Default Applications]\ntext/plain=gedit.desktop;\n";
  WriteFile(Path, Before);
  auto A = Make();
  // Renaming over a file needs write permission on its folder only, so the mode of the file itself
  // has to be checked separately for this to fail.
  chmod(Path.c_str(), 0444);  // a file nobody may write is refused even to root
  EXPECT_THROW(A.RegisterExt("php"), Exception);
  EXPECT_EQ(MimeApps(), Before);
  if (geteuid() == 0) GTEST_SKIP() << "the folder's and the reading's permissions do not bind root";
  chmod(Path.c_str(), 0);
  // Treating an unreadable file as an empty one would replace the user's associations with ours
  // alone.
  EXPECT_THROW(A.RegisterExt("php"), Exception) << "a file that cannot be read is never written anew";
  chmod(Path.c_str(), 0644);
  EXPECT_EQ(MimeApps(), Before);
  // The temporary file is created beside the list, so a folder without write permission stops the
  // write before the old file is touched.
  chmod(Places.ConfigHome.c_str(), 0555);
  EXPECT_THROW(A.RegisterExt("php"), Exception) << "a folder that takes no files";
  chmod(Places.ConfigHome.c_str(), 0755);
  EXPECT_EQ(MimeApps(), Before);
}

TEST_F(FileAssociationsTest, AMissingUpdateMimeDatabaseIsReportedAfterTheAssociationIsMade) {
  auto A = Make();
  A.MimeDatabaseTool = Root.Path() + "/no-such-tool";
  try {
    A.RegisterExt("asp");
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("update-mime-database"), std::string::npos) << E.Message();
  }
  // The tool's failure is raised last: by then the package, the default entry and the NewExts
  // value are in place, and they stay.
  EXPECT_EQ(Value(MimeApps(), "Default Applications", "application/x-kelvora-asp"), "kelvora.desktop;");
  EXPECT_EQ(TFileAssociations::LoadNewExts(), std::vector<std::string>{"asp"}) << "listed the next time";
  EXPECT_TRUE(A.IsExtAssociated("asp")) << "our own package names the type until the database has it";
  // A tool that fails is reported with what it said.
  WriteFile(Tool, "#!/bin/sh\necho 'broken database' >&2\nexit 3\n");
  A.MimeDatabaseTool = Tool;
  try {
    // A new extension is needed here, because asp already has its package and would not start the
    // tool again.
    A.RegisterExt("tpl");
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("broken database"), std::string::npos) << E.Message();
  }
}

// A child is killed (SIGKILL) at each disk step of an association's write in turn; what is
// left is the old mimeapps.list or the new one, whole.
TEST_F(FileAssociationsTest, AKillDuringAWriteLeavesTheOldFileOrTheNewOneWhole) {
  const std::string Path = Places.ConfigHome + "/mimeapps.list";
  std::string Old = "[Default Applications]\n";
  // Makes the list about 92 KB long, so that a partly written file would differ clearly from a
  // whole one.
  for (int I = 0; I < 3000; ++I) Old += "x-test/type" + std::to_string(I) + "=other.desktop;\n";
  WriteFile(Path, Old);
  std::string New;
  {
    // The expected text is produced in a separate config folder, leaving the list under test
    // alone. DataHome is shared, so the program's entry already exists when the children run.
    TAssocPlaces Copy = Places;
    Copy.ConfigHome = Root.Path() + "/expected";
    WriteFile(Copy.ConfigHome + "/mimeapps.list", Old);
    TFileAssociations(Copy).RegisterExt("php");
    New = ReadFileBytes(Copy.ConfigHome + "/mimeapps.list");
    ASSERT_NE(New, Old);
  }
  bool Finished = false;
  // Each round kills the child one disk step later. Once KillAt exceeds the number of steps, the
  // child ends by itself and the loop stops; 40 is only a bound, and reaching it fails the last
  // check.
  for (int KillAt = 0; !Finished && KillAt < 40; ++KillAt) {
    // The old text is put back each round. If an earlier child got as far as the rename, the next
    // would find nothing to change and end normally, stopping the loop too soon.
    WriteFile(Path, Old);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      int Step = 0;
      // Set after the fork, so the hook exists in the child only. With KillAt 2, steps 0 and 1
      // pass and the third kills; SIGKILL cannot be caught, so no clean-up code runs, as in a real
      // crash.
      klv::classlib::SetSafeSaveFaultHook([&](klv::classlib::TSaveStep, size_t&) {
        if (Step++ == KillAt) raise(SIGKILL);
        return 0;
      });
      TFileAssociations(Places).AssociateExt("php");
      // _exit skips the exit handlers and the flushing of buffers inherited from the parent, and
      // keeps the child from running on into the rest of the test.
      _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    // True only for a child that reached _exit; one ended by the signal gives false.
    Finished = WIFEXITED(Status);
    const std::string After = ReadFileBytes(Path);
    EXPECT_TRUE(After == Old || After == New) << "a torn file (" << After.size() << " bytes), killed at " << KillAt;
    if (Finished) EXPECT_EQ(After, New);
  }
  EXPECT_TRUE(Finished) << "the write never ran to its end";
}

}  // namespace
}  // namespace klv::app
