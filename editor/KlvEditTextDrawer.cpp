/*
 * Draws text in fixed-width cells through GDI, with font handles and measurements shared between
 * users of the same base font. A process-wide manager keeps one counted record per distinct font
 * description. Each stock takes a reference on a record, locks it while using handles, and creates
 * a style's font the first time that style is chosen. The drawer sits on top of a stock: it takes
 * the cell size from one fixed style, draws in another, and must be given a device context through
 * StartDrawing before text goes out, with a matching FinishDrawing afterwards.
 */
#include "editor/KlvEditTextDrawer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "classlib/Format.h"
#include "platform/win32_user.h"

KLV_CLASS_IMPL(EheFontStockException)
KLV_CLASS_IMPL(EheTextDrawerException)
KLV_CLASS_IMPL(TheFontsInfoManager)
KLV_CLASS_IMPL(TheFontStock)
KLV_CLASS_IMPL(TheTextDrawer)

namespace {

// Misuse by a caller: "Assertion failure" with the unit and line.
void DrawerAssert(bool Condition, int Line, const char* Text = "Assertion failure") {
  if (!Condition) throw EAssertionFailed(Format("%s (KlvEditTextDrawer.cpp, line %d)", {Text, Line}));
}
// This has to be a macro so that __LINE__ names the failing check. __VA_OPT__ adds the comma only
// when a text is given; otherwise the default message applies.
#define KLV_DRAWER_ASSERT(Cond, ...) DrawerAssert((Cond), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

}  // namespace

// ---- Shared font records ----------------------------------------------------------------

TheFontsInfoManager* GetFontsInfoManager() {
  // Lives until the process ends: its handles must not be deleted after the platform's
  // own tables are gone at exit.
  static TheFontsInfoManager* Manager = new TheFontsInfoManager();
  return Manager;
}

TheFontsInfoManager::~TheFontsInfoManager() {
  for (const auto& Info : FFontsInfo) DeleteStyleHandles(Info.get());
}

// Builds the lookup key for a font. Italic, underline and strikeout are cleared, so fonts that
// differ only in those share one record. Weight stays in the key, so a bold and a regular base
// font get separate records.
void TheFontsInfoManager::GetFontKey(TFont* ABaseFont, LOGFONTA& LF) {
  std::memset(&LF, 0, sizeof(LF));
  if (GetObject(ABaseFont->GetHandle(), sizeof(LF), &LF) == 0) LF = ABaseFont->GetLogFont();
  LF.lfItalic = 0;
  LF.lfUnderline = 0;
  LF.lfStrikeOut = 0;
  const size_t NameLen = strnlen(LF.lfFaceName, sizeof(LF.lfFaceName));
  // The key is compared with memcmp over the whole struct, so leftover bytes after the name's
  // terminator would make equal fonts look different.
  if (NameLen < sizeof(LF.lfFaceName)) std::memset(LF.lfFaceName + NameLen, 0, sizeof(LF.lfFaceName) - NameLen);
}

TheSharedFontInfo* TheFontsInfoManager::FindFontsInfo(const LOGFONTA& LF) const {
  for (const auto& Info : FFontsInfo)
    if (std::memcmp(&Info->BaseLF, &LF, sizeof(LF)) == 0) return Info.get();
  return nullptr;
}

// Adds a record without counting a reference; AcquireFontsInfo does that. The list owns records
// through unique_ptr, so the raw pointers handed out stay valid when the list grows.
TheSharedFontInfo* TheFontsInfoManager::NewFontsInfo(TFont* ABaseFont, const LOGFONTA& LF) {
  auto Info = std::make_unique<TheSharedFontInfo>();
  Info->BaseFont = std::make_unique<TFont>();
  Info->BaseFont->Assign(ABaseFont);
  Info->BaseLF = LF;
  HDC DC = GetDC(nullptr);
  if (DC) {
    HGDIOBJ Old = SelectObject(DC, ABaseFont->GetHandle());
    Info->IsDBCSFont = (GetFontLanguageInfo(DC) & GCP_DBCS) != 0;
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
  }
  FFontsInfo.push_back(std::move(Info));
  return FFontsInfo.back().get();
}

TheSharedFontInfo* TheFontsInfoManager::AcquireFontsInfo(TFont* ABaseFont) {
  KLV_DRAWER_ASSERT(ABaseFont != nullptr);
  LOGFONTA LF;
  GetFontKey(ABaseFont, LF);
  TheSharedFontInfo* Info = FindFontsInfo(LF);
  if (!Info) Info = NewFontsInfo(ABaseFont, LF);
  ++Info->RefCount;
  return Info;
}

