// VxShellAutoComplete: collecting the items a path box offers, and the namespace list.
#include "shell/VxShellAutoComplete.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/CodePages.h"

KLV_CLASS_IMPL(TVxNameSpaceList)
KLV_CLASS_IMPL(TCustomVxShellAutoComplete)
KLV_CLASS_IMPL(TVxShellAutoComplete)

void TVxNameSpaceList::Notify(void* Ptr, TListNotification Action) {
  if (OnNotify) OnNotify(this, static_cast<TNamespace*>(Ptr), Action);
  // Each object is added once (a new candidate per entry), so a deleted one is freed at
  // once: looking for a second entry of it made emptying a long list quadratic.
  if (GetOwnsObjects() && Action == lnDeleted) TObject::Free(static_cast<TObject*>(Ptr));
  TList::Notify(Ptr, Action);
}

namespace {

bool IsSep(char16_t C) { return C == u'/' || C == u'\\'; }

std::u16string HomeFolder() {
  const char* H = std::getenv("HOME");
  return H && *H == '/' ? klv::platform::FileNameToWide(H) : std::u16string();
}

}  // namespace

std::u16string ResolvePosixPath(const std::u16string& Path, const std::u16string& Base) {
  if (Path.empty()) return {};
  std::u16string Full;
  if (Path[0] == u'~' && (Path.size() == 1 || IsSep(Path[1]))) {
    Full = HomeFolder();
    if (Full.empty()) return {};
    Full += u'/';
    Full += Path.substr(1);
  } else if (IsSep(Path[0])) {
    Full = Path;
  } else {
    // Relative: only to the folder given, never to the process's current folder.
    if (Base.empty() || !IsSep(Base[0])) return {};
    Full = Base + u'/' + Path;
  }
  std::vector<std::u16string> Steps;
  size_t I = 0;
  while (I <= Full.size()) {
    size_t J = I;
    while (J < Full.size() && !IsSep(Full[J])) ++J;
    const std::u16string Step = Full.substr(I, J - I);
    if (Step == u"..") {
      if (!Steps.empty()) Steps.pop_back();
    } else if (!Step.empty() && Step != u".") {
      Steps.push_back(Step);
    }
    I = J + 1;
  }
  std::u16string Out;
  for (const auto& S : Steps) Out += u'/' + S;
  return Out.empty() ? u"/" : Out;
}

TCustomVxShellAutoComplete::TCustomVxShellAutoComplete(TComponent* AOwner)
    : TComponent(AOwner),
      FContents{accCurrentDir, accMyComputer, accFileSysDirs, accFileSysFiles},
      FStrings(std::make_unique<TWideStringList>()),
      FItems(std::make_unique<TVxNameSpaceList>()) {}

TCustomVxShellAutoComplete::~TCustomVxShellAutoComplete() {
  ClearCollected();
  FItems.reset();
}

void TCustomVxShellAutoComplete::ClearCollected() {
  FItems->Clear();  // before the folders they name as their parents
  FPending.clear();
  FKeptParents.clear();
  FCurrentFolder.reset();
  FVisited.clear();
}

size_t TCustomVxShellAutoComplete::PendingCount() const {
  size_t N = 0;
  for (const TPendingRun& R : FPending) N += R.Children.Count();
  return N;
}

TVxNameSpaceList* TCustomVxShellAutoComplete::Items() {
  if (!FPending.empty()) {
    FItems->SetCapacity(FItems->GetCount() + static_cast<int32_t>(PendingCount()));
    for (const TPendingRun& R : FPending)
      for (LPCITEMIDLIST Child : R.Children) FItems->Add(new TNamespace(ILClone(Child), R.Parent));
    FPending.clear();
  }
  return FItems.get();
}

bool TCustomVxShellAutoComplete::StatFolder(const std::u16string& Path, TFolderKey& Key) {
  struct stat St {};
  if (Path.empty() || ::stat(klv::platform::WideToFileName(Path).c_str(), &St) != 0 || !S_ISDIR(St.st_mode))
    return false;
  Key.Device = static_cast<uint64_t>(St.st_dev);
  Key.Inode = static_cast<uint64_t>(St.st_ino);
  Key.MTimeNs = static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  return true;
}

void TCustomVxShellAutoComplete::SetCurrentDirValue(const std::u16string& Value) {
  const std::u16string Full = ResolvePosixPath(Value, FBaseFolder);
  if (Full == FCurrentDir) return;
  TFolderKey Key;
  if (!StatFolder(Full, Key)) return;
  FDirty = true;
  FCurrentDir = Full;
}

void TCustomVxShellAutoComplete::SetContentsValue(TAutoCompleteContents Value) {
  if (Value == FContents) return;
  // Only what is collected needs a new listing; sorting is done when names are asked for.
  TAutoCompleteContents Collecting = Value, Was = FContents;
  Collecting.Exclude(accSortList);
  Was.Exclude(accSortList);
  if (!(Collecting == Was)) FDirty = true;
  FContents = Value;
  FNamesStale = true;
}

