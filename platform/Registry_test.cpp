// The registry calls, their persistence, and sharing the file between processes.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/RegistryStore.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"

using namespace klv::platform;

namespace {

// Reads in binary, so bytes and line ends arrive unchanged. A file that cannot be opened gives "",
// the same as an empty one; Exists tells the two apart.
std::string ReadFileText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Replaces the whole file. The stream is flushed and closed on return, so the next registry call
// sees the complete text.
void WriteFileText(const std::string& Path, const std::string& Text) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
}

bool Exists(const std::string& Path) {
  struct stat St;
  return stat(Path.c_str(), &St) == 0;
}

// Copies raw memory with its length, so NULs inside survive. For a DWORD it gives the bytes in the
// machine's own order, the form in which the tests pass them to RegSetValueEx.
std::string Bytes(const void* Data, size_t Size) { return std::string(static_cast<const char*>(Data), Size); }

class RegistryTest : public testing::Test {
 protected:
  // What the next start of the program would see.
  void Restart() { ASSERT_TRUE(FRegistry.Restart()); }
  std::string UserFile() const { return Dir + "/HKEY_CURRENT_USER.reg"; }

  // Opens the key, making the missing ones on its path, and leaves closing it to the caller. A
  // failure is recorded but does not stop the test, and then the handle returned may be null.
  HKEY Create(const char* Path, REGSAM Access = KEY_ALL_ACCESS) {
    HKEY K = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Path, 0, nullptr, 0, Access, nullptr, &K, nullptr), ERROR_SUCCESS);
    return K;
  }
  // Asks for the size with a null buffer first, then for the data, and trims the result to the
  // size the second call reports. The checks are EXPECT because the ASSERT forms can only be used
  // in functions that return nothing.
  std::string Query(HKEY K, const char* Name, DWORD* Type = nullptr) {
    DWORD Size = 0;
    EXPECT_EQ(RegQueryValueEx(K, Name, nullptr, Type, nullptr, &Size), ERROR_SUCCESS);
    std::string Data(Size, '\0');
    EXPECT_EQ(RegQueryValueEx(K, Name, nullptr, Type, reinterpret_cast<BYTE*>(Data.data()), &Size), ERROR_SUCCESS);
    return Data.substr(0, Size);
  }

  // Has to stay declared before Dir, which is initialized from it; members are constructed in the
  // order of declaration.
  klv::testing::PrivateRegistry FRegistry{"registry"};
  std::string Dir = FRegistry.Path();
};

// Data holds exactly the bytes to store, with any terminator written out, so values with no NUL or
// with two can be told apart after reading.
struct TypedValue {
  const char* Name;
  DWORD Type;
  std::string Data;
};

// One value for each type and awkward shape: text without a NUL, with an extra one or with no
// bytes, binary data holding each byte, and a type number beyond the named ones. Literals with a
// NUL inside need an explicit length, since the conversion from a plain literal stops at the first
// NUL.
std::vector<TypedValue> EveryKindOfValue() {
  std::string All;
  for (int B = 0; B < 256; ++B) All.push_back(static_cast<char>(B));
  const DWORD Dword = 0xDEADBEEF;
  return {
      {"Text", REG_SZ, std::string("\xcf\xf0\xe8\xe2\xe5\xf2 \x98 \"q\" \\ %", 16) + '\0'},
      {"NoTerminator", REG_SZ, "abc"},
      {"TwoNuls", REG_SZ, std::string("a\0b\0", 4)},
      {"Empty", REG_SZ, ""},
      {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
      {"Binary", REG_BINARY, All},
      {"EmptyBinary", REG_BINARY, ""},
      {"Dword", REG_DWORD, Bytes(&Dword, 4)},
      {"Multi", REG_MULTI_SZ, std::string("one\0\xe4\xe2\xe0\0\0", 9)},
      {"None", REG_NONE, ""},
      {"Odd type", 0x12345, "xyz"},
      {"", REG_SZ, std::string("default\0", 8)},
  };
}

TEST_F(RegistryTest, EveryValueTypeRoundTripsInMemoryAndAfterRestart) {
  const auto Values = EveryKindOfValue();
  HKEY K = Create("Software\\Kelvora");
  for (const auto& V : Values)
    ASSERT_EQ(RegSetValueEx(K, V.Name, 0, V.Type, reinterpret_cast<const BYTE*>(V.Data.data()),
                            static_cast<DWORD>(V.Data.size())),
              ERROR_SUCCESS);
  // The first pass reads what the calls hold in memory. It ends by closing, restarting and opening
  // the key again, so the second pass compares the same values with what came back from the file.
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass == 0 ? "in memory" : "after restart");
    for (const auto& V : Values) {
      SCOPED_TRACE(V.Name);
      DWORD Type = 0;
      EXPECT_EQ(Query(K, V.Name, &Type), V.Data);
      EXPECT_EQ(Type, V.Type);
    }
    if (Pass == 0) {
      // K is the only handle open for writing, so closing it is what puts the values into the file
      // before the restart.
      ASSERT_EQ(RegCloseKey(K), ERROR_SUCCESS);
      Restart();
      ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kelvora", 0, KEY_READ, &K), ERROR_SUCCESS);
    }
  }
  RegCloseKey(K);
  // The file is readable text: Cyrillic is written as UTF-8.
  EXPECT_NE(ReadFileText(UserFile()).find("\"Text\"=\"Привет \\x98 \\\"q\\\" \\\\ %\""), std::string::npos);
}

