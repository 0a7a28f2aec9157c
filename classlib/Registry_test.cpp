/*
 * Tests the three registry classes against a private registry that the fixture creates afresh for
 * each test. Several tests write inside an inner block, so that the writing object is gone before
 * the registry is restarted or reset, and then read back through a new object. That way the checks
 * see what was stored and not what an open object still remembers. Tables of cases drive the
 * error, type and default checks. The last test makes the disk write fail and follows the pending
 * changes until they reach the file.
 */
#include "classlib/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"

namespace {

using V = std::vector<std::string>;

V ListOf(const TStrings& L) {
  V r;
  for (int32_t i = 0; i < L.GetCount(); ++i) r.push_back(L.Get(i));
  return r;
}

// Every test works on a registry of its own in a temporary folder.
class RegistryTest : public ::testing::Test {
 protected:
  // What a restarted program would see.
  void Restart() { ASSERT_TRUE(FRegistry.Restart()); }
  // Must stay above FDir: members are initialised in the order of their declaration, and FDir
  // takes its value from this object.
  klv::testing::PrivateRegistry FRegistry{"registry"};
  std::string FDir = FRegistry.Path();
};

TEST_F(RegistryTest, TypedValuesRoundTripThroughARestart) {
  // The length is passed because the second byte is NUL; without it the string would end after the
  // first byte.
  const std::string bin("\x01\x00\xFF\x7F", 4);
  const std::string name = Cp1251("Имя"), text = Cp1251("Значение ёЁ");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Varmund\\KLV", true));
    reg.WriteString(name, text);
    reg.WriteExpandString("Path", "%HOME%/x");
    reg.WriteInteger("Neg", -5);
    // The value has its top bit set, so as an int32_t it is -2147483640. The read below casts it
    // back to show that all 32 bits survive.
    reg.WriteInteger("Colour", static_cast<int32_t>(0x80000008u));
    reg.WriteBool("Flag", true);
    reg.WriteBinaryData("Bin", bin.data(), 4);
    reg.WriteString("Empty", "");
  }
  Restart();
  TRegistry reg;
  // No key is open yet, so this path without a leading backslash starts at the root and reaches
  // the same key as the absolute path above.
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Varmund\\KLV"));
  // Each letter has the opposite case of the name written, so the match depends on folding
  // Cyrillic letters and not just ASCII ones.
  EXPECT_EQ(reg.ReadString(Cp1251("иМЯ")), text) << "value names ignore case";
  EXPECT_EQ(reg.ReadString("Path"), "%HOME%/x");
  EXPECT_EQ(reg.ReadInteger("Neg"), -5);
  EXPECT_EQ(static_cast<uint32_t>(reg.ReadInteger("Colour")), 0x80000008u);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_EQ(reg.ReadString("Empty"), "");
  char buf[8] = {};
  EXPECT_EQ(reg.ReadBinaryData("Bin", buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), bin);

  // Sizes are in bytes and a string counts its closing NUL: "%HOME%/x" has 8 characters and gives
  // 9, and the empty string gives 1. A missing value is told apart by -1.
  struct TypeCase {
    const char* Name;
    TRegDataType Type;
    int32_t Size;
  } types[] = {{"Path", rdExpandString, 9},
               {"Neg", rdInteger, 4},
               {"Bin", rdBinary, 4},
               {"Empty", rdString, 1},
               {"Missing", rdUnknown, -1}};
  for (const auto& t : types) {
    EXPECT_EQ(reg.GetDataType(t.Name), t.Type) << t.Name;
    EXPECT_EQ(reg.GetDataSize(t.Name), t.Size) << t.Name;
    EXPECT_EQ(reg.ValueExists(t.Name), t.Size >= 0) << t.Name;
  }
}

