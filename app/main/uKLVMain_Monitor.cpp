// The main window's watch over its documents' files: the folder of every open document is
// watched (one watch each, no subfolders), and when another program deletes, changes or
// renames a document's file the user is asked what to do with the text in the window.
//
// A change only notes the document. What it is asked about is decided when it is asked,
// from the file as it is then: a file still as it was read or saved here (our own save,
// or a change undone) asks nothing; a file that is there but different was changed
// (another editor's rename onto it counts too); a missing file was renamed, when a rename
// took it to a file that is there, else deleted. The same state of a file is asked about
// once. Changes seen while the program is the active application wait for its next
// activation; otherwise they are asked as soon as the batch they came in is through.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/services/DirMonitor.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/win32_user.h"
#include "shell/VxFileTransfer.h"

namespace {

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return {};
  return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

bool Confirm(const std::string& Text) { return MessageDlg(Text, mtConfirmation, mbOKCancel, 0) == mrOk; }

// Whether the document's file holds exactly the bytes a save of its text would write:
// then nothing was lost on either side (our own save, or another program writing the
// same text), and there is nothing to ask.
bool FileHoldsText(TfmEditor* Editor, const TFileStamp& Now) {
  TKlvEditStringList* Lines = Editor->seEditor->GetLines();
  if (!Now.Exists || Now.Size != Lines->GetSaveSize()) return false;
  TMemoryStream Mine;
  Lines->SaveToStream(&Mine);
  const auto Native = klv::platform::NativePath(Editor->FileName);
  if (!Native) return false;
  std::ifstream In(*Native, std::ios::binary);
  std::string Theirs(static_cast<size_t>(Now.Size), '\0');
  if (!In.read(Theirs.data(), Now.Size) || In.peek() != EOF) return false;
  return Mine.GetSize() == Now.Size && std::memcmp(Mine.GetMemory(), Theirs.data(), Theirs.size()) == 0;
}

}  // namespace

void TfmKLVMain::WatchDocumentDrive(const std::string& Path) {
  const std::string Folder = FolderOf(Path);
  if (Folder.empty()) return;
  if (!DirMonitor) {
    DirMonitor = new TDirMonitor(this);
    DirMonitor->SetWatchSubtree(false);
    DirMonitor->SetFilterNotification({TDirMonitor::nfFILE_NAME, TDirMonitor::nfSIZE});
    // Additions count too: a file moved in over a document, or written anew after its
    // old one was deleted, is a change of that document.
    DirMonitor->SetFilterAction({TDirMonitor::faADDED, TDirMonitor::faREMOVED, TDirMonitor::faMODIFIED,
                                 TDirMonitor::faRENAMED_OLD_NAME, TDirMonitor::faRENAMED_NEW_NAME});
    DirMonitor->OnChange = [this](TObject* Sender, TDirMonitor::TAction Action, const std::string& FileName) {
      DirMonitorChange(Sender, Action, FileName);
    };
    DirMonitor->OnOverflow = TNotifyEvent(this, &TfmKLVMain::DirMonitorOverflow);
    DirMonitor->OnIdle = TNotifyEvent(this, &TfmKLVMain::DirMonitorIdle);
  }
  // The document just read or saved under a new name is as it is on disk now.
  const std::vector<TfmEditor*> Documents = EditorList();
  for (TfmEditor* E : Documents)
    if (E->FileName == Path) NoteDiskState(E);

  // The new document's folder first: when the first activation cannot watch it, the
  // error goes to the caller. Later lists leave out the folders that cannot be watched.
  WatchFolders(OpenDocumentFolders(Folder));
}

std::vector<std::string> TfmKLVMain::OpenDocumentFolders(const std::string& First) const {
  std::vector<std::string> Folders;
  if (!First.empty()) Folders.push_back(First);
  for (TfmEditor* E : EditorList()) {
    if (E->FileName.empty() || E->Closed) continue;
    const std::string F = FolderOf(E->FileName);
    if (!F.empty() && std::find(Folders.begin(), Folders.end(), F) == Folders.end()) Folders.push_back(F);
  }
  return Folders;
}

void TfmKLVMain::WatchFolders(const std::vector<std::string>& Folders) {
  DirMonitor->SetDirectories(Folders);
  if (!DirMonitor->GetActive()) DirMonitor->SetActive(true);
}

void TfmKLVMain::DocumentClosed() {
  if (!DirMonitor || !DirMonitor->GetActive()) return;
  // A folder no open document lives in any more is not watched: its watch would hold the
  // folder (and wake the program for it) until some later open.
  const std::vector<std::string> Folders = OpenDocumentFolders(std::string());
  if (Folders.empty()) {
    DeactivateDirMonitor();
    return;
  }
  // The remaining folders were all watched already: setting them cannot fail for a new one.
  WatchFolders(Folders);
}

