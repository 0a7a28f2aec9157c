// Auto-save copies of the changed documents and their recovery after a crash. The copies
// and their registry list are kept by TAutoSaveStore (app/services/AutoSaveStore.h): all in
// "KLV_Save" of the data folder, never beside the user's files; written value first, then
// the copy by rename; deleted copy first, then the value; only documents changed since
// their last copy are written.
//
// A tick no longer deletes every copy and writes them all again: a crash between the two
// would lose every copy at once. Instead each tick brings the list up to date: copies of
// documents changed since their copy are replaced, copies of documents renamed or closed
// since are deleted; a save deletes its document's copy at once. A tick that cannot write
// a copy says so once and keeps trying.
//
// The timer's tick writes a big document's copy in steps (TAutoSaveStore::Tick with a step
// size, then tmAutoSaveStep adding AutoSaveStepBytes of text per message): a copy of a
// gigabyte written at once held the window for seconds. The last tick at the end of the
// session, and AutoSaveDocuments(), still write every copy at once, after finishing a
// copy begun in steps. A copy not written in time (a gigabyte on a slow disk, the program
// ended by the last resort) leaves its previous whole copy in place: each is put there by
// rename once whole.
//
// Recovery never takes a copy blindly: a damaged one is reported and set aside, one whose
// file is newer or already holds its text is not offered, and where both the file and the
// copy changed the user chooses, told which is newer. Copies of another running copy of
// the program are left to it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "app/services/AutoSaveStore.h"
#include "app/document/uEditor.h"
#include "app/dialogs/uFilesRestore.h"
#include "app/document/uFuncs_Editor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Streams.h"
#include "classlib/Strings.h"
#include "classlib/Dialogs.h"
#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"

namespace {

const std::string& AutoSaveKey() {
  static const std::string Key = [] {
    std::string K = KLVRegKey + 1;  // relative to the root: no leading '\\'
    K.append("\\AutoSave");
    return K;
  }();
  return Key;
}

std::string& OwnerForTests() {
  static std::string Owner;
  return Owner;
}

// One store per data folder and owner (tests point the program's folder elsewhere, and
// play several runs of the program in one process).
TAutoSaveStore& Store() {
  static std::unique_ptr<TAutoSaveStore> S;
  static const std::string ThisProcess = AutoSaveOwnerOfThisProcess();
  const std::string& Owner = OwnerForTests().empty() ? ThisProcess : OwnerForTests();
  if (!S || S->GetSaveFolder() != AutoSaveFolder() || S->GetOwner() != Owner)
    S = std::make_unique<TAutoSaveStore>(HKEY_CURRENT_USER, AutoSaveKey(), AutoSaveFolder(), Owner);
  return *S;
}

// The number after the first blank of an untitled key; 0 when there is none.
int32_t UntitledNumber(const std::string& Key) {
  const size_t Blank = Key.find(' ');
  return Blank == std::string::npos ? 0 : StrToIntDef(Key.substr(Blank + 1), 0);
}

// Makes the document window count the changes of its text, unless it does already: the
// edit control's change event is wrapped once (a stamp of 1 marks it), so a tick can tell
// a document changed since its copy from one that is only still modified. Changes made
// before the wrap are covered: the first tick after it writes the copy anyway.
void CountChanges(TfmEditor* Ed) {
  if (Ed->ChangeStamp != 0) return;
  Ed->ChangeStamp = 1;
  TNotifyEvent Old = Ed->seEditor->OnChange;
  Ed->seEditor->OnChange = [Ed, Old](TObject* Sender) {
    ++Ed->ChangeStamp;
    Old(Sender);
  };
}

}  // namespace

void TfmKLVMain::tmAutoSaveTimer(TObject*) { AutoSaveDocuments(AutoSaveStepBytes); }

namespace {
std::vector<TAutoSaveDocument> AutoSaveList(TfmKLVMain& Main);
}

