// Export of a string tree's texts as plain text (8-bit and UTF-16), CSV, HTML and RTF,
// for the clipboard and drag and drop. Every text is escaped for its format: HTML
// escapes <, >, & and quotes; RTF writes every character as a \u escape, so braces and
// backslashes of a text can never end a group or start a control word.
#include <cmath>
#include <cstdio>

#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_Internal.h"
#include "treeview/VxTrees_StringTree.h"

namespace {

// Turns a chosen set of nodes into the bytes of a clipboard format. RenderTreeData accepts the
// request, ExportFormat picks the writer and adds the terminator, and the result is copied into a
// global memory block. The writers share SourceFirst and SourceNext for walking the nodes and
// VisibleColumns for the column list. Text and HTML walk the source twice, first to find the
// deepest level, so that indentation can be spread over a fixed number of fields or table cells.
// The RTF writer needs one walk and puts its header together last.
std::string Fmt(const char* F, int32_t V) {
  char B[32];
  std::snprintf(B, sizeof B, F, V);
  return B;
}

// COLORREF keeps red in the lowest byte, while HTML wants it first, so the bytes are taken in
// rising order: 0x00FF8000 becomes #0080FF. The buffer holds exactly seven characters and the
// terminator.
std::string HexColor(TColor C) {
  const COLORREF R = ColorToRGB(C);
  char B[8];
  std::snprintf(B, sizeof B, "#%02X%02X%02X", unsigned(R & 0xFF), unsigned((R >> 8) & 0xFF),
                unsigned((R >> 16) & 0xFF));
  return B;
}

// 8-bit text of a cell: Windows-1251, '?' for what the code page cannot hold.
std::string ToAnsi(const std::u16string& S) {
  // If no table is returned, characters from 0x80 upwards come out as '?'. The loop works on
  // UTF-16 units, so a surrogate pair gives two of them.
  const char16_t* T = klv::platform::CodePageTable(1251);
  std::string R;
  R.reserve(S.size());
  for (char16_t C : S) {
    if (C < 0x80) {
      R += static_cast<char>(C);
      continue;
    }
    char Out = '?';
    // The table maps byte to character, so the reverse direction is a search through its upper
    // half.
    for (int B = 0x80; B < 256; ++B)
      if (T && T[B] == C) {
        Out = static_cast<char>(B);
        break;
      }
    R += Out;
  }
  return R;
}

// Can work byte by byte on UTF-8, because bytes of multi-byte sequences are 0x80 or higher and
// never equal one of the escaped ASCII characters.
std::string EscapeHTML(const std::string& Utf8) {
  std::string R;
  R.reserve(Utf8.size());
  for (char C : Utf8) {
    switch (C) {
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      case '&': R += "&amp;"; break;
      case '"': R += "&quot;"; break;
      default: R += C;
    }
  }
  return R;
}

// Swaps left and right for cells whose reading direction is not left to right; centred text stays
// centred.
TAlignment MirroredAlign(TAlignment A) {
  return A == taLeftJustify ? taRightJustify : A == taRightJustify ? taLeftJustify : A;
}

}  // namespace

// Joins surrogate pairs into one code point before encoding. An unpaired surrogate has no valid
// UTF-8 form and is dropped, so the result may hold fewer characters than the input.
std::string EncodeUTF8(const std::u16string& S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF) {
      if (I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
        // Each half supplies ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // which is then written as the four bytes F0 9F 98 80.
        C = 0x10000 + ((C - 0xD800) << 10) + (S[I + 1] - 0xDC00);
        ++I;
      } else {
        continue;
      }
    } else if (C >= 0xDC00 && C <= 0xDFFF) {
      continue;
    }
    if (C < 0x80) {
      R += static_cast<char>(C);
    } else if (C < 0x800) {
      R += static_cast<char>(0xC0 | (C >> 6));
      R += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      R += static_cast<char>(0xE0 | (C >> 12));
      R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      R += static_cast<char>(0xF0 | (C >> 18));
      R += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
      R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return R;
}

