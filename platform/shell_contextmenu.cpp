// The shell's context menu of file-system items (see ShellContextMenu.h).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/ShellContextMenu.h"
#include "platform/shell_internal.h"
#include "platform/win32_sysmenu.h"

namespace klv::platform {

namespace {

// Builds a context menu for the items of one folder and carries out the verb chosen from it. A
// verb's place in this table is its ContextVerb value, its offset from the menu's first id and its
// index into the captions, so all of these must keep one order. QueryContextMenu adds the verbs
// that the items' attributes allow; InvokeCommand turns an offset or a verb text back into a
// ContextVerb. Open runs through the shell, and the other verbs go to the handler the program has
// set.
const char* const kVerbs[] = {"open", "cut", "copy", "paste", "link", "delete", "rename", "properties"};
// This catches a missing or extra verb, but not two that changed places.
static_assert(std::size(kVerbs) == static_cast<size_t>(ContextVerb::Count));

// M guards both fields, as the setters and the menus may run on different threads.
struct VerbState {
  std::mutex M;
  ContextMenuVerbHandler Handler;
  // Zero means that no language is fixed and the locale variables decide.
  LANGID Language = 0;
};
VerbState& State() {
  static VerbState* S = new VerbState;  // menus may outlive static destruction order
  return *S;
}

bool StartsWithRu(const char* V) { return V && std::strncmp(V, "ru", 2) == 0; }

// Starts with one reference, which belongs to whoever created it. It holds its own reference to
// the folder and its own copies of the item ids, so the caller may free its own after
// construction.
class ItemContextMenu final : public IContextMenu3 {
 public:
  ItemContextMenu(IShellFolder* Folder, UINT Count, LPCITEMIDLIST* Pidls) : FFolder(Folder) {
    FFolder->AddRef();
    LPCITEMIDLIST FolderPidl = nullptr;
    shell::FolderInfo(Folder, &FFolderPath, &FolderPidl);
    for (UINT I = 0; I < Count; ++I) {
      FChildren.push_back(ILClone(Pidls[I]));
      LPITEMIDLIST Abs = ILCombine(FolderPidl, Pidls[I]);
      FAbsolute.push_back(Abs);
      const std::string Path = shell::PathOfItems(shell::ItemsOf(Abs));
      // Items without a file-system path add nothing, so this list can be shorter than FChildren.
      if (!Path.empty()) FPaths.push_back(Path);
    }
    // The mask asks for these attributes, and GetAttributesOf leaves those that all the items
    // share.
    ULONG Attr = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_FOLDER |
                 SFGAO_FILESYSTEM | SFGAO_DROPTARGET;
    std::vector<LPCITEMIDLIST> Children(FChildren.begin(), FChildren.end());
    // With no attributes known, only Open and Properties can appear.
    if (Count == 0 || FAILED(Folder->GetAttributesOf(Count, Children.data(), &Attr))) Attr = 0;
    FAttributes = Attr;
  }
  ~ItemContextMenu() override {
    for (LPITEMIDLIST P : FChildren) ILFree(P);
    for (LPITEMIDLIST P : FAbsolute) ILFree(P);
    FFolder->Release();
  }

  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (!Obj) return E_POINTER;
    *Obj = nullptr;
    // Each of these interfaces extends the one before, so one pointer serves them all.
    if (Iid == IUnknown::IID || Iid == IContextMenu::IID || Iid == IContextMenu2::IID || Iid == IContextMenu3::IID)
      *Obj = static_cast<IContextMenu3*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++FRef; }
  ULONG Release() override {
    // The count is kept in a local because the object is gone after the delete.
    const ULONG R = --FRef;
    if (R == 0) delete this;
    return R;
  }

