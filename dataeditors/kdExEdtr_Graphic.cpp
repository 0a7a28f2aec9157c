#include "dataeditors/kdExEdtr.h"

#include "classlib/Forms.h"
#include "classlib/Jpeg.h"
#include "classlib/PngImage.h"

KLV_CLASS_IMPL(TMemoryStreamReadOnly)
KLV_CLASS_IMPL(TkdGraphicEditViewData)
KLV_CLASS_IMPL(TkdPopupToolBarWindow)
KLV_CLASS_IMPL(TkdPopupToolBar)
KLV_CLASS_IMPL(TkdInplaceGraphicEdit)

TMemoryStreamReadOnly::TMemoryStreamReadOnly(const void* Ptr, int64_t Size) {
  SetPointer(const_cast<void*>(Ptr), Size);
}
bool IsEmptyPicture(TPicture* Picture) {
  return Picture == nullptr || Picture->GetGraphic() == nullptr || Picture->GetGraphic()->GetEmpty();
}

namespace klv::dataeditors {

std::string_view PictureValueBytes(std::string_view Value) {
  constexpr size_t kHeader = 8;
  if (Value.size() < kHeader) return Value;
  auto Byte = [&](size_t I) { return static_cast<uint32_t>(static_cast<uint8_t>(Value[I])); };
  const uint32_t Kind = Byte(0) | Byte(1) << 8;
  const uint32_t Version = Byte(2) | Byte(3) << 8;
  const uint64_t Length = Byte(4) | Byte(5) << 8 | Byte(6) << 16 | uint64_t{Byte(7)} << 24;
  if (Kind != 1 || Version != 0x0100 || Length != Value.size() - kHeader) return Value;
  return Value.substr(kHeader);
}

TGraphicClass GraphicClassOfBytes(std::string_view B) {
  auto Starts = [&](std::string_view Sig) { return B.substr(0, Sig.size()) == Sig; };
  if (Starts("BM")) return TBitmap::StaticClass();
  if (Starts(std::string_view("\0\0\1\0", 4)) || Starts(std::string_view("\0\0\2\0", 4))) return TIcon::StaticClass();
  if (Starts("\xFF\xD8")) return TJPEGImage::StaticClass();
  if (Starts("\x89PNG\r\n\x1A\n")) return TPngImage::StaticClass();
  return nullptr;
}

// Through intptr_t so the whole address survives on 64-bit systems.
Variant GraphicToVariant(TGraphic* Graphic) {
  return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(Graphic)));
}

TGraphic* VariantToGraphic(const Variant& Value) {
  if (Value.Type() != varInteger) return nullptr;
  return reinterpret_cast<TGraphic*>(static_cast<intptr_t>(Value.AsInteger()));
}

}  // namespace klv::dataeditors

void LoadPictureFromVariant(TPicture* Picture, const TkdGraphicClassProvider& Provider, const Variant& Value) {
  const std::string* Str = Value.StringPtr();
  if (Str == nullptr || Str->empty()) {
    Picture->SetGraphic(nullptr);
    return;
  }
  const std::string_view Bytes = klv::dataeditors::PictureValueBytes(*Str);
  TMemoryStreamReadOnly Stream(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  TGraphicClass Class = Provider ? Provider() : nullptr;
  if (Class == nullptr) Class = TBitmap::StaticClass();
  std::unique_ptr<TObject> Object(Class->Create());
  auto* Graphic = dynamic_cast<TGraphic*>(Object.get());
  if (Graphic == nullptr) throw EInvalidGraphic(SInvalidBitmap);
  // Read into a graphic of our own, so malformed bytes leave the picture as it was, then
  // handed over without a copy.
  Graphic->LoadFromStream(&Stream);
  Object.release();
  Picture->TakeGraphic(std::unique_ptr<TGraphic>(Graphic));
}

namespace {
// Appends what is written to a string the caller owns.
class TStringAppendStream : public TStream {
 public:
  explicit TStringAppendStream(std::string& Out) : FOut(Out) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Count <= 0) return 0;
    FOut.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    return Count;
  }
  int64_t Seek(int64_t Offset, uint16_t Origin) override {
    return Origin == soFromBeginning ? Offset : static_cast<int64_t>(FOut.size()) + (Origin == soFromCurrent ? Offset : 0);
  }

 private:
  std::string& FOut;
};
}  // namespace

std::string SavePictureToString(TPicture* Picture) {
  if (IsEmptyPicture(Picture)) return std::string();
  std::string Out;
  TStringAppendStream Stream(Out);
  Picture->GetGraphic()->SaveToStream(&Stream);
  return Out;
}
TkdPopupToolBarWindow::TkdPopupToolBarWindow() = default;
TkdPopupToolBarWindow::~TkdPopupToolBarWindow() = default;
TkdPopupToolBar::TkdPopupToolBar(TComponent* AOwner) : TForm(AOwner) {}
TkdInplaceGraphicEdit::TkdInplaceGraphicEdit(TComponent* AOwner) : TkdInplaceEdit(AOwner) {}
TkdInplaceGraphicEdit::~TkdInplaceGraphicEdit() = default;
