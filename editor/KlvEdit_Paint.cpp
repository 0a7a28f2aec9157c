// Painting of the edit control: the gutter (line numbers, wrap glyphs, marks, border),
// the text rows token by token with merged runs, the selection in its three modes, the
// caret line, special line colours, visible blanks and tabs, the right edge; and the
// invalidation of lines and gutter rows.
#include <algorithm>
#include <climits>

#include "classlib/ImageList.h"
#include "editor/KlvEdit.h"
#include "platform/win32.h"

namespace {

constexpr char kMiddleDot = char(0xB7);
constexpr char kPilcrow = char(0xB6);
constexpr char kTabGlyph = char(0xBB);

struct TRun {
  int32_t Col;            // first display column of the run in the row (1-based, relative to the row)
  std::string_view Text;  // expanded characters: a view of the painted line, never a copy of it
  TColor FG, BG;
  int32_t Style;
};

bool AllBlanks(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return C == ' ' || C == '\t'; });
}

}  // namespace

// ---- Invalidation --------------------------------------------------------------------------

void TCustomKlvEdit::InvalidateArea(const TRect& R, bool Erase) {
  if (!HandleAllocated() || IsRectEmpty(&R)) return;
  if (FStateFlags.Contains(sfLinesChanging)) {
    if (IsRectEmpty(&FInvalidateRect))
      FInvalidateRect = R;
    else
      UnionRect(&FInvalidateRect, &FInvalidateRect, &R);
    return;
  }
  InvalidateRect(FHandle, &R, Erase);
}

void TCustomKlvEdit::InvalidateLines(int32_t FirstLine, int32_t LastLine) {
  if (!HandleAllocated() || !GetVisible()) return;
  if (FirstLine == -1 && LastLine == -1) {
    InvalidateArea(TRect{FGutterWidth, 0, GetClientWidth(), GetClientHeight()}, false);
    return;
  }
  FirstLine = std::max(FirstLine, 1);
  LastLine = std::max(LastLine, 1);
  if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
  int64_t First = FirstLine, Last = LastLine;
  if (LastLine >= FLines->GetCount()) Last = INT32_MAX;
  if (FWordWrap) {
    First = LineToRow(FirstLine);
    if (Last != INT32_MAX) Last = LineToRow(LastLine + 1) - 1;
  }
  First = std::max<int64_t>(First, FTopLine);
  Last = std::min<int64_t>(Last, int64_t(FTopLine) + FLinesInWindow);
  if (Last < First) return;
  InvalidateArea(TRect{FGutterWidth, int32_t((First - FTopLine) * FTextHeight), GetClientWidth(),
                       int32_t((Last - FTopLine + 1) * FTextHeight)},
                 false);
}

void TCustomKlvEdit::InvalidateGutterLines(int32_t FirstLine, int32_t LastLine) {
  if (!HandleAllocated() || !GetVisible()) return;
  if (FirstLine == -1 && LastLine == -1) {
    InvalidateArea(TRect{0, 0, FGutterWidth, GetClientHeight()}, false);
    return;
  }
  FirstLine = std::max(FirstLine, 1);
  LastLine = std::max(LastLine, 1);
  if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
  int64_t First = FirstLine, Last = LastLine;
  if (LastLine >= FLines->GetCount()) Last = INT32_MAX;
  if (FWordWrap) {
    First = LineToRow(FirstLine);
    if (Last != INT32_MAX) Last = LineToRow(LastLine + 1) - 1;
  }
  First = std::max<int64_t>(First, FTopLine);
  Last = std::min<int64_t>(Last, int64_t(FTopLine) + FLinesInWindow);
  if (Last < First) return;
  InvalidateArea(
      TRect{0, int32_t((First - FTopLine) * FTextHeight), FGutterWidth, int32_t((Last - FTopLine + 1) * FTextHeight)},
      false);
}

void TCustomKlvEdit::InvalidateLine(int32_t Line) {
  if (Line < 1 || Line > FLines->GetCount() || !HandleAllocated() || !GetVisible()) return;
  int32_t First = Line, Last = Line;
  if (FWordWrap) {
    First = LineToRow(Line);
    Last = LineToRow(Line + 1) - 1;
  }
  if (Last < FTopLine || First > FTopLine + FLinesInWindow) return;
  InvalidateArea(
      TRect{FGutterWidth, (First - FTopLine) * FTextHeight, GetClientWidth(), (Last - FTopLine + 1) * FTextHeight},
      false);
}

void TCustomKlvEdit::Update() {
  if (HandleAllocated()) UpdateWindow(FHandle);
}

// ---- Events of painting ----------------------------------------------------------------------

void TCustomKlvEdit::FirePaint() {
  if (!OnPaint) return;
  GetCanvas()->SetFont(GetFont());
  GetCanvas()->GetBrush()->SetColor(GetColor());
  OnPaint(this, GetCanvas());
}

