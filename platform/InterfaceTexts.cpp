// The one table of the texts the system shows on its own, and the interface language they
// follow.
#include "platform/InterfaceTexts.h"

#include <atomic>
#include <iterator>
#include <unordered_map>

#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace klv::platform {

namespace {

// English and Russian as an English and a Russian system word them (UTF-8 here; handed
// out in Windows-1251).
constexpr InterfaceTextRow kTexts[] = {
    // ---- The message box's buttons and the message dialogs' titles
    {itOK, "OK", "ОК"},
    {itCancel, "Cancel", "Отмена"},
    {itAbort, "&Abort", "&Прервать"},
    {itRetry, "&Retry", "&Повтор"},
    {itIgnore, "&Ignore", "П&ропустить"},
    {itYes, "&Yes", "&Да"},
    {itNo, "&No", "&Нет"},
    {itTryAgain, "&Try Again", "&Повторить"},
    {itContinue, "&Continue", "&Продолжить"},
    {itError, "Error", "Ошибка"},
    {itWarning, "Warning", "Предупреждение"},
    {itInformation, "Information", "Информация"},
    {itConfirm, "Confirm", "Подтверждение"},
    // ---- The open and save dialogs
    {itOpenTitle, "Open", "Открытие"},
    {itSaveAsTitle, "Save As", "Сохранить как"},
    {itOpenButton, "&Open", "&Открыть"},
    {itSaveButton, "&Save", "&Сохранить"},
    {itFileNameLabel, "File &name:", "&Имя файла:"},
    {itFileTypeLabel, "Files of &type:", "&Тип файлов:"},
    {itFileNotFound, "%s\nFile not found.\nCheck the file name and try again.",
     "%s\nФайл не найден.\nПроверьте правильность указанного имени файла."},
    {itFileExistsReplace, "%s already exists.\nDo you want to replace it?", "%s уже существует.\nЗаменить его?"},
    {itFolderUnreadable, "%s\nThe folder cannot be read.", "%s\nНе удается прочитать папку."},
    // ---- The folder, colour and font dialogs
    {itBrowseForFolder, "Browse for Folder", "Обзор папок"},
    {itColorTitle, "Color", "Цвет"},
    {itColorPartInvalid, "The value must be a number from 0 to 255.", "Значение должно быть числом от 0 до 255."},
    {itCustomColors, "&Custom colors:", "&Дополнительные цвета:"},
    {itDefineCustomColors, "&Define Custom Colors >>", "&Определить цвет >>"},
    {itAddToCustomColors, "&Add to Custom Colors", "&Добавить в набор"},
    {itRed, "&Red:", "&Красный:"},
    {itGreen, "&Green:", "&Зеленый:"},
    {itBlue, "&Blue:", "&Синий:"},
    {itFontTitle, "Font", "Шрифт"},
    {itFontNameUnknown, "There is no font with that name.\nChoose a font from the list of fonts.",
     "Шрифта с таким именем нет.\nВыберите шрифт из списка шрифтов."},
    {itFontSizeInvalid, "Size must be between 1 and 1638.", "Размер должен быть от 1 до 1638."},
    {itFontLabel, "&Font:", "&Шрифт:"},
    {itSizeLabel, "&Size:", "&Размер:"},
    {itBold, "&Bold", "&Полужирный"},
    {itItalic, "&Italic", "&Курсив"},
    {itFontSample, "AaBbYyZz", "AaBbБбФф"},
    // ---- The printer list
    {itPdfFile, "PDF file", "PDF-файл"},
    // ---- The command bars' own texts, by their resource-string numbers
    {53100, "Customize", "Настройка"},
    {53101, " Toolbars ", " Панели инструментов "},
    {53102, " Commands ", " Команды "},
    {53103, " Options ", " Параметры "},
    {53104, "Toolb&ars:", "&Панели инструментов:"},
    {53105, "&New...", "&Создать..."},
    {53106, "R&ename...", "П&ереименовать..."},
    {53107, "&Delete", "&Удалить"},
    {53108, "&Reset...", "С&брос..."},
    {53109, "Close", "Закрыть"},
    {53110, "Cate&gories:", "&Категории:"},
    {53111, "Comman&ds:", "Ко&манды:"},
    {53112, "Description  ", "Описание  "},
    {53113, "... modify", "... изменить"},
    {53114, "Personalized Menus and Toolbars  ", "Настраиваемые меню и панели инструментов  "},
    {53115, "Me&nus show recently used commands first", "&Сначала показывать последние команды в меню"},
    {53116, "Show f&ull menus after a short delay", "Показывать &полные меню после короткой задержки"},
    {53117, "&Reset my usage data", "С&брос сведений об использовании"},
    {53118, "Other  ", "Другие  "},
    {53119, "&Large icons", "&Крупные значки"},
    {53120, "Show Tool&Tips on toolbars", "Отображать &подсказки для кнопок"},
    {53121, "Show s&hortcut keys in ToolTips", "&Включить в подсказки сочетания клавиш"},
    {53122, "&Menu animations:", "&Эффект при выводе меню:"},
    {53123, "(None)", "(нет)"},
    {53124, "Random", "Случайный выбор"},
    {53125, "Unfold", "Развертывание"},
    {53126, "Slide", "Соскальзывание"},
    {53127, "Fade", "Проявление"},
    {53128, "Custom ", "Настраиваемая "},
    {53129, "Add...", "Добавить..."},
    {53130, "Insert...", "Вставить..."},
    {53131, "Rename...", "Переименовать..."},
    {53132, "Visible", "Видимая"},
    {53133, "Delete", "Удалить"},
    {53134, "Clear", "Очистить"},
    {53135, "Move Up", "Вверх"},
    {53136, "Move Down", "Вниз"},
    {53137, "SubMenu Editor...", "Редактор подменю..."},
    {53138, "Add Toolbar", "Создание панели инструментов"},
    {53139, "Rename Toolbar", "Переименование панели инструментов"},
    {53140, "&Toolbar name:", "&Панель инструментов:"},
    {53141, "Add Category", "Добавление категории"},
    {53142, "Insert Category", "Вставка категории"},
    {53143, "Rename Category", "Переименование категории"},
    {53144, "&Category name:", "&Категория:"},
    {53145, "OK", "ОК"},
    {53146, "Cancel", "Отмена"},
    {53147, "Are you sure you want to delete the '%s' toolbar?", "Удалить панель инструментов '%s'?"},
    {53148, "Are you sure you want to delete the '%s' category?", "Удалить категорию '%s'?"},
    {53149, "Are you sure you want to delete all commands in the '%s' category?",
     "Удалить все команды категории '%s'?"},
    {53004, "Are you sure you want to reset the changes made to the '%s' toolbar?",
     "Отменить изменения, внесенные в панель инструментов '%s'?"},
    {53011,
     "This will delete the record of the commands you've used in this application and restore the default set of "
     "visible commands to the menus and toolbars. It will not undo any explicit customizations.   Are you sure you "
     "want to proceed?",
     "Будут удалены сведения о командах, использованных в этом приложении, и восстановлен стандартный набор видимых "
     "команд в меню и на панелях инструментов. Явно заданные настройки отменены не будут.   Продолжить?"},
    {53150, "A toolbar named '%s' already exists. Type another name.",
     "Панель инструментов '%s' уже существует. Введите другое имя."},
    {53151, "Add &SubItem", "Добавить &подменю"},
    {53152, "Add &Button", "Добавить &кнопку"},
    {53153, "Add &Item", "Добавить &элемент"},
    {53154, "Delete Bar", "Удалить панель"},
    {53155, "&Reset", "&Сброс"},
    {53156, "&Delete", "&Удалить"},
    {53157, "&Name:", "&Имя:"},
    {53158, "&Caption:", "&Надпись:"},
    {53159, "Defa&ult style", "&Основной стиль"},
    {53160, "&Text Only (Always)", "&Только текст (всегда)"},
    {53161, "Text &Only (in Menus)", "Т&олько текст (в меню)"},
    {53162, "Image &and Text", "&Значок и текст"},
    {53163, "Begin a &Group", "Начать &группу"},
    {53164, "&Visible", "&Видимый"},
    {53165, "&Most recently used", "&Часто используемый"},
    {53166, "A command name cannot be blank. Please enter a name.", "Имя команды не может быть пустым. Введите имя."},
    {53167, "Default", "Общие"},
    {53168, "&Add or Remove Buttons", "&Добавить или удалить кнопки"},
    {53169, "&Reset Toolbar", "&Сброс панели"},
    {53010, "&Customize...", "&Настройка..."},
    {53170, "More Buttons", "Другие кнопки"},
    {65197, "Expand (Ctrl-Down)", "Развернуть (Ctrl+Вниз)"},
    {65198, "Drag to make this menu float", "Перетащите, чтобы меню стало плавающим"},
    {53171, "Brantholm SubMenu Editor", "Редактор подменю Brantholm"},
    {53002, "A Form should contain only a single TkdBarManager", "Форма может содержать только один TkdBarManager"},
    {53001, "TkdBarManager should have as its Owner - TForm (TCustomForm)",
     "Владельцем TkdBarManager должна быть форма (TForm, TCustomForm)"},
    {53005, "There are no TkdBarManagers available", "Нет ни одного TkdBarManager"},
    {53003, "You cannot create recursive subitems", "Нельзя создавать рекурсивные подменю"},
    {53030, "You cannot create recursive groups", "Нельзя создавать рекурсивные группы"},
    {53172, "Select item", "Выберите элемент"},
    {53173, "Select item", "Выберите элемент"},
    {53174, "The place for the ", "Место для "},
    {53175, "You cannot assign the same control to more than one TkdBarControlContainerItem.",
     "Один и тот же элемент управления нельзя назначить нескольким TkdBarControlContainerItem."},
    {53176, "Black", "Черный"},
    {53177, "Maroon", "Темно-бордовый"},
    {53178, "Green", "Зеленый"},
    {53179, "Olive", "Оливковый"},
    {53180, "Navy", "Темно-синий"},
    {53181, "Purple", "Фиолетовый"},
    {53182, "Teal", "Сине-зеленый"},
    {53183, "Gray", "Серый"},
    {53184, "Silver", "Серебристый"},
    {53185, "Red", "Красный"},
    {53186, "Lime", "Ярко-зеленый"},
    {53187, "Yellow", "Желтый"},
    {53188, "Blue", "Синий"},
    {53189, "Fuchsia", "Фуксия"},
    {53190, "Aqua", "Бирюзовый"},
    {53191, "White", "Белый"},
    {53192, "(automatic)", "(авто)"},
    {53193, "(custom)", "(другой)"},
    {53194, "Today", "Сегодня"},
    {53195, "Clear", "Очистить"},
    {53196, "Select the date", "Выберите дату"},
    {53197, "OK", "ОК"},
    {53198, "Cancel", "Отмена"},
    // ---- The system's error texts, by error code
    {kErrorTextBase + 0, "The operation completed successfully", "Операция успешно завершена"},
    {kErrorTextBase + 1, "Incorrect function", "Неверная функция"},
    {kErrorTextBase + 2, "The system cannot find the file specified", "Не удается найти указанный файл"},
    {kErrorTextBase + 3, "The system cannot find the path specified", "Системе не удается найти указанный путь"},
    {kErrorTextBase + 4, "The system cannot open the file", "Системе не удается открыть файл"},
    {kErrorTextBase + 5, "Access is denied", "Отказано в доступе"},
    {kErrorTextBase + 6, "The handle is invalid", "Неверный дескриптор"},
    {kErrorTextBase + 8, "Not enough storage is available to process this command",
     "Недостаточно памяти для обработки команды"},
    {kErrorTextBase + 13, "The data is invalid", "Недопустимые данные"},
    {kErrorTextBase + 14, "Not enough storage is available to complete this operation",
     "Недостаточно памяти для завершения операции"},
    {kErrorTextBase + 17, "The system cannot move the file to a different disk drive",
     "Система не может переместить файл на другой диск"},
    {kErrorTextBase + 18, "There are no more files", "Больше файлов нет"},
    {kErrorTextBase + 19, "The media is write protected", "Носитель защищен от записи"},
    {kErrorTextBase + 21, "The device is not ready", "Устройство не готово"},
    {kErrorTextBase + 29, "The system cannot write to the specified device",
     "Системе не удается произвести запись на указанное устройство"},
    {kErrorTextBase + 30, "The system cannot read from the specified device",
     "Системе не удается произвести чтение с указанного устройства"},
    {kErrorTextBase + 31, "A device attached to the system is not functioning",
     "Присоединенное к системе устройство не работает"},
    {kErrorTextBase + 32, "The process cannot access the file because it is being used by another process",
     "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом"},
    {kErrorTextBase + 38, "Reached the end of the file", "Достигнут конец файла"},
    {kErrorTextBase + 50, "The request is not supported", "Запрос не поддерживается"},
    {kErrorTextBase + 80, "The file exists", "Файл существует"},
    {kErrorTextBase + 87, "The parameter is incorrect", "Параметр задан неверно"},
    {kErrorTextBase + 109, "The pipe has been ended", "Канал был закрыт"},
    {kErrorTextBase + 111, "The file name is too long", "Слишком длинное имя файла"},
    {kErrorTextBase + 112, "There is not enough space on the disk", "Недостаточно места на диске"},
    {kErrorTextBase + 122, "The data area passed to a system call is too small",
     "Область данных, переданная системному вызову, слишком мала"},
    {kErrorTextBase + 123, "The filename, directory name, or volume label syntax is incorrect",
     "Синтаксическая ошибка в имени файла, имени папки или метке тома"},
    {kErrorTextBase + 131, "An attempt was made to move the file pointer before the beginning of the file",
     "Попытка установить указатель на файл перед началом файла"},
    {kErrorTextBase + 145, "The directory is not empty", "Папка не пуста"},
    {kErrorTextBase + 161, "The specified path is invalid", "Указан недопустимый путь"},
    {kErrorTextBase + 183, "Cannot create a file when that file already exists",
     "Невозможно создать файл, так как он уже существует"},
    {kErrorTextBase + 203, "The system could not find the environment option that was entered",
     "Системе не удается найти указанный параметр среды"},
    {kErrorTextBase + 206, "The filename or extension is too long",
     "Имя файла или его расширение имеет слишком большую длину"},
    {kErrorTextBase + 223, "The file size exceeds the limit allowed and cannot be saved",
     "Размер файла превышает установленное ограничение, и файл не может быть сохранен"},
    {kErrorTextBase + 234, "More data is available", "Имеются дополнительные данные"},
    {kErrorTextBase + 258, "The wait operation timed out", "Превышен таймаут ожидания"},
    {kErrorTextBase + 259, "No more data is available", "Данные отсутствуют"},
    {kErrorTextBase + 267, "The directory name is invalid", "Неверно задано имя папки"},
    {kErrorTextBase + 1004, "Invalid flags", "Недопустимые флаги"},
    {kErrorTextBase + 1009, "The configuration registry database is corrupt", "База данных реестра повреждена"},
    {kErrorTextBase + 1010, "The configuration registry key is invalid", "Недопустимый раздел реестра"},
    {kErrorTextBase + 1011, "The configuration registry key could not be opened", "Не удается открыть раздел реестра"},
    {kErrorTextBase + 1012, "The configuration registry key could not be read", "Не удается прочитать раздел реестра"},
    {kErrorTextBase + 1013, "The configuration registry key could not be written",
     "Не удается записать раздел реестра"},
    {kErrorTextBase + 1018, "Illegal operation attempted on a registry key that has been marked for deletion",
     "Недопустимая операция с разделом реестра, отмеченным для удаления"},
    {kErrorTextBase + 1113, "No mapping for the Unicode character exists in the target multi-byte code page",
     "Для символа Юникода не существует соответствующего символа в целевой многобайтовой кодовой странице"},
    {kErrorTextBase + 1400, "Invalid window handle", "Недопустимый дескриптор окна"},
    {kErrorTextBase + 1921, "The name of the file cannot be resolved by the system",
     "Имя файла не может быть разрешено системой"},
    {itUnknownError, "System error code ", "Системная ошибка, код "},
};

// Gives the lookup from text id to table row that Find uses. The rows stand in the table grouped
// by use, not sorted by id (53004 follows 53149, for example), so a binary search over kTexts
// would not work and the ids are hashed instead.
const std::unordered_map<int32_t, const InterfaceTextRow*>& Index() {
  // Built at the first call and kept until the program ends. The language makes the initialization
  // of a local static safe when several threads arrive at once, and since the map is const
  // afterwards, later lookups need no lock. Being local, it is also ready for a caller that runs
  // during the static initialization of another source file.
  static const auto Map = [] {
    // The map holds pointers to the rows, not copies. They stay valid because kTexts is a constant
    // array with static storage, and returning M from the lambda does not disturb them, since they
    // point into the table and not into the map.
    std::unordered_map<int32_t, const InterfaceTextRow*> M;
    // emplace does nothing when the key is already there, so if two rows carried the same id the
    // earlier one would win and the later one would never be found, with no error raised. A new
    // row therefore needs an id of its own. Equal texts under different ids are fine: 53145 and
    // itOK both read "OK".
    for (const InterfaceTextRow& R : kTexts) M.emplace(R.Id, &R);
    return M;
  }();
  return Map;
}

// The row of an id, or null when the table has none. Each lookup by id in this file comes through
// here, so callers must handle null: InterfaceText turns it into an empty string,
// EnglishInterfaceText passes it on. The pointer stays good for the whole run.
const InterfaceTextRow* Find(int32_t Id) {
  const auto& M = Index();
  // find rather than operator[]: the map is const, and an unknown id must not leave an empty entry
  // behind.
  const auto It = M.find(Id);
  return It == M.end() ? nullptr : It->second;
}

// The language used by the calls that are given none. It is atomic so that one thread may change
// it while others fetch texts. It starts as US English (0x0409) by constant initialization, so it
// already holds a usable value before any SetInterfaceLanguage call. Setting it changes only later
// lookups; strings already handed out are copies and keep their language.
std::atomic<LANGID> gInterfaceLanguage{0x0409};

}  // namespace

