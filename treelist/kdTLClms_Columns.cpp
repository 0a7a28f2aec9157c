// Tree list columns: defaults, setters and what each reports, position in the column list
// and in the header rows, sort state, copying, and the cell texts they show.
#include "treelist/kdTLClms_Columns.h"

#include <algorithm>
#include <optional>

#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// Holds a column's settings and passes changes to its tree list. Nodes keep values in column-list
// order unless a column overrides its value index, so moving or destroying a column also moves or
// deletes node values. Several settings carry a flag saying whether they were set; without it the
// getters fall back to a default or to the tree list. Header position is worked out from band, row
// and list order on request. For in-place editing, InitEditor prepares the editor, LoadEditor
// fills it and StoreEditorValue writes its text back.
KLV_CLASS_IMPL(TkdTreeListColumn)

namespace {
// The visible columns of one header row of one band, in column-list order.
std::vector<TkdTreeListColumn*> RowColumns(TCustomkdTreeListControl* TreeList, int32_t Band, int32_t Row) {
  std::vector<TkdTreeListColumn*> Result;
  for (int32_t I = 0; I < TreeList->GetColumnCount(); ++I) {
    TkdTreeListColumn* C = TreeList->GetColumn(I);
    // GetRowIndex is already limited to the existing rows, so with a two-row header a column
    // stored for row 3 counts in row 1.
    if (C->GetVisible() && C->GetBandIndex() == Band && C->GetRowIndex() == Row) Result.push_back(C);
  }
  return Result;
}
}  // namespace

TkdTreeListColumn::TkdTreeListColumn(TComponent* AOwner) : TComponent(AOwner) {}

TkdTreeListColumn::~TkdTreeListColumn() {
  if (FTreeList) {
    // The column's values leave every node; the values of later columns move down one.
    if (!FTreeList->GetComponentState().Contains(csDestroying)) {
      // Taken before RemoveColumn, because without an override the value index is the column's
      // place in the list.
      int32_t ValueIndex = GetValueIndex();
      TUpdateScope<TCustomkdTreeList> Update(FTreeList);
      for (int32_t I = 0; I < FTreeList->GetCount(); ++I) FTreeList->DeleteNodeValue(FTreeList->GetItem(I), ValueIndex);
    }
    FTreeList->RemoveColumn(this);
  }
}

// Leaves the old tree list before joining the new one; null only detaches.
void TkdTreeListColumn::AttachTo(TCustomkdTreeListControl* ATreeList) {
  if (ATreeList == FTreeList) return;
  if (FTreeList) FTreeList->RemoveColumn(this);
  if (ATreeList) ATreeList->AddColumn(this);
}

int32_t TkdTreeListColumn::GetValueIndex() const {
  if (FValueIndexOverride != -1) return FValueIndexOverride;
  return FTreeList ? FTreeList->IndexOfColumn(this) : -1;
}

void TkdTreeListColumn::Changed(bool AllColumns) {
  if (FTreeList) FTreeList->ColumnChanged(AllColumns ? nullptr : this);
}

void TkdTreeListColumn::MoveTo(int32_t Index) {
  if (!FTreeList || GetValueIndex() < 0) return;
  int32_t From = FTreeList->IndexOfColumn(this);
  Index = std::clamp(Index, 0, FTreeList->GetColumnCount() - 1);
  if (Index == From) return;
  // Values and column move between the same two positions, since GetValueIndex normally reads the
  // place in the list; moving only one of them would show values under the wrong headers.
  FTreeList->MoveNodeValues(From, Index);
  FTreeList->MoveColumnInList(From, Index);
  Changed(true);
}

namespace {
bool SameFont(TFont* A, TFont* B) {
  return A->GetName() == B->GetName() && A->GetHeight() == B->GetHeight() && A->GetStyle() == B->GetStyle() &&
         A->GetColor() == B->GetColor() && A->GetCharset() == B->GetCharset() && A->GetPitch() == B->GetPitch();
}
}  // namespace

void TkdTreeListColumn::CopyTreeListFont() {
  if (!FTreeList || !FFont) return;
  // The flag makes FontChanged ignore this copy, which it would otherwise take for a font set on
  // the column, ending its link to the tree list's font.
  TScopedValue<bool> Copying(FCopyingFont, true);
  FFont->Assign(FTreeList->GetFont());
}

// The font is made on first use and, until one is set on the column, refreshed from the tree list
// on reading whenever the two differ.
TFont* TkdTreeListColumn::GetFont() {
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    FFont->OnChange = TNotifyEvent(this, &TkdTreeListColumn::FontChanged);
    CopyTreeListFont();
  } else if (!FFontSet && FTreeList && !SameFont(FFont.get(), FTreeList->GetFont())) {
    CopyTreeListFont();
  }
  return FFont.get();
}

