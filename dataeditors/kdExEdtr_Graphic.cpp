/*
 * Moves a picture between stored bytes, a TPicture, the clipboard, files and the screen, for an
 * editor whose value is an image. Loading drops an optional header, reads the rest into a new
 * graphic and hands it to the picture; a change of the editor's picture comes back through
 * PictureChanged, which repaints and, for a user's change, marks the edit modified. Commands
 * arrive from a floating toolbar, a popup menu or keys and end in the same editor methods. The
 * toolbar keeps its own copy of the layout and of the picture-empty and read-only states, so the
 * editor must push them again after a change.
 */
#include "dataeditors/kdExEdtr.h"

#include <algorithm>

#include "classlib/Buttons.h"
#include "classlib/Clipbrd.h"
#include "classlib/Resources.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "classlib/ShortCuts.h"
#include "platform/ClipboardRead.h"
#include "platform/win32_sysmenu.h"
#include "classlib/Scopes.h"
#include "classlib/Jpeg.h"
#include "classlib/PngImage.h"

KLV_CLASS_IMPL(TMemoryStreamReadOnly)
KLV_CLASS_IMPL(TkdGraphicEditViewData)
KLV_CLASS_IMPL(TkdPopupToolBarWindow)
KLV_CLASS_IMPL(TkdPopupToolBar)
KLV_CLASS_IMPL(TkdInplaceGraphicEdit)
KLV_CLASS_IMPL(TkdGraphicEdit)

TMemoryStreamReadOnly::TMemoryStreamReadOnly(const void* Ptr, int64_t Size) {
  // The const is cast away because SetPointer takes a plain pointer. The stream works on the
  // caller's bytes, which must outlive it, as the value does in LoadPictureFromBytes.
  SetPointer(const_cast<void*>(Ptr), Size);
}
// Covers a missing picture, a picture without a graphic and a graphic without content, tested in
// that order so that no null pointer is followed.
bool IsEmptyPicture(TPicture* Picture) {
  return Picture == nullptr || Picture->GetGraphic() == nullptr || Picture->GetGraphic()->GetEmpty();
}

namespace klv::dataeditors {

// Strips an 8-byte little-endian header when kind, version and length all fit; otherwise the value
// comes back whole. A value of 108 bytes that starts 01 00 00 01 64 00 00 00 gives kind 1, version
// 0x0100 and length 100, which equals 108 - 8, so the last 100 bytes are returned. The result is a
// view into Value and lives no longer than it.
std::string_view PictureValueBytes(std::string_view Value) {
  constexpr size_t kHeader = 8;
  if (Value.size() < kHeader) return Value;
  // Through uint8_t first: where char is signed, byte 0x80 would otherwise widen to 0xFFFFFF80 and
  // spoil the numbers built from it.
  auto Byte = [&](size_t I) { return static_cast<uint32_t>(static_cast<uint8_t>(Value[I])); };
  const uint32_t Kind = Byte(0) | Byte(1) << 8;
  const uint32_t Version = Byte(2) | Byte(3) << 8;
  const uint64_t Length = Byte(4) | Byte(5) << 8 | Byte(6) << 16 | uint64_t{Byte(7)} << 24;
  if (Kind != 1 || Version != 0x0100 || Length != Value.size() - kHeader) return Value;
  return Value.substr(kHeader);
}

// Picks the class by the leading bytes and returns null when none match. Bytes shorter than a
// signature compare unequal, since substr stops at the end.
TGraphicClass GraphicClassOfBytes(std::string_view B) {
  auto Starts = [&](std::string_view Sig) { return B.substr(0, Sig.size()) == Sig; };
  if (Starts("BM")) return TBitmap::StaticClass();
  // The explicit length 4 is needed because these signatures hold zero bytes; built from a plain
  // literal, the view would end at the first zero and match everything.
  if (Starts(std::string_view("\0\0\1\0", 4)) || Starts(std::string_view("\0\0\2\0", 4))) return TIcon::StaticClass();
  if (Starts("\xFF\xD8")) return TJPEGImage::StaticClass();
  if (Starts("\x89PNG\r\n\x1A\n")) return TPngImage::StaticClass();
  return nullptr;
}

// Through intptr_t so the whole address survives on 64-bit systems.
Variant GraphicToVariant(TGraphic* Graphic) {
  // The variant carries an address and no ownership, so it is good just as long as the graphic
  // lives. A null graphic becomes 0, which VariantToGraphic turns back into null.
  return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(Graphic)));
}

TGraphic* VariantToGraphic(const Variant& Value) {
  if (Value.Type() != varInteger) return nullptr;
  return reinterpret_cast<TGraphic*>(static_cast<intptr_t>(Value.AsInteger()));
}

}  // namespace klv::dataeditors

// A value that holds no string is passed on as empty bytes, which clears the picture.
void LoadPictureFromVariant(TPicture* Picture, const TkdGraphicClassProvider& Provider, const Variant& Value) {
  const std::string* Str = Value.StringPtr();
  LoadPictureFromBytes(Picture, Provider, Str ? std::string_view(*Str) : std::string_view());
}

