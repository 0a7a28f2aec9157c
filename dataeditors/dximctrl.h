// dximctrl: the image list box (an owner-drawn list box showing an image beside every
// item's text, with a record "image,value" per item) and the image combo box.
//
// Records. Record i belongs to row i (records follow positions, not texts): the image
// index as a signed decimal number, one comma, then the value (which may hold further
// commas); the empty record means no image and no value. The list box keeps them in
// step with its rows through every change of Items: a replaced text keeps its record, a
// deleted row loses it, a sorted list keeps each record with its row, clearing the list
// empties them; MoveItem carries a record to the new place (a move through Items alone
// does not). A window description may carry more records than rows; those are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"

class TStream;

enum TVertAlignment { tvaTop, tvaCenter, tvaBottom };
enum TkdImageAlign { dxliLeft, dxliRight };

using TkdImageDrawItemEvent = TDelegate<void(TObject* Sender, int32_t Index, TRect Rect)>;

// The "SaveStrings" list of the window-description format: the list-begin marker, each
// record as a string value, the list-end marker. Reading a malformed list raises
// EReadError and changes nothing.
void WriteSaveStringsValue(TStream* Stream, const TStrings* Records);
void ReadSaveStringsValue(TStream* Stream, TStrings* Records);

// The records as a list of texts. A record that is only an image ("3,") or empty, as nearly
// every record of a list filled by AddItem, is kept as its number, without a text of its
// own; any other text is kept as it is. Records carry no objects.
class TkdImageRecordList : public TStrings {
 public:
  int32_t GetCount() const override { return static_cast<int32_t>(FRecords.size()); }
  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override { FRecords.clear(); }
  void Exchange(int32_t Index1, int32_t Index2) override;
  int32_t GetCapacity() const override { return static_cast<int32_t>(FRecords.capacity()); }
  void SetCapacity(int32_t NewCapacity) override;
  // The image of an image-only record, without making its text; false for another record.
  bool FindImageOnly(int32_t Index, int32_t& ImageIndex) const;
  // Inserts the image-only record of ImageIndex ("ImageIndex,").
  void InsertImage(int32_t Index, int32_t ImageIndex);

 private:
  struct TRecord {
    std::unique_ptr<std::string> Text;  // any other record
    int32_t Image = 0;                  // an image-only record when Text is nil and not Empty
    bool Empty = true;
  };
  static TRecord Make(const std::string& S);
  void CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
  }
  std::vector<TRecord> FRecords;
};

// The records of one list, shared by the list box and the combo box.
class TkdImageRecords {
 public:
  TkdImageRecords();
  ~TkdImageRecords();
  TkdImageRecordList* List() const { return FList.get(); }
  int32_t Count() const { return FList->GetCount(); }
  // -1 past the records, without a comma or with nothing before it; a negative Index
  // raises the list's index error and a field that is no number EConvertError.
  int32_t GetImageIndex(int32_t Index) const;
  // The same, but -1 for a field that is no number (for painting).
  int32_t ImageIndexOrNone(int32_t Index) const;
  // The whole value after the first comma; empty past the records or without a comma.
  std::string GetItemValue(int32_t Index) const;
  // Both rewrite record Index, keeping the other half; false when nothing changed.
  bool SetImageIndex(int32_t Index, int32_t ImageIndex);
  bool SetItemValue(int32_t Index, const std::string& Value);
  // Keeping the records in step with the rows.
  void Changing(const TListBoxChange& Change);
  // The image of the next row added: its record is made with the row, in one step.
  // False from TakeAddedImage when no row took it (the text was already in a sorted list).
  void SetAddedImage(int32_t ImageIndex) {
    FAddedImage = ImageIndex;
    FHasAddedImage = true;
  }
  bool TakeAddedImage() { return std::exchange(FHasAddedImage, false); }

 private:
  std::unique_ptr<TkdImageRecordList> FList;
  int32_t FAddedImage = -1;
  bool FHasAddedImage = false;
  std::string FLastDeleted;
  int32_t FLastDeletedIndex = -1;
};

class TkdCustomImageListBox : public TListBox {
  KLV_CLASS(TkdCustomImageListBox, TListBox)
 public:
  explicit TkdCustomImageListBox(TComponent* AOwner);
  ~TkdCustomImageListBox() override;

  int32_t GetImageIndex(int32_t Index) const { return FRecords.GetImageIndex(Index); }
  std::string GetItemValue(int32_t Index) const { return FRecords.GetItemValue(Index); }
  void SetImageIndex(int32_t Index, int32_t ImageIndex);
  void SetItemValue(int32_t Index, const std::string& Value);
  // Appends S with its image (in a sorted list: at S's place).
  void AddItem(const std::string& S, int32_t ImageIndex);
  // A negative Index counts as 0; at or past the end (or in a sorted list) appends.
  void InsertItem(int32_t Index, const std::string& S, int32_t ImageIndex);
  // Moves the row with its record; a NewIndex outside the list raises EStringListError
  // before anything changes.
  void MoveItem(int32_t CurIndex, int32_t NewIndex);
  void Assign(TPersistent* Source) override;