void TkdTreeListColumn::SetFont(TFont* Value) { GetFont()->Assign(Value); }

void TkdTreeListColumn::FontChanged(TObject*) {
  if (FCopyingFont) return;
  FFontSet = true;
  Changed(true);
}

TBitmap* TkdTreeListColumn::GetHeaderGlyph() {
  if (!FHeaderGlyph) FHeaderGlyph = std::make_unique<TBitmap>();
  return FHeaderGlyph.get();
}

void TkdTreeListColumn::SetHeaderGlyph(TBitmap* Value) {
  if (!Value)
    FHeaderGlyph.reset();
  else
    GetHeaderGlyph()->Assign(Value);
  Changed(true);
}

// Writes the fields directly and reports nothing, which is left to the caller. Visibility, band
// and row keep their values.
void TkdTreeListColumn::RestoreDefaults() {
  FAlignmentSet = FCaptionSet = FColorSet = FMaxLengthSet = FReadOnlySet = FWidthSet = false;
  FFontSet = false;
  CopyTreeListFont();
  FWidth = GetDefaultWidth();
  FDisableEditor = FDisableCaption = FDisableCustomizing = false;
  FHeaderAlignment = taLeftJustify;
  FMinWidth = 20;
  FSizing = true;
  FSorted = csNone;
  FTabStop = true;
  FVertAlignment = tlTop;
}

void TkdTreeListColumn::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdTreeListColumn*>(Source)) {
    std::optional<TUpdateScope<TCustomkdTreeList>> Update;
    if (FTreeList) Update.emplace(FTreeList);
    RestoreDefaults();
    // Settings with a flag are copied only if the source has them set, so the others keep falling
    // back to their defaults here.
    if (Src->FAlignmentSet) SetAlignment(Src->FAlignment);
    if (Src->FCaptionSet) SetCaption(Src->FCaption);
    if (Src->FReadOnlySet) SetReadOnly(Src->FReadOnly);
    if (Src->FWidthSet) SetWidth(Src->FWidth);
    if (Src->FColorSet) SetColor(Src->FColor);
    if (Src->FFontSet) SetFont(Src->FFont.get());
    SetDisableCaption(Src->FDisableCaption);
    SetDisableCustomizing(Src->FDisableCustomizing);
    SetDisableEditor(Src->FDisableEditor);
    SetHeaderButtonOff(Src->FHeaderButtonOff);
    SetHeaderAlignment(Src->FHeaderAlignment);
    // Reads the field itself, because GetHeaderGlyph would create an empty bitmap on demand.
    if (Src->HasHeaderGlyph()) SetHeaderGlyph(Src->FHeaderGlyph.get());
    SetMinWidth(Src->FMinWidth);
    SetSizing(Src->FSizing);
    SetSorted(Src->FSorted);
    SetVertAlignment(Src->FVertAlignment);
    SetVisible(Src->FVisible);
    SetTabStop(Src->FTabStop);
    // Band, then row, then position: SetColIndex finds its place among the columns of the current
    // band and row, and does nothing while the band is -1.
    SetBandIndex(Src->FBandIndex);
    SetRowIndex(Src->GetRowIndex());
    SetColIndex(Src->GetColIndex());
    SetHeaderMaxLineCount(Src->FHeaderMaxLineCount);
    return;
  }
  TComponent::Assign(Source);
}

TAlignment TkdTreeListColumn::GetAlignment() const { return FAlignmentSet ? FAlignment : taLeftJustify; }
void TkdTreeListColumn::SetAlignment(TAlignment Value) { ChangeStoredSetting(FAlignment, FAlignmentSet, Value); }

std::string TkdTreeListColumn::GetCaption() const { return FCaptionSet ? FCaption : std::string(); }
// An empty caption that was set differs from none, so the flag is part of the comparison. Until a
// width is set, a new caption also renews the default width.
void TkdTreeListColumn::SetCaption(const std::string& Value) {
  if (FCaptionSet && Value == FCaption) return;
  FCaption = Value;
  FCaptionSet = true;
  if (!FWidthSet) FWidth = GetDefaultWidth();
  Changed(false);
}

void TkdTreeListColumn::SetCharCase(TkdCharCase Value) { ChangeSetting(FCharCase, Value, true); }

TColor TkdTreeListColumn::GetColor() const {
  if (FColorSet) return FColor;
  return FTreeList ? FTreeList->GetColor() : clWindow;
}
void TkdTreeListColumn::SetColor(TColor Value) { ChangeStoredSetting(FColor, FColorSet, Value); }

void TkdTreeListColumn::SetDisableCaption(bool Value) { ChangeSetting(FDisableCaption, Value, true); }

void TkdTreeListColumn::SetDisableCustomizing(bool Value) { ChangeSetting(FDisableCustomizing, Value, true); }