void LoadPictureFromBytes(TPicture* Picture, const TkdGraphicClassProvider& Provider, std::string_view Value) {
  if (Value.empty()) {
    Picture->SetGraphic(nullptr);
    return;
  }
  const std::string_view Bytes = klv::dataeditors::PictureValueBytes(Value);
  TMemoryStreamReadOnly Stream(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Without a provider, or when it returns null, the bytes are read as a bitmap.
  TGraphicClass Class = Provider ? Provider() : nullptr;
  if (Class == nullptr) Class = TBitmap::StaticClass();
  // Object owns the new instance until the load has succeeded, so an exception on the way deletes
  // it.
  std::unique_ptr<TObject> Object(Class->Create());
  auto* Graphic = dynamic_cast<TGraphic*>(Object.get());
  if (Graphic == nullptr) throw EInvalidGraphic(SInvalidBitmap);
  // Read into a graphic of our own, so malformed bytes leave the picture as it was, then
  // handed over without a copy.
  Graphic->LoadFromStream(&Stream);
  // Ownership passes from Object to the argument below. Released before LoadFromStream, the
  // graphic would leak when the load throws.
  Object.release();
  Picture->TakeGraphic(std::unique_ptr<TGraphic>(Graphic));
}

namespace {
// Appends what is written to a string the caller owns.
class TStringAppendStream : public TStream {
 public:
  // The string is held by reference and must outlive the stream.
  explicit TStringAppendStream(std::string& Out) : FOut(Out) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Count <= 0) return 0;
    FOut.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    return Count;
  }
  // Reports a position without moving anything: after 40 bytes, Seek(0, soFromCurrent) returns 40.
  // Write appends whatever was sought before, so this suits graphics that write front to back, not
  // ones that go back to patch earlier bytes.
  int64_t Seek(int64_t Offset, uint16_t Origin) override {
    return Origin == soFromBeginning ? Offset
                                     : static_cast<int64_t>(FOut.size()) + (Origin == soFromCurrent ? Offset : 0);
  }

 private:
  std::string& FOut;
};
}  // namespace

// An empty picture gives an empty string, which LoadPictureFromBytes reads back as no picture. The
// result is the graphic's own file format, without the 8-byte header that PictureValueBytes
// accepts.
std::string SavePictureToString(TPicture* Picture) {
  if (IsEmptyPicture(Picture)) return std::string();
  std::string Out;
  // A bitmap's file is built in the string itself: a big picture is not copied again.
  if (auto* Bitmap = dynamic_cast<TBitmap*>(Picture->GetGraphic())) {
    klv::classlib::AppendBitmapFile(Bitmap, Out);
    return Out;
  }
  TStringAppendStream Stream(Out);
  Picture->GetGraphic()->SaveToStream(&Stream);
  return Out;
}
TkdPopupToolBarWindow::TkdPopupToolBarWindow() = default;
TkdPopupToolBarWindow::~TkdPopupToolBarWindow() = default;

void TkdPopupToolBarWindow::Assign(TPersistent* Source) {
  auto* W = dynamic_cast<TkdPopupToolBarWindow*>(Source);
  if (!W) {
    TPersistent::Assign(Source);
    return;
  }
  FAlignment = W->FAlignment;
  FButtons = W->FButtons;
  FCustomButtonCaption = W->FCustomButtonCaption;
  // Copies the pixels into this object's own bitmap, or drops that bitmap when the source has
  // none, so two layouts do not share a glyph.
  SetCustomButtonGlyph(W->FCustomButtonGlyph.get());
  FIsPopupMenu = W->FIsPopupMenu;
  FShowCaptions = W->FShowCaptions;
  FVisible = W->FVisible;
}

TBitmap* TkdPopupToolBarWindow::GetCustomButtonGlyph() {
  // Created on first request, so callers get a bitmap and not null. A fresh one is empty, which
  // ApplyLayout takes as no custom glyph.
  if (!FCustomButtonGlyph) FCustomButtonGlyph = std::make_unique<TBitmap>();
  return FCustomButtonGlyph.get();
}

void TkdPopupToolBarWindow::SetCustomButtonGlyph(TBitmap* Value) {
  if (!Value) {
    FCustomButtonGlyph.reset();
    return;
  }
  GetCustomButtonGlyph()->Assign(Value);
}

TkdPopupToolBar::TkdPopupToolBar(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  TkdExEdtrResources* R = kdExEdtrResources();
  SetCaption(LoadStr(38926));
  SetShowHint(true);
  static const char* const kGlyphs[6] = {"KDTOOL_CUT",    "KDTOOL_COPY", "KDTOOL_PASTE",
                                         "KDTOOL_DELETE", "KDTOOL_LOAD", "KDTOOL_SAVE"};
  // The index is the button's number throughout: it selects the glyph, caption and hint, and is
  // cast to TkdPopupToolBarButton for the click. A new command must therefore take the same place
  // in the enum, the resources and kGlyphs.
  for (int32_t I = 0; I < 7; ++I) {
    auto* B = new TSpeedButton(this);
    B->SetParent(this);
    B->SetFlat(true);
    B->SetMargin(4);
    FCaptions[I] = R ? R->CommandCaptions[I] : std::string();
    B->SetHint(R ? R->CommandHints[I] : std::string());
    TBitmap* G = B->GetGlyph();
    // A glyph missing from the resources gets the same blank square as the custom button, so the
    // layout still holds.
    if (I < 6 && FindResourceData(kGlyphs[I], rkBitmap)) {
      G->LoadFromResourceName(nullptr, kGlyphs[I]);
    } else {
      // The custom button starts blank, in the button face colour.
      G->SetSize(16, 16);
      G->GetCanvas()->GetBrush()->SetColor(clBtnFace);
      G->GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    }
    G->SetTransparent(true);
    const auto Which = static_cast<TkdPopupToolBarButton>(I);
    B->OnClick = [this, Which](TObject*) {
      if (OnButton) OnButton(Which);
    };
    FButtons[I] = B;
  }
  LayoutButtons();
}

TkdPopupToolBar::~TkdPopupToolBar() = default;

void TkdPopupToolBar::CreateWnd() {
  TForm::CreateWnd();
  // A tool window of a fixed size: no sizing, minimising, maximising or restoring.
  if (HMENU Sys = GetSystemMenu(GetHandle(), FALSE))
    for (const UINT Cmd : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) DeleteMenu(Sys, Cmd, MF_BYCOMMAND);
  // Joins the clipboard viewer chain so that Paste follows the clipboard. The returned window is
  // next in the chain, and messages must be passed on to it.
  FNextViewer = SetClipboardViewer(GetHandle());
}

