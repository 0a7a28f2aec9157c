// The options dialog (see uParams.h).
#include "app/dialogs/uParams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "appbase/Pictures.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "dataeditors/kdEditor.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmParams)

namespace {

constexpr int32_t kWidth = 470, kHeight = 390;  // the dialog's client area
// A page is 454 by 300; the page control is made 26 pixels taller than that. The groups below are
// laid out against these two numbers.
constexpr int32_t kPageWidth = kWidth - 16, kPageHeight = 300;
constexpr int32_t kRowHeight = 22;

// The check boxes, colour panels and spin edits with the settings they show.
struct TCheckSetting {
  TCheckBox* TfmParams::*Control;
  bool TAppOptions::*Setting;
};
// LoadFromSettings and ApplyToSettings both walk this table, so a check box left out of it would
// be neither filled nor saved. The entries are pointers to members, not to controls: they can be
// used on a dialog once its pages are built.
const TCheckSetting kChecks[] = {
    {&TfmParams::cbGutterShow, &TAppOptions::GutterShow},
    {&TfmParams::cbGutterNumbers, &TAppOptions::GutterNumbers},
    {&TfmParams::cbHLMarks, &TAppOptions::HLMarks},
    {&TfmParams::cbTabs2Spaces, &TAppOptions::Tabs2Spaces},
    {&TfmParams::cbFigureIndent, &TAppOptions::FigureIndent},
    {&TfmParams::cbDuplicate, &TAppOptions::Duplicate},
    {&TfmParams::cbHLBrackets, &TAppOptions::HLBrackets},
    {&TfmParams::cbCollapseCats, &TAppOptions::CollapseCats},
    {&TfmParams::cbFailPaths, &TAppOptions::FailPaths},
    {&TfmParams::cbSaveBKP, &TAppOptions::SaveBKP},
    {&TfmParams::cbHTMLKeys, &TAppOptions::HTMLKeys},
    {&TfmParams::cbInfoAftPaste, &TAppOptions::InfoAftPaste},
    {&TfmParams::cbDisRoll, &TAppOptions::DisRoll},
    {&TfmParams::cbSaveForPreview, &TAppOptions::SaveForPreview},
    {&TfmParams::cbReplaceAddrs, &TAppOptions::ReplaceAddrs},
    {&TfmParams::cbShowInputParams, &TAppOptions::ShowInputParams},
    {&TfmParams::cbLoadLastWG, &TAppOptions::LoadLastWG},
    {&TfmParams::cbCtrlC, &TAppOptions::CtrlC},
    {&TfmParams::cbHidden, &TAppOptions::bHidden},
};

struct TColorSetting {
  TPanel* TfmParams::*Control;
  TColor TAppOptions::*Setting;
};
// A panel's own colour serves as the value: it is set from the setting on loading and read back on
// OK, with no other copy in between.
const TColorSetting kColors[] = {
    {&TfmParams::pnSelBG, &TAppOptions::SelBG},   {&TfmParams::pnSelFG, &TAppOptions::SelFG},
    {&TfmParams::pnCSSbg, &TAppOptions::CSSbg},   {&TfmParams::pnCSSfg, &TAppOptions::CSSfg},
    {&TfmParams::pnJSbg, &TAppOptions::JSbg},     {&TfmParams::pnJSfg, &TAppOptions::JSfg},
    {&TfmParams::pnPHPbg, &TAppOptions::PHPbg},   {&TfmParams::pnPHPfg, &TAppOptions::PHPfg},
    {&TfmParams::pnCurRow, &TAppOptions::CurRow},
};

// One range per setting, used twice: as the limits of the spin edit and by ClampParamsOptions for
// the stored number. Increment concerns the control alone.
struct TSpinSetting {
  TkdSpinEdit* TfmParams::*Control;
  int32_t TAppOptions::*Setting;
  int32_t Min, Max, Increment;
};
const TSpinSetting kSpins[] = {
    {&TfmParams::seIndent, &TAppOptions::Indent, kParamsIndentMin, kParamsIndentMax, 1},
    {&TfmParams::seExtraLines, &TAppOptions::ExtraLines, kParamsExtraLinesMin, kParamsExtraLinesMax, 1},
    {&TfmParams::seCodeDelay, &TAppOptions::CodeDelay, kParamsCodeDelayMin, kParamsCodeDelayMax, 100},
    {&TfmParams::seAutoSaveInt, &TAppOptions::AutoSaveInt, kParamsAutoSaveMin, kParamsAutoSaveMax, 1000},
};

// The five digits-only fields of the docking page and their values.
struct TDockSetting {
  TkdMaskEdit* TfmParams::*Control;
  int32_t TAppExtras::*Setting;
};
// These settings live in TAppExtras, not in TAppOptions, so ClampParamsOptions does not touch
// them; what bounds them is the number of digits the fields accept.
const TDockSetting kDockFields[] = {
    {&TfmParams::edHideInterval, &TAppExtras::HideInterval},
    {&TfmParams::edShowInterval, &TAppExtras::ShowInterval},
    {&TfmParams::edHideMovingInterval, &TAppExtras::HideMovingInterval},
    {&TfmParams::edHideMovingSize, &TAppExtras::HideMovingSize},
    {&TfmParams::edTabScrollInterval, &TAppExtras::TabScrollInterval},
};

// Y is that of the control beside the label; the 3 pixels added below bring the caption level with
// the control's text. Callers can therefore pass one Y for a whole row.
TLabel* AddLabel(TWinControl* Parent, const char* Caption, int32_t X, int32_t Y) {
  auto* L = new TLabel(Parent->GetOwner());
  L->SetCaption(Cp1251(Caption));
  L->SetLeft(X);
  L->SetTop(Y + 3);
  L->SetParent(Parent);
  return L;
}

TGroupBox* AddGroup(TWinControl* Parent, const char* Caption, int32_t X, int32_t Y, int32_t W, int32_t H) {
  auto* G = new TGroupBox(Parent->GetOwner());
  G->SetCaption(Cp1251(Caption));
  G->SetBounds(X, Y, W, H);
  G->SetParent(Parent);
  return G;
}

// A control of the dialog (its owner) named and placed on Parent.
template <class T>
T* AddControl(TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W, int32_t H) {
  // The owner is taken from Parent, so Parent must already belong to the form. Pages are created
  // with the form as owner and groups inherit it from their page, so controls nested deeper still
  // end up with the form.
  auto* C = new T(Parent->GetOwner());
  C->SetName(Name);
  C->SetBounds(X, Y, W, H);
  C->SetParent(Parent);
  return C;
}

TCheckBox* AddCheck(TWinControl* Parent, const char* Name, const char* Caption, int32_t X, int32_t Y,
                    int32_t W = kPageWidth - 40) {
  auto* C = AddControl<TCheckBox>(Parent, Name, X, Y, W, 17);
  C->SetCaption(Cp1251(Caption));
  return C;
}

TPanel* AddColor(TfmParams* Form, TWinControl* Parent, const char* Name, int32_t X, int32_t Y) {
  auto* P = AddControl<TPanel>(Parent, Name, X, Y, 40, 19);
  P->SetCaption("");
  P->SetBevelOuter(bvLowered);
  // The colour panels share one handler, which tells them apart by Sender.
  P->OnClick = MakeEvent(Form, &TfmParams::pnSelBGClick);
  return P;
}

TkdSpinEdit* AddSpin(TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W) {
  return AddControl<TkdSpinEdit>(Parent, Name, X, Y, W, 21);
}

// The key handler keeps typed text to digits and the maximum length bounds its size; an empty
// field is still possible and is dealt with by NormalizeNumberFields.
TkdMaskEdit* AddDigits(TfmParams* Form, TWinControl* Parent, const char* Name, int32_t X, int32_t Y) {
  auto* E = AddControl<TkdMaskEdit>(Parent, Name, X, Y, 60, 21);
  E->SetMaxLength(kParamsNumberDigits);
  E->OnKeyPress = MakeEvent(Form, &TfmParams::edHideIntervalKeyPress);
  return E;
}

TEdit* AddEdit(TWinControl* Parent, const char* Name, int32_t X, int32_t Y, int32_t W) {
  return AddControl<TEdit>(Parent, Name, X, Y, W, 21);
}

// A field's text trimmed, or Empty when nothing is left.
void NormalizeField(TkdMaskEdit* Field, const char* Empty) {
  std::string Text = Trim(Field->GetText());
  Field->SetText(Text.empty() ? Empty : Text);
}

// A program the system can run: a regular file with execute permission.
bool IsExecutableFile(const std::string& FileName) {
  std::string Native;
  try {
    Native = klv::classlib::NativeFileName(FileName);
  } catch (const Exception&) {
    return false;  // a name no file here can carry
  }
  struct stat St {};
  // The order matters: St is meaningful only after stat succeeds. A directory can carry execute
  // permission too, hence the test for a regular file. stat follows symbolic links, so a link to a
  // program is accepted.
  return !Native.empty() && stat(Native.c_str(), &St) == 0 && S_ISREG(St.st_mode) && access(Native.c_str(), X_OK) == 0;
}

}  // namespace

