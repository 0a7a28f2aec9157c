// The context menu of file-system items: which verbs a menu holds for which items, the
// verbs GetCommandString gives, captions in the user's language, and invocation by
// offset and by verb text reaching the program's handler.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/ShellContextMenu.h"
#include "platform/shell_internal.h"
#include "platform/shell_test_util.h"
#include "platform/win32_shell.h"
#include "platform/win32_sysmenu.h"

using namespace klv::platform;
using namespace klv::platform::shell;
using klv::testing::ShellSandbox;

namespace {

// Drives the context menu the way a shell client does: bind to a folder, ask it for the menu of
// some children, fill a popup and invoke verbs. Each test gets a sandbox home with one folder and
// two files, and MenuOf and Entries do the fetching and the reading back. The language and the
// verb handler are process-wide, so SetUp fixes the first and TearDown resets both. A menu from
// MenuOf must be released by the test.
class ContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((Box.Home + "/docs").c_str(), 0755);
    ShellSandbox::Write(Box.Home + "/a.txt", "a");
    ShellSandbox::Write(Box.Home + "/b.txt", "b");
    SetContextMenuLanguage(0x0409);
  }
  void TearDown() override {
    SetContextMenuLanguage(0);
    SetContextMenuVerbHandler({});
  }
  // The menu of the named items of one folder.
  IContextMenu* MenuOf(const std::string& Folder, const std::vector<std::string>& Names,
                       REFIID Iid = IID_IContextMenu) {
    IShellFolder* Desktop = nullptr;
    SHGetDesktopFolder(&Desktop);
    OwnedPidl FolderPidl(PathToPidl(Folder));
    IShellFolder* F = nullptr;
    Desktop->BindToObject(FolderPidl.get(), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&F));
    Desktop->Release();
    // A folder that cannot be bound gives null, which the tests can assert on.
    if (!F) return nullptr;
    std::vector<LPITEMIDLIST> Kids;
    for (const std::string& N : Names) {
      OwnedPidl Abs(PathToPidl(Folder + "/" + N));
      // Abs frees its list at the end of each round, so the last id is cloned. The clones are
      // freed right after GetUIObjectOf, which also shows that the menu keeps its own.
      Kids.push_back(ILClone(ILFindLastID(Abs.get())));
    }
    std::vector<LPCITEMIDLIST> C(Kids.begin(), Kids.end());
    // Stays null if the folder refuses the request or the interface.
    void* Out = nullptr;
    F->GetUIObjectOf(nullptr, static_cast<UINT>(C.size()), C.data(), Iid, nullptr, &Out);
    for (LPITEMIDLIST K : Kids) ILFree(K);
    F->Release();
    return static_cast<IContextMenu*>(Out);
  }
  // The menu's entries as "verb" (by GetCommandString) or "-".
  static std::vector<std::string> Entries(IContextMenu* Menu, HMENU H, UINT First) {
    std::vector<std::string> Out;
    for (int I = 0; I < GetMenuItemCount(H); ++I) {
      const UINT Id = GetMenuItemID(H, I);
      // A separator has no command id of its own and shows up here as 0 or -1.
      if (Id == static_cast<UINT>(-1) || Id == 0) {
        Out.push_back("-");
        continue;
      }
      char Verb[64] = {};
      // The menu wants an offset, so the first id is taken off: with First 1, id 3 asks for offset
      // 2, "copy".
      Menu->GetCommandString(Id - First, GCS_VERBA, nullptr, Verb, sizeof Verb);
      Out.push_back(Verb);
    }
    return Out;
  }
  ShellSandbox Box;
};

