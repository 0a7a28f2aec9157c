// TObject, class references (TClass) and the registry of classes by name.
//
// Every class that code chooses "by class" (painters, item kinds, highlighters,
// component classes read by name) declares a metaclass object with KLV_CLASS in its
// body and KLV_CLASS_IMPL in its .cpp:
//
//   class TFoo : public TBar {
//     KLV_CLASS(TFoo, TBar)            // leaves the access at public:
//   public:
//     ...
//   };
//   KLV_CLASS_IMPL(TFoo)               // in Foo.cpp
//
// `TFoo::StaticClass()` (or `ClassOf<TFoo>()`) is the class reference; an object's
// `ClassType()` returns the reference of its most derived class. The metaclass can
// construct an instance when the class is concrete and has one of the constructors
// the class library knows: `()`, `(TComponent* AOwner)` or `(TCollection*)`.
// A family that constructs its members with other arguments (for example painters
// made for a control) declares, in its base class,
//   template <class T> using TMetaOf = TMyFamilyMeta<T>;
// where TMyFamilyMeta<T> derives from klv::classlib::TMetaClassOf<T> and adds the
// typed virtual constructor; KLV_CLASS_IMPL then builds that metaclass for every
// class of the family.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/win32_com.h"

class TObject;
class TComponent;
class TCollection;
class TCollectionItem;
class TMetaClass;

// A class reference: the address of a class's one metaclass object.
using TClass = const TMetaClass*;

// The metaclass: name, parent and the virtual constructors. One object per class,
// created on first use, never destroyed before exit.
class TMetaClass {
 public:
  TMetaClass(const char* Name, TClass Parent) : FName(Name), FParent(Parent) {}
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;
  virtual ~TMetaClass() = default;

  const std::string& ClassName() const { return FName; }
  TClass ClassParent() const { return FParent; }
  // True when this class is AClass or derives from it.
  bool InheritsFrom(TClass AClass) const;
  // Case-insensitive comparison with the class name.
  bool ClassNameIs(std::string_view Name) const;

  // Virtual constructors. Each raises EInvalidOperation ("Cannot create an instance of
  // class %s") when the class has no such constructor or is abstract.
  virtual bool CanCreate() const { return false; }
  virtual TObject* Create() const;
  virtual bool CanCreateComponent() const { return false; }
  virtual TComponent* CreateComponent(TComponent* AOwner) const;
  virtual bool CanCreateItem() const { return false; }
  virtual TCollectionItem* CreateItem(TCollection* ACollection) const;

 private:
  std::string FName;
  TClass FParent;
};

namespace klv::classlib {

[[noreturn]] void RaiseCannotCreate(TClass Class);

// The metaclass of class T: knows how to construct T with the constructors T has.
template <class T>
class TMetaClassOf : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;

  bool CanCreate() const override { return std::is_constructible_v<T>; }
  TObject* Create() const override {
    if constexpr (std::is_constructible_v<T>)
      return new T();
    else
      RaiseCannotCreate(this);
  }
  bool CanCreateComponent() const override { return std::is_constructible_v<T, TComponent*>; }
  TComponent* CreateComponent(TComponent* AOwner) const override {
    if constexpr (std::is_constructible_v<T, TComponent*> && std::is_convertible_v<T*, TComponent*>)
      return new T(AOwner);
    else
      RaiseCannotCreate(this);
  }
  bool CanCreateItem() const override { return std::is_constructible_v<T, TCollection*>; }
  TCollectionItem* CreateItem(TCollection* ACollection) const override {
    if constexpr (std::is_constructible_v<T, TCollection*> && std::is_convertible_v<T*, TCollectionItem*>)
      return new T(ACollection);
    else
      RaiseCannotCreate(this);
  }
};

}  // namespace klv::classlib

// In the class body: declares the class reference and ClassType(). Leaves the access
// specifier at public.
#define KLV_CLASS(Class, Parent)                                     \
 public:                                                             \
  using inherited = Parent;                                          \
  static TClass StaticClass();                                       \
  TClass ClassType() const override { return Class::StaticClass(); } \
                                                                     \
 public:

