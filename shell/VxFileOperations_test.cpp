// The file operations on scratch trees: taken names are asked about and answered as
// told, Cancel leaves no partial file, failures name the item and the reason, the Trash
// keeps a record of each item, links point at their source.
#include "shell/VxFileOperations.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/TestSupport.h"

namespace fs = std::filesystem;
using klv::testing::ReadFileBytes;
using klv::testing::TempFolder;

namespace {

// Makes the parent folders first, so a test can name a deep path in one call. The stream is a
// temporary: it is flushed and closed at the end of the statement, so the bytes are in the file
// before the operation under test looks at it. An existing file is emptied and written anew.
void WriteFile(const std::string& Path, const std::string& Bytes) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// Answers questions from a script and records them.
class ScriptedCallbacks : public TFileOpCallbacks {
 public:
  // The default answer stops the whole run, so a test that expects no question ends up Cancelled
  // if one is asked.
  TFileOpChoice Conflict{TFileOpAnswer::Cancel, false};
  TFileOpChoice Trash{TFileOpAnswer::Skip, false};
  std::vector<std::string> Asked;  // "conflict:<target>" / "trash:<path>"
  // Runs inside TFileOperation::Run on the test's own thread, which lets a hook cancel the
  // operation or kill the process in the middle of a copy.
  std::function<void(const TFileOpProgress&)> OnProgress;

  // Records the target alone: the tests compare which taken name was asked about, in the order of
  // the questions.
  TFileOpChoice AskConflict(const std::string&, const std::string& Target) override {
    Asked.push_back("conflict:" + Target);
    return Conflict;
  }
  TFileOpChoice AskDeleteForGood(const std::string& Path, const std::string& Reason) override {
    Asked.push_back("trash:" + Path);
    LastReason = Reason;
    return Trash;
  }
  void Progress(const TFileOpProgress& P) override {
    if (OnProgress) OnProgress(P);
  }
  std::string LastReason;
};

// Runs the operation to its end on the calling thread and returns a copy of its outcome, since Op
// dies with this call. Live receives the address of that local Op, so the pointer is good for
// callbacks during the run and must not be used after the return.
TFileTransferOutcome RunOp(TFileOpKind Kind, std::vector<std::string> Sources, const std::string& Target,
                           ScriptedCallbacks& C, const std::string& TrashRoot = {}, TFileOperation** Live = nullptr) {
  TFileOpRequest R;
  R.Kind = Kind;
  R.Sources = std::move(Sources);
  R.TargetFolder = Target;
  R.TrashRoot = TrashRoot;
  TFileOperation Op(R, C);
  // Set before Run, because the progress hook that uses the pointer is called from within Run.
  if (Live) *Live = &Op;
  Op.Run();
  return Op.Outcome();
}

// Lists one level of the folder, names starting with a dot included, so half-made copies show up
// too. The order of directory_iterator is unspecified; sorting makes the result comparable with a
// fixed list.
std::vector<std::string> Names(const std::string& Folder) {
  std::vector<std::string> V;
  for (const auto& E : fs::directory_iterator(Folder)) V.push_back(E.path().filename().string());
  std::sort(V.begin(), V.end());
  return V;
}

// A scratch folder on /dev/shm (another mount than /tmp on most machines).
class ShmFolder {
 public:
  // mkdtemp writes the final name into the template's own buffer. If it fails, FPath stays empty,
  // OtherMountThan answers false and the tests leave out their cross-mount part.
  ShmFolder() {
    std::string Template = "/dev/shm/klv-fileops-XXXXXX";
    if (mkdtemp(Template.data())) FPath = Template;
  }
  ~ShmFolder() {
    std::error_code E;
    // The overload with an error code does not throw for a file system error, which matters in a
    // destructor that may run while a failed test unwinds.
    if (!FPath.empty()) fs::remove_all(FPath, E);
  }
  const std::string& Path() const { return FPath; }
  // True when it exists and lies on another mount than Other.
  bool OtherMountThan(const std::string& Other) const {
    return !FPath.empty() && DeviceOfPath(FPath) != DeviceOfPath(Other);
  }