TEST_F(ContextMenuTest, TheMenuHoldsTheVerbsTheItemsAllow) {
  using V = std::vector<std::string>;
  struct Case {
    const char* Name;
    std::vector<std::string> Items;
    UINT Flags;
    // The dashes are checked as well, so an empty group that left a stray line would fail the
    // case.
    V Expected;
  } const Cases[] = {
      {"one file", {"a.txt"}, CMF_EXPLORE, V{"open", "-", "cut", "copy", "-", "link", "delete", "-", "properties"}},
      {"one file, may rename",
       {"a.txt"},
       CMF_EXPLORE | CMF_CANRENAME,
       V{"open", "-", "cut", "copy", "-", "link", "delete", "rename", "-", "properties"}},
      {"one folder pastes",
       {"docs"},
       CMF_EXPLORE | CMF_CANRENAME,
       V{"open", "-", "cut", "copy", "paste", "-", "link", "delete", "rename", "-", "properties"}},
      {"two items never rename nor paste",
       {"a.txt", "docs"},
       CMF_EXPLORE | CMF_CANRENAME,
       V{"open", "-", "cut", "copy", "-", "link", "delete", "-", "properties"}},
      {"default only", {"a.txt"}, CMF_DEFAULTONLY, V{"open"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    IContextMenu* Menu = MenuOf(Box.Home, C.Items);
    ASSERT_NE(Menu, nullptr);
    HMENU H = CreatePopupMenu();
    // Ids start at 1 because Entries reads id 0 as a separator.
    const HRESULT Hr = Menu->QueryContextMenu(H, 0, 1, 0x7FFF, C.Flags);
    EXPECT_TRUE(SUCCEEDED(Hr));
    EXPECT_EQ(Entries(Menu, H, 1), C.Expected);
    // The answer is an id, not a position: First plus Open's offset 0.
    EXPECT_EQ(GetMenuDefaultItem(H, FALSE, 0), 1u) << "open is the default";
    DestroyMenu(H);
    Menu->Release();
  }
}

TEST_F(ContextMenuTest, VirtualFoldersOfferOpenAndPropertiesOnly) {
  IShellFolder* Desktop = nullptr;
  SHGetDesktopFolder(&Desktop);
  LPITEMIDLIST Computer = nullptr;
  // This folder has no file-system path, so the file verbs drop out although CMF_CANRENAME is
  // given.
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &Computer);
  ASSERT_NE(Computer, nullptr);
  LPCITEMIDLIST Items[] = {Computer};
  IContextMenu* Menu = nullptr;
  ASSERT_EQ(Desktop->GetUIObjectOf(nullptr, 1, Items, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&Menu)),
            S_OK);
  HMENU H = CreatePopupMenu();
  Menu->QueryContextMenu(H, 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME);
  // Two groups in the middle come out empty, yet a single line remains.
  EXPECT_EQ(Entries(Menu, H, 1), (std::vector<std::string>{"open", "-", "properties"}));
  DestroyMenu(H);
  Menu->Release();
  ILFree(Computer);
  Desktop->Release();
}

TEST_F(ContextMenuTest, CaptionsFollowTheUsersLanguage) {
  struct Case {
    const char* Name;
    LANGID Lang;
    std::string Open, Properties;
  } const Cases[] = {
      {"English", 0x0409, "&Open", "P&roperties"},
      {"Russian", 0x0419, Cp1251("&Открыть"), Cp1251("Сво&йства")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetContextMenuLanguage(C.Lang);
    IContextMenu* Menu = MenuOf(Box.Home, {"a.txt"});
    HMENU H = CreatePopupMenu();
    // With the first id at 100, Open is 100 and Properties, at offset 7, is 107.
    Menu->QueryContextMenu(H, 0, 100, 0x7FFF, CMF_EXPLORE);
    char Buf[64] = {};
    MENUITEMINFOA I{};
    I.cbSize = sizeof I;
    I.fMask = MIIM_STRING;
    I.dwTypeData = Buf;
    I.cch = sizeof Buf;
    ASSERT_TRUE(GetMenuItemInfo(H, 100, FALSE, &I));
    EXPECT_EQ(std::string(Buf), C.Open);
    // GetMenuItemInfo overwrites cch with the text's length, so the buffer size must be set again
    // before the second call.
    I.cch = sizeof Buf;
    ASSERT_TRUE(GetMenuItemInfo(H, 107, FALSE, &I));
    EXPECT_EQ(std::string(Buf), C.Properties);
    DestroyMenu(H);
    Menu->Release();
  }
}

TEST_F(ContextMenuTest, InvokingReachesTheHandlerWithTheItemsPaths) {
  std::vector<std::string> Seen;
  // The handler refers to the local Seen, so it must be taken out before the test ends.
  SetContextMenuVerbHandler([&](const ContextMenuInvocation& Inv) {
    std::string Line = std::string(ContextVerbName(Inv.Verb)) + " in " + Inv.Folder + ":";
    for (const std::string& P : Inv.Paths) Line += " " + P;
    Line += " pidls " + std::to_string(Inv.Pidls.size());
    Seen.push_back(Line);
    // One verb fails on purpose, to show that the handler's result comes back through
    // InvokeCommand unchanged.
    return Inv.Verb == ContextVerb::Delete ? E_FAIL : S_OK;
  });
  IContextMenu* Menu = MenuOf(Box.Home, {"a.txt", "b.txt"}, IID_IContextMenu3);
  ASSERT_NE(Menu, nullptr) << "the richest interface is had";
  const std::string Both = Box.Home + "/a.txt " + Box.Home + "/b.txt pidls 2";
  struct Case {
    const char* Name;
    // In the wide case this is "x", which matches no verb, so the case passes only if the wide
    // text is the one used.
    const char* Verb;  // text, or nullptr for the offset
    // Offset 2 is copy, while 8 is the first value past the eight verbs.
    uintptr_t Offset;
    const char16_t* Wide;  // the extended record's wide verb
    HRESULT Result;
    std::string Line;
  } const Cases[] = {
      {"by offset", nullptr, 2, nullptr, S_OK, "copy in " + Box.Home + ": " + Both},
      {"by text, any case", "CUT", 0, nullptr, S_OK, "cut in " + Box.Home + ": " + Both},
      {"by wide text", "x", 0, u"link", S_OK, "link in " + Box.Home + ": " + Both},
      {"the handler's failure comes back", "delete", 0, nullptr, E_FAIL, "delete in " + Box.Home + ": " + Both},
      {"an unknown verb", "explore", 0, nullptr, E_INVALIDARG, ""},
      {"an offset past the verbs", nullptr, 8, nullptr, E_INVALIDARG, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Seen.clear();
    CMINVOKECOMMANDINFOEX Info{};
    Info.cbSize = sizeof Info;
    // Small numbers travel in the pointer itself; below 0x10000 the menu takes them for an offset.
    Info.lpVerb = C.Verb ? C.Verb : reinterpret_cast<LPCSTR>(C.Offset);
    if (C.Wide) {
      Info.fMask = CMIC_MASK_UNICODE;
      Info.lpVerbW = C.Wide;
    }
    // The extended record begins with the fields of the plain one, and cbSize tells the menu which
    // of the two it was given.
    EXPECT_EQ(Menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&Info)), C.Result);
    // An empty Line means the handler must not have been called at all.
    EXPECT_EQ(Seen, C.Line.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Line});
  }
  // From here on no handler is set, so a known verb gives E_NOTIMPL, as distinct from E_INVALIDARG
  // for an unknown one.
  SetContextMenuVerbHandler({});
  CMINVOKECOMMANDINFO Plain{};
  Plain.cbSize = sizeof Plain;
  Plain.lpVerb = "copy";
  EXPECT_EQ(Menu->InvokeCommand(&Plain), E_NOTIMPL) << "without the program's handler";
  char16_t W[16] = {};
  // The 16 counts wide characters, not bytes, and "properties" needs 11 with its zero.
  EXPECT_EQ(Menu->GetCommandString(7, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(W), 16), S_OK);
  EXPECT_EQ(std::u16string(W), u"properties");
  // Four bytes hold three letters and the zero, hence "pro".
  char A[4] = {};
  EXPECT_EQ(Menu->GetCommandString(7, GCS_VERBA, nullptr, A, sizeof A), S_OK);
  EXPECT_EQ(std::string(A), "pro") << "cut to the buffer, terminated";
  EXPECT_EQ(Menu->GetCommandString(9, GCS_VERBA, nullptr, A, sizeof A), E_INVALIDARG);
  Menu->Release();
}

}  // namespace

