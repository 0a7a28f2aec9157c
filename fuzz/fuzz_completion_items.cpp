// Formatted completion items from anywhere: parse with every skip set, draw and measure
// on a bitmap with and without columns and an image list, take the plain text and the
// parameter emphasis. A crash, an overflow or an out-of-bounds read is a failure; the
// checks below are what must hold for every input.
//
// Layout of a fuzz input: byte 0 the skip set (low 6 bits) and the column choice (high
// 2 bits), then the item text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "editor/KlvCompletionItems.h"

namespace {

struct TFixture {
  TFixture() : Columns(nullptr), Images(nullptr) {
    Bitmap.SetSize(200, 20);
    Bitmap.GetCanvas()->GetFont()->SetName("MS Sans Serif");
    Bitmap.GetCanvas()->GetFont()->SetSize(8);
    Columns.AddColumn()->SetDefaultFontStyle({fsBold});
    Columns.AddColumn()->SetBiggestWord("x");
    Images.SetWidth(4);
    Images.SetHeight(4);
  }
  TBitmap Bitmap;
  TProposalColumns Columns;
  TImageList Images;
};

void Require(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  static TFixture* F = new TFixture();
  const uint8_t Flags = Data[0];
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  TCanvas* C = F->Bitmap.GetCanvas();
  TProposalColumns* Cols = (Flags & 0x40) ? &F->Columns : nullptr;
  TCustomImageList* Images = (Flags & 0x80) ? &F->Images : nullptr;

  TFormatChunkList Chunks;
  ParseFormattedText(Text, Chunks, TFormatChunkKinds::FromInt(Flags & 0x3F));
  // Every chunk is of a known kind, and the text chunks never hold more than the input.
  size_t TextBytes = 0;
  for (int32_t I = 0; I < Chunks.Count(); ++I) {
    Require(Chunks[I].Kind <= fcImage);
    TextBytes += Chunks[I].Str.size();
  }
  Require(TextBytes <= Text.size());

  const std::string Plain = PlainTextOf(Text);
  Require(Plain.size() <= Text.size());

  const TFontStyles StyleBefore = C->GetFont()->GetStyle();
  const TColor ColourBefore = C->GetFont()->GetColor();
  PaintChunks(C, TRect{0, 0, 200, 20}, Chunks, false, Images, Cols);
  PaintFormattedText(C, TRect{2, 2, 150, 18}, Text, Images, Cols, (Flags & 1) != 0);
  MeasureFormattedText(C, Text, Cols, Images);
  // Drawing leaves the canvas font as it found it.
  Require(C->GetFont()->GetStyle() == StyleBefore);
  Require(C->GetFont()->GetColor() == ColourBefore);

  if (Text.size() < 512) EmphasizeParameter(Text, Flags % 5 - 1);
  return 0;
}
