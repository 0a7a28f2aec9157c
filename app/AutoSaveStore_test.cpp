// Auto-save copies: their names and folder, the registry list, the order of writes and
// deletes, what a tick skips, and what a crash at any step leaves behind.
#include "app/AutoSaveStore.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSubKey = "Software\\Varmund\\KLV\\AutoSave";

TEST(AutoSaveNames, CopiesTakeAHashOfThePathAndTheMarkedName) {
  const struct {
    std::string Key;
    std::string NameAfterHash;  // "" for untitled: the whole name is given
    std::string Whole;
  } Cases[] = {
      {"/site/index.html", "_index~.html", ""},
      {"/site/js/jquery.min.js", "_jquery~.min.js", ""},
      {"/src/Makefile", "_Makefile~", ""},
      {"/src/.hidden", "_~.hidden", ""},
      {Cp1251("Документ 3"), "", Cp1251("Документ 3~.tmp")},
  };
  for (const auto& C : Cases) {
    const std::string Name = AutoSaveCopyName(C.Key);
    if (!C.Whole.empty()) {
      EXPECT_EQ(Name, C.Whole);
      continue;
    }
    ASSERT_EQ(Name.size(), 8 + C.NameAfterHash.size()) << Name;
    EXPECT_EQ(Name.find_first_not_of("0123456789abcdef"), 8u) << Name;
    EXPECT_EQ(Name.substr(8), C.NameAfterHash);
  }
  // The same name in two folders, or in another letter case, gives two copies.
  EXPECT_NE(AutoSaveCopyName("/a/index.html"), AutoSaveCopyName("/b/index.html"));
  EXPECT_NE(AutoSaveCopyName("/a/index.html"), AutoSaveCopyName("/a/Index.html"));
}

TEST(AutoSaveNames, OnlyEntriesNamingTheirOwnCopyAreAccepted) {
  const std::string F = "/data/KLV_Save";
  const std::string Good = F + "/" + AutoSaveCopyName("/site/index.html");
  const struct {
    const char* Why;
    std::string Name, Data;
    bool Accepted;
  } Cases[] = {
      {"its own copy", Good, "/site/index.html", true},
      {"untitled", F + "/" + Cp1251("Документ 2~.tmp"), Cp1251("Документ 2"), true},
      {"another document's copy", Good, "/site/other.html", false},
      {"a user's file", "/site/index~.html", "/site/index.html", false},
      {"outside the folder", "/etc/passwd", "passwd", false},
      {"a step up", F + "/../x~.tmp", "../x", false},
      {"a dot-dot caption", F + "/..~.tmp", "..", false},
      {"an empty key", F + "/~.tmp", "", false},
      {"a folder with a like prefix", "/data/KLV_Save2/" + AutoSaveCopyName("/a"), "/a", false},
  };
  for (const auto& C : Cases) {
    TAutoSaveEntry E;
    EXPECT_EQ(ParseAutoSaveEntry(C.Name, C.Data, F, E), C.Accepted) << C.Why;
    if (C.Accepted) EXPECT_EQ(E, (TAutoSaveEntry{C.Name, C.Data})) << C.Why;
  }
}

class AutoSaveStoreTest : public testing::Test {
 protected:
  klv::testing::PrivateRegistry Registry{"autosave-reg"};
  klv::testing::TempFolder Data{"autosave"};
  std::string Folder = Data.Path() + "/KLV_Save";
  TAutoSaveStore Store{HKEY_CURRENT_USER, kSubKey, Folder};

  static TAutoSaveDocument Doc(const std::string& Key, bool Modified, uint64_t Stamp, const std::string& Text) {
    return TAutoSaveDocument{Key, Modified, Stamp,
                             [Text](TStream& S) { S.WriteBuffer(Text.data(), int32_t(Text.size())); }};
  }
  std::string Copy(const std::string& Key) {
    return klv::testing::ReadFileBytes(*klv::platform::NativePath(Store.CopyPathOf(Key)));
  }
  bool CopyExists(const std::string& Key) { return fs::exists(*klv::platform::NativePath(Store.CopyPathOf(Key))); }
  std::vector<std::string> Steps;
  void RecordSteps() {
    Store.FaultHook = [this](TAutoSaveStore::TStep S, const std::string& Path) {
      static const char* Names[] = {"WriteValue", "WriteCopy", "DeleteCopy", "DeleteValue"};
      Steps.push_back(std::string(Names[int(S)]) + " " + fs::path(Path).filename().string());
      return false;
    };
  }
};