void TCustomVxShellAutoComplete::DoAutoCompleteAddItem(TNamespace* Item, bool& Allow, bool& Terminate) {
  if (OnAutoCompleteAddItem) OnAutoCompleteAddItem(this, Item, Allow, Terminate);
}

bool TCustomVxShellAutoComplete::Enumerate(TNamespace* Folder, bool& /*Terminate*/) {
  // A folder is listed once per rebuild: a link back to a folder being listed ends here.
  TFolderKey Key;
  const std::u16string Path = PIDLToPath(Folder->AbsolutePIDL());
  if (!Path.empty() && StatFolder(Path, Key) && !FVisited.insert({Key.Device, Key.Inode}).second) return false;
  const bool Dirs = FContents.Contains(accFileSysDirs), Files = FContents.Contains(accFileSysFiles),
             Hidden = FContents.Contains(accHidden);
  if (FLazy) {
    // Kept as the listing made them: nothing is asked of the entries one by one.
    TPendingRun Run{Folder, {}};
    if (Folder->ListChildren(Dirs, Files, Hidden, Run.Children) && Run.Children.Count())
      FPending.push_back(std::move(Run));
    return true;
  }
  Folder->EnumerateChildren(
      Dirs, Files, Hidden,
      [this](LPITEMIDLIST Child, TNamespace* Parent, void*, bool& Terminate) {
        // The folder is the candidate's parent: its bound folder object answers for every
        // child (a candidate of its own would bind a parent object per entry).
        auto* Candidate = new TNamespace(Child, Parent);
        std::unique_ptr<TNamespace> Owned(Candidate);
        // Hidden items are dropped without accHidden: the listing already left them out
        // (asking each item again would read every entry's attributes).
        if (FContents.Contains(accFileSysOnly) && !Candidate->IsFileSystem()) return true;
        if (FContents.Contains(accRecursive) && Candidate->IsFolder()) {
          bool Stop = false;
          Enumerate(Candidate, Stop);
        }
        bool Allow = true;
        DoAutoCompleteAddItem(Candidate, Allow, Terminate);
        if (Allow)
          FItems->Add(Owned.release());
        else if (FContents.Contains(accRecursive) && Candidate->IsFolder())
          FKeptParents.push_back(std::move(Owned));  // its children name it as their parent
        return true;
      },
      nullptr);
  return true;
}

void TCustomVxShellAutoComplete::Collect(TNamespace* Folder) {
  if (!Folder) return;
  bool Terminate = false;
  Enumerate(Folder, Terminate);
}

void TCustomVxShellAutoComplete::Rebuild() {
  FLastRebuildListed = false;
  TFolderKey Now;
  const bool CurrentExists = !FCurrentDir.empty() && StatFolder(FCurrentDir, Now);
  // Typing in the box asks again on every key: list only when something changed.
  if (!FDirty && (!CurrentExists || Now == FListedKey)) return;
  FDirty = false;
  FListedKey = CurrentExists ? Now : TFolderKey{};
  FLastRebuildListed = true;
  FNamesStale = true;
  ClearCollected();
  FLazy = !OnAutoCompleteAddItem && !FContents.Contains(accFileSysOnly) && !FContents.Contains(accRecursive);
  if (FContents.Contains(accCurrentDir) && CurrentExists) {
    try {
      FCurrentFolder.reset(TNamespace::CreateFromPath(FCurrentDir));
      Collect(FCurrentFolder.get());
    } catch (const Exception&) {
      // A folder that went away or cannot be made an object adds nothing.
    }
  }
  if (FContents.Contains(accDesktop)) Collect(DesktopFolder());
  if (FContents.Contains(accFavorites)) Collect(FavoritesFolder());
  if (FContents.Contains(accMyComputer)) Collect(DrivesFolder());
}

TWideStringList* TCustomVxShellAutoComplete::NameList() {
  if (!FNamesStale) return FStrings.get();
  FStrings->Clear();
  constexpr DWORD Flags = SHGDN_FORPARSING | SHGDN_FORADDRESSBAR;
  if (!FPending.empty()) {
    FStrings->SetCapacity(static_cast<int32_t>(PendingCount()));
    for (const TPendingRun& R : FPending) {
      // Asked of each entry's folder, as its object would ask; one namer serves the run.
      IShellFolder* F = R.Parent->Folder();
      const klv::platform::shell::EntryNamer Namer(F);
      for (LPCITEMIDLIST Child : R.Children) {
        std::u16string Name;
        if (F && !Namer.Name(Child, Flags, Name)) {
          STRRET Ret{};
          if (F->GetDisplayNameOf(Child, Flags, &Ret) == S_OK) Name = StrRetToWide(Ret, Child);
        }
        FStrings->Add(std::move(Name));
      }
    }
  } else {
    // Asked of each item without keeping it there: the list holds the names.
    FStrings->SetCapacity(FItems->GetCount());
    for (int32_t I = 0; I < FItems->GetCount(); ++I) FStrings->Add(FItems->Items(I)->DisplayName(Flags));
  }
  if (FContents.Contains(accSortList)) FStrings->Sort();
  FNamesStale = false;
  return FStrings.get();
}
