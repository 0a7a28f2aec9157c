// The column kinds that are not drop-downs: memo, check, spin, hyperlink, time, currency,
// graphic and wrapper; the kinds' editor classes and their registration.
#include "treelist/kdTLClms_Extra.h"

using klv::treelist::AssignColumn;

#include <cmath>
#include <cstdio>

#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// The check column's constructor and RestoreDefaults both take these two as the texts for checked
// and unchecked, so changing one changes which node texts count as that state in columns that
// never set their own.
const char* const SkdTLCheckTrue = "True";
const char* const SkdTLCheckFalse = "False";

KLV_CLASS_IMPL(TkdInplaceTreeListMemoEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListDropDownEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListDateEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListButtonEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListCheckEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListImageEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListSpinEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListPickEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListCalcEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListHyperLinkEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListTimeEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListCurrencyEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListGraphicEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListMRUEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListBlobEdit)
KLV_CLASS_IMPL(TkdTreeListMemoColumn)
KLV_CLASS_IMPL(TkdTreeListCheckColumn)
KLV_CLASS_IMPL(TkdTreeListSpinColumn)
KLV_CLASS_IMPL(TkdTreeListHyperLinkColumn)
KLV_CLASS_IMPL(TkdTreeListTimeColumn)
KLV_CLASS_IMPL(TkdTreeListCurrencyColumn)
KLV_CLASS_IMPL(TkdTreeListGraphicColumn)
KLV_CLASS_IMPL(TkdTreeListWrapperColumn)

void RegisterTreeListColumnKinds() {
  // The KindsRegistered initialiser below calls this during static initialisation, before main
  // runs, so StaticClass has to work that early. A new column kind must be added to this list to
  // be registered along with the others.
  RegisterClasses({TkdTreeListMemoColumn::StaticClass(), TkdTreeListDateColumn::StaticClass(),
                   TkdTreeListButtonColumn::StaticClass(), TkdTreeListCheckColumn::StaticClass(),
                   TkdTreeListImageColumn::StaticClass(), TkdTreeListSpinColumn::StaticClass(),
                   TkdTreeListPickColumn::StaticClass(), TkdTreeListCalcColumn::StaticClass(),
                   TkdTreeListHyperLinkColumn::StaticClass(), TkdTreeListTimeColumn::StaticClass(),
                   TkdTreeListCurrencyColumn::StaticClass(), TkdTreeListGraphicColumn::StaticClass(),
                   TkdTreeListBlobColumn::StaticClass(), TkdTreeListMRUColumn::StaticClass(),
                   TkdTreeListWrapperColumn::StaticClass()});
}

namespace {
// The kinds are known to the form loader from the start.
[[maybe_unused]] const bool KindsRegistered = (RegisterTreeListColumnKinds(), true);

// Reads through GetValueIndex rather than a fixed position, so a column working on an index lent
// by a wrapper reads the wrapper's value. A null node gives an empty text, which lets callers skip
// the check.
std::string NodeText(TkdTreeListColumn* Column, TkdTreeListNode* Node) {
  return Node ? Node->GetString(Column->GetValueIndex()) : std::string();
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Memo.

TkdTreeListMemoColumn::TkdTreeListMemoColumn(TComponent* AOwner) : TkdTreeListColumn(AOwner) {
  // Replaces the base class's 1. RestoreDefaults writes the same 0, so the two places have to be
  // changed together.
  FHeaderMaxLineCount = 0;
}

void TkdTreeListMemoColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListColumn>(this, Source, [this](TkdTreeListMemoColumn* S) {
    // The scroll bars matter only to an editor, which gets them in InitEditor, so a plain write is
    // enough. Word wrap goes through its setter, which reports a change when the value differs.
    FScrollBars = S->FScrollBars;
    SetWordWrap(S->FWordWrap);
  });
}

void TkdTreeListMemoColumn::RestoreDefaults() {
  // The base call comes first so that the memo's own values, written after it, win over the
  // general ones.
  TkdTreeListColumn::RestoreDefaults();
  FScrollBars = ssNone;
  FWordWrap = true;
  FHeaderMaxLineCount = 0;
}

// The bar is drawn in painted cells too, through FillViewData, so a new value has to be reported
// and not just kept for the next editor.
void TkdTreeListMemoColumn::SetSelectionBar(bool Value) { ChangeSetting(FSelectionBar, Value); }

void TkdTreeListMemoColumn::SetWordWrap(bool Value) { ChangeSetting(FWordWrap, Value); }

void TkdTreeListMemoColumn::FillViewData(TkdEditViewData* ViewData,
                                         const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  // View data of another class keeps what the base class filled in; only text view data has a
  // selection bar to set.
  if (auto* V = dynamic_cast<TkdTextEditViewData*>(ViewData)) V->SelectionBar = FSelectionBar;
}

void TkdTreeListMemoColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceMemoEdit*>(AEdit);
  // The caller may pass an editor of another class. It then keeps the base class's setup and none
  // of the memo settings.
  if (!E) return;
  E->SetHideScrollBars(FHideScrollBars);
  E->SetScrollBars(FScrollBars);
  E->SetSelectionBar(FSelectionBar);
  E->SetWantReturns(FWantReturns);
  E->SetWantTabs(FWantTabs);
  E->SetWordWrap(FWordWrap);
}

// ---------------------------------------------------------------------------------------
// Check.