void TCustomKlvEdit::FirePaintTransientEx(TTransientType aType, bool Lock) {
  if (Lock) {
    if (aType == ttBefore) {
      if (FPaintTransientLock++ != 0) return;
    } else {
      if (FPaintTransientLock > 0) --FPaintTransientLock;
      if (FPaintTransientLock != 0) return;
    }
  }
  if (!OnPaintTransient || !HandleAllocated()) return;
  GetCanvas()->SetFont(GetFont());
  GetCanvas()->GetBrush()->SetColor(GetColor());
  HideCaret();
  OnPaintTransient(this, GetCanvas(), aType);
  ShowCaret();
}

bool TCustomKlvEdit::FireSpecialLineColors(int32_t Line, TColor& Foreground, TColor& Background) {
  bool Special = false;
  OnSpecialLineColors(this, Line, Special, Foreground, Background);
  return Special;
}

TColor TCustomKlvEdit::ColEditorBG() const {
  if (FActiveLineColor != clNone) return FActiveLineColor;
  if (FHighlighter) {
    TKlvHighlighterAttributes* A = FHighlighter->GetDefaultAttribute(DefaultAttrWhitespace);
    if (A && A->GetBackground() != clNone) return A->GetBackground();
  }
  return GetColor();
}

// ---- Paint ----------------------------------------------------------------------------------

void TCustomKlvEdit::Paint() {
  TCanvas* C = GetCanvas();
  const TRect Clip = C->GetClipRect();
  const int32_t FirstCol =
      Clip.left > FGutterWidth + 2 ? FLeftChar + (Clip.left - FGutterWidth - 2) / FCharWidth : FLeftChar;
  const int32_t LastCol = FLeftChar + (Clip.right + FCharWidth - FGutterWidth - 3) / FCharWidth;
  const int32_t FirstRow = std::max(FTopLine + Clip.top / FTextHeight, FTopLine);
  const int32_t LastRow =
      MinMax(FTopLine + (Clip.bottom + FTextHeight - 1) / FTextHeight, 1, std::max(1, GetDisplayLineCount()));
  HideCaret();
  struct TShow {
    TCustomKlvEdit* E;
    ~TShow() { E->UpdateCaret(); }
  } Show{this};
  if (FHighlighter && FLines->GetCount() > 0) {
    // The ranges every line in view starts from, scanned (or provisional) before any is
    // drawn; a line whose range changes outside the rows painted now is repainted.
    FPaintFirstLine = std::max(1, RowToLine(FirstRow));
    FPaintLastLine = RowToLine(LastRow);
    struct TPainted {
      TCustomKlvEdit* E;
      ~TPainted() { E->FPaintFirstLine = 0, E->FPaintLastLine = -1; }
    } Painted{this};
    const int32_t ViewFirst = std::max(1, RowToLine(FTopLine));
    const int32_t ViewLast = RowToLine(MinMax(FTopLine + FLinesInWindow, 1, std::max(1, GetDisplayLineCount())));
    PrepareRanges(std::min(ViewFirst, FPaintFirstLine) - 2, std::max(ViewLast, FPaintLastLine) - 2);
  }
  if (Clip.left < FGutterWidth) {
    TRect G = Clip;
    G.right = std::min(G.right, FGutterWidth);
    PaintGutter(G, FirstRow, LastRow);
  }
  if (Clip.right > FGutterWidth) {
    TRect T = Clip;
    T.left = std::max(T.left, FGutterWidth);
    PaintTextLines(T, FirstRow, LastRow, FirstCol, LastCol);
  }
  for (TKlvEditPlugin* P : FPlugins) P->AfterPaint(C, Clip, FirstRow, LastRow);
  FirePaint();
  FirePaintTransient(ttAfter);
}

