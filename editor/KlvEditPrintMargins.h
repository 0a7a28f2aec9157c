// The margins of a printed page: ten distances kept in millimetres, read and written in a
// chosen unit, and their positions in printer pixels for one page (mirrored on even pages
// when asked, with the binding gutter on the inner side).
#pragma once

#include <cstdint>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "editor/KlvEditPrinterInfo.h"

enum TUnitSystem { usMM, usCM, usInch, muThousandthsOfInches };

class TKlvEditPrintMargins : public TPersistent {
  KLV_CLASS(TKlvEditPrintMargins, TPersistent)
 public:
  TKlvEditPrintMargins();

  // Pixel results of the last InitPage, in printable-area coordinates.
  int32_t PLeft = 0, PRight = 0, PTop = 0, PBottom = 0;
  int32_t PHeader = 0, PFooter = 0;
  int32_t PLeftHFTextIndent = 0, PRightHFTextIndent = 0;
  int32_t PHFInternalMargin = 0, PGutter = 0;

  // The page geometry of page PageNum (1-based). With line numbers printed inside the text
  // area, the text starts right of the widest number (MaxLineNumber followed by ": ") in
  // ACanvas's font.
  void InitPage(TCanvas* ACanvas, int32_t PageNum, TKlvEditPrinterInfo* PrinterInfo, bool LineNumbers,
                bool LineNumbersInMargin, int32_t MaxLineNumber);
  void Assign(TPersistent* Source) override;

  double GetLeft() const { return FromMM(FLeft); }
  void SetLeft(double Value) { FLeft = ToMM(Value); }
  double GetRight() const { return FromMM(FRight); }
  void SetRight(double Value) { FRight = ToMM(Value); }
  double GetTop() const { return FromMM(FTop); }
  void SetTop(double Value) { FTop = ToMM(Value); }
  double GetBottom() const { return FromMM(FBottom); }
  void SetBottom(double Value) { FBottom = ToMM(Value); }
  double GetHeader() const { return FromMM(FHeader); }
  void SetHeader(double Value) { FHeader = ToMM(Value); }
  double GetFooter() const { return FromMM(FFooter); }
  void SetFooter(double Value) { FFooter = ToMM(Value); }
  double GetLeftHFTextIndent() const { return FromMM(FLeftHFTextIndent); }
  void SetLeftHFTextIndent(double Value) { FLeftHFTextIndent = ToMM(Value); }
  double GetRightHFTextIndent() const { return FromMM(FRightHFTextIndent); }
  void SetRightHFTextIndent(double Value) { FRightHFTextIndent = ToMM(Value); }
  double GetHFInternalMargin() const { return FromMM(FHFInternalMargin); }
  void SetHFInternalMargin(double Value) { FHFInternalMargin = ToMM(Value); }
  double GetGutter() const { return FromMM(FGutter); }
  void SetGutter(double Value) { FGutter = ToMM(Value); }
  bool GetMirrorMargins() const { return FMirrorMargins; }
  void SetMirrorMargins(bool Value) { FMirrorMargins = Value; }
  TUnitSystem GetUnitSystem() const { return FUnitSystem; }
  void SetUnitSystem(TUnitSystem Value) { FUnitSystem = Value; }

  // The stored millimetres, whatever the unit.
  double LeftMM() const { return FLeft; }

 private:
  double ToMM(double Value) const;
  double FromMM(double Value) const;

  double FLeft = 25, FRight = 15, FTop = 25, FBottom = 25;
  double FHeader = 15, FFooter = 15;
  double FLeftHFTextIndent = 2, FRightHFTextIndent = 2;
  double FHFInternalMargin = 0.5;
  double FGutter = 0;
  bool FMirrorMargins = false;
  TUnitSystem FUnitSystem = usMM;
};