TkdTreeListCheckColumn::TkdTreeListCheckColumn(TComponent* AOwner)
    : TkdTreeListColumn(AOwner), FValueChecked(SkdTLCheckTrue), FValueUnchecked(SkdTLCheckFalse) {
  // A check box needs less room than text, so the minimum drops from the base class's 20 to 16.
  // RestoreDefaults repeats the value.
  FMinWidth = 16;
}

TkdTreeListCheckColumn::~TkdTreeListCheckColumn() = default;

void TkdTreeListCheckColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListColumn>(this, Source, [this](TkdTreeListCheckColumn* S) {
    // Only InitEditor reads this setting, so it is written without a report. The settings below
    // also affect painted cells and go through their setters.
    FAllowGrayed = S->FAllowGrayed;
    SetBorder3D(S->FBorder3D);
    SetGlyph(S->FGlyph.get());
    // Copied after the glyph on purpose: SetGlyphCount reports a change only while a glyph exists,
    // so a differing count is reported once the new glyph is in place.
    SetGlyphCount(S->FGlyphCount);
    SetShowNullFieldStyle(S->FShowNullFieldStyle);
    SetValueChecked(S->FValueChecked);
    SetValueGrayed(S->FValueGrayed);
    SetValueUnchecked(S->FValueUnchecked);
  });
}

void TkdTreeListCheckColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FMinWidth = 16;
  FAllowGrayed = false;
  FBorder3D = false;
  FGlyph.reset();
  FGlyphCount = 6;
  FShowNullFieldStyle = nsUnchecked;
  FValueChecked = SkdTLCheckTrue;
  FValueGrayed.clear();
  FValueUnchecked = SkdTLCheckFalse;
}

// The comparison ignores case, and the checked text is tried first, so it wins if both texts are
// the same. Anything else is grayed: with the default texts, "TRUE" gives cbsChecked, while "yes"
// and an empty text give cbsGrayed.
TkdCheckBoxState TkdTreeListCheckColumn::TextToState(const std::string& Text) const {
  if (AnsiSameText(Text, FValueChecked)) return cbsChecked;
  if (AnsiSameText(Text, FValueUnchecked)) return cbsUnchecked;
  return cbsGrayed;
}

// This does not fully undo TextToState: every unknown text became cbsGrayed, and that state gives
// back FValueGrayed, not the text it came from. The result refers to the column's own field, so it
// changes when that value is set anew.
const std::string& TkdTreeListCheckColumn::StateToText(TkdCheckBoxState State) const {
  return State == cbsChecked ? FValueChecked : State == cbsUnchecked ? FValueUnchecked : FValueGrayed;
}

void TkdTreeListCheckColumn::SetBorder3D(bool Value) { ChangeSetting(FBorder3D, Value); }

void TkdTreeListCheckColumn::SetGlyph(TBitmap* Value) {
  // A null and an empty bitmap both mean "no glyph". The other methods rely on this and test only
  // the FGlyph pointer to choose between the glyph and the standard box.
  if (!Value || Value->GetEmpty()) {
    FGlyph.reset();
  } else {
    if (!FGlyph) FGlyph = std::make_unique<TBitmap>();
    // The column keeps its own copy, so the caller still owns the bitmap it passed.
    FGlyph->Assign(Value);
  }
  // Reported for all columns because GetMinRowHeight depends on the glyph, so row heights may
  // change with it.
  Changed(true);
}

void TkdTreeListCheckColumn::SetGlyphCount(int32_t Value) {
  if (FGlyphCount == Value) return;
  FGlyphCount = Value;
  // The count only divides up a glyph. Without one nothing visible changes, but the number is kept
  // for a glyph set later.
  if (FGlyph) Changed(true);
}

void TkdTreeListCheckColumn::SetShowNullFieldStyle(TkdShowNullFieldStyle Value) {
  ChangeSetting(FShowNullFieldStyle, Value);
}

void TkdTreeListCheckColumn::SetValueChecked(const std::string& Value) { ChangeSetting(FValueChecked, Value); }

void TkdTreeListCheckColumn::SetValueGrayed(const std::string& Value) { ChangeSetting(FValueGrayed, Value); }

void TkdTreeListCheckColumn::SetValueUnchecked(const std::string& Value) { ChangeSetting(FValueUnchecked, Value); }

// With a glyph, the row must hold one of its images, whose size follows from the glyph count.
// Otherwise it must hold the standard box plus 2 pixels, so a box 13 high asks for 15.
int32_t TkdTreeListCheckColumn::GetMinRowHeight(TCanvas*) const {
  if (FGlyph) return GetCheckGlyphSize(FGlyph.get(), FGlyphCount).cy;
  return GetCheckBoxSize().cy + 2;
}

void TkdTreeListCheckColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceCheckEdit*>(AEdit);
  if (!E) return;
  E->SetAlignment(taCenter);
  E->SetAllowGrayed(FAllowGrayed);
  // The editor may have no style object, in which case the border setting is skipped.
  if (E->GetStyle()) E->GetStyle()->SetButtonStyle(FBorder3D ? bts3D : btsSimple);
  E->SetGlyph(FGlyph.get());
  E->SetGlyphCount(FGlyphCount);
  E->SetShowNullFieldStyle(FShowNullFieldStyle);
}

void TkdTreeListCheckColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceCheckEdit*>(AEdit);
  if (!E) return TkdTreeListColumn::LoadEditor(Node, AEdit, Value);
  // The check editor takes a state number, not the node's text (a text would not convert).
  const std::string Text = NodeText(this, Node);
  E->LoadValue(Variant(static_cast<int64_t>(TextToState(Text))));
  // The caller receives the node's text, not the state number loaded into the editor, so the value
  // is of the same kind as the one StoreEditorValue hands back.
  Value = Variant(Text);
}

void TkdTreeListCheckColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceCheckEdit*>(AEdit);
  if (!E || !Node) return TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  // The node gets the column's configured text for the state, whatever spelling it held before. A
  // node holding "TRUE" that is stored as checked ends up with "True" under the default texts.
  Node->SetString(GetValueIndex(), StateToText(E->GetCheckState()));
  // Read back from the node instead of the editor, so the caller sees what the node really holds
  // after the write.
  Value = Node->GetValue(GetValueIndex());
}

void TkdTreeListCheckColumn::EditorChanged(TObject* Sender) {
  TkdTreeListColumn::EditorChanged(Sender);
  // Loading a value can also raise the change hook. Without this test, OnToggleClick would fire
  // when a cell is merely opened and nobody has toggled anything.
  if (FTreeList && FTreeList->IsInitializingEditor()) return;
  auto* E = dynamic_cast<TkdInplaceCheckEdit*>(Sender);
  if (E && OnToggleClick) OnToggleClick(this, StateToText(E->GetCheckState()), E->GetCheckState());
}

void TkdTreeListCheckColumn::FillViewData(TkdEditViewData* ViewData,
                                          const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdCheckEditViewData*>(ViewData);
  if (!V) return;
  // The state comes from the text prepared for this cell, using the same mapping as LoadEditor, so
  // a painted cell and its editor show the same state.
  const TkdCheckBoxState State = TextToState(Cell.Text);
  // Clears any caption the base class may have filled in, so that the node's text is not drawn
  // beside the box.
  V->Caption.clear();
  V->State = State;
  V->Value = Variant(static_cast<int32_t>(State));
  V->Alignment = taCenter;
  V->ButtonStyle = FBorder3D ? bts3D : btsSimple;
  V->Glyph = FGlyph.get();
  V->GlyphCount = FGlyphCount;
  V->ShowNullFieldStyle = FShowNullFieldStyle;
  V->Pressed = false;
  // The search overlay paints the typed text over a cell; a check box has none to show.
  V->Transparent = false;
}

// ---------------------------------------------------------------------------------------
// Spin.

void TkdTreeListSpinColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListColumn>(this, Source, [this](TkdTreeListSpinColumn* S) {
    // Everything but the button style is used only when editing or storing, so these are plain
    // writes. The button style decides what painted cells look like and goes through its setter.
    FEditorEnabled = S->FEditorEnabled;
    FIncrement = S->FIncrement;
    FMaxValue = S->FMaxValue;
    FMinValue = S->FMinValue;
    SetShowButtonStyle(S->FShowButtonStyle);
    FUseCtrlIncrement = S->FUseCtrlIncrement;
    FValueType = S->FValueType;
  });
}

void TkdTreeListSpinColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FEditorEnabled = true;
  FIncrement = 1;
  FMaxValue = FMinValue = 0;
  FShowButtonStyle = sbDefault;
  FUseCtrlIncrement = false;
  FValueType = vtInt;
}

void TkdTreeListSpinColumn::SetShowButtonStyle(TkdShowButtonStyle Value) { ChangeSetting(FShowButtonStyle, Value); }

// Used for painted cells, while IsImmediateEditorClick decides about presses. Both start from
// FShowButtonStyle, so a style has to be handled in both helpers.
bool TkdTreeListSpinColumn::IsButtonShown(TkdTreeListNode* Node) const {
  return klv::treelist::EditorButtonShown(FTreeList, FShowButtonStyle, Node);
}

bool TkdTreeListSpinColumn::IsImmediateEditorClick(int32_t, int32_t, bool WasFocused) const {
  return klv::treelist::EditorButtonClick(FDisableEditor, FShowButtonStyle, WasFocused);
}

std::string TkdTreeListSpinColumn::ValueToText(double Value, TkdValueType ValueType) {
  if (!std::isfinite(Value)) return "0";
  if (ValueType == vtFloat) return FloatToStrG(Value, 15);
  // Rounded as a double and written digit for digit: no conversion to an integer type, so
  // a value beyond any integer range is written as the whole number it is.
  const double R = std::round(Value) + 0.0;  // + 0.0 turns -0 into 0
  // The largest double has 309 digits before the decimal point. With a sign and the terminator
  // that makes 311 characters, so the buffer cannot overflow.
  char Buf[400];
  std::snprintf(Buf, sizeof Buf, "%.0f", R);
  return Buf;
}

// Empty text, text that is not a number and non-finite results all load as 0, so a spin editor is
// never given NaN or an infinity from a node.
double TkdTreeListSpinColumn::TextToValue(const std::string& Text) {
  double V = 0;
  if (Text.empty() || !TryStrToFloat(Text, V) || !std::isfinite(V)) return 0;
  return V;
}

void TkdTreeListSpinColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceSpinEdit*>(AEdit);
  if (!E) return;
  E->SetEditorEnabled(FEditorEnabled);
  E->SetIncrement(FIncrement);
  E->SetMinMaxValues(FMinValue, FMaxValue);
  E->SetUseCtrlIncrement(FUseCtrlIncrement);
  E->SetValueType(FValueType);
}

void TkdTreeListSpinColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  TkdTreeListColumn::LoadEditor(Node, AEdit, Value);
  auto* E = dynamic_cast<TkdInplaceSpinEdit*>(AEdit);
  if (!E) return;
  // The base class has already loaded the editor in its general way; this replaces that with the
  // number parsed from the node's text.
  E->SetValue(TextToValue(NodeText(this, Node)));
  // Taken from the editor, not from the parsed text, so the caller gets the number the editor
  // actually holds.
  Value = Variant(E->GetValue());
}

void TkdTreeListSpinColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceSpinEdit*>(AEdit);
  if (!E || !Node) return TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  // The column's value type decides the stored form, not the text in the editor: a value of 2.5 is
  // stored as "3" under vtInt and keeps its fraction under vtFloat.
  Node->SetString(GetValueIndex(), ValueToText(E->GetValue(), FValueType));
  Value = Node->GetValue(GetValueIndex());
}

void TkdTreeListSpinColumn::FillViewData(TkdEditViewData* ViewData,
                                         const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  if (auto* V = dynamic_cast<TkdSpinEditViewData*>(ViewData)) {
    // An overlay cell is drawn without buttons, whatever the button style says.
    V->ButtonShown = !Cell.Overlay && IsButtonShown(Cell.Node);
    // A painted cell is not being operated, so neither half of the button may appear hot or
    // pressed.
    V->HotPart = V->PressedPart = spNone;
  }
}

// ---------------------------------------------------------------------------------------
// Hyperlink.

TkdTreeListHyperLinkColumn::TkdTreeListHyperLinkColumn(TComponent* AOwner)
    : TkdTreeListColumn(AOwner), FLinkFont(std::make_unique<TFont>()) {
  RefreshLinkFont();
}

TkdTreeListHyperLinkColumn::~TkdTreeListHyperLinkColumn() = default;

// Rebuilds the link font from the column's font, so it has to run again after any change to
// FSingleClick or FEditFontColor. The copy comes first because it would overwrite the underline
// and the colour set afterwards.
void TkdTreeListHyperLinkColumn::RefreshLinkFont() {
  FLinkFont->Assign(GetFont());
  // Remembers which font the copy was made from. FillViewData compares this handle to notice that
  // the column's font has changed since.
  FLinkFontSource = GetFont()->GetHandle();
  TFontStyles Style = FLinkFont->GetStyle();
  Style.Include(fsUnderline);
  FLinkFont->SetStyle(Style);
  // Only single-click links get the link colour. clDefault marks the other case, and FillViewData
  // then leaves the cell's text colour alone.
  FLinkFont->SetColor(FSingleClick ? FEditFontColor : clDefault);
}

void TkdTreeListHyperLinkColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListColumn>(this, Source, [this](TkdTreeListHyperLinkColumn* S) {
    // The fields are written directly and followed by one refresh and one report, instead of a
    // font rebuild and a report for each setter.
    FEditBackgroundColor = S->FEditBackgroundColor;
    FEditFontColor = S->FEditFontColor;
    FSingleClick = S->FSingleClick;
    FStartKey = S->FStartKey;
    RefreshLinkFont();
    Changed(false);
  });
}

void TkdTreeListHyperLinkColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FEditBackgroundColor = clWhite;
  FEditFontColor = clBlue;
  FSingleClick = false;
  FStartKey = scCtrl | VK_RETURN;
  // Must follow the assignments above, since the link font's colour is worked out from
  // FSingleClick and FEditFontColor.
  RefreshLinkFont();
}

// Painted cells do not use this colour; only InitEditor passes it on. That is why no change is
// reported here, unlike in SetEditFontColor.
void TkdTreeListHyperLinkColumn::SetEditBackgroundColor(TColor Value) {
  if (FEditBackgroundColor == Value) return;
  FEditBackgroundColor = Value;
  RefreshLinkFont();
}

void TkdTreeListHyperLinkColumn::SetEditFontColor(TColor Value) {
  if (FEditFontColor == Value) return;
  FEditFontColor = Value;
  RefreshLinkFont();
  Changed(false);
}

void TkdTreeListHyperLinkColumn::SetSingleClick(bool Value) {
  if (FSingleClick == Value) return;
  FSingleClick = Value;
  RefreshLinkFont();
  Changed(false);
}

// The editor's event is passed on with the column as the sender, so handlers see the column and
// not the temporary editor.
void TkdTreeListHyperLinkColumn::DoStartClick(TObject*) {
  if (OnStartClick) OnStartClick(this);
}

void TkdTreeListHyperLinkColumn::DoHotTrack(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) {
  // The hand appears only where a single click has a link to start: an empty cell, or a column
  // without single click, leaves the cursor as it was.
  if (FSingleClick && Info.Node && !NodeText(this, Info.Node).empty()) Cursor = crkdHandPoint;
}

void TkdTreeListHyperLinkColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceHyperLinkEdit*>(AEdit);
  if (!E) return;
  E->SetColor(FEditBackgroundColor);
  E->SetEditFontColor(FEditFontColor);
  E->SetSingleClick(FSingleClick);
  E->SetStartKey(FStartKey);
  // Without a handler the editor starts the link itself, through its checked start that
  // refuses texts a shell opener would read as options.
  E->OnStartClick = OnStartClick ? TNotifyEvent(this, &TkdTreeListHyperLinkColumn::DoStartClick) : TNotifyEvent();
}

