#include "editor/KlvEditExport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "classlib/Clipbrd.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/win32.h"

namespace klv::editor {

TExportBuffer::~TExportBuffer() { std::free(FData); }

void TExportBuffer::Realloc(size_t Capacity) {
  // realloc keeps the content and, for large blocks, moves pages rather than bytes; the
  // block is not cleared, so reserved room that is never written costs no memory.
  void* P = std::realloc(FData, Capacity);
  if (!P) throw std::bad_alloc();
  FData = static_cast<char*>(P);
  FCapacity = Capacity;
  ++FAllocations;
}

void TExportBuffer::Reserve(size_t Capacity) {
  if (Capacity > FCapacity) Realloc(Capacity);
}

void TExportBuffer::Grow(size_t Needed) { Realloc(std::max(Needed, FCapacity + FCapacity / 2 + 4096)); }

void TExportBuffer::Append(std::string_view Text) {
  if (Text.empty()) return;
  if (FSize + Text.size() > FCapacity) Grow(FSize + Text.size());
  std::memcpy(FData + FSize, Text.data(), Text.size());
  FSize += Text.size();
}

void TExportBuffer::Insert(std::string_view Text) {
  const size_t Needed = FSize + Text.size();
  if (Needed > FCapacity) Realloc((Needed + 6144) / 4096 * 4096);
  std::memmove(FData + Text.size(), FData, FSize);
  std::memcpy(FData, Text.data(), Text.size());
  FSize = Needed;
}

}  // namespace klv::editor

KLV_CLASS_IMPL(TKlvCustomExporter)

namespace {

void SetDefaultFont(TFont* F) {
  F->SetName("Courier New");
  F->SetSize(10);
  F->SetColor(clWindowText);
  F->SetStyle({});
}

}  // namespace

TKlvCustomExporter::TKlvCustomExporter(TComponent* AOwner)
    : TComponent(AOwner), FClipboardFormat(CF_TEXT), FFont(std::make_unique<TFont>()), FTitle("Untitled") {
  SetDefaultFont(FFont.get());
  ResetBuffer();
}

TKlvCustomExporter::~TKlvCustomExporter() { SetHighlighter(nullptr); }

void TKlvCustomExporter::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHighlighter) {
    FHighlighter = nullptr;
    ResetBuffer();
  }
}

void TKlvCustomExporter::ResetBuffer() {
  FBuffer.Clear();
  FLastStyle = {};
  FLastBG = ColorToRGB(clWindow);
  FLastFG = ColorToRGB(clWindowText);
}

COLORREF TKlvCustomExporter::ResolveColor(TColor Value, TColor Default) {
  return ColorToRGB(Value == clNone ? Default : Value);
}

void TKlvCustomExporter::SetExportAsText(bool Value) {
  if (Value == FExportAsText) return;
  FExportAsText = Value;
  ResetBuffer();
}

void TKlvCustomExporter::SetFont(TFont* Value) {
  if (Value)
    FFont->Assign(Value);
  else
    SetDefaultFont(FFont.get());
}

void TKlvCustomExporter::SetHighlighter(TKlvCustomHighlighter* Value) {
  if (Value != FHighlighter) {
    if (FHighlighter) FHighlighter->RemoveFreeNotification(this);
    FHighlighter = Value;
    if (FHighlighter) FHighlighter->FreeNotification(this);
    ResetBuffer();
  }
  SetUseBackground(FUseBackground);
}

void TKlvCustomExporter::SetUseBackground(bool Value) {
  FUseBackground = Value;
  if (!FUseBackground || !FHighlighter) return;
  // A whitespace attribute without a background of its own leaves Color as it is.
  TKlvHighlighterAttributes* Blank = FHighlighter->GetDefaultAttribute(DefaultAttrWhitespace);
  if (Blank && Blank->GetBackground() != clNone) FColor = Blank->GetBackground();
}

void TKlvCustomExporter::SetTitle(const std::string& Value) { FTitle = Value.empty() ? "Untitled" : Value; }

bool TKlvCustomExporter::EscapeToken(std::string_view Token, std::string& Out) {
  Out.clear();
  bool Blank = true;
  const size_t N = Token.size();
  for (size_t I = 0; I < N; ++I) {
    const unsigned char C = static_cast<unsigned char>(Token[I]);
    if (C != ' ') Blank = false;
    // The output grows in steps rather than per character.
    if (Out.size() + 32 > Out.capacity()) Out.reserve(Out.capacity() + std::max<size_t>(32, N - I + 32));
    const std::string& E = FEscapes[C];
    if (!E.empty()) {
      Out += E;
    } else if (I + 1 < N && Token[I + 1] != 0 && IsDBCSLeadByte(C)) {
      Out += EncodeDoubleByte(Token[I], Token[I + 1]);
      ++I;
    } else {
      Out += char(C);
    }
  }
  return Blank;
}

