// The header and footer of printed pages: lines of text items, each with its own font and
// alignment, macros for the page number, page count, title, date and time (page numbers
// optionally in Roman numerals), and a frame line, box or shaded box.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/Set.h"
#include "classlib/StdCtrls.h"
#include "editor/KlvEditPrintMargins.h"

enum TFrameType { ftLine, ftBox, ftShaded };
using TFrameTypes = TSet<TFrameType>;
enum THeaderFooterType { hftHeader, hftFooter };

class THeaderFooterItem {
 public:
  THeaderFooterItem();
  std::string GetText() const { return FText; }
  void SetText(const std::string& Value) { FText = Value; }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  int32_t GetLineNumber() const { return FLineNumber; }
  void SetLineNumber(int32_t Value) { FLineNumber = Value; }
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  int32_t GetIndex() const { return FIndex; }
  void SetIndex(int32_t Value) { FIndex = Value; }

 private:
  std::string FText;
  std::unique_ptr<TFont> FFont;
  int32_t FLineNumber = 0;
  TAlignment FAlignment = taLeftJustify;
  int32_t FIndex = 0;
};

// Height and largest ascent of one header or footer line, in printer pixels.
struct TLineInfo {
  int32_t LineHeight = 0;
  int32_t MaxBaseDist = 0;
};

// What the macros of an item text stand for on one page.
struct THeaderFooterMacros {
  int32_t PageNum = 0;
  int32_t PageCount = 0;
  bool Roman = false;
  std::string Title, Date, Time;
};

class THeaderFooter : public TPersistent {
  KLV_CLASS(THeaderFooter, TPersistent)
 public:
  THeaderFooter();
  ~THeaderFooter() override;

  // Appends an item with a copy of AFont (of DefaultFont when none); returns its index.
  int32_t AddItem(const std::string& Text, TFont* AFont, TAlignment Alignment, int32_t LineNumber);
  void Delete(int32_t Index);
  void ClearItems();
  int32_t Count() const { return int32_t(FItems.size()); }
  THeaderFooterItem* Get(int32_t Index) const { return FItems[size_t(Index)].get(); }
  void Assign(TPersistent* Source) override;

  // Every item font takes the resolution and keeps its point size.
  void SetPixelsPerInch(int32_t Value);
  // Takes the date, time, page count, title and margins of a print, orders the items by
  // line and measures the lines on ACanvas (whose font, pen and brush are kept).
  void InitPrint(TCanvas* ACanvas, int32_t NumPages, const std::string& Title, TKlvEditPrintMargins* Margins);
  // Draws the frame and the items of one page.
  void Print(TCanvas* ACanvas, int32_t PageNum);

  THeaderFooterType GetType() const { return FType; }
  TFrameTypes GetFrameTypes() const { return FFrameTypes; }
  void SetFrameTypes(TFrameTypes Value) { FFrameTypes = Value; }
  TColor GetShadedColor() const { return FShadedColor; }
  void SetShadedColor(TColor Value) { FShadedColor = Value; }
  TColor GetLineColor() const { return FLineColor; }
  void SetLineColor(TColor Value) { FLineColor = Value; }
  TFont* GetDefaultFont() const { return FDefaultFont.get(); }
  void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
  bool GetRomanNumbers() const { return FRomanNumbers; }
  void SetRomanNumbers(bool Value) { FRomanNumbers = Value; }
  bool GetMirrorPosition() const { return FMirrorPosition; }
  void SetMirrorPosition(bool Value) { FMirrorPosition = Value; }
  // The measured height of the band (-1 without items) and its lines.
  int32_t GetFrameHeight() const { return FFrameHeight; }
  const std::vector<TLineInfo>& GetLineInfo() const { return FLineInfo; }
  // The date and time texts taken by the last InitPrint (the page numbers come per page).
  const std::string& GetDate() const { return FDate; }
  const std::string& GetTime() const { return FTime; }

 protected:
  THeaderFooterType FType = hftHeader;

 private:
  void CalcHeight(TCanvas* ACanvas);
  void DrawFrame(TCanvas* ACanvas);
  void SaveFontPenBrush(TCanvas* ACanvas);
  void RestoreFontPenBrush(TCanvas* ACanvas);

  TFrameTypes FFrameTypes{ftLine};
  TColor FShadedColor = 12632256;
  TColor FLineColor = clBlack;
  std::vector<std::unique_ptr<THeaderFooterItem>> FItems;
  std::unique_ptr<TFont> FDefaultFont;
  std::string FDate, FTime, FTitle;
  int32_t FNumPages = 0;
  TKlvEditPrintMargins* FMargins = nullptr;
  int32_t FFrameHeight = -1;
  std::unique_ptr<TFont> FOldFont;
  std::unique_ptr<TPen> FOldPen;
  std::unique_ptr<TBrush> FOldBrush;
  bool FRomanNumbers = false;
  std::vector<TLineInfo> FLineInfo;
  bool FMirrorPosition = false;
};

class THeader : public THeaderFooter {
  KLV_CLASS(THeader, THeaderFooter)
 public:
  THeader() { FType = hftHeader; }
};

class TFooter : public THeaderFooter {
  KLV_CLASS(TFooter, THeaderFooter)
 public:
  TFooter() { FType = hftFooter; }
};

namespace klv::editor {
// Upper-case Roman numerals; 0 (and anything below) gives an empty text.
std::string IntToRoman(int32_t Value);
// An item text with its macros replaced ("$PAGENUM$", "$PAGECOUNT$", "$TITLE$", "$DATE$",
// "$TIME$", "$DATETIME$", "$TIMEDATE$", names in any case); an unknown name between two
// dollar signs stays as written. A blank text comes back unchanged.
std::string ExpandHeaderFooterMacros(const std::string& Text, const THeaderFooterMacros& Values);
}  // namespace klv::editor
