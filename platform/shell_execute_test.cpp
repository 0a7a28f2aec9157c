// Opening documents: the opener gets the path as one argument, never through a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/Process.h"
#include "platform/shell_test_util.h"
#include "platform/win32.h"
#include "platform/win32_shell.h"

using klv::testing::ShellSandbox;

namespace {

// A PATH holding only a fake opener that writes its arguments, one per line.
class FakeOpener {
 public:
  // Dir becomes the whole PATH, so the script names /bin/mv in full. It writes to a .tmp file and
  // renames it at the end, so once the log exists it is complete and a waiting test cannot read
  // half of it.
  FakeOpener(const std::string& Dir, const std::string& Name) : FLog(Dir + "/args.log") {
    const char* Old = std::getenv("PATH");
    FOldPath = Old ? Old : "";
    const std::string Script = Dir + "/" + Name;
    ShellSandbox::Write(Script, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + FLog +
                                    ".tmp\"\n/bin/mv \"" + FLog + ".tmp\" \"" + FLog + "\"\n");
    // OnPath accepts only a program it may execute, so without this mode the fake would not be
    // found.
    chmod(Script.c_str(), 0755);
    setenv("PATH", Dir.c_str(), 1);
  }
  // Later tests in the same process need the real PATH back, also when an ASSERT leaves the test
  // early.
  ~FakeOpener() { setenv("PATH", FOldPath.c_str(), 1); }
  const std::string& Log() const { return FLog; }

 private:
  std::string FLog, FOldPath;
};

// An entry point as GetProcAddress gives it, cast through the generic function type.
template <class F>
FARPROC AsProc(F* Function) {
  // The step through void (*)() lets functions of different signatures become comparable FARPROC
  // values; the result is compared here, not called.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(Function));
}

}  // namespace

TEST(ShellExecute, TheOpenerGetsThePathAsOneArgument) {
  ShellSandbox Box;
  struct Case {
    const char* Opener;
    std::string Expected;  // the arguments after the program name
  };
  // Spaces, both kinds of quotes, a semicolon and a command substitution: any shell parsing on the
  // way would split or change this name.
  const std::string Doc = Box.Home + "/a b; $(touch x) 'q\".txt";
  ShellSandbox::Write(Doc, "x");
  for (const Case& C : {Case{"xdg-open", Doc + "\n"}, Case{"gio", "open\n" + Doc + "\n"}}) {
    // Each opener gets its own folder. The second round then finds no xdg-open and falls through
    // to gio, and it cannot mistake the first round's log for its own.
    const std::string Bin = Box.Root() + "/bin-" + C.Opener;
    mkdir(Bin.c_str(), 0755);
    FakeOpener Fake(Bin, C.Opener);
    const std::u16string File = klv::platform::shell::NameToWide(Doc);
    SHELLEXECUTEINFOW Info{};
    Info.cbSize = sizeof Info;
    // This flag asks for a process handle, yet hProcess has to stay null even so.
    Info.fMask = SEE_MASK_NOCLOSEPROCESS;
    Info.lpFile = File.c_str();
    Info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&Info)) << C.Opener;
    EXPECT_EQ(Info.hProcess, nullptr) << "the document's program is not our child";
    struct stat Log;
    // ShellExecuteExW returns without waiting for the opener, so the log may appear a little
    // later.
    ASSERT_TRUE(klv::testing::WaitUntil([&] { return stat(Fake.Log().c_str(), &Log) == 0; })) << C.Opener;
    const std::string Args = klv::testing::ReadFileBytes(Fake.Log());
    // The first line is $0, the script's own name; the comparison starts after it.
    EXPECT_EQ(Args.substr(Args.find('\n') + 1), C.Expected) << C.Opener;
    struct stat St;
    EXPECT_NE(stat((Box.Home + "/x").c_str(), &St), 0) << "nothing ran through a shell";
  }
}

TEST(ShellExecute, MissingFilesAndOpenersFail) {
  ShellSandbox Box;
  const std::string Empty = Box.Root() + "/nobin";
  mkdir(Empty.c_str(), 0755);
  ShellSandbox::Write(Box.Home + "/doc.txt", "x");
  // PATH now has one folder with neither xdg-open nor gio in it, so the existing document gets as
  // far as the opener search and fails there with 1155. The missing file fails earlier, at the
  // stat.
  FakeOpener None(Empty, "not-an-opener");
  struct Case {
    std::string File;
    DWORD Error;
  };
  for (const Case& C : {Case{Box.Home + "/missing.txt", ERROR_FILE_NOT_FOUND}, Case{Box.Home + "/doc.txt", 1155}}) {
    const std::u16string File = klv::platform::shell::NameToWide(C.File);
    SHELLEXECUTEINFOW Info{};
    Info.cbSize = sizeof Info;
    Info.lpFile = File.c_str();
    EXPECT_FALSE(ShellExecuteExW(&Info));
    EXPECT_EQ(GetLastError(), C.Error);
  }
}

