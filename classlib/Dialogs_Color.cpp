// The colour dialog: TColorDialog and the form it shows (classlib/Dialogs.h).
#include <algorithm>

#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Graphics.h"
#include "classlib/Scopes.h"
#include "classlib/Format.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/win32_user.h"
#include "platform/InterfaceTexts.h"

// Lets the user pick a colour from basic cells, custom cells or typed red, green and blue numbers.
// Execute builds a form, loads it with the dialog's colour, custom colours and options, runs it,
// and copies the result back only after OK. In the form the three edit boxes are the one store of
// the current colour: a click on a cell writes them through SetColor, and the sample, the add
// button and OK read them through ReadPart. They hold the colour even while the right-hand part is
// hidden, so the compact form works the same way. FCustomIndex, the slot the next add fills, is
// shared by clicking, adding and painting.
KLV_CLASS_IMPL(TColorDialog)
KLV_CLASS_IMPL(TColorDialogForm)

std::function<void(TColorDialogForm&)> TColorDialogForm::TestDriver;

namespace {

namespace kp = klv::platform;

// The sixteen colours of the standard palette, then eight hues in four shades.
constexpr COLORREF kStandardColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// The values are 00BBGGRR, so 0x0080FF is red 255, green 128, blue 0: an orange.
constexpr COLORREF kHues[8] = {0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF80, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};

// Works on one part in int arithmetic, and each result fits in a byte. A part of 128 gives 191,
// 159, 96 and 64 for steps 0 to 3; a part of 0 gives 127, 63, 0 and 0.
uint8_t Shade(uint8_t Part, int32_t Step) {
  // Step 0 and 1 lighten towards white, 2 and 3 darken towards black.
  switch (Step) {
    case 0: return static_cast<uint8_t>(Part + (255 - Part) / 2);
    case 1: return static_cast<uint8_t>(Part + (255 - Part) / 4);
    case 2: return static_cast<uint8_t>(Part * 3 / 4);
    default: return static_cast<uint8_t>(Part / 2);
  }
}

// Reads one box as 0 to 255, ignoring blanks around the number. The digit test comes before the
// conversion, so a sign or a letter is refused there, and V is compared only once TryStrToInt has
// filled it. On False, Part is left as it was.
bool ReadPart(const TEdit* Edit, uint8_t& Part) {
  int32_t V;
  const std::string T = Trim(Edit->GetText());
  if (T.empty() || T.find_first_not_of("0123456789") != std::string::npos || !TryStrToInt(T, V) || V > 255)
    return false;
  Part = static_cast<uint8_t>(V);
  return true;
}

// "ColorA" to "ColorP".
std::string CustomColorName(int32_t Index) { return std::string("Color") + char('A' + Index); }

// Takes one to six hexadecimal digits, so "FF" counts as 0000FF, which is red. These checks also
// keep stoul from throwing, since its input is not empty, holds only digits and is short enough to
// fit. Everything else gives white.
COLORREF ReadCustomColor(const TStrings& List, int32_t Index) {
  const std::string T = Trim(List.GetValues(CustomColorName(Index)));
  if (T.empty() || T.size() > 6 || T.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return 0xFFFFFF;
  return static_cast<COLORREF>(std::stoul(T, nullptr, 16));
}

}  // namespace

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner), FCustomColors(std::make_unique<TStringList>()) {}

// Defined here because the header only declares TStringList, and the unique_ptr needs the complete
// type to delete it.
TColorDialog::~TColorDialog() = default;

// Hands out the dialog's own list: changes made through the pointer count for the next Execute,
// and the dialog keeps ownership.
TStrings* TColorDialog::GetCustomColors() const { return FCustomColors.get(); }

// The list object stays the same, so a pointer obtained earlier from GetCustomColors remains
// valid.
void TColorDialog::SetCustomColors(TStrings* Value) { FCustomColors->Assign(Value); }