// The clipboard header states byte offsets into the finished string, so HTML must already be UTF-8
// when it arrives. The numbers are padded to eight digits, which keeps the header the same length
// whatever the values are.
void WrapHTMLClipboard(std::string& HTML) {
  const int32_t L = static_cast<int32_t>(HTML.size());
  std::string R = "Version:1.0\r\n";
  // The five header lines take 97 bytes. The doctype (62) and the text up to and including the
  // start marker (110) bring the fragment to 269, and the closing text adds 32, hence 301. A
  // fragment of 100 bytes gives 97, 401, 269 and 369. Changing any literal below means recomputing
  // these constants.
  R += "StartHTML:" + Fmt("%.8d", 97) + "\r\n";
  R += "EndHTML:" + Fmt("%.8d", L + 301) + "\r\n";
  R += "StartFragment:" + Fmt("%.8d", 269) + "\r\n";
  R += "EndFragment:" + Fmt("%.8d", L + 269) + "\r\n";
  R += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
  R += "<html><head><META http-equiv=Content-Type content=\"text/html; "
       "charset=utf-8\"></head><body><!--StartFragment-->";
  R += HTML;
  R += "<!--EndFragment--></body></html>";
  HTML = std::move(R);
}

HRESULT TCustomVxStringTree::RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) {
  const UINT F = FormatEtcIn.cfFormat;
  if (F != CF_TEXT && F != CF_UNICODETEXT && F != CF_CSV() && F != CF_HTML() && F != CF_RTF() && F != CF_RTFNOOBJS())
    return TBaseVxTree::RenderTreeData(FormatEtcIn, Medium, ForClipboard);
  // Clipboard and drag and drop export just the selected nodes, whatever ForClipboard says.
  const std::string Bytes = ExportFormat(F, rkSelected);
  // Plain text without columns is empty when nothing is selected; the request then fails instead
  // of offering a zero-sized block.
  if (Bytes.empty()) return E_FAIL;
  HGLOBAL G = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, Bytes.size());
  if (!G) return E_OUTOFMEMORY;
  std::memcpy(GlobalLock(G), Bytes.data(), Bytes.size());
  GlobalUnlock(G);
  Medium.tymed = TYMED_HGLOBAL;
  Medium.hGlobal = G;
  // With no release object, the receiver of the medium frees the memory block, so it must not be
  // freed here.
  Medium.pUnkForRelease = nullptr;
  return S_OK;
}

// Registered names get their number from Windows at run time, and the same name yields the same
// number in every process. The static keeps it after the first call. Since it is no constant, the
// formats are compared in if chains rather than a switch.
UINT CF_CSV() {
  static const UINT F = RegisterClipboardFormat("CSV");
  return F;
}
UINT CF_RTF() {
  static const UINT F = RegisterClipboardFormat("Rich Text Format");
  return F;
}
UINT CF_RTFNOOBJS() {
  static const UINT F = RegisterClipboardFormat("Rich Text Format Without Objects");
  return F;
}
UINT CF_HTML() {
  static const UINT F = RegisterClipboardFormat("HTML Format");
  return F;
}

// Starts the walk for a source kind. It must be paired with SourceNext for the same kind, or the
// walk would switch to another set of nodes. Kinds not listed mean the whole tree.
PVxNode TCustomVxStringTree::SourceFirst(TVSTSourceKind Source) {
  switch (Source) {
    case rkInitialized: return FirstInitializedNode();
    case rkSelected: return FirstSelectedNode();
    case rkCutCopy: return FirstCutCopyNode();
    case rkVisible: return FirstVisibleNode();
    default: return FirstNode();
  }
}
PVxNode TCustomVxStringTree::SourceNext(TVSTSourceKind Source, PVxNode Node) {
  switch (Source) {
    case rkInitialized: return NextInitializedNode(Node);
    case rkSelected: return NextSelectedNode(Node);
    case rkCutCopy: return NextCutCopyNode(Node);
    case rkVisible: return NextVisibleNode(Node);
    default: return NextNode(Node);
  }
}