namespace {

// At the end of the session the copies must be in before the desktop ends the program
// (seconds): a copy the timer began in steps is finished where it stands, in one part,
// rather than written again from its start. Each part writes on or ends the copy, so
// this ends.
void FinishSteppedCopy(TfmKLVMain& Main) {
  while (Main.ProgramFolderWritable && Store().GetWriting()) Store().Continue(AutoSaveList(Main), UINT64_MAX);
}

std::vector<TAutoSaveStore::TFailure> WriteCopies(TfmKLVMain& Main, uint64_t StepBytes);

}  // namespace

void TfmKLVMain::AutoSaveDocuments() {
  FinishSteppedCopy(*this);
  AutoSaveDocuments(0);
}

void TfmKLVMain::AutoSaveAtSessionEnd() {
  if (!ProgramFolderWritable) return;
  FinishSteppedCopy(*this);
  // A message box here would hold the end until the desktop's last resort kills the
  // program; each copy is put in place by rename once whole, so a failed one leaves the
  // previous copy listed.
  for (const TAutoSaveStore::TFailure& F : WriteCopies(*this, 0))
    std::fprintf(stderr,
                 "kelvora: the auto-save copy of %s was not written at the end of the session (its previous "
                 "copy is kept): %s\n",
                 klv::platform::FileNameFrom1251(F.DocumentKey).c_str(),
                 klv::platform::Cp1251ToUtf8(F.Message).c_str());
}

namespace {

// The modified documents as the store sees them now: one pass over the document windows
// (in window order); only the modified ones matter to the store, so the others cost a look
// at their flag and nothing more.
std::vector<TAutoSaveDocument> AutoSaveList(TfmKLVMain& Main) {
  std::vector<TAutoSaveDocument> Docs;
  for (int32_t I = 0; I < Main.GetMDIChildCount(); ++I) {
    TCustomForm* Child = Main.GetMDIChildren(I);
    auto* Ed = Child->ClassType() == TfmEditor::StaticClass() ? static_cast<TfmEditor*>(Child)
                                                              : dynamic_cast<TfmEditor*>(Child);
    if (!Ed || Ed->Closed || !Ed->seEditor) continue;
    CountChanges(Ed);
    if (!Ed->seEditor->GetModified()) continue;
    TAutoSaveDocument D;
    D.Key = Ed->GetDocumentName();
    D.Modified = true;
    D.Stamp = Ed->ChangeStamp;
    TKlvEditStringList* Lines = Ed->seEditor->GetLines();
    D.Write = [Lines](TStream& S) { Lines->SaveToStream(&S); };
    // A step's position is the line it goes on from: the text is the same as long as the
    // stamp is, which the store compares before every step.
    D.WriteStep = [Lines](TStream& S, uint64_t& Pos, uint64_t Budget) {
      int32_t Line = int32_t(std::min<uint64_t>(Pos, uint64_t(INT32_MAX)));
      const bool Whole = Lines->SaveStep(&S, Line, int64_t(std::min<uint64_t>(Budget, uint64_t(INT64_MAX))));
      Pos = uint64_t(Line);
      return Whole;
    };
    D.SaveSize = [Lines] { return uint64_t(std::max<int64_t>(Lines->GetSaveSize(), 0)); };
    if (!Ed->FileName.empty() && Ed->DiskStamp.Exists) {
      D.HasFileStamp = true;
      D.FileSize = Ed->DiskStamp.Size;
      D.FileModifiedNs = Ed->DiskStamp.ModifiedNs;
    }
    D.Encoding = Ed->FileEncoding;
    Docs.push_back(std::move(D));
  }
  return Docs;
}

}  // namespace

void TfmKLVMain::tmAutoSaveStepTimer(TObject*) {
  if (!ProgramFolderWritable || !Store().GetWriting()) {
    tmAutoSaveStep->SetEnabled(false);
    return;
  }
  const std::vector<TAutoSaveStore::TFailure> Failed = Store().Continue(AutoSaveList(*this));
  if (!Store().GetWriting()) tmAutoSaveStep->SetEnabled(false);
  // A copy that could not be finished is told as a tick's failure would be, once.
  if (!Failed.empty() && !std::exchange(AutoSaveFailureTold, true))
    SetStatusText(StatusHint, Cp1251("Не удается записать резервную копию документа"));
}

