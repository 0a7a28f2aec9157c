// Auto-save copies: their names and folder, the registry list, the order of writes and
// deletes, what a tick skips, and what a crash at any step leaves behind.
#include "app/services/AutoSaveStore.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "classlib/Checksum.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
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
    std::string Tag = "";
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
      {"an owned copy", Good + ".0a1b2c3d.ksv", "/site/index.html", true, "0a1b2c3d"},
      {"an owned untitled copy", F + "/" + Cp1251("Документ 2~.tmp.0a1b2c3d.ksv"), Cp1251("Документ 2"), true,
       "0a1b2c3d"},
      {"an owner tag not of 8 hex digits", Good + ".0a1b2c3.ksv", "/site/index.html", false},
      {"an owner tag with a capital", Good + ".0A1B2C3D.ksv", "/site/index.html", false},
      {"another suffix", Good + ".0a1b2c3d.txt", "/site/index.html", false},
  };
  for (const auto& C : Cases) {
    TAutoSaveEntry E;
    EXPECT_EQ(ParseAutoSaveEntry(C.Name, C.Data, F, E), C.Accepted) << C.Why;
    if (C.Accepted) EXPECT_EQ(E, (TAutoSaveEntry{C.Name, C.Data, C.Tag})) << C.Why;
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
  // The text a copy holds, read through its proof ("<damaged: why>" when it fails).
  static std::string TextOf(const std::string& Bytes) {
    TAutoSaveHeader H;
    std::string Text, Why;
    return ParseAutoSaveCopy(Bytes, H, Text, Why) == TAutoSaveCopyState::acsDamaged ? "<damaged: " + Why + ">" : Text;
  }
  std::string Copy(const std::string& Key) {
    return TextOf(klv::testing::ReadFileBytes(*klv::platform::NativePath(Store.CopyPathOf(Key))));
  }
  std::string CopyName(const std::string& Key) { return fs::path(Store.CopyPathOf(Key)).filename().string(); }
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
  EXPECT_EQ(Entries[0], (TAutoSaveEntry{Store.CopyPathOf("/site/index.html"), "/site/index.html",
                                        AutoSaveOwnerTag(Store.GetOwner())}));
  EXPECT_EQ(Entries[1].DocumentKey, Cp1251("Документ 2"));
}

