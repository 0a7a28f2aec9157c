// Option objects of the edit control (each tells its owner through one OnChange handler
// when a value changes) and the handler chains a highlighter fires when its attributes
// change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "classlib/Set.h"
#include "classlib/ShortCuts.h"

#include "classlib/Graphics.h"

namespace klv::editor {
// The colour of a colour text as the class library reads it (a colour name such as
// "clWhite", "$00BBGGRR" or a decimal number); false, without raising, for anything
// else.
bool ColorFromText(const std::string& Text, TColor& Color);
// The class library's (classlib/Graphics.h), under the names the editor sources use.
using ::FontStylesToInt;
using ::IntToFontStyles;
}  // namespace klv::editor

// ---- Handler chains ---------------------------------------------------------------------

KLV_EXCEPTION(EKlvMethodChain, Exception);

// A list of handlers fired in the order added. Firing reads the count again before each
// handler, so a handler added during firing is called by the same firing; a handler
// removed during firing is not called again, and the others keep their turn. A handler
// may free the chain: the firing ends after that handler.
class TKlvMethodChain : public TObject {
  KLV_CLASS(TKlvMethodChain, TObject)
 public:
  using TExceptionHandler = TDelegate<void(TObject* Sender, const Exception& E, bool& DoContinue)>;

  TKlvMethodChain() = default;
  TKlvMethodChain(const TKlvMethodChain&) = delete;
  TKlvMethodChain& operator=(const TKlvMethodChain&) = delete;

  // Calls every handler from the first. A handler raising a class-library exception
  // goes to DoHandleException, which decides whether the firing goes on; any other
  // exception passes through.
  void Fire();
  // With no exception handler the exception is raised again; otherwise the handler's
  // continue flag (initially true) is the answer. An exception raised by the exception
  // handler itself becomes EKlvMethodChain.
  virtual bool DoHandleException(const Exception& E);

  TExceptionHandler GetExceptionHandler() const { return FExceptionHandler; }
  void SetExceptionHandler(const TExceptionHandler& Value) { FExceptionHandler = Value; }

  // Live handlers.
  virtual int32_t GetCount() const = 0;

 protected:
  // Entries, removed ones included, while firing (the walk skips removed ones).
  virtual size_t EntryCount() const = 0;
  virtual bool EntryRemoved(size_t Index) const = 0;
  virtual void CallEntry(size_t Index) = 0;
  virtual void Compact() = 0;
  [[noreturn]] void RaiseNoEvent(const char* Operation) const;

  int32_t FFiring = 0;

 private:
  TExceptionHandler FExceptionHandler;
  TLifeFlag FLife;
};

// The chain over one event type.
template <class Event>
class TKlvMethodChainOf : public TKlvMethodChain {
 public:
  // Appends; an unassigned handler raises EKlvMethodChain.
  void Add(const Event& AEvent) {
    if (!AEvent) RaiseNoEvent("Entry ");
    FEntries.push_back({AEvent, false});
  }
  // Removes every entry equal to the handler; an unassigned handler raises.
  void Remove(const Event& AEvent) {
    if (!AEvent) RaiseNoEvent("Remove");
    for (size_t i = FEntries.size(); i-- > 0;)
      if (!FEntries[i].Removed && FEntries[i].Handler == AEvent) {
        if (FFiring > 0)
          FEntries[i] = {Event(), true};
        else
          FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
      }
  }
  int32_t GetCount() const override {
    int32_t N = 0;
    for (const TEntry& E : FEntries) N += !E.Removed;
    return N;
  }

 protected:
  size_t EntryCount() const override { return FEntries.size(); }
  bool EntryRemoved(size_t Index) const override { return FEntries[Index].Removed; }
  void Compact() override {
    std::erase_if(FEntries, [](const TEntry& E) { return E.Removed; });
  }
  const Event& EntryHandler(size_t Index) const { return FEntries[Index].Handler; }

 private:
  struct TEntry {
    Event Handler;
    bool Removed;
  };
  std::vector<TEntry> FEntries;
};