namespace {
struct TExportColumns {
  std::vector<TColumnIndex> Index;  // -1 once without header columns
};
// Lists columns as GetFirstVisibleColumn and GetNextVisibleColumn deliver them. Without columns it
// returns the single entry NoColumn, so the per-column loops of the HTML and RTF writers still run
// once for each node.
TExportColumns VisibleColumns(TBaseVxTree* T) {
  TExportColumns R;
  if (T->UsesColumns()) {
    TVxTreeColumns* C = T->GetHeader()->GetColumns();
    for (TColumnIndex I = C->GetFirstVisibleColumn(); I >= 0; I = C->GetNextVisibleColumn(I)) R.Index.push_back(I);
  } else {
    R.Index.push_back(NoColumn);
  }
  return R;
}
}  // namespace

std::string TCustomVxStringTree::ExportText(TVSTSourceKind Source, char Separator) {
  // The deepest level in the source decides how many extra fields the main column needs, so it has
  // to be known before the first line is written.
  int32_t MaxLevel = 0;
  for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N))
    MaxLevel = std::max<int32_t>(MaxLevel, static_cast<int32_t>(NodeLevel(N)));
  const std::string Pad(static_cast<size_t>(MaxLevel), Separator);
  const TExportColumns Cols = VisibleColumns(this);
  const TColumnIndex Main = MainColumn();
  std::string R;
  // A text holding the separator or a quote is wrapped in quotes, and inner quotes are doubled:
  // a"b becomes "a""b". Other texts pass unchanged.
  auto Quoted = [&](const std::string& T) {
    if (T.find(Separator) == std::string::npos && T.find('"') == std::string::npos) return T;
    std::string Q = "\"";
    for (char C : T) {
      if (C == '"') Q += '"';
      Q += C;
    }
    return Q + "\"";
  };
  if (UsesColumns()) {
    for (size_t I = 0; I < Cols.Index.size(); ++I) {
      TVxTreeColumn* C = FHeader->GetColumns()->Items(Cols.Index[I]);
      R += ToAnsi(C->GetText());
      // The main column's heading is followed by the padding as well, so that later headings stand
      // above their own fields.
      if (I + 1 < Cols.Index.size()) R += (Cols.Index[I] == Main ? Pad : std::string()) + Separator;
    }
    R += "\r\n";
    for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N)) {
      const int32_t Level = static_cast<int32_t>(NodeLevel(N));
      for (size_t I = 0; I < Cols.Index.size(); ++I) {
        const std::string Text = Quoted(ToAnsi(CellText(N, Cols.Index[I])));
        // Separators before the text show the level, and those after it fill up to MaxLevel. With
        // MaxLevel 2, a node at level 1 gets one on each side, so the main column spans three
        // fields in each row.
        if (Cols.Index[I] == Main)
          R += Pad.substr(0, Level) + Text + Pad.substr(0, MaxLevel - Level);
        else
          R += Text;
        if (I + 1 < Cols.Index.size()) R += Separator;
      }
      R += "\r\n";
    }
  } else {
    // Without columns nothing follows the text, so only the leading separators for the level are
    // written and no padding.
    for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N))
      R += std::string(NodeLevel(N), Separator) + ToAnsi(CellText(N, NoColumn)) + "\r\n";
  }
  return R;
}

