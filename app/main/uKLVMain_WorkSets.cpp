// Working sets: the open documents with their selections, saved and loaded by name, in
// "WG" of the data folder. The file format is appbase/WorkingSetFile.h; files are written
// whole or not at all (temporary file, then rename), so a set killed while being written
// keeps its previous content.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "appbase/WorkingSetFile.h"
#include "app/document/uEditor.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "app/dialogs/uWGLoad.h"
#include "app/dialogs/uWGSave.h"
#include "classlib/Dialogs.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/Strings.h"
#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

// The name last used for saving in this run.
std::string& LastSetName() {
  static std::string Name = Cp1251("Мой рабочий набор");
  return Name;
}

std::string ReadWholeFile(const std::string& FileName) {
  TFileStream In(FileName, fmOpenRead | fmShareDenyNone);
  std::string Text(size_t(In.GetSize()), '\0');
  if (!Text.empty()) In.ReadBuffer(Text.data(), int32_t(Text.size()));
  return Text;
}

}  // namespace

bool TfmKLVMain::SaveWorkingSet(const std::string& FileName, bool Silent) {
  // In tab order with the active one marked, so that loading (which opens in file order,
  // each document appending its tab) gives the tabs and the front document back as they
  // were; the window order would list them front to back and reverse the tabs.
  std::vector<TWorkingSetEntry> Entries;
  TfmEditor* Active = ActiveEditor();
  for (TfmEditor* Ed : EditorsInTabOrder()) {
    if (!Ed->seEditor) continue;
    const std::string Key = Ed->GetDocumentName();
    if (IsUntitled(Key)) continue;
    Entries.push_back(TWorkingSetEntry{
        Key, Ed->seEditor->GetSelStart(), Ed->seEditor->GetSelLength(), Ed->FileEncoding, {}, Ed == Active});
  }
  if (Entries.empty()) {
    if (FileName == LastWorkingSetFile() && FileExists(FileName)) DeleteFile(FileName);
    if (!Silent)
      Application->MessageBox(Cp1251("Нет открытых файлов!"), Application->GetTitle(), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (!ProgramFolderWritable) return false;
  const std::string Folder = ExtractFileDir(FileName);
  ForceDirectories(Folder);
  try {
    const std::string Text = FormatWorkingSet(Entries);
    SafeSaveFile(FileName, [&](TStream& S) { S.WriteBuffer(Text.data(), int32_t(Text.size())); });
    // Which files the user works on is the user's business alone.
    if (const auto Native = klv::platform::NativePath(FileName)) chmod(Native->c_str(), 0600);
    if (const auto Native = klv::platform::NativePath(Folder); Native && Folder == WorkingSetsFolder())
      chmod(Native->c_str(), 0700);
    return true;
  } catch (const std::exception&) {
    if (!Silent)
      Application->MessageBox(
          Format(Cp1251("Не удается сохранить файл:\n\r%s\n\r\n\rУ Вас может не хватать прав на выполнение данного "
                        "действия, файл может находиться на носителе, на который запрещена запись, или же у файла "
                        "могут быть выставлены атрибуты \"Скрытый\" или \"Только чтение\"!"),
                 {klv::platform::FileNameShown(FileName)}),
          Application->GetTitle(), MB_OK | MB_ICONERROR);
    return false;
  }
}

void TfmKLVMain::LoadWorkingSet(const std::string& FileName) {
  if (!FileExists(FileName)) return;
  std::vector<TWorkingSetEntry> Entries;
  try {
    Entries = ParseWorkingSet(ReadWholeFile(FileName));
  } catch (const std::exception&) {
    return;  // unreadable: nothing is closed
  }
  kdCloseAllWindowsClick(this);
  Application->ProcessMessages();  // the closed windows are gone
  const auto Batch = BeginOpenBatch();
  // Missing files are skipped without a word; those that are there but cannot be opened (a
  // folder, no read access) are named in one notice, not a message box each.
  std::vector<std::string> NotOpened;
  for (const TWorkingSetEntry& E : Entries) {
    if (!FileExists(E.Path)) continue;
    if (!FindEditorByName(E.Path) && !CanOpenFile(E.Path)) {
      NotOpened.push_back(E.Path);
      continue;
    }
    OpenDocument(false, E.Path, 0, true, "");
    if (TfmEditor* Ed = FindEditorByName(E.Path); Ed && Ed->seEditor) {
      Ed->seEditor->SetSelStart(E.SelStart);
      Ed->seEditor->SetSelLength(E.SelLength);
      if (E.Encoding) TakeKeptEncoding(Ed, *E.Encoding);
    }
  }
  TellFilesNotOpened(NotOpened, Cp1251("Не удается открыть файлы рабочего набора (это не файлы или их нельзя "
                                       "прочитать):"));
  // An encoding field this version cannot read: the file opened as read, and the user is
  // told which encoding it will be saved in.
  std::string Unread;
  for (const TWorkingSetEntry& E : Entries)
    if (TfmEditor* Ed = E.BadEncoding.empty() ? nullptr : FindEditorByName(E.Path))
      Unread += "\n\r" + klv::platform::FileNameShown(E.Path) + " (\"" + E.BadEncoding +
                "\"): " + klv::platform::TextFileEncodingName(Ed->FileEncoding, klv::platform::kCodePage1251);
  if (!Unread.empty())
    MessageDlg(Cp1251("Не удается прочитать кодировку файла, сохраненную в рабочем наборе; файлы будут сохранены в "
                      "указанной кодировке:") +
                   Unread,
               mtWarning, TMsgDlgButtons{mbOK}, 0);
  // The document that was in front comes to the front again (in a file of an older
  // version, the first line's), as the batch ends.
  if (Entries.empty()) return;
  if (const std::string& Front = Entries[ActiveWorkingSetEntry(Entries)].Path; FindEditorByName(Front))
    ActivateEditor(Front, false);
}

void TfmKLVMain::kdSaveWGClick(TObject*) {
  if (!ActiveEditor()) return;
  std::unique_ptr<TfmWGSave> Dialog(new TfmWGSave(this));
  Dialog->AfterConstruction();
  Dialog->SetSetName(LastSetName());
  if (Dialog->ShowModal() != mrOk) return;
  const std::string Name = Dialog->GetSetName();
  if (!IsValidSetName(Name)) {
    Application->MessageBox(Cp1251("Использовались неверные символы!"), Application->GetTitle(), MB_OK | MB_ICONERROR);
    return;
  }
  LastSetName() = Name;
  const std::string File = WorkingSetsFolder() + "/" + Name + ".wg";
  if (FileExists(File) && Application->MessageBox(Cp1251("Элемент с таким названием уже существует! Перезаписать?"),
                                                  Application->GetTitle(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  SaveWorkingSet(File, false);
}

void TfmKLVMain::kdLoadWGClick(TObject*) {
  std::unique_ptr<TfmWGLoad> Dialog(new TfmWGLoad(this, [this](const std::string& File) { LoadWorkingSet(File); }));
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}
