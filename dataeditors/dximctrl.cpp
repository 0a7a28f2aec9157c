// The image list box and the image combo box.
#include "dataeditors/dximctrl.h"

#include <algorithm>
#include <charconv>

#include "classlib/Exceptions.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"

// Implements two owner-drawn controls that show an image beside each item's text, keeping a record
// with an image number and a value for each row. Row changes arrive through ListChanging in
// TkdImageRecords::Changing, which edits the record list so that positions go on matching, and
// painting reads the image back through ImageIndexOrNone. Both controls borrow their image list:
// they register with it in SetImageList and must let go of it there, in Notification and in the
// destructor. A new image list or own height is followed by UpdateItemHeight, which sets the row
// height. Two stream functions save and restore the records.
KLV_CLASS_IMPL(TkdCustomImageListBox)
KLV_CLASS_IMPL(TkdImageListBox)
KLV_CLASS_IMPL(TkdCustomImageComboBox)
KLV_CLASS_IMPL(TkdImageComboBox)

// ---------------------------------------------------------------------------------------
// "SaveStrings"

namespace {

// Value tags of the window-description format.
constexpr uint8_t vaNull = 0, vaList = 1, vaString = 6, vaLString = 12;

void BadList() { throw EReadError("Invalid property value"); }

}  // namespace

// The list carries no count, so the reader depends on the closing vaNull. A list with the single
// record "3," becomes the bytes 1, 6, 2, '3', ',', 0.
void WriteSaveStringsValue(TStream* Stream, const TStrings* Records) {
  Stream->WriteBuffer(&vaList, 1);
  for (int32_t I = 0; I < Records->GetCount(); ++I) {
    const std::string S = Records->Get(I);
    // One byte can state a length up to 255. Longer records take vaLString with four length bytes,
    // lowest first: 300 is written as 44, 1, 0, 0.
    if (S.size() <= 255) {
      const uint8_t Head[2] = {vaString, static_cast<uint8_t>(S.size())};
      Stream->WriteBuffer(Head, 2);
    } else {
      const uint32_t N = static_cast<uint32_t>(S.size());
      const uint8_t Head[5] = {vaLString, static_cast<uint8_t>(N), static_cast<uint8_t>(N >> 8),
                               static_cast<uint8_t>(N >> 16), static_cast<uint8_t>(N >> 24)};
      Stream->WriteBuffer(Head, 5);
    }
    // An empty record consists of its tag and a zero length only.
    if (!S.empty()) Stream->WriteBuffer(S.data(), static_cast<int32_t>(S.size()));
  }
  Stream->WriteBuffer(&vaNull, 1);
}

void ReadSaveStringsValue(TStream* Stream, TStrings* Records) {
  // Read whole before the records are touched, so a damaged list loses nothing.
  std::vector<std::string> Read;
  // Measured before the list marker is read, so it is an upper bound for all the text that can
  // follow. A record that is still cut short is caught by the count its Read returns.
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  uint8_t Tag = 0;
  if (Stream->Read(&Tag, 1) != 1 || Tag != vaList) BadList();
  int64_t Total = 0;
  for (;;) {
    if (Stream->Read(&Tag, 1) != 1) BadList();
    if (Tag == vaNull) break;
    uint32_t N = 0;
    if (Tag == vaString) {
      uint8_t B = 0;
      if (Stream->Read(&B, 1) != 1) BadList();
      N = B;
    } else if (Tag == vaLString) {
      uint8_t B[4];
      if (Stream->Read(B, 4) != 4) BadList();
      // The top byte is widened to unsigned first, because as an int a value of 128 or more
      // shifted by 24 would run into the sign bit.
      N = B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<uint32_t>(B[3]) << 24);
    } else {
      BadList();
    }
    // A length beyond what the stream holds is damage, not a reason to allocate.
    Total += N;
    // Total adds up all lengths so far in 64 bits, so many 32-bit lengths cannot wrap around and
    // slip under the limit. The test stands before the string is made.
    if (Total > Left) BadList();
    std::string S(N, '\0');
    if (N && Stream->Read(S.data(), static_cast<int32_t>(N)) != static_cast<int32_t>(N)) BadList();
    Read.push_back(std::move(S));
  }
  TUpdateScope Update(Records);
  // Reached only after the closing vaNull was read; every failure above has left by exception with
  // Records untouched.
  Records->Clear();
  for (auto& S : Read) Records->Add(S);
}

// ---------------------------------------------------------------------------------------
// Record list

