// Scope guards: cleanup that runs when a scope ends, also when it ends by an exception,
// written once here instead of `catch (...) { cleanup; throw; }` after every body.
//
//   TScopeExit Close([&] { Clipboard->Close(); });   // any cleanup
//   TUpdateScope Batch(Strings);                      // BeginUpdate ... EndUpdate
//   TLockScope Locked(Canvas);                        // Lock ... Unlock
//   TScopedValue Busy(FBusy, true);                   // a value for the scope
//   TLifeFlag / TLifeFlag::TWatch                      // "am I still alive?" after a callback
#pragma once

#include <memory>
#include <utility>

// Runs a callable when the scope ends, unless dismissed (a step that succeeded and needs
// no undoing).
template <class F>
class TScopeExit {
 public:
  explicit TScopeExit(F&& Fn) : FFn(std::forward<F>(Fn)) {}
  ~TScopeExit() {
    if (FActive) FFn();
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  void Dismiss() { FActive = false; }

 private:
  F FFn;
  bool FActive = true;
};
template <class F>
TScopeExit(F&&) -> TScopeExit<F>;

// BeginUpdate now, EndUpdate at the end of the scope: a string list, a collection, a
// key-command list, an edit control's buffer (anything with that pair of calls).
template <class T>
class TUpdateScope {
 public:
  explicit TUpdateScope(T* Target) : FTarget(Target) { FTarget->BeginUpdate(); }
  ~TUpdateScope() { FTarget->EndUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  T* FTarget;
};

// Lock now, Unlock at the end of the scope (a canvas, a thread list).
template <class T>
class TLockScope {
 public:
  explicit TLockScope(T* Target) : FTarget(Target) { FTarget->Lock(); }
  ~TLockScope() { FTarget->Unlock(); }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;

 private:
  T* FTarget;
};

// Sets Ref to NewValue for the scope and gives it its old value back afterwards.
template <class T>
class TScopedValue {
 public:
  TScopedValue(T& Ref, T NewValue) : FRef(Ref), FOld(std::move(Ref)) { FRef = std::move(NewValue); }
  ~TScopedValue() { FRef = std::move(FOld); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& FRef;
  T FOld;
};

// An object that calls out to handlers which may free it keeps one of these as a member
// and takes a watch before the call: after the call, Alive() says whether the object
// (and so every other member) may still be touched.
class TLifeFlag {
 public:
  class TWatch {
   public:
    explicit TWatch(std::shared_ptr<const bool> Flag) : FFlag(std::move(Flag)) {}
    bool Alive() const { return *FFlag; }

   private:
    std::shared_ptr<const bool> FFlag;
  };

  TLifeFlag() : FAlive(std::make_shared<bool>(true)) {}
  ~TLifeFlag() { *FAlive = false; }
  TLifeFlag(const TLifeFlag&) = delete;
  TLifeFlag& operator=(const TLifeFlag&) = delete;

  TWatch Watch() const { return TWatch(FAlive); }

 private:
  std::shared_ptr<bool> FAlive;
};
