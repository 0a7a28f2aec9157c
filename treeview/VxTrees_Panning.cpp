// Wheel panning: the marker window at the point of the middle click, the pictures it
// shows and the cursors that point the way the tree scrolls. The pictures and cursors
// are drawn here: a ring with arrows in the directions the tree can move.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

namespace {

// The side of the pictures and cursors in pixels. The centre lies at 16, between pixels 15 and 16.
// PanningCursor needs a multiple of 8 here, as it packs eight pixels into a byte.
// StartWheelPanning places the marker window with the literals 16 and 32, so a change has to be
// carried there too.
constexpr int PanSize = 32;
// The key colour for pixels outside the disc. PanningRegion leaves these pixels out of the
// window's shape, so no visible part of a picture may use it.
constexpr COLORREF PanTransparent = RGB(255, 0, 255);

// The arrows of a picture or cursor name: N, S, E, W as bits.
enum : unsigned { PanN = 1, PanS = 2, PanE = 4, PanW = 8 };
// An unknown name gives 0, which both callers take to mean that there is nothing to draw.
unsigned PanArrows(const std::string& Name) {
  static const std::map<std::string, unsigned> Names = {
      {"VX_MOVEALL", PanN | PanS | PanE | PanW},
      {"VX_MOVEEW", PanE | PanW},
      {"VX_MOVENS", PanN | PanS},
      {"VX_MOVEN", PanN},
      {"VX_MOVES", PanS},
      {"VX_MOVEE", PanE},
      {"VX_MOVEW", PanW},
      {"VX_MOVENE", PanN | PanE},
      {"VX_MOVENW", PanN | PanW},
      {"VX_MOVESE", PanS | PanE},
      {"VX_MOVESW", PanS | PanW},
  };
  auto It = Names.find(Name);
  return It == Names.end() ? 0 : It->second;
}

// Whether (X, Y) lies on an arrow of the set: a triangle from 7 to 14 pixels out from
// the centre, 9 pixels wide at its base; a diagonal pair (NE ...) is one arrow between.
bool OnPanArrow(unsigned Arrows, int X, int Y) {
  // Adding 0.5 measures from the middle of the pixel: X = 15 gives -0.5 and X = 16 gives 0.5, so
  // the shapes come out symmetrical.
  const double CX = X + 0.5 - PanSize / 2.0, CY = Y + 0.5 - PanSize / 2.0;
  std::vector<std::pair<double, double>> Directions;
  // Only two neighbouring directions merge into one slanted arrow. N with S, or E with W, stay two
  // separate arrows, and all four bits give four.
  const bool Diagonal =
      (Arrows == (PanN | PanE) || Arrows == (PanN | PanW) || Arrows == (PanS | PanE) || Arrows == (PanS | PanW));
  if (Diagonal) {
    // The direction has to have length 1, otherwise Along and Across below would not be in pixels.
    const double R = std::sqrt(0.5);
    Directions.push_back({(Arrows & PanE) ? R : -R, (Arrows & PanS) ? R : -R});
  } else {
    if (Arrows & PanN) Directions.push_back({0, -1});
    if (Arrows & PanS) Directions.push_back({0, 1});
    if (Arrows & PanE) Directions.push_back({1, 0});
    if (Arrows & PanW) Directions.push_back({-1, 0});
  }
  for (auto [DX, DY] : Directions) {
    // Along is the distance from the centre in the arrow's direction, Across the distance sideways
    // from its axis.
    const double Along = CX * DX + CY * DY, Across = std::abs(CX * -DY + CY * DX);
    // The allowed half width shrinks from 4.5 at 7 pixels out to 0 at the tip, 14 pixels out. For
    // the E arrow, pixel (24, 16) has Along 8.5 and Across 0.5; the limit there is about 3.5, so
    // it belongs to the arrow.
    if (Along >= 7 && Along <= 14 && Across <= (14 - Along) * 4.5 / 7) return true;
  }
  return false;
}

// The ring around the centre (radius 3 to 4.5) and the dot in it.
bool OnPanRing(int X, int Y) {
  const double CX = X + 0.5 - PanSize / 2.0, CY = Y + 0.5 - PanSize / 2.0;
  const double D = std::sqrt(CX * CX + CY * CY);
  return (D >= 3 && D <= 4.5) || D <= 1.2;
}

}  // namespace