std::u16string TCustomVxStringTree::ExportUnicodeText(TVSTSourceKind Source, char16_t Separator) {
  int32_t MaxLevel = 0;
  for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N))
    MaxLevel = std::max<int32_t>(MaxLevel, static_cast<int32_t>(NodeLevel(N)));
  // Uses the same field layout as ExportText: separators before and after a main column text add
  // up to MaxLevel in each row.
  const std::u16string Pad(static_cast<size_t>(MaxLevel), Separator);
  const TExportColumns Cols = VisibleColumns(this);
  const TColumnIndex Main = MainColumn();
  std::u16string R;
  auto Quoted = [&](const std::u16string& T) {
    return T.find(Separator) == std::u16string::npos ? T : u"\"" + T + u"\"";
  };
  if (UsesColumns()) {
    for (size_t I = 0; I < Cols.Index.size(); ++I) {
      R += FHeader->GetColumns()->Items(Cols.Index[I])->GetText();
      if (I + 1 < Cols.Index.size()) R += (Cols.Index[I] == Main ? Pad : std::u16string()) + Separator;
    }
    R += u"\r\n";
    for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N)) {
      const int32_t Level = static_cast<int32_t>(NodeLevel(N));
      for (size_t I = 0; I < Cols.Index.size(); ++I) {
        const std::u16string Text = Quoted(CellText(N, Cols.Index[I]));
        if (Cols.Index[I] == Main)
          R += Pad.substr(0, Level) + Text + Pad.substr(0, MaxLevel - Level);
        else
          R += Text;
        if (I + 1 < Cols.Index.size()) R += Separator;
      }
      R += u"\r\n";
    }
  } else {
    for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N))
      R += std::u16string(NodeLevel(N), Separator) + CellText(N, NoColumn) + u"\r\n";
  }
  return R;
}

