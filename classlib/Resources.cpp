// Lookup in the resource table generated from resources/.
#include "classlib/Resources.h"

#include <map>
#include <memory>
#include <mutex>

#include "classlib/Graphics.h"
#include "classlib/Streams.h"

KLV_CLASS_IMPL(EResNotFound)

namespace klv::classlib {
extern const TResourceData kResourceTable[];
extern const size_t kResourceCount;
}  // namespace klv::classlib

namespace {
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    if (a != b) return false;
  }
  return true;
}
}  // namespace

const TResourceData* ResourceTable(size_t& Count) {
  Count = klv::classlib::kResourceCount;
  return klv::classlib::kResourceTable;
}

const TResourceData* FindResourceData(std::string_view Name, TResourceKind Kind) {
  for (size_t i = 0; i < klv::classlib::kResourceCount; ++i) {
    const TResourceData& R = klv::classlib::kResourceTable[i];
    if (R.Kind == Kind && SameName(R.Name, Name)) return &R;
  }
  return nullptr;
}

const TResourceData* FindResourceData(int32_t Id, TResourceKind Kind) {
  return FindResourceData(std::to_string(Id), Kind);
}

HCURSOR LoadCursorResource(std::string_view Name) {
  static std::mutex M;
  static std::map<std::string, HCURSOR> Loaded;
  std::lock_guard<std::mutex> L(M);
  const std::string Key(Name);
  auto It = Loaded.find(Key);
  if (It != Loaded.end()) return It->second;
  const TResourceData* R = FindResourceData(Name, rkCursor);
  HCURSOR C = nullptr;
  if (R) {
    try {
      TIcon Icon;
      TStringStream S(std::string(reinterpret_cast<const char*>(R->Data), R->Size));
      Icon.LoadFromStream(&S);
      C = Icon.ReleaseHandle();
    } catch (const EInvalidGraphic&) {
      C = nullptr;
    }
  }
  Loaded[Key] = C;
  return C;
}

HCURSOR LoadCursorResource(int32_t Id) { return LoadCursorResource(std::to_string(Id)); }