// A chain of notify handlers, all called with the chain's current sender.
class TKlvNotifyEventChain : public TKlvMethodChainOf<TNotifyEvent> {
  KLV_CLASS(TKlvNotifyEventChain, TKlvMethodChain)
 public:
  explicit TKlvNotifyEventChain(TObject* ASender) : FSender(ASender) {}
  void AddHandler(const TNotifyEvent& AHandler) { Add(AHandler); }
  void RemoveHandler(const TNotifyEvent& AHandler) { Remove(AHandler); }
  TObject* GetSender() const { return FSender; }
  void SetSender(TObject* Value) { FSender = Value; }

 protected:
  void CallEntry(size_t Index) override {
    const TNotifyEvent Handler = EntryHandler(Index);  // the list may grow during the call
    Handler(FSender);
  }

 private:
  TObject* FSender;
};

// ---- Option objects -------------------------------------------------------------------

// Colours of selected text.
class TKlvSelectedColor : public TPersistent {
  KLV_CLASS(TKlvSelectedColor, TPersistent)
 public:
  TKlvSelectedColor() = default;
  // From another TKlvSelectedColor: both colours, and OnChange always.
  void Assign(TPersistent* Source) override;

  TColor GetBackground() const { return FBG; }
  void SetBackground(TColor Value);
  TColor GetForeground() const { return FFG; }
  void SetForeground(TColor Value);

  TNotifyEvent OnChange;

 private:
  TColor FBG = clHighlight;
  TColor FFG = clHighlightText;
};

enum TKlvGutterBorderStyle { gbsNone, gbsMiddle, gbsRight };

// The strip left of the text: line numbers and marks.
class TKlvGutter : public TPersistent {
  KLV_CLASS(TKlvGutter, TPersistent)
 public:
  // The font is "Courier New", 8 points, no style.
  TKlvGutter();
  // Copies everything but Cursor and BorderStyle, then calls OnChange once.
  void Assign(TPersistent* Source) override;

  // Called whenever the number of lines changes.
  void UpdateDigitCount(int32_t ALinesCount);
  // The text shown for a 1-based line number.
  std::string LineNumberText(int32_t ALineNumber) const;
  // The gutter's width in pixels for a character width.
  int32_t GutterWidth(int32_t ACharWidth) const;
  // The font's change handler.
  void FontChanged(TObject* Sender) { DoChanged(); }

