// COM basics: interface identifiers (GUID), IUnknown, HRESULT codes, the task allocator
// (CoTaskMem*, IMalloc) and CoCreateInstance of the few classes this program creates
// by identifier. There is no apartment model: CoInitialize only counts, and every
// object may be used from any thread that holds a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32_types.h"

namespace klv::platform {
// Raised by GUID::Parse at run time for a malformed text. The class library installs a
// handler that raises its conversion error; without one std::invalid_argument is thrown.
[[noreturn]] void RaiseInvalidGUID(std::string_view Text);
using InvalidGUIDHandler = void (*)(std::string_view Text);
void SetInvalidGUIDHandler(InvalidGUIDHandler Handler);

constexpr int GuidHexDigit(char C) {
  return (C >= '0' && C <= '9')   ? C - '0'
         : (C >= 'A' && C <= 'F') ? C - 'A' + 10
         : (C >= 'a' && C <= 'f') ? C - 'a' + 10
                                  : -1;
}
}  // namespace klv::platform

// A 128-bit interface or class identifier.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either case). A
  // malformed text is a compile error in a constant and raises at run time.
  static constexpr GUID Parse(std::string_view S);
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using REFGUID = const GUID&;

constexpr GUID GUID::Parse(std::string_view S) {
  using klv::platform::GuidHexDigit;
  if (S.size() != 38 || S[0] != '{' || S[37] != '}' || S[9] != '-' || S[14] != '-' || S[19] != '-' || S[24] != '-')
    klv::platform::RaiseInvalidGUID(S);
  auto Hex = [&](size_t Pos, size_t Count) {
    uint64_t V = 0;
    for (size_t i = 0; i < Count; ++i) {
      const int D = GuidHexDigit(S[Pos + i]);
      if (D < 0) klv::platform::RaiseInvalidGUID(S);
      V = V * 16 + static_cast<uint64_t>(D);
    }
    return V;
  };
  GUID G;
  G.Data1 = static_cast<uint32_t>(Hex(1, 8));
  G.Data2 = static_cast<uint16_t>(Hex(10, 4));
  G.Data3 = static_cast<uint16_t>(Hex(15, 4));
  G.Data4[0] = static_cast<uint8_t>(Hex(20, 2));
  G.Data4[1] = static_cast<uint8_t>(Hex(22, 2));
  for (size_t i = 0; i < 6; ++i) G.Data4[2 + i] = static_cast<uint8_t>(Hex(25 + 2 * i, 2));
  return G;
}

inline bool IsEqualGUID(REFGUID A, REFGUID B) { return A == B; }
inline bool IsEqualIID(REFIID A, REFIID B) { return A == B; }
inline bool IsEqualCLSID(REFCLSID A, REFCLSID B) { return A == B; }
inline constexpr GUID GUID_NULL{};

// HRESULT codes.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr bool SUCCEEDED(HRESULT Hr) { return Hr >= 0; }
constexpr bool FAILED(HRESULT Hr) { return Hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(DWORD Error) {
  return Error == 0 ? 0 : static_cast<HRESULT>((Error & 0xFFFFu) | 0x80070000u);
}

// The root of every interface. Interfaces derive from it virtually and name their
// identifier as a static member IID, so a holder can ask for I::IID.
class IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{00000000-0000-0000-C000-000000000046}");
  // On success stores the interface pointer (already counted) in *Obj and returns S_OK;
  // otherwise stores nullptr and returns E_NOINTERFACE.
  virtual HRESULT QueryInterface(REFIID Iid, void** Obj) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;
inline constexpr GUID IID_IUnknown = IUnknown::IID;

// The task allocator. Blocks of CoTaskMemAlloc and of SHGetMalloc's IMalloc are one
// heap: either may free what the other allocated. Every block keeps its size.
LPVOID CoTaskMemAlloc(SIZE_T Size);
LPVOID CoTaskMemRealloc(LPVOID Block, SIZE_T Size);
void CoTaskMemFree(LPVOID Block);

class IMalloc : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{00000002-0000-0000-C000-000000000046}");
  virtual LPVOID Alloc(SIZE_T Size) = 0;
  virtual LPVOID Realloc(LPVOID Block, SIZE_T Size) = 0;
  virtual void Free(LPVOID Block) = 0;
  // The block's size; (SIZE_T)-1 for a null block.
  virtual SIZE_T GetSize(LPVOID Block) = 0;
  // 1 when the block came from this allocator, 0 when not, -1 when it cannot tell.
  virtual int DidAlloc(LPVOID Block) = 0;
  virtual void HeapMinimize() = 0;
};
using LPMALLOC = IMalloc*;
// The process's one task allocator, counted (the caller releases it).
HRESULT CoGetMalloc(DWORD MemContext, LPMALLOC* Malloc);

// Threads: counted per thread, nothing else happens. S_FALSE when already initialised.
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
HRESULT CoInitialize(LPVOID Reserved);
HRESULT CoInitializeEx(LPVOID Reserved, DWORD CoInit);
void CoUninitialize();
HRESULT OleInitialize(LPVOID Reserved);
void OleUninitialize();

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
// Creates the classes the platform provides (CLSID_ShellLink); any other class answers
// REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID Clsid, LPUNKNOWN Outer, DWORD Context, REFIID Iid, LPVOID* Obj);

// Wide text in the task allocator, as interfaces hand it out.
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;

// IPersistFile: shortcuts are read through it.
class IPersistFile : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{0000010B-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(CLSID* Clsid) = 0;
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR FileName, DWORD Mode) = 0;
  virtual HRESULT Save(LPCOLESTR FileName, BOOL Remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR FileName) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* FileName) = 0;
};
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;

// Bind contexts are never made here; parsing and binding take a null one.
class IBindCtx;
using LPBC = IBindCtx*;