void TkdTreeListHyperLinkColumn::FillViewData(TkdEditViewData* ViewData,
                                              const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  // The column's font can change without any method of this class being called, for example when
  // it follows the tree list's font. The handle comparison catches that before the cell is drawn.
  if (GetFont()->GetHandle() != FLinkFontSource) RefreshLinkFont();
  // The handle still belongs to FLinkFont, so the view data must not free it or use it after the
  // link font is rebuilt.
  ViewData->Font = FLinkFont->GetHandle();
  // A selected cell keeps the selection's text colour, since the link colour might not be readable
  // on the highlight.
  if (!Cell.Selected && FLinkFont->GetColor() != clDefault) ViewData->TextColor = ColorToRGB(FLinkFont->GetColor());
  if (auto* H = dynamic_cast<TkdHyperLinkEditViewData*>(ViewData)) H->LinkActive = FSingleClick;
}

// ---------------------------------------------------------------------------------------
// Time: copied without an update of the tree list.

void TkdTreeListTimeColumn::Assign(TPersistent* Source) {
  // The base class copies the common settings first, so a source of another column kind still
  // passes those on before the cast below ends the method.
  TkdTreeListColumn::Assign(Source);
  auto* S = dynamic_cast<TkdTreeListTimeColumn*>(Source);
  if (!S) return;
  FTimeEditFormat = S->FTimeEditFormat;
  FUseCtrlIncrement = S->FUseCtrlIncrement;
}

void TkdTreeListTimeColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FTimeEditFormat = tfHourMinSec;
  FUseCtrlIncrement = false;
}

void TkdTreeListTimeColumn::FillViewData(TkdEditViewData* ViewData,
                                         const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  // The time editor's view data is spin view data, but cells that are only painted show no
  // buttons.
  if (auto* V = dynamic_cast<TkdSpinEditViewData*>(ViewData)) V->ButtonShown = false;
}

void TkdTreeListTimeColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceTimeEdit*>(AEdit);
  if (!E) return;
  E->SetTimeEditFormat(FTimeEditFormat);
  E->SetUseCtrlIncrement(FUseCtrlIncrement);
}

void TkdTreeListTimeColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceTimeEdit*>(AEdit);
  if (!E || !Node) return TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  // A value of 0 is stored as an empty text; any other is stored as the text in the editor, which
  // follows the chosen time format.
  Node->SetString(GetValueIndex(), E->GetValue() != 0 ? E->GetEditText() : std::string());
  Value = Node->GetValue(GetValueIndex());
}

// ---------------------------------------------------------------------------------------
// Currency: copied without an update of the tree list.

TkdTreeListCurrencyColumn::TkdTreeListCurrencyColumn(TComponent* AOwner)
    : TkdTreeListColumn(AOwner), FDisplayFormat(GetCurrencyDisplayFormat()) {}

void TkdTreeListCurrencyColumn::Assign(TPersistent* Source) {
  TkdTreeListColumn::Assign(Source);
  auto* S = dynamic_cast<TkdTreeListCurrencyColumn*>(Source);
  if (!S) return;
  FDecimalPlaces = S->FDecimalPlaces;
  // A format that merely follows the settings is not copied, because SetDisplayFormat would mark
  // it as set here and this column would stop following them.
  if (S->FDisplayFormatSet) SetDisplayFormat(S->FDisplayFormat);
  FMaxValue = S->FMaxValue;
  FMinValue = S->FMinValue;
  FUseThousandSeparator = S->FUseThousandSeparator;
}

void TkdTreeListCurrencyColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FDecimalPlaces = 2;
  FDisplayFormat = GetCurrencyDisplayFormat();
  FDisplayFormatSet = false;
  FMaxValue = FMinValue = 0;
  FUseThousandSeparator = false;
}

// Setting the text already in use changes nothing, not even FDisplayFormatSet, so a column
// following the settings goes on doing so.
void TkdTreeListCurrencyColumn::SetDisplayFormat(const std::string& Value) {
  if (FDisplayFormat == Value) return;
  FDisplayFormat = Value;
  FDisplayFormatSet = true;
  Changed(false);
}

// Fetches the currency format again after the settings change. A format set for the column itself
// stays, and an unchanged result causes no repaint.
void TkdTreeListCurrencyColumn::SettingsChanged() {
  if (FDisplayFormatSet) return;
  const std::string Format = GetCurrencyDisplayFormat();
  if (Format == FDisplayFormat) return;
  FDisplayFormat = Format;
  Changed(false);
}

// An empty format shows the text as it is, and so does a text that is not an amount. An empty text
// counts as 0 and is formatted: with the format "0.00" it shows as zero with two decimals.
std::string TkdTreeListCurrencyColumn::DisplayText(const std::string& Text) const {
  if (FDisplayFormat.empty()) return Text;
  double V = 0;
  if (!Text.empty() && !TryCurrencyTextToFloat(Text, V)) return Text;
  return FormatFloat(FDisplayFormat, V);
}

void TkdTreeListCurrencyColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceCurrencyEdit*>(AEdit);
  if (!E) return;
  E->SetDecimalPlaces(FDecimalPlaces);
  // An editing cell shows the plain number.
  E->SetDisplayFormat(std::string());
  E->SetMinMaxValues(FMinValue, FMaxValue);
  E->SetUseThousandSeparator(FUseThousandSeparator);
}

void TkdTreeListCurrencyColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceCurrencyEdit*>(AEdit);
  if (!E) return TkdTreeListColumn::LoadEditor(Node, AEdit, Value);
  const std::string Text = NodeText(this, Node);
  E->LoadValue(Variant(std::string()));
  double V = 0;
  // A text that cannot be read as an amount is edited as 0. V is reset explicitly so that nothing
  // a failed conversion left in it is used.
  if (!Text.empty() && !TryCurrencyTextToFloat(Text, V)) V = 0;
  E->SetValue(V);
  // Taken before the editor may be emptied below, so for a zero amount the caller still receives
  // the number.
  Value = Variant(E->GetValue());
  // Zero is edited as an empty cell.
  if (E->GetValue() == 0) E->LoadValue(Variant(std::string()));
}

void TkdTreeListCurrencyColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceCurrencyEdit*>(AEdit);
  if (!E || !Node) return TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  // Zero is stored as an empty text, the counterpart of LoadEditor showing zero as an empty cell.
  // DisplayText formats the empty text as 0, so the painted cell still shows a zero amount.
  Node->SetString(GetValueIndex(), E->GetValue() != 0 ? E->GetEditText() : std::string());
  Value = Node->GetValue(GetValueIndex());
}

void TkdTreeListCurrencyColumn::FillViewData(TkdEditViewData* ViewData,
                                             const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  // An overlay cell keeps the text the base class gave it; replacing it with the formatted amount
  // would hide what the overlay is meant to show.
  if (!Cell.Overlay) ViewData->Value = Variant(DisplayText(Cell.Text));
}

// ---------------------------------------------------------------------------------------
// Graphic.

TkdTreeListGraphicColumn::TkdTreeListGraphicColumn(TComponent* AOwner)
    : TkdTreeListColumn(AOwner),
      FPopupToolBar(std::make_unique<TkdPopupToolBarWindow>()),
      FPicture(std::make_unique<TPicture>()),
      FTempBitmap(std::make_unique<TBitmap>()) {
  // Differs from the base class's 1, and RestoreDefaults has to repeat it.
  FHeaderMaxLineCount = 0;
}

TkdTreeListGraphicColumn::~TkdTreeListGraphicColumn() = default;

void TkdTreeListGraphicColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListColumn>(this, Source, [this](TkdTreeListGraphicColumn* S) {
    FCenter = S->FCenter;
    FCustomFilter = S->FCustomFilter;
    FCustomGraphic = S->FCustomGraphic;
    FDblClickActivate = S->FDblClickActivate;
    FGraphicTransparency = S->FGraphicTransparency;
    // Copies the toolbar's contents, not the pointer: each column owns its toolbar, and sharing
    // one would destroy it twice.
    FPopupToolBar->Assign(S->FPopupToolBar.get());
    FPopupToolbarPosStored = S->FPopupToolbarPosStored;
    FToolbarPos = S->FToolbarPos;
    FQuickDraw = S->FQuickDraw;
    FShadowSelection = S->FShadowSelection;
    FStretch = S->FStretch;
    Changed(false);
  });
}

void TkdTreeListGraphicColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FHeaderMaxLineCount = 0;
  FCenter = true;
  FCustomFilter.clear();
  FCustomGraphic = false;
  FDblClickActivate = true;
  FGraphicTransparency = gtDefault;
  FPopupToolBar = std::make_unique<TkdPopupToolBarWindow>();
  FPopupToolbarPosStored = true;
  // The same pair SetPopupToolbarPosStored writes when positions are no longer kept, so here it
  // means that no position is remembered.
  FToolbarPos = TPoint{-10000, -10000};
  FQuickDraw = false;
  FShadowSelection = true;
  FStretch = true;
}

// Defines setters for settings that FillViewData reads, so each real change is reported and
// repaints the column. Settings that only the editor needs are left out of this list.
#define KLV_GRAPHIC_SETTER(Name, Type, Field)            \
  void TkdTreeListGraphicColumn::Set##Name(Type Value) { \
    if (Field == Value) return;                          \
    Field = Value;                                       \
    Changed(false);                                      \
  }
KLV_GRAPHIC_SETTER(Center, bool, FCenter)
KLV_GRAPHIC_SETTER(CustomGraphic, bool, FCustomGraphic)
KLV_GRAPHIC_SETTER(GraphicTransparency, TkdGraphicEditTransparency, FGraphicTransparency)
KLV_GRAPHIC_SETTER(QuickDraw, bool, FQuickDraw)
KLV_GRAPHIC_SETTER(ShadowSelection, bool, FShadowSelection)
KLV_GRAPHIC_SETTER(Stretch, bool, FStretch)
#undef KLV_GRAPHIC_SETTER

void TkdTreeListGraphicColumn::SetPopupToolbarPosStored(bool Value) {
  FPopupToolbarPosStored = Value;
  // Turning storage off also forgets the last position, so turning it on again later does not
  // bring back an old place.
  if (!Value) FToolbarPos = TPoint{-10000, -10000};
}

// Returns null when there is no handler or the handler names no class. LoadNodePicture then goes
// by the bytes instead.
TGraphicClass TkdTreeListGraphicColumn::GetGraphicClass(TkdTreeListNode* Node) const {
  TGraphicClass Class = nullptr;
  if (OnGetGraphicClass) OnGetGraphicClass(const_cast<TkdTreeListGraphicColumn*>(this), Node, Class);
  return Class;
}