TEST_F(AutoSaveStoreTest, ValuesAreWrittenBeforeCopiesAndCopiesDeletedBeforeValues) {
  RecordSteps();
  Store.Tick({Doc("/s/a.html", true, 1, "a1"), Doc("/s/b.html", true, 1, "b1")});
  Store.Tick({Doc("/s/a.html", true, 1, "a1"), Doc("/s/b.html", true, 2, "b2")});  // only b changed
  Store.Tick({Doc("/s/b.html", false, 2, "b2")});                                  // a closed, b saved
  const std::string A = CopyName("/s/a.html"), B = CopyName("/s/b.html");
  const std::vector<std::string> Want = {
      "WriteValue " + A, "WriteCopy " + A,   "WriteValue " + B, "WriteCopy " + B,  // first tick
      "WriteCopy " + B,  // b alone, under the value it has (no registry write)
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

// A document that a stepped tick writes a part at a time: Parts counts the parts written.
TAutoSaveDocument SteppedDoc(const std::string& Key, uint64_t Stamp, const std::string& Text, int* Parts = nullptr) {
  TAutoSaveDocument D{Key, true, Stamp, [Text](TStream& S) { S.WriteBuffer(Text.data(), int32_t(Text.size())); }};
  D.WriteStep = [Text, Parts](TStream& S, uint64_t& Pos, uint64_t Budget) {
    const uint64_t N = std::min<uint64_t>(Budget, Text.size() - Pos);
    if (N > 0) S.WriteBuffer(Text.data() + Pos, int32_t(N));
    Pos += N;
    if (Parts) ++*Parts;
    return Pos == Text.size();
  };
  return D;
}

TEST_F(AutoSaveStoreTest, ACopyWrittenInStepsIsByteForByteTheOneWrittenAtOnce) {
  std::string Text;
  for (int I = 0; I < 1000; ++I) Text += "line " + std::to_string(I) + "\r\n";
  const std::string Path = *klv::platform::NativePath(Store.CopyPathOf("/s/big.php"));
  Store.Tick({SteppedDoc("/s/big.php", 1, Text)});  // no step size: at once
  ASSERT_FALSE(Store.GetWriting());
  const std::string AtOnce = klv::testing::ReadFileBytes(Path);
  ASSERT_EQ(TextOf(AtOnce), Text);

  int Parts = 0;
  const std::vector<TAutoSaveDocument> Now = {SteppedDoc("/s/big.php", 2, Text, &Parts)};
  Store.Tick(Now, 1000);
  EXPECT_TRUE(Store.GetWriting());
  EXPECT_EQ(Parts, 0);  // the tick only begins it
  for (int Guard = 0; Store.GetWriting() && Guard < 100; ++Guard) {
    EXPECT_EQ(klv::testing::ReadFileBytes(Path), AtOnce);  // the old copy stands meanwhile
    EXPECT_TRUE(Store.Continue(Now).empty());
  }
  EXPECT_FALSE(Store.GetWriting());
  EXPECT_GE(Parts, int(Text.size() / 1000));
  EXPECT_EQ(klv::testing::ReadFileBytes(Path), AtOnce);  // same text, same description
  // Written for stamp 2: the next tick has nothing to do.
  RecordSteps();
  Store.Tick(Now, 1000);
  EXPECT_FALSE(Store.GetWriting());
  EXPECT_TRUE(Steps.empty());
}

// A copy in steps whose document is saved or closed on the way is dropped whole: what stays
// is the previous copy, never one that claims to be whole with a text the document never had.
TEST_F(AutoSaveStoreTest, ACopyInStepsInterruptedLeavesThePreviousCopyAndIsWrittenAgain) {
  const std::string Old(5000, 'o'), New(5000, 'n'), Newer(4000, 'w');
  struct TCase {
    const char* Name;
    // What the documents are at the step after the interruption; Again the tick after it.
    std::vector<TAutoSaveDocument> Then, Again;
    std::string After;  // the copy's text after Again ("" = none)
  } Cases[] = {
      {"a save", {Doc("/s/a.php", false, 2, New)}, {Doc("/s/a.php", false, 2, New)}, ""},
      {"a close", {}, {}, ""},
      {"another document only", {SteppedDoc("/s/b.php", 1, "b")}, {SteppedDoc("/s/a.php", 2, New)}, New},
  };
  for (TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Store.DeleteAll();
    Store.Tick({SteppedDoc("/s/a.php", 1, Old)});
    const std::vector<TAutoSaveDocument> Now = {SteppedDoc("/s/a.php", 2, New)};
    Store.Tick(Now, 1000);
    Store.Continue(Now);
    Store.Continue(Now);
    ASSERT_TRUE(Store.GetWriting());
    Store.Continue(C.Then);
    EXPECT_FALSE(Store.GetWriting());
    EXPECT_EQ(Copy("/s/a.php"), Old);
    Store.Tick(C.Again, 1000);
    for (int Guard = 0; Store.GetWriting() && Guard < 100; ++Guard) Store.Continue(C.Again);
    if (C.After.empty())
      EXPECT_FALSE(CopyExists("/s/a.php"));
    else
      EXPECT_EQ(Copy("/s/a.php"), C.After);
    // Nothing but copies in the folder: no temporary left behind.
    for (const auto& E : fs::directory_iterator(Folder))
      EXPECT_TRUE(E.path().extension() == ".ksv" || E.path().extension() == ".kws") << E.path();
  }
}

// A user who keeps typing: an edit lands between every two steps of a copy. The copy is
// begun again from the new text at once, and overtaken again it is written whole, so the
// newest copy is never a tick late; until then the previous copy stands whole.
TEST_F(AutoSaveStoreTest, ACopyInStepsOvertakenByEditsIsFinishedFromTheNewTextInTheSameInterval) {
  std::string Text(5000, 'o');
  uint64_t Stamp = 1;
  Store.Tick({SteppedDoc("/s/a.php", Stamp, Text)});
  const std::string First = Copy("/s/a.php");
  int Parts = 0;
  Store.Tick({SteppedDoc("/s/a.php", ++Stamp, Text += "k")}, 1000);  // a key, then the tick
  ASSERT_TRUE(Store.GetWriting());
  while (Store.GetWriting()) {
    ASSERT_LT(++Parts, 10) << "the copy never ends while the user types";
    EXPECT_EQ(Copy("/s/a.php"), First) << "the previous copy stands whole meanwhile";
    // Another key before each step.
    EXPECT_TRUE(Store.Continue({SteppedDoc("/s/a.php", ++Stamp, Text += "k")}).empty());
  }
  EXPECT_LE(Parts, 2) << "begun again once, then written whole";
  EXPECT_EQ(Copy("/s/a.php"), Text) << "the text of the moment it was finished";
  // Written for that stamp: the next tick, with no key since, has nothing to do.
  RecordSteps();
  Store.Tick({SteppedDoc("/s/a.php", Stamp, Text)}, 1000);
  EXPECT_FALSE(Store.GetWriting());
  EXPECT_TRUE(Steps.empty());
  // Nothing but copies in the folder: no temporary of a copy begun again is left.
  for (const auto& E : fs::directory_iterator(Folder)) EXPECT_EQ(E.path().extension(), ".ksv") << E.path();
}

// A document no longer than one step is written whole in the tick, never left to a step a
// key may overtake; a longer one is begun in steps.
TEST_F(AutoSaveStoreTest, ADocumentBelowTheStepSizeIsWrittenWholeInTheTick) {
  const struct {
    const char* Name;
    size_t Size;
    bool Stepped;
  } Cases[] = {{"shorter than a step", 999, false}, {"one step", 1000, false}, {"longer", 1001, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Store.DeleteAll();
    const std::string Text(C.Size, 'x');
    TAutoSaveDocument D = SteppedDoc("/s/a.php", 7, Text);
    D.SaveSize = [&Text] { return uint64_t(Text.size()); };
    Store.Tick({D}, 1000);
    EXPECT_EQ(Store.GetWriting(), C.Stepped);
    if (!C.Stepped) EXPECT_EQ(Copy("/s/a.php"), Text);
  }
}

TEST_F(AutoSaveStoreTest, TheLastTickWritesACopyBegunInStepsAtOnce) {
  const std::string New(5000, 'n');
  Store.Tick({SteppedDoc("/s/a.php", 1, "old")});
  const std::vector<TAutoSaveDocument> Now = {SteppedDoc("/s/a.php", 2, New)};
  Store.Tick(Now, 1000);
  Store.Continue(Now);
  ASSERT_TRUE(Store.GetWriting());
  Store.Tick(Now);  // the end of the session
  EXPECT_FALSE(Store.GetWriting());
  EXPECT_EQ(Copy("/s/a.php"), New);
}

// The end of the session finishes a copy begun in steps in one part from where it stands,
// byte for byte the copy written at once.
TEST_F(AutoSaveStoreTest, ACopyBegunInStepsIsFinishedInOnePartOfTheRest) {
  const std::string New(5000, 'n');
  Store.Tick({SteppedDoc("/s/a.php", 1, New)});
  const std::string AtOnce = klv::testing::ReadFileBytes(*klv::platform::NativePath(Store.CopyPathOf("/s/a.php")));
  int Parts = 0;
  const std::vector<TAutoSaveDocument> Now = {SteppedDoc("/s/a.php", 2, New, &Parts)};
  Store.Tick(Now, 1000);
  Store.Continue(Now);
  Store.Continue(Now);
  ASSERT_TRUE(Store.GetWriting());
  const int Before = Parts;
  EXPECT_TRUE(Store.Continue(Now, UINT64_MAX).empty());
  EXPECT_FALSE(Store.GetWriting());
  EXPECT_EQ(Parts, Before + 1);
  EXPECT_EQ(klv::testing::ReadFileBytes(*klv::platform::NativePath(Store.CopyPathOf("/s/a.php"))), AtOnce);
}

// A copy longer than the parts it is sent to the disk in (some megabytes) is still the
// copy of its text byte for byte, however the text reaches it.
TEST_F(AutoSaveStoreTest, ALongCopySentToTheDiskInPartsIsByteForByteTheFormattedCopy) {
  std::string Text;
  for (int I = 0; Text.size() < (uint64_t{20} << 20); ++I) Text += "row " + std::to_string(I) + " of the text\r\n";
  TAutoSaveHeader H;
  H.DocumentKey = "/s/long.php";
  H.Owner = Store.GetOwner();
  const std::string Want = FormatAutoSaveCopy(H, Text);
  const std::string Path = *klv::platform::NativePath(Store.CopyPathOf("/s/long.php"));
  auto InPieces = [&](uint64_t Stamp, size_t Piece) {
    TAutoSaveDocument D = SteppedDoc("/s/long.php", Stamp, Text);
    D.Write = [&Text, Piece](TStream& S) {
      for (size_t At = 0; At < Text.size(); At += Piece)
        S.WriteBuffer(Text.data() + At, int32_t(std::min(Piece, Text.size() - At)));
    };
    return D;
  };
  struct TCase {
    const char* Name;
    size_t Piece;    // the writes the text comes in, at once
    uint64_t Steps;  // 0: at once; else the step size of the timer's parts
  } Cases[] = {
      {"at once, one write", Text.size(), 0},
      {"at once, in writes of a megabyte", size_t{1} << 20, 0},
      {"in steps, then the rest in one part", 0, uint64_t{3} << 20},
  };
  uint64_t Stamp = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<TAutoSaveDocument> Now = {InPieces(++Stamp, C.Piece ? C.Piece : Text.size())};
    Store.Tick(Now, C.Steps);
    if (C.Steps) {
      ASSERT_TRUE(Store.GetWriting());
      Store.Continue(Now);
      Store.Continue(Now);
      EXPECT_TRUE(Store.Continue(Now, UINT64_MAX).empty());
    }
    EXPECT_FALSE(Store.GetWriting());
    EXPECT_TRUE(klv::testing::ReadFileBytes(Path) == Want);
  }
}

TEST_F(AutoSaveStoreTest, AFailedStepKeepsTheOldCopyAndIsReported) {
  Store.Tick({SteppedDoc("/s/a.php", 1, "old text")});
  const std::vector<TAutoSaveDocument> Now = {SteppedDoc("/s/a.php", 2, std::string(5000, 'n'))};
  Store.Tick(Now, 1000);
  klv::classlib::SetSafeSaveFaultHook(
      [](klv::classlib::TSaveStep S, size_t&) { return S == klv::classlib::TSaveStep::WriteTemporary ? ENOSPC : 0; });
  const auto Failed = Store.Continue(Now);
  klv::classlib::SetSafeSaveFaultHook(nullptr);
  ASSERT_EQ(Failed.size(), 1u);
  EXPECT_EQ(Failed[0].DocumentKey, "/s/a.php");
  EXPECT_FALSE(Store.GetWriting());
  EXPECT_EQ(Copy("/s/a.php"), "old text");
  Store.Tick(Now, 1000);  // tried again
  for (int Guard = 0; Store.GetWriting() && Guard < 100; ++Guard) Store.Continue(Now);
  EXPECT_EQ(Copy("/s/a.php"), std::string(5000, 'n'));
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
      const std::string Text = TextOf(klv::testing::ReadFileBytes(Entry.path().string()));
      EXPECT_TRUE(Text == "old a" || Text == NewA || Text == "old b" || Text == NewB || Text == "new c")
          << Name << " holds a torn text (" << Text.size() << " bytes), killed at " << KillAt;
    }
  }
  EXPECT_TRUE(Finished) << "the tick never ran to its end";
}

