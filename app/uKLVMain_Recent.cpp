// The recent files: at most 15 paths, most recent first, entered when a document closes
// and at shut-down; stored under the key "RecentFiles" and shown in the menu.
#include <algorithm>

#include "app/uEditor.h"
#include "app/uKLVMain.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace {
// The RecentFiles vector is the working list; the registry and the menu are filled from it.
// Loading appends stored paths behind those already listed, saving rewrites the registry key, and
// the popup handler rebuilds the menu entries from the vector each time it runs. A clicked entry
// carries its path in its hint.
constexpr size_t MaxRecentFiles = 15;
std::string RecentFilesKey() {
  std::string Key = KLVRegKey;
  Key.append("\\RecentFiles");
  return Key;
}
}  // namespace

void TfmKLVMain::AddRecentFile(const std::string& Key) {
  if (IsUntitled(Key) || !FileExists(Key)) return;
  // Erasing first keeps a path from being listed twice and moves it to the front: with A, B, C
  // listed, adding C gives C, A, B.
  RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), Key), RecentFiles.end());
  RecentFiles.insert(RecentFiles.begin(), Key);
  if (RecentFiles.size() > MaxRecentFiles) RecentFiles.resize(MaxRecentFiles);
}

void TfmKLVMain::AddOpenDocumentsToRecent() {
  // Each call inserts at the front, so the last listed editor's document ends up first.
  for (TfmEditor* E : EditorList()) AddRecentFile(E->GetDocumentName());
}

void TfmKLVMain::LoadRecentFiles() {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (!Reg.KeyExists(RecentFilesKey()) || !Reg.OpenKeyReadOnly(RecentFilesKey())) return;
  TStringList Names;
  // The paths are the value names; the values' data is not read.
  Reg.GetValueNames(&Names);
  Reg.CloseKey();
  for (int32_t I = 0; I < Names.GetCount(); ++I) {
    const std::string& N = Names.Get(I);
    if (FileExists(N) && std::find(RecentFiles.begin(), RecentFiles.end(), N) == RecentFiles.end() &&
        RecentFiles.size() < MaxRecentFiles)
      RecentFiles.push_back(N);
  }
}

void TfmKLVMain::SaveRecentFiles() {
  // An empty list leaves the stored one as it was.
  if (RecentFiles.empty()) return;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  // Without the deletion, values for paths that have left the list would remain and be loaded
  // again.
  if (Reg.KeyExists(RecentFilesKey())) Reg.DeleteKey(RecentFilesKey());
  if (!Reg.OpenKey(RecentFilesKey(), true)) return;
  for (const std::string& F : RecentFiles) Reg.WriteString(F, F);
  Reg.CloseKey();
}

void TfmKLVMain::kdRecentFilesClick(TObject* Sender) {
  auto* Item = dynamic_cast<TMenuItem*>(Sender);
  if (Item) OpenDocument(false, Item->GetHint(), 0, true, "");
}

void TfmKLVMain::pmRecentFilesPopup(TObject*) {
  if (kdRecentFiles) {
    // The entries stand between "<нет файлов>" and what follows them; those stay.
    for (int32_t I = kdRecentFiles->GetCount() - 1; I >= 0; --I) {
      // Counting down keeps the indexes still to be visited valid after a Delete.
      TMenuItem* Item = kdRecentFiles->GetItem(I);
      if (Item != kdNoRecentFiles && Item != kdClearRecentFiles && Item->GetCaption() != "-") kdRecentFiles->Delete(I);
    }
    // Insertion starts just after kdNoRecentFiles, or at 0 without it, and At++ keeps the list's
    // order.
    int32_t At = kdNoRecentFiles ? kdRecentFiles->IndexOf(kdNoRecentFiles) + 1 : 0;
    for (const std::string& F : RecentFiles) {
      auto* Item = new TMenuItem(kdRecentFiles);
      Item->SetCaption(F);
      Item->SetHint(F);
      Item->OnClick = [this](TObject* S) { kdRecentFilesClick(S); };
      kdRecentFiles->Insert(At++, Item);
    }
  }
  if (kdClearRecentFiles) kdClearRecentFiles->SetVisible(!RecentFiles.empty());
  if (kdNoRecentFiles) kdNoRecentFiles->SetVisible(RecentFiles.empty());
}

void TfmKLVMain::kdClearRecentFilesClick(TObject*) { RecentFiles.clear(); }