// Compares the primary language only, which is the low 10 bits of a LANGID; the bits above them
// hold the regional variant. So 0x0419 gives 0x19 and counts as Russian, as would any other
// sublanguage of it, while 0x0409 gives 0x09 and does not.
bool IsRussianLanguage(LANGID Language) { return PRIMARYLANGID(Language) == 0x19; }

// The text of an id in the given language, whatever the current interface language is. The result
// is the table's wording as it stands: "&" access key marks and "%s" places are still in it, and
// the caller fills or strips them. For example, 53123 gives "(None)" for 0x0409 and "(нет)" in
// Windows-1251 for 0x0419.
std::string InterfaceText(int32_t Id, LANGID Language) {
  const InterfaceTextRow* R = Find(Id);
  // An id without a row gives an empty string. ErrorText relies on this to report a code that has
  // no text.
  if (!R) return {};
  // Russian is the only language with a column of its own; every other one, German 0x0407
  // included, falls back to English. The Russian text is converted from the table's UTF-8 at each
  // call. The English texts are plain ASCII, whose bytes are the same in both encodings, so they
  // go out unconverted; an English text with other characters would need the conversion too.
  return IsRussianLanguage(Language) ? Cp1251(R->Russian) : std::string(R->English);
}

// Reads the current language anew at each call. When several texts must agree with each other,
// take InterfaceLanguage() once and pass it to the two-argument form, or a change between two
// calls could mix languages.
std::string InterfaceText(int32_t Id) { return InterfaceText(Id, InterfaceLanguage()); }

