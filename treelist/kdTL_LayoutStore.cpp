// The tree list's layout store: which bands and columns are visible, their order, widths,
// header rows and sorting, kept in a registry key of the current user or in an ini file,
// read once when the form has loaded the tree list and written once when it goes.
//
// What the store holds is outside data (another version of the program, a hand-edited
// ini file, a damaged registry file may have left anything there), so the reader takes
// every value as data: a value that is missing, not an integer, or out of the range the
// property can hold reads as the property's current value (or is clamped where the
// property itself clamps); an index only orders, it never addresses a band or column.
#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Scopes.h"
#include "dataeditors/kdEdLib.h"
#include "treelist/kdTLClms.h"

namespace {

const char* const kBandSection = "\\Band\\Band";
const char* const kColumnSection = "\\Columns\\";

// Widths and the row height beyond these are not anything the user could have set; such a
// stored value keeps the current one (a width sum must not overflow the layout's pixels).
constexpr int32_t kMaxStoredWidth = 32767;
constexpr int32_t kMaxStoredRowHeight = 1024;

// An integer that counts only when it lies in [Low, High]; otherwise the current value.
int32_t ReadInRange(TkdRegIniWrapper& S, const std::string& Section, const char* Name, int32_t Current, int32_t Low,
                    int32_t High) {
  const int32_t Value = S.ReadInteger(Section, Name, Current);
  return Value >= Low && Value <= High ? Value : Current;
}

// Items ordered by their stored "Index" (numerically, so that a negative index from a
// damaged store comes first rather than among the others); items with equal indexes keep
// the order they came in.
template <class T>
std::vector<T*> InIndexOrder(std::vector<std::pair<int32_t, T*>>& Entries) {
  std::stable_sort(Entries.begin(), Entries.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<T*> Result;
  Result.reserve(Entries.size());
  for (auto& E : Entries) Result.push_back(E.second);
  return Result;
}

}  // namespace

std::string TCustomkdTreeListControl::NormalizeLayoutPath(const std::string& Path) {
  std::string Result = Path;
  if (!Result.empty() && Result.front() != '\\') Result.insert(Result.begin(), '\\');
  while (!Result.empty() && Result.back() == '\\') Result.pop_back();
  return Result;
}

// ---------------------------------------------------------------------------------------
// When and where.

void TCustomkdTreeListControl::SetParent(TWinControl* AParent) {
  TCustomkdTreeList::SetParent(AParent);
  // Recorded now: by the time the tree list is destroyed its form may have let it go.
  if (TCustomForm* Form = GetParentForm()) FParentFormName = Form->GetName();
}

void TCustomkdTreeListControl::Loaded() {
  TCustomkdTreeList::Loaded();
  NormalizeColumnRows();
  BuildSortedColumns();
  LoadLayoutFromStorage();
}

void TCustomkdTreeListControl::BeforeDestruction() {
  SaveLayoutWhileDestroying();
  TCustomkdTreeList::BeforeDestruction();
}

void TCustomkdTreeListControl::SaveLayoutWhileDestroying() {
  try {
    SaveLayoutToStorage();
  } catch (...) {
    // The store could not be written; the tree list still goes, and the user is told.
    if (Application) Application->HandleException(this);
  }
}

void TCustomkdTreeListControl::LoadLayoutFromStorage() {
  if (FLayoutLoaded) return;
  FLayoutLoaded = true;
  if (GetComponentState().Contains(csDesigning)) return;
  if (IsOptionOn(aoStoreToRegistry) && !FRegistryPath.empty()) LoadFromRegistry(FRegistryPath);
  if (IsOptionOn(aoStoreToIniFile) && !FIniFileName.empty()) LoadFromIniFile(FIniFileName);
}

void TCustomkdTreeListControl::SaveLayoutToStorage() {
  if (FLayoutSaved) return;
  FLayoutSaved = true;
  if (GetComponentState().Contains(csDesigning)) return;
  if (IsOptionOn(aoStoreToRegistry) && !FRegistryPath.empty()) SaveToRegistry(FRegistryPath);
  if (IsOptionOn(aoStoreToIniFile) && !FIniFileName.empty()) SaveToIniFile(FIniFileName);
}

void TCustomkdTreeListControl::LoadFromRegistry(const std::string& KeyPath) {
  const std::string Path = NormalizeLayoutPath(KeyPath);
  if (Path.empty()) return;  // the user's root itself is no tree list's key
  TRegIniFile Registry("", KEY_READ);
  // A key that is not there holds no layout: nothing is read.
  if (!Registry.OpenKey(Path, false)) return;
  Registry.CloseKey();
  LoadLayout(&Registry, Path);
}

void TCustomkdTreeListControl::SaveToRegistry(const std::string& KeyPath) {
  const std::string Path = NormalizeLayoutPath(KeyPath);
  if (Path.empty()) return;
  TRegIniFile Registry("");
  SaveLayout(&Registry, Path);
}

std::string TCustomkdTreeListControl::GetReadingIniSection() const {
  if (!FIniSectionName.empty()) return FIniSectionName;
  const TCustomForm* Form = GetParentForm();
  return (Form ? Form->GetName() : std::string()) + "_" + GetName();
}

std::string TCustomkdTreeListControl::GetWritingIniSection() const {
  return FIniSectionName.empty() ? FParentFormName + "_" + GetName() : FIniSectionName;
}

void TCustomkdTreeListControl::LoadFromIniFile(const std::string& FileName) {
  TMemIniFile Ini(FileName);
  LoadLayout(&Ini, GetReadingIniSection());
}

void TCustomkdTreeListControl::SaveToIniFile(const std::string& FileName) {
  TMemIniFile Ini(FileName);
  // A section name that is nothing but separators would make every layout of the file
  // this one's (and erase them): such a tree list writes nothing.
  if (NormalizeLayoutPath(GetWritingIniSection()).empty()) return;
  SaveLayout(&Ini, GetWritingIniSection());
  Ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------
// Reading.

void TCustomkdTreeListControl::BeginLayoutLoad(TkdRegIniWrapper&) {
  BeginUpdate();
  if (IsOptionExOn(aoMultiSort)) LockSorting();
}

void TCustomkdTreeListControl::EndLayoutLoad(TkdRegIniWrapper&) {
  TScopeExit Close([this] { EndUpdate(); });
  // Unlocking sorts once by the columns the layout sorted.
  if (IsOptionExOn(aoMultiSort)) UnlockSorting();
}

void TCustomkdTreeListControl::ReadGeneralLayout(TkdRegIniWrapper& S, const std::string& P) {
  SetShowGrid(S.ReadBool(P, "ShowGrid", GetShowGrid()));
  SetShowPreviewGrid(S.ReadBool(P, "ShowPreviewGrid", GetShowPreviewGrid()));
  // The setter keeps the count within 1 .. BandMaxRowCount.
  SetBandRowCount(S.ReadInteger(P, "BandRowCount", GetBandRowCount()));
  // Only a different height counts as set by the user: the same one keeps following the font.
  const int32_t Height = ReadInRange(S, P, "DefaultRowHeight", GetDefaultRowHeight(), 0, kMaxStoredRowHeight);
  if (Height != GetDefaultRowHeight()) SetDefaultRowHeight(Height);
  // -1: automatic header rows, left as they are.
  const int32_t Rows = S.ReadInteger(P, "HeaderPanelRowCount", -1);
  if (Rows != -1) {
    ClearAutoHeaderPanelHeight();
    SetHeaderPanelRowCount(std::clamp(Rows, 1, GetHeaderPanelMaxRowCount()));
  }
}

void TCustomkdTreeListControl::ReadColumnLayout(TkdRegIniWrapper& S, const std::string& P, TkdTreeListColumn* C) {
  C->SetVisible(S.ReadBool(P, "Visible", C->GetVisible()));
  C->SetWidth(ReadInRange(S, P, "Width", C->GetWidth(), 0, kMaxStoredWidth));
  C->SetSorted(static_cast<TkdTreeListColumnSort>(ReadInRange(S, P, "Sorted", C->GetSorted(), csNone, csUp)));
  C->SetSortedOrder(S.ReadInteger(P, "SortedOrder", -1));
}

void TCustomkdTreeListControl::LoadLayout(TObject* Storage, const std::string& Path) {
  const std::string P = NormalizeLayoutPath(Path);
  TkdRegIniWrapper S(Storage);
  BeginLayoutLoad(S);
  TScopeExit End([&] { EndLayoutLoad(S); });

  ReadGeneralLayout(S, P);

  // Bands: found by the identifier the collection gave them, then put in the stored order.
  {
    std::vector<std::pair<int32_t, TkdTreeListBand*>> Order;
    const int32_t Count = GetBandCount();
    for (int32_t N = 0; N < Count; ++N) {
      const std::string Section = P + kBandSection + std::to_string(N);
      const int32_t ID = S.ReadInteger(Section, "ID", -1);
      if (ID == -1) continue;
      TkdTreeListBand* Band = nullptr;
      for (int32_t I = 0; I < Count && !Band; ++I)
        if (FBands->GetItem(I)->GetID() == ID) Band = FBands->GetItem(I);
      if (!Band) continue;
      Band->SetVisible(S.ReadBool(Section, "Visible", Band->GetVisible()));
      Band->SetWidth(ReadInRange(S, Section, "Width", Band->GetWidth(), 0, kMaxStoredWidth));
      Order.emplace_back(S.ReadInteger(Section, "Index", Band->GetIndex()), Band);
    }
    std::vector<TkdTreeListBand*> Bands = InIndexOrder(Order);
    for (size_t I = 0; I < Bands.size(); ++I) Bands[I]->SetIndex(static_cast<int32_t>(I));
  }

  // Columns, first pass: their own values, then the stored order.
  {
    std::vector<std::pair<int32_t, TkdTreeListColumn*>> Order;
    const std::vector<TkdTreeListColumn*> Columns = FColumns;
    for (TkdTreeListColumn* C : Columns) {
      const std::string Section = P + kColumnSection + C->GetName();
      ReadColumnLayout(S, Section, C);
      Order.emplace_back(S.ReadInteger(Section, "Index", C->GetIndex()), C);
    }
    ReorderColumns(InIndexOrder(Order));
  }

  // Second pass: bands and rows, with the rows normalised once afterwards.
  {
    ++FLayoutLoadDepth;
    TScopeExit Done([this] {
      --FLayoutLoadDepth;
      NormalizeColumnRows();
      ColumnChanged(nullptr);
    });
    const int32_t LastRow = GetHeaderPanelMaxRowCount() - 1;
    const std::vector<TkdTreeListColumn*> Columns = FColumns;
    for (TkdTreeListColumn* C : Columns) {
      const std::string Section = P + kColumnSection + C->GetName();
      // The setter keeps the band within -1 .. the last band.
      C->SetBandIndex(S.ReadInteger(Section, "BandIndex", C->GetBandIndex()));
      C->SetRowIndex(std::clamp(S.ReadInteger(Section, "RowIndex", C->GetRowIndex()), 0, LastRow));
      C->SetStoredRowIndex(std::clamp(S.ReadInteger(Section, "StoredRowIndex", C->GetStoredRowIndex()), 0, LastRow));
    }
  }

  if (IsOptionExOn(aoMultiSort)) BuildSortedColumns();
}

void TCustomkdTreeListControl::BuildSortedColumns() {
  FSortedColumns.clear();
  for (TkdTreeListColumn* C : FColumns)
    if (C->GetSorted() != csNone) FSortedColumns.push_back(C);
  std::stable_sort(
      FSortedColumns.begin(), FSortedColumns.end(),
      [](const TkdTreeListColumn* A, const TkdTreeListColumn* B) { return A->FSortedOrder < B->FSortedOrder; });
}

// ---------------------------------------------------------------------------------------
// Writing.

void TCustomkdTreeListControl::WriteGeneralLayout(TkdRegIniWrapper& S, const std::string& P) {
  S.WriteBool(P, "ShowGrid", GetShowGrid());
  S.WriteBool(P, "ShowPreviewGrid", GetShowPreviewGrid());
  S.WriteInteger(P, "BandRowCount", GetBandRowCount());
  S.WriteInteger(P, "DefaultRowHeight", GetDefaultRowHeight());
  S.WriteInteger(P, "HeaderPanelRowCount", IsOptionExOn(aoAutoHeaderPanelHeight) ? -1 : GetHeaderPanelRowCount());
  for (int32_t N = 0; N < GetBandCount(); ++N) {
    TkdTreeListBand* Band = FBands->GetItem(N);
    const std::string Section = P + kBandSection + std::to_string(N);
    S.WriteInteger(Section, "ID", Band->GetID());
    S.WriteBool(Section, "Visible", Band->GetVisible());
    S.WriteInteger(Section, "Index", Band->GetIndex());
    S.WriteInteger(Section, "Width", Band->GetWidth());
  }
}

void TCustomkdTreeListControl::WriteColumnLayout(TkdRegIniWrapper& S, const std::string& P, TkdTreeListColumn* C) {
  S.WriteInteger(P, "BandIndex", C->GetBandIndex());
  S.WriteInteger(P, "RowIndex", C->GetRowIndex());
  S.WriteInteger(P, "ColIndex", C->GetColIndex());
  S.WriteBool(P, "Visible", C->GetVisible());
  S.WriteInteger(P, "Index", C->GetIndex());
  S.WriteInteger(P, "Width", C->GetWidth());
  S.WriteInteger(P, "Sorted", C->GetSorted());
  S.WriteInteger(P, "SortedOrder", C->GetSorted() == csNone ? -1 : C->GetSortedOrder());
  S.WriteInteger(P, "StoredRowIndex", C->GetStoredRowIndex());
}

void TCustomkdTreeListControl::SaveLayout(TObject* Storage, const std::string& Path) {
  const std::string P = NormalizeLayoutPath(Path);
  TkdRegIniWrapper S(Storage);
  // One set of sections per tree list: the old ones go first (the registry keeps its keys,
  // their values are overwritten). Another tree list whose name extends this one's has
  // sections that start with P but not with P followed by a separator.
  S.EraseSectionsWithPrefix(P + "\\");
  if (dynamic_cast<TCustomIniFile*>(Storage)) S.EraseSection(P);
  WriteGeneralLayout(S, P);
  for (TkdTreeListColumn* C : FColumns) WriteColumnLayout(S, P + kColumnSection + C->GetName(), C);
}
