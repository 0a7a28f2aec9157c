#include "editor/KlvEditFileText.h"

#include "classlib/Streams.h"
#include "editor/KlvEditTextBuffer.h"

using klv::platform::TTextFileEncoding;

namespace klv::editor {

namespace {

std::string_view BreakOf(TKlvLineBreakStyle Style) {
  switch (Style) {
    case lbsCR: return "\r";
    case lbsLF: return "\n";
    default: return "\r\n";
  }
}

}  // namespace

TKlvTextFileLoad LoadTextFile(TKlvEditStringList& Lines, const std::string& FileName, unsigned CodePage) {
  // The bytes go in first, the way every file is read; the lines are then looked at in
  // place. A UTF-8 sequence never holds a CR or LF byte, so line by line is the same
  // check as the whole file, and a file that is not UTF-8 costs no copy.
  Lines.LoadFromFile(FileName);
  TKlvTextFileLoad R;
  const int32_t Count = Lines.GetCount();
  const bool Mark = Count > 0 && Lines.GetLineView(0).starts_with(klv::platform::kUtf8Bom);
  bool NonAscii = false;
  for (int32_t I = 0; I < Count; ++I) {
    bool High = false;
    if (!klv::platform::IsWellFormedUtf8(Lines.GetLineView(I), &High)) return R;
    NonAscii = NonAscii || High;
  }
  R.Ascii = !Mark && !NonAscii;
  if (R.Ascii) return R;
  R.Encoding = Mark ? TTextFileEncoding::Utf8Bom : TTextFileEncoding::Utf8;
  const TKlvLineBreakStyle Style = Lines.GetLineBreakStyle();
  // Each line is joined to the next by the end it had, so the decoded text's lines end
  // as the file's did.
  std::string Text;
  for (int32_t I = 0; I < Count; ++I) {
    std::string_view Line = Lines.GetLineView(I);
    if (I == 0 && Mark) Line.remove_prefix(klv::platform::kUtf8Bom.size());
    const klv::platform::TCodePageFit Fit = klv::platform::Utf8ToCodePageCounted(CodePage, Line);
    if (Fit.Unfit > 0 && R.Unfit == 0) R.FirstUnfitLine = int64_t{I} + 1;
    R.Unfit += Fit.Unfit;
    if (I > 0) Text += BreakOf(Lines.GetLineBreak(I - 1));
    Text += Fit.Text;
  }
  if (Count > 0 && Lines.GetAppendFinalBreak()) Text += BreakOf(Lines.GetLineBreak(Count - 1));
  TStringStream Decoded(std::move(Text));
  Lines.LoadFromStream(&Decoded);
  // A text without breaks would otherwise take the default style, not the file's.
  Lines.SetLineBreakStyle(Style);
  return R;
}

void SaveTextFile(const TKlvEditStringList& Lines, const std::string& FileName, TTextFileEncoding Encoding,
                  unsigned CodePage) {
  TKlvEditFileWriter Writer(FileName);
  if (Encoding == TTextFileEncoding::Utf8Bom) Writer.Write(klv::platform::kUtf8Bom);
  const int32_t Count = Lines.GetCount();
  for (int32_t I = 0; I < Count; ++I) {
    const std::string_view Line = Lines.GetLineView(I);
    const bool Last = I == Count - 1 && !Lines.GetAppendFinalBreak();
    if (Encoding == TTextFileEncoding::Bytes) {
      Last ? Writer.Write(Line) : Writer.WriteLine(Line, Lines.GetWrittenBreak(I));
    } else {
      const std::string Encoded = klv::platform::EncodeTextPiece(Line, Encoding, CodePage);
      Last ? Writer.Write(Encoded) : Writer.WriteLine(Encoded, Lines.GetWrittenBreak(I));
    }
  }
  Writer.Commit();
}

}  // namespace klv::editor