  // Owned; setting copies the font's settings. Any change of the font calls OnChange.
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TKlvGutterBorderStyle GetBorderStyle() const { return FBorderStyle; }
  // Stores and calls OnChange even when unchanged.
  void SetBorderStyle(TKlvGutterBorderStyle Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  int32_t GetDigitCount() const { return FDigitCount; }
  // Clamped to 2..12; also sets the automatic digit count.
  void SetDigitCount(int32_t Value);
  int32_t GetAutoSizeDigitCount() const { return FAutoSizeDigitCount; }
  bool GetLeadingZeros() const { return FLeadingZeros; }
  void SetLeadingZeros(bool Value);
  int32_t GetLeftOffset() const { return FLeftOffset; }
  void SetLeftOffset(int32_t Value);  // negative values become 0
  int32_t GetRightOffset() const { return FRightOffset; }
  void SetRightOffset(int32_t Value);
  bool GetShowLineNumbers() const { return FShowLineNumbers; }
  void SetShowLineNumbers(bool Value);
  bool GetUseFontStyle() const { return FUseFontStyle; }
  void SetUseFontStyle(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  bool GetZeroStart() const { return FZeroStart; }
  void SetZeroStart(bool Value);

  TNotifyEvent OnChange;

 private:
  void DoChanged() { OnChange(this); }

  std::unique_ptr<TFont> FFont;
  TColor FColor = clBtnFace;
  int32_t FWidth = 30;
  bool FShowLineNumbers = false;
  int32_t FDigitCount = 4;
  bool FLeadingZeros = false;
  bool FZeroStart = false;
  int32_t FLeftOffset = 16;
  int32_t FRightOffset = 2;
  TCursor FCursor = 0;
  bool FVisible = true;
  bool FUseFontStyle = true;
  bool FAutoSize = false;
  int32_t FAutoSizeDigitCount = 4;
  TKlvGutterBorderStyle FBorderStyle = gbsMiddle;
};

// Bookmark display and keys. The image list is referenced, not owned: the owning edit
// control asks to be told when it goes and then clears it here.
class TKlvBookMarkOpt : public TPersistent {
  KLV_CLASS(TKlvBookMarkOpt, TPersistent)
 public:
  explicit TKlvBookMarkOpt(TComponent* AOwner) : FOwner(AOwner) {}
  // Copies the image list reference, the three flags and both offsets, then OnChange.
  void Assign(TPersistent* Source) override;

  TComponent* GetBookmarkImages() const { return FBookmarkImages; }
  // On a change also registers the owning edit control for the list's free notification.
  void SetBookmarkImages(TComponent* Value);
  bool GetDrawBookmarksFirst() const { return FDrawBookmarksFirst; }
  void SetDrawBookmarksFirst(bool Value);
  bool GetEnableKeys() const { return FEnableKeys; }
  void SetEnableKeys(bool Value) { FEnableKeys = Value; }
  bool GetGlyphsVisible() const { return FGlyphsVisible; }
  void SetGlyphsVisible(bool Value);
  int32_t GetLeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(int32_t Value);
  int32_t GetXoffset() const { return FXoffset; }
  void SetXoffset(int32_t Value);

  TNotifyEvent OnChange;

 private:
  TComponent* FBookmarkImages = nullptr;
  bool FDrawBookmarksFirst = true;
  bool FEnableKeys = true;
  bool FGlyphsVisible = true;
  int32_t FLeftMargin = 2;
  TComponent* FOwner;
  int32_t FXoffset = 12;
};

// A picture drawn in the gutter: the user's Glyph when it is not empty, else a built-in
// picture from a bitmap resource.
class TKlvGlyph : public TPersistent {
  KLV_CLASS(TKlvGlyph, TPersistent)
 public:
  // With a resource name the built-in picture is loaded from that bitmap resource
  // (EResNotFound when there is none) and keeps aMaskColor; without one there is no
  // built-in picture and its mask colour is clNone.
  TKlvGlyph(HINSTANCE aModule, const std::string& aName, TColor aMaskColor);

  // Copies Visible, both mask colours and the contents of both pictures, then OnChange.
  void Assign(TPersistent* Source) override;
  // Draws the picture at X, Y centred on a line of ALineHeight pixels (its middle band
  // when the line is lower); mask-colour pixels are painted with the canvas's brush.
  void Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t ALineHeight);
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // The picture's change handler.
  void GlyphChanged(TObject* Sender) { OnChange(this); }

  TBitmap* GetGlyph() const { return FGlyph.get(); }
  // Copies the picture.
  void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
  TColor GetMaskColor() const { return FMaskColor; }
  void SetMaskColor(TColor Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool HasInternalGlyph() const { return FInternalGlyph != nullptr; }
  TColor GetInternalMaskColor() const { return FInternalMaskColor; }

  TNotifyEvent OnChange;

 private:
  bool FVisible = true;
  std::unique_ptr<TBitmap> FInternalGlyph;
  std::unique_ptr<TBitmap> FGlyph;
  TColor FInternalMaskColor = clNone;
  TColor FMaskColor = clNone;
};

// A strip of equal images from one bitmap resource, shared by every user of the same
// resource in the process.
class TKlvInternalImage : public TObject {
  KLV_CLASS(TKlvInternalImage, TObject)
 public:
  // EResNotFound when the module has no such bitmap resource.
  TKlvInternalImage(HINSTANCE aModule, int32_t Count, const std::string& Name);
  ~TKlvInternalImage() override;
  TKlvInternalImage(const TKlvInternalImage&) = delete;
  TKlvInternalImage& operator=(const TKlvInternalImage&) = delete;

  // Image Number (0-based; outside the strip nothing is drawn), centred on the line
  // like a glyph, copied opaque.
  void Draw(TCanvas* ACanvas, int32_t Number, int32_t X, int32_t Y, int32_t LineHeight);

  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  int32_t GetCount() const { return FCount; }
  TBitmap* GetBitmap() const { return FImages; }

  // Records of the shared store (0 when the store is gone).
  static int32_t SharedResourceCount();

 private:
  TBitmap* FImages;
  int32_t FWidth;
  int32_t FHeight;
  int32_t FCount;
};
