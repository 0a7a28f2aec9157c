// Lookup in the resource table generated from resources/.
#include "classlib/Resources.h"

#include <map>
#include <memory>
#include <mutex>

#include "classlib/Graphics.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/win32_user.h"

KLV_CLASS_IMPL(EResNotFound)

namespace klv::classlib {
extern const TResourceData kResourceTable[];
extern const size_t kResourceCount;
}  // namespace klv::classlib

namespace {
// Ignores case for ASCII letters only: 'a' (97) minus 32 gives 'A' (65), and other bytes must
// match exactly. The length check comes first, so that B[i] stays inside B.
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

// Searches the table from the start, so the first entry with this kind and name wins. The result
// points into the table itself, and nullptr means there is none.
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

namespace klv::classlib {
// Each text line is a number, one space and the text, so "-5 a\tb" stores a, a tab and b under -5.
// Lines of another shape are skipped, and a number seen again replaces the earlier text.
void ParseResourceStrings(std::string_view Text, std::map<int32_t, std::string>& Out) {
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    // The last line may lack a newline. End + 1 would then wrap to 0 and the loop would read the
    // same text for ever.
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    if (Line.empty() || Line[0] == '#') continue;
    size_t P = 0;
    const bool Negative = Line[0] == '-';
    if (Negative) ++P;
    const size_t DigitsAt = P;
    int64_t Id = 0;
    while (P < Line.size() && Line[P] >= '0' && Line[P] <= '9' && Id <= INT32_MAX) Id = Id * 10 + (Line[P++] - '0');
    // The digit loop stops once Id passes INT32_MAX, so the int64_t cannot overflow, and such a
    // line is dropped here. A number followed by a space and nothing else is kept as an empty
    // text.
    if (P == DigitsAt || Id > INT32_MAX || P >= Line.size() || Line[P] != ' ') continue;  // no text line
    std::string Utf8;
    for (size_t K = P + 1; K < Line.size(); ++K) {
      if (Line[K] == '\\' && K + 1 < Line.size()) {
        const char E = Line[++K];
        Utf8 += E == 'n' ? '\n' : E == 't' ? '\t' : E;
      } else {
        Utf8 += Line[K];
      }
    }
    Out[static_cast<int32_t>(Negative ? -Id : Id)] = Cp1251(Utf8);
  }
}
}  // namespace klv::classlib

namespace {
// All numbered texts, read from the string files on first use.
const std::map<int32_t, std::string>& Strings() {
  static const std::map<int32_t, std::string> Table = [] {
    std::map<int32_t, std::string> T;
    for (size_t i = 0; i < klv::classlib::kResourceCount; ++i) {
      const TResourceData& R = klv::classlib::kResourceTable[i];
      if (R.Kind == rkStrings)
        klv::classlib::ParseResourceStrings(std::string_view(reinterpret_cast<const char*>(R.Data), R.Size), T);
    }
    return T;
  }();
  return Table;
}
}  // namespace

// Text is left untouched when the number is unknown, which is why LoadStr gives an empty string in
// that case.
bool FindResourceString(int32_t Id, std::string& Text) {
  const auto& T = Strings();
  auto It = T.find(Id);
  if (It == T.end()) return false;
  Text = It->second;
  return true;
}

std::string LoadStr(int32_t Id) {
  std::string S;
  FindResourceString(Id, S);
  return S;
}

namespace {
// Cursors and icons made from resources, one handle per resource for the whole run.
HANDLE LoadImageResource(std::string_view Name, TResourceKind Kind) {
  const TResourceData* R = FindResourceData(Name, Kind);
  if (!R) return nullptr;
  static std::mutex M;
  static std::map<const TResourceData*, HANDLE> Loaded;  // keyed by the resource, not the spelling
  // Held while the image is decoded, so two threads asking for the same resource end up with one
  // handle.
  std::lock_guard<std::mutex> L(M);
  auto It = Loaded.find(R);
  if (It != Loaded.end()) return It->second;
  HANDLE H = nullptr;
  try {
    TIcon Icon;
    TStringStream S(std::string(reinterpret_cast<const char*>(R->Data), R->Size));
    Icon.LoadFromStream(&S);
    H = Icon.ReleaseHandle();
  } catch (const EInvalidGraphic&) {
    H = nullptr;
  }
  // A failed load is stored as nullptr too, so a resource that cannot be decoded is not tried
  // again.
  Loaded[R] = H;
  return H;
}

// What LoadCursor and LoadIcon ask for the program's own resources.
HANDLE PlatformResourceImage(LPCSTR Name, klv::platform::ResourceImageKind Kind) {
  // A small integer may be passed in place of a pointer and must not be read as text; 101 becomes
  // "101", the decimal name that numbered resources are looked up by.
  const std::string Key = IS_INTRESOURCE(Name) ? std::to_string(reinterpret_cast<uintptr_t>(Name)) : Name;
  return LoadImageResource(Key, Kind == klv::platform::ResourceImageKind::Cursor ? rkCursor : rkIcon);
}

// Installed as soon as this unit is part of the program; the application object asks
// again so that a program using only LoadCursor still gets it.
const bool kLoaderInstalled = (klv::classlib::InstallResourceImageLoader(), true);
}  // namespace

void klv::classlib::InstallResourceImageLoader() { klv::platform::SetResourceImageLoader(&PlatformResourceImage); }

HCURSOR LoadCursorResource(std::string_view Name) { return static_cast<HCURSOR>(LoadImageResource(Name, rkCursor)); }

HICON LoadIconResource(std::string_view Name) { return static_cast<HICON>(LoadImageResource(Name, rkIcon)); }

HCURSOR LoadCursorResource(int32_t Id) { return LoadCursorResource(std::to_string(Id)); }