void TkdTreeListGraphicColumn::LoadNodePicture(TkdTreeListNode* Node, TPicture* Picture) const {
  // The provider below holds a reference to this string, so it may be used only during the load
  // call in this method.
  const std::string Bytes = NodeText(const_cast<TkdTreeListGraphicColumn*>(this), Node);
  if (Bytes.empty()) {
    Picture->SetGraphic(nullptr);
    return;
  }
  // Without a class named for the node, the bytes' own signature tells what they are.
  auto Provider = [this, Node, &Bytes]() -> TGraphicClass {
    if (TGraphicClass C = GetGraphicClass(Node)) return C;
    return klv::dataeditors::GraphicClassOfBytes(klv::dataeditors::PictureValueBytes(Bytes));
  };
  try {
    // Only EInvalidGraphic is turned into an empty picture; any other exception passes on to the
    // caller.
    LoadPictureFromBytes(Picture, Provider, Bytes);
  } catch (const EInvalidGraphic&) {
    // Bytes that are no picture draw as an empty cell; the node keeps them.
    Picture->SetGraphic(nullptr);
  }
}

int32_t TkdTreeListGraphicColumn::GetBestFitWidth(TCanvas*, TkdTreeListNode* Node) const {
  // A stretched picture adapts to the cell's width, so it asks for none of its own.
  if (FStretch) return 0;
  // Loads into a local picture, so measuring does not disturb FPicture, which the last painted
  // cell's view data may still point to.
  TPicture P;
  LoadNodePicture(Node, &P);
  return IsEmptyPicture(&P) ? 0 : P.GetWidth();
}

void TkdTreeListGraphicColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceGraphicEdit*>(AEdit);
  if (!E) return;
  E->SetCenter(FCenter);
  E->SetCustomFilter(FCustomFilter);
  E->SetDblClickActivate(FDblClickActivate);
  E->SetGraphicTransparency(FGraphicTransparency);
  if (E->GetToolbarLayout()) E->GetToolbarLayout()->Assign(FPopupToolBar.get());
  E->SetPopupToolbarPosStored(FPopupToolbarPosStored);
  E->SetToolbarPos(FToolbarPos);
  E->SetCustomGraphic(FCustomGraphic);
  E->SetQuickDraw(FQuickDraw);
  E->SetStretch(FStretch);
  // The handler may change the picture in place or put another one into the variable. Another one
  // is copied into the editor's own picture, because the editor keeps using that object; a null
  // answer leaves it unchanged. The hook captures this column, so it must not be called after the
  // column is gone.
  E->OnAssignPicture = [this](TPicture* Picture) {
    if (!OnAssignPicture) return;
    TPicture* Replaced = Picture;
    OnAssignPicture(this, Replaced);
    if (Replaced && Replaced != Picture) Picture->Assign(Replaced);
  };
  E->OnCustomButton = OnCustomClick ? TNotifyEvent(this, &TkdTreeListGraphicColumn::EditorCustomClick) : TNotifyEvent();
  E->GraphicClassProvider = [this]() -> TGraphicClass {
    // Asks for the focused node at the moment of the call, not when the editor was set up, so the
    // class fits the node being edited then.
    return GetGraphicClass(FTreeList ? FTreeList->GetFocusedNode() : nullptr);
  };
}

void TkdTreeListGraphicColumn::EditorCustomClick(TObject*) {
  if (OnCustomClick) OnCustomClick(this);
}

void TkdTreeListGraphicColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceGraphicEdit*>(AEdit);
  if (!E) return TkdTreeListColumn::LoadEditor(Node, AEdit, Value);
  E->SetTextOffsets(TRect{0, 0, 0, 0});
  E->SetText(std::string());
  // Saved and put back around the load, so that filling in the node's picture does not count as an
  // edit by the user.
  const bool Modified = E->GetModified();
  LoadNodePicture(Node, E->GetPicture());
  E->SetModified(Modified);
  Value = Node ? Node->GetValue(GetValueIndex()) : Variant();
}

void TkdTreeListGraphicColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceGraphicEdit*>(AEdit);
  if (!E || !Node) return TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  // The toolbar goes where the user left it the next time, in whichever cell.
  if (FPopupToolbarPosStored) FToolbarPos = E->GetToolbarPos();
  // Runs before the picture is saved, so a replacement made by the OnAssignPicture handler is what
  // reaches the node.
  if (E->OnAssignPicture) E->OnAssignPicture(E->GetPicture());
  if (FTreeList)
    FTreeList->SetNodeValue(Node, GetValueIndex(), Variant(SavePictureToString(E->GetPicture())));
  else
    Node->SetString(GetValueIndex(), SavePictureToString(E->GetPicture()));
  Value = Node->GetValue(GetValueIndex());
}

void TkdTreeListGraphicColumn::FillViewData(TkdEditViewData* ViewData,
                                            const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdGraphicEditViewData*>(ViewData);
  if (!V) return;
  // At design time a column with custom graphics draws an empty cell instead of decoding the
  // node's bytes.
  if (FCustomGraphic && GetComponentState().Contains(csDesigning))
    FPicture->SetGraphic(nullptr);
  else
    LoadNodePicture(Cell.Node, FPicture.get());
  // gtDefault leaves the graphic's own transparency alone. The empty test is needed because an
  // empty picture may have no graphic to set it on.
  if (FGraphicTransparency != gtDefault && !IsEmptyPicture(FPicture.get()))
    FPicture->GetGraphic()->SetTransparent(FGraphicTransparency == gtTransparent);
  // FPicture and FTempBitmap belong to the column and are reused for every cell, so this view data
  // is good only until the next FillViewData call on the same column.
  V->Picture = FPicture.get();
  // The picture travels in its own field, so the value the base class may have set is cleared.
  V->Value = Variant();
  V->Center = FCenter;
  V->QuickDraw = FQuickDraw;
  V->Stretch = FStretch;
  V->TempBitmap = FTempBitmap.get();
  V->Offsets = TRect{0, 0, 0, 0};
  V->Transparent = Cell.Overlay;
  V->SelectionShadow = Cell.Selected && FShadowSelection;
  V->SelectionShadowColor = Cell.HighlightColor;
}