  HRESULT QueryContextMenu(HMENU Menu, UINT Index, UINT First, UINT Last, UINT Flags) override {
    if (!IsMenu(Menu)) return E_INVALIDARG;
    const LANGID Lang = ContextMenuLanguage();
    UINT Pos = Index, Highest = 0;
    bool PendingLine = false;
    // A separator is only noted here, and Add inserts it before the next item that really goes in.
    // An empty group thus leaves no double line and no line at the end: a virtual folder gets
    // Open, one line, Properties.
    auto Line = [&] { PendingLine = Pos > Index; };
    auto Add = [&](ContextVerb V, bool Default = false) {
      const UINT Id = First + static_cast<UINT>(V);
      // A verb whose id would pass Last is left out, and the ids of the others do not shift.
      if (Id > Last) return;
      if (PendingLine) {
        MENUITEMINFOA Sep{};
        Sep.cbSize = sizeof Sep;
        Sep.fMask = MIIM_TYPE;
        Sep.fType = MFT_SEPARATOR;
        InsertMenuItem(Menu, Pos++, TRUE, &Sep);
        PendingLine = false;
      }
      const std::string Caption = ContextVerbCaption(V, Lang);
      MENUITEMINFOA Item{};
      Item.cbSize = sizeof Item;
      Item.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE;
      Item.fType = MFT_STRING;
      Item.fState = Default ? MFS_DEFAULT : 0;
      Item.wID = Id;
      Item.dwTypeData = const_cast<char*>(Caption.c_str());
      if (InsertMenuItem(Menu, Pos, TRUE, &Item)) {
        ++Pos;
        // The result is the highest offset used plus one, not the number of items: with Properties
        // (7) in the menu it is 8 even if some verbs are missing.
        Highest = std::max(Highest, static_cast<UINT>(V) + 1);
      }
    };
    // One item without a path is enough to hide cut, copy, link and delete.
    const bool Files = !FPaths.empty() && FPaths.size() == FChildren.size();
    Add(ContextVerb::Open, true);
    if (!(Flags & CMF_DEFAULTONLY)) {
      Line();
      // A cut takes the file away from its place, so it needs both rights.
      if (Files && Has(SFGAO_CANMOVE | SFGAO_CANDELETE)) Add(ContextVerb::Cut);
      if (Files && Has(SFGAO_CANCOPY)) Add(ContextVerb::Copy);
      if (FPaths.size() == 1 && FChildren.size() == 1 && Has(SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_DROPTARGET))
        Add(ContextVerb::Paste);
      Line();
      if (Files && Has(SFGAO_CANLINK)) Add(ContextVerb::Link);
      if (Files && Has(SFGAO_CANDELETE)) Add(ContextVerb::Delete);
      if ((Flags & CMF_CANRENAME) && FChildren.size() == 1 && Has(SFGAO_CANRENAME)) Add(ContextVerb::Rename);
      Line();
      Add(ContextVerb::Properties);
    }
    return static_cast<HRESULT>(Highest);  // a success code: the count of offsets used
  }

  HRESULT InvokeCommand(CMINVOKECOMMANDINFO* Info) override {
    if (!Info) return E_INVALIDARG;
    ContextVerb Verb;
    if (!VerbOf(Info, &Verb)) return E_INVALIDARG;
    if (Verb == ContextVerb::Open) return Open(Info->hwnd);
    ContextMenuVerbHandler Handler;
    {
      // The handler is copied under the lock and called after it. A handler that itself sets a new
      // one would otherwise deadlock on M.
      std::lock_guard<std::mutex> Lk(State().M);
      Handler = State().Handler;
    }
    if (!Handler) return E_NOTIMPL;
    ContextMenuInvocation Inv{Verb, Info->hwnd, FFolderPath, FPaths, {}};
    // These ids still belong to the menu, which frees them in its destructor; a handler must clone
    // what it wants to keep.
    for (LPITEMIDLIST P : FAbsolute) Inv.Pidls.push_back(P);
    return Handler(Inv);
  }

  HRESULT GetCommandString(UINT_PTR Command, UINT Type, UINT*, LPSTR Name, UINT Max) override {
    // Command is the offset from the menu's first id, not the id itself.
    if (Command >= static_cast<UINT_PTR>(ContextVerb::Count) || !Name || Max == 0) return E_INVALIDARG;
    const std::string Verb = kVerbs[Command];
    if (Type == GCS_VERBW) {
      auto* W = reinterpret_cast<char16_t*>(Name);
      size_t I = 0;
      // Max counts characters, and one place stays free for the zero.
      for (; I < Verb.size() && I + 1 < Max; ++I) W[I] = static_cast<char16_t>(Verb[I]);
      W[I] = 0;
      return S_OK;
    }
    if (Type == GCS_VERBA) {
      const size_t N = std::min<size_t>(Verb.size(), Max - 1);
      std::memcpy(Name, Verb.data(), N);
      Name[N] = 0;
      return S_OK;
    }
    return E_INVALIDARG;
  }

  // Our items are plain text: nothing is drawn, measured or filled late.
  HRESULT HandleMenuMsg(UINT, WPARAM, LPARAM) override { return S_OK; }
  HRESULT HandleMenuMsg2(UINT, WPARAM, LPARAM, LRESULT* Result) override {
    if (Result) *Result = 0;
    return S_OK;
  }

 private:
  // The whole mask must be present, not just one of its bits.
  bool Has(ULONG Mask) const { return (FAttributes & Mask) == Mask; }

