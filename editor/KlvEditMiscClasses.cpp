#include "editor/KlvEditMiscClasses.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// ---- Colours ----------------------------------------------------------------------------

namespace klv::editor {

bool ColorFromText(const std::string& Text, TColor& Color) {
  try {
    Color = StringToColor(Text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace klv::editor

// ---- Handler chains ---------------------------------------------------------------------

KLV_CLASS_IMPL(EKlvMethodChain)
KLV_CLASS_IMPL(TKlvMethodChain)
KLV_CLASS_IMPL(TKlvNotifyEventChain)

void TKlvMethodChain::RaiseNoEvent(const char* Operation) const {
  throw EKlvMethodChain(Format("%s.%s: the parameter `AEvent' must be specified.", {ClassName(), Operation}));
}

void TKlvMethodChain::Fire() {
  // A handler may free the chain (its owner goes away on the event): after each call
  // the walk looks at the watch before touching the chain again.
  const TLifeFlag::TWatch Watch = FLife.Watch();
  ++FFiring;
  TScopeExit Done([&] {
    if (Watch.Alive() && --FFiring == 0) Compact();
  });
  for (size_t i = 0; i < EntryCount(); ++i) {
    if (EntryRemoved(i)) continue;
    try {
      CallEntry(i);
    } catch (const Exception& E) {
      if (!Watch.Alive()) throw;  // no chain left to ask
      if (!DoHandleException(E)) break;
    }
    if (!Watch.Alive()) break;
  }
}

bool TKlvMethodChain::DoHandleException(const Exception& E) {
  if (!FExceptionHandler) {
    if (std::current_exception()) throw;
    throw Exception(E.Message());
  }
  bool DoContinue = true;
  try {
    FExceptionHandler(this, E, DoContinue);
  } catch (...) {
    throw EKlvMethodChain(
        Format("%s.DoHandleException : MUST NOT occur any kind of exception in ExceptionHandler", {ClassName()}));
  }
  return DoContinue;
}

// ---- TKlvSelectedColor ----------------------------------------------------------------

KLV_CLASS_IMPL(TKlvSelectedColor)

void TKlvSelectedColor::Assign(TPersistent* Source) {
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
  FFont->OnChange = MakeEvent(this, &TKlvGutter::FontChanged);
}

void TKlvGutter::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvGutter*>(Source)) {
    // The font tells through OnChange too; one change is reported for the whole copy.
    {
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
    FAutoSizeDigitCount = Src->FAutoSizeDigitCount;
    DoChanged();
    return;
  }
  TPersistent::Assign(Source);
}

void TKlvGutter::UpdateDigitCount(int32_t ALinesCount) {
  if (FVisible && FAutoSize && FShowLineNumbers) {
    if (FZeroStart) --ALinesCount;
    int32_t NumberDigits = std::max<int32_t>(static_cast<int32_t>(IntToStr(ALinesCount).size()), FDigitCount);
    if (ALinesCount < 0) NumberDigits = std::max<int32_t>(1, FDigitCount);
    if (FAutoSizeDigitCount != NumberDigits) {
      FAutoSizeDigitCount = NumberDigits;
      DoChanged();
    }
  } else {
    FAutoSizeDigitCount = FDigitCount;
  }
}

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

void TKlvBookMarkOpt::SetXoffset(int32_t Value) {
  if (Store(FXoffset, Value)) OnChange(this);
}

// ---- TKlvGlyph ----------------------------------------------------------------------------

KLV_CLASS_IMPL(TKlvGlyph)

TKlvGlyph::TKlvGlyph(HINSTANCE aModule, const std::string& aName, TColor aMaskColor)
    : FGlyph(std::make_unique<TBitmap>()) {
  if (!aName.empty()) {
    FInternalGlyph = std::make_unique<TBitmap>();
    FInternalGlyph->LoadFromResourceName(aModule, aName);
    FInternalMaskColor = aMaskColor;
  }
  FGlyph->OnChange = MakeEvent(this, &TKlvGlyph::GlyphChanged);
}

void TKlvGlyph::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvGlyph*>(Source)) {
    FVisible = Src->FVisible;
    FMaskColor = Src->FMaskColor;
    FInternalMaskColor = Src->FInternalMaskColor;
    if (Src->FInternalGlyph) {
      if (!FInternalGlyph) FInternalGlyph = std::make_unique<TBitmap>();
      FInternalGlyph->Assign(Src->FInternalGlyph.get());
    } else {
      FInternalGlyph.reset();
    }
    // One change is reported for the whole copy.
    {
      TScopedValue<TNotifyEvent> Quiet(FGlyph->OnChange, nullptr);
      FGlyph->Assign(Src->FGlyph.get());
    }
    OnChange(this);
    return;
  }
  TPersistent::Assign(Source);
}

namespace {

// Destination and source of a picture of W x H drawn centred on a line: its middle band
// when the line is lower than the picture.
void CentreOnLine(int32_t X, int32_t Y, int32_t SrcLeft, int32_t W, int32_t H, int32_t LineHeight, TRect& Dest,
                  TRect& Src) {
  if (LineHeight < H) {
    const int32_t Top = (H - LineHeight) / 2;
    Src = Rect(SrcLeft, Top, SrcLeft + W, Top + LineHeight);
    Dest = Rect(X, Y, X + W, Y + LineHeight);
  } else {
    const int32_t Top = Y + (LineHeight - H) / 2;
    Src = Rect(SrcLeft, 0, SrcLeft + W, H);
    Dest = Rect(X, Top, X + W, Top + H);
  }
}

}  // namespace

void TKlvGlyph::Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t ALineHeight) {
  TBitmap* Picture = nullptr;
  TColor Mask = clNone;
  if (!FGlyph->GetEmpty()) {
    Picture = FGlyph.get();
    Mask = FMaskColor;
  } else if (FInternalGlyph && !FInternalGlyph->GetEmpty()) {
    Picture = FInternalGlyph.get();
    Mask = FInternalMaskColor;
  }
  if (!Picture) return;
  TRect Dest, Src;
  CentreOnLine(X, Y, 0, Picture->GetWidth(), Picture->GetHeight(), ALineHeight, Dest, Src);
  ACanvas->BrushCopy(Dest, Picture, Src, Mask);
}

