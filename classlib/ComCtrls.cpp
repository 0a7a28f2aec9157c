/*
 * Keeps the panels of a status line in a vector and paints them from left to right. No positions
 * are stored: Paint asks PanelRect for each rectangle, so a setter only has to change the panel
 * and request a repaint. The text and width setters reach a panel through at(), which throws on a
 * bad index; a negative one becomes a huge size_t and fails the same way.
 */
#include "classlib/ComCtrls.h"

#include <algorithm>

#include "classlib/Graphics.h"

KLV_CLASS_IMPL(TStatusBar)

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FAlign = alBottom;
  FHeight = 20;
  FWidth = 300;
  FColor = clBtnFace;
}

void TStatusBar::SetPanelCount(int32_t Count) {
  FPanels.resize(size_t(Count < 0 ? 0 : Count));
  Invalidate();
}

void TStatusBar::SetPanelText(int32_t Index, const std::string& Text) {
  TStatusPanel& P = FPanels.at(size_t(Index));
  if (P.Text == Text) return;
  P.Text = Text;
  Invalidate();
}

void TStatusBar::SetPanelWidth(int32_t Index, int32_t Width) {
  TStatusPanel& P = FPanels.at(size_t(Index));
  if (P.Width == Width) return;
  P.Width = Width < 0 ? 0 : Width;
  Invalidate();
}

// Adds up the widths before Index, with a 2 pixel gap after each panel that has a width. Two
// panels of 50 in a client area 300 wide span 0 to 50 and 52 to 300. An unknown index gives an
// empty rectangle.
TRect TStatusBar::PanelRect(int32_t Index) {
  const TRect Client = GetClientRect();
  int32_t X = Client.left;
  for (int32_t I = 0; I < GetPanelCount(); ++I) {
    const bool Last = I == GetPanelCount() - 1;
    const int32_t W = FPanels[size_t(I)].Width;
    int32_t Right = Last && W > 0 ? std::max(X + W, Client.right) : X + W;
    if (I == Index) return W == 0 ? TRect{X, Client.top, X, Client.bottom} : TRect{X, Client.top, Right, Client.bottom};
    X += W == 0 ? 0 : W + 2;
  }
  return TRect{0, 0, 0, 0};
}

void TStatusBar::Paint() {
  HDC DC = FCanvas->GetHandle();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->GetBrush()->SetStyle(bsSolid);
  FCanvas->FillRect(GetClientRect());
  FCanvas->SetFont(FFont.get());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FFont->GetColor()));
  for (int32_t I = 0; I < GetPanelCount(); ++I) {
    TRect R = PanelRect(I);
    if (R.right <= R.left) continue;
    RECT Edge = R;
    DrawEdge(DC, &Edge, BDR_SUNKENOUTER, BF_RECT);
    const std::string& Text = FPanels[size_t(I)].Text;
    if (Text.empty()) continue;
    R.left += 2;
    DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DT_VCENTER | DT_SINGLELINE | DT_LEFT);
  }
}
