// Saving documents: save, the ".bkp" backup, Save As, a copy, all, revert, and taking the
// backup back. Every write goes through the safe-save writer: the old file stays whole
// until the new bytes are all on the disk, so a full disk or a failing device leaves the
// file as it was and the document modified.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/document/uEditor.h"
#include "appbase/uFuncs.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "classlib/Format.h"
#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "editor/KlvEditFileText.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

// The message of a failed write: the file, why it may have failed, and what the system
// said.
std::string CannotSaveMessage(const std::string& FileName, const std::string& Cause) {
  std::string Text = Format(
      Cp1251("Не удается сохранить файл:\n\r%s\n\r\n\rУ Вас может не хватать прав на выполнение данного действия, "
             "файл может находиться на носителе, на который запрещена запись, или же у файла могут быть выставлены "
             "атрибуты \"Скрытый\" или \"Только чтение\"!"),
      {klv::platform::FileNameShown(FileName)});
  if (!Cause.empty()) Text += "\n\r\n\r" + Cause;
  return Text;
}

// The backup gets the mode, owner and group of the file it copies (owner and group where
// the system lets us): a private file's backup beside it must be as private. The safe-save
// writer keeps the identity of the file it replaces, so the backup is given it first (made
// empty when missing, never wider than its file for a moment). True when it was made here.
bool GiveBackupTheFilesIdentity(const std::string& FileName, const std::string& Backup) {
  const auto Source = klv::platform::NativePath(FileName);
  const auto Target = klv::platform::NativePath(Backup);
  struct stat St {};
  if (!Source || !Target || stat(Source->c_str(), &St) != 0) return false;
  const mode_t Mode = St.st_mode & 07777;
  const int Fd = ::open(Target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd >= 0) {
    if (fchown(Fd, St.st_uid, St.st_gid) != 0) {
      // Another owner cannot be given: the backup stays ours, with the file's mode.
    }
    fchmod(Fd, Mode);
    ::close(Fd);
    return true;
  }
  struct stat Old {};
  if (lstat(Target->c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) {
    if (Old.st_uid != St.st_uid || Old.st_gid != St.st_gid) {
      if (chown(Target->c_str(), St.st_uid, St.st_gid) != 0) {
        // As above: kept ours.
      }
    }
    chmod(Target->c_str(), Mode);
  }
  return false;
}

// Copies the file to Backup through the safe-save writer: a backup cut short never
// replaces the one before it.
void CopyToBackup(const std::string& FileName, const std::string& Backup) {
  TFileStream Source(FileName, fmOpenRead | fmShareDenyNone);
  const bool Made = GiveBackupTheFilesIdentity(FileName, Backup);
  // An empty backup made here goes again when the copy fails.
  TScopeExit RemoveEmpty([&] {
    if (!Made) return;
    if (const auto Target = klv::platform::NativePath(Backup)) ::unlink(Target->c_str());
  });
  SafeSaveFile(Backup, [&](TStream& Out) {
    std::vector<char> Buffer(size_t(1) << 16);
    for (;;) {
      const int32_t N = Source.Read(Buffer.data(), int32_t(Buffer.size()));
      if (N <= 0) break;
      Out.WriteBuffer(Buffer.data(), N);
    }
  });
  RemoveEmpty.Dismiss();
}

// Why a document read with characters the code page cannot hold is not written: they
// would become "?".
std::string UnfitText(const std::string& FileName, int64_t Line) {
  return Format(Cp1251("В файле \"%s\" есть символы, которых нет в кодировке Windows-1251 (первый - в строке %s); "
                       "в документе они показаны как \"?\"."),
                {klv::platform::FileNameShown(FileName), std::to_string(Line)});
}

}  // namespace