// Brings the font size and the four spin settings into their ranges and leaves the other options
// alone. It runs on loading, so the controls get values they can show, and again on OK, before the
// options are stored.
void ClampParamsOptions(TAppOptions& O) {
  O.FontSize = std::clamp(O.FontSize, kParamsFontSizeMin, kParamsFontSizeMax);
  for (const TSpinSetting& S : kSpins) O.*S.Setting = std::clamp(O.*S.Setting, S.Min, S.Max);
}

// Host is kept as a plain pointer and used until the dialog closes, so it must outlive the dialog.
// The body builds the pages first, then sets limits and lists, then loads the values, as each
// stage uses the controls of the one before.
TfmParams::TfmParams(TComponent* AOwner, IParamsHost* Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmParams");
  SetCaption(Cp1251("Параметры приложения"));
  SetClientWidth(kWidth);
  SetClientHeight(kHeight);
  HelpContext = 12;
  // The base's close button cancels; OK is a button of its own, the default.
  btOK = AddConfirmButton("btOK", "&OK", mrNone);
  // The button was given mrNone, so a click does not close the dialog by itself; btOKClick sets
  // the result once the settings are stored.
  btOK->OnClick = MakeEvent(this, &TfmParams::btOKClick);

  pcParams = new TkcPageControl(this);
  pcParams->SetName("pcParams");
  pcParams->SetBounds(8, 8, kPageWidth, kPageHeight + 26);
  pcParams->SetParent(this);
  auto Page = [this](const char* Name, const char* Caption) {
    auto* P = new TkcTabSheet(this);
    P->SetName(Name);
    P->SetPageControl(pcParams);
    P->SetCaption(Cp1251(Caption));
    P->SetColor(clBtnFace);
    return P;
  };
  // The order of these calls fixes the page indexes that ExecuteParams takes: 0 editor, 1 code, 2
  // rolls, 3 view, 4 check, 5 other. Inserting a page in the middle shifts the numbers callers
  // pass.
  tsEditor = Page("tsEditor", "&Редактор");
  tsCode = Page("tsCode", "&Код");
  tsRolls = Page("tsRolls", "&Свитки");
  tsView = Page("tsView", "&Просмотр");
  tsCheck = Page("tsCheck", "Про&верка");
  tsOther = Page("tsOther", "Друг&ое");
  BuildEditorPage();
  BuildCodePage();
  BuildRollsPage();
  BuildViewPage();
  BuildCheckPage();
  BuildOtherPage();
  // Runs after the Build methods, since the table's members are null until then, and before
  // LoadFromSettings, so that the values arrive in controls that already have their limits.
  for (const TSpinSetting& S : kSpins) {
    TkdSpinEdit* Spin = this->*S.Control;
    Spin->SetMinValueProperty(S.Min);
    Spin->SetMaxValueProperty(S.Max);
    Spin->SetIncrement(S.Increment);
  }
  // The font list: every installed family (fontconfig's, through the screen's list).
  peFontName->GetItems()->Assign(Screen->GetFonts());
  // Has to be last: it writes to controls of every page and looks the stored font up in the list
  // filled just above.
  LoadFromSettings();
}