void TfmKLVMain::DirMonitorChange(TObject* Sender, int32_t Action, const std::string& FileName) {
  if (Destroying) return;
  const std::string Full = DirMonitor->GetChangeDirectory() + FileName;
  auto IsDocument = [this](const std::string& Key) {
    TfmEditor* E = IsInFilesList(Key) ? FindEditorByName(Key) : nullptr;
    return E && !E->Closed;
  };
  bool Noted = false;
  auto Note = [this, &Noted](const std::string& Key, const std::string& RenamedTo) {
    // Our own save has just written the text that the window holds unchanged: its new
    // state is the one read here, nothing to ask about.
    TfmEditor* E = FindEditorByName(Key);
    if (RenamedTo.empty()) {
      const TFileStamp Now = TFileStamp::Of(Key);
      // Already the state read or saved here (the changes of our own save, seen after it
      // was noted): nothing to keep for later, where it could be mistaken for what
      // another program did meanwhile.
      if (Now.Exists && Now == E->DiskStamp) return;
      if (Now.Exists && !E->seEditor->GetModified() && FileHoldsText(E, Now)) {
        NoteDiskState(E);
        return;
      }
    }
    auto It =
        std::find_if(ExternalChanges.begin(), ExternalChanges.end(), [&](const auto& C) { return C.first == Key; });
    if (It == ExternalChanges.end())
      ExternalChanges.emplace_back(Key, RenamedTo);
    else if (!RenamedTo.empty())
      It->second = RenamedTo;
    Noted = true;
  };
  switch (Action) {
    case TDirMonitor::faRENAMED_OLD_NAME: DirMonitorOldName = Full; return;
    case TDirMonitor::faRENAMED_NEW_NAME: {
      const std::string Old = std::exchange(DirMonitorOldName, std::string());
      if (!Old.empty() && IsDocument(Old)) Note(Old, Full);
      if (IsDocument(Full)) Note(Full, {});  // renamed onto a document: its text changed
      break;
    }
    default:
      if (IsDocument(Full)) Note(Full, {});
      break;
  }
  // Asked once every change seen so far has been told (the monitor's idle call), so the
  // whole of what another program did is known: a rename whose two halves came in two
  // batches is not taken for a deletion.
  if (Noted) AskWhenMonitorIdle = true;
}

void TfmKLVMain::DirMonitorIdle(TObject*) {
  if (Destroying || !AskWhenMonitorIdle || AppActive) return;
  AskWhenMonitorIdle = false;
  AskExternalChanges();
}

void TfmKLVMain::DirMonitorOverflow(TObject*) {
  if (Destroying) return;
  // Changes were lost: every document's file is looked at again.
  for (TfmEditor* E : EditorList()) {
    if (E->FileName.empty()) continue;
    const std::string Key = E->GetDocumentName();
    if (std::none_of(ExternalChanges.begin(), ExternalChanges.end(), [&](const auto& C) { return C.first == Key; }))
      ExternalChanges.emplace_back(Key, std::string());
  }
  AskWhenMonitorIdle = !ExternalChanges.empty();
}

void TfmKLVMain::DeactivateDirMonitor() {
  ExternalChanges.clear();
  if (DirMonitor && DirMonitor->GetActive()) DirMonitor->SetActive(false);
}

void TfmKLVMain::SetAppActive(bool Value) {
  const bool Was = AppActive;
  AppActive = Value;
  if (!Value || Was || ExternalChanges.empty() || !DirMonitor) return;
  // Asked after the activation is through, never inside it.
  std::shared_ptr<const bool> Alive = DirMonitor->GetAliveFlag();
  TThread::Queue(nullptr, [this, Alive] {
    if (*Alive) AskExternalChanges();
  });
}