TEST_F(RegistryTest, CyrillicNamesAndCaseInsensitiveLookups) {
  // Software\Программа, value Ёлка
  HKEY K = Create("Software\\\xcf\xf0\xee\xe3\xf0\xe0\xec\xec\xe0");
  const DWORD One = 1;
  ASSERT_EQ(RegSetValueEx(K, "\xa8\xeb\xea\xe0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&One), 4), ERROR_SUCCESS);
  RegCloseKey(K);
  Restart();
  HKEY Again = nullptr;
  // SOFTWARE\пРОГРАММА, value ёЛКА
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\\xef\xd0\xce\xc3\xd0\xc0\xcc\xcc\xc0", 0, KEY_READ, &Again),
            ERROR_SUCCESS);
  // Case folding has to follow Windows-1251 and not one fixed distance: a8 and b8 are 0x10 apart,
  // while eb and cb are 0x20 apart.
  EXPECT_EQ(Query(Again, "\xb8\xcb\xca\xc0"), Bytes(&One, 4));
  DWORD Size = 0;
  EXPECT_EQ(RegQueryValueEx(Again, "\xe5\xcb\xca\xc0", nullptr, nullptr, nullptr, &Size),  // еЛКА: е is not ё
            ERROR_FILE_NOT_FOUND);
  // Enumeration gives the names as first written.
  char Name[64];
  DWORD Len = sizeof Name;
  HKEY Software = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &Software), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumKeyEx(Software, 0, Name, &Len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(Name, "\xcf\xf0\xee\xe3\xf0\xe0\xec\xec\xe0");
  // Creating with other case opens the same key.
  DWORD Disposition = 0;
  HKEY Same = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\\xcf\xd0\xce\xc3\xd0\xc0\xcc\xcc\xc0", 0, nullptr, 0, KEY_READ,
                           nullptr, &Same, &Disposition),
            ERROR_SUCCESS);
  // Had the lookup failed to fold the case, the call would have made a second key and reported it
  // as new.
  EXPECT_EQ(Disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(Same);
  RegCloseKey(Software);
  RegCloseKey(Again);
}

