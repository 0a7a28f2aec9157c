// The drop-down column kinds: drop-down, date, button, image, pick, MRU, calculator and
// blob.
#include <algorithm>

#include "classlib/Scopes.h"
#include "treelist/kdTLClms_Extra.h"

using klv::treelist::AssignColumn;

// Column kinds whose cells open a drop-down style editor and may paint buttons. A column stores
// its settings in fields, and three paths carry them on: InitEditor pushes them into the in-place
// editor and hooks its events, FillViewData writes them into the view data a cell is painted from,
// and Assign and RestoreDefaults copy or reset them. Overrides of InitEditor and FillViewData call
// the base first, then cast to their own editor or view data class and stop if the cast fails.
// That order matters, because a derived FillViewData reworks the buttons its base has filled in.
KLV_CLASS_IMPL(TkdTreeListDropDownColumn)
KLV_CLASS_IMPL(TkdTreeListDateColumn)
KLV_CLASS_IMPL(TkdColumnEditButtons)
KLV_CLASS_IMPL(TkdTreeListButtonColumn)
KLV_CLASS_IMPL(TkdTreeListImageColumn)
KLV_CLASS_IMPL(TkdTreeListPickColumn)
KLV_CLASS_IMPL(TkdTreeListMRUColumn)
KLV_CLASS_IMPL(TkdTreeListCalcColumn)
KLV_CLASS_IMPL(TkdTreeListBlobColumn)

// ---------------------------------------------------------------------------------------
// Drop-down.

TkdTreeListDropDownColumn::TkdTreeListDropDownColumn(TComponent* AOwner) : TkdTreeListColumn(AOwner) {}
TkdTreeListDropDownColumn::~TkdTreeListDropDownColumn() = default;

void TkdTreeListDropDownColumn::Assign(TPersistent* Source) {
  // The lambda holds just the settings this class adds. The glyph goes through its setter, so this
  // column gets a bitmap of its own instead of sharing the source's, and a source without a glyph
  // clears the one held here.
  AssignColumn<TkdTreeListColumn>(this, Source, [this](TkdTreeListDropDownColumn* S) {
    SetShowButtonStyle(S->FShowButtonStyle);
    SetButtonGlyph(S->HasButtonGlyph() ? S->FButtonGlyph.get() : nullptr);
    FDropDownRows = S->FDropDownRows;
    FDropDownWidth = S->FDropDownWidth;
    FImmediateDropDown = S->FImmediateDropDown;
    FImmediatePopup = S->FImmediatePopup;
    FPopupAlignment = S->FPopupAlignment;
    FPopupBorder = S->FPopupBorder;
  });
}

// The fields are written directly, so nothing here calls Changed. Derived columns call this first
// and then put back the values in which they differ, such as FImmediateDropDown in the pick
// column, so the base call must stay at the top of their versions.
void TkdTreeListDropDownColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FShowButtonStyle = sbDefault;
  FButtonGlyph.reset();
  FDropDownRows = 7;
  FDropDownWidth = 0;
  FImmediateDropDown = false;
  FImmediatePopup = false;
  FPopupAlignment = taLeftJustify;
  FPopupBorder = pbDefault;
}

void TkdTreeListDropDownColumn::SetShowButtonStyle(TkdShowButtonStyle Value) { ChangeSetting(FShowButtonStyle, Value); }

// Creates the bitmap on first use, so merely asking for it leaves an empty one behind. A non-null
// FButtonGlyph is therefore no sign that there is a picture; the code that paints or copies asks
// HasButtonGlyph first.
TBitmap* TkdTreeListDropDownColumn::GetButtonGlyph() {
  if (!FButtonGlyph) FButtonGlyph = std::make_unique<TBitmap>();
  return FButtonGlyph.get();
}

// Null and an empty bitmap mean the same: no glyph, and the stored bitmap is released. Otherwise
// the pixels are copied into the column's own bitmap and the caller keeps Value.
void TkdTreeListDropDownColumn::SetButtonGlyph(TBitmap* Value) {
  if (!Value || Value->GetEmpty())
    FButtonGlyph.reset();
  else
    GetButtonGlyph()->Assign(Value);
  Changed(false);
}

bool TkdTreeListDropDownColumn::IsButtonShown(TkdTreeListNode* Node) const {
  return klv::treelist::EditorButtonShown(FTreeList, FShowButtonStyle, Node);
}

// The click position plays no part. The answer comes from whether the editor is disabled, the
// button style and whether the cell had the focus before the click.
bool TkdTreeListDropDownColumn::IsImmediateEditorClick(int32_t, int32_t, bool WasFocused) const {
  return klv::treelist::EditorButtonClick(FDisableEditor, FShowButtonStyle, WasFocused);
}

void TkdTreeListDropDownColumn::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TkdTreeListDropDownColumn::EditorDropDown(TObject*) { DoEditButtonClick(); }

void TkdTreeListDropDownColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceDropDownEdit*>(AEdit);
  if (!E) return;
  // Null is passed on purpose when there is no glyph, so an editor that served another setting
  // before does not keep its old one.
  E->SetButtonGlyph(HasButtonGlyph() ? FButtonGlyph.get() : nullptr);
  E->SetImmediateDropDown(FImmediateDropDown);
  E->SetDropDownRows(FDropDownRows);
  E->SetDropDownWidth(FDropDownWidth);
  E->SetImmediatePopup(FImmediatePopup);
  E->SetPopupAlignment(FPopupAlignment);
  E->SetPopupBorder(FPopupBorder);
  E->OnCloseUp = TkdDropDownEditCloseUp(this, &TkdTreeListDropDownColumn::EditorCloseUp);
  // The editor's drop-down notification comes back through EditorDropDown to DoEditButtonClick,
  // which raises OnEditButtonClick with the column, not the editor, as the sender.
  E->DropDownHook = TNotifyEvent(this, &TkdTreeListDropDownColumn::EditorDropDown);
}

// Describes at most one button, in slot 0. Derived columns build on the result: they read
// ButtonsHidden and ButtonCount to learn whether the cell has buttons at all, then replace, extend
// or restyle what is here.
void TkdTreeListDropDownColumn::FillViewData(TkdEditViewData* ViewData,
                                             const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdDropDownEditViewData*>(ViewData);
  if (!V) return;
  // Slots and counters are reset before the early return, so a cell with hidden buttons carries
  // none over from an earlier fill of the same view data.
  for (auto& B : V->Buttons) B = TkdEditButtonViewInfo{};
  V->ButtonOnly = false;
  V->HotButton = V->PressedButton = -1;
  // Overlay cells get no buttons, whatever the style says; for the others the style and the node
  // decide through IsButtonShown.
  V->ButtonsHidden = Cell.Overlay || !IsButtonShown(Cell.Node);
  V->ButtonCount = 0;
  if (V->ButtonsHidden) return;
  TkdEditButtonViewInfo& B = V->Buttons[0];
  B.Glyph = HasButtonGlyph() ? FButtonGlyph.get() : nullptr;
  // Kind is 0 for an ellipsis, 1 for the drop-down arrow and 2 for a glyph; the same numbers are
  // used by the button, MRU and blob columns below.
  B.Kind = B.Glyph ? 2 : 1;
  // The width is worked out from the button record itself, so Glyph and Kind have to be set before
  // this call.
  B.Width = TkdInplaceDropDownEdit::DefaultButtonWidth(V, B);
  V->ButtonCount = 1;
}

// ---------------------------------------------------------------------------------------
// Date.

void TkdTreeListDateColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListDropDownColumn>(this, Source, [this](TkdTreeListDateColumn* S) {
    FDateButtons = S->FDateButtons;
    FDateOnError = S->FDateOnError;
    FDateValidation = S->FDateValidation;
    FSaveTime = S->FSaveTime;
    FUseEditMask = S->FUseEditMask;
  });
}

void TkdTreeListDateColumn::RestoreDefaults() {
  TkdTreeListDropDownColumn::RestoreDefaults();
  FDateButtons = TDateButtons{btnToday, btnClear};
  FDateOnError = deToday;
  FDateValidation = false;
  FSaveTime = true;
  FUseEditMask = false;
}

void TkdTreeListDateColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListDropDownColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceDateEdit*>(AEdit);
  if (!E) return;
  E->SetDateButtons(FDateButtons);
  E->SetDateOnError(FDateOnError);
  E->SetDateValidation(FDateValidation);
  E->SetSaveTime(FSaveTime);
  E->SetUseEditMask(FUseEditMask);
  // Without a handler of its own the editor validates by its rules alone.
  E->OnDateValidateInput = OnDateValidateInput ? TkdDateValidateInput(this, &TkdTreeListDateColumn::EditorValidateInput)
                                               : TkdDateValidateInput();
}

// Turns the node's text into a date for the editor. A missing node, an empty text and a text that
// does not parse all load as Null. Value receives the editor's display text, which may be written
// differently from the text in the node.
void TkdTreeListDateColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceDateEdit*>(AEdit);
  if (!E) return TkdTreeListDropDownColumn::LoadEditor(Node, AEdit, Value);
  const std::string Text = Node ? Node->GetString(GetValueIndex()) : std::string();
  double Date = kdNullDate;
  // Date is put back to kdNullDate after a failed parse, so whatever TextToDate may have left in
  // it is not taken for a result.
  if (Text.empty() || !TextToDate(Text, Date)) Date = kdNullDate;
  E->LoadValue(Date == kdNullDate ? Variant::Null() : Variant::Date(Date));
  Value = Variant(E->GetDisplayText());
}

void TkdTreeListDateColumn::EditorValidateInput(TObject*, const std::string& AText, double& ADate,
                                                std::string& AMessage, bool& AError) {
  // Tested again here because the handler may have been removed since InitEditor hooked the
  // editor. The column is passed as the sender, and the handler can change the date, the message
  // and the error flag through the references.
  if (OnDateValidateInput) OnDateValidateInput(this, AText, ADate, AMessage, AError);
}

// ---------------------------------------------------------------------------------------
// Button.

