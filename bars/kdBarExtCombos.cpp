// The colour, font-name and image combos: their rows, their dialogs and the colour
// combo's custom-colour button.
#include "bars/kdBarExtCombos.h"

#include <algorithm>
#include <vector>

#include "bars/kdBar.h"
#include "bars/kdBarDraw.h"
#include "bars/kdBarExtItems.h"
#include "bars/kdBarTexts.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/win32_gdi.h"
#include "platform/win32_imagelist.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

// Implements three bar combos that pick a colour, a font name or an image row, plus the controls
// and dialogs they need. Each combo draws its own rows unless an OnDrawItem handler takes over,
// and its DoClick opens a dialog when there is no OnClick handler and the combo is not read-only,
// then writes the accepted choice back through its own setter. In the colour combo FColor is the
// truth and the selected row follows it; FSettingColor tells Change which of the two is being set.
// Its control paints an extra button, remembers the button's rectangle for hit tests and hands the
// dialog a start colour before the click. Dialogs and font glyphs are shared by the combos and
// live until FreeExtComboShared.
KLV_CLASS_IMPL(TkdBarColorCombo)
KLV_CLASS_IMPL(TkdBarColorComboControl)
KLV_CLASS_IMPL(TkdBarFontNameCombo)
KLV_CLASS_IMPL(TkdBarImageCombo)
KLV_CLASS_IMPL(TkdBarImageComboControl)
KLV_CLASS_IMPL(TkdBarImageComboSelectForm)

namespace {
// The sixteen named colours, in the order of the combo's table.
const TResStringRec* const kColorNames[16] = {&SkdColorBlack,  &SkdColorMaroon,  &SkdColorGreen, &SkdColorOlive,
                                              &SkdColorNavy,   &SkdColorPurple,  &SkdColorTeal,  &SkdColorGray,
                                              &SkdColorSilver, &SkdColorRed,     &SkdColorLime,  &SkdColorYellow,
                                              &SkdColorBlue,   &SkdColorFuchsia, &SkdColorAqua,  &SkdColorWhite};
}  // namespace

// Passed to RunDialogForm by TkdBarImageCombo::DoClick; empty until something assigns it.
std::function<void(TkdBarImageComboSelectForm&)> TkdBarImageComboSelectForm::TestDriver;

namespace {

// The values hold blue, green and red from high byte to low, so 0x000080 is a dark red. The order
// must match kColorNames, because a row's name and its colour are found by the same position:
// entry 1 is 0x000080 here and SkdColorMaroon there.
constexpr TColor kComboColorTable[TkdBarColorCombo::kColorCount] = {
    static_cast<TColor>(0x000000), static_cast<TColor>(0x000080), static_cast<TColor>(0x008000),
    static_cast<TColor>(0x008080), static_cast<TColor>(0x800000), static_cast<TColor>(0x800080),
    static_cast<TColor>(0x808000), static_cast<TColor>(0x808080), static_cast<TColor>(0xC0C0C0),
    static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00FF00), static_cast<TColor>(0x00FFFF),
    static_cast<TColor>(0xFF0000), static_cast<TColor>(0xFF00FF), static_cast<TColor>(0xFFFF00),
    static_cast<TColor>(0xFFFFFF)};

// The swatch and its frame take the first 30 pixels of a colour row.
constexpr int32_t kSwatchWidth = 30;

// What the extra combos share, made on first use and freed at exit.
struct TExtComboShared {
  std::unique_ptr<TColorDialog> ColorDialog;
  std::unique_ptr<TFontDialog> FontDialog;
  std::unique_ptr<TBitmap> TrueTypeGlyph;
  std::unique_ptr<TBitmap> NonTrueTypeGlyph;
};

// Kept past the static destructors: a bitmap freed after the window system's tables went
// would touch them; FreeExtComboShared frees them while everything still stands.
TExtComboShared& ExtComboShared() {
  static auto* S = new TExtComboShared;
  return *S;
}

// Fills the slot on the first call and returns the same bitmap afterwards. The slot keeps
// ownership, so callers must not free the pointer or hold it past FreeExtComboShared.
TBitmap* LoadComboGlyph(std::unique_ptr<TBitmap>& Slot, const char* Name) {
  if (!Slot) {
    Slot = std::make_unique<TBitmap>();
    Slot->LoadFromResourceName(nullptr, Name);
  }
  return Slot.get();
}

