/*
 * Holds the page margins and turns them into pixel positions for one page. The stored lengths are
 * in millimetres; ToMM and FromMM convert between them and the chosen unit. InitPage derives the
 * pixel fields from the printer's metrics and has to run again whenever the page side or the
 * printer changes.
 */
#include "editor/KlvEditPrintMargins.h"

#include <cmath>
#include <string>

KLV_CLASS_IMPL(TKlvEditPrintMargins)

namespace klv::editor {
// So 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double Value) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  return static_cast<int32_t>(std::nearbyint(Value));
}
}  // namespace klv::editor

using klv::editor::RoundHalfEven;

TKlvEditPrintMargins::TKlvEditPrintMargins() = default;

// A unit without a case counts as millimetres and passes through; 500 thousandths of an inch
// become 12.7.
double TKlvEditPrintMargins::ToMM(double Value) const {
  switch (FUnitSystem) {
    case usCM: return Value * 10;
    case usInch: return Value * 25.4;
    case muThousandthsOfInches: return Value * 25.4 / 1000;
    default: return Value;
  }
}

double TKlvEditPrintMargins::FromMM(double Value) const {
  switch (FUnitSystem) {
    case usCM: return Value / 10;
    case usInch: return Value / 25.4;
    case muThousandthsOfInches: return Value * 1000 / 25.4;
    default: return Value;
  }
}

// Lengths are copied without conversion, along with the unit. The pixel fields are left alone
// until InitPage computes them.
void TKlvEditPrintMargins::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvEditPrintMargins*>(Source)) {
    FLeft = Src->FLeft;
    FRight = Src->FRight;
    FTop = Src->FTop;
    FBottom = Src->FBottom;
    FHeader = Src->FHeader;
    FFooter = Src->FFooter;
    FLeftHFTextIndent = Src->FLeftHFTextIndent;
    FRightHFTextIndent = Src->FRightHFTextIndent;
    FHFInternalMargin = Src->FHFInternalMargin;
    FGutter = Src->FGutter;
    FMirrorMargins = Src->FMirrorMargins;
    FUnitSystem = Src->FUnitSystem;
    return;
  }
  inherited::Assign(Source);
}

void TKlvEditPrintMargins::InitPage(TCanvas* ACanvas, int32_t PageNum, TKlvEditPrinterInfo* PrinterInfo,
                                    bool LineNumbers, bool LineNumbersInMargin, int32_t MaxLineNumber) {
  // With mirroring, left 25, right 15 and gutter 5 give 30 and 15 on odd pages, but 15 and 30 on
  // even ones, keeping the gutter at the binding.
  if (!FMirrorMargins || PageNum % 2 == 1) {
    PLeft = PrinterInfo->PixFromLeft(FLeft + FGutter);
    PRight = PrinterInfo->GetPrintableWidth() - PrinterInfo->PixFromRight(FRight);
  } else {
    PLeft = PrinterInfo->PixFromLeft(FRight);
    PRight = PrinterInfo->GetPrintableWidth() - PrinterInfo->PixFromRight(FLeft + FGutter);
  }
  // Reserves room for the largest line number in the canvas's current font, so that font must be
  // set beforehand. Without a canvas nothing is added.
  if (LineNumbers && !LineNumbersInMargin && ACanvas) PLeft += ACanvas->TextWidth(std::to_string(MaxLineNumber) + ": ");
  PTop = PrinterInfo->PixFromTop(FTop);
  PBottom = PrinterInfo->GetPrintableHeight() - PrinterInfo->PixFromBottom(FBottom);
  PHeader = PrinterInfo->PixFromTop(FHeader);
  PFooter = PrinterInfo->GetPrintableHeight() - PrinterInfo->PixFromBottom(FFooter);
  PHFInternalMargin = RoundHalfEven(FHFInternalMargin * PrinterInfo->GetYPixPrmm());
  // PLeft or PRight already includes the gutter; this is its width alone.
  PGutter = RoundHalfEven(FGutter * PrinterInfo->GetXPixPrmm());
  // The text indents build on the final PLeft and PRight, so they come last and also shift with
  // the line number column.
  PRightHFTextIndent = PRight - RoundHalfEven(FRightHFTextIndent * PrinterInfo->GetXPixPrmm());
  PLeftHFTextIndent = RoundHalfEven(FLeftHFTextIndent * PrinterInfo->GetXPixPrmm()) + PLeft;
}