void TKlvCustomExporter::ApplyTokenAttribute(bool IsBlank, TKlvHighlighterAttributes* Attri) {
  FTokenAttribute = Attri;
  const TColor BG = Attri ? Attri->GetBackground() : clNone;
  const TColor FG = Attri ? Attri->GetForeground() : clNone;
  const TFontStyles Style = Attri ? Attri->GetStyle() : TFontStyles{};
  if (FFirstAttribute) {
    FFirstAttribute = false;
    FLastBG = ResolveColor(BG, FColor);
    FLastFG = ResolveColor(FG, FFont->GetColor());
    FLastStyle = Style;
    // The stored Color and font colour are compared as they are: a system colour always
    // counts as a change for the first token.
    BeforeFirstAttribute(FUseBackground && TColor(FLastBG) != FColor, TColor(FLastFG) != FFont->GetColor(), Style);
    return;
  }
  const COLORREF NewBG = ResolveColor(BG, FColor);
  const COLORREF NewFG = ResolveColor(FG, FFont->GetColor());
  const bool BGChanged = FUseBackground && NewBG != FLastBG;
  const bool FGChanged = !IsBlank && NewFG != FLastFG;
  if (!BGChanged && !FGChanged && Style == FLastStyle) return;
  const TFontStyles Previous = FLastStyle;
  CloseAttributes(BGChanged, FGChanged, Previous - Style);
  FLastBG = NewBG;
  if (!IsBlank) FLastFG = NewFG;
  // The style opened below is in force from here on, also after blanks: were it taken as
  // none, a plain token after bold blanks would find nothing to close and stay bold.
  FLastStyle = Style;
  OpenAttributes(BGChanged, FGChanged, Style - Previous);
}

void TKlvCustomExporter::ExportAll(TStrings* ALines) {
  ExportRange(ALines, TBufferCoord{1, 1}, TBufferCoord{0x7FFFFFFF, 0x7FFFFFFF});
}

void TKlvCustomExporter::ExportRange(TStrings* ALines, TBufferCoord Start, TBufferCoord Stop) {
  if (!ALines || !FHighlighter) Abort();
  const int32_t Count = ALines->GetCount();
  if (Count == 0 || Start.Line > Count || Stop.Line < Start.Line) Abort();
  Start.Line = std::max(Start.Line, 1);
  auto* EditLines = dynamic_cast<TKlvEditStringList*>(ALines);
  std::string Copy;  // a line of another list
  auto LineAt = [&](int32_t Index) -> std::string_view {
    if (EditLines) return EditLines->GetLineView(Index);
    Copy = ALines->Get(Index);
    return Copy;
  };
  Stop.Line = std::clamp(Stop.Line, 1, Count);
  Stop.Char = std::clamp<int32_t>(Stop.Char, 1, int32_t(LineAt(Stop.Line - 1).size()) + 1);
  Start.Char = std::clamp<int32_t>(Start.Char, 1, int32_t(LineAt(Start.Line - 1).size()) + 1);
  if (Start.Line == Stop.Line && Start.Char >= Stop.Char) Abort();

  // The buffer is sized once: the lines at 128 bytes each, or the text at the format's
  // expected growth when that is more.
  size_t TextBytes = 0;
  if (EditLines)
    for (int32_t L = Start.Line; L <= Stop.Line; ++L) TextBytes += size_t(EditLines->GetLineLength(L - 1)) + 2;
  FBuffer.Clear();
  const size_t ByLines = std::max<size_t>(4096, size_t(Stop.Line - Start.Line) * 128);
  try {
    FBuffer.Reserve(std::max(ByLines, TextBytes * FBytesPerByte + 16384));
  } catch (std::bad_alloc&) {
    // A very large text whose generous estimate the system refuses: grow as needed.
    FBuffer.Reserve(ByLines);
  }

  TKlvCustomHighlighter* H = FHighlighter;
  BeginExport();
  H->ResetRange();
  // The state the document holds for the end of the line before: the edit control keeps
  // it in its lines, scanned with the same highlighter.
  if (EditLines && Start.Line > 1) H->SetRange(TKlvRange(EditLines->GetRange(Start.Line - 2)));
  FFirstAttribute = true;
  for (int32_t L = Start.Line; L <= Stop.Line; ++L) {
    const std::string_view Line = LineAt(L - 1);
    // The first and last lines are scanned whole, so their tokens are those the document
    // shows, and the tokens are cut at the range's edges.
    const int32_t From = L == Start.Line ? Start.Char - 1 : 0;
    const int32_t To = L == Stop.Line ? Stop.Char - 1 : int32_t(Line.size());
    H->SetLine(Line, L - 1);
    while (!H->IsEndOfLine()) {
      int32_t Pos = H->GetTokenPos();
      if (Pos >= To) break;
      int32_t End = Pos + H->GetTokenLength();
      if (End <= From) {
        H->NextToken();
        continue;
      }
      Pos = std::max(Pos, From);
      End = std::min(End, To);
      std::string_view Text;
      std::string Own;
      if (Pos >= 0 && End <= int32_t(Line.size()) && Pos < End) {
        Text = Line.substr(size_t(Pos), size_t(End - Pos));
      } else {
        Own = H->GetTokenText();
        Text = Own;
      }
      const bool Blank = EscapeToken(Text, FToken);
      ApplyTokenAttribute(Blank, H->GetTokenAttribute());
      WriteToken(FToken);
      H->NextToken();
    }
    WriteLineBreak();
  }
  if (!FFirstAttribute) AfterLastAttribute();
  InsertText(BuildHeader());
  AppendText(BuildFooter());
}

void TKlvCustomExporter::CopyToClipboard() { CopyAsFormat(FExportAsText ? CF_TEXT : ClipboardFormat()); }

void TKlvCustomExporter::CopyAsFormat(UINT Format) {
  const std::string_view Data = FBuffer.View();
  HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, Data.size() + 1);
  if (!Mem) return;
  TScopeExit FreeMem([Mem] { GlobalFree(Mem); });
  void* P = GlobalLock(Mem);
  if (!P) throw EOutOfMemory(SOutOfMemory);
  std::memcpy(P, Data.data(), Data.size());
  GlobalUnlock(Mem);
  Clipboard()->SetAsHandle(Format, Mem);
  FreeMem.Dismiss();
}