// The size of a text in the font the combo's rows are drawn in (the bar font, which the
// drop-down list takes too).
SIZE ComboRowTextSize(const TkdBarCustomCombo* Combo, const std::string& Text) {
  TkdBarManager* M = Combo->GetBarManager();
  HDC DC = CreateCompatibleDC(nullptr);
  // Without a manager no font is selected and the text is measured in the DC's default font.
  HFONT Font = M ? M->GetBarFontHandle() : nullptr;
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  SIZE Size{0, 0};
  GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &Size);
  // The bar font must be out of the DC before the DC is deleted. The font itself comes from the
  // manager and is not deleted here.
  if (Old) SelectObject(DC, Old);
  DeleteDC(DC);
  return Size;
}

// The background and text colours of a row: the field's own (what the painter set on
// the DC), a chosen row of the list in the highlight, others in the window's colours.
struct TRowColors {
  COLORREF Back, Text;
};
// InField separates the two uses of a row: in the bar the painter has already put the right
// colours on the DC, while in a list the state decides between highlight and window colours.
TRowColors RowColors(HDC DC, TOwnerDrawState State, bool InField) {
  if (InField) return {GetBkColor(DC), GetTextColor(DC)};
  const bool Selected = State.Contains(odSelected);
  return {GetSysColor(Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW),
          GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)};
}

void FillRowRect(HDC DC, const RECT& R, COLORREF Colour) {
  HBRUSH B = CreateSolidBrush(Colour);
  FillRect(DC, &R, B);
  DeleteObject(B);
}

// A text at X, centred vertically in R, transparent over what is drawn.
void DrawRowText(HDC DC, const RECT& R, int32_t X, const std::string& Text, COLORREF Colour) {
  SIZE Size{0, 0};
  GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &Size);
  // The DC belongs to the caller, so its background mode and text colour are put back after
  // drawing.
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF OldColour = SetTextColor(DC, Colour);
  // For a row from 0 to 20 and a text 13 high the top is (0 + 20 - 13) / 2 = 3. Clipping to R
  // keeps a long text out of the neighbouring area.
  ExtTextOut(DC, X, (R.top + R.bottom - Size.cy) / 2, ETO_CLIPPED, &R, Text.c_str(), static_cast<UINT>(Text.size()),
             nullptr);
  SetTextColor(DC, OldColour);
  SetBkMode(DC, OldMode);
}

// The cast to unsigned matters: these values have the top bit set and would compare as negative
// numbers otherwise.
bool IsSystemColor(TColor C) {
  const auto U = static_cast<uint32_t>(C);
  return U >= 0x80000000u && U <= 0x80000018u;
}

}  // namespace

TColorDialog* GetColorDialog() {
  auto& S = ExtComboShared();
  if (!S.ColorDialog) S.ColorDialog = std::make_unique<TColorDialog>(nullptr);
  return S.ColorDialog.get();
}

TFontDialog* GetFontDialog() {
  auto& S = ExtComboShared();
  if (!S.FontDialog) S.FontDialog = std::make_unique<TFontDialog>(nullptr);
  return S.FontDialog.get();
}

// Resetting leaves the slots empty, so a getter called later would create its object again.
void FreeExtComboShared() {
  TExtComboShared& S = ExtComboShared();
  S.FontDialog.reset();
  S.ColorDialog.reset();
  S.NonTrueTypeGlyph.reset();
  S.TrueTypeGlyph.reset();
}

TBitmap* TrueTypeFontGlyph() { return LoadComboGlyph(ExtComboShared().TrueTypeGlyph, "KDBARTRUETYPEFONT"); }
TBitmap* NonTrueTypeFontGlyph() { return LoadComboGlyph(ExtComboShared().NonTrueTypeGlyph, "KDBARNONTRUETYPEFONT"); }

// ---------------------------------------------------------------------------------------
// TkdBarColorCombo

TColor TkdBarColorCombo::TableColor(int32_t Index) {
  return Index >= 0 && Index < kColorCount ? kComboColorTable[Index] : clBlack;
}

TkdBarColorCombo::TkdBarColorCombo(TComponent* AOwner)
    : TkdBarCustomCombo(AOwner),
      FAutoColorText(GetResourceText(SkdColorAutomatic)),
      FCustomColorText(GetResourceText(SkdColorCustom)) {
  ExtItemsInitialization();
  {
    TUpdateScope Update(GetItems());
    for (const TResStringRec* Name : kColorNames) GetItems()->Add(GetResourceText(*Name));
  }
  SetDropDownCount(kColorCount);
  FHideEditor = true;
  SetItemIndex(0);
}

