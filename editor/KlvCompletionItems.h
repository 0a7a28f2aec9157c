// Formatted completion items: a small language of backslash commands inside an item's
// text (colour, font style, next column, horizontal space, image) with its parser, the
// painter and measurer over a canvas, the plain text of an item, and the parameter-list
// rendering of a parameter hint with one parameter in bold. The completion popup draws
// its items with these and the completion proposal sizes its popup with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/Set.h"

class TCustomImageList;

// One column of the completion list: wide enough for BiggestWord and a blank, drawn
// starting in DefaultFontStyle.
class TProposalColumn : public TCollectionItem {
  KLV_CLASS(TProposalColumn, TCollectionItem)
 public:
  explicit TProposalColumn(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;

  const std::string& GetBiggestWord() const { return FBiggestWord; }
  void SetBiggestWord(const std::string& Value);
  TFontStyles GetDefaultFontStyle() const { return FDefaultFontStyle; }
  void SetDefaultFontStyle(TFontStyles Value);

 private:
  std::string FBiggestWord = "CONSTRUCTOR";
  TFontStyles FDefaultFontStyle;
};

class TProposalColumns : public TOwnedCollection {
  KLV_CLASS(TProposalColumns, TOwnedCollection)
 public:
  TProposalColumns(TPersistent* AOwner, TClass AItemClass) : TOwnedCollection(AOwner, AItemClass) {}
  explicit TProposalColumns(TPersistent* AOwner) : TOwnedCollection(AOwner, TProposalColumn::StaticClass()) {}
  TProposalColumn* AddColumn() { return static_cast<TProposalColumn*>(Add()); }
  TProposalColumn* GetColumn(int32_t Index) const { return static_cast<TProposalColumn*>(GetItem(Index)); }
};

// Chunk kinds of a parsed item.
enum TFormatChunkKind : uint8_t {
  fcText = 0,
  fcColor = 1,
  fcStyle = 2,
  fcColumn = 3,
  fcHSpace = 4,
  fcImage = 5,
};
using TFormatChunkKinds = TSet<TFormatChunkKind>;

struct TFormatChunk {
  std::string Str;  // the text of a text chunk
  TFormatChunkKind Kind = fcText;
  int32_t Data = 0;        // colour, pixels or image index
  char StyleChar = 0;      // style chunks: 'B', 'I', 'U' or 'S'
  int8_t StyleAction = 0;  // +1 add, -1 remove, 0 toggle
};

// The chunks of one item, in order.
class TFormatChunkList {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  const TFormatChunk& operator[](int32_t Index) const { return FItems[size_t(Index)]; }
  void Add(TFormatChunk Chunk) { FItems.push_back(std::move(Chunk)); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TFormatChunk> FItems;
};

// Fills Chunks (cleared first) from a formatted text; kinds in Skip are not added.
void ParseFormattedText(std::string_view Text, TFormatChunkList& Chunks, TFormatChunkKinds Skip);
// The text of an item without its commands ("\\" gives one backslash).
std::string PlainTextOf(std::string_view Text);
// Draws the chunks from Rect's top left (or only measures them when Measure) and returns
// the x position reached. The canvas font is restored afterwards and the brush left solid.
int32_t PaintChunks(TCanvas* ACanvas, const TRect& Rect, const TFormatChunkList& Chunks, bool Measure,
                    TCustomImageList* Images, TProposalColumns* Columns);
// Parses and draws; a selected row keeps the canvas font colour (colour commands skipped).
int32_t PaintFormattedText(TCanvas* ACanvas, const TRect& Rect, std::string_view Text, TCustomImageList* Images,
                           TProposalColumns* Columns, bool Selected);
// The width of a formatted text drawn in the canvas font.
int32_t MeasureFormattedText(TCanvas* ACanvas, std::string_view Text, TProposalColumns* Columns,
                             TCustomImageList* Images);
// A comma text of parameters joined by blanks, the one at Index wrapped in "\style{~B}".
std::string EmphasizeParameter(const std::string& List, int32_t Index);
