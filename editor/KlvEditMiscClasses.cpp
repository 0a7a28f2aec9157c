// The edit control's option objects: the selection colours, the gutter and the bookmark
// options, and colours read from their text form.
#include "editor/KlvEditMiscClasses.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// ---- Colours ----------------------------------------------------------------------------

namespace klv::editor {

// Works by letting StringToColor raise: the assignment happens only after it returns, so a text
// that can't be read leaves Color with the value the caller had in it. Exceptions other than
// EConvertError pass through.
bool ColorFromText(const std::string& Text, TColor& Color) {
  try {
    Color = StringToColor(Text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace klv::editor

// ---- TKlvSelectedColor ----------------------------------------------------------------

KLV_CLASS_IMPL(TKlvSelectedColor)

void TKlvSelectedColor::Assign(TPersistent* Source) {
  // The cast also fails for a null Source, which then goes to the inherited Assign like an object
  // of a foreign class. Both fields are written directly rather than through the setters, so
  // OnChange comes once, when both colours are in place.
  if (auto* Src = dynamic_cast<TKlvSelectedColor*>(Source)) {
    FBG = Src->FBG;
    FFG = Src->FFG;
    OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

void TKlvSelectedColor::SetBackground(TColor Value) {
  if (FBG == Value) return;
  // Stored before the event, so a handler that reads the colour back gets the new one.
  FBG = Value;
  OnChange(this);
}

void TKlvSelectedColor::SetForeground(TColor Value) {
  if (FFG == Value) return;
  FFG = Value;
  OnChange(this);
}

// ---- TKlvGutter -------------------------------------------------------------------------

KLV_CLASS_IMPL(TKlvGutter)

namespace {
// Writes Field only when Value differs and tells whether it did; the setters below raise their
// event on true. A setter that limits its value does so before the call, so the comparison is with
// what would really be stored: a left offset of -5 over a stored 0 is no change.
template <class T>
bool Store(T& Field, T Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}
}  // namespace

TKlvGutter::TKlvGutter() : FFont(std::make_unique<TFont>()) {
  FFont->SetName("Courier New");
  FFont->SetSize(8);
  FFont->SetStyle({});
  // Connected last, so the default settings above don't go through FontChanged.
  FFont->OnChange = MakeEvent(this, &TKlvGutter::FontChanged);
}

void TKlvGutter::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvGutter*>(Source)) {
    // The font tells through OnChange too; one change is reported for the whole copy.
    {
      // The inner block ends before DoChanged below, since the handler must be back in OnChange by
      // then.
      TScopedValue<TNotifyEvent> Quiet(OnChange, nullptr);
      FFont->Assign(Src->FFont.get());
    }
    FUseFontStyle = Src->FUseFontStyle;
    FColor = Src->FColor;
    FVisible = Src->FVisible;
    FWidth = Src->FWidth;
    FShowLineNumbers = Src->FShowLineNumbers;
    FLeadingZeros = Src->FLeadingZeros;
    FZeroStart = Src->FZeroStart;
    FLeftOffset = Src->FLeftOffset;
    FDigitCount = Src->FDigitCount;
    FRightOffset = Src->FRightOffset;
    FAutoSize = Src->FAutoSize;
    // The source's computed count comes along and holds until the next UpdateDigitCount for this
    // gutter's own lines.
    FAutoSizeDigitCount = Src->FAutoSizeDigitCount;
    DoChanged();
    return;
  }
  TPersistent::Assign(Source);
}

// FDigitCount is the least width here: with 4, a text of 900 lines keeps 4 places and one of 12345
// lines gets 5. OnChange comes only when the number of places changes, not for each added line.
void TKlvGutter::UpdateDigitCount(int32_t ALinesCount) {
  if (FVisible && FAutoSize && FShowLineNumbers) {
    // Counting from zero, the last number is one less: 10000 lines end at 9999 and need 4 places,
    // not 5.
    if (FZeroStart) --ALinesCount;
    int32_t NumberDigits = std::max<int32_t>(static_cast<int32_t>(IntToStr(ALinesCount).size()), FDigitCount);
    // An empty text counted from zero gives -1 here; the minus sign in "-1" must not count as a
    // digit.
    if (ALinesCount < 0) NumberDigits = std::max<int32_t>(1, FDigitCount);
    if (FAutoSizeDigitCount != NumberDigits) {
      FAutoSizeDigitCount = NumberDigits;
      DoChanged();
    }
  } else {
    FAutoSizeDigitCount = FDigitCount;
  }
}

// Pads on the left to FAutoSizeDigitCount places; a longer number is not cut.
std::string TKlvGutter::LineNumberText(int32_t ALineNumber) const {
  if (FZeroStart) --ALineNumber;
  std::string Digits = IntToStr(ALineNumber);
  std::string Result;
  if (static_cast<int32_t>(Digits.size()) < FAutoSizeDigitCount)
    Result.assign(static_cast<size_t>(FAutoSizeDigitCount) - Digits.size(), ' ');
  Result += Digits;
  if (FLeadingZeros)
    for (int32_t i = 0; i < FAutoSizeDigitCount - 1 && i < static_cast<int32_t>(Result.size()); ++i) {
      if (Result[static_cast<size_t>(i)] != ' ') break;
      Result[static_cast<size_t>(i)] = '0';
    }
  return Result;
}

int32_t TKlvGutter::GutterWidth(int32_t ACharWidth) const {
  if (!FVisible) return 0;
  // With line numbers shown FWidth plays no part. The default offsets 16 and 2, 4 places and
  // 8-pixel characters give 16 + 2 + 32 + 2 = 52.
  if (FShowLineNumbers) return FLeftOffset + FRightOffset + ACharWidth * FAutoSizeDigitCount + 2;
  return FWidth;
}

void TKlvGutter::SetAutoSize(bool Value) {
  if (Store(FAutoSize, Value)) DoChanged();
}

void TKlvGutter::SetBorderStyle(TKlvGutterBorderStyle Value) {
  FBorderStyle = Value;
  DoChanged();
}

void TKlvGutter::SetColor(TColor Value) {
  if (Store(FColor, Value)) DoChanged();
}

void TKlvGutter::SetDigitCount(int32_t Value) {
  Value = std::clamp<int32_t>(Value, 2, 12);
  if (Store(FDigitCount, Value)) {
    // Set before DoChanged, so a handler asking for GutterWidth gets the new width; a later
    // UpdateDigitCount may widen it again.
    FAutoSizeDigitCount = FDigitCount;
    DoChanged();
  }
}

void TKlvGutter::SetLeadingZeros(bool Value) {
  if (Store(FLeadingZeros, Value)) DoChanged();
}

void TKlvGutter::SetLeftOffset(int32_t Value) {
  if (Store(FLeftOffset, std::max<int32_t>(0, Value))) DoChanged();
}

void TKlvGutter::SetRightOffset(int32_t Value) {
  if (Store(FRightOffset, std::max<int32_t>(0, Value))) DoChanged();
}

void TKlvGutter::SetShowLineNumbers(bool Value) {
  if (Store(FShowLineNumbers, Value)) DoChanged();
}

void TKlvGutter::SetUseFontStyle(bool Value) {
  if (Store(FUseFontStyle, Value)) DoChanged();
}

void TKlvGutter::SetVisible(bool Value) {
  if (Store(FVisible, Value)) DoChanged();
}

void TKlvGutter::SetWidth(int32_t Value) {
  if (Store(FWidth, std::max<int32_t>(0, Value))) DoChanged();
}

void TKlvGutter::SetZeroStart(bool Value) {
  if (Store(FZeroStart, Value)) DoChanged();
}

// ---- TKlvBookMarkOpt ----------------------------------------------------------------

KLV_CLASS_IMPL(TKlvBookMarkOpt)

void TKlvBookMarkOpt::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvBookMarkOpt*>(Source)) {
    FBookmarkImages = Src->FBookmarkImages;
    // FOwner is not copied from the source: this object's own control has to be told when the list
    // goes, as it now holds the pointer too.
    if (FBookmarkImages && FOwner) FBookmarkImages->FreeNotification(FOwner);
    FDrawBookmarksFirst = Src->FDrawBookmarksFirst;
    FEnableKeys = Src->FEnableKeys;
    FGlyphsVisible = Src->FGlyphsVisible;
    FLeftMargin = Src->FLeftMargin;
    FXoffset = Src->FXoffset;
    OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

void TKlvBookMarkOpt::SetBookmarkImages(TComponent* Value) {
  if (FBookmarkImages == Value) return;
  FBookmarkImages = Value;
  if (FBookmarkImages && FOwner) FBookmarkImages->FreeNotification(FOwner);
  OnChange(this);
}

void TKlvBookMarkOpt::SetDrawBookmarksFirst(bool Value) {
  if (Store(FDrawBookmarksFirst, Value)) OnChange(this);
}

void TKlvBookMarkOpt::SetGlyphsVisible(bool Value) {
  if (Store(FGlyphsVisible, Value)) OnChange(this);
}

void TKlvBookMarkOpt::SetLeftMargin(int32_t Value) {
  if (Store(FLeftMargin, Value)) OnChange(this);
}

// Stored as given, negative values included, unlike the gutter's offsets.
void TKlvBookMarkOpt::SetXoffset(int32_t Value) {
  if (Store(FXoffset, Value)) OnChange(this);
}