// Gives back one reference. The last one deletes the handles and frees the record, so the caller
// must not use the pointer afterwards.
void TheFontsInfoManager::ReleaseFontsInfo(TheSharedFontInfo* pFontsInfo) {
  KLV_DRAWER_ASSERT(pFontsInfo != nullptr);
  // The reference being given back must no longer carry a lock. With two references and two locks
  // this throws; once one lock is dropped, 1 < 2 passes.
  KLV_DRAWER_ASSERT(pFontsInfo->LockCount < pFontsInfo->RefCount, "Call DeactivateFontsInfo before calling this.");
  if (pFontsInfo->RefCount < 2) {
    DeleteStyleHandles(pFontsInfo);
    std::erase_if(FFontsInfo, [pFontsInfo](const auto& Info) { return Info.get() == pFontsInfo; });
  } else {
    --pFontsInfo->RefCount;
  }
}

void TheFontsInfoManager::DeactivateFontsInfo(TheSharedFontInfo* pFontsInfo) {
  KLV_DRAWER_ASSERT(pFontsInfo->LockCount > 0);
  // Handles live as long as at least one lock is held. The record itself stays, and a later
  // SetStyle creates the handles again.
  if (--pFontsInfo->LockCount == 0) DeleteStyleHandles(pFontsInfo);
}

void TheFontsInfoManager::DeleteStyleHandles(TheSharedFontInfo* pFontsInfo) {
  for (TheStyleFontData& D : pFontsInfo->FontsData)
    if (D.Handle) {
      DeleteObject(D.Handle);
      // SetStyle takes a null handle as the sign that the font must be created again, so a deleted
      // one can't be left in place.
      D.Handle = nullptr;
    }
}

// ---- Font stock -------------------------------------------------------------------------

TheFontStock::TheFontStock(TFont* InitialFont) { SetBaseFont(InitialFont); }

TheFontStock::~TheFontStock() {
  // A stock is never destroyed while it holds the measuring context; if it is, the
  // context is still given back.
  if (FDCRefCount > 0) {
    ReleaseDC(nullptr, FDC);
    FDCRefCount = 0;
  }
  DropFontsInfo();
}

// Calls may nest: the first fetches the screen context, later ones return the same one, and the
// last release gives it back.
HDC TheFontStock::AcquireScreenDC() {
  if (FDCRefCount == 0) FDC = GetDC(nullptr);
  ++FDCRefCount;
  return FDC;
}

void TheFontStock::ReleaseScreenDC(HDC DC) {
  KLV_DRAWER_ASSERT(FDCRefCount > 0 && DC == FDC);
  if (--FDCRefCount == 0) {
    ReleaseDC(nullptr, FDC);
    FDC = nullptr;
  }
}

// Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strikeout. Style 5 gives weight 700 with
// underline. The weight is always replaced, so style 0 gives 400 even when the base font is bold.
HFONT TheFontStock::CreateStyleFont(int32_t Style) {
  LOGFONTA LF = FBaseLF;
  LF.lfWeight = (Style & 1) ? 700 : 400;
  LF.lfItalic = (Style & 2) ? 1 : 0;
  LF.lfUnderline = (Style & 4) ? 1 : 0;
  LF.lfStrikeOut = (Style & 8) ? 1 : 0;
  return CreateFontIndirect(&LF);
}

// Returns the advance of 'M' in the font selected into DC and stores the height in CharHeight. The
// caller must select the font first.
int32_t TheFontStock::MeasureFont(HDC DC, int32_t& CharHeight, int32_t* DBCharAdvance) {
  TEXTMETRICA TM{};
  GetTextMetrics(DC, &TM);
  ABC Abc{};
  const bool HasABC = GetCharABCWidths(DC, 'M', 'M', &Abc) != FALSE;
  // ABC widths exist only for TrueType-like fonts. Others fall back to the average width, with the
  // overhang zeroed so that it isn't added to it.
  if (!HasABC) {
    Abc.abcA = 0;
    Abc.abcB = static_cast<UINT>(TM.tmAveCharWidth);
    Abc.abcC = 0;
    TM.tmOverhang = 0;
  }
  const int32_t Result = Abc.abcA + static_cast<int32_t>(Abc.abcB) + Abc.abcC + TM.tmOverhang;
  CharHeight = std::abs(TM.tmHeight);
  if (DBCharAdvance) {
    *DBCharAdvance = 0x7FFFFFFF;
    if (IsDBCSFont() && TM.tmCharSet == SHIFTJIS_CHARSET && HasABC) {
      ABC W1{}, W2{};
      if (GetCharABCWidths(DC, 0x8201, 0x8201, &W1) && GetCharABCWidths(DC, 0x82A0, 0x82A0, &W2)) {
        const int32_t A1 = W1.abcA + static_cast<int32_t>(W1.abcB) + W1.abcC;
        const int32_t A2 = W2.abcA + static_cast<int32_t>(W2.abcB) + W2.abcC;
        // The double-byte advance is accepted only if both samples agree and exceed one and a half
        // times the single advance. With Result 8, an advance of 16 passes (32 > 24) but 12 does
        // not (24 > 24). Otherwise the 0x7FFFFFFF set above remains.
        if (A1 * 2 > Result * 3 && A1 == A2) *DBCharAdvance = A1;
      }
    }
  }
  return Result;
}