// Collects the sub-key names by index until the calls run out of items. Any other error is
// recorded and ends the loop, which otherwise would not stop. The buffer fits the longest key
// name, 255 bytes, and its NUL.
std::vector<std::string> EnumKeys(HKEY K) {
  std::vector<std::string> Out;
  for (DWORD I = 0;; ++I) {
    char Name[256];
    DWORD Len = sizeof Name;
    const LONG R = RegEnumKeyEx(K, I, Name, &Len, nullptr, nullptr, nullptr, nullptr);
    if (R == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(R, ERROR_SUCCESS);
    if (R != ERROR_SUCCESS) break;
    // Len goes in as the size of the buffer and comes back as the length of the name without its
    // NUL.
    Out.emplace_back(Name, Len);
  }
  return Out;
}

// Works as EnumKeys does, for value names. Those may be up to 16383 bytes long, so a name that
// does not fit in 256 is reported as a failure and not skipped.
std::vector<std::string> EnumValues(HKEY K) {
  std::vector<std::string> Out;
  for (DWORD I = 0;; ++I) {
    char Name[256];
    DWORD Len = sizeof Name;
    const LONG R = RegEnumValue(K, I, Name, &Len, nullptr, nullptr, nullptr, nullptr);
    if (R == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(R, ERROR_SUCCESS);
    if (R != ERROR_SUCCESS) break;
    Out.emplace_back(Name, Len);
  }
  return Out;
}

TEST_F(RegistryTest, EnumerationKeepsInsertionOrderAcrossRestart) {
  HKEY K = Create("Order");
  // The names are out of alphabetical order in either direction, so a sorted listing could not
  // pass for insertion order.
  for (const char* Sub : {"zeta", "alpha", "\xff", "Mid"}) {
    HKEY S = nullptr;
    ASSERT_EQ(RegCreateKey(K, Sub, &S), ERROR_SUCCESS);
    RegCloseKey(S);
  }
  for (const char* V : {"z", "a", "m", ""}) ASSERT_EQ(RegSetValueEx(K, V, 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  // Overwriting keeps the place; deleting and re-adding moves to the end.
  ASSERT_EQ(RegSetValueEx(K, "Z", 0, REG_BINARY, reinterpret_cast<const BYTE*>("x"), 1), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValue(K, "a"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(K, "a", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  const std::vector<std::string> Keys = {"zeta", "alpha", "\xff", "Mid"};
  // "z" was overwritten through "Z" and keeps both its place and its first spelling; "a" was
  // deleted and set again, so it comes after the default value "".
  const std::vector<std::string> Values = {"z", "m", "", "a"};
  EXPECT_EQ(EnumKeys(K), Keys);
  EXPECT_EQ(EnumValues(K), Values);
  RegCloseKey(K);
  Restart();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Order", 0, KEY_READ, &K), ERROR_SUCCESS);
  EXPECT_EQ(EnumKeys(K), Keys);
  EXPECT_EQ(EnumValues(K), Values);
  DWORD SubKeys = 0, ValuesCount = 0, MaxSub = 0, MaxName = 0, MaxData = 0;
  ASSERT_EQ(RegQueryInfoKey(K, nullptr, nullptr, nullptr, &SubKeys, &MaxSub, nullptr, &ValuesCount, &MaxName, &MaxData,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SubKeys, 4u);
  // The longest sub-key name is "alpha" with five characters; the NUL is not counted.
  EXPECT_EQ(MaxSub, 5u);
  EXPECT_EQ(ValuesCount, 4u);
  EXPECT_EQ(MaxName, 1u);
  // Only "z" has data, the one byte from the overwrite, and the restart has to bring it back.
  EXPECT_EQ(MaxData, 1u);
  RegCloseKey(K);
}

TEST_F(RegistryTest, ShortBuffersReportTheSizeNeeded) {
  HKEY K = Create("Sizes");
  const char Text[] = "0123456789";
  // sizeof counts the terminator, so ten digits are stored as 11 bytes, the size expected from the
  // short reads below.
  ASSERT_EQ(RegSetValueEx(K, "T", 0, REG_SZ, reinterpret_cast<const BYTE*>(Text), sizeof Text), ERROR_SUCCESS);
  BYTE Buf[32];
  // Four bytes are too few for the 11 stored. The call still has to report the type and the full
  // size, so that a caller can allocate and ask again.
  DWORD Size = 4, Type = 0;
  EXPECT_EQ(RegQueryValueEx(K, "T", nullptr, &Type, Buf, &Size), ERROR_MORE_DATA);
  EXPECT_EQ(Size, 11u);
  EXPECT_EQ(Type, REG_SZ);
  Size = 11;
  EXPECT_EQ(RegQueryValueEx(K, "T", nullptr, nullptr, Buf, &Size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(Buf), Text);
  // Enumeration: a short name buffer, then a short data buffer.
  char Name[4];
  // One byte has room for the NUL but not for the name "T" as well, so the name alone makes the
  // call fail, the data buffer being large enough.
  DWORD NameLen = 1;
  Size = sizeof Buf;
  EXPECT_EQ(RegEnumValue(K, 0, Name, &NameLen, nullptr, nullptr, Buf, &Size), ERROR_MORE_DATA);
  NameLen = sizeof Name;
  Size = 2;
  EXPECT_EQ(RegEnumValue(K, 0, Name, &NameLen, nullptr, nullptr, Buf, &Size), ERROR_MORE_DATA);
  EXPECT_EQ(Size, 11u);
  // The key has one value, so index 1 is the first past the end.
  EXPECT_EQ(RegEnumValue(K, 1, Name, &NameLen, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // Text stored without its NUL gets one on reading when there is room.
  ASSERT_EQ(RegSetValueEx(K, "N", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2), ERROR_SUCCESS);
  // Filling the buffer first proves that the NUL found after "ab" was written by the call and was
  // not there by chance.
  std::memset(Buf, 'x', sizeof Buf);
  Size = sizeof Buf;
  EXPECT_EQ(RegQueryValueEx(K, "N", nullptr, nullptr, Buf, &Size), ERROR_SUCCESS);
  // The added NUL is not counted: the size stays that of the stored data.
  EXPECT_EQ(Size, 2u);
  EXPECT_STREQ(reinterpret_cast<char*>(Buf), "ab");
  RegCloseKey(K);
}

TEST_F(RegistryTest, ErrorsOfTheCalls) {
  HKEY K = Create("Errors");
  HKEY Sub = nullptr;
  // One call makes both levels, and Sub refers to the lower one. It is kept open to be used after
  // the tree above it is deleted.
  ASSERT_EQ(RegCreateKey(K, "Child\\Grandchild", &Sub), ERROR_SUCCESS);
  BYTE Buf[4];
  DWORD Size = sizeof Buf;
  EXPECT_EQ(RegQueryValueEx(K, "missing", nullptr, nullptr, Buf, &Size), ERROR_FILE_NOT_FOUND);
  HKEY Out = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Errors\\Nope", 0, KEY_READ, &Out), ERROR_FILE_NOT_FOUND);
  // A leading backslash is refused as a bad path and not treated as a missing key.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Errors", 0, KEY_READ, &Out), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegDeleteValue(K, "missing"), ERROR_FILE_NOT_FOUND);
  const DWORD D = 5;
  // A REG_DWORD needs 4 bytes here. The refused call stores nothing, so "d" does not exist in the
  // lines below.
  EXPECT_EQ(RegSetValueEx(K, "d", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&D), 2), ERROR_INVALID_PARAMETER);
  // Read-only handles refuse writing.
  HKEY ReadOnly = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Errors", 0, KEY_READ, &ReadOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(ReadOnly, "d", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&D), 4), ERROR_ACCESS_DENIED);
  // "d" does not exist, yet the answer is about access: the rights of the handle are checked
  // before the name is looked up.
  EXPECT_EQ(RegDeleteValue(ReadOnly, "d"), ERROR_ACCESS_DENIED);
  // Creating a subkey needs the right to create on the parent; opening one does not.
  EXPECT_EQ(RegCreateKeyEx(ReadOnly, "Newer", 0, nullptr, 0, KEY_READ, nullptr, &Out, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKey(ReadOnly, "Child", &Out), ERROR_SUCCESS);
  RegCloseKey(Out);
  HKEY WriteOnly = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Errors", 0, KEY_WRITE, &WriteOnly), ERROR_SUCCESS);
  // The same order of checks for reading: "x" is missing too, but the missing right is what is
  // reported.
  EXPECT_EQ(RegQueryValueEx(WriteOnly, "x", nullptr, nullptr, nullptr, &Size), ERROR_ACCESS_DENIED);
  RegCloseKey(WriteOnly);
  // A key with subkeys is only deleted as a tree.
  EXPECT_EQ(RegDeleteKey(K, "Child"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(K, "Child"), ERROR_SUCCESS);
  // Sub's key went with its parent. The handle itself is still valid, so the error differs from
  // that of a closed handle below, and Sub still has to be closed.
  EXPECT_EQ(RegSetValueEx(Sub, "x", 0, REG_SZ, nullptr, 0), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(K, "Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays
  RegCloseKey(Sub);
  RegCloseKey(ReadOnly);
  ASSERT_EQ(RegCloseKey(K), ERROR_SUCCESS);
  // A closed handle is recognized as such on a second close and on use, instead of reaching the
  // key it once named.
  EXPECT_EQ(RegCloseKey(K), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueEx(K, "x", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(reinterpret_cast<HKEY>(uintptr_t{0x1234}), "x", 0, KEY_READ, &Out), ERROR_INVALID_HANDLE);
}

// A handle held across changes elsewhere in the tree still reaches its own key: keys
// added beside it or above it (which move keys in memory), others deleted or emptied, the
// tree written and merged with the file.
TEST_F(RegistryTest, AHeldHandleFollowsItsKeyThroughChangesElsewhere) {
  struct Case {
    const char* Name;
    // A plain function pointer, so the lambdas capture nothing and reach the tree by paths from
    // the root. An ASSERT that fails in one returns from the lambda only, not from the test.
    void (*Change)();
  };
  const Case Cases[] = {
      {"many siblings added",
       [] {
         // With 200 siblings the parent's list of keys has to grow many times, and it passes the
         // 16 entries from which names are looked up through the index.
         for (int I = 0; I < 200; ++I) {
           HKEY S = nullptr;
           const std::string Name = "Held\\Sibling" + std::to_string(I);
           ASSERT_EQ(
               RegCreateKeyEx(HKEY_CURRENT_USER, Name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &S, nullptr),
               ERROR_SUCCESS);
           RegCloseKey(S);
         }
       }},
      {"keys added above",
       [] {
         for (int I = 0; I < 50; ++I) {
           HKEY S = nullptr;
           const std::string Name = "Top" + std::to_string(I);
           ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, Name.c_str(), &S), ERROR_SUCCESS);
           RegCloseKey(S);
         }
       }},
      {"a sibling deleted", [] { ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Held\\Before"), ERROR_SUCCESS); }},
      {"a sibling emptied",
       [] {
         HKEY S = nullptr;
         ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Held\\Before", &S), ERROR_SUCCESS);
         // With a null sub-key name the key behind the handle is emptied but stays, unlike in the
         // case before, which removes the key as well.
         ASSERT_EQ(RegDeleteTree(S, nullptr), ERROR_SUCCESS);
         RegCloseKey(S);
       }},
      {"written and merged", [] { ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    RegistryReset();
    // "Before" is created ahead of "Mine", so deleting it shifts the position of the held key in
    // its parent's list. "Inner" gives it something below to remove.
    HKEY Before = Create("Held\\Before\\Inner");
    RegCloseKey(Before);
    HKEY K = Create("Held\\Mine");
    ASSERT_EQ(RegSetValueEx(K, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("one"), 3), ERROR_SUCCESS);
    C.Change();
    // The handle is used for reading and then for writing, since either could reach a wrong or
    // outdated key.
    EXPECT_EQ(Query(K, "v"), "one");
    ASSERT_EQ(RegSetValueEx(K, "w", 0, REG_SZ, reinterpret_cast<const BYTE*>("two"), 3), ERROR_SUCCESS);
    // A new handle, opened by name, has to see the value written through the old one, which shows
    // that the write went into the tree and not into a leftover copy.
    HKEY Again = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "held\\MINE", 0, KEY_READ, &Again), ERROR_SUCCESS);
    EXPECT_EQ(Query(Again, "w"), "two");
    RegCloseKey(Again);
    RegCloseKey(K);
  }
}

// A handle whose key another handle deleted says so, and reaches the key again once it is
// made anew under the same name.
TEST_F(RegistryTest, AHandleToADeletedKeyFindsItAgainWhenMadeAnew) {
  HKEY K = Create("Gone\\Key");
  ASSERT_EQ(RegSetValueEx(K, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 3), ERROR_SUCCESS);
  EXPECT_EQ(Query(K, "v"), "old");
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Gone"), ERROR_SUCCESS);
  DWORD Size = 0;
  // K was not closed, so it has to report the deletion and not the data it read a moment ago.
  EXPECT_EQ(RegQueryValueEx(K, "v", nullptr, nullptr, nullptr, &Size), ERROR_KEY_DELETED);
  // The key comes back in another spelling, and K has to match it without regard to case.
  HKEY New = Create("GONE\\key");
  ASSERT_EQ(RegSetValueEx(New, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("new"), 3), ERROR_SUCCESS);
  EXPECT_EQ(Query(K, "v"), "new");
  RegCloseKey(New);
  RegCloseKey(K);
}

TEST_F(RegistryTest, DeleteTreeOfAKeyItselfEmptiesIt) {
  HKEY K = Create("Tree\\A\\B");
  RegCloseKey(K);
  K = Create("Tree");
  ASSERT_EQ(RegSetValueEx(K, "v", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTree(K, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(EnumKeys(K).empty());
  EXPECT_TRUE(EnumValues(K).empty());
  RegCloseKey(K);
  Restart();
  // Opening has to succeed, because emptying a key also leaves the key itself in the file.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Tree", 0, KEY_READ, &K), ERROR_SUCCESS);
  EXPECT_TRUE(EnumKeys(K).empty());
  RegCloseKey(K);
}

TEST_F(RegistryTest, WritesAreBatchedUntilTheLastWriterClosesOrAFlush) {
  HKEY Reader = nullptr;
  HKEY K = Create("Batch");
  // Stays open to the end of the test, to show that a handle without write access does not hold
  // back the write when the last writer closes.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Batch", 0, KEY_READ, &Reader), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(K, "one", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(UserFile()));  // nothing written per value
  ASSERT_EQ(RegFlushKey(K), ERROR_SUCCESS);
  EXPECT_NE(ReadFileText(UserFile()).find("\"one\""), std::string::npos);
  ASSERT_EQ(RegSetValueEx(K, "two", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  // Opened before K is closed, so there is a writer at each moment in between; otherwise closing K
  // would already write "two".
  HKEY Second = Create("Batch\\Inner");
  RegCloseKey(K);  // another writer is still open
  EXPECT_EQ(ReadFileText(UserFile()).find("\"two\""), std::string::npos);
  RegCloseKey(Second);  // the last writer: written now
  EXPECT_NE(ReadFileText(UserFile()).find("\"two\""), std::string::npos);
  RegCloseKey(Reader);
}

// A shut-down's saves each open, write and close their own key; in a batch the file is
// written once, at the batch's end, with all of them. Batches nest: the outermost writes.
TEST_F(RegistryTest, ABatchWritesTheFileOnceAtItsEnd) {
  // Step 3 is reached once per write of a file, after the rename, so counting it counts the
  // completed replacements.
  int Writes = 0;
  registry::SetWriteStepHookForTests([&](int Step) { Writes += Step == 3; });
  {
    RegistryWriteBatch Outer;
    for (const char* Name : {"Layout", "Recent", "Options"}) {
      RegistryWriteBatch Inner;
      HKEY K = Create((std::string("Batched\\") + Name).c_str());
      // Only the first two characters are stored, with no NUL, and the check after the restart
      // compares against those two: "La", "Re" and "Op".
      ASSERT_EQ(RegSetValueEx(K, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(Name), 2), ERROR_SUCCESS);
      // Within a batch a flush succeeds without writing; the counter below is still 0 after three
      // of them.
      EXPECT_EQ(RegFlushKey(K), ERROR_SUCCESS);
      RegCloseKey(K);
    }
    EXPECT_EQ(Writes, 0);
    EXPECT_FALSE(Exists(UserFile()));
  }
  // Both batches have ended here. The three inner ends added no write, and the outer one made a
  // single write for the three keys.
  EXPECT_EQ(Writes, 1);
  EXPECT_EQ(RegistryPendingChanges(), 0u);
  Restart();
  for (const char* Name : {"Layout", "Recent", "Options"}) {
    HKEY K = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (std::string("Batched\\") + Name).c_str(), 0, KEY_READ, &K),
              ERROR_SUCCESS)
        << Name;
    EXPECT_EQ(Query(K, "v"), std::string(Name, 2));
    RegCloseKey(K);
  }
  // Outside a batch a closing writer writes again at once.
  HKEY K = Create("Batched\\After");
  RegCloseKey(K);
  EXPECT_EQ(Writes, 2);
  // The hook refers to the local Writes, so it has to be removed before that variable goes out of
  // scope, or a later test's write would use a dead reference.
  registry::SetWriteStepHookForTests(nullptr);
}

TEST_F(RegistryTest, SettingAValueRepeatedlyKeepsOnePendingChange) {
  HKEY K = Create("Repeat");
  ASSERT_EQ(RegistryPendingChanges(), 1u);  // the new key
  for (DWORD I = 0; I < 1000; ++I) {
    ASSERT_EQ(RegSetValueEx(K, "Pos", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&I), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(K, "Other", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(K, "pos", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&I), 4), ERROR_SUCCESS);
  }
  // One change for the new key, one for "Pos" and one for "Other". The 3000 calls collapse into
  // these because a repeated set replaces the pending one, and "pos" counts as the same name.
  EXPECT_EQ(RegistryPendingChanges(), 3u);
  // After a deletion the value is set anew: both steps are kept, in order.
  ASSERT_EQ(RegDeleteValue(K, "Pos"), ERROR_SUCCESS);
  const DWORD Last = 7;
  ASSERT_EQ(RegSetValueEx(K, "Pos", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Last), 4), ERROR_SUCCESS);
  // The deletion and the set after it are added to the three. Folding the new set into the earlier
  // one would lose the deletion, or run it last and lose the value.
  EXPECT_EQ(RegistryPendingChanges(), 5u);
  RegCloseKey(K);
  EXPECT_EQ(RegistryPendingChanges(), 0u);
  Restart();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Repeat", 0, KEY_READ, &K), ERROR_SUCCESS);
  // "Pos" was created first but comes after "Other", because the deletion and the new set moved it
  // to the end.
  EXPECT_EQ(EnumValues(K), (std::vector<std::string>{"Other", "Pos"}));
  EXPECT_EQ(Query(K, "Pos"), Bytes(&Last, 4));
  RegCloseKey(K);
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideAndTheRegistryStartsEmpty) {
  const std::string Damaged[] = {
      "garbage\x01\x02",
      // a good file cut short: the end marker is missing
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n",
      "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER]\n\"x\"=hex:0g\n; end of registry file\n",
  };
  for (const auto& Text : Damaged) {
    SCOPED_TRACE(Text);
    RegistryReset();
    // Empties the folder between rounds, so each text finds the plain ".damaged" name free. The
    // quotes keep a blank in the path from splitting the argument.
    std::system(("rm -f '" + Dir + "'/*").c_str());
    WriteFileText(UserFile(), Text);
    HKEY K = nullptr;
    // The second text does contain a key A before it breaks off. It must not be found: nothing
    // read from a damaged file is kept.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &K), ERROR_FILE_NOT_FOUND);
    EXPECT_NE(RegistryLoadProblem().find("HKEY_CURRENT_USER.reg"), std::string::npos);
    EXPECT_NE(RegistryLoadProblem().find(".damaged"), std::string::npos);
    EXPECT_EQ(ReadFileText(UserFile() + ".damaged"), Text);
    // New settings are written to a fresh file; the damaged one is never overwritten.
    K = Create("New");
    RegCloseKey(K);
    Restart();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "New", 0, KEY_READ, &K), ERROR_SUCCESS);
    RegCloseKey(K);
    // After the restart the fresh file is read without trouble, so the earlier message must be
    // gone.
    EXPECT_EQ(RegistryLoadProblem(), "");
    EXPECT_EQ(ReadFileText(UserFile() + ".damaged"), Text);
  }
  // A second damaged file does not replace the first one kept aside.
  RegistryReset();
  // The last round left its ".damaged" file in place, so this one has to be moved to the first
  // numbered name.
  WriteFileText(UserFile(), "second");
  HKEY K = nullptr;
  // Called only to make the root load its file; the result does not matter here.
  RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &K);
  EXPECT_EQ(ReadFileText(UserFile() + ".damaged.1"), "second");
}

// Runs Body in a child process; returns its exit status.
template <typename F>
pid_t Spawn(F Body) {
  const pid_t Pid = fork();
  if (Pid == 0) {
    // The child starts with a copy of the parent's registry state. After the reset it goes by the
    // file, as a separately started program would.
    RegistryReset();
    const int Code = Body();
    // Leaves without running the exit handlers, so the test framework does not finish twice.
    // Changes still pending are not written at this exit either: a Body has to close its writers
    // or flush.
    _exit(Code);
  }
  return Pid;
}

// A child ended by a signal gives -1, which cannot be mistaken for the 0 of success.
int WaitExit(pid_t Pid) {
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kCount = 40;
  // Makes the body of one child. Tag is captured by value because the returned lambda outlives the
  // call, and the separate return codes tell which step failed.
  auto Writer = [](char Tag) {
    return [Tag] {
      HKEY K = nullptr;
      if (RegCreateKey(HKEY_CURRENT_USER, "Shared", &K) != ERROR_SUCCESS) return 1;
      for (int I = 0; I < kCount; ++I) {
        const std::string Name = std::string(1, Tag) + std::to_string(I);
        const DWORD V = static_cast<DWORD>(I);
        if (RegSetValueEx(K, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&V), 4) != ERROR_SUCCESS)
          return 2;
        // Flushing after each value makes each process merge into the file 40 times, so the two
        // keep meeting each other's changes.
        if (RegFlushKey(K) != ERROR_SUCCESS) return 3;
      }
      RegCloseKey(K);
      return 0;
    };
  };
  // Both children are started before either is waited for; waiting in between would run them one
  // after the other and test nothing.
  const pid_t A = Spawn(Writer('a')), B = Spawn(Writer('b'));
  ASSERT_EQ(WaitExit(A), 0);
  ASSERT_EQ(WaitExit(B), 0);
  RegistryReset();
  HKEY K = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &K), ERROR_SUCCESS);
  // 40 values from each process make 80. A writer that replaced the file with its own tree,
  // without merging, would drop some of the other's.
  EXPECT_EQ(EnumValues(K).size(), 2u * kCount);
  for (char Tag : {'a', 'b'})
    for (int I = 0; I < kCount; ++I) {
      const std::string Name = std::string(1, Tag) + std::to_string(I);
      EXPECT_EQ(Query(K, Name.c_str()), Bytes(&I, 4)) << Name;
    }
  RegCloseKey(K);
}

TEST_F(RegistryTest, AFlushWritesOnlyThisProcessesChanges) {
  HKEY K = Create("Merge");
  // These are flushed first, so that the file and this process agree before the other process
  // makes its change.
  ASSERT_EQ(RegSetValueEx(K, "old", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(K, "gone", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegFlushKey(K), ERROR_SUCCESS);
  // Another process adds a value and a key after this one loaded the file.
  ASSERT_EQ(WaitExit(Spawn([] {
              HKEY O = nullptr;
              if (RegCreateKey(HKEY_CURRENT_USER, "Merge\\FromOther", &O) != ERROR_SUCCESS) return 1;
              RegSetValueEx(O, "theirs", 0, REG_SZ, nullptr, 0);
              RegCloseKey(O);
              // The result of the flush becomes the exit code, so a failed write in the child
              // fails the test here and not as a puzzling difference later.
              return RegistryFlushAll() ? 0 : 2;
            })),
            0);
  ASSERT_EQ(RegSetValueEx(K, "mine", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  // The file still holds "gone" when the next flush merges. The deletion has to be applied to it
  // as a change, or the value would come back from the file.
  ASSERT_EQ(RegDeleteValue(K, "gone"), ERROR_SUCCESS);
  ASSERT_EQ(RegFlushKey(K), ERROR_SUCCESS);
  // The flush brought the other process's key in.
  EXPECT_EQ(EnumKeys(K), std::vector<std::string>{"FromOther"});
  RegCloseKey(K);
  Restart();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Merge", 0, KEY_READ, &K), ERROR_SUCCESS);
  // "old" came from the file, "mine" was added by the merge after it, and "gone" stayed deleted
  // across the restart.
  EXPECT_EQ(EnumValues(K), (std::vector<std::string>{"old", "mine"}));
  HKEY O = nullptr;
  ASSERT_EQ(RegOpenKeyEx(K, "FromOther", 0, KEY_READ, &O), ERROR_SUCCESS);
  EXPECT_EQ(EnumValues(O), std::vector<std::string>{"theirs"});
  RegCloseKey(O);
  RegCloseKey(K);
}

TEST_F(RegistryTest, KilledWriterNeverLeavesAPartialFile) {
  // The fixed seed gives the same sequence of delays on each run, although where a kill lands
  // still depends on the timing of the machine.
  std::mt19937 Random(12345);
  int SawWrites = 0;
  for (int Round = 0; Round < 50; ++Round) {
    // A pipe on which the child reports that its first flush is done, so it is not killed before
    // there is a file to check.
    int Ready[2];
    ASSERT_EQ(pipe(Ready), 0);
    const pid_t Pid = Spawn([&Ready] {
      close(Ready[0]);
      HKEY K = nullptr;
      if (RegCreateKey(HKEY_CURRENT_USER, "Kill", &K) != ERROR_SUCCESS) return 1;
      // As hex the filler takes about 9000 characters, which makes each write longer and gives the
      // kill more to interrupt. It also puts distance between A and B in the file.
      std::string Big(3000, 'x');
      for (DWORD I = 0;; ++I) {
        // Both values always change together; a complete file has them equal.
        RegSetValueEx(K, "A", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&I), 4);
        RegSetValueEx(K, "Filler", 0, REG_BINARY, reinterpret_cast<const BYTE*>(Big.data()),
                      static_cast<DWORD>(Big.size()));
        RegSetValueEx(K, "B", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&I), 4);
        RegFlushKey(K);
        if (I == 0) {
          // Tell the parent the writer is under way; from here on it is killed at random.
          if (write(Ready[1], "r", 1) != 1) return 2;
          close(Ready[1]);
        }
      }
    });
    ASSERT_GT(Pid, 0);
    // The parent has to close its copy of the writing end. Otherwise the read below would wait for
    // ever if the child died before reporting, instead of returning 0.
    close(Ready[1]);
    char Byte;
    ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
    close(Ready[0]);
    // Waits between 0 and 15 milliseconds, to spread the kills over the steps of a write.
    usleep(std::uniform_int_distribution<int>(0, 15000)(Random));
    // SIGKILL cannot be caught, so no clean-up or exit handler runs in the child.
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    if (!Exists(UserFile())) continue;
    const std::string Text = ReadFileText(UserFile());
    registry::RegKey Root;
    std::string Error;
    // A text cut short has no end marker and is refused, so parsing alone already proves the file
    // complete.
    ASSERT_TRUE(registry::ParseRegistryText(Text, "HKEY_CURRENT_USER", Root, Error)) << Error;
    const registry::RegKey* K = Root.FindSubKey("Kill");
    ASSERT_TRUE(K);
    const registry::RegValue *A = K->FindValue("A"), *B = K->FindValue("B");
    ASSERT_TRUE(A && B);
    // Flushes happen only after B has caught up with A, so different values would mean a mixture
    // of two states.
    EXPECT_EQ(A->Data, B->Data);
    ++SawWrites;
  }
  // Each round waited for the first flush, so the file has to be there each time. The count would
  // expose rounds skipped because it had vanished.
  EXPECT_EQ(SawWrites, 50);
  EXPECT_FALSE(Exists(UserFile() + ".damaged"));
  // The next writer clears what a killed writer left behind.
  HKEY K = Create("After");
  RegCloseKey(K);
  DIR* D = opendir(Dir.c_str());
  while (struct dirent* E = readdir(D)) EXPECT_EQ(std::strstr(E->d_name, ".tmp"), nullptr) << E->d_name;
  closedir(D);
}

TEST_F(RegistryTest, PendingChangesAreWrittenAtExit) {
  // Forks directly instead of using Spawn, which ends the child with _exit and would bypass the
  // very handlers under test.
  const pid_t Pid = fork();
  if (Pid == 0) {
    RegistryReset();
    // Through the root handle: nothing closes it, only the exit writes the change.
    if (RegSetValueEx(HKEY_CURRENT_USER, "AtExit", 0, REG_SZ, reinterpret_cast<const BYTE*>("\xc4\xe0"), 3) !=
        ERROR_SUCCESS)
      _exit(1);
    std::exit(0);  // runs the exit handlers, unlike _exit
  }
  ASSERT_EQ(WaitExit(Pid), 0);
  RegistryReset();
  // The size of 3 given when setting covers the two letters and the literal's NUL.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, "AtExit"), std::string("\xc4\xe0", 3));
}

TEST_F(RegistryTest, RootsAreKeptInSeparateFiles) {
  HKEY K = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Machine", &K), ERROR_SUCCESS);
  RegCloseKey(K);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ".txt", &K), ERROR_SUCCESS);
  RegCloseKey(K);
  Restart();
  EXPECT_TRUE(Exists(Dir + "/HKEY_LOCAL_MACHINE.reg"));
  EXPECT_TRUE(Exists(Dir + "/HKEY_CLASSES_ROOT.reg"));
  // "Machine" was created under another root, so finding it here would mean that the roots share a
  // tree or a file.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Machine", 0, KEY_READ, &K), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "machine", 0, KEY_READ, &K), ERROR_SUCCESS);
  RegCloseKey(K);
}

}  // namespace

namespace {

// Lowers the file-size limit of this process for its life, with SIGXFSZ ignored, so a
// write past the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, so no write can meet the low limit with the
  // default action still in force. Only the soft limit changes; the hard one stays, which lets the
  // destructor raise it again. The limit holds for any file this process writes, so keep the
  // object's scope short.
  explicit FileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit Low = FOld;
    Low.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &Low);
  }
  // Runs in the opposite order: the old limit is back before the signal gets its former handling.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  sighandler_t FOldHandler;
};

}  // namespace

TEST_F(RegistryTest, ManySiblingsAreFoundWithoutRegardToCaseInTheirOrder) {
  HKEY K = Create("Many");
  constexpr int kCount = 300;  // well past where the name index takes over
  for (int I = 0; I < kCount; ++I) {
    const std::string Name = "Name" + std::to_string(I);
    // The size includes the NUL that c_str() supplies, so the data is ordinary terminated text and
    // is written in quoted form.
    ASSERT_EQ(RegSetValueEx(K, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Name.c_str()),
                            static_cast<DWORD>(Name.size() + 1)),
              ERROR_SUCCESS);
    HKEY Sub = nullptr;
    ASSERT_EQ(RegCreateKey(K, ("Key" + std::to_string(I)).c_str(), &Sub), ERROR_SUCCESS);
    RegCloseKey(Sub);
  }
  // Deleting from the middle and adding again moves the name to the end.
  ASSERT_EQ(RegDeleteValue(K, "NAME7"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(K, "key7"), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(K, "name7", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  HKEY Sub = nullptr;
  ASSERT_EQ(RegCreateKey(K, "KEY7", &Sub), ERROR_SUCCESS);
  RegCloseKey(Sub);
  RegCloseKey(K);
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass == 0 ? "in memory" : "after restart");
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "MANY", 0, KEY_READ, &K), ERROR_SUCCESS);
    const auto Values = EnumValues(K), Keys = EnumKeys(K);
    // One name was deleted and one added again, so the count is 300 as before, and no lookup by
    // other case made a duplicate.
    ASSERT_EQ(Values.size(), size_t{kCount});
    ASSERT_EQ(Keys.size(), size_t{kCount});
    EXPECT_EQ(Values[6], "Name6");
    // Entries after the deleted one have moved down by one place.
    EXPECT_EQ(Values[7], "Name8");
    EXPECT_EQ(Values.back(), "name7");
    EXPECT_EQ(Keys.back(), "KEY7");
    // This name stood at position 299 and now stands at 298. An index not brought up to date after
    // the deletion would point at the wrong entry.
    EXPECT_EQ(Query(K, "nAmE299"), std::string("Name299\0", 8));
    HKEY Found = nullptr;
    EXPECT_EQ(RegOpenKeyEx(K, "kEy150", 0, KEY_READ, &Found), ERROR_SUCCESS);
    RegCloseKey(Found);
    // The names end at 299, so this search has to end without a match and not settle for a similar
    // name.
    EXPECT_EQ(RegOpenKeyEx(K, "Key300", 0, KEY_READ, &Found), ERROR_FILE_NOT_FOUND);
    RegCloseKey(K);
    Restart();
  }
}

TEST_F(RegistryTest, KeyPathsAreBoundedInLengthNotInDepthAlone) {
  using registry::kMaxPathLength;
  // 255 is the longest name allowed, so each name in the paths below is legal by itself.
  const std::string Long(255, 'n');
  std::string Deepest;  // 512 keys of 255 characters: one call, one path of 131 KB
  for (int I = 0; I < 512; ++I) Deepest += (I ? "\\" : "") + Long;
  HKEY K = nullptr;
  EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, Deepest.c_str(), &K), ERROR_INVALID_PARAMETER);
  // The refused call must not leave the upper part of the path behind as newly created keys.
  EXPECT_EQ(RegistryPendingChanges(), 0u);

  // Exactly at the limit is fine, one byte more is not, also relative to an open key.
  std::string AtLimit = "Deep";
  while (AtLimit.size() + 1 + 255 <= kMaxPathLength) AtLimit += "\\" + Long;
  // Fills up the rest: "Deep" and seven times 256 bytes make 1796, and a backslash with 251
  // letters brings the path to exactly 2048.
  AtLimit += "\\" + std::string(kMaxPathLength - AtLimit.size() - 1, 'x');
  ASSERT_EQ(AtLimit.size(), kMaxPathLength);
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, AtLimit.c_str(), &K), ERROR_SUCCESS);
  RegCloseKey(K);
  HKEY Over = nullptr;
  EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, (AtLimit + "y").c_str(), &Over), ERROR_INVALID_PARAMETER);
  HKEY Base = nullptr;
  // Cuts at the separator at 1028, which leaves 1019 bytes for the path relative to Base. With the
  // extra letter that is still far below the limit, so the refusal shows that the full path from
  // the root is what counts.
  const size_t Cut = AtLimit.find('\\', 1000);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, AtLimit.substr(0, Cut).c_str(), 0, KEY_ALL_ACCESS, &Base), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKey(Base, (AtLimit.substr(Cut + 1) + "y").c_str(), &Over), ERROR_INVALID_PARAMETER);
  // The same relative path without the extra letter reaches the key at the limit exactly.
  EXPECT_EQ(RegOpenKeyEx(Base, AtLimit.substr(Cut + 1).c_str(), 0, KEY_READ, &Over), ERROR_SUCCESS);
  RegCloseKey(Over);
  RegCloseKey(Base);

  // A legal deep tree: 512 levels of short names; the file stays within what one
  // bounded path per key can cost.
  std::string Chain;
  // 512 one-letter names take 1023 bytes, so this path is at the limit in depth and well inside
  // the one in length.
  for (int I = 0; I < 512; ++I) Chain += (I ? "\\" : "") + std::string("k");
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, Chain.c_str(), &K), ERROR_SUCCESS);
  RegCloseKey(K);
  Restart();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Chain.c_str(), 0, KEY_READ, &K), ERROR_SUCCESS);
  RegCloseKey(K);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, AtLimit.c_str(), 0, KEY_READ, &K), ERROR_SUCCESS);
  RegCloseKey(K);
  struct stat St;
  ASSERT_EQ(stat(UserFile().c_str(), &St), 0);
  // Counts generously: 512 for the chain, 8 for 2048 / 256 and 2 spare make 522, while the long
  // path has nine keys. The bound is then 522 * 2112, about 1.1 million bytes; the 64 is room for
  // what a section adds to its path.
  const size_t Keys = 512 + AtLimit.size() / 256 + 2;
  EXPECT_LT(static_cast<size_t>(St.st_size), Keys * (kMaxPathLength + 64));
}