bool TColorDialog::Execute() {
  TColorDialogForm Form(nullptr);
  Form.SetColor(FColor);
  for (int32_t I = 0; I < TColorDialogForm::kCustomColorCount; ++I)
    Form.CustomColors[I] = ReadCustomColor(*FCustomColors, I);
  // With both options set, the prevention makes the next call return at once, so the form does not
  // widen. SetFullOpen is also called with False, which sets the compact width.
  Form.SetPreventFullOpen(FOptions.Contains(cdPreventFullOpen));
  Form.SetFullOpen(FOptions.Contains(cdFullOpen));
  const TModalResult Result = RunDialogForm(Form, TColorDialogForm::TestDriver);
  COLORREF C;
  // A test driver can set mrOk without going through Accept, so the parts are checked again here.
  // Nothing has been written to the dialog yet when this returns False.
  if (Result != mrOk || !Form.GetColor(C)) return false;
  FColor = static_cast<TColor>(C);
  // Writes all sixteen slots, so entries that were missing or unreadable come back as FFFFFF. The
  // mask and the width of 6 keep each value at exactly six digits.
  for (int32_t I = 0; I < TColorDialogForm::kCustomColorCount; ++I)
    FCustomColors->SetValues(CustomColorName(I), IntToHex(int64_t(Form.CustomColors[I] & 0xFFFFFF), 6));
  return true;
}

// From index 16 on, each run of eight is one shade of all the hues. Index 25 gives step 9 / 8 = 1
// and hue 9 % 8 = 1, so 255, 128, 0 becomes 255, 159, 63. An index outside the grid gives black.
COLORREF TColorDialogForm::BasicColor(int32_t Index) {
  if (Index < 0 || Index >= kBasicColorCount) return 0;
  if (Index < 16) return kStandardColors[Index];
  const int32_t Step = (Index - 16) / 8;
  const COLORREF H = kHues[(Index - 16) % 8];
  return RGB(Shade(GetRValue(H), Step), Shade(GetGValue(H), Step), Shade(GetBValue(H), Step));
}

TColorDialogForm::TColorDialogForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(kp::InterfaceText(kp::itColorTitle));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // The basic grid is 160 by 120 pixels and the custom grid 160 by 40, which puts ButtonsTop at
  // 202 and makes the client area 180 by 268.
  const int32_t GridW = kBasicColumns * kCellSize, GridH = (kBasicColorCount / kBasicColumns) * kCellSize;
  const int32_t CustomH = (kCustomColorCount / kBasicColumns) * kCellSize;
  std::fill(std::begin(CustomColors), std::end(CustomColors), COLORREF(0xFFFFFF));
  // The left part: basic and custom colours, the button that opens the rest, OK and Cancel.
  auto* lbCustom = new TLabel(this);
  lbCustom->SetParent(this);
  lbCustom->SetBounds(10, GridH + 16, GridW, 16);
  lbCustom->SetCaption(kp::InterfaceText(kp::itCustomColors));
  pbCustom = new TPaintBox(this);
  pbCustom->SetParent(this);
  pbCustom->SetBounds(10, GridH + 34, GridW, CustomH);
  pbCustom->OnPaint = MakeEvent(this, &TColorDialogForm::PaintCustom);
  pbCustom->OnMouseDown = MakeEvent(this, &TColorDialogForm::CustomMouseDown);
  const int32_t ButtonsTop = GridH + 42 + CustomH;
  btDefine = new TButton(this);
  btDefine->SetParent(this);
  btDefine->SetBounds(10, ButtonsTop, GridW, 25);
  btDefine->SetCaption(kp::InterfaceText(kp::itDefineCustomColors));
  btDefine->OnClick = [this](TObject*) { SetFullOpen(true); };
  SetClientWidth(GridW + 20);
  SetClientHeight(ButtonsTop + 66);
  pbBasic = new TPaintBox(this);
  pbBasic->SetParent(this);
  pbBasic->SetBounds(10, 10, GridW, GridH);
  pbBasic->OnPaint = MakeEvent(this, &TColorDialogForm::PaintBasic);
  pbBasic->OnMouseDown = MakeEvent(this, &TColorDialogForm::BasicMouseDown);
  pbSample = new TPaintBox(this);
  pbSample->SetParent(this);
  pbSample->SetBounds(GridW + 20, 10, 100, 30);
  pbSample->OnPaint = MakeEvent(this, &TColorDialogForm::PaintSample);
  // FFullPart collects the controls that SetFullOpen shows and hides together. A control added to
  // the right-hand part must be put in it too, before the loop below hides them all.
  FFullPart.push_back(pbSample);
  const int32_t Names[3] = {kp::itRed, kp::itGreen, kp::itBlue};
  // Addresses of the members, so that one loop can create the boxes and store them. The order must
  // match Names.
  TEdit** Edits[3] = {&edRed, &edGreen, &edBlue};
  for (int32_t I = 0; I < 3; ++I) {
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetBounds(GridW + 20, 50 + I * 26, 45, 20);
    L->SetCaption(kp::InterfaceText(Names[I]));
    auto* E = new TEdit(this);
    E->SetParent(this);
    E->SetBounds(GridW + 70, 48 + I * 26, 50, 22);
    // Three characters still allow 999 or letters, so ReadPart has to check the value anyway.
    E->SetMaxLength(3);
    E->OnChange = MakeEvent(this, &TColorDialogForm::PartChange);
    L->SetFocusControl(E);
    *Edits[I] = E;
    FFullPart.push_back(L);
    FFullPart.push_back(E);
  }
  btAddCustom = new TButton(this);
  btAddCustom->SetParent(this);
  btAddCustom->SetBounds(GridW + 20, ButtonsTop, 110, 25);
  btAddCustom->SetCaption(kp::InterfaceText(kp::itAddToCustomColors));
  btAddCustom->OnClick = [this](TObject*) { AddCustomColor(); };
  FFullPart.push_back(btAddCustom);
  // Matches the initial False of FFullOpen; the controls start at x = 180, just past the compact
  // client width.
  for (TControl* C : FFullPart) C->SetVisible(false);
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(10, ButtonsTop + 33, (GridW - 8) / 2, 25);
  btOk->SetCaption(kp::InterfaceText(kp::itOK));
  btOk->SetDefault(true);
  // OK has no fixed modal result like Cancel's, because Accept may refuse and keep the form open.
  btOk->OnClick = [this](TObject*) { Accept(); };
  btCancel = new TButton(this);
  btCancel->SetParent(this);
  btCancel->SetBounds(10 + (GridW + 8) / 2, ButtonsTop + 33, (GridW - 8) / 2, 25);
  btCancel->SetCaption(kp::InterfaceText(kp::itCancel));
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
}

