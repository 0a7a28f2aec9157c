// The string tree: a tree whose cells show texts that the application supplies through
// OnGetText when they are needed; edited and loaded texts go back through OnNewText.
// It keeps nothing but the cached width of each node's main-column text.
#pragma once

#include <string>

#include "treeview/VxTrees.h"

enum TVSTTextType { ttNormal, ttStatic };
// Where exported nodes come from.
enum TVSTSourceKind { rkAll, rkInitialized, rkSelected, rkCutCopy, rkVisible };

using TVSTGetTextEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, TVSTTextType TextType,
                                        std::u16string& CellText)>;
using TVxPaintText = TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, TColumnIndex Column,
                                    TVSTTextType TextType)>;
using TVSTNewTextEvent =
    TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, const std::u16string& NewText)>;
using TVSTShortenStringEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* TargetCanvas, PVxNode Node, TColumnIndex Column,
                   const std::u16string& S, int32_t TextSpace, bool RightToLeft, std::u16string& Result, bool& Done)>;

class TCustomVxStringTree : public TBaseVxTree {
  KLV_CLASS(TCustomVxStringTree, TBaseVxTree)
 public:
  explicit TCustomVxStringTree(TComponent* AOwner);
  ~TCustomVxStringTree() override;

  // The text of a cell: DefaultText, then OnGetText (the node is initialized first).
  std::u16string CellText(PVxNode Node, TColumnIndex Column);
  const std::u16string& GetDefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::u16string& Value);
  TCustomStringTreeOptions* StringTreeOptions() const;
  bool HasStringOption(TVxStringOption O) const { return StringTreeOptions()->GetStringOptions().Contains(O); }
  // Hands an edited text to the application and repaints the node.
  void ApplyNewText(PVxNode Node, TColumnIndex Column, const std::u16string& Text);
  // The cached width of the node's main-column text (nil for nil and the root).
  int32_t* CachedTextWidth(PVxNode Node);
  void ClearWidthCaches();

  // Sorts the children of Node (nil: the root; Recursive: every sibling list below it
  // too) by their texts in Column, compared as Windows-1251 bytes. The texts are asked
  // once per node, so this is much cheaper than a sort through OnCompareNodes.
  void SortByText(PVxNode Node, TColumnIndex Column, TSortDirection Direction, bool Recursive = false);
  // Compares two texts as their Windows-1251 bytes would compare (characters that the
  // code page cannot hold sort after all that it can, by their code).
  static int32_t CompareAnsiCollation(const std::u16string& A, const std::u16string& B);

  // Exports (VxTrees_Export.cpp).
  std::string ExportText(TVSTSourceKind Source, char Separator);
  std::u16string ExportUnicodeText(TVSTSourceKind Source, char16_t Separator);
  std::string ExportHTML(TVSTSourceKind Source, const std::u16string& Caption = u"");
  std::string ExportRTF(TVSTSourceKind Source);
  // The content of a clipboard format (CF_TEXT, CF_UNICODETEXT, "CSV", "Rich Text
  // Format", "HTML Format") as bytes with its terminating zero; empty when unknown.
  std::string ExportFormat(UINT Format, TVSTSourceKind Source);
  // The text formats (plain and Unicode text, CSV, HTML, RTF) of the selected nodes; the
  // tree's own formats and the application's through the base.
  HRESULT RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) override;

  // Overrides of the tree.
  int32_t NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr) override;
  void PaintNodeContent(TVxPaintInfo& PaintInfo) override;
  void AdjustCellSpan(TVxPaintInfo& PaintInfo, TColumnIndex& NextColumn) override;
  bool FireOnGetCellIsEmpty(PVxNode Node, TColumnIndex Column) override;
  std::u16string NodeTooltip(PVxNode Node, TColumnIndex Column) override;
  std::u16string NodeHint(PVxNode Node, TColumnIndex Column) override;
  int32_t FireOnIncrementalSearch(PVxNode Node, const std::u16string& SearchText) override;
  void TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) override;
  TClass OptionsClass() override;
  void NotifyMainColumnChanged() override;
  void ReinitNode(PVxNode Node, bool Recursive) override;
  // A repainted node measures its text again (its width and, multiline, its height).
  TRect InvalidateNodeRect(PVxNode Node) override;
  // The height of a multiline node's text wrapped in its cell; other nodes: their height.
  int32_t MultilineTextHeight(TCanvas* Canvas, PVxNode Node, TColumnIndex Column);
  // A new font: its text height and "..." width are measured and every width cache goes.
  void HandleSetFont(TMessage& Message);
  void Dispatch(TMessage& Message) override;
  int32_t GetTextHeight() const { return FTextHeight; }
  void WriteNodeChunks(TStream* Stream, PVxNode Node) override;
  bool ReadStreamChunk(TStream* Stream, int32_t Version, PVxNode Node, int32_t ChunkType, int32_t ChunkSize) override;
  // A TStringEditLink when the application supplies no editor (VxTrees_Edit.cpp).
  void FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) override;

  // Overridable operations of the string tree.
  virtual int32_t MeasureTextWidth(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const std::u16string& Text);
  virtual void FireOnGetText(PVxNode Node, TColumnIndex Column, TVSTTextType TextType, std::u16string& Text);
  virtual void FireOnNewText(PVxNode Node, TColumnIndex Column, const std::u16string& NewText);
  virtual void FireOnPaintText(PVxNode Node, TCanvas* Canvas, TColumnIndex Column, TVSTTextType TextType);
  virtual std::u16string ShortenCellText(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const std::u16string& S,
                                         int32_t TextSpace, bool RightToLeft, int32_t EllipsisWidth);
  virtual void FireOnGetHint(PVxNode Node, TColumnIndex Column, std::u16string& Text);

  TVSTGetTextEvent OnGetText;
  TVSTGetTextEvent OnGetHint;
  TVxPaintText OnPaintText;
  TVSTNewTextEvent OnNewText;
  TVSTShortenStringEvent OnShortenString;

 protected:
  void PrepareTextFont(TVxPaintInfo& PaintInfo);
  void DrawCellText(TVxPaintInfo& PaintInfo, const std::u16string& Text);
  void DrawStaticText(TVxPaintInfo& PaintInfo, const std::u16string& Text);
  // OnPaintText with a check whether it changed the font.
  bool PaintTextChangedFont(PVxNode Node, TCanvas* Canvas, TColumnIndex Column, TVSTTextType TextType);
  static int32_t WideTextWidth(TCanvas* Canvas, const std::u16string& Text);
  // The first node of a source kind and the step to the next.
  PVxNode SourceFirst(TVSTSourceKind Source);
  PVxNode SourceNext(TVSTSourceKind Source, PVxNode Node);

  std::u16string FDefaultText = u"Node";
  int32_t FWidthOffset = 0;  // offset of the width cache in a node record
  int32_t FEllipsisWidth = 0;
  int32_t FTextHeight = 0;
};