void TCustomKlvEdit::PaintGutter(const TRect& AClip, int32_t aFirstRow, int32_t aLastRow) {
  TCanvas* C = GetCanvas();
  C->GetBrush()->SetColor(FGutter->GetColor());
  const int32_t FirstLine = std::max(1, RowToLine(aFirstRow));
  const int32_t LastLine = std::min(FLines->GetCount(), RowToLine(aLastRow));
  if (FGutter->GetShowLineNumbers()) {
    TFont* F = C->GetFont();
    F->Assign(FGutter->GetUseFontStyle() ? FGutter->GetFont() : GetFont());
    if (!FGutter->GetUseFontStyle()) F->SetStyle({});
    F->SetColor(FGutter->GetUseFontStyle() ? FGutter->GetFont()->GetColor() : GetFont()->GetColor());
    C->GetBrush()->SetColor(FGutter->GetColor());
    const int32_t Right = std::max(AClip.right, FGutterWidth - 2);
    int32_t PrevBottom = (aFirstRow - FTopLine) * FTextHeight;
    int32_t Bottom = PrevBottom;
    for (int32_t Line = FirstLine; Line <= LastLine; ++Line) {
      const int32_t Top = (LineToRow(Line) - FTopLine) * FTextHeight;
      if (FWordWrap && Top > PrevBottom) C->FillRect(TRect{AClip.left, PrevBottom, Right, Top});
      std::string Text = FGutter->LineNumberText(Line);
      OnGutterGetText(this, Line, Text);
      const TRect R{AClip.left, Top, Right, Top + FTextHeight};
      const int32_t W = C->TextWidth(Text);
      const int32_t H = C->TextHeight(Text);
      C->TextRect(R, FGutterWidth - FGutter->GetRightOffset() - 2 - W, Top + (FTextHeight - H) / 2, Text);
      PrevBottom = Bottom = Top + FTextHeight;
    }
    if (Bottom < AClip.bottom) C->FillRect(TRect{AClip.left, Bottom, Right, AClip.bottom});
  } else {
    C->FillRect(AClip);
  }
  if (FWordWrap && FWordWrapGlyph->GetVisible()) {
    for (int32_t Row = aFirstRow; Row <= aLastRow; ++Row) {
      if (Row > FWordWrap->RowCount()) break;
      const int32_t L = FWordWrap->LineOfRow(Row - 1);
      if (FWordWrap->FirstRowOfLine(L) == Row - 1) continue;
      FWordWrapGlyph->Draw(C, FGutterWidth - FGutter->GetRightOffset() - FWordWrapGlyph->GetWidth() - 2,
                           (Row - FTopLine) * FTextHeight, FTextHeight);
    }
  }
  if (FGutter->GetBorderStyle() != gbsNone && AClip.right >= FGutterWidth - 2) {
    TPen* Pen = C->GetPen();
    Pen->SetWidth(1);
    if (FGutter->GetBorderStyle() == gbsMiddle) {
      Pen->SetColor(GetColor());
      C->MoveTo(FGutterWidth - 2, AClip.top);
      C->LineTo(FGutterWidth - 2, AClip.bottom);
      Pen->SetColor(FGutter->GetColor());
    } else {
      Pen->SetColor(GetColor());
    }
    C->MoveTo(FGutterWidth - 1, AClip.top);
    C->LineTo(FGutterWidth - 1, AClip.bottom);
  }
  // Marks: an offset per visible row.
  std::vector<int32_t> Offsets(size_t(std::max(0, aLastRow - aFirstRow + 1)), 0);
  auto* Images = dynamic_cast<TCustomImageList*>(FBookMarkOpt->GetBookmarkImages());
  if (FBookMarkOpt->GetGlyphsVisible() && FMarkList->Count() > 0) {
    bool Others = false;
    auto DrawMark = [&](TKlvEditMark* M, bool FirstKind) {
      const int32_t Row = LineToRow(M->GetLine());
      if (Row < aFirstRow || Row > aLastRow) return;
      int32_t& Off = Offsets[size_t(Row - aFirstRow)];
      const int32_t Y = (Row - FTopLine) * FTextHeight;
      if (Images && !M->GetInternalImage()) {
        if (M->GetImageIndex() > Images->GetCount()) return;
        if (FirstKind)
          Off = 0;
        else if (Off == 0)
          Off = FBookMarkOpt->GetXoffset();
        Images->Draw(C, FBookMarkOpt->GetLeftMargin() + Off, Y, M->GetImageIndex());
      } else if (M->GetImageIndex() >= 0 && M->GetImageIndex() <= 9) {
        if (Off != 0) return;
        if (!FInternalImage) FInternalImage = std::make_unique<TKlvInternalImage>(nullptr, 10, "KlvEditInternalImages");
        FInternalImage->Draw(C, M->GetImageIndex(), FBookMarkOpt->GetLeftMargin() + Off, Y, FTextHeight);
      } else {
        return;
      }
      Off += FBookMarkOpt->GetXoffset();
    };
    for (int32_t I = 0; I < FMarkList->Count(); ++I) {
      TKlvEditMark* M = FMarkList->GetMark(I);
      if (!M->GetVisible() || M->GetLine() < FirstLine || M->GetLine() > LastLine) continue;
      if (M->IsBookmark() == FBookMarkOpt->GetDrawBookmarksFirst())
        DrawMark(M, true);
      else
        Others = true;
    }
    if (Others)
      for (int32_t I = 0; I < FMarkList->Count(); ++I) {
        TKlvEditMark* M = FMarkList->GetMark(I);
        if (!M->GetVisible() || M->GetLine() < FirstLine || M->GetLine() > LastLine) continue;
        if (M->IsBookmark() != FBookMarkOpt->GetDrawBookmarksFirst()) DrawMark(M, false);
      }
  }
  if (OnGutterPaint)
    for (int32_t Line = FirstLine; Line <= LastLine; ++Line) {
      const int32_t Row = LineToRow(Line);
      const int32_t Off = Row >= aFirstRow && Row <= aLastRow ? Offsets[size_t(Row - aFirstRow)] : 0;
      OnGutterPaint(this, Line, Off, (Row - FTopLine) * FTextHeight);
    }
}