// In the .cpp file: defines the class's one metaclass object.
#define KLV_CLASS_IMPL(Class)                                                                           \
  TClass Class::StaticClass() {                                                                         \
    static const typename Class::template TMetaOf<Class> Meta(#Class, Class::inherited::StaticClass()); \
    return &Meta;                                                                                       \
  }

class TObject {
 public:
  template <class T>
  using TMetaOf = klv::classlib::TMetaClassOf<T>;

  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static TClass StaticClass();
  virtual TClass ClassType() const { return TObject::StaticClass(); }

  const std::string& ClassName() const { return ClassType()->ClassName(); }
  bool ClassNameIs(std::string_view Name) const { return ClassType()->ClassNameIs(Name); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }

  // Called by Free (and by owners freeing what they own) just before the destructor,
  // while every virtual function still reaches the most derived class.
  virtual void BeforeDestruction() {}

  // Frees a heap object after BeforeDestruction; safe on nullptr. Prefer this (or
  // FreeAndNil) to a plain delete for objects whose classes override BeforeDestruction.
  static void Free(TObject* Obj) {
    if (!Obj) return;
    Obj->BeforeDestruction();
    delete Obj;
  }
};

template <class T>
TClass ClassOf() {
  return T::StaticClass();
}

// Frees the object and clears the reference first, so a destructor that looks at the
// reference never sees a dying object through it.
template <class T>
void FreeAndNil(T*& Obj) {
  T* Tmp = Obj;
  Obj = nullptr;
  if constexpr (std::is_convertible_v<T*, TObject*>)
    TObject::Free(Tmp);
  else
    delete Tmp;
}

// Registry of classes by name (names compared without regard to ASCII letter case).
// Registering the same class twice is harmless; registering a different class under a
// name already taken raises EInvalidOperation ("A class named %s already exists").
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
void UnRegisterClass(TClass AClass);
// nullptr when no class of that name is registered.
TClass GetClass(std::string_view ClassName);
// Raises EClassNotFound ("Class %s not found") when no class of that name is registered.
TClass FindClass(std::string_view ClassName);

// ---------------------------------------------------------------------------------------
// Interfaces with reference counting.
//
// An interface is a class of pure virtual functions that derives *virtually* from
// IInterface and names its identifier:
//
//   class IKlvEditBufferPlugin : public virtual IInterface {
//    public:
//     static constexpr TGUID IID = TGUID::Parse("{...}");
//     virtual ... = 0;
//   };
//
// An implementing class derives from TInterfacedObject (counted: freed when the last
// reference is released) or from TComponent (not counted: its owner frees it) and
// answers QueryInterface for its interfaces with GetInterfaces<IFoo, IBar>(this, ...).
// TInterfacePtr<I> holds one counted reference. An object handed out as an interface
// from inside its own constructor may be freed by the first Release: hand it out after
// construction.

// A 128-bit interface identifier, and the root interface: the platform's GUID and
// IUnknown (platform/win32_com.h). TGUID::Parse of a malformed text raises EConvertError
// ("'%s' is not a valid GUID value") at run time.
using TGUID = GUID;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
std::string GUIDToString(const TGUID& G);
inline TGUID StringToGUID(std::string_view S) { return TGUID::Parse(S); }

namespace klv::classlib {
[[noreturn]] void RaiseInvalidGUID(std::string_view S);
using klv::platform::GuidHexDigit;
constexpr int HexDigit(char C) { return GuidHexDigit(C); }
// QueryInterface results: the values of S_OK and E_NOINTERFACE.
inline constexpr int32_t QueryOk = S_OK;
inline constexpr int32_t NoInterface = E_NOINTERFACE;
}  // namespace klv::classlib

// On success QueryInterface stores the interface pointer (already counted) in *Obj and
// returns 0; otherwise stores nullptr and returns E_NOINTERFACE (0x80004002).
using IInterface = IUnknown;

// For QueryInterface implementations: answers Iid when it is one of the interfaces I...
// (or IInterface) that Self implements.
template <class... I, class T>
bool GetInterfaces(T* Self, const TGUID& Iid, void** Obj) {
  bool Found = false;
  ((!Found && Iid == I::IID ? (*Obj = static_cast<I*>(Self), Found = true) : false), ...);
  if (!Found && Iid == IInterface::IID) {
    *Obj = static_cast<IInterface*>(Self);
    Found = true;
  }
  if (Found) static_cast<IInterface*>(Self)->AddRef();
  return Found;
}

// A reference-counted object: freed when its last reference is released.
class TInterfacedObject : public TObject, public virtual IInterface {
  KLV_CLASS(TInterfacedObject, TObject)
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  int32_t QueryInterface(const TGUID& Iid, void** Obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  int32_t RefCount() const { return FRefCount.load(); }

 private:
  std::atomic<int32_t> FRefCount{0};
};

// One counted reference to an interface (nullptr allowed).
template <class I>
class TInterfacePtr {
 public:
  TInterfacePtr() = default;
  TInterfacePtr(std::nullptr_t) {}
  // Takes a new reference to P.
  TInterfacePtr(I* P) : FPtr(P) {
    if (FPtr) FPtr->AddRef();
  }
  TInterfacePtr(const TInterfacePtr& Other) : TInterfacePtr(Other.FPtr) {}
  TInterfacePtr(TInterfacePtr&& Other) noexcept : FPtr(Other.FPtr) { Other.FPtr = nullptr; }
  ~TInterfacePtr() { Reset(); }
  TInterfacePtr& operator=(TInterfacePtr Other) noexcept {
    std::swap(FPtr, Other.FPtr);
    return *this;
  }

  // The interface I of Obj (QueryInterface), or an empty pointer when Obj lacks it.
  static TInterfacePtr Query(IInterface* Obj) {
    TInterfacePtr R;
    void* P = nullptr;
    if (Obj && Obj->QueryInterface(I::IID, &P) == klv::classlib::QueryOk && P) R.FPtr = static_cast<I*>(P);
    return R;
  }

  void Reset() {
    I* P = FPtr;
    FPtr = nullptr;
    if (P) P->Release();
  }
  I* Get() const { return FPtr; }
  I* operator->() const { return FPtr; }
  I& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  friend bool operator==(const TInterfacePtr& A, const TInterfacePtr& B) { return A.FPtr == B.FPtr; }

 private:
  I* FPtr = nullptr;
};

// True when Obj implements the interface Iid; *Out (when given) receives a counted
// pointer that the caller releases.
bool Supports(IInterface* Obj, const TGUID& Iid, void** Out = nullptr);
// The same for any object: false when it implements no interface at all.
template <class T>
bool Supports(T* Obj, const TGUID& Iid, void** Out = nullptr) {
  if constexpr (std::is_convertible_v<T*, IInterface*>)
    return Supports(static_cast<IInterface*>(Obj), Iid, Out);
  else
    return Supports(dynamic_cast<IInterface*>(Obj), Iid, Out);
}