// Maps a row to its colour, allowing for the automatic row in front of the table. With that row
// shown, row 0 gives FAutoColor and row 2 gives table entry 1; without it, row 2 gives entry 2. A
// row out of range, such as -1 for a custom colour, gives the current FColor.
TColor TkdBarColorCombo::ColorOfIndex(int32_t Index) const {
  const int32_t A = AutoOffset();
  if (Index < 0 || Index >= A + kColorCount) return FColor;
  if (Index == 0 && FShowAutoColor) return FAutoColor;
  return kComboColorTable[Index - A];
}

// The inverse of ColorOfIndex, with -1 for a colour that has no row. The automatic colour is
// tested first and by its exact value, so it wins over a table entry of the same colour. Table
// entries are compared as RGB, so a system colour that currently resolves to white finds the white
// row.
int32_t TkdBarColorCombo::IndexOfColor(TColor Value) const {
  if (FShowAutoColor && Value == FAutoColor) return 0;
  const COLORREF Want = ColorToRGB(Value);
  for (int32_t I = 0; I < kColorCount; ++I)
    if (static_cast<COLORREF>(kComboColorTable[I]) == Want) return AutoOffset() + I;
  return -1;
}

void TkdBarColorCombo::SelectColorEntry() {
  // While the flag is set, Change leaves FColor alone. Otherwise selecting the white row for a
  // system colour would replace that system colour with plain 0xFFFFFF.
  TScopedValue Setting(FSettingColor, true);
  SetItemIndex(IndexOfColor(FColor));
}

void TkdBarColorCombo::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  TScopedValue Setting(FSettingColor, true);
  const int32_t I = IndexOfColor(Value);
  // Two custom colours, say 0x123456 and 0x654321, both map to -1. The row index does not move
  // then, so the redraw and the change notice are made by hand.
  if (I == GetItemIndex()) {
    // Another colour outside the table, or one the entry already names: shown anew.
    UpdateViews();
    TkdBarCustomCombo::Change();
  } else {
    SetItemIndex(I);
  }
}

// Runs for a row choice as well as for a colour set in code. Only the row choice derives FColor
// from the row; SetColor, SelectColorEntry and SetShowAutoColor hold FSettingColor to keep the
// colour they work with.
void TkdBarColorCombo::Change() {
  if (!FSettingColor) FColor = ColorOfIndex(GetItemIndex());
  TkdBarCustomCombo::Change();
}

void TkdBarColorCombo::SetAutoColor(TColor Value) {
  FAutoColor = Value;
  if (!FShowAutoColor) return;
  // FColor stays as it is, but its row may differ now: it may have become the automatic colour, or
  // have stopped being it and need a table row or -1.
  SelectColorEntry();
  UpdateViews();
}

void TkdBarColorCombo::SetAutoColorText(const std::string& Value) {
  if (Value == FAutoColorText) return;
  FAutoColorText = Value;
  if (!FShowAutoColor) return;
  // Row 0 is the automatic entry only while it is shown, which the check above ensures. Hidden,
  // the text just waits for SetShowAutoColor to insert it.
  GetItems()->Put(0, Value);
  UpdateViews();
}

void TkdBarColorCombo::SetCustomColorText(const std::string& Value) {
  if (Value == FCustomColorText) return;
  FCustomColorText = Value;
  UpdateViews();
}

void TkdBarColorCombo::SetShowAutoColor(bool Value) {
  if (Value == FShowAutoColor) return;
  // Taken before the flag changes, since AutoOffset depends on it.
  const int32_t OldCount = kColorCount + AutoOffset();
  {
    // The entries move by one: the selection follows the colour, not the row.
    TScopedValue Setting(FSettingColor, true);
    // Set before the list changes, so that a row looked up during the insert or delete already
    // uses the new offset.
    FShowAutoColor = Value;
    if (Value)
      GetItems()->Insert(0, FAutoColorText);
    else
      GetItems()->Delete(0);
  }
  // Only a drop-down that showed exactly all rows grows or shrinks with the list, for example from
  // 16 to 17. A count chosen otherwise, such as 8, is kept.
  if (GetDropDownCount() == OldCount) SetDropDownCount(kColorCount + AutoOffset());
  SelectColorEntry();
  UpdateViews();
}

void TkdBarColorCombo::SetShowCustomColorButton(bool Value) {
  if (Value == FShowCustomColorButton) return;
  FShowCustomColorButton = Value;
  UpdateViews();
}

// Gives the next DoClick its start colour. The mark lasts for that one click, as DoClick clears it
// on leaving.
void TkdBarColorCombo::CustomButtonUsed(TColor Start) {
  FCustomButtonUsed = true;
  FCustomButtonColor = Start;
}