TkdImageRecordList::TRecord TkdImageRecordList::Make(const std::string& S) {
  // Starts as the empty record, which is what an empty text returns.
  TRecord R;
  if (S.empty()) return R;
  R.Empty = false;
  // Image only: a number written as IntToStr writes it, then the comma and nothing more.
  int32_t V = 0;
  // The shortest image-only text is a digit and a comma, the longest "-2147483648," with 12
  // characters.
  if (S.size() >= 2 && S.size() <= 12 && S.back() == ',') {
    const char* End = S.data() + S.size() - 1;
    const auto [P, Error] = std::from_chars(S.data(), End, V);
    // The length comparison keeps out spellings that Get could not give back. "007," parses as 7,
    // whose text has 1 character and not 3, so it stays a text; "-0," fails in the same way.
    if (Error == std::errc() && P == End && IntToStr(V).size() == S.size() - 1) {
      R.Image = V;
      return R;
    }
  }
  R.Text = std::make_unique<std::string>(S);
  return R;
}

// Gives back the text that was put in, rebuilding it for an image-only record: Image 3 becomes
// "3,". Text is tested first because Image means nothing when it is set.
std::string TkdImageRecordList::Get(int32_t Index) const {
  CheckIndex(Index);
  const TRecord& R = FRecords[static_cast<size_t>(Index)];
  if (R.Text) return *R.Text;
  if (R.Empty) return {};
  std::string S = IntToStr(R.Image);
  S += ',';
  return S;
}

void TkdImageRecordList::Put(int32_t Index, const std::string& S) {
  CheckIndex(Index);
  FRecords[static_cast<size_t>(Index)] = Make(S);
}

void TkdImageRecordList::Insert(int32_t Index, const std::string& S) {
  // Index may equal the count, which appends; CheckIndex would refuse that, so the range is tested
  // here.
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  FRecords.insert(FRecords.begin() + Index, Make(S));
}

// Leaves the same record as Insert with the text "ImageIndex,", but formats and parses nothing.
// Here -1 is stored as the record "-1,", not as an empty one.
void TkdImageRecordList::InsertImage(int32_t Index, int32_t ImageIndex) {
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  TRecord R;
  R.Empty = false;
  R.Image = ImageIndex;
  FRecords.insert(FRecords.begin() + Index, std::move(R));
}

void TkdImageRecordList::Delete(int32_t Index) {
  CheckIndex(Index);
  FRecords.erase(FRecords.begin() + Index);
}

void TkdImageRecordList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  // Swapping moves the text pointers, so no record text is copied.
  std::swap(FRecords[static_cast<size_t>(Index1)], FRecords[static_cast<size_t>(Index2)]);
}

void TkdImageRecordList::SetCapacity(int32_t NewCapacity) {
  // Only grows: a capacity at or below the count is ignored, and no record is dropped.
  if (NewCapacity > GetCount()) FRecords.reserve(static_cast<size_t>(NewCapacity));
}

// Does not check Index, so callers must have done so. ImageIndex is left alone when the result is
// false.
bool TkdImageRecordList::FindImageOnly(int32_t Index, int32_t& ImageIndex) const {
  const TRecord& R = FRecords[static_cast<size_t>(Index)];
  if (R.Text || R.Empty) return false;
  ImageIndex = R.Image;
  return true;
}

// ---------------------------------------------------------------------------------------
// Records

TkdImageRecords::TkdImageRecords() : FList(std::make_unique<TkdImageRecordList>()) {}
TkdImageRecords::~TkdImageRecords() = default;

// The strict reading: image-only records are answered from their number, others are cut at the
// first comma. "3,a,b" gives 3, ",abc" gives -1, and "x,abc" raises in StrToInt.
int32_t TkdImageRecords::GetImageIndex(int32_t Index) const {
  // Called only for the exception it raises; the result is not used.
  if (Index < 0) FList->Get(Index);  // the list's index error
  if (Index >= Count()) return -1;
  if (int32_t Image = -1; FList->FindImageOnly(Index, Image)) return Image;
  const std::string R = FList->Get(Index);
  const size_t Comma = R.find(',');
  if (Comma == std::string::npos || Comma == 0) return -1;
  return StrToInt(R.substr(0, Comma));
}

// The lenient reading that painting and the setters use, where a bad index or a malformed record
// must not raise. "x,abc" gives -1 here.
int32_t TkdImageRecords::ImageIndexOrNone(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return -1;
  if (int32_t Image = -1; FList->FindImageOnly(Index, Image)) return Image;
  const std::string R = FList->Get(Index);
  const size_t Comma = R.find(',');
  int32_t V = -1;
  if (Comma == std::string::npos || Comma == 0 || !TryStrToInt(R.substr(0, Comma), V)) return -1;
  return V;
}