void TkdColumnEditButtons::ButtonsChanged() {
  TkdEditButtons::ButtonsChanged();
  if (dynamic_cast<TkdTreeListButtonColumn*>(FColumn)) FColumn->Changed(true);
}

TkdTreeListButtonColumn::TkdTreeListButtonColumn(TComponent* AOwner)
    : TkdTreeListDropDownColumn(AOwner),
      FButtons(std::make_unique<TkdColumnEditButtons>(this)),
      FGlyph(std::make_unique<TBitmap>()) {
  // A new column starts with one button, the same state RestoreDefaults returns to.
  FButtons->Add();
}

TkdTreeListButtonColumn::~TkdTreeListButtonColumn() = default;

void TkdTreeListButtonColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListDropDownColumn>(this, Source, [this](TkdTreeListButtonColumn* S) {
    FButtonOnly = S->FButtonOnly;
    // Written straight to the field: SetEditButtonStyle would clear or restyle the buttons of this
    // column, while the whole collection is copied from the source a few lines below.
    FEditButtonStyle = S->FEditButtonStyle;
    FClickKey = S->FClickKey;
    FHideEditCursor = S->FHideEditCursor;
    FGlyph->Assign(S->FGlyph.get());
    FButtons->Assign(S->FButtons.get());
  });
}

void TkdTreeListButtonColumn::RestoreDefaults() {
  TkdTreeListDropDownColumn::RestoreDefaults();
  FButtonOnly = false;
  FEditButtonStyle = ebsEllipsis;
  FClickKey = scCtrl | VK_RETURN;
  FHideEditCursor = false;
  // The bitmap is replaced, not emptied, so a pointer to the earlier one must not be kept across
  // this call.
  FGlyph = std::make_unique<TBitmap>();
  // Clearing before adding leaves exactly one fresh button, however many there were and however
  // they were set up.
  FButtons->Clear();
  FButtons->Add();
}

void TkdTreeListButtonColumn::SetButtonOnly(bool Value) { ChangeSetting(FButtonOnly, Value); }

void TkdTreeListButtonColumn::SetHideEditCursor(bool Value) { ChangeSetting(FHideEditCursor, Value); }

// Maps the style onto the button collection. ebsSimple removes all buttons; another style restyles
// the first button, adding one if the collection is empty, and leaves the rest alone. With three
// buttons, ebsDown turns the first into bkDown and the other two stay as they are; going from
// ebsSimple to ebsEllipsis gives one ellipsis button.
void TkdTreeListButtonColumn::SetEditButtonStyle(TkdEditButtonStyle Value) {
  if (FEditButtonStyle == Value) return;
  FEditButtonStyle = Value;
  if (Value == ebsSimple) {
    FButtons->Clear();
  } else {
    if (FButtons->GetCount() == 0) FButtons->Add();
    FButtons->GetItem(0)->SetKind(Value == ebsEllipsis ? bkEllipsis : Value == ebsDown ? bkDown : bkGlyph);
  }
  Changed(false);
}

// The glyph is kept in the column and also handed to the first button, since cells are painted
// from the buttons' glyphs and not from FGlyph. Null leaves an empty bitmap in FGlyph, so that
// pointer stays non-null for Assign and other users.
void TkdTreeListButtonColumn::SetGlyph(TBitmap* Value) {
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph = std::make_unique<TBitmap>();
  if (FButtons->GetCount() > 0) FButtons->GetItem(0)->SetGlyph(Value);
}

void TkdTreeListButtonColumn::DoButtonClick(int32_t AbsoluteIndex) {
  if (OnButtonClick) OnButtonClick(this, AbsoluteIndex);
}

void TkdTreeListButtonColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListDropDownColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceButtonEdit*>(AEdit);
  if (!E) return;
  E->SetButtons(FButtons.get());
  E->SetClickKey(FClickKey);
  // FButtonOnly outranks FHideEditCursor: with both set the editor gets vsButtonOnly.
  E->SetViewStyle(FButtonOnly       ? TkdButtonEditViewStyle::vsButtonOnly
                  : FHideEditCursor ? TkdButtonEditViewStyle::vsHideCursor
                                    : TkdButtonEditViewStyle::vsStandard);
  E->OnButtonClick = TkdEditButtonClickEvent(this, &TkdTreeListButtonColumn::EditorButtonClick);
}