void TkdPopupToolBar::DestroyWnd() {
  // Leaves the chain while the handle still exists. A destroyed window left in it would cut off
  // the viewers behind it.
  ChangeClipboardChain(GetHandle(), FNextViewer);
  FNextViewer = nullptr;
  TForm::DestroyWnd();
}

void TkdPopupToolBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DRAWCLIPBOARD:
      // The contents changed but the editor did not, so the remembered flags are reused and just
      // the Paste test can come out differently.
      UpdateStates(FPictureEmpty, FReadOnly);
      if (FNextViewer) SendMessage(FNextViewer, Message.Msg, Message.WParam, Message.LParam);
      return;
    case WM_CHANGECBCHAIN:
      // WParam is the window leaving and LParam the one after it. With A next and B behind it, A
      // leaving makes B the next viewer; a departure further down the chain is passed along.
      if (reinterpret_cast<HWND>(Message.WParam) == FNextViewer)
        FNextViewer = reinterpret_cast<HWND>(Message.LParam);
      else if (FNextViewer)
        SendMessage(FNextViewer, Message.Msg, Message.WParam, Message.LParam);
      return;
    case WM_MOUSEACTIVATE:
      // Keeps the focus where it is, so that clicking a button does not end the edit.
      Message.Result = MA_NOACTIVATE;  // a click does not take the activation
      return;
    case WM_ACTIVATE:
      TForm::Dispatch(Message);
      // The low word alone tells the activation state, since the high word tells whether the
      // window is minimised.
      Activated(LOWORD(Message.WParam) != WA_INACTIVE, reinterpret_cast<HWND>(Message.LParam));
      return;
    case WM_CLOSE:
      // The close button hides it until the editor shows it again.
      FClosedByUser = true;
      ShowWindow(GetHandle(), SW_HIDE);
      return;
    default: break;
  }
  TForm::Dispatch(Message);
}

void TkdPopupToolBar::ApplyLayout(TkdPopupToolBarWindow* L) {
  FShown = L->GetButtons();
  FShowCaptions = L->GetShowCaptions();
  FAlignment = L->GetAlignment();
  FCaptions[ptbCustom] = L->GetCustomButtonCaption();
  TBitmap* Custom = L->GetCustomButtonGlyph();
  // An empty bitmap is not assigned, so the button keeps the glyph it has, at first the blank
  // square from the constructor.
  if (!Custom->GetEmpty()) {
    FButtons[ptbCustom]->GetGlyph()->Assign(Custom);
    FButtons[ptbCustom]->GetGlyph()->SetTransparent(true);
  }
  LayoutButtons();
}

void TkdPopupToolBar::LayoutButtons() {
  // A column beside the editor (left, right) shows the captions when they are on; a row
  // above or below it shows the glyphs alone.
  const bool Column = FAlignment == ptaLeft || FAlignment == ptaRight;
  const bool Captions = Column && FShowCaptions;
  // The least height is 22. With captions, a text height of 16 gives H = 25, and a widest caption
  // of 60 gives W = 25 + 1 + 60 = 86; without captions a button is 23 by 22.
  int32_t H = 22, Widest = 0;
  if (Captions) {
    // The screen's DC, because the constructor lays out the buttons before the toolbar has a
    // window.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
    SIZE Wg{};
    GetTextExtentPoint32(DC, "Wg", 2, &Wg);
    H = std::max<int32_t>(H, Wg.cy + 9);
    for (int32_t I = 0; I < 7; ++I) {
      // Hidden buttons are not measured, so a long caption among them does not widen the column.
      if (!FShown.Contains(static_cast<TkdPopupToolBarButton>(I))) continue;
      RECT T{0, 0, 0, 0};
      DrawText(DC, FCaptions[I].c_str(), static_cast<int>(FCaptions[I].size()), &T, DT_CALCRECT | DT_SINGLELINE);
      Widest = std::max<int32_t>(Widest, T.right - T.left);
    }
    // The font must be selected out again before the DC goes back.
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
  }
  const int32_t W = H + 1 + Widest;
  int32_t X = 0, Y = 0;
  for (int32_t I = 0; I < 7; ++I) {
    TSpeedButton* B = FButtons[I];
    const bool Shown = FShown.Contains(static_cast<TkdPopupToolBarButton>(I));
    B->SetVisible(Shown);
    B->SetCaption(Captions ? FCaptions[I] : std::string());
    B->GetFont()->Assign(GetFont());
    if (!Shown) continue;
    B->SetBounds(X, Y, W, H);
    if (Column)
      Y += H;
    else
      X += W;
  }
  // The maximum keeps room for one button when the layout shows none and X or Y is still 0.
  SetClientWidth(Column ? W : std::max(X, W));
  SetClientHeight(Column ? std::max(Y, H) : H);
}

void TkdPopupToolBar::PlaceNear(const TRect& E) {
  // Beside the editor on the chosen side, on the other side when the chosen one leaves the
  // work area, and then moved into the work area.
  const TRect WA = GetMonitorWorkArea(TPoint{E.left, E.top});
  const int32_t W = GetWidth(), H = GetHeight();
  int32_t X = E.left, Y = E.top;
  switch (FAlignment) {
    case ptaLeft:
      // With W = 86, an editor at left 50 and a work area starting at 0, X would be -36, so the
      // toolbar goes to the editor's right edge instead.
      X = E.left - W;
      if (X < WA.left) X = E.right;
      break;
    case ptaRight:
      X = E.right;
      if (X + W > WA.right) X = E.left - W;
      break;
    case ptaTop:
      Y = E.top - H;
      if (Y < WA.top) Y = E.bottom;
      break;
    case ptaBottom:
      Y = E.bottom;
      if (Y + H > WA.bottom) Y = E.top - H;
      break;
  }
  if (X + W > WA.right) X = WA.right - W;
  if (Y + H > WA.bottom) Y = WA.bottom - H;
  // The left and top limits come last, so a toolbar larger than the work area keeps its upper left
  // corner in view.
  X = std::max(X, WA.left);
  Y = std::max(Y, WA.top);
  SetBounds(X, Y, W, H);
}

