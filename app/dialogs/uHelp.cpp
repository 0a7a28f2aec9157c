/*
 * Builds the help as static HTML and opens it by context number. One contents table drives
 * everything: the index lists its lines in order, and each line with an id becomes a page file
 * named after that id. InstallHelpPages has to run before ShowHelpContextIn can find a page,
 * because showing only looks for files and writes none. A context number is first turned into a
 * topic, then into a file name, and a number without a topic leads to the index.
 */
#include "app/dialogs/uHelp.h"

#include "app/services/KLVProgram.h"
#include "classlib/Forms.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/Process.h"

namespace {

struct TContextTopic {
  int32_t Context;
  const char* Topic;
};

// The help context numbers the dialogs carry and the topic each opens.
constexpr TContextTopic kContextTopics[] = {
    {1, "AboutProgram"},       {2, "Thanks"},
    {4, "FileOpen"},           {5, "FileSave"},
    {7, "InsertIntoEditor"},   {8, "FilePrint"},
    {9, "StructureOfProgram"}, {10, "HelpTopics"},
    {11, "Preview"},           {12, "EditorWork"},
    {13, "WorkWithClipbrd"},   {14, "InsertIntoEditor"},
    {15, "TextSearch"},        {17, "DeveloperPossibilities"},
    {18, "MacroWork"},
};

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b&c gives
// a&lt;b&amp;c. UTF-8 letters pass unchanged, since no byte of a multi-byte character equals one
// of these four signs.
std::string HtmlEscape(const std::string& S) {
  std::string Out;
  for (char C : S) {
    switch (C) {
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '&': Out += "&amp;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

// Leaves body and html open; the caller has to append the closing tags after its own content.
std::string PageHead(const std::string& Title) {
  return "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(Title) +
         "</title>\n<style>body{font-family:sans-serif;max-width:46em;margin:1em auto;line-height:1.4}"
         "h1{font-size:1.4em}li{margin:.2em 0}</style>\n</head>\n<body>\n";
}

// The result points into the static contents and stays valid. Headings are skipped by their empty
// id, so an empty topic finds nothing instead of the first heading.
const THelpContentsLine* FindTopic(const std::string& Topic) {
  for (const THelpContentsLine& L : HelpContents())
    if (*L.Id && Topic == L.Id) return &L;
  return nullptr;
}

void WritePage(const std::string& FileName, const std::string& Text) {
  SafeSaveFile(FileName, [&](TStream& S) { S.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size())); });
}

}  // namespace

// The topics' texts (UTF-8 HTML fragments), kept beside the page frame.
const char* HelpTopicBody(const std::string& Topic);

// Built at the first call and then shared. An id serves as page name, link target and search key
// at once, so it must be unique, and a context number's topic must match one exactly.
const std::vector<THelpContentsLine>& HelpContents() {
  static const std::vector<THelpContentsLine> Lines = {
      {1, "Программа", ""},
      {2, "О программе", "AboutProgram"},
      {2, "Благодарности", "Thanks"},
      {1, "Работа в программе", ""},
      {2, "Структура программы", "StructureOfProgram"},
      {2, "Открытие файла", "FileOpen"},
      {2, "Сохранение документа", "FileSave"},
      {2, "Единство содержимого документа", "OneDocContent"},
      {2, "Создание файла", "FileCreate"},
      {2, "Печать документа", "FilePrint"},
      {2, "Меню Вид", "MenuView"},
      {2, "Справочники", "HelpTopics"},
      {2, "Просмотр и проверка", "Preview"},
      {1, "Работа в редакторе кода", ""},
      {2, "Работа в редакторе", "EditorWork"},
      {2, "Работа с буфером", "WorkWithClipbrd"},
      {2, "Вставить в редактор", "InsertIntoEditor"},
      {2, "Поиск текста", "TextSearch"},
      {2, "Исследование кода", "CodeExplorer"},
      {2, "Возможности разработчика", "DeveloperPossibilities"},
      {2, "Работа с макросами", "MacroWork"},
      {1, "Дополнительно", ""},
      {2, "Регулярные выражения", "RegExp"},
  };
  return Lines;
}

// Several numbers may share a topic: 7 and 14 both give InsertIntoEditor. A number absent from the
// table, such as 3, gives an empty string.
std::string HelpTopicOfContext(int32_t Context) {
  for (const TContextTopic& T : kContextTopics)
    if (T.Context == Context) return T.Topic;
  return {};
}

std::string HelpFolderIn(const std::string& DataFolder) { return IncludeTrailingPathDelimiter(DataFolder) + "help"; }

std::string HelpIndexFileIn(const std::string& DataFolder) { return HelpFolderIn(DataFolder) + "/index.html"; }

// The name has to agree with the links in HelpIndexHtml, which are the id followed by .html in the
// same folder.
std::string HelpPageFileIn(const std::string& DataFolder, const std::string& Topic) {
  return HelpFolderIn(DataFolder) + "/" + Topic + ".html";
}

std::string HelpIndexHtml() {
  std::string Html = PageHead("Kelvora: справка") + "<h1>Kelvora: справка</h1>\n";
  bool InList = false;
  for (const THelpContentsLine& L : HelpContents()) {
    if (!*L.Id) {
      // A heading closes the list of the heading before it. The first heading finds no open list
      // and only opens its own.
      if (InList) Html += "</ul>\n";
      Html += "<h2>" + HtmlEscape(L.Title) + "</h2>\n<ul>\n";
      InList = true;
    } else {
      // The link is relative, so the pages keep working when the folder is moved as a whole.
      Html += std::string("<li><a href=\"") + L.Id + ".html\">" + HtmlEscape(L.Title) + "</a></li>\n";
    }
  }
  if (InList) Html += "</ul>\n";
  return Html + "</body>\n</html>\n";
}

// The title is escaped, but the body goes in as it is, because it is already HTML.
std::string HelpPageHtml(const std::string& Topic) {
  const THelpContentsLine* Line = FindTopic(Topic);
  if (!Line) return {};
  return PageHead(Line->Title) + "<p><a href=\"index.html\">Содержание</a></p>\n<h1>" + HtmlEscape(Line->Title) +
         "</h1>\n" + HelpTopicBody(Topic) + "\n</body>\n</html>\n";
}

bool InstallHelpPages(const std::string& DataFolder) {
  const std::string Folder = HelpFolderIn(DataFolder);
  // The data folder itself must exist; only the help folder inside it is created here.
  if (!DirectoryExists(DataFolder)) return false;
  if (!DirectoryExists(Folder) && !ForceDirectories(Folder)) return false;
  bool All = true;
  // Each page has its own try block, so one that fails leaves the rest to be written and only
  // turns the result to false.
  auto Write = [&](const std::string& FileName, const std::string& Text) {
    try {
      WritePage(FileName, Text);
    } catch (const Exception&) {
      All = false;  // a help page is not worth a message; the earlier one stays
    }
  };
  Write(HelpIndexFileIn(DataFolder), HelpIndexHtml());
  for (const THelpContentsLine& L : HelpContents())
    if (*L.Id) Write(HelpPageFileIn(DataFolder, L.Id), HelpPageHtml(L.Id));
  return All;
}

bool ShowHelpContextIn(const std::string& DataFolder, int32_t Context) {
  // The help file is set before the page is looked for, so it is set even when the call then
  // returns false.
  if (Application) Application->SetHelpFile(HelpIndexFileIn(DataFolder));
  const std::string Topic = HelpTopicOfContext(Context);
  // Without a topic the index opens, so an unknown number still shows something if the pages were
  // installed.
  const std::string Page = Topic.empty() ? HelpIndexFileIn(DataFolder) : HelpPageFileIn(DataFolder, Topic);
  if (!FileExists(Page)) return false;
  return klv::platform::StartProcess({"xdg-open", klv::classlib::NativeFileName(Page)});
}

bool ShowHelpContext(int32_t Context) { return ShowHelpContextIn(DataFolder(), Context); }