TEST(AutoSaveCopyFormat, AWholeCopyGivesItsTextAndDescription) {
  TAutoSaveHeader H;
  H.DocumentKey = "/site/odd\nname%.html";
  H.HasStamp = true;
  H.FileSize = 12;
  H.FileModifiedNs = 1700000000123456789;
  H.Owner = "boot 42 9000 :1";
  for (const std::string& Text : {std::string(), std::string("no line break at the end"), std::string("a\r\nb\r\n"),
                                  std::string("\nend 3 0000000000000000\n")}) {
    TAutoSaveHeader Back;
    std::string Got, Why;
    ASSERT_EQ(ParseAutoSaveCopy(FormatAutoSaveCopy(H, Text), Back, Got, Why), TAutoSaveCopyState::acsWhole) << Why;
    EXPECT_EQ(Got, Text);
    EXPECT_EQ(Back, H);
  }
}

TEST(AutoSaveCopyFormat, DamagedCopiesAreKnownAndGiveNoText) {
  TAutoSaveHeader H;
  H.DocumentKey = "/site/index.html";
  H.Owner = "boot 42 9000 :1";
  const std::string Whole = FormatAutoSaveCopy(H, "AAAABBBB\n");
  std::string Flipped = Whole;
  Flipped[Flipped.find("AAAA")] = 'Z';
  std::string LaterField = Whole;  // a later version's field is no damage
  LaterField.insert(LaterField.find("owner"), "encoding utf-8\n");
  const struct {
    const char* Why;
    std::string Bytes;
    TAutoSaveCopyState Want;
  } Cases[] = {
      {"emptied", "", TAutoSaveCopyState::acsDamaged},
      {"cut inside the header", Whole.substr(0, 30), TAutoSaveCopyState::acsDamaged},
      {"cut inside the text", Whole.substr(0, Whole.find("BBBB")), TAutoSaveCopyState::acsDamaged},
      {"cut inside the last line", Whole.substr(0, Whole.size() - 5), TAutoSaveCopyState::acsDamaged},
      {"without its last line break", Whole.substr(0, Whole.size() - 1), TAutoSaveCopyState::acsDamaged},
      {"a byte of the text changed", Flipped, TAutoSaveCopyState::acsDamaged},
      {"garbage after its start", Whole.substr(0, 25) + std::string(4096, '\xA7'), TAutoSaveCopyState::acsDamaged},
      {"a field of a later version", LaterField, TAutoSaveCopyState::acsDamaged},
      {"an earlier version's plain copy", "<p>plain text", TAutoSaveCopyState::acsLegacy},
      {"whole", Whole, TAutoSaveCopyState::acsWhole},
  };
  for (const auto& C : Cases) {
    TAutoSaveHeader Back;
    std::string Text, Why;
    EXPECT_EQ(ParseAutoSaveCopy(C.Bytes, Back, Text, Why), C.Want) << C.Why;
    if (C.Want == TAutoSaveCopyState::acsDamaged) {
      EXPECT_TRUE(Text.empty()) << C.Why;
      EXPECT_FALSE(Why.empty()) << C.Why;
    }
  }
  // A later version's field, written with its checksum, is skipped.
  const std::string Head = FormatAutoSaveHeader(H);
  std::string WithField = Head;
  WithField.insert(WithField.size() - 1, "encoding utf-8\n");
  WithField += "text";
  klv::classlib::TChecksum Sum;
  Sum.Add(WithField.data(), WithField.size());
  WithField += FormatAutoSaveTrailer(4, Sum.Value());
  TAutoSaveHeader Back;
  std::string Text, Why;
  EXPECT_EQ(ParseAutoSaveCopy(WithField, Back, Text, Why), TAutoSaveCopyState::acsWhole) << Why;
  EXPECT_EQ(Text, "text");
}