void TkdPopupToolBar::Activated(bool Active, HWND Other) {
  // ShowToolbar makes the editor the owner. With no such owner, or a form without a window,
  // FormWnd stays null and losing the activation hides the toolbar.
  auto* Editor = dynamic_cast<TWinControl*>(GetOwner());
  TCustomForm* EditorForm = Editor ? ::GetParentForm(Editor) : nullptr;
  const HWND FormWnd = EditorForm && EditorForm->HandleAllocated() ? EditorForm->GetHandle() : nullptr;
  if (Active) {
    // The owner form still looks active while its toolbar has the keys.
    if (FormWnd) SendMessage(FormWnd, WM_NCACTIVATE, TRUE, 0);
    // The clipboard is tested again here, so Paste is current when the toolbar becomes active.
    UpdateStates(FPictureEmpty, FReadOnly);
    return;
  }
  // Going back to the editor's form keeps it; anything else hides it.
  if (!FormWnd || Other != FormWnd) ShowWindow(GetHandle(), SW_HIDE);
}

// Keeps both flags so that a clipboard message or an activation can repeat the test without the
// editor. The custom button is left alone, as its meaning belongs to the OnCustomButton handler.
void TkdPopupToolBar::UpdateStates(bool PictureEmpty, bool ReadOnly) {
  FPictureEmpty = PictureEmpty;
  FReadOnly = ReadOnly;
  FButtons[ptbCut]->SetEnabled(!PictureEmpty && !ReadOnly);
  FButtons[ptbCopy]->SetEnabled(!PictureEmpty);
  FButtons[ptbPaste]->SetEnabled(!ReadOnly && ClipboardMayHavePicture());
  FButtons[ptbDelete]->SetEnabled(!PictureEmpty && !ReadOnly);
  FButtons[ptbLoad]->SetEnabled(!ReadOnly);
  FButtons[ptbSave]->SetEnabled(!PictureEmpty);
}

