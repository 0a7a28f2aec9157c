// The recent files: at most 15 paths, most recent first, entered when a document closes
// and at shut-down; stored under the key "RecentFiles" and shown in the menu. Written at
// shut-down and at each auto-save tick that finds them changed, so a crash keeps them.
#include <algorithm>

#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace {
constexpr size_t MaxRecentFiles = 15;
}  // namespace

void TfmKLVMain::AddRecentFile(const std::string& Key) {
  if (IsUntitled(Key) || !FileExists(Key)) return;
  RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), Key), RecentFiles.end());
  RecentFiles.insert(RecentFiles.begin(), Key);
  if (RecentFiles.size() > MaxRecentFiles) RecentFiles.resize(MaxRecentFiles);
}

void TfmKLVMain::AddOpenDocumentsToRecent() {
  for (TfmEditor* E : EditorList()) AddRecentFile(E->GetDocumentName());
}

void TfmKLVMain::LoadRecentFiles() {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (!Reg.KeyExists(KLVKeyPath("RecentFiles")) || !Reg.OpenKeyReadOnly(KLVKeyPath("RecentFiles"))) return;
  TStringList Names;
  Reg.GetValueNames(&Names);
  Reg.CloseKey();
  for (int32_t I = 0; I < Names.GetCount(); ++I) {
    const std::string& N = Names.Get(I);
    if (FileExists(N) && std::find(RecentFiles.begin(), RecentFiles.end(), N) == RecentFiles.end() &&
        RecentFiles.size() < MaxRecentFiles)
      RecentFiles.push_back(N);
  }
  RecentFilesWritten = RecentFiles;
}

void TfmKLVMain::KeepRecentFiles() {
  if (RecentFiles == RecentFilesWritten) return;
  SaveRecentFiles();
  RegFlushKey(HKEY_CURRENT_USER);  // on the disk now, not only at a normal end
  RecentFilesWritten = RecentFiles;
}

void TfmKLVMain::SaveRecentFiles() {
  // An empty list leaves the stored one as it was.
  if (RecentFiles.empty()) return;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (Reg.KeyExists(KLVKeyPath("RecentFiles"))) Reg.DeleteKey(KLVKeyPath("RecentFiles"));
  if (!Reg.OpenKey(KLVKeyPath("RecentFiles"), true)) return;
  for (const std::string& F : RecentFiles) Reg.WriteString(F, F);
  Reg.CloseKey();
}

void TfmKLVMain::kdRecentFilesClick(TObject* Sender) {
  auto* Item = dynamic_cast<TkdBarItem*>(Sender);
  if (!Item) return;
  // The entry's tag is its place in the list it was made from; its hint shows the name.
  const auto I = size_t(Item->GetTag());
  const bool Known =
      Item->GetTag() >= 0 && I < RecentFiles.size() && klv::platform::FileNameShown(RecentFiles[I]) == Item->GetHint();
  OpenDocument(false, Known ? RecentFiles[I] : Item->GetHint(), 0, true, "");
}

void TfmKLVMain::pmRecentFilesPopup(TObject*) {
  if (kdRecentFiles) {
    // The entries stand between "<нет файлов>" and "&Очистить историю"; those stay. The
    // entries of the last opening go with their links.
    TkdBarItemLinks* Links = kdRecentFiles->ItemLinks();
    std::vector<TkdBarItem*> Old;
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (TkdBarItem* Item = Links->GetItem(I)->GetItem(); Item != kdNoRecentFiles && Item != kdClearRecentFiles)
        Old.push_back(Item);
    // An item takes its links with it.
    for (TkdBarItem* Item : Old) TObject::Free(Item);
    int32_t At = 0;
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (Links->GetItem(I)->GetItem() == kdNoRecentFiles) At = I + 1;
    for (size_t I = 0; I < RecentFiles.size(); ++I) {
      const std::string& F = RecentFiles[I];
      auto* Item = new TkdBarButton(this);
      Item->SetBarManager(kdBarManager);
      // Shown (caption and hint) with a '?' for each character Windows-1251 lacks; opened
      // by its place in the list, which names the file exactly.
      Item->SetCaption(klv::platform::FileNameShown(F));
      Item->SetHint(klv::platform::FileNameShown(F));
      Item->SetTag(intptr_t(I));
      Item->OnClick = [this](TObject* S) { kdRecentFilesClick(S); };
      TkdBarItemLink* Link = Links->Add();
      Link->SetItem(Item);
      Link->SetIndex(At++);
    }
  }
  if (kdClearRecentFiles) kdClearRecentFiles->SetVisible(RecentFiles.empty() ? ivNever : ivAlways);
  if (kdNoRecentFiles) kdNoRecentFiles->SetVisible(RecentFiles.empty() ? ivAlways : ivNever);
}

void TfmKLVMain::kdClearRecentFilesClick(TObject*) { RecentFiles.clear(); }