// A copy cut at any length short of whole starts as a copy does and is damaged: never
// plain text of an earlier version, which would be taken for the document's text.
TEST(AutoSaveCopyFormat, ACopyCutAtAnyLengthIsDamagedNeverPlainText) {
  TAutoSaveHeader H;
  H.DocumentKey = "/site/index.html";
  H.HasStamp = true;
  H.FileSize = 3;
  H.FileModifiedNs = 1700000000123456789;
  H.Owner = "boot 42 9000 :1";
  const std::string Whole = FormatAutoSaveCopy(H, "text\n");
  for (size_t N = 1; N < Whole.size(); ++N) {
    TAutoSaveHeader Back;
    std::string Text, Why;
    EXPECT_EQ(ParseAutoSaveCopy(Whole.substr(0, N), Back, Text, Why), TAutoSaveCopyState::acsDamaged) << N;
    EXPECT_TRUE(Text.empty()) << N;
  }
  // Another version's first line: a copy this version cannot verify, not plain text.
  TAutoSaveHeader Back;
  std::string Text, Why;
  EXPECT_EQ(ParseAutoSaveCopy("KLV auto-save copy 2\nkey /a\n\ntext", Back, Text, Why), TAutoSaveCopyState::acsDamaged);
  // Text that merely begins with the same letters as a copy is still plain text.
  EXPECT_EQ(ParseAutoSaveCopy("KLM notes", Back, Text, Why), TAutoSaveCopyState::acsLegacy);
  EXPECT_EQ(Text, "KLM notes");
}

// The document's file encoding travels in the copy's description; a copy without the field
// (an earlier version's) has none, and one this version cannot read leaves the text whole
// with the field kept for the report.
TEST(AutoSaveCopyFormat, TheFileEncodingIsKeptAndAnUnreadableOneIsNoDamage) {
  using klv::platform::TTextFileEncoding;
  TAutoSaveHeader H;
  H.DocumentKey = "/site/lang.php";
  H.Owner = "boot 42 9000 :1";
  for (const TTextFileEncoding E : {TTextFileEncoding::Bytes, TTextFileEncoding::Utf8, TTextFileEncoding::Utf8Bom}) {
    H.Encoding = E;
    TAutoSaveHeader Back;
    std::string Text, Why;
    ASSERT_EQ(ParseAutoSaveCopy(FormatAutoSaveCopy(H, "text"), Back, Text, Why), TAutoSaveCopyState::acsWhole) << Why;
    EXPECT_EQ(Back, H) << int(E);
  }
  // Written by another hand, with a checksum that holds.
  auto WithField = [&](const std::string& Field) {
    H.Encoding.reset();
    std::string Bytes = FormatAutoSaveHeader(H);
    if (!Field.empty()) Bytes.insert(Bytes.size() - 1, Field + "\n");
    Bytes += "text";
    klv::classlib::TChecksum Sum;
    Sum.Add(Bytes.data(), Bytes.size());
    return Bytes + FormatAutoSaveTrailer(4, Sum.Value());
  };
  const struct {
    const char* Why;
    std::string Field;
    std::optional<TTextFileEncoding> Want;
    std::string Bad;
  } Cases[] = {
      {"an earlier version's copy: no field", "", std::nullopt, ""},
      {"UTF-8 with the mark", "file-encoding 2", TTextFileEncoding::Utf8Bom, ""},
      {"a number no version wrote", "file-encoding 7", std::nullopt, "file-encoding 7"},
      {"a word", "file-encoding utf-8", std::nullopt, "file-encoding utf-8"},
      {"no value", "file-encoding", std::nullopt, "file-encoding"},
      {"a negative number", "file-encoding -1", std::nullopt, "file-encoding -1"},
  };
  for (const auto& C : Cases) {
    TAutoSaveHeader Back;
    std::string Text, Why;
    ASSERT_EQ(ParseAutoSaveCopy(WithField(C.Field), Back, Text, Why), TAutoSaveCopyState::acsWhole) << C.Why << Why;
    EXPECT_EQ(Text, "text") << C.Why;
    EXPECT_EQ(Back.Encoding, C.Want) << C.Why;
    EXPECT_EQ(Back.BadEncoding, C.Bad) << C.Why;
  }
}

// An owner that ran once and is gone: a child that has ended and been reaped.
std::string GoneOwner() {
  const pid_t Child = fork();
  if (Child == 0) _exit(0);
  waitpid(Child, nullptr, 0);
  std::string Mine = AutoSaveOwnerOfThisProcess();  // "<boot> <pid> <start> <display>"
  const size_t A = Mine.find(' '), B = Mine.find(' ', A + 1);
  return Mine.substr(0, A + 1) + std::to_string(Child) + Mine.substr(B);
}

TEST(AutoSaveOwners, OnlyARunningOwnerCountsAsRunning) {
  EXPECT_TRUE(AutoSaveOwnerRunning(AutoSaveOwnerOfThisProcess()));
  EXPECT_FALSE(AutoSaveOwnerRunning(GoneOwner()));
  std::string Mine = AutoSaveOwnerOfThisProcess();
  const size_t A = Mine.find(' '), B = Mine.find(' ', A + 1), C = Mine.find(' ', B + 1);
  EXPECT_FALSE(AutoSaveOwnerRunning(Mine.substr(0, B + 1) + "1" + Mine.substr(C))) << "same pid, another start";
  EXPECT_FALSE(AutoSaveOwnerRunning("another-boot" + Mine.substr(A))) << "before a reboot";
  EXPECT_FALSE(AutoSaveOwnerRunning(""));
  EXPECT_NE(AutoSaveOwnerTag(Mine), AutoSaveOwnerTag(GoneOwner()));
}

