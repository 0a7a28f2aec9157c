// Auto-save copies of the changed documents and their recovery after a crash. The copies
// and their registry list are kept by TAutoSaveStore (app/AutoSaveStore.h): all in
// "KLV_Save" of the data folder, never beside the user's files; written value first, then
// the copy by rename; deleted copy first, then the value; only documents changed since
// their last copy are written.
//
// A tick no longer deletes every copy and writes them all again: a crash between the two
// would lose every copy at once. Instead each tick brings the list up to date: copies of
// documents changed since their copy are replaced, copies of documents saved, renamed or
// closed since are deleted.
#include <memory>

#include "app/AutoSaveStore.h"
#include "app/uEditor.h"
#include "app/uFilesRestore.h"
#include "app/uKLVMain.h"
#include "classlib/Streams.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

namespace {

const std::string& AutoSaveKey() {
  static const std::string Key = [] {
    std::string K = KLVRegKey + 1;  // relative to the root: no leading '\\'
    K.append("\\AutoSave");
    return K;
  }();
  return Key;
}

// One store per data folder (tests point the program's folder elsewhere).
TAutoSaveStore& Store() {
  static std::unique_ptr<TAutoSaveStore> S;
  if (!S || S->GetSaveFolder() != AutoSaveFolder())
    S = std::make_unique<TAutoSaveStore>(HKEY_CURRENT_USER, AutoSaveKey(), AutoSaveFolder());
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

void TfmKLVMain::tmAutoSaveTimer(TObject*) { AutoSaveDocuments(); }

void TfmKLVMain::AutoSaveDocuments() {
  if (!ProgramFolderWritable) return;
  // One pass over the document windows (in window order); only the modified ones matter to
  // the store, so the others cost a look at their flag and nothing more.
  std::vector<TAutoSaveDocument> Docs;
  for (int32_t I = 0; I < GetMDIChildCount(); ++I) {
    TCustomForm* Child = GetMDIChildren(I);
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
    Docs.push_back(std::move(D));
  }
  Store().Tick(Docs);
}

void TfmKLVMain::DeleteAutoSaveFiles() {
  if (ProgramFolderWritable) Store().DeleteAll();
}

void TfmKLVMain::RestoreAfterCrash() {
  const std::vector<TAutoSaveEntry> Entries = Store().ReadEntries();
  if (Entries.empty()) return;
  std::string Copies;
  for (const TAutoSaveEntry& E : Entries) Copies += E.CopyPath + "\r\n";
  ShowRestoreNotice(Copies);
  for (const TAutoSaveEntry& E : Entries) {
    if (!FileExists(E.CopyPath)) continue;  // listed before its copy was written
    const std::string& Key = E.DocumentKey;
    TfmEditor* Ed = nullptr;
    if (IsUntitled(Key))
      Ed = OpenDocument(false, "", UntitledNumber(Key), false, "");
    else if (FileExists(Key))
      Ed = OpenDocument(false, Key, 0, false, "");
    if (TfmEditor* Found = FindEditorByName(Ed ? Ed->GetDocumentName() : Key)) Ed = Found;
    // A document that cannot be reopened (its file is gone or unreadable) comes back as an
    // untitled one, so its text is not lost with the copy the next tick deletes.
    if (!Ed) Ed = OpenDocument(false, "", 0, false, "");
    if (!Ed || !Ed->seEditor) continue;
    try {
      Ed->seEditor->GetLines()->LoadFromFile(E.CopyPath);
    } catch (const std::exception&) {
      continue;  // unreadable copy: the document stays as opened
    }
    Ed->seEditor->SetModified(true);
    // Counted from here on like any document (a stamp raised without the count would pass
    // for counted, and the changes typed later would never reach a copy), and changed.
    CountChanges(Ed);
    ++Ed->ChangeStamp;
    SetDocumentModified(Ed->GetDocumentName(), true);
  }
}

void TfmKLVMain::ShowRestoreNotice(const std::string& Copies) {
  std::unique_ptr<TfmFilesRestore> Dialog(new TfmFilesRestore(this));
  Dialog->AfterConstruction();
  TStringList Lines;
  Lines.SetText(Copies);
  for (int32_t I = 0; I < Lines.GetCount(); ++I)
    if (!Lines.Get(I).empty()) Dialog->lbRestoreFiles->GetItems()->Add(DocumentNameFromAutoSave(Lines.Get(I)));
  Dialog->ShowModal();
}

std::string AutoSaveFolder() { return DataFolder() + "/KLV_Save"; }

std::string AutoSaveName(const std::string& Key) { return Store().CopyPathOf(Key); }

std::string DocumentNameFromAutoSave(const std::string& Copy) {
  for (const TAutoSaveEntry& E : Store().ReadEntries())
    if (E.CopyPath == Copy) return E.DocumentKey;
  // Not listed: an untitled copy still names its document.
  const std::string Name = ExtractFileName(Copy);
  const std::string Tail = "~.tmp";
  if (Name.size() > Tail.size() && Name.compare(Name.size() - Tail.size(), Tail.size(), Tail) == 0)
    return Name.substr(0, Name.size() - Tail.size());
  return {};
}