void TfmParams::BuildEditorPage() {
  TGroupBox* G = AddGroup(tsEditor, "Шрифт редактора", 8, 6, 210, 74);
  AddLabel(G, "Имя шрифта", 10, 20);
  peFontName = AddControl<TkdPickEdit>(G, "peFontName", 90, 20, 110, 21);
  // The name can be picked from the list but not typed, so ApplyToSettings can rely on the item
  // index. The size below stays open to typing.
  peFontName->SetDropDownListStyle(true);
  AddLabel(G, "Размер шрифта", 10, 46);
  peFontSize = AddControl<TkdPickEdit>(G, "peFontSize", 120, 46, 60, 21);
  peFontSize->SetMaxLength(3);
  // These sizes are suggestions. Another number may be typed, and ClampParamsOptions brings it
  // into range on OK.
  for (const char* Size : {"6", "8", "10", "12", "14", "16", "18", "20", "24", "36"}) peFontSize->GetItems()->Add(Size);
  peFontSize->OnKeyPress = MakeEvent(this, &TfmParams::edHideIntervalKeyPress);
  peFontSize->SetParent(G);

  G = AddGroup(tsEditor, "Выделение", 226, 6, 220, 74);
  AddLabel(G, "Цвет фона", 10, 20);
  pnSelBG = AddColor(this, G, "pnSelBG", 120, 20);
  AddLabel(G, "Цвет символов", 10, 46);
  pnSelFG = AddColor(this, G, "pnSelFG", 120, 46);

  G = AddGroup(tsEditor, "Линейка", 8, 86, 210, 92);
  // Rows in a group start at 20 and go down by kRowHeight, here 20, 42 and 64.
  cbGutterShow = AddCheck(G, "cbGutterShow", "Показывать линейку", 10, 20, 190);
  cbGutterNumbers = AddCheck(G, "cbGutterNumbers", "Номера строк", 10, 20 + kRowHeight, 190);
  cbHLMarks = AddCheck(G, "cbHLMarks", "Подсветка меток", 10, 20 + 2 * kRowHeight, 190);

  G = AddGroup(tsEditor, "Текущая строка", 226, 86, 220, 50);
  pnCurRow = AddColor(this, G, "pnCurRow", 120, 20);

  G = AddGroup(tsEditor, "Символы и строки", 8, 182, kPageWidth - 24, 118);
  AddLabel(G, "Между строками", 10, 20);
  seExtraLines = AddSpin(G, "seExtraLines", 130, 20, 60);
  AddLabel(G, "дополнительно", 200, 20);
  AddLabel(G, "Сдвиг текста", 10, 46);
  seIndent = AddSpin(G, "seIndent", 130, 46, 60);
  AddLabel(G, "символа(ов)", 200, 46);
  cbTabs2Spaces = AddCheck(G, "cbTabs2Spaces", "Автоматически заменять знак табуляции на пробелы", 10, 72);
  cbFigureIndent = AddCheck(G, "cbFigureIndent", "Отступ и закрывающая скобка после символа ' { '", 10, 94);
}