// A run that crashed (its owner is gone) and a start after it, over one registry and folder.
class AutoSaveRecoveryTest : public testing::Test {
 protected:
  klv::testing::PrivateRegistry Registry{"recover-reg"};
  klv::testing::TempFolder Data{"recover"};
  std::string Folder = Data.Path() + "/KLV_Save";
  std::string Crashed = GoneOwner();
  TAutoSaveStore Before{HKEY_CURRENT_USER, kSubKey, Folder, Crashed};

  std::string File(const std::string& Name, const std::string& Text) {
    const std::string P = Data.Path() + "/" + Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P;
  }
  // A document as read from its file now, changed to Text.
  static TAutoSaveDocument Doc(const std::string& Key, const std::string& Text) {
    TAutoSaveDocument D{Key, true, 1, [Text](TStream& S) { S.WriteBuffer(Text.data(), int32_t(Text.size())); }};
    struct stat St {};
    if (stat(Key.c_str(), &St) == 0) {
      D.HasFileStamp = true;
      D.FileSize = St.st_size;
      D.FileModifiedNs = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
    }
    return D;
  }
  // Sets a file's modification time Seconds from now.
  static void Touch(const std::string& Path, int Seconds) {
    const auto T = fs::file_time_type::clock::now() + std::chrono::seconds(Seconds);
    fs::last_write_time(Path, T);
  }
  TRecoveredCopy Only(std::vector<TRecoveredCopy> R) {
    EXPECT_EQ(R.size(), 1u);
    return R.empty() ? TRecoveredCopy{} : R[0];
  }
};

TEST_F(AutoSaveRecoveryTest, ACopyIsComparedWithItsFileBeforeItIsOffered) {
  const struct {
    const char* Why;
    std::string Copy;       // the copy's text
    std::string FileAfter;  // "" leaves the file as read; otherwise written after the copy
    int FileAge;            // the file's time against the copy's, in seconds (after the write)
    TRecoveryVerdict Want;
    bool CopyNewer = false;
  } Cases[] = {
      {"the file is as the document read it", "AAAA", "", 0, TRecoveryVerdict::rvOffer},
      // Written after the copy: asked, never dropped unasked, the file said to be newer.
      {"saved after the copy (killed right after Ctrl+S)", "AAAA", "AAAABBBB", +5, TRecoveryVerdict::rvAskBothChanged},
      {"touched after the crash", "AAAA", "=", +5, TRecoveryVerdict::rvAskBothChanged},
      {"appended to after the crash", "AAAA", "AAAA-read\nmore", +5, TRecoveryVerdict::rvAskBothChanged},
      {"replaced after the crash", "AAAA", "checked out", +5, TRecoveryVerdict::rvAskBothChanged},
      {"the file holds the copy's text", "AAAABBBB", "AAAABBBB", +5, TRecoveryVerdict::rvSameAsFile},
      {"both changed, the copy later", "AAAA-mine", "AAAA-theirs", -60, TRecoveryVerdict::rvAskBothChanged, true},
  };
  for (const auto& C : Cases) {
    const std::string F = File("doc.html", "AAAA-read");
    Touch(F, -120);
    TAutoSaveStore Run{HKEY_CURRENT_USER, kSubKey, Folder, Crashed};  // a run of its own for each case
    Run.Tick({Doc(F, C.Copy)});
    if (!C.FileAfter.empty()) {
      if (C.FileAfter != "=") File("doc.html", C.FileAfter);
      Touch(F, C.FileAge);
    }
    ASSERT_TRUE(Registry.Restart());
    TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
    const TRecoveredCopy R = Only(Next.Recover());
    EXPECT_EQ(R.Verdict, C.Want) << C.Why;
    EXPECT_EQ(R.DocumentKey, F) << C.Why;
    EXPECT_EQ(R.Text, C.Copy) << C.Why;
    EXPECT_EQ(R.CopyNewer, C.CopyNewer) << C.Why;
    // Taken over: the first tick of the new run deletes it, the list with it.
    Next.Tick({});
    EXPECT_TRUE(fs::is_empty(Folder)) << C.Why;
    EXPECT_TRUE(Next.ReadEntries().empty()) << C.Why;
  }
}

TEST_F(AutoSaveRecoveryTest, AnEarlierVersionsPlainCopyIsStillComparedWithItsFile) {
  const std::string Newer = File("newer.html", "saved later");
  const std::string Older = File("older.html", "as read");
  fs::create_directories(Folder);
  HKEY K = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kSubKey, &K), ERROR_SUCCESS);
  for (const std::string& Key : {Newer, Older}) {
    const std::string Path = Folder + "/" + AutoSaveCopyName(Key);
    std::ofstream(Path, std::ios::binary) << "typed before the crash";
    RegSetValueEx(K, Path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Key.c_str()), DWORD(Key.size() + 1));
  }
  RegCloseKey(K);
  Touch(Newer, +10);
  Touch(Older, -10);
  ASSERT_TRUE(Registry.Restart());
  TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
  const auto R = Next.Recover();
  ASSERT_EQ(R.size(), 2u);
  // Older or newer than its file, a copy without proof is never loaded into the file's
  // document: it is only ever opened apart, when the user wants it.
  for (const TRecoveredCopy& C : R) {
    EXPECT_TRUE(C.Legacy);
    EXPECT_EQ(C.Verdict, TRecoveryVerdict::rvUnverified) << C.DocumentKey;
    EXPECT_EQ(C.Text, "typed before the crash");
  }
}

