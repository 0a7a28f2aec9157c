// The legend of the reference kinds' colours.
#include "aids/uLegend.h"

#include <iterator>
#include <string>

#include "aids/RefKinds.h"
#include "classlib/ExtCtrls_Shape.h"
#include "platform/CodePages.h"

// Shows a modal key of coloured, labelled swatches laid out in two columns. The constructor walks
// two constant tables and creates a shape and a label per row, storing both and the row's kind
// under one running index. The creation event then uses that index to paint the shapes through
// RefKindColor, so the constructor must have filled the arrays before it runs.
KLV_CLASS_IMPL(TfmLegend)

namespace {

struct TSwatch {
  const char* Label;
  int32_t Kind;
};

// Left column, then right column, top to bottom.
constexpr TSwatch kLeft[] = {
    {"WML Теги", 36},         {"HTML Теги", 1},     {"HTML События", 2},     {"HTML Атрибуты", 3},
    {"HTML Значения", 4},     {"PHP Функции", 5},   {"PHP Переменные", 6},   {"PHP Опции", 7},
    {"PHP Директивы", 8},     {"Perl Функции", 17}, {"Perl Переменные", 18}, {"Perl API", 19},
    {"Perl Ключ. Cлова", 20},
};
constexpr TSwatch kRight[] = {
    {"JS Объекты", 9},     {"JS Свойства", 10},   {"JS Методы", 11},    {"JS События", 12},
    {"VBS Типы", 13},      {"VBS Функции", 14},   {"CSS Свойства", 15}, {"CSS Значения", 16},
    {"VRML Элементы", 24}, {"ASP Директивы", 21}, {"SSI Команды", 22},  {"Curl Опции", 23},
};
// Add stores at the running index without a bounds check, so a table row too many would write past
// the arrays. Today 13 + 12 = 25, and the right column starts at index 13.
static_assert(std::size(kLeft) + std::size(kRight) == TfmLegend::SwatchCount);

// The colour the "WML Теги" swatch is described with.
constexpr TColor kWMLSwatchColor = TColor(0x00000082);

}  // namespace

TfmLegend::TfmLegend(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmLegend");
  SetCaption(Cp1251("Легенда"));
  SetClientWidth(296);
  SetClientHeight(304);
  HelpContext = 10;
  Panel1->SetBounds(8, GetClientHeight() - 44, GetClientWidth() - 16, 2);
  btClose->SetCaption("&OK");
  btClose->SetBounds(GetClientWidth() - 176, GetClientHeight() - 34, 80, 25);
  btHelp->SetBounds(GetClientWidth() - 88, GetClientHeight() - 34, 80, 25);

  lbHeading = new TLabel(this);
  lbHeading->SetName("lbHeading");
  lbHeading->SetCaption(Cp1251("Используемые цвета"));
  lbHeading->GetFont()->SetStyle(TFontStyles{fsBold});
  lbHeading->SetBounds(8, 6, 200, 16);
  lbHeading->SetParent(this);

  int32_t I = 0;
  // Row sets the height and X the column: row 12 on the left gets Y = 28 + 12 * 18 = 244, and its
  // 16-high label ends at 260, just where Panel1 begins (304 - 44). One more row needs a taller
  // window.
  auto Add = [&](const TSwatch& S, int32_t X, int32_t Row) {
    const int32_t Y = 28 + Row * 18;
    // A filled rectangle in a black frame.
    auto* P = new TShape(this);
    P->SetName("shKind" + std::to_string(I));
    P->SetBounds(X, Y + 1, 24, 13);
    P->SetParent(this);
    auto* L = new TLabel(this);
    L->SetCaption(Cp1251(S.Label));
    L->SetBounds(X + 30, Y, 110, 16);
    L->SetParent(this);
    Swatches[I] = P;
    Labels[I] = L;
    SwatchKinds[I] = S.Kind;
    ++I;
  };
  for (size_t R = 0; R < std::size(kLeft); ++R) Add(kLeft[R], 8, int32_t(R));
  for (size_t R = 0; R < std::size(kRight); ++R) Add(kRight[R], 152, int32_t(R));
  // The WML swatch is described with its colour; the others take theirs at creation.
  Swatches[0]->GetBrush()->SetColor(kWMLSwatchColor);

  OnCreate = MakeEvent(this, &TfmLegend::FormCreate);
}

void TfmLegend::FormCreate(TObject*) {
  // A kind outside this range keeps the brush it was given in the constructor.
  for (int32_t I = 0; I < SwatchCount; ++I)
    if (SwatchKinds[I] >= rkHTMLTag && SwatchKinds[I] <= rkVRML)
      Swatches[I]->GetBrush()->SetColor(RefKindColor(SwatchKinds[I]));
}

void ShowLegend(TComponent* Owner) { ShowDialogOnce<TfmLegend>(Owner); }
