// COM basics: the GUID parse error hook, the task allocator (a size header before each
// block), per-thread initialisation counts.
// CoCreateInstance lives with the classes it creates (shell_link.cpp).
#include "platform/win32_com.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace klv::platform {
namespace {
std::atomic<InvalidGUIDHandler> GInvalidGUIDHandler{nullptr};
}  // namespace

void RaiseInvalidGUID(std::string_view Text) {
  if (InvalidGUIDHandler H = GInvalidGUIDHandler.load()) H(Text);
  throw std::invalid_argument("'" + std::string(Text) + "' is not a valid GUID value");
}

void SetInvalidGUIDHandler(InvalidGUIDHandler Handler) { GInvalidGUIDHandler.store(Handler); }

}  // namespace klv::platform

namespace {

// Every block starts 16 bytes after a header holding its size and a tag, so GetSize and
// DidAlloc can answer and a foreign pointer is recognised.
constexpr uint64_t kBlockTag = 0x4B4C564D414C4C43ull;  // "KLVMALLC"
struct BlockHeader {
  uint64_t Size;
  uint64_t Tag;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* HeaderOf(LPVOID Block) { return static_cast<BlockHeader*>(Block) - 1; }

class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (!Obj) return E_POINTER;
    if (Iid == IMalloc::IID || Iid == IUnknown::IID) {
      *Obj = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  // The allocator lives for the whole process; counting is not needed.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  LPVOID Alloc(SIZE_T Size) override { return CoTaskMemAlloc(Size); }
  LPVOID Realloc(LPVOID Block, SIZE_T Size) override { return CoTaskMemRealloc(Block, Size); }
  void Free(LPVOID Block) override { CoTaskMemFree(Block); }
  SIZE_T GetSize(LPVOID Block) override {
    if (!Block) return static_cast<SIZE_T>(-1);
    return static_cast<SIZE_T>(HeaderOf(Block)->Size);
  }
  int DidAlloc(LPVOID Block) override {
    if (!Block) return -1;
    return HeaderOf(Block)->Tag == kBlockTag ? 1 : 0;
  }
  void HeapMinimize() override {}
};

TaskAllocator& Allocator() {
  static TaskAllocator A;
  return A;
}

thread_local int TComInitCount = 0;

}  // namespace

LPVOID CoTaskMemAlloc(SIZE_T Size) {
  if (Size > (SIZE_T(1) << 40)) return nullptr;
  auto* H = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (Size ? Size : 1)));
  if (!H) return nullptr;
  H->Size = Size;
  H->Tag = kBlockTag;
  return H + 1;
}

LPVOID CoTaskMemRealloc(LPVOID Block, SIZE_T Size) {
  if (!Block) return CoTaskMemAlloc(Size);
  if (Size > (SIZE_T(1) << 40)) return nullptr;
  auto* H = static_cast<BlockHeader*>(std::realloc(HeaderOf(Block), sizeof(BlockHeader) + (Size ? Size : 1)));
  if (!H) return nullptr;
  H->Size = Size;
  return H + 1;
}

void CoTaskMemFree(LPVOID Block) {
  if (!Block) return;
  BlockHeader* H = HeaderOf(Block);
  H->Tag = 0;
  std::free(H);
}

HRESULT CoGetMalloc(DWORD, LPMALLOC* Malloc) {
  if (!Malloc) return E_POINTER;
  *Malloc = &Allocator();
  return S_OK;
}

HRESULT CoInitialize(LPVOID Reserved) { return CoInitializeEx(Reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD) { return TComInitCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (TComInitCount > 0) --TComInitCount;
}

HRESULT OleInitialize(LPVOID Reserved) { return CoInitialize(Reserved); }
void OleUninitialize() { CoUninitialize(); }