TEST_F(AutoSaveRecoveryTest, ADamagedCopyIsSetAsideUnlistedAndNeverGivesText) {
  const std::string F = File("doc.html", "on disk");
  for (const char* Damage : {"emptied", "cut", "garbage"}) {
    TAutoSaveStore Run{HKEY_CURRENT_USER, kSubKey, Folder, Crashed};
    Run.Tick({Doc(F, "typed text")});
    const std::string Copy = *klv::platform::NativePath(Run.CopyPathOf(F));
    std::string Bytes = klv::testing::ReadFileBytes(Copy);
    if (std::string(Damage) == "emptied") Bytes.clear();
    if (std::string(Damage) == "cut") Bytes.resize(Bytes.size() / 2);
    if (std::string(Damage) == "garbage") Bytes = Bytes.substr(0, 25) + std::string(1 << 20, '\x01');
    std::ofstream(Copy, std::ios::binary | std::ios::trunc) << Bytes;
    ASSERT_TRUE(Registry.Restart());
    TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
    const TRecoveredCopy R = Only(Next.Recover());
    EXPECT_EQ(R.Verdict, TRecoveryVerdict::rvDamaged) << Damage;
    EXPECT_TRUE(R.Text.empty()) << Damage;
    EXPECT_FALSE(R.Why.empty()) << Damage;
    EXPECT_FALSE(fs::exists(Copy)) << Damage;
    ASSERT_FALSE(R.CopyPath.empty());
    EXPECT_EQ(klv::testing::ReadFileBytes(*klv::platform::NativePath(R.CopyPath)), Bytes) << "kept as it was";
    EXPECT_TRUE(Next.ReadEntries().empty()) << Damage;
    EXPECT_TRUE(Next.Recover().empty()) << "reported once: " << Damage;
    fs::remove(*klv::platform::NativePath(R.CopyPath));
  }
  EXPECT_EQ(klv::testing::ReadFileBytes(F), "on disk");
}

// Names already taken beside a damaged copy (earlier damaged copies, a link to nowhere)
// are never replaced: the copy takes the next free one, or stays where it is when all its
// names are taken. Both ways of refusing a taken name are checked.
TEST_F(AutoSaveRecoveryTest, ADamagedCopyIsNeverSetAsideOverAnEarlierOne) {
  const struct {
    const char* Name;
    int TakenNumbered;  // ".damaged.1" .. ".damaged.N" taken besides ".damaged"
    const char* Want;   // the suffix it goes to; nothing: it stays in place
  } Cases[] = {
      {"the first numbered name is free", 0, ".damaged.1"},
      {"some numbered names are taken", 3, ".damaged.4"},
      {"every name is taken", 999, nullptr},
  };
  const std::string F = File("doc.html", "on disk");
  for (const bool Fallback : {false, true}) {
    klv::platform::ForceRenameNoReplaceFallbackForTest(Fallback);
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + (Fallback ? ", without a no-replace rename" : ""));
      TAutoSaveStore Run{HKEY_CURRENT_USER, kSubKey, Folder, Crashed};
      Run.Tick({Doc(F, "typed text")});
      const std::string Copy = *klv::platform::NativePath(Run.CopyPathOf(F));
      std::string Damaged = klv::testing::ReadFileBytes(Copy);
      Damaged.resize(Damaged.size() / 2);
      std::ofstream(Copy, std::ios::binary | std::ios::trunc) << Damaged;
      std::ofstream(Copy + ".damaged", std::ios::binary) << "earlier";
      for (int N = 1; N <= C.TakenNumbered; ++N)
        if (N == 2)
          fs::create_symlink(Folder + "/nowhere", Copy + ".damaged.2");
        else
          std::ofstream(Copy + ".damaged." + std::to_string(N), std::ios::binary) << "earlier " << N;
      ASSERT_TRUE(Registry.Restart());
      TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
      const TRecoveredCopy R = Only(Next.Recover());
      EXPECT_EQ(R.Verdict, TRecoveryVerdict::rvDamaged);
      const std::string Now = *klv::platform::NativePath(R.CopyPath);
      EXPECT_EQ(Now, C.Want ? Copy + C.Want : Copy);
      EXPECT_EQ(klv::testing::ReadFileBytes(Now), Damaged);
      EXPECT_EQ(klv::testing::ReadFileBytes(Copy + ".damaged"), "earlier");
      for (int N = 1; N <= C.TakenNumbered; ++N) {
        const std::string Earlier = Copy + ".damaged." + std::to_string(N);
        if (N == 2)
          EXPECT_TRUE(fs::is_symlink(Earlier));
        else
          ASSERT_EQ(klv::testing::ReadFileBytes(Earlier), "earlier " + std::to_string(N));
      }
      std::vector<fs::path> Left;
      for (const auto& E : fs::directory_iterator(Folder)) Left.push_back(E.path());
      for (const fs::path& P : Left) fs::remove(P);
      RegDeleteTree(HKEY_CURRENT_USER, kSubKey);
    }
  }
  klv::platform::ForceRenameNoReplaceFallbackForTest(false);
  EXPECT_EQ(klv::testing::ReadFileBytes(F), "on disk");
}

TEST_F(AutoSaveRecoveryTest, CopiesAreFoundWithoutTheRegistry) {
  const std::string F = File("doc.html", "on disk");
  Before.Tick({Doc(F, "typed"), Doc(Cp1251("Документ 2"), "draft")});
  RegDeleteTree(HKEY_CURRENT_USER, kSubKey);  // as when a damaged registry file was set aside
  ASSERT_TRUE(Registry.Restart());
  TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
  const auto R = Next.Recover();
  ASSERT_EQ(R.size(), 2u);
  std::set<std::string> Keys;
  for (const auto& C : R) {
    EXPECT_EQ(C.Verdict, TRecoveryVerdict::rvOffer);
    Keys.insert(C.DocumentKey + "=" + C.Text);
  }
  EXPECT_EQ(Keys, (std::set<std::string>{F + "=typed", Cp1251("Документ 2") + "=draft"}));
  // A file in the folder that is not a copy under its own name is left alone.
  std::ofstream(Folder + "/stray.ksv") << "not a copy";
  TAutoSaveStore Again{HKEY_CURRENT_USER, kSubKey, Folder};
  for (const auto& C : Again.Recover()) EXPECT_NE(C.DocumentKey, "stray") << C.CopyPath;
}