void TfmParams::BuildCodePage() {
  TGroupBox* G = AddGroup(tsCode, "Кодирование", 8, 6, 210, 74);
  cbDuplicate = AddCheck(G, "cbDuplicate", "Дублировать ( ) и \" \"", 10, 20, 190);
  cbHLBrackets = AddCheck(G, "cbHLBrackets", "Выделять парные  ( )", 10, 20 + kRowHeight, 190);
  G = AddGroup(tsCode, "Исследование кода", 226, 6, 220, 74);
  cbCollapseCats = AddCheck(G, "cbCollapseCats", "Сворачивать категории", 10, 20, 200);
  cbFailPaths = AddCheck(G, "cbFailPaths", "Подсвечивать узлы", 10, 20 + kRowHeight, 200);
  G = AddGroup(tsCode, "Резервное копирование", 8, 86, 210, 50);
  cbSaveBKP = AddCheck(G, "cbSaveBKP", "Сохранять BKP-файл", 10, 20, 190);
  G = AddGroup(tsCode, "HTML теги", 226, 86, 220, 50);
  cbHTMLKeys = AddCheck(G, "cbHTMLKeys", "Горячие клавиши тегов", 10, 20, 200);
  G = AddGroup(tsCode, "Автосохранение, выпадающая подсказка", 8, 142, kPageWidth - 24, 104);
  // Both spin edits of this group count in milliseconds; their steps of 1000 and 100 come from
  // kSpins.
  AddLabel(G, "Сохранение каждые", 10, 20);
  seAutoSaveInt = AddSpin(G, "seAutoSaveInt", 160, 20, 90);
  AddLabel(G, "мсек", 258, 20);
  AddLabel(G, "Задержка появления", 10, 46);
  seCodeDelay = AddSpin(G, "seCodeDelay", 160, 46, 90);
  AddLabel(G, "мсек", 258, 46);
  cbInfoAftPaste =
      AddCheck(G, "cbInfoAftPaste", "Выводить описание при вставке по Ctrl+Пробел", 10, 72, kPageWidth - 50);
}

