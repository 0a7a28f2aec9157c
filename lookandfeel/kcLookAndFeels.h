// Look-and-feel settings: which kind of drawing a control wants and whether it wants the
// visual styles, inherited from a master and finally from one process-wide root; the
// controller component that sets the root; and the fan-out of WM_SYSCOLORCHANGE.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Set.h"
#include "lookandfeel/kcClasses.h"
#include "platform/win32_user.h"

enum TkcLookAndFeelKind { lfFlat, lfStandard, lfUltraFlat };
enum TkcLookAndFeelValue { lfvKind, lfvNativeStyle };
using TkcLookAndFeelValues = TSet<TkcLookAndFeelValue>;

class TkcLookAndFeel;
class TkcSystemPaletteChangedNotifier;

// What a look-and-feel tells its listeners: child look-and-feels and, on the root,
// controllers. References do not keep objects alive; each removes itself before it goes.
class IkcLookAndFeelListener {
 public:
  virtual ~IkcLookAndFeelListener() = default;
  virtual TObject* GetListenerObject() = 0;
  virtual void HandleMasterChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues) = 0;
  virtual void HandleMasterDestroying(TkcLookAndFeel* Sender) = 0;
};

using TkcLookAndFeelChangedEvent = TDelegate<void(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues)>;

class TkcLookAndFeel : public TkcInterfacedPersistent, public IkcLookAndFeelListener {
  KLV_CLASS(TkcLookAndFeel, TkcInterfacedPersistent)
 public:
  explicit TkcLookAndFeel(TPersistent* AOwner);
  ~TkcLookAndFeel() override;
  TkcLookAndFeel(const TkcLookAndFeel&) = delete;
  TkcLookAndFeel& operator=(const TkcLookAndFeel&) = delete;

  // Copies from another look-and-feel; any other source fails with the copy error.
  void Assign(TPersistent* Source) override;
  void AssignFrom(TkcLookAndFeel* Source) { Assign(Source); }

  TkcLookAndFeelKind GetKind() const { return FKind; }
  void SetKind(TkcLookAndFeelKind Value);
  bool GetNativeStyle() const { return FNativeStyle; }
  void SetNativeStyle(bool Value);
  TkcLookAndFeelValues GetAssignedValues() const { return FAssignedValues; }
  void SetAssignedValues(TkcLookAndFeelValues Value);
  void ResetAssignedValues() { SetAssignedValues(TkcLookAndFeelValues()); }
  // Written to a window description only while assigned.
  bool IsKindStored() const { return FAssignedValues.Contains(lfvKind); }
  bool IsNativeStyleStored() const { return FAssignedValues.Contains(lfvNativeStyle); }

  TkcLookAndFeel* GetMaster() const { return FMaster; }
  void SetMaster(TkcLookAndFeel* Value);
  // None for the root; else Master when set; else the root.
  TkcLookAndFeel* EffectiveMaster() const;
  bool IsRoot() const { return FIsRoot; }

  void AddListener(IkcLookAndFeelListener* Listener);
  void RemoveListener(IkcLookAndFeelListener* Listener);
  int32_t ListenerCount() const { return static_cast<int32_t>(FListeners.size()); }
  int32_t ControllerCount() const { return FControllerCount; }

  TkcLookAndFeelChangedEvent OnChanged;

  // IkcLookAndFeelListener
  TObject* GetListenerObject() override { return this; }
  void HandleMasterChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues) override;
  void HandleMasterDestroying(TkcLookAndFeel* Sender) override;

 protected:
  virtual TkcLookAndFeelKind ComputeKind() const;
  virtual bool ComputeNativeStyle() const;
  virtual void HandleSystemColorsChanged();
  TkcLookAndFeelKind InheritedKind() const;
  bool InheritedNativeStyle() const;
  void NotifyValuesChanged(TkcLookAndFeelValues AChangedValues);
  void SaveValues();
  void NotifyDifferences();

 private:
  friend TkcLookAndFeel* RootLookAndFeel();
  struct RootTag {};
  TkcLookAndFeel(RootTag);

  TkcLookAndFeelValues FAssignedValues;
  std::vector<IkcLookAndFeelListener*> FListeners;
  TkcLookAndFeelKind FKind = lfUltraFlat;
  bool FNativeStyle = false;
  TkcLookAndFeelKind FOwnKind = lfUltraFlat;
  bool FOwnNativeStyle = false;
  bool FDestroying = false;
  bool FIsRoot = false;
  TkcLookAndFeel* FMaster = nullptr;
  TkcLookAndFeelKind FSavedKind = lfUltraFlat;
  bool FSavedNativeStyle = false;
  std::unique_ptr<TkcSystemPaletteChangedNotifier> FSystemPaletteNotifier;
  int32_t FControllerCount = 0;
};

// The root look-and-feel: made on first use, lives until the end of the program.
TkcLookAndFeel* RootLookAndFeel();

// Sets the root's values for the whole program.
class TkcLookAndFeelController : public TComponent, public IkcLookAndFeelListener {
  KLV_CLASS(TkcLookAndFeelController, TComponent)
 public:
  explicit TkcLookAndFeelController(TComponent* AOwner);
  ~TkcLookAndFeelController() override;
  TkcLookAndFeelKind GetKind() const;
  void SetKind(TkcLookAndFeelKind Value);
  bool GetNativeStyle() const;
  void SetNativeStyle(bool Value);

  TObject* GetListenerObject() override { return this; }
  void HandleMasterChanged(TkcLookAndFeel*, TkcLookAndFeelValues) override {}
  void HandleMasterDestroying(TkcLookAndFeel*) override {}
};

// One listener of system colour changes; the primary ones are told first.
class TkcSystemPaletteChangedNotifier : public TObject {
  KLV_CLASS(TkcSystemPaletteChangedNotifier, TObject)
 public:
  explicit TkcSystemPaletteChangedNotifier(bool AIsPrimary = false);
  ~TkcSystemPaletteChangedNotifier() override;
  virtual void FireChanged() {
    if (ColorsChangedHandler) ColorsChangedHandler();
  }
  bool IsPrimary() const { return FIsPrimary; }
  TDelegate<void()> ColorsChangedHandler;

 private:
  bool FIsPrimary;
};

// The process-wide listener with its hidden window; exists while notifiers exist.
class TkcSystemPaletteChangedListener : public TObject {
  KLV_CLASS(TkcSystemPaletteChangedListener, TObject)
 public:
  TkcSystemPaletteChangedListener();
  ~TkcSystemPaletteChangedListener() override;
  void RegisterNotifier(TkcSystemPaletteChangedNotifier* Notifier, bool IsPrimary);
  void UnregisterNotifier(TkcSystemPaletteChangedNotifier* Notifier, bool IsPrimary);
  // The hidden window (recreated when it was destroyed from outside).
  HWND GetWindow();

 private:
  void WndProc(struct TMessage& Message);
  HWND FWindow = nullptr;
  std::vector<TkcSystemPaletteChangedNotifier*> FPrimary, FOthers;
};

TkcSystemPaletteChangedListener* AcquireSystemPaletteListener();
void ReleaseSystemPaletteListener();
// The current listener (nullptr when no notifier exists).
TkcSystemPaletteChangedListener* SystemPaletteListener();
