/*
 * Answers which group a file extension belongs to, whether a registry key exists, and what the
 * file dialogs offer as filters. The four extension tests differ only in their table and share
 * ExtInTable, which normalises the input before comparing.
 */
#include "app/services/uConsts.h"

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace {
template <size_t N>
bool ExtInTable(const std::array<std::string_view, N>& Table, std::string_view Ext) {
  // Blanks go before the dot is looked for: " .HTML " becomes ".html", then "html". Only one dot
  // is dropped, so "..zip" stays ".zip" and matches nothing.
  std::string E = AnsiLowerCase(Trim(std::string(Ext)));
  if (!E.empty() && E[0] == '.') E.erase(0, 1);
  if (E.empty()) return false;
  for (std::string_view X : Table)
    if (E == X) return true;
  return false;
}
}  // namespace

bool IsWebExtension(std::string_view Ext) { return ExtInTable(WebExts, Ext); }
bool IsImageExtension(std::string_view Ext) { return ExtInTable(ImageExts, Ext); }
bool IsArchiveExtension(std::string_view Ext) { return ExtInTable(ArchiveExts, Ext); }
bool IsEditableExtension(std::string_view Ext) { return ExtInTable(EditableExts, Ext); }

bool RegKeyExists(const std::string& Key) {
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(HKEY_CURRENT_USER);
  return Reg.KeyExists(Key);
}

// Label and mask list alternate, parted by "|", and the literals join into one string, so each
// pair must stay complete across the line breaks. Dialogs choose a filter by its place: a pair
// added before the second one shifts the starting choice. The masks are not built from
// EditableExts, so a new extension has to be added in both.
std::string OpenSaveFilterText() {
  return Cp1251(
      "Все файлы (*.*)|*.*|WEB документы|*.html;*.htm;*.shtml;*.shtm;*.php;*.phtml;*.phtm;*.php2;*.php3;*.php4;"
      "*.php5;*.inc;*.pl;*.pm;*.cgi;*.java;*.jav;*.class;*.xml;*.xsd;*.xsl;*.xslt;*.dtd;*.js;*.vbs;*.css;*.wrl;"
      "*.wrml;*.vrl;*.vrml;*.x3d|"
      "HTML файлы (*.html;*.htm;*.shtml;*.shtm)|*.html;*.htm;*.shtml;*.shtm|PHP файлы (*.php;*.phtml;*.phtm;"
      "*.php3;*.inc)|*.php;*.phtml;*.phtm;*.php2;*.php3;*.php4;*.php5;*.inc|PERL файлы (*.pl;*.pm;*.cgi)|*.pl;"
      "*.pm;*.cgi|JAVA файлы (*.java;*.jav;*.class)|"
      "*.java;*.jav;*.class|XML файлы (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd|JS скрипты "
      "(*.js)|*.js|VBS скрипты (*.vbs)|*.vbs|CSS файлы (*.css)|*.css|VRML файлы (*.wrl;*.wrml;*.vrl;*.vrml;*.x3d)|"
      "*.wrl;*.wrml;*.vrl;*.vrml;*.x3d|"
      "Текстовые файлы (*.txt)|*.txt");
}
