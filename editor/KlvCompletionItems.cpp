// Formatted completion items: parser, painter and measurer, plain text and parameter
// emphasis (see KlvCompletionItems.h).
#include "editor/KlvCompletionItems.h"

#include <algorithm>
#include <climits>

#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

// Splits an item's text into a list of chunks and walks that list over a canvas, either drawing it
// or only adding up widths. Drawing and measuring share one walking routine, so the size worked
// out for a popup agrees with what is later painted. The callers differ in the chunk kinds they
// leave out and in the rectangle they pass. Column objects supply the starting style and the width
// of each column during the walk.
KLV_CLASS_IMPL(TProposalColumn)
KLV_CLASS_IMPL(TProposalColumns)

void TProposalColumn::Assign(TPersistent* Source) {
  // Both fields are written directly so that one notification covers the copy. A source of another
  // class goes to the inherited Assign.
  if (auto* Src = dynamic_cast<TProposalColumn*>(Source)) {
    FBiggestWord = Src->FBiggestWord;
    FDefaultFontStyle = Src->FDefaultFontStyle;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

void TProposalColumn::SetBiggestWord(const std::string& Value) {
  // Setting the same value again sends no change notification.
  if (FBiggestWord == Value) return;
  FBiggestWord = Value;
  Changed(false);
}

void TProposalColumn::SetDefaultFontStyle(TFontStyles Value) {
  if (FDefaultFontStyle == Value) return;
  FDefaultFontStyle = Value;
  Changed(false);
}

namespace {

// ASCII letters only, whatever the locale: 'b' (98) becomes 'B' (66).
char AsciiUpper(char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; }

// Builds the chunk of one command; false when the command is malformed (it then draws
// nothing and the rest of the item stays intact).
bool CommandChunk(const std::string& Name, const std::string& Param, TFormatChunk& Chunk) {
  const std::string Upper = UpperCase(Name);
  if (Upper == "COLOR") {
    TColor Color = 0;
    // A colour name is tried first, then a number, so both clRed and $00FF0000 are accepted.
    if (!IdentToColor(Param, Color)) {
      int32_t Value = 0;
      if (!TryStrToInt(Param, Value)) return false;
      Color = TColor(Value);
    }
    Chunk.Kind = fcColor;
    Chunk.Data = int32_t(Color);
    return true;
  }
  if (Upper == "STYLE") {
    // Exactly a sign and a letter. The size test comes first because both characters are indexed
    // next.
    if (Param.size() != 2) return false;
    const char Sign = Param[0];
    const char Letter = AsciiUpper(Param[1]);
    if (Sign != '+' && Sign != '-' && Sign != '~') return false;
    if (Letter != 'B' && Letter != 'I' && Letter != 'U' && Letter != 'S') return false;
    Chunk.Kind = fcStyle;
    Chunk.StyleChar = Letter;
    // "+b" gives StyleChar 'B' with action 1, "-b" gives -1, and "~b" gives 0, which the painter
    // resolves as a toggle.
    Chunk.StyleAction = Sign == '+' ? 1 : Sign == '-' ? -1 : 0;
    return true;
  }
  if (Upper == "COLUMN") {
    if (!Param.empty()) return false;
    Chunk.Kind = fcColumn;
    return true;
  }
  if (Upper == "HSPACE" || Upper == "IMAGE") {
    int32_t Value = 0;
    if (!TryStrToInt(Param, Value)) return false;
    Chunk.Kind = Upper == "HSPACE" ? fcHSpace : fcImage;
    Chunk.Data = Value;
    return true;
  }
  return false;
}

// CommandChunk lets only B, I, U and S through, so the default case stands for 'S'.
TFontStyle StyleOf(char Letter) {
  switch (Letter) {
    case 'B': return fsBold;
    case 'I': return fsItalic;
    case 'U': return fsUnderline;
    default: return fsStrikeOut;
  }
}

}  // namespace

// Literal characters collect in Pending and are flushed when a command starts, which keeps chunks
// in source order: a\style{+B}b gives text "a", the style, then text "b".
void ParseFormattedText(std::string_view Text, TFormatChunkList& Chunks, TFormatChunkKinds Skip) {
  Chunks.Clear();
  std::string Pending;
  auto FlushText = [&] {
    if (Pending.empty()) return;
    if (!Skip.Contains(fcText)) {
      TFormatChunk C;
      C.Str = std::move(Pending);
      Chunks.Add(std::move(C));
    }
    // A moved-from string has unspecified contents, and skipped text was not moved at all, so
    // Pending is emptied explicitly.
    Pending.clear();
  };
  size_t I = 0;
  const size_t N = Text.size();
  while (I < N) {
    const char C = Text[I];
    if (C != '\\') {
      Pending += C;
      ++I;
      continue;
    }
    // Tested before the command branch, otherwise the second backslash would be read as part of a
    // command name.
    if (I + 1 < N && Text[I + 1] == '\\') {
      Pending += '\\';
      I += 2;
      continue;
    }
    FlushText();
    const size_t Open = Text.find('{', I + 1);
    if (Open == std::string_view::npos) break;  // ends before the brace: dropped
    const size_t Close = Text.find('}', Open + 1);
    if (Close == std::string_view::npos) break;
    TFormatChunk Chunk;
    if (CommandChunk(std::string(Text.substr(I + 1, Open - I - 1)),
                     std::string(Text.substr(Open + 1, Close - Open - 1)), Chunk) &&
        !Skip.Contains(Chunk.Kind))
      Chunks.Add(std::move(Chunk));
    // Parsing resumes after the brace whether or not a chunk was added, so a malformed or skipped
    // command vanishes together with its parameter.
    I = Close + 1;
  }
  FlushText();
}

std::string PlainTextOf(std::string_view Text) {
  // Most items hold no command: no parsing needed for them.
  if (Text.find('\\') == std::string_view::npos) return std::string(Text);
  TFormatChunkList Chunks;
  // With every kind but text skipped, joining Str over all chunks gives the plain text.
  ParseFormattedText(Text, Chunks, TFormatChunkKinds{fcColor, fcStyle, fcColumn, fcHSpace, fcImage});
  std::string R;
  for (int32_t I = 0; I < Chunks.Count(); ++I) R += Chunks[I].Str;
  return R;
}

int32_t PaintChunks(TCanvas* ACanvas, const TRect& Rect, const TFormatChunkList& Chunks, bool Measure,
                    TCustomImageList* Images, TProposalColumns* Columns) {
  // A copy, not a pointer, since the style and colour commands below change the canvas font
  // itself.
  TFont Saved;
  Saved.Assign(ACanvas->GetFont());
  ACanvas->GetBrush()->SetStyle(bsClear);
  // Wide enough that no item (spaces of any size included) overflows.
  int64_t X = Rect.left;
  // Kept apart from X because the next column is counted from the start of this one, not from
  // where its text ended.
  int64_t ColumnStart = Rect.left;
  auto At = [](int64_t V) { return int32_t(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); };
  int32_t Column = -1;
  const int32_t ColumnCount = Columns ? Columns->Count() : 0;
  if (ColumnCount > 0) {
    Column = 0;
    ACanvas->GetFont()->SetStyle(Columns->GetColumn(0)->GetDefaultFontStyle());
  }
  for (int32_t I = 0; I < Chunks.Count(); ++I) {
    const TFormatChunk& C = Chunks[I];
    bool Stop = false;
    switch (C.Kind) {
      case fcText:
        if (!Measure) ACanvas->TextOut(At(X), Rect.top, C.Str);
        X += ACanvas->TextWidth(C.Str);
        // Reaching the edge exactly does not stop the walk; only passing it does.
        Stop = X > Rect.right;
        break;
      case fcColor:
        if (!Measure) ACanvas->GetFont()->SetColor(TColor(C.Data));
        break;
      case fcStyle: {
        TFontStyles S = ACanvas->GetFont()->GetStyle();
        const TFontStyle F = StyleOf(C.StyleChar);
        // Action 0 adds the style when it is absent and removes it when present.
        if (C.StyleAction > 0 || (C.StyleAction == 0 && !S.Contains(F)))
          S.Include(F);
        else
          S.Exclude(F);
        ACanvas->GetFont()->SetStyle(S);
        break;
      }
      case fcColumn:
        if (Column >= 0) {
          // Measured in the font in force now, style commands included. With a start of 0 and a
          // width of 80, text that ended at 30 continues at 80.
          ColumnStart += ACanvas->TextWidth(Columns->GetColumn(Column)->GetBiggestWord() + " ");
          X = ColumnStart;
          ++Column;
          // Leaving the last column sets Column to -1, and later column commands are then ignored.
          if (Column < ColumnCount)
            ACanvas->GetFont()->SetStyle(Columns->GetColumn(Column)->GetDefaultFontStyle());
          else
            Column = -1;
        }
        break;
      case fcHSpace:
        X += C.Data;
        Stop = X > Rect.right;
        break;
      case fcImage:
        // Without an image list the command draws nothing and takes no room.
        if (Images) {
          if (!Measure) Images->Draw(ACanvas, At(X), Rect.top, C.Data);
          X += Images->GetWidth();
          Stop = X > Rect.right;
        }
        break;
    }
    if (Stop) break;
  }
  ACanvas->GetFont()->Assign(&Saved);
  ACanvas->GetBrush()->SetStyle(bsSolid);
  return At(X);
}

int32_t PaintFormattedText(TCanvas* ACanvas, const TRect& Rect, std::string_view Text, TCustomImageList* Images,
                           TProposalColumns* Columns, bool Selected) {
  TFormatChunkList Chunks;
  ParseFormattedText(Text, Chunks, Selected ? TFormatChunkKinds{fcColor} : TFormatChunkKinds{});
  return PaintChunks(ACanvas, Rect, Chunks, false, Images, Columns);
}

int32_t MeasureFormattedText(TCanvas* ACanvas, std::string_view Text, TProposalColumns* Columns,
                             TCustomImageList* Images) {
  TFormatChunkList Chunks;
  ParseFormattedText(Text, Chunks, TFormatChunkKinds{fcColor});
  // Starting at 0 makes the x position reached equal to the width. Colour is skipped because it
  // has no effect on it.
  return PaintChunks(ACanvas, TRect{0, 0, INT_MAX, INT_MAX}, Chunks, true, Images, Columns);
}

std::string EmphasizeParameter(const std::string& List, int32_t Index) {
  TStringList Parts;
  // Comma text splits at blanks too, so a parameter such as int x must be quoted to stay whole.
  Parts.SetCommaText(List);
  std::string R;
  for (int32_t I = 0; I < Parts.GetCount(); ++I) {
    if (I > 0) R += ' ';
    // A toggle makes the parameter stand out in a bold column as well, and the second one restores
    // the style. An Index such as -1 matches nothing.
    if (I == Index)
      R += "\\style{~B}" + Parts.Get(I) + "\\style{~B}";
    else
      R += Parts.Get(I);
  }
  return R;
}