void TkdBarColorCombo::DoClick() {
  // The mark goes in every case, an exception from the handler or the dialog included.
  TScopeExit ClearMark([this] { FCustomButtonUsed = false; });
  TkdBarCustomCombo::DoClick();
  if (OnClick || GetReadOnly()) return;
  TColorDialog* D = GetColorDialog();
  // From the custom button the dialog starts at the colour being shown or edited, which may differ
  // from the committed FColor used for an ordinary click.
  D->SetColor(FCustomButtonUsed ? FCustomButtonColor : FColor);
  if (D->Execute()) SetColor(D->GetColor());
}

// Paints the text part first, then the swatch as three nested rectangles. Index -1 stands for a
// colour outside the list and takes the custom text.
void TkdBarColorCombo::DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) {
  if (OnDrawItem) {
    TkdBarCustomCombo::DrawItem(Index, R, State, DC, InField);
    return;
  }
  const TRowColors Colors = RowColors(DC, State, InField);
  const std::string Text = Index >= 0 && Index < GetItems()->GetCount() ? GetItems()->Get(Index) : FCustomColorText;
  // The swatch is left out only for a row of -1 whose FColor is negative and no system colour, as
  // there is no colour to show then.
  const bool Swatch = Index != -1 || static_cast<int32_t>(FColor) >= 0 || IsSystemColor(FColor);
  RECT TextRect = R;
  // A row narrower than the swatch gives it all its width, leaving an empty text area instead of
  // an inverted one.
  if (Swatch) TextRect.left = std::min<LONG>(R.left + kSwatchWidth, R.right);
  FillRowRect(DC, TextRect, Colors.Back);
  DrawRowText(DC, TextRect, TextRect.left + 1, Text, Colors.Text);
  if (Swatch) {
    RECT S{R.left, R.top, TextRect.left, R.bottom};
    // The row fill above covered only the text area, so this outer frame supplies the background
    // around the swatch. In a swatch 30 wide the shadow frame is then 28 wide and the colour
    // inside it 26.
    HBRUSH Back = CreateSolidBrush(Colors.Back);
    FrameRect(DC, &S, Back);
    DeleteObject(Back);
    InflateRect(&S, -1, -1);
    FrameRect(DC, &S, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&S, -1, -1);
    FillRowRect(DC, S, ColorToRGB(ColorOfIndex(Index)));
  }
  if (State.Contains(odFocused)) DrawFocusRect(DC, &R);
}

void TkdBarColorCombo::MeasureItem(int32_t Index, int32_t& Height) {
  if (OnMeasureItem) {
    TkdBarCustomCombo::MeasureItem(Index, Height);
    return;
  }
  // The index plays no part, so rows have one height: a text height of 13 gives 17.
  Height = ComboRowTextSize(this, "0").cy + 4;
}

int32_t TkdBarColorCombo::GetItemWidth(int32_t Index) { return TkdBarCustomCombo::GetItemWidth(Index) + kSwatchWidth; }

// ---------------------------------------------------------------------------------------
// TkdBarColorComboControl

TkdBarColorCombo* TkdBarColorComboControl::ColorCombo() const { return dynamic_cast<TkdBarColorCombo*>(Item()); }

// Keeps the button's width at a multiple of 7 plus 4. A height of 22 gives (18 / 7) * 7 + 4 = 18.
// The button is dropped, by returning 0, unless it is narrower than half the control: at height 22
// a width of 38 shows it and 37 does not.
int32_t TkdBarColorComboControl::CustomButtonWidth(int32_t Height, int32_t Width) {
  const int32_t W = ((Height - 4) / 7) * 7 + 4;
  return W < Width / 2 ? W : 0;
}

// Keeps the hot look while the dialog is open, even when the mouse has moved away.
bool TkdBarColorComboControl::IsHot() const { return TkdBarComboControl::IsHot() || FExecuting; }

void TkdBarColorComboControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  TkdBarColorCombo* C = ColorCombo();
  const int32_t W = C && C->GetShowCustomColorButton() ? CustomButtonWidth(R.bottom - R.top, R.right - R.left) : 0;
  RECT Combo = R;
  Combo.right -= W;
  TkdBarComboControl::Paint(DC, Combo, PaintType);
  // Cleared before the early return, so that a button no longer painted cannot be hit through its
  // old rectangle.
  FCustomButtonRect = RECT{0, 0, 0, 0};
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (W == 0 || !Painter || !FParent) return;
  TkdBarPaintWindow Window;
  TkdBarPaintView V;
  DescribeView(DC, PaintType, Window, V);
  const RECT Button{Combo.right, R.top, R.right, R.bottom};
  Painter->DrawEllipsisButton(V, DC, FExecuting, IsHot(), FCustomButtonRect, Button);
}

