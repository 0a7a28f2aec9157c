// Keyboard macros kept as files: the folder "Macros" of the data folder with one ".mcr"
// file per macro (the recorder's byte stream; the file name less ".mcr" is the macro's
// name), the names listed, the rule for new names, and a recorded macro written, a stored
// one loaded into the recorder and one deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TStrings;
class TCustomKlvEdit;
class TCustomKlvMacroRecorder;

namespace klv::aids {

// DataFolder + "/Macros".
std::string MacrosFolder(const std::string& DataFolder);
// The file of a macro: MacrosFolder + "/" + Name + ".mcr".
std::string MacroFile(const std::string& DataFolder, const std::string& Name);
// Empties List and adds one name per "*.mcr" file directly in the macro folder (none
// when the folder is missing), each cut before its first "." (a.b.mcr lists as a), in
// the order of the file names.
void ListMacros(const std::string& DataFolder, TStrings* List);
// The name the record command proposes: "Макрос %d" with the counter.
std::string ProposedMacroName(int32_t Counter);
// A name typed for a new recording, as typed: refused by the naming rule of working sets
// (IsValidSetName: letters, digits, blanks, "!", "-", "_", not blank), taken, or taken
// once the user agrees to overwrite the stored macro of that name.
enum TMacroNameCheck { mnInvalid, mnNew, mnExists };
TMacroNameCheck CheckNewMacroName(const std::string& Name, const std::string& DataFolder);
// The error shown when a macro cannot be written: names the file and the likely causes.
std::string MacroWriteErrorText(const std::string& FileName);

// After a recording stopped: when the program's folder is writable the macro folder is
// made when missing and the recorder's macro is written to the file of its macro name
// (through a temporary file). Returns the error text for a failed write, empty otherwise
// (also when nothing was to be written).
std::string WriteRecordedMacro(TCustomKlvMacroRecorder* Recorder, const std::string& DataFolder, bool Writable);
// The choice of a stored macro: when Typed is one of Listed's names (in any letter case)
// and its file exists, the recorder loads it (a recording or playing stops first) and its
// macro name becomes the listed name. False when nothing was loaded.
bool LoadStoredMacro(TCustomKlvMacroRecorder* Recorder, const std::string& DataFolder, const std::string& Typed,
                     TStrings* Listed);
// Deletes the file of a listed name (when it exists) and takes the name out of Listed.
// False when Typed is not listed. The recorder's macro is not touched.
bool DeleteStoredMacro(const std::string& DataFolder, const std::string& Typed, TStrings* Listed);

// The main window's record, stop and play commands around its one recorder, for the
// active document's edit control (none: nothing happens). The questions go through the
// three callbacks, which the dialogs answer.
class TMacroCommands {
 public:
  explicit TMacroCommands(TCustomKlvMacroRecorder* Recorder) : FRecorder(Recorder) {}

  std::string DataFolder;
  bool Writable = false;  // the program's folder may be written
  // The name dialog: Name holds the proposal and gets what was typed; Stored lists the
  // stored names. False for Cancel.
  std::function<bool(std::string& Name, TStrings* Stored)> AskName;
  // An OK/Cancel question; true for OK.
  std::function<bool(const std::string& Question)> Confirm;
  std::function<void(const std::string& Error)> ShowError;

  // Proposes "Макрос <counter>" (the counter grows on every use, also without a
  // document); while recording it stops instead; otherwise asks for a name and starts
  // recording into the active control under it (a refused name is reported; an existing
  // file is replaced only when the user agrees).
  void Record(TCustomKlvEdit* Active);
  // Stops a recording (a paused recorder is left alone) and writes it when the program's
  // folder is writable, reporting a failed write.
  void Stop(TCustomKlvEdit* Active);
  // Plays the current macro into the active control unless recording or playing (a
  // paused recorder refuses with its own error).
  void Play(TCustomKlvEdit* Active);

  int32_t NextNumber() const { return FCounter; }
  const std::string& LastName() const { return FLastName; }

 private:
  TCustomKlvMacroRecorder* FRecorder;
  int32_t FCounter = 1;
  std::string FLastName;
};

}  // namespace klv::aids
