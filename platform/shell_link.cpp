// Shortcuts over symbolic links (the shell link object), and CoCreateInstance of it.
// A link holds only its target: arguments, description, icon and hot key read empty,
// the show command SW_SHOWNORMAL.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/CodePages.h"
#include "platform/shell_internal.h"
#include "platform/win32_user.h"

namespace {

using namespace klv::platform::shell;

// One object behind three interfaces, all working on the same FTarget. Load fills it from a
// symbolic link, SetPath and SetIDList replace it in memory, and Save writes it out as a new link.
// Setters for what a symbolic link cannot hold return S_OK and store nothing, so callers that set
// a full shortcut do not fail. The object is reference counted and deletes itself, so it must live
// on the heap.
class ShellLink final : public IShellLinkW, public IShellLinkA, public IPersistFile {
 public:
  // IUnknown
  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (!Obj) return E_POINTER;
    *Obj = nullptr;
    // Each of the three bases brings its own IUnknown. COM identity needs one fixed pointer for
    // IUnknown, so the IShellLinkW base answers for it whichever interface was asked.
    if (Iid == IUnknown::IID || Iid == IShellLinkW::IID)
      *Obj = static_cast<IShellLinkW*>(this);
    else if (Iid == IShellLinkA::IID)
      *Obj = static_cast<IShellLinkA*>(this);
    else if (Iid == IPersistFile::IID)
      *Obj = static_cast<IPersistFile*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++FRef; }
  ULONG Release() override {
    // The new count is kept in a local because FRef is gone once the object has deleted itself.
    const ULONG R = --FRef;
    if (R == 0) delete this;
    return R;
  }

