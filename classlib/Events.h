// Events: comparable delegates and chains of handlers.
//
// TDelegate<R(Args...)> is an object pointer plus a member function (or a free function,
// or a lambda). Two delegates are equal when they call the same member function on the
// same object (or the same free function), so a handler can be removed from a chain by
// identity. A lambda delegate equals only itself and its copies.
//
//   OnChange = MakeEvent(this, &TKlvEdit::GutterChanged);
//   OnChange(this);                  // no-op when unassigned
//   if (OnChange) ...                // assigned?
//
// THandlerChain<Event> keeps handlers in the order added and calls them in that order
// or newest first; any handler, the running one included, may be removed (or added)
// while the chain fires: a removed handler is not called again, one added during a
// walk is first called by the next walk (or by the same walk, when asked).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TObject;

template <class Signature>
class TDelegate;

template <class R, class... A>
class TDelegate<R(A...)> {
 public:
  using TResult = R;

  TDelegate() = default;
  TDelegate(std::nullptr_t) {}

  // Member function of T (or of a base of T) called on Obj.
  template <class T, class C>
  TDelegate(T* Obj, R (C::*Method)(A...)) {
    static_assert(std::is_base_of_v<C, T>, "method of another class");
    BindMethod<T>(Obj, Method);
  }
  template <class T, class C>
  TDelegate(const T* Obj, R (C::*Method)(A...) const) {
    static_assert(std::is_base_of_v<C, T>, "method of another class");
    BindMethod<const T>(Obj, Method);
  }
  template <class T, class C>
  TDelegate(T* Obj, R (C::*Method)(A...) const) : TDelegate(static_cast<const T*>(Obj), Method) {}

  // Free function.
  TDelegate(R (*Fn)(A...)) {
    if (!Fn) return;
    static_assert(sizeof(Fn) <= sizeof(FMethod));
    std::memcpy(FMethod, &Fn, sizeof(Fn));
    FThunk = &FunctionThunk;
  }

  // Any other callable (a lambda): equal only to itself and its copies.
  template <class F,
            std::enable_if_t<!std::is_same_v<std::decay_t<F>, TDelegate> && !std::is_pointer_v<std::decay_t<F>> &&
                                 !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                 std::is_invocable_r_v<R, std::decay_t<F>&, A...>,
                             int> = 0>
  TDelegate(F&& Fn) {
    auto Holder = std::make_shared<std::decay_t<F>>(std::forward<F>(Fn));
    FObj = Holder.get();
    FFunctor = std::move(Holder);
    FThunk = &FunctorThunk<std::decay_t<F>>;
  }

  bool Assigned() const { return FThunk != nullptr; }
  explicit operator bool() const { return FThunk != nullptr; }
  // The bound object (the class library's "data" half of a method pointer); nullptr for
  // free functions and unassigned delegates.
  void* Data() const { return FFunctor ? nullptr : FObj; }
  void Clear() { *this = TDelegate(); }

  // Calls the handler; an unassigned delegate does nothing and returns R().
  R operator()(A... Args) const {
    if (!FThunk) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R();
    }
    return FThunk(*this, std::forward<A>(Args)...);
  }

  friend bool operator==(const TDelegate& X, const TDelegate& Y) {
    return X.FThunk == Y.FThunk && X.FObj == Y.FObj && std::memcmp(X.FMethod, Y.FMethod, sizeof(FMethod)) == 0;
  }
  friend bool operator==(const TDelegate& X, std::nullptr_t) { return !X.FThunk; }

 private:
  using TThunk = R (*)(const TDelegate&, A...);

  template <class T, class M>
  void BindMethod(T* Obj, M Method) {
    static_assert(sizeof(M) <= sizeof(FMethod), "member function pointer too large");
    if (!Obj || !Method) return;
    FObj = const_cast<void*>(static_cast<const void*>(Obj));
    std::memcpy(FMethod, &Method, sizeof(M));
    FThunk = &MethodThunk<T, M>;
  }
  template <class T, class M>
  static R MethodThunk(const TDelegate& D, A... Args) {
    M Method;
    std::memcpy(&Method, D.FMethod, sizeof(M));
    return (static_cast<T*>(D.FObj)->*Method)(std::forward<A>(Args)...);
  }
  static R FunctionThunk(const TDelegate& D, A... Args) {
    R (*Fn)(A...);
    std::memcpy(&Fn, D.FMethod, sizeof(Fn));
    return Fn(std::forward<A>(Args)...);
  }
  template <class F>
  static R FunctorThunk(const TDelegate& D, A... Args) {
    return (*static_cast<F*>(D.FObj))(std::forward<A>(Args)...);
  }

  void* FObj = nullptr;
  TThunk FThunk = nullptr;
  alignas(void*) unsigned char FMethod[2 * sizeof(void*)] = {};
  std::shared_ptr<void> FFunctor;
};

