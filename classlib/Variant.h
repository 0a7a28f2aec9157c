// Variant: a small tagged value for the data editors' values: null, empty, a string, an
// integer (64-bit), a double or a date (days since 30 December 1899, time of day as the
// fraction). Conversions follow the class library's formatting: a string reads as a
// number when the whole of it is one, and raises EVariantError when it is not.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "classlib/Exceptions.h"

KLV_EXCEPTION(EVariantError, Exception);

enum TVarType : uint8_t { varEmpty, varNull, varString, varInteger, varDouble, varDate };

class Variant {
 public:
  Variant() = default;  // empty
  Variant(const std::string& S) : FType(varString), FValue(S) {}
  Variant(std::string&& S) : FType(varString), FValue(std::move(S)) {}
  Variant(const char* S) : FType(varString), FValue(std::string(S ? S : "")) {}
  Variant(int32_t V) : FType(varInteger), FValue(int64_t{V}) {}
  Variant(int64_t V) : FType(varInteger), FValue(V) {}
  Variant(double V) : FType(varDouble), FValue(V) {}
  static Variant Null();
  static Variant Date(double Days);

  TVarType Type() const { return FType; }
  bool IsNull() const { return FType == varNull; }
  bool IsEmpty() const { return FType == varEmpty; }
  // Null or empty.
  bool IsNullOrEmpty() const { return FType == varNull || FType == varEmpty; }

  // The value as a string: "" for null and empty, numbers as FloatToStr/IntToStr, dates as
  // DateTimeToStr (the null date -700000 as "").
  std::string AsString() const;
  // The value as an integer: null/empty raise EVariantError; doubles round half to even;
  // a value outside 64 bits or not finite raises EVariantError.
  int64_t AsInteger() const;
  // The value as a double: null/empty raise EVariantError.
  double AsDouble() const;

  // The string a varString value holds, without a copy (nullptr for other types).
  const std::string* StringPtr() const { return FType == varString ? std::get_if<std::string>(&FValue) : nullptr; }

  bool operator==(const Variant& Other) const;

 private:
  TVarType FType = varEmpty;
  std::variant<std::monostate, std::string, int64_t, double> FValue;
};