void TkdPopupToolBar::ShowNoActivate() {
  if (FClosedByUser) return;
  HandleNeeded();
  // The field is set directly and the window shown by SetWindowPos with SWP_NOACTIVATE, so the
  // editor keeps the focus.
  FVisible = true;
  SetWindowPos(GetHandle(), HWND_TOPMOST, GetLeft(), GetTop(), GetWidth(), GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------
// Pictures on the clipboard.

UINT kdPictureClipboardFormat() {
  // Registered once. Windows gives the same number for the same name to all programs, so pictures
  // under this name can be exchanged with others.
  static const UINT F = RegisterClipboardFormat("PNG");
  return F;
}

namespace {
// Returns a bitmap the caller must not free: it belongs to the graphic or is Scratch, so both must
// outlive its use.
TBitmap* PixelsOf(TGraphic* G, TBitmap& Scratch) {
  if (auto* B = dynamic_cast<TBitmap*>(G)) return B;
  if (auto* J = dynamic_cast<TJPEGImage*>(G)) return J->GetBitmap();
  if (auto* P = dynamic_cast<TPngImage*>(G)) return P->GetBitmap();
  Scratch.Assign(G);  // drawn onto white
  return &Scratch;
}

bool TakePngBytes(TPicture* Picture, const std::string& Bytes) {
  if (Bytes.empty()) return false;
  auto Png = std::make_unique<TPngImage>();
  TStringStream S(Bytes);
  try {
    // Decoded into a separate object first, so bytes that cannot be read leave Picture untouched.
    Png->LoadFromStream(&S);
  } catch (const EInvalidGraphic&) {
    return false;  // not a picture after all: nothing pasted
  }
  auto B = std::make_unique<TBitmap>();
  // The picture receives a plain bitmap, not the PNG, so a pasted picture is later saved as a
  // bitmap.
  B->Assign(Png->GetBitmap());
  Picture->TakeGraphic(std::move(B));
  return true;
}
}  // namespace

bool PutPictureOnClipboard(TPicture* Picture) {
  if (IsEmptyPicture(Picture)) return false;
  TBitmap Scratch;
  TBitmap* B = PixelsOf(Picture->GetGraphic(), Scratch);
  const int32_t W = B->GetWidth(), H = B->GetHeight();
  std::vector<uint32_t> Px(static_cast<size_t>(W) * static_cast<size_t>(H));
  // Rows are copied one by one, because ScanLine gives the address of a single row and Px needs
  // them from the top down without gaps. Four bytes are taken for a pixel.
  for (int32_t Y = 0; Y < H; ++Y) std::memcpy(&Px[static_cast<size_t>(Y) * W], B->ScanLine(Y), sizeof(uint32_t) * W);
  // Encoded before the clipboard is opened, so a failure here leaves its contents in place and
  // other programs are not kept waiting.
  const std::string Png = klv::classlib::EncodePng(W, H, Px.data());
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetBuffer(kdPictureClipboardFormat(), Png.data(), Png.size());
  Clipboard()->Close();
  return true;
}

// The registered format comes first; the read of image/png from outside is tried when that format
// is absent. False means that Picture was not changed.
bool GetPictureFromClipboard(TPicture* Picture) {
  if (Clipboard()->HasFormat(kdPictureClipboardFormat()))
    return TakePngBytes(Picture, Clipboard()->GetBuffer(kdPictureClipboardFormat()));
  std::string Bytes;
  if (klv::platform::ReadForeignClipboardBytes("image/png", Bytes) != klv::platform::ClipboardRead::Ok) return false;
  return TakePngBytes(Picture, Bytes);
}

// A quick guess for enabling commands. Having no owner window counts as yes without reading the
// data, so a paste can still find nothing; GetPictureFromClipboard then returns false.
bool ClipboardMayHavePicture() {
  return Clipboard()->HasFormat(kdPictureClipboardFormat()) || GetClipboardOwner() == nullptr;
}

// ---------------------------------------------------------------------------------------
// TkdInplaceGraphicEdit

TRect GraphicEditPictureRect(const TRect& R, int32_t PicW, int32_t PicH, bool Stretch, bool Center) {
  const int32_t W = R.right - R.left, H = R.bottom - R.top;
  // An empty rectangle for a picture without size, which also keeps the divisions below from
  // dividing by zero.
  if (PicW <= 0 || PicH <= 0) return TRect{R.left, R.top, R.left, R.top};
  if (Stretch) {
    // The largest of the picture's proportions: fit the width, unless the height is the limit.
    int32_t DW = W, DH = static_cast<int32_t>(static_cast<int64_t>(PicH) * W / PicW);
    // For a 100 x 100 picture in a 200 x 100 area, fitting the width gives 200 x 200. That is too
    // high, so the height becomes 100 and the width 100 * 100 / 100 = 100. The products are 64-bit
    // because 50000 * 50000 already exceeds 32 bits.
    if (DH > H) {
      DH = H;
      DW = static_cast<int32_t>(static_cast<int64_t>(PicW) * H / PicH);
    }
    return TRect{R.left, R.top, R.left + DW, R.top + DH};
  }
  TRect P{R.left, R.top, R.left + PicW, R.top + PicH};
  if (Center) {
    // Negative for a picture larger than the area: width 160 in 100 gives DX = -30, so 30 pixels
    // stick out on both sides and DrawContent clips them.
    const int32_t DX = (W - PicW) / 2, DY = (H - PicH) / 2;
    P = TRect{R.left + DX, R.top + DY, R.left + DX + PicW, R.top + DY + PicH};
  }
  return P;
}

TkdInplaceGraphicEdit::TkdInplaceGraphicEdit(TComponent* AOwner)
    : TkdInplaceEdit(AOwner),
      FPicture(std::make_unique<TPicture>()),
      FToolbarLayout(std::make_unique<TkdPopupToolBarWindow>()) {
  // The link by which changes to the picture, whether from a command or from code, reach the
  // editor.
  FPicture->OnChange = MakeEvent(this, &TkdInplaceGraphicEdit::PictureChanged);
  FControlStyle.Include(csDoubleClicks);
  SetBounds(GetLeft(), GetTop(), 140, 100);
}

// Unhooked first, so that destroying the picture cannot call back into an editor that is being
// torn down.
TkdInplaceGraphicEdit::~TkdInplaceGraphicEdit() { FPicture->OnChange = nullptr; }

void TkdInplaceGraphicEdit::SetPopupToolbarPosStored(bool Value) {
  FPopupToolbarPosStored = Value;
  // An x of -10000 stands for no position; ShowToolbar tests it before using FToolbarPos.
  if (!Value) FToolbarPos = TPoint{-10000, -10000};
}

void TkdInplaceGraphicEdit::ToolbarButton(TkdPopupToolBarButton B) {
  switch (B) {
    case ptbCut: CutToClipboard(); break;
    case ptbCopy: CopyToClipboard(); break;
    case ptbPaste: PasteFromClipboard(); break;
    case ptbDelete: ClearPicture(); break;
    case ptbLoad: LoadFromFile(); break;
    case ptbSave: SaveToFile(); break;
    case ptbCustom:
      if (OnCustomButton) OnCustomButton(this);
      break;
  }
  // Commands can change what is allowed next. FToolbar is null when the call came from the menu
  // and no toolbar was ever shown.
  if (FToolbar) FToolbar->UpdateStates(IsEmptyPicture(FPicture.get()), !IsTextEditable());
}

void TkdInplaceGraphicEdit::ShowToolbar() {
  if (FToolbarLayout->GetIsPopupMenu() || !FToolbarLayout->GetVisible()) return;
  if (!FToolbar) {
    FToolbar = new TkdPopupToolBar(this);
    FToolbar->OnButton = [this](TkdPopupToolBarButton B) { ToolbarButton(B); };
  }
  // Applied before placing, because the layout sets the size and side that PlaceNear works with.
  FToolbar->ApplyLayout(FToolbarLayout.get());
  // Moved by the user since it was last shown: that is where it goes from now on.
  const TPoint Now{FToolbar->GetLeft(), FToolbar->GetTop()};
  // If it was last placed at (100, 200) and now stands at (300, 200), the user moved it and (300,
  // 200) is kept. The test of x skips the first showing, when there is no earlier place to compare
  // with.
  if (FLastToolbarPos.x != -10000 && (Now.x != FLastToolbarPos.x || Now.y != FLastToolbarPos.y)) FToolbarPos = Now;
  HandleNeeded();
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  if (!FPopupToolbarPosStored || FToolbarPos.x == -10000)
    FToolbar->PlaceNear(TRect{WR.left, WR.top, WR.right, WR.bottom});
  else
    FToolbar->SetBounds(FToolbarPos.x, FToolbarPos.y, FToolbar->GetWidth(), FToolbar->GetHeight());
  FLastToolbarPos = TPoint{FToolbar->GetLeft(), FToolbar->GetTop()};
  // Must come before ShowNoActivate, which does nothing while the flag is set. A new request from
  // the editor thus overrides an earlier close by the user.
  FToolbar->SetClosedByUser(false);
  FToolbar->UpdateStates(IsEmptyPicture(FPicture.get()), !IsTextEditable());
  FToolbar->ShowNoActivate();
}

void TkdInplaceGraphicEdit::HideToolbar() {
  if (FToolbar && FToolbar->HandleAllocated()) ShowWindow(FToolbar->GetHandle(), SW_HIDE);
}

void TkdInplaceGraphicEdit::DblClick() {
  TkdInplaceEdit::DblClick();
  if (FDblClickActivate) ShowToolbar();
}

void TkdInplaceGraphicEdit::UpdateFocusState() {
  TkdInplaceEdit::UpdateFocusState();
  // The toolbar appears on focus or on a double click, depending on FDblClickActivate, not on
  // both.
  if (!FDblClickActivate && Focused()) ShowToolbar();
}

// Focus inside the toolbar counts as focus in the editor, so working with its buttons does not
// look like leaving.
bool TkdInplaceGraphicEdit::IsFocused() {
  if (FToolbar && FToolbar->HandleAllocated()) {
    HWND F = GetFocus();
    if (F == FToolbar->GetHandle() || IsChild(FToolbar->GetHandle(), F)) return true;
  }
  return TkdInplaceEdit::IsFocused();
}

void TkdInplaceGraphicEdit::DoFocusLost(HWND FocusedWnd) {
  const bool ToToolbar = FToolbar && FToolbar->HandleAllocated() &&
                         (FocusedWnd == FToolbar->GetHandle() || IsChild(FToolbar->GetHandle(), FocusedWnd));
  // The toolbar stays when it receives the focus itself; the base is told of the loss either way.
  if (!ToToolbar) HideToolbar();
  TkdInplaceEdit::DoFocusLost(FocusedWnd);
}

void TkdInplaceGraphicEdit::PictureChanged(TObject*) {
  if (FGraphicTransparency != gtDefault && !IsEmptyPicture(FPicture.get())) {
    // SetTransparent may report a change of the graphic, which would enter this method again
    // without end, so the event is unhooked around it.
    TNotifyEvent Saved = FPicture->OnChange;
    FPicture->OnChange = nullptr;
    FPicture->GetGraphic()->SetTransparent(FGraphicTransparency == gtTransparent);
    FPicture->OnChange = Saved;
  }
  Invalidate();
  if (FToolbar) FToolbar->UpdateStates(IsEmptyPicture(FPicture.get()), !IsTextEditable());
  // Repainting and button states are needed for a loaded picture too, but just a user's change may
  // mark the editor as modified.
  if (FInternalChange || ComponentState().Contains(csLoading)) return;
  Change();
  SetModified(true);
}

void TkdInplaceGraphicEdit::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TkdInplaceGraphicEdit::LoadValue(const Variant& Value) {
  // Remembered and put back at the end, so that loading a value leaves the modified state as it
  // was.
  const bool Modified = GetModified();
  TScopedValue<bool> Internal(FInternalChange, true);
  const std::string* S = Value.StringPtr();
  if (S == nullptr || S->empty())
    FPicture->SetGraphic(nullptr);
  else
    LoadPictureFromVariant(FPicture.get(), GraphicClassProvider, Value);
  SetModified(Modified);
}

// The handler may still adjust the picture before it is read. The result is the graphic's address,
// not the bytes LoadValue takes; FPicture keeps ownership, so the variant must not be used after
// the picture changes.
Variant TkdInplaceGraphicEdit::GetEditValue() {
  if (OnAssignPicture) OnAssignPicture(FPicture.get());
  return klv::dataeditors::GraphicToVariant(FPicture->GetGraphic());
}

void TkdInplaceGraphicEdit::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TkdInplaceGraphicEdit::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TkdInplaceGraphicEdit::SetGraphicTransparency(TkdGraphicEditTransparency Value) {
  if (FGraphicTransparency == Value) return;
  FGraphicTransparency = Value;
  // Treated as internal, because a new way of drawing is no edit of the value. PictureChanged is
  // called directly to apply the setting and repaint.
  TScopedValue<bool> Internal(FInternalChange, true);
  PictureChanged(FPicture.get());
}

std::unique_ptr<TkdEditViewData> TkdInplaceGraphicEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceEdit::CreateViewData(PaintCopy);
  if (auto* G = dynamic_cast<TkdGraphicEditViewData*>(VD.get())) {
    G->Center = FCenter;
    // Borrowed: the view data must not outlive this editor's picture.
    G->Picture = FPicture.get();
    G->QuickDraw = FQuickDraw;
    G->Stretch = FStretch;
  }
  return VD;
}

bool TkdInplaceGraphicEdit::DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdGraphicEditViewData*>(ViewData);
  if (!VD) return TkdInplaceEdit::DrawContent(DC, R, PaintCopy, ViewData);
  TPicture* P = VD->Picture;
  // The focus frame is for the standalone editor. It takes one pixel on each side, so text or
  // picture is placed inside it.
  const bool Frame = VD->Focused && ViewData->EditClass() && !ViewData->EditClass()->IsInplaceClass();
  TRect Area = R;
  if (Frame) {
    HBRUSH FrameBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(DC, &Area, FrameBrush);
    DeleteObject(FrameBrush);
    InflateRect(&Area, -1, -1);
  }
  if (IsEmptyPicture(P)) {
    // No picture: the display text (what the value stands for), centred.
    const std::string Text = VD->Value.IsNullOrEmpty() ? std::string() : VD->Value.AsString();
    if (!VD->Transparent) FillRect(DC, &Area, VD->Brush);
    if (!Text.empty()) {
      HGDIOBJ OldFont = SelectObject(DC, VD->Font);
      const int OldMode = SetBkMode(DC, TRANSPARENT);
      const COLORREF OldColor = SetTextColor(DC, VD->TextColor);
      RECT T = Area;
      DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &T,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SetTextColor(DC, OldColor);
      SetBkMode(DC, OldMode);
      SelectObject(DC, OldFont);
    }
    if (VD->SelectionShadow) DrawCheckerPattern(DC, R, VD->SelectionShadowColor);
    return true;
  }
  TRect Inner = Area;
  Inner.left += VD->Offsets.left;
  Inner.top += VD->Offsets.top;
  Inner.right -= VD->Offsets.right;
  Inner.bottom -= VD->Offsets.bottom;
  const TRect Pic = GraphicEditPictureRect(Inner, P->GetWidth(), P->GetHeight(), VD->Stretch, VD->Center);
  // Keeps the caller's clipping, which the next call narrows so that an oversized picture stays
  // inside the area.
  const int Saved = SaveDC(DC);
  IntersectClipRect(DC, Area.left, Area.top, Area.right, Area.bottom);
  if (!VD->Transparent) {
    // The background around the picture (all of it under a transparent one).
    HRGN Rest = CreateRectRgn(Area.left, Area.top, Area.right, Area.bottom);
    // An opaque picture is cut out of the background region, so its pixels are painted once and do
    // not flicker. A transparent one needs the brush beneath it.
    if (!P->GetGraphic()->GetTransparent()) {
      HRGN PicRgn = CreateRectRgn(Pic.left, Pic.top, Pic.right, Pic.bottom);
      CombineRgn(Rest, Rest, PicRgn, RGN_DIFF);
      DeleteObject(PicRgn);
    }
    FillRgn(DC, Rest, VD->Brush);
    DeleteObject(Rest);
  }
  TCanvas Canvas;
  Canvas.SetHandle(DC);
  Canvas.StretchDraw(Pic, P->GetGraphic());
  // The DC belongs to the caller, so the canvas lets go of it before the DC is restored and the
  // canvas destroyed.
  Canvas.SetHandle(nullptr);
  RestoreDC(DC, Saved);
  if (VD->SelectionShadow) DrawCheckerPattern(DC, R, VD->SelectionShadowColor);
  return true;
}