TEST_F(RegistryTest, AFailedFlushIsReportedWithTheFileAndTheCause) {
  HKEY K = Create("Flush");
  // Gives the test a good file to compare with after the failed write.
  ASSERT_EQ(RegFlushKey(K), ERROR_SUCCESS);
  const std::string Before = ReadFileText(UserFile());
  // 65536 bytes take nearly 200,000 characters as hex, far beyond the limit of 4096 set below.
  const std::string Big(1 << 16, 'b');
  ASSERT_EQ(
      RegSetValueEx(K, "Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(Big.data()), static_cast<DWORD>(Big.size())),
      ERROR_SUCCESS);
  {
    FileSizeLimit Limit(4096);
    EXPECT_EQ(RegFlushKey(K), ERROR_FILE_TOO_LARGE);
  }
  // Read only after the scope above has restored the limit; the error has to outlast the call that
  // caused it.
  const RegistryWriteError Failure = RegistryLastWriteError();
  EXPECT_EQ(Failure.File, UserFile());
  EXPECT_EQ(Failure.Code, DWORD{ERROR_FILE_TOO_LARGE});
  EXPECT_NE(Failure.Text.find(UserFile()), std::string::npos) << Failure.Text;
  EXPECT_NE(Failure.Text.find(std::strerror(EFBIG)), std::string::npos) << Failure.Text;
  EXPECT_EQ(ReadFileText(UserFile()), Before);  // untouched
  EXPECT_EQ(RegistryPendingChanges(), 1u);      // kept for the next try
  // Without the limit the same pending change goes through, with no need to set the value again.
  ASSERT_EQ(RegFlushKey(K), ERROR_SUCCESS);
  EXPECT_EQ(RegistryPendingChanges(), 0u);
  RegCloseKey(K);
  Restart();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Flush", 0, KEY_READ, &K), ERROR_SUCCESS);
  EXPECT_EQ(Query(K, "Big"), Big);
  RegCloseKey(K);
}

// A batch whose write fails keeps the changes for the next write and says so.
TEST_F(RegistryTest, ABatchWhoseWriteFailsKeepsItsChanges) {
  const std::string Big(1 << 16, 'b');
  // Stands outside the block with the limit, so the handle is opened, used and closed in the batch
  // and only its end meets the limit.
  RegistryWriteBatch Batch;
  HKEY K = Create("BatchFails");
  ASSERT_EQ(
      RegSetValueEx(K, "Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(Big.data()), static_cast<DWORD>(Big.size())),
      ERROR_SUCCESS);
  // Closes the only writer, which outside a batch would write at once. Here the changes wait for
  // the end of the batch.
  RegCloseKey(K);
  {
    FileSizeLimit Limit(4096);
    // Ended by hand and not by the destructor, because only this call can return whether the write
    // succeeded.
    EXPECT_FALSE(Batch.End());
  }
  EXPECT_EQ(RegistryLastWriteError().Code, DWORD{ERROR_FILE_TOO_LARGE});
  // The new key and its value are both still pending; dropping either after the failure would lose
  // it for good.
  EXPECT_EQ(RegistryPendingChanges(), 2u);
  Restart();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "BatchFails", 0, KEY_READ, &K), ERROR_SUCCESS);
  // The file had not received this value when the batch failed, so reading it here shows that the
  // kept changes got through the restart.
  EXPECT_EQ(Query(K, "Big"), Big);
  RegCloseKey(K);
}
