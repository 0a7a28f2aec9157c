/*
 * Tests class references, the class registry, exception texts and counted interfaces against small
 * class families declared here. TShape and its descendants use the default metaclass while
 * TPainterBase swaps in its own, so both routes from a TClass to a new object are tried. The
 * registry is shared by the whole process, so the tests that register classes unregister them
 * before they end. The interface tests set TGreeter, which dies with its last reference, against
 * TListenerComponent, whose lifetime belongs to its owner.
 */
#include "classlib/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "classlib/Component.h"
#include "classlib/Exceptions.h"

// A small family: an abstract base, two concrete kinds, and a family metaclass with a
// typed virtual constructor of its own.
class TShape : public TObject {
  KLV_CLASS(TShape, TObject)
 public:
  // Being pure, this makes TShape abstract, so CanCreate() is false for it and Create() takes the
  // raising branch.
  virtual int Corners() const = 0;
};

class TSquare : public TShape {
  KLV_CLASS(TSquare, TShape)
 public:
  int Corners() const override { return 4; }
};

class TTriangle : public TShape {
  KLV_CLASS(TTriangle, TShape)
 public:
  int Corners() const override { return 3; }
};

// Each metaclass is a local static that asks for its parent's StaticClass() while being built, so
// the order of these lines does not matter.
KLV_CLASS_IMPL(TShape)
KLV_CLASS_IMPL(TSquare)
KLV_CLASS_IMPL(TTriangle)

// Painters are made for a size: their family metaclass has that constructor.
class TPainterBase;
// Derives from plain TMetaClass, not TMetaClassOf, so CanCreate() and its siblings stay false for
// painters; CreatePainter is the constructor to call.
class TPainterMeta : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;
  virtual TPainterBase* CreatePainter(int Size) const = 0;
};
template <class T>
class TPainterMetaOf : public TPainterMeta {
 public:
  using TPainterMeta::TPainterMeta;
  // Only declared here: the body converts T* to TPainterBase*, which needs the complete class
  // defined below.
  TPainterBase* CreatePainter(int Size) const override;
};

class TPainterBase : public TObject {
  KLV_CLASS(TPainterBase, TObject)
 public:
  // Hides TObject's alias of the same name. KLV_CLASS_IMPL looks it up through the class, so
  // TBigPainter gets the painter metaclass by inheritance.
  template <class T>
  using TMetaOf = TPainterMetaOf<T>;
  explicit TPainterBase(int S) : Size(S) {}
  int Size;
};
class TBigPainter : public TPainterBase {
  KLV_CLASS(TBigPainter, TPainterBase)
 public:
  // The factor shows which constructor ran: size 3 is stored as 30 here and would be 3 in the
  // base.
  explicit TBigPainter(int S) : TPainterBase(S * 10) {}
};
template <class T>
TPainterBase* TPainterMetaOf<T>::CreatePainter(int Size) const {
  // The virtual function is compiled for each class of the family, so each needs an int
  // constructor and must not be abstract. The caller owns the result.
  return new T(Size);
}
KLV_CLASS_IMPL(TPainterBase)
KLV_CLASS_IMPL(TBigPainter)

namespace {

TEST(Object, ClassNamesAndInheritance) {
  TSquare Sq;
  // Asking through the base reference proves that ClassType() reaches the most derived class.
  const TObject& O = Sq;
  EXPECT_EQ(O.ClassName(), "TSquare");
  EXPECT_EQ(O.ClassType(), ClassOf<TSquare>());
  EXPECT_EQ(O.ClassParent(), ClassOf<TShape>());
  EXPECT_EQ(ClassOf<TShape>()->ClassParent(), ClassOf<TObject>());
  EXPECT_EQ(ClassOf<TObject>()->ClassParent(), nullptr);
  struct TCase {
    TClass Class, Ancestor;
    bool Expected;
  } Cases[] = {
      {ClassOf<TSquare>(), ClassOf<TSquare>(), true},
      {ClassOf<TSquare>(), ClassOf<TShape>(), true},
      {ClassOf<TSquare>(), ClassOf<TObject>(), true},
      {ClassOf<TSquare>(), ClassOf<TTriangle>(), false},
      {ClassOf<TShape>(), ClassOf<TSquare>(), false},
      {ClassOf<EListError>(), ClassOf<Exception>(), true},
      {ClassOf<EReadError>(), ClassOf<EStreamError>(), true},
      {ClassOf<TComponent>(), ClassOf<TPersistent>(), true},
      {ClassOf<TSquare>(), nullptr, false},
  };
  // The last row has a null ancestor, so the failure text must test it before asking for its name.
  for (const TCase& C : Cases)
    EXPECT_EQ(C.Class->InheritsFrom(C.Ancestor), C.Expected)
        << C.Class->ClassName() << " from " << (C.Ancestor ? C.Ancestor->ClassName() : "nil");
  EXPECT_TRUE(O.ClassNameIs("tsquare"));
}

TEST(Object, VirtualConstructionFromTheClassReference) {
  TClass Cls = ClassOf<TTriangle>();
  ASSERT_TRUE(Cls->CanCreate());
  std::unique_ptr<TObject> Obj(Cls->Create());
  ASSERT_EQ(Obj->ClassType(), Cls);
  // The static_cast relies on the ClassType() assertion just above.
  EXPECT_EQ(static_cast<TShape*>(Obj.get())->Corners(), 3);

  // An abstract class, and a component class asked for a plain instance, refuse clearly.
  EXPECT_FALSE(ClassOf<TShape>()->CanCreate());
  try {
    ClassOf<TShape>()->Create();
    ADD_FAILURE();
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "Cannot create an instance of class TShape");
  }
  EXPECT_FALSE(ClassOf<TComponent>()->CanCreate());
  EXPECT_TRUE(ClassOf<TComponent>()->CanCreateComponent());
  // TSquare has no constructor taking a TComponent*, so the refusal comes from the class and not
  // from the null owner.
  EXPECT_THROW(ClassOf<TSquare>()->CreateComponent(nullptr), EInvalidOperation);

