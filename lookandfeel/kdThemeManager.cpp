// The theme-handle cache, the theme-change receiver and its listener list.
#include "lookandfeel/kdThemeManager.h"

#include <algorithm>
#include <array>
#include <vector>

#include "classlib/Controls.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TkdThemeChangedNotificator)

namespace {

// The position of a name is its class index, so the order must follow the tc constants: entry 14
// is "Status", as tcStatus is 14.
const char16_t* const kClassNames[kdThemeClassCount] = {
    u"Button",   u"Clock",    u"ComboBox", u"Edit",      u"ExplorerBar", u"Header",     u"ListView", u"Menu",
    u"Page",     u"Progress", u"Rebar",    u"ScrollBar", u"Spin",        u"StartPanel", u"Status",   u"Tab",
    u"TaskBand", u"TaskBar",  u"ToolBar",  u"ToolTip",   u"TrackBar",    u"TrayNotify", u"TreeView", u"Window"};

struct TReceiver;

// The one shared state of the cache. Receiver and Listeners exist only while Loaded is true, so
// code that uses them tests for null first. Listeners holds plain pointers and owns no
// notificator: each removes itself in its destructor.
struct TManager {
  bool Started = false;
  bool Loaded = false;
  bool Active = false;
  std::array<TkdThemeData, kdThemeClassCount> Cache;
  std::unique_ptr<TReceiver> Receiver;
  std::unique_ptr<std::vector<TkdThemeChangedNotificator*>> Listeners;
};

TManager& M();

// Owns the hidden window that hears WM_THEMECHANGED.
struct TReceiver {
  HWND Wnd = nullptr;
  TReceiver() { Wnd = AllocateHWnd(TWndMethod(this, &TReceiver::WndProc)); }
  ~TReceiver() {
    M().Active = false;
    DeallocateHWnd(Wnd);
  }
  void WndProc(TMessage& Msg) {
    if (Msg.Msg != WM_THEMECHANGED) {
      Msg.Result = DefWindowProc(Wnd, Msg.Msg, Msg.WParam, Msg.LParam);
      return;
    }
    try {
      // The handles go first, whatever the new state is, since they belong to the old theme.
      // Active is refreshed before the listeners run, so a handler that asks VisualStylesActive
      // gets the new answer.
      ReleaseAllThemeHandles();
      DefWindowProc(Wnd, Msg.Msg, Msg.WParam, Msg.LParam);
      M().Active = IsThemeActive() != FALSE;
      Msg.Result = 0;
      auto* L = M().Listeners.get();
      // Count is taken before the walk, so entries that handlers add do not lengthen it. The size
      // is tested again at each step because a handler may destroy notificators and shorten the
      // list.
      const size_t Count = L ? L->size() : 0;
      for (size_t I = 0; I < Count && L && I < L->size(); ++I) {
        TkdThemeChangedNotificator* N = (*L)[I];
        if (N->ThemeChangedHandler) N->ThemeChangedHandler();
      }
    } catch (...) {
      // An exception from a handler ends the walk and is passed on here instead of leaving the
      // window procedure.
      klv::classlib::HandleControlException(nullptr);
    }
  }
};

void Start(TManager& S) {
  // Set before anything else, so that a call of M() made while starting returns the state instead
  // of starting again.
  S.Started = true;
  S.Loaded = ThemeApiLoaded();
  for (int I = 0; I < kdThemeClassCount; ++I) S.Cache[I] = TkdThemeData{};
  if (S.Loaded) {
    S.Active = IsThemeActive() != FALSE;
    S.Receiver = std::make_unique<TReceiver>();
    S.Listeners = std::make_unique<std::vector<TkdThemeChangedNotificator*>>();
  }
}

// Starts the state on first use and again on the first use after Stop, which clears Started.
TManager& M() {
  static TManager S;
  if (!S.Started) Start(S);
  return S;
}

void Stop() {
  static_cast<void>(M());
  TManager& S = M();
  if (S.Loaded) {
    // The receiver goes before the handles are closed, so no theme message can arrive in between.
    S.Receiver.reset();
    ReleaseAllThemeHandles();
    S.Listeners.reset();
  }
  for (auto& E : S.Cache) E.ClassName.clear();
  S.Active = false;
  // Cleared last: the receiver's destructor and ReleaseAllThemeHandles both call M(), which would
  // start everything anew if Started were already false.
  S.Started = false;
}

std::string UpperNarrow(const std::u16string& S) {
  std::string R;
  for (char16_t C : S) {
    // Units from 0x80 up become '?', and only a to z are folded: 't' (116) becomes 'T' (84).
    char B = C < 0x80 ? static_cast<char>(C) : '?';
    if (B >= 'a' && B <= 'z') B = static_cast<char>(B - 32);
    R.push_back(B);
  }
  return R;
}

}  // namespace

