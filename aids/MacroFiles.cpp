// Keyboard macros kept as files (see MacroFiles.h).
#include "aids/MacroFiles.h"

#include <algorithm>
#include <vector>

#include "appbase/WorkingSetFile.h"
#include "appbase/uFuncs.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "editor/KlvMacroRecorder.h"
#include "platform/CodePages.h"

namespace klv::aids {

std::string MacrosFolder(const std::string& DataFolder) { return DataFolder + "/Macros"; }

std::string MacroFile(const std::string& DataFolder, const std::string& Name) {
  return MacrosFolder(DataFolder) + "/" + Name + ".mcr";
}

void ListMacros(const std::string& DataFolder, TStrings* List) {
  // Emptied before the folder is looked for, so a missing folder gives an empty list and not the
  // names of an earlier call.
  List->Clear();
  const std::string Folder = MacrosFolder(DataFolder);
  if (!DirectoryExists(Folder)) return;
  std::vector<std::string> Files;
  ListFiles(Folder, Files, "*.mcr", false);
  std::vector<std::string> Names;
  for (const std::string& Path : Files) {
    const std::string Name = ExtractFileName(Path);
    Names.push_back(Name.substr(0, Name.find('.')));
  }
  // The file system lists in no fixed order; the drop-down shows the names sorted.
  std::sort(Names.begin(), Names.end());
  TUpdateScope Update(List);
  for (const std::string& N : Names) List->Add(N);
}

std::string ProposedMacroName(int32_t Counter) { return Cp1251("Макрос ") + std::to_string(Counter); }

TMacroNameCheck CheckNewMacroName(const std::string& Name, const std::string& DataFolder) {
  // The naming rule comes first, so a refused name is never built into a path.
  if (!IsValidSetName(Name)) return mnInvalid;
  return FileExists(MacroFile(DataFolder, Name)) ? mnExists : mnNew;
}

std::string MacroWriteErrorText(const std::string& FileName) {
  return Cp1251("Не удается сохранить файл:\n\r") + FileName +
         Cp1251(
             "\n\r\n\rУ Вас может не хватать прав на выполнение данного действия, файл может находиться на "
             "носителе, на который запрещена запись, или же у файла могут быть выставлены атрибуты \"Скрытый\" "
             "или \"Только чтение\"!");
}

std::string WriteRecordedMacro(TCustomKlvMacroRecorder* Recorder, const std::string& DataFolder, bool Writable) {
  // An empty result means there is no error to show; Stop reports only a text that is not empty.
  if (!Recorder || !Writable) return {};
  const std::string Folder = MacrosFolder(DataFolder);
  if (!DirectoryExists(Folder)) ForceDirectories(Folder);
  if (!DirectoryExists(Folder)) return {};
  const std::string File = MacroFile(DataFolder, Recorder->GetMacroTitle());
  try {
    // The file name comes from the recorder's title, so the title must be set before this point,
    // as Record and LoadStoredMacro do.
    Recorder->SaveToFile(File);  // through a temporary file
  } catch (const Exception&) {
    return MacroWriteErrorText(File);
  }
  return {};
}

namespace {

// Compares without regard to letter case and gives the position of the first match, or -1.
int32_t ListedIndex(TStrings* Listed, const std::string& Typed) {
  for (int32_t I = 0; I < Listed->GetCount(); ++I)
    if (AnsiSameText(Listed->Get(I), Typed)) return I;
  return -1;
}

}  // namespace

bool LoadStoredMacro(TCustomKlvMacroRecorder* Recorder, const std::string& DataFolder, const std::string& Typed,
                     TStrings* Listed) {
  // Listed is read before the recorder is checked, so it must not be null even when there is no
  // recorder.
  const int32_t I = ListedIndex(Listed, Typed);
  if (!Recorder || I < 0) return false;
  // The listed spelling is used from here on, not the typed one: "TEST" typed for a listed "Test"
  // opens Test.mcr, which matters where file names are case-sensitive.
  const std::string Name = Listed->Get(I);
  const std::string File = MacroFile(DataFolder, Name);
  if (!FileExists(File)) return false;
  // Stopped only once the file is known to exist, so a wrong name does not interrupt a running
  // recording.
  Recorder->Stop();
  try {
    Recorder->LoadFromFile(File);
  } catch (const Exception&) {
    return false;  // an unreadable file loads nothing
  }
  // Reached only after a successful load, so a failed one does not give the recorder the new
  // title.
  Recorder->SetMacroTitle(Name);
  return true;
}

bool DeleteStoredMacro(const std::string& DataFolder, const std::string& Typed, TStrings* Listed) {
  const int32_t I = ListedIndex(Listed, Typed);
  if (I < 0) return false;
  // The path is built while the index still points at the name; the name leaves the list even if
  // its file was already gone.
  const std::string File = MacroFile(DataFolder, Listed->Get(I));
  if (FileExists(File)) DeleteFile(File);
  Listed->Delete(I);
  return true;
}

void TMacroCommands::Record(TCustomKlvEdit* Active) {
  // Runs ahead of every check, so a cancelled dialog or a call that stops a recording also uses up
  // a number: the first call proposes 1 and leaves the counter at 2.
  FLastName = ProposedMacroName(FCounter++);
  if (!Active || !FRecorder) return;
  if (FRecorder->GetState() == mrsRecording) {
    Stop(Active);
    return;
  }
  TStringList Stored;
  ListMacros(DataFolder, &Stored);
  std::string Name = FLastName;
  // Without a name callback the command ends here, as if cancelled.
  if (!AskName || !AskName(Name, &Stored)) return;
  const TMacroNameCheck Check = CheckNewMacroName(Name, DataFolder);
  if (Check == mnInvalid) {
    if (ShowError) ShowError(Cp1251("Использовались неверные символы!"));
    return;
  }
  // Kept even when the user then declines to overwrite; after a refused name the proposal stays as
  // the last name.
  FLastName = Name;
  // A missing Confirm counts as a no, so an existing macro is not replaced without an answer.
  if (Check == mnExists && !(Confirm && Confirm(Cp1251("Элемент с таким названием уже существует! Перезаписать?"))))
    return;
  FRecorder->SetMacroTitle(Name);
  FRecorder->RecordMacro(Active);
}

void TMacroCommands::Stop(TCustomKlvEdit* Active) {
  if (!Active || !FRecorder || FRecorder->GetState() != mrsRecording) return;
  // The recording is ended before it is written, and its title still names the file chosen in
  // Record.
  FRecorder->Stop();
  const std::string Error = WriteRecordedMacro(FRecorder, DataFolder, Writable);
  if (!Error.empty() && ShowError) ShowError(Error);
}

void TMacroCommands::Play(TCustomKlvEdit* Active) {
  if (!Active || !FRecorder) return;
  if (FRecorder->GetState() == mrsRecording || FRecorder->GetState() == mrsPlaying) return;
  FRecorder->PlaybackMacro(Active);
}

}  // namespace klv::aids