// Throws away the single button the base class described and fills the slots from FButtons, but
// keeps the base's verdict on whether buttons are hidden.
void TkdTreeListButtonColumn::FillViewData(TkdEditViewData* ViewData,
                                           const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListDropDownColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdDropDownEditViewData*>(ViewData);
  if (!V) return;
  // Either setting takes the cell out of the edit look, also when its buttons are hidden, so this
  // is set before the early return.
  V->IsEditClass = !FButtonOnly && !FHideEditCursor;
  if (V->ButtonsHidden) {
    V->ButtonOnly = false;
    V->ButtonCount = 0;
    return;
  }
  for (auto& B : V->Buttons) B = TkdEditButtonViewInfo{};
  int32_t N = 0;
  // Invisible buttons take no slot and the visible ones are packed together, up to
  // kdMaxEditButtons. With the second of three buttons invisible, the first fills slot 0 and the
  // third fills slot 1, and B.Index follows the slot.
  for (int32_t I = 0; I < FButtons->GetCount() && N < kdMaxEditButtons; ++I) {
    TkdEditButton* Btn = FButtons->GetItem(I);
    if (!Btn->GetVisible()) continue;
    TkdEditButtonViewInfo& B = V->Buttons[N];
    B.Glyph = Btn->HasGlyph() ? Btn->GetGlyph() : nullptr;
    B.Index = N;
    B.Kind = Btn->GetKind() == bkEllipsis ? 0 : Btn->GetKind() == bkDown ? 1 : 2;
    B.LeftAligned = Btn->GetLeftAlignment();
    // A button width of 0 asks for the default, which is computed from the record and so comes
    // after Glyph and Kind are filled in.
    B.Width = Btn->GetWidth() ? Btn->GetWidth() : TkdInplaceDropDownEdit::DefaultButtonWidth(V, B);
    ++N;
  }
  V->ButtonCount = N;
  // A column whose collection is empty, as after ebsSimple, does not count as button-only even
  // when FButtonOnly is set.
  V->ButtonOnly = FButtonOnly && FButtons->GetCount() > 0;
}

// ---------------------------------------------------------------------------------------
// Image.

TkdTreeListImageColumn::TkdTreeListImageColumn(TComponent* AOwner)
    : TkdTreeListDropDownColumn(AOwner),
      FDescriptions(std::make_unique<TStringList>()),
      FImageIndexes(std::make_unique<TStringList>()),
      FValues(std::make_unique<TStringList>()),
      FImagesLink(std::make_unique<TChangeLink>()),
      FLargeImagesLink(std::make_unique<TChangeLink>()) {
  // Left alignment is set at creation, so it counts as a stored setting.
  FAlignment = taLeftJustify;
  FAlignmentSet = true;
  FMinWidth = 16;
  // The three lists report their own changes through StringsChanged, which is why SetDescriptions,
  // SetImageIndexes and SetValues merely assign and do not call Changed themselves.
  for (TStringList* L : {FDescriptions.get(), FImageIndexes.get(), FValues.get()})
    L->OnChange = TNotifyEvent(this, &TkdTreeListImageColumn::StringsChanged);
  // FLargeImagesLink gets no handler here: cells are painted from FImages, while the large list is
  // passed to the editor alone.
  FImagesLink->OnChange = TNotifyEvent(this, &TkdTreeListImageColumn::ImagesChanged);
}

// The image lists belong to others and may outlive the column. The links are unregistered here,
// before the members that own them are destroyed, or a list would be left with a pointer to a dead
// link.
TkdTreeListImageColumn::~TkdTreeListImageColumn() {
  if (FImages) FImages->UnRegisterChanges(FImagesLink.get());
  if (FLargeImages) FLargeImages->UnRegisterChanges(FLargeImagesLink.get());
}

void TkdTreeListImageColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListDropDownColumn>(this, Source, [this](TkdTreeListImageColumn* S) {
    FDefaultImages = S->FDefaultImages;
    FDescriptions->Assign(S->FDescriptions.get());
    FImageIndexes->Assign(S->FImageIndexes.get());
    FValues->Assign(S->FValues.get());
    // The string lists are copied, but the image lists are shared by pointer. The setters are used
    // for them because they register the change links and the free notification for this column.
    SetImages(S->FImages);
    SetLargeImages(S->FLargeImages);
    FIncremental = S->FIncremental;
    FMultiLineText = S->FMultiLineText;
    FShowDescription = S->FShowDescription;
  });
}

void TkdTreeListImageColumn::RestoreDefaults() {
  TkdTreeListDropDownColumn::RestoreDefaults();
  FAlignment = taLeftJustify;
  FAlignmentSet = true;
  FMinWidth = 16;
  FDefaultImages = true;
  FDescriptions->Clear();
  FImageIndexes->Clear();
  FValues->Clear();
  // The setters are needed here as well, so that the links and notifications of the old lists are
  // released along with the pointers.
  SetImages(nullptr);
  SetLargeImages(nullptr);
  FIncremental = false;
  FMultiLineText = false;
  FShowDescription = false;
}

void TkdTreeListImageColumn::SetDefaultImages(bool Value) { ChangeSetting(FDefaultImages, Value); }
void TkdTreeListImageColumn::SetDescriptions(TStrings* Value) { FDescriptions->Assign(Value); }
void TkdTreeListImageColumn::SetImageIndexes(TStrings* Value) { FImageIndexes->Assign(Value); }
void TkdTreeListImageColumn::SetValues(TStrings* Value) { FValues->Assign(Value); }

void TkdTreeListImageColumn::SetMultiLineText(bool Value) { ChangeSetting(FMultiLineText, Value); }

void TkdTreeListImageColumn::SetShowDescription(bool Value) { ChangeSetting(FShowDescription, Value); }

