// The VRML97 table: nodes, field types and script objects with their members, and the
// members themselves; fill and free routines and the name lookup.
#include <string>
#include <unordered_map>

#include "platform/CodePages.h"
#include "refbase/VRML_data.h"
#include "refbase/uBase.h"
#include "refbase/uBase_Internal.h"

using namespace klv::refbase;
using klv::platform::Cp1251LowerCase;

static_assert(data::kVRMLTableRows == VRMLCount);

TVRML VRMLTable[VRMLCount];

namespace {

void FillVRMLRange(int32_t First, int32_t Last) {
  const TRefTableData& D = data::VRMLTable;
  for (int32_t I = First; I <= Last; ++I) {
    TVRML& E = VRMLTable[I];
    E.Category = D.Text(I, data::kVRMLTable_Category);
    E.Name = D.Text(I, data::kVRMLTable_Name);
    E.Type = D.Text(I, data::kVRMLTable_Type);
    AppendLines(E.Fields.get(), D, I, data::kVRMLTable_Fields);
    AppendLines(E.Description.get(), D, I, data::kVRMLTable_Description);
    E.MethodSyntax = D.Text(I, data::kVRMLTable_MethodSyntax);
  }
}

}  // namespace

bool IsVRMLNode(const TVRML& Entry) {
  return !Entry.Type.empty() && VRMLNodeTypes.find(Entry.Type) != std::string_view::npos;
}

void FillVRML1() { FillVRMLRange(0, 150); }
void FillVRML2() { FillVRMLRange(151, VRMLCount - 1); }

void FillVRML() {
  CreateLists(VRMLTable, VRMLCount, &TVRML::Fields, &TVRML::Description);
  FillVRML1();
  FillVRML2();
}

void FreeVRML() { FreeLists(VRMLTable, VRMLCount, &TVRML::Fields, &TVRML::Description); }

int32_t IndexOfVRMLName(std::string_view Word) {
  // The reference tree looks up every member of every node: the names are the table's
  // fixed data, so their lower-case forms are indexed once (the first row of a name).
  static const auto Index = [] {
    std::unordered_map<std::string, int32_t> M;
    for (int32_t I = VRMLCount - 1; I >= 0; --I) M[Cp1251LowerCase(data::VRMLTable.View(I, data::kVRMLTable_Name))] = I;
    return M;
  }();
  const auto It = Index.find(Cp1251LowerCase(Word));
  // A table not filled (or freed) holds no names yet.
  if (It == Index.end() || VRMLTable[It->second].Name.empty()) return -1;
  return It->second;
}