int32_t TKlvGlyph::GetWidth() const {
  if (!FGlyph->GetEmpty()) return FGlyph->GetWidth();
  if (FInternalGlyph) return FInternalGlyph->GetWidth();
  return 0;
}

int32_t TKlvGlyph::GetHeight() const {
  if (!FGlyph->GetEmpty()) return FGlyph->GetHeight();
  if (FInternalGlyph) return FInternalGlyph->GetHeight();
  return 0;
}

void TKlvGlyph::SetMaskColor(TColor Value) {
  if (Store(FMaskColor, Value)) OnChange(this);
}

void TKlvGlyph::SetVisible(bool Value) {
  if (Store(FVisible, Value)) OnChange(this);
}

// ---- TKlvInternalImage --------------------------------------------------------------

KLV_CLASS_IMPL(TKlvInternalImage)

namespace {

struct TInternalResource {
  int32_t UsageCount;
  std::string Name;  // upper case
  TBitmap* Bitmap;
};

// The shared bitmap store: created on first use, freed with its last record.
std::vector<TInternalResource*>* InternalResources = nullptr;

}  // namespace

int32_t TKlvInternalImage::SharedResourceCount() {
  return InternalResources ? static_cast<int32_t>(InternalResources->size()) : 0;
}

TKlvInternalImage::TKlvInternalImage(HINSTANCE aModule, int32_t Count, const std::string& Name)
    : FImages(nullptr), FWidth(0), FHeight(0), FCount(Count) {
  const std::string Key = UpperCase(Name);
  if (InternalResources)
    for (TInternalResource* R : *InternalResources)
      if (R->Name == Key) {
        ++R->UsageCount;
        FImages = R->Bitmap;
        break;
      }
  if (!FImages) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->LoadFromResourceName(aModule, Name);
    if (!InternalResources) InternalResources = new std::vector<TInternalResource*>();
    InternalResources->push_back(new TInternalResource{1, Key, Bitmap.get()});
    FImages = Bitmap.release();
  }
  FWidth = Count > 0 ? (FImages->GetWidth() + Count / 2) / Count : 0;
  FHeight = FImages->GetHeight();
}

TKlvInternalImage::~TKlvInternalImage() {
  if (!InternalResources) return;
  for (size_t i = 0; i < InternalResources->size(); ++i) {
    TInternalResource* R = (*InternalResources)[i];
    if (R->Bitmap != FImages) continue;
    if (--R->UsageCount == 0) {
      delete R->Bitmap;
      delete R;
      InternalResources->erase(InternalResources->begin() + static_cast<std::ptrdiff_t>(i));
    }
    break;
  }
  if (InternalResources->empty()) {
    delete InternalResources;
    InternalResources = nullptr;
  }
}

void TKlvInternalImage::Draw(TCanvas* ACanvas, int32_t Number, int32_t X, int32_t Y, int32_t LineHeight) {
  if (Number < 0 || Number >= FCount) return;
  TRect Dest, Src;
  CentreOnLine(X, Y, Number * FWidth, FWidth, FHeight, LineHeight, Dest, Src);
  ACanvas->CopyRect(Dest, FImages->GetCanvas(), Src);
}