void TfmParams::BuildRollsPage() {
  TGroupBox* G = AddGroup(tsRolls, "Задержка", 8, 6, 210, 74);
  AddLabel(G, "Перед скрытием", 10, 20);
  edHideInterval = AddDigits(this, G, "edHideInterval", 110, 20);
  AddLabel(G, "мсек", 176, 20);
  AddLabel(G, "Перед появлением", 10, 46);
  edShowInterval = AddDigits(this, G, "edShowInterval", 110, 46);
  AddLabel(G, "мсек", 176, 46);
  G = AddGroup(tsRolls, "При скрытии", 226, 6, 220, 74);
  AddLabel(G, "Задержка", 10, 20);
  edHideMovingInterval = AddDigits(this, G, "edHideMovingInterval", 110, 20);
  AddLabel(G, "мсек", 176, 20);
  AddLabel(G, "Перемещение", 10, 46);
  edHideMovingSize = AddDigits(this, G, "edHideMovingSize", 110, 46);
  AddLabel(G, "пикс.", 176, 46);
  G = AddGroup(tsRolls, "Пауза", 8, 86, 210, 50);
  AddLabel(G, "При прокрутке вкладок", 10, 20);
  edTabScrollInterval = AddDigits(this, G, "edTabScrollInterval", 140, 20);
  // Placed on the page itself, below the groups, so its coordinates are the page's and not those
  // of a group.
  cbDisRoll = AddCheck(tsRolls, "cbDisRoll", "Убирать скрытый свиток без переданного фокуса", 10, 146);
}

void TfmParams::BuildViewPage() {
  TGroupBox* G = AddGroup(tsView, "Замена адресов", 8, 6, kPageWidth - 24, 200);
  lbWords = new TkdImageListBox(this);
  lbWords->SetName("lbWords");
  // The picture added here is the one that image index 0 stands for when rows are added and in
  // SetAllItemImages.
  ilWords = new TImageList(this);
  ilWords->SetName("ilWords");
  klv::appbase::AddListPicture(ilWords, klv::appbase::TListPicture::Address);
  lbWords->SetImageList(ilWords);
  lbWords->SetBounds(10, 20, 200, 170);
  lbWords->SetParent(G);
  lbWords->OnClick = MakeEvent(this, &TfmParams::lbWordsClick);
  struct TButtonRow {
    TButton* TfmParams::*Button;
    const char* Name;
    const char* Caption;
    void (TfmParams::*Click)(TObject*);
  };
  // Each entry names the member that receives the button and the method that its click runs, so
  // the loop can both store and connect it. A new button needs one more row here.
  const TButtonRow Buttons[] = {
      {&TfmParams::sbAdd, "sbAdd", "Новый", &TfmParams::sbAddClick},
      {&TfmParams::sbPost, "sbPost", "Сохранить", &TfmParams::sbPostClick},
      {&TfmParams::sbDel, "sbDel", "Удалить", &TfmParams::sbDelClick},
      {&TfmParams::sbClear, "sbClear", "Очистить", &TfmParams::sbClearClick},
      {&TfmParams::sbMoveUp, "sbMoveUp", "Вверх", &TfmParams::sbMoveUpClick},
      {&TfmParams::sbMoveDown, "sbMoveDown", "Вниз", &TfmParams::sbMoveDownClick},
  };
  int32_t Y = 20;
  for (const TButtonRow& B : Buttons) {
    auto* Button = new TButton(this);
    Button->SetName(B.Name);
    Button->SetCaption(Cp1251(B.Caption));
    Button->SetBounds(218, Y, 76, 22);
    Button->SetParent(G);
    Button->OnClick = MakeEvent(this, B.Click);
    this->*B.Button = Button;
    // Buttons 22 pixels high at a step of 26 leave 4 between them; the six start at 20, 46, 72,
    // 98, 124 and 150.
    Y += 26;
  }
  AddLabel(G, "Путь к файлу", 302, 20);
  edReplaceFrom = AddEdit(G, "edReplaceFrom", 302, 40, 120);
  AddLabel(G, "Заменять на", 302, 66);
  edReplaceTo = AddEdit(G, "edReplaceTo", 302, 86, 120);
  G = AddGroup(tsView, "Просмотр", 8, 212, kPageWidth - 24, 84);
  cbSaveForPreview = AddCheck(G, "cbSaveForPreview", "Cохранять изменения", 10, 18);
  cbReplaceAddrs = AddCheck(G, "cbReplaceAddrs", "Использовать замену", 10, 18 + kRowHeight);
  cbShowInputParams =
      AddCheck(G, "cbShowInputParams", "Отображать панель параметров при просмотре", 10, 18 + 2 * kRowHeight);
}

