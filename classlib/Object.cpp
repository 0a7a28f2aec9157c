/*
 * Keeps a process-wide list of classes that can be looked up by name, and supplies the base
 * behaviour of metaclasses and of reference-counted interface objects. RegisterClass,
 * UnRegisterClass and GetClass take the list's lock and then work on it; FindClass goes through
 * GetClass and turns a miss into an exception. Ancestry is answered without the list, by following
 * parent links from metaclass to metaclass. During static initialisation the platform is also
 * given a handler, so that a malformed GUID text raises EConvertError.
 */
#include "classlib/Object.h"

#include <mutex>
#include <vector>

#include "classlib/Exceptions.h"

namespace klv::classlib {

namespace {

// Folds A to Z only and ignores the locale, so other bytes must match exactly.
char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

bool SameAsciiText(std::string_view A, std::string_view B) {
  // Equal lengths are what make indexing B by A's size valid below.
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

// Registered classes. Few and looked up rarely, so a plain list under a lock.
struct TClassRegistry {
  std::mutex Lock;
  std::vector<TClass> Classes;
};

// Built on first use, so classes can be registered from static initialisers in whatever order
// these run.
TClassRegistry& Registry() {
  static TClassRegistry* R = new TClassRegistry;  // lives until exit, also for late users
  return *R;
}

// The caller must hold the registry's lock. Locking here would deadlock, since std::mutex is not
// recursive and RegisterClass calls this with the lock taken.
TClass FindRegistered(std::string_view Name) {
  for (TClass C : Registry().Classes)
    if (SameAsciiText(C->ClassName(), Name)) return C;
  return nullptr;
}

}  // namespace

void RaiseInvalidGUID(std::string_view S) { throw EConvertError("'%s' is not a valid GUID value", {S}); }

namespace {
// GUID::Parse lives in the platform; a malformed text raises the class library's error.
const bool kInvalidGUIDHandlerSet = (klv::platform::SetInvalidGUIDHandler(&RaiseInvalidGUID), true);
}  // namespace

// Must never return normally: the three Create functions below have no return statement after
// calling it.
void RaiseCannotCreate(TClass Class) { throw EInvalidOperation(SCannotCreateInstance, {Class->ClassName()}); }

}  // namespace klv::classlib

bool TMetaClass::InheritsFrom(TClass AClass) const {
  // Starts at the class itself, so a class inherits from itself. A null AClass gives false.
  for (TClass C = this; C; C = C->FParent)
    if (C == AClass) return true;
  return false;
}

bool TMetaClass::ClassNameIs(std::string_view Name) const { return klv::classlib::SameAsciiText(FName, Name); }

TObject* TMetaClass::Create() const { klv::classlib::RaiseCannotCreate(this); }

TComponent* TMetaClass::CreateComponent(TComponent*) const { klv::classlib::RaiseCannotCreate(this); }

TCollectionItem* TMetaClass::CreateItem(TCollection*) const { klv::classlib::RaiseCannotCreate(this); }

TClass TObject::StaticClass() {
  // The null parent ends the walk in InheritsFrom.
  static const klv::classlib::TMetaClassOf<TObject> Meta("TObject", nullptr);
  return &Meta;
}

void RegisterClass(TClass AClass) {
  if (!AClass) return;
  auto& R = klv::classlib::Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  TClass Existing = klv::classlib::FindRegistered(AClass->ClassName());
  // Registering the same class again does nothing. Only a different class whose name matches,
  // letter case ignored, raises the error.
  if (Existing == AClass) return;
  if (Existing) throw EInvalidOperation(SDuplicateClass, {AClass->ClassName()});
  R.Classes.push_back(AClass);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  // Each class is registered on its own, so when one raises, those before it stay registered.
  for (TClass C : Classes) RegisterClass(C);
}

void UnRegisterClass(TClass AClass) {
  auto& R = klv::classlib::Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  std::erase(R.Classes, AClass);
}

TClass GetClass(std::string_view ClassName) {
  auto& R = klv::classlib::Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  return klv::classlib::FindRegistered(ClassName);
}

TClass FindClass(std::string_view ClassName) {
  TClass C = GetClass(ClassName);
  if (!C) throw EClassNotFound(SClassNotFound, {ClassName});
  return C;
}

KLV_CLASS_IMPL(TInterfacedObject)

std::string GUIDToString(const TGUID& G) {
  return Format("{%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x}",
                {G.Data1, G.Data2, G.Data3, G.Data4[0], G.Data4[1], G.Data4[2], G.Data4[3], G.Data4[4], G.Data4[5],
                 G.Data4[6], G.Data4[7]});
}

int32_t TInterfacedObject::QueryInterface(const TGUID& Iid, void** Obj) {
  if (GetInterfaces<>(this, Iid, Obj)) return klv::classlib::QueryOk;
  *Obj = nullptr;
  return klv::classlib::NoInterface;
}

uint32_t TInterfacedObject::AddRef() { return static_cast<uint32_t>(++FRefCount); }

uint32_t TInterfacedObject::Release() {
  // The count is kept in a local because the object may be gone after Free, and reading FRefCount
  // then would touch freed memory.
  const int32_t Count = --FRefCount;
  if (Count == 0) TObject::Free(this);
  return static_cast<uint32_t>(Count);
}

bool Supports(IInterface* Obj, const TGUID& Iid, void** Out) {
  if (!Obj) {
    if (Out) *Out = nullptr;
    return false;
  }
  void* P = nullptr;
  // Success needs both the result code and a non-null pointer. With Out given, the reference
  // passes to the caller, who has to release it.
  const bool Ok = Obj->QueryInterface(Iid, &P) == klv::classlib::QueryOk && P;
  if (Out)
    *Out = Ok ? P : nullptr;
  else if (Ok)
    Obj->Release();  // the reference QueryInterface took is not wanted
  return Ok;
}