// Cuts at the first comma only, so later commas belong to the value: "3,a,b" gives "a,b".
std::string TkdImageRecords::GetItemValue(int32_t Index) const {
  if (Index < 0) FList->Get(Index);
  if (Index >= Count()) return {};
  // An image-only record has nothing after its comma, so its text need not be built.
  if (int32_t Image = -1; FList->FindImageOnly(Index, Image)) return {};
  const std::string R = FList->Get(Index);
  const size_t Comma = R.find(',');
  return Comma == std::string::npos ? std::string() : R.substr(Comma + 1);
}

// Rebuilds the record around the old value: "3,abc" with image 5 becomes "5,abc". Setting -1 on an
// empty record changes nothing, as that already reads as -1, and the record stays empty.
bool TkdImageRecords::SetImageIndex(int32_t Index, int32_t ImageIndex) {
  if (Index < 0 || Index >= Count() || ImageIndex == ImageIndexOrNone(Index)) return false;
  FList->Put(Index, IntToStr(ImageIndex) + "," + GetItemValue(Index));
  return true;
}

// The image half is always written, so giving an empty record the value "abc" makes it "-1,abc".
bool TkdImageRecords::SetItemValue(int32_t Index, const std::string& Value) {
  if (Index < 0 || Index >= Count() || Value == GetItemValue(Index)) return false;
  FList->Put(Index, IntToStr(ImageIndexOrNone(Index)) + "," + Value);
  return true;
}

// Mirrors one row change in the records. Replacing a text arrives as a delete and an insert, both
// marked Replace: the delete at row 2 stores the record and the index 2, and the insert at row 2
// puts the record back. The stored index serves the very next change only, since each other path
// sets it to -1.
void TkdImageRecords::Changing(const TListBoxChange& Change) {
  const int32_t N = Count();
  switch (Change.Kind) {
    case lbcAdd:
    case lbcInsert: {
      // A replaced text (its row deleted and inserted again at the same place) keeps its
      // record; every other new row starts with an empty one.
      while (Count() < Change.Index) FList->Add("");
      // Both conditions are needed: the change must be half of a replacement, and the delete just
      // before must have been at this same row.
      if (Change.Replace && Change.Index == FLastDeletedIndex)
        FList->Insert(Change.Index, FLastDeleted);
      else if (TakeAddedImage() && FAddedImage != -1)  // as SetImageIndex writes it (-1 leaves it empty)
        FList->InsertImage(Change.Index, FAddedImage);
      else
        FList->Insert(Change.Index, std::string());
      // The stored record is used up, so a later insert at this index cannot take it again.
      FLastDeletedIndex = -1;
      return;
    }
    case lbcDelete:
      FLastDeletedIndex = Change.Replace ? Change.Index : -1;
      // Must be read before the delete below. A row past the last record has none, which counts as
      // an empty one.
      FLastDeleted = Change.Index < N ? FList->Get(Change.Index) : std::string();
      if (Change.Index < N) FList->Delete(Change.Index);
      return;
    case lbcReset: FList->Clear(); break;
    case lbcExchange:
      if (Change.Index < N && Change.Index2 < N) FList->Exchange(Change.Index, Change.Index2);
      break;
    case lbcReorder:
      // Order[I] names the old position of the row now at I. With Order 2, 0, 1 the records a, b,
      // c become c, a, b. Surplus records beyond the size of Order keep their places.
      if (Change.Order && static_cast<int32_t>(Change.Order->size()) <= N) {
        std::vector<std::string> Old(Change.Order->size());
        // All old records are copied first, because the Put calls below overwrite positions that
        // are still to be read.
        for (size_t I = 0; I < Old.size(); ++I) Old[I] = FList->Get(static_cast<int32_t>(I));
        TUpdateScope Update(FList.get());
        for (size_t I = 0; I < Old.size(); ++I)
          FList->Put(static_cast<int32_t>(I), Old[static_cast<size_t>((*Change.Order)[I])]);
      }
      break;
  }
  // A reset, exchange or reorder between the two halves of a replacement makes the stored index
  // meaningless.
  FLastDeletedIndex = -1;
}

// ---------------------------------------------------------------------------------------
// TkdCustomImageListBox

TkdCustomImageListBox::TkdCustomImageListBox(TComponent* AOwner)
    : TListBox(AOwner), FImageChangeLink(std::make_unique<TChangeLink>()) {
  FImageChangeLink->OnChange = MakeEvent(this, &TkdCustomImageListBox::ImageListChanged);
  // Fixed owner drawing gives all rows one height, the one UpdateItemHeight sets.
  SetStyle(lbOwnerDrawFixed);
  UpdateItemHeight();
}

// Both registrations hold pointers into this control, and the image list may outlive it.
TkdCustomImageListBox::~TkdCustomImageListBox() {
  if (FImageList) {
    FImageList->UnRegisterChanges(FImageChangeLink.get());
    FImageList->RemoveFreeNotification(this);
  }
}

