// File associations with the desktop: which program opens a file type, the "edit" choice
// of the web types, the command "Открыть в Kelvora" offered for every file, and the list
// of extensions the user added by hand.
//
// The desktop keeps associations in files, not in a registry:
// - the program's desktop entry $XDG_DATA_HOME/applications/kelvora.desktop (its Exec line
//   the program's own path, quoted, and "%F");
// - an extension's file type from the MIME database (the globs2 files of $XDG_DATA_HOME and
//   $XDG_DATA_DIRS), or, when the database knows none, a type of our own declared in
//   $XDG_DATA_HOME/mime/packages with the comment "Документ X" and taken into the database
//   by update-mime-database;
// - "open" with the program: the type's entry under [Default Applications] of
//   $XDG_CONFIG_HOME/mimeapps.list names kelvora.desktop first; "edit" (all that the web
//   types get): kelvora.desktop among the type's [Added Associations];
// - the command for every file: the desktop entry kelvora-open.desktop, named "Открыть в
//   Kelvora", for application/octet-stream (which every file type falls back to), also
//   under [Added Associations].
// mimeapps.list is changed in the values we own only: every other line, comment and group
// stays byte for byte, and the file is replaced whole (a temporary renamed over it), so a
// crash leaves the old file or the new one. A damaged mimeapps.list is reported, not
// written. The extensions added by hand stay in the registry value list "NewExts".
//
// Not mapped: the "new document" templates of an extension, and an icon per file type
// (every type shows the program's icon, as the desktop entry gives it).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klv::app {

// Where the desktop's files are (native UTF-8 paths) and the program they point at.
struct TAssocPlaces {
  std::string DataHome;               // $XDG_DATA_HOME, default ~/.local/share
  std::string ConfigHome;             // $XDG_CONFIG_HOME, default ~/.config
  std::vector<std::string> DataDirs;  // $XDG_DATA_DIRS, default /usr/local/share, /usr/share
  std::string ProgramPath;            // the running program's file
  // From the environment, and /proc/self/exe for the program.
  static TAssocPlaces FromEnvironment();
};

// The associations. Extensions are Windows-1251 texts without the dot, compared with the
// tables exactly (case included). Failures raise Exception: a file that cannot be written
// (the safe-save writer's error naming it), a damaged mimeapps.list (naming its line), an
// extension that cannot name a file type, update-mime-database that could not run. What
// was done before the failure stays done.
class TFileAssociations {
 public:
  explicit TFileAssociations(TAssocPlaces Places);

  // The Exec value of our desktop entries, as it stands in the file.
  std::string CommandLine() const;

  static bool IsWebExt(const std::string& Ext);
  static bool IsCustomExt(const std::string& Ext);

  // The extension's file type: the database's, else our own when its package exists;
  // "" when neither.
  std::string MimeTypeOf(const std::string& Ext) const;

  bool IsExtAssociated(const std::string& Ext);
  void RegisterExt(const std::string& Ext);
  void UnregisterExt(const std::string& Ext);
  void AssociateExt(const std::string& Ext);
  void AddEditVerb(const std::string& Ext);
  void RemoveEditVerb(const std::string& Ext);
  // The program taken out of the type's default and its edit choice (the desktop makes
  // the first added association the default when there is no other); our own type stays
  // declared.
  void ClearExtAssociation(const std::string& Ext);

  bool IsOpenInVerbRegistered() const;
  // Writes kelvora-open.desktop only when its content differs from what it should be and
  // mimeapps.list only when the association is missing, so the call made at every start
  // costs two reads when nothing changed.
  void RegisterOpenInVerb();
  void UnregisterOpenInVerb();

  // The registry's list of extensions added by hand (HKEY_CURRENT_USER).
  static void AddNewExt(const std::string& Ext);
  static void RemoveNewExt(const std::string& Ext);
  // Its value names that are not blank, in the key's order.
  static std::vector<std::string> LoadNewExts();

  // The program run after our own type's package was written ("update-mime-database", looked
  // up in PATH); tests point it elsewhere.
  std::string MimeDatabaseTool = "update-mime-database";

  // Paths of the files (native).
  std::string MimeAppsPath() const;
  std::string DesktopEntryPath() const;
  std::string OpenInEntryPath() const;
  std::string OwnPackagePath(const std::string& Ext) const;

 private:
  // mimeapps.list changed through Change; written only when its text changed.
  void ChangeMimeApps(const std::function<void(class TKeyFile&)>& Change);
  // A key file (mimeapps.list, our desktop entry) changed through Change; written only when
  // its text changed, never when it is damaged.
  void ChangeKeyFile(const std::string& Path, const std::function<void(class TKeyFile&)>& Change);
  // The type added to or taken from our desktop entry's MimeType list.
  void ChangeProgramTypes(const std::string& Type, bool Add);
  // Our desktop entry brought to what it must hold; written only when that differs.
  void EnsureEntry(const std::string& Path, const std::vector<std::pair<std::string, std::string>>& Keys);
  void EnsureProgramEntry();
  // The type of the extension, declared as our own when the database has none.
  std::string EnsureMimeType(const std::string& Ext);
  bool ProgramEntryExecIsOurs(bool& NamesProgram) const;

  TAssocPlaces FPlaces;
};

// The main window's start-up step: the command for every file written for the running
// program in the environment's desktop (only what differs is written). A failure (a
// damaged or unwritable mimeapps.list) is given back in Error, never raised, so the start
// goes on.
bool WriteOpenInVerbAtStart(std::string* Error = nullptr);

}  // namespace klv::app
