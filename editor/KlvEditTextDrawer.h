// The text drawer: writes characters to a device context in cells of one width per
// base font and style, so that a display column is always a whole number of cells.
// Font handles of one base font are shared by every drawer of the process: one record
// per distinct font (fonts that differ only in italic, underline or strike-out share
// it), with its 16 style fonts created one by one when first used and measured once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Graphics.h"
#include "editor/KlvEditTypes.h"
#include "platform/win32_gdi.h"

KLV_EXCEPTION(EheFontStockException, Exception);
KLV_EXCEPTION(EheTextDrawerException, Exception);

// One style of a shared font record.
struct TheStyleFontData {
  HFONT Handle = nullptr;  // none until first used
  int32_t CharAdv = 0;     // char advance in pixels
  int32_t DBCharAdv = 0;   // double-byte char advance; 0 for a font without them
  int32_t CharHeight = 0;
};

// One per distinct base font in the process.
struct TheSharedFontInfo {
  int32_t RefCount = 0;             // font stocks using the record
  int32_t LockCount = 0;            // font stocks holding its handles
  std::unique_ptr<TFont> BaseFont;  // a private copy
  LOGFONTA BaseLF{};                // the font key
  bool IsDBCSFont = false;
  TheStyleFontData FontsData[16];
};

class TheFontsInfoManager : public TObject {
  KLV_CLASS(TheFontsInfoManager, TObject)
 public:
  TheFontsInfoManager() = default;
  TheFontsInfoManager(const TheFontsInfoManager&) = delete;
  TheFontsInfoManager& operator=(const TheFontsInfoManager&) = delete;
  // Releases every record still listed.
  ~TheFontsInfoManager() override;

  // The record of the font (created when new) with one more reference.
  TheSharedFontInfo* AcquireFontsInfo(TFont* ABaseFont);
  // One reference less; the last one frees the record. The record must not be locked
  // beyond its references.
  void ReleaseFontsInfo(TheSharedFontInfo* pFontsInfo);
  void ActivateFontsInfo(TheSharedFontInfo* pFontsInfo) { ++pFontsInfo->LockCount; }
  // When the lock count falls to 0 the record's style fonts are deleted (their metrics
  // stay).
  void DeactivateFontsInfo(TheSharedFontInfo* pFontsInfo);
  TheSharedFontInfo* FindFontsInfo(const LOGFONTA& LF) const;
  TheSharedFontInfo* NewFontsInfo(TFont* ABaseFont, const LOGFONTA& LF);
  void DeleteStyleHandles(TheSharedFontInfo* pFontsInfo);
  // The font's logical-font record without italic, underline and strike-out, the face
  // name's tail zeroed: equal keys share a record.
  static void GetFontKey(TFont* ABaseFont, LOGFONTA& LF);

  int32_t Count() const { return static_cast<int32_t>(FFontsInfo.size()); }

 private:
  std::vector<std::unique_ptr<TheSharedFontInfo>> FFontsInfo;
};

// The process's manager, created on first use.
TheFontsInfoManager* GetFontsInfoManager();

// The font side of one drawer.
class TheFontStock : public TObject {
  KLV_CLASS(TheFontStock, TObject)
 public:
  explicit TheFontStock(TFont* InitialFont);
  ~TheFontStock() override;
  TheFontStock(const TheFontStock&) = delete;
  TheFontStock& operator=(const TheFontStock&) = delete;

  virtual HDC AcquireScreenDC();
  virtual void ReleaseScreenDC(HDC DC);
  virtual HFONT CreateStyleFont(int32_t Style);
  // Char advance of the font selected into DC; fills the height and, when asked, the
  // double-byte advance.
  virtual int32_t MeasureFont(HDC DC, int32_t& CharHeight, int32_t* DBCharAdvance);
  virtual int32_t GetCharAdvance() const { return FpCrntSMD->CharAdv; }
  virtual int32_t GetCharHeight() const { return FpCrntSMD->CharHeight; }
  virtual int32_t GetDBCSCharAdvance() const { return FpCrntSMD->DBCharAdv; }
  virtual TheStyleFontData* GetStyleData(int32_t Style);
  // No font raises EheFontStockException and keeps the previous one.
  virtual void SetBaseFont(TFont* Value);
  virtual void SetStyle(int32_t Style);
  virtual void DropFontHandles();