void TkdCustomImageListBox::ImageListChanged(TObject*) {
  // New images or a new size: the rows may need another height, and every image cell is
  // painted again.
  UpdateItemHeight();
  Invalidate();
}

void TkdCustomImageListBox::ListChanging(const TListBoxChange& Change) {
  FRecords.Changing(Change);
  // The framed row is gone with the others.
  if (Change.Kind == lbcReset) FFramedItem = -1;
}

void TkdCustomImageListBox::SetImageIndex(int32_t Index, int32_t ImageIndex) {
  // Repaints only when the record really changed and there is a window to repaint.
  if (FRecords.SetImageIndex(Index, ImageIndex) && HandleAllocated()) Invalidate();
}

void TkdCustomImageListBox::SetItemValue(int32_t Index, const std::string& Value) {
  FRecords.SetItemValue(Index, Value);
}

// Add comes back into this object through ListChanging, where Changing takes the waiting image and
// makes the record in the same step. That also works in a sorted list, where the row's place is
// not known beforehand.
void TkdCustomImageListBox::AddItem(const std::string& S, int32_t ImageIndex) {
  // The record is made with the row (not written afterwards, which would read, parse and
  // replace it again for every row of a long fill).
  FRecords.SetAddedImage(ImageIndex);
  // If Add throws, the waiting image is dropped here; otherwise the next row added by any route
  // would receive it.
  TScopeExit Forget([this] { FRecords.TakeAddedImage(); });
  // The row the text landed on (its sorted place in a sorted list).
  const int32_t At = GetItems()->Add(S);
  // No row was added (the text was there already): its record takes the image.
  if (FRecords.TakeAddedImage()) SetImageIndex(At, ImageIndex);
}

void TkdCustomImageListBox::InsertItem(int32_t Index, const std::string& S, int32_t ImageIndex) {
  Index = std::max(Index, 0);
  // A sorted list chooses the place itself, so Index has no use there and the row goes through
  // AddItem.
  if (Index < GetItems()->GetCount() && !GetSorted()) {
    GetItems()->Insert(Index, S);
    // The insert above made an empty record for the row, so the image is written afterwards. With
    // -1 the record simply stays empty.
    SetImageIndex(Index, ImageIndex);
  } else {
    AddItem(S, ImageIndex);
  }
}

void TkdCustomImageListBox::MoveItem(int32_t CurIndex, int32_t NewIndex) {
  const int32_t N = GetItems()->GetCount();
  if (CurIndex == NewIndex || CurIndex < 0 || CurIndex >= N) return;
  // Checked before anything is moved. A CurIndex outside the list, by contrast, is silently
  // ignored above.
  if (NewIndex < 0 || NewIndex >= N) throw EStringListError(Format("List index out of bounds (%d)", {NewIndex}));
  // Saved before the move, which does not carry the record along.
  const std::string R = CurIndex < FRecords.Count() ? FRecords.List()->Get(CurIndex) : std::string();
  GetItems()->Move(CurIndex, NewIndex);
  while (FRecords.Count() <= NewIndex) FRecords.List()->Add("");
  // Overwrites whatever record the move left at the new place.
  FRecords.List()->Put(NewIndex, R);
  Invalidate();
}

void TkdCustomImageListBox::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdCustomImageListBox*>(Source)) {
    SetImageList(Src->FImageList);
    GetItems()->Assign(Src->GetItems());
    // Must follow the items: filling them runs through ListChanging, which rebuilds the records
    // and would wipe out copied ones. Surplus records of the source come along too.
    FRecords.List()->Assign(Src->FRecords.List());
    FImageAlign = Src->FImageAlign;
    FAlignment = Src->FAlignment;
    FMultiLines = Src->FMultiLines;
    // Set directly, as the height is worked out once below, when the images and the font are in
    // place as well.
    FOwnItemHeight = Src->FOwnItemHeight;
    FVertAlignment = Src->FVertAlignment;
    GetFont()->Assign(Src->GetFont());
    SetIntegralHeight(Src->GetIntegralHeight());
    UpdateItemHeight();
    Invalidate();
    return;
  }
  if (auto* Src = dynamic_cast<TkdCustomImageComboBox*>(Source)) {
    SetImageList(Src->GetImageList());
    GetItems()->Assign(Src->GetItems());
    FRecords.List()->Assign(Src->GetRecords());
    FImageAlign = Src->GetImageAlign();
    FAlignment = Src->GetAlignment();
    FMultiLines = Src->GetMultiLines();
    // This is the combo box's own height, 0 for automatic, and not the row height it has in use.
    // The list box therefore works out its automatic height by its own rule.
    FOwnItemHeight = Src->GetItemHeight();
    FVertAlignment = Src->GetVertAlignment();
    GetFont()->Assign(Src->GetFont());
    UpdateItemHeight();
    Invalidate();
    return;
  }
  TListBox::Assign(Source);
}

