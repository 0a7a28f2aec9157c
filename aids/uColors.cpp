// The colour picker (aids/uColors.h).
#include "aids/uColors.h"

#include "classlib/Buttons.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls_Shape.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

using namespace klv::aids;

// Builds the colour dialog in code and keeps one current colour, the swatch's brush, in step with
// its label, bars and shade squares. Clicks in the lists, the shade squares, the scroll bars, the
// typed code and the system dialog go through ShowColor, which sets the rest. Picking from the
// screen writes the swatch alone until it ends. InsertColor sends text to the host according to
// the active page, and FormClose hands the host the current colour, from which FormCreate starts
// next time.
KLV_CLASS_IMPL(TfmColors)

namespace {

constexpr int32_t kPageWidth = 262;
constexpr int32_t kPageHeight = 356;
constexpr int32_t kSwatchTop = 28;
// The rows stand 21 pixels apart for squares 17 high, so the last ends at 326 + 17 = 343, inside
// the page height of 356.
constexpr int32_t kRowTop[srCount] = {200, 221, 242, 263, 284, 305, 326};
const char* const kRowNames[srCount] = {"shCold",  "shWarm",      "shDark",    "shLight",
                                        "shSatur", "shMoreLight", "shMoreDark"};

// Red goes in the low byte, the reverse of HTML order: 255, 128, 0 gives 0x0080FF, written #FF8000
// in HTML. Nothing is clamped, so each part must be 0 to 255, as the bars' range ensures.
TColor Rgb(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }

// A crosshair of 16 x 16 pixels on the magenta that the button leaves transparent.
void DrawPickGlyph(TBitmap* Glyph) {
  Glyph->SetSize(16, 16);
  TCanvas* C = Glyph->GetCanvas();
  C->GetBrush()->SetColor(clFuchsia);
  C->FillRect(TRect(0, 0, 16, 16));
  C->GetPen()->SetColor(clBlack);
  C->MoveTo(7, 1);
  // LineTo leaves out its end pixel, so the stroke covers 1 to 14.
  C->LineTo(7, 15);
  C->MoveTo(1, 7);
  C->LineTo(15, 7);
  // A clear brush keeps the ellipse from painting over the cross. Its box runs from 3 to 11, which
  // centres it on pixel 7, where the strokes meet.
  C->GetBrush()->SetStyle(bsClear);
  C->Ellipse(3, 3, 12, 12);
}

}  // namespace

TButton* AddInsertButton(TfmDialog* Dialog, TNotifyEvent OnClick) {
  auto* B = new TButton(Dialog);
  B->SetName("btOk");
  B->SetCaption(Cp1251("&Вставить"));
  // The place is read from btClose once, at the call, so btClose must already exist. A width of 80
  // set 88 to its left leaves a gap of 8.
  B->SetBounds(Dialog->btClose->GetLeft() - 88, Dialog->btClose->GetTop(), 80, 25);
  B->SetAnchors(TAnchors{akRight, akBottom});
  B->SetParent(Dialog);
  B->OnClick = OnClick;
  Dialog->btClose->SetDefault(false);
  B->SetDefault(true);
  return B;
}

