// What the association tests share: a desktop in a scratch folder (its data and config
// folders, a system MIME database of a few types, a stand-in for update-mime-database that
// notes its arguments in tool.log) and a private registry.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/services/uFilesAssociate.h"
#include "platform/TestSupport.h"

namespace klv::app::testutil {

inline void WriteFile(const std::string& Path, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

class TScratchDesktop {
 public:
  static constexpr const char* kProgram = "/opt/kelvora/kelvora";

  explicit TScratchDesktop(const std::string& Tag) : Registry(Tag + "-reg"), Root(Tag) {
    Places.DataHome = Root.Path() + "/data";
    Places.ConfigHome = Root.Path() + "/config";
    Places.DataDirs = {Root.Path() + "/sys1", Root.Path() + "/sys2"};
    Places.ProgramPath = kProgram;
    WriteFile(Root.Path() + "/sys2/mime/globs2",
              "# the system's database\n"
              "50:application/x-php:*.php\n"
              "50:application/x-php:*.php3\n"
              "50:text/html:*.html\n"
              "50:text/html:*.htm\n"
              "50:application/xml:*.xml\n"
              "50:text/plain:*.txt\n");
    Tool = Root.Path() + "/update-mime-database";
    WriteFile(Tool, "#!/bin/sh\necho \"$@\" >> \"" + Root.Path() + "/tool.log\"\n");
    chmod(Tool.c_str(), 0755);
  }
  TFileAssociations Make() const {
    TFileAssociations A(Places);
    A.MimeDatabaseTool = Tool;
    return A;
  }
  std::string MimeApps() const { return klv::testing::ReadFileBytes(Places.ConfigHome + "/mimeapps.list"); }

  klv::testing::PrivateRegistry Registry;
  klv::testing::TempFolder Root;
  TAssocPlaces Places;
  std::string Tool;
};

}  // namespace klv::app::testutil