void TfmKLVMain::AskExternalChanges() {
  // A prompt's own message loop may run another round: the first one asks everything.
  if (AskingExternalChanges || ShutdownStarted) return;
  // A move or delete of the explorer panel still running may be what was seen: asked once
  // it ended and noted what it took away.
  if (FileTransfersRunning() > 0) {
    AskWhenFileTransfersEnd = true;
    return;
  }
  TScopedValue<bool> Busy(AskingExternalChanges, true);
  while (!ExternalChanges.empty()) {
    const auto [Key, RenamedTo] = ExternalChanges.front();
    ExternalChanges.erase(ExternalChanges.begin());
    TfmEditor* Editor = IsInFilesList(Key) ? FindEditorByName(Key) : nullptr;
    if (!Editor || Editor->Closed) continue;
    const TFileStamp Now = TFileStamp::Of(Key);
    if (Now.Exists && Now != Editor->DiskStamp && FileHoldsText(Editor, Now)) {
      NoteDiskState(Editor);
      continue;
    }
    const TOutsideChange Change = ClassifyOutsideChange(Now, Editor->DiskStamp, Editor->AskedStamp,
                                                        !RenamedTo.empty() && TFileStamp::Of(RenamedTo).Exists);
    if (Change == ocNone) continue;
    Editor->AskedStamp = Now;

    ActivateEditor(Key, false);
    Editor->ShowEditorPage();
    SetDocumentModified(Key, true);
    if (Change == ocModified) {
      if (Confirm(Format(Cp1251("Текст в файле \"%s\" был изменен из другой программы!\n\rЗагрузить текст заново?"),
                         {klv::platform::FileNameShown(Key)}))) {
        SaveDocument(Editor, true);
        if (FindEditorByName(Key) == Editor) NoteDiskState(Editor);
      }
    } else if (Change == ocRenamed) {
      if (Confirm(Format(Cp1251("Файл \"%s\" был переименован на \"%s\"!\n\rСохранить под прежним именем оставшийся "
                                "в открытой форме текст?"),
                         {klv::platform::FileNameShown(Key), klv::platform::FileNameShown(RenamedTo)}))) {
        SaveDocument(Editor, false);
        if (FindEditorByName(Key) == Editor && Editor->LastSaveSucceeded) NoteDiskState(Editor);
      } else if (Confirm(Format(Cp1251("Загрузить текст из нового файла \"%s\"?"),
                                {klv::platform::FileNameShown(RenamedTo)}))) {
        SetDocumentModified(Key, false);
        Editor->Close();
        OpenDocument(false, RenamedTo, 0, false, std::string());
      }
    } else {
      if (Confirm(Format(Cp1251("Файл \"%s\" был удален!\n\rСохранить под этим же именем оставшийся в открытой форме "
                                "текст?"),
                         {klv::platform::FileNameShown(Key)}))) {
        SaveDocument(Editor, false);
        if (FindEditorByName(Key) == Editor && Editor->LastSaveSucceeded) NoteDiskState(Editor);
      }
    }
  }
}

void TfmKLVMain::NoteDiskState(TfmEditor* Editor) {
  if (!Editor || Editor->FileName.empty()) return;
  Editor->DiskStamp = TFileStamp::Of(Editor->FileName);
  Editor->AskedStamp = Editor->DiskStamp;
}

void TfmKLVMain::NoteOwnMove(const std::string& Path) {
  if (Path.empty()) return;
  const std::string Folder = Path.back() == '/' ? Path : Path + '/';
  for (TfmEditor* E : EditorList())
    if (!E->FileName.empty() && (E->FileName == Path || E->FileName.rfind(Folder, 0) == 0))
      if (const TFileStamp Now = TFileStamp::Of(E->FileName); !Now.Exists) E->AskedStamp = Now;
}

void TfmKLVMain::vtExplorerFileTransferDone(TCustomVxExplorerTree*, const TFileOpRequest& Request,
                                            const TFileTransferOutcome&) {
  // Every source, not only those reported whole: a folder moved in part still took some
  // documents' files away (NoteOwnMove passes over what is still there).
  if (Request.Kind == TFileOpKind::Move || Request.Kind == TFileOpKind::Trash ||
      Request.Kind == TFileOpKind::DeleteForGood)
    for (const std::string& Source : Request.Sources) NoteOwnMove(klv::platform::FileNameTo1251(Source));
  if (!std::exchange(AskWhenFileTransfersEnd, false) || !DirMonitor) return;
  // Asked after the command's end is through, never inside it.
  std::shared_ptr<const bool> Alive = DirMonitor->GetAliveFlag();
  TThread::Queue(nullptr, [this, Alive] {
    if (*Alive) AskExternalChanges();
  });
}

bool TfmKLVMain::ConfirmSaveOverChanged(TfmEditor* Editor) {
  if (!Editor || Editor->FileName.empty()) return true;
  const TFileStamp Now = TFileStamp::Of(Editor->FileName);
  // Nothing to lose: no file there, a file never read here, or the file as it was read.
  if (!Now.Exists || !Editor->DiskStamp.Exists || Now == Editor->DiskStamp) return true;
  return Confirm(Format(Cp1251("Файл \"%s\" был изменен из другой программы после того, как был прочитан!\n\r"
                               "Записать поверх него оставшийся в открытой форме текст?"),
                        {klv::platform::FileNameShown(Editor->FileName)}));
}
