/*
 * Shows one tip at a time from a fixed table, with a drop-down list to pick another. FormCreate
 * converts the table to Windows-1251 and fills the list and FAdvices in the same order, so one
 * index serves both. It then chooses the first tip and passes its index to ShowAdvice, which
 * cbCaptionsChange also calls for each later choice. FormDestroy drops the converted tips.
 */
#include "app/dialogs/uAdvices.h"

#include <chrono>
#include <random>

#include "appbase/Pictures.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Graphics.h"
#include "classlib/Format.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmAdvices)

namespace {

// One table entry as UTF-8 literals; both pointers must be set, since FormCreate converts them
// without a check.
struct TAdviceText {
  const char* Caption;
  const char* Text;  // lines separated by '\n'
};

// The size is fixed by kAdviceCount, so adding or removing a tip means changing that constant too.
// An extra entry fails to compile, but a shortage compiles and leaves null pointers at the end for
// FormCreate to read. The captions stand in alphabetical order, and the list shows them in table
// order, so a new tip belongs at its alphabetical place.
constexpr TAdviceText kAdvices[TfmAdvices::kAdviceCount] = {
    {"Ассоциировать с программой",
     "Сервис > Ассоциировать файлы... связывает расширения файлов с Kelvora,\nчтобы они открывались в ней."},
    {"Быстрое открытие", "Быстрое открытие принимает имя файла: без пути он ищется\nв папке активного документа."},
    {"Взять образец цвета", "В окне выбора цвета можно взять цвет любой точки экрана."},
    {"Вставить символы", "Таблица символов вставляет в документ специальные символы\nи их HTML-обозначения."},
    {"Выбор цвета", "Цвет выбирается в палитре и вставляется в документ в виде #RRGGBB."},
    {"Выделение парных скобок", "Редактор подсвечивает скобку, парную той, что у курсора."},
    {"Выпадающая подсказка", "Ctrl+Пробел открывает список тегов, атрибутов и функций\nдля слова у курсора."},
    {"Горячие клавиши для тегов", "Частые теги вставляются сочетаниями клавиш, не отрываясь от набора."},
    {"Добавить из файла", "Содержимое другого файла можно вставить в позицию курсора."},
    {"Дублирование символов", "Парные символы (кавычки, скобки) могут вставляться сразу парой."},
    {"Дублировать окно", "Документ можно открыть копией в новом окне без имени."},
    {"Заготовки кода", "Наберите имя заготовки и нажмите Ctrl+J: она развернётся\nв готовый фрагмент кода."},
    {"Замена адресов при просмотре",
     "Папка документа может заменяться адресом локального веб-сервера,\nчтобы PHP выполнялся при просмотре."},
    {"Запуск новой версии", "При первом запуске новой версии расположение панелей\nвозвращается к исходному."},
    {"Значок закладки", "Закладки отмечаются значком на полях; Ctrl+цифра ставит,\nAlt+цифра переходит."},
    {"Изменение регистра", "Сервис > Регистр меняет регистр выделенного текста."},
    {"Изменение файла извне", "Если открытый файл изменён другой программой,\nKelvora предложит перечитать его."},
    {"Изменить подсветку синтаксиса", "Цвета и начертания подсветки настраиваются для каждого языка."},
    {"Интерфейс программы", "Вид меню, панелей и вкладок выбирается в окне «Интерфейс программы»."},
    {"Исследование кода", "Исследователь кода показывает функции и классы документа;\nщелчок переходит к элементу."},
    {"Комментировать строки", "Выделенные строки комментируются и раскомментируются\nпо правилам языка документа."},
    {"Контекстные команды", "Правая кнопка мыши открывает меню команд для места под курсором."},
    {"Копировать в буфер", "Выделенный текст (или весь документ) копируется как HTML, RTF или TeX\nс подсветкой."},
    {"Корректировка кода", "Автозамена исправляет частые опечатки прямо при наборе."},
    {"Несколько значений в буфере", "Пользовательский буфер хранит десять фрагментов,\nкаждый под своей клавишей."},
    {"Обновление программы", "Новая версия сохраняет ваши настройки, макросы и заготовки."},
    {"Описание элемента", "F1 показывает описание тега, свойства или функции под курсором."},
    {"Отображение подсказки", "Подсказка о параметрах функции появляется после открывающей скобки."},
    {"Перейти на строку", "Ctrl+G переводит курсор на строку и столбец по номеру."},
    {"Перекодировать", "Текст перекодируется между кириллическими кодировками\nALT, ISO, KOI, MAC и WIN."},
    {"Перетаскивание файлов", "Файлы можно перетащить в окно программы из файлового менеджера."},
    {"Печать документа", "Документ печатается с подсветкой и колонтитулами;\nсначала его можно посмотреть."},
    {"Поддерживаемые технологии",
     "Подсветка и справка есть для HTML, XML, CSS, JavaScript, VBScript,\nPHP, Perl, Java и VRML."},
    {"Подсветка синтаксиса",
     "Язык подсветки выбирается по расширению файла;\nHTML подсвечивает вставки CSS, JS и PHP."},
    {"Подсветка текущей строки", "Строка с курсором может выделяться цветом."},
    {"Позиция курсора", "Строка и столбец курсора показаны в строке состояния."},
    {"Поиск во всех окнах", "Поиск может идти сразу по всем открытым документам."},
    {"Последние файлы", "Меню Файл хранит пятнадцать последних закрытых файлов."},
    {"Проверка PHP и Perl кода", "F8 проверяет синтаксис PHP или Perl и отмечает строку с ошибкой."},
    {"Просмотр", "Вторая страница окна документа показывает его в браузере."},
    {"Просмотр с параметрами", "Для просмотра можно задать параметры запроса, как в адресе страницы."},
    {"Работа с макросами", "Макрос записывает нажатия клавиш и повторяет их сколько угодно раз."},
    {"Работа с метками", "Метки в тексте позволяют быстро возвращаться к нужным местам."},
    {"Работа со свитками", "Панели можно прикреплять, объединять во вкладки и сворачивать к краю."},
    {"Раскладка клавиатуры", "Текст, набранный не в той раскладке, исправляется одной командой."},
    {"Режим выделения", "Выделение бывает обычным, построчным и колоночным."},
    {"Связь с автором", "Вопросы и пожелания можно отправить автору из меню «Помощь»."},
    {"Сдвиг текста", "Tab и Shift+Tab сдвигают выделенные строки вправо и влево."},
    {"Сохранение документов", "Документ сохраняется побайтно, с прежним видом концов строк."},
    {"Сохранение резервных файлов", "Перед сохранением может делаться копия файла с расширением .bkp."},
    {"Справочники", "Справочники по HTML, CSS, JavaScript, PHP и другим языкам\nвсегда под рукой на панели."},
    {"Сравнение файлов", "Два документа можно сравнить, открыв их рядом."},
    {"Только чтение", "Файл только для чтения открывается без права изменения."},
    {"Фото автора проекта", "Откройте «О программе» с нажатой клавишей Shift."},
    {"Фразы в буфере обмена", "История буфера обмена хранит последние скопированные фразы."},
    {"Шаблоны", "Новый документ можно создать по шаблону."},
};

// Makes a new generator on each call, seeded with the low 32 bits of the clock's tick count. The
// distribution includes both ends, hence Count - 1: for 56 tips it gives 0 to 55. Count must be at
// least 1, or the range would be invalid.
int32_t RandomFromClock(int32_t Count) {
  std::mt19937 Gen(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<int32_t>(0, Count - 1)(Gen);
}

}  // namespace

// Empty by default, which FormCreate takes as the sign to use the clock. Being static, a chooser
// once set serves every later dialog until it is reset.
std::function<int32_t(int32_t)> TfmAdvices::ChooseFirst;

TfmAdvices::TfmAdvices(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmAdvices");
  SetCaption(Cp1251("Полезные советы"));
  SetClientWidth(460);
  SetClientHeight(260);
  HelpContext = 1;

  pnWhite = new TPanel(this);
  pnWhite->SetName("pnWhite");
  pnWhite->SetCaption("");
  pnWhite->SetColor(clWhite);
  pnWhite->SetBevelOuter(bvNone);
  // The panel leaves the bottom 50 pixels of the form free: 460 by 210 at the starting size.
  // Anchored on all four sides, it keeps that strip when the form is resized.
  pnWhite->SetBounds(0, 0, GetClientWidth(), GetClientHeight() - 50);
  pnWhite->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  pnWhite->SetParent(this);

  imPicture = new TImage(this);
  imPicture->SetName("imPicture");
  imPicture->SetBounds(12, 12, 96, 96);
  imPicture->SetParent(pnWhite);
  klv::appbase::DrawTipPicture(imPicture->GetPicture()->GetBitmap(), 96);

  cbCaptions = new TComboBox(this);
  cbCaptions->SetName("cbCaptions");
  // The user can pick a caption but not type one, so the text always comes from the list.
  cbCaptions->SetStyle(csDropDownList);
  cbCaptions->SetDropDownCount(16);
  cbCaptions->GetFont()->SetStyle(TFontStyles{fsBold});
  cbCaptions->SetBounds(120, 12, GetClientWidth() - 132, 21);
  cbCaptions->SetParent(pnWhite);
  cbCaptions->OnChange = MakeEvent(this, &TfmAdvices::cbCaptionsChange);

  lbText = new TLabel(this);
  lbText->SetName("lbText");
  // With a fixed box the text wraps at 328 pixels (460 - 132), which leaves a margin of 12 on the
  // right, instead of the label growing to fit its caption.
  lbText->SetAutoSize(false);
  lbText->SetWordWrap(true);
  lbText->SetBounds(120, 44, GetClientWidth() - 132, 120);
  lbText->SetParent(pnWhite);

  lbNofM = new TLabel(this);
  lbNofM->SetName("lbNofM");
  lbNofM->SetCaption(Cp1251("0 из 0"));
  lbNofM->GetFont()->SetColor(clHighlight);
  lbNofM->SetBounds(120, 180, 120, 16);
  lbNofM->SetParent(pnWhite);

  OnCreate = MakeEvent(this, &TfmAdvices::FormCreate);
  OnDestroy = MakeEvent(this, &TfmAdvices::FormDestroy);
}

// Defined here rather than in the header, where TStringList is only declared: destroying the
// unique_ptr in each tip needs the complete type.
TfmAdvices::~TfmAdvices() = default;

void TfmAdvices::FormCreate(TObject*) {
  // Both the tips and the list are emptied first, so running this again would not double them or
  // put their indexes out of step.
  FAdvices.clear();
  FAdvices.reserve(kAdviceCount);
  cbCaptions->GetItems()->Clear();
  for (const TAdviceText& A : kAdvices) {
    TAdvices Advice{Cp1251(A.Caption), std::make_unique<TStringList>()};
    Advice.Text->SetText(Cp1251(A.Text));
    // The caption must be added to the list before the next line moves Advice away, as the move
    // may leave it empty.
    cbCaptions->GetItems()->Add(Advice.Caption);
    FAdvices.push_back(std::move(Advice));
  }
  const int32_t Count = static_cast<int32_t>(FAdvices.size());
  int32_t First = ChooseFirst ? ChooseFirst(Count) : RandomFromClock(Count);
  // A chooser may return anything, so a number outside the table falls back to the first tip; with
  // 56 tips, 56 itself is already outside.
  if (First < 0 || First >= Count) First = 0;
  cbCaptions->SetItemIndex(First);
  // Called directly, so the text appears whether or not setting the index raises OnChange.
  ShowAdvice(First);
}

void TfmAdvices::cbCaptionsChange(TObject*) {
  const int32_t Index = cbCaptions->GetItemIndex();
  // The index is negative when nothing is selected; the tip on show then stays.
  if (Index >= 0) ShowAdvice(Index);
}

void TfmAdvices::FormDestroy(TObject*) { FAdvices.clear(); }

// Joins the tip's lines with CR LF, putting the break before each line but the first, so no empty
// line trails. An index outside FAdvices changes nothing, which also covers the time before
// FormCreate and after FormDestroy, when there are no tips.
void TfmAdvices::ShowAdvice(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FAdvices.size())) return;
  std::string Text;
  TStringList* Lines = FAdvices[size_t(Index)].Text.get();
  for (int32_t I = 0; I < Lines->GetCount(); ++I) {
    if (I > 0) Text += "\r\n";
    Text += Lines->Get(I);
  }
  lbText->SetCaption(Text);
  // The index counts from 0 and the caption from 1: index 4 of 56 tips shows "5 из 56". The
  // pattern is converted before formatting, as the caption takes Windows-1251.
  lbNofM->SetCaption(Format(Cp1251("%d из %d"), {Index + 1, static_cast<int32_t>(FAdvices.size())}));
}

void ShowAdvices(TComponent* Owner) { ShowDialogOnce<TfmAdvices>(Owner); }