void TkdBarColorComboControl::CustomButtonClick() {
  TkdBarColorCombo* C = ColorCombo();
  if (!C || !C->GetEnabled()) return;
  // During editing the row in the editor counts, not the committed one. A row of -1 makes
  // ColorOfIndex return FColor.
  C->CustomButtonUsed(C->ColorOfIndex(FEditing ? GetCurItemIndex() : C->GetItemIndex()));
  // The button shows pressed while the dialog is open.
  const TLifeFlag::TWatch Alive = FLife.Watch();
  SetExecuting(true);
  TkdBarItemControl::Click();
  // The click runs handlers and a dialog, during which this control may be destroyed. The watch
  // was taken beforehand so that no member is touched in that case.
  if (Alive.Alive()) SetExecuting(false);
}

void TkdBarColorComboControl::Press(bool ByMouse) {
  // Press receives no coordinates, so the cursor position is read and converted to the parent's
  // client area, the system FCustomButtonRect is kept in. A press from the keyboard skips the
  // test.
  if (ByMouse && FParent && FParent->HandleAllocated()) {
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(FParent->GetHandle(), &P);
    if (PtInRect(&FCustomButtonRect, P)) {
      CustomButtonClick();
      return;
    }
  }
  TkdBarComboControl::Press(ByMouse);
}

LRESULT TkdBarColorComboControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  if (Msg == WM_LBUTTONDOWN && FWindow && FParent && FParent->HandleAllocated()) {
    // The signed 16-bit casts keep coordinates left of or above the window negative: 0xFFFB
    // becomes -5, not 65531.
    POINT P{static_cast<int16_t>(LOWORD(LParam)), static_cast<int16_t>(HIWORD(LParam))};
    // The message is relative to the control's own window, while the button's rectangle is in the
    // parent's coordinates.
    MapWindowPoints(FWindow, FParent->GetHandle(), &P, 1);
    if (PtInRect(&FCustomButtonRect, P)) {
      Handled = true;
      // Nothing but the return may follow, since the control may be gone after the click.
      CustomButtonClick();
      return 0;
    }
  }
  // Ctrl+Enter without Alt is the keyboard way to the button, available only while the button is
  // switched on.
  if (Msg == WM_KEYDOWN && WParam == VK_RETURN && (GetKeyState(VK_CONTROL) & 0x8000) &&
      !(GetKeyState(VK_MENU) & 0x8000) && ColorCombo() && ColorCombo()->GetShowCustomColorButton()) {
    Handled = true;
    CustomButtonClick();
    return 0;
  }
  return TkdBarComboControl::WndProc(Msg, WParam, LParam, Handled);
}

// ---------------------------------------------------------------------------------------
// TkdBarFontNameCombo

namespace {

struct TFontFamilyEntry {
  std::string Name;
  bool TrueType;
};

// Called by the system for each font found; Param carries the vector to fill. Returning 1 keeps
// the enumeration going, as 0 would stop it.
int AddComboFontFamily(const LOGFONTA* Font, const TEXTMETRICA*, DWORD Type, LPARAM Param) {
  reinterpret_cast<std::vector<TFontFamilyEntry>*>(Param)->push_back(
      {Font->lfFaceName, (Type & TRUETYPE_FONTTYPE) != 0});
  return 1;
}

// Stores the TrueType mark in the row's object slot as the value 1 or 0. It is not a real object
// and must not be dereferenced or freed.
TObject* FontTypeObject(bool TrueType) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(TrueType ? 1 : 0)); }

}  // namespace

TkdBarFontNameCombo::TkdBarFontNameCombo(TComponent* AOwner) : TkdBarCustomCombo(AOwner) {
  ExtItemsInitialization();
  SetDropDownCount(12);
  SetWidth(160);
  FillFontList();
  SetSorted(true);
}

void TkdBarFontNameCombo::FillFontList() {
  // There are no printer fonts apart from the screen's: the screen's list serves.
  std::vector<TFontFamilyEntry> Families;
  HDC DC = GetDC(nullptr);
  LOGFONTA Want{};
  // This character set with an empty face name asks for all families in all character sets. The
  // same family can therefore arrive several times and is reduced to one entry below.
  Want.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(DC, &Want, &AddComboFontFamily, reinterpret_cast<LPARAM>(&Families), 0);
  ReleaseDC(nullptr, DC);
  // Sorted without regard to case; a name that comes again keeps its first mark.
  std::stable_sort(Families.begin(), Families.end(), [](const TFontFamilyEntry& A, const TFontFamilyEntry& B) {
    return AnsiCompareText(A.Name, B.Name) < 0;
  });
  // std::unique joins only neighbours, so it relies on the sort above having used a comparison
  // that ignores case too.
  Families.erase(
      std::unique(Families.begin(), Families.end(),
                  [](const TFontFamilyEntry& A, const TFontFamilyEntry& B) { return AnsiSameText(A.Name, B.Name); }),
      Families.end());
  TUpdateScope Update(GetItems());
  GetItems()->Clear();
  for (const TFontFamilyEntry& F : Families) GetItems()->AddObject(F.Name, FontTypeObject(F.TrueType));
}