// Reports the picture's natural size, whatever Stretch says; without a picture the base decides.
TRect TkdInplaceGraphicEdit::GetFixedContentRect(TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdGraphicEditViewData*>(ViewData);
  if (!VD || IsEmptyPicture(VD->Picture)) return TkdInplaceEdit::GetFixedContentRect(ViewData);
  return TRect{0, 0, VD->Picture->GetWidth(), VD->Picture->GetHeight()};
}

void TkdInplaceGraphicEdit::ClearPicture() {
  if (!CanModify()) return;
  // The picture's change event does the rest: PictureChanged repaints and marks the edit.
  FPicture->SetGraphic(nullptr);
}

void TkdInplaceGraphicEdit::CopyToClipboard() { PutPictureOnClipboard(FPicture.get()); }

void TkdInplaceGraphicEdit::CutToClipboard() {
  CopyToClipboard();
  // In a read-only editor a cut therefore works as a copy.
  if (IsTextEditable()) ClearPicture();
}

void TkdInplaceGraphicEdit::PasteFromClipboard() {
  if (!IsTextEditable() || !CanModify()) return;
  // Read into a temporary picture, so that a clipboard without a usable picture leaves the
  // editor's own unchanged and raises no change event.
  TPicture Pasted;
  if (!GetPictureFromClipboard(&Pasted)) return;
  FPicture->Assign(&Pasted);
}