 private:
  std::string FPath;
};

}  // namespace

// The plain names are not on disk here: FreeNameIn does not ask whether the name itself is taken,
// it numbers from 2 at once. The dot of ".bashrc" starts the name and is no extension, and a
// folder's dot is not one either.
TEST(FileOperations, FreeNameKeepsTheExtensionAndSkipsTakenNumbers) {
  TempFolder T("fileops-names");
  // Takes the number 2 for "b.txt", so the search goes on and has to end at "b (3).txt".
  WriteFile(T.Path() + "/b (2).txt", "x");
  struct Case {
    const char* Name;
    std::string Given;
    bool Folder;
    std::string Expected;
  } Cases[] = {
      {"file with extension", "a.txt", false, "a (2).txt"},
      {"file without extension", "Makefile", false, "Makefile (2)"},
      {"hidden file has no extension", ".bashrc", false, ".bashrc (2)"},
      {"folder keeps its dot", "x.d", true, "x.d (2)"},
      {"taken number skipped", "b.txt", false, "b (3).txt"},
      {"double extension: the last one", "c.tar.gz", false, "c.tar (2).gz"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FreeNameIn(T.Path(), C.Given, C.Folder), C.Expected) << C.Name;
}

// A name taken in the target folder: each answer, for a copy and for a move.
TEST(FileOperations, TakenNameIsAskedAndAnsweredAsTold) {
  struct Case {
    const char* Name;
    TFileOpKind Kind;
    TFileOpAnswer Answer;
    std::string TargetAfter;  // the bytes of dst/a.txt afterwards
    bool SecondCopy;          // "a (2).txt" holds the source's bytes
    bool SourceStays;
    bool Cancelled;
    bool OtherCopied;  // the second source z.txt reached the target
  } Cases[] = {
      {"copy replace", TFileOpKind::Copy, TFileOpAnswer::Replace, "new", false, true, false, true},
      {"copy skip", TFileOpKind::Copy, TFileOpAnswer::Skip, "old", false, true, false, true},
      {"copy keep both", TFileOpKind::Copy, TFileOpAnswer::KeepBoth, "old", true, true, false, true},
      {"copy cancel", TFileOpKind::Copy, TFileOpAnswer::Cancel, "old", false, true, true, false},
      {"move replace", TFileOpKind::Move, TFileOpAnswer::Replace, "new", false, false, false, true},
      {"move skip", TFileOpKind::Move, TFileOpAnswer::Skip, "old", false, true, false, true},
      {"move keep both", TFileOpKind::Move, TFileOpAnswer::KeepBoth, "old", true, false, false, true},
      {"move cancel", TFileOpKind::Move, TFileOpAnswer::Cancel, "old", false, true, true, false},
  };
  // Each case gets a fresh scratch folder, since a replace or a move changes the tree that the
  // next case relies on.
  for (const Case& C : Cases) {
    TempFolder T("fileops-conflict");
    const std::string Src = T.Path() + "/src", Dst = T.Path() + "/dst";
    WriteFile(Src + "/a.txt", "new");
    // This name is free in the target, so it raises no question. Whether it arrives shows if the
    // run went on after the answer about a.txt: it does after Replace, Skip and KeepBoth, and does
    // not after Cancel.
    WriteFile(Src + "/z.txt", "zz");
    WriteFile(Dst + "/a.txt", "old");
    ScriptedCallbacks Cb;
    Cb.Conflict = {C.Answer, false};
    const auto Out = RunOp(C.Kind, {Src + "/a.txt", Src + "/z.txt"}, Dst, Cb);
    // Exactly one question, with the full target path, also when the answer is Cancel.
    EXPECT_EQ(Cb.Asked, std::vector<std::string>{"conflict:" + Dst + "/a.txt"}) << C.Name;
    EXPECT_EQ(ReadFileBytes(Dst + "/a.txt"), C.TargetAfter) << C.Name;
    EXPECT_EQ(fs::exists(Dst + "/a (2).txt"), C.SecondCopy) << C.Name;
    if (C.SecondCopy) EXPECT_EQ(ReadFileBytes(Dst + "/a (2).txt"), "new") << C.Name;
    EXPECT_EQ(fs::exists(Src + "/a.txt"), C.SourceStays) << C.Name;
    EXPECT_EQ(Out.Cancelled, C.Cancelled) << C.Name;
    EXPECT_EQ(fs::exists(Dst + "/z.txt"), C.OtherCopied) << C.Name;
    // Skipping or cancelling is the user's choice and must not be listed as a failure.
    EXPECT_TRUE(Out.Failed.empty()) << C.Name << ": " << (Out.Failed.empty() ? "" : Out.Failed[0]);
    // Nothing half-made stays behind in the target.
    for (const std::string& N : Names(Dst)) EXPECT_EQ(N.find(".klv-partial"), std::string::npos) << C.Name;
  }
}

// Three taken names, but one question: the first answer carries ForAll, so it is kept for the
// other two conflicts and all three files are replaced.
TEST(FileOperations, AnswerForAllIsAskedOnce) {
  TempFolder T("fileops-forall");
  const std::string Src = T.Path() + "/src", Dst = T.Path() + "/dst";
  for (const char* N : {"a", "b", "c"}) {
    WriteFile(Src + "/" + N, std::string("new-") + N);
    WriteFile(Dst + "/" + N, "old");
  }
  ScriptedCallbacks Cb;
  Cb.Conflict = {TFileOpAnswer::Replace, true};
  const auto Out = RunOp(TFileOpKind::Copy, {Src + "/a", Src + "/b", Src + "/c"}, Dst, Cb);
  EXPECT_EQ(Cb.Asked.size(), 1u);
  for (const char* N : {"a", "b", "c"}) EXPECT_EQ(ReadFileBytes(Dst + "/" + N), std::string("new-") + N);
  EXPECT_EQ(Out.Done.size(), 3u);
}

// Replace works across kinds: the file x takes the place of a folder with contents, and the folder
// y the place of a file. The old item must go as a whole, not be merged with the new one.
TEST(FileOperations, ReplacingAFolderWithAFileAndBack) {
  TempFolder T("fileops-kinds");
  const std::string Src = T.Path() + "/src", Dst = T.Path() + "/dst";
  WriteFile(Src + "/x", "file");
  WriteFile(Dst + "/x/inner", "was a folder");
  WriteFile(Src + "/y/inner", "folder");
  WriteFile(Dst + "/y", "was a file");
  ScriptedCallbacks Cb;
  Cb.Conflict = {TFileOpAnswer::Replace, true};
  const auto Out = RunOp(TFileOpKind::Copy, {Src + "/x", Src + "/y"}, Dst, Cb);
  // The message is evaluated when the check fails, and then the list has a first element to show.
  EXPECT_TRUE(Out.Failed.empty()) << Out.Failed[0];
  EXPECT_EQ(ReadFileBytes(Dst + "/x"), "file");
  EXPECT_EQ(ReadFileBytes(Dst + "/y/inner"), "folder");
  // Also proves that no old item stepped aside is left under a hidden name, since Names lists
  // those as well.
  EXPECT_EQ(Names(Dst), (std::vector<std::string>{"x", "y"}));
}

// The same folder as source and target: a copy gets "name (2)" unasked, a move does nothing.
TEST(FileOperations, OwnFolderAsTarget) {
  TempFolder T("fileops-own");
  WriteFile(T.Path() + "/d/a.txt", "A");
  ScriptedCallbacks Cb;
  auto Out = RunOp(TFileOpKind::Copy, {T.Path() + "/d/a.txt"}, T.Path() + "/d", Cb);
  EXPECT_TRUE(Cb.Asked.empty());
  // The copy sorts first because the space in "a (2).txt" comes before the dot of "a.txt".
  EXPECT_EQ(Names(T.Path() + "/d"), (std::vector<std::string>{"a (2).txt", "a.txt"}));
  Out = RunOp(TFileOpKind::Move, {T.Path() + "/d/a.txt"}, T.Path() + "/d", Cb);
  EXPECT_TRUE(Cb.Asked.empty());
  // A move onto itself counts as done, not as skipped or failed, and the file must keep its bytes.
  EXPECT_EQ(Out.Done.size(), 1u);
  EXPECT_EQ(ReadFileBytes(T.Path() + "/d/a.txt"), "A");
}

TEST(FileOperations, CopyOfATreeKeepsContentsLinksAndModes) {
  TempFolder T("fileops-tree");
  const std::string Src = T.Path() + "/src/top";
  WriteFile(Src + "/one.txt", "1");
  WriteFile(Src + "/sub/two.txt", "22");
  WriteFile(Src + "/sub/deeper/three", "333");
  // The link's text is relative, so the copied link has to lead to the copied sub/two.txt. The
  // checks below look at both the text and the bytes read through the link.
  ASSERT_EQ(symlink("sub/two.txt", (Src + "/link").c_str()), 0);
  // Mode 0640 differs from what a new file gets under the common umask 022 (0644), so finding it
  // on the copy shows that the mode was carried over.
  chmod((Src + "/one.txt").c_str(), 0640);
  fs::create_directories(T.Path() + "/dst");
  ScriptedCallbacks Cb;
  const auto Out = RunOp(TFileOpKind::Copy, {Src}, T.Path() + "/dst", Cb);
  // Done holds the source as it was requested, once for the whole tree, not one entry per file
  // inside.
  ASSERT_EQ(Out.Done, std::vector<std::string>{Src});
  const std::string D = T.Path() + "/dst/top";
  EXPECT_EQ(ReadFileBytes(D + "/sub/deeper/three"), "333");
  EXPECT_EQ(fs::read_symlink(D + "/link"), "sub/two.txt");
  EXPECT_EQ(ReadFileBytes(D + "/link"), "22");
  struct stat St;
  ASSERT_EQ(stat((D + "/one.txt").c_str(), &St), 0);
  // The mask drops the file type bits that st_mode carries beside the permissions.
  EXPECT_EQ(St.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFileBytes(Src + "/one.txt"), "1");
}

// Each failure has the form "path: reason". The path is the item at fault: the source in three
// cases, but the target when that is a plain file. The cases share one tree, as none of them may
// change it; the last check confirms this for the file two of them would have moved or copied into
// its own subfolder.
TEST(FileOperations, FailuresNameTheItemAndTheReason) {
  TempFolder T("fileops-fail");
  WriteFile(T.Path() + "/d/sub/a", "a");
  WriteFile(T.Path() + "/plain", "p");
  struct Case {
    const char* Name;
    TFileOpKind Kind;
    std::string Source, Target, Expected;
  } Cases[] = {
      {"missing source", TFileOpKind::Copy, T.Path() + "/nothing", T.Path() + "/d",
       T.Path() + "/nothing: No such file or directory"},
      {"target is a file", TFileOpKind::Copy, T.Path() + "/d/sub/a", T.Path() + "/plain",
       T.Path() + "/plain: not a folder"},
      {"folder into itself", TFileOpKind::Copy, T.Path() + "/d", T.Path() + "/d/sub",
       T.Path() + "/d: a folder cannot go into itself"},
      {"folder moved into itself", TFileOpKind::Move, T.Path() + "/d", T.Path() + "/d/sub",
       T.Path() + "/d: a folder cannot go into itself"},
  };
  for (const Case& C : Cases) {
    ScriptedCallbacks Cb;
    const auto Out = RunOp(C.Kind, {C.Source}, C.Target, Cb);
    // One failure and nothing else: a refused source is reported once, and nothing of it counts as
    // done.
    EXPECT_EQ(Out.Failed, std::vector<std::string>{C.Expected}) << C.Name;
    EXPECT_TRUE(Out.Done.empty()) << C.Name;
  }
  EXPECT_EQ(ReadFileBytes(T.Path() + "/d/sub/a"), "a");
}

TEST(FileOperations, CancelLeavesNoPartialFile) {
  TempFolder T("fileops-cancel");
  const std::string Big = T.Path() + "/big.bin";
  // 24 << 20 is 25,165,824 bytes. The file has to be large enough for a progress report to arrive
  // before the copy is whole.
  WriteFile(Big, std::string(size_t(24) << 20, 'b'));
  WriteFile(T.Path() + "/after.txt", "later");
  fs::create_directories(T.Path() + "/dst");
  for (TFileOpKind Kind : {TFileOpKind::Copy, TFileOpKind::Move}) {
    ScriptedCallbacks Cb;
    // Null until RunOp fills it through Live just before Run. The hook captures the variable by
    // reference, so it sees the filled pointer.
    TFileOperation* Op = nullptr;
    Cb.OnProgress = [&](const TFileOpProgress& P) {
      // Waits for the first bytes, so the cancel falls into the copy itself and not before it has
      // begun.
      if (P.BytesDone > 0) Op->Cancel();
    };
    // A move to another mount copies too.
    ShmFolder Shm;
    // Without a second mount the move has no copy to interrupt, so that pass is left out.
    if (Kind == TFileOpKind::Move && !Shm.OtherMountThan(T.Path())) continue;
    const std::string Target = Kind == TFileOpKind::Copy ? T.Path() + "/dst" : Shm.Path();
    // after.txt comes second, so an empty Done shows both that the big file was not counted and
    // that the run did not go on to the next source.
    const auto Out = RunOp(Kind, {Big, T.Path() + "/after.txt"}, Target, Cb, {}, &Op);
    EXPECT_TRUE(Out.Cancelled);
    EXPECT_TRUE(Out.Done.empty());
    EXPECT_TRUE(Names(Target).empty()) << "left behind: " << Names(Target)[0];
    // The source keeps its full size in both passes; a move must not remove it before its copy is
    // whole.
    EXPECT_EQ(fs::file_size(Big), size_t(24) << 20);
  }
}

TEST(FileOperations, MoveAcrossMountsCopiesThenRemovesTheSource) {
  TempFolder T("fileops-xdev");
  ShmFolder Shm;
  // Skipped where /dev/shm gives no folder or lies on the same mount as the temporary folder,
  // since the move would then not have to cross mounts.
  if (!Shm.OtherMountThan(T.Path())) GTEST_SKIP() << "no scratch folder on another mount";
  WriteFile(T.Path() + "/f/a.txt", "A");
  ScriptedCallbacks Cb;
  const auto Out = RunOp(TFileOpKind::Move, {T.Path() + "/f"}, Shm.Path(), Cb);
  // The folder counts as one item, though its contents were copied file by file.
  EXPECT_EQ(Out.Done.size(), 1u);
  EXPECT_FALSE(fs::exists(T.Path() + "/f"));
  EXPECT_EQ(ReadFileBytes(Shm.Path() + "/f/a.txt"), "A");
}

// The hidden names in a folder (copies in the making, old items stepped aside).
std::vector<std::string> HiddenNames(const std::string& Folder) {
  std::vector<std::string> V;
  // rfind with start 0 can match at the very beginning alone, so this tests for the prefix without
  // searching the rest of the name.
  for (const std::string& N : Names(Folder))
    if (N.rfind(".klv-", 0) == 0) V.push_back(N);
  return V;
}

// A run killed in the middle of a copy (a move across mounts, a copy replacing a file)
// leaves its copy in the making hidden in the target folder; the next start removes it,
// and the source and the file it was to replace are as they were.
TEST(FileOperations, CopiesInTheMakingOfAKilledRunAreRemovedAtTheNextStart) {
  TempFolder T("fileops-killed");
  ShmFolder Shm;
  const std::string Records = T.Path() + "/records";
  fs::create_directories(Records);
  const std::string Big(size_t(24) << 20, 'b');
  struct Row {
    const char* Name;
    TFileOpKind Kind;
    bool OtherMount;
    std::string Existing;  // the target's old file, replaced when given
  } Rows[] = {{"a move across mounts", TFileOpKind::Move, true, ""},
              {"a copy replacing a file", TFileOpKind::Copy, false, "old text"}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    if (R.OtherMount && !Shm.OtherMountThan(T.Path())) continue;
    const std::string Source = T.Path() + "/src/big.bin";
    WriteFile(Source, Big);
    const std::string Target = R.OtherMount ? Shm.Path() : T.Path() + "/dst";
    fs::create_directories(Target);
    if (!R.Existing.empty()) WriteFile(Target + "/big.bin", R.Existing);
    // The operation runs in a child process because it must die by a real SIGKILL while the test
    // lives on. The child works on the same folders, so the parent finds on disk exactly what the
    // killed run left.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      // Set in the child alone: after fork the two processes have separate memory, so the parent's
      // setting stays as it was.
      SetPartialRecordFolder(Records);
      ScriptedCallbacks Cb;
      Cb.Conflict = {TFileOpAnswer::Replace, false};
      Cb.OnProgress = [](const TFileOpProgress& P) {
        // SIGKILL cannot be caught, so no destructor or clean-up of the operation runs. What
        // remains is the hidden copy and its record.
        if (P.BytesDone > 0) raise(SIGKILL);  // killed in the middle of the copy
      };
      RunOp(R.Kind, {Source}, Target, Cb);
      // Reached when the kill did not happen. _exit keeps the child from returning into the test
      // runner and from flushing buffers it shares with the parent by copy; the parent then fails
      // on the exit status.
      _exit(0);
    }
    int Status = 0;
    // Waiting also reaps the child. A dead process that is not yet reaped still holds its pid, and
    // the clean-up asks whether the record's pid is alive.
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "the run was to be killed";
    // Checked before the clean-up, since the checks after it would prove little if the killed run
    // had left nothing behind.
    ASSERT_EQ(HiddenNames(Target).size(), 1u) << "the killed run left its copy in the making";

    const TLeftoverCleanup C = RemoveLeftoverPartials(Records);
    EXPECT_EQ(C.Removed, 1u);
    EXPECT_TRUE(C.Unread.empty());
    EXPECT_TRUE(HiddenNames(Target).empty());
    EXPECT_TRUE(Names(Records).empty()) << "the records go with what they name";
    EXPECT_EQ(ReadFileBytes(Source), Big);
    // In the move row the target must be empty again. In the copy row it must hold "old text"
    // under its own name, because the replacement had not yet taken that name when the run died.
    if (R.Existing.empty())
      EXPECT_TRUE(Names(Target).empty());
    else
      EXPECT_EQ(ReadFileBytes(Target + "/big.bin"), R.Existing);
    fs::remove_all(T.Path() + "/src");
  }
}