void TkdTreeListColumn::SetHeaderAlignment(TAlignment Value) { ChangeSetting(FHeaderAlignment, Value, true); }

void TkdTreeListColumn::SetHeaderMaxLineCount(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FHeaderMaxLineCount) return;
  FHeaderMaxLineCount = Value;
  Changed(true);
}

int32_t TkdTreeListColumn::GetMaxLength() const { return FMaxLengthSet ? FMaxLength : 0; }
void TkdTreeListColumn::SetMaxLength(int32_t Value) { ChangeStoredSetting(FMaxLength, FMaxLengthSet, Value); }

void TkdTreeListColumn::SetMinWidth(int32_t Value) {
  FMinWidth = std::max(Value, 0);
  SetWidth(FWidth);
}

void TkdTreeListColumn::SetOEMConvert(bool Value) { ChangeSetting(FOEMConvert, Value); }

void TkdTreeListColumn::SetPasswordChar(char Value) { ChangeSetting(FPasswordChar, Value); }

bool TkdTreeListColumn::GetReadOnly() const { return FReadOnlySet && FReadOnly; }
void TkdTreeListColumn::SetReadOnly(bool Value) { ChangeStoredSetting(FReadOnly, FReadOnlySet, Value); }

void TkdTreeListColumn::SetSizing(bool Value) { ChangeSetting(FSizing, Value); }

void TkdTreeListColumn::SetVertAlignment(TkdVertAlignment Value) { ChangeSetting(FVertAlignment, Value); }

void TkdTreeListColumn::SetVisible(bool Value) { ChangeSetting(FVisible, Value); }

void TkdTreeListColumn::SetWidth(int32_t Value) {
  Value = std::max(Value, FMinWidth);
  if (Value == FWidth && FWidthSet) return;
  // A width still at its default stays unset when that value is passed in, as SetMinWidth may do.
  // With a default of 50, passing 50 changes nothing, while 60 is stored and SetCaption no longer
  // recalculates it.
  if (!FWidthSet && Value == GetDefaultWidth() && Value == FWidth) return;
  FWidth = Value;
  FWidthSet = true;
  Changed(false);
}

// -1 means no band, and the upper limit is the last band; with no bands at all that limit is
// itself -1. Without a tree list there is no upper limit.
void TkdTreeListColumn::SetBandIndex(int32_t Value) {
  Value = std::max(Value, -1);
  if (FTreeList) Value = std::min(Value, FTreeList->GetBandCount() - 1);
  if (Value == FBandIndex) return;
  FBandIndex = Value;
  Changed(false);
}

int32_t TkdTreeListColumn::GetRowIndex() const {
  if (!FTreeList) return FRowIndex;
  int32_t Rows = FTreeList->GetHeaderPanelRowCount();
  return FStoredRowIndex < Rows ? FStoredRowIndex : Rows - 1;
}

void TkdTreeListColumn::SetRowIndex(int32_t Value) {
  // The row asked for is kept: it shows in the last row while there are fewer rows and
  // returns to its own row when rows are added.
  Value = std::max(Value, 0);
  if (Value == FStoredRowIndex && Value == FRowIndex) return;
  int32_t Old = GetRowIndex();
  FRowIndex = FStoredRowIndex = Value;
  // With two header rows, going from stored row 2 to 5 shows row 1 both times, so nothing is
  // reported.
  if (GetRowIndex() != Old) Changed(false);
}

int32_t TkdTreeListColumn::GetColIndex() const {
  if (!FTreeList) return -1;
  int32_t Before = 0;
  for (int32_t I = 0; I < FTreeList->GetColumnCount(); ++I) {
    TkdTreeListColumn* C = FTreeList->GetColumn(I);
    // A hidden column takes the index of the visible column before it in its row, or -1 when there
    // is none.
    if (C == this) return FVisible ? Before : Before - 1;
    if (C->GetVisible() && C->GetBandIndex() == FBandIndex && C->GetRowIndex() == GetRowIndex()) ++Before;
  }
  return -1;
}

void TkdTreeListColumn::SetColIndex(int32_t Value) {
  if (!FTreeList || Value == GetColIndex() || FBandIndex == -1) return;
  std::vector<TkdTreeListColumn*> Row = RowColumns(FTreeList, FBandIndex, GetRowIndex());
  int32_t N = static_cast<int32_t>(Row.size());
  if (N == 0) return;
  Value = std::clamp(Value, 0, N - 1);
  TkdTreeListColumn* P = Row[static_cast<size_t>(Value)];
  // For the last place the target is one past the row's last column, so as to land behind it;
  // MoveTo clamps it at the end of the list. With A, B, C in one row, moving A to 2 asks for 3 and
  // gets 2.
  MoveTo(P->GetIndex() + (N == Value + 1 ? 1 : 0));
}

