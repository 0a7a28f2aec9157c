// A private desktop for the shell tests: a temporary HOME with user dirs, a data home
// with a Trash, a mount table naming "/" and one mount inside the scratch folder. The
// seams are put back when the object goes.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/win32_shell.h"

namespace klv::testing {

class ShellSandbox {
 public:
  ShellSandbox() : FRoot("shell") {
    Home = FRoot.Path() + "/home";
    Config = Home + "/.config";
    Data = Home + "/.local/share";
    Mount = FRoot.Path() + "/mnt";
    for (const std::string& D : {Home, Config, Home + "/.local", Data, Data + "/Trash", Data + "/Trash/files",
                                 Data + "/Trash/info", Home + "/Desktop", Home + "/Documents", Mount})
      mkdir(D.c_str(), 0755);
    Write(Config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    Write(FRoot.Path() + "/mountinfo",
          "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
          "23 22 0:5 / /proc rw - proc proc rw\n"
          "40 22 8:2 / " +
              Mount + " rw,relatime - ext4 /dev/sdb1 rw\n");
    klv::platform::shell::SetXdgDirsForTest(Home, Config, Data);
    klv::platform::shell::SetMountInfoPathForTest(FRoot.Path() + "/mountinfo");
    klv::platform::shell::ResetCachesForTest();
  }
  ~ShellSandbox() {
    klv::platform::shell::SetXdgDirsForTest("", "", "");
    klv::platform::shell::SetMountInfoPathForTest("");
    klv::platform::shell::ResetCachesForTest();
  }

  static void Write(const std::string& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary);
    Out << Text;
  }
  const std::string& Root() const { return FRoot.Path(); }

  std::string Home, Config, Data, Mount;

 private:
  TempFolder FRoot;
};

}  // namespace klv::testing