// The captions' language comes from the first of LC_ALL, LC_MESSAGES and LANG that is set.
TEST(ContextMenuLanguageTest, TheFirstLocaleVariableSetDecides) {
  // Had tells a variable that was set but empty from one that was not there, so that each goes
  // back exactly as it was.
  struct Saved {
    const char* Name;
    std::string Value;
    bool Had;
  };
  std::vector<Saved> Old;
  for (const char* N : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* V = std::getenv(N);
    Old.push_back({N, V ? V : "", V != nullptr});
  }
  struct Case {
    const char* Name;
    const char *All, *Messages, *Lang;
    LANGID Expected;
  } const Cases[] = {
      {"LANG Russian", "", "", "ru_RU.UTF-8", 0x0419},
      {"LC_MESSAGES before LANG", "", "en_US.UTF-8", "ru_RU.UTF-8", 0x0409},
      {"LC_ALL before all", "ru_UA.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 0x0419},
      {"nothing set", "", "", "", 0x0409},
  };
  // With a fixed language the environment would not be looked at.
  SetContextMenuLanguage(0);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::pair<const char*, const char*> Vars[] = {
        {"LC_ALL", C.All}, {"LC_MESSAGES", C.Messages}, {"LANG", C.Lang}};
    for (const auto& [N, V] : Vars) {
      // An empty string in the table stands for a variable that is removed, so nothing from the
      // machine's own locale leaks into a case.
      if (*V)
        setenv(N, V, 1);
      else
        unsetenv(N);
    }
    EXPECT_EQ(ContextMenuLanguage(), C.Expected);
  }
  SetContextMenuLanguage(0x0409);
  EXPECT_EQ(ContextMenuLanguage(), 0x0409) << "a fixed language wins";
  SetContextMenuLanguage(0);
  // The checks above are all EXPECT, which do not leave the test on failure, so this loop still
  // runs and later tests see the old environment.
  for (const Saved& S : Old) {
    if (S.Had)
      setenv(S.Name, S.Value.c_str(), 1);
    else
      unsetenv(S.Name);
  }
}