namespace {

// A tick's writing: the due copies (big ones begun in steps when StepBytes is given), the
// set of open documents, the recent files. What could not be written comes back.
std::vector<TAutoSaveStore::TFailure> WriteCopies(TfmKLVMain& Main, uint64_t StepBytes) {
  std::vector<TAutoSaveDocument> Docs = AutoSaveList(Main);
  std::vector<TAutoSaveStore::TFailure> Failed = Store().Tick(Docs, StepBytes);
  if (Store().GetWriting()) {
    if (!Main.tmAutoSaveStep) {
      Main.tmAutoSaveStep = new TTimer(&Main);
      Main.tmAutoSaveStep->SetName("tmAutoSaveStep");
      Main.tmAutoSaveStep->SetInterval(1);
      Main.tmAutoSaveStep->SetOnTimer(MakeEvent(&Main, &TfmKLVMain::tmAutoSaveStepTimer));
    }
    Main.tmAutoSaveStep->SetEnabled(true);
  }
  // The set of open documents goes with the copies, so that a start after a crash reopens
  // the unchanged documents too; the recent files are kept as they change. Both are forced
  // to the disk, so they come after the copies, never between a tick and its copies.
  std::string SessionError;
  if (!Store().WriteSession(Main.SessionDocuments(), SessionError))
    Failed.push_back({Cp1251("список открытых документов"), SessionError});
  Main.KeepRecentFiles();
  return Failed;
}

}  // namespace