// Moves the change link and the free notification from the old list to the new one. The early
// return keeps the same list from being registered twice.
void TkdTreeListImageColumn::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImagesLink.get());
    // One list may serve as both FImages and FLargeImages, and the notification is shared by the
    // two. If both point to the same list and FImages is set to null, the notification must stay,
    // or FLargeImages would dangle once that list is freed. The test has to run before FImages is
    // overwritten.
    if (FImages != FLargeImages) FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (Value) {
    Value->RegisterChanges(FImagesLink.get());
    Value->FreeNotification(this);
  }
  Changed(false);
}

// The mirror of SetImages, with the same care for a list used in both places. It does not call
// Changed, as the cells do not draw from the large list.
void TkdTreeListImageColumn::SetLargeImages(TCustomImageList* Value) {
  if (FLargeImages == Value) return;
  if (FLargeImages) {
    FLargeImages->UnRegisterChanges(FLargeImagesLink.get());
    if (FLargeImages != FImages) FLargeImages->RemoveFreeNotification(this);
  }
  FLargeImages = Value;
  if (Value) {
    Value->RegisterChanges(FLargeImagesLink.get());
    Value->FreeNotification(this);
  }
}

void TkdTreeListImageColumn::Notification(TComponent* AComponent, TOperation Operation) {
  TkdTreeListDropDownColumn::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The list is going away: its change links are dropped with it.
  if (AComponent == FImages) {
    FImages = nullptr;
    Changed(false);
  }
  // A separate test and not an else, because the list being freed may be held in both fields.
  if (AComponent == FLargeImages) FLargeImages = nullptr;
}

// Shows the description found for the value; a value without one is shown as its own text, so
// unknown values stay readable.
std::string TkdTreeListImageColumn::FormatText(const std::string& Text) const {
  const TkdImageEditIndexes Ix =
      GetImageEditIndexes(Text, FValues.get(), FDescriptions.get(), FImageIndexes.get(), FDefaultImages);
  return Ix.Description >= 0 ? FDescriptions->Get(Ix.Description) : Text;
}

// Adds the width of the description to the width of one image. A 40 pixel description with 16
// pixel images gives 56; a value without a description counts 0 for the text, and without an image
// list the image part is 0.
int32_t TkdTreeListImageColumn::GetBestFitWidth(TCanvas* ACanvas, TkdTreeListNode* Node) const {
  const TkdImageEditIndexes Ix = GetImageEditIndexes(GetDisplayText(Node), FValues.get(), FDescriptions.get(),
                                                     FImageIndexes.get(), FDefaultImages);
  const int32_t Text = Ix.Description >= 0 ? ACanvas->TextWidth(FDescriptions->Get(Ix.Description)) : 0;
  return Text + (FImages ? FImages->GetWidth() : 0);
}

void TkdTreeListImageColumn::DoCloseUp(std::string& Text, bool& Accept) {
  if (OnCloseUp) OnCloseUp(this, Text, Accept);
}

void TkdTreeListImageColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListDropDownColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceImageEdit*>(AEdit);
  if (!E) return;
  E->SetDefaultImages(FDefaultImages);
  E->SetDescriptions(FDescriptions.get());
  E->SetImageIndexes(FImageIndexes.get());
  E->SetValues(FValues.get());
  E->SetImages(FImages);
  E->SetLargeImages(FLargeImages);
  E->SetIncremental(FIncremental);
  E->SetMultiLineText(FMultiLineText);
  E->SetShowDescription(FShowDescription);
}

// The view data receives plain pointers to the column's lists, which stay owned by the column or,
// for the images, by whoever made them. It must not be used after the column is gone.
void TkdTreeListImageColumn::FillViewData(TkdEditViewData* ViewData,
                                          const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListDropDownColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdImageEditViewData*>(ViewData);
  if (!V) return;
  // DrawAlignment is touched just for multi-line text; otherwise the value set by the base classes
  // stands.
  if (FMultiLineText) V->DrawAlignment = KDDT_WORDBREAK;
  V->DefaultImages = FDefaultImages;
  V->Descriptions = FDescriptions.get();
  V->ImageIndexes = FImageIndexes.get();
  V->Images = FImages;
  V->ShowDescription = FShowDescription;
  V->Values = FValues.get();
}

// ---------------------------------------------------------------------------------------
// Pick and MRU.

TkdTreeListPickColumn::TkdTreeListPickColumn(TComponent* AOwner)
    : TkdTreeListDropDownColumn(AOwner), FItems(std::make_unique<TStringList>()) {
  FImmediateDropDown = true;
}

TkdTreeListPickColumn::~TkdTreeListPickColumn() = default;

void TkdTreeListPickColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListDropDownColumn>(this, Source, [this](TkdTreeListPickColumn* S) {
    FItems->Assign(S->FItems.get());
    FCanDeleteText = S->FCanDeleteText;
    FDropDownListStyle = S->FDropDownListStyle;
    FItemsSorted = S->FItemsSorted;
    FRevertable = S->FRevertable;
  });
}

void TkdTreeListPickColumn::RestoreDefaults() {
  TkdTreeListDropDownColumn::RestoreDefaults();
  // The base version has just set this to false, so it must be set again after that call to match
  // the constructor.
  FImmediateDropDown = true;
  FItems->Clear();
  FCanDeleteText = false;
  FDropDownListStyle = false;
  FItemsSorted = false;
  FRevertable = false;
}

void TkdTreeListPickColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListDropDownColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplacePickEdit*>(AEdit);
  if (!E) return;
  E->SetDropDownListStyle(FDropDownListStyle);
  E->SetItems(FItems.get());
  E->SetCanDeleteText(FCanDeleteText);
  E->SetRevertable(FRevertable);
  E->SetSorted(FItemsSorted);
}

// The handler works on a Variant, so the text makes a round trip: it goes in as a string and
// whatever the handler leaves comes back through AsString. Text is written back even when the
// handler refuses by clearing Accept. Without a handler both arguments stay untouched.
void TkdTreeListPickColumn::DoCloseUp(std::string& Text, bool& Accept) {
  if (!OnCloseUp) return;
  Variant Value(Text);
  OnCloseUp(this, Value, Accept);
  Text = Value.AsString();
}

TkdTreeListMRUColumn::TkdTreeListMRUColumn(TComponent* AOwner) : TkdTreeListPickColumn(AOwner) {
  // The pick column's constructor, which runs first, has turned this on; an MRU column starts
  // without it. RestoreDefaults repeats the same sequence.
  FImmediateDropDown = false;
}

void TkdTreeListMRUColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListPickColumn>(this, Source, [this](TkdTreeListMRUColumn* S) {
    FMaxItemCount = S->FMaxItemCount;
    FShowEllipsis = S->FShowEllipsis;
  });
}

void TkdTreeListMRUColumn::RestoreDefaults() {
  TkdTreeListPickColumn::RestoreDefaults();
  FImmediateDropDown = false;
  FMaxItemCount = 7;
  FShowEllipsis = true;
}

void TkdTreeListMRUColumn::SetShowEllipsis(bool Value) { ChangeSetting(FShowEllipsis, Value); }

void TkdTreeListMRUColumn::DoButtonClick() {
  if (OnButtonClick) OnButtonClick(this);
}

void TkdTreeListMRUColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListPickColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceMRUEdit*>(AEdit);
  if (!E) return;
  E->SetMaxItemCount(FMaxItemCount);
  E->SetShowEllipsis(FShowEllipsis);
  E->OnEllipsisClick = TNotifyEvent(this, &TkdTreeListMRUColumn::EditorEllipsisClick);
}

// The editor's item list is copied back into FItems after the value is stored. The pick column's
// InitEditor hands FItems to the editor, so the next edit starts with the list as this one left
// it.
void TkdTreeListMRUColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  TkdTreeListPickColumn::StoreEditorValue(Node, AEdit, Value);
  // The list remembers the entries used last.
  if (auto* E = dynamic_cast<TkdInplaceMRUEdit*>(AEdit)) FItems->Assign(E->GetItems());
}

// Turns the one button of the base class into two: the drop-down in slot 0 and the ellipsis in
// slot 1.
void TkdTreeListMRUColumn::FillViewData(TkdEditViewData* ViewData,
                                        const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListPickColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdMRUEditViewData*>(ViewData);
  if (!V) return;
  V->ShowEllipsis = FShowEllipsis;
  // A count of 0 means the base class hid the buttons, and then the ellipsis must not appear
  // either.
  if (!FShowEllipsis || V->ButtonCount == 0) return;
  // The ellipsis button beside the drop-down one; a glyph goes to the ellipsis.
  TkdEditButtonViewInfo& First = V->Buttons[0];
  TkdEditButtonViewInfo& B = V->Buttons[1];
  // With a glyph, slot 0 arrives as kind 2 and leaves as a plain arrow of kind 1, while slot 1
  // takes the glyph with kind 2. Without one, slot 0 stays kind 1 and slot 1 becomes kind 0. The
  // glyph must be read before First.Glyph is cleared.
  B.Glyph = First.Glyph;
  B.Kind = B.Glyph ? 2 : 0;
  B.Index = 1;
  First.Glyph = nullptr;
  First.Kind = 1;
  // The width set by the base class was for the button as it looked then, perhaps with a glyph, so
  // it is computed again.
  First.Width = TkdInplaceDropDownEdit::DefaultButtonWidth(V, First);
  B.Width = TkdInplaceDropDownEdit::DefaultButtonWidth(V, B);
  V->ButtonCount = 2;
}

// ---------------------------------------------------------------------------------------
// Calculator: its own settings are copied without an update of the tree list.

void TkdTreeListCalcColumn::Assign(TPersistent* Source) {
  // The settings shared by the drop-down kinds are assigned first. A source of another class ends
  // at the cast, leaving the calculator settings as they were.
  TkdTreeListDropDownColumn::Assign(Source);
  auto* S = dynamic_cast<TkdTreeListCalcColumn*>(Source);
  if (!S) return;
  FBeepOnError = S->FBeepOnError;
  FButtonStyle = S->FButtonStyle;
  FPrecision = S->FPrecision;
  FQuickClose = S->FQuickClose;
  FShowButtonFrame = S->FShowButtonFrame;
}