TEST(ShellLink, ASymbolicLinkIsAShortcutToItsTarget) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/links";
  mkdir(Dir.c_str(), 0755);
  mkdir((Dir + "/real").c_str(), 0755);
  ShellSandbox::Write(Dir + "/plain", "x");
  // A relative target counts from the folder of the link, not from the working directory, so both
  // links must lead to the same folder.
  ASSERT_EQ(symlink("real", (Dir + "/rel").c_str()), 0);
  ASSERT_EQ(symlink((Dir + "/real").c_str(), (Dir + "/abs").c_str()), 0);
  ASSERT_EQ(symlink("ёж\u2603", (Dir + "/wide").c_str()), 0);  // a snowman has no Windows-1251 byte
  IShellLinkW* Link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IShellLinkW::IID,
                             reinterpret_cast<void**>(&Link)),
            S_OK);
  IPersistFile* File = nullptr;
  ASSERT_EQ(Link->QueryInterface(IPersistFile::IID, reinterpret_cast<void**>(&File)), S_OK);
  for (const char* Name : {"rel", "abs"}) {
    const std::u16string Path = klv::platform::shell::NameToWide(Dir + "/" + Name);
    ASSERT_EQ(File->Load(Path.c_str(), STGM_READ), S_OK) << Name;
    WCHAR Target[MAX_PATH];
    ASSERT_EQ(Link->GetPath(Target, MAX_PATH, nullptr, SLGP_UNCPRIORITY), S_OK);
    EXPECT_EQ(std::u16string(Target), klv::platform::shell::NameToWide(Dir + "/real")) << Name;
    // Both lists belong to the test and are freed in each round.
    LPITEMIDLIST Pidl = nullptr, Want = klv::platform::shell::PathToPidl(Dir + "/real");
    ASSERT_EQ(Link->GetIDList(&Pidl), S_OK);
    EXPECT_TRUE(ILIsEqual(Pidl, Want));
    ILFree(Pidl);
    ILFree(Want);
  }
  // A regular file is not a shortcut and must be refused. The same object then loads the next
  // link, whose target does not exist, so a dangling link still loads.
  EXPECT_TRUE(FAILED(File->Load(klv::platform::shell::NameToWide(Dir + "/plain").c_str(), STGM_READ)));
  // The 8-bit form refuses a target Windows-1251 cannot hold instead of mangling it.
  ASSERT_EQ(File->Load(klv::platform::shell::NameToWide(Dir + "/wide").c_str(), STGM_READ), S_OK);
  IShellLinkA* LinkA = nullptr;
  ASSERT_EQ(Link->QueryInterface(IShellLinkA::IID, reinterpret_cast<void**>(&LinkA)), S_OK);
  char Narrow[MAX_PATH];
  EXPECT_TRUE(FAILED(LinkA->GetPath(Narrow, MAX_PATH, nullptr, 0)));
  // After the failure the buffer must hold an empty string, not the uninitialized bytes it started
  // with.
  EXPECT_STREQ(Narrow, "");
  // All three pointers are separate references, and each one needs its own Release.
  LinkA->Release();
  File->Release();
  Link->Release();
}

TEST(ShellModule, EntryPointsByOrdinalAndName) {
  HMODULE Shell = GetModuleHandle("shell32.dll");
  ASSERT_TRUE(Shell);
  struct Case {
    LPCSTR Name;
    FARPROC Want;
  };
  // GetProcAddress takes an ordinal as a small number in place of the name pointer. An unknown
  // ordinal and an unknown name both have to give null.
  const Case Cases[] = {
      {reinterpret_cast<LPCSTR>(21), AsProc(&ILIsEqual)},
      {reinterpret_cast<LPCSTR>(23), AsProc(&ILIsParent)},
      {reinterpret_cast<LPCSTR>(644), AsProc(&SHChangeNotification_Lock)},
      {"SHGetFileInfoW", AsProc(&SHGetFileInfoW)},
      {reinterpret_cast<LPCSTR>(747), nullptr},
      {"NoSuchFunction", nullptr},
  };
  for (const Case& C : Cases) EXPECT_EQ(GetProcAddress(Shell, C.Name), C.Want);
}

// The opener is started like every other program: a start that fails is the call's failure.
TEST(ShellExecute, TheOpenerIsStartedLikeEveryProgram) {
  ShellSandbox Box;
  const std::string Bin = Box.Root() + "/bin";
  mkdir(Bin.c_str(), 0755);
  // The script is never run here, but ShellExecuteExW looks for xdg-open on PATH before it starts
  // anything.
  FakeOpener Fake(Bin, "xdg-open");
  const std::string Doc = Box.Home + "/doc.txt";
  ShellSandbox::Write(Doc, "x");
  std::vector<std::vector<std::string>> Started;
  bool Starts = true;
  // The replacement starter holds references to Started and Starts, so it has to be removed before
  // they go out of scope. The checks up to that point are EXPECT, which does not leave the test
  // early.
  klv::platform::SetProcessStarterForTests([&](const std::vector<std::string>& Argv, std::string*) {
    Started.push_back(Argv);
    return Starts;
  });
  const std::u16string File = klv::platform::shell::NameToWide(Doc);
  SHELLEXECUTEINFOW Info{};
  Info.cbSize = sizeof Info;
  Info.lpFile = File.c_str();
  EXPECT_TRUE(ShellExecuteExW(&Info));
  EXPECT_GT(reinterpret_cast<intptr_t>(Info.hInstApp), 32);
  Starts = false;
  EXPECT_FALSE(ShellExecuteExW(&Info));
  EXPECT_EQ(GetLastError(), 1155u);
  // Info still holds the success value of the first call, so this also shows that a failing call
  // resets hInstApp. Values above 32 mean success.
  EXPECT_LE(reinterpret_cast<intptr_t>(Info.hInstApp), 32);
  klv::platform::SetProcessStarterForTests(nullptr);
  EXPECT_EQ(Started, (std::vector<std::vector<std::string>>(2, {"xdg-open", Doc})));
}