bool TkdBarFontNameCombo::IsTrueType(int32_t Index) const {
  return Index >= 0 && Index < GetItems()->GetCount() && GetItems()->GetObject(Index) == FontTypeObject(true);
}

// While a link has the focus, only names in the list or an empty text are accepted, and a match
// takes the list's spelling. Any other text is dropped silently and the old one stays. Without
// focus the value passes unchanged, so a font missing on this machine can still be set from code.
void TkdBarFontNameCombo::SetText(const std::string& Value) {
  std::string Text = Value;
  if (GetFocusedItemLink()) {
    const int32_t I = FindItem(Value);
    if (I < 0 && !Value.empty()) return;
    if (I >= 0) Text = GetItems()->Get(I);
  }
  TkdBarCustomCombo::SetText(Text);
}

void TkdBarFontNameCombo::DoClick() {
  TkdBarCustomCombo::DoClick();
  if (OnClick || GetReadOnly()) return;
  TFontDialog* D = GetFontDialog();
  D->GetFont()->SetName(GetText());
  // Only the font's name is taken from the dialog; size and style are ignored. It goes through
  // SetText, so the rule for a focused combo applies here as well.
  if (D->Execute()) SetText(D->GetFont()->GetName());
}

void TkdBarFontNameCombo::DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) {
  // A text that matches no row has no font mark to show, so the base class draws it.
  if (OnDrawItem || Index < 0 || Index >= GetItems()->GetCount()) {
    TkdBarCustomCombo::DrawItem(Index, R, State, DC, InField);
    return;
  }
  const TRowColors Colors = RowColors(DC, State, InField);
  FillRowRect(DC, R, Colors.Back);
  TBitmap* Glyph = IsTrueType(Index) ? TrueTypeFontGlyph() : NonTrueTypeFontGlyph();
  // Stays at the left edge if there is no glyph. With a glyph 12 wide in a row starting at 0, the
  // text begins at 14.
  int32_t GlyphRight = R.left;
  if (Glyph && !Glyph->GetEmpty()) {
    const int32_t W = Glyph->GetWidth(), H = Glyph->GetHeight();
    const int32_t Top = (R.top + R.bottom - H) / 2;
    TkdGlyphDrawParams P;
    P.DC = DC;
    P.FaceRect = RECT{R.left, Top, R.left + W, Top + H};
    P.GlyphRect = P.FaceRect;
    P.Bitmap = Glyph;
    P.TransparentFace = true;
    if (TkdBarManager* M = GetBarManager()) P.ImageBkColor = M->GetImageListBkColor();
    DrawItemGlyph(P);
    GlyphRight = R.left + W;
  }
  DrawRowText(DC, R, GlyphRight + 2, GetItems()->Get(Index), Colors.Text);
  if (State.Contains(odFocused)) DrawFocusRect(DC, &R);
}

// The TrueType glyph's width is used for both kinds of font.
int32_t TkdBarFontNameCombo::GetItemWidth(int32_t Index) {
  TBitmap* Glyph = TrueTypeFontGlyph();
  return TkdBarCustomCombo::GetItemWidth(Index) + (Glyph ? Glyph->GetWidth() : 0) + 1;
}

// ---------------------------------------------------------------------------------------
// TkdBarImageCombo

TkdBarImageCombo::TkdBarImageCombo(TComponent* AOwner)
    : TkdBarCustomCombo(AOwner), FImagesLink(std::make_unique<TChangeLink>()) {
  ExtItemsInitialization();
  FImagesLink->OnChange = MakeEvent(this, &TkdBarImageCombo::ImagesChanged);
  FHideEditor = true;
}

// Unregisters the change link and the free notification while FImagesLink still exists, so the
// image list is not left pointing at a dead combo.
TkdBarImageCombo::~TkdBarImageCombo() { SetImageList(nullptr); }

// Does not take ownership of the list. The change link reports altered images and the free
// notification reports the list's end; both must leave the old list before the pointer moves to
// the new one.
void TkdBarImageCombo::SetImageList(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImagesLink.get());
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImagesLink.get());
    FImages->FreeNotification(this);
  }
  ImagesChanged(nullptr);
}

