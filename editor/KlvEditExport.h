// The exporter base: turns a range of lines into a highlighted document of another format
// (HTML, RTF, TeX: KlvExportHTML.h, KlvExportRTF.h, KlvExportTeX.h) by walking the tokens
// of a highlighter and asking the format for the markup of each attribute change, token,
// line break, header and footer. The document is built in one memory buffer, sized before
// the walk so that a large export does not grow it token by token, and goes to the
// clipboard as plain text or under the format's own clipboard format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "editor/KlvEditHighlighter.h"
#include "editor/KlvEditTypes.h"

class TStrings;

namespace klv::editor {

// The exporter's output: bytes written at the end, or inserted at the front, in one block
// that is reallocated only when a write does not fit (Allocations counts the blocks).
class TExportBuffer {
 public:
  TExportBuffer() = default;
  ~TExportBuffer();
  TExportBuffer(const TExportBuffer&) = delete;
  TExportBuffer& operator=(const TExportBuffer&) = delete;

  void Clear() { FSize = 0; }
  // At least Capacity bytes without another allocation.
  void Reserve(size_t Capacity);
  void Append(std::string_view Text);
  void Append(char C) {
    if (FSize == FCapacity) Grow(FSize + 1);
    FData[FSize++] = C;
  }
  // Text before the content; a block that is too small grows to the needed size plus
  // 6,144 bytes, rounded down to a multiple of 4,096.
  void Insert(std::string_view Text);
  size_t Size() const { return FSize; }
  size_t Capacity() const { return FCapacity; }
  std::string_view View() const { return {FData, FSize}; }
  int32_t Allocations() const { return FAllocations; }

 private:
  void Grow(size_t Needed);
  void Realloc(size_t Capacity);
  char* FData = nullptr;
  size_t FSize = 0;
  size_t FCapacity = 0;
  int32_t FAllocations = 0;
};

}  // namespace klv::editor

class TKlvCustomExporter : public TComponent {
  KLV_CLASS(TKlvCustomExporter, TComponent)
 public:
  explicit TKlvCustomExporter(TComponent* AOwner);
  ~TKlvCustomExporter() override;

  // Empties the buffer and forgets the attribute in force.
  void Clear() { ResetBuffer(); }
  // The buffer as plain text (CF_TEXT) with ExportAsText, else under ClipboardFormat().
  void CopyToClipboard();
  // Hands the whole buffer, NUL-terminated, to the clipboard under Format (nothing when
  // the block cannot be allocated).
  void CopyAsFormat(UINT Format);
  // Every line: ExportRange from (1, 1) to the end.
  void ExportAll(TStrings* ALines);
  // The lines from Start to Stop (1-based characters and lines; Stop's character is the
  // first one left out). Nothing happens (a silent abort, EAbort) without lines, without
  // a highlighter, when Start lies beyond the lines, when Stop comes before Start or when
  // the range is empty: the buffer keeps what it held. Lines that are the edit control's
  // own (TKlvEditStringList) carry the scanner state at the end of each line: the first
  // line is scanned from the state of the line before it, so a range that starts inside
  // a comment or a script block is coloured as the document shows it.
  void ExportRange(TStrings* ALines, TBufferCoord Start, TBufferCoord Stop);

  // What the last export produced.
  std::string_view GetBuffer() const { return FBuffer.View(); }
  int32_t GetBufferSize() const { return int32_t(FBuffer.Size()); }
  // How many blocks the buffer took since it was made (one per growth).
  int32_t GetBufferAllocations() const { return FBuffer.Allocations(); }

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  const std::string& GetDefaultFilter() const { return FDefaultFilter; }
  void SetDefaultFilter(const std::string& Value) { FDefaultFilter = Value; }
  bool GetExportAsText() const { return FExportAsText; }
  // A change empties the buffer.
  void SetExportAsText(bool Value);
  TFont* GetFont() const { return FFont.get(); }
  // Copies the font; nullptr restores "Courier New", 10 points, clWindowText, no style.
  void SetFont(TFont* Value);
  TKlvCustomHighlighter* GetHighlighter() const { return FHighlighter; }
  // A change empties the buffer; with UseBackground, a highlighter with a whitespace
  // attribute gives Color that attribute's background.
  void SetHighlighter(TKlvCustomHighlighter* Value);
  const std::string& GetTitle() const { return FTitle; }
  // An empty title becomes "Untitled".
  void SetTitle(const std::string& Value);
  bool GetUseBackground() const { return FUseBackground; }
  void SetUseBackground(bool Value);

  // The format's clipboard format (CF_TEXT unless the format registers its own).
  virtual UINT ClipboardFormat() { return FClipboardFormat; }
  // The format's short name ("HTML", "RTF", "TeX").
  virtual std::string FormatLabel() { return ""; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The attribute markup: what ended and what began at a change of background,
  // foreground or style; before the first token and after the last one.
  virtual void CloseAttributes(bool BackgroundChanged, bool ForegroundChanged, TFontStyles StylesEnded) {}
  virtual void OpenAttributes(bool BackgroundChanged, bool ForegroundChanged, TFontStyles StylesBegun) {}
  virtual void AfterLastAttribute() {}
  virtual void BeforeFirstAttribute(bool BackgroundChanged, bool ForegroundChanged, TFontStyles Styles) {}
  // A token, already escaped.
  virtual void WriteToken(std::string_view Token) { AppendText(Token); }
  virtual void WriteLineBreak() = 0;
  virtual std::string BuildHeader() = 0;
  virtual std::string BuildFooter() = 0;
  virtual std::string EncodeDoubleByte(char Lead, char Trail) { return std::string{Lead, Trail}; }
  // Decides the attribute markup before a token (see the .cpp).
  virtual void ApplyTokenAttribute(bool IsBlank, TKlvHighlighterAttributes* Attri);
  virtual void ResetBuffer();
  // Called once before the tokens of an export are walked (a format prepares its lookups).
  virtual void BeginExport() {}

  void AppendText(std::string_view Text) { FBuffer.Append(Text); }
  void AppendLineBreak() { FBuffer.Append("\r\n"); }
  void InsertText(std::string_view Text) {
    if (!Text.empty()) FBuffer.Insert(Text);
  }
  // The token through the escape table into Out; true when it is blanks only.
  bool EscapeToken(std::string_view Token, std::string& Out);
  std::string EscapeText(std::string_view Text) {
    std::string Out;
    EscapeToken(Text, Out);
    return Out;
  }

  // The colour resolved as the attribute markup compares it: clNone gives Default, a
  // system colour its RGB value.
  static COLORREF ResolveColor(TColor Value, TColor Default);

  UINT FClipboardFormat;
  std::array<std::string, 256> FEscapes;
  // Output bytes per text byte that the format reaches at most on ordinary text (many short
  // tokens of changing attributes), so the buffer is sized once. Generous on purpose: the
  // block is not cleared, and room that is never written takes no memory.
  size_t FBytesPerByte = 4;
  // The attribute markup in force.
  COLORREF FLastBG = 0, FLastFG = 0;
  TFontStyles FLastStyle;
  // The attribute of the token at hand (may be nullptr).
  TKlvHighlighterAttributes* FTokenAttribute = nullptr;

 private:
  klv::editor::TExportBuffer FBuffer;
  TColor FColor = clWindow;
  std::string FDefaultFilter;
  bool FExportAsText = false;
  std::unique_ptr<TFont> FFont;
  TKlvCustomHighlighter* FHighlighter = nullptr;
  std::string FTitle;
  bool FUseBackground = false;
  bool FFirstAttribute = true;
  std::string FToken;  // the escaped token, reused from token to token
};
