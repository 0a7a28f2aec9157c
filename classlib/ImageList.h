// Image lists: the TCustomImageList/TImageList component that owns an HIMAGELIST (the
// handle and its ImageList_* calls are the platform's).
//
// Every image is kept as 32-bit pixels plus a mask (a pixel is transparent where the
// mask is set). Drawing combines them with the destination through the GDI, so clipping
// and origins of the target context apply.
#pragma once

#include <cstdint>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "platform/ImageListStore.h"

// The Win32 calls live in platform/win32_imagelist.h.

// ---------------------------------------------------------------------------------------
// The component.
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

inline constexpr const char* SImageIndexError = "Invalid ImageList Index";
inline constexpr const char* SReplaceImage = "Unable to Replace Image";
inline constexpr const char* SImageWriteFail = "Failed to write ImageList data to stream";
inline constexpr const char* SInvalidImageListSize = "Invalid image size";

class TCustomImageList;

// A listener of an image list's changes; a list tells any number of them after its own
// OnChange. A link unregisters itself when freed; a list that goes first leaves its links
// without a sender.
class TChangeLink : public TObject {
  KLV_CLASS(TChangeLink, TObject)
 public:
  TChangeLink() = default;
  ~TChangeLink() override;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  TCustomImageList* GetSender() const { return FSender; }
  void SetSender(TCustomImageList* Value) { FSender = Value; }
  // Calls OnChange with the sender.
  virtual void Change();
  TNotifyEvent OnChange;

 private:
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
  KLV_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner);
  // Width and height of every image.
  TCustomImageList(int32_t AWidth, int32_t AHeight);
  ~TCustomImageList() override;

  void Assign(TPersistent* Source) override;

  HIMAGELIST GetHandle() const { return FHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }

  int32_t GetWidth() const { return FWidth; }
  // Changing the size removes every image.
  void SetWidth(int32_t Value);
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  int32_t GetCount() const;
  TColor GetBkColor() const { return FBkColor; }
  void SetBkColor(TColor Value);
  TColor GetBlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor Value) { FBlendColor = Value; }
  TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle Value);
  TImageType GetImageType() const { return FImageType; }
  void SetImageType(TImageType Value);
  bool GetMasked() const { return FMasked; }
  void SetMasked(bool Value);
  int32_t GetAllocBy() const { return FAllocBy; }
  void SetAllocBy(int32_t Value) { FAllocBy = Value; }

  // Add the images of Image (split by Width, at least one), returning the first new
  // index (-1 for no image). Parts of an image the bitmap does not cover are
  // transparent.
  int32_t Add(TBitmap* Image, TBitmap* Mask);
  int32_t AddMasked(TBitmap* Image, TColor MaskColor);
  int32_t AddIcon(TIcon* Image);
  // Index out of range raises EInvalidOperation ("Invalid ImageList Index").
  void Insert(int32_t Index, TBitmap* Image, TBitmap* Mask);
  void InsertMasked(int32_t Index, TBitmap* Image, TColor MaskColor);
  void Replace(int32_t Index, TBitmap* Image, TBitmap* Mask);
  void ReplaceMasked(int32_t Index, TBitmap* NewImage, TColor MaskColor);
  void Delete(int32_t Index);
  void Move(int32_t CurIndex, int32_t NewIndex);
  void Clear();

  // Draws the image; a disabled image is drawn embossed (its dark pixels in the
  // highlight colour one pixel down and right, then in the shadow colour).
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled = true);
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, TDrawingStyle ADrawingStyle, TImageType AImageType,
            bool Enabled = true);
  void DrawOverlay(TCanvas* Canvas, int32_t X, int32_t Y, int32_t ImageIndex, int32_t Overlay, bool Enabled = true);
  // Copies image Index into Image (resized to the list's size); false for a bad index.
  bool GetBitmap(int32_t Index, TBitmap* Image);
  // The mask of image Index as a black (opaque) and white (transparent) bitmap.
  bool GetMask(int32_t Index, TBitmap* Mask);
  void GetIcon(int32_t Index, TIcon* Image);

  void BeginUpdate();
  void EndUpdate();

  // Change links: each registered link is told of every change, in registration order;
  // registering a link twice lists it once.
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  int32_t ChangeLinkCount() const { return static_cast<int32_t>(FClients.size()); }

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  void CheckIndex(int32_t Index, bool AllowEnd = false) const;
  void Recreate();
  HIMAGELIST FHandle = nullptr;
  int32_t FWidth = 16;
  int32_t FHeight = 16;
  int32_t FAllocBy = 4;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  TDrawingStyle FDrawingStyle = dsNormal;
  TImageType FImageType = itImage;
  bool FMasked = true;
  int32_t FUpdateCount = 0;
  bool FChanged = false;
  std::vector<TChangeLink*> FClients;
};

class TImageList : public TCustomImageList {
  KLV_CLASS(TImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
};