void TCustomKlvEdit::PaintTextLines(TRect AClip, int32_t aFirstRow, int32_t aLastRow, int32_t FirstCol,
                                    int32_t LastCol) {
  TCanvas* C = GetCanvas();
  const int32_t EdgeX = FTextOffset + FRightEdge * FCharWidth;
  const bool EdgeVisible = FRightEdge > 0 && EdgeX >= AClip.left && EdgeX < AClip.right;
  auto DrawEdge = [&](int32_t Top, int32_t Bottom) {
    if (!EdgeVisible) return;
    C->GetPen()->SetColor(FRightEdgeColor);
    C->GetPen()->SetWidth(1);
    C->MoveTo(EdgeX, Top);
    C->LineTo(EdgeX, Bottom);
  };
  if (AClip.left < FGutterWidth + 2) {
    if (FHighlighter) FHighlighter->ResetRange();
    C->GetBrush()->SetColor(ColEditorBG());
    C->FillRect(TRect{std::max(AClip.left, FGutterWidth), AClip.top, FGutterWidth + 2, AClip.bottom});
    AClip.left = FGutterWidth + 2;
  }
  int32_t Bottom = AClip.top;
  if (FLines->GetCount() > 0 && aFirstRow <= GetDisplayLineCount()) {
    FTextDrawer->SetStyle(klv::editor::FontStylesToInt(GetFont()->GetStyle()));
    FTextDrawer->StartDrawing(C->GetHandle());
    struct TFinish {
      TheTextDrawer* D;
      ~TFinish() { D->FinishDrawing(); }
    } Finish{FTextDrawer.get()};
    PaintLinesInternal(AClip, aFirstRow, aLastRow, FirstCol, LastCol);
    Bottom = std::max(Bottom, (std::min(aLastRow, GetDisplayLineCount()) - FTopLine + 1) * FTextHeight);
  }
  // The drawer restored the context's own objects: the canvas selects its own again.
  C->Refresh();
  if (Bottom < AClip.bottom) {
    const TColor Save = FActiveLineColor;
    // The area below the text is never the caret line.
    TColor BG = GetColor();
    if (FHighlighter) {
      TKlvHighlighterAttributes* A = FHighlighter->GetDefaultAttribute(DefaultAttrWhitespace);
      if (A && A->GetBackground() != clNone) BG = A->GetBackground();
    }
    (void)Save;
    C->GetBrush()->SetColor(BG);
    C->FillRect(TRect{AClip.left, Bottom, AClip.right, AClip.bottom});
    DrawEdge(Bottom, AClip.bottom);
  }
}