TEST_F(AutoSaveStoreTest, OnlyModifiedDocumentsGetACopyListedWithTheirKey) {
  Store.Tick({Doc("/site/index.html", true, 1, "<p>new"), Doc("/site/a.css", false, 1, "x"),
              Doc(Cp1251("Документ 2"), true, 1, "draft")});
  EXPECT_EQ(Copy("/site/index.html"), "<p>new");
  EXPECT_EQ(Copy(Cp1251("Документ 2")), "draft");
  EXPECT_FALSE(CopyExists("/site/a.css"));
  EXPECT_FALSE(fs::exists(Data.Path() + "/site"));  // nothing beside the user's files

  ASSERT_TRUE(Registry.Restart());  // what the next start sees
  const auto Entries = Store.ReadEntries();
  ASSERT_EQ(Entries.size(), 2u);
  EXPECT_EQ(Entries[0], (TAutoSaveEntry{Store.CopyPathOf("/site/index.html"), "/site/index.html"}));
  EXPECT_EQ(Entries[1].DocumentKey, Cp1251("Документ 2"));
}

TEST_F(AutoSaveStoreTest, ValuesAreWrittenBeforeCopiesAndCopiesDeletedBeforeValues) {
  RecordSteps();
  Store.Tick({Doc("/s/a.html", true, 1, "a1"), Doc("/s/b.html", true, 1, "b1")});
  Store.Tick({Doc("/s/a.html", true, 1, "a1"), Doc("/s/b.html", true, 2, "b2")});  // only b changed
  Store.Tick({Doc("/s/b.html", false, 2, "b2")});                                  // a closed, b saved
  const std::string A = AutoSaveCopyName("/s/a.html"), B = AutoSaveCopyName("/s/b.html");
  const std::vector<std::string> Want = {
      "WriteValue " + A, "WriteCopy " + A,   "WriteValue " + B, "WriteCopy " + B,  // first tick
      "WriteValue " + B, "WriteCopy " + B,                                         // b alone
      "DeleteCopy " + A, "DeleteValue " + A, "DeleteCopy " + B, "DeleteValue " + B,
  };
  EXPECT_EQ(Steps, Want);
  EXPECT_FALSE(Store.KeyExists() && !Store.ReadEntries().empty());
  EXPECT_TRUE(fs::is_empty(Folder));
}

TEST_F(AutoSaveStoreTest, ADiskFullDuringACopyKeepsTheOldCopyAndRetries) {
  Store.Tick({Doc("/s/a.html", true, 1, "old text")});
  klv::classlib::SetSafeSaveFaultHook(
      [](klv::classlib::TSaveStep S, size_t&) { return S == klv::classlib::TSaveStep::WriteTemporary ? ENOSPC : 0; });
  Store.Tick({Doc("/s/a.html", true, 2, "new text")});
  klv::classlib::SetSafeSaveFaultHook(nullptr);
  EXPECT_EQ(Copy("/s/a.html"), "old text");
  Store.Tick({Doc("/s/a.html", true, 2, "new text")});  // the same stamp: written now
  EXPECT_EQ(Copy("/s/a.html"), "new text");
}