TheStyleFontData* TheFontStock::GetStyleData(int32_t Style) {
  KLV_DRAWER_ASSERT(Style >= 0 && Style <= 15);
  return &FpInfo->FontsData[Style];
}

void TheFontStock::SetBaseFont(TFont* Value) {
  if (!Value) throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
  // The new record is acquired before the old one is dropped. If both are the same, the count
  // never reaches zero and the handles survive; only the extra reference goes back.
  TheSharedFontInfo* pInfo = GetFontsInfoManager()->AcquireFontsInfo(Value);
  if (pInfo == FpInfo) {
    GetFontsInfoManager()->ReleaseFontsInfo(pInfo);
    return;
  }
  DropFontsInfo();
  FpInfo = pInfo;
  FBaseLF = FpInfo->BaseLF;
  SetStyle(FontStylesToInt(Value->GetStyle()));
}

// Makes Style current, creating and measuring its font only if the shared record has no handle for
// it. Another stock on the same record then reuses both handle and measurements.
void TheFontStock::SetStyle(int32_t Style) {
  KLV_DRAWER_ASSERT(Style >= 0 && Style <= 15);
  KLV_DRAWER_ASSERT(FpInfo != nullptr);
  // The lock comes before the handle is read, so that another stock letting go of the record can't
  // delete it in between.
  HoldFontHandles();
  TheStyleFontData* pSMD = GetStyleData(Style);
  // The same entry needs nothing, unless its handle was let go since.
  if (pSMD == FpCrntSMD && pSMD->Handle && FCrntFont == pSMD->Handle) return;
  FpCrntSMD = pSMD;
  if (pSMD->Handle) {
    FCrntFont = pSMD->Handle;
    return;
  }
  FCrntFont = CreateStyleFont(Style);
  pSMD->Handle = FCrntFont;
  HDC DC = AcquireScreenDC();
  HGDIOBJ Old = SelectObject(DC, FCrntFont);
  pSMD->CharAdv = MeasureFont(DC, pSMD->CharHeight, FpInfo->IsDBCSFont ? &pSMD->DBCharAdv : nullptr);
  // The old font goes back in first, because a context must not be released with our font still
  // selected.
  SelectObject(DC, Old);
  ReleaseScreenDC(DC);
}

void TheFontStock::HoldFontHandles() {
  if (FUsingFontHandles) return;
  GetFontsInfoManager()->ActivateFontsInfo(FpInfo);
  FUsingFontHandles = true;
}

void TheFontStock::DropFontHandles() {
  if (!FUsingFontHandles) return;
  GetFontsInfoManager()->DeactivateFontsInfo(FpInfo);
  FUsingFontHandles = false;
}

void TheFontStock::DropFontsInfo() {
  if (!FpInfo) return;
  // The lock must go before the reference, or ReleaseFontsInfo would throw when this stock is the
  // only holder.
  DropFontHandles();
  GetFontsInfoManager()->ReleaseFontsInfo(FpInfo);
  FpInfo = nullptr;
  FpCrntSMD = nullptr;
  FCrntFont = nullptr;
}

// ---- Drawer -----------------------------------------------------------------------------

TheTextDrawer::TheTextDrawer(int32_t CalcExtentBaseStyle, TFont* BaseFont)
    : FFontStock(std::make_unique<TheFontStock>(BaseFont)), FCalcExtentBaseStyle(CalcExtentBaseStyle) {
  SetBaseFont(BaseFont);
}

TheTextDrawer::~TheTextDrawer() {
  // Runs before the font stock member is destroyed, so the context lets go of our font before its
  // handle can be deleted.
  if (FDC && FSaveDC) RestoreDC(FDC, FSaveDC);
}