const char16_t* DefaultThemeClassName(TkdThemeClassIndex Index) {
  return Index >= 0 && Index < kdThemeClassCount ? kClassNames[Index] : u"";
}

bool SameThemeClassName(const std::u16string& A, const std::u16string& B) { return UpperNarrow(A) == UpperNarrow(B); }

bool VisualStylesActive() { return M().Active; }

bool VisualStylesUsable(uint32_t Classes) {
  TManager& S = M();
  bool Result = S.Active && S.Loaded;
  if (Result && Classes != 0) {
    // Goes from bit 0 upwards and stops at the first class that does not open; handles opened
    // before it stay cached. AcquireThemeHandle asks again with an empty mask, which skips this
    // loop, so the recursion ends there.
    for (int I = 0; I < kdThemeClassCount; ++I)
      if ((Classes & ThemeClassBit(I)) && !AcquireThemeHandle(I)) return false;
  }
  return Result;
}

HTHEME AcquireThemeHandle(TkdThemeClassIndex Index, const char16_t* Name) {
  if (Index < 0 || Index >= kdThemeClassCount || !VisualStylesUsable()) return nullptr;
  TkdThemeData& E = M().Cache[Index];
  if (E.Handle) {
    // Without a name any open handle will do, even one opened under another name. A different name
    // closes the handle and opens a new one.
    if (!Name) return E.Handle;
    if (SameThemeClassName(Name, E.ClassName)) return E.Handle;
    ReleaseThemeHandle(Index);
  }
  // The given name comes first, then the name remembered from an earlier open, then the default.
  std::u16string Use = Name ? std::u16string(Name) : !E.ClassName.empty() ? E.ClassName : kClassNames[Index];
  E.Handle = OpenThemeData(nullptr, Use.c_str());
  // A failed open forgets the name, so the next call without one tries the default name.
  if (E.Handle)
    E.ClassName = Use;
  else
    E.ClassName.clear();
  return E.Handle;
}

HRESULT ReleaseThemeHandle(TkdThemeClassIndex Index) {
  // Tested before the index, so even an index out of range gives 1 while styles are not usable.
  if (!VisualStylesUsable()) return 1;
  if (Index < 0 || Index >= kdThemeClassCount) return 0;
  TkdThemeData& E = M().Cache[Index];
  if (!E.Handle) return 0;
  const HRESULT R = CloseThemeData(E.Handle);
  E.Handle = nullptr;
  E.ClassName.clear();
  return R;
}

// Keeps each ClassName, so that the next AcquireThemeHandle without a name reopens the same class.
// It does not ask whether styles are usable, because Stop calls it after Active has become false.
void ReleaseAllThemeHandles() {
  for (auto& E : M().Cache)
    if (E.Handle) {
      CloseThemeData(E.Handle);
      E.Handle = nullptr;
    }
}

// An index out of range throws std::out_of_range; a negative one becomes a huge size_t and fails
// the same check.
const TkdThemeData& ThemeDataOf(TkdThemeClassIndex Index) { return M().Cache.at(static_cast<size_t>(Index)); }

TkdThemeChangedNotificator::TkdThemeChangedNotificator() {
  TManager& S = M();
  if (S.Loaded && S.Listeners) S.Listeners->push_back(this);
}

TkdThemeChangedNotificator::~TkdThemeChangedNotificator() {
  TManager& S = M();
  if (S.Loaded && S.Listeners) {
    auto& L = *S.Listeners;
    // When the list does not hold this notificator, as after a restart, nothing is removed.
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
  }
}

namespace klv::lookandfeel {
HWND ThemeChangedReceiverWindow() {
  TManager& S = M();
  if (!S.Receiver) return nullptr;
  // If the window has been destroyed meanwhile, the same receiver gets a new one.
  if (!IsWindow(S.Receiver->Wnd)) S.Receiver->Wnd = AllocateHWnd(TWndMethod(S.Receiver.get(), &TReceiver::WndProc));
  return S.Receiver->Wnd;
}
int ThemeChangedNotificatorCount() {
  TManager& S = M();
  return S.Listeners ? static_cast<int>(S.Listeners->size()) : 0;
}
void RestartThemeManager() { Stop(); }
}  // namespace klv::lookandfeel