// The caller owns the bitmap and gets one even for an unknown name; in that case it has its size
// but nothing is drawn on it.
std::unique_ptr<TBitmap> LoadPanningPicture(const char* Name) {
  const unsigned Arrows = PanArrows(Name);
  auto Picture = std::make_unique<TBitmap>();
  Picture->SetPixelFormat(pf32bit);
  Picture->SetSize(PanSize, PanSize);
  if (!Arrows) return Picture;
  TCanvas* C = Picture->GetCanvas();
  for (int Y = 0; Y < PanSize; ++Y)
    for (int X = 0; X < PanSize; ++X) {
      const double CX = X + 0.5 - PanSize / 2.0, CY = Y + 0.5 - PanSize / 2.0;
      const double D = std::sqrt(CX * CX + CY * CY);
      COLORREF Color = PanTransparent;
      // A white disc with a grey rim one pixel wide. Arrows end at 14 and the rim begins at 14.5,
      // so they do not run into each other.
      if (D <= 15.5) Color = D >= 14.5 ? RGB(128, 128, 128) : RGB(255, 255, 255);
      if (OnPanArrow(Arrows, X, Y) || OnPanRing(X, Y)) Color = RGB(0, 0, 0);
      C->SetPixel(X, Y, static_cast<TColor>(Color));
    }
  return Picture;
}

// Each known name is drawn once and then served from the map, which matters because
// SetPanningCursor asks again on every call. The handles are shared, so callers must not destroy
// them. An unknown name gives null.
HCURSOR PanningCursor(const char* Name) {
  static std::map<std::string, HCURSOR> Cursors;
  auto It = Cursors.find(Name);
  if (It != Cursors.end()) return It->second;
  const unsigned Arrows = PanArrows(Name);
  if (!Arrows) return nullptr;
  // Monochrome planes, a bit per pixel, rows of 4 bytes: AND 1 leaves the screen, AND 0
  // with XOR 0 is black, AND 0 with XOR 1 white. A white border one pixel wide keeps the
  // black shape visible on dark ground.
  uint8_t And[PanSize * PanSize / 8], Xor[PanSize * PanSize / 8];
  std::fill(std::begin(And), std::end(And), 0xFF);
  std::fill(std::begin(Xor), std::end(Xor), 0x00);
  // The bounds are tested here because the border check below asks for neighbours outside the
  // picture, such as X - 1 at X = 0.
  auto Black = [&](int X, int Y) {
    return X >= 0 && Y >= 0 && X < PanSize && Y < PanSize && (OnPanArrow(Arrows, X, Y) || OnPanRing(X, Y));
  };
  for (int Y = 0; Y < PanSize; ++Y)
    for (int X = 0; X < PanSize; ++X) {
      // The leftmost pixel is the highest bit of its byte. For X = 10, Y = 2 the byte is 2 * 4 + 1
      // = 9 and the bit 0x80 >> 2 = 0x20.
      const int Byte = Y * (PanSize / 8) + X / 8;
      const uint8_t Bit = static_cast<uint8_t>(0x80 >> (X % 8));
      if (Black(X, Y)) {
        And[Byte] &= static_cast<uint8_t>(~Bit);
      } else if (Black(X - 1, Y) || Black(X + 1, Y) || Black(X, Y - 1) || Black(X, Y + 1)) {
        And[Byte] &= static_cast<uint8_t>(~Bit);
        Xor[Byte] |= Bit;
      }
    }
  // The hot spot is the centre of the ring, so the cursor sits around the point it marks.
  HCURSOR Cursor = CreateCursor(nullptr, PanSize / 2, PanSize / 2, PanSize, PanSize, And, Xor);
  Cursors[Name] = Cursor;
  return Cursor;
}