void TkdBarImageCombo::Notification(TComponent* AComponent, TOperation Operation) {
  TkdBarCustomCombo::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    // The pointer is cleared directly because the list is going away; SetImageList would still
    // call into it.
    FImages = nullptr;
    ImagesChanged(nullptr);
  }
}

void TkdBarImageCombo::ImagesChanged(TObject*) {
  // A link without a control, or with one of another type, fails the cast and is passed over.
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (auto* V = dynamic_cast<TkdBarImageComboControl*>(GetLink(I)->GetControl())) V->ImagesChanged();
  UpdateViews();
}

void TkdBarImageCombo::SetShowText(bool Value) {
  if (Value == FShowText) return;
  FShowText = Value;
  // Showing or hiding the text changes what GetItemWidth returns, so a repaint alone would not do.
  RealignWindows();
  UpdateViews();
}

// Image numbers are kept in the row's object slot plus one, so an empty slot reads as -1, no
// image, and image 0 is stored as 1.
int32_t TkdBarImageCombo::GetImageIndexes(int32_t Index) const {
  if (Index < 0 || Index >= GetItems()->GetCount()) return -1;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(GetItems()->GetObject(Index))) - 1;
}

void TkdBarImageCombo::SetImageIndexes(int32_t Index, int32_t Value) {
  if (Index < 0 || Index >= GetItems()->GetCount()) return;
  // Values below -1 count as no image: -5 is raised to -1 and stored as 0.
  GetItems()->PutObject(Index, reinterpret_cast<TObject*>(static_cast<intptr_t>(std::max(Value, -1) + 1)));
  if (Index == GetCurItemIndex()) UpdateViews();
}

std::vector<int32_t> TkdBarImageCombo::ReadImageIndexes() const {
  std::vector<int32_t> Out;
  for (int32_t I = 0; I < GetItems()->GetCount(); ++I) Out.push_back(GetImageIndexes(I));
  return Out;
}

void TkdBarImageCombo::WriteImageIndexes(const std::vector<int32_t>& Values) {
  // Surplus values are ignored and surplus rows keep their image: three values for five rows
  // change the first three.
  const size_t N = std::min(Values.size(), static_cast<size_t>(GetItems()->GetCount()));
  for (size_t I = 0; I < N; ++I) SetImageIndexes(static_cast<int32_t>(I), Values[I]);
}

void TkdBarImageCombo::DrawItem(int32_t Index, const RECT& R, TOwnerDrawState State, HDC DC, bool InField) {
  if (!FImages || OnDrawItem) {
    TkdBarCustomCombo::DrawItem(Index, R, State, DC, InField);
    return;
  }
  const TRowColors Colors = RowColors(DC, State, InField);
  FillRowRect(DC, R, Colors.Back);
  const int32_t W = FImages->GetWidth(), H = FImages->GetHeight();
  const int32_t Image = Index >= 0 ? GetImageIndexes(Index) : -1;
  // An image number may lie beyond the current list, for instance after the list was exchanged.
  // Such a row is drawn as one without an image.
  const bool Valid = Image >= 0 && Image < FImages->GetCount();
  RECT Box;
  // Beside a text the image sits at the left edge; alone it is centred, so an image 16 wide in a
  // row 100 wide starts at 42.
  Box.left = FShowText ? R.left + 1 : (R.left + R.right - W) / 2;
  Box.top = (R.top + R.bottom - H) / 2;
  Box.right = Box.left + W;
  Box.bottom = Box.top + H;
  if (Valid) {
    ImageList_Draw(FImages->GetHandle(), Image, DC, Box.left, Box.top, ILD_NORMAL);
  } else if (!GetFocusedItemLink()) {
    // Without an image the box keeps its room only while someone edits (so the text
    // does not jump under the caret).
    Box.right = Box.left;
  }
  if (FShowText) {
    const std::string Text = Index >= 0 && Index < GetItems()->GetCount() ? GetItems()->Get(Index) : GetText();
    // With an image 16 wide and a row starting at 0 the text begins at 19; with the box collapsed
    // it begins at 3.
    DrawRowText(DC, R, Box.right + 2, Text, Colors.Text);
  }
  if (State.Contains(odFocused)) DrawFocusRect(DC, &R);
}

void TkdBarImageCombo::MeasureItem(int32_t Index, int32_t& Height) {
  TkdBarCustomCombo::MeasureItem(Index, Height);
  // Leaves a pixel above and below the image, so one 16 high needs at least 18. A height set by an
  // OnMeasureItem handler is final.
  if (FImages && !OnMeasureItem) Height = std::max(Height, FImages->GetHeight() + 2);
}