void TfmParams::BuildCheckPage() {
  // Both path fields share one click handler, which writes the chosen file into the field that
  // sent the click.
  auto Button = [this](TWinControl* Parent, const char* Name, int32_t Y) {
    auto* E = AddControl<TkdButtonEdit>(Parent, Name, 60, Y, kPageWidth - 100, 21);
    E->OnButtonClick = MakeEvent(this, &TfmParams::bePHPButtonClick);
    return E;
  };
  TGroupBox* G = AddGroup(tsCheck, "Выполняемые файлы", 8, 6, kPageWidth - 24, 74);
  AddLabel(G, "PHP", 10, 20);
  bePHP = Button(G, "bePHP", 20);
  AddLabel(G, "Perl", 10, 46);
  bePerl = Button(G, "bePerl", 46);
  G = AddGroup(tsCheck, "Параметры запуска интерпретаторов", 8, 86, kPageWidth - 24, 74);
  AddLabel(G, "PHP", 10, 20);
  edPHPParams = AddEdit(G, "edPHPParams", 60, 20, kPageWidth - 100);
  AddLabel(G, "Perl", 10, 46);
  edPerlParams = AddEdit(G, "edPerlParams", 60, 46, kPageWidth - 100);
}

void TfmParams::BuildOtherPage() {
  TGroupBox* G = AddGroup(tsOther, "Место вставки кода", 8, 6, kPageWidth - 24, 96);
  AddLabel(G, "CSS", 130, 18);
  AddLabel(G, "JS", 190, 18);
  AddLabel(G, "PHP", 250, 18);
  AddLabel(G, "Цвет фона", 10, 40);
  // The swatches stand in columns at 124, 184 and 244, one per language, with the background row
  // at 40 and the text colour row at 66. The headings start 6 pixels further right.
  pnCSSbg = AddColor(this, G, "pnCSSbg", 124, 40);
  pnJSbg = AddColor(this, G, "pnJSbg", 184, 40);
  pnPHPbg = AddColor(this, G, "pnPHPbg", 244, 40);
  AddLabel(G, "Цвет символов", 10, 66);
  pnCSSfg = AddColor(this, G, "pnCSSfg", 124, 66);
  pnJSfg = AddColor(this, G, "pnJSfg", 184, 66);
  pnPHPfg = AddColor(this, G, "pnPHPfg", 244, 66);
  G = AddGroup(tsOther, "Другие настройки программы", 8, 108, kPageWidth - 24, 84);
  cbLoadLastWG = AddCheck(G, "cbLoadLastWG", "Загружать последний рабочий набор при открытии", 10, 18);
  cbCtrlC = AddCheck(G, "cbCtrlC", "Отображать буфер обмена по двойному Ctrl+C", 10, 18 + kRowHeight);
  cbHidden = AddCheck(G, "cbHidden", "Отображать скрытые файлы в свитке проводника", 10, 18 + 2 * kRowHeight);
}

void TfmParams::LoadFromSettings() {
  // A copy on purpose: clamping it for display leaves the host's own options unchanged if the
  // dialog is cancelled.
  TAppOptions O = FHost->ParamsOptions();
  ClampParamsOptions(O);
  // A font that is not installed gives -1 and an empty field. ApplyToSettings then sees no chosen
  // item and keeps the stored name, so opening the dialog and pressing OK does not lose it.
  const int32_t Font = peFontName->GetItems()->IndexOf(O.FontName);
  peFontName->SetItemIndex(Font);
  if (Font < 0) peFontName->SetText("");
  peFontSize->SetText(IntToStr(O.FontSize));
  for (const TCheckSetting& C : kChecks) (this->*C.Control)->SetChecked(O.*C.Setting);
  for (const TColorSetting& C : kColors) (this->*C.Control)->SetColor(O.*C.Setting);
  for (const TSpinSetting& S : kSpins) (this->*S.Control)->SetIntValue(O.*S.Setting);
  const TAppExtras& X = FHost->ParamsExtras();
  for (const TDockSetting& D : kDockFields) (this->*D.Control)->SetText(IntToStr(X.*D.Setting));
  bePHP->SetText(O.PathPHP);
  bePerl->SetText(O.PathPerl);
  edPHPParams->SetText(O.ParamsPHP);
  edPerlParams->SetText(O.ParamsPerl);
  lbWords->GetItems()->Clear();
  for (const TReplaceAddrsList& E : FHost->ParamsAddressList()) {
    lbWords->AddItem(E.From, 0);
    // The new row is the last one, hence the count less one. The row's text holds the address to
    // replace and its item value the replacement; ApplyToSettings reads them back in the same way.
    lbWords->SetItemValue(lbWords->GetItems()->GetCount() - 1, E.To);
  }
}