class TVxStringTree : public TCustomVxStringTree {
  KLV_CLASS(TVxStringTree, TCustomVxStringTree)
 public:
  explicit TVxStringTree(TComponent* AOwner) : TCustomVxStringTree(AOwner) {}
  TClass OptionsClass() override;
};

// The tree whose cells the application paints itself: OnNodePaint draws a cell's content,
// OnNodeWidthQuery tells how wide it is, and a node's hint is sized and painted by
// OnHintSizeQuery and OnHintPaint (a hint shows only when its size is not empty).
using TVDTDrawNodeEvent = TDelegate<void(TBaseVxTree* Sender, const TVxPaintInfo& PaintInfo)>;
using TVDTGetNodeWidthEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* HintCanvas, PVxNode Node, TColumnIndex Column, int32_t& NodeWidth)>;
using TVDTGetHintSizeEvent = TDelegate<void(TBaseVxTree* Sender, PVxNode Node, TColumnIndex Column, TRect& R)>;
using TVDTDrawHintEvent =
    TDelegate<void(TBaseVxTree* Sender, TCanvas* HintCanvas, PVxNode Node, const TRect& R, TColumnIndex Column)>;

class TCustomVxDrawTree : public TBaseVxTree {
  KLV_CLASS(TCustomVxDrawTree, TBaseVxTree)
 public:
  explicit TCustomVxDrawTree(TComponent* AOwner) : TBaseVxTree(AOwner) {}

  void PaintNodeContent(TVxPaintInfo& PaintInfo) override;
  // 2 x TextMargin, then what OnNodeWidthQuery says (the tree's canvas when none is given).
  int32_t NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas = nullptr) override;
  virtual void FireOnHintSizeQuery(PVxNode Node, TColumnIndex Column, TRect& R);
  virtual void FireOnHintPaint(TCanvas* Canvas, PVxNode Node, const TRect& R, TColumnIndex Column);

  TVDTDrawNodeEvent OnNodePaint;
  TVDTGetNodeWidthEvent OnNodeWidthQuery;
  TVDTGetHintSizeEvent OnHintSizeQuery;
  TVDTDrawHintEvent OnHintPaint;
};

// The "HTML Format" frame of the clipboard around an HTML text (UTF-8).
void WrapHTMLClipboard(std::string& HTML);
// UTF-8 of a UTF-16 text; a lone surrogate is dropped.
std::string EncodeUTF8(const std::u16string& S);
// Clipboard format numbers of the export formats (registered on first use).
UINT CF_CSV();
UINT CF_RTF();
UINT CF_RTFNOOBJS();
UINT CF_HTML();