// The English wording regardless of the interface language. It returns the table's own literal, so
// there is nothing to free and the pointer never goes stale.
const char* EnglishInterfaceText(int32_t Id) {
  const InterfaceTextRow* R = Find(Id);
  // Null, not "", for an unknown id: unlike InterfaceText, this lets the caller tell a missing row
  // from a text, and the result must be checked before a std::string is made from it.
  return R ? R->English : nullptr;
}

// A view of the whole table in its written order, without a copy. The Russian texts seen through
// it are still UTF-8, not the Windows-1251 that InterfaceText hands out.
std::span<const InterfaceTextRow> InterfaceTextTable() { return {kTexts, std::size(kTexts)}; }

LANGID InterfaceLanguage() { return gInterfaceLanguage.load(); }

// Zero, the neutral language id, selects US English, so InterfaceLanguage never returns 0. Any
// other value is stored as given, even one without texts of its own: after 0x0407,
// InterfaceLanguage reports 0x0407 while the texts come out in English.
void SetInterfaceLanguage(LANGID Language) { gInterfaceLanguage = Language ? Language : LANGID(0x0409); }

// The system's wording for an error code, found in the same table at kErrorTextBase plus the code.
// Code 5 leads to the row kErrorTextBase + 5, "Access is denied". A code without a row, such as 7,
// gives an empty string. Adding a row at that offset is all it takes to give a code its text.
std::string ErrorText(DWORD Code, LANGID Language) {
  // The bound keeps the signed sum from overflowing: DWORD codes reach far beyond int32_t. A code
  // like 0xFFFFFFFF is above the bound and gives an empty string straight away, the same answer as
  // for a code that is merely absent. The comparison is made unsigned, and Code is narrowed to
  // int32_t only once it is known to fit.
  return Code < DWORD(INT32_MAX - kErrorTextBase) ? InterfaceText(kErrorTextBase + int32_t(Code), Language)
                                                  : std::string();
}

// Follows the current interface language, and like the form above returns an empty string when the
// code has no text, so the caller can turn to UnknownErrorText.
std::string ErrorText(DWORD Code) { return ErrorText(Code, InterfaceLanguage()); }

// A text that names the code by its number, for use when ErrorText has nothing; it does not look
// for the code's own text first. The number is appended directly because the table's prefix ends
// with a space in both languages: 1234 gives "System error code 1234". DWORD is unsigned, so high
// codes print as positive decimals, 0x80004005 as 2147500037.
std::string UnknownErrorText(DWORD Code) { return InterfaceText(itUnknownError) + std::to_string(Code); }

}  // namespace klv::platform