// Collects each row's runs of pixels that are not in the key colour into one region. The caller
// owns the result until it hands it to the system.
HRGN TBaseVxTree::PanningRegion(TBitmap* Picture) {
  Assert(Picture && !Picture->GetEmpty(), "Invalid wheel panning image.");
  HRGN Region = CreateRectRgn(0, 0, 0, 0);
  TCanvas* C = Picture->GetCanvas();
  const int W = Picture->GetWidth(), H = Picture->GetHeight();
  for (int Y = 0; Y < H; ++Y) {
    int X = 0;
    while (X < W) {
      while (X < W && ColorToRGB(C->GetPixel(X, Y)) == PanTransparent) ++X;
      // The run covers A up to but not including X. In row 1 of a drawn picture the disc covers
      // pixels 11 to 20, which gives A = 11 and X = 21. A equals X only when the rest of the row
      // is transparent.
      const int A = X;
      while (X < W && ColorToRGB(C->GetPixel(X, Y)) != PanTransparent) ++X;
      if (X > A) {
        HRGN Run = CreateRectRgn(A, Y, X, Y + 1);
        CombineRgn(Region, Region, Run, RGN_OR);
        // CombineRgn has copied the run's area into Region, so the run is released here; otherwise
        // every run would leak a GDI object.
        DeleteObject(Run);
      }
    }
  }
  return Region;
}

namespace {
LRESULT PanningWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* Tree = reinterpret_cast<TBaseVxTree*>(GetWindowLongPtr(Wnd, GWLP_USERDATA));
  // The tree pointer is null before StartWheelPanning stores it and after EndWheelPanning clears
  // it; such messages get the default handling.
  if (!Tree) return DefWindowProc(Wnd, Msg, WParam, LParam);
  TMessage M{};
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  Tree->PanningWindowHandler(M);
  return M.Result;
}
}  // namespace

void TBaseVxTree::PanningWindowHandler(TMessage& Message) {
  if (Message.Msg == WM_PAINT && FPanningImage) {
    PAINTSTRUCT PS;
    // BeginPaint and EndPaint also mark the window as painted. Without the pair, the system would
    // keep sending WM_PAINT.
    HDC DC = BeginPaint(FPanningWindow, &PS);
    TCanvas C;
    C.SetHandle(DC);
    C.Draw(0, 0, FPanningImage.get());
    // The device context belongs to BeginPaint, so the canvas lets go of it before EndPaint gives
    // it back.
    C.SetHandle(nullptr);
    EndPaint(FPanningWindow, &PS);
    Message.Result = 0;
    return;
  }
  Message.Result = DefWindowProc(FPanningWindow, Message.Msg, Message.WParam, Message.LParam);
}