int32_t TkdBarImageCombo::GetItemWidth(int32_t Index) {
  if (!FImages) return TkdBarCustomCombo::GetItemWidth(Index);
  return (FShowText ? TkdBarCustomCombo::GetItemWidth(Index) : 0) + FImages->GetWidth() + 2;
}

void TkdBarImageCombo::DoClick() {
  TkdBarCustomCombo::DoClick();
  if (OnClick || GetReadOnly()) return;
  // The form lives on the stack until the end of this method, so its list box can still be read
  // after the dialog has closed.
  TkdBarImageComboSelectForm Form(nullptr, this);
  const TModalResult Result = RunDialogForm(Form, TkdBarImageComboSelectForm::TestDriver);
  if (Result == mrOk) SetItemIndex(Form.lbItems->GetItemIndex());
}

// ---------------------------------------------------------------------------------------
// The image combo's selection dialog

namespace {

// A list box whose rows the combo measures and draws.
class TImageComboSelectList : public TListBox {
 public:
  TImageComboSelectList(TComponent* AOwner, TkdBarImageCombo* Combo) : TListBox(AOwner), FCombo(Combo) {}

 protected:
  void MeasureItem(int32_t Index, int32_t& Height) override { FCombo->MeasureItem(Index, Height); }
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override {
    // The false marks a list row rather than the bar's field, so a selected row gets the highlight
    // colours.
    FCombo->DrawItem(Index, RECT{Rect.left, Rect.top, Rect.right, Rect.bottom}, State, GetCanvas()->GetHandle(), false);
  }

 private:
  TkdBarImageCombo* FCombo;
};

}  // namespace

// Lays the dialog out from the size of a "0" in the bar font. A digit of 6 by 13 gives W = 6, a
// button height H of 22 and a gap G of 5, with buttons 72 wide.
TkdBarImageComboSelectForm::TkdBarImageComboSelectForm(TComponent* AOwner, TkdBarImageCombo* Combo)
    : TForm(AOwner), FCombo(Combo) {
  SetBorderStyle(bsDialog);
  SetCaption(GetResourceText(SkdSelectItem));
  SetPosition(poScreenCenter);
  if (TkdBarManager* M = Combo->GetBarManager(); M && M->GetFont()) GetFont()->Assign(M->GetFont());
  const SIZE Zero = ComboRowTextSize(Combo, "0");
  const int32_t W = Zero.cx, H = MulDiv(Zero.cy, 5, 3), G = H / 4;
  auto* List = new TImageComboSelectList(this, Combo);
  lbItems = List;
  lbItems->SetParent(this);
  lbItems->SetStyle(lbOwnerDrawVariable);
  // The combo draws these rows by index from its own items, so the copy must keep the same order
  // and count.
  lbItems->GetItems()->Assign(Combo->GetItems());
  int32_t RowHeight = 0;
  // The first row's height stands for all rows when sizing the box. An empty combo leaves it at 0
  // and the minimum below applies.
  if (Combo->GetItems()->GetCount() > 0) Combo->MeasureItem(0, RowHeight);
  const int32_t Rows = std::min(Combo->GetItems()->GetCount(), Combo->GetDropDownCount());
  // The box is at least as high as the two buttons with their gap: 2 * 22 + 5 + 4 = 53. Eight rows
  // of 17 give 140.
  const int32_t BoxHeight = std::max(Rows * RowHeight, 2 * H + G) + 4;
  const int32_t BoxWidth = Combo->CalcDropDownWidth();
  lbItems->SetBounds(G, G, BoxWidth, BoxHeight);
  lbItems->OnDblClick = [this](TObject*) { SetModalResult(mrOk); };
  // Room for the list, one button column and three gaps. A box 150 wide gives 150 + 72 + 15 = 237,
  // which puts the buttons at 160, one gap to the right of the box.
  SetClientWidth(BoxWidth + 12 * W + 3 * G);
  SetClientHeight(BoxHeight + 2 * G);
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(GetClientWidth() - G - 12 * W, G, 12 * W, H);
  btOk->SetCaption("OK");
  btOk->SetDefault(true);
  btOk->SetModalResult(mrOk);
  btCancel = new TButton(this);
  btCancel->SetParent(this);
  btCancel->SetBounds(GetClientWidth() - G - 12 * W, G + H + G, 12 * W, H);
  btCancel->SetCaption("Cancel");
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
  const int32_t Index = Combo->GetItemIndex();
  // A combo without a selected row has index -1, and the list then opens with no row chosen by
  // this code.
  if (Index >= 0 && Index < lbItems->GetItems()->GetCount()) lbItems->SetItemIndex(Index);
}