TEST_F(AutoSaveRecoveryTest, ARunningCopysCopiesAreNeitherOfferedNorDeleted) {
  const std::string F = File("doc.html", "on disk");
  // This process plays the first running copy; the second one has an owner of its own.
  TAutoSaveStore First{HKEY_CURRENT_USER, kSubKey, Folder};
  TAutoSaveStore Second{HKEY_CURRENT_USER, kSubKey, Folder, "boot 1 1 :2"};
  First.Tick({Doc(F, "first's text")});
  Second.Tick({Doc(F, "second's text")});
  EXPECT_NE(First.CopyPathOf(F), Second.CopyPathOf(F)) << "the same file edited in both: two copies";
  Before.Tick({Doc(Cp1251("Документ 1"), "crashed")});

  TAutoSaveStore Third{HKEY_CURRENT_USER, kSubKey, Folder, "boot 1 2 :3"};
  std::vector<std::string> Offered;
  for (const auto& C : Third.Recover()) Offered.push_back(C.Text);
  // The first copy runs; the second's owner and the crashed one do not.
  std::sort(Offered.begin(), Offered.end());
  EXPECT_EQ(Offered, (std::vector<std::string>{"crashed", "second's text"}));

  Second.DeleteAll();  // a normal end of the second: its own copy only
  EXPECT_TRUE(fs::exists(*klv::platform::NativePath(First.CopyPathOf(F))));
  EXPECT_TRUE(First.KeyExists());
  First.DeleteAll();
  Third.DeleteAll();
  EXPECT_FALSE(First.KeyExists());
  EXPECT_TRUE(fs::is_empty(Folder));
}

TEST_F(AutoSaveRecoveryTest, RetireDeletesTheCopyAndItsValueAtOnce) {
  const std::string F = File("doc.html", "on disk");
  TAutoSaveStore Store{HKEY_CURRENT_USER, kSubKey, Folder};
  Store.Tick({Doc(F, "typed"), Doc(Cp1251("Документ 1"), "draft")});
  EXPECT_TRUE(Store.Retire(F));
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(Store.CopyPathOf(F))));
  ASSERT_TRUE(Registry.Restart());  // what a kill right now leaves
  const auto Entries = Store.ReadEntries();
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].DocumentKey, Cp1251("Документ 1"));
}

