/*
 * Builds and shows a modal window that names the product and lists what is new in this version.
 * ShowNewInVersion is the way in; the constructor lays out the controls and hooks FormCreate to
 * OnCreate, so the text arrives when that event fires and not during construction. FormCreate
 * fills a string list owned by the form and hands it to the memo, and GetLines exposes the same
 * list to callers.
 */
#include "app/dialogs/uNewInVer.h"

#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmNewInVer)

namespace {
// The list reads as the dialog's own text, without an edit's sunken edge.
class TBorderlessMemo : public TMemo {
 public:
  using TMemo::TMemo;

 protected:
  // The bit is cleared after the base call because the base fills in Params and could set it; the
  // other extended styles stay as the base left them.
  void CreateParams(TCreateParams& Params) override {
    TMemo::CreateParams(Params);
    Params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
  }
};
}  // namespace

TfmNewInVer::TfmNewInVer(TComponent* AOwner) : TfmDialog(AOwner), FLines(std::make_unique<TStringList>()) {
  SetName("fmNewInVer");
  SetCaption(Cp1251("Новое в версии"));
  SetClientWidth(460);
  SetClientHeight(340);
  HelpContext = 1;

  lbProduct = new TLabel(this);
  lbProduct->SetName("lbProduct");
  lbProduct->SetCaption("Kelvora");
  lbProduct->GetFont()->SetStyle(TFontStyles{fsBold});
  lbProduct->SetBounds(8, 8, 200, 16);
  lbProduct->SetParent(this);

  mmNewInVer = new TBorderlessMemo(this);
  mmNewInVer->SetName("mmNewInVer");
  mmNewInVer->SetReadOnly(true);
  mmNewInVer->SetScrollBars(ssVertical);
  // Read from the client size set above, so that must come first: 460 by 340 gives a memo 444 wide
  // and 256 high, ending at 286 with 54 pixels free below it.
  mmNewInVer->SetBounds(8, 30, GetClientWidth() - 16, GetClientHeight() - 84);
  mmNewInVer->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  mmNewInVer->SetParent(this);

  OnCreate = MakeEvent(this, &TfmNewInVer::FormCreate);
}

// Defined here and not in the header, where TStringList is just a forward declaration: unique_ptr
// needs the complete type to delete it.
TfmNewInVer::~TfmNewInVer() = default;

void TfmNewInVer::FormCreate(TObject*) {
  static const char* const kLines[] = {
      "Добавление поддержки и справки по WML",
      "Взаимное перекодирование: ALT, ISO, KOI, MAC, WIN",
      "F1 выводит подсказку, а не справку",
      "В параметры вынесен интервал автосохранения",
      "В параметры вынесены цвета для вставок CSS, JS и PHP кода",
      "Подсказка выводится о слове под курсором если нет выделения",
      "Можно выставить, чтобы Tab не заменялся на пробелы",
      "Сохранение макросов при переносе каталога программы",
      "Удобная перезапись существующего макроса",
      "Изменение отображения списка макросов",
      "Сохранение и загрузка рабочего набора файлов",
      "Автосохранение последнего рабочего набора",
      "Автоотступ после символа открывающей фигурной скобки",
      "Нормализация отслеживания количества выделенных символов",
      "Отображать по желанию буфер обмена по двойному Ctrl+C",
      "Свернутые свитки без фокуса по желанию могут не убираться",
      "Поиск в исследователе кода по вводу первых символов",
      "Отображаются по желанию скрытые файлы в свитке проводника",
  };
  // Starting from an empty list means a second run rebuilds the text instead of appending it
  // again.
  FLines->Clear();
  FLines->Add("1.0.10.945");
  FLines->Add(std::string(50, '='));
  for (const char* L : kLines) FLines->Add(Cp1251(L));
  mmNewInVer->SetLines(FLines.get());
}

void ShowNewInVersion(TComponent* Owner) { ShowDialogOnce<TfmNewInVer>(Owner); }