void TkdTreeListColumn::SetSorted(TkdTreeListColumnSort Value) {
  if (Value == FSorted) return;
  if (!FTreeList || FTreeList->GetComponentState().Contains(csLoading)) {
    FSorted = Value;
    Changed(false);
    return;
  }
  if (Value != csNone) {
    TUpdateScope<TCustomkdTreeList> Update(FTreeList);
    // Runs while FSorted still holds the old order; ColumnSortChanged follows once the new one is
    // in place.
    FTreeList->ColumnSortChanging(this);
    FSorted = Value;
    FTreeList->ColumnSortChanged(this);
    return;
  }
  FTreeList->LockSorting();
  // The guard pairs the unlock with the lock even if a call below throws.
  TScopeExit Unlock([this] { FTreeList->UnlockSorting(); });
  FSorted = csNone;
  FTreeList->RemoveSortedColumn(this);
  Changed(false);
}

// The place among the tree list's sorted columns wins; the stored order answers only when the
// column is not there.
int32_t TkdTreeListColumn::GetSortedOrder() const {
  if (!FTreeList) return FSortedOrder;
  for (int32_t I = 0; I < FTreeList->GetSortedColumnCount(); ++I)
    if (FTreeList->GetSortedColumn(I) == this) return I;
  return FSortedOrder;
}

bool TkdTreeListColumn::HasStoredSortedOrder() const {
  return FTreeList && FTreeList->IsOptionExOn(aoMultiSort) && FTreeList->GetSortedColumnCount() > 1 &&
         FSorted != csNone;
}

std::string TkdTreeListColumn::GetDisplayText(TkdTreeListNode* Node) const {
  return Node ? Node->GetString(GetValueIndex()) : std::string();
}

bool TkdTreeListColumn::HasHeaderButton() const {
  return !FHeaderButtonOff && !GetComponentState().Contains(csDesigning);
}

// Measures the text after formatting and letter case are applied, since capitals can be wider; no
// margin is added here.
int32_t TkdTreeListColumn::GetBestFitWidth(TCanvas* ACanvas, TkdTreeListNode* Node) const {
  std::string Text = FormatText(GetDisplayText(Node));
  if (FCharCase == TEditCharCase::ecUpperCase) Text = AnsiUpperCase(Text);
  if (FCharCase == TEditCharCase::ecLowerCase) Text = AnsiLowerCase(Text);
  return ACanvas->TextWidth(Text);
}

// ---------------------------------------------------------------------------------------
// In-place editing: what the column does for the editor opened on one of its cells.

void TkdTreeListColumn::InitEditor(TkdInplaceEdit* AEdit) {
  if (!AEdit) return;
  AEdit->SetReadOnly(GetReadOnly());
  AEdit->OnChange = TNotifyEvent(this, &TkdTreeListColumn::EditorChanged);
  AEdit->OnValidate = TkdEditValidateEvent(this, &TkdTreeListColumn::EditorValidate);
  if (auto* T = dynamic_cast<TkdInplaceTextEdit*>(AEdit)) {
    T->SetCharCase(FCharCase);
    T->SetMaxLength(GetMaxLength());
    T->SetOEMConvert(FOEMConvert);
    T->SetPasswordChar(FPasswordChar);
    if (T->HandleAllocated()) T->ClearUndo();
  }
}

void TkdTreeListColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  if (!AEdit) return;
  const std::string Text = Node ? Node->GetString(GetValueIndex()) : std::string();
  // If loading fires OnChange, EditorChanged drops it while the tree list is initializing the
  // editor.
  AEdit->LoadValue(Variant(Text));
  // The editor's own conversions (CharCase) apply to what it reports back.
  Value = Variant(AEdit->GetDisplayText());
}

// Without an editor of an edit class the node is not written, yet Value is still read back from
// it, so the caller gets what the node holds. Without a node Value stays untouched.
void TkdTreeListColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  if (!Node) return;
  if (AEdit && AEdit->IsEditClass()) Node->SetString(GetValueIndex(), AEdit->GetDisplayText());
  Value = Node->GetValue(GetValueIndex());
}

void TkdTreeListColumn::EditorChanged(TObject* Sender) {
  // Loading a value into the editor is not a change the user made.
  if (FTreeList && FTreeList->IsInitializingEditor()) return;
  if (FTreeList) FTreeList->DoEditChange(this);
  if (OnChange) OnChange(this);
}

// Both handlers share ErrorText and Accept, so the column's own OnValidate, running last, can
// overrule the tree list's answer.
void TkdTreeListColumn::EditorValidate(TObject* Sender, std::string& ErrorText, bool& Accept) {
  if (FTreeList) FTreeList->DoEditValidate(this, ErrorText, Accept);
  if (OnValidate) OnValidate(this, ErrorText, Accept);
}
