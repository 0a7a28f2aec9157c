// For tests and fuzz targets of the explorer tree: a small in-memory shell namespace
// (item IDs are plain names, folders order their items by name bytes, an item exists when
// it was added) installed as the desktop folder that the state's storage binds and
// validates through; and a temporary home that the platform's namespace shows instead of
// the real one.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "platform/TestSupport.h"
#include "platform/win32_shell.h"
#include "shell/VxExplorerTree_Persistent.h"

namespace klv::shell::testing {

// The item IDs of a path "a/b/c" as a PIDL (the empty path gives the desktop's).
inline TOwnedPIDL FakePIDL(const std::string& Path) {
  std::vector<std::string> Parts;
  size_t At = 0;
  while (At < Path.size()) {
    size_t Slash = Path.find('/', At);
    if (Slash == std::string::npos) Slash = Path.size();
    if (Slash > At) Parts.push_back(Path.substr(At, Slash - At));
    At = Slash + 1;
  }
  size_t Bytes = 2;
  for (auto& P : Parts) Bytes += 2 + P.size();
  auto* B = static_cast<uint8_t*>(CoTaskMemAlloc(Bytes));
  size_t W = 0;
  for (auto& P : Parts) {
    uint16_t Cb = static_cast<uint16_t>(2 + P.size());
    std::memcpy(B + W, &Cb, 2);
    std::memcpy(B + W + 2, P.data(), P.size());
    W += Cb;
  }
  B[W] = B[W + 1] = 0;
  return TOwnedPIDL(reinterpret_cast<LPITEMIDLIST>(B));
}

class TFakeFolder : public IShellFolder {
 public:
  TFakeFolder(std::shared_ptr<std::set<std::string>> AItems, std::string APath)
      : Items(std::move(AItems)), Path(std::move(APath)) {}

  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (Iid == IID_IUnknown || Iid == IID_IShellFolder) {
      AddRef();
      *Obj = static_cast<IShellFolder*>(this);
      return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override {
    ULONG R = --Refs;
    if (R == 0) delete this;
    return R;
  }
  HRESULT ParseDisplayName(HWND, LPBC, LPWSTR, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT EnumObjects(HWND, DWORD, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST Pidl, LPBC, REFIID Iid, void** Out) override {
    *Out = nullptr;
    if (Iid != IID_IShellFolder) return E_NOINTERFACE;
    std::string Sub = Join(Pidl);
    if (Sub.empty() || !Items->count(Sub)) return E_FAIL;
    auto* F = new TFakeFolder(Items, Sub);
    *Out = static_cast<IShellFolder*>(F);
    return S_OK;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, LPBC, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST A, LPCITEMIDLIST B) override {
    int C = Names(A).compare(Names(B));
    return static_cast<HRESULT>(static_cast<uint16_t>(C < 0 ? -1 : C > 0 ? 1 : 0));
  }
  HRESULT CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(UINT Count, LPCITEMIDLIST* Pidls, ULONG* InOut) override {
    for (UINT I = 0; I < Count; ++I)
      if (!Items->count(Join(Pidls[I]))) {
        *InOut = 0;
        return E_FAIL;
      }
    return S_OK;
  }
  HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void**) override { return E_NOTIMPL; }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, STRRET*) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }

 private:
  // The item names of a relative PIDL joined by '/' (each item's bytes as they stand).
  static std::string Names(LPCITEMIDLIST P) {
    std::string R;
    auto* B = reinterpret_cast<const uint8_t*>(P);
    for (uint16_t Cb; P && (Cb = static_cast<uint16_t>(B[0] | (B[1] << 8))) >= 2; B += Cb) {
      if (!R.empty()) R += '/';
      R.append(reinterpret_cast<const char*>(B + 2), Cb - 2u);
    }
    return R;
  }
  std::string Join(LPCITEMIDLIST P) const {
    std::string N = Names(P);
    if (Path.empty()) return N;
    return N.empty() ? Path : Path + "/" + N;
  }
  std::shared_ptr<std::set<std::string>> Items;
  std::string Path;
  std::atomic<ULONG> Refs{1};
};

// Installs an in-memory namespace for the life of the object.
class TFakeNamespace {
 public:
  TFakeNamespace() {
    Current() = Items;
    SetKETDesktopFolderForTest(&MakeDesktop);
  }
  ~TFakeNamespace() {
    SetKETDesktopFolderForTest(nullptr);
    Current().reset();
  }
  TFakeNamespace(const TFakeNamespace&) = delete;
  TFakeNamespace& operator=(const TFakeNamespace&) = delete;

  // Adds the items of the paths and every folder on the way.
  void Add(std::initializer_list<std::string> Paths) {
    for (const std::string& P : Paths)
      for (size_t At = P.find('/');; At = P.find('/', At + 1)) {
        Items->insert(P.substr(0, At));
        if (At == std::string::npos) break;
      }
  }
  void Remove(const std::string& Path) {
    for (auto It = Items->begin(); It != Items->end();)
      It = (*It == Path || It->rfind(Path + "/", 0) == 0) ? Items->erase(It) : std::next(It);
  }
  TOwnedPIDL PIDL(const std::string& Path) const { return FakePIDL(Path); }

 private:
  static std::shared_ptr<std::set<std::string>>& Current() {
    static std::shared_ptr<std::set<std::string>> S;
    return S;
  }
  static HRESULT MakeDesktop(IShellFolder** Out) {
    *Out = new TFakeFolder(Current(), std::string());
    return S_OK;
  }
  std::shared_ptr<std::set<std::string>> Items = std::make_shared<std::set<std::string>>();
};

// A temporary $HOME (with its config and data folders) and a mount table holding only
// "/", in effect for the platform's namespace while the object lives.
class TTemporaryHome {
 public:
  TTemporaryHome() : Dir("shell-home") {
    namespace fs = std::filesystem;
    Home = Dir.Path() + "/home";
    fs::create_directories(Home + "/.config");
    fs::create_directories(Home + "/.local/share");
    const std::string MountInfo = Dir.Path() + "/mountinfo";
    std::ofstream(MountInfo) << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    klv::platform::shell::SetMountInfoPathForTest(MountInfo);
    klv::platform::shell::SetXdgDirsForTest(Home, Home + "/.config", Home + "/.local/share");
    klv::platform::shell::ResetCachesForTest();
  }
  ~TTemporaryHome() {
    klv::platform::shell::SetXdgDirsForTest("", "", "");
    klv::platform::shell::SetMountInfoPathForTest("");
    klv::platform::shell::ResetCachesForTest();
  }
  TTemporaryHome(const TTemporaryHome&) = delete;
  TTemporaryHome& operator=(const TTemporaryHome&) = delete;

  std::string Path(const std::string& Rel) const { return Rel.empty() ? Home : Home + "/" + Rel; }
  void MakeDirs(std::initializer_list<std::string> Rels) const {
    for (const auto& R : Rels) std::filesystem::create_directories(Path(R));
  }
  void MakeFiles(std::initializer_list<std::string> Rels) const {
    for (const auto& R : Rels) std::ofstream(Path(R)) << R << "\n";
  }
  TOwnedPIDL PIDL(const std::string& Rel) const { return TOwnedPIDL(klv::platform::shell::PathToPidl(Path(Rel))); }

 private:
  klv::testing::TempFolder Dir;
  std::string Home;
};

}  // namespace klv::shell::testing