void TkdCustomImageListBox::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TkdCustomImageListBox::SetVertAlignment(TVertAlignment Value) {
  if (FVertAlignment == Value) return;
  FVertAlignment = Value;
  Invalidate();
}

void TkdCustomImageListBox::SetImageAlign(TkdImageAlign Value) {
  if (FImageAlign == Value) return;
  FImageAlign = Value;
  Invalidate();
}

void TkdCustomImageListBox::SetMultiLines(bool Value) {
  if (FMultiLines == Value) return;
  FMultiLines = Value;
  Invalidate();
}

void TkdCustomImageListBox::SetItemHeight(int32_t Value) {
  // Heights under 10 mean automatic and are stored as 0: 9 becomes 0, 10 stays 10.
  FOwnItemHeight = Value >= 10 ? Value : 0;
  UpdateItemHeight();
}

void TkdCustomImageListBox::SetImageList(TCustomImageList* Value) {
  // Setting the same list again must not register with it twice.
  if (FImageList == Value) return;
  if (FImageList) {
    FImageList->UnRegisterChanges(FImageChangeLink.get());
    FImageList->RemoveFreeNotification(this);
  }
  FImageList = Value;
  if (FImageList) {
    FImageList->RegisterChanges(FImageChangeLink.get());
    // Asks to be told through Notification when the list is destroyed, so that FImageList does not
    // dangle.
    FImageList->FreeNotification(this);
  }
  UpdateItemHeight();
  Invalidate();
}

void TkdCustomImageListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TListBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImageList) {
    // A list on its way out has already let its links go.
    if (FImageChangeLink->GetSender() == FImageList) FImageList->UnRegisterChanges(FImageChangeLink.get());
    // Cleared before the height is recomputed, because UpdateItemHeight reads the image height
    // through this pointer.
    FImageList = nullptr;
    UpdateItemHeight();
  }
}

void TkdCustomImageListBox::CreateWindowDone() {
  TListBox::CreateWindowDone();
  UpdateItemHeight();
}

void TkdCustomImageListBox::UpdateItemHeight() {
  int32_t H = FOwnItemHeight;
  // Automatic height is the larger of text and image height, plus 2: text 16 high with images 24
  // high gives 26.
  if (H < 10) {
    // The screen's context is used, so measuring also works before the control has a window.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
    SIZE Sz{};
    GetTextExtentPoint32(DC, "Wg", 2, &Sz);
    // The old font goes back before the context is released; a font still selected in a context
    // cannot be deleted.
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    H = Sz.cy;
    if (FImageList && FImageList->GetHeight() > H) H = FImageList->GetHeight();
    H += 2;
  }
  // The base class is named because GetItemHeight of this class returns the own height, which may
  // be 0. An unchanged height is not applied again.
  if (H != TListBox::GetItemHeight()) TListBox::SetItemHeight(H);
  if (HandleAllocated()) Invalidate();
}

TRect TkdCustomImageListBox::ImageCell(const TRect& R) const {
  if (!FImageList) return TRect{0, 0, 0, 0};
  return ImageCellFor(R, FImageList->GetWidth(), FImageList->GetHeight(), FImageAlign);
}

TRect TkdCustomImageListBox::ImageCellFor(const TRect& R, int32_t ImageWidth, int32_t ImageHeight,
                                          TkdImageAlign Align) {
  // Images of no height have no cell (their width would divide by zero).
  if (ImageHeight <= 0) return TRect{0, 0, 0, 0};
  // Images keep their aspect ratio in the row's height.
  const int64_t W = static_cast<int64_t>(RectHeight(R) - 2) * ImageWidth / ImageHeight;
  // Keeps the image no wider than the row. For a row 200 wide and 18 high with 32 by 16 images, W
  // is 16 * 32 / 16 = 32, and the left cell runs from 1 to 35: the image and one pixel on either
  // side.
  const int32_t Wi = static_cast<int32_t>(std::clamp<int64_t>(W, 0, RectWidth(R)));
  if (Align == dxliLeft) return Rect(R.left + 1, R.top + 1, R.left + Wi + 3, R.bottom - 1);
  return Rect(R.right - Wi - 3, R.top + 1, R.right - 1, R.bottom - 1);
}

bool TkdCustomImageListBox::HasValidImage(int32_t Index) const {
  if (!FImageList || FImageList->GetHeight() <= 0) return false;
  // An unreadable image field counts as no image here, so painting does not raise.
  const int32_t I = FRecords.ImageIndexOrNone(Index);
  return I >= 0 && I < FImageList->GetCount();
}