TEST_F(RegistryTest, ReadErrorsUseTheWrappersMessages) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Errors", true));
  reg.WriteString("Short", "1");
  reg.WriteString("Long", "123456789");
  reg.WriteInteger("Int", 7);
  reg.WriteBinaryData("Bin", "abcdef", 6);
  char buf[4];
  // The two integer-from-string cases differ by size. "1" takes 2 bytes with its NUL and fits the
  // 4 of an integer, so the type is what gets reported; "123456789" takes 10, and the expected
  // message is that of a failed read. Binary data larger than the buffer is reported as a wrong
  // type, not cut short.
  struct Case {
    const char* What;
    std::function<void()> Op;
    std::string Message;
  } cases[] = {
      {"integer missing", [&] { reg.ReadInteger("Nope"); }, "Failed to get data for 'Nope'"},
      {"integer from short string", [&] { reg.ReadInteger("Short"); }, "Invalid data type for 'Short'"},
      {"integer from long string", [&] { reg.ReadInteger("Long"); }, "Failed to get data for 'Long'"},
      {"bool from string", [&] { reg.ReadBool("Short"); }, "Invalid data type for 'Short'"},
      {"string from integer", [&] { reg.ReadString("Int"); }, "Invalid data type for 'Int'"},
      {"binary from string", [&] { reg.ReadBinaryData("Long", buf, 4); }, "Invalid data type for 'Long'"},
      {"binary too big", [&] { reg.ReadBinaryData("Bin", buf, 4); }, "Invalid data type for 'Bin'"},
  };
  for (const auto& c : cases) {
    try {
      c.Op();
      ADD_FAILURE() << c.What << ": no exception";
    } catch (const ERegistryException& E) {
      EXPECT_EQ(E.Message(), c.Message) << c.What;
    }
  }
  EXPECT_EQ(reg.ReadString("Nope"), "") << "a missing string reads as empty";
  EXPECT_EQ(reg.ReadBinaryData("Nope", buf, 4), 0);

  TRegistry closed;  // no key open: nothing to write into
  try {
    closed.WriteString("X", "y");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& E) {
    EXPECT_EQ(E.Message(), "Failed to set data for 'X'");
  }
}

TEST_F(RegistryTest, RelativeAndAbsolutePathsAndTheCurrentPath) {
  TRegistry reg;
  EXPECT_EQ(reg.GetRootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
  EXPECT_EQ(reg.GetCurrentKey(), nullptr);
  ASSERT_TRUE(reg.OpenKey("Software\\Varmund\\KLV", true));
  EXPECT_EQ(reg.GetCurrentPath(), "Software\\Varmund\\KLV");
  ASSERT_TRUE(reg.OpenKey("Highlighters\\HTML", true));
  EXPECT_EQ(reg.GetCurrentPath(), "Software\\Varmund\\KLV\\Highlighters\\HTML");
  EXPECT_FALSE(reg.OpenKey("Nope", false));
  EXPECT_EQ(reg.GetCurrentPath(), "Software\\Varmund\\KLV\\Highlighters\\HTML") << "a failed open keeps the key";

  // The attribute store's walk: remember the path, go down, come back absolutely.
  std::string saved = reg.GetCurrentPath();
  ASSERT_TRUE(reg.OpenKey("Comment", true));
  reg.WriteInteger("Foreground", 0x008000);
  // CurrentPath has no leading backslash, so one is put in front. Without it the saved path would
  // be looked up below Comment, where it does not exist, and with CanCreate false the open would
  // fail.
  ASSERT_TRUE(reg.OpenKey("\\" + saved, false));
  EXPECT_EQ(reg.GetCurrentPath(), saved);
  EXPECT_TRUE(reg.KeyExists("Comment"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Varmund"));
  EXPECT_FALSE(reg.KeyExists("\\Comment"));

  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  EXPECT_EQ(reg.GetCurrentPath(), "Software");
  reg.CloseKey();
  EXPECT_EQ(reg.GetCurrentPath(), "");
  EXPECT_TRUE(reg.KeyExists("Software\\Varmund\\KLV\\Highlighters\\HTML\\Comment")) << "relative to the root again";
}

TEST_F(RegistryTest, EnumerationDeletionAndRootKeys) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("App", true));
  // The names are not in alphabetical order, so the check below can tell creation order from a
  // sorted list.
  for (const char* k : {"Zeta", "Alpha", "Mid"}) reg.CreateKey(k);
  // Alpha exists already and Deep is made on the way. Neither Deep nor Deeper is a direct child of
  // App, so NumSubKeys below stays 3.
  reg.CreateKey("Alpha\\Deep\\Deeper");
  for (const char* v : {"b", "a", "c"}) reg.WriteString(v, v);
  TStringList names;
  names.Add("stale");
  reg.GetKeyNames(&names);
  EXPECT_EQ(ListOf(names), (V{"Zeta", "Alpha", "Mid"})) << "in creation order";
  reg.GetValueNames(&names);
  EXPECT_EQ(ListOf(names), (V{"b", "a", "c"}));
  EXPECT_TRUE(reg.HasSubKeys());
  TRegKeyInfo info;
  ASSERT_TRUE(reg.GetKeyInfo(info));
  EXPECT_EQ(info.NumSubKeys, 3);
  EXPECT_EQ(info.NumValues, 3);

  EXPECT_TRUE(reg.DeleteValue("a"));
  EXPECT_FALSE(reg.DeleteValue("a"));
  reg.RenameValue("b", "bb");
  EXPECT_EQ(reg.ReadString("bb"), "b");
  EXPECT_FALSE(reg.ValueExists("b"));

  EXPECT_TRUE(reg.DeleteKey("Alpha")) << "with everything below it";
  EXPECT_FALSE(reg.KeyExists("Alpha"));
  EXPECT_FALSE(reg.DeleteKey("Alpha"));
  reg.GetKeyNames(&names);
  EXPECT_EQ(ListOf(names), (V{"Zeta", "Mid"}));

  TRegistry classes;
  classes.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(classes.KeyExists("App")) << "each root has its own keys";
  ASSERT_TRUE(classes.OpenKey(".html", true));
  classes.WriteString("", "KelvoraFile");
  EXPECT_EQ(classes.ReadString(""), "KelvoraFile") << "the default value has the empty name";
  classes.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_EQ(classes.GetCurrentKey(), nullptr) << "changing the root closes the key";
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWrites) {
  {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey("RO", true));
    w.WriteInteger("v", 1);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("RO"));
  EXPECT_EQ(reg.GetAccess(), static_cast<uint32_t>(KEY_READ));
  EXPECT_EQ(reg.ReadInteger("v"), 1);
  EXPECT_THROW(reg.WriteInteger("v", 2), ERegistryException);
  EXPECT_EQ(reg.ReadInteger("v"), 1);
  EXPECT_FALSE(reg.OpenKeyReadOnly("NoSuchKey"));
}