  // IPersistFile
  HRESULT GetClassID(CLSID* Clsid) override {
    if (!Clsid) return E_POINTER;
    *Clsid = CLSID_ShellLink;
    return S_OK;
  }
  // SetPath and SetIDList set the flag; a successful Load or Save clears it.
  HRESULT IsDirty() override { return FDirty ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR FileName, DWORD) override {
    if (!FileName) return E_INVALIDARG;
    const std::string Link = WideToName(FileName);
    struct stat St;
    // lstat looks at the link itself, so a link whose target is gone still loads, while an
    // ordinary file is refused below.
    if (lstat(Link.c_str(), &St) != 0) return STG_E_FILENOTFOUND;
    if (!S_ISLNK(St.st_mode)) return E_FAIL;
    // readlink adds no terminator and cuts a long target without an error. A result that fills the
    // buffer may be cut and is refused, so the longest target accepted has 4095 bytes.
    std::string Target(4096, '\0');
    const ssize_t N = readlink(Link.c_str(), Target.data(), Target.size());
    if (N <= 0 || static_cast<size_t>(N) >= Target.size()) return E_FAIL;
    Target.resize(static_cast<size_t>(N));
    // A relative target counts from the link's own folder, not from the working directory:
    // "target.txt" in "/home/u/link.txt" becomes "/home/u/target.txt". For a link directly under
    // the root the folder part is empty and the added slash gives "/target.txt".
    if (Target[0] != '/') {
      const size_t Slash = Link.rfind('/');
      Target = (Slash == std::string::npos ? std::string(".") : Link.substr(0, Slash)) + "/" + Target;
    }
    // The fields change after the last check, so a failed Load leaves the earlier target and file
    // in place.
    FTarget = NormalizePath(Target);
    FFile = Link;
    FDirty = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR FileName, BOOL) override {
    // A null name means the file of the last successful Load or Save. Without one, or without a
    // target, there is nothing to write.
    const std::string File = FileName ? WideToName(FileName) : FFile;
    if (File.empty() || FTarget.empty()) return E_INVALIDARG;
    // symlink does not replace an existing entry: a taken name gives ERROR_ALREADY_EXISTS, and
    // other failures are reported as ERROR_ACCESS_DENIED. FFile and FDirty then keep their values.
    if (symlink(FTarget.c_str(), File.c_str()) != 0)
      return HRESULT_FROM_WIN32(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
    FFile = File;
    FDirty = false;
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* FileName) override {
    if (!FileName) return E_POINTER;
    // The caller owns the returned string and frees it with CoTaskMemFree. Characters take two
    // bytes, so "abc" needs (3 + 1) * 2 = 8. With no current file the result is an allocated empty
    // string and S_FALSE, which has to be freed as well.
    const std::u16string W = NameToWide(FFile);
    *FileName = static_cast<LPOLESTR>(CoTaskMemAlloc((W.size() + 1) * 2));
    if (!*FileName) return E_OUTOFMEMORY;
    std::copy(W.begin(), W.end(), *FileName);
    (*FileName)[W.size()] = 0;
    return FFile.empty() ? S_FALSE : S_OK;
  }

  // IShellLinkW
  HRESULT GetPath(LPWSTR File, int Max, WIN32_FIND_DATAW* FindData, DWORD) override {
    // The structure is cleared and not filled from the target, so callers find no size, times or
    // attributes in it.
    if (FindData) std::memset(FindData, 0, sizeof *FindData);
    return PutW(File, Max, NameToWide(FTarget), FTarget.empty() ? S_FALSE : S_OK);
  }
  HRESULT GetIDList(LPITEMIDLIST* Pidl) override {
    // The caller owns the PIDL. S_FALSE with a null PIDL covers both an empty target and a path
    // that PathToPidl gives no PIDL for.
    if (!Pidl) return E_POINTER;
    *Pidl = FTarget.empty() ? nullptr : PathToPidl(FTarget);
    return *Pidl ? S_OK : S_FALSE;
  }
  HRESULT SetIDList(LPCITEMIDLIST Pidl) override {
    // An item without a file-system path, such as a virtual folder, cannot be the target of a
    // symbolic link. It is refused and the old target stays.
    const std::string P = PidlToPath(Pidl);
    if (P.empty()) return E_INVALIDARG;
    FTarget = P;
    FDirty = true;
    return S_OK;
  }
  HRESULT GetDescription(LPWSTR Name, int Max) override { return PutW(Name, Max, u"", S_OK); }
  HRESULT SetDescription(LPCWSTR) override { return S_OK; }
  HRESULT GetWorkingDirectory(LPWSTR Dir, int Max) override { return PutW(Dir, Max, u"", S_OK); }
  HRESULT SetWorkingDirectory(LPCWSTR) override { return S_OK; }
  HRESULT GetArguments(LPWSTR Args, int Max) override { return PutW(Args, Max, u"", S_OK); }
  HRESULT SetArguments(LPCWSTR) override { return S_OK; }
  HRESULT GetHotkey(WORD* HotKey) override {
    if (!HotKey) return E_POINTER;
    *HotKey = 0;
    return S_OK;
  }
  HRESULT SetHotkey(WORD) override { return S_OK; }
  HRESULT GetShowCmd(int* ShowCmd) override {
    if (!ShowCmd) return E_POINTER;
    *ShowCmd = SW_SHOWNORMAL;
    return S_OK;
  }
  HRESULT SetShowCmd(int) override { return S_OK; }
  HRESULT GetIconLocation(LPWSTR IconPath, int Max, int* Icon) override {
    if (Icon) *Icon = 0;
    return PutW(IconPath, Max, u"", S_OK);
  }
  HRESULT SetIconLocation(LPCWSTR, int) override { return S_OK; }
  HRESULT SetRelativePath(LPCWSTR, DWORD) override { return S_OK; }
  // stat follows links, so S_OK means the final target exists. A missing one gives S_FALSE: no
  // search is made, no window is shown and FTarget stays as it is.
  HRESULT Resolve(HWND, DWORD) override {
    struct stat St;
    return !FTarget.empty() && stat(FTarget.c_str(), &St) == 0 ? S_OK : S_FALSE;
  }
  HRESULT SetPath(LPCWSTR File) override {
    if (!File) return E_INVALIDARG;
    // The path is stored as given, without a check that it exists, and Save writes it unchanged
    // into the link.
    FTarget = WideToName(File);
    FDirty = true;
    return S_OK;
  }

  // IShellLinkA: the same in Windows-1251.
  HRESULT GetPath(LPSTR File, int Max, WIN32_FIND_DATA* FindData, DWORD) override {
    if (FindData) std::memset(FindData, 0, sizeof *FindData);
    return PutA(File, Max, NameToWide(FTarget), FTarget.empty() ? S_FALSE : S_OK);
  }
  HRESULT GetDescription(LPSTR Name, int Max) override { return PutA(Name, Max, u"", S_OK); }
  HRESULT SetDescription(LPCSTR) override { return S_OK; }
  HRESULT GetWorkingDirectory(LPSTR Dir, int Max) override { return PutA(Dir, Max, u"", S_OK); }
  HRESULT SetWorkingDirectory(LPCSTR) override { return S_OK; }
  HRESULT GetArguments(LPSTR Args, int Max) override { return PutA(Args, Max, u"", S_OK); }
  HRESULT SetArguments(LPCSTR) override { return S_OK; }
  HRESULT GetIconLocation(LPSTR IconPath, int Max, int* Icon) override {
    if (Icon) *Icon = 0;
    return PutA(IconPath, Max, u"", S_OK);
  }
  HRESULT SetIconLocation(LPCSTR, int) override { return S_OK; }
  HRESULT SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
  HRESULT SetPath(LPCSTR File) override {
    if (!File) return E_INVALIDARG;
    // The bytes go through UTF-16 to the same form the wide SetPath stores, so both interfaces
    // share one target. Byte 0xC0, for example, becomes U+0410 on the way.
    FTarget = WideToName(klv::platform::Cp1251ToUtf16(File));
    FDirty = true;
    return S_OK;
  }

 private:
  // Max counts characters with the terminator. A longer text is cut without notice and still
  // returns Ok: "abcdef" with Max 4 gives "abc" and the zero. The check for Max <= 0 must come
  // first, or Max - 1 would turn into a huge size.
  static HRESULT PutW(LPWSTR Out, int Max, std::u16string_view Text, HRESULT Ok) {
    if (!Out || Max <= 0) return E_INVALIDARG;
    const size_t N = std::min<size_t>(Text.size(), static_cast<size_t>(Max - 1));
    std::copy(Text.begin(), Text.begin() + static_cast<ptrdiff_t>(N), Out);
    Out[N] = 0;
    return Ok;
  }
  // A text that Windows-1251 cannot hold is refused, never mangled.
  static HRESULT PutA(LPSTR Out, int Max, std::u16string_view Text, HRESULT Ok) {
    if (!Out || Max <= 0) return E_INVALIDARG;
    // Emptied before the conversion, so a refused text leaves a valid empty string in the buffer.
    Out[0] = 0;
    // The whole text is converted before it is cut, so a character that does not fit Windows-1251
    // causes a refusal even when it lies beyond Max. The code page has one byte per character, so
    // the cut cannot split one.
    const auto A = klv::platform::Utf16ToCp1251(Text);
    if (!A) return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    const size_t N = std::min<size_t>(A->size(), static_cast<size_t>(Max - 1));
    std::memcpy(Out, A->data(), N);
    Out[N] = 0;
    return Ok;
  }

  // Starts at zero, so whoever creates the object must take the first reference.
  std::atomic<ULONG> FRef{0};
  // An empty FTarget means no target yet, and an empty FFile means nothing has been loaded or
  // saved.
  std::string FFile, FTarget;
  bool FDirty = false;
};

}  // namespace

HRESULT CoCreateInstance(REFCLSID Clsid, LPUNKNOWN Outer, DWORD, REFIID Iid, LPVOID* Obj) {
  if (!Obj) return E_POINTER;
  *Obj = nullptr;
  if (Outer) return E_NOINTERFACE;  // no aggregation
  if (Clsid != CLSID_ShellLink) return REGDB_E_CLASSNOTREG;
  // The temporary reference keeps the object alive during QueryInterface. On success the count
  // goes 1, 2, 1 and the caller holds the one left; for an unknown interface it goes 1, 0, so
  // Release deletes the object and *Obj stays null.
  auto* Link = new ShellLink;
  Link->AddRef();
  const HRESULT Hr = Link->QueryInterface(Iid, Obj);
  Link->Release();
  return Hr;
}