// ---------------------------------------------------------------------------------------
// Wrapper.

TkdTreeListColumn* TkdTreeListWrapperColumn::GetReferenceColumn(TkdTreeListNode* Node) const {
  // Without a node the focused one decides. A caller for which that would be wrong has to test the
  // node itself, as FillViewData does.
  if (!Node && FTreeList) Node = FTreeList->GetFocusedNode();
  if (!Node || !OnGetReferenceColumn) return nullptr;
  TkdTreeListColumn* Column = nullptr;
  OnGetReferenceColumn(const_cast<TkdTreeListWrapperColumn*>(this), Node, Column);
  // A wrapper lends another kind's behaviour; naming a wrapper (itself or another) would
  // send the question round in a circle, and a column of another tree list reads other
  // nodes. Such an answer counts as none.
  if (!Column || dynamic_cast<TkdTreeListWrapperColumn*>(Column) || Column->GetTreeList() != FTreeList) return nullptr;
  return Column;
}

// The methods that receive no node use this one: the cell last recorded by ServeCell, or else the
// focused node. The wrapper does not own the pointer, and ServeCell with null returns it to
// following the focus.
TkdTreeListNode* TkdTreeListWrapperColumn::ServedNode() const {
  if (FServedNode) return FServedNode;
  return FTreeList ? FTreeList->GetFocusedNode() : nullptr;
}

void TkdTreeListWrapperColumn::ServeCell(TkdTreeListNode* Node) { FServedNode = Node; }

namespace {
// The reference column works on the wrapper's value index for the scope.
class TLentIndex {
 public:
  TLentIndex(TkdTreeListColumn* Reference, int32_t Index) : FReference(Reference) {
    FReference->SetValueIndexOverride(Index);
  }
  // Ends the loan even when the call in between throws. It writes -1 and not the earlier value, so
  // two such scopes on the same reference column must not be nested: the inner one would end the
  // outer loan early.
  ~TLentIndex() { FReference->SetValueIndexOverride(-1); }
  TLentIndex(const TLentIndex&) = delete;
  TLentIndex& operator=(const TLentIndex&) = delete;

 private:
  TkdTreeListColumn* FReference;
};
}  // namespace

TClass TkdTreeListWrapperColumn::GetEditorClass() const {
  // InitEditor asks with the same served node, so the editor class and the settings applied to it
  // come from the same reference column as long as the handler answers consistently.
  TkdTreeListColumn* R = GetReferenceColumn(ServedNode());
  return R ? R->GetEditorClass() : TkdTreeListColumn::GetEditorClass();
}

bool TkdTreeListWrapperColumn::MeasuresTextLines() const {
  TkdTreeListColumn* R = GetReferenceColumn(ServedNode());
  return R ? R->MeasuresTextLines() : TkdTreeListColumn::MeasuresTextLines();
}

void TkdTreeListWrapperColumn::FillViewData(TkdEditViewData* ViewData,
                                            const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  // A cell without a node is drawn as a plain column; GetReferenceColumn would otherwise fall back
  // to the focused node and lend the wrong kind.
  TkdTreeListColumn* R = Cell.Node ? GetReferenceColumn(Cell.Node) : nullptr;
  if (!R) return TkdTreeListColumn::FillViewData(ViewData, Cell);
  // With the wrapper at index 4 and the reference column at index 1, the reference column reads
  // value 4 during this call and value 1 again afterwards.
  TLentIndex Lent(R, GetValueIndex());
  R->FillViewData(ViewData, Cell);
}

void TkdTreeListWrapperColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn* R = GetReferenceColumn(ServedNode());
  if (!R) return TkdTreeListColumn::InitEditor(AEdit);
  R->InitEditor(AEdit);
}

void TkdTreeListWrapperColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  // Here the node is known, so it decides directly, whichever cell was served last.
  TkdTreeListColumn* R = GetReferenceColumn(Node);
  if (!R) return TkdTreeListColumn::LoadEditor(Node, AEdit, Value);
  TLentIndex Lent(R, GetValueIndex());
  R->LoadEditor(Node, AEdit, Value);
}

void TkdTreeListWrapperColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  TkdTreeListColumn* R = GetReferenceColumn(Node);
  if (!R) return TkdTreeListColumn::StoreEditorValue(Node, AEdit, Value);
  // Covers both the write and the read-back inside the reference column's method, so Value too
  // comes from the wrapper's index.
  TLentIndex Lent(R, GetValueIndex());
  R->StoreEditorValue(Node, AEdit, Value);
}

bool TkdTreeListWrapperColumn::IsImmediateEditorClick(int32_t X, int32_t Y, bool WasFocused) const {
  TkdTreeListColumn* R = GetReferenceColumn(ServedNode());
  return R ? R->IsImmediateEditorClick(X, Y, WasFocused) : TkdTreeListColumn::IsImmediateEditorClick(X, Y, WasFocused);
}

void TkdTreeListWrapperColumn::DoHotTrack(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) {
  TkdTreeListColumn* R = GetReferenceColumn(Info.Node);
  if (!R) return TkdTreeListColumn::DoHotTrack(Info, Cursor);
  // The reference column may look at the node's value, as the hyperlink column does for its
  // cursor, so it needs the wrapper's index here as well.
  TLentIndex Lent(R, GetValueIndex());
  R->DoHotTrack(Info, Cursor);
}
