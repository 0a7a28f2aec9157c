// A small theme for tests: every class opens (unless told to fail), backgrounds are solid
// fills whose colour encodes class, part and state, part sizes and colours are fixed and
// predictable. Header-only; used by tests and the gallery alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32_uxtheme.h"

namespace klv::platform::test {

class FakeTheme : public klv::platform::ThemeProvider {
 public:
  // Construction installs the theme and destruction leaves no provider at all, rather than the
  // previous one. Keep one instance alive at a time, or the first to die switches themes off for
  // the other.
  FakeTheme() { klv::platform::SetThemeProvider(this); }
  ~FakeTheme() override { klv::platform::SetThemeProvider(nullptr); }
  FakeTheme(const FakeTheme&) = delete;
  FakeTheme& operator=(const FakeTheme&) = delete;

  bool Active = true;
  std::u16string FileName = u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles";
  std::u16string ColorName = u"NormalColor";
  std::u16string SizeName = u"NormalSize";
  // Open upper-cases the requested name before looking here, so an entry with lower-case ASCII
  // letters never matches.
  std::set<std::u16string> FailingClasses;  // upper-case names that do not open
  int ContentMargin = 2;
  SIZE DefaultPartSize{13, 13};
  std::map<std::pair<int, int>, SIZE> PartSizes;  // (part, state) -> size
  int Opens = 0, Closes = 0;
  std::vector<std::u16string> OpenedNames;  // every successful open, in order

  // The fill colour DrawThemeBackground uses for a class, part and state.
  static COLORREF PartColor(const std::u16string& cls, int part, int state) {
    uint32_t h = 2166136261u;
    // FNV-1a over the name with ASCII letters upper-cased, so "Button" and "BUTTON" get the same
    // colour.
    for (char16_t c : cls) h = (h ^ static_cast<uint32_t>(c >= u'a' && c <= u'z' ? c - 32 : c)) * 16777619u;
    const BYTE r = static_cast<BYTE>(h & 0xFF);
    // Wraps at 256: part 12 gives 276, stored as 20. As 23 is odd, parts 0 to 255 all get
    // different values.
    const BYTE g = static_cast<BYTE>((part * 23) & 0xFF);
    const BYTE b = static_cast<BYTE>((state * 29 + 16) & 0xFF);
    return RGB(r, g, b);
  }
  // The colour GetThemeColor answers.
  static COLORREF PropColor(int part, int state, int prop) {
    // The products are cut to a byte, so part 25 gives 250 but part 26 gives 260, stored as 4.
    return RGB(static_cast<BYTE>(prop & 0xFF), static_cast<BYTE>(part * 10), static_cast<BYTE>(state * 10));
  }
  // A handle is a slot's index plus one, which keeps 0 free to mean null: handle 1 is FHandles[0].
  // Closed and unknown handles give null, and the methods that call this turn that into E_FAIL.
  // The pointer leads into the vector, so don't keep it across an Open.
  const std::u16string* ClassOf(HTHEME t) const {
    const auto i = reinterpret_cast<uintptr_t>(t);
    return i >= 1 && i <= FHandles.size() && FHandles[i - 1].Open ? &FHandles[i - 1].Name : nullptr;
  }
  int OpenHandleCount() const {
    return static_cast<int>(std::count_if(FHandles.begin(), FHandles.end(), [](const H& x) { return x.Open; }));
  }