void TfmParams::NormalizeNumberFields() {
  for (const TDockSetting& D : kDockFields) NormalizeField(this->*D.Control, "0");
  const std::string Size = Trim(peFontSize->GetText());
  // An empty size becomes 10, the same number ApplyToSettings falls back on when the text does not
  // convert.
  peFontSize->SetText(Size.empty() ? "10" : Size);
}

void TfmParams::ApplyToSettings() {
  // A reference, so the docking values go straight into the host's settings. The options below are
  // gathered in a copy instead and stored in one assignment after clamping.
  TAppExtras& X = FHost->ParamsExtras();
  // Text that is not a number gives 0, the same as an emptied field after normalizing.
  for (const TDockSetting& D : kDockFields) X.*D.Setting = StrToIntDef((this->*D.Control)->GetText(), 0);
  TAppOptions O = FHost->ParamsOptions();
  // With no item chosen the name already in O is kept.
  if (peFontName->GetItemIndex() >= 0) O.FontName = peFontName->GetItems()->Get(peFontName->GetItemIndex());
  O.FontSize = StrToIntDef(peFontSize->GetText(), 10);
  for (const TCheckSetting& C : kChecks) O.*C.Setting = (this->*C.Control)->GetChecked();
  for (const TColorSetting& C : kColors) O.*C.Setting = (this->*C.Control)->GetColor();
  for (const TSpinSetting& S : kSpins) O.*S.Setting = (this->*S.Control)->GetIntValue();
  O.PathPHP = bePHP->GetText();
  O.PathPerl = bePerl->GetText();
  O.ParamsPHP = edPHPParams->GetText();
  O.ParamsPerl = edPerlParams->GetText();
  // Must come before the assignment below: the size field accepts any three digits, and a typed
  // 999, for example, is cut down to kParamsFontSizeMax if it lies above it.
  ClampParamsOptions(O);
  FHost->ParamsOptions() = O;
  // The list is built anew from the rows and replaces the host's whole list, so deletions and
  // changes of order carry over without being tracked one by one.
  std::vector<TReplaceAddrsList> List;
  for (int32_t I = 0; I < lbWords->GetItems()->GetCount(); ++I)
    List.push_back({lbWords->GetItems()->Get(I), lbWords->GetItemValue(I)});
  FHost->ParamsAddressList() = std::move(List);
}

void TfmParams::btOKClick(TObject*) {
  NormalizeNumberFields();
  ApplyToSettings();
  // The host is told after everything has been written, so what it reads back in ParamsApplied is
  // the new state. The modal result comes after that.
  FHost->ParamsApplied();
  SetModalResult(mrOk);
}

void TfmParams::edHideIntervalKeyPress(TObject*, char& Key) {
  // Serves the five docking fields and the font size. Setting Key to 0 drops the character;
  // Backspace is let through so that typed digits can be removed.
  if ((Key < '0' || Key > '9') && Key != '\b') Key = 0;
}

void TfmParams::pnSelBGClick(TObject* Sender) {
  auto* Panel = static_cast<TPanel*>(Sender);
  // The choice changes the panel alone. It reaches the settings in ApplyToSettings, so cancelling
  // the dialog drops it.
  Panel->SetColor(FHost->ParamsChooseColor(Panel->GetColor()));
}

void TfmParams::lbWordsClick(TObject*) {
  const int32_t I = lbWords->GetItemIndex();
  if (I < 0) return;
  edReplaceFrom->SetText(lbWords->GetItems()->Get(I));
  edReplaceTo->SetText(lbWords->GetItemValue(I));
}

void TfmParams::sbAddClick(TObject*) {
  // Nothing is added to the list yet: this empties the two fields for a new pair, and sbPostClick
  // makes the row.
  edReplaceFrom->SetText("");
  edReplaceTo->SetText("");
  if (edReplaceFrom->CanFocus()) edReplaceFrom->SetFocus();
}