const std::string& kdPictureFileFilter() {
  static const std::string Filter =
      "All pictures (*.bmp;*.png;*.jpg;*.jpeg;*.ico)|*.bmp;*.png;*.jpg;*.jpeg;*.ico|Bitmaps (*.bmp)|*.bmp|"
      "PNG pictures (*.png)|*.png|JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg|Icons (*.ico)|*.ico";
  return Filter;
}

bool kdAskPictureFileName(const TkdPictureFileQuery& Query, bool Save, const std::string& Filter,
                          const std::string& Ext, std::string& Name) {
  // A query handler replaces the dialog completely, and its answer is returned as it is.
  if (Query) return Query(Save, Filter, Ext, Name);
  std::unique_ptr<TOpenDialog> Dlg =
      Save ? std::make_unique<TSaveDialog>(nullptr) : std::make_unique<TOpenDialog>(nullptr);
  Dlg->SetFilter(Filter);
  Dlg->SetDefaultExt(Ext);
  Dlg->SetOptions(Dlg->GetOptions() + (Save ? ofOverwritePrompt : ofFileMustExist));
  // Name is written after the dialog was accepted, so cancelling leaves it alone. An empty name
  // counts as cancelled.
  return Dlg->Execute() && !(Name = Dlg->GetFileName()).empty();
}

bool TkdInplaceGraphicEdit::QueryFileName(bool Save, const std::string& Filter, const std::string& Ext,
                                          std::string& Name) {
  return kdAskPictureFileName(OnQueryFileName, Save, Filter, Ext, Name);
}

void TkdInplaceGraphicEdit::LoadFromFile() {
  if (!CanModify()) return;
  std::string Name;
  if (!QueryFileName(false, FCustomFilter.empty() ? kdPictureFileFilter() : FCustomFilter, std::string(), Name)) return;
  FPicture->LoadFromFile(Name);
}

void TkdInplaceGraphicEdit::SaveToFile() {
  if (IsEmptyPicture(FPicture.get())) return;
  const bool Png = dynamic_cast<TPngImage*>(FPicture->GetGraphic()) != nullptr;
  const bool Jpeg = dynamic_cast<TJPEGImage*>(FPicture->GetGraphic()) != nullptr;
  // The extension follows the graphic's class, since SaveToFile writes the format held and does
  // not convert; a class not named here gets bmp.
  const std::string Ext = Png ? "png" : Jpeg ? "jpg" : dynamic_cast<TIcon*>(FPicture->GetGraphic()) ? "ico" : "bmp";
  // The part before the bar is the label and the part after it the pattern, so a PNG gives
  // "*.png|*.png".
  const std::string Filter = !FCustomFilter.empty() ? FCustomFilter : "*." + Ext + "|*." + Ext;
  std::string Name;
  if (!QueryFileName(true, Filter, Ext, Name)) return;
  FPicture->SaveToFile(Name);
}

