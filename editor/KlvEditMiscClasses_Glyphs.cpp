// The edit control's pictures: a glyph drawn centred on a line (its own bitmap or a
// built-in one), and the built-in images shared by every control that shows them.
#include "editor/KlvEditMiscClasses.h"

#include <algorithm>
#include <memory>

#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// ---- TKlvGlyph ----------------------------------------------------------------------------

KLV_CLASS_IMPL(TKlvGlyph)

TKlvGlyph::TKlvGlyph(HINSTANCE aModule, const std::string& aName, TColor aMaskColor)
    : FGlyph(std::make_unique<TBitmap>()) {
  // An empty name leaves FInternalGlyph null, and the object shows nothing until FGlyph holds a
  // picture.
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
    // The built-in picture is copied into a bitmap this object owns, so either glyph can be
    // destroyed first. A source without one clears ours too, else Draw could fall back to a stale
    // picture.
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
  // A null Source or one of another class fails the cast and is left to the base class.
  TPersistent::Assign(Source);
}

namespace {

// Destination and source of a picture of W x H drawn centred on a line: its middle band
// when the line is lower than the picture.
void CentreOnLine(int32_t X, int32_t Y, int32_t SrcLeft, int32_t W, int32_t H, int32_t LineHeight, TRect& Dest,
                  TRect& Src) {
  // With H 16 and LineHeight 10, Top is 3: source rows 3 to 13 fill the whole line. With
  // LineHeight 21 the picture starts 2 below Y, and the odd pixel is left under it.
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
  // The object's own bitmap wins over the built-in one, and each brings its own mask colour.
  // FVisible is not consulted here.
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
  // Same order of choice as in Draw, so the size reported belongs to the picture drawn.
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
  if (FMaskColor == Value) return;
  FMaskColor = Value;
  OnChange(this);
}

void TKlvGlyph::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  OnChange(this);
}

// ---- TKlvInternalImage --------------------------------------------------------------

KLV_CLASS_IMPL(TKlvInternalImage)

namespace {

struct TInternalResource {
  // Number of live TKlvInternalImage objects that point at Bitmap; at zero the destructor frees
  // bitmap and record.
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
  // The key is the name in upper case, so "Ok" and "OK" share one bitmap. aModule takes no part in
  // the search.
  const std::string Key = UpperCase(Name);
  if (InternalResources)
    for (TInternalResource* R : *InternalResources)
      if (R->Name == Key) {
        ++R->UsageCount;
        FImages = R->Bitmap;
        break;
      }
  if (!FImages) {
    // The unique_ptr holds the bitmap until its record is stored, so a load that throws leaves the
    // store as it was.
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->LoadFromResourceName(aModule, Name);
    if (!InternalResources) InternalResources = new std::vector<TInternalResource*>();
    InternalResources->push_back(new TInternalResource{1, Key, Bitmap.get()});
    FImages = Bitmap.release();
  }
  // Rounds to the nearest width: 50 pixels for 3 images give (50 + 1) / 3 = 17. A Count of zero or
  // less gives 0 instead of a division by zero.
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
    // The erase has shifted the later records, and a bitmap has only one record, so the search
    // ends here.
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
  // The images lie side by side: number 2 at width 16 is read from columns 32 to 48.
  CentreOnLine(X, Y, Number * FWidth, FWidth, FHeight, LineHeight, Dest, Src);
  ACanvas->CopyRect(Dest, FImages->GetCanvas(), Src);
}