TEST_F(AutoSaveStoreTest, ANormalEndDeletesOnlyItsOwnRegularFiles) {
  Store.Tick({Doc("/s/a.html", true, 1, "a"), Doc("/s/b.html", true, 1, "b")});
  // Someone put a link where b's copy was, and a value naming a file of the user's.
  const std::string BCopy = *klv::platform::NativePath(Store.CopyPathOf("/s/b.html"));
  const std::string Victim = Data.Path() + "/victim.txt";
  std::ofstream(Victim) << "keep me";
  fs::remove(BCopy);
  fs::create_symlink(Victim, BCopy);
  HKEY K = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kSubKey, &K), ERROR_SUCCESS);
  const std::string Foreign = Victim;
  RegSetValueEx(K, Foreign.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("/s/victim.txt"), 14);
  RegCloseKey(K);

  Store.DeleteAll();
  EXPECT_FALSE(CopyExists("/s/a.html"));
  EXPECT_TRUE(fs::is_symlink(BCopy));  // not a regular file: left alone, and so listed still
  EXPECT_EQ(klv::testing::ReadFileBytes(Victim), "keep me");
}

TEST_F(AutoSaveStoreTest, CopiesOfAnEarlierRunAreRewrittenOrDeletedByTheFirstTick) {
  Store.Tick({Doc("/s/a.html", true, 7, "crashed a"), Doc("/s/gone.html", true, 7, "crashed gone")});
  ASSERT_TRUE(Registry.Restart());
  TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
  // The restored document is open again (stamps start anew); the other one is not.
  Next.Tick({Doc("/s/a.html", true, 1, "restored a")});
  EXPECT_EQ(Copy("/s/a.html"), "restored a");
  EXPECT_FALSE(CopyExists("/s/gone.html"));
  ASSERT_EQ(Next.ReadEntries().size(), 1u);
  Next.DeleteAll();
  EXPECT_FALSE(Next.KeyExists());
  EXPECT_TRUE(fs::is_empty(Folder));
}

// Kills a child with SIGKILL at the N-th disk step of a tick (inside the copy's save or the
// registry's write), then checks what the next start finds: every copy on disk is listed
// with its key and holds a whole text, the old one or the new one.
TEST_F(AutoSaveStoreTest, AKillAtAnyStepOfATickLeavesWholeListedCopies) {
  Store.Tick({Doc("/s/a.html", true, 1, "old a"), Doc("/s/b.html", true, 1, "old b")});
  ASSERT_TRUE(Registry.Restart());
  const std::string NewA(100000, 'A'), NewB = "new b";
  bool Finished = false;
  for (int KillAt = 0; !Finished && KillAt < 60; ++KillAt) {
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      int Step = 0;
      klv::classlib::SetSafeSaveFaultHook([&](klv::classlib::TSaveStep, size_t&) {
        if (Step++ == KillAt) raise(SIGKILL);
        return 0;
      });
      TAutoSaveStore S{HKEY_CURRENT_USER, kSubKey, Folder};
      S.FaultHook = [&](TAutoSaveStore::TStep, const std::string&) {
        if (Step++ == KillAt) raise(SIGKILL);
        return false;
      };
      S.Tick({Doc("/s/a.html", true, 2, NewA), Doc("/s/c.html", true, 2, "new c"), Doc("/s/b.html", true, 1, NewB)});
      _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    Finished = WIFEXITED(Status);
    klv::platform::RegistryReset();
    TAutoSaveStore After{HKEY_CURRENT_USER, kSubKey, Folder};
    std::set<std::string> Listed;
    for (const auto& E : After.ReadEntries()) Listed.insert(E.CopyPath);
    for (const auto& Entry : fs::directory_iterator(Folder)) {
      const std::string Name = Entry.path().filename().string();
      if (Name[0] == '.') continue;  // a killed save's temporary: the next save into the folder removes it
      EXPECT_TRUE(Listed.count(Folder + "/" + Name)) << Name << " unlisted, killed at " << KillAt;
      const std::string Text = klv::testing::ReadFileBytes(Entry.path().string());
      EXPECT_TRUE(Text == "old a" || Text == NewA || Text == "old b" || Text == NewB || Text == "new c")
          << Name << " holds a torn text (" << Text.size() << " bytes), killed at " << KillAt;
    }
  }
  EXPECT_TRUE(Finished) << "the tick never ran to its end";
}

}  // namespace