TfmColors::TfmColors(TComponent* AOwner, IColorsHost* Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmColors");
  SetCaption(Cp1251("Выбор цвета"));
  SetClientWidth(kPageWidth + 16);
  // The page control ends at 8 + 382 = 390 of these 442 pixels, which leaves 8 for a margin and 44
  // for the buttons.
  SetClientHeight(kPageHeight + 26 + 16 + 44);
  HelpContext = 14;

  btOk = AddInsertButton(this, MakeEvent(this, &TfmColors::btOkClick));

  pcMain = new TkcPageControl(this);
  pcMain->SetName("pcMain");
  pcMain->SetBounds(8, 8, kPageWidth, kPageHeight + 26);
  pcMain->SetParent(this);
  auto Page = [this](const char* Name, const char* Caption) {
    auto* P = new TkcTabSheet(this);
    P->SetName(Name);
    P->SetPageControl(pcMain);
    P->SetCaption(Cp1251(Caption));
    P->SetColor(clBtnFace);
    return P;
  };
  // The order of these three calls gives the page indexes 0, 1 and 2 that InsertColor tests; a
  // page put in between would change what gets inserted.
  tsRegExts = Page("tsRegExts", "С названием");
  kcTabSheet1 = Page("kcTabSheet1", "Палитра");
  tsConfig = Page("tsConfig", "Настройка");

  // Both lists share their handlers, which tell the lists apart by Sender, or by the active page
  // for the double click.
  auto List = [this](const char* Name, TkcTabSheet* Parent) {
    auto* L = new TkdImageListBox(this);
    L->SetName(Name);
    L->SetParent(Parent);
    L->SetAlign(alClient);
    L->OnClick = MakeEvent(this, &TfmColors::lbColorsNamedClick);
    L->OnDblClick = MakeEvent(this, &TfmColors::btOkClick);
    L->OnDrawItem = MakeEvent(this, &TfmColors::lbColorsNamedDrawItem);
    return L;
  };
  lbColorsNamed = List("lbColorsNamed", tsRegExts);
  lbPalette = List("lbPalette", kcTabSheet1);

  auto Label = [this](const char* Name, const char* Caption, int32_t Top) {
    auto* L = new TLabel(this);
    L->SetName(Name);
    L->SetParent(tsConfig);
    L->SetCaption(Cp1251(Caption));
    L->GetFont()->SetStyle(TFontStyles{fsBold});
    L->SetBounds(23, Top, 200, 16);
    return L;
  };
  Label1 = Label("Label1", "Настройка цвета", 8);
  Label2 = Label("Label2", "Цветовые оттенки", 180);

  Shape1 = new TShape(this);
  Shape1->SetName("Shape1");
  Shape1->SetParent(tsConfig);
  Shape1->SetBounds(22, kSwatchTop - 1, 219, 43);
  Shape1->GetBrush()->SetStyle(bsClear);
  Shape1->GetPen()->SetColor(clBtnShadow);
  shColor = new TShape(this);
  shColor->SetName("shColor");
  shColor->SetParent(tsConfig);
  shColor->SetBounds(23, kSwatchTop, 217, 41);
  shColor->GetPen()->SetStyle(psClear);
  shColor->SetCursor(crHandPoint);
  shColor->OnMouseDown = MakeEvent(this, &TfmColors::shColorMouseDown);
  // The label has the swatch's exact bounds and is made after it, so it lies on top and takes the
  // clicks there. Both handlers open the same dialog.
  lbHTMLColor = new TLabel(this);
  lbHTMLColor->SetName("lbHTMLColor");
  lbHTMLColor->SetParent(tsConfig);
  lbHTMLColor->SetAutoSize(false);
  lbHTMLColor->SetTransparent(true);
  lbHTMLColor->SetAlignment(taCenter);
  lbHTMLColor->SetLayout(tlCenter);
  lbHTMLColor->SetBounds(23, kSwatchTop, 217, 41);
  lbHTMLColor->GetFont()->SetStyle(TFontStyles{fsBold});
  lbHTMLColor->SetCaption("#FFFFFF");
  lbHTMLColor->SetCursor(crHandPoint);
  lbHTMLColor->OnClick = MakeEvent(this, &TfmColors::lbHTMLColorClick);

  sbPickColor = new TSpeedButton(this);
  sbPickColor->SetName("sbPickColor");
  sbPickColor->SetParent(tsConfig);
  sbPickColor->SetBounds(23, 75, 23, 22);
  sbPickColor->SetHint(Cp1251("Взять образец цвета с экрана"));
  DrawPickGlyph(sbPickColor->GetGlyph());
  sbPickColor->OnClick = MakeEvent(this, &TfmColors::sbPickColorClick);
  sbHTMLColor = new TSpeedButton(this);
  sbHTMLColor->SetName("sbHTMLColor");
  sbHTMLColor->SetParent(tsConfig);
  sbHTMLColor->SetBounds(50, 75, 23, 22);
  sbHTMLColor->SetCaption("#");
  sbHTMLColor->SetHint(Cp1251("Задать цвет в формате HTML"));
  sbHTMLColor->OnClick = MakeEvent(this, &TfmColors::sbHTMLColorClick);

  // The table holds the addresses of the fields, so that the loop can store each new bar and
  // square in its own member.
  struct TBar {
    TScrollBar** Bar;
    TShape** Square;
    const char* Name;
    const char* SquareName;
    TColor Color;
  } Bars[] = {{&sbRed, &Shape2, "sbRed", "Shape2", clRed},
              {&sbGreen, &Shape3, "sbGreen", "Shape3", clLime},
              {&sbBlue, &Shape4, "sbBlue", "Shape4", clBlue}};
  int32_t Top = 108;
  for (const TBar& B : Bars) {
    auto* S = new TShape(this);
    S->SetName(B.SquareName);
    S->SetParent(tsConfig);
    S->SetBounds(23, Top + 1, 15, 15);
    S->GetBrush()->SetColor(B.Color);
    *B.Square = S;
    auto* Bar = new TScrollBar(this);
    Bar->SetName(B.Name);
    Bar->SetParent(tsConfig);
    Bar->SetBounds(45, Top, 195, 17);
    Bar->SetParams(255, 0, 255);
    Bar->SetSmallChange(5);
    Bar->SetLargeChange(25);
    // The handler is attached only after SetParams. A change reported earlier would run
    // sbRedChange while later bars and the shade squares are still null.
    Bar->OnChange = MakeEvent(this, &TfmColors::sbRedChange);
    *B.Bar = Bar;
    Top += 22;
  }

  for (int32_t Row = 0; Row < srCount; ++Row) {
    for (int32_t K = 0; K < 20; ++K) {
      auto* S = new TShape(this);
      S->SetName(std::string(kRowNames[Row]) + std::to_string(K + 1));
      S->SetParent(tsConfig);
      // Squares 10 wide at a step of 11 leave one pixel between them; the last one runs from 23 +
      // 209 = 232 to 242.
      S->SetBounds(23 + 11 * K, kRowTop[Row], 10, 17);
      S->GetPen()->SetColor(clBtnShadow);
      S->SetCursor(crHandPoint);
      S->OnMouseDown = MakeEvent(this, &TfmColors::shCold1MouseDown);
      ShadeSquares[size_t(Row)][size_t(K)] = S;
    }
  }
  OnClose = MakeEvent(this, &TfmColors::FormClose);
  // The named colours take the keys first, not the close button made before them: arrows
  // choose and Enter inserts at once.
  OnShow = [this](TObject*) {
    if (lbColorsNamed->CanFocus()) lbColorsNamed->SetFocus();
  };
}