// The raised frame of the selected item's image.
void TkdCustomImageListBox::FrameCell(HDC DC, const TRect& Cell) {
  RECT R = Cell;
  DrawEdge(DC, &R, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
  // One pixel smaller on the right and bottom, so the left and top lines stop short of the edges
  // drawn first.
  RECT R2{Cell.left, Cell.top, Cell.right - 1, Cell.bottom - 1};
  const COLORREF C = ColorToRGB(GetColor());
  const bool Light = C == ColorToRGB(clWindow) || C == RGB(255, 255, 255);
  DrawEdge(DC, &R2, Light ? BDR_RAISEDOUTER : BDR_RAISEDINNER, BF_LEFT | BF_TOP);
}

// Paints in layers: background, image with its frame, text, focus rectangle. Cell is worked out
// first because the fill and the text area both depend on it.
void TkdCustomImageListBox::DrawItem(int32_t Index, const TRect& R, TOwnerDrawState State) {
  TCanvas* C = GetCanvas();
  HDC DC = C->GetHandle();
  C->SetFont(GetFont());
  C->GetBrush()->SetColor(GetColor());
  const bool Selected = State.Contains(odSelected) && Index >= 0;
  if (Selected) {
    C->GetBrush()->SetColor(clHighlight);
    C->GetFont()->SetColor(clHighlightText);
  }
  const bool Valid = HasValidImage(Index);
  const TRect Cell = ImageCell(R);
  const bool HasCell = RectWidth(Cell) > 0 && RectHeight(Cell) > 0;
  if (Valid && Selected && HasCell) {
    // The image and the pixel beside it keep out of the highlight.
    TRect Fill = R;
    // The fill starts past the image cell, leaving the cell and one further pixel in whatever
    // colour they had.
    if (FImageAlign == dxliLeft)
      Fill.left = Cell.right + 1;
    else
      Fill.right = Cell.left - 1;
    C->FillRect(Fill);
  } else {
    C->FillRect(R);
  }
  // Without an image list the text has the whole row. With one, it keeps its distance from the
  // cell even when this row has no valid image, so the texts line up.
  TRect Text = R;
  if (FImageList) {
    Text = Rect(R.left + 2, R.top + 2, R.right - 2, R.bottom - 2);
    if (HasCell) {
      if (FImageAlign == dxliLeft)
        Text.left = Cell.right + 2;
      else
        Text.right = Cell.left - 2;
    }
  }
  if (Valid && HasCell) {
    TBitmap Bmp;
    FImageList->GetBitmap(FRecords.ImageIndexOrNone(Index), &Bmp);
    // Leaves out the spare pixel on either side, which brings the width back to the one
    // ImageCellFor computed.
    C->StretchDraw(Rect(Cell.left + 1, Cell.top, Cell.right - 1, Cell.bottom), &Bmp);
    if (Selected) {
      // Remembers the last row painted with a frame; nothing in the painting sets it back when the
      // selection goes away.
      FFramedItem = Index;
      FrameCell(DC, Cell);
    }
  }
  Text.left += 1;
  Text.right -= 1;
  SetBkMode(DC, TRANSPARENT);
  // A handler replaces only the text. Background, image and frame are already drawn, and the focus
  // rectangle still follows.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Text);
  } else {
    // DT_NOPREFIX shows an ampersand in the item as itself and not as an underline for the next
    // character.
    UINT Flags = DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
    Flags |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    // DrawText centres vertically or aligns to the bottom only for a single line, so
    // FVertAlignment has no effect on wrapped text.
    if (FMultiLines)
      Flags |= DT_WORDBREAK;
    else
      Flags |= DT_SINGLELINE | (FVertAlignment == tvaTop      ? DT_TOP
                                : FVertAlignment == tvaBottom ? DT_BOTTOM
                                                              : DT_VCENTER);
    // The canvas takes its font into the context only for its own text calls, and taking
    // the control's font above let go of the one the context held: the text is drawn
    // with that font selected here, or the first row drawn would show the stock font.
    HGDIOBJ OldFont = SelectObject(DC, C->GetFont()->GetHandle());
    SetTextColor(DC, ColorToRGB(C->GetFont()->GetColor()));
    const std::string S = GetItems()->Get(Index);
    RECT T = Text;
    DrawItemText(DC, S, T, Flags);  // tabs at TabWidth when it is set
    SelectObject(DC, OldFont);
  }
  // DrawFocusRect inverts pixels, so drawing the same rectangle twice would remove it.
  // DrawsItemFocusRect returns false in this class, and the rectangle is drawn here.
  if (State.Contains(odFocused)) {
    RECT F = R;
    if (FImageList) InflateRect(&F, -2, -3);
    DrawFocusRect(DC, &F);
  }
  // Undoes the highlight text colour a selected row has set on the shared canvas.
  C->GetFont()->SetColor(GetFont()->GetColor());
}