  bool IsDBCSFont() const { return FpInfo->IsDBCSFont; }
  HFONT GetFontHandle() const { return FCrntFont; }
  TheSharedFontInfo* GetFontsInfo() const { return FpInfo; }

 protected:
  void HoldFontHandles();
  void DropFontsInfo();

 private:
  HDC FDC = nullptr;
  int32_t FDCRefCount = 0;
  TheSharedFontInfo* FpInfo = nullptr;
  bool FUsingFontHandles = false;
  HFONT FCrntFont = nullptr;
  TheStyleFontData* FpCrntSMD = nullptr;
  LOGFONTA FBaseLF{};
};

class TheTextDrawer : public TObject {
  KLV_CLASS(TheTextDrawer, TObject)
 public:
  // Base style: a style index 0..15 (bold 1, italic 2, underline 4, strike-out 8).
  TheTextDrawer(int32_t CalcExtentBaseStyle, TFont* BaseFont);
  ~TheTextDrawer() override;
  TheTextDrawer(const TheTextDrawer&) = delete;
  TheTextDrawer& operator=(const TheTextDrawer&) = delete;

  // The cell width: char width of the base style plus char extra.
  virtual int32_t GetCharWidth() const { return FCharWidth + FCharExtra; }
  virtual int32_t GetCharHeight() const { return FCharHeight; }
  // Begins drawing on DC, or nests when already drawing on it.
  virtual void StartDrawing(HDC DC);
  virtual void FinishDrawing();
  // Plain output, without cells.
  virtual void TextOut(int32_t X, int32_t Y, const char* Text, int32_t Length);
  // Every character in one cell.
  virtual void ExtTextOut(int32_t X, int32_t Y, UINT fuOptions, const RECT& ARect, const char* Text, int32_t Length);
  virtual void SetBaseFont(TFont* Value);
  virtual void SetBaseStyle(int32_t Value);
  // Style of the following output; the cells stay those of the base style.
  virtual void SetStyle(int32_t Value);
  virtual void SetForeColor(TColor Value);
  virtual void SetBackColor(TColor Value);
  virtual void SetCharExtra(int32_t Value);
  virtual void DropFontHandles() { FFontStock->DropFontHandles(); }

  int32_t GetCharExtra() const { return FCharExtra; }
  TColor GetForeColor() const { return FColor; }
  TColor GetBackColor() const { return FBkColor; }
  int32_t CellWidthCapacity() const { return static_cast<int32_t>(FETOSizeArray.size()); }
  const std::vector<INT>& CellWidths() const { return FETOSizeArray; }
  TheFontStock* FontStock() const { return FFontStock.get(); }
  HDC DrawingDC() const { return FDC; }

 protected:
  virtual void ReleaseCellWidths() {
    FETOSizeArray.clear();
    FETOSizeArray.shrink_to_fit();
  }
  virtual void SelectCurrentFont();
  virtual void ApplyCharExtra(int32_t Value);

 private:
  void GrowCellWidths(int32_t Length);

  HDC FDC = nullptr;
  int FSaveDC = 0;
  std::unique_ptr<TheFontStock> FFontStock;
  int32_t FCalcExtentBaseStyle = 0;
  int32_t FCurrentStyle = 0;
  int32_t FCharWidth = 0;
  int32_t FCharHeight = 0;
  HFONT FCrntFont = nullptr;
  std::vector<INT> FETOSizeArray;
  TColor FColor = clWindowText;
  TColor FBkColor = clWindow;
  int32_t FCharExtra = 0;
  int32_t FDrawingCount = 0;
};