  // The verb an invoke record names: an offset below 0x10000, or a verb text (the wide
  // one when the record is the extended one and says so).
  static bool VerbOf(const CMINVOKECOMMANDINFO* Info, ContextVerb* Verb) {
    const auto Raw = reinterpret_cast<uintptr_t>(Info->lpVerb);
    if (Raw < 0x10000) {
      if (Raw >= static_cast<uintptr_t>(ContextVerb::Count)) return false;
      *Verb = static_cast<ContextVerb>(Raw);
      return true;
    }
    std::string Text = Info->lpVerb;
    // A shorter record ends before lpVerbW, so its size is checked before the field is read.
    if (Info->cbSize >= sizeof(CMINVOKECOMMANDINFOEX) && (Info->fMask & CMIC_MASK_UNICODE)) {
      const auto* Ex = reinterpret_cast<const CMINVOKECOMMANDINFOEX*>(Info);
      if (Ex->lpVerbW && reinterpret_cast<uintptr_t>(Ex->lpVerbW) >= 0x10000) {
        Text.clear();
        // No verb contains '?', so a text with other than ASCII characters matches nothing.
        for (const char16_t* C = Ex->lpVerbW; *C; ++C) Text += *C < 0x80 ? static_cast<char>(*C) : '?';
      }
    }
    // tolower is undefined for negative values, hence the unsigned cast.
    for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    for (size_t I = 0; I < std::size(kVerbs); ++I)
      if (Text == kVerbs[I]) {
        *Verb = static_cast<ContextVerb>(I);
        return true;
      }
    return false;
  }

  HRESULT Open(HWND Owner) {
    bool All = !FAbsolute.empty();
    for (LPITEMIDLIST P : FAbsolute) {
      SHELLEXECUTEINFOW Info{};
      Info.cbSize = sizeof Info;
      Info.fMask = SEE_MASK_INVOKEIDLIST;
      Info.hwnd = Owner;
      Info.lpIDList = P;
      Info.nShow = SW_SHOWNORMAL;
      // The call stands left of && so that the remaining items are still opened after one fails.
      All = ShellExecuteExW(&Info) && All;
    }
    return All ? S_OK : E_FAIL;
  }

  ULONG FRef = 1;
  IShellFolder* FFolder;
  std::string FFolderPath;
  // These two run in parallel: the same item relative to its folder and from the root.
  std::vector<LPITEMIDLIST> FChildren, FAbsolute;
  std::vector<std::string> FPaths;
  ULONG FAttributes = 0;
};

}  // namespace

const char* ContextVerbName(ContextVerb Verb) {
  const auto I = static_cast<size_t>(Verb);
  return I < std::size(kVerbs) ? kVerbs[I] : "";
}

ContextMenuVerbHandler SetContextMenuVerbHandler(ContextMenuVerbHandler Handler) {
  std::lock_guard<std::mutex> Lk(State().M);
  // The swap leaves the former handler in the parameter, so the caller can put it back later. An
  // empty handler makes InvokeCommand answer E_NOTIMPL.
  std::swap(State().Handler, Handler);
  return Handler;
}

LANGID ContextMenuLanguage() {
  {
    std::lock_guard<std::mutex> Lk(State().M);
    if (State().Language) return State().Language;
  }
  for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* V = std::getenv(Name);
    // An empty variable counts as unset. The first one with a value decides, even if it names
    // neither language: "C" gives English.
    if (V && *V) return StartsWithRu(V) ? 0x0419 : 0x0409;
  }
  return 0x0409;
}

void SetContextMenuLanguage(LANGID Language) {
  std::lock_guard<std::mutex> Lk(State().M);
  State().Language = Language;
}

std::string ContextVerbCaption(ContextVerb Verb, LANGID Language) {
  static const char* const English[] = {"&Open",        "Cu&t",    "&Copy",   "&Paste",
                                        "Create &Link", "&Delete", "Rena&me", "P&roperties"};
  static const std::string Russian[] = {Cp1251("&Открыть"),       Cp1251("&Вырезать"),       Cp1251("&Копировать"),
                                        Cp1251("Вст&авить"),      Cp1251("Создать &ссылку"), Cp1251("&Удалить"),
                                        Cp1251("&Переименовать"), Cp1251("Сво&йства")};
  const auto I = static_cast<size_t>(Verb);
  if (I >= std::size(kVerbs)) return {};
  // The low ten bits are the primary language, so regional variants match too: 0x0419 and 0x0819
  // both give 0x19.
  return (Language & 0x3FF) == 0x19 ? Russian[I] : English[I];
}

namespace shell {
IContextMenu* NewItemContextMenu(IShellFolder* Folder, UINT Count, LPCITEMIDLIST* Pidls) {
  // The constructor clones the ids unchecked, so null ones are turned away here.
  if (!Folder || Count == 0 || !Pidls) return nullptr;
  for (UINT I = 0; I < Count; ++I)
    if (!Pidls[I]) return nullptr;
  return new ItemContextMenu(Folder, Count, Pidls);
}
}  // namespace shell

}  // namespace klv::platform