void TfmKLVMain::ShowUnfitNotice(const std::string& FileName, int64_t Line) {
  MessageDlg(UnfitText(FileName, Line) +
                 Cp1251("\n\r\n\rДокумент открыт только для чтения: сохранить его поверх файла нельзя."),
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void TfmKLVMain::NoteUnfitDocument(const std::string& FileName, int64_t Line) {
  UnfitNoticesPending.emplace_back(FileName, Line);
  if (OpenBatch.expired() && !OpeningAtStartup) ShowPendingUnfitNotices();
}

void TfmKLVMain::ShowPendingUnfitNotices() {
  const auto Pending = std::exchange(UnfitNoticesPending, {});
  if (Pending.size() == 1) ShowUnfitNotice(Pending[0].first, Pending[0].second);
  if (Pending.size() < 2) return;
  std::string Names;
  for (const auto& [File, Line] : Pending)
    Names +=
        Format(Cp1251("\n\r\"%s\" (первый - в строке %s)"), {klv::platform::FileNameShown(File), std::to_string(Line)});
  MessageDlg(Cp1251("В этих файлах есть символы, которых нет в кодировке Windows-1251; в документах они показаны "
                    "как \"?\":") +
                 Names + Cp1251("\n\r\n\rДокументы открыты только для чтения: сохранить их поверх файлов нельзя."),
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

void TfmKLVMain::ReadDocumentFile(TfmEditor* Editor, const std::string& Path) {
  const klv::editor::TKlvTextFileLoad Load = klv::editor::LoadTextFile(*Editor->seEditor->GetLines(), Path);
  // A file of ASCII alone reads the same in every encoding: what is typed into it is
  // saved as in a new document, in the locale's encoding (UTF-8 on a UTF-8 system).
  Editor->FileEncoding = Load.Ascii ? klv::platform::LocaleTextFileEncoding() : Load.Encoding;
  Editor->UnfitLine = Load.FirstUnfitLine;
  if (Load.Unfit > 0) Editor->seEditor->SetReadOnly(true);
  // The status line's encoding panel follows.
  if (ActiveEditor() == Editor) Editor->seEditorStatusChange(Editor->seEditor, TKlvStatusChanges{scReadOnly});
}

bool TfmKLVMain::ReadFirstScreen(TfmEditor* Editor, const std::string& Path) {
  if (!OpeningAtStartup) return false;
  TFileStream Stream(Path, fmOpenRead | fmShareDenyNone);
  if (Stream.GetSize() < kFirstScreenMinSize) return false;
  std::string Head(static_cast<size_t>(kFirstScreenBytes), '\0');
  Head.resize(static_cast<size_t>(std::max(0, Stream.Read(Head.data(), static_cast<int32_t>(Head.size())))));
  // Whole lines only; a line that does not end within the first bytes is read whole with
  // the rest.
  const size_t End = Head.find_last_of("\r\n");
  if (End == std::string::npos) return false;
  Head.resize(End + 1);
  // A CR LF cut between its two bytes would show an empty line that is not there.
  if (Head.back() == '\r') Head.pop_back();
  if (Head.find_first_of("\r\n") == std::string::npos) return false;
  // UTF-8 text with letters beyond ASCII is decoded as a whole; other text (ASCII, or
  // bytes that are no UTF-8: the code page's own) is the document's as it stands.
  if (bool High = false; klv::platform::IsWellFormedUtf8(Head, &High) && High) return false;
  TStringStream First(std::move(Head));
  Editor->seEditor->GetLines()->LoadFromStream(&First);
  PendingLoads.push_back(Path);
  // Said while the rest is read: why the document does not take typing yet.
  SetStatusText(StatusOperation, Format(Cp1251("Чтение файла \"%s\"... Правка - после чтения."),
                                        {klv::platform::FileNameShown(ExtractFileName(Path))}));
  return true;
}

bool TfmKLVMain::IsLoadPending(const TfmEditor* Editor) const {
  return Editor && !Editor->FileName.empty() &&
         std::find(PendingLoads.begin(), PendingLoads.end(), Editor->FileName) != PendingLoads.end();
}

void TfmKLVMain::FinishPendingLoads() {
  for (const std::string& Path : std::exchange(PendingLoads, {})) {
    TfmEditor* E = FindEditorByName(Path);
    if (!E) continue;
    TScopeExit Note([this] { SetStatusText(StatusOperation, ""); });
    try {
      ReadDocumentFile(E, Path);
    } catch (const Exception& Ex) {
      E->Close();
      MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
      continue;
    }
    E->seEditor->ClearUndo();
    E->seEditor->SetModified(false);
    E->seEditor->SetReadOnly(IsReadOnlyFile(Path) || E->UnfitLine > 0);
    if (kdReadOnly && ActiveEditor() == E) kdReadOnly->SetChecked(E->seEditor->GetReadOnly());
    if (E->UnfitLine > 0) NoteUnfitDocument(E->FileName, E->UnfitLine);
  }
}

void TfmKLVMain::SaveDocument(TfmEditor* Editor, bool Reload) {
  if (!Editor) return;
  // What is saved is the whole file's text, never its first lines alone.
  if (IsLoadPending(Editor)) FinishPendingLoads();
  const std::string Key = Editor->GetDocumentName();
  if (IsUntitled(Key)) {
    SaveDocumentAs(Editor, false);
    return;
  }
  TKlvEdit* E = Editor->seEditor;
  if (Reload) {
    NoteDiskState(Editor);
    try {
      ReadDocumentFile(Editor, Editor->FileName);
    } catch (const Exception& Ex) {
      MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
      return;
    }
    E->ClearUndo();
    RetireAutoSave(Key);
    if (Editor->UnfitLine > 0) ShowUnfitNotice(Editor->FileName, Editor->UnfitLine);
  } else {
    // The characters shown as "?" are never written over the ones in the file.
    if (Editor->UnfitLine > 0) {
      MessageDlg(UnfitText(Editor->FileName, Editor->UnfitLine) +
                     Cp1251("\n\r\n\rСохранить документ поверх файла нельзя: они были бы заменены. "
                            "Сохраните его под другим именем, если нужен текст с заменой."),
                 mtWarning, TMsgDlgButtons{mbOK}, 0);
      Editor->LastSaveSucceeded = false;
      return;
    }
    // Another program changed the file since it was read or saved here: asked first.
    if (!ConfirmSaveOverChanged(Editor)) {
      Editor->LastSaveSucceeded = false;
      return;
    }
    if (AppOptions.SaveBKP && FileExists(Editor->FileName)) {
      const std::string Backup = Editor->FileName + ".bkp";
      try {
        CopyToBackup(Editor->FileName, Backup);
      } catch (const Exception& Ex) {
        // Without its backup the save does not go on: the file stays as it is.
        MessageDlg(CannotSaveMessage(Backup, Ex.Message()), mtError, TMsgDlgButtons{mbOK}, 0);
        Editor->LastSaveSucceeded = false;
        return;
      }
    }
    OpenBatch.reset();  // a save gives the file another inode: a batch's identities are old
    try {
      klv::editor::SaveTextFile(*E->GetLines(), Editor->FileName, Editor->FileEncoding);
    } catch (const Exception& Ex) {
      MessageDlg(CannotSaveMessage(Editor->FileName, Ex.Message()), mtError, TMsgDlgButtons{mbOK}, 0);
      Editor->LastSaveSucceeded = false;
      return;
    }
    NoteDiskState(Editor);
    // Before the save is reported: killed from here on, the next start finds no copy
    // older than the file.
    RetireAutoSave(Key);
  }
  Editor->LastSaveSucceeded = true;
  E->SetModified(false);
  SetDocumentModified(Key, false);
}

void TfmKLVMain::SaveDocumentAs(TfmEditor* Editor, bool Copy) {
  if (!Editor) return;
  Editor->BringToFront();
  const std::string Key = Editor->GetDocumentName();
  std::string Proposed = IsUntitled(Key) ? Key : ExtractFileName(Key);
  if (Copy) Proposed = InsertBeforeFirstDot(Proposed, " copy");
  if (!SaveDialog) SaveDialog = new TSaveDialog(this);
  SaveDialog->SetFileName(Proposed);
  if (!IsUntitled(Key)) SaveDialog->SetInitialDir(ExtractFileDir(Key));
  TOpenOptions Options = SaveDialog->GetOptions();
  Options.Include(ofOverwritePrompt);
  SaveDialog->SetOptions(Options);
  // A document whose file held characters the code page cannot hold goes elsewhere only
  // with the user's word that they become "?".
  if (Editor->UnfitLine > 0 &&
      MessageDlg(UnfitText(Editor->FileName, Editor->UnfitLine) +
                     Cp1251("\n\r\n\rСохранить документ в другой файл с заменой этих символов на \"?\"?"),
                 mtConfirmation, mbYesNo, 0) != mrYes) {
    Editor->LastSaveSucceeded = false;
    return;
  }
  const bool Chosen = SaveDialog->Execute();
  Editor->LastSaveSucceeded = Chosen;
  if (!Chosen) return;
  const std::string Name = ExpandFileName(SaveDialog->GetFileName());
  // Another window's file is not written over from here; nor is the same file under
  // another name.
  TfmEditor* Other = nullptr;
  if (Name != Key && IsInFilesList(Name)) Other = FindEditorByName(Name);
  if (!Other)
    for (TfmEditor* E : EditorList())
      if (E != Editor && !E->FileName.empty() && SameFile(E->FileName, Name)) {
        Other = E;
        break;
      }
  if (Other || (Name != Key && IsInFilesList(Name))) {
    MessageDlg(Cp1251("Нельзя заменить файл, который активен в другом окне!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    if (Other) ActivateEditor(Other->GetDocumentName(), false);
    Editor->LastSaveSucceeded = false;
    return;
  }
  OpenBatch.reset();  // as above
  try {
    klv::editor::SaveTextFile(*Editor->seEditor->GetLines(), Name, Editor->FileEncoding);
  } catch (const Exception& Ex) {
    MessageDlg(CannotSaveMessage(Name, Ex.Message()), mtError, TMsgDlgButtons{mbOK}, 0);
    Editor->LastSaveSucceeded = false;
    return;
  }
  SetHighlighterByExt(Editor, ExtractFileExt(Name));
  if (!Copy) {
    RetireAutoSave(Key);
    // The new file holds exactly the document's text.
    Editor->UnfitLine = 0;
    Editor->seEditor->SetModified(false);
    SetDocumentModified(Key, false);
    RenameInFilesList(Key, Name);
    NoteDiskState(Editor);
    WatchDocumentDrive(Name);
  }
}

void TfmKLVMain::kdSaveClick(TObject*) { SaveDocument(ActiveEditor(), false); }
void TfmKLVMain::kdSaveAsClick(TObject*) { SaveDocumentAs(ActiveEditor(), false); }
void TfmKLVMain::kdSaveCopyClick(TObject*) { SaveDocumentAs(ActiveEditor(), true); }

void TfmKLVMain::kdSaveAllClick(TObject*) {
  // Taken first: a save dialog brings its window to the front and changes the order.
  for (TfmEditor* E : EditorList()) {
    SaveDocument(E, false);
    if (E->seEditor->GetModified()) return;
  }
}

void TfmKLVMain::kdRevertClick(TObject*) {
  TfmEditor* A = ActiveEditor();
  if (!A || A->FileName.empty() || !FileExists(A->FileName) || !A->seEditor->GetModified()) return;
  if (MessageDlg(Cp1251("Вернуться к сохраненному документу с отменой всех изменений?"), mtConfirmation, mbOKCancel,
                 0) == mrOk)
    SaveDocument(A, true);
}

void TfmKLVMain::kdCancelSaveClick(TObject*) {
  TfmEditor* A = ActiveEditor();
  if (!A) return;
  const std::string Key = A->GetDocumentName();
  if (IsUntitled(Key)) return;
  const std::string Backup = Key + ".bkp";
  if (FileExists(Backup)) {
    if (MessageDlg(Cp1251("Вы действительно хотите отменить последнее сохранение?"), mtConfirmation, mbOKCancel, 0) !=
        mrOk)
      return;
    try {
      ReadDocumentFile(A, Backup);
    } catch (const Exception& Ex) {
      MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
      return;
    }
    SetDocumentModified(Key, true);
    return;
  }
  MessageDlg(
      AppOptions.SaveBKP ? Cp1251("Резервный файл не найден!") : Cp1251("Сохранение резервных файлов отключено!"),
      mtInformation, TMsgDlgButtons{mbOK}, 0);
}
