// Small general services of the look-and-feel family: a persistent object that keeps its
// owner, a component base, a registry of classes with descriptions, a proportional
// width solver and the resource-text lookup with its optional replacement table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Object.h"

// A persistent object that reports the owner it was made with (for naming its
// properties in window descriptions, "LookAndFeel.Kind").
class TkcInterfacedPersistent : public TPersistent {
  KLV_CLASS(TkcInterfacedPersistent, TPersistent)
 public:
  explicit TkcInterfacedPersistent(TPersistent* AOwner) : FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 protected:
  TPersistent* FOwner;
};

// A component base; the design-time links stay empty at run time.
class TkcComponent : public TComponent {
  KLV_CLASS(TkcComponent, TComponent)
 public:
  explicit TkcComponent(TComponent* AOwner) : TComponent(AOwner) {}
  void BeforeDestruction() override;
};

// An ordered list of (description, class); a class is listed at most once.
class TkcRegisteredClasses : public TObject {
  KLV_CLASS(TkcRegisteredClasses, TObject)
 public:
  explicit TkcRegisteredClasses(bool ARegisterClasses = false) : FRegisterClasses(ARegisterClasses) {}
  ~TkcRegisteredClasses() override { Clear(); }
  void Register(TClass AClass, const std::string& ADescription);
  void Unregister(TClass AClass);
  // The first class whose name equals Name exactly (letter case counts), or nullptr.
  TClass FindByClassName(const std::string& AClassName) const;
  int32_t IndexOfClass(TClass AClass) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TClass ClassAt(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).second; }
  const std::string& DescriptionAt(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).first; }
  void Clear() { FItems.clear(); }

 private:
  bool FRegisterClasses;
  std::vector<std::pair<std::string, TClass>> FItems;
};

class TkcAutoWidthItem : public TObject {
  KLV_CLASS(TkcAutoWidthItem, TObject)
 public:
  int32_t MinimumWidth = 0;
  int32_t DesiredWidth = 0;
  bool IsFixed = false;
  int32_t ResultWidth = -1;
};

// Shares SpaceAvailable among its items in proportion to their desired widths, with
// cumulative rounding; items that would fall below their minimum are pinned to it.
class TkcAutoWidthObject : public TObject {
  KLV_CLASS(TkcAutoWidthObject, TObject)
 public:
  explicit TkcAutoWidthObject(int32_t ACapacity = 0) { FItems.reserve(static_cast<size_t>(ACapacity)); }
  ~TkcAutoWidthObject() override { Clear(); }
  TkcAutoWidthItem* NewItem();
  TkcAutoWidthItem* ItemAt(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t TotalDesiredWidth() const;
  void Clear();
  void Calculate();
  int32_t SpaceAvailable = 0;

 private:
  std::vector<std::unique_ptr<TkcAutoWidthItem>> FItems;
};

// A resource string: its number in the program's string table and the text built into
// the program, used when neither the replacement table nor the string table has it.
struct TResStringRec {
  int32_t Identifier;
  const char* DefaultText;
};

// The replacement table's text; else, in an interface language other than English, the
// text of the system's table of texts (platform/InterfaceTexts.h) under that number; else
// the string table's, else the built-in text.
std::string GetResourceText(const TResStringRec& ResString);
// Installs a replacement table (Windows-1251 texts by identifier); an empty table removes it.
void SetResourceTextReplacements(std::map<int32_t, std::string> Table);