TEST_F(AutoSaveRecoveryTest, CopiesAndTheirFolderArePrivate) {
  fs::create_directories(Folder);
  fs::permissions(Folder, fs::perms(0755));
  TAutoSaveStore Store{HKEY_CURRENT_USER, kSubKey, Folder};
  Store.Tick({Doc(Cp1251("Документ 1"), "secret")});
  struct stat St {};
  ASSERT_EQ(stat(Folder.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u) << "a wider folder is narrowed";
  ASSERT_EQ(stat(klv::platform::NativePath(Store.CopyPathOf(Cp1251("Документ 1")))->c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
}

TEST_F(AutoSaveRecoveryTest, ATickThatCannotWriteSaysWhichAndTriesAgain) {
  TAutoSaveStore Store{HKEY_CURRENT_USER, kSubKey, Folder};
  klv::classlib::TSaveFaultScope Full(
      [](klv::classlib::TSaveStep S, size_t&) { return S == klv::classlib::TSaveStep::WriteTemporary ? ENOSPC : 0; });
  auto Failed = Store.Tick({Doc(Cp1251("Документ 1"), "draft")});
  ASSERT_EQ(Failed.size(), 1u);
  EXPECT_EQ(Failed[0].DocumentKey, Cp1251("Документ 1"));
  EXPECT_FALSE(Failed[0].Message.empty());
  klv::classlib::SetSafeSaveFaultHook(nullptr);
  EXPECT_TRUE(Store.Tick({Doc(Cp1251("Документ 1"), "draft")}).empty()) << "written at the next tick";
}

TEST(AutoSaveSession, TheOpenDocumentsReadBackAndMalformedListsAreRefused) {
  const std::vector<TSessionDocument> Docs = {
      {"/site/index.html", false, 3, 4}, {Cp1251("Документ 2"), true, 0, 0}, {"/odd name\n%.txt", false, 7, 0}};
  std::vector<TSessionDocument> Back;
  ASSERT_TRUE(ParseSession(FormatSession(Docs), Back));
  EXPECT_EQ(Back, Docs);
  EXPECT_TRUE(ParseSession("", Back));
  EXPECT_TRUE(Back.empty());
  // A later version's field after the key is skipped.
  ASSERT_TRUE(ParseSession("* 1 2 /my%20page.html encoding=utf-8\n", Back));
  EXPECT_EQ(Back, (std::vector<TSessionDocument>{{"/my page.html", true, 1, 2}}));
  const struct {
    const char* Why;
    std::string Text;
  } Bad[] = {
      {"no key", "- 1 2\n"},
      {"an empty key", "- 1 2 \n"},
      {"a mark other than * and -", "+ 1 2 /a\n"},
      {"a negative start", "- -1 2 /a\n"},
      {"a length past 32 bits", "- 1 4294967296 /a\n"},
      {"no number", "- x 2 /a\n"},
      {"a bad escape", "- 1 2 /a%G0\n"},
      {"the last line cut", "- 1 2 /a\n- 3 4 /b"},
      {"an unescaped blank in the key", "- 1 2 /a b\n"},
      {"a later field without its name", "- 1 2 /a =utf-8\n"},
  };
  for (const auto& C : Bad) {
    EXPECT_FALSE(ParseSession(C.Text, Back)) << C.Why;
    EXPECT_TRUE(Back.empty()) << C.Why;
  }
}

TEST(AutoSaveSession, EachDocumentKeepsItsFileEncodingAndAnUnreadableOneIsKeptForTheReport) {
  using klv::platform::TTextFileEncoding;
  const std::vector<TSessionDocument> Docs = {{"/site/a.php", true, 1, 0, TTextFileEncoding::Utf8Bom, ""},
                                              {"/site/b.php", false, 0, 0, TTextFileEncoding::Bytes, ""},
                                              {"/site/old.php", false, 0, 0, std::nullopt, ""}};
  const std::string Text = FormatSession(Docs);
  EXPECT_NE(Text.find("/site/a.php file-encoding=2\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("/site/old.php\n"), std::string::npos) << "nothing known, nothing written: " << Text;
  std::vector<TSessionDocument> Back;
  ASSERT_TRUE(ParseSession(Text, Back));
  EXPECT_EQ(Back, Docs);
  // A field this version cannot read: the document still reopens, the field is told.
  ASSERT_TRUE(ParseSession("- 0 0 /a.php file-encoding=9\n* 0 0 /b.php file-encoding=utf8 later=1\n", Back));
  EXPECT_EQ(Back, (std::vector<TSessionDocument>{{"/a.php", false, 0, 0, std::nullopt, "file-encoding=9"},
                                                 {"/b.php", true, 0, 0, std::nullopt, "file-encoding=utf8"}}));
}

// A copy of a UTF-8 document holds the document's Windows-1251 text: the file holding that
// text as UTF-8 holds the copy's text already, and nothing is offered.
TEST_F(AutoSaveRecoveryTest, AUtf8FileThatHoldsTheCopysTextIsTheSameAsTheCopy) {
  using klv::platform::TTextFileEncoding;
  const struct {
    const char* Why;
    TTextFileEncoding Encoding;
    std::string FileAfter;
    TRecoveryVerdict Want;
  } Cases[] = {
      {"UTF-8", TTextFileEncoding::Utf8, "Жук\n", TRecoveryVerdict::rvSameAsFile},
      {"UTF-8 with the mark", TTextFileEncoding::Utf8Bom, "\xEF\xBB\xBFЖук\n", TRecoveryVerdict::rvSameAsFile},
      {"the mark missing", TTextFileEncoding::Utf8Bom, "Жук\n", TRecoveryVerdict::rvAskBothChanged},
      {"Windows-1251 bytes", TTextFileEncoding::Bytes, "\xC6\xF3\xEA\n", TRecoveryVerdict::rvSameAsFile},
  };
  for (const auto& C : Cases) {
    const std::string F = File("doc.php", "read");
    Touch(F, -120);
    TAutoSaveStore Run{HKEY_CURRENT_USER, kSubKey, Folder, Crashed};
    TAutoSaveDocument D = Doc(F, Cp1251("Жук") + "\n");
    D.Encoding = C.Encoding;
    Run.Tick({D});
    File("doc.php", C.FileAfter);
    Touch(F, +5);
    ASSERT_TRUE(Registry.Restart());
    TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
    const TRecoveredCopy R = Only(Next.Recover());
    EXPECT_EQ(R.Verdict, C.Want) << C.Why;
    EXPECT_EQ(R.Header.Encoding, C.Encoding) << C.Why;
    Next.Tick({});
  }
}

// A session of a hundred thousand documents, each named twice, comes back once each in its
// order: the documents already taken are found in a set, not by a search of the list.
TEST_F(AutoSaveRecoveryTest, AHugeSessionComesBackOnceEachInItsOrder) {
  constexpr int Count = 100000;
  std::vector<TSessionDocument> Docs;
  for (int Round = 0; Round < 2; ++Round)
    for (int I = 0; I < Count; ++I) Docs.push_back({"/s/f" + std::to_string(I) + ".html", false, Round, 0});
  std::string Message;
  ASSERT_TRUE(Before.WriteSession(Docs, Message)) << Message;
  ASSERT_TRUE(Registry.Restart());
  TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder};
  Next.Recover();
  const std::vector<TSessionDocument>& Back = Next.RecoveredSession();
  ASSERT_EQ(Back.size(), size_t(Count));
  for (int I = 0; I < Count; I += 9973) {
    EXPECT_EQ(Back[size_t(I)].Key, "/s/f" + std::to_string(I) + ".html");
    EXPECT_EQ(Back[size_t(I)].SelStart, 0) << "the first naming is kept";
  }
}

TEST_F(AutoSaveRecoveryTest, TheSessionOfACrashedRunIsFoundAndDroppedOnceReplaced) {
  const std::vector<TSessionDocument> Docs = {{"/s/a.html", false, 1, 0}, {"/s/b.html", true, 5, 2}};
  std::string Message;
  ASSERT_TRUE(Before.WriteSession(Docs, Message)) << Message;
  // Written only when changed: a file removed behind the store's back stays away.
  fs::remove(*klv::platform::NativePath(Before.SessionPath()));
  ASSERT_TRUE(Before.WriteSession(Docs, Message));
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(Before.SessionPath())));
  ASSERT_TRUE(Before.WriteSession({Docs[1]}, Message));
  ASSERT_TRUE(Before.WriteSession(Docs, Message));

  // A running copy's session is not another start's to reopen.
  TAutoSaveStore Live{HKEY_CURRENT_USER, kSubKey, Folder};
  ASSERT_TRUE(Live.WriteSession({{"/s/live.html", true, 0, 0}}, Message));
  RegDeleteTree(HKEY_CURRENT_USER, kSubKey);  // the session needs no registry
  TAutoSaveStore Next{HKEY_CURRENT_USER, kSubKey, Folder, "boot 1 2 :0"};
  EXPECT_TRUE(Next.Recover().empty());
  EXPECT_EQ(Next.RecoveredSession(), Docs);
  ASSERT_TRUE(Next.WriteSession({{"/s/a.html", true, 0, 0}}, Message));
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(Before.SessionPath()))) << "the crashed run's, reopened";
  EXPECT_TRUE(fs::exists(*klv::platform::NativePath(Live.SessionPath())));
  Next.DeleteAll();
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(Next.SessionPath()))) << "a normal end";
  // A run that ends normally before its first tick drops the session it reopened too.
  ASSERT_TRUE(Before.WriteSession({Docs[0]}, Message));
  TAutoSaveStore Quick{HKEY_CURRENT_USER, kSubKey, Folder, "boot 1 4 :0"};
  Quick.Recover();
  ASSERT_EQ(Quick.RecoveredSession().size(), 1u);
  Quick.DeleteAll();
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(Before.SessionPath())));

  // A damaged session is reported and set aside like a damaged copy.
  ASSERT_TRUE(Before.WriteSession({Docs[0]}, Message));
  const std::string Path = *klv::platform::NativePath(Before.SessionPath());
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << "garbage";
  TAutoSaveStore Third{HKEY_CURRENT_USER, kSubKey, Folder, "boot 1 3 :0"};
  const auto R = Third.Recover();
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Verdict, TRecoveryVerdict::rvDamaged);
  EXPECT_TRUE(Third.RecoveredSession().empty());
  EXPECT_TRUE(fs::exists(Path + ".damaged"));
}

}  // namespace