  // The records as they stand (one per row, surplus ones after).
  TStrings* GetRecords() const { return FRecords.List(); }
  // The window-description property "SaveStrings" (always written).
  void WriteSaveStrings(TStream* Stream) const { WriteSaveStringsValue(Stream, FRecords.List()); }
  void ReadSaveStrings(TStream* Stream) { ReadSaveStringsValue(Stream, FRecords.List()); }

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TVertAlignment GetVertAlignment() const { return FVertAlignment; }
  void SetVertAlignment(TVertAlignment Value);
  TkdImageAlign GetImageAlign() const { return FImageAlign; }
  void SetImageAlign(TkdImageAlign Value);
  bool GetMultiLines() const { return FMultiLines; }
  void SetMultiLines(bool Value);
  // The own item height: 0 means automatic (the text "Wg" or the images, + 2).
  int32_t GetItemHeight() const { return FOwnItemHeight; }
  void SetItemHeight(int32_t Value);
  TCustomImageList* GetImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* Value);
  // The item whose image carries the selection frame (-1 for none).
  int32_t GetFramedItem() const { return FFramedItem; }
  // The image cell of an item rectangle (empty without images or for images 0 high).
  TRect ImageCell(const TRect& ItemRect) const;
  static TRect ImageCellFor(const TRect& ItemRect, int32_t ImageWidth, int32_t ImageHeight, TkdImageAlign Align);
  // Recomputes the applied row height (font, images or the own height).
  void UpdateItemHeight();
  // Listens to the image list: a change of its images or size recomputes the row height
  // and repaints.
  TChangeLink* ImageChangeLink() const { return FImageChangeLink.get(); }

  TkdImageDrawItemEvent OnDrawItem;

 protected:
  void ListChanging(const TListBoxChange& Change) override;
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
  bool DrawsItemFocusRect() const override { return false; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateWindowDone() override;

 private:
  bool HasValidImage(int32_t Index) const;
  void FrameCell(HDC DC, const TRect& Cell);
  void ImageListChanged(TObject* Sender);

  TkdImageRecords FRecords;
  TCustomImageList* FImageList = nullptr;
  std::unique_ptr<TChangeLink> FImageChangeLink;
  TAlignment FAlignment = taLeftJustify;
  TVertAlignment FVertAlignment = tvaCenter;
  TkdImageAlign FImageAlign = dxliLeft;
  bool FMultiLines = false;
  int32_t FOwnItemHeight = 0;
  int32_t FFramedItem = -1;
};

class TkdImageListBox : public TkdCustomImageListBox {
  KLV_CLASS(TkdImageListBox, TkdCustomImageListBox)
 public:
  explicit TkdImageListBox(TComponent* AOwner) : TkdCustomImageListBox(AOwner) {}
};

// The same records on an owner-drawn fixed combo box, kept in step with its items as the
// list box keeps its own (a replaced text keeps its record, a sorted list keeps each with
// its item). Its rows and its field show the image beside the text; the current item's
// image is framed by a raised edge. Differences from the list box: the automatic height
// starts from the font's Height (a result of 0 or less keeps the row height), the image
// cell starts one pixel further left, every row is filled whole, and setting an image
// index neither checks the lower bound nor repaints.
class TkdCustomImageComboBox : public TComboBox {
  KLV_CLASS(TkdCustomImageComboBox, TComboBox)
 public:
  explicit TkdCustomImageComboBox(TComponent* AOwner);
  ~TkdCustomImageComboBox() override;
  int32_t GetImageIndex(int32_t Index) const { return FRecords.GetImageIndex(Index); }
  std::string GetItemValue(int32_t Index) const { return FRecords.GetItemValue(Index); }
  void SetImageIndex(int32_t Index, int32_t ImageIndex) { FRecords.SetImageIndex(Index, ImageIndex); }
  void SetItemValue(int32_t Index, const std::string& Value) { FRecords.SetItemValue(Index, Value); }
  void Assign(TPersistent* Source) override;
  TStrings* GetRecords() const { return FRecords.List(); }
  void WriteSaveStrings(TStream* Stream) const { WriteSaveStringsValue(Stream, FRecords.List()); }
  void ReadSaveStrings(TStream* Stream) { ReadSaveStringsValue(Stream, FRecords.List()); }
  TCustomImageList* GetImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* Value);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TVertAlignment GetVertAlignment() const { return FVertAlignment; }
  void SetVertAlignment(TVertAlignment Value);
  TkdImageAlign GetImageAlign() const { return FImageAlign; }
  void SetImageAlign(TkdImageAlign Value);
  bool GetMultiLines() const { return FMultiLines; }
  void SetMultiLines(bool Value) { FMultiLines = Value; }
  // The own item height: 0 means automatic.
  int32_t GetItemHeight() const { return FOwnItemHeight; }
  void SetItemHeight(int32_t Value);
  // The row height in use (the own one, or the automatic one).
  int32_t GetRowHeight() const { return TComboBox::GetItemHeight(); }
  void UpdateItemHeight();
  static TRect ImageCellFor(const TRect& ItemRect, int32_t ImageWidth, int32_t ImageHeight, TkdImageAlign Align);

  TkdImageDrawItemEvent OnDrawItem;

 protected:
  void ListChanging(const TListBoxChange& Change) override { FRecords.Changing(Change); }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;

 private:
  void ImageListChanged(TObject* Sender);

  TkdImageRecords FRecords;
  TCustomImageList* FImageList = nullptr;
  std::unique_ptr<TChangeLink> FImageChangeLink;
  TAlignment FAlignment = taLeftJustify;
  TVertAlignment FVertAlignment = tvaCenter;
  TkdImageAlign FImageAlign = dxliLeft;
  bool FMultiLines = false;
  int32_t FOwnItemHeight = 0;
};

class TkdImageComboBox : public TkdCustomImageComboBox {
  KLV_CLASS(TkdImageComboBox, TkdCustomImageComboBox)
 public:
  explicit TkdImageComboBox(TComponent* AOwner) : TkdCustomImageComboBox(AOwner) {}
};