std::string TCustomVxStringTree::ExportHTML(TVSTSourceKind Source, const std::u16string& Caption) {
  // Needed up front because the main column's heading is written before the rows and has to span
  // the indentation cells of the deepest node.
  int32_t MaxLevel = 0;
  for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N))
    MaxLevel = std::max<int32_t>(MaxLevel, static_cast<int32_t>(NodeLevel(N)));
  TCanvas* C = Canvas();
  // FMargin serves three times: here as left and right padding, and as the table's cellpadding
  // further down.
  const std::string Padding = Fmt("padding-left:%dpx;", FMargin) + Fmt("padding-right:%dpx;", FMargin);
  const std::string IndentText = std::to_string(FIndent);
  const std::string StyleWord = FLineStyle == lsSolid ? "solid;" : "dotted;";
  auto FontRule = [&](const std::string& Name, TFont* F) {
    std::string R = Name.empty() ? " style=\"{font:" : "." + Name + "{font:";
    const TFontStyles S = F->GetStyle();
    if (S.Contains(fsUnderline)) R += " underline";
    if (S.Contains(fsItalic)) R += " italic";
    if (S.Contains(fsBold)) R += " bold";
    R += " " + std::to_string(F->GetSize()) + "pt \"" + EscapeHTML(klv::platform::Cp1251ToUtf8(F->GetName())) + "\";";
    R += "color:" + HexColor(F->GetColor()) + ";}";
    if (Name.empty()) R += "\"";
    return R;
  };
  auto AlignText = [](TAlignment A) {
    return A == taRightJustify ? " align=right" : A == taCenter ? " align=center" : " align=left";
  };
  std::string Attrs = " ";
  if (!Caption.empty()) Attrs += "caption=\"" + EscapeHTML(EncodeUTF8(Caption)) + "\"";
  if (FBorderStyle != bsNone) Attrs += " " + Fmt("border=\"%d\" frame=box", FBorderWidth + 1);
  std::string R = "<style type=\"text/css\">\r\n";
  R += FontRule("default", GetFont()) + "\r\n";
  R += FontRule("header", FHeader->GetFont()) + "\r\n";
  if (HasPaintOption(toShowHorzGridLines))
    R += ".noborder{border-style:" + StyleWord + " border-bottom:1;border-left:0;border-right:0; border-top:0;";
  else
    R += ".noborder{border-style:none;";
  R += Padding + "}\r\n";
  R += ".normalborder {border-top:none; border-left:none; ";
  R += HasPaintOption(toShowVertGridLines) ? "border-right:1 " + StyleWord : std::string("border-right:none;");
  R += HasPaintOption(toShowHorzGridLines) ? "border-bottom:1 " + StyleWord : std::string("border-bottom:none;");
  R += Padding + "}</style>\r\n";
  R += "<table class=\"default\" bgcolor=" + HexColor(GetColor()) + Attrs +
       " cellspacing=\"0\" cellpadding=" + std::to_string(FMargin) + ">\r\n";
  const TExportColumns Cols = VisibleColumns(this);
  const TColumnIndex Main = MainColumn();
  if (UsesColumns()) {
    R += "<tr class=\"header\" style=\"" + Padding + "\">\r\n";
    for (TColumnIndex I : Cols.Index) {
      TVxTreeColumn* Col = FHeader->GetColumns()->Items(I);
      R += "<th height=\"" + std::to_string(FHeader->GetHeight()) + "px\"";
      TAlignment A = Col->GetAlignment();
      // Any reading direction other than left to right is marked on the cell, and its alignment is
      // swapped to suit.
      if (Col->GetBiDiMode() != bdLeftToRight) {
        R += " dir=\"rtl\"";
        A = MirroredAlign(A);
      }
      R += AlignText(A);
      // One cell for each possible level plus the text cell. With MaxLevel 3 the heading spans
      // four.
      if (I == Main && MaxLevel > 0) R += " colspan=\"" + std::to_string(MaxLevel + 1) + "\"";
      R += " bgcolor=" + HexColor(clBtnFace) + " width=\"" + std::to_string(Col->GetWidth()) + "px\">";
      R += EscapeHTML(EncodeUTF8(Col->GetText())) + "</th>";
    }
    R += "</tr>\r\n";
  }
  for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N)) {
    const int32_t Level = static_cast<int32_t>(NodeLevel(N));
    const std::string Height = std::to_string(N->NodeHeight);
    R += " <tr class=\"default\">\r\n";
    for (TColumnIndex I : Cols.Index) {
      TVxTreeColumn* Col = I >= 0 ? FHeader->GetColumns()->Items(I) : nullptr;
      // Starts each cell from the tree's font, because the paint handler may have changed the
      // canvas font for the cell before.
      C->GetFont()->Assign(GetFont());
      // Lets the paint handler set the font as it would for drawing. Only cells where it changed
      // something carry an inline style; the others rely on the table's default class.
      const bool Changed = PaintTextChangedFont(N, C, I, ttNormal);
      if (I == Main || I == NoColumn) {
        // One filler cell for each level in front of the text. With the parent's colour the cells
        // stay plain and just the first one states the row height; otherwise they repeat the
        // column's colour, so the indentation matches the text cell.
        for (int32_t L = 0; L < Level; ++L) {
          if (!Col || Col->GetOptions().Contains(coParentColor))
            R += L == 0 ? " <td height=\"" + Height + "px\">&nbsp;</td>" : std::string(" <td>&nbsp;</td>");
          else
            R += "<td class=\"noborder\" width=\"" + IndentText + "\" height=\"" + Height +
                 "px\" bgcolor=" + HexColor(Col->GetColor()) + ">&nbsp;</td>";
        }
      }
      if (Changed)
        R += " <td class=\"normalborder\" " + FontRule("", C->GetFont()) + " height=\"" + Height;
      else
        R += " <td class=\"normalborder\"  height=\"" + Height;
      R += "px\"";
      // Without a column the tree's own alignment and reading direction apply.
      TAlignment A = Col ? Col->GetAlignment() : FAlignment;
      if ((Col ? Col->GetBiDiMode() : FBiDiMode) != bdLeftToRight) {
        R += " dir=\"rtl\"";
        A = MirroredAlign(A);
      }
      R += AlignText(A);
      // The text cell covers what the fillers leave over: with MaxLevel 3 and level 1 there is one
      // filler and a span of 3, four cells in total, the same as the heading. At the deepest level
      // the span would be 1 and is left out.
      if ((I == Main || I == NoColumn) && MaxLevel > 0 && Level < MaxLevel)
        R += " colspan=\"" + std::to_string(MaxLevel - Level + 1) + "\"";
      if (Col && !Col->GetOptions().Contains(coParentColor)) R += " bgcolor=" + HexColor(Col->GetColor());
      R += ">" + EscapeHTML(EncodeUTF8(CellText(N, I))) + "</td>";
    }
    R += " </tr>\r\n";
  }
  R += "</table>";
  return R;
}