void TfmKLVMain::AutoSaveDocuments(uint64_t StepBytes) {
  if (!ProgramFolderWritable) return;
  const std::vector<TAutoSaveStore::TFailure> Failed = WriteCopies(*this, StepBytes);
  if (Failed.empty()) {
    if (std::exchange(AutoSaveFailureTold, false)) SetStatusText(StatusHint, "");
    return;
  }
  // Said once, until a tick succeeds again; the ticks go on trying meanwhile.
  if (std::exchange(AutoSaveFailureTold, true)) return;
  SetStatusText(StatusHint, Cp1251("Не удается записать резервную копию документа"));
  std::string Names;
  for (const TAutoSaveStore::TFailure& F : Failed) Names += klv::platform::FileNameShown(F.DocumentKey) + "\n\r";
  MessageDlg(Format(Cp1251("Не удается записать резервные копии документов:\n\r%s\n\r%s\n\r\n\rПопытки будут "
                           "продолжаться; пока копия не записана, несохраненные изменения не защищены от сбоя."),
                    {Names, Failed.front().Message}),
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

std::vector<TSessionDocument> TfmKLVMain::SessionDocuments() {
  std::vector<TSessionDocument> Out;
  TfmEditor* Active = ActiveEditor();
  for (TfmEditor* Ed : EditorsInTabOrder()) {
    if (!Ed->seEditor) continue;
    Out.push_back(TSessionDocument{Ed->GetDocumentName(),
                                   Ed == Active,
                                   Ed->seEditor->GetSelStart(),
                                   Ed->seEditor->GetSelLength(),
                                   Ed->FileEncoding,
                                   {}});
  }
  return Out;
}

void TfmKLVMain::RetireAutoSave(const std::string& Key) {
  if (ProgramFolderWritable) Store().Retire(Key);
}

void TfmKLVMain::DeleteAutoSaveFiles() {
  if (ProgramFolderWritable) Store().DeleteAll();
}

namespace {

std::string TimeText(int64_t Ns) {
  const time_t T = time_t(Ns / 1000000000);
  struct tm Tm {};
  localtime_r(&T, &Tm);
  char Buf[32];
  strftime(Buf, sizeof Buf, "%d.%m.%Y %H:%M:%S", &Tm);
  return Buf;
}

int64_t ModifiedNs(const std::string& Path) {
  const auto Native = klv::platform::NativePath(Path);
  struct stat St {};
  if (!Native || stat(Native->c_str(), &St) != 0) return 0;
  return int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

// A damaged settings file was set aside at this start: said once, with where it lies.
void TellIfSettingsWereReset() {
  static std::string Told;  // the problem said last (a start reads its registry once)
  const std::string Problem = klv::platform::RegistryLoadProblem();
  if (Problem.empty() || Problem == Told) return;
  Told = Problem;
  MessageDlg(Cp1251("Файл настроек программы поврежден и отложен в сторону; настройки сброшены к "
                    "первоначальным.\n\rРезервные копии документов будут найдены без него.\n\r\n\r") +
                 Problem,
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// The documents whose kept encoding this version could not read: said once, each with the
// encoding it will now be saved in, so that nothing is written in another one unawares.
void TellUnreadableEncodings(const TfmKLVMain& Main, const std::vector<const TRecoveredCopy*>& Restored,
                             const std::vector<TSessionDocument>& Session) {
  std::string Lines;
  auto Add = [&](const std::string& Key, const std::string& Field) {
    if (Field.empty()) return;
    const std::string Shown = klv::platform::FileNameShown(Key);
    std::string Now;
    if (TfmEditor* Ed = Main.FindEditorByName(Key))
      Now = klv::platform::TextFileEncodingName(Ed->FileEncoding, klv::platform::kCodePage1251);
    Lines += "\n\r" + Shown + " (\"" + Field + "\")" + (Now.empty() ? std::string() : ": " + Now);
  };
  for (const TRecoveredCopy* R : Restored) Add(R->DocumentKey, R->Header.BadEncoding);
  for (const TSessionDocument& D : Session)
    if (std::none_of(Restored.begin(), Restored.end(),
                     [&](const TRecoveredCopy* R) { return R->DocumentKey == D.Key; }))
      Add(D.Key, D.BadEncoding);
  if (Lines.empty()) return;
  MessageDlg(Cp1251("Не удается прочитать кодировку файла, сохраненную для документов; они будут сохранены в "
                    "указанной кодировке:") +
                 Lines,
             mtWarning, TMsgDlgButtons{mbOK}, 0);
}

}  // namespace

void TfmKLVMain::RestoreAfterCrash() {
  TellIfSettingsWereReset();
  std::vector<TRecoveredCopy> Found = Store().Recover();
  // A crash with no document changed still leaves the set of open documents to reopen.
  if (Found.empty() && Store().RecoveredSession().empty()) return;

  // Damaged copies: never loaded, kept aside under a name of their own, reported.
  std::string Damaged;
  for (const TRecoveredCopy& R : Found)
    if (R.Verdict == TRecoveryVerdict::rvDamaged)
      Damaged += (R.DocumentKey.empty() ? std::string() : klv::platform::FileNameShown(R.DocumentKey) + ": ") +
                 klv::platform::FileNameShown(R.CopyPath) + " (" + R.Why + ")\n\r";
  if (!Damaged.empty())
    MessageDlg(Cp1251("Резервные копии повреждены и не будут загружены; они сохранены для просмотра:\n\r") + Damaged,
               mtWarning, TMsgDlgButtons{mbOK}, 0);

  std::vector<const TRecoveredCopy*> Restore, Unverified;
  for (const TRecoveredCopy& R : Found) {
    if (R.Verdict == TRecoveryVerdict::rvOffer) Restore.push_back(&R);
    if (R.Verdict == TRecoveryVerdict::rvUnverified) Unverified.push_back(&R);
    if (R.Verdict != TRecoveryVerdict::rvAskBothChanged) continue;
    // The file was changed on the disk after the document read it (or only touched), and
    // the copy holds other text: the user chooses, told which is newer. Where the file is
    // the newer, keeping it is the answer a bare Enter gives.
    const std::string Newer =
        R.CopyNewer ? Cp1251("Резервная копия новее файла") : Cp1251("Файл новее резервной копии");
    const std::string Text =
        Format(Cp1251("Файл %s был изменен на диске после того, как был открыт, а его резервная копия содержит "
                      "несохраненные изменения.\n\r%s (копия: %s, файл: %s).\n\r\n\rВосстановить документ из резервной "
                      "копии?"),
               {klv::platform::FileNameShown(R.DocumentKey), Newer, TimeText(ModifiedNs(R.CopyPath)),
                TimeText(ModifiedNs(R.DocumentKey))});
    if (Application->MessageBox(Text, Application->GetTitle(),
                                MB_YESNO | MB_ICONQUESTION | (R.CopyNewer ? 0u : UINT(MB_DEFBUTTON2))) == IDYES)
      Restore.push_back(&R);
  }
  // Copies without a header (an earlier version's): nothing proves they are whole, or
  // copies at all. Asked once for all of them; their texts come back only as new untitled
  // documents beside their files' own, so no save can write them over a file unseen.
  bool OpenUnverified = false;
  if (!Unverified.empty()) {
    std::string Names;
    for (const TRecoveredCopy* R : Unverified) Names += klv::platform::FileNameShown(R->DocumentKey) + "\n\r";
    OpenUnverified =
        Application->MessageBox(
            Format(Cp1251("Резервные копии без описания (записанные прежней версией программы) нельзя проверить:\n\r%s"
                          "\n\rОткрыть их текст в новых документах без имени? Сами файлы останутся как есть."),
                   {Names}),
            Application->GetTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  const std::vector<TSessionDocument>& Session = Store().RecoveredSession();
  if (Restore.empty() && Session.empty() && !OpenUnverified) return;
  if (!Restore.empty()) {
    std::vector<std::string> Keys;
    for (const TRecoveredCopy* R : Restore) Keys.push_back(R->DocumentKey);
    ShowRestoreNotice(Keys);
  }
  const auto Batch = BeginOpenBatch();
  // The set in its order, each document from its copy when it has one, else from its
  // file; then the copies of documents the set did not name.
  auto CopyOf = [&](const std::string& Key) -> const TRecoveredCopy* {
    for (const TRecoveredCopy* R : Restore)
      if (R->DocumentKey == Key) return R;
    return nullptr;
  };
  std::vector<const TRecoveredCopy*> Done;
  std::vector<std::string> NotOpened;  // said in one notice, not a message box each
  for (const TSessionDocument& D : Session) {
    TfmEditor* Ed = nullptr;
    if (const TRecoveredCopy* R = CopyOf(D.Key)) {
      Ed = RestoreFromCopy(*R);
      Done.push_back(R);
    } else if (!IsUntitled(D.Key) && FileExists(D.Key)) {
      Ed = FindEditorByName(D.Key);
      if (!Ed && !CanOpenFile(D.Key)) {
        NotOpened.push_back(D.Key);
        continue;
      }
      if (!Ed) {
        Ed = OpenDocument(false, D.Key, 0, false, "");
        if (Ed && D.Encoding) TakeKeptEncoding(Ed, *D.Encoding);
      }
    }
    if (!Ed || !Ed->seEditor) continue;
    Ed->seEditor->SetSelStart(D.SelStart);
    Ed->seEditor->SetSelLength(D.SelLength);
  }
  TellFilesNotOpened(NotOpened, Cp1251("Не удается открыть файлы, открытые до сбоя (это не файлы или их нельзя "
                                       "прочитать):"));
  for (const TRecoveredCopy* R : Restore)
    if (std::find(Done.begin(), Done.end(), R) == Done.end()) RestoreFromCopy(*R);
  if (OpenUnverified)
    for (const TRecoveredCopy* R : Unverified) RestoreFromCopy(*R, true);
  for (const TSessionDocument& D : Session)
    if (D.Active && FindEditorByName(D.Key)) ActivateEditor(D.Key, false);
  TellUnreadableEncodings(*this, Restore, Session);
}

TfmEditor* TfmKLVMain::RestoreFromCopy(const TRecoveredCopy& R, bool Unbound) {
  const std::string& Key = R.DocumentKey;
  TfmEditor* Ed = nullptr;
  if (IsUntitled(Key)) {
    Ed = OpenDocument(false, "", UntitledNumber(Key), false, "");
  } else if (Unbound) {
    // The file's own document opens as the file is, and the text beside it, untitled.
    if (FileExists(Key) && !FindEditorByName(Key)) OpenDocument(false, Key, 0, false, "");
  } else if (FileExists(Key)) {
    Ed = OpenDocument(false, Key, 0, false, "");
  }
  if (TfmEditor* Found = Unbound ? nullptr : FindEditorByName(Ed ? Ed->GetDocumentName() : Key)) Ed = Found;
  // A document that cannot be reopened (its file is gone or unreadable) comes back as an
  // untitled one, so its text is not lost with the copy the next tick deletes.
  if (!Ed) Ed = OpenDocument(false, "", 0, false, "");
  if (!Ed || !Ed->seEditor) return nullptr;
  try {
    TStringStream Text(R.Text);
    TKlvEditStringList* Lines = Ed->seEditor->GetLines();
    const TKlvLineBreakStyle Style = Lines->GetLineBreakStyle();  // LF for an untitled document
    Lines->LoadFromStream(&Text);
    // A copy without a break says nothing of the style: the document keeps its own.
    if (Lines->GetCount() <= 1) Lines->SetLineBreakStyle(Style);
  } catch (const std::exception&) {
    return Ed;  // the document stays as opened; the copy goes at the next tick's end
  }
  // Saved as it would have been before the crash, not as the file now on the disk (or the
  // locale, for a file that is gone) would have it.
  if (R.Header.Encoding && !Unbound) Ed->FileEncoding = *R.Header.Encoding;
  Ed->seEditor->SetModified(true);
  // Counted from here on like any document (a stamp raised without the count would pass
  // for counted, and the changes typed later would never reach a copy), and changed.
  CountChanges(Ed);
  ++Ed->ChangeStamp;
  SetDocumentModified(Ed->GetDocumentName(), true);
  return Ed;
}

void TfmKLVMain::ShowRestoreNotice(const std::vector<std::string>& Documents) {
  std::unique_ptr<TfmFilesRestore> Dialog(new TfmFilesRestore(this));
  Dialog->AfterConstruction();
  for (const std::string& D : Documents)
    if (!D.empty()) Dialog->lbRestoreFiles->GetItems()->Add(klv::platform::FileNameShown(D));
  Dialog->ShowModal();
}

std::string AutoSaveFolder() { return DataFolder() + "/KLV_Save"; }

void SetAutoSaveOwnerForTests(const std::string& Owner) { OwnerForTests() = Owner; }

std::string AutoSaveName(const std::string& Key) { return Store().CopyPathOf(Key); }

std::string DocumentNameFromAutoSave(const std::string& Copy) {
  for (const TAutoSaveEntry& E : Store().ReadEntries())
    if (E.CopyPath == Copy) return E.DocumentKey;
  // Not listed: an untitled copy still names its document (its owner tag after it).
  std::string Name = ExtractFileName(Copy);
  const std::string Owned = ".ksv";
  if (Name.size() > Owned.size() + 9 && Name.compare(Name.size() - Owned.size(), Owned.size(), Owned) == 0)
    Name.resize(Name.size() - Owned.size() - 9);
  const std::string Tail = "~.tmp";
  if (Name.size() > Tail.size() && Name.compare(Name.size() - Tail.size(), Tail.size(), Tail) == 0)
    return Name.substr(0, Name.size() - Tail.size());
  return {};
}