void TCustomKlvEdit::PaintLinesInternal(const TRect& AClip, int32_t aFirstRow, int32_t aLastRow, int32_t FirstCol,
                                        int32_t LastCol) {
  TCanvas* C = GetCanvas();
  const bool Focused = HandleAllocated() && GetFocus() == FHandle;
  // The visible selection in display coordinates.
  bool SelVisible = false;
  TDisplayCoord SelStart{}, SelEnd{};
  TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  if (!(FHideSelection && !Focused) && SelAvail()) {
    if (FSelectionMode == smColumn && B.Char > E.Char) std::swap(B.Char, E.Char);
    SelStart = BufferToDisplayPos(B);
    SelEnd = BufferToDisplayPos(E);
    if (FSelectionMode == smColumn && SelStart.Column > SelEnd.Column) std::swap(SelStart.Column, SelEnd.Column);
    SelVisible = true;
  }
  const int32_t FirstLine = std::max(1, RowToLine(aFirstRow));
  const int32_t LastLine = std::min(FLines->GetCount(), RowToLine(aLastRow));
  const int32_t EdgeX = FTextOffset + FRightEdge * FCharWidth;
  const bool EdgeVisible = FRightEdge > 0 && EdgeX >= AClip.left && EdgeX < AClip.right;
  const TColor FontColor = GetFont()->GetColor();
  const int32_t FontStyle = klv::editor::FontStylesToInt(GetFont()->GetStyle());
  const bool ShowSpecial = FOptions.Contains(eoShowSpecialChars);
  std::vector<TRun> Runs;

  for (int32_t Line = FirstLine; Line <= LastLine; ++Line) {
    // A line without tabs is painted from the buffer itself, and of a line with tabs only
    // the painted columns are expanded (all of them under word wrap, whose rows may start
    // anywhere): a very long line is never copied whole. Expanded starts at the 0-based
    // expanded column ExpandedBase; ExpandedLength is the whole line's.
    const std::string_view Raw = FLines->GetLineView(Line - 1);
    // (The buffer knows of most lines whether they hold a tab: a very long line is not
    // searched for one at every paint.)
    const TKlvLineFlags Flags = FLines->GetLineFlags(Line - 1);
    const bool HasTabs =
        !(Flags.Contains(lfHasNoTabs) && !Flags.Contains(lfLengthUnknown)) && Raw.find('\t') != std::string_view::npos;
    std::string ExpandedCopy;
    int32_t ExpandedBase = 0;
    int64_t ExpandedLength = int64_t(Raw.size());
    if (HasTabs && FWordWrap) {
      ExpandedCopy = FLines->GetExpandedString(Line - 1);
      ExpandedLength = int64_t(ExpandedCopy.size());
    } else if (HasTabs) {
      // The same cells as the buffer's expansion: a tab fills its cells up to the next stop
      // with tab characters (one blank at widths below 2).
      auto Cells = [this](char Ch, int64_t X) -> int64_t {
        return Ch == '\t' && FTabWidth > 1 ? FTabWidth - X % FTabWidth : 1;
      };
      const int64_t From = int64_t(FirstCol) - 1, To = int64_t(LastCol) + 1;
      int64_t X = 0;
      size_t I = 0;
      for (; I < Raw.size() && X + Cells(Raw[I], X) <= From; ++I) X += Cells(Raw[I], X);
      ExpandedBase = int32_t(std::min<int64_t>(X, INT32_MAX));
      for (; I < Raw.size() && X < To; ++I) {
        const int64_t N = Cells(Raw[I], X);
        if (Raw[I] == '\t')
          ExpandedCopy.append(size_t(N), FTabWidth > 1 ? '\t' : ' ');
        else
          ExpandedCopy += Raw[I];
        X += N;
      }
      if (ShowSpecial)
        for (; I < Raw.size(); ++I) X += Cells(Raw[I], X);
      ExpandedLength = X;
    }
    const std::string_view Expanded = HasTabs ? std::string_view(ExpandedCopy) : Raw;
    // The rows of the line, and the ones of them in view with the expanded columns
    // [ViewFrom, ViewTo) they show (with word wrap a very long line has many rows).
    const int32_t LineFirstRow = LineToRow(Line);
    const int32_t RowCount = FWordWrap && Line <= FWordWrap->LineCount() ? FWordWrap->RowsOfLine(Line - 1) : 1;
    const int32_t FirstR = std::clamp(aFirstRow - LineFirstRow, 0, RowCount - 1);
    const int32_t LastR = std::clamp(aLastRow - LineFirstRow, FirstR, RowCount - 1);
    auto RowStart = [&](int32_t R) {  // expanded column where row R of the line starts
      return R == 0 ? 1 : FWordWrap->DisplayToBufferPos(DisplayCoord(1, LineFirstRow + R)).Char;
    };
    const int32_t ViewFrom = RowStart(FirstR);
    const int32_t ViewTo =
        LastR == RowCount - 1 ? int32_t(std::min<int64_t>(ExpandedLength, INT32_MAX - 1)) + 1 : RowStart(LastR + 1);
    const bool CaretLine = Line == FCaret.Line;
    TColor BG = CaretLine && FActiveLineColor != clNone ? FActiveLineColor : ColEditorBG();
    if (!(CaretLine && FActiveLineColor != clNone) && FActiveLineColor != clNone) {
      BG = GetColor();
      if (FHighlighter) {
        TKlvHighlighterAttributes* A = FHighlighter->GetDefaultAttribute(DefaultAttrWhitespace);
        if (A && A->GetBackground() != clNone) BG = A->GetBackground();
      }
    }
    TColor FG = FontColor;
    TColor SpecFG = FG, SpecBG = BG;
    const bool Special = FireSpecialLineColors(Line, SpecFG, SpecBG);
    TColor SelFG = FSelectedColor->GetForeground(), SelBG = FSelectedColor->GetBackground();
    if (Special) {
      SelFG = SpecBG;
      SelBG = SpecFG;
    }
    // The line's runs over its expanded columns (1-based), before cutting into rows.
    Runs.clear();
    auto AddRun = [&](int32_t Col, std::string_view Text, TColor TFG, TColor TBG, int32_t Style) {
      if (TBG == clNone || (CaretLine && FActiveLineColor != clNone)) TBG = BG;
      if (TFG == clNone) TFG = FG;
      if (!Runs.empty()) {
        TRun& Last = Runs.back();
        const bool Blanks = AllBlanks(Text);
        const bool SameStyle =
            Last.Style == Style || (!(Last.Style & StyleIndexUnderline) && !(Style & StyleIndexUnderline) && Blanks);
        const bool ColoursJoin =
            (Special && !FOptions.Contains(eoSpecialLineDefaultFg)) || (Last.BG == TBG && (Last.FG == TFG || Blanks));
        // Neighbouring runs are neighbouring views of the line: joined, they view both.
        if (SameStyle && ColoursJoin && Last.Col + int32_t(Last.Text.size()) == Col &&
            Last.Text.data() + Last.Text.size() == Text.data()) {
          Last.Text = std::string_view(Last.Text.data(), Last.Text.size() + Text.size());
          return;
        }
      }
      Runs.push_back(TRun{Col, Text, TFG, TBG, Style});
    };
    // Expanded column of each raw character (for highlighter tokens).
    // Tokens come in order, so the walk goes on from where the last one ended instead of
    // starting at the line's beginning for each (which made a long line with tabs paint in
    // quadratic time).
    int32_t WalkIndex = 0;
    int64_t WalkCol = 0;                    // 0-based expanded column of Raw[WalkIndex]
    auto ColOfChar = [&](int32_t Index0) {  // 0-based raw index -> 1-based expanded column
      if (!HasTabs) return Index0 + 1;
      if (Index0 < WalkIndex) WalkIndex = 0, WalkCol = 0;
      const int32_t Inside = std::min(Index0, int32_t(Raw.size()));
      for (; WalkIndex < Inside; ++WalkIndex)
        WalkCol += Raw[size_t(WalkIndex)] == '\t' ? FTabWidth - WalkCol % FTabWidth : 1;
      return int32_t(std::min<int64_t>(WalkCol + std::max(0, Index0 - Inside) + 1, INT32_MAX));
    };
    TColor EolFG = FG, EolBG = BG;
    if (!FHighlighter) {
      if (FWordWrap) {
        if (ViewTo > ViewFrom && !Expanded.empty())
          AddRun(ViewFrom, Expanded.substr(size_t(ViewFrom - 1), size_t(ViewTo - ViewFrom)), FG, BG, FontStyle);
      } else if (!Expanded.empty()) {
        AddRun(ExpandedBase + 1, Expanded, FG, BG, FontStyle);
      }
    } else {
      // A very long line without tabs is scanned from the highlighter's state kept nearest
      // before the columns in view, others from their start.
      TKlvLineScan* Resumed =
          HasTabs ? nullptr
                  : FLongLines->ScanAt(FHighlighter, *FLines, Line - 1, (FWordWrap ? ViewFrom : FirstCol) - 1);
      if (!Resumed) {
        if (Line == 1)
          FHighlighter->ResetRange();
        else
          FHighlighter->SetRange(TKlvRange(FLines->GetRange(Line - 2)));
        FHighlighter->SetLine(Raw, Line - 1);
      }
      TKlvHighlighterAttributes* LastAttr = nullptr;
      while (Resumed ? !Resumed->AtEnd() : !FHighlighter->IsEndOfLine()) {
        const int32_t Pos = Resumed ? Resumed->TokenPos() : FHighlighter->GetTokenPos();
        const int32_t Len = Resumed ? Resumed->TokenLength() : FHighlighter->GetTokenLength();
        const int32_t Col1 = ColOfChar(Pos), Col2 = ColOfChar(Pos + Len);
        // Nothing behind the rows in view is drawn (nor the line's end, which is not in view).
        if (Col1 >= ViewTo || (Resumed && !FWordWrap && Col1 > LastCol + 1)) break;
        TKlvHighlighterAttributes* A = Resumed ? Resumed->TokenAttribute() : FHighlighter->GetTokenAttribute();
        LastAttr = A;
        // Only the tokens in the painted columns (under word wrap: the rows in view) make
        // runs: a long line of short tokens would otherwise need a run record for each.
        const bool Shown = FWordWrap ? Col2 > ViewFrom : (Col2 > FirstCol && Col1 <= LastCol + 1);
        // The token's columns that Expanded holds.
        const int32_t C1 = std::max(Col1, ExpandedBase + 1);
        const int32_t C2 = int32_t(std::min<int64_t>(Col2, int64_t(ExpandedBase) + 1 + int64_t(Expanded.size())));
        if (C2 > C1 && Shown) {
          const std::string_view Text = Expanded.substr(size_t(C1 - 1 - ExpandedBase), size_t(C2 - C1));
          if (A)
            AddRun(C1, Text, A->GetForeground(), A->GetBackground(), A->GetIntegerStyle());
          else
            AddRun(C1, Text, FG, BG, FontStyle);
        }
        if (Resumed)
          Resumed->Next();
        else
          FHighlighter->NextToken();
      }
      TKlvHighlighterAttributes* EA = LastAttr && LastAttr == FHighlighter->GetDefaultAttribute(DefaultAttrComment)
                                          ? LastAttr
                                          : FHighlighter->GetDefaultAttribute(DefaultAttrWhitespace);
      if (EA) {
        if (EA->GetForeground() != clNone) EolFG = EA->GetForeground();
        if (EA->GetBackground() != clNone && !(CaretLine && FActiveLineColor != clNone)) EolBG = EA->GetBackground();
      }
    }
    static constexpr char Pilcrow[] = {kPilcrow};
    if (ShowSpecial)
      Runs.push_back(TRun{int32_t(std::min<int64_t>(ExpandedLength, INT32_MAX - 1)) + 1, std::string_view(Pilcrow, 1),
                          EolFG, EolBG, 0});

    // Rows of the line in view.
    int32_t RowStartCol = ViewFrom;  // expanded column where the row starts
    for (int32_t R = FirstR; R <= LastR; ++R) {
      const int32_t Row = LineFirstRow + R;
      const int32_t RowLen = FWordWrap ? FWordWrap->GetRowLength(Row) : INT32_MAX;
      const bool LastRowOfLine = R == RowCount - 1;
      if (Row >= aFirstRow && Row <= aLastRow) {
        // Columns of this row in display terms.
        const int32_t RowFirst = FWordWrap ? 1 : FirstCol;
        const int32_t RowLast = FWordWrap ? std::min(LastCol, std::max(FCharsInWindow, RowLen) + 1) : LastCol;
        // Selected display columns [SelA, SelB) of the row.
        int32_t SelA = 0, SelB = 0;
        bool Complex = false;
        if (SelVisible && Row >= SelStart.Row && Row <= SelEnd.Row) {
          SelA = RowFirst;
          SelB = INT32_MAX;
          if (FSelectionMode == smColumn || (FSelectionMode == smNormal && Row == SelStart.Row)) {
            if (SelStart.Column > RowLast)
              SelA = SelB = 0;
            else if (SelStart.Column > RowFirst) {
              SelA = SelStart.Column;
              Complex = true;
            }
          }
          if (SelB != 0 && (FSelectionMode == smColumn || (FSelectionMode == smNormal && Row == SelEnd.Row))) {
            if (SelEnd.Column < RowFirst)
              SelA = SelB = 0;
            else if (SelEnd.Column <= RowLast) {
              SelB = SelEnd.Column;
              Complex = true;
            }
          }
          if (SelB <= SelA) SelA = SelB = 0;
        }
        const bool WholeSelected = SelB > SelA && !Complex;
        const int32_t Y = (Row - FTopLine) * FTextHeight;
        const TRect RowRect{AClip.left, Y, AClip.right, Y + FTextHeight};
        // Draws display columns [From, To) of a text piece whose first column is Col.
        auto DrawPiece = [&](std::string_view Text, int32_t Col, int32_t From, int32_t To, TColor PFG, TColor PBG,
                             int32_t Style) {
          // Only the columns the row shows are drawn: the rest would be clipped anyway, and
          // a piece of a very long line would cost memory many times its length.
          From = std::max(From, Col);
          To = std::min({To, Col + int32_t(Text.size()), RowLast + 1});
          if (To <= From) return;
          std::string Piece(Text.substr(size_t(From - Col), size_t(To - From)));
          for (char& Ch : Piece) {
            if (Ch == '\t')
              Ch = ' ';
            else if (ShowSpecial && Ch == ' ')
              Ch = kMiddleDot;
          }
          TRect PR{(From - 1) * FCharWidth + (FWordWrap ? FGutterWidth + 2 : FTextOffset), Y,
                   (To - 1) * FCharWidth + (FWordWrap ? FGutterWidth + 2 : FTextOffset), Y + FTextHeight};
          PR.left = std::max(PR.left, RowRect.left);
          PR.right = std::min(PR.right, RowRect.right);
          if (PR.right <= PR.left) return;
          FTextDrawer->SetStyle(Style);
          FTextDrawer->SetForeColor(PFG);
          FTextDrawer->SetBackColor(PBG);
          const int32_t X = (From - 1) * FCharWidth + (FWordWrap ? FGutterWidth + 2 : FTextOffset);
          FTextDrawer->ExtTextOut(X, Y, ETO_OPAQUE | ETO_CLIPPED, PR, Piece.data(), int32_t(Piece.size()));
          if (ShowSpecial) {
            // One glyph per tab whose cells lie in the piece, centred in its span.
            const std::string_view T(Text);
            const int32_t Len = int32_t(T.size());
            const int32_t Base = RowStartCol - 1 + Col - 1;  // line column of T[0], 0-based
            for (int32_t I = From - Col; I < To - Col;) {
              if (T[size_t(I)] != '\t') {
                ++I;
                continue;
              }
              int32_t S = I;
              while (S > 0 && T[size_t(S - 1)] == '\t' && (Base + S) % FTabWidth != 0) --S;
              int32_t J = I + 1;
              while (J < Len && T[size_t(J)] == '\t' && (Base + J) % FTabWidth != 0) ++J;
              if (S >= From - Col && J <= To - Col) {
                const int32_t GX = (Col + S - 1) * FCharWidth + (FWordWrap ? FGutterWidth + 2 : FTextOffset) +
                                   (J - S - 1) * FCharWidth / 2;
                const TRect GR{GX, Y, GX + FCharWidth, Y + FTextHeight};
                FTextDrawer->SetStyle(0);
                FTextDrawer->ExtTextOut(GX, Y, ETO_OPAQUE | ETO_CLIPPED, GR, &kTabGlyph, 1);
              }
              I = J;
            }
          }
        };
        int32_t Drawn = RowFirst;
        // The run that ends the drawn text, for the overhang of its last character.
        const TRun* LastRun = nullptr;
        std::string_view LastText;
        TColor LastUFG = clNone, LastUBG = clNone;
        // The runs are in column order: the first that reaches into the row is found by
        // halving, and only the part of a run inside the row is taken.
        const auto FirstRun = std::partition_point(Runs.begin(), Runs.end(), [&](const TRun& Run) {
          return FWordWrap && Run.Col + int32_t(Run.Text.size()) <= RowStartCol;
        });
        for (auto It = FirstRun; It != Runs.end(); ++It) {
          const TRun& Run = *It;
          // The run in this row's display columns.
          int32_t Col = Run.Col - (RowStartCol - 1);
          std::string_view Text = Run.Text;
          if (FWordWrap) {
            const int32_t RowEndCol = LastRowOfLine ? INT32_MAX : RowLen + 1;
            if (Col >= RowEndCol) break;
            if (Col + int32_t(Text.size()) <= 1) continue;
            if (Col < 1) {
              Text.remove_prefix(size_t(1 - Col));
              Col = 1;
            }
            if (Col + int32_t(Text.size()) > RowEndCol) Text = Text.substr(0, size_t(RowEndCol - Col));
          } else if (Col > RowLast) {
            break;
          }
          if (Col + int32_t(Text.size()) <= RowFirst) continue;
          TColor UFG = Run.FG, UBG = Run.BG;
          if (Special) {
            UBG = SpecBG;
            UFG = FOptions.Contains(eoSpecialLineDefaultFg) ? Run.FG : SpecFG;
          }
          if (WholeSelected) {
            DrawPiece(Text, Col, RowFirst, RowLast + 1, SelFG, SelBG, Run.Style);
          } else if (SelB > SelA) {
            DrawPiece(Text, Col, RowFirst, SelA, UFG, UBG, Run.Style);
            DrawPiece(Text, Col, SelA, SelB, SelFG, SelBG, Run.Style);
            DrawPiece(Text, Col, SelB, INT32_MAX, UFG, UBG, Run.Style);
          } else {
            DrawPiece(Text, Col, RowFirst, INT32_MAX, UFG, UBG, Run.Style);
          }
          if (Col + int32_t(Text.size()) >= Drawn) {
            LastRun = &Run;
            LastText = Text;
            LastUFG = UFG;
            LastUBG = UBG;
          }
          Drawn = std::max(Drawn, Col + int32_t(Text.size()));
        }
        // The rest of the row.
        const int32_t Base = FWordWrap ? FGutterWidth + 2 : FTextOffset;
        int32_t FillFrom = std::max(RowRect.left, (Drawn - 1) * FCharWidth + Base);
        // An italic or bold last character leans past its cell: the part beyond is drawn
        // (the piece itself was clipped to its cells) and the fill starts after it.
        if (LastRun && LastRun->Style != 0 && !LastText.empty() && Drawn <= RowLast + 1) {
          char Last = LastText.back();
          if (Last == '\t')
            Last = ' ';
          else if (ShowSpecial && Last == ' ')
            Last = kMiddleDot;
          FTextDrawer->SetStyle(LastRun->Style);
          ABC Abc{};
          const int32_t Overhang = GetCharABCWidths(FTextDrawer->DrawingDC(), static_cast<unsigned char>(Last),
                                                    static_cast<unsigned char>(Last), &Abc)
                                       ? Abc.abcA + int32_t(Abc.abcB) - FCharWidth
                                       : 0;
          if (Overhang > 0) {
            const int32_t LastCol = Drawn - 1;
            const bool Selected = WholeSelected || (SelB > SelA && LastCol >= SelA && LastCol < SelB);
            FTextDrawer->SetForeColor(Selected ? SelFG : LastUFG);
            FTextDrawer->SetBackColor(Selected ? SelBG : LastUBG);
            const int32_t CellEnd = (Drawn - 1) * FCharWidth + Base;
            const TRect OR{std::max(CellEnd, int32_t(RowRect.left)), Y,
                           std::min(CellEnd + Overhang, int32_t(RowRect.right)), Y + FTextHeight};
            if (OR.right > OR.left) {
              FTextDrawer->ExtTextOut(CellEnd - FCharWidth, Y, ETO_OPAQUE | ETO_CLIPPED, OR, &Last, 1);
              FillFrom = OR.right;
            }
          }
        }
        if (FillFrom < RowRect.right) {
          auto Fill = [&](int32_t X1, int32_t X2, TColor Colour) {
            X1 = std::max(X1, FillFrom);
            X2 = std::min(X2, RowRect.right);
            if (X2 <= X1) return;
            C->GetBrush()->SetColor(Colour);
            C->FillRect(TRect{X1, Y, X2, Y + FTextHeight});
          };
          const TColor Unsel = Special ? SpecBG : BG;
          if (SelB > SelA) {
            const int64_t SX = int64_t(SelA - 1) * FCharWidth + Base;
            const int64_t EX = SelB == INT32_MAX ? INT32_MAX : int64_t(SelB - 1) * FCharWidth + Base;
            const int32_t SX32 = int32_t(std::clamp<int64_t>(SX, INT32_MIN, INT32_MAX));
            const int32_t EX32 = int32_t(std::clamp<int64_t>(EX, INT32_MIN, INT32_MAX));
            Fill(RowRect.left, SX32, Unsel);
            Fill(SX32, EX32, SelBG);
            Fill(EX32, RowRect.right, Unsel);
          } else {
            Fill(RowRect.left, RowRect.right, Unsel);
          }
        }
        if (EdgeVisible) {
          C->GetPen()->SetColor(FRightEdgeColor);
          C->GetPen()->SetWidth(1);
          C->MoveTo(EdgeX, Y);
          C->LineTo(EdgeX, Y + FTextHeight);
        }
      }
      if (FWordWrap) RowStartCol += RowLen;
    }
  }
}