std::string TCustomVxStringTree::ExportRTF(TVSTSourceKind Source) {
  // Both tables fill up while the body is written, and an entry's position is the number used in
  // the text. That is why the header, which must list them, is built after the last row.
  std::vector<std::string> Fonts;
  std::vector<COLORREF> Colors;
  // The font, colour and size in force at the end of the body so far. A control word is written
  // only when one of them changes; -1 forces all three for the first text.
  int32_t CurFont = -1, CurColor = -1, CurSize = -1;
  std::string Body = "\\uc1\\trowd\\trgaph70";
  auto AppendText = [&](const std::u16string& Text, TFont* F) {
    // Returns before the tables or current values are touched, so an empty cell leaves no trace in
    // the formatting.
    if (Text.empty()) return;
    const TFontStyles S = F->GetStyle();
    if (S.Contains(fsUnderline)) Body += "\\ul";
    if (S.Contains(fsItalic)) Body += "\\i";
    if (S.Contains(fsBold)) Body += "\\b";
    // A linear search keeps each font listed once; an unknown name is appended and takes the next
    // number. Colours below work the same way.
    auto FI = std::find(Fonts.begin(), Fonts.end(), F->GetName());
    const int32_t FontIndex = static_cast<int32_t>(FI - Fonts.begin());
    if (FI == Fonts.end()) Fonts.push_back(F->GetName());
    if (FontIndex != CurFont) Body += "\\f" + std::to_string(FontIndex);
    CurFont = FontIndex;
    const COLORREF Col = ColorToRGB(F->GetColor());
    auto CI = std::find(Colors.begin(), Colors.end(), Col);
    const int32_t ColorIndex = static_cast<int32_t>(CI - Colors.begin());
    if (CI == Colors.end()) Colors.push_back(Col);
    // Entry 0 of the colour table is the empty default written in the header, so the first
    // collected colour is number 1.
    if (ColorIndex != CurColor) Body += "\\cf" + std::to_string(ColorIndex + 1);
    CurColor = ColorIndex;
    // RTF measures font size in half points: 9 points become \fs18.
    if (F->GetSize() != CurSize) Body += "\\fs" + std::to_string(2 * F->GetSize());
    CurSize = F->GetSize();
    // The space ends the last control word and is not part of the text.
    Body += ' ';
    // RTF takes the number as a signed 16-bit value, so U+20AC is written as 8364 but U+F000 as
    // -4096. The \'3f is the question mark shown by readers without Unicode support. Surrogate
    // pairs go out as two escapes.
    for (char16_t U : Text) Body += "\\u" + std::to_string(static_cast<int16_t>(U)) + "\\'3f";
    // Styles are switched off after each text, so they cannot run on into the next cell. Font,
    // colour and size stay in force and are tracked instead.
    if (S.Contains(fsUnderline)) Body += "\\ul0";
    if (S.Contains(fsItalic)) Body += "\\i0";
    if (S.Contains(fsBold)) Body += "\\b0";
  };
  const TExportColumns Cols = VisibleColumns(this);
  const TColumnIndex Main = MainColumn();
  // The lower bound of 1 keeps the conversion below from dividing by zero if the device reports no
  // resolution.
  const int32_t PPI = std::max(1, GetDeviceCaps(Canvas()->GetHandle(), LOGPIXELSX));
  if (UsesColumns()) {
    int32_t W = 0;
    for (TColumnIndex I : Cols.Index) {
      W += FHeader->GetColumns()->Items(I)->GetWidth();
      // \cellx gives the right edge of a cell in twips, 1440 to the inch, so widths are added up
      // before converting. At 96 pixels per inch, columns of 100 and 60 pixels end at 1500 and
      // 2400. Rounding the sum rather than each width keeps errors from piling up.
      Body += "\\cellx" + std::to_string(static_cast<int32_t>(std::lround(W * 1440.0 / PPI)));
    }
    Body += "\\pard\\intbl";
    for (TColumnIndex I : Cols.Index) {
      TVxTreeColumn* Col = FHeader->GetColumns()->Items(I);
      TAlignment A = Col->GetAlignment();
      if (Col->GetBiDiMode() != bdLeftToRight) A = MirroredAlign(A);
      if (A == taRightJustify) Body += "\\qr";
      if (A == taCenter) Body += "\\qc";
      AppendText(Col->GetText(), FHeader->GetFont());
      Body += "\\cell";
    }
    Body += "\\row";
  } else {
    // A tree without columns gets one cell as wide as the client area.
    Body += "\\cellx" + std::to_string(static_cast<int32_t>(std::lround(GetClientWidth() * 1440.0 / PPI)));
  }
  TCanvas* C = Canvas();
  for (PVxNode N = SourceFirst(Source); N; N = SourceNext(Source, N)) {
    const int32_t Level = static_cast<int32_t>(NodeLevel(N));
    for (TColumnIndex I : Cols.Index) {
      TVxTreeColumn* Col = I >= 0 ? FHeader->GetColumns()->Items(I) : nullptr;
      const std::u16string Text = CellText(N, I);
      Body += "\\pard\\intbl";
      TAlignment A = Col ? Col->GetAlignment() : FAlignment;
      if ((Col ? Col->GetBiDiMode() : FBiDiMode) != bdLeftToRight) A = MirroredAlign(A);
      if (A == taRightJustify) Body += "\\qr";
      if (A == taCenter) Body += "\\qc";
      // Reset for each cell, so that a font set by the paint handler does not leak into the next
      // one. AppendText reads the canvas font after the handler has run.
      C->GetFont()->Assign(GetFont());
      FireOnPaintText(N, C, I, ttNormal);
      if ((I == Main || I == NoColumn) && Level > 0) {
        // The level is shown with tabs inside the cell, so unlike in the HTML table no extra cells
        // are needed. The space after them ends the last control word.
        for (int32_t L = 0; L < Level; ++L) Body += "\\tab";
        Body += ' ';
      }
      AppendText(Text, C->GetFont());
      Body += "\\cell";
    }
    Body += "\\row";
  }
  Body += "\\pard\\par";
  std::string Head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1043{\\fonttbl";
  for (size_t I = 0; I < Fonts.size(); ++I) Head += "{\\f" + std::to_string(I) + " " + Fonts[I] + ";}";
  // The leading semicolon is the empty entry 0, which makes the +1 in AppendText necessary.
  Head += "}{\\colortbl;";
  for (COLORREF Col : Colors)
    Head += "\\red" + std::to_string(Col & 0xFF) + "\\green" + std::to_string((Col >> 8) & 0xFF) + "\\blue" +
            std::to_string((Col >> 16) & 0xFF) + ";";
  Head += "}";
  return Head + Body + "}";
}

// Returns finished clipboard bytes, terminator included, or an empty string for a format it does
// not know. Both RTF formats receive the same bytes.
std::string TCustomVxStringTree::ExportFormat(UINT Format, TVSTSourceKind Source) {
  std::string R;
  if (Format == CF_TEXT) {
    R = ExportText(Source, '\t');
  } else if (Format == CF_UNICODETEXT) {
    const std::u16string W = ExportUnicodeText(Source, u'\t');
    // Copies the UTF-16 units as raw bytes, two for each unit.
    R.assign(reinterpret_cast<const char*>(W.data()), W.size() * 2);
    // First half of a two-byte terminator; the common zero byte at the end supplies the second.
    // The text "ab" thus becomes 4 + 2 = 6 bytes.
    if (!R.empty()) R.push_back('\0');
  } else if (Format == CF_CSV()) {
    char Sep[8] = {0};
    // The returned length counts the terminator, so more than 1 means there is at least one
    // character. Only the first is used, and a failed call, which returns 0, falls back to a
    // comma.
    const int N = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SLIST, Sep, sizeof Sep);
    R = ExportText(Source, N > 1 && Sep[0] ? Sep[0] : ',');
  } else if (Format == CF_RTF() || Format == CF_RTFNOOBJS()) {
    R = ExportRTF(Source);
  } else if (Format == CF_HTML()) {
    R = ExportHTML(Source);
    // The offsets are computed before the final zero byte is added, so it lies outside the range
    // they describe.
    WrapHTMLClipboard(R);
  } else {
    return {};
  }
  if (!R.empty()) R.push_back('\0');
  return R;
}