  // A family metaclass with its own constructor.
  auto* Meta = dynamic_cast<const TPainterMeta*>(ClassOf<TBigPainter>());
  // Asserted, not just expected, because the next line dereferences Meta.
  ASSERT_NE(Meta, nullptr);
  std::unique_ptr<TPainterBase> P(Meta->CreatePainter(3));
  EXPECT_EQ(P->Size, 30);
  EXPECT_EQ(P->ClassName(), "TBigPainter");
}

TEST(Object, ClassRegistry) {
  RegisterClasses({ClassOf<TSquare>(), ClassOf<TTriangle>()});
  RegisterClass(ClassOf<TSquare>());  // again: harmless
  EXPECT_EQ(GetClass("tSQUARE"), ClassOf<TSquare>());
  EXPECT_EQ(FindClass("TTriangle"), ClassOf<TTriangle>());
  EXPECT_EQ(GetClass("TCircle"), nullptr);
  try {
    FindClass("TCircle");
    ADD_FAILURE();
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(E.Message(), "Class TCircle not found");
  }
  UnRegisterClass(ClassOf<TTriangle>());
  EXPECT_EQ(GetClass("TTriangle"), nullptr);
  UnRegisterClass(ClassOf<TSquare>());
}

TEST(Object, RegisteringAnotherClassUnderATakenNameFails) {
  class TOther : public TObject {};
  // Class references are bare pointers, so the hand-made metaclass is static to outlive its time
  // in the registry.
  static const klv::classlib::TMetaClassOf<TOther> Imposter("TSquare", ClassOf<TObject>());
  RegisterClass(ClassOf<TSquare>());
  EXPECT_THROW(RegisterClass(&Imposter), EInvalidOperation);
  // The refused registration must leave the earlier entry in place.
  EXPECT_EQ(GetClass("TSquare"), ClassOf<TSquare>());
  UnRegisterClass(ClassOf<TSquare>());
}

TEST(Exceptions, MessagesAndClasses) {
  struct TCase {
    std::function<void()> Raise;
    const char* ClassName;
    const char* Message;
  } Cases[] = {
      {[] { throw EListError(SListIndexError, {5}); }, "EListError", "List index out of bounds (5)"},
      {[] {
         throw EFOpenError(SFOpenError, {"/x/y", "Access is denied"});
       },
       "EFOpenError", "Cannot open file \"/x/y\". Access is denied"},
      {[] { Abort(); }, "EAbort", "Operation aborted"},
      {[] { RaiseLastOSError(5); }, "EOSError", "System Error.  Code: 5.\r\nAccess is denied."},
      {[] { throw EConvertError(std::string("plain")); }, "EConvertError", "plain"},
  };
  for (const TCase& C : Cases) {
    try {
      C.Raise();
      ADD_FAILURE() << C.ClassName;
    } catch (const Exception& E) {
      // E is caught as the base class, so a matching name shows that the thrown object kept its
      // own type.
      EXPECT_EQ(E.ClassName(), C.ClassName);
      EXPECT_EQ(E.Message(), C.Message);
      EXPECT_STREQ(E.what(), C.Message);
    }
  }
  try {
    RaiseLastOSError(2);
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), 2u);
  }
}