TfmColors::~TfmColors() {
  // A dialog freed while picking gives the pointer back.
  if (FPicking) {
    // The flag goes down before the capture is released, so the WM_CAPTURECHANGED this sends skips
    // the picking branch of Dispatch and the DC is released just once. StopColorPick is not used
    // here because it also updates the controls.
    FPicking = false;
    if (HandleAllocated() && ::GetCapture() == GetHandle()) ::ReleaseCapture();
    if (FScreenDC) ReleaseDC(nullptr, FScreenDC);
  }
}

void TfmColors::AfterConstruction() {
  // FormCreate fills the lists and calls ShowColor, which uses the bars and squares without null
  // checks, so it has to run after the constructor has made them.
  FormCreate(this);
  TForm::AfterConstruction();
}

void TfmColors::FormCreate(TObject* Sender) {
  TfmDialog::FormCreate(Sender);
  FillNamedColors();
  FillPalette();
  TColor Last = FHost ? FHost->GetLastColor() : clWhite;
  // A system colour (a hand-edited setting) is shown as what it stands for now.
  Last = TColor(ColorToRGB(Last));
  ShowColor(Last);
}

void TfmColors::FillNamedColors() {
  const auto& Named = NamedColors();
  lbColorsNamed->GetItems()->BeginUpdate();
  for (size_t I = 0; I < Named.size(); ++I) {
    lbColorsNamed->AddItem(Named[I].Name + "\t" + Named[I].Code, int32_t(I));
    lbColorsNamed->SetItemValue(int32_t(I), Named[I].ColorText);
  }
  lbColorsNamed->GetItems()->EndUpdate();
}

void TfmColors::FillPalette() {
  const std::vector<TColorsNamed> Palette = BuildPalette();
  lbPalette->GetItems()->BeginUpdate();
  for (size_t I = 0; I < Palette.size(); ++I) {
    // A palette entry has no name, so the code stands on both sides of the tab and the shared
    // drawing and inserting work unchanged.
    lbPalette->AddItem(Palette[I].Code + "\t" + Palette[I].Code, int32_t(I));
    lbPalette->SetItemValue(int32_t(I), HTMLToColorString(Palette[I].Code));
  }
  lbPalette->GetItems()->EndUpdate();
}

// The swatch's brush is the only store of the current colour; there is no separate field to keep
// in step.
TColor TfmColors::GetCurrentColor() const { return shColor->GetBrush()->GetColor(); }

