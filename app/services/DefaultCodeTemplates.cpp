// The built-in code templates and their loading at start-up (see DefaultCodeTemplates.h).
#include "app/services/DefaultCodeTemplates.h"

#include <string_view>

#include "aids/CodeTemplates.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace klv::app {

namespace {

// One built-in template as three pointers to literals, so the table is a compile-time constant and
// no string is built before BuildDefaultCodeTemplates runs. Only Description passes through
// Cp1251; Keyword and Body are added byte for byte and so have to stay plain ASCII, or UTF-8 bytes
// would end up in a Windows-1251 list.
struct TBuiltInTemplate {
  const char* Keyword;
  const char* Description;  // UTF-8 here, Windows-1251 in the list
  // An escaped backslash before an n, as in the "perl" entry, is text of the template and does not
  // split a line.
  const char* Body;         // lines separated by '\n'; two blanks per level of indentation
};

// In the order the engine offers them.
constexpr TBuiltInTemplate kBuiltIn[] = {
    {"html", "Структура HTML-файла",
     "<html>\n  <head>\n    <title>|</title>\n  </head>\n\n  <body>\n    \n  </body>\n</html>"},
    {"body", "Тело документа", "<body>\n  |\n</body>"},
    {"head", "Заголовок документа",
     "<head>\n  <title>|</title>\n  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n"
     "  <meta http-equiv=\"Content-Language\" content=\"ru\">\n</head>"},
    {"linki", "Иконка файла в избранном", "<link rel=\"shortcut icon\" href=\"|favicon.ico\">"},
    {"link", "Внешний файл CSS", "<link rel=\"stylesheet\" type=\"text/css\" href=\"|\">"},
    {"meta", "Meta-теги",
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n"
     "<meta http-equiv=\"Content-Language\" content=\"ru\">\n<meta name=\"description\" content=\"|\">\n"
     "<meta name=\"keywords\" content=\"\">"},
    {"!--", "Комментарии HTML", "<!-- | -->"},
    {"!doct", "Тип документа",
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//RU\" \"http://www.w3.org/TR/REC-html40/loose.dtd\">|"},
    {"a", "Гиперссылка", "<a href=\"|\"></a>"},
    {"an", "Гиперссылка в новом окне", "<a href=\"|\" target=\"_blank\"></a>"},
    {"form", "Web-форма", "<form action=\"|\" method=\"post\">\n  \n</form>"},
    {"formi", "Форма с компонентами",
     "<form action=\"|\" method=\"post\">\n  <input type=\"text\" name=\"text\" value=\"\">\n"
     "  <input type=\"submit\" value=\"OK\">\n</form>"},
    {"input", "Компонент формы", "<input type=\"|\" name=\"\" value=\"\">"},
    {"applet", "Апплет", "<applet code=\"|\" width=\"100\" height=\"100\">\n  <param name=\"\" value=\"\">\n</applet>"},
    {"frameset", "Набор фреймов",
     "<frameset cols=\"25%,*\">\n  <frame src=\"|\" name=\"left\">\n  <frame src=\"\" name=\"main\">\n</frameset>"},
    {"img", "Вставка изображения", "<img src=\"|\" width=\"\" height=\"\" border=\"0\" alt=\"\">"},
    {"js", "Вставка JavaScript", "<script language=\"JavaScript\" src=\"|\"></script>"},
    {"script", "Скрипт", "<script language=\"JavaScript\">\n<!--\n  |\n//-->\n</script>"},
    {"style", "Каскадные стили", "<style type=\"text/css\">\n<!--\n  |\n-->\n</style>"},
    {"table", "Таблица",
     "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n  <tr>\n    <td>|</td>\n  </tr>\n</table>"},
    {"tableh", "Таблица с заголовками",
     "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n  <tr>\n    <th>|</th>\n    <th></th>\n  </tr>\n"
     "  <tr>\n    <td></td>\n    <td></td>\n  </tr>\n</table>"},
    {"tr", "Новая строка", "<tr>\n  <td>|</td>\n</tr>"},
    {"td", "Ячейка таблицы", "<td>|</td>"},
    {"ul", "Маркерованный список", "<ul type=square>\n  <li>|\n</ul>"},
    {"ol", "Нумерованный список", "<ol>\n  <li>|\n</ol>"},
    {"xml", "XML Документ", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<|>\n</>"},
    {"xmlcss", "XML Документ с CSS",
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<?xml-stylesheet type=\"text/css\" href=\"|\"?>\n<>\n</>"},
    {"perl", "Perl Документ", "#!/usr/bin/perl\n\nprint \"Content-Type: text/html\\n\\n\";\n|"},
    {"vrml", "Vrml Документ", "#VRML V2.0 utf8\n\nWorldInfo {\n  title \"|\"\n}"},
    {"curl", "Curl Документ",
     "<?php\n$ch = curl_init(\"|\");\ncurl_setopt($ch, CURLOPT_RETURNTRANSFER, 1);\n$result = curl_exec($ch);\n"
     "curl_close($ch);\n?>"},
    {"if", "Условие", "if (|)\n{\n\n}\nelse\n{\n\n}"},
    {"function", "Функция function", "function |()\n{\n\n}"},
    {"sub", "Функция sub", "sub |\n{\n\n}"},
    {"for", "Цикл for", "for ($|i = 0; $i < $n; $i++)\n{\n\n}"},
    {"while", "Цикл while", "while (|)\n{\n\n}"},
    {"do", "Цикл do..while", "do\n{\n  |\n}\nwhile ();"},
    {"switch", "Выбор switch..case",
     "switch ($|i)\n{\n  case 0:\n\n    break;\n  case 1:\n\n    break;\n  case 2:\n\n    break;\n}"},
    {"print", "Вывод строки print", "print \"|\";"},
    {"echo", "Вывод строки echo", "echo \"|\";"},
    {"@mail", "Отправить e-mail", "@mail(\"|\", \"\", \"\", \"From: \");"},
    {"setcookie", "Установить Cookie", "setcookie(\"|\", \"\", time() + 3600);"},
    {"mysql_connect", "Подключение к MySQL",
     "$link = mysql_connect(\"|localhost\", \"user\", \"password\")\n  or die(\"Could not connect\");"},
    {"mysql_query", "Запрос MySQL", "$result = mysql_query(\"|\")\n  or die(\"Query failed\");"},
    {"mysql_close", "Закрыть соединение MySQL", "mysql_close($|link);"},
    {"header", "Заголовок - тип содержимого", "header(\"Content-Type: |text/html; charset=windows-1251\");"},
    {"h_location", "Заголовок - перенаправление", "header(\"Location: |http://www.varmund.com/\");\nexit;"},
    {"fwrite", "Запись в файл", "$fp = fopen(\"|\", \"w\");\nfwrite($fp, $data);\nfclose($fp);"},
    {"fread", "Чтение из файла", "$fp = fopen(\"|\", \"r\");\n$data = fread($fp, filesize(\"\"));\nfclose($fp);"},
    {"{", "Скобки", "{\n  |\n}"},
};
// Ties the table to the number published in the header: adding or removing an entry without
// changing kDefaultCodeTemplateCount stops the build.
static_assert(std::size(kBuiltIn) == kDefaultCodeTemplateCount);

}  // namespace

// Turns each table entry into a header, its body lines and a separator. The entry "tr" becomes
// five lines: its header, "<tr>", "  <td>|</td>", "</tr>" and an empty one.
void BuildDefaultCodeTemplates(TStrings* List) {
  // Lives until the function returns, so it covers the Clear and every Add, and ends even if one
  // of them throws.
  TUpdateScope Update(List);
  List->Clear();
  for (size_t I = 0; I < std::size(kBuiltIn); ++I) {
    const TBuiltInTemplate& T = kBuiltIn[I];
    List->Add("[" + std::string(T.Keyword) + " | " + Cp1251(T.Description) + "]");
    // A view over the literal: cutting lines off its front moves the view alone and leaves the
    // table as it is.
    std::string_view Body = T.Body;
    for (;;) {
      // For "<body>\n  |\n</body>" End is 6, then 3, then npos, which gives the lines "<body>", "
      // |" and "</body>".
      const size_t End = Body.find('\n');
      // With End at npos, substr takes all that remains, which is the last line.
      List->Add(std::string(Body.substr(0, End)));
      // Tested after the Add, since a body does not end in '\n' and its last line would otherwise
      // be lost. A body without any '\n', such as that of "!--", gives its single line this way.
      // Two '\n' in a row give an empty line that belongs to the template.
      if (End == std::string_view::npos) break;
      // Skips the line and its '\n'. End + 1 cannot pass the end of the view, because a '\n' was
      // found at End.
      Body.remove_prefix(End + 1);
    }
    if (I + 1 < std::size(kBuiltIn)) List->Add("");
  }
}

// Tries the file first and falls back to the built-in list whenever reading fails; the reason for
// the failure changes the result but not the list.
TCodeTemplatesSource LoadCodeTemplates(TStrings* List, const std::string& DataFolder) {
  // Success alone decides here, not the number of lines read: an empty file is a valid choice of
  // no templates, and falling back on an empty list would bring back what the user removed.
  if (klv::aids::ReloadTemplates(List, DataFolder)) return ctsFile;
  // Asked only after a failed read, to tell a missing file from one that is there but cannot be
  // read. The folder test makes a directory of that name count as existing too.
  const bool Exists =
      FileExists(klv::aids::TemplatesFile(DataFolder)) || DirectoryExists(klv::aids::TemplatesFile(DataFolder));
  // Clears the list first, so nothing that was in it before the failed read mixes with the
  // built-in templates.
  BuildDefaultCodeTemplates(List);
  return Exists ? ctsUnreadable : ctsBuiltIn;
}

}  // namespace klv::app
