// The large button: a button for toolbars with big glyphs, its caption above, below or
// beside the glyph, a hot glyph while the mouse is over it, grey until then when asked;
// in a menu it is an ordinary button. Its small image index follows the large one until
// set on its own.
#pragma once

#include <cstdint>
#include <memory>

#include "bars/kdBarItems.h"
#include "bars/kdBarViews.h"

enum TkdBarGlyphLayout { glLeft, glRight, glTop, glBottom };

class TkdBarLargeButton : public TkdBarButton {
  KLV_CLASS(TkdBarLargeButton, TkdBarButton)
 public:
  explicit TkdBarLargeButton(TComponent* AOwner);
  ~TkdBarLargeButton() override;

  bool GetAutoGrayScale() const { return FAutoGrayScale; }
  void SetAutoGrayScale(bool Value);
  TkdBarGlyphLayout GetGlyphLayout() const { return FGlyphLayout; }
  void SetGlyphLayout(TkdBarGlyphLayout Value);
  // 0 is automatic; a negative value is ignored.
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value);
  TBitmap* GetHotGlyph() const { return FHotGlyph.get(); }
  void SetHotGlyph(TBitmap* Value);
  int32_t GetHotImageIndex() const { return FHotImageIndex; }
  void SetHotImageIndex(int32_t Value);
  TBitmap* GetLargeGlyph() const { return FLargeGlyph.get(); }
  void SetLargeGlyph(TBitmap* Value);
  int32_t GetLargeImageIndex() const { return FLargeImageIndex; }
  void SetLargeImageIndex(int32_t Value);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  bool GetSyncImageIndex() const { return FSyncImageIndex; }
  void SetSyncImageIndex(bool Value);

  void SetImageIndex(int32_t Value) override;
  int32_t GetActionImageIndex() const override { return FLargeImageIndex; }
  void SetActionImageIndex(int32_t Value) override { SetLargeImageIndex(Value); }
  void HotImageChanged() override;
  void LargeImageChanged() override;
  bool CanAccelerate(const TkdBarItemLink* Link) const override;
  bool UsesHotImages() const override { return FHotImageIndex >= 0; }
  bool UsesLargeImages() const override { return FLargeImageIndex >= 0; }
  void Loaded() override;

 private:
  // Tells the toolbar views; Kind: 0 layout of glyph and caption, 1 hot image, 2 large image.
  void TellViews(int32_t Kind);

  bool FAutoGrayScale = true;
  TkdBarGlyphLayout FGlyphLayout = glTop;
  int32_t FHeight = 0;
  int32_t FWidth = 0;
  std::unique_ptr<TBitmap> FHotGlyph;
  int32_t FHotImageIndex = -1;
  std::unique_ptr<TBitmap> FLargeGlyph;
  int32_t FLargeImageIndex = -1;
  bool FShowCaption = true;
  bool FSyncImageIndex = true;
  // Read while loading: which of the three image properties the stored form held.
  bool FImageIndexRead = false, FLargeImageIndexRead = false, FSyncImageIndexRead = false;
  // Set while one image index follows the other.
  bool FSyncing = false;
};

// The glyph a large button view shows: a bitmap, or an image of a list; Size is the glyph's
// size (of the state's image list even when it holds no such image).
struct TkdBarLargeGlyph {
  TBitmap* Bitmap = nullptr;
  TCustomImageList* Images = nullptr;
  int32_t Index = -1;
  bool Found = false;
  bool HasSize = false;
  SIZE Size{0, 0};
};

class TkdBarLargeButtonControl : public TkdBarButtonControl {
  KLV_CLASS(TkdBarLargeButtonControl, TkdBarButtonControl)
 public:
  using TkdBarButtonControl::TkdBarButtonControl;
  TkdBarLargeButton* Large() const;

  // On a toolbar: large glyphs and the button's own sizes; in a menu a plain button.
  int32_t GetArrowWidth() const override;
  int32_t GetThickness() override;
  int32_t GetLength() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;
  // With HotFirst the hot glyph is tried before the large one.
  TkdBarLargeGlyph FindGlyph(bool HotFirst) const;
  // The large image list of the view's state (the disabled one for a disabled item).
  TCustomImageList* LargeImagesOfState() const;

  // Reactions to the item's changes (toolbars only).
  void LayoutChanged();
  void ImageChanged();

 private:
  TkdBarControl* Toolbar() const;
  bool Rotated() const;
  bool DrawsBorder() const;
};
