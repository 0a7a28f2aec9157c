// TApplicationEvents (see AppEvnts.h).
#include "classlib/AppEvnts.h"

#include <algorithm>
#include <vector>

#include "classlib/Exceptions.h"

// Shares the application's single handler slots among many listeners. Constructors and destructors
// register with one multiplexer, which takes over the slots when its list stops being empty and
// gives them back when it empties again. Notification, idle and message events run through Walk,
// while exceptions bypass it because a single handler answers them. CancelDispatch just sets a
// flag, which Walk reads after each handler returns.
KLV_CLASS_IMPL(TApplicationEvents)

namespace {

// The components, oldest first, and what the application had before them.
class TMultiplexer {
 public:
  std::vector<TApplicationEvents*> Items;
  bool Canceled = false;

  void Add(TApplicationEvents* E) {
    if (Items.empty()) Hook();
    Items.push_back(E);
  }
  void Remove(TApplicationEvents* E) {
    Items.erase(std::remove(Items.begin(), Items.end(), E), Items.end());
    if (Items.empty()) Unhook();
  }
  // Re-adds E at the end of the list, where Walk starts. If E is the sole component, the list
  // empties in between, so the slots are restored and then hooked anew.
  void ToFront(TApplicationEvents* E) {
    Remove(E);
    Add(E);
  }

 private:
  TApplication* FApp = nullptr;
  TNotifyEvent FOldActivate, FOldDeactivate, FOldHint;
  TExceptionEvent FOldException;
  TIdleEvent FOldIdle;
  TMessageEvent FOldMessage;

  // Calls Fire on each component, newest first, then Old, until one cancels.
  template <class Fire, class Old>
  void Walk(Fire&& F, Old&& O) {
    // A handler may raise another event. The inner Walk starts uncancelled and puts this value
    // back when it finishes, so a cancel already made for the outer event still counts.
    const bool Outer = Canceled;
    Canceled = false;
    // Handlers may add, free or reorder components, so the loop runs over a copy. One added
    // meanwhile waits for the next event.
    const std::vector<TApplicationEvents*> Snapshot(Items.rbegin(), Items.rend());
    for (TApplicationEvents* E : Snapshot) {
      if (std::find(Items.begin(), Items.end(), E) == Items.end()) continue;  // freed by an earlier handler
      if (F(E) || Canceled) {
        Canceled = Outer;
        return;
      }
    }
    Canceled = Outer;
    O();
  }

  void Hook() {
    FApp = Application;
    if (!FApp) return;
    FOldActivate = FApp->OnActivate;
    FOldDeactivate = FApp->OnDeactivate;
    FOldHint = FApp->OnHint;
    FOldException = FApp->OnException;
    FOldIdle = FApp->OnIdle;
    FOldMessage = FApp->OnMessage;
    FApp->OnActivate = [this](TObject* S) {
      // The comma expression yields false, so only CancelDispatch can stop this event early.
      Walk([&](TApplicationEvents* E) { return E->OnActivate(S), false; }, [&] { FOldActivate(S); });
    };
    FApp->OnDeactivate = [this](TObject* S) {
      Walk([&](TApplicationEvents* E) { return E->OnDeactivate(S), false; }, [&] { FOldDeactivate(S); });
    };
    FApp->OnHint = [this](TObject* S) {
      Walk([&](TApplicationEvents* E) { return E->OnHint(S), false; }, [&] { FOldHint(S); });
    };
    FApp->OnIdle = [this](TObject* S, bool& Done) {
      Walk([&](TApplicationEvents* E) { return E->OnIdle(S, Done), false; }, [&] { FOldIdle(S, Done); });
    };
    FApp->OnMessage = [this](MSG& M, bool& Handled) {
      Walk([&](TApplicationEvents* E) { return E->OnMessage(M, Handled), Handled; },
           [&] {
             if (!Handled) FOldMessage(M, Handled);
           });
    };
    FApp->OnException = [this](TObject* S, Exception* X) {
      // Returning straight after the call means the iterator is not used again, even if the
      // handler changes the list.
      for (auto It = Items.rbegin(); It != Items.rend(); ++It)
        if ((*It)->OnException) return (*It)->OnException(S, X);
      if (FOldException)
        FOldException(S, X);
      else
        FApp->ShowException(X);
    };
  }

  void Unhook() {
    if (!FApp || FApp != Application) return;  // the application went first
    FApp->OnActivate = FOldActivate;
    FApp->OnDeactivate = FOldDeactivate;
    FApp->OnHint = FOldHint;
    FApp->OnException = FOldException;
    FApp->OnIdle = FOldIdle;
    FApp->OnMessage = FOldMessage;
    FApp = nullptr;
  }
};

TMultiplexer& Multiplexer() {
  // Built inside the first component's constructor, so it outlives even a component with static
  // storage.
  static TMultiplexer M;
  return M;
}

}  // namespace

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) { Multiplexer().Add(this); }

TApplicationEvents::~TApplicationEvents() { Multiplexer().Remove(this); }

void TApplicationEvents::CancelDispatch() { Multiplexer().Canceled = true; }

void TApplicationEvents::Activate() { Multiplexer().ToFront(this); }
