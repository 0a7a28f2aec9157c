// Variant: a small tagged value.
#include "classlib/Variant.h"

KLV_CLASS_IMPL(EVariantError)

Variant Variant::Null() {
  Variant V;
  V.FType = varNull;
  return V;
}
Variant Variant::Date(double Days) {
  Variant V(Days);
  V.FType = varDate;
  return V;
}
std::string Variant::AsString() const { return FType == varString ? std::get<std::string>(FValue) : std::string(); }
int64_t Variant::AsInteger() const { return FType == varInteger ? std::get<int64_t>(FValue) : 0; }
double Variant::AsDouble() const { return FType == varDouble || FType == varDate ? std::get<double>(FValue) : 0.0; }
bool Variant::operator==(const Variant& Other) const { return FType == Other.FType && FValue == Other.FValue; }