TEST(Exceptions, CaughtAsStdException) {
  try {
    throw EReadError(SReadError);
  } catch (const std::exception& E) {
    EXPECT_STREQ(E.what(), "Stream read error");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Interfaces

class IGreeter : public virtual IInterface {
 public:
  // Parsed at compile time, so a malformed literal here stops the build instead of raising.
  static constexpr TGUID IID = TGUID::Parse("{2BE3EAFA-5ACB-45B4-9D9A-B58BCC496E17}");
  virtual std::string Greet() = 0;
};
class ICounter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{f6cdcfe6-4294-4169-a6ed-d1e24f3152ac}");
  virtual int Next() = 0;
};

// IInterface is a virtual base, so the AddRef and Release of TInterfacedObject also serve
// IGreeter.
class TGreeter : public TInterfacedObject, public IGreeter {
 public:
  // The count lives outside the object, so a test can still read it after the object is freed.
  explicit TGreeter(int* Alive) : FAlive(Alive) { ++*FAlive; }
  ~TGreeter() override { --*FAlive; }
  int32_t QueryInterface(const TGUID& Iid, void** Obj) override {
    // GetInterfaces has already added the reference when it returns true; another AddRef here
    // would leak the object. Otherwise the base class answers, including the refusal.
    if (GetInterfaces<IGreeter>(this, Iid, Obj)) return 0;
    return TInterfacedObject::QueryInterface(Iid, Obj);
  }
  std::string Greet() override { return "hi"; }

 private:
  int* FAlive;
};

// A component answering an interface without counting.
class TListenerComponent : public TComponent, public ICounter {
 public:
  using TComponent::TComponent;
  int32_t QueryInterface(const TGUID& Iid, void** Obj) override {
    if (GetInterfaces<ICounter>(this, Iid, Obj)) return 0;
    return TComponent::QueryInterface(Iid, Obj);
  }
  int Next() override { return ++N; }
  int N = 0;
};

namespace {

TEST(Interfaces, GuidTextRoundTripAndErrors) {
  const TGUID G = TGUID::Parse("{f6cdcfe6-4294-4169-a6ed-d1e24f3152ac}");
  EXPECT_EQ(G.Data1, 0xF6CDCFE6u);
  EXPECT_EQ(G.Data4[7], 0xAC);
  EXPECT_EQ(GUIDToString(G), "{F6CDCFE6-4294-4169-A6ED-D1E24F3152AC}");
  EXPECT_TRUE(StringToGUID(GUIDToString(G)) == G);
  EXPECT_EQ(GUIDToString(IInterface::IID), "{00000000-0000-0000-C000-000000000046}");
  // In order: empty, one digit short, a non-hex digit, the right length of 38 without braces, and
  // a plus sign in place of a hyphen.
  for (const char* Bad : {"", "{F6CDCFE6-4294-4169-A6ED-D1E24F3152A}", "{F6CDCFE6-4294-4169-A6ED-D1E24F3152AG}",
                          "F6CDCFE6-4294-4169-A6ED-D1E24F3152AC00", "{F6CDCFE6+4294-4169-A6ED-D1E24F3152AC}"}) {
    try {
      StringToGUID(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("'") + Bad + "' is not a valid GUID value");
    }
  }
}

TEST(Interfaces, CountedObjectLivesWhileReferenced) {
  int Alive = 0;
  {
    TInterfacePtr<IGreeter> G(new TGreeter(&Alive));
    EXPECT_EQ(G->Greet(), "hi");
    TInterfacePtr<IGreeter> Copy = G;
    // Copy holds the second reference, so the count drops from 2 to 1 and the object lives on.
    G.Reset();
    EXPECT_EQ(Alive, 1);
    // Query for what it has and what it lacks.
    auto Base = TInterfacePtr<IInterface>::Query(Copy.Get());
    EXPECT_TRUE(Base);
    EXPECT_FALSE(TInterfacePtr<ICounter>::Query(Copy.Get()));
    EXPECT_TRUE(Supports(Copy.Get(), IGreeter::IID));
    // Starts non-null so that the check below can tell a stored nullptr from an untouched
    // variable.
    void* Out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(Supports(Copy.Get(), ICounter::IID, &Out));
    EXPECT_EQ(Out, nullptr);
    // Copy and Base are the two holders, so neither the failed query nor the Supports calls left a
    // count behind.
    EXPECT_EQ(static_cast<TGreeter*>(Copy.Get())->RefCount(), 2);
  }
  EXPECT_EQ(Alive, 0);
}

TEST(Interfaces, ComponentReferencesAreNotCounted) {
  auto* Owner = new TComponent(nullptr);
  auto* L = new TListenerComponent(Owner);
  {
    auto C = TInterfacePtr<ICounter>::Query(L);
    ASSERT_TRUE(C);
    EXPECT_EQ(C->Next(), 1);
  }  // the last reference going away does not free a component
  EXPECT_EQ(L->N, 1);
  EXPECT_EQ(Owner->ComponentCount(), 1);
  EXPECT_FALSE(TInterfacePtr<IGreeter>::Query(L));
  // Asked through the object: a component answers, a plain object has no interfaces.
  TObject* AsObject = L;
  // TObject does not convert to IInterface, so this call goes through dynamic_cast, while the next
  // one converts statically.
  EXPECT_TRUE(Supports(AsObject, ICounter::IID));
  EXPECT_TRUE(Supports(L, ICounter::IID));
  TObject Plain;
  EXPECT_FALSE(Supports(&Plain, IInterface::IID));
  // Frees L as well, since Owner owns it.
  delete Owner;
}

}  // namespace