TEST_F(RegistryTest, LazyWriteOffPutsChangesOnDiskWhenTheKeyCloses) {
  {
    TRegistry reg;
    // Has to be set before CloseKey, which is where the setting takes effect by forcing the
    // changes to disk.
    reg.SetLazyWrite(false);
    ASSERT_TRUE(reg.OpenKey("Durable", true));
    reg.WriteString("v", "kept");
    reg.CloseKey();
  }
  klv::platform::RegistryReset();  // forget without writing: only what is on disk remains
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Durable"));
  EXPECT_EQ(reg.ReadString("v"), "kept");
}

TEST_F(RegistryTest, RegIniFileSectionsAndIdents) {
  {
    TRegIniFile ini("Software\\Varmund\\KLV");
    EXPECT_EQ(ini.GetCurrentPath(), "Software\\Varmund\\KLV");
    ini.WriteString("Application", "PHPPath", Cp1251("C:\\php\\php.exe"));
    ini.WriteInteger("Application", "AutoSaveInt", 10000);
    ini.WriteBool("Application", "SaveBKP", true);
    ini.WriteString("MainForm", "Caption", "x");
    ini.WriteString("", "AppVersion", "1.0");  // the file's own key
    // An empty section stands for the opened key itself, so the plain form finds the value without
    // naming a section.
    EXPECT_EQ(ini.GetDataType("AppVersion"), rdString);
    EXPECT_EQ(ini.GetCurrentPath(), "Software\\Varmund\\KLV") << "sections leave the current key alone";
  }
  Restart();
  TRegIniFile ini("Software\\Varmund\\KLV");
  EXPECT_EQ(ini.ReadString("application", "phppath", "none"), Cp1251("C:\\php\\php.exe"));
  EXPECT_EQ(ini.ReadInteger("Application", "AutoSaveInt", 0), 10000);
  EXPECT_TRUE(ini.ReadBool("Application", "SaveBKP", false));
  struct DefaultCase {
    const char *Section, *Ident;
  } defaults[] = {{"Application", "Missing"}, {"NoSection", "PHPPath"}};
  for (const auto& d : defaults) {
    EXPECT_EQ(ini.ReadString(d.Section, d.Ident, "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger(d.Section, d.Ident, -1), -1);
    EXPECT_FALSE(ini.ReadBool(d.Section, d.Ident, false));
  }
  EXPECT_EQ(ini.ReadInteger("MainForm", "Caption", 42), 42) << "text that is no number gives the default";

  // Integers written by the plain registry form read back too.
  ASSERT_TRUE(ini.OpenKey("Application", false));
  // Stores a real integer, where the section form would store decimal text. It writes to the
  // current key, which is why Application was opened first.
  ini.TRegistry::WriteInteger("Width", 640);
  // Sections are resolved below the current key, so it must be moved back; otherwise the next read
  // would look for Application inside Application.
  ASSERT_TRUE(ini.OpenKey("\\Software\\Varmund\\KLV", false));
  EXPECT_EQ(ini.ReadInteger("Application", "Width", 0), 640);

  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(ListOf(list), (V{"Application", "MainForm"}));
  ini.ReadSection("Application", &list);
  EXPECT_EQ(ListOf(list), (V{"PHPPath", "AutoSaveInt", "SaveBKP", "Width"}));
  // ReadSectionValues adds to the list, while ReadSection clears it first, so the names from the
  // call before are removed here.
  list.Clear();
  ini.ReadSectionValues("Application", &list);
  EXPECT_EQ(ListOf(list), (V{"PHPPath=" + Cp1251("C:\\php\\php.exe"), "AutoSaveInt=10000", "SaveBKP=1", "Width=640"}));

  ini.DeleteKey("Application", "SaveBKP");
  EXPECT_TRUE(ini.ReadBool("Application", "SaveBKP", true)) << "deleted: the default again";
  ini.EraseSection("MainForm");
  ini.ReadSections(&list);
  EXPECT_EQ(ListOf(list), V{"Application"});
}

TEST_F(RegistryTest, RegistryIniFileValueTypesFollowTheLayoutStores) {
  {
    TRegistryIniFile ini("\\Software\\Varmund\\KLV\\Layout");
    // There is no value Width yet, so this one is stored as an integer. Compare Legacy below,
    // whose existing string makes the 7 be stored as text.
    ini.WriteInteger("0", "Width", 320);
    ini.WriteString("0", "Legacy", "5");
    ini.WriteInteger("0", "Legacy", 7);  // over a string: stays a string
    ini.WriteBool("0", "Visible", true);
    ini.WriteString("0", "ClassName", "TkdDockPanel");
    ini.WriteString("0", "Junk", "x7");
  }
  Restart();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Varmund\\KLV\\Layout\\0"));
  struct TypeCase {
    const char* Name;
    TRegDataType Type;
  } types[] = {{"Width", rdInteger}, {"Legacy", rdString}, {"Visible", rdString}, {"ClassName", rdString}};
  for (const auto& t : types) EXPECT_EQ(reg.GetDataType(t.Name), t.Type) << t.Name;
  EXPECT_EQ(reg.ReadString("Legacy"), "7");
  EXPECT_EQ(reg.ReadString("Visible"), "1");

  TRegistryIniFile ini("\\Software\\Varmund\\KLV\\Layout");
  // "x7" in Junk is not a decimal number, so it gives the default just as a missing ident or the
  // missing section 9 does; the strings "7" and "1" are converted.
  struct ReadCase {
    const char *Section, *Ident;
    int32_t Expected;
  } reads[] = {{"0", "Width", 320}, {"0", "Legacy", 7},   {"0", "Visible", 1},
               {"0", "Junk", -1},   {"0", "Missing", -1}, {"9", "Width", -1}};
  for (const auto& r : reads) EXPECT_EQ(ini.ReadInteger(r.Section, r.Ident, -1), r.Expected) << r.Ident;
  EXPECT_TRUE(ini.ReadBool("0", "Visible", false));
  EXPECT_TRUE(ini.ReadBool("0", "Width", false));
  EXPECT_EQ(ini.ReadString("0", "ClassName", ""), "TkdDockPanel");
  EXPECT_TRUE(ini.SectionExists("0"));
  EXPECT_FALSE(ini.SectionExists("1"));
  EXPECT_TRUE(ini.ValueExists("0", "Junk"));
  ini.DeleteKey("0", "Junk");
  EXPECT_FALSE(ini.ValueExists("0", "Junk"));
  ini.EraseSection("0");
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(RegistryTest, AFailedWriteRaisesNamingTheFileAndTheCause) {
  // The settings folder cannot be made: a file stands where its parent should be.
  const std::string Blocker = FDir + "/blocker";
  { std::ofstream(Blocker) << "x"; }
  // A folder cannot be made below a plain file, so each attempt to write the registry file fails
  // from here until the blocker is removed.
  klv::platform::RegistrySetDirectory(Blocker + "/kelvora");
  const std::string File = Blocker + "/kelvora/HKEY_CURRENT_USER.reg";
  // With false the close itself flushes; with true the write happens because the last key open for
  // writing is closed. Both must raise the same message. The second pass starts with the changes
  // of the first still pending.
  for (bool Lazy : {false, true}) {
    SCOPED_TRACE(Lazy ? "written as the last writer closes" : "flushed as the key closes");
    TRegistry reg;
    reg.SetLazyWrite(Lazy);
    ASSERT_TRUE(reg.OpenKey("Software\\Kelvora", true));
    reg.WriteString("v", "pending");
    try {
      reg.CloseKey();
      FAIL() << "the failed write was reported as success";
    } catch (const ERegistryException& E) {
      const auto Failure = klv::platform::RegistryLastWriteError();
      EXPECT_EQ(Failure.File, File);
      ASSERT_NE(Failure.Code, 0u);
      EXPECT_EQ(E.Message(), "Cannot write file \"" + File + "\". " + SysErrorMessage(Failure.Code));
    }
    EXPECT_FALSE(reg.GetCurrentKey());  // closed all the same
  }
  // The changes were kept: once the folder can be made they reach the file.
  std::remove(Blocker.c_str());
  EXPECT_TRUE(klv::platform::RegistryFlushAll());
  // Drops what is held in memory, so that the read below can only be answered from the file just
  // written.
  klv::platform::RegistryReset();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Kelvora"));
  EXPECT_EQ(reg.ReadString("v"), "pending");
}

}  // namespace