void TColorDialogForm::SetColor(TColor Value) {
  const COLORREF C = ColorToRGB(Value);
  {
    // Setting a text can fire OnChange while the other boxes still hold the old colour. The flag
    // makes PartChange ignore that; the scope ends before the single repaint below.
    TScopedValue Setting(FSettingParts, true);
    edRed->SetText(IntToStr(GetRValue(C)));
    edGreen->SetText(IntToStr(GetGValue(C)));
    edBlue->SetText(IntToStr(GetBValue(C)));
  }
  pbSample->Invalidate();
}

// Value is written only when all three parts are good, so on False the caller must not rely on it.
bool TColorDialogForm::GetColor(COLORREF& Value) const {
  uint8_t R, G, B;
  if (!ReadPart(edRed, R) || !ReadPart(edGreen, G) || !ReadPart(edBlue, B)) return false;
  Value = RGB(R, G, B);
  return true;
}

int32_t TColorDialogForm::BasicIndexAt(int32_t X, int32_t Y) const {
  // These tests must come before the division: -1 / 20 is 0 and would count as column 0, and an X
  // of 160 would give column 8, the first cell of the next row.
  if (X < 0 || Y < 0 || X >= pbBasic->GetWidth() || Y >= pbBasic->GetHeight()) return -1;
  const int32_t Index = (Y / kCellSize) * kBasicColumns + X / kCellSize;
  return Index < kBasicColorCount ? Index : -1;
}

// Goes through the boxes one by one instead of calling GetColor, so that the first bad one can be
// focused. It only sets the modal result; Execute fetches the colour afterwards.
bool TColorDialogForm::Accept() {
  for (TEdit* E : {edRed, edGreen, edBlue}) {
    uint8_t Part;
    if (!ReadPart(E, Part)) return RefuseDialogEntry(E, kp::InterfaceText(kp::itColorPartInvalid));
  }
  SetModalResult(mrOk);
  return true;
}

void TColorDialogForm::PaintBasic(TObject*) {
  TCanvas* C = pbBasic->GetCanvas();
  for (int32_t I = 0; I < kBasicColorCount; ++I) {
    const int32_t X = (I % kBasicColumns) * kCellSize, Y = (I / kBasicColumns) * kCellSize;
    C->GetBrush()->SetColor(clBtnShadow);
    // An 18-pixel square in the shadow colour, then a 16-pixel one in the cell's colour on top,
    // which leaves a frame one pixel wide.
    C->FillRect(Rect(X + 1, Y + 1, X + kCellSize - 1, Y + kCellSize - 1));
    C->GetBrush()->SetColor(static_cast<TColor>(BasicColor(I)));
    C->FillRect(Rect(X + 2, Y + 2, X + kCellSize - 2, Y + kCellSize - 2));
  }
}