  bool IsActive() override { return Active; }
  void CurrentName(std::u16string& f, std::u16string& c, std::u16string& s) override {
    f = FileName;
    c = ColorName;
    s = SizeName;
  }
  HTHEME Open(const std::u16string& cls) override {
    if (!Active) return nullptr;
    std::u16string up = cls;
    for (auto& c : up)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    // A refused open leaves no trace: neither the counter, the name list nor the handle table
    // changes.
    if (FailingClasses.count(up)) return nullptr;
    ++Opens;
    OpenedNames.push_back(cls);
    // Keeps the name in the caller's spelling. Slots are only ever appended, so a closed handle's
    // number is not given out again.
    FHandles.push_back(H{cls, true});
    return reinterpret_cast<HTHEME>(static_cast<uintptr_t>(FHandles.size()));
  }
  HRESULT Close(HTHEME t) override {
    const auto i = reinterpret_cast<uintptr_t>(t);
    // Closing a handle twice fails and is not counted, so Closes counts only real closes.
    if (i < 1 || i > FHandles.size() || !FHandles[i - 1].Open) return E_FAIL;
    FHandles[i - 1].Open = false;
    ++Closes;
    return S_OK;
  }
  HRESULT DrawBackground(HTHEME t, HDC dc, int part, int state, const RECT& r, const RECT* clip) override {
    const auto* cls = ClassOf(t);
    if (!cls) return E_FAIL;
    RECT d = r;
    // A clip that misses the rectangle is a success with nothing drawn; a null clip fills the
    // whole rectangle.
    if (clip && !IntersectRect(&d, &r, clip)) return S_OK;
    HBRUSH b = CreateSolidBrush(PartColor(*cls, part, state));
    FillRect(dc, &d, b);
    DeleteObject(b);
    return S_OK;
  }
  HRESULT DrawText(HTHEME t, HDC dc, int, int, const std::u16string& text, DWORD flags, const RECT& r) override {
    if (!ClassOf(t)) return E_FAIL;
    std::string narrow;
    // Each unit outside ASCII becomes one '?', so the length stays the same; a surrogate pair
    // gives two.
    for (char16_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    // DrawTextA may write to its rectangle, as with DT_CALCRECT, so it gets a copy.
    RECT rr = r;
    const int old = SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, narrow.c_str(), static_cast<int>(narrow.size()), &rr, flags);
    SetBkMode(dc, old);
    return S_OK;
  }
  HRESULT ContentRect(HTHEME t, HDC, int, int, const RECT& b, RECT& c) override {
    if (!ClassOf(t)) return E_FAIL;
    c = b;
    // Negative amounts shrink: with margin 2, (0, 0, 20, 10) becomes (2, 2, 18, 8).
    InflateRect(&c, -ContentMargin, -ContentMargin);
    return S_OK;
  }
  HRESULT PartSize(HTHEME t, HDC, int part, int state, const RECT*, THEMESIZE, SIZE& s) override {
    if (!ClassOf(t)) return E_FAIL;
    auto it = PartSizes.find({part, state});
    s = it != PartSizes.end() ? it->second : DefaultPartSize;
    return S_OK;
  }
  HRESULT BackgroundRegion(HTHEME t, HDC, int, int, const RECT& r, HRGN& rgn) override {
    if (!ClassOf(t)) return E_FAIL;
    // Makes a new region on each call, which the caller then owns and must delete.
    rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    return S_OK;
  }
  // When content is wanted, BF_ADJUST makes the system call shrink rr to the area inside the edge,
  // and that is handed back.
  HRESULT DrawEdge(HTHEME t, HDC dc, int, int, const RECT& r, UINT edge, UINT flags, RECT* content) override {
    if (!ClassOf(t)) return E_FAIL;
    RECT rr = r;
    ::DrawEdge(dc, &rr, edge, flags | (content ? BF_ADJUST : 0));
    if (content) *content = rr;
    return S_OK;
  }
  bool PartiallyTransparent(HTHEME t, int, int) override { return false; }
  HRESULT Color(HTHEME t, int part, int state, int prop, COLORREF& c) override {
    if (!ClassOf(t)) return E_FAIL;
    c = PropColor(part, state, prop);
    return S_OK;
  }

 private:
  struct H {
    std::u16string Name;
    bool Open;
  };
  // Grows by one slot per successful open and never shrinks, since the handles are positions in
  // it.
  std::vector<H> FHandles;
};

}  // namespace klv::platform::test