void TfmColors::ShowColor(TColor Color) {
  // The page repaints once, when the whole new state stands (the bars' nested calls
  // inside keep the one freeze).
  struct TFreeze {
    TfmColors& F;
    bool Locked = false;
    explicit TFreeze(TfmColors& AF) : F(AF) {
      // Only the outermost call sees depth 0 and takes the lock, as Windows can lock just one
      // window at a time. Locked remembers who took it, so a nested call's end does not unfreeze
      // the page early.
      if (F.FShowDepth++ == 0 && F.tsConfig->HandleAllocated()) Locked = LockWindowUpdate(F.tsConfig->GetHandle());
    }
    ~TFreeze() {
      --F.FShowDepth;
      if (Locked) LockWindowUpdate(nullptr);
    }
  } Freeze(*this);
  shColor->GetBrush()->SetColor(Color);
  lbHTMLColor->SetCaption(ColorToHTML(Color));
  lbHTMLColor->GetFont()->SetColor(InvertColor(Color));
  // Each bar that moves calls back with the colour of the three bars at that moment; the
  // last of those calls has the whole new colour.
  sbRed->SetPosition(Color & 0xFF);
  // Going from white to 0x0080FF, red stays at 255. Green moves to 128 and calls back with 255,
  // 128, 255; then blue moves to 0 and calls back with 255, 128, 0, the colour wanted. The nesting
  // stops there because a bar already at its position reports no change.
  sbGreen->SetPosition((Color >> 8) & 0xFF);
  sbBlue->SetPosition((Color >> 16) & 0xFF);
  const TShadeRows Rows = ShadeRows(Color);
  for (int32_t Row = 0; Row < srCount; ++Row)
    for (int32_t K = 0; K < 20; ++K)
      ShadeSquares[size_t(Row)][size_t(K)]->GetBrush()->SetColor(Rows[size_t(Row)][size_t(K)]);
}

void TfmColors::InsertColor() {
  if (!FHost) return;
  if (pcMain->GetActivePageIndex() >= 2) {
    FHost->InsertText(ColorToHTML(GetCurrentColor()));
    return;
  }
  // Any index below 2 other than 0 leads to the palette list.
  TkdImageListBox* List = pcMain->GetActivePageIndex() == 0 ? lbColorsNamed : lbPalette;
  const int32_t Index = List->GetItemIndex();
  // With no item selected nothing is inserted.
  if (Index < 0) return;
  FHost->InsertText(TextAfterTab(List->GetItems()->Get(Index)));
}

void TfmColors::btOkClick(TObject*) { InsertColor(); }

void TfmColors::lbColorsNamedClick(TObject* Sender) {
  auto* List = dynamic_cast<TkdImageListBox*>(Sender);
  if (!List || List->GetItemIndex() < 0) return;
  // The tuning page follows even while hidden, so it opens on the colour clicked, and that colour
  // is the one saved on closing.
  ShowColor(ColorOfText(List->GetItemValue(List->GetItemIndex())));
}

void TfmColors::lbColorsNamedDrawItem(TObject* Sender, int32_t Index, TRect Rect) {
  auto* List = dynamic_cast<TkdImageListBox*>(Sender);
  if (!List || Index < 0 || Index >= List->GetItems()->GetCount()) return;
  TCanvas* C = List->GetCanvas();
  // The brush colour is put back after the swatch is drawn, so the canvas does not keep the item's
  // colour.
  const TColor Kept = C->GetBrush()->GetColor();
  TColor Swatch = clWhite;
  try {
    Swatch = ColorOfText(List->GetItemValue(Index));
  } catch (const Exception&) {
    // Every value the dialog stores is a colour text; white for anything else.
  }
  C->GetBrush()->SetColor(Swatch);
  C->Rectangle(Rect.left + 2, Rect.top + 1, 40, Rect.bottom - 1);
  C->GetBrush()->SetColor(Kept);
  // The clear style lets the text stand on the row's background. It must follow the colour, since
  // in the VCL setting a colour turns a clear brush solid again.
  C->GetBrush()->SetStyle(bsClear);
  C->GetFont()->SetStyle(TFontStyles{});
  C->GetFont()->SetColor(clWindowText);
  const std::string Text = List->GetItems()->Get(Index);
  // Without a tab, find gives npos and substr returns the whole text.
  C->TextOut(50, Rect.top, Text.substr(0, Text.find('\t')));
}

void TfmColors::shColorMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
  // After Cancel the host returns the colour it was given, so ShowColor just sets the same one
  // again.
  if (FHost) ShowColor(FHost->ExecuteColorDialog(GetCurrentColor()));
}

void TfmColors::lbHTMLColorClick(TObject*) {
  if (FHost) ShowColor(FHost->ExecuteColorDialog(GetCurrentColor()));
}

void TfmColors::shCold1MouseDown(TObject* Sender, TMouseButton, TShiftState, int32_t, int32_t) {
  // Each square's brush carries its shade, so no row or column is needed. ShowColor then derives
  // all the rows anew from that shade, the clicked square included.
  if (auto* S = dynamic_cast<TShape*>(Sender)) ShowColor(S->GetBrush()->GetColor());
}