void TheTextDrawer::SelectCurrentFont() {
  if (!FDC) return;
  // After DropFontHandles the current style's handle is made again here.
  if (!FFontStock->GetFontHandle() || FFontStock->GetFontHandle() != FCrntFont) {
    FFontStock->SetStyle(FCurrentStyle);
    FCrntFont = FFontStock->GetFontHandle();
  }
  SelectObject(FDC, FCrntFont);
}

void TheTextDrawer::ApplyCharExtra(int32_t Value) {
  if (FDC) SetTextCharacterExtra(FDC, Value);
}

// Begins drawing on DC, or nests if it is already the current one. Switching to another context
// before the outermost FinishDrawing fails the assertion. Font, colors and char extra set earlier
// are applied here.
void TheTextDrawer::StartDrawing(HDC DC) {
  if (FDC != DC || !DC) {
    KLV_DRAWER_ASSERT(FDC == nullptr && DC != nullptr && FDrawingCount == 0);
    FDC = DC;
    FSaveDC = SaveDC(DC);
    SelectCurrentFont();
    SetTextColor(DC, ColorToRGB(FColor));
    SetBkColor(DC, ColorToRGB(FBkColor));
    ApplyCharExtra(FCharExtra);
  }
  ++FDrawingCount;
}

void TheTextDrawer::FinishDrawing() {
  KLV_DRAWER_ASSERT(FDrawingCount > 0);
  if (--FDrawingCount == 0) {
    // Only the outermost call restores, which brings back the caller's font, colors and char extra
    // in one step.
    if (FSaveDC) RestoreDC(FDC, FSaveDC);
    FSaveDC = 0;
    FDC = nullptr;
  }
}

void TheTextDrawer::TextOut(int32_t X, int32_t Y, const char* Text, int32_t Length) {
  ::TextOut(FDC, X, Y, Text, Length);
}

void TheTextDrawer::GrowCellWidths(int32_t Length) {
  // Rounds up to the next multiple of 64 that is greater than Length: 63 gives 64, while 64 gives
  // 128. resize fills only the added cells, so existing ones must already hold the current width;
  // that is why the setters release the array when the width changes.
  const size_t NewSize = static_cast<size_t>(Length / 64 * 64 + 64);
  FETOSizeArray.resize(NewSize, GetCharWidth());
}

void TheTextDrawer::ExtTextOut(int32_t X, int32_t Y, UINT fuOptions, const RECT& ARect, const char* Text,
                               int32_t Length) {
  if (Length < 0) Length = 0;
  // The array passed to GDI needs one advance per byte of Text, and these fixed advances keep
  // characters on the cell grid whatever their natural widths.
  if (static_cast<size_t>(Length) > FETOSizeArray.size()) GrowCellWidths(Length);
  ::ExtTextOut(FDC, X, Y, fuOptions, &ARect, Text, static_cast<UINT>(Length), FETOSizeArray.data());
}

void TheTextDrawer::SetBaseFont(TFont* Value) {
  if (!Value) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
  ReleaseCellWidths();
  FFontStock->SetBaseFont(Value);
  // The cell size is measured in the base style, not the drawing style, so switching to bold or
  // italic later doesn't move the grid. The font's own style is selected last, as the one to draw
  // with.
  FFontStock->SetStyle(FCalcExtentBaseStyle);
  FCharWidth = FFontStock->GetCharAdvance();
  FCharHeight = FFontStock->GetCharHeight();
  SetStyle(FontStylesToInt(Value->GetStyle()));
}

void TheTextDrawer::SetBaseStyle(int32_t Value) {
  if (FCalcExtentBaseStyle == Value) return;
  FCalcExtentBaseStyle = Value;
  ReleaseCellWidths();
  FFontStock->SetStyle(Value);
  FCharWidth = FFontStock->GetCharAdvance();
  FCharHeight = FFontStock->GetCharHeight();
}

void TheTextDrawer::SetStyle(int32_t Value) {
  FFontStock->SetStyle(Value);
  FCurrentStyle = Value;
  FCrntFont = FFontStock->GetFontHandle();
  SelectCurrentFont();
}

void TheTextDrawer::SetForeColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // Without a context the color is only stored, and StartDrawing applies it.
  if (FDC) SetTextColor(FDC, ColorToRGB(Value));
}

void TheTextDrawer::SetBackColor(TColor Value) {
  if (FBkColor == Value) return;
  FBkColor = Value;
  if (FDC) SetBkColor(FDC, ColorToRGB(Value));
}

void TheTextDrawer::SetCharExtra(int32_t Value) {
  if (FCharExtra == Value) return;
  FCharExtra = Value;
  // The cells hold the char extra: widths measured before are wrong now.
  ReleaseCellWidths();
  ApplyCharExtra(Value);
}
