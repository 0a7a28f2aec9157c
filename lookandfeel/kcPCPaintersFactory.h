// The registry of tab painter classes: each painter class registers under its style
// number and name; a tab strip finds its painter class by its Style, or, for Style 0, by
// its look-and-feel. The class-level operations every painter class offers are declared
// here (TkcPCPainterClassOps) so that they can be asked of a class without an instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Object.h"

class TkcLookAndFeel;
class TkcCustomTabControl;
class TkcPCCustomPainter;

// -1 no style, 0 chosen from the look-and-feel, 1 Tabs, 2 Buttons, 3 FlatButtons, 5 Flat.
using TkcPCStyleID = int32_t;
constexpr TkcPCStyleID pcsNone = -1, pcsLookAndFeel = 0;
enum TkcPCBaseStyle { tsTabs, tsButtons, tsFlatButtons };

// The class-level operations of a painter class (the metaclass of every painter class
// implements them from the static functions of the class).
class TkcPCPainterClassOps {
 public:
  virtual ~TkcPCPainterClassOps() = default;
  // The class itself (its name and parent).
  virtual TClass GetClass() const = 0;
  // A new instance for the control (the caller owns it); raises for an abstract class.
  virtual TkcPCCustomPainter* Construct(TkcCustomTabControl* AControl) const = 0;
  virtual TkcPCBaseStyle GetBaseStyle() const = 0;
  virtual TkcPCStyleID GetStyleID() const = 0;
  virtual std::string GetStyleName() const = 0;
  virtual bool AcceptsLookAndFeel(TkcLookAndFeel* ALookAndFeel) const = 0;
  virtual bool IsDefaultForLookAndFeel(TkcLookAndFeel* ALookAndFeel) const = 0;
  // The row of the selected tab stays next to the page in multi-line layout.
  virtual bool MainTabRowNextToPage() const = 0;
  // Tabs other than the current one can be selected (Ctrl-click).
  virtual bool AllowsMultiSelection() const = 0;
  virtual bool IsStandardPainter() const = 0;
  // A press only presses a tab (the choice is made on release); arrow keys move a mark.
  virtual bool ActsAsButtons() const = 0;
};
using TkcPCPainterClass = const TkcPCPainterClassOps*;

// The painter class of a class reference (nullptr when it is not one).
inline TkcPCPainterClass PainterClassOf(TClass AClass) { return dynamic_cast<TkcPCPainterClass>(AClass); }
template <class T>
TkcPCPainterClass PainterClassOf() {
  return PainterClassOf(T::StaticClass());
}

class TkcPCPaintersFactory {
 public:
  int32_t PainterClassCount() const { return static_cast<int32_t>(FClasses.size()); }
  // An index outside 0 .. count-1 raises the list index error.
  TkcPCPainterClass GetPainterClassAt(int32_t Index) const;
  // The first listed class with the style number; nullptr when none.
  TkcPCPainterClass FindPainterClass(TkcPCStyleID StyleID) const;
  // From the last class to the first: the style of the first that accepts the
  // look-and-feel; -1 when none does.
  TkcPCStyleID GetStyleIDByLookAndFeel(TkcLookAndFeel* ALookAndFeel) const;
  // The style of the last-listed class that is the default for the look-and-feel, else
  // the first listed class's; raises on an empty registry.
  TkcPCStyleID GetDefaultStyleID(TkcLookAndFeel* ALookAndFeel) const;
  // A new painter of the class for the control (the caller owns it); raises for none.
  TkcPCCustomPainter* GetPainterInstance(TkcPCPainterClass AClass, TkcCustomTabControl* AControl) const;
  void ReleasePainterInstance(TkcPCCustomPainter* APainter) const;

 private:
  friend void RegisterPainterClass(TkcPCPainterClass);
  friend void UnregisterPainterClass(TkcPCPainterClass);
  std::vector<TkcPCPainterClass> FClasses;
};

// Creates the registry on the first registration; a class is listed once.
void RegisterPainterClass(TkcPCPainterClass AClass);
// Frees the registry when its last class goes.
void UnregisterPainterClass(TkcPCPainterClass AClass);
// The registry, or nullptr.
TkcPCPaintersFactory* PaintersFactory();