// ---------------------------------------------------------------------------------------
// TkdCustomImageComboBox

TkdCustomImageComboBox::TkdCustomImageComboBox(TComponent* AOwner)
    : TComboBox(AOwner), FImageChangeLink(std::make_unique<TChangeLink>()) {
  FImageChangeLink->OnChange = MakeEvent(this, &TkdCustomImageComboBox::ImageListChanged);
  SetStyle(csOwnerDrawFixed);
  UpdateItemHeight();
}

TkdCustomImageComboBox::~TkdCustomImageComboBox() {
  // Leaves the image list as the list box does, so it keeps no pointer to a destroyed control.
  if (FImageList) {
    FImageList->UnRegisterChanges(FImageChangeLink.get());
    FImageList->RemoveFreeNotification(this);
  }
}

void TkdCustomImageComboBox::ImageListChanged(TObject*) {
  UpdateItemHeight();
  Invalidate();
}

void TkdCustomImageComboBox::SetImageList(TCustomImageList* Value) {
  if (FImageList == Value) return;
  if (FImageList) {
    FImageList->UnRegisterChanges(FImageChangeLink.get());
    FImageList->RemoveFreeNotification(this);
  }
  FImageList = Value;
  if (FImageList) {
    FImageList->RegisterChanges(FImageChangeLink.get());
    FImageList->FreeNotification(this);
  }
  UpdateItemHeight();
  Invalidate();
}

void TkdCustomImageComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TComboBox::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImageList) {
    if (FImageChangeLink->GetSender() == FImageList) FImageList->UnRegisterChanges(FImageChangeLink.get());
    // Comes before UpdateItemHeight, which would otherwise ask the departing list for its height.
    FImageList = nullptr;
    UpdateItemHeight();
  }
}

void TkdCustomImageComboBox::Assign(TPersistent* Source) {
  // Shared by both source classes, whose fields are reached in different ways. The items are
  // filled before the records, because filling them changes the records through ListChanging.
  auto Take = [this](TCustomImageList* Images, TStrings* Items, TStrings* Records, TkdImageAlign ImageAlign,
                     TAlignment Alignment, bool MultiLines, int32_t OwnHeight, TVertAlignment VertAlignment,
                     TFont* Font) {
    SetImageList(Images);
    GetItems()->Assign(Items);
    FRecords.List()->Assign(Records);
    FImageAlign = ImageAlign;
    FAlignment = Alignment;
    FMultiLines = MultiLines;
    FOwnItemHeight = OwnHeight;
    FVertAlignment = VertAlignment;
    GetFont()->Assign(Font);
    UpdateItemHeight();
    Invalidate();
  };
  if (auto* Src = dynamic_cast<TkdCustomImageComboBox*>(Source)) {
    Take(Src->FImageList, Src->GetItems(), Src->GetRecords(), Src->FImageAlign, Src->FAlignment, Src->FMultiLines,
         Src->FOwnItemHeight, Src->FVertAlignment, Src->GetFont());
    return;
  }
  if (auto* Src = dynamic_cast<TkdCustomImageListBox*>(Source)) {
    // GetItemHeight of the list box is its own height, so automatic (0) stays automatic here.
    Take(Src->GetImageList(), Src->GetItems(), Src->GetRecords(), Src->GetImageAlign(), Src->GetAlignment(),
         Src->GetMultiLines(), Src->GetItemHeight(), Src->GetVertAlignment(), Src->GetFont());
    return;
  }
  TComboBox::Assign(Source);
}

void TkdCustomImageComboBox::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TkdCustomImageComboBox::SetVertAlignment(TVertAlignment Value) {
  if (FVertAlignment == Value) return;
  FVertAlignment = Value;
  Invalidate();
}

void TkdCustomImageComboBox::SetImageAlign(TkdImageAlign Value) {
  if (FImageAlign == Value) return;
  FImageAlign = Value;
  Invalidate();
}

void TkdCustomImageComboBox::SetItemHeight(int32_t Value) {
  FOwnItemHeight = Value >= 10 ? Value : 0;
  UpdateItemHeight();
}