// Rebuilt for each request, so that captions, enabling and visibility match the present state. The
// editor owns the menu, and callers must not free it.
TPopupMenu* TkdInplaceGraphicEdit::CommandMenu() {
  if (!FMenu) FMenu = std::make_unique<TPopupMenu>(nullptr);
  TMenuItem* Items = FMenu->GetItems();
  Items->Clear();
  const bool HasPicture = !IsEmptyPicture(FPicture.get());
  const bool Editable = IsTextEditable();
  TkdExEdtrResources* Res = kdExEdtrResources();
  auto Add = [&](int32_t Command, TShortCut Key, bool Enabled, void (TkdInplaceGraphicEdit::*Run)()) {
    auto* It = new TMenuItem(FMenu.get());
    It->SetCaption(Res ? Res->CommandCaptions[Command] : std::string());
    It->SetShortCut(Key);
    It->SetEnabled(Enabled);
    // Run is captured by value, because the handler is called long after Add and its arguments are
    // gone.
    It->OnClick = [this, Run](TObject*) { (this->*Run)(); };
    Items->Add(It);
  };
  Add(0, ShortCut('X', TShiftState{ssCtrl}), HasPicture && Editable, &TkdInplaceGraphicEdit::CutToClipboard);
  Add(1, ShortCut('C', TShiftState{ssCtrl}), HasPicture, &TkdInplaceGraphicEdit::CopyToClipboard);
  Add(2, ShortCut('V', TShiftState{ssCtrl}), Editable && ClipboardMayHavePicture(),
      &TkdInplaceGraphicEdit::PasteFromClipboard);
  Add(3, 0, HasPicture && Editable, &TkdInplaceGraphicEdit::ClearPicture);
  auto* Sep = new TMenuItem(FMenu.get());
  Sep->SetCaption("-");
  Items->Add(Sep);
  Add(4, 0, Editable, &TkdInplaceGraphicEdit::LoadFromFile);
  Add(5, 0, HasPicture, &TkdInplaceGraphicEdit::SaveToFile);
  auto* Sep2 = new TMenuItem(FMenu.get());
  Sep2->SetCaption("-");
  Items->Add(Sep2);
  auto* Custom = new TMenuItem(FMenu.get());
  Custom->SetCaption(FToolbarLayout->GetCustomButtonCaption());
  Custom->OnClick = [this](TObject*) { ToolbarButton(ptbCustom); };
  Items->Add(Custom);
  // The commands of the layout's buttons; a separator only before what follows it.
  const TkdPopupToolBarButtons B = FToolbarLayout->GetButtons();
  for (int32_t I = 0; I < 4; ++I) Items->GetItem(I)->SetVisible(B.Contains(static_cast<TkdPopupToolBarButton>(I)));
  // The first separator is item 4, so Load and Save stand one place after their command numbers 4
  // and 5.
  Items->GetItem(5)->SetVisible(B.Contains(ptbLoad));
  Items->GetItem(6)->SetVisible(B.Contains(ptbSave));
  Sep->SetVisible(B.Contains(ptbLoad) || B.Contains(ptbSave));
  Sep2->SetVisible(B.Contains(ptbCustom));
  Custom->SetVisible(B.Contains(ptbCustom));
  // Separators are skipped in the count, which brings the numbers back in step: Load, item 5, gets
  // image 4, and the custom command, item 8, gets image 6.
  for (int32_t I = 0, Command = 0; I < Items->GetCount(); ++I)
    if (!Items->GetItem(I)->IsLine()) Items->GetItem(I)->SetImageIndex(Command++);  // the tool glyph's number
  return FMenu.get();
}

LRESULT TkdInplaceGraphicEdit::DialogCode() {
  LRESULT R = TkdInplaceEdit::DialogCode();
  // Without these flags a dialog would take arrows and Tab for its own navigation, and an editor
  // inside a container would not see them.
  if (IsInplace()) R |= DLGC_WANTARROWS | DLGC_WANTTAB;
  return R;
}

void TkdInplaceGraphicEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // A picture has no caret to move, so plain Left and Right go to the container. With a modifier
  // they fall through to the base.
  if (IsInplace() && (Key == VK_LEFT || Key == VK_RIGHT) && Shift.Empty()) {
    NavigateContainer(Key == VK_LEFT);
    Key = 0;
    return;
  }
  const bool ShiftOnly = Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  const bool CtrlOnly = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
  if (Key == VK_INSERT && ShiftOnly) {
    PasteFromClipboard();
    Key = 0;
  } else if (Key == VK_INSERT && CtrlOnly) {
    CopyToClipboard();
    Key = 0;
  } else if (Key == VK_DELETE && ShiftOnly) {
    CutToClipboard();
    Key = 0;
  }
  // Key is 0 once a command has run, which keeps the base from acting on the same press again.
  if (Key) TkdInplaceEdit::KeyDown(Key, Shift);
}

void TkdInplaceGraphicEdit::KeyPress(char& Key) {
  // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22 (0x16) and X
  // is 24 (0x18).
  switch (Key) {
    case 0x03: CopyToClipboard(); break;
    case 0x16: PasteFromClipboard(); break;
    case 0x18: CutToClipboard(); break;
    default: TkdInplaceEdit::KeyPress(Key); return;
  }
  Key = 0;
}

void TkdInplaceGraphicEdit::Dispatch(TMessage& Message) {
  // The commands' menu when no menu of the control or its parents comes first and
  // OnContextPopup leaves the request.
  bool ParentMenu = false;
  if (Message.Msg == WM_CONTEXTMENU)
    for (TControl* C = this; C && !ParentMenu; C = C->GetParent()) ParentMenu = C->GetPopupMenu() != nullptr;
  if (Message.Msg == WM_CONTEXTMENU && !ParentMenu && FToolbarLayout->GetIsPopupMenu()) {
    // A handler that deals with the request stops here, so neither this menu nor the base's
    // handling follows.
    if (ContextPopupHandled(Message.LParam)) {
      Message.Result = 1;
      return;
    }
    int32_t X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
    // A request from the keyboard carries -1, -1 instead of a mouse position, so the menu opens at
    // the control's upper left corner.
    if (X == -1 && Y == -1) {
      const TPoint P = ClientToScreen(TPoint{0, 0});
      X = P.x;
      Y = P.y;
    }
    CommandMenu()->Popup(X, Y);
    return;
  }
  TkdInplaceEdit::Dispatch(Message);
}