void TColorDialogForm::PaintSample(TObject*) {
  TCanvas* C = pbSample->GetCanvas();
  COLORREF Value;
  C->GetBrush()->SetColor(clBtnShadow);
  C->FillRect(Rect(0, 0, pbSample->GetWidth(), pbSample->GetHeight()));
  // A part that is no number shows the sample empty, not a guess.
  C->GetBrush()->SetColor(GetColor(Value) ? static_cast<TColor>(Value) : clBtnFace);
  C->FillRect(Rect(1, 1, pbSample->GetWidth() - 1, pbSample->GetHeight() - 1));
}

void TColorDialogForm::PartChange(TObject*) {
  if (!FSettingParts) pbSample->Invalidate();
}

void TColorDialogForm::BasicMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  const int32_t Index = BasicIndexAt(X, Y);
  // Going through SetColor updates the boxes as well as the sample, so OK returns the clicked
  // colour even while the boxes are hidden.
  if (Index >= 0) SetColor(static_cast<TColor>(BasicColor(Index)));
}

int32_t TColorDialogForm::CustomIndexAt(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= pbCustom->GetWidth() || Y >= pbCustom->GetHeight()) return -1;
  const int32_t Index = (Y / kCellSize) * kBasicColumns + X / kCellSize;
  return Index < kCustomColorCount ? Index : -1;
}

// Makes a slot current without touching the parts. Ignoring an index out of range keeps
// FCustomIndex valid for AddCustomColor, which uses it unchecked.
void TColorDialogForm::SelectCustom(int32_t Index) {
  if (Index < 0 || Index >= kCustomColorCount) return;
  FCustomIndex = Index;
  pbCustom->Invalidate();
}

bool TColorDialogForm::AddCustomColor() {
  COLORREF C;
  if (!GetColor(C)) return false;
  CustomColors[FCustomIndex] = C;
  // Slot 15 is followed by slot 0, so further adds overwrite the oldest positions first instead of
  // running past the array.
  FCustomIndex = (FCustomIndex + 1) % kCustomColorCount;
  pbCustom->Invalidate();
  return true;
}

// The order matters: the controls are made visible before the red box is asked whether it can take
// the focus, and the focus moves before the define button is disabled. Before the form is shown,
// as in Execute, the focus is left alone.
void TColorDialogForm::SetFullOpen(bool Value) {
  if (Value && FPreventFullOpen) return;
  FFullOpen = Value;
  for (TControl* C : FFullPart) C->SetVisible(Value);
  const int32_t GridW = kBasicColumns * kCellSize;
  SetClientWidth(Value ? GridW + 140 : GridW + 20);
  // The define button disables itself once pressed; with the focus on it the keys would
  // reach no control, so they go on to the red part that just opened.
  if (Value && GetVisible() && edRed->CanFocus()) SetActiveControl(edRed);
  btDefine->SetEnabled(!Value && !FPreventFullOpen);
}

void TColorDialogForm::SetPreventFullOpen(bool Value) {
  FPreventFullOpen = Value;
  // Closing passes the check in SetFullOpen, which stops only opening. Lifting the prevention
  // later does not reopen the part; it just enables the define button again.
  if (Value && FFullOpen) SetFullOpen(false);
  btDefine->SetEnabled(!FFullOpen && !FPreventFullOpen);
}

// Draws from CustomColors and FCustomIndex, so code that changes either while the form is shown
// must invalidate pbCustom. Writing to the array alone does not repaint.
void TColorDialogForm::PaintCustom(TObject*) {
  TCanvas* C = pbCustom->GetCanvas();
  for (int32_t I = 0; I < kCustomColorCount; ++I) {
    const int32_t X = (I % kBasicColumns) * kCellSize, Y = (I / kBasicColumns) * kCellSize;
    // The slot the next Add fills is framed in the text colour.
    C->GetBrush()->SetColor(I == FCustomIndex ? clWindowText : clBtnShadow);
    C->FillRect(Rect(X + 1, Y + 1, X + kCellSize - 1, Y + kCellSize - 1));
    C->GetBrush()->SetColor(static_cast<TColor>(CustomColors[I]));
    C->FillRect(Rect(X + 2, Y + 2, X + kCellSize - 2, Y + kCellSize - 2));
  }
}

void TColorDialogForm::CustomMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  const int32_t Index = CustomIndexAt(X, Y);
  if (Index < 0) return;
  // The clicked slot becomes current and its colour goes into the parts, so the user can adjust
  // the numbers and press the add button to replace that same slot. An unused slot loads white,
  // 255 in each part.
  SelectCustom(Index);
  SetColor(static_cast<TColor>(CustomColors[Index]));
}