void TfmColors::sbRedChange(TObject*) {
  // One handler serves the three bars and reads them all, whichever moved. ShowColor's own changes
  // to the bars arrive here too.
  ShowColor(Rgb(sbRed->GetPosition(), sbGreen->GetPosition(), sbBlue->GetPosition()));
}

std::string TfmColors::BadCodeMessage() {
  return Cp1251("Неверный код цвета. Введите # и шесть шестнадцатеричных цифр, например #FF8000.");
}

void TfmColors::sbHTMLColorClick(TObject*) {
  std::string Code = lbHTMLColor->GetCaption();
  if (!InputQuery(Cp1251("HTML код цвета"), Cp1251("Введите код цвета"), Code)) return;
  // Blanks around a pasted code are dropped before the check, so they do not get it refused.
  Code = Trim(Code);
  // A code that is none is refused, not turned into white; the colour shown stays.
  if (!IsHTMLColor(Code)) {
    MessageDlg(BadCodeMessage(), mtError, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  ShowColor(ColorOfText(HTMLToColorString(Code)));
}

void TfmColors::sbPickColorClick(TObject*) { StartColorPick(); }

void TfmColors::StartColorPick() {
  // A second start would overwrite FScreenDC and lose the first DC, and without a window handle
  // there is nothing to capture with.
  if (FPicking || !HandleAllocated()) return;
  FScreenDC = GetDC(nullptr);
  FPicking = true;
  // The whole screen's pointer comes to the dialog, the crosshair shown wherever it is.
  ::SetCapture(GetHandle());
  // Windows sends no WM_SETCURSOR while the mouse is captured, so the crosshair set once stays
  // until StopColorPick puts the old cursor back.
  FSavedCursor = ::SetCursor(LoadCursor(nullptr, IDC_CROSS));
}

void TfmColors::StopColorPick() {
  // Returning here when idle lets FormClose call this every time.
  if (!FPicking) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the flag still up,
  // Dispatch would run its own ending inside this one.
  FPicking = false;
  if (::GetCapture() == GetHandle()) ::ReleaseCapture();
  ::SetCursor(FSavedCursor ? FSavedCursor : LoadCursor(nullptr, IDC_ARROW));
  if (FScreenDC) ReleaseDC(nullptr, FScreenDC);
  FScreenDC = nullptr;
  // Label, bars and rows follow the colour picked.
  ShowColor(GetCurrentColor());
}

void TfmColors::PickAt(POINT ClientPoint) {
  POINT P = ClientPoint;
  ::ClientToScreen(GetHandle(), &P);
  // The screen DC counts from the screen's origin, hence the conversion above. A missing DC is
  // treated like a point off the screen.
  const COLORREF C = FScreenDC ? GetPixel(FScreenDC, P.x, P.y) : CLR_INVALID;
  // Over a point no screen shows, the swatch keeps the last colour it had.
  if (C == CLR_INVALID) return;
  // COLORREF and a plain TColor have the same byte order, so a cast is enough. Only the swatch
  // changes per mouse move; the costlier ShowColor waits for the end.
  shColor->GetBrush()->SetColor(TColor(C));
}

void TfmColors::Dispatch(TMessage& Message) {
  if (FPicking) {
    switch (Message.Msg) {
      case WM_MOUSEMOVE:
        // With the pointer captured, positions left of or above the client area are negative.
        // These macros keep the sign, where LOWORD would turn -5 into 65531.
        PickAt(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        Message.Result = 0;
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        // The press that ends picking belongs to no control of the dialog.
        Message.Result = 0;
        return;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        // The point of release is sampled before StopColorPick gives up the DC, since PickAt does
        // nothing without it.
        PickAt(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        StopColorPick();
        Message.Result = 0;
        return;
      case WM_CAPTURECHANGED:
        // Another window took the pointer: picking ends with the colour it had.
        TfmDialog::Dispatch(Message);
        // Ends picking only if the capture really is elsewhere. The capture is not released, being
        // another window's now, and the cleared flag makes a later StopColorPick return at once.
        if (FPicking && ::GetCapture() != GetHandle()) {
          FPicking = false;
          if (FScreenDC) ReleaseDC(nullptr, FScreenDC);
          FScreenDC = nullptr;
          ShowColor(GetCurrentColor());
        }
        return;
      default: break;
    }
  }
  TfmDialog::Dispatch(Message);
}

void TfmColors::FormClose(TObject*, TCloseAction&) {
  // Comes first so that the capture and the screen DC are given back before the dialog closes. The
  // colour is then saved whether or not anything was inserted.
  StopColorPick();
  if (FHost) FHost->SetLastColor(GetCurrentColor());
}