// Stores the pair in the fields as a row. A row with the same address, compared without regard to
// case, is updated; otherwise the search runs to the end and a row is appended at that index.
void TfmParams::sbPostClick(TObject* Sender) {
  const std::string From = Trim(edReplaceFrom->GetText()), To = Trim(edReplaceTo->GetText());
  edReplaceFrom->SetText(From);
  edReplaceTo->SetText(To);
  // Both halves are needed. The trimmed texts stay in the fields, so the missing one can be filled
  // in.
  if (From.empty() || To.empty()) return;
  TStrings* Items = lbWords->GetItems();
  int32_t I = 0;
  while (I < Items->GetCount() && !AnsiSameText(Items->Get(I), From)) ++I;
  if (I == Items->GetCount()) lbWords->AddItem(From, 0);
  // For a row that was found this takes over the new spelling: posting "Index.php" over
  // "index.php" changes the letter case and makes no second row.
  Items->Put(I, From);
  lbWords->SetItemValue(I, To);
  SetAllItemImages();
  lbWords->SetItemIndex(I);
  // Empties the fields and returns the focus to the first, ready for the next pair.
  sbAddClick(Sender);
}

void TfmParams::sbDelClick(TObject*) {
  const int32_t I = lbWords->GetItemIndex();
  if (I < 0) return;
  if (MessageDlg(Cp1251("Удалить текущий элемент из списка?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) !=
      mrOk)
    return;
  // Changes the list box; the host's list keeps the entry until OK replaces it.
  lbWords->GetItems()->Delete(I);
}

void TfmParams::sbClearClick(TObject*) {
  // An empty list returns before the question, as there is nothing to confirm.
  if (lbWords->GetItems()->GetCount() == 0) return;
  if (MessageDlg(Cp1251("Вы действительно хотите очистить список?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel},
                 0) != mrOk)
    return;
  lbWords->GetItems()->Clear();
}

void TfmParams::sbMoveUpClick(TObject*) { MoveSelected(-1); }

void TfmParams::sbMoveDownClick(TObject*) { MoveSelected(1); }

void TfmParams::MoveSelected(int32_t Delta) {
  const int32_t I = lbWords->GetItemIndex(), To = I + Delta;
  if (I < 0 || To < 0 || To >= lbWords->GetItems()->GetCount()) return;
  lbWords->MoveItem(I, To);
  SetAllItemImages();
  // The selection follows the row, so repeated clicks keep moving the same one.
  lbWords->SetItemIndex(To);
}

// The rows share one picture, so after a row is posted or moved it is enough to set index 0 on the
// whole list instead of working out which rows changed.
void TfmParams::SetAllItemImages() {
  for (int32_t I = 0; I < lbWords->GetItems()->GetCount(); ++I) lbWords->SetImageIndex(I, 0);
}

void TfmParams::bePHPButtonClick(TObject* Sender, int32_t) {
  TOpenDialog* Dialog = FHost->ParamsOpenDialog();
  // The host may have no dialog to offer; the click then does nothing.
  if (!Dialog) return;
  // The open dialog serves the documents again however the choice ends.
  TScopeExit Restore([&] {
    // The dialog is the host's and is used elsewhere with this filter, so it is put back on each
    // return below: a cancelled choice, a refused file or an accepted one.
    Dialog->SetFilter(FHost->ParamsDocumentFilter());
    Dialog->SetFilterIndex(2);
  });
  // Programs here carry no extension: every file is offered and the one chosen must be
  // one the system can run.
  Dialog->SetFilter(Cp1251("Выполняемые файлы|*"));
  // Filter indexes count from 1, so this is the single entry set above.
  Dialog->SetFilterIndex(1);
  if (!Dialog->Execute()) return;
  const std::string FileName = Dialog->GetFileName();
  if (!IsExecutableFile(FileName)) {
    MessageDlg(Cp1251("Файл не является выполняемым!"), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // Sender is the field whose button was pressed, which is how one handler fills either the PHP or
  // the Perl path. The path is stored in the settings on OK.
  static_cast<TkdButtonEdit*>(Sender)->SetText(FileName);
}

bool ExecuteParams(IParamsHost& Host, int32_t Page) {
  std::unique_ptr<TfmParams> Dialog(new TfmParams(Application, &Host));
  Dialog->AfterConstruction();
  // Page 0 and numbers outside the pages are ignored, leaving the page that is active by default.
  // This comes after construction because the pages do not exist before it.
  if (Page > 0 && Page < Dialog->pcParams->GetPageCount()) Dialog->pcParams->SetActivePageIndex(Page);
  // True means OK was pressed, and by then btOKClick has already written the settings to Host, so
  // the caller has nothing left to copy.
  return Dialog->ShowModal() == mrOk;
}