void TkdCustomImageComboBox::UpdateItemHeight() {
  int32_t H = FOwnItemHeight;
  if (H < 10) {
    // The font's Height as it stands (negative for a character height), raised to the
    // images' height.
    H = GetFont()->GetHeight();
    // A negative font height loses to any image height: -13 with images 16 high gives 16, and 18
    // after the addition.
    if (FImageList && FImageList->GetHeight() > H) H = FImageList->GetHeight();
    H += 2;
  }
  // A font height of -13 without images ends at -11, which is no usable height, so the present one
  // stays.
  if (H <= 0 || H == TComboBox::GetItemHeight()) return;
  TComboBox::SetItemHeight(H);
  // An existing window is made anew to take the height.
  if (HandleAllocated()) RecreateWnd();
}

TRect TkdCustomImageComboBox::ImageCellFor(const TRect& R, int32_t ImageWidth, int32_t ImageHeight,
                                           TkdImageAlign Align) {
  // Guards the division below.
  if (ImageHeight <= 0) return TRect{0, 0, 0, 0};
  const int64_t W = static_cast<int64_t>(RectHeight(R) - 2) * ImageWidth / ImageHeight;
  const int32_t Wi = static_cast<int32_t>(std::clamp<int64_t>(W, 0, RectWidth(R)));
  // For a row 200 wide and 18 high with 16 by 16 images the cell runs from -1 to 17, and DrawItem,
  // leaving out a pixel on either side, draws the image from 0 to 16.
  if (Align == dxliLeft) return Rect(R.left - 1, R.top + 1, R.left + Wi + 1, R.bottom - 1);
  return Rect(R.right - Wi - 3, R.top + 1, R.right - 1, R.bottom - 1);
}

void TkdCustomImageComboBox::DrawItem(int32_t Index, const TRect& R, TOwnerDrawState State) {
  TCanvas* C = ItemCanvas();
  HDC DC = C->GetHandle();
  C->SetFont(GetFont());
  C->GetBrush()->SetColor(GetColor());
  if (State.Contains(odSelected) && Index >= 0) {
    C->GetBrush()->SetColor(clHighlight);
    C->GetFont()->SetColor(clHighlightText);
  }
  C->FillRect(R);
  // With no item there is only the background to paint.
  if (Index < 0) return;
  TRect Cell{0, 0, 0, 0};
  if (FImageList) Cell = ImageCellFor(R, FImageList->GetWidth(), FImageList->GetHeight(), FImageAlign);
  const bool HasCell = RectWidth(Cell) > 0 && RectHeight(Cell) > 0;
  const int32_t Image = FRecords.ImageIndexOrNone(Index);
  // HasCell also vouches for FImageList, since Cell stays empty without a list.
  if (HasCell && Image >= 0 && Image < FImageList->GetCount()) {
    TBitmap Bmp;
    FImageList->GetBitmap(Image, &Bmp);
    C->StretchDraw(Rect(Cell.left + 1, Cell.top, Cell.right - 1, Cell.bottom), &Bmp);
    // The current item's image stands out, in the list and in the field.
    if (Index == GetItemIndex() && C->GetBrush()->GetColor() != GetColor()) {
      // Reached only when the brush differs from the control's colour, which is how a highlighted
      // row is recognised here.
      RECT E = Cell;
      DrawEdge(DC, &E, EDGE_RAISED, BF_RECT);
    }
  }
  TRect Text = Rect(R.left, R.top + 1, R.right, R.bottom - 1);
  // Rows without an image of their own leave the same gap, so the texts line up.
  if (HasCell) {
    if (FImageAlign == dxliLeft)
      Text.left = Cell.right;
    else
      Text.right = Cell.left;
  }
  Text.left += 1;
  Text.right -= 1;
  SetBkMode(DC, TRANSPARENT);
  if (OnDrawItem) {
    OnDrawItem(this, Index, Text);
  } else if (Index < GetItems()->GetCount()) {
    UINT Flags = DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
    Flags |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    if (FMultiLines)
      Flags |= DT_WORDBREAK;
    else
      Flags |= DT_SINGLELINE | (FVertAlignment == tvaTop      ? DT_TOP
                                : FVertAlignment == tvaBottom ? DT_BOTTOM
                                                              : DT_VCENTER);
    // Selected by hand for the same reason as in the list box: the canvas does not keep its font
    // in the context.
    HGDIOBJ OldFont = SelectObject(DC, C->GetFont()->GetHandle());
    SetTextColor(DC, ColorToRGB(C->GetFont()->GetColor()));
    const std::string S = GetItems()->Get(Index);
    RECT T = Text;
    DrawText(DC, S.c_str(), static_cast<int>(S.size()), &T, Flags);
    SelectObject(DC, OldFont);
  }
  // The field of the combo box gets no focus rectangle, only rows of the list do.
  if (State.Contains(odFocused) && !State.Contains(odComboBoxEdit)) {
    RECT F = R;
    DrawFocusRect(DC, &F);
  }
  C->GetFont()->SetColor(GetFont()->GetColor());
}