void TkdTreeListCalcColumn::RestoreDefaults() {
  TkdTreeListDropDownColumn::RestoreDefaults();
  FBeepOnError = true;
  FButtonStyle = bsStandard;
  FPrecision = 13;
  FQuickClose = false;
  FShowButtonFrame = false;
}

void TkdTreeListCalcColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListDropDownColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceCalcEdit*>(AEdit);
  if (!E) return;
  E->SetBeepOnError(FBeepOnError);
  E->SetButtonStyle(FButtonStyle);
  E->SetPrecision(FPrecision);
  E->SetQuickClose(FQuickClose);
  E->SetShowButtonFrame(FShowButtonFrame);
}

// ---------------------------------------------------------------------------------------
// Blob.

TkdTreeListBlobColumn::TkdTreeListBlobColumn(TComponent* AOwner) : TkdTreeListDropDownColumn(AOwner) { FMinWidth = 20; }

TkdTreeListBlobColumn::~TkdTreeListBlobColumn() = default;

void TkdTreeListBlobColumn::Assign(TPersistent* Source) {
  AssignColumn<TkdTreeListDropDownColumn>(this, Source, [this](TkdTreeListBlobColumn* S) {
    FAlwaysSaveText = S->FAlwaysSaveText;
    FBlobEditKind = S->FBlobEditKind;
    FBlobPaintStyle = S->FBlobPaintStyle;
    FMaxDisplayLength = S->FMaxDisplayLength;
    FMemoCharCase = S->FMemoCharCase;
    FMemoHideScrollBars = S->FMemoHideScrollBars;
    FMemoMaxLength = S->FMemoMaxLength;
    FMemoOEMConvert = S->FMemoOEMConvert;
    FMemoScrollBars = S->FMemoScrollBars;
    FMemoSelectionBar = S->FMemoSelectionBar;
    FMemoWantReturns = S->FMemoWantReturns;
    FMemoWantTabs = S->FMemoWantTabs;
    FMemoWordWrap = S->FMemoWordWrap;
    FPictureAutoSize = S->FPictureAutoSize;
    FPictureFilter = S->FPictureFilter;
    FPictureGraphicClass = S->FPictureGraphicClass;
    FPictureTransparency = S->FPictureTransparency;
    FPopupHeight = S->FPopupHeight;
    FPopupWidth = S->FPopupWidth;
    FShowExPopupItems = S->FShowExPopupItems;
    FShowPicturePopup = S->FShowPicturePopup;
    FSizeablePopup = S->FSizeablePopup;
  });
}

void TkdTreeListBlobColumn::RestoreDefaults() {
  TkdTreeListDropDownColumn::RestoreDefaults();
  // Repeats the value from the constructor, since the base version may have reset it.
  FMinWidth = 20;
  FAlwaysSaveText = false;
  FBlobEditKind = bekMemo;
  FBlobPaintStyle = bpsIcon;
  FMaxDisplayLength = 255;
  FMemoCharCase = TEditCharCase::ecNormal;
  FMemoHideScrollBars = true;
  FMemoMaxLength = 0;
  FMemoOEMConvert = false;
  FMemoScrollBars = ssBoth;
  FMemoSelectionBar = false;
  FMemoWantReturns = true;
  FMemoWantTabs = true;
  FMemoWordWrap = true;
  FPictureAutoSize = true;
  FPictureFilter.clear();
  FPictureGraphicClass = nullptr;
  FPictureTransparency = gtDefault;
  FPopupHeight = 140;
  FPopupWidth = 200;
  FShowExPopupItems = false;
  FShowPicturePopup = false;
  FSizeablePopup = true;
}

void TkdTreeListBlobColumn::SetBlobEditKind(TkdBlobEditKind Value) { ChangeSetting(FBlobEditKind, Value); }

void TkdTreeListBlobColumn::SetBlobPaintStyle(TkdBlobPaintStyle Value) { ChangeSetting(FBlobPaintStyle, Value); }

void TkdTreeListBlobColumn::DoAssignPicture(TPicture*& Picture) {
  if (OnAssignPicture) OnAssignPicture(this, Picture);
}

// FPictureGraphicClass is the starting answer and the handler may replace it for the node given.
// The result is null when neither supplies a class. Node can be null, as GetFocusedGraphicClass
// passes null without a tree list, so a handler has to allow for that.
TGraphicClass TkdTreeListBlobColumn::GetGraphicClass(TkdTreeListNode* Node) {
  TGraphicClass Class = FPictureGraphicClass;
  if (OnGetGraphicClass) OnGetGraphicClass(this, Node, Class);
  return Class;
}

TGraphicClass TkdTreeListBlobColumn::GetFocusedGraphicClass() {
  return GetGraphicClass(FTreeList ? FTreeList->GetFocusedNode() : nullptr);
}

// Keeps the popup size in the column's own settings, from where InitEditor gives it to the next
// editor. It is called when the popup's size changes and again when a value is stored; a sender
// that is not a blob editor is ignored.
void TkdTreeListBlobColumn::SavePopupSize(TObject* Sender) {
  if (auto* E = dynamic_cast<TkdInplaceBlobEdit*>(Sender)) {
    FPopupWidth = E->GetPopupWidth();
    FPopupHeight = E->GetPopupHeight();
  }
}

void TkdTreeListBlobColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListDropDownColumn::InitEditor(AEdit);
  auto* E = dynamic_cast<TkdInplaceBlobEdit*>(AEdit);
  if (!E) return;
  E->SetAlwaysSaveText(FAlwaysSaveText);
  E->SetBlobEditKind(FBlobEditKind);
  E->SetBlobPaintStyle(FBlobPaintStyle);
  E->SetPopupSize(FPopupWidth, FPopupHeight);
  E->SetSizeablePopup(FSizeablePopup);
  E->SetMemoCharCase(FMemoCharCase);
  E->SetMemoHideScrollBars(FMemoHideScrollBars);
  E->SetMemoMaxLength(FMemoMaxLength);
  E->SetMemoOEMConvert(FMemoOEMConvert);
  E->SetMemoScrollBars(FMemoScrollBars);
  E->SetMemoSelectionBar(FMemoSelectionBar);
  E->SetMemoWantReturns(FMemoWantReturns);
  E->SetMemoWantTabs(FMemoWantTabs);
  E->SetMemoWordWrap(FMemoWordWrap);
  E->SetPictureAutoSize(FPictureAutoSize);
  E->SetPictureFilter(FPictureFilter);
  E->SetPictureTransparency(FPictureTransparency);
  E->SetShowExPopupItems(FShowExPopupItems);
  E->SetShowPicturePopup(FShowPicturePopup);
  // These callbacks capture the column, so it has to outlive the editor's use of them. The graphic
  // class is looked up when the editor asks, not here, and so follows the node focused at that
  // moment.
  E->GraphicClassProvider = [this] { return GetFocusedGraphicClass(); };
  E->OnAssignPicture = [this](TPicture* Picture) { DoAssignPicture(Picture); };
  E->OnPopupSizeChanged = [this](TObject* Sender) { SavePopupSize(Sender); };
}

// Passes the node's string on unchanged, with no display formatting, as it may hold binary data. A
// null node loads an empty value.
void TkdTreeListBlobColumn::LoadEditor(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  const std::string Text = Node ? Node->GetString(GetValueIndex()) : std::string();
  if (auto* E = dynamic_cast<TkdInplaceBlobEdit*>(AEdit)) {
    E->LoadValue(Variant(Text));
    Value = Variant(Text);
    return;
  }
  TkdTreeListDropDownColumn::LoadEditor(Node, AEdit, Value);
}

// Writes the editor's blob value to the node as a string. Without a node or a blob editor the base
// class does the storing.
void TkdTreeListBlobColumn::StoreEditorValue(TkdTreeListNode* Node, TkdInplaceEdit* AEdit, Variant& Value) {
  auto* E = dynamic_cast<TkdInplaceBlobEdit*>(AEdit);
  if (!E || !Node) return TkdTreeListDropDownColumn::StoreEditorValue(Node, AEdit, Value);
  // The popup may have been resized while it was open: the next one opens at that size.
  SavePopupSize(E);
  Node->SetString(GetValueIndex(), E->GetBlobValue());
  // Value is read back after the write, so the caller sees what the node now holds.
  Value = Node->GetValue(GetValueIndex());
}

void TkdTreeListBlobColumn::FillViewData(TkdEditViewData* ViewData,
                                         const TCustomkdTreeList::TkdTreeListCellViewData& Cell) {
  TkdTreeListDropDownColumn::FillViewData(ViewData, Cell);
  auto* V = dynamic_cast<TkdBlobEditViewData*>(ViewData);
  if (!V) return;
  V->BlobEditKind = FBlobEditKind;
  V->BlobPaintStyle = FBlobPaintStyle;
  TkdExEdtrResources* R = kdExEdtrResources();
  V->Images = R ? R->BlobImages.get() : nullptr;
  // Taken from the full cell text, so the length limit below has no bearing on it.
  V->IsEmpty = Cell.Text.empty();
  // A long value shows its start only.
  const size_t Max = static_cast<size_t>(std::max(FMaxDisplayLength, 0));
  // With the default limit of 255, a text of 300 characters is cut to its first 255 and one of
  // exactly 255 is left whole. A limit of 0 or less means no cut; the clamp above keeps a negative
  // limit from becoming a huge size_t. Overlay cells are not cut.
  if (!Cell.Overlay && FMaxDisplayLength > 0 && Cell.Text.size() > Max) V->Value = Variant(Cell.Text.substr(0, Max));
  if (FBlobEditKind == bekOle || FBlobEditKind == bekBlob) {
    // These kinds have no popup: their button is an ellipsis.
    if (V->ButtonCount > 0) {
      // The width is computed last, for the ellipsis, because the base class measured the arrow or
      // glyph that stood here. A hidden button has ButtonCount 0 and is left alone.
      V->Buttons[0].Kind = 0;
      V->Buttons[0].Glyph = nullptr;
      V->Buttons[0].Width = TkdInplaceDropDownEdit::DefaultButtonWidth(V, V->Buttons[0]);
    }
  }
}