// What a record asks is done only for a run that is gone and only to the hidden names the
// operations make: an old item stepped aside gets its name back (or goes, when its
// replacement took the name); a malformed record, or one naming anything else, is kept
// and reported, and a live run's records are left to it.
TEST(FileOperations, LeftoverRecordsAreActedOnOnlyWhenSafe) {
  TempFolder T("fileops-records");
  const std::string Records = T.Path() + "/records", Dir = T.Path() + "/site";
  fs::create_directories(Records);
  fs::create_directories(Dir);
  // A pid of a run that has ended.
  const pid_t Gone = fork();
  if (Gone == 0) _exit(0);
  ASSERT_GT(Gone, 0);
  waitpid(Gone, nullptr, 0);
  const std::string G = std::to_string(Gone);
  // The hidden name is built from the pid, a number and the original name: for pid 4321 it is
  // ".klv-aside-4321-1-page.html". The clean-up accepts nothing but names of this making.
  const std::string Aside = Dir + "/.klv-aside-" + G + "-1-page.html";
  const std::string Page = Dir + "/page.html";
  struct Row {
    const char* Name;
    // Goes into the record's file name, from which the clean-up learns whose record it is.
    pid_t Pid;
    // The closing newline belongs to the format. The third row differs from the first by its
    // absence alone, and so must count as cut short and be kept.
    std::string Record;
    bool PageThere;        // the original name is taken (by the replacement)
    std::string WantPage;  // "" : no page.html afterwards
    // Says the same of the record file: a record stays exactly when what it speaks of was not
    // dealt with.
    bool AsideStays;
    bool Unread;
  } Rows[] = {
      {"stepped aside, its name free: restored", Gone, "aside\t" + Aside + "\t" + Page + "\n", false, "old", false,
       false},
      {"stepped aside, replaced: removed", Gone, "aside\t" + Aside + "\t" + Page + "\n", true, "new", false, false},
      {"cut short", Gone, "aside\t" + Aside + "\t" + Page, false, "", true, true},
      {"not a hidden name of ours", Gone, "partial\t" + Page + "\n", true, "new", true, true},
      {"a live run", getpid(),
       "aside\t" + Dir + "/.klv-aside-" + std::to_string(getpid()) + "-1-page.html\t" + Page + "\n", false, "", true,
       false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Both folders are emptied, so no row sees a page, an old item or a record of the row before;
    // WriteFile makes Dir again.
    fs::remove_all(Dir);
    fs::remove_all(Records);
    fs::create_directories(Records);
    WriteFile(Aside, "old");
    if (R.PageThere) WriteFile(Page, "new");
    const std::string File = Records + "/" + std::to_string(R.Pid) + "-1.rec";
    WriteFile(File, R.Record);
    const TLeftoverCleanup C = RemoveLeftoverPartials(Records);
    // A missing page reads as an empty text, which is how the rows write "no page.html
    // afterwards".
    EXPECT_EQ(fs::exists(Page) ? ReadFileBytes(Page) : std::string(), R.WantPage);
    EXPECT_EQ(fs::exists(Aside), R.AsideStays);
    // A live run's record is neither acted on nor reported: it stays in the folder, and Unread
    // stays empty.
    EXPECT_EQ(C.Unread, R.Unread ? std::vector<std::string>{File} : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(File), R.AsideStays) << "a record goes once acted on";
  }
}

// Two items of the same name go into one Trash. The second gets ".2" after its whole name, not the
// " (2)" before the extension that copies get, and its info file follows the new name.
TEST(FileOperations, PrivateTrashKeepsARecordOfEachItem) {
  TempFolder T("fileops-trash");
  WriteFile(T.Path() + "/one/a b%.txt", "1");
  WriteFile(T.Path() + "/two/a b%.txt", "2");
  ScriptedCallbacks Cb;
  const std::string Trash = T.Path() + "/Trash";
  const auto Out = RunOp(TFileOpKind::Trash, {T.Path() + "/one/a b%.txt", T.Path() + "/two/a b%.txt"}, {}, Cb, Trash);
  EXPECT_EQ(Out.Done.size(), 2u);
  EXPECT_TRUE(Cb.Asked.empty());
  EXPECT_EQ(ReadFileBytes(Trash + "/files/a b%.txt"), "1");
  EXPECT_EQ(ReadFileBytes(Trash + "/files/a b%.txt.2"), "2");
  const std::string Info = ReadFileBytes(Trash + "/info/a b%.txt.trashinfo");
  // The original path is percent-encoded with its slashes kept: in "a b%.txt" the space becomes
  // %20 and the percent sign %25. The comparison stops at "DeletionDate=", because the time after
  // it differs from run to run.
  EXPECT_EQ(Info.rfind("[Trash Info]\nPath=" + T.Path() + "/one/a%20b%25.txt\nDeletionDate=", 0), 0u) << Info;
  EXPECT_TRUE(fs::exists(Trash + "/info/a b%.txt.2.trashinfo"));
}

// Where the Trash cannot take an item the user decides: delete for good or keep it.
TEST(FileOperations, TrashThatCannotTakeAnItemAsksToDeleteForGood) {
  struct Case {
    const char* Name;
    TFileOpAnswer Answer;
    bool Gone;
    bool Cancelled;
  } Cases[] = {
      {"delete for good", TFileOpAnswer::Replace, true, false},
      {"keep it", TFileOpAnswer::Skip, false, false},
      {"cancel", TFileOpAnswer::Cancel, false, true},
  };
  for (const Case& C : Cases) {
    TempFolder T("fileops-notrash");
    WriteFile(T.Path() + "/d/x", "x");
    // A plain file in the Trash's place makes it impossible to create files/ and info/ below it,
    // so the failure comes about on every machine.
    WriteFile(T.Path() + "/Trash", "a file where the Trash should be");
    ScriptedCallbacks Cb;
    Cb.Trash = {C.Answer, false};
    const auto Out = RunOp(TFileOpKind::Trash, {T.Path() + "/d"}, {}, Cb, T.Path() + "/Trash");
    // The folder is asked about once, as a whole, and not again for the file inside it.
    EXPECT_EQ(Cb.Asked, std::vector<std::string>{"trash:" + T.Path() + "/d"}) << C.Name;
    EXPECT_FALSE(Cb.LastReason.empty()) << C.Name;
    EXPECT_EQ(!fs::exists(T.Path() + "/d"), C.Gone) << C.Name;
    // Keeping the item is an ordinary answer; Cancel alone marks the run as cancelled, and the
    // folder stays in both cases.
    EXPECT_EQ(Out.Cancelled, C.Cancelled) << C.Name;
  }
}

TEST(FileOperations, DeleteForGoodAndLinks) {
  TempFolder T("fileops-del");
  WriteFile(T.Path() + "/d/sub/x", "x");
  WriteFile(T.Path() + "/f.txt", "f");
  ScriptedCallbacks Cb;
  // With no target folder the link goes beside its source, where the source itself holds the name.
  // It becomes "f (2).txt" without a question; the link's text is the absolute path.
  auto Out = RunOp(TFileOpKind::Link, {T.Path() + "/f.txt"}, {}, Cb);
  EXPECT_EQ(Out.Done.size(), 1u);
  EXPECT_EQ(fs::read_symlink(T.Path() + "/f (2).txt"), T.Path() + "/f.txt");
  Out = RunOp(TFileOpKind::Link, {T.Path() + "/f.txt"}, T.Path() + "/d", Cb);
  EXPECT_EQ(fs::read_symlink(T.Path() + "/d/f.txt"), T.Path() + "/f.txt");
  // Both links to f.txt are deleted here, one inside the folder and one by name. That f.txt alone
  // remains shows that links are removed themselves and not followed.
  Out = RunOp(TFileOpKind::DeleteForGood, {T.Path() + "/d", T.Path() + "/f (2).txt"}, {}, Cb);
  EXPECT_EQ(Out.Done.size(), 2u);
  EXPECT_EQ(Names(T.Path()), std::vector<std::string>{"f.txt"});
}
