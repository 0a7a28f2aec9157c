// The Office11 colour scheme: 62 colours taken from the Luna visual styles in one of their
// three colour schemes, or derived from the system colours; its brushes and bitmaps;
// and the mixing, gradient, grip-dot and arrow routines the Office11 painters of the
// command bars and docking panels draw with.
#pragma once

#include <cstdint>

#include "classlib/Graphics.h"
#include "platform/win32_gdi.h"

constexpr int32_t Office11ColorCount = 62;
constexpr int32_t Office11BrushCount = 16;

// The scheme's colours, entries 0 to 61 (0x00BBGGRR); read by the painters directly.
extern TColor Office11Colors[Office11ColorCount];
// The shift of the middle of the two-stage gradient: 41 blue, 125 olive, 40 silver, else 75.
extern int32_t Office11GradientPercent;
// Solid brushes of entries 18, 19, 20, 21, 31, 41, 40, 46, 47, 48, 38, 31, 49, 40, 38, 55
// (slots 4 and 11, 6 and 13, 10 and 14 share one brush); valid while the scheme has users.
extern HBRUSH Office11Brushes[Office11BrushCount];
// "KDSUBMENUEXPAND" recoloured between the two toolbar colours, and the expand buttons.
extern TBitmap* Office11ExpandBitmap;
extern TBitmap* Office11ExpandButtonMinusBitmap;
extern TBitmap* Office11ExpandButtonPlusBitmap;

// The colours by their meaning.
inline TColor& Office11FaceColor = Office11Colors[0];
inline TColor& Office11FaceLightColor = Office11Colors[1];
inline TColor& Office11ToolbarColor1 = Office11Colors[2];
inline TColor& Office11ToolbarColor2 = Office11Colors[3];
inline TColor& Office11BarEdgeColor = Office11Colors[10];
inline TColor& Office11BarShadowColor = Office11Colors[11];
inline TColor& Office11GripDarkColor = Office11Colors[18];
inline TColor& Office11GripLightColor = Office11Colors[19];
inline TColor& Office11TabSeparatorColor1 = Office11Colors[20];
inline TColor& Office11TabSeparatorColor2 = Office11Colors[21];
inline TColor& Office11ChevronColor = Office11Colors[22];
inline TColor& Office11ChevronShadowColor = Office11Colors[23];
inline TColor& Office11DockDarkColor = Office11Colors[24];
inline TColor& Office11DockLightColor = Office11Colors[25];
inline TColor& Office11ActiveCaptionColor = Office11Colors[27];
inline TColor& Office11ActiveCaptionTextColor = Office11Colors[28];
inline TColor& Office11CaptionGlyphHotColor = Office11Colors[29];
inline TColor& Office11CaptionGlyphPressedColor = Office11Colors[30];
inline TColor& Office11MenuColor = Office11Colors[31];
inline TColor& Office11MenuBandDarkColor1 = Office11Colors[36];
inline TColor& Office11MenuBandDarkColor2 = Office11Colors[37];
inline TColor& Office11BorderColor = Office11Colors[38];
inline TColor& Office11HotColor1 = Office11Colors[40];
inline TColor& Office11FrameColor = Office11Colors[41];
inline TColor& Office11HotColor2 = Office11Colors[42];
inline TColor& Office11PressedColor1 = Office11Colors[44];
inline TColor& Office11PressedColor2 = Office11Colors[45];
inline TColor& Office11QuickPressedColor = Office11Colors[46];
inline TColor& Office11SelectedColor1 = Office11Colors[47];
inline TColor& Office11SelectedColor2 = Office11Colors[48];
inline TColor& Office11DetachBarColor = Office11Colors[49];
inline TColor& Office11TextColor = Office11Colors[51];
inline TColor& Office11DisabledTextColor = Office11Colors[52];
inline TColor& Office11DateNavigatorColor = Office11Colors[54];
inline TColor& Office11ShadowColor = Office11Colors[55];
inline TColor& Office11HotTextColor = Office11Colors[56];

// The mark colours of a state (0 normal, 1 hot, 2 pressed): gradient start and end and
// the corner colour.
struct TkdOffice11MarkColors {
  TColor Start, End, Corner;
};
TkdOffice11MarkColors Office11MarkColors(int32_t AState);

// The brushes by their meaning.
inline HBRUSH& Office11GripDarkBrush = Office11Brushes[0];
inline HBRUSH& Office11GripLightBrush = Office11Brushes[1];
inline HBRUSH& Office11SeparatorBrush = Office11Brushes[2];
inline HBRUSH& Office11SeparatorLightBrush = Office11Brushes[3];
inline HBRUSH& Office11MenuBrush = Office11Brushes[4];
inline HBRUSH& Office11HotFrameBrush = Office11Brushes[5];
inline HBRUSH& Office11SelectedBrush = Office11Brushes[6];
inline HBRUSH& Office11FaceBrush = Office11Brushes[7];
inline HBRUSH& Office11CheckedBrush = Office11Brushes[8];
inline HBRUSH& Office11PressedBrush = Office11Brushes[9];
inline HBRUSH& Office11BorderBrush = Office11Brushes[10];
inline HBRUSH& Office11DetachBarBrush = Office11Brushes[12];
inline HBRUSH& Office11ShadowBrush = Office11Brushes[15];

void AcquireOffice11Scheme();
void RefreshOffice11Scheme();
void ReleaseOffice11Scheme();
int32_t Office11SchemeUsers();
bool IsOffice11LunaScheme();
// 0 none, 1 blue ("NormalColor"), 2 olive ("HomeStead"), 3 silver ("Metallic").
int32_t DetectLunaColorScheme();
void BuildOffice11Colors();

TColor Office11LightColor(int32_t FacePercent, int32_t HighlightPercent, int32_t WindowPercent);
TColor MixColors(TColor Color1, TColor Color2, int32_t Percent);
bool ButtonFaceIsBlack();
bool ButtonFaceIsWhite();
bool IsBlackFaceDarkText();

void FillGradientRect(HDC DC, const RECT& R, TColor Color1, TColor Color2, bool Horizontal);
void FillMidGradientRect(HDC DC, const RECT& R, TColor Color1, TColor Color2, bool Horizontal);
TColor GradientColorAt(const RECT& R, int32_t Coordinate, TColor Color1, TColor Color2, bool Horizontal);
void FillRectColor(HDC DC, const RECT& R, TColor Color);
void FrameRectColor(HDC DC, const RECT& R, TColor Color);
void FrameHotRect(HDC DC, const RECT& R);
void DrawGripDots(HDC DC, const RECT& R, bool Vertical);
void DrawSizeGripDots(HDC DC, const RECT& R);

// Arrow state flags.
constexpr uint32_t kdArrowEnabled = 0x1, kdArrowSelected = 0x2;
void DrawToolbarArrow(HDC DC, const RECT& R, bool Horizontal, uint32_t StateFlags);
void DrawArrowTriangle(HDC DC, const RECT& R, bool Horizontal, int32_t Size, uint32_t StateFlags);
// The same under the names the bar painters use.
void DrawOffice11ArrowInRect(HDC DC, const RECT& R, bool Horizontal, bool Enabled, bool Hot, uint32_t Flags = 0);
void DrawOffice11Arrow(HDC DC, const RECT& R, bool Horizontal, bool Enabled, bool Hot, uint32_t Flags, int32_t Size);