// MakeEvent(this, &TFoo::Method): a delegate whose signature is the method's.
template <class T, class C, class R, class... A>
TDelegate<R(A...)> MakeEvent(T* Obj, R (C::*Method)(A...)) {
  return TDelegate<R(A...)>(Obj, Method);
}
template <class T, class C, class R, class... A>
TDelegate<R(A...)> MakeEvent(const T* Obj, R (C::*Method)(A...) const) {
  return TDelegate<R(A...)>(Obj, Method);
}
template <class T, class C, class R, class... A>
TDelegate<R(A...)> MakeEvent(T* Obj, R (C::*Method)(A...) const) {
  return TDelegate<R(A...)>(static_cast<const T*>(Obj), Method);
}

using TNotifyEvent = TDelegate<void(TObject* Sender)>;

// A list of handlers, safe to change while it fires (see the top of this file).
template <class Event>
class THandlerChain {
 public:
  THandlerChain() = default;
  THandlerChain(const THandlerChain&) = delete;
  THandlerChain& operator=(const THandlerChain&) = delete;
  ~THandlerChain() {
    if (FAlive) *FAlive = false;
  }

  // Appends a handler; the same handler may be added more than once. Unassigned
  // handlers are ignored.
  void Add(const Event& Handler) {
    if (Handler) FItems.push_back({Handler, false});
  }
  // Removes the most recently added entry equal to Handler; false when none is.
  bool Remove(const Event& Handler) {
    for (size_t i = FItems.size(); i-- > 0;)
      if (!FItems[i].Removed && FItems[i].Handler == Handler) {
        Erase(i);
        return true;
      }
    return false;
  }
  // Removes every entry equal to Handler; returns how many there were.
  int RemoveAll(const Event& Handler) {
    int Removed = 0;
    for (size_t i = FItems.size(); i-- > 0;)
      if (!FItems[i].Removed && FItems[i].Handler == Handler) {
        Erase(i);
        ++Removed;
      }
    return Removed;
  }
  // Removes every handler bound to the object (for an object that is going away).
  void RemoveObject(const void* Obj) {
    for (size_t i = FItems.size(); i-- > 0;)
      if (!FItems[i].Removed && FItems[i].Handler.Data() == Obj) Erase(i);
  }
  void Clear() {
    for (size_t i = FItems.size(); i-- > 0;)
      if (!FItems[i].Removed) Erase(i);
  }
  bool Contains(const Event& Handler) const {
    for (const TEntry& E : FItems)
      if (!E.Removed && E.Handler == Handler) return true;
    return false;
  }
  // Live handlers, oldest first.
  int Count() const {
    int C = 0;
    for (const TEntry& E : FItems) C += !E.Removed;
    return C;
  }
  // The Index-th live handler (oldest first); an unassigned event when out of range.
  Event Get(int Index) const {
    for (const TEntry& E : FItems)
      if (!E.Removed && Index-- == 0) return E.Handler;
    return Event();
  }
  bool Firing() const { return FFiring > 0; }

  // Visits each live handler once; Visit(const Event&) returns bool (false stops the
  // walk) or void. Returns false when a visit stopped the walk. With SeeAdded (oldest
  // first only) handlers added during the walk are visited by it too.
  template <class Visit>
  bool ForEach(Visit&& V, bool NewestFirst = false, bool SeeAdded = false) {
    if (!FAlive) FAlive = std::make_shared<bool>(true);
    std::shared_ptr<bool> Alive = FAlive;
    const size_t N = FItems.size();
    if (NewestFirst) SeeAdded = false;
    TFiringGuard Guard{this, Alive};
    for (size_t k = 0; k < (SeeAdded ? FItems.size() : N); ++k) {
      const size_t i = NewestFirst ? N - 1 - k : k;
      if (FItems[i].Removed) continue;
      Event Handler = FItems[i].Handler;  // the list may grow during the call
      if constexpr (std::is_void_v<decltype(V(Handler))>) {
        V(Handler);
      } else if (!V(Handler)) {
        return false;
      }
      if (!*Alive) return false;  // a handler destroyed the chain's owner
    }
    return true;
  }
  // Calls every handler with the arguments, oldest first / newest first. Arguments
  // passed by reference are seen changed by the handlers that follow.
  template <class... Args>
  void Call(Args&&... A) {
    ForEach([&](const Event& H) { H(A...); });
  }
  template <class... Args>
  void CallNewestFirst(Args&&... A) {
    ForEach([&](const Event& H) { H(A...); }, true);
  }

 private:
  struct TEntry {
    Event Handler;
    bool Removed;
  };
  struct TFiringGuard {
    THandlerChain* Chain;
    std::shared_ptr<bool> Alive;
    TFiringGuard(THandlerChain* C, std::shared_ptr<bool> A) : Chain(C), Alive(std::move(A)) { ++Chain->FFiring; }
    ~TFiringGuard() {
      if (!*Alive) return;
      if (--Chain->FFiring == 0 && Chain->FDirty) Chain->Compact();
    }
  };
  void Erase(size_t i) {
    if (FFiring > 0) {
      FItems[i].Removed = true;
      FItems[i].Handler = Event();
      FDirty = true;
    } else {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  void Compact() {
    std::erase_if(FItems, [](const TEntry& E) { return E.Removed; });
    FDirty = false;
  }

  std::vector<TEntry> FItems;
  int FFiring = 0;
  bool FDirty = false;
  std::shared_ptr<bool> FAlive;
};