// Position is in client coordinates. It is also stored in FLastClickPos, the point from which
// SetPanningCursor measures. Without a window handle only the positions and states are set.
void TBaseVxTree::StartWheelPanning(const TPoint& Position) {
  KillTreeTimer(ScrollTimer);
  FPanningPosition = Position;
  FLastClickPos = Position;
  ChangeTreeStates({tsPanning, tsPanningUnmoved}, {});
  if (!HandleAllocated()) return;
  WNDCLASSA Class{};
  const bool Registered = GetClassInfo(nullptr, "VxPanningWindow", &Class);
  if (Registered && Class.lpfnWndProc != DefWindowProc) UnregisterClass("VxPanningWindow", nullptr);
  // DefWindowProc is enough for the class, because the real procedure is put into the single
  // window further down.
  if (!Registered || Class.lpfnWndProc != DefWindowProc) {
    Class = WNDCLASSA{};
    Class.lpfnWndProc = DefWindowProc;
    Class.lpszClassName = "VxPanningWindow";
    RegisterClass(&Class);
  }
  const TPoint S = ClientToScreen(Position);
  FPanningWindow = CreateWindowEx(WS_EX_TOOLWINDOW, "VxPanningWindow", nullptr, WS_POPUP, S.x - 16, S.y - 16, 32, 32,
                                  GetHandle(), nullptr, nullptr, nullptr);
  const bool Both = GetClientWidth() < FRangeX && GetClientHeight() < FRangeY;
  const bool OnlyX = GetClientWidth() < FRangeX && !Both;
  FPanningImage = LoadPanningPicture(Both ? "VX_MOVEALL" : OnlyX ? "VX_MOVEEW" : "VX_MOVENS");
  if (FPanningWindow) {
    SetWindowRgn(FPanningWindow, PanningRegion(FPanningImage.get()), FALSE);
    // The pointer is stored before the procedure is exchanged, so the new procedure finds its tree
    // from the first message on. The window is shown last, without activation, so it does not take
    // the focus.
    SetWindowLongPtr(FPanningWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtr(FPanningWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PanningWindowProc));
    ShowWindow(FPanningWindow, SW_SHOWNOACTIVATE);
  }
  if (CanFocus()) SetFocus();
  // With the capture, the tree receives mouse moves even when the pointer leaves its window.
  SetCapture(GetHandle());
  SetPanningCursor(Position.x, Position.y);
  SetTimer(GetHandle(), ScrollTimer, 20, nullptr);
}

// A repeated call returns at once, as the states and the window are gone by then.
void TBaseVxTree::EndWheelPanning() {
  if (!HasState(tsPanning) && !HasState(tsPanningUnmoved) && !FPanningWindow) return;
  KillTreeTimer(ScrollTimer);
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  ChangeTreeStates({}, {tsPanning, tsPanningUnmoved});
  if (FPanningWindow && IsWindow(FPanningWindow)) {
    // DestroyWindow sends further messages to the window. With the pointer cleared they go to
    // DefWindowProc and not to the tree.
    SetWindowLongPtr(FPanningWindow, GWLP_USERDATA, 0);
    DestroyWindow(FPanningWindow);
  }
  FPanningWindow = nullptr;
  FPanningImage.reset();
  FPanningCursor = nullptr;
  ::SetCursor(CursorHandle(GetCursor()));
}

void TBaseVxTree::SetPanningCursor(int32_t X, int32_t Y) {
  const int32_t DX = X - FLastClickPos.x, DY = Y - FLastClickPos.y;
  const bool H = GetClientWidth() < FRangeX, V = GetClientHeight() < FRangeY;
  const char* Name;
  // Within 7 pixels of the click on both axes the cursor shows the directions that are possible.
  // Farther out it shows the direction of the pointer: with both axes scrollable, an offset of
  // (-20, 3) gives VX_MOVEW and (20, -20) gives VX_MOVENE.
  if (std::abs(DX) < 8 && std::abs(DY) < 8) {
    Name = !H ? "VX_MOVENS" : V ? "VX_MOVEALL" : "VX_MOVEEW";
  } else if (H && V) {
    if (DX < -8)
      Name = DY < -8 ? "VX_MOVENW" : DY > 8 ? "VX_MOVESW" : "VX_MOVEW";
    else if (DX > 8)
      Name = DY < -8 ? "VX_MOVENE" : DY > 8 ? "VX_MOVESE" : "VX_MOVEE";
    else
      Name = Y < FLastClickPos.y ? "VX_MOVEN" : "VX_MOVES";
  } else if (H) {
    Name = X < FLastClickPos.x ? "VX_MOVEW" : "VX_MOVEE";
  } else {
    Name = Y < FLastClickPos.y ? "VX_MOVEN" : "VX_MOVES";
  }
  // The drawn cursors are shared and live as long as the program: nothing to release.
  FPanningCursor = PanningCursor(Name);
  ::SetCursor(FPanningCursor);
}
